// The JPEG 2000 reader, detectors and YCbCr tables, and the rows of both forms
// in the input/output component.

#include "imaging/formats/jpeg2000.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/constmath.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/readahead.h"
#include "imaging/core/startcode.h"
#include "imaging/formats/jpeg2000codestream.h"
#include "imaging/formats/jpeg2000stream.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tess {

namespace {

constexpr TRDJ2000YCbCrTables MakeYCbCrTables() {
    // Single precision and halves to even, as the tables have always been made.
    const float kr = 0.299f, kg = 0.587f, kb = 0.114f;
    const float a = 2 - 2 * kr, b = 2 - 2 * kb, c = kr * a / kg, d = kb * b / kg;
    TRDJ2000YCbCrTables t{};
    for (int i = 0; i < 256; ++i) {
        const float v = float(i - 128);
        t.CrR[i] = RDRoundHalfEven(a * v);
        t.CbB[i] = RDRoundHalfEven(b * v);
        t.CrG[i] = RDRoundHalfEven(-c * v);
        t.CbG[i] = RDRoundHalfEven(-d * v);
    }
    return t;
}

} // namespace

constinit TRDJ2000YCbCrTables RDJ2000YCbCrTables = MakeYCbCrTables();

namespace {

constexpr int32_t kJP2 = 13, kJ2K = 14;
constexpr uint8_t kJP2Signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr uint8_t kJ2KSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};
constexpr uint32_t kCodestreamBox = 0x6A703263; // "jp2c"
constexpr uint32_t kHeaderBox = 0x6A703268;     // "jp2h"
constexpr uint32_t kPaletteBox = 0x70636C72;    // "pclr"

bool StartsWith(TStream* Stream, const uint8_t* Signature, int64_t Size) {
    const int64_t start = Stream->GetPosition();
    uint8_t head[12];
    const bool ok = Stream->Read(head, Size) == Size && std::memcmp(head, Signature, size_t(Size)) == 0;
    Stream->SetPosition(start);
    return ok;
}

struct TCodestream {
    int64_t At = 0;         // where it starts in the stream
    int64_t Bytes = 0;      // how many bytes it has
    int PaletteColumns = 0; // the components a JP2 palette makes of one
};

// A box from At within End: its type and where its contents lie.
struct TBox {
    uint32_t Type = 0;
    int64_t Contents = 0, End = 0;
};
// Each box is a record of the load under way.
bool ReadBox(TStream* Stream, int64_t At, int64_t End, TBox& Box) {
    uint8_t head[16];
    if (At + 8 > End) return false;
    RDLoadWork(TRDLoadWork::Record, 1);
    Stream->SetPosition(At);
    if (Stream->Read(head, 8) != 8) return false;
    int64_t length = LoadBE32(head), header = 8;
    if (length == 1) {
        if (Stream->Read(head + 8, 8) != 8) return false;
        length = int64_t(std::min<uint64_t>(uint64_t(LoadBE32(head + 8)) << 32 | LoadBE32(head + 12), INT64_MAX / 2));
        header = 16;
    } else if (length == 0) {
        length = End - At;
    }
    if (length < header) return false;
    Box = {LoadBE32(head + 4), At + header, std::min(At + length, End)};
    return true;
}

// The most components a palette box of the JP2 header makes.
int PaletteColumns(TStream* Stream, const TBox& Header) {
    int columns = 0;
    TBox box;
    for (int64_t at = Header.Contents; ReadBox(Stream, at, Header.End, box); at = box.End) {
        uint8_t pclr[3];
        if (box.Type == kPaletteBox && box.End - box.Contents >= 3 && Stream->Read(pclr, 3) == 3)
            columns = std::max<int>(columns, pclr[2]);
    }
    return columns;
}

