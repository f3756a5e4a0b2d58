// The view's construction, image operations, locks and message handlers.
#include "imaging/view/rododuzview.h"

#include "imaging/iocomponent/rododuzio.h"
#include "imaging/proc/rododuzproc.h"
#include "imaging/view/viewcursors.h"
#include "imaging/view/viewunit.h"
#include "platform/classlib/colors.h"
#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/timer.h"
#include "platform/sys/stream.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

#include <algorithm>

namespace tess {

TRododUzView::TRododUzView(TComponent* AOwner) : TRDView(AOwner), FHasOwner(AOwner != nullptr) {
    LockUpdate();
    FImage = std::make_unique<TRDBitmap>();
    FImage->SetLocation(rdTBitmap); // LegacyBitmap starts on
    FBackBuffer = std::make_unique<TRDBitmap>(10, 10, rd24RGB);
    FLayers.push_back(std::make_unique<TRDLayer>(this, true, FImage.get()));
    FLayers[0]->BoxVisible = false;
    FLayers[0]->Locked = true;
    FSelectionMask = std::make_unique<TRDMask>();
    FSelectionMask->AllocateBits(FImage->GetWidth(), FImage->GetHeight(), 1);
    FDrawDib = RDDrawDibOpen();
    RDLoadViewCursors();
    SetBounds(GetLeft(), GetTop(), 105, 105);
    TRDView::SetDPI(RDDefaultDPIX, RDDefaultDPIY);
    UnlockUpdateAndRefresh();
}

TRododUzView::~TRododUzView() {
    SetNavigator(nullptr, 0);
    if (FSmoothTimer) FSmoothTimer->SetEnabled(false);
    if (FSelectionTimer) FSelectionTimer->SetEnabled(false);
    if (CurrentImageLent()) (void)FImage.release();
    RDDrawDibClose(FDrawDib);
}

bool TRododUzView::PaletteChanged(bool Foreground) {
    (void)Foreground;
    TCustomForm* main = Application ? Application->GetMainForm() : nullptr;
    if (!main || !main->GetCanvas() || !main->HandleAllocated()) {
        Invalidate();
        return true;
    }
    // The form's canvas holds a device context only while it paints: take the window's own.
    HWND h = main->GetHandle();
    HDC dc = GetDC(h);
    const UINT changed = dc ? RDDrawDibRealize(FDrawDib, dc, false) : 0;
    if (dc) ReleaseDC(h, dc);
    if (changed > 0) Invalidate();
    return true;
}

void TRododUzView::RemoveAlphaChannel(bool Merge) { FImage->RemoveAlphaChannel(Merge, ColorToRGB(Background)); }

TBitmap* TRododUzView::GetTBitmap() {
    if (!FLegacyBitmap || FImage->GetLocation() != rdTBitmap) return nullptr;
    return FImage->GetClassBitmap();
}

void TRododUzView::SetLegacyBitmap(bool Value) {
    if (Value == FLegacyBitmap) return;
    // A format the class-library bitmap cannot hold stays where it is.
    FImage->SetLocation(Value ? rdTBitmap : rdFile);
    FLegacyBitmap = Value;
    CallBitmapChangeEvents();
    Update();
}

bool TRododUzView::IsEmpty() { return FImage->GetWidth() < 2 && FImage->GetHeight() < 2; }

void TRododUzView::Blank() {
    TColor c = ColorToRGB(Background);
    if (!FImage->IsEmpty()) {
        // Fill takes the colour as the pixel's packed value: B, G, R from the low byte.
        TRGB rgb;
        rgb.R = uint8_t(c), rgb.G = uint8_t(c >> 8), rgb.B = uint8_t(c >> 16);
        if (FImage->GetPixelFormat() == rd24RGB) {
            for (int y = 0; y < FImage->GetHeight(); ++y)
                std::fill_n(FImage->GetPixelPtr24(0, y), FImage->GetWidth(), rgb);
        } else {
            FImage->Fill(double(c));
        }
    }
    FImage->RemoveAlphaChannel(false, 0);
    Update();
}

void TRododUzView::Clear() {
    StopTransition();
    if (!FImage->Allocate(1, 1, rd24RGB)) return;
    Blank();
}

void TRododUzView::Assign(TObject* Source) {
    if (!Source) {
        Blank();
        return;
    }
    if (auto* v = dynamic_cast<TRododUzView*>(Source)) {
        FImage->Assign(v->FImage.get());
        Background = v->Background;
        TRDView::SetDPI(v->DPIX, v->DPIY);
    } else if (auto* b = dynamic_cast<TRDBitmap*>(Source)) {
        FImage->Assign(b);
    } else if (auto* t = dynamic_cast<TBitmap*>(Source)) {
        FImage->CopyFromTBitmap(t);
        if (FImage->GetPixelFormat() != rd1g && FImage->GetPixelFormat() != rd24RGB) FImage->SetPixelFormat(rd24RGB);
    } else {
        return;
    }
    Update();
    ImageChange();
}

void TRododUzView::ImageChange() {
    if (OnImageChange) OnImageChange(this);
}

void TRododUzView::SetBackground(TColor Value) {
    Background = Value;
    UpdateFor(rdurLayout);
    ImageChange();
}

TRododUzIO* TRododUzView::GetIO() {
    if (!FIO) {
        FIO = new TRododUzIO(this);
        FIO->SetAttachedRododUz(this);
        // Forwarders, so a handler set on the view later still reaches the component.
        FIO->OnProgress = [this](TObject* Sender, int Per) {
            if (OnProgress) OnProgress(Sender, Per);
        };
        FIO->OnFinishWork = [this](TObject* Sender) {
            if (OnFinishWork) OnFinishWork(Sender);
        };
    }
    return FIO;
}

TRododUzProc* TRododUzView::GetProc() {
    if (!FProc) {
        FProc = new TRododUzProc(this);
        FProc->SetAttachedRododUz(this);
        FProc->OnProgress = [this](TObject* Sender, int Per) {
            if (OnProgress) OnProgress(Sender, Per);
        };
        FProc->OnFinishWork = [this](TObject* Sender) {
            if (OnFinishWork) OnFinishWork(Sender);
        };
        FProc->OnSaveUndo = [this](TObject* Sender, TRDUndoSource Source) {
            if (OnSaveUndo) OnSaveUndo(Sender, Source);
        };
    }
    return FProc;
}

int TRododUzView::UnlockPaint() {
    if (FPaintLock > 0 && --FPaintLock == 0) Update();
    return FPaintLock;
}

int TRododUzView::ReleaseLockPaint() {
    if (FPaintLock > 0) --FPaintLock;
    return FPaintLock;
}

void TRododUzView::UnlockUpdateAndRefresh() {
    UnlockUpdate();
    if (FUpdateLock == 0) Update();
}

void TRododUzView::WndProc(TMessage& M) {
    switch (M.Msg) {
    case WM_ERASEBKGND: M.Result = 0; return; // the back buffer covers the client area
    case WM_SIZE: WMSize(M); return;
    case WM_HSCROLL: WMScroll(M, true); return;
    case WM_VSCROLL: WMScroll(M, false); return;
    case WM_MOUSEWHEEL: WMMouseWheel(M); return;
    case WM_LBUTTONDBLCLK: WMLButtonDblClk(M); return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TRDView::WndProc(M);
        Invalidate();
        return;
    case CM_WANTSPECIALKEY: {
        TRDView::WndProc(M);
        bool handled = false;
        if (OnSpecialKey) OnSpecialKey(this, WORD(M.WParam), KeyDataToShiftState(M.LParam), handled);
        if (handled) M.Result = 1;
        return;
    }
    case WM_PALETTECHANGED: PaletteChanged(false); return;
    case VIEWMSG_REPAINT: Update(); return;
    // No capture service delivers frames or graph events: nothing to fire.
    case VIEWMSG_VIDEOFRAME:
    case VIEWMSG_VIDEOEVENT: return;
    case VIEWMSG_PROGRESS:
        if (OnProgress) OnProgress(this, int(M.WParam));
        return;
    case VIEWMSG_WORKDONE:
        if (OnFinishWork) OnFinishWork(this);
        return;
    default: TRDView::WndProc(M);
    }
}

void TRododUzView::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TRDView::SetBounds(ALeft, ATop, AWidth, AHeight);
    // A view read from a layout starts with an image of its own size in its
    // background colour; at run time a resize never touches the image.
    if (FImage && HasState(csReading | csLoading | csDesigning)) {
        if (FImage->IsEmpty()) FImage->Allocate(AWidth, AHeight, rd24RGB);
        else {
            FImage->SetWidth(AWidth);
            FImage->SetHeight(AHeight);
        }
        Blank();
    }
}

