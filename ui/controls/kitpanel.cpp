#include "ui/controls/kitpanel.h"

#include "platform/classlib/controlcanvas.h"
#include "platform/gdi/gdi.h"
#include "platform/shell/shellopen.h"
#include "platform/sys/sysversion.h"
#include "ui/controls/kitcaptionshape.h"
#include "ui/controls/kitpanelstyler.h"

#include <algorithm>
#include <vector>

namespace tess {

using namespace kitpanel;

namespace {

constexpr int kGradientSteps = 64;
constexpr int kButtonGap = 20; // caption text gives way per shown button

bool IsTop(const TPanelCaption& C) { return C.GetPosition() == TCaptionPosition::cpTop; }

} // namespace

TCustomKitPanel::TCustomKitPanel(TComponent* AOwner)
    : TCustomPanel(AOwner), FBackground(std::make_unique<TKitImage>()), FCaption(std::make_unique<TPanelCaption>()),
      FStatusBar(std::make_unique<TPanelStatusBar>()), FPictureCache(std::make_unique<html::THTMLPictureCache>()),
      FCaptionTexture(std::make_unique<TBitmap>()), FPosition(std::make_unique<TPanelPosition>()),
      FAutoSize(std::make_unique<TAutoSize>()) {
    ControlStyle &= ~csSetCaption;
    DoubleBuffered = true;
    const DWORD version = ::tess::GetVersion(); // the system's, not the panel's
    const int major = int(version & 0xFF), minor = int((version >> 8) & 0xFF);
    FThemeSystem = major > 5 || (major == 5 && minor != 0);
    FBackground->OnChange = [this](TObject*) { Invalidate(); };
    FCaption->OnChange = [this](TObject*) { BarsChanged(); };
    FCaption->OnStateChange = [this](TObject*) { StateChanged(); };
    FCaption->OnShadeChange = [this](TObject*) { BuildCaptionTexture(); };
    FCaption->OnPositionChange = [this](TObject*) {
        DoAutoSize();
        BuildCaptionTexture();
    };
    FAutoSize->OnChange = [this](TObject*) { DoAutoSize(); };
    OpenAnchor = [](const std::string& Url) { ShellOpen(Url); };
    FStatusBar->OnChange = [this](TObject*) { BarsChanged(); };
}

bool TCustomKitPanel::IsThemed() const { return FThemeSystem && ThemeActive(); }

bool TCustomKitPanel::ThemedCaption() const {
    return FCaption->GetShadeType() == TShadeType::stXPCaption && IsThemed();
}

// The bars' sizes decide where aligned children go.
void TCustomKitPanel::BarsChanged() {
    if (!FControls.empty() || !FWinControls.empty()) Realign();
    Invalidate();
}

TCustomKitPanel::~TCustomKitPanel() {
    *FAlive = false;
    FAutoSize->OnChange = nullptr;
    if (FStyler) FStyler->RemoveFreeNotification(this);
    FCaption->OnChange = nullptr;
    FCaption->OnStateChange = nullptr;
    FCaption->OnShadeChange = nullptr;
    FCaption->OnPositionChange = nullptr;
    FStatusBar->OnChange = nullptr;
    FBackground->OnChange = nullptr;
    if (FImages) FImages->RemoveFreeNotification(this);
    if (FPictureContainer) FPictureContainer->RemoveFreeNotification(this);
}

void TCustomKitPanel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    bool resized = AWidth != GetWidth() || AHeight != GetHeight();
    TCustomPanel::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (!resized) return;
    // The expanded size follows the panel only while it is expanded.
    if (!FCollaps && !FCollapsing) FullHeight = IsTop(*FCaption) ? GetHeight() : GetWidth();
    // Gradients and pictures depend on the size: everything inside repaints.
    for (int i = 0; i < ControlCount(); ++i) Controls(i)->Invalidate();
    std::vector<TWinControl*> windowed;
    GetTabOrderList(windowed);
    for (TWinControl* w : windowed) w->Invalidate();
    Invalidate();
}

