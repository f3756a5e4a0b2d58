#include "imaging/formats/tiffstrips.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/pixelcolor.h"
#include "imaging/core/streams.h"
#include "imaging/formats/faxcodec.h"
#include "imaging/formats/jpeg.h"
#include "imaging/formats/jpegglue.h"
#include "imaging/formats/tiffdeflate.h"
#include "imaging/formats/tifflzw.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/iosettings.h"
#include "imaging/io/pixelrowconvert.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tess {

namespace {

constexpr std::array<uint8_t, 256> MakeReversedBytes() {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            if (i & (1 << b)) r |= 0x80 >> b;
        t[size_t(i)] = uint8_t(r);
    }
    return t;
}
constexpr std::array<uint8_t, 256> kReversed = MakeReversedBytes();

// One strip or tile (or one plane of it): where it starts and how long it is.
struct TBlock {
    int64_t Offset = 0;
    int64_t Size = 0;
};

// Counts rows and calls the progress event only when the percentage changes.
struct TProgressCounter {
    TRDProgressRecord& Progress;
    int Last = -1;
    void Row() {
        ++Progress.RowCounter;
        if (!Progress.ProgressProc) return;
        int per = int(Progress.RowCounter * Progress.RowStep);
        if (per == Last) return;
        Last = per;
        Progress.ProgressProc(Progress.Sender, per);
    }
};

bool Aborted(const TRDProgressRecord& Progress) { return Progress.AbortFlag && *Progress.AbortFlag; }

int64_t RowBytesOf(int64_t Width, int Samples, int Bits) { return (Width * Samples * Bits + 7) / 8; }

// A byte buffer that grows without clearing: whoever fills it writes every
// byte it hands on. It grows by half again: strips of nearly one size, each a
// little larger than the last, would otherwise each take a new block, whose
// pages the kernel hands out fresh (a fault and a clear a page).
class TScratch {
public:
    uint8_t* Reserve(size_t N) {
        N = std::max<size_t>(N, 1);
        if (N > FCapacity) {
            const size_t grown = FCapacity == 0 ? N : std::max(N, FCapacity + std::min(FCapacity / 2, kMostSpare));
            FData = std::make_unique_for_overwrite<uint8_t[]>(grown);
            FCapacity = grown;
        }
        return FData.get();
    }
    uint8_t* Data() const { return FData.get(); }

private:
    static constexpr size_t kMostSpare = size_t(4) << 20;

    std::unique_ptr<uint8_t[]> FData;
    size_t FCapacity = 0;
};

// The stored bytes of one plane's blocks. Writers lay strips and tiles out
// one after the other, often a row or two each: read one at a time, the
// stream's calls (a seek and a read per block) would cost about as much as
// the decoding. So once a block starts where the last one ended, the bytes
// after it come in the same read, a window at a time.
class TBlockSource {
public:
    // The block's bytes, cut to the stream's end, at Data (an empty block: a
    // zero byte); their count. Valid until the next call.
    int64_t Read(const TTIFFDirectoryReader& Reader, const TBlock& Block, const uint8_t*& Data) {
        static const uint8_t kEmpty = 0;
        Data = &kEmpty;
        const int64_t start = Reader.BaseOffset + Block.Offset;
        const int64_t size = std::min(Block.Size, StreamSize(Reader) - start);
        if (Block.Offset < 0 || size <= 0) return 0;
        // Blocks may share their bytes: each one's decoder reads them all.
        RDLoadWork(TRDLoadWork::Record, 1);
        RDLoadWork(TRDLoadWork::ReadByte, RDLoadBytesRead(size));
        const bool follows = Next >= 0 && start >= Next && start - Next <= kGap;
        Next = start + size;
        if (start >= WindowStart && start + size <= WindowStart + WindowSize) {
            Data = Window.Data() + (start - WindowStart);
            return size;
        }
        const int64_t want = follows && size < kWindow ? std::min(kWindow, FStreamSize - start) : size;
        uint8_t* p = Window.Reserve(size_t(want));
        Reader.Stream->SetPosition(start);
        const int64_t got = std::max<int64_t>(Reader.Stream->Read(p, want), 0);
        WindowStart = start;
        WindowSize = got;
        if (got > 0) Data = p;
        return std::min(got, size);
    }

    // Up to Count bytes from At into Out; the count copied. Small pieces come
    // through the window, larger ones straight from the stream.
    int64_t CopyOut(const TTIFFDirectoryReader& Reader, int64_t At, int64_t Count, uint8_t* Out) {
        const int64_t want = std::max<int64_t>(0, std::min(Count, StreamSize(Reader) - At));
        if (want <= 0) return 0;
        if (want < kWindow / 8) {
            const uint8_t* data = nullptr;
            const int64_t got = Read(Reader, TBlock{At - Reader.BaseOffset, want}, data);
            if (got > 0) std::memcpy(Out, data, size_t(got));
            return got;
        }
        Reader.Stream->SetPosition(At);
        return std::max<int64_t>(Reader.Stream->Read(Out, want), 0);
    }

private:
    // A window of this much, and blocks this far apart (a pad byte, a
    // writer's alignment) still count as following one another.
    static constexpr int64_t kWindow = int64_t(512) << 10;
    static constexpr int64_t kGap = 64;

    // Asked once: a file stream answers with three seeks.
    int64_t StreamSize(const TTIFFDirectoryReader& Reader) {
        if (FStreamSize < 0) FStreamSize = Reader.Stream->GetSize();
        return FStreamSize;
    }

    TScratch Window;
    int64_t WindowStart = 0, WindowSize = 0;
    int64_t Next = -1; // where the last block ended
    int64_t FStreamSize = -1;
};

