#include "platform/classlib/controls.h"

#include "platform/classlib/dragdock.h"
#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/menus.h"
#include "platform/sys/exception.h"
#include "platform/sys/rect.h"
#include "platform/sys/scopeguard.h"
#include "platform/window/inputmethod.h"
#include "platform/window/window.h"

#include <algorithm>
#include <unordered_map>

namespace tess {

namespace {

// The control holding the mouse, when a control captured it.
TControl* GCaptureControl = nullptr;
std::unordered_map<HWND, TWinControl*> GControls;

void EraseFrom(std::vector<TControl*>& v, TControl* c) { v.erase(std::remove(v.begin(), v.end(), c), v.end()); }
void EraseFrom(std::vector<TWinControl*>& v, TWinControl* c) { v.erase(std::remove(v.begin(), v.end(), c), v.end()); }

} // namespace

TShiftState KeysToShiftState(WORD Keys) {
    TShiftState s = 0;
    if (Keys & MK_SHIFT) s |= ssShift;
    if (Keys & MK_CONTROL) s |= ssCtrl;
    if (Keys & MK_LBUTTON) s |= ssLeft;
    if (Keys & MK_RBUTTON) s |= ssRight;
    if (Keys & MK_MBUTTON) s |= ssMiddle;
    if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
    return s;
}

TShiftState KeyDataToShiftState(LPARAM KeyData) {
    TShiftState s = 0;
    if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
    if (KeyData & (LPARAM(1) << 29)) s |= ssAlt;
    return s;
}

TWinControl* FindControl(HWND Handle) {
    auto it = GControls.find(Handle);
    return it == GControls.end() ? nullptr : it->second;
}

TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled) {
    TWinControl* w = FindControl(WindowFromPoint(POINT{Pos.x, Pos.y}));
    if (w == nullptr) return nullptr;
    TControl* child = w->ControlAtPos(w->ScreenToClient(Pos), AllowDisabled);
    return child != nullptr ? child : w;
}

TCustomForm* GetParentForm(TControl* Control) {
    while (Control != nullptr && Control->GetParent() != nullptr) Control = Control->GetParent();
    return dynamic_cast<TCustomForm*>(Control);
}

// Every windowed control's window runs this; it hands the message to the control.
LRESULT ControlWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    TWinControl* c = FindControl(hWnd);
    if (c == nullptr && Msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        c = static_cast<TWinControl*>(cs->lpCreateParams);
        if (c != nullptr) {
            c->FHandle = hWnd;
            GControls[hWnd] = c;
        }
    }
    if (c == nullptr) return DefWindowProc(hWnd, Msg, wParam, lParam);
    TMessage m{Msg, wParam, lParam, 0};
    try {
        // A drag under way takes the mouse, and Escape, before any control.
        if (!dragdock::Intercept(c, m)) c->WndProc(m);
    } catch (...) {
        if (Application != nullptr) Application->HandleException(c);
        else throw;
    }
    if (Msg == WM_NCDESTROY) {
        GControls.erase(hWnd);
        if (c->FHandle == hWnd) c->FHandle = nullptr;
    }
    return m.Result;
}

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
    FFont->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
}

TFont* TControl::GetFont() { return FFont.get(); }

void TControl::SetFont(TFont* Value) { FFont->Assign(Value); }

void TControl::SetParentFont(bool Value) {
    if (FParentFont == Value) return;
    FParentFont = Value;
    if (Value && FParent != nullptr) {
        FTakingParentFont = true;
        FFont->Assign(FParent->FFont.get());
        FTakingParentFont = false;
    }
}

void TControl::FontChanged(TObject*) {
    if (!FTakingParentFont) FParentFont = false;
    Perform(CM_FONTCHANGED);
    Invalidate();
    ParentPropertiesChanged();
}

void TControl::ParentPropertiesChanged() {
    auto* self = dynamic_cast<TWinControl*>(this);
    if (self == nullptr) return;
    std::vector<TControl*> kids(self->FControls.begin(), self->FControls.end());
    kids.insert(kids.end(), self->FWinControls.begin(), self->FWinControls.end());
    for (TControl* c : kids) {
        if (c->FParentColor && c->FColor != FColor) {
            c->FColor = FColor;
            c->Perform(CM_PARENTCOLORCHANGED);
            c->Invalidate();
            c->ParentPropertiesChanged();
        }
        if (c->FParentFont) {
            c->FTakingParentFont = true;
            c->FFont->Assign(FFont.get());
            c->FTakingParentFont = false;
        }
    }
}

TControl::~TControl() {
    dragdock::ForgetControl(this);
    if (GCaptureControl == this) GCaptureControl = nullptr;
    if (Application != nullptr) Application->ForgetControl(this);
    if (FParent != nullptr) FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent) return;
    if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    if (FParent != nullptr) FParent->RemoveControl(this);
    if (AParent != nullptr) AParent->InsertControl(this);
}

void TControl::ConstrainSize(int& Width, int& Height) const {
    const TSizeConstraints& k = Constraints;
    if (k.MaxWidth > 0) Width = std::min(Width, k.MaxWidth);
    if (k.MaxHeight > 0) Height = std::min(Height, k.MaxHeight);
    Width = std::max(Width, k.MinWidth);
    Height = std::max(Height, k.MinHeight);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    ConstrainSize(AWidth, AHeight);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    bool sized = AWidth != FWidth || AHeight != FHeight;
    InvalidateControl(FVisible, false);
    FLeft = ALeft;
    FTop = ATop;
    FWidth = std::max(0, AWidth);
    FHeight = std::max(0, AHeight);
    Invalidate();
    UpdateAnchorRules();
    if (FParent != nullptr && FAlign != TAlign::alNone) FParent->Realign();
    if (sized) Resize();
}

void TControl::SetAnchors(TAnchors Value) {
    if (FAnchors == Value) return;
    FAnchors = Value;
    UpdateAnchorRules();
}

