#pragma once
// OpenJPEG streams and codecs over our streams, for the JPEG 2000 reader and
// writer only. Positions are relative to the stream's position when the
// OpenJPEG stream is made, so a file may start anywhere in a larger stream.
// The owners free the OpenJPEG objects when they go out of scope; the codec's
// messages are dropped (a failure shows in the calls' results). No exception
// crosses the codec: an input whose read raises (a load's meter refusing it)
// ends there.

#include "imaging/formats/openjpeglib.h"

#include <memory>

namespace tess {

class TStream;

struct TJ2KStreamFree {
    void operator()(opj_stream_t* S) const { opj_stream_destroy(S); }
};
struct TJ2KCodecFree {
    void operator()(opj_codec_t* C) const { opj_destroy_codec(C); }
};
struct TJ2KImageFree {
    void operator()(opj_image_t* I) const { opj_image_destroy(I); }
};
using TJ2KStreamOwner = std::unique_ptr<opj_stream_t, TJ2KStreamFree>;
using TJ2KCodecOwner = std::unique_ptr<opj_codec_t, TJ2KCodecFree>;
using TJ2KImageOwner = std::unique_ptr<opj_image_t, TJ2KImageFree>;

// Stream is borrowed and must outlive the result. Input streams know their
// length (the bytes from the position to the end, or to End, a position of
// Stream, when it is before the end); output streams must seek, since the JP2
// writer goes back to fill in box lengths.
TJ2KStreamOwner RDJ2KOpenStream(TStream* Stream, bool Input, int64_t End = INT64_MAX);

// A codec with its messages silenced; Format OPJ_CODEC_JP2 or OPJ_CODEC_J2K.
TJ2KCodecOwner RDJ2KCreateDecoder(OPJ_CODEC_FORMAT Format);
TJ2KCodecOwner RDJ2KCreateEncoder(OPJ_CODEC_FORMAT Format);

} // namespace tess
