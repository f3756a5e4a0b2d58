#include "imaging/view/rododuzview.h"

#include "imaging/core/pixelcolor.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/proc/histogram.h"
#include "imaging/proc/rododuzproc.h"
#include "platform/classlib/graphics.h"
#include "platform/gdi/gdi.h"

#include "platform/classlib/extctrls.h"
#include "platform/classlib/forms.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"
#include "tests/imaging/viewfixture.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/support/testsupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

using namespace tess;

namespace {

class ViewTest : public test::ViewFixture {
protected:
    TRododUzView* NewView(int W, int H) {
        TRododUzView* v = PlaceView(W, H);
        Application->ProcessMessages();
        return v;
    }
    static void SetImage(TRododUzView* V, int W, int H, uint32_t Seed = 1) {
        TRDBitmap* b = V->GetRDBitmap();
        ASSERT_TRUE(b->Allocate(W, H, rd24RGB));
        std::mt19937 rng(Seed);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                TRGB c;
                c.R = uint8_t(rng()), c.G = uint8_t(rng()), c.B = uint8_t(rng());
                b->SetPixel24(x, y, c);
            }
        V->Update();
    }
    static TRGB BufferAt(TRododUzView* V, int X, int Y) { return V->GetBackBuffer()->GetPixel24(X, Y); }
    static void Render(TRododUzView* V) {
        V->Invalidate();
        Application->ProcessMessages();
    }
};

bool Same(TRGB A, TRGB B) { return A.R == B.R && A.G == B.G && A.B == B.B; }

TEST_F(ViewTest, AutomaticZoomCentresAndFitsAsTheWorkedExamplesSay) {
    struct Case {
        int VW, VH, IW, IH;
        bool Fit, Shrink;
        double Zoom;
        int OffX, OffY;
    } cases[] = {
        {304, 304, 600, 400, false, true, 50, 0, 50},     // the width decides
        {304, 304, 100, 100, false, true, 100, 100, 100}, // small images stay at 100 %
        {436, 306, 3000, 2000, true, false, 14.4, 0, 7},  // the main view's preview
        {304, 304, 1, 1, true, false, 100, 149, 149},
        {304, 304, 298, 100, false, true, 100, 1, 100}, // within the border of the client: not enlarged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.IW << "x" << c.IH << " in " << c.VW << "x" << c.VH);
        TRododUzView* v = NewView(c.VW, c.VH);
        v->AutoFit = c.Fit;
        v->AutoShrink = c.Shrink;
        SetImage(v, c.IW, c.IH);
        EXPECT_NEAR(v->GetZoomX(), c.Zoom, 1e-9);
        EXPECT_EQ(v->GetOffsetX(), c.OffX);
        EXPECT_EQ(v->GetOffsetY(), c.OffY);
        EXPECT_FALSE(v->HScrollBarShown());
        EXPECT_FALSE(v->VScrollBarShown());
    }
}

TEST_F(ViewTest, OriginClampsAndBadZoomsAreRefusedButReported) {
    TRododUzView* v = NewView(304, 304);
    SetImage(v, 1000, 800);
    EXPECT_TRUE(v->VScrollBarShown());
    int mx, my;
    v->GetMaxViewXY(mx, my);
    ASSERT_GT(my, 0);
    v->SetViewXY(-50, 10000);
    EXPECT_EQ(v->GetViewX(), 0);
    EXPECT_EQ(v->GetViewY(), my);
    // The last image row is reachable: the client's bottom row shows it.
    EXPECT_EQ(v->ClientToBitmapY(v->GetViewHeight() - 1), 799);

    std::vector<std::pair<int, double>> changing;
    v->OnViewChanging = [&](TObject*, int C, double Z) { changing.push_back({C, Z}); };
    for (double z : {0.0, -5.0}) {
        v->SetZoom(z);
        EXPECT_EQ(v->GetZoomX(), 100.0);
    }
    EXPECT_EQ(changing, (std::vector<std::pair<int, double>>{{2, 0.0}, {2, -5.0}}));
}

TEST_F(ViewTest, MaximumOriginUsesTheClientArea) {
    // 302 wide in a 300-pixel client (304 outer): the last columns must scroll in.
    TRododUzView* v = NewView(304, 304);
    v->SetScrollBars(TScrollStyle::ssNone);
    SetImage(v, 302, 100);
    int mx, my;
    v->GetMaxViewXY(mx, my);
    EXPECT_EQ(mx, 2);
    v->SetViewX(mx);
    EXPECT_EQ(v->ClientToBitmapX(v->GetViewWidth() - 1), 301);
}

TEST_F(ViewTest, ZoomedCoordinatesMapColumnsToPixels) {
    TRododUzView* v = NewView(304, 304);
    SetImage(v, 200, 200);
    v->SetZoom(400);
    ASSERT_EQ(v->GetZoomX(), 400);
    int first = v->ClientToBitmapX(0);
    int c = 0;
    while (v->ClientToBitmapX(c) == first) ++c;
    int pixel = v->ClientToBitmapX(c);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(v->ClientToBitmapX(c + k), pixel) << k;
    EXPECT_EQ(v->ClientToBitmapX(c + 4), pixel + 1);
    EXPECT_EQ(v->ClientToBitmapX(v->BitmapToClientX(pixel)), pixel);
    // Scrolled by a non-multiple of the zoom, painting and read-out still agree.
    v->SetViewX(1001);
    Render(v);
    int x = 37, bx = v->ClientToBitmapX(x), by = v->ClientToBitmapY(50);
    EXPECT_TRUE(Same(BufferAt(v, x, 50), v->GetRDBitmap()->GetPixel24(bx, by)));
}

