// Pictures the drawing layer's images decode through the library's readers:
// the picture is held once, in the image itself, beside the reader's rows.

#include "imaging/library/startup.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/sys/stream.h"
#include "tests/support/processfigures.h"
#include "tests/support/sizebombs.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>
#include <malloc.h>

namespace tess {
namespace {

TEST(CanvasDecoder, AReadersPictureIsHeldOnceInTheImage) {
    RDInitialize();
    {
        constexpr uint32_t kSide = 4000;
        const test::bombs::Bytes png = test::bombs::PlainPng(kSide, kSide, true);
        TMemoryStream stream;
        stream.Write(png.data(), int64_t(png.size()));
        stream.SetPosition(0);
        malloc_trim(0);
        test::ResetPeak();
        const int64_t before = test::StatusBytes("VmRSS");
        GpImage* image = nullptr;
        ASSERT_EQ(GdipLoadImageFromStream(&stream, &image), Ok);
        const int64_t peak = test::StatusBytes("VmHWM") - before;
        UINT w = 0, h = 0;
        GdipGetImageWidth(image, &w);
        GdipGetImageHeight(image, &h);
        EXPECT_EQ(w, kSide);
        EXPECT_EQ(h, kSide);
        ARGB c = 0;
        ASSERT_EQ(GdipBitmapGetPixel(image, int(kSide) - 1, int(kSide) - 1, &c), Ok);
        EXPECT_EQ(c, 0xFF000000u);
        GdipDisposeImage(image);
        // The reader's 24-bit rows and the image's 32-bit ones, with room for
        // the codec's buffers: a second full copy would pass it.
        // (The sanitizers' allocator keeps what a load frees for a while.)
        const int64_t pixels = int64_t(kSide) * kSide;
        if (!test::kSanitized)
            EXPECT_LE(peak, pixels * 17 / 2 + (int64_t(16) << 20)) << peak / pixels << " bytes a pixel";
    }
    RDFinalize();
}

} // namespace
} // namespace tess
