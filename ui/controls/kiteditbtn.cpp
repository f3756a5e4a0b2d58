#include "ui/controls/kiteditbtn.h"

#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/sysversion.h"
#include "platform/window/controlmessages.h"

#include <algorithm>

namespace tess::kitedit {

// ---------------------------------------------------------------- TKitSpeedButton

TKitSpeedButton::TKitSpeedButton(TComponent* AOwner)
    : TSpeedButton(AOwner), FNewComCtl(GetModuleMajorVersion("COMCTL32.DLL") > 5) {}

bool TKitSpeedButton::IsThemed() const { return FNewComCtl && ThemeActive(); }

int TKitSpeedButton::ThemeState() const {
    if (!GetEnabled()) return 4;
    if (GetState() == TButtonState::bsDown || GetState() == TButtonState::bsExclusive || GetDown()) return 3;
    return FHot ? 2 : 1;
}

bool TKitSpeedButton::PaintThemedDropDown(HWND Holder) {
    const TThemeBinding& theme = ThemeBinding();
    if (!theme.OpenThemeData || !theme.DrawThemeBackground) return false;
    HTHEME data = theme.OpenThemeData(Holder, L"combobox");
    if (data == nullptr) return false;
    constexpr int CP_DROPDOWNBUTTON = 1;
    RECT r{-1 + 2, -1, GetWidth() + 1, GetHeight() + 1};
    theme.DrawThemeBackground(data, GetCanvas()->GetHandle(), CP_DROPDOWNBUTTON, ThemeState(), &r, nullptr);
    if (theme.CloseThemeData) theme.CloseThemeData(data);
    return true;
}

bool TKitSpeedButton::PaintThemedButton(HWND Holder, TFont* EditFont) {
    const TThemeBinding& theme = ThemeBinding();
    if (!theme.OpenThemeData || !theme.DrawThemeBackground) return false;
    TCanvas* c = GetCanvas();
    c->GetFont()->Assign(EditFont);
    const int w = GetWidth(), h = GetHeight();
    c->FillRect(TRect{0, 0, w, h});
    HTHEME data = theme.OpenThemeData(Holder, L"button");
    if (data == nullptr) return false;
    constexpr int BP_PUSHBUTTON = 1;
    RECT r{0, 0, w + 1, h + 1};
    theme.DrawThemeBackground(data, c->GetHandle(), BP_PUSHBUTTON, ThemeState(), &r, nullptr);
    if (theme.CloseThemeData) theme.CloseThemeData(data);
    const bool down = ThemeState() == 3;
    const int shift = down ? 1 : 0;
    const std::string caption = GetCaption();
    TBitmap* g = GetGlyph();
    bool glyph = g != nullptr && !g->GetEmpty();
    TRect inner{2, 2, w - 2, h - 2};
    int glyphRight = 0;
    if (glyph) {
        int gx = caption.empty() && g->GetWidth() < inner.right - inner.left
                     ? inner.left + (inner.right - inner.left - g->GetWidth()) / 2
                     : inner.left;
        int gy = g->GetHeight() < inner.bottom - inner.top ? inner.top + (inner.bottom - inner.top - g->GetHeight()) / 2
                                                           : inner.top;
        g->SetTransparent(true);
        c->Draw(gx + shift, gy + shift, g);
        glyphRight = gx + g->GetWidth();
    }
    if (!caption.empty()) {
        c->GetBrush()->SetStyle(bsClear);
        std::string text = caption;
        if (!glyph) {
            RECT tr{3 + shift, 1 + shift, w - 3 + shift, h - 1 + shift};
            DrawText(c->GetHandle(), text, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        } else {
            RECT tr{glyphRight + 2, 0, w, h - 2};
            DrawText(c->GetHandle(), text, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
    }
    return true;
}

void TKitSpeedButton::SetEtched(bool Value) {
    if (Value == FEtched) return;
    FEtched = Value;
    Invalidate();
}

void TKitSpeedButton::SetFocused(bool Value) {
    if (Value == FFocused) return;
    FFocused = Value;
    Invalidate();
}

void TKitSpeedButton::WndProc(TMessage& Message) {
    if (Message.Msg == CM_MOUSEENTER || Message.Msg == CM_MOUSELEAVE) {
        FHot = Message.Msg == CM_MOUSEENTER;
        Invalidate();
    }
    TSpeedButton::WndProc(Message);
}

void TKitSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == TMouseButton::mbLeft && GetEnabled()) FPressed = true;
    TSpeedButton::MouseDown(Button, Shift, X, Y);
}

// The button captures the mouse, so the release comes here wherever it is; it
// clicks whether or not it is over the button.
void TKitSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    bool click = FPressed && Button == TMouseButton::mbLeft;
    FPressed = false;
    TSpeedButton::MouseUp(Button, Shift, X, Y);
    if (click) {
        if (auto* holder = dynamic_cast<TEditButton*>(GetParent())) holder->ButtonClick();
    }
}

void TKitSpeedButton::Paint() {
    auto* holder = dynamic_cast<TEditButton*>(GetParent());
    auto* edit = holder != nullptr ? dynamic_cast<TKitEditBtn*>(holder->GetParent()) : nullptr;
    if (edit == nullptr) return TSpeedButton::Paint();
    const bool disabledLook = !edit->GetEnabled() || edit->GetReadOnly();
    TCanvas* c = GetCanvas();
    if (IsThemed()) {
        HWND h = holder->GetHandle();
        if (edit->GetButtonStyle() == bsDropDown ? PaintThemedDropDown(h) : PaintThemedButton(h, edit->GetFont()))
            return;
    }
    if (edit->GetButtonStyle() == bsButton && GetFlat()) {
        const bool down = GetState() == TButtonState::bsDown || GetDown();
        TRect r{0, 0, GetWidth(), GetHeight()};
        c->GetBrush()->SetColor(clBtnFace);
        c->FillRect(r);
        RECT e{0, 0, GetWidth() + 1, GetHeight() + 1};
        DrawEdge(c->GetHandle(), &e, FEtched ? EDGE_ETCHED : EDGE_RAISED, BF_RECT | (down ? UINT(BF_FLAT) : 0u));
        TBitmap* g = GetGlyph();
        if (g != nullptr && !g->GetEmpty()) {
            int x = (GetWidth() - g->GetWidth()) / 2 + (down ? 1 : 0);
            int y = (GetHeight() - g->GetHeight()) / 2 + (down ? 1 : 0);
            g->SetTransparent(true);
            c->Draw(x, y, g);
        }
        if (!GetCaption().empty()) {
            c->GetFont()->Assign(edit->GetFont());
            if (disabledLook) c->GetFont()->SetColor(clGray);
            c->GetBrush()->SetStyle(bsClear);
            RECT tr{3, 1, GetWidth() - 3, GetHeight() - 1};
            std::string text = GetCaption();
            DrawText(c->GetHandle(), text, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        return;
    }
    // Without a theme library: the class library's button, enabled with the edit.
    TSpeedButton::Paint();
    if (edit->GetButtonStyle() == bsDropDown) {
        c->GetPen()->SetColor(clBtnFace);
        c->MoveTo(GetWidth() - 2, 0);
        c->LineTo(0, 0);
        c->LineTo(0, GetHeight() - 1);
        c->GetPen()->SetColor(clWhite);
        c->MoveTo(GetWidth() - 3, 1);
        c->LineTo(1, 1);
        c->LineTo(1, GetHeight() - 2);
    }
}

// ---------------------------------------------------------------- TEditButton

TEditButton::TEditButton(TComponent* AOwner) : TWinControl(AOwner) {
    ControlStyle = (ControlStyle & ~(csAcceptsControls | csSetCaption)) | csFramed | csOpaque;
    FTabStop = false;
    FButton = new TKitSpeedButton(this);
    FButton->SetParent(this);
    FButton->SetCaption("");
    FButtonWidth = 16;
    SetBounds(0, 0, 16, 25);
}

void TEditButton::SetButtonWidth(int Value) {
    FButtonWidth = Value;
    SetBounds(GetLeft(), GetTop(), Value, GetHeight());
}

void TEditButton::SetBounds(int ALeft, int ATop, int, int AHeight) {
    TWinControl::SetBounds(ALeft, ATop, FButtonWidth, AHeight);
    if (FButton != nullptr) FButton->SetBounds(0, 0, FButtonWidth, AHeight);
}

void TEditButton::FitButton() {
    if (GetWidth() != FButtonWidth) SetBounds(GetLeft(), GetTop(), FButtonWidth, GetHeight());
    else if (FButton != nullptr) FButton->SetBounds(0, 0, FButtonWidth, GetHeight());
}

// A size the window system reports (a move of the window itself, an
// alignment) bypasses SetBounds; the holder still keeps its button width.
void TEditButton::WndProc(TMessage& Message) {
    TWinControl::WndProc(Message);
    if (Message.Msg == WM_SIZE && !HasState(csLoading)) FitButton();
}

void TEditButton::Loaded() {
    TWinControl::Loaded();
    FitButton();
}

void TEditButton::ButtonClick() {
    if (OnClick) OnClick(this);
    if (FocusControl != nullptr && FocusControl->CanFocus() && !FocusControl->Focused()) FocusControl->SetFocus();
    else if (GetTabStop() && CanFocus()) SetFocus();
}

void TEditButton::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FocusControl) FocusControl = nullptr;
    if (Operation == TOperation::opRemove && AComponent == FButton) FButton = nullptr;
}

// ---------------------------------------------------------------- TKitEditBtn

TKitEditBtn::TKitEditBtn(TComponent* AOwner) : TKitEdit(AOwner) {
    FButton = new TEditButton(this);
    FButton->SetBounds(0, 0, 17, 17);
    FButton->SetParent(this);
    FButton->FocusControl = this;
    // Through the virtual, so the folder and file edits' dialogs are reached.
    FButton->OnClick = [this](TObject*) { ClickButton(); };
    SetText("");
    ControlStyle &= ~csSetCaption;
    SetMargins(0, 18);
}

TKitEditBtn::~TKitEditBtn() = default;

void TKitEditBtn::Notification(TComponent* AComponent, TOperation Operation) {
    TKitEdit::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FButton) FButton = nullptr;
}