// The codestream from the stream's position: a JP2 file's codestream box, a
// bare codestream to the end; and the palette of a JP2 header before it. The
// position is kept.
TCodestream FindCodestream(TStream* Stream, bool JP2) {
    const int64_t start = Stream->GetPosition(), end = Stream->GetSize();
    if (!JP2) return {start, std::max<int64_t>(0, end - start)};
    TCodestream found;
    TBox box;
    for (int64_t at = start; ReadBox(Stream, at, end, box); at = box.End) {
        if (box.Type == kHeaderBox) found.PaletteColumns = std::max(found.PaletteColumns, PaletteColumns(Stream, box));
        // The decoder reads on past the box's end: so does the measure.
        if (box.Type == kCodestreamBox) {
            found.At = box.Contents;
            found.Bytes = end - box.Contents;
            break;
        }
    }
    Stream->SetPosition(start);
    return found;
}

enum class TSpace { Grey, RGB, YCbCr };

// Code streams name no colour space, and a JP2 file with an ICC profile names
// none OpenJPEG knows: the component count decides.
bool ColourSpace(const opj_image_t& Image, TSpace& Space) {
    switch (Image.color_space) {
    case OPJ_CLRSPC_GRAY: Space = TSpace::Grey; return true;
    case OPJ_CLRSPC_SRGB: Space = TSpace::RGB; return true;
    case OPJ_CLRSPC_SYCC: Space = TSpace::YCbCr; return true;
    case OPJ_CLRSPC_UNSPECIFIED:
    case OPJ_CLRSPC_UNKNOWN: Space = Image.numcomps < 3 ? TSpace::Grey : TSpace::RGB; return true;
    default: return false;
    }
}

// Component indexes of the colour channels in order; opacity components are
// passed over, and a missing channel falls back to the first component.
std::vector<uint32_t> ColourComponents(const opj_image_t& Image, int Count) {
    std::vector<uint32_t> found;
    for (uint32_t i = 0; i < Image.numcomps && int(found.size()) < Count; ++i)
        if (!Image.comps[i].alpha) found.push_back(i);
    while (int(found.size()) < Count) found.push_back(0);
    return found;
}

// For each image column (or row), the index of the component sample covering
// it; the edges repeat the nearest sample.
std::vector<int32_t> SampleMap(uint32_t ImageOrigin, int32_t Size, uint32_t Step, uint32_t CompOrigin,
                               uint32_t CompSize) {
    std::vector<int32_t> map(static_cast<size_t>(Size));
    const int64_t last = int64_t(CompSize) - 1;
    for (int32_t i = 0; i < Size; ++i) {
        const int64_t at = int64_t((uint64_t(ImageOrigin) + uint64_t(i)) / std::max<uint32_t>(1, Step)) - CompOrigin;
        map[size_t(i)] = int32_t(std::clamp<int64_t>(at, 0, std::max<int64_t>(0, last)));
    }
    return map;
}

// One component ready to give 8-bit values: its sample maps and how to bring a
// sample to 8 bits.
struct TPlane {
    const OPJ_INT32* Data = nullptr;
    uint32_t Width = 0;
    std::vector<int32_t> Cols, Rows;
    int32_t Offset = 0;    // signed samples move up by half their range
    uint32_t Max = 0;      // the largest sample
    uint32_t Shift = 0;    // left shift putting the top bit at bit 31
    bool Identity = false; // 8-bit unsigned samples on the image's grid

    uint8_t Value(uint32_t Col, const OPJ_INT32* Row) const {
        const int64_t s = std::clamp<int64_t>(int64_t(Row[Col]) + Offset, 0, Max);
        return uint8_t((uint32_t(s) << Shift) >> 24);
    }
};

bool MakePlane(const opj_image_t& Image, uint32_t Index, int32_t W, int32_t H, TPlane& P) {
    const opj_image_comp_t& c = Image.comps[Index];
    if (!c.data || c.w == 0 || c.h == 0 || c.prec < 1 || c.prec > 31) return false;
    P.Data = c.data;
    P.Width = c.w;
    P.Cols = SampleMap(Image.x0, W, c.dx, c.x0, c.w);
    P.Rows = SampleMap(Image.y0, H, c.dy, c.y0, c.h);
    P.Offset = c.sgnd ? int32_t(1u << (c.prec - 1)) : 0;
    P.Max = uint32_t((uint64_t(1) << c.prec) - 1);
    P.Shift = 32 - c.prec;
    P.Identity = !c.sgnd && c.prec == 8 && c.dx == 1 && c.dy == 1 && c.w == uint32_t(W) && c.h == uint32_t(H) &&
                 c.x0 == Image.x0 && c.y0 == Image.y0;
    return true;
}

