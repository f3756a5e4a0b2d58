// The loader table: identification names a loader, this runs it.

#include "imaging/raw/rawloaders.h"

#include "imaging/raw/rawcodebits.h"
#include "imaging/raw/rawfoveon.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tess {

// What the tables give: 37 or 39 Canon samples a byte, by table pair; 1.6 Nikon
// samples; about 31 token samples.
static_assert(RawCanonBlockBits[0] == 14 && RawCanonBlockBits[1] == 13 && RawCanonBlockBits[2] == 13);
static_assert(RawNikonSampleBits == 5);
static_assert(RawTokenPassBits[1] == 1 && RawTokenPassBits[RawTokenMostSteps] == RawTokenMostSteps + 1);

namespace {

// The least sensor data a loader reads to fill the image: the bytes of its rows
// as stored, or for a coded loader the image at the fewest bits its codes allow.
using TDataNeed = int64_t (*)(const TRawDecoderState& S);

int64_t rows(const TRawDecoderState& S) { return std::max<int64_t>(S.image_height, 0); }
// The wider of the image and the stored rows: a row narrower than the image
// leaves the rest of the image empty.
int64_t width(const TRawDecoderState& S) { return std::max<int64_t>({S.image_width, S.stored_width, 0}); }
int64_t pixels(const TRawDecoderState& S) { return rows(S) * width(S); }

template <int64_t Bits>
int64_t packed(const TRawDecoderState& S) {
    return rows(S) * ((width(S) * Bits + 7) / 8);
}
// The bytes that hold Bits for every Samples samples of the image: the fewest a
// loader's own codes let its samples take (rawcodebits.h).
int64_t coded_bytes(const TRawDecoderState& S, int64_t Bits, int64_t Samples) {
    // Doubles: a declared size times a block's bits may pass 2^63.
    return int64_t(std::ceil(double(pixels(S)) * double(Bits) / double(8 * Samples)));
}
template <int64_t Bits, int64_t Samples>
int64_t coded(const TRawDecoderState& S) {
    return coded_bytes(S, Bits, Samples);
}
// Bands of four rows: three 6-bit multipliers, then four passes over half the
// columns, two a step.
int64_t token_coded(const TRawDecoderState& S) {
    const int64_t bands = (rows(S) + 3) / 4;
    const int64_t steps = std::min<int64_t>((std::max(S.image_width, 0) / 2 + 1) / 2, RawTokenMostSteps);
    return (bands * (18 + 4 * int64_t(RawTokenPassBits[size_t(steps)])) + 7) / 8;
}
template <int64_t RowBytes>
int64_t fixed_rows(const TRawDecoderState& S) {
    return rows(S) * RowBytes;
}
template <int64_t Rows, int64_t RowBytes>
int64_t fixed_frame(const TRawDecoderState&) {
    return Rows * RowBytes;
}

struct TLoaderRow {
    TRawLoader loader;
    void (*run)(TRawDecoderState& S);
    TDataNeed need;
};

constexpr TLoaderRow LoaderTable[] = {
    // A block of 64 samples takes 13 or 14 bits at the least, by its table pair.
    {TRawLoader::canon_compressed, canon_compressed_load_raw,
     [](const TRawDecoderState& S) { return coded_bytes(S, RawCanonBlockBits[std::clamp(S.canon_table, 0, 2)], 64); }},
    {TRawLoader::canon_interlaced10, canon_interlaced10_load_raw, fixed_rows<1120>},
    {TRawLoader::canon_packed10, canon_packed10_load_raw, packed<10>},
    // The file's own tables: a code of a bit at the least for each sample.
    {TRawLoader::ljpeg, ljpeg_load_raw, coded<1, 1>},
    // The code of a zero difference, 5 bits, is the shortest.
    {TRawLoader::nikon_compressed, nikon_compressed_load_raw, coded<RawNikonSampleBits, 1>},
    {TRawLoader::nikon_packed12, nikon_packed12_load_raw, packed<12>},
    {TRawLoader::nikon_interlaced10, nikon_interlaced10_load_raw,
     [](const TRawDecoderState& S) { return packed<10>(S) + rows(S) * 28; }},
    {TRawLoader::nikon_shuffled12, nikon_shuffled12_load_raw, packed<12>},
    {TRawLoader::unpacked_be_low12, [](TRawDecoderState& S) { unpacked_load_raw(S, 0x55AA, -2); }, packed<16>},
    {TRawLoader::unpacked_be_low10, [](TRawDecoderState& S) { unpacked_load_raw(S, 0x55AA, -4); }, packed<16>},
    {TRawLoader::unpacked_be_high12, [](TRawDecoderState& S) { unpacked_load_raw(S, 0x55AA, 2); }, packed<16>},
    {TRawLoader::unpacked_le_high12, [](TRawDecoderState& S) { unpacked_load_raw(S, 0xAA55, 2); }, packed<16>},
    {TRawLoader::unpacked_be16, [](TRawDecoderState& S) { unpacked_load_raw(S, 0x55AA, 0); }, packed<16>},
    {TRawLoader::packed12, packed12_load_raw, packed<12>},
    {TRawLoader::phase_one_masked, phase_one_masked_load_raw, packed<16>},
    {TRawLoader::ixpress_mirrored, ixpress_mirrored_load_raw, fixed_rows<4090 * 2>},
    {TRawLoader::olympus_interlaced12, olympus_interlaced12_load_raw, packed<12>},
    {TRawLoader::rollei_split10, rollei_split10_load_raw, packed<10>},
    {TRawLoader::eight_bit, eight_bit_load_raw, packed<8>},
    {TRawLoader::casio_packed10, casio_packed10_load_raw, fixed_rows<3232>},
    {TRawLoader::nucore, nucore_load_raw, packed<16>},
    {TRawLoader::kodak_easy, kodak_easy_load_raw, packed<8>},
    {TRawLoader::kodak_rotated8, kodak_rotated8_load_raw, fixed_rows<848>},
    // Four bits of length for each sample before its difference.
    {TRawLoader::kodak_blockcoded, kodak_blockcoded_load_raw, coded<4, 1>},
    // Six 4-bit lengths for each cell of 2 x 2 pixels.
    {TRawLoader::kodak_ycc_coded, kodak_ycc_coded_load_raw, coded<24, 4>},
    // The JPEG's own coder may be arithmetic, about 2^-15 bits for a block of up
    // to 2048 samples: its data bound nothing. The camera's fixed sensor does,
    // below the data floor.
    {TRawLoader::kodak_ycc_jpeg, kodak_ycc_jpeg_load_raw, coded<1, int64_t(1) << 26>},
    // About a bit a step of four samples at the least: runs of eight steps.
    {TRawLoader::kodak_token, kodak_token_load_raw, token_coded},
    {TRawLoader::sony_scrambled, sony_scrambled_load_raw, packed<16>},
    // The 45-degree layouts read a frame of their own whatever the image.
    {TRawLoader::fuji_diagonal2944, fuji_diagonal2944_load_raw, fixed_frame<2144, 2944 * 2>},
    {TRawLoader::fuji_diagonal1472, fuji_diagonal1472_load_raw, fixed_frame<2152, 1472 * 2>},
    {TRawLoader::fuji_diagonal2048, fuji_diagonal2048_load_raw, fixed_frame<3080, 2048 * 2>},
    {TRawLoader::fuji_dual_diode, fuji_dual_diode_load_raw, fixed_frame<2168, 2944 * 2>},
    // Three codes a pixel, a bit each at the least: the file's own tables.
    {TRawLoader::foveon_huffman, foveon_huffman_load_raw, coded<3, 1>},
};

const TLoaderRow* find_loader(TRawLoader L) {
    for (const TLoaderRow& row : LoaderTable)
        if (row.loader == L) return &row;
    return nullptr;
}

} // namespace

bool raw_loader_built(TRawLoader L) { return find_loader(L) != nullptr; }

int64_t raw_data_needed(const TRawDecoderState& S) {
    const TLoaderRow* row = find_loader(S.raw_loader);
    return row ? row->need(S) : 0;
}

bool load_raw(TRawDecoderState& S) {
    const TLoaderRow* row = find_loader(S.raw_loader);
    if (!row) return false;
    row->run(S);
    return true;
}

} // namespace tess