#ifdef __SSE2__
// Three-byte pixels from the second on, five a step: the sums inside a step
// come from three shifted adds, and the running sum of the steps' totals is
// the only chain from step to step. The 16th byte loaded is stored as it was
// (it belongs to the next step), and the next step's bytes are loaded before
// that store: loaded after it, they would wait for it to reach the cache.
// Returns the pixels done.
int64_t UndoPredictorRGB8Vector(uint8_t* Row, int64_t Pixels) {
    const __m128i lastPixel = _mm_setr_epi8(-1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i keep16th = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1);
    // A pixel in bytes 0 to 2 repeated over the five pixels of a step.
    auto spread = [](__m128i P) {
        P = _mm_or_si128(P, _mm_slli_si128(P, 3));
        P = _mm_or_si128(P, _mm_slli_si128(P, 6));
        return _mm_or_si128(P, _mm_slli_si128(P, 12));
    };
    __m128i carry = spread(_mm_and_si128(_mm_cvtsi32_si128(int(LoadLE16(Row)) | Row[2] << 16), lastPixel));
    // Steps whose 16 bytes lie inside the row.
    const int64_t steps = Pixels >= 6 ? (Pixels * 3 - 4) / 15 : 0;
    if (steps == 0) return 1;
    uint8_t* at = Row + 3;
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    for (int64_t k = 0; k < steps; ++k, at += 15) {
        const __m128i next = k + 1 < steps ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 15)) : v;
        __m128i sums = _mm_add_epi8(v, _mm_slli_si128(v, 3));
        sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 6));
        sums = _mm_add_epi8(sums, _mm_slli_si128(sums, 12));
        const __m128i total = spread(_mm_and_si128(_mm_srli_si128(sums, 12), lastPixel));
        const __m128i out = _mm_add_epi8(sums, carry);
        carry = _mm_add_epi8(carry, total);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                         _mm_or_si128(_mm_andnot_si128(keep16th, out), _mm_and_si128(keep16th, v)));
        v = next;
    }
    return 1 + steps * 5;
}
#endif

void UndoPredictor(const TTIFFVars& V, uint8_t* Row, int64_t Width, int Samples) {
    if (V.Predictor != 2) return;
    if (V.Compression != kTIFFLZW && V.Compression != kTIFFAdobeDeflate && V.Compression != kTIFFDeflate) return;
    if (V.BitsPerSample == 8) {
        const int64_t n = Width * Samples;
        if (Samples == 3 && n >= 3) {
            int64_t from = 1;
#ifdef __SSE2__
            from = UndoPredictorRGB8Vector(Row, Width);
#endif
            // The rest with the running sums held in registers.
            uint8_t r = Row[from * 3 - 3], g = Row[from * 3 - 2], b = Row[from * 3 - 1];
            for (int64_t i = from * 3; i + 2 < n; i += 3) {
                Row[i] = r = uint8_t(r + Row[i]);
                Row[i + 1] = g = uint8_t(g + Row[i + 1]);
                Row[i + 2] = b = uint8_t(b + Row[i + 2]);
            }
            return;
        }
        for (int64_t i = Samples; i < n; ++i) Row[i] = uint8_t(Row[i] + Row[i - Samples]);
    } else if (V.BitsPerSample == 16) {
        auto* p = reinterpret_cast<uint16_t*>(Row); // already in machine order
        for (int64_t i = Samples; i < Width * Samples; ++i) p[i] = uint16_t(p[i] + p[i - Samples]);
    }
}

// Blocks whose decoded rows fit this come in one piece; larger ones (a whole
// image in one strip) a piece of about kPieceBytes at a time, never held whole.
constexpr int64_t kWholeBlockBytes = int64_t(4) << 20;
constexpr int64_t kPieceBytes = int64_t(1) << 20;

// What decoding keeps from block to block for one plane: the compressed and
// decoded bytes and the codec states, made once per image.
struct TPlaneCodec {
    TBlockSource Compressed;
    TScratch Decoded;
    std::unique_ptr<TRDLZWState> LZW;
    TTIFFInflater Inflater;
};

// One strip or tile (one plane of it) decoded a piece of whole rows at a time,
// the rows zero where the data end.
class TBlockDecoder {
public:
    TBlockDecoder(const TTIFFDirectoryReader& Reader, const TTIFFVars& V, TPlaneCodec& C, const TBlock& Block,
                  int64_t Width, int64_t RowBytes, int Rows)
        : Reader(Reader), V(V), C(C), Block(Block), Width(Width), RowBytes(RowBytes), Rows(Rows) {
        const int64_t total = RowBytes * Rows;
        const bool streams = V.Compression == kTIFFNone || V.Compression == kTIFFLZW ||
                             V.Compression == kTIFFAdobeDeflate || V.Compression == kTIFFDeflate;
        PieceRows = !streams || total <= kWholeBlockBytes
                        ? Rows
                        : int(std::clamp<int64_t>(kPieceBytes / std::max<int64_t>(RowBytes, 1), 1, Rows));
    }

    int PieceRows = 1;

