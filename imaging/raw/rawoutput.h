#pragma once
// The output stages: the decoded working image, through a tone table set by the
// image's white point, into the caller's bitmap.

#include <cstdint>
#include <vector>

namespace tess {

class TRDBitmap;
struct TRawDecoderState;
class TIOParamsVals;

// The white point from the histogram: 16 x the highest index above which more
// than 1 % (0.5 % for FUJIFILM) of the pixels lie; 1.0 for an empty histogram.
double raw_white_point(const TRawDecoderState& S);
// 65,536 entries: entry 0 is 0, entry i is scale x (2i / white)^(gamma - 1),
// scale = brightness x 442 / white; times 65535 / 255 for 16-bit output.
std::vector<double> raw_tone_table(const TRawDecoderState& S, double White, bool Sixteen);

// 48-bit and 24-bit output of the working image (image_width x image_height
// pixels, border pixels left out on each side, each row row_repeat times).
void write_ppm16(TRawDecoderState& S, TRDBitmap& Bitmap, TIOParamsVals& Params);
void write_ppm(TRawDecoderState& S, TRDBitmap& Bitmap, TIOParamsVals& Params);

} // namespace tess
