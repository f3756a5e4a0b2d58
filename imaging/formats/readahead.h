#pragma once
// The stream a format reader reads through: the buffered read stream, from a
// file as from memory, so that a reader that takes a byte or a field at a time
// costs no call into the system for each, and the load's meter counts what it
// reads. Source itself when it is a buffered read stream already, else a
// buffered view of it whose positions are Source's; when the view goes,
// Source is left where the reading ended. The view's first read-ahead may
// raise ERDLoadRefused, as any read of the load may.

#include "imaging/core/streams.h"

#include <cstdint>
#include <optional>

namespace tess {

inline constexpr int32_t kRDReadAheadBytes = 64 * 1024;

class TRDReadAhead {
public:
    explicit TRDReadAhead(TStream* Source, int32_t BufferSize = kRDReadAheadBytes);
    ~TRDReadAhead();
    TRDReadAhead(const TRDReadAhead&) = delete;
    TRDReadAhead& operator=(const TRDReadAhead&) = delete;
    TStream* Get() const { return FStream; }

private:
    TStream* FSource;
    TStream* FStream;
    std::optional<TRDBufferedReadStream> FBuffered;
};

} // namespace tess
