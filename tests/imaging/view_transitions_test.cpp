#include "imaging/view/transitions.h"

#include "imaging/core/bitmap.h"
#include "imaging/view/rododuzview.h"
#include "imaging/view/transitionlist.h"
#include "imaging/view/transitionregions.h"
#include "platform/classlib/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/sysutils.h"
#include "platform/window/window.h"
#include "platform/window/windowtest.h"
#include "tests/imaging/viewfixture.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/support/testsupport.h"

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>

using namespace tess;

namespace {

struct TPixel {
    uint8_t B = 0, G = 0, R = 0;
    friend bool operator==(const TPixel&, const TPixel&) = default;
};

std::ostream& operator<<(std::ostream& O, const TPixel& P) {
    return O << "(" << int(P.R) << "," << int(P.G) << "," << int(P.B) << ")";
}

TPixel At(TBitmap* B, int X, int Y) {
    const uint8_t* p = static_cast<const uint8_t*>(B->GetScanLine(Y)) + X * 3;
    return {p[0], p[1], p[2]};
}

void Put(TBitmap* B, int X, int Y, TPixel P) {
    uint8_t* p = static_cast<uint8_t*>(B->GetScanLine(Y)) + X * 3;
    p[0] = P.B, p[1] = P.G, p[2] = P.R;
}

std::unique_ptr<TBitmap> MakeBitmap(int W, int H, const std::function<TPixel(int, int)>& Colour) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) Put(b.get(), x, y, Colour(x, y));
    return b;
}

// A pixel that tells where it came from: low bytes of x and y, high bits in blue.
TPixel Code(int X, int Y) { return {uint8_t(0x80 | (X >> 8) | ((Y >> 8) << 4)), uint8_t(Y), uint8_t(X)}; }
int CodeX(TPixel P) { return P.R | ((P.B & 0x0F) << 8); }
int CodeY(TPixel P) { return P.G | (((P.B >> 4) & 0x07) << 8); }

TPixel Noise(int X, int Y, uint32_t Seed) {
    uint32_t h = uint32_t(X) * 73856093u ^ uint32_t(Y) * 19349663u ^ Seed * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return {uint8_t(h), uint8_t(h >> 8), uint8_t(h >> 16)};
}

bool SameImage(TBitmap* A, TBitmap* B) {
    if (A->GetWidth() != B->GetWidth() || A->GetHeight() != B->GetHeight()) return false;
    for (int y = 0; y < A->GetHeight(); ++y)
        for (int x = 0; x < A->GetWidth(); ++x)
            if (!(At(A, x, y) == At(B, x, y))) return false;
    return true;
}

void WritePPM(TBitmap* B, const std::string& Path) {
    std::string data = "P6\n" + std::to_string(B->GetWidth()) + " " + std::to_string(B->GetHeight()) + "\n255\n";
    for (int y = 0; y < B->GetHeight(); ++y)
        for (int x = 0; x < B->GetWidth(); ++x) {
            TPixel p = At(B, x, y);
            data += char(p.R);
            data += char(p.G);
            data += char(p.B);
        }
    test::WriteFile(Path, data);
}

