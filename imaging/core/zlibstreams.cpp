#include "imaging/core/zlibstreams.h"

#include "imaging/core/loadmeter.h"
#include "platform/sys/scopeguard.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tess {

namespace {

// zlib's result texts, indexed by 2 minus the code.
const char* const kZErrors[10] = {
    "need dictionary", "stream end",           "", "file error", "stream error", "data error", "insufficient memory",
    "buffer error",    "incompatible version", "",
};

const char* ZErrorText(int Code) {
    int i = 2 - Code;
    return (i >= 0 && i < 10) ? kZErrors[i] : "";
}

const char* const kInvalidOperation = "Invalid ZStream operation!";

constexpr int kLevels[] = {Z_NO_COMPRESSION, Z_BEST_SPEED, Z_DEFAULT_COMPRESSION, Z_BEST_COMPRESSION};

// zlib counts in 32 bits; larger transfers go through in pieces.
constexpr int64_t kMaxPiece = int64_t{1} << 30;

// The streams this library writes never use a preset dictionary, and nothing
// can supply one: treat the request as bad data rather than looping on it.
int InflateChecked(z_stream* Z) {
    int code = inflate(Z, Z_NO_FLUSH);
    if (code == Z_NEED_DICT) throw EZDecompressionError(ZErrorText(Z_NEED_DICT));
    return ZDecompressCheck(code);
}

} // namespace

int ZCompressCheck(int Code) {
    if (Code < 0) throw EZCompressionError(ZErrorText(Code));
    return Code;
}

void ZPayInflate(int64_t In, int64_t Out) { RDLoadWork(TRDLoadWork::InflateByte, std::max(In, Out)); }

int ZDecompressCheck(int Code) {
    if (Code < 0) throw EZDecompressionError(ZErrorText(Code));
    return Code;
}

void ZDecompress(const void* InBuf, int64_t InSize, void*& OutBuf, int64_t& OutSize, int64_t OutEstimate) {
    OutBuf = nullptr;
    OutSize = 0;
    if (InSize < 0 || InSize > UINT32_MAX) throw EZDecompressionError(ZErrorText(Z_BUF_ERROR));
    const int64_t step = std::max<int64_t>((InSize + 255) & ~int64_t{255}, 256);
    // Deflate expands at most about 1032:1, so an estimate beyond that (a size
    // field of damaged data) would only reserve memory that can never be filled.
    const int64_t ceiling = InSize * 1032 + 256;
    int64_t size = OutEstimate > 0 ? std::min(OutEstimate, ceiling) : step;
    if (!RDLoadMemoryAllowed(size)) throw ERDLoadRefused(RDLoadRefusal());
    auto* out = static_cast<uint8_t*>(std::malloc(size_t(size)));
    if (!out) throw EZDecompressionError(ZErrorText(Z_MEM_ERROR));

    z_stream z{};
    z.next_in = static_cast<Bytef*>(const_cast<void*>(InBuf));
    z.avail_in = uInt(InSize);
    bool started = false;
    TScopeGuard cleanupOnThrow([&] {
        if (started) inflateEnd(&z);
        std::free(out);
    });
    ZDecompressCheck(inflateInit(&z));
    started = true;
    auto room = [&] { return uInt(std::min<int64_t>(size - int64_t(z.total_out), kMaxPiece)); };
    z.next_out = out;
    z.avail_out = room();
    for (;;) {
        const uLong before = z.total_out, taken = z.total_in;
        const int code = InflateChecked(&z);
        ZPayInflate(int64_t(z.total_in - taken), int64_t(z.total_out - before));
        if (code == Z_STREAM_END) break;
        if (z.avail_out == 0 && size - int64_t(z.total_out) > 0) continue; // more room in this block
        // The buffer grows by half again, so that its copies add up to a few
        // times the output whatever the allocator's realloc does. The whole
        // size is judged; only the growth is new memory.
        const int64_t grow = std::max(step, std::min(size / 2, ceiling - size));
        if (!RDLoadMemoryAllowed(size + grow, grow)) throw ERDLoadRefused(RDLoadRefusal());
        size += grow;
        auto* grown = static_cast<uint8_t*>(std::realloc(out, size_t(size)));
        if (!grown) throw EZDecompressionError(ZErrorText(Z_MEM_ERROR));
        out = grown;
        z.next_out = out + z.total_out;
        z.avail_out = room();
    }
    started = false;
    ZDecompressCheck(inflateEnd(&z));
    cleanupOnThrow.Dismiss();
    int64_t total = int64_t(z.total_out);
    if (auto* shrunk = static_cast<uint8_t*>(std::realloc(out, size_t(std::max<int64_t>(total, 1))))) out = shrunk;
    OutBuf = out;
    OutSize = total;
}

// ---- TCustomZStream

TCustomZStream::TCustomZStream(TStream* Strm)
    : FStrm(Strm), FStrmPos(Strm->GetPosition()), FStartPos(FStrmPos), FZRec(std::make_unique<z_stream>()) {
    std::memset(FZRec.get(), 0, sizeof(z_stream));
}

TCustomZStream::~TCustomZStream() = default;

void TCustomZStream::Progress() {
    if (OnProgress) OnProgress(this);
}

void TCustomZStream::Reposition() {
    if (FStrm->GetPosition() != FStrmPos) FStrm->SetPosition(FStrmPos);
}

void TCustomZStream::RecordPosition() { FStrmPos = FStrm->GetPosition(); }

// ---- TZCompressionStream

TZCompressionStream::TZCompressionStream(TStream* Dest, TZCompressionLevel CompressionLevel) : TCustomZStream(Dest) {
    FZRec->next_out = FBuffer;
    FZRec->avail_out = kBufferSize;
    int level = kLevels[std::min<int>(CompressionLevel, zcMax)];
    ZCompressCheck(deflateInit(FZRec.get(), level));
}

