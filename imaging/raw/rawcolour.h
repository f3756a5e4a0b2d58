#pragma once
// The colour pipeline between the loader and the output stage: black level and
// white balance, filling in the missing colours of a filter-array sensor, and
// sensor colours to RGB with the luminance histogram. Each works in place on the
// state's working image; none raises.

#include "imaging/raw/rawstate.h"

namespace tess {

// Subtracts the black level and applies the multipliers (automatic, from the
// camera's white samples, or as identification left them). A channel with no
// usable samples keeps its multiplier.
void scale_to_white(TRawDecoderState& S);

// Bilinear fill of the colours a filter cell lacks from its 3 x 3 neighbours;
// the one-pixel border is left as it is.
void vng_interpolate(TRawDecoderState& S);

// Sensor channels to RGB (channel 3 becomes the luminance) inside the border,
// counting luminance >> 3 in the histogram.
void convert_to_output_rgb(TRawDecoderState& S);

} // namespace tess
