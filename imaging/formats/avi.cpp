#include "imaging/formats/avi.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/streams.h"
#include "imaging/formats/avicodecs.h"
#include "imaging/formats/bmp.h"
#include "imaging/formats/jpeg.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/proc/dibinterchange.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/exception.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tess {

namespace {

constexpr uint32_t FourCC(const char (&S)[5]) {
    return uint32_t(uint8_t(S[0])) | uint32_t(uint8_t(S[1])) << 8 | uint32_t(uint8_t(S[2])) << 16 |
           uint32_t(uint8_t(S[3])) << 24;
}

constexpr int kChunkHeader = 8;
constexpr int kMaxListDepth = 8;
constexpr size_t kBitmapInfoHeader = 40;
constexpr size_t kMaxFormat = kBitmapInfoHeader + 256 * 4 + 12;
constexpr uint32_t kRLE8 = 1, kRLE4 = 2;
constexpr int kIndexEntry = 16;
constexpr uint32_t kKeyFrameFlag = 0x10;
constexpr uint32_t kJPEGCodecs[] = {FourCC("MJPG"), FourCC("mjpg"), FourCC("AVRn"), FourCC("dmb1")};
constexpr uint32_t kVideo1Codecs[] = {FourCC("CRAM"), FourCC("cram"), FourCC("MSVC"),
                                      FourCC("msvc"), FourCC("WHAM"), FourCC("wham")};
constexpr uint32_t kCinepakCodecs[] = {FourCC("cvid"), FourCC("CVID")};

template <size_t N>
bool Among(const uint32_t (&Codecs)[N], uint32_t Codec) {
    return std::find(std::begin(Codecs), std::end(Codecs), Codec) != std::end(Codecs);
}

enum class TBlockCodec { None, Video1, Cinepak };

TBlockCodec BlockCodec(uint32_t Compression, uint32_t Handler, uint16_t Bits) {
    if (Among(kVideo1Codecs, Compression)) return TBlockCodec::Video1;
    // Some writers store Video 1 under the run-length code: the stream header
    // names the codec, and run-length frames never have 16 bits.
    if (Compression == kRLE8 && (Among(kVideo1Codecs, Handler) || Bits == 16)) return TBlockCodec::Video1;
    if (Among(kCinepakCodecs, Compression)) return TBlockCodec::Cinepak;
    return TBlockCodec::None;
}

bool IsFrameChunk(uint32_t Id, int Stream) {
    const char c[4] = {char(Id), char(Id >> 8), char(Id >> 16), char(Id >> 24)};
    const bool digits = c[0] >= '0' && c[0] <= '9' && c[1] >= '0' && c[1] <= '9';
    return digits && (c[0] - '0') * 10 + (c[1] - '0') == Stream && c[2] == 'd' && (c[3] == 'b' || c[3] == 'c');
}

constexpr int32_t kAVIReadAhead = 64 * 1024;

// Room for a frame's Bytes in Data, asked of the load's meter as it grows.
bool GrowFor(std::vector<uint8_t>& Data, uint32_t Bytes) {
    if (Bytes <= Data.capacity()) return true;
    if (!RDLoadMemoryAllowed(Bytes, int64_t(Bytes) - int64_t(Data.capacity()))) return false;
    Data.reserve(Bytes);
    return true;
}

} // namespace

bool RDTryAVIFile(TStream* Stream) {
    const int64_t start = Stream->GetPosition();
    uint8_t h[12] = {};
    const bool yes = Stream->Read(h, 12) == 12 && LoadLE32(h) == FourCC("RIFF") && LoadLE32(h + 8) == FourCC("AVI ");
    Stream->SetPosition(start);
    return yes;
}

TRDAVIFile::TRDAVIFile() = default;
TRDAVIFile::~TRDAVIFile() = default;

bool TRDAVIFile::ReadAt(int64_t Offset, void* Buffer, int64_t Count) {
    if (Offset < 0 || Count < 0 || Offset + Count > FSize) return false;
    FStream->SetPosition(Offset);
    return FStream->Read(Buffer, Count) == Count;
}

