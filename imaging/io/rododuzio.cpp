#include "imaging/io/rododuzio.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/defaults.h"
#include "imaging/core/iptc.h"
#include "imaging/core/markers.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/core/xmp.h"
#include "imaging/core/streams.h"
#include "imaging/core/utils.h"
#include "imaging/io/iostartup.h"
#include "imaging/io/iothread.h"
#include "platform/net/http.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/exception.h"
#include "platform/sys/stream.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include "platform/classlib/extctrls.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/thread.h"
#include "platform/window/window.h"

#include <map>
#include <sstream>
#include <thread>

namespace tess {

namespace {
// The window system delivers the IO thread's messages and calls.
bool PostToWindow(HWND Window, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return PostMessage(Window, Msg, wParam, lParam);
}
void SynchronizeWithWindowThread(const std::function<void()>& Method) { TThread::Synchronize(nullptr, Method); }
} // namespace

bool (*RDIOPostMessage)(HWND Window, UINT Msg, WPARAM wParam, LPARAM lParam) = PostToWindow;
void (*RDIOSynchronize)(const std::function<void()>& Method) = SynchronizeWithWindowThread;
void (*RDIOSetPixelFormatHook)(TRDBitmap* Bitmap, TRDPixelFormat Format) = nullptr;

namespace {

constexpr uint16_t kOpenRead = fmOpenRead | fmShareDenyWrite;
constexpr uint16_t kCreate = 0xFFFF;

std::map<int32_t, TRDIOEntry>& Entries() {
    static std::map<int32_t, TRDIOEntry> entries;
    return entries;
}

// The save table: extensions the component writes through a built-in entry.
struct TSaveExt {
    const wchar_t* Ext;
    int32_t FileType;
};
constexpr TSaveExt kSaveExtensions[] = {
    {L".jpg", 3},  {L".jpeg", 3}, {L".jpe", 3},  {L".jif", 3},   {L".jp2", 13},  {L".j2k", 14}, {L".jpc", 14},
    {L".j2c", 14}, {L".pcx", 4},  {L".dcx", 19}, {L".gif", 2},   {L".tif", 1},   {L".tiff", 1}, {L".fax", 1},
    {L".g3f", 1},  {L".g3n", 1},  {L".png", 8},  {L".bmp", 5},   {L".dib", 5},   {L".rle", 5},  {L".tga", 11},
    {L".targa", 11}, {L".vda", 11}, {L".icb", 11}, {L".vst", 11}, {L".win", 11}, {L".pxm", 12}, {L".pbm", 12},
    {L".pgm", 12}, {L".ppm", 12}, {L".ico", 6},  {L".wbmp", 16}, {L".ps", 17},   {L".eps", 17}, {L".pdf", 18},
    {L".psd", 24}, {L".hdp", 29}, {L".wdp", 29},
};

// Types the load and save dispatchers route to a built-in entry.
bool HasLoadEntry(int32_t FileType) {
    const TRDIOEntry* e = RDIOFindEntry(FileType);
    return e && e->Read;
}

bool HasSaveEntry(int32_t FileType) {
    const TRDIOEntry* e = RDIOFindEntry(FileType);
    return e && e->Write;
}

// Runs Body; when it raises, Finish runs before the exception goes on to the caller.
template <class TBody>
void FinishOnThrow(const std::function<void()>& Finish, TBody&& Body) {
    try {
        Body();
    } catch (...) {
        Finish();
        throw;
    }
}

// Runs a read routine. Whatever a file makes the reader do ends in the failure
// flag, never in an exception out of the load; the reason goes to the debug log.
void RunReader(const TRDReadRoutine& Read, TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params,
               TRDProgressRecord& Progress) {
    try {
        Read(Stream, Bitmap, Params, Progress, false);
    } catch (const std::exception& E) {
        RDReaderFail(Progress, "the reader raised");
        RDDebugLog(std::string("Load failed: ") + E.what());
        return;
    } catch (...) {
        RDReaderFail(Progress, "the reader raised");
    }
    if (Progress.AbortFlag && *Progress.AbortFlag && Progress.FailReason)
        RDDebugLog(std::string("Load failed: ") + Progress.FailReason);
}

// Opens the file, runs Body on it and closes it. When the opening or Body raises,
// the file is closed before Finish runs.
template <class TBody>
void RunOnFile(const std::wstring& FileName, uint16_t Mode, const std::function<void()>& Finish, TBody&& Body) {
    std::unique_ptr<TStream> stream;
    FinishOnThrow(
        [&] {
            stream.reset();
            Finish();
        },
        [&] {
            stream = std::make_unique<TRDWideFileStream>(FileName, Mode);
            Body(stream.get());
        });
}

// Nearest-neighbour scaling into Dest (already allocated in Source's format).
// Private until the processing unit's resampler lands.
void ResampleNearest(TRDBitmap* Source, TRDBitmap* Dest) {
    int sw = Source->GetWidth(), sh = Source->GetHeight();
    int dw = Dest->GetWidth(), dh = Dest->GetHeight();
    int bpp = Source->GetBitCount();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    std::vector<uint8_t> row(size_t(Source->GetRowLen()));
    for (int y = 0; y < dh; ++y) {
        int sy = int(int64_t(y) * sh / dh);
        std::memcpy(row.data(), Source->GetScanline(sy), row.size());
        uint8_t* out = Dest->GetScanline(y);
        for (int x = 0; x < dw; ++x) {
            int sx = int(int64_t(x) * sw / dw);
            if (bpp == 1) {
                bool bit = (row[size_t(sx >> 3)] >> (7 - (sx & 7))) & 1;
                uint8_t mask = uint8_t(0x80 >> (x & 7));
                out[x >> 3] = bit ? (out[x >> 3] | mask) : (out[x >> 3] & ~mask);
            } else {
                int bytes = bpp / 8;
                std::memcpy(out + size_t(x) * size_t(bytes), row.data() + size_t(sx) * size_t(bytes), size_t(bytes));
            }
        }
    }
}

} // namespace

void RDIORegisterEntry(int32_t FileType, TRDIOEntry Entry) { Entries()[FileType] = std::move(Entry); }
void RDIOUnregisterEntry(int32_t FileType) { Entries().erase(FileType); }

const TRDIOEntry* RDIOFindEntry(int32_t FileType) {
    auto it = Entries().find(FileType);
    return it == Entries().end() ? nullptr : &it->second;
}

// ---- Lifetime and attachment ----

TRododUzIO::TRododUzIO(TComponent* AOwner) : TComponent(AOwner) {
    RDBitmap = new TRDBitmap();
    OwnsRDBitmap = true;
    Params = std::make_unique<TIOParamsVals>(this);
    ProgressHandler = [this](TObject* Sender, int per) { DoProgress(Sender, per); };
}

TRododUzIO::~TRododUzIO() {
    WaitThreads(false);
    LeaveView();
    if (FViewComponent) RemoveFreeNotification(FViewComponent);
    Params.reset();
    if (OwnsRDBitmap) delete RDBitmap;
}

void TRododUzIO::LeaveView() {
    if (FAttachedView && ViewListener >= 0) FAttachedView->RemoveBitmapChangeEvent(ViewListener);
    ViewListener = -1;
}

void TRododUzIO::SetAttachedRododUz(TRDIOView* Value) {
    LeaveView();
    DetachTImage();
    if (FViewComponent) RemoveFreeNotification(FViewComponent);
    FViewComponent = nullptr;
    FAttachedView = Value;
    if (OwnsRDBitmap) delete RDBitmap;
    RDBitmap = nullptr;
    if (!Value) {
        RDBitmap = new TRDBitmap();
        OwnsRDBitmap = true;
        return;
    }
    RDBitmap = Value->GetRDBitmap();
    OwnsRDBitmap = RDBitmap == nullptr;
    if (OwnsRDBitmap) RDBitmap = new TRDBitmap();
    FViewComponent = Value->GetViewComponent();
    if (FViewComponent) FreeNotification(FViewComponent);
    ViewListener = Value->AddBitmapChangeEvent(
        [this](TObject* Sender, bool Destroying) { ViewBitmapChanged(Sender, Destroying); });
}

void TRododUzIO::ViewBitmapChanged(TObject* Sender, bool Destroying) {
    (void)Sender;
    if (!FAttachedView) return;
    if (Destroying) {
        // The view's image goes with the view: keep no pointer into it.
        ViewListener = -1;
        FAttachedView = nullptr;
        if (FViewComponent) RemoveFreeNotification(FViewComponent);
        FViewComponent = nullptr;
        if (!OwnsRDBitmap) {
            RDBitmap = new TRDBitmap();
            OwnsRDBitmap = true;
        }
        return;
    }
    if (!OwnsRDBitmap) {
        RDBitmap = FAttachedView->GetRDBitmap();
        if (!RDBitmap) {
            RDBitmap = new TRDBitmap();
            OwnsRDBitmap = true;
        }
    }
    Params->SetDpiX(FAttachedView->GetDPIX());
    Params->SetDpiY(FAttachedView->GetDPIY());
}

// The own image stops using the image control's bitmap, keeping no pointer into it.
void TRododUzIO::DetachTImage() {
    if (!FAttachedTImage) return;
    RemoveFreeNotification(FAttachedTImage);
    FAttachedTImage = nullptr;
    FAttachedBitmap = nullptr;
    if (OwnsRDBitmap && RDBitmap) RDBitmap->FreeImage(true);
}

void TRododUzIO::SetAttachedTImage(TImage* Value) {
    if (Value == FAttachedTImage) return;
    LeaveView();
    DetachTImage();
    if (!Value) {
        if (RDBitmap) RDBitmap->FreeImage(true);
        return;
    }
    if (FViewComponent) RemoveFreeNotification(FViewComponent);
    FViewComponent = nullptr;
    FAttachedView = nullptr;
    // Only the component's own image may take outside storage.
    if (!OwnsRDBitmap || !RDBitmap) {
        RDBitmap = new TRDBitmap();
        OwnsRDBitmap = true;
    }
    FAttachedTImage = Value;
    FAttachedBitmap = Value->GetPicture()->GetBitmap();
    RDBitmap->EncapsulateTBitmap(FAttachedBitmap, true);
    FreeNotification(Value);
}

void TRododUzIO::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // The image control is half gone: its bitmap is not touched, only forgotten.
    if (Operation == TOperation::opRemove && AComponent && AComponent == FAttachedTImage) {
        FAttachedTImage = nullptr;
        FAttachedBitmap = nullptr;
        if (OwnsRDBitmap && RDBitmap) RDBitmap->FreeImage(true);
    }
    // The view is half gone by now: it is not called, only forgotten.
    if (Operation == TOperation::opRemove && AComponent && AComponent == FViewComponent) {
        FViewComponent = nullptr;
        ViewBitmapChanged(nullptr, true);
    }
}

