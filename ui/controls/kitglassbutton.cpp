#include "ui/controls/kitglassbutton.h"

#include "platform/classlib/parentbackground.h"
#include "platform/classlib/stdctrls.h"
#include "platform/sys/rect.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cmath>

namespace tess::kitglass {
namespace {

constexpr int SmoothAntiAlias = 4;
constexpr TColor FocusOutlineColor = 0x808080;

REAL F(int V) { return REAL(V); }
int Nearest(double V) { return int(std::nearbyint(V)); }

// A rectangle given as X, Y, width, height.
struct TShapeRect {
    int X, Y, W, H;
};
TShapeRect XYWH(const TRect& R) { return {R.left, R.top, R.right, R.bottom}; }

std::unique_ptr<TGPGraphicsPath> BodyPath(const TRect& R, TButtonShape Shape, TButtonDirection Dir, int Radius) {
    return Shape == TButtonShape::btsCurvedRectangle ? CreateCurvedRectPath(R, Dir) : CreateRoundRectPath(R, Radius);
}

void DrawOutline(TGPGraphics& G, TGPGraphicsPath* Path, TColor Color) {
    TGPPen pen(ColorToARGB(Color), 1);
    G.DrawPath(&pen, Path);
}

} // namespace

// Rectangles passed to the path builders are X, Y, width, height packed into a TRect.
std::unique_ptr<TGPGraphicsPath> CreateRoundRectPath(const TRect& R, int Radius) {
    auto [x, y, w, h] = XYWH(R);
    auto p = std::make_unique<TGPGraphicsPath>();
    int r = std::max(0, Radius);
    if (r == 0) {
        p->AddLine(F(x), F(y), F(x + w), F(y));
        p->AddLine(F(x + w), F(y), F(x + w), F(y + h));
        p->AddLine(F(x + w), F(y + h), F(x), F(y + h));
    } else {
        p->AddArc(F(x), F(y), F(2 * r), F(2 * r), 180, 90);
        p->AddLine(F(x + r), F(y), F(x + w - r), F(y));
        p->AddArc(F(x + w - 2 * r), F(y), F(2 * r), F(2 * r), 270, 90);
        p->AddLine(F(x + w), F(y + r), F(x + w), F(y + h - r));
        p->AddArc(F(x + w - 2 * r), F(y + h - 2 * r), F(2 * r), F(2 * r), 0, 90);
        p->AddLine(F(x + w - r), F(y + h), F(x + r), F(y + h));
        p->AddArc(F(x), F(y + h - 2 * r), F(2 * r), F(2 * r), 90, 90);
        p->AddLine(F(x), F(y + h - r), F(x), F(y + r));
    }
    p->CloseFigure();
    return p;
}

std::unique_ptr<TGPGraphicsPath> CreateCurvedRectPath(const TRect& R, TButtonDirection Direction) {
    auto [x, y, w, h] = XYWH(R);
    auto p = std::make_unique<TGPGraphicsPath>();
    if (Direction == TButtonDirection::bdLeft) {
        p->AddArc(F(x), F(y), F(h), F(h), 90, 180);
        p->AddLine(F(x + h), F(y), F(x + w), F(y));
        TGPPoint pts[] = {MakePoint(x + w, y), MakePoint(x + w - h / 6, y + h / 4),
                          MakePoint(Nearest(x + w - h / 4.7), y + h / 2), MakePoint(x + w - h / 6, y + 3 * h / 4),
                          MakePoint(x + w, y + h)};
        p->AddCurve(pts, 5);
        p->AddLine(F(x + h), F(y + h), F(x + w), F(y + h));
    } else {
        TGPPoint pts[] = {MakePoint(x, y), MakePoint(x + h / 6, y + h / 4), MakePoint(Nearest(x + h / 4.85), y + h / 2),
                          MakePoint(x + h / 6, y + 3 * h / 4), MakePoint(x, y + h)};
        p->AddCurve(pts, 5);
        p->AddLine(F(x), F(y + h), F(x + w - h), F(y + h));
        p->AddArc(F(x + w - h), F(y), F(h), F(h), 90, -180);
        p->AddLine(F(x + w - h), F(y), F(x), F(y));
    }
    p->CloseFigure();
    return p;
}

std::unique_ptr<TGPGraphicsPath> CreateTopRoundRectPath(const TRect& R, int Radius) {
    auto [x, y, w, h] = XYWH(R);
    auto p = std::make_unique<TGPGraphicsPath>();
    int r = std::max(0, Radius);
    if (r > 0) p->AddArc(F(x), F(y), F(2 * r), F(2 * r), 180, 90);
    p->AddLine(F(x + r), F(y), F(x + w - r), F(y));
    if (r > 0) p->AddArc(F(x + w - 2 * r), F(y), F(2 * r), F(2 * r), 270, 90);
    p->AddLine(F(x + w), F(y + r), F(x + w), F(y + h));
    p->AddLine(F(x + w), F(y + h), F(x), F(y + h));
    p->AddLine(F(x), F(y + h), F(x), F(y + r));
    p->CloseFigure();
    return p;
}

std::unique_ptr<TGPGraphicsPath> CreateHalfCurvedRectPath(const TRect& R, TButtonDirection Direction) {
    auto [x, y, w, h] = XYWH(R);
    auto p = std::make_unique<TGPGraphicsPath>();
    if (Direction == TButtonDirection::bdLeft) {
        p->AddArc(F(x), F(y), F(2 * h), F(2 * h), 180, 90);
        p->AddLine(F(x + h), F(y), F(x + w), F(y));
        TGPPoint pts[] = {MakePoint(x + w, y), MakePoint(x + w - h / 3, y + h / 2),
                          MakePoint(Nearest(x + w - h / 2.35), y + h)};
        p->AddCurve(pts, 3);
    } else {
        int ex = Nearest(x + h / 2.35);
        TGPPoint pts[] = {MakePoint(x, y), MakePoint(x + h / 3, y + h / 2), MakePoint(ex, y + h)};
        p->AddCurve(pts, 3);
        p->AddLine(F(ex), F(y + h), F(x + w - h), F(y + h));
        p->AddArc(F(x + w - 2 * h), F(y), F(2 * h), F(2 * h), 0, -90);
    }
    p->CloseFigure();
    return p;
}

TGPRectF GlowEllipseRect(const TRect& R) {
    double w = R.right - R.left, h = R.bottom - R.top;
    return MakeRect(REAL(R.left - 0.35 * w), REAL(R.top - 0.15 * h), REAL(1.7 * w), REAL(2.3 * h));
}

std::string GlassCaptionText(const std::string& Caption) {
    std::string out;
    out.reserve(Caption.size());
    for (size_t i = 0; i < Caption.size(); ++i) {
        if (Caption[i] == '\\' && i + 1 < Caption.size() && (Caption[i + 1] == 'n' || Caption[i + 1] == 'N')) {
            out += '\n';
            ++i;
        } else {
            out += Caption[i];
        }
    }
    return out;
}

// ---------------------------------------------------------------- the control

TKitGlassButton::TKitGlassButton(TComponent* AOwner)
    : TCustomControl(AOwner), FHoverTimer(std::make_unique<TTimer>(nullptr)),
      FOfficeHint(std::make_unique<TKitHintInfo>()) {
    FHoverTimer->SetEnabled(false);
    FHoverTimer->SetInterval(GlassHoverInterval);
    FHoverTimer->SetOnTimer([this](TObject*) { HoverTimer(); });
    GetFont()->SetName("Tahoma");
    SetTabStop(false);
    SetBounds(GetLeft(), GetTop(), 100, 32);
}

TKitGlassButton::~TKitGlassButton() {
    FHoverTimer->SetEnabled(false);
    HideShortCutHint();
}

void TKitGlassButton::ShowShortCutHint() {
    if (GetParent() == nullptr) return;
    if (!FShortCutHintWindow) {
        FShortCutHintWindow = std::make_unique<TShortCutHintWindow>(nullptr);
        FShortCutHintWindow->SetVisible(false);
    }
    TShortCutHintWindow& w = *FShortCutHintWindow;
    w.SetText(ShortCutHint);
    TPoint p = ClientToScreen(TPoint{0, 0});
    int hw = w.GetWidth(), hh = w.GetHeight(), W = GetWidth(), H = GetHeight();
    int left = w.GetLeft(), top = w.GetTop();
    switch (ShortCutHintPos) {
    case TShortCutHintPos::shpLeft: left = p.x - hw / 2, top = p.y + (H - hh) / 2; break;
    case TShortCutHintPos::shpTop: left = p.x + (W - hw) / 2, top = p.y - hh / 2; break;
    case TShortCutHintPos::shpRight: left = p.x + W - hw / 2, top = p.y + (H - hh) / 2; break;
    case TShortCutHintPos::shpBottom: left = p.x + (W - hw) / 2, top = p.y + H - hh / 2; break;
    default: break;
    }
    w.SetBounds(left, top, hw, hh);
    w.SetVisible(true);
}

void TKitGlassButton::HideShortCutHint() {
    if (!FShortCutHintWindow) return;
    FShortCutHintWindow->SetVisible(false);
    FShortCutHintWindow.reset();
}

void TKitGlassButton::SetCornerRadius(int Value) {
    if (Value < 0 || Value == FCornerRadius) return;
    FCornerRadius = Value;
    Invalidate();
}

void TKitGlassButton::SetGroupIndex(int Value) {
    if (Value == FGroupIndex) return;
    FGroupIndex = Value;
    NotifyGroup();
}

void TKitGlassButton::Loaded() {
    TCustomControl::Loaded();
    if (FLoadedDown != FDown) SetDown(FLoadedDown);
}

void TKitGlassButton::SetDown(bool Value) {
    if (GetComponentState() & csLoading) FLoadedDown = Value;
    if (FGroupIndex == 0 && Style == TKitToolButtonStyle::tasButton) Value = false;
    if (Style == TKitToolButtonStyle::tasCheck) {
        FDown = Value;
        FState = Value ? TGlassState::gsPressed : TGlassState::gsUp;
        Repaint();
        return;
    }
    if (Value == FDown || (FDown && !AllowAllUp)) return;
    FDown = Value;
    if (Value) {
        if (FState == TGlassState::gsUp) Invalidate();
        FState = TGlassState::gsDown;
        NotifyGroup();
    } else {
        FState = TGlassState::gsUp;
        Repaint();
    }
}

void TKitGlassButton::NotifyGroup() {
    if (FGroupIndex == 0 || GetParent() == nullptr) return;
    TMessage m{};
    m.Msg = CM_BUTTONPRESSED;
    m.WParam = WPARAM(FGroupIndex);
    m.LParam = reinterpret_cast<LPARAM>(this);
    GetParent()->Broadcast(m);
}

bool TKitGlassButton::Inside(int X, int Y) const {
    return X >= 0 && X < const_cast<TKitGlassButton*>(this)->GetClientWidth() && Y >= 0 &&
           Y <= const_cast<TKitGlassButton*>(this)->GetClientHeight();
}

void TKitGlassButton::UpdateHotState() {
    if (!GetEnabled()) return;
    POINT p{};
    GetCursorPos(p);
    TWinControl* under = FindControl(WindowFromPoint(p));
    Perform(under == this ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, 0);
}

void TKitGlassButton::HoverTimer() {
    POINT p{};
    GetCursorPos(p);
    TPoint c = ScreenToClient(TPoint{p.x, p.y});
    if (RectContains(GetClientRect(), c)) return;
    FHoverTimer->SetEnabled(false);
    FHot = false;
    if (GetEnabled()) Invalidate();
}

void TKitGlassButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != TMouseButton::mbLeft || !GetEnabled() || (GetComponentState() & csDesigning)) return;
    FMouseDown = true;
    if (!FDown) {
        FState = TGlassState::gsPressed;
        Invalidate();
    }
    if (Style == TKitToolButtonStyle::tasCheck) {
        FState = TGlassState::gsPressed;
        Repaint();
    }
    if (GetTabStop() && CanFocus()) SetFocus();
    FTracking = true;
}

