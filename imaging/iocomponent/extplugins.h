#pragma once
// External IO plug-ins: shared objects offering the interface of
// imaging/iocomponent/rdxplugin.h. Loading one turns each of its formats into a row of
// the format registry, with a file type from 4096 up, whose read, try and
// write routines call into the plug-in. The records are library-wide and live
// until RDIOPluginsUnload (the IO unit's shut-down), which removes their rows
// and unloads the modules.
//
// Calls into a format that is not thread-safe run one at a time, under that
// format's lock (recursive, so a detection run during a read of the same
// format on the same thread goes through). A plug-in that returns rows that do
// not fit the bytes it reports, or an unknown pixel format, fails the read
// through the aborting flag; an exception raised inside a host callback comes
// out of the routine after the plug-in has returned and been finalised.

#include "imaging/io/formatregistry.h"
#include "imaging/iocomponent/rdxplugin.h"
#include "platform/sys/wintypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tess {

class TCriticalSection;

// One registered format of a plug-in.
struct TRDIOPlugin {
    TRDIOPlugin();
    ~TRDIOPlugin(); // frees the module
    TRDIOPlugin(const TRDIOPlugin&) = delete;
    TRDIOPlugin& operator=(const TRDIOPlugin&) = delete;

    HMODULE Module = nullptr; // this format's own load of the shared object
    RDXExecuteReadProc ExecuteRead = nullptr;
    RDXExecuteWriteProc ExecuteWrite = nullptr;
    RDXExecuteTryProc ExecuteTry = nullptr;
    RDXAddParameterProc AddParameter = nullptr;
    RDXSetCallBacksProc SetCallBacks = nullptr;
    RDXInitializeProc Initialize = nullptr;
    RDXFinalizeProc Finalize = nullptr;
    RDXGetInfoProc GetInfo = nullptr;
    RDXSetInfoProc SetInfo = nullptr;
    int32_t FileType = 0;
    std::unique_ptr<TCriticalSection> Lock; // absent for a thread-safe format
    int32_t Capabilities = 0;
    int32_t FormatIndex = 0;
    std::string FileName; // as given to the load
    bool CCall = false;   // the plug-in exports RDX_UseCDECL
};

// The base name of the production RAW plug-in: a thumbnail request through it
// asks for its embedded preview ("-e").
inline constexpr const char* RDRawPluginName = "dcrawlib.so";

// Registers every format of the plug-in; the file type of the last one, 0 when
// none was (the plug-in is already loaded, cannot be loaded, or lacks an export).
int32_t RDIOPluginLoad(const std::string& FileName);
// True when a registered format came from a file of the same base name (case
// counts, folders do not).
bool RDIOPluginIsLoaded(const std::string& FileName);
TRDIOPlugin* RDIOPluginFind(int32_t FileType);
int RDIOPluginCount();

// The registry routines of plug-in formats.
void RDIOPluginRead(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                    bool ParamsOnly);
bool RDIOPluginTry(TStream* Stream, int32_t FileType);
void RDIOPluginWrite(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress);

// The host's EXIF read for a plug-in that asks for it: the TIFF structure at
// the stream's position (every directory, the thumbnail too) into Params, the
// position restored. The formats' reader stands above this unit, so the
// library's start-up hands it in (RDConnectUnits); null: no EXIF is read.
extern bool (*RDIOPluginEXIFReader)(TStream* Stream, TIOParamsVals& Params);

// Removes every plug-in's row, frees the records and unloads the modules.
void RDIOPluginsUnload();

// Why the last plug-in read or write on this thread set the aborting flag
// (empty when it did not); for the debug log and the tests.
const std::string& RDIOPluginLastFailure();

} // namespace tess