// The row of 8-bit values of a plane for image row Y.
void PlaneRow(const TPlane& P, int32_t Y, int32_t W, uint8_t* Out) {
    const OPJ_INT32* row = P.Data + size_t(P.Rows[size_t(Y)]) * P.Width;
    if (P.Identity) {
        for (int32_t x = 0; x < W; ++x) Out[x] = uint8_t(std::clamp<OPJ_INT32>(row[x], 0, 255));
        return;
    }
    for (int32_t x = 0; x < W; ++x) Out[x] = P.Value(uint32_t(P.Cols[size_t(x)]), row);
}

uint8_t Clamp8(int32_t V) { return uint8_t(std::clamp(V, 0, 255)); }

// The data rule of this picture on its own: what the load already holds (the
// layers before it) was paid by its own data, not by a floor shared with this
// picture, whose transient planes are gone before the next one decodes.
bool OwnDataAllowed(int64_t Cost, int64_t Covered) {
    return Cost <= RDGetDataFloorBytes() || RDImageDataAllowed(Cost, Covered, 1, Cost);
}

// What a decode of a picture may hold beside the floor, by its declared
// pixels: the bound every load's memory is held to.
constexpr int64_t kPaidBytesPerPixel = 6;

// An empty code-block takes a bit or none, so a blank picture's codestream is
// a few hundred bytes whatever its size: its data cannot pay for its planes.
// Its pixels do, within the pixel limit, as far as the decoder's planes and
// records and the picture made of them stay within the floor and six bytes a
// pixel; a tiny codestream buys no more than any picture of its size may
// hold, and records no picture needs (tiny precincts, many layers or
// components, palette planes) still pass that.
bool PaidByPixels(const TJ2KCodestreamCost& Cost, int64_t Pixels, int64_t PictureBytes) {
    if (RDGetMaxImagePixels() <= 0) return true;
    const double holds = double(Cost.DecodeCost) + double(PictureBytes);
    return holds <= double(RDGetDataFloorBytes()) + double(kPaidBytesPerPixel) * double(Pixels);
}

// The decoder's time, told before it works. A decode its data pays for may
// take every coding pass its data can hold; one its pixels pay for takes what
// a blank picture of its shape takes, and of the rest only the share its data
// covers.
int64_t ExpectedNs(const TJ2KCodestreamCost& Cost, bool ByData) {
    if (ByData || Cost.DecodeCost <= 0) return Cost.DecodeNs;
    const double share =
        std::min(1.0, double(RDDataCoverageSlack) * double(Cost.DecodeCovered) / double(Cost.DecodeCost));
    return Cost.BlankNs + int64_t(share * double(Cost.DecodeNs));
}

void WriteJP2(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    RDWriteJ2000Stream(Stream, Bitmap, Params, Progress, 0);
}

void WriteJ2K(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    RDWriteJ2000Stream(Stream, Bitmap, Params, Progress, 1);
}

} // namespace

bool RDTryJP2Stream(TStream* Stream) { return StartsWith(Stream, kJP2Signature, sizeof(kJP2Signature)); }

bool RDTryJ2KStream(TStream* Stream) { return StartsWith(Stream, kJ2KSignature, sizeof(kJ2KSignature)); }

