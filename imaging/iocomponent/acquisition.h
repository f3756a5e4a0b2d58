#pragma once
// The acquisition objects of the input/output component, as they stand on a
// system with no scanner, camera or video service: TWAIN settings, the WIA
// wrapper with its event sink, and the DirectShow wrapper the view queries while
// it paints. Nothing here starts an acquisition or builds a graph: the TWAIN
// connection record stays empty, the WIA device manager is absent and the
// DirectShow graph never exists, so every query gives its idle answer.
//
// OLE initialisation is a process-wide counter (RDOleInitCount), raised by each
// WIA and DirectShow object and lowered when it goes. Nothing here raises.

#include "imaging/core/lists.h"
#include "platform/sys/object.h"
#include "platform/sys/stream.h"
#include "platform/sys/wintypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TRododUzIO;

// How many OLE initialisations are open.
int RDOleInitCount();

// The shared TWAIN connection: the source manager's entry, a second value and
// the proxy window. Always empty here.
struct TRDTWainConnection {
    void* SourceManagerEntry = nullptr;
    intptr_t Value = 0;
    HWND ProxyWindow = nullptr;
};

// Appends "date time : Text" to the file RDTWainLogFileName names; nothing
// without a name.
void RDTWLog(const std::string& Text);
// Destroys the proxy window and unloads the source manager the record names,
// logging each step.
void RDTWShutdown(TRDTWainConnection& Connection, HWND Window);

class TRDTWainParams : public TObject {
public:
    explicit TRDTWainParams(TRododUzIO* AIO);
    ~TRDTWainParams() override;
    TRDTWainParams(const TRDTWainParams&) = delete;
    TRDTWainParams& operator=(const TRDTWainParams&) = delete;
    void Reset();

    TRododUzIO* IO; // the owner; not owned
    std::vector<std::unique_ptr<uint8_t[]>> Blocks;
    TMemoryStream Stream;
    std::array<TRDDoubleList, 8> DoubleLists;
    std::array<TRDIntegerList, 4> IntegerLists;
    double Gamma = 2.2, Contrast = -1.0, Brightness = -1.0;
    std::array<std::string, 5> Texts;
    TRDTWainConnection Connection;
};

// A WIA event identifier, laid out as a GUID.
struct TRDWiaEventId {
    uint32_t Data1;
    uint16_t Data2, Data3;
    uint8_t Data4[8];
    friend bool operator==(const TRDWiaEventId&, const TRDWiaEventId&) = default;
};
extern const TRDWiaEventId WIA_EVENT_TREE_UPDATED, WIA_EVENT_ITEM_CREATED, WIA_EVENT_ITEM_DELETED;

enum TRDWiaEventKind : uint8_t { rdwiaNone = 0, rdwiaTreeUpdated = 1, rdwiaItemCreated = 2, rdwiaItemDeleted = 3 };

class TRDWia;

// The event sink WIA would call.
class TWiaEventCallBack {
public:
    explicit TWiaEventCallBack(TRDWia* AWia) : Wia(AWia) {}
    // Stores the kind of a registered event and fires the wrapper's event;
    // other identifiers are ignored. Always 0 (success).
    int32_t ImageEventCallback(const TRDWiaEventId& EventId);
    TRDWia* Wia; // not owned; may be null
};

class TRDWia : public TObject {
public:
    explicit TRDWia(TRododUzIO* AIO);
    ~TRDWia() override;
    TRDWia(const TRDWia&) = delete;
    TRDWia& operator=(const TRDWia&) = delete;
    // No device manager exists here, so no event is ever registered.
    bool HasDeviceManager() const { return false; }

    TRododUzIO* IO; // the owner; not owned
    std::function<void(TObject* Sender)> Callback;
    std::function<void(TObject* Sender)> OnEvent;
    TRDWiaEventKind EventKind = rdwiaNone;
    std::array<bool, 2> Flags{true, false}; // kept for acquisition code this system has not
};

class TRDDirectShow : public TObject {
public:
    TRDDirectShow();
    ~TRDDirectShow() override;
    TRDDirectShow(const TRDDirectShow&) = delete;
    TRDDirectShow& operator=(const TRDDirectShow&) = delete;

    void Disconnect() {}
    bool GetConnected() const { return false; }
    // 0 stopped, 1 paused, 2 running: no media control, so stopped.
    uint8_t GetState() const { return 0; }
    void SetNotifyWindow(HWND Window, uint32_t NewFrame, uint32_t Event);
    // No video renderer: these leave everything as it is.
    void SetVideoPosition(const RECT&, const RECT&) {}
    void GetVideoSize(int&, int&) {}
    void RepaintVideo(HWND, HDC) {}

    bool RenderVideo = false;
    bool AcceptNextFrame = true;
    int32_t Tolerance = -1;
    HWND NotifyWindow = nullptr;
    uint32_t NewFrameMessage = 0, EventMessage = 0;
};

} // namespace tess
