// Fonts resolved through fontconfig, measured and rendered with cairo and
// FreeType (greyscale antialiased), and the text output calls built on them.

#include "platform/gdi/gdiprivate.h"

#include "platform/gdi/drawlibs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <map>
#include <new>
#include <numbers>

namespace tess::gdi {

struct FontImpl {
    cairo_font_face_t* face = nullptr;
    cairo_scaled_font_t* font = nullptr;
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_GRAY;
    double em = 12;
    double emX = 12;  // the horizontal scale: differs from em for a font of a given width
    double angle = 0; // radians, counter-clockwise
    std::string family;
    TEXTMETRIC tm;
    double underlinePos = 0, underlineThick = 1, strikePos = 0, strikeThick = 1; // below/above baseline, px
    bool underline = false, strike = false;
    bool symbol = false;
    // The request, for the fallback list of characters the face lacks.
    std::string request;
    int weight = FW_NORMAL;
    bool italic = false;
    BYTE pitch = 0;
    // Fallback faces scaled as this font, made on first need.
    mutable std::mutex fallbackLock;
    mutable std::map<cairo_font_face_t*, cairo_scaled_font_t*> fallbacks;

    ~FontImpl() {
        for (auto& [fallbackFace, scaled] : fallbacks)
            if (scaled) cairo_scaled_font_destroy(scaled);
        if (font) cairo_scaled_font_destroy(font);
        if (face) cairo_font_face_destroy(face);
    }
};

namespace {

std::mutex& FontLock() {
    static std::mutex m;
    return m;
}

// Windows-1252 bytes 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr uint16_t kCp1252[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                  0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

void PutUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Length of a valid UTF-8 sequence at s, or 0.
int Utf8Len(const unsigned char* s, size_t n) {
    if (s[0] < 0x80) return 1;
    int len = s[0] >= 0xF0 && s[0] <= 0xF4 ? 4 : s[0] >= 0xE0 ? 3 : s[0] >= 0xC2 && s[0] < 0xE0 ? 2 : 0;
    if (!len || size_t(len) > n) return 0;
    for (int i = 1; i < len; ++i)
        if ((s[i] & 0xC0) != 0x80) return 0;
    if (len == 3 && s[0] == 0xE0 && s[1] < 0xA0) return 0;
    if (len == 3 && s[0] == 0xED && s[1] >= 0xA0) return 0;
    if (len == 4 && s[0] == 0xF0 && s[1] < 0x90) return 0;
    if (len == 4 && s[0] == 0xF4 && s[1] >= 0x90) return 0;
    return len;
}

// Text in UTF-8 into Out: invalid bytes are read as Windows-1252. Symbol
// fonts map their bullet (0xB7) to the Unicode bullet.
void ToUtf8(const char* s, size_t n, bool symbol, std::string& out) {
    out.clear();
    out.reserve(n);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    for (size_t i = 0; i < n;) {
        if (symbol && p[i] == 0xB7) {
            PutUtf8(out, 0x2022);
            ++i;
            continue;
        }
        int len = Utf8Len(p + i, n - i);
        if (len) {
            out.append(s + i, size_t(len));
            i += size_t(len);
            continue;
        }
        uint32_t c = p[i] >= 0x80 && p[i] < 0xA0 ? kCp1252[p[i] - 0x80] : p[i];
        PutUtf8(out, c ? c : 0x20);
        ++i;
    }
}

std::string ToUtf8(const char* s, size_t n, bool symbol) {
    std::string out;
    ToUtf8(s, n, symbol, out);
    return out;
}

// Byte offsets of the code points of a valid UTF-8 string, into V.
void CodePoints(const std::string& s, std::vector<size_t>& v) {
    v.clear();
    for (size_t i = 0; i < s.size();) {
        v.push_back(i);
        int len = Utf8Len(reinterpret_cast<const unsigned char*>(s.data()) + i, s.size() - i);
        i += size_t(len ? len : 1);
    }
}

std::vector<size_t> CodePoints(const std::string& s) {
    std::vector<size_t> v;
    CodePoints(s, v);
    return v;
}

struct FaceKey {
    std::string name;
    int weight;
    bool italic;
    bool operator<(const FaceKey& o) const {
        return std::tie(name, weight, italic) < std::tie(o.name, o.weight, o.italic);
    }
};

// The configured request for a face name; the caller releases the pattern.
FcPattern* Request(const std::string& name, int weight, bool italic, BYTE pitchFamily) {
    FcPattern* pat = FcPatternCreate();
    if (!pat) return nullptr;
    if (!name.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // The face's generic kind as the fallback.
    const char* generic = "sans-serif";
    if ((pitchFamily & 0xF0) == FF_ROMAN) generic = "serif";
    if ((pitchFamily & 0xF0) == FF_MODERN || (pitchFamily & 3) == FIXED_PITCH) generic = "monospace";
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight > 0 ? weight : FW_NORMAL));
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    return pat;
}

// A fontconfig match for a face name; the caller releases the pattern.
FcPattern* Match(const std::string& name, int weight, bool italic, BYTE pitchFamily) {
    FcPattern* pat = Request(name, weight, italic, pitchFamily);
    if (!pat) return nullptr;
    FcResult res;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    return m;
}

std::string FamilyOf(FcPattern* m) {
    FcChar8* fam = nullptr;
    if (m && FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch && fam) return reinterpret_cast<char*>(fam);
    return {};
}

// Faces are few and shared by every size; keep them for the process.
cairo_font_face_t* FaceFor(const std::string& name, int weight, bool italic, BYTE pitch, std::string& family) {
    static std::map<FaceKey, std::pair<cairo_font_face_t*, std::string>> cache;
    FaceKey key{name, weight, italic};
    auto it = cache.find(key);
    if (it == cache.end()) {
        FcPattern* m = Match(name, weight, italic, pitch);
        cairo_font_face_t* f = m ? cairo_ft_font_face_create_for_pattern(m) : nullptr;
        std::string fam = FamilyOf(m);
        if (m) FcPatternDestroy(m);
        if (f && cairo_font_face_status(f) != CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(f);
            f = nullptr;
        }
        it = cache.emplace(key, std::make_pair(f, fam)).first;
    }
    family = it->second.second;
    return it->second.first;
}

cairo_scaled_font_t* Scaled(cairo_font_face_t* face, double emX, double em, cairo_antialias_t aa) {
    cairo_matrix_t fm, ctm;
    cairo_matrix_init_scale(&fm, emX, em);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, aa);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
    cairo_scaled_font_t* f = cairo_scaled_font_create(face, &fm, &ctm, o);
    cairo_font_options_destroy(o);
    if (cairo_scaled_font_status(f) != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(f);
        return nullptr;
    }
    return f;
}

