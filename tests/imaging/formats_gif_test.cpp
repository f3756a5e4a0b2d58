#include "imaging/core/readahead.h"
#include "imaging/formats/gif.h"
#include "imaging/formats/giflzw.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"
#include "tests/support/childload.h"
#include "tests/support/gifanimations.h"
#include "tests/support/meterjudgement.h"
#include "tests/support/rastertools.h"
#include "tests/support/sizebombs.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <numeric>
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
    // Strings of one to eight pixels well before the end are written as
    // words past their last pixel: 22 pixels of a 100-pixel image, then End,
    // and pixels 22..99 still keep what the buffer held.
    std::vector<std::pair<int, int>> codes = {{16, 5}};
    std::vector<uint8_t> expect;
    int next = 18, width = 5;
    auto put = [&](int Code, std::vector<uint8_t> Pixels) {
        codes.push_back({Code, width});
        expect.insert(expect.end(), Pixels.begin(), Pixels.end());
        if (codes.size() > 2 && ++next == 1 << width) ++width;
    };
    for (int i = 0; i < 8; ++i) put(i, {uint8_t(i)}); // entries 18.. : 0 1, 1 2, ... 6 7
    put(18, {0, 1});                                  // entry 25: 7 0
    put(19, {1, 2});                                  // entry 26: 0 1 1
    put(26, {0, 1, 1});                               // entry 27: 1 2 0
    put(27, {1, 2, 0});                               // entry 28: 0 1 1 1
    put(28, {0, 1, 1, 1});                            // entry 29: 1 2 0 0
    codes.push_back({17, width});
    out = Decompress(PackCodes(4, codes), 100, 1, false);
    expect.resize(100, 0xEE);
    EXPECT_EQ(out, expect);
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