void TKitEditBtn::ClickButton() {
    if (OnClickBtn) OnClickBtn(this);
}

void TKitEditBtn::SetButtonWidth(int Value) {
    if (FButton == nullptr) return;
    FButton->SetButtonWidth(Value);
    SetMargins(0, Value + 3);
    if (FButton->HandleAllocated()) LayoutButton();
}

void TKitEditBtn::SetButtonHint(const std::string& Value) {
    if (Value == FButtonHint) return;
    FButtonHint = Value;
    FButton->Hint = Value;
    FButton->SetShowHint(!Value.empty());
}

void TKitEditBtn::SetButtonStyle(TButtonStyle Value) {
    FButtonStyle = Value;
    FButton->GetButton()->Invalidate();
}

void TKitEditBtn::SetEtched(bool Value) {
    if (Value == FEtched) return;
    FEtched = Value;
    FButton->GetButton()->SetEtched(Value);
}

// The edit's own flat look comes with the flat button; the width nudge makes
// the window lay the button out again in the new border.
void TKitEditBtn::SetFlat(bool Value) {
    if (Value == FFlat) return;
    FFlat = Value;
    FButton->GetButton()->SetFlat(Value);
    SetFlatStyle(Value);
    SetWidth(GetWidth() + 1);
    SetWidth(GetWidth() - 1);
    LayoutButton();
}

