#include "ui/controls/kitsmoothpanel.h"

#include "platform/classlib/imglist.h"
#include "platform/classlib/parentbackground.h"
#include "platform/sys/sysutils.h"
#include "ui/controls/gdippicture.h"
#include "ui/controls/gdiptext.h"
#include "ui/html/htmlgdip.h"

#include <algorithm>
#include <cmath>

namespace tess {
namespace {

constexpr int SmoothAntiAlias = 4;
constexpr int TextHintClearTypeGridFit = 5;
constexpr int HTMLLineSpacing = 2;
constexpr int HTMLMeasureBottom = 10000;

int Round(REAL V) { return int(std::nearbyint(V)); }

struct TPanelStyle {
    TColor CaptionStart, CaptionEnd, Line;
    TColor FillColor, FillColorTo, Mirror, MirrorTo, Border;
    bool MirrorVertical;
    bool Colours; // false: style 8 changes nothing more
};

constexpr TPanelStyle PanelStyles[] = {
    {0, 0, 0, 0xFDEADA, 0xE4AE88, clNone, clNone, 0xDFD2C5, false, true},
    {0, 0, 0, 0xF7F3F3, 0xE6D8D8, clNone, clNone, 0x927476, false, true},
    {0, 0, 0, 0xCFF0EA, 0x8CC0B1, clNone, clNone, 0x6B7760, false, true},
    {0, 0, 0, 0xFFFFFF, 0xC9D1D5, clNone, clNone, 0x808080, false, true},
    {0xB0721C, 0x9F661A, 0xB0721C, 0xFAF1E9, 0xEDD8C7, 0xEDD8C7, 0xFFF2E7, 0xE3B28D, true, true},
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xCFC6C1, 0xC5BBB4, 0xC5BBB4, 0xECECE5, 0, true, true},
    {0, 0, 0, clBtnFace, clBtnFace, clNone, clNone, 0, false, true},
    {0, 0, 0, 0xFFFFFF, 0xD9E9EC, clNone, clNone, 0x828F92, false, true},
    {0, 0, 0, 0, 0, 0, 0, 0, false, false},
    {0xB0721C, 0x9F661A, 0xB0721C, 0xF6F1EE, 0xE7DCD5, 0xE7DCD5, 0xF4F4EE, 0x74706F, true, true},
};

bool BottomLocation(TKitSmoothPanelLocation L) {
    return L == TKitSmoothPanelLocation::plBottomLeft || L == TKitSmoothPanelLocation::plBottomCenter ||
           L == TKitSmoothPanelLocation::plBottomRight;
}

} // namespace

TPoint GetTextPosition(const TGPRectF& Rect, int TW, int TH, TKitSmoothPanelLocation Location) {
    int rx = Round(Rect.X), ry = Round(Rect.Y), rw = Round(Rect.Width), rh = Round(Rect.Height);
    int m = std::max(rw - TW, rx);
    using enum TKitSmoothPanelLocation;
    switch (Location) {
    case plTopLeft: return {rx, ry};
    case plTopCenter: return {m / 2, ry};
    case plTopRight: return {m, ry};
    case plCenterLeft: return {rx, (rh - TH) / 2};
    case plCenterCenter: return {m / 2, (rh - TH) / 2};
    case plCenterRight: return {m, (rh - TH) / 2};
    case plBottomLeft: return {rx, rh - TH};
    case plBottomCenter: return {m / 2, rh - TH};
    case plBottomRight: return {m, rh - TH};
    default: return {rx, ry};
    }
}

// ---------------------------------------------------------------- caption

TKitSmoothPanelCaption::TKitSmoothPanelCaption()
    : FFont(std::make_unique<TFont>()), FHTMLFont(std::make_unique<TFont>()),
      FPicture(std::make_unique<TKitGDIPPicture>()) {
    FFont->SetName("Tahoma");
    FFont->SetSize(12);
    FHTMLFont->SetName("Tahoma");
    FFont->OnChange = [this](TObject*) { Changed(); };
    FHTMLFont->OnChange = [this](TObject*) { Changed(); };
    FPicture->OnChange = [this](TObject*) { Changed(); };
}