// fontconfig's fallback list for one request: its fonts in order of preference
// and, per character asked for, the first of them that has it. Kept for the
// process, as the faces are.
struct FallbackList {
    FcPattern* request = nullptr;
    FcFontSet* fonts = nullptr;
    std::vector<cairo_font_face_t*> faces; // made on first use
    std::map<uint32_t, int> pick;          // code point -> font index, -1 for none
};

// The request's fallback list and the index in it of the first font that has
// the character (-1 for none), or null. The caller holds FontLock.
FallbackList* FallbackPick(const std::string& name, int weight, bool italic, BYTE pitch, uint32_t cp, int& index) {
    static std::map<FaceKey, FallbackList> lists;
    FallbackList& fl = lists[FaceKey{name, weight, italic}];
    if (!fl.request) {
        fl.request = Request(name, weight, italic, pitch);
        if (!fl.request) return nullptr;
        FcResult res;
        fl.fonts = FcFontSort(nullptr, fl.request, FcTrue, nullptr, &res);
        fl.faces.assign(fl.fonts ? size_t(fl.fonts->nfont) : 0, nullptr);
    }
    auto [it, fresh] = fl.pick.try_emplace(cp, -1);
    if (fresh && fl.fonts)
        for (int i = 0; i < fl.fonts->nfont; ++i) {
            FcCharSet* cs = nullptr;
            if (FcPatternGetCharSet(fl.fonts->fonts[i], FC_CHARSET, 0, &cs) == FcResultMatch &&
                FcCharSetHasChar(cs, cp)) {
                it->second = i;
                break;
            }
        }
    index = it->second;
    return &fl;
}

// The face of the first font of the request's fallback list that has the
// character, or null. The caller holds FontLock.
cairo_font_face_t* FallbackFace(const FontImpl& f, uint32_t cp) {
    int index = -1;
    FallbackList* list = FallbackPick(f.request, f.weight, f.italic, f.pitch, cp, index);
    if (list == nullptr || index < 0) return nullptr;
    FallbackList& fl = *list;
    cairo_font_face_t*& face = fl.faces[size_t(index)];
    if (!face) {
        FcPattern* p = FcFontRenderPrepare(nullptr, fl.request, fl.fonts->fonts[index]);
        face = p ? cairo_ft_font_face_create_for_pattern(p) : nullptr;
        if (p) FcPatternDestroy(p);
        if (face && cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(face);
            face = nullptr;
        }
    }
    return face;
}

// The font each code point is drawn with: the font itself, or for a character
// its face lacks the first font of the fallback list that has it, so that no
// character the system can show is drawn as an empty box. Empty when the font
// itself has them all. Missing is a buffer of the caller's.
void FontsFor(const FontImpl& f, const std::string& s, const std::vector<size_t>& cps,
              std::vector<cairo_scaled_font_t*>& fonts, std::vector<uint32_t>& missing) {
    fonts.clear();
    missing.assign(cps.size(), 0);
    bool any = false;
    if (FT_Face ft = cairo_ft_scaled_font_lock_face(f.font)) {
        for (size_t i = 0; i < cps.size(); ++i) {
            auto p = reinterpret_cast<const unsigned char*>(s.data()) + cps[i];
            if (p[0] < 0x80) continue;
            int len = Utf8Len(p, s.size() - cps[i]);
            uint32_t cp = len == 2   ? ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu)
                          : len == 3 ? ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu)
                          : len == 4
                              ? ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu)
                              : 0;
            if (cp != 0 && FT_Get_Char_Index(ft, cp) == 0) {
                missing[i] = cp;
                any = true;
            }
        }
        cairo_ft_scaled_font_unlock_face(f.font);
    }
    if (!any) return;
    fonts.assign(cps.size(), f.font);
    std::lock_guard<std::mutex> g(f.fallbackLock);
    for (size_t i = 0; i < cps.size(); ++i) {
        if (missing[i] == 0) continue;
        cairo_font_face_t* face = nullptr;
        {
            std::lock_guard<std::mutex> fl(FontLock());
            face = FallbackFace(f, missing[i]);
        }
        if (!face) continue;
        auto [it, fresh] = f.fallbacks.try_emplace(face, nullptr);
        if (fresh) it->second = Scaled(face, f.emX, f.em, f.antialias);
        if (it->second) fonts[i] = it->second;
    }
}

