#include "platform/gdi/gdi.h"
#include "platform/window/window.h"
#include "platform/window/windowtest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace tess;

namespace {

struct TRecord {
    HWND Wnd;
    UINT Msg;
    WPARAM W;
    LPARAM L;
};
std::vector<TRecord> GLog;
std::vector<UINT> GWatch;
RECT GLastPaint;
int GPaints = 0;
int GClientWidthAtSize = -1;
RECT GAskDuringPaint{}; // invalidated from inside the next paint when not empty

LRESULT CALLBACK_Record(HWND h, UINT m, WPARAM w, LPARAM l) {
    for (UINT x : GWatch)
        if (x == m) GLog.push_back({h, m, w, l});
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(h, ps);
        GLastPaint = ps.rcPaint;
        ++GPaints;
        if (GAskDuringPaint.right > GAskDuringPaint.left) {
            InvalidateRect(h, &GAskDuringPaint, false);
            GAskDuringPaint = RECT{};
        }
        EndPaint(h, ps);
        return 0;
    }
    if (m == WM_SIZE) GClientWidthAtSize = LOWORD(uintptr_t(l));
    return DefWindowProc(h, m, w, l);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS c;
        c.style = CS_DBLCLKS;
        c.lpfnWndProc = &CALLBACK_Record;
        c.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_BTNFACE + 1));
        c.lpszClassName = "TestWindow";
        RegisterClass(c);
        GLog.clear();
        GWatch.clear();
        GPaints = 0;
        GAskDuringPaint = RECT{};
        Top = CreateWindowEx(0, "TestWindow", "top", WS_POPUP, 0, 0, 300, 200, nullptr);
        ShowWindow(Top, SW_SHOW);
        PumpPendingMessages();
        GPaints = 0;
    }
    void TearDown() override {
        if (IsWindow(Top)) DestroyWindow(Top);
        PumpPendingMessages();
    }
    std::vector<TRecord> Logged(UINT m) {
        std::vector<TRecord> v;
        for (auto& r : GLog)
            if (r.Msg == m) v.push_back(r);
        return v;
    }
    HWND Top = nullptr;
};

