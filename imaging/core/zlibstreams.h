#pragma once
// zlib-format (RFC 1950) compression over streams: a write-only deflating
// stream, a read-only inflating stream, and a whole-buffer inflate.

#include "platform/sys/exception.h"
#include "platform/sys/stream.h"

#include <cstdint>
#include <functional>
#include <memory>

struct z_stream_s;

namespace tess {

TESS_EXCEPTION_CLASS(EZLibError, Exception);
TESS_EXCEPTION_CLASS(EZCompressionError, EZLibError);
TESS_EXCEPTION_CLASS(EZDecompressionError, EZLibError);

enum TZCompressionLevel : uint8_t { zcNone, zcFastest, zcDefault, zcMax };

// Code when it is 0 or positive; a negative code raises with zlib's text for it.
int ZCompressCheck(int Code);
int ZDecompressCheck(int Code);

// An inflater's work for the load's meter: its output, or its input where that
// is longer (blocks that inflate to nothing still cost their parse).
void ZPayInflate(int64_t In, int64_t Out);

// Inflates InSize bytes at InBuf into a block allocated with malloc (the caller
// releases it with std::free). The block starts at OutEstimate bytes, or the
// input size rounded up to 256, and grows by that step. Raises
// EZDecompressionError on bad, truncated or dictionary-bound data; the block is
// then freed and OutBuf is nullptr.
void ZDecompress(const void* InBuf, int64_t InSize, void*& OutBuf, int64_t& OutSize, int64_t OutEstimate = 0);

class TCustomZStream : public TStream {
public:
    ~TCustomZStream() override;
    TCustomZStream(const TCustomZStream&) = delete;
    TCustomZStream& operator=(const TCustomZStream&) = delete;

    // Called after each block moved to or from the wrapped stream.
    std::function<void(TObject* Sender)> OnProgress;

protected:
    static constexpr int kBufferSize = 65536;

    explicit TCustomZStream(TStream* Strm);
    void Progress();
    // The caller may use the wrapped stream between our calls: put it back where
    // our next block goes.
    void Reposition();
    void RecordPosition();

    TStream* FStrm;    // not owned
    int64_t FStrmPos;  // where the next block is written or read
    int64_t FStartPos; // where the compressed data begins
    std::unique_ptr<z_stream_s> FZRec;
    uint8_t FBuffer[kBufferSize];
};

// Deflates everything written into Dest. The data in Dest is complete after
// Finish (which the destructor calls when it has not run; call it yourself to
// see write errors).
class TZCompressionStream : public TCustomZStream {
public:
    explicit TZCompressionStream(TStream* Dest, TZCompressionLevel CompressionLevel = zcDefault);
    ~TZCompressionStream() override;

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    // Moves nothing: Position and Size read as the bytes written so far.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

    void Finish();

private:
    bool FFinished = false;
};

// Inflates from Source, which is positioned at the start of the compressed data.
// After the end of the data the source is left just past it.
class TZDecompressionStream : public TCustomZStream {
public:
    explicit TZDecompressionStream(TStream* Source);
    ~TZDecompressionStream() override;

    // Returns fewer bytes than asked only at the end of the data. Raises
    // EZDecompressionError for bad data, a preset dictionary, or a source that
    // ends before the data does.
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    // Rewind to 0, skip forward, or to the end; anything else raises. Returns
    // the bytes delivered so far.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

private:
    int FLastCode = 0;
};

} // namespace tess
