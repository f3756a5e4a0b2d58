// How the track bar paints itself, back to front: what lies behind it, its
// background, the label, the slider with its completed part, the ticks, the
// thumb, the step buttons and the focus frame. Gradients are stepped bands
// (80 for the background, 20 for the slider, 64 for the thumb); the glossy
// thumb is filled smoothly through GDI+.

#include "ui/controls/kittrackbar.h"

#include "platform/classlib/colors.h"
#include "platform/classlib/parentbackground.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/rect.h"
#include "platform/sys/scopeguard.h"
#include "ui/controls/gdipwrappers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace tess::kittrackbar {

namespace {
constexpr TColor kHighlight = 0xFFFFFF;
constexpr int kBackgroundSteps = 80, kSliderSteps = 20, kThumbSteps = 64;

bool Exists(const TRect& R) { return !(R.left == -1 && R.top == -1 && R.right == -1 && R.bottom == -1); }

int Channel(TColor C, int Shift) { return int((ColorToRGB(C) >> Shift) & 0xFF); }

// Fills a part plainly when one colour is set, with a gradient when both are.
// A part whose first colour is unset takes the second (or nothing), rather
// than painting with "no colour".
void FillPart(TCanvas* C, TColor First, TColor Second, TGradientDirection Dir, const TRect& R, int Steps) {
    if (RectIsEmpty(R)) return;
    if (First == clNone && Second == clNone) return;
    if (First == clNone || Second == clNone) {
        C->GetBrush()->SetStyle(bsSolid);
        C->GetBrush()->SetColor(First != clNone ? First : Second);
        C->FillRect(R);
        return;
    }
    DrawGradient(C, First, Second, Dir, R, Steps);
}

// Pictures draw transparent, at their own size or stretched over R.
void DrawPicture(TCanvas* C, TGDIPPicture* Picture, int X, int Y) {
    if (!Picture->ReadImageSize()) return;
    Picture->SetTransparent(true);
    C->Draw(X, Y, Picture);
}

void StretchPicture(TCanvas* C, TGDIPPicture* Picture, const TRect& R) {
    if (RectIsEmpty(R) || !Picture->ReadImageSize()) return;
    Picture->SetTransparent(true);
    C->StretchDraw(R, Picture);
}

// The first picture that is set, else the last.
TGDIPPicture* FirstSet(std::initializer_list<TGDIPPicture*> Pictures) {
    for (TGDIPPicture* p : Pictures)
        if (!p->GetEmpty()) return p;
    return *(Pictures.end() - 1);
}

// Escapements (tenths of a degree) of text running up and down the screen.
constexpr int kUpward = -2700, kDownward = -900;

// Turns the canvas font until the guard goes.
class TRotatedFont {
public:
    TRotatedFont(TCanvas* C, int Escapement) : FFont(C->GetFont()), FOld(FFont->GetOrientation()) {
        FFont->SetOrientation(Escapement);
    }
    ~TRotatedFont() { FFont->SetOrientation(FOld); }
    TRotatedFont(const TRotatedFont&) = delete;
    TRotatedFont& operator=(const TRotatedFont&) = delete;

private:
    TFont* FFont;
    int FOld;
};

// Clips the canvas to a region until the guard goes.
class TClip {
public:
    TClip(TCanvas* C, HRGN Rgn) : FDC(C->GetHandle()), FSaved(SaveDC(FDC)) {
        ExtSelectClipRgn(FDC, Rgn, RGN_AND);
        DeleteObject(Rgn);
    }
    ~TClip() { RestoreDC(FDC, FSaved); }
    TClip(const TClip&) = delete;
    TClip& operator=(const TClip&) = delete;

private:
    HDC FDC;
    int FSaved;
};

std::vector<POINT> ToPoints(const std::vector<TPoint>& P) { return {P.begin(), P.end()}; }

constexpr int SmoothAntiAlias = 4;

// One half of a glossy fill: a linear gradient C1..C2 in the mode of the same
// number, or for ggRadial a glow from the middle of the outer edge.
void FillGlossyHalf(TGPGraphics& G, const TRect& R, TColor C1, TColor C2, TGDIPGradient Mode, bool Upper) {
    TGPRectF r = MakeRect(REAL(R.left), REAL(R.top), REAL(R.right - R.left), REAL(R.bottom - R.top));
    if (r.Width <= 0 || r.Height <= 0) return;
    if (Mode != ggRadial) {
        TGPLinearGradientBrush b(r, ColorToARGB(C1), ColorToARGB(C2), int(Mode));
        G.FillRectangle(&b, r);
        return;
    }
    TGPSolidBrush base(ColorToARGB(Upper ? C1 : C2));
    G.FillRectangle(&base, r);
    TGPRectF e = r;
    if (Upper) e.Y -= r.Height / 2 - 2;
    TGPGraphicsPath ellipse;
    ellipse.AddEllipse(e);
    TGPPathGradientBrush b(&ellipse);
    b.SetCenterPoint(MakePointF(r.X + r.Width / 2, Upper ? r.Y : r.Y + r.Height));
    b.SetCenterColor(ColorToARGB(Upper ? C2 : C1));
    ARGB surround = ColorToARGB(Upper ? C1 : C2);
    int one = 1;
    b.SetSurroundColors(&surround, one);
    G.FillRectangle(&b, r);
}

// A closed rounded rectangle: corner arcs of radius Radius joined by the sides.
void AddRoundRect(TGPGraphicsPath& Path, REAL X, REAL Y, REAL W, REAL H, REAL Radius) {
    const REAL d = 2 * Radius;
    Path.AddArc(X, Y, d, d, 180, 90);
    Path.AddLine(X + Radius, Y, X + W - Radius, Y);
    Path.AddArc(X + W - d, Y, d, d, 270, 90);
    Path.AddLine(X + W, Y + Radius, X + W, Y + H - Radius);
    Path.AddArc(X + W - d, Y + H - d, d, d, 0, 90);
    Path.AddLine(X + W - Radius, Y + H, X + Radius, Y + H);
    Path.AddArc(X, Y + H - d, d, d, 90, 90);
    Path.AddLine(X, Y + H - Radius, X, Y + Radius);
    Path.CloseFigure();
}

void DrawRoundRectPath(TGPGraphics& G, int X, int Y, int W, int H, int Radius, TColor Color) {
    TGPGraphicsPath path;
    AddRoundRect(path, REAL(X), REAL(Y), REAL(W), REAL(H), REAL(Radius));
    TGPPen pen(ColorToARGB(Color), 1);
    G.DrawPath(&pen, &path);
}

// The border kinds of a glossy fill.
enum TGlossyBorder { gbCircular, gbRectangular, gbNone };

// The highlight outside and the border 1 pixel inside it: circles of the
// rectangle's extent along the bar, centred across it, or the rectangle itself.
void DrawGlossyBorder(TGPGraphics& G, const TRect& R, TGlossyBorder Kind, bool Horizontal, TColor Border,
                      TColor Highlight) {
    const int w = R.right - R.left, h = R.bottom - R.top;
    int x = R.left, y = R.top, sw = w, sh = h, radius = 0;
    if (Kind == gbCircular) {
        if (Horizontal) y = R.top + (h - w) / 2, sh = w, radius = w / 2;
        else x = R.left + (w - h) / 2, sw = h, radius = h / 2;
    } else if (Kind != gbRectangular) {
        return;
    }
    if (Highlight != clNone) DrawRoundRectPath(G, x, y, sw, sh, radius, Highlight);
    if (Border == clNone) return;
    if (Kind == gbCircular)
        DrawRoundRectPath(G, x + 1, y + 1, sw - 2, sh - 2, (Horizontal ? w - 2 : h - 2) / 2, Border);
    else DrawRoundRectPath(G, x, y, sw, sh, 0, Border);
}

// The glossy fill: the upper half Color..ColorTo, the lower ColorMirrorTo..
// ColorMirror, split top and bottom on either bar; then its border.
void DrawGlossy(TGPGraphics& G, const TRect& R, bool Horizontal, TColor C1, TColor C2, TColor M1, TColor M2,
                TGDIPGradient Gradient, TGDIPGradient GradientMirror, TColor Border, TColor Highlight,
                TGlossyBorder Kind) {
    G.SetSmoothingMode(SmoothAntiAlias);
    if (C1 != clNone && C2 != clNone && M1 != clNone && M2 != clNone) {
        int h = (R.bottom - R.top) / 2;
        FillGlossyHalf(G, {R.left, R.top + h - 1, R.right, R.bottom}, M2, M1, GradientMirror, false);
        FillGlossyHalf(G, {R.left, R.top, R.right, R.bottom - h + 1}, C1, C2, Gradient, true);
    }
    DrawGlossyBorder(G, R, Kind, Horizontal, Border, Highlight);
}

void DrawGlossy(TCanvas* C, const TRect& R, bool Horizontal, TColor C1, TColor C2, TColor M1, TColor M2,
                TGDIPGradient Gradient, TGDIPGradient GradientMirror, TColor Border = clNone, TColor Highlight = clNone,
                TGlossyBorder Kind = gbNone) {
    TGPGraphics g(C->GetHandle());
    DrawGlossy(g, R, Horizontal, C1, C2, M1, M2, Gradient, GradientMirror, Border, Highlight, Kind);
}

void Outline(TCanvas* C, const std::vector<TPoint>& P, TColor Color) {
    C->GetPen()->SetColor(Color);
    C->GetPen()->SetWidth(1);
    C->MoveTo(P.back().x, P.back().y);
    for (const TPoint& p : P) C->LineTo(p.x, p.y);
}
// The outline kind of the five-point and triangle shapes, by bar direction and
// tick side.
int OutlineKind(TThumbShape Shape, TTickMark Ticks, bool Horizontal) {
    if (Shape == tsTriangleLeft) return Horizontal ? 0 : 2;
    if (Shape == tsTriangleRight) return Horizontal ? 1 : 3;
    static constexpr int kHorizontal[] = {3, 2, 5}, kVertical[] = {1, 0, 4}; // by TTickMark
    return (Horizontal ? kHorizontal : kVertical)[Ticks];
}
} // namespace

