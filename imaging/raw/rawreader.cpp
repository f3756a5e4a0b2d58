#include "imaging/raw/rawreader.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/raw/cameras.h"
#include "imaging/raw/previews.h"
#include "imaging/raw/rawstate.h"

#include <atomic>
#include <memory>
#include <new>

namespace tess {

namespace {

std::atomic<TRawExifLoader> ExifLoader{nullptr};

void report(TRDProgressRecord& Progress, int Percent) {
    if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, Percent);
}

bool thumbnail_usable(const TIOParamsVals& P) { return P.EXIF_Thumbnail && !P.EXIF_Thumbnail->IsEmpty(); }

} // namespace

void RDSetRawExifLoader(TRawExifLoader Loader) { ExifLoader.store(Loader); }

void RDRawOutputSize(const TRawDecoderState& S, bool HalfSize, int32_t& Width, int32_t& Height) {
    int shift = HalfSize && S.cfa_pattern ? 1 : 0;
    int32_t w = (S.image_width + shift) >> shift, h = (S.image_height + shift) >> shift;
    // Half size drops the filter pattern, and with it the interpolation's border.
    int border = !shift && S.cfa_pattern ? 1 : 0;
    Width = w - 2 * border;
    Height = (h - 2 * border) * S.row_repeat;
}

bool RDTryRAWStream(TStream* Stream) {
    if (!Stream) return false;
    int64_t saved = Stream->GetPosition();
    bool found = false;
    try {
        TRawDecoderState S;
        reset_decoder_state(S);
        attach_stream(S, Stream);
        found = identify_camera(S) == 0;
    } catch (...) {
        // A detector answers; whatever the file does to the parsers is a no.
        found = false;
    }
    Stream->SetPosition(saved);
    return found;
}

namespace {

void ReadRAW(TStream* Stream, TRDBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly, TRDProgressRecord& Progress);

} // namespace

void RDReadRAWStream(TStream* Stream, TRDBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TRDProgressRecord& Progress) {
    const bool thumbnail = Params.RAW_GETEXIFTHUMBNAIL;
    try {
        ReadRAW(Stream, Bitmap, Params, ParamsOnly, Progress);
    } catch (const std::bad_alloc&) {
        RDReaderFail(Progress, "out of memory");
    } catch (...) {
        RDReaderFail(Progress, "damaged camera file");
    }
    // A failure inside the preview pass must not lose the caller's setting.
    Params.SetRAW_GetExifThumbnail(thumbnail);
}

namespace {

void ReadRAW(TStream* Stream, TRDBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly, TRDProgressRecord& Progress) {
    // 1. The embedded preview first, when it is asked for and usable.
    if (Params.RAW_GETEXIFTHUMBNAIL) {
        if (Params.EXIF_Thumbnail) Params.EXIF_Thumbnail->FreeImage(true);
        Params.SetRAW_GetExifThumbnail(false);
        ReadRAW(Stream, Bitmap, Params, true, Progress);
        Params.SetRAW_GetExifThumbnail(true);
        if (thumbnail_usable(Params)) {
            Bitmap.AssignImage(Params.EXIF_Thumbnail.get());
            return;
        }
        Stream->SetPosition(0);
    }

    // 2.
    TRDBufferedReadStream buffered(Stream, false, 8192);

    // 3. Metadata.
    buffered.SetPosition(0);
    int64_t header = RDSearchTIFFHeader(&buffered);
    if (header < 0) {
        buffered.SetPosition(0);
        RDReadRAWEmbeddedJpeg(&buffered, Params);
    } else if (TRawExifLoader load = ExifLoader.load()) {
        buffered.SetPosition(header);
        if (load(&buffered, Params)) {
            double f = Params.EXIF_RESOLUTIONUNIT == 3 ? 2.54 : 1.0;
            Params.SetDpiX(int32_t(Params.EXIF_XRESOLUTION * f));
            Params.SetDpiY(int32_t(Params.EXIF_YRESOLUTION * f));
        }
    }

    // 4. Options.
    buffered.SetPosition(0);
    TRawDecoderState S;
    reset_decoder_state(S);
    attach_stream(S, &buffered);
    S.gamma = float(Params.RAW_GAMMA);
    S.brightness = float(Params.RAW_BRIGHT);
    S.red_scale = float(Params.RAW_REDSCALE);
    S.blue_scale = float(Params.RAW_BLUESCALE);
    S.four_colour_rgb = Params.RAW_FOURCOLORRGB;
    S.use_auto_wb = Params.RAW_USEAUTOWB;
    S.use_camera_wb = Params.RAW_USECAMERAWB;
    if (Params.RAW_AUTOADJUSTCOLORS && thumbnail_usable(Params)) S.brightness = 0.5f;
    S.fuji_rotated = false;

    // 5. Identification.
    if (identify_camera(S) != 0) {
        RDReaderFail(Progress, "not a supported camera file");
        return;
    }

    // 7.-9. Parameters.
    Params.RAW_CAMERA = std::string(S.maker) + " " + S.model_name + " " + S.model_extra;
    Params.SetDpiX(RDDefaultDPIX);
    Params.SetDpiY(RDDefaultDPIY);
    Params.ColorMap.clear();
    Params.COLORMAPCOUNT = 0;
    // The size the decoded bitmap will have, not a fixed two-pixel border: cameras
    // without a filter pattern keep their edges, some repeat each row.
    int32_t w, h;
    RDRawOutputSize(S, Params.RAW_HALFSIZE, w, h);
    Params.WIDTH = Params.ORIGINALWIDTH = w;
    Params.HEIGHT = Params.ORIGINALHEIGHT = h;

    // 10. Decoding the sensor data needs the per-sensor loaders, which are not
    // part of this decoder yet: a full read of a recognised file fails cleanly.
    if (!ParamsOnly) {
        RDReaderFail(Progress, "sensor data decoding is not built");
        return;
    }

    report(Progress, 100);
}

} // namespace

} // namespace tess