// The font for a request. The caller holds FontLock.
std::shared_ptr<FontImpl> Make(const LOGFONT& lf) {
    auto impl = std::make_shared<FontImpl>();
    std::string name = lf.lfFaceName;
    impl->symbol = lf.lfCharSet == SYMBOL_CHARSET || name == "Symbol";
    if (impl->symbol && name == "Symbol") name = "DejaVu Sans";
    impl->request = name;
    impl->weight = lf.lfWeight;
    impl->italic = lf.lfItalic != 0;
    impl->pitch = lf.lfPitchAndFamily;
    impl->face = FaceFor(name, lf.lfWeight, lf.lfItalic != 0, lf.lfPitchAndFamily, impl->family);
    if (!impl->face) return nullptr;
    cairo_font_face_reference(impl->face);
    impl->antialias = lf.lfQuality == NONANTIALIASED_QUALITY ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY;
    // The cell height (ascent + descent) per pixel of em.
    double cellPerEm = 1.2;
    if (cairo_scaled_font_t* probe = Scaled(impl->face, 1000, 1000, CAIRO_ANTIALIAS_NONE)) {
        cairo_font_extents_t fe;
        cairo_scaled_font_extents(probe, &fe);
        if (fe.ascent + fe.descent > 0) cellPerEm = (fe.ascent + fe.descent) / 1000;
        cairo_scaled_font_destroy(probe);
    }
    LONG h = lf.lfHeight ? lf.lfHeight : -12;
    impl->em = h < 0 ? -h : std::max(1.0, std::round(h / cellPerEm));
    impl->em = std::clamp(impl->em, 1.0, 2000.0);
    impl->emX = impl->em;
    impl->font = Scaled(impl->face, impl->em, impl->em, impl->antialias);
    if (!impl->font) return nullptr;
    impl->angle = lf.lfEscapement / 10.0 * std::numbers::pi / 180;
    impl->underline = lf.lfUnderline != 0;
    impl->strike = lf.lfStrikeOut != 0;

    cairo_font_extents_t fe;
    cairo_scaled_font_extents(impl->font, &fe);
    TEXTMETRIC& tm = impl->tm;
    if (h > 0) {
        // A cell height was asked for: split exactly that between ascent and descent.
        tm.tmHeight = h;
        tm.tmAscent = LONG(std::lround(h * fe.ascent / std::max(1e-6, fe.ascent + fe.descent)));
        tm.tmDescent = h - tm.tmAscent;
    } else {
        tm.tmAscent = LONG(std::ceil(fe.ascent - 0.01));
        tm.tmDescent = LONG(std::ceil(fe.descent - 0.01));
        tm.tmHeight = tm.tmAscent + tm.tmDescent;
    }
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - LONG(std::lround(impl->em)));
    tm.tmExternalLeading = std::max<LONG>(0, LONG(std::lround(fe.height - fe.ascent - fe.descent)));
    tm.tmMaxCharWidth = LONG(std::ceil(fe.max_x_advance));
    tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    tm.tmItalic = lf.lfItalic;
    tm.tmUnderlined = lf.lfUnderline;
    tm.tmStruckOut = lf.lfStrikeOut;
    tm.tmCharSet = lf.lfCharSet;
    tm.tmPitchAndFamily = BYTE(TMPF_VECTOR | TMPF_TRUETYPE | (lf.lfPitchAndFamily & 0xF0));
    cairo_text_extents_t xe;
    cairo_scaled_font_text_extents(impl->font, "x", &xe);
    tm.tmAveCharWidth = LONG(std::lround(xe.x_advance));
    impl->underlinePos = std::max(1.0, impl->em / 10);
    impl->underlineThick = std::max(1.0, std::round(impl->em / 14));
    impl->strikePos = impl->em * 0.28;
    impl->strikeThick = impl->underlineThick;
    if (FT_Face ft = cairo_ft_scaled_font_lock_face(impl->font)) {
        double scale = ft->units_per_EM ? impl->em / ft->units_per_EM : 0;
        if (scale > 0 && ft->underline_thickness > 0) {
            impl->underlinePos = std::max(1.0, -ft->underline_position * scale);
            impl->underlineThick = std::max(1.0, std::round(ft->underline_thickness * scale));
        }
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)); os2 && scale > 0) {
            if (os2->xAvgCharWidth > 0) tm.tmAveCharWidth = LONG(std::lround(os2->xAvgCharWidth * scale));
            if (os2->yStrikeoutPosition > 0) impl->strikePos = os2->yStrikeoutPosition * scale;
            if (os2->yStrikeoutSize > 0) impl->strikeThick = std::max(1.0, std::round(os2->yStrikeoutSize * scale));
        }
        cairo_ft_scaled_font_unlock_face(impl->font);
    }
    if (lf.lfWidth > 0 && tm.tmAveCharWidth > 0) {
        // A width was asked for: stretch the glyphs to that average width.
        double k = double(lf.lfWidth) / tm.tmAveCharWidth;
        impl->emX = std::clamp(impl->em * k, 1.0, 4000.0);
        if (cairo_scaled_font_t* wide = Scaled(impl->face, impl->emX, impl->em, impl->antialias)) {
            cairo_scaled_font_destroy(impl->font);
            impl->font = wide;
            tm.tmAveCharWidth = lf.lfWidth;
            tm.tmMaxCharWidth = LONG(std::ceil(tm.tmMaxCharWidth * k));
        }
    }
    return impl;
}

// What Make reads of a request: requests with equal keys give the same font.
struct FontKey {
    std::string face;
    LONG height, width, escapement, weight;
    BYTE italic, underline, strike, charSet, quality, pitch;
    auto operator<=>(const FontKey&) const = default;
};

// Fonts are immutable once made, and a window asks for the same few again and
// again (every control makes its own font object): each request is made once.
// Bounded, as a program drawing at many sizes asks for many.
std::shared_ptr<FontImpl> Build(const LOGFONT& lf) {
    constexpr size_t kMaxFonts = 256;
    static std::map<FontKey, std::shared_ptr<FontImpl>> made;
    FontKey key{std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)),
                lf.lfHeight,
                lf.lfWidth,
                lf.lfEscapement,
                lf.lfWeight,
                lf.lfItalic,
                lf.lfUnderline,
                lf.lfStrikeOut,
                lf.lfCharSet,
                lf.lfQuality,
                lf.lfPitchAndFamily};
    std::lock_guard<std::mutex> g(FontLock());
    if (auto it = made.find(key); it != made.end()) return it->second;
    std::shared_ptr<FontImpl> f = Make(lf);
    if (!f) return nullptr;
    if (made.size() >= kMaxFonts) made.clear();
    made.emplace(std::move(key), f);
    return f;
}

// Glyphs of a UTF-8 string laid out from x = 0, with each code point's advance.
struct Layout {
    std::vector<cairo_glyph_t> glyphs;
    std::vector<size_t> glyphCp;             // code point index of each glyph
    std::vector<size_t> glyphFont;           // index into fonts of each glyph
    std::vector<cairo_scaled_font_t*> fonts; // the font itself first, then fallbacks
    std::vector<double> adv;                 // per code point
    std::vector<size_t> cps;                 // byte offsets of the code points
    double width = 0;
};

// What laying out and drawing a text output work in, kept from one output to
// the next on its thread: a record player's long texts, one after another,
// then neither grow the heap nor give it back for each of them.
struct TextBuffers {
    Layout layout;
    std::vector<cairo_text_cluster_t> clusters;
    std::vector<cairo_glyph_t> runGlyphs;
    std::vector<cairo_text_cluster_t> runClusters;
    std::vector<cairo_scaled_font_t*> perCp;
    std::vector<uint32_t> missing;
    std::vector<double> start, orig;
    std::vector<cairo_glyph_t> shown;
    std::vector<size_t> shownFont;
    std::vector<uint32_t> row;
    std::string utf8;
    std::vector<int> dx;
    bool busy = false;

    // What a text of some thousands of characters needs is kept; the buffers
    // of a longer one are let go.
    void Settle() {
        constexpr size_t kKeep = size_t(4) << 20;
        const size_t glyphs = layout.glyphs.capacity() + runGlyphs.capacity() + shown.capacity();
        const size_t points = layout.cps.capacity() + layout.adv.capacity() + start.capacity() + orig.capacity();
        if (glyphs * sizeof(cairo_glyph_t) + points * sizeof(double) > kKeep) *this = TextBuffers{};
    }
};

// The thread's buffers, or fresh ones while those are in use.
class TextBuffersScope {
public:
    TextBuffersScope() {
        thread_local TextBuffers kept;
        if (!kept.busy) {
            FBuffers = &kept;
            kept.busy = true;
        } else {
            FOwn = std::make_unique<TextBuffers>();
            FBuffers = FOwn.get();
        }
    }
    ~TextBuffersScope() {
        if (FOwn) return;
        FBuffers->Settle();
        FBuffers->busy = false;
    }
    TextBuffersScope(const TextBuffersScope&) = delete;
    TextBuffersScope& operator=(const TextBuffersScope&) = delete;
    TextBuffers& operator*() const { return *FBuffers; }

private:
    TextBuffers* FBuffers = nullptr;
    std::unique_ptr<TextBuffers> FOwn;
};

