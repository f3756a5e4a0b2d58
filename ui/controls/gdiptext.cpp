// Text runs through GDI+: fonts from class-library fonts, measuring and drawing.

#include "ui/controls/gdiptext.h"

#include "platform/gdi/gdi.h"
#include "platform/sys/sysutils.h"

#include <cmath>
#include <memory>

namespace tess {

namespace {

// Rounding to the nearest integer, halves to even.
int RoundEven(double V) { return int(std::nearbyint(V)); }

} // namespace

TGPFont* GDIPFontFromFont(TGPGraphics*, TFont* Font) {
    std::unique_ptr<TGPFontFamily> family(new TGPFontFamily(UTF8Decode(Font->GetName())));
    GpStatus s = family->GetLastStatus();
    if (s == FontFamilyNotFound || s == FontStyleNotFound) family.reset(new TGPFontFamily(L"Arial"));
    int style = 0;
    TFontStyles fs = Font->GetStyle();
    if (fs & fsBold) style |= FontStyleBold;
    if (fs & fsItalic) style |= FontStyleItalic;
    if (fs & fsUnderline) style |= FontStyleUnderline;
    return new TGPFont(family.get(), REAL(Font->GetSize()), style, UnitPoint);
}

int TGPGraphics::MeasureTextHeight(const std::string& Text, TFont* Font) {
    std::unique_ptr<TGPFont> font(GDIPFontFromFont(this, Font));
    std::wstring w = UTF8Decode(Text);
    TGPRectF box{};
    MeasureString(w, int(w.size()), font.get(), MakeRect(0, 0, 10000, 10000), box);
    return RoundEven(box.Height);
}

int GDIPTextWidthCorrection(int FontSize) {
    int c = 2;
    if (FontSize > 8) c += RoundEven((FontSize - 8) / 1.5);
    return c;
}

int DrawGDIPText(TGPGraphics* Graphics, const std::string& Text, int Length, RECT& R, TFont* Font, int Flags,
                 TColor BackColor) {
    std::unique_ptr<TGPFont> font(GDIPFontFromFont(Graphics, Font));
    std::wstring text = UTF8Decode(Text);
    double boxWidth = 0, boxHeight = 0;
    int correction = GDIPTextWidthCorrection(Font->GetSize());
    if ((Flags & DT_CALCRECT) || BackColor != clNone) {
        // A trailing space gets a width by measuring an "i" in its place.
        std::wstring m = text;
        if (m.size() > 1 && m.back() == L' ') m.back() = L'i';
        Graphics->SetTextRenderingHint(TextRenderingHintClearTypeGridFit);
        TGPRectF box{};
        Graphics->MeasureString(
            m, Length, font.get(),
            MakeRect(REAL(R.left), REAL(R.top), REAL(R.right - R.left + 1000), REAL(R.bottom - R.top)), box);
        boxWidth = box.Width, boxHeight = box.Height;
        // A failed measure must not give a run a negative width.
        R.right = R.left + std::max(0, RoundEven(boxWidth - correction));
        R.bottom = R.top + RoundEven(boxHeight);
    }
    if (BackColor != clNone) {
        TGPSolidBrush* back = new TGPSolidBrush(ColorToARGB(BackColor));
        Graphics->FillRectangleXYWH(back, REAL(R.left + 1), REAL(R.top), REAL(boxWidth - correction + 1),
                                    REAL(boxHeight));
        delete back;
    }
    if (!(Flags & DT_CALCRECT)) {
        Graphics->SetTextRenderingHint(TextRenderingHintClearTypeGridFit);
        std::unique_ptr<TGPSolidBrush> brush(new TGPSolidBrush(ColorToARGB(Font->GetColor())));
        Graphics->DrawStringAt(text, Length, font.get(), MakePointF(REAL(R.left), REAL(R.top)), brush.get());
    }
    return R.bottom - R.top;
}

} // namespace tess
