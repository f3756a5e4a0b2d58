// Fonts and text output.

#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

namespace tess {
namespace {

struct TextBuf {
    TextBuf(int w, int h) : W(w), H(h), px(size_t(w * h), 0xFFFFFF) { dc = CreateDCForBits(px.data(), w, h, w * 4); }
    ~TextBuf() {
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        if (font) DeleteObject(font);
        DeleteDC(dc);
    }
    void Font(const char* face, int height, int weight = FW_NORMAL, int escapement = 0) {
        LOGFONT lf;
        lf.lfHeight = height;
        lf.lfWeight = weight;
        lf.lfEscapement = escapement;
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        HFONT f = CreateFontIndirect(&lf);
        SelectObject(dc, f);
        if (font) DeleteObject(font);
        font = f;
    }
    // Bounding box of the pixels that are not white.
    RECT Ink() const {
        RECT r{W, H, -1, -1};
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (px[size_t(y * W + x)] != 0xFFFFFF) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
    int W, H;
    std::vector<uint32_t> px;
    HDC dc;
    HFONT font = nullptr;
};

TEST(GdiText, FaceNamesResolveToInstalledFamilies) {
    for (const char* face : {"Tahoma", "Arial", "MS Sans Serif", "Verdana"}) {
        std::string fam = ResolveFontFamily(face);
        EXPECT_FALSE(fam.empty()) << face;
    }
    // Arial has a metric-compatible family installed.
    EXPECT_EQ(ResolveFontFamily("Arial"), "Liberation Sans");
    auto families = GetInstalledFontFamilies();
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
}

TEST(GdiText, MetricsFollowBothHeightConventions) {
    TextBuf b(10, 10);
    b.Font("Tahoma", -13);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(b.dc, &tm));
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_GE(tm.tmHeight, 13);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 13); // negative height = character height
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_VECTOR);
    b.Font("Arial", 20); // positive height = cell height
    GetTextMetrics(b.dc, &tm);
    EXPECT_EQ(tm.tmHeight, 20);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, 20);
    char face[LF_FACESIZE];
    GetTextFace(b.dc, LF_FACESIZE, face);
    EXPECT_STREQ(face, "Arial");
}