// Lays s out into L, working in B.
void LayOut(const FontImpl& f, const std::string& s, Layout& L, TextBuffers& B) {
    auto empty = [&] {
        L.glyphs.clear();
        L.glyphCp.clear();
        L.glyphFont.clear();
        L.fonts.assign(1, f.font);
        L.adv.assign(L.cps.size(), 0);
        L.width = 0;
    };
    CodePoints(s, L.cps);
    empty();
    if (s.empty()) return;
    FontsFor(f, s, L.cps, B.perCp, B.missing);
    const std::vector<cairo_scaled_font_t*>& perCp = B.perCp;
    // Runs of code points drawn with one font, each shaped from where the last ended.
    std::vector<cairo_text_cluster_t>& clusters = B.clusters;
    clusters.clear();
    double end = 0;
    for (size_t i = 0; i < L.cps.size();) {
        cairo_scaled_font_t* font = perCp.empty() ? f.font : perCp[i];
        size_t j = i + 1;
        if (perCp.empty()) j = L.cps.size();
        else
            while (j < L.cps.size() && perCp[j] == font) ++j;
        size_t b0 = L.cps[i], b1 = j < L.cps.size() ? L.cps[j] : s.size();
        size_t fi = size_t(std::find(L.fonts.begin(), L.fonts.end(), font) - L.fonts.begin());
        if (fi == L.fonts.size()) L.fonts.push_back(font);
        // Cairo writes into the kept buffers when they are long enough (a
        // glyph and a cluster a byte at the most), into its own otherwise.
        if (B.runGlyphs.size() < b1 - b0) B.runGlyphs.resize(b1 - b0);
        if (B.runClusters.size() < b1 - b0) B.runClusters.resize(b1 - b0);
        cairo_glyph_t* glyphs = B.runGlyphs.data();
        int ng = int(B.runGlyphs.size());
        cairo_text_cluster_t* runClusters = B.runClusters.data();
        int nc = int(B.runClusters.size());
        cairo_text_cluster_flags_t flags{};
        const cairo_status_t status = cairo_scaled_font_text_to_glyphs(font, end, 0, s.data() + b0, int(b1 - b0),
                                                                       &glyphs, &ng, &runClusters, &nc, &flags);
        const bool ownGlyphs = glyphs != B.runGlyphs.data(), ownClusters = runClusters != B.runClusters.data();
        if (status == CAIRO_STATUS_SUCCESS) {
            L.glyphs.insert(L.glyphs.end(), glyphs, glyphs + ng);
            L.glyphFont.insert(L.glyphFont.end(), size_t(ng), fi);
            clusters.insert(clusters.end(), runClusters, runClusters + nc);
            if (ng > 0) {
                cairo_text_extents_t e;
                cairo_scaled_font_glyph_extents(font, &glyphs[ng - 1], 1, &e);
                end = glyphs[ng - 1].x + e.x_advance;
            }
        }
        if (ownGlyphs) cairo_glyph_free(glyphs);
        if (ownClusters) cairo_text_cluster_free(runClusters);
        if (status != CAIRO_STATUS_SUCCESS) {
            empty();
            return;
        }
        i = j;
    }
    L.width = end;
    // Walk the clusters: each cluster's advance goes to its first code point.
    size_t ng = L.glyphs.size();
    size_t byte = 0, gi = 0, cp = 0;
    for (const cairo_text_cluster_t& c : clusters) {
        size_t nb = size_t(c.num_bytes), nglyph = size_t(c.num_glyphs);
        while (cp < L.cps.size() && L.cps[cp] < byte) ++cp;
        double x0 = gi < ng ? L.glyphs[gi].x : end;
        double x1 = gi + nglyph < ng ? L.glyphs[gi + nglyph].x : end;
        if (cp < L.adv.size()) L.adv[cp] = x1 - x0;
        for (size_t k = 0; k < nglyph && gi + k < ng; ++k) L.glyphCp.push_back(cp);
        gi += nglyph;
        byte += nb;
    }
    while (L.glyphCp.size() < L.glyphs.size()) L.glyphCp.push_back(L.cps.empty() ? 0 : L.cps.size() - 1);
}

Layout LayOut(const FontImpl& f, const std::string& s) {
    TextBuffersScope buffers;
    Layout L;
    LayOut(f, s, L, *buffers);
    return L;
}

// Applies per-character advances (Dx) and the character extra spacing; returns
// the run's width.
double Place(Layout& L, const int* dx, int extra, std::vector<double>& start, std::vector<double>& orig) {
    if (!dx && !extra) return L.width;
    start.assign(L.adv.size() + 1, 0);
    for (size_t i = 0; i < L.adv.size(); ++i) start[i + 1] = start[i] + (dx ? dx[i] : L.adv[i] + extra);
    // Move each glyph by how far its code point moved.
    orig.assign(L.adv.size() + 1, 0);
    for (size_t i = 0; i < L.adv.size(); ++i) orig[i + 1] = orig[i] + L.adv[i];
    for (size_t g = 0; g < L.glyphs.size(); ++g) {
        size_t cp = L.glyphCp[g];
        L.glyphs[g].x += start[cp] - orig[cp];
    }
    for (size_t i = 0; i < L.adv.size(); ++i) L.adv[i] = start[i + 1] - start[i];
    L.width = start.back();
    return L.width;
}

double Place(Layout& L, const int* dx, int extra) {
    std::vector<double> start, orig;
    return Place(L, dx, extra, start, orig);
}

struct TextRun {
    std::shared_ptr<FontImpl> font;
    Layout layout;
    double width = 0;
};