std::unique_ptr<TBitmap> ReadPPM(const std::string& Path) {
    std::string s = test::ReadFile(Path);
    int w = 0, h = 0, max = 0, used = 0;
    if (std::sscanf(s.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255 || w <= 0 || h <= 0)
        return nullptr;
    size_t start = size_t(used) + 1;
    if (s.size() < start + size_t(w) * h * 3) return nullptr;
    const auto* p = reinterpret_cast<const uint8_t*>(s.data() + start);
    return MakeBitmap(w, h, [&](int x, int y) {
        const uint8_t* q = p + (size_t(y) * w + x) * 3;
        return TPixel{q[2], q[1], q[0]};
    });
}

class TransitionTest : public test::ViewFixture {
protected:
    TRododUzView* NewView(int W, int H) {
        TRododUzView* v = PlaceView(W, H);
        Application->ProcessMessages();
        return v;
    }
    // A started engine whose timer is left alone: the test paints frames itself.
    TRDTransitionEffects* Started(TRododUzView* V, int Effect, TBitmap* From, TBitmap* To) {
        TRDTransitionStart s;
        s.Effect = Effect;
        s.FromImage = From;
        s.ToImage = To;
        s.Width = From->GetWidth();
        s.Height = From->GetHeight();
        TRDTransitionEffects* e = V->CreateTransitionEffects();
        EXPECT_TRUE(e->Start(s)) << e->LastError;
        return e;
    }
    TRDTransitionEffects* Paint(TRDTransitionEffects* E, int P) {
        E->Progress = P;
        E->PaintFrame();
        return E;
    }
    static TPixel ViewPixel(TRododUzView* V, int X, int Y) {
        int64_t c = GetWindowPixel(V->GetHandle(), X, Y);
        return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
    }
};

// ---- progress and the engine's life

TEST(TransitionProgress, CurvesGiveThePublishedValuesAndStayWithinRange) {
    struct Case {
        uint8_t Timing;
        uint32_t Elapsed, Duration;
        int Want;
    } cases[] = {
        {RDTimingLinear, 500, 1000, 512},
        {RDTimingLinear, 999, 1000, 1022},
        {RDTimingLinear, 1000, 1000, 1024},
        {RDTimingLinear, 5000, 1000, 1024},
        {RDTimingExponential, 1, 1000, 6},
        {RDTimingExponential, 500, 1000, 82},
        {RDTimingExponential, 1000, 1000, 1003},
        {RDTimingLogarithmic, 100, 1000, 556},
        {RDTimingLogarithmic, 500, 1000, 886},
        {RDTimingLogarithmic, 980, 1000, 1024},
        {RDTimingLogarithmic, 1000, 1000, 1024},
        // Just after the start the logarithm is negative; at the start it has no value.
        {RDTimingLogarithmic, 1, 1000, 0},
        {RDTimingLogarithmic, 6, 1000, 0},
        {RDTimingLogarithmic, 0, 1000, 0},
        {RDTimingLinear, 0, 1000, 0},
        {RDTimingExponential, 0, 1000, 6}, // the curve's own start, not 0
        // No duration: the end at once, never a division by zero.
        {RDTimingLogarithmic, 0, 0, 1024},
        {RDTimingLinear, 7, 0, 1024},
        {7, 500, 1000, 333}, // an unknown curve keeps the current value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "timing " << int(c.Timing) << " at " << c.Elapsed << "/" << c.Duration);
        EXPECT_EQ(RDTransitionProgress(c.Timing, c.Elapsed, c.Duration, 333), c.Want);
    }
}

TEST_F(TransitionTest, StepsFollowTheClockAndStopOnceAtTheEnd) {
    TManualClock clock;
    TRododUzView* v = NewView(40, 30);
    auto from = MakeBitmap(40, 30, [](int, int) { return TPixel{0, 0, 200}; });
    auto to = MakeBitmap(40, 30, [](int, int) { return TPixel{200, 0, 0}; });
    std::vector<int> steps;
    int stops = 0;
    v->SetOnTransitionStep([&](TObject* Sender, int Step) {
        EXPECT_EQ(Sender, v);
        steps.push_back(Step);
    });
    v->SetOnTransitionStop([&](TObject* Sender) {
        EXPECT_EQ(Sender, v);
        ++stops;
    });
    TRDTransitionStart s;
    s.Effect = 5; // wipe left to right
    s.FromImage = from.get();
    s.ToImage = to.get();
    s.UpdateOnStop = false;
    TRDTransitionEffects* e = v->GetTransitionEffects();
    ASSERT_TRUE(e->Start(s));
    EXPECT_EQ(e->FrameWidth, v->GetClientWidth());
    const int right = v->GetClientWidth() - 3;
    clock.Advance(10);              // the shortest timer period
    Application->ProcessMessages(); // paints progress 0, computes the next
    clock.Advance(490);
    Application->ProcessMessages();
    EXPECT_EQ(e->Progress, 512);
    EXPECT_TRUE(e->Running);
    // Half the wipe is on the view, painted past the paint lock.
    EXPECT_EQ(ViewPixel(v, 2, 2), (TPixel{0, 0, 200}));
    clock.Advance(500);
    Application->ProcessMessages(); // paints 512, then the time is up
    EXPECT_EQ(ViewPixel(v, 2, 2), (TPixel{200, 0, 0}));
    EXPECT_EQ(ViewPixel(v, right, 2), (TPixel{0, 0, 200})) << "no final copy without UpdateOnStop";
    EXPECT_EQ(steps, (std::vector<int>{0, 10, 512}));
    EXPECT_FALSE(e->Running);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(e->FrameCount, 3);
    EXPECT_EQ(e->FrameBitmap->GetWidth(), 1);
    EXPECT_EQ(e->ToBitmap->GetHeight(), 1);
    EXPECT_TRUE(e->FrameRows.empty()) << "no rows left pointing at freed pixels";
    // Stopping again, or stepping while idle, does nothing.
    e->Stop();
    e->TimerStep(nullptr);
    clock.Advance(100);
    Application->ProcessMessages();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(e->FrameCount, 3);
}

TEST_F(TransitionTest, TheLastStepShowsTheWholeNewImageAsAsked) {
    TManualClock clock;
    TRododUzView* v = NewView(40, 30);
    const int cw = v->GetClientWidth(), ch = v->GetClientHeight();
    auto from = MakeBitmap(cw, ch, [](int, int) { return TPixel{0, 0, 200}; });
    auto to = MakeBitmap(cw, ch, [](int, int) { return TPixel{200, 0, 0}; });
    v->Assign(to.get()); // what the view repaints when the stop updates it
    struct Case {
        uint32_t Duration;
        uint8_t Timing;
        bool UpdateOnStop;
    } cases[] = {
        {1000, RDTimingExponential, true}, // the curve never passes 1003
        {0, RDTimingLinear, false},        // no time at all: the end at once
        {0, RDTimingLogarithmic, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "duration " << c.Duration << " timing " << int(c.Timing));
        TRDTransitionStart s;
        s.Effect = 26; // random boxes never cover everything by themselves
        s.Duration = c.Duration;
        s.Timing = c.Timing;
        s.UpdateOnStop = c.UpdateOnStop;
        s.FromImage = from.get();
        s.ToImage = to.get();
        TRDTransitionEffects* e = v->CreateTransitionEffects();
        ASSERT_TRUE(e->Start(s));
        for (int i = 0; i < 50 && e->Running; ++i) {
            clock.Advance(100);
            Application->ProcessMessages();
        }
        ASSERT_FALSE(e->Running);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{cw - 1, ch - 1}, std::pair{17, 11}})
            EXPECT_EQ(ViewPixel(v, x, y), (TPixel{200, 0, 0}));
    }
}

