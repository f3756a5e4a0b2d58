#pragma once
// Encoders of Microsoft Video 1 and Cinepak frames for the AVI reader's tests
// and benchmarks (no program on this system writes either codec). Both are
// lossless by construction: the pictures are made of what the codec can say
// (Video 1: one or two colours a block, or two a quarter; Cinepak: codebook
// vectors), and each block goes out in the code its pixels call for. Frames
// are byte strings; pictures are rows top first.

#include "imaging/core/defs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tess::test::avi {

inline uint32_t NextRandom(uint32_t& Seed) {
    Seed = Seed * 1664525u + 1013904223u;
    return Seed >> 8;
}

// ---- Microsoft Video 1

// Codes of each kind written into a frame.
struct Video1Counts {
    int Skips = 0, OneColour = 0, TwoColours = 0, EightColours = 0;
    int FlatAsTwo = 0; // 16-bit flat blocks of red 1, which no one-colour code can hold
    Video1Counts& operator+=(const Video1Counts& O) {
        Skips += O.Skips, OneColour += O.OneColour, TwoColours += O.TwoColours, EightColours += O.EightColours;
        FlatAsTwo += O.FlatAsTwo;
        return *this;
    }
};

// A Width x Height picture (multiples of 4) of colour codes, palette indexes
// or RGB555 values: each 4 x 4 block flat, of two colours, or of two a quarter.
// From Base, only about one block in ChangeOneIn changes.
inline std::vector<uint16_t> Video1Picture(int Width, int Height, bool Sixteen, uint32_t Seed,
                                           const std::vector<uint16_t>* Base = nullptr, int ChangeOneIn = 1) {
    std::vector<uint16_t> p = Base ? *Base : std::vector<uint16_t>(size_t(Width) * size_t(Height));
    auto colour = [&] {
        const uint32_t r = NextRandom(Seed);
        // A flat 16-bit block of red 1 cannot be a one-colour code: some are.
        if (Sixteen && r % 9 == 0) return uint16_t(0x0400 | (r >> 4 & 0x3FF));
        return uint16_t(Sixteen ? r & 0x7FFF : r & 0xFF);
    };
    for (int by = 0; by < Height / 4; ++by)
        for (int bx = 0; bx < Width / 4; ++bx) {
            if (Base && NextRandom(Seed) % uint32_t(ChangeOneIn) != 0) continue;
            const uint32_t kind = NextRandom(Seed) % 3;
            uint16_t c[8];
            for (uint16_t& v : c) v = colour();
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    const int pair = kind == 2 ? (y / 2) * 2 + x / 2 : 0;
                    const bool second = kind != 0 && NextRandom(Seed) % 2;
                    p[size_t(by * 4 + y) * size_t(Width) + size_t(bx * 4 + x)] = c[2 * pair + second];
                }
        }
    return p;
}