// Draws laid-out glyphs with the baseline origin at (ox, oy) (surface
// coordinates), clipped by the DC clip and an optional rectangle.
void Render(DC& dc, const FontImpl& f, const Layout& L, double width, double ox, double oy, const RECT* extraClip,
            const std::vector<std::pair<double, double>>& underlines, TextBuffers& B) {
    Surface* s = dc.Target();
    if (!s || (L.glyphs.empty() && underlines.empty() && !f.underline && !f.strike)) return;
    double c = std::cos(f.angle), sn = std::sin(f.angle);
    // The run's cell corners: along (c, -sn), down (sn, c).
    double asc = f.tm.tmAscent, desc = f.tm.tmDescent, pad = f.em * 0.5 + 2;
    // Advances may run backwards: the cell spans every glyph's place.
    double first = std::min(0.0, width), last = std::max(0.0, width);
    for (const cairo_glyph_t& g : L.glyphs) {
        first = std::min(first, g.x);
        last = std::max(last, g.x + std::max(f.em, f.emX));
    }
    double xs[4], ys[4];
    double alongs[2] = {first - pad, last + pad}, downs[2] = {-asc - pad, desc + pad};
    for (int i = 0; i < 4; ++i) {
        double a = alongs[i & 1], d = downs[i >> 1];
        xs[i] = ox + a * c + d * sn;
        ys[i] = oy - a * sn + d * c;
    }
    Region clip = dc.Clip();
    if (extraClip) clip = clip.Intersect(Region::FromRect(*extraClip));
    RECT cb = clip.Box();
    int bx0 = std::max<int>(cb.left, int(std::floor(*std::min_element(xs, xs + 4))));
    int by0 = std::max<int>(cb.top, int(std::floor(*std::min_element(ys, ys + 4))));
    int bx1 = std::min<int>(cb.right, int(std::ceil(*std::max_element(xs, xs + 4))));
    int by1 = std::min<int>(cb.bottom, int(std::ceil(*std::max_element(ys, ys + 4))));
    if (bx1 <= bx0 || by1 <= by0) return;
    int mw = bx1 - bx0, mh = by1 - by0;
    // Glyphs whose cell misses the mask are left out: a long run of large
    // letters costs the ones that show.
    std::vector<cairo_glyph_t>& glyphs = B.shown;
    std::vector<size_t>& glyphFont = B.shownFont;
    glyphs.clear();
    glyphFont.clear();
    const double em = std::max(std::abs(f.em), std::abs(f.emX));
    for (size_t g = 0; g < L.glyphs.size(); ++g) {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (double a : {L.glyphs[g].x - em, L.glyphs[g].x + 2 * em})
            for (double d : {L.glyphs[g].y - 2 * em, L.glyphs[g].y + em}) {
                const double x = ox + a * c + d * sn, y = oy - a * sn + d * c;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        if (x1 < bx0 || x0 > bx1 || y1 < by0 || y0 > by1) continue;
        glyphs.push_back(L.glyphs[g]);
        glyphFont.push_back(L.glyphFont[g]);
    }
    // The mask (made, drawn into and read back: about 4 ns a pixel, two
    // anti-aliased pixels' worth), and each glyph worked out at its size, up
    // to the mask's (about 1 ns a pixel, half of one).
    constexpr int64_t kMaskPixelUnits = 2;
    const int64_t maskPixels = int64_t(mw) * mh;
    const int64_t glyphPixels = int64_t(std::min(double(maskPixels), std::ceil(std::abs(f.em)) * std::ceil(em)));
    if (!DrawWork(TRDLoadWork::DrawPixel, kMaskPixelUnits * maskPixels + int64_t(glyphs.size()) * glyphPixels / 2))
        return;
    // Large glyphs are filled as outlines straight into the mask: no image of
    // each whole glyph is made and kept in the font's cache.
    constexpr double kOutlineEm = 256;
    const bool outlines = em > kOutlineEm;
    // The mask's memory comes from the pixel blocks kept for reuse: a run of
    // text outputs then faults in no fresh pages.
    const int mstride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, mw);
    if (mstride <= 0) return;
    PixelStore maskStore;
    try {
        maskStore.resize(size_t(mstride) * size_t(mh));
    } catch (const std::bad_alloc&) {
        return;
    }
    cairo_surface_t* mask = cairo_image_surface_create_for_data(maskStore.data(), CAIRO_FORMAT_A8, mw, mh, mstride);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return;
    }
    cairo_t* cr = cairo_create(mask);
    cairo_translate(cr, ox - bx0, oy - by0);
    cairo_rotate(cr, -f.angle);
    cairo_set_font_face(cr, f.face);
    cairo_matrix_t fm;
    cairo_matrix_init_scale(&fm, f.emX, f.em);
    cairo_set_font_matrix(cr, &fm);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, f.antialias);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    if (outlines)
        cairo_set_antialias(cr, f.antialias == CAIRO_ANTIALIAS_NONE ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
    // The glyphs of one face are added into the empty mask as a mask of their
    // own would be: without one, at no heap of its own for each output.
    const bool oneFace = std::all_of(glyphFont.begin(), glyphFont.end(), [&](size_t i) { return i == glyphFont[0]; });
    if (oneFace && !outlines) cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    // Each run of glyphs with the face that has them.
    for (size_t g = 0; g < glyphs.size();) {
        size_t e = g + 1;
        while (e < glyphs.size() && glyphFont[e] == glyphFont[g]) ++e;
        if (glyphFont[g] != 0) cairo_set_font_face(cr, cairo_scaled_font_get_font_face(L.fonts[glyphFont[g]]));
        else cairo_set_font_face(cr, f.face);
        if (outlines) {
            cairo_new_path(cr);
            cairo_glyph_path(cr, glyphs.data() + g, int(e - g));
            cairo_fill(cr);
        } else {
            cairo_show_glyphs(cr, glyphs.data() + g, int(e - g));
        }
        g = e;
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    auto bar = [&](double x0, double x1, double top, double thick) {
        cairo_rectangle(cr, x0, top, x1 - x0, thick);
        cairo_fill(cr);
    };
    if (f.underline) bar(0, width, std::round(f.underlinePos), f.underlineThick);
    if (f.strike) bar(0, width, -std::round(f.strikePos), f.strikeThick);
    for (auto [a, b] : underlines) bar(a, b, std::round(f.underlinePos), f.underlineThick);
    cairo_destroy(cr);
    cairo_surface_flush(mask);
    const uint8_t* mbits = maskStore.data();
    uint32_t color = dc.Resolve(dc.st.textColor);
    Region area = Region::FromRect(bx0, by0, bx1, by1).Intersect(clip);
    std::vector<uint32_t>& buf = B.row;
    for (const Band& b : area.Bands())
        for (int y = b.y0; y < b.y1; ++y)
            for (const Interval& iv : b.xs) {
                int n = iv.x1 - iv.x0;
                const uint8_t* m = mbits + size_t(y - by0) * size_t(mstride) + (iv.x0 - bx0);
                // Only the runs the glyphs cover are written: what a write
                // touches counts as drawn.
                for (int k0 = 0; k0 < n;) {
                    if (!m[k0]) {
                        ++k0;
                        continue;
                    }
                    int k1 = k0;
                    while (k1 < n && m[k1]) ++k1;
                    const int run = k1 - k0;
                    buf.resize(size_t(run));
                    s->ReadRow(y, iv.x0 + k0, run, buf.data());
                    for (int k = 0; k < run; ++k) {
                        uint32_t a = m[k0 + k];
                        uint32_t d = buf[size_t(k)], out = 0;
                        for (int sh = 0; sh < 24; sh += 8) {
                            uint32_t tc = (color >> sh) & 0xFF, dc8 = (d >> sh) & 0xFF;
                            out |= ((tc * a + dc8 * (255 - a) + 127) / 255) << sh;
                        }
                        buf[size_t(k)] = out;
                    }
                    s->WriteRow(y, iv.x0 + k0, run, buf.data());
                    k0 = k1;
                }
            }
    cairo_surface_destroy(mask);
}

// Fills the rotated text cell with the background colour.
void FillCell(DC& dc, const FontImpl& f, double width, double ox, double oy, const RECT* extraClip) {
    double c = std::cos(f.angle), sn = std::sin(f.angle);
    double asc = f.tm.tmAscent, desc = f.tm.tmDescent;
    Paint p;
    p.type = Paint::Solid;
    p.fg = dc.Resolve(dc.st.bkColor);
    Region shape;
    if (f.angle == 0) {
        shape = Region::FromRect(int(std::lround(ox)), int(std::lround(oy - asc)), int(std::lround(ox + width)),
                                 int(std::lround(oy + desc)));
    } else {
        std::vector<PointF> poly;
        for (auto [a, d] : {std::pair{0.0, -asc}, {width, -asc}, {width, desc}, {0.0, desc}})
            poly.push_back({ox + a * c + d * sn - 0.5, oy - a * sn + d * c - 0.5});
        RECT win = dc.Clip().Box();
        shape = PolygonRegion({poly}, WINDING, &win);
    }
    if (extraClip) shape = shape.Intersect(Region::FromRect(*extraClip));
    FillShape(dc, shape, p);
}

// A text output at a reference point (logical), following the DC's alignment.
bool TextAt(DC& dc, int x, int y, const std::string& text, const int* dx, const RECT* clipRect, bool opaqueCell,
            TextBuffers& B, const std::vector<std::pair<double, double>>& underlines = {}) {
    auto f = FontOf(dc);
    if (!f) return false;
    Layout& L = B.layout;
    LayOut(*f, text, L, B);
    double width = Place(L, dx, dc.st.charExtra, B.start, B.orig);
    UINT align = dc.st.textAlign;
    if (align & TA_UPDATECP) {
        x = dc.st.pos.x;
        y = dc.st.pos.y;
    }
    double along = 0, down = 0;
    if ((align & TA_CENTER) == TA_CENTER) along = -width / 2;
    else if (align & TA_RIGHT) along = -width;
    if ((align & TA_BASELINE) == TA_BASELINE) down = 0;
    else if (align & TA_BOTTOM) down = -f->tm.tmDescent;
    else down = f->tm.tmAscent;
    double c = std::cos(f->angle), sn = std::sin(f->angle);
    double ox = dc.SX(x) + along * c + down * sn, oy = dc.SY(y) - along * sn + down * c;
    if (align & TA_UPDATECP) {
        // Held within the range of the position, however far the advances run.
        const int64_t w = std::llround(std::clamp(width, -1e12, 1e12));
        const int64_t x = int64_t(dc.st.pos.x) + ((align & TA_RIGHT) && (align & TA_CENTER) != TA_CENTER ? -w : w);
        dc.st.pos.x = LONG(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
    }
    if (!dc.Target()) return true;
    if (opaqueCell) FillCell(dc, *f, width, std::round(ox), std::round(oy), clipRect);
    Render(dc, *f, L, width, std::round(ox), std::round(oy), clipRect, underlines, B);
    return true;
}

int Width(const FontImpl& f, const std::string& s, int extra = 0) {
    Layout L = LayOut(f, s);
    return int(std::lround(Place(L, nullptr, extra)));
}

} // namespace

std::shared_ptr<FontImpl> FontOf(DC& dc) {
    FontObj* fo = dc.st.font.get();
    if (!fo) return nullptr;
    std::lock_guard<std::mutex> g(fo->lock);
    if (!fo->impl) fo->impl = Build(fo->lf);
    return fo->impl;
}

} // namespace tess::gdi

