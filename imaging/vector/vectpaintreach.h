#pragma once
// Where vector objects draw, worked out from the records without drawing:
// the painter clips its work planes to an object's reach, and a picture sized
// to a file's objects must be covered by what they draw, and its drawing
// within what the load may still do, before the picture is made.

#include "imaging/vector/vectpaint.h"
#include "platform/sys/rect.h"

#include <cstdint>

namespace tess {

class TRododUzVect;

// What drawing View's objects onto a Width x Height picture at least does: the
// target pixels their shapes touch, an overlap counted each time, and the
// blur work (in units of BlurPixel) of their shadows.
struct TRDVectCover {
    int64_t Pixels = 0;
    int64_t BlurUnits = 0;
};
TRDVectCover RDVectDrawCover(TRododUzVect& View, int Width, int Height, const TRDVectPaintOptions& Options);

// The surface pixels drawing O onto a surface over Area of the target at
// Scale (its supersampling) may change, with the pen's margin: every point
// its drawing widens its drawn rectangle by lies within. Exact false (the
// whole surface) where that is not known before it is drawn: texts whose
// extent is only bounded, and extension objects.
TRect RDVectDrawReach(TRododUzVect& View, const TRDVectPaintOptions& Options, const TRDVectObject& O, int hobj,
                      const TRect& Area, int Scale, bool& Exact);

} // namespace tess
