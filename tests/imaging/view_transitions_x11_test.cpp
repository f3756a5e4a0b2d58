// A transition frame on a real X server (run under Xvfb): the frame reaches the
// screen past the view's locked back buffer, and a resize stops the transition.
#include "imaging/view/rododuzview.h"
#include "imaging/view/transitions.h"
#include "platform/classlib/timer.h"
#include "tests/imaging/viewscreenshot.h"
#include "tests/platform/x11_fixture.h"

#include <memory>

using namespace tess;

namespace {

std::unique_ptr<TBitmap> Solid(int W, int H, TColor C) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(W, H);
    b->GetCanvas()->GetBrush()->SetColor(C);
    b->GetCanvas()->FillRect(Rect(0, 0, W, H));
    return b;
}

using X11TransitionTest = test::X11ViewTest;

TEST_F(X11TransitionTest, AHalfWayWipeIsWhatTheScreenShows) {
    TForm* f = ShownForm("Tess transition", 40, 40, 360, 300);
    auto* v = new TRododUzView(f);
    v->SetParent(f);
    v->SetAlign(TAlign::alClient);
    PumpUntil([] { return false; }, 300);
    const int w = v->GetClientWidth(), h = v->GetClientHeight();
    auto from = Solid(w, h, RGB(200, 30, 30)), to = Solid(w, h, RGB(20, 40, 220));
    TRDTransitionStart s;
    s.Effect = 6; // wipe left to right with its red edge
    s.Duration = 600000;
    s.FromImage = from.get();
    s.ToImage = to.get();
    TRDTransitionEffects* e = v->CreateTransitionEffects();
    ASSERT_TRUE(e->Start(s)) << e->LastError;
    e->Timer->SetEnabled(false); // the test steps by hand
    e->TimerStep(nullptr);
    e->Progress = 512;
    e->TimerStep(nullptr);
    PumpUntil([] { return false; }, 300); // exposes must not paint over the frame
    std::vector<uint8_t> d = ViewScreenshot(v);
    ASSERT_FALSE(d.empty());
    int edge = (512 * w) >> 10;
    struct Probe {
        int X, Y;
        uint8_t R, G, B;
    } probes[] = {{2, 2, 20, 40, 220},
                  {edge - 3, h / 2, 20, 40, 220},
                  {edge, h / 2, 255, 0, 0},
                  {edge + 3, h / 2, 200, 30, 30},
                  {w - 2, h - 2, 200, 30, 30}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.X << "," << p.Y);
        const uint8_t* c = &d[(size_t(p.Y) * v->GetViewWidth() + size_t(p.X)) * 3];
        EXPECT_EQ(c[0], p.R);
        EXPECT_EQ(c[1], p.G);
        EXPECT_EQ(c[2], p.B);
    }
    // Resizing the window from outside stops the transition.
    RunPumping("xdotool search --name 'Tess transition' windowsize --sync %@ 420 320");
    EXPECT_TRUE(PumpUntil([&] { return !e->Running; }));
}

} // namespace
