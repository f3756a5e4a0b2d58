#pragma once
// Input methods: which X input method a window's keys go through while it has
// the focus. A window that is not open to one gets every key as it stands (no
// dead keys, no composing); an open one composes through the method named
// ("none" is Xlib's own method, which composes with dead keys and the Compose
// key by the locale's table; empty is the session's choice, from XMODIFIERS).
// Text an input method makes arrives as WM_KEYDOWN VK_PROCESSKEY followed by
// one WM_CHAR per character. Window thread only; headless there is no method
// and the choice is only kept.

#include "platform/window/window.h"

#include <string>

namespace tess {

struct TInputMethodChoice {
    bool Open = true;
    std::string Name;
};

void SetWindowInputMethod(HWND hWnd, const TInputMethodChoice& Choice);
// The window's choice; open to the session's method when none was made.
TInputMethodChoice GetWindowInputMethod(HWND hWnd);
// The name of the X input method the last key went through ("" when none was open).
std::string ActiveInputMethodName();

} // namespace tess
