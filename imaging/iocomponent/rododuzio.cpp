// TRododUzIO's lifetime, attachment to a view, an image control or a bitmap,
// its IO threads, repaints and events, and acquisition.
#include "imaging/iocomponent/rododuzio.h"

#include "imaging/core/bitmap.h"
#include "imaging/iocomponent/acquisition.h"
#include "imaging/iocomponent/iothread.h"
#include "platform/classlib/colors.h"
#include "platform/classlib/extctrls.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/thread.h"
#include "platform/window/window.h"

#include <algorithm>
#include <thread>

namespace tess {

bool (*RDIOPreviewsDialog)(TRododUzIO* IO, uint16_t Pages) = nullptr;

namespace {
// The window system delivers the IO thread's messages and calls.
bool PostToWindow(HWND Window, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return PostMessage(Window, Msg, wParam, lParam);
}
void SynchronizeWithWindowThread(const std::function<void()>& Method) { TThread::Synchronize(nullptr, Method); }
} // namespace

bool (*RDIOPostMessage)(HWND Window, UINT Msg, WPARAM wParam, LPARAM lParam) = PostToWindow;
void (*RDIOSynchronize)(const std::function<void()>& Method) = SynchronizeWithWindowThread;

// ---- Lifetime and attachment ----

TRododUzIO::TRododUzIO(TComponent* AOwner) : TComponent(AOwner) {
    UseOwnBitmap();
    Params = std::make_unique<TIOParamsVals>(this);
    FPreviewFont = std::make_unique<TFont>();
    ProgressHandler = [this](TObject* Sender, int per) { DoProgress(Sender, per); };
    TwainParams = std::make_unique<TRDTWainParams>(this);
    PrintPreviewParams = std::make_unique<TIOPrintPreviewParams>();
}

TRDWia* TRododUzIO::GetWIAParams() {
    if (!FWia) FWia = std::make_unique<TRDWia>(this);
    return FWia.get();
}

TRDDirectShow* TRododUzIO::GetDShowParams() {
    if (!FDirectShow) FDirectShow = std::make_unique<TRDDirectShow>();
    return FDirectShow.get();
}

TRododUzIO::~TRododUzIO() {
    WaitThreads(false);
    OpenMediaFile.reset();
    CloseAVIFile();
    ClosePSFile();
    ClosePDFFile();
    LeaveView();
    if (FViewComponent) RemoveFreeNotification(FViewComponent);
    Params.reset();
    FOwnBitmap.reset();
}

void TRododUzIO::UseOwnBitmap() {
    FOwnBitmap = std::make_unique<TRDBitmap>();
    RDBitmap = FOwnBitmap.get();
}

void TRododUzIO::UseBorrowedBitmap(TRDBitmap* Bitmap) {
    FOwnBitmap.reset();
    RDBitmap = Bitmap;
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
    UseBorrowedBitmap(nullptr);
    if (!Value) {
        UseOwnBitmap();
        return;
    }
    if (TRDBitmap* viewBitmap = Value->GetRDBitmap()) UseBorrowedBitmap(viewBitmap);
    else UseOwnBitmap();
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
        if (!GetOwnsRDBitmap()) UseOwnBitmap();
        return;
    }
    if (!GetOwnsRDBitmap()) {
        if (TRDBitmap* viewBitmap = FAttachedView->GetRDBitmap()) UseBorrowedBitmap(viewBitmap);
        else UseOwnBitmap();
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
    if (FOwnBitmap) FOwnBitmap->FreeImage(true);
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
    if (!GetOwnsRDBitmap()) UseOwnBitmap();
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
        if (FOwnBitmap) FOwnBitmap->FreeImage(true);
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
    UseBorrowedBitmap(Bitmap);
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

TRDIOAside::TRDIOAside(TRododUzIO* IO) : FIO(IO) {
    // The working copy first: nothing is put aside unless it could be made. Made
    // without an owner, it sends no resolution to the view.
    auto work = std::make_unique<TIOParamsVals>(nullptr);
    work->Assign(IO->Params.get());
    work->OwnerIO = IO;
    FParams = std::move(IO->Params);
    IO->Params = std::move(work);
    FOwnBitmap = std::move(IO->FOwnBitmap);
    FImage = IO->RDBitmap;
    FView = IO->FAttachedView;
    FClassBitmap = IO->FAttachedBitmap;
    FBackground = IO->FBackground;
    FAsyncMode = IO->AsyncMode;
    FAborting = IO->Aborting;
    // Without a view the work neither repaints it nor moves its resolution.
    IO->FAttachedView = nullptr;
    IO->FAttachedBitmap = nullptr;
    IO->RDBitmap = nullptr;
    IO->AsyncMode = false;
}

TRDIOAside::~TRDIOAside() {
    FIO->Params = std::move(FParams);
    FIO->FOwnBitmap = std::move(FOwnBitmap);
    FIO->RDBitmap = FImage;
    FIO->FAttachedView = FView;
    FIO->FAttachedBitmap = FClassBitmap;
    FIO->FBackground = FBackground;
    FIO->AsyncMode = FAsyncMode;
    FIO->Aborting = FAborting;
    // The view's image, should it have changed unseen meanwhile.
    if (FView && !FIO->GetOwnsRDBitmap()) {
        if (TRDBitmap* viewBitmap = FView->GetRDBitmap()) FIO->UseBorrowedBitmap(viewBitmap);
        else FIO->UseOwnBitmap();
    }
}

// ---- Threads, repaint and events ----

bool TRododUzIO::MakeConsistentBitmap(std::initializer_list<TRDPixelFormat> AllowedFormats) {
    if (!RDBitmap) return false;
    // What its owner drew on the control's bitmap (a new size included) shows,
    // and no row kept from before it is used.
    if (FAttachedBitmap) RDBitmap->EncapsulateTBitmap(FAttachedBitmap, false);
    if (AllowedFormats.size() == 0) return true;
    return std::find(AllowedFormats.begin(), AllowedFormats.end(), RDBitmap->GetPixelFormat()) != AllowedFormats.end();
}

bool TRododUzIO::InsideIOThread() {
    TCriticalSectionLock lock(AsyncThreadsLock);
    DWORD me = GetCurrentThreadId();
    for (TRDIOThread* t : AsyncThreads)
        if (t->GetThreadId() == me) return true;
    return false;
}

bool TRododUzIO::WillHandOver() { return !GetOwnsRDBitmap() && AsyncMode && !InsideIOThread(); }

bool TRododUzIO::HandOver(std::function<void()> Operation) {
    if (!WillHandOver()) return false;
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
        if (RDIOSynchronize) RDIOSynchronize([View] { View->GetHandle(); });
        else View->GetHandle();
    }
    return View->GetHandle();
}

void Post(TRDIOView* View, UINT Msg, WPARAM wParam) {
    HWND window = ViewWindow(View);
    if (RDIOPostMessage) RDIOPostMessage(window, Msg, wParam, 0);
}

} // namespace

