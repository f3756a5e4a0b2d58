// Metafile playback: the common records of both kinds drawn at chosen points,
// transforms and mapping modes, text, damaged records refused without a
// crash or a hang, and what records cost the load's meter.

#include "platform/classlib/metafile.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdiprivate.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/metafileplayer.h"
#include "platform/sys/loadmeter.h"
#include "platform/sys/stream.h"
#include "tests/support/metafilebuilder.h"
#include "tests/support/meterjudgement.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

using namespace tess;
using namespace tess::test;

namespace {

// A white 24-bit DIB section in a memory DC, as the image import uses.
class Canvas {
public:
    Canvas(int W, int H) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biWidth = W;
        info.bmiHeader.biHeight = H;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, W, H};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF At(int X, int Y) const { return GetPixel(dc, X, Y); }
    HDC dc;

private:
    HBITMAP bitmap;
    HGDIOBJ old;
};

bool PlayEmf(const std::vector<uint8_t>& Bytes, Canvas& C, RECT R) {
    HENHMETAFILE h = SetEnhMetaFileBits(UINT(Bytes.size()), Bytes.data());
    EXPECT_NE(h, nullptr);
    if (!h) return false;
    const bool ok = PlayEnhMetaFile(C.dc, h, &R);
    DeleteEnhMetaFile(h);
    return ok;
}

bool PlayWmf(const std::vector<uint8_t>& Bytes, Canvas& C, RECT Picture, RECT R, bool Placeable = true) {
    const size_t skip = Placeable ? 22 : 0;
    HMETAFILE h = SetMetaFileBitsEx(UINT(Bytes.size() - skip), Bytes.data() + skip);
    EXPECT_NE(h, nullptr);
    if (!h) return false;
    const bool ok = PlayMetaFileInRect(C.dc, h, &Picture, &R);
    DeleteMetaFile(h);
    return ok;
}

struct Probe {
    int x, y;
    COLORREF colour; // RGB()
    const char* what;
};

void ExpectProbes(const Canvas& C, std::initializer_list<Probe> Probes) {
    for (const Probe& p : Probes) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(C.At(p.x, p.y), p.colour) << "at " << p.x << "," << p.y;
    }
}

// What both samples share (the border, the purple shape and the bitmap's size differ).
const std::initializer_list<Probe> kSampleProbes = {
    {50, 50, RGB(255, 255, 0), "rectangle fill"},
    {120, 30, RGB(255, 0, 0), "ellipse"},
    {101, 11, RGB(255, 255, 255), "outside the ellipse at its box's corner"},
    {160, 90, RGB(0, 128, 0), "triangle inside the clip"},
    {104, 55, RGB(255, 255, 255), "triangle clipped away"},
    {105, 65, RGB(255, 0, 0), "bitmap, top left"},
    {115, 65, RGB(0, 255, 0), "bitmap, top right"},
    {105, 75, RGB(0, 0, 255), "bitmap, bottom left"},
    {115, 75, RGB(0, 0, 0), "bitmap, bottom right"},
    {195, 5, RGB(255, 255, 255), "background"},
};