TEST_F(ViewTest, WheelZoomsByItsStepAndNotUnderFit) {
    TRododUzView* v = NewView(304, 304);
    SetImage(v, 200, 200);
    HWND h = v->GetHandle();
    POINT p{10, 10};
    ClientToScreen(h, p);
    auto wheel = [&](int Delta) {
        SendMessage(h, WM_MOUSEWHEEL, WPARAM(uint16_t(int16_t(Delta))) << 16, PackPoint(p.x, p.y));
    };
    wheel(120);
    EXPECT_EQ(v->GetZoomX(), 92); // away from the user zooms out by 8 %
    wheel(-120);
    EXPECT_EQ(v->GetZoomX(), 99); // 92 + round(7.36)
    v->AutoFit = true;
    v->Update();
    double fitted = v->GetZoomX();
    wheel(-120);
    EXPECT_EQ(v->GetZoomX(), fitted);
}

TEST_F(ViewTest, ZoomAtReportsTheZoomOnceWithItsValue) {
    TRododUzView* v = NewView(304, 304);
    SetImage(v, 400, 400);
    std::vector<std::pair<int, double>> changing;
    v->OnViewChanging = [&](TObject*, int C, double Z) {
        if (C == 2) changing.push_back({C, Z});
    };
    v->ZoomAt(17, 23, 200, false);
    EXPECT_EQ(changing, (std::vector<std::pair<int, double>>{{2, 200.0}}));
    EXPECT_EQ(v->GetZoomX(), 200);
}

// A zoom with the filter delayed draws unfiltered at once and filtered once
// the outline timer has run out the delay, with or without an animated
// outline. A one-pixel checkerboard halved: nearest pixels are black or
// white, the filter's are grey.
TEST_F(ViewTest, DelayedZoomFilterComesBackAfterTheTimerTicks) {
    for (bool animation : {true, false}) {
        SCOPED_TRACE(animation ? "outline animated" : "outline not animated");
        TManualClock clock;
        TRododUzView* v = NewView(204, 204);
        v->SelectionAnimation = animation;
        TRDBitmap* b = v->GetRDBitmap();
        ASSERT_TRUE(b->Allocate(400, 400, rd24RGB));
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x) b->SetPixel24(x, y, (x + y) % 2 ? TRGB{255, 255, 255} : TRGB{0, 0, 0});
        v->Update();
        v->SetZoomFilter(rfTriangle);
        v->DelayZoomFilter = true;
        v->SetZoom(60);
        v->SetZoom(50); // from a zoom other than 100 %: the filter waits
        Render(v);
        auto grey = [&] {
            TRGB c = BufferAt(v, 100, 100);
            return c.R > 40 && c.R < 215;
        };
        EXPECT_FALSE(grey()) << "drawn without the filter while the delay runs";
        for (int i = 0; i < 10 && !grey(); ++i) {
            clock.Advance(210);
            Application->ProcessMessages();
        }
        EXPECT_TRUE(grey()) << "the delay ran out and the view repainted with the filter";
    }
}