std::vector<TPoint> CornerShapeOutline(TThumbShape Shape, TTickMark Ticks, bool Horizontal, const TRect& Box) {
    const int L = Box.left, T = Box.top, R = Box.right - 1, B = Box.bottom - 1;
    const int hw = (Box.right - Box.left) / 2, hh = (Box.bottom - Box.top) / 2;
    int k = OutlineKind(Shape, Ticks, Horizontal);
    if (Shape == tsPointerLeftUp && k <= 1) {
        Shape = tsPointerRightUp;
        k = 1 - k;
    }
    if (Shape == tsPointerLeftUp && k == 4) Shape = tsPointerRightUp;
    if (Shape == tsTriangle || Shape == tsTriangleLeft || Shape == tsTriangleRight) {
        switch (k) {
        case 0: return {{L, B}, {L, T}, {R, T + hh}};
        case 1: return {{L, T + hh}, {R, T}, {R, B}};
        case 2: return {{L, B}, {L + hw, T}, {R, B}};
        case 3: return {{L, T}, {R, T}, {L + hw, B}};
        default: return {{L, T + hh}, {L + hw, T}, {R, T + hh}, {L + hw, B}};
        }
    }
    if (Shape == tsPointerRightUp) {
        switch (k) {
        case 0: return {{L, T}, {R, T}, {R, B}, {L + hh, B}};
        case 1: return {{L, T}, {R, T}, {R - hh, B}, {L, B}};
        case 2: return {{L, T + hw}, {R, T}, {R, B}, {L, B}};
        case 3: return {{L, T}, {R, T}, {R, B}, {L, B - hw}};
        case 4: return {{L, T}, {R, T}, {R - hh, B}, {L + hh, B}};
        default: return {{L, T + hw}, {R, T}, {R, B}, {L, B - hw}};
        }
    }
    switch (k) { // tsPointerLeftUp, kinds 2, 3 and 5
    case 2: return {{L, T}, {R, T + hw}, {R, B}, {L, B}};
    case 3: return {{L, T}, {R, T}, {R, B - hw}, {L, B}};
    default: return {{L, T}, {R, T + hw}, {R, B - hw}, {L, B}};
    }
}

