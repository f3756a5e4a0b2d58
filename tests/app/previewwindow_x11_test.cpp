// The preview window on a real X server (run under Xvfb): the screen shows the
// image and the histogram's background, the window manager is told the
// smallest size, a held button shows the image at 100 %, and a layers file
// shows its layers merged.
#include "app/previewwindow.h"

#include "imaging/core/bitmap.h"
#include "imaging/library/startup.h"
#include "imaging/view/histogrambox.h"
#include "imaging/view/rododuzview.h"
#include "platform/classlib/stdctrls.h"
#include "tests/app/viewfiles.h"
#include "tests/platform/x11_fixture.h"
#include "ui/controls/kitedit.h"

#include <cstdio>
#include <fstream>

using namespace tess;

namespace {

class X11PreviewTest : public test::X11Test {
protected:
    // The screen's colour at a point, as red, green, blue.
    static TRGB ScreenAt(TPoint P) {
        test::TempDir dir;
        std::string path = dir / "px.ppm";
        RunPumping("import -window root -depth 8 -crop 1x1+" + std::to_string(P.x) + "+" + std::to_string(P.y) + " '" +
                   path + "' 2>/dev/null");
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        int w = 0, h = 0, max = 0;
        in >> magic >> w >> h >> max;
        in.get();
        char p[3] = {};
        in.read(p, 3);
        TRGB c;
        c.R = uint8_t(p[0]), c.G = uint8_t(p[1]), c.B = uint8_t(p[2]);
        return c;
    }
};

TEST_F(X11PreviewTest, ShowsTheImageAndZoomsWhileTheButtonIsHeld) {
    RDInitialize();
    TForm* main = ShownForm("Tess main", 700, 60, 200, 150);
    auto* mainView = new TRododUzView(main);
    mainView->SetBounds(0, 0, 180, 130);
    mainView->SetParent(main);
    // Left half one colour, right half another.
    TRDBitmap* b = mainView->GetRDBitmap();
    ASSERT_TRUE(b->Allocate(1200, 900, rd24RGB));
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < 1200; ++x) b->SetPixel24(x, y, x < 600 ? TRGB{0xE0, 0x90, 0x30} : TRGB{0x20, 0x40, 0xC0});
    mainView->Update();

    auto* f = new TForm5(Application);
    f->AfterConstruction();
    f->MainView = mainView;
    f->SelectedFile = [] { return std::string(); };
    f->Show();
    ASSERT_TRUE(
        PumpUntil([] { return test::RunCommand("xwininfo -name Tessarine | grep -q IsViewable").ExitCode == 0; }));
    PumpUntil([] { return false; }, 300);

    TRododUzView* v = f->image1;
    TPoint left = v->ClientToScreen({v->BitmapToClientX(300), v->BitmapToClientY(450)});
    TRGB c = ScreenAt(left);
    EXPECT_EQ(c.R, 0x30);
    EXPECT_EQ(c.G, 0x90);
    EXPECT_EQ(c.B, 0xE0);
    TRGB back = ScreenAt(f->hist1->ClientToScreen({1, 1}));
    EXPECT_EQ(back.R, 0xDD);
    EXPECT_EQ(back.G, 0xEE);
    EXPECT_EQ(back.B, 0xFF);
    EXPECT_NE(test::RunCommand("xprop -name Tessarine WM_NORMAL_HINTS").Output.find("minimum size: 664 by"),
              std::string::npos);

    // Held over the left half: at 100 % the pointer still lies on its colour,
    // and the pixel under it is read out.
    TPoint at = v->ClientToScreen({v->BitmapToClientX(200), v->BitmapToClientY(450)});
    RunPumping("xdotool mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " mousedown 1");
    ASSERT_TRUE(PumpUntil([&] { return v->GetZoomX() == 100; }));
    PumpUntil([] { return false; }, 200);
    TRGB held = ScreenAt(at);
    EXPECT_EQ(held.R, 0x30) << "the pressed area shows";
    EXPECT_EQ(f->R_edit->GetText(), "48");
    RunPumping("xdotool mouseup 1");
    EXPECT_TRUE(PumpUntil([&] { return v->GetZoomX() < 100; })) << "fitted again";
    f->Close();
    RDFinalize();
}

// The main view holds the layers file as its layers, the small green one
// current; the preview shows the green at its place over the gradient base.
TEST_F(X11PreviewTest, ALayersFileShowsItsLayersMerged) {
    RDInitialize();
    test::TempDir dir;
    const std::string file = dir / "layers.lyr";
    test::WriteLayersFile(file);
    TForm* main = ShownForm("Tess main", 700, 60, 200, 150);
    auto* mainView = new TRododUzView(main);
    mainView->SetBounds(0, 0, 180, 130);
    mainView->SetParent(main);
    mainView->GetIO()->LoadFromFile(UTF8Decode(file));
    ASSERT_EQ(mainView->LayersCount(), 2);

    auto* f = new TForm5(Application);
    f->AfterConstruction();
    f->MainView = mainView;
    f->SelectedFile = [file] { return file; };
    f->Show();
    ASSERT_TRUE(
        PumpUntil([] { return test::RunCommand("xwininfo -name Tessarine | grep -q IsViewable").ExitCode == 0; }));
    EXPECT_EQ(f->Label2->GetCaption(), "3000 x 2000 pixels");
    TRododUzView* v = f->image1;
    auto shows = [&](int X, int Y, TRGB Want) {
        TPoint p = v->ClientToScreen({v->BitmapToClientX(X), v->BitmapToClientY(Y)});
        return PumpUntil([&] { return test::NearColour(ScreenAt(p), Want, 8); });
    };
    EXPECT_TRUE(shows(2300, 1400, test::kLayerGreen)) << "the layer at its place";
    EXPECT_TRUE(shows(1000, 500, test::LayersGradientAt(1000, 500))) << "the base around it";
    EXPECT_TRUE(shows(2800, 1800, test::LayersGradientAt(2800, 1800))) << "the base past the layer";
    f->Close();
    RDFinalize();
}

} // namespace
