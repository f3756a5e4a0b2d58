#pragma once
// Hand-made metafiles for the tests: enhanced records (type, size, 32-bit
// fields) and standard records (size in words, function, 16-bit parameters
// written in file order), plus the sample pictures with the common records
// that the playback and load tests compare with outside renderers.

#include "tests/support/bytewriter.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tess::test {

class EmfWriter {
public:
    // A picture of Width x Height pixels on a 96 dpi reference device.
    EmfWriter(int Width, int Height) {
        W.U32(1);
        W.U32(88);
        for (int v : {0, 0, Width - 1, Height - 1}) W.U32(uint32_t(v));                 // bounds
        for (int v : {0, 0, Width * 2540 / 96, Height * 2540 / 96}) W.U32(uint32_t(v)); // frame, 0.01 mm
        W.U32(0x464D4520);                                                              // " EMF"
        W.U32(0x10000);
        W.U32(0); // bytes, patched
        W.U32(0); // records, patched
        W.U16(16);
        W.U16(0);
        W.U32(0);
        W.U32(0);
        W.U32(0);
        for (int v : {960, 960, 254, 254}) W.U32(uint32_t(v)); // 96 dpi
        Records = 1;
    }
    // A record of 32-bit fields and trailing bytes (padded to 4).
    EmfWriter& Rec(uint32_t Type, std::initializer_list<int64_t> Fields, const std::vector<uint8_t>& Tail = {}) {
        const size_t at = W.Size();
        W.U32(Type);
        W.U32(0);
        for (int64_t f : Fields) W.U32(uint32_t(f));
        W.Put(Tail);
        W.PadTo((W.Size() + 3) & ~size_t(3));
        W.Set32(at + 4, uint32_t(W.Size() - at));
        ++Records;
        return *this;
    }
    // Appends bytes as they are (for damaged records).
    EmfWriter& Raw(const std::vector<uint8_t>& Bytes) {
        W.Put(Bytes);
        return *this;
    }
    std::vector<uint8_t> Finish() {
        Rec(14, {0, 16, 20});
        W.Set32(48, uint32_t(W.Size()));
        W.Set32(52, Records);
        return W.Bytes;
    }
    static uint32_t F(float V) {
        uint32_t u;
        static_assert(sizeof u == sizeof V);
        __builtin_memcpy(&u, &V, 4);
        return u;
    }

private:
    ByteWriter W;
    uint32_t Records = 0;
};

class WmfWriter {
public:
    // Placeable with a box of Width x Height units at UnitsPerInch, or plain.
    WmfWriter(int Width, int Height, int UnitsPerInch, bool Placeable = true) {
        if (Placeable) {
            W.U32(0x9AC6CDD7);
            W.U16(0);
            for (int v : {0, 0, Width, Height}) W.U16(uint16_t(v));
            W.U16(uint16_t(UnitsPerInch));
            W.U32(0);
            uint16_t sum = 0;
            for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(W.Bytes[i] | (W.Bytes[i + 1] << 8));
            W.U16(sum);
        }
        Start = W.Size();
        W.U16(1);
        W.U16(9);
        W.U16(0x300);
        W.U32(0); // size in words, patched
        W.U16(8); // objects
        W.U32(0);
        W.U16(0);
    }
    WmfWriter& Rec(uint16_t Function, std::initializer_list<int> Params, const std::vector<uint8_t>& Tail = {}) {
        const size_t at = W.Size();
        W.U32(0);
        W.U16(Function);
        for (int p : Params) W.U16(uint16_t(p));
        W.Put(Tail);
        W.Align2();
        const uint32_t words = uint32_t((W.Size() - at) / 2);
        W.Set32(at, words);
        MaxRecord = std::max(MaxRecord, words);
        return *this;
    }
    WmfWriter& Raw(const std::vector<uint8_t>& Bytes) {
        W.Put(Bytes);
        return *this;
    }
    std::vector<uint8_t> Finish() {
        Rec(0, {});
        W.Set32(Start + 6, uint32_t((W.Size() - Start) / 2));
        W.Set32(Start + 12, MaxRecord);
        return W.Bytes;
    }

private:
    ByteWriter W;
    size_t Start = 0;
    uint32_t MaxRecord = 0;
};

