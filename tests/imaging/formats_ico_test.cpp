#include "imaging/formats/ico.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/bmp.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"
#include "tests/support/rastertools.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

std::unique_ptr<TRDBitmap> Read(const std::string& Bytes, TIOParamsVals& Params, bool Cursor,
                                test::ReadResult* Result = nullptr) {
    auto b = std::make_unique<TRDBitmap>();
    auto r = test::ReadBytes(Bytes, [&](TStream* S, TRDProgressRecord& P) {
        if (Cursor) RDReadCURStream(S, b.get(), Params, false, P, false);
        else RDReadICOStream(S, b.get(), Params, false, P, false);
    });
    if (Result) *Result = r;
    return b;
}

std::string Write(TRDBitmap& B, TIOParamsVals& Params, const std::vector<std::pair<int, int>>& Sizes,
                  const std::vector<int>& Bits) {
    return test::WriteBytes([&](TStream* S, TRDProgressRecord& P) { RDWriteICOStream(S, &B, Params, P, Sizes, Bits); });
}

bool Detect(const std::string& Bytes, bool Cursor) {
    TRDMemStream m(Bytes.data(), int64_t(Bytes.size()));
    bool yes = Cursor ? RDTryCURStream(&m) : RDTryICOStream(&m);
    EXPECT_EQ(m.GetPosition(), 0);
    return yes;
}

class ICOTools : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveConvert() || !test::HaveProgram("icotool")) GTEST_SKIP() << "ImageMagick and icoutils needed";
    }
    // A PNG of W x H with Colors colours and, with Alpha, a transparent corner
    // and a half-transparent band.
    std::string Png(const std::string& Name, int W, int H, int Colors, bool Alpha, int Bits = 32) {
        TRDBitmap b;
        test::FillPicture(b, W, H, Colors, uint32_t(W * 7 + Colors));
        std::string rgba = test::BitmapRGBA(b);
        for (int y = 0; y < H && Alpha; ++y)
            for (int x = 0; x < W; ++x)
                if (x < W / 3 && y < H / 3) rgba[size_t(4 * (y * W + x) + 3)] = 0;
                else if (y == H - 2) rgba[size_t(4 * (y * W + x) + 3)] = char(100);
        test::WriteFile(dir / (Name + ".rgba"), rgba);
        const std::string png = dir / (Name + ".png");
        EXPECT_EQ(RunCommand(std::string(test::kConvert) + " -size " + std::to_string(W) + "x" + std::to_string(H) +
                             " -depth 8 rgba:" + ShellQuote(dir / (Name + ".rgba")) + " " + Defines(Bits) +
                             ShellQuote(png))
                      .ExitCode,
                  0);
        return png;
    }
    // A palette PNG of the bit depth asked for: icotool keeps the PNG's depth.
    static std::string Defines(int Bits) {
        if (Bits > 8) return "";
        return "-define png:bit-depth=" + std::to_string(Bits) + " -define png:color-type=3 ";
    }
    // The image icotool extracts, as RGBA.
    std::string Extracted(const std::string& File, int Index) {
        const std::string out = dir / "x.png";
        EXPECT_EQ(
            RunCommand("icotool -x -i " + std::to_string(Index + 1) + " -o " + ShellQuote(out) + " " + ShellQuote(File))
                .ExitCode,
            0);
        return test::ToolRGBA(out);
    }
    TempDir dir;
};

