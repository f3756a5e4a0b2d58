#include "imaging/formats/wbmp.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/stream.h"
#include "tests/support/rastertools.h"
#include "tests/support/testimages.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace tess {
namespace {

std::unique_ptr<TRDBitmap> ReadWBMP(const std::string& Bytes, TIOParamsVals& Params, test::ReadResult* Result = nullptr,
                                    bool ParamsOnly = false) {
    auto b = std::make_unique<TRDBitmap>();
    auto r = test::ReadBytes(
        Bytes, [&](TStream* S, TRDProgressRecord& P) { RDReadWBMPStream(S, b.get(), Params, P, ParamsOnly); });
    if (Result) *Result = r;
    return b;
}

std::string WriteWBMP(TRDBitmap& B, bool* Aborting = nullptr) {
    TIOParamsVals params(nullptr);
    return test::WriteBytes([&](TStream* S, TRDProgressRecord& P) { RDWriteWBMPStream(S, &B, params, P); }, Aborting);
}

std::string Bytes(std::initializer_list<int> Values) {
    std::string s;
    for (int v : Values) s += char(v);
    return s;
}

TEST(WBMPFormat, ReadsSizesFromMultiByteIntegers) {
    struct Case {
        const char* Name;
        std::string Header;
        int Width, Height;
    };
    const Case cases[] = {
        {"200 x 100", Bytes({0, 0, 129, 72, 100}), 200, 100},
        {"300 wide", Bytes({0, 0, 130, 44, 2}), 300, 2},
        {"1 x 1", Bytes({0, 0, 1, 1}), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const int rowBytes = (c.Width + 7) / 8;
        std::string file = c.Header + std::string(size_t(rowBytes) * size_t(c.Height), '\xAA');
        TIOParamsVals params(nullptr);
        test::ReadResult r;
        auto b = ReadWBMP(file, params, &r);
        ASSERT_FALSE(r.Aborting);
        EXPECT_EQ(b->GetWidth(), c.Width);
        EXPECT_EQ(b->GetHeight(), c.Height);
        EXPECT_EQ(b->GetPixelFormat(), rd1g);
        EXPECT_EQ(params.WIDTH, c.Width);
        EXPECT_EQ(b->GetScanline(c.Height - 1)[rowBytes - 1], 0xAA);
        EXPECT_EQ(b->GetPixelRGB(0, 0).G, 255); // bit 1 is white
        EXPECT_EQ(b->GetPixelRGB(1, 0).G, 0);
    }
}

TEST(WBMPFormat, ParamsOnlyLeavesTheBitmapAlone) {
    TIOParamsVals params(nullptr);
    auto b = ReadWBMP(Bytes({0, 0, 8, 2, 1, 2}), params, nullptr, true);
    EXPECT_EQ(params.WIDTH, 8);
    EXPECT_EQ(params.HEIGHT, 2);
    EXPECT_EQ(b->GetWidth(), 0);
}

TEST(WBMPFormat, BadHeadersFailAndLeaveTheParameters) {
    struct Case {
        const char* Name;
        std::string File;
    };
    const Case cases[] = {
        {"type 1", Bytes({1, 0, 8, 1, 0})},
        {"fixed header 3", Bytes({0, 3, 8, 1, 0})},
        {"width 0", Bytes({0, 0, 0, 1, 0})},
        {"height 0", Bytes({0, 0, 8, 0})},
        {"cut in the width", Bytes({0, 0, 129})},
        {"empty", ""},
        {"huge with no rows", Bytes({0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F})},
        {"20000 x 20000 in two bytes of rows", Bytes({0, 0, 0x81, 0x9C, 0x20, 0x81, 0x9C, 0x20, 0xAA, 0x55})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals params(nullptr);
        params.WIDTH = 77;
        test::ReadResult r;
        ReadWBMP(c.File, params, &r);
        EXPECT_TRUE(r.Aborting);
        EXPECT_NE(r.Reason, nullptr);
        EXPECT_EQ(params.WIDTH, 77);
    }
}

// A file that ends inside its rows loads at its declared size with the rows
// it holds, a row cut in two included; no error is reported.
TEST(WBMPFormat, AFileCutShortLoadsTheRowsItHolds) {
    TRDBitmap picture;
    test::FillPicture(picture, 200, 100, 9);
    picture.SetPixelFormat(rd1g);
    const std::string whole = WriteWBMP(picture);
    ASSERT_EQ(whole.size(), 5u + 100 * 25);
    TIOParamsVals wholeParams(nullptr);
    auto full = ReadWBMP(whole, wholeParams);
    for (int percent : {90, 50, 10}) {
        for (int partial : {0, 12}) {
            SCOPED_TRACE(std::to_string(percent) + " % and " + std::to_string(partial) + " bytes");
            const int rows = percent; // of 100
            TIOParamsVals params(nullptr);
            test::ReadResult r;
            auto b = ReadWBMP(whole.substr(0, 5 + size_t(rows) * 25 + size_t(partial)), params, &r);
            ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
            EXPECT_EQ(b->GetWidth(), 200);
            EXPECT_EQ(b->GetHeight(), 100);
            EXPECT_EQ(params.HEIGHT, 100);
            for (int y = 0; y < rows; ++y)
                ASSERT_EQ(std::memcmp(b->GetScanline(y), full->GetScanline(y), 25), 0) << "row " << y;
            EXPECT_EQ(std::memcmp(b->GetScanline(rows), full->GetScanline(rows), size_t(partial)), 0);
        }
    }
}

TEST(WBMPFormat, WritesSizesAsMultiByteIntegersAndRowsAsHeld) {
    TRDBitmap b(200, 3, rd1g);
    for (int y = 0; y < 3; ++y) std::memset(b.GetScanline(y), 0x5A + y, size_t(b.GetRowLen()));
    const std::string out = WriteWBMP(b);
    ASSERT_EQ(out.size(), 5u + 3 * 25);
    EXPECT_EQ(out.substr(0, 5), Bytes({0, 0, 129, 72, 3}));
    EXPECT_EQ(uint8_t(out[5 + 2 * 25]), 0x5C);
    TRDBitmap narrow(100, 1, rd1g);
    EXPECT_EQ(WriteWBMP(narrow).substr(0, 4), Bytes({0, 0, 100, 1}));
}

TEST(WBMPFormat, LargeImagesAreCutToTheirTopLeftPart) {
    struct Case {
        int W, H, OutW, OutH;
    };
    const Case cases[] = {{1000, 300, 255, 76}, {100, 300, 85, 255}, {256, 256, 255, 255}, {3000, 2, 255, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + " x " + std::to_string(c.H));
        TRDBitmap b(c.W, c.H, rd1g);
        b.GetScanline(0)[0] = 0x80; // only the top-left pixel white
        const std::string out = WriteWBMP(b);
        TIOParamsVals params(nullptr);
        test::ReadResult r;
        auto back = ReadWBMP(out, params, &r);
        ASSERT_FALSE(r.Aborting);
        EXPECT_EQ(back->GetWidth(), c.OutW);
        EXPECT_EQ(back->GetHeight(), c.OutH);
        EXPECT_EQ(back->GetPixelRGB(0, 0).G, 255);
        EXPECT_EQ(b.GetWidth(), c.W); // the caller's bitmap is untouched
    }
}

TEST(WBMPFormat, ColourImagesAreConvertedOnACopyAndEmptyOnesRefused) {
    TRDBitmap b;
    test::FillPicture(b, 20, 10, 5);
    const std::string out = WriteWBMP(b);
    EXPECT_EQ(out.size(), 4u + 10 * 3);
    EXPECT_EQ(b.GetPixelFormat(), rd24RGB);
    TRDBitmap empty;
    bool aborting = false;
    EXPECT_EQ(WriteWBMP(empty, &aborting), "");
    EXPECT_TRUE(aborting);
}

TEST(WBMPFormat, ShortWritesRaiseTheAbortingFlag) {
    TRDBitmap b(64, 64, rd1g);
    TIOParamsVals params(nullptr);
    for (int64_t room : {0, 3, 100}) {
        SCOPED_TRACE(room);
        test::TShortStream s(room);
        bool aborting = false;
        TRDProgressRecord p;
        p.AbortFlag = &aborting;
        RDWriteWBMPStream(&s, &b, params, p);
        EXPECT_TRUE(aborting);
    }
}

TEST(WBMPFormat, ImageMagickAgrees) {
    if (!test::HaveConvert()) GTEST_SKIP() << "ImageMagick is needed";
    test::TempDir dir;
    TRDBitmap picture;
    test::FillPicture(picture, 37, 13, 30);
    picture.SetPixelFormat(rd1g);
    test::WriteFile(dir / "ours.wbmp", WriteWBMP(picture));
    EXPECT_TRUE(test::SamePixels(test::ToolRGBA(dir / "ours.wbmp"), test::BitmapRGBA(picture)));
    ASSERT_EQ(test::RunCommand(std::string(test::kConvert) + " " + test::ShellQuote(dir / "ours.wbmp") + " -negate " +
                               test::ShellQuote(dir / "theirs.wbmp"))
                  .ExitCode,
              0);
    TIOParamsVals params(nullptr);
    auto b = ReadWBMP(test::ReadFile(dir / "theirs.wbmp"), params);
    EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*b), test::ToolRGBA(dir / "theirs.wbmp")));
}

TEST(WBMPFormat, MutationsNeverCrashOrHang) {
    RDSetMaxImagePixels(1 << 20);
    TRDBitmap src;
    test::FillPicture(src, 30, 20, 4);
    src.SetPixelFormat(rd1g);
    test::MutateAndRead(WriteWBMP(src), 1, [](const std::string& Bytes) {
        TIOParamsVals params(nullptr);
        ReadWBMP(Bytes, params);
    });
    RDSetMaxImagePixels(RDDefaultMaxImagePixels);
}

} // namespace
} // namespace tess
