// The image view on a real X server (run under Xvfb): what the screen shows
// is the back buffer, and wheel clicks from the pointer zoom.
#include "imaging/view/rododuzview.h"
#include "tests/imaging/viewscreenshot.h"
#include "tests/platform/x11_fixture.h"

#include <fstream>

using namespace tess;

namespace {

class X11ViewTest : public test::X11ViewTest {
protected:
    TRododUzView* NewView(TForm* F) {
        auto* v = new TRododUzView(F);
        v->SetBounds(10, 10, 304, 304);
        v->SetParent(F);
        TRDBitmap* b = v->GetRDBitmap();
        b->Allocate(200, 150, rd24RGB);
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) b->SetPixel24(x, y, TRGB{uint8_t(x), uint8_t(y), uint8_t(x ^ y)});
        v->Update();
        PumpUntil([] { return false; }, 300);
        return v;
    }
};

TEST_F(X11ViewTest, ScreenShowsTheBackBufferAndTheWheelZooms) {
    TForm* f = ShownForm("Tess view", 40, 40, 360, 360);
    TRododUzView* v = NewView(f);
    v->SetBackground(0x404040);
    PumpUntil([] { return false; }, 300);
    std::vector<uint8_t> d = ViewScreenshot(v);
    ASSERT_FALSE(d.empty());
    int w = v->GetViewWidth();
    for (auto [x, y] : {std::pair{2, 2}, {60, 80}, {149, 149}, {240, 200}, {298, 298}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        TRGB c = v->GetBackBuffer()->GetPixel24(x, y);
        const uint8_t* p = &d[(size_t(y) * w + size_t(x)) * 3];
        EXPECT_EQ(p[0], c.R);
        EXPECT_EQ(p[1], c.G);
        EXPECT_EQ(p[2], c.B);
    }
    // Towards the user (button 5) zooms in by 8 %, away (button 4) out again;
    // the wheel goes to the window with the focus.
    v->SetFocus();
    TPoint o = v->ClientToScreen({150, 150});
    std::string at = "xdotool mousemove --sync " + std::to_string(o.x) + " " + std::to_string(o.y);
    RunPumping(at + " click 5");
    EXPECT_TRUE(PumpUntil([&] { return v->GetZoomX() == 108; })) << v->GetZoomX();
    RunPumping(at + " click 4");
    EXPECT_TRUE(PumpUntil([&] { return v->GetZoomX() == 99; }));
}

} // namespace
