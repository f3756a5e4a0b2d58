#include "ui/controls/keychars.h"

#include "platform/window/messages.h"
#include "platform/window/window.h"

namespace tess {

namespace {
struct TKeyChars {
    int Vk;
    char Plain, Shifted;
};
// The back end's codes for the punctuation keys, and the keypad.
constexpr TKeyChars kKeys[] = {
    {VK_SPACE, ' ', ' '},   {0xBA, ';', ':'},  {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'},
    {0xBE, '.', '>'},       {0xBF, '/', '?'},  {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'},
    {0xDD, ']', '}'},       {0xDE, '\'', '"'}, {0x6A, '*', '*'}, {0x6B, '+', '+'}, {0x6D, '-', '-'},
    {VK_DECIMAL, '.', '.'}, {0x6F, '/', '/'},
};
constexpr char kShiftedDigits[] = ")!@#$%^&*(";
} // namespace

std::string KeyToChars(int VirtKey, bool Shift, bool CapsLock) {
    if (VirtKey >= 'A' && VirtKey <= 'Z') {
        bool upper = Shift != CapsLock;
        return std::string(1, char(upper ? VirtKey : VirtKey - 'A' + 'a'));
    }
    if (VirtKey >= '0' && VirtKey <= '9') return std::string(1, Shift ? kShiftedDigits[VirtKey - '0'] : char(VirtKey));
    if (VirtKey >= VK_NUMPAD0 && VirtKey <= VK_NUMPAD0 + 9) return std::string(1, char('0' + VirtKey - VK_NUMPAD0));
    for (const TKeyChars& k : kKeys)
        if (k.Vk == VirtKey) return std::string(1, Shift ? k.Shifted : k.Plain);
    return {};
}

std::string KeyToCharsNow(int VirtKey) {
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    return KeyToChars(VirtKey, shift, caps);
}

} // namespace tess
