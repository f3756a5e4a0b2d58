#pragma once
// Readers of the containers camera files come in: TIFF structures with their
// sub-directories, EXIF directory and maker notes, the CIFF heap, the Rollei text
// header and the layered-sensor directory. They fill identity, layout and white
// balance of a TRawDecoderState. Every offset and count from the file is checked
// against the file; chains and nesting are bounded.

#include <cstdint>

namespace tess {

struct TRawDecoderState;

// Entries and records one identification may visit in all.
inline constexpr int32_t RawParseBudget = 1 << 16;
// Deepest CIFF sub-heap nesting followed.
inline constexpr int RawMaxHeapDepth = 8;
// Most directories of one TIFF chain followed.
inline constexpr int RawMaxDirectories = 64;

void parse_tiff_structure(TRawDecoderState& S, int64_t Base);
void parse_sub_ifd(TRawDecoderState& S, int64_t Base);
void parse_exif_ifd(TRawDecoderState& S, int64_t Base);
void parse_maker_note(TRawDecoderState& S);
void skip_timestamp(TRawDecoderState& S);
void parse_ciff_heap(TRawDecoderState& S, int64_t Start, int64_t Length, int Depth = 0);
void read_ciff_white_samples(TRawDecoderState& S);
// False when the header ends before its closing line (nothing is identified).
bool parse_rollei_header(TRawDecoderState& S);
void parse_foveon(TRawDecoderState& S);

// The Canon white-balance index tables and the white-sample descrambling masks.
inline constexpr int CanonWBIndexGeneral[6] = {1, 2, 3, 4, 5, 1};
inline constexpr int CanonWBIndex10D[10] = {0, 1, 3, 4, 5, 6, 0, 0, 2, 8};
inline constexpr uint16_t CanonWhiteSampleMasks[2] = {0x2C71, 0x5A0E};

} // namespace tess
