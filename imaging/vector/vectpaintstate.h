#pragma once
// What the drawing of one object needs, shared by the shape, text and
// measure drawing: the view, the options, the surface drawn on, the zoom, the
// conversion from image to target coordinates and the pen of the object.
// Internal to the object painting.

#include "imaging/vector/vectpaint.h"

#include "platform/classlib/graphics.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tess {

class TRDCanvas;
class TRDTextControl;

// Object coordinates beyond this are drawn as if there: far enough for any
// zoom, near enough that zoomed values stay inside an int.
constexpr int32_t kVectPaintCoordLimit = 1 << 22;
// Pen widths above this are drawn at it.
constexpr int kVectPaintMaxPen = 4096;

struct TRDVectDraw {
    TRododUzVect& View;
    const TRDVectPaintOptions& Opt;
    TBitmap* Surface = nullptr;
    TRect Area{}; // the target rectangle the surface covers
    double ZX = 1, ZY = 1;
    bool AlphaPass = false;
    bool Antialias = true;
    int PenWidth = 1;      // drawn width, zoomed
    TRDVectObject* Record; // the stored record: only its caches are written
    int Scale = 1;         // supersampling: target coordinates times this

    int ToX(int32_t X) const;
    int ToY(int32_t Y) const;
    TPoint To(int32_t X, int32_t Y) const { return TPoint{ToX(X), ToY(Y)}; }
    // Image coordinates back from target ones (label boxes).
    int FromX(int X) const;
    int FromY(int Y) const;
    void Widen(int X, int Y) const {
        TRect& r = Record->DrawnRect;
        r.left = std::min<int>(r.left, X), r.top = std::min<int>(r.top, Y);
        r.right = std::max<int>(r.right, X), r.bottom = std::max<int>(r.bottom, Y);
    }
};

// Pen and brush of the object on Canvas (transparency from the object).
void RDVectApplyPen(TRDCanvas& Canvas, const TRDVectObject& O, int Width, uint8_t LineJoin);
void RDVectApplyBrush(TRDCanvas& Canvas, TColor Color, uint8_t Style, int Transparency);
// The object's font on the canvas: height times Zoom (or Height0 for a height
// of 0), its quality, turned by Escapement tenths of a degree, in Charset when
// that is not 0. The font handle
// stays with the returned holder until it goes.
class TRDVectFont {
public:
    TRDVectFont(TCanvas* Canvas, const TRDVectObject& O, double Zoom, int Height0, int Escapement, int MinSize,
                uint8_t Charset = 0);
    ~TRDVectFont();
    TRDVectFont(const TRDVectFont&) = delete;
    TRDVectFont& operator=(const TRDVectFont&) = delete;
    const LOGFONT& Log() const { return FLog; }

private:
    TCanvas* FCanvas;
    HFONT FFont = nullptr;
    LOGFONT FLog{};
};

// The character set measures are written in, and a measure's value as written.
uint8_t RDVectMeasureCharset();
std::string RDVectFormatValue(double V, int Digits);

void RDVectDrawText(TRDVectDraw& D, TRDCanvas& Canvas, const TRDVectObject& O, int hobj);
void RDVectDrawMemo(TRDVectDraw& D, TRDCanvas& Canvas, TRDVectObject& O, int hobj);
// A memo editor set up to lay out and draw the memo object O at Zoom (its
// text, formats and character formats already in it); KeepColors for the
// alpha pass.
void RDVectSetUpMemo(TRDTextControl& Memo, const TRDVectObject& O, double Zoom, bool KeepColors);
void RDVectDrawLabel(TRDVectDraw& D, TRDCanvas& Canvas, const TRDVectObject& O);
void RDVectDrawRuler(TRDVectDraw& D, TRDCanvas& Canvas, const TRDVectObject& O, TPoint A, TPoint B);
void RDVectDrawAngle(TRDVectDraw& D, TRDCanvas& Canvas, const TRDVectObject& O);

inline int32_t RDVectClampCoord(int64_t V) {
    return int32_t(std::clamp<int64_t>(V, -kVectPaintCoordLimit, kVectPaintCoordLimit));
}

} // namespace tess
