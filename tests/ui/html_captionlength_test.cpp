// Long captions cost in proportion to their length: entities, tags, words and
// line breaks four times over cost about four times as much, through the
// string routines and through the renderer; and the one-pass routines give
// the texts the replacement rounds gave.

#include "ui/html/htmlpicture.h"
#include "ui/html/htmlrender.h"
#include "ui/html/htmltags.h"

#include "imaging/core/canvas.h"
#include "imaging/library/startup.h"
#include "tests/support/lineartime.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace tess {
namespace {

std::string Repeat(const std::string& Piece, int N) {
    std::string s;
    s.reserve(Piece.size() * size_t(N));
    for (int i = 0; i < N; ++i) s += Piece;
    return s;
}

// The processor time of Runs calls of Work on Text.
double Round(const std::function<void(const std::string&)>& Work, const std::string& Text, int Runs) {
    const double start = test::ThreadNanoseconds();
    for (int r = 0; r < Runs; ++r) Work(Text);
    return test::ThreadNanoseconds() - start;
}

class CaptionLength : public ::testing::Test {
protected:
    void SetUp() override {
        Bmp.SetPixelFormat(pf24bit);
        Bmp.SetSize(400, 300);
        C = Bmp.GetCanvas();
        C->GetFont()->SetName("DejaVu Sans");
        C->GetFont()->SetSize(10);
    }
    THTMLRenderOutput Measure(const std::string& Text) {
        THTMLRenderOptions o;
        o.MeasureOnly = true;
        THTMLRenderOutput out;
        HTMLRenderText(C, Text, Rect(0, 0, 400, 300), o, out);
        return out;
    }
    // N and then 4 N repetitions of Piece. A round of calls of Work on the
    // shorter text lasts long enough to time (a quadratic routine gets there
    // in one call), so the texts can stay under 128 KB: larger blocks come
    // from the system afresh at each call, and their page faults would be timed.
    // The two texts' rounds alternate, so that both meet the machine's
    // other work alike; each keeps its best, from three pairs up to fifteen
    // while the ratio is not yet met.
    void ExpectLinear(const std::function<void(const std::string&)>& Work, const std::string& Piece, int N) {
        constexpr double kTimeable = 25e6, kLimit = 2e9;
        // An unoptimised or sanitised build's own checks of memory widen the
        // spread; a quadratic routine still gives about 16.
        constexpr double kRatio = test::kOptimised ? 4.5 : 6;
        const std::string shorter = Repeat(Piece, N), longer = Repeat(Piece, 4 * N);
        int runs = 1;
        double small = Round(Work, shorter, runs);
        while (small < kTimeable && runs < (1 << 16)) {
            runs *= 2;
            small = Round(Work, shorter, runs);
        }
        double large = Round(Work, longer, runs);
        for (int pair = 1; pair < 15 && (pair < 3 || large > kRatio * small); ++pair) {
            small = std::min(small, Round(Work, shorter, runs));
            large = std::min(large, Round(Work, longer, runs));
        }
        SCOPED_TRACE(testing::Message() << N << " and " << 4 * N << " repetitions, " << runs
                                        << " calls: " << small / 1e6 << " ms and " << large / 1e6 << " ms");
        EXPECT_LE(large, kRatio * small);
        EXPECT_LT(large / runs, kLimit);
    }
    TBitmap Bmp;
    TCanvas* C = nullptr;
};

TEST_F(CaptionLength, StringRoutinesCostInProportion) {
    // The decoded copy reuses its memory: what is timed is the decoding.
    std::string s;
    auto decode = [&](const std::string& T) {
        s.assign(T);
        HTMLDecodeEntities(s);
        ASSERT_EQ(s.size(), T.size() / 5 * 2) << "every \"&amp;\" gives \"&&\"";
    };
    auto decodeRun = [&](const std::string& T) {
        s.assign(T);
        ASSERT_TRUE(HTMLDecodeRunEntities(s));
        ASSERT_EQ(s.size(), T.size() / 4);
    };
    auto plain = [&](const std::string& T) {
        HTMLToPlainText(T, s);
        ASSERT_LT(s.size(), T.size());
    };
    struct Case {
        const char* Name;
        std::function<void(const std::string&)> Work;
        const char* Piece;
        int N;
    } cases[] = {
        {"entities", decode, "&amp;", 5000},       {"entities in a run", decodeRun, "&lt;", 4000},
        {"tags", plain, "<B>x</B>", 2000},         {"line breaks", plain, "<BR>", 4000},
        {"hidden text", plain, "<z>h</z>x", 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectLinear(c.Work, c.Piece, c.N);
    }
    // The counts that took seconds: now far inside the limit.
    EXPECT_LT(Round(plain, Repeat("<BR>", 80000), 1), 2e9);
}

TEST_F(CaptionLength, RenderingCostsInProportion) {
    struct Case {
        const char* Name;
        const char* Piece;
        const char* Plain; // what each piece leaves in the plain text
        bool Wraps;        // a word that wraps is met on both its lines
        int N;
    } cases[] = {
        {"entities", "&amp;", "&&", false, 2000},
        {"tags", "<B>x</B>", "x", false, 2000},
        {"words", "word ", "word ", true, 2000},
        {"line breaks", "a<BR>", "a\r", false, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto measure = [&](const std::string& T) {
            THTMLRenderOutput out = Measure(T);
            const std::string plain = Repeat(c.Plain, int(T.size() / strlen(c.Piece)));
            if (c.Wraps) ASSERT_GT(out.PlainText.size(), plain.size());
            else ASSERT_TRUE(out.PlainText == plain) << "each run met once";
        };
        ExpectLinear(measure, c.Piece, c.N);
    }
}

// The processor time of Runs measures of Text on C.
double Measures(TCanvas* C, const std::string& Text, const THTMLRenderOptions& Options, int Runs,
                const std::function<void()>& Between = {}) {
    double spent = 0;
    for (int r = 0; r < Runs; ++r) {
        if (Between) Between();
        THTMLRenderOutput out;
        const double start = test::ThreadNanoseconds();
        HTMLRenderText(C, Text, Rect(0, 0, 400, 300), Options, out);
        spent += test::ThreadNanoseconds() - start;
    }
    return spent;
}

TEST_F(CaptionLength, ALongDottedShellIconNameCostsInProportion) {
    THTMLRenderOptions o;
    o.MeasureOnly = true;
    for (const char* kind : {"SSYS:", "LSYS:"}) {
        SCOPED_TRACE(kind);
        THTMLRenderOutput out = Measure(std::string("<IMG SRC=\"") + kind + "a.b.txt\">");
        const int icon = out.ExtentX;
        ASSERT_GT(icon, 0);
        std::map<int, std::string> texts;
        test::ExpectLinear(
            [&](int Dots, int Runs) {
                std::string& t = texts[Dots];
                if (t.empty()) t = std::string("<IMG SRC=\"") + kind + Repeat("a.", Dots) + "txt\">";
                EXPECT_EQ(Measure(t).ExtentX, icon) << "the icon of its last extension";
                return Measures(C, t, o, Runs);
            },
            15000);
    }
}

// Each source met twice: once made, once found. The captions stay under
// 128 KB, as above.
TEST_F(CaptionLength, ManyPictureSourcesCostInProportion) {
    RDConnectUnits();
    html::THTMLPictureCache cache;
    THTMLRenderOptions o;
    o.MeasureOnly = true;
    o.PictureCache = &cache;
    std::map<int, std::string> texts;
    test::ExpectLinear(
        [&](int Sources, int Runs) {
            std::string& t = texts[Sources];
            if (t.empty())
                for (int i = 0; i < Sources; ++i) t += "<IMG SRC=\"x://" + std::to_string(i % (Sources / 2)) + "\">";
            const double spent = Measures(C, t, o, Runs, [&] { cache.FreeAllPictures(); });
            EXPECT_EQ(cache.GetCount(), Sources / 2) << "each source once";
            return spent;
        },
        1000);
}

// A body picture tiled over an opaque label: each tile costs its own pixels,
// on a 24-bit canvas as on a 32-bit one, and both give the same pixels.
TEST_F(CaptionLength, ATiledBodyPictureCostsInProportionToTheLabel) {
    RDConnectUnits();
    RDGDIPInitialize();
    html::TPictureContainer box(nullptr);
    auto* item = box.GetItems()->Add();
    item->Name = "dot";
    {
        TBitmap dot;
        dot.SetPixelFormat(pf24bit);
        dot.SetSize(1, 1);
        dot.GetCanvas()->SetPixels(0, 0, TColor(0x3366CC));
        TMemoryStream s;
        dot.SaveToStream(&s);
        s.SetPosition(0);
        item->GetPicture()->LoadFromStream(&s);
        ASSERT_EQ(item->GetPicture()->GetWidth(), 1);
    }
    THTMLRenderOptions o;
    o.PictureContainer = &box;
    const std::string text = "<BODY BACKGROUND=\"dot\">";
    auto paint = [&](TBitmap& B) {
        THTMLRenderOutput out;
        B.GetCanvas()->GetBrush()->SetColor(clWhite);
        B.GetCanvas()->FillRect(Rect(0, 0, B.GetWidth(), B.GetHeight()));
        HTMLRenderText(B.GetCanvas(), text, Rect(0, 0, B.GetWidth(), B.GetHeight()), o, out);
    };
    std::map<int, std::unique_ptr<TBitmap>> labels;
    test::ExpectLinear(
        [&](int Area, int Runs) {
            std::unique_ptr<TBitmap>& b = labels[Area];
            if (!b) {
                b = std::make_unique<TBitmap>();
                b->SetPixelFormat(pf24bit);
                b->SetSize(Area == 1 ? 200 : 400, Area == 1 ? 60 : 120);
            }
            double spent = 0;
            for (int r = 0; r < Runs; ++r) {
                const double start = test::ThreadNanoseconds();
                paint(*b);
                spent += test::ThreadNanoseconds() - start;
            }
            return spent;
        },
        1);
    TBitmap wide;
    wide.SetPixelFormat(pf32bit);
    wide.SetSize(400, 120);
    paint(wide);
    TBitmap& narrow = *labels[4];
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 400; ++x) {
            ASSERT_EQ(narrow.GetCanvas()->GetPixels(x, y), TColor(0x3366CC)) << x << ", " << y;
            ASSERT_EQ(wide.GetCanvas()->GetPixels(x, y), TColor(0x3366CC)) << x << ", " << y;
        }
}

// What the replacement rounds gave for mixed texts, kept byte for byte.
TEST(CaptionRoutines, OnePassGivesWhatTheRoundsGave) {
    struct Case {
        const char* In;
        const char* Out;
    } entities[] = {
        {"&amp;amp;quot;&AmP;&lt;x&euro;&&amp;&sect", "&&\"&&&lt;x\xE2\x82\xAC&&&&sect"},
        {"A&amp;&quot;B&amp;amp;amp;&permil;&unknown;&reg;&copy;&para;&trade;",
         "A&&\"B&&&&\xE2\x80\xB0&unknown;\xC2\xAE\xC2\xA9\xC2\xB6\xE2\x84\xA2"},
        {"&&amp;euro;&amp;&amp;", "&&\xE2\x82\xAC&&&&"},
        {"&amp;amp&amp;;&quoT;&nbsp;", "&&amp&&;\"&nbsp;"},
    };
    for (const auto& c : entities) {
        SCOPED_TRACE(c.In);
        std::string s = c.In;
        HTMLDecodeEntities(s);
        EXPECT_EQ(s, c.Out);
    }
    struct RunCase {
        const char* In;
        const char* Out;
        bool Any;
    } runs[] = {
        {"&nbsp;&lt;&amp;lt;&gt;&LT;&nbsp", " <&amp;lt;>&LT;&nbsp", true},
        {"a&lt;&lt;b&gt;&nbsp;&", "a<<b> &", true},
        {"&amp;", "&amp;", false},
    };
    for (const auto& c : runs) {
        SCOPED_TRACE(c.In);
        std::string s = c.In;
        EXPECT_EQ(HTMLDecodeRunEntities(s), c.Any);
        EXPECT_EQ(s, c.Out);
    }
    // Tags before a hidden part stay in the plain text, as they always did.
    Case plain[] = {
        {"<b>a</b><z>h</z>c<Z>H</Z>d<Br>e<hR>f<x", "<b>a</b>cd\r\ne\r\nf<x"},
        {"x<BR><z>open<Z>y</Z>z<u>w", "x\r\n<z>openzw"},
        {"<<BR>>a<h r>b</z><z>c", "<\r\n>a<h r>b</z>c"},
        {"<I>one<Z>hidden<z>lo</z>two</Z>three<br>", "<I>one<Z>hiddentwothree\r\n"},
    };
    for (const auto& c : plain) {
        SCOPED_TRACE(c.In);
        std::string s;
        HTMLToPlainText(c.In, s);
        EXPECT_EQ(s, c.Out);
    }
}

} // namespace
} // namespace tess
