#include "imaging/core/readahead.h"
#include "imaging/formats/gif.h"
#include "imaging/formats/giflzw.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"
#include "tests/support/rastertools.h"
#include "tests/support/sizebombs.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

// ---- LZW codec

std::string Compress(const std::vector<uint8_t>& Pixels, int W, int H, bool Interlaced, int Bits) {
    return test::WriteBytes(
        [&](TStream* S, TRDProgressRecord&) { EXPECT_TRUE(GIFLZWCompress(S, H, W, Interlaced, Pixels.data(), Bits)); });
}

std::vector<uint8_t> Decompress(const std::string& Code, int W, int H, bool Interlaced, int64_t* End = nullptr) {
    std::vector<uint8_t> out(size_t(W) * H, 0xEE);
    TRDMemStream m(Code.data(), int64_t(Code.size()));
    GIFLZWDecompress(&m, H, W, Interlaced, out.data());
    if (End) *End = m.GetPosition();
    return out;
}

TEST(GIFLZW, RoundTripsEveryWidthHeightAndInterlace) {
    for (int bits : {1, 2, 4, 8})
        for (int h : {1, 2, 3, 4, 5, 9, 40})
            for (bool interlaced : {false, true}) {
                SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(h) + " rows" +
                             (interlaced ? ", interlaced" : ""));
                const int w = 37;
                auto pixels = test::PatternBytes(size_t(w) * h, uint32_t(bits * 100 + h));
                for (auto& p : pixels) p = uint8_t(p % (1 << bits));
                int64_t end = 0;
                std::string code = Compress(pixels, w, h, interlaced, bits);
                EXPECT_EQ(Decompress(code, w, h, interlaced, &end), pixels);
                EXPECT_EQ(end, int64_t(code.size()));
            }
}

// A 1000 x 1000 noise image fills the table many times over; runs make long strings.
TEST(GIFLZW, LargeImagesWithTableResetsAndSubBlocksOf254) {
    const int w = 1000, h = 1000;
    auto pixels = test::PatternBytes(size_t(w) * h, 9);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i / 5000) % 2 ? uint8_t(7) : pixels[i];
    std::string code = Compress(pixels, w, h, false, 8);
    EXPECT_EQ(Decompress(code, w, h, false), pixels);
    ASSERT_EQ(code[0], 8);
    size_t at = 1, blocks = 0;
    while (at < code.size() && uint8_t(code[at]) != 0) {
        const size_t len = uint8_t(code[at]);
        at += 1 + len;
        if (at < code.size() && uint8_t(code[at]) != 0) {
            EXPECT_EQ(len, 254u);
        }
        ++blocks;
    }
    EXPECT_GT(blocks, 100u);
    EXPECT_EQ(at + 1, code.size());
}

TEST(GIFLZW, OneBitImagesUseCodeSizeTwo) {
    std::vector<uint8_t> pixels = {0, 1, 1, 0};
    std::string code = Compress(pixels, 2, 2, false, 1);
    EXPECT_EQ(code[0], 2);
    // Clear (4) in the first three bits.
    EXPECT_EQ(uint8_t(code[2]) & 7, 4);
}

// Codes packed least significant bit first into sub-blocks, for hand-made data.
std::string PackCodes(int CodeSize, const std::vector<std::pair<int, int>>& CodesAndWidths) {
    std::string data;
    uint64_t acc = 0;
    int n = 0;
    for (auto [code, width] : CodesAndWidths) {
        acc |= uint64_t(code) << n;
        n += width;
        while (n >= 8) {
            data += char(acc & 0xFF);
            acc >>= 8;
            n -= 8;
        }
    }
    if (n > 0) data += char(acc & 0xFF);
    std::string out(1, char(CodeSize));
    for (size_t at = 0; at < data.size(); at += 255) {
        std::string piece = data.substr(at, 255);
        out += char(piece.size());
        out += piece;
    }
    out += '\0';
    return out;
}

// The table fills at 4096 codes and the encoder goes on without a Clear: the
// decoder keeps the full table (a deferred clear) instead of failing.
TEST(GIFLZW, FullTableWithoutClearKeepsDecoding) {
    std::vector<std::pair<int, int>> codes = {{4, 3}};
    std::vector<uint8_t> expect;
    int next = 6, width = 3;
    bool first = true;
    while (next < 4096 || expect.size() < 20000) {
        int literal = int(expect.size() % 4);
        codes.push_back({literal, width});
        expect.push_back(uint8_t(literal));
        if (!first && next < 4096) ++next;
        first = false;
        if (next == (1 << width) && width < 12) ++width;
    }
    codes.push_back({5, width});
    const int w = int(expect.size());
    int64_t end = 0;
    std::string code = PackCodes(2, codes);
    EXPECT_EQ(Decompress(code, w, 1, false, &end), expect);
    EXPECT_EQ(end, int64_t(code.size()));
}

TEST(GIFLZW, BadDataLeavesTheStreamWhereItStood) {
    struct Case {
        const char* Name;
        std::string Code;
    };
    const Case cases[] = {
        {"code size 1", std::string("\x01\x01\x00\x00", 4)},
        {"code size 10", std::string("\x0A\x01\x00\x00", 4)},
        {"code beyond the table", PackCodes(2, {{4, 3}, {1, 3}, {7, 3}, {5, 3}})},
        {"End right after Clear with data left", PackCodes(2, {{4, 3}, {5, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 3}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int64_t end = -1;
        Decompress(c.Code, 4, 1, false, &end);
        EXPECT_EQ(end, 0);
    }
}

TEST(GIFLZW, ShortDataLeavesTheRestAndFirstCodeBeyondTableIsZero) {
    // Clear, 1, End for a 4-pixel image: pixels 1..3 keep what the buffer held.
    auto out = Decompress(PackCodes(2, {{4, 3}, {1, 3}, {5, 3}}), 4, 1, false);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 0xEE, 0xEE, 0xEE}));
    out = Decompress(PackCodes(2, {{4, 3}, {7, 3}, {5, 3}}), 1, 1, false);
    EXPECT_EQ(out, std::vector<uint8_t>{0});
}

// ---- Reader and writer

