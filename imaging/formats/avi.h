#pragma once
// AVI files read by our own RIFF parser: the first video stream's format, rate
// and length, and its frames found in the movie list. Frames decode through the
// DIB routines (uncompressed, bit fields and the YUV layouts), the BMP
// run-length decoder (RLE8, RLE4), the JPEG reader (MJPG) and the block codecs
// (Microsoft Video 1, Cinepak); any other codec fails. Run-length and
// block-coded frames are deltas: each decodes over the pixels of the frame
// before it, kept from the last read, so frames read in order cost one frame
// each; a seek decodes from the last key frame at or before the frame (the
// index's key flags; frame 0 without an index).
//
// Failures (not a RIFF AVI, no video stream, chunk sizes past the file, a frame
// the codec cannot decode, a refusal of the load's meter) return false with a
// short reason. Nothing is raised but the file stream's own errors.
//
// The file is read through the buffered read stream. Opening it and reading a
// frame are each a load of their own (or part of the caller's): every chunk,
// index entry and frame drawn is a record of the load's meter.

#include "imaging/core/defs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;
class TRDCinepakDecoder;

class TRDAVIFile {
public:
    TRDAVIFile();
    ~TRDAVIFile();
    // Takes the stream; false when it holds no readable video stream.
    bool Open(std::unique_ptr<TStream> Stream, std::string& Error);
    bool IsOpen() const { return FStream != nullptr; }
    int32_t FrameCount() const { return FLength; }
    // Whole milliseconds per frame (0 without a rate).
    int32_t FrameDelay() const;
    // Frame Index into Bitmap; returns the frame's bits per pixel (24 for JPEG
    // and colour Cinepak), or 0 with Error.
    int ReadFrame(int32_t Index, TRDBitmap* Bitmap, TIOParamsVals& Params, std::string& Error);

private:
    struct TFrame {
        int64_t Offset;
        uint32_t Size;
        bool Key;
    };
    bool ParseList(int64_t Start, int64_t End, int Depth, std::string& Error);
    void ReadIndexFlags(int64_t Start, int64_t End);
    bool ReadAt(int64_t Offset, void* Buffer, int64_t Count);
    int ReadRunLengthFrame(int32_t Index, TRDBitmap* Bitmap, std::string& Error);
    // The pixels the run-length frames From to To write, up to what the data rule can ask.
    int64_t RunsCover(int32_t From, int32_t To, int32_t Width, int32_t Height, bool FourBits);
    int ReadBlockCodedFrame(int32_t Index, bool Cinepak, TRDBitmap* Bitmap, std::string& Error);
    // The stream format's colour table into Palette: its used count, else
    // Default entries, never more than 256 or than the format holds.
    void ReadPalette(TRGB* Palette, uint32_t Default) const;

    bool ParseFile(std::string& Error);
    int ReadFrameData(int32_t Index, TRDBitmap* Bitmap, TIOParamsVals& Params, std::string& Error);

    std::unique_ptr<TStream> FSource;
    std::unique_ptr<TStream> FStream; // the buffered view of FSource every read goes through
    int64_t FSize = 0;
    int FStreamCount = 0;  // stream lists seen so far
    int FVideoStream = -1; // index of the first video stream
    uint32_t FHandler = 0; // the video stream header's codec
    uint32_t FScale = 0, FRate = 0;
    int32_t FLength = 0;
    std::vector<uint8_t> FFormat; // the video stream's BITMAPINFOHEADER and colour table
    std::vector<TFrame> FFrames;
    std::unique_ptr<TRDBitmap> FCanvas;          // the last run-length frame decoded
    int32_t FCanvasFrame = -1;                   // its index (or the block-coded frame's), -1 for none
    std::vector<TRGB> FPixels;                   // the last block-coded frame decoded, rows top first
    std::unique_ptr<TRDCinepakDecoder> FCinepak; // with the codebooks of that frame
};

// True for a RIFF file of form "AVI "; the position is kept.
bool RDTryAVIFile(TStream* Stream);

} // namespace tess
