#pragma once
// Region builders of the region transitions. Each returns a new region the
// caller deletes, or null when it added nothing; parts reaching outside the
// frame are left for the drawing to clip. The shred and speckle builders draw
// from the library's random generator, so their edges change on every call.

#include "platform/gdi/gdi.h"

#include <vector>

namespace tess {

// Bars 5 pixels thick every 10 pixels. Kind 1 grows from the right (bottom), 2
// from the left (top), 3 alternate bars from both sides, 4 and 5 first one set
// of bars from one side and, past the side's length, the others from the other.
HRGN CreateBarsRegion(int XExtent, int YExtent, int Width, int Height, int Snap, int HorzKind, int VertKind);
// Strips 5 pixels apart with ragged ends: kind 1 from the right (bottom), 2
// from the left (top), 3 out from the centre line, 4 in from both sides.
HRGN CreateShredRegion(int XExtent, int YExtent, int Width, int Height, int HorzKind, int VertKind);
// A solid part with random squares ahead of its edge: kind 1 from the right
// (bottom), any other from the left (top).
HRGN CreateSpeckleRegion(int XExtent, int YExtent, int Width, int Height, int HorzKind, int VertKind);
HRGN CreateTriangleRegion(int X1, int Y1, int X2, int Y2, int X3, int Y3);
// The polygon of the centre and Count points on a circle from StartAngle on,
// in steps of (EndAngle - StartAngle) / Count (radians); null for no points.
HRGN CreateFanRegion(int CX, int CY, int Radius, double StartAngle, double EndAngle, int Count);
// Turns the points about (CX, CY) by Angle radians, rounding to whole pixels.
void RotatePointsAbout(std::vector<POINT>& Points, int CX, int CY, double Angle);

// True for the effect numbers the region painters serve.
bool RDIsRegionEffect(int N);

} // namespace tess