    // The next N rows (N at most PieceRows) of RowBytes bytes each, one after
    // the other and the caller's to change; null with Why set for bad data.
    uint8_t* Next(int N, const char*& Why) {
        const int64_t bytes = RowBytes * N;
        const bool first = Done == 0;
        Done += N;
        switch (V.Compression) {
        case kTIFFNone: return Uncompressed(bytes);
        case kTIFFLZW: return LZW(N, first, Why);
        case kTIFFAdobeDeflate:
        case kTIFFDeflate: {
            if (first) Size = C.Compressed.Read(Reader, Block, Data);
            uint8_t* out = C.Decoded.Reserve(size_t(bytes));
            bool ok;
            if (PieceRows == Rows) {
                ok = C.Inflater.Whole(Data, Size, out, bytes);
            } else {
                // zlib a piece at a time: the strip is never held inflated whole.
                ok = (!first || C.Inflater.Begin(Data, Size)) && C.Inflater.Next(out, bytes);
            }
            return ok ? out : (Why = "bad deflate data", nullptr);
        }
        default: return Whole(Why);
        }
    }

private:
    // Read straight from the stream into the rows, a piece at a time.
    uint8_t* Uncompressed(int64_t Bytes) {
        uint8_t* out = C.Decoded.Reserve(size_t(Bytes));
        const int64_t at = Reader.BaseOffset + Block.Offset + Consumed;
        const int64_t want = std::min(Bytes, Block.Size - Consumed);
        const int64_t got = Block.Offset >= 0 ? C.Compressed.CopyOut(Reader, at, want, out) : 0;
        Consumed += Bytes;
        if (got < Bytes) std::memset(out + got, 0, size_t(Bytes - got));
        if (V.FillOrder == 2 && V.BitsPerSample <= 8)
            for (int64_t i = 0; i < Bytes; ++i) out[i] = kReversed[out[i]];
        return out;
    }

    uint8_t* LZW(int N, bool First, const char*& Why) {
        if (!V.LZWDecoder) return Why = "no LZW decoder", nullptr;
        if (First) {
            Size = C.Compressed.Read(Reader, Block, Data);
            // The state and its buffers serve the image's every strip.
            if (C.LZW && !C.LZW->Restart(Data, Size)) {
                V.LZWDecoder(nullptr, 0, 0, C.LZW, V.FillOrder);
                C.LZW.reset();
            }
        }
        // Our own decoder hands out a whole strip that the caller may change;
        // another one's rows are copied out one at a time.
        if (PieceRows == Rows && V.LZWDecoder == TIFFLZWDecompress && RowBytes * N <= INT32_MAX) {
            const uint8_t* rows = V.LZWDecoder(Data, Size, int32_t(RowBytes * N), C.LZW, V.FillOrder);
            return rows ? const_cast<uint8_t*>(rows) : (Why = "bad LZW data", nullptr);
        }
        uint8_t* out = C.Decoded.Reserve(size_t(RowBytes * N));
        for (int r = 0; r < N; ++r) {
            const uint8_t* row = V.LZWDecoder(Data, Size, int32_t(RowBytes), C.LZW, V.FillOrder);
            if (row == nullptr) return Why = "bad LZW data", nullptr;
            std::memcpy(out + r * RowBytes, row, size_t(RowBytes));
        }
        return out;
    }

    // Codings decoded a block at a time.
    uint8_t* Whole(const char*& Why) {
        Size = C.Compressed.Read(Reader, Block, Data);
        const int64_t total = RowBytes * Rows;
        uint8_t* out = C.Decoded.Reserve(size_t(total));
        switch (V.Compression) {
        case kTIFFHuffman:
        case kTIFFGroup3:
        case kTIFFGroup4: {
            if (V.BitsPerSample != 1 || V.SamplesPerPixel != 1) return Why = "fax data that is not bilevel", nullptr;
            std::memset(out, 0, size_t(total));
            RDCCITTDecodeRows(Data, Size, TFaxFormat{V.Compression, V.T4Options, V.FillOrder},
                              int(std::min<int64_t>(Width, RowBytes * 8)), Rows, out, RowBytes);
            return out;
        }
        case kTIFFPackBits: {
            int64_t used = 0;
            for (int r = 0; r < Rows; ++r)
                used += RDTIFFUnpackBits(Data + used, Size - used, out + r * RowBytes, RowBytes, V.FillOrder == 2);
            return out;
        }
        default: return Why = "unsupported compression", nullptr;
        }
    }

    const TTIFFDirectoryReader& Reader;
    const TTIFFVars& V;
    TPlaneCodec& C;
    TBlock Block;
    int64_t Width, RowBytes;
    int Rows;
    int Done = 0;
    const uint8_t* Data = nullptr;
    int64_t Size = 0;
    int64_t Consumed = 0;
};

// The value of sample Index of a row of Bits-bit samples, most significant bit first.
inline uint32_t Sample(const uint8_t* Row, int64_t Index, int Bits) {
    switch (Bits) {
    case 8: return Row[Index];
    case 16: return reinterpret_cast<const uint16_t*>(Row)[Index];
    default: {
        int64_t bit = Index * Bits;
        uint32_t v = 0;
        for (int i = 0; i < Bits; ++i, ++bit) v = v << 1 | ((Row[bit >> 3] >> (7 - (bit & 7))) & 1);
        return v;
    }
    }
}