void TCustomKitPanel::Resize() {
    DoAutoSize();
    // Paint at once: while the panel is dragged larger, the new strip would
    // otherwise show what was there until the next paint message. A panel not
    // on screen (a window being laid out before it shows) waits for its paint.
    if (HandleAllocated() && IsWindowVisible(GetHandle()) && GetWidth() > 0 && GetHeight() > 0) {
        TControlCanvasScope scope(this, GetCanvas());
        if (scope.Valid()) Paint();
    }
    TCustomPanel::Resize();
}

namespace {
bool IsTextureShade(TShadeType T) { return T >= TShadeType::stNoise && T <= TShadeType::stVShadeInv; }
} // namespace

TSize TCustomKitPanel::CaptionTextureSize() const {
    bool top = IsTop(*FCaption);
    int w = top ? GetWidth() : FCaption->GetHeight(), h = top ? FCaption->GetHeight() : GetHeight();
    if (w <= 0) w = top ? 100 : 20;
    if (h <= 0) h = top ? 20 : 100;
    return {w, h};
}

void TCustomKitPanel::BuildCaptionTexture() {
    // Other shade types never show the texture: building it for every plain
    // panel's resize would only cost time.
    if (!IsTextureShade(FCaption->GetShadeType())) {
        FCaptionTexture->SetSize(0, 0);
        return;
    }
    TSize size = CaptionTextureSize();
    FCaptionTexture->SetSize(size.cx, size.cy);
    TCaptionShade shade{FCaption->GetColor(), FCaption->GetShadeType(), FCaption->GetShadeGrain(),
                        FCaption->GetShadeLight()};
    BuildCaptionShade(FCaptionTexture.get(), shade, ClockSeededRandom());
}

void TCustomKitPanel::SetBorderWidth(int Value) {
    if (FBorderLine == Value) return;
    FBorderLine = Value;
    Realign();
    Invalidate();
}

void TCustomKitPanel::AdjustClientRect(TRect& Rect) {
    TCustomPanel::AdjustClientRect(Rect);
    Rect = {Rect.left + FBorderLine, Rect.top + FBorderLine,
            std::max(Rect.left + FBorderLine, Rect.right - FBorderLine),
            std::max(Rect.top + FBorderLine, Rect.bottom - FBorderLine)};
}

void TCustomKitPanel::AlignControls(TControl* AControl, TRect& Rect) {
    const bool top = IsTop(*FCaption);
    if (FCaption->GetVisible()) {
        int& start = top ? Rect.top : Rect.left;
        if (start < FCaption->GetHeight()) start = FCaption->GetHeight() - 2;
    }
    if (FStatusBar->GetVisible()) {
        int& end = top ? Rect.bottom : Rect.right;
        end = std::min(end, (top ? GetHeight() : GetWidth()) - FStatusBar->GetHeight());
    }
    TCustomPanel::AlignControls(AControl, Rect);
}

void TCustomKitPanel::ChangeScale(int M, int D) {
    TCustomPanel::ChangeScale(M, D);
    if (M == D || M <= 0 || D <= 0) return;
    FCaption->SetHeight(MulDiv(FCaption->GetHeight(), M, D));
    TFont* font = FCaption->GetFont();
    font->SetSize(MulDiv(font->GetSize(), M, D));
}

void TCustomKitPanel::SetImages(TCustomImageList* Value) {
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages) FImages->FreeNotification(this);
    Invalidate();
}

void TCustomKitPanel::SetPictureContainer(html::TPictureContainer* Value) {
    if (FPictureContainer) FPictureContainer->RemoveFreeNotification(this);
    FPictureContainer = Value;
    if (FPictureContainer) FPictureContainer->FreeNotification(this);
    Invalidate();
}

void TCustomKitPanel::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomPanel::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    if (AComponent == FImages) FImages = nullptr;
    if (AComponent == FPictureContainer) FPictureContainer = nullptr;
    if (AComponent == FStyler) FStyler = nullptr;
}

int TCustomKitPanel::BevelInset() const {
    return GetBevelOuter() != TPanelBevel::bvNone || GetBevelInner() != TPanelBevel::bvNone ? GetBevelWidth() : 0;
}