std::unique_ptr<TRDBitmap> ReadFrame(const std::string& Bytes, TIOParamsVals& Params, bool Frames,
                                     test::ReadResult* Result = nullptr, bool ParamsOnly = false) {
    auto b = std::make_unique<TRDBitmap>();
    auto r = test::ReadBytes(Bytes, [&](TStream* S, TRDProgressRecord& P) {
        if (Frames) {
            RDReadGIFFrames(S, b.get(), Params, P);
        } else {
            int32_t count = 0;
            RDReadGIFStream(S, b.get(), count, Params, P, ParamsOnly, false);
        }
    });
    if (Result) *Result = r;
    return b;
}

std::string WriteGIF(TRDBitmap& B, TIOParamsVals& Params, bool* Aborting = nullptr) {
    return test::WriteBytes([&](TStream* S, TRDProgressRecord& P) { RDWriteGIFStream(S, &B, Params, P); }, Aborting);
}

void Hooks(TIOParamsVals& P) {
    P.GIF_LZWDecoder = GIFLZWDecompress;
    P.GIF_LZWEncoder = GIFLZWCompress;
}

// An animation in gifbuild's description language: local maps, interlace,
// transparency, disposal to background, comments and a frame off the corner.
constexpr char kAnimation[] = R"(screen width 8
screen height 6
screen background 2
screen map
	rgb 255 000 000 is a
	rgb 000 255 000 is b
	rgb 000 000 255 is c
	rgb 255 255 255 is d
end
comment
first comment
end
graphics control
	disposal mode 1
	delay 7
	transparent index -1
end
image
image left 0
image top 0
image bits 8 by 6
abcdabcd
bbbbcccc
dddddddd
aaaaaaaa
abababab
cdcdcdcd
graphics control
	disposal mode 2
	delay 12
	transparent index 3
end
image
image left 2
image top 1
image map
	rgb 010 020 030 is w
	rgb 040 050 060 is x
	rgb 070 080 090 is y
	rgb 100 110 120 is z
end
image bits 4 by 3
wxyz
zzzz
yxwz
comment
second comment
end
graphics control
	disposal mode 1
	delay 3
	transparent index -1
end
image
image left 3
image top 2
image interlaced
image bits 5 by 4
abcda
bcdab
cdabc
dabcd
)";

class GIFTools : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveConvert() || !test::HaveProgram("gifbuild") || !test::HaveProgram("giftext"))
            GTEST_SKIP() << "ImageMagick and giflib-tools are needed";
    }
    std::string Build(const std::string& Description) {
        test::WriteFile(dir / "in.txt", Description);
        auto r = RunCommand("gifbuild " + ShellQuote(dir / "in.txt") + " > " + ShellQuote(dir / "a.gif"));
        EXPECT_EQ(r.ExitCode, 0);
        return test::ReadFile(dir / "a.gif");
    }
    TempDir dir;
};