// A load of its own when called alone: a refusal of the meter fails the open with its reason.
bool TRDAVIFile::Open(std::unique_ptr<TStream> Stream, std::string& Error) {
    FStream.reset();
    FSource = std::move(Stream);
    TRDLoadScope load;
    bool ok = false;
    try {
        FStream = std::make_unique<TRDBufferedReadStream>(FSource.get(), false, kAVIReadAhead);
        ok = ParseFile(Error);
    } catch (const ERDLoadRefused&) {
        ok = false;
    }
    if (RDLoadRefused()) ok = false, Error = RDLoadRefusal();
    if (!ok) FStream.reset(), FSource.reset();
    return ok;
}

bool TRDAVIFile::ParseFile(std::string& Error) {
    FSize = FStream->GetSize();
    FStreamCount = 0;
    FVideoStream = -1;
    FFrames.clear();
    FFormat.clear();
    FCanvas.reset();
    FCanvasFrame = -1;
    FHandler = 0;
    FPixels = {};
    FCinepak.reset();
    uint8_t h[12] = {};
    bool ok = ReadAt(0, h, 12) && LoadLE32(h) == FourCC("RIFF") && LoadLE32(h + 8) == FourCC("AVI ");
    if (!ok) Error = "not a RIFF AVI file";
    // A RIFF size past the file's end is common in cut files: the file decides.
    if (ok) ok = ParseList(12, std::min<int64_t>(FSize, int64_t(LoadLE32(h + 4)) + 8), 0, Error);
    if (ok && FVideoStream < 0) ok = false, Error = "no video stream";
    if (ok && FFormat.size() < kBitmapInfoHeader) ok = false, Error = "no video format";
    // Decoding can always start at the first frame.
    if (ok && !FFrames.empty()) FFrames.front().Key = true;
    return ok;
}

bool TRDAVIFile::ParseList(int64_t Start, int64_t End, int Depth, std::string& Error) {
    if (Depth > kMaxListDepth) return Error = "lists nested too deep", false;
    int64_t at = Start;
    while (at + kChunkHeader <= End) {
        uint8_t c[12] = {};
        if (!ReadAt(at, c, kChunkHeader)) return Error = "chunk header cut short", false;
        RDLoadWork(TRDLoadWork::Record, 1);
        const uint32_t id = LoadLE32(c), size = LoadLE32(c + 4);
        const int64_t data = at + kChunkHeader, next = data + size + (size & 1);
        // A chunk running past its list is cut to it: the file's last chunk often is.
        const int64_t dataEnd = std::min<int64_t>(data + size, End);
        if (id == FourCC("LIST")) {
            uint8_t type[4] = {};
            if (dataEnd - data < 4 || !ReadAt(data, type, 4)) return Error = "list type cut short", false;
            const uint32_t t = LoadLE32(type);
            if (t == FourCC("strl")) ++FStreamCount;
            if (t == FourCC("hdrl") || t == FourCC("strl") || t == FourCC("movi") || t == FourCC("rec "))
                if (!ParseList(data + 4, dataEnd, Depth + 1, Error)) return false;
        } else if (id == FourCC("strh") && FVideoStream < 0 && FStreamCount > 0) {
            uint8_t s[36] = {};
            if (dataEnd - data >= 36 && ReadAt(data, s, 36) && LoadLE32(s) == FourCC("vids")) {
                FVideoStream = FStreamCount - 1;
                FHandler = LoadLE32(s + 4);
                FScale = LoadLE32(s + 20);
                FRate = LoadLE32(s + 24);
                FLength = int32_t(std::min<uint32_t>(LoadLE32(s + 32), INT32_MAX));
            }
        } else if (id == FourCC("strf") && FVideoStream == FStreamCount - 1 && FFormat.empty()) {
            FFormat.resize(size_t(std::min<int64_t>(dataEnd - data, int64_t(kMaxFormat))));
            if (!ReadAt(data, FFormat.data(), int64_t(FFormat.size()))) return Error = "format cut short", false;
        } else if (FVideoStream >= 0 && IsFrameChunk(id, FVideoStream)) {
            FFrames.push_back(TFrame{data, uint32_t(dataEnd - data), false});
        } else if (id == FourCC("idx1") && Depth == 0) {
            ReadIndexFlags(data, dataEnd);
        }
        at = next;
    }
    return true;
}

