#pragma once
// The view's selection polygon: image points on pixel edges (0..width and
// 0..height inclusive), several sub-polygons in one list split by separator
// points, with the bounding box of what was added. The mask, not the polygon,
// says what is selected; the polygon is what the outline and the grips show.

#include "imaging/core/mask.h"
#include "platform/classlib/colors.h"

#include <cstdint>
#include <vector>

namespace tess {

enum TRDSelectionBase : uint8_t { rdsbClientArea, rdsbBitmap };

enum TRDSelectionOption : uint8_t {
    rdsoAnimated,
    rdsoSizeable,
    rdsoMoveable,
    rdsoFilled,
    rdsoCutBorders,
    rdsoMarkOuter,
    rdsoCanScroll,
    rdsoRightButtonSelectLayers,
    rdsoRightButtonTerminatePolySelect,
    rdsoSelectTranspLayers,
};
using TRDSelectionOptions = uint32_t;
constexpr TRDSelectionOptions RDSelOpt(TRDSelectionOption O) { return TRDSelectionOptions(1) << O; }
constexpr TRDSelectionOptions RDDefaultSelectionOptions =
    RDSelOpt(rdsoAnimated) | RDSelOpt(rdsoSizeable) | RDSelOpt(rdsoMoveable) | RDSelOpt(rdsoCanScroll);

enum TRDMouseInteractItem : uint8_t {
    miZoom,
    miScroll,
    miSelect,
    miSelectPolygon,
    miSelectCircle,
    miSelectZoom,
    miSelectMagicWand,
    miSelectLasso,
    miMoveLayers,
    miResizeLayers,
    miRotateLayers,
    miMovingScroll,
};
using TRDMouseInteract = uint16_t;
constexpr TRDMouseInteract RDMi(TRDMouseInteractItem I) { return TRDMouseInteract(1u << I); }

enum TRDLayerEvent : uint8_t { rdlSelected, rdlMoving, rdlMoved, rdlResizing, rdlResized, rdlRotating, rdlRotated };

class TRDSelectionPolygon {
public:
    const TRDPoint* GetPoints() const { return Points.empty() ? nullptr : Points.data(); }
    int GetCount() const { return int(Points.size()); }
    bool IsEmpty() const { return Points.empty(); }
    // The second point sets the box, later ones widen it; separators leave it.
    void AddPoint(int X, int Y);
    // Only after a point that is not a separator.
    void AddSeparator();
    // The four corners clockwise from (X1, Y1), then shown.
    void AddRectangle(int X1, int Y1, int X2, int Y2);
    // Cuts the list at its last separator (included).
    void RemoveLastPolygon();
    void Clear();
    // Exactly four points whose sides alternate between horizontal and vertical.
    bool IsRectangle() const;

    std::vector<TRDPoint> Points;
    int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    TColor SelectionColor1 = 0, SelectionColor2 = 0xFFFFFF;
    bool Animated = true;
    bool Sizeable = true;
    bool Visible = false;
    int Phase = 0;
};

inline bool RDIsSeparator(const TRDPoint& P) { return P.X == RDPolygonSeparator; }

// The points of an ellipse around (CX, CY) with radii RX, RY: at least 50,
// each clamped to 0..Width and 0..Height.
std::vector<TRDPoint> RDEllipsePoints(int CX, int CY, int RX, int RY, int Width, int Height);

} // namespace tess
