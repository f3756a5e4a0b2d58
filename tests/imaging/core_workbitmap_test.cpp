#include "imaging/core/dibbitmap.h"

#include "platform/sys/stream.h"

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
