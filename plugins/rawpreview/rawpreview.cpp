// The RAW preview plug-in's exports: one format, the camera RAW files, read
// through our own camera RAW decoder. A read delivers the embedded preview as
// an encoded JPEG file, which the host decodes. The sensor data are decoded
// into RGB rows instead when the host asks for it (the token "-full" in
// RAW_EXTRAPARAMS) or when the file has no preview, except for a thumbnail
// request ("-e"), which only ever gets the preview. Nothing here lets an
// exception reach the host.

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rdxplugin.h"
#include "imaging/library/startup.h"
#include "imaging/raw/rawreader.h"
#include "platform/sys/sysutils.h"
#include "plugins/rawpreview/callbackstream.h"
#include "plugins/rawpreview/previewfinder.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace tess::rawpreview {

namespace {

constexpr int32_t kFormatCount = 1;
constexpr int32_t kCapabilities = RDX_CAP_READ;
constexpr int32_t kNoHostMetadata = 0;
constexpr const char* kDescription = "Camera RAW";
// Every extension of the front end's camera file mask, Leaf's MOS included: a
// name whose extension no row lists never reaches a reader.
constexpr const char* kExtensions = "MOS;CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2";

// One operation's state; what RDX_GetInfo points into.
struct TOperation {
    THostCallbacks Host;
    RDXProgressCallback Progress = nullptr;
    RDXGetParameterCallback GetParameter = nullptr;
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
// Set by an exit handler of the plug-in's own. A host that ends without
// unloading the plug-in runs the exit handlers first, which destroy this copy
// of the library's objects, and the plug-in's end last: it must not touch
// them, and a process that is ending has nothing to gain from that end. An
// unload runs the end before the plug-in's exit handlers, with the flag clear.
std::atomic<bool> ProcessEnding{false};

void StartLibrary() {
    std::call_once(LibraryStart, [] {
        RDInitialize();
        LibraryStarted = true;
        // After the start: exit runs it before the handlers of what the start made.
        std::atexit([] { ProcessEnding = true; });
    });
}

__attribute__((destructor)) void EndLibrary() {
    if (LibraryStarted && !ProcessEnding) RDFinalize();
}

// The host's value of a parameter; empty when it has none.
std::string Parameter(const TOperation& Op, const char* Name) {
    if (!Op.GetParameter) return {};
    char small[256];
    int32_t n = Op.GetParameter(Name, small, int32_t(sizeof small), Op.Host.Context);
    if (n < 0) return {};
    if (n < int32_t(sizeof small)) return small;
    std::string value(size_t(n) + 1, '\0');
    Op.GetParameter(Name, value.data(), int32_t(value.size()), Op.Host.Context);
    value.resize(size_t(n));
    return value;
}

bool HasToken(const std::string& Text, const std::string& Token) {
    std::istringstream words(Text);
    std::string word;
    while (words >> word)
        if (word == Token) return true;
    return false;
}

// The decoder options the host's parameters carry.
constexpr const char* kForwardedKeys[] = {"RAW_HALFSIZE",     "RAW_USEAUTOWB", "RAW_USECAMERAWB",
                                          "RAW_FOURCOLORRGB", "RAW_GAMMA",     "RAW_BRIGHT",
                                          "RAW_REDSCALE",     "RAW_BLUESCALE", "ISNATIVEPIXELFORMAT"};

// The sensor data through our decoder into packed rows: red, green, blue
// bytes, or big-endian 16-bit samples when the host keeps 16 bits.
// Runs within the read's load.
bool DecodeSensorData(TOperation& Op, TStream& Stream, bool ParamsOnly) {
    TIOParamsVals params(nullptr);
    for (const char* key : kForwardedKeys) {
        std::string value = Parameter(Op, key);
        if (!value.empty()) params.SetProperty(UTF8Decode(key), UTF8Decode(value));
    }
    TRDBitmap bitmap;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    if (Op.Progress) progress.ProgressProc = [&Op](TObject*, int Percent) { Op.Progress(Percent, Op.Host.Context); };
    Stream.SetPosition(0);
    RDReadRAWStream(&Stream, bitmap, params, ParamsOnly, progress);
    if (aborting || RDLoadRefused()) return false;
    const bool sixteen = !ParamsOnly && bitmap.GetPixelFormat() == rdRGB48;
    Op.PixelFormat = sixteen ? RDX_PF_RGB48 : RDX_PF_24RGB;
    Op.Data.clear();
    if (ParamsOnly) {
        Op.Width = params.WIDTH;
        Op.Height = params.HEIGHT;
        Op.DataSize = 0;
        return true;
    }
    Op.Width = bitmap.GetWidth();
    Op.Height = bitmap.GetHeight();
    const size_t row = size_t(Op.Width) * (sixteen ? 6 : 3);
    // The rows handed over are the picture's one copy.
    if (!RDLoadMemoryAllowed(int64_t(row * size_t(Op.Height)))) return false;
    Op.Data.resize(row * size_t(Op.Height));
    for (int y = 0; y < Op.Height; ++y) {
        const uint8_t* src = bitmap.GetScanline(y);
        uint8_t* dst = &Op.Data[row * size_t(y)];
        if (sixteen) {
            for (size_t i = 0; i < row; i += 2) {
                dst[i] = src[i + 1];
                dst[i + 1] = src[i];
            }
        } else {
            for (size_t i = 0; i < row; i += 3) {
                dst[i] = src[i + 2];
                dst[i + 1] = src[i + 1];
                dst[i + 2] = src[i];
            }
        }
    }
    Op.DataSize = int32_t(Op.Data.size());
    return true;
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
                                 RDXGetParameterCallback GetParameter, RDXSetParameterCallback, void* Context) {
    TOperation* op = Find(Handle);
    if (!op) return;
    op->Host = THostCallbacks{Read, PositionSet64, PositionGet, GetSize, Context};
    op->Progress = Progress;
    op->GetParameter = GetParameter;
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
    default: return nullptr; // no full size: what is delivered is the whole image
    }
}

RDX_EXPORT void RDX_SetInfo(RDXHandle, int32_t, const void*) {}

RDX_EXPORT int32_t RDX_ExecuteRead(RDXHandle Handle, int32_t ParamsOnly) {
    TOperation* op = Find(Handle);
    if (!op || !op->Host.Usable()) return 0;
    return Guarded(int32_t(0), [&] {
        TCallbackStream stream(op->Host);
        // The read is a load of the plug-in's own library, the search for a
        // preview and the decode alike: its meter holds their time and memory
        // to what the file pays for, and a refusal is a failed read. The
        // host's meter cannot see into this library.
        TRDLoadScope load;
        RDLoadInput(stream.GetSize());
        const std::string extra = Parameter(*op, "RAW_EXTRAPARAMS");
        const bool thumbnail = HasToken(extra, "-e");
        int width = 0, height = 0;
        if (thumbnail || !HasToken(extra, "-full")) {
            if (FindEmbeddedPreview(&stream, op->Data, width, height)) {
                op->Width = width;
                op->Height = height;
                op->PixelFormat = RDX_PF_ENCODED;
                op->DataSize = int32_t(op->Data.size());
                if (ParamsOnly) op->Data.clear();
                if (op->Progress) op->Progress(100, op->Host.Context);
                return int32_t(1);
            }
            if (thumbnail) return int32_t(0);
        }
        return int32_t(DecodeSensorData(*op, stream, ParamsOnly != 0) ? 1 : 0);
    });
}

RDX_EXPORT int32_t RDX_ExecuteTry(RDXHandle Handle) {
    TOperation* op = Find(Handle);
    if (!op || !op->Host.Usable()) return 0;
    return Guarded(int32_t(0), [&] {
        TCallbackStream stream(op->Host);
        TRDLoadScope load; // detection reads the file's structures as a load does
        RDLoadInput(stream.GetSize());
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
