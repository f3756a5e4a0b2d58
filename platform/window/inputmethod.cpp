#include "platform/window/inputmethod.h"

#include "platform/window/windowinternal.h"

#include <unordered_map>

namespace tess {
namespace {

std::unordered_map<HWND, TInputMethodChoice>& Choices() {
    static std::unordered_map<HWND, TInputMethodChoice> choices;
    return choices;
}

} // namespace

namespace wnd {
std::string GActiveInputMethod;
}

void SetWindowInputMethod(HWND hWnd, const TInputMethodChoice& Choice) {
    if (hWnd == nullptr) return;
    // Only choices that differ from the default are kept, so closed windows leave little behind.
    if (Choice.Open && Choice.Name.empty()) Choices().erase(hWnd);
    else Choices()[hWnd] = Choice;
}

TInputMethodChoice GetWindowInputMethod(HWND hWnd) {
    auto it = Choices().find(hWnd);
    return it != Choices().end() ? it->second : TInputMethodChoice{};
}

std::string ActiveInputMethodName() { return wnd::GActiveInputMethod; }

} // namespace tess
