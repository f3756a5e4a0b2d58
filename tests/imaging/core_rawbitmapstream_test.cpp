#include "imaging/core/rawbitmapstream.h"

#include "imaging/core/streams.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace tess {
namespace {

// A stream that cannot tell its size, as a decompressing stream cannot.
class TUnsizedStream : public TStream {
public:
    explicit TUnsizedStream(std::vector<uint8_t> Data) : FData(std::move(Data)) {}
    int64_t Read(void* Buffer, int64_t Count) override {
        int64_t n = std::clamp<int64_t>(int64_t(FData.size()) - FPos, 0, Count);
        if (n > 0) std::memcpy(Buffer, FData.data() + FPos, size_t(n));
        FPos += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t, TSeekOrigin) override { return FPos; }

private:
    std::vector<uint8_t> FData;
    int64_t FPos = 0;
};

std::vector<uint8_t> Save(TRDBitmap& B) {
    TMemoryStream s;
    B.SaveRawToStream(nullptr, &s);
    auto* p = static_cast<const uint8_t*>(s.GetMemory());
    return {p, p + s.GetSize()};
}

void TwoByTwo(TRDBitmap& b) {
    b.Allocate(2, 2, rd24RGB);
    const uint8_t rows[2][8] = {{1, 2, 3, 4, 5, 6, 0, 0}, {7, 8, 9, 10, 11, 12, 0, 0}};
    for (int y = 0; y < 2; ++y) std::memcpy(b.GetScanline(y), rows[y], 8);
    b.BlackLevel = 1.0;
    b.WhiteLevel = 2.0;
    b.ChannelOffsets[0] = 1;
    b.ChannelOffsets[1] = -1;
    b.ChannelOffsetsOn = true;
    b.DisplayContrast = -5;
}

TEST(RawBitmap, GoldenBytes) {
    TRDBitmap b;
    TwoByTwo(b);
    const std::vector<uint8_t> expected = {
        'T',  'R',  'D',  'B',  'I',  'T',  'M',  'A',  'P', 'R', 'A', 'W',               // signature
        0,    0,    0,    0,                                                              // version
        0,    0,    0,    0,                                                              // palette entries
        2,    0,    0,    0,    2,    0,    0,    0,                                      // width, height
        5,    0,                                                                          // rd24RGB, not full
        0,    1,    0,    0,                                                              // colours used 256
        0,    0,    0,    0,    0,    0,    0xF0, 0x3F,                                   // black level 1.0
        0,    0,    0,    0,    0,    0,    0,    0x40,                                   // white level 2.0
        1,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0,   0,   0,   0,   0,  0,  0, 0, // channel offsets
        1,                                                                                // offsets on
        0xFB, 0xFF, 0xFF, 0xFF,                                                           // contrast -5
        32,   0,    0,    0,                                                              // alignment
        1,    2,    3,    4,    5,    6,    0,    0,    7,   8,   9,   10,  11, 12, 0, 0, // rows, top first
        0,                                                                                // no alpha
    };
    EXPECT_EQ(Save(b), expected);
    EXPECT_EQ(expected.size(), 92u);

    // Into memory the same bytes.
    std::vector<uint8_t> mem(92, 0xCC);
    b.SaveRawToStream(mem.data(), nullptr);
    EXPECT_EQ(mem, expected);

    // The alpha channel adds its flag's worth of rows (2 of 4 bytes) and its full flag.
    b.GetAlphaChannel()->GetScanline(1)[1] = 9;
    auto withAlpha = Save(b);
    ASSERT_EQ(withAlpha.size(), 101u);
    EXPECT_EQ(withAlpha[91], 1);
    EXPECT_EQ(std::vector<uint8_t>(withAlpha.begin() + 92, withAlpha.end()),
              (std::vector<uint8_t>{255, 255, 255, 255, 255, 9, 255, 255, 1}));
}

TEST(RawBitmap, RoundTripsKeepEverything) {
    struct Case {
        TRDPixelFormat Format;
        int Alignment;
        bool FileStorage, Alpha;
    };
    const Case cases[] = {
        {rd24RGB, 32, false, true}, {rd8p, 32, false, false}, {rd1g, 8, false, false},
        {rdRGB48, 16, true, true},  {rd32f, 32, true, false}, {rd24RGB, 8, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Format) << " align " << c.Alignment << " file " << c.FileStorage);
        TRDBitmap b;
        b.SetBitAlignment(c.Alignment);
        ASSERT_TRUE(b.Allocate(5, 3, c.Format));
        for (int y = 0; y < 3; ++y)
            for (int i = 0; i < b.GetRowLen(); ++i) b.GetScanline(y)[i] = uint8_t(y * 40 + i);
        if (c.Format == rd8p) {
            for (int i = 0; i < 256; ++i) b.SetPaletteColor(i, TRGB{uint8_t(i), uint8_t(255 - i), 7});
            b.ColorsUsed = 99;
        }
        if (c.Alpha) b.GetAlphaChannel()->GetScanline(2)[4] = 77;
        b.BlackLevel = 0.1;
        b.WhiteLevel = std::nan("7");
        b.ChannelOffsets[3] = -1000;
        b.FullFlag = true;
        auto bytes = Save(b);

        TRDBitmap back;
        if (c.FileStorage) back.FileThreshold = 0;
        TRDMemStream in(bytes.data(), int64_t(bytes.size()));
        ASSERT_TRUE(back.LoadRawFromStream(nullptr, &in));
        EXPECT_EQ(in.GetPosition(), int64_t(bytes.size()));
        EXPECT_EQ(back.GetLocation(), c.FileStorage ? rdFile : rdMemory);
        EXPECT_EQ(back.GetRowLen(), b.GetRowLen());
        EXPECT_EQ(back.GetBitAlignment(), c.Alignment);
        EXPECT_EQ(std::memcmp(&back.BlackLevel, &b.BlackLevel, 8), 0);
        EXPECT_EQ(std::memcmp(&back.WhiteLevel, &b.WhiteLevel, 8), 0);
        EXPECT_EQ(back.ChannelOffsets[3], -1000);
        EXPECT_TRUE(back.FullFlag);
        EXPECT_EQ(back.ColorsUsed, b.ColorsUsed);
        EXPECT_EQ(back.HasAlphaChannel(), c.Alpha);
        EXPECT_EQ(Save(back), bytes);

        // From memory as from a stream.
        TRDBitmap fromMemory;
        ASSERT_TRUE(fromMemory.LoadRawFromStream(bytes.data(), nullptr));
        EXPECT_EQ(Save(fromMemory), bytes);
    }
    // An empty bitmap makes a record that reads back as empty.
    TRDBitmap empty, target(3, 3, rd8g);
    auto bytes = Save(empty);
    EXPECT_EQ(bytes.size(), 76u);
    TRDMemStream in(bytes.data(), int64_t(bytes.size()));
    EXPECT_TRUE(target.LoadRawFromStream(nullptr, &in));
    EXPECT_TRUE(target.IsEmpty());
}