void TKitEditBtn::UpdateButtonEnabled() {
    if (FButton == nullptr) return;
    bool on = GetEnabled() && !GetReadOnly();
    FButton->SetEnabled(on);
    FButton->GetButton()->SetEnabled(on);
}

void TKitEditBtn::UpdateButtonFocused() {
    if (FButton == nullptr || !FFlat) return;
    bool hot = HasState(csDesigning) ? GetEnabled()
                                     : FMouseInside || (Screen != nullptr && Screen->GetActiveControl() == this);
    FButton->GetButton()->SetFocused(hot);
}

void TKitEditBtn::SetReadOnly(bool Value) {
    TKitEdit::SetReadOnly(Value);
    UpdateButtonEnabled();
}

void TKitEditBtn::SetEnabled(bool Value) {
    TKitEdit::SetEnabled(Value);
    UpdateButtonEnabled();
}

void TKitEditBtn::CreateWnd() {
    TKitEdit::CreateWnd();
    LayoutButton();
}

void TKitEditBtn::Loaded() {
    TKitEdit::Loaded();
    LayoutButton();
    UpdateButtonEnabled();
}

void TKitEditBtn::LayoutButton() {
    if (FButton == nullptr || FLayingOut) return;
    FLayingOut = true;
    struct Reset {
        bool& Flag;
        ~Reset() { Flag = false; }
    } reset{FLayingOut};
    // Least height: the font's character height and a quarter of the smaller of
    // it and the system font's.
    int fontH = 0, sysH = 0;
    if (HDC dc = CreateCompatibleDC(nullptr)) {
        TEXTMETRIC tm{};
        HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        if (GetTextMetrics(dc, &tm)) sysH = tm.tmHeight;
        SelectObject(dc, GetFont()->GetHandle());
        if (GetTextMetrics(dc, &tm)) fontH = tm.tmHeight;
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    int least = fontH + std::min(fontH, sysH > 0 ? sysH : fontH) / 4;
    if (GetHeight() < least) {
        SetHeight(least);
        FLayingOut = false;
        return LayoutButton();
    }
    const int bw = FButton->GetButtonWidth();
    // The class library's new-style controls are always on here; without
    // Ctl3D the button sits one pixel in from the edit's plain line border.
    if (GetCtl3D()) {
        const int b = FFlat ? 3 : GetBorderStyle() != TBorderStyle::bsNone ? 4 : 2;
        FButton->SetBounds(GetWidth() - bw - b, FFlat ? 2 : 0, bw, GetHeight() - b);
    } else {
        FButton->SetBounds(GetWidth() - bw - 2, 1, bw, GetHeight() - 2);
    }
    Invalidate();
}

void TKitEditBtn::KeyDown(WORD& Key, TShiftState Shift) {
    TKitEdit::KeyDown(Key, Shift);
    if (Key == VK_F4 && !(Shift & ssCtrl) && !(Shift & ssAlt)) {
        Key = 0;
        ClickButton();
    }
}

void TKitEditBtn::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_CHAR:
        // Copy stays available on a display-only edit.
        if (!EditorEnabled && !(Message.WParam == 3 && GetKeyState(VK_CONTROL) < 0)) return;
        break;
    case WM_CUT:
    case WM_PASTE:
        if (!EditorEnabled || GetReadOnly()) return;
        break;
    case WM_KEYDOWN:
        if (Message.WParam == VK_RETURN && GetKeyState(VK_CONTROL) < 0) {
            TKitEdit::WndProc(Message);
            if (HandleAllocated()) PostMessage(FHandle, WM_KEYDOWN, VK_UP, 0);
            return;
        }
        break;
    case CM_ENTER:
    case CM_EXIT:
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        if (Message.Msg == CM_MOUSEENTER || Message.Msg == CM_MOUSELEAVE) FMouseInside = Message.Msg == CM_MOUSEENTER;
        TKitEdit::WndProc(Message);
        UpdateButtonFocused();
        return;
    case WM_SIZE:
    case CM_CTL3DCHANGED:
        TKitEdit::WndProc(Message);
        LayoutButton();
        return;
    default: break;
    }
    TKitEdit::WndProc(Message);
}

// ---------------------------------------------------------------- glyph

std::unique_ptr<TBitmap> NewFolderGlyph() {
    // '.' background (the bottom-left pixel: transparent), 'k' outline,
    // 'y' folder face, 'w' highlight.
    static constexpr const char* Rows[11] = {
        "............", ".kkkk.......", "kwyyyk......", "kyyyykkkkkk.", "kyykkkkkkkkk", "kyk.wwwwwwwk",
        "kykwyyyyyyk.", "kkwyyyyyyyk.", "kwyyyyyyyk..", "kkkkkkkkkk..", "............",
    };
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetSize(12, 11);
    TCanvas* c = bmp->GetCanvas();
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 12; ++x) {
            TColor col = clOlive;
            switch (Rows[y][x]) {
            case 'k': col = clBlack; break;
            case 'y': col = clYellow; break;
            case 'w': col = clWhite; break;
            default: col = clOlive; break;
            }
            c->SetPixels(x, y, col);
        }
    }
    return bmp;
}

} // namespace tess::kitedit
