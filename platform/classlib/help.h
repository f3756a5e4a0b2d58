#pragma once
// Help: what WM_HELP carries, and the commands the application's help takes.
// F1 in a control sends WM_HELP up its window tree; at the top, the focused
// control's HelpContext (or the nearest parent's with one) goes to
// TApplication::HelpContext, which asks OnHelp and then the installed help
// system. Without a context, a handler or a help system nothing happens.

#include "platform/sys/wintypes.h"

#include <cstdint>

namespace tess {

inline constexpr int HELPINFO_WINDOW = 1;
inline constexpr WORD HELP_CONTEXT = 1;

struct HELPINFO {
    UINT cbSize = sizeof(HELPINFO);
    int iContextType = HELPINFO_WINDOW;
    int iCtrlId = 0;
    HWND hItemHandle = nullptr; // the window that had the focus
    uintptr_t dwContextId = 0;
    POINT MousePos{};
};

} // namespace tess