TEST_F(GIFTools, ComposedFramesEqualImageMagickCoalesce) {
    const std::string bytes = Build(kAnimation);
    for (int frame : {0, 1, 2, 7}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        TIOParamsVals params(nullptr);
        Hooks(params);
        params.GIF_IMAGEINDEX = frame;
        test::ReadResult r;
        auto b = ReadFrame(bytes, params, true, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        EXPECT_EQ(params.IMAGECOUNT, 3);
        EXPECT_EQ(params.GIF_IMAGEINDEX, frame);
        ASSERT_EQ(b->GetWidth(), 8);
        ASSERT_EQ(b->GetHeight(), 6);
        EXPECT_EQ(b->GetPixelFormat(), rd24RGB);
        auto coalesced = RunCommand(std::string(test::kConvert) + " " + ShellQuote(dir / "a.gif") +
                                    " -coalesce -depth 8 " + ShellQuote(dir / "f.rgba"));
        ASSERT_EQ(coalesced.ExitCode, 0);
        const std::string all = test::ReadFile(dir / "f.rgba");
        const size_t frameBytes = 8 * 6 * 4;
        ASSERT_EQ(all.size(), 3 * frameBytes);
        EXPECT_TRUE(
            test::SamePixels(test::VisibleRGBA(test::BitmapRGBA(*b)),
                             test::VisibleRGBA(all.substr(size_t(std::min(frame, 2)) * frameBytes, frameBytes))));
    }
}

// Ten 40 x 40 sprites (discs of noise, transparent around them) on a 640 x 480
// screen, made by ImageMagick: the frames cover a fortieth of the screen, which
// costs too little to be refused for it.
TEST_F(GIFTools, SpritesOnAWideScreenEqualImageMagickCoalesce) {
    std::string sprites;
    for (int i = 0; i < 10; ++i)
        sprites += " \\( -size 40x40 plasma:red-blue \\( -size 40x40 xc:black -fill white -draw 'circle 20,20 20," +
                   std::to_string(3 + i) + "' \\) -alpha off -compose CopyOpacity -composite -repage 640x480+" +
                   std::to_string(i * 60) + "+" + std::to_string(i * 40) + " \\)";
    ASSERT_EQ(RunCommand(std::string(test::kConvert) + " -seed 7 -dispose background -delay 10" + sprites + " " +
                         ShellQuote(dir / "s.gif"))
                  .ExitCode,
              0);
    ASSERT_EQ(RunCommand(std::string(test::kConvert) + " " + ShellQuote(dir / "s.gif") + " -coalesce -depth 8 " +
                         ShellQuote(dir / "s.rgba"))
                  .ExitCode,
              0);
    const std::string bytes = test::ReadFile(dir / "s.gif"), all = test::ReadFile(dir / "s.rgba");
    const size_t frameBytes = 640 * 480 * 4;
    ASSERT_EQ(all.size(), 10 * frameBytes);
    for (int frame : {0, 4, 9}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        TIOParamsVals params(nullptr);
        Hooks(params);
        params.GIF_IMAGEINDEX = frame;
        test::ReadResult r;
        auto b = ReadFrame(bytes, params, true, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        EXPECT_EQ(params.IMAGECOUNT, 10);
        ASSERT_EQ(b->GetWidth(), 640);
        ASSERT_EQ(b->GetHeight(), 480);
        EXPECT_TRUE(test::SamePixels(test::VisibleRGBA(test::BitmapRGBA(*b)),
                                     test::VisibleRGBA(all.substr(size_t(frame) * frameBytes, frameBytes))));
    }
}

// 300 frames of noise (index 0 transparent, a quarter of the pixels) that
// overlap on a 96 x 64 screen, 8 to 20 pixels a side, disposed in turn as
// undefined, none, to background and to the pixels before them, each with a
// local map of its own: every frame asked equals ImageMagick's coalesce.
TEST_F(GIFTools, ThreeHundredOverlappingFramesOfEveryDisposalEqualImageMagickCoalesce) {
    std::string file = "GIF89a";
    auto le16 = [&](int V) { file += char(V & 255), file += char(V >> 8); };
    le16(96);
    le16(64);
    file += std::string("\x00\x00\x00", 3);
    for (int i = 0; i < 300; ++i) {
        const int w = 8 + i % 13, h = 8 + i * 7 % 13;
        file += std::string("\x21\xF9\x04", 3) + char((i % 4) << 2 | 1) + std::string("\x02\x00\x00\x00", 4);
        file += '\x2C';
        le16(i * 7 % (96 - w));
        le16(i * 5 % (64 - h));
        le16(w);
        le16(h);
        file += char(0x82); // a local map of 8 colours
        for (int k = 0; k < 24; ++k) file += char((i * 31 + k * 57) & 255);
        auto pixels = test::PatternBytes(size_t(w) * h, uint32_t(i + 1));
        for (auto& p : pixels) p = uint8_t(p % 8 < 2 ? 0 : p % 8);
        file +=
            test::WriteBytes([&](TStream* S, TRDProgressRecord&) { GIFLZWCompress(S, h, w, false, pixels.data(), 3); });
    }
    file += '\x3B';
    test::WriteFile(dir / "d.gif", file);
    ASSERT_EQ(RunCommand(std::string(test::kConvert) + " " + ShellQuote(dir / "d.gif") + " -coalesce -depth 8 " +
                         ShellQuote(dir / "d.rgba"))
                  .ExitCode,
              0);
    const std::string all = test::ReadFile(dir / "d.rgba");
    const size_t frameBytes = 96 * 64 * 4;
    ASSERT_EQ(all.size(), 300 * frameBytes);
    for (int frame : {0, 1, 2, 3, 4, 5, 6, 7, 8, 150, 298, 299, 400}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        TIOParamsVals params(nullptr);
        Hooks(params);
        params.GIF_IMAGEINDEX = frame;
        test::ReadResult r;
        auto b = ReadFrame(file, params, true, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        EXPECT_EQ(params.IMAGECOUNT, 300);
        ASSERT_EQ(b->GetWidth(), 96);
        ASSERT_EQ(b->GetHeight(), 64);
        EXPECT_TRUE(
            test::SamePixels(test::VisibleRGBA(test::BitmapRGBA(*b)),
                             test::VisibleRGBA(all.substr(size_t(std::min(frame, 299)) * frameBytes, frameBytes))));
    }
}

TEST_F(GIFTools, FrameParametersAndComments) {
    const std::string bytes = Build(kAnimation);
    TIOParamsVals params(nullptr);
    Hooks(params);
    params.GIF_IMAGEINDEX = 1;
    auto b = ReadFrame(bytes, params, false);
    EXPECT_EQ(params.IMAGECOUNT, 3);
    EXPECT_EQ(params.GIF_XPOS, 2);
    EXPECT_EQ(params.GIF_YPOS, 1);
    EXPECT_EQ(params.GIF_DELAYTIME, 12);
    EXPECT_EQ(params.GIF_Disposal, 2);
    EXPECT_TRUE(params.GIF_TRANSPARENT);
    EXPECT_EQ(params.GIF_TRANSPCOLOR, (TRGB{120, 110, 100}));
    EXPECT_EQ(params.GIF_BACKGROUND, (TRGB{255, 0, 0}));
    EXPECT_EQ(params.GIF_WINWIDTH, 8);
    EXPECT_EQ(params.GIF_VERSION, "GIF89a");
    EXPECT_EQ(params.GIF_CommentList, (std::vector<std::string>{"first comment", "second comment"}));
    ASSERT_TRUE(b->HasAlphaChannel());
    EXPECT_EQ(b->GetAlphaChannel()->GetPixel8(3, 0), 0);
    EXPECT_EQ(b->GetAlphaChannel()->GetPixel8(0, 0), 255);
    EXPECT_EQ(b->GetPixelRGB(1, 0), (TRGB{60, 50, 40}));

    params.GIF_IMAGEINDEX = 2;
    ReadFrame(bytes, params, false);
    EXPECT_TRUE(params.GIF_INTERLACED);
    EXPECT_FALSE(params.GIF_TRANSPARENT);

    // An index past the last frame reads no pixels and still counts the frames.
    params.GIF_IMAGEINDEX = 5;
    test::ReadResult r;
    b = ReadFrame(bytes, params, false, &r);
    EXPECT_FALSE(r.Aborting);
    EXPECT_EQ(params.IMAGECOUNT, 3);
    EXPECT_TRUE(b->IsEmpty());
}

// Tool-made single frames in several variants decode to the tool's pixels.
TEST_F(GIFTools, ImageMagickFilesDecodeToItsPixels) {
    TRDBitmap src;
    test::FillPicture(src, 45, 31, 40);
    TIOParamsVals w(nullptr);
    Hooks(w);
    w.BITSPERSAMPLE = 8;
    test::WriteFile(dir / "src.gif", WriteGIF(src, w));
    struct Case {
        const char* Name;
        const char* Options;
    };
    const Case cases[] = {
        {"plain", ""},
        {"interlaced", "-interlace GIF"},
        {"16 colours", "-colors 16"},
        {"two colours", "-colors 2 -colorspace gray -normalize"},
        {"transparent", "-transparent-color white -fill none -draw 'rectangle 3,3 10,10'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(RunCommand(std::string(test::kConvert) + " " + ShellQuote(dir / "src.gif") + " " + c.Options + " " +
                             ShellQuote(dir / "t.gif"))
                      .ExitCode,
                  0);
        TIOParamsVals params(nullptr);
        Hooks(params);
        test::ReadResult r;
        auto b = ReadFrame(test::ReadFile(dir / "t.gif"), params, true, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        EXPECT_TRUE(test::SamePixels(test::VisibleRGBA(test::BitmapRGBA(*b)),
                                     test::VisibleRGBA(test::ToolRGBA(dir / "t.gif"))));
    }
}

// Our files read back by ImageMagick and Pillow with our pixels, and their
// comments in sub-blocks of at most 255 bytes, never an empty one.
TEST_F(GIFTools, OurFilesReadBackByTheTools) {
    TRDBitmap src;
    test::FillPicture(src, 50, 20, 60, 3);
    src.GetAlphaChannel()->FillRect(5, 5, 9, 9, 0);
    TIOParamsVals params(nullptr);
    Hooks(params);
    params.BITSPERSAMPLE = 8;
    params.GIF_INTERLACED = true;
    params.GIF_CommentList = {std::string(300, 'x'), "", "short"};
    test::WriteFile(dir / "o.gif", WriteGIF(src, params));
    std::string expect = test::VisibleRGBA(test::BitmapRGBA(src));
    EXPECT_TRUE(test::SamePixels(test::VisibleRGBA(test::ToolRGBA(dir / "o.gif")), expect));
    if (test::HaveProgram("/usr/bin/python3")) {
        auto r = RunCommand("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                            "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGBA').tobytes())\" " +
                            ShellQuote(dir / "o.gif"));
        if (r.ExitCode == 0) {
            EXPECT_TRUE(test::SamePixels(test::VisibleRGBA(r.Output), expect));
        }
    }
    auto text = RunCommand("giftext " + ShellQuote(dir / "o.gif"));
    ASSERT_EQ(text.ExitCode, 0);
    EXPECT_NE(text.Output.find("GIF89 comment"), std::string::npos);
    std::string bytes = test::ReadFile(dir / "o.gif");
    size_t at = bytes.rfind(std::string("\x21\xFE", 2));
    ASSERT_NE(at, std::string::npos);
    std::vector<int> lengths;
    for (at += 2; uint8_t(bytes[at]) != 0; at += 1 + uint8_t(bytes[at])) lengths.push_back(uint8_t(bytes[at]));
    EXPECT_EQ(lengths, (std::vector<int>{255, 45, 5}));
}

// ---- Edge cases on files we make

TEST(GIFFormat, TwoColourBlackWhiteFramesAreBilevel) {
    TRDBitmap src(9, 2, rd1g);
    src.Fill(0);
    src.SetPixel8(0, 0, 0);
    src.GetScanline(0)[1] = 0x80; // the ninth pixel of row 0
    TIOParamsVals params(nullptr);
    Hooks(params);
    params.BITSPERSAMPLE = 1;
    auto b = ReadFrame(WriteGIF(src, params), params, false);
    ASSERT_EQ(b->GetPixelFormat(), rd1g);
    EXPECT_EQ(b->GetScanline(0)[1] & 0x80, 0x80);
    EXPECT_EQ(b->GetScanline(1)[1] & 0x80, 0);
}

TEST(GIFFormat, AlphaAtEightBitsReservesIndex255AndOneBitGetsNoTransparency) {
    TRDBitmap src;
    test::FillPicture(src, 20, 10, 300);
    src.GetAlphaChannel()->FillRect(0, 0, 4, 9, 100);
    TIOParamsVals params(nullptr);
    Hooks(params);
    params.BITSPERSAMPLE = 8;
    std::string bytes = WriteGIF(src, params);
    // Header, 256-entry table, then the control extension.
    const size_t gce = 13 + 768;
    ASSERT_EQ(uint8_t(bytes[gce + 1]), 0xF9);
    EXPECT_EQ(bytes[gce + 3] & 1, 1);
    EXPECT_EQ(uint8_t(bytes[gce + 6]), 255);
    TIOParamsVals back(nullptr);
    Hooks(back);
    auto b = ReadFrame(bytes, back, false);
    ASSERT_TRUE(b->HasAlphaChannel());
    EXPECT_EQ(b->GetAlphaChannel()->GetPixel8(2, 2), 0);
    EXPECT_EQ(b->GetAlphaChannel()->GetPixel8(10, 2), 255);

    TIOParamsVals one(nullptr);
    Hooks(one);
    one.BITSPERSAMPLE = 1;
    bytes = WriteGIF(src, one);
    const size_t gce1 = 13 + 6;
    ASSERT_EQ(uint8_t(bytes[gce1 + 1]), 0xF9);
    EXPECT_EQ(bytes[gce1 + 3] & 1, 0);
    TIOParamsVals back1(nullptr);
    Hooks(back1);
    b = ReadFrame(bytes, back1, false);
    EXPECT_FALSE(back1.GIF_TRANSPARENT);
    EXPECT_FALSE(b->HasAlphaChannel());
}

TEST(GIFFormat, ScreenHoldsPositionPlusSizeAndVersionIs89a) {
    TRDBitmap src;
    test::FillPicture(src, 10, 7, 4);
    TIOParamsVals params(nullptr);
    Hooks(params);
    params.GIF_XPOS = 5;
    params.GIF_YPOS = 3;
    params.GIF_VERSION = "GIF87a";
    std::string bytes = WriteGIF(src, params);
    EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
    EXPECT_EQ(uint8_t(bytes[6]), 15);
    EXPECT_EQ(uint8_t(bytes[8]), 10);
}

// A 2-colour global map and data with index 3: the pixel reads black, and pixels
// the data never reach are index 0, not whatever memory held.
TEST(GIFFormat, IndexesPastTheMapAreBlackAndUnreachedPixelsIndexZero) {
    std::string bytes("GIF89a\x04\x00\x01\x00\x80\x00\x00", 13);
    bytes += std::string("\x10\x20\x30\x40\x50\x60", 6);
    bytes += std::string("\x2C\x00\x00\x00\x00\x04\x00\x01\x00\x00", 10);
    bytes += PackCodes(2, {{4, 3}, {3, 3}, {5, 3}});
    bytes += '\x3B';
    TIOParamsVals params(nullptr);
    Hooks(params);
    test::ReadResult r;
    auto b = ReadFrame(bytes, params, false, &r);
    ASSERT_FALSE(r.Aborting);
    EXPECT_EQ(b->GetPixelRGB(0, 0), (TRGB{}));
    EXPECT_EQ(b->GetPixelRGB(3, 0), (TRGB{0x30, 0x20, 0x10}));
}

TEST(GIFFormat, BadHeadersAndHugeFramesFailWithAReason) {
    TIOParamsVals params(nullptr);
    Hooks(params);
    test::ReadResult r;
    ReadFrame("GIX89a\x01\x00\x01\x00\x00\x00\x00", params, false, &r);
    EXPECT_TRUE(r.Aborting);
    // A 65535 x 65535 frame in a 40-byte file.
    std::string bytes("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13);
    bytes += std::string("\x2C\x00\x00\x00\x00\xFF\xFF\xFF\xFF\x00\x02\x02\x04\x01\x00\x3B", 16);
    ReadFrame(bytes, params, false, &r);
    EXPECT_TRUE(r.Aborting);
    EXPECT_NE(r.Reason, nullptr);

    // Two 4 x 3 frames on a screen of 65535 x 65535, then of 20000 x 20000: the
    // composed screen is refused, not allocated.
    const std::string animation = test::ReadFile(std::string(TESS_TEST_DATA) + "/hostile/gif-huge-screen.gif");
    for (uint16_t side : {65535, 20000}) {
        SCOPED_TRACE(side);
        std::string huge = animation;
        StoreLE16(reinterpret_cast<uint8_t*>(&huge[6]), side);
        StoreLE16(reinterpret_cast<uint8_t*>(&huge[8]), side);
        TIOParamsVals p(nullptr);
        Hooks(p);
        p.GIF_IMAGEINDEX = 1;
        auto b = ReadFrame(huge, p, true, &r);
        EXPECT_TRUE(r.Aborting);
        EXPECT_NE(r.Reason, nullptr);
        EXPECT_LT(int64_t(b->GetWidth()) * b->GetHeight(), 100);
    }
}

// The screen is what the frames cover, not what the file could code: 2000
// frames of 1 x 1 on a screen of 8000 x 8000 are refused after one walk over
// the file, before the screen is allocated. A screen that the first frame
// covers, with small frames after it, still composes.
TEST(GIFFormat, ScreenIsBoundedByWhatItsFramesCover) {
    struct Case {
        const char* Name;
        test::bombs::Bytes File;
        bool Loads;
    };
    test::bombs::Bytes covered = test::bombs::GifOfTinyFrames(300, 300, 3);
    // The first frame's descriptor follows the header and the two-colour map: made 300 x 300.
    StoreLE16(&covered[13 + 6 + 5], 300);
    StoreLE16(&covered[13 + 6 + 7], 300);
    const Case cases[] = {
        {"8000 x 8000, 2000 frames of 1 x 1", test::bombs::GifOfTinyFrames(8000, 8000, 2000), false},
        {"300 x 300, three frames of 1 x 1 (costs too little to be refused)", test::bombs::GifOfTinyFrames(300, 300, 3),
         true},
        {"300 x 300, the first frame over all of it", covered, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals params(nullptr);
        Hooks(params);
        params.GIF_IMAGEINDEX = 2;
        test::CountingStream stream(c.File.data(), int64_t(c.File.size()));
        TRDBitmap bitmap;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        RDReadGIFFrames(&stream, &bitmap, params, progress);
        EXPECT_EQ(aborting, !c.Loads) << (progress.FailReason ? progress.FailReason : "");
        EXPECT_EQ(bitmap.GetWidth(), c.Loads ? 300 : 0);
        if (!c.Loads) {
            EXPECT_STREQ(progress.FailReason, "GIF screen larger than its frames can fill");
        }
        EXPECT_LE(stream.BytesRead, 4 * int64_t(c.File.size()));
    }
}

TEST(GIFFormat, AFrameIsBoundedByItsOwnDataNotByTheFramesAfterIt) {
    // The first of 2000 tiny frames made 8000 x 8000 with its two bytes of
    // data: the 30 KB of frames after it once paid for it, and a 64 MB frame
    // decoded from two bytes loaded. A frame its data fills still loads.
    struct Case {
        const char* Name;
        uint16_t Side;
        bool Loads;
    } cases[] = {{"8000 x 8000 from two bytes", 8000, false}, {"200 x 200 from two bytes", 200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string file;
        for (uint8_t b : test::bombs::GifOfTinyFrames(c.Side, c.Side, 2000)) file.push_back(char(b));
        StoreLE16(reinterpret_cast<uint8_t*>(&file[13 + 6 + 5]), c.Side);
        StoreLE16(reinterpret_cast<uint8_t*>(&file[13 + 6 + 7]), c.Side);
        TIOParamsVals params(nullptr);
        Hooks(params);
        test::ReadResult r;
        auto b = ReadFrame(file, params, false, &r);
        EXPECT_EQ(r.Aborting, !c.Loads);
        EXPECT_EQ(b->GetWidth(), c.Loads ? c.Side : 0);
        if (!c.Loads) {
            EXPECT_STREQ(r.Reason, "GIF frame larger than its data");
        }
    }
}

// Frames whose LZW data codes as many pixels as LZW can: a code of 12 bits
// stands for 4096 pixels at most, not 4096 pixels for every 3 bits. A frame
// that costs little passes whatever its data, but the screen over it and the
// frames read together must be paid for, each frame at what its data codes.
TEST(GIFFormat, FramesAndTheScreenArePaidForByTheirData) {
    namespace bombs = test::bombs;
    int64_t coded = 0;
    const bombs::Bytes most = bombs::GifLzwOfMostPixels(2000, &coded), three = bombs::GifLzwOfMostPixels(3);
    ASSERT_GT(coded, 1000 * 1000);
    ASSERT_LT(coded, 2000 * 4096 * 8 / 12);
    struct Case {
        const char* Name;
        bombs::Bytes File;
        int32_t Index;
        int64_t Floor;
        const char* Reason; // nullptr: loads
    };
    const Case cases[] = {
        // Under a floor of 256 KB: each 256 x 256 frame passes alone.
        {"a hundred 256 x 256 frames of three bytes each, all read",
         bombs::GifOfFrames(256, 256, std::vector<bombs::GifFrame>(100, {256, 256, three})), 99, 256 << 10,
         "GIF frames larger than their data"},
        {"the first of them alone", bombs::GifOfFrames(256, 256, std::vector<bombs::GifFrame>(100, {256, 256, three})),
         0, 256 << 10, nullptr},
        {"a 2400 x 2400 screen over a 256 x 256 frame of three bytes and 300 bytes said to cover 65535 x 65535",
         bombs::GifOfFrames(2400, 2400, {{256, 256, three}, {65535, 65535, bombs::GifLzwOfMostPixels(300)}}), 0,
         256 << 10, "GIF screen larger than its frames can fill"},
        // No floor: the most the data codes pays for the frame and a screen twice its size.
        {"1000 x 1000 from the most its 2000 bytes code, on a 1400 x 1400 screen",
         bombs::GifOfFrames(1400, 1400, {{1000, 1000, most}, {1, 1, three}}), 1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        bombs::DataFloorScope floor(c.Floor);
        TIOParamsVals params(nullptr);
        Hooks(params);
        params.GIF_IMAGEINDEX = c.Index;
        test::ReadResult r;
        auto b = ReadFrame(std::string(c.File.begin(), c.File.end()), params, true, &r);
        EXPECT_EQ(r.Aborting, c.Reason != nullptr);
        EXPECT_STREQ(r.Reason, c.Reason);
        if (!c.Reason) {
            EXPECT_GE(b->GetWidth(), 256);
            EXPECT_EQ(b->GetPixelRGB(0, 0), (TRGB{0, 0, 0}));
        }
    }

    // Fuzzing's shape at the real floor: a 17487 x 23125 screen over a 4096 x
    // 4096 frame of three bytes and 10 KB said to cover 65535 x 65535 (loaded
    // at 1.55 GB), and a 15800 x 15900 screen over the same (1 GB, the kept
    // file).
    for (const auto& [w, h] : {std::pair<uint16_t, uint16_t>{17487, 23125}, {15800, 15900}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const bombs::Bytes file =
            bombs::GifOfFrames(w, h, {{4096, 4096, three}, {65535, 65535, bombs::GifLzwOfMostPixels(10000)}});
        EXPECT_LT(file.size(), 10500u);
        TIOParamsVals params(nullptr);
        Hooks(params);
        test::ReadResult r;
        auto b = ReadFrame(std::string(file.begin(), file.end()), params, true, &r);
        EXPECT_TRUE(r.Aborting);
        EXPECT_STREQ(r.Reason, "GIF screen larger than its frames can fill");
        EXPECT_TRUE(b->IsEmpty());
    }
}

// Composing costs each frame's rectangle, whatever its data: the frames up to
// the one asked must be paid for by their data together, at the most LZW codes
// (not twice that, as one picture cut short is), unless they cost little.
TEST(GIFFormat, ComposingIsPaidForByTheFramesData) {
    namespace bombs = test::bombs;
    const bombs::Bytes three = bombs::GifLzwOfMostPixels(3);
    struct Case {
        const char* Name;
        uint16_t Side;
        int32_t Index;
        int64_t Limit;      // pixels; 0: the default
        const char* Reason; // nullptr: loads
    };
    // Under a floor of 256 KB, each frame and the screen pass alone; three bytes code 8190 pixels.
    const Case cases[] = {
        {"a hundred 64 x 64 frames, all composed (409,600 pixels, paid by 300 bytes)", 64, 99, 0, nullptr},
        {"a hundred 100 x 100 frames, all composed (a million pixels)", 100, 99, 0,
         "GIF frames larger than their data"},
        {"the first fifty of them", 100, 49, 0, "GIF frames larger than their data"},
        {"the first six of them (costs too little to be refused)", 100, 5, 0, nullptr},
        // The frames composed and the screen against the pixel limit.
        {"a hundred 64 x 64 frames under a limit of 400,000 pixels", 64, 99, 400000,
         "GIF frames larger than the pixel limit"},
        {"the first ninety-one of them (376,832 pixels with the screen)", 64, 90, 400000, nullptr},
    };
    const int64_t limit = RDGetMaxImagePixels();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        bombs::DataFloorScope floor(256 << 10);
        RDSetMaxImagePixels(c.Limit ? c.Limit : limit);
        const bombs::Bytes file =
            bombs::GifOfFrames(c.Side, c.Side, std::vector<bombs::GifFrame>(100, {c.Side, c.Side, three}));
        TIOParamsVals params(nullptr);
        Hooks(params);
        params.GIF_IMAGEINDEX = c.Index;
        test::ReadResult r;
        auto b = ReadFrame(std::string(file.begin(), file.end()), params, true, &r);
        EXPECT_EQ(r.Aborting, c.Reason != nullptr);
        EXPECT_STREQ(r.Reason, c.Reason);
        EXPECT_EQ(b->GetWidth(), c.Reason ? 0 : c.Side);
    }
    RDSetMaxImagePixels(limit);
}

// The screen and the pixels a frame disposed to what was before it are kept
// while the frames are composed: the load holds them, so that what the load
// reads beside them pays for less.
TEST(GIFFormat, TheScreenAndTheKeptPixelsCountInTheLoad) {
    namespace bombs = test::bombs;
    const bombs::Bytes three = bombs::GifLzwOfMostPixels(3);
    bombs::Bytes file = bombs::GifOfFrames(300, 200, {{300, 200, three}, {100, 50, three}, {40, 40, three}});
    // The second frame is disposed to the pixels before it.
    const uint8_t control[] = {0x21, 0xF9, 4, 8};
    int found = 0;
    for (size_t at = 0; at + 4 < file.size(); ++at)
        if (std::equal(control, control + 4, file.begin() + long(at)) && found++ == 1) file[at + 3] = 3 << 2;
    ASSERT_EQ(found, 3);
    for (int32_t index : {0, 2}) {
        SCOPED_TRACE(index);
        TRDLoadScope load;
        TIOParamsVals params(nullptr);
        Hooks(params);
        params.GIF_IMAGEINDEX = index;
        test::ReadResult r;
        auto b = ReadFrame(std::string(file.begin(), file.end()), params, true, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        const int64_t kept = index > 0 ? 100 * 50 : 0;
        EXPECT_EQ(RDLoadHeldPixels(), 300 * 200 + kept);
        EXPECT_EQ(RDLoadHeldBytes(), RDImageCost(300, 200, 32) + RDImageCost(kept, 1, 32));
    }
}

TEST(GIFFormat, TheLastFrameOfALongAnimationIsReadInOneWalk) {
    // Frame 9999 of 10,000 (150 KB): each frame was found by a walk from the
    // start, 10,000 walks over the file and seconds for a small one, and each
    // frame's decoder read 64 KB ahead. The frames are composed in order, each
    // read from where the one before ended, with a read-ahead that grows.
    test::bombs::Bytes file = test::bombs::GifOfTinyFrames(100, 100, 10000);
    // A comment after the second frame, taken once whichever frame is read.
    const test::bombs::Bytes comment{0x21, 0xFE, 3, 'a', 'b', 'c', 0};
    file.insert(file.begin() + 13 + 6 + 2 * 15, comment.begin(), comment.end());
    for (int32_t index : {0, 1, 9999}) {
        SCOPED_TRACE(index);
        TIOParamsVals params(nullptr);
        Hooks(params);
        params.GIF_IMAGEINDEX = index;
        test::CountingStream stream(file.data(), int64_t(file.size()));
        TRDBitmap bitmap;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        EXPECT_EQ(RDReadGIFFrames(&stream, &bitmap, params, progress), 10000);
        EXPECT_FALSE(aborting);
        EXPECT_EQ(bitmap.GetWidth(), 100);
        EXPECT_EQ(params.IMAGECOUNT, 10000);
        EXPECT_EQ(params.GIF_IMAGEINDEX, index);
        EXPECT_EQ(params.GIF_CommentList, std::vector<std::string>{"abc"});
        EXPECT_LE(stream.BytesRead, 16 * int64_t(file.size())) << "once: 512 MB";
    }
}

// ---- The load's meter

constexpr const char* kWorkRefused = "the load's work passed what its file and its pictures allow";

// Frames of Count x Count pixels, each its own frame of Width x Height at the
// corner with the given LZW data; Packed and Transparent fill every frame's
// graphic control (disposal and the transparency flag).
test::bombs::Bytes FramesOf(uint16_t Width, uint16_t Height, size_t Count, const test::bombs::Bytes& Data,
                            uint8_t Packed = 8, uint8_t Transparent = 0) {
    test::bombs::Bytes file =
        test::bombs::GifOfFrames(Width, Height, std::vector<test::bombs::GifFrame>(Count, {Width, Height, Data}));
    const uint8_t control[] = {0x21, 0xF9, 4, 8};
    for (size_t at = 0; at + 8 < file.size(); ++at)
        if (std::equal(control, control + 4, file.begin() + long(at))) {
            file[at + 3] = Packed;
            file[at + 6] = Transparent;
            at += 7;
        }
    return file;
}

struct MeteredRead {
    test::ReadResult Result;
    int64_t Work = 0;  // the meter's count, read inside the load
    int64_t Reads = 0; // of the source
    int32_t Width = 0;
};

// Frames 0 .. Index composed as one load, inside a scope of the test's own so
// that the meter's count can be read after it.
MeteredRead ComposeMetered(const test::bombs::Bytes& File, int32_t Index) {
    MeteredRead m;
    TRDLoadScope load;
    TIOParamsVals params(nullptr);
    Hooks(params);
    params.GIF_IMAGEINDEX = Index;
    test::CountingStream stream(File.data(), int64_t(File.size()));
    TRDBitmap bitmap;
    TRDProgressRecord progress;
    progress.AbortFlag = &m.Result.Aborting;
    EXPECT_NO_THROW(RDReadGIFFrames(&stream, &bitmap, params, progress));
    m.Result.Reason = progress.FailReason;
    m.Work = RDLoadWorkDone();
    m.Reads = stream.Reads;
    m.Width = bitmap.GetWidth();
    return m;
}

// 100,000 frames of 1 x 1 (2.3 MB) were read a byte or a field at a time: 2.3
// million reads of a file and as many seeks, 8.6 s. They are read through one
// read-ahead, from a file as from memory, and four times the frames cost four
// times the work.
TEST(GIFFormat, ManyTinyFramesAreReadThroughOneReadAhead) {
    const test::bombs::Bytes tiny = test::bombs::GifLzwOfMostPixels(3);
    const test::bombs::Bytes file = FramesOf(1, 1, 100000, tiny), quarter = FramesOf(1, 1, 25000, tiny);
    ASSERT_EQ(file.size() / 100000, 23u);
    const MeteredRead all = ComposeMetered(file, 99999), fewer = ComposeMetered(quarter, 24999);
    for (const MeteredRead* m : {&all, &fewer}) {
        EXPECT_FALSE(m->Result.Aborting) << (m->Result.Reason ? m->Result.Reason : "");
        EXPECT_EQ(m->Width, 1);
    }
    // Two walks over the file, 64 KB at a time (a frame across the end of
    // the read-ahead is measured, then decoded: read again twice).
    EXPECT_LE(all.Reads, 4 * int64_t(file.size()) / TRDReadAhead::DefaultBufferSize + 10);
    EXPECT_GT(fewer.Work, 0);
    EXPECT_LE(all.Work, 4 * fewer.Work + fewer.Work / 10);

    // A walk for the parameters reads ahead too, and leaves the stream where it ended.
    TIOParamsVals params(nullptr);
    test::CountingStream stream(file.data(), int64_t(file.size()));
    TRDBitmap bitmap;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    int32_t frames = 0;
    RDReadGIFStream(&stream, &bitmap, frames, params, progress, true, false);
    EXPECT_FALSE(aborting);
    EXPECT_EQ(frames, 100000);
    EXPECT_LE(stream.Reads, int64_t(file.size()) / TRDReadAhead::DefaultBufferSize + 2);
    EXPECT_EQ(stream.GetPosition(), int64_t(file.size()));
}

// 490 frames of 1000 x 1000 whose data code as much as LZW can (845 KB),
// composed up to the last: bounded in pixels but not in work (10 s). The
// meter counts each frame's rectangle as composed, and refuses the load with
// its reason; the first frame alone loads, and so does the last of 120, within
// the work every load may spend. Transparent frames are refused the same way: they
// once made a refused alpha channel a null dereference.
TEST(GIFFormat, ComposingScreenSizedFramesIsBoundedByTheLoadsWork) {
    namespace bombs = test::bombs;
    const bombs::Bytes data = bombs::GifLzwOfMostPixels(1700);
    struct Case {
        const char* Name;
        bombs::Bytes File;
        int32_t Index;
        bool Loads;
    };
    // 120 frames cost a fraction of a second, within the work every load may
    // spend; 490 pass it (more pass the pixel limit of a load).
    const Case cases[] = {
        {"490 frames, all composed", FramesOf(1000, 1000, 490, data), 489, false},
        {"490 transparent frames", FramesOf(1000, 1000, 490, data, 9, 0), 489, false},
        {"490 frames disposed to what was before them", FramesOf(1000, 1000, 490, data, 13, 1), 489, false},
        {"the last of 120", FramesOf(1000, 1000, 120, data), 119, true},
        {"the first of 490 alone", FramesOf(1000, 1000, 490, data), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_GT(c.File.size(), 120u * 1700);
        const MeteredRead m = ComposeMetered(c.File, c.Index);
        EXPECT_EQ(m.Result.Aborting, !c.Loads);
        if (c.Loads) {
            EXPECT_EQ(m.Width, 1000);
            continue;
        }
        EXPECT_STREQ(m.Result.Reason, kWorkRefused);
        EXPECT_EQ(m.Width, 0);
        EXPECT_LE(m.Work, 2 * (RDLoadBaseBudget + int64_t(c.File.size()) * RDLoadBudgetPerByte +
                               1000 * 1000 * RDLoadBudgetPerPixel));
    }
}

// A decoder that refuses the load at the second frame, quietly (the meter
// refuses what the reader asks next) or by raising; or at the first, of the
// screen's size, leaving just the work the screen's colours take and half its
// alpha's (the screen delivers no more pixels than the frame did).
enum class Refusal { Quiet, Raised, ScreenAlpha };
int gDecodes = 0;
Refusal gRefusal = Refusal::Quiet;
void RefusingDecoder(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, uint8_t* Pixels) {
    GIFLZWDecompress(Stream, Height, Width, Interlaced, Pixels);
    ++gDecodes;
    if (gRefusal == Refusal::ScreenAlpha && gDecodes == 1) {
        const int64_t before = RDLoadWorkDone();
        RDLoadWork(TRDLoadWork::MemoryBlock, 1000);
        const int64_t block = (RDLoadWorkDone() - before) / 1000; // 16 bytes
        RDLoadWork(TRDLoadWork::MemoryBlock,
                   (RDLoadWorkBudget() - RDLoadWorkDone()) / block - int64_t(Width) * Height * 7 / 2 / 16);
    }
    if (gRefusal == Refusal::ScreenAlpha || gDecodes < 2) return;
    if (gRefusal == Refusal::Raised) RDLoadWork(TRDLoadWork::Record, INT64_MAX);
    RDLoadRefuse("refused by the test");
}

// The frames composed read alone (no outer load): a refusal after pixels were
// allocated and before their alpha channel was (the second frame's, the first
// having none; the screen's) fails the read with the meter's reason; no
// exception leaves it and no channel that was refused is written.
TEST(GIFFormat, ARefusalInsideAFrameFailsWithTheMetersReason) {
    namespace bombs = test::bombs;
    struct Case {
        const char* Name;
        Refusal When;
        uint16_t Side;
        const char* Reason;
    } cases[] = {
        {"quiet, at the second frame", Refusal::Quiet, 40, "refused by the test"},
        {"raised, at the second frame", Refusal::Raised, 40, kWorkRefused},
        {"at the screen's alpha channel", Refusal::ScreenAlpha, 1000, kWorkRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        bombs::Bytes file = FramesOf(c.Side, c.Side, 3, bombs::GifLzwOfMostPixels(c.Side > 40 ? 1700 : 3), 9, 0);
        // The first frame opaque (its control follows the header and the map
        // of four colours): the second makes its alpha channel anew.
        ASSERT_EQ(file[13 + 12 + 1], 0xF9);
        file[13 + 12 + 3] = 8;
        gDecodes = 0;
        gRefusal = c.When;
        TIOParamsVals params(nullptr);
        params.GIF_LZWDecoder = RefusingDecoder;
        params.GIF_IMAGEINDEX = 2;
        test::ReadResult r;
        std::unique_ptr<TRDBitmap> b;
        EXPECT_NO_THROW(b = ReadFrame(std::string(file.begin(), file.end()), params, true, &r));
        EXPECT_TRUE(r.Aborting);
        EXPECT_STREQ(r.Reason, c.Reason);
        EXPECT_TRUE(b->IsEmpty());
        EXPECT_EQ(gDecodes, c.When == Refusal::ScreenAlpha ? 1 : 2);
        EXPECT_FALSE(RDLoadRefused()) << "the meter closes with the read's own load";
    }
}

TEST(GIFFormat, MutationsNeverCrashOrHang) {
    RDSetMaxImagePixels(1 << 20);
    TRDBitmap src;
    test::FillPicture(src, 40, 30, 50);
    src.GetAlphaChannel()->FillRect(0, 0, 3, 3, 0);
    std::vector<std::string> seeds;
    for (bool interlaced : {false, true}) {
        TIOParamsVals params(nullptr);
        Hooks(params);
        params.GIF_INTERLACED = interlaced;
        params.GIF_CommentList = {"a comment"};
        seeds.push_back(WriteGIF(src, params));
    }
    for (size_t s = 0; s < seeds.size(); ++s)
        test::MutateAndRead(seeds[s], uint32_t(s + 1), [](const std::string& Bytes) {
            for (int index : {0, 1}) {
                TIOParamsVals params(nullptr);
                Hooks(params);
                params.GIF_IMAGEINDEX = index;
                ReadFrame(Bytes, params, true);
            }
        });
    RDSetMaxImagePixels(RDDefaultMaxImagePixels);
}

} // namespace
} // namespace tess
