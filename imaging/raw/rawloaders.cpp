// The loader table: identification names a loader, this runs it.

#include "imaging/raw/rawloaders.h"

#include "imaging/raw/rawfoveon.h"

#include <iterator>

namespace tess {

namespace {

struct TLoaderRow {
    TRawLoader loader;
    void (*run)(TRawDecoderState& S);
};

constexpr TLoaderRow LoaderTable[] = {
    {TRawLoader::canon_compressed, canon_compressed_load_raw},
    {TRawLoader::canon_interlaced10, canon_interlaced10_load_raw},
    {TRawLoader::canon_packed10, canon_packed10_load_raw},
    {TRawLoader::ljpeg, ljpeg_load_raw},
    {TRawLoader::nikon_compressed, nikon_compressed_load_raw},
    {TRawLoader::nikon_packed12, nikon_packed12_load_raw},
    {TRawLoader::nikon_interlaced10, nikon_interlaced10_load_raw},
    {TRawLoader::nikon_shuffled12, nikon_shuffled12_load_raw},
    {TRawLoader::unpacked_be_low12, [](TRawDecoderState& S) { unpacked_load_raw(S, 0x55AA, -2); }},
    {TRawLoader::unpacked_be_low10, [](TRawDecoderState& S) { unpacked_load_raw(S, 0x55AA, -4); }},
    {TRawLoader::unpacked_be_high12, [](TRawDecoderState& S) { unpacked_load_raw(S, 0x55AA, 2); }},
    {TRawLoader::unpacked_le_high12, [](TRawDecoderState& S) { unpacked_load_raw(S, 0xAA55, 2); }},
    {TRawLoader::unpacked_be16, [](TRawDecoderState& S) { unpacked_load_raw(S, 0x55AA, 0); }},
    {TRawLoader::packed12, packed12_load_raw},
    {TRawLoader::phase_one_masked, phase_one_masked_load_raw},
    {TRawLoader::ixpress_mirrored, ixpress_mirrored_load_raw},
    {TRawLoader::olympus_interlaced12, olympus_interlaced12_load_raw},
    {TRawLoader::rollei_split10, rollei_split10_load_raw},
    {TRawLoader::eight_bit, eight_bit_load_raw},
    {TRawLoader::casio_packed10, casio_packed10_load_raw},
    {TRawLoader::nucore, nucore_load_raw},
    {TRawLoader::kodak_easy, kodak_easy_load_raw},
    {TRawLoader::kodak_rotated8, kodak_rotated8_load_raw},
    {TRawLoader::kodak_blockcoded, kodak_blockcoded_load_raw},
    {TRawLoader::kodak_ycc_coded, kodak_ycc_coded_load_raw},
    {TRawLoader::kodak_ycc_jpeg, kodak_ycc_jpeg_load_raw},
    {TRawLoader::kodak_token, kodak_token_load_raw},
    {TRawLoader::sony_scrambled, sony_scrambled_load_raw},
    {TRawLoader::fuji_diagonal2944, fuji_diagonal2944_load_raw},
    {TRawLoader::fuji_diagonal1472, fuji_diagonal1472_load_raw},
    {TRawLoader::fuji_diagonal2048, fuji_diagonal2048_load_raw},
    {TRawLoader::fuji_dual_diode, fuji_dual_diode_load_raw},
    {TRawLoader::foveon_huffman, foveon_huffman_load_raw},
};

const TLoaderRow* find_loader(TRawLoader L) {
    for (const TLoaderRow& row : LoaderTable)
        if (row.loader == L) return &row;
    return nullptr;
}

} // namespace

bool raw_loader_built(TRawLoader L) { return find_loader(L) != nullptr; }

bool load_raw(TRawDecoderState& S) {
    const TLoaderRow* row = find_loader(S.raw_loader);
    if (!row) return false;
    row->run(S);
    return true;
}

} // namespace tess
