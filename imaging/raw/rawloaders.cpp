// The loader table: identification names a loader, this runs it.

#include "imaging/raw/rawloaders.h"

#include "imaging/raw/rawfoveon.h"

#include <algorithm>
#include <iterator>

namespace tess {

namespace {

// The least sensor data a loader reads to fill the image: the bytes of its rows
// as stored, or for a coded loader the image at the most pixels one byte codes.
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
template <int64_t PixelsAByte>
int64_t coded(const TRawDecoderState& S) {
    return (pixels(S) + PixelsAByte - 1) / PixelsAByte;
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
    // A block of 64 samples may be two Huffman codes of a bit each.
    {TRawLoader::canon_compressed, canon_compressed_load_raw, coded<256>},
    {TRawLoader::canon_interlaced10, canon_interlaced10_load_raw, fixed_rows<1120>},
    {TRawLoader::canon_packed10, canon_packed10_load_raw, packed<10>},
    // A Huffman code of a bit at the least for each sample.
    {TRawLoader::ljpeg, ljpeg_load_raw, coded<8>},
    {TRawLoader::nikon_compressed, nikon_compressed_load_raw, coded<8>},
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
    // Four bits of lengths for each sample before its difference.
    {TRawLoader::kodak_blockcoded, kodak_blockcoded_load_raw, coded<2>},
    {TRawLoader::kodak_ycc_coded, kodak_ycc_coded_load_raw, coded<2>},
    // Eight blocks of 64 pixels for a byte of Huffman codes.
    {TRawLoader::kodak_ycc_jpeg, kodak_ycc_jpeg_load_raw, coded<512>},
    // A token may stand for a run of steps of two columns by two rows.
    {TRawLoader::kodak_token, kodak_token_load_raw, coded<256>},
    {TRawLoader::sony_scrambled, sony_scrambled_load_raw, packed<16>},
    // The 45-degree layouts read a frame of their own whatever the image.
    {TRawLoader::fuji_diagonal2944, fuji_diagonal2944_load_raw, fixed_frame<2144, 2944 * 2>},
    {TRawLoader::fuji_diagonal1472, fuji_diagonal1472_load_raw, fixed_frame<2152, 1472 * 2>},
    {TRawLoader::fuji_diagonal2048, fuji_diagonal2048_load_raw, fixed_frame<3080, 2048 * 2>},
    {TRawLoader::fuji_dual_diode, fuji_dual_diode_load_raw, fixed_frame<2168, 2944 * 2>},
    // Three codes a pixel, a bit each at the least.
    {TRawLoader::foveon_huffman, foveon_huffman_load_raw, [](const TRawDecoderState& S) { return coded<8>(S) * 3; }},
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