TKitSmoothPanelCaption::~TKitSmoothPanelCaption() = default;

void TKitSmoothPanelCaption::Changed() {
    if (OnChange) OnChange(this);
}

void TKitSmoothPanelCaption::Assign(TPersistent* Source) {
    auto* s = dynamic_cast<TKitSmoothPanelCaption*>(Source);
    if (s == nullptr || s == this) return;
    TNotifyEvent keep = OnChange;
    OnChange = nullptr; // one repaint for the whole copy
    FText = s->FText;
    FLocation = s->FLocation;
    FLeft = s->FLeft;
    FTop = s->FTop;
    FColorStart = s->FColorStart;
    FColorEnd = s->FColorEnd;
    FGradientType = s->FGradientType;
    FHatchStyle = s->FHatchStyle;
    FOpacityStart = s->FOpacityStart;
    FOpacityEnd = s->FOpacityEnd;
    FPicture->Assign(s->FPicture.get());
    FHTMLText = s->FHTMLText;
    FHTMLLocation = s->FHTMLLocation;
    FHTMLLeft = s->FHTMLLeft;
    FHTMLTop = s->FHTMLTop;
    FHTMLURLColor = s->FHTMLURLColor;
    FHTMLShadowColor = s->FHTMLShadowColor;
    FHTMLShadowOffset = s->FHTMLShadowOffset;
    FHTMLFont->Assign(s->FHTMLFont.get());
    FFont->Assign(s->FFont.get());
    FLine = s->FLine;
    OnChange = keep;
    Changed();
}

// ---------------------------------------------------------------- panel

TKitSmoothPanel::TKitSmoothPanel(TComponent* AOwner)
    : TCustomControl(AOwner), FFill(std::make_unique<TGDIPFill>()),
      FCaption(std::make_unique<TKitSmoothPanelCaption>()) {
    FFill->OnChange = [this](TObject*) { Invalidate(); };
    FCaption->OnChange = [this](TObject*) { Invalidate(); };
    ControlStyle = (ControlStyle | csAcceptsControls) & ~csOpaque;
    DoubleBuffered = true;
    SetBounds(GetLeft(), GetTop(), 256, 128);
}

TKitSmoothPanel::~TKitSmoothPanel() = default;

void TKitSmoothPanel::SetFill(TGDIPFill* Value) {
    if (Value != nullptr && Value != FFill.get()) FFill->Assign(Value);
    Invalidate();
}

void TKitSmoothPanel::SetCaptionData(TKitSmoothPanelCaption* Value) {
    if (Value != nullptr && Value != FCaption.get()) FCaption->Assign(Value);
    Invalidate();
}

void TKitSmoothPanel::Assign(TPersistent* Source) {
    auto* s = dynamic_cast<TKitSmoothPanel*>(Source);
    if (s == nullptr || s == this) return;
    FCaption->Assign(s->FCaption.get());
    FFill->Assign(s->FFill.get());
    Invalidate();
}

void TKitSmoothPanel::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    Params.Style &= ~DWORD(WS_BORDER);
}

void TKitSmoothPanel::ApplyStyle(int Style) {
    FFill->SetGradientType(TKitGradientType::gtVertical);
    if (Style < 0 || Style > 9) return;
    const TPanelStyle& s = PanelStyles[Style];
    if (!s.Colours) return;
    FCaption->SetColorStart(s.CaptionStart);
    FCaption->SetColorEnd(s.CaptionEnd);
    FCaption->SetLineColor(s.Line);
    FFill->SetColor(s.FillColor);
    FFill->SetColorTo(s.FillColorTo);
    FFill->SetColorMirror(s.Mirror);
    FFill->SetColorMirrorTo(s.MirrorTo);
    FFill->SetBorderColor(s.Border);
    if (s.MirrorVertical) FFill->SetGradientMirrorType(TKitGradientType::gtVertical);
}