void TKitGlassButton::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    if (GetComponentState() & csDesigning) return;
    if (FTracking) {
        TGlassState wanted = FDown ? TGlassState::gsDown : TGlassState::gsUp;
        if (Inside(X, Y)) wanted = FDown ? TGlassState::gsDown : TGlassState::gsPressed;
        if (Style == TKitToolButtonStyle::tasCheck && FDown) wanted = TGlassState::gsPressed;
        if (wanted != FState) {
            FState = wanted;
            Invalidate();
        }
    } else if (!FHot) {
        UpdateHotState();
    }
}

void TKitGlassButton::LeftButtonUp(int X, int Y) {
    FMouseDown = false;
    Invalidate();
    if (!FTracking) return;
    FTracking = false;
    bool inside = Inside(X, Y);
    if (FGroupIndex == 0) {
        FState = TGlassState::gsUp;
        FHot = false;
        if (Style == TKitToolButtonStyle::tasCheck) {
            SetDown(!FDown);
            FState = TGlassState::gsUp;
        }
        if (inside && FState != TGlassState::gsPressed && FState != TGlassState::gsDown) Invalidate();
    } else if (inside) {
        SetDown(!FDown);
        if (FDown) Repaint();
    } else {
        if (FDown) FState = TGlassState::gsDown;
        Repaint();
    }
    UpdateHotState();
}

