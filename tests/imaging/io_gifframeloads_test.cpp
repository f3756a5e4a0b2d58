// GIF animations of many whole-screen frames, drawn by ImageMagick: frames
// composed one after another into one screen hold the screen and the frame in
// hand, so a late frame of a long animation loads in a fresh process within
// 2 s and 300 MB (at the meter's clock and at one 2.2 times as slow), as
// ImageMagick reads it; while frames whose data is a few bytes each, over a
// large screen, are refused or cost no more than giflib's own decoder.

#include "imaging/core/bitmap.h"
#include "imaging/formats/giflzw.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/stream.h"
#include "tests/support/bytewriter.h"
#include "tests/support/childload.h"
#include "tests/support/rastertools.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tess {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr const char* kGif2Rgb = "/usr/bin/gif2rgb";

// The frame of a one-frame GIF file, from its image descriptor to its data's
// end, with the file's global map made the frame's own.
Bytes FrameOf(const std::string& File) {
    const auto* b = reinterpret_cast<const uint8_t*>(File.data());
    const int bits = (b[10] & 7) + 1;
    const size_t global = (b[10] & 0x80) ? size_t(3) << bits : 0;
    size_t at = 13 + global;
    while (at < File.size() && b[at] == 0x21) { // extensions
        at += 2;
        while (at < File.size() && b[at] != 0) at += b[at] + 1u;
        ++at;
    }
    if (at + 10 >= File.size() || b[at] != 0x2C) return {};
    Bytes frame(b + at, b + at + 10);
    size_t data = at + 10;
    if ((b[at + 9] & 0x80) == 0) {
        frame[9] = uint8_t(frame[9] | 0x80 | (bits - 1));
        frame.insert(frame.end(), b + 13, b + 13 + global);
    }
    size_t end = data + 1; // the code size, then the sub-blocks
    while (end < File.size() && b[end] != 0) end += b[end] + 1u;
    frame.insert(frame.end(), b + data, b + std::min(end + 1, File.size()));
    return frame;
}

// An animation of Count frames over a Width x Height screen, taking Frames in turn.
Bytes Animation(uint16_t Width, uint16_t Height, const std::vector<Bytes>& Frames, int Count) {
    test::ByteWriter w(false);
    w.Text("GIF89a", false);
    w.U16(Width);
    w.U16(Height);
    w.Put({0, 0, 0});
    for (int i = 0; i < Count; ++i) {
        w.Put({0x21, 0xF9, 4, 1 << 2, 4, 0, 0, 0});
        w.Put(Frames[size_t(i) % Frames.size()]);
    }
    w.U8(0x3B);
    return w.Bytes;
}

class GifFrameLoads : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RDInitialize(); }
    static void TearDownTestSuite() { RDFinalize(); }
    void SetUp() override {
        if (!test::HaveConvert()) GTEST_SKIP() << "ImageMagick is not installed";
    }
    // Frames of Width x Height drawn by ImageMagick: a ground and a box,
    // each frame its own colours and place; their files in Files.
    std::vector<Bytes> Drawn(int Width, int Height, int Count, std::vector<std::string>& Files) {
        std::vector<Bytes> frames;
        for (int i = 0; i < Count; ++i) {
            const std::string file = FDir / ("f" + std::to_string(Width) + "_" + std::to_string(i) + ".gif");
            const std::string box = std::to_string(100 + 90 * i) + ",100 " + std::to_string(400 + 90 * i) + ",500";
            EXPECT_EQ(test::RunCommand("/usr/bin/convert -size " + std::to_string(Width) + "x" +
                                       std::to_string(Height) + " xc:'rgb(" + std::to_string(30 * i) +
                                       ",200,30)' -fill 'rgb(200,10," + std::to_string(20 * i) +
                                       ")' -draw 'rectangle " + box + "' " + test::ShellQuote(file))
                          .ExitCode,
                      0);
            frames.push_back(FrameOf(test::ReadFile(file)));
            Files.push_back(file);
        }
        return frames;
    }
    test::TempDir FDir;
};