// One frame of Picture; blocks equal in Before (when given) are skipped.
inline std::string Video1Frame(const std::vector<uint16_t>& Picture, const std::vector<uint16_t>* Before, int Width,
                               int Height, bool Sixteen, Video1Counts* Counts = nullptr) {
    Video1Counts n;
    std::string out;
    auto byte = [&](int V) { out += char(uint8_t(V)); };
    auto colour = [&](uint16_t C) {
        byte(C & 0xFF);
        if (Sixteen) byte(C >> 8);
    };
    auto code = [&](uint16_t Flags) { byte(Flags & 0xFF), byte(Flags >> 8); };
    int skip = 0;
    auto flush = [&] {
        for (; skip > 0; ++n.Skips) {
            const int k = std::min(skip, 1023);
            byte(k & 0xFF), byte(0x84 + (k >> 8));
            skip -= k;
        }
    };
    for (int up = 0; up < Height / 4; ++up)
        for (int bx = 0; bx < Width / 4; ++bx) {
            // Pixel k is k % 4 across and k / 4 up from the block's bottom left.
            uint16_t px[16];
            bool same = Before != nullptr;
            for (int k = 0; k < 16; ++k) {
                const size_t i = size_t(Height - 1 - (up * 4 + k / 4)) * size_t(Width) + size_t(bx * 4 + k % 4);
                px[k] = Picture[i];
                same = same && (*Before)[i] == px[k];
            }
            if (same) {
                ++skip;
                continue;
            }
            flush();
            const bool flat = std::all_of(px, px + 16, [&](uint16_t v) { return v == px[0]; });
            if (flat && !(Sixteen && (px[0] >> 10) == 1)) {
                ++n.OneColour;
                if (Sixteen) byte(px[0] & 0xFF), byte((px[0] >> 8) | 0x80);
                else byte(px[0]), byte(0x80 + (px[0] & 3));
                continue;
            }
            // Two colours: the second is the top right pixel's, so that the top flag stays clear.
            const uint16_t second = px[15];
            const uint16_t* other = std::find_if(px, px + 16, [&](uint16_t v) { return v != second; });
            const uint16_t first = other == px + 16 ? second : *other;
            if (std::all_of(px, px + 16, [&](uint16_t v) { return v == first || v == second; })) {
                ++n.TwoColours;
                n.FlatAsTwo += flat;
                uint16_t flags = 0;
                for (int k = 0; k < 16; ++k) flags |= uint16_t(px[k] != second) << k;
                code(flags), colour(first), colour(second);
                continue;
            }
            // Eight colours, a pair a quarter (bottom left, bottom right, top left, top right).
            // 8-bit codes need the flags' top byte at 0x90 or more: the top
            // row's outer pixels take the first colours of their pairs;
            // 16-bit codes need it below 0x80: the top right pixel takes the second.
            ++n.EightColours;
            auto quarter = [](int K) { return (K >> 3) * 2 + ((K & 3) >> 1); };
            uint16_t pairs[8];
            for (int q = 0; q < 4; ++q) {
                int lead = 0;
                while (quarter(lead) != q) ++lead;
                if (!Sixteen && q == 2) lead = 12;
                if (q == 3) lead = 15;
                int rest = lead;
                for (int k = 0; k < 16; ++k)
                    if (quarter(k) == q && px[k] != px[lead]) rest = k;
                pairs[2 * q + (Sixteen ? 1 : 0)] = px[lead];
                pairs[2 * q + (Sixteen ? 0 : 1)] = px[rest];
            }
            uint16_t flags = 0;
            for (int k = 0; k < 16; ++k) {
                const int q = quarter(k);
                flags |= uint16_t(Sixteen ? px[k] != pairs[2 * q + 1] : px[k] == pairs[2 * q]) << k;
            }
            code(flags);
            for (int i = 0; i < 8; ++i) colour(uint16_t(pairs[i] | (Sixteen && i == 0 ? 0x8000 : 0)));
        }
    flush();
    byte(0), byte(0);
    if (Counts) *Counts = n;
    return out;
}

// ---- Cinepak

struct CinepakVector {
    uint8_t Y[4] = {}; // 2 x 2 luminances, top row first
    int8_t U = 0, V = 0;
};
using CinepakBook = std::array<CinepakVector, 256>;

struct CinepakBlock {
    enum Kind : uint8_t { Skip, V1, V4 } Kind = V1;
    uint8_t Index[4] = {}; // V1: Index[0]; V4: top left, top right, bottom left, bottom right
};

enum CinepakImage : uint8_t { kCinepakIntra = 0x30, kCinepakInter = 0x31, kCinepakV1Only = 0x32 };

struct CinepakStrip {
    int Height = 0;
    CinepakBook V1, V4;      // what the strip draws with
    bool WholeBooks = false; // sent in full, else only the entries the decoder does not hold
    int WholeEntries = 256;  // a whole codebook's first entries, all that is sent of it
    CinepakImage Image = kCinepakIntra;
    std::vector<CinepakBlock> Blocks; // left to right, top down
};

struct CinepakFrame {
    bool OwnBooks = false; // flag bit 0: strips keep their codebooks instead of the one above's
    std::vector<CinepakStrip> Strips;
};

// r = y + 2v, g = y - u/2 - v, b = y + 2u.
inline TRGB CinepakRGB(int Y, int U, int V) {
    auto c = [](int X) { return uint8_t(std::clamp(X, 0, 255)); };
    return TRGB{c(Y + 2 * U), c(Y - U / 2 - V), c(Y + 2 * V)};
}

