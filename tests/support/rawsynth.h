#pragma once
// Test-only writer of synthetic camera files: byte buffers in either order, TIFF
// directories with out-of-line values, maker notes, CIFF heaps with sub-heaps,
// and the other headers cameras use.

#include "tests/support/bytewriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess::test::rawsynth {

using Bytes = std::vector<uint8_t>;

// A file being written in one byte order.
using Buffer = ByteWriter;
using test::U16s;
using test::U32s;

struct Entry {
    uint16_t tag = 0;
    uint16_t type = 4;
    uint32_t count = 1;
    uint32_t value = 0; // used when data is empty
    Bytes data;         // out of line when longer than 4 bytes, else inline
};
Entry Short(uint16_t Tag, uint16_t V);
Entry Long(uint16_t Tag, uint32_t V);
Entry Ascii(uint16_t Tag, const std::string& Text);
Entry Undefined(uint16_t Tag, const Bytes& Data);
// A LONG whose count is given while its value is a plain offset.
Entry LongCount(uint16_t Tag, uint32_t Count, uint32_t V);

// Appends a directory (count, entries, next offset) and its out-of-line values;
// offsets count from Base. Returns the directory's position in the buffer.
size_t WriteIFD(Buffer& Out, const std::vector<Entry>& Entries, uint32_t Next = 0, size_t Base = 0);

// A TIFF file: header, then the directories the callback writes; the callback
// returns the first directory's position.
template <class F>
Bytes Tiff(bool Big, F WriteDirectories) {
    Buffer b(Big);
    b.U16(Big ? 0x4D4D : 0x4949); // "MM" or "II"
    b.U16(42);
    b.U32(0);
    uint32_t first = uint32_t(WriteDirectories(b));
    b.Set32(4, first);
    return b.Bytes;
}

// A maker note that starts "Nikon" and carries its own TIFF header.
Bytes NikonMakerNote(bool Big, const std::vector<Entry>& Entries);
// An "OLYMP" maker note (values inline).
Bytes OlympusMakerNote(bool Big, const std::vector<Entry>& Entries);

// A CIFF heap: records whose data follow the heap start, then the record table
// and its offset.
struct Record {
    uint16_t type = 0;
    Bytes data;
    bool inline8 = false; // data (8 bytes) inside the record itself
    struct Heap* sub = nullptr;
};
struct Heap {
    std::vector<Record> records;
    Bytes Build(bool Big) const;
};
// "II"/"MM", the header length 26, "HEAPCCDR", then the root heap.
Bytes CiffFile(bool Big, const Heap& Root);

// Hostile files that cost more than their bytes suggest.
// A JPEG of about Size bytes that a reader can measure but not decode: SOI,
// application segments of filler, a frame header of Width x Height, EOI.
Bytes FillerJpeg(size_t Size, int Width, int Height);
// A CIFF file of a camera whose root heap has Groups records naming one
// sub-heap, whose Candidates records all name one preview (Jpeg): Groups x
// Candidates preview records, one picture.
Bytes CiffOfOnePreview(const Bytes& Jpeg, int Groups, int Candidates);
// A file of the size that names the Sinar camera (12,582,980 bytes), whose
// header declares a Width x Height sensor of 16-bit samples.
Bytes SinarOfSensor(uint32_t Width, uint32_t Height);

// A file of Size bytes: pattern bytes, or zeros.
Bytes SizedFile(size_t Size, bool Zero = true);

// A Foveon container of StoredWidth x StoredHeight whose text block holds
// Text, a 16-bit character for each byte (High its high byte).
Bytes FoveonOfText(const std::string& Text, uint32_t StoredWidth, uint32_t StoredHeight, uint8_t High = 0);

} // namespace tess::test::rawsynth