// Transparent frames of every width from 1 to 20 pixels and of the whole
// screen, at its left edge, its right edge and between, their indexes in no
// order: each opaque pixel takes its colour, each transparent one keeps what
// was under it (the frames before, or the background, transparent, where
// none was drawn), and the pixels beside the frame keep theirs, however its
// rows split into runs of eight. The screen's rows end without padding, the
// next row straight after.
TEST(GIFFormat, TransparentFramesOfEveryWidthKeepWhatIsUnderThem) {
    constexpr int kW = 64, kH = 3;
    TRGB map[8];
    for (int i = 0; i < 8; ++i) map[i] = TRGB{uint8_t(i * 30), uint8_t(255 - i * 20), uint8_t(i * 7 + 1)};
    std::string file = "GIF89a";
    auto le16 = [&](int V) { file += char(V & 255), file += char(V >> 8); };
    le16(kW);
    le16(kH);
    file += std::string("\xF2\x07\x00", 3); // a global map of 8 colours, the background its last
    for (const TRGB& c : map) file += char(c.R), file += char(c.G), file += char(c.B);
    // What the screen should be after each frame.
    std::string screen;
    for (int i = 0; i < kW * kH; ++i) screen += std::string{char(map[7].R), char(map[7].G), char(map[7].B), 0};
    std::vector<std::string> after;
    std::vector<int> widths(20);
    std::iota(widths.begin(), widths.end(), 1);
    widths.push_back(kW);
    uint32_t seed = 3;
    for (int w : widths)
        for (int x : {0, kW - w, (kW - w) / 3}) {
            std::vector<uint8_t> indexes(size_t(w) * kH);
            for (size_t i = 0; i < indexes.size(); ++i) {
                seed = seed * 1664525u + 1013904223u;
                indexes[i] = uint8_t(seed >> 29); // index 0, transparent, an eighth of them
            }
            // Runs of eight all transparent and all opaque among the mixed ones.
            if (w >= 16) {
                std::fill(indexes.begin(), indexes.begin() + 8, 0);
                std::fill(indexes.end() - 8, indexes.end(), 5);
            }
            file += std::string("\x21\xF9\x04\x05\x00\x00\x00\x00", 8); // not disposed of, index 0 transparent
            file += '\x2C';
            le16(x);
            le16(0);
            le16(w);
            le16(kH);
            file += '\0';
            file += test::WriteBytes(
                [&](TStream* S, TRDProgressRecord&) { GIFLZWCompress(S, kH, w, false, indexes.data(), 3); });
            for (int y = 0; y < kH; ++y)
                for (int i = 0; i < w; ++i)
                    if (const uint8_t k = indexes[size_t(y) * w + i]; k != 0) {
                        const TRGB c = map[k];
                        screen.replace(size_t(y * kW + x + i) * 4, 4,
                                       std::string{char(c.R), char(c.G), char(c.B), char(255)});
                    }
            after.push_back(screen);
        }
    file += '\x3B';
    ASSERT_EQ(after.size(), 63u);
    for (size_t frame = 0; frame < after.size(); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        TIOParamsVals params(nullptr);
        Hooks(params);
        params.GIF_IMAGEINDEX = int32_t(frame);
        test::ReadResult r;
        auto b = ReadFrame(file, params, true, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        ASSERT_EQ(b->GetWidth(), kW);
        ASSERT_EQ(b->GetHeight(), kH);
        ASSERT_TRUE(test::SamePixels(test::BitmapRGBA(*b), after[frame]));
    }
}

// An animation whose frames have maps of their own, read in its native
// format: composed up to the frame with a map of four other colours, the
// picture keeps the first frame's colours and stays 24-bit; up to the last,
// the frame before it disposed to the background, every colour is in the
// global map and the picture is 8-bit with it.
TEST_F(GIFTools, ANativeAnimationStays24BitWhereTheLastFramesMapLacksAColour) {
    const std::string bytes = Build(kAnimation);
    for (int frame : {1, 2}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        TIOParamsVals params(nullptr);
        Hooks(params);
        params.ISNATIVEPIXELFORMAT = true;
        params.GIF_IMAGEINDEX = frame;
        test::ReadResult r;
        auto b = ReadFrame(bytes, params, true, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        EXPECT_EQ(b->GetPixelFormat(), frame == 1 ? rd24RGB : rd8p);
        EXPECT_TRUE(b->HasAlphaChannel());
        // Row 0 of the first frame: a b c d, red green blue white.
        const TRGB red = RDMakeRGB(255, 0, 0), white = RDMakeRGB(255, 255, 255);
        EXPECT_EQ(b->GetPixelRGB(0, 0), red);
        EXPECT_EQ(b->GetPixelRGB(3, 0), white);
        if (frame == 2) {
            EXPECT_EQ(b->GetPixel8(0, 0), 0);
            EXPECT_EQ(b->GetPixel8(3, 0), 3);
        }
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
    test::bombs::DataFloorScope floor(test::kDataRuleFloor);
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
    test::bombs::DataFloorScope floor(test::kDataRuleFloor);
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
        // Composed one after another, the frames hold the screen and the
        // frame in hand against the pixel limit, not all of them summed.
        {"a hundred 64 x 64 frames under a limit of 10,000 pixels", 64, 99, 10000, nullptr},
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

// A composed animation goes back to its last frame's format where that loses
// no colour: black and white at 1 bit, a native 8-bit animation at 8 bits
// with the frame's map; it kept 24 bits whatever its frames. A square of 8 x 8
// over 64 x 64, at (28, 28) in the last of five frames; with index 0
// transparent and each frame disposed to the background, all but the square
// is transparent, and the alpha channel goes with the picture.
TEST(GIFFormat, AComposedAnimationTakesTheLastFramesFormatWhereNoColourIsLost) {
    namespace gifs = test::gifs;
    const std::vector<gifs::Colour> blackWhite = {{0, 0, 0}, {255, 255, 255}};
    const std::vector<gifs::Colour> four = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {1, 2, 3}};
    auto square = [](int F, uint8_t* Indexes) {
        std::fill(Indexes, Indexes + 64 * 64, 0);
        const int corner = 7 * F;
        for (int y = corner; y < corner + 8; ++y)
            std::fill(Indexes + y * 64 + corner, Indexes + y * 64 + corner + 8, 1);
    };
    struct Case {
        const char* Name;
        gifs::Bytes File;
        bool Native;
        TRDPixelFormat Format;
        bool Transparent;
    };
    const Case cases[] = {
        {"black and white", gifs::Animation(64, 64, 5, blackWhite, square), false, rd1g, false},
        {"black and white, native", gifs::Animation(64, 64, 5, blackWhite, square), true, rd1g, false},
        {"black and white, transparent", gifs::Animation(64, 64, 5, blackWhite, square, 2, 0), false, rd1g, true},
        {"four colours, native", gifs::Animation(64, 64, 5, four, square), true, rd8p, false},
        {"four colours, native and transparent", gifs::Animation(64, 64, 5, four, square, 2, 0), true, rd8p, true},
        {"four colours", gifs::Animation(64, 64, 5, four, square), false, rd24RGB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals params(nullptr);
        Hooks(params);
        params.ISNATIVEPIXELFORMAT = c.Native;
        params.GIF_IMAGEINDEX = 4;
        test::ReadResult r;
        auto b = ReadFrame(std::string(c.File.begin(), c.File.end()), params, true, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        ASSERT_EQ(b->GetWidth(), 64);
        EXPECT_EQ(b->GetPixelFormat(), c.Format);
        const std::vector<gifs::Colour>& map = c.Format == rd1g ? blackWhite : four;
        const TRGB back = RDMakeRGB(map[0][0], map[0][1], map[0][2]), ink = RDMakeRGB(map[1][0], map[1][1], map[1][2]);
        EXPECT_EQ(b->GetPixelRGB(0, 0), back);
        EXPECT_EQ(b->GetPixelRGB(30, 30), ink);
        EXPECT_EQ(b->GetPixelRGB(36, 30), back);
        if (c.Format == rd8p) {
            EXPECT_EQ(b->GetPixel8(30, 30), 1);
            EXPECT_EQ(b->ColorsUsed, 4);
        }
        ASSERT_TRUE(b->HasAlphaChannel());
        EXPECT_EQ(b->GetAlphaChannel()->GetPixel8(30, 30), 255);
        EXPECT_EQ(b->GetAlphaChannel()->GetPixel8(0, 0), c.Transparent ? 0 : 255);
    }
    // The component's image, with NativePixelFormat set and without.
    RDInitialize();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("through the component: ") + c.Name);
        TRododUzIO io(nullptr);
        io.SetNativePixelFormat(c.Native);
        io.Params->SetImageIndex(4);
        io.LoadFromBuffer(c.File.data(), int32_t(c.File.size()), 2);
        ASSERT_FALSE(io.Aborting) << io.GetLoadFailReason();
        TRDBitmap* b = io.GetRDBitmap();
        EXPECT_EQ(b->GetPixelFormat(), c.Format);
        const std::vector<gifs::Colour>& map = c.Format == rd1g ? blackWhite : four;
        EXPECT_EQ(b->GetPixelRGB(30, 30), RDMakeRGB(map[1][0], map[1][1], map[1][2]));
        if (c.Format == rd8p) {
            EXPECT_EQ(b->GetPixel8(30, 30), 1);
        }
    }
    RDFinalize();
}

// Each comment sub-block is a line, as many as there are, and a record of
// the load; the list's memory is asked for as it grows, once for each
// comment's lines. Four times the sub-blocks cost at most four times the work.
TEST(GIFFormat, EachCommentSubBlockIsALineAndARecordOfTheLoad) {
    struct Case {
        const char* Name;
        size_t PerComment;
    } cases[] = {{"one comment", 100000}, {"comments of two sub-blocks", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        int64_t work[2] = {}, records[2] = {}, memory[2] = {};
        for (size_t lines : {25000, 100000}) {
            const size_t k = lines == 25000 ? 0 : 1;
            const test::gifs::Bytes file = test::gifs::CommentSubBlocks(lines, std::min(lines, c.PerComment));
            TRDLoadScope load;
            TIOParamsVals params(nullptr);
            Hooks(params);
            test::ReadResult r;
            auto b = ReadFrame(std::string(file.begin(), file.end()), params, true, &r);
            ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
            EXPECT_EQ(b->GetWidth(), 4);
            ASSERT_EQ(params.GIF_CommentList.size(), lines);
            EXPECT_EQ(params.GIF_CommentList[27], "b");
            work[k] = RDLoadWorkDone();
            records[k] = RDLoadWorkOf(TRDLoadWork::Record);
            memory[k] = RDLoadWorkOf(TRDLoadWork::MemoryBlock);
        }
        // The lines outnumber every other record, and their list is paid for.
        EXPECT_GE(records[1], 4 * records[0] - records[0] / 10);
        EXPECT_GT(memory[1], 3 * memory[0]);
        EXPECT_LE(work[1], 4 * work[0] + work[0] / 10);
    }
}

// ---- Long animations, each loaded in a process of its own

using test::kOptimised;
using test::kSanitized;
using test::StatusBytes;

// What the component's load of a frame cost in a child of this process: its
// processor time, and its peak memory above what the child held before it.
struct ChildLoad {
    bool Reported = false, Loaded = false;
    char Reason[160] = {};
    double Seconds = 0;
    int64_t PeakBytes = 0;
    int32_t Width = 0;
    // Measured only for a load past the bound of time.
    test::MachineCharge Charge;
};

ChildLoad LoadInChild(const test::gifs::Bytes& File, int32_t Index) {
    return test::RunInChild<ChildLoad>([&] {
        ChildLoad r;
        RDInitialize();
        test::ResetPeak();
        const int64_t before = StatusBytes("VmRSS");
        const double start = test::ProcessSeconds();
        {
            TRododUzIO io(nullptr);
            io.Params->SetImageIndex(Index);
            io.LoadFromBuffer(File.data(), int32_t(File.size()), 2);
            r.Loaded = !io.Aborting;
            r.Width = io.GetRDBitmap()->GetWidth();
            std::snprintf(r.Reason, sizeof r.Reason, "%s", io.GetLoadFailReason().c_str());
        }
        r.Seconds = test::ProcessSeconds() - start;
        r.PeakBytes = StatusBytes("VmHWM") - before;
        if (r.Seconds > 2.0) r.Charge = test::MeasureMachineCharge(r.PeakBytes);
        r.Reported = true;
        return r;
    });
}

// The last frame of 300 frames of a square moving over 500 x 500 (275 KB) was
// refused after 0.48 s, and the last of 500 solid 400 x 400 frames (343 KB)
// after 1.5 s: each frame's pixels were priced above their cost, and cost
// more than they need (a fresh buffer each, cleared page by page, a frame
// picture built and drawn again, and codes decoded pixel by pixel). A million
// comment lines of one character (2 MB) took 0.6 s and 36 MB, unpriced, the
// list copied as it grew. Each loads in a process of its own within 2 s and
// 300 MB, and frames that each cover the screen (2 MB of them, or as many as
// the pixel limit lets be composed, the costliest mixing transparent and
// opaque pixels and kept for a disposal) end within the same bounds, loaded
// or refused with a reason (the bounds hold in an optimised build).
TEST(GIFFormat, LongCheapFilesLoadAndHostileOnesEndWithinTheBounds) {
    namespace bombs = test::bombs;
    // Count frames over a Side x Side screen, each of Bytes of data that code as much as LZW can.
    auto framesOfMost = [](uint16_t Side, size_t Count, size_t Bytes) {
        return bombs::GifOfFrames(Side, Side,
                                  std::vector<bombs::GifFrame>(Count, {Side, Side, bombs::GifLzwOfMostPixels(Bytes)}));
    };
    struct Case {
        const char* Name;
        test::gifs::Bytes File;
        bool Loads;
    };
    const Case cases[] = {
        {"300 frames of a moving square", test::gifs::MovingSquare(500, 300, 50, {{255, 255, 255}, {200, 30, 30}}),
         true},
        {"500 solid frames", test::gifs::SolidFrames(400, 500), true},
        {"2 MB of comments of 1-byte sub-blocks", test::gifs::CommentSubBlocks(1000000, 1000000), true},
        {"2 MB of comments of two 1-byte sub-blocks each", test::gifs::CommentSubBlocks(660000, 2), true},
        // Past the pixel limit in frames composed: refused after one walk.
        {"2 MB of 1000 x 1000 frames over the screen", framesOfMost(1000, 1200, 1700), false},
        // Under it: composed until the load's work or the last frame (fewer
        // where the bounds do not hold, to keep to the time).
        {"frames of 1000 x 1000 over the screen", framesOfMost(1000, kOptimised ? 490 : 50, 1700), false},
        {"frames of 4000 x 4000 over the screen", framesOfMost(4000, kOptimised ? 20 : 2, 12000), false},
        {"frames of 1000 x 1000 that mix transparent and opaque pixels, each disposed to what was before it",
         test::gifs::PatternFrames(1000, kOptimised ? 490 : 50, {0, 0, 1, 0, 1, 1, 0}, 3, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const ChildLoad r = LoadInChild(c.File, 100000);
        ASSERT_TRUE(r.Reported);
        if (c.Loads) {
            EXPECT_TRUE(r.Loaded) << r.Reason;
            EXPECT_EQ(r.Width, c.File[6] | c.File[7] << 8);
        } else if (!r.Loaded) {
            EXPECT_NE(r.Reason[0], 0);
        }
        if (kOptimised) {
            EXPECT_LT(r.Charge.Judged(r.Seconds), 2.0)
                << r.Seconds << " s, fresh pages " << r.Charge.FreshSeconds << " s, pace " << r.Charge.Pace;
            EXPECT_LT(r.PeakBytes, int64_t(300) << 20);
        }
        std::printf("[ bounds   ] %s (%zu KB): %s in %.3g s, %lld MB%s%s\n", c.Name, c.File.size() >> 10,
                    r.Loaded ? "loaded" : "refused", r.Seconds, (long long)(r.PeakBytes >> 20), r.Loaded ? "" : ": ",
                    r.Reason);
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

// Frames of 1000 x 1000 over the screen, composed up to the last: 490 of
// them (825 KB) were bounded in pixels but not in work (10 s), and frames
// disposed to what was before them were refused only after 5 s, their
// disposals not counted. Each part of a composition is counted at what it
// costs, and the clock allows composing as far as the frames' data pays for
// it (giflib's decoder takes ten times as long on them): thousands of frames
// of data that codes them load in a few seconds, transparent ones too (they
// once made a refused alpha channel a null dereference). Four times the
// frames cost at most four times the work.
TEST(GIFFormat, ComposingScreenSizedFramesIsBoundedByTheLoadsWork) {
    namespace bombs = test::bombs;
    namespace gifs = test::gifs;
    const bombs::Bytes data = bombs::GifLzwOfMostPixels(1700);
    // With index 1 transparent, every run of eight pixels mixed.
    const std::vector<uint8_t> mixing = {0, 0, 1, 0, 1, 1, 0};
    const int64_t limit = RDGetMaxImagePixels();
    RDSetMaxImagePixels(20 * limit);
    struct Case {
        const char* Name;
        std::function<bombs::Bytes()> File;
        int32_t Index;
        bool Loads;
        // Run under the sanitizers too: they keep to their time without the
        // refusals, each the load's whole work (20 s there).
        bool Sanitized;
    };
    // What a frame costs on a quiet machine: 0.45 ms opaque, 1.5 ms mixed, 1.8 ms mixed and kept.
    const Case cases[] = {
        {"9000 frames, all composed (4 s)", [&] { return FramesOf(1000, 1000, 9000, data); }, 8999, true, false},
        {"2500 frames that mix transparent and opaque pixels (3.7 s)",
         [&] { return gifs::PatternFrames(1000, 2500, mixing, 1, 1); }, 2499, true, false},
        {"2500 of them disposed to what was before them (4.5 s)",
         [&] { return gifs::PatternFrames(1000, 2500, mixing, 3, 1); }, 2499, true, false},
        {"490 frames, all composed (0.2 s)", [&] { return FramesOf(1000, 1000, 490, data); }, 489, true, false},
        {"the last of 120 frames that mix, each disposed to what was before it (0.2 s)",
         [&] { return gifs::PatternFrames(1000, 120, mixing, 3, 1); }, 119, true, true},
        {"the first of 9000 alone", [&] { return FramesOf(1000, 1000, 9000, data); }, 0, true, true},
    };
    for (const Case& c : cases) {
        if (!kOptimised && !c.Sanitized) continue;
        SCOPED_TRACE(c.Name);
        const bombs::Bytes file = c.File();
        const MeteredRead m = ComposeMetered(file, c.Index);
        EXPECT_EQ(m.Result.Aborting, !c.Loads) << m.Result.Reason;
        if (c.Loads) {
            EXPECT_EQ(m.Width, 1000);
            continue;
        }
        EXPECT_TRUE(test::MeterRefused(m.Result.Reason)) << m.Result.Reason;
        EXPECT_EQ(m.Width, 0);
        EXPECT_LE(m.Work, (test::kPricedMargin + 1) * (RDLoadBaseBudget + int64_t(file.size()) * RDLoadBudgetPerByte +
                                                       1000 * 1000 * RDLoadBudgetPerPixel));
    }
    // Under the load's work: a few frames, and four times as many.
    const size_t few = kOptimised ? 24 : 6;
    const MeteredRead fewer = ComposeMetered(FramesOf(1000, 1000, few, data), int32_t(few) - 1),
                      more = ComposeMetered(FramesOf(1000, 1000, 4 * few, data), int32_t(4 * few) - 1);
    EXPECT_FALSE(fewer.Result.Aborting);
    EXPECT_FALSE(more.Result.Aborting);
    EXPECT_LE(more.Work, 4 * fewer.Work + fewer.Work / 10);
    RDSetMaxImagePixels(limit);
}

// A frame's pixel drawn opaque is what the price of a composed pixel stands
// for (the price test holds it there); every other part of a composition is
// counted at what it costs beside it: a disposal to the background or to what
// was before, and the transparent pixels of a frame mixed with the opaque
// ones. Uncounted, the mixed frames kept for a disposal cost four times their
// work's due. Each of 40 frames of 1000 x 1000, its processor time against
// the meter's count (the best of three loads) within a factor of three of the
// opaque frames'; frames all transparent cost less. The
// sanitizers change the costs, and not alike.
TEST(GIFFormat, EachPartOfACompositionIsCountedAtWhatItCosts) {
    if (!kOptimised) GTEST_SKIP() << "costs hold in an optimised build";
    namespace gifs = test::gifs;
    const std::vector<uint8_t> solid = {0}, mixing = {0, 0, 1, 0, 1, 1, 0};
    struct Case {
        const char* Name;
        std::vector<uint8_t> Pattern;
        int Disposal, Transparent;
    };
    const Case cases[] = {
        {"opaque", solid, 1, -1},
        {"opaque, disposed to the background", solid, 2, -1},
        {"opaque, disposed to what was before", solid, 3, -1},
        {"all transparent", solid, 1, 0},
        {"mixed", mixing, 1, 1},
        {"mixed, disposed to the background", mixing, 2, 1},
        {"mixed, disposed to what was before", mixing, 3, 1},
    };
    double opaque = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const gifs::Bytes file = gifs::PatternFrames(1000, 40, c.Pattern, c.Disposal, c.Transparent);
        double best = 0;
        for (int run = 0; run < 3; ++run) {
            const double start = test::ThreadSeconds();
            const MeteredRead m = ComposeMetered(file, 39);
            const double seconds = test::ThreadSeconds() - start;
            ASSERT_FALSE(m.Result.Aborting) << m.Result.Reason;
            ASSERT_GT(m.Work, 0);
            const double perUnit = seconds * 1e9 / double(m.Work);
            if (run == 0 || perUnit < best) best = perUnit;
        }
        if (opaque == 0) opaque = best;
        std::printf("[ parts    ] %-36s %.2f ns a unit of work (%.2f of the opaque frames')\n", c.Name, best,
                    best / opaque);
        EXPECT_LE(best, 3 * opaque);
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
                   (test::PricedLimit() - RDLoadWorkDone()) / block - int64_t(Width) * Height * 7 / 2 / 16);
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

// The animations above, for timing a load by hand in a fresh process
// (build/default/bench/tess_loadimage --meter --index 100000 FILE): run this
// (--gtest_also_run_disabled_tests) with TESS_GIF_DIR naming a folder.
TEST(GIFFormat, DISABLED_WriteAnimations) {
    const char* dir = std::getenv("TESS_GIF_DIR");
    if (!dir) GTEST_SKIP() << "TESS_GIF_DIR names no folder";
    const std::pair<const char*, test::gifs::Bytes> files[] = {
        {"moving-square.gif", test::gifs::MovingSquare(500, 300, 50, {{255, 255, 255}, {200, 30, 30}})},
        {"solid-frames.gif", test::gifs::SolidFrames(400, 500)},
        {"dithered-frames.gif", test::gifs::DitheredFrames(400, 100)},
        {"comment-sub-blocks.gif", test::gifs::CommentSubBlocks(1000000, 1000000)},
        {"screen-sized-frames.gif",
         test::bombs::GifOfFrames(
             1000, 1000, std::vector<test::bombs::GifFrame>(490, {1000, 1000, test::bombs::GifLzwOfMostPixels(1700)}))},
    };
    for (const auto& [name, bytes] : files)
        test::WriteFile(std::string(dir) + "/" + name, std::string(bytes.begin(), bytes.end()));
}

} // namespace
} // namespace tess
