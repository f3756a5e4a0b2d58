#include "ui/controls/kitglassbutton.h"

#include "platform/classlib/parentbackground.h"
#include "platform/classlib/stdctrls.h"
#include "platform/sys/rect.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

void DrawBackGroundSymbol(TGPGraphics& G, TBackGroundSymbol Symbol, ARGB Color, int W, int H) {
    const double w = W, h = H; // float expressions; the integer points use div
    TGPSolidBrush brush(Color);
    auto polygon = [&](std::initializer_list<TGPPoint> Points) {
        TGPGraphicsPath p;
        p.AddPolygon(Points.begin(), int(Points.size()));
        G.FillPath(&brush, &p);
    };
    auto box = [&](double X, double Y, double BW, double BH) {
        G.FillRectangleXYWH(&brush, REAL(X), REAL(Y), REAL(BW), REAL(BH));
    };
    auto arrow = [&](double X1, double Y1, double X2, double Y2) {
        TGPPen pen(Color, REAL(h / 4));
        pen.SetEndCap(LineCapArrowAnchor);
        G.DrawLineF(&pen, REAL(X1), REAL(Y1), REAL(X2), REAL(Y2));
    };
    auto speaker = [&](TGPPen& Pen) {
        int a = W / 2 - W / 6 - W / 15, b = W / 2 - W / 15, c = W / 5 + W / 2 - W / 15;
        TGPPoint pts[] = {
            MakePoint(a, H / 10 + H / 4), MakePoint(b, H / 10 + H / 4),     MakePoint(c, H / 4),
            MakePoint(c, 3 * H / 4),      MakePoint(b, 3 * H / 4 - H / 10), MakePoint(a, 3 * H / 4 - H / 10)};
        TGPGraphicsPath p;
        p.AddPolygon(pts, 6);
        G.DrawPath(&Pen, &p);
        double x = w / 2 - w / 15, y = h / 4 + h / 10 + w / 40;
        G.DrawLineF(&Pen, REAL(x), REAL(y), REAL(x), REAL(h - y));
    };
    using enum TBackGroundSymbol;
    switch (Symbol) {
    case bsArrowLeft: arrow(w - w / 5, h / 2, w / 8, h / 2); break;
    case bsArrowRight: arrow(w / 6, h / 2, w - w / 8, h / 2); break;
    case bsArrowUp: arrow(w / 2, h - h / 5, w / 2, h / 8); break;
    case bsArrowDown: arrow(w / 2, h / 5, w / 2, h - h / 8); break;
    case bsPlay: {
        int t = W / 20;
        polygon({MakePoint(t + W / 4, H / 4), MakePoint(t + W - W / 4, H / 2), MakePoint(t + W / 4, H - H / 4)});
        break;
    }
    case bsPause:
        box(w / 4, h / 4, (w / 2 - w / 10) / 2, h / 2);
        box(w / 2 + w / 20, h / 4, (w / 2 - w / 10) / 2, h / 2);
        break;
    case bsStop: box(w / 4 + w / 20, h / 4 + h / 20, w / 2 - w / 10, h / 2 - h / 10); break;
    case bsFastForward:
    case bsForward: {
        int t = Symbol == bsForward ? W / 12 : 0;
        polygon({MakePoint(t + W / 4, H / 4), MakePoint(t + W / 2, H / 2), MakePoint(t + W / 4, H - H / 4)});
        polygon({MakePoint(t + W / 2, H / 4), MakePoint(t + 3 * W / 4, H / 2), MakePoint(t + W / 2, H - H / 4)});
        if (Symbol == bsFastForward) box(3 * w / 4, h / 4, w / 12, h / 2);
        break;
    }
    case bsFastBackward:
    case bsBackward: {
        int t = Symbol == bsBackward ? W / 12 : 0;
        polygon({MakePoint(W / 4 - t, H / 2), MakePoint(W / 2 - t, H / 4), MakePoint(W / 2 - t, H - H / 4)});
        polygon({MakePoint(W / 2 - t, H / 2), MakePoint(3 * W / 4 - t, H / 4), MakePoint(3 * W / 4 - t, H - H / 4)});
        if (Symbol == bsFastBackward) box(w / 4 - w / 12, h / 4, w / 12, h / 2);
        break;
    }
    case bsSpeaker:
    case bsNoSpeaker: {
        TGPPen pen(Color, REAL(w / 20));
        speaker(pen);
        if (Symbol == bsNoSpeaker)
            G.DrawLineF(&pen, REAL(Nearest(w / 2 - w / 3.5 - w / 15)), REAL(3 * h / 4 - h / 10),
                        REAL(w / 2 + w / 3 - w / 15), REAL(h / 4 + h / 12 + w / 40));
        break;
    }
    case bsRecord: {
        double d = std::min(w, h) / 2;
        G.FillEllipse(&brush, REAL((w - d) / 2), REAL((h - d) / 2), REAL(d), REAL(d));
        break;
    }
    case bsNone: break;
    }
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
    : TCustomControl(AOwner), FPicture(std::make_unique<TGDIPPicture>()),
      FPictureDown(std::make_unique<TGDIPPicture>()), FPictureDisabled(std::make_unique<TGDIPPicture>()),
      FHoverTimer(std::make_unique<TTimer>(nullptr)), FOfficeHint(std::make_unique<TKitHintInfo>()) {
    FPicture->OnChange = [this](TObject*) { Invalidate(); };
    FPictureDisabled->OnChange = [this](TObject*) { Invalidate(); };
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
        DownChanged();
        FState = Value ? TGlassState::gsPressed : TGlassState::gsUp;
        Repaint();
        return;
    }
    if (Value == FDown || (FDown && !AllowAllUp)) return;
    FDown = Value;
    DownChanged();
    if (Value) {
        if (FState == TGlassState::gsUp) Invalidate();
        FState = TGlassState::gsDown;
        NotifyGroup();
    } else {
        FState = TGlassState::gsUp;
        Repaint();
    }
}