void TControl::UpdateAnchorRules() {
    // Not while the parent places its children, nor before the layout is loaded.
    if (FParent == nullptr || FParent->FAlignLevel > 0 || HasState(csLoading)) return;
    TRect pc = FParent->GetClientRectForAlign();
    FAnchorRight = pc.right - (FLeft + FWidth);
    FAnchorBottom = pc.bottom - (FTop + FHeight);
}

TRect TControl::GetClientRect() { return {0, 0, FWidth, FHeight}; }

void TControl::SetClientWidth(int Value) { SetWidth(FWidth - GetClientWidth() + Value); }
void TControl::SetClientHeight(int Value) { SetHeight(FHeight - GetClientHeight() + Value); }

TPoint TControl::GetClientOrigin() {
    if (FParent == nullptr) return {FLeft, FTop};
    TPoint p = FParent->GetClientOrigin();
    return {p.x + FLeft, p.y + FTop};
}

TPoint TControl::ClientToScreen(const TPoint& P) {
    TPoint o = GetClientOrigin();
    return {P.x + o.x, P.y + o.y};
}

TPoint TControl::ScreenToClient(const TPoint& P) {
    TPoint o = GetClientOrigin();
    return {P.x - o.x, P.y - o.y};
}

void TControl::SetAlign(TAlign Value) {
    if (FAlign == Value) return;
    FAlign = Value;
    if (FParent != nullptr) FParent->Realign();
}

void TControl::SetVisible(bool Value) {
    if (FVisible == Value) return;
    InvalidateControl(true, false);
    FVisible = Value;
    Perform(CM_VISIBLECHANGED, Value ? 1 : 0);
    if (FParent != nullptr && FAlign != TAlign::alNone) FParent->Realign();
}

void TControl::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    Perform(CM_ENABLEDCHANGED);
    Invalidate();
}

void TControl::SetText(const std::string& Value) {
    if (FText == Value) return;
    FText = Value;
    Perform(CM_TEXTCHANGED);
    Invalidate();
}

void TControl::SetColor(TColor Value) {
    FParentColor = false;
    if (FColor == Value) return;
    FColor = Value;
    Perform(CM_COLORCHANGED);
    Invalidate();
    ParentPropertiesChanged();
}

void TControl::SetParentColor(bool Value) {
    if (FParentColor == Value) return;
    FParentColor = Value;
    if (Value && FParent != nullptr && FColor != FParent->GetColor()) {
        FColor = FParent->GetColor();
        Invalidate();
        ParentPropertiesChanged();
    }
}

void TControl::SetCursor(TCursor Value) {
    if (FCursor == Value) return;
    FCursor = Value;
    Perform(CM_CURSORCHANGED);
}

bool TControl::GetShowHint() const {
    const TControl* c = this;
    while (c->FParentShowHint && c->FParent != nullptr) c = c->FParent;
    return c->FShowHint;
}

bool TControl::GetMouseCapture() const { return GCaptureControl == this; }

void TControl::SetMouseCapture(bool Value) {
    if (GetMouseCapture() == Value) return;
    if (Value) {
        GCaptureControl = this;
        HWND h = nullptr;
        if (auto* w = dynamic_cast<TWinControl*>(this)) h = w->GetHandle();
        else if (FParent != nullptr) h = FParent->GetHandle();
        if (h != nullptr) ::tess::SetCapture(h);
    } else {
        GCaptureControl = nullptr;
        ReleaseCapture();
    }
}

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
    TMessage m{Msg, WParam, LParam, 0};
    WndProc(m);
    return m.Result;
}

void TControl::DefaultHandler(TMessage& Message) { (void)Message; }

void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
    if (!IsVisible || FParent == nullptr || !FParent->HandleAllocated()) return;
    RECT r = GetBoundsRect();
    InvalidateRect(FParent->GetHandle(), &r, !IsOpaque);
}

void TControl::Invalidate() { InvalidateControl(FVisible, (ControlStyle & csOpaque) != 0); }

