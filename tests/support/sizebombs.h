#pragma once
// Size bombs: small files whose headers declare images far larger than their
// data could ever fill, one builder per format, made by the tests and the
// benchmarks rather than kept as files. Each returns the whole file.

#include "imaging/core/bitmap.h"
#include "imaging/core/zlibstreams.h"
#include "imaging/formats/jpeg.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/vector/vectobject.h"
#include "imaging/vector/vectstream.h"
#include "platform/sys/stream.h"
#include "tests/support/bytewriter.h"
#include "tests/support/rawsynth.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tess::test::bombs {

using Bytes = std::vector<uint8_t>;

// Lowers the data rule's floor for a test's scope, so that the rule itself can
// be tried on pictures small enough to make and load quickly.
struct DataFloorScope {
    explicit DataFloorScope(int64_t Bytes) : Old(RDGetDataFloorBytes()) { RDSetDataFloorBytes(Bytes); }
    ~DataFloorScope() { RDSetDataFloorBytes(Old); }
    DataFloorScope(const DataFloorScope&) = delete;
    DataFloorScope& operator=(const DataFloorScope&) = delete;
    int64_t Old;
};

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

// An 8-bit BMP of Width x Height whose data are Data, coded as Compression
// (0 rows as they are, 1 RLE8), with a grey palette.
inline Bytes Bmp8(int32_t Width, int32_t Height, uint32_t Compression, const Bytes& Data, uint16_t Bits = 8) {
    ByteWriter w(false);
    const uint32_t palette = Bits <= 8 ? 1024 : 0, dataAt = 14 + 40 + palette;
    w.Put({'B', 'M'});
    w.U32(uint32_t(dataAt + Data.size()));
    w.U32(0);
    w.U32(dataAt);
    w.U32(40);
    w.U32(uint32_t(Width));
    w.U32(uint32_t(Height));
    w.U16(1);
    w.U16(Bits);
    w.U32(Compression);
    w.U32(uint32_t(Data.size()));
    w.U32(2835);
    w.U32(2835);
    w.U32(Bits <= 8 ? 256 : 0);
    w.U32(0);
    for (uint32_t i = 0; palette && i < 256; ++i) w.Put({uint8_t(i), uint8_t(i), uint8_t(i), 0});
    w.Put(Data);
    return w.Bytes;
}

// An 8-bit run-length BMP whose data is one end-of-bitmap code.
inline Bytes BmpRle8(int32_t Width, int32_t Height) { return Bmp8(Width, Height, 1, {0, 1}); }

// Image as our writer codes it in JPEG, with the default parameters.
inline Bytes JpegOf(TRDBitmap& Image) {
    TIOParamsVals params(nullptr);
    TMemoryStream out;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    RDWriteJPEGStream(&out, &Image, params, progress);
    const auto* p = static_cast<const uint8_t*>(out.GetMemory());
    return Bytes(p, p + out.GetSize());
}

// A real 8 x 8 baseline JPEG whose frame header is made to declare Width x
// Height; empty when the writer made no frame header.
inline Bytes Jpeg(uint16_t Width, uint16_t Height) {
    TRDBitmap image(8, 8, rd24RGB);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x) image.GetScanline(y)[x] = uint8_t(x * 10 + y * 7);
    Bytes jpeg = JpegOf(image);
    for (size_t at = 2; at + 9 <= jpeg.size(); ++at) {
        if (jpeg[at] != 0xFF || jpeg[at + 1] != 0xC0) continue;
        jpeg[at + 5] = uint8_t(Height >> 8), jpeg[at + 6] = uint8_t(Height);
        jpeg[at + 7] = uint8_t(Width >> 8), jpeg[at + 8] = uint8_t(Width);
        return jpeg;
    }
    return {};
}

// A JPEG segment: its marker, length and body.
inline void JpegSegment(ByteWriter& W, uint8_t Code, const Bytes& Body) {
    W.Put({0xFF, Code});
    W.U16(uint16_t(Body.size() + 2));
    W.Put(Body);
}

// The start of a progressive grey JPEG of Side x Side: its image start, a
// table of ones and the frame.
inline void ProgressiveGreyJpegStart(ByteWriter& W, uint16_t Side) {
    W.Put({0xFF, 0xD8});
    Bytes quant(65, 1);
    quant[0] = 0;
    JpegSegment(W, 0xDB, quant);
    JpegSegment(W, 0xC2, {8, uint8_t(Side >> 8), uint8_t(Side), uint8_t(Side >> 8), uint8_t(Side), 1, 1, 0x11, 0});
}

// The most AC scans a legal grey progression holds: each of the 63
// coefficients sent alone, its first scan at 13 bits' shift and 13 refinements.
inline constexpr int kMostLegalAcScans = 63 * 14;

// A progressive grey JPEG of Side x Side whose blocks are all flat (grey 128):
// a first scan of every block's DC, then Scans scans of every block's AC
// coefficients, each block coded in one bit of each scan. Up to
// kMostLegalAcScans they are a legal progression, one coefficient and one bit
// at a time; past them (or with Repeat) every scan codes all the AC
// coefficients again, which no legal progression does.
inline Bytes JpegOfScans(uint16_t Side, int Scans, bool Repeat = false) {
    ByteWriter w(true);
    const auto segment = [&](uint8_t Code, const Bytes& Body) { JpegSegment(w, Code, Body); };
    ProgressiveGreyJpegStart(w, Side);
    // One code of one bit in each table: a DC difference of 0, an end of block.
    for (uint8_t table : {0x00, 0x10}) {
        Bytes huffman(17, 0);
        huffman[0] = table, huffman[1] = 1;
        huffman.push_back(0);
        segment(0xC4, huffman);
    }
    const size_t blocks = size_t((Side + 7) / 8) * size_t((Side + 7) / 8);
    for (int scan = 0; scan <= Scans; ++scan) {
        const int i = scan - 1, step = i % 14;
        const uint8_t k = uint8_t(i / 14 + 1);
        if (scan == 0) segment(0xDA, {1, 1, 0x00, 0, 0, 0});
        else if (Repeat || i >= kMostLegalAcScans) segment(0xDA, {1, 1, 0x00, 1, 63, 0});
        else segment(0xDA, {1, 1, 0x00, k, k, uint8_t(step == 0 ? 13 : (14 - step) << 4 | (13 - step))});
        w.Put(Bytes((blocks + 7) / 8, 0));
    }
    w.Put({0xFF, 0xD9});
    return w.Bytes;
}

