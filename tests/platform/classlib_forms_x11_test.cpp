// Forms on a real X server (run under Xvfb).
#include "platform/classlib/forms.h"
#include "platform/classlib/stdctrls.h"
#include "tests/platform/x11_fixture.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

// Xlib last: it defines None, Bool and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <chrono>
#include <functional>
#include <sys/resource.h>
#include <thread>

using namespace tess;

namespace {

class X11FormsTest : public test::X11Test {
protected:
    X11FormsTest() { NeedsXdotool = false; }

    static TForm* ShownForm(const std::string& Title) { return X11Test::ShownForm(Title, 40, 50, 320, 200); }

    static unsigned long XId(const std::string& Title) {
        auto r = test::RunCommand("xwininfo -name " + test::ShellQuote(Title) +
                                  " | sed -n 's/.*Window id: \\(0x[0-9a-f]*\\).*/\\1/p'");
        return std::stoul(r.Output, nullptr, 16);
    }
};

TEST_F(X11FormsTest, FormAppearsWithTitleAndSize) {
    ShownForm("Tess form one");
    auto r = test::RunCommand("xwininfo -name 'Tess form one'");
    ASSERT_EQ(r.ExitCode, 0);
    EXPECT_NE(r.Output.find("Width: 320"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("Height: 200"), std::string::npos) << r.Output;
}

TEST_F(X11FormsTest, ClickFromTheServerReachesOnClick) {
    if (!test::HaveProgram("xdotool")) GTEST_SKIP() << "xdotool missing";
    TForm* f = ShownForm("Tess form two");
    auto* b = new TButton(f);
    b->SetBounds(100, 80, 75, 25);
    b->SetParent(f);
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    PumpUntil([] { return false; }, 100);
    TPoint p = b->ClientToScreen({10, 10});
    test::RunCommand("xdotool mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
    EXPECT_TRUE(PumpUntil([&] { return clicks == 1; }));
}

TEST_F(X11FormsTest, CloseBoxRunsOnClose) {
    TForm* f = ShownForm("Tess form three");
    bool closed = false;
    f->OnClose = [&](TObject*, TCloseAction&) { closed = true; };
    // What a window manager's close box sends.
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = XId("Tess form three");
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
    XFlush(d);
    XCloseDisplay(d);
    EXPECT_TRUE(PumpUntil([&] { return closed; }));
    EXPECT_TRUE(PumpUntil([&] { return !f->GetVisible(); }));
}

// Another program destroys the window (xdotool windowclose does): the form
// closes as by its close box, not left running with nothing to show it. A new
// window stands in, so a form that refuses to close, or is shown again, is seen.
TEST_F(X11FormsTest, AWindowDestroyedByAnotherProgramClosesItsFormAndANewOneStandsIn) {
    const std::string title = "Tess form destroyed";
    TForm* f = ShownForm(title);
    bool refuse = true, closed = false;
    int asked = 0;
    f->OnCloseQuery = [&](TObject*, bool& CanClose) {
        ++asked;
        CanClose = !refuse;
    };
    f->OnClose = [&](TObject*, TCloseAction&) { closed = true; };
    auto destroy = [](unsigned long Id) {
        Display* d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        XDestroyWindow(d, Id);
        XSync(d, False);
        XCloseDisplay(d);
    };
    auto viewable = [&] {
        return test::RunCommand("xwininfo -name " + test::ShellQuote(title) + " 2>/dev/null | grep -q IsViewable")
                   .ExitCode == 0;
    };

    const unsigned long first = XId(title);
    destroy(first);
    EXPECT_TRUE(PumpUntil([&] { return asked == 1; }));
    EXPECT_TRUE(PumpUntil(viewable)) << "a form that refused to close is not seen";
    EXPECT_TRUE(f->GetVisible());
    EXPECT_FALSE(closed);
    const unsigned long second = XId(title);
    EXPECT_NE(second, first);

    refuse = false;
    destroy(second);
    EXPECT_TRUE(PumpUntil([&] { return closed; }));
    EXPECT_TRUE(PumpUntil([&] { return !f->GetVisible(); }));

    f->Show();
    EXPECT_TRUE(PumpUntil(viewable)) << "a closed form shown again is not seen";
}

TEST_F(X11FormsTest, ScreenshotShowsThePaintedClientArea) {
    TForm* f = ShownForm("Tess form four");
    f->SetColor(clLime);
    PumpUntil([] { return false; }, 300);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XImage* img = XGetImage(d, XId("Tess form four"), 0, 0, 320, 200, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    unsigned long centre = XGetPixel(img, 160, 100), corner = XGetPixel(img, 2, 2);
    XDestroyImage(img);
    XCloseDisplay(d);
    EXPECT_EQ(centre & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(corner & 0xFFFFFF, 0x00FF00u);
}

} // namespace

namespace {

TEST_F(X11FormsTest, AnIdleProgramOnTheServerUsesNoProcessor) {
    ShownForm("Tess idle");
    SetTimer(nullptr, 0, 5000, [](HWND, UINT, uintptr_t, DWORD) { PostQuitMessage(0); });
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    MSG m;
    while (GetMessage(m, nullptr, 0, 0)) DispatchMessage(m);
    getrusage(RUSAGE_SELF, &after);
    auto us = [](const rusage& r) {
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000LL + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
    };
    EXPECT_LT(us(after) - us(before), 50000) << "microseconds of processor time in 5 s idle";
}

} // namespace

namespace {

TEST_F(X11FormsTest, TransparentColorShapesTheWindow) {
    TForm* f = ShownForm("Tess shaped");
    auto* b = new TButton(f);
    b->SetBounds(100, 80, 75, 25);
    b->SetParent(f);
    b->SetColor(clRed);
    f->SetTransparentColorValue(clBtnFace);
    f->SetTransparentColor(true);
    PumpUntil([] { return false; }, 300);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    int count = 0, ordering = 0;
    XRectangle* r = XShapeGetRectangles(d, XId("Tess shaped"), ShapeBounding, &count, &ordering);
    auto inside = [&](int x, int y) {
        for (int i = 0; i < count; ++i)
            if (x >= r[i].x && x < r[i].x + r[i].width && y >= r[i].y && y < r[i].y + r[i].height) return true;
        return false;
    };
    EXPECT_TRUE(inside(110, 90));
    EXPECT_FALSE(inside(10, 10));
    if (r != nullptr) XFree(r);
    XCloseDisplay(d);
}

} // namespace

namespace {

TEST_F(X11FormsTest, TheWindowManagerKnowsTheSmallestSizeBeforeAnyResize) {
    auto* f = new TForm(Application);
    f->Constraints.MinWidth = 300;
    f->Constraints.MinHeight = 180;
    f->SetCaption("Tess form limits");
    f->SetBounds(40, 50, 320, 200);
    f->Show();
    std::string title = test::ShellQuote("Tess form limits");
    PumpUntil([&] { return test::RunCommand("xwininfo -name " + title + " | grep -q IsViewable").ExitCode == 0; });
    auto r = test::RunCommand("xprop -name " + title + " WM_NORMAL_HINTS");
    EXPECT_NE(r.Output.find("minimum size: 300 by 180"), std::string::npos) << r.Output;
}

} // namespace