// Scrolling one axis (the bars and the wheel do) and zooming one axis hold
// the filter back as the two-axis setters do.
TEST_F(ViewTest, OneAxisScrollsAndZoomsDelayTheFilterToo) {
    const struct {
        const char* Name;
        void (*Act)(TRododUzView*);
    } cases[] = {
        {"SetViewX", [](TRododUzView* V) { V->SetViewX(V->GetViewX() + 40); }},
        {"SetViewY", [](TRododUzView* V) { V->SetViewY(V->GetViewY() + 40); }},
        {"SetZoomX", [](TRododUzView* V) { V->SetZoomX(40); }},
        {"SetZoomY", [](TRododUzView* V) { V->SetZoomY(40); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TManualClock clock;
        TRododUzView* v = NewView(204, 204);
        TRDBitmap* b = v->GetRDBitmap();
        ASSERT_TRUE(b->Allocate(800, 800, rd24RGB));
        for (int y = 0; y < 800; ++y)
            for (int x = 0; x < 800; ++x) b->SetPixel24(x, y, (x + y) % 2 ? TRGB{255, 255, 255} : TRGB{0, 0, 0});
        v->Update();
        v->SetZoomFilter(rfTriangle);
        v->SetZoom(50);
        auto grey = [&] {
            TRGB p = BufferAt(v, 100, 100);
            return p.R > 40 && p.R < 215;
        };
        Render(v);
        ASSERT_TRUE(grey()) << "filtered while nothing is delayed";
        v->DelayZoomFilter = true;
        c.Act(v);
        Render(v);
        EXPECT_FALSE(grey()) << "drawn without the filter while the delay runs";
        for (int i = 0; i < 10 && !grey(); ++i) {
            clock.Advance(210);
            Application->ProcessMessages();
        }
        EXPECT_TRUE(grey()) << "the delay ran out and the view repainted with the filter";
    }
}

TEST_F(ViewTest, SmoothScrollEndsExactlyOnItsTarget) {
    TManualClock clock;
    TRododUzView* v = NewView(304, 304);
    SetImage(v, 2000, 300);
    v->MoveViewSmoothly(3, 0);
    EXPECT_EQ(v->GetViewX(), 3) << "a short move snaps instead of never moving";
    clock.Advance(30);
    Application->ProcessMessages(); // the timer sees no move and stops
    v->MoveViewSmoothly(403, 0);
    EXPECT_EQ(v->GetViewX(), 53); // one eighth of the way at once
    for (int i = 0; i < 100 && v->GetViewX() != 403; ++i) {
        clock.Advance(30);
        Application->ProcessMessages();
    }
    EXPECT_EQ(v->GetViewX(), 403);
}

std::vector<uint8_t> ReadPpm(const std::string& Path, int& W, int& H) {
    std::ifstream in(Path, std::ios::binary);
    std::string magic;
    int max;
    in >> magic >> W >> H >> max;
    in.get();
    std::vector<uint8_t> d(size_t(W) * H * 3);
    in.read(reinterpret_cast<char*>(d.data()), std::streamsize(d.size()));
    return in ? d : std::vector<uint8_t>{};
}

TEST_F(ViewTest, BackBufferAtIntegerZoomsEqualsAnIndependentSample) {
    test::TempDir dir;
    TRododUzView* v = NewView(304, 304);
    v->SetBackground(0x00FF00);
    SetImage(v, 60, 40, 7);
    {
        std::ofstream out(dir / "in.ppm", std::ios::binary);
        out << "P6\n60 40\n255\n";
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) {
                TRGB c = v->GetRDBitmap()->GetPixel24(x, y);
                out.put(char(c.R)).put(char(c.G)).put(char(c.B));
            }
    }
    for (int z : {100, 200, 300, 400}) {
        SCOPED_TRACE(z);
        v->SetZoom(z);
        Render(v);
        std::string cmd =
            "convert '" + dir / "in.ppm" + "' -sample " + std::to_string(z) + "% '" + dir / "out.ppm" + "' 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "ImageMagick's convert is needed";
        int w, h;
        std::vector<uint8_t> ref = ReadPpm(dir / "out.ppm", w, h);
        ASSERT_FALSE(ref.empty());
        int ox = v->GetOffsetX(), oy = v->GetOffsetY(), ew = v->GetExtentX(), eh = v->GetExtentY();
        int bad = 0;
        for (int y = 0; y < eh; ++y)
            for (int x = 0; x < ew; ++x) {
                const uint8_t* r = &ref[(size_t(y + v->GetViewY()) * w + size_t(x + v->GetViewX())) * 3];
                TRGB c = BufferAt(v, ox + x, oy + y);
                bad += !(c.R == r[0] && c.G == r[1] && c.B == r[2]);
            }
        EXPECT_EQ(bad, 0);
        if (ox > 0) {
            EXPECT_TRUE(Same(BufferAt(v, 0, 0), TRGB{0, 0xFF, 0}));
        }
    }
}

TEST_F(ViewTest, EmptyViewAndChessboardDrawTheBackground) {
    TRododUzView* v = NewView(104, 104);
    v->SetBackground(0x0000FF); // red
    Render(v);
    EXPECT_TRUE(Same(BufferAt(v, 50, 50), TRGB{0, 0, 0xFF})) << "an empty image shows the background";
    v->SetBackgroundStyle(rdbsChessboard);
    Render(v);
    struct Probe {
        int X, Y;
        bool Inverse;
    } probes[] = {{0, 0, false},   {15, 15, false}, {16, 0, true},  {0, 16, true},
                  {16, 16, false}, {47, 17, true},  {47, 33, false}};
    for (const auto& p : probes) {
        SCOPED_TRACE(testing::Message() << p.X << "," << p.Y);
        EXPECT_TRUE(Same(BufferAt(v, p.X, p.Y), p.Inverse ? TRGB{0xFF, 0xFF, 0} : TRGB{0, 0, 0xFF}));
    }
}

TEST_F(ViewTest, WindowShowsTheBackBuffer) {
    TRododUzView* v = NewView(304, 304);
    v->SetBackground(0x808080);
    v->AutoShrink = true;
    SetImage(v, 600, 400, 3);
    Render(v);
    for (auto [x, y] : {std::pair{0, 0}, {10, 60}, {150, 150}, {299, 249}, {299, 299}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        TRGB c = BufferAt(v, x, y);
        EXPECT_EQ(GetWindowPixel(v->GetHandle(), x, y), int64_t(c.R | c.G << 8 | c.B << 16));
    }
    // A pan paints at once, outside WM_PAINT.
    v->AutoShrink = false;
    v->SetZoom(100);
    v->SetViewXY(40, 30);
    TRGB c = BufferAt(v, 5, 5);
    EXPECT_TRUE(Same(c, v->GetRDBitmap()->GetPixel24(45, 35)));
    EXPECT_EQ(GetWindowPixel(v->GetHandle(), 5, 5), int64_t(c.R | c.G << 8 | c.B << 16));
}

TEST_F(ViewTest, ProgressFromAWorkerThreadArrivesOnTheWindowThread) {
    TRododUzView* v = NewView(104, 104);
    std::vector<int> seen;
    std::thread::id where;
    v->OnProgress = [&](TObject*, int Per) {
        seen.push_back(Per);
        where = std::this_thread::get_id();
    };
    int done = 0;
    v->OnFinishWork = [&](TObject*) { ++done; };
    HWND h = v->GetHandle();
    std::thread t([h] {
        PostMessage(h, VIEWMSG_PROGRESS, 40, 0);
        PostMessage(h, VIEWMSG_WORKDONE, 0, 0);
    });
    t.join();
    EXPECT_TRUE(seen.empty());
    Application->ProcessMessages();
    EXPECT_EQ(seen, std::vector<int>{40});
    EXPECT_EQ(where, std::this_thread::get_id());
    EXPECT_EQ(done, 1);
}

TEST_F(ViewTest, ListenersHearOfTheEndOnceInOrder) {
    std::vector<int> heard;
    TForm* f = ShownForm();
    auto* v = new TRododUzView(f);
    int a = v->AddBitmapChangeEvent([&](TObject*, bool D) { heard.push_back(D ? 1 : -1); });
    v->AddBitmapChangeEvent([&](TObject*, bool D) { heard.push_back(D ? 2 : -2); });
    v->RemoveBitmapChangeEvent(-1);
    v->CallBitmapChangeEvents();
    v->RemoveBitmapChangeEvent(a);
    v->RemoveBitmapChangeEvent(a);
    delete v;
    EXPECT_EQ(heard, (std::vector<int>{-1, -2, 2}));
}

} // namespace

namespace {

TEST_F(ViewTest, VersionTextSitsInTheBottomRightCorner) {
    TRododUzView* v = NewView(304, 204);
    v->SetBackground(0x0000FF);
    EXPECT_EQ(v->GetRododUzVersion(), "3.0.3");
    v->SetRododUzVersion("3.0.0");
    EXPECT_EQ(v->GetRododUzVersion(), "3.0.3");
    v->SetDrawVersion(true);
    Render(v);
    TCanvas c;
    HDC dc = CreateCompatibleDC(nullptr);
    c.SetHandle(dc);
    c.GetFont()->SetName("Arial");
    c.GetFont()->SetHeight(13);
    TSize e = c.TextExtent("RododUz Version 3.0.3 - 21/3/2009");
    c.SetHandle(nullptr);
    DeleteDC(dc);
    int vw = v->GetViewWidth(), vh = v->GetViewHeight(), x = vw - e.cx, y = vh - e.cy;
    HWND h = v->GetHandle();
    EXPECT_EQ(GetWindowPixel(h, x - 1, y - 1), 0xFF) << "outside the text: the background";
    EXPECT_EQ(GetWindowPixel(h, x, y), 0xFFFFFF) << "the text box is white";
    int ink = 0;
    for (int yy = y; yy < vh; ++yy)
        for (int xx = x; xx < vw; ++xx) ink += GetWindowPixel(h, xx, yy) == 0;
    EXPECT_GT(ink, 20);
}

TEST_F(ViewTest, TheIOComponentIsMadeOnceAndReachesTheViewHandlers) {
    TRododUzView* v = NewView(104, 104);
    TRododUzIO* io = v->GetIO();
    EXPECT_EQ(v->GetIO(), io);
    int seen = -1;
    v->OnProgress = [&](TObject*, int Per) { seen = Per; };
    ASSERT_TRUE(io->OnProgress);
    io->OnProgress(io, 55);
    EXPECT_EQ(seen, 55);
}

} // namespace

namespace {

TEST_F(ViewTest, ImageOperationsKeepSizeAndBackground) {
    TRododUzView* v = NewView(104, 104);
    EXPECT_TRUE(v->IsEmpty()) << "a view made in code starts empty";
    v->SetBackground(0x0000FF);
    SetImage(v, 5, 1);
    EXPECT_FALSE(v->IsEmpty()) << "5 x 1 is not empty";
    v->GetRDBitmap()->GetAlphaChannel();
    v->Assign(nullptr);
    EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 5);
    EXPECT_FALSE(v->GetRDBitmap()->HasAlphaChannel());
    EXPECT_TRUE(Same(v->GetRDBitmap()->GetPixel24(4, 0), TRGB{0, 0, 0xFF}));
    v->Clear();
    EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 1);
    EXPECT_TRUE(v->IsEmpty());
    // Another view's image, background and resolution come across.
    TRododUzView* w = NewView(104, 104);
    SetImage(w, 30, 20);
    w->SetDPI(72, 150);
    int changes = 0;
    v->OnImageChange = [&](TObject*) { ++changes; };
    v->Assign(w);
    EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 30);
    EXPECT_EQ(v->GetDPIY(), 150);
    EXPECT_EQ(changes, 1);
}

