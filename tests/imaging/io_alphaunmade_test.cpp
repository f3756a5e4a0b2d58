#include "imaging/core/bitmap.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace tess {
namespace {

// Within a load the meter can refuse an alpha channel its memory after the
// picture's colours were allowed theirs. Readers and drawing code that then
// write the channel's rows must not crash: the writes are lost, and the
// picture is left without alpha.
class AlphaUnmade : public ::testing::Test {
protected:
    void SetUp() override { RDInitialize(); }
    void TearDown() override {
        TRDBitmap::RefuseAlphaChannels(false);
        RDFinalize();
    }
    std::string Path(const std::string& Name) { return dir / Name; }

    test::TempDir dir;
};

TEST_F(AlphaUnmade, ABitmapWhoseAlphaCannotBeMadeTakesItsWritesAndStaysWithout) {
    TRDBitmap b(37, 21, rd24RGB);
    TRDBitmap::RefuseAlphaChannels(true);
    TRDBitmap* a = b.GetAlphaChannel();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetWidth(), 37);
    EXPECT_EQ(a->GetHeight(), 21);
    for (int y = 0; y < 21; ++y) std::memset(a->GetScanline(y), y, 37);
    a->Fill(7);
    EXPECT_FALSE(b.HasAlphaChannel());
    EXPECT_EQ(b.GetAlphaChannel(), a) << "the same stand-in while the channel cannot be made";
    // Once memory is there again, the channel is made, opaque.
    TRDBitmap::RefuseAlphaChannels(false);
    TRDBitmap* made = b.GetAlphaChannel();
    EXPECT_TRUE(b.HasAlphaChannel());
    EXPECT_EQ(made->GetScanline(20)[36], 255);
    // A channel of an empty bitmap is empty, as before.
    TRDBitmap empty;
    EXPECT_EQ(empty.GetAlphaChannel()->GetHeight(), 0);
}

// A filtered stretch and a filtered render of a part of a picture with alpha
// go through work pictures whose channels cannot be made: the colours arrive.
TEST_F(AlphaUnmade, FilteredStretchesAndRendersDrawTheColoursWhenTheChannelIsRefused) {
    TRDBitmap source(40, 30, rd24RGB);
    source.Fill(double(0x336699));
    source.GetAlphaChannel()->Fill(255);
    source.GetAlphaChannel()->FullFlag = false;
    TRDBitmap::RefuseAlphaChannels(true);
    TRDBitmap stretched(80, 60, rd24RGB), rendered(80, 60, rd24RGB);
    stretched.Fill(0);
    rendered.Fill(0);
    source.StretchRectTo(&stretched, 0, 0, 80, 60, 0, 0, 40, 30, rfTriangle, 255);
    source.RenderToTRDBitmap(&rendered, 0, 0, 80, 60, 0, 0, 20, 15, 255, rfTriangle, 0);
    TRDBitmap::RefuseAlphaChannels(false);
    EXPECT_EQ(stretched.GetPixelRGB(40, 30), source.GetPixelRGB(0, 0));
    EXPECT_EQ(rendered.GetPixelRGB(40, 30), source.GetPixelRGB(0, 0));
}

// Every writer that keeps alpha writes a picture with some; each is read back
// while no alpha channel can be made.
TEST_F(AlphaUnmade, EveryReaderOfAlphaLoadsTheColoursWhenTheChannelIsRefused) {
    constexpr int kW = 48, kH = 33;
    int withAlpha = 0;
    for (const char* ext : {"png", "tif", "tga", "bmp", "psd", "ico", "gif", "jp2", "lyr", "rdv", "all"}) {
        SCOPED_TRACE(ext);
        const std::string name = Path(std::string("a.") + ext);
        {
            TRododUzIO io(nullptr);
            TRDBitmap* b = io.GetRDBitmap();
            b->Allocate(kW, kH, rd24RGB);
            b->Fill(double(0x2050A0));
            TRDBitmap* a = b->GetAlphaChannel();
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) a->GetScanline(y)[x] = x < kW / 2 ? 255 : 0;
            a->FullFlag = false;
            try {
                io.SaveToFile(test::Wide(name));
            } catch (...) {
            }
        }
        if (!std::filesystem::exists(name) || std::filesystem::file_size(name) == 0) continue;
        int width = 0, height = 0;
        {
            TRododUzIO io(nullptr);
            io.LoadFromFile(test::Wide(name));
            TRDBitmap* b = io.GetRDBitmap();
            // Only a file that keeps the alpha exercises its reader's alpha path.
            if (io.Aborting || !b->HasAlphaChannel() || b->GetAlphaChannel()->GetScanline(0)[b->GetWidth() - 1] != 0)
                continue;
            width = b->GetWidth(), height = b->GetHeight();
        }
        ++withAlpha;
        TRDBitmap::RefuseAlphaChannels(true);
        TRododUzIO io(nullptr);
        io.LoadFromFile(test::Wide(name));
        TRDBitmap::RefuseAlphaChannels(false);
        TRDBitmap* b = io.GetRDBitmap();
        if (io.Aborting) continue;
        EXPECT_EQ(b->GetWidth(), width);
        EXPECT_EQ(b->GetHeight(), height);
        EXPECT_FALSE(b->HasAlphaChannel());
    }
    EXPECT_GE(withAlpha, 6);
}

} // namespace
} // namespace tess
