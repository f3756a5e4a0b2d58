#pragma once
// The state of one rendering call and the values one line exchanges with the
// entry routine. Private to the renderer's units.

#include "ui/html/htmldraw.h"
#include "ui/html/htmlrender.h"

#include <string>

namespace tess::html {

struct THTMLRenderState {
    THTMLRenderState(const TRect& ABounds, const THTMLRenderOptions& AOptions, THTMLRenderOutput& AOutput)
        : Bounds(ABounds), Opt(AOptions), Out(AOutput) {}

    TRect Bounds;
    const THTMLRenderOptions& Opt;
    THTMLRenderOutput& Out;
    TFont BaseFont;
    UINT Flags = 0;
    TColor EntryBackground = clNone;

    bool InAnchor = false;
    std::string AnchorTarget;
    bool HitPending = false;
    int AnchorStartX = 0, AnchorTop = 0;
    TRect FocusRect{};

    TColor SavedPen = clBlack;
    TColor SavedHoverBrush = clNone, SavedHoverFont = clBlack;
    TColor SavedBackgroundBrush = clNone; // before a font or body background
    TColor SavedHiFont = clBlack, SavedHiBrush = clNone;
    TColor SavedParaBrush = clNone;

    bool ParaBackground = false, Sub = false, Sup = false, Hidden = false, Shadow = false, Error = false;
    int ListLevel = 0, PictureCount = 0, PictureUnderMouse = -1;
    THTMLRotation Rotation;
};

// What one line takes and gives back; see HTMLRenderLine.
struct THTMLLine {
    TRect LineRect{};
    bool Measuring = true;
    int LineWidth = 0, LineHeight = 0, SubDepth = 0, SupHeight = 0, BaselineRaise = 0;
    int LineAlign = 0, LineIndent = 0;
    bool TextAnchorHit = false, ImageAnchorHit = false;
    int StartOffset = 0, LineOffset = 0;
    std::string LineText; // the consumed text, tags included
};

// What the line layout draws on: a class-library canvas or a GDI+ surface.
// The layout keeps the current font and background in the surface's Font and
// Brush (a clear brush, or colour clNone, is no background).
class THTMLSurface {
public:
    virtual ~THTMLSurface() = default;
    // The canvas when drawing through GDI; null on a surface that paints no
    // paragraph or body backgrounds, body pictures or rotated text.
    virtual TCanvas* Canvas() = 0;
    virtual TFont* Font() = 0;
    virtual TBrush* Brush() = 0;
    // The height of Sample in the current font.
    virtual int TextHeight(const std::string& Sample) = 0;
    // The room a subscript or superscript run of that height asks for.
    virtual int ScriptRoom(int Height) const = 0;
    virtual int MeasureRun(const std::string& Run, UINT Flags, const TRect& At) = 0;
    // What a run's trailing blank adds that a line end gives back.
    virtual int TrailingBlank() = 0;
    // Draws Run (and its shadow when Shadow) at Pen; returns the run's right edge.
    virtual int DrawRun(const std::string& Run, UINT Flags, const TRect& Pen, bool Shadow,
                        const THTMLRenderOptions& Options) = 0;
    // The error mark under a run from Left to Right above Bottom.
    virtual void Zigzag(int Left, int Right, int Bottom) = 0;
    virtual void FocusRect(const TRect& R) = 0;
    // The horizontal rule's line from Left to Right at Y.
    virtual void Rule(int Left, int Right, int Y) = 0;
    virtual void Bullet(const char* Symbol, const TRect& At) = 0;
    // The size a picture source takes (0 x 0 when it shows nothing); drawn at (X, Y) when Draw.
    // Width and Height above 0 stretch it.
    virtual TSize Picture(const std::string& Source, int Width, int Height, int X, int Y, bool Draw,
                          const THTMLRenderOptions& Options) = 0;
};

// The GDI surface: draws on a canvas, whose font and brush the layout uses.
class THTMLCanvasSurface : public THTMLSurface {
public:
    explicit THTMLCanvasSurface(TCanvas* C) : C(C) {}
    TCanvas* Canvas() override { return C; }
    TFont* Font() override { return C->GetFont(); }
    TBrush* Brush() override { return C->GetBrush(); }
    int TextHeight(const std::string& Sample) override;
    int ScriptRoom(int Height) const override { return Height / 4; }
    int MeasureRun(const std::string& Run, UINT Flags, const TRect& At) override;
    int TrailingBlank() override { return C->TextWidth(" "); }
    int DrawRun(const std::string& Run, UINT Flags, const TRect& Pen, bool Shadow,
                const THTMLRenderOptions& Options) override;
    void Zigzag(int Left, int Right, int Bottom) override;
    void FocusRect(const TRect& R) override { C->DrawFocusRect(R); }
    void Rule(int Left, int Right, int Y) override;
    void Bullet(const char* Symbol, const TRect& At) override;
    TSize Picture(const std::string& Source, int Width, int Height, int X, int Y, bool Draw,
                  const THTMLRenderOptions& Options) override;

private:
    TCanvas* C;
};

// Takes one line from Text at Pos (advancing Pos), measuring or drawing it.
void HTMLRenderLine(THTMLSurface& Surface, THTMLRenderState& State, const std::string& Text, size_t& Pos,
                    THTMLLine& Line);

// How the two entries differ around the shared line loop.
struct THTMLEntryRules {
    bool SpacingBetweenLinesOnly = false; // LineSpacing only where text follows the line
    int ExtentMargin = 0;                 // added to ExtentY at the end
};
// The line loop of both entries: measures each line, then draws or hit-tests
// it aligned. The caller prepares the surface and restores it afterwards.
bool HTMLRenderLines(THTMLSurface& Surface, THTMLRenderState& S, const std::string& HTML, const THTMLEntryRules& Rules);

} // namespace tess::html
