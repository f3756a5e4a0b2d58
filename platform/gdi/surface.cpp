// Pixel surfaces in every DIB format, the mix and raster operations, and the
// fill of a clipped shape with a brush.

#include "platform/gdi/gdiprivate.h"
#include "platform/kernel/largeblocks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tess::gdi {

namespace {

int Shift(uint32_t m) {
    int s = 0;
    while (m && !(m & 1)) {
        m >>= 1;
        ++s;
    }
    return s;
}
int Bits(uint32_t m) {
    int n = 0;
    for (; m; m &= m - 1) ++n;
    return n;
}
// Expands a masked channel to 8 bits.
uint32_t Expand(uint32_t v, uint32_t mask) {
    if (!mask) return 0;
    int s = Shift(mask), n = Bits(mask);
    uint32_t c = (v & mask) >> s;
    if (n >= 8) return c >> (n - 8);
    uint32_t out = 0;
    for (int k = 8; k > 0; k -= n) out |= k >= n ? c << (k - n) : c >> (n - k);
    return out & 0xFF;
}
uint32_t Pack(uint32_t c8, uint32_t mask) {
    if (!mask) return 0;
    int s = Shift(mask), n = Bits(mask);
    uint32_t c = n >= 8 ? c8 << (n - 8) : c8 >> (8 - n);
    return (c << s) & mask;
}

void Masks16(const Surface& s, uint32_t& r, uint32_t& g, uint32_t& b) {
    if (s.masks[0] | s.masks[1] | s.masks[2]) {
        r = s.masks[0];
        g = s.masks[1];
        b = s.masks[2];
    } else {
        r = 0x7C00;
        g = 0x03E0;
        b = 0x001F;
    }
}

uint32_t QuadToPixel(const RGBQUAD& q) { return (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue; }

} // namespace

namespace {

// Blocks of a panel's or a window's size, kept when freed for the next
// bitmap: drawing makes and drops such buffers on every paint, and a fresh
// page costs far more to fault in than to clear (tens of microseconds each on
// a virtual machine). From a megabyte on (a window's back buffer) they are
// huge-page mappings, one fault per 2 MB, which then serve the smaller
// buffers that follow; below that the rounding would hold too much. Not
// kept under AddressSanitizer, which must see every free.
constexpr size_t kKeptFrom = size_t{64} << 10;
constexpr size_t kHugeFrom = size_t{1} << 20;
constexpr size_t kKeptBytes = size_t{16} << 20; // most kept at once
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepBlocks = false;
#else
constexpr bool kKeepBlocks = true;
#endif
#else
constexpr bool kKeepBlocks = true;
#endif

bool Keepable(size_t Bytes) { return kKeepBlocks && Bytes >= kKeptFrom && Bytes < LargeBlockMapThreshold; }

size_t KeptLength(size_t Bytes) {
    if (Bytes >= kHugeFrom) return LargeBlockLength(Bytes);
    return (Bytes + kKeptFrom - 1) & ~(kKeptFrom - 1);
}

void* NewBlock(size_t Length) {
    return Length >= LargeBlockAlignment ? MapHugePageBlock(Length) : std::calloc(Length, 1);
}

void DropBlock(void* P, size_t Length) {
    if (Length >= LargeBlockAlignment) UnmapHugePageBlock(P, Length);
    else std::free(P);
}

struct TKeptBlocks {
    std::mutex lock;
    std::unordered_map<void*, size_t> lent;      // block -> its length
    std::vector<std::pair<void*, size_t>> freed; // oldest first
    size_t freedBytes = 0;
};

// Never destroyed: bitmaps held by other static objects may go after it.
TKeptBlocks& Kept() {
    static TKeptBlocks* k = new TKeptBlocks;
    return *k;
}

void* TakeKeptBlock(size_t Bytes) {
    TKeptBlocks& k = Kept();
    void* p = nullptr;
    {
        std::lock_guard<std::mutex> g(k.lock);
        // The smallest freed block that fits.
        auto best = k.freed.end();
        for (auto it = k.freed.begin(); it != k.freed.end(); ++it)
            if (it->second >= Bytes && (best == k.freed.end() || it->second < best->second)) best = it;
        if (best != k.freed.end()) {
            p = best->first;
            k.freedBytes -= best->second;
            k.lent.emplace(p, best->second);
            k.freed.erase(best);
        }
    }
    if (p) {
        std::memset(p, 0, Bytes);
        return p;
    }
    size_t length = KeptLength(Bytes);
    p = NewBlock(length);
    if (!p) return nullptr;
    std::lock_guard<std::mutex> g(k.lock);
    k.lent.emplace(p, length);
    return p;
}

void GiveBackBlock(void* P) {
    TKeptBlocks& k = Kept();
    std::vector<std::pair<void*, size_t>> drop;
    {
        std::lock_guard<std::mutex> g(k.lock);
        auto it = k.lent.find(P);
        if (it == k.lent.end()) return;
        k.freed.emplace_back(P, it->second);
        k.freedBytes += it->second;
        k.lent.erase(it);
        while (k.freedBytes > kKeptBytes) {
            drop.push_back(k.freed.front());
            k.freedBytes -= k.freed.front().second;
            k.freed.erase(k.freed.begin());
        }
    }
    for (auto [block, length] : drop) DropBlock(block, length);
}

} // namespace

void* AllocatePixels(size_t Bytes) {
    if (Bytes >= LargeBlockMapThreshold) {
        size_t length = 0;
        void* p = AllocLargeBlock(Bytes, length);
        if (!p) throw std::bad_alloc();
        return p;
    }
    void* p = Keepable(Bytes) ? TakeKeptBlock(Bytes) : std::calloc(Bytes ? Bytes : 1, 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void FreePixels(void* P, size_t Bytes) {
    if (!P) return;
    if (Bytes >= LargeBlockMapThreshold) FreeLargeBlock(P, LargeBlockLength(Bytes));
    else if (Keepable(Bytes)) GiveBackBlock(P);
    else std::free(P);
}

size_t KeptPixelBytes() {
    TKeptBlocks& k = Kept();
    std::lock_guard<std::mutex> g(k.lock);
    return k.freedBytes;
}

bool Surface::Allocate(int w, int h, int bitCount, bool bottomUpRows) {
    if (w <= 0 || h <= 0) return false;
    int64_t rowBytes = BytesPerScanline(w, bitCount);
    int64_t total = rowBytes * h;
    if (total > (int64_t(1) << 34)) return false;
    try {
        // A fresh block: resizing one already in use would keep its old pixels.
        PixelStore fresh;
        fresh.resize(size_t(total));
        storage.swap(fresh);
    } catch (const std::bad_alloc&) {
        return false;
    }
    bits = storage.data();
    width = w;
    height = h;
    bpp = bitCount;
    stride = int(rowBytes);
    bottomUp = bottomUpRows;
    return true;
}

int Surface::NearestIndex(uint32_t p) const {
    int best = 0;
    int bestD = 1 << 30;
    int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    for (size_t i = 0; i < colors.size(); ++i) {
        int dr = r - colors[i].rgbRed, dg = g - colors[i].rgbGreen, db = b - colors[i].rgbBlue;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
            bestD = d;
            best = int(i);
            if (!d) break;
        }
    }
    return best;
}

int NearestCache::Index(uint32_t p) {
    uint32_t h = (p * 2654435761u) >> 26;
    if (FUsed[h] && FKeys[h] == p) return FVals[h];
    int v = FS.NearestIndex(p);
    FUsed[h] = true;
    FKeys[h] = p;
    FVals[h] = v;
    return v;
}

void Surface::ReadRow(int y, int x, int n, uint32_t* out) const {
    const uint8_t* row = RowPtr(y);
    auto pal = [&](int i) -> uint32_t { return size_t(i) < colors.size() ? QuadToPixel(colors[size_t(i)]) : 0; };
    switch (bpp) {
    case 32:
        if (Is32()) {
            // A metafile's bitmap is read in place, at any offset of its record.
            std::memcpy(out, row + 4 * size_t(x), 4 * size_t(n));
            for (int i = 0; i < n; ++i) out[i] &= 0xFFFFFF;
        } else {
            for (int i = 0; i < n; ++i) {
                uint32_t v;
                std::memcpy(&v, row + 4 * (x + i), 4);
                out[i] = (Expand(v, masks[0]) << 16) | (Expand(v, masks[1]) << 8) | Expand(v, masks[2]);
            }
        }
        break;
    case 24:
        for (int i = 0; i < n; ++i) {
            const uint8_t* p = row + 3 * (x + i);
            out[i] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        }
        break;
    case 16: {
        uint32_t mr, mg, mb;
        Masks16(*this, mr, mg, mb);
        for (int i = 0; i < n; ++i) {
            const uint8_t* p = row + 2 * (x + i);
            uint32_t v = p[0] | (uint32_t(p[1]) << 8);
            out[i] = (Expand(v, mr) << 16) | (Expand(v, mg) << 8) | Expand(v, mb);
        }
        break;
    }
    case 8:
        for (int i = 0; i < n; ++i) out[i] = pal(row[x + i]);
        break;
    case 4:
        for (int i = 0; i < n; ++i) {
            int xx = x + i;
            uint8_t v = row[xx >> 1];
            out[i] = pal(xx & 1 ? v & 0xF : v >> 4);
        }
        break;
    case 1:
        for (int i = 0; i < n; ++i) {
            int xx = x + i;
            out[i] = pal((row[xx >> 3] >> (7 - (xx & 7))) & 1);
        }
        break;
    default: std::fill(out, out + n, 0);
    }
}

void Surface::WriteRow(int y, int x, int n, const uint32_t* in) {
    Cover(y, x, n);
    uint8_t* row = RowPtr(y);
    switch (bpp) {
    case 32:
        if (Is32()) {
            uint32_t* p = reinterpret_cast<uint32_t*>(row) + x;
            for (int i = 0; i < n; ++i) p[i] = in[i] & 0xFFFFFF;
        } else {
            for (int i = 0; i < n; ++i) {
                uint32_t c = in[i];
                uint32_t v =
                    Pack((c >> 16) & 0xFF, masks[0]) | Pack((c >> 8) & 0xFF, masks[1]) | Pack(c & 0xFF, masks[2]);
                std::memcpy(row + 4 * (x + i), &v, 4);
            }
        }
        break;
    case 24:
        for (int i = 0; i < n; ++i) {
            uint8_t* p = row + 3 * (x + i);
            p[0] = uint8_t(in[i]);
            p[1] = uint8_t(in[i] >> 8);
            p[2] = uint8_t(in[i] >> 16);
        }
        break;
    case 16: {
        uint32_t mr, mg, mb;
        Masks16(*this, mr, mg, mb);
        for (int i = 0; i < n; ++i) {
            uint32_t c = in[i];
            uint32_t v = Pack((c >> 16) & 0xFF, mr) | Pack((c >> 8) & 0xFF, mg) | Pack(c & 0xFF, mb);
            uint8_t* p = row + 2 * (x + i);
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
        }
        break;
    }
    case 8:
    case 4:
    case 1: {
        NearestCache cache(*this);
        for (int i = 0; i < n; ++i) {
            int xx = x + i;
            int idx = cache.Index(in[i] & 0xFFFFFF);
            if (bpp == 8) {
                row[xx] = uint8_t(idx);
            } else if (bpp == 4) {
                uint8_t& b = row[xx >> 1];
                b = xx & 1 ? uint8_t((b & 0xF0) | (idx & 0xF)) : uint8_t((b & 0x0F) | ((idx & 0xF) << 4));
            } else {
                uint8_t& b = row[xx >> 3];
                uint8_t bit = uint8_t(0x80 >> (xx & 7));
                b = idx & 1 ? uint8_t(b | bit) : uint8_t(b & ~bit);
            }
        }
        break;
    }
    default: break;
    }
}

uint32_t Surface::Get(int x, int y) const {
    uint32_t p;
    ReadRow(y, x, 1, &p);
    return p;
}

void Surface::Set(int x, int y, uint32_t p) { WriteRow(y, x, 1, &p); }

uint32_t Rop2(int Code, uint32_t P, uint32_t D) {
    switch (Code) {
    case R2_COPYPEN: return P;
    case R2_NOT: return ~D & 0xFFFFFF;
    case R2_XORPEN: return P ^ D;
    case R2_NOP: return D;
    case R2_BLACK: return 0;
    case R2_WHITE: return 0xFFFFFF;
    default: break;
    }
    // The code minus one is a truth table over (pen, destination).
    unsigned t = unsigned(Code - 1) & 15;
    uint32_t r = 0;
    if (t & 1) r |= ~P & ~D;
    if (t & 2) r |= ~P & D;
    if (t & 4) r |= P & ~D;
    if (t & 8) r |= P & D;
    return r & 0xFFFFFF;
}

uint32_t Rop3(uint8_t Code, uint32_t P, uint32_t S, uint32_t D) {
    switch (Code) {
    case 0xCC: return S;
    case 0x66: return S ^ D;
    case 0x88: return S & D;
    case 0xEE: return S | D;
    case 0x33: return ~S & 0xFFFFFF;
    case 0x55: return ~D & 0xFFFFFF;
    case 0xF0: return P;
    case 0x5A: return P ^ D;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    case 0xAA: return D;
    default: break;
    }
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(Code & (1 << i))) continue;
        r |= ((i & 4) ? P : ~P) & ((i & 2) ? S : ~S) & ((i & 1) ? D : ~D);
    }
    return r & 0xFFFFFF;
}

