#include "imaging/raw/rawio.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/jpeg.h"
#if __has_include("imaging/formats/formatparams.h")
#include "imaging/formats/formatparams.h"
#endif
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/rododuzio.h"
#include "imaging/raw/previews.h"
#include "imaging/raw/rawreader.h"

#include <memory>
#include <tuple>
#include <type_traits>

namespace tess {

namespace {

constexpr int32_t kCameraRAW = 20;

// The records the JPEG reader takes, whichever they are.
template <class F> struct JpegReaderArgs;
template <class R, class... A> struct JpegReaderArgs<R (*)(A...)> {
    using Params = std::remove_reference_t<std::tuple_element_t<3, std::tuple<A...>>>;
    using Progress = std::remove_reference_t<std::tuple_element_t<4, std::tuple<A...>>>;
};
using JpegArgs = JpegReaderArgs<decltype(&RDReadJPEGStream)>;

template <class P> void SetAbortFlag(P& Progress, bool* Flag) {
    if constexpr (requires { Progress.Aborting; })
        Progress.Aborting = Flag;
    else
        Progress.AbortFlag = Flag;
}

template <class P> std::unique_ptr<P> MakeRecord() {
    if constexpr (std::is_default_constructible_v<P>)
        return std::make_unique<P>();
    else
        return std::make_unique<P>(nullptr);
}

bool DecodePreview(const uint8_t* Data, size_t Size, TRDBitmap& Bitmap) {
    if (!Data || Size == 0) return false;
    TRDMemStream stream(Data, int64_t(Size));
    auto params = MakeRecord<JpegArgs::Params>();
    JpegArgs::Progress progress{};
    bool aborting = false;
    SetAbortFlag(progress, &aborting);
    int rows = 0;
    try {
        rows = RDReadJPEGStream(&stream, nullptr, &Bitmap, *params, progress, false, false, false, true, false,
                                false, -1, false);
    } catch (...) {
        return false;
    }
    return rows > 0 && !aborting && !Bitmap.IsEmpty();
}

void ReadCameraRAW(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                   bool ParamsOnly) {
    TRDBitmap scratch;
    RDReadRAWStream(Stream, Bitmap ? *Bitmap : scratch, Params, ParamsOnly, Progress);
}

} // namespace

void RDRawIOInitialize() {
    RDSetRawJpegDecoder(DecodePreview);
    TRDIOEntry entry;
    entry.Read = ReadCameraRAW;
    RDIORegisterEntry(kCameraRAW, std::move(entry));
    RDDetectors.TryRAW = RDTryRAWStream;
}

void RDRawIOFinalize() {
    RDDetectors.TryRAW = nullptr;
    RDIOUnregisterEntry(kCameraRAW);
    RDSetRawJpegDecoder(nullptr);
}

} // namespace tess
