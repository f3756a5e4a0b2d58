// The preview window, headless: what it shows of the main view's image and
// file, the press-and-hold zoom with its pan, the colour read-out and the
// histogram, driven through injected input.
#include "app/previewwindow.h"

#include "imaging/core/bitmap.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/view/histogrambox.h"
#include "imaging/view/rododuzview.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/stdctrls.h"
#include "platform/sys/loadmeter.h"
#include "platform/sys/scopeguard.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"
#include "platform/window/windowtest.h"
#include "tests/app/viewfiles.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/support/testsupport.h"
#include "ui/controls/kitedit.h"
#include "ui/controls/kitglassbutton.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

using namespace tess;

namespace {

// 800 x 600 in blocks of 10 x 10: red is the block's column, green its row,
// so a read-out names the pixel to within its block.
TRGB BlockColor(int X, int Y) {
    TRGB c;
    c.R = uint8_t(X / 10), c.G = uint8_t(Y / 10), c.B = 200;
    return c;
}

class PreviewTest : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        RDInitialize();
        Main = ShownForm(300, 200);
        MainView = new TRododUzView(Main);
        MainView->SetBounds(0, 0, 200, 150);
        MainView->SetParent(Main);
        // The file is smaller than the loaded image: the size label is the file's.
        TRododUzIO io(nullptr);
        io.GetRDBitmap()->Allocate(321, 123, rd24RGB);
        io.SaveToFile(UTF8Decode(File));
        ASSERT_FALSE(io.Aborting);
    }
    void TearDown() override {
        Application->ProcessMessages();
        RDFinalize();
        ControlsTest::TearDown();
    }
    void SetMainImage(int W, int H, TRGB (*Color)(int, int)) {
        TRDBitmap* b = MainView->GetRDBitmap();
        ASSERT_TRUE(b->Allocate(W, H, rd24RGB));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) b->SetPixel24(x, y, Color(x, y));
        MainView->Update();
    }
    TForm5* Open() {
        auto* f = new TForm5(Application);
        f->AfterConstruction();
        f->MainView = MainView;
        f->SelectedFile = [this] { return File; };
        f->Show();
        Application->ProcessMessages();
        return f;
    }
    // A point of a control's client area in its top-level window.
    static TPoint InTop(TControl* C, int X, int Y) {
        TWinControl* top = C->GetParent();
        while (top->GetParent()) top = top->GetParent();
        TPoint s = C->ClientToScreen({X, Y});
        return {s.x - top->GetLeft(), s.y - top->GetTop()};
    }
    static HWND TopOf(TForm5* F) { return F->GetHandle(); }
    static void Move(TForm5* F, int X, int Y) {
        TPoint p = InTop(F->image1, X, Y);
        InjectMouseMove(TopOf(F), p.x, p.y);
        Application->ProcessMessages();
    }
    static void Button(TForm5* F, int X, int Y, bool Down) {
        TPoint p = InTop(F->image1, X, Y);
        InjectMouseMove(TopOf(F), p.x, p.y);
        InjectMouseButton(TopOf(F), p.x, p.y, 0, Down);
        Application->ProcessMessages();
    }
    static TRGB ReadOut(TForm5* F) {
        TRGB c;
        c.R = uint8_t(std::atoi(F->R_edit->GetText().c_str()));
        c.G = uint8_t(std::atoi(F->G_Edit->GetText().c_str()));
        c.B = uint8_t(std::atoi(F->B_Edit->GetText().c_str()));
        return c;
    }

    test::TempDir Dir;
    std::string File = Dir / "pic 1.png";
    TForm* Main = nullptr;
    TRododUzView* MainView = nullptr;
};

// The main view shows a JPEG reduced to its size; the preview pans over the
// whole picture.
TEST_F(PreviewTest, AReducedMainPreviewGivesWayToTheWholePicture) {
    const std::string big = Dir / "big.jpg";
    {
        TRododUzIO io(nullptr);
        ASSERT_TRUE(io.GetRDBitmap()->Allocate(1600, 1200, rd24RGB));
        io.SaveToFile(UTF8Decode(big));
        ASSERT_FALSE(io.Aborting);
    }
    TRododUzIO* io = MainView->GetIO();
    io->Params->JPEG_SCALE = 0;
    io->Params->WIDTH = 200;
    io->Params->HEIGHT = 150;
    io->LoadFromFile(UTF8Decode(big));
    ASSERT_EQ(MainView->GetRDBitmap()->GetWidth(), 200);
    File = big;
    TForm5* f = Open();
    EXPECT_EQ(f->image1->GetRDBitmap()->GetWidth(), 1600);
    EXPECT_EQ(f->image1->GetRDBitmap()->GetHeight(), 1200);
    EXPECT_EQ(f->Label2->GetCaption(), "1600 x 1200 pixels");
    f->Close();
}

