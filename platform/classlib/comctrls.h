#pragma once
// Common controls: the progress bar and the track bar.

#include "platform/classlib/controls.h"

#include <algorithm>
#include <vector>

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

enum class TTrackBarOrientation { trHorizontal, trVertical };
enum class TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum class TTickStyle { tsNone, tsAuto, tsManual };

// A thumb sliding along a channel to choose Position in Min..Max. Ticks mark
// every Frequency-th value (tsAuto) or the values given to SetTick (tsManual).
// Arrow keys move by LineSize, Page Up/Down and clicks beside the thumb by
// PageSize, Home and End to the ends. Every change of Position runs OnChange.
class TTrackBar : public TCustomControl {
public:
    explicit TTrackBar(TComponent* AOwner);
    ~TTrackBar() override;
    TTrackBarOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TTrackBarOrientation Value);
    int GetMin() const { return FMin; }
    void SetMin(int Value) { SetParams(FPosition, Value, std::max(Value, FMax)); }
    int GetMax() const { return FMax; }
    void SetMax(int Value) { SetParams(FPosition, std::min(Value, FMin), Value); }
    int GetPosition() const { return FPosition; }
    void SetPosition(int Value) { SetParams(Value, FMin, FMax); }
    void SetParams(int APosition, int AMin, int AMax);
    int GetFrequency() const { return FFrequency; }
    void SetFrequency(int Value);
    TTickMark GetTickMarks() const { return FTickMarks; }
    void SetTickMarks(TTickMark Value);
    TTickStyle GetTickStyle() const { return FTickStyle; }
    void SetTickStyle(TTickStyle Value);
    // A manual tick (tsManual); the ends always have one.
    void SetTick(int Value);
    void ClearTicks();
    int GetPageSize() const { return FPageSize; }
    void SetPageSize(int Value) { FPageSize = std::max(0, Value); }
    int GetLineSize() const { return FLineSize; }
    void SetLineSize(int Value) { FLineSize = std::max(0, Value); }
    // A highlighted stretch of the channel (none when SelEnd <= SelStart).
    int GetSelStart() const { return FSelStart; }
    void SetSelStart(int Value);
    int GetSelEnd() const { return FSelEnd; }
    void SetSelEnd(int Value);
    int GetThumbLength() const { return FThumbLength; }
    void SetThumbLength(int Value);
    bool GetSliderVisible() const { return FSliderVisible; }
    void SetSliderVisible(bool Value);
    TNotifyEvent OnChange;

    // Geometry in client coordinates: the thumb, the channel, and the place
    // along the bar of a value.
    TRect GetThumbRect();
    TRect GetChannelRect();
    int ValueToCoord(int Value) const;
    // The tick values drawn, in order.
    std::vector<int> TickValues() const;
    void WndProc(TMessage& Message) override;

protected:
    virtual void Changed();
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;

private:
    bool Horizontal() const { return FOrientation == TTrackBarOrientation::trHorizontal; }
    int Length() const { return Horizontal() ? FWidth : FHeight; }
    int Breadth() const { return Horizontal() ? FHeight : FWidth; }
    int ThumbAlong() const;
    int ThumbAcross() const; // start of the thumb across the bar
    int FirstCoord() const;
    int LastCoord() const;
    int CoordToValue(int Coord) const;
    void PageTowards();
    TTrackBarOrientation FOrientation = TTrackBarOrientation::trHorizontal;
    int FMin = 0, FMax = 10, FPosition = 0;
    int FFrequency = 1;
    TTickMark FTickMarks = TTickMark::tmBottomRight;
    TTickStyle FTickStyle = TTickStyle::tsAuto;
    std::vector<int> FTicks;
    int FPageSize = 2, FLineSize = 1;
    int FSelStart = 0, FSelEnd = 0;
    int FThumbLength = 20;
    bool FSliderVisible = true;
    bool FDragging = false;
    bool FPaging = false;
    int FDragOffset = 0;
    TPoint FMouse{};
};

} // namespace tess