TColor BlendColor(TColor Color1, TColor Color2, int Percent) {
    if (Percent >= 100) return Color1;
    if (Percent <= 0) return Color2;
    double p = Percent / 100.0;
    auto mix = [&](int Shift) {
        return int(std::lround(p * Channel(Color1, Shift) + (1 - p) * Channel(Color2, Shift))) & 0xFF;
    };
    return TColor(mix(0) | (mix(8) << 8) | (mix(16) << 16));
}

void Draw3DFrame(TCanvas* Canvas, const TRect& R, bool Sunken, TColor Light, TColor Dark) {
    if (!Sunken) std::swap(Light, Dark);
    const int L = R.left, T = R.top, Rt = R.right, B = R.bottom;
    // Lines that include both their ends.
    auto across = [&](int X0, int X1, int Y) {
        Canvas->MoveTo(X0, Y);
        Canvas->LineTo(X1 + 1, Y);
    };
    auto down = [&](int X, int Y0, int Y1) {
        Canvas->MoveTo(X, Y0);
        Canvas->LineTo(X, Y1 + 1);
    };
    Canvas->GetPen()->SetWidth(1);
    Canvas->GetPen()->SetColor(Dark);
    if (B - T > 2) down(L, T, B - 2);
    across(L, Rt - 2, T);
    down(Rt - 2, T, B - 2);
    across(L, Rt - 2, B - 2);
    Canvas->GetPen()->SetColor(Light);
    across(L + 1, Rt - 1, B - 1);
    down(Rt - 1, T + 1, B - 1);
    down(L + 1, T + 1, B - 1);
    across(L + 1, Rt - 1, T + 1);
}

void DrawStepGradient(TCanvas* Canvas, TColor Color1, TColor Color2, bool Horizontal, const TRect& R, int Steps) {
    Steps = std::max(1, Steps);
    int r1 = Channel(Color1, 0), g1 = Channel(Color1, 8), b1 = Channel(Color1, 16);
    int r2 = Channel(Color2, 0), g2 = Channel(Color2, 8), b2 = Channel(Color2, 16);
    double w = (Horizontal ? R.right - 1 - R.left : R.bottom - 1 - R.top) / double(Steps);
    Canvas->GetBrush()->SetStyle(bsSolid);
    for (int i = 0; i < Steps; ++i) {
        auto ch = [&](int A, int B) { return int(std::lround(A + i * double(B - A) / Steps)) & 0xFF; };
        TColor c = TColor(ch(r1, r2) | (ch(g1, g2) << 8) | (ch(b1, b2) << 16));
        int a = int(std::lround(i * w)), b = int(std::lround(i * w + w)) + 1;
        TRect band = Horizontal ? TRect{R.left + a, R.top, std::min(R.right, R.left + b), R.bottom}
                                : TRect{R.left, R.top + a, R.right, std::min(R.bottom, R.top + b)};
        Canvas->GetBrush()->SetColor(c);
        Canvas->FillRect(band);
    }
}

void DrawGradient(TCanvas* Canvas, TColor Color1, TColor Color2, TGradientDirection Direction, const TRect& R,
                  int Steps) {
    switch (Direction) {
    case gdHorizontal: DrawStepGradient(Canvas, Color1, Color2, true, R, Steps); break;
    case gdVertical: DrawStepGradient(Canvas, Color1, Color2, false, R, Steps); break;
    case gdHorizontalInOut: {
        int mid = R.left + (R.right - R.left) / 2;
        DrawStepGradient(Canvas, Color1, Color2, true, {R.left, R.top, mid, R.bottom}, Steps);
        DrawStepGradient(Canvas, Color2, Color1, true, {mid, R.top, R.right, R.bottom}, Steps);
        break;
    }
    case gdVerticalInOut: {
        int mid = R.top + (R.bottom - R.top) / 2;
        DrawStepGradient(Canvas, Color1, Color2, false, {R.left, R.top, R.right, mid}, Steps);
        DrawStepGradient(Canvas, Color2, Color1, false, {R.left, mid, R.right, R.bottom}, Steps);
        break;
    }
    }
}

void TCustomTrackBar::Paint() {
    TCanvas* c = GetCanvas();
    if (FTransparent) PaintParentBackground(this, c->GetHandle());
    DrawBackground(c);
    if (IsRating()) {
        DrawRating(c);
        return;
    }
    DrawLabel(c);
    DrawSlider(c);
    DrawTicks(c);
    DrawThumb(c);
    DrawButtons(c);
    if (Focused() && ShowFocus) {
        c->GetPen()->SetStyle(psAlternate);
        c->GetPen()->SetColor(clBlack);
        c->GetBrush()->SetStyle(bsClear);
        c->Rectangle(0, 0, GetWidth(), GetHeight());
        c->GetPen()->SetStyle(psSolid);
    }
}

void TCustomTrackBar::DrawBackground(TCanvas* C) {
    bool on = GetEnabled();
    TColor first = on ? GetColor() : ColorDisabled, second = on ? FColorTo : ColorDisabledTo;
    TColor frame = on ? FBorderColor : BorderColorDisabled;
    TRect client{0, 0, GetWidth(), GetHeight()};
    TGDIPPicture* picture = on ? FBackGround.get() : FirstSet({FBackGroundDisabled.get(), FBackGround.get()});
    if (!picture->GetEmpty()) {
        if (FBackGroundStretched) StretchPicture(C, picture, client);
        else DrawPicture(C, picture, 0, 0);
    } else if (!FTransparent) {
        FillPart(C, first, second, FDirection, client, kBackgroundSteps);
    }
    if (frame != clNone && FFrameWidth >= 1) {
        C->GetPen()->SetColor(frame);
        C->GetPen()->SetWidth(FFrameWidth);
        C->GetBrush()->SetStyle(bsClear);
        C->Rectangle(client);
        C->GetPen()->SetWidth(1);
    }
}

