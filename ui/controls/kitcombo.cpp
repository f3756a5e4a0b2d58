#include "ui/controls/kitcombo.h"

#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/stdctrls.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/rect.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/sysversion.h"
#include "platform/window/controlmessages.h"
#include "platform/window/window.h"
#include "ui/controls/kitgradients.h"

namespace tess::kitcombo {

namespace {
constexpr uint32_t kVersion = (1u << 24) | (2u << 16) | (5u << 8) | 2u;
constexpr TColor kDisabledFrame = 0xB99D7F;
constexpr int CP_DROPDOWNBUTTON = 1;

void Frame(HDC DC, const RECT& R, TColor Color) {
    HBRUSH b = CreateSolidBrush(ColorToRGB(Color));
    FrameRect(DC, &R, b);
    DeleteObject(b);
}

int Half(int V) { return V / 2; }
} // namespace

int DropButtonState(bool Enabled, bool MouseDown, bool Dropped, bool Hot) {
    if (!Enabled) return 4;
    if (MouseDown && Dropped) return 3;
    if (!MouseDown && Hot && !Dropped) return 2;
    return 1;
}

TPoint LabelOrigin(TLabelPosition Position, const TRect& Combo, int w, int h, int tw, int m) {
    const int L = Combo.left, T = Combo.top, W = Combo.right - Combo.left, H = Combo.bottom - Combo.top;
    switch (Position) {
    case lpLeftTop: return {L - tw - m, T};
    case lpLeftCenter: return {L - tw - m, T + Half(H - h)};
    case lpLeftBottom: return {L - tw - m, T + H - h};
    case lpTopLeft: return {L, T - h - m};
    case lpBottomLeft: return {L, T + H + m};
    case lpLeftTopLeft: return {L - m, T};
    case lpLeftCenterLeft: return {L - m, T + Half(H - h)};
    case lpLeftBottomLeft: return {L - m, T + H - h};
    case lpTopCenter: return {L + Half(W - w), T - h - m};
    case lpBottomCenter: return {L + Half(W - w), T + H + m};
    }
    return {L, T};
}

TKitCustomCombo::TKitCustomCombo(TComponent* AOwner)
    : TCustomComboBox(AOwner), FVisualStyles(IsXPOrLater()),
      FThemesAvailable(GetModuleMajorVersion("COMCTL32.DLL") > 5), FLabelFont(std::make_unique<TFont>()) {
    FButtonWidth = GetSystemMetrics(SM_CXVSCROLL) + 2;
    FLabelFont->OnChange = [this](TObject*) { PlaceLabel(); };
}

TKitCustomCombo::~TKitCustomCombo() { FLabelFont->OnChange = nullptr; }

uint32_t TKitCustomCombo::GetVersionNumber() const { return kVersion; }

// Asked at each use: a style can be switched on or off while the combo lives.
bool TKitCustomCombo::IsThemed() const { return FThemesAvailable && ThemeActive(); }

std::string TKitCustomCombo::GetVersion() const {
    uint32_t v = GetVersionNumber();
    return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) +
           "." + std::to_string(v & 0xFF);
}

void TKitCustomCombo::SetColor(TColor Value) {
    if (HasState(csLoading)) FNormalColor = Value;
    TControl::SetColor(Value);
}

void TKitCustomCombo::SetEnabled(bool Value) {
    bool was = GetEnabled();
    if (FFlat && was != Value && !HasState(csLoading)) FlatEnabledChange(Value);
    TCustomComboBox::SetEnabled(Value);
    if (HasState(csLoading) || HasState(csDesigning) || was == Value) return;
    if (FLabel != nullptr && !FLabelAlwaysEnabled) {
        FLabel->SetEnabled(Value);
        PlaceLabel();
    }
}

// A flat combo shows its parent's colour while disabled.
void TKitCustomCombo::FlatEnabledChange(bool Enabling) {
    if (Enabling) {
        SetParentColor(FSavedParentColor);
        TControl::SetColor(FSavedColor);
    } else {
        FSavedParentColor = GetParentColor();
        FSavedColor = GetColor();
        SetParentColor(true);
    }
}

