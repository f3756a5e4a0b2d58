#include "imaging/formats/pnm.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/stream.h"
#include "tests/support/childload.h"
#include "tests/support/rastertools.h"
#include "tests/support/testimages.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::TempDir;

std::unique_ptr<TRDBitmap> ReadPNM(const std::string& Bytes, TIOParamsVals& Params, test::ReadResult* Result = nullptr,
                                   bool ParamsOnly = false) {
    auto b = std::make_unique<TRDBitmap>();
    auto r = test::ReadBytes(
        Bytes, [&](TStream* S, TRDProgressRecord& P) { RDReadPXMStream(S, b.get(), Params, P, ParamsOnly); });
    if (Result) *Result = r;
    return b;
}

std::string WritePNM(TRDBitmap& B, TIOParamsVals& Params, bool* Aborting = nullptr) {
    return test::WriteBytes([&](TStream* S, TRDProgressRecord& P) { RDWritePXMStream(S, &B, Params, P); }, Aborting);
}

std::vector<int> Greys(TRDBitmap& B) {
    std::vector<int> v;
    for (int y = 0; y < B.GetHeight(); ++y)
        for (int x = 0; x < B.GetWidth(); ++x) v.push_back(B.GetPixelRGB(x, y).G);
    return v;
}

TEST(PNMFormat, ReadsSamplesScaledByTheMaximumValue) {
    struct Case {
        const char* Name;
        std::string File;
        std::vector<int> Greys;
    };
    const Case cases[] = {
        {"P5 maximum 15", std::string("P5 3 2 15\n") + std::string("\0\5\12\17\17\17", 6), {0, 85, 170, 255, 255, 255}},
        {"P2 maximum 65535", "P2\n2 1\n65535\n65535 32768\n", {255, 127}},
        {"P2 sample above the maximum", "P2 2 1 10 20 5\n", {255, 127}},
        {"P5 two-byte samples", std::string("P5 2 1 1023\n") + std::string("\x03\xFF\x02\x00", 4), {255, 127}},
        {"P6 maximum 1023 keeps the high bytes",
         std::string("P6 1 1 1023\n") + std::string("\x03\xFF\x02\x00\x01\x00", 6),
         {2}},
        {"P1 with and without blanks", "P1 3 2\n0 1 0\n101", {255, 0, 255, 0, 255, 0}},
        {"P4 one bits black", std::string("P4 3 2\n") + std::string("\x40\xA0", 2), {255, 0, 255, 0, 255, 0}},
        {"P3", "P3 2 1 255 10 20 30 40 50 60\n", {20, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals params(nullptr);
        test::ReadResult r;
        auto b = ReadPNM(c.File, params, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        EXPECT_EQ(Greys(*b), c.Greys);
    }
}

TEST(PNMFormat, SixteenBitPixmapReadsNativelyWhenAsked) {
    TIOParamsVals params(nullptr);
    params.ISNATIVEPIXELFORMAT = true;
    auto b = ReadPNM(std::string("P6 1 1 65535\n") + std::string("\x12\x34\x56\x78\x9A\xBC", 6), params);
    ASSERT_EQ(b->GetPixelFormat(), rdRGB48);
    uint16_t r = 0, g = 0, bl = 0;
    b->GetPixel48(0, 0, r, g, bl);
    EXPECT_EQ(r, 0x1234);
    EXPECT_EQ(g, 0x5678);
    EXPECT_EQ(bl, 0x9ABC);
    EXPECT_EQ(params.BITSPERSAMPLE, 16);
}

TEST(PNMFormat, BadHeadersFailWithAReason) {
    struct Case {
        const char* Name;
        std::string File;
    };
    const Case cases[] = {
        {"P7", "P7 1 1 255\n\0"},
        {"no magic", "hello"},
        {"width 0", "P5 0 1 255\n\0"},
        {"width not a number", "P5 x 1 255\n\0"},
        {"maximum 0", "P2 1 1 0 0\n"},
        {"P5 maximum 0", std::string("P5 1 1 0\n\0", 10)},
        {"maximum above 65535", "P6 1 1 65536\n\0\0\0\0\0\0"},
        {"no height", "P5 3"},
        {"huge sides, no data", "P6 60000 60000 255\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals params(nullptr);
        test::ReadResult r;
        ReadPNM(c.File, params, &r);
        EXPECT_TRUE(r.Aborting);
        EXPECT_NE(r.Reason, nullptr);
    }
}

TEST(PNMFormat, CommentsAreKeptInOrderAndWrittenBackOnTheirOwnLines) {
    TIOParamsVals params(nullptr);
    auto b = ReadPNM("P2 # first\n2 #second one \n1\n# third\n255\n7 9\n", params);
    ASSERT_EQ(params.PNM_CommentList, (std::vector<std::string>{"first", "second one", "third"}));
    EXPECT_EQ(Greys(*b), (std::vector<int>{7, 9}));
    params.BITSPERSAMPLE = 8;
    params.SAMPLESPERPIXEL = 1;
    const std::string out = WritePNM(*b, params);
    EXPECT_EQ(out, std::string("P5 \n# first\n\n# second one\n\n# third\n2 1 255\n\x07\x09"));
    TIOParamsVals again(nullptr);
    ReadPNM(out, again);
    EXPECT_EQ(again.PNM_CommentList, params.PNM_CommentList);
}

// Every header comment is kept, blank ones too, trimmed and in order, in a
// list made at its length once the header is read (it grew a string at a
// time: 2.9 s for 7.7 MB of comment lines); comments in an ASCII raster are
// passed over.
TEST(PNMFormat, ManyHeaderCommentsAreKeptAndRasterCommentsPassedOver) {
    constexpr size_t kBlank = 200'000;
    std::string file = "P2\n#  a \t\r\n";
    for (size_t i = 0; i < kBlank; ++i) file += "#\n";
    file += "# last one\n2 2\n255\n1 # not kept\n2\n#\n3 4\n";
    TIOParamsVals params(nullptr);
    test::ReadResult r;
    auto b = ReadPNM(file, params, &r);
    EXPECT_FALSE(r.Aborting);
    ASSERT_EQ(params.PNM_CommentList.size(), kBlank + 2);
    EXPECT_EQ(params.PNM_CommentList.capacity(), kBlank + 2);
    EXPECT_EQ(params.PNM_CommentList.front(), "a");
    EXPECT_EQ(params.PNM_CommentList[kBlank / 2], "");
    EXPECT_EQ(params.PNM_CommentList.back(), "last one");
    EXPECT_EQ(Greys(*b), (std::vector<int>{1, 2, 3, 4}));
}

// 2 MB of comment lines load within the bounds of a load: in the header, each
// kept and paid as a record with its place in the list (7.7 MB of them took
// 2.8 s); among an ASCII raster's values, passed over; and one comment as long
// as the file.
TEST(PNMFormat, TwoMegabytesOfCommentLinesLoadWithinTheBoundsOfALoad) {
    constexpr size_t kLines = size_t(1) << 20;
    auto lines = [](size_t Count) {
        std::string s;
        s.reserve(2 * Count);
        for (size_t i = 0; i < Count; ++i) s += "#\n";
        return s;
    };
    const struct {
        const char* Name;
        std::string File;
    } cases[] = {
        {"header comments", "P2\n" + lines(kLines) + "2 2\n255\n1 2 3 4\n"},
        {"raster comments", "P2\n2 2\n255\n1 2\n" + lines(kLines) + "3 4\n"},
        {"one long comment", "P2\n#" + std::string(2 * kLines, 'x') + "\n2 2\n255\n1 2 3 4\n"},
    };
    RDInitialize();
    {
        TempDir dir;
        test::WriteFile(dir / "plain.pgm", "P2\n# one\n2 2\n255\n1 2 3 4\n");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Name);
            // Named a PGM: a detector that reads a header a few hundred tokens long takes it for none.
            const std::string path = dir / "comments.pgm";
            test::WriteFile(path, c.File);
            const test::ChildLoad r = test::LoadInChildBestOf(path, dir / "plain.pgm");
            EXPECT_TRUE(r.Loaded) << r.Reason;
            EXPECT_EQ(r.Width, 2);
            EXPECT_EQ(test::LoadBoundsFault(r), "") << test::Figures(r);
            std::printf("[ bounds   ] %s (%zu KB): %s\n", c.Name, c.File.size() >> 10, test::Figures(r).c_str());
        }
    }
    RDFinalize();
}

// The list the header's comments make is counted as they come: a header
// whose list the load could not hold is refused with its reason before any
// of it is made (10 million empty comment lines took 3 s and 354 MB, most of
// it the list), and one the load can hold is kept whole.
TEST(PNMFormat, CommentsTheLoadCannotHoldAreRefusedBeforeTheirListIsMade) {
    // A list of 80 MB, from 5 MB of lines: past the least the machine's
    // measure allows a load (64 MB and twice the file), within the default floor.
    constexpr size_t kLines = 2'500'000;
    std::string file = "P2\n";
    file.reserve(2 * kLines + 32);
    for (size_t i = 0; i < kLines; ++i) file += "#\n";
    file += "2 1\n255\n1 2\n";
    struct Case {
        const char* Name;
        int64_t Floor;
        bool Kept;
    } cases[] = {{"within the floor", RDDefaultDataFloorBytes, true},
                 {"past a floor of 4 MB", int64_t(4) << 20, false}};
    for (const Case& c : cases) {
        // The sanitizers' own memory widens a load's measure past this list.
        if (!c.Kept && test::kSanitized) continue;
        SCOPED_TRACE(c.Name);
        RDSetDataFloorBytes(c.Floor);
        TIOParamsVals params(nullptr);
        test::ReadResult r;
        std::string refusal;
        {
            TRDLoadScope load;
            RDLoadInput(int64_t(file.size()));
            ReadPNM(file, params, &r);
            refusal = RDLoadRefusal();
        }
        RDSetDataFloorBytes(RDDefaultDataFloorBytes);
        EXPECT_EQ(!r.Aborting, c.Kept) << (r.Reason ? r.Reason : "");
        EXPECT_EQ(params.PNM_CommentList.size(), c.Kept ? kLines : 0);
        if (!c.Kept) {
            EXPECT_EQ(refusal, "PNM comments take more memory than the load allows");
        }
    }
}

TEST(PNMFormat, OneBitImagesWriteP4WithBlackAsOne) {
    TRDBitmap b(10, 2, rd1g);
    for (int y = 0; y < 2; ++y) std::memset(b.GetScanline(y), 0xFF, size_t(b.GetRowLen()));
    b.GetScanline(0)[0] = 0x7F; // (0, 0) black
    TIOParamsVals params(nullptr);
    EXPECT_EQ(WritePNM(b, params), std::string("P4 10 2\n\x80\x00\x00\x00", 12));
}

TEST(PNMFormat, ColourImageAskedForOneBitIsConvertedOnACopy) {
    TRDBitmap b(9, 3, rd24RGB);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x) b.SetPixel24(x, y, TRGB{255, 255, 255});
    b.SetPixel24(8, 2, TRGB{0, 0, 0});
    TIOParamsVals params(nullptr);
    params.BITSPERSAMPLE = 1;
    params.SAMPLESPERPIXEL = 1;
    EXPECT_EQ(WritePNM(b, params), std::string("P4 9 3\n\0\0\0\0\0\x80", 13));
    EXPECT_EQ(b.GetPixelFormat(), rd24RGB);
}

TEST(PNMFormat, ShortWritesRaiseTheAbortingFlag) {
    TRDBitmap b;
    test::FillPicture(b, 20, 10, 5);
    TIOParamsVals params(nullptr);
    for (int64_t room : {0, 5, 100}) {
        SCOPED_TRACE(room);
        test::TShortStream s(room);
        bool aborting = false;
        TRDProgressRecord p;
        p.AbortFlag = &aborting;
        RDWritePXMStream(&s, &b, params, p);
        EXPECT_TRUE(aborting);
    }
}

TEST(PNMFormat, DetectorAnswersByMagicAndSides) {
    struct Case {
        std::string File;
        bool Yes;
    };
    const Case cases[] = {
        {"P6 3 2 255\n", true},
        {"# c\nP4\n# c\n0 7 5\n", true},
        {"P1 1 1", true},
        {"P7 1 1 255\n", false},
        {"P5 -1 2 255\n", true},
        {"P5 0 0 9 9 255\n", true},
        {"P5 x 2 255\n", false},
        {"P5 3", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        TRDMemStream m(c.File.data(), int64_t(c.File.size()));
        EXPECT_EQ(RDTryPXMStream(&m), c.Yes);
        EXPECT_EQ(m.GetPosition(), 0);
    }
    for (const std::string& file : test::RawLikeFiles()) {
        test::CountingStream s(file.data(), int64_t(file.size()));
        EXPECT_FALSE(RDTryPXMStream(&s));
        EXPECT_LE(s.BytesRead, 64 * 1024);
    }
}

class PNMTools : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveConvert()) GTEST_SKIP() << "ImageMagick is needed";
        test::FillPicture(picture, 37, 13, 30);
    }
    TempDir dir;
    TRDBitmap picture;
};

