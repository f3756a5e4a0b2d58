#pragma once
// The sensor-data loaders: each reads its camera family's data from the stream
// (identification leaves it at the sensor data) into the state's working image,
// scaled to about 14 bits. Samples outside the image are never stored; those a
// loader sums make up the black level. A loader that runs out of data fills
// with zeros and leaves short_read set for the reader to fail on; counts from
// the file that cannot describe data (a curve of no entries, a row wider than a
// loader's history) raise.

#include "imaging/raw/rawstate.h"

#include <cstdint>

namespace tess {

// Runs the loader identification chose; false when none is built for it.
bool load_raw(TRawDecoderState& S);
// True when load_raw has a loader for L.
bool raw_loader_built(TRawLoader L);
// The least bytes of sensor data the chosen loader reads to fill the image
// (its rows as stored; for a coded loader, the image at the fewest bits its own
// code tables let a sample take); 0 without a loader.
int64_t raw_data_needed(const TRawDecoderState& S);

// The channel of filter cell (Row, Col).
inline int cfa_colour(const TRawDecoderState& S, int Row, int Col) {
    return int((S.cfa_pattern >> (((Row << 1 & 14) + (Col & 1)) << 1)) & 3);
}

// Stores Value at sensor position (Row, Col) when it lies inside the image.
inline void store_sample(TRawDecoderState& S, int Row, int Col, int Value) {
    if (Row < 0 || Col < 0 || Row >= S.image_height || Col >= S.image_width) return;
    size_t at = size_t(Row >> S.half_shift) * size_t(S.buffer_width) + size_t(Col >> S.half_shift);
    S.pixels[at][size_t(cfa_colour(S, Row, Col))] = uint16_t(Value);
}

// Per-row progress: loading covers 0 to 50 %.
inline void report_row(TRawDecoderState& S, int Row, int Rows) {
    if (S.progress && Rows > 0) S.progress(int(Row * (100.0 / Rows / 2)));
}

// Huffman-coded loaders.
void canon_compressed_load_raw(TRawDecoderState& S);
bool canon_lowbits_present(TRawDecoderState& S);
void ljpeg_load_raw(TRawDecoderState& S);
void nikon_compressed_load_raw(TRawDecoderState& S);

// Packed and unpacked loaders.
void canon_interlaced10_load_raw(TRawDecoderState& S);
void canon_packed10_load_raw(TRawDecoderState& S);
void nikon_packed12_load_raw(TRawDecoderState& S);
void nikon_shuffled12_load_raw(TRawDecoderState& S);
void nikon_interlaced10_load_raw(TRawDecoderState& S);
void packed12_load_raw(TRawDecoderState& S);
void unpacked_load_raw(TRawDecoderState& S, int Order, int Shift);
void olympus_interlaced12_load_raw(TRawDecoderState& S);
void eight_bit_load_raw(TRawDecoderState& S);
void casio_packed10_load_raw(TRawDecoderState& S);
void nucore_load_raw(TRawDecoderState& S);
void rollei_split10_load_raw(TRawDecoderState& S);
void phase_one_masked_load_raw(TRawDecoderState& S);
void ixpress_mirrored_load_raw(TRawDecoderState& S);

// Kodak curve and the byte loaders.
inline constexpr int RawCurveSize = 4096;
// Identity unless a Kodak file stores a curve; leaves the stream at the sensor data.
void kodak_load_curve(TRawDecoderState& S, uint16_t (&Curve)[RawCurveSize]);
void kodak_easy_load_raw(TRawDecoderState& S);
void kodak_rotated8_load_raw(TRawDecoderState& S);
void kodak_blockcoded_load_raw(TRawDecoderState& S);
void kodak_ycc_coded_load_raw(TRawDecoderState& S);
// Refuses images wider than its history (768 columns).
void kodak_token_load_raw(TRawDecoderState& S);
// The next token of tree Tree (18: a multiplier-sized value); the trees are
// built on the first call after reset_decode_nodes.
int read_token(TRawDecoderState& S, int Tree);
// Raises ": incorrect JPEG dimensions" for a JPEG that does not fit the sensor,
// and the JPEG library's own exception for a damaged one.
void kodak_ycc_jpeg_load_raw(TRawDecoderState& S);

// Sony and the 45-degree Super CCD layouts.
// XORs Count little-endian 32-bit words with the pad; Start makes a new pad from Key.
void sony_descramble(TRawDecoderState& S, uint8_t* Words, int Count, bool Start, uint32_t Key);
void sony_scrambled_load_raw(TRawDecoderState& S);
void fuji_diagonal2944_load_raw(TRawDecoderState& S);
void fuji_diagonal1472_load_raw(TRawDecoderState& S);
void fuji_diagonal2048_load_raw(TRawDecoderState& S);
void fuji_dual_diode_load_raw(TRawDecoderState& S);

} // namespace tess