TEST_F(TransitionTest, HandlersMakeTheEngineAndResizeOrClearStopIt) {
    TRododUzView* v = NewView(40, 30);
    EXPECT_FALSE(v->GetOnTransitionStep());
    EXPECT_FALSE(v->GetOnTransitionStop());
    EXPECT_EQ(v->GetTransitionEffects(), nullptr) << "reading makes nothing";
    int stops = 0;
    v->SetOnTransitionStop([&](TObject*) { ++stops; });
    ASSERT_NE(v->GetTransitionEffects(), nullptr);
    EXPECT_TRUE(v->GetOnTransitionStop());
    auto img = MakeBitmap(40, 30, [](int x, int y) { return Code(x, y); });
    for (auto change :
         {std::function<void()>([&] { v->SetBounds(0, 0, 50, 30); }), std::function<void()>([&] { v->Clear(); })}) {
        TRDTransitionEffects* e = Started(v, 1, img.get(), img.get());
        change();
        EXPECT_FALSE(e->Running);
    }
    EXPECT_EQ(stops, 2);
    // The paint lock was given back: the view paints itself again.
    v->SetBackground(clLime);
    v->Invalidate();
    Application->ProcessMessages();
    EXPECT_EQ(ViewPixel(v, 5, 5), (TPixel{0, 255, 0}));
}

TEST_F(TransitionTest, StartRefusesWhatItCannotPlay) {
    TRododUzView* v = NewView(40, 30);
    auto img = MakeBitmap(4, 4, [](int, int) { return TPixel{}; });
    TRDTransitionEffects* e = v->CreateTransitionEffects();
    struct Case {
        int Effect;
        bool Images;
    } cases[] = {{0, true}, {165, true}, {-3, true}, {1, false}, {164, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Effect);
        TRDTransitionStart s;
        s.Effect = c.Effect;
        if (c.Images) s.FromImage = s.ToImage = img.get();
        EXPECT_FALSE(e->Start(s));
        EXPECT_FALSE(e->LastError.empty());
        EXPECT_FALSE(e->Running);
    }
}

// ---- the built-in effects

