// The RAW preview plug-in's exports: one format, the camera RAW files, read
// through our own camera RAW decoder. A read delivers the embedded preview as
// an encoded JPEG file, which the host decodes; the full decode of the sensor
// data joins when the decoder has its sensor loaders. Nothing here lets an
// exception reach the host.

#include "imaging/core/startup.h"
#include "imaging/io/rdxplugin.h"
#include "imaging/raw/rawreader.h"
#include "plugins/rawpreview/callbackstream.h"
#include "plugins/rawpreview/previewfinder.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tess::rawpreview {

namespace {

constexpr int32_t kFormatCount = 1;
constexpr int32_t kCapabilities = RDX_CAP_READ;
constexpr int32_t kNoHostMetadata = 0;
constexpr const char* kDescription = "Camera RAW";
constexpr const char* kExtensions = "CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2";

// One operation's state; what RDX_GetInfo points into.
struct TOperation {
    THostCallbacks Host;
    RDXProgressCallback Progress = nullptr;
    int32_t Width = 0, Height = 0, PixelFormat = RDX_PF_ENCODED, DataSize = 0;
    std::vector<uint8_t> Data;
};

// The handle table: 32-bit handles for the host, never 0, not reused soon.
std::mutex TableLock;
std::map<RDXHandle, std::unique_ptr<TOperation>> Operations;
RDXHandle LastHandle = 0;

TOperation* Find(RDXHandle Handle) {
    std::lock_guard<std::mutex> hold(TableLock);
    auto it = Operations.find(Handle);
    return it == Operations.end() ? nullptr : it->second.get();
}

// The plug-in's own copy of the image library starts once, with the first
// operation, and ends when the plug-in is unloaded.
std::once_flag LibraryStart;
bool LibraryStarted = false;

void StartLibrary() {
    std::call_once(LibraryStart, [] {
        RDInitialize();
        LibraryStarted = true;
    });
}

__attribute__((destructor)) void EndLibrary() {
    if (LibraryStarted) RDFinalize();
}

template <class T, class F>
T Guarded(T Fallback, F Body) {
    try {
        return Body();
    } catch (...) {
        return Fallback;
    }
}

} // namespace

} // namespace tess::rawpreview

using namespace tess;
using namespace tess::rawpreview;

extern "C" {

RDX_EXPORT RDXHandle RDX_Initialize(int32_t FormatIndex) {
    return Guarded(RDXHandle(0), [&] {
        if (FormatIndex != 0) return RDXHandle(0);
        StartLibrary();
        std::lock_guard<std::mutex> hold(TableLock);
        do {
            LastHandle = LastHandle == INT32_MAX ? 1 : LastHandle + 1;
        } while (Operations.count(LastHandle));
        Operations[LastHandle] = std::make_unique<TOperation>();
        return LastHandle;
    });
}

RDX_EXPORT void RDX_SetCallBacks(RDXHandle Handle, RDXProgressCallback Progress, RDXReadCallback Read, RDXWriteCallback,
                                 RDXPositionSetCallback, RDXPositionSet64Callback PositionSet64,
                                 RDXPositionGetCallback PositionGet, RDXGetSizeCallback GetSize,
                                 RDXGetParameterCallback, RDXSetParameterCallback, void* Context) {
    TOperation* op = Find(Handle);
    if (!op) return;
    op->Host = THostCallbacks{Read, PositionSet64, PositionGet, GetSize, Context};
    op->Progress = Progress;
}

RDX_EXPORT const void* RDX_GetInfo(RDXHandle Handle, int32_t Id) {
    static const int32_t count = kFormatCount, caps = kCapabilities, hostMeta = kNoHostMetadata;
    TOperation* op = Find(Handle);
    if (!op) return nullptr;
    switch (Id) {
    case RDX_INFO_WIDTH: return &op->Width;
    case RDX_INFO_HEIGHT: return &op->Height;
    case RDX_INFO_PIXELFORMAT: return &op->PixelFormat;
    case RDX_INFO_DATA: return op->Data.empty() ? nullptr : op->Data.data();
    case RDX_INFO_DATASIZE: return &op->DataSize;
    case RDX_INFO_CAPABILITIES: return &caps;
    case RDX_INFO_DESCRIPTION: return kDescription;
    case RDX_INFO_EXTENSIONS: return kExtensions;
    case RDX_INFO_HOSTMETADATA: return &hostMeta;
    case RDX_INFO_FORMATCOUNT: return &count;
    default: return nullptr; // no full size: the preview is what is delivered
    }
}

RDX_EXPORT void RDX_SetInfo(RDXHandle, int32_t, const void*) {}

RDX_EXPORT int32_t RDX_ExecuteRead(RDXHandle Handle, int32_t ParamsOnly) {
    TOperation* op = Find(Handle);
    if (!op || !op->Host.Usable()) return 0;
    return Guarded(int32_t(0), [&] {
        TCallbackStream stream(op->Host);
        int width = 0, height = 0;
        if (!FindEmbeddedPreview(&stream, op->Data, width, height)) return int32_t(0);
        op->Width = width;
        op->Height = height;
        op->PixelFormat = RDX_PF_ENCODED;
        op->DataSize = int32_t(op->Data.size());
        if (ParamsOnly) op->Data.clear();
        if (op->Progress) op->Progress(100, op->Host.Context);
        return int32_t(1);
    });
}

RDX_EXPORT int32_t RDX_ExecuteTry(RDXHandle Handle) {
    TOperation* op = Find(Handle);
    if (!op || !op->Host.Usable()) return 0;
    return Guarded(int32_t(0), [&] {
        TCallbackStream stream(op->Host);
        return int32_t(RDTryRAWStream(&stream) ? 1 : 0);
    });
}

RDX_EXPORT int32_t RDX_ExecuteWrite(RDXHandle) { return 0; }

RDX_EXPORT void RDX_Finalize(RDXHandle Handle) {
    std::unique_ptr<TOperation> done;
    std::lock_guard<std::mutex> hold(TableLock);
    auto it = Operations.find(Handle);
    if (it == Operations.end()) return;
    done = std::move(it->second);
    Operations.erase(it);
}

RDX_EXPORT int32_t RDX_AddParameter(RDXHandle, const char*, const char*) { return 0; }

} // extern "C"
