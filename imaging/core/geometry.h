#pragma once
// Plane geometry for hit tests and shapes of the view, the vector layer and the
// anti-aliased canvas. Integer points in screen coordinates (y grows downward);
// angles in radians unless a routine says degrees.

#include "platform/sys/wintypes.h"

#include <cstdint>

namespace tess {

double RDDistance(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// Distance from (X, Y) to the line through P1 and P2 (to P1 when they coincide).
double RDDistancePointToLine(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// Distance to the segment P1-P2; 1,000,000 when an end point lies more than
// 45000 away along an axis, or on an arithmetic fault.
double RDDistancePointToSegment(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// Points in image coordinates, measured after mapping to view coordinates
// (x' = ScaleX (x - OriginX) + OffsetX, rounded); 1,000,000 when nothing is measured.
double RDDistancePointToPolyline(int32_t X, int32_t Y, const TPoint* Points, int32_t Count, double OriginX,
                                 double OriginY, double OffsetX, double OffsetY, double ScaleX, double ScaleY,
                                 int32_t PenWidth, bool Closed);
double RDDistanceToEllipse(int32_t X, int32_t Y, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, bool Filled,
                           int32_t PenWidth);
double RDDistanceToRectangle(int32_t X, int32_t Y, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                             bool Filled, int32_t PenWidth);

// Edges included.
inline bool RDPointInRect(int32_t X, int32_t Y, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    return Left <= X && X <= Right && Top <= Y && Y <= Bottom;
}
bool RDPointInRectUnordered(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// The rectangle spanned by two corners in any order meets the ordered one, edges included.
bool RDRectsIntersect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Left, int32_t Top, int32_t Right,
                      int32_t Bottom);
// Grows Rect just enough to contain (X, Y).
TRect& RDExtendRect(TRect& Rect, int32_t X, int32_t Y);
// Even-odd test against Points[0..High].
bool RDPointInPolygon(int32_t X, int32_t Y, const TPoint* Points, int32_t High);
bool RDPointInScaledPolygon(int32_t X, int32_t Y, const TPoint* Points, int32_t Count, double OriginX, double OriginY,
                            double OffsetX, double OffsetY, double ScaleX, double ScaleY);
// Turns Points[0..High] about the centre by Angle degrees, counter-clockwise on the screen.
void RDRotatePoints(TPoint* Points, int32_t High, int32_t CenterX, double Angle, int32_t CenterY);
// Moves (X, Y) onto the vertical, the horizontal or a diagonal through (X0, Y0).
void RDConstrainTo45Degrees(int32_t X0, int32_t Y0, int32_t& X, int32_t& Y);

double RDArcTan2(double Y, double X);
// Arc cosine through RDArcTan2; C is taken into -1..1, and -1 gives pi.
double RDArcCos(double C);
// 1, -1 or 0: the turn of the three points.
int32_t RDOrientation(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3);
// 0..pi between P1->P2 and P2->P3.
double RDAngleBetweenVectors(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3);
// Direction of P1->P2, 0 <= angle < 2 pi, counter-clockwise on the screen.
double RDLineAngle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// Angle at P2 from the ray P2->P1 counter-clockwise to the ray P2->P3, 0..2 pi.
double RDAngleAtVertex(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3);

} // namespace tess
