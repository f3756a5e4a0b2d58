// Block transfers of a full-HD 32-bit image: a straight copy, and a stretch to
// half size (nearest pixel and halftone averaging). The "MP/s" counter is
// destination megapixels per second. Then what a window's first paint repeats:
// a panel's paint buffer made and dropped, and a control's font made and measured.
// Last, what a pixel of each hard-edged fill and pen costs, and against it what
// the drawing charged a load's meter ("ns/priced" about 1 when the charges are
// right, within 3 either way). And a clip combined with one box, mode by mode,
// against a clip of many bands: the work of one clip record.
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdiprivate.h"
#include "platform/sys/loadmeter.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace tess;

constexpr int kW = 1920, kH = 1080;

struct Surface {
    Surface(int w, int h) : px(size_t(w) * size_t(h)) {
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
        dc = CreateDCForBits(px.data(), w, h, w * 4);
    }
    ~Surface() { DeleteDC(dc); }
    std::vector<uint32_t> px;
    HDC dc;
};

void BM_BitBlt1080p(benchmark::State& state) {
    Surface src(kW, kH), dst(kW, kH);
    for (auto _ : state) {
        BitBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, SRCCOPY);
        benchmark::DoNotOptimize(dst.px.data());
    }
    state.counters["MP/s"] =
        benchmark::Counter(double(kW) * kH / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BitBlt1080p)->Unit(benchmark::kMillisecond);

void BM_BitBltSrcInvert1080p(benchmark::State& state) {
    Surface src(kW, kH), dst(kW, kH);
    for (auto _ : state) {
        BitBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, SRCINVERT);
        benchmark::DoNotOptimize(dst.px.data());
    }
    state.counters["MP/s"] =
        benchmark::Counter(double(kW) * kH / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BitBltSrcInvert1080p)->Unit(benchmark::kMillisecond);

void StretchHalf(benchmark::State& state, int mode) {
    Surface src(kW, kH), dst(kW / 2, kH / 2);
    SetStretchBltMode(dst.dc, mode);
    for (auto _ : state) {
        StretchBlt(dst.dc, 0, 0, kW / 2, kH / 2, src.dc, 0, 0, kW, kH, SRCCOPY);
        benchmark::DoNotOptimize(dst.px.data());
    }
    state.counters["MP/s"] =
        benchmark::Counter(double(kW / 2) * (kH / 2) / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_StretchBltHalf1080p(benchmark::State& state) { StretchHalf(state, COLORONCOLOR); }
BENCHMARK(BM_StretchBltHalf1080p)->Unit(benchmark::kMillisecond);

void BM_StretchBltHalftoneHalf1080p(benchmark::State& state) { StretchHalf(state, HALFTONE); }
BENCHMARK(BM_StretchBltHalftoneHalf1080p)->Unit(benchmark::kMillisecond);

// A panel's paint buffer: a DIB section of a panel's size made, filled white
// and dropped, as a buffered control does on every paint. Freed pixel blocks
// are kept for the next one, so this measures clearing, not faulting in pages.
void BM_PanelBufferMakeFillDrop(benchmark::State& state) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = 682;
    bi.bmiHeader.biHeight = 575;
    bi.bmiHeader.biBitCount = 32;
    HDC dc = CreateCompatibleDC(nullptr);
    for (auto _ : state) {
        void* bits = nullptr;
        HBITMAP h = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(dc, h);
        PatBlt(dc, 0, 0, 682, 575, WHITENESS);
        benchmark::DoNotOptimize(bits);
        SelectObject(dc, old);
        DeleteObject(h);
    }
    DeleteDC(dc);
}
BENCHMARK(BM_PanelBufferMakeFillDrop)->Unit(benchmark::kMicrosecond);

// A control's font: made from its request, measured once and dropped, as
// every control that creates its own font object does. Equal requests share
// one font, so this is the look-up, not fontconfig and cairo each time.
void BM_FontMakeMeasureDrop(benchmark::State& state) {
    std::vector<uint32_t> px(64 * 64, 0xFFFFFF);
    HDC dc = CreateDCForBits(px.data(), 64, 64, 64 * 4);
    LOGFONT lf;
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    std::strncpy(lf.lfFaceName, "MS Sans Serif", LF_FACESIZE - 1);
    for (auto _ : state) {
        HFONT f = CreateFontIndirect(&lf);
        HGDIOBJ old = SelectObject(dc, f);
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        benchmark::DoNotOptimize(tm.tmHeight);
        SelectObject(dc, old);
        DeleteObject(f);
    }
    DeleteDC(dc);
}
BENCHMARK(BM_FontMakeMeasureDrop)->Unit(benchmark::kMicrosecond);

} // namespace

// ---- What a pixel of each fill and pen costs ---------------------------------
//
// Each case draws into a 2000 x 2000 24-bit DIB section, the kind a metafile's
// picture is drawn on. "ns/pixel" is the processor time over the pixels the
// case writes (counted once, through the bitmap's coverage plane, before the
// clock runs); "pixels" is that count.