// Fontconfig keeps part of its configuration out of the leak checker's sight
// until FcFini, which cannot run while cairo still holds faces: tell the
// checker those blocks are the library's own. The checker finds this by its
// name at run time, so it stays visible whatever the build hides.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace tess {

using namespace gdi;

std::string ResolveFontFamily(const std::string& FaceName) {
    std::lock_guard<std::mutex> g(FontLock());
    FcPattern* m = Match(FaceName, FW_NORMAL, false, 0);
    std::string f = FamilyOf(m);
    if (m) FcPatternDestroy(m);
    return f;
}

std::string FallbackFontFamily(const std::string& FaceName, int Weight, bool Italic, char32_t Char) {
    std::lock_guard<std::mutex> g(FontLock());
    int index = -1;
    FallbackList* list = FallbackPick(FaceName, Weight, Italic, 0, uint32_t(Char), index);
    if (list == nullptr || index < 0) return {};
    return FamilyOf(list->fonts->fonts[index]);
}

std::string WideToUtf8(const wchar_t* Text, int Count) {
    std::string out;
    if (!Text) return out;
    size_t n = Count < 0 ? std::wcslen(Text) : size_t(Count);
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = uint32_t(Text[i]);
        // UTF-16 surrogate pairs, should a wide string carry them.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && uint32_t(Text[i + 1]) >= 0xDC00 &&
            uint32_t(Text[i + 1]) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(Text[i + 1]) - 0xDC00);
            ++i;
        }
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
        if (c < 0x10000) {
            PutUtf8(out, c);
        } else if (c < 0x110000) {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            PutUtf8(out, 0xFFFD);
        }
    }
    return out;
}

BOOL TextOutW(HDC hdc, int X, int Y, const wchar_t* Text, int Count) {
    if (Count < 0) return false;
    std::string u = WideToUtf8(Text, Count);
    return TextOut(hdc, X, Y, u);
}

int DrawTextW(HDC hdc, const wchar_t* Text, int Count, RECT* Rect, UINT Format) {
    if (!Text) return 0;
    std::string u = WideToUtf8(Text, Count);
    return DrawText(hdc, u, Rect, Format);
}

BOOL GetTextExtentPoint32W(HDC hdc, const wchar_t* Text, int Count, SIZE* Size) {
    if (Count < 0) return false;
    std::string u = WideToUtf8(Text, Count);
    return GetTextExtentPoint32(hdc, u.data(), int(u.size()), Size);
}

std::vector<std::string> GetInstalledFontFamilies() {
    std::lock_guard<std::mutex> g(FontLock());
    std::vector<std::string> out;
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = pat && os ? FcFontList(nullptr, pat, os) : nullptr;
    if (set)
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* fam = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) == FcResultMatch && fam)
                out.push_back(reinterpret_cast<char*>(fam));
        }
    if (set) FcFontSetDestroy(set);
    if (os) FcObjectSetDestroy(os);
    if (pat) FcPatternDestroy(pat);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