// A packed 24-bit DIB, bottom-up, from top-down pixels written 0xRRGGBB.
inline std::vector<uint8_t> PackedDib24(int Width, int Height, const std::vector<uint32_t>& RGBTopDown) {
    ByteWriter w;
    for (int64_t v : {40, Width, Height}) w.U32(uint32_t(v));
    w.U16(1);
    w.U16(24);
    for (int i = 0; i < 6; ++i) w.U32(0);
    const size_t stride = (size_t(Width) * 3 + 3) & ~size_t(3);
    for (int y = Height - 1; y >= 0; --y) {
        const size_t start = w.Size();
        for (int x = 0; x < Width; ++x) {
            const uint32_t c = RGBTopDown[size_t(y) * size_t(Width) + size_t(x)];
            w.U8(uint8_t(c));
            w.U8(uint8_t(c >> 8));
            w.U8(uint8_t(c >> 16));
        }
        w.PadTo(start + stride);
    }
    return w.Bytes;
}

inline std::vector<uint8_t> Utf16(const std::u16string& S) {
    std::vector<uint8_t> out;
    for (char16_t c : S) {
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
    }
    return out;
}

// BGR colour words as the files store them (COLORREF 0x00BBGGRR).
// Colours with SVG names, so that renderers writing names keep them exact.
constexpr uint32_t kYellow = 0x00FFFF, kBlue = 0xFF0000, kRed = 0x0000FF, kGreen = 0x008000, kPurple = 0x800080;

// 200 x 100 pixels: a yellow rectangle with a one-pixel blue border, a red
// ellipse, a green triangle clipped to the lower right inside a saved state,
// a purple path of a curve, and a 20 x 20 bitmap of four colours.
inline std::vector<uint8_t> SampleEmf() {
    EmfWriter e(200, 100);
    const uint32_t stockNullPen = 0x80000008;
    // Ten logical units a pixel; a white ground over the whole frame first.
    e.Rec(17, {8}).Rec(9, {2000, 1000}).Rec(11, {200, 100});
    e.Rec(37, {0x80000000}).Rec(37, {stockNullPen}).Rec(43, {0, 0, 2000, 1000});
    e.Rec(39, {1, 0, kYellow, 0}).Rec(37, {1});
    e.Rec(38, {2, 0, 10, 0, kBlue}).Rec(37, {2});
    e.Rec(43, {100, 100, 900, 900});
    e.Rec(39, {3, 0, kRed, 0}).Rec(37, {3}).Rec(37, {stockNullPen});
    e.Rec(42, {1000, 100, 1400, 500});
    e.Rec(33, {});
    e.Rec(30, {1000, 600, 2000, 1000});
    e.Rec(39, {4, 0, kGreen, 0}).Rec(37, {4});
    // POLYGON16: bounds, count, 16-bit points.
    e.Rec(86, {1000, 500, 1950, 950, 3, (500 << 16) | 1000, (950 << 16) | 1950, (950 << 16) | 1000});
    e.Rec(34, {-1});
    e.Rec(39, {5, 0, kPurple, 0}).Rec(37, {5});
    e.Rec(59, {});
    e.Rec(27, {1500, 100});
    e.Rec(5, {0, 0, 0, 0, 3, 1900, 100, 1900, 500, 1500, 500}); // POLYBEZIERTO
    e.Rec(61, {});
    e.Rec(60, {});
    e.Rec(62, {0, 0, 0, 0});
    // STRETCHDIBITS: a 20 x 20 bitmap over (1000, 600)-(1200, 800).
    std::vector<uint32_t> quarters(400);
    for (int i = 0; i < 400; ++i) {
        const int x = i % 20, y = i / 20;
        quarters[size_t(i)] = y < 10 ? (x < 10 ? 0xFF0000 : 0x00FF00) : (x < 10 ? 0x0000FF : 0x000000);
    }
    const std::vector<uint8_t> dib = PackedDib24(20, 20, quarters);
    std::vector<uint8_t> header(dib.begin(), dib.begin() + 40), bits(dib.begin() + 40, dib.end());
    std::vector<uint8_t> tail = header;
    tail.insert(tail.end(), bits.begin(), bits.end());
    e.Rec(81, {0, 0, 0, 0, 1000, 600, 0, 0, 20, 20, 80, 40, 120, int64_t(bits.size()), 0, 0x00CC0020, 200, 200}, tail);
    return e.Finish();
}