// The main view holds a layers file as its layers, the small one current;
// the preview shows them merged, each at its place, on a picture of the whole
// file, and names the file's size as the main window does. A layers-and-objects
// file, which the main view holds drawn, is named by its size too.
TEST_F(PreviewTest, ALayersFileShowsMergedAtTheFilesOwnSize) {
    File = Dir / "layers.lyr";
    test::WriteLayersFile(File);
    MainView->GetIO()->LoadFromFile(UTF8Decode(File));
    ASSERT_FALSE(MainView->GetIO()->Aborting);
    ASSERT_EQ(MainView->LayersCount(), 2);
    ASSERT_EQ(MainView->GetRDBitmap()->GetWidth(), 600);
    TForm5* f = Open();
    TRDBitmap* b = f->image1->GetRDBitmap();
    EXPECT_EQ(b->GetWidth(), 3000);
    EXPECT_EQ(b->GetHeight(), 2000);
    const struct {
        int X, Y;
        TRGB Want;
    } points[] = {
        {10, 10, test::LayersGradientAt(10, 10)},
        {1500, 500, test::LayersGradientAt(1500, 500)},
        {2990, 1990, test::LayersGradientAt(2990, 1990)},
        {2001, 1201, test::kLayerGreen},
        {2300, 1400, test::kLayerGreen},
        {2598, 1598, test::kLayerGreen},
        {2700, 1400, test::LayersGradientAt(2700, 1400)},
    };
    for (const auto& p : points)
        EXPECT_TRUE(test::NearColour(b->GetPixel24(p.X, p.Y), p.Want, 2))
            << p.X << "," << p.Y << ": " << test::ColourText(b->GetPixel24(p.X, p.Y));
    EXPECT_EQ(f->Label1->GetCaption(), "layers.lyr");
    EXPECT_EQ(f->Label2->GetCaption(), "3000 x 2000 pixels");
    // The main view keeps its layers, the current one and its layout.
    EXPECT_EQ(MainView->LayersCount(), 2);
    EXPECT_EQ(MainView->GetRDBitmap()->GetWidth(), 600);
    f->Close();
    Application->ProcessMessages();
    // A merge the pixel limit refuses leaves the plain copy of the current layer.
    {
        const int64_t limit = RDGetMaxImagePixels();
        TScopeGuard restore([limit] { RDSetMaxImagePixels(limit); });
        RDSetMaxImagePixels(1'000'000);
        f = Open();
        EXPECT_EQ(f->image1->GetRDBitmap()->GetWidth(), 600);
        EXPECT_EQ(f->Label2->GetCaption(), "3000 x 2000 pixels");
        f->Close();
        Application->ProcessMessages();
    }

    File = Dir / "drawing.all";
    test::WriteAllFile(File);
    MainView->LayersClear();
    MainView->GetIO()->LoadFromFile(UTF8Decode(File));
    ASSERT_FALSE(MainView->GetIO()->Aborting) << MainView->GetIO()->GetObjectsFailReason();
    f = Open();
    b = f->image1->GetRDBitmap();
    ASSERT_EQ(b->GetWidth(), 1200);
    EXPECT_TRUE(test::NearColour(b->GetPixel24(300, 200), test::kAllBoxColour, 2))
        << test::ColourText(b->GetPixel24(300, 200));
    EXPECT_TRUE(test::NearColour(b->GetPixel24(800, 600), test::kAllLayerColour, 2))
        << test::ColourText(b->GetPixel24(800, 600));
    EXPECT_EQ(f->Label2->GetCaption(), "1200 x 800 pixels");
    f->Close();
}

