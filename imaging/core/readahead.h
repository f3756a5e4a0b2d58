#pragma once
// The stream a reader reads a picture through: the buffered read stream
// (imaging/core/streams.h) over the stream it is given, at that stream's own
// positions, or the given stream itself when it is a buffered read stream
// already (a container's reader reading its pictures through its own), so that
// a picture inside a container costs no second read-ahead. When it goes, the
// given stream is left where the reading ended. Within a load the buffered
// stream's fills count with the meter, which may refuse them (ERDLoadRefused).

#include "imaging/core/streams.h"

#include <cstdint>
#include <optional>

namespace tess {

class TRDReadAhead {
public:
    static constexpr int32_t DefaultBufferSize = 64 * 1024;

    explicit TRDReadAhead(TStream* Source, int32_t BufferSize = DefaultBufferSize) : FSource(Source) {
        if (!dynamic_cast<TRDBufferedReadStream*>(Source)) FOwn.emplace(Source, false, BufferSize);
    }
    ~TRDReadAhead() {
        if (!FOwn) return;
        try {
            FSource->SetPosition(FOwn->GetPosition());
        } catch (...) {
            // A source that cannot be positioned keeps its own position.
        }
    }
    TRDReadAhead(const TRDReadAhead&) = delete;
    TRDReadAhead& operator=(const TRDReadAhead&) = delete;

    TStream* Stream() { return FOwn ? static_cast<TStream*>(&*FOwn) : FSource; }

private:
    TStream* FSource;
    std::optional<TRDBufferedReadStream> FOwn;
};

} // namespace tess
