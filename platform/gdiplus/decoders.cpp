// The GDI+ layer's own decoders for GIF (first frame, the part its screen
// shows) and icon files.

#include "platform/gdiplus/gdiplusprivate.h"
#include "platform/sys/loadmeter.h"

#include <algorithm>
#include <cstring>

namespace tess {

namespace {

// An LZW code of 12 bits gives at most 4096 pixels.
constexpr int64_t kLzwMostPixelsPerByte = 4096 * 8 / 12;

uint16_t Le16(const uint8_t* P) { return uint16_t(P[0] | (P[1] << 8)); }
uint32_t Le32(const uint8_t* P) { return P[0] | (P[1] << 8) | (P[2] << 16) | (uint32_t(P[3]) << 24); }

// The part of a GIF frame that shows: its rows and columns on the screen.
struct TFrameWindow {
    int Width = 0, Height = 0;  // the frame as declared
    int Left = 0;               // its place on the screen
    int ShownWidth = 0;         // columns within the screen, from the frame's left
    std::vector<int> ScreenRow; // for each row of data, in coded order: its screen row, or -1 off the screen
    int64_t ShownRows = 0;      // rows of data that land on the screen
};

// Variable-length LZW codes of GIF image data into the shown part of a frame.
// Each code's string length is known from its table entry, so a string that
// lands wholly off the screen is stepped over without being spelt out: a
// frame claiming far more than its screen costs its codes, not its claim.
// Put(X, Y, Indexes, Count) receives each run of shown pixels. Stops at the end code, at the
// end of the data, once the frame or its shown rows are complete, or (false)
// when the load's meter refuses the work.
template <class TPut>
bool Lzw(const std::vector<uint8_t>& Data, int MinBits, const TFrameWindow& F, TPut&& Put) {
    const int clear = 1 << MinBits, end = clear + 1;
    std::vector<uint16_t> prefix(4096), length(4096);
    std::vector<uint8_t> suffix(4096), first(4096), spelt(4096);
    for (int i = 0; i < clear; ++i) suffix[size_t(i)] = first[size_t(i)] = uint8_t(i), length[size_t(i)] = 1;
    const int64_t total = int64_t(F.Width) * F.Height;
    int bits = MinBits + 1, next = end + 1, prev = -1;
    uint32_t acc = 0;
    int have = 0;
    size_t pos = 0;
    int64_t out = 0, shownRowsDone = 0, spelled = 0;
    int sinceCheck = 0;
    // Calls Shown(At, Count, X, Y) for each run of N pixels from Out that lands
    // on the screen: At is the run's index in the string; false stops.
    auto runs = [&](int64_t N, auto&& Shown) {
        int64_t row = out / F.Width;
        int x = int(out - row * F.Width);
        for (int64_t k = 0; k < N; ++row) {
            const int64_t seg = std::min<int64_t>(N - k, F.Width - x);
            const int y = F.ScreenRow[size_t(row)];
            if (y >= 0 && x < F.ShownWidth && !Shown(k, std::min<int64_t>(seg, F.ShownWidth - x), x, y)) return;
            k += seg, x = 0;
        }
    };
    // The shown pixels of Code's string, which starts at pixel Out.
    auto emit = [&](int Code) {
        const int64_t n = std::min<int64_t>(length[size_t(Code)], total - out);
        bool any = false;
        runs(n, [&](int64_t, int64_t, int, int) { return !(any = true); });
        if (any) {
            int cur = Code;
            for (int k = length[size_t(Code)] - 1; k >= 0; --k, cur = prefix[size_t(cur)])
                spelt[size_t(k)] = suffix[size_t(cur)];
            spelled += n;
            runs(n, [&](int64_t At, int64_t Count, int X, int Y) {
                Put(F.Left + X, Y, &spelt[size_t(At)], int(Count));
                return true;
            });
        }
        for (int64_t row = out / F.Width; row < (out + n) / F.Width; ++row)
            shownRowsDone += F.ScreenRow[size_t(row)] >= 0 ? 1 : 0;
        out += n;
    };
    while (out < total && shownRowsDone < F.ShownRows) {
        if (++sinceCheck == 4096) {
            sinceCheck = 0;
            if (!RDLoadWorkAllowed(TRDLoadWork::DecodePixel, spelled)) return false;
            spelled = 0;
        }
        while (have < bits && pos < Data.size()) acc |= uint32_t(Data[pos++]) << have, have += 8;
        if (have < bits) break;
        const int code = int(acc & ((1u << bits) - 1));
        acc >>= bits, have -= bits;
        if (code == clear) {
            bits = MinBits + 1, next = end + 1, prev = -1;
            continue;
        }
        if (code == end) break;
        if (prev < 0) {
            if (code >= clear) break; // damaged data: a clear is followed by a colour
        } else if (code > next || (code == next && next == 4096)) {
            break; // damaged data
        } else if (next < 4096) {
            // The new entry is the previous string and the first pixel of this one.
            prefix[size_t(next)] = uint16_t(prev);
            suffix[size_t(next)] = code < next ? first[size_t(code)] : first[size_t(prev)];
            first[size_t(next)] = first[size_t(prev)];
            length[size_t(next)] = uint16_t(length[size_t(prev)] + 1);
            ++next;
            if (next == (1 << bits) && bits < 12) ++bits;
        }
        emit(code);
        prev = code;
    }
    return RDLoadWorkAllowed(TRDLoadWork::DecodePixel, spelled);
}

} // namespace

namespace gdip {

GpImage* DecodeGif(const std::vector<uint8_t>& B) {
    if (B.size() < 13 || std::memcmp(B.data(), "GIF8", 4) != 0) return nullptr;
    int sw = Le16(&B[6]), sh = Le16(&B[8]);
    size_t p = 13;
    std::vector<ARGB> global;
    auto table = [&](int Flags, std::vector<ARGB>& Out) {
        size_t n = size_t(1) << ((Flags & 7) + 1);
        if (p + 3 * n > B.size()) return false;
        for (size_t i = 0; i < n; ++i, p += 3)
            Out.push_back(0xFF000000u | (uint32_t(B[p]) << 16) | (uint32_t(B[p + 1]) << 8) | B[p + 2]);
        return true;
    };
    if ((B[10] & 0x80) && !table(B[10], global)) return nullptr;
    int transparent = -1;
    auto skipBlocks = [&]() {
        while (p < B.size() && B[p] != 0) p += size_t(B[p]) + 1;
        ++p;
    };
    while (p < B.size()) {
        uint8_t kind = B[p++];
        if (kind == 0x21) {
            if (p >= B.size()) return nullptr;
            uint8_t label = B[p++];
            if (label == 0xF9 && p + 5 < B.size() && B[p] >= 4 && (B[p + 1] & 1)) transparent = B[p + 4];
            skipBlocks();
        } else if (kind == 0x2C) {
            if (p + 9 > B.size()) return nullptr;
            int fx = Le16(&B[p]), fy = Le16(&B[p + 2]), fw = Le16(&B[p + 4]), fh = Le16(&B[p + 6]);
            uint8_t flags = B[p + 8];
            p += 9;
            std::vector<ARGB> local;
            if ((flags & 0x80) && !table(flags, local)) return nullptr;
            const std::vector<ARGB>& pal = local.empty() ? global : local;
            if (p >= B.size()) return nullptr;
            int minBits = B[p++];
            if (minBits < 2 || minBits > 11) return nullptr;
            std::vector<uint8_t> data;
            while (p < B.size() && B[p] != 0) {
                size_t n = B[p];
                if (p + 1 + n > B.size()) break;
                data.insert(data.end(), B.begin() + long(p) + 1, B.begin() + long(p + 1 + n));
                p += n + 1;
            }
            if (sw <= 0 || sh <= 0) sw = fx + fw, sh = fy + fh;
            if (sw <= 0 || sh <= 0 || fw <= 0 || fh <= 0) return nullptr;
            // The screen is judged by what the file can fill and the frame by
            // the pixel limit; only the frame's part on the screen is decoded,
            // so a few bytes claiming 20000 x 20000 over a small screen cost
            // their codes, not their claim.
            if (!RDImageSizeAllowed(sw, sh) || !RDImageSizeAllowedAlone(fw, fh) ||
                !RDImageDataAllowed(int64_t(sw) * sh, int64_t(B.size()), kLzwMostPixelsPerByte,
                                    RDImageCost(sw, sh, 32)))
                return nullptr;
            TFrameWindow frame;
            frame.Width = fw, frame.Height = fh, frame.Left = fx;
            frame.ShownWidth = std::clamp(sw - fx, 0, fw);
            frame.ScreenRow.reserve(size_t(fh));
            // Interlaced rows come in four passes.
            auto addRow = [&](int Row) {
                const int y = fy + Row < sh && frame.ShownWidth > 0 ? fy + Row : -1;
                frame.ScreenRow.push_back(y);
                frame.ShownRows += y >= 0 ? 1 : 0;
            };
            if (flags & 0x40) {
                for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                    for (int y = start; y < fh; y += step) addRow(y);
            } else {
                for (int y = 0; y < fh; ++y) addRow(y);
            }
            GpImage* img = NewImage(sw, sh);
            if (!img) return nullptr;
            img->Kind = ImageFormatGIF;
            img->Format = PixelFormat8bppIndexed;
            const bool decoded = Lzw(data, minBits, frame, [&](int X, int Y, const uint8_t* I, int Count) {
                uint32_t* dst = ImageRow(img, Y) + X;
                for (int k = 0; k < Count; ++k)
                    if (I[k] != transparent && I[k] < pal.size()) dst[k] = pal[I[k]];
            });
            if (!decoded) {
                delete img;
                return nullptr;
            }
            cairo_surface_mark_dirty(img->Surface);
            return img;
        } else {
            break; // trailer or damage: no image
        }
    }
    return nullptr;
}

GpImage* DecodeIcon(const std::vector<uint8_t>& B) {
    if (B.size() < 6 || Le16(&B[0]) != 0 || Le16(&B[2]) != 1 || Le16(&B[4]) == 0) return nullptr;
    size_t count = Le16(&B[4]);
    // The largest entry, the first of equals.
    size_t best = count;
    uint32_t bestArea = 0;
    for (size_t i = 0; i < count && 6 + 16 * (i + 1) <= B.size(); ++i) {
        const uint8_t* e = &B[6 + 16 * i];
        uint32_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        if (w * h > bestArea) bestArea = w * h, best = i;
    }
    if (best == count) return nullptr;
    const uint8_t* e = &B[6 + 16 * best];
    uint32_t size = Le32(e + 8), off = Le32(e + 12);
    if (off > B.size() || size > B.size() - off || size < 40) return nullptr;
    std::vector<uint8_t> dib(B.begin() + off, B.begin() + off + size);
    GpImage* img = nullptr;
    if (dib.size() >= 8 && dib[0] == 0x89 && dib[1] == 'P') {
        img = DecodeWithHook(dib);
    } else {
        // A DIB of double height: the colours, then a 1-bit AND mask.
        uint32_t hsz = Le32(&dib[0]);
        int32_t w = int32_t(Le32(&dib[4])), h2 = int32_t(Le32(&dib[8]));
        int bits = Le16(&dib[14]);
        if (hsz < 40 || hsz > dib.size() || w <= 0 || h2 < 2 || w > 4096 || h2 > 8192) return nullptr;
        int h = h2 / 2;
        uint32_t used = Le32(&dib[32]);
        size_t palette = bits <= 8 ? (used ? used : (1u << bits)) * 4 : 0;
        // Decoded as a BMP file of the colour half.
        std::vector<uint8_t> file(14 + dib.size(), 0);
        uint32_t dataAt = uint32_t(14 + hsz + palette);
        auto put32 = [&](size_t At, uint32_t V) {
            for (int k = 0; k < 4; ++k) file[At + size_t(k)] = uint8_t(V >> (8 * k));
        };
        std::copy(dib.begin(), dib.end(), file.begin() + 14);
        file[0] = 'B', file[1] = 'M';
        put32(10, dataAt);
        put32(14 + 8, uint32_t(h));
        img = DecodeBmp(file, true);
        if (!img) return nullptr;
        size_t stride = ((size_t(w) * size_t(bits) + 31) / 32) * 4, mstride = ((size_t(w) + 31) / 32) * 4;
        size_t maskAt = size_t(dataAt) - 14 + stride * size_t(h);
        bool hasAlpha = false;
        for (int y = 0; y < h && bits == 32; ++y)
            for (int x = 0; x < w; ++x) hasAlpha = hasAlpha || (ImageRow(img, y)[x] >> 24) != 255;
        if (!hasAlpha && maskAt + mstride * size_t(h) <= dib.size()) {
            for (int y = 0; y < h; ++y) {
                const uint8_t* m = &dib[maskAt + mstride * size_t(h - 1 - y)];
                uint32_t* row = ImageRow(img, y);
                for (int x = 0; x < w; ++x)
                    if ((m[x >> 3] >> (7 - (x & 7))) & 1) row[x] = 0;
            }
            cairo_surface_mark_dirty(img->Surface);
        }
        img->Format = PixelFormat32bppARGB;
    }
    if (img) img->Kind = ImageFormatIcon;
    return img;
}

} // namespace gdip
} // namespace tess