TEST_F(ViewTest, PaintLockReleaseRunsNoUpdateButUnlockDoes) {
    TRododUzView* v = NewView(304, 304);
    v->AutoShrink = true;
    SetImage(v, 100, 100);
    v->LockPaint();
    v->GetRDBitmap()->Allocate(600, 600, rd24RGB);
    EXPECT_EQ(v->ReleaseLockPaint(), 0);
    EXPECT_EQ(v->GetZoomX(), 100.0);
    v->LockPaint();
    EXPECT_EQ(v->UnlockPaint(), 0);
    EXPECT_EQ(v->GetZoomX(), 50);
    EXPECT_EQ(v->UnlockPaint(), 0) << "never below zero";
}

TEST_F(ViewTest, ScrollMessagesMoveTheOrigin) {
    TRododUzView* v = NewView(304, 304);
    SetImage(v, 2000, 2000);
    HWND h = v->GetHandle();
    auto scroll = [&](UINT Msg, int Code, int Pos = 0) { SendMessage(h, Msg, WPARAM(Code | (Pos << 16)), 0); };
    scroll(WM_HSCROLL, SB_LINERIGHT);
    EXPECT_EQ(v->GetViewX(), 1);
    scroll(WM_HSCROLL, SB_PAGERIGHT);
    EXPECT_EQ(v->GetViewX(), 1 + v->GetViewWidth());
    v->HScrollBarParams.Tracking = false;
    scroll(WM_HSCROLL, SB_THUMBTRACK, 30000);
    EXPECT_EQ(v->GetViewX(), 1 + v->GetViewWidth()) << "tracking off: the drag is ignored";
    scroll(WM_HSCROLL, SB_THUMBPOSITION, 30000);
    EXPECT_NEAR(v->GetViewX(), 30000 * (v->GetViewWidth() + 1717) / 65536.0, 40);
    scroll(WM_VSCROLL, SB_BOTTOM);
    int mx, my;
    v->GetMaxViewXY(mx, my);
    EXPECT_EQ(v->GetViewY(), my);
    scroll(WM_VSCROLL, SB_TOP);
    EXPECT_EQ(v->GetViewY(), 0);
    // At 400 % a line is one image pixel.
    v->SetZoom(400);
    int x0 = v->GetViewX();
    scroll(WM_HSCROLL, SB_LINERIGHT);
    EXPECT_EQ(v->GetViewX(), x0 + 4);
}

