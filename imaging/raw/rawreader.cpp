#include "imaging/raw/rawreader.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/gaussianblur.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/streams.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/iosettings.h"
#include "imaging/raw/cameras.h"
#include "imaging/raw/previews.h"
#include "imaging/raw/rawcolour.h"
#include "imaging/raw/rawfoveon.h"
#include "imaging/raw/rawloaders.h"
#include "imaging/raw/rawoutput.h"
#include "imaging/raw/rawstate.h"
#include "imaging/raw/rawunrotate.h"
#include "platform/sys/scopeguard.h"

#include <algorithm>
#include <atomic>
#include <memory>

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
        // Identification reads a few bytes here and there: through a read-ahead view.
        TRDBufferedReadStream buffered(Stream, false, 8192);
        TRawDecoderState S;
        reset_decoder_state(S);
        attach_stream(S, &buffered);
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

// The sensor data through the colour pipeline into Bitmap; false (with the
// reason recorded) when the camera's loader is not built or the data end early.
// Bitmap is only written once the whole image has decoded.
bool DecodeImage(TRawDecoderState& S, TRDBitmap& Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    S.half_shift = Params.RAW_HALFSIZE && S.cfa_pattern ? 1 : 0;
    S.buffer_height = (S.image_height + S.half_shift) >> S.half_shift;
    S.buffer_width = (S.image_width + S.half_shift) >> S.half_shift;
    if (S.buffer_height < 1 || S.buffer_width < 1) {
        RDReaderFail(Progress, "camera file declares no image");
        return false;
    }
    // The library's size limit holds before the working image (8 bytes a pixel) exists.
    if (int64_t(S.buffer_height) * S.buffer_width > RDGetMaxImagePixels()) {
        RDReaderFail(Progress, "image larger than allowed");
        return false;
    }
    if (!raw_loader_built(S.raw_loader)) {
        RDReaderFail(Progress, "sensor data decoding is not built for this camera");
        return false;
    }
    // The sensor data after their start must hold what the camera's loader
    // reads to fill the image (two bytes a sample unpacked, one and a half
    // packed in 12 bits, a coded loader's own least): a small file declaring a
    // large sensor is refused before its buffer exists.
    const int64_t working = int64_t(S.buffer_height) * S.buffer_width * int64_t(sizeof(TRawPixel));
    const int64_t present = std::max<int64_t>(S.stream_size - S.sensor_data_offset, 0);
    if (!RDImageDataAllowed(raw_data_needed(S), present, 1, working)) {
        RDReaderFail(Progress, "image larger than its data can fill");
        return false;
    }
    if (!RDLoadMemoryAllowed(working)) {
        RDReaderFail(Progress, RDLoadRefusal());
        return false;
    }
    S.pixels.assign(size_t(S.buffer_height) * size_t(S.buffer_width), TRawPixel{});
    S.progress = [&Progress](int Percent) { report(Progress, Percent); };
    // What identification probed past the end is no fault of the sensor data.
    S.short_read = false;
    load_raw(S);
    if (S.short_read) {
        RDReaderFail(Progress, "sensor data end early");
        return false;
    }
    S.image_height = S.buffer_height;
    S.image_width = S.buffer_width;

    if (S.layered_sensor) foveon_interpolate(S);
    else scale_to_white(S);
    report(Progress, 70);
    if (S.half_shift) S.cfa_pattern = 0;
    S.border = 0;
    if (S.cfa_pattern) {
        S.border = 1;
        vng_interpolate(S);
    }
    convert_to_output_rgb(S);
    report(Progress, 85);
    Params.SetImageCount(1);

    const bool sixteen = Params.ISNATIVEPIXELFORMAT;
    if (sixteen) write_ppm16(S, Bitmap, Params);
    else write_ppm(S, Bitmap, Params);
    report(Progress, 90);
    if (S.fuji_rotated) {
        if (sixteen) fuji_unrotate48(Bitmap);
        else fuji_unrotate24(Bitmap);
    }
    return true;
}

} // namespace

void RDReadRAWStream(TStream* Stream, TRDBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TRDProgressRecord& Progress) {
    // What the decoder raises is its caller's to handle; the caller's preview
    // setting survives it, also when it comes out of the preview pass.
    const bool thumbnail = Params.RAW_GETEXIFTHUMBNAIL;
    TScopeGuard restore([&] { Params.SetRAW_GetExifThumbnail(thumbnail); });
    ReadRAW(Stream, Bitmap, Params, ParamsOnly, Progress);
}

namespace {

void ReadRAW(TStream* Stream, TRDBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly, TRDProgressRecord& Progress) {
    // 1. The embedded preview first, when it is asked for and usable. The full
    // read starts again where this one did: at the file's start for a relative
    // view, wherever the stream stood.
    const int64_t start = Stream->GetPosition();
    if (Params.RAW_GETEXIFTHUMBNAIL) {
        if (Params.EXIF_Thumbnail) Params.EXIF_Thumbnail->FreeImage(true);
        Params.SetRAW_GetExifThumbnail(false);
        ReadRAW(Stream, Bitmap, Params, true, Progress);
        Params.SetRAW_GetExifThumbnail(true);
        if (thumbnail_usable(Params)) {
            Bitmap.AssignImage(Params.EXIF_Thumbnail.get());
            return;
        }
        Stream->SetPosition(RDBufferedReadRelative ? start : 0);
    }

    // 2.
    TRDBufferedReadStream buffered(Stream, RDBufferedReadRelative, 8192);

    // 3. Metadata.
    buffered.SetPosition(0);
    int64_t header = RDSearchTIFFHeader(&buffered);
    if (header < 0) {
        buffered.SetPosition(0);
        RDReadRAWEmbeddedJpeg(&buffered, Params);
    } else if (TRawExifLoader load = ExifLoader.load()) {
        buffered.SetPosition(header);
        // The loader gives the resolution in dots per inch already, whatever
        // unit the file counts in.
        if (load(&buffered, Params)) {
            Params.SetDpiX(int32_t(Params.EXIF_XRESOLUTION));
            Params.SetDpiY(int32_t(Params.EXIF_YRESOLUTION));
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

    // 10.-11.
    if (!ParamsOnly) {
        if (!DecodeImage(S, Bitmap, Params, Progress)) return;
        Params.WIDTH = Bitmap.GetWidth();
        Params.HEIGHT = Bitmap.GetHeight();
    }

    // 12. Only a decoded image is matched: on a parameters-only read Bitmap is
    // whatever the caller is showing.
    if (!ParamsOnly && Params.RAW_AUTOADJUSTCOLORS && thumbnail_usable(Params))
        RDMatchHistogram(*Params.EXIF_Thumbnail, Bitmap);

    report(Progress, 100);
}

} // namespace

} // namespace tess