void TCustomTrackBar::DrawLabel(TCanvas* C) {
    TRect r = GetLabelRect();
    if (!Exists(r)) return;
    C->SetFont(FTrackLabel->GetFont());
    C->GetBrush()->SetStyle(bsClear);
    TLabelPosition lp = FTrackLabel->GetPosition();
    UINT align = (lp == lpTopLeft || lp == lpBottomLeft)     ? DT_LEFT
                 : (lp == lpTopRight || lp == lpBottomRight) ? DT_RIGHT
                                                             : DT_CENTER;
    bool bottom = lp == lpBottomCenter || lp == lpBottomLeft || lp == lpBottomRight;
    std::string text = GetLabelText();
    if (Horizontal()) {
        RECT rr = r;
        DrawText(C->GetHandle(), text, &rr, DT_SINGLELINE | align | (bottom ? DT_BOTTOM : DT_VCENTER));
        return;
    }
    // A vertical bar reads its label upward; "left" is the low end.
    int tw = C->TextWidth(text);
    int y = align == DT_LEFT ? r.bottom : align == DT_RIGHT ? r.top + tw : r.bottom - (r.bottom - r.top - tw) / 2;
    TRotatedFont rotated(C, kUpward);
    C->TextOut(r.left + 3, y, text);
}

void TCustomTrackBar::DrawSlider(TCanvas* C) {
    TRect s = GetSliderRect();
    if (!Exists(s)) return;
    bool on = GetEnabled();
    const TTrackBarSlider& sl = *GetSlider();
    TColor border = on ? sl.GetBorderColor() : sl.GetBorderColorDisabled();
    TColor color = on ? sl.GetColor() : sl.GetColorDisabled(), colorTo = on ? sl.GetColorTo() : sl.GetColorDisabledTo();
    TColor done = on ? sl.GetColorCompleted() : sl.GetColorCompletedDisabled();
    TColor doneTo = on ? sl.GetColorCompletedTo() : sl.GetColorCompletedDisabledTo();
    TGDIPPicture* picture = on ? sl.GetPicture() : FirstSet({sl.GetPictureDisabled(), sl.GetPicture()});
    TGDIPPicture* donePicture = on ? sl.GetPictureCompleted() : sl.GetPictureCompletedDisabled();
    // A part shows its picture when one is set, else its colours.
    auto paintPart = [&](TGDIPPicture* Picture, TColor First, TColor Second, const TRect& Part) {
        if (Picture->GetEmpty()) {
            FillPart(C, First, Second, sl.GetDirection(), Part, kSliderSteps);
        } else if (sl.GetPictureStretched()) {
            StretchPicture(C, Picture, Part);
        } else if (!RectIsEmpty(Part)) {
            TClip clip(C, CreateRectRgn(Part.left, Part.top, Part.right, Part.bottom));
            DrawPicture(C, Picture, s.left, s.top);
        }
    };
    TRect rest = s;
    {
        std::unique_ptr<TClip> clip;
        if (sl.GetRounded() && picture->GetEmpty())
            clip = std::make_unique<TClip>(C, CreateRoundRectRgn(s.left, s.top, s.right + 1, s.bottom + 1, 7, 7));
        if (done != clNone || !donePicture->GetEmpty()) {
            TRect t = GetThumbRect();
            int m = FThumb->GetWidth() / 2;
            TRect completed = s;
            if (Horizontal()) {
                completed.right = FPosition == FMin ? s.left : FPosition == FMax ? s.right : t.left + m;
                rest.left = std::max(s.left, completed.right - 1);
                if (FPosition == FMax) rest.left = s.right;
            } else {
                completed.top = FPosition == FMin ? s.bottom : FPosition == FMax ? s.top : t.top + m;
                rest.bottom = std::min(s.bottom, completed.top + 1);
                if (FPosition == FMax) rest.bottom = s.top;
            }
            paintPart(donePicture, done, doneTo, completed);
        }
        paintPart(picture, color, colorTo, rest);
    }
    if (border == clNone) return;
    C->GetBrush()->SetStyle(bsClear);
    C->GetPen()->SetWidth(1);
    if (sl.GetRounded()) {
        C->GetPen()->SetColor(border);
        RoundRect(C->GetHandle(), s.left, s.top, s.right, s.bottom, 7, 7);
        if (sl.GetBorder3D()) {
            C->GetPen()->SetColor(kHighlight);
            RoundRect(C->GetHandle(), s.left + 1, s.top + 1, s.right - 1, s.bottom - 1, 7, 7);
        }
    } else if (sl.GetBorder3D()) {
        Draw3DFrame(C, s, true, BlendColor(border, kHighlight, 10), border);
    } else {
        C->GetPen()->SetColor(border);
        C->Rectangle(s);
    }
}

