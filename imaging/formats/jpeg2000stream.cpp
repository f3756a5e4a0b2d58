// OpenJPEG's stream callbacks over a TStream, and codecs that keep quiet.

#include "imaging/formats/jpeg2000stream.h"

#include "platform/sys/stream.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tess {

namespace {

struct TUserData {
    TStream* Stream;
    int64_t Start;
    int64_t End; // where the decoder's data ends
};

// No exception may cross the codec: a read or a move that raises (the load's
// meter refusing more reads, a file that fails) ends the codec's data there.
OPJ_SIZE_T ReadFn(void* Buffer, OPJ_SIZE_T Count, void* User) {
    auto* u = static_cast<TUserData*>(User);
    try {
        const int64_t left = u->End - u->Stream->GetPosition();
        const int64_t n = left > 0 ? u->Stream->Read(Buffer, std::min<int64_t>(int64_t(Count), left)) : 0;
        return n > 0 ? OPJ_SIZE_T(n) : OPJ_SIZE_T(-1);
    } catch (...) {
        return OPJ_SIZE_T(-1);
    }
}

OPJ_SIZE_T WriteFn(void* Buffer, OPJ_SIZE_T Count, void* User) {
    auto* u = static_cast<TUserData*>(User);
    const int64_t n = u->Stream->Write(Buffer, int64_t(Count));
    return n > 0 ? OPJ_SIZE_T(n) : OPJ_SIZE_T(-1);
}

OPJ_OFF_T SkipInputFn(OPJ_OFF_T Count, void* User) {
    auto* u = static_cast<TUserData*>(User);
    try {
        const int64_t at = u->Stream->GetPosition();
        const int64_t to = std::clamp<int64_t>(at + Count, u->Start, std::max(u->Start, u->End));
        u->Stream->SetPosition(to);
        return Count;
    } catch (...) {
        return -1;
    }
}

// Skipping forward past the end of an output fills the gap with zeros: not
// every stream may be positioned beyond its end.
OPJ_OFF_T SkipOutputFn(OPJ_OFF_T Count, void* User) {
    auto* u = static_cast<TUserData*>(User);
    const int64_t to = u->Stream->GetPosition() + Count;
    if (to < u->Start) return -1;
    const int64_t size = u->Stream->GetSize();
    if (to <= size) {
        u->Stream->SetPosition(to);
        return Count;
    }
    u->Stream->SetPosition(size);
    const std::vector<char> zeros(size_t(to - size), 0);
    if (u->Stream->Write(zeros.data(), int64_t(zeros.size())) != int64_t(zeros.size())) return -1;
    return Count;
}

OPJ_BOOL SeekFn(OPJ_OFF_T Offset, void* User) {
    auto* u = static_cast<TUserData*>(User);
    try {
        const int64_t to = u->Start + Offset;
        return u->Stream->Seek(to, TSeekOrigin::soBeginning) == to ? OPJ_TRUE : OPJ_FALSE;
    } catch (...) {
        return OPJ_FALSE;
    }
}

void FreeFn(void* User) { delete static_cast<TUserData*>(User); }

void Quiet(const char*, void*) {}

TJ2KCodecOwner Silenced(opj_codec_t* Codec) {
    if (Codec) {
        opj_set_info_handler(Codec, Quiet, nullptr);
        opj_set_warning_handler(Codec, Quiet, nullptr);
        opj_set_error_handler(Codec, Quiet, nullptr);
    }
    return TJ2KCodecOwner(Codec);
}

} // namespace

TJ2KStreamOwner RDJ2KOpenStream(TStream* Stream, bool Input, int64_t End) {
    constexpr OPJ_SIZE_T kChunk = 1 << 16;
    TJ2KStreamOwner s(opj_stream_create(kChunk, Input ? OPJ_TRUE : OPJ_FALSE));
    if (!s) return s;
    auto owned =
        std::make_unique<TUserData>(TUserData{Stream, Stream->GetPosition(), std::min(End, Stream->GetSize())});
    TUserData* user = owned.get();
    // From here the OpenJPEG stream owns it and frees it through FreeFn.
    opj_stream_set_user_data(s.get(), owned.release(), FreeFn);
    if (Input) {
        opj_stream_set_read_function(s.get(), ReadFn);
        opj_stream_set_skip_function(s.get(), SkipInputFn);
        // Boxes of length 0 run to the end of the data.
        opj_stream_set_user_data_length(s.get(), OPJ_UINT64(std::max<int64_t>(0, user->End - user->Start)));
    } else {
        opj_stream_set_write_function(s.get(), WriteFn);
        opj_stream_set_skip_function(s.get(), SkipOutputFn);
    }
    opj_stream_set_seek_function(s.get(), SeekFn);
    return s;
}

TJ2KCodecOwner RDJ2KCreateDecoder(OPJ_CODEC_FORMAT Format) { return Silenced(opj_create_decompress(Format)); }

TJ2KCodecOwner RDJ2KCreateEncoder(OPJ_CODEC_FORMAT Format) { return Silenced(opj_create_compress(Format)); }

} // namespace tess