namespace {

constexpr int kSide = 2000;

struct FillCase {
    const char* name;
    std::function<void(HDC)> draw;
};

HBRUSH Pattern8x8() {
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = 8;
    bi.bmiHeader.biHeight = 8;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP cell = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    for (int i = 0; i < 8 * 24; ++i) static_cast<uint8_t*>(bits)[i] = uint8_t(i * 37);
    HBRUSH brush = CreatePatternBrush(cell);
    DeleteObject(cell);
    return brush;
}

// Fills the whole picture with Brush through Rop2 (no pen).
void Box(HDC dc, HBRUSH Brush, int Rop2 = R2_COPYPEN, int BkMode = OPAQUE) {
    HGDIOBJ oldBrush = SelectObject(dc, Brush), oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    SetROP2(dc, Rop2);
    SetBkMode(dc, BkMode);
    Rectangle(dc, 0, 0, kSide + 1, kSide + 1);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(Brush);
}

// Lines across the picture with Pen: Count of them, from the left side to the right.
void Lines(HDC dc, HPEN Pen, int Count, int Rop2 = R2_COPYPEN) {
    HGDIOBJ old = SelectObject(dc, Pen);
    SetROP2(dc, Rop2);
    for (int i = 0; i < Count; ++i) {
        MoveToEx(dc, 0, i * kSide / Count, nullptr);
        LineTo(dc, kSide, kSide - i * kSide / Count);
    }
    SelectObject(dc, old);
    DeleteObject(Pen);
}

HPEN WidePen(int Width, DWORD Style = PS_SOLID) {
    LOGBRUSH lb{BS_SOLID, RGB(200, 30, 30), 0};
    return ExtCreatePen(PS_GEOMETRIC | Style | PS_ENDCAP_ROUND | PS_JOIN_ROUND, DWORD(Width), &lb, 0, nullptr);
}

const std::vector<FillCase>& FillCases() {
    static const std::vector<FillCase> cases = {
        {"solid box", [](HDC dc) { Box(dc, CreateSolidBrush(RGB(10, 20, 30))); }},
        {"grey box", [](HDC dc) { Box(dc, CreateSolidBrush(RGB(90, 90, 90))); }},
        {"hatched box", [](HDC dc) { Box(dc, CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0))); }},
        {"hatched box, transparent",
         [](HDC dc) { Box(dc, CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0)), R2_COPYPEN, TRANSPARENT); }},
        {"8 x 8 pattern box", [](HDC dc) { Box(dc, Pattern8x8()); }},
        {"xor box", [](HDC dc) { Box(dc, CreateSolidBrush(RGB(10, 20, 30)), R2_XORPEN); }},
        {"xor 8 x 8 pattern box", [](HDC dc) { Box(dc, Pattern8x8(), R2_XORPEN); }},
        {"small boxes",
         [](HDC dc) {
             HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_PEN));
             for (int i = 0; i < 20000; ++i)
                 Rectangle(dc, (i * 13) % kSide, (i * 7) % kSide, (i * 13) % kSide + 4, (i * 7) % kSide + 4);
             SelectObject(dc, old);
         }},
        {"filled ellipses",
         [](HDC dc) {
             HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_PEN));
             for (int i = 0; i < 100; ++i)
                 Ellipse(dc, (i * 13) % 1500, (i * 7) % 1500, (i * 13) % 1500 + 500, (i * 7) % 1500 + 300);
             SelectObject(dc, old);
         }},
        {"thin lines", [](HDC dc) { Lines(dc, CreatePen(PS_SOLID, 1, RGB(200, 30, 30)), 500); }},
        {"thin steep lines",
         [](HDC dc) {
             HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 30, 30));
             HGDIOBJ old = SelectObject(dc, pen);
             for (int i = 0; i < 500; ++i) {
                 MoveToEx(dc, i * kSide / 500, 0, nullptr);
                 LineTo(dc, kSide - i * kSide / 500, kSide);
             }
             SelectObject(dc, old);
             DeleteObject(pen);
         }},
        {"thin dashed lines", [](HDC dc) { Lines(dc, CreatePen(PS_DASH, 1, RGB(200, 30, 30)), 500); }},
        {"thin xor lines", [](HDC dc) { Lines(dc, CreatePen(PS_SOLID, 1, RGB(200, 30, 30)), 500, R2_XORPEN); }},
        {"3-pixel pen lines", [](HDC dc) { Lines(dc, WidePen(3), 300); }},
        {"50-pixel pen lines", [](HDC dc) { Lines(dc, WidePen(50), 20); }},
        {"400-pixel pen lines", [](HDC dc) { Lines(dc, WidePen(400), 4); }},
        {"thin short steps",
         [](HDC dc) {
             std::vector<POINT> steps;
             for (int i = 0; i < 20000; ++i)
                 steps.push_back({LONG(100 + i % 1500), LONG(100 + (i / 1500) * 50 + (i % 2) * 3)});
             Polyline(dc, steps.data(), int(steps.size()));
         }},
        {"pies",
         [](HDC dc) {
             HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_PEN));
             for (int i = 0; i < 20; ++i) Pie(dc, i * 50, i * 40, i * 50 + 600, i * 40 + 500, 0, 0, 2000, 0);
             SelectObject(dc, old);
         }},
        {"gradient boxes",
         [](HDC dc) {
             TRIVERTEX v[2] = {{0, 0, 0xFF00, 0, 0, 0}, {kSide, kSide, 0, 0, 0xFF00, 0}};
             GRADIENT_RECT r{0, 1};
             GradientFill(dc, v, 2, &r, 1, GRADIENT_FILL_RECT_H);
         }},
        {"24-bit picture stretched over all",
         [](HDC dc) {
             static const std::vector<uint8_t> bits = [] {
                 std::vector<uint8_t> b(size_t(500) * 1500);
                 for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 7);
                 return b;
             }();
             BITMAPINFO bi{};
             bi.bmiHeader.biWidth = 500;
             bi.bmiHeader.biHeight = 500;
             bi.bmiHeader.biBitCount = 24;
             StretchDIBits(dc, 0, 0, kSide, kSide, 0, 0, 500, 500, bits.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
         }},
        {"pixels set one at a time",
         [](HDC dc) {
             for (int i = 0; i < 100000; ++i) SetPixelV(dc, (i * 13) % kSide, (i * 7) % kSide, RGB(1, 2, 3));
         }},
        {"50-pixel pen polyline",
         [](HDC dc) {
             std::vector<POINT> zigzag;
             for (int i = 0; i <= 40; ++i) zigzag.push_back({LONG(i * 50), LONG(i % 2 ? 1800 : 200)});
             HPEN pen = WidePen(50);
             HGDIOBJ old = SelectObject(dc, pen);
             Polyline(dc, zigzag.data(), int(zigzag.size()));
             SelectObject(dc, old);
             DeleteObject(pen);
         }},
    };
    return cases;
}