// Stores decoded rows into the bitmap: the layout is judged once per block.
class TRowStore {
public:
    TRowStore(const TTIFFVars& V, TRDBitmap* Bitmap) : V(V), Bitmap(Bitmap), Format(Bitmap->GetPixelFormat()) {
        const int s = V.SamplesPerPixel, b = V.BitsPerSample, p = V.Photometric;
        const bool ccitt =
            V.Compression == kTIFFHuffman || V.Compression == kTIFFGroup3 || V.Compression == kTIFFGroup4;
        if (b == 1 && s == 1 && p != kPhotoPalette && Format == rd1g) {
            Kind = kBilevel;
            Invert = (p == kPhotoWhiteIsZero) != ccitt;
        } else if (p == kPhotoRGB && b == 8 && s >= 3) {
            Kind = kRGB8;
            // The alpha is the extra sample marked associated (1) or unassociated
            // (2); a fourth sample without such a mark counts as alpha too.
            int alphaAt = s == 4 ? 3 : -1;
            for (size_t i = 0; i < V.ExtraSamples.size() && 3 + int(i) < s; ++i)
                if (V.ExtraSamples[i] == 1 || V.ExtraSamples[i] == 2) {
                    alphaAt = 3 + int(i);
                    break;
                }
            if (alphaAt >= 0 && !V.IgnoreAlpha) AlphaSample = alphaAt;
            Associated =
                alphaAt >= 0 && size_t(alphaAt - 3) < V.ExtraSamples.size() && V.ExtraSamples[size_t(alphaAt - 3)] == 1;
        } else if (p == kPhotoRGB && b == 16 && s >= 3) {
            Kind = kRGB16;
        } else if (p == kPhotoRGB && b == 16 && s == 1) {
            Kind = kRGB555;
        } else if (p == kPhotoPalette && b <= 8 && s == 1) {
            Kind = kPalette;
        } else if (p == kPhotoPalette && b == 8 && s == 2) {
            Kind = kPalette;
            if (!V.IgnoreAlpha) AlphaSample = 1;
        } else if ((p == kPhotoWhiteIsZero || p == kPhotoBlackIsZero) && s <= 2 && (b <= 8 || (b == 16 && s == 1))) {
            Kind = b == 16 ? kGrey16 : kGrey;
            Invert = p == kPhotoWhiteIsZero;
            if (s == 2 && !V.IgnoreAlpha) AlphaSample = 1;
            // The Look@Molli writer stores 12-bit values in 16-bit samples.
            Shift16 = V.Software.compare(0, 15, "Look@Molli v1.1") == 0 ? 4 : 8;
        } else if (p == kPhotoCMYK && s >= 4 && (b == 8 || (b == 16 && s == 4))) {
            Kind = kCMYK;
        } else if (p == kPhotoCIELab && s >= 3 && b == 8) {
            Kind = kLab;
        } else if (p == kPhotoYCbCr && s == 3 && b == 8) {
            // Subsampled data reach the store already widened to three samples a pixel.
            Kind = kYCbCr;
        }
        if (AlphaSample >= 0) {
            Alpha = Bitmap->GetAlphaChannel();
            if (Alpha) Alpha->FullFlag = false;
        }
        MaxValue = b >= 16 ? 65535u : (1u << b) - 1;
    }

    bool Supported() const { return Kind != kNone; }

    // Buffers and codec states, one set per plane, kept from block to block.
    std::vector<TPlaneCodec> Codecs;
    std::vector<uint8_t> Chunky, Widened;
    // Rows stored whole (strips only), so that the rest can be cleared.
    std::vector<uint8_t> RowDone;

    // One decoded row of Width pixels at pixel column X of bitmap row Y.
    void Store(const uint8_t* Row, int Y, int X, int64_t Width) {
        if (Y < 0 || Y >= Bitmap->GetHeight() || X >= Bitmap->GetWidth()) return;
        if (X == 0 && Width >= Bitmap->GetWidth() && size_t(Y) < RowDone.size()) RowDone[size_t(Y)] = 1;
        StoreRow(Row, Y, X, int(std::min<int64_t>(Width, Bitmap->GetWidth() - X)));
    }

private:
    enum TKind { kNone, kBilevel, kRGB8, kRGB16, kRGB555, kPalette, kGrey, kGrey16, kCMYK, kLab, kYCbCr };

    // N pixels of Code, Bytes each, taken from every Stride-th byte of Row,
    // into the 24-bit row at X through the row conversion (and the image's
    // profiles when colour management is on).
    void Convert(const uint8_t* Row, int Stride, int Code, int Bytes, uint8_t* Dest, int X, int N) {
        const uint8_t* src = Row;
        if (Stride != Bytes) {
            Pixels.resize(size_t(N) * size_t(Bytes));
            for (int i = 0; i < N; ++i)
                std::memcpy(Pixels.data() + int64_t(i) * Bytes, Row + int64_t(i) * Stride, size_t(Bytes));
            src = Pixels.data();
        }
        RDConvertPixelRowHook(src, Code, Dest + int64_t(X) * 3, rdrowBGR, N, V.Params);
    }

