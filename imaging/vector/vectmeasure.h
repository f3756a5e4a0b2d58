#pragma once
// Measuring in physical units: the unit table, the factors from image pixels
// to a unit, the length and area of a polygon list (sub-polygons split by
// separator points), the length of a mouse drag, the angle of an angle object
// and the ticks of a graduated ruler. Pure computation, no drawing.
//
// A resolution of 0 or less measures nothing: its factors are 0, never an
// infinity. A graduated ruler never yields more than kRulerMaxTicks ticks and
// never two closer than kRulerMinTickSpacing target pixels: finer tick levels
// are left out (tenths, then halves, then whole units, then tens ...).

#include "imaging/core/mask.h"
#include "platform/sys/wintypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

enum TRDUnits : uint8_t {
    rduPIXELS,
    rduINCHES,
    rduKM,
    rduMETERS,
    rduCENTIMETERS,
    rduMILLIMETERS,
    rduMICRONS,
    rduNANOMETERS,
};

struct TRDUnitInfo {
    const char* Name;
    double PerInch; // 0: the unit is the image pixel
};

constexpr TRDUnitInfo RDUnitTable[] = {
    {"pixels", 0}, {"inches", 1},     {"km", 2.54 / 100000},     {"mt", 2.54 / 100},
    {"cm", 2.54},  {"mm", 2.54 * 10}, {"microns", 2.54 * 10000}, {"nanometers", 2.54 * 10000000},
};
constexpr int kRDUnitCount = int(sizeof(RDUnitTable) / sizeof(RDUnitTable[0]));

// "" for a unit outside the table.
const char* RDUnitName(int Unit);
// Units per image pixel along x and y, times Scale. A unit outside the table
// measures as pixels.
void RDGetUnitFactors(int Unit, int DPIX, int DPIY, double Scale, double& FX, double& FY);
// Value fixed-point with Precision and Digits, " ", the unit's name.
std::string RDMeasureText(double Value, int Precision, int Digits, int Unit);

// Length of the polygon list: every segment of every sub-polygon, the segment
// closing a sub-polygon before a separator, and, when Closing, the one closing
// the last sub-polygon (only with more than 2 points). Pointer, when given,
// adds the segment from the last point to it.
double RDPolygonLength(const TRDPoint* Points, int Count, double FX, double FY, bool Closing,
                       const TRDPoint* Pointer = nullptr);
// Shoelace area of the sub-polygons, each closed; 0 with 2 points or fewer.
double RDPolygonArea(const TRDPoint* Points, int Count, double FX, double FY);
// Set pixels of the mask (any depth) times FX FY; 0 for an empty mask.
double RDMaskArea(const TRDMask& Mask, double FX, double FY);
// A drag of (DX, DY) client pixels at the inverse zoom factors ZX, ZY.
double RDDragLength(int DX, int DY, double FX, double FY, double ZX, double ZY);
// The angle at the vertex in degrees (0..360), or 360 minus it when Below180
// and it is 180 or more.
double RDVectAngleDegrees(const TPoint (&Points)[3], bool Below180);

constexpr double kRulerMinTickSpacing = 2.0;
constexpr int kRulerMaxTicks = 4096;

struct TRDRulerTick {
    int64_t Index;         // tenths of a unit from the first end
    double FootX, FootY;   // on the line
    double X1, Y1, X2, Y2; // the tick across the line
    bool Numbered;         // a whole unit: Index / 10 is written beside it
};

// Ticks of a graduated ruler from (X1, Y1) to (X2, Y2) in target pixels. FX,
// FY are the unit factors of the ruler's unit, ZX, ZY the zoom factors
// (target pixels per image pixel).
std::vector<TRDRulerTick> RDRulerTicks(int X1, int Y1, int X2, int Y2, double FX, double FY, double ZX, double ZY);

} // namespace tess
