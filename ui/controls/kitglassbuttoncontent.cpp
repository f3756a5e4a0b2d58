// The glass button's content: the focus outline, the caption (through GDI+ or
// GDI) and the picture, placed by the layout.

#include "platform/classlib/forms.h"
#include "platform/sys/sysutils.h"
#include "ui/controls/gdiptext.h"
#include "ui/controls/kitglassbutton.h"

#include <algorithm>
#include <cmath>

namespace tess::kitglass {
namespace {

constexpr int SmoothAntiAlias = 4;
constexpr int TextHintClearTypeGridFit = 5;
constexpr TColor GreyText = 0x808080;
constexpr int PictureSpacing = 2;

int Nearest(double V) { return int(std::nearbyint(V)); }

bool Curved(TButtonShape S) { return S == TButtonShape::btsCurvedRectangle; }

// The text rectangle and the picture's corner for a layout (U x V client,
// picture PW x PH with its spacing, measured box B).
struct TPlacement {
    double X, Y, Width, Height;
    int PX, PY;
};

TPlacement Place(TButtonLayout Layout, bool GDIP, bool CurvedShape, int U, int V, int PW, int PH, const TGPRectF& B) {
    TPlacement p{0, 0, double(U), double(V), 0, 0};
    int quarter = CurvedShape ? V / 4 : 0;
    int middleY = std::max(0, (V - PH) / 2), centreX = std::max(0, (U - PW) / 2);
    using enum TButtonLayout;
    switch (Layout) {
    case blGlyphLeft:
        p.X = GDIP ? 2.0 + PW : B.X + PW;
        p.Width = U - 2 - PW;
        p.PX = std::max(2, GDIP ? Nearest(B.X - PW / 2) : Nearest(B.X));
        p.PY = middleY;
        break;
    case blGlyphLeftAdjusted:
        p.X = 2 + PW + quarter;
        p.Width = U - 2 - PW;
        p.PX = std::max(2, Nearest(p.X - PW));
        p.PY = middleY;
        break;
    case blGlyphTop:
    case blGlyphTopAdjusted: {
        p.Y = PH;
        p.Height = V - 2 - PH;
        p.PX = centreX;
        int s = std::max(0, Nearest(p.Height - B.Height) / 2);
        p.PY = Layout == blGlyphTopAdjusted ? 2 : std::max(2, GDIP ? s : s - 4);
        break;
    }
    case blGlyphRight:
        p.X = 2;
        p.Width = U - 4 - PW;
        p.PX = std::max(0, Nearest(p.Width - B.Width) / 2) + Nearest(B.Width) + 4;
        if (U - PW < p.PX) p.PX = U - PW - 2;
        p.PY = middleY;
        break;
    case blGlyphRightAdjusted:
        p.X = 2;
        p.Width = U - 4 - PW - quarter;
        p.PX = U - PW - 2 - quarter;
        p.PY = middleY;
        break;
    case blGlyphBottom: {
        p.Y = 2;
        p.Height = V - 2 - PH;
        p.PX = centreX;
        int s = std::max(0, Nearest(p.Height - B.Height) / 2);
        p.PY = s + Nearest(B.Height + (GDIP ? 2.0 : 5.0));
        if (V - PH < p.PY) p.PY = V - PH - 2;
        break;
    }
    case blGlyphBottomAdjusted:
        p.Y = 2;
        p.Height = GDIP ? V - 2 - PH : V - 4 - PH;
        p.PX = centreX;
        p.PY = std::max(0, V / 2) + Nearest(B.Height + 2.0);
        if (!GDIP || V - PH < p.PY) p.PY = V - PH - 2;
        break;
    }
    return p;
}

// DrawText flags of the GDI caption by layout.
UINT GDIFlags(TButtonLayout Layout) {
    using enum TButtonLayout;
    switch (Layout) {
    case blGlyphLeft:
    case blGlyphLeftAdjusted: return DT_VCENTER;
    case blGlyphTopAdjusted: return DT_CENTER;
    case blGlyphRightAdjusted: return DT_RIGHT | DT_VCENTER;
    case blGlyphBottomAdjusted: return DT_CENTER | DT_BOTTOM;
    default: return DT_CENTER | DT_VCENTER;
    }
}

} // namespace

TGDIPPicture* TKitGlassButton::CurrentPicture() {
    if (!GetEnabled() && !FPictureDisabled->GetEmpty()) return FPictureDisabled.get();
    if (((FMouseDown && FHot) || FDown) && !FPictureDown->GetEmpty()) return FPictureDown.get();
    return FPicture.get();
}

bool TKitGlassButton::CaptionThroughGDIP(TCanvas* Canvas) {
    if (AntiAlias == TAntiAlias::aaNone || Screen == nullptr) return false;
    Canvas->GetFont()->SetName(GetFont()->GetName());
    TEXTMETRIC tm{};
    if (!GetTextMetrics(Canvas->GetHandle(), &tm)) return false;
    if (!(tm.tmPitchAndFamily & TMPF_VECTOR) || (tm.tmPitchAndFamily & TMPF_DEVICE)) return false;
    const auto& fonts = Screen->GetFonts();
    return std::any_of(fonts.begin(), fonts.end(),
                       [&](const std::string& F) { return SameText(F, GetFont()->GetName()); });
}

void TKitGlassButton::DrawButtonContent(TCanvas* Canvas, bool Focus) {
    TRect r = GetClientRect();
    int U = r.right - r.left, V = r.bottom - r.top;
    TGPGraphics g(Canvas->GetHandle());
    g.SetSmoothingMode(SmoothAntiAlias);
    if (Focus) {
        auto p =
            Curved(ButtonShape)
                ? CreateCurvedRectPath(TRect{r.left + 6, r.top + 5, r.right - 12, r.bottom - 10}, ButtonDirection)
                : CreateRoundRectPath(TRect{r.left + 4, r.top + 4, r.right - 8, r.bottom - 8}, GetCornerRadius() - 2);
        TGPPen pen(ColorToARGB(GreyText), 1);
        g.DrawPath(&pen, p.get());
    }
    std::string text = ShowCaption ? GlassCaptionText(GetCaption()) : std::string();
    TGDIPPicture* pic = CurrentPicture();
    int pw = 0, ph = 0;
    if (pic && !pic->GetEmpty() && pic->ReadImageSize()) pw = pic->Width, ph = pic->Height;
    if (!text.empty() && pw > 0) pw += PictureSpacing;
    FContent = TGlassContentLayout{};
    FContent.PictureSize = {pw, ph};
    if (text.empty()) {
        FContent.Picture = {r.left + std::max(0, (U - pw) / 2), r.top + std::max(0, (V - ph) / 2)};
        if (pw > 0) Canvas->Draw(FContent.Picture.x, FContent.Picture.y, pic);
        Canvas->GetBrush()->SetStyle(bsClear);
        return;
    }
    bool gdip = CaptionThroughGDIP(Canvas);
    FContent.ThroughGDIP = gdip;
    std::wstring wide = UTF8Decode(text);
    std::unique_ptr<TGPFont> font;
    TGPStringFormat format(0, 0);
    TGPRectF box{};
    if (gdip) {
        font.reset(GDIPFontFromFont(&g, GetFont()));
        using enum TButtonLayout;
        format.SetAlignment(Layout == blGlyphLeftAdjusted    ? StringAlignmentNear
                            : Layout == blGlyphRightAdjusted ? StringAlignmentFar
                                                             : StringAlignmentCenter);
        format.SetLineAlignment(Layout == blGlyphTopAdjusted      ? StringAlignmentNear
                                : Layout == blGlyphBottomAdjusted ? StringAlignmentFar
                                                                  : StringAlignmentCenter);
        format.SetHotkeyPrefix(HotkeyPrefixShow);
        format.SetTrimming(StringTrimmingNone);
        g.SetTextRenderingHint(AntiAlias == TAntiAlias::aaClearType ? TextHintClearTypeGridFit : SmoothAntiAlias);
        g.MeasureString(wide, int(wide.size()), font.get(), MakeRect(REAL(r.left), REAL(r.top), REAL(U), REAL(V)),
                        &format, box, nullptr, nullptr);
    } else {
        Canvas->SetFont(GetFont());
        RECT calc{r.left, r.top, r.right, r.bottom};
        DrawText(Canvas->GetHandle(), text, &calc, DT_CALCRECT | DT_SINGLELINE);
        int tw = calc.right - calc.left, th = calc.bottom - calc.top;
        int bx = Layout == TButtonLayout::blGlyphLeft ? (U - tw - pw) / 2 : r.left;
        box = MakeRect(REAL(bx), REAL(r.top), REAL(tw), REAL(th));
    }
    FContent.Measured = box;
    TPlacement at = Place(Layout, gdip, Curved(ButtonShape), U, V, pw, ph, box);
    at.X += r.left, at.Y += r.top;
    at.PX += r.left, at.PY += r.top;
    FContent.Text = MakeRect(REAL(at.X), REAL(at.Y), REAL(at.Width), REAL(at.Height));
    FContent.Picture = {at.PX, at.PY};
    if (gdip) {
        TGPSolidBrush brush(ColorToARGB(GetEnabled() ? GetFont()->GetColor() : GreyText));
        g.DrawString(wide, int(wide.size()), font.get(), FContent.Text, &format, &brush);
    } else {
        // A disabled caption is grey on this path too, or it would read as enabled.
        if (!GetEnabled()) Canvas->GetFont()->SetColor(GreyText);
        Canvas->GetBrush()->SetStyle(bsClear);
        int x = Nearest(at.X), y = Nearest(at.Y);
        RECT r0{x, y, x + Nearest(at.Width), y + Nearest(at.Height)};
        UINT flags = GDIFlags(Layout);
        if (Layout == TButtonLayout::blGlyphLeftAdjusted) r0.left += 2;
        RECT calc = r0;
        DrawText(Canvas->GetHandle(), text, &calc, flags | DT_CALCRECT);
        int t = calc.bottom - calc.top;
        RECT r1 = r0;
        using enum TButtonLayout;
        if (Layout == blGlyphTop) r1.top = at.PY + ph + (r1.bottom - (at.PY + ph) - t) / 2;
        else if (Layout == blGlyphBottomAdjusted) r1.top = r1.bottom - t;
        else if (Layout != blGlyphTopAdjusted) r1.top = r0.top + (r0.bottom - r0.top - t) / 2;
        DrawText(Canvas->GetHandle(), text, &r1, flags);
    }
    if (pw > 0) Canvas->Draw(at.PX, at.PY, pic);
    Canvas->GetBrush()->SetStyle(bsClear);
}

} // namespace tess::kitglass
