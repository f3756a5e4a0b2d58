#pragma once
// Containers that repeat a structure (layers, object slots and bitmaps, frames,
// pages and entries, chunks, segments, resources, records, elements), each
// built in the shapes that cost readers the most: many tiny ones, many each
// just under the data floor, each padded after its end, deflated raw data, one
// picture referenced many times, and deep chains. The load table of the tests
// and the structure-aware fuzz target build their files here. Builds are
// quick at any count: long runs of zeros are deflated once and the flushed
// block repeated.

#include "imaging/core/bitmap.h"
#include "imaging/core/rawbitmapstream.h"
#include "imaging/core/utils.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/vector/vectobject.h"
#include "imaging/vector/vectstream.h"
#include "imaging/view/rododuzview.h"
#include "platform/sys/stream.h"
#include "tests/support/bytewriter.h"
#include "tests/support/dicombuilder.h"
#include "tests/support/metafilebuilder.h"
#include "tests/support/rawsynth.h"
#include "tests/support/sizebombs.h"
#include "tests/support/tiffbuilder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tess::test::shapes {

using Bytes = std::vector<uint8_t>;

// The containers, one repeated structure each.
enum class Structure : uint8_t {
    Layers,        // layer records and their images (LYR)
    ObjectSlots,   // the bitmap slots of an objects file (RDV)
    ObjectBitmaps, // its bitmaps and the objects that show them
    LayersAndObjects,
    GifFrames,
    TiffPages,
    TiffSubIfds, // directories below a directory
    DcxPages,
    IcoEntries,
    AviFrames,
    PsdLayers,
    PsdResources,
    PngChunks,
    JpegSegments,
    CiffRecords, // a camera file's records and previews
    EmfRecords,
    WmfRecords,
    DicomElements,
    Count
};

enum class Shape : uint8_t {
    ManyTiny,
    UnderFloor,     // each picture just within the data floor on its own
    PaddedAfterEnd, // each piece followed by bytes nothing reads
    DeflatedRaw,
    OneManyTimes, // one picture referenced by every structure
    DeepChain,    // linked or nested structures
    Count
};

inline const char* NameOf(Structure S) {
    static const char* const names[] = {
        "layers",        "object slots",  "object bitmaps", "layers and objects", "GIF frames",  "TIFF pages",
        "TIFF sub-IFDs", "DCX pages",     "ICO entries",    "AVI frames",         "PSD layers",  "PSD resources",
        "PNG chunks",    "JPEG segments", "CIFF records",   "EMF records",        "WMF records", "DICOM elements",
    };
    static_assert(std::size(names) == size_t(Structure::Count));
    return names[size_t(S)];
}

inline const char* NameOf(Shape S) {
    static const char* const names[] = {"many tiny",    "under the floor",        "padded",
                                        "deflated raw", "one picture many times", "deep chain"};
    static_assert(std::size(names) == size_t(Shape::Count));
    return names[size_t(S)];
}

// What a fuzzer varies besides the count; 0 takes the shape's own default.
struct Knobs {
    uint32_t Side = 0;   // a picture's side
    uint32_t Pad = 0;    // padding bytes after each piece
    uint32_t Data = 0;   // bytes of data in each piece, where a shape has some
    uint8_t Variant = 0; // a shape's second form, where it has one
};

// A file and how to open it: by its extension, with picture Index asked
// (-1: the first; the movie's last frame for an AVI), into a layered view for
// LayeredView, with the camera previews asked for when Previews.
struct Built {
    Structure Container = Structure::Count;
    Shape Form = Shape::Count;
    Bytes File;
    size_t Count = 0; // the structures it holds (a format's own limit may cap the count asked)
    const char* Extension = "";
    int32_t Index = -1;
    bool LayeredView = false;
    bool Previews = false;
};

// The component a built file loads through, as its caller's would be: a
// layered view's own for a PSD's layers, else one of its own; with the
// previews the file's structures name asked for.
struct Loader {
    std::unique_ptr<TRododUzView> View;
    std::unique_ptr<TRododUzIO> Own;
    TRododUzIO* IO = nullptr;
};
inline Loader LoaderFor(const Built& B) {
    Loader l;
    if (B.LayeredView) {
        l.View = std::make_unique<TRododUzView>(nullptr);
        l.IO = l.View->GetIO();
        l.IO->Params->PSD_LOADLAYERS = true;
    } else {
        l.Own = std::make_unique<TRododUzIO>(nullptr);
        l.IO = l.Own.get();
    }
    l.IO->Params->RAW_GETEXIFTHUMBNAIL = B.Previews;
    l.IO->Params->JPEG_GETEXIFTHUMBNAIL = true;
    return l;
}

// ---- Deflated zeros

namespace detail {

inline void Deflate(z_stream& Z, const uint8_t* Data, size_t Size, int Flush, Bytes& Out) {
    Z.next_in = const_cast<Bytef*>(Data);
    Z.avail_in = uInt(Size);
    uint8_t buffer[1 << 14];
    do {
        Z.next_out = buffer;
        Z.avail_out = sizeof buffer;
        deflate(&Z, Flush);
        Out.insert(Out.end(), buffer, buffer + (sizeof buffer - Z.avail_out));
    } while (Z.avail_out == 0 || Z.avail_in > 0);
}

constexpr size_t kZeroChunk = size_t(1) << 18;

inline const Bytes& ZeroChunk() {
    static const Bytes zeros(kZeroChunk, 0);
    return zeros;
}

} // namespace detail

// A zlib stream of Prefix, Zeros zero bytes and Suffix. After a full flush
// deflate starts afresh, so the block of one chunk of zeros is made once and
// repeated.
inline Bytes ZlibWithZeros(const Bytes& Prefix, uint64_t Zeros, const Bytes& Suffix = {}) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    Bytes out = {0x78, 0xDA};
    // adler32 of a null pointer is the initial value, whatever came before.
    auto sum = [](uLong A, const Bytes& B) { return B.empty() ? A : adler32(A, B.data(), uInt(B.size())); };
    uLong adler = sum(1, Prefix);
    detail::Deflate(z, Prefix.data(), Prefix.size(), Z_FULL_FLUSH, out);
    const Bytes& chunk = detail::ZeroChunk();
    if (const uint64_t chunks = Zeros / detail::kZeroChunk; chunks > 0) {
        Bytes block;
        detail::Deflate(z, chunk.data(), chunk.size(), Z_FULL_FLUSH, block);
        const uLong chunkAdler = adler32(1, chunk.data(), uInt(chunk.size()));
        for (uint64_t i = 0; i < chunks; ++i) {
            out.insert(out.end(), block.begin(), block.end());
            adler = adler32_combine(adler, chunkAdler, z_off_t(chunk.size()));
        }
    }
    const size_t rest = size_t(Zeros % detail::kZeroChunk);
    detail::Deflate(z, chunk.data(), rest, Z_FULL_FLUSH, out);
    if (rest > 0) adler = adler32(adler, chunk.data(), uInt(rest));
    detail::Deflate(z, Suffix.data(), Suffix.size(), Z_FINISH, out);
    adler = sum(adler, Suffix);
    deflateEnd(&z);
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(adler >> (8 * i)));
    return out;
}

// ---- PNG

using bombs::PngChunk;