void TKitCustomCombo::SetVisible(bool Value) {
    TCustomComboBox::SetVisible(Value);
    if (FLabel != nullptr) FLabel->SetVisible(Value);
}

void TKitCustomCombo::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TCustomComboBox::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (!HasState(csDestroying)) PlaceLabel();
}

void TKitCustomCombo::SetParent(TWinControl* AParent) {
    TCustomComboBox::SetParent(AParent);
    if (FLabel != nullptr && !HasState(csDestroying)) {
        FLabel->SetParent(AParent);
        PlaceLabel();
    }
}

void TKitCustomCombo::SetFlat(bool Value) {
    if (Value == FFlat) return;
    FFlat = Value;
    SetCtl3D(!Value);
    if (FFlatParentColor && FFlat && GetParent() != nullptr) TControl::SetColor(GetParent()->GetColor());
    else TControl::SetColor(FNormalColor);
    Invalidate();
}

void TKitCustomCombo::SetEtched(bool Value) {
    if (Value == FEtched) return;
    FEtched = Value;
    Invalidate();
}

void TKitCustomCombo::SetButtonWidth(int Value) {
    if (Value < 14 || Value > 32) return;
    FButtonWidth = Value;
    Invalidate();
}

void TKitCustomCombo::SetDropWidth(int Value) {
    FDropWidth = Value;
    if (Value > 0) SetDroppedWidth(Value);
}

void TKitCustomCombo::SetFlatLineColor(TColor Value) {
    FFlatLineColor = Value;
    Invalidate();
}

void TKitCustomCombo::SetFlatParentColor(bool Value) {
    FFlatParentColor = Value;
    Invalidate();
}

std::string TKitCustomCombo::GetLabelCaption() const {
    return FLabel != nullptr ? FLabel->GetCaption() : std::string();
}

void TKitCustomCombo::SetLabelCaption(const std::string& Value) {
    if (FLabel == nullptr) {
        FLabel = new TLabel(this);
        FLabel->SetParent(GetParent());
        FLabel->SetFocusControl(this);
        FLabel->SetFont(FLabelFont.get());
        FLabel->SetParentFont(GetParentFont());
    }
    FLabel->SetCaption(Value);
    PlaceLabel();
}

void TKitCustomCombo::SetLabelAlwaysEnabled(bool Value) {
    FLabelAlwaysEnabled = Value;
    PlaceLabel();
}

void TKitCustomCombo::SetLabelTransparent(bool Value) {
    FLabelTransparent = Value;
    PlaceLabel();
}

void TKitCustomCombo::SetLabelMargin(int Value) {
    FLabelMargin = Value;
    PlaceLabel();
}

void TKitCustomCombo::SetLabelPosition(TLabelPosition Value) {
    FLabelPosition = Value;
    PlaceLabel();
}

void TKitCustomCombo::SetLabelFont(TFont* Value) { FLabelFont->Assign(Value); }

void TKitCustomCombo::PlaceLabel() {
    if (FLabel == nullptr) return;
    FLabel->SetTransparent(FLabelTransparent);
    if (!GetParentFont()) FLabel->SetFont(FLabelFont.get());
    // The caption's own width, as the label's canvas measures it.
    TBitmap probe;
    probe.SetSize(1, 1);
    probe.GetCanvas()->SetFont(FLabel->GetFont());
    int tw = probe.GetCanvas()->TextWidth(FLabel->GetCaption());
    TRect combo{GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight()};
    TPoint p = LabelOrigin(FLabelPosition, combo, FLabel->GetWidth(), FLabel->GetHeight(), tw, FLabelMargin);
    FLabel->SetBounds(p.x, p.y, FLabel->GetWidth(), FLabel->GetHeight());
    FLabel->SetVisible(GetVisible());
}

void TKitCustomCombo::Loaded() {
    TCustomComboBox::Loaded();
    PlaceLabel();
    if (FDropWidth > 0) SetDroppedWidth(FDropWidth);
    FSavedColor = FNormalColor;
    if (!FFlatParentColor || FFlat) TControl::SetColor(FNormalColor);
    if (FLabel != nullptr && !FLabelAlwaysEnabled) FLabel->SetEnabled(GetEnabled());
    FColorBeforeFocus = GetColor();
}