void TCustomTrackBar::DrawTicks(TCanvas* C) {
    const TTrackBarTick& tk = *FTickMark;
    if (tk.GetSize() <= 0 || tk.GetStyle() != tsAuto || IsInert()) return;
    TRect track = GetTrackRect();
    TRect top = GetTopTickRect(), bottom = GetBottomTickRect();
    if (tk.GetShowText()) {
        if (Exists(top)) (Horizontal() ? top.top : top.left) += FTickTextHeight;
        if (Exists(bottom)) (Horizontal() ? bottom.bottom : bottom.right) -= FTickTextHeight;
    }
    double d = double((Horizontal() ? track.right - track.left : track.bottom - track.top) - FThumb->GetWidth()) /
               (FMax - FMin);
    TColor color = GetEnabled() ? tk.GetColor() : tk.GetColorDisabled();
    C->GetPen()->SetWidth(1);
    C->GetBrush()->SetStyle(bsClear);
    C->SetFont(tk.GetFont());
    for (int i = FMin; i <= FMax; ++i) {
        int o = int((i - FMin) * d);
        for (int side = 0; side < 2; ++side) {
            const TRect& r = side == 0 ? top : bottom;
            if (!Exists(r)) continue;
            int len = tk.GetSize();
            TColor lineColor = color, textColor = tk.GetFont()->GetColor();
            std::string text;
            bool draw = true;
            TPoint at =
                Horizontal() ? TPoint{r.left + o, r.top} : TPoint{side == 0 ? r.left : r.right - len, r.bottom - o};
            if (OnDrawTick)
                OnDrawTick(this, C, at, i, side == 0 ? tmTopLeft : tmBottomRight, len, lineColor, textColor, text,
                           draw);
            else if (tk.GetShowText()) text = std::to_string(i);
            if (tk.GetShowImageAtThumbOnly() && i != FPosition) draw = false;
            if (tk.GetShowImageAtSteps() > 1 && i % tk.GetShowImageAtSteps() != 0) draw = false;
            if (!draw) continue;
            C->GetPen()->SetColor(lineColor);
            C->GetFont()->SetColor(textColor);
            if (FTickImages != nullptr && FTickImages->GetCount() > 0) {
                int image = i < FTickImages->GetCount() ? i : 0;
                int iw = FTickImages->GetWidth(), ih = FTickImages->GetHeight();
                if (Horizontal()) FTickImages->Draw(C, r.left + o - iw / 2, r.top, image, GetEnabled());
                else
                    FTickImages->Draw(C, side == 0 ? r.left : r.right - len, r.bottom - o - ih / 2, image,
                                      GetEnabled());
            } else if (Horizontal()) {
                int x = r.left + o;
                int y0 = side == 0 ? r.top : r.bottom - len;
                C->MoveTo(x, y0);
                C->LineTo(x, y0 + len);
                if (tk.GetLine3D()) {
                    C->GetPen()->SetColor(BlendColor(lineColor, kHighlight, 10));
                    C->MoveTo(x + 1, y0);
                    C->LineTo(x + 1, y0 + len);
                }
            } else {
                int y = r.bottom - o;
                int x0 = side == 0 ? r.left : r.right - len;
                C->MoveTo(x0, y);
                C->LineTo(x0 + len, y);
                if (tk.GetLine3D()) {
                    C->GetPen()->SetColor(BlendColor(lineColor, kHighlight, 10));
                    C->MoveTo(x0, y - 1);
                    C->LineTo(x0 + len, y - 1);
                }
            }
            // The value's text, with lines or pictures alike.
            if (text.empty()) continue;
            if (Horizontal()) {
                int tw = C->TextWidth(text);
                int ty = side == 0 ? r.top + FTickTextMargin - FTickTextHeight : r.bottom + FTickTextMargin;
                C->TextOut(r.left + o - tw / 2, ty, text);
            } else if (tk.GetRotateFontVert()) {
                // Left texts read upward, right texts downward, each facing its ticks.
                int tw = C->TextWidth(text);
                int y = r.bottom - o;
                TRotatedFont rotated(C, side == 0 ? kUpward : kDownward);
                if (side == 0) C->TextOut(r.left + FTickTextMargin - FTickTextHeight, y + tw / 2, text);
                else C->TextOut(r.right + FTickTextHeight, y - tw / 2, text);
            } else {
                int tx =
                    side == 0 ? r.left - FTickTextMargin - C->TextWidth(text) : r.left + tk.GetSize() + FTickTextMargin;
                C->TextOut(tx, r.bottom - o - FTickTextHeight / 2, text);
            }
        }
    }
}

void TCustomTrackBar::DrawThumb(TCanvas* C) {
    const TTrackBarThumb& th = *FThumb;
    if (th.GetSize() < 1) return;
    if (!th.GetShowAtMinMax() && (FPosition == FMin || FPosition == FMax)) return;
    TRect R = GetThumbRect();
    TColor border = th.GetBorderColor(), c1 = th.GetColor(), c2 = th.GetColorTo(), m1 = th.GetColorMirror(),
           m2 = th.GetColorMirrorTo();
    if (FThumbDown)
        border = th.GetBorderColorDown(), c1 = th.GetColorDown(), c2 = th.GetColorDownTo(), m1 = th.ColorMirrorDown,
        m2 = th.ColorMirrorDownTo;
    else if (FThumbHot)
        border = th.GetBorderColorHot(), c1 = th.GetColorHot(), c2 = th.GetColorHotTo(), m1 = th.ColorMirrorHot,
        m2 = th.ColorMirrorHotTo;
    if (!GetEnabled())
        border = th.GetBorderColorDisabled(), c1 = th.GetColorDisabled(), c2 = th.GetColorDisabledTo(),
        m1 = th.GetColorMirrorDisabled(), m2 = th.GetColorMirrorDisabledTo();
    TGDIPPicture* picture = th.GetPicture();
    if (FThumbDown) picture = FirstSet({th.GetPictureDown(), picture});
    else if (FThumbHot) picture = FirstSet({th.GetPictureHot(), picture});
    if (!GetEnabled()) picture = FirstSet({th.GetPictureDisabled(), picture});
    if (!picture->GetEmpty()) {
        DrawPicture(C, picture, R.left, R.top);
        return;
    }
    if (th.GetShape() == tsLine) {
        int c = Horizontal() ? R.left + (R.right - R.left) / 2 : R.top + (R.bottom - R.top) / 2;
        const TColor lines[] = {c2, c1, BlendColor(c1, kHighlight, 60), BlendColor(c1, kHighlight, 10)};
        for (int k = 0; k < 4; ++k) {
            C->GetPen()->SetColor(lines[k]);
            if (Horizontal()) C->MoveTo(c - 1 + k, R.top), C->LineTo(c - 1 + k, R.bottom);
            else C->MoveTo(R.left, c - 1 + k), C->LineTo(R.right, c - 1 + k);
        }
        return;
    }
    const TThumbShape shape = th.GetShape();
    if (shape == tsRectangle || shape == tsRoundRect || shape == tsRound) {
        DrawRoundedThumb(C, R, border, c1, c2, m1, m2);
        return;
    }
    // The outline: the pointer's rectangle with a tip toward each tick side.
    std::vector<TPoint> outline;
    TTickMark tm = FTickMark->GetPosition();
    bool tipTop = tm == tmTopLeft || tm == tmBoth, tipBottom = tm == tmBottomRight || tm == tmBoth;
    if (th.GetShape() == tsPointer && Horizontal()) {
        int e = (R.right - R.left) / 2;
        outline.push_back({R.left, tipTop ? R.top + e : R.top});
        if (tipTop) outline.push_back({R.left + e, R.top});
        outline.push_back({R.right - 1, tipTop ? R.top + e : R.top});
        outline.push_back({R.right - 1, tipBottom ? R.bottom - 1 - e : R.bottom - 1});
        if (tipBottom) outline.push_back({R.left + e, R.bottom - 1});
        outline.push_back({R.left, tipBottom ? R.bottom - 1 - e : R.bottom - 1});
    } else if (th.GetShape() == tsPointer) {
        int e = (R.bottom - R.top) / 2;
        outline.push_back({tipTop ? R.left + e : R.left, R.top});
        outline.push_back({tipBottom ? R.right - 1 - e : R.right - 1, R.top});
        if (tipBottom) outline.push_back({R.right - 1, R.top + e});
        outline.push_back({tipBottom ? R.right - 1 - e : R.right - 1, R.bottom - 1});
        outline.push_back({tipTop ? R.left + e : R.left, R.bottom - 1});
        if (tipTop) outline.push_back({R.left, R.top + e});
    } else {
        outline = CornerShapeOutline(th.GetShape(), tm, Horizontal(), R);
    }
    std::vector<POINT> pts = ToPoints(outline);
    if (c1 != clNone) {
        // The outline's own points: the region takes the pixels the fill may
        // cover, the outline passes draw the edge over it.
        std::vector<POINT> edge = pts;
        for (POINT& q : edge) {
            if (q.x == R.right - 1) q.x = R.right;
            if (q.y == R.bottom - 1) q.y = R.bottom;
        }
        HRGN rgn = CreatePolygonRgn(edge.data(), int(edge.size()), WINDING);
        TClip clip(C, rgn);
        if (c2 == clNone) {
            FillPart(C, c1, clNone, gdVertical, R, 1);
        } else if (m1 == clNone || m2 == clNone || th.GetShape() >= tsPointerLeftUp) {
            DrawGradient(C, c1, c2, TGradientDirection(th.GetGradient()), R, kThumbSteps);
        } else {
            DrawGlossy(C, R, Horizontal(), c1, c2, m1, m2, th.GetGradient(), th.GetGradientMirror());
        }
    }
    // The five-point and triangle shapes always show their highlight pass.
    const bool corner = th.GetShape() >= tsPointerLeftUp;
    if (border == clNone && !corner) return;
    C->GetPen()->SetWidth(1);
    C->GetBrush()->SetStyle(bsClear);
    // Passes following the outline inward: highlight, border, and on the
    // pointer highlight again.
    auto inset = [&](int k) {
        std::vector<TPoint> p = outline;
        int cx = R.left + (R.right - R.left) / 2, cy = R.top + (R.bottom - R.top) / 2;
        for (TPoint& q : p) {
            q.x += q.x < cx ? k : q.x > cx ? -k : 0;
            q.y += q.y < cy ? k : q.y > cy ? -k : 0;
        }
        return p;
    };
    Outline(C, inset(0), kHighlight);
    if (border != clNone) Outline(C, inset(1), border);
    if (!corner) {
        Outline(C, inset(2), kHighlight);
        // The grip line across the bar.
        C->GetPen()->SetColor(border);
        DrawGripLine(C, R, 3);
        return;
    }
    // A short grip in the highlight beside one in the border colour.
    C->GetPen()->SetColor(kHighlight);
    DrawGripLine(C, Horizontal() ? RectOffset(R, 1, 0) : RectOffset(R, 0, 1), 3);
    if (border == clNone) return;
    C->GetPen()->SetColor(border);
    DrawGripLine(C, R, 3);
}