void BM_GdiFillPixel(benchmark::State& State) {
    const FillCase& k = FillCases()[size_t(State.range(0))];
    State.SetLabel(k.name);
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biWidth = kSide;
    info.bmiHeader.biHeight = kSide;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, kSide, kSide, WHITENESS); // its pages in place before the clock runs
    const int stride = (kSide + 7) / 8;
    std::vector<uint8_t> plane(size_t(stride) * kSide, 0);
    SetBitmapCoverage(bitmap, plane.data(), stride);
    k.draw(dc);
    SetBitmapCoverage(bitmap, nullptr, 0);
    int64_t pixels = 0;
    for (uint8_t b : plane) pixels += std::popcount(b);
    int64_t priced = 0;
    for (auto _ : State) {
        TRDLoadScope load;
        RDLoadInput(int64_t(1) << 40); // room for any case: the reading is of the charges, not the bound
        k.draw(dc);
        priced += RDLoadWorkDone();
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    State.counters["pixels"] = double(pixels);
    State.counters["ns/pixel"] = benchmark::Counter(double(pixels) * 1e-9 * double(State.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["ns/priced"] =
        benchmark::Counter(double(priced) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GdiFillPixel)->DenseRange(0, 21)->Unit(benchmark::kMillisecond);

// A clip of Range(1) boxes xored in, a few pixels each, one on rows of its own
// every other row (as many bands as boxes, twice over), combined with one box
// of its size across its middle by the mode Range(0) (AND 1, OR 2, XOR 3,
// DIFF 4). "ns/band" is the combination's cost over the clip's bands: flat
// as the clip grows when the combination is a merge.
void BM_RegionCombine(benchmark::State& State) {
    const int mode = int(State.range(0)), boxes = int(State.range(1));
    gdi::Region clip = gdi::Region::FromRect(0, 0, 4000, 4 * boxes);
    for (int i = 0; i < boxes; ++i) {
        const int x = i * 7 % 3990;
        clip = gdi::Region::Combine(clip, gdi::Region::FromRect(x, 4 * i, x + 10, 4 * i + 2), RGN_XOR);
    }
    const gdi::Region box = gdi::Region::FromRect(100, boxes, 3900, 3 * boxes);
    size_t bands = 0;
    for (auto _ : State) {
        const gdi::Region r = gdi::Region::Combine(clip, box, mode);
        bands += r.Bands().size();
        benchmark::DoNotOptimize(bands);
    }
    State.counters["bands"] = double(clip.Bands().size());
    State.counters["ns/band"] = benchmark::Counter(double(clip.Bands().size()) * 1e-9 * double(State.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RegionCombine)
    ->ArgsProduct({{RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF}, {500, 2000, 8000}})
    ->ArgNames({"mode", "boxes"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
