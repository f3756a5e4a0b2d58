#pragma once
// Runs one sensor loader and the colour pipeline over arbitrary bytes, for the
// fuzz target and the suite's mutation test. An 8-byte header chooses the
// loader and the geometry as identification would; the rest is the file. Bad
// data may raise the decoder's own exception and nothing else.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/io/ioparams.h"
#include "imaging/raw/rawcolour.h"
#include "imaging/raw/rawloaders.h"
#include "imaging/raw/rawoutput.h"
#include "imaging/raw/rawstate.h"
#include "platform/sys/exception.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tess::test {

// A fresh decoder state reading its own copy of File from memory.
struct TRawStateOverBytes {
    std::vector<uint8_t> File;
    std::unique_ptr<TRDMemStream> Stream;
    std::unique_ptr<TRawDecoderState> S = std::make_unique<TRawDecoderState>();

    explicit TRawStateOverBytes(std::vector<uint8_t> Data) : File(std::move(Data)) {
        Stream = std::make_unique<TRDMemStream>(File.data(), int64_t(File.size()));
        reset_decoder_state(*S);
        attach_stream(*S, Stream.get());
    }
};

inline constexpr size_t RawHarnessHeader = 8;

// Header: loader, width - 1, height - 1, margins (top << 4 | left), stored width
// beyond the image, flags (1 stuffed bytes, 2 big-endian, 4 half size, 8 filter
// pattern, 16 four colours, 32 automatic balance, 64 Kodak, 128 model "E4300"),
// the tone curve offset / 16, the camera's model letter.
inline std::vector<TRawLoader> RawHarnessLoaders() {
    std::vector<TRawLoader> built;
    for (int i = 1; i <= int(TRawLoader::kodak_rotated8); ++i)
        if (raw_loader_built(TRawLoader(i))) built.push_back(TRawLoader(i));
    return built;
}

// Output false stops before the output stage, whose tone table costs more
// than a small image's decode.
inline void RunRawDecodeHarness(const uint8_t* Data, size_t Size, bool Output = true) {
    static const std::vector<TRawLoader> loaders = RawHarnessLoaders();
    if (Size < RawHarnessHeader || loaders.empty()) return;
    auto S = std::make_unique<TRawDecoderState>();
    TRDMemStream m(Data, int64_t(Size));
    reset_decoder_state(*S);
    attach_stream(*S, &m);
    const uint8_t flags = Data[5];
    S->raw_loader = loaders[Data[0] % loaders.size()];
    S->image_width = Data[1] + 1;
    S->image_height = Data[2] + 1;
    S->margin_top = Data[3] >> 4;
    S->margin_left = Data[3] & 15;
    S->stored_width = S->image_width + S->margin_left + Data[4];
    S->stored_height = S->image_height + S->margin_top;
    S->stuffed_ff = flags & 1;
    S->byte_order = (flags & 2) ? 0x4D4D : 0x4949;
    S->cfa_pattern = (flags & 8) ? 0x94949494 : 0;
    S->channel_count = (flags & 16) ? 4 : 3;
    if (flags & 16) S->cfa_pattern = 0xE1E4E1E4;
    S->use_auto_wb = (flags & 32) != 0;
    str_set(S->maker, (flags & 64) ? "KODAK" : "Camera");
    char model[3] = {char(Data[7]), (flags & 128) ? '4' : '1', 0};
    str_set(S->model_name, model);
    S->tone_curve_offset = Data[6] * 16;
    S->sensor_data_offset = int32_t(RawHarnessHeader);
    S->white_level = 0x3FFF;
    S->half_shift = (flags & 4) && S->cfa_pattern ? 1 : 0;
    S->buffer_height = (S->image_height + S->half_shift) >> S->half_shift;
    S->buffer_width = (S->image_width + S->half_shift) >> S->half_shift;
    S->pixels.assign(size_t(S->buffer_height) * size_t(S->buffer_width), TRawPixel{});
    stream_seek(*S, S->sensor_data_offset);
    try {
        load_raw(*S);
        S->image_height = S->buffer_height;
        S->image_width = S->buffer_width;
        scale_to_white(*S);
        if (S->half_shift) S->cfa_pattern = 0;
        S->border = S->cfa_pattern ? 1 : 0;
        if (S->border) vng_interpolate(*S);
        convert_to_output_rgb(*S);
        TRDBitmap bitmap;
        TIOParamsVals params{nullptr};
        if (Output && S->image_width > 2 && S->image_height > 2) write_ppm(*S, bitmap, params);
    } catch (const Exception&) {
        // The decoder's refusal of the data: the answer the reader turns into failure.
    }
}

} // namespace tess::test
