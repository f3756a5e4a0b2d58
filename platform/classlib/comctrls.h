#pragma once
// Common controls: the progress bar.

#include "platform/classlib/controls.h"

#include <algorithm>

namespace tess {

// A sunken bar filled from the left in the highlight colour, in blocks unless
// Smooth. Position stays within Min..Max.
class TProgressBar : public TCustomControl {
public:
    explicit TProgressBar(TComponent* AOwner);
    int GetMin() const { return FMin; }
    void SetMin(int Value) { SetRange(Value, std::max(Value, FMax)); }
    int GetMax() const { return FMax; }
    void SetMax(int Value) { SetRange(std::min(Value, FMin), Value); }
    int GetPosition() const { return FPosition; }
    void SetPosition(int Value);
    int GetStep() const { return FStep; }
    void SetStep(int Value) { FStep = Value; }
    bool GetSmooth() const { return FSmooth; }
    void SetSmooth(bool Value);
    // Moves by Step, or by Delta; past Max it starts again at Min.
    void StepIt() { StepBy(FStep); }
    void StepBy(int Delta);
    void SetRange(int AMin, int AMax);

protected:
    void Paint() override;
    void CreateParams(TCreateParams& Params) override;

private:
    int FMin = 0, FMax = 100, FPosition = 0, FStep = 10;
    bool FSmooth = false;
};

} // namespace tess