void TControl::Update() {
    if (FParent != nullptr) FParent->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

void TControl::BringToFront() {
    if (FParent == nullptr) return;
    if (auto* w = dynamic_cast<TWinControl*>(this)) {
        auto& v = FParent->FWinControls;
        EraseFrom(v, w);
        v.push_back(w);
        if (w->HandleAllocated())
            SetWindowPos(w->FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
        auto& v = FParent->FControls;
        EraseFrom(v, this);
        v.push_back(this);
        Invalidate();
    }
}

void TControl::SendToBack() {
    if (FParent == nullptr) return;
    if (auto* w = dynamic_cast<TWinControl*>(this)) {
        auto& v = FParent->FWinControls;
        EraseFrom(v, w);
        v.insert(v.begin(), w);
        if (w->HandleAllocated())
            SetWindowPos(w->FHandle, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
        auto& v = FParent->FControls;
        EraseFrom(v, this);
        v.insert(v.begin(), this);
        Invalidate();
    }
}

void TControl::Click() {
    // A copy: the handler may free this control and its event with it.
    TNotifyEvent h = OnClick;
    if (h) h(this);
}

void TControl::DblClick() {
    TNotifyEvent h = OnDblClick;
    if (h) h(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
    if (!handled) handled = WheelDelta < 0 ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
    return handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    bool handled = false;
    if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, handled);
    return handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    bool handled = false;
    if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, handled);
    return handled;
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

void TControl::Loaded() {
    TComponent::Loaded();
    UpdateAnchorRules();
    if (FParent != nullptr && FAlign != TAlign::alNone) FParent->Realign();
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
    if (FPopupMenu == Value) return;
    if (FPopupMenu != nullptr) RemoveFreeNotification(FPopupMenu);
    FPopupMenu = Value;
    if (Value != nullptr) FreeNotification(Value);
}

void TControl::DoContextPopup(const TPoint& MousePos, bool& Handled) {
    if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

void TControl::ContextMenuHandler(TMessage& Message) {
    Message.Result = 0;
    TPoint screen{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    bool keyboard = screen.x == -1 && screen.y == -1;
    bool handled = false;
    DoContextPopup(keyboard ? TPoint{-1, -1} : ScreenToClient(screen), handled);
    if (handled) {
        Message.Result = 1;
        return;
    }
    if (FPopupMenu != nullptr && ShowControlPopupMenu(this, FPopupMenu, keyboard ? ClientToScreen({0, 0}) : screen))
        Message.Result = 1;
}

void TControl::UpdateBoundsRect(const TRect& R) {
    bool sized = R.right - R.left != FWidth || R.bottom - R.top != FHeight;
    FLeft = R.left;
    FTop = R.top;
    FWidth = R.right - R.left;
    FHeight = R.bottom - R.top;
    if (sized) {
        if (auto* w = dynamic_cast<TWinControl*>(this)) w->Realign();
        Resize();
    }
}

void TControl::HandleMouseButton(TMessage& M, TMouseButton Button, bool Down, bool Double) {
    int x = GET_X_LPARAM(M.LParam), y = GET_Y_LPARAM(M.LParam);
    TShiftState shift = KeysToShiftState(WORD(M.WParam));
    if (Double) shift |= ssDouble;
    if (Down) {
        if (Button == TMouseButton::mbLeft && (ControlStyle & csCaptureMouse)) SetMouseCapture(true);
        if (Button == TMouseButton::mbLeft && (ControlStyle & csClickEvents)) {
            // The second press of a double click makes no click of its own.
            if (Double) DblClick();
            else ControlState |= csClicked;
        }
        MouseDown(Button, shift, x, y);
    } else {
        if (Button == TMouseButton::mbLeft) {
            if (ControlStyle & csCaptureMouse) SetMouseCapture(false);
            if (ControlState & csClicked) {
                ControlState &= ~csClicked;
                if (RectContains(GetClientRect(), {x, y})) Click();
            }
        }
        MouseUp(Button, shift, x, y);
    }
}

void TControl::WndProc(TMessage& Message) {
    // Controls that take no double clicks see a second press instead.
    if (!(ControlStyle & csDoubleClicks)) {
        switch (Message.Msg) {
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK: Message.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN; break;
        default: break;
        }
    }
    // A control that drags itself takes the press for the drag.
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) && DragMode == TDragMode::dmAutomatic &&
        !HasState(csDesigning)) {
        BeginDrag(Mouse != nullptr && Mouse->DragImmediate, Mouse != nullptr ? Mouse->DragThreshold : -1);
        return;
    }
    if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MBUTTONDBLCLK) {
        if (Application != nullptr)
            Application->HintMouseMessage(this, Message.Msg,
                                          {GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
        // A standard class does its own clicking, selecting and dragging first.
        if (IsWindowed()) {
            auto* w = static_cast<TWinControl*>(this);
            if (w->IsSubclassed()) w->DefaultHandler(Message);
        }
    }
    switch (Message.Msg) {
    case WM_CONTEXTMENU:
        ContextMenuHandler(Message);
        if (Message.Result == 0) DefaultHandler(Message);
        return;
    case WM_LBUTTONDOWN: HandleMouseButton(Message, TMouseButton::mbLeft, true, false); return;
    case WM_LBUTTONDBLCLK: HandleMouseButton(Message, TMouseButton::mbLeft, true, true); return;
    case WM_LBUTTONUP: HandleMouseButton(Message, TMouseButton::mbLeft, false, false); return;
    case WM_RBUTTONDOWN: HandleMouseButton(Message, TMouseButton::mbRight, true, false); return;
    case WM_RBUTTONDBLCLK: HandleMouseButton(Message, TMouseButton::mbRight, true, true); return;
    case WM_RBUTTONUP:
        HandleMouseButton(Message, TMouseButton::mbRight, false, false);
        // The window system turns the release into a context-menu request (a
        // standard class has had the message already).
        if (IsWindowed()) {
            auto* w = static_cast<TWinControl*>(this);
            if (!w->IsSubclassed() && w->HandleAllocated()) w->DefaultHandler(Message);
        }
        return;
    case WM_MBUTTONDOWN: HandleMouseButton(Message, TMouseButton::mbMiddle, true, false); return;
    case WM_MBUTTONDBLCLK: HandleMouseButton(Message, TMouseButton::mbMiddle, true, true); return;
    case WM_MBUTTONUP: HandleMouseButton(Message, TMouseButton::mbMiddle, false, false); return;
    case WM_MOUSEMOVE:
        MouseMove(KeysToShiftState(WORD(Message.WParam)), GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
        return;
    case WM_MOUSEWHEEL: {
        TShiftState shift = KeysToShiftState(LOWORD(Message.WParam));
        TPoint p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        if (DoMouseWheel(shift, GET_WHEEL_DELTA_WPARAM(Message.WParam), p)) {
            Message.Result = 1;
            return;
        }
        break;
    }
    case WM_CAPTURECHANGED:
        if (GCaptureControl == this) GCaptureControl = nullptr;
        break;
    case CM_MOUSEENTER: {
        TNotifyEvent h = OnMouseEnter;
        if (h) h(this);
        return;
    }
    case CM_MOUSELEAVE: {
        if (Application != nullptr) Application->HintMouseMessage(this, CM_MOUSELEAVE, {0, 0});
        TNotifyEvent h = OnMouseLeave;
        if (h) h(this);
        return;
    }
    default: break;
    }
    DefaultHandler(Message);
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    for (TControl* c : FDockClients) c->FHostDockSite = nullptr;
    FDockClients.clear();
    FDockManager.reset();
    // Children first; each unlinks itself from us and from its owner.
    while (!FControls.empty()) {
        TControl* c = FControls.back();
        RemoveControl(c);
        TComponent::Free(c);
    }
    while (!FWinControls.empty()) {
        TWinControl* c = FWinControls.back();
        RemoveControl(c);
        TComponent::Free(c);
    }
    DestroyHandle();
    if (FParent != nullptr) FParent->RemoveControl(this);
    if (FBrush != nullptr) DeleteObject(FBrush);
}

void TWinControl::Loaded() {
    TControl::Loaded();
    Realign();
}

HWND TWinControl::GetHandle() {
    HandleNeeded();
    return FHandle;
}

void TWinControl::HandleNeeded() {
    if (FHandle != nullptr) return;
    if (FParent != nullptr) FParent->HandleNeeded();
    CreateHandle();
}

void TWinControl::CreateParams(TCreateParams& Params) {
    Params.Caption = FText;
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (ControlStyle & csAcceptsControls) Params.Style |= WS_CLIPCHILDREN;
    if (!FEnabled) Params.Style |= WS_DISABLED;
    if (FTabStop) Params.Style |= WS_TABSTOP;
    if (FVisible) Params.Style |= WS_VISIBLE;
    Params.X = FLeft;
    Params.Y = FTop;
    Params.Width = FWidth;
    Params.Height = FHeight;
    Params.WndParent = FParent != nullptr ? FParent->FHandle : ParentWindow;
    Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    Params.WinClassName = ClassName();
    if (UseRightToLeftReading()) Params.ExStyle |= WS_EX_RTLREADING;
    if (UseRightToLeftScrollBar()) Params.ExStyle |= WS_EX_LEFTSCROLLBAR;
}

void TWinControl::CreateWnd() {
    TCreateParams p;
    CreateParams(p);
    if (p.WndParent == nullptr && (p.Style & WS_CHILD))
        throw EInvalidOperation("Control '" + GetName() + "' has no parent window");
    WNDCLASS existing;
    if (!GetClassInfo(p.WinClassName, existing)) {
        WNDCLASS c;
        c.style = p.WindowClass.style;
        c.lpfnWndProc = &ControlWindowProc;
        c.lpszClassName = p.WinClassName;
        RegisterClass(c);
    }
    FDefWndProc = p.DefWndProc != nullptr ? p.DefWndProc : &DefWindowProc;
    HWND h =
        CreateWindowEx(p.ExStyle, p.WinClassName, p.Caption, p.Style, p.X, p.Y, p.Width, p.Height, p.WndParent, this);
    if (h == nullptr) throw EOSError("Error creating window");
    FHandle = h;
    ApplyInputMethod();
}

void TWinControl::CreateSubClass(TCreateParams& Params, const std::string& ControlClassName) {
    WNDCLASS c;
    if (!GetClassInfo(ControlClassName, c)) throw EOSError("Window class '" + ControlClassName + "' is not registered");
    Params.DefWndProc = c.lpfnWndProc;
    Params.WindowClass.style = c.style & ~UINT(CS_OWNDC | CS_PARENTDC);
}

void TWinControl::CreateHandle() {
    if (FHandle != nullptr) return;
    ControlState |= csCreating;
    {
        TScopeGuard created([this] { ControlState &= ~csCreating; });
        CreateWnd();
    }
    for (TWinControl* c : std::vector<TWinControl*>(FWinControls)) c->CreateHandle();
    Realign();
}

void TWinControl::DestroyWnd() {
    if (FHandle == nullptr) return;
    FText = GetText();
    HWND h = FHandle;
    SetWindowInputMethod(h, {});
    DestroyWindow(h);
    GControls.erase(h);
    FHandle = nullptr;
}

void TWinControl::DestroyHandle() {
    if (FHandle == nullptr) return;
    ControlState |= csDestroyingHandle;
    DestroyWnd();
    DestroyChildHandles();
    ControlState &= ~csDestroyingHandle;
}

void TWinControl::DestroyChildHandles() {
    // The windows went with ours; the controls only forget them.
    for (TWinControl* c : FWinControls) {
        if (c->FHandle != nullptr) GControls.erase(c->FHandle);
        c->FHandle = nullptr;
        c->DestroyChildHandles();
    }
}

void TWinControl::RecreateWnd() {
    if (FHandle == nullptr) return;
    FRecreating = true;
    bool hadFocus = Focused();
    DestroyHandle();
    HandleNeeded();
    FRecreating = false;
    if (hadFocus) ::tess::SetFocus(FHandle);
}

void TWinControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent) return;
    if (FHandle != nullptr && (AParent == nullptr || !AParent->HandleAllocated())) DestroyHandle();
    TControl::SetParent(AParent);
    if (AParent != nullptr && AParent->HandleAllocated()) {
        if (FHandle != nullptr) ::tess::SetParent(FHandle, AParent->FHandle);
        else CreateHandle();
    }
}

void TWinControl::InsertControl(TControl* AControl) {
    AControl->FParent = this;
    AControl->InheritParentProps(); // before its window is made with them
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        FWinControls.push_back(w);
        FTabList.push_back(w);
        if (FHandle != nullptr && !w->HandleAllocated()) w->CreateHandle();
    } else {
        FControls.push_back(AControl);
        AControl->Invalidate();
    }
    if (AControl->FParentColor) AControl->FColor = FColor;
    if (AControl->FParentFont) {
        AControl->FTakingParentFont = true;
        AControl->FFont->Assign(FFont.get());
        AControl->FTakingParentFont = false;
    }
    AControl->UpdateAnchorRules();
    if (AControl->FAlign != TAlign::alNone) Realign();
}

void TWinControl::RemoveControl(TControl* AControl) {
    if (AControl->FParent != this) return;
    if (FMouseControl == AControl) FMouseControl = nullptr;
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        EraseFrom(FWinControls, w);
        EraseFrom(FTabList, w);
        if (TCustomForm* f = GetParentForm(this)) {
            if (f->FActiveControl == w || w->ContainsControl(f->FActiveControl)) f->FActiveControl = nullptr;
            if (f->FFocusedControl == w || w->ContainsControl(f->FFocusedControl)) f->FFocusedControl = nullptr;
        }
        // A control going away must not stay the screen's active control.
        if (Screen != nullptr && (Screen->FActiveControl == w || w->ContainsControl(Screen->FActiveControl)))
            Screen->FActiveControl = nullptr;
    } else {
        AControl->InvalidateControl(AControl->FVisible, false);
        EraseFrom(FControls, AControl);
    }
    AControl->FParent = nullptr;
    if (AControl->FAlign != TAlign::alNone) Realign();
}

bool TWinControl::ContainsControl(TControl* Control) const {
    while (Control != nullptr && Control != this) Control = Control->FParent;
    return Control == this && Control != nullptr;
}

TControl* TWinControl::ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls) {
    auto hit = [&](TControl* c) {
        return c->FVisible && (AllowDisabled || c->FEnabled) && RectContains(c->GetBoundsRect(), Pos);
    };
    if (AllowWinControls)
        for (auto it = FWinControls.rbegin(); it != FWinControls.rend(); ++it)
            if (hit(*it)) return *it;
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
        if (hit(*it)) return *it;
    return nullptr;
}

