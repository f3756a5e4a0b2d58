#pragma once
// Converts rows of pixels between the colour layouts format readers meet and
// the layouts they want: through the image's ICC profiles when colour
// management is on and the profiles allow it, otherwise by fixed arithmetic.
// Also the CMYK <-> RGB routines of the pixel container, through the built-in
// CMYK profile (inflated on first use) unless RDUseDefaultCMYKProfile is off.
//
// The default CMYK transforms are prepared once, under a lock, on first use,
// and freed by RDFreeDefaultCMYKTransforms (input/output shut-down). A profile
// that cannot be used leaves the routines on their arithmetic for the run.
// No routine raises; a pair of layouts with no conversion leaves Dest as it is.

#include "imaging/core/defs.h"

#include <cstdint>
#include <vector>

namespace tess {

class TIOParamsVals;

// Row layouts: the same codes as the layouts of TRDICC::Transform.
inline constexpr int rdrowRGB = 0;     // red, green, blue bytes
inline constexpr int rdrowBGR = 1;     // blue, green, red bytes (rd24RGB rows)
inline constexpr int rdrowCMYKInv = 2; // four bytes, each 255 minus the ink
inline constexpr int rdrowCMYK6 = 3;   // six bytes, the first four ink values (0 = no ink)
inline constexpr int rdrowLab = 4;     // L byte (0..255 for 0..100), a and b signed bytes
inline constexpr int rdrowGray = 5;    // one byte
inline constexpr int rdrowRGB16 = 6;   // three 16-bit samples in machine order
inline constexpr int rdrowRGB16BE = 7; // three 16-bit big-endian samples
inline constexpr int rdrowYCbCr = 8;   // Y, Cb, Cr bytes

// True when both default CMYK transforms are ready; the answer of the first
// attempt holds until the transforms are freed.
bool RDInitDefaultCMYKTransforms();
// Back to "not tried"; the next CMYK conversion prepares the transforms again.
void RDFreeDefaultCMYKTransforms();
// Puts Profile in the place of the built-in CMYK profile (an empty one: no
// profile, the routines keep to arithmetic); the restore brings the built-in
// one back. Both free the prepared transforms.
void RDSetBuiltInCMYKProfile(std::vector<uint8_t> Profile);
void RDRestoreBuiltInCMYKProfile();
// The built-in profile's bytes, inflated (a coated offset press, CMYK to Lab).
std::vector<uint8_t> RDBuiltInCMYKProfile();

// Four bytes of layout rdrowCMYKInv to a colour.
void RDConvertCMYKPixelToRGB(const uint8_t* CMYK, TRGB& Color);
// Color holds red in bits 16..23, green 8..15, blue 0..7; the result the four
// bytes of layout rdrowCMYKInv, cyan in the lowest byte.
int32_t RDConvertRGBPixelToCMYK(int32_t Color);
// The same for Count pixels at a time, under one lock: the pixel container's
// conversions, which the library's start-up points here.
void RDConvertCMYKRowToRGB(const uint8_t* CMYK, TRGB* Colors, int Count);
void RDConvertRGBRowToCMYK(const TRGB* Colors, uint8_t* CMYK, int Count);

// Count 3-byte pixels with their first and third byte swapped (red-first rows
// to blue-first and back). Dest may be Source itself.
void RDSwapRedBlueRow(const uint8_t* Source, uint8_t* Dest, int Count);

// Count pixels from Source (layout SourceFormat) into Dest (layout DestFormat).
// Source is never written; Dest may be Source itself where both layouts
// have pixels of the same size. Params, when given, brings the profiles.
void RDConvertPixelRow(const void* Source, int SourceFormat, void* Dest, int DestFormat, int Count,
                       TIOParamsVals* Params);

} // namespace tess
