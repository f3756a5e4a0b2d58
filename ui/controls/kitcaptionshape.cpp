#include "ui/controls/kitcaptionshape.h"

#include "platform/gdi/gdi.h"
#include "platform/sys/sysversion.h"

#include <algorithm>

namespace tess {

using kitpanel::TCaptionPosition;
using kitpanel::TCaptionShape;
using kitpanel::TShadeType;

namespace {

constexpr int kCorner = 32; // the rounded ends' ellipse

void PictureBackground(TCanvas* C, const TRect& Bar, const TPanelCaption& Cap, const TSize& Panel) {
    TBitmap* pic = Cap.GetBackground();
    if (pic->GetEmpty()) return; // the body shows through
    const int L = Bar.left, T = Bar.top, R = Bar.right, B = Bar.bottom;
    const int pw = pic->GetWidth(), ph = pic->GetHeight(), W = Panel.cx, H = Panel.cy;
    const bool top = Cap.GetPosition() == TCaptionPosition::cpTop;
    TCanvas* src = pic->GetCanvas();
    switch (Cap.GetShadeType()) {
    case TShadeType::stBitmapLStretch:
        if (top) {
            C->Draw(L + std::max(0, W - pw), T, pic);
            C->CopyRect({0, T, std::max(0, W - pw), B}, src, {0, 0, 2, ph});
        } else {
            C->Draw(L, T, pic);
            C->CopyRect({0, B - std::max(0, H - ph), R, B}, src, {0, ph - 3, pw, ph});
        }
        break;
    case TShadeType::stBitmapRStretch:
        if (top) {
            C->Draw(L, T, pic);
            C->CopyRect({pw, T, R, B}, src, {pw - 3, 0, pw, ph});
        } else {
            C->Draw(L, B - ph, pic);
            C->CopyRect({L, T, R, B - ph}, src, {0, 0, pw, 3});
        }
        break;
    default: C->StretchDraw(Bar, pic); break;
    }
}

// Selects Rgn (or no clip of ours) on a fresh saved state of the DC. Rgn is
// made in logical coordinates like the drawing, but a clip is in device units:
// a partial paint (a buffer of its clip box, a parent drawn for a child) has
// moved the origin, so Rgn moves with it.
class TClip {
public:
    explicit TClip(TCanvas* C) : C(C), DC(C->GetHandle()) {
        C->Refresh();
        Saved = SaveDC(DC);
    }
    ~TClip() {
        C->Refresh();
        RestoreDC(DC, Saved);
    }
    TClip(const TClip&) = delete;
    TClip& operator=(const TClip&) = delete;
    void To(HRGN Rgn) {
        C->Refresh();
        RestoreDC(DC, Saved);
        Saved = SaveDC(DC);
        if (Rgn == nullptr) return;
        POINT origin{0, 0};
        LPtoDP(DC, &origin, 1);
        OffsetRgn(Rgn, origin.x, origin.y);
        ExtSelectClipRgn(DC, Rgn, RGN_AND);
    }

private:
    TCanvas* C;
    HDC DC;
    int Saved = 0;
};

// Owns a region for the length of the call.
struct TRegion {
    HRGN H;
    explicit TRegion(HRGN Rgn) : H(Rgn) {}
    ~TRegion() {
        if (H != nullptr) DeleteObject(H);
    }
    TRegion(const TRegion&) = delete;
    TRegion& operator=(const TRegion&) = delete;
};

} // namespace

bool DrawWindowThemePart(HWND Window, TCanvas* C, int Part, int State, const TRect& R) {
    const TThemeBinding& theme = ThemeBinding();
    if (!theme.OpenThemeData || !theme.DrawThemeBackground) return false;
    HTHEME data = theme.OpenThemeData(Window, L"window");
    if (data == nullptr) return false;
    C->Refresh(); // the style draws on the device context itself
    RECT r = R;
    theme.DrawThemeBackground(data, C->GetHandle(), Part, State, &r, nullptr);
    if (theme.CloseThemeData) theme.CloseThemeData(data);
    return true;
}

bool DrawCaptionShade(TCanvas* C, const TRect& Bar, const TPanelCaption& Cap, TBitmap* Texture, const TSize& Panel,
                      HWND ThemeWindow) {
    TShadeType type = Cap.GetShadeType();
    if (type == TShadeType::stNormal) return false;
    if (type == TShadeType::stXPCaption) {
        if (ThemeWindow == nullptr) return false;
        // The style's caption reaches one pixel past the bar on every side.
        return DrawWindowThemePart(ThemeWindow, C, kThemeCaption, 1,
                                   {Bar.left - 1, Bar.top - 1, Bar.right + 1, Bar.bottom + 1});
    }
    if (type >= TShadeType::stBitmap) {
        PictureBackground(C, Bar, Cap, Panel);
        return true;
    }
    int L = Bar.left, T = Bar.top, R = Bar.right, B = Bar.bottom;
    TPen* pen = C->GetPen();
    auto line = [C](std::initializer_list<TPoint> Points) { C->Polyline(std::vector<TPoint>(Points)); };
    TClip clip(C);
    C->GetBrush()->SetStyle(bsClear);
    switch (Cap.GetShape()) {
    case TCaptionShape::csRectangle: {
        if (!Cap.GetFlat()) {
            pen->SetColor(clGray);
            line({{L, B - 1}, {R - 1, B - 1}, {R - 1, T}});
            pen->SetColor(clWhite);
            line({{R - 1, T}, {L, T}, {L, B - 1}});
            ++L, ++T, --R, --B;
        }
        TRegion body(CreateRectRgn(L, T, R, B));
        clip.To(body.H);
        C->Draw(L, T, Texture);
        break;
    }
    case TCaptionShape::csRounded:
    case TCaptionShape::csSemiRounded: {
        bool semi = Cap.GetShape() == TCaptionShape::csSemiRounded;
        {
            TRegion lower(CreateRoundRectRgn(L, T + (B - T) / 2, R, B, kCorner, kCorner));
            clip.To(lower.H);
            pen->SetColor(clGray);
            C->RoundRect(L, T, R, B, kCorner, kCorner);
        }
        {
            TRegion upper(CreateRoundRectRgn(L, T, R, B - (B - T) / 2, kCorner, kCorner));
            clip.To(upper.H);
            pen->SetColor(clWhite);
            C->RoundRect(L, T, R, B, kCorner, kCorner);
        }
        clip.To(nullptr);
        if (semi) {
            pen->SetColor(clWhite);
            line({{L + (R - L) / 2, T}, {L, T}, {L, B - 1}});
            pen->SetColor(clGray);
            line({{L, B - 1}, {R - 16, B - 1}});
            ++T, ++L;
        } else {
            pen->SetColor(clGray);
            line({{L + 16, B - 1}, {R - 16, B - 1}});
            ++T;
        }
        TRegion body(CreateRoundRectRgn(L, T, R, B, kCorner, kCorner));
        if (semi) {
            TRegion square(CreateRectRgn(L, T, R - (R - L) / 2, B - 1));
            CombineRgn(body.H, body.H, square.H, RGN_OR);
        }
        clip.To(body.H);
        C->Draw(L, T, Texture);
        break;
    }
    }
    C->GetBrush()->SetStyle(bsSolid);
    return true;
}

} // namespace tess