// The grip line across the thumb, in the pen's colour: half the thumb's
// thickness, less Shorten on a vertical bar (2 across a horizontal one).
void TCustomTrackBar::DrawGripLine(TCanvas* C, const TRect& R, int Shorten) {
    if (Horizontal()) {
        int x = R.left + (R.right - R.left) / 2, len = (R.bottom - R.top) / 2 - 2;
        int y = R.top + (R.bottom - R.top - len) / 2;
        C->MoveTo(x, y);
        C->LineTo(x, y + len);
    } else {
        int y = R.top + (R.bottom - R.top) / 2, len = (R.right - R.left) / 2 - Shorten;
        int x = R.left + (R.right - R.left - len) / 2;
        C->MoveTo(x, y);
        C->LineTo(x + len, y);
    }
}

// The rectangle, the rounded rectangle and the round thumb: a rounded region
// filled like the other shapes, its edge drawn with the same rounding.
void TCustomTrackBar::DrawRoundedThumb(TCanvas* C, const TRect& R, TColor Border, TColor C1, TColor C2, TColor M1,
                                       TColor M2) {
    const TThumbShape shape = FThumb->GetShape();
    const int corner = shape == tsRound ? FThumb->GetSize() / 2 : shape == tsRoundRect ? 8 : 1;
    if (C1 != clNone) {
        TClip clip(C, CreateRoundRectRgn(R.left, R.top, R.right + 1, R.bottom + 1, corner, corner));
        if (C2 == clNone) {
            FillPart(C, C1, clNone, gdVertical, R, 1);
        } else if (M1 == clNone || M2 == clNone) {
            DrawGradient(C, C1, C2, TGradientDirection(FThumb->GetGradient()), R, kThumbSteps);
        } else {
            // The smooth fill keeps to the shape's own rounded outline (its
            // corners no wider than the thumb allows); the round thumb's border
            // comes with it.
            TGPGraphics g(C->GetHandle());
            const int w = R.right - R.left, h = R.bottom - R.top;
            const int radius = shape == tsRound ? FThumb->GetSize() / 2 : shape == tsRoundRect ? 8 : 1;
            TGPGraphicsPath outline;
            AddRoundRect(outline, REAL(R.left), REAL(R.top), REAL(w), REAL(h),
                         REAL(std::min(radius, std::min(w, h) / 2)));
            TGPRegion region(&outline);
            g.SetClip(&region);
            if (shape == tsRound)
                DrawGlossy(g, R, Horizontal(), C1, C2, M1, M2, FThumb->GetGradient(), FThumb->GetGradientMirror(),
                           Border, kHighlight, gbCircular);
            else
                DrawGlossy(g, {R.left, R.top, R.right - 1, R.bottom - 1}, Horizontal(), C1, C2, M1, M2,
                           FThumb->GetGradient(), FThumb->GetGradientMirror(), clNone, clNone, gbNone);
            g.ResetClip();
        }
    }
    if (Border == clNone) return;
    C->GetPen()->SetWidth(1);
    C->GetBrush()->SetStyle(bsClear);
    if (shape == tsRound) {
        // The centre dot.
        int cx = R.left + (R.right - R.left) / 2 + 1, cy = R.top + (R.bottom - R.top) / 2 + 1;
        C->GetBrush()->SetStyle(bsSolid);
        C->GetBrush()->SetColor(Border);
        C->GetPen()->SetColor(Border);
        C->RoundRect(cx - 2, cy - 2, cx + 2, cy + 2, 5, 5);
        return;
    }
    auto edge = [&](int Inset, TColor Color) {
        C->GetPen()->SetColor(Color);
        C->RoundRect(R.left + Inset, R.top + Inset, R.right - Inset, R.bottom - Inset, corner, corner);
    };
    edge(0, kHighlight);
    edge(1, Border);
    if (shape == tsRectangle) {
        C->GetPen()->SetColor(kHighlight);
        C->GetBrush()->SetStyle(bsClear);
        C->Rectangle(R.left + 2, R.top + 2, R.right - 2, R.bottom - 2);
    }
    C->GetPen()->SetColor(Border);
    DrawGripLine(C, R, 2);
}

