#include "imaging/core/bitmap.h"
#include "imaging/core/rotate.h"
#include "imaging/core/streams.h"
#include "imaging/core/tiffhandler.h"

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

// A 3 x 2 image whose every pixel is distinct: value 10 * row + column + 1.
constexpr int W = 3, H = 2;
uint8_t Stored(int X, int Y) { return uint8_t(10 * Y + X + 1); }

// Where stored pixel (X, Y) belongs on screen, from the EXIF definition of each
// orientation value (which visual side stored row 0 and column 0 are).
void Displayed(int Orientation, int X, int Y, int& DX, int& DY) {
    switch (Orientation) {
    case 2: DX = W - 1 - X, DY = Y; break;         // row 0 top, column 0 right
    case 3: DX = W - 1 - X, DY = H - 1 - Y; break; // row 0 bottom, column 0 right
    case 4: DX = X, DY = H - 1 - Y; break;         // row 0 bottom, column 0 left
    case 5: DX = Y, DY = X; break;                 // row 0 left, column 0 top
    case 6: DX = H - 1 - Y, DY = X; break;         // row 0 right, column 0 top
    case 7: DX = H - 1 - Y, DY = W - 1 - X; break; // row 0 right, column 0 bottom
    case 8: DX = Y, DY = W - 1 - X; break;         // row 0 left, column 0 bottom
    default: DX = X, DY = Y; break;                // row 0 top, column 0 left
    }
}

void Fill(TRDBitmap& B) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            switch (B.GetPixelFormat()) {
            case rd8g: B.SetPixel8(x, y, Stored(x, y)); break;
            case rd24RGB: B.SetPixel24(x, y, TRGB{Stored(x, y), 0, uint8_t(255 - Stored(x, y))}); break;
            case rd1g: B.GetScanline(y)[0] = uint8_t(y == 0 ? 0x80 : 0x20); break; // (0,0) and (2,1) white
            default: break;
            }
        }
}

TEST(EXIFOrientationTest, EveryOrientationComesOutUpright) {
    for (int o = 0; o <= 9; ++o) {
        for (TRDPixelFormat f : {rd8g, rd24RGB, rd1g}) {
            SCOPED_TRACE(::testing::Message() << "orientation " << o << " format " << int(f));
            TRDBitmap b(W, H, f);
            Fill(b);
            TRDBitmap* alpha = b.GetAlphaChannel();
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) alpha->SetPixel8(x, y, Stored(x, y));
            RDApplyEXIFOrientation(&b, o);
            bool turned = o >= 5 && o <= 8;
            ASSERT_EQ(b.GetWidth(), turned ? H : W);
            ASSERT_EQ(b.GetHeight(), turned ? W : H);
            ASSERT_EQ(b.GetPixelFormat(), f);
            ASSERT_EQ(b.GetAlphaChannel()->GetWidth(), b.GetWidth());
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    int dx, dy;
                    Displayed(o, x, y, dx, dy);
                    EXPECT_EQ(b.GetAlphaChannel()->GetPixel8(dx, dy), Stored(x, y));
                    switch (f) {
                    case rd8g: EXPECT_EQ(b.GetPixel8(dx, dy), Stored(x, y)); break;
                    case rd24RGB:
                        EXPECT_EQ(b.GetPixel24(dx, dy), (TRGB{Stored(x, y), 0, uint8_t(255 - Stored(x, y))}));
                        break;
                    default: {
                        bool white = (x == 0 && y == 0) || (x == 2 && y == 1);
                        EXPECT_EQ(b.GetPixelRGB(dx, dy).R, white ? 255 : 0) << x << "," << y;
                    }
                    }
                }
        }
    }
}

TEST(EXIFOrientationTest, QuarterTurnsUndoEachOther) {
    TRDBitmap b(5, 3, rd8p);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) b.SetPixel8(x, y, uint8_t(x * 3 + y));
    b.SetPaletteColor(7, TRGB{1, 2, 3});
    RDRotateBitmap90(&b, true);
    EXPECT_EQ(b.GetPixel8(2, 0), 0); // top-left went to the top-right
    RDRotateBitmap90(&b, false);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(b.GetPixel8(x, y), x * 3 + y);
    TRGB c;
    b.GetPaletteColor(7, c);
    EXPECT_EQ(c, (TRGB{1, 2, 3}));
    RDApplyEXIFOrientation(nullptr, 6); // nothing to turn
}

TEST(EXIFOrientationTest, FileBackedBitmapsTurnToo) {
    test::TempDir dir;
    RDTempFolderSetting = dir.Path();
    RDFileThresholdSetting = 0;
    TRDBitmap b(4, 3, rd8g);
    ASSERT_EQ(b.GetLocation(), rdFile);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) b.GetScanline(y)[x] = uint8_t(x * 3 + y);
    RDApplyEXIFOrientation(&b, 8);
    RDFileThresholdSetting = -1;
    RDTempFolderSetting.clear();
    ASSERT_EQ(b.GetWidth(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(b.GetScanline(3 - x)[y], x * 3 + y);
}

} // namespace
} // namespace tess