void TRododUzIO::SetAttachedRDBitmap(TRDBitmap* Bitmap) {
    LeaveView();
    if (!Bitmap && (FAttachedView || FAttachedTImage)) return;
    DetachTImage();
    if (OwnsRDBitmap) delete RDBitmap;
    OwnsRDBitmap = false;
    RDBitmap = Bitmap;
    if (Bitmap && FAttachedView) {
        if (FViewComponent) RemoveFreeNotification(FViewComponent);
        FViewComponent = nullptr;
        FAttachedView = nullptr;
    }
}

TColor TRododUzIO::GetBackground() const { return FAttachedView ? FAttachedView->GetBackground() : FBackground; }

void TRododUzIO::SetBackground(TColor Value) {
    if (!FAttachedView) FBackground = Value;
}

bool TRododUzIO::GetNativePixelFormat() const { return Params && Params->ISNATIVEPIXELFORMAT; }

void TRododUzIO::SetNativePixelFormat(bool Value) {
    if (Params) Params->ISNATIVEPIXELFORMAT = Value;
}

// ---- Shared steps ----

bool TRododUzIO::MakeConsistentBitmap(std::initializer_list<TRDPixelFormat> AllowedFormats) {
    if (!RDBitmap) return false;
    if (AllowedFormats.size() == 0) return true;
    return std::find(AllowedFormats.begin(), AllowedFormats.end(), RDBitmap->GetPixelFormat()) !=
           AllowedFormats.end();
}

