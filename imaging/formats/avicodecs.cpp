#include "imaging/formats/avicodecs.h"

#include "platform/sys/byteorder.h"

#include <algorithm>

namespace tess {

namespace {

constexpr int kBlock = 4;

// Draws a Block x Block square at (X, Y) with Pixel(column, row), cut to the
// canvas and to Right and Bottom.
template <typename PixelFn>
void DrawBlock(const TRDFrameCanvas& Canvas, int64_t X, int64_t Y, int64_t Right, int64_t Bottom, PixelFn&& Pixel) {
    const int64_t w = std::min<int64_t>(kBlock, std::min<int64_t>(Canvas.Width, Right) - X);
    const int64_t h = std::min<int64_t>(kBlock, std::min<int64_t>(Canvas.Height, Bottom) - Y);
    if (X < 0 || Y < 0 || w <= 0 || h <= 0) return;
    for (int r = 0; r < h; ++r) {
        TRGB* row = Canvas.Pixels + size_t(Y + r) * size_t(Canvas.Width) + size_t(X);
        for (int c = 0; c < w; ++c) row[c] = Pixel(c, r);
    }
}

// ---- Microsoft Video 1

// A code is two bytes, A then B. B of 0x84..0x87 skips ((B - 0x84) << 8) + A
// blocks; B below 0x80 starts a block of two colours (or eight: in 8-bit
// frames B of 0x90 and above, in 16-bit ones the top bit of the first colour);
// any other B fills the block with one colour, A (8-bit) or B:A (16-bit).
constexpr uint8_t kSkipCode = 0x84, kSkipMask = 0xFC;
constexpr uint8_t kOneColourCode = 0x80;
constexpr uint8_t kEightColourCode = 0x90;
constexpr uint16_t kEightColourFlag = 0x8000;

TRGB FromRGB555(uint16_t C) {
    // As the DIB routines widen 5-bit fields: the low bits stay 0.
    return TRGB{uint8_t((C & 0x1F) << 3), uint8_t(((C >> 5) & 0x1F) << 3), uint8_t(((C >> 10) & 0x1F) << 3)};
}

// ---- Cinepak

// A frame: flags, 24-bit length, width, height, strip count (big-endian), then
// the strips. A strip: id, size (with its header), top, left, bottom, right,
// then chunks of id, size (with its header) and data.
constexpr size_t kFrameHeader = 10, kStripHeader = 12, kChunkHeader = 4;
// With frame flag bit 0 clear, a strip after the first starts from the
// codebooks of the strip above it; set, each strip keeps its own from the
// frame before.
constexpr uint8_t kOwnCodebooks = 0x01;
// Enough for any coder; a strip past them ends the frame.
constexpr size_t kMaxStrips = 32;
// Codebook chunks are 0x20..0x2F: bit 0 a partial update (a 32-bit mask before
// each 32 entries), bit 1 the V1 codebook (else V4), bit 2 entries of four
// luminances (else four luminances and signed U, V).
constexpr uint8_t kCodebookFirst = 0x20, kCodebookLast = 0x2F;
constexpr uint8_t kPartialUpdate = 0x01, kV1Book = 0x02, kLumaOnly = 0x04;
// Image chunks: per block a flag bit, V4 (four bytes) when set, else V1 (one
// byte); inter chunks put a bit before it, clear for a block that stays; V1
// chunks have no bits.
constexpr uint8_t kIntraChunk = 0x30, kInterChunk = 0x31, kV1Chunk = 0x32;

uint8_t Clamp(int V) { return uint8_t(std::clamp(V, 0, 255)); }

} // namespace

void RDDecodeVideo1(const TRDFrameCanvas& Canvas, const uint8_t* Data, size_t Size, bool Sixteen, const TRGB* Palette) {
    const int across = Canvas.Width / kBlock;
    const int64_t blocks = int64_t(across) * (Canvas.Height / kBlock);
    const size_t colourBytes = Sixteen ? 2 : 1;
    auto colourAt = [&](const uint8_t* P) { return Sixteen ? FromRGB555(LoadLE16(P)) : Palette[*P]; };
    size_t at = 0;
    for (int64_t block = 0; block < blocks && at + 2 <= Size; ++block) {
        const uint8_t a = Data[at], b = Data[at + 1];
        at += 2;
        if ((b & kSkipMask) == kSkipCode) {
            // The code's own block is among those skipped.
            block += std::max((b - kSkipCode) << 8 | a, 1) - 1;
            continue;
        }
        int colours = 0;
        if (b < kOneColourCode) {
            colours = 2;
            if (Sixteen && at + 2 <= Size && (LoadLE16(Data + at) & kEightColourFlag)) colours = 8;
        } else if (!Sixteen && b >= kEightColourCode) {
            colours = 8;
        }
        TRGB c[8];
        if (colours == 0) {
            c[0] = c[1] = Sixteen ? FromRGB555(uint16_t(b << 8 | a)) : Palette[a];
        } else {
            if (at + colourBytes * size_t(colours) > Size) return;
            for (int i = 0; i < colours; ++i) c[i] = colourAt(Data + at + colourBytes * size_t(i));
            at += colourBytes * size_t(colours);
        }
        // Flag bit k is the pixel k % 4 across and k / 4 up from the block's
        // bottom left: set, the first colour of its pair; eight colours are
        // four pairs, one for each 2 x 2 quarter (bottom left, bottom right,
        // top left, top right).
        const uint16_t flags = colours ? uint16_t(b << 8 | a) : 0xFFFF;
        const int64_t x = int64_t(block % across) * kBlock, up = int64_t(block / across) * kBlock;
        DrawBlock(Canvas, x, Canvas.Height - kBlock - up, Canvas.Width, Canvas.Height, [&](int Column, int Row) {
            const int k = (kBlock - 1 - Row) * kBlock + Column;
            const int pair = colours == 8 ? ((k >> 3) << 1 | (Column >> 1)) : 0;
            return c[2 * pair + ((flags >> k) & 1 ? 0 : 1)];
        });
    }
}

TRDCinepakDecoder::TRDCinepakDecoder(const TRGB* Palette) {
    if (Palette) FPalette.emplace(), std::copy(Palette, Palette + 256, FPalette->begin());
}

void TRDCinepakDecoder::Reset() { FStrips.clear(); }

void TRDCinepakDecoder::Decode(const TRDFrameCanvas& Canvas, const uint8_t* Data, size_t Size) {
    if (Size < kFrameHeader) return;
    const bool ownBooks = (Data[0] & kOwnCodebooks) != 0;
    const size_t strips = std::min<size_t>(LoadBE16(Data + 8), kMaxStrips);
    size_t at = kFrameHeader;
    int top = 0; // each strip goes below the one before, whatever its coordinates say
    for (size_t s = 0; s < strips && at + kStripHeader <= Size; ++s) {
        const uint8_t* h = Data + at;
        const size_t size = LoadBE16(h + 2);
        if (size < kStripHeader) return;
        const size_t end = std::min(Size, at + size);
        if (FStrips.size() <= s) FStrips.resize(s + 1);
        if (s > 0 && !ownBooks) FStrips[s] = FStrips[s - 1];
        const int y1 = LoadBE16(h + 4), x1 = LoadBE16(h + 6), y2 = LoadBE16(h + 8), x2 = LoadBE16(h + 10);
        const int bottom = top + std::max(y2 - y1, 0);
        // A strip without a width spans the frame.
        const int right = x2 > x1 ? x2 : Canvas.Width;
        for (size_t c = at + kStripHeader; c + kChunkHeader <= end;) {
            const uint8_t id = Data[c];
            const size_t chunk = LoadBE16(Data + c + 2);
            if (chunk < kChunkHeader) break;
            const uint8_t* body = Data + c + kChunkHeader;
            const size_t bodySize = std::min(end, c + chunk) - c - kChunkHeader;
            if (id >= kCodebookFirst && id <= kCodebookLast) ReadCodebook(id, body, bodySize, FStrips[s]);
            else if (id == kIntraChunk || id == kInterChunk || id == kV1Chunk)
                DrawStrip(id, body, bodySize, FStrips[s], Canvas, x1, top, right, bottom);
            c += chunk;
        }
        top = bottom;
        at += size;
    }
}

void TRDCinepakDecoder::ReadCodebook(uint8_t Id, const uint8_t* Data, size_t Size, TCodebooks& Books) {
    const bool partial = (Id & kPartialUpdate) != 0, luma = (Id & kLumaOnly) != 0;
    TVector* book = (Id & kV1Book) ? Books.V1 : Books.V4;
    const size_t entry = luma ? 4 : 6;
    size_t at = 0;
    uint32_t flags = 0, mask = 0;
    for (int i = 0; i < 256; ++i) {
        if (partial) {
            if (mask == 0) {
                if (at + 4 > Size) return;
                flags = LoadBE32(Data + at);
                at += 4;
                mask = 0x80000000u;
            }
            const bool present = (flags & mask) != 0;
            mask >>= 1;
            if (!present) continue;
        }
        if (at + entry > Size) return;
        const uint8_t* e = Data + at;
        at += entry;
        if (FPalette) {
            for (int k = 0; k < 4; ++k) book[i][k] = (*FPalette)[e[k]];
            continue;
        }
        // r = y + 2v, g = y - u/2 - v, b = y + 2u.
        const int u = luma ? 0 : int8_t(e[4]), v = luma ? 0 : int8_t(e[5]);
        for (int k = 0; k < 4; ++k)
            book[i][k] = TRGB{Clamp(e[k] + 2 * u), Clamp(e[k] - u / 2 - v), Clamp(e[k] + 2 * v)};
    }
}

void TRDCinepakDecoder::DrawStrip(uint8_t Id, const uint8_t* Data, size_t Size, const TCodebooks& Books,
                                  const TRDFrameCanvas& Canvas, int Left, int Top, int Right, int Bottom) {
    if (Left >= Right || Top >= Bottom) return;
    size_t at = 0;
    uint32_t flags = 0, mask = 0;
    // False when the chunk ends before the bit.
    auto nextBit = [&](bool& Bit) {
        if (mask == 0) {
            if (at + 4 > Size) return false;
            flags = LoadBE32(Data + at);
            at += 4;
            mask = 0x80000000u;
        }
        Bit = (flags & mask) != 0;
        mask >>= 1;
        return true;
    };
    // Every block takes a bit or a byte: the loops end with the chunk. Blocks
    // are cut to the strip: one whose height is no multiple of 4 leaves the
    // rows below it to the next.
    for (int y = Top; y < Bottom; y += kBlock) {
        for (int x = Left; x < Right; x += kBlock) {
            bool coded = true, four = false;
            if (Id == kInterChunk && !nextBit(coded)) return;
            if (!coded) continue;
            if (Id != kV1Chunk && !nextBit(four)) return;
            if (four) {
                if (at + 4 > Size) return;
                const uint8_t* i = Data + at;
                at += 4;
                DrawBlock(Canvas, x, y, Right, Bottom, [&](int Column, int Row) {
                    return Books.V4[i[(Row >> 1) * 2 + (Column >> 1)]][(Row & 1) * 2 + (Column & 1)];
                });
            } else {
                if (at + 1 > Size) return;
                const TVector& v = Books.V1[Data[at++]];
                DrawBlock(Canvas, x, y, Right, Bottom,
                          [&](int Column, int Row) { return v[(Row >> 1) * 2 + (Column >> 1)]; });
            }
        }
    }
}

} // namespace tess
