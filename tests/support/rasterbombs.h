#pragma once
// Hostile single pictures and metadata, one builder per shape, each repeating
// its structure Count times: many tiny structures, a value declared huge,
// padding after the picture's end, values named many times over. Made by the
// tests (and written out by hand for timing in a fresh process) rather than
// kept as files. Each returns the whole file.

#include "imaging/core/bitmap.h"
#include "imaging/core/tiffdirectory.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "platform/sys/stream.h"
#include "tests/support/bytewriter.h"
#include "tests/support/sizebombs.h"
#include "tests/support/tiffbuilder.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tess::test::rasterbombs {

using Bytes = std::vector<uint8_t>;
using bombs::Bmp8;

// 20000 x 20000 in Count runs of one pixel each (many tiny structures).
inline Bytes BmpTinyRuns(size_t Count) {
    Bytes runs;
    for (size_t i = 0; i < Count; ++i) runs.insert(runs.end(), {1, uint8_t(i)});
    return Bmp8(20000, 20000, 1, runs);
}

// 20000 x 20000 whose runs end at once, followed by Count bytes of padding.
inline Bytes BmpPaddedRuns(size_t Count) {
    Bytes runs = {0, 1};
    runs.resize(2 + Count, 0);
    return Bmp8(20000, 20000, 1, runs);
}

// 400 x Count rows, each ended at once: the runs skip every pixel.
inline Bytes BmpRowEnds(size_t Count) {
    Bytes runs;
    for (size_t i = 0; i < Count; ++i) runs.insert(runs.end(), {0, 0});
    return Bmp8(400, int32_t(Count), 1, runs);
}

// 24-bit, 20000 x 20000 declared over Count bytes of rows.
inline Bytes BmpDeclaredHuge(size_t Count) { return Bmp8(20000, 20000, 0, Bytes(Count, 0x40), 24); }

// A valid picture: 4080 x Count rows, each sixteen runs of 255 pixels.
inline Bytes BmpFlatRuns(size_t Count) {
    Bytes runs;
    for (size_t r = 0; r < Count; ++r) {
        for (int k = 0; k < 16; ++k) runs.insert(runs.end(), {255, uint8_t(r + k)});
        runs.insert(runs.end(), {0, 0});
    }
    return Bmp8(4080, int32_t(Count), 1, runs);
}

// A TGA header of Type (2 true colour, 3 grey, 10 and 11 their run-length
// forms), Width x Height of Depth bits, then Data.
inline Bytes Tga(uint8_t Type, uint16_t Width, uint16_t Height, uint8_t Depth, const Bytes& Data,
                 uint16_t MapLength = 0, uint8_t MapEntryBits = 0) {
    ByteWriter w(false);
    w.U8(0);
    w.U8(MapLength ? 1 : 0);
    w.U8(Type);
    w.U16(0);
    w.U16(MapLength);
    w.U8(MapEntryBits);
    w.U16(0);
    w.U16(0);
    w.U16(Width);
    w.U16(Height);
    w.U8(Depth);
    w.U8(0x20);
    w.Put(Data);
    return w.Bytes;
}

// The rows of 65535 pixels that 64 pixels a byte of Bytes make: as large a
// picture as a run-length packet of 128 pixels for two bytes could code.
inline uint16_t TgaRowsFor(size_t Bytes) { return uint16_t(std::clamp<size_t>(64 * Bytes / 65535, 1, 65535)); }

// Grey in Count run-length packets of one pixel each.
inline Bytes TgaTinyPackets(size_t Count) {
    Bytes packets;
    for (size_t i = 0; i < Count; ++i) packets.insert(packets.end(), {0, uint8_t(i)});
    return Tga(11, 65535, TgaRowsFor(packets.size()), 8, packets);
}

// Run-length colour whose data are Count bytes of zeros.
inline Bytes TgaZeroPadding(size_t Count) { return Tga(10, 65535, TgaRowsFor(Count), 24, Bytes(Count, 0)); }

