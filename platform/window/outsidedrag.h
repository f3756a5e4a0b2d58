#pragma once
// Drag and drop with other programs: what the display back end offers the drag
// code above it. On X11 this is the X drag-and-drop protocol (version 5); the
// headless back end has no other programs, so every drag stays in process.
//
// Target side: windows announced with SetOutsideDropAware take drags from
// other programs; the back end reports them to the one sink installed with
// SetOutsideDropSink (borrowed, on the window thread). Source side: while one
// of our drags runs, OutsideDragBegin..OutsideDragEnd own the drag selection
// and hold the pointer and keyboard; OutsideDragMove tells whether a window of
// another program is under the pointer and what it last answered. Nothing
// raises: a peer that does not answer in time counts as refusing.

#include "platform/sys/wintypes.h"

#include <string>
#include <vector>

namespace tess {

// What a drop does with the data (bits, as the drag interfaces use them).
constexpr DWORD DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4;

// Data types as other programs name them.
inline constexpr const char* kMimeTextUtf8 = "text/plain;charset=utf-8";
inline constexpr const char* kMimeUtf8String = "UTF8_STRING";
inline constexpr const char* kMimeText = "text/plain";
inline constexpr const char* kMimeUriList = "text/uri-list";

// The data of another program's drag, fetched on demand.
class IOutsideDragData {
public:
    virtual const std::vector<std::string>& Types() const = 0;
    // Asks the other program; false when it refuses or does not answer.
    virtual bool Fetch(const std::string& Type, std::string& Out) = 0;

protected:
    ~IOutsideDragData() = default;
};

// Takes drags from other programs. Keys hold MK_* flags; the answer is the
// effect the drop would have, one of Allowed or DROPEFFECT_NONE.
class IOutsideDropSink {
public:
    virtual DWORD Over(IOutsideDragData& Data, POINT Screen, DWORD Keys, DWORD Allowed) = 0;
    virtual void Leave() = 0;
    virtual DWORD Drop(IOutsideDragData& Data, POINT Screen, DWORD Keys, DWORD Allowed) = 0;

protected:
    ~IOutsideDropSink() = default;
};

void SetOutsideDropSink(IOutsideDropSink* Sink);
// Announces (or withdraws) that the window takes drags; its top-level window
// carries the announcement while any window in it does.
void SetOutsideDropAware(HWND Wnd, bool Aware);

// Serves the data of our drag to another program.
class IOutsideDragProvider {
public:
    virtual bool Provide(const std::string& Type, std::string& Out) = 0;

protected:
    ~IOutsideDragProvider() = default;
};

enum class TOutsideWhere {
    Ours,    // one of our windows, or no display: the drag stays in process
    Foreign, // a window of another program that takes drags
    Other,   // a window of another program that takes none
};

struct TOutsideAnswer {
    TOutsideWhere Where = TOutsideWhere::Ours;
    DWORD Effect = DROPEFFECT_NONE; // what the other program last answered
};

// Starts the outside side of a drag begun in Source (a window of ours);
// false when there is no display to drag to.
bool OutsideDragBegin(HWND Source, const std::vector<std::string>& Types, IOutsideDragProvider* Provider);
// The pointer is at Screen; Wanted is the effect the keys ask for.
TOutsideAnswer OutsideDragMove(POINT Screen, DWORD Allowed, DWORD Wanted);
// Drops on the other program's window under the pointer; the effect it performed.
DWORD OutsideDragDrop();
// Leaves any window of another program, lets go of the pointer and keyboard.
void OutsideDragEnd();

} // namespace tess