TEST_F(WindowTest, PostedFromWorkerArriveInOrder) {
    GWatch = {WM_USER + 1};
    std::thread worker([this] {
        for (int i = 0; i < 1000; ++i) PostMessage(Top, WM_USER + 1, WPARAM(i), 0);
    });
    worker.join();
    PumpPendingMessages();
    ASSERT_EQ(GLog.size(), 1000u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(GLog[size_t(i)].W, WPARAM(i));
}

TEST_F(WindowTest, MessagesToDestroyedWindowAreDropped) {
    GWatch = {WM_USER + 2};
    HWND child = CreateWindowEx(0, "TestWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, Top);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(PostMessage(child, WM_USER + 2));
    DestroyWindow(child);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(PostMessage(child, WM_USER + 2));
    EXPECT_EQ(SendMessage(child, WM_USER + 2), 0);
    PumpPendingMessages();
    EXPECT_TRUE(GLog.empty());
    // A new window in the same slot gets a different handle.
    HWND again = CreateWindowEx(0, "TestWindow", "", WS_CHILD, 0, 0, 10, 10, Top);
    EXPECT_NE(again, child);
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowTest, SendFromAnotherThreadRunsOnOwner) {
    std::atomic<LRESULT> result{0};
    std::thread worker([&] { result = SendMessage(Top, WM_GETTEXTLENGTH); });
    while (result == 0) {
        PumpPendingMessages();
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(result.load(), 3); // "top"
}

TEST_F(WindowTest, InvalidationsCoalesceIntoOnePaint) {
    RECT a{10, 10, 20, 20}, b{50, 5, 60, 15}, c{30, 40, 35, 45};
    InvalidateRect(Top, &a, false);
    InvalidateRect(Top, &b, false);
    InvalidateRect(Top, &c, true);
    PumpPendingMessages();
    EXPECT_EQ(GPaints, 1);
    EXPECT_EQ(GLastPaint, (RECT{10, 5, 60, 45}));
}

TEST_F(WindowTest, ARepaintAskedForDuringAPaintIsKept) {
    // Through UpdateWindow (its paint ran at once) and through the loop's own
    // paint: the area asked for during the paint is painted next.
    for (bool now : {true, false}) {
        SCOPED_TRACE(now ? "UpdateWindow" : "message loop");
        GPaints = 0;
        RECT first{0, 0, 30, 30}, again{100, 100, 120, 110};
        GAskDuringPaint = again;
        InvalidateRect(Top, &first, false);
        if (now) UpdateWindow(Top);
        else PumpPendingMessages();
        RECT left{};
        if (now) {
            EXPECT_EQ(GPaints, 1);
            EXPECT_TRUE(GetUpdateRect(Top, &left, false));
            EXPECT_EQ(left, again);
        }
        PumpPendingMessages();
        EXPECT_EQ(GPaints, 2);
        EXPECT_EQ(GLastPaint, again);
        EXPECT_FALSE(GetUpdateRect(Top, &left, false));
    }
}

TEST_F(WindowTest, RegionInvalidatesItsBoundingBox) {
    HRGN ellipse = CreateEllipticRgn(10, 20, 40, 30);
    HRGN empty = CreateRectRgn(0, 0, 0, 0);
    EXPECT_TRUE(InvalidateRgn(Top, empty, false));
    PumpPendingMessages();
    EXPECT_EQ(GPaints, 0);
    EXPECT_TRUE(InvalidateRgn(Top, ellipse, true));
    PumpPendingMessages();
    EXPECT_EQ(GPaints, 1);
    EXPECT_EQ(GLastPaint, (RECT{10, 20, 40, 30}));
    DeleteObject(ellipse);
    DeleteObject(empty);
}

TEST_F(WindowTest, ParentPaintsBeforeChildAndErasesWithClassColour) {
    GWatch = {WM_PAINT};
    HWND child = CreateWindowEx(0, "TestWindow", "", WS_CHILD | WS_VISIBLE, 20, 20, 50, 50, Top);
    InvalidateRect(Top, nullptr, true);
    PumpPendingMessages();
    ASSERT_GE(GLog.size(), 2u);
    EXPECT_EQ(GLog[0].Wnd, Top);
    EXPECT_EQ(GLog[1].Wnd, child);
    EXPECT_EQ(GetWindowPixel(Top, 5, 5), int64_t(GetSysColor(COLOR_BTNFACE)));
}

TEST_F(WindowTest, ShowScrollBarResizesClientAndSendsSizeAtOnce) {
    HWND child =
        CreateWindowEx(WS_EX_CLIENTEDGE, "TestWindow", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 106, 106, Top);
    RECT r;
    GetClientRect(child, r);
    EXPECT_EQ(r.right, 100); // border 1 and edge 2 on each side
    GClientWidthAtSize = -1;
    EXPECT_TRUE(ShowScrollBar(child, SB_VERT, true));
    EXPECT_EQ(GClientWidthAtSize, 83);
    GetClientRect(child, r);
    EXPECT_EQ(r.right, 83);
    EXPECT_EQ(r.bottom, 100);
    ShowScrollBar(child, SB_HORZ, true);
    GetClientRect(child, r);
    EXPECT_EQ(r.bottom, 83);
    ShowScrollBar(child, SB_BOTH, false);
    GetClientRect(child, r);
    EXPECT_EQ(r.right, 100);
}

TEST_F(WindowTest, ScrollInfoClampsAndAutoHides) {
    HWND child = CreateWindowEx(0, "TestWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, Top);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = 99;
    si.nPage = 10;
    si.nPos = 500;
    EXPECT_EQ(SetScrollInfo(child, SB_VERT, si, true), 90);
    EXPECT_TRUE(GetWindowLongPtr(child, GWL_STYLE) & WS_VSCROLL);
    si.nPage = 200;
    SetScrollInfo(child, SB_VERT, si, true);
    EXPECT_FALSE(GetWindowLongPtr(child, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(WindowTest, ScrollBarClicksAndThumbDrag) {
    GWatch = {WM_VSCROLL};
    HWND child = CreateWindowEx(0, "TestWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 117, Top);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMax = 99;
    si.nPage = 10;
    SetScrollInfo(child, SB_VERT, si, true);
    // The bar is at x 83..100 of the child; its down arrow at the bottom 17 px.
    int bx = 10 + 83 + 8;
    InjectMouseButton(Top, bx, 10 + 117 - 5, 0, true);
    InjectMouseButton(Top, bx, 10 + 117 - 5, 0, false);
    PumpPendingMessages();
    auto v = Logged(WM_VSCROLL);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(LOWORD(v[0].W), SB_LINEDOWN);
    EXPECT_EQ(LOWORD(v[1].W), SB_ENDSCROLL);
    GLog.clear();
    // Trough (83 px long, thumb 8 px... at least 8) below the thumb: page down.
    InjectMouseButton(Top, bx, 10 + 17 + 60, 0, true);
    InjectMouseButton(Top, bx, 10 + 17 + 60, 0, false);
    PumpPendingMessages();
    v = Logged(WM_VSCROLL);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(LOWORD(v[0].W), SB_PAGEDOWN);
    GLog.clear();
    // Drag the thumb (at the top of the trough) to the end.
    InjectMouseButton(Top, bx, 10 + 17 + 3, 0, true);
    InjectMouseMove(Top, bx, 10 + 200);
    InjectMouseButton(Top, bx, 10 + 200, 0, false);
    PumpPendingMessages();
    v = Logged(WM_VSCROLL);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(LOWORD(v[0].W), SB_THUMBTRACK);
    EXPECT_EQ(HIWORD(v[0].W), 90);
    EXPECT_EQ(LOWORD(v[1].W), SB_THUMBPOSITION);
    EXPECT_EQ(HIWORD(v[1].W), 90);
    EXPECT_EQ(LOWORD(v[2].W), SB_ENDSCROLL);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowTest, TimersRunOnTheClockAndCanBeKilledInTheirHandler) {
    TManualClock clock;
    GWatch = {WM_TIMER};
    SetTimer(Top, 7, 100);
    PumpPendingMessages();
    EXPECT_TRUE(GLog.empty());
    clock.Advance(99);
    PumpPendingMessages();
    EXPECT_TRUE(GLog.empty());
    clock.Advance(1);
    PumpPendingMessages();
    ASSERT_EQ(GLog.size(), 1u);
    EXPECT_EQ(GLog[0].W, 7u);
    // A late loop gets one tick, not a burst.
    clock.Advance(1000);
    PumpPendingMessages();
    EXPECT_EQ(GLog.size(), 2u);
    EXPECT_TRUE(KillTimer(Top, 7));
    clock.Advance(1000);
    PumpPendingMessages();
    EXPECT_EQ(GLog.size(), 2u);
}

TEST_F(WindowTest, DoubleClickNeedsTimeDistanceAndClassStyle) {
    TManualClock clock;
    GWatch = {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK};
    struct {
        int Dt, Dx;
        UINT Second;
    } cases[] = {
        {100, 0, WM_LBUTTONDBLCLK}, {500, 2, WM_LBUTTONDBLCLK}, {501, 0, WM_LBUTTONDOWN}, {100, 3, WM_LBUTTONDOWN}};
    for (auto& c : cases) {
        GLog.clear();
        clock.Advance(10000);
        InjectMouseButton(Top, 50, 50, 0, true);
        InjectMouseButton(Top, 50, 50, 0, false);
        clock.Advance(uint64_t(c.Dt));
        InjectMouseButton(Top, 50 + c.Dx, 50, 0, true);
        InjectMouseButton(Top, 50 + c.Dx, 50, 0, false);
        PumpPendingMessages();
        ASSERT_EQ(GLog.size(), 2u);
        EXPECT_EQ(GLog[1].Msg, c.Second) << c.Dt << " ms, " << c.Dx << " px";
    }
}

TEST_F(WindowTest, WheelGoesToTheWindowUnderThePointerWithSignedDeltaAndScreenPoint) {
    GWatch = {WM_MOUSEWHEEL};
    HWND focused = CreateWindowEx(0, "TestWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, Top);
    HWND other = CreateWindowEx(0, "TestWindow", "", WS_CHILD | WS_VISIBLE, 80, 80, 50, 50, Top);
    SetFocus(focused);
    EXPECT_EQ(GetFocus(), focused);
    struct {
        int X, Y;
        HWND Want;
    } cases[] = {{100, 100, other}, {10, 10, focused}, {200, 200, Top}};
    for (auto& c : cases) {
        GLog.clear();
        InjectMouseWheel(Top, c.X, c.Y, -120);
        PumpPendingMessages();
        auto v = Logged(WM_MOUSEWHEEL);
        ASSERT_GE(v.size(), 1u) << c.X;
        EXPECT_EQ(v[0].Wnd, c.Want) << c.X;
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(v[0].W), -120);
        EXPECT_EQ(GET_X_LPARAM(v[0].L), c.X);
    }
    EXPECT_EQ(GetFocus(), focused);
    // The window holding the capture keeps the wheel, as it keeps the mouse.
    GLog.clear();
    SetCapture(focused);
    InjectMouseWheel(Top, 100, 100, 120);
    PumpPendingMessages();
    ReleaseCapture();
    auto v = Logged(WM_MOUSEWHEEL);
    ASSERT_GE(v.size(), 1u);
    EXPECT_EQ(v[0].Wnd, focused);
}

// The program goes inactive when its last focused window loses the focus, even
// if a window that had the focus was destroyed meanwhile without losing it.
TEST_F(WindowTest, TheProgramGoesInactiveWhenNoWindowOfItHasTheFocus) {
    GWatch = {WM_ACTIVATEAPP};
    HWND gone = CreateWindowEx(0, "TestWindow", "gone", WS_POPUP, 0, 0, 50, 50, nullptr);
    InjectFocusChange(gone, true);
    DestroyWindow(gone);
    InjectFocusChange(Top, true);
    InjectFocusChange(Top, false);
    PumpPendingMessages();
    auto v = Logged(WM_ACTIVATEAPP);
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v.back().Wnd, Top);
    EXPECT_EQ(v.back().W, 0u) << "still active after its only live window lost the focus";
    // Focus moving between its own windows keeps it active.
    HWND other = CreateWindowEx(0, "TestWindow", "other", WS_POPUP, 0, 0, 50, 50, nullptr);
    GLog.clear();
    InjectFocusChange(Top, true);
    InjectFocusChange(Top, false);
    InjectFocusChange(other, true);
    PumpPendingMessages();
    v = Logged(WM_ACTIVATEAPP);
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v.back().W, 1u);
    InjectFocusChange(other, false);
    DestroyWindow(other);
    PumpPendingMessages();
}

TEST_F(WindowTest, EnterLeaveAndCapture) {
    GWatch = {CM_MOUSEENTER, CM_MOUSELEAVE, WM_MOUSEMOVE};
    HWND child = CreateWindowEx(0, "TestWindow", "", WS_CHILD | WS_VISIBLE, 100, 100, 50, 50, Top);
    InjectMouseMove(Top, 10, 10);
    InjectMouseMove(Top, 110, 110);
    InjectMouseMove(Top, 10, 10);
    PumpPendingMessages();
    std::vector<std::pair<HWND, UINT>> seen;
    for (auto& r : GLog)
        if (r.Msg != WM_MOUSEMOVE) seen.push_back({r.Wnd, r.Msg});
    std::vector<std::pair<HWND, UINT>> want = {{Top, CM_MOUSEENTER},
                                               {Top, CM_MOUSELEAVE},
                                               {child, CM_MOUSEENTER},
                                               {child, CM_MOUSELEAVE},
                                               {Top, CM_MOUSEENTER}};
    EXPECT_EQ(seen, want);
    GLog.clear();
    SetCapture(child);
    InjectMouseMove(Top, 5, 7);
    PumpPendingMessages();
    auto v = Logged(WM_MOUSEMOVE);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].Wnd, child);
    EXPECT_EQ(GET_X_LPARAM(v[0].L), -95);
    ReleaseCapture();
}

TEST_F(WindowTest, KeysGoToFocusAndSetKeyState) {
    GWatch = {WM_KEYDOWN, WM_CHAR, WM_KEYUP};
    HWND child = CreateWindowEx(0, "TestWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, Top);
    SetFocus(child);
    InjectKey(VK_LSHIFT, true);
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    InjectKey('A', true, U'A');
    InjectKey('A', false);
    InjectKey(VK_LSHIFT, false);
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
    PumpPendingMessages();
    ASSERT_EQ(GLog.size(), 5u);
    EXPECT_EQ(GLog[0].W, WPARAM(VK_SHIFT));
    EXPECT_EQ(GLog[1].W, WPARAM('A'));
    EXPECT_EQ(GLog[2].Msg, WM_CHAR);
    EXPECT_EQ(GLog[2].W, WPARAM('A'));
    for (auto& r : GLog) EXPECT_EQ(r.Wnd, child);
}

TEST_F(WindowTest, CloseRequestDestroysByDefault) {
    InjectCloseRequest(Top);
    PumpPendingMessages();
    EXPECT_FALSE(IsWindow(Top));
}

TEST_F(WindowTest, BorderAndClientEdgeDrawnInClassicColours) {
    HWND child =
        CreateWindowEx(WS_EX_CLIENTEDGE, "TestWindow", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 50, 50, Top);
    PumpPendingMessages();
    TWindowPixels px;
    ASSERT_TRUE(GetWindowPixels(child, px));
    auto at = [&](int x, int y) {
        uint32_t v = px.Bits[size_t(y) * size_t(px.Width) + size_t(x)];
        return RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v));
    };
    EXPECT_EQ(at(10, 10), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(at(11, 11), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(at(12, 12), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(at(58, 58), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(at(13, 13), GetSysColor(COLOR_BTNFACE)); // the class background
}

TEST(WindowIdle, AnIdleLoopUsesNoProcessor) {
    WNDCLASS c;
    c.lpfnWndProc = &DefWindowProc;
    c.lpszClassName = "IdleWindow";
    RegisterClass(c);
    HWND w = CreateWindowEx(0, "IdleWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr);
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
    DestroyWindow(w);
}

} // namespace

namespace {

TEST_F(WindowTest, OverlappingSiblingAboveRepaintsOverAnInvalidatedWindow) {
    GWatch = {WM_PAINT};
    HWND a = CreateWindowEx(0, "TestWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, Top);
    HWND b = CreateWindowEx(0, "TestWindow", "", WS_CHILD | WS_VISIBLE, 40, 40, 50, 50, Top);
    HWND c = CreateWindowEx(0, "TestWindow", "", WS_CHILD | WS_VISIBLE, 200, 100, 50, 50, Top);
    PumpPendingMessages();
    GLog.clear();
    InvalidateRect(a, nullptr, true);
    PumpPendingMessages();
    ASSERT_EQ(GLog.size(), 2u);
    EXPECT_EQ(GLog[0].Wnd, a);
    EXPECT_EQ(GLog[1].Wnd, b);
    EXPECT_EQ(GLastPaint, (RECT{0, 0, 20, 20})); // b's part over a
    // Moving c away uncovers the parent there, which paints before c.
    GLog.clear();
    MoveWindow(c, 0, 150, 50, 50);
    PumpPendingMessages();
    ASSERT_GE(GLog.size(), 2u);
    EXPECT_EQ(GLog[0].Wnd, Top);
    EXPECT_EQ(GLog.back().Wnd, c);
}

} // namespace

namespace {

TEST_F(WindowTest, CaretBlinksInvertedAndSurvivesPaints) {
    TManualClock clock;
    HWND child = CreateWindowEx(0, "TestWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, Top);
    PumpPendingMessages();
    int64_t face = int64_t(GetSysColor(COLOR_BTNFACE));
    int64_t inverted = int64_t(GetSysColor(COLOR_BTNFACE) ^ 0xFFFFFF);
    ASSERT_TRUE(CreateCaret(child, nullptr, 2, 10));
    SetCaretPos(5, 5);
    EXPECT_EQ(GetWindowPixel(child, 5, 5), face); // made hidden
    ShowCaret(child);
    EXPECT_EQ(GetWindowPixel(child, 6, 14), inverted);
    EXPECT_EQ(GetWindowPixel(child, 7, 5), face);
    clock.Advance(GetCaretBlinkTime());
    PumpPendingMessages();
    EXPECT_EQ(GetWindowPixel(child, 5, 5), face);
    // A repaint under the caret leaves it shown once, not inverted twice.
    InvalidateRect(child, nullptr, true);
    PumpPendingMessages();
    EXPECT_EQ(GetWindowPixel(child, 5, 5), inverted);
    InvalidateRect(Top, nullptr, true);
    PumpPendingMessages();
    EXPECT_EQ(GetWindowPixel(child, 5, 5), inverted);
    DestroyCaret();
    EXPECT_EQ(GetWindowPixel(child, 5, 5), face);
}

} // namespace

namespace {

LRESULT GripProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NCHITTEST) {
        // A caption strip on top, a sizing grip at the bottom-right corner.
        RECT r;
        GetWindowRect(h, r);
        int x = GET_X_LPARAM(l) - r.left, y = GET_Y_LPARAM(l) - r.top;
        if (y < 10) return HTCAPTION;
        if (x >= r.right - r.left - 10 && y >= r.bottom - r.top - 10) return HTBOTTOMRIGHT;
        return HTCLIENT;
    }
    if (m == WM_SIZING) {
        auto* rc = reinterpret_cast<RECT*>(l);
        GLog.push_back({h, m, w, 0});
        rc->right = std::min<LONG>(rc->right, rc->left + 100); // at most 100 wide
    }
    return CALLBACK_Record(h, m, w, l);
}

TEST_F(WindowTest, CaptionMovesAndGripSizesTheWindow) {
    WNDCLASS c;
    c.lpfnWndProc = &GripProc;
    c.lpszClassName = "GripWindow";
    RegisterClass(c);
    GWatch = {WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE};
    HWND w = CreateWindowEx(0, "GripWindow", "", WS_CHILD | WS_VISIBLE, 20, 20, 60, 60, Top);
    InjectMouseButton(Top, 25, 25, 0, true);
    InjectMouseMove(Top, 35, 40);
    InjectMouseButton(Top, 35, 40, 0, false);
    PumpPendingMessages();
    RECT r;
    GetWindowRect(w, r);
    EXPECT_EQ(r, (RECT{30, 35, 90, 95}));
    InjectMouseButton(Top, 85, 90, 0, true);
    InjectMouseMove(Top, 135, 100);
    InjectMouseButton(Top, 135, 100, 0, false);
    PumpPendingMessages();
    GetWindowRect(w, r);
    EXPECT_EQ(r, (RECT{30, 35, 130, 105})); // width held to 100 by WM_SIZING
    std::vector<UINT> msgs;
    for (auto& e : GLog) msgs.push_back(e.Msg);
    EXPECT_EQ(msgs,
              (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE, WM_ENTERSIZEMOVE, WM_SIZING, WM_EXITSIZEMOVE}));
    EXPECT_EQ(GLog[3].W, WPARAM(WMSZ_BOTTOMRIGHT));
}

LRESULT PassCornerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NCHITTEST) {
        // The bottom-right 10 x 10 pixels belong to the parent.
        RECT r;
        GetWindowRect(h, r);
        if (GET_X_LPARAM(l) >= r.right - 10 && GET_Y_LPARAM(l) >= r.bottom - 10) return HTTRANSPARENT;
        return HTCLIENT;
    }
    return CALLBACK_Record(h, m, w, l);
}

TEST_F(WindowTest, TransparentHitTestHandsThePointToTheParent) {
    WNDCLASS c;
    c.lpfnWndProc = &GripProc;
    c.lpszClassName = "GripWindow";
    RegisterClass(c);
    WNDCLASS p;
    p.lpfnWndProc = &PassCornerProc;
    p.lpszClassName = "PassCornerWindow";
    RegisterClass(p);
    GWatch = {WM_LBUTTONDOWN};
    HWND w = CreateWindowEx(0, "GripWindow", "", WS_CHILD | WS_VISIBLE, 20, 20, 60, 60, Top);
    HWND inner = CreateWindowEx(0, "PassCornerWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 60, 60, w);
    // Inside the child: a click of its own.
    InjectMouseButton(Top, 40, 40, 0, true);
    InjectMouseButton(Top, 40, 40, 0, false);
    PumpPendingMessages();
    ASSERT_EQ(Logged(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(Logged(WM_LBUTTONDOWN)[0].Wnd, inner);
    // Its corner: the parent's sizing grip.
    InjectMouseButton(Top, 75, 75, 0, true);
    InjectMouseMove(Top, 95, 85);
    InjectMouseButton(Top, 95, 85, 0, false);
    PumpPendingMessages();
    RECT r;
    GetWindowRect(w, r);
    EXPECT_EQ(r, (RECT{20, 20, 100, 90}));
    EXPECT_EQ(Logged(WM_LBUTTONDOWN).size(), 1u);
}

} // namespace

namespace {

TEST_F(WindowTest, HeldScrollArrowRepeatsAfterADelay) {
    TManualClock clock;
    GWatch = {WM_VSCROLL};
    HWND child = CreateWindowEx(0, "TestWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 117, Top);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMax = 99;
    si.nPage = 10;
    SetScrollInfo(child, SB_VERT, si, true);
    int bx = 10 + 83 + 8, by = 10 + 117 - 5;
    InjectMouseButton(Top, bx, by, 0, true);
    PumpPendingMessages();
    EXPECT_EQ(Logged(WM_VSCROLL).size(), 1u);
    clock.Advance(399);
    PumpPendingMessages();
    EXPECT_EQ(Logged(WM_VSCROLL).size(), 1u);
    clock.Advance(1);
    PumpPendingMessages();
    clock.Advance(50);
    PumpPendingMessages();
    EXPECT_EQ(Logged(WM_VSCROLL).size(), 3u);
    // Off the arrow it pauses; back on it goes on.
    InjectMouseMove(Top, bx, 50);
    PumpPendingMessages();
    clock.Advance(50);
    PumpPendingMessages();
    EXPECT_EQ(Logged(WM_VSCROLL).size(), 3u);
    InjectMouseButton(Top, bx, by, 0, false);
    PumpPendingMessages();
    auto v = Logged(WM_VSCROLL);
    ASSERT_EQ(v.size(), 4u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(LOWORD(v[i].W), SB_LINEDOWN);
    EXPECT_EQ(LOWORD(v[3].W), SB_ENDSCROLL);
    clock.Advance(1000);
    PumpPendingMessages();
    EXPECT_EQ(Logged(WM_VSCROLL).size(), 4u);
}

} // namespace

namespace {

TEST_F(WindowTest, SetRedrawHoldsPaintingBackAndDeferredPositionsApply) {
    GWatch = {WM_PAINT};
    HWND a = CreateWindowEx(0, "TestWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, Top);
    HWND b = CreateWindowEx(0, "TestWindow", "", WS_CHILD | WS_VISIBLE, 0, 20, 10, 10, Top);
    PumpPendingMessages();
    GLog.clear();
    SendMessage(a, WM_SETREDRAW, 0);
    InvalidateRect(a, nullptr, false);
    PumpPendingMessages();
    EXPECT_TRUE(GLog.empty());
    SendMessage(a, WM_SETREDRAW, 1);
    PumpPendingMessages();
    EXPECT_EQ(GLog.size(), 1u);
    HDWP d = BeginDeferWindowPos(2);
    d = DeferWindowPos(d, a, nullptr, 50, 50, 20, 20, SWP_NOZORDER);
    d = DeferWindowPos(d, b, nullptr, 80, 50, 20, 20, SWP_NOZORDER);
    EXPECT_TRUE(EndDeferWindowPos(d));
    RECT r;
    GetWindowRect(b, r);
    EXPECT_EQ(r, (RECT{80, 50, 100, 70}));
}

// A handler that destroys its own window: the call that sent the message must
// not touch the record again (nor put it back in the tree), and its slot must
// be freed once only.
UINT GDestroyOn = 0;
int GDestroyed = 0;

LRESULT CALLBACK_DestroyOn(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == GDestroyOn && GDestroyed == 0) {
        ++GDestroyed;
        DestroyWindow(h);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

TEST(WindowTree, AWindowDestroyedByItsOwnHandlerIsForgotten) {
    WNDCLASS c;
    c.lpfnWndProc = &CALLBACK_DestroyOn;
    c.lpszClassName = "DestroyOn";
    RegisterClass(c);
    struct TCase {
        const char* Name;
        UINT Message;
        void (*Act)(HWND);
    } cases[] = {
        {"again while being destroyed", WM_NCDESTROY, [](HWND h) { DestroyWindow(h); }},
        {"on being restored", WM_SIZE, [](HWND h) { ShowWindow(h, SW_RESTORE); }},
        {"on being moved", WM_WINDOWPOSCHANGED, [](HWND h) { SetWindowPos(h, HWND_TOP, 5, 5, 50, 50, 0); }},
        {"on being shown", WM_SHOWWINDOW, [](HWND h) { ShowWindow(h, SW_SHOW); }},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        GDestroyOn = 0;
        GDestroyed = 0;
        HWND h = CreateWindowEx(0, "DestroyOn", "", WS_POPUP, 0, 0, 40, 40, nullptr);
        ASSERT_NE(h, nullptr);
        if (t.Message == WM_SIZE) ShowWindow(h, SW_MINIMIZE);
        GDestroyOn = t.Message;
        t.Act(h);
        EXPECT_EQ(GDestroyed, 1);
        PumpPendingMessages(); // frees the records
        EXPECT_FALSE(IsWindow(h));
        HWND a = CreateWindowEx(0, "DestroyOn", "", WS_POPUP, 0, 0, 10, 10, nullptr);
        HWND b = CreateWindowEx(0, "DestroyOn", "", WS_POPUP, 0, 0, 10, 10, nullptr);
        EXPECT_NE(a, b);
        int tops = 0;
        for (HWND x = GetWindow(a, GW_HWNDFIRST); x != nullptr; x = GetWindow(x, GW_HWNDNEXT)) {
            EXPECT_NE(x, h);
            ++tops;
        }
        EXPECT_GE(tops, 2);
        GDestroyOn = 0;
        DestroyWindow(a);
        EXPECT_TRUE(IsWindow(b));
        DestroyWindow(b);
        PumpPendingMessages();
    }
}

} // namespace

// The top-level buffer keeps what is drawn at its top left through every kind of
// size change (the rows move inside one buffer) and shows white where it grew.
TEST_F(WindowTest, ResizingKeepsTheTopLeftPixelsAndWhitensTheNewArea) {
    SetWindowPos(Top, nullptr, 0, 0, 40, 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    auto mark = [](int X, int Y) { return uint32_t(0x00010000u * X + Y + 1); };
    TWindowPixels p;
    ASSERT_TRUE(GetWindowPixels(Top, p));
    ASSERT_EQ(p.Width, 40);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) p.Bits[y * 40 + x] = mark(x, y);
    int keptW = 40, keptH = 30;
    const std::pair<int, int> sizes[] = {{70, 20}, {25, 50}, {90, 90}, {10, 10}, {60, 15}};
    for (auto [w, h] : sizes) {
        SetWindowPos(Top, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_TRUE(GetWindowPixels(Top, p));
        ASSERT_EQ(p.Width, w);
        ASSERT_EQ(p.Height, h);
        keptW = std::min(keptW, w);
        keptH = std::min(keptH, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t want = x < keptW && y < keptH ? mark(x, y) : 0x00FFFFFFu;
                ASSERT_EQ(p.Bits[y * w + x], want) << w << "x" << h << " at " << x << "," << y;
            }
    }
}