// Colour declared over Count bytes of rows.
inline Bytes TgaDeclaredHuge(size_t Count) { return Tga(2, 65535, TgaRowsFor(Count), 24, Bytes(Count, 0x40)); }

// A 1 x 1 colour-mapped picture whose map declares Count entries of an unknown
// layout of 32 bytes each, none of them in the file.
inline Bytes TgaMapPastTheEnd(size_t Count) { return Tga(1, 1, 1, 8, {}, uint16_t(Count), 255); }

// A 1 x 1 grey PNM after Count empty comments.
inline Bytes PnmComments(size_t Count) {
    std::string text = "P5\n";
    for (size_t i = 0; i < Count; ++i) text += "#\n";
    text += "1 1\n255\n";
    text += char(0x80);
    return Bytes(text.begin(), text.end());
}

// Colour declared over Count bytes of zeros, 8 pixels a byte (as many as P4 codes).
inline Bytes PnmDeclaredHuge(size_t Count) {
    const std::string head = "P6 20000 " + std::to_string(std::max<size_t>(1, 8 * Count / 20000)) + " 255\n";
    Bytes file(head.begin(), head.end());
    file.resize(file.size() + Count, 0);
    return file;
}

// ASCII samples whose data are Count spaces, 8 pixels declared a byte.
inline Bytes PnmSpaces(size_t Count) {
    const std::string head = "P3 10000 " + std::to_string(std::max<size_t>(1, 8 * Count / 10000)) + " 255\n";
    Bytes file(head.begin(), head.end());
    file.resize(file.size() + Count, ' ');
    return file;
}

// 20000 x 20000 wireless bitmap over Count bytes of rows.
inline Bytes WbmpDeclaredHuge(size_t Count) {
    Bytes file = {0, 0, 0x81, 0x9C, 0x20, 0x81, 0x9C, 0x20}; // 20000 each side
    file.resize(file.size() + Count, 0xAA);
    return file;
}

// Image saved through the component as FileType, its parameters set by Set
// first: the file's bytes, none when the save failed.
inline Bytes SavedThrough(TRDBitmap& Image, int32_t FileType, const std::function<void(TIOParamsVals&)>& Set = {}) {
    TMemoryStream out;
    TRododUzIO io(nullptr);
    io.GetRDBitmap()->Assign(&Image);
    if (Set) Set(*io.Params);
    io.SaveToStream(&out, FileType);
    if (io.Aborting) return {};
    const auto* p = static_cast<const uint8_t*>(out.GetMemory());
    return Bytes(p, p + out.GetSize());
}

// A real 16 x 16 JPEG 2000 codestream with Count comment segments in its main
// header, after the size segment.
inline Bytes J2kComments(size_t Count) {
    TRDBitmap image(16, 16, rd24RGB);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            reinterpret_cast<TRGB*>(image.GetScanline(y))[x] = TRGB{uint8_t(16 * x), uint8_t(16 * y), 77};
    Bytes code = SavedThrough(image, 14);
    if (code.size() < 6) return {};
    const size_t afterSize = 4 + (size_t(code[4]) << 8 | code[5]);
    Bytes comments;
    for (size_t i = 0; i < Count; ++i) comments.insert(comments.end(), {0xFF, 0x64, 0, 5, 0, 1, 'x'});
    code.insert(code.begin() + long(afterSize), comments.begin(), comments.end());
    return code;
}

// A real 16 x 16 JP2 file with Count empty boxes of its own after its file type box.
inline Bytes Jp2Boxes(size_t Count) {
    TRDBitmap image(16, 16, rd24RGB);
    image.Fill(0x405060);
    Bytes file = SavedThrough(image, 13);
    if (file.size() < 20) return {};
    const size_t afterType = 12 + (size_t(file[12]) << 24 | size_t(file[13]) << 16 | size_t(file[14]) << 8 | file[15]);
    Bytes boxes;
    for (size_t i = 0; i < Count; ++i) boxes.insert(boxes.end(), {0, 0, 0, 8, 'f', 'r', 'e', 'e'});
    file.insert(file.begin() + long(afterType), boxes.begin(), boxes.end());
    return file;
}

