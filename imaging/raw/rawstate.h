#pragma once
// The state every routine of the camera RAW decoder shares for one call, and the
// primitives they read the file with.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tess {

class TStream;

// The sensor-data loader chosen by identification.
enum class TRawLoader : uint8_t {
    none,
    canon_compressed,
    canon_interlaced10,
    canon_packed10,
    ljpeg,
    nikon_compressed,
    nikon_packed12,
    nikon_interlaced10,
    nikon_shuffled12,
    fuji_diagonal2944,
    fuji_diagonal1472,
    fuji_diagonal2048,
    fuji_dual_diode,
    unpacked_be_low12,
    unpacked_be_low10,
    unpacked_be_high12,
    unpacked_le_high12,
    unpacked_be16,
    packed12,
    phase_one_masked,
    ixpress_mirrored,
    olympus_interlaced12,
    sony_scrambled,
    rollei_split10,
    foveon_huffman,
    eight_bit,
    casio_packed10,
    nucore,
    kodak_easy,
    kodak_blockcoded,
    kodak_ycc_coded,
    kodak_token,
    kodak_ycc_jpeg,
    kodak_rotated8,
};

// The routine name of a loader ("canon_compressed_load_raw"); "" for none.
const char* RDRawLoaderName(TRawLoader Loader);

// A node of the shared Huffman tree storage; child 0 at 0 marks a leaf (node 0
// is always a root, never a child).
struct TRawHuffNode {
    int16_t child[2] = {0, 0};
    int32_t leaf = 0;
};
inline constexpr int RawHuffNodeCount = 2048;

// One pixel of the working image: four channels; channel 3 receives the luminance
// during colour conversion.
using TRawPixel = std::array<uint16_t, 4>;

struct TRawDecoderState {
    // buffer_height x buffer_width pixels, allocated zero-filled by the reader.
    std::vector<TRawPixel> pixels;
    TStream* stream = nullptr;
    int64_t stream_size = 0; // taken once when the stream is attached
    bool short_read = false; // a read ran past the end of the stream
    // The parsers jump about the file a few bytes at a time: reads go through a
    // window of the file so that neither the stream's buffering nor its seeks cost.
    int64_t position = 0;
    int64_t window_start = 0;
    int32_t window_length = 0;
    // What the next fill reads: a little after a jump, more while reads run on,
    // so that a hop to a record and back does not take a whole window each time.
    int32_t window_want = 4096;
    uint8_t window[4096] = {};
    // Directory entries and heap records the container parsers may still visit:
    // a file whose directories point at each other cannot keep them busy.
    int32_t parse_budget = 0;

    int16_t byte_order = 0x4949;
    char maker[64] = {};
    char model_name[64] = {};
    char model_extra[64] = {};
    int32_t sensor_data_offset = 0;
    int32_t tone_curve_offset = 0;
    int32_t tone_curve_length = 0;
    int32_t tiff_compression = 0;
    int32_t photometric = 0;
    int32_t stored_height = 0;
    int32_t stored_width = 0;
    int32_t margin_top = 0;
    int32_t margin_left = 0;
    int32_t image_height = 0;
    int32_t image_width = 0;
    int32_t channel_count = 3;
    int32_t black_level = 0;
    int32_t white_level = 0x4000;
    int32_t buffer_height = 0;
    int32_t buffer_width = 0;
    int32_t half_shift = 0;
    int32_t maker_canon = 0;
    int32_t cmy_sensor = 0;
    int32_t layered_sensor = 0;
    int32_t has_matrix = 0;
    int32_t border = 0;
    int32_t row_repeat = 1;
    int32_t stuffed_ff = 0;
    uint32_t cfa_pattern = 0;
    uint16_t white_samples[8][8] = {};
    TRawLoader raw_loader = TRawLoader::none;
    // The Canon Huffman table pair a CIFF file selects (the decode trees
    // themselves are built by the loader).
    int32_t canon_table = -1;

    float gamma = 0.6f;
    float brightness = 1.0f;
    float red_scale = 1.0f;
    float blue_scale = 1.0f;
    int32_t four_colour_rgb = 0;
    int32_t use_auto_wb = 0;
    int32_t use_camera_wb = 0;
    float camera_red_ratio = 0;
    float camera_blue_ratio = 0;
    float white_multipliers[4] = {1, 1, 1, 1};
    float colour_matrix[3][4] = {};
    // Counts of luminance >> 3.
    uint32_t histogram[8192] = {};

    uint32_t bit_buffer = 0;
    int32_t bit_count = 0;
    // Zero bytes the bit reader shifted in past the end of the stream: a loader
    // that uses them has run out of data.
    int64_t pad_bytes = 0;
    int32_t leaf_index = 0;
    std::array<TRawHuffNode, RawHuffNodeCount> decode_nodes{};
    int32_t next_free_node = 0;
    int32_t second_tree = 0;
    // Roots of the token trees; empty until the first token is read.
    int32_t token_roots[18] = {};
    bool token_trees_built = false;
    bool fuji_rotated = false;
    // Descrambling pad and its index, kept between calls.
    uint32_t keystream[128] = {};
    uint32_t keystream_index = 0;
    // Per-row progress of the loaders (0 to 50 %).
    std::function<void(int Percent)> progress;
};

// Clears the bit reader and the tree cursors.
void reset_decoder_state(TRawDecoderState& S);

// Attaches a stream; its size is taken once.
void attach_stream(TRawDecoderState& S, TStream* Stream);

// Reads past the end of the stream give 0 and set short_read.
uint8_t read_byte(TRawDecoderState& S);
uint16_t read_u16(TRawDecoderState& S);
uint32_t read_u32(TRawDecoderState& S);
// Reads Count bytes; the part past the end is zero-filled and sets short_read.
// True when every byte came from the stream.
bool read_bytes(TRawDecoderState& S, void* Buffer, int64_t Count);
int64_t stream_pos(const TRawDecoderState& S);
// Moves the stream itself to the reading position (before handing it on).
void sync_stream(TRawDecoderState& S);
// Positions outside the stream are clamped to it (then reads give 0).
void stream_seek(TRawDecoderState& S, int64_t Position);
void stream_skip(TRawDecoderState& S, int64_t Count);
// True when [Position, Position + Length) lies inside the stream.
bool in_stream(const TRawDecoderState& S, int64_t Position, int64_t Length);

// First occurrence of Pattern in Buffer, nullptr when absent.
const uint8_t* find_bytes(const uint8_t* Buffer, int Length, const char* Pattern, int PatternLength);

// Comparisons of the zero-terminated identity strings.
bool str_is(const char* A, const char* B);
bool str_is_nocase(const char* A, const char* B);
bool str_begins(const char* A, const char* Prefix);
bool str_contains(const char* A, const char* Part);
// Copies Text into a 64-byte identity string, cut to 63 characters.
void str_set(char (&Dest)[64], const char* Text);

// Raises ": Out of memory in " + RoutineName when Block is nullptr.
void check_allocation(const void* Block, const char* RoutineName);

// a / b, 0 when b is 0 (a stored ratio with a zero divisor carries no balance).
float raw_ratio(double a, double b);

} // namespace tess
