#pragma once
// Drawing vector objects onto a 24-bit image: over the view (client
// coordinates, zoom and scroll, culling) or into an image (image coordinates).
// The objects are drawn onto a 32-bit surface that holds a copy of the target
// rectangle, shapes through the anti-aliased canvas, and the rectangle is
// copied back. Opaque objects are drawn straight onto the surface; a shadowed,
// highlighting or translucent text object goes through a work bitmap with an
// alpha plane, as large as what it reaches, and is blended on.
//
// Drawing never changes what an object stores: only the caches of the record
// (DrawnRect, DrawnMargin, LabelRect, PolyViewPoints) are refilled. Object
// coordinates of any size are drawn without overflow or an endless loop: they
// are clamped before conversion, and a ruler's ticks are bounded.

#include "imaging/core/bitmap.h"
#include "imaging/vector/vectobject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TBitmap;
class TGraphic;
class TRDCanvas;
class TRododUzVect;

// Unit factors (units per image pixel) and the unit's name, for a ruler's unit.
using TRDRulerUnitFn = std::function<void(uint8_t Unit, double& FX, double& FY, std::string& Name)>;

struct TRDVectPaintOptions {
    bool OnView = false;          // client coordinates of the view, and culling
    bool Antialias = true;        // shapes anti-aliased
    bool Fast = false;            // no anti-aliasing, no shadow, no layered path
    bool Dragging = false;        // bitmaps are stretched without the filter
    bool ZoomObjectsWidth = true; // pen widths follow the zoom
    // Every object drawn at twice the size (with Antialias; else at its size)
    // with hard edges through the work planes, then reduced by the resampler.
    bool Supersample = false;
    bool RulerTextUpright = true;
    bool AngleBelow180 = false;
    int FloatDigits = 2;
    int EditingObject = -1; // the object open in the in-place editor
    TResampleFilter BitmapFilter = rfNone;
    TRDRulerUnitFn RulerUnit;
};

// Grip look: the selection's handles.
struct TRDVectGripStyle {
    int Radius = 5;
    bool Round = true;
    TColor OutlineColor = 0;
    int OutlineWidth = 1;
    TPenStyle OutlineStyle = psSolid;
    TPenMode OutlineMode = pmCopy;
    TColor FillColor = 0xBAFFFF;
    TBrushStyle FillStyle = bsSolid;
    bool CentreGrip = false;
    TGraphic* Image = nullptr; // borrowed: drawn centred on each grip instead, when not empty
};

// The values drawing takes in place of those a record holds, from a file or
// a caller: not a number gives 0 (no blur, no margin, no turn), any other
// value the nearest one of the range drawn. A shadow's blur radius, its
// offset and intensity; a memo's margin, in percent of its box.
constexpr double kVectMaxShadowRadius = 200;
constexpr int32_t kVectMaxShadowOffset = 1000;
constexpr int32_t kVectMaxShapeSize = 100000;
double RDVectSoundRadius(double Radius);
double RDVectSoundMargin(double Percent);
double RDVectSoundAngle(double Radians);
// O's stored values brought to those drawing takes (a record read from a file).
void RDVectSoundValues(TRDVectObject& O);

// Whether O meets the part of the image the view shows: its box, an angle's
// points or a label's rectangle, with what its pen and end shapes reach past
// them. The view draws only these objects and their grips, and the pointer
// finds only these.
bool RDVectMeetsShownImage(TRododUzVect& View, const TRDVectObject& O);

// See TRododUzVect::ObjectsChargedAsPlainBitmaps.
bool RDVectChargePlainBitmaps(TRododUzVect& View, int Width, int Height, const TRDVectPaintOptions& Options);

// See TRododUzVect::CoveringBitmap.
TRDBitmap* RDVectCoveringBitmap(TRododUzVect& View, int Width, int Height, const TRDVectPaintOptions& Options);

class TRDVectPainter {
public:
    TRDVectPainter();
    ~TRDVectPainter();

