// The entry points every built-in format shares: file and stream loads and
// saves, with the 12-byte stream headers.
#include "imaging/iocomponent/rododuzio.h"

#include "imaging/core/bitmap.h"
#include "imaging/io/formatregistry.h"
#include "imaging/iocomponent/rododuziosteps.h"
#include "platform/classlib/colors.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cstring>

namespace tess {

// ---- Built-in entry points ----

bool TRododUzIO::StartStreamSave(bool CanWrite) {
    if (!CanWrite) {
        Aborting = true;
        FLoadFailReason = RDIONoWriterTypeReason;
        return false;
    }
    Aborting = false;
    if (MakeConsistentBitmap()) return true;
    DoFinishWork();
    return false;
}

void TRododUzIO::LoadFromFileEntry(const std::wstring& FileName, int32_t FileType) {
    GuardedLoad([&] {
        if (HandOver([this, FileName, FileType] { LoadFromFileEntry(FileName, FileType); })) return;
        const TRDIOEntry* entry = RDIOFindEntry(FileType);
        if (!entry || !entry->Read) {
            Aborting = true;
            DoFinishWork();
            return;
        }
        if (entry->AbortBeforeOpen) Aborting = true;
        if (!MakeConsistentBitmap()) {
            DoFinishWork();
            return;
        }
        RDIORunOnFile(
            FileName, kRDIOOpenRead, [this] { DoFinishWork(); },
            [&](TStream* stream) { LoadStreamStep(stream, FileType, *entry, true); });
        Params->FILENAME = FileName;
        DoFinishWork();
    });
}

void TRododUzIO::LoadFromStreamEntry(TStream* Stream, int32_t FileType) {
    GuardedLoad([&] {
        if (HandOver([this, Stream, FileType] { LoadFromStreamEntry(Stream, FileType); })) return;
        if (FileType == 20 && RDFindTypeOfExt(L"RAW") != 20) {
            LoadRAWHandOver(Stream);
            return;
        }
        const TRDIOEntry* entry = RDIOFindEntry(FileType);
        Aborting = false;
        if (!entry || !entry->Read) {
            Aborting = true;
            DoFinishWork();
            return;
        }
        if (!MakeConsistentBitmap()) {
            DoFinishWork();
            return;
        }
        // The finish event comes also when the step raises.
        TScopeGuard finish([this] { DoFinishWork(); });
        LoadStreamStep(Stream, FileType, *entry, false);
        Params->FILENAME.clear();
    });
}

void TRododUzIO::LoadRAWHandOver(TStream* Stream) {
    // The RAW extension belongs to another row (a plug-in): it reads the stream.
    int32_t type = RDFindTypeOfExt(L"RAW");
    if (type == 0) LoadFromStream(Stream);
    else LoadFromStreamFormat(Stream, type);
}

// The load steps shared by the file and stream forms; no finish event here.
// Stream headers belong to streams: a file never carries one.
void TRododUzIO::LoadStreamStep(TStream* Stream, int32_t FileType, const TRDIOEntry& Entry, bool FromFile) {
    Params->ClearMetadata();
    Aborting = false;
    int64_t start = Stream->GetPosition();
    int64_t endAfter = -1;
    const char* tag = FromFile ? nullptr : Entry.StreamHeaderTag;
    bool jpegHeader = tag && std::strcmp(tag, "JFIF") == 0;
    if (tag && (jpegHeader || StreamHeaders)) {
        uint8_t header[12] = {};
        int64_t got = Stream->Read(header, 12);
        if (jpegHeader) {
            if (got == 12 && RDIOStreamHeaderHasTag(header, "JFIF")) endAfter = start + 12 + LoadLE32(header + 8);
            else Stream->SetPosition(start);
        } else if (std::strcmp(tag, "PCX2") == 0) {
            if (got < 4 || std::memcmp(header, "PCX", 3) != 0) {
                Aborting = true;
                return;
            }
            if (got == 12 && RDIOStreamHeaderHasTag(header, "PCX2")) {
                endAfter = start + 12 + LoadLE32(header + 8);
            } else {
                Stream->SetPosition(start + 4); // the older 4-byte header
            }
        } else {
            if (got != 12 || !RDIOStreamHeaderHasTag(header, tag)) {
                Aborting = true;
                Params->SetImageCount(0);
                return;
            }
            endAfter = start + 12 + LoadLE32(header + 8);
        }
    }
    TRDProgressRecord progress = MakeProgress(true);
    if (Entry.ReadIntoView && FAttachedView && !GetOwnsRDBitmap()) {
        TRDIOView* view = FAttachedView;
        TRDReadRoutine read = [&Entry, view](TStream* S, TRDBitmap*, TIOParamsVals& P, TRDProgressRecord& Pr, bool) {
            Entry.ReadIntoView(S, view, P, Pr);
        };
        RDIORunReader(read, Stream, nullptr, *Params, progress);
        // Clearing the view's layers may swap its image without telling us.
        if (FAttachedView && !GetOwnsRDBitmap()) {
            if (TRDBitmap* viewBitmap = FAttachedView->GetRDBitmap()) UseBorrowedBitmap(viewBitmap);
            else UseOwnBitmap();
        }
    } else {
        RDBitmap->RemoveAlphaChannel(false, clWhite);
        RDIORunReader(Entry.Read, Stream, RDBitmap, *Params, progress);
    }
    // A header that claims more than the stream holds leaves the stream at its end.
    if (endAfter >= 0) Stream->SetPosition(std::min(endAfter, Stream->GetSize()));
    if (Entry.FillDPI) {
        FillDefaultDPI();
        if (AutoAdjustDPI) AdjustDPI();
    }
    Params->FILENAME.clear();
    Params->FILETYPE = FileType;
    if (Entry.ViewDPI) UpdateViewDPI();
    Update();
}

// An attached view may give the writer more than its image (its layers).
void TRododUzIO::RunWriter(TStream* Stream, const TRDIOEntry& Entry, TRDProgressRecord& Progress) {
    if (Entry.WriteFromView && FAttachedView && !GetOwnsRDBitmap())
        Entry.WriteFromView(Stream, FAttachedView, *Params, Progress);
    else Entry.Write(Stream, RDBitmap, *Params, Progress);
}

void TRododUzIO::SaveStreamStep(TStream* Stream, const TRDIOEntry& Entry) {
    if (Entry.ConvertBeforeSave) RDIOConvertForSave(RDBitmap);
    if (Entry.EmptyStreamBeforeSave) {
        Stream->SetSize(0);
        Stream->SetPosition(0);
    }
    const char* tag = Entry.StreamHeaderTag;
    bool withHeader = tag && StreamHeaders;
    int64_t start = Stream->GetPosition();
    if (withHeader) {
        uint8_t zero[12] = {};
        Stream->WriteBuffer(zero, 12);
    }
    if (Entry.UpdateMarkers) UpdateJPEGMarkers();
    TRDProgressRecord progress = MakeProgress(true);
    RunWriter(Stream, Entry, progress);
    if (withHeader && !(Aborting && std::strcmp(tag, "PCX2") == 0)) {
        int64_t end = Stream->GetPosition();
        uint8_t header[12] = {};
        std::memcpy(header, tag, 4);
        StoreLE32(header + 8, uint32_t(end - start - 12));
        Stream->SetPosition(start);
        Stream->WriteBuffer(header, 12);
        Stream->SetPosition(end);
    }
}

void TRododUzIO::SaveToFileEntry(const std::wstring& FileName, int32_t FileType) {
    if (HandOver([this, FileName, FileType] { SaveToFileEntry(FileName, FileType); })) return;
    const TRDIOEntry* entry = RDIOFindEntry(FileType);
    Aborting = true;
    FLoadFailReason.clear();
    if (!entry || !entry->Write) {
        FLoadFailReason = RDIONoWriterTypeReason; // no file is made for a format nobody writes
        return;
    }
    if (!MakeConsistentBitmap()) {
        DoFinishWork();
        return;
    }
    if (entry->ConvertBeforeSave) RDIOConvertForSave(RDBitmap);
    if (entry->UpdateMarkers) UpdateJPEGMarkers();
    RDIORunOnFile(
        FileName, kRDIOCreate, [this] { DoFinishWork(); },
        [&](TStream* stream) {
            Aborting = false;
            TRDProgressRecord progress = MakeProgress(true);
            RunWriter(stream, *entry, progress);
        });
    if (Aborting && FLoadFailReason.empty()) FLoadFailReason = RDIOWriterStoppedReason;
    Params->FILENAME = FileName;
    Params->FILETYPE = FileType;
    DoFinishWork();
}

void TRododUzIO::SaveToStreamEntry(TStream* Stream, int32_t FileType) {
    if (HandOver([this, Stream, FileType] { SaveToStreamEntry(Stream, FileType); })) return;
    const TRDIOEntry* entry = RDIOFindEntry(FileType);
    FLoadFailReason.clear();
    if (!StartStreamSave(entry && entry->Write)) return;
    TScopeGuard finish([this] { DoFinishWork(); });
    SaveStreamStep(Stream, *entry);
    if (Aborting && FLoadFailReason.empty()) FLoadFailReason = RDIOWriterStoppedReason;
}

} // namespace tess