void TKitSmoothPanel::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_ERASEBKGND: Message.Result = 1; return; // Paint copies the parent's background
    case WM_SIZE:
        TCustomControl::WndProc(Message);
        Invalidate();
        return;
    case WM_WINDOWPOSCHANGED:
        // A shadow shows the parent through it: a move changes what lies under it.
        if (FFill->GetShadowColor() != clNone && FFill->GetShadowOffset() > 0) Invalidate();
        break;
    case CM_MOUSEENTER:
        TCustomControl::WndProc(Message);
        if (OnMouseEnter) OnMouseEnter(this);
        return;
    case CM_MOUSELEAVE:
        TCustomControl::WndProc(Message);
        if (OnMouseLeave) OnMouseLeave(this);
        return;
    default: break;
    }
    TCustomControl::WndProc(Message);
}

void TKitSmoothPanel::Paint() {
    TCanvas* c = GetCanvas();
    if (c == nullptr || c->GetHandle() == nullptr) return;
    if (GetParent() != nullptr) PaintParentBackground(this, c->GetHandle());
    if (GetWidth() > 1 && GetHeight() > 1) {
        TGPGraphics g(c->GetHandle());
        g.SetSmoothingMode(SmoothAntiAlias);
        GDIPPaint(g);
    }
    if (OnDraw) OnDraw(this, c, GetClientRect());
}