struct PngChunks {
    std::vector<std::pair<std::string, Bytes>> BeforeData, AfterData;
    size_t DataChunks = 1; // the image data split into this many chunks
    Bytes AfterEnd;        // bytes after the end chunk
};

// A Width x Height 8-bit grey (or RGB) PNG of zeros, with Chunks around its data.
inline Bytes ZeroPng(uint32_t Width, uint32_t Height, bool Colour = false, const PngChunks& Chunks = {}) {
    ByteWriter png(true);
    bombs::PngHead(png, Width, Height, Colour);
    for (const auto& [type, data] : Chunks.BeforeData) PngChunk(png, type.c_str(), data);
    const Bytes data = ZlibWithZeros({}, (uint64_t(Width) * (Colour ? 3 : 1) + 1) * Height);
    const size_t pieces = std::max<size_t>(1, std::min(Chunks.DataChunks, data.size()));
    for (size_t i = 0, at = 0; i < pieces; ++i) {
        const size_t next = i + 1 == pieces ? data.size() : data.size() * (i + 1) / pieces;
        PngChunk(png, "IDAT", Bytes(data.begin() + long(at), data.begin() + long(next)));
        at = next;
    }
    for (const auto& [type, data] : Chunks.AfterData) PngChunk(png, type.c_str(), data);
    PngChunk(png, "IEND", {});
    png.Put(Chunks.AfterEnd);
    return png.Bytes;
}

// ---- Layers

// A layers file: Images[RecordImage[i]] is layer i's image, in Encoding (a
// file type, or -1 deflated raw and -2 raw bitmap records, which are stored
// after their length).
inline Bytes LayersOf(int32_t Encoding, size_t Records, const std::vector<size_t>& RecordImage,
                      const std::vector<Bytes>& Images) {
    std::vector<Bytes> stored;
    for (const Bytes& image : Images) {
        ByteWriter w(false);
        if (Encoding < 0) w.U32(uint32_t(image.size()));
        w.Put(image);
        stored.push_back(std::move(w.Bytes));
    }
    Bytes file = bombs::LayersFile(std::vector<bombs::LayerRecord>(Records), RecordImage, stored);
    ByteWriter encoding(false);
    encoding.U32(uint32_t(Encoding));
    std::copy(encoding.Bytes.begin(), encoding.Bytes.end(), file.begin() + 17); // after signature and version
    return file;
}

// Moves every layer image Delta bytes further, as when the stream is placed after other bytes.
inline void ShiftLayerImages(Bytes& Layers, uint32_t Delta) {
    constexpr size_t kHeader = 25, kRecord = 57, kOffset = 49; // the records this file's builders write
    const uint32_t count = uint32_t(Layers[21]) | Layers[22] << 8 | Layers[23] << 16 | uint32_t(Layers[24]) << 24;
    for (size_t i = 0; i < count; ++i) {
        uint8_t* at = &Layers[kHeader + kRecord * i + kOffset];
        const uint32_t v = (uint32_t(at[0]) | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24) + Delta;
        for (int k = 0; k < 4; ++k) at[k] = uint8_t(v >> (8 * k));
    }
}

// The raw bitmap record of a Width x Height picture of zeros in Format: its
// header (as the library writes one), rows and the closing "no alpha" byte.
inline Bytes RawRecordHeader(int32_t Width, int32_t Height, TRDPixelFormat Format, uint64_t& RowBytes) {
    static const Bytes one = [] {
        TRDBitmap b(1, 1, rd24RGB);
        TMemoryStream s;
        b.SaveRawToStream(nullptr, &s);
        const auto* p = static_cast<const uint8_t*>(s.GetMemory());
        return Bytes(p, p + s.GetSize());
    }();
    // One row of 4 bytes and the alpha byte follow the header.
    Bytes header(one.begin(), one.end() - 5);
    ByteWriter w(false);
    w.U32(uint32_t(Width));
    w.U32(uint32_t(Height));
    std::copy(w.Bytes.begin(), w.Bytes.end(), header.begin() + 20);
    header[28] = uint8_t(Format);
    RowBytes = uint64_t(RDBitmapRowLen(Width, RDFormatBitsPerPixel[Format], 32)) * uint64_t(Height);
    return header;
}

inline Bytes DeflatedRawRecord(int32_t Width, int32_t Height, TRDPixelFormat Format) {
    uint64_t rows = 0;
    const Bytes header = RawRecordHeader(Width, Height, Format, rows);
    return ZlibWithZeros(header, rows, {0});
}

// ---- Objects files

// An objects file (RDV): Slots bitmap slots, each Refs references and an
// image (none for 0), then the object block of Objects.
struct RdvSlot {
    int32_t Refs = 0;
    Bytes Image;
};
inline Bytes RdvOf(const std::vector<RdvSlot>& Slots, const std::vector<TRDVectObject>& Objects) {
    ByteWriter w(false);
    w.Put({'R', 'D', 'V', uint8_t(kVectVersionCurrent)});
    w.U32(0);
    w.Put({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}); // scale 1.0
    w.U32(uint32_t(Slots.size()));
    for (const RdvSlot& s : Slots) {
        w.U32(uint32_t(s.Refs));
        if (s.Refs > 0) w.Put(s.Image);
    }
    TMemoryStream block;
    std::vector<const TRDVectObject*> objects;
    for (const TRDVectObject& o : Objects) objects.push_back(&o);
    RDSaveVectObjectBlock(&block, objects);
    const auto* p = static_cast<const uint8_t*>(block.GetMemory());
    w.Put(Bytes(p, p + block.GetSize()));
    w.Set32(4, uint32_t(w.Size()));
    return w.Bytes;
}

inline TRDVectObject BitmapObject(int32_t Slot, int32_t Side) {
    TRDVectObject o = bombs::BoxObject(0, 0, Side - 1, Side - 1);
    o.Kind = vokBitmap;
    o.BitmapIndex = Slot;
    return o;
}

// ---- GIF

// LZW data (2-bit codes) of a frame of Pixels pixels of index 0, in about the
// fewest codes LZW allows.
inline Bytes GifFrameData(int64_t Pixels) {
    std::vector<uint8_t> out;
    uint64_t acc = 0;
    int pending = 0, width = 3, next = 6;
    auto put = [&](int Code) {
        acc |= uint64_t(Code) << pending;
        for (pending += width; pending >= 8; pending -= 8, acc >>= 8) out.push_back(uint8_t(acc));
    };
    put(4);
    put(0);
    int64_t coded = 1, run = 1;
    while (coded < Pixels) {
        // Each new code is one pixel longer than the last, until the table is full.
        const int64_t take = std::min<int64_t>(run + 1, Pixels - coded);
        if (next >= 4096 && Pixels - coded >= 4095 - 4) {
            // The table is full: its longest string again.
            put(4095);
            coded += 4095 - 4;
            continue;
        }
        if (take == run + 1 && next < 4096) {
            put(next);
            run = take;
            if (++next == 1 << width && width < 12) ++width;
        } else {
            put(0);
            run = 1;
            if (next < 4096 && ++next == 1 << width && width < 12) ++width;
        }
        coded += take == run ? take : 1;
    }
    put(5);
    if (pending > 0) out.push_back(uint8_t(acc));
    return out;
}

// ---- TIFF

