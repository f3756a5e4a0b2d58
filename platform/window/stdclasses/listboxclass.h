#pragma once
// The standard list box window class ("LISTBOX"): a column of rows with one or
// several selected, drawn by the class or by the parent (owner draw), scrolled
// with the window's vertical scroll bar, driven by LB_* messages and telling the
// parent of user changes through WM_COMMAND (LBN_*) when it has LBS_NOTIFY.

#include "platform/sys/wintypes.h"
#include "platform/window/window.h"

#include <string>

namespace tess {

// Registers the class; the window tree calls it through the standard class
// table on the class's first use.
void RegisterListBoxClass();

// How a sorted list box orders its strings: without regard to ASCII case, then
// byte-wise. Lists kept before a window exists sort with it too.
int CompareListBoxText(const std::string& A, const std::string& B);

// The list procedure, shared with the combo box's drop-down list.
LRESULT ListBoxWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// Private messages between a combo box and its list.
enum : UINT {
    // To the list: wParam = the combo window (a "ComboLBox" gets it as its
    // creation parameter). The list then draws and measures on the combo's
    // behalf and reports to it instead of its parent.
    LBX_SETCOMBO = 0x01F0,
    // To the combo, from its list: the list's selection moved (wParam = index).
    CBX_LISTSELCHANGE = 0x0170,
    // To the combo, from its list: the user picked a row (wParam = index).
    CBX_LISTCHOOSE = 0x0171,
    // To the combo, from its list: a press outside it ends the drop-down.
    CBX_LISTCANCEL = 0x0172,
};

} // namespace tess