THTMLRenderOptions TCustomKitPanel::RenderOptions(bool WordWrap, int HoverIndex) {
    THTMLRenderOptions o;
    o.HoverIndex = HoverIndex;
    o.HoverOnly = Hover;
    o.HoverColor = HoverColor;
    o.HoverFontColor = HoverFontColor;
    o.Images = FImages;
    o.MouseX = o.MouseY = 0;
    o.ShadowOffset = FShadowOffset;
    o.BlinkVisible = false;
    o.WordWrap = WordWrap;
    o.URLColor = FURLColor;
    o.ShadowColor = FShadowColor;
    o.PictureCache = FPictureCache.get();
    o.PictureContainer = FPictureContainer;
    o.LineSpacing = FLineSpacing;
    return o;
}

void TCustomKitPanel::PaintBody(TCanvas* C, TRect& R) {
    if (FColorTo == clNone) {
        C->GetBrush()->SetStyle(bsSolid);
        C->GetBrush()->SetColor(GetColor());
        C->FillRect(R);
    } else if (FColorMirror == clNone) {
        FillStepGradient(C, GetColor(), FColorTo, kGradientSteps, R, FGradientDirection == gdHorizontal);
    } else {
        FillMirrorGradient(C, R, GetColor(), FColorTo, FColorMirror, FColorMirrorTo, FGradientDirection, clNone, true);
    }
    if (FBorderColor != clNone && FBorderLine != 0) {
        C->GetBrush()->SetStyle(bsClear);
        C->GetPen()->SetColor(FBorderColor);
        C->GetPen()->SetWidth(1);
        // The bevels below frame the shrunk rectangle: the shadow stays outside them.
        if (FBorderShadow) R.right -= 2, R.bottom -= 2;
        C->Rectangle(R);
        if (FBorderShadow) {
            C->GetPen()->SetColor(MixColors(FBorderColor, clBtnFace, 50));
            C->MoveTo(R.right, R.top);
            C->LineTo(R.right, R.bottom);
            C->LineTo(R.left, R.bottom);
            C->GetPen()->SetColor(MixColors(FBorderColor, clBtnFace, 20));
            C->MoveTo(R.right + 1, R.top);
            C->LineTo(R.right + 1, R.bottom + 1);
            C->LineTo(R.left, R.bottom + 1);
        }
        C->GetBrush()->SetStyle(bsSolid);
    }
    auto bevel = [&](TPanelBevel Bevel) {
        if (Bevel == TPanelBevel::bvNone) return false;
        bool lowered = Bevel == TPanelBevel::bvLowered;
        Frame3D(C, R, lowered ? clBtnShadow : clBtnHighlight, lowered ? clBtnHighlight : clBtnShadow, GetBevelWidth());
        return true;
    };
    bevel(GetBevelOuter());
    if (FBorderColor == clNone) Frame3D(C, R, GetColor(), GetColor(), 1);
    bevel(GetBevelInner());
}

TRect TCustomKitPanel::BodyArea() {
    TRect r = GetClientRect();
    int bw = GetBevelWidth();
    if (FCaption->GetVisible()) {
        if (IsTop(*FCaption)) r.top += FCaption->GetHeight() - 2 * bw;
        else r.left += FCaption->GetHeight() - 2 * bw + 2;
    }
    if (FBorderShadow) r.right -= 2, r.bottom -= 3;
    return r;
}

void TCustomKitPanel::PaintBackground(TCanvas* C, const TRect& Body) {
    TKitImage* pic = FBackground.get();
    if (pic->GetEmpty()) return;
    int pw = pic->GetWidth(), ph = pic->GetHeight();
    int bw = GetBevelWidth(), w = GetWidth(), h = GetHeight();
    int l = Body.left, t = Body.top, r = Body.right;
    auto at = [&](int X, int Y) { pic->Draw(C, {X, Y, X + pw, Y + ph}); };
    int right = std::max(l, r - l - pw - bw), bottom = std::max(t, h - ph - bw);
    switch (FBackgroundPosition) {
    case TBackGroundPosition::bpTopLeft: at(l, t); break;
    case TBackGroundPosition::bpTopRight: at(right, t); break;
    case TBackGroundPosition::bpBottomLeft: at(l, bottom); break;
    case TBackGroundPosition::bpBottomRight: at(right, bottom); break;
    case TBackGroundPosition::bpTiled:
        // A picture without width or height would never advance.
        if (pw <= 0 || ph <= 0) return;
        for (int y = t; y < h; y += ph)
            for (int x = l; x < w; x += pw) at(x, y);
        break;
    case TBackGroundPosition::bpStretched: pic->Draw(C, Body); break;
    case TBackGroundPosition::bpCenter: at(right / 2, bottom / 2); break;
    }
}