void TKitSmoothPanel::GDIPPaint(TGPGraphics& G) {
    int W = GetWidth(), H = GetHeight();
    bool border = FFill->GetBorderColor() != clNone && FFill->GetBorderWidth() != 0;
    int shadow = FFill->GetShadowColor() != clNone ? FFill->GetShadowOffset() : 0;
    TGPRectF fr = FFill->Fill(&G, border ? MakeRect(0, 0, REAL(W - 1), REAL(H - 1)) : MakeRect(0, 0, REAL(W), REAL(H)));
    FCaptionTextRect = TRect{};
    const TKitSmoothPanelCaption& cap = *FCaption;
    if (cap.GetText().empty()) {
        PaintHTMLCaption(G, fr, 0);
        return;
    }

    G.SetTextRenderingHint(TextHintClearTypeGridFit);
    std::unique_ptr<TGPFont> font(GDIPFontFromFont(&G, cap.GetFont()));
    TGPStringFormat format(0, 0);
    TGPRectF ta = fr;
    REAL p = 0;
    TKitGDIPPicture* pic = FFill->GetPicture();
    if (!pic->GetEmpty()) {
        pic->ReadImageSize();
        REAL pw =
            REAL(FFill->GetPictureSize() == TFillPictureSize::psCustom ? FFill->GetPictureWidth() : pic->GetWidth());
        using enum TKitSmoothPanelLocation;
        TKitSmoothPanelLocation l = cap.GetLocation();
        bool top = l == plTopLeft || l == plTopRight, bottom = l == plBottomLeft || l == plBottomRight;
        TFillPicturePosition pp = FFill->GetPicturePosition();
        if ((pp == TFillPicturePosition::ppTopLeft && top) || (pp == TFillPicturePosition::ppBottomLeft && bottom)) {
            ta.X += pw;
            p = pw;
        } else if ((pp == TFillPicturePosition::ppTopRight && top) ||
                   (pp == TFillPicturePosition::ppBottomRight && bottom)) {
            ta.Width -= pw;
        }
    }
    std::wstring text = UTF8Decode(cap.GetText());
    TGPRectF box{};
    G.MeasureString(text, int(text.size()), font.get(), MakeRect(ta.X, ta.Y, ta.Width - p, ta.Height), &format, box,
                    nullptr, nullptr);
    int tw = Round(box.Width), th = Round(box.Height);
    TPoint pos = cap.GetLocation() == TKitSmoothPanelLocation::plCustom
                     ? TPoint{cap.GetLeft(), cap.GetTop()}
                     : GetTextPosition(ta, tw, th, cap.GetLocation());
    REAL x = REAL(pos.x), y = REAL(pos.y);
    FCaptionTextRect = TRect{pos.x, pos.y, pos.x + tw, pos.y + th};

    ARGB cs = AlphaColorToARGB(cap.GetOpacityStart(), cap.GetColorStart());
    ARGB ce = cap.GetColorEnd() == clNone ? cs : AlphaColorToARGB(cap.GetOpacityEnd(), cap.GetColorEnd());
    std::unique_ptr<TGPImage> texture; // outlives the brush made from it
    std::unique_ptr<TGPBrush> brush;
    switch (cap.GetGradientType()) {
    case TKitGradientType::gtSolid: brush = std::make_unique<TGPSolidBrush>(cs); break;
    case TKitGradientType::gtVertical:
        brush = std::make_unique<TGPLinearGradientBrush>(MakePointF(x, y), MakePointF(x, y + box.Height), cs, ce);
        break;
    case TKitGradientType::gtHorizontal:
        brush = std::make_unique<TGPLinearGradientBrush>(MakePointF(x, y), MakePointF(x + box.Width, y), cs, ce);
        break;
    case TKitGradientType::gtForwardDiagonal:
        brush = std::make_unique<TGPLinearGradientBrush>(MakePointF(x, y), MakePointF(x + box.Width, y + box.Height),
                                                         cs, ce);
        break;
    case TKitGradientType::gtBackwardDiagonal:
        brush = std::make_unique<TGPLinearGradientBrush>(MakePointF(x + box.Width, y), MakePointF(x, y + box.Height),
                                                         cs, ce);
        break;
    case TKitGradientType::gtHatch: brush = std::make_unique<TGPHatchBrush>(cap.GetHatchStyle(), cs, ce); break;
    case TKitGradientType::gtTexture:
        if (!cap.GetPicture()->GetEmpty()) {
            TMemoryStream bytes;
            cap.GetPicture()->SaveToStream(&bytes);
            bytes.SetPosition(0);
            texture = std::make_unique<TGPImage>(&bytes);
            brush = std::make_unique<TGPTextureBrush>(texture.get(), WrapModeTile);
        }
        break;
    default: break; // no brush: the text is not drawn, its line still is
    }
    if (brush)
        G.DrawString(text, int(text.size()), font.get(),
                     MakeRect(x, y, REAL(Round(ta.Width - 2 - p)), REAL(H - shadow - 1)), &format, brush.get());
    if (cap.GetLine() && cap.GetLineColor() != clNone) {
        TGPPen pen(ColorToARGB(cap.GetLineColor()), 1);
        REAL ly = BottomLocation(cap.GetLocation()) ? y - 2 : y + box.Height;
        G.DrawLineF(&pen, REAL(Round(ta.X + 2)), ly, REAL(Round(ta.Width - 2)), ly);
    }
    PaintHTMLCaption(G, fr, Round(box.Height));
}

namespace {

THTMLRenderOptions HTMLOptions(const TKitSmoothPanelCaption& Cap, TCustomImageList* Images) {
    THTMLRenderOptions o;
    o.Images = Images;
    o.MouseX = o.MouseY = 0;
    o.ShadowOffset = Cap.GetHTMLShadowOffset();
    o.ShadowColor = Cap.GetHTMLShadowColor();
    o.URLColor = Cap.GetHTMLURLColor();
    o.LineSpacing = HTMLLineSpacing;
    return o;
}

} // namespace