BOOL ExtTextOut(HDC hdc, int X, int Y, UINT Options, const RECT* R, const char* Text, UINT Count, const int* Dx) {
    auto dc = GetDC(hdc);
    if (!dc || (!Text && Count)) return false;
    auto f = FontOf(*dc);
    if (!f) return false;
    if (!DrawWork(TRDLoadWork::DrawCall, 1)) return true;
    RECT clip{}, *clipPtr = nullptr;
    if (R && dc->Target()) {
        RECT sr{dc->SX(R->left), dc->SY(R->top), dc->SX(R->right), dc->SY(R->bottom)};
        if (Options & ETO_OPAQUE) {
            Paint p;
            p.type = Paint::Solid;
            p.fg = dc->Resolve(dc->st.bkColor);
            FillShape(*dc, Region::FromRect(sr), p);
        }
        if (Options & ETO_CLIPPED) {
            clip = sr;
            clipPtr = &clip;
        }
    }
    TextBuffersScope buffers;
    TextBuffers& B = *buffers;
    std::string& text = B.utf8;
    ToUtf8(Text ? Text : "", Count, f->symbol, text);
    // Dx is given per input byte; keep one entry per code point.
    std::vector<int>& dx = B.dx;
    dx.clear();
    if (Dx) {
        // The code points of valid UTF-8: its bytes that start one.
        const size_t points =
            size_t(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
        size_t in = 0;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(Text);
        for (size_t i = 0; i < points && in < Count; ++i) {
            dx.push_back(Dx[in]);
            int len = Utf8Len(p + in, Count - in);
            in += size_t(len ? len : 1);
        }
        dx.resize(points, 0);
    }
    bool cell = dc->st.bkMode == OPAQUE && !(Options & ETO_OPAQUE && R);
    return TextAt(*dc, X, Y, text, Dx ? dx.data() : nullptr, clipPtr, cell, B);
}

BOOL TextOut(HDC hdc, int X, int Y, const char* Text, int Count) {
    if (Count < 0) return false;
    return ExtTextOut(hdc, X, Y, 0, nullptr, Text, UINT(Count), nullptr);
}

BOOL TextOut(HDC hdc, int X, int Y, const std::string& Text) {
    return TextOut(hdc, X, Y, Text.data(), int(Text.size()));
}

BOOL GetTextExtentPoint32(HDC hdc, const char* Text, int Count, SIZE* Size) {
    auto dc = GetDC(hdc);
    if (!dc || !Size || Count < 0 || (!Text && Count)) return false;
    auto f = FontOf(*dc);
    if (!f) return false;
    std::string t = ToUtf8(Text ? Text : "", size_t(Count), f->symbol);
    *Size = {Width(*f, t, dc->st.charExtra), f->tm.tmHeight};
    return true;
}

BOOL GetTextExtentExPoint(HDC hdc, const char* Text, int Count, int MaxExtent, int* Fit, int* Dx, SIZE* Size) {
    auto dc = GetDC(hdc);
    if (!dc || Count < 0 || (!Text && Count)) return false;
    auto f = FontOf(*dc);
    if (!f) return false;
    std::string t = ToUtf8(Text ? Text : "", size_t(Count), f->symbol);
    Layout L = LayOut(*f, t);
    Place(L, nullptr, dc->st.charExtra);
    // Extents per input byte: a multi-byte character repeats its extent.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(Text);
    double acc = 0;
    int fit = 0;
    bool stopped = false;
    size_t in = 0;
    for (size_t i = 0; i < L.adv.size() && in < size_t(Count); ++i) {
        acc += L.adv[i];
        int len = Utf8Len(p + in, size_t(Count) - in);
        len = len ? len : 1;
        int ext = int(std::lround(acc));
        for (int k = 0; k < len && in + size_t(k) < size_t(Count); ++k) {
            if (Dx) Dx[in + size_t(k)] = ext;
        }
        if (!stopped && ext <= MaxExtent) fit += len;
        else stopped = true;
        in += size_t(len);
    }
    if (Fit) *Fit = fit;
    if (Size) *Size = {LONG(std::lround(L.width)), f->tm.tmHeight};
    return true;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* M) {
    auto dc = GetDC(hdc);
    if (!dc || !M) return false;
    auto f = FontOf(*dc);
    if (!f) return false;
    *M = f->tm;
    return true;
}

int GetTextFace(HDC hdc, int Count, char* FaceName) {
    auto dc = GetDC(hdc);
    if (!dc || !dc->st.font) return 0;
    std::string name = dc->st.font->lf.lfFaceName;
    if (name.empty()) {
        auto f = FontOf(*dc);
        if (f) name = f->family;
    }
    if (!FaceName) return int(name.size()) + 1;
    if (Count <= 0) return 0;
    size_t n = std::min(name.size(), size_t(Count - 1));
    std::memcpy(FaceName, name.data(), n);
    FaceName[n] = 0;
    return int(n);
}

BOOL GetCharWidth32(HDC hdc, UINT First, UINT Last, int* Widths) {
    auto dc = GetDC(hdc);
    if (!dc || !Widths || Last < First) return false;
    auto f = FontOf(*dc);
    if (!f) return false;
    for (UINT c = First; c <= Last; ++c) {
        std::string s;
        if (c < 0x100) {
            char b = char(c);
            s = ToUtf8(&b, 1, f->symbol);
        } else {
            PutUtf8(s, c);
        }
        Widths[c - First] = Width(*f, s);
    }
    return true;
}

// ---- DrawText ------------------------------------------------------------------

namespace {

struct Line {
    std::string text;                                 // after prefix processing
    std::vector<std::pair<size_t, size_t>> underline; // byte ranges to underline
};

// Removes the prefix characters: "&x" underlines x, "&&" is one "&".
Line Prefix(const std::string& s, UINT fmt) {
    Line l;
    if (fmt & DT_NOPREFIX) {
        l.text = s;
        return l;
    }
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) {
            ++i;
            if (s[i] != '&' && !(fmt & DT_HIDEPREFIX)) {
                int len = Utf8Len(reinterpret_cast<const unsigned char*>(s.data()) + i, s.size() - i);
                l.underline.push_back({l.text.size(), l.text.size() + size_t(len ? len : 1)});
            }
        } else if (s[i] == '&') {
            continue; // a trailing "&" shows nothing
        }
        l.text += s[i];
    }
    return l;
}

std::string ExpandTabs(const std::string& s, const FontImpl& f) {
    if (s.find('\t') == std::string::npos) return s;
    int stop = std::max<int>(1, f.tm.tmAveCharWidth * 8);
    int space = std::max(1, Width(f, " "));
    std::string out;
    for (char ch : s) {
        if (ch != '\t') {
            out += ch;
            continue;
        }
        int w = Width(f, out);
        int next = (w / stop + 1) * stop;
        out.append(size_t(std::max(1, (next - w + space / 2) / space)), ' ');
    }
    return out;
}