void TCustomKitPanel::PaintText(TCanvas* C, const TRect& Body) {
    if (FText.empty()) return;
    TRect r = Body;
    int inset = FBorderLine + 1;
    r = {r.left + inset + FIndent, r.top + inset + FTopIndent, r.right - inset, r.bottom - inset};
    if (FStatusBar->GetVisible()) {
        if (IsTop(*FCaption)) r.bottom -= FStatusBar->GetHeight();
        else r.right -= FStatusBar->GetHeight();
    }
    C->SetFont(GetFont());
    THTMLRenderOptions o = RenderOptions(!FEllipsis, FBodyHot);
    THTMLRenderOutput out;
    if (FTextVAlign != TTextVAlignment::tvaTop) {
        THTMLRenderOptions measure = o;
        measure.HitTest = true;
        HTMLRenderText(C, FText, r, measure, out);
        int height = out.ExtentY;
        if (r.bottom - r.top > height)
            r.top =
                FTextVAlign == TTextVAlignment::tvaCenter ? r.top + (r.bottom - r.top - height) / 2 : r.bottom - height;
    }
    C->GetBrush()->SetStyle(bsClear);
    HTMLRenderText(C, FText, r, o, out);
    C->GetBrush()->SetStyle(bsSolid);
}

void TCustomKitPanel::PaintCaptionBar(TCanvas* C) {
    if (!FCaption->GetVisible()) return;
    const TPanelCaption& cap = *FCaption;
    TRect r = GetClientRect();
    int bw = BevelInset();
    if (FBorderShadow) r = {FBorderLine, FBorderLine, r.right - FBorderLine - 2, r.bottom};
    r = {r.left + bw, r.top + bw, r.right - bw, r.bottom - bw};
    bool top = IsTop(cap);
    int thick = cap.GetHeight() - 2 * GetBevelWidth();
    TRect bar = top ? TRect{r.left, r.top, r.right, r.top + thick}
                    : TRect{r.left, r.top, r.left + thick, r.bottom - (FBorderShadow ? 3 : 0)};
    TColor color = FCollaps ? cap.GetCloseColor() : cap.GetColor();
    TShadeType shade = cap.GetShadeType();
    // Without a visual style (or one without window parts) a themed caption
    // shows the plain fill.
    const bool themed = ThemedCaption();
    bool shaded = false;
    if (shade != TShadeType::stNormal && (shade != TShadeType::stXPCaption || themed)) {
        TSize need = CaptionTextureSize();
        if (IsTextureShade(shade) &&
            (FCaptionTexture->GetWidth() != need.cx || FCaptionTexture->GetHeight() != need.cy))
            BuildCaptionTexture();
        TRect full = top ? bar : TRect{bar.left, bar.top, bar.right, r.bottom};
        shaded = DrawCaptionShade(C, full, cap, FCaptionTexture.get(), {GetWidth(), GetHeight()},
                                  themed ? GetHandle() : nullptr);
    }
    if (!shaded && cap.GetColorTo() == clNone) {
        C->GetBrush()->SetStyle(bsSolid);
        C->GetBrush()->SetColor(color);
        C->GetPen()->SetColor(color);
        C->Rectangle(bar);
    } else if (!shaded) {
        // The gradient runs from the caption colour even while collapsed.
        FillStepGradient(C, cap.GetColor(), cap.GetColorTo(), kGradientSteps, bar,
                         cap.GetGradientDirection() == gdHorizontal);
    }
    // Buttons: the close cross moves the working edge, the min/max triangle does not.
    bool right = cap.GetButtonPosition() == TCaptionButtonPosition::cbpRight;
    int l = r.left, t = r.top, rr = r.right, b = r.bottom;
    int buttons = 0;
    // A picture sits at the button end; the edge rule is the caller's.
    auto glyphAt = [&](const TBitmap* G) {
        TBitmap g;
        g.Assign(const_cast<TBitmap*>(G));
        g.SetTransparent(true);
        int gw = g.GetWidth(), gh = g.GetHeight();
        TPoint at = top ? TPoint{right ? rr - gw : l, t + 2} : TPoint{l + 2, right ? t : b - gh};
        C->Draw(at.x, at.y, &g);
    };
    // The style's buttons are 14 pixels square, 2 in from the button end.
    constexpr int kThemedButton = 14;
    auto themedButton = [&](int Part) {
        TRect at = top ? (right ? TRect{rr - 16, t + 4, rr - 2, t + 18} : TRect{l + 2, t + 4, l + 16, t + 18})
                       : (right ? TRect{l + 4, t + 2, l + 18, t + 16} : TRect{l + 4, b - 16, l + 18, b - 2});
        return themed && DrawWindowThemePart(GetHandle(), C, Part, 1, at);
    };
    if (cap.GetCloseButton()) {
        ++buttons;
        const TBitmap* closeMin = cap.GetCloseMinGlyph();
        const TBitmap* closeMax = cap.GetCloseMaxGlyph();
        if (themedButton(kThemeCloseButton)) {
            (top ? (right ? rr : l) : (right ? t : b)) += (right == top ? -kThemedButton : kThemedButton);
        } else if (!closeMin->GetEmpty() && !closeMax->GetEmpty()) {
            const TBitmap* g = FCollaps ? closeMin : closeMax;
            glyphAt(g);
            int step = top ? g->GetWidth() : g->GetHeight();
            (top ? (right ? rr : l) : (right ? t : b)) += (right == top ? -step : step);
        } else {
            bool hover = FCloseHover && cap.CloseButtonHoverColor != clNone;
            C->GetPen()->SetColor(hover ? cap.CloseButtonHoverColor : cap.GetCloseButtonColor());
            C->GetPen()->SetWidth(2);
            auto line = [&](int X1, int Y1, int X2, int Y2) {
                C->MoveTo(X1, Y1);
                C->LineTo(X2, Y2);
            };
            if (top && right) {
                line(rr - 10, t + 4, rr - 4, t + 10), line(rr - 4, t + 4, rr - 10, t + 10), rr -= 12;
            } else if (top) {
                line(l + 4, t + 4, l + 10, t + 10), line(l + 10, t + 4, l + 4, t + 10), l += 12;
            } else if (right) {
                line(l + 4, t + 4, l + 10, t + 10), line(l + 10, t + 4, l + 4, t + 10), t += 12;
            } else {
                line(l + 4, b - 4, l + 10, b - 10), line(l + 10, b - 4, l + 4, b - 10), b -= 12;
            }
            C->GetPen()->SetWidth(1);
        }
    }
    if (cap.GetMinMaxButton()) {
        ++buttons;
        const TBitmap* g = FCollaps ? cap.GetMaxGlyph() : cap.GetMinGlyph();
        if (themedButton(FCollaps ? kThemeMaxButton : kThemeMinButton)) {
            // drawn by the style; the edge stays
        } else if (!g->GetEmpty()) {
            glyphAt(g);
        } else {
            bool hover = FMinMaxHover && cap.MinMaxButtonHoverColor != clNone;
            TColor color = hover ? cap.MinMaxButtonHoverColor : cap.GetMinMaxButtonColor();
            C->GetPen()->SetColor(color);
            C->GetBrush()->SetStyle(bsSolid);
            C->GetBrush()->SetColor(color);
            std::vector<TPoint> tri;
            bool c = FCollaps;
            if (top && right)
                tri = c ? std::vector<TPoint>{{rr - 10, t + 5}, {rr - 4, t + 5}, {rr - 7, t + 8}}
                        : std::vector<TPoint>{{rr - 10, t + 8}, {rr - 4, t + 8}, {rr - 7, t + 5}};
            else if (top)
                tri = c ? std::vector<TPoint>{{l + 4, t + 5}, {l + 10, t + 5}, {l + 7, t + 8}}
                        : std::vector<TPoint>{{l + 4, t + 8}, {l + 10, t + 8}, {l + 7, t + 5}};
            else if (right)
                tri = c ? std::vector<TPoint>{{l + 5, t + 10}, {l + 5, t + 4}, {l + 8, t + 7}}
                        : std::vector<TPoint>{{l + 8, t + 10}, {l + 8, t + 4}, {l + 5, t + 7}};
            else
                tri = c ? std::vector<TPoint>{{l + 5, b - 4}, {l + 5, b - 10}, {l + 8, b - 7}}
                        : std::vector<TPoint>{{l + 8, b - 4}, {l + 8, b - 10}, {l + 5, b - 7}};
            C->Polygon(tri);
        }
    }
    if (cap.GetText().empty()) return;
    C->SetFont(cap.GetFont());
    C->GetBrush()->SetStyle(bsClear);
    l = r.left, t = r.top, rr = r.right, b = r.bottom;
    if (top) {
        (right ? rr : l) += (right ? -1 : 1) * kButtonGap * buttons;
        TRect tr{l + cap.GetIndent(), t + cap.GetTopIndent(), rr, t + cap.GetHeight()};
        THTMLRenderOutput out;
        HTMLRenderText(C, cap.GetText(), tr, RenderOptions(false, FCaptionHot), out);
    } else {
        (right ? t : b) += (right ? 1 : -1) * kButtonGap * buttons;
        TRect tr{l + cap.GetTopIndent(), t, l + cap.GetHeight(), b - cap.GetIndent()};
        std::string plain;
        HTMLToPlainText(cap.GetText(), plain);
        TFont rotated;
        rotated.Assign(cap.GetFont());
        rotated.SetOrientation(-2700);
        C->SetFont(&rotated);
        RECT dr = tr;
        DrawText(C->GetHandle(), plain, &dr, DT_SINGLELINE | DT_BOTTOM);
    }
    C->GetBrush()->SetStyle(bsSolid);
}

