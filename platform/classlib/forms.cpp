#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"

#include "platform/classlib/dialogs.h"
#include "platform/sys/rect.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/sysutils.h"
#include "platform/window/messagepump.h"
#include "platform/window/window.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <unistd.h>

namespace tess {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;
TMouse* Mouse = nullptr;

namespace {
uint64_t GMainThread = 0;
}

uint64_t MainThreadID() { return GMainThread; }

void InitializeForms() {
    GMainThread = GetCurrentThreadIdForWindows();
    // The display is opened on this thread, which then reads its events.
    InitWindowSystem();
    if (Screen == nullptr) Screen = new TScreen(nullptr);
    if (Mouse == nullptr) Mouse = new TMouse;
    if (Application == nullptr) Application = new TApplication(nullptr);
    Application->GetHandle();
}

void FinalizeForms() {
    TApplication* a = Application;
    TComponent::Free(a);
    Application = nullptr;
    delete Screen;
    Screen = nullptr;
    delete Mouse;
    Mouse = nullptr;
    // No loop serves calls posted to this thread any more: a later Synchronize
    // must run its method where it is, not wait for a loop that never comes.
    GMainThread = 0;
}

// ---------------------------------------------------------------- TCustomForm

TCustomForm::TCustomForm(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    FVisible = false;
    FColor = clBtnFace;
    FWidth = 320;
    FHeight = 240;
    if (Screen != nullptr) Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
    if (!FDestroyed) {
        FDestroyed = true;
        DestroyHandle();
    }
    if (Screen != nullptr) Screen->RemoveForm(this);
    if (Application != nullptr && Application->FMainForm == this) Application->FMainForm = nullptr;
}

void TCustomForm::AfterConstruction() {
    if (FCreated) return;
    FCreated = true;
    DoCreate();
}

void TCustomForm::BeforeDestruction() {
    if (FDestroyed) return;
    FDestroyed = true;
    DoDestroy();
    DestroyHandle();
}

void TCustomForm::DoCreate() {
    TNotifyEvent h = OnCreate;
    if (h) h(this);
}

void TCustomForm::DoDestroy() {
    TNotifyEvent h = OnDestroy;
    if (h) h(this);
}

void TCustomForm::DoShow() {
    TNotifyEvent h = OnShow;
    if (h) h(this);
}

void TCustomForm::DoHide() {
    TNotifyEvent h = OnHide;
    if (h) h(this);
}

void TCustomForm::DoClose(TCloseAction& Action) {
    TCloseEvent h = OnClose;
    if (h) h(this, Action);
}

void TCustomForm::Activate() {
    TNotifyEvent h = OnActivate;
    if (h) h(this);
}

void TCustomForm::Deactivate() {
    TNotifyEvent h = OnDeactivate;
    if (h) h(this);
}

void TCustomForm::Paint() {
    TNotifyEvent h = OnPaint;
    if (h) h(this);
}

void TCustomForm::KeyDown(WORD& Key, TShiftState Shift) { TWinControl::KeyDown(Key, Shift); }

void TCustomForm::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.Style &= ~DWORD(WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE | WS_TABSTOP);
    Params.Style |= WS_CLIPCHILDREN;
    Params.WndParent = nullptr;
    TCustomForm* main = Application != nullptr ? Application->GetMainForm() : nullptr;
    if (main != nullptr && main != this && main->HandleAllocated()) Params.WndParent = main->FHandle;
    switch (FBorderStyle) {
    case TFormBorderStyle::bsNone: Params.Style |= WS_POPUP; break;
    case TFormBorderStyle::bsSingle: Params.Style |= WS_CAPTION; break;
    case TFormBorderStyle::bsSizeable: Params.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case TFormBorderStyle::bsDialog:
        Params.Style |= WS_POPUP | WS_CAPTION;
        Params.ExStyle |= WS_EX_DLGMODALFRAME;
        break;
    case TFormBorderStyle::bsToolWindow:
        Params.Style |= WS_CAPTION;
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case TFormBorderStyle::bsSizeToolWin:
        Params.Style |= WS_CAPTION | WS_THICKFRAME;
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    if (FBorderStyle != TFormBorderStyle::bsNone) {
        if (FBorderIcons & biSystemMenu) Params.Style |= WS_SYSMENU;
        if ((FBorderIcons & biMinimize) && FBorderStyle != TFormBorderStyle::bsDialog) Params.Style |= WS_MINIMIZEBOX;
        if ((FBorderIcons & biMaximize) && FBorderStyle != TFormBorderStyle::bsDialog) Params.Style |= WS_MAXIMIZEBOX;
    }
    if (FFormStyle == TFormStyle::fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
    if (FAlphaBlend || FTransparentColor) Params.ExStyle |= WS_EX_LAYERED;
    Params.WindowClass.style = CS_DBLCLKS;
}

void TCustomForm::CreateWnd() {
    TWinControl::CreateWnd();
    if (FAlphaBlend || FTransparentColor) UpdateLayered();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
    if (FBorderIcons == Value) return;
    FBorderIcons = Value;
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
    if (FFormStyle == Value) return;
    FFormStyle = Value;
    if (FHandle != nullptr)
        SetWindowPos(FHandle, Value == TFormStyle::fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::UpdateLayered() {
    if (FHandle == nullptr) return;
    DWORD flags = (FAlphaBlend ? DWORD(LWA_ALPHA) : 0u) | (FTransparentColor ? DWORD(LWA_COLORKEY) : 0u);
    if (flags != 0) SetWindowLongPtr(FHandle, GWL_EXSTYLE, GetWindowLongPtr(FHandle, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetLayeredWindowAttributes(FHandle, ColorToRGB(FTransparentColorValue), FAlphaBlendValue, flags);
}

void TCustomForm::SetAlphaBlend(bool Value) {
    if (FAlphaBlend == Value) return;
    FAlphaBlend = Value;
    UpdateLayered();
}

void TCustomForm::SetAlphaBlendValue(BYTE Value) {
    if (FAlphaBlendValue == Value) return;
    FAlphaBlendValue = Value;
    UpdateLayered();
}

void TCustomForm::SetTransparentColor(bool Value) {
    if (FTransparentColor == Value) return;
    FTransparentColor = Value;
    UpdateLayered();
}

void TCustomForm::SetTransparentColorValue(TColor Value) {
    if (FTransparentColorValue == Value) return;
    FTransparentColorValue = Value;
    UpdateLayered();
}

TWindowState TCustomForm::GetWindowState() const {
    return (FHandle != nullptr && IsIconic(FHandle)) ? TWindowState::wsMinimized : TWindowState::wsNormal;
}

void TCustomForm::SetWindowState(TWindowState Value) {
    if (FHandle == nullptr || !FVisible) return;
    ShowWindow(FHandle, Value == TWindowState::wsMinimized ? SW_MINIMIZE : SW_RESTORE);
}

void TCustomForm::ApplyPosition() {
    if (FPositioned) return;
    FPositioned = true;
    TRect area = Screen != nullptr ? Screen->GetWorkAreaRect() : TRect{0, 0, 1024, 768};
    TRect around = area;
    auto formRect = [](TCustomForm* f) { return f->GetBoundsRect(); };
    switch (Position) {
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter: break;
    case TPosition::poMainFormCenter:
    case TPosition::poOwnerFormCenter: {
        TCustomForm* ref = Position == TPosition::poOwnerFormCenter ? dynamic_cast<TCustomForm*>(GetOwner()) : nullptr;
        if (ref == nullptr && Application != nullptr) ref = Application->GetMainForm();
        if (ref != nullptr && ref != this && ref->GetVisible()) around = formRect(ref);
        break;
    }
    default: return;
    }
    int l = around.left + ((around.right - around.left) - FWidth) / 2;
    int t = around.top + ((around.bottom - around.top) - FHeight) / 2;
    // Keep the whole form on the screen where it fits.
    l = std::max(area.left, std::min(l, area.right - FWidth));
    t = std::max(area.top, std::min(t, area.bottom - FHeight));
    SetBounds(l, t, FWidth, FHeight);
}

void TCustomForm::SetVisible(bool Value) {
    if (Value) {
        AfterConstruction();
        if (FVisible && FHandle != nullptr && IsWindowVisible(FHandle)) return;
        HandleNeeded();
        ApplyPosition();
        FVisible = true;
        DoShow();
        if (FHandle != nullptr && FVisible) ShowWindow(FHandle, SW_SHOW);
    } else {
        if (!FVisible) return;
        DoHide();
        FVisible = false;
        if (FHandle != nullptr) ShowWindow(FHandle, SW_HIDE);
    }
}

void TCustomForm::Show() {
    SetVisible(true);
    if (FHandle != nullptr) SetForegroundWindow(FHandle);
}

void TCustomForm::Hide() { SetVisible(false); }

bool TCustomForm::CloseQuery() {
    bool can = true;
    TCloseQueryEvent h = OnCloseQuery;
    if (h) h(this, can);
    return can;
}

void TCustomForm::Close() {
    if (FModal) {
        ModalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = TCloseAction::caHide;
    DoClose(action);
    if (action == TCloseAction::caNone) return;
    if (Application != nullptr && Application->GetMainForm() == this) {
        Application->Terminate();
    } else if (action == TCloseAction::caHide) {
        Hide();
    } else if (action == TCloseAction::caMinimize) {
        SetWindowState(TWindowState::wsMinimized);
    } else {
        Release();
    }
}

void TCustomForm::CloseModal() {
    TCloseAction action = TCloseAction::caNone;
    if (CloseQuery()) {
        action = TCloseAction::caHide;
        DoClose(action);
    }
    if (action == TCloseAction::caNone) ModalResult = mrNone;
    else if (action == TCloseAction::caFree) Release();
}

TModalResult TCustomForm::ShowModal() {
    if (GetVisible() || !GetEnabled() || FModal) throw EInvalidOperation("Cannot make a visible window modal");
    if (GetCapture() != nullptr) ReleaseCapture();
    FModal = true;
    HWND before = GetActiveWindow();
    // The other windows of the program wait while this one is up.
    std::vector<HWND> disabled;
    if (Screen != nullptr)
        for (int i = 0; i < Screen->FormCount(); ++i) {
            TCustomForm* f = Screen->Forms(i);
            if (f != this && f->HandleAllocated() && IsWindowVisible(f->FHandle) && IsWindowEnabled(f->FHandle)) {
                EnableWindow(f->FHandle, false);
                disabled.push_back(f->FHandle);
            }
        }
    // A window of the program that stays on top (a progress window) would
    // cover this one, which the user must answer: while one is up, this one
    // stays on top too, as a window it owned would.
    bool raised = false;
    if (FFormStyle != TFormStyle::fsStayOnTop && Screen != nullptr)
        for (int i = 0; i < Screen->FormCount() && !raised; ++i) {
            TCustomForm* f = Screen->Forms(i);
            raised = f != this && f->FFormStyle == TFormStyle::fsStayOnTop && f->HandleAllocated() &&
                     IsWindowVisible(f->FHandle);
        }
    if (raised) SetWindowPos(GetHandle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    TScopeGuard restore([&] {
        for (HWND h : disabled)
            if (IsWindow(h)) EnableWindow(h, true);
        FModal = false;
        Hide();
        if (raised && HandleAllocated())
            SetWindowPos(FHandle, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (before != nullptr && IsWindow(before) && IsWindowVisible(before)) SetActiveWindow(before);
    });
    Show();
    ModalResult = mrNone;
    TMessagePumpScope loop(TMessagePumpScope::TKind::Loop);
    do {
        Application->HandleMessage();
        if (Application->GetTerminated()) ModalResult = mrCancel;
        else if (ModalResult != mrNone) CloseModal();
    } while (ModalResult == mrNone);
    return ModalResult;
}

void TCustomForm::Release() {
    if (FHandle != nullptr) PostMessage(FHandle, CM_RELEASE);
    else TComponent::Free(this);
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
    if (FActiveControl == Control) return;
    FActiveControl = Control;
    if (Control != nullptr && FActive && Control->CanFocus()) ::tess::SetFocus(Control->GetHandle());
}

void TCustomForm::FocusControl(TWinControl* Control) {
    if (Control == nullptr) return;
    FActiveControl = Control;
    if (!Control->CanFocus()) return;
    ::tess::SetFocus(Control->GetHandle());
}

void TCustomForm::SetFocusedControl(TWinControl* Control) {
    if (FFocusedControl == Control) return;
    TWinControl* old = FFocusedControl;
    FFocusedControl = Control;
    FActiveControl = Control;
    if (Screen != nullptr) {
        Screen->FActiveControl = Control;
        TNotifyEvent h = Screen->OnActiveControlChange;
        if (h) h(Screen);
    }
    if (old != nullptr) old->Perform(CM_EXIT);
    if (Control != nullptr && FFocusedControl == Control) Control->Perform(CM_ENTER);
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
}

void TCustomForm::SetFocus() {
    if (FHandle == nullptr || !FVisible) return;
    SetForegroundWindow(FHandle);
}

void TCustomForm::SetActive(bool Value) {
    if (FActive == Value) return;
    FActive = Value;
    if (Value) {
        if (Screen != nullptr && Screen->FActiveForm != this) {
            Screen->FActiveForm = this;
            TNotifyEvent h = Screen->OnActiveFormChange;
            if (h) h(Screen);
        }
        if (Application != nullptr) Application->SetActive(true);
        Activate();
    } else {
        Deactivate();
    }
}

void TCustomForm::DialogKey(TMessage& Message) {
    if (GetKeyState(VK_MENU) >= 0) {
        switch (Message.WParam) {
        case VK_TAB:
            if (GetKeyState(VK_CONTROL) >= 0) {
                SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
                Message.Result = 1;
                return;
            }
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            if (FActiveControl != nullptr && FActiveControl->GetParent() != nullptr) {
                FActiveControl->GetParent()->SelectNext(FActiveControl,
                                                        Message.WParam == VK_RIGHT || Message.WParam == VK_DOWN, false);
                Message.Result = 1;
            }
            return;
        default: break;
        }
    }
    Broadcast(Message);
}

void TCustomForm::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_CLOSE: Close(); return;
    case WM_DPICHANGED: SetPixelsPerInch(LOWORD(Message.WParam)); return;
    case WM_ACTIVATE: {
        bool active = LOWORD(Message.WParam) != WA_INACTIVE;
        SetActive(active);
        if (active && FHandle != nullptr) {
            TWinControl* target = FActiveControl;
            if (target == nullptr || !target->CanFocus()) target = FindNextControl(nullptr, true, true, false);
            if (target != nullptr && target->CanFocus()) ::tess::SetFocus(target->GetHandle());
            else if (GetFocus() == nullptr || (GetFocus() != FHandle && !IsChild(FHandle, GetFocus())))
                ::tess::SetFocus(FHandle);
        }
        return;
    }
    case WM_GETMINMAXINFO: {
        auto* mm = reinterpret_cast<MINMAXINFO*>(Message.LParam);
        if (Constraints.MinWidth > 0) mm->ptMinTrackSize.x = Constraints.MinWidth;
        if (Constraints.MinHeight > 0) mm->ptMinTrackSize.y = Constraints.MinHeight;
        if (Constraints.MaxWidth > 0) mm->ptMaxTrackSize.x = Constraints.MaxWidth;
        if (Constraints.MaxHeight > 0) mm->ptMaxTrackSize.y = Constraints.MaxHeight;
        return;
    }
    case CM_DIALOGKEY: DialogKey(Message); return;
    case CM_RELEASE: TComponent::Free(this); return;
    case WM_DESTROY:
        if (Application != nullptr && Application->GetMainForm() == this && !FDestroyed && !FRecreating)
            Application->Terminate();
        break;
    default: break;
    }
    TCustomControl::WndProc(Message);
}

// ---------------------------------------------------------------- TApplication

LRESULT ApplicationWndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ACTIVATEAPP) {
        // The program as a whole gains or loses the focus to another program.
        if (Application != nullptr) Application->SetActive(w != 0);
        return 0;
    }
    if (m == WM_CLOSE) {
        if (Application != nullptr && Application->GetMainForm() != nullptr) Application->GetMainForm()->Close();
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) ExeName.assign(buf, size_t(n));
    if (GMainThread == 0) GMainThread = GetCurrentThreadIdForWindows();
}

TApplication::~TApplication() {
    StopHintTimer();
    FHintWindow = nullptr; // owned, freed below
    FHintControl = nullptr;
    DestroyComponents();
    if (FHandle != nullptr) DestroyWindow(FHandle);
}

void TApplication::Initialize() { GetHandle(); }

HWND TApplication::GetHandle() {
    if (FHandle == nullptr) {
        WNDCLASS c;
        c.lpfnWndProc = &ApplicationWndProc;
        c.lpszClassName = "TApplication";
        RegisterClass(c);
        FHandle = CreateWindowEx(0, "TApplication", Title, WS_POPUP, 0, 0, 0, 0, nullptr);
    }
    return FHandle;
}

bool TApplication::ProcessMessage() {
    MSG m;
    if (!PeekMessage(m, nullptr, 0, 0, PM_REMOVE)) return false;
    // Every loop of the application ends on the quit; TakeQuit passes it on to
    // a loop around this one that is not the application's.
    if (TakeQuit(m)) {
        FTerminated = true;
        return true;
    }
    try {
        TranslateMessage(m);
        DispatchMessage(m);
    } catch (...) {
        HandleException(this);
    }
    return true;
}

void TApplication::ProcessMessages() {
    TMessagePumpScope pump(TMessagePumpScope::TKind::Drain);
    while (ProcessMessage()) {
    }
}

void TApplication::Idle() {
    TNotifyEvent h = OnIdle;
    if (h) h(this);
    WaitMessage();
}

void TApplication::HandleMessage() {
    if (!ProcessMessage()) Idle();
}

void TApplication::Run() {
    FRunning = true;
    TMessagePumpScope loop(TMessagePumpScope::TKind::Loop);
    if (FMainForm != nullptr && ShowMainForm) FMainForm->Show();
    while (!FTerminated) HandleMessage();
    FRunning = false;
}

void TApplication::Terminate() {
    if (FTerminated) return;
    FTerminated = true;
    PostQuitMessage(0);
}

void TApplication::SetActive(bool Value) {
    if (FActive == Value) return;
    FActive = Value;
    TNotifyEvent h = Value ? OnActivate : OnDeactivate;
    if (h) h(this);
}

void TApplication::HandleException(TObject* Sender) {
    (void)Sender;
    std::exception_ptr ep = std::current_exception();
    if (!ep) return;
    try {
        std::rethrow_exception(ep);
    } catch (const std::exception& e) {
        if (OnException) OnException(Sender, e);
        else ShowException(e);
    } catch (...) {
        Exception e("Unknown exception");
        if (OnException) OnException(Sender, e);
        else ShowException(e);
    }
}

void TApplication::ShowException(const std::exception& E) {
    std::string msg = E.what();
    if (!msg.empty() && msg.back() != '.') msg += '.';
    MessageBox(msg, Title, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, UINT Flags) {
    return ShowMessageBox(Text, Caption.empty() ? Title : Caption, Flags);
}

void TApplication::Minimize() {
    if (FMainForm != nullptr) FMainForm->SetWindowState(TWindowState::wsMinimized);
}

void TApplication::Restore() {
    if (FMainForm != nullptr) FMainForm->SetWindowState(TWindowState::wsNormal);
}

void TApplication::BringToFront() {
    if (FMainForm != nullptr && FMainForm->HandleAllocated()) SetForegroundWindow(FMainForm->GetHandle());
}

// ---------------------------------------------------------------- hints

std::string GetShortHint(const std::string& Hint) {
    size_t bar = Hint.find('|');
    return bar == std::string::npos ? Hint : Hint.substr(0, bar);
}

std::string GetLongHint(const std::string& Hint) {
    size_t bar = Hint.find('|');
    return bar == std::string::npos ? Hint : Hint.substr(bar + 1);
}

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
    FVisible = false;
    FColor = clInfoBk;
}

void THintWindow::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.Style = WS_POPUP | WS_BORDER;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    Params.WndParent = nullptr;
}

// Measured in the window's font as Paint draws it: wrapped at MaxWidth, plus
// the margins Paint leaves.
TRect THintWindow::CalcHintRect(int MaxWidth, const std::string& AHint, void* AData) {
    (void)AData;
    TMeasureCanvas m(GetFont());
    if (!m.Valid()) return {0, 0, 6, 2};
    RECT r{0, 0, MaxWidth > 0 ? MaxWidth : 0x7FFF, 0};
    DrawText(m.Canvas().GetHandle(), AHint, &r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    return {0, 0, r.right + 6, r.bottom + 2};
}

void THintWindow::ActivateHint(TRect Rect, const std::string& AHint) {
    SetCaption(AHint);
    TRect area = Screen != nullptr ? Screen->GetWorkAreaRect() : TRect{0, 0, 1024, 768};
    int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
    int x = std::max(int(area.left), std::min(int(Rect.left), int(area.right) - w));
    int y = std::max(int(area.top), std::min(int(Rect.top), int(area.bottom) - h));
    SetBounds(x, y, w, h);
    HandleNeeded();
    FVisible = true;
    SetWindowPos(FHandle, HWND_TOPMOST, x, y, w, h, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Invalidate();
}

void THintWindow::Paint() {
    TCanvas* c = GetCanvas();
    if (c->GetHandle() == nullptr) return;
    c->SetFont(GetFont());
    c->GetFont()->SetColor(clInfoText);
    c->GetBrush()->SetStyle(bsClear);
    RECT r = GetClientRect();
    r.left += 2;
    r.top += 2;
    DrawText(c->GetHandle(), FText, &r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

void THintWindow::ReleaseHandle() {
    FVisible = false;
    if (FHandle != nullptr) ShowWindow(FHandle, SW_HIDE);
}

void TApplication::HintTimerProc(HWND, UINT, uintptr_t, DWORD) {
    if (Application != nullptr) Application->HintTimerExpired();
}

void TApplication::StartHintTimer(int Ms, bool Hide) {
    StopHintTimer();
    FHintTimerHides = Hide;
    FHintTimer = SetTimer(nullptr, 0, UINT(std::max(Ms, 1)), &TApplication::HintTimerProc);
}

void TApplication::StopHintTimer() {
    if (FHintTimer != 0) KillTimer(nullptr, FHintTimer);
    FHintTimer = 0;
}

void TApplication::HintTimerExpired() {
    StopHintTimer();
    if (FHintTimerHides) {
        CancelHint();
        return;
    }
    POINT p;
    GetCursorPos(p);
    ActivateHint(p);
}

void TApplication::SetHint(const std::string& Value) {
    if (Hint == Value) return;
    Hint = Value;
    TNotifyEvent h = OnHint;
    if (h) h(this);
}

namespace {
// The control a hint is taken from: the first up the chain with a hint.
TControl* HintSource(TControl* c) {
    while (c != nullptr && c->Hint.empty()) c = c->GetParent();
    return c;
}
} // namespace

void TApplication::HintMouseMessage(TControl* Control, UINT Msg, const TPoint& ClientPos) {
    if (Msg == CM_MOUSELEAVE) {
        if (Control == FHintControl) {
            CancelHint();
            FHintControl = nullptr;
        }
        return;
    }
    if (Msg != WM_MOUSEMOVE) {
        // Any press ends the hint.
        if (Msg == WM_LBUTTONDOWN || Msg == WM_RBUTTONDOWN || Msg == WM_MBUTTONDOWN || Msg == WM_LBUTTONDBLCLK)
            CancelHint();
        return;
    }
    TControl* source = HintSource(Control);
    if (source == FHintControl) {
        if (FHintActive && !RectContains(FHintCursorRect, ClientPos)) CancelHint();
        return;
    }
    bool wasShowing = FHintActive;
    CancelHint();
    FHintControl = source;
    SetHint(source != nullptr ? GetLongHint(source->Hint) : std::string());
    if (source != nullptr && ShowHint && source->GetShowHint() && !GetShortHint(source->Hint).empty())
        StartHintTimer(wasShowing ? HintShortPause : HintPause, false);
}

void TApplication::ActivateHint(const TPoint& CursorPos) {
    TControl* c = FHintControl;
    if (c == nullptr) return;
    THintInfo info;
    info.HintControl = c;
    info.HintStr = GetShortHint(c->Hint);
    info.CursorPos = c->ScreenToClient(CursorPos);
    info.CursorRect = c->GetClientRect();
    info.HintPos = {CursorPos.x, CursorPos.y + 20}; // below the pointer
    info.HintColor = HintColor;
    info.HideTimeout = HintHidePause;
    bool canShow = c->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
    if (canShow && OnShowHint) OnShowHint(info.HintStr, canShow, info);
    if (!canShow || info.HintStr.empty()) return;
    if (FHintWindow == nullptr) FHintWindow = new THintWindow(this);
    FHintWindow->SetColor(info.HintColor);
    TRect r = FHintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
    FHintWindow->ActivateHint(Bounds(info.HintPos.x, info.HintPos.y, r.right - r.left, r.bottom - r.top), info.HintStr);
    FHintActive = true;
    FHintCursorRect = info.CursorRect;
    if (info.HideTimeout > 0) StartHintTimer(info.HideTimeout, true);
}

void TApplication::CancelHint() {
    StopHintTimer();
    if (FHintWindow != nullptr) FHintWindow->ReleaseHandle();
    FHintActive = false;
}

// ---------------------------------------------------------------- TMonitor, TMouse

TRect TMonitor::GetBoundsRect() const { return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

TRect TMonitor::GetWorkareaRect() const { return GetWorkArea(); }

TPoint TMouse::GetCursorPos() const {
    POINT p;
    ::tess::GetCursorPos(p);
    return p;
}

void TMouse::SetCursorPos(const TPoint& P) { ::tess::SetCursorPos(P.x, P.y); }

HWND TMouse::GetCapture() const { return ::tess::GetCapture(); }

// ---------------------------------------------------------------- TScreen

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
    static constexpr std::pair<TCursor, uintptr_t> kSystem[] = {
        {crDefault, IDC_ARROW},
        {crArrow, IDC_ARROW},
        {crCross, IDC_CROSS},
        {crIBeam, IDC_IBEAM},
        {crSizeNESW, IDC_SIZENESW},
        {crSizeNS, IDC_SIZENS},
        {crSizeNWSE, IDC_SIZENWSE},
        {crSizeWE, IDC_SIZEWE},
        {crUpArrow, IDC_UPARROW},
        {crHourGlass, IDC_WAIT},
        {crDrag, IDC_ARROW},
        {crNoDrop, IDC_NO},
        {crHSplit, IDC_SIZEWE},
        {crVSplit, IDC_SIZENS},
        {crMultiDrag, IDC_ARROW},
        {crSQLWait, IDC_WAIT},
        {crNo, IDC_NO},
        {crAppStart, IDC_APPSTARTING},
        {crHelp, IDC_HELP},
        {crHandPoint, IDC_HAND},
        {crSizeAll, IDC_SIZEALL},
    };
    for (auto& [c, id] : kSystem) FCursors[c] = LoadCursor(nullptr, id);
    FCursors[crNone] = nullptr;
}

TScreen::~TScreen() = default;

void TScreen::SetCursor(TCursor Value) {
    if (FCursor == Value) return;
    FCursor = Value;
    if (Value != crDefault) {
        ::tess::SetCursor(GetCursors(Value));
        return;
    }
    // Back to the controls' own cursors: ask the window under the pointer.
    POINT p;
    GetCursorPos(p);
    HWND h = WindowFromPoint(p);
    if (h != nullptr) SendMessage(h, WM_SETCURSOR, WPARAM(h), MAKELPARAM(WORD(HTCLIENT), WORD(WM_MOUSEMOVE)));
    else ::tess::SetCursor(GetCursors(crDefault));
}

HCURSOR TScreen::GetCursors(TCursor Index) const {
    auto it = FCursors.find(Index);
    if (it != FCursors.end()) return it->second;
    return FCursors.at(crDefault);
}

void TScreen::SetCursors(TCursor Index, HCURSOR Handle) {
    if (Index == crDefault && Handle == nullptr) return;
    if (Handle == nullptr) FCursors.erase(Index);
    else FCursors[Index] = Handle;
}

namespace {

// Windows font names and the families drawn with the same advance widths.
struct TMetricAlias {
    const char* Name;
    const char* Families[3];
};
constexpr TMetricAlias MetricAliases[] = {
    {"Arial", {"Liberation Sans", "Arimo", nullptr}},
    {"Times New Roman", {"Liberation Serif", "Tinos", nullptr}},
    {"Courier New", {"Liberation Mono", "Cousine", nullptr}},
    {"Calibri", {"Carlito", nullptr, nullptr}},
    {"Cambria", {"Caladea", nullptr, nullptr}},
    {"Symbol", {"Standard Symbols PS", nullptr, nullptr}},
};

} // namespace

const std::vector<std::string>& TScreen::GetFonts() {
    if (FFontsRead) return FFonts;
    FFontsRead = true;
    FFonts = GetInstalledFontFamilies();
    auto listed = [&](const std::string& Name) {
        return std::any_of(FFonts.begin(), FFonts.end(), [&](const std::string& F) { return SameText(F, Name); });
    };
    for (const TMetricAlias& a : MetricAliases) {
        if (listed(a.Name)) continue;
        std::string drawnWith = ResolveFontFamily(a.Name);
        for (const char* f : a.Families)
            if (f && SameText(drawnWith, f)) {
                FFonts.push_back(a.Name);
                break;
            }
    }
    std::sort(FFonts.begin(), FFonts.end(),
              [](const std::string& A, const std::string& B) { return CompareText(A, B) < 0; });
    return FFonts;
}

int TScreen::GetWidth() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::GetHeight() const { return GetSystemMetrics(SM_CYSCREEN); }
TRect TScreen::GetWorkAreaRect() const { return GetWorkArea(); }

void TScreen::AddForm(TCustomForm* Form) { FForms.push_back(Form); }

void TScreen::RemoveForm(TCustomForm* Form) {
    FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
    if (FActiveForm == Form) FActiveForm = nullptr;
    if (FActiveControl != nullptr && Form->ContainsControl(FActiveControl)) FActiveControl = nullptr;
}

} // namespace tess
