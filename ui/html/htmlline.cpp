// One line of the caption renderer: cutting runs, interpreting tags, measuring,
// drawing and hit-testing text and pictures.

#include "platform/classlib/imglist.h"
#include "platform/sys/sysutils.h"
#include "ui/html/htmldraw.h"
#include "ui/html/htmlpicture.h"
#include "ui/html/htmlstate.h"
#include "ui/html/htmltags.h"

#include <algorithm>
#include <cmath>

namespace tess::html {
namespace {

constexpr int kListStep = 12;
constexpr int kGradientSteps = 64;
constexpr const char* kBullet = "\xE2\x80\xA2"; // the symbol font's 0xB7

TColor BrushColorOrNone(TBrush* B) { return B->GetStyle() == bsClear ? clNone : B->GetColor(); }

class TLineRenderer {
public:
    TLineRenderer(THTMLSurface& Surface, THTMLRenderState& S, const std::string& Text, size_t& Pos, THTMLLine& L)
        : Surf(Surface), C(Surface.Canvas()), S(S), O(S.Opt), Text(Text), Pos(Pos), L(L) {}

    void Run();

private:
    TFont* Font() { return Surf.Font(); }
    TBrush* Brush() { return Surf.Brush(); }
    int TextHeight(const std::string& Run) { return Surf.TextHeight(Run); }
    int GhHeight() { return Surf.TextHeight("gh"); }
    void SetStyleBit(TFontStyles Bit, bool On) {
        TFontStyles s = Font()->GetStyle();
        Font()->SetStyle(On ? (s | Bit) : (s & ~Bit));
    }

    void TextRun();
    void DrawRun(const std::string& Run, int& W);
    void Tag(const std::string& Tag);
    void OpeningTag(const std::string& Tag, const std::string& T);
    void ClosingTag(const std::string& T);
    void Anchor(const std::string& Tag);
    void AnchorEnd();
    void Body(const std::string& Tag, const std::string& T);
    void BodyPicture(const std::string& Source, int Where);
    void FontTag(const std::string& Tag, const std::string& T);
    void Paragraph(const std::string& Tag, const std::string& T);
    void ListItem();
    void Picture(const std::string& Tag, const std::string& T);
    int LetterValue(const std::string& Tag, const std::string& T, char Letter);