TEST_F(ViewTest, ALayoutBeingReadGivesTheImageTheViewSize) {
    TForm* f = ShownForm();
    auto* v = new TRododUzView(f);
    v->SetBackground(0x00FF00);
    v->SetBounds(0, 0, 40, 30); // at run time the image is left alone
    EXPECT_TRUE(v->GetRDBitmap()->IsEmpty());
    f->BeginLoading();
    v->SetBounds(0, 0, 40, 30);
    f->EndLoading();
    ASSERT_EQ(v->GetRDBitmap()->GetWidth(), 40);
    EXPECT_TRUE(Same(v->GetRDBitmap()->GetPixel24(39, 29), TRGB{0, 0xFF, 0}));
}

} // namespace

namespace {

TEST_F(ViewTest, HintBoxAndClassLibraryBitmaps) {
    TRododUzView* v = NewView(304, 204);
    v->SetBackground(0x000000);
    v->HintText = "x: 10 y: 20";
    v->HintX = -30;
    v->HintY = 4;
    Render(v);
    EXPECT_EQ(v->HintX, 0) << "a negative position is raised to 0";
    int64_t c = GetWindowPixel(v->GetHandle(), 12, 14);
    EXPECT_GT(c & 0xFF, 0x40) << "a light half-transparent box over black";
    EXPECT_EQ(GetWindowPixel(v->GetHandle(), 200, 150), 0);
    TBitmap t;
    t.SetPixelFormat(pf8bit);
    t.SetSize(7, 3);
    v->Assign(&t);
    EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 7);
    EXPECT_EQ(v->GetRDBitmap()->GetPixelFormat(), rd24RGB);
}

} // namespace

namespace {

// The main window's road: a file loaded through the view's IO component
// shows fitted, in the view's grey around it.
TEST_F(ViewTest, AFileLoadedThroughTheIOComponentShowsFitted) {
    RDInitialize();
    test::TempDir dir;
    std::string png = dir / "pic.png";
    ASSERT_EQ(std::system(("convert -size 600x300 xc:'#FF0000' '" + png + "'").c_str()), 0);
    TRododUzView* v = NewView(304, 304);
    v->SetBackground(0x808080);
    v->AutoFit = true;
    v->Blank();
    v->GetIO()->LoadFromFile(std::wstring(png.begin(), png.end()));
    Application->ProcessMessages();
    EXPECT_FALSE(v->GetIO()->Aborting);
    EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 600);
    EXPECT_EQ(v->GetZoomX(), 50);
    Render(v);
    EXPECT_EQ(GetWindowPixel(v->GetHandle(), 150, 150), 0x0000FF);
    EXPECT_EQ(GetWindowPixel(v->GetHandle(), 150, 10), 0x808080);
    RDFinalize();
}

} // namespace

namespace {

TEST_F(ViewTest, APanKeepsGraphicChildrenOnTop) {
    TRododUzView* v = NewView(304, 304);
    SetImage(v, 2000, 2000, 5);
    auto* b = new TBevel(v);
    b->SetBounds(20, 20, 60, 30);
    b->SetParent(v);
    Render(v);
    HWND h = v->GetHandle();
    int64_t edge = GetWindowPixel(h, 20, 20), image = GetWindowPixel(h, 150, 150);
    v->SetViewXY(333, 77);
    EXPECT_NE(GetWindowPixel(h, 150, 150), image) << "the pan painted at once";
    EXPECT_EQ(GetWindowPixel(h, 20, 20), edge) << "and the child is still on top";
}

} // namespace

