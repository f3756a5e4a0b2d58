// libFuzzer target over the camera file detector, the container parsers and the
// embedded preview walk. Seeds in corpus/raw are small synthetic camera files.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/raw/containers.h"
#include "imaging/raw/previews.h"
#include "imaging/raw/rawreader.h"
#include "imaging/raw/rawstate.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace tess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TRDMemStream m(Data, int64_t(Size));
    RDTryRAWStream(&m);

    {
        TIOParamsVals p{nullptr};
        std::vector<uint8_t> jpeg;
        m.SetPosition(0);
        RDExtractRAWEmbeddedJpeg(&m, p, jpeg);
    }
    // The parsers on their own, whatever the header says.
    for (int which = 0; which < 4; ++which) {
        TRawDecoderState s;
        attach_stream(s, &m);
        s.parse_budget = RawParseBudget;
        s.byte_order = Size && Data[0] == 'M' ? 0x4D4D : 0x4949;
        switch (which) {
        case 0: parse_tiff_structure(s, 0); break;
        case 1: parse_ciff_heap(s, 0, int64_t(Size)); break;
        case 2: parse_rollei_header(s); break;
        case 3: parse_foveon(s); break;
        }
    }
    return 0;
}