TEST_F(TransitionTest, CrossFadeMatchesImageMagick) {
    if (!test::HaveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    TRododUzView* v = NewView(40, 30);
    auto from = MakeBitmap(61, 37, [](int x, int y) { return Noise(x, y, 1); });
    auto to = MakeBitmap(61, 37, [](int x, int y) { return Noise(x, y, 2); });
    TRDTransitionEffects* e = Paint(Started(v, 1, from.get(), to.get()), 512);
    test::TempDir dir;
    WritePPM(from.get(), dir / "from.ppm");
    WritePPM(to.get(), dir / "to.ppm");
    auto r = test::RunCommand("convert " + test::ShellQuote(dir / "from.ppm") + " " + test::ShellQuote(dir / "to.ppm") +
                              " -fx 'floor((u+v)*255/2+0.0001)/255' " + test::ShellQuote(dir / "mean.ppm"));
    ASSERT_EQ(r.ExitCode, 0);
    auto mean = ReadPPM(dir / "mean.ppm");
    ASSERT_TRUE(mean);
    EXPECT_TRUE(SameImage(e->FrameBitmap.get(), mean.get()));
    EXPECT_TRUE(SameImage(Paint(e, 1024)->FrameBitmap.get(), to.get()));
    EXPECT_TRUE(SameImage(Paint(e, 0)->FrameBitmap.get(), from.get()));
}

TEST_F(TransitionTest, PushAndSlideFramesMatchImageMagickAssembly) {
    if (!test::HaveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    const int W = 53, H = 41;
    TRododUzView* v = NewView(40, 30);
    auto from = MakeBitmap(W, H, [](int x, int y) { return Noise(x, y, 3); });
    auto to = MakeBitmap(W, H, [](int x, int y) { return Noise(x, y, 4); });
    test::TempDir dir;
    WritePPM(from.get(), dir / "from.ppm");
    WritePPM(to.get(), dir / "to.ppm");
    // Each frame is two pieces put side by side (or one over the other): which
    // image each comes from and where it starts, c being the first piece's size.
    enum { Zero, Rest, Count };
    struct Case {
        int N;
        bool Vertical, ByQ, FirstIsTo;
        int FirstAt, SecondAt;
    } cases[] = {
        {17, false, false, true, Rest, Zero}, {18, false, false, true, Zero, Zero},
        {19, false, true, false, Rest, Zero}, {20, false, true, false, Zero, Zero},
        {21, true, false, true, Rest, Zero},  {22, true, false, true, Zero, Zero},
        {23, true, true, false, Rest, Zero},  {24, true, true, false, Rest, Count},
    };
    for (const auto& c : cases)
        for (int p : {0, 100, 512, 777, 1024}) {
            SCOPED_TRACE(testing::Message() << "effect " << c.N << " at " << p);
            TRDTransitionEffects* e = Paint(Started(v, c.N, from.get(), to.get()), p);
            if (p == 0 || p == 1024) {
                // The ends show one image unchanged.
                EXPECT_TRUE(SameImage(e->FrameBitmap.get(), p == 0 ? from.get() : to.get()));
                continue;
            }
            int side = c.Vertical ? H : W;
            int n = int(((c.ByQ ? 1024 - p : p) * side) >> 10);
            std::string first = c.FirstIsTo ? "to.ppm" : "from.ppm", second = c.FirstIsTo ? "from.ppm" : "to.ppm";
            auto crop = [&](const std::string& File, int Size, int At) {
                std::string geometry =
                    c.Vertical ? std::to_string(W) + "x" + std::to_string(Size) + "+0+" + std::to_string(At)
                               : std::to_string(Size) + "x" + std::to_string(H) + "+" + std::to_string(At) + "+0";
                return "\\( " + test::ShellQuote(dir / File) + " -crop " + geometry + " +repage \\) ";
            };
            std::string parts;
            // ImageMagick reads a crop of size 0 as the whole image: leave empty pieces out.
            if (n > 0) parts += crop(first, n, c.FirstAt == Rest ? side - n : 0);
            if (n < side) parts += crop(second, side - n, c.SecondAt == Count ? n : 0);
            auto r = test::RunCommand("convert " + parts + (c.Vertical ? "-append " : "+append ") +
                                      test::ShellQuote(dir / "want.ppm"));
            ASSERT_EQ(r.ExitCode, 0);
            auto want = ReadPPM(dir / "want.ppm");
            ASSERT_TRUE(want);
            EXPECT_TRUE(SameImage(e->FrameBitmap.get(), want.get()));
        }
}

TEST_F(TransitionTest, WipesFadesAndRandomRevealsPaintTheirWorkedExamples) {
    TRododUzView* v = NewView(40, 30);
    v->SetBackground(clLime);
    const TPixel red{0, 0, 255}, lime{0, 255, 0}, f{10, 20, 30}, t{250, 240, 230};
    auto from = MakeBitmap(101, 20, [&](int, int) { return f; });
    auto to = MakeBitmap(101, 20, [&](int, int) { return t; });

    // Right to left with W = 101 at 512: the edge at nearest(50.5) = 50, 50 wide.
    TRDTransitionEffects* e = Paint(Paint(Started(v, 7, from.get(), to.get()), 0), 512);
    EXPECT_EQ(At(e->FrameBitmap.get(), 49, 5), f);
    EXPECT_EQ(At(e->FrameBitmap.get(), 50, 5), t);
    EXPECT_EQ(At(e->FrameBitmap.get(), 99, 5), t);
    EXPECT_EQ(At(e->FrameBitmap.get(), 100, 5), f);
    // The red edge line comes after the copy.
    e = Paint(Paint(Started(v, 6, from.get(), to.get()), 0), 512);
    EXPECT_EQ(At(e->FrameBitmap.get(), 50, 7), red);
    EXPECT_EQ(At(e->FrameBitmap.get(), 49, 7), t);
    EXPECT_EQ(At(e->FrameBitmap.get(), 51, 7), f);

    // Fade out then in: just before the middle nearly the background, at it the background alone.
    e = Paint(Started(v, 4, from.get(), to.get()), 512);
    EXPECT_EQ(At(e->FrameBitmap.get(), 3, 3), lime);
    e = Paint(e, 511);
    EXPECT_EQ(At(e->FrameBitmap.get(), 3, 3), (TPixel{0, uint8_t((20 * 2 + 255 * 1022) >> 10), 0}));

    // Random points: the same progress twice adds nothing.
    auto noise = MakeBitmap(101, 20, [](int x, int y) { return Noise(x, y, 9); });
    e = Paint(Paint(Started(v, 25, from.get(), noise.get()), 0), 600);
    std::vector<TPixel> before;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 101; ++x) before.push_back(At(e->FrameBitmap.get(), x, y));
    int revealed = e->RevealedCount;
    Paint(e, 600);
    EXPECT_EQ(e->RevealedCount, revealed);
    size_t i = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 101; ++x) ASSERT_EQ(At(e->FrameBitmap.get(), x, y), before[i++]);

    // Random boxes on 100 x 100 reach 887 boxes at the end.
    auto big = MakeBitmap(100, 100, [&](int, int) { return t; });
    e = Paint(Paint(Started(v, 26, big.get(), big.get()), 0), 1024);
    EXPECT_EQ(e->RevealedCount, 887);
}

TEST_F(TransitionTest, EveryEffectAtEveryProgressStaysInsideTheFrame) {
    // Frames below 45 pixels divide into one piece; others as small as a pixel.
    TRododUzView* v = NewView(40, 30);
    for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 7}, std::pair{44, 10}, std::pair{10, 44}, std::pair{46, 45}}) {
        auto from = MakeBitmap(w, h, [](int x, int y) { return Noise(x, y, 5); });
        auto to = MakeBitmap(w, h, [](int x, int y) { return Code(x, y); });
        for (int n = 1; n <= 164; ++n) {
            SCOPED_TRACE(testing::Message() << "effect " << n << " on " << w << "x" << h);
            TRDTransitionStart s;
            s.Effect = n;
            s.FromImage = from.get();
            s.ToImage = to.get();
            s.Width = w, s.Height = h;
            TRDBitmap source(w, h, rd24RGB);
            s.SourceImage = &source;
            s.PanZoomEnd = Rect(-w, -h, 2 * w, 2 * h);
            TRDTransitionEffects* e = v->CreateTransitionEffects();
            ASSERT_TRUE(e->Start(s));
            for (int p : {0, 3, 11, 512, 1000, 1024}) Paint(e, p);
            EXPECT_EQ(e->FrameBitmap->GetWidth(), w);
            e->Stop();
        }
    }
}