// A bitmap's rows are checked against the bytes that hold them without a
// product of its sides, which may be anything up to 2^31 (metafile_fuzz: the
// product overflowed, undefined behaviour under the sanitizer).
TEST(GdiMetafile, BitmapSidesAreCheckedAgainstTheirBytes) {
    struct Case {
        int32_t width, height;
        uint16_t bits;
        size_t bytes;
        bool fits;
    } cases[] = {
        {2, 2, 24, 16, true},
        {2, -2, 24, 16, true},
        {2, 2, 24, 15, false},
        {INT32_MAX, INT32_MAX, 32, 16, false},
        {INT32_MAX, -INT32_MAX, 1, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        ByteWriter info;
        info.U32(40), info.U32(uint32_t(c.width)), info.U32(uint32_t(c.height)), info.U16(1), info.U16(c.bits);
        info.PadTo(40);
        const std::vector<uint8_t> bits(c.bytes, 0);
        gdi::MFDib dib;
        EXPECT_EQ(gdi::MFCheckDib(info.Bytes.data(), info.Size(), bits.data(), bits.size(), dib), c.fits);
    }
}

TEST(GdiMetafile, EnhancedCommonRecordsDrawAtTheirPlaces) {
    const std::vector<uint8_t> emf = SampleEmf();
    HENHMETAFILE h = SetEnhMetaFileBits(UINT(emf.size()), emf.data());
    ASSERT_NE(h, nullptr);
    ENHMETAHEADER header;
    EXPECT_EQ(GetEnhMetaFileHeader(h, sizeof header, &header), sizeof header);
    EXPECT_EQ(header.rclFrame.right, 200 * 2540 / 96);
    EXPECT_EQ(GetEnhMetaFileBits(h, 0, nullptr), emf.size());
    DeleteEnhMetaFile(h);
    EXPECT_EQ(GetEnhMetaFileHeader(h, sizeof header, &header), 0u) << "a deleted handle is refused";

    Canvas c(200, 100);
    ASSERT_TRUE(PlayEmf(emf, c, {0, 0, 200, 100}));
    ExpectProbes(c, kSampleProbes);
    ExpectProbes(c, {{175, 30, RGB(128, 0, 128), "filled path of a curve"},
                     {192, 30, RGB(255, 255, 255), "outside the curve"},
                     {10, 50, RGB(0, 0, 255), "a one-pixel border"},
                     {11, 50, RGB(255, 255, 0), "inside the border"}});

    // Half the size: the frame fills the rectangle it is given.
    Canvas half(200, 100);
    ASSERT_TRUE(PlayEmf(emf, half, {100, 50, 200, 100}));
    ExpectProbes(half, {{125, 75, RGB(255, 255, 0), "scaled fill"}, {25, 25, RGB(255, 255, 255), "outside"}});
}

TEST(GdiMetafile, StandardCommonRecordsDrawAtTheirPlaces) {
    const std::vector<uint8_t> wmf = SampleWmf();
    Canvas c(200, 100);
    ASSERT_TRUE(PlayWmf(wmf, c, {0, 0, 3000, 1500}, {0, 0, 200, 100}));
    ExpectProbes(c, kSampleProbes);
    ExpectProbes(c, {{170, 30, RGB(128, 0, 128), "polygon"},
                     {9, 50, RGB(0, 0, 255), "rectangle border, 3 pixels wide on the edge"},
                     {11, 50, RGB(0, 0, 255), "rectangle border"},
                     {13, 50, RGB(255, 255, 0), "inside the border"}});

    HMETAFILE h = SetMetaFileBitsEx(UINT(wmf.size() - 22), wmf.data() + 22);
    RECT window{};
    ASSERT_TRUE(GetMetaFileWindow(h, &window));
    EXPECT_EQ(window, (RECT{0, 0, 3000, 1500}));
    DeleteMetaFile(h);
}

TEST(GdiMetafile, GraphicTakesItsSizeFromTheHeaders) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool enhanced;
        int width, height;
    };
    WmfWriter plain(0, 0, 0, false);
    plain.Rec(0x020C, {60, 120}); // a window of 120 x 60
    const Case cases[] = {
        {"enhanced: the frame at 96 dpi", SampleEmf(), true, 200, 100},
        {"placeable: the box by its units an inch", SampleWmf(), false, 200, 100},
        {"plain: the window its records set", plain.Finish(), false, 120, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream s;
        s.WriteBuffer(c.bytes.data(), int64_t(c.bytes.size()));
        s.SetPosition(0);
        TMetafile m;
        m.LoadFromStream(&s);
        EXPECT_EQ(m.GetEnhanced(), c.enhanced);
        EXPECT_EQ(m.GetWidth(), c.width);
        EXPECT_EQ(m.GetHeight(), c.height);
    }
    TMemoryStream junk;
    junk.WriteBuffer("not a metafile at all", 21);
    junk.SetPosition(0);
    TMetafile m;
    EXPECT_THROW(m.LoadFromStream(&junk), EInvalidGraphic);
}

TEST(GdiMetafile, WorldTransformAndMetricMappingPlaceShapes) {
    // Scaled by 2 and moved by (100, 0): a 10 x 10 square at (5, 5) lands at (110, 10)-(130, 30).
    EmfWriter world(200, 100);
    world.Rec(39, {1, 0, kRed, 0}).Rec(37, {1}).Rec(37, {0x80000008});
    world.Rec(36, {EmfWriter::F(2), 0, 0, EmfWriter::F(2), EmfWriter::F(100), 0, 4});
    world.Rec(43, {5, 5, 15, 15});
    Canvas a(200, 100);
    ASSERT_TRUE(PlayEmf(world.Finish(), a, {0, 0, 200, 100}));
    ExpectProbes(a, {{120, 20, RGB(255, 0, 0), "transformed square"},
                     {10, 10, RGB(255, 255, 255), "where the square would be untransformed"}});

    // Tenths of a millimetre counting upwards from an origin at the bottom left.
    EmfWriter metric(200, 100);
    metric.Rec(17, {2}).Rec(12, {0, 100});
    metric.Rec(39, {1, 0, kBlue, 0}).Rec(37, {1}).Rec(37, {0x80000008});
    metric.Rec(43, {0, 132, 132, 0}); // 13.2 mm: 50 pixels at 96 dpi
    Canvas b(200, 100);
    ASSERT_TRUE(PlayEmf(metric.Finish(), b, {0, 0, 200, 100}));
    ExpectProbes(b, {{2, 97, RGB(0, 0, 255), "bottom left"},
                     {2, 45, RGB(255, 255, 255), "above the square"},
                     {3, 96, RGB(0, 0, 255), "inside"}});
}

TEST(GdiMetafile, TextDrawsInsideItsLine) {
    EmfWriter e(200, 100);
    std::vector<uint8_t> font = Utf16(u"DejaVu Sans");
    font.resize(64, 0);
    // EXTCREATEFONTINDIRECTW: index, height -20, width, escapement, orientation, weight, 8 bytes, face.
    std::vector<uint8_t> tail = {0, 0, 0, 0, 0, 0, 0, 0};
    tail.insert(tail.end(), font.begin(), font.end());
    e.Rec(82, {1, -20, 0, 0, 0, 400}, tail).Rec(37, {1});
    e.Rec(18, {1}).Rec(24, {0});
    // EXTTEXTOUTW at (20, 40), top-aligned: bounds, mode, scales, reference, chars, offset, options, rect, dx offset.
    e.Rec(84, {0, 0, 0, 0, 1, 0, 0, 20, 40, 4, 76, 0, 0, 0, 0, 0, 0}, Utf16(u"MMMM"));
    Canvas c(200, 100);
    ASSERT_TRUE(PlayEmf(e.Finish(), c, {0, 0, 200, 100}));
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool dark = GetRValue(c.At(x, y)) < 128;
            const bool inLine = x >= 18 && x < 120 && y >= 38 && y < 64;
            (inLine ? inside : outside) += dark;
        }
    EXPECT_GT(inside, 100) << "four capital letters of 20 pixels";
    EXPECT_EQ(outside, 0);
}

