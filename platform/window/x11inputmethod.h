#pragma once
// The X back end's input methods (see inputmethod.h): one input context per
// top-level window, made for the method the focused window chose, and the
// text a method composed. Xlib types stay in the .cpp files.

#include "platform/sys/wintypes.h"

#include <cstdint>
#include <memory>
#include <string>

struct _XDisplay;
union _XEvent;

namespace tess::wnd {

class TXInputMethods {
public:
    explicit TXInputMethods(_XDisplay* Display);
    ~TXInputMethods();
    TXInputMethods(const TXInputMethods&) = delete;
    TXInputMethods& operator=(const TXInputMethods&) = delete;

    // Offers a key event of a top-level window to the focused window's method;
    // true when the method took it (nothing more is to be done with it).
    bool Filter(_XEvent& Event, HWND Focus);
    // The text a key press the method left typed through it, in UTF-8; false
    // when no method was in use for it.
    bool LookupText(_XEvent& Event, HWND Focus, std::string& Utf8);
    void FocusChanged(uint64_t Window, bool In);
    void WindowGone(uint64_t Window);

private:
    struct TImpl;
    std::unique_ptr<TImpl> F;
};

} // namespace tess::wnd