TEST_F(ICOTools, IcotoolFilesDecodeToItsPixels) {
    struct Case {
        const char* Name;
        int W, H, Colors, Bits;
        bool Alpha, Raw;
    };
    const Case cases[] = {
        {"1-bit", 21, 13, 2, 1, false, false},         {"4-bit", 16, 16, 12, 4, true, false},
        {"8-bit", 32, 20, 40, 8, true, false},         {"32-bit", 48, 48, 200, 32, true, false},
        {"256 x 256", 256, 256, 200, 32, true, false}, {"PNG entry", 30, 30, 200, 32, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string png = Png("p", c.W, c.H, c.Colors, c.Alpha, c.Bits);
        const std::string ico = dir / "a.ico";
        const std::string opt = c.Raw ? "-r " : "-b " + std::to_string(c.Bits) + " ";
        ASSERT_EQ(RunCommand("icotool -c " + opt + ShellQuote(png) + " -o " + ShellQuote(ico)).ExitCode, 0);
        const std::string bytes = test::ReadFile(ico);
        EXPECT_TRUE(Detect(bytes, false));
        EXPECT_FALSE(Detect(bytes, true));
        TIOParamsVals params(nullptr);
        test::ReadResult r;
        auto b = Read(bytes, params, false, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        EXPECT_EQ(b->GetWidth(), c.W);
        EXPECT_EQ(params.ICO_SizeList[0][0], c.W);
        // icotool made the depth asked for; ImageMagick decodes it too (icotool's
        // own extraction misplaces the rows of 24-bit images).
        if (!c.Raw) {
            EXPECT_NE(RunCommand("icotool -l " + ShellQuote(ico)).Output.find("--bit-depth=" + std::to_string(c.Bits)),
                      std::string::npos);
        }
        EXPECT_TRUE(
            test::SamePixels(test::VisibleRGBA(test::BitmapRGBA(*b)), test::VisibleRGBA(test::ToolRGBA(ico, 0))));
        EXPECT_TRUE(test::SamePixels(test::VisibleRGBA(test::BitmapRGBA(*b)), test::VisibleRGBA(Extracted(ico, 0))));
    }
}

TEST_F(ICOTools, CursorsAndIconsOfSeveralImages) {
    const std::string a = Png("a", 16, 16, 10, true, 4), b = Png("b", 32, 24, 100, true);
    const std::string a8 = Png("a8", 16, 16, 10, true, 8);
    const std::string cur = dir / "a.cur", ico = dir / "m.ico";
    ASSERT_EQ(RunCommand("icotool -c --cursor -X 3 -Y 5 -b 8 " + ShellQuote(a8) + " -o " + ShellQuote(cur)).ExitCode,
              0);
    TIOParamsVals params(nullptr);
    const std::string cursor = test::ReadFile(cur);
    EXPECT_TRUE(Detect(cursor, true));
    auto img = Read(cursor, params, true);
    EXPECT_EQ(params.CUR_XHOTSPOT, 3);
    EXPECT_EQ(params.CUR_YHOTSPOT, 5);
    EXPECT_TRUE(test::SamePixels(test::VisibleRGBA(test::BitmapRGBA(*img)), test::VisibleRGBA(Extracted(cur, 0))));

    ASSERT_EQ(
        RunCommand("icotool -c -b 4 " + ShellQuote(a) + " -b 32 " + ShellQuote(b) + " -o " + ShellQuote(ico)).ExitCode,
        0);
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        TIOParamsVals p(nullptr);
        p.ICO_IMAGEINDEX = index;
        img = Read(test::ReadFile(ico), p, false);
        EXPECT_EQ(p.ICO_BitCountList[0], 4);
        EXPECT_EQ(p.ICO_BitCountList[1], 32);
        EXPECT_EQ(p.ICO_SizeList[1][1], 24);
        EXPECT_TRUE(
            test::SamePixels(test::VisibleRGBA(test::BitmapRGBA(*img)), test::VisibleRGBA(Extracted(ico, index))));
    }
}

// Our icons listed and extracted by icotool; images at the source's size keep
// its pixels, scaled ones read back as icotool sees them.
TEST_F(ICOTools, OurIconsReadBackByIcotool) {
    TRDBitmap src;
    test::FillPicture(src, 48, 48, 12);
    src.GetAlphaChannel()->FillRect(0, 0, 9, 9, 0);
    TIOParamsVals params(nullptr);
    params.BITSPERSAMPLE = 8;
    params.SAMPLESPERPIXEL = 3;
    const std::vector<std::pair<int, int>> sizes = {{16, 16}, {48, 48}, {48, 48}, {256, 256}};
    const std::vector<int> bits = {4, 8, 32, 32};
    test::WriteFile(dir / "o.ico", Write(src, params, sizes, bits));
    auto list = RunCommand("icotool -l " + ShellQuote(dir / "o.ico"));
    ASSERT_EQ(list.ExitCode, 0);
    EXPECT_NE(list.Output.find("--index=1 --width=16 --height=16 --bit-depth=4 --palette-size=16"), std::string::npos)
        << list.Output;
    EXPECT_NE(list.Output.find("--index=4 --width=256 --height=256 --bit-depth=32"), std::string::npos) << list.Output;
    const std::string expect = test::VisibleRGBA(test::BitmapRGBA(src));
    for (int index : {1, 2}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(test::SamePixels(test::VisibleRGBA(Extracted(dir / "o.ico", index)), expect));
    }
    for (int index : {0, 3}) {
        SCOPED_TRACE(index);
        TIOParamsVals back(nullptr);
        back.ICO_IMAGEINDEX = index;
        auto b = Read(test::ReadFile(dir / "o.ico"), back, false);
        EXPECT_TRUE(test::SamePixels(test::VisibleRGBA(test::BitmapRGBA(*b)),
                                     test::VisibleRGBA(Extracted(dir / "o.ico", index))));
    }
}

TEST(ICOFormat, DirectoryFieldsAndOffsetsFromTheIconStart) {
    TRDBitmap src;
    test::FillPicture(src, 32, 32, 20);
    src.GetAlphaChannel()->FillRect(0, 0, 3, 3, 0);
    TIOParamsVals params(nullptr);
    // Written after 100 bytes of something else: offsets still count from the icon.
    std::string bytes = test::WriteBytes([&](TStream* S, TRDProgressRecord& P) {
        S->Write(std::string(100, 'x').data(), 100);
        RDWriteICOStream(S, &src, params, P, {{16, 16}, {32, 32}, {256, 256}}, {4, 32, 8});
    });
    const std::string ico = bytes.substr(100);
    const auto* e = reinterpret_cast<const uint8_t*>(ico.data()) + 6;
    EXPECT_EQ(e[2], 16);                 // colour count 16
    EXPECT_EQ(LoadLE16(e + 6), 0);       // bit count 0
    EXPECT_EQ(e[16 + 2], 0);             // 32 bits: colour count 0
    EXPECT_EQ(LoadLE16(e + 16 + 4), 1);  // planes 1
    EXPECT_EQ(LoadLE16(e + 16 + 6), 32); // bit count 32
    EXPECT_EQ(e[32], 0);                 // width 256 as 0
    EXPECT_EQ(e[32 + 2], 0);             // 256 colours: 0, not 255
    EXPECT_EQ(LoadLE32(e + 12), 6u + 3 * 16);
    for (int index : {0, 1, 2}) {
        SCOPED_TRACE(index);
        TIOParamsVals back(nullptr);
        back.ICO_IMAGEINDEX = index;
        test::ReadResult r;
        auto b = Read(ico, back, false, &r);
        ASSERT_FALSE(r.Aborting);
        EXPECT_EQ(b->GetWidth(), index == 0 ? 16 : index == 1 ? 32 : 256);
        ASSERT_TRUE(b->HasAlphaChannel());
        EXPECT_EQ(b->GetAlphaChannel()->GetPixel8(0, 0), 0);
    }
    // An image past the last one fails the read; the directory's sizes are known.
    for (bool cursor : {false, true}) {
        SCOPED_TRACE(cursor ? "cursor index" : "icon index");
        TIOParamsVals back(nullptr);
        back.ICO_IMAGEINDEX = back.CUR_IMAGEINDEX = 3;
        test::ReadResult r;
        auto b = Read(ico, back, cursor, &r);
        EXPECT_TRUE(r.Aborting);
        EXPECT_TRUE(b->IsEmpty());
        if (!cursor) {
            EXPECT_EQ(back.ICO_SizeList[2][0], 256);
        }
    }
    // Opaque pixels of a 256-colour image never use index 0, kept black for the
    // transparent ones.
    const size_t image = LoadLE32(e + 32 + 12);
    const auto* pixels = reinterpret_cast<const uint8_t*>(ico.data()) + image + 40 + 1024;
    EXPECT_EQ(pixels[255 * 256], 0); // top-left (transparent), stored last row
    EXPECT_NE(pixels[0], 0);         // bottom-left, opaque
    EXPECT_EQ(LoadLE32(reinterpret_cast<const uint8_t*>(ico.data()) + image + 40), 0u); // entry 0 black
}

TEST(ICOFormat, DetectionAndPlainBitmaps) {
    std::string tiny("\0\0\1\0\1\0", 6);
    tiny += std::string("\x10\x10\0\0\1\0\x20\0\x01\0\0\0\x16\0\0\0", 16);
    EXPECT_FALSE(Detect(tiny, false)); // 22 bytes
    EXPECT_TRUE(Detect(tiny + "x", false));
    std::string inside = tiny + "x";
    inside[6 + 12] = 10; // offset inside the entry
    EXPECT_FALSE(Detect(inside, false));
    // A directory that claims more entries than the stream holds.
    std::string big = tiny + "x";
    big[4] = char(0xFF), big[5] = char(0xFF);
    EXPECT_FALSE(Detect(big, false));

    TRDBitmap src;
    test::FillPicture(src, 7, 5, 3);
    TIOParamsVals p(nullptr);
    std::string bmp =
        test::WriteBytes([&](TStream* S, TRDProgressRecord& P) { RDWriteBMPStream(S, &src, p, P, false); });
    TIOParamsVals back(nullptr);
    auto b = Read(bmp, back, false);
    EXPECT_EQ(test::BitmapRGBA(*b), test::BitmapRGBA(src));
}

// A 32-bit image whose alpha bytes are all 0 takes its transparency from the AND
// mask; a 1-bit image shows masked pixels in the background (white, else black).
TEST(ICOFormat, AndMaskCases) {
    TRDBitmap src;
    test::FillPicture(src, 8, 2, 3);
    src.GetAlphaChannel()->FillRect(0, 0, 0, 0, 0);
    TIOParamsVals params(nullptr);
    std::string ico = Write(src, params, {{8, 2}}, {32});
    // Clear every alpha byte: 6 + 16 + 40 header bytes, then 8 x 2 pixels.
    for (int i = 0; i < 16; ++i) ico[size_t(62 + 4 * i + 3)] = 0;
    TIOParamsVals back(nullptr);
    auto b = Read(ico, back, false);
    ASSERT_TRUE(b->HasAlphaChannel());
    EXPECT_EQ(b->GetAlphaChannel()->GetPixel8(0, 0), 0);
    EXPECT_EQ(b->GetAlphaChannel()->GetPixel8(1, 0), 255);

    TRDBitmap bw(8, 1, rd1g);
    bw.Fill(0);
    bw.GetAlphaChannel()->FillRect(0, 0, 1, 0, 0);
    TIOParamsVals one(nullptr);
    ico = Write(bw, one, {{8, 1}}, {1});
    for (TRGB background : {TRGB{255, 255, 255}, TRGB{0, 0, 255}}) {
        TIOParamsVals p(nullptr);
        p.ICO_BACKGROUND = background;
        b = Read(ico, p, false);
        ASSERT_EQ(b->GetPixelFormat(), rd1g);
        EXPECT_EQ(b->GetPixelRGB(0, 0), (background == TRGB{255, 255, 255} ? background : TRGB{}));
        EXPECT_EQ(b->GetPixelRGB(5, 0), TRGB{});
    }
}

TEST(ICOFormat, MutationsNeverCrashOrHang) {
    RDSetMaxImagePixels(1 << 20);
    TRDBitmap src;
    test::FillPicture(src, 24, 24, 30);
    src.GetAlphaChannel()->FillRect(0, 0, 5, 5, 0);
    TIOParamsVals params(nullptr);
    const std::string seed = Write(src, params, {{16, 16}, {24, 24}, {20, 20}, {24, 24}}, {1, 4, 8, 32});
    test::MutateAndRead(seed, 7, [](const std::string& Bytes) {
        for (int index : {0, 1, 2, 3}) {
            TIOParamsVals p(nullptr);
            p.ICO_IMAGEINDEX = index;
            p.CUR_IMAGEINDEX = index;
            Detect(Bytes, false);
            Read(Bytes, p, false);
            Read(Bytes, p, true);
        }
    });
    RDSetMaxImagePixels(RDDefaultMaxImagePixels);
}

// Detection runs before the RAW test on every parameter read: a large RAW file
// is turned down after a few reads.
TEST(ICOFormat, DetectorsTurnDownLargeRawFilesReadingLittle) {
    for (const std::string& file : test::RawLikeFiles()) {
        for (bool cursor : {false, true}) {
            test::CountingStream s(file.data(), int64_t(file.size()));
            EXPECT_FALSE(cursor ? RDTryCURStream(&s) : RDTryICOStream(&s));
            EXPECT_EQ(s.GetPosition(), 0);
            EXPECT_LE(s.BytesRead, 65536 * 16 + 6);
        }
    }
}

// A cursor whose directory entry claims 2 colours for a 4-bit image: the palette
// has the 16 entries its bitmap header gives, so the rows stay in place.
TEST(ICOFormat, CursorPaletteSizeComesFromTheBitmapHeader) {
    TRDBitmap src;
    test::FillPicture(src, 8, 4, 9);
    TIOParamsVals params(nullptr);
    std::string bytes = Write(src, params, {{8, 4}}, {4});
    TIOParamsVals icon(nullptr);
    const std::string expect = test::BitmapRGBA(*Read(bytes, icon, false));
    bytes[2] = 2;     // a cursor
    bytes[6 + 2] = 2; // entry: 2 colours
    bytes[6 + 4] = 1; // hot spot 1, 2
    bytes[6 + 6] = 2;
    TIOParamsVals cursor(nullptr);
    test::ReadResult r;
    auto b = Read(bytes, cursor, true, &r);
    ASSERT_FALSE(r.Aborting);
    EXPECT_EQ(cursor.CUR_XHOTSPOT, 1);
    EXPECT_EQ(cursor.CUR_YHOTSPOT, 2);
    EXPECT_EQ(cursor.COLORMAPCOUNT, 16);
    EXPECT_EQ(test::BitmapRGBA(*b), expect);
}

// A header without a resolution takes the library's default for each axis; a
// cursor keeps its mask even when it hides nothing, an icon drops it.
TEST(ICOFormat, DefaultResolutionPerAxisAndTheCursorsMask) {
    TRDBitmap src;
    test::FillPicture(src, 8, 4, 9);
    TIOParamsVals params(nullptr);
    params.DPIX = params.DPIY = 0;
    std::string bytes = Write(src, params, {{8, 4}}, {8});
    const int32_t x = RDDefaultDPIX, y = RDDefaultDPIY;
    RDDefaultDPIX = 300, RDDefaultDPIY = 150;
    TIOParamsVals icon(nullptr);
    auto b = Read(bytes, icon, false);
    RDDefaultDPIX = x, RDDefaultDPIY = y;
    EXPECT_EQ(icon.DPIX, 300);
    EXPECT_EQ(icon.DPIY, 150);
    EXPECT_FALSE(b->HasAlphaChannel());

    bytes[2] = 2; // a cursor
    TIOParamsVals cursor(nullptr);
    test::ReadResult r;
    b = Read(bytes, cursor, true, &r);
    ASSERT_FALSE(r.Aborting);
    ASSERT_TRUE(b->HasAlphaChannel());
    EXPECT_TRUE(b->GetAlphaChannel()->FullFlag);
    EXPECT_EQ(b->GetAlphaChannel()->GetPixel8(3, 2), 255);
}

} // namespace
} // namespace tess
