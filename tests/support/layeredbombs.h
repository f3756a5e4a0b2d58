#pragma once
// Photoshop and PNG files that repeat a structure many times (layers, image
// resources, run-length rows, compressed text chunks): each cheap on its own,
// built by the tests rather than kept as files. Each returns the whole file.

#include "imaging/core/bitmap.h"
#include "imaging/formats/jpeg.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/stream.h"
#include "tests/support/bytewriter.h"
#include "tests/support/sizebombs.h"

#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tess::test::bombs {

using LayeredBytes = std::vector<uint8_t>;

// A raw merged image of Width x Height, every sample Value.
inline void PsdRawMerged(ByteWriter& W, uint32_t Width, uint32_t Height, uint8_t Value) {
    W.U16(0);
    W.Put(LayeredBytes(size_t(Width) * Height * 3, Value));
}

// Layers layers of Side x Side at the corner, each of raw red, green and blue
// channels whose samples tell the layer (its index, modulo 251) over a raw
// merged image of the same size. At most 32767 layers.
inline LayeredBytes PsdOfLayersAtTheCorner(size_t Layers, uint32_t Side) {
    const uint32_t channel = 2 + Side * Side;
    ByteWriter records(true);
    records.U16(uint16_t(Layers));
    for (size_t i = 0; i < Layers; ++i)
        PsdLayerRecord(records, 0, 0, int32_t(Side), int32_t(Side), {channel, channel, channel});
    for (size_t i = 0; i < Layers; ++i)
        for (int c = 0; c < 3; ++c) {
            records.U16(0);
            records.Put(LayeredBytes(size_t(Side) * Side, uint8_t(i % 251 + c)));
        }
    records.Align2();
    ByteWriter w(true);
    PsdHead(w, Side, Side);
    w.U32(uint32_t(4 + records.Size()));
    w.U32(uint32_t(records.Size()));
    w.Put(records.Bytes);
    PsdRawMerged(w, Side, Side, 7);
    return w.Bytes;
}

// A baseline JPEG of Width x Height, as the library writes it: noise from
// Seed, or one grey all over when Seed is 0.
inline LayeredBytes TestJpeg(int Width, int Height, uint32_t Seed) {
    TRDBitmap image(Width, Height, rd24RGB);
    uint32_t state = Seed;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < 3 * Width; ++x) {
            state = state * 1664525u + 1013904223u;
            image.GetScanline(y)[x] = Seed ? uint8_t(state >> 24) : 128;
        }
    return JpegOf(image);
}

// A 1 x 1 Photoshop file whose resources are those given (id, data), in turn.
inline LayeredBytes PsdOfResources(const std::vector<std::pair<uint16_t, LayeredBytes>>& Resources) {
    ByteWriter resources(true);
    for (const auto& [id, data] : Resources) PsdResource(resources, id, data);
    ByteWriter w(true);
    PsdHead(w, 1, 1, resources.Bytes);
    w.U32(0); // no layers
    PsdRawMerged(w, 1, 1, 9);
    return w.Bytes;
}

// A 1 x 1 Photoshop file of Count thumbnail resources, each the JPEG given (of
// Width x Height), and a resolution resource after them.
inline LayeredBytes PsdOfThumbnails(size_t Count, const LayeredBytes& Jpeg, uint32_t Width, uint32_t Height) {
    std::vector<std::pair<uint16_t, LayeredBytes>> resources(Count, {1036, PsdThumbnailData(Jpeg, Width, Height)});
    ByteWriter resolution(true);
    for (uint32_t v : {300u << 16, 0x00010001u, 300u << 16, 0x00010001u}) resolution.U32(v);
    resources.push_back({1005, resolution.Bytes});
    return PsdOfResources(resources);
}

// A Width x Height RGB Photoshop file whose merged image is run lengths of two
// bytes a row (a run of 128 zeros): the row table is paid for, the rows are not.
inline LayeredBytes PsdOfShortRuns(uint32_t Width, uint32_t Height) {
    ByteWriter w(true);
    PsdHead(w, Width, Height);
    w.U32(0);
    w.U16(1);
    for (size_t i = 0; i < size_t(Height) * 3; ++i) w.U16(2);
    for (size_t i = 0; i < size_t(Height) * 3; ++i) w.Put({0x81, 0});
    return w.Bytes;
}

// A Width x Height RGB Photoshop file of one Side x Side layer at (X, Y),
// away from the corner, so that a layered load gives it a base of the
// picture's size; an XMP resource of Padding bytes comes first.
inline LayeredBytes PsdOfOneLayerAt(uint32_t Width, uint32_t Height, int32_t X, int32_t Y, uint32_t Side,
                                    size_t Padding) {
    ByteWriter resources(true);
    if (Padding > 0) PsdResource(resources, 1060, LayeredBytes(Padding, 'x'));
    ByteWriter records(true);
    records.U16(1);
    PsdLayerRecord(records, X, Y, X + int32_t(Side), Y + int32_t(Side),
                   {2 + Side * Side, 2 + Side * Side, 2 + Side * Side});
    for (int c = 0; c < 3; ++c) {
        records.U16(0);
        records.Put(LayeredBytes(size_t(Side) * Side, uint8_t(100 + c)));
    }
    records.Align2();
    ByteWriter w(true);
    PsdHead(w, Width, Height, resources.Bytes);
    w.U32(uint32_t(4 + records.Size()));
    w.U32(uint32_t(records.Size()));
    w.Put(records.Bytes);
    w.U16(1); // the merged image's runs, cut short: a layered load does not read them
    return w.Bytes;
}

inline LayeredBytes Deflated(const std::string& Text) {
    LayeredBytes packed(compressBound(uLong(Text.size())));
    uLongf size = uLongf(packed.size());
    compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(Text.data()), uLong(Text.size()), 9);
    packed.resize(size);
    return packed;
}

// A 1 x 1 grey PNG whose header is followed by Texts compressed text chunks,
// each of Letters letters "a" under the keyword "Comment": zTXt, or iTXt
// chunks when International.
inline LayeredBytes PngOfCompressedTexts(size_t Texts, size_t Letters, bool International = false) {
    ByteWriter png(true);
    PngHead(png, 1, 1, false);
    ByteWriter text(true);
    text.Text("Comment");
    if (International) text.Put({1, 0, 0, 0}); // compressed, deflate, no language, no translated keyword
    else text.U8(0);
    text.Put(Deflated(std::string(Letters, 'a')));
    for (size_t i = 0; i < Texts; ++i) PngChunk(png, International ? "iTXt" : "zTXt", text.Bytes);
    PngChunk(png, "IDAT", Deflated(std::string(2, '\0')));
    PngChunk(png, "IEND", {});
    return png.Bytes;
}

} // namespace tess::test::bombs