namespace {

TEST_F(ViewTest, OneViewServesTheInputOutputAndProcessingComponents) {
    TRododUzView* v = NewView(200, 150);
    SetImage(v, 6, 4);
    TRDBitmap before;
    before.Assign(v->GetRDBitmap());

    EXPECT_EQ(v->GetIO()->GetAttachedRododUz(), static_cast<TRDIOView*>(v));
    TRododUzProc* proc = v->GetProc();
    ASSERT_EQ(proc, v->GetProc());
    EXPECT_EQ(proc->GetAttachedRododUz(), static_cast<TRDProcView*>(v));
    EXPECT_EQ(proc->GetWorkBitmap(), v->GetRDBitmap());

    std::vector<TRDUndoSource> saved;
    v->OnSaveUndo = [&](TObject*, TRDUndoSource S) { saved.push_back(S); };
    int changes = 0;
    v->OnImageChange = [&](TObject*) { ++changes; };
    proc->Rotate(90, false, rqShear, -1);
    ASSERT_EQ(v->GetRDBitmap()->GetWidth(), 4);
    ASSERT_EQ(v->GetRDBitmap()->GetHeight(), 6);
    EXPECT_GE(changes, 1);
    EXPECT_EQ(saved, std::vector<TRDUndoSource>{rduImage});
    // Counter-clockwise: the top-right pixel comes to the top-left.
    EXPECT_TRUE(Same(v->GetRDBitmap()->GetPixel24(0, 0), before.GetPixel24(5, 0)));

    proc->Undo(true);
    ASSERT_EQ(v->GetRDBitmap()->GetWidth(), 6);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_TRUE(Same(v->GetRDBitmap()->GetPixel24(x, y), before.GetPixel24(x, y)));
    EXPECT_EQ(v->GetZoomX(), 100.0);
}

TEST_F(ViewTest, ProcessingComponentGoesWithItsView) {
    auto* v = new TRododUzView(nullptr);
    TRododUzProc* proc = v->GetProc();
    EXPECT_EQ(proc->GetOwner(), v);
    delete v; // frees the component with it, listeners first
    SUCCEED();
}

} // namespace

namespace {

TEST_F(ViewTest, LegacyBitmapKeepsTheImageInAClassLibraryBitmap) {
    TRododUzView* v = NewView(120, 90);
    ASSERT_TRUE(v->GetLegacyBitmap());
    SetImage(v, 7, 5, 11);
    TRDBitmap before;
    before.Assign(v->GetRDBitmap());
    TBitmap* tb = v->GetTBitmap();
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(v->GetBitmap(), tb);
    EXPECT_EQ(tb->GetWidth(), 7);
    EXPECT_EQ(tb->GetHeight(), 5);
    // One set of pixels: a change through the class-library bitmap shows in the image.
    tb->GetCanvas()->SetPixels(2, 3, 0x0000FF);
    EXPECT_TRUE(Same(v->GetRDBitmap()->GetPixel24(2, 3), TRGB{0, 0, 0xFF}));
    before.SetPixel24(2, 3, TRGB{0, 0, 0xFF});

    int calls = 0;
    v->AddBitmapChangeEvent([&](TObject*, bool) { ++calls; });
    for (bool on : {false, true, false}) {
        SCOPED_TRACE(on);
        v->SetLegacyBitmap(on);
        EXPECT_EQ(v->GetLegacyBitmap(), on);
        EXPECT_EQ(v->GetTBitmap() != nullptr, on);
        EXPECT_EQ(v->GetRDBitmap()->GetLocation() == rdTBitmap, on);
        ASSERT_EQ(v->GetRDBitmap()->GetWidth(), 7);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) ASSERT_TRUE(Same(v->GetRDBitmap()->GetPixel24(x, y), before.GetPixel24(x, y)));
    }
    EXPECT_EQ(calls, 3);
    v->SetLegacyBitmap(false); // unchanged: no event
    EXPECT_EQ(calls, 3);

    // Off, any format fits; turning it back on keeps a format the class-library bitmap cannot hold as it is.
    ASSERT_TRUE(v->GetRDBitmap()->Allocate(3, 2, rdRGB48));
    v->SetLegacyBitmap(true);
    EXPECT_EQ(v->GetRDBitmap()->GetPixelFormat(), rdRGB48);
    EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 3);
    EXPECT_EQ(v->GetTBitmap(), nullptr);
}