void TKitCustomCombo::DoEnter() {
    if (!HasState(csDesigning)) {
        FHasFocus = true;
        FColorBeforeFocus = GetColor();
        if (FFocusColor != clNone) SetColor(FFocusColor);
    }
    TCustomComboBox::DoEnter();
    Invalidate();
}

void TKitCustomCombo::DoExit() {
    FHasFocus = false;
    if (FFocusColor != clNone && FColorBeforeFocus != clNone) SetColor(FColorBeforeFocus);
    TCustomComboBox::DoExit();
    Invalidate();
}

void TKitCustomCombo::DropDown() {
    TCustomComboBox::DropDown();
    Invalidate();
}

void TKitCustomCombo::CloseUp() {
    TCustomComboBox::CloseUp();
    Invalidate();
    if (OnDropUp) OnDropUp(this);
}

void TKitCustomCombo::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomComboBox::MouseMove(Shift, X, Y);
    bool hot = X > GetWidth() - FButtonWidth && X < GetWidth();
    if (hot != FButtonHot) {
        FButtonHot = hot;
        Invalidate();
    }
}

// The flat look, the focus frame and the disabled frame, drawn over the
// window after the class has painted it.
void TKitCustomCombo::DrawFrame() {
    if (!HandleAllocated()) return;
    bool enabled = GetEnabled();
    if (enabled && !FFlat && FFocusBorderColor == clNone) return;
    HDC dc = GetWindowDC(GetHandle());
    if (dc == nullptr) return;
    TScopeGuard release([&] { ReleaseDC(GetHandle(), dc); });
    RECT r{0, 0, GetWidth(), GetHeight()};
    const int cw = GetClientWidth(), ch = GetClientHeight();
    if (!enabled && FThemesAvailable && !FDisabledBorder) {
        Frame(dc, r, kDisabledFrame);
        return;
    }
    if (FFocusBorderColor != clNone) {
        if (FHasFocus) Frame(dc, r, FFocusBorderColor);
        return;
    }
    bool active = !HasState(csDesigning) && (FMouseInside || FHasFocus) && FFocusBorder;
    TColor outer = active ? clBtnFace : (GetParent() != nullptr ? GetParent()->GetColor() : clBtnFace);
    if (active) {
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        Frame(dc, r, outer);
        r = RectInflate(r, -1, -1);
        Frame(dc, r, GetColor());
    } else {
        Frame(dc, r, outer);
        r = RectInflate(r, -1, -1);
        r.right -= GetSystemMetrics(SM_CXVSCROLL);
        Frame(dc, r, outer);
        r = RectInflate(r, -1, -1);
        Frame(dc, r, GetColor());
    }
    if (FFlat && FFlatLineColor != clNone) {
        HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(FFlatLineColor));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, 0, GetHeight() - 1, nullptr);
        LineTo(dc, GetWidth() - 20, GetHeight() - 1);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    // A themed drop button has its own edge.
    if (GetStyle() == csSimple || (FVisualStyles && IsThemed())) return;
    // The drop button: a flat arrow, raised or etched while the frame shows.
    RECT button{cw - FButtonWidth - 2, 0, GetWidth(), GetHeight()};
    button = RectInflate(button, -2, -2);
    // The arrow itself belongs to the body and stays as painted.
    ExcludeClipRect(dc, cw - FButtonWidth + 4, 4, cw - 4, ch - 4);
    bool shown = FMouseInside || FHasFocus;
    if (shown) {
        DrawEdge(dc, &button, FEtched ? EDGE_ETCHED : EDGE_RAISED, BF_RECT | (GetDroppedDown() ? UINT(BF_FLAT) : 0u));
    } else {
        RECT fill{button.left, button.top + 1, button.right - 1, button.bottom - 1};
        HBRUSH b = CreateSolidBrush(ColorToRGB(clBtnFace));
        FillRect(dc, &fill, b);
        DeleteObject(b);
    }
}

bool TKitCustomCombo::PaintsItself() {
    return FFlat || (FFocusBorderColor != clNone && FHasFocus) || (!GetEnabled() && IsThemed() && !FDisabledBorder);
}