    void StoreRow(const uint8_t* Row, int Y, int X, int n) {
        uint8_t* d = Bitmap->GetScanline(Y);
        uint8_t* a = Alpha && Y < Alpha->GetHeight() ? Alpha->GetScanline(Y) + X : nullptr;
        const int s = V.SamplesPerPixel, b = V.BitsPerSample;
        switch (Kind) {
        case kBilevel: StoreBits(Row, d, X, n); break;
        case kRGB8:
            if (!a) {
                Convert(Row, s, rdrowRGB, 3, d, X, n);
                break;
            }
            for (int i = 0; i < n; ++i) {
                const uint8_t* px = Row + int64_t(i) * s;
                uint8_t r = px[0], g = px[1], bl = px[2];
                if (a) {
                    uint8_t al = px[AlphaSample];
                    a[i] = al;
                    if (Associated && al > 0) {
                        r = uint8_t(std::min(255, r * 255 / al));
                        g = uint8_t(std::min(255, g * 255 / al));
                        bl = uint8_t(std::min(255, bl * 255 / al));
                    }
                }
                Put24(d, X + i, r, g, bl);
            }
            break;
        case kRGB16:
            // The samples are in machine order by now, whatever the file's.
            if (Format != rdRGB48) {
                Convert(Row, s * 2, rdrowRGB16, 6, d, X, n);
                break;
            }
            for (int i = 0; i < n; ++i) {
                const auto* px = reinterpret_cast<const uint16_t*>(Row) + int64_t(i) * s;
                auto* o = reinterpret_cast<uint16_t*>(d) + int64_t(X + i) * 3;
                o[0] = px[0], o[1] = px[1], o[2] = px[2];
            }
            break;
        case kRGB555:
            for (int i = 0; i < n; ++i) {
                uint16_t v = reinterpret_cast<const uint16_t*>(Row)[i];
                Put24(d, X + i, uint8_t((v >> 10) * 8), uint8_t(((v >> 5) & 31) * 8), uint8_t((v & 31) * 8));
            }
            break;
        case kPalette:
            for (int i = 0; i < n; ++i) {
                uint32_t index = Sample(Row, int64_t(i) * s, b);
                if (a) a[i] = uint8_t(255 - Row[int64_t(i) * s + 1]);
                if (Format == rd8p) {
                    d[X + i] = uint8_t(index);
                } else {
                    TRGB c{};
                    if (!V.ColorMap.empty()) c = V.ColorMap[std::min<size_t>(index, V.ColorMap.size() - 1)];
                    Put24(d, X + i, c.R, c.G, c.B);
                }
            }
            break;
        case kGrey:
            for (int i = 0; i < n; ++i) {
                uint32_t v = Sample(Row, int64_t(i) * s, b);
                // Seven bits are doubled, so 127 reads 254; other depths span 0..255.
                if (b == 7) v *= 2;
                else if (b != 8) v = (v * 255 + MaxValue / 2) / MaxValue;
                if (Invert) v = 255 - v;
                if (a) a[i] = Row[int64_t(i) * s + 1];
                if (Format == rd8g) d[X + i] = uint8_t(v);
                else Put24(d, X + i, uint8_t(v), uint8_t(v), uint8_t(v));
            }
            break;
        case kGrey16:
            for (int i = 0; i < n; ++i) {
                uint16_t v = reinterpret_cast<const uint16_t*>(Row)[i];
                if (Invert) v = uint16_t(65535 - v);
                if (Format == rd16g) {
                    reinterpret_cast<uint16_t*>(d)[X + i] = v;
                } else {
                    uint8_t g = uint8_t(v >> Shift16);
                    Put24(d, X + i, g, g, g);
                }
            }
            break;
        case kCMYK: {
            // Both the container and the row conversion take CMYK as 255 minus the ink.
            uint8_t* inverted = Format == rdCMYK ? d + int64_t(X) * 4 : nullptr;
            if (!inverted) {
                Pixels.resize(size_t(n) * 4);
                inverted = Pixels.data();
            }
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < 4; ++c)
                    inverted[i * 4 + c] =
                        uint8_t(255 - (b == 8 ? Row[int64_t(i) * s + c]
                                              : reinterpret_cast<const uint16_t*>(Row)[int64_t(i) * s + c] >> 8));
            if (Format != rdCMYK)
                RDConvertPixelRowHook(inverted, rdrowCMYKInv, d + int64_t(X) * 3, rdrowBGR, n, V.Params);
            break;
        }
        case kLab: Convert(Row, s, rdrowLab, 3, d, X, n); break;
        case kYCbCr: Convert(Row, 3, rdrowYCbCr, 3, d, X, n); break;
        default: break;
        }
    }

    static void Put24(uint8_t* Row, int X, uint8_t R, uint8_t G, uint8_t B) {
        uint8_t* p = Row + int64_t(X) * 3;
        p[0] = B, p[1] = G, p[2] = R;
    }

    void StoreBits(const uint8_t* Row, uint8_t* Dest, int X, int N) {
        if (X % 8 == 0) {
            uint8_t* d = Dest + X / 8;
            const int bytes = N / 8;
            // The flag read once: the stores could change it, as far as the compiler knows.
            if (!Invert) std::memcpy(d, Row, size_t(bytes));
            else
                for (int i = 0; i < bytes; ++i) d[i] = uint8_t(~Row[i]);
            for (int i = bytes * 8; i < N; ++i) SetBit(Dest, X + i, Row, i);
            return;
        }
        for (int i = 0; i < N; ++i) SetBit(Dest, X + i, Row, i);
    }

    void SetBit(uint8_t* Dest, int To, const uint8_t* Row, int From) {
        bool on = ((Row[From >> 3] >> (7 - (From & 7))) & 1) != Invert;
        uint8_t m = uint8_t(0x80 >> (To & 7));
        if (on) Dest[To >> 3] |= m;
        else Dest[To >> 3] &= uint8_t(~m);
    }

    const TTIFFVars& V;
    TRDBitmap* Bitmap;
    TRDPixelFormat Format;
    TRDBitmap* Alpha = nullptr;
    TKind Kind = kNone;
    bool Invert = false;
    bool Associated = false;
    int AlphaSample = -1;
    int Shift16 = 8;
    uint32_t MaxValue = 255;
    std::vector<uint8_t> Pixels;
};

// Horizontal and vertical YCbCr subsampling; an absent or zero value is 2.
void Subsampling(const TTIFFVars& V, int& H, int& Vert) {
    H = V.YCbCrSubsampling[0] > 0 ? V.YCbCrSubsampling[0] : 2;
    Vert = V.YCbCrSubsampling[1] > 0 ? V.YCbCrSubsampling[1] : 2;
}

bool SubsampledYCbCr(const TTIFFVars& V) {
    int h, v;
    Subsampling(V, h, v);
    return V.Photometric == kPhotoYCbCr && V.Compression != kTIFFJPEG && V.BitsPerSample == 8 &&
           V.SamplesPerPixel == 3 && V.PlanarConfig == 1 && h * v > 1;
}

// Subsampled YCbCr data units (H x Vert luma samples, then Cb and Cr, for
// each block of H x Vert pixels) widened to rows of Y, Cb, Cr per pixel.
void WidenYCbCr(const uint8_t* Units, int64_t Width, int Rows, int H, int Vert, std::vector<uint8_t>& Out) {
    const int64_t across = (Width + H - 1) / H;
    const int unit = H * Vert + 2;
    Out.resize(size_t(Width * 3 * Rows));
    for (int y = 0; y < Rows; ++y) {
        const uint8_t* units = Units + int64_t(y / Vert) * across * unit;
        uint8_t* o = Out.data() + int64_t(y) * Width * 3;
        for (int64_t x = 0; x < Width; ++x, o += 3) {
            const uint8_t* u = units + (x / H) * unit;
            o[0] = u[(y % Vert) * H + x % H];
            o[1] = u[unit - 2];
            o[2] = u[unit - 1];
        }
    }
}

