#pragma once
// The state a standard window class keeps per window, found by handle. Shared
// pointers, so a window destroyed by a handler of its own message keeps its
// state until that message is done.

#include "platform/sys/wintypes.h"

#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_map>

namespace tess {

// What every standard class keeps for a window: its handle, and whether the
// window is gone. A handler that called out (a notification to the parent)
// tests Gone before it touches the window again: the parent may have destroyed
// the window meanwhile.
struct TWindowState {
    HWND Wnd = nullptr;
    bool Gone = false;
};

template <typename T>
class TWindowStates {
    static_assert(std::is_base_of_v<TWindowState, T>);

public:
    std::shared_ptr<T> Find(HWND Wnd) const {
        std::lock_guard<std::mutex> g(FLock);
        auto it = FMap.find(Wnd);
        return it == FMap.end() ? nullptr : it->second;
    }
    void Add(HWND Wnd, std::shared_ptr<T> State) {
        std::lock_guard<std::mutex> g(FLock);
        FMap[Wnd] = std::move(State);
    }
    // The state taken out and marked Gone (null when there was none); the
    // caller lets it go outside the lock.
    std::shared_ptr<T> Remove(HWND Wnd) {
        std::lock_guard<std::mutex> g(FLock);
        auto it = FMap.find(Wnd);
        if (it == FMap.end()) return nullptr;
        std::shared_ptr<T> gone = std::move(it->second);
        FMap.erase(it);
        gone->Gone = true;
        return gone;
    }
    template <typename Pred>
    T* FindIf(Pred Test) const {
        std::lock_guard<std::mutex> g(FLock);
        for (auto& [wnd, state] : FMap)
            if (Test(*state)) return state.get();
        return nullptr;
    }

private:
    mutable std::mutex FLock;
    std::unordered_map<HWND, std::shared_ptr<T>> FMap;
};

} // namespace tess
