#include "imaging/iocomponent/extplugins.h"

#include "imaging/iocomponent/iostartup.h"
#include "platform/kernel/library.h"
#include "platform/kernel/sync.h"
#include "platform/sys/sysutils.h"

#include <mutex>
#include <vector>

namespace tess {

namespace {

constexpr int32_t kFirstPluginType = 4096;
// A plug-in reporting more formats than this is taken at its word only this far:
// each format is one more load of the module.
constexpr int32_t kMaxFormatsPerPlugin = 256;

// RDIOPluginList: records in registration order. Reads on IO threads look
// records up while the window thread may load another plug-in.
std::mutex ListLock;
std::vector<std::unique_ptr<TRDIOPlugin>> PluginList;

int32_t Int32At(const void* Value) { return Value ? *static_cast<const int32_t*>(Value) : 0; }

std::string TextAt(const void* Value) { return Value ? std::string(static_cast<const char*>(Value)) : std::string(); }

// Fills the record's entries; false when one of the nine is missing.
bool LookUpEntries(TRDIOPlugin& P) {
    HMODULE m = P.Module;
    P.ExecuteRead = GetProcAddressAs<RDXExecuteReadProc>(m, "RDX_ExecuteRead");
    P.ExecuteWrite = GetProcAddressAs<RDXExecuteWriteProc>(m, "RDX_ExecuteWrite");
    P.ExecuteTry = GetProcAddressAs<RDXExecuteTryProc>(m, "RDX_ExecuteTry");
    P.AddParameter = GetProcAddressAs<RDXAddParameterProc>(m, "RDX_AddParameter");
    P.SetCallBacks = GetProcAddressAs<RDXSetCallBacksProc>(m, "RDX_SetCallBacks");
    P.Initialize = GetProcAddressAs<RDXInitializeProc>(m, "RDX_Initialize");
    P.Finalize = GetProcAddressAs<RDXFinalizeProc>(m, "RDX_Finalize");
    P.GetInfo = GetProcAddressAs<RDXGetInfoProc>(m, "RDX_GetInfo");
    P.SetInfo = GetProcAddressAs<RDXSetInfoProc>(m, "RDX_SetInfo");
    return P.ExecuteRead && P.ExecuteWrite && P.ExecuteTry && P.AddParameter && P.SetCallBacks && P.Initialize &&
           P.Finalize && P.GetInfo && P.SetInfo;
}

// The registry row of a format, from what its plug-in reports.
std::unique_ptr<TRDFileFormatInfo> MakeRow(TRDIOPlugin& P, RDXHandle Handle) {
    auto row = std::make_unique<TRDFileFormatInfo>();
    row->FileType = P.FileType;
    row->Description = TextAt(P.GetInfo(Handle, RDX_INFO_DESCRIPTION));
    row->Extensions = TextAt(P.GetInfo(Handle, RDX_INFO_EXTENSIONS));
    row->BuiltIn = false;
    row->DialogPages = 0;
    P.Capabilities = Int32At(P.GetInfo(Handle, RDX_INFO_CAPABILITIES));
    if (P.Capabilities & RDX_CAP_READ) {
        row->ReadRoutine = RDIOPluginRead;
        row->TryRoutine = RDIOPluginTry;
    }
    if (P.Capabilities & RDX_CAP_WRITE) row->WriteRoutine = RDIOPluginWrite;
    return row;
}

void Log(const std::string& Msg) { RDDebugLog("plug-in: " + Msg); }

} // namespace

TRDIOPlugin::TRDIOPlugin() = default;

TRDIOPlugin::~TRDIOPlugin() {
    if (Module) FreeLibrary(Module);
}

bool RDIOPluginIsLoaded(const std::string& FileName) {
    std::string name = ExtractFileName(FileName);
    std::lock_guard<std::mutex> hold(ListLock);
    for (auto& p : PluginList)
        if (ExtractFileName(p->FileName) == name) return true;
    return false;
}

int32_t RDIOPluginLoad(const std::string& FileName) {
    if (RDIOPluginIsLoaded(FileName)) return 0;
    int32_t last = 0;
    for (int32_t index = 0; index < kMaxFormatsPerPlugin;) {
        auto p = std::make_unique<TRDIOPlugin>();
        p->Module = LoadLibrary(FileName);
        if (!p->Module) {
            Log("cannot load " + FileName + ": " + GetLibraryError());
            break;
        }
        p->CCall = GetProcAddress(p->Module, "RDX_UseCDECL") != nullptr;
        if (!LookUpEntries(*p)) {
            Log(FileName + " lacks an RDX_ export");
            break;
        }
        RDXHandle handle = p->Initialize(index);
        if (handle == 0) {
            Log(FileName + " gave no handle for format " + std::to_string(index));
            break;
        }
        int32_t count = Int32At(p->GetInfo(handle, RDX_INFO_FORMATCOUNT));
        p->FileName = FileName;
        p->FormatIndex = index;
        std::unique_ptr<TRDFileFormatInfo> row;
        {
            std::lock_guard<std::mutex> hold(ListLock);
            p->FileType = kFirstPluginType + int32_t(PluginList.size());
            row = MakeRow(*p, handle);
            p->Finalize(handle);
            if (!(p->Capabilities & RDX_CAP_THREADSAFE)) p->Lock = std::make_unique<TCriticalSection>();
            last = p->FileType;
            PluginList.push_back(std::move(p));
        }
        RDFormatRegistryAdd(std::move(row));
        ++index;
        // A count below one ends the load after the first format.
        if (index >= count) break;
    }
    return last;
}

TRDIOPlugin* RDIOPluginFind(int32_t FileType) {
    std::lock_guard<std::mutex> hold(ListLock);
    for (auto& p : PluginList)
        if (p->FileType == FileType) return p.get();
    return nullptr;
}

int RDIOPluginCount() {
    std::lock_guard<std::mutex> hold(ListLock);
    return int(PluginList.size());
}

void RDIOPluginsUnload() {
    std::vector<std::unique_ptr<TRDIOPlugin>> records;
    {
        std::lock_guard<std::mutex> hold(ListLock);
        records.swap(PluginList);
    }
    for (auto& p : records) {
        RDFormatRegistryRemove(p->FileType);
        p.reset();
    }
}

} // namespace tess