// A flat grey progressive JPEG of Side x Side: a DC scan of every block, then
// Scans scans of every block's AC coefficients, each coding its blocks in runs
// of up to 32767 empty blocks, a few bytes a scan however large the picture.
inline Bytes JpegOfEmptyScans(uint16_t Side, int Scans) {
    ByteWriter w(true);
    const auto segment = [&](uint8_t Code, const Bytes& Body) { JpegSegment(w, Code, Body); };
    ProgressiveGreyJpegStart(w, Side);
    // DC: one code of one bit, a difference of 0. AC: the 15 end-of-band run
    // symbols in codes of four bits, the one for 2^n blocks and more the nth.
    Bytes dc(17, 0), ac(17, 0);
    dc[1] = 1;
    dc.push_back(0);
    ac[0] = 0x10, ac[4] = 15;
    for (int n = 0; n < 15; ++n) ac.push_back(uint8_t(n << 4));
    segment(0xC4, dc);
    segment(0xC4, ac);
    const int64_t blocks = int64_t((Side + 7) / 8) * ((Side + 7) / 8);
    segment(0xDA, {1, 1, 0x00, 0, 0, 0});
    w.Put(Bytes(size_t(blocks + 7) / 8, 0));
    Bytes scan;
    uint32_t bits = 0;
    int count = 0;
    const auto put = [&](uint32_t Value, int Width) {
        for (int i = Width - 1; i >= 0; --i) {
            bits = bits << 1 | ((Value >> i) & 1);
            if (++count < 8) continue;
            scan.push_back(uint8_t(bits));
            if (uint8_t(bits) == 0xFF) scan.push_back(0);
            bits = 0, count = 0;
        }
    };
    for (int64_t left = blocks; left > 0;) {
        const int64_t run = std::min<int64_t>(left, 32767);
        int n = 0;
        while ((int64_t(2) << n) <= run) ++n;
        put(uint32_t(n), 4);
        put(uint32_t(run - (int64_t(1) << n)), n);
        left -= run;
    }
    if (count) put(0xFF, 8 - count); // padded with ones
    for (int i = 0; i < Scans; ++i) {
        segment(0xDA, {1, 1, 0x00, 1, 63, 0});
        w.Put(scan);
    }
    w.Put({0xFF, 0xD9});
    return w.Bytes;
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

// The shape of a bare JPEG 2000 codestream of 8-bit components, reversible
// wavelet, whose tile data decode to a flat grey picture when they are zero
// bytes (empty packets).
struct J2KShape {
    uint32_t Width = 0, Height = 0;
    uint16_t Components = 1;
    uint32_t TileWidth = 0, TileHeight = 0; // 0: one tile
    bool EveryTile = false;                 // a tile-part for each tile, or for the first only
    Bytes TileData;                         // each tile-part's data
    Bytes FirstTileData;                    // the first tile's instead, when not empty
    int Levels = -1;                        // -1: 5, none for tiles under 32 pixels
    uint8_t PrecinctExponent = 0;           // 0: the largest precincts, else 2^e at every resolution
    uint16_t Layers = 1;
    uint8_t BlockExponent = 6; // code-blocks of 2^e x 2^e
    Bytes MainHeaderExtra;     // marker segments after the quantisation marker
    Bytes TileHeaderExtra;     // marker segments in the header of ExtraTile's tile-part
    uint32_t ExtraTile = 0;
    Bytes BetweenTileParts;   // bytes after the first tile-part
    uint32_t FirstLength = 0; // the length the first tile-part declares (0: its own)
};

// A marker segment: the marker, its length and Body.
inline Bytes J2KSegment(uint16_t Marker, const Bytes& Body) {
    ByteWriter w(true);
    w.U16(Marker);
    w.U16(uint16_t(2 + Body.size()));
    w.Put(Body);
    return w.Bytes;
}

// A COD segment of the 5-3 wavelet over Levels levels, one layer, code-blocks
// of 2^BlockExponent and precincts of 2^PrecinctExponent at every resolution.
inline Bytes J2KCodSegment(uint8_t Levels, uint8_t PrecinctExponent, uint8_t BlockExponent) {
    Bytes body = {1, 0, 0, 1, 0, Levels, uint8_t(BlockExponent - 2), uint8_t(BlockExponent - 2), 0, 1};
    for (int r = 0; r <= Levels; ++r) body.push_back(uint8_t(PrecinctExponent * 0x11));
    return J2KSegment(0xFF52, body);
}

inline Bytes J2KCodestreamOf(const J2KShape& S) {
    const uint32_t tileWidth = S.TileWidth ? S.TileWidth : S.Width, tileHeight = S.TileHeight ? S.TileHeight : S.Height;
    const uint8_t levels = uint8_t(S.Levels >= 0 ? S.Levels : std::min(tileWidth, tileHeight) < 32 ? 0 : 5);
    ByteWriter w(true);
    w.U16(0xFF4F); // SOC
    w.U16(0xFF51); // SIZ
    w.U16(uint16_t(38 + 3 * S.Components));
    w.U16(0);
    for (uint32_t v : {S.Width, S.Height, 0u, 0u, tileWidth, tileHeight, 0u, 0u}) w.U32(v);
    w.U16(S.Components);
    for (int c = 0; c < S.Components; ++c) w.Put({7, 1, 1});
    w.U16(0xFF52); // COD: layer progression, the 5-3 wavelet
    w.U16(uint16_t(12 + (S.PrecinctExponent ? levels + 1 : 0)));
    w.U8(S.PrecinctExponent ? 1 : 0);
    w.U8(0);
    w.U16(S.Layers);
    const uint8_t block = uint8_t(S.BlockExponent - 2);
    w.Put({uint8_t(S.Components >= 3 ? 1 : 0), levels, block, block, 0, 1});
    for (int r = 0; S.PrecinctExponent && r <= levels; ++r) w.U8(uint8_t(S.PrecinctExponent * 0x11));
    w.U16(0xFF5C); // QCD: no quantisation, a value for each sub-band
    w.U16(uint16_t(4 + 3 * levels));
    w.U8(0x40);
    for (int b = 0; b < 1 + 3 * levels; ++b) w.U8(uint8_t(9 << 3));
    w.Put(S.MainHeaderExtra);
    const uint32_t tiles =
        S.EveryTile ? ((S.Width + tileWidth - 1) / tileWidth) * ((S.Height + tileHeight - 1) / tileHeight) : 1;
    for (uint32_t t = 0; t < tiles; ++t) {
        const Bytes& data = t == 0 && !S.FirstTileData.empty() ? S.FirstTileData : S.TileData;
        const Bytes& extra = t == S.ExtraTile ? S.TileHeaderExtra : Bytes();
        w.U16(0xFF90); // SOT
        w.U16(10);
        w.U16(uint16_t(t));
        w.U32(t == 0 && S.FirstLength ? S.FirstLength : uint32_t(12 + extra.size() + 2 + data.size()));
        w.Put({0, 1});
        w.Put(extra);
        w.U16(0xFF93); // SOD
        w.Put(data);
        if (t == 0) w.Put(S.BetweenTileParts);
    }
    w.U16(0xFFD9); // EOC
    return w.Bytes;
}

// A codestream of Width x Height in tiles of TileWidth x TileHeight (0: one
// tile) and Components components whose tile data is TileBytes zero bytes.
// Only the first tile is written unless EveryTile.
inline Bytes J2KCodestream(uint32_t Width, uint32_t Height, uint16_t Components, size_t TileBytes,
                           uint32_t TileWidth = 0, uint32_t TileHeight = 0, bool EveryTile = false) {
    J2KShape s;
    s.Width = Width, s.Height = Height, s.Components = Components;
    s.TileWidth = TileWidth, s.TileHeight = TileHeight, s.EveryTile = EveryTile;
    s.TileData = Bytes(TileBytes, 0);
    return J2KCodestreamOf(s);
}

// Codestream in a JP2 file: signature, file type, a header of the size marker's
// grid (grey for fewer than three components, else sRGB) and, for
// PaletteColumns, a palette of one entry mapping the first component to that
// many columns. The codestream box says it holds BoxBytes of it (0: all).
inline Bytes J2KInJP2(const Bytes& Codestream, uint8_t PaletteColumns = 0, size_t BoxBytes = 0) {
    auto box = [](ByteWriter& W, const char* Type, const Bytes& Contents) {
        W.U32(uint32_t(8 + Contents.size()));
        W.Text(Type, false);
        W.Put(Contents);
    };
    const uint32_t width = uint32_t(Codestream[8]) << 24 | Codestream[9] << 16 | Codestream[10] << 8 | Codestream[11];
    const uint32_t height =
        uint32_t(Codestream[12]) << 24 | Codestream[13] << 16 | Codestream[14] << 8 | Codestream[15];
    const uint16_t components = uint16_t(Codestream[40] << 8 | Codestream[41]);
    ByteWriter ihdr(true), colr(true), pclr(true), cmap(true), header(true), w(true);
    ihdr.U32(height);
    ihdr.U32(width);
    ihdr.U16(components);
    ihdr.Put({7, 7, 0, 0});
    colr.Put({1, 0, 0});
    colr.U32(components < 3 ? 17 : 16);
    box(header, "ihdr", ihdr.Bytes);
    box(header, "colr", colr.Bytes);
    if (PaletteColumns) {
        pclr.U16(1);
        pclr.U8(PaletteColumns);
        for (int i = 0; i < 2 * PaletteColumns; ++i) pclr.U8(i < PaletteColumns ? 7 : uint8_t(i));
        for (int i = 0; i < PaletteColumns; ++i) cmap.Put({0, 0, 1, uint8_t(i)});
        box(header, "pclr", pclr.Bytes);
        box(header, "cmap", cmap.Bytes);
    }
    w.Put({0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A});
    box(w, "ftyp", {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '});
    box(w, "jp2h", header.Bytes);
    w.U32(uint32_t(8 + (BoxBytes ? BoxBytes : Codestream.size())));
    w.Text("jp2c", false);
    w.Put(Codestream);
    return w.Bytes;
}

// A RIFF chunk of Id holding Data (padded to even length).
inline void RiffChunk(ByteWriter& W, const char* Id, const Bytes& Data) {
    W.Text(Id, false);
    W.U32(uint32_t(Data.size()));
    W.Put(Data);
    W.Align2();
}

inline Bytes RiffList(const char* Type, const Bytes& Body) {
    ByteWriter w(false);
    w.Text(Type, false);
    w.Put(Body);
    return w.Bytes;
}

// An AVI file with one video stream of Width x Height in 8-bit run lengths
// (two palette entries) whose frames are Frames, each chunk as given.
inline Bytes AviRle8(int32_t Width, int32_t Height, const std::vector<Bytes>& Frames) {
    ByteWriter avih(false);
    for (uint32_t v : {40000u, 0u, 0u, 0x10u, uint32_t(Frames.size()), 0u, 1u, 0u, uint32_t(Width), uint32_t(Height),
                       0u, 0u, 0u, 0u})
        avih.U32(v);
    ByteWriter strh(false);
    strh.Text("vids", false);
    strh.Text("mrle", false);
    for (uint32_t v : {0u, 0u, 0u, 1u, 25u, 0u, uint32_t(Frames.size()), 0u, 0u, 0u}) strh.U32(v);
    strh.Put(Bytes(8, 0));
    ByteWriter strf(false);
    for (uint32_t v : {40u, uint32_t(Width), uint32_t(Height)}) strf.U32(v);
    strf.U16(1);
    strf.U16(8);
    for (uint32_t v : {1u, 0u, 0u, 0u, 2u, 0u}) strf.U32(v); // RLE8, two colours
    strf.Put({0, 0, 0, 0, 255, 255, 255, 0});
    ByteWriter strl(false), hdrl(false), movi(false);
    RiffChunk(strl, "strh", strh.Bytes);
    RiffChunk(strl, "strf", strf.Bytes);
    RiffChunk(hdrl, "avih", avih.Bytes);
    RiffChunk(hdrl, "LIST", RiffList("strl", strl.Bytes));
    for (const Bytes& f : Frames) RiffChunk(movi, "00dc", f);
    ByteWriter body(false);
    RiffChunk(body, "LIST", RiffList("hdrl", hdrl.Bytes));
    RiffChunk(body, "LIST", RiffList("movi", movi.Bytes));
    ByteWriter w(false);
    RiffChunk(w, "RIFF", RiffList("AVI ", body.Bytes));
    return w.Bytes;
}

// Length, type, data and the CRC over type and data.
inline void PngChunk(ByteWriter& Png, const char* Type, const Bytes& Data) {
    Png.U32(uint32_t(Data.size()));
    const size_t typeAt = Png.Size();
    Png.Text(Type, false);
    Png.Put(Data);
    Png.U32(uint32_t(crc32(0, Png.Bytes.data() + typeAt, uInt(4 + Data.size()))));
}

// The signature and the header chunk of a Width x Height 8-bit grey (Colour
// false) or RGB PNG.
inline void PngHead(ByteWriter& Png, uint32_t Width, uint32_t Height, bool Colour) {
    Png.Put({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    ByteWriter header(true);
    header.U32(Width);
    header.U32(Height);
    header.Put({8, uint8_t(Colour ? 2 : 0), 0, 0, 0});
    PngChunk(Png, "IHDR", header.Bytes);
}

// A PNG of Width x Height 8-bit grey (Colour false) or RGB pixels, all zero,
// deflated at the best level; Texts tEXt chunks of a few bytes come first.
inline Bytes PlainPng(uint32_t Width, uint32_t Height, bool Colour = false, size_t Texts = 0) {
    ByteWriter png(true);
    PngHead(png, Width, Height, Colour);
    const Bytes text = {'N', 'o', 't', 'e', 0, 'x'};
    for (size_t i = 0; i < Texts; ++i) PngChunk(png, "tEXt", text);
    const Bytes raw((size_t(Width) * (Colour ? 3 : 1) + 1) * Height, 0);
    Bytes packed(compressBound(uLong(raw.size())));
    uLongf packedSize = uLongf(packed.size());
    compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9);
    packed.resize(packedSize);
    PngChunk(png, "IDAT", packed);
    PngChunk(png, "IEND", {});
    return png.Bytes;
}

// A layer record of the layers stream (its newest version).
struct LayerRecord {
    int32_t PosX = 0, PosY = 0, Width = 0, Height = 0;
    uint32_t ImageOffset = 0; // patched by LayersFile when 0
};

// A layers stream whose layer images are PNG files: Records name Images by
// index (RecordImage[i]), so several records may name one image.
inline Bytes LayersFile(const std::vector<LayerRecord>& Records, const std::vector<size_t>& RecordImage,
                        const std::vector<Bytes>& Images) {
    ByteWriter w(false);
    w.Text("RODODUZLAYERS", false);
    w.U32(6);
    w.U32(8); // the PNG file type
    w.U32(uint32_t(Records.size()));
    std::vector<size_t> offsetAt;
    for (const LayerRecord& r : Records) {
        w.Put({1, 0});
        w.U32(0);
        w.U32(uint32_t(r.PosX));
        w.U32(uint32_t(r.PosY));
        w.Put({0, 0, 0});
        w.Put({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}); // magnification rate 1.0
        w.Put({0, 0, 0});
        w.U32(uint32_t(r.Width));
        w.U32(uint32_t(r.Height));
        w.Put({0, 0});
        w.U32(0); // no name
        w.U32(0); // no user data
        w.Put({0, 1, 0});
        offsetAt.push_back(w.Size());
        w.U32(r.ImageOffset);
        w.U32(0);
    }
    std::vector<uint32_t> imageAt;
    for (const Bytes& image : Images) {
        imageAt.push_back(uint32_t(w.Size()));
        w.Put(image);
    }
    for (size_t i = 0; i < Records.size(); ++i)
        if (Records[i].ImageOffset == 0) w.Set32(offsetAt[i], imageAt.at(RecordImage.at(i)));
    return w.Bytes;
}

// A vector objects file (RDV) of Objects and no bitmaps.
inline Bytes ObjectsFile(const std::vector<TRDVectObject>& Objects) {
    TMemoryStream out;
    const char head[4] = {'R', 'D', 'V', kVectVersionCurrent};
    out.WriteBuffer(head, 4);
    const uint8_t rest[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0}; // length, scale 1.0, no bitmaps
    out.WriteBuffer(rest, 16);
    std::vector<const TRDVectObject*> objects;
    for (const TRDVectObject& o : Objects) objects.push_back(&o);
    RDSaveVectObjectBlock(&out, objects);
    const auto* p = static_cast<const uint8_t*>(out.GetMemory());
    Bytes file(p, p + out.GetSize());
    const uint32_t length = uint32_t(file.size());
    std::memcpy(file.data() + 4, &length, 4);
    return file;
}

// A vector objects file (RDV) of Count copies of Object and no bitmaps,
// written one record at a time: the deflated block packs the repeats.
inline Bytes RepeatedObjectsFile(const TRDVectObject& Object, size_t Count) {
    TMemoryStream out;
    const char head[4] = {'R', 'D', 'V', kVectVersionCurrent};
    out.WriteBuffer(head, 4);
    const uint8_t rest[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0}; // length, scale 1.0, no bitmaps
    out.WriteBuffer(rest, 16);
    {
        TZCompressionStream z(&out, zcDefault);
        const uint32_t count = uint32_t(Count);
        z.WriteBuffer(&count, 4);
        for (size_t i = 0; i < Count; ++i) RDSaveVectObject(&z, Object, 0); // the reader numbers them
        z.Finish();
    }
    const auto* p = static_cast<const uint8_t*>(out.GetMemory());
    Bytes file(p, p + out.GetSize());
    const uint32_t length = uint32_t(file.size());
    std::memcpy(file.data() + 4, &length, 4);
    return file;
}

// A box object from (X1, Y1) to (X2, Y2).
inline TRDVectObject BoxObject(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    TRDVectObject o;
    o.Kind = vokBox;
    o.X1 = X1, o.Y1 = Y1, o.X2 = X2, o.Y2 = Y2;
    return o;
}

// A GIF of a Width x Height screen and Frames frames of 1 x 1 at its corner.
inline Bytes GifOfTinyFrames(uint16_t Width, uint16_t Height, size_t Frames) {
    ByteWriter w(false);
    w.Text("GIF89a", false);
    w.U16(Width);
    w.U16(Height);
    w.Put({0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    for (size_t i = 0; i < Frames; ++i) {
        w.Put({0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0});
        // Codes of 3 bits: clear (4), index 0, end (5).
        w.Put({2, 2, 0x44, 0x01, 0});
    }
    w.U8(0x3B);
    return w.Bytes;
}

// GIF LZW data of about Bytes bytes (2-bit codes, index 0) that codes as many
// pixels as LZW can: each code extends the string before it by one pixel until
// the table is full, then the longest string again and again. Pixels, when
// given, receives how many it codes.
inline Bytes GifLzwOfMostPixels(size_t Bytes, int64_t* Pixels = nullptr) {
    std::vector<uint8_t> out;
    uint64_t acc = 0;
    int pending = 0, width = 3, next = 6;
    auto put = [&](int Code) {
        acc |= uint64_t(Code) << pending;
        for (pending += width; pending >= 8; pending -= 8, acc >>= 8) out.push_back(uint8_t(acc));
    };
    put(4); // clear
    put(0);
    int64_t pixels = 1;
    while (out.size() + 3 < Bytes) {
        if (next < 4096) {
            // The code just made: the last string and its first pixel again.
            put(next);
            pixels += next - 4;
            if (++next == 1 << width && width < 12) ++width;
        } else {
            put(4095);
            pixels += 4095 - 4;
        }
    }
    put(5); // end
    if (pending > 0) out.push_back(uint8_t(acc));
    if (Pixels) *Pixels = pixels;
    return out;
}

// A GIF of a Width x Height screen whose frames are Frames (each placed at the
// corner, of the given size), with Data as every frame's LZW data, in
// sub-blocks after a code size of 2; each frame is disposed of as Disposal
// says (to background unless told), its data followed by Pad zero bytes.
struct GifFrame {
    uint16_t Width, Height;
    Bytes Data;
    size_t Pad = 0;
    uint8_t Disposal = 2;
};
inline Bytes GifOfFrames(uint16_t Width, uint16_t Height, const std::vector<GifFrame>& Frames) {
    ByteWriter w(false);
    w.Text("GIF89a", false);
    w.U16(Width);
    w.U16(Height);
    w.Put({0x81, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0});
    for (const GifFrame& f : Frames) {
        w.Put({0x21, 0xF9, 4, uint8_t(f.Disposal << 2), 0, 0, 0, 0});
        w.Put({0x2C, 0, 0, 0, 0});
        w.U16(f.Width);
        w.U16(f.Height);
        w.Put({0, 2});
        Bytes data = f.Data;
        data.resize(data.size() + f.Pad, 0);
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data.size() - at);
            w.U8(uint8_t(n));
            w.Put(Bytes(data.begin() + long(at), data.begin() + long(at + n)));
        }
        w.U8(0);
    }
    w.U8(0x3B);
    return w.Bytes;
}

// An HD Photo file made to declare Width x Height: the container's size tags
// and the codestream's (a short header, as a small image's has). False when
// the file has neither.
inline bool SetHdPhotoSize(Bytes& File, uint32_t Width, uint32_t Height) {
    bool container = false, codestream = false;
    if (File.size() >= 8 && File[0] == 'I' && File[1] == 'I') {
        const uint32_t ifd = uint32_t(File[4]) | File[5] << 8 | File[6] << 16 | uint32_t(File[7]) << 24;
        const size_t count = ifd + 2 <= File.size() ? size_t(File[ifd] | File[ifd + 1] << 8) : 0;
        for (size_t i = 0; i < count && ifd + 2 + 12 * (i + 1) <= File.size(); ++i) {
            uint8_t* e = &File[ifd + 2 + 12 * i];
            const uint16_t tag = uint16_t(e[0] | e[1] << 8), type = uint16_t(e[2] | e[3] << 8);
            if (tag != 0xBC80 && tag != 0xBC81) continue;
            const uint32_t v = tag == 0xBC80 ? Width : Height;
            for (int k = 0; k < (type == 3 ? 2 : 4); ++k) e[8 + k] = uint8_t(v >> (8 * k));
            container = true;
        }
    }
    const char kSignature[] = "WMPHOTO";
    for (size_t at = 0; at + 16 <= File.size(); ++at) {
        if (std::memcmp(&File[at], kSignature, 8) != 0 || !(File[at + 10] & 0x80)) continue;
        for (int k = 0; k < 2; ++k) {
            File[at + 12 + size_t(k)] = uint8_t((Width - 1) >> (8 * (1 - k)));
            File[at + 14 + size_t(k)] = uint8_t((Height - 1) >> (8 * (1 - k)));
        }
        codestream = true;
        break;
    }
    return container && codestream;
}

// Containers of many pictures, each picture cheap on its own.

// A little-endian TIFF of Pages pages of Width x Height 8-bit grey, each
// uncompressed and sharing one byte of data.
inline Bytes TiffOfPages(uint32_t Width, uint32_t Height, size_t Pages) {
    ByteWriter w(false);
    w.Put({'I', 'I', 42, 0});
    w.U32(10);
    w.Put({0, 0});
    const uint32_t entries[][3] = {{256, 4, Width}, {257, 4, Height}, {258, 3, 8},      {259, 3, 1}, {262, 3, 1},
                                   {273, 4, 8},     {277, 3, 1},      {278, 4, Height}, {279, 4, 1}};
    for (size_t page = 0; page < Pages; ++page) {
        w.U16(uint16_t(std::size(entries)));
        for (const auto& e : entries) {
            w.U16(uint16_t(e[0]));
            w.U16(uint16_t(e[1]));
            w.U32(1);
            w.U32(e[2]);
        }
        w.U32(page + 1 < Pages ? uint32_t(w.Size() + 4) : 0);
    }
    return w.Bytes;
}

// A bilevel PCX page of Width x Height: its header and Runs runs of 63 zero bytes.
inline Bytes PcxPage(uint16_t Width, uint16_t Height, size_t Runs) {
    ByteWriter page(false);
    page.Put({0x0A, 5, 1, 1});
    for (uint16_t v : {uint16_t(0), uint16_t(0), uint16_t(Width - 1), uint16_t(Height - 1), uint16_t(72), uint16_t(72)})
        page.U16(v);
    page.Put(Bytes(48, 0));
    page.U8(0);
    page.U8(1);
    page.U16(uint16_t((Width + 15) / 16 * 2));
    page.U16(1);
    page.PadTo(128);
    for (size_t i = 0; i < Runs; ++i) page.Put({0xFF, 0x00});
    return page.Bytes;
}

// A DCX of Pages entries naming one bilevel PCX page of Width x Height: its
// header and Runs runs of 63 zero bytes.
inline Bytes DcxOfPages(uint16_t Width, uint16_t Height, size_t Pages, size_t Runs) {
    ByteWriter w(false);
    w.U32(987654321);
    const size_t first = 4 + 4 * (Pages + 1);
    for (size_t i = 0; i < Pages; ++i) w.U32(uint32_t(first));
    w.U32(0);
    w.Put(PcxPage(Width, Height, Runs));
    return w.Bytes;
}

// An icon file of Entries entries said to be 256 x 256, each the same
// embedded PNG (whatever size that declares).
inline Bytes IcoOfPngEntries(size_t Entries, const Bytes& Png) {
    ByteWriter w(false);
    w.U16(0);
    w.U16(1);
    w.U16(uint16_t(Entries));
    const uint32_t at = uint32_t(6 + 16 * Entries);
    for (size_t i = 0; i < Entries; ++i) {
        w.Put({0, 0, 0, 0});
        w.U16(1);
        w.U16(32);
        w.U32(uint32_t(Png.size()));
        w.U32(at);
    }
    w.Put(Png);
    return w.Bytes;
}

// Containers of many tiny structures, each shape at a count given: the next
// shapes a reader's own rules may have missed, for the load's meter to bound.

// A TIFF directory's entry, inline or at an offset.
struct TiffEntry {
    uint16_t Tag, Type;
    uint32_t Count, Value;
};

// A little-endian TIFF of one page of Width x Height 8-bit grey whose Blocks
// strips (Tiled false, RowsOrSide rows each) or RowsOrSide-square tiles all
// name the one block Data, with Compression and the Extra entries; an Extra
// entry's value 0 with more than four bytes names Extra's own data, written
// after the block.
inline Bytes TiffOfSharedBlocks(uint32_t Width, uint32_t Height, uint32_t RowsOrSide, bool Tiled, uint16_t Compression,
                                const Bytes& Data, std::vector<TiffEntry> Extra = {}, const Bytes& ExtraData = {}) {
    const uint32_t across = Tiled ? (Width + RowsOrSide - 1) / RowsOrSide : 1;
    const uint32_t blocks = across * ((Height + RowsOrSide - 1) / RowsOrSide);
    ByteWriter w(false);
    w.Put({'I', 'I', 42, 0, 0, 0, 0, 0});
    const uint32_t data = uint32_t(w.Size());
    w.Put(Data);
    w.Align2();
    const uint32_t extra = uint32_t(w.Size());
    w.Put(ExtraData);
    w.Align2();
    const uint32_t offsets = uint32_t(w.Size());
    for (uint32_t i = 0; i < blocks; ++i) w.U32(data);
    const uint32_t counts = uint32_t(w.Size());
    for (uint32_t i = 0; i < blocks; ++i) w.U32(uint32_t(Data.size()));
    std::vector<TiffEntry> e = {{256, 4, 1, Width},       {257, 4, 1, Height}, {258, 3, 1, 8},
                                {259, 3, 1, Compression}, {262, 3, 1, 1},      {277, 3, 1, 1}};
    if (Tiled) {
        e.insert(
            e.end(),
            {{322, 4, 1, RowsOrSide}, {323, 4, 1, RowsOrSide}, {324, 4, blocks, offsets}, {325, 4, blocks, counts}});
    } else {
        e.insert(e.end(), {{273, 4, blocks, offsets}, {278, 4, 1, RowsOrSide}, {279, 4, blocks, counts}});
    }
    for (TiffEntry x : Extra) {
        if (x.Value == 0 && x.Count > 4) x.Value = extra;
        e.push_back(x);
    }
    std::sort(e.begin(), e.end(), [](const TiffEntry& A, const TiffEntry& B) { return A.Tag < B.Tag; });
    w.Set32(4, uint32_t(w.Size()));
    w.U16(uint16_t(e.size()));
    for (const TiffEntry& x : e) {
        w.U16(x.Tag);
        w.U16(x.Type);
        w.U32(x.Count);
        w.U32(x.Value);
    }
    w.U32(0);
    return w.Bytes;
}

// A TIFF of one pixel whose one directory holds Entries entries, the most but
// nine of them a private tag the reader passes by.
inline Bytes TiffOfEntries(size_t Entries) {
    std::vector<TiffEntry> extra;
    for (size_t i = 0; i + 9 < Entries; ++i) extra.push_back({uint16_t(40000 + i % 20000), 3, 1, uint32_t(i & 0xFFFF)});
    return TiffOfSharedBlocks(1, 1, 1, false, 1, {0x80}, extra);
}

// An icon of Entries entries naming one 32-bit bitmap of one pixel.
inline Bytes IcoOfBitmapEntries(size_t Entries) {
    ByteWriter w(false);
    w.U16(0);
    w.U16(1);
    w.U16(uint16_t(Entries));
    const uint32_t at = uint32_t(6 + 16 * Entries);
    ByteWriter bmp(false);
    for (uint32_t v : {40u, 1u, 2u}) bmp.U32(v);
    bmp.U16(1);
    bmp.U16(32);
    bmp.Put(Bytes(24, 0));
    bmp.Put({0x10, 0x20, 0x30, 0xFF, 0, 0, 0, 0});
    for (size_t i = 0; i < Entries; ++i) {
        w.Put({1, 1, 0, 0});
        w.U16(1);
        w.U16(32);
        w.U32(uint32_t(bmp.Size()));
        w.U32(at);
    }
    w.Put(bmp.Bytes);
    return w.Bytes;
}

// An AVI of Frames uncompressed 32-bit frames of one pixel, with an index
// entry for each.
inline Bytes AviOfPixels(size_t Frames) {
    ByteWriter strh(false);
    strh.Text("vids", false);
    strh.Text("DIB ", false);
    for (uint32_t v : {0u, 0u, 0u, 1u, 25u, 0u, uint32_t(Frames), 0u, 0u, 0u}) strh.U32(v);
    strh.Put(Bytes(8, 0));
    ByteWriter strf(false);
    for (uint32_t v : {40u, 1u, 1u}) strf.U32(v);
    strf.U16(1);
    strf.U16(32);
    for (uint32_t v : {0u, 4u, 0u, 0u, 0u, 0u}) strf.U32(v);
    ByteWriter strl(false), hdrl(false), movi(false), index(false);
    RiffChunk(strl, "strh", strh.Bytes);
    RiffChunk(strl, "strf", strf.Bytes);
    RiffChunk(hdrl, "avih", Bytes(56, 0));
    RiffChunk(hdrl, "LIST", RiffList("strl", strl.Bytes));
    for (size_t i = 0; i < Frames; ++i) {
        RiffChunk(movi, "00db", {0x10, 0x20, 0x30, 0});
        index.Text("00db", false);
        for (uint32_t v : {0x10u, 0u, 4u}) index.U32(v);
    }
    ByteWriter body(false);
    RiffChunk(body, "LIST", RiffList("hdrl", hdrl.Bytes));
    RiffChunk(body, "LIST", RiffList("movi", movi.Bytes));
    RiffChunk(body, "idx1", index.Bytes);
    ByteWriter w(false);
    RiffChunk(w, "RIFF", RiffList("AVI ", body.Bytes));
    return w.Bytes;
}

// Jpeg (a whole datastream) with Count segments of Marker holding Payload
// right after its start-of-image marker.
inline Bytes JpegOfSegments(const Bytes& Jpeg, size_t Count, uint8_t Marker, const Bytes& Payload = {}) {
    Bytes segment = {0xFF, Marker, uint8_t((Payload.size() + 2) >> 8), uint8_t(Payload.size() + 2)};
    segment.insert(segment.end(), Payload.begin(), Payload.end());
    Bytes out(Jpeg.begin(), Jpeg.begin() + 2);
    out.reserve(Jpeg.size() + Count * segment.size());
    for (size_t i = 0; i < Count; ++i) out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), Jpeg.begin() + 2, Jpeg.end());
    return out;
}

// An explicit little-endian DICOM element.
inline void DicomElement(ByteWriter& W, uint16_t Group, uint16_t Element, const char* VR, const Bytes& Value) {
    W.U16(Group);
    W.U16(Element);
    W.Text(VR, false);
    W.U16(uint16_t(Value.size()));
    W.Put(Value);
}

// A DICOM picture of one 8-bit pixel (native, or Frames frames of run-length
// fragments, the first one coding the pixel and the others empty, each named
// by the offset table) after Elements empty private elements.
inline Bytes DicomOfStructures(size_t Elements, size_t Frames = 0) {
    ByteWriter w(false);
    w.PadTo(128);
    w.Text("DICM", false);
    const std::string syntax = Frames ? "1.2.840.10008.1.2.5" : "1.2.840.10008.1.2.1";
    DicomElement(w, 2, 0x10, "UI", Bytes(syntax.begin(), syntax.end()));
    for (size_t i = 0; i < Elements; ++i) DicomElement(w, 9, 0x10, "LO", {});
    for (const auto& [element, value] :
         std::vector<std::pair<uint16_t, uint16_t>>{{0x02, 1}, {0x10, 1}, {0x11, 1}, {0x100, 8}, {0x101, 8}})
        DicomElement(w, 0x28, element, "US", {uint8_t(value), uint8_t(value >> 8)});
    DicomElement(w, 0x28, 4, "CS", {'M', 'O', 'N', 'O', 'C', 'H', 'R', 'O', 'M', 'E', '2', ' '});
    if (!Frames) {
        w.Put({0xE0, 0x7F, 0x10, 0, 'O', 'B', 0, 0, 2, 0, 0, 0, 0x80, 0});
        return w.Bytes;
    }
    std::string count = std::to_string(Frames);
    if (count.size() % 2) count += ' ';
    DicomElement(w, 0x28, 8, "IS", Bytes(count.begin(), count.end()));
    w.Put({0xE0, 0x7F, 0x10, 0, 'O', 'B', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    auto item = [&](uint32_t Length) {
        w.Put({0xFE, 0xFF, 0x00, 0xE0});
        w.U32(Length);
    };
    Bytes rle(64, 0);
    rle[0] = 1, rle[4] = 64;
    rle.insert(rle.end(), {0, 0x80});
    item(uint32_t(4 * Frames));
    for (size_t i = 0; i < Frames; ++i) w.U32(uint32_t(i == 0 ? 0 : 8 + rle.size() + 8 * (i - 1)));
    item(uint32_t(rle.size()));
    w.Put(rle);
    for (size_t i = 1; i < Frames; ++i) item(0);
    w.Put({0xFE, 0xFF, 0xDD, 0xE0, 0, 0, 0, 0});
    return w.Bytes;
}

// The start of an 8-bit RGB Photoshop file of Width x Height: header, no
// colour mode data, and the image resources given.
inline void PsdHead(ByteWriter& W, uint32_t Width, uint32_t Height, const Bytes& Resources = {}) {
    W.Put({'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0});
    W.U16(3);
    W.U32(Height);
    W.U32(Width);
    W.U16(8);
    W.U16(3);
    W.U32(0);
    W.U32(uint32_t(Resources.size()));
    W.Put(Resources);
}

// One layer record of Right x Bottom from the corner (Left, Top): three
// channels, red, green and blue, of the byte counts given, normal blending,
// no mask, no blending ranges and an empty name.
inline void PsdLayerRecord(ByteWriter& Records, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                           const std::array<uint32_t, 3>& ChannelBytes) {
    for (int32_t v : {Top, Left, Bottom, Right}) Records.U32(uint32_t(v));
    Records.U16(3);
    for (uint16_t c = 0; c < 3; ++c) {
        Records.U16(c);
        Records.U32(ChannelBytes[c]);
    }
    Records.Put({'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, 0, 0});
    Records.U32(12); // no mask, no blending ranges, an empty name padded to 4
    Records.U32(0);
    Records.U32(0);
    Records.Put({0, 0, 0, 0});
}

// One image resource block: signature, id, an empty name, the data padded even.
inline void PsdResource(ByteWriter& W, uint16_t Id, const Bytes& Data) {
    W.Put({'8', 'B', 'I', 'M'});
    W.U16(Id);
    W.U16(0);
    W.U32(uint32_t(Data.size()));
    W.Put(Data);
    W.Align2();
}

// A thumbnail resource's data: the 28-byte header, then the JPEG datastream.
inline Bytes PsdThumbnailData(const Bytes& Jpeg, uint32_t Width, uint32_t Height) {
    ByteWriter w(true);
    for (uint32_t v : {1u, Width, Height, Width * 3, Width * Height * 3, uint32_t(Jpeg.size())}) w.U32(v);
    w.U16(24);
    w.U16(1);
    w.Put(Jpeg);
    return w.Bytes;
}

// An RGB Photoshop file of Width x Height whose Layers layers each cover the
// whole picture: run-length channels whose rows are all empty (zero), the
// red one padded to RedBytes so that it seems to hold the layer's data. The
// merged image is empty run lengths too.
inline Bytes PsdOfLayers(uint32_t Width, uint32_t Height, size_t Layers, uint32_t RedBytes) {
    const uint32_t empty = 2 + 2 * Height;
    const uint32_t red = std::max(RedBytes, empty);
    ByteWriter records(true);
    records.U16(uint16_t(Layers));
    for (size_t i = 0; i < Layers; ++i)
        PsdLayerRecord(records, 0, 0, int32_t(Width), int32_t(Height), {red, empty, empty});
    Bytes channel(empty, 0);
    channel[1] = 1;
    Bytes redChannel(red, 0);
    redChannel[1] = 1;
    for (size_t i = 0; i < Layers; ++i) {
        records.Put(redChannel);
        records.Put(channel);
        records.Put(channel);
    }
    records.Align2();
    ByteWriter w(true);
    PsdHead(w, Width, Height);
    w.U32(uint32_t(4 + records.Size()));
    w.U32(uint32_t(records.Size()));
    w.Put(records.Bytes);
    w.U16(1);
    w.Put(Bytes(size_t(2) * 3 * Height, 0));
    return w.Bytes;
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
        {"TIFF, a coding no decoder reads", Tiff(Side, Side, 8, 12345, Bytes(64, 0x55)), 1},
        {"PSD, raw, 8-bit", Psd(Side, Side, 8, 0, 32), 24},
        {"PSD, raw, 16-bit", Psd(Side, Side, 16, 0, 32), 24},
        {"PSD, run lengths, 16-bit", Psd(Side, Side, 16, 1, 64), 24},
        {"JPEG, frame header patched", Jpeg(side16, side16), 3},
        {"camera file carrying the JPEG", CiffCarrying(Jpeg(side16, side16)), 20},
        {"BMP RLE8, one end-of-bitmap code", BmpRle8(int32_t(Side), int32_t(Side)), 5},
        {"GIF, a frame at the floor and 1 KB coding the most LZW can",
         GifOfFrames(side16, side16, {{4096, 4096, GifLzwOfMostPixels(3)}, {65535, 65535, GifLzwOfMostPixels(1000)}}),
         2},
        {"JPEG 2000, 16 bytes of tile data", J2KCodestream(Side, Side, 1, 16), 14},
        {"JPEG 2000, three components", J2KCodestream(Side, Side, 3, 16), 14},
    };
}

} // namespace tess::test::bombs