    THTMLSurface& Surf;
    TCanvas* C; // null on a surface without GDI backgrounds
    THTMLRenderState& S;
    const THTMLRenderOptions& O;
    const std::string& Text;
    size_t& Pos;
    THTMLLine& L;
    TRect LR{};  // the line rectangle (bottom less the subscript room)
    TRect Pen{}; // the pen rectangle: left is the pen x
    std::string Visible;
    int Trailing = 0;
    bool LineEnd = false, NoRoom = false, ListItemMet = false;
};

void TLineRenderer::Run() {
    L.LineText.clear();
    LR = L.LineRect;
    LR.bottom -= L.SubDepth;
    L.LineWidth = 0;
    L.TextAnchorHit = L.ImageAnchorHit = false;
    Pen = LR;
    if (!L.Measuring) {
        Pen.left += L.StartOffset;
        if (S.ParaBackground && C) {
            C->GetPen()->SetColor(C->GetBrush()->GetColor());
            C->Rectangle(S.Bounds.left, LR.top, S.Bounds.right, LR.top + L.LineHeight);
        }
    }
    while (Pos < Text.size() && !LineEnd && !NoRoom) {
        TextRun();
        if (Pos < Text.size() && Text[Pos] == '<') {
            if (Text.size() - Pos <= 2) {
                Pos = Text.size();
                break;
            }
            if (LineEnd) break;
            size_t gt = Text.find('>', Pos);
            std::string tag = Text.substr(Pos, gt == std::string::npos ? std::string::npos : gt - Pos + 1);
            Tag(tag);
            if (NoRoom) break; // the tag starts the next line
            if (gt == std::string::npos) {
                Pos = Text.size();
            } else {
                L.LineText.append(Text, Pos, gt - Pos + 1);
                Pos = gt + 1;
            }
        }
    }
    L.LineWidth -= Trailing;
    if (L.LineWidth > S.Out.ExtentX) S.Out.ExtentX = L.LineWidth + 2;
    if (S.InAnchor && S.Out.AnchorCount - 1 == O.FocusIndex && !L.Measuring) {
        S.FocusRect.right = Pen.left;
        S.FocusRect.bottom = Pen.bottom;
        InflateRect(&S.FocusRect, 1, 0);
        Surf.FocusRect(S.FocusRect);
        int oldBottom = S.FocusRect.bottom;
        S.FocusRect.left = LR.left + 1;
        S.FocusRect.top = oldBottom;
    }
}

void TLineRenderer::TextRun() {
    // The run ends before the next tag or after the next blank, whichever comes
    // first; the search stops there, so it reads no more than the run.
    size_t stop = Text.find_first_of(O.WordWrap ? "< " : "<", Pos);
    size_t end = stop == std::string::npos ? Text.size() : Text[stop] == '<' ? stop : stop + 1;
    size_t g = end - Pos;
    if (g == 0) return;
    std::string run = Text.substr(Pos, g);
    bool entity = HTMLDecodeRunEntities(run);
    int h = TextHeight(run);
    if (S.Sub && L.SubDepth < h / 4) L.SubDepth = Surf.ScriptRoom(h);
    if (S.Sup && L.SupHeight < h / 4) L.SupHeight = Surf.ScriptRoom(h);
    L.LineHeight = std::max(L.LineHeight, h);
    S.Out.PlainText += run;
    if (S.Hidden) {
        Pos += g; // hidden text takes no width and is not drawn
        return;
    }
    int w = 0;
    if (L.Measuring) {
        Pen = LR;
        w = Surf.MeasureRun(run, S.Flags, Pen);
        L.LineWidth += w;
        int mx = O.MouseX - LR.left;
        // The hit needs the mouse on this line too, or an anchor would answer
        // for the text above and below it.
        if (S.InAnchor && mx >= L.LineWidth - w && mx <= L.LineWidth && O.MouseY > LR.top &&
            O.MouseY < LR.top + GhHeight()) {
            L.TextAnchorHit = true;
            S.Out.AnchorHref = S.AnchorTarget;
            S.HitPending = true;
        }
    } else {
        DrawRun(run, w);
    }
    int avail = LR.right - LR.left - L.StartOffset;
    bool fits = avail > L.LineWidth || w >= avail;
    // A word is never split where a tag interrupts it.
    if (!fits && !Visible.empty() && Visible.back() != ' ') fits = true;
    Visible += run;
    if (fits || !O.WordWrap) {
        L.LineText.append(Text, Pos, g);
        Pos += g;
        Trailing = (!entity && run.back() == ' ') ? Surf.TrailingBlank() : 0;
    } else {
        LineEnd = true;
        L.LineWidth -= w;
    }
}

void TLineRenderer::DrawRun(const std::string& Run, int& W) {
    Pen.bottom = LR.bottom;
    if (S.Sup) Pen.bottom -= L.SupHeight;
    if (S.Sub) Pen.bottom += L.SubDepth;
    Pen.bottom -= L.BaselineRaise;
    int right = Surf.DrawRun(Run, S.Flags, Pen, S.Shadow, O);
    W = right - Pen.left;
    if (S.InAnchor && S.Out.AnchorCount - 1 == O.FocusIndex) S.Out.FocusHref = S.AnchorTarget;
    if (S.Error) Surf.Zigzag(Pen.left, right, LR.bottom);
    Pen.left = right;
    Pen.top = LR.top, Pen.right = LR.right, Pen.bottom = LR.bottom;
}

void TLineRenderer::Tag(const std::string& Tag) {
    std::string t = UpperCase(Tag);
    if (t.size() >= 2 && t[1] == '/') {
        // "</X>" needs four characters; a shorter closing tag does nothing.
        if (Text.size() - Pos >= 4 && t.size() >= 3) ClosingTag(t);
    } else {
        OpeningTag(Tag, t);
    }
}

void TLineRenderer::OpeningTag(const std::string& Tag, const std::string& T) {
    char c1 = T.size() > 1 ? T[1] : 0, c2 = T.size() > 2 ? T[2] : 0;
    switch (c1) {
    case 'A': Anchor(Tag); break;
    case 'B':
        if (c2 == '>') SetStyleBit(fsBold, true);
        else if (c2 == 'L') {
            if (!O.BlinkVisible) Font()->SetColor(S.EntryBackground);
        } else if (c2 == 'O') Body(Tag, T);
        else if (c2 == 'R') {
            LineEnd = true;
            S.Out.PlainText += '\r';
        }
        break;
    case 'E':
        if (!L.Measuring) S.Error = true;
        break;
    case 'F': FontTag(Tag, T); break;
    case 'H':
        if (c2 == 'I') {
            if (!L.Measuring) {
                S.SavedHiFont = Font()->GetColor();
                S.SavedHiBrush = BrushColorOrNone(Brush());
                Brush()->SetColor(clHighlight);
                Font()->SetColor(clHighlightText);
            }
        } else if (c2 == 'R') {
            LineEnd = true;
            if (!L.Measuring) Surf.Rule(LR.left, LR.right, Pen.bottom + 1);
        }
        break;
    case 'I':
        if (c2 == '>') SetStyleBit(fsItalic, true);
        else if (c2 == 'N') {
            int n = LetterValue(Tag, T, 'X');
            if (L.LineWidth < n) {
                L.LineWidth = n;
                Pen.left = S.Bounds.left + n;
            }
        } else if (c2 == 'M') Picture(Tag, T);
        break;
    case 'L': ListItem(); break;
    case 'O':
        if (c2 == 'F') {
            int n = LetterValue(Tag, T, 'X');
            L.LineOffset = n;
            Pen.left = n;
            L.LineWidth = n;
        }
        break;
    case 'P': Paragraph(Tag, T); break;
    case 'R':
        if (C) HTMLSelectRotatedFont(C, LetterValue(Tag, T, 'A'), S.Rotation);
        break;
    case 'S':
        if (c2 == '>') SetStyleBit(fsStrikeOut, true);
        else if (c2 == 'H') S.Shadow = true;
        else if (T.compare(0, 5, "<SUB>") == 0) S.Sub = true;
        else if (T.compare(0, 5, "<SUP>") == 0) S.Sup = true;
        break;
    case 'U':
        if (c2 == '>') SetStyleBit(fsUnderline, true);
        else {
            ++S.ListLevel;
            LineEnd = true;
        }
        break;
    case 'Z': S.Hidden = true; break;
    default: break;
    }
}

void TLineRenderer::ClosingTag(const std::string& T) {
    char c2 = T[2], c3 = T.size() > 3 ? T[3] : 0;
    switch (c2) {
    case 'A': AnchorEnd(); break;
    case 'B':
        if (c3 == '>') SetStyleBit(fsBold, false);
        else Font()->SetColor(S.BaseFont.GetColor());
        break;
    case 'E':
        if (!L.Measuring) S.Error = false;
        break;
    case 'F':
        Font()->SetName(S.BaseFont.GetName());
        Font()->SetSize(S.BaseFont.GetSize());
        if (!L.Measuring && !O.KeepColors) {
            Font()->SetColor(S.BaseFont.GetColor());
            Brush()->SetColor(S.SavedBackgroundBrush);
        }
        break;
    case 'H':
        if (!L.Measuring) {
            Font()->SetColor(S.SavedHiFont);
            Brush()->SetColor(S.SavedHiBrush);
        }
        break;
    case 'I': SetStyleBit(fsItalic, false); break;
    case 'L': LineEnd = true; break;
    case 'O': L.LineOffset = 0; break;
    case 'P':
        LineEnd = true;
        if (!L.Measuring) {
            Brush()->SetColor(S.SavedParaBrush);
            S.ParaBackground = false;
        }
        break;
    case 'R':
        if (C) HTMLRestoreFont(C, S.Rotation);
        break;
    case 'S':
        if (c3 == 'U') S.Sub = S.Sup = false;
        else if (c3 == 'H') S.Shadow = false;
        else SetStyleBit(fsStrikeOut, false);
        break;
    case 'U':
        if (c3 == '>') SetStyleBit(fsUnderline, false);
        else if (S.ListLevel > 0) --S.ListLevel;
        else SetStyleBit(fsUnderline, false);
        break;
    case 'Z': S.Hidden = false; break;
    default: break;
    }
}

void TLineRenderer::Anchor(const std::string& Tag) {
    auto& out = S.Out;
    if (O.FocusIndex == out.AnchorCount && !L.Measuring) {
        S.FocusRect.left = Pen.left;
        S.FocusRect.top = Pen.top;
    }
    ++out.AnchorCount;
    bool shown = !O.HoverOnly || O.HoverIndex == out.AnchorCount;
    if (shown && !L.Measuring) {
        SetStyleBit(fsUnderline, true);
        if (O.HoverColor != clNone) {
            S.SavedHoverBrush = BrushColorOrNone(Brush());
            Brush()->SetColor(O.HoverColor);
        }
        if (O.HoverFontColor != clNone) {
            S.SavedHoverFont = Font()->GetColor();
            Font()->SetColor(O.HoverFontColor);
        }
    }
    if (!O.KeepColors && (O.HoverFontColor == clNone || O.HoverIndex != out.AnchorCount || !O.HoverOnly))
        Font()->SetColor(O.URLColor);
    size_t q1 = Tag.find('"');
    size_t q2 = q1 == std::string::npos ? q1 : Tag.find('"', q1 + 1);
    S.AnchorTarget = q1 == std::string::npos ? std::string()
                                             : Tag.substr(q1 + 1, (q2 == std::string::npos ? Tag.size() : q2) - q1 - 1);
    S.InAnchor = true;
    S.AnchorStartX = LR.left + L.LineWidth;
    S.AnchorTop = LR.top;
}

void TLineRenderer::AnchorEnd() {
    auto& out = S.Out;
    bool shown = !O.HoverOnly || O.HoverIndex == out.AnchorCount;
    if (shown && !L.Measuring) {
        SetStyleBit(fsUnderline, false);
        if (O.HoverColor != clNone) Brush()->SetColor(S.SavedHoverBrush);
        if (O.HoverFontColor != clNone) Font()->SetColor(S.SavedHoverFont);
    }
    if (!O.KeepColors) Font()->SetColor(S.BaseFont.GetColor());
    S.InAnchor = false;
    if (S.HitPending) {
        TRect hot{};
        hot.bottom = LR.bottom;
        hot.right = LR.left + L.LineWidth;
        bool sameLine = S.AnchorTop == LR.top;
        hot.left = sameLine ? S.AnchorStartX : LR.left;
        hot.top = sameLine ? S.AnchorTop : LR.top;
        out.HotRect = hot;
        out.HotIndex = out.AnchorCount;
        S.HitPending = false;
    }
    if (out.AnchorCount - 1 == O.FocusIndex) {
        S.FocusRect.right = Pen.left;
        S.FocusRect.bottom = Pen.bottom - L.BaselineRaise;
        S.FocusRect.top = S.FocusRect.bottom - GhHeight();
        InflateRect(&S.FocusRect, 1, 0);
        if (!L.Measuring) Surf.FocusRect(S.FocusRect);
    }
}

// The value after the first Letter from the tag's third character on: "<IND x="4">".
int TLineRenderer::LetterValue(const std::string& Tag, const std::string& T, char Letter) {
    size_t at = T.find(Letter, 2);
    if (at == std::string::npos) return 0;
    size_t q1 = Tag.find('"', at);
    if (q1 == std::string::npos) return 0;
    size_t q2 = Tag.find('"', q1 + 1);
    std::string v = Tag.substr(q1 + 1, (q2 == std::string::npos ? Tag.size() : q2) - q1 - 1);
    int n = 0;
    return TryStrToInt(v, n) ? n : 0;
}

void TLineRenderer::FontTag(const std::string& Tag, const std::string& T) {
    if (Tag.back() != '>') return;
    constexpr size_t kFrom = 5; // after "<FONT"
    if (auto face = HTMLAttrValue(T, T, "FACE", kFrom); face.Found && !face.Value.empty()) Font()->SetName(face.Value);
    if (!O.KeepColors) {
        if (auto col = HTMLAttrValue(T, T, " COLOR", kFrom); col.Found && !col.Value.empty())
            Font()->SetColor(HTMLColorValue(col.Value));
        if (!L.Measuring)
            if (auto bg = HTMLAttrValue(T, T, "BGCOLOR", kFrom); bg.Found) {
                S.SavedBackgroundBrush = BrushColorOrNone(Brush());
                if (!bg.Value.empty()) Brush()->SetColor(HTMLColorValue(bg.Value));
            }
    }
    size_t size = T.find("SIZE", kFrom);
    if (size != std::string::npos) {
        size_t eq = T.find('=', size);
        size_t q = eq == std::string::npos ? eq : T.find('"', eq);
        if (q != std::string::npos) Font()->SetSize(HTMLFontSize(HTMLValToInt(std::string_view(T).substr(q + 1))));
    }
}

void TLineRenderer::Paragraph(const std::string& Tag, const std::string& T) {
    if (Tag.back() != '>') return;
    constexpr size_t kFrom = 2;
    if (auto align = HTMLAttrValue(T, T, "ALIGN", kFrom); align.Found) {
        if (align.Value.find("RIGHT") != std::string::npos) L.LineAlign = 1;
        if (align.Value.find("LEFT") != std::string::npos) L.LineAlign = 0;
        if (align.Value.find("CENTER") != std::string::npos) L.LineAlign = 2;
    }
    if (auto indent = HTMLAttrValue(T, T, "INDENT", kFrom); indent.Found) L.LineIndent = HTMLValToInt(indent.Value);
    auto bg = HTMLAttrValue(T, T, "BGCOLOR", kFrom);
    if (!bg.Found || L.Measuring) return;
    TColor from = bg.Value.empty() ? clNone : HTMLColorValue(bg.Value);
    auto to = HTMLAttrValue(T, T, "BGCOLORTO", kFrom);
    if (!C) {
        // Nothing is painted; a gradient only leaves the text without a background.
        if (to.Found) Brush()->SetStyle(bsClear);
        return;
    }
    S.ParaBackground = true;
    if (!to.Found) {
        S.SavedParaBrush = BrushColorOrNone(C->GetBrush());
        C->GetBrush()->SetColor(from);
        C->GetPen()->SetColor(from);
        C->Rectangle(S.Bounds.left, LR.top, S.Bounds.right, LR.bottom);
    } else {
        C->GetPen()->SetColor(from);
        TColor end = to.Value.empty() ? clNone : HTMLColorValue(to.Value);
        HTMLDrawGradient(C, from, end, clNone, kGradientSteps,
                         Rect(S.Bounds.left, LR.top, S.Bounds.right, LR.bottom + 2), true);
        C->GetBrush()->SetStyle(bsClear);
    }
}

void TLineRenderer::Body(const std::string& Tag, const std::string& T) {
    if (L.Measuring || O.KeepColors) return;
    constexpr size_t kFrom = 5; // after "<BODY"
    if (!C) {
        auto bg = HTMLAttrValue(T, T, "BGCOLOR", kFrom);
        if (!bg.Found) return;
        if (HTMLAttrValue(T, T, "BGCOLORTO", kFrom).Found) {
            Brush()->SetStyle(bsClear);
        } else {
            // The colour becomes the following text's background; no area is filled.
            S.SavedBackgroundBrush = BrushColorOrNone(Brush());
            Brush()->SetColor(bg.Value.empty() ? clNone : HTMLColorValue(bg.Value));
        }
        return;
    }
    enum { kTiled, kTopLeft, kTopRight };
    if (auto a = HTMLAttrValue(Tag, T, "BACKGROUND", kFrom); a.Found) BodyPicture(a.Value, kTiled);
    if (auto a = HTMLAttrValue(Tag, T, "BGTOPLEFT", kFrom); a.Found) BodyPicture(a.Value, kTopLeft);
    if (auto a = HTMLAttrValue(Tag, T, "BGTOPRIGHT", kFrom); a.Found) BodyPicture(a.Value, kTopRight);
    auto bg = HTMLAttrValue(T, T, "BGCOLOR", kFrom);
    if (!bg.Found) return;
    TColor from = bg.Value.empty() ? clNone : HTMLColorValue(bg.Value);
    auto to = HTMLAttrValue(T, T, "BGCOLORTO", kFrom);
    if (!to.Found) {
        S.SavedBackgroundBrush = BrushColorOrNone(C->GetBrush());
        TColor pen = C->GetPen()->GetColor();
        C->GetBrush()->SetColor(from);
        C->GetPen()->SetColor(from);
        C->Rectangle(S.Bounds.left - 2, S.Bounds.top, S.Bounds.right, S.Bounds.bottom);
        C->GetPen()->SetColor(pen);
    } else {
        auto dir = HTMLAttrValue(T, T, "DIR", kFrom);
        bool horizontal = !dir.Found || dir.Value == "H";
        C->GetPen()->SetColor(from);
        TColor end = to.Value.empty() ? clNone : HTMLColorValue(to.Value);
        HTMLDrawGradient(C, from, end, clNone, kGradientSteps, S.Bounds, horizontal);
        C->GetBrush()->SetStyle(bsClear);
    }
}

void TLineRenderer::BodyPicture(const std::string& Source, int Where) {
    THTMLSource src = HTMLClassifySource(Source);
    if (src.Kind == THTMLSourceKind::ImageIndex) {
        int i = StrToIntDef(src.Rest, -1);
        if (O.Images && i >= 0 && i < O.Images->GetCount()) {
            int x = Where == 2 ? Pen.right - O.Images->GetWidth() : Pen.left;
            O.Images->Draw(C, x, Pen.top, i, true);
        }
        return;
    }
    if (src.Kind == THTMLSourceKind::SmallShellIcon || src.Kind == THTMLSourceKind::LargeShellIcon) {
        bool large = src.Kind == THTMLSourceKind::LargeShellIcon;
        TSize size{};
        HTMLDrawShellIcon(C, Pen.left, Pen.top, src.Rest, large, false, false, 1.0, size);
        int x = Where == 2 ? Pen.right - size.cx : Pen.left;
        HTMLDrawShellIcon(C, x, Pen.top, src.Rest, large, true, false, 1.0, size);
        return;
    }
    THTMLPicture* pic = nullptr;
    if (src.Kind == THTMLSourceKind::ContainerName && O.PictureContainer)
        pic = O.PictureContainer->PictureByName(src.Rest);
    else if (src.Kind == THTMLSourceKind::CacheAddress && O.PictureCache) pic = O.PictureCache->PictureBySource(Source);
    if (!pic || pic->GetEmpty() || pic->GetWidth() <= 0 || pic->GetHeight() <= 0) return;
    const TRect& b = S.Bounds;
    HDC dc = C->GetHandle();
    HRGN clip = CreateRectRgn(b.left, b.top, b.right, b.bottom);
    SelectClipRgn(dc, clip);
    int w = pic->GetWidth(), h = pic->GetHeight();
    if (Where == 0) {
        for (int y = b.top; y < b.bottom; y += h)
            for (int x = b.left; x < b.right; x += w) C->Draw(x, y, pic);
    } else {
        C->Draw(Where == 1 ? b.left : b.right - w, b.top, pic);
    }
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
}

void TLineRenderer::ListItem() {
    int indent = S.ListLevel * kListStep;
    if (ListItemMet) {
        NoRoom = true; // a second item starts the next line
        return;
    }
    L.LineWidth += indent;
    ListItemMet = true;
    Pen.left += indent - kListStep;
    if (!L.Measuring && !S.Hidden) Surf.Bullet(S.ListLevel % 2 ? kBullet : "o", Pen);
    Pen.left += kListStep;
}

void TLineRenderer::Picture(const std::string& Tag, const std::string& T) {
    ++S.PictureCount;
    std::string orig = Tag.substr(2), up = T.substr(2);
    std::string source = HTMLAttrValue(orig, up, "SRC", 0).Value;
    if (auto alt = HTMLAttrValue(orig, up, "ALT", 0); alt.Found && S.PictureCount == S.PictureUnderMouse)
        source = alt.Value;
    int width = HTMLValToInt(HTMLAttrValue(up, up, "WIDTH", 0).Value);
    int height = HTMLValToInt(HTMLAttrValue(up, up, "HEIGHT", 0).Value);
    TSize size = Surf.Picture(source, width, height, Pen.left, Pen.top, !L.Measuring, O);
    int pw = size.cx, ph = size.cy;
    int mx = O.MouseX - LR.left;
    if (mx > L.LineWidth && mx < L.LineWidth + pw && O.MouseY > Pen.top && O.MouseY < Pen.top + ph && S.InAnchor) {
        L.ImageAnchorHit = true;
        S.Out.AnchorHref = S.AnchorTarget;
        S.PictureUnderMouse = S.PictureCount;
    }
    int lineW = LR.right - LR.left;
    if (L.LineWidth + pw > lineW && pw < lineW) {
        NoRoom = true; // the picture starts the next line, keeping its number
        --S.PictureCount;
        return;
    }
    L.LineWidth += pw;
    Pen.left += pw;
    L.LineHeight = std::max(L.LineHeight, ph);
    if (T.find("ALIGN") != std::string::npos) {
        if (T.find("\"TOP") != std::string::npos) L.BaselineRaise = L.LineHeight - GhHeight();
        else if (T.find("\"MIDDLE") != std::string::npos) L.BaselineRaise = (L.LineHeight - GhHeight()) / 2;
    }
    if (T.find("WRAP") != std::string::npos) {
        L.LineHeight = GhHeight();
        L.BaselineRaise = 0;
    }
}

} // namespace

void HTMLRenderLine(THTMLSurface& Surface, THTMLRenderState& State, const std::string& Text, size_t& Pos,
                    THTMLLine& Line) {
    TLineRenderer(Surface, State, Text, Pos, Line).Run();
}

} // namespace tess::html