void TWinControl::Broadcast(TMessage& Message) {
    std::vector<TControl*> all(FControls.begin(), FControls.end());
    all.insert(all.end(), FWinControls.begin(), FWinControls.end());
    for (TControl* c : all) {
        c->WndProc(Message);
        if (Message.Result != 0) return;
    }
}

int TWinControl::GetTabOrder() const {
    if (FParent == nullptr) return -1;
    auto& v = FParent->FTabList;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : int(it - v.begin());
}

void TWinControl::SetTabOrder(int Value) {
    if (FParent == nullptr) return;
    auto& v = FParent->FTabList;
    EraseFrom(v, this);
    Value = std::clamp(Value, 0, int(v.size()));
    v.insert(v.begin() + Value, this);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
    for (TWinControl* c : FTabList) {
        List.push_back(c);
        c->GetTabOrderList(List);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    int n = int(list.size());
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (list[size_t(i)] == CurControl) start = i;
    if (start < 0) start = GoForward ? n - 1 : 0;
    int i = start;
    for (int k = 0; k < n; ++k) {
        i = GoForward ? (i + 1) % n : (i - 1 + n) % n;
        TWinControl* c = list[size_t(i)];
        if (c == CurControl) break;
        if ((!CheckTabStop || c->FTabStop) && (!CheckParent || c->FParent == this) && c->CanFocus()) return c;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
    if (TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop)) c->SetFocus();
}

bool TWinControl::CanFocus() {
    TCustomForm* form = GetParentForm(this);
    if (form == nullptr) return FVisible && FEnabled;
    for (TControl* c = this; c != nullptr && c != form; c = c->FParent)
        if (!c->FVisible || !c->FEnabled) return false;
    return form->GetVisible() && form->GetEnabled();
}

bool TWinControl::Focused() { return FHandle != nullptr && GetFocus() == FHandle; }

void TWinControl::SetFocus() {
    if (TCustomForm* form = GetParentForm(this)) form->FocusControl(this);
    else ::tess::SetFocus(GetHandle());
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    ConstrainSize(AWidth, AHeight);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    if (FHandle != nullptr) {
        // The window system reports back through WM_MOVE and WM_SIZE.
        SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        RECT r;
        ::tess::GetWindowRect(FHandle, r);
        if (FParent == nullptr) {
            UpdateBoundsRect(r);
        } else {
            POINT p{r.left, r.top};
            ::tess::ScreenToClient(FParent->GetHandle(), p);
            UpdateBoundsRect({p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)});
        }
    } else {
        bool sized = AWidth != FWidth || AHeight != FHeight;
        FLeft = ALeft;
        FTop = ATop;
        FWidth = std::max(0, AWidth);
        FHeight = std::max(0, AHeight);
        if (sized) {
            Realign();
            Resize();
        }
    }
    UpdateAnchorRules();
    if (FParent != nullptr && FAlign != TAlign::alNone) FParent->Realign();
}