namespace {

// 8x8 hatch patterns, one byte per row, most significant bit leftmost.
constexpr uint8_t kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // forward diagonal: down to the right
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08}, // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // diagonal cross
};

} // namespace

bool Paint::At(int x, int y, uint32_t& out) const {
    switch (type) {
    case Solid: out = fg; return true;
    case Hatch: {
        int px = (x - orgX) & 7, py = (y - orgY) & 7;
        bool on = (kHatch[hatch % 6][py] >> (7 - px)) & 1;
        if (on) {
            out = fg;
            return true;
        }
        if (bgTransparent) return false;
        out = bg;
        return true;
    }
    case Pattern: {
        if (!pattern || pattern->width <= 0 || pattern->height <= 0) return false;
        int px = (x - orgX) % pattern->width, py = (y - orgY) % pattern->height;
        if (px < 0) px += pattern->width;
        if (py < 0) py += pattern->height;
        uint32_t v = pattern->Get(px, py);
        if (monoPattern) v = v ? bg : fg; // 0 bits take the text colour, 1 bits the background
        out = v;
        return true;
    }
    default: return false;
    }
}

namespace {

// Doubles the first Done of Total items at P until all are written: a
// repeating run goes at the speed of a block copy.
template <typename T>
void Repeat(T* P, size_t Done, size_t Total) {
    while (Done < Total) {
        const size_t step = std::min(Done, Total - Done);
        std::memcpy(P + Done, P, step * sizeof(T));
        Done += step;
    }
}

// N pixels of one colour from P: the first pixel written, then copies of what
// is written, doubling, so a long run goes at the speed of a block copy.
void FillRow24(uint8_t* P, int N, uint32_t Color) {
    if (N <= 0) return;
    const uint8_t c0 = uint8_t(Color), c1 = uint8_t(Color >> 8), c2 = uint8_t(Color >> 16);
    const size_t total = 3 * size_t(N);
    if (c0 == c1 && c1 == c2) {
        std::memset(P, c0, total);
        return;
    }
    P[0] = c0;
    P[1] = c1;
    P[2] = c2;
    Repeat(P, 3, total);
}

// The pattern or hatch of P across N pixels of row Y from X: one period of
// the row looked up, then copied. On, when given, marks the pixels the paint
// writes (a transparent hatch leaves the rest); false when it writes them all.
bool PatternRun(const Paint& P, int X, int Y, int N, uint32_t* Out, uint8_t* On) {
    const int period = P.type == Paint::Hatch ? 8 : P.pattern ? std::max(P.pattern->width, 1) : 1;
    const int first = std::min(N, period);
    bool gaps = false;
    for (int i = 0; i < first; ++i) {
        const bool on = P.At(X + i, Y, Out[i]);
        if (On) On[i] = on;
        gaps |= !on;
    }
    Repeat(Out, size_t(first), size_t(N));
    if (On) Repeat(On, size_t(first), size_t(N));
    return gaps;
}

// Mixes N paint values into N destination values with a mix mode, where On
// marks them (everywhere when null): the mode chosen once for the run. The
// modes work bit by bit, so they mix a 24-bit row's bytes as they lie, eight
// at a time.
template <typename T, class F>
void MixWith(F Mix, const T* P, T* D, size_t N, const uint8_t* On) {
    constexpr T mask = std::is_same_v<T, uint32_t> ? T(0xFFFFFF) : T(~T(0));
    if (On) {
        for (size_t i = 0; i < N; ++i)
            if (On[i]) D[i] = T(Mix(P[i], T(D[i] & mask)) & mask);
        return;
    }
    for (size_t i = 0; i < N; ++i) D[i] = T(Mix(P[i], T(D[i] & mask)) & mask);
}

template <class F>
void MixBytes(F Mix, const uint8_t* P, uint8_t* D, size_t N) {
    size_t i = 0;
    for (; i + 8 <= N; i += 8) {
        uint64_t p, d;
        std::memcpy(&p, P + i, 8);
        std::memcpy(&d, D + i, 8);
        d = Mix(p, d);
        std::memcpy(D + i, &d, 8);
    }
    for (; i < N; ++i) D[i] = uint8_t(Mix(uint64_t(P[i]), uint64_t(D[i])));
}

// Keeps of Mixed only the bytes Keep marks (0xFF), D's own elsewhere.
void SelectBytes(const uint8_t* Mixed, const uint8_t* Keep, uint8_t* D, size_t N) {
    size_t i = 0;
    for (; i + 8 <= N; i += 8) {
        uint64_t m, k, d;
        std::memcpy(&m, Mixed + i, 8);
        std::memcpy(&k, Keep + i, 8);
        std::memcpy(&d, D + i, 8);
        d = (m & k) | (d & ~k);
        std::memcpy(D + i, &d, 8);
    }
    for (; i < N; ++i) D[i] = uint8_t((Mixed[i] & Keep[i]) | (D[i] & ~Keep[i]));
}

template <typename T>
void MixRow(int Rop, const T* P, T* D, size_t N, const uint8_t* On) {
    // The bytes of a row: every mode but the general one on 64-bit words.
    auto run = [&](auto Mix) {
        if constexpr (std::is_same_v<T, uint8_t>) MixBytes(Mix, P, D, N);
        else MixWith<T>(Mix, P, D, N, On);
    };
    switch (Rop) {
    case R2_COPYPEN: return run([](auto p, auto) { return p; });
    case R2_XORPEN: return run([](auto p, auto d) { return p ^ d; });
    case R2_MASKPEN: return run([](auto p, auto d) { return p & d; });
    case R2_MERGEPEN: return run([](auto p, auto d) { return p | d; });
    case R2_NOT: return run([](auto, auto d) { return ~d; });
    default: return MixWith<T>([Rop](T p, T d) { return T(Rop2(Rop, p, d)); }, P, D, N, On);
    }
}

// The same as the bytes of a 24-bit row; Keep, when given, gets 0xFF in the
// bytes of the pixels the paint writes and 0 in the others.
void PatternRun24(const Paint& P, int X, int Y, int N, uint8_t* Row, uint8_t* Keep = nullptr) {
    const int period = P.type == Paint::Hatch ? 8 : P.pattern ? std::max(P.pattern->width, 1) : 1;
    const int first = std::min(N, period);
    for (int i = 0; i < first; ++i) {
        uint32_t c = 0;
        const bool on = P.At(X + i, Y, c);
        Row[3 * i] = uint8_t(c);
        Row[3 * i + 1] = uint8_t(c >> 8);
        Row[3 * i + 2] = uint8_t(c >> 16);
        if (Keep) std::memset(Keep + 3 * i, on ? 0xFF : 0, 3);
    }
    Repeat(Row, 3 * size_t(first), 3 * size_t(N));
    if (Keep) Repeat(Keep, 3 * size_t(first), 3 * size_t(N));
}

} // namespace