// Measured first, then placed in the fill below the caption text (CaptionHeight).
void TKitSmoothPanel::PaintHTMLCaption(TGPGraphics& G, TGPRectF Area, int CaptionHeight) {
    FAnchorRect = TRect{};
    const TKitSmoothPanelCaption& cap = *FCaption;
    if (cap.GetHTMLText().empty()) return;
    int shadow = FFill->GetShadowColor() != clNone ? FFill->GetShadowOffset() : 0;
    int a = GetWidth() - shadow - 2 * FFill->GetBorderWidth();
    bool custom = cap.GetHTMLLocation() == TKitSmoothPanelLocation::plCustom;
    int left = cap.GetHTMLLeft();
    TRect measure = custom ? TRect{0, CaptionHeight, a - left, HTMLMeasureBottom}
                           : TRect{left, CaptionHeight, a, HTMLMeasureBottom};
    THTMLRenderOptions o = HTMLOptions(cap, FImages);
    o.MeasureOnly = true;
    THTMLRenderOutput size;
    HTMLRenderText(&G, cap.GetHTMLFont(), cap.GetHTMLText(), measure, o, size, FPictureContainer);
    Area.Height -= REAL(CaptionHeight);
    TRect r;
    if (custom) {
        r = TRect{left, cap.GetHTMLTop(), a, cap.GetHTMLTop() + size.ExtentY};
    } else {
        TPoint p = GetTextPosition(Area, size.ExtentX, size.ExtentY, cap.GetHTMLLocation());
        r = TRect{p.x, p.y + CaptionHeight, p.x + size.ExtentX, p.y + CaptionHeight + size.ExtentY};
    }
    o.MeasureOnly = false;
    THTMLRenderOutput drawn;
    HTMLRenderText(&G, cap.GetHTMLFont(), cap.GetHTMLText(), r, o, drawn, FPictureContainer);
    FAnchorRect = r;
}

std::string TKitSmoothPanel::HitTest(TGPGraphics& G, int X, int Y) {
    const TKitSmoothPanelCaption& cap = *FCaption;
    if (cap.GetHTMLText().empty() || !PtInRect(&FAnchorRect, TPoint{X, Y})) return {};
    THTMLRenderOptions o = HTMLOptions(cap, FImages);
    o.MouseX = X;
    o.MouseY = Y;
    o.HitTest = true;
    THTMLRenderOutput out;
    HTMLRenderText(&G, cap.GetHTMLFont(), cap.GetHTMLText(), FAnchorRect, o, out, FPictureContainer);
    return out.AnchorHref;
}

// The hit test only measures, so a small bitmap of its own serves outside painting.
std::string TKitSmoothPanel::AnchorAt(int X, int Y) {
    if (!PtInRect(&FAnchorRect, TPoint{X, Y})) return {};
    TBitmap bmp;
    bmp.SetSize(1, 1);
    TGPGraphics g(bmp.GetCanvas()->GetHandle());
    return HitTest(g, X, Y);
}

void TKitSmoothPanel::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    bool over = !AnchorAt(X, Y).empty();
    if (over == FOverAnchor) return;
    if (over) {
        FOwnCursor = GetCursor();
        SetCursor(crHandPoint);
    } else {
        SetCursor(FOwnCursor);
    }
    FOverAnchor = over;
}

void TKitSmoothPanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (!FOverAnchor) return;
    std::string anchor = AnchorAt(X, Y);
    if (!anchor.empty() && OnAnchorClick) OnAnchorClick(this, anchor);
}

void TKitSmoothPanel::SetPictureContainer(TGDIPPictureContainer* Value) {
    if (Value == FPictureContainer) return;
    FPictureContainer = Value;
    if (Value) Value->FreeNotification(this);
    Invalidate();
}

void TKitSmoothPanel::SetImages(TCustomImageList* Value) {
    if (Value == FImages) return;
    FImages = Value;
    if (Value) Value->FreeNotification(this);
    Invalidate();
}

void TKitSmoothPanel::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove) {
        if (AComponent == FPictureContainer) FPictureContainer = nullptr;
        if (AComponent == FImages) FImages = nullptr;
    }
    TCustomControl::Notification(AComponent, Operation);
}

} // namespace tess
