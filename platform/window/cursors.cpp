// Cursors: the system's own shapes and named pictures registered by the program
// (our own cursor resources). The back end turns a handle into a display cursor.

#include "platform/window/windowinternal.h"

#include <algorithm>
#include <strings.h>

namespace tess {
namespace wnd {
namespace {

std::mutex GCursorLock;
std::vector<TCursorInfo> GCursors; // handle = index + 1
std::vector<std::string> GCursorNames;
HCURSOR GCurrent = nullptr;
thread_local HWND TCursorTop = nullptr;

HCURSOR HandleOf(size_t Index) { return reinterpret_cast<HCURSOR>(uintptr_t(Index + 1)); }

HCURSOR FindOrAddSystem(uintptr_t Id) {
    std::lock_guard<std::mutex> g(GCursorLock);
    for (size_t i = 0; i < GCursors.size(); ++i)
        if (GCursors[i].SystemId == Id) return HandleOf(i);
    TCursorInfo c;
    c.SystemId = Id;
    c.Width = c.Height = 32;
    GCursors.push_back(c);
    GCursorNames.push_back({});
    return HandleOf(GCursors.size() - 1);
}

bool IsSystemId(uintptr_t Id) {
    switch (Id) {
    case IDC_ARROW:
    case IDC_IBEAM:
    case IDC_WAIT:
    case IDC_CROSS:
    case IDC_UPARROW:
    case IDC_SIZENWSE:
    case IDC_SIZENESW:
    case IDC_SIZEWE:
    case IDC_SIZENS:
    case IDC_SIZEALL:
    case IDC_NO:
    case IDC_HAND:
    case IDC_APPSTARTING:
    case IDC_HELP: return true;
    default: return false;
    }
}

} // namespace

bool GetCursorInfo(HCURSOR Cursor, TCursorInfo& Out) {
    auto v = reinterpret_cast<uintptr_t>(Cursor);
    std::lock_guard<std::mutex> g(GCursorLock);
    if (v == 0 || v > GCursors.size()) return false;
    Out = GCursors[v - 1];
    return true;
}

HWND CursorTopWindow() { return TCursorTop; }

} // namespace wnd

using namespace wnd;

HCURSOR LoadCursor(HINSTANCE, uintptr_t Id) {
    if (IsSystemId(Id)) return FindOrAddSystem(Id);
    // A numbered resource of our own is registered under its number.
    return LoadCursor(nullptr, std::to_string(Id).c_str());
}

HCURSOR LoadCursor(HINSTANCE, const char* Name) {
    if (Name == nullptr) return nullptr;
    std::lock_guard<std::mutex> g(GCursorLock);
    for (size_t i = 0; i < GCursorNames.size(); ++i)
        if (!GCursorNames[i].empty() && strcasecmp(GCursorNames[i].c_str(), Name) == 0) return HandleOf(i);
    return nullptr;
}

HCURSOR RegisterCursorResource(const std::string& Name, int Width, int Height, const uint8_t* Pixels, int HotX,
                               int HotY) {
    if (Name.empty() || Width <= 0 || Height <= 0 || Pixels == nullptr) return nullptr;
    TCursorInfo c;
    c.Width = Width;
    c.Height = Height;
    c.HotX = std::clamp(HotX, 0, Width - 1);
    c.HotY = std::clamp(HotY, 0, Height - 1);
    c.Pixels.assign(Pixels, Pixels + size_t(Width) * size_t(Height));
    std::lock_guard<std::mutex> g(GCursorLock);
    for (size_t i = 0; i < GCursorNames.size(); ++i)
        if (strcasecmp(GCursorNames[i].c_str(), Name.c_str()) == 0) {
            GCursors[i] = c;
            return HandleOf(i);
        }
    GCursors.push_back(c);
    GCursorNames.push_back(Name);
    return HandleOf(GCursors.size() - 1);
}

bool DestroyCursor(HCURSOR) { return true; } // cursors live as long as the program

HCURSOR SetCursor(HCURSOR Cursor) {
    HCURSOR old;
    {
        std::lock_guard<std::mutex> g(GCursorLock);
        old = GCurrent;
        GCurrent = Cursor;
    }
    if (old == Cursor) return old;
    // It takes effect at once on the window under the pointer, even while
    // the program stays busy: one flush for every window.
    bool any = false;
    for (HWND h : TopLevelWindows()) {
        TWnd* W = Find(h);
        if (W != nullptr && W->Top && W->Top->Native != 0 && W->Queue->ThreadId == CurrentThreadId()) {
            Backend().SetCursor(*W, Cursor);
            any = true;
        }
    }
    if (any) Backend().Flush();
    return old;
}

HCURSOR GetCursor() {
    std::lock_guard<std::mutex> g(GCursorLock);
    return GCurrent;
}

} // namespace tess
