#pragma once
// The last-used settings of the processing preview dialogs, one record per
// processing component (which owns it). The record owns its memory stream.
// Nothing in this system reads the values; they are kept, with their
// defaults, so a component always carries a complete record.

#include "imaging/core/defs.h"
#include "imaging/proc/filterpresets.h"
#include "platform/sys/object.h"

#include <cstdint>
#include <memory>

namespace tess {

class TMemoryStream;

class TIPDialogParams : public TObject {
public:
    TIPDialogParams();
    ~TIPDialogParams() override;

    // Every value back to its default, the indexes through their writers.
    void Reset();

    // Each writer stores the index and empties the stream.
    void SetIndex1(int32_t Value);
    void SetIndex2(int32_t Value);
    void SetIndex3(int32_t Value);
    void SetIndex4(int32_t Value);
    int32_t GetIndex1() const { return FIndex[0]; }
    int32_t GetIndex2() const { return FIndex[1]; }
    int32_t GetIndex3() const { return FIndex[2]; }
    int32_t GetIndex4() const { return FIndex[3]; }

    TMemoryStream* GetStream() const { return FStream.get(); }

    // The record's fields in their stored order.
    int32_t Values[11];
    TRDConvolutionKernel Kernel;
    TRGB Colors[4];
    int32_t FirstBox[4];
    TRGB BoxColor;
    int32_t BoxValue;
    bool BoxEnabled;
    int32_t SecondBox[4];
    double Amount;
    bool AmountEnabled;
    int32_t Steps[3];
    bool StepsEnabled;
    int32_t Choices[2];
    double RangeLow;
    double RangeHigh;
    int32_t Levels[2];
    bool LevelsEnabled;

private:
    void SetIndex(int Which, int32_t Value);

    int32_t FIndex[4];
    std::unique_ptr<TMemoryStream> FStream;
};

} // namespace tess
