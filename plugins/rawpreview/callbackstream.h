#pragma once
// A read-only stream over the host's callbacks, so the library's own readers
// can walk the file the host hands the plug-in. Never raises: a failed callback
// reads as a short count, as the host gives it.

#include "imaging/iocomponent/rdxplugin.h"
#include "platform/sys/stream.h"

namespace tess::rawpreview {

struct THostCallbacks {
    RDXReadCallback Read = nullptr;
    RDXPositionSet64Callback PositionSet64 = nullptr;
    RDXPositionGetCallback PositionGet = nullptr;
    RDXGetSizeCallback GetSize = nullptr;
    void* Context = nullptr;

    bool Usable() const { return Read && PositionSet64 && PositionGet && GetSize; }
};

class TCallbackStream : public TStream {
public:
    explicit TCallbackStream(const THostCallbacks& Host) : FHost(Host) {}
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override; // writes nothing
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override { return FHost.GetSize(FHost.Context); }

private:
    THostCallbacks FHost;
};

} // namespace tess::rawpreview