void TKitGlassButton::KeyPress(char& Key) {
    TCustomControl::KeyPress(Key);
    if (Key == ' ') Click();
}

void TKitGlassButton::DoEnter() {
    Invalidate();
    TCustomControl::DoEnter();
}

void TKitGlassButton::DoExit() {
    Invalidate();
    TCustomControl::DoExit();
}

bool TKitGlassButton::GlowShown() const {
    return FMouseDown || FDown || FState == TGlassState::gsPressed || FState == TGlassState::gsDown;
}

bool TKitGlassButton::FocusOutlineShown() { return ShowFocusRect && HandleAllocated() && GetFocus() == GetHandle(); }

void TKitGlassButton::WndProc(TMessage& Message) {
    bool designing = (GetComponentState() & csDesigning) != 0;
    switch (Message.Msg) {
    case WM_ERASEBKGND: Message.Result = 1; return; // Paint draws the parent's background
    case WM_LBUTTONUP:
        if (!designing) {
            int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
            LeftButtonUp(x, y);
        }
        TCustomControl::WndProc(Message);
        Invalidate();
        return;
    case CM_BUTTONPRESSED: {
        auto* sender = reinterpret_cast<TKitGlassButton*>(Message.LParam);
        if (int(Message.WParam) != FGroupIndex || sender == this || sender == nullptr) return;
        if (sender->FDown && FDown) {
            FDown = false;
            FState = TGlassState::gsUp;
            Invalidate();
        }
        AllowAllUp = sender->AllowAllUp;
        return;
    }
    case CM_MOUSEENTER:
        TCustomControl::WndProc(Message);
        if (!designing && !FHot) {
            FHot = true;
            FHoverTimer->SetEnabled(true);
            if (OnMouseEnter) OnMouseEnter(this);
        }
        return;
    case CM_MOUSELEAVE:
        TCustomControl::WndProc(Message);
        FHoverTimer->SetEnabled(false);
        if (FHot) {
            FHot = false;
            if (OnMouseLeave) OnMouseLeave(this);
        }
        return;
    case CM_DIALOGKEY:
        if (Message.WParam == VK_RETURN && FFocused && KeyDataToShiftState(Message.LParam) == 0 && CanFocus()) {
            Click();
            Message.Result = 1;
            return;
        }
        break;
    case CM_DIALOGCHAR:
        if (IsAccel(WORD(Message.WParam), GetCaption()) && CanFocus()) {
            Click();
            Message.Result = 1;
            return;
        }
        break;
    case CN_COMMAND:
        if (HIWORD(Message.WParam) == 0) Click();
        break;
    case CM_FOCUSCHANGED: FFocused = reinterpret_cast<TControl*>(Message.LParam) == this; break;
    case CM_HINTSHOW:
        // WParam 1 makes it a command: LParam 1 shows the shortcut hint, 0 hides it.
        if (Message.WParam == 1) {
            if (Message.LParam == 1) ShowShortCutHint();
            else if (Message.LParam == 0) HideShortCutHint();
            Message.Result = 1;
            return; // the small LParam is no hint record for the inherited handling
        }
        break;
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED: Invalidate(); break;
    default: break;
    }
    TCustomControl::WndProc(Message);
}

