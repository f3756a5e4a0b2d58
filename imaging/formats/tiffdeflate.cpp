#include "imaging/formats/tiffdeflate.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <libdeflate.h>
#include <zlib.h>

#include "imaging/core/zlibstreams.h"

namespace tess {

namespace {

// zlib takes at most 4 GiB a call.
uInt Chunk(int64_t N) { return uInt(std::min<int64_t>(N, UINT_MAX)); }

} // namespace

TTIFFInflater::TTIFFInflater() = default;

TTIFFInflater::~TTIFFInflater() {
    if (Fast) libdeflate_free_decompressor(Fast);
    if (Started) inflateEnd(Stream.get());
}

bool TTIFFInflater::Whole(const uint8_t* Data, int64_t Size, uint8_t* Out, int64_t OutSize) {
    if (OutSize <= 0) return true;
    if (Size <= 0) {
        std::memset(Out, 0, size_t(OutSize));
        return true;
    }
    if (!Fast) Fast = libdeflate_alloc_decompressor();
    size_t used = 0, made = 0;
    if (Fast && libdeflate_zlib_decompress_ex(Fast, Data, size_t(Size), Out, size_t(OutSize), &used, &made) ==
                    LIBDEFLATE_SUCCESS) {
        ZPayInflate(int64_t(used), int64_t(made));
        if (int64_t(made) < OutSize) std::memset(Out + made, 0, size_t(OutSize - int64_t(made)));
        return true;
    }
    // Too long, cut or damaged: zlib gives the bytes up to where it stops,
    // after the fast pass that went as far as either end.
    if (Fast) ZPayInflate(Size, OutSize);
    return Begin(Data, Size) && Next(Out, OutSize);
}

bool TTIFFInflater::Begin(const uint8_t* Data, int64_t Size) {
    if (!Stream) Stream = std::make_unique<z_stream_s>();
    if (Started) inflateEnd(Stream.get());
    *Stream = z_stream_s{};
    Started = inflateInit(Stream.get()) == Z_OK;
    Ended = Size <= 0;
    Stream->next_in = const_cast<Bytef*>(Data);
    Stream->avail_in = Chunk(std::max<int64_t>(Size, 0));
    return Started;
}

bool TTIFFInflater::Next(uint8_t* Out, int64_t OutSize) {
    int64_t made = 0;
    bool ok = Started;
    while (ok && !Ended && made < OutSize) {
        Stream->next_out = Out + made;
        Stream->avail_out = Chunk(OutSize - made);
        const uInt before = Stream->avail_out, given = Stream->avail_in;
        const int code = inflate(Stream.get(), Z_SYNC_FLUSH);
        made += before - Stream->avail_out;
        ZPayInflate(int64_t(given - Stream->avail_in), int64_t(before - Stream->avail_out));
        if (code == Z_STREAM_END || (code == Z_BUF_ERROR && Stream->avail_in == 0)) Ended = true;
        else if (code != Z_OK && code != Z_BUF_ERROR) ok = false;
    }
    if (made < OutSize) std::memset(Out + made, 0, size_t(OutSize - made));
    if (!ok) Ended = true;
    return ok;
}

TTIFFDeflater::TTIFFDeflater(int Level)
    : Coder(libdeflate_alloc_compressor(Level < 0 ? 6 : std::clamp(Level, 0, 12))) {}

TTIFFDeflater::~TTIFFDeflater() {
    if (Coder) libdeflate_free_compressor(Coder);
}

std::span<uint8_t> TTIFFDeflater::Block(const uint8_t* Data, int64_t Size) {
    if (!Coder || Size < 0) return {};
    const size_t bound = libdeflate_zlib_compress_bound(Coder, size_t(Size));
    if (bound + 1 > OutSize) {
        Out = std::make_unique_for_overwrite<uint8_t[]>(bound + 1);
        OutSize = bound + 1;
    }
    const size_t n = libdeflate_zlib_compress(Coder, Data, size_t(Size), Out.get(), bound);
    return {Out.get(), n};
}

} // namespace tess
