#include "imaging/core/quarterturns.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/quarterturnblocks.h"
#include "imaging/core/rowtable.h"
#include "platform/sys/exception.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace tess {
namespace {

// Tiles keep both the rows read and the rows written in cache: a tile covers
// whole cache lines on both sides and fits the first-level cache.
constexpr int TileSize = 64;

// An empty Source gives an empty Dest; false then, nothing to copy.
bool AllocateLike(TRDBitmap* Source, TRDBitmap* Dest, int Width, int Height) {
    if (Source->IsEmpty()) {
        Dest->FreeImage(false);
        return false;
    }
    if (!Dest->Allocate(Width, Height, Source->GetPixelFormat()))
        throw EOutOfMemory("Cannot allocate a " + std::to_string(Width) + " x " + std::to_string(Height) + " image");
    Source->CopyPaletteTo(Dest);
    return true;
}

// A quarter turn is a transpose with one axis reversed (the transverse has
// both): destination (x, y) comes from source row RowOf(x); source column c
// lands in row DestRowOf(c), and destination row y reads source column
// DestRowOf(y).
struct TQuarter {
    const TRDRowTable& Src;
    const TRDRowTable& Dst;
    int SrcW, SrcH;
    bool ReverseRows, ReverseColumns;
    int RowOf(int X) const { return ReverseRows ? SrcH - 1 - X : X; }
    int DestRowOf(int Column) const { return ReverseColumns ? SrcW - 1 - Column : Column; }
    // The lowest source column that destination rows [Y, Y + Count) read.
    int FirstColumn(int Y, int Count) const { return ReverseColumns ? SrcW - Y - Count : Y; }
};

// One tile: Rows[i] points at source column First of the row destination
// column X0 + i reads; Outs[k] at destination column X0 of the row that source
// column First + k fills; ReadableK pixels follow First in every source row.
// Whole blocks go to Block, the edges pixel by pixel.
template <size_t N>
void TurnTile(const uint8_t* const* Rows, uint8_t* const* Outs, int CountI, int CountK, int ReadableK,
              const TRDTurnBlock& Block) {
    int fullI = 0, fullK = 0;
    if (Block.Run) {
        fullI = CountI - CountI % Block.Rows;
        // A block may read ReadSlack bytes past its last pixel: only where the source row goes on.
        int slackPixels = int((size_t(Block.ReadSlack) + N - 1) / N);
        int usableK = std::min(CountK, ReadableK - slackPixels);
        fullK = usableK > 0 ? usableK - usableK % Block.Columns : 0;
        if (fullI == 0) fullK = 0;
        for (int k = 0; k < fullK; k += Block.Columns)
            for (int i = 0; i < fullI; i += Block.Rows) Block.Run(Rows + i, size_t(k) * N, Outs + k, size_t(i) * N);
    }
    for (int k = 0; k < CountK; ++k) {
        uint8_t* d = Outs[k];
        for (int i = k < fullK ? fullI : 0; i < CountI; ++i) std::memcpy(d + size_t(i) * N, Rows[i] + size_t(k) * N, N);
    }
}

// Pixel sizes with a vector block turn bands of source columns, one block
// height of source rows at a time: the reads are then as many sequential
// streams as a block has rows, few enough for the hardware to fetch ahead. A
// band is as wide as lets its destination lines (the one being filled and the
// next, per row) and its source rows take a third of the second-level cache,
// so the lines stay there until they are whole.
int BandColumns(size_t PixelBytes, int BlockRows) {
    static const long cache = [] {
        long reported = sysconf(_SC_LEVEL2_CACHE_SIZE);
        return reported > 0 ? reported : 512 * 1024;
    }();
    size_t perColumn = 2 * 64 + size_t(BlockRows) * PixelBytes;
    size_t columns = size_t(cache) / 3 / perColumn;
    return int(std::clamp<size_t>(columns & ~size_t(63), 256, 4096));
}

template <size_t N>
void TurnQuarterBands(const TQuarter& T, int DestW, int DestH, const TRDTurnBlock& Block) {
    const int step = Block.Rows;
    const int band = BandColumns(N, step);
    std::vector<const uint8_t*> rows(static_cast<size_t>(step));
    std::vector<uint8_t*> outs(size_t(std::min(DestH, band)));
    for (int ty = 0; ty < DestH; ty += band) {
        int yEnd = std::min(DestH, ty + band);
        int first = T.FirstColumn(ty, yEnd - ty);
        int countK = yEnd - ty;
        for (int k = 0; k < countK; ++k) outs[size_t(k)] = T.Dst[T.DestRowOf(first + k)];
        for (int tx = 0; tx < DestW; tx += step) {
            int countI = std::min(step, DestW - tx);
            for (int i = 0; i < countI; ++i) rows[size_t(i)] = T.Src[T.RowOf(tx + i)] + size_t(first) * N;
            TurnTile<N>(rows.data(), outs.data(), countI, countK, T.SrcW - first, Block);
            for (int k = 0; k < countK; ++k) outs[size_t(k)] += size_t(countI) * N;
        }
    }
}

template <size_t N>
void TurnQuarter(const TQuarter& T, int DestW, int DestH) {
    const TRDTurnBlock block = RDTurnBlockFor(int(N));
    if (block.Run) return TurnQuarterBands<N>(T, DestW, DestH, block);
    const uint8_t* rows[TileSize];
    uint8_t* outs[TileSize];
    for (int ty = 0; ty < DestH; ty += TileSize) {
        int yEnd = std::min(DestH, ty + TileSize);
        // The source columns this band of destination rows reads, lowest first.
        int first = T.FirstColumn(ty, yEnd - ty);
        int countK = yEnd - ty;
        size_t bandBytes = size_t(countK) * N;
        for (int k = 0; k < countK; ++k) outs[k] = T.Dst[T.DestRowOf(first + k)];
        for (int tx = 0; tx < DestW; tx += TileSize) {
            int xEnd = std::min(DestW, tx + TileSize);
            // The next tile's source lines are one per row and a row apart, a
            // pattern the hardware does not foresee: ask for them now.
            for (int x = xEnd; x < std::min(DestW, xEnd + TileSize); ++x) {
                const uint8_t* r = T.Src[T.RowOf(x)] + size_t(first) * N;
                for (size_t b = 0; b < bandBytes + 63; b += 64) __builtin_prefetch(r + b);
            }
            int countI = xEnd - tx;
            for (int i = 0; i < countI; ++i) rows[i] = T.Src[T.RowOf(tx + i)] + size_t(first) * N;
            TurnTile<N>(rows, outs, countI, countK, T.SrcW - first, TRDTurnBlock{});
            for (int k = 0; k < countK; ++k) outs[k] += size_t(countI) * N;
        }
    }
}

// Eight source bits from bit Column on, the first in the top bit; Column + 7
// is inside the row, so no byte past it is read.
inline uint8_t BitsAt(const uint8_t* Row, int Column) {
    const uint8_t* p = Row + (Column >> 3);
    int shift = Column & 7;
    if (shift == 0) return p[0];
    return uint8_t((p[0] << shift) | (p[1] >> (8 - shift)));
}

// An 8 x 8 bit matrix, row i in byte i from the top, transposed by swapping
// ever larger sub-blocks across the diagonal.
inline uint64_t TransposeBits(uint64_t X) {
    uint64_t t = (X ^ (X >> 7)) & 0x00AA00AA00AA00AAull;
    X ^= t ^ (t << 7);
    t = (X ^ (X >> 14)) & 0x0000CCCC0000CCCCull;
    X ^= t ^ (t << 14);
    t = (X ^ (X >> 28)) & 0x00000000F0F0F0F0ull;
    X ^= t ^ (t << 28);
    return X;
}

// Whole destination bytes eight rows at a time; the edges bit by bit into a
// cleared destination.
void TurnQuarterBits(const TQuarter& T, int DestW, int DestH, size_t DestRowLen) {
    for (int y = 0; y < DestH; ++y) std::memset(T.Dst[y], 0, DestRowLen);
    int fullW = DestW & ~7, fullH = DestH & ~7;
    for (int ty = 0; ty < fullH; ty += 8) {
        int first = T.FirstColumn(ty, 8);
        uint8_t* outs[8];
        for (int j = 0; j < 8; ++j) outs[j] = T.Dst[T.DestRowOf(first + j)];
        for (int xb = 0; xb < fullW / 8; ++xb) {
            uint64_t m = 0;
            for (int i = 0; i < 8; ++i) m = m << 8 | BitsAt(T.Src[T.RowOf(xb * 8 + i)], first);
            m = TransposeBits(m);
            for (int j = 0; j < 8; ++j) outs[j][xb] = uint8_t(m >> (56 - 8 * j));
        }
    }
    auto one = [&T](int X, int Y) {
        if (RDGetBit(T.Src[T.RowOf(X)], T.DestRowOf(Y))) RDSetBit(T.Dst[Y], X, true);
    };
    for (int y = 0; y < DestH; ++y)
        for (int x = y < fullH ? fullW : 0; x < DestW; ++x) one(x, y);
}

void TurnQuarterAny(TRDBitmap* Source, TRDBitmap* Dest, bool ReverseRows, bool ReverseColumns) {
    TRDAccessModeScope reading(Source, rdaRead);
    TRDAccessModeScope writing(Dest, rdaReadWrite);
    TRDRowTable src(Source), dst(Dest);
    const TQuarter t{src, dst, Source->GetWidth(), Source->GetHeight(), ReverseRows, ReverseColumns};
    int w = Dest->GetWidth(), h = Dest->GetHeight();
    switch (Source->GetBitCount()) {
    case 1: TurnQuarterBits(t, w, h, size_t(Dest->GetRowLen())); break;
    case 8: TurnQuarter<1>(t, w, h); break;
    case 16: TurnQuarter<2>(t, w, h); break;
    case 24: TurnQuarter<3>(t, w, h); break;
    case 32: TurnQuarter<4>(t, w, h); break;
    case 48: TurnQuarter<6>(t, w, h); break;
    default: break;
    }
}

// A half turn: each destination row is a source row read backwards, whole
// 48-byte chunks by Chunks when there is a vector form.
template <size_t N>
void ReverseRow(const uint8_t* Src, uint8_t* Dst, int Width, TRDReverseFn Chunks) {
    constexpr int chunkPixels = int(48 / N);
    int done = 0;
    if (Chunks && Width >= chunkPixels) {
        size_t count = size_t(Width / chunkPixels);
        done = int(count) * chunkPixels;
        Chunks(Src + size_t(Width - done) * N, Dst, count);
    }
    const uint8_t* s = Src + size_t(Width - 1 - done) * N;
    for (int x = done; x < Width; ++x, s -= N) std::memcpy(Dst + size_t(x) * N, s, N);
}

void ReverseBits(const uint8_t* Src, uint8_t* Dst, int Width) {
    for (int x = 0; x < Width; ++x)
        if (RDGetBit(Src, Width - 1 - x)) RDSetBit(Dst, x, true);
}

void TurnHalf(TRDBitmap* Source, TRDBitmap* Dest) {
    TRDAccessModeScope reading(Source, rdaRead);
    TRDAccessModeScope writing(Dest, rdaReadWrite);
    TRDRowTable src(Source), dst(Dest);
    int w = Dest->GetWidth(), h = Dest->GetHeight();
    for (int y = 0; y < h; ++y) RDMirrorRow(src[h - 1 - y], dst[y], w, Source->GetBitCount());
}

// Source == Dest would reallocate the pixels before they are read: turn into
// a second bitmap and take its image.
template <typename Turn>
void IntoDest(TRDBitmap* Source, TRDBitmap* Dest, Turn Run) {
    if (Source != Dest) return Run(Source, Dest);
    TRDBitmap turned;
    Run(Source, &turned);
    Dest->AssignImage(&turned);
}

void Quarter(TRDBitmap* Source, TRDBitmap* Dest, bool ReverseRows, bool ReverseColumns) {
    IntoDest(Source, Dest, [=](TRDBitmap* S, TRDBitmap* D) {
        if (AllocateLike(S, D, S->GetHeight(), S->GetWidth())) TurnQuarterAny(S, D, ReverseRows, ReverseColumns);
    });
}

} // namespace

