// Drag and drop with other programs: the sink, the announcing windows, and the
// source calls handed to the display back end.

#include "platform/window/outsidedrag.h"

#include "platform/window/windowcore.h"
#include "platform/window/windowtest.h"

#include <algorithm>

namespace tess {

namespace wnd {
namespace {

IOutsideDropSink* GSink = nullptr;
std::vector<HWND> GAware; // windows that take drags

bool OnBackendThread() { return GBackendThread == CurrentThreadId(); }

} // namespace

IOutsideDropSink* OutsideDropSink() { return GSink; }

} // namespace wnd

void SetOutsideDropSink(IOutsideDropSink* Sink) { wnd::GSink = Sink; }

IOutsideDropSink* OutsideDropSinkForTests() { return wnd::GSink; }

void SetOutsideDropAware(HWND Wnd, bool Aware) {
    using namespace wnd;
    auto& list = GAware;
    list.erase(std::remove_if(list.begin(), list.end(), [&](HWND h) { return h == Wnd || Find(h) == nullptr; }),
               list.end());
    if (Aware) list.push_back(Wnd);
    TWnd* top = TopOf(Find(Wnd));
    if (top == nullptr || !top->Top || top->Top->Native == 0 || !OnBackendThread()) return;
    bool any = std::any_of(list.begin(), list.end(), [&](HWND h) { return TopOf(Find(h)) == top; });
    Backend().SetDropAware(*top, any);
}

bool OutsideDragBegin(HWND Source, const std::vector<std::string>& Types, IOutsideDragProvider* Provider) {
    using namespace wnd;
    TWnd* top = TopOf(Find(Source));
    if (top == nullptr || !top->Top || top->Top->Native == 0 || Provider == nullptr || !OnBackendThread()) return false;
    return Backend().DragBegin(*top, Types, Provider);
}

TOutsideAnswer OutsideDragMove(POINT Screen, DWORD Allowed, DWORD Wanted) {
    return wnd::Backend().DragMove(Screen, Allowed, Wanted);
}

DWORD OutsideDragDrop() { return wnd::Backend().DragDrop(); }

void OutsideDragEnd() { wnd::Backend().DragEnd(); }

} // namespace tess