TEST_F(PreviewTest, OpensWithTheMainImageFittedAndTheFilesNameAndSize) {
    SetMainImage(800, 600, BlockColor);
    auto* f = new TForm5(Application);
    EXPECT_EQ(f->image1->GetBackground(), clBlack);
    f->Free(f);
    f = Open();
    EXPECT_EQ(f->GetCaption(), "Tessarine");
    EXPECT_EQ(f->GetLeft(), 10);
    EXPECT_EQ(f->GetTop(), 60);
    EXPECT_EQ(f->image1->GetRDBitmap()->GetWidth(), 800);
    EXPECT_EQ(f->image1->GetBackground(), MainView->GetBackground()) << "a copy takes the background too";
    EXPECT_LT(f->image1->GetZoomX(), 100) << "fitted";
    EXPECT_EQ(f->image1->Hint, "Click and hold to show at 100%");
    EXPECT_EQ(f->Label1->GetCaption(), "pic 1.png");
    EXPECT_EQ(f->Label2->GetCaption(), "321 x 123 pixels");
    EXPECT_EQ(Screen->GetCursor(), crDefault);
    EXPECT_EQ(f->CancelBtn->GetCaption(), "&Close");
    // Every control lies inside the smallest window.
    f->SetBounds(10, 60, 100, 100);
    Application->ProcessMessages();
    EXPECT_EQ(f->GetWidth(), 664);
    EXPECT_EQ(f->GetHeight(), 486);
    for (TControl* c : {static_cast<TControl*>(f->hist1), static_cast<TControl*>(f->B_Edit),
                        static_cast<TControl*>(f->Label2), static_cast<TControl*>(f->CancelBtn)}) {
        TPoint br = c->ClientToScreen({c->GetWidth(), c->GetHeight()});
        TPoint fbr = f->ClientToScreen({f->GetClientWidth(), f->GetClientHeight()});
        EXPECT_LE(br.x, fbr.x) << c->ClassName();
        EXPECT_LE(br.y, fbr.y) << c->ClassName();
    }
    // The hourglass shows while the image is copied, and goes even when the
    // activation fails.
    TCursor during = crDefault;
    f->image1->OnImageChange = [&](TObject*) { during = Screen->GetCursor(); };
    f->SelectedFile = []() -> std::string { throw std::runtime_error("no list"); };
    EXPECT_THROW(f->FormActivate(f), std::runtime_error);
    EXPECT_EQ(during, crHourGlass);
    EXPECT_EQ(Screen->GetCursor(), crDefault);
    // A file that cannot be read shows no size rather than the last one.
    f->SelectedFile = [this] { return Dir / "missing.png"; };
    f->FormActivate(f);
    EXPECT_EQ(f->Label1->GetCaption(), "missing.png");
    EXPECT_EQ(f->Label2->GetCaption(), "");
}

TEST_F(PreviewTest, PressShowsThePressedPointAtFullSizeAndMovesPanAcrossTheWholeImage) {
    SetMainImage(800, 600, BlockColor);
    TForm5* f = Open();
    TRododUzView* v = f->image1;
    // Near the top-left: centring on the image, as setting the origin before
    // the zoom would, shows nothing of this point.
    int x0 = v->GetViewWidth() / 8, y0 = v->BitmapToClientY(75);
    int px = v->ClientToBitmapX(x0), py = v->ClientToBitmapY(y0);
    Button(f, x0, y0, true);
    EXPECT_EQ(v->GetZoomX(), 100);
    EXPECT_TRUE(f->IsPanning());
    EXPECT_EQ(Screen->GetCursor(), crHandPoint);
    EXPECT_NEAR(v->ClientToBitmapX(x0), px, v->GetViewWidth() / 30) << "the pressed point stays near the pointer";
    EXPECT_GE(py, v->GetViewY());
    EXPECT_LT(py, v->GetViewY() + v->GetViewHeight()) << "and shows";

    // The pointer's travel over the view spans the scroll range, in proportion.
    int maxX, maxY;
    v->GetMaxViewXY(maxX, maxY);
    ASSERT_GT(maxX, 0);
    for (int x : {0, v->GetViewWidth() / 3, v->GetViewWidth() / 2, v->GetViewWidth() - 1}) {
        SCOPED_TRACE(x);
        Move(f, x, y0);
        EXPECT_NEAR(v->GetViewX(), double(x) * maxX / v->GetViewWidth(), 1);
        // At 100 % the read-out is the pixel under the pointer.
        TRGB c = ReadOut(f), want = BlockColor(v->GetViewX() + x, v->GetViewY() + y0);
        EXPECT_NEAR(c.R, want.R, 1);
        EXPECT_EQ(c.G, want.G);
        EXPECT_EQ(c.B, 200);
    }
    // Dragged past the view's right edge the pointer is still the view's and
    // reads the last column.
    Move(f, v->GetWidth() + 40, y0);
    EXPECT_EQ(ReadOut(f).R, 79);

    Button(f, x0, y0, false);
    EXPECT_FALSE(f->IsPanning());
    EXPECT_TRUE(v->AutoShrink);
    EXPECT_NEAR(v->GetZoomX(), v->GetFitZoom(), 1e-9) << "fitted again";
    EXPECT_EQ(v->GetViewX(), 0);
    EXPECT_EQ(Screen->GetCursor(), crDefault);
    // Another button neither zooms nor pans.
    TPoint p = InTop(v, x0, y0);
    InjectMouseButton(TopOf(f), p.x, p.y, 1, true);
    InjectMouseButton(TopOf(f), p.x, p.y, 1, false);
    Application->ProcessMessages();
    EXPECT_LT(v->GetZoomX(), 100);
    EXPECT_FALSE(f->IsPanning());
}