// ---------------------------------------------------------------- painting

void TKitGlassButton::Paint() {
    if (!GetEnabled()) {
        FState = TGlassState::gsDisabled;
        FTracking = false;
    } else if (FState == TGlassState::gsDisabled) {
        FState = FDown && FGroupIndex != 0 ? TGlassState::gsDown : TGlassState::gsUp;
    }
    if (Style == TKitToolButtonStyle::tasCheck && FDown) FState = TGlassState::gsPressed;
    TCanvas* c = GetCanvas();
    if (c == nullptr || c->GetHandle() == nullptr) return;
    PaintParentBackground(this, c->GetHandle());
    DrawButton(c);
}

void TKitGlassButton::DrawButton(TCanvas* Canvas) {
    if (Canvas == nullptr || Canvas->GetHandle() == nullptr) return;
    {
        TGPGraphics g(Canvas->GetHandle());
        g.SetSmoothingMode(SmoothAntiAlias);
        DrawGlass(g);
    }
    DrawButtonContent(Canvas, FocusOutlineShown());
}

void TKitGlassButton::DrawGlass(TGPGraphics& G) {
    int W = GetClientWidth(), H = GetClientHeight();
    TRect frame{0, 0, W - 1, H - 1};
    TRect inner{1, 1, W - 3, H - 3};
    {
        auto outer = BodyPath(frame, ButtonShape, ButtonDirection, FCornerRadius);
        DrawOutline(G, outer.get(), OuterBorderColor);
    }
    auto body = BodyPath(inner, ButtonShape, ButtonDirection, FCornerRadius);
    {
        // System colours resolved: a colour index read as red would tint clBtnFace red.
        TGPSolidBrush b(AlphaColorToARGB(127, BackColor));
        G.FillPath(&b, body.get());
    }
    if (GlowShown()) {
        TGPRegion clip(body.get());
        G.SetClip(&clip);
        TGPGraphicsPath glow;
        glow.AddEllipse(GlowEllipseRect(TRect{1, 1, W - 3, H - 3}));
        TGPPathGradientBrush b(&glow);
        b.SetCenterColor(AlphaColorToARGB(173, GlowColor));
        ARGB surround = AlphaColorToARGB(0, GlowColor);
        int n = 1;
        b.SetSurroundColors(&surround, n);
        G.FillPath(&b, &glow);
        G.ResetClip();
    }
    int half = (H - 3) / 2;
    if (W - 3 > 0 && half > 0) {
        TRect s{1, 1, W - 3, half + 1};
        auto shine = ButtonShape == TButtonShape::btsCurvedRectangle ? CreateHalfCurvedRectPath(s, ButtonDirection)
                                                                     : CreateTopRoundRectPath(s, FCornerRadius);
        TGPLinearGradientBrush b(MakeRect(1, 1, F(W - 4), F(half + 1)), AlphaColorToARGB(153, ShineColor),
                                 AlphaColorToARGB(51, ShineColor), LinearGradientModeVertical);
        G.FillPath(&b, shine.get());
    }
    DrawOutline(G, body.get(), InnerBorderColor);
}