// The index lists the video stream's chunks in the movie list's order: its
// n-th entry for the stream carries the n-th frame's key flag.
void TRDAVIFile::ReadIndexFlags(int64_t Start, int64_t End) {
    if (FVideoStream < 0) return;
    size_t frame = 0;
    uint8_t e[kIndexEntry];
    int64_t entries = 0;
    for (int64_t at = Start; at + kIndexEntry <= End && frame < FFrames.size(); at += kIndexEntry, ++entries) {
        if (!ReadAt(at, e, kIndexEntry)) break;
        if (IsFrameChunk(LoadLE32(e), FVideoStream)) FFrames[frame++].Key = (LoadLE32(e + 4) & kKeyFrameFlag) != 0;
    }
    RDLoadWork(TRDLoadWork::Record, entries);
}

int32_t TRDAVIFile::FrameDelay() const {
    if (FRate == 0 || FScale == 0) return 0;
    // A huge scale over a small rate passes any delay a frame can mean.
    const double delay = 1000.0 * FScale / FRate;
    return delay >= double(INT32_MAX) ? INT32_MAX : int32_t(delay);
}

// A load of its own when called alone, whose budget grows with the file.
int TRDAVIFile::ReadFrame(int32_t Index, TRDBitmap* Bitmap, TIOParamsVals& Params, std::string& Error) {
    if (!FStream) return Error = "no AVI file open", 0;
    TRDLoadScope load;
    RDLoadInput(FSize);
    int bits = 0;
    try {
        bits = ReadFrameData(Index, Bitmap, Params, Error);
    } catch (const ERDLoadRefused&) {
        bits = 0;
    }
    if (RDLoadRefused()) bits = 0, Error = RDLoadRefusal();
    return bits;
}

int TRDAVIFile::ReadFrameData(int32_t Index, TRDBitmap* Bitmap, TIOParamsVals& Params, std::string& Error) {
    if (Index < 0 || size_t(Index) >= FFrames.size()) return Error = "frame not in the file", 0;
    const uint32_t compression = LoadLE32(FFormat.data() + 16);
    const TBlockCodec block = BlockCodec(compression, FHandler, LoadLE16(FFormat.data() + 14));
    if (block != TBlockCodec::None) return ReadBlockCodedFrame(Index, block == TBlockCodec::Cinepak, Bitmap, Error);
    if (compression == kRLE8 || compression == kRLE4) return ReadRunLengthFrame(Index, Bitmap, Error);
    // An empty chunk repeats the frame before it.
    int32_t i = Index;
    while (i >= 0 && FFrames[size_t(i)].Size == 0) --i;
    if (i < 0) return Error = "frame not in the file", 0;
    if (!RDLoadMemoryAllowed(FFrames[size_t(i)].Size)) return Error = "no room for the frame", 0;
    std::vector<uint8_t> data(FFrames[size_t(i)].Size);
    if (!ReadAt(FFrames[size_t(i)].Offset, data.data(), int64_t(data.size()))) return Error = "frame cut short", 0;

    const uint8_t* f = FFormat.data();
    const uint16_t bits = LoadLE16(f + 14);
    if (std::find(std::begin(kJPEGCodecs), std::end(kJPEGCodecs), compression) != std::end(kJPEGCodecs)) {
        TRDMemStream m(data.data(), int64_t(data.size()));
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        try {
            RDReadJPEGStream(&m, nullptr, Bitmap, Params, progress, false, false, false, true, false, false, -1, false);
        } catch (const Exception&) {
            aborting = true;
        }
        if (aborting) return Error = "JPEG frame not decoded", 0;
        return 24;
    }
    const uint16_t got = RDCopyDIBToRDBitmap(FFormat.data(), FFormat.size(), Bitmap, data.data(), data.size(), &Error);
    return got ? (bits ? bits : got) : 0;
}

void TRDAVIFile::ReadPalette(TRGB* Palette, uint32_t Default) const {
    const uint8_t* f = FFormat.data();
    const uint32_t used = LoadLE32(f + 32);
    const size_t entries = std::min<size_t>({used ? used : Default, 256, (FFormat.size() - kBitmapInfoHeader) / 4});
    for (size_t k = 0; k < entries; ++k) {
        const uint8_t* e = f + kBitmapInfoHeader + 4 * k;
        Palette[k] = TRGB{e[0], e[1], e[2]};
    }
}