TZCompressionStream::~TZCompressionStream() {
    try {
        Finish();
    } catch (...) {
        // A destructor cannot report; callers that care call Finish first.
    }
}

int64_t TZCompressionStream::Read(void*, int64_t) { throw EZCompressionError(kInvalidOperation); }

int64_t TZCompressionStream::Write(const void* Buffer, int64_t Count) {
    if (FFinished) throw EZCompressionError(kInvalidOperation);
    if (Count <= 0) return 0;
    Reposition();
    auto* p = static_cast<const uint8_t*>(Buffer);
    int64_t left = Count;
    while (left > 0) {
        int64_t piece = std::min(left, kMaxPiece);
        FZRec->next_in = const_cast<Bytef*>(p);
        FZRec->avail_in = uInt(piece);
        while (FZRec->avail_in > 0) {
            ZCompressCheck(deflate(FZRec.get(), Z_NO_FLUSH));
            if (FZRec->avail_out == 0) {
                FStrm->WriteBuffer(FBuffer, kBufferSize);
                FZRec->next_out = FBuffer;
                FZRec->avail_out = kBufferSize;
                RecordPosition();
                Progress();
            }
        }
        p += piece;
        left -= piece;
    }
    return Count;
}

int64_t TZCompressionStream::Seek(int64_t, TSeekOrigin) { return int64_t(FZRec->total_in); }

void TZCompressionStream::Finish() {
    if (FFinished) return;
    FFinished = true;
    TScopeGuard end([this] { deflateEnd(FZRec.get()); });
    FZRec->next_in = nullptr;
    FZRec->avail_in = 0;
    Reposition();
    while (ZCompressCheck(deflate(FZRec.get(), Z_FINISH)) != Z_STREAM_END) {
        FStrm->WriteBuffer(FBuffer, kBufferSize - FZRec->avail_out);
        FZRec->next_out = FBuffer;
        FZRec->avail_out = kBufferSize;
    }
    if (FZRec->avail_out < uInt(kBufferSize)) FStrm->WriteBuffer(FBuffer, kBufferSize - FZRec->avail_out);
    RecordPosition();
}

// ---- TZDecompressionStream

TZDecompressionStream::TZDecompressionStream(TStream* Source) : TCustomZStream(Source) {
    FZRec->next_in = FBuffer;
    FZRec->avail_in = 0;
    ZDecompressCheck(inflateInit(FZRec.get()));
}

TZDecompressionStream::~TZDecompressionStream() { inflateEnd(FZRec.get()); }

int64_t TZDecompressionStream::Read(void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    Reposition();
    auto* out = static_cast<uint8_t*>(Buffer);
    int64_t delivered = 0;
    while (delivered < Count && FLastCode != Z_STREAM_END) {
        int64_t piece = std::min(Count - delivered, kMaxPiece);
        FZRec->next_out = out + delivered;
        FZRec->avail_out = uInt(piece);
        while (FZRec->avail_out > 0 && FLastCode != Z_STREAM_END) {
            if (FZRec->avail_in == 0) {
                int64_t got = FStrm->Read(FBuffer, kBufferSize);
                if (got <= 0) {
                    delivered += piece - FZRec->avail_out;
                    // The source ended inside the data: hand over what came
                    // out, and fail once nothing more can.
                    if (delivered == 0) throw EZDecompressionError(ZErrorText(Z_BUF_ERROR));
                    return delivered;
                }
                FZRec->next_in = FBuffer;
                FZRec->avail_in = uInt(got);
                RecordPosition();
                Progress();
            }
            const uInt room = FZRec->avail_out, given = FZRec->avail_in;
            FLastCode = InflateChecked(FZRec.get());
            ZPayInflate(int64_t(given - FZRec->avail_in), int64_t(room - FZRec->avail_out));
        }
        delivered += piece - FZRec->avail_out;
    }
    if (FLastCode == Z_STREAM_END && FZRec->avail_in > 0) {
        // Leave the source just past the compressed data.
        FStrm->Seek(-int64_t(FZRec->avail_in), TSeekOrigin::soCurrent);
        RecordPosition();
        FZRec->avail_in = 0;
    }
    return delivered;
}

int64_t TZDecompressionStream::Write(const void*, int64_t) { throw EZDecompressionError(kInvalidOperation); }

int64_t TZDecompressionStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    const int64_t done = int64_t(FZRec->total_out);
    if (Origin == TSeekOrigin::soBeginning && Offset == 0) {
        ZDecompressCheck(inflateReset(FZRec.get()));
        FZRec->next_in = FBuffer;
        FZRec->avail_in = 0;
        FLastCode = Z_OK;
        // Back to where the data began, which need not be the start of the source.
        FStrm->SetPosition(FStartPos);
        FStrmPos = FStartPos;
    } else if ((Origin == TSeekOrigin::soCurrent && Offset >= 0) ||
               (Origin == TSeekOrigin::soBeginning && Offset >= done)) {
        int64_t skip = Origin == TSeekOrigin::soCurrent ? Offset : Offset - done;
        uint8_t scratch[8192];
        while (skip > 0) {
            int64_t n = std::min<int64_t>(skip, sizeof(scratch));
            ReadBuffer(scratch, n);
            skip -= n;
        }
    } else if (Origin == TSeekOrigin::soEnd && Offset == 0) {
        uint8_t scratch[8192];
        while (Read(scratch, sizeof(scratch)) > 0) {
        }
    } else {
        throw EZDecompressionError(kInvalidOperation);
    }
    return int64_t(FZRec->total_out);
}

} // namespace tess
