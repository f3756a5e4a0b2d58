#include "imaging/core/dibbitmap.h"

#include "platform/sys/stream.h"

#include <cstring>

#include <gtest/gtest.h>

#include <algorithm>

namespace tess {
namespace {

// A stream that takes at most Limit bytes in all.
class TShortStream : public TMemoryStream {
public:
    explicit TShortStream(int64_t Limit) : FLeft(Limit) {}
    int64_t Write(const void* Buffer, int64_t Count) override {
        int64_t n = std::min(Count, FLeft);
        FLeft -= n;
        return TMemoryStream::Write(Buffer, n);
    }

private:
    int64_t FLeft;
};

TEST(DibBitmap, AllocationRulesAndRowLayout) {
    TRDDibbitmap dib;
    EXPECT_FALSE(dib.Allocate(100, 50, rd8g));
    EXPECT_EQ(dib.Bits, nullptr);
    EXPECT_EQ(dib.GetPixelFormat(), rdNull);
    ASSERT_TRUE(dib.Allocate(100, 50, rd24RGB));
    EXPECT_EQ(dib.GetRowLen(), 300);
    EXPECT_EQ(dib.GetPixelFormat(), rd24RGB);
    EXPECT_EQ(dib.GetScanline(49), dib.Bits);
    EXPECT_EQ(dib.GetScanline(0), dib.Bits + 300 * 49);

    // A zero width is refused and the existing section stays.
    uint8_t* bits = dib.Bits;
    EXPECT_FALSE(dib.AllocateBits(0, 10, 24));
    EXPECT_EQ(dib.Bits, bits);
    EXPECT_EQ(dib.GetWidth(), 100);

    ASSERT_TRUE(dib.Allocate(33, 2, rd1g));
    EXPECT_EQ(dib.GetRowLen(), 8);
    EXPECT_EQ(dib.GetPixelFormat(), rd1g);
    EXPECT_EQ(dib.GetPaletteLen(), 0);
    TRGB c{1, 2, 3};
    dib.GetPaletteColor(1, c);
    EXPECT_EQ(c.R + c.G + c.B, 0);

    dib.FreeBits();
    EXPECT_EQ(dib.Bits, nullptr);
    EXPECT_EQ(dib.DC, nullptr);
    EXPECT_EQ(dib.GetWidth(), 0);
}

// GDI drawing on the container's context lands in the rows the library reads.
TEST(DibBitmap, GdiDrawsIntoTheRows) {
    TRDDibbitmap dib;
    ASSERT_TRUE(dib.Allocate(8, 4, rd24RGB));
    std::memset(dib.Bits, 0, size_t(dib.RowLength) * 4);
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    RECT r{2, 1, 4, 2}; // pixels (2,1) and (3,1)
    FillRect(dib.DC, &r, brush);
    DeleteObject(brush);
    uint8_t* row = dib.GetScanline(1);
    EXPECT_EQ(row[6], 30); // blue, green, red
    EXPECT_EQ(row[7], 20);
    EXPECT_EQ(row[8], 10);
    EXPECT_EQ(row[9 + 2], 10);
    EXPECT_EQ(row[12], 0);
    EXPECT_EQ(dib.GetScanline(0)[6], 0);
}

TEST(DibBitmap, AssignCopiesOnlyAnotherDibBitmap) {
    TRDDibbitmap a, b;
    ASSERT_TRUE(a.Allocate(5, 3, rd24RGB));
    for (int i = 0; i < a.RowLength * 3; ++i) a.Bits[i] = uint8_t(i);
    b.Assign(&a);
    ASSERT_EQ(b.GetWidth(), 5);
    EXPECT_EQ(std::memcmp(a.Bits, b.Bits, size_t(a.RowLength) * 3), 0);
    EXPECT_NE(a.Bits, b.Bits);

    TRDBitmap other(4, 4, rd24RGB);
    b.Assign(&other);
    EXPECT_EQ(b.GetWidth(), 5);
}

TEST(WorkBitmap, AllocatesOnlyForRealSizes) {
    TRDWorkBitmap none(0, 10, 24);
    EXPECT_EQ(none.Bits, nullptr);
    none.Allocate(0, 10, 24);
    EXPECT_EQ(none.Bits, nullptr);
    EXPECT_EQ(none.Height, 0);

    TRDWorkBitmap w(5, 3, 24);
    ASSERT_NE(w.Bits, nullptr);
    EXPECT_EQ(w.RowLength, 16);
    EXPECT_EQ(w.GetScanline(2), w.Bits);
    EXPECT_EQ(w.GetScanline(0), w.Bits + 32);
    uint8_t* bits = w.Bits;
    w.Allocate(5, 3, 24); // unchanged: the same buffer
    EXPECT_EQ(w.Bits, bits);
    w.Allocate(33, 2, 1);
    EXPECT_EQ(w.RowLength, 8);
    w.GetScanline(0)[7] = 1;
    w.Allocate(2000, 1000, 8); // beyond 1 MiB
    ASSERT_NE(w.Bits, nullptr);
    w.GetScanline(999)[1999] = 1;
    w.FreeBits();
    EXPECT_EQ(w.Bits, nullptr);
    EXPECT_EQ(w.Width, 0);
}

TEST(SafeStreamWrite, ShortWriteSetsTheFlagForGood) {
    TShortStream s(6);
    bool aborting = false;
    const uint8_t data[10] = {};
    SafeStreamWrite(&s, aborting, data, 4);
    EXPECT_FALSE(aborting);
    SafeStreamWrite(&s, aborting, data, 10);
    EXPECT_TRUE(aborting);
    TMemoryStream fine;
    SafeStreamWrite(&fine, aborting, data, 10);
    EXPECT_TRUE(aborting);
}

TEST(MMX, ReportedOnThisProcessor) {
#if defined(__x86_64__)
    EXPECT_TRUE(RDMMXSupported()); // every 64-bit x86 processor has it
#else
    (void)RDMMXSupported();
#endif
}

} // namespace
} // namespace tess