void SwapWords(uint8_t* P, int64_t Bytes) {
    for (int64_t i = 0; i + 1 < Bytes; i += 2) std::swap(P[i], P[i + 1]);
}

// A JPEG strip or tile (compression 7) through the JPEG reader.
void StoreJPEGBlock(const TTIFFVars& V, const uint8_t* Data, int64_t Size, TRDBitmap* Bitmap, int X, int Y,
                    TRDProgressRecord& Progress) {
    // Every block decodes the tables anew.
    RDLoadWork(TRDLoadWork::ParseByte, int64_t(V.JPEGTables.size()));
    TMemoryStream data, tables;
    data.Write(Data, Size);
    data.SetPosition(0);
    const bool hasTables = !V.JPEGTables.empty();
    if (hasTables) {
        tables.Write(V.JPEGTables.data(), int64_t(V.JPEGTables.size()));
        tables.SetPosition(0);
    }
    TIOParamsVals params(nullptr);
    TRDBitmap block;
    bool aborting = false;
    TRDProgressRecord inner;
    inner.AbortFlag = &aborting;
    const bool rgb = V.Photometric == kPhotoRGB && hasTables;
    try {
        RDReadJPEGStream(&data, hasTables ? &tables : nullptr, &block, params, inner, false, rgb, false, false, false,
                         false, -1, false);
    } catch (const ERDJpegException&) {
        // Damaged tables fail this block like damaged data does.
        aborting = true;
    }
    if (aborting || block.GetPixelFormat() != rd24RGB) return RDReaderFail(Progress, "bad JPEG data");
    const int w = std::min(block.GetWidth(), Bitmap->GetWidth() - X);
    for (int r = 0; r < block.GetHeight() && Y + r < Bitmap->GetHeight(); ++r)
        if (w > 0) std::memcpy(Bitmap->GetScanline(Y + r) + int64_t(X) * 3, block.GetScanline(r), size_t(w) * 3);
}

// Decodes one strip or tile (one block per plane for planar data) of Width x
// Rows pixels and stores it at X, Y.
void DecodeAndStoreBlock(const TTIFFDirectoryReader& Reader, const TTIFFVars& V, TRDBitmap* Bitmap,
                         const std::vector<TBlock>& Planes, int X, int Y, int64_t Width, int Rows, TRowStore& Store,
                         TProgressCounter& Counter, TRDProgressRecord& Progress) {
    const char* why = nullptr;
    if (V.Compression == kTIFFJPEG) {
        if (Store.Codecs.empty()) Store.Codecs = std::vector<TPlaneCodec>(1);
        const uint8_t* data = nullptr;
        const int64_t size = Store.Codecs[0].Compressed.Read(Reader, Planes[0], data);
        StoreJPEGBlock(V, data, size, Bitmap, X, Y, Progress);
        for (int r = 0; r < Rows; ++r) {
            // Stored whole: the rows are not cleared as missed ones.
            if (X == 0 && size_t(Y + r) < Store.RowDone.size() && !Aborted(Progress)) Store.RowDone[size_t(Y + r)] = 1;
            Counter.Row();
        }
        return;
    }
    const bool planar = Planes.size() > 1;
    const int samples = planar ? 1 : V.SamplesPerPixel;
    if (Store.Codecs.size() < Planes.size()) Store.Codecs = std::vector<TPlaneCodec>(Planes.size());
    if (SubsampledYCbCr(V)) {
        int h, v;
        Subsampling(V, h, v);
        // Decoded as rows of data units, Vert image rows each.
        const int64_t unitRowBytes = (Width + h - 1) / h * (h * v + 2);
        const int unitRows = (Rows + v - 1) / v;
        TBlockDecoder units(Reader, V, Store.Codecs[0], Planes[0], Width, unitRowBytes, unitRows);
        const uint8_t* data = units.Next(unitRows, why);
        if (!data) return RDReaderFail(Progress, why);
        WidenYCbCr(data, Width, Rows, h, v, Store.Widened);
        for (int r = 0; r < Rows && !Aborted(Progress); ++r) {
            Store.Store(Store.Widened.data() + r * Width * 3, Y + r, X, Width);
            Counter.Row();
        }
        return;
    }
    const int64_t rowBytes = RowBytesOf(Width, samples, V.BitsPerSample);
    std::vector<TBlockDecoder> decoders;
    decoders.reserve(Planes.size());
    for (size_t p = 0; p < Planes.size(); ++p)
        decoders.emplace_back(Reader, V, Store.Codecs[p], Planes[p], Width, rowBytes, Rows);
    const int bytesPerSample = V.BitsPerSample / 8;
    if (planar) Store.Chunky.resize(size_t(Width * V.SamplesPerPixel * bytesPerSample));
    uint8_t* planeRows[kTIFFMaxPlanes] = {};
    for (int done = 0; done < Rows && !Aborted(Progress);) {
        const int n = std::min(decoders[0].PieceRows, Rows - done);
        for (size_t p = 0; p < Planes.size(); ++p) {
            uint8_t* rows = planeRows[p] = decoders[p].Next(n, why);
            if (!rows) return RDReaderFail(Progress, why);
            if (V.BitsPerSample == 16 && !V.LittleEndian) SwapWords(rows, rowBytes * n);
            for (int r = 0; r < n; ++r) UndoPredictor(V, rows + r * rowBytes, Width, samples);
        }
        for (int r = 0; r < n && !Aborted(Progress); ++r) {
            const uint8_t* row = planeRows[0] + r * rowBytes;
            if (planar) {
                // Interleave the planes' samples into one chunky row.
                const int spp = V.SamplesPerPixel;
                for (int p = 0; p < spp; ++p) {
                    const uint8_t* src = planeRows[p] + r * rowBytes;
                    for (int64_t i = 0; i < Width; ++i)
                        std::memcpy(Store.Chunky.data() + (i * spp + p) * bytesPerSample, src + i * bytesPerSample,
                                    size_t(bytesPerSample));
                }
                row = Store.Chunky.data();
            }
            Store.Store(row, Y + done + r, X, Width);
            Counter.Row();
        }
        done += n;
    }
}