TRect TWinControl::GetClientRect() {
    bool canHaveHandle = FHandle != nullptr || dynamic_cast<TCustomForm*>(this) != nullptr || ParentWindow != nullptr;
    for (TControl* p = FParent; !canHaveHandle && p != nullptr; p = p->FParent)
        canHaveHandle = dynamic_cast<TCustomForm*>(p) != nullptr || static_cast<TWinControl*>(p)->ParentWindow;
    if (!canHaveHandle || HasState(csDestroying)) return {0, 0, FWidth, FHeight};
    RECT r;
    ::tess::GetClientRect(GetHandle(), r);
    return r;
}

TPoint TWinControl::GetClientOrigin() {
    if (FHandle == nullptr) return TControl::GetClientOrigin();
    POINT p{0, 0};
    ::tess::ClientToScreen(FHandle, p);
    return p;
}

void TWinControl::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    Perform(CM_VISIBLECHANGED, Value ? 1 : 0);
    if (FHandle != nullptr) ShowWindow(FHandle, Value ? SW_SHOWNA : SW_HIDE);
    if (FParent != nullptr && FAlign != TAlign::alNone) FParent->Realign();
}

void TWinControl::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    if (FHandle != nullptr) EnableWindow(FHandle, Value);
    Perform(CM_ENABLEDCHANGED);
    Invalidate();
}

void TWinControl::SetText(const std::string& Value) {
    if (GetText() == Value) return;
    FText = Value;
    if (FHandle != nullptr) SetWindowText(FHandle, Value);
    Perform(CM_TEXTCHANGED);
}

std::string TWinControl::GetText() {
    if (FHandle != nullptr) return GetWindowText(FHandle);
    return FText;
}

void TWinControl::Invalidate() {
    if (FHandle != nullptr) InvalidateRect(FHandle, nullptr, !(ControlStyle & csOpaque));
}

void TWinControl::Update() {
    if (FHandle != nullptr) UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
    Invalidate();
    Update();
}