TEST_F(PreviewTest, MovesReadTheColourUnderThePointerAndTheEdgeOffTheImage) {
    SetMainImage(800, 600, BlockColor);
    TForm5* f = Open();
    TRododUzView* v = f->image1;
    ASSERT_GT(v->GetOffsetY(), 2) << "the image is letterboxed";
    struct Case {
        int BX, BY; // image point, a block's centre
    } cases[] = {{5, 5}, {405, 295}, {795, 595}, {235, 45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.BX << "," << c.BY);
        Move(f, v->BitmapToClientX(c.BX), v->BitmapToClientY(c.BY));
        TRGB got = ReadOut(f), want = BlockColor(c.BX, c.BY);
        EXPECT_EQ(got.R, want.R);
        EXPECT_EQ(got.G, want.G);
        EXPECT_EQ(got.B, want.B);
    }
    // Over the black margins: the nearest edge row.
    Move(f, v->BitmapToClientX(405), 1);
    EXPECT_EQ(ReadOut(f).G, 0);
    EXPECT_EQ(ReadOut(f).R, 40);
    Move(f, v->BitmapToClientX(405), v->GetViewHeight() - 2);
    EXPECT_EQ(ReadOut(f).G, 59);
}

TEST_F(PreviewTest, GreyAndDeepImagesReadAsEightBitValues) {
    struct Case {
        TRDPixelFormat Format;
        uint8_t R, G, B;
    } cases[] = {{rd8g, 77, 77, 77}, {rdRGB48, 0x12, 0x56, 0x9A}};
    MainView->SetLegacyBitmap(false); // a class-library bitmap holds no 48-bit pixels
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Format));
        TRDBitmap* b = MainView->GetRDBitmap();
        ASSERT_TRUE(b->Allocate(40, 30, c.Format));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if (c.Format == rd8g) b->GetScanline(y)[x] = 77;
                else b->SetPixel48(x, y, 0x1234, 0x5678, 0x9ABC);
        MainView->Update();
        TForm5* f = Open();
        Move(f, f->image1->BitmapToClientX(20), f->image1->BitmapToClientY(15));
        EXPECT_EQ(f->R_edit->GetText(), std::to_string(c.R));
        EXPECT_EQ(f->G_Edit->GetText(), std::to_string(c.G));
        EXPECT_EQ(f->B_Edit->GetText(), std::to_string(c.B));
        f->Close();
    }
}

TEST_F(PreviewTest, AnEmptyImageIsNeverRead) {
    TForm5* f = Open(); // the main view has never held an image
    ASSERT_EQ(f->image1->GetRDBitmap()->GetWidth(), 0);
    f->R_edit->SetText("9");
    Move(f, 20, 20);
    Button(f, 30, 30, true);
    Move(f, 40, 40);
    Button(f, 40, 40, false);
    EXPECT_EQ(f->R_edit->GetText(), "");
    EXPECT_EQ(f->G_Edit->GetText(), "");
    EXPECT_EQ(f->B_Edit->GetText(), "");
}

