// GDI+ font families, fonts, string formats and text through cairo's font
// selection (fontconfig and FreeType underneath).

#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplusprivate.h"
#include "platform/sys/sysutils.h"

#include "platform/gdi/drawlibs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cwchar>

namespace tess {

namespace {

// Families that stand in for others with the same metrics.
struct FamilyAlias {
    const char* Name;
    const char* Installed;
};
constexpr FamilyAlias kAliases[] = {
    {"arial", "Liberation Sans"},       {"helvetica", "Liberation Sans"}, {"times new roman", "Liberation Serif"},
    {"courier new", "Liberation Mono"}, {"sans-serif", "DejaVu Sans"},    {"serif", "DejaVu Serif"},
    {"monospace", "DejaVu Sans Mono"},
};

std::string Lower(std::string S) {
    for (char& c : S) c = char(std::tolower(static_cast<unsigned char>(c)));
    return S;
}

std::string FindFamily(const std::string& Name) {
    std::string want = Lower(Name);
    auto installed = GetInstalledFontFamilies();
    for (const auto& f : installed)
        if (Lower(f) == want) return f;
    for (const auto& a : kAliases)
        if (want == a.Name)
            for (const auto& f : installed)
                if (Lower(f) == Lower(a.Installed)) return f;
    return {};
}

struct Line {
    std::string Text;   // UTF-8, without the hot-key marks
    int Underline = -1; // byte offset of the hot-key character, or -1
    double Width = 0;   // without trailing spaces
};

void SelectFont(cairo_t* Cr, const GpFont* F) {
    cairo_select_font_face(Cr, F->Family.c_str(),
                           (F->Style & FontStyleItalic) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           (F->Style & FontStyleBold) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(Cr, F->PixelSize());
}

// A piece of a line and the family that draws it: empty for the selected face,
// else the first font of fontconfig's fallback list that has what it lacks.
struct Run {
    std::string Family;
    std::string Text;
};

std::vector<Run> Runs(cairo_t* Cr, const std::string& S) {
    cairo_font_face_t* face = cairo_get_font_face(Cr);
    bool ascii = std::all_of(S.begin(), S.end(), [](char c) { return uint8_t(c) < 0x80; });
    if (ascii || cairo_font_face_get_type(face) != CAIRO_FONT_TYPE_TOY) return {{{}, S}};
    // Which characters the face lacks, looked up after its lock is let go.
    std::vector<bool> lacks;
    cairo_scaled_font_t* sf = cairo_get_scaled_font(Cr);
    FT_Face ft = cairo_ft_scaled_font_lock_face(sf);
    if (ft == nullptr) return {{{}, S}};
    for (size_t i = 0; i < S.size();) {
        char32_t cp = DecodeUtf8(S, i);
        lacks.push_back(cp >= 0x80 && FT_Get_Char_Index(ft, cp) == 0);
    }
    cairo_ft_scaled_font_unlock_face(sf);
    std::string family = cairo_toy_font_face_get_family(face);
    int weight = cairo_toy_font_face_get_weight(face) == CAIRO_FONT_WEIGHT_BOLD ? FW_BOLD : FW_NORMAL;
    bool italic = cairo_toy_font_face_get_slant(face) != CAIRO_FONT_SLANT_NORMAL;
    std::vector<Run> runs;
    size_t k = 0;
    for (size_t i = 0; i < S.size(); ++k) {
        size_t start = i;
        char32_t cp = DecodeUtf8(S, i);
        std::string fam = lacks[k] ? FallbackFontFamily(family, weight, italic, cp) : std::string();
        if (runs.empty() || runs.back().Family != fam) runs.push_back({fam, {}});
        runs.back().Text.append(S, start, i - start);
    }
    return runs;
}

// Calls Each on every run of S with the run's face selected; the selected face
// is back afterwards.
template <class F>
void ForRuns(cairo_t* Cr, const std::string& S, F&& Each) {
    std::vector<Run> runs = Runs(Cr, S);
    if (runs.size() == 1 && runs[0].Family.empty()) {
        Each(runs[0].Text);
        return;
    }
    cairo_font_face_t* own = cairo_font_face_reference(cairo_get_font_face(Cr));
    cairo_font_slant_t slant = cairo_toy_font_face_get_slant(own);
    cairo_font_weight_t weight = cairo_toy_font_face_get_weight(own);
    for (const Run& r : runs) {
        if (r.Family.empty()) cairo_set_font_face(Cr, own);
        else cairo_select_font_face(Cr, r.Family.c_str(), slant, weight);
        Each(r.Text);
    }
    cairo_set_font_face(Cr, own);
    cairo_font_face_destroy(own);
}

double TextWidth(cairo_t* Cr, const std::string& S) {
    if (S.empty()) return 0;
    double w = 0;
    ForRuns(Cr, S, [&](const std::string& Piece) {
        cairo_text_extents_t e;
        cairo_text_extents(Cr, Piece.c_str(), &e);
        w += e.x_advance;
    });
    return w;
}

std::string TrimRight(const std::string& S) {
    size_t n = S.size();
    while (n > 0 && S[n - 1] == ' ') --n;
    return S.substr(0, n);
}

// Splits the text into lines: at line breaks, and at word boundaries within
// MaxWidth when that is positive.
std::vector<Line> Layout(cairo_t* Cr, const std::string& Text, int Hotkey, double MaxWidth) {
    std::vector<Line> out;
    std::vector<std::pair<std::string, int>> paras(1, {std::string(), -1});
    for (size_t i = 0; i < Text.size(); ++i) {
        char c = Text[i];
        if (c == '\r') continue;
        if (c == '\n') {
            paras.push_back({std::string(), -1});
            continue;
        }
        if (c == '&' && Hotkey != HotkeyPrefixNone) {
            if (i + 1 < Text.size() && Text[i + 1] == '&') {
                paras.back().first += '&';
                ++i;
            } else if (Hotkey == HotkeyPrefixShow && paras.back().second < 0) {
                paras.back().second = int(paras.back().first.size());
            }
            continue;
        }
        paras.back().first += c;
    }
    for (auto& [para, mark] : paras) {
        if (MaxWidth <= 0 || TextWidth(Cr, TrimRight(para)) <= MaxWidth) {
            out.push_back({para, mark, TextWidth(Cr, TrimRight(para))});
            continue;
        }
        size_t start = 0;
        while (start < para.size()) {
            size_t end = start, lastFit = std::string::npos;
            while (end < para.size()) {
                size_t next = para.find(' ', end);
                next = next == std::string::npos ? para.size() : next;
                if (TextWidth(Cr, para.substr(start, next - start)) > MaxWidth && lastFit != std::string::npos) break;
                lastFit = next;
                end = next;
                while (end < para.size() && para[end] == ' ') ++end;
                if (TextWidth(Cr, para.substr(start, lastFit - start)) > MaxWidth) break;
            }
            if (end <= start) end = para.size();
            std::string piece = para.substr(start, end - start);
            int m = mark >= int(start) && mark < int(end) ? mark - int(start) : -1;
            out.push_back({piece, m, TextWidth(Cr, TrimRight(piece))});
            start = end;
        }
    }
    return out;
}

struct TextBlock {
    std::vector<Line> Lines;
    double Ascent = 0, LineHeight = 0, Margin = 0;
    double Width = 0, Height = 0; // of the box
};

TextBlock Measure(cairo_t* Cr, const std::string& Text, const GpFont* F, const GpRectF& R, const GpStringFormat* Fmt) {
    TextBlock b;
    SelectFont(Cr, F);
    cairo_font_extents_t fe;
    cairo_font_extents(Cr, &fe);
    b.Ascent = fe.ascent;
    b.LineHeight = fe.height;
    b.Margin = F->PixelSize() / 6;
    bool wrap = R.Width > 0 && !(Fmt && (Fmt->Flags & StringFormatFlagsNoWrap));
    b.Lines = Layout(Cr, Text, Fmt ? Fmt->Hotkey : HotkeyPrefixNone, wrap ? R.Width - 2 * b.Margin : 0);
    // Lines wider than the room end in an ellipsis when the format asks for one.
    int trim = Fmt ? Fmt->Trimming : StringTrimmingNone;
    double room = R.Width - 2 * b.Margin;
    if (R.Width > 0 && trim >= StringTrimmingEllipsisCharacter) {
        for (auto& l : b.Lines) {
            if (l.Width <= room) continue;
            std::string t = TrimRight(l.Text);
            while (!t.empty() && TextWidth(Cr, t + "\xE2\x80\xA6") > room) {
                // One whole UTF-8 character: its continuation bytes, then its lead.
                while (!t.empty() && (uint8_t(t.back()) & 0xC0) == 0x80) t.pop_back();
                if (!t.empty()) t.pop_back();
            }
            l.Text = t + "\xE2\x80\xA6";
            l.Width = TextWidth(Cr, l.Text);
            if (l.Underline >= int(t.size())) l.Underline = -1;
        }
    }
    for (const auto& l : b.Lines) b.Width = std::max(b.Width, l.Width);
    if (!Text.empty()) b.Width += 2 * b.Margin;
    b.Height = Text.empty() ? 0 : b.LineHeight * double(b.Lines.size());
    return b;
}

double AlignOffset(int Align, double Room, double Used) {
    if (Room <= 0) return Align == StringAlignmentCenter ? -Used / 2 : Align == StringAlignmentFar ? -Used : 0;
    return Align == StringAlignmentCenter ? (Room - Used) / 2 : Align == StringAlignmentFar ? Room - Used : 0;
}

cairo_t* ScratchContext() {
    static thread_local cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    return cairo_create(s);
}

} // namespace

REAL GpFont::PixelSize() const {
    switch (Unit) {
    case UnitPoint: return EmSize * 96 / 72;
    case UnitInch: return EmSize * 96;
    case UnitDocument: return EmSize * 96 / 300;
    case UnitMillimeter: return EmSize * 96 / 25.4f;
    default: return EmSize;
    }
}

GpStatus GdipCreateFontFamilyFromName(const wchar_t* Name, GpFontCollection* Collection, GpFontFamily** Family) {
    if (!Name || !Family) return InvalidParameter;
    *Family = nullptr;
    if (Collection) return NotImplemented;
    std::string installed = FindFamily(gdip::Utf8(Name, -1));
    if (installed.empty()) return FontFamilyNotFound;
    *Family = new GpFontFamily{installed, Name};
    return Ok;
}

GpStatus GdipDeleteFontFamily(GpFontFamily* Family) {
    if (!Family) return InvalidParameter;
    delete Family;
    return Ok;
}

GpStatus GdipGetFamilyName(GpFontFamily* Family, wchar_t Name[32], int) {
    if (!Family || !Name) return InvalidParameter;
    std::wcsncpy(Name, Family->Asked.c_str(), 31);
    Name[31] = 0;
    return Ok;
}

GpStatus GdipCreateFont(GpFontFamily* Family, REAL EmSize, int Style, int Unit, GpFont** Font) {
    if (!Family || !Font || !(EmSize > 0) || Unit == UnitDisplay || Unit < 0 || Unit > UnitMillimeter)
        return InvalidParameter;
    *Font = new GpFont{Family->Name, EmSize, Style & 15, Unit};
    return Ok;
}

GpStatus GdipDeleteFont(GpFont* Font) {
    if (!Font) return InvalidParameter;
    delete Font;
    return Ok;
}
GpStatus GdipGetFontSize(GpFont* Font, REAL* Size) {
    if (!Font || !Size) return InvalidParameter;
    *Size = Font->EmSize;
    return Ok;
}
GpStatus GdipGetFontStyle(GpFont* Font, int* Style) {
    if (!Font || !Style) return InvalidParameter;
    *Style = Font->Style;
    return Ok;
}

GpStatus GdipCreateStringFormat(int Flags, int, GpStringFormat** Format) {
    if (!Format) return InvalidParameter;
    *Format = new GpStringFormat;
    (*Format)->Flags = Flags;
    return Ok;
}
GpStatus GdipDeleteStringFormat(GpStringFormat* Format) {
    if (!Format) return InvalidParameter;
    delete Format;
    return Ok;
}
GpStatus GdipSetStringFormatFlags(GpStringFormat* Format, int Flags) {
    if (!Format) return InvalidParameter;
    Format->Flags = Flags;
    return Ok;
}
GpStatus GdipSetStringFormatAlign(GpStringFormat* Format, int Align) {
    if (!Format || Align < 0 || Align > 2) return InvalidParameter;
    Format->Align = Align;
    return Ok;
}
GpStatus GdipSetStringFormatLineAlign(GpStringFormat* Format, int Align) {
    if (!Format || Align < 0 || Align > 2) return InvalidParameter;
    Format->LineAlign = Align;
    return Ok;
}
GpStatus GdipSetStringFormatTrimming(GpStringFormat* Format, int Trimming) {
    if (!Format || Trimming < 0 || Trimming > 5) return InvalidParameter;
    Format->Trimming = Trimming;
    return Ok;
}
GpStatus GdipSetStringFormatHotkeyPrefix(GpStringFormat* Format, int Prefix) {
    if (!Format || Prefix < 0 || Prefix > 2) return InvalidParameter;
    Format->Hotkey = Prefix;
    return Ok;
}

GpStatus GdipMeasureString(GpGraphics* G, const wchar_t* Text, int Length, GpFont* Font, const GpRectF* Layout,
                           GpStringFormat* Format, GpRectF* Box, int* CodepointsFitted, int* LinesFilled) {
    if (!G || !Text || !Font || !Layout || !Box) return InvalidParameter;
    std::string s = gdip::Utf8(Text, Length);
    if (!gdip::PayGlyphs(s)) return Aborted;
    cairo_t* cr = ScratchContext();
    TextBlock b = Measure(cr, s, Font, *Layout, Format);
    cairo_destroy(cr);
    int align = Format ? Format->Align : StringAlignmentNear, lalign = Format ? Format->LineAlign : StringAlignmentNear;
    Box->X = REAL(Layout->X + AlignOffset(align, Layout->Width, b.Width));
    Box->Y = REAL(Layout->Y + AlignOffset(lalign, Layout->Height, b.Height));
    Box->Width = REAL(b.Width);
    Box->Height = REAL(b.Height);
    if (CodepointsFitted) *CodepointsFitted = Length < 0 ? int(std::wcslen(Text)) : Length;
    if (LinesFilled) *LinesFilled = s.empty() ? 0 : int(b.Lines.size());
    return Ok;
}

GpStatus GdipDrawString(GpGraphics* G, const wchar_t* Text, int Length, GpFont* Font, const GpRectF* Layout,
                        GpStringFormat* Format, GpBrush* Brush) {
    if (!G || !Text || !Font || !Layout || !Brush) return InvalidParameter;
    std::string s = gdip::Utf8(Text, Length);
    if (s.empty()) return Ok;
    if (!gdip::PayGlyphs(s)) return Aborted;
    cairo_t* cr = gdip::Begin(G, false);
    TextBlock b = Measure(cr, s, Font, *Layout, Format);
    bool clip = Layout->Width > 0 && Layout->Height > 0 && !(Format && (Format->Flags & StringFormatFlagsNoClip));
    if (clip) {
        cairo_rectangle(cr, Layout->X, Layout->Y, Layout->Width, Layout->Height);
        cairo_clip(cr);
    }
    // The glyphs' pixels: the lines' box, within the clip.
    const double top =
        Layout->Y + AlignOffset(Format ? Format->LineAlign : StringAlignmentNear, Layout->Height, b.Height);
    if (!gdip::PayArea(cr, G, Layout->X - b.Width, top, Layout->Width + 2 * b.Width, b.Height, gdip::PixelNs(Brush))) {
        gdip::End(G, cr);
        return Aborted;
    }
    cairo_font_options_t* fo = cairo_font_options_create();
    bool mono =
        G->TextHint == TextRenderingHintSingleBitPerPixel || G->TextHint == TextRenderingHintSingleBitPerPixelGridFit;
    cairo_font_options_set_antialias(fo, mono ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
    gdip::SetBrush(cr, Brush);
    int align = Format ? Format->Align : StringAlignmentNear, lalign = Format ? Format->LineAlign : StringAlignmentNear;
    double y = Layout->Y + AlignOffset(lalign, Layout->Height, b.Height);
    double px = Font->PixelSize();
    for (const Line& l : b.Lines) {
        double lineBox = l.Width + 2 * b.Margin;
        double x = Layout->X + AlignOffset(align, Layout->Width, lineBox) + b.Margin;
        double base = y + b.Ascent;
        if (!l.Text.empty()) {
            cairo_move_to(cr, x, base);
            ForRuns(cr, l.Text, [&](const std::string& Piece) { cairo_show_text(cr, Piece.c_str()); });
        }
        auto rule = [&](double X0, double X1, double Y) {
            double t = std::max(1.0, px / 14);
            cairo_rectangle(cr, X0, std::round(Y), X1 - X0, t);
            cairo_fill(cr);
        };
        if (Font->Style & FontStyleUnderline) rule(x, x + l.Width, base + std::max(1.0, px / 10));
        if (Font->Style & FontStyleStrikeout) rule(x, x + l.Width, base - b.Ascent / 3);
        if (l.Underline >= 0 && size_t(l.Underline) < l.Text.size()) {
            size_t n = 1;
            while (l.Underline + n < l.Text.size() && (uint8_t(l.Text[l.Underline + n]) & 0xC0) == 0x80) ++n;
            double x0 = x + TextWidth(cr, l.Text.substr(0, size_t(l.Underline)));
            double x1 = x + TextWidth(cr, l.Text.substr(0, size_t(l.Underline) + n));
            rule(x0, x1, base + std::max(1.0, px / 10));
        }
        y += b.LineHeight;
    }
    gdip::End(G, cr);
    return Ok;
}

GpStatus GdipAddPathString(GpPath* Path, const wchar_t* Text, int Length, GpFontFamily* Family, int Style, REAL EmSize,
                           const GpRectF* Layout, GpStringFormat* Format) {
    if (!Path || !Text || !Family || !Layout || !(EmSize > 0)) return InvalidParameter;
    GpFont f{Family->Name, EmSize, Style, UnitPixel};
    std::string s = gdip::Utf8(Text, Length);
    cairo_t* cr = ScratchContext();
    TextBlock b = Measure(cr, s, &f, *Layout, Format);
    int align = Format ? Format->Align : StringAlignmentNear, lalign = Format ? Format->LineAlign : StringAlignmentNear;
    double y = Layout->Y + AlignOffset(lalign, Layout->Height, b.Height);
    for (const Line& l : b.Lines) {
        double x = Layout->X + AlignOffset(align, Layout->Width, l.Width + 2 * b.Margin) + b.Margin;
        cairo_move_to(cr, x, y + b.Ascent);
        ForRuns(cr, l.Text, [&](const std::string& Piece) { cairo_text_path(cr, Piece.c_str()); });
        y += b.LineHeight;
    }
    cairo_path_t* p = cairo_copy_path(cr);
    cairo_destroy(cr);
    for (int i = 0; i < p->num_data; i += p->data[i].header.length) {
        const auto* d = &p->data[i];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO: Path->Points.push_back({REAL(d[1].point.x), REAL(d[1].point.y), 0}); break;
        case CAIRO_PATH_LINE_TO: Path->Points.push_back({REAL(d[1].point.x), REAL(d[1].point.y), 1}); break;
        case CAIRO_PATH_CURVE_TO:
            for (int k = 1; k <= 3; ++k) Path->Points.push_back({REAL(d[k].point.x), REAL(d[k].point.y), 3});
            break;
        case CAIRO_PATH_CLOSE_PATH:
            if (!Path->Points.empty()) Path->Points.back().Type |= 0x80;
            break;
        }
    }
    cairo_path_destroy(p);
    Path->StartNew = true;
    return Ok;
}

} // namespace tess
