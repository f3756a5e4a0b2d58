#pragma once
// Layer and object files that repeat one structure: layers of raw bitmap
// records (plain or deflated), layers padded after their picture's end, many
// layers of one small picture, and object files of many empty picture slots.
// Each builder returns the whole file.

#include "imaging/core/rawbitmapstream.h"
#include "tests/support/bytewriter.h"
#include "tests/support/sizebombs.h"

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace tess::test::bombs {

// The raw bitmap record's header for Width x Height of Format (no palette,
// rows aligned to 32 bits), as TRDBitmap::SaveRawToStream writes it.
inline Bytes RawRecordHeader(uint32_t Width, uint32_t Height, TRDPixelFormat Format) {
    ByteWriter w(false);
    w.Put(Bytes(RDRawBitmapSignature, RDRawBitmapSignature + 12));
    w.U32(0); // version
    w.U32(0); // no palette
    w.U32(Width);
    w.U32(Height);
    w.Put({uint8_t(Format), 0});
    w.U32(0);            // colours used
    w.Put(Bytes(16, 0)); // black and white levels
    w.Put(Bytes(16, 0)); // channel offsets
    w.U8(0);             // offsets off
    w.U32(0);            // display contrast
    w.U32(32);           // row alignment in bits
    return w.Bytes;
}

// The bytes of one row of Width pixels of Format, aligned to 32 bits.
inline size_t RawRowBytes(uint32_t Width, TRDPixelFormat Format) {
    return (size_t(Width) * RDFormatBitsPerPixel[Format] + 31) / 32 * 4;
}

// A whole raw record of zero rows and no alpha channel.
inline Bytes RawRecord(uint32_t Width, uint32_t Height, TRDPixelFormat Format) {
    Bytes r = RawRecordHeader(Width, Height, Format);
    r.resize(r.size() + RawRowBytes(Width, Format) * Height + 1, 0);
    return r;
}

// The same record deflated (zlib), its zero rows streamed through the
// compressor so that a record of gigabytes is never held.
inline Bytes DeflatedRawRecord(uint32_t Width, uint32_t Height, TRDPixelFormat Format) {
    z_stream z{};
    deflateInit(&z, 9);
    Bytes out;
    const Bytes header = RawRecordHeader(Width, Height, Format);
    const Bytes zeros(1 << 20, 0);
    uint8_t buffer[1 << 16];
    auto feed = [&](const uint8_t* Data, size_t Size, int Flush) {
        z.next_in = const_cast<uint8_t*>(Data);
        z.avail_in = uInt(Size);
        do {
            z.next_out = buffer;
            z.avail_out = sizeof buffer;
            deflate(&z, Flush);
            out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    };
    feed(header.data(), header.size(), Z_NO_FLUSH);
    // The rows and the alpha flag, all zero.
    for (uint64_t left = uint64_t(RawRowBytes(Width, Format)) * Height + 1; left > 0;) {
        const size_t n = size_t(std::min<uint64_t>(left, zeros.size()));
        left -= n;
        feed(zeros.data(), n, left == 0 ? Z_FINISH : Z_NO_FLUSH);
    }
    deflateEnd(&z);
    return out;
}

// A layers stream of Encoding whose layer I has the image Images[RecordImage[I]],
// each image stored as the stream stores it for a negative encoding (its
// length, then the record) or as it is for a file type.
inline Bytes LayersFileOf(int32_t Encoding, const std::vector<LayerRecord>& Records,
                          const std::vector<size_t>& RecordImage, const std::vector<Bytes>& Images) {
    std::vector<Bytes> stored;
    for (const Bytes& image : Images) {
        if (Encoding >= 0) {
            stored.push_back(image);
            continue;
        }
        ByteWriter w(false);
        w.U32(uint32_t(image.size()));
        w.Put(image);
        stored.push_back(w.Bytes);
    }
    Bytes file = LayersFile(Records, RecordImage, stored);
    for (int k = 0; k < 4; ++k) file[17 + size_t(k)] = uint8_t(uint32_t(Encoding) >> (8 * k));
    return file;
}

// Count layers, each with an image of its own made by Image(I).
inline Bytes LayersOfImages(int32_t Encoding, size_t Count, const std::function<Bytes(size_t)>& Image) {
    std::vector<size_t> order(Count);
    std::vector<Bytes> images;
    images.reserve(Count);
    for (size_t i = 0; i < Count; ++i) order[i] = i, images.push_back(Image(i));
    return LayersFileOf(Encoding, std::vector<LayerRecord>(Count), order, images);
}

// A Side x Side bitmap file of 4-bit runs whose data is only its end: a
// picture no run covers, 120 bytes whatever its size.
inline Bytes EmptyRunsBitmap(uint32_t Side) {
    ByteWriter rle(false);
    rle.Text("BM", false);
    for (uint32_t v : {120u, 0u, 14u + 40u + 64u, 40u, Side, Side}) rle.U32(v);
    rle.U16(1);
    rle.U16(4);
    for (uint32_t v : {2u, 2u, 2835u, 2835u, 16u, 0u}) rle.U32(v);
    for (int i = 0; i < 16; ++i) rle.U32(uint32_t(i * 0x111111));
    rle.Put({0, 1});
    return rle.Bytes;
}

// A vector objects file (RDV) of Slots shared-picture slots that no picture
// fills (a count of 0 each), and no objects.
inline Bytes EmptySlotsObjectsFile(size_t Slots) {
    Bytes file = ObjectsFile({});
    ByteWriter slots(false);
    slots.PadTo(Slots * 4);
    // The slot count is the last field before the object block.
    const size_t countAt = 16;
    for (int k = 0; k < 4; ++k) file[countAt + size_t(k)] = uint8_t(uint32_t(Slots) >> (8 * k));
    file.insert(file.begin() + countAt + 4, slots.Bytes.begin(), slots.Bytes.end());
    const uint32_t length = uint32_t(file.size());
    for (int k = 0; k < 4; ++k) file[4 + size_t(k)] = uint8_t(length >> (8 * k));
    return file;
}

} // namespace tess::test::bombs