    // Draws the objects of View (one handle, or kVectAll in draw order) onto
    // Target, an rd24RGB bitmap of any size. Returns the number of objects
    // drawn (of a target too large for one surface, the most one band drew).
    int Draw(TRododUzVect& View, TRDBitmap& Target, int hobj, const TRDVectPaintOptions& Options);
    // Target made a Width x Height rd24RGB picture with an alpha channel and
    // every object of View drawn on it, as Draw leaves a picture of Ground,
    // transparent throughout: the coverage drawn first, then the colours over
    // the ground on the same plane, which then becomes the picture's rows; no
    // second plane of the picture's size, nor a fill or a copy of it. False,
    // with nothing drawn and Target as it was or emptied, where one plane
    // cannot draw it so (bands, supersampling, the view's hooks) or the
    // picture keeps its rows elsewhere. The records' caches are left by the
    // colours' drawing, not the coverage's as after Draw.
    bool DrawOnGround(TRododUzVect& View, TRDBitmap& Target, int Width, int Height, TColor Ground,
                      const TRDVectPaintOptions& Options);
    // Grips of the selected objects, on the view.
    void DrawGrips(TRododUzVect& View, TRDBitmap& Target, const TRDVectGripStyle& Style);
    // A red dot at every point of the polyline as last drawn.
    void DrawPolylineMarks(const TRDVectObject& Polyline, TRDBitmap& Target);

private:
    struct TState;
    // The objects drawn on a surface over Own, and as far around it as a band
    // needs when Own is not the whole target; only Own is copied back.
    int DrawArea(TRododUzVect& View, TRDBitmap& Target, const TRect& Own, int Overlap, int hobj,
                 const TRDVectPaintOptions& Options);
    bool Begin(TRDBitmap& Target, const TRect& Area);
    // Every object's colours on the surface (Scale: that of supersampling, or 0).
    void DrawColours(TState& S, int hobj, int Scale);
    // Every object's coverage on the surface, in the grey of its opacity.
    void DrawCoverage(TRododUzVect& View, TRDBitmap& Target, int hobj, const TRDVectPaintOptions& Options);
    // The surface's kept part copied back to Target; Blacken leaves the
    // surface black after, for the coverage drawn on it next.
    void End(TRDBitmap& Target, bool Blacken = false);
    // The work planes made to cover R of the surface times the scale, from
    // FPlaneAt; false when the load refuses them.
    bool PlaceWork(TBitmap* Work, TBitmap* Alpha, const TRect& R);
    // R of the surface times the scale, in the work planes' pixels.
    TRect OnPlane(const TRect& R) const;
    bool DrawOne(TState& S, TRDVectObject& O, int hobj);
    // Scale 1: the planes have the surface's size; above 1 the big planes,
    // and the result is reduced by the scale before it is blended on.
    void DrawLayered(TState& S, TRDVectObject& O, int hobj, int Scale = 1);

    std::unique_ptr<TBitmap> FSurface;            // 32-bit copy of the target's area
    std::unique_ptr<TBitmap> FWork;               // colour plane of the layered path
    std::unique_ptr<TBitmap> FWorkAlpha;          // alpha plane, drawn in grey
    std::unique_ptr<TBitmap> FBigWork, FBigAlpha; // the planes of supersampled drawing
    TPoint FPlaneAt{};                            // the work planes' corner on the surface times the scale
    int FScale = 1;                               // of the drawing under way
    TRect FArea{};                                // what the surface covers, in target pixels
    TRect FKept{};                                // the part of it End copies back: FArea, or a band's own
    bool FAlphaPass = false;
    // One canvas serves every object drawn on the same surface the same way.
    TRDCanvas& CanvasFor(TBitmap* Surface, bool Antialias, bool UseGDIPlus);
    std::unique_ptr<TRDCanvas> FCanvas;
    TBitmap* FCanvasSurface = nullptr;
    bool FCanvasAntialias = false, FCanvasPlus = false;
};

} // namespace tess