// A little-endian TIFF page: Width x Height 8-bit grey in one strip of
// Compression at StripAt, StripBytes long; the directory's next offset is
// patched by the caller at the returned position.
inline size_t TiffPage(ByteWriter& W, uint32_t Width, uint32_t Height, uint16_t Compression, uint32_t StripAt,
                       uint32_t StripBytes, const std::vector<std::array<uint32_t, 4>>& Extra = {}) {
    std::vector<std::array<uint32_t, 4>> entries = {
        {256, 4, 1, Width},   {257, 4, 1, Height}, {258, 3, 1, 8},      {259, 3, 1, Compression}, {262, 3, 1, 1},
        {273, 4, 1, StripAt}, {277, 3, 1, 1},      {278, 4, 1, Height}, {279, 4, 1, StripBytes}};
    entries.insert(entries.end(), Extra.begin(), Extra.end());
    std::sort(entries.begin(), entries.end());
    W.Align2();
    W.U16(uint16_t(entries.size()));
    for (const auto& e : entries) {
        W.U16(uint16_t(e[0]));
        W.U16(uint16_t(e[1]));
        W.U32(e[2]);
        W.U32(e[3]);
    }
    const size_t next = W.Size();
    W.U32(0);
    return next;
}

// Pages of one strip each: Strips[PageStrip[i]] is page i's strip, in Compression.
inline Bytes TiffOf(uint32_t Width, uint32_t Height, uint16_t Compression, size_t Pages,
                    const std::vector<size_t>& PageStrip, const std::vector<Bytes>& Strips, size_t Pad = 0) {
    ByteWriter w(false);
    w.Put({'I', 'I', 42, 0});
    w.U32(0);
    std::vector<uint32_t> at;
    for (const Bytes& s : Strips) {
        w.Align2();
        at.push_back(uint32_t(w.Size()));
        w.Put(s);
        w.PadTo(w.Size() + Pad);
    }
    size_t nextAt = 4;
    for (size_t i = 0; i < Pages; ++i) {
        const size_t strip = PageStrip.at(i);
        w.Align2();
        w.Set32(nextAt, uint32_t(w.Size()));
        nextAt = TiffPage(w, Width, Height, Compression, at.at(strip), uint32_t(Strips[strip].size() + Pad));
    }
    return w.Bytes;
}

// ---- JPEG

// A real 8 x 8 JPEG made to declare Width x Height, with Segments after its
// start marker and Trailer after its end.
inline Bytes JpegWith(uint16_t Width, uint16_t Height, const Bytes& Segments, const Bytes& Trailer = {}) {
    static std::mutex guard;
    static std::map<uint32_t, Bytes> made;
    Bytes jpeg;
    {
        std::lock_guard<std::mutex> lock(guard);
        Bytes& m = made[uint32_t(Width) << 16 | Height];
        if (m.empty()) m = bombs::Jpeg(Width, Height);
        jpeg = m;
    }
    jpeg.insert(jpeg.begin() + 2, Segments.begin(), Segments.end());
    jpeg.insert(jpeg.end(), Trailer.begin(), Trailer.end());
    return jpeg;
}

inline void JpegSegment(ByteWriter& W, uint8_t Marker, const Bytes& Body) {
    W.Put({0xFF, Marker});
    W.U16(uint16_t(Body.size() + 2));
    W.Put(Body);
}

// An APP1 EXIF block: a first directory (the orientation), then Chain
// directories after it, each naming Thumbnail (when given) as its picture, as
// the second directory of a camera's does.
inline Bytes ExifWithChain(size_t Chain, const Bytes& Thumbnail) {
    Bytes tiff = rawsynth::Tiff(false, [&](rawsynth::Buffer& b) {
        size_t thumbAt = 0;
        if (!Thumbnail.empty()) {
            b.Align2();
            thumbAt = b.Size();
            b.Put(Thumbnail);
        }
        b.Align2();
        const size_t first = b.Size();
        auto entry = [&](uint16_t Tag, uint16_t Type, uint32_t Value) {
            b.U16(Tag);
            b.U16(Type);
            b.U32(1);
            b.U32(Value);
        };
        const size_t entries = Thumbnail.empty() ? 1 : 2;
        for (size_t i = 0; i <= Chain; ++i) {
            const size_t next = b.Size() + 2 + 12 * (i == 0 ? 1 : entries) + 4;
            if (i == 0 || Thumbnail.empty()) {
                b.U16(1);
                entry(0x0112, 3, 1);
            } else {
                b.U16(2);
                entry(0x0201, 4, uint32_t(thumbAt));
                entry(0x0202, 4, uint32_t(Thumbnail.size()));
            }
            b.U32(i < Chain ? uint32_t(next) : 0);
        }
        return first;
    });
    Bytes body = {'E', 'x', 'i', 'f', 0, 0};
    body.insert(body.end(), tiff.begin(), tiff.end());
    return body;
}

// ---- CIFF

// A CIFF heap whose data is Data and whose records are (type, offset, length)
// as given: several may name the same bytes.
struct CiffRecord {
    uint16_t Type;
    uint32_t Offset, Length;
};
inline Bytes CiffHeap(const Bytes& Data, const std::vector<CiffRecord>& Records) {
    ByteWriter b(false);
    b.Put(Data);
    const uint32_t table = uint32_t(b.Size());
    b.U16(uint16_t(Records.size()));
    for (const CiffRecord& r : Records) {
        b.U16(r.Type);
        b.U32(r.Length);
        b.U32(r.Offset);
    }
    b.U32(table);
    return b.Bytes;
}

inline Bytes CiffFileOf(const Bytes& Root) {
    ByteWriter b(false);
    b.Text("II", false);
    b.U32(26);
    b.Text("HEAPCCDR", false);
    b.U32(0x00010002);
    b.PadTo(26);
    b.Put(Root);
    return b.Bytes;
}

// The make and model the camera table knows, as a record's data.
inline Bytes CiffMake() {
    Bytes make;
    for (char c : std::string("Canon\0Canon PowerShot Pro90 IS", 30)) make.push_back(uint8_t(c));
    make.push_back(0);
    return make;
}

// A camera file whose root heap names the make, then holds the heaps Children.
inline Bytes CiffOfSubHeaps(const std::vector<Bytes>& Children) {
    ByteWriter data(false);
    std::vector<CiffRecord> records;
    const Bytes make = CiffMake();
    records.push_back({0x080A, 0, uint32_t(make.size())});
    data.Put(make);
    for (const Bytes& child : Children) {
        records.push_back({0x300A, uint32_t(data.Size()), uint32_t(child.size())});
        data.Put(child);
    }
    return CiffFileOf(CiffHeap(data.Bytes, records));
}

// ---- Metafiles

// A packed DIB of SrcSide x SrcSide stretched over Width x Height.
inline EmfWriter& EmfStretch(EmfWriter& E, int Width, int Height, const Bytes& Dib, int SrcSide) {
    return E.Rec(
        81,
        {0, 0, 0, 0, 0, 0, 0, 0, SrcSide, SrcSide, 80, 40, 120, int64_t(Dib.size() - 40), 0, 0x00CC0020, Width, Height},
        Dib);
}

// Chars characters of text at (X, Y) in the font selected.

