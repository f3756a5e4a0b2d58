#include "ui/controls/gdipfill.h"

#include "platform/sys/exception.h"
#include "platform/window/clipboard.h"

#include <cmath>

namespace tess {
namespace {

constexpr int SmoothAntiAlias = 4;
constexpr int WrapClamp = 4;

bool RoundsTopLeft(TFillRoundingType K) {
    return K == TFillRoundingType::rtTop || K == TFillRoundingType::rtBoth || K == TFillRoundingType::rtLeft;
}
bool RoundsTopRight(TFillRoundingType K) {
    return K == TFillRoundingType::rtTop || K == TFillRoundingType::rtBoth || K == TFillRoundingType::rtRight;
}
bool RoundsBottomRight(TFillRoundingType K) {
    return K == TFillRoundingType::rtBottom || K == TFillRoundingType::rtBoth || K == TFillRoundingType::rtRight;
}
bool RoundsBottomLeft(TFillRoundingType K) {
    return K == TFillRoundingType::rtBottom || K == TFillRoundingType::rtBoth || K == TFillRoundingType::rtLeft;
}

int Nearest(REAL V) { return int(std::nearbyint(V)); }

} // namespace

struct TGDIPFill::TPart {
    TKitGradientType Kind;
    TColor C1, C2;
    uint8_t O1, O2;
    int Hatch;
};

std::unique_ptr<TGPGraphicsPath> CreateFillPath(const TGPRectF& R, int Radius, TFillRoundingType Kind) {
    auto p = std::make_unique<TGPGraphicsPath>(FillModeAlternate);
    REAL x = R.X, y = R.Y, w = R.Width, h = R.Height, d = REAL(2 * Radius);
    bool tl = RoundsTopLeft(Kind), tr = RoundsTopRight(Kind), br = RoundsBottomRight(Kind), bl = RoundsBottomLeft(Kind);
    REAL r = REAL(Radius);
    p->AddLine(x + (tl ? r : 0), y, x + w - (tr ? r : 0), y);
    if (tr) p->AddArc(x + w - d, y, d, d, 270, 90);
    p->AddLine(x + w, y + (tr ? r : 0), x + w, y + h - (br ? r : 0));
    if (br) p->AddArc(x + w - d, y + h - d, d, d, 0, 90);
    p->AddLine(x + w - (br ? r : 0), y + h, x + (bl ? r : 0), y + h);
    if (bl) p->AddArc(x, y + h - d, d, d, 90, 90);
    p->AddLine(x, y + h - (bl ? r : 0), x, y + (tl ? r : 0));
    if (tl) p->AddArc(x, y, d, d, 180, 90);
    p->CloseFigure();
    return p;
}

TPoint FillPicturePoint(TFillPicturePosition Position, int PW, int PH, const TRect& IR, int OX, int OY) {
    int cx = IR.left + (IR.right - IR.left - PW) / 2;
    int cy = IR.top + (IR.bottom - IR.top - PH) / 2;
    switch (Position) {
    case TFillPicturePosition::ppTopCenter: return {cx, IR.top};
    case TFillPicturePosition::ppTopRight: return {IR.right - PW, IR.top};
    case TFillPicturePosition::ppBottomLeft: return {IR.left, IR.bottom - PH};
    case TFillPicturePosition::ppBottomCenter: return {cx, IR.bottom - PH};
    case TFillPicturePosition::ppBottomRight: return {IR.right - PW, IR.bottom - PH};
    case TFillPicturePosition::ppCenterLeft: return {IR.left, cy};
    case TFillPicturePosition::ppCenterCenter: return {cx, cy};
    case TFillPicturePosition::ppCenterRight: return {IR.right - PW, cy};
    case TFillPicturePosition::ppCustom: return {OX, OY};
    default: return {IR.left, IR.top};
    }
}

TGDIPFill::TGDIPFill()
    : FPicture(std::make_unique<TKitGDIPPicture>()), FBackGroundPicture(std::make_unique<TKitGDIPPicture>()) {
    FPicture->OnChange = [this](TObject*) { Changed(); };
    FBackGroundPicture->OnChange = [this](TObject*) { Changed(); };
}

TGDIPFill::~TGDIPFill() = default;

void TGDIPFill::Changed() {
    if (OnChange) OnChange(this);
}

void TGDIPFill::SetPicture(TKitGDIPPicture* Value) {
    if (Value == FPicture.get()) return;
    FPicture->Assign(Value);
    Changed();
}

void TGDIPFill::SetBackGroundPicture(TKitGDIPPicture* Value) {
    if (Value == FBackGroundPicture.get()) return;
    FBackGroundPicture->Assign(Value);
    Changed();
}

unsigned GDIPFillClipboardFormat() {
    static const unsigned format = RegisterClipboardFormat("GDI+ Fill");
    return format;
}

void TGDIPFill::Assign(TPersistent* Source) {
    auto* s = dynamic_cast<TGDIPFill*>(Source);
    if (s == nullptr) throw EInvalidCast("Invalid class typecast");
    SetColor(s->FColor);
    SetColorTo(s->FColorTo);
    SetColorMirror(s->FColorMirror);
    SetColorMirrorTo(s->FColorMirrorTo);
    SetGradientType(s->FGradientType);
    SetGradientMirrorType(s->FGradientMirrorType);
    SetHatchStyle(s->FHatchStyle);
    SetHatchStyleMirror(s->FHatchStyleMirror);
    SetBackGroundPicture(s->FBackGroundPicture.get());
    SetBackGroundPicturePosition(s->FBackGroundPicturePosition);
    SetBackGroundPictureLeft(s->FBackGroundPictureLeft);
    SetBackGroundPictureTop(s->FBackGroundPictureTop);
    SetPicture(s->FPicture.get());
    SetPicturePosition(s->FPicturePosition);
    SetPictureLeft(s->FPictureLeft);
    SetPictureTop(s->FPictureTop);
    SetPictureSize(s->FPictureSize);
    SetPictureWidth(s->FPictureWidth);
    SetPictureHeight(s->FPictureHeight);
    SetOpacity(s->FOpacity);
    SetOpacityTo(s->FOpacityTo);
    SetOpacityMirror(s->FOpacityMirror);
    SetOpacityMirrorTo(s->FOpacityMirrorTo);
    SetBorderColor(s->FBorderColor);
    SetBorderWidth(s->FBorderWidth);
    SetRounding(s->FRounding);
    SetRoundingType(s->FRoundingType);
    SetShadowColor(s->FShadowColor);
    SetShadowOffset(s->FShadowOffset);
    SetAngle(s->FAngle);
    SetBorderOpacity(s->FBorderOpacity);
    SetBackGroundPictureMode(s->FBackGroundPictureMode);
}

TFillAreas TGDIPFill::Areas(const TGPRectF& R) const {
    TFillAreas a;
    TGPRectF r = R;
    if (Shadowed() && R.Width != 1 && R.Height != 1) {
        r.Width -= REAL(FShadowOffset);
        r.Height -= REAL(FShadowOffset);
    }
    a.Returned = r;
    bool single = FGradientType == TKitGradientType::gtHatch || FGradientType == TKitGradientType::gtTexture ||
                  FColorMirror == clNone;
    if (single) {
        a.Upper = r;
        return a;
    }
    a.Split = true;
    REAL h = r.Height / 2;
    a.Upper = MakeRect(r.X, r.Y, r.Width, r.Height - h + 1);
    a.Lower = MakeRect(r.X, r.Y + h - 1, r.Width, r.Height - h + 1);
    return a;
}

TGDIPFill::TPart TGDIPFill::MainPart(uint8_t O1, uint8_t O2) const {
    return {FGradientType, FColor, FColorTo, O1, O2, FHatchStyle};
}

TGDIPFill::TPart TGDIPFill::MirrorPart(uint8_t O1, uint8_t O2) const {
    return {FGradientMirrorType, FColorMirror, FColorMirrorTo, O1, O2, FHatchStyleMirror};
}

TGPRectF TGDIPFill::Fill(TGPGraphics* Graphics, const TGPRectF& R, uint8_t ABorderOpacity, uint8_t AOpacity,
                         uint8_t AOpacityTo, uint8_t AOpacityMirror, uint8_t AOpacityMirrorTo) {
    uint8_t ob = ABorderOpacity == 255 ? FBorderOpacity : ABorderOpacity;
    uint8_t o1 = AOpacity == 255 ? FOpacity : AOpacity;
    uint8_t o2 = AOpacityTo == 255 ? FOpacityTo : AOpacityTo;
    uint8_t om1 = AOpacityMirror == 255 ? FOpacityMirror : AOpacityMirror;
    uint8_t om2 = AOpacityMirrorTo == 255 ? FOpacityMirrorTo : AOpacityMirrorTo;
    // Without a surface there is nothing to draw on, the 1-pixel line included.
    if (Graphics == nullptr) return Areas(R).Returned;
    TGPGraphics& g = *Graphics;
    TGPRectF r = R;
    bool line = R.Height == 1 || R.Width == 1;
    if (line) {
        if (Bordered()) {
            TGPPen pen(AlphaColorToARGB(ob, FBorderColor), REAL(FBorderWidth));
            g.DrawLineF(&pen, R.X, R.Y, R.X + R.Width, R.Y + R.Height);
        }
    } else {
        if (Shadowed()) {
            auto path = CreateFillPath(R, FRounding, FRoundingType);
            TGPPathGradientBrush b(path.get());
            b.SetWrapMode(WrapClamp);
            ARGB shade = AlphaColorToARGB(180, FShadowColor);
            const ARGB colors[] = {0, shade, shade};
            const REAL positions[] = {0, 0.1f, 1};
            b.SetInterpolationColors(colors, positions, 3);
            g.FillPath(&b, path.get());
        }
        TFillAreas a = Areas(R);
        r = a.Returned;
        TPart main = MainPart(o1, o2);
        auto drawMain = [&](const TGPRectF& Area, TFillRoundingType RadialKind) {
            if (FGradientType == TKitGradientType::gtRadial) {
                if (FColor != clNone) {
                    TPart p = main;
                    if (p.C2 == clNone) p.C2 = p.C1;
                    FillRadial(g, Area, true, RadialKind, p);
                }
            } else {
                FillPart(g, Area, main, false);
            }
        };
        if (!a.Split) {
            drawMain(a.Upper, FRoundingType);
        } else {
            drawMain(a.Upper, TFillRoundingType::rtTop);
            if (FGradientMirrorType == TKitGradientType::gtRadial && FColorMirror != clNone) {
                TPart p = MirrorPart(om1, om2);
                if (p.C2 == clNone) p.C2 = p.C1;
                FillRadial(g, a.Lower, false, TFillRoundingType::rtBottom, p);
            } else {
                FillPart(g, a.Lower, MirrorPart(om1, om2), true);
            }
        }
    }
    TRect ir{Nearest(r.X), Nearest(r.Y), 0, 0};
    ir.right = ir.left + Nearest(r.Width);
    ir.bottom = ir.top + Nearest(r.Height);
    auto sizeOf = [](TKitGDIPPicture* P, int& W, int& H) {
        W = H = 0;
        if (P->GetEmpty()) return;
        P->ReadImageSize();
        W = P->GetWidth();
        H = P->GetHeight();
    };
    bool texture = FGradientType == TKitGradientType::gtTexture;
    int bw = 0, bh = 0;
    if (texture) sizeOf(FBackGroundPicture.get(), bw, bh);
    if (!line && texture && FBackGroundPictureMode == TFillPictureMode::pmInsideFill) {
        auto path = CreateFillPath(R, FRounding, FRoundingType);
        TGPRegion clip(path.get());
        g.SetClip(&clip);
        DrawPictureAt(g, FBackGroundPicture.get(), FBackGroundPicturePosition, bw, bh, ir, FBackGroundPictureLeft,
                      FBackGroundPictureTop);
        g.ResetClip();
    }
    if (!line && Bordered()) {
        TGPPen pen(AlphaColorToARGB(ob, FBorderColor), REAL(FBorderWidth));
        pen.SetDashStyle(0);
        auto path = CreateFillPath(R, FRounding, FRoundingType);
        g.DrawPath(&pen, path.get());
    }
    if (texture && FBackGroundPictureMode == TFillPictureMode::pmOutsideFill)
        DrawPictureAt(g, FBackGroundPicture.get(), FBackGroundPicturePosition, bw, bh, ir, FBackGroundPictureLeft,
                      FBackGroundPictureTop);
    int pw = 0, ph = 0;
    if (!FPicture->GetEmpty()) {
        if (FPictureSize == TFillPictureSize::psCustom) {
            pw = FPictureWidth;
            ph = FPictureHeight;
        } else {
            sizeOf(FPicture.get(), pw, ph);
        }
    }
    DrawPictureAt(g, FPicture.get(), FPicturePosition, pw, ph, ir, FPictureLeft, FPictureTop);
    return r;
}

void TGDIPFill::FillPart(TGPGraphics& G, const TGPRectF& R, const TPart& P, bool Mirror) {
    TKitGradientType kind = P.Kind;
    if (P.C1 == clNone) kind = TKitGradientType::gtNone;
    else if (P.C2 == clNone) kind = TKitGradientType::gtSolid;
    std::unique_ptr<TGPGraphicsPath> path;
    if (FRounding != 0) {
        TFillRoundingType k = FRoundingType;
        if (FColorMirror != clNone) {
            using enum TFillRoundingType;
            if (!Mirror && (k == rtTop || k == rtBoth)) k = rtTop;
            else if (!Mirror && (k == rtNone || k == rtBottom)) k = rtNone;
            else if (Mirror && (k == rtBottom || k == rtBoth)) k = rtBottom;
            else if (Mirror && (k == rtNone || k == rtTop)) k = rtNone;
        }
        path = CreateFillPath(R, FRounding, k);
    }
    int oldMode = -1;
    if (path) {
        oldMode = G.GetSmoothingMode();
        G.SetSmoothingMode(SmoothAntiAlias);
    }
    auto fill = [&](TGPBrush& B) {
        if (path) G.FillPath(&B, path.get());
        else G.FillRectangle(&B, R);
    };
    ARGB a1 = AlphaColorToARGB(P.O1, P.C1), a2 = AlphaColorToARGB(P.O2, P.C2);
    TGPRectF wide = MakeRect(R.X - 1, R.Y - 1, R.Width + 2, R.Height + 2);
    switch (kind) {
    case TKitGradientType::gtSolid: {
        TGPSolidBrush b(a1);
        fill(b);
        break;
    }
    case TKitGradientType::gtVertical:
    case TKitGradientType::gtHorizontal:
    case TKitGradientType::gtForwardDiagonal:
    case TKitGradientType::gtBackwardDiagonal: {
        static constexpr int Modes[] = {1, 0, 2, 3};
        int mode = Modes[int(kind) - int(TKitGradientType::gtVertical)];
        TGPLinearGradientBrush b(wide, a1, a2, mode);
        b.SetGammaCorrection(true);
        fill(b);
        if (Mirror) {
            TGPSolidBrush top(a1);
            G.FillRectangle(&top, MakeRect(R.X, R.Y, R.Width, 1));
        }
        break;
    }
    case TKitGradientType::gtAngle: {
        TGPLinearGradientBrush b(wide, a1, a2, REAL(FAngle), true);
        b.SetGammaCorrection(true);
        fill(b);
        break;
    }
    case TKitGradientType::gtHatch: {
        TGPHatchBrush b(P.Hatch, a1, a2);
        fill(b);
        break;
    }
    case TKitGradientType::gtTexture:
        if (FBackGroundPicturePosition == TFillPicturePosition::ppTiled && !FBackGroundPicture->GetEmpty()) {
            if (path) FBackGroundPicture->GDIPFillPath(&G, path.get());
            else FBackGroundPicture->GDIPFillRect(&G, R);
        }
        break;
    default: break;
    }
    if (path && oldMode >= 0) G.SetSmoothingMode(oldMode);
}

void TGDIPFill::FillRadial(TGPGraphics& G, const TGPRectF& R, bool Top, TFillRoundingType Kind, const TPart& P) {
    ARGB a1 = AlphaColorToARGB(P.O1, P.C1), a2 = AlphaColorToARGB(P.O2, P.C2);
    auto shape = CreateFillPath(R, FRounding, Kind);
    {
        TGPSolidBrush b(Top ? a1 : a2);
        G.FillPath(&b, shape.get());
    }
    TGPRegion clip(shape.get());
    G.SetClip(&clip);
    TGPGraphicsPath ellipse;
    if (Top) ellipse.AddEllipse(R.X, R.Y - R.Height / 2, R.Width, R.Height + R.Height / 2);
    else ellipse.AddEllipse(R.X, R.Y, R.Width, R.Height + R.Height / 2);
    TGPPathGradientBrush b(&ellipse);
    b.SetCenterPoint(MakePointF(R.X + R.Width / 2, Top ? R.Y : R.Y + R.Height));
    b.SetCenterColor(Top ? a2 : a1);
    ARGB surround = Top ? a1 : a2;
    int n = 1;
    b.SetSurroundColors(&surround, n);
    G.FillRectangle(&b, R);
    G.ResetClip();
}

void TGDIPFill::DrawPictureAt(TGPGraphics& G, TKitGDIPPicture* Picture, TFillPicturePosition Position, int PW, int PH,
                              const TRect& IR, int OX, int OY) {
    if (Picture->GetEmpty() || Position == TFillPicturePosition::ppTiled) return;
    if (Position == TFillPicturePosition::ppStretched) {
        Picture->GDIPDraw(&G, IR);
        return;
    }
    TPoint p = FillPicturePoint(Position, PW, PH, IR, OX, OY);
    Picture->GDIPDraw(&G, TRect{p.x, p.y, p.x + PW, p.y + PH});
}

} // namespace tess