// Records that lie about their sizes or counts end the playback with false.
TEST(GdiMetafile, DamagedRecordsFailWithoutCrashOrHang) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool enhanced;
        bool plays;
    };
    auto emf = [](auto&& Build) {
        EmfWriter e(100, 100);
        Build(e);
        return e.Finish();
    };
    auto wmf = [](auto&& Build) {
        WmfWriter w(1500, 1500, 1440);
        Build(w);
        return w.Finish();
    };
    std::vector<uint8_t> pastEnd = SampleEmf();
    pastEnd[88 + 7] = 0x10; // the first record's size runs past the end
    std::vector<Case> cases = {
        {"enhanced: a record past the end", pastEnd, true, false},
        {"enhanced: a size not a multiple of 4", emf([](EmfWriter& e) {
             e.Raw({18, 0, 0, 0, 10, 0, 0, 0, 1, 0});
         }),
         true, false},
        {"enhanced: a polygon count past its record", emf([](EmfWriter& e) {
             e.Rec(3, {0, 0, 0, 0, 0x40000000, 1, 1});
         }),
         true, false},
        {"enhanced: polygon counts past the point total", emf([](EmfWriter& e) {
             e.Rec(8, {0, 0, 0, 0, 2, 3, 3, 3, 0, 0, 1, 1, 2, 2});
         }),
         true, false},
        {"enhanced: an object never made", emf([](EmfWriter& e) { e.Rec(37, {5000}); }), true, false},
        {"enhanced: a bitmap whose rows are not there", emf([](EmfWriter& e) {
             std::vector<uint8_t> dib = PackedDib24(2, 2, {0, 0, 0, 0});
             dib.resize(40);
             e.Rec(81, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0xCC0020, 10, 10}, dib);
         }),
         true, false},
        {"enhanced: a bitmap header claiming a huge width", emf([](EmfWriter& e) {
             std::vector<uint8_t> dib = PackedDib24(2, 2, {0, 0, 0, 0});
             dib[4] = 0xFF, dib[5] = 0xFF, dib[6] = 0xFF, dib[7] = 0x7F;
             e.Rec(81, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0xCC0020, 10, 10}, dib);
         }),
         true, false},
        {"enhanced: saved states nested without end", emf([](EmfWriter& e) {
             for (int i = 0; i < 5000; ++i) e.Rec(33, {});
         }),
         true, false},
        {"enhanced: huge extents and coordinates draw what fits", emf([](EmfWriter& e) {
             e.Rec(17, {8}).Rec(9, {1, 1}).Rec(11, {INT_MAX, INT_MAX});
             e.Rec(43, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}).Rec(42, {-5, -5, 5, 5});
             e.Rec(36, {EmfWriter::F(1e30f), 0, 0, EmfWriter::F(1e30f), 0, 0, 4});
             e.Rec(45, {0, 0, INT_MAX, INT_MAX, 0, 0, 1, 1});
         }),
         true, true},
        {"standard: a record past the end", wmf([](WmfWriter& w) {
             w.Raw({0xFF, 0xFF, 0, 0, 0x24, 0x03, 1, 0});
         }),
         false, false},
        {"standard: a polygon count past its record", wmf([](WmfWriter& w) {
             w.Rec(0x0324, {30000, 1, 1});
         }),
         false, false},
        {"standard: text longer than its record", wmf([](WmfWriter& w) {
             w.Rec(0x0521, {3000, 0x4141});
         }),
         false, false},
        {"standard: a bitmap whose rows are not there", wmf([](WmfWriter& w) {
             std::vector<uint8_t> dib = PackedDib24(20, 20, std::vector<uint32_t>(400, 0));
             dib.resize(60);
             w.Rec(0x0F43, {0x20, 0xCC, 0, 20, 20, 0, 0, 20, 20, 0, 0}, dib);
         }),
         false, false},
        {"standard: objects without end", wmf([](WmfWriter& w) {
             for (int i = 0; i < 70000; ++i) w.Rec(0x02FC, {0, 0, 0, 0});
         }),
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(100, 100);
        const bool played = c.enhanced ? PlayEmf(c.bytes, canvas, {0, 0, 100, 100})
                                       : PlayWmf(c.bytes, canvas, {0, 0, 1500, 1500}, {0, 0, 100, 100});
        EXPECT_EQ(played, c.plays);
    }
    // Headers that are no metafile give no handle.
    const uint8_t zeros[100] = {};
    EXPECT_EQ(SetEnhMetaFileBits(sizeof zeros, zeros), nullptr);
    EXPECT_EQ(SetMetaFileBitsEx(10, zeros), nullptr);
}

