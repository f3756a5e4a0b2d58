#pragma once
// GIF files of many blocks: animations of plain pictures, coded by our own
// LZW encoder (a square moving over a screen, frames of one colour each or of
// a repeated pattern, every frame over the whole screen, as a tool that
// writes each frame whole makes them), and comments of many sub-blocks. Made by the tests and the
// benchmarks of the GIF reader.

#include "imaging/formats/giflzw.h"
#include "platform/sys/stream.h"
#include "tests/support/bytewriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace tess::test::gifs {

using Bytes = std::vector<uint8_t>;
using Colour = std::array<uint8_t, 3>; // red, green, blue

// Frames of the whole Width x Height screen over a global map of Map's colours
// (2, 4, ... 256 of them); Paint(F, Indexes) fills frame F's indexes row by
// row. Every frame is disposed of as Disposal says, and index Transparent is
// transparent (-1: none).
template <class PaintFn>
Bytes Animation(uint16_t Width, uint16_t Height, int Frames, const std::vector<Colour>& Map, PaintFn&& Paint,
                int Disposal = 1, int Transparent = -1) {
    int bits = 1;
    while ((size_t(1) << bits) < Map.size()) ++bits;
    ByteWriter w(false);
    w.Text("GIF89a", false);
    w.U16(Width);
    w.U16(Height);
    w.Put({uint8_t(0x80 | (bits - 1) << 4 | (bits - 1)), 0, 0});
    for (size_t i = 0; i < (size_t(1) << bits); ++i)
        for (uint8_t c : i < Map.size() ? Map[i] : Colour{}) w.U8(c);
    std::vector<uint8_t> indexes(size_t(Width) * Height);
    for (int f = 0; f < Frames; ++f) {
        Paint(f, indexes.data());
        w.Put({0x21, 0xF9, 4, uint8_t(Disposal << 2 | (Transparent >= 0 ? 1 : 0)), 4, 0,
               uint8_t(std::max(Transparent, 0)), 0});
        w.Put({0x2C, 0, 0, 0, 0});
        w.U16(Width);
        w.U16(Height);
        w.U8(0);
        TMemoryStream lzw;
        GIFLZWCompress(&lzw, Height, Width, false, indexes.data(), bits);
        const auto* data = static_cast<const uint8_t*>(lzw.GetMemory());
        w.Put(Bytes(data, data + lzw.GetSize()));
    }
    w.U8(0x3B);
    return w.Bytes;
}

// A Square x Square square of index 1 moving over a Side x Side screen of
// index 0, a few pixels a frame along the diagonal and back.
inline Bytes MovingSquare(uint16_t Side, int Frames, int Square, const std::vector<Colour>& Map) {
    return Animation(Side, Side, Frames, Map, [&](int F, uint8_t* Indexes) {
        const int span = Side - Square, at = (F * 7) % (2 * span), corner = at < span ? at : 2 * span - at;
        std::fill(Indexes, Indexes + size_t(Side) * Side, 0);
        for (int y = corner; y < corner + Square; ++y)
            std::fill(Indexes + size_t(y) * Side + corner, Indexes + size_t(y) * Side + corner + Square, 1);
    });
}

// Frames of one colour each, the next of the 256 in turn.
inline Bytes SolidFrames(uint16_t Side, int Frames) {
    std::vector<Colour> map(256);
    for (int i = 0; i < 256; ++i) map[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
    return Animation(Side, Side, Frames, map, [&](int F, uint8_t* Indexes) {
        std::fill(Indexes, Indexes + size_t(Side) * Side, uint8_t(F % 256));
    });
}

// Frames of runs of a few pixels over 200 colours, dithered by chance: what a
// reduced photograph looks like, and the most codes LZW reads for its pixels.
inline Bytes DitheredFrames(uint16_t Side, int Frames) {
    std::vector<Colour> map(256);
    for (int i = 0; i < 256; ++i) map[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
    uint32_t seed = 7;
    return Animation(Side, Side, Frames, map, [&](int F, uint8_t* Indexes) {
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) {
                seed = seed * 1664525u + 1013904223u;
                Indexes[size_t(y) * Side + x] = uint8_t((x / 7 + y / 5 + F + (seed >> 30)) % 200);
            }
    });
}

// Frames of the whole Side x Side screen whose indexes (0 .. 3) repeat
// Pattern, as cheap to code as LZW allows (a few KB a megapixel), each
// disposed of as Disposal says, index Transparent transparent (-1: none).
// "0010110" with index 1 transparent mixes every run of eight pixels: the
// costliest frame to draw for its data. The frame is coded once and repeated.
inline Bytes PatternFrames(uint16_t Side, int Frames, const std::vector<uint8_t>& Pattern, int Disposal,
                           int Transparent) {
    const std::vector<Colour> map = {{255, 255, 255}, {200, 30, 30}, {30, 30, 200}, {0, 0, 0}};
    const Bytes one = Animation(
        Side, Side, 1, map,
        [&](int, uint8_t* Indexes) {
            for (size_t i = 0; i < size_t(Side) * Side; ++i) Indexes[i] = Pattern[i % Pattern.size()];
        },
        Disposal, Transparent);
    // The header and a map of four colours, the frame's blocks, the trailer.
    const size_t header = 13 + 3 * 4;
    Bytes file(one.begin(), one.begin() + long(header));
    file.reserve(header + (one.size() - header - 1) * size_t(std::max(Frames, 0)) + 1);
    for (int f = 0; f < Frames; ++f) file.insert(file.end(), one.begin() + long(header), one.end() - 1);
    file.push_back(0x3B);
    return file;
}

// A 4 x 4 frame after Lines comment sub-blocks of one character each,
// PerComment of them to a comment extension.
inline Bytes CommentSubBlocks(size_t Lines, size_t PerComment) {
    ByteWriter w(false);
    w.Text("GIF89a", false);
    w.Put({4, 0, 4, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    for (size_t done = 0; done < Lines;) {
        w.Put({0x21, 0xFE});
        for (size_t k = 0; k < PerComment && done < Lines; ++k, ++done) w.Put({1, uint8_t('a' + done % 26)});
        w.U8(0);
    }
    // Codes of 3 bits: clear (4), index 0, end (5).
    w.Put({0x2C, 0, 0, 0, 0, 4, 0, 4, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B});
    return w.Bytes;
}

} // namespace tess::test::gifs