// The same picture as a placeable standard metafile, 1440 units an inch
// (15 a pixel), with the window set by its records; its border is 3 pixels
// wide, its purple shape a square and its bitmap 2 x 2 stretched.
inline std::vector<uint8_t> SampleWmf() {
    WmfWriter w(3000, 1500, 1440);
    w.Rec(0x0103, {8}).Rec(0x020B, {0, 0}).Rec(0x020C, {1500, 3000});
    w.Rec(0x02FC, {0, 0xFFFF, 0xFF, 0}).Rec(0x012D, {0}).Rec(0x02FA, {5, 0, 0, 0, 0}).Rec(0x012D, {1});
    w.Rec(0x041B, {1500, 3000, 0, 0}).Rec(0x01F0, {0}).Rec(0x01F0, {1});
    w.Rec(0x02FC, {0, int(kYellow & 0xFFFF), int(kYellow >> 16), 0}).Rec(0x012D, {0});
    w.Rec(0x02FA, {0, 45, 0, int(kBlue & 0xFFFF), int(kBlue >> 16)}).Rec(0x012D, {1});
    w.Rec(0x041B, {1350, 1350, 150, 150}); // bottom, right, top, left
    w.Rec(0x02FC, {0, int(kRed & 0xFFFF), int(kRed >> 16), 0}).Rec(0x012D, {2});
    w.Rec(0x02FA, {5, 0, 0, 0, 0}).Rec(0x012D, {3});
    w.Rec(0x0418, {750, 2100, 150, 1500});
    w.Rec(0x001E, {});
    w.Rec(0x0416, {1500, 3000, 900, 1500});
    w.Rec(0x02FC, {0, int(kGreen & 0xFFFF), int(kGreen >> 16), 0}).Rec(0x012D, {4});
    w.Rec(0x0324, {3, 1500, 750, 2925, 1425, 1500, 1425});
    w.Rec(0x0127, {-1});
    w.Rec(0x02FC, {0, int(kPurple & 0xFFFF), int(kPurple >> 16), 0}).Rec(0x012D, {5});
    w.Rec(0x0324, {4, 2250, 150, 2850, 150, 2850, 750, 2250, 750});
    // STRETCHDIB: rop, usage, source height, width, y, x, destination height, width, y, x, DIB.
    w.Rec(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 300, 300, 900, 1500},
          PackedDib24(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x000000}));
    return w.Finish();
}

// Few bytes asking for much drawing, each over an 8000 x 8000 picture: lines
// of a 50-pixel pen across it (250 or 1000, enhanced and standard) and five
// fills of all of it with an 8 x 8 pattern or a hatch (opaque, or transparent
// and mixed by xor).
struct HostileMetafile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// An 8 x 8 pattern of one bit a pixel, as a brush's bitmap: a checkerboard of black and white.
inline ByteWriter CheckerPattern() {
    ByteWriter cell;
    for (int64_t v : {40, 8, 8}) cell.U32(uint32_t(v));
    cell.U16(1);
    cell.U16(1);
    for (int64_t v : {0, 32, 0, 0, 2, 0, 0x000000, 0xFFFFFF}) cell.U32(uint32_t(v));
    for (int y = 0; y < 8; ++y) cell.U32(y % 2 ? 0xAA : 0x55);
    return cell;
}