TEST(GdiMetafile, PlaybackLeavesTheTargetAsItWas) {
    Canvas c(100, 100);
    const RECT clip{0, 0, 50, 50};
    HRGN rgn = CreateRectRgnIndirect(&clip);
    SelectClipRgn(c.dc, rgn);
    DeleteObject(rgn);
    SetTextColor(c.dc, RGB(1, 2, 3));
    HGDIOBJ pen = GetCurrentObject(c.dc, OBJ_PEN);
    EmfWriter e(100, 100);
    e.Rec(24, {kRed}).Rec(30, {0, 0, 10, 10}).Rec(39, {1, 0, kRed, 0}).Rec(37, {1}).Rec(43, {0, 0, 100, 100});
    ASSERT_TRUE(PlayEmf(e.Finish(), c, {0, 0, 100, 100}));
    EXPECT_EQ(c.At(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(c.At(20, 20), RGB(255, 255, 255)) << "the file's clip";
    EXPECT_EQ(GetTextColor(c.dc), RGB(1, 2, 3));
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), pen);
    RECT box{};
    GetClipBox(c.dc, &box);
    EXPECT_EQ(box, clip) << "the caller's clip is back";
}

// A load around playbacks: what their drawing cost its meter (the records
// read left out), and whether the meter refused it.
class Metered {
public:
    int64_t Spent() const { return RDLoadWorkDone() - RDLoadWorkOf(TRDLoadWork::Record); }
    bool Refused() const { return RDLoadRefused(); }

private:
    TRDLoadScope FLoad;
};
constexpr uint32_t kStockNullPen = 0x80000008;

// POLYGON of 32-bit points (bounds left empty).
EmfWriter& Polygon(EmfWriter& E, const std::vector<POINT>& Points) {
    ByteWriter tail;
    for (const POINT& p : Points) {
        tail.U32(uint32_t(p.x));
        tail.U32(uint32_t(p.y));
    }
    return E.Rec(3, {0, 0, 0, 0, int64_t(Points.size())}, tail.Bytes);
}

TEST(GdiMetafile, BoxFillsCostTheirPixelsAndTheMeterStopsThePlayback) {
    // 50 rectangles over all of 640 x 640 with no pen: each a drawing call
    // and its pixels (block copies of 24-bit rows, eight to a unit, and a
    // run set up on each row), and nothing else worked out (no edges).
    Canvas c(640, 640);
    EmfWriter e(640, 640);
    e.Rec(39, {1, 0, kBlue, 0}).Rec(37, {1}).Rec(37, {kStockNullPen});
    for (int i = 0; i < 50; ++i) e.Rec(43, {0, 0, 640, 640});
    {
        Metered lent;
        ASSERT_TRUE(PlayEmf(e.Finish(), c, {0, 0, 640, 640}));
        EXPECT_GE(lent.Spent(), 50 * 640 * 640 / 8);
        EXPECT_LE(lent.Spent(), 50 * (640 * 640 / 8 + 640 * 32 + 1000));
    }
    EXPECT_EQ(c.At(639, 639), RGB(0, 0, 255));
    // Outside a load nothing is counted or refused.
    EXPECT_TRUE(PlayEmf(e.Finish(), c, {0, 0, 640, 640}));

    // 9000 fills of 2000 x 2000 in a standard metafile (126 KB): past the
    // load's floor the playback stops with a failure, having spent no more
    // than the meter allows, and drawing later in the load draws nothing.
    Canvas big(2000, 2000);
    WmfWriter w(2000, 2000, 96);
    w.Rec(0x02FC, {0, int(kGreen & 0xFFFF), int(kGreen >> 16), 0}).Rec(0x012D, {0});
    for (int i = 0; i < 9000; ++i) w.Rec(0x041B, {2000, 2000, 0, 0});
    Metered lent;
    EXPECT_FALSE(PlayWmf(w.Finish(), big, {0, 0, 2000, 2000}, {0, 0, 2000, 2000}));
    EXPECT_EQ(GetLastMetaPlayFailure(), TMetaPlayFailure::TooMuchWork);
    EXPECT_TRUE(lent.Refused());
    EXPECT_LE(lent.Spent(), test::PricedLimit() + 2000 * 2000 / 8 + 1000);
    EXPECT_EQ(big.At(1000, 1000), RGB(0, 128, 0)) << "what was drawn stays";
    EXPECT_FALSE(PlayEmf(e.Finish(), big, {0, 0, 2000, 2000}));
    EXPECT_EQ(big.At(1000, 1000), RGB(0, 128, 0)) << "nothing more is drawn";
}

