// libFuzzer target over the vector object records: the first byte picks the
// version, the rest is read as one record and then as an object block.

#include "imaging/core/streams.h"
#include "imaging/vector/vectstream.h"

#include <cstddef>
#include <cstdint>

using namespace tess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1) return 0;
    const char version = char(kVectVersionFirst + Data[0] % (kVectVersionCurrent - kVectVersionFirst + 1));
    LOGFONT font;
    for (int block = 0; block < 2; ++block) {
        TRDMemStream m(Data + 1, int64_t(Size - 1));
        TRDVectReadContext c;
        c.Version = version;
        c.BitmapCount = 2;
        c.DefaultFont = &font;
        c.Add = [](TRDVectObject&&) {};
        if (block) RDLoadVectObjectBlock(&m, c);
        else RDLoadVectObject(&m, c);
    }
    return 0;
}