void FillShape(DC& dc, const Region& Shape, const Paint& P) {
    Surface* s = dc.Target();
    // A pen that leaves every pixel as it is draws nothing.
    if (!s || P.type == Paint::None || P.rop2 == R2_NOP || Shape.Empty()) return;
    // The usual clip is one box around the whole shape: no copy of it then.
    const Region& clip = dc.Clip();
    const RECT box = Shape.Box(), bounds = clip.Box();
    const bool inside = clip.Kind() == SIMPLEREGION && box.left >= bounds.left && box.top >= bounds.top &&
                        box.right <= bounds.right && box.bottom <= bounds.bottom;
    // A box through a clip of many bands walks the clip's bands where they
    // meet it, each cut to the box as it comes: no copy of the clip.
    const bool boxThroughClip = !inside && Shape.Kind() == SIMPLEREGION;
    Region clipped;
    if (!inside && !boxThroughClip) clipped = Shape.Intersect(clip);
    const Region& r = inside ? Shape : boxThroughClip ? clip : clipped;
    const auto firstBand = boxThroughClip ? std::partition_point(r.Bands().begin(), r.Bands().end(),
                                                                 [&](const Band& b) { return b.y1 <= box.top; })
                                          : r.Bands().begin();
    Band cut;
    // Each band of what is filled, cut to the box when it is the clip's; false from Visit stops.
    auto bands = [&](auto&& Visit) {
        for (auto it = firstBand; it != r.Bands().end(); ++it) {
            if (!boxThroughClip) {
                if (!Visit(*it)) return;
                continue;
            }
            if (it->y0 >= box.bottom) return;
            cut.y0 = std::max<int>(it->y0, box.top);
            cut.y1 = std::min<int>(it->y1, box.bottom);
            cut.xs.clear();
            for (const Interval& i : it->xs) {
                if (i.x1 <= box.left) continue;
                if (i.x0 >= box.right) break;
                cut.xs.push_back({std::max<int>(i.x0, box.left), std::min<int>(i.x1, box.right)});
            }
            if (!cut.xs.empty() && !Visit(cut)) return;
        }
    };
    const bool copy = P.type == Paint::Solid && P.rop2 == R2_COPYPEN;
    // A pattern or hatch that writes every pixel with the plain mix is laid
    // down as it is, a row's period copied along it.
    const bool pattern = P.type == Paint::Hatch || P.type == Paint::Pattern;
    const bool writesAll =
        P.type == Paint::Hatch ? !P.bgTransparent : P.pattern && P.pattern->width > 0 && P.pattern->height > 0;
    const bool laid = pattern && writesAll && P.rop2 == R2_COPYPEN;
    // Any other mix of a paint that writes every pixel goes over a 24-bit
    // row's bytes at once.
    const bool mixBytes = (P.type == Paint::Solid || writesAll) && s->bpp == 24;
    // The pixels at what each way of writing them costs: block copies of
    // 24-bit rows, rows mixed or written through 32 bits, and a pixel at a
    // time through a colour table or masks (1 to 3 ns). Each run of a row is
    // set up and its first bytes brought in on their own: a short run over a
    // large picture costs several times its pixels (a wide pen's rows).
    constexpr int64_t kRunUnits = 32;
    int64_t pixels = 0, runs = 0;
    bands([&](const Band& b) {
        for (const Interval& iv : b.xs) pixels += int64_t(iv.x1 - iv.x0) * (b.y1 - b.y0);
        runs += int64_t(b.xs.size()) * (b.y1 - b.y0);
        return true;
    });
    const bool direct = s->bpp == 24 || s->Is32();
    const int64_t units = (direct && (copy || laid) ? pixels / kBlockPixelsPerUnit
                           : direct                 ? pixels / kMixedPixelsPerUnit
                                                    : 2 * pixels) +
                          runs * kRunUnits;
    if (!DrawWork(TRDLoadWork::FillPixel, units)) return;
    std::vector<uint32_t> buf, paint;
    std::vector<uint8_t> on, bytes, mixed, keep;
    // The load's meter looks at its clock every so many runs: a fill of a
    // large picture takes milliseconds.
    constexpr int64_t kRunsPerCheckpoint = 256, kPixelsPerCheckpoint = int64_t(1) << 20;
    int64_t sinceCheckpoint = 0;
    bool going = true;
    bands([&](const Band& b) {
        int64_t rowCost = kPixelsPerCheckpoint / kRunsPerCheckpoint * int64_t(b.xs.size());
        for (const Interval& iv : b.xs) rowCost += iv.x1 - iv.x0;
        for (int y = b.y0; y < b.y1 && going; ++y) {
            sinceCheckpoint += rowCost;
            if (sinceCheckpoint >= kPixelsPerCheckpoint) {
                sinceCheckpoint = 0;
                going = RDLoadCheckpointAllowed();
                if (!going) break;
            }
            for (const Interval& iv : b.xs) {
                int n = iv.x1 - iv.x0;
                if (copy && s->bpp == 24) {
                    // Straight to the bytes: no read of what the colour covers.
                    s->Cover(y, iv.x0, n);
                    FillRow24(s->RowPtr(y) + 3 * ptrdiff_t(iv.x0), n, P.fg);
                    continue;
                }
                if (laid && s->bpp == 24) {
                    s->Cover(y, iv.x0, n);
                    PatternRun24(P, iv.x0, y, n, s->RowPtr(y) + 3 * ptrdiff_t(iv.x0));
                    continue;
                }
                if (mixBytes) {
                    s->Cover(y, iv.x0, n);
                    bytes.resize(3 * size_t(n));
                    if (P.type == Paint::Solid) FillRow24(bytes.data(), n, P.fg);
                    else PatternRun24(P, iv.x0, y, n, bytes.data());
                    MixRow<uint8_t>(P.rop2, bytes.data(), s->RowPtr(y) + 3 * ptrdiff_t(iv.x0), bytes.size(), nullptr);
                    continue;
                }
                if (s->bpp == 24) {
                    // A paint with gaps (a transparent hatch): the row mixed
                    // whole, then kept where the paint writes.
                    s->Cover(y, iv.x0, n);
                    uint8_t* row = s->RowPtr(y) + 3 * ptrdiff_t(iv.x0);
                    bytes.resize(3 * size_t(n));
                    keep.resize(3 * size_t(n));
                    PatternRun24(P, iv.x0, y, n, bytes.data(), keep.data());
                    if (P.rop2 != R2_COPYPEN) {
                        mixed.assign(row, row + bytes.size());
                        MixRow<uint8_t>(P.rop2, bytes.data(), mixed.data(), bytes.size(), nullptr);
                        bytes.swap(mixed);
                    }
                    SelectBytes(bytes.data(), keep.data(), row, bytes.size());
                    continue;
                }
                uint32_t* px;
                if (s->Is32()) {
                    s->Cover(y, iv.x0, n);
                    px = reinterpret_cast<uint32_t*>(s->RowPtr(y)) + iv.x0;
                } else {
                    buf.resize(size_t(n));
                    if (!copy && !laid) s->ReadRow(y, iv.x0, n, buf.data());
                    px = buf.data();
                }
                if (copy) {
                    std::fill(px, px + n, P.fg);
                } else if (laid) {
                    PatternRun(P, iv.x0, y, n, px, nullptr);
                } else {
                    paint.resize(size_t(n));
                    bool gaps = false;
                    if (P.type == Paint::Solid) {
                        std::fill(paint.begin(), paint.end(), P.fg);
                    } else {
                        on.resize(size_t(n));
                        gaps = PatternRun(P, iv.x0, y, n, paint.data(), on.data());
                    }
                    MixRow<uint32_t>(P.rop2, paint.data(), px, size_t(n), gaps ? on.data() : nullptr);
                }
                if (!s->Is32()) s->WriteRow(y, iv.x0, n, px);
            }
        }
        return going;
    });
}

void PlotPixel(DC& dc, int x, int y, uint32_t Color, int Rop) {
    Surface* s = dc.Target();
    if (!s || !dc.Clip().Contains(x, y)) return;
    PutPixel(*s, x, y, Color, Rop);
}

void PutPixel(Surface& s, int x, int y, uint32_t Color, int Rop) {
    if (Rop == R2_NOP) return;
    if (s.Is32()) {
        s.Cover(y, x, 1);
        uint32_t& d = reinterpret_cast<uint32_t*>(s.RowPtr(y))[x];
        d = Rop2(Rop, Color, d & 0xFFFFFF);
    } else if (s.bpp == 24 && Rop == R2_COPYPEN) {
        s.Put24(x, y, Color);
    } else {
        s.Set(x, y, Rop2(Rop, Color, s.Get(x, y)));
    }
}

} // namespace tess::gdi