TEST(GdiMetafile, ShapesCostWhatTheyCoverOnTheTarget) {
    constexpr int kSide = 400;
    std::vector<POINT> circle;
    for (int i = 0; i < 200000; ++i) {
        const double a = 2 * 3.141592653589793 * i / 200000;
        circle.push_back({LONG(200 + 150 * std::cos(a)), LONG(200 + 150 * std::sin(a))});
    }
    struct Case {
        const char* name;
        std::function<void(EmfWriter&)> records;
        int64_t most; // work units
    };
    const Case cases[] = {
        // Before: every row stepped over all 200,000 edges (80 million); now
        // each point's edge and line is set up once.
        {"a polygon of 200,000 points", [&](EmfWriter& e) { Polygon(e, circle); }, 80 * 200000 + 4 * kSide * kSide},
        // Shapes reaching a million pixels past the target cost the part on it.
        {"an ellipse around the target",
         [](EmfWriter& e) {
             e.Rec(42, {-1000000, -1000000, 1000400, 1000400});
         },
         8 * kSide * kSide},
        {"lines far beyond the target",
         [](EmfWriter& e) {
             for (int i = 0; i < 100; ++i) e.Rec(4, {0, 0, 0, 0, 2, -1000000, 4 * i, 1000000, 4 * i + 1});
         },
         100 * 16 * (kSide + 100)},
        {"dashed lines far beyond the target",
         [](EmfWriter& e) {
             e.Rec(38, {3, 1, 0, 0, kRed}).Rec(37, {3});
             for (int i = 0; i < 100; ++i) e.Rec(4, {0, 0, 0, 0, 2, -1000000, 4 * i, 1000000, 4 * i + 1});
         },
         100 * 16 * (kSide + 100)},
        {"a 30-pixel pen along a far-reaching polyline",
         [](EmfWriter& e) {
             e.Rec(38, {3, 0, 30, 0, kRed}).Rec(37, {3});
             e.Rec(4, {0, 0, 0, 0, 3, -1000000, 100, 1000000, 200, -1000000, 300});
         },
         20 * kSide * kSide},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas c(kSide, kSide);
        EmfWriter e(kSide, kSide);
        e.Rec(39, {1, 0, kBlue, 0}).Rec(37, {1});
        k.records(e);
        Metered lent;
        EXPECT_TRUE(PlayEmf(e.Finish(), c, {0, 0, kSide, kSide}));
        EXPECT_LE(lent.Spent(), k.most);
        EXPECT_GT(lent.Spent(), 0);
    }
}

TEST(GdiMetafile, WorkPastTheMeterIsRefusedBeforeItIsDone) {
    // 600,000 spikes from the top row to the bottom one: 240 million edge rows
    // on 400 x 400, priced past what the prices let through, refused whole before any.
    std::vector<POINT> spikes;
    for (int i = 0; i < 600000; ++i) spikes.push_back({LONG(i / 1500), LONG(i % 2 ? 399 : 0)});
    Canvas c(400, 400);
    EmfWriter e(400, 400);
    e.Rec(39, {1, 0, kBlue, 0}).Rec(37, {1}).Rec(37, {kStockNullPen});
    Polygon(e, spikes);
    {
        Metered lent;
        EXPECT_FALSE(PlayEmf(e.Finish(), c, {0, 0, 400, 400}));
        EXPECT_TRUE(lent.Refused());
        EXPECT_GE(lent.Spent(), int64_t(240000000) * 16) << "the edge rows asked for";
        EXPECT_EQ(c.At(200, 200), RGB(255, 255, 255));
    }

    // 50,000 spikes, 20 million edge rows, are drawn, each crossing priced as
    // a division and a place in its row: dearer than a pixel filled (once
    // priced at two pixels, a fuzzed file of this kind took seconds).
    std::vector<POINT> fewer(spikes.begin(), spikes.begin() + 50000);
    for (size_t i = 0; i < fewer.size(); ++i) fewer[i].x = LONG(i / 125);
    EmfWriter f(400, 400);
    f.Rec(39, {1, 0, kBlue, 0}).Rec(37, {1}).Rec(37, {kStockNullPen});
    Polygon(f, fewer);
    Metered lent;
    EXPECT_TRUE(PlayEmf(f.Finish(), c, {0, 0, 400, 400}));
    EXPECT_GE(lent.Spent(), int64_t(20000000) * 16);
}

TEST(GdiMetafile, LargeRotatedTextIsPaidForBeforeItIsDrawn) {
    // Text 4000 pixels high, turned 30 degrees, over an 800 x 800 target:
    // a few hundred outputs use up the load's floor; the playback then fails
    // at once, having spent no more than the meter allows.
    Canvas c(800, 800);
    EmfWriter e(800, 800);
    std::vector<uint8_t> face = Utf16(u"DejaVu Sans");
    face.resize(64, 0);
    e.Rec(82, {3, -4000, 0, 300, 300, 400, 0, 0}, face).Rec(37, {3});
    const std::vector<uint8_t> text = Utf16(u"WWWWWWWWWWWWWWWW");
    for (int i = 0; i < 2000; ++i) e.Rec(84, {0, 0, 0, 0, 1, 0, 0, 100, 700, 16, 76, 0, 0, 0, 0, 0, 0}, text);
    Metered lent;
    EXPECT_FALSE(PlayEmf(e.Finish(), c, {0, 0, 800, 800}));
    EXPECT_TRUE(lent.Refused());
    EXPECT_LE(lent.Spent(), test::PricedLimit() + 4 * 800 * 800 * 2);
}

} // namespace

namespace {

// EXTCREATEFONTINDIRECTW of a Height-pixel font of Face, selected, in slot 3.
EmfWriter& Font(EmfWriter& E, int Height, const std::u16string& Face = u"DejaVu Sans") {
    std::vector<uint8_t> face = Utf16(Face);
    face.resize(64, 0);
    return E.Rec(82, {3, -Height, 0, 0, 0, 400, 0, 0}, face).Rec(37, {3});
}

// EXTTEXTOUTW of Text at (X, Y).
EmfWriter& Text(EmfWriter& E, int X, int Y, const std::u16string& Text) {
    return E.Rec(84, {0, 0, 0, 0, 1, 0, 0, X, Y, int64_t(Text.size()), 76, 0, 0, 0, 0, 0, 0}, Utf16(Text));
}

// What playing Bytes on a fresh 400 x 400 canvas spends.
int64_t Cost(const std::vector<uint8_t>& Bytes) {
    Canvas c(400, 400);
    Metered lent;
    EXPECT_TRUE(PlayEmf(Bytes, c, {0, 0, 400, 400}));
    return lent.Spent();
}

} // namespace