// ---- the catalogue and the copy painters

const char* const Names[] = {
    "Cross Fade",
    "Fade Out",
    "Fade In",
    "Fade Out then In",
    "Wipe Left to Right",
    "Wipe Left to Right 2",
    "Wipe Right to Left",
    "Wipe Right to Left 2",
    "Wipe Top to Bottom",
    "Wipe Top to Bottom 2",
    "Wipe Bottom to Top",
    "Wipe Bottom to Top 2",
    "Slide from Top Left",
    "Slide from Top Right",
    "Slide from Bottom Left",
    "Slide from Bottom Right",
    "Push Left to Right",
    "Slide Out Left to Right",
    "Push Right to Left",
    "Slide Out Right to Left",
    "Push Top to Bottom",
    "Slide Out Top to Bottom",
    "Push Bottom to Top",
    "Slide Out Bottom to Top",
    "Random Points",
    "Random Boxes",
    "Wipe Out from Center",
    "Wipe In to Center",
    "Expand Out from Center",
    "Expand In to Center",
    "Expand from Left",
    "Expand from Right",
    "Expand from Top",
    "Expand from Bottom",
    "Expand from Top Left",
    "Expand from Top Right",
    "Expand from Bottom Left",
    "Expand from Bottom Right",
    "Expand in from Left",
    "Expand in from Right",
    "Expand in from Top",
    "Expand in from Bottom",
    "Expand in to Vertical Center",
    "Expand in to Horizon",
    "Expand in from Sides",
    "Expand in from Top and Bottom",
    "Expand out from Horizon",
    "Expand out from Vertical Center",
    "Wipe from Top Left",
    "Wipe from Top Right",
    "Wipe from Bottom Left",
    "Wipe from Bottom Right",
    "Wipe from Horizon",
    "Wipe in from Sides",
    "Wipe out from Vertical Center",
    "Build up from Left",
    "Build up from Right",
    "Build up from Top",
    "Build up from Bottom",
    "Unroll from Left",
    "Unroll from Right",
    "Unroll from Top",
    "Unroll from Bottom",
    "Slide in from Left",
    "Slide in from Right",
    "Slide in from Top",
    "Slide in from Bottom",
    "Slide in from Top and Bottom",
    "Shrink to Top Left",
    "Shrink to Top Right",
    "Shrink to Bottom Left",
    "Shrink to Bottom Right",
    "Shrink to Center",
    "Quarters Wipe in to Center",
    "Quarters Expand to Center",
    "Quarters Slide in to Center",
    "Curved Wipe from Left",
    "Curved Wipe from Right",
    "Curved Wipe from Top",
    "Curved Wipe from Bottom",
    "Bars in from Left",
    "Bars in from Right",
    "Bars from Top",
    "Bars from Bottom",
    "Bars Left then Right",
    "Bars Right then Left",
    "Bars Top then Bottom",
    "Bars Bottom then Top",
    "Bars from both Sides",
    "Bars from Top and Bottom",
    "Shredded from Left",
    "Shredded from Right",
    "Shredded from Top",
    "Shredded from Bottom",
    "Shredded from Top and Left",
    "Shredded from Top and Right",
    "Shredded from Bottom and Left",
    "Shredded from Bottom and Right",
    "Shredded from Horizon and Left",
    "Shredded from Horizon and Right",
    "Shredded from Top and Vertical Center",
    "Shredded from Bottom and Vertical Center",
    "Shredded to Center",
    "Shredded from Center",
    "Shredded in to Horizon",
    "Shredded in to Vertical Center",
    "Shredded out from Horizon",
    "Shredded out from Vertical Center",
    "Rectangular Shred",
    "Triangular Shred to Top Left",
    "Curved Wipe from Top Left",
    "Curved Wipe from Top Right",
    "Curved Wipe from Bottom Left",
    "Curved Wipe from Bottom Right",
    "Circular Wipe from Center",
    "Circular Wipe to Center",
    "Crisscross Wipe from Top Left",
    "Crisscross Wipe from Top Right",
    "Crisscross Wipe from Bottom Left",
    "Crisscross Wipe from Bottom Right",
    "Crisscross Wipe Bounce from Top Left",
    "Crisscross Wipe Bounce from Top Right",
    "Crisscross Wipe Bounce from Bottom Left",
    "Crisscross Wipe Bounce from Bottom Right",
    "Crisscross Wipe from Left Right and Top",
    "Crisscross Wipe from Left Right and Bottom",
    "Crisscross Wipe from Left Top and Bottom",
    "Crisscross Wipe from Top Left Right and Bottom",
    "Crisscross Wipe from Right Top and Bottom",
    "Crisscross Wipe from Bottom Left Top Right",
    "Wipe diagonal from Top Left",
    "Wipe diagonal from Top Right",
    "Wipe diagonal from Bottom Left",
    "Wipe diagonal from Bottom Right",
    "Diagonal Sweep Clockwise",
    "Diagonal Sweep Counter-Clockwise",
    "Sweep Clockwise",
    "Sweep Counter-Clockwise",
    "Starburst Clockwise from Center",
    "Rotational Rectangle",
    "Rotational Star",
    "Speckled Wipe from Left",
    "Speckled Wipe from Right",
    "Speckled Wipe from Top",
    "Speckled Wipe from Bottom",
    "Push Left and Slide out",
    "Push Right and Slide out",
    "Push up and Slide out",
    "Push down and Slide out",
    "Push and Squeeze Left",
    "Push and Squeeze Right",
    "Push and Squeeze up",
    "Push and Squeeze down",
    "Horizontal Blinds",
    "Vertical Blinds",
    "Uneven Blinds from Left",
    "Uneven Blinds from Right",
    "Uneven Blinds from Top",
    "Uneven Blinds from Bottom",
    "Rectangles from the Left",
    "Rectangles from the Right",
    "Rectangles from the Top",
    "Rectangles from the Bottom",
};