void TCustomTrackBar::DrawButtons(TCanvas* C) {
    if (!FButtons->GetVisible()) return;
    DrawButton(C, GetMinButtonRect(), FMinButtonDown, FMinButtonHot, false);
    DrawButton(C, GetMaxButtonRect(), FMaxButtonDown, FMaxButtonHot, true);
}

// A step button: a glossy circle (clipped to it, with a light rim inside the
// border) or a glossy rectangle, and the minus or plus glyph.
void TCustomTrackBar::DrawButton(TCanvas* C, const TRect& R, bool Down, bool Hot, bool Plus) {
    const TTrackBarButtons& b = *FButtons;
    TColor border = b.GetBorderColor(), c1 = b.GetColor(), c2 = b.GetColorTo(), m1 = b.ColorMirror,
           m2 = b.ColorMirrorTo;
    if (Down)
        border = b.GetBorderColorDown(), c1 = b.GetColorDown(), c2 = b.GetColorDownTo(), m1 = b.ColorMirrorDown,
        m2 = b.ColorMirrorDownTo;
    else if (Hot)
        border = b.GetBorderColorHot(), c1 = b.GetColorHot(), c2 = b.GetColorHotTo(), m1 = b.ColorMirrorHot,
        m2 = b.ColorMirrorHotTo;
    if (RectIsEmpty(R)) return;
    TGDIPPicture* picture = Plus ? b.GetMaxPicture() : b.GetMinPicture();
    if (Down) picture = FirstSet({Plus ? b.GetMaxPictureDown() : b.GetMinPictureDown(), picture});
    else if (Hot) picture = FirstSet({Plus ? b.GetMaxPictureHot() : b.GetMinPictureHot(), picture});
    if (!picture->GetEmpty()) {
        if (Horizontal()) {
            TClip clip(C, CreateRectRgn(R.left, R.top, R.right, R.bottom));
            DrawPicture(C, picture, R.left, R.top);
        } else {
            // A tall Max picture stands on the button's lower edge.
            picture->ReadImageSize();
            int top = Plus && picture->GetHeight() > b.GetSize() ? R.bottom - picture->GetHeight() : R.top;
            DrawPicture(C, picture, R.left, top);
        }
        return;
    }
    TColor light = border != clNone ? BlendColor(border, kHighlight, 30) : clNone;
    {
        TGPGraphics g(C->GetHandle());
        g.SetSmoothingMode(SmoothAntiAlias);
        if (b.GetShape() == bsRound) {
            // The strip of a circle's square across the button, clipped to the circle.
            const int size = b.GetSize();
            TRect strip = Horizontal() ? TRect{R.left, R.top + (R.bottom - R.top - size) / 2, R.right, 0}
                                       : TRect{R.left + (R.right - R.left - size) / 2, R.top, 0, R.bottom};
            if (Horizontal()) strip.bottom = strip.top + size;
            else strip.right = strip.left + size;
            const int x = strip.left, y = strip.top;
            TGPGraphicsPath circle;
            AddRoundRect(circle, REAL(x), REAL(y), REAL(size), REAL(size), REAL(size / 2));
            TGPRegion clip(&circle);
            g.SetClip(&clip);
            DrawGlossy(g, strip, Horizontal(), c1, c2, m1, m2, b.GetGradient(), b.GetGradientMirror(), border, light,
                       gbCircular);
            g.ResetClip();
        } else {
            DrawGlossy(g, R, Horizontal(), c1, c2, m1, m2, b.GetGradient(), b.GetGradientMirror(), border, light,
                       gbRectangular);
        }
    }
    // The glyph: a bar 4 pixels thick, outlined in the fill colour with two
    // lines in the border colour; the plus adds the crossing bar.
    int cx = R.left + (R.right - R.left) / 2, cy = R.top + (R.bottom - R.top) / 2;
    int half = std::max(2, b.GetSize() / 4);
    auto bar = [&](bool Across) {
        TRect g = Across ? TRect{cx - half, cy - 2, cx + half, cy + 2} : TRect{cx - 2, cy - half, cx + 2, cy + half};
        C->GetBrush()->SetStyle(bsClear);
        C->GetPen()->SetColor(c1 != clNone ? c1 : kHighlight);
        C->Rectangle(g);
        C->GetBrush()->SetStyle(bsSolid);
        C->GetBrush()->SetColor(border != clNone ? border : clBlack);
        C->FillRect({g.left + 1, g.top + 1, g.right - 1, g.bottom - 1});
    };
    bool minusAcross = Horizontal() || !b.GetRotateText();
    bar(minusAcross);
    if (Plus) bar(!minusAcross);
}

void TCustomTrackBar::DrawRating(TCanvas* C) {
    FRateActive->SetTransparent(true);
    FRateInActive->SetTransparent(true);
    for (int v = FMin + 1; v <= FMax; ++v) {
        TRect r = GetRatingItemRect(v);
        if (!Exists(r) || r.left <= 0 || r.bottom <= 0) continue;
        C->Draw(r.left, r.top, v <= FPosition ? FRateActive.get() : FRateInActive.get());
    }
}