TEST(RawBitmap, AlignmentOfTheRecordAppliesToAMemoryBitmap) {
    TRDBitmap b;
    b.SetBitAlignment(8);
    ASSERT_TRUE(b.Allocate(3, 2, rd24RGB));
    auto bytes = Save(b);
    TRDBitmap target(10, 10, rd24RGB); // already in memory, 32-bit rows
    TRDMemStream in(bytes.data(), int64_t(bytes.size()));
    ASSERT_TRUE(target.LoadRawFromStream(nullptr, &in));
    EXPECT_EQ(target.GetRowLen(), 9);
}

TEST(RawBitmap, WrongSignatureOrVersionLeavesTheBitmap) {
    TRDBitmap source;
    TwoByTwo(source);
    auto good = Save(source);
    auto badSig = good;
    badSig[11] = 'X';
    auto badVersion = good;
    badVersion[15] = 0x80;
    for (const auto& bytes : {badSig, badVersion}) {
        TRDBitmap target(4, 4, rd8g);
        target.GetScanline(0)[0] = 42;
        TRDMemStream in(bytes.data(), int64_t(bytes.size()));
        EXPECT_FALSE(target.LoadRawFromStream(nullptr, &in));
        EXPECT_EQ(target.GetWidth(), 4);
        EXPECT_EQ(target.GetScanline(0)[0], 42);
    }
    TRDBitmap target;
    TRDMemStream in(badSig.data(), int64_t(badSig.size()));
    target.LoadRawFromStream(nullptr, &in);
    EXPECT_EQ(in.GetPosition(), 12); // the signature stays consumed
}

TEST(RawBitmap, TruncatedRecordsAreRejected) {
    TRDBitmap source;
    TwoByTwo(source);
    source.GetAlphaChannel();
    auto good = Save(source);
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + ptrdiff_t(n));
        TRDBitmap sized, unsized;
        TRDMemStream in(cut.data(), int64_t(cut.size()));
        EXPECT_FALSE(sized.LoadRawFromStream(nullptr, &in)) << n;
        TUnsizedStream raw(cut);
        EXPECT_FALSE(unsized.LoadRawFromStream(nullptr, &raw)) << n;
        EXPECT_TRUE(unsized.IsEmpty()) << n;
    }
}

TEST(RawBitmap, DamagedHeadersAreRejected) {
    TRDBitmap source;
    TwoByTwo(source);
    auto good = Save(source);
    auto patch = [&](size_t At, std::vector<uint8_t> Bytes) {
        auto b = good;
        std::copy(Bytes.begin(), Bytes.end(), b.begin() + ptrdiff_t(At));
        return b;
    };
    const std::vector<std::vector<uint8_t>> damaged = {
        patch(16, {0x01, 0x01, 0, 0}),       // 257 palette entries
        patch(16, {0xFF, 0xFF, 0xFF, 0xFF}), // -1 palette entries
        patch(20, {0xFF, 0xFF, 0xFF, 0xFF}), // width -1
        patch(24, {0, 0, 0, 0x80}),          // height negative
        patch(28, {11}),                     // no such pixel format
        patch(71, {0, 0, 0, 0}),             // alignment 0
        patch(71, {7, 0, 0, 0}),             // alignment not whole bytes
        patch(20, {0xFF, 0xFF, 0xFF, 0x7F}), // rows of more than 2 GB
        patch(24, {0x00, 0x00, 0x10, 0x00}), // a million rows the stream does not hold
    };
    for (size_t i = 0; i < damaged.size(); ++i) {
        TRDBitmap target(2, 2, rd8g);
        TRDMemStream in(damaged[i].data(), int64_t(damaged[i].size()));
        EXPECT_FALSE(target.LoadRawFromStream(nullptr, &in)) << i;
        EXPECT_EQ(target.GetWidth(), 2) << i; // checked before the bitmap is touched
    }
    // 60000 x 60000 from a stream that cannot tell its size: the pixel limit stops it.
    TRDBitmap target(2, 2, rd8g);
    TUnsizedStream raw(patch(20, {0x60, 0xEA, 0, 0, 0x60, 0xEA, 0, 0}));
    EXPECT_FALSE(target.LoadRawFromStream(nullptr, &raw));
    EXPECT_EQ(target.GetWidth(), 2);
}

} // namespace
} // namespace tess