void TKitGlassButton::DrawButtonContent(TCanvas* Canvas, bool Focus) {
    TRect r = GetClientRect();
    if (Focus) {
        TGPGraphics g(Canvas->GetHandle());
        g.SetSmoothingMode(SmoothAntiAlias);
        auto p = ButtonShape == TButtonShape::btsCurvedRectangle
                     ? CreateCurvedRectPath(TRect{r.left + 6, r.top + 5, r.right - 12, r.bottom - 10}, ButtonDirection)
                     : CreateRoundRectPath(TRect{r.left + 4, r.top + 4, r.right - 8, r.bottom - 8}, FCornerRadius - 2);
        DrawOutline(g, p.get(), FocusOutlineColor);
    }
    std::string text = ShowCaption ? GlassCaptionText(GetCaption()) : std::string();
    if (text.empty()) return;
    Canvas->SetFont(GetFont());
    if (!GetEnabled()) Canvas->GetFont()->SetColor(FocusOutlineColor);
    Canvas->GetBrush()->SetStyle(bsClear);
    RECT r0{r.left, r.top, r.right, r.bottom};
    UINT flags = DT_CENTER;
    switch (Layout) {
    case TButtonLayout::blGlyphLeftAdjusted: r0.left += 2; break;
    case TButtonLayout::blGlyphRightAdjusted: flags = DT_RIGHT; break;
    default: break;
    }
    RECT calc = r0;
    DrawText(Canvas->GetHandle(), text, &calc, flags | DT_CALCRECT);
    int t = calc.bottom - calc.top;
    RECT r1 = r0;
    if (Layout == TButtonLayout::blGlyphBottomAdjusted) r1.top = r1.bottom - t;
    else if (Layout != TButtonLayout::blGlyphTopAdjusted) r1.top = r0.top + (r0.bottom - r0.top - t) / 2;
    DrawText(Canvas->GetHandle(), text, &r1, flags);
}

} // namespace tess::kitglass
