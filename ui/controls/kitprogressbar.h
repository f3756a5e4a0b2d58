#pragma once
// A windowless progress bar whose fill changes colour by level (below
// Level1Perc, below Level2Perc, below 100 %, at 100 %), smooth or in 7-pixel
// blocks, optionally stacked, rounded, vertical or an endless animation, with
// the percentage, the position or a formatted text on top.
//
// SetPosition paints at once (not through invalidation) but only about once
// per whole per cent of the range, and on the first step off the minimum: a
// long loop on the window thread still sees the bar move, from its first
// step, without paying for a paint per call. The fill follows the exact share
// of the range and shows any progress at all. The bar owns its
// font and its animation timer. Max equal to or below Min shows 0 %, never
// divides by zero; a Format that does not fit shows as plain text.

#include "platform/classlib/controls.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/timer.h"
#include "ui/controls/kitgauge.h"

#include <memory>
#include <string>

namespace tess {

using kitgauge::TGaugeOrientation;

class TKitProgressBar : public TGraphicControl {
public:
    explicit TKitProgressBar(TComponent* AOwner);
    ~TKitProgressBar() override;

    int GetPosition() const { return FPosition; }
    void SetPosition(int Value);
    int GetMin() const { return FMin; }
    void SetMin(int Value);
    int GetMax() const { return FMax; }
    void SetMax(int Value);
    // nearest((Position - Min) / (Max - Min) x 100) kept in 0..100; 0 for an empty range.
    int Percentage() const;

    TFont* GetFont() const { return FBarFont.get(); }
    void SetFont(TFont* Value);
    bool GetInfinite() const { return FSettings.Infinite; }
    void SetInfinite(bool Value);
    bool GetAnimated() const { return FAnimated; }
    void SetAnimated(bool Value);
    unsigned GetInfiniteInterval() const { return FTimer->GetInterval(); }
    void SetInfiniteInterval(unsigned Value) { FTimer->SetInterval(Value); }
    int GetAnimationPosition() const { return FSettings.AnimationPosition; }

    // The level background colours repaint only on a change.
    void SetLevelBkColor(int Level, TColor Value);
    // Every other setting: stored, then the bar repaints.
    template <class T>
    void Set(T kitgauge::TGaugeSettings::*Field, const T& Value) {
        FSettings.*Field = Value;
        Invalidate();
    }
    const kitgauge::TGaugeSettings& Settings() const { return FSettings; }
    std::string GetVersion() const { return "1.2.0.0"; }
    // Paints done so far (direct and through the parent), for the repaint-step checks.
    int GetPaintCount() const { return FPaintCount; }

    void AnimationTick();

protected:
    void Paint() override;

private:
    void PaintNow();
    void UpdateStep() { FStep = (FMax - FMin) / 100; }
    void UpdateTimer() { FTimer->SetEnabled(FAnimated && FSettings.Infinite); }
    kitgauge::TGaugeSettings FSettings;
    std::unique_ptr<TFont> FBarFont;
    std::unique_ptr<TTimer> FTimer;
    int FPosition = 50;
    int FMin = 0, FMax = 100;
    int FStep = 1;
    int FLastBucket = 0;
    int FPaintedPosition = 0; // the position the last paint showed
    bool FAnimated = false;
    bool FGrowing = false; // a new bar's first tick lands on 0 and turns
    int FPaintCount = 0;
};

} // namespace tess
