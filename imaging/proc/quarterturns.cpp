#include "imaging/proc/quarterturns.h"

#include "imaging/core/bitmap.h"
#include "imaging/proc/pixelroutines.h"
#include "imaging/proc/rowtable.h"
#include "platform/sys/exception.h"

#include <algorithm>
#include <cstring>

namespace tess {
namespace {

// Tiles keep both the rows read and the rows written in cache; a plain
// column walk over a large image misses on every pixel.
constexpr int TileSize = 32;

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

// Maps destination (x, y) to source (SX, SY) = Map(x, y), one tile at a time.
template <size_t N, typename Map>
void CopyTiled(const TRDRowTable& Src, const TRDRowTable& Dst, int DestW, int DestH, Map SourceOf) {
    for (int ty = 0; ty < DestH; ty += TileSize) {
        int yEnd = std::min(DestH, ty + TileSize);
        for (int tx = 0; tx < DestW; tx += TileSize) {
            int xEnd = std::min(DestW, tx + TileSize);
            for (int y = ty; y < yEnd; ++y) {
                uint8_t* d = Dst[y] + size_t(tx) * N;
                for (int x = tx; x < xEnd; ++x, d += N) {
                    int sx, sy;
                    SourceOf(x, y, sx, sy);
                    std::memcpy(d, Src[sy] + size_t(sx) * N, N);
                }
            }
        }
    }
}

template <typename Map>
void CopyBits(const TRDRowTable& Src, const TRDRowTable& Dst, int DestW, int DestH, Map SourceOf) {
    for (int y = 0; y < DestH; ++y)
        for (int x = 0; x < DestW; ++x) {
            int sx, sy;
            SourceOf(x, y, sx, sy);
            if (RDGetBit(Src[sy], sx)) RDSetBit(Dst[y], x, true);
        }
}

template <typename Map>
void CopyPixels(TRDBitmap* Source, TRDBitmap* Dest, Map SourceOf) {
    TRDAccessModeScope reading(Source, rdaRead);
    TRDAccessModeScope writing(Dest, rdaReadWrite);
    TRDRowTable src(Source), dst(Dest);
    int w = Dest->GetWidth(), h = Dest->GetHeight();
    switch (Source->GetBitCount()) {
    case 1:
        for (int y = 0; y < h; ++y) std::memset(dst[y], 0, size_t(Dest->GetRowLen()));
        CopyBits(src, dst, w, h, SourceOf);
        break;
    case 8: CopyTiled<1>(src, dst, w, h, SourceOf); break;
    case 16: CopyTiled<2>(src, dst, w, h, SourceOf); break;
    case 24: CopyTiled<3>(src, dst, w, h, SourceOf); break;
    case 32: CopyTiled<4>(src, dst, w, h, SourceOf); break;
    case 48: CopyTiled<6>(src, dst, w, h, SourceOf); break;
    default: break;
    }
}

} // namespace

void RDRotate90CWToBitmap(TRDBitmap* Source, TRDBitmap* Dest) {
    int w = Source->GetWidth(), h = Source->GetHeight();
    if (!AllocateLike(Source, Dest, h, w)) return;
    CopyPixels(Source, Dest, [h](int x, int y, int& sx, int& sy) { sx = y, sy = h - 1 - x; });
}

void RDRotate90CCWToBitmap(TRDBitmap* Source, TRDBitmap* Dest) {
    int w = Source->GetWidth(), h = Source->GetHeight();
    if (!AllocateLike(Source, Dest, h, w)) return;
    CopyPixels(Source, Dest, [w](int x, int y, int& sx, int& sy) { sx = w - 1 - y, sy = x; });
}

void RDRotate180ToBitmap(TRDBitmap* Source, TRDBitmap* Dest) {
    int w = Source->GetWidth(), h = Source->GetHeight();
    if (!AllocateLike(Source, Dest, w, h)) return;
    CopyPixels(Source, Dest, [w, h](int x, int y, int& sx, int& sy) { sx = w - 1 - x, sy = h - 1 - y; });
}

} // namespace tess