void RDReadJ2000Stream(TStream* Source, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                       bool ParamsOnly) {
    TRDReadAhead ahead(Source);
    TStream* Stream = ahead.Stream();
    OPJ_CODEC_FORMAT format;
    if (RDTryJP2Stream(Stream)) format = OPJ_CODEC_JP2;
    else if (RDTryJ2KStream(Stream)) format = OPJ_CODEC_J2K;
    else return RDReaderFail(Progress, "not a JPEG 2000 file");
    // The decoder builds its records of every tile and component while it reads
    // the main header: what they cost is measured and must be paid for first.
    const TCodestream code = FindCodestream(Stream, format == OPJ_CODEC_JP2);
    const TJ2KCodestreamCost cost = RDJ2KMeasureCodestream(Stream, code.At, code.Bytes, code.PaletteColumns);
    if (!cost.Read) return RDReaderFail(Progress, "bad JPEG 2000 header");
    if (cost.Tiles > RDJ2KMaxTiles || !OwnDataAllowed(cost.HeaderCost, cost.HeaderCovered))
        return RDReaderFail(Progress, "JPEG 2000 image has more tiles than its codestream can fill");

    TJ2KCodecOwner codec = RDJ2KCreateDecoder(format);
    TJ2KStreamOwner input = RDJ2KOpenStream(Stream, true, cost.DataEnd);
    opj_dparameters_t settings;
    opj_set_default_decoder_parameters(&settings);
    // A file cut short decodes what it holds, the rest of the picture left
    // flat, as far as the data rule lets it through.
    if (!codec || !input || !opj_setup_decoder(codec.get(), &settings) ||
        !opj_decoder_set_strict_mode(codec.get(), OPJ_FALSE))
        return RDReaderFail(Progress, "JPEG 2000 decoder not set up");
    opj_image_t* header = nullptr;
    const bool headerRead = opj_read_header(input.get(), codec.get(), &header);
    TJ2KImageOwner image(header);
    if (!headerRead || !image || image->numcomps == 0) return RDReaderFail(Progress, "bad JPEG 2000 header");
    // The costs stand only for the picture the decoder found.
    if (image->x0 != cost.Left || image->y0 != cost.Top || int64_t(image->x1) - image->x0 != cost.Width ||
        int64_t(image->y1) - image->y0 != cost.Height || image->numcomps != cost.Components)
        return RDReaderFail(Progress, "bad JPEG 2000 header");

    TSpace space;
    if (!ColourSpace(*image, space)) return RDReaderFail(Progress, "unsupported JPEG 2000 colour space");
    const int64_t w = int64_t(image->x1) - image->x0, h = int64_t(image->y1) - image->y0;
    Params.IMAGECOUNT = 1;
    Params.WIDTH = Params.ORIGINALWIDTH = int32_t(w);
    Params.HEIGHT = Params.ORIGINALHEIGHT = int32_t(h);
    Params.BITSPERSAMPLE = int32_t(image->comps[0].prec);
    Params.SAMPLESPERPIXEL = space == TSpace::Grey ? 1 : 3;
    Params.DPIX = RDDefaultDPIX;
    Params.DPIY = RDDefaultDPIY;
    Params.ColorMap.clear();
    Params.COLORMAPCOUNT = 0;
    if (ParamsOnly) return;
    // OpenJPEG keeps every component whole: the limit counts their samples.
    if (w <= 0 || h <= 0 || !RDImageSizeAllowed(w, h * int64_t(image->numcomps)))
        return RDReaderFail(Progress, "JPEG 2000 image too large");
    // Checked before the codec allocates its planes and the records of each tile.
    const bool byData = OwnDataAllowed(cost.DecodeCost, cost.DecodeCovered);
    if (!byData && !PaidByPixels(cost, w * h, w * h * 3))
        return RDReaderFail(Progress, "JPEG 2000 image larger than its codestream can fill");
    // Paid for before the codec works: its planes of every component and its
    // passes run inside it, out of the meter's sight. Each picture of a load
    // (a layer among many) adds its own, beyond what its pixels pay.
    RDLoadDeliver(w * h);
    RDLoadExpect(ExpectedNs(cost, byData) - w * h * RDLoadBudgetPerPixel);

    if (!opj_decode(codec.get(), input.get(), image.get()) || !opj_end_decompress(codec.get(), input.get()))
        return RDReaderFail(Progress, "JPEG 2000 data not decoded");
    RDLoadWork(TRDLoadWork::DecodePixel, w * h);
    // A palette expands on decoding: the colour space stands, the count may not.
    if (!ColourSpace(*image, space)) return RDReaderFail(Progress, "unsupported JPEG 2000 colour space");
    const int channels = space == TSpace::Grey ? 1 : 3;
    const std::vector<uint32_t> index = ColourComponents(*image, channels);
    // The planes' sample maps and the rows they give.
    if (!RDLoadMemoryAllowed(int64_t(channels) * (5 * w + 4 * h)))
        return RDReaderFail(Progress, "JPEG 2000 bitmap not allocated");
    TPlane planes[3];
    for (int i = 0; i < channels; ++i)
        if (!MakePlane(*image, index[size_t(i)], int32_t(w), int32_t(h), planes[i]))
            return RDReaderFail(Progress, "JPEG 2000 component not decoded");

    const bool bilevel = channels == 1 && image->comps[index[0]].prec == 1;
    bool allocated;
    {
        TRDLoadOwnData judged; // by the codestream, above
        allocated = Bitmap->Allocate(int32_t(w), int32_t(h), bilevel ? rd1g : rd24RGB);
    }
    if (!allocated) return RDReaderFail(Progress, "JPEG 2000 bitmap not allocated");
    std::vector<uint8_t> rows[3];
    for (int i = 0; i < channels; ++i) rows[i].resize(size_t(w));
    const TRDJ2000YCbCrTables& t = RDJ2000YCbCrTables;
    const double step = 100.0 / double(h);
    for (int32_t y = 0; y < int32_t(h); ++y) {
        for (int i = 0; i < channels; ++i) PlaneRow(planes[i], y, int32_t(w), rows[i].data());
        uint8_t* out = Bitmap->GetScanline(y);
        if (bilevel) {
            std::memset(out, 0, size_t((w + 7) / 8));
            for (int32_t x = 0; x < int32_t(w); ++x)
                if (rows[0][size_t(x)]) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
        } else if (channels == 1) {
            for (int32_t x = 0; x < int32_t(w); ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = rows[0][size_t(x)];
        } else if (space == TSpace::RGB) {
            for (int32_t x = 0; x < int32_t(w); ++x) {
                out[3 * x] = rows[2][size_t(x)];
                out[3 * x + 1] = rows[1][size_t(x)];
                out[3 * x + 2] = rows[0][size_t(x)];
            }
        } else {
            for (int32_t x = 0; x < int32_t(w); ++x) {
                const int32_t luma = rows[0][size_t(x)], cb = rows[1][size_t(x)], cr = rows[2][size_t(x)];
                out[3 * x] = Clamp8(luma + t.CbB[cb]);
                out[3 * x + 1] = Clamp8(luma + t.CbG[cb] + t.CrG[cr]);
                out[3 * x + 2] = Clamp8(luma + t.CrR[cr]);
            }
        }
        RDLoadWork(TRDLoadWork::CopyPixel, w);
        if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, int((y + 1) * step));
        if (Progress.AbortFlag && *Progress.AbortFlag) break;
    }
}

void RDJ2000BuildYCbCrTables() { RDJ2000YCbCrTables = MakeYCbCrTables(); }

void RDJ2000Initialize() { RDJ2000BuildYCbCrTables(); }

// OpenJPEG keeps no registry of its own: nothing to undo.
void RDJ2000Finalize() {}

RD_START_CODE void RDJ2000IOInitialize() {
    TRDIOEntry jp2;
    jp2.Read = RDReadJ2000Stream;
    jp2.Write = WriteJP2;
    RDIORegisterEntry(kJP2, jp2);
    TRDIOEntry j2k;
    j2k.Read = RDReadJ2000Stream;
    j2k.Write = WriteJ2K;
    RDIORegisterEntry(kJ2K, j2k);
    RDDetectors.TryJP2 = RDTryJP2Stream;
    RDDetectors.TryJ2K = RDTryJ2KStream;
}

} // namespace tess