inline EmfWriter& EmfText(EmfWriter& E, int X, int Y, size_t Chars) {
    std::u16string s;
    const std::u16string words = u"The quick brown fox jumps over the lazy dog. ";
    while (s.size() < Chars) s += words;
    s.resize(Chars);
    return E.Rec(84, {0, 0, 0, 0, 1, 0, 0, X, Y, int64_t(s.size()), 76, 0, 0, 0, 0, 0, 0}, Utf16(s));
}

// ---- The builders

namespace detail {

constexpr uint32_t Or(uint32_t V, uint32_t Default) { return V ? V : Default; }

inline Bytes Layers(Shape S, size_t N, const Knobs& K, Built& B) {
    B.Extension = ".lyr";
    const uint32_t side = Or(K.Side, 4000);
    switch (S) {
    case Shape::ManyTiny: {
        std::vector<size_t> own(N);
        for (size_t i = 0; i < N; ++i) own[i] = i;
        return LayersOf(8, N, own, std::vector<Bytes>(N, ZeroPng(1, 1)));
    }
    case Shape::UnderFloor:
    case Shape::PaddedAfterEnd: {
        const uint32_t s = S == Shape::UnderFloor ? side : Or(K.Side, 1000);
        PngChunks chunks;
        if (S == Shape::PaddedAfterEnd) chunks.AfterEnd = Bytes(Or(K.Pad, 7000), 0);
        std::vector<size_t> own(N);
        for (size_t i = 0; i < N; ++i) own[i] = i;
        return LayersOf(8, N, own, std::vector<Bytes>(N, ZeroPng(s, s, false, chunks)));
    }
    case Shape::DeflatedRaw: {
        const uint32_t s = Or(K.Side, 2000);
        std::vector<size_t> own(N);
        for (size_t i = 0; i < N; ++i) own[i] = i;
        // Variant 1: the raw records as they stand, not deflated.
        if (K.Variant & 1) {
            uint64_t rows = 0;
            Bytes raw = RawRecordHeader(int32_t(Or(K.Side, 64)), int32_t(Or(K.Side, 64)), rd24RGB, rows);
            raw.resize(raw.size() + rows + 1, 0);
            return LayersOf(-2, N, own, std::vector<Bytes>(N, raw));
        }
        return LayersOf(-1, N, own, std::vector<Bytes>(N, DeflatedRawRecord(int32_t(s), int32_t(s), rd24RGB)));
    }
    case Shape::OneManyTimes: return LayersOf(8, N, std::vector<size_t>(N, 0), {ZeroPng(side, side)});
    default: return {};
    }
}

inline Bytes ObjectSlots(Shape S, size_t N, const Knobs&, Built& B) {
    B.Extension = ".rdv";
    if (S != Shape::ManyTiny) return {};
    return RdvOf(std::vector<RdvSlot>(N), {});
}

inline Bytes ObjectBitmaps(Shape S, size_t N, const Knobs& K, Built& B) {
    B.Extension = ".rdv";
    const uint32_t side = Or(K.Side, 4000);
    auto shown = [](size_t Count, int32_t Side) {
        std::vector<TRDVectObject> objects;
        for (size_t i = 0; i < Count; ++i) objects.push_back(BitmapObject(int32_t(i), Side));
        return objects;
    };
    switch (S) {
    case Shape::ManyTiny: return RdvOf(std::vector<RdvSlot>(N, {1, ZeroPng(1, 1)}), shown(N, 1));
    case Shape::UnderFloor: return RdvOf(std::vector<RdvSlot>(N, {1, ZeroPng(side, side)}), shown(N, int32_t(side)));
    case Shape::PaddedAfterEnd: {
        // A private chunk after the image data, which the reader walks over.
        PngChunks chunks;
        chunks.AfterData.push_back({"prVt", Bytes(Or(K.Pad, 7000), 0)});
        const uint32_t s = Or(K.Side, 1000);
        return RdvOf(std::vector<RdvSlot>(N, {1, ZeroPng(s, s, false, chunks)}), shown(N, int32_t(s)));
    }
    case Shape::DeflatedRaw: {
        // Object records in the deflated block, which packs the repeats.
        const int32_t s = int32_t(Or(K.Side, 64));
        return RdvOf({}, std::vector<TRDVectObject>(N, bombs::BoxObject(0, 0, s - 1, s - 1)));
    }
    case Shape::OneManyTimes:
        return RdvOf({{int32_t(std::min<size_t>(N, INT32_MAX)), ZeroPng(side, side)}},
                     std::vector<TRDVectObject>(N, BitmapObject(0, int32_t(side))));
    default: return {};
    }
}

inline Bytes LayersAndObjects(Shape S, size_t N, const Knobs& K, Built& B) {
    Built inner;
    Bytes layers, objects;
    switch (S) {
    case Shape::ManyTiny:
        layers = Layers(Shape::ManyTiny, N, K, inner);
        objects = ObjectSlots(Shape::ManyTiny, N, K, inner);
        break;
    case Shape::OneManyTimes:
        layers = Layers(Shape::OneManyTimes, N, K, inner);
        objects = ObjectBitmaps(Shape::OneManyTimes, N, K, inner);
        break;
    default: return {};
    }
    B.Extension = ".all";
    // The layers' image offsets count from the stream's start, four bytes before them.
    ShiftLayerImages(layers, 4);
    ByteWriter w(false);
    w.U32(uint32_t(4 + layers.size()));
    w.Put(layers);
    w.Put(objects);
    return w.Bytes;
}

inline Bytes GifFrames(Shape S, size_t N, const Knobs& K, Built& B) {
    B.Extension = ".gif";
    B.Index = int32_t(std::min<size_t>(N, INT32_MAX)) - 1;
    switch (S) {
    case Shape::ManyTiny: {
        const uint16_t screen = uint16_t(std::min<uint32_t>(Or(K.Side, 64), 65535));
        return bombs::GifOfTinyFrames(screen, screen, N);
    }
    case Shape::UnderFloor: {
        // Frames of the screen's size coded in a few bytes each.
        const uint16_t side = uint16_t(std::min<uint32_t>(Or(K.Side, 4000), 65535));
        return bombs::GifOfFrames(
            side, side, std::vector<bombs::GifFrame>(N, {side, side, bombs::GifLzwOfMostPixels(Or(K.Data, 64)), 0, 0}));
    }
    case Shape::PaddedAfterEnd: {
        const uint16_t side = uint16_t(std::min<uint32_t>(Or(K.Side, 1000), 65535));
        const Bytes data = GifFrameData(int64_t(side) * side);
        return bombs::GifOfFrames(side, side, std::vector<bombs::GifFrame>(N, {side, side, data, Or(K.Pad, 7000), 0}));
    }
    default: return {};
    }
}

inline Bytes TiffPages(Shape S, size_t N, const Knobs& K, Built& B) {
    B.Extension = ".tif";
    B.Index = int32_t(std::min<size_t>(N, INT32_MAX)) - 1;
    const uint32_t side = Or(K.Side, 4000);
    std::vector<size_t> own(N);
    for (size_t i = 0; i < N; ++i) own[i] = i;
    switch (S) {
    case Shape::ManyTiny: return TiffOf(1, 1, 1, N, own, std::vector<Bytes>(N, Bytes{0}));
    case Shape::UnderFloor: return bombs::TiffOfPages(side, side, N);
    case Shape::PaddedAfterEnd:
        return TiffOf(side, side, 8, N, own, std::vector<Bytes>(N, ZlibWithZeros({}, uint64_t(side) * side)),
                      Or(K.Pad, 16000));
    case Shape::DeflatedRaw:
        return TiffOf(side, side, 8, N, own, std::vector<Bytes>(N, ZlibWithZeros({}, uint64_t(side) * side)));
    case Shape::OneManyTimes:
        return TiffOf(side, side, 8, N, std::vector<size_t>(N, 0), {ZlibWithZeros({}, uint64_t(side) * side)});
    case Shape::DeepChain: {
        // An 8 x 8 page, then a chain of N directories of one entry (Variant 1:
        // the last points back at the first).
        B.Index = -1;
        TiffBuilder b(false);
        b.AddIFD()
            .Short(256, {8})
            .Short(257, {8})
            .Short(258, {8})
            .Short(262, {1})
            .Long(273, {0})
            .Long(279, {64})
            .Undefined(65000, Bytes(64, 0x80));
        Bytes file = WithLongChain(b, N, ChainLayout::Scattered, K.Variant & 1);
        b.SetValue(file, 0, 273, uint32_t(b.ValuePosition(0, 65000)));
        return file;
    }
    default: return {};
    }
}

// Directories below directories, in a camera file (Variant 1: an image file,
// whose reader does not follow them): one page whose SubIFDs tag names N small
// directories (many tiny), or a nesting N deep (deep chain).
inline Bytes TiffSubIfds(Shape S, size_t N, const Knobs& K, Built& B) {
    const bool camera = !(K.Variant & 1);
    B.Extension = camera ? ".nef" : ".tif";
    B.Previews = camera;
    if (S != Shape::ManyTiny && S != Shape::DeepChain) return {};
    N = std::max<size_t>(N, 2); // one directory's offset would stand in the entry itself
    const uint32_t side = Or(K.Side, 8);
    ByteWriter w(false);
    w.Put({'I', 'I', 42, 0});
    w.U32(48);
    w.Put(Bytes(8, 0)); // the one strip, of zeros
    w.Text("NIKON CORPORATION");
    w.Text("NIKON D70");
    w.PadTo(48);
    const std::vector<std::array<uint32_t, 4>> names = {{271, 2, 18, 16}, {272, 2, 10, 34}};
    constexpr size_t kPlain = 2 + 10 * 12 + 4, kFirst = 2 + 12 * 12 + 4;
    if (S == Shape::ManyTiny) {
        const uint32_t list = uint32_t(48 + kFirst);
        auto entries = names;
        entries.push_back({330, 13, uint32_t(N), list});
        TiffPage(w, side, side, 1, 8, 8, entries);
        const uint32_t below = uint32_t(list + 4 * N);
        for (size_t i = 0; i < N; ++i) w.U32(uint32_t(below + (2 + 9 * 12 + 4) * i));
        for (size_t i = 0; i < N; ++i) TiffPage(w, 1, 1, 1, 8, 1);
        return w.Bytes;
    }
    for (size_t i = 0; i <= N; ++i) {
        const uint32_t next = uint32_t(w.Size() + (i == 0 ? kFirst : kPlain));
        std::vector<std::array<uint32_t, 4>> extra = i == 0 ? names : std::vector<std::array<uint32_t, 4>>{};
        if (i < N) extra.push_back({330, 13, 1, next});
        TiffPage(w, side, side, 1, 8, 8, extra);
    }
    return w.Bytes;
}

inline Bytes DcxOf(const std::vector<size_t>& PageOf, const std::vector<Bytes>& Pages, size_t Pad = 0) {
    ByteWriter w(false);
    w.U32(987654321);
    const size_t first = 4 + 4 * (PageOf.size() + 1);
    std::vector<uint32_t> at;
    size_t p = first;
    for (const Bytes& page : Pages) {
        at.push_back(uint32_t(p));
        p += page.size() + Pad;
    }
    for (size_t i : PageOf) w.U32(at.at(i));
    w.U32(0);
    for (const Bytes& page : Pages) {
        w.Put(page);
        w.PadTo(w.Size() + Pad);
    }
    return w.Bytes;
}

inline Bytes DcxPages(Shape S, size_t N, const Knobs& K, Built& B) {
    B.Extension = ".dcx";
    N = std::min<size_t>(N, 1023); // what the page table holds
    B.Count = N;
    B.Index = int32_t(N) - 1;
    const uint16_t side = uint16_t(std::min<uint32_t>(Or(K.Side, 4000), 65535));
    std::vector<size_t> own(N);
    for (size_t i = 0; i < N; ++i) own[i] = i;
    switch (S) {
    case Shape::ManyTiny: return DcxOf(own, std::vector<Bytes>(N, bombs::PcxPage(1, 1, 1)));
    case Shape::UnderFloor: return DcxOf(own, std::vector<Bytes>(N, bombs::PcxPage(side, side, Or(K.Data, 8))));
    case Shape::PaddedAfterEnd: {
        const uint16_t s = uint16_t(std::min<uint32_t>(Or(K.Side, 1000), 65535));
        return DcxOf(own, std::vector<Bytes>(N, bombs::PcxPage(s, s, size_t(s) * ((s + 15) / 16 * 2) / 63 + 1)),
                     Or(K.Pad, 1000));
    }
    case Shape::OneManyTimes:
        return DcxOf(std::vector<size_t>(N, 0),
                     {bombs::PcxPage(side, side, size_t(side) * ((side + 15) / 16 * 2) / 63 + 1)});
    default: return {};
    }
}

// An icon file whose entry i is Images[EntryImage[i]], each said to hold Size
// bytes (0: its own size).
inline Bytes IcoOf(const std::vector<size_t>& EntryImage, const std::vector<Bytes>& Images, uint32_t Pad = 0) {
    ByteWriter w(false);
    w.U16(0);
    w.U16(1);
    w.U16(uint16_t(EntryImage.size()));
    std::vector<uint32_t> at;
    size_t p = 6 + 16 * EntryImage.size();
    for (const Bytes& image : Images) {
        at.push_back(uint32_t(p));
        p += image.size() + Pad;
    }
    for (size_t i : EntryImage) {
        w.Put({0, 0, 0, 0});
        w.U16(1);
        w.U16(32);
        w.U32(uint32_t(Images.at(i).size() + Pad));
        w.U32(at.at(i));
    }
    for (const Bytes& image : Images) {
        w.Put(image);
        w.PadTo(w.Size() + Pad);
    }
    return w.Bytes;
}

// A 1 x 1 32-bit icon image: its header, one pixel and the mask row.
inline Bytes TinyIconImage() {
    ByteWriter w(false);
    for (uint32_t v : {40u, 1u, 2u}) w.U32(v);
    w.U16(1);
    w.U16(32);
    for (int i = 0; i < 6; ++i) w.U32(0);
    w.Put({0, 0, 0, 255});
    w.U32(0);
    return w.Bytes;
}

inline Bytes IcoEntries(Shape S, size_t N, const Knobs& K, Built& B) {
    B.Extension = ".ico";
    N = std::min<size_t>(N, 65535);
    B.Count = N;
    B.Index = int32_t(N) - 1;
    const uint32_t side = Or(K.Side, 4000);
    std::vector<size_t> own(N);
    for (size_t i = 0; i < N; ++i) own[i] = i;
    switch (S) {
    case Shape::ManyTiny: return IcoOf(own, std::vector<Bytes>(N, TinyIconImage()));
    case Shape::UnderFloor: return IcoOf(own, std::vector<Bytes>(N, ZeroPng(side, side)));
    case Shape::PaddedAfterEnd: {
        const uint32_t s = Or(K.Side, 1000);
        return IcoOf(own, std::vector<Bytes>(N, ZeroPng(s, s)), Or(K.Pad, 7000));
    }
    case Shape::OneManyTimes: return IcoOf(std::vector<size_t>(N, 0), {ZeroPng(side, side)});
    default: return {};
    }
}

inline Bytes AviFrames(Shape S, size_t N, const Knobs& K, Built& B) {
    B.Extension = ".avi";
    switch (S) {
    case Shape::ManyTiny: {
        // A pixel each, over a picture past the floor that their runs pay for together.
        const int32_t side = int32_t(Or(K.Side, 8000));
        return bombs::AviRle8(side, side, std::vector<Bytes>(N, Bytes{1, 1, 0, 1}));
    }
    case Shape::UnderFloor: {
        const int32_t side = int32_t(Or(K.Side, 4000));
        return bombs::AviRle8(side, side, std::vector<Bytes>(N, Bytes{254, 0, 0, 1}));
    }
    case Shape::PaddedAfterEnd: {
        const int32_t side = int32_t(Or(K.Side, 1000));
        Bytes frame = {254, 1, 0, 1};
        frame.resize(frame.size() + Or(K.Pad, 7000), 0);
        return bombs::AviRle8(side, side, std::vector<Bytes>(N, frame));
    }
    case Shape::OneManyTimes: {
        // One frame, then empty chunks that each repeat it.
        const int32_t side = int32_t(Or(K.Side, 1000));
        std::vector<Bytes> frames(N);
        frames[0] = {254, 1, 0, 1};
        return bombs::AviRle8(side, side, frames);
    }
    default: return {};
    }
}

// An RGB Photoshop file of Width x Height: Layers layers of LayerSide (each
// channel's rows run-length coded as zero, padded by Pad bytes), Resources
// resource blocks given whole, and an empty run-length merged image.
inline Bytes PsdOf(uint32_t Width, uint32_t Height, size_t Layers, uint32_t LayerSide, size_t Pad,
                   const Bytes& Resources, bool EmptyRows = false) {
    // Each row: runs of at most 128 zeros, two bytes a run (or no bytes at all).
    Bytes row;
    for (uint32_t left = EmptyRows ? 0 : LayerSide; left > 0; left -= std::min<uint32_t>(left, 128))
        row.insert(row.end(), {uint8_t(257 - std::min<uint32_t>(left, 128)), 0});
    ByteWriter channelWriter(true);
    channelWriter.U16(1);
    for (uint32_t y = 0; y < LayerSide; ++y) channelWriter.U16(uint16_t(row.size()));
    for (uint32_t y = 0; y < LayerSide; ++y) channelWriter.Put(row);
    Bytes channel = std::move(channelWriter.Bytes);
    channel.resize(channel.size() + Pad, 0);
    ByteWriter records(true);
    records.U16(uint16_t(std::min<size_t>(Layers, 32767)));
    const uint32_t bytes = uint32_t(channel.size());
    for (size_t i = 0; i < Layers; ++i)
        bombs::PsdLayerRecord(records, 0, 0, int32_t(LayerSide), int32_t(LayerSide), {bytes, bytes, bytes});
    for (size_t i = 0; i < Layers; ++i)
        for (int c = 0; c < 3; ++c) records.Put(channel);
    records.Align2();
    ByteWriter w(true);
    bombs::PsdHead(w, Width, Height, Resources);
    if (Layers > 0) {
        w.U32(uint32_t(4 + records.Size()));
        w.U32(uint32_t(records.Size()));
        w.Put(records.Bytes);
    } else {
        w.U32(0);
    }
    w.U16(1);
    w.Put(Bytes(size_t(2) * 3 * Height, 0));
    return w.Bytes;
}

inline Bytes PsdLayers(Shape S, size_t N, const Knobs& K, Built& B) {
    B.Extension = ".psd";
    B.LayeredView = true;
    N = std::min<size_t>(N, 32767);
    B.Count = N;
    switch (S) {
    case Shape::ManyTiny: return PsdOf(64, 64, N, 1, 0, {});
    case Shape::UnderFloor:
        // Rows of no data: each layer passes the data rule only within the floor.
        return PsdOf(Or(K.Side, 4000), Or(K.Side, 4000), N, Or(K.Side, 4000), 0, {}, !(K.Variant & 1));
    case Shape::PaddedAfterEnd: {
        const uint32_t side = Or(K.Side, 1000);
        return PsdOf(side, side, N, side, Or(K.Pad, 7000), {});
    }
    default: return {};
    }
}

inline Bytes PsdResources(Shape S, size_t N, const Knobs& K, Built& B) {
    B.Extension = ".psd";
    Bytes resources;
    switch (S) {
    case Shape::ManyTiny: {
        ByteWriter w(true);
        for (size_t i = 0; i < N; ++i) bombs::PsdResource(w, 1000, {0, 1});
        resources = std::move(w.Bytes);
        break;
    }
    case Shape::UnderFloor:
    case Shape::PaddedAfterEnd:
    case Shape::OneManyTimes: {
        // Thumbnails: the same JPEG in every one (padded after its end, or
        // declaring a picture just under the floor).
        const uint32_t side = Or(K.Side, S == Shape::UnderFloor ? 3900 : 0);
        const Bytes jpeg = JpegWith(uint16_t(Or(side, 160)), uint16_t(Or(side, 120)), {},
                                    Bytes(S == Shape::PaddedAfterEnd ? Or(K.Pad, 7000) : 0, 0));
        ByteWriter w(true);
        bombs::PsdResource(w, 1036, bombs::PsdThumbnailData(jpeg, 160, 120));
        const Bytes r = std::move(w.Bytes);
        for (size_t i = 0; i < N; ++i) resources.insert(resources.end(), r.begin(), r.end());
        break;
    }
    default: return {};
    }
    return PsdOf(64, 64, 0, 0, 0, resources);
}

inline Bytes PngChunksOf(Shape S, size_t N, const Knobs& K, Built& B) {
    B.Extension = ".png";
    PngChunks chunks;
    uint32_t side = Or(K.Side, 64);
    switch (S) {
    case Shape::ManyTiny:
        // Texts, or (Variant 1) the image data in chunks of a byte or so.
        if (K.Variant & 1) chunks.DataChunks = N;
        else chunks.BeforeData.assign(N, {"tEXt", Bytes{'N', 'o', 't', 'e', 0, 'x'}});
        break;
    case Shape::UnderFloor: {
        // Compressed texts each inflating to just under the floor.
        Bytes text = ZlibWithZeros({}, Or(K.Data, 60u << 20));
        text.insert(text.begin(), {'N', 'o', 't', 'e', 0, 0});
        chunks.BeforeData.assign(N, {"zTXt", text});
        break;
    }
    case Shape::PaddedAfterEnd: {
        // The data of a picture past the floor, then chunks of data after its end.
        side = Or(K.Side, 8000);
        chunks.AfterData.assign(N, {"IDAT", Bytes(Or(K.Pad, 7000), 0)});
        break;
    }
    case Shape::DeflatedRaw: {
        // International texts, compressed.
        Bytes text = ZlibWithZeros({}, Or(K.Data, 1u << 20));
        text.insert(text.begin(), {'N', 'o', 't', 'e', 0, 1, 0, 0, 0});
        chunks.BeforeData.assign(N, {"iTXt", text});
        break;
    }
    default: return {};
    }
    return ZeroPng(side, side, false, chunks);
}

inline Bytes JpegSegments(Shape S, size_t N, const Knobs& K, Built& B) {
    B.Extension = ".jpg";
    ByteWriter segments(true);
    switch (S) {
    case Shape::ManyTiny:
        for (size_t i = 0; i < N; ++i) JpegSegment(segments, 0xFE, {'x'});
        return JpegWith(8, 8, segments.Bytes);
    case Shape::UnderFloor:
        // Scans each over a whole picture under the floor.
        return bombs::JpegOfScans(uint16_t(std::min<uint32_t>(Or(K.Side, 3000), 65535)),
                                  int(std::min<size_t>(N, INT32_MAX)));
    case Shape::PaddedAfterEnd:
        // A picture past the floor whose few bytes are followed by many more
        // after its end.
        return JpegWith(uint16_t(std::min<uint32_t>(Or(K.Side, 8000), 65535)),
                        uint16_t(std::min<uint32_t>(Or(K.Side, 8000), 65535)), {}, Bytes(N * Or(K.Pad, 1000), 0));
    case Shape::OneManyTimes: {
        // EXIF blocks each naming the same thumbnail.
        const Bytes exif = ExifWithChain(1, JpegWith(uint16_t(Or(K.Side, 3900)), uint16_t(Or(K.Side, 3900)), {}));
        for (size_t i = 0; i < N; ++i) JpegSegment(segments, 0xE1, exif);
        return JpegWith(8, 8, segments.Bytes);
    }
    case Shape::DeepChain: {
        // A chain of EXIF directories, as long as one block holds.
        const size_t chain = std::min<size_t>(N, (65533 - 6 - 8 - 18) / 18);
        B.Count = chain;
        JpegSegment(segments, 0xE1, ExifWithChain(chain, {}));
        return JpegWith(8, 8, segments.Bytes);
    }
    default: return {};
    }
}

// Previews in sub-heaps of at most this many records.
constexpr size_t kCiffPerHeap = 200;

inline Bytes CiffRecords(Shape S, size_t N, const Knobs& K, Built& B) {
    B.Extension = ".crw";
    B.Previews = true;
    N = std::min<size_t>(N, kCiffPerHeap * kCiffPerHeap * kCiffPerHeap);
    B.Count = N;
    // Heaps of at most kCiffPerHeap records, under heaps of as many heaps.
    auto group = [](const std::vector<Bytes>& Children) {
        std::vector<Bytes> heaps;
        for (size_t done = 0; done < Children.size();) {
            const size_t n = std::min(kCiffPerHeap, Children.size() - done);
            ByteWriter data(false);
            std::vector<CiffRecord> records;
            for (size_t i = 0; i < n; ++i) {
                records.push_back({0x300A, uint32_t(data.Size()), uint32_t(Children[done + i].size())});
                data.Put(Children[done + i]);
            }
            heaps.push_back(CiffHeap(data.Bytes, records));
            done += n;
        }
        return heaps;
    };
    auto grouped = [&](const Bytes& Record, uint16_t Type) {
        std::vector<Bytes> heaps;
        for (size_t done = 0; done < N;) {
            const size_t n = std::min(kCiffPerHeap, N - done);
            ByteWriter data(false);
            std::vector<CiffRecord> records;
            for (size_t i = 0; i < n; ++i) {
                records.push_back({Type, uint32_t(data.Size()), uint32_t(Record.size())});
                data.Put(Record);
            }
            heaps.push_back(CiffHeap(data.Bytes, records));
            done += n;
        }
        while (heaps.size() > kCiffPerHeap) heaps = group(heaps);
        return CiffOfSubHeaps(heaps);
    };
    switch (S) {
    case Shape::ManyTiny: return grouped({'x'}, 0x0805);
    case Shape::UnderFloor:
        return grouped(JpegWith(uint16_t(Or(K.Side, 3900)), uint16_t(Or(K.Side, 3900)), {}), 0x2007);
    case Shape::PaddedAfterEnd: return grouped(JpegWith(8, 8, {}, Bytes(Or(K.Pad, 7000), 0)), 0x2007);
    case Shape::OneManyTimes: {
        // Every record of one sub-heap names the JPEG after it, and the root
        // names that sub-heap many times over.
        const Bytes jpeg =
            JpegWith(uint16_t(Or(K.Side, 3900)), uint16_t(Or(K.Side, 3900)), {}, Bytes(Or(K.Data, 64u << 10), 0));
        const size_t perHeap = std::min(kCiffPerHeap, N);
        const Bytes sub = CiffHeap(jpeg, std::vector<CiffRecord>(perHeap, {0x2007, 0, uint32_t(jpeg.size())}));
        ByteWriter data(false);
        const Bytes make = CiffMake();
        data.Put(make);
        const uint32_t subAt = uint32_t(data.Size());
        data.Put(sub);
        std::vector<CiffRecord> root = {{0x080A, 0, uint32_t(make.size())}};
        for (size_t i = 0; i < (N + perHeap - 1) / perHeap; ++i) root.push_back({0x300A, subAt, uint32_t(sub.size())});
        return CiffFileOf(CiffHeap(data.Bytes, root));
    }
    default: return {};
    }
}

inline Bytes EmfRecords(Shape S, size_t N, const Knobs& K, Built& B) {
    B.Extension = ".emf";
    const int side = int(std::min<uint32_t>(Or(K.Side, 4000), 1u << 20));
    EmfWriter e(side, side);
    switch (S) {
    case Shape::ManyTiny:
        for (size_t i = 0; i < N; ++i) e.Rec(27, {int64_t(i % 100), 0});
        break;
    case Shape::UnderFloor: {
        const Bytes dib = PackedDib24(1, 1, {0x123456});
        for (size_t i = 0; i < N; ++i) EmfStretch(e, side, side, dib, 1);
        break;
    }
    case Shape::PaddedAfterEnd:
        for (size_t i = 0; i < N; ++i) e.Rec(27, {0, 0}, Bytes(Or(K.Pad, 1000), 0));
        break;
    case Shape::OneManyTimes: {
        // One large font, then many texts in it.
        Bytes face = Utf16(u"DejaVu Sans");
        face.resize(64, 0);
        e.Rec(82, {3, -int64_t(side), 0, 0, 0, 400, 0, 0}, face).Rec(37, {3});
        for (size_t i = 0; i < N; ++i) EmfText(e, 0, side / 2, Or(K.Data, 200));
        break;
    }
    case Shape::DeepChain:
        // Saved states, none given back, each drawing a little.
        for (size_t i = 0; i < N; ++i) e.Rec(33, {}).Rec(27, {0, 0});
        break;
    default: return {};
    }
    return e.Finish();
}

inline Bytes WmfRecords(Shape S, size_t N, const Knobs& K, Built& B) {
    B.Extension = ".wmf";
    const int side = int(std::min<uint32_t>(Or(K.Side, 4000), 32767));
    WmfWriter w(side, side, 96);
    switch (S) {
    case Shape::ManyTiny:
        for (size_t i = 0; i < N; ++i) w.Rec(0x0214, {0, int(i % 100)}); // MoveTo
        break;
    case Shape::UnderFloor: {
        const Bytes dib = PackedDib24(1, 1, {0x123456});
        for (size_t i = 0; i < N; ++i) w.Rec(0x0F43, {0x0020, 0x00CC, 0, 1, 1, 0, 0, side, side, 0, 0}, dib);
        break;
    }
    case Shape::PaddedAfterEnd:
        for (size_t i = 0; i < N; ++i) w.Rec(0x0214, {0, 0}, Bytes(Or(K.Pad, 1000), 0));
        break;
    case Shape::DeepChain:
        for (size_t i = 0; i < N; ++i) w.Rec(0x001E, {}).Rec(0x0214, {0, 0});
        break;
    default: return {};
    }
    return w.Finish();
}

inline Bytes DicomElements(Shape S, size_t N, const Knobs& K, Built& B) {
    B.Extension = ".dcm";
    DicomImage d;
    d.Width = d.Height = 8;
    d.BitsAllocated = 8, d.BitsStored = 8;
    d.Pixels.assign(64, '\0');
    std::string extra;
    switch (S) {
    case Shape::ManyTiny:
        for (size_t i = 0; i < N; ++i) extra += Element(0x0009, uint16_t(0x1000 + i % 0xE000), "LO", "x");
        break;
    case Shape::UnderFloor:
        // Values each just under the size allocations are asked for at.
        for (size_t i = 0; i < N; ++i)
            extra += Element(0x0009, uint16_t(0x1000 + i % 0xE000), "OB", std::string(Or(K.Data, 65000), '\0'));
        break;
    case Shape::PaddedAfterEnd: {
        // Frames of a picture past the floor, their data short and padded.
        d.Width = d.Height = int(std::min<uint32_t>(Or(K.Side, 8000), 65535));
        d.Frames = std::to_string(N);
        d.Pixels.assign(N * Or(K.Pad, 1000), '\0');
        break;
    }
    case Shape::DeepChain: {
        // Sequences of undefined length nested N deep.
        const std::string open = std::string("\x08\x00\x40\x11SQ\0\0\xFF\xFF\xFF\xFF", 12) +
                                 std::string("\xFE\xFF\x00\xE0\xFF\xFF\xFF\xFF", 8);
        const std::string close =
            std::string("\xFE\xFF\x0D\xE0\0\0\0\0", 8) + std::string("\xFE\xFF\xDD\xE0\0\0\0\0", 8);
        for (size_t i = 0; i < N; ++i) extra += open;
        for (size_t i = 0; i < N; ++i) extra += close;
        break;
    }
    default: return {};
    }
    std::string file = BuildDicom(d);
    // The extra elements go before the image group (0028), in tag order.
    const std::string imageGroup = std::string("\x28\x00\x02\x00", 4);
    const size_t at = file.find(imageGroup, 132);
    file.insert(at == std::string::npos ? file.size() : at, extra);
    return Bytes(file.begin(), file.end());
}

} // namespace detail

