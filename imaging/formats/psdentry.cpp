#include "imaging/formats/psdentry.h"

#include "imaging/core/bitmap.h"
#include "imaging/formats/psd.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/rododuzio.h"

#include <algorithm>
#include <vector>

namespace tess {

namespace {

constexpr int32_t kPSD = 24;

// The layer's transparency placed at its position over the whole image, zero
// outside it; parts of the layer beyond the image are cut off.
void TakeLayerAlpha(TRDBitmap* Image, TRDPSDLayer& Layer) {
    TRDBitmap* from = Layer.Bitmap->GetAlphaChannel();
    TRDBitmap* to = Image->GetAlphaChannel();
    if (!from || !to) return;
    const int iw = Image->GetWidth(), ih = Image->GetHeight();
    for (int y = 0; y < ih; ++y) std::fill_n(to->GetScanline(y), iw, uint8_t(0));
    const int x0 = std::max(Layer.PosX, 0), x1 = std::min<int64_t>(int64_t(Layer.PosX) + from->GetWidth(), iw);
    const int y0 = std::max(Layer.PosY, 0), y1 = std::min<int64_t>(int64_t(Layer.PosY) + from->GetHeight(), ih);
    for (int y = y0; y < y1; ++y)
        if (x1 > x0)
            std::copy_n(from->GetScanline(y - Layer.PosY) + (x0 - Layer.PosX), x1 - x0, to->GetScanline(y) + x0);
    to->FullFlag = false;
}

void ReadPSD(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress, bool ParamsOnly) {
    if (ParamsOnly) {
        RDReadPSDStream(Stream, nullptr, Params, Progress, false, nullptr);
        return;
    }
    // The component keeps one image, so the merged one is always read; the
    // layers are never asked for, or the merged image would be skipped.
    std::vector<TRDPSDLayer> layers;
    bool aborting = false;
    bool* callerFlag = Progress.AbortFlag;
    if (!callerFlag) Progress.AbortFlag = &aborting;
    RDReadPSDStream(Stream, Bitmap, Params, Progress, false, &layers);
    Progress.AbortFlag = callerFlag;
    if ((callerFlag && *callerFlag) || aborting || !Bitmap || Bitmap->IsEmpty()) return;
    if (layers.size() == 1 && !Params.GETTHUMBNAIL && layers[0].Bitmap && !layers[0].Bitmap->IsEmpty())
        TakeLayerAlpha(Bitmap, layers[0]);
}

void WritePSD(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    std::vector<TRDPSDLayer> none;
    RDWritePSDStream(Stream, Params, Progress, Bitmap, none);
}

} // namespace

void RDPSDEntryInitialize() {
    TRDIOEntry psd;
    psd.Read = ReadPSD;
    psd.Write = WritePSD;
    psd.ConvertBeforeSave = false; // the writer takes every format but rd32f
    psd.AbortBeforeOpen = false;
    RDIORegisterEntry(kPSD, psd);
    RDDetectors.TryPSD = RDTryPSDStream;
}

} // namespace tess