TEST(TransitionList, NamesAreSpelledExactlyAndPaintersSitFromRow31On) {
    static_assert(std::size(Names) == RDTransitionCount);
    for (int n = 1; n <= RDTransitionCount; ++n) {
        SCOPED_TRACE(n);
        const TEffect* row = RDTransitionRow(n);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->Name, Names[n - 1]);
        EXPECT_EQ(row->Painter != nullptr, n > 30);
    }
    EXPECT_EQ(RDTransitionRow(0), nullptr);
    EXPECT_EQ(RDTransitionRow(164), nullptr);
}

TEST(TransitionList, MetricsFollowTheLargerSideAndNeverDivideByZero) {
    struct Case {
        int W, H, Percent, Wp, Hp, E;
    } cases[] = {
        {1000, 800, 50, 500, 400, 11},
        {300, 600, 33, 99, 198, 7},
        {45, 20, 100, 45, 20, 1},
        {44, 20, 50, 22, 10, 1}, // 44 / 90 rounds to 0
        {1, 1, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " at " << c.Percent);
        TRDTransitionMetrics m = CalcTransitionMetrics(Rect(0, 0, c.W, c.H), 1, c.Percent);
        EXPECT_EQ(m.Wp, c.Wp);
        EXPECT_EQ(m.Hp, c.Hp);
        EXPECT_EQ(m.E, c.E);
    }
}

// A frame holding the previous picture, painted on by one table painter.
struct TCopyRun {
    std::unique_ptr<TBitmap> To, Frame;
    TCopyRun(int W, int H) {
        To = MakeBitmap(W, H, [](int x, int y) { return Code(x, y); });
        Frame = MakeBitmap(W, H, [](int x, int y) { return TPixel{7, uint8_t(y), uint8_t(x)}; });
        SetStretchBltMode(Frame->GetCanvas()->GetHandle(), HALFTONE);
    }
    TCopyRun& Run(int N, int Percent) {
        RDTransitionRow(N)->Painter(Frame->GetCanvas(), nullptr, To.get(),
                                    Rect(0, 0, Frame->GetWidth(), Frame->GetHeight()), 1, Percent);
        return *this;
    }
    bool Old(int X, int Y) { return At(Frame.get(), X, Y).B == 7; }
    // Where in the new image the frame's pixel came from; (-1, -1) for the old picture.
    TPoint From(int X, int Y) {
        TPixel p = At(Frame.get(), X, Y);
        return (p.B & 0x80) ? TPoint{CodeX(p), CodeY(p)} : TPoint{-1, -1};
    }
};

