#pragma once
// What drawing vector objects costs, worked out from the records without
// drawing: a caller that draws objects it does not trust (a file's) compares
// it with what the file pays for and refuses the drawing before it starts.
//
// Work is counted in units of about one pixel filled by the anti-aliased
// canvas; everything else a drawing does is priced at what it was measured
// to cost against that (bench/imaging_vectpaint_bench.cpp): setting up each
// object and each text or shape output, laying out text, the pixels a shape
// touches on the target (a pen never wider than what the target can show),
// the work planes and the blur of shadowed and translucent objects, and the
// second pass that raises an alpha channel.

#include "imaging/vector/vectpaint.h"
#include "platform/sys/rect.h"

#include <climits>
#include <cstdint>

namespace tess {

class TRododUzVect;

struct TRDVectWork {
    int64_t Units = 0; // the work
    int64_t Cover = 0; // target pixels the shapes reach, an overlap counted each time
};

// What TRDVectPainter::Draw of View's objects (one handle or kVectAll) onto an
// rd24RGB target of Width x Height, with an alpha channel when Alpha, does.
// The price is an upper bound of the drawing's work for the same options.
// Pricing stops once the work is past Limit (the price is then above it):
// working out a price costs a part of what it prices.
TRDVectWork RDVectDrawWork(TRododUzVect& View, int Width, int Height, bool Alpha, int hobj,
                           const TRDVectPaintOptions& Options, int64_t Limit = INT64_MAX);

// The surface pixels drawing O onto a Width x Height target at Scale (its
// supersampling) may change, with the pen's margin: every point its drawing
// widens its drawn rectangle by lies within. Exact false (the whole surface)
// where that is not known before it is drawn: texts whose extent is only
// bounded, and extension objects.
TRect RDVectDrawReach(TRododUzVect& View, const TRDVectPaintOptions& Options, const TRDVectObject& O, int hobj,
                      int Width, int Height, int Scale, bool& Exact);

// The work a file's objects may ask of a drawing onto a picture of Pixels
// pixels, when PictureBytes of the file carry what is drawn: a floor and so
// many passes over the picture, up to a ceiling, and a part for each byte.
int64_t RDVectWorkAllowed(int64_t Pixels, int64_t PictureBytes);

} // namespace tess