// Writes frames as a decoder would read them, keeping the codebooks it holds
// to send only what changed; Luma: 8-bit codebook chunks, four values a
// vector: luminances of a grey stream, or colour indexes of a paletted one
// (whose stream format carries the colour table, CinepakColourTable).
class CinepakEncoder {
public:
    CinepakEncoder(int Width, int Height, bool Luma) : W(Width), H(Height), Grey(Luma) {}

    std::string Encode(const CinepakFrame& Frame) {
        std::string strips;
        for (size_t s = 0; s < Frame.Strips.size(); ++s) {
            if (Held.size() <= s) Held.resize(s + 1);
            if (s > 0 && !Frame.OwnBooks) Held[s] = Held[s - 1];
            strips += Strip(Frame.Strips[s], Held[s], s == 0 ? 0 : Top(Frame, s));
        }
        std::string f;
        f += char(Frame.OwnBooks ? 1 : 0);
        const uint32_t length = uint32_t(10 + strips.size());
        f += char(length >> 16), f += char(length >> 8), f += char(length);
        Put16(f, W), Put16(f, H), Put16(f, int(Frame.Strips.size()));
        return f + strips;
    }

private:
    struct Books {
        CinepakBook V1{}, V4{};
    };
    static void Put16(std::string& S, int V) { S += char(V >> 8), S += char(V); }
    static void Put32(std::string& S, uint32_t V) { Put16(S, int(V >> 16)), Put16(S, int(V & 0xFFFF)); }
    static int Top(const CinepakFrame& Frame, size_t Strip) {
        int top = 0;
        for (size_t s = 0; s < Strip; ++s) top += Frame.Strips[s].Height;
        return top;
    }
    static bool Same(const CinepakVector& A, const CinepakVector& B, bool Luma) {
        return std::equal(A.Y, A.Y + 4, B.Y) && (Luma || (A.U == B.U && A.V == B.V));
    }
    std::string Chunk(int Id, const std::string& Data) {
        std::string c;
        Put16(c, Id);
        Put16(c, int(4 + Data.size()));
        return c + Data;
    }
    std::string Book(const CinepakBook& Want, CinepakBook& Held, bool Whole, int Entries, int Id) {
        auto entry = [&](std::string& S, const CinepakVector& V) {
            for (uint8_t y : V.Y) S += char(y);
            if (!Grey) S += char(V.U), S += char(V.V);
        };
        std::string data;
        const int luma = Grey ? 0x400 : 0;
        if (Whole) {
            for (int i = 0; i < Entries; ++i) entry(data, Held[size_t(i)] = Want[size_t(i)]);
            return Chunk(Id | luma, data);
        }
        // A partial update: a mask before each 32 entries, the changed ones after it.
        bool any = false;
        for (int i = 0; i < 256; i += 32) {
            uint32_t flags = 0;
            std::string entries;
            for (int k = 0; k < 32; ++k)
                if (!Same(Want[size_t(i + k)], Held[size_t(i + k)], Grey)) {
                    flags |= 0x80000000u >> k;
                    entry(entries, Want[size_t(i + k)]);
                }
            Put32(data, flags);
            data += entries;
            any = any || flags;
        }
        Held = Want;
        return any ? Chunk(Id | 0x100 | luma, data) : "";
    }
    std::string Strip(const CinepakStrip& S, Books& Held, int Top) {
        std::string body = Book(S.V4, Held.V4, S.WholeBooks, S.WholeEntries, 0x2000) +
                           Book(S.V1, Held.V1, S.WholeBooks, S.WholeEntries, 0x2200);
        // Flag words go in where the decoder reads them: before the first
        // block that needs a bit they do not hold.
        std::string image;
        size_t word = 0;
        int used = 32;
        auto bit = [&](bool B) {
            if (used == 32) word = image.size(), image.append(4, '\0'), used = 0;
            if (B)
                image[word + size_t(used / 8)] = char(uint8_t(image[word + size_t(used / 8)]) | (0x80 >> (used % 8)));
            ++used;
        };
        for (const CinepakBlock& b : S.Blocks) {
            if (S.Image == kCinepakInter) bit(b.Kind != CinepakBlock::Skip);
            if (b.Kind == CinepakBlock::Skip) continue;
            if (S.Image != kCinepakV1Only) bit(b.Kind == CinepakBlock::V4);
            for (int i = 0; i < (b.Kind == CinepakBlock::V4 ? 4 : 1); ++i) image += char(b.Index[i]);
        }
        body += Chunk(S.Image << 8, image);
        std::string h;
        Put16(h, S.Image == kCinepakInter ? 0x1100 : 0x1000);
        Put16(h, int(12 + body.size()));
        Put16(h, Top), Put16(h, 0), Put16(h, Top + S.Height), Put16(h, W);
        return h + body;
    }

