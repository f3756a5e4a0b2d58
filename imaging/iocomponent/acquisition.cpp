#include "imaging/iocomponent/acquisition.h"

#include "imaging/iocomponent/iostartup.h"

#include <atomic>
#include <ctime>
#include <fstream>

namespace tess {

namespace {

std::atomic<int> gOleInits{0};

void OleInitialize() { ++gOleInits; }
void OleUninitialize() { --gOleInits; }

} // namespace

// The identifiers WIA gives these events.
const TRDWiaEventId WIA_EVENT_TREE_UPDATED = {
    0xC9859B91, 0x4AB2, 0x4CD6, {0xA1, 0xFC, 0x58, 0x2E, 0xEC, 0x55, 0xE5, 0x85}};
const TRDWiaEventId WIA_EVENT_ITEM_CREATED = {
    0x4C8F4EF5, 0xE14F, 0x11D2, {0xB3, 0x26, 0x00, 0xC0, 0x4F, 0x68, 0xCE, 0x61}};
const TRDWiaEventId WIA_EVENT_ITEM_DELETED = {
    0x1D22A559, 0xE14F, 0x11D2, {0xB3, 0x26, 0x00, 0xC0, 0x4F, 0x68, 0xCE, 0x61}};

int RDOleInitCount() { return gOleInits.load(); }

void RDTWLog(const std::string& Text) {
    if (RDTWainLogFileName.empty()) return;
    std::ofstream log(RDTWainLogFileName, std::ios::app);
    const std::time_t t = std::time(nullptr);
    std::tm l{};
    localtime_r(&t, &l);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%x %X", &l);
    log << stamp << " : " << Text << '\n';
    log.flush();
}

void RDTWShutdown(TRDTWainConnection& Connection, HWND) {
    if (Connection.ProxyWindow) {
        RDTWLog("DestroyProxyWindow");
        Connection.ProxyWindow = nullptr; // no proxy window is ever made here
        RDTWLog("  DestroyProxyWindow : destroyed");
    }
    if (Connection.SourceManagerEntry) {
        RDTWLog("RDTW_UnloadSourceManager");
        Connection.SourceManagerEntry = nullptr; // no source manager is ever loaded here
        RDTWLog("  RDTW_UnloadSourceManager : Unload OK");
    }
}

TRDTWainParams::TRDTWainParams(TRododUzIO* AIO) : IO(AIO) { Reset(); }

TRDTWainParams::~TRDTWainParams() {
    RDTWShutdown(Connection, nullptr);
    Reset();
}

void TRDTWainParams::Reset() {
    Blocks.clear();
    for (auto& l : DoubleLists) l.Clear();
    for (auto& l : IntegerLists) l.Clear();
    Stream.Clear();
    for (auto& t : Texts) t.clear();
    Gamma = 2.2;
    Contrast = Brightness = -1.0;
}

int32_t TWiaEventCallBack::ImageEventCallback(const TRDWiaEventId& EventId) {
    if (!Wia) return 0;
    TRDWiaEventKind kind = rdwiaNone;
    if (EventId == WIA_EVENT_TREE_UPDATED) kind = rdwiaTreeUpdated;
    if (EventId == WIA_EVENT_ITEM_CREATED) kind = rdwiaItemCreated;
    if (EventId == WIA_EVENT_ITEM_DELETED) kind = rdwiaItemDeleted;
    if (kind == rdwiaNone) return 0;
    Wia->EventKind = kind;
    if (Wia->OnEvent) Wia->OnEvent(Wia);
    return 0;
}

TRDWia::TRDWia(TRododUzIO* AIO) : IO(AIO) { OleInitialize(); }

TRDWia::~TRDWia() { OleUninitialize(); }

TRDDirectShow::TRDDirectShow() { OleInitialize(); }

TRDDirectShow::~TRDDirectShow() {
    Disconnect();
    OleUninitialize();
}

void TRDDirectShow::SetNotifyWindow(HWND Window, uint32_t NewFrame, uint32_t Event) {
    NotifyWindow = Window;
    NewFrameMessage = NewFrame;
    EventMessage = Event;
}

} // namespace tess