bool TRododUzIO::InsideIOThread() {
    TCriticalSectionLock lock(AsyncThreadsLock);
    DWORD me = GetCurrentThreadId();
    for (TRDIOThread* t : AsyncThreads)
        if (t->GetThreadId() == me) return true;
    return false;
}

bool TRododUzIO::HandOver(std::function<void()> Operation) {
    if (OwnsRDBitmap || !AsyncMode || InsideIOThread()) return false;
    TRDIOThread::Start(this, std::move(Operation));
    return true;
}

void TRododUzIO::WaitThreads(bool Abort) {
    for (;;) {
        size_t count;
        {
            TCriticalSectionLock lock(AsyncThreadsLock);
            if (Abort) Aborting = true;
            count = AsyncThreads.size();
        }
        if (count == 0) return;
        std::this_thread::yield();
    }
}

namespace {

// The view's window, made to exist on the window thread when it is missing.
HWND ViewWindow(TRDIOView* View) {
    if (!View->HandleAllocated()) {
        if (RDIOSynchronize)
            RDIOSynchronize([View] { View->GetHandle(); });
        else
            View->GetHandle();
    }
    return View->GetHandle();
}

void Post(TRDIOView* View, UINT Msg, WPARAM wParam) {
    HWND window = ViewWindow(View);
    if (RDIOPostMessage) RDIOPostMessage(window, Msg, wParam, 0);
}

} // namespace

void TRododUzIO::Update() {
    if (!FAttachedView) {
        // The image control repaints when its bitmap is marked modified.
        if (FAttachedBitmap) {
            if (InsideIOThread() && RDIOSynchronize) {
                TBitmap* bitmap = FAttachedBitmap;
                RDIOSynchronize([bitmap] { bitmap->SetModified(true); });
            } else {
                FAttachedBitmap->SetModified(true);
            }
        }
        return;
    }
    if (InsideIOThread()) {
        if (FAttachedView->HasParent()) Post(FAttachedView, IOM_UPDATE, 0);
    } else {
        FAttachedView->Update();
    }
    FAttachedView->ImageChange();
}

