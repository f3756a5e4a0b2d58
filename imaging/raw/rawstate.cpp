#include "imaging/raw/rawstate.h"

#include "imaging/core/constanttext.h"
#include "platform/sys/exception.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace tess {

const char* RDRawLoaderName(TRawLoader Loader) {
    // Packed: the names need no relocation at load.
    static constexpr auto Names = RDPackTexts([] {
        return std::to_array<std::string_view>({
            "",
            "canon_compressed_load_raw",
            "canon_interlaced10_load_raw",
            "canon_packed10_load_raw",
            "ljpeg_load_raw",
            "nikon_compressed_load_raw",
            "nikon_packed12_load_raw",
            "nikon_interlaced10_load_raw",
            "nikon_shuffled12_load_raw",
            "fuji_diagonal2944_load_raw",
            "fuji_diagonal1472_load_raw",
            "fuji_diagonal2048_load_raw",
            "fuji_dual_diode_load_raw",
            "unpacked_be_low12_load_raw",
            "unpacked_be_low10_load_raw",
            "unpacked_be_high12_load_raw",
            "unpacked_le_high12_load_raw",
            "unpacked_be16_load_raw",
            "packed12_load_raw",
            "phase_one_masked_load_raw",
            "ixpress_mirrored_load_raw",
            "olympus_interlaced12_load_raw",
            "sony_scrambled_load_raw",
            "rollei_split10_load_raw",
            "foveon_huffman_load_raw",
            "eight_bit_load_raw",
            "casio_packed10_load_raw",
            "nucore_load_raw",
            "kodak_easy_load_raw",
            "kodak_blockcoded_load_raw",
            "kodak_ycc_coded_load_raw",
            "kodak_token_load_raw",
            "kodak_ycc_jpeg_load_raw",
            "kodak_rotated8_load_raw",
        });
    });
    static_assert(Names.size() == size_t(TRawLoader::kodak_rotated8) + 1, "one name per loader");
    auto i = size_t(Loader);
    return i < Names.size() ? Names[i].data() : "";
}

void reset_decoder_state(TRawDecoderState& S) {
    S.bit_buffer = 0;
    S.bit_count = 0;
    S.pad_bytes = 0;
    S.leaf_index = 0;
    S.next_free_node = 0;
    S.second_tree = 0;
    S.token_trees_built = false;
}

void attach_stream(TRawDecoderState& S, TStream* Stream) {
    S.stream = Stream;
    S.stream_size = Stream ? std::max<int64_t>(Stream->GetSize(), 0) : 0;
    S.short_read = false;
    S.position = 0;
    S.window_start = 0;
    S.window_length = 0;
    S.window_want = int32_t(sizeof S.window);
}

namespace {

// Fills the window from Position; false when nothing is there.
bool fill_window(TRawDecoderState& S, int64_t Position) {
    constexpr int32_t kWhole = int32_t(sizeof S.window), kAfterJump = 256;
    const int64_t beyond = Position - (S.window_start + S.window_length);
    S.window_want = beyond >= 0 && beyond < S.window_want ? std::min(S.window_want * 2, kWhole) : kAfterJump;
    S.window_start = Position;
    S.window_length = 0;
    if (!S.stream || Position >= S.stream_size) return false;
    S.stream->SetPosition(Position);
    int64_t want = std::min<int64_t>(S.window_want, S.stream_size - Position);
    int64_t got = S.stream->Read(S.window, want);
    S.window_length = int32_t(std::clamp<int64_t>(got, 0, want));
    return S.window_length > 0;
}

} // namespace

bool read_bytes(TRawDecoderState& S, void* Buffer, int64_t Count) {
    if (Count <= 0) return true;
    auto* out = static_cast<uint8_t*>(Buffer);
    int64_t done = 0;
    while (done < Count) {
        int64_t at = S.position;
        if (at < S.window_start || at >= S.window_start + S.window_length) {
            // Long reads go straight to the stream.
            if (Count - done >= int64_t(sizeof S.window) && S.stream && at < S.stream_size) {
                S.stream->SetPosition(at);
                int64_t got = S.stream->Read(out + done, std::min(Count - done, S.stream_size - at));
                if (got <= 0) break;
                done += got;
                S.position += got;
                continue;
            }
            if (!fill_window(S, at)) break;
        }
        int64_t offset = at - S.window_start;
        int64_t n = std::min<int64_t>(Count - done, S.window_length - offset);
        std::memcpy(out + done, S.window + offset, size_t(n));
        done += n;
        S.position += n;
    }
    if (done < Count) {
        std::memset(out + done, 0, size_t(Count - done));
        S.short_read = true;
        return false;
    }
    return true;
}

uint8_t read_byte(TRawDecoderState& S) {
    uint8_t b = 0;
    read_bytes(S, &b, 1);
    return b;
}

uint16_t read_u16(TRawDecoderState& S) {
    uint8_t b[2];
    read_bytes(S, b, 2);
    if (S.byte_order == 0x4949) return uint16_t(b[0] | (b[1] << 8));
    return uint16_t((b[0] << 8) | b[1]);
}

uint32_t read_u32(TRawDecoderState& S) {
    uint8_t b[4];
    read_bytes(S, b, 4);
    if (S.byte_order == 0x4949)
        return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

int64_t stream_pos(const TRawDecoderState& S) { return S.position; }

void stream_seek(TRawDecoderState& S, int64_t Position) {
    S.position = std::clamp<int64_t>(Position, 0, S.stream_size);
}

void sync_stream(TRawDecoderState& S) {
    if (S.stream) S.stream->SetPosition(S.position);
}

void stream_skip(TRawDecoderState& S, int64_t Count) {
    int64_t pos = stream_pos(S);
    // Saturating: a count from the file may be anything.
    if (Count > S.stream_size - pos) stream_seek(S, S.stream_size);
    else stream_seek(S, pos + Count);
}

bool in_stream(const TRawDecoderState& S, int64_t Position, int64_t Length) {
    return Position >= 0 && Length >= 0 && Position <= S.stream_size && Length <= S.stream_size - Position;
}

const uint8_t* find_bytes(const uint8_t* Buffer, int Length, const char* Pattern, int PatternLength) {
    if (PatternLength <= 0 || Length < PatternLength) return nullptr;
    for (int i = 0; i + PatternLength <= Length; ++i)
        if (std::memcmp(Buffer + i, Pattern, size_t(PatternLength)) == 0) return Buffer + i;
    return nullptr;
}

bool str_is(const char* A, const char* B) { return std::strcmp(A, B) == 0; }
bool str_is_nocase(const char* A, const char* B) { return strcasecmp(A, B) == 0; }
bool str_begins(const char* A, const char* Prefix) { return std::strncmp(A, Prefix, std::strlen(Prefix)) == 0; }
bool str_contains(const char* A, const char* Part) { return std::strstr(A, Part) != nullptr; }

void str_set(char (&Dest)[64], const char* Text) {
    size_t n = std::min<size_t>(std::strlen(Text), 63);
    std::memmove(Dest, Text, n);
    std::memset(Dest + n, 0, 64 - n);
}

void check_allocation(const void* Block, const char* RoutineName) {
    if (!Block) throw Exception(std::string(": Out of memory in ") + RoutineName);
}

float raw_ratio(double a, double b) { return b == 0 ? 0.0f : float(a / b); }

} // namespace tess