void TRododUzIO::Update() {
    // A class-library bitmap shows no transparency: a kept alpha channel would only travel on into a later save.
    if (FAttachedBitmap && RDBitmap) RDBitmap->RemoveAlphaChannel(false, clWhite);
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
    if (FAttachedView && FAttachedView->HasParent() && InsideIOThread()) Post(FAttachedView, IOM_PROGRESS, WPARAM(per));
    else OnProgress(Sender, per);
}

void TRododUzIO::DoFinishWork() {
    if (ProgressHandler) ProgressHandler(this, 100);
    if (!OnFinishWork) return;
    if (FAttachedView && FAttachedView->HasParent() && InsideIOThread()) Post(FAttachedView, IOM_FINISHWORK, 0);
    else OnFinishWork(this);
}

TRDProgressRecord TRododUzIO::MakeProgress(bool WithProc) {
    TRDProgressRecord rec;
    if (WithProc) {
        rec.ProgressProc = ProgressHandler;
        rec.Sender = this;
    }
    rec.AbortFlag = &Aborting;
    rec.FailReasonOut = &FLoadFailReason;
    return rec;
}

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

void TRododUzIO::SetPreviewFont(TFont* Value) {
    if (Value) FPreviewFont->Assign(Value);
}

bool TRododUzIO::DoPreviews(uint16_t Pages) {
    if (OnDoPreviews) {
        bool handled = false;
        OnDoPreviews(this, handled);
        if (handled) return true;
    }
    if (!MakeConsistentBitmap()) return false;
    const bool accepted = RDIOPreviewsDialog && RDIOPreviewsDialog(this, Pages);
    Update();
    return accepted;
}

TBitmap* TRododUzIO::GetBitmap() {
    if (RDBitmap && RDBitmap->GetLocation() == rdTBitmap) return RDBitmap->GetClassBitmap();
    return FAttachedBitmap;
}
} // namespace tess
