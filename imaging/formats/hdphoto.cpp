// HD Photo reading and writing over the platform's codec, and the HD Photo row
// of the input/output component.

#include "imaging/formats/hdphoto.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/readahead.h"
#include "imaging/formats/exiftransfer.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/stream.h"
#include "platform/wic/jxrcodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tess {

namespace {

using wic::TJxrPixelFormat;

constexpr int32_t kHDP = 29;
constexpr double kDefaultQuality = 0.9;
// The codec spends bits on every macroblock of 16 x 16 pixels, flat ones too
// (half a byte each at the reference encoder's settings).
constexpr int64_t kMaxPixelsPerByte = 1024;
// What decoding costs, about three times what it measured (75 ns a pixel, its system time included, for
// the transforms of a flat picture, 35 more a coded byte of a photograph), so
// that a machine 2.2 times slower still reads what the reference decoder reads.
constexpr int64_t kDecodeNsPerPixel = 250, kDecodeNsPerCodedByte = 70;

struct TFormatPair {
    TJxrPixelFormat Codec;
    TRDPixelFormat Bitmap;
};
// The layouts both sides share; anything else goes through rd24RGB.
constexpr TFormatPair kPairs[] = {
    {TJxrPixelFormat::BlackWhite, rd1g}, {TJxrPixelFormat::Gray8, rd8g},    {TJxrPixelFormat::Gray16, rd16g},
    {TJxrPixelFormat::BGR24, rd24RGB},   {TJxrPixelFormat::RGB48, rdRGB48}, {TJxrPixelFormat::CMYK32, rdCMYK},
};

TRDPixelFormat BitmapFormatOf(TJxrPixelFormat F) {
    for (const TFormatPair& p : kPairs)
        if (p.Codec == F) return p.Bitmap;
    return rd24RGB;
}

TJxrPixelFormat CodecFormatOf(TRDPixelFormat F) {
    for (const TFormatPair& p : kPairs)
        if (p.Bitmap == F) return p.Codec;
    return TJxrPixelFormat::Other;
}

int BitsOf(TRDPixelFormat F) {
    switch (F) {
    case rd1g: return 1;
    case rd8g: return 8;
    case rd16g: return 16;
    case rdRGB48: return 48;
    case rdCMYK:
    case rd32RGB: return 32;
    default: return 24;
    }
}

int ChannelsOf(TRDPixelFormat F) { return F == rdRGB48 || F == rd24RGB ? 3 : F == rdCMYK ? 4 : 1; }

// The library keeps CMYK inks inverted (255 = no ink); the codec does not.
void InvertRow(uint8_t* Row, size_t Bytes) {
    for (size_t i = 0; i < Bytes; ++i) Row[i] = uint8_t(255 - Row[i]);
}

// The distance between rows when the bitmap's rows lie one after another in
// memory, else 0.
int64_t ContiguousStride(TRDBitmap* B) {
    const int h = B->GetHeight();
    if (B->GetLocation() != rdMemory || h < 2) return 0;
    uint8_t* first = B->GetScanline(0);
    const int64_t stride = B->GetScanline(1) - first;
    if (stride <= 0) return 0;
    for (int y = 2; y < h; ++y)
        if (B->GetScanline(y) != first + stride * y) return 0;
    return stride;
}

bool DecodeInto(wic::TJxrDecoder& D, TJxrPixelFormat Format, TRDBitmap* B, TRDProgressRecord& Progress) {
    const int w = B->GetWidth(), h = B->GetHeight();
    const size_t rowBytes = (size_t(w) * size_t(BitsOf(B->GetPixelFormat())) + 7) / 8;
    if (const int64_t stride = ContiguousStride(B)) {
        if (!D.Decode(Format, B->GetScanline(0), stride)) return RDReaderFail(Progress, D.Error), false;
        return true;
    }
    // Rows that do not follow one another are decoded into one block first.
    if (!RDLoadMemoryAllowed(int64_t(rowBytes) * h)) return RDReaderFail(Progress, RDLoadRefusal()), false;
    std::vector<uint8_t> buffer(rowBytes * size_t(h));
    if (!D.Decode(Format, buffer.data(), int64_t(rowBytes))) return RDReaderFail(Progress, D.Error), false;
    for (int y = 0; y < h; ++y) std::memcpy(B->GetScanline(y), &buffer[rowBytes * size_t(y)], rowBytes);
    return true;
}

void Progress(TRDProgressRecord& P, int Per) {
    if (P.ProgressProc) P.ProgressProc(P.Sender, Per);
}

// A resolution as whole dots; a value past the integer range gives 0.
int32_t WholeDots(double Dpi) { return std::isfinite(Dpi) && std::fabs(Dpi) < 2147483647.0 ? int32_t(Dpi) : 0; }

// Full is the frame's size, Info the size delivered (a reduced one for a thumbnail).
void SetFrameParams(TIOParamsVals& Params, int FullWidth, int FullHeight, const wic::TJxrFrameInfo& Info,
                    TRDPixelFormat Format) {
    Params.BITSPERSAMPLE = BitsOf(Format) / ChannelsOf(Format);
    Params.SAMPLESPERPIXEL = ChannelsOf(Format);
    Params.ORIGINALWIDTH = FullWidth;
    Params.ORIGINALHEIGHT = FullHeight;
    Params.WIDTH = Info.Width;
    Params.HEIGHT = Info.Height;
    // Through the setters: the EXIF resolutions follow.
    Params.SetDpiX(WholeDots(Info.DpiX));
    Params.SetDpiY(WholeDots(Info.DpiY));
    Params.IMAGECOUNT = Info.FrameCount;
}

// The directory's tags, the frame's own size, depth and resolution kept: the
// directory names the size in tags of its own, and no resolution the TIFF
// reader knows.
void ReadDirectoryTags(TStream* Stream, int64_t Start, TIOParamsVals& Params) {
    const int32_t w = Params.WIDTH, h = Params.HEIGHT, ow = Params.ORIGINALWIDTH, oh = Params.ORIGINALHEIGHT;
    const int32_t bits = Params.BITSPERSAMPLE, samples = Params.SAMPLESPERPIXEL, dx = Params.DPIX, dy = Params.DPIY;
    const int32_t count = Params.IMAGECOUNT;
    const int64_t at = Stream->GetPosition();
    Stream->SetPosition(Start);
    RDReadTIFFParams(Stream, Params);
    Stream->SetPosition(at);
    Params.WIDTH = w, Params.HEIGHT = h, Params.ORIGINALWIDTH = ow, Params.ORIGINALHEIGHT = oh;
    Params.BITSPERSAMPLE = bits, Params.SAMPLESPERPIXEL = samples;
    Params.SetDpiX(dx);
    Params.SetDpiY(dy);
    Params.IMAGECOUNT = count;
}

// The codec reads a few bytes at a time: its reads go ahead through a
// buffered stream. No exception may cross the codec, so a read the load's
// meter refuses reads nothing (the meter keeps its reason for the load).
class TCodecInput : public TStream {
public:
    explicit TCodecInput(TStream* Source) : FAhead(Source), FStream(FAhead.Stream()) {}
    int64_t Read(void* Buffer, int64_t Count) override {
        try {
            return FStream->Read(Buffer, Count);
        } catch (const ERDLoadRefused&) {
            return 0;
        }
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override { return FStream->Seek(Offset, Origin); }
    int64_t GetSize() override { return FStream->GetSize(); }

private:
    TRDReadAhead FAhead;
    TStream* FStream;
};

// A thumbnail is the smallest of the codec's native reductions whose longer
// side still reaches this; a frame too small for either has none.
constexpr int kThumbnailMinSide = 128;

int ThumbnailScale(int Width, int Height) {
    const int longer = std::max(Width, Height), shorter = std::min(Width, Height);
    // The codec never ends a reduced decode of a side shorter than the divisor.
    for (int scale : {16, 4})
        if ((longer + scale - 1) / scale >= kThumbnailMinSide && shorter >= scale) return scale;
    return 1;
}

} // namespace

int RDHDPQuantiser(double Quality, bool Lossless) {
    if (Quality < 0) Quality = kDefaultQuality;
    if (Lossless || Quality >= 1) return 1;
    return 1 + int(std::lround((1 - Quality) * 100));
}

void RDReadHDPStream(TStream* Source, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress_,
                     bool ParamsOnly) {
    TRDProgressRecord& progress = Progress_;
    Progress(progress, 0);
    TScopeGuard done([&] { Progress(progress, 100); });
    if (!RDWICAvailable) return RDReaderFail(progress, "HD Photo codec not available");
    TCodecInput input(Source);
    TStream* Stream = &input;
    const int64_t start = Stream->GetPosition();
    wic::TJxrDecoder decoder;
    // The codec's steps that parse or decode run in child processes (the
    // container's, another frame's, the pixels'): each start is priced.
    RDLoadWork(TRDLoadWork::ChildProcess, 1);
    if (!decoder.Open(Stream)) return RDReaderFail(progress, decoder.Error);
    if (Params.IMAGEINDEX > 0) RDLoadWork(TRDLoadWork::ChildProcess, 1);
    if (!decoder.SelectFrame(std::max(0, Params.IMAGEINDEX))) return RDReaderFail(progress, decoder.Error);
    const wic::TJxrFrameInfo& info = decoder.Info();
    const int fullWidth = info.Width, fullHeight = info.Height;
    // Asked for a thumbnail, the codec reads a reduced image from its low-pass bands alone.
    if (Params.GETTHUMBNAIL && !decoder.SetReduction(ThumbnailScale(info.Width, info.Height)))
        return RDReaderFail(progress, decoder.Error);
    // Without the native switch only black-and-white and 24-bit colour stay as they are.
    const TRDPixelFormat nativeFormat = BitmapFormatOf(info.Format);
    const bool keep = Params.ISNATIVEPIXELFORMAT || nativeFormat == rd1g || nativeFormat == rd24RGB;
    const TRDPixelFormat result = keep ? nativeFormat : rd24RGB;
    SetFrameParams(Params, fullWidth, fullHeight, info, result);
    if (ParamsOnly || !Bitmap) return ReadDirectoryTags(Stream, start, Params);

    if (!RDImageSizeAllowed(info.Width, info.Height)) return RDReaderFail(progress, "HD Photo image too large");
    // The whole frame's size, reduced or not: a reduced decode still walks every macroblock.
    if (!RDImageDataAllowed(int64_t(fullWidth) * fullHeight, info.DataBytes, kMaxPixelsPerByte,
                            RDImageCost(fullWidth, fullHeight, 32)))
        return RDReaderFail(progress, "HD Photo image larger than its data can fill");
    // The pixels' transforms and the coded bytes' decoding, told before the
    // codec runs; the data rule above holds the one to the other. Summed over
    // the pictures of a load: each layer of many is decoded on its own.
    const int64_t pixels = int64_t(info.Width) * info.Height;
    RDLoadDeliver(pixels);
    RDLoadExpect(pixels * (kDecodeNsPerPixel - RDLoadBudgetPerPixel) + info.DataBytes * kDecodeNsPerCodedByte);
    const TJxrPixelFormat decodeAs = info.Format == TJxrPixelFormat::Other ? TJxrPixelFormat::BGR24 : info.Format;
    // The codec converts BGRA to nothing narrower: its colour comes as it is, the alpha byte then left out.
    const TRDPixelFormat decodeFormat = decodeAs == TJxrPixelFormat::BGRA32 ? rd32RGB : BitmapFormatOf(decodeAs);
    if (!Bitmap->Allocate(info.Width, info.Height, decodeFormat))
        return RDReaderFail(progress, "HD Photo bitmap not allocated");
    RDLoadWork(TRDLoadWork::ChildProcess, 1);
    if (!DecodeInto(decoder, decodeAs, Bitmap, progress)) return;
    if (decodeAs == TJxrPixelFormat::CMYK32)
        for (int y = 0; y < info.Height; ++y) InvertRow(Bitmap->GetScanline(y), size_t(info.Width) * 4);
    if (Bitmap->GetPixelFormat() != result) Bitmap->SetPixelFormat(result);
    ReadDirectoryTags(Stream, start, Params);
}

void RDWriteHDPStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress_) {
    TRDProgressRecord& progress = Progress_;
    if (!RDWICAvailable) return RDReaderFail(progress, "HD Photo codec not available");
    Progress(progress, 0);
    TScopeGuard done([&] { Progress(progress, 100); });
    const int64_t start = Stream->GetPosition();

    // Formats the codec has no layout for are written from an rd24RGB copy.
    TRDBitmap copy;
    TRDBitmap* source = Bitmap;
    if (CodecFormatOf(Bitmap->GetPixelFormat()) == TJxrPixelFormat::Other) {
        copy.Assign(Bitmap);
        copy.SetPixelFormat(rd24RGB);
        source = &copy;
    }
    const TRDPixelFormat format = source->GetPixelFormat();
    const int w = source->GetWidth(), h = source->GetHeight();
    if (w <= 0 || h <= 0) return RDReaderFail(progress, "empty image");
    const size_t rowBytes = (size_t(w) * size_t(BitsOf(format)) + 7) / 8;
    std::vector<uint8_t> pixels(rowBytes * size_t(h));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = &pixels[rowBytes * size_t(y)];
        std::memcpy(row, source->GetScanline(y), rowBytes);
        if (format == rdCMYK) InvertRow(row, rowBytes);
    }
    wic::TJxrEncodeSettings settings;
    settings.Width = w, settings.Height = h;
    settings.DpiX = Params.DPIX > 0 ? Params.DPIX : RDDefaultDPIX;
    settings.DpiY = Params.DPIY > 0 ? Params.DPIY : RDDefaultDPIY;
    settings.Format = CodecFormatOf(format);
    settings.Quantiser = RDHDPQuantiser(Params.HDP_IMAGEQUALITY, Params.HDP_LOSSLESS);
    const char* error = nullptr;
    if (!wic::JxrEncode(Stream, settings, pixels.data(), int64_t(rowBytes), &error))
        return RDReaderFail(progress, error);
    const int64_t end = Stream->GetPosition();
    Stream->SetPosition(start);
    RDCopyEXIFTagsToTIFF(Stream, Stream, "", "", 0, Params);
    Stream->SetPosition(std::max(end, Stream->GetPosition()));
}

void RDWICInitialize() { RDWICAvailable = wic::JxrAvailable(); }

void RDWICFinalize() {}

void RDHDPIOInitialize() {
    TRDIOEntry hdp;
    hdp.Read = RDReadHDPStream;
    hdp.Write = RDWriteHDPStream;
    hdp.ConvertBeforeSave = false; // the writer takes every format, converting what it must
    RDIORegisterEntry(kHDP, hdp);
}

} // namespace tess
