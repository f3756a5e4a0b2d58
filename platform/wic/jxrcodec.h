#pragma once
// HD Photo (JPEG XR) coding over jxrlib, the stand-in for the platform's
// imaging component: a decoder that reads a frame's header and pixels from a
// stream, and an encoder that writes one frame. jxrlib's headers stay in
// jxrcodec.cpp. Streams are borrowed; positions count from the stream's
// position when the decoder or encoder is opened.
//
// Every jxrlib result is checked: a failing call makes the operation return
// false and leaves a short reason in Error. Nothing is raised but the
// stream's own errors.

#include <cstdint>
#include <functional>
#include <memory>

namespace tess {

class TStream;

namespace wic {

// The pixel layouts this glue moves, by the imaging component's names.
enum class TJxrPixelFormat {
    Other,      // anything else: read it converted to BGR24
    BlackWhite, // 1 bit, 0 black, rows padded to bytes
    Gray8,
    Gray16, // native byte order
    BGR24,  // blue, green, red
    RGB48,  // red, green, blue, native byte order
    CMYK32, // cyan, magenta, yellow, black; 255 full ink
    BGRA32, // blue, green, red, alpha; read only
};

struct TJxrFrameInfo {
    int Width = 0, Height = 0;
    double DpiX = 0, DpiY = 0;
    TJxrPixelFormat Format = TJxrPixelFormat::Other;
    int FrameCount = 0;
    // The coded image's bytes in the file, alpha plane aside: what a size
    // must be checked against before anything of that size is allocated.
    int64_t DataBytes = 0;
};

// Whether jxrlib is installed where the dynamic loader finds it, told
// without opening it: the library opens at the first read or write. One that
// is there and still fails to open fails that read or write, with the
// loader's reason in Error.
bool JxrAvailable();

class TJxrDecoder {
public:
    TJxrDecoder();
    ~TJxrDecoder();
    TJxrDecoder(const TJxrDecoder&) = delete;
    TJxrDecoder& operator=(const TJxrDecoder&) = delete;

    // Reads the container and the first frame's header. A child process reads
    // the container (and SelectFrame another frame's) first: one the codec
    // would abort on fails the call.
    bool Open(TStream* Stream);
    bool SelectFrame(int Index);
    // The codec's native reduced decodes of the selected frame: Scale 4 or 16
    // gives each side divided by Scale and rounded up, read from the low-pass
    // bands only; 1 the whole frame (what SelectFrame sets). Info() then
    // reports the reduced size, which Decode delivers. A frame with a side
    // shorter than Scale is refused: the codec would never end that decode.
    bool SetReduction(int Scale);
    const TJxrFrameInfo& Info() const { return FInfo; }
    // Decodes the whole frame as Target (Other is not a target) into Buffer,
    // rows Stride bytes apart, top row first. Another format than the frame's
    // needs jxrlib's converter to know the pair. The decoding runs in a child
    // process: damaged data that would crash the codec fail the call. Buffer
    // must hold Stride x height bytes: rows are written whole, padding too.
    bool Decode(TJxrPixelFormat Target, uint8_t* Buffer, int64_t Stride);
    const char* Error = nullptr;

private:
    // Hands the decoded rows Y .. Y + Count - 1 on, a stripe at a time; false stops.
    using TStripeSink = std::function<bool(const uint8_t* Rows, int Y, int Count)>;
    bool DecodeStripes(TJxrPixelFormat Target, int64_t Stride, const TStripeSink& Sink);
    struct TState;
    std::unique_ptr<TState> FState;
    TJxrFrameInfo FInfo;
    int FFullWidth = 0, FFullHeight = 0, FScale = 1;
};

struct TJxrEncodeSettings {
    int Width = 0, Height = 0;
    double DpiX = 96, DpiY = 96;
    TJxrPixelFormat Format = TJxrPixelFormat::BGR24;
    // 1 is lossless; larger values quantise more coarsely (up to 255).
    int Quantiser = 1;
};

// Writes one frame from Pixels, rows Stride bytes apart, top row first.
bool JxrEncode(TStream* Stream, const TJxrEncodeSettings& Settings, const uint8_t* Pixels, int64_t Stride,
               const char** Error);

} // namespace wic
} // namespace tess