// ---------------------------------------------------------------- the action

TKitGlassButtonActionLink::TKitGlassButtonActionLink(TKitGlassButton* AClient)
    : TControlActionLink(AClient), FButton(AClient) {}

bool TKitGlassButtonActionLink::IsCheckedLinked() const {
    return TControlActionLink::IsCheckedLinked() && CustomAction()->GetChecked() == FButton->GetDown();
}

bool TKitGlassButtonActionLink::IsGroupIndexLinked() const {
    return FButton != nullptr && TControlActionLink::IsGroupIndexLinked() &&
           CustomAction()->GetGroupIndex() == FButton->GetGroupIndex();
}

void TKitGlassButtonActionLink::SetChecked(bool Value) {
    if (IsCheckedLinked()) FButton->SetDown(Value);
}

void TKitGlassButtonActionLink::SetGroupIndex(int Value) {
    if (IsGroupIndexLinked()) FButton->SetGroupIndex(Value);
}

TBasicAction* TKitGlassButton::GetAction() const { return FActionLink ? FActionLink->GetAction() : nullptr; }

void TKitGlassButton::SetAction(TBasicAction* Value) {
    if (Value == nullptr) {
        FActionLink.reset();
        ControlStyle &= ~TControlStyle(csActionClient);
        return;
    }
    if (!FActionLink) {
        FActionLink = std::make_unique<TKitGlassButtonActionLink>(this);
        FActionLink->OnChange = [this](TObject* Sender) { ActionChange(Sender, false); };
    }
    FActionLink->SetAction(Value);
    ControlStyle |= csActionClient;
    ActionChange(Value, HasState(csLoading));
}

void TKitGlassButton::ActionChange(TObject* Sender, bool CheckDefaults) {
    CopyActionToControl(this, dynamic_cast<TBasicAction*>(Sender), CheckDefaults);
    if (auto* a = dynamic_cast<TCustomAction*>(Sender); a != nullptr && (CheckDefaults || FGroupIndex == 0))
        SetGroupIndex(a->GetGroupIndex());
}

void TKitGlassButton::DownChanged() {
    if (auto* a = FActionLink ? dynamic_cast<TCustomAction*>(FActionLink->GetAction()) : nullptr) a->SetChecked(FDown);
}

void TKitGlassButton::Click() {
    // OnClick wins; without one the action runs.
    if (!OnClick && FActionLink && FActionLink->GetAction() != nullptr) {
        FActionLink->Execute();
        return;
    }
    TCustomControl::Click();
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
    TControl* under = FindDragTarget(TPoint{p.x, p.y}, false);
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
            DownChanged();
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
    if (ForceTransparent && GetParent() != nullptr) DrawOverlappingButtons(c);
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
    if (BackGroundSymbolColor != TColor(0x1FFFFFFF) && BackGroundSymbol != TBackGroundSymbol::bsNone)
        DrawBackGroundSymbol(G, BackGroundSymbol, AlphaColorToARGB(160, BackGroundSymbolColor), W - 1, H - 1);
    DrawOutline(G, body.get(), InnerBorderColor);
}

// Glass buttons of the same parent that overlap this one draw over the copy
// of the parent's background, so they show through a transparent button.
void TKitGlassButton::DrawOverlappingButtons(TCanvas* Canvas) {
    TWinControl* parent = GetParent();
    TRect mine = GetBoundsRect();
    // The parent's windowed children (the tab list also holds their own children).
    std::vector<TWinControl*> children;
    parent->GetTabOrderList(children);
    for (TWinControl* child : children) {
        auto* other = dynamic_cast<TKitGlassButton*>(child);
        if (other == nullptr || other == this || other->GetParent() != parent) continue;
        TRect theirs = other->GetBoundsRect();
        TRect overlap{};
        if (!IntersectRect(&overlap, &mine, &theirs)) continue;
        int w = overlap.right - overlap.left, h = overlap.bottom - overlap.top;
        TBitmap bmp;
        bmp.SetSize(other->GetWidth(), other->GetHeight());
        HDC dc = bmp.GetCanvas()->GetHandle();
        int ox = overlap.left - theirs.left, oy = overlap.top - theirs.top;
        int mx = overlap.left - mine.left, my = overlap.top - mine.top;
        BitBlt(dc, ox, oy, w, h, Canvas->GetHandle(), mx, my, SRCCOPY);
        other->DrawButton(bmp.GetCanvas());
        BitBlt(Canvas->GetHandle(), mx, my, w, h, bmp.GetCanvas()->GetHandle(), ox, oy, SRCCOPY);
    }
}

} // namespace tess::kitglass