void RDMirrorRow(const uint8_t* Src, uint8_t* Dst, int Width, int BitCount) {
    const TRDReverseFn chunks = RDReverseChunksFor(BitCount / 8);
    switch (BitCount) {
    case 1:
        std::memset(Dst, 0, size_t(Width + 7) / 8);
        ReverseBits(Src, Dst, Width);
        break;
    case 8: ReverseRow<1>(Src, Dst, Width, chunks); break;
    case 16: ReverseRow<2>(Src, Dst, Width, chunks); break;
    case 24: ReverseRow<3>(Src, Dst, Width, chunks); break;
    case 32: ReverseRow<4>(Src, Dst, Width, chunks); break;
    case 48: ReverseRow<6>(Src, Dst, Width, chunks); break;
    default: break;
    }
}

void RDRotate90CWToBitmap(TRDBitmap* Source, TRDBitmap* Dest) { Quarter(Source, Dest, true, false); }
void RDRotate90CCWToBitmap(TRDBitmap* Source, TRDBitmap* Dest) { Quarter(Source, Dest, false, true); }
void RDTransposeToBitmap(TRDBitmap* Source, TRDBitmap* Dest) { Quarter(Source, Dest, false, false); }
void RDTransverseToBitmap(TRDBitmap* Source, TRDBitmap* Dest) { Quarter(Source, Dest, true, true); }

void RDRotate180ToBitmap(TRDBitmap* Source, TRDBitmap* Dest) {
    IntoDest(Source, Dest, [](TRDBitmap* S, TRDBitmap* D) {
        if (AllocateLike(S, D, S->GetWidth(), S->GetHeight())) TurnHalf(S, D);
    });
}

} // namespace tess