void TWinControl::SetBorderWidth(int Value) {
    Value = std::max(0, Value);
    if (FBorderWidth == Value) return;
    FBorderWidth = Value;
    if (FHandle != nullptr)
        SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TWinControl::EnableAlign() {
    if (FAlignLevel > 0 && --FAlignLevel == 0) Realign();
}

TRect TWinControl::GetClientRectForAlign() {
    TRect r = GetClientRect();
    AdjustClientRect(r);
    return r;
}

void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
    (void)AControl;
    if (FAlignLevel > 0 || HasState(csLoading)) return;
    ++FAlignLevel;
    const TRect full = Rect;
    std::vector<TControl*> all(FControls.begin(), FControls.end());
    all.insert(all.end(), FWinControls.begin(), FWinControls.end());
    static constexpr TAlign order[] = {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight,
                                       TAlign::alClient};
    for (TAlign a : order) {
        std::vector<TControl*> list;
        for (TControl* c : all)
            if (c->FAlign == a && c->FVisible) list.push_back(c);
        std::stable_sort(list.begin(), list.end(), [a](TControl* x, TControl* y) {
            switch (a) {
            case TAlign::alTop: return x->FTop < y->FTop;
            case TAlign::alBottom: return x->FTop + x->FHeight > y->FTop + y->FHeight;
            case TAlign::alLeft: return x->FLeft < y->FLeft;
            case TAlign::alRight: return x->FLeft + x->FWidth > y->FLeft + y->FWidth;
            default: return false;
            }
        });
        for (TControl* c : list) {
            // The control's share of Rect, margins included, then the control inside them.
            TMargins m = c->AlignWithMargins ? c->Margins : TMargins{0, 0, 0, 0};
            TRect r{Rect.left + m.Left, Rect.top + m.Top, Rect.right - m.Right, Rect.bottom - m.Bottom};
            int w = r.right - r.left, h = r.bottom - r.top;
            switch (a) {
            case TAlign::alTop:
                c->SetBounds(r.left, r.top, w, c->FHeight);
                Rect.top += c->FHeight + m.Top + m.Bottom;
                break;
            case TAlign::alBottom:
                c->SetBounds(r.left, r.bottom - c->FHeight, w, c->FHeight);
                Rect.bottom -= c->FHeight + m.Top + m.Bottom;
                break;
            case TAlign::alLeft:
                c->SetBounds(r.left, r.top, c->FWidth, h);
                Rect.left += c->FWidth + m.Left + m.Right;
                break;
            case TAlign::alRight:
                c->SetBounds(r.right - c->FWidth, r.top, c->FWidth, h);
                Rect.right -= c->FWidth + m.Left + m.Right;
                break;
            default: c->SetBounds(r.left, r.top, std::max(0, w), std::max(0, h)); break;
            }
        }
    }
    // Unaligned controls keep their distance to the edges they are anchored to.
    for (TControl* c : all) {
        if (c->FAlign != TAlign::alNone || !(c->FAnchors & (akRight | akBottom))) continue;
        int l = c->FLeft, t = c->FTop, w = c->FWidth, h = c->FHeight;
        if (c->FAnchors & akRight) {
            if (c->FAnchors & akLeft) w = std::max(0, int(full.right) - c->FAnchorRight - l);
            else l = full.right - c->FAnchorRight - w;
        }
        if (c->FAnchors & akBottom) {
            if (c->FAnchors & akTop) h = std::max(0, int(full.bottom) - c->FAnchorBottom - t);
            else t = full.bottom - c->FAnchorBottom - h;
        }
        c->SetBounds(l, t, w, h);
    }
    if (FUseDockManager && FDockManager != nullptr) FDockManager->ResetBounds(false);
    --FAlignLevel;
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::DoEnter() {
    TNotifyEvent h = OnEnter;
    if (h) h(this);
}

void TWinControl::DoExit() {
    TNotifyEvent h = OnExit;
    if (h) h(this);
}

bool TWinControl::WantsKey(WORD Key, LPARAM KeyData) {
    LRESULT mask = 0;
    switch (Key) {
    case VK_TAB: mask = DLGC_WANTTAB; break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: mask = DLGC_WANTARROWS; break;
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
    default: return true;
    }
    if (Perform(CM_WANTSPECIALKEY, Key, KeyData) != 0) return true;
    return (Perform(WM_GETDLGCODE) & mask) != 0;
}

bool TWinControl::DoKeyDown(TMessage& Message) {
    WORD key = WORD(Message.WParam);
    TShiftState shift = KeyDataToShiftState(Message.LParam);
    TCustomForm* form = GetParentForm(this);
    if (form != nullptr && form != this && form->KeyPreview) {
        form->KeyDown(key, shift);
        if (key == 0) return true;
    }
    KeyDown(key, shift);
    Message.WParam = key;
    return key == 0;
}

bool TWinControl::DoKeyUp(TMessage& Message) {
    WORD key = WORD(Message.WParam);
    TShiftState shift = KeyDataToShiftState(Message.LParam);
    TCustomForm* form = GetParentForm(this);
    if (form != nullptr && form != this && form->KeyPreview) {
        form->TWinControl::KeyUp(key, shift);
        if (key == 0) return true;
    }
    KeyUp(key, shift);
    Message.WParam = key;
    return key == 0;
}

bool TWinControl::DoKeyPress(TMessage& Message) {
    if (Message.WParam > 0xFF) return false;
    char key = char(Message.WParam);
    if (Message.WParam > 0x7F) {
        // A Latin-1 letter (an accented or composed one) reaches the handler as
        // its code-point byte; descendants' KeyPress keep to ASCII, their text being UTF-8.
        if (OnKeyPress) OnKeyPress(this, key);
        if (key == 0) return true;
        Message.WParam = WPARAM(static_cast<unsigned char>(key));
        return false;
    }
    TCustomForm* form = GetParentForm(this);
    if (form != nullptr && form != this && form->KeyPreview) {
        form->KeyPress(key);
        if (key == 0) return true;
    }
    KeyPress(key);
    Message.WParam = WPARAM(static_cast<unsigned char>(key));
    return key == 0;
}

bool TWinControl::IsControlMouseMsg(TMessage& Message) {
    TControl* c = nullptr;
    if (GCaptureControl != nullptr && GCaptureControl->FParent == this && !GCaptureControl->IsWindowed()) {
        c = GCaptureControl;
    } else if (GCaptureControl == nullptr || GCaptureControl == this) {
        c = ControlAtPos({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)}, false);
    }
    if (c == nullptr) return false;
    TMessage m = Message;
    m.LParam = PackPoint(GET_X_LPARAM(Message.LParam) - c->FLeft, GET_Y_LPARAM(Message.LParam) - c->FTop);
    c->WndProc(m);
    Message.Result = m.Result;
    return true;
}

