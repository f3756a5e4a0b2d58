#include "imaging/core/bitmap.h"
#include "imaging/core/filebuffer.h"
#include "imaging/core/streams.h"

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace tess {
namespace {

using test::TempDir;

uint64_t gRefuseAbove = 0;
bool RefuseLarge(uint64_t Size) { return Size > gRefuseAbove; }
uint64_t UnknownMemory(bool) { return 0; }

// Every test starts from the library's default settings, with temporary files in
// a folder of its own.
class BitmapTest : public ::testing::Test {
protected:
    void SetUp() override { RDTempFolderSetting = dir.Path(); }
    void TearDown() override {
        RDTempFolderSetting.clear();
        RDFileThresholdSetting = -1;
        RDFileFallbackSetting = true;
        RDFragmentsSetting = true;
        RDStorageTestHooks = {};
    }
    TempDir dir;
};

// Fills every row with bytes that depend on row and column.
void Paint(TRDBitmap& B, uint8_t Seed = 0) {
    for (int y = 0; y < B.GetHeight(); ++y) {
        uint8_t* p = B.GetScanline(y);
        for (int i = 0; i < B.GetRowLen(); ++i) p[i] = uint8_t(y * 31 + i * 7 + Seed);
    }
}

::testing::AssertionResult Painted(TRDBitmap& B, uint8_t Seed = 0) {
    for (int y = 0; y < B.GetHeight(); ++y) {
        const uint8_t* p = B.GetScanline(y);
        int used = (B.GetWidth() * B.GetBitCount() + 7) / 8;
        for (int i = 0; i < used; ++i)
            if (p[i] != uint8_t(y * 31 + i * 7 + Seed))
                return ::testing::AssertionFailure() << "row " << y << " byte " << i;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(BitmapTest, NewBitmapIsEmpty) {
    TRDBitmap b;
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(b.GetHeight(), 0);
    EXPECT_EQ(b.GetRowLen(), 0);
    EXPECT_EQ(b.GetPixelFormat(), rdNull);
    EXPECT_EQ(b.GetLocation(), rdFile);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.GetScanline(0), nullptr);
}

TEST_F(BitmapTest, AllocationRules) {
    TRDBitmap b;
    EXPECT_FALSE(b.Allocate(0, 10, rd24RGB));
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(b.GetHeight(), 0);
    EXPECT_FALSE(b.Allocate(10, -1, rd24RGB));
    EXPECT_FALSE(b.Allocate(10, 10, rdNull));

    ASSERT_TRUE(b.Allocate(5, 4, rd24RGB));
    EXPECT_EQ(b.GetLocation(), rdMemory); // small: the default file location gives way
    Paint(b);
    uint8_t* row = b.GetScanline(0);
    ASSERT_TRUE(b.Allocate(5, 4, rd24RGB));
    EXPECT_EQ(b.GetScanline(0), row);
    EXPECT_TRUE(Painted(b));

    // Each of these makes the next identical Allocate start afresh.
    TRDBitmap other(2, 2, rd8g);
    auto reallocates = [&](const char* what, auto&& op) {
        ASSERT_TRUE(b.Allocate(5, 4, rd24RGB));
        EXPECT_FALSE(b.GetReallocatePending());
        op();
        EXPECT_TRUE(b.GetReallocatePending()) << what;
        ASSERT_TRUE(b.Allocate(5, 4, rd24RGB));
        EXPECT_FALSE(b.GetReallocatePending()) << what;
    };
    reallocates("Assign", [&] { b.Assign(&other); });
    reallocates("AssignImage", [&] { b.AssignImage(&other); });
    reallocates("SetLocation", [&] { b.SetLocation(rdFile); });
    reallocates("SetBitAlignment", [&] { b.SetBitAlignment(8); });

    b.FreeImage(true);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.GetPixelFormat(), rd24RGB);
    EXPECT_EQ(b.GetLocation(), rdMemory);
}

TEST_F(BitmapTest, RowLengthsForEveryFormatAndAlignment) {
    struct Case {
        TRDPixelFormat Format;
        int Bits, Channels, Len32, Len8, Len64;
    };
    // Width 3.
    const Case cases[] = {
        {rd1g, 1, 1, 4, 1, 8},        {rd8p, 8, 1, 4, 3, 8},        {rd8g, 8, 1, 4, 3, 8},
        {rd16g, 16, 1, 8, 6, 8},      {rd24RGB, 24, 3, 12, 9, 16},  {rd32f, 32, 1, 12, 12, 16},
        {rdCMYK, 32, 4, 12, 12, 16},  {rdRGB48, 48, 3, 20, 18, 24}, {rdCIELab, 24, 3, 12, 9, 16},
        {rd32RGB, 32, 4, 12, 12, 16},
    };
    for (const auto& c : cases) {
        TRDBitmap b(3, 2, c.Format);
        EXPECT_EQ(b.GetBitCount(), c.Bits) << int(c.Format);
        EXPECT_EQ(b.GetChannelCount(), c.Channels) << int(c.Format);
        EXPECT_EQ(b.GetRowLen(), c.Len32) << int(c.Format);
        EXPECT_EQ(b.GetPaletteLen(), c.Format == rd8p ? 256 : 0);
        b.SetBitAlignment(8);
        EXPECT_EQ(b.GetRowLen(), c.Len8) << int(c.Format);
        b.SetBitAlignment(64);
        EXPECT_EQ(b.GetRowLen(), c.Len64) << int(c.Format);
        // Alignments that are not whole bytes are refused.
        b.SetBitAlignment(12);
        EXPECT_EQ(b.GetBitAlignment(), 64);
    }
    // An empty bitmap keeps the alignment for its first allocation.
    TRDBitmap fresh;
    fresh.SetBitAlignment(8);
    ASSERT_TRUE(fresh.Allocate(3, 2, rd24RGB));
    EXPECT_EQ(fresh.GetRowLen(), 9);
}

TEST_F(BitmapTest, OneBlockIsBottomUpAndAligned) {
    for (uint8_t kind : {0, 1, 2}) {
        TRDBitmap b;
        b.AllocatorKind = kind;
        ASSERT_TRUE(b.Allocate(7, 5, rd24RGB));
        ASSERT_EQ(b.GetFragmentCount(), 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.GetRowMemory()) % 64, 0u);
        EXPECT_EQ(b.GetScanline(4), b.GetRowMemory());
        EXPECT_EQ(b.GetScanline(0), b.GetRowMemory() + 4 * b.GetRowLen());
        EXPECT_EQ(b.GetScanline(5), nullptr);
        EXPECT_EQ(b.GetScanline(-1), nullptr);
        Paint(b);
        EXPECT_TRUE(Painted(b));
    }
}

TEST_F(BitmapTest, ThresholdChoosesTheStorage) {
    TRDBitmap b;
    b.FileThreshold = 0;
    ASSERT_TRUE(b.Allocate(3, 2, rd24RGB));
    EXPECT_EQ(b.GetLocation(), rdFile);
    EXPECT_TRUE(b.GetFileStore()->IsAllocated());

    // Far above the size a file bitmap comes back to memory.
    b.FileThreshold = 1 << 30;
    ASSERT_TRUE(b.Allocate(4, 2, rd24RGB));
    EXPECT_EQ(b.GetLocation(), rdMemory);
    EXPECT_FALSE(b.GetFileStore()->IsAllocated());

    // A size equal to the threshold keeps the location, either way.
    b.FileThreshold = 24; // 4 x 2 rd24RGB = 2 rows of 12
    ASSERT_TRUE(b.Allocate(4, 2, rd8g) && b.Allocate(4, 2, rd24RGB));
    EXPECT_EQ(b.GetLocation(), rdMemory);
    b.FileThreshold = 0;
    ASSERT_TRUE(b.Allocate(4, 1, rd24RGB));
    EXPECT_EQ(b.GetLocation(), rdFile);
    b.FileThreshold = 24;
    ASSERT_TRUE(b.Allocate(4, 2, rd24RGB));
    EXPECT_EQ(b.GetLocation(), rdFile);

    // The library setting and an unknown memory size decide a new bitmap's threshold.
    RDFileThresholdSetting = 1234;
    EXPECT_EQ(TRDBitmap().FileThreshold, 1234);
    RDFileThresholdSetting = -1;
    RDStorageTestHooks.MemoryStatus = UnknownMemory;
    EXPECT_EQ(TRDBitmap().FileThreshold, 32 * 1024 * 1024);
}

TEST_F(BitmapTest, FileRowsAreMappedOneAtATime) {
    TRDBitmap b;
    b.FileThreshold = 0;
    ASSERT_TRUE(b.Allocate(10, 6, rd24RGB));
    ASSERT_EQ(b.GetLocation(), rdFile);
    Paint(b);
    EXPECT_TRUE(Painted(b));

    // A locked row stays valid while other rows come and go.
    uint8_t* locked = b.LockScanline(2);
    locked[0] = 0xEE;
    b.GetScanline(0)[0] = 0xDD;
    b.GetScanline(1);
    locked[1] = 0xEF;
    b.UnlockScanline(2);
    b.UnlockScanline(2); // not locked any more: nothing
    EXPECT_EQ(b.GetScanline(2)[0], 0xEE);
    EXPECT_EQ(b.GetScanline(2)[1], 0xEF);
    EXPECT_EQ(b.GetScanline(0)[0], 0xDD);

    // A row read under read-only access is not written back.
    {
        TRDAccessModeScope readOnly(&b, rdaRead);
        b.GetScanline(3)[0] = 0x01;
        b.GetScanline(4);
    }
    EXPECT_EQ(b.GetScanline(3)[0], uint8_t(3 * 31));

    // Rows lie top-down in the file.
    b.ReleaseMappedRows();
    auto* raw = static_cast<uint8_t*>(b.GetFileStore()->Map(rdaRead, 5 * b.GetRowLen(), b.GetRowLen()));
    EXPECT_EQ(raw[1], uint8_t(5 * 31 + 7));
    b.GetFileStore()->UnMap(raw);

    // The temporary file leaves nothing behind.
    b.FreeImage(true);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// A process killed while a bitmap's rows live in a temporary file leaves no
// file behind: the file has no name on the disk once it is open.
TEST_F(BitmapTest, AKilledProcessLeavesNoTemporaryFile) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        TRDBitmap b;
        b.FileThreshold = 0;
        const bool inFile = b.Allocate(2000, 2000, rd24RGB) && b.GetLocation() == rdFile;
        if (inFile) std::memset(b.GetScanline(1999), 0x5A, size_t(b.GetRowLen()));
        const char word = inFile ? 'F' : 'M';
        if (::write(ready[1], &word, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char word = 0;
    const ssize_t got = ::read(ready[0], &word, 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(got, 1);
    EXPECT_EQ(word, 'F');
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(BitmapTest, HeapExhaustedSplitsIntoFragments) {
    RDStorageTestHooks.FailAllocation = RefuseLarge;

    // Small images take four fragments at once: the first try is not size-tested.
    gRefuseAbove = 1000;
    TRDBitmap small;
    ASSERT_TRUE(small.Allocate(100, 30, rd8g));
    EXPECT_EQ(small.GetLocation(), rdMemory);
    EXPECT_EQ(small.GetFragmentCount(), 4);
    EXPECT_EQ(small.GetRowsPerFragment(), 8);
    EXPECT_EQ(small.GetScanline(1), small.GetScanline(0) + small.GetRowLen()); // top-down
    Paint(small);
    EXPECT_TRUE(Painted(small));

    // 10000 x 4000 rd24RGB = 120 MB: no block, no quarters of 30 MB, eighths of 15 MB.
    gRefuseAbove = 20'000'000;
    TRDBitmap big;
    ASSERT_TRUE(big.Allocate(10000, 4000, rd24RGB));
    EXPECT_EQ(big.GetLocation(), rdMemory);
    EXPECT_EQ(big.GetFragmentCount(), 8);
    EXPECT_EQ(big.GetRowsPerFragment(), 500);
    for (int y : {0, 499, 500, 3999}) big.GetScanline(y)[29999] = uint8_t(y);
    for (int y : {0, 499, 500, 3999}) EXPECT_EQ(big.GetScanline(y)[29999], uint8_t(y));

    // Sixteenths would be under 10 MiB: not tried; the rows go to a file instead.
    gRefuseAbove = 12'000'000;
    ASSERT_TRUE(big.Allocate(10000, 4000, rd8g) && big.Allocate(10000, 4000, rd24RGB));
    EXPECT_EQ(big.GetLocation(), rdFile);
    EXPECT_EQ(big.GetFragmentCount(), 0);

    // Without the file fallback the allocation fails and leaves 0 x 0.
    RDFileFallbackSetting = false;
    TRDBitmap none;
    EXPECT_FALSE(none.Allocate(10000, 4000, rd24RGB));
    EXPECT_TRUE(none.IsEmpty());

    // Without fragments the file comes at once; without a usable folder nothing is left.
    RDFileFallbackSetting = true;
    RDFragmentsSetting = false;
    gRefuseAbove = 1000;
    TRDBitmap direct;
    ASSERT_TRUE(direct.Allocate(100, 30, rd8g));
    EXPECT_EQ(direct.GetLocation(), rdFile);
    RDTempFolderSetting = dir / "missing";
    TRDBitmap lost;
    EXPECT_FALSE(lost.Allocate(100, 30, rd8g));
    EXPECT_EQ(lost.GetWidth(), 0);
}

TEST_F(BitmapTest, Palette) {
    TRDBitmap b(4, 4, rd8p);
    ASSERT_EQ(b.GetPaletteLen(), 256);
    b.SetPaletteColor(7, TRGB{1, 2, 3});
    b.SetPaletteColor(256, TRGB{9, 9, 9}); // ignored
    b.SetPaletteColor(-1, TRGB{9, 9, 9});
    TRGB c{50, 60, 70};
    b.GetPaletteColor(256, c);
    EXPECT_EQ(c, (TRGB{50, 60, 70}));
    b.GetPaletteColor(7, c);
    EXPECT_EQ(c, (TRGB{1, 2, 3}));

    TRDBitmap rgb(2, 2, rd24RGB);
    rgb.ColorsUsed = 16;
    b.ColorsUsed = 77;
    b.CopyPaletteTo(&rgb);
    EXPECT_EQ(rgb.GetPaletteLen(), 256);
    EXPECT_EQ(rgb.ColorsUsed, 77);
    rgb.GetPaletteColor(7, c);
    EXPECT_EQ(c, (TRGB{1, 2, 3}));
    TRDBitmap grey(2, 2, rd8g);
    grey.CopyPaletteTo(&rgb);
    EXPECT_EQ(rgb.GetPaletteLen(), 0);
    EXPECT_EQ(rgb.ColorsUsed, 256);
}

TEST_F(BitmapTest, AlphaCreateMergeRemove) {
    TRDBitmap b(3, 2, rd24RGB);
    EXPECT_FALSE(b.HasAlphaChannel());
    TRDBitmap* a = b.GetAlphaChannel();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetPixelFormat(), rd8g);
    EXPECT_EQ(a->GetWidth(), 3);
    EXPECT_TRUE(a->IsAlphaChannel);
    EXPECT_TRUE(a->FullFlag);
    EXPECT_EQ(a->GetScanline(1)[2], 255);
    EXPECT_EQ(a->GetAlphaChannel(), nullptr);
    EXPECT_EQ(b.GetAlphaChannel(), a);

    // Opaque keeps the colour, transparent gives the background, half blends evenly.
    struct Case {
        uint8_t Alpha, Colour;
        TColor Background;
        uint8_t Expected;
    };
    const Case cases[] = {
        {255, 200, 0, 200}, {255, 1, 0, 1},    {0, 200, 0, 0},          {0, 200, 0xFFFFFF, 255},
        {128, 200, 0, 100}, {128, 101, 0, 51}, {128, 0, 0xFFFFFF, 127}, {64, 255, 0xFFFFFF, 255},
    };
    for (const auto& c : cases) {
        TRDBitmap img(1, 1, rd24RGB);
        std::memset(img.GetScanline(0), c.Colour, 3);
        img.GetAlphaChannel()->GetScanline(0)[0] = c.Alpha;
        img.RemoveAlphaChannel(true, c.Background);
        EXPECT_FALSE(img.HasAlphaChannel());
        EXPECT_EQ(img.GetScanline(0)[0], c.Expected) << int(c.Alpha) << " " << int(c.Colour);
    }
    // Each channel blends with its own background byte.
    TRDBitmap img(1, 1, rd24RGB);
    std::memset(img.GetScanline(0), 0, 3);
    img.GetAlphaChannel()->GetScanline(0)[0] = 0;
    img.RemoveAlphaChannel(true, 0x0000FF); // red
    EXPECT_EQ(img.GetScanline(0)[2], 255);
    EXPECT_EQ(img.GetScanline(0)[0], 0);

    // Without merging the pixels stay; attaching hands back the previous channel.
    b.GetAlphaChannel()->GetScanline(0)[0] = 0;
    auto own = TRDBitmap::CreateAlpha(3, 2, rdMemory);
    TRDBitmap* ownPtr = own.get();
    auto previous = b.AttachAlphaChannel(std::move(own));
    EXPECT_EQ(previous.get(), a);
    EXPECT_EQ(b.GetAlphaChannel(), ownPtr);
    b.RemoveAlphaChannel(false, 0);
    EXPECT_FALSE(b.HasAlphaChannel());

    // Class-library storage asks for a memory alpha channel.
    auto alpha = TRDBitmap::CreateAlpha(2, 2, rdTBitmap);
    EXPECT_EQ(alpha->GetLocation(), rdMemory);

    a->SyncFull();
    EXPECT_FALSE(a->FullFlag);
    std::memset(a->GetScanline(0), 255, 3);
    a->SyncFull();
    EXPECT_TRUE(a->FullFlag);
}

TEST_F(BitmapTest, WholeImageTests) {
    TRDBitmap b(3, 2, rd24RGB);
    for (int y = 0; y < 2; ++y) std::memset(b.GetScanline(y), 0, size_t(b.GetRowLen()));
    EXPECT_TRUE(b.IsAllZero());
    EXPECT_TRUE(b.IsGrayScale());
    b.GetScanline(0)[b.GetRowLen() - 1] = 9; // padding is not looked at
    EXPECT_TRUE(b.IsAllZero());
    b.GetScanline(1)[4] = 9;
    EXPECT_FALSE(b.IsAllZero());
    EXPECT_FALSE(b.IsGrayScale());

    TRDBitmap pal(2, 2, rd8p);
    for (int i = 0; i < 256; ++i) pal.SetPaletteColor(i, TRGB{uint8_t(i), uint8_t(i), uint8_t(i)});
    EXPECT_TRUE(pal.IsGrayScale());
    pal.SetPaletteColor(200, TRGB{1, 2, 3}); // unused by any pixel, still counts
    EXPECT_FALSE(pal.IsGrayScale());

    TRDBitmap deep(1, 1, rdRGB48);
    const uint16_t grey[3] = {300, 300, 300};
    std::memcpy(deep.GetScanline(0), grey, 6);
    EXPECT_TRUE(deep.IsGrayScale());
    deep.GetScanline(0)[5] = 0;
    EXPECT_FALSE(deep.IsGrayScale());
    TRDBitmap g16(2, 2, rd16g);
    g16.GetScanline(0)[0] = 1;
    EXPECT_TRUE(g16.IsGrayScale());
}

TEST_F(BitmapTest, AssignBetweenStorages) {
    // Source and destination storage: memory (large threshold) or file (threshold 0).
    for (bool srcFile : {false, true}) {
        for (bool dstFile : {false, true}) {
            SCOPED_TRACE(testing::Message() << "from " << srcFile << " to " << dstFile);
            TRDBitmap src;
            src.FileThreshold = srcFile ? 0 : 1 << 30;
            src.SetBitAlignment(16);
            ASSERT_TRUE(src.Allocate(13, 9, rd8p));
            Paint(src, 5);
            src.SetPaletteColor(3, TRGB{4, 5, 6});
            src.MonoMethod = 0;
            TRDBitmap* sa = src.GetAlphaChannel();
            sa->GetScanline(8)[12] = 17;

            TRDBitmap dst;
            dst.FileThreshold = dstFile ? 0 : 1 << 30;
            ASSERT_TRUE(dst.Allocate(2, 2, rd24RGB));
            dst.Assign(&src);
            EXPECT_EQ(dst.GetLocation(), dstFile ? rdFile : rdMemory);
            EXPECT_EQ(dst.GetWidth(), 13);
            EXPECT_EQ(dst.GetPixelFormat(), rd8p);
            EXPECT_EQ(dst.GetBitAlignment(), 16);
            EXPECT_EQ(dst.GetRowLen(), src.GetRowLen());
            EXPECT_EQ(dst.MonoMethod, 0);
            EXPECT_TRUE(Painted(dst, 5));
            TRGB c;
            dst.GetPaletteColor(3, c);
            EXPECT_EQ(c, (TRGB{4, 5, 6}));
            ASSERT_TRUE(dst.HasAlphaChannel());
            EXPECT_EQ(dst.GetAlphaChannel()->GetScanline(8)[12], 17);
            EXPECT_EQ(dst.GetAlphaChannel()->GetScanline(0)[0], 255);

            // AssignImage: pixels and palette, not the alignment, and the own alpha stays.
            TRDBitmap img;
            img.FileThreshold = dst.FileThreshold;
            ASSERT_TRUE(img.Allocate(1, 1, rd8g));
            TRDBitmap* ownAlpha = img.GetAlphaChannel();
            img.AssignImage(&src);
            EXPECT_EQ(img.GetBitAlignment(), 32);
            EXPECT_EQ(img.GetRowLen(), 16);
            EXPECT_TRUE(Painted(img, 5));
            EXPECT_EQ(img.GetAlphaChannel(), ownAlpha);
            EXPECT_EQ(ownAlpha->GetWidth(), 1);
            EXPECT_EQ(img.GetPaletteLen(), 256);
        }
    }
    // An empty source leaves AssignImage's target as it was; Assign empties it.
    TRDBitmap empty, target(2, 2, rd8g);
    target.AssignImage(&empty);
    EXPECT_EQ(target.GetWidth(), 2);
    target.Assign(&empty);
    EXPECT_TRUE(target.IsEmpty());
    target.Assign(&target); // itself: nothing
}

TEST_F(BitmapTest, LocationAndAlignmentChangesKeepThePixels) {
    TRDBitmap b;
    b.FileThreshold = 1 << 30;
    ASSERT_TRUE(b.Allocate(11, 7, rd8p));
    Paint(b, 9);
    b.SetPaletteColor(250, TRGB{7, 8, 9});
    b.GetAlphaChannel()->GetScanline(6)[10] = 33;

    auto check = [&](TRDLocation where, int rowLen) {
        EXPECT_EQ(b.GetLocation(), where);
        EXPECT_EQ(b.GetRowLen(), rowLen);
        EXPECT_TRUE(Painted(b, 9));
        TRGB c;
        b.GetPaletteColor(250, c);
        EXPECT_EQ(c, (TRGB{7, 8, 9}));
        ASSERT_TRUE(b.HasAlphaChannel());
        EXPECT_EQ(b.GetAlphaChannel()->GetScanline(6)[10], 33);
    };
    b.FileThreshold = 0;
    b.SetLocation(rdFile);
    check(rdFile, 12);
    b.SetBitAlignment(8); // a file bitmap takes the new alignment too
    check(rdFile, 11);
    b.FileThreshold = 1 << 30;
    b.SetLocation(rdMemory);
    check(rdMemory, 11);
    b.SetBitAlignment(32);
    check(rdMemory, 12);
    b.SetLocation(rdTBitmap);
    check(rdTBitmap, 12);
    b.SetLocation(rdMemory);
    check(rdMemory, 12);

    // No room in the new place: the image stays where it was.
    RDStorageTestHooks.FailAllocation = RefuseLarge;
    gRefuseAbove = 10;
    RDTempFolderSetting = dir / "missing";
    b.FileThreshold = 0;
    b.SetLocation(rdFile);
    check(rdMemory, 12);
    b.SetBitAlignment(8);
    check(rdMemory, 12);
}

TEST_F(BitmapTest, TransferLeavesAnEmptyBitmap) {
    TRDBitmap a(4, 3, rd16g), b;
    Paint(a);
    a.GetAlphaChannel();
    a.TransferImageTo(&b);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetPixelFormat(), rdNull);
    EXPECT_FALSE(a.HasAlphaChannel());
    EXPECT_TRUE(a.GetReallocatePending());
    EXPECT_EQ(b.GetWidth(), 4);
    EXPECT_TRUE(b.HasAlphaChannel());
    EXPECT_TRUE(Painted(b));
}

// A load counts its pictures together: the floor and the pixel limit are the
// load's, so many cheap pictures cost what one big one does.
TEST(LoadScope, PicturesOfOneLoadShareTheFloorAndThePixelLimit) {
    const int64_t floor = RDGetDataFloorBytes();
    const int64_t half = floor / 2;
    // Outside a load nothing is held, and each cheap picture passes alone.
    RDLoadHold(floor, 1000);
    EXPECT_EQ(RDLoadHeldBytes(), 0);
    EXPECT_TRUE(RDImageDataAllowed(1000, 0, 1, floor));
    {
        TRDLoadScope load;
        EXPECT_TRUE(RDImageDataAllowed(1000, 0, 1, half)); // data-less, under the floor
        RDLoadHold(half, 10);
        EXPECT_TRUE(RDImageDataAllowed(1000, 0, 1, half)); // exactly at the floor together
        RDLoadHold(half, 10);
        {
            TRDLoadScope inner; // joins the outer load
            EXPECT_EQ(RDLoadHeldBytes(), floor);
            EXPECT_FALSE(RDImageDataAllowed(1000, 0, 1, 1));  // past the floor, no data
            EXPECT_TRUE(RDImageDataAllowed(1000, 500, 1, 1)); // past it, paid by its data
        }
        EXPECT_EQ(RDLoadHeldBytes(), floor);
        // The pixel limit is the load's too.
        const int64_t limit = RDGetMaxImagePixels();
        RDLoadHold(0, limit - 20 - 100);
        EXPECT_TRUE(RDImageSizeAllowed(10, 10));
        EXPECT_FALSE(RDImageSizeAllowed(10, 11));
        EXPECT_TRUE(RDImageSizeAllowedAlone(10, 11)); // on its own it fits
        RDLoadHold(0, INT64_MAX);                     // saturates, never wraps
        EXPECT_FALSE(RDImageSizeAllowed(1, 1));
    }
    EXPECT_EQ(RDLoadHeldBytes(), 0);
    EXPECT_TRUE(RDImageSizeAllowed(10, 11));
    {
        // A trial read lets go of what it held; the load around it keeps its own.
        TRDLoadScope load;
        RDLoadHold(100, 10);
        {
            TRDLoadTrial trial;
            RDLoadHold(floor, 1000);
            EXPECT_EQ(RDLoadHeldBytes(), floor + 100);
        }
        EXPECT_EQ(RDLoadHeldBytes(), 100);
        EXPECT_EQ(RDLoadHeldPixels(), 10);
    }
    TRDLoadScope next; // a new load starts from nothing
    EXPECT_EQ(RDLoadHeldPixels(), 0);
}

} // namespace
} // namespace tess