void TCustomKitPanel::PaintStatusBar(TCanvas* C) {
    const TPanelStatusBar& sb = *FStatusBar;
    if (!sb.GetVisible()) return;
    int w = GetWidth(), h = GetHeight(), sh = sb.GetHeight();
    bool top = IsTop(*FCaption);
    TRect r = top ? TRect{1, h - sh - 1, w - 1, h - 1} : TRect{w - sh - 1, 1, w - 1, h - 1};
    if (sb.GetColor() != clNone && sb.GetColorTo() != clNone) {
        FillStepGradient(C, sb.GetColor(), sb.GetColorTo(), 40, r, sb.GetGradientDirection() == gdHorizontal);
    } else if (sb.GetColor() != clNone) {
        C->GetBrush()->SetStyle(bsSolid);
        C->GetBrush()->SetColor(sb.GetColor());
        C->GetPen()->SetColor(sb.GetColor());
        C->Rectangle(r);
    }
    // A left caption puts the bar at the right edge, read bottom to top; the
    // size grip, when there is one, keeps its corner free.
    bool grip = FCanSize && !FCollaps;
    if (FImages != nullptr && sb.GetImageIndex() >= 0) {
        if (top) {
            FImages->Draw(C, r.left + 1, r.top + 2, sb.GetImageIndex());
            r.left += FImages->GetWidth() + 2;
        } else {
            int ih = FImages->GetHeight();
            FImages->Draw(C, r.left + 2, r.bottom - ih - (grip ? 12 : 1), sb.GetImageIndex());
            r.bottom -= ih + 2;
        }
    }
    if (!sb.GetText().empty()) {
        C->SetFont(sb.GetFont());
        C->GetBrush()->SetStyle(bsClear);
        if (top) {
            THTMLRenderOutput out;
            HTMLRenderText(C, sb.GetText(), {r.left + 2, r.top, r.right, r.bottom}, RenderOptions(false, FCaptionHot),
                           out);
        } else {
            std::string plain;
            HTMLToPlainText(sb.GetText(), plain);
            TFont rotated;
            rotated.Assign(sb.GetFont());
            rotated.SetOrientation(-2700);
            C->SetFont(&rotated);
            C->TextOut(r.left + 2, r.bottom - (grip ? 16 : 2), plain);
        }
    }
    if (sb.GetBorderStyle() != TBorderStyle::bsNone && sb.GetBorderColor() != clNone) {
        C->GetBrush()->SetStyle(bsClear);
        C->GetPen()->SetColor(sb.GetBorderColor());
        C->Rectangle(top ? TRect{0, r.top, r.right + 1, r.bottom + 1} : TRect{r.left, r.top, r.right + 1, h});
    }
    if (sb.GetBevelInner()) {
        auto polyline = [C](TColor Colour, std::initializer_list<TPoint> Points) {
            C->GetPen()->SetColor(Colour);
            C->Polyline(std::vector<TPoint>(Points));
        };
        if (top) {
            polyline(clGray, {{0, r.bottom - 1}, {0, r.top}, {r.right, r.top}});
            polyline(clWhite, {{0, r.bottom - 1}, {r.right - 1, r.bottom - 1}, {r.right - 1, r.top}});
        } else {
            polyline(clGray, {{r.left, h}, {r.left, r.top}, {r.right - 1, r.top}});
            polyline(clWhite, {{r.left, h}, {r.right - 1, h}, {r.right - 1, r.top}});
        }
    }
    C->GetBrush()->SetStyle(bsSolid);
}