void TRododUzIO::DoProgress(TObject* Sender, int per) {
    if (!OnProgress) return;
    if (FAttachedView && FAttachedView->HasParent() && InsideIOThread())
        Post(FAttachedView, IOM_PROGRESS, WPARAM(per));
    else
        OnProgress(Sender, per);
}

void TRododUzIO::DoFinishWork() {
    if (ProgressHandler) ProgressHandler(this, 100);
    if (!OnFinishWork) return;
    if (FAttachedView && FAttachedView->HasParent() && InsideIOThread())
        Post(FAttachedView, IOM_FINISHWORK, 0);
    else
        OnFinishWork(this);
}

void TRododUzIO::UpdateViewDPI() {
    if (FAttachedView) FAttachedView->SetDPI(Params->DPIX, Params->DPIY);
}

void TRododUzIO::FillDefaultDPI() {
    if (Params->DPIX < 2) Params->SetDpiX(RDDefaultDPIX);
    if (Params->DPIY < 2) Params->SetDpiY(RDDefaultDPIY);
}

void TRododUzIO::AdjustDPI() {
    if (!MakeConsistentBitmap()) return;
    TIOParamsVals& p = *Params;
    if (p.DPIX == p.DPIY || p.DPIX <= 0 || p.DPIY <= 0) return;
    if (RDBitmap->GetWidth() == 0 || RDBitmap->GetHeight() == 0) return;
    int w = p.WIDTH, h = p.HEIGHT;
    if (h < w) {
        h = int(std::trunc(double(h) / p.DPIY * p.DPIX));
        p.DPIY = p.DPIX;
        p.HEIGHT = h;
    } else {
        w = int(std::trunc(double(w) / p.DPIX * p.DPIY));
        p.DPIX = p.DPIY;
        p.WIDTH = w;
    }
    if (w <= 0 || h <= 0) return;
    std::unique_ptr<TRDBitmap> alpha;
    if (RDBitmap->HasAlphaChannel()) {
        alpha = std::make_unique<TRDBitmap>();
        alpha->Assign(RDBitmap->GetAlphaChannel());
    }
    // The filtered form waits for the processing unit's resampler; both scale
    // nearest-neighbour here.
    TRDBitmap scaled(w, h, RDBitmap->GetPixelFormat());
    if (scaled.IsEmpty()) return;
    RDBitmap->CopyPaletteTo(&scaled);
    ResampleNearest(RDBitmap, &scaled);
    RDBitmap->AssignImage(&scaled);
    if (alpha) {
        TRDBitmap* own = RDBitmap->GetAlphaChannel();
        if (own && own->Allocate(w, h, rd8g)) ResampleNearest(alpha.get(), own);
    }
}

TRDProgressRecord TRododUzIO::MakeProgress(bool WithProc) {
    TRDProgressRecord rec;
    if (WithProc) {
        rec.ProgressProc = ProgressHandler;
        rec.Sender = this;
    }
    rec.AbortFlag = &Aborting;
    return rec;
}

namespace {

void ConvertForSave(TRDBitmap* Bitmap) {
    TRDPixelFormat f = Bitmap->GetPixelFormat();
    if (f != rd24RGB && f != rd1g && RDIOSetPixelFormatHook) RDIOSetPixelFormatHook(Bitmap, rd24RGB);
}

} // namespace

// ---- Acquisition and dialogs ----

void TRododUzIO::DoAcquireBitmapEvent(TRDBitmap* Bitmap, bool& Handled) {
    if (OnAcquireBitmap) OnAcquireBitmap(this, Bitmap, Handled);
}

void TRododUzIO::AcquireBitmapReceived(TRDBitmap* Bitmap, TIOParamsVals** OutParams) {
    if (!MakeConsistentBitmap()) return;
    bool handled = false;
    DoAcquireBitmapEvent(Bitmap, handled);
    if (handled) return;
    if (OutParams) *OutParams = Params.get();
    RDBitmap->Assign(Bitmap);
    if (AutoAdjustDPI) AdjustDPI();
    Update();
}

bool TRododUzIO::DoPreviews(uint16_t Pages) {
    (void)Pages;
    if (OnDoPreviews) {
        bool handled = false;
        OnDoPreviews(this, handled);
        if (handled) return true;
    }
    return false;
}

// ---- Built-in entry points ----

void TRododUzIO::LoadFromFileEntry(const std::wstring& FileName, int32_t FileType) {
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
    RunOnFile(FileName, kOpenRead, [this] { DoFinishWork(); },
              [&](TStream* stream) { LoadStreamStep(stream, FileType, *entry, true); });
    Params->FILENAME = FileName;
    DoFinishWork();
}

void TRododUzIO::LoadFromStreamEntry(TStream* Stream, int32_t FileType) {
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
    FinishOnThrow([this] { DoFinishWork(); }, [&] { LoadStreamStep(Stream, FileType, *entry, false); });
    Params->FILENAME.clear();
    DoFinishWork();
}