// A header may declare strips far larger than memory (many samples, one strip):
// such a load fails like any other bad file instead of raising.
void DecodeAndStore(const TTIFFDirectoryReader& Reader, const TTIFFVars& V, TRDBitmap* Bitmap,
                    const std::vector<TBlock>& Planes, int X, int Y, int64_t Width, int Rows, TRowStore& Store,
                    TProgressCounter& Counter, TRDProgressRecord& Progress) {
    try {
        DecodeAndStoreBlock(Reader, V, Bitmap, Planes, X, Y, Width, Rows, Store, Counter, Progress);
    } catch (const std::bad_alloc&) {
        RDReaderFail(Progress, "strip too large for the memory");
    }
}

// The bytes of block I: its count, or (count 0 or missing) up to the next block
// or the stream's end, so that zero counts never read the file over and over.
std::vector<TBlock> Blocks(const TTIFFDirectoryReader& Reader, const std::vector<int32_t>& Offsets,
                           const std::vector<int32_t>& Counts) {
    std::vector<uint32_t> sorted(Offsets.begin(), Offsets.end());
    std::sort(sorted.begin(), sorted.end());
    const int64_t end = Reader.Stream->GetSize() - Reader.BaseOffset;
    std::vector<TBlock> blocks(Offsets.size());
    for (size_t i = 0; i < Offsets.size(); ++i) {
        TBlock& b = blocks[i];
        b.Offset = uint32_t(Offsets[i]);
        b.Size = i < Counts.size() ? uint32_t(Counts[i]) : 0;
        if (b.Size == 0) {
            auto next = std::upper_bound(sorted.begin(), sorted.end(), uint32_t(b.Offset));
            b.Size = (next == sorted.end() ? end : int64_t(*next)) - b.Offset;
        }
        b.Size = std::max<int64_t>(0, std::min(b.Size, end - b.Offset));
    }
    return blocks;
}

bool CheckLayout(const TTIFFVars& V, TRDBitmap* Bitmap, TRowStore& Store, TRDProgressRecord& Progress) {
    if (V.Compression == kTIFFJPEG) {
        if (Bitmap->GetPixelFormat() != rd24RGB) return RDReaderFail(Progress, "JPEG data into a native format"), false;
        return true;
    }
    if (!Store.Supported()) return RDReaderFail(Progress, "unsupported pixel layout"), false;
    if (V.PlanarConfig == 2) {
        if (V.SamplesPerPixel > kTIFFMaxPlanes) return RDReaderFail(Progress, "too many planes"), false;
        if (V.BitsPerSample != 8 && V.BitsPerSample != 16)
            return RDReaderFail(Progress, "planar samples narrower than a byte"), false;
    } else if (V.PlanarConfig != 1) {
        return RDReaderFail(Progress, "unknown planar configuration"), false;
    }
    return true;
}

} // namespace

bool RDTIFFDataCanFill(const TTIFFDirectoryReader& Reader, const TTIFFVars& V, bool JPEGData) {
    const bool tiled = V.TileWidth > 0 || V.TileLength > 0;
    const std::vector<int32_t>& offsets = tiled && !V.TileOffsets.empty() ? V.TileOffsets : V.StripOffsets;
    const std::vector<int32_t>& counts = tiled && !V.TileOffsets.empty() ? V.TileByteCounts : V.StripByteCounts;
    std::vector<TBlock> blocks = Blocks(Reader, offsets, counts);
    if (JPEGData && V.JPEGInterchangeFormatLength > 0) {
        const int64_t end = Reader.Stream->GetSize() - Reader.BaseOffset, at = uint32_t(V.JPEGInterchangeFormat);
        blocks.push_back({at, std::max<int64_t>(0, std::min<int64_t>(V.JPEGInterchangeFormatLength, end - at))});
    }
    // Distinct bytes: a thousand strips on the same few bytes hold only those.
    std::sort(blocks.begin(), blocks.end(), [](const TBlock& A, const TBlock& B) { return A.Offset < B.Offset; });
    int64_t present = 0, covered = 0;
    for (const TBlock& b : blocks) {
        const int64_t from = std::max(b.Offset, covered), to = b.Offset + b.Size;
        if (to > from) present += to - from;
        covered = std::max(covered, to);
    }
    const int64_t width = std::max(V.ImageWidth, 1), height = std::max(V.ImageLength, 1);
    // A damaged count must not overflow the sums below: a SHORT's range and 64 bits at most.
    const int64_t spp = std::clamp(V.SamplesPerPixel, 1, 65535), bits = std::clamp(V.BitsPerSample, 1, 64);
    const int64_t rowBytes = (width * spp * bits + 7) / 8;
    // What no decoder here reads gives nothing.
    int64_t expansion = 1;
    if (JPEGData || V.Compression == kTIFFJPEG || V.Compression == kTIFFOldJPEG) {
        // A bit per 8 x 8 block at least; the component sampled most finely
        // has a block for every 64 pixels, so no block stands for more than 64
        // samples of every component, however the others are subsampled.
        expansion = 8 * 64 * spp * ((bits + 7) / 8);
    } else {
        switch (V.Compression) {
        case kTIFFNone: break;
        // A code of w bits stands for at most 2^w bytes: 4096 for 12 bits.
        case kTIFFLZW: expansion = 4096 * 8 / 12; break;
        case kTIFFPackBits: expansion = 64; break;
        case kTIFFAdobeDeflate:
        case kTIFFDeflate: expansion = 1032; break;
        // The fax codings spend a bit on a row at the least.
        case kTIFFHuffman:
        case kTIFFGroup3:
        case kTIFFGroup4: expansion = 8 * ((width + 7) / 8); break;
        default: break;
        }
    }
    return RDImageDataAllowed(rowBytes * height, present, expansion,
                              std::max(rowBytes * height, RDImageCost(width, height, 32)));
}

