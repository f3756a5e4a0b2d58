// Gradient fills, colour mixing and the system tests of the panel unit.

#include "ui/controls/kitgradients.h"

#include "platform/sys/sysversion.h"
#include "ui/html/htmldraw.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tess {

int GradientStepCount = kMaxGradientSteps;

namespace {
int RoundEven(double V) { return int(std::nearbyint(V)); }
} // namespace

TColor MixColors(TColor Color1, TColor Color2, int Percent) {
    if (Percent == 100) return Color1;
    uint32_t a = uint32_t(ColorToRGB(Color1)), b = uint32_t(ColorToRGB(Color2));
    double p = Percent / 100.0;
    auto mix = [&](int Shift) {
        int c1 = int((a >> Shift) & 255), c2 = int((b >> Shift) & 255);
        return uint32_t(RoundEven(p * c1 + (1 - p) * c2)) & 255;
    };
    return TColor(mix(0) | (mix(8) << 8) | (mix(16) << 16));
}

void FillStepGradient(TCanvas* Canvas, TColor FromColor, TColor ToColor, int Steps, const TRect& Rect, bool Horizontal,
                      int MaxSteps) {
    if (Steps <= 0) Steps = 1;
    if (MaxSteps > 0) Steps = std::min(Steps, MaxSteps);
    // The same bands as the caption renderer's gradient, without a frame.
    HTMLDrawGradient(Canvas, FromColor, ToColor, clNone, Steps, Rect, Horizontal);
}

void FillMirrorGradient(TCanvas* Canvas, const TRect& Rect, TColor Color, TColor ColorTo, TColor ColorMirror,
                        TColor ColorMirrorTo, kitpanel::TGradientDirection Direction, TColor BorderColor, bool Fill) {
    if (!Canvas) return;
    if (Fill && Color != clNone) {
        TRect first = Rect, second = Rect;
        bool horizontal = Direction == kitpanel::gdHorizontal;
        if (horizontal) {
            first.right = second.left = Rect.left + (Rect.right - Rect.left) / 2;
        } else {
            first.bottom = second.top = Rect.top + (Rect.bottom - Rect.top) / 2;
        }
        FillStepGradient(Canvas, Color, ColorTo, GradientStepCount, first, horizontal);
        FillStepGradient(Canvas, ColorMirror, ColorMirrorTo, GradientStepCount, second, horizontal);
    }
    if (BorderColor != clNone) {
        Canvas->GetBrush()->SetColor(BorderColor);
        Canvas->FrameRect(Rect);
    }
}

bool IsXPOrLater() {
    OSVERSIONINFO v;
    if (!GetVersionEx(&v)) return false;
    return v.dwMajorVersion > 5 || (v.dwMajorVersion == 5 && v.dwMinorVersion >= 1);
}

int GetXPColorScheme() {
    if (!IsXPOrLater()) return 0;
    const TThemeBinding& theme = ThemeBinding();
    if (!theme.IsThemeActive || !theme.IsThemeActive() || !theme.GetCurrentThemeName) return 0;
    wchar_t file[255] = {}, color[255] = {}, size[255] = {};
    if (theme.GetCurrentThemeName(file, 255, color, 255, size, 255) != 0) return 0;
    std::wstring scheme = color;
    if (scheme == L"NormalColor") return 1;
    if (scheme == L"HomeStead") return 2;
    if (scheme == L"Metallic") return 3;
    return 0;
}

int PointDistance(int X1, int Y1, int X2, int Y2) {
    int32_t dx = X1 - X2, dy = Y1 - Y2;
    return RoundEven(std::sqrt(double(dx * dx + dy * dy)));
}

} // namespace tess