// Frame 259 of 260 frames of 1920 x 1080, and frames 545 and 599 of 600 of
// 1000 x 1000, each frame the whole screen: together past the pixel limit
// many times over, one after another a screen and a frame.
TEST_F(GifFrameLoads, ALateFrameOfALongAnimationLoadsWithinItsBounds) {
    struct Case {
        int Width, Height, Frames;
        std::vector<int> Indexes;
    };
    const Case cases[] = {{1920, 1080, 260, {259}}, {1000, 1000, 600, {545, 599}}};
    for (const Case& c : cases) {
        std::vector<std::string> sources;
        const std::vector<Bytes> frames = Drawn(c.Width, c.Height, 8, sources);
        const std::string path = FDir / ("anim" + std::to_string(c.Frames) + ".gif");
        test::WriteFile(path, Animation(uint16_t(c.Width), uint16_t(c.Height), frames, c.Frames));
        const double giflib =
            test::HaveProgram(kGif2Rgb)
                ? test::ToolSeconds(std::string(kGif2Rgb) + " -1 -o /dev/null " + test::ShellQuote(path))
                : -1;
        for (const int index : c.Indexes) {
            SCOPED_TRACE(path + " frame " + std::to_string(index));
            TRododUzIO io(nullptr);
            io.Params->SetImageIndex(index);
            io.LoadFromFile(test::Wide(path));
            ASSERT_FALSE(io.Aborting) << io.GetLoadFailReason();
            EXPECT_EQ(io.Params->IMAGECOUNT, c.Frames);
            // Each frame covers the screen: the composed frame is its source as ImageMagick reads it.
            EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*io.GetRDBitmap()),
                                         test::ToolRGBA(sources[size_t(index) % sources.size()])));
            for (const double scale : {1.0, 2.2}) {
                SCOPED_TRACE(scale);
                const test::ChildLoad load = test::LoadInChild(path, false, {}, scale, index);
                ASSERT_TRUE(load.Loaded) << test::Figures(load);
                EXPECT_EQ(test::LoadBoundsFault(load), "") << test::Figures(load);
                std::printf("%s frame %d, scale %.1f: %s; gif2rgb %.2f s\n", path.c_str(), index, scale,
                            test::Figures(load).c_str(), giflib);
            }
        }
    }
}

// Thousands of frames over a 4000 x 4000 screen, each with a few bytes of
// data: whole-screen frames the data cannot pay for are refused before the
// screen is made; frames of runs whose data does pay for them are composed
// within their bounds; either within 2 s, or no dearer than giflib's decoder.
TEST_F(GifFrameLoads, ThousandsOfFramesOfAFewBytesOverALargeScreenAreBounded) {
    // Frames of Side x Side at steps over the screen, each of one LZW stream
    // of Codes codes of 12 bits at most (runs of one index), Count of them.
    auto frames = [](uint16_t Side, int Count, const Bytes& Data) {
        test::ByteWriter w(false);
        w.Text("GIF89a", false);
        w.U16(4000);
        w.U16(4000);
        w.Put({0x80, 0, 0, 255, 255, 255, 200, 30, 30});
        for (int i = 0; i < Count; ++i) {
            w.Put({0x21, 0xF9, 4, uint8_t((i % 3 + 1) << 2), 0, 0, 0, 0, 0x2C});
            w.U16(uint16_t(i * 37 % (4001 - Side)));
            w.U16(uint16_t(i * 91 % (4001 - Side)));
            w.U16(Side);
            w.U16(Side);
            w.U8(0);
            w.Put(Data);
        }
        w.U8(0x3B);
        return w.Bytes;
    };
    // Clear, index 0, end, in codes of 3 bits; and a run of index 1 as LZW
    // codes it, the most pixels a byte gives.
    const Bytes tiny = {2, 2, 0x44, 0x01, 0};
    Bytes run;
    {
        TMemoryStream lzw;
        const std::vector<uint8_t> ones(size_t(600) * 600, 1);
        GIFLZWCompress(&lzw, 600, 600, false, ones.data(), 2);
        const auto* p = static_cast<const uint8_t*>(lzw.GetMemory());
        run.assign(p, p + lzw.GetSize());
    }
    struct Case {
        const char* Name;
        Bytes File;
    };
    const Case cases[] = {
        {"whole-screen frames of 2 bytes", frames(4000, 5000, tiny)},
        {"frames of 600 x 600 runs", frames(600, 5000, run)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = FDir / "frames.gif";
        test::WriteFile(path, c.File);
        const test::ChildLoad load = test::LoadInChild(path, false, {}, 1.0, 4999);
        ASSERT_TRUE(load.Reported);
        const double giflib =
            test::HaveProgram(kGif2Rgb)
                ? test::ToolSeconds(std::string(kGif2Rgb) + " -1 -o /dev/null " + test::ShellQuote(path))
                : -1;
        std::printf("%s (%zu bytes): %s; gif2rgb %.2f s\n", c.Name, c.File.size(), test::Figures(load).c_str(), giflib);
        if (!load.Loaded || !test::kOptimised) {
            EXPECT_EQ(test::LoadBoundsFault(load), "") << test::Figures(load);
            continue;
        }
        EXPECT_LE(load.PeakBytes, int64_t(300) << 20) << test::Figures(load);
        EXPECT_LE(load.Seconds, std::max(2.0, 1.5 * giflib + 1)) << test::Figures(load);
    }
}

} // namespace
} // namespace tess
