#include "imaging/proc/dialogparams.h"

#include "platform/sys/stream.h"

#include <algorithm>

namespace tess {

namespace {

constexpr TRGB kBlack{0, 0, 0};
constexpr TRGB kWhite{255, 255, 255};

} // namespace

TIPDialogParams::TIPDialogParams() : FStream(std::make_unique<TMemoryStream>()) { Reset(); }

TIPDialogParams::~TIPDialogParams() = default;

void TIPDialogParams::SetIndex(int Which, int32_t Value) {
    FIndex[Which] = Value;
    FStream->Clear();
}

void TIPDialogParams::SetIndex1(int32_t Value) { SetIndex(0, Value); }
void TIPDialogParams::SetIndex2(int32_t Value) { SetIndex(1, Value); }
void TIPDialogParams::SetIndex3(int32_t Value) { SetIndex(2, Value); }
void TIPDialogParams::SetIndex4(int32_t Value) { SetIndex(3, Value); }

void TIPDialogParams::Reset() {
    SetIndex1(-1);
    SetIndex2(-1);
    SetIndex3(-1);
    SetIndex4(-1);
    std::fill(std::begin(Values), std::end(Values), 0);
    Kernel = RDBuiltinFilterPresets[0].Kernel; // the identity, divisor 0
    Colors[0] = kBlack;
    Colors[1] = kWhite;
    Colors[2] = kBlack;
    Colors[3] = kWhite;
    FirstBox[0] = FirstBox[1] = 0;
    FirstBox[2] = FirstBox[3] = 150;
    BoxColor = kWhite;
    BoxValue = 0;
    BoxEnabled = true;
    SecondBox[0] = SecondBox[1] = 0;
    SecondBox[2] = SecondBox[3] = 150;
    Amount = 1.7;
    AmountEnabled = true;
    Steps[0] = Steps[1] = 10;
    Steps[2] = 0;
    StepsEnabled = false;
    Choices[0] = 0;
    Choices[1] = 1;
    RangeLow = 0.0;
    RangeHigh = 1.0;
    Levels[0] = 1;
    Levels[1] = 4;
    LevelsEnabled = true;
    FStream->Clear();
}

} // namespace tess
