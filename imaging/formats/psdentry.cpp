#include "imaging/formats/psdentry.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/startcode.h"
#include "imaging/formats/psd.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "platform/classlib/colors.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <memory>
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
    {
        // The caller's flag comes back however the read ends.
        TScopeGuard restore([&] { Progress.AbortFlag = callerFlag; });
        RDReadPSDStream(Stream, Bitmap, Params, Progress, false, &layers);
    }
    if ((callerFlag && *callerFlag) || aborting || !Bitmap || Bitmap->IsEmpty()) return;
    if (layers.size() == 1 && !Params.GETTHUMBNAIL && layers[0].Bitmap && !layers[0].Bitmap->IsEmpty())
        TakeLayerAlpha(Bitmap, layers[0]);
}

// The file's layers into the view: the first replaces layer 0 or goes to a new
// layer; a first layer away from the corner gets a transparent base layer of
// the image's size below it.
void PlaceLayers(TRDIOLayers* View, std::vector<TRDPSDLayer>& Layers, TIOParamsVals& Params,
                 TRDProgressRecord& Progress) {
    int target = Params.PSD_REPLACELAYERS ? 0 : View->IOLayersAdd();
    if (Layers[0].PosX != 0 || Layers[0].PosY != 0) {
        if (!View->IOLayerMakeBase(target, Params.WIDTH, Params.HEIGHT))
            return RDReaderFail(Progress, "PSD base layer not allocated");
        target = View->IOLayersAdd();
    }
    for (size_t i = 0; i < Layers.size(); ++i) {
        if (i > 0) target = View->IOLayersAdd();
        TRDPSDLayer& from = Layers[i];
        // Lends the bitmap for the view to copy.
        TRDIOLayer source;
        source.Bitmap = from.Bitmap.get();
        source.PosX = from.PosX, source.PosY = from.PosY;
        source.Transparency = from.Transparency;
        source.Name = from.Name;
        source.Visible = from.Visible;
        source.Cropped = from.Cropped;
        source.IsMask = from.IsMask;
        View->IOLayerAssign(target, source);
        // The view holds its copy now: the read one goes, so that the file's
        // layers are held once, not twice, when the last is placed.
        from.Bitmap.reset();
    }
}

// Loads with a view attached. Layers are read, and the view changed, only for
// a layered view: elsewhere the merged image is the only place for the pixels.
void ReadPSDIntoView(TStream* Stream, TRDIOView* View, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    TRDIOLayers* view = View->GetIOLayers();
    if (!view || !Params.PSD_LOADLAYERS) {
        TRDBitmap* image = View->GetRDBitmap();
        if (!image) return RDReaderFail(Progress, "the view keeps no image");
        image->RemoveAlphaChannel(false, clWhite);
        ReadPSD(Stream, image, Params, Progress, false);
        return;
    }
    // Everything is read before the view changes, so a damaged file leaves
    // the view's layers as they were.
    if (!View->GetRDBitmap()) return RDReaderFail(Progress, "the view keeps no image");
    TRDBitmap merged;
    merged.SetLocation(View->GetRDBitmap()->GetLocation());
    std::vector<TRDPSDLayer> layers;
    bool aborting = false;
    bool* callerFlag = Progress.AbortFlag;
    Progress.AbortFlag = &aborting;
    {
        TScopeGuard restore([&] { Progress.AbortFlag = callerFlag; });
        RDReadPSDStream(Stream, &merged, Params, Progress, true, &layers);
    }
    if (aborting) {
        if (callerFlag) *callerFlag = true;
        return;
    }
    if (!layers.empty() && (layers[0].PosX != 0 || layers[0].PosY != 0)) {
        if (!RDImageSizeAllowed(Params.WIDTH, Params.HEIGHT))
            return RDReaderFail(Progress, "PSD image too large for its base layer");
        // The base is the file's picture, empty: the file's data pays for it as
        // it would for the merged image, whose runs give at most 64 bytes for 1.
        if (!RDImageDataAllowed(int64_t(Params.WIDTH) * Params.HEIGHT, Stream->GetSize(), 64,
                                RDImageCost(Params.WIDTH, Params.HEIGHT, 32)))
            return RDReaderFail(Progress, "PSD base layer larger than the file's data can fill");
    }
    // The view reports its own resolution to us as its current layer changes.
    const int32_t dpiX = Params.DPIX, dpiY = Params.DPIY;
    if (Params.PSD_REPLACELAYERS) view->IOLayersClear();
    if (!layers.empty()) {
        merged.FreeImage(true); // not shown: the layers are
        PlaceLayers(view, layers, Params, Progress);
    } else {
        TRDBitmap* image = View->GetRDBitmap();
        image->RemoveAlphaChannel(false, clWhite);
        image->Assign(&merged);
    }
    Params.DPIX = dpiX, Params.DPIY = dpiY;
}

void WritePSD(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    std::vector<TRDPSDLayer> none;
    RDWritePSDStream(Stream, Params, Progress, Bitmap, none);
}

// Saves with a view attached. A view with several layers gives each of them,
// at the size it shows it, and their merged picture as the file's image. The
// writer works on copies: a save leaves the view's layers as they were.
void WritePSDFromView(TStream* Stream, TRDIOView* View, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    TRDIOLayers* view = View->GetIOLayers();
    // One layer: the image itself is both, exactly, with no trip through 24 bits.
    if (!view || view->IOLayersCount() < 2) {
        TRDBitmap* image = View->GetRDBitmap();
        if (!image) return RDReaderFail(Progress, "the view keeps no image");
        return WritePSD(Stream, image, Params, Progress);
    }
    TRDBitmap merged;
    // Layers a file placed far apart make no picture past the limit.
    if (const char* why = ""; !view->IOLayersDrawTo(&merged, why)) return RDReaderFail(Progress, why);
    std::vector<TRDPSDLayer> layers;
    for (int i = 0; i < view->IOLayersCount(); ++i) {
        const TRDIOLayer from = view->IOLayerGet(i);
        TRDPSDLayer& to = layers.emplace_back();
        to.Bitmap = std::make_unique<TRDBitmap>();
        if (from.Bitmap) to.Bitmap->Assign(from.Bitmap);
        to.PosX = from.PosX, to.PosY = from.PosY;
        to.Transparency = uint8_t(std::clamp(from.Transparency, 0, 255));
        to.Name = from.Name;
        to.Visible = from.Visible;
        to.Cropped = from.Cropped;
        to.IsMask = from.IsMask;
        to.Width = from.Width, to.Height = from.Height;
        to.UseResampleFilter = from.UseResampleFilter;
        to.ResampleFilter = from.ResampleFilter;
    }
    if (!layers[0].Bitmap->IsEmpty() && merged.GetPixelFormat() != layers[0].Bitmap->GetPixelFormat())
        merged.SetPixelFormat(layers[0].Bitmap->GetPixelFormat());
    RDWritePSDStream(Stream, Params, Progress, &merged, layers);
}

} // namespace

RD_START_CODE void RDPSDEntryInitialize() {
    TRDIOEntry psd;
    psd.Read = ReadPSD;
    psd.ReadIntoView = ReadPSDIntoView;
    psd.Write = WritePSD;
    psd.WriteFromView = WritePSDFromView;
    psd.ConvertBeforeSave = false; // the writer takes every format but rd32f
    psd.AbortBeforeOpen = false;
    RDIORegisterEntry(kPSD, psd);
    RDDetectors.TryPSD = RDTryPSDStream;
}

} // namespace tess
