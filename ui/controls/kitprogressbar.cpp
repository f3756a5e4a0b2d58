#include "ui/controls/kitprogressbar.h"

#include "platform/classlib/controlcanvas.h"

#include <algorithm>
#include <cmath>

namespace tess {

namespace {
constexpr TColor kTransparentKey = 0xFF00FF;
constexpr int kAnimationStep = 4;
} // namespace

TKitProgressBar::TKitProgressBar(TComponent* AOwner)
    : TGraphicControl(AOwner), FBarFont(std::make_unique<TFont>()), FTimer(std::make_unique<TTimer>(nullptr)) {
    SetBounds(0, 0, 128, 18);
    FBarFont->SetName("Verdana");
    FBarFont->SetSize(10);
    FBarFont->OnChange = [this](TObject*) { Invalidate(); };
    FTimer->SetEnabled(false);
    FTimer->SetInterval(50);
    FTimer->SetOnTimer([this](TObject*) { AnimationTick(); });
    FSettings.Position = FPosition;
}

TKitProgressBar::~TKitProgressBar() = default;

int TKitProgressBar::Percentage() const {
    if (FMax <= FMin) return 0;
    return std::clamp(int(std::nearbyint(double(FPosition - FMin) / double(FMax - FMin) * 100.0)), 0, 100);
}

void TKitProgressBar::SetPosition(int Value) {
    // Out of range stores the bound without a paint; the next invalidation shows it.
    if (Value < FMin) {
        FPosition = FMin;
        return;
    }
    if (Value > FMax) {
        FPosition = FMax;
        return;
    }
    FPosition = Value;
    // The first step off the minimum shows at once, however long the range.
    bool leavesMin = FPaintedPosition == FMin && Value != FMin;
    if (FStep == 0 || Value % FStep == 0 || Value / FStep != FLastBucket || leavesMin) PaintNow();
    if (FStep != 0) FLastBucket = FPosition / FStep;
}

void TKitProgressBar::SetMin(int Value) {
    if (FMin == Value) return;
    FMin = Value;
    UpdateStep();
    Invalidate();
}

void TKitProgressBar::SetMax(int Value) {
    if (FMax == Value) return;
    FMax = Value;
    UpdateStep();
    Invalidate();
}

void TKitProgressBar::SetFont(TFont* Value) { FBarFont->Assign(Value); }

void TKitProgressBar::SetInfinite(bool Value) {
    FSettings.Infinite = Value;
    if (Value) FSettings.AnimationPosition = 0;
    UpdateTimer();
    Invalidate();
}

void TKitProgressBar::SetAnimated(bool Value) {
    FAnimated = Value;
    UpdateTimer();
    Invalidate();
}

void TKitProgressBar::SetLevelBkColor(int Level, TColor Value) {
    TColor* field = Level == 0   ? &FSettings.Level0BkColor
                    : Level == 1 ? &FSettings.Level1BkColor
                                 : &FSettings.Level2BkColor;
    if (*field == Value) return;
    *field = Value;
    Invalidate();
}

void TKitProgressBar::AnimationTick() {
    int& a = FSettings.AnimationPosition;
    if (FGrowing) {
        a += kAnimationStep;
        if (a >= 100) a = 100, FGrowing = false;
    } else {
        a -= kAnimationStep;
        if (a <= 0) a = 0, FGrowing = true;
    }
    PaintNow();
}

void TKitProgressBar::PaintNow() {
    TControlCanvasScope scope(this, GetCanvas());
    if (scope.Valid()) Paint();
}

void TKitProgressBar::Paint() {
    if (!GetVisible() || GetParent() == nullptr) return;
    ++FPaintCount;
    int w = GetWidth(), h = GetHeight();
    if (w <= 0 || h <= 0) return;
    kitgauge::TGaugeSettings s = FSettings;
    s.Position = FPosition;
    s.Max = FMax;
    s.Percentage = Percentage();
    s.Fraction = FMax > FMin ? double(FPosition - FMin) / double(FMax - FMin) : 0.0;
    s.Font = FBarFont.get();
    FPaintedPosition = FPosition;
    TBitmap bitmap;
    bitmap.SetSize(w, h);
    kitgauge::DrawGauge(bitmap.GetCanvas(), {0, 0, w, h}, s);
    if (s.Rounded) {
        bitmap.SetTransparentColor(kTransparentKey);
        bitmap.SetTransparent(true);
    }
    GetCanvas()->Draw(0, 0, &bitmap);
}

} // namespace tess