TEST_F(PNMTools, ImageMagickFilesReadToItsPixels) {
    test::WriteFile(dir / "src.ppm", WritePNM(picture, *std::make_unique<TIOParamsVals>(nullptr)));
    struct Case {
        const char* Name;
        const char* Options;
        bool Native;
    };
    const Case cases[] = {
        {"out.ppm", "-compress none", false},   {"out.ppm", "", false},
        {"out.pgm", "-colorspace gray", false}, {"out.pgm", "-colorspace gray -compress none", false},
        {"out.pbm", "-threshold 50%", false},   {"out.pbm", "-threshold 50% -compress none", false},
        {"out.ppm", "-depth 16", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + c.Options);
        const std::string out = dir / c.Name;
        ASSERT_EQ(test::RunCommand(std::string(test::kConvert) + " " + test::ShellQuote(dir / "src.ppm") + " " +
                                   c.Options + " " + test::ShellQuote(out))
                      .ExitCode,
                  0);
        TIOParamsVals params(nullptr);
        params.ISNATIVEPIXELFORMAT = c.Native;
        test::ReadResult r;
        auto b = ReadPNM(test::ReadFile(out), params, &r);
        ASSERT_FALSE(r.Aborting);
        if (c.Native) b->SetPixelFormat(rd24RGB);
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*b), test::ToolRGBA(out)));
    }
}