inline std::vector<HostileMetafile> HostileMetafiles() {
    constexpr int kSide = 8000, kPen = 50, kFills = 5;
    constexpr uint32_t kStockNullPen = 0x80000008;
    // Line i runs from the left side to the right, the two ends mirrored.
    auto lineY = [](int I, int Count) { return I * kSide / Count; };
    auto emfLines = [&](int Count) {
        EmfWriter e(kSide, kSide);
        e.Rec(38, {3, 0, kPen, 0, kRed}).Rec(37, {3});
        for (int i = 0; i < Count; ++i) e.Rec(4, {0, 0, 0, 0, 2, 0, lineY(i, Count), kSide, kSide - lineY(i, Count)});
        return e.Finish();
    };
    auto wmfLines = [&](int Count) {
        WmfWriter w(kSide, kSide, 96);
        w.Rec(0x02FA, {0, kPen, 0, int(kRed & 0xFFFF), int(kRed >> 16)}).Rec(0x012D, {0});
        for (int i = 0; i < Count; ++i)
            w.Rec(0x0214, {lineY(i, Count), 0}).Rec(0x0213, {kSide - lineY(i, Count), kSide});
        return w.Finish();
    };
    const ByteWriter cell = CheckerPattern();
    // Mixed: a transparent background (SETBKMODE) and the xor mix (SETROP2).
    auto emfFills = [&](bool Mixed, uint32_t BrushRecord, std::initializer_list<int64_t> Brush,
                        const std::vector<uint8_t>& Tail) {
        EmfWriter e(kSide, kSide);
        if (Mixed) e.Rec(18, {1}).Rec(20, {7});
        e.Rec(BrushRecord, Brush, Tail).Rec(37, {1}).Rec(37, {kStockNullPen});
        for (int i = 0; i < kFills; ++i) e.Rec(43, {0, 0, kSide, kSide});
        return e.Finish();
    };
    auto wmfFills = [&](uint16_t BrushRecord, std::initializer_list<int> Brush, const std::vector<uint8_t>& Tail) {
        WmfWriter w(kSide, kSide, 96);
        w.Rec(BrushRecord, Brush, Tail).Rec(0x012D, {0}).Rec(0x02FA, {5, 0, 0, 0, 0}).Rec(0x012D, {1});
        for (int i = 0; i < kFills; ++i) w.Rec(0x041B, {kSide, kSide, 0, 0});
        return w.Finish();
    };
    return {
        {"250 lines of a 50-pixel pen, enhanced", emfLines(250)},
        {"250 lines of a 50-pixel pen, standard", wmfLines(250)},
        {"1000 lines of a 50-pixel pen, enhanced", emfLines(1000)},
        {"1000 lines of a 50-pixel pen, standard", wmfLines(1000)},
        // CREATEDIBPATTERNBRUSHPT: slot, usage, header at 32 (40 bytes and a table of 8), rows at 80.
        {"5 fills with an 8 x 8 pattern, enhanced", emfFills(false, 94, {1, 0, 32, 48, 80, 32}, cell.Bytes)},
        {"5 fills with a hatch, enhanced", emfFills(false, 39, {1, 2, kRed, 4}, {})},
        {"5 fills with a transparent hatch mixed by xor, enhanced", emfFills(true, 39, {1, 2, kRed, 5}, {})},
        {"5 fills with an 8 x 8 pattern, standard", wmfFills(0x0142, {5, 0}, cell.Bytes)},
        {"5 fills with a hatch, standard", wmfFills(0x02FC, {2, int(kRed & 0xFFFF), int(kRed >> 16), 4}, {})},
    };
}

} // namespace tess::test

