#include "ui/controls/kitsplitter.h"

#include "platform/classlib/colors.h"
#include "platform/sys/scopeguard.h"
#include "ui/html/htmldraw.h"

#include <algorithm>
#include <cmath>

namespace tess {

using namespace kitsplitter;

namespace {

int Nearest(double V) { return int(std::nearbyint(V)); }

constexpr int kGripLength = 34;
constexpr int kGripDots = 9;
constexpr TColor kFlatGrey = 0xA5A5A5;

struct TStyleRow {
    int Style;
    TColor Color, ColorTo, ColorHot, ColorHotTo;
};
constexpr TStyleRow kStyles[] = {
    {0, 0xFDEADA, 0xE4AE88, 0xD3F8FF, 0x76C1FF}, {1, 0xECE2E1, 0xB39698, 0xD3F8FF, 0x76C1FF},
    {2, 0xCFF0EA, 0x8CC0B1, 0xD3F8FF, 0x76C1FF}, {3, clBtnFace, clNone, 0xD2BDB6, clNone},
    {4, 0xFAF1E9, 0xEDD8C7, 0xD3F8FF, 0x76C1FF}, {5, 0xCFC6C1, 0xC5BBB4, 0xD3F8FF, 0x76C1FF},
    {6, clBtnFace, clNone, 0xD2BDB6, clNone},    {7, 0xFFFFFF, 0xE3F0F2, 0xD3F8FF, 0x76C1FF},
    {9, 0xF9F5F3, 0xE7DCD5, 0xD3F8FF, 0x76C1FF},
};

} // namespace

namespace kitsplitter {

void FillSplitterGradient(TCanvas* Canvas, TColor FromColor, TColor ToColor, int Steps, const TRect& Rect,
                          bool Horizontal) {
    int n = std::max(1, Steps);
    TRect r = Rect;
    if (Horizontal) r.right -= 1;
    else r.bottom -= 1;
    TColor a = ColorToRGB(FromColor), b = ColorToRGB(ToColor);
    double band = double(Horizontal ? r.right - r.left : r.bottom - r.top) / n;
    Canvas->GetBrush()->SetStyle(bsSolid);
    for (int i = 0; i < n; ++i) {
        TColor color = 0;
        for (int c = 0; c < 3; ++c) {
            int from = (a >> (8 * c)) & 0xFF, to = (b >> (8 * c)) & 0xFF;
            color |= TColor(std::clamp(from + Nearest(i * double(to - from) / n), 0, 255)) << (8 * c);
        }
        Canvas->GetBrush()->SetColor(color);
        Canvas->GetPen()->SetColor(color);
        int offset = Nearest(i * band), end = offset + Nearest(band) + 1;
        if (Horizontal) HTMLDrawBand(Canvas, r.left + offset, r.top, r.left + end, r.bottom);
        else HTMLDrawBand(Canvas, r.left, r.top + offset, r.right, r.top + end);
    }
}

void DrawGripLine(TCanvas* Canvas, TPoint P1, TPoint P2, bool Raised, bool Vertical) {
    TColor first = Raised ? clWhite : clBtnShadow, second = Raised ? clBtnShadow : clWhite;
    Canvas->GetPen()->SetColor(first);
    if (Vertical) {
        Canvas->MoveTo(P1.x - 1, P1.y - 1);
        Canvas->LineTo(P2.x - 1, P2.y);
        Canvas->LineTo(P2.x + 1, P2.y);
        Canvas->GetPen()->SetColor(second);
        Canvas->LineTo(P2.x + 1, P1.y);
        Canvas->LineTo(P2.x - 1, P1.y);
    } else {
        Canvas->MoveTo(P1.x - 1, P1.y + 1);
        Canvas->LineTo(P1.x - 1, P1.y - 1);
        Canvas->LineTo(P2.x + 1, P2.y - 1);
        Canvas->GetPen()->SetColor(second);
        Canvas->LineTo(P2.x + 1, P2.y + 1);
        Canvas->LineTo(P1.x, P1.y + 1);
    }
}

} // namespace kitsplitter

void TSplitterAppearance::Assign(TPersistent* Source) {
    auto* s = dynamic_cast<TSplitterAppearance*>(Source);
    if (s == nullptr) return TPersistent::Assign(Source);
    FBorderColor = s->FBorderColor;
    FColor = s->FColor;
    FColorTo = s->FColorTo;
    FBorderColorHot = s->FBorderColorHot;
    FColorHot = s->FColorHot;
    FColorHotTo = s->FColorHotTo;
    FDirection = s->FDirection;
    Steps = s->Steps;
}

TKitCustomSplitter::TKitCustomSplitter(TComponent* AOwner)
    : TSplitter(AOwner), FAppearance(std::make_unique<TSplitterAppearance>()), FGlyph(std::make_unique<TBitmap>()) {
    FAppearance->OnChange = [this](TObject*) { Invalidate(); };
    FGlyph->OnChange = [this](TObject*) { Invalidate(); };
}

TKitCustomSplitter::~TKitCustomSplitter() {
    FAppearance->OnChange = nullptr;
    FGlyph->OnChange = nullptr;
}

void TKitCustomSplitter::SetGripStyle(TSplitterGripStyle Value) {
    if (FGripStyle == Value) return;
    FGripStyle = Value;
    Invalidate();
}

void TKitCustomSplitter::ApplyStyle(int N) {
    for (const TStyleRow& row : kStyles) {
        if (row.Style != N) continue;
        FAppearance->SetColor(row.Color);
        FAppearance->SetColorTo(row.ColorTo);
        FAppearance->SetColorHot(row.ColorHot);
        FAppearance->SetColorHotTo(row.ColorHotTo);
        FAppearance->DirectionType = TDirectionType::dtAuto;
        return;
    }
}

bool TKitCustomSplitter::BandsLeftToRight() const {
    TDirectionType type = FAppearance->DirectionType;
    if (type == TDirectionType::dtFixed)
        return FAppearance->GetDirection() == kitsplitter::TGradientDirection::gdHorizontal;
    switch (GetAlign()) {
    case TAlign::alTop:
    case TAlign::alBottom: return type == TDirectionType::dtAutoInvers;
    case TAlign::alLeft:
    case TAlign::alRight: return type == TDirectionType::dtAuto;
    default: return false;
    }
}

void TKitCustomSplitter::PaintGrip(TCanvas* C, const TRect& R) {
    TAlign a = GetAlign();
    bool horizontalBar = a == TAlign::alTop || a == TAlign::alBottom;
    bool verticalBar = a == TAlign::alLeft || a == TAlign::alRight;
    int x0 = (GetWidth() - kGripLength) / 2 + 1, y0 = (GetHeight() - kGripLength) / 2 + 1;
    int m = R.top + (R.bottom - R.top) / 2, mx = R.left + (R.right - R.left) / 2;
    int mxLine = R.left - 1 + (R.right - R.left) / 2;
    auto square = [&](int X, int Y, TColor Color) {
        C->GetBrush()->SetColor(Color);
        C->FillRect({X, Y, X + 2, Y + 2});
    };
    C->GetBrush()->SetStyle(bsSolid);
    switch (FGripStyle) {
    case TSplitterGripStyle::sgDots:
        if (!horizontalBar && !verticalBar) return;
        for (int k = 0; k < kGripDots; ++k)
            horizontalBar ? square(x0 + 4 * k, m, clWhite) : square(mx, y0 + 4 * k, clWhite);
        for (int k = 0; k < kGripDots; ++k)
            horizontalBar ? square(x0 - 1 + 4 * k, m - 1, clBlack) : square(mx - 1, y0 - 1 + 4 * k, clBlack);
        for (int k = 0; k < kGripDots; ++k)
            horizontalBar ? C->SetPixels(x0 + 4 * k, m, FAppearance->GetColorTo())
                          : C->SetPixels(mx, y0 + 4 * k, FAppearance->GetColorTo());
        break;
    case TSplitterGripStyle::sgFlatDots:
        for (int k = 0; k < kGripDots; ++k) {
            if (horizontalBar) square(x0 + 4 * k, R.top - 1 + (R.bottom - R.top) / 2, kFlatGrey);
            else if (verticalBar) square(mxLine, y0 + 4 * k, kFlatGrey);
        }
        break;
    case TSplitterGripStyle::sgSingleLine:
        if (horizontalBar) DrawGripLine(C, {x0, m}, {x0 + 36, m}, true, false);
        else DrawGripLine(C, {mxLine, y0}, {mxLine, y0 + 36}, true, true);
        break;
    case TSplitterGripStyle::sgDoubleLine: {
        C->GetPen()->SetColor(kFlatGrey);
        auto line = [&](int X1, int Y1, int X2, int Y2) {
            C->MoveTo(X1, Y1);
            C->LineTo(X2, Y2);
        };
        if (horizontalBar) line(x0, m - 1, x0 + 36, m - 1), line(x0, m + 1, x0 + 36, m + 1);
        else line(mxLine - 1, y0, mxLine - 1, y0 + 36), line(mxLine + 1, y0, mxLine + 1, y0 + 36);
        break;
    }
    case TSplitterGripStyle::sgNone: break;
    }
}

void TKitCustomSplitter::Paint() {
    TCanvas* c = GetCanvas();
    if (c->GetHandle() == nullptr) return;
    TRect r = GetClientRect();
    const TSplitterAppearance& a = *FAppearance;
    FillSplitterGradient(c, FHot ? a.GetColorHot() : a.GetColor(), FHot ? a.GetColorHotTo() : a.GetColorTo(), a.Steps,
                         r, BandsLeftToRight());
    if (!FGlyph->GetEmpty()) {
        FGlyph->SetTransparent(true);
        c->Draw(r.left + 1 + (r.right - r.left - FGlyph->GetWidth()) / 2,
                r.top + 1 + (r.bottom - r.top - FGlyph->GetHeight()) / 2, FGlyph.get());
    } else {
        PaintGrip(c, r);
    }
    TColor border = FHot ? a.GetBorderColorHot() : a.GetBorderColor();
    if (border != clNone) {
        c->GetBrush()->SetStyle(bsClear);
        c->GetPen()->SetColor(border);
        c->Rectangle(r);
        c->GetBrush()->SetStyle(bsSolid);
    }
}

void TKitCustomSplitter::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        if (!HasState(csDesigning)) {
            FHot = Message.Msg == CM_MOUSEENTER;
            Invalidate();
        }
        break;
    default: break;
    }
    TSplitter::WndProc(Message);
}