void TWinControl::UpdateMouseControl(const TPoint& P) {
    TControl* c = ControlAtPos(P, false);
    if (c == FMouseControl) return;
    TControl* old = FMouseControl;
    FMouseControl = c;
    if (old != nullptr) old->Perform(CM_MOUSELEAVE);
    if (c != nullptr && FMouseControl == c) c->Perform(CM_MOUSEENTER);
}

// A standard class paints itself into the given context.
void TWinControl::PaintWindow(HDC DC) {
    if (!IsSubclassed()) return;
    TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(DC), 0, 0};
    DefaultHandler(m);
}

bool TWinControl::DoControlMsg(HWND Child, TMessage& Message) {
    if (Child == nullptr || Child == FHandle) return false;
    TWinControl* c = FindControl(Child);
    if (c == nullptr) return false;
    Message.Result = c->Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam);
    return true;
}

// Each graphic child paints with the origin moved to it and the clip cut to it,
// so it neither needs its own offsets nor spills over its siblings.
void TWinControl::PaintControls(HDC DC, TControl* First) {
    auto it = FControls.begin();
    if (First != nullptr) it = std::find(FControls.begin(), FControls.end(), First);
    std::vector<TControl*> list(it, FControls.end());
    for (TControl* c : list) {
        if (!c->FVisible) continue;
        auto* g = dynamic_cast<TGraphicControl*>(c);
        if (g == nullptr) continue;
        RECT r{c->FLeft, c->FTop, c->FLeft + c->FWidth, c->FTop + c->FHeight};
        if (DC != nullptr && !RectVisible(DC, &r)) continue;
        int saved = DC != nullptr ? SaveDC(DC) : 0;
        if (DC != nullptr) {
            OffsetViewportOrgEx(DC, c->FLeft, c->FTop, nullptr);
            IntersectClipRect(DC, 0, 0, c->FWidth, c->FHeight);
        }
        TScopeGuard restore([&] {
            g->FPaintDC = nullptr;
            if (DC != nullptr) RestoreDC(DC, saved);
        });
        g->FPaintDC = DC;
        TCanvasDCScope canvas(g->FCanvas.get(), DC);
        g->Paint();
    }
}

void TWinControl::EraseBackground(HDC DC) {
    if (DC == nullptr) {
        FillClientRect(FHandle, nullptr, ColorToRGB(FColor));
        return;
    }
    TRect rc = GetClientRect();
    HBRUSH brush = CreateSolidBrush(ColorToRGB(FColor));
    FillRect(DC, &rc, brush);
    DeleteObject(brush);
}

void TWinControl::PaintHandler(TMessage& Message) {
    HDC dc = reinterpret_cast<HDC>(Message.WParam);
    if (Message.WParam == 0) {
        PAINTSTRUCT ps;
        dc = BeginPaint(FHandle, ps);
        if (auto* cc = dynamic_cast<TCustomControl*>(this)) cc->FPaintClip = ps.rcPaint;
        PaintWindow(dc);
        PaintControls(dc, nullptr);
        EndPaint(FHandle, ps);
    } else {
        if (auto* cc = dynamic_cast<TCustomControl*>(this)) cc->FPaintClip = GetClientRect();
        PaintWindow(dc);
        PaintControls(dc, nullptr);
    }
}

void TWinControl::Release() {
    if (FHandle != nullptr) PostMessage(FHandle, CM_RELEASE);
    else TComponent::Free(this);
}

