// Loading and saving by file name, URL, stream and file type: the dispatch to a
// built-in entry or a registry row.
#include "imaging/iocomponent/rododuzio.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/constanttext.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/streams.h"
#include "imaging/core/utils.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioobjects.h"
#include "imaging/io/iosettings.h"
#include "imaging/iocomponent/rododuziosteps.h"
#include "imaging/iocomponent/urlload.h"
#include "platform/kernel/tempfiles.h"
#include "platform/sys/exception.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/stream.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <filesystem>

#include <unistd.h>

namespace tess {

namespace {

// The save table: extensions the component writes through a built-in entry.
struct TSaveExt {
    TRDFixedText<8, wchar_t> Ext;
    int32_t FileType;
};
constexpr TSaveExt kSaveExtensions[] = {
    {L".jpg", 3},    {L".jpeg", 3}, {L".jpe", 3},  {L".jif", 3},   {L".jp2", 13}, {L".j2k", 14}, {L".jpc", 14},
    {L".j2c", 14},   {L".pcx", 4},  {L".dcx", 19}, {L".gif", 2},   {L".tif", 1},  {L".tiff", 1}, {L".fax", 1},
    {L".g3f", 1},    {L".g3n", 1},  {L".png", 8},  {L".bmp", 5},   {L".dib", 5},  {L".rle", 5},  {L".tga", 11},
    {L".targa", 11}, {L".vda", 11}, {L".icb", 11}, {L".vst", 11},  {L".win", 11}, {L".pxm", 12}, {L".pbm", 12},
    {L".pgm", 12},   {L".ppm", 12}, {L".ico", 6},  {L".wbmp", 16}, {L".ps", 17},  {L".eps", 17}, {L".pdf", 18},
    {L".psd", 24},   {L".hdp", 29}, {L".wdp", 29}, {L".jxr", 29},
};

// Types the load and save dispatchers route to a built-in entry.
bool HasLoadEntry(int32_t FileType) {
    const TRDIOEntry* e = RDIOFindEntry(FileType);
    return e && e->Read;
}

// A load's budget grows with its file: the meter hears of it before any reader runs.
void MeterFile(const std::wstring& FileName) {
    std::error_code error;
    const auto size = std::filesystem::file_size(std::filesystem::path(UTF8Encode(FileName)), error);
    if (!error) RDLoadInput(int64_t(std::min<uintmax_t>(size, INT64_MAX)));
}

bool HasSaveEntry(int32_t FileType) {
    const TRDIOEntry* e = RDIOFindEntry(FileType);
    return e && e->Write;
}

} // namespace

void TRododUzIO::GuardedLoad(const std::function<void()>& Load) {
    FLoadFailReason.clear();
    TRDLoadScope whole; // every picture of the load counts together
    try {
        Load();
    } catch (const EFOpenError&) {
        // A file that cannot be opened is the caller's to hear of, as before any load.
        throw;
    } catch (...) {
        Aborting = true;
        FLoadFailReason = RDIOCaughtReason("the load raised");
    }
    FailIfRefused();
}

void TRododUzIO::FailIfRefused() {
    if (!RDLoadRefused()) return;
    Aborting = true;
    FLoadFailReason = RDLoadRefusal();
}

bool TRododUzIO::StartRowLoad(const TRDFileFormatInfo& Row) {
    Params->ClearMetadata();
    Params->FILENAME.clear();
    Params->FILETYPE = 0;
    if (Row.ReadRoutine) return true;
    Aborting = true;
    DoFinishWork();
    return false;
}

void TRododUzIO::GenericLoad(TStream* Stream, TRDFileFormatInfo* Row) {
    TRDReadRoutine read = Row->ReadRoutine;
    TRDProgressRecord progress = MakeProgress(true);
    Params->FILETYPE = Row->FileType;
    RDIORunReader(read, Stream, RDBitmap, *Params, progress);
    if (!Aborting) {
        if (AutoAdjustDPI) AdjustDPI();
        UpdateViewDPI();
    }
    Update();
}

void TRododUzIO::LoadFromFile(const std::wstring& FileName) {
    GuardedLoad([&] {
        MeterFile(FileName);
        if (!RDBitmap) return;
        FLoadFailReason.clear();
        if (FileName.empty()) {
            Aborting = true;
            DoFinishWork();
            return;
        }
        if (RDGetURLType(UTF8Encode(FileName)) != 0) {
            LoadFromURL(FileName);
            return;
        }
        std::wstring ext = RDExtractFileExtW(FileName, true);
        if (ext == L".avi") {
            LoadAVIByName(FileName);
            return;
        }
        TRDFileFormatInfo* row = RDFormatRegistryFindByExt(ext);
        if (!row) {
            Aborting = true;
            FLoadFailReason = RDIONoFormatReason;
            DoFinishWork();
            return;
        }
        if (row->BuiltIn && RDIOIsObjectsType(row->FileType)) {
            LoadObjectsFromFile(FileName, row->FileType);
            return;
        }
        if (row->BuiltIn && IsMetafileType(row->FileType)) {
            ImportMetafileFromFile(FileName, -1, -1, true);
            return;
        }
        if (row->BuiltIn && HasLoadEntry(row->FileType)) {
            LoadFromFileEntry(FileName, row->FileType);
            return;
        }
        if (!StartRowLoad(*row)) return;
        if (HandOver([this, FileName] { LoadFromFile(FileName); })) return;
        Aborting = true;
        if (!MakeConsistentBitmap()) return;
        std::unique_ptr<TStream> stream;
        try {
            stream = std::make_unique<TRDWideFileStream>(FileName, kRDIOOpenRead);
        } catch (const EStreamError&) {
            // A file that cannot be opened ends like any failed load: one finish event.
            DoFinishWork();
            return;
        }
        Aborting = false;
        Params->FILENAME = FileName;
        GenericLoad(stream.get(), row);
        stream.reset();
        DoFinishWork();
    });
}

void TRododUzIO::LoadFromURL(const std::wstring& URL) {
    if (HandOver([this, URL] { LoadFromURL(URL); })) return;
    Aborting = false;
    const TRDProgressRecord progress = MakeProgress(true);
    // The body waits in a file of no name, gone with it, not in memory: a
    // server may send any amount. Where no such file can be made, in memory.
    int file = -1;
    try {
        file = CreateUnnamedTempFile();
    } catch (const Exception&) {
        file = -1;
    }
    TScopeGuard closeFile([file] {
        if (file >= 0) close(file);
    });
    TMemoryStream inMemory;
    THandleStream onDisk(file);
    TStream& body = file >= 0 ? static_cast<TStream&>(onDisk) : inMemory;
    // A body past what any picture within the pixel limit needs (an endless
    // one, say) ends there, and the file never grows past it.
    const TRDDownloadResult download =
        RDDownload(URL, body, ProxyAddress, ProxyUser, ProxyPassword, progress.ProgressProc, progress.Sender, Aborting,
                   RDMostPictureFileBytes());
    // Only a whole resource loads: an error page, a body cut short or an
    // aborted transfer is a failed load, not a picture of whatever arrived.
    if (!download.Complete) {
        RDDebugLog("Download failed: " + download.Error);
        FLoadFailReason = "Download failed: " + download.Error;
        Aborting = true;
        DoFinishWork();
        return;
    }
    body.SetPosition(0);
    LoadFromStream(&body);
}

void TRododUzIO::LoadFromFileAuto(const std::wstring& FileName) {
    GuardedLoad([&] {
        int32_t type = RDDetectFileFormat(FileName, false);
        if (type != 0) LoadFromFileFormat(FileName, type);
        else LoadFromFile(FileName);
    });
}

void TRododUzIO::LoadFromFileFormat(const std::wstring& FileName, int32_t FileType) {
    GuardedLoad([&] {
        MeterFile(FileName);
        TRDFileFormatInfo* row = RDFormatRegistryFind(FileType);
        if (!row) {
            Aborting = true;
            return;
        }
        if (row->BuiltIn && RDIOIsObjectsType(FileType)) {
            LoadObjectsFromFile(FileName, FileType);
            return;
        }
        if (row->BuiltIn && IsMetafileType(FileType)) {
            ImportMetafileFromFile(FileName, -1, -1, true);
            return;
        }
        if (row->BuiltIn) {
            if (HasLoadEntry(FileType)) LoadFromFileEntry(FileName, FileType);
            else LoadFromFile(FileName);
            return;
        }
        if (!StartRowLoad(*row)) return;
        if (HandOver([this, FileName, FileType] { LoadFromFileFormat(FileName, FileType); })) return;
        Aborting = true;
        if (!MakeConsistentBitmap()) {
            DoFinishWork();
            return;
        }
        RDIORunOnFile(
            FileName, kRDIOOpenRead, [this] { DoFinishWork(); },
            [&](TStream* stream) {
                Aborting = false;
                TRDProgressRecord progress = MakeProgress(true);
                Params->FILENAME = FileName;
                Params->FILETYPE = row->FileType;
                RDIORunReader(row->ReadRoutine, stream, RDBitmap, *Params, progress);
            });
        if (AutoAdjustDPI) AdjustDPI();
        UpdateViewDPI();
        Update();
        DoFinishWork();
    });
}

void TRododUzIO::LoadFromStream(TStream* Stream) {
    GuardedLoad([&] {
        RDLoadInput(Stream->GetSize());
        int64_t position = Stream->GetPosition();
        int32_t type = RDDetectStreamFormat(Stream);
        TRDFileFormatInfo* row = RDFormatRegistryFind(type);
        if (!row) {
            // Nothing recognised: no event, but no stale success either.
            Aborting = true;
            return;
        }
        Stream->SetPosition(position);
        LoadFromStreamFormat(Stream, type);
    });
}

void TRododUzIO::LoadFromStreamFormat(TStream* Stream, int32_t FileType) {
    GuardedLoad([&] {
        RDLoadInput(Stream->GetSize());
        if (FileType == 0) {
            LoadFromStream(Stream);
            return;
        }
        TRDFileFormatInfo* row = RDFormatRegistryFind(FileType);
        if (!row) {
            Aborting = true;
            return;
        }
        if (row->BuiltIn && RDIOIsObjectsType(FileType)) {
            LoadObjectsFromStream(Stream, FileType);
            return;
        }
        if (row->BuiltIn && (HasLoadEntry(FileType) || FileType == 20)) {
            LoadFromStreamEntry(Stream, FileType);
            return;
        }
        if (HandOver([this, Stream, FileType] { LoadFromStreamFormat(Stream, FileType); })) return;
        if (!StartRowLoad(*row)) return;
        Aborting = false;
        if (!MakeConsistentBitmap()) {
            DoFinishWork();
            return;
        }
        GenericLoad(Stream, row);
        DoFinishWork();
    });
}

void TRododUzIO::LoadFromBuffer(const void* Buffer, int32_t Size, int32_t FileType) {
    GuardedLoad([&] {
        TRDMemStream stream(Buffer, Size);
        if (FileType != 0) LoadFromStreamFormat(&stream, FileType);
        else LoadFromStream(&stream);
    });
}

void TRododUzIO::SaveToFile(const std::wstring& FileName) {
    if (FileName.empty()) return;
    std::wstring ext = RDExtractFileExtW(FileName, true);
    for (const TSaveExt& s : kSaveExtensions) {
        if (ext == s.Ext.View()) {
            // A format whose writer is not built reports the failure and makes no file.
            SaveToFileEntry(FileName, s.FileType);
            return;
        }
    }
    FLoadFailReason.clear();
    TRDFileFormatInfo* row = RDFormatRegistryFindByExt(ext);
    if (!row || !row->WriteRoutine) {
        Aborting = true;
        FLoadFailReason = RDIONoWriterReason;
        return;
    }
    if (HandOver([this, FileName] { SaveToFile(FileName); })) return;
    Aborting = true;
    if (!MakeConsistentBitmap()) {
        DoFinishWork();
        return;
    }
    RDIOConvertForSave(RDBitmap);
    TRDWriteRoutine write = row->WriteRoutine;
    int32_t type = row->FileType;
    RDIORunOnFile(
        FileName, kRDIOCreate, [this] { DoFinishWork(); },
        [&](TStream* stream) {
            Aborting = false;
            TRDProgressRecord progress = MakeProgress(true);
            Params->FILENAME = FileName;
            Params->FILETYPE = type;
            write(stream, RDBitmap, *Params, progress);
        });
    if (Aborting && FLoadFailReason.empty()) FLoadFailReason = RDIOWriterStoppedReason;
    Params->FILENAME = FileName;
    Params->FILETYPE = type;
    DoFinishWork();
}

void TRododUzIO::SaveToStream(TStream* Stream, int32_t FileType) {
    if (HasSaveEntry(FileType)) {
        SaveToStreamEntry(Stream, FileType);
        return;
    }
    if (HandOver([this, Stream, FileType] { SaveToStream(Stream, FileType); })) return;
    FLoadFailReason.clear();
    TRDFileFormatInfo* row = RDFormatRegistryFind(FileType);
    if (!StartStreamSave(row && row->WriteRoutine)) return;
    RDIOConvertForSave(RDBitmap);
    TRDProgressRecord progress = MakeProgress(true);
    Params->FILETYPE = row->FileType;
    TRDWriteRoutine write = row->WriteRoutine;
    // The finish event comes also when the writer raises.
    TScopeGuard finish([this] { DoFinishWork(); });
    write(Stream, RDBitmap, *Params, progress);
    if (Aborting && FLoadFailReason.empty()) FLoadFailReason = RDIOWriterStoppedReason;
}

} // namespace tess