TEST(TransitionCopies, RectanglesLandWhereTheirFormulasSay) {
    // Each case: effect, frame size, percent, and frame points with the source
    // point each must show (-1: the previous frame), within Tolerance pixels.
    struct Probe {
        int X, Y, SX, SY;
    };
    struct Case {
        int N, W, H, Percent, Tolerance;
        std::vector<Probe> Probes;
    } cases[] = {
        // Expand from Left: nothing at 0 %, the new image unscaled at 100 %.
        {31, 90, 60, 0, 0, {{0, 0, -1, -1}, {89, 59, -1, -1}}},
        {31, 90, 60, 100, 0, {{0, 0, 0, 0}, {89, 59, 89, 59}, {40, 33, 40, 33}}},
        // Shrink to Center: at 100 % unscaled; at 50 % the central quarter magnified four times.
        {73, 200, 100, 100, 0, {{0, 0, 0, 0}, {199, 99, 199, 99}}},
        {73, 200, 100, 50, 1, {{0, 0, 75, 37}, {100, 50, 100, 50}, {199, 99, 124, 62}}},
        // Wipe from Top Left: the corner part at its own place.
        {49, 200, 100, 50, 0, {{0, 0, 0, 0}, {99, 49, 99, 49}, {100, 10, -1, -1}, {10, 50, -1, -1}}},
        // Build up from Left: the finished right half, and a 50-column slice stretched over the left half.
        {56, 450, 60, 50, 1, {{225, 5, 225, 5}, {449, 59, 449, 59}, {0, 5, 135, 5}, {224, 5, 224, 5}}},
        // Unroll from Left at 10 % of 1000: the finished part, then the roll showing 150..199 mirrored.
        {60, 1000, 20, 10, 2, {{0, 3, 0, 3}, {99, 3, 99, 3}, {101, 3, 198, 3}, {149, 3, 151, 3}, {160, 3, -1, -1}}},
        // Slide in from Right at 30 %: the whole image at full size from x = 70.
        {65, 100, 40, 30, 0, {{70, 0, 0, 0}, {99, 39, 29, 39}, {69, 0, -1, -1}}},
        // Quarters at 100 % meet and cover the frame.
        {74, 100, 100, 100, 0, {{0, 0, 0, 0}, {50, 50, 50, 50}, {99, 0, 99, 0}, {0, 99, 0, 99}, {99, 99, 99, 99}}},
        // Push Left and Slide out at 20 %: the old picture moved left by 20, the new strip at the right.
        {146, 100, 30, 20, 0, {{0, 4, -1, -1}, {80, 4, 0, 4}, {99, 4, 19, 4}}},
        // Expand in from Sides at 0 %: each half squeezed into one column (its mean).
        {45, 100, 30, 0, 1, {{0, 4, 25, 4}, {2, 4, -1, -1}, {97, 4, -1, -1}, {99, 4, 74, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "effect " << c.N << " at " << c.Percent << "% of " << c.W << "x" << c.H);
        TCopyRun run(c.W, c.H);
        run.Run(c.N, c.Percent);
        for (const Probe& p : c.Probes) {
            SCOPED_TRACE(testing::Message() << "at (" << p.X << ", " << p.Y << ")");
            TPoint got = run.From(p.X, p.Y);
            if (p.SX < 0) {
                EXPECT_TRUE(run.Old(p.X, p.Y)) << got.x << "," << got.y;
                continue;
            }
            EXPECT_NEAR(got.x, p.SX, c.Tolerance);
            EXPECT_NEAR(got.y, p.SY, c.Tolerance);
        }
    }
}

TEST(TransitionCopies, PushMovesThePreviousFrameSoTwoEqualStepsPushTwice) {
    TCopyRun run(100, 10);
    run.Run(146, 20).Run(146, 20);
    // The first step's new strip has moved on to 60..79; the old picture starts at its column 40.
    EXPECT_EQ(run.From(60, 2).x, 0);
    EXPECT_EQ(run.From(80, 2).x, 0);
    EXPECT_EQ(At(run.Frame.get(), 0, 2).R, 40);
    // Squeezing halves the old picture in place.
    TCopyRun squeeze(100, 10);
    squeeze.Run(150, 50);
    EXPECT_NEAR(At(squeeze.Frame.get(), 10, 2).R, 20, 1);
    EXPECT_TRUE(squeeze.Old(49, 2));
    EXPECT_EQ(squeeze.From(50, 2).x, 0);
}

TEST(TransitionCopies, TableEffectsEndOnTheNewImage) {
    // At 100 % a painter leaves exactly the new image, but for these: the halves
    // and quarters squeezed one pixel short (45, 46, 75, 76) and the sweeps that
    // stop one step short of a full turn (137, 138).
    const std::set<int> partial = {45, 46, 75, 76, 137, 138};
    RandSeed = 7;
    for (int n = 31; n <= RDTransitionCount; ++n) {
        if (partial.count(n)) continue;
        SCOPED_TRACE(testing::Message() << "effect " << n << " " << RDTransitionRow(n)->Name);
        TCopyRun run(200, 120);
        run.Run(n, 100);
        EXPECT_TRUE(SameImage(run.Frame.get(), run.To.get()));
    }
}

// ---- the region painters

bool In(HRGN R, int X, int Y) { return R && PtInRegion(R, X, Y); }

TEST(TransitionRegions, RegionsHoldThePointsTheirShapesSay) {
    struct Probe {
        int X, Y;
        bool Inside;
    };
    struct Case {
        int N, W, H, Percent;
        std::vector<Probe> Probes;
    } cases[] = {
        // Bars in from Left: at 50 % the bars at rows 0..4, 10..14 are complete and no others.
        {81,
         400,
         300,
         50,
         {{0, 2, true}, {399, 4, true}, {10, 7, false}, {399, 14, true}, {200, 293, true}, {200, 295, false}}},
        // At 75 % those stay and the bars between reach from 0 to 200.
        {81, 400, 300, 75, {{399, 2, true}, {0, 7, true}, {199, 9, true}, {200, 7, false}, {399, 17, false}}},
        // Bars from both Sides at 50 %: rows 0..4 the right half, rows 5..9 the left half.
        {89, 400, 300, 50, {{300, 2, true}, {100, 2, false}, {100, 7, true}, {300, 7, false}, {199, 297, true}}},
        // Sweep Clockwise at 25 %: from 12 o'clock through 86.4 degrees.
        {137, 200, 200, 25, {{135, 65, true}, {150, 90, true}, {90, 30, false}, {150, 110, false}, {60, 140, false}}},
        {138, 200, 200, 25, {{65, 65, true}, {110, 30, false}}},
        // Circular Wipe to Center: a hole in the middle at 50 %, nothing left of it at 100 %.
        {116, 200, 100, 50, {{100, 50, false}, {0, 0, true}, {199, 99, true}}},
        {116, 200, 100, 100, {{100, 50, true}, {0, 0, true}, {199, 99, true}, {0, 99, true}}},
        // Speckled Wipe from Right and from Bottom at 100 %: no speckle zone, the solid part is all.
        {143, 300, 200, 100, {{0, 0, true}, {299, 199, true}, {150, 100, true}}},
        {145, 300, 200, 100, {{0, 0, true}, {299, 199, true}, {0, 199, true}}},
        // Vertical Blinds on a frame 10 wide and 1000 tall: a period of 1, not a division by zero.
        {155, 10, 1000, 100, {{0, 0, true}, {9, 999, true}, {5, 500, true}}},
        // Wipe diagonal from Top Left at 50 %.
        {131, 100, 100, 50, {{10, 10, true}, {90, 90, false}, {49, 49, true}}},
        // Shredded from Right at 100 %: no jitter left, all of it.
        {92, 300, 200, 100, {{0, 0, true}, {299, 199, true}}},
        // Shredded from Left at 50 %: the jitter stays within a seventh of the width.
        {91, 350, 200, 50, {{10, 100, true}, {340, 100, false}}},
        // Rectangular Shred at 100 % covers the frame.
        {109, 450, 300, 100, {{0, 0, true}, {449, 299, true}, {225, 150, true}}},
        // Horizontal Blinds at 50 %: the top half of every period.
        {154, 900, 200, 50, {{5, 0, true}, {5, 9, true}, {5, 10, false}, {5, 20, true}}},
    };
    RandSeed = 12345;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "effect " << c.N << " at " << c.Percent << "% of " << c.W << "x" << c.H);
        HRGN r = RDTransitionRegion(c.N, Rect(0, 0, c.W, c.H), 1, c.Percent);
        ASSERT_NE(r, nullptr);
        for (const Probe& p : c.Probes) EXPECT_EQ(In(r, p.X, p.Y), p.Inside) << "(" << p.X << ", " << p.Y << ")";
        DeleteObject(r);
    }
}

