#pragma once
// The characters a virtual key produces with a shift state, from the key codes
// the window system's back end assigns (letters, digits, the keypad and the
// punctuation keys of the US layout it maps). Keys without characters give "".
// Used where a control needs the character of a key-down before its WM_CHAR.

#include <string>

namespace tess {

std::string KeyToChars(int VirtKey, bool Shift, bool CapsLock);
// With the keyboard state the window system reports now.
std::string KeyToCharsNow(int VirtKey);

} // namespace tess
