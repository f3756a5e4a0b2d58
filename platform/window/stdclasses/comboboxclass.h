#pragma once
// The standard combo box window class ("COMBOBOX") and its drop-down list
// ("ComboLBox"). The items live in the list; the field shows the selection (a
// child "EDIT" window for CBS_DROPDOWN and CBS_SIMPLE). CBS_DROPDOWN and
// CBS_DROPDOWNLIST open the list as a pop-up that takes no activation; CBS_SIMPLE
// keeps it as a child below the field. User changes reach the parent through
// WM_COMMAND (CBN_*).

#include "platform/sys/wintypes.h"
#include "platform/window/window.h"

namespace tess {

// Register the combo box and its drop-down list; the window tree calls them
// through the standard class table on each class's first use.
void RegisterComboBoxClass();
void RegisterComboLBoxClass();

// Rows the drop-down shows at most (the newer common-controls messages).
enum : UINT { CB_SETMINVISIBLE = 0x1701, CB_GETMINVISIBLE = 0x1702 };

// The parts of a combo box (lParam of CB_GETCOMBOBOXINFO).
enum : UINT { CB_GETCOMBOBOXINFO = 0x0164 };
struct COMBOBOXINFO {
    DWORD cbSize = sizeof(COMBOBOXINFO);
    RECT rcItem;   // the field's content
    RECT rcButton; // the drop button (empty for CBS_SIMPLE)
    DWORD stateButton = 0;
    HWND hwndCombo = nullptr;
    HWND hwndItem = nullptr; // the field's edit, if any
    HWND hwndList = nullptr;
};

// To the combo from its field's edit, before the edit acts on a key message
// (lParam = TComboEditKey*): non-zero when the combo's owner took the key, so a
// control over the combo sees the keys typed into its field.
enum : UINT { CBX_EDITKEY = 0x0173 };
struct TComboEditKey {
    UINT Msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Width of the drop button strip inside the sunken edge.
int ComboButtonWidth();

} // namespace tess