// Fonts made once are shared by equal requests: a request that differs in any
// field that shapes the text still gets a font of its own.
TEST(GdiText, EqualRequestsShareAFontAndEveryFieldStillCounts) {
    TextBuf b(10, 10);
    auto metrics = [&](const LOGFONT& lf, SIZE* Extent) {
        HFONT f = CreateFontIndirect(&lf);
        HGDIOBJ old = SelectObject(b.dc, f);
        TEXTMETRIC tm;
        EXPECT_TRUE(GetTextMetrics(b.dc, &tm));
        GetTextExtentPoint32(b.dc, "Wide text", 9, Extent);
        SelectObject(b.dc, old);
        DeleteObject(f);
        return tm;
    };
    LOGFONT base;
    base.lfHeight = -13;
    base.lfWeight = FW_NORMAL;
    std::strncpy(base.lfFaceName, "Tahoma", LF_FACESIZE - 1);
    SIZE baseExtent{}, again{};
    const TEXTMETRIC tm0 = metrics(base, &baseExtent);
    auto same = [](const TEXTMETRIC& a, const TEXTMETRIC& b) {
        auto fields = [](const TEXTMETRIC& t) {
            return std::tie(t.tmHeight, t.tmAscent, t.tmDescent, t.tmInternalLeading, t.tmAveCharWidth,
                            t.tmMaxCharWidth, t.tmWeight, t.tmItalic, t.tmUnderlined, t.tmStruckOut, t.tmCharSet,
                            t.tmPitchAndFamily);
        };
        return fields(a) == fields(b);
    };
    const TEXTMETRIC tm1 = metrics(base, &again);
    EXPECT_TRUE(same(tm0, tm1));
    EXPECT_EQ(again.cx, baseExtent.cx);

    struct Case {
        const char* name;
        void (*change)(LOGFONT&);
        bool (*differs)(const TEXTMETRIC&, const TEXTMETRIC&, SIZE, SIZE);
    };
    const Case cases[] = {
        {"height", [](LOGFONT& l) { l.lfHeight = -20; },
         [](const TEXTMETRIC& a, const TEXTMETRIC& b, SIZE, SIZE) { return a.tmHeight != b.tmHeight; }},
        {"cell height", [](LOGFONT& l) { l.lfHeight = 13; },
         [](const TEXTMETRIC& a, const TEXTMETRIC& b, SIZE, SIZE) { return a.tmHeight != b.tmHeight; }},
        {"width", [](LOGFONT& l) { l.lfWidth = 12; },
         [](const TEXTMETRIC& a, const TEXTMETRIC& b, SIZE, SIZE) { return a.tmAveCharWidth != b.tmAveCharWidth; }},
        {"weight", [](LOGFONT& l) { l.lfWeight = FW_BOLD; },
         [](const TEXTMETRIC& a, const TEXTMETRIC& b, SIZE, SIZE) { return a.tmWeight != b.tmWeight; }},
        {"italic", [](LOGFONT& l) { l.lfItalic = 1; },
         [](const TEXTMETRIC& a, const TEXTMETRIC& b, SIZE, SIZE) { return a.tmItalic != b.tmItalic; }},
        {"underline", [](LOGFONT& l) { l.lfUnderline = 1; },
         [](const TEXTMETRIC& a, const TEXTMETRIC& b, SIZE, SIZE) { return a.tmUnderlined != b.tmUnderlined; }},
        {"strike-out", [](LOGFONT& l) { l.lfStrikeOut = 1; },
         [](const TEXTMETRIC& a, const TEXTMETRIC& b, SIZE, SIZE) { return a.tmStruckOut != b.tmStruckOut; }},
        {"character set", [](LOGFONT& l) { l.lfCharSet = SYMBOL_CHARSET; },
         [](const TEXTMETRIC& a, const TEXTMETRIC& b, SIZE, SIZE) { return a.tmCharSet != b.tmCharSet; }},
        {"pitch and family", [](LOGFONT& l) { l.lfPitchAndFamily = FF_ROMAN; },
         [](const TEXTMETRIC& a, const TEXTMETRIC& b, SIZE, SIZE) { return a.tmPitchAndFamily != b.tmPitchAndFamily; }},
        {"face", [](LOGFONT& l) { std::strncpy(l.lfFaceName, "DejaVu Sans Mono", LF_FACESIZE - 1); },
         [](const TEXTMETRIC&, const TEXTMETRIC&, SIZE a, SIZE b) { return a.cx != b.cx; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LOGFONT lf = base;
        c.change(lf);
        SIZE extent{};
        const TEXTMETRIC tm = metrics(lf, &extent);
        EXPECT_TRUE(c.differs(tm, tm0, extent, baseExtent));
        // And the request as it was still gets its own font back.
        SIZE back{};
        const TEXTMETRIC tmBack = metrics(base, &back);
        EXPECT_TRUE(same(tmBack, tm0));
        EXPECT_EQ(back.cx, baseExtent.cx);
    }
}

TEST(GdiText, ExtentsGrowWithTheString) {
    TextBuf b(10, 10);
    b.Font("Arial", -12);
    SIZE s1, s2, s0;
    GetTextExtentPoint32(b.dc, "Hello", 5, &s1);
    GetTextExtentPoint32(b.dc, "Hello, world", 12, &s2);
    GetTextExtentPoint32(b.dc, "", 0, &s0);
    EXPECT_GT(s1.cx, 0);
    EXPECT_GT(s2.cx, s1.cx);
    EXPECT_EQ(s0.cx, 0);
    TEXTMETRIC tm;
    GetTextMetrics(b.dc, &tm);
    EXPECT_EQ(s1.cy, tm.tmHeight);
    b.Font("Arial", -12, FW_BOLD);
    SIZE bold;
    GetTextExtentPoint32(b.dc, "Hello", 5, &bold);
    EXPECT_GE(bold.cx, s1.cx);
    // Fit and partial extents.
    int fit = 0, dx[5];
    GetTextExtentExPoint(b.dc, "Hello", 5, bold.cx / 2, &fit, dx, nullptr);
    EXPECT_GT(fit, 0);
    EXPECT_LT(fit, 5);
    EXPECT_EQ(dx[4], bold.cx);
    // A given character width stretches the text.
    LOGFONT lf;
    lf.lfHeight = -12;
    lf.lfWidth = 20;
    std::strcpy(lf.lfFaceName, "Arial");
    HFONT wide = CreateFontIndirect(&lf);
    HGDIOBJ prev = SelectObject(b.dc, wide);
    SIZE stretched;
    GetTextExtentPoint32(b.dc, "Hello", 5, &stretched);
    TEXTMETRIC wtm;
    GetTextMetrics(b.dc, &wtm);
    EXPECT_EQ(wtm.tmAveCharWidth, 20);
    EXPECT_GT(stretched.cx, s1.cx * 2);
    SelectObject(b.dc, prev);
    DeleteObject(wide);
    // Wide text measures as its UTF-8 form.
    SIZE w8, w16;
    GetTextExtentPoint32(b.dc, "H\xC3\xA9llo", 6, &w8);
    GetTextExtentPoint32W(b.dc, L"H\u00E9llo", 5, &w16);
    EXPECT_EQ(w8.cx, w16.cx);
    // Windows-1252 bytes are measured, not dropped.
    SIZE euro;
    GetTextExtentPoint32(b.dc, "\x80", 1, &euro);
    EXPECT_GT(euro.cx, 0);
}

// A character the chosen face lacks is drawn with the font of fontconfig's
// fallback list that has it, not as the face's empty box: the same pixels and
// advance as that font's own glyph, and the text after it keeps its place.
TEST(GdiText, CharactersTheFaceLacksComeFromTheFallbackFont) {
    const char* cjk = "\xE6\x97\xA5\xE6\x9C\xAC"; // two ideographs
    const char* fallbackFace = "WenQuanYi Micro Hei";
    ASSERT_EQ(ResolveFontFamily(fallbackFace), fallbackFace) << "the CJK font of scripts/setup is missing";
    struct Drawn {
        std::vector<uint32_t> px;
        SIZE size;
    };
    auto draw = [](const char* face, const std::string& text) {
        TextBuf b(160, 60);
        b.Font(face, -32);
        TextOut(b.dc, 4, 4, text);
        Drawn d{b.px, {}};
        GetTextExtentPoint32(b.dc, text.data(), int(text.size()), &d.size);
        return d;
    };
    Drawn own = draw(fallbackFace, cjk);
    for (const char* face : {"Tahoma", "MS Sans Serif", "DejaVu Sans"}) {
        Drawn d = draw(face, cjk);
        EXPECT_EQ(d.size.cx, own.size.cx) << face;
        EXPECT_TRUE(d.px == own.px) << face << ": not the fallback font's glyphs";
    }
    // Mixed text: the Latin letter after the ideographs starts where they end.
    TextBuf b(200, 60);
    b.Font("Tahoma", -32);
    std::string mixed = std::string("A") + cjk + "A";
    SIZE a, all;
    GetTextExtentPoint32(b.dc, "A", 1, &a);
    GetTextExtentPoint32(b.dc, mixed.data(), int(mixed.size()), &all);
    EXPECT_EQ(all.cx, 2 * a.cx + own.size.cx);
    int fit = 0, dx[8];
    GetTextExtentExPoint(b.dc, mixed.data(), int(mixed.size()), 10000, &fit, dx, nullptr);
    EXPECT_EQ(fit, int(mixed.size()));
    EXPECT_EQ(dx[3], a.cx + own.size.cx / 2); // the first ideograph's three bytes share its extent
    EXPECT_EQ(dx[7], all.cx);
}

TEST(GdiText, SymbolFontBulletIsTheUnicodeBullet) {
    TextBuf b(10, 10);
    LOGFONT lf;
    lf.lfHeight = -12;
    lf.lfCharSet = SYMBOL_CHARSET;
    std::strcpy(lf.lfFaceName, "Symbol");
    HFONT sym = CreateFontIndirect(&lf);
    SelectObject(b.dc, sym);
    SIZE bullet, fallback;
    GetTextExtentPoint32(b.dc, "\xB7", 1, &bullet);
    b.Font("DejaVu Sans", -12);
    GetTextExtentPoint32(b.dc, "\xE2\x80\xA2", 3, &fallback);
    EXPECT_EQ(bullet.cx, fallback.cx);
    DeleteObject(sym);
}

TEST(GdiText, OpaqueAndTransparentBackgrounds) {
    TextBuf b(120, 30);
    b.Font("Arial", -16);
    SetTextColor(b.dc, RGB(0, 0, 0));
    SetBkColor(b.dc, RGB(0, 255, 0));
    SetBkMode(b.dc, OPAQUE);
    TextOut(b.dc, 2, 2, "Hi", 2);
    SIZE s;
    GetTextExtentPoint32(b.dc, "Hi", 2, &s);
    RECT ink = b.Ink();
    EXPECT_EQ(ink, Rect(2, 2, 2 + s.cx, 2 + s.cy)); // the whole cell is painted
    EXPECT_EQ(b.px[size_t(3 * 120 + 2)], 0x00FF00u);
    bool dark = false;
    for (auto p : b.px) dark |= p == 0;
    EXPECT_TRUE(dark);

    TextBuf t(120, 30);
    t.Font("Arial", -16);
    SetBkMode(t.dc, TRANSPARENT);
    SetBkColor(t.dc, RGB(0, 255, 0));
    TextOut(t.dc, 2, 2, "Hi", 2);
    for (auto p : t.px) ASSERT_NE(p, 0x00FF00u);
    RECT tink = t.Ink();
    EXPECT_GE(tink.left, 2);
    EXPECT_LE(tink.right, 2 + s.cx + 1);
}

TEST(GdiText, AlignmentAndEscapement) {
    TextBuf b(200, 200);
    b.Font("Arial", -20);
    SetBkMode(b.dc, TRANSPARENT);
    SetTextAlign(b.dc, TA_RIGHT | TA_BASELINE);
    TextOut(b.dc, 100, 50, "W", 1);
    RECT ink = b.Ink();
    EXPECT_LE(ink.right, 101);
    EXPECT_LE(ink.bottom, 51);
    EXPECT_GT(ink.bottom, 40);
    // Rotated 90 degrees counter-clockwise: the text runs upwards.
    TextBuf r(200, 200);
    r.Font("Arial", -20, FW_NORMAL, 900);
    SetBkMode(r.dc, TRANSPARENT);
    TextOut(r.dc, 100, 150, "WWWW", 4);
    RECT ri = r.Ink();
    EXPECT_GT(ri.bottom - ri.top, ri.right - ri.left);
    EXPECT_LE(ri.bottom, 151);
    EXPECT_GE(ri.left, 99);
}

TEST(GdiText, DrawTextFormats) {
    TextBuf b(200, 100);
    b.Font("Arial", -12);
    TEXTMETRIC tm;
    GetTextMetrics(b.dc, &tm);
    SIZE ab;
    GetTextExtentPoint32(b.dc, "ab", 2, &ab);
    RECT r{10, 10, 10, 10};
    int h = DrawText(b.dc, "ab\r\nabab\nx", -1, &r, DT_CALCRECT);
    EXPECT_EQ(h, 3 * tm.tmHeight);
    EXPECT_EQ(r.bottom, 10 + 3 * tm.tmHeight);
    SIZE abab;
    GetTextExtentPoint32(b.dc, "abab", 4, &abab);
    EXPECT_EQ(r.right, 10 + abab.cx);
    RECT empty{5, 5, 50, 50};
    EXPECT_EQ(DrawText(b.dc, "", 0, &empty, DT_CALCRECT), 0);
    EXPECT_EQ(empty.bottom, 5);
    // Prefix: "&&" is one "&", "&a" is "a".
    RECT p{0, 0, 0, 0};
    DrawText(b.dc, "&ab", -1, &p, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(p.right, ab.cx);
    RECT q{0, 0, 0, 0};
    DrawText(b.dc, "&ab", -1, &q, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_GT(q.right, ab.cx);
    // Word wrap keeps lines within the width.
    RECT w{0, 0, ab.cx * 2, 0};
    int wh = DrawText(b.dc, "ab ab ab ab", -1, &w, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GE(wh, 2 * tm.tmHeight);
    EXPECT_LE(w.right, ab.cx * 2);
    // A prefixed text wraps like the plain one.
    RECT pw{0, 0, ab.cx * 2, 0}, pp{0, 0, ab.cx * 2, 0};
    EXPECT_EQ(DrawText(b.dc, "&ab ab ab", -1, &pw, DT_CALCRECT | DT_WORDBREAK),
              DrawText(b.dc, "ab ab ab", -1, &pp, DT_CALCRECT | DT_WORDBREAK));
    // Bottom alignment and clipping to the rectangle.
    SetBkMode(b.dc, TRANSPARENT);
    RECT box{20, 20, 180, 60};
    int off = DrawText(b.dc, "Bottom", -1, &box, DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
    EXPECT_EQ(off, 40);
    RECT ink = b.Ink();
    EXPECT_GE(ink.top, 60 - tm.tmHeight);
    EXPECT_LE(ink.bottom, 60);
    // Right alignment and vertical centring put the ink where asked.
    TextBuf a(200, 60);
    a.Font("Arial", -12);
    SetBkMode(a.dc, TRANSPARENT);
    RECT ar{0, 0, 200, 60};
    int voff = DrawText(a.dc, "Right", -1, &ar, DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
    EXPECT_EQ(voff, (60 - tm.tmHeight) / 2 + tm.tmHeight);
    RECT aink = a.Ink();
    EXPECT_LE(aink.right, 200);
    EXPECT_GE(aink.right, 196);
    EXPECT_GE(aink.top, (60 - tm.tmHeight) / 2);
    EXPECT_LE(aink.bottom, (60 + tm.tmHeight) / 2 + 1);
    // An ellipsis keeps a long line inside its box.
    TextBuf e(200, 40);
    e.Font("Arial", -12);
    SetBkMode(e.dc, TRANSPARENT);
    RECT eb{0, 0, 40, 20};
    DrawText(e.dc, "A rather long line of text", -1, &eb, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    EXPECT_LE(e.Ink().right, 41);
}

} // namespace
} // namespace tess