TControl* TKitCustomSplitter::FindSizedControl() {
    TWinControl* parent = GetParent();
    if (parent == nullptr) return nullptr;
    TPoint p{GetLeft(), GetTop()};
    switch (GetAlign()) {
    case TAlign::alTop: p.y -= 1; break;
    case TAlign::alBottom: p.y += GetHeight(); break;
    case TAlign::alLeft: p.x -= 1; break;
    case TAlign::alRight: p.x += GetWidth(); break;
    default: return nullptr;
    }
    std::vector<TControl*> children;
    for (int i = 0; i < parent->ControlCount(); ++i) children.push_back(parent->Controls(i));
    std::vector<TWinControl*> windowed;
    parent->GetTabOrderList(windowed);
    for (TWinControl* w : windowed)
        if (w->GetParent() == parent) children.push_back(w);
    for (TControl* c : children) {
        if (c == this || !c->GetVisible() || !c->GetEnabled()) continue;
        TRect r = c->GetBoundsRect();
        // An empty neighbour still counts, one pixel toward the splitter.
        if (r.right == r.left) {
            if (GetAlign() == TAlign::alLeft) r.right += 1;
            else r.left -= 1;
        }
        if (r.bottom == r.top) {
            if (GetAlign() == TAlign::alTop) r.bottom += 1;
            else r.top -= 1;
        }
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return c;
    }
    return nullptr;
}

void TKitCustomSplitter::DblClick() {
    TSplitter::DblClick();
    int size = DefaultSize;
    if (size <= 0 || !DoCanResize(size)) return;
    TControl* c = FindSizedControl();
    if (c == nullptr) return;
    TWinControl* parent = GetParent();
    switch (GetAlign()) {
    case TAlign::alTop: c->SetHeight(size); break;
    case TAlign::alLeft: c->SetWidth(size); break;
    case TAlign::alBottom: {
        parent->DisableAlign();
        TScopeGuard resume([parent] { parent->EnableAlign(); });
        c->SetBounds(c->GetLeft(), c->GetTop() + c->GetHeight() - size, c->GetWidth(), size);
        break;
    }
    case TAlign::alRight: {
        parent->DisableAlign();
        TScopeGuard resume([parent] { parent->EnableAlign(); });
        c->SetBounds(c->GetLeft() + c->GetWidth() - size, c->GetTop(), size, c->GetHeight());
        break;
    }
    default: break;
    }
    c->Repaint();
}

} // namespace tess
