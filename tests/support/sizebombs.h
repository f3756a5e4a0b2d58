#pragma once
// Size bombs: small files whose headers declare images far larger than their
// data could ever fill, one builder per format, made by the tests and the
// benchmarks rather than kept as files. Each returns the whole file.

#include "imaging/core/bitmap.h"
#include "imaging/formats/jpeg.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/stream.h"
#include "tests/support/bytewriter.h"
#include "tests/support/rawsynth.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess::test::bombs {

using Bytes = std::vector<uint8_t>;

// A little-endian TIFF: Strip right after the header as the only strip, then
// one directory for Width x Height pixels of Samples samples of Bits each.
inline Bytes Tiff(uint32_t Width, uint32_t Height, uint16_t Bits, uint16_t Compression, const Bytes& Strip,
                  uint16_t Samples = 3) {
    ByteWriter w(false);
    w.Put({'I', 'I', 42, 0});
    const uint32_t ifd = uint32_t(8 + (Strip.size() + 1) / 2 * 2);
    w.U32(ifd);
    w.Put(Strip);
    if (Strip.size() % 2) w.U8(0);
    struct Entry {
        uint16_t Tag, Type;
        uint32_t Count, Value;
    };
    const uint32_t bitsAt = ifd + 2 + 9 * 12 + 4;
    const Entry entries[] = {
        {256, 4, 1, Width},
        {257, 4, 1, Height},
        {258, 3, Samples, Samples <= 2 ? uint32_t(Bits) | (Samples == 2 ? uint32_t(Bits) << 16 : 0) : bitsAt},
        {259, 3, 1, Compression},
        {262, 3, 1, Samples >= 3 ? 2u : 1u},
        {273, 4, 1, 8},
        {277, 3, 1, Samples},
        {278, 4, 1, Height},
        {279, 4, 1, uint32_t(Strip.size())},
    };
    w.U16(uint16_t(std::size(entries)));
    for (const Entry& e : entries) {
        w.U16(e.Tag);
        w.U16(e.Type);
        w.U32(e.Count);
        w.U32(e.Value);
    }
    w.U32(0);
    if (Samples > 2)
        for (int i = 0; i < Samples; ++i) w.U16(Bits);
    return w.Bytes;
}

// An RGB Photoshop file without colour data, resources or layers whose merged
// image holds DataBytes bytes (rows, or for run lengths the start of the row
// table) after its compression field.
inline Bytes Psd(uint32_t Width, uint32_t Height, uint16_t Depth, uint16_t Compression, size_t DataBytes) {
    ByteWriter w(true);
    w.Put({'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0});
    w.U16(3);
    w.U32(Height);
    w.U32(Width);
    w.U16(Depth);
    w.U16(3);
    w.U32(0);
    w.U32(0);
    w.U32(0);
    w.U16(Compression);
    for (size_t i = 0; i < DataBytes; ++i) w.U8(Compression == 1 ? 0 : 0x80);
    return w.Bytes;
}

// An 8-bit run-length BMP whose data is one end-of-bitmap code.
inline Bytes BmpRle8(int32_t Width, int32_t Height) {
    ByteWriter w(false);
    const uint32_t dataAt = 14 + 40 + 1024;
    w.Put({'B', 'M'});
    w.U32(dataAt + 2);
    w.U32(0);
    w.U32(dataAt);
    w.U32(40);
    w.U32(uint32_t(Width));
    w.U32(uint32_t(Height));
    w.U16(1);
    w.U16(8);
    w.U32(1); // RLE8
    w.U32(2);
    w.U32(2835);
    w.U32(2835);
    w.U32(256);
    w.U32(0);
    for (int i = 0; i < 256; ++i) w.Put({uint8_t(i), uint8_t(i), uint8_t(i), 0});
    w.Put({0, 1});
    return w.Bytes;
}

// A real 8 x 8 baseline JPEG whose frame header is made to declare Width x
// Height; empty when the writer made no frame header.
inline Bytes Jpeg(uint16_t Width, uint16_t Height) {
    TRDBitmap image(8, 8, rd24RGB);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x) image.GetScanline(y)[x] = uint8_t(x * 10 + y * 7);
    TIOParamsVals params(nullptr);
    TMemoryStream out;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    RDWriteJPEGStream(&out, &image, params, progress);
    const auto* p = static_cast<const uint8_t*>(out.GetMemory());
    Bytes jpeg(p, p + out.GetSize());
    for (size_t at = 2; at + 9 <= jpeg.size(); ++at) {
        if (jpeg[at] != 0xFF || jpeg[at + 1] != 0xC0) continue;
        jpeg[at + 5] = uint8_t(Height >> 8), jpeg[at + 6] = uint8_t(Height);
        jpeg[at + 7] = uint8_t(Width >> 8), jpeg[at + 8] = uint8_t(Width);
        return jpeg;
    }
    return {};
}

// A camera file of the CIFF kind that the camera identification knows, with
// Preview as its embedded JPEG.
inline Bytes CiffCarrying(const Bytes& Preview) {
    static rawsynth::Heap image{{rawsynth::Record{0x1031, rawsynth::U16s(false, {0, 1896, 1440, 0})}}};
    Bytes make;
    for (char c : std::string("Canon\0Canon PowerShot Pro90 IS", 30)) make.push_back(uint8_t(c));
    make.push_back(0);
    rawsynth::Heap root{{rawsynth::Record{0x080A, make}, rawsynth::Record{0x2008, Preview},
                         rawsynth::Record{0x300A, {}, false, &image}}};
    return rawsynth::CiffFile(false, root);
}

// The bombs of every reader, each declaring Side x Side pixels.
struct Bomb {
    const char* Name;
    Bytes File;
    int32_t FileType; // the reader's file type
};
inline std::vector<Bomb> AllBombs(uint32_t Side) {
    const uint16_t side16 = uint16_t(Side);
    return {
        {"TIFF, 8-bit RGB, one 64-byte strip", Tiff(Side, Side, 8, 1, Bytes(64, 0x55)), 1},
        {"TIFF, 16-bit RGB, one 64-byte strip", Tiff(Side, Side, 16, 1, Bytes(64, 0x55)), 1},
        {"TIFF, LZW, a 3-byte strip", Tiff(Side, Side, 8, 5, Bytes{0x80, 0x00, 0x00}), 1},
        {"TIFF, PackBits, runs of 128", Tiff(Side, Side, 8, 32773, Bytes{0x81, 0x00, 0x81, 0x00}), 1},
        {"TIFF, deflate, a few bytes", Tiff(Side, Side, 8, 8, Bytes{0x78, 0x9C, 0x03, 0x00}), 1},
        {"TIFF, Group 4, one byte", Tiff(Side, Side, 1, 4, Bytes{0x80}, 1), 1},
        {"PSD, raw, 8-bit", Psd(Side, Side, 8, 0, 32), 24},
        {"PSD, raw, 16-bit", Psd(Side, Side, 16, 0, 32), 24},
        {"PSD, run lengths, 16-bit", Psd(Side, Side, 16, 1, 64), 24},
        {"JPEG, frame header patched", Jpeg(side16, side16), 3},
        {"camera file carrying the JPEG", CiffCarrying(Jpeg(side16, side16)), 20},
        {"BMP RLE8, one end-of-bitmap code", BmpRle8(int32_t(Side), int32_t(Side)), 5},
    };
}

} // namespace tess::test::bombs