TEST(TransitionRegions, HalfATurnGivesTheUnturnedRectangleAndSweepsStartEmpty) {
    HRGN turned = RDTransitionRegion(140, Rect(0, 0, 300, 200), 1, 50);
    POINT corners[] = {{150 - 75, 100 - 50}, {150 + 75, 100 - 50}, {150 + 75, 100 + 50}, {150 - 75, 100 + 50}};
    HRGN plain = CreatePolygonRgn(corners, 4, WINDING);
    EXPECT_TRUE(EqualRgn(turned, plain));
    DeleteObject(turned);
    DeleteObject(plain);
    EXPECT_EQ(RDTransitionRegion(137, Rect(0, 0, 300, 200), 1, 0), nullptr);
    TCopyRun run(60, 40);
    run.Run(137, 0);
    EXPECT_TRUE(run.Old(30, 5)) << "a sweep at 0 % draws nothing";
}

TEST(TransitionRegions, PaintersDrawTheNewImageOnlyInsideTheirRegion) {
    TCopyRun run(400, 300);
    run.Run(89, 50);
    EXPECT_EQ(run.From(300, 2).x, 300);
    EXPECT_TRUE(run.Old(100, 2));
    EXPECT_EQ(run.From(100, 7).y, 7);
    EXPECT_TRUE(run.Old(300, 7));
}

// ---- pan and zoom

TEST(TransitionPanZoom, FitRectCenteredLetterboxes) {
    EXPECT_EQ(FitRectCentered(50, 80, 100, 80), Rect(25, 0, 75, 80));
    EXPECT_EQ(FitRectCentered(200, 50, 100, 100), Rect(0, 37, 100, 62));
    EXPECT_EQ(FitRectCentered(0, 50, 100, 100), Rect(0, 0, 0, 0));
    EXPECT_EQ(FitRectCentered(10, 50, 0, 100), Rect(0, 0, 0, 0));
}

TEST_F(TransitionTest, PanZoomStretchesInsideAndLetterboxesWhatReachesOut) {
    TManualClock clock;
    TRododUzView* v = NewView(110, 90); // the background is laid over the control
    v->SetBackground(clLime);
    TRDBitmap source(100, 80, rd24RGB);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
            TPixel c = Code(x, y);
            source.SetPixel24(x, y, TRGB{c.B, c.G, c.R});
        }
    TRDTransitionStart s;
    s.Effect = RDTransitionPanZoom;
    s.SourceImage = &source;
    s.Width = 100, s.Height = 80;
    s.PanZoomStart = s.PanZoomEnd = Rect(10, 10, 60, 50);
    TRDTransitionEffects* e = v->CreateTransitionEffects();
    ASSERT_TRUE(e->Start(s));
    Paint(e, 512);
    TPixel tl = At(e->FrameBitmap.get(), 0, 0), br = At(e->FrameBitmap.get(), 99, 79);
    EXPECT_EQ(CodeX(tl), 10);
    EXPECT_EQ(CodeY(tl), 10);
    EXPECT_NEAR(CodeX(br), 59, 1);
    EXPECT_NEAR(CodeY(br), 49, 1);
    // Reaching past the right edge: only what lies right of Left is shown, fitted and centred.
    s.PanZoomStart = s.PanZoomEnd = Rect(50, 0, 150, 80);
    ASSERT_TRUE(e->Start(s));
    Paint(e, 300);
    EXPECT_EQ(At(e->FrameBitmap.get(), 10, 10), (TPixel{0, 255, 0}));
    EXPECT_EQ(At(e->FrameBitmap.get(), 90, 70), (TPixel{0, 255, 0}));
    EXPECT_EQ(CodeX(At(e->FrameBitmap.get(), 25, 0)), 50);
    EXPECT_EQ(CodeX(At(e->FrameBitmap.get(), 74, 79)), 99);
    // The pan-zoom ends on its own last frame, never on a copy of the new image.
    s.Duration = 0;
    ASSERT_TRUE(e->Start(s));
    clock.Advance(10);
    Application->ProcessMessages();
    EXPECT_FALSE(e->Running);
    EXPECT_EQ(ViewPixel(v, 10, 10), (TPixel{0, 255, 0}));
}

} // namespace
