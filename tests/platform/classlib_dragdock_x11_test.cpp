// Dragging and docking controls on a real X server, driven by xdotool.
#include "platform/classlib/dragdock.h"
#include "platform/classlib/extctrls.h"
#include "tests/platform/x11_fixture.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

// Xlib last: it defines None, Bool and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

using namespace tess;

namespace {

class X11DragDockTest : public test::X11Test {
protected:
    // The colour on the screen at a point, as 0xRRGGBB.
    static unsigned long ScreenPixel(TPoint P) {
        Display* d = XOpenDisplay(nullptr);
        if (d == nullptr) return ~0ul;
        XImage* img = XGetImage(d, DefaultRootWindow(d), P.x, P.y, 1, 1, AllPlanes, ZPixmap);
        unsigned long v = img != nullptr ? XGetPixel(img, 0, 0) & 0xFFFFFF : ~0ul;
        if (img != nullptr) XDestroyImage(img);
        XCloseDisplay(d);
        return v;
    }
    static std::string At(TPoint P) { return std::to_string(P.x) + " " + std::to_string(P.y); }
    // Press at From, move in steps to To, release: the loop serves the server meanwhile.
    static void XDrag(TPoint From, TPoint To) {
        TPoint mid{(From.x + To.x) / 2, (From.y + To.y) / 2};
        // A synchronous move waits for motion: away first, in case the pointer is at From already.
        RunPumping("xdotool mousemove --sync 3 3 mousemove --sync " + At(From) +
                   " mousedown 1 sleep 0.1 mousemove --sync " + At({From.x + 10, From.y + 4}) +
                   " sleep 0.1 mousemove --sync " + At(mid) + " sleep 0.1 mousemove --sync " + At(To) +
                   " sleep 0.2 mouseup 1");
        PumpUntil([] { return !DragActive(); });
    }
    static TPanel* Panel(TWinControl* Parent, TRect R, TColor Colour) {
        auto* p = new TPanel(Parent);
        p->SetBounds(R.left, R.top, R.right - R.left, R.bottom - R.top);
        p->SetBevelOuter(TPanelBevel::bvNone);
        p->SetColor(Colour);
        p->SetParent(Parent);
        return p;
    }
};

TEST_F(X11DragDockTest, OneControlDraggedOntoAnother) {
    TForm* f = ShownForm("Tess drag", 60, 60, 400, 240);
    TPanel* src = Panel(f, {20, 20, 100, 80}, clRed);
    TPanel* taker = Panel(f, {240, 40, 360, 200}, clBlue);
    src->DragMode = TDragMode::dmAutomatic;
    taker->OnDragOver = [&](TObject*, TObject* Source, int, int, TDragState, bool& Accept) { Accept = Source == src; };
    TPoint dropAt{-1, -1};
    TObject* ended = nullptr;
    taker->OnDragDrop = [&](TObject*, TObject* Source, int X, int Y) {
        // The handler moves what was dropped to where it was dropped.
        auto* c = static_cast<TControl*>(Source);
        c->SetParent(taker);
        c->SetBounds(X - 10, Y - 10, 40, 40);
        dropAt = {X, Y};
    };
    src->OnEndDrag = [&](TObject*, TObject* Target, int, int) { ended = Target; };
    PumpUntil([] { return false; }, 200);
    XDrag(src->ClientToScreen({20, 20}), taker->ClientToScreen({60, 80}));
    ASSERT_TRUE(PumpUntil([&] { return ended != nullptr; }));
    EXPECT_EQ(ended, taker);
    EXPECT_EQ(dropAt.x, 60);
    EXPECT_EQ(dropAt.y, 80);
    EXPECT_EQ(src->GetParent(), taker);
    PumpUntil([] { return false; }, 300);
    // Red where the panel landed, blue beside it, the form where it was.
    EXPECT_EQ(ScreenPixel(taker->ClientToScreen({60, 80})), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(taker->ClientToScreen({10, 10})), 0x0000FFu);
    EXPECT_NE(ScreenPixel(f->ClientToScreen({40, 40})), 0xFF0000u);
}

TEST_F(X11DragDockTest, PanelFloatsAndDocksBack) {
    TForm* f = ShownForm("Tess dock", 60, 60, 420, 260);
    TPanel* site = Panel(f, {220, 20, 400, 240}, clBlue);
    site->SetDockSite(true);
    site->SetUseDockManager(true);
    TPanel* tool = Panel(f, {20, 20, 120, 100}, clLime);
    tool->DragMode = TDragMode::dmAutomatic;
    tool->DragKind = TDragKind::dkDock;
    tool->SetCaption("Tool");
    int endDocks = 0;
    tool->OnEndDock = [&](TObject*, TObject*, int, int) { ++endDocks; };
    PumpUntil([] { return false; }, 200);

    // Dragged into the site: it fills it.
    XDrag(tool->ClientToScreen({30, 30}), site->ClientToScreen({90, 110}));
    ASSERT_TRUE(PumpUntil([&] { return endDocks == 1; }));
    EXPECT_EQ(tool->GetHostDockSite(), site);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(ScreenPixel(site->ClientToScreen({10, 10})), 0x00FF00u);
    EXPECT_EQ(ScreenPixel(site->ClientToScreen({170, 210})), 0x00FF00u);

    // Dragged out below the form: it floats in a window of its own there.
    TPoint out = f->ClientToScreen({100, 330});
    XDrag(tool->ClientToScreen({30, 30}), out);
    ASSERT_TRUE(PumpUntil([&] { return endDocks == 2; }));
    ASSERT_TRUE(tool->GetFloating());
    auto* host = tool->GetHostDockSite();
    std::string shown = "xwininfo -name Tool 2>/dev/null | grep -q IsViewable";
    EXPECT_TRUE(PumpUntil([&] { return test::RunCommand(shown).ExitCode == 0; }));
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(ScreenPixel(host->ClientToScreen({20, 20})), 0x00FF00u);
    EXPECT_EQ(ScreenPixel(site->ClientToScreen({90, 110})), 0x0000FFu); // the site is empty again

    // And back into the site from its window: the window goes.
    XDrag(tool->ClientToScreen({30, 30}), site->ClientToScreen({90, 110}));
    ASSERT_TRUE(PumpUntil([&] { return endDocks == 3; }));
    EXPECT_EQ(tool->GetHostDockSite(), site);
    EXPECT_TRUE(PumpUntil([&] { return test::RunCommand(shown).ExitCode != 0; }));
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(ScreenPixel(site->ClientToScreen({10, 10})), 0x00FF00u); // away from the caption
}

} // namespace
