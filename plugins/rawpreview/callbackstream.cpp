#include "plugins/rawpreview/callbackstream.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tess::rawpreview {

int64_t TCallbackStream::Read(void* Buffer, int64_t Count) {
    auto* out = static_cast<uint8_t*>(Buffer);
    int64_t done = 0;
    // The callback moves at most 2 GiB - 1 at a time.
    while (done < Count) {
        int32_t part = int32_t(std::min<int64_t>(Count - done, std::numeric_limits<int32_t>::max()));
        int32_t got = FHost.Read(out + done, part, FHost.Context);
        if (got <= 0) break;
        done += got;
        if (got < part) break;
    }
    return done;
}

int64_t TCallbackStream::Write(const void*, int64_t) { return 0; }

int64_t TCallbackStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    int64_t base = 0;
    if (Origin == TSeekOrigin::soCurrent) {
        if (Offset == 0) return FHost.PositionGet(FHost.Context);
        base = FHost.PositionGet(FHost.Context);
    } else if (Origin == TSeekOrigin::soEnd) {
        base = GetSize();
    }
    FHost.PositionSet64(base + Offset, FHost.Context);
    return FHost.PositionGet(FHost.Context);
}

} // namespace tess::rawpreview