namespace tess::test {

// Small files whose work once grew faster than their records: a clip region
// of many columns, a clip path of many crossings, single-pixel clip
// exclusions, many shapes over the picture with a pen, wide-pen arcs and
// rounded boxes, and large pattern fills. Times scales the records or the
// repetitions (1 gives the sizes of the table they were measured at; 4
// the same file four times over).
struct GrowingMetafile {
    std::string name;
    std::vector<uint8_t> bytes;
};

inline std::vector<GrowingMetafile> GrowingMetafiles(int Times) {
    constexpr uint32_t kStockNullPen = 0x80000008;
    constexpr int kLarge = 8000, kSmall = 2000;
    // A red brush selected, and no pen: fills alone.
    auto emfRedFills = [](EmfWriter& E) { E.Rec(39, {1, 0, kRed, 0}).Rec(37, {1}).Rec(37, {kStockNullPen}); };
    // One-pixel columns two pixels apart across the picture, selected as the
    // clip (EXTSELECTCLIPRGN, RGN_COPY) Times over, each followed by a fill of all of it.
    auto columns = [&](int Count) {
        EmfWriter e(kLarge, kLarge);
        emfRedFills(e);
        ByteWriter rgn;
        for (int64_t v : {32, 1, Count, Count * 16, 0, 0, kLarge, kLarge}) rgn.U32(uint32_t(v));
        for (int i = 0; i < Count; ++i)
            for (int v : {2 * i, 0, 2 * i + 1, kLarge}) rgn.U32(uint32_t(v));
        for (int t = 0; t < Times; ++t) e.Rec(75, {int64_t(rgn.Size()), 5}, rgn.Bytes).Rec(43, {0, 0, kLarge, kLarge});
        return e.Finish();
    };
    // Count one-pixel columns selected as the clip, intersected with Count
    // one-pixel rows (EXTSELECTCLIPRGN, RGN_AND), then a fill of all of it;
    // Times over. The grid the two make holds Count x Count intervals.
    auto grid = [&](int Count) {
        EmfWriter e(kLarge, kLarge);
        emfRedFills(e);
        ByteWriter cols, rows;
        for (int64_t v : {32, 1, Count, Count * 16, 0, 0, 2 * Count, kLarge}) cols.U32(uint32_t(v));
        for (int64_t v : {32, 1, Count, Count * 16, 0, 0, kLarge, 2 * Count}) rows.U32(uint32_t(v));
        for (int i = 0; i < Count; ++i) {
            for (int v : {2 * i, 0, 2 * i + 1, kLarge}) cols.U32(uint32_t(v));
            for (int v : {0, 2 * i, kLarge, 2 * i + 1}) rows.U32(uint32_t(v));
        }
        for (int t = 0; t < Times; ++t) {
            e.Rec(75, {int64_t(cols.Size()), 5}, cols.Bytes).Rec(75, {int64_t(rows.Size()), 1}, rows.Bytes);
            e.Rec(43, {0, 0, kLarge, kLarge});
        }
        return e.Finish();
    };
    // A path of Count points between the top and the bottom row (POLYGON16),
    // selected as the clip, then a fill of all of it; Times over.
    auto zigzag = [&](int Count) {
        EmfWriter e(kLarge, kLarge);
        emfRedFills(e);
        ByteWriter pts;
        for (int i = 0; i < Count; ++i) {
            pts.U16(uint16_t(2 * i % kLarge));
            pts.U16(uint16_t(i % 2 ? kLarge - 1 : 0));
        }
        for (int t = 0; t < Times; ++t) {
            e.Rec(59, {}).Rec(86, {0, 0, kLarge, kLarge, Count}, pts.Bytes).Rec(60, {}).Rec(67, {5});
            e.Rec(43, {0, 0, kLarge, kLarge});
        }
        return e.Finish();
    };
    // Count pixels excluded from the clip, each on a row of its own, then one
    // fill of the picture (EXCLUDECLIPRECT).
    constexpr int kExcluded = 4000;
    auto pixel = [](int I) { return std::pair{I * 7 % kLarge, I * 2 % kLarge}; };
    auto emfExclusions = [&](int Count) {
        EmfWriter e(kLarge, kLarge);
        emfRedFills(e);
        for (int i = 0; i < Count; ++i) {
            const auto [x, y] = pixel(i);
            e.Rec(29, {x, y, x + 1, y + 1});
        }
        e.Rec(43, {0, 0, kLarge, kLarge});
        return e.Finish();
    };
    auto wmfExclusions = [&](int Count) {
        WmfWriter w(kLarge, kLarge, 96);
        w.Rec(0x02FC, {0, int(kRed & 0xFFFF), int(kRed >> 16), 0}).Rec(0x012D, {0});
        w.Rec(0x02FA, {5, 0, 0, 0, 0}).Rec(0x012D, {1});
        for (int i = 0; i < Count; ++i) {
            const auto [x, y] = pixel(i);
            w.Rec(0x0415, {y + 1, x + 1, y, x});
        }
        w.Rec(0x041B, {kLarge, kLarge, 0, 0});
        return w.Finish();
    };
    // Shapes over all of a 2000 x 2000 picture, a blue fill and a red pen.
    auto emfShapes = [&](int Count, int Pen, uint32_t Type, std::initializer_list<int64_t> Fields) {
        EmfWriter e(kSmall, kSmall);
        e.Rec(39, {1, 0, kBlue, 0}).Rec(37, {1}).Rec(38, {2, 0, Pen, 0, kRed}).Rec(37, {2});
        for (int i = 0; i < Count; ++i) e.Rec(Type, Fields);
        return e.Finish();
    };
    auto wmfShapes = [&](int Count, int Pen, uint16_t Function, std::initializer_list<int> Params) {
        WmfWriter w(kSmall, kSmall, 96);
        w.Rec(0x02FC, {0, int(kBlue & 0xFFFF), int(kBlue >> 16), 0}).Rec(0x012D, {0});
        w.Rec(0x02FA, {0, Pen, 0, int(kRed & 0xFFFF), int(kRed >> 16)}).Rec(0x012D, {1});
        for (int i = 0; i < Count; ++i) w.Rec(Function, Params);
        return w.Finish();
    };
    // An 8 x 8 pattern brush of one bit a pixel, then fills of all of 8000 x 8000.
    auto patternFills = [&](int Count) {
        const ByteWriter cell = CheckerPattern();
        EmfWriter e(kLarge, kLarge);
        e.Rec(94, {1, 0, 32, 48, 80, 32}, cell.Bytes).Rec(37, {1}).Rec(37, {kStockNullPen});
        for (int i = 0; i < Count; ++i) e.Rec(43, {0, 0, kLarge, kLarge});
        return e.Finish();
    };
    const int s = kSmall - 1;
    return {
        {"a clip region of 4000 one-pixel columns over 8000 x 8000", columns(4000)},
        {"a clip path of a 4000-point zigzag over 8000 x 8000", zigzag(4000)},
        {"a clip grid of 2000 columns by 2000 rows over 8000 x 8000", grid(2000)},
        {"single-pixel clip exclusions, then a fill, enhanced", emfExclusions(kExcluded * Times)},
        {"single-pixel clip exclusions, then a fill, standard", wmfExclusions(kExcluded * Times)},
        {"filled ellipses of all the picture, 5-pixel pen, enhanced", emfShapes(500 * Times, 5, 42, {0, 0, s, s})},
        {"filled ellipses of all the picture, 5-pixel pen, standard",
         wmfShapes(500 * Times, 5, 0x0418, {kSmall, kSmall, 0, 0})},
        {"full arcs with an 800-pixel pen",
         emfShapes(100 * Times, 800, 45, {100, 100, s - 100, s - 100, 1000, 100, 1000, 100})},
        {"rounded boxes with an 800-pixel pen",
         emfShapes(100 * Times, 800, 44, {100, 100, s - 100, s - 100, 600, 600})},
        {"rectangles of 8000 x 8000 with an 8 x 8 pattern brush", patternFills(200 * Times)},
    };
}

} // namespace tess::test