TEST(GdiMetafile, TextCostsItsLayoutBeforeItIsLaidOut) {
    std::u16string ascii, scattered;
    for (int i = 0; i < 2000; ++i) ascii += char16_t(u'a' + i % 26);
    for (int i = 0; i < 2000; ++i) scattered += char16_t(0x4E00 + i * 7 % 20000);
    auto file = [](const std::u16string& S, int Times, int X) {
        EmfWriter e(400, 400);
        Font(e, 12);
        for (int i = 0; i < Times; ++i) Text(e, X, 200, S);
        return e.Finish();
    };
    // Ending far left of the target nothing is drawn, but the text could
    // reach it before it is laid out, so each character is shaped: a little
    // for one whose glyph was laid out lately, a great deal for one the face
    // must load (and look for in the fallback faces).
    constexpr int kBeside = -50000;
    const int64_t asciiOnce = Cost(file(ascii, 1, kBeside));
    const int64_t asciiAgain = Cost(file(ascii, 2, kBeside)) - asciiOnce;
    EXPECT_GE(asciiAgain, 2000 * 20);
    EXPECT_LE(asciiAgain, 2000 * 100);
    const int64_t once = Cost(file(scattered, 1, kBeside)), twice = Cost(file(scattered, 2, kBeside));
    EXPECT_GE(once - asciiOnce, 2000 * 1000) << "2000 glyphs loaded";
    EXPECT_LT(twice - once, (once - asciiOnce) / 4) << "the same glyphs again";
    // Across the target the glyphs' pixels are paid for too.
    EXPECT_GT(Cost(file(ascii, 1, 0)) - asciiOnce, 400 * 12);

    // Ordinary text costs a small part of a small target's budget: a page of
    // 80 lines of 90 characters, and a chart of 40 bars with two labels each.
    {
        Canvas c(800, 1000);
        EmfWriter page(800, 1000);
        Font(page, 10, u"Liberation Serif");
        const std::u16string line = u"Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
                                    u"incididunt ut";
        for (int i = 0; i < 80; ++i) Text(page, 40, 40 + 12 * i, line);
        EmfWriter chart(800, 1000);
        chart.Rec(39, {1, 0, kBlue, 0}).Rec(37, {1});
        Font(chart, 11, u"Liberation Sans");
        for (int i = 0; i < 40; ++i) {
            chart.Rec(43, {10 + 19 * i, 700 - 10 * i, 25 + 19 * i, 700});
            Text(chart, 10 + 19 * i, 710, u"Item " + std::u16string(1, char16_t(u'A' + i % 26)));
            Text(chart, 10 + 19 * i, 680 - 10 * i, u"12.5");
        }
        for (const std::vector<uint8_t>& bytes : {page.Finish(), chart.Finish()}) {
            Metered lent;
            EXPECT_TRUE(PlayEmf(bytes, c, {0, 0, 800, 1000}));
            EXPECT_LT(lent.Spent(), RDLoadBaseBudget / 50) << "a fiftieth of a load's floor";
        }
    }

    // Each font a file makes is matched and built once; 2000 outputs of one
    // character, each in a face of its own name, pay for that 2000 times.
    Canvas c(400, 400);
    EmfWriter e(400, 400);
    for (int i = 0; i < 2000; ++i) Text(Font(e, 12, u"Face " + std::u16string(1, char16_t(0x4E00 + i))), 0, 50, u"a");
    Metered lent;
    EXPECT_TRUE(PlayEmf(e.Finish(), c, {0, 0, 400, 400}));
    EXPECT_GE(lent.Spent(), 2000 * 200000) << "a face matched and a font made each";
}

namespace {

// EXTTEXTOUTW of Text at (X, Y) with Options, a rectangle and advances (one a UTF-16 unit).
EmfWriter& TextWith(EmfWriter& E, int X, int Y, const std::u16string& Text, UINT Options, RECT Box,
                    const std::vector<int32_t>& Dx) {
    std::vector<uint8_t> tail = Utf16(Text);
    tail.resize((tail.size() + 3) & ~size_t(3), 0);
    const int64_t offDx = Dx.empty() ? 0 : 76 + int64_t(tail.size());
    for (int32_t d : Dx)
        for (int k = 0; k < 4; ++k) tail.push_back(uint8_t(uint32_t(d) >> (8 * k)));
    return E.Rec(
        84,
        {0, 0, 0, 0, 1, 0, 0, X, Y, int64_t(Text.size()), 76, Options, Box.left, Box.top, Box.right, Box.bottom, offDx},
        tail);
}

// Whether anything but white is on the canvas, looking every Step pixels.
bool Drawn(const Canvas& C, int W, int H, int Step = 2) {
    for (int y = 0; y < H; y += Step)
        for (int x = 0; x < W; x += Step)
            if (C.At(x, y) != RGB(255, 255, 255)) return true;
    return false;
}

} // namespace

