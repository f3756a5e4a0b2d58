// The caption renderer and the system icon list: painting a 2 KB caption of
// 40 lines, painting a 10 KB text with 1000 tags (the run cutting must stay
// linear), decoding 20,000 entities and turning 80,000 line breaks into plain
// text (one pass each), and 5000 icon look-ups by extension once the list has them.
#include "imaging/core/canvas.h"
#include "imaging/library/startup.h"
#include "platform/classlib/graphics.h"
#include "platform/shell/sysicons.h"
#include "ui/html/htmlrender.h"
#include "ui/html/htmltags.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace tess;

struct Target {
    Target() {
        bmp.SetPixelFormat(pf24bit);
        bmp.SetSize(800, 900);
        canvas = bmp.GetCanvas();
        canvas->GetFont()->SetName("DejaVu Sans");
        canvas->GetFont()->SetSize(8);
    }
    TBitmap bmp;
    TCanvas* canvas;
};

// 40 lines of about 50 characters with a few tags each.
std::string Caption2K() {
    std::string s;
    for (int i = 0; i < 40; ++i)
        s += "Line " + std::to_string(i) + " <B>bold</B> and <FONT color=\"#FF0000\">red</FONT> words here<BR>";
    return s;
}

// About 10 KB with 1000 tags, one long paragraph that wraps.
std::string Text10K() {
    std::string s;
    for (int i = 0; i < 500; ++i) s += "<B>word</B> plain ";
    return s;
}

void Paint(benchmark::State& state, const std::string& Text, TRect Bounds) {
    Target t;
    THTMLRenderOptions o;
    for (auto _ : state) {
        THTMLRenderOutput out;
        HTMLRenderText(t.canvas, Text, Bounds, o, out);
        benchmark::DoNotOptimize(out.ExtentY);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Text.size()));
}

void BM_HtmlPaintCaption40Lines(benchmark::State& state) { Paint(state, Caption2K(), Rect(0, 0, 800, 900)); }
BENCHMARK(BM_HtmlPaintCaption40Lines)->Unit(benchmark::kMillisecond);

void BM_HtmlPaint10KWith1000Tags(benchmark::State& state) { Paint(state, Text10K(), Rect(0, 0, 800, 100000)); }
BENCHMARK(BM_HtmlPaint10KWith1000Tags)->Unit(benchmark::kMillisecond);

std::string Repeat(const std::string& Piece, int N) {
    std::string s;
    for (int i = 0; i < N; ++i) s += Piece;
    return s;
}

void BM_HtmlDecode20000Entities(benchmark::State& state) {
    const std::string text = Repeat("&amp;x&euro;", 10000);
    for (auto _ : state) {
        std::string s = text;
        HTMLDecodeEntities(s);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_HtmlDecode20000Entities)->Unit(benchmark::kMicrosecond);

void BM_HtmlPlainText80000Breaks(benchmark::State& state) {
    const std::string text = Repeat("line<BR><B>x</B>", 80000);
    for (auto _ : state) {
        std::string plain;
        HTMLToPlainText(text, plain);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_HtmlPlainText80000Breaks)->Unit(benchmark::kMillisecond);

void BM_SysIconLookup5000(benchmark::State& state) {
    RDConnectUnits();
    RDGDIPInitialize();
    const char* names[] = {"a.txt", "b.cr2", "c.png", "d.jpg", "e.html", "f.tif", "g.nef", "h.pdf", "i.zip", "j.dng"};
    SHFILEINFO info;
    for (const char* n : names) SHGetFileInfo(n, 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES);
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < 5000; ++i) {
            SHGetFileInfo(names[i % 10], 0, &info, sizeof(info),
                          SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
            sum += info.iIcon;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SysIconLookup5000)->Unit(benchmark::kMillisecond);

} // namespace