namespace tess::test {

// One poly-bezier record (POLYBEZIER16) of Curves curves with a Pen-pixel
// pen over 2000 x 2000: waves 40 pixels long across the picture, row after
// row, each row a few pixels below the last.
inline std::vector<uint8_t> EmfOfLongPolyBezier(int Curves, int Pen = 50) {
    constexpr int kSide = 2000, kStep = 40;
    EmfWriter e(kSide, kSide);
    e.Rec(38, {2, 0, Pen, 0, kRed}).Rec(37, {2});
    ByteWriter pts;
    auto put = [&](int X, int Y) {
        pts.U16(uint16_t(int16_t(X)));
        pts.U16(uint16_t(int16_t(Y)));
    };
    const int perRow = kSide / kStep - 2;
    put(kStep, kStep);
    for (int i = 0; i < Curves; ++i) {
        const int row = i / perRow, col = i % perRow, dir = row % 2 ? -1 : 1;
        const int y = kStep + row * 7 % (kSide - 2 * kStep);
        const int x0 = dir > 0 ? kStep + col * kStep : kSide - kStep - col * kStep, x1 = x0 + dir * kStep;
        put(x0 + dir * kStep / 3, y - 30);
        put(x0 + dir * 2 * kStep / 3, y + 30);
        put(x1, col + 1 == perRow ? kStep + (row + 1) * 7 % (kSide - 2 * kStep) : y);
    }
    e.Rec(85, {0, 0, kSide - 1, kSide - 1, 1 + 3 * int64_t(Curves)}, pts.Bytes);
    return e.Finish();
}

// Count clip records of one box each (EXTSELECTCLIPRGN, RGN_XOR), boxes of up
// to 20 pixels spread over a 4000 x 4000 picture, then a fill of all of it:
// a clip of many bands, each record changing a few.
inline std::vector<uint8_t> ClipXorMetafile(int Count) {
    constexpr int kSide = 4000;
    EmfWriter e(kSide, kSide);
    e.Rec(39, {1, 0, kRed, 0}).Rec(37, {1}).Rec(37, {0x80000008});
    uint32_t seed = 90;
    const auto next = [&seed](int Below) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(Below));
    };
    for (int i = 0; i < Count; ++i) {
        const int l = next(kSide - 20), t = next(kSide - 20), r = l + 1 + next(20), b = t + 1 + next(20);
        ByteWriter rgn;
        for (int v : {32, 1, 1, 16, l, t, r, b, l, t, r, b}) rgn.U32(uint32_t(v));
        e.Rec(75, {int64_t(rgn.Size()), 3}, rgn.Bytes);
    }
    e.Rec(43, {0, 0, kSide, kSide});
    return e.Finish();
}

} // namespace tess::test
