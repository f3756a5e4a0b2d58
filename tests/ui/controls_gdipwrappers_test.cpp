// The GDI+ wrapper classes' rules: kept status, null handles, guards, allocation.

#include "ui/controls/gdipwrappers.h"

#include "imaging/core/canvas.h"
#include "imaging/library/startup.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/stream.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

namespace tess {
namespace {
using namespace tess::test;

class GdipWrappers : public ::testing::Test {
protected:
    void SetUp() override {
        KitGDIPInitialize();
        KitSmoothGDIPInitialize();
    }
    void TearDown() override {
        KitSmoothGDIPFinalize();
        KitGDIPFinalize();
    }
    std::vector<uint32_t> Px = std::vector<uint32_t>(32 * 32, 0xFFFFFFFF);
    HDC Dc = CreateDCForBits(Px.data(), 32, 32, 32 * 4);
    ~GdipWrappers() override { DeleteDC(Dc); }
};

TEST_F(GdipWrappers, FailingCallsKeepTheirStatus) {
    std::unique_ptr<TGPGraphics> bad(new TGPGraphics(static_cast<HDC>(nullptr)));
    EXPECT_EQ(bad->GetNativeGraphics(), nullptr);
    EXPECT_NE(bad->GetLastStatus(), Ok);
    EXPECT_EQ(bad->GetSmoothingMode(), -1);
    EXPECT_EQ(bad->SetSmoothingMode(SmoothingModeAntiAlias), InvalidParameter);
    EXPECT_EQ(bad->GetLastStatus(), InvalidParameter);

    std::unique_ptr<TGPGraphics> g(new TGPGraphics(Dc));
    EXPECT_EQ(g->GetLastStatus(), Ok);
    EXPECT_EQ(g->SetSmoothingMode(99), InvalidParameter);
    // A later success leaves the failure in place.
    EXPECT_EQ(g->SetSmoothingMode(SmoothingModeAntiAlias), Ok);
    EXPECT_EQ(g->GetLastStatus(), InvalidParameter);
    EXPECT_EQ(g->GetSmoothingMode(), SmoothingModeAntiAlias);

    // A nil object passes a null handle; required ones fail in GDI+.
    EXPECT_EQ(g->FillPath(nullptr, nullptr), InvalidParameter);
    std::unique_ptr<TGPPen> pen(new TGPPen(0xFF000000, 1));
    EXPECT_EQ(g->DrawLine(pen.get(), 0, 0, 10, 10), Ok);
    EXPECT_EQ(g->DrawLineF(nullptr, 0, 0, 10, 10), InvalidParameter);

    std::unique_ptr<TGPFontFamily> none(new TGPFontFamily(L"No Such Family At All"));
    EXPECT_EQ(none->GetLastStatus(), FontFamilyNotFound);
    std::unique_ptr<TGPFont> font(new TGPFont(none.get(), 10));
    EXPECT_EQ(font->GetLastStatus(), InvalidParameter);
}

TEST_F(GdipWrappers, RectangleGuardOnlyInTheXYWHForm) {
    std::unique_ptr<TGPGraphics> g(new TGPGraphics(Dc));
    std::unique_ptr<TGPSolidBrush> b(new TGPSolidBrush(0xFF000000));
    EXPECT_EQ(g->FillRectangleXYWH(b.get(), 2, 2, 0, 10), Ok);
    EXPECT_EQ(g->FillRectangleXYWH(nullptr, 2, 2, 5, 5), Ok);
    EXPECT_EQ(g->GetLastStatus(), Ok);
    EXPECT_EQ(Px[5 * 32 + 5], 0xFFFFFFFFu);
    EXPECT_EQ(g->FillRectangle(nullptr, MakeRect(2, 2, 5, 5)), InvalidParameter);
    EXPECT_EQ(g->FillRectangleXYWH(b.get(), 2, 2, 5, 5), Ok);
    EXPECT_EQ(Px[5 * 32 + 5] & 0xFFFFFF, 0u);
}

TEST_F(GdipWrappers, SurroundAndInterpolationColourMisuse) {
    std::unique_ptr<TGPGraphicsPath> path(new TGPGraphicsPath());
    path->AddEllipse(0, 0, 20, 20);
    std::unique_ptr<TGPPathGradientBrush> b(new TGPPathGradientBrush(path.get()));
    int points = b->GetPointCount();
    ASSERT_GT(points, 0);
    std::vector<ARGB> colours(size_t(points) + 1, 0xFF0000FF);
    int count = points + 1;
    EXPECT_EQ(b->SetSurroundColors(colours.data(), count), InvalidParameter);
    EXPECT_EQ(count, points + 1);
    EXPECT_EQ(b->GetLastStatus(), InvalidParameter);
    count = 1;
    EXPECT_EQ(b->SetSurroundColors(nullptr, count), InvalidParameter);
    EXPECT_EQ(b->SetSurroundColors(colours.data(), count), Ok);
    EXPECT_EQ(count, 1);
    REAL pos[] = {0, 1};
    EXPECT_EQ(b->SetInterpolationColors(colours.data(), pos, 0), InvalidParameter);
    EXPECT_EQ(b->SetInterpolationColors(colours.data(), pos, 2), Ok);
    EXPECT_EQ(b->SetCenterPoint(MakePoint(3, 4)), Ok);
    EXPECT_EQ(b->SetCenterPoint(MakePointF(3.5f, 4.5f)), Ok);
}

TEST_F(GdipWrappers, AllocationStartsGdiplusOnceThenGivesUp) {
    int before = GdipDebugStartupCount();
    GdipDebugFailAllocations(1);
    std::unique_ptr<TGPSolidBrush> b(new TGPSolidBrush(0xFF000000));
    EXPECT_EQ(GdipDebugStartupCount(), before + 1);
    EXPECT_EQ(b->GetLastStatus(), Ok);

    GdipDebugFailAllocations(2);
    EXPECT_THROW(new TGPSolidBrush(0xFF000000), std::bad_alloc);
    EXPECT_EQ(GdipDebugStartupCount(), before + 2);
    GdipDebugFailAllocations(0);
}

TEST_F(GdipWrappers, DrawStringConvertsEightBitText) {
    std::unique_ptr<TGPGraphics> g(new TGPGraphics(Dc));
    std::unique_ptr<TGPFontFamily> fam(new TGPFontFamily(L"Arial"));
    std::unique_ptr<TGPFont> font(new TGPFont(fam.get(), 9));
    std::unique_ptr<TGPSolidBrush> b(new TGPSolidBrush(0xFF000000));
    EXPECT_EQ(g->DrawString(std::string(), 0, font.get(), MakeRect(0, 0, 0, 0), nullptr, b.get()), Ok);
    // A length beyond the text stops at its end.
    EXPECT_EQ(g->DrawString(std::string("H\xC3\xA9"), 40, font.get(), MakeRect(0, 0, 0, 0), nullptr, b.get()), Ok);
    int dark = 0;
    for (uint32_t p : Px) dark += (p & 0xFF) < 128;
    EXPECT_GT(dark, 3);
}

TEST_F(GdipWrappers, ImageFormatsAndPixelFacts) {
    if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick missing";
    RDConnectUnits();
    RDGDIPInitialize(); // the library's PNG and JPEG readers
    TempDir dir;
    // Two runs: an opaque red image and one whose right half is transparent.
    const std::string opaque = "-size 20x10 xc:red", clear = "-size 20x10 xc:none -fill red -draw 'rectangle 0,0 9,9'";
    ASSERT_EQ(RunCommand("convert " + opaque + " -write " + ShellQuote(dir / "a.bmp") + " -write " +
                         ShellQuote(dir / "a.jpg") + " " + ShellQuote(dir / "a.gif"))
                  .ExitCode,
              0);
    ASSERT_EQ(RunCommand("convert " + clear + " -write " + ShellQuote(dir / "a.png") + " -write " +
                         ShellQuote(dir / "a.ico") + " -interlace GIF " + ShellQuote(dir / "b.gif"))
                  .ExitCode,
              0);
    struct Case {
        const char* File;
        bool Clear;
        int Raw;
        GpPixelFormat Format;
    } cases[] = {
        {"a.png", true, 6, PixelFormat32bppARGB},   {"a.bmp", false, 2, PixelFormat24bppRGB},
        {"a.jpg", false, 5, PixelFormat24bppRGB},   {"a.gif", false, 7, PixelFormat8bppIndexed},
        {"b.gif", true, 7, PixelFormat8bppIndexed}, {"a.ico", true, 10, PixelFormat32bppARGB},
    };
    for (auto c : cases) {
        std::string bytes = ReadFile(dir / c.File);
        TMemoryStream m;
        m.Write(bytes.data(), int64_t(bytes.size()));
        std::unique_ptr<TGPImage> img(new TGPImage(&m));
        ASSERT_EQ(img->GetLastStatus(), Ok) << c.File;
        EXPECT_EQ(img->GetRawFormat(), c.Raw) << c.File;
        EXPECT_EQ(img->GetPixelFormat(), c.Format) << c.File;
        EXPECT_EQ(img->GetWidth(), 20u);
        EXPECT_EQ(img->GetHeight(), 10u);
        EXPECT_EQ(img->IsAlphaPixelFormat(), c.Format == PixelFormat32bppARGB) << c.File;
        // Left half red, right half transparent where the file has it.
        std::unique_ptr<TGPBitmap> bmp(new TGPBitmap(&m));
        ARGB left = 0, right = 0;
        bmp->GetPixel(2, 8, left);
        bmp->GetPixel(15, 8, right);
        EXPECT_GE(GetRed(left), 0xF0) << c.File; // JPEG is lossy
        EXPECT_LE(GetGreen(left) + GetBlue(left), 0x20) << c.File;
        EXPECT_EQ(left >> 24, 255u) << c.File;
        EXPECT_EQ(right >> 24, c.Clear ? 0u : 255u) << c.File;
    }
    // Cut short or with damaged bytes, every file still loads or fails cleanly.
    for (auto c : cases) {
        std::string bytes = ReadFile(dir / c.File);
        for (size_t n = 0; n < bytes.size(); n += std::max<size_t>(1, bytes.size() / 40)) {
            for (int damage = 0; damage < 2; ++damage) {
                std::string b = bytes.substr(0, n);
                if (damage)
                    for (size_t k = 14; k < b.size(); k += 7) b[k] = char(b[k] ^ 0x5A);
                TMemoryStream m;
                m.Write(b.data(), int64_t(b.size()));
                std::unique_ptr<TGPImage> img(new TGPImage(&m));
                if (img->GetLastStatus() == Ok) {
                    EXPECT_GT(img->GetWidth(), 0u);
                    std::unique_ptr<TGPGraphics> g(new TGPGraphics(Dc));
                    EXPECT_EQ(g->DrawImage(img.get(), 0, 0, 32, 32), Ok);
                }
            }
        }
    }
    TMemoryStream junk;
    junk.Write("not an image", 12);
    std::unique_ptr<TGPImage> bad(new TGPImage(&junk));
    EXPECT_EQ(bad->GetLastStatus(), UnknownImageFormat);
    EXPECT_EQ(bad->GetWidth(), 0u);
    EXPECT_EQ(bad->GetRawFormat(), 0);
}

TEST(GdipColours, MakeColorAndClassLibraryColours) {
    EXPECT_EQ(MakeColor(0x12, 0x34, 0x56, 0x78), 0x12345678u);
    EXPECT_EQ(ColorToARGB(clRed), 0xFFFF0000u);
    EXPECT_EQ(AlphaColorToARGB(0x80, clBlue), 0x800000FFu);
    EXPECT_EQ(ColorToARGB(clBtnFace), 0xFF000000u | ((ColorToRGB(clBtnFace) & 0xFF) << 16) |
                                          (ColorToRGB(clBtnFace) & 0xFF00) | ((ColorToRGB(clBtnFace) >> 16) & 0xFF));
    EXPECT_EQ(GetRed(0x11223344), 0x22);
    EXPECT_EQ(GetBlue(0x11223344), 0x44);
}

} // namespace
} // namespace tess