TEST(GdiMetafile, TextThatCannotReachTheClipIsNotLaidOut) {
    const std::u16string line = [] {
        std::u16string s;
        while (s.size() < 2000) s += u"The quick brown fox jumps over the lazy dog. ";
        return s.substr(0, 2000);
    }();
    // 2000 lines of 2000 letters 4000 pixels high, far above the target
    // (8 MB): each was shaped at that size (6 s at the largest raster). Now
    // each costs what reading it costs.
    {
        EmfWriter e(400, 400);
        Font(e, 4000);
        for (int i = 0; i < 2000; ++i) Text(e, 0, -1000000, line);
        Canvas c(400, 400);
        Metered lent;
        EXPECT_TRUE(PlayEmf(e.Finish(), c, {0, 0, 400, 400}));
        EXPECT_LT(lent.Spent(), 2000 * 2000 * 20);
        EXPECT_FALSE(Drawn(c, 400, 400));
    }
    // What could show is laid out and drawn, however far its start: a glyph
    // brought in by its advance, text turned up into the target from below
    // it, text that is large and starts beside the target. What the file's
    // clip leaves out is skipped like what lies outside the target.
    struct Case {
        const char* what;
        std::function<void(EmfWriter&)> records;
        bool shows;
    };
    const Case cases[] = {
        {"an advance brings the second letter in",
         [](EmfWriter& e) {
             TextWith(Font(e, 40), -100000, 200, u"WW", 0, {}, {100100, 40});
         },
         true},
        {"advances keep it out",
         [](EmfWriter& e) {
             TextWith(Font(e, 40), -100000, 200, u"WW", 0, {}, {40, 40});
         },
         false},
        {"turned up from below",
         [&](EmfWriter& e) {
             std::vector<uint8_t> face = Utf16(u"DejaVu Sans");
             face.resize(64, 0);
             e.Rec(82, {3, -12, 0, 900, 900, 400, 0, 0}, face).Rec(37, {3});
             Text(e, 200, 1500, line.substr(0, 400));
         },
         true},
        {"large, beside the target", [&](EmfWriter& e) { Text(Font(e, 300), -300, 300, u"WWWW"); }, true},
        {"outside the file's clip",
         [&](EmfWriter& e) {
             e.Rec(30, {0, 0, 100, 100});
             Text(Font(e, 12), 0, 300, line);
         },
         false},
        {"inside the file's clip",
         [&](EmfWriter& e) {
             e.Rec(30, {0, 0, 100, 100});
             Text(Font(e, 12), 0, 50, line);
         },
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EmfWriter e(400, 400);
        k.records(e);
        Canvas c(400, 400);
        Metered lent;
        EXPECT_TRUE(PlayEmf(e.Finish(), c, {0, 0, 400, 400}));
        EXPECT_EQ(Drawn(c, 400, 400, 1), k.shows);
        if (!k.shows) {
            EXPECT_LT(lent.Spent(), 40000) << "not laid out";
        }
    }
    // An opaque box of its own is drawn though its text cannot show.
    EmfWriter e(400, 400);
    e.Rec(25, {0x0000FF});
    TextWith(Font(e, 12), 0, -100000, line, ETO_OPAQUE, {10, 10, 50, 50}, {});
    Canvas c(400, 400);
    EXPECT_TRUE(PlayEmf(e.Finish(), c, {0, 0, 400, 400}));
    EXPECT_EQ(c.At(30, 30), RGB(255, 0, 0));
    EXPECT_EQ(c.At(60, 60), RGB(255, 255, 255));
}

TEST(GdiMetafile, AdvancesOfACharacterAddWithoutOverflow) {
    // A surrogate pair's two advances make one; near the largest int each,
    // their sum once overflowed. It holds at the largest, and the letters
    // around it still draw, whichever way the advances run.
    for (int32_t big : {0x7FFFFFF0, -0x7FFFFFF0}) {
        SCOPED_TRACE(big);
        EmfWriter e(400, 400);
        TextWith(Font(e, 40), 10, 10, u"a\U0001F600b", 0, {}, {30, big, big, 30});
        Canvas c(400, 400);
        EXPECT_TRUE(PlayEmf(e.Finish(), c, {0, 0, 400, 400}));
        EXPECT_TRUE(Drawn(c, 40, 60, 1)) << "the a";
    }
    // The current position a text output moves stays within its range.
    Canvas c(40, 40);
    SetTextAlign(c.dc, TA_UPDATECP);
    MoveToEx(c.dc, INT32_MAX - 10, 10, nullptr);
    const int dx[2] = {1000000000, 1000000000};
    ExtTextOut(c.dc, 0, 0, 0, nullptr, "ab", 2, dx);
    POINT at{};
    GetCurrentPositionEx(c.dc, &at);
    EXPECT_EQ(at.x, INT32_MAX);
}

TEST(GdiMetafile, StretchesCostTheirPixelsAndTheSourceTheyRead) {
    // STRETCHDIBITS of a W x 1 DIB's first pixel over (X, Y, Side, Side).
    auto stretch = [](int DibWidth, int X, int Y, int Side, uint32_t Mode = 0) {
        EmfWriter e(400, 400);
        if (Mode) e.Rec(21, {Mode});
        const std::vector<uint8_t> dib = PackedDib24(DibWidth, 1, std::vector<uint32_t>(size_t(DibWidth), 0xFF8000));
        e.Rec(81, {0, 0, 0, 0, X, Y, 0, 0, 1, 1, 80, 40, 120, int64_t(dib.size() - 40), 0, 0x00CC0020, Side, Side},
              dib);
        return e.Finish();
    };
    // Each pixel written is a source lookup and a raster operation: dearer
    // than a pixel of a box fill (5000 such records of 620 KB took 2.5 s).
    const int64_t all = Cost(stretch(1, 0, 0, 400));
    EXPECT_GE(all, 3 * 400 * 400);
    EXPECT_LE(all, 5 * 400 * 400);
    // What misses the target costs nothing; half of it, half.
    EXPECT_EQ(Cost(stretch(1, 1000, 0, 400)), 0);
    EXPECT_NEAR(double(Cost(stretch(1, 200, 0, 400))), all / 2.0, all / 20.0);
    // A source row is read whole, however little of it is shown.
    EXPECT_GE(Cost(stretch(100000, 0, 0, 400)) - all, 100000 - 1);
}

TEST(GdiMetafile, EveryFigureCostsItsSetUp) {
    // 20,000 ellipses of 5 pixels (24 bytes each) cost 4 us each, mostly in
    // objects, regions and short lines made for them, not in pixels.
    EmfWriter e(400, 400);
    for (int i = 0; i < 20000; ++i) e.Rec(42, {(i * 13) % 400, (i * 7) % 400, (i * 13) % 400 + 5, (i * 7) % 400 + 5});
    EXPECT_GE(Cost(e.Finish()), 20000 * 2 * 1000);
}

TEST(GdiMetafile, ClipRecordsClipAsTheySay) {
    // A clip region of one-pixel columns, pixels excluded one by one, an
    // exclusion inside a saved state undone by its restore, and a clip cut
    // to a box, each followed by a red fill of all of 100 x 100.
    constexpr int kSide = 100;
    auto red = [](EmfWriter& E) { E.Rec(39, {1, 0, kRed, 0}).Rec(37, {1}).Rec(37, {kStockNullPen}); };
    auto fill = [](EmfWriter& E) { E.Rec(43, {0, 0, kSide, kSide}); };
    EmfWriter columns(kSide, kSide);
    red(columns);
    ByteWriter rgn;
    for (int64_t v : {32, 1, 40, 40 * 16, 0, 0, kSide, kSide}) rgn.U32(uint32_t(v));
    for (int i = 0; i < 40; ++i)
        for (int v : {2 * i, 10, 2 * i + 1, 90}) rgn.U32(uint32_t(v));
    columns.Rec(75, {int64_t(rgn.Size()), 5}, rgn.Bytes);
    fill(columns);
    EmfWriter pixels(kSide, kSide);
    red(pixels);
    for (int i = 0; i < 50; ++i) pixels.Rec(29, {i * 7 % kSide, 2 * i, i * 7 % kSide + 1, 2 * i + 1});
    pixels.Rec(33, {}).Rec(29, {50, 51, 51, 52}).Rec(34, {-1}); // saved, excluded, restored
    pixels.Rec(30, {0, 0, 60, kSide});                          // cut to the left 60 columns
    fill(pixels);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::function<bool(int, int)> drawn;
    };
    const Case cases[] = {
        {"columns", columns.Finish(), [](int X, int Y) { return X < 80 && X % 2 == 0 && Y >= 10 && Y < 90; }},
        {"pixels", pixels.Finish(),
         [](int X, int Y) { return X < 60 && !(Y % 2 == 0 && Y < 100 && X == Y / 2 * 7 % kSide); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (bool metered : {false, true}) {
            Canvas c(kSide, kSide);
            std::optional<Metered> lent;
            if (metered) lent.emplace();
            // Its bounds are pixels 0 to kSide - 1: drawn one to one.
            ASSERT_TRUE(PlayEmf(k.file, c, {0, 0, kSide - 1, kSide - 1}));
            int wrong = 0;
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) wrong += (c.At(x, y) == RGB(255, 0, 0)) != k.drawn(x, y);
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(GdiMetafile, ClipExclusionsCostWhatTheyChange) {
    // Single pixels excluded on rows of their own: each changes the bands
    // its row meets, whatever the clip holds besides. Once, each paid for
    // a copy and a combination of the whole clip and sent a copy of it to
    // the target: 4 times the records cost 11 times as much.
    auto exclusions = [](int Count) {
        EmfWriter e(2000, 2000);
        e.Rec(39, {1, 0, kRed, 0}).Rec(37, {1}).Rec(37, {kStockNullPen});
        for (int i = 0; i < Count; ++i) e.Rec(29, {i * 7 % 2000, i, i * 7 % 2000 + 1, i + 1});
        return e.Rec(43, {0, 0, 2000, 2000}).Finish();
    };
    Canvas c(2000, 2000);
    int64_t spent[2] = {};
    for (int i = 0; i < 2; ++i) {
        Metered lent;
        ASSERT_TRUE(PlayEmf(exclusions(i ? 2000 : 500), c, {0, 0, 1999, 1999}));
        spent[i] = lent.Spent();
    }
    EXPECT_LE(spent[1], spent[0] * 45 / 10 + 2000 * 2000 / 8);
    EXPECT_EQ(c.At(7, 1), RGB(255, 255, 255));
    EXPECT_EQ(c.At(8, 1), RGB(255, 0, 0));
}
