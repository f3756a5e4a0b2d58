#include "imaging/view/viewbase.h"

#include "platform/sys/exception.h"
#include "platform/window/messages.h"

namespace tess {

namespace {
[[noreturn]] void Abstract() { throw EAbstractError("Abstract Error"); }
} // namespace

TRDView::TRDView(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle |= csAcceptsControls | csOpaque | csReplicatable;
}

TRDView::~TRDView() {
    // Every listener hears of the end once, before anything of the view goes;
    // one registered meanwhile is refused, so the walk always ends.
    FClosing = true;
    while (!FListeners.empty()) {
        TListener l = std::move(FListeners.front());
        FListeners.erase(FListeners.begin());
        if (l.Event) l.Event(this, true);
    }
}

TRDBitmap* TRDView::GetAlphaChannel() { Abstract(); }
bool TRDView::HasAlphaChannel() { Abstract(); }
void TRDView::RemoveAlphaChannel(bool) { Abstract(); }
void TRDView::LockPaint() { Abstract(); }
int TRDView::UnlockPaint() { Abstract(); }
int TRDView::ReleaseLockPaint() { Abstract(); }

void TRDView::CallBitmapChangeEvents() {
    // Listeners added during the walk wait for the next one; copies keep the
    // walk safe when a listener removes itself.
    std::vector<TListener> walk = FListeners;
    for (auto& l : walk) {
        bool still = false;
        for (auto& x : FListeners) still = still || x.Handle == l.Handle;
        if (still && l.Event) l.Event(this, false);
    }
}

int32_t TRDView::AddBitmapChangeEvent(TRDBitmapChangeEvent Event) {
    if (FClosing) return -1;
    int32_t h = FNextHandle++;
    FListeners.push_back({h, std::move(Event)});
    return h;
}

void TRDView::RemoveBitmapChangeEvent(int32_t Handle) {
    if (Handle < 0) return;
    for (auto it = FListeners.begin(); it != FListeners.end(); ++it) {
        if (it->Handle == Handle) {
            FListeners.erase(it);
            return;
        }
    }
}

void TRDView::SetBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    RecreateWnd();
}

void TRDView::SetCtl3D(bool Value) { TWinControl::SetCtl3D(Value); }

void TRDView::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    if (FBorderStyle == TBorderStyle::bsSingle) {
        if (GetCtl3D()) Params.ExStyle |= WS_EX_CLIENTEDGE;
        else Params.Style |= WS_BORDER;
    }
    // A resize repaints only what is uncovered.
    Params.WindowClass.style &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

void TRDView::WndProc(TMessage& Message) {
    TCustomControl::WndProc(Message);
    if (Message.Msg == CM_MOUSEENTER && OnMouseEnter) OnMouseEnter(this);
    else if (Message.Msg == CM_MOUSELEAVE && OnMouseLeave) OnMouseLeave(this);
}

} // namespace tess
