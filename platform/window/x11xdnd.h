#pragma once
// The X drag-and-drop protocol (version 5) for the X11 back end, both sides:
// as a target it answers XdndEnter/Position/Leave/Drop sent to our windows and
// fetches the data from XdndSelection for the installed sink; as a source it
// owns XdndSelection, grabs the pointer and keyboard, and sends the messages
// to the other program's window under the pointer.
//
// It shares the back end's connection (the messages come to our windows), so
// Xlib types pass through as opaque values here: the display as a pointer, a
// window as a 64-bit number, an event as a pointer to the XEvent. It waits for
// a peer at most a few seconds and then counts it as refusing.

#include "platform/window/outsidedrag.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tess::wnd {

struct TXdndHost {
    void* Display = nullptr;
    uint64_t Root = 0;
    std::function<bool(uint64_t)> IsOurs;     // a window of our own
    std::function<uint64_t()> LastTime;       // the server time of the last input event
    std::function<void(int /*ms*/)> PumpOnce; // waits up to ms and handles what arrives
};

class TXdnd {
public:
    virtual ~TXdnd() = default;
    // True when the event belonged to the protocol and was handled.
    virtual bool Handle(void* XEvent) = 0;
    virtual void SetAware(uint64_t Window, bool Aware) = 0;
    virtual bool DragBegin(uint64_t Source, const std::vector<std::string>& Types, IOutsideDragProvider* Provider) = 0;
    virtual TOutsideAnswer DragMove(POINT Screen, DWORD Allowed, DWORD Wanted) = 0;
    virtual DWORD DragDrop() = 0;
    virtual void DragEnd() = 0;
};

std::unique_ptr<TXdnd> MakeXdnd(TXdndHost Host);

} // namespace tess::wnd
