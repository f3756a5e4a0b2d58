// libFuzzer target over the vector object records and the vector view's
// loader: the first byte picks the version, the rest is read as one record and
// then as an object block; the whole input is also loaded as an RDV stream into
// a view that holds objects, which a failed load must leave as they were.

#include "imaging/core/streams.h"
#include "imaging/library/startup.h"
#include "imaging/vector/rododuzvect.h"
#include "imaging/vector/vectstream.h"
#include "platform/classlib/forms.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tess;

namespace {

TRododUzVect* View = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TESS_HEADLESS", "1", 0);
    InitializeForms();
    RDInitialize();
    RDSetMaxImagePixels(1 << 22);
    View = new TRododUzVect(nullptr);
    return 0;
}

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

    View->RemoveAllObjects();
    TRDVectObject box;
    box.Kind = vokBox;
    View->AddObjectRecord(box);
    TRDMemStream m(Data, int64_t(Size));
    if (!View->LoadFromStreamRDV(&m) && View->GetObjectsCount() != 1) abort();
    return 0;
}
