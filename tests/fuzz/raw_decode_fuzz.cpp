// libFuzzer target over the sensor loaders and the colour pipeline: an 8-byte
// header picks the loader and geometry (see rawdecodeharness.h). Seeds in
// corpus/raw_decode are encoder outputs, one per loader family.

#include "tests/support/rawdecodeharness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    tess::test::RunRawDecodeHarness(Data, Size);
    return 0;
}
