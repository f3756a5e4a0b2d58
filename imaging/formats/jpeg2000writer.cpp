// The JPEG 2000 writer: grey or RGB samples (and opacity) from a bitmap, coded
// by OpenJPEG with the rate and progression of the parameters.

#include "imaging/formats/jpeg2000.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/defaults.h"
#include "imaging/formats/jpeg2000stream.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <vector>

namespace tess {

namespace {

constexpr int kMaxResolutions = 6;

// OpenJPEG refuses more resolution levels than the smaller side can halve into.
int Resolutions(int W, int H) {
    int n = 1;
    while (n < kMaxResolutions && (std::min(W, H) >> n) > 0) ++n;
    return n;
}

void Setup(opj_cparameters_t& P, const TIOParamsVals& Params, int W, int H, int Components) {
    opj_set_default_encoder_parameters(&P);
    P.tcp_numlayers = 1;
    P.cp_disto_alloc = 1;
    // The rate is the wanted fraction of the raw size; OpenJPEG takes the
    // compression ratio, 0 meaning lossless.
    const double rate = Params.J2000_RATE;
    P.tcp_rates[0] = rate > 0 && rate < 1 ? float(1 / rate) : 0;
    P.irreversible = 0;
    P.tcp_mct = Components >= 3 ? 1 : 0;
    P.numresolution = Resolutions(W, H);
    if (Params.J2000_SCALABLEBY == 0) P.prog_order = OPJ_LRCP;
    if (Params.J2000_SCALABLEBY == 1) P.prog_order = OPJ_RLCP;
}

OPJ_INT32 Scale(uint32_t V, uint32_t Max) { return OPJ_INT32(uint64_t(V) * Max / 255); }

} // namespace

void RDWriteJ2000Stream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                        int Format) {
    const bool bilevel = Bitmap->GetPixelFormat() == rd1g;
    if (!bilevel && Bitmap->GetPixelFormat() != rd24RGB)
        return RDReaderFail(Progress, "JPEG 2000 writes rd24RGB or rd1g");
    if (bilevel) {
        Params.BITSPERSAMPLE = 1;
        Params.J2000_COLORSPACE = 0;
    }
    if (Params.J2000_COLORSPACE > 2) return RDReaderFail(Progress, "unknown JPEG 2000 colour space");
    const int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    if (w <= 0 || h <= 0) return RDReaderFail(Progress, "empty image");
    const int prec = Params.BITSPERSAMPLE;
    if (prec < 1 || prec > 16) return RDReaderFail(Progress, "JPEG 2000 sample precision out of range");
    const uint32_t max = (1u << prec) - 1;

    const bool grey = Params.J2000_COLORSPACE == 0;
    TRDBitmap* alpha = !grey && Bitmap->HasAlphaChannel() ? Bitmap->GetAlphaChannel() : nullptr;
    if (alpha) {
        alpha->SyncFull();
        if (alpha->FullFlag) alpha = nullptr;
    }
    const int count = grey ? 1 : alpha ? 4 : 3;
    opj_image_cmptparm_t parts[4] = {};
    for (int i = 0; i < count; ++i) {
        parts[i].dx = parts[i].dy = 1;
        parts[i].w = OPJ_UINT32(w);
        parts[i].h = OPJ_UINT32(h);
        parts[i].prec = OPJ_UINT32(prec);
        parts[i].sgnd = 0;
    }
    TJ2KImageOwner image(opj_image_create(OPJ_UINT32(count), parts, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
    if (!image) return RDReaderFail(Progress, "JPEG 2000 image not made");
    image->x1 = OPJ_UINT32(w);
    image->y1 = OPJ_UINT32(h);
    if (alpha) image->comps[3].alpha = 1;

    Progress.RowCounter = 0;
    const double step = 100.0 / h;
    const TRDGrayWeights weights = RDGrayWeights;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = Bitmap->GetScanline(y);
        const size_t at = size_t(y) * size_t(w);
        if (bilevel) {
            for (int x = 0; x < w; ++x) image->comps[0].data[at + size_t(x)] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        } else if (grey) {
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = row + 3 * x;
                const uint32_t l = (p[2] * weights.Red + p[1] * weights.Green + p[0] * weights.Blue) / 100;
                image->comps[0].data[at + size_t(x)] = Scale(std::min<uint32_t>(l, 255), max);
            }
        } else {
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = row + 3 * x;
                image->comps[0].data[at + size_t(x)] = Scale(p[2], max);
                image->comps[1].data[at + size_t(x)] = Scale(p[1], max);
                image->comps[2].data[at + size_t(x)] = Scale(p[0], max);
            }
            if (alpha) {
                const uint8_t* a = alpha->GetScanline(y);
                for (int x = 0; x < w; ++x) image->comps[3].data[at + size_t(x)] = Scale(a[x], max);
            }
        }
        Progress.RowCounter = y + 1;
        if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, int((y + 1) * step));
        if (Progress.AbortFlag && *Progress.AbortFlag) return;
    }

    opj_cparameters_t settings;
    Setup(settings, Params, w, h, count);
    TJ2KCodecOwner codec = RDJ2KCreateEncoder(Format == 0 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    TJ2KStreamOwner output = RDJ2KOpenStream(Stream, false);
    if (!codec || !output || !opj_setup_encoder(codec.get(), &settings, image.get()))
        return RDReaderFail(Progress, "JPEG 2000 encoder not set up");
    if (!opj_start_compress(codec.get(), image.get(), output.get()) || !opj_encode(codec.get(), output.get()) ||
        !opj_end_compress(codec.get(), output.get()))
        return RDReaderFail(Progress, "JPEG 2000 data not written");
}

} // namespace tess