TEST_F(PNMTools, OurFilesDecodeInImageMagick) {
    struct Case {
        const char* Name;
        int Bits, Samples;
    };
    const Case cases[] = {{"p6.ppm", 8, 3}, {"p6-16.ppm", 16, 3}, {"p5.pgm", 8, 1}, {"p4.pbm", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals params(nullptr);
        params.BITSPERSAMPLE = c.Bits;
        params.SAMPLESPERPIXEL = c.Samples;
        params.PNM_CommentList = {"made by a test"};
        const std::string path = dir / c.Name;
        test::WriteFile(path, WritePNM(picture, params));
        TIOParamsVals back(nullptr);
        auto b = ReadPNM(test::ReadFile(path), back);
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*b), test::ToolRGBA(path)));
        if (c.Bits == 8 && c.Samples == 3) {
            EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*b), test::BitmapRGBA(picture)));
        }
    }
}

TEST(PNMFormat, MutationsNeverCrashOrHang) {
    RDSetMaxImagePixels(1 << 20);
    TRDBitmap src;
    test::FillPicture(src, 30, 20, 40);
    std::vector<std::string> seeds = {"P1 4 2\n0 1 0 1\n1 1 0 0\n", "P2 # c\n3 1 300\n1 299 300\n",
                                      "P3 2 1 255 1 2 3 4 5 6\n"};
    for (int bits : {1, 8, 16})
        for (int samples : {1, 3}) {
            TIOParamsVals params(nullptr);
            params.BITSPERSAMPLE = bits;
            params.SAMPLESPERPIXEL = samples;
            seeds.push_back(WritePNM(src, params));
        }
    for (size_t s = 0; s < seeds.size(); ++s)
        test::MutateAndRead(seeds[s], uint32_t(s + 1), [](const std::string& Bytes) {
            TRDMemStream m(Bytes.data(), int64_t(Bytes.size()));
            RDTryPXMStream(&m);
            for (bool native : {false, true}) {
                TIOParamsVals params(nullptr);
                params.ISNATIVEPIXELFORMAT = native;
                ReadPNM(Bytes, params);
            }
        });
    RDSetMaxImagePixels(RDDefaultMaxImagePixels);
}

// A PAM file (P7) is no format the library reads: its load through the
// component fails with that reason, not an empty one.
TEST(PNMFormat, APamFileFailsWithItsReason) {
    RDInitialize();
    {
        TempDir dir;
        const std::string path = dir / "a.pam";
        test::WriteFile(path, "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n\x01\x02");
        TRododUzIO io(nullptr);
        io.LoadFromFile(std::wstring(path.begin(), path.end()));
        EXPECT_TRUE(io.Aborting);
        EXPECT_STREQ(io.GetLoadFailReason().c_str(), RDIONoFormatReason);
    }
    RDFinalize();
}

} // namespace
} // namespace tess