// A fax page held in the class-library bitmap, widened to 24 bits by the
// histogram: the rows must grow with it, or the next fill writes past them.
TEST_F(ViewTest, ALegacyOneBitPictureWidenedTo24BitsKeepsRowsOfItsFormat) {
    TRododUzView* v = NewView(200, 160);
    ASSERT_TRUE(v->GetLegacyBitmap());
    TRDBitmap* b = v->GetRDBitmap();
    constexpr int kW = 900, kH = 600;
    ASSERT_TRUE(b->Allocate(kW, kH, rd1g));
    ASSERT_EQ(b->GetLocation(), rdTBitmap);
    auto ink = [](int X, int Y) { return (X / 7 + Y / 5) % 3 == 0; };
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) pixcolor::SetBit(b->GetScanline(y), x, !ink(x, y));
    TRDBitmap before;
    before.Assign(b);
    v->Update();

    TRododUzProc* proc = v->GetProc();
    proc->AutoConvertFormat = true;
    TRDHistogram h{};
    ASSERT_TRUE(proc->GetHistogram(h));
    ASSERT_EQ(b->GetPixelFormat(), rd24RGB);
    EXPECT_GE(b->GetRowLen(), kW * 3);
    EXPECT_EQ(b->GetRowLen(), v->GetTBitmap()->GetRowBytes());
    uint64_t black = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) black += ink(x, y);
    EXPECT_EQ(h[0].Gray, black);
    EXPECT_EQ(h[255].Gray, uint64_t(kW) * kH - black);

    proc->AutoUndo = true;
    proc->SetUndoLimit(2);
    proc->SetBackground(0x3366CC);
    proc->Clear();
    for (int y : {0, kH / 2, kH - 1})
        for (int x : {0, kW / 2, kW - 1})
            ASSERT_TRUE(Same(b->GetPixel24(x, y), TRGB{.B = 0x33, .G = 0x66, .R = 0xCC})) << x << "," << y;
    proc->ConvertToGray();
    ASSERT_EQ(proc->GetUndoCount(), 2);
    proc->UndoAt(1, false); // before the Clear
    ASSERT_EQ(b->GetWidth(), kW);
    ASSERT_EQ(b->GetHeight(), kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            TRGB want = before.GetPixelRGB(x, y), got = b->GetPixel24(x, y);
            ASSERT_TRUE(Same(got, want)) << x << "," << y;
        }
}

TEST_F(ViewTest, LegacyBitmapRefusesFormatsItCannotHold) {
    TRododUzView* v = NewView(60, 60);
    EXPECT_FALSE(v->GetRDBitmap()->Allocate(4, 4, rdRGB48));
    v->SetLegacyBitmap(false);
    EXPECT_TRUE(v->GetRDBitmap()->Allocate(4, 4, rdRGB48));
    EXPECT_EQ(v->GetTBitmap(), nullptr);
}

TEST_F(ViewTest, DrawBackgroundToCoversTheControlWithoutAnImagePlace) {
    TRododUzView* v = NewView(50, 40);
    SetImage(v, 20, 20);
    v->SetBackground(0x336699);
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(60, 50);
    TCanvas* c = b.GetCanvas();
    struct Case {
        TRDBackgroundStyle Style;
        int X, Y;
        TColor Expected;
    } cases[] = {
        {rdbsSolid, 49, 39, 0x336699},      {rdbsSolid, 50, 40, 0x00FF00}, // outside the control: untouched
        {rdbsChessboard, 0, 0, 0xCC9966},   {rdbsChessboard, 10, 0, 0x336699},
        {rdbsChessboard, 10, 10, 0xCC9966}, {rdbsSoftShadow, 20, 20, 0x00FF00}, // nothing without the pixels
        {rdbsPhotoLike, 25, 25, 0xB0B0B0},                                      // no image: no frame, no chessboard
    };
    v->SetChessboardStyle(10);
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.Style) << " at " << k.X << "," << k.Y);
        c->GetBrush()->SetStyle(bsSolid);
        c->GetBrush()->SetColor(0x00FF00);
        c->FillRect(Rect(0, 0, 60, 50));
        v->SetBackgroundStyle(k.Style);
        v->DrawBackgroundTo(c);
        EXPECT_EQ(c->GetPixels(k.X, k.Y), k.Expected);
    }
}

TEST_F(ViewTest, HatchedChessboardDrawsThroughTheCanvas) {
    TRododUzView* v = NewView(104, 104);
    v->SetBackground(0x0000FF);
    v->SetBackgroundStyle(rdbsChessboard);
    v->SetChessboardStyle(16, bsCross);
    EXPECT_EQ(v->GetChessboardBrushStyle(), bsCross);
    Render(v);
    // The first cell is the inverse colour, hatched; the next one red, hatched.
    auto count = [&](int X0, int Y0, TRGB C) {
        int n = 0;
        for (int y = Y0; y < Y0 + 16; ++y)
            for (int x = X0; x < X0 + 16; ++x) n += Same(BufferAt(v, x, y), C);
        return n;
    };
    int cyan = count(0, 0, TRGB{0xFF, 0xFF, 0}), red = count(16, 0, TRGB{0, 0, 0xFF});
    EXPECT_GT(cyan, 16);
    EXPECT_LT(cyan, 16 * 16);
    EXPECT_GT(red, 16);
    EXPECT_LT(red, 16 * 16);
    EXPECT_EQ(count(0, 0, TRGB{0, 0, 0xFF}), 0);
}