void TCustomKitPanel::PaintSizeGrip(TCanvas* C) {
    if (!FCanSize || FCollaps) return;
    TRect r = GetClientRect();
    int inset = 2 * BevelInset();
    r = {r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
    if (FBorderShadow) r.right -= 4, r.bottom -= 4;
    int R = r.right, B = r.bottom;
    auto line = [&](int X1, int Y1, int X2, int Y2) {
        C->MoveTo(X1, Y1);
        C->LineTo(X2, Y2);
    };
    C->GetPen()->SetColor(clGray);
    C->GetPen()->SetWidth(2);
    line(R, B - 11, R - 11, B), line(R, B - 6, R - 7, B), line(R, B - 3, R - 3, B);
    C->GetPen()->SetColor(clWhite);
    C->GetPen()->SetWidth(1);
    line(R, B - 12, R - 12, B), line(R, B - 8, R - 8, B), line(R, B - 4, R - 4, B);
}

namespace {
// A window's DC: its pixels show when the message loop presents the back
// buffer, never while the paint is under way. Any other DC (a bitmap's) gets
// the panel's own bitmap, as Buffered says.
bool DrawsIntoBackBuffer(HDC DC) { return GetObjectType(reinterpret_cast<HGDIOBJ>(DC)) == OBJ_DC; }
} // namespace

void TCustomKitPanel::Paint() {
    TCanvas* target = GetCanvas();
    if (target->GetHandle() == nullptr) return;
    TRect client = GetClientRect();
    TBitmap buffer;
    TCanvas* c = target;
    // Only the part the target can show is buffered: each child that paints its
    // parent's background asks for its own small area.
    TRect area = client;
    const bool ownBitmap = Buffered && !DrawsIntoBackBuffer(target->GetHandle());
    if (ownBitmap) {
        TRect shown{}, visible{};
        if (GetClipBox(target->GetHandle(), &shown) != ERROR && IntersectRect(&visible, &client, &shown))
            area = visible;
        buffer.SetSize(area.right - area.left, area.bottom - area.top);
        c = buffer.GetCanvas();
        SetViewportOrgEx(c->GetHandle(), -area.left, -area.top, nullptr);
    }
    TRect r = client;
    PaintBody(c, r);
    TRect body = BodyArea();
    HDC dc = c->GetHandle();
    c->Refresh(); // the canvas's objects must not be selected across the saved state
    int saved = SaveDC(dc);
    IntersectClipRect(dc, body.left, body.top, body.right, body.bottom);
    PaintBackground(c, body);
    PaintText(c, body);
    c->Refresh();
    RestoreDC(dc, saved);
    PaintCaptionBar(c);
    PaintStatusBar(c);
    PaintSizeGrip(c);
    if (TPanelPaintEvent h = OnPaint) h(this, c, client);
    if (ownBitmap) {
        // The copy reads the buffer through its own DC: from its first pixel.
        SetViewportOrgEx(c->GetHandle(), 0, 0, nullptr);
        target->Draw(area.left, area.top, &buffer);
    }
}

} // namespace tess