void TRododUzIO::LoadRAWHandOver(TStream* Stream) {
    // The RAW extension belongs to another row (a plug-in): it reads the stream.
    int32_t type = RDFindTypeOfExt(L"RAW");
    if (type == 0)
        LoadFromStream(Stream);
    else
        LoadFromStreamFormat(Stream, type);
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
            if (got == 12 && RDIOStreamHeaderHasTag(header, "JFIF"))
                endAfter = start + 12 + LoadLE32(header + 8);
            else
                Stream->SetPosition(start);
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
    RDBitmap->RemoveAlphaChannel(false, clWhite);
    TRDProgressRecord progress = MakeProgress(true);
    RunReader(Entry.Read, Stream, RDBitmap, *Params, progress);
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

void TRododUzIO::SaveStreamStep(TStream* Stream, const TRDIOEntry& Entry) {
    if (Entry.ConvertBeforeSave) ConvertForSave(RDBitmap);
    const char* tag = Entry.StreamHeaderTag;
    bool withHeader = tag && StreamHeaders;
    int64_t start = Stream->GetPosition();
    if (withHeader) {
        uint8_t zero[12] = {};
        Stream->WriteBuffer(zero, 12);
    }
    if (Entry.UpdateMarkers) UpdateJPEGMarkers();
    TRDProgressRecord progress = MakeProgress(true);
    Entry.Write(Stream, RDBitmap, *Params, progress);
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
    if (!entry || !entry->Write) return; // no file is made for a format nobody writes
    if (!MakeConsistentBitmap()) {
        DoFinishWork();
        return;
    }
    if (entry->ConvertBeforeSave) ConvertForSave(RDBitmap);
    if (entry->UpdateMarkers) UpdateJPEGMarkers();
    RunOnFile(FileName, kCreate, [this] { DoFinishWork(); }, [&](TStream* stream) {
        Aborting = false;
        TRDProgressRecord progress = MakeProgress(true);
        entry->Write(stream, RDBitmap, *Params, progress);
    });
    Params->FILENAME = FileName;
    Params->FILETYPE = FileType;
    DoFinishWork();
}

void TRododUzIO::SaveToStreamEntry(TStream* Stream, int32_t FileType) {
    if (HandOver([this, Stream, FileType] { SaveToStreamEntry(Stream, FileType); })) return;
    const TRDIOEntry* entry = RDIOFindEntry(FileType);
    if (!entry || !entry->Write) {
        Aborting = true;
        return;
    }
    Aborting = false;
    if (!MakeConsistentBitmap()) {
        DoFinishWork();
        return;
    }
    FinishOnThrow([this] { DoFinishWork(); }, [&] { SaveStreamStep(Stream, *entry); });
    DoFinishWork();
}

// ---- Load and save by name, stream and type ----

void TRododUzIO::GenericLoad(TStream* Stream, TRDFileFormatInfo* Row) {
    TRDReadRoutine read = Row->ReadRoutine;
    TRDProgressRecord progress = MakeProgress(true);
    Params->FILETYPE = Row->FileType;
    RunReader(read, Stream, RDBitmap, *Params, progress);
    if (!Aborting) {
        if (AutoAdjustDPI) AdjustDPI();
        UpdateViewDPI();
    }
    Update();
}

void TRododUzIO::LoadFromFile(const std::wstring& FileName) {
    if (!RDBitmap) return;
    if (FileName.empty()) {
        Aborting = true;
        DoFinishWork();
        return;
    }
    if (RDGetURLType(UTF8Encode(FileName)) != 0) {
        if (HandOver([this, FileName] { LoadFromFile(FileName); })) return;
        TNetRequest request;
        request.Url = UTF8Encode(FileName);
        request.Proxy = UTF8Encode(ProxyAddress);
        request.ProxyUserName = UTF8Encode(ProxyUser);
        request.ProxyPassword = UTF8Encode(ProxyPassword);
        TMemoryStream body;
        TNetResponse response = NetGetToStream(request, body);
        bool complete = response.Success && (response.ContentLength < 0 || response.Received == response.ContentLength);
        if (!complete) {
            Aborting = true;
            DoFinishWork();
            return;
        }
        body.SetPosition(0);
        LoadFromStream(&body);
        return;
    }
    std::wstring ext = RDExtractFileExtW(FileName, true);
    if (ext == L".avi") {
        // No video service here: the frame cannot be read.
        Aborting = true;
        Params->FILENAME = FileName;
        Params->FILETYPE = 15;
        DoFinishWork();
        return;
    }
    TRDFileFormatInfo* row = RDFormatRegistryFindByExt(ext);
    if (!row) {
        Aborting = true;
        DoFinishWork();
        return;
    }
    if (row->BuiltIn && HasLoadEntry(row->FileType)) {
        LoadFromFileEntry(FileName, row->FileType);
        return;
    }
    Params->FILENAME.clear();
    Params->FILETYPE = 0;
    Params->ClearMetadata();
    if (!row->ReadRoutine) {
        Aborting = true;
        DoFinishWork();
        return;
    }
    if (HandOver([this, FileName] { LoadFromFile(FileName); })) return;
    Aborting = true;
    if (!MakeConsistentBitmap()) return;
    std::unique_ptr<TStream> stream;
    try {
        stream = std::make_unique<TRDWideFileStream>(FileName, kOpenRead);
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
}

void TRododUzIO::LoadFromFileAuto(const std::wstring& FileName) {
    int32_t type = RDDetectFileFormat(FileName, false);
    if (type != 0)
        LoadFromFileFormat(FileName, type);
    else
        LoadFromFile(FileName);
}

void TRododUzIO::LoadFromFileFormat(const std::wstring& FileName, int32_t FileType) {
    TRDFileFormatInfo* row = RDFormatRegistryFind(FileType);
    if (!row) {
        Aborting = true;
        return;
    }
    if (row->BuiltIn) {
        if (HasLoadEntry(FileType))
            LoadFromFileEntry(FileName, FileType);
        else
            LoadFromFile(FileName);
        return;
    }
    Params->ClearMetadata();
    Params->FILENAME.clear();
    Params->FILETYPE = 0;
    if (!row->ReadRoutine) {
        Aborting = true;
        DoFinishWork();
        return;
    }
    if (HandOver([this, FileName, FileType] { LoadFromFileFormat(FileName, FileType); })) return;
    Aborting = true;
    if (!MakeConsistentBitmap()) {
        DoFinishWork();
        return;
    }
    RunOnFile(FileName, kOpenRead, [this] { DoFinishWork(); }, [&](TStream* stream) {
        Aborting = false;
        TRDProgressRecord progress = MakeProgress(true);
        Params->FILENAME = FileName;
        Params->FILETYPE = row->FileType;
        RunReader(row->ReadRoutine, stream, RDBitmap, *Params, progress);
    });
    if (AutoAdjustDPI) AdjustDPI();
    UpdateViewDPI();
    Update();
    DoFinishWork();
}

void TRododUzIO::LoadFromStream(TStream* Stream) {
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
}

void TRododUzIO::LoadFromStreamFormat(TStream* Stream, int32_t FileType) {
    if (FileType == 0) {
        LoadFromStream(Stream);
        return;
    }
    TRDFileFormatInfo* row = RDFormatRegistryFind(FileType);
    if (!row) {
        Aborting = true;
        return;
    }
    if (row->BuiltIn && (HasLoadEntry(FileType) || FileType == 20)) {
        LoadFromStreamEntry(Stream, FileType);
        return;
    }
    if (HandOver([this, Stream, FileType] { LoadFromStreamFormat(Stream, FileType); })) return;
    Params->ClearMetadata();
    Params->FILENAME.clear();
    Params->FILETYPE = 0;
    if (!row->ReadRoutine) {
        Aborting = true;
        DoFinishWork();
        return;
    }
    Aborting = false;
    if (!MakeConsistentBitmap()) {
        DoFinishWork();
        return;
    }
    GenericLoad(Stream, row);
    DoFinishWork();
}

void TRododUzIO::LoadFromBuffer(const void* Buffer, int32_t Size, int32_t FileType) {
    TRDMemStream stream(Buffer, Size);
    if (FileType != 0)
        LoadFromStreamFormat(&stream, FileType);
    else
        LoadFromStream(&stream);
}

void TRododUzIO::SaveToFile(const std::wstring& FileName) {
    if (FileName.empty()) return;
    std::wstring ext = RDExtractFileExtW(FileName, true);
    for (const TSaveExt& s : kSaveExtensions) {
        if (ext == s.Ext) {
            // A format whose writer is not built reports the failure and makes no file.
            SaveToFileEntry(FileName, s.FileType);
            return;
        }
    }
    TRDFileFormatInfo* row = RDFormatRegistryFindByExt(ext);
    if (!row || !row->WriteRoutine) {
        Aborting = true;
        return;
    }
    if (HandOver([this, FileName] { SaveToFile(FileName); })) return;
    Aborting = true;
    if (!MakeConsistentBitmap()) {
        DoFinishWork();
        return;
    }
    ConvertForSave(RDBitmap);
    TRDWriteRoutine write = row->WriteRoutine;
    int32_t type = row->FileType;
    RunOnFile(FileName, kCreate, [this] { DoFinishWork(); }, [&](TStream* stream) {
        Aborting = false;
        TRDProgressRecord progress = MakeProgress(true);
        Params->FILENAME = FileName;
        Params->FILETYPE = type;
        write(stream, RDBitmap, *Params, progress);
    });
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
    TRDFileFormatInfo* row = RDFormatRegistryFind(FileType);
    if (!row || !row->WriteRoutine) {
        Aborting = true;
        return;
    }
    Aborting = false;
    if (!MakeConsistentBitmap()) {
        DoFinishWork();
        return;
    }
    ConvertForSave(RDBitmap);
    TRDProgressRecord progress = MakeProgress(true);
    Params->FILETYPE = row->FileType;
    TRDWriteRoutine write = row->WriteRoutine;
    FinishOnThrow([this] { DoFinishWork(); }, [&] { write(Stream, RDBitmap, *Params, progress); });
    DoFinishWork();
}

// ---- Parameter-only reads ----

void TRododUzIO::ReadParamsFromFile(const std::wstring& FileName) {
    try {
        ReadParamsFromFileFormat(FileName, RDDetectFileFormat(FileName, true));
    } catch (...) {
        Params->FILETYPE = 0;
    }
}

void TRododUzIO::ReadParamsFromStream(TStream* Stream) {
    try {
        ReadParamsFromStreamFormat(Stream, RDDetectStreamFormat(Stream));
    } catch (...) {
        Params->FILETYPE = 0;
    }
}

namespace {

// The reader a parameter-only read runs: a built-in format's own, else the row's.
TRDReadRoutine ParamsReader(int32_t FileType) {
    if (const TRDIOEntry* e = RDIOFindEntry(FileType); e && e->Read) return e->Read;
    if (TRDFileFormatInfo* row = RDFormatRegistryFind(FileType)) return row->ReadRoutine;
    return {};
}

} // namespace

void TRododUzIO::ReadParamsFromFileFormat(const std::wstring& FileName, int32_t FileType) {
    Params->FILETYPE = FileType;
    std::unique_ptr<TStream> stream;
    try {
        Params->ClearMetadata();
        Aborting = true;
        TRDProgressRecord progress = MakeProgress(false);
        stream = std::make_unique<TRDWideFileStream>(FileName, kOpenRead);
        Aborting = false;
        if (TRDReadRoutine read = ParamsReader(FileType)) read(stream.get(), RDBitmap, *Params, progress, true);
    } catch (...) {
        Params->FILETYPE = 0;
    }
    if (Aborting) Params->FILETYPE = 0;
    Params->FILENAME = FileName;
    stream.reset();
    DoFinishWork();
}

void TRododUzIO::ReadParamsFromStreamFormat(TStream* Stream, int32_t FileType) {
    Params->FILETYPE = FileType;
    try {
        Params->ClearMetadata();
        Aborting = false;
        TRDProgressRecord progress = MakeProgress(false);
        if (TRDReadRoutine read = ParamsReader(FileType)) read(Stream, RDBitmap, *Params, progress, true);
    } catch (...) {
        Params->FILETYPE = 0;
    }
    if (Aborting) Params->FILETYPE = 0;
    DoFinishWork();
}

// ---- Source text ----

namespace {

std::string Hex2(uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[b >> 4], digits[b & 15]};
}

// A valid identifier from the file's base name: "img.png" gives "img_png".
std::string SourceIdentifier(const std::wstring& FileName) {
    std::wstring base = FileName.substr(FileName.find_last_of(L'/') + 1);
    std::string id = UTF8Encode(base);
    for (auto& c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_') || static_cast<unsigned char>(c) >= 0x80)
            c = '_';
    if (id.empty() || std::isdigit(static_cast<unsigned char>(id[0]))) id = "_" + id;
    return id;
}

// The library's Base64 lines, ended like every other line of these files.
std::string Base64Lines(TStream* Data) {
    std::ostringstream lines;
    RDEncodeBase64ToText(Data, lines, 76);
    return StringReplace(lines.str(), "\n", "\r\n", rfReplaceAll);
}

} // namespace

void TRododUzIO::SaveToSourceText(const std::wstring& FileName, int32_t FileType, int Kind) {
    std::string text;
    if (Kind == 3) {
        if (MakeConsistentBitmap({rd24RGB})) {
            static const char ramp[] = "W@#*+:., ";
            for (int y = 0; y < RDBitmap->GetHeight(); ++y) {
                const uint8_t* row = RDBitmap->GetScanline(y);
                for (int x = 0; x < RDBitmap->GetWidth(); ++x) {
                    const uint8_t* px = row + size_t(x) * 3;
                    int g = (px[2] * RDGrayWeights.Red + px[1] * RDGrayWeights.Green + px[0] * RDGrayWeights.Blue) / 100;
                    int index = std::min(8, int(double(g) / 255.0 * 9.0));
                    text += ramp[index];
                }
                text += "\r\n";
            }
        }
    } else {
        TMemoryStream data;
        SaveToStream(&data, FileType);
        const auto* bytes = static_cast<const uint8_t*>(data.GetMemory());
        size_t n = size_t(data.GetSize());
        std::string id = SourceIdentifier(FileName);
        std::string sizeName = id + "_Size";
        if (Kind == 0 || Kind == 1) {
            const char* prefix = Kind == 0 ? "$" : "0x";
            const char* indent = Kind == 0 ? "    " : "";
            if (Kind == 0) {
                text += "const\r\n";
                text += "  " + sizeName + " = " + std::to_string(n) + ";\r\n";
                text += "  " + id + " : array [0.." + sizeName + "-1] of byte = (\r\n";
            } else {
                text += "\\\\ Size=" + std::to_string(n) + "\r\n";
            }
            std::string pending;
            for (size_t i = 0; i + 1 < n; ++i) {
                pending += prefix + Hex2(bytes[i]) + ",";
                if (pending.size() > 70) {
                    text += indent + pending + "\r\n";
                    pending.clear();
                }
            }
            // With no bytes there is no last one to write.
            std::string last = n > 0 ? prefix + Hex2(bytes[n - 1]) : std::string();
            text += indent + pending + last + (Kind == 0 ? ");" : "") + "\r\n";
        } else if (Kind == 2) {
            data.SetPosition(0);
            text = Base64Lines(&data);
        }
    }
    std::ofstream out(UTF8Encode(FileName), std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    Params->FILENAME = FileName;
}

// ---------------------------------------------------------------- JPEG metadata before a save

bool (*RDSaveEXIFToStandardBufferHook)(TIOParamsVals& Params, std::vector<uint8_t>& Buffer, bool WithHeader) = nullptr;

namespace {

constexpr uint8_t kAPP1 = 0xE1, kAPP13 = 0xED;

// Deletes the first APP1 marker whose data passes the test.
template <typename Test> void DeleteFirstAPP1(TRDMarkerList& Markers, Test Matches) {
    for (int i = 0; i < Markers.Count(); ++i) {
        if (Markers.MarkerType(i) == kAPP1 && Matches(Markers.MarkerData(i), Markers.MarkerLength(i))) {
            Markers.DeleteMarker(i);
            return;
        }
    }
}

} // namespace

// Nothing is written outside the marker's data.
void TRododUzIO::UpdateJPEGResolutionInfo() {
    TRDMarkerList& markers = *Params->JPEG_MarkerList;
    int index = markers.IndexOf(kAPP13);
    if (index < 0) return;
    uint8_t* data = markers.MarkerData(index);
    const size_t length = size_t(markers.MarkerLength(index));
    static const uint8_t kTag[6] = {'8', 'B', 'I', 'M', 0x03, 0xED};
    const uint8_t* found = std::search(data, data + length, kTag, kTag + 6);
    if (found == data + length) return;
    size_t at = size_t(found - data) + 6;
    if (length - at < 2) return;
    at += 2 + size_t(found[6] << 8 | found[7]);
    if (at > length || length - at < 4) return;
    uint32_t size = uint32_t(data[at] << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3]);
    at += 4;
    if (size < 16 || length - at < 16) return;
    uint8_t* block = data + at;
    StoreBE32(block, uint32_t(Params->DPIX) * 65536u);
    StoreBE32(block + 4, 0x00010001u);
    StoreBE32(block + 8, uint32_t(Params->DPIY) * 65536u);
    StoreBE32(block + 12, 0x00010001u);
}

void TRododUzIO::UpdateJPEGMarkers() {
    TRDMarkerList& markers = *Params->JPEG_MarkerList;
    UpdateJPEGResolutionInfo();
    TRDIPTCInfoList& iptc = *Params->IPTC_List;
    if (iptc.UserChanged || (iptc.Count() > 0 && markers.Count() == 0)) {
        std::vector<uint8_t> block;
        iptc.SaveToStandardBuffer(block, true);
        int index = markers.IndexOf(kAPP13);
        if (!block.empty()) {
            if (index >= 0)
                markers.SetMarker(index, kAPP13, block.data(), int(block.size()));
            else
                markers.AddMarker(kAPP13, block.data(), int(block.size()));
        } else if (index >= 0) {
            markers.DeleteMarker(index);
        }
    }
    if (Params->EXIF_HASEXIF && RDSaveEXIFToStandardBufferHook != nullptr) {
        std::vector<uint8_t> block;
        if (RDSaveEXIFToStandardBufferHook(*Params, block, true) && !block.empty()) {
            DeleteFirstAPP1(markers, [](const uint8_t* Data, int Length) { return RDIsEXIFMarker(Data, Length); });
            markers.AddMarker(kAPP1, block.data(), int(block.size()));
        }
    }
    if (!Params->XMP_INFO.empty()) {
        std::vector<uint8_t> payload;
        RDSaveXMPToMarker(Params->XMP_INFO, payload);
        DeleteFirstAPP1(markers, [](const uint8_t* Data, int Length) { return RDFindXMPPacket(Data, Length) != nullptr; });
        markers.AddMarker(kAPP1, payload.data(), int(payload.size()));
    }
}

} // namespace tess