// The pixels the run-length frames From to To write together, counted up to
// what the data rule can ask of a Width x Height canvas.
int64_t TRDAVIFile::RunsCover(int32_t From, int32_t To, int32_t Width, int32_t Height, bool FourBits) {
    const int64_t enough = int64_t(Width) * Height / RDDataCoverageSlack + 1;
    int64_t covered = 0;
    std::vector<uint8_t> data;
    for (int32_t i = From; i <= To && covered < enough; ++i) {
        const TFrame& frame = FFrames[size_t(i)];
        if (!GrowFor(data, frame.Size)) break;
        data.resize(frame.Size);
        if (!ReadAt(frame.Offset, data.data(), int64_t(data.size()))) break;
        covered += RDBMPRunLengthCoverage(data.data(), int64_t(data.size()), Width, Height, FourBits, enough - covered);
    }
    return covered;
}

// Frames from the canvas's own (when it is at or after the key frame) or from
// the key frame up to Index, each over the one before; empty chunks change nothing.
int TRDAVIFile::ReadRunLengthFrame(int32_t Index, TRDBitmap* Bitmap, std::string& Error) {
    const uint8_t* f = FFormat.data();
    const int32_t width = int32_t(LoadLE32(f + 4)), height = int32_t(LoadLE32(f + 8));
    const bool four = LoadLE32(f + 16) == kRLE4;
    if (width <= 0 || height == 0 || !RDImageSizeAllowed(width, std::abs(int64_t(height))))
        return Error = "frame size out of range", 0;
    const int h = int(std::abs(int64_t(height)));
    TRGB palette[256] = {};
    ReadPalette(palette, 1u << (four ? 4 : 8));

    int32_t key = Index;
    while (key > 0 && !FFrames[size_t(key)].Key) --key;
    int32_t from = key;
    if (FCanvas && FCanvasFrame >= key && FCanvasFrame <= Index) {
        from = FCanvasFrame + 1;
    } else {
        FCanvasFrame = -1;
        // The frames drawn from the key frame on must be able to fill the canvas,
        // as a BMP's runs must; the canvas is kept beside the frame made from it.
        int64_t runs = 0;
        for (int32_t i = key; i <= Index; ++i) runs += FFrames[size_t(i)].Size;
        const int64_t pixels = int64_t(width) * h, cost = 2 * RDImageCost(width, h, 24);
        if (!RDImageDataAllowed(pixels, runs, RDBMPRunPixelsPerByte, cost))
            return FCanvas.reset(), Error = "frame larger than its runs can fill", 0;
        // Past the floor the frames pay by the pixels their runs really write,
        // not by the most their bytes could: many frames of a pixel each do not
        // pay for a canvas of millions.
        if (!RDImageDataAllowed(pixels, 0, 1, cost) &&
            !RDImageDataAllowed(pixels, RunsCover(key, Index, width, h, four), 1, cost))
            return FCanvas.reset(), Error = "frame larger than its runs can fill", 0;
        if (!FCanvas) FCanvas = std::make_unique<TRDBitmap>();
        if (!FCanvas->Allocate(width, h, rd24RGB)) return FCanvas.reset(), Error = "no room for the frame", 0;
        // What no frame has drawn yet shows colour 0, as a zeroed index buffer would.
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<TRGB*>(FCanvas->GetScanline(y));
            std::fill(row, row + width, palette[0]);
        }
    }
    std::vector<uint8_t> data;
    for (int32_t i = from; i <= Index; ++i) {
        const TFrame& frame = FFrames[size_t(i)];
        if (!GrowFor(data, frame.Size)) return FCanvasFrame = -1, Error = "no room for the frame", 0;
        data.resize(frame.Size);
        if (!ReadAt(frame.Offset, data.data(), int64_t(data.size())))
            return FCanvasFrame = -1, Error = "frame cut short", 0;
        RDLoadWork(TRDLoadWork::Record, 1);
        TRDProgressRecord progress;
        RDBMPDecodeRLE(FCanvas.get(), data.data(), int64_t(data.size()), four, height < 0, palette, progress);
        FCanvasFrame = i;
    }
    if (!Bitmap->Allocate(width, h, rd24RGB)) return Error = "no room for the frame", 0;
    const size_t rowBytes = size_t(width) * 3;
    for (int y = 0; y < h; ++y) std::memcpy(Bitmap->GetScanline(y), FCanvas->GetScanline(y), rowBytes);
    return four ? 4 : 8;
}