void TKitCustomCombo::DrawDropButton(HDC DC) {
    const int cw = GetClientWidth(), ch = GetClientHeight();
    RECT r{cw - FButtonWidth, 0, GetWidth(), GetHeight()};
    r = RectInflate(r, -1, -1);
    bool enabled = GetEnabled();
    if (!IsThemed() || !DrawThemedDropButton(DC, r))
        DrawFrameControl(DC, &r, DFC_SCROLL,
                         enabled ? DFCS_SCROLLCOMBOBOX | DFCS_FLAT : DFCS_SCROLLCOMBOBOX | DFCS_INACTIVE);
    // The class's content must not paint over the button strip.
    ExcludeClipRect(DC, cw - FButtonWidth - 4, 0, cw + 2, ch);
}

// False when the style lacks the calls or the class: the classic button is drawn instead.
bool TKitCustomCombo::DrawThemedDropButton(HDC DC, const RECT& R) {
    const TThemeBinding& theme = ThemeBinding();
    if (!theme.OpenThemeData || !theme.DrawThemeBackground) return false;
    HTHEME data = theme.OpenThemeData(GetHandle(), L"combobox");
    if (data == nullptr) return false;
    const bool down = (GetKeyState(VK_LBUTTON) & 0x8000) != 0 || (GetKeyState(VK_RBUTTON) & 0x8000) != 0;
    const int state = DropButtonState(GetEnabled(), down, GetDroppedDown(), FButtonHot);
    theme.DrawThemeBackground(data, DC, CP_DROPDOWNBUTTON, state, &R, nullptr);
    if (theme.CloseThemeData) theme.CloseThemeData(data);
    return true;
}

// The body painted here: the client filled with the control's colour, the
// drop button, then the class's content into the same context.
void TKitCustomCombo::PaintBody(TMessage& Message) {
    HDC given = reinterpret_cast<HDC>(Message.WParam);
    PAINTSTRUCT ps;
    HDC dc = given != nullptr ? given : BeginPaint(GetHandle(), ps);
    if (dc == nullptr) return;
    TScopeGuard end([&] {
        if (given == nullptr) EndPaint(GetHandle(), ps);
    });
    int saved = SaveDC(dc);
    TScopeGuard restore([&] { RestoreDC(dc, saved); });
    if (GetStyle() != csSimple) {
        RECT client{0, 0, GetClientWidth(), GetClientHeight()};
        HBRUSH b = CreateSolidBrush(ColorToRGB(GetColor()));
        FillRect(dc, &client, b);
        DeleteObject(b);
        DrawDropButton(dc);
    }
    TMessage content = Message;
    content.WParam = reinterpret_cast<WPARAM>(dc);
    TCustomComboBox::WndProc(content);
    Message.Result = content.Result;
}

void TKitCustomCombo::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_PAINT:
        if (PaintsItself()) {
            PaintBody(Message);
            DrawFrame();
            return;
        }
        TCustomComboBox::WndProc(Message);
        DrawFrame();
        return;
    case WM_NCPAINT:
        TCustomComboBox::WndProc(Message);
        DrawFrame();
        return;
    case CM_MOUSEENTER:
        if (!FMouseInside && GetEnabled()) {
            FMouseInside = true;
            DrawFrame();
        }
        if (FAutoFocus && CanFocus()) SetFocus();
        // The themed button shows hot: the whole combo paints again.
        if (FVisualStyles && IsThemed()) Invalidate();
        break;
    case CM_MOUSELEAVE:
        if (FMouseInside && GetEnabled()) {
            FMouseInside = false;
            DrawFrame();
        }
        if (FButtonHot || (FVisualStyles && IsThemed())) {
            FButtonHot = false;
            Invalidate();
        }
        break;
    case CM_PARENTFONTCHANGED:
        TCustomComboBox::WndProc(Message);
        if (FLabel != nullptr && GetParentFont()) {
            FLabel->SetFont(GetFont());
            PlaceLabel();
        }
        return;
    default: break;
    }
    TCustomComboBox::WndProc(Message);
}

} // namespace tess::kitcombo
