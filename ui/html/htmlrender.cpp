// The caption renderer's entry: preparing the text, the line loop with its
// measuring and drawing passes, alignment, and the plain-text conversion.

#include "ui/html/htmlrender.h"

#include "ui/html/htmldraw.h"
#include "ui/html/htmlstate.h"
#include "ui/html/htmltags.h"

namespace tess {

using html::THTMLLine;
using html::THTMLRenderState;
using html::THTMLSurface;

namespace {

constexpr UINT kTextFlags = DT_BOTTOM | DT_SINGLELINE | DT_EXPANDTABS | DT_EXTERNALLEADING;

std::string PrepareText(const std::string& HTML) {
    std::string text = HTML;
    if (text.find('&') != std::string::npos) HTMLDecodeEntities(text);
    std::string unwrapped;
    HTMLUnwrapHashTag(text, unwrapped);
    HTMLLineBreaksToBR(unwrapped, true, text);
    return text;
}

// Every "<BR>" and "<HR>" (any case) as CR LF. A replacement makes no new
// tag, so one pass does what replacing them one at a time did.
std::string BreaksToCRLF(const std::string& HTML) {
    auto up = [](char C) { return (C >= 'a' && C <= 'z') ? char(C - 32) : C; };
    auto isBreak = [&](size_t At) {
        if (HTML.size() - At < 4 || HTML[At + 3] != '>') return false;
        char a = up(HTML[At + 1]);
        return (a == 'B' || a == 'H') && up(HTML[At + 2]) == 'R';
    };
    std::string out;
    out.reserve(HTML.size());
    size_t i = 0;
    for (size_t lt = HTML.find('<'); lt != std::string::npos; lt = HTML.find('<', lt + 1)) {
        if (!isBreak(lt)) continue;
        out.append(HTML, i, lt - i);
        out += "\r\n";
        i = lt + 4;
    }
    out.append(HTML, i, std::string::npos);
    return out;
}

// The flags a pass can leave on for a tag it opened but did not close.
struct TLineFlags {
    bool Sub, Sup, Hidden, Shadow;
    static TLineFlags Of(const THTMLRenderState& S) { return {S.Sub, S.Sup, S.Hidden, S.Shadow}; }
    void Restore(THTMLRenderState& S) const { S.Sub = Sub, S.Sup = Sup, S.Hidden = Hidden, S.Shadow = Shadow; }
};

} // namespace

namespace html {

bool HTMLRenderLines(THTMLSurface& Surface, THTMLRenderState& S, const std::string& HTML,
                     const THTMLEntryRules& Rules) {
    const THTMLRenderOptions& Options = S.Opt;
    THTMLRenderOutput& Output = S.Out;
    TFont* surfaceFont = Surface.Font();
    S.BaseFont.Assign(surfaceFont);
    TFont baseSpare, measureFont, drawFont;
    baseSpare.Assign(surfaceFont);
    measureFont.Assign(surfaceFont);
    drawFont.Assign(surfaceFont);
    Surface.Brush()->SetColor(clNone);
    Output.ExtentX = Output.ExtentY = Output.AnchorCount = 0;
    Output.PlainText.clear();
    Output.FocusHref.clear();
    Output.HotIndex = -1;

    S.Flags = kTextFlags;
    if (HTML.find(" & ") != std::string::npos) S.Flags |= DT_NOPREFIX;
    if (!Options.WordWrap) S.Flags |= DT_END_ELLIPSIS;

    std::string text = PrepareText(HTML);
    TRect work = S.Bounds;
    work.left += 1;
    bool result = false;
    int startOffset = 0;
    THTMLLine line;
    size_t pos = 0;
    while (pos < text.size()) {
        surfaceFont->Assign(&measureFont);
        baseSpare.Assign(&S.BaseFont);
        bool inAnchor = S.InAnchor;
        std::string target = S.AnchorTarget;
        int pictures = S.PictureCount, anchors = Output.AnchorCount, level = S.ListLevel;
        line.SubDepth = line.SupHeight = line.BaselineRaise = 0;
        S.Sub = S.Sup = false;
        // The drawing pass starts from the flags the line started with, so
        // text before an opening tag is not drawn shadowed, hidden or shifted.
        TLineFlags flags = TLineFlags::Of(S);
        int gh = Surface.TextHeight("gh");
        line.LineHeight = gh;

        line.LineRect = work;
        line.Measuring = true;
        line.StartOffset = startOffset;
        size_t before = pos;
        HTMLRenderLine(Surface, S, text, pos, line);
        if (pos == before) ++pos; // a line that takes nothing would never end the loop

        S.InAnchor = inAnchor;
        S.AnchorTarget = target;
        measureFont.Assign(surfaceFont);
        S.BaseFont.Assign(&baseSpare);
        if (!Rules.SpacingBetweenLinesOnly || pos < text.size()) line.LineHeight += Options.LineSpacing;

        TRect aligned = work;
        if (line.LineAlign == 1) {
            if (aligned.right - line.LineWidth > aligned.left) aligned.left = aligned.right - line.LineWidth;
        } else if (line.LineAlign == 2) {
            int spare = aligned.right - aligned.left - line.LineWidth;
            if (spare > 0) aligned.left += spare / 2;
        }
        aligned.left += line.LineIndent;
        aligned.bottom = aligned.top + line.LineHeight + line.SupHeight + line.SubDepth;

        if (!Options.MeasureOnly) {
            surfaceFont->Assign(&drawFont);
            Output.AnchorCount = anchors;
            S.ListLevel = level;
            S.PictureCount = pictures;
            flags.Restore(S);
            std::string lineText = std::move(line.LineText);
            size_t linePos = 0;
            line.LineRect = aligned;
            line.Measuring = Options.HitTest;
            HTMLRenderLine(Surface, S, lineText, linePos, line);
            int bottom = aligned.bottom;
            if (line.TextAnchorHit || (line.ImageAnchorHit && Options.MouseY > bottom - line.BaselineRaise - gh &&
                                       Options.MouseY < bottom - line.BaselineRaise))
                result = true;
            startOffset = line.LineOffset;
            drawFont.Assign(surfaceFont);
            S.BaseFont.Assign(&baseSpare);
        }
        int height = line.LineHeight + line.SupHeight + line.SubDepth;
        work.top += height;
        Output.ExtentY += height;
        if (!Options.MeasureOnly && work.top + gh > work.bottom) break; // the next line would not fit
    }
    if (Output.ExtentY == 0) Output.ExtentY = Surface.TextHeight("gh");
    Output.ExtentY += Rules.ExtentMargin;
    return result;
}

} // namespace html

bool HTMLRenderText(TCanvas* Canvas, const std::string& HTML, const TRect& Bounds, const THTMLRenderOptions& Options,
                    THTMLRenderOutput& Output) {
    if (!Canvas) return false;
    THTMLRenderState S(Bounds, Options, Output);
    S.EntryBackground = Canvas->GetBrush()->GetStyle() == bsClear ? clNone : Canvas->GetBrush()->GetColor();
    SetBkMode(Canvas->GetHandle(), TRANSPARENT);
    html::THTMLCanvasSurface surface(Canvas);
    bool result = html::HTMLRenderLines(surface, S, HTML, html::THTMLEntryRules{});
    if (S.Rotation.Rotated) HTMLRestoreFont(Canvas, S.Rotation);
    Canvas->GetBrush()->SetColor(S.EntryBackground);
    Canvas->GetFont()->Assign(&S.BaseFont);
    return result;
}

void HTMLToPlainText(const std::string& HTML, std::string& Plain) {
    std::string s = BreaksToCRLF(HTML);
    Plain.clear();
    // Each step reads on from where the last one stopped: text is dropped from
    // the front of the view, never erased from a string.
    std::string_view rest = s;
    for (const auto& [open, close] : {std::pair{"<z>", "</z>"}, std::pair{"<Z>", "</Z>"}}) {
        for (size_t p; (p = rest.find(open)) != std::string_view::npos;) {
            size_t q = rest.find(close, p);
            Plain.append(rest.substr(0, p));
            if (q == std::string_view::npos) {
                rest.remove_prefix(p);
                break;
            }
            rest.remove_prefix(q + std::string_view(close).size());
        }
    }
    for (size_t p; (p = rest.find('<')) != std::string_view::npos;) {
        size_t q = rest.find('>', p);
        if (q == std::string_view::npos) break;
        Plain.append(rest.substr(0, p));
        rest.remove_prefix(q + 1);
    }
    Plain += rest;
}

} // namespace tess
