#include "imaging/core/bitmap.h"
#include "imaging/core/presetimages.h"
#include "imaging/core/words.h"
#include "imaging/library/startup.h"
#include "platform/window/clipboard.h"

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace tess {
namespace {

std::vector<int> gTrace; // +index+1 for a start hook, -(index+1) for an end hook
void Trace(int Index, bool Start) { gTrace.push_back(Start ? Index + 1 : -(Index + 1)); }
int gUnloads = 0;
void CountUnload() { ++gUnloads; }

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        gTrace.clear();
        RDStartupTraceHook = Trace;
    }
    void TearDown() override {
        while (RDIsInitialized()) RDFinalize();
        RDStartupTraceHook = nullptr;
    }
};

TEST_F(StartupTest, HooksRunOnceInOrderAndEndInReverse) {
    std::vector<int> starts, ends;
    for (int i = 1; i <= RDUnitHookCount; ++i) {
        starts.push_back(i);
        ends.insert(ends.begin(), -i);
    }
    EXPECT_STREQ(RDUnitHookTable()[0].Unit, "GDI+ canvas");
    EXPECT_STREQ(RDUnitHookTable()[11].Unit, "preset images");

    RDFinalize(); // never started: nothing
    EXPECT_TRUE(gTrace.empty());
    RDInitialize();
    RDInitialize();
    EXPECT_EQ(gTrace, starts);
    RDFinalize();
    EXPECT_EQ(gTrace, starts);
    EXPECT_TRUE(RDIsInitialized());
    RDFinalize();
    auto both = starts;
    both.insert(both.end(), ends.begin(), ends.end());
    EXPECT_EQ(gTrace, both);
    EXPECT_FALSE(RDIsInitialized());
    RDFinalize();
    EXPECT_EQ(gTrace, both);

    // A new start after a full stop runs every hook again.
    gTrace.clear();
    RDInitialize();
    EXPECT_EQ(gTrace, starts);
}

TEST_F(StartupTest, TheTextControlsHookRegistersItsClipboardFormat) {
    const TRDUnitHooks& row = RDUnitHookTable()[10];
    EXPECT_STREQ(row.Unit, "text control");
    ASSERT_NE(row.Start, nullptr);
    EXPECT_STREQ(RDUnitHookTable()[9].Unit, "fax codecs");
    RDInitialize();
    bool registered = false;
    for (UINT f = 0xC000; f < 0xC000 + 1024 && !registered; ++f)
        registered = GetClipboardFormatName(f) == "RODODUZ TEXTMEMO";
    EXPECT_TRUE(registered);
    RDFinalize();
}

TEST_F(StartupTest, StartFillsTheWordTable) {
    RDFinalizeWords();
    EXPECT_EQ(RDGetLanguageWordUTF8(0, msEnglish), "");
    RDInitialize();
    EXPECT_NE(RDGetLanguageWordUTF8(0, msEnglish), "");
    EXPECT_NE(RDGetLanguageWordUTF8(0, msGerman), "");
}

TEST_F(StartupTest, ManyThreadsShareOneStart) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i) RDInitialize();
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(gTrace.size(), size_t(RDUnitHookCount));
    threads.clear();
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i) RDFinalize();
        });
    for (auto& t : threads) t.join();
    EXPECT_FALSE(RDIsInitialized());
    EXPECT_EQ(gTrace.size(), size_t(2 * RDUnitHookCount));
}

TEST_F(StartupTest, UtilitiesSetTheLibraryDefaults) {
    RDFileThresholdSetting = 5;
    RDFileFallbackSetting = false;
    RDFragmentsSetting = false;
    RDInitialize();
    EXPECT_EQ(RDFileThresholdSetting, -1);
    EXPECT_TRUE(RDFileFallbackSetting);
    EXPECT_TRUE(RDFragmentsSetting);
    EXPECT_EQ(RDCosineTable[0], 0);
    EXPECT_EQ(RDCosineTable[127], 64);
    EXPECT_EQ(RDCosineTable[128], 64);
    EXPECT_EQ(RDCosineTable[255], 128);
    for (int i = 1; i < 256; ++i) EXPECT_GE(RDCosineTable[size_t(i)], RDCosineTable[size_t(i - 1)]);

    // The colour-management library is released only when it was loaded.
    gUnloads = 0;
    RDFinalize();
    EXPECT_EQ(gUnloads, 0);
    RDInitialize();
    RDColorManagementUnload = CountUnload;
    RDFinalize();
    EXPECT_EQ(gUnloads, 1);
    EXPECT_EQ(RDColorManagementUnload, nullptr);
}

uint32_t BigEndian(const uint8_t* P) {
    return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3];
}

TEST_F(StartupTest, PresetImagesAreValidPngs) {
    EXPECT_EQ(RDPresetImages, nullptr);
    RDInitialize();
    ASSERT_NE(RDPresetImages, nullptr);
    ASSERT_EQ(RDPresetImages->size(), 4u);
    struct Expect {
        uint32_t Width, Height;
        uint8_t ColourType;
        TRect Rect;
    };
    const Expect table[] = {
        {162, 159, 6, {18, 29, 140, 119}},
        {112, 100, 2, {13, 1, 95, 98}},
        {163, 108, 3, {30, 14, 147, 92}},
        {150, 150, 3, {17, 17, 131, 131}},
    };
    test::TempDir dir;
    const bool havePngcheck = test::HaveProgram("pngcheck");
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TRDPresetImage& image = *(*RDPresetImages)[i];
        const Expect& e = table[i];
        EXPECT_EQ(image.FileType, 8);
        EXPECT_EQ(image.Rect, e.Rect);
        const uint8_t* d = image.Data;
        ASSERT_GT(image.DataSize, 45u);
        EXPECT_EQ(std::memcmp(d, "\x89PNG\r\n\x1a\n", 8), 0);
        EXPECT_EQ(std::memcmp(d + 12, "IHDR", 4), 0);
        EXPECT_EQ(BigEndian(d + 16), e.Width);
        EXPECT_EQ(BigEndian(d + 20), e.Height);
        EXPECT_EQ(d[24], 8);
        EXPECT_EQ(d[25], e.ColourType);
        EXPECT_EQ(std::memcmp(d + image.DataSize - 8, "IEND", 4), 0);
        EXPECT_GE(e.Rect.left, 0);
        EXPECT_GE(e.Rect.top, 0);
        EXPECT_LE(e.Rect.right, LONG(e.Width));
        EXPECT_LE(e.Rect.bottom, LONG(e.Height));
        if (havePngcheck) {
            std::string path = dir / ("preset" + std::to_string(i) + ".png");
            test::WriteFile(path, std::string(reinterpret_cast<const char*>(d), image.DataSize));
            auto r = test::RunCommand("pngcheck -q " + test::ShellQuote(path) + " 2>&1");
            EXPECT_EQ(r.ExitCode, 0) << r.Output;
        }
    }
    RDFinalize();
    EXPECT_EQ(RDPresetImages, nullptr);
}

} // namespace
} // namespace tess