int64_t RDTIFFUnpackBits(const uint8_t* Input, int64_t Size, uint8_t* Out, int64_t OutSize, bool Reverse) {
    auto in = [&](int64_t i) { return Reverse ? kReversed[Input[i]] : Input[i]; };
    int64_t used = 0, made = 0;
    while (made < OutSize && used < Size) {
        const int h = int8_t(in(used++));
        if (h >= 0) {
            for (int i = 0; i <= h && used < Size; ++i, ++used)
                if (made < OutSize) Out[made++] = in(used);
        } else if (h != -128) {
            if (used >= Size) break;
            const uint8_t v = in(used++);
            for (int i = 0; i < 1 - h; ++i)
                if (made < OutSize) Out[made++] = v;
        }
    }
    if (made < OutSize) std::memset(Out + made, 0, size_t(OutSize - made));
    return used;
}

void RDTIFFReadStrips(const TTIFFDirectoryReader& Reader, TTIFFVars& V, TRDBitmap* Bitmap,
                      TRDProgressRecord& Progress) {
    TRowStore store(V, Bitmap);
    store.RowDone.assign(size_t(Bitmap->GetHeight()), 0);
    // Rows no strip reached read as zero.
    struct TClearRest {
        TRowStore& Store;
        TRDBitmap* Bitmap;
        ~TClearRest() {
            for (size_t y = 0; y < Store.RowDone.size(); ++y)
                if (!Store.RowDone[y]) std::memset(Bitmap->GetScanline(int(y)), 0, size_t(Bitmap->GetRowLen()));
        }
    } clearRest{store, Bitmap};
    if (!CheckLayout(V, Bitmap, store, Progress)) return;
    const int64_t rowsPerStrip = V.RowsPerStrip > 0 ? V.RowsPerStrip : V.ImageLength;
    const std::vector<TBlock> blocks = Blocks(Reader, V.StripOffsets, V.StripByteCounts);
    const size_t planes = V.PlanarConfig == 2 ? size_t(V.SamplesPerPixel) : 1;
    const size_t strips = blocks.size() / planes;
    Progress.RowCounter = 0;
    Progress.RowStep = V.ImageLength > 0 ? 100.0 / V.ImageLength : 0;
    TProgressCounter counter{Progress};
    for (size_t s = 0; s < strips && !Aborted(Progress); ++s) {
        const int64_t y = int64_t(s) * rowsPerStrip;
        if (y >= V.ImageLength) break;
        const int rows = int(std::min<int64_t>(rowsPerStrip, V.ImageLength - y));
        std::vector<TBlock> planeBlocks;
        for (size_t p = 0; p < planes; ++p) planeBlocks.push_back(blocks[p * strips + s]);
        DecodeAndStore(Reader, V, Bitmap, planeBlocks, 0, int(y), V.ImageWidth, rows, store, counter, Progress);
    }
}

void RDTIFFReadTiles(const TTIFFDirectoryReader& Reader, TTIFFVars& V, TRDBitmap* Bitmap, TRDProgressRecord& Progress) {
    TRowStore store(V, Bitmap);
    if (!CheckLayout(V, Bitmap, store, Progress)) return;
    if (V.TileWidth <= 0 || V.TileLength <= 0) return RDReaderFail(Progress, "bad tile size");
    const std::vector<TBlock> blocks = Blocks(Reader, V.TileOffsets, V.TileByteCounts);
    const size_t planes = V.PlanarConfig == 2 ? size_t(V.SamplesPerPixel) : 1;
    const size_t tiles = blocks.size() / planes;
    // With one tile asked for, the image is that tile.
    const int64_t fullWidth = V.GetTile >= 0 ? RDTIFFGetInteger(Reader, 256, 0) : V.ImageWidth;
    const int64_t across = std::max<int64_t>(1, (fullWidth + V.TileWidth - 1) / V.TileWidth);
    Progress.RowCounter = 0;
    Progress.RowStep = V.ImageLength > 0 ? 100.0 / V.ImageLength : 0;
    TProgressCounter counter{Progress};
    size_t first = 0, last = tiles;
    if (V.GetTile >= 0) {
        if (size_t(V.GetTile) >= tiles) return RDReaderFail(Progress, "no such tile");
        first = size_t(V.GetTile), last = first + 1;
    }
    for (size_t t = first; t < last && !Aborted(Progress); ++t) {
        int64_t x = int64_t(t % size_t(across)) * V.TileWidth, y = int64_t(t / size_t(across)) * V.TileLength;
        if (V.GetTile >= 0) x = y = 0;
        if (y >= V.ImageLength) break;
        std::vector<TBlock> planeBlocks;
        for (size_t p = 0; p < planes; ++p) planeBlocks.push_back(blocks[p * tiles + t]);
        DecodeAndStore(Reader, V, Bitmap, planeBlocks, int(x), int(y), V.TileWidth, V.TileLength, store, counter,
                       Progress);
    }
}

} // namespace tess