// The container of Count structures in Shape; an empty file where the
// container has no such shape.
inline Built Build(Structure St, Shape Sh, size_t Count, const Knobs& K = {}) {
    Built b;
    Count = std::max<size_t>(Count, 1);
    using F = Bytes (*)(Shape, size_t, const Knobs&, Built&);
    static constexpr F builders[] = {
        detail::Layers,     detail::ObjectSlots,  detail::ObjectBitmaps, detail::LayersAndObjects, detail::GifFrames,
        detail::TiffPages,  detail::TiffSubIfds,  detail::DcxPages,      detail::IcoEntries,       detail::AviFrames,
        detail::PsdLayers,  detail::PsdResources, detail::PngChunksOf,   detail::JpegSegments,     detail::CiffRecords,
        detail::EmfRecords, detail::WmfRecords,   detail::DicomElements,
    };
    static_assert(std::size(builders) == size_t(Structure::Count));
    b.Container = St, b.Form = Sh;
    b.Count = Count;
    b.File = builders[size_t(St)](Sh, Count, K, b);
    return b;
}

// Whether the container has the shape.
inline bool Applies(Structure St, Shape Sh) { return !Build(St, Sh, 1).File.empty(); }

// The count that brings the file near Bytes, from the size of two small builds.
inline size_t CountNear(Structure St, Shape Sh, size_t Bytes, const Knobs& K = {}) {
    const size_t one = Build(St, Sh, 4, K).File.size(), two = Build(St, Sh, 8, K).File.size();
    const size_t each = std::max<size_t>(1, (two - std::min(two, one)) / 4);
    const size_t base = one - std::min(one, 4 * each);
    return std::max<size_t>(4, (Bytes - std::min(Bytes, base)) / each);
}