TEST_F(PreviewTest, EscapeAndCloseEndTheWindow) {
    SetMainImage(40, 30, BlockColor);
    {
        SCOPED_TRACE("Esc on the form");
        TForm5* f = Open();
        f->SetFocus();
        Key(VK_ESCAPE);
        EXPECT_FALSE(f->GetVisible());
    }
    {
        SCOPED_TRACE("Esc on the view, which hears it first");
        TForm5* f = Open();
        f->KeyPreview = false;
        f->image1->SetFocus();
        Application->ProcessMessages();
        ASSERT_TRUE(f->image1->Focused());
        Key(VK_ESCAPE);
        EXPECT_FALSE(f->GetVisible());
    }
    {
        SCOPED_TRACE("Esc on a read-out edit");
        TForm5* f = Open();
        f->G_Edit->SetFocus();
        Application->ProcessMessages();
        Key(VK_ESCAPE);
        EXPECT_FALSE(f->GetVisible());
    }
    {
        SCOPED_TRACE("Close, shown modally");
        auto* f = new TForm5(Application);
        f->AfterConstruction();
        f->MainView = MainView;
        f->SelectedFile = [this] { return File; };
        PostThreadCall(GetCurrentThreadIdForWindows(), [f] { InjectClick(f->CancelBtn->GetHandle(), 10, 10); });
        EXPECT_EQ(f->ShowModal(), mrCancel);
        EXPECT_EQ(f->Label1->GetCaption(), "pic 1.png") << "it was activated";
    }
    {
        SCOPED_TRACE("Esc, shown modally");
        auto* f = new TForm5(Application);
        f->AfterConstruction();
        f->MainView = MainView;
        PostThreadCall(GetCurrentThreadIdForWindows(), [] { Key(VK_ESCAPE); });
        EXPECT_EQ(f->ShowModal(), mrCancel);
    }
}

// Two grey levels, 64 on three pixels in four and 192 on the fourth.
TRGB TwoLevels(int X, int) { return X % 4 == 3 ? TRGB{192, 192, 192} : TRGB{64, 64, 64}; }

TEST_F(PreviewTest, TheHistogramShowsTwoGreyLevelsAtTheirColumnsAndHeights) {
    SetMainImage(400, 100, TwoLevels);
    TForm5* f = Open();
    THistogramBox* h = f->hist1;
    ASSERT_EQ(h->GetWidth(), 206);
    ASSERT_EQ(h->GetHeight(), 96);
    TCanvas* c = h->GetBuffer()->GetCanvas();
    const TColor gray = 0xA00000, back = 0xFFEEDD;
    const int W = h->GetWidth();
    EXPECT_EQ(c->GetPixels(0, 0), back);
    EXPECT_EQ(c->GetPixels(W - 1, 0), back);

    // The tallest bar is the full plot; its lowest pixel is the base line.
    auto level = [W](int x) { return int(x * 256.0 / W); };
    int tall = -1, low = -1;
    for (int x = 0; x < W; ++x) {
        if (level(x) == 64 && tall < 0) tall = x;
        if (level(x) == 192 && low < 0) low = x;
    }
    ASSERT_GE(tall, 0);
    ASSERT_GE(low, 0);
    int base = 0;
    while (base + 1 < h->GetHeight() && c->GetPixels(tall, base + 1) == gray) ++base;
    ASSERT_EQ(c->GetPixels(tall, 0), gray);
    const int plotH = base + 1;
    int lowH = 0;
    while (lowH < plotH && c->GetPixels(low, base - lowH) == gray) ++lowH;
    EXPECT_NEAR(lowH, plotH / 3.0, 1);
    for (int x = 0; x < W; ++x) {
        SCOPED_TRACE(x);
        bool bar = level(x) == 64 || level(x) == 192;
        EXPECT_EQ(c->GetPixels(x, base) == gray, bar);
    }

    // Between the plot and the colour bar: the labels, as the box's font draws them.
    int barTop = h->GetHeight() - 1;
    while (barTop > 0 && c->GetPixels(0, barTop - 1) == 0) --barTop;
    TBitmap expected;
    expected.SetPixelFormat(pf24bit);
    expected.SetSize(W, h->GetHeight());
    TCanvas* e = expected.GetCanvas();
    e->GetBrush()->SetColor(back);
    e->FillRect(TRect{0, 0, W, h->GetHeight()});
    e->SetFont(h->GetFont());
    int y = barTop - 2 - std::abs(h->GetFont()->GetHeight()) - 1;
    for (int k = 0; k < 4; ++k) e->TextOut(int(std::nearbyint(k * 64 / 256.0 * W)), y, std::to_string(k * 64));
    e->TextOut(W - e->TextWidth("255"), y, "255");
    int ink = 0, differ = 0;
    for (int yy = base + 1; yy < barTop; ++yy)
        for (int x = 0; x < W; ++x) {
            TColor got = c->GetPixels(x, yy);
            ink += got != back;
            differ += got != e->GetPixels(x, yy);
        }
    EXPECT_GT(ink, 20) << "the labels show";
    EXPECT_EQ(differ, 0) << "and read 0 64 128 192 255 at their places";
}

} // namespace