// Splits at spaces so no line is wider than maxW (a single long word stays
// whole); returns each line's byte range in s.
std::vector<std::pair<size_t, size_t>> Wrap(const std::string& s, const FontImpl& f, int maxW) {
    std::vector<std::pair<size_t, size_t>> out;
    size_t start = 0, end = 0; // the line so far: [start, end)
    bool empty = true;
    size_t i = 0;
    while (true) {
        size_t j = s.find(' ', i);
        size_t wordEnd = j == std::string::npos ? s.size() : j;
        if (!empty && Width(f, s.substr(start, wordEnd - start)) > maxW) {
            out.push_back({start, end});
            start = i;
        }
        end = wordEnd;
        empty = false;
        if (j == std::string::npos) break;
        i = j + 1;
    }
    out.push_back({start, end});
    return out;
}

// Shortens a line with "..." so it fits maxW.
std::string Ellipsis(const std::string& s, const FontImpl& f, int maxW, UINT fmt) {
    if (Width(f, s) <= maxW) return s;
    auto cps = CodePoints(s);
    if (fmt & DT_PATH_ELLIPSIS) {
        size_t slash = s.find_last_of("/\\");
        if (slash != std::string::npos && slash > 0) {
            std::string tail = s.substr(slash);
            for (size_t k = cps.size(); k-- > 0;) {
                if (cps[k] >= slash) continue;
                std::string t = s.substr(0, cps[k]) + "..." + tail;
                if (Width(f, t) <= maxW || k == 0) return t;
            }
        }
    }
    for (size_t k = cps.size(); k-- > 0;) {
        std::string t = s.substr(0, cps[k]) + "...";
        if (Width(f, t) <= maxW || k == 0) return t;
    }
    return "...";
}

} // namespace

int DrawText(HDC hdc, const char* Text, int Count, RECT* R, UINT Format) {
    auto dc = GetDC(hdc);
    if (!dc || !R || !Text) return 0;
    auto f = FontOf(*dc);
    if (!f) return 0;
    size_t n = Count < 0 ? std::strlen(Text) : size_t(Count);
    std::string text = ToUtf8(Text, n, f->symbol);
    int lineH = f->tm.tmHeight + ((Format & DT_EXTERNALLEADING) ? f->tm.tmExternalLeading : 0);
    int boxW = R->right - R->left;

    // Lines: split at CR, LF and CRLF unless single-line.
    std::vector<std::string> raw;
    if (Format & DT_SINGLELINE) {
        std::string one;
        for (char c : text)
            if (c != '\r' && c != '\n') one += c;
        raw.push_back(one);
    } else {
        std::string cur;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' || text[i] == '\n') {
                raw.push_back(cur);
                cur.clear();
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                cur += text[i];
            }
        }
        raw.push_back(cur);
    }
    std::vector<Line> lines;
    for (std::string& s : raw) {
        if (Format & DT_EXPANDTABS) s = ExpandTabs(s, *f);
        Line pl = Prefix(s, Format);
        if ((Format & DT_WORDBREAK) && !(Format & DT_SINGLELINE)) {
            // Underlined characters move with the line they land in.
            for (auto [a, b] : Wrap(pl.text, *f, boxW)) {
                Line part{pl.text.substr(a, b - a), {}};
                for (auto [u0, u1] : pl.underline)
                    if (u0 >= a && u1 <= b) part.underline.push_back({u0 - a, u1 - a});
                lines.push_back(std::move(part));
            }
        } else {
            lines.push_back(pl);
        }
    }
    if (Format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
        for (Line& l : lines) {
            std::string e = Ellipsis(l.text, *f, boxW, Format);
            if (e != l.text) {
                l.text = e;
                l.underline.clear();
            }
        }
    // An empty text has no lines at all.
    if (text.empty()) lines.clear();
    int total = int(lines.size()) * lineH;
    int maxW = 0;
    for (const Line& l : lines) maxW = std::max(maxW, Width(*f, l.text, dc->st.charExtra));

    int top = R->top;
    if (Format & DT_SINGLELINE) {
        if (Format & DT_VCENTER) top = R->top + (R->bottom - R->top - total) / 2;
        else if (Format & DT_BOTTOM) top = R->bottom - total;
    }
    if (Format & DT_CALCRECT) {
        R->right = R->left + maxW;
        R->bottom = R->top + total;
        return total;
    }
    RECT clip{}, *clipPtr = nullptr;
    if (!(Format & DT_NOCLIP)) {
        clip = {dc->SX(R->left), dc->SY(R->top), dc->SX(R->right), dc->SY(R->bottom)};
        clipPtr = &clip;
    }
    UINT oldAlign = dc->st.textAlign;
    dc->st.textAlign = TA_LEFT | TA_TOP;
    TextBuffersScope buffers;
    int y = top;
    for (const Line& l : lines) {
        int w = Width(*f, l.text, dc->st.charExtra);
        int x = R->left;
        if (Format & DT_CENTER) x = R->left + (boxW - w) / 2;
        else if (Format & DT_RIGHT) x = R->right - w;
        std::vector<std::pair<double, double>> ul;
        for (auto [a, b] : l.underline) {
            double x0 = Width(*f, l.text.substr(0, a), dc->st.charExtra);
            double x1 = Width(*f, l.text.substr(0, b), dc->st.charExtra);
            ul.push_back({x0, x1});
        }
        TextAt(*dc, x, y, l.text, nullptr, clipPtr, dc->st.bkMode == OPAQUE, *buffers, ul);
        y += lineH;
    }
    dc->st.textAlign = oldAlign;
    if (Format & (DT_VCENTER | DT_BOTTOM)) return top - R->top + total;
    return total;
}

int DrawTextEx(HDC hdc, const char* Text, int Count, RECT* R, UINT Format, DRAWTEXTPARAMS* P) {
    if (!R || !Text) return 0;
    if (!P) return DrawText(hdc, Text, Count, R, Format);
    RECT inner = *R;
    inner.left += P->iLeftMargin;
    inner.right -= P->iRightMargin;
    int h = DrawText(hdc, Text, Count, &inner, Format);
    if (Format & DT_CALCRECT) {
        R->right = inner.right + P->iRightMargin;
        R->bottom = inner.bottom;
    }
    P->uiLengthDrawn = UINT(Count < 0 ? std::strlen(Text) : size_t(Count));
    return h;
}

int DrawText(HDC hdc, const std::string& Text, RECT* R, UINT Format) {
    return DrawText(hdc, Text.c_str(), int(Text.size()), R, Format);
}

} // namespace tess