// An 8 x 8 grey TIFF whose first directory carries Extra more entries of an
// unknown tag before its own, as Add adds them.
template <typename AddFn>
Bytes TiffWith(AddFn&& Add) {
    TiffBuilder b(false);
    auto& first = b.AddIFD();
    first.Short(256, {8}).Short(257, {8}).Short(258, {8}).Short(262, {1}).Long(273, {0}).Long(279, {64});
    first.Undefined(65000, Bytes(64, 0x80));
    Add(b, first);
    Bytes file = b.Build();
    b.SetValue(file, 0, 273, uint32_t(b.ValuePosition(0, 65000)));
    return file;
}

// IPTC datasets of no data, Count of them.
inline Bytes TiffIptcDatasets(size_t Count) {
    Bytes iptc;
    for (size_t i = 0; i < Count; ++i) iptc.insert(iptc.end(), {0x1C, 2, 120, 0, 0});
    return TiffWith([&](TiffBuilder&, TiffBuilder::IFD& D) { D.Undefined(33723, iptc); });
}

// An EXIF directory whose maker note is a directory of 256 entries, each
// naming the same Count bytes of the file.
inline Bytes TiffMakerNoteRepeats(size_t Count) {
    TiffBuilder b(false);
    auto& first = b.AddIFD();
    first.Short(256, {8}).Short(257, {8}).Short(258, {8}).Short(262, {1}).Long(273, {0}).Long(279, {64});
    first.Undefined(65000, Bytes(64, 0x80)).Long(34665, {0});
    auto& exif = b.AddIFD();
    ByteWriter note(false);
    note.U16(256);
    for (int i = 0; i < 256; ++i) {
        note.U16(uint16_t(1 + i));
        note.U16(rdtUNDEFINED);
        note.U32(uint32_t(Count));
        note.U32(0); // patched: every value at the block
    }
    exif.Undefined(37500, note.Bytes);
    Bytes file = b.Build();
    // The exif directory is chained after the first by the builder: unchain it
    // and name it from the first one's EXIF entry instead.
    b.SetNext(file, 0, 0);
    b.SetValue(file, 0, 34665, uint32_t(b.IFDPosition(1)));
    b.SetValue(file, 0, 273, uint32_t(b.ValuePosition(0, 65000)));
    const size_t block = file.size(), noteAt = b.ValuePosition(1, 37500);
    file.resize(block + Count, 0x5A);
    ByteWriter patch(false);
    for (int i = 0; i < 256; ++i) {
        ByteWriter value(false);
        value.U32(uint32_t(block));
        std::copy(value.Bytes.begin(), value.Bytes.end(), file.begin() + long(noteAt + 2 + 12 * size_t(i) + 8));
    }
    return file;
}

// The known text tags declaring a megabyte each at the file's end, beside
// Count entries of unknown tags.
inline Bytes TiffTextCounts(size_t Count) {
    return TiffWith([&](TiffBuilder&, TiffBuilder::IFD& D) {
        for (uint16_t tag : {269, 270, 271, 272, 285, 305, 306, 315, 33432}) D.Raw(tag, rdtASCII, 0xFFFFF, 0x7FFFFFF0);
        for (uint16_t tag : {40091, 40092, 40093, 40094, 40095}) D.Raw(tag, rdtBYTE, 0xFFFFF, 0x7FFFFFF0);
        for (size_t i = 0; i < Count; ++i) D.Raw(uint16_t(50000 + i % 10000), rdtLONG, 1, uint32_t(i));
    });
}

} // namespace tess::test::rasterbombs