// Block-coded frames draw over their canvas as run-length frames do: from the
// canvas's own frame on when it is at or after the key frame, else from the key
// frame up to Index, with Cinepak's codebooks begun afresh there.
int TRDAVIFile::ReadBlockCodedFrame(int32_t Index, bool Cinepak, TRDBitmap* Bitmap, std::string& Error) {
    const uint8_t* f = FFormat.data();
    const int32_t width = int32_t(LoadLE32(f + 4)), height = int32_t(LoadLE32(f + 8));
    const uint16_t bits = LoadLE16(f + 14);
    if (width <= 0 || height == 0 || !RDImageSizeAllowed(width, std::abs(int64_t(height))))
        return Error = "frame size out of range", 0;
    if (!Cinepak && bits != 8 && bits != 16) return Error = "Video 1 frames have 8 or 16 bits", 0;
    const int h = int(std::abs(int64_t(height)));
    const bool palette = bits == 8;
    TRGB colours[256] = {};
    // An 8-bit Cinepak stream without a colour table is grey.
    if (Cinepak && palette && FFormat.size() < kBitmapInfoHeader + 4)
        for (int i = 0; i < 256; ++i) colours[i] = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
    else if (palette) ReadPalette(colours, 256);

    int32_t key = Index;
    while (key > 0 && !FFrames[size_t(key)].Key) --key;
    int32_t from = key;
    if (!FPixels.empty() && FCanvasFrame >= key && FCanvasFrame <= Index) {
        from = FCanvasFrame + 1;
    } else {
        FCanvasFrame = -1;
        // The frames drawn from the key frame on must be able to fill the canvas.
        int64_t bytes = 0;
        for (int32_t i = key; i <= Index; ++i) bytes += FFrames[size_t(i)].Size;
        const int64_t most = Cinepak ? RDCinepakPixelsPerByte : RDVideo1PixelsPerByte;
        // The canvas is kept beside the frame made from it, as a run-length one is.
        if (!RDImageDataAllowed(int64_t(width) * h, bytes, most, 2 * RDImageCost(width, h, 24)))
            return FPixels = {}, Error = "frame larger than its data can fill", 0;
        // What no frame has drawn yet shows colour 0 (black without a palette).
        try {
            FPixels.assign(size_t(width) * size_t(h), colours[0]);
        } catch (const std::bad_alloc&) {
            return FPixels = {}, Error = "no room for the frame", 0;
        }
        if (Cinepak && !FCinepak) FCinepak = std::make_unique<TRDCinepakDecoder>(palette ? colours : nullptr);
        if (FCinepak) FCinepak->Reset();
    }
    const TRDFrameCanvas canvas{FPixels.data(), width, h};
    std::vector<uint8_t> data;
    for (int32_t i = from; i <= Index; ++i) {
        const TFrame& frame = FFrames[size_t(i)];
        if (!GrowFor(data, frame.Size)) return FCanvasFrame = -1, Error = "no room for the frame", 0;
        data.resize(frame.Size);
        if (!ReadAt(frame.Offset, data.data(), int64_t(data.size())))
            return FCanvasFrame = -1, Error = "frame cut short", 0;
        RDLoadWork(TRDLoadWork::Record, 1);
        if (Cinepak) FCinepak->Decode(canvas, data.data(), data.size());
        else RDDecodeVideo1(canvas, data.data(), data.size(), bits == 16, colours);
        FCanvasFrame = i;
    }
    if (!Bitmap->Allocate(width, h, rd24RGB)) return Error = "no room for the frame", 0;
    const size_t rowBytes = size_t(width) * 3;
    for (int y = 0; y < h; ++y) std::memcpy(Bitmap->GetScanline(y), &FPixels[size_t(y) * size_t(width)], rowBytes);
    if (!Cinepak) return bits;
    return bits == 8 ? 8 : 24;
}

} // namespace tess
