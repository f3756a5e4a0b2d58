// The GDI+ layer's own decoders for GIF (first frame) and icon files.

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

// Variable-length LZW codes of GIF image data into colour indexes; stops at
// the end code, at the end of the data or when Out is full.
void Lzw(const std::vector<uint8_t>& Data, int MinBits, std::vector<uint8_t>& Out) {
    const int clear = 1 << MinBits, end = clear + 1;
    std::vector<uint16_t> prefix(4096);
    std::vector<uint8_t> suffix(4096), stack;
    stack.reserve(4096);
    for (int i = 0; i < clear; ++i) prefix[size_t(i)] = 0xFFFF, suffix[size_t(i)] = uint8_t(i);
    int bits = MinBits + 1, next = end + 1, prev = -1;
    uint32_t acc = 0;
    int have = 0;
    size_t pos = 0, outPos = 0;
    uint8_t first = 0;
    while (outPos < Out.size()) {
        while (have < bits && pos < Data.size()) acc |= uint32_t(Data[pos++]) << have, have += 8;
        if (have < bits) break;
        int code = int(acc & ((1u << bits) - 1));
        acc >>= bits, have -= bits;
        if (code == clear) {
            bits = MinBits + 1, next = end + 1, prev = -1;
            continue;
        }
        if (code == end) break;
        int cur = code;
        stack.clear();
        if (code >= next) {
            if (prev < 0 || code > next) break; // damaged data
            stack.push_back(first);
            cur = prev;
        }
        while (cur >= 0 && cur < 4096 && prefix[size_t(cur)] != 0xFFFF && stack.size() < 4096) {
            stack.push_back(suffix[size_t(cur)]);
            cur = prefix[size_t(cur)];
        }
        if (cur < 0 || cur >= clear) break;
        stack.push_back(suffix[size_t(cur)]);
        first = stack.back();
        for (auto it = stack.rbegin(); it != stack.rend() && outPos < Out.size(); ++it) Out[outPos++] = *it;
        if (prev >= 0 && next < 4096) {
            prefix[size_t(next)] = uint16_t(prev);
            suffix[size_t(next)] = first;
            ++next;
            if (next == (1 << bits) && bits < 12) ++bits;
        }
        prev = code;
    }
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
            // The frame and the screen are judged by what the data can fill
            // before either is reserved: a few bytes claiming 20000 x 20000
            // are no picture.
            const int64_t framePixels = int64_t(fw) * fh, screenPixels = int64_t(sw) * sh;
            if (!RDImageSizeAllowed(sw, sh) ||
                !RDImageDataAllowed(framePixels, int64_t(data.size()), kLzwMostPixelsPerByte, framePixels) ||
                !RDImageDataAllowed(screenPixels, int64_t(B.size()), kLzwMostPixelsPerByte, RDImageCost(sw, sh, 32)))
                return nullptr;
            std::vector<uint8_t> idx(size_t(fw) * size_t(fh), 0);
            Lzw(data, minBits, idx);
            // Interlaced rows come in four passes.
            std::vector<int> rows;
            if (flags & 0x40) {
                for (int start : {0, 4, 2, 1})
                    for (int y = start; y < fh; y += start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2)
                        rows.push_back(y);
            } else {
                for (int y = 0; y < fh; ++y) rows.push_back(y);
            }
            GpImage* img = NewImage(sw, sh);
            if (!img) return nullptr;
            img->Kind = ImageFormatGIF;
            img->Format = PixelFormat8bppIndexed;
            for (size_t r = 0; r < rows.size(); ++r) {
                int y = fy + rows[r];
                if (y < 0 || y >= sh) continue;
                uint32_t* dst = ImageRow(img, y);
                for (int x = 0; x < fw; ++x) {
                    int dx = fx + x;
                    if (dx >= sw) break;
                    int i = idx[r * size_t(fw) + size_t(x)];
                    if (i == transparent || size_t(i) >= pal.size()) continue;
                    dst[dx] = pal[size_t(i)];
                }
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