// The messages keep their numbers; the capture ones find no service to ask.
TEST_F(ViewTest, PrivateMessagesAndTheCaptureEventsThatNeverFire) {
    static_assert(VIEWMSG_REPAINT == 8024 && VIEWMSG_VIDEOFRAME == 8025 && VIEWMSG_VIDEOEVENT == 8026 &&
                  VIEWMSG_PROGRESS == 8027 && VIEWMSG_WORKDONE == 8028);
    TRododUzView* v = NewView(104, 104);
    int fired = 0;
    v->OnDShowNewFrame = [&](TObject*) { ++fired; };
    v->OnDShowEvent = [&](TObject*) { ++fired; };
    int object = 0;
    for (UINT m : {VIEWMSG_VIDEOFRAME, VIEWMSG_VIDEOEVENT})
        for (LPARAM l : {LPARAM(0), reinterpret_cast<LPARAM>(&object)}) SendMessage(v->GetHandle(), m, 0, l);
    EXPECT_EQ(fired, 0);
    Application->ProcessMessages();
    v->GetRDBitmap()->Allocate(50, 50, rd24RGB);
    SendMessage(v->GetHandle(), VIEWMSG_REPAINT, 0, 0);
    EXPECT_EQ(v->GetExtentX(), 50);
}

// Update invalidates the window unless the host turned that off.
TEST_F(ViewTest, UpdateInvalidatesOnlyWhenAllowed) {
    struct Case {
        bool InvalidateOnUpdate, SuppressInvalidate, Invalidated;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    TRododUzView* v = NewView(104, 104);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.InvalidateOnUpdate << c.SuppressInvalidate);
        Application->ProcessMessages();
        RECT r{};
        ASSERT_FALSE(GetUpdateRect(v->GetHandle(), &r, false));
        v->InvalidateOnUpdate = c.InvalidateOnUpdate;
        v->SuppressInvalidate = c.SuppressInvalidate;
        v->Update();
        EXPECT_EQ(GetUpdateRect(v->GetHandle(), &r, false), c.Invalidated);
    }
}

// A palette change repaints the view unless the main form's realizing
// reports that nothing changed (never on a true-colour screen).
TEST_F(ViewTest, PaletteChangeRepaintsWithoutAMainForm) {
    TRododUzView* v = NewView(104, 104);
    TCustomForm* mainForm = Application->GetMainForm();
    for (TCustomForm* m : {static_cast<TCustomForm*>(nullptr), GetParentForm(v)}) {
        SCOPED_TRACE(m ? "main form" : "none");
        Application->SetMainForm(m);
        Application->ProcessMessages();
        RECT r{};
        ASSERT_FALSE(GetUpdateRect(v->GetHandle(), &r, false));
        SendMessage(v->GetHandle(), WM_PALETTECHANGED, 0, 0);
        EXPECT_EQ(GetUpdateRect(v->GetHandle(), &r, false), m == nullptr);
        EXPECT_TRUE(v->PaletteChanged(false));
    }
    Application->SetMainForm(mainForm);
}

// While Update runs, UpdateReason tells a handler why; it is general again after.
TEST_F(ViewTest, UpdateReasonNamesTheChangeForTheDurationOfUpdate) {
    TRododUzView* v = NewView(200, 160);
    SetImage(v, 300, 200);
    v->AutoShrink = true;
    std::vector<int> seen;
    v->OnViewChanging = [&](TObject*, int Change, double) {
        if (Change == 2) seen.push_back(v->UpdateReason);
    };
    struct Case {
        const char* Name;
        std::function<void()> Change;
        int Reason;
    } cases[] = {
        {"Update", [&] { v->Update(); }, TRododUzView::rdurGeneral},
        {"Center", [&] { v->SetCenter(!v->GetCenter()); }, TRododUzView::rdurCenter},
        {"Background", [&] { v->SetBackground(clGray); }, TRododUzView::rdurLayout},
        {"BackgroundStyle", [&] { v->SetBackgroundStyle(rdbsChessboard); }, TRododUzView::rdurLayout},
        {"ScrollBars", [&] { v->SetScrollBars(TScrollStyle::ssNone); }, TRododUzView::rdurLayout},
        {"size", [&] { v->SetBounds(0, 0, 180, 150); }, TRododUzView::rdurLayout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        seen.clear();
        c.Change();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), c.Reason);
        EXPECT_EQ(v->UpdateReason, TRododUzView::rdurGeneral);
    }
}

} // namespace

TEST_F(ViewTest, FitFromAZoomWithScrollBarsFitsTheWholeClient) {
    struct Case {
        int VW, VH, IW, IH;
    } cases[] = {
        {304, 304, 1000, 800}, {191, 135, 640, 480}, {191, 135, 200, 140}, {191, 135, 192, 100}, {191, 135, 100, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.IW << "x" << c.IH << " in " << c.VW << "x" << c.VH);
        TRododUzView* v = NewView(c.VW, c.VH);
        SetImage(v, c.IW, c.IH);
        v->SetZoom(400);
        Application->ProcessMessages();
        ASSERT_TRUE(v->HScrollBarShown() && v->VScrollBarShown());
        v->Fit();
        Application->ProcessMessages();
        EXPECT_FALSE(v->HScrollBarShown());
        EXPECT_FALSE(v->VScrollBarShown());
        // The whole image within the client.
        EXPECT_LE(int(c.IW * v->GetZoomX() / 100 + 0.5), v->GetClientWidth());
        EXPECT_LE(int(c.IH * v->GetZoomY() / 100 + 0.5), v->GetClientHeight());
    }
}