void TWinControl::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_PAINT:
        // A standard class without graphic children paints all by itself.
        if (IsSubclassed() && !(ControlState & csCustomPaint) && FControls.empty()) {
            DefaultHandler(Message);
            return;
        }
        PaintHandler(Message);
        return;
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        if (DoControlMsg(reinterpret_cast<HWND>(Message.LParam), Message)) return;
        break;
    case WM_DRAWITEM:
        if (Message.LParam != 0 &&
            DoControlMsg(reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam)->hwndItem, Message))
            return;
        break;
    case WM_MEASUREITEM:
        if (Message.LParam != 0 &&
            DoControlMsg(reinterpret_cast<const MEASUREITEMSTRUCT*>(Message.LParam)->hwndItem, Message))
            return;
        break;
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORSCROLLBAR:
    case CN_CTLCOLORSTATIC: {
        // The control's font colour and background for a standard class's painting.
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        SetTextColor(dc, ColorToRGB(GetFont()->GetColor()));
        SetBkColor(dc, ColorToRGB(FColor));
        if (FBrush == nullptr || FBrushColor != FColor) {
            if (FBrush != nullptr) DeleteObject(FBrush);
            FBrush = CreateSolidBrush(ColorToRGB(FColor));
            FBrushColor = FColor;
        }
        Message.Result = reinterpret_cast<LRESULT>(FBrush);
        return;
    }
    case CM_RELEASE:
        // A control that frees itself from its own handler posts this, so the
        // handler has returned before the object goes.
        TComponent::Free(this);
        return;
    case WM_NCCALCSIZE:
        DefaultHandler(Message);
        if (Message.LParam != 0) AdjustBevelRect(*reinterpret_cast<RECT*>(Message.LParam));
        if (FBorderWidth > 0 && Message.LParam != 0) {
            auto* rc = reinterpret_cast<RECT*>(Message.LParam);
            *rc = {rc->left + FBorderWidth, rc->top + FBorderWidth,
                   std::max(rc->left + FBorderWidth, rc->right - FBorderWidth),
                   std::max(rc->top + FBorderWidth, rc->bottom - FBorderWidth)};
        }
        return;
    case WM_NCPAINT:
        DefaultHandler(Message);
        PaintBevel();
        if (FBorderWidth > 0 && FHandle != nullptr) {
            // The band between the frame and the client area, in the control's colour.
            RECT wr, cr;
            ::tess::GetWindowRect(FHandle, wr);
            POINT o{0, 0};
            ::tess::ClientToScreen(FHandle, o);
            ::tess::GetClientRect(FHandle, cr);
            int l = o.x - wr.left, t = o.y - wr.top;
            COLORREF c = ColorToRGB(FColor);
            int b = FBorderWidth;
            RECT bands[4] = {{l - b, t - b, l + cr.right + b, t},
                             {l - b, t + cr.bottom, l + cr.right + b, t + cr.bottom + b},
                             {l - b, t, l, t + cr.bottom},
                             {l + cr.right, t, l + cr.right + b, t + cr.bottom}};
            for (auto& r : bands) FillWindowRect(FHandle, r, c);
        }
        return;
    case WM_ERASEBKGND:
        EraseBackground(reinterpret_cast<HDC>(Message.WParam));
        Message.Result = 1;
        return;
    case WM_SETFOCUS:
        if (TCustomForm* form = GetParentForm(this)) {
            if (form != this) form->SetFocusedControl(this);
        }
        DefaultHandler(Message);
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        WORD key = WORD(Message.WParam);
        TCustomForm* form = GetParentForm(this);
        // Dialog keys first: Tab, arrows, Return and Escape move the focus or press
        // a button unless this control claims them.
        if (form != nullptr && !WantsKey(key, Message.LParam) && form->Perform(CM_DIALOGKEY, key, Message.LParam) != 0)
            return;
        if (DoKeyDown(Message)) return;
        if (key == VK_F1 && Message.Msg == WM_KEYDOWN) RequestHelp();
        DefaultHandler(Message);
        return;
    }
    case WM_HELP: WMHelp(Message); return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (DoKeyUp(Message)) return;
        DefaultHandler(Message);
        return;
    case WM_CHAR: {
        if (DoKeyPress(Message)) return;
        // A character the focused control has no use for may be another
        // control's "&" accelerator.
        TCustomForm* form = GetParentForm(this);
        if (form != nullptr && !(Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) &&
            form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0)
            return;
        DefaultHandler(Message);
        return;
    }
    case WM_SYSCHAR: {
        // Alt with a letter: the accelerators of the form's controls.
        TCustomForm* form = GetParentForm(this);
        if (form != nullptr && Message.WParam != VK_SPACE &&
            form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0)
            return;
        DefaultHandler(Message);
        return;
    }
    case WM_MOUSEMOVE:
        UpdateMouseControl({GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
        if (IsControlMouseMsg(Message)) return;
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        if (IsControlMouseMsg(Message)) {
            // A graphic child's right click still asks for a context menu.
            if (Message.Msg == WM_RBUTTONUP && FHandle != nullptr)
                DefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam);
            return;
        }
        break;
    case WM_CONTEXTMENU: {
        // The graphic child under the point answers first.
        TPoint screen{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        if (!(screen.x == -1 && screen.y == -1)) {
            if (TControl* c = ControlAtPos(ScreenToClient(screen), false)) {
                Message.Result = c->Perform(WM_CONTEXTMENU, Message.WParam, Message.LParam);
                if (Message.Result != 0) return;
            }
        }
        break;
    }
    case CM_MOUSELEAVE:
        if (FMouseControl != nullptr) {
            TControl* c = FMouseControl;
            FMouseControl = nullptr;
            c->Perform(CM_MOUSELEAVE);
        }
        break;
    case CM_ENTER: DoEnter(); return;
    case CM_EXIT: DoExit(); return;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR: Broadcast(Message); return;
    case CM_FOCUSCHANGED: {
        TMessage m = Message;
        for (TWinControl* c : std::vector<TWinControl*>(FWinControls)) c->WndProc(m);
        return;
    }
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(Message.WParam) == FHandle && LOWORD(uintptr_t(Message.LParam)) == HTCLIENT) {
            TCursor cur = Screen != nullptr ? Screen->GetCursor() : crDefault;
            if (cur == crDefault) {
                POINT p;
                GetCursorPos(p);
                ::tess::ScreenToClient(FHandle, p);
                TControl* c = ControlAtPos(p, false);
                if (c != nullptr) cur = c->FCursor;
                if (cur == crDefault) cur = FCursor;
            }
            if (cur != crDefault && Screen != nullptr) {
                ::tess::SetCursor(Screen->GetCursors(cur));
                Message.Result = 1;
                return;
            }
        }
        DefaultHandler(Message);
        return;
    case WM_MOVE:
    case WM_SIZE: {
        if (FHandle == nullptr) break;
        RECT r;
        ::tess::GetWindowRect(FHandle, r);
        if (FParent != nullptr && FParent->FHandle != nullptr) {
            POINT p{r.left, r.top};
            ::tess::ScreenToClient(FParent->FHandle, p);
            r = {p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
        }
        if (Message.Msg == WM_SIZE && Message.WParam != SIZE_MINIMIZED) {
            // A client size change (a scroll bar came or went) re-aligns too.
            bool same = r.right - r.left == FWidth && r.bottom - r.top == FHeight;
            UpdateBoundsRect(r);
            if (same) {
                Realign();
                Resize();
            }
        } else if (Message.Msg == WM_MOVE) {
            FLeft = r.left;
            FTop = r.top;
        }
        DefaultHandler(Message);
        return;
    }
    default: break;
    }
    TControl::WndProc(Message);
}

void TWinControl::DefaultHandler(TMessage& Message) {
    if (FHandle == nullptr) return;
    Message.Result = CallWindowProc(FDefWndProc, FHandle, Message.Msg, Message.WParam, Message.LParam);
}

// ---------------------------------------------------------------- TCustomControl, TGraphicControl

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {}

TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWindow(HDC DC) {
    TScopeGuard painted([this] { FPaintDC = nullptr; });
    FPaintDC = DC;
    TCanvasDCScope canvas(FCanvas.get(), DC);
    Paint();
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {}

TGraphicControl::~TGraphicControl() = default;

} // namespace tess
