// Two layers and a navigator on a real X server (run under Xvfb): the screen
// shows the composed layers, and the navigator its image dimmed outside the
// frame; dragging the frame with the pointer scrolls the main view.
#include "imaging/view/rododuzview.h"
#include "tests/imaging/viewscreenshot.h"
#include "tests/platform/x11_fixture.h"

using namespace tess;

namespace {

class X11PaintingTest : public test::X11ViewTest {};

TEST_F(X11PaintingTest, TwoLayersAndADimmingNavigator) {
    TForm* f = ShownForm("Tess layers", 40, 40, 460, 260);
    auto* main = new TRododUzView(f);
    main->SetBounds(10, 10, 200, 160);
    main->SetParent(f);
    main->SetBackground(0x000000);
    TRDBitmap* b = main->GetRDBitmap();
    b->Allocate(400, 300, rd24RGB);
    b->Fill(0x0000C0); // red 192
    main->LayersAdd();
    main->GetRDBitmap()->Allocate(50, 40, rd24RGB);
    main->GetRDBitmap()->Fill(0xC00000); // blue 192
    main->CurrentLayer()->PosX = 20;
    main->CurrentLayer()->PosY = 30;
    main->SetLayersCurrent(0);
    main->Update();

    auto* nav = new TRododUzView(f);
    nav->SetBounds(230, 10, 200, 150);
    nav->SetParent(f);
    nav->SetBackground(0x000000);
    main->SetNavigator(nav, 2);
    nav->Update();
    PumpUntil([] { return false; }, 300);

    auto pixel = [](const std::vector<uint8_t>& D, TRododUzView* V, int X, int Y) {
        const uint8_t* p = &D[(size_t(Y) * size_t(V->GetViewWidth()) + size_t(X)) * 3];
        return TRGB{p[2], p[1], p[0]};
    };
    std::vector<uint8_t> m = ViewScreenshot(main);
    ASSERT_FALSE(m.empty());
    const int ox = main->GetOffsetX(), oy = main->GetOffsetY();
    struct Probe {
        int X, Y;
        uint8_t R, B;
    } probes[] = {{ox + 5, oy + 5, 192, 0}, {ox + 40, oy + 50, 0, 192}, {ox + 75, oy + 50, 192, 0}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.X << "," << p.Y);
        const TRGB c = pixel(m, main, p.X, p.Y);
        EXPECT_EQ(c.R, p.R);
        EXPECT_EQ(c.B, p.B);
    }

    // The navigator fits the whole image (50 %): the frame covers what the
    // main view shows, the rest of the image is dimmed.
    std::vector<uint8_t> n = ViewScreenshot(nav);
    ASSERT_FALSE(n.empty());
    const TRect fr = nav->NavigatorFrame;
    ASSERT_LT(fr.left, fr.right);
    const int32_t* d = nav->CurrentLayer()->DrawnRect;
    EXPECT_EQ(pixel(n, nav, fr.left + 3, fr.top + 3).R, 192);
    EXPECT_EQ(pixel(n, nav, d[0] + d[2] - 3, d[1] + d[3] - 3).R, (192 * 105 + 127) / 255);

    // Dragging the frame by 20 navigator pixels scrolls the main view by 40.
    const TPoint from = nav->ClientToScreen({(fr.left + fr.right) / 2, (fr.top + fr.bottom) / 2});
    RunPumping("xdotool mousemove --sync " + std::to_string(from.x) + " " + std::to_string(from.y) +
               " mousedown 1 mousemove --sync " + std::to_string(from.x + 10) + " " + std::to_string(from.y) +
               " mousemove --sync " + std::to_string(from.x + 20) + " " + std::to_string(from.y) + " mouseup 1");
    EXPECT_TRUE(PumpUntil([&] { return main->GetViewX() > 0; }));
    EXPECT_NEAR(main->GetViewX(), 40, 4);
}

} // namespace