std::string TRododUzView::GetRododUzVersion() const { return RDViewVersion(); }

void TRododUzView::ApplyCursor(TCursor Value) {
    TRDView::SetCursor(Value);
    FShownCursor = Value;
    if (Screen) ::tess::SetCursor(Screen->GetCursors(Value));
}

void TRododUzView::SetCursor(TCursor Value) {
    FStoredCursor = Value;
    ApplyCursor(Value);
}

void TRododUzView::SetTempCursor(TCursor Value) {
    if (FHasOwner) ApplyCursor(Value);
}

void TRododUzView::KeyDown(WORD& Key, TShiftState Shift) {
    TRDView::KeyDown(Key, Shift);
    if ((Shift & ssShift) && UseShiftKey) {
        if (FShownCursor == crRDCross) SetTempCursor(crRDCrossAdd);
        else if (FShownCursor == crRDCross2) SetTempCursor(crRDCross2Add);
    }
}

void TRododUzView::KeyUp(WORD& Key, TShiftState Shift) {
    TRDView::KeyUp(Key, Shift);
    if (!(Shift & ssShift) && UseShiftKey) RestoreCursor();
}

void TRododUzView::WMSize(TMessage& M) {
    TRDView::WndProc(M);
    StopTransition();
    if (!FUpdateRunning) UpdateFor(rdurLayout);
}

void TRododUzView::WMMouseWheel(TMessage& M) {
    TRDView::WndProc(M);
    POINT p{int16_t(M.LParam & 0xFFFF), int16_t((M.LParam >> 16) & 0xFFFF)};
    tess::ScreenToClient(TRDView::GetHandle(), p);
    DoMouseWheelScroll(int16_t((M.WParam >> 16) & 0xFFFF), p.x, p.y, (M.WParam & MK_CONTROL) != 0);
}

} // namespace tess
