#pragma once
// The facsimile codes of ITU-T T.4 (Group 3, one- and two-dimensional) and T.6
// (Group 4) for TIFF compressions 2, 3 and 4, one strip at a time. Rows are
// bilevel rows as the bitmap holds them: 8 pixels a byte, first pixel in the
// most significant bit, 1 = white. Fill order 2 reverses the bits of every
// coded byte. Decoding never fails and never reads past the data: unknown codes
// are skipped, runs are cut at the row's end and a row the data do not reach
// stays white. The code tables are generated (gen_faxtables.py).

#include <cstdint>
#include <vector>

namespace tess {

// T4Options: bit 0 two-dimensional coding (compression 3); bit 2 (compression 4)
// end-of-line codes present.
struct TFaxFormat {
    int Compression = 4; // 2 modified Huffman, 3 Group 3, 4 Group 4
    int T4Options = 0;
    int FillOrder = 1;
};

// Decodes Rows rows of Width pixels into Out (Rows x RowBytes bytes, RowBytes
// at least (Width + 7) / 8); bytes past a row's pixels are set white.
void RDCCITTDecodeRows(const uint8_t* Input, int64_t InputLength, const TFaxFormat& Format, int Width, int Rows,
                       uint8_t* Out, int64_t RowBytes);

// Codes Rows rows (each RowBytes apart) into Out as one strip: Group 3 rows each
// start with an end-of-line code, Group 4 strips end with two; modified Huffman
// rows end on byte boundaries.
void RDCCITTEncodeRows(const uint8_t* Rows, int64_t RowBytes, int Width, int Count, const TFaxFormat& Format,
                       std::vector<uint8_t>& Out);

} // namespace tess