// The file a fuzzer's input builds: structure, shape, count (3 bytes, up to
// 100,000), side (2 bytes, up to MostSide), pad (2), data (3, up to a MB) and
// variant (1), then pairs of a position (3 bytes, modulo the file's size) and
// a byte put there. Data past a MB would cost the builders more than the
// loads, and a side past 4096 makes one valid picture (of zeros, say) whose
// own bytes near a load's bounds: it loads at its real cost, no shape's. The
// count is cut to keep the file within MostBytes. An empty file where the
// container has no such shape.
// The largest file a fuzzer builds, as the table's: a few MB at most, so that
// a valid file (runs of 64 pixels a byte, say) stays within a load's bounds.
inline constexpr size_t kFuzzMostBytes = size_t(2) << 20;
inline Built FromBytes(const uint8_t* Data, size_t Size, size_t MostBytes = kFuzzMostBytes, uint32_t MostSide = 4096) {
    const uint8_t *at = Data, *end = Data + Size;
    auto take = [&](int Bytes) {
        uint32_t v = 0;
        for (int i = 0; i < Bytes; ++i) v = v << 8 | (at < end ? *at++ : 0);
        return v;
    };
    const auto structure = Structure(take(1) % uint32_t(Structure::Count));
    const auto shape = Shape(take(1) % uint32_t(Shape::Count));
    size_t count = 1 + take(3) % 100'000;
    Knobs knobs;
    knobs.Side = take(2) % (std::min<uint32_t>(MostSide, 65535) + 1);
    knobs.Pad = take(2);
    knobs.Data = take(3) % ((1 << 20) + 1);
    knobs.Variant = uint8_t(take(1));
    if (!Applies(structure, shape) || Build(structure, shape, 4, knobs).File.size() > MostBytes) return {};
    Built built = Build(structure, shape, std::min(count, CountNear(structure, shape, MostBytes, knobs)), knobs);
    if (built.File.size() > MostBytes) return {};
    while (!built.File.empty() && end - at >= 4) {
        const size_t where = take(3) % built.File.size();
        built.File[where] = uint8_t(take(1));
    }
    return built;
}

} // namespace tess::test::shapes