    int W, H;
    bool Grey;
    std::vector<Books> Held; // by strip, what the decoder holds
};

// A paletted stream's colour table as its stream format carries it: blue,
// green, red and a zero byte an entry.
inline std::string CinepakColourTable(const std::vector<TRGB>& Palette) {
    std::string s;
    for (const TRGB& c : Palette) s += std::string{char(c.B), char(c.G), char(c.R), '\0'};
    return s;
}

// Draws Frame over Picture (Width wide, rows top first) as the codebooks say,
// each block cut to its strip and to the picture; with a Palette (256
// entries) the vectors' values are its indexes.
inline void CinepakDraw(std::vector<TRGB>& Picture, int Width, const CinepakFrame& Frame,
                        const std::vector<TRGB>* Palette = nullptr) {
    const int height = int(Picture.size()) / Width;
    int top = 0;
    for (const CinepakStrip& s : Frame.Strips) {
        size_t b = 0;
        for (int y = top; y < top + s.Height; y += 4)
            for (int x = 0; x < Width; x += 4) {
                const CinepakBlock& block = s.Blocks.at(b++);
                if (block.Kind == CinepakBlock::Skip) continue;
                for (int r = 0; r < 4 && y + r < std::min(height, top + s.Height); ++r)
                    for (int c = 0; c < 4 && x + c < Width; ++c) {
                        const int q = (r / 2) * 2 + c / 2;
                        const CinepakVector& v =
                            block.Kind == CinepakBlock::V1 ? s.V1[block.Index[0]] : s.V4[block.Index[q]];
                        const int k = block.Kind == CinepakBlock::V1 ? q : (r % 2) * 2 + c % 2;
                        Picture[size_t(y + r) * size_t(Width) + size_t(x + c)] =
                            Palette ? Palette->at(v.Y[k]) : CinepakRGB(v.Y[k], v.U, v.V);
                    }
            }
        top += s.Height;
    }
}

// A codebook of random vectors; U even, so that u/2 needs no rounding.
inline CinepakBook CinepakRandomBook(uint32_t& Seed, bool Luma) {
    CinepakBook book;
    for (CinepakVector& v : book) {
        for (uint8_t& y : v.Y) y = uint8_t(NextRandom(Seed));
        if (!Luma) v.U = int8_t(int(NextRandom(Seed) % 61) * 2 - 60), v.V = int8_t(int(NextRandom(Seed) % 121) - 60);
    }
    return book;
}

// Blocks of a Width x Height strip: V4 about one in V4OneIn, skips (inter
// strips) about one in SkipOneIn, V1 otherwise; indexes at random.
inline std::vector<CinepakBlock> CinepakRandomBlocks(uint32_t& Seed, int Width, int Height, int V4OneIn,
                                                     int SkipOneIn = 0) {
    std::vector<CinepakBlock> blocks(size_t((Width + 3) / 4) * size_t((Height + 3) / 4));
    for (CinepakBlock& b : blocks) {
        const uint32_t r = NextRandom(Seed);
        b.Kind = SkipOneIn && r % uint32_t(SkipOneIn) == 0      ? CinepakBlock::Skip
                 : V4OneIn && (r >> 8) % uint32_t(V4OneIn) == 0 ? CinepakBlock::V4
                                                                : CinepakBlock::V1;
        for (uint8_t& i : b.Index) i = uint8_t(NextRandom(Seed));
    }
    return blocks;
}

} // namespace tess::test::avi