void TCustomTrackBar::ApplyStyle(int Style) {
    GetSlider()->SetOffset(10);
    // Presets are drawn looks: every picture of the parts goes.
    for (TGDIPPicture* p :
         {GetSlider()->GetPicture(), GetSlider()->GetPictureCompleted(), GetSlider()->GetPictureDisabled(),
          GetSlider()->GetPictureCompletedDisabled(), FTickMark->GetPicture(), FTickMark->GetPictureDisabled(),
          FThumb->GetPicture(), FThumb->GetPictureDisabled(), FThumb->GetPictureDown(), FThumb->GetPictureHot()})
        if (!p->GetEmpty()) p->Assign(nullptr);
    GetSlider()->SetPictureStretched(false);
    FTickMark->SetPosition(tmBottomRight);
    FThumb->SetShape(tsPointer);
    FButtons->SetSpacing(2);
    struct TSet {
        TColor Color, ColorTo, Mirror, MirrorTo, Border;
    };
    struct TStyle {
        TSet Thumb, Buttons;
        TColor Slider;
    };
    static constexpr TStyle kStyles[] = {
        {{0xEEDBC8, 0xF6DDC9, 0xEDD4C0, 0xF7E1D0, 0xE0B99B},
         {0xFEECDD, 0xF9DBC4, 0xFEECDD, 0xE2A981, 0x9C613B},
         0xC29674},
        {{0xEDD4C0, 0xE6D8D8, 0xEDD4C0, 0xC8B2B3, 0x927476},
         {0xEDD4C0, 0xE6D8D8, 0xEDD4C0, 0xC8B2B3, 0x927476},
         0x927476},
        {{0xCFF0EA, 0xCFF0EA, 0xCFF0EA, 0x8CC0B1, 0x8CC0B1},
         {0xCFF0EA, 0xCFF0EA, 0xCFF0EA, 0x8CC0B1, 0x8CC0B1},
         0x8CC0B1},
        {{0xFFFFFF, 0xC9D1D5, 0xFFFFFF, 0xC9D1D5, 0}, {0xFFFFFF, 0xC9D1D5, 0xFFFFFF, 0xC9D1D5, 0}, 0x927476},
        {{0xEEDBC8, 0xF6DDC9, 0xEDD4C0, 0xF7E1D0, 0xE0B99B},
         {0xEEDBC8, 0xF6DDC9, 0xEDD4C0, 0xF7E1D0, 0xE0B99B},
         0xC29674},
        {{0xDFDED6, 0xE4E2DB, 0xD7D5CE, 0xE7E5E0, 0xC0BCB2},
         {0xDFDED6, 0xE4E2DB, 0xD7D5CE, 0xE7E5E0, 0xC0BCB2},
         0xC0BCB2},
        {{0xFFFFFF, 0xB9D8DC, 0xB9D8DC, 0xB9D8DC, 0xB9D8DC},
         {0xFFFFFF, 0xB9D8DC, 0xB9D8DC, 0xB9D8DC, 0xB9D8DC},
         0x927476},
        {{0xFFFFFF, 0xDFEDF0, 0xDFEDF0, 0xDFEDF0, 0x99A8AC},
         {0xFFFFFF, 0xDFEDF0, 0xDFEDF0, 0xDFEDF0, 0x99A8AC},
         0x927476},
        {},
        {{0xF3F3F1, 0xF5F5F3, 0xEEEAE7, 0xF8F7F6, 0xCCCAC9},
         {0xF3F3F1, 0xF5F5F3, 0xEEEAE7, 0xF8F7F6, 0xCCCAC9},
         0xCCCAC9},
    };
    if (Style < 0 || Style > 9 || Style == 8) {
        Invalidate();
        return;
    }
    const TStyle& s = kStyles[Style];
    TTrackBarThumb& t = *FThumb;
    TTrackBarButtons& b = *FButtons;
    t.SetColor(s.Thumb.Color), t.SetColorTo(s.Thumb.ColorTo), t.SetColorMirror(s.Thumb.Mirror);
    t.SetColorMirrorTo(s.Thumb.MirrorTo), t.SetBorderColor(s.Thumb.Border);
    b.SetColor(s.Buttons.Color), b.SetColorTo(s.Buttons.ColorTo), b.ColorMirror = s.Buttons.Mirror;
    b.ColorMirrorTo = s.Buttons.MirrorTo, b.SetBorderColor(s.Buttons.Border);
    GetSlider()->SetBorderColor(s.Slider);
    FTickMark->SetColor(s.Slider);
    auto hotDown = [&](TColor Hot, TColor HotTo, TColor MHot, TColor MHotTo, TColor BHot, TColor Down, TColor DownTo,
                       TColor MDown, TColor MDownTo, TColor BDown) {
        t.SetColorHot(Hot), t.SetColorHotTo(HotTo), t.SetBorderColorHot(BHot);
        t.SetColorDown(Down), t.SetColorDownTo(DownTo), t.SetBorderColorDown(BDown);
        t.ColorMirrorHot = MHot, t.ColorMirrorHotTo = MHotTo, t.ColorMirrorDown = MDown, t.ColorMirrorDownTo = MDownTo;
        b.SetColorHot(Hot), b.SetColorHotTo(HotTo), b.SetBorderColorHot(BHot);
        b.SetColorDown(Down), b.SetColorDownTo(DownTo), b.SetBorderColorDown(BDown);
        b.ColorMirrorHot = MHot, b.ColorMirrorHotTo = MHotTo, b.ColorMirrorDown = MDown, b.ColorMirrorDownTo = MDownTo;
    };
    if (Style <= 2 || Style == 7)
        hotDown(0xCCF4FF, 0xACECFF, 0x59DAFF, 0x91D0FF, 0x99CEDB, 0x76AFF1, 0x4190F3, 0x0E72F1, 0x4C9FFD, 0x45667B);
    else if (Style == 6)
        hotDown(0xEFD3C6, 0xEFD3C6, 0xEFD3C6, 0xEFD3C6, clHighlight, 0xB59284, 0xB59284, 0xB59284, 0xB59284,
                clHighlight);
    else hotDown(0xEBFDFF, 0xACECFF, 0x59DAFF, 0xA4E9FF, 0x99CEDB, 0x76AFF1, 0x4190F3, 0x0E72F1, 0x4C9FFD, 0x45667B);
    t.SetGradient(ggVertical), t.SetGradientMirror(ggVertical);
    b.SetGradient(ggVertical), b.SetGradientMirror(ggVertical);
    Invalidate();
}

} // namespace tess::kittrackbar
