#pragma once
// Cleanup that runs on every way out of a scope, by return or by exception:
//     TScopeGuard restore([&] { EnableAlign(); });
// Dismiss() cancels it (an undo that is only wanted on failure). On a normal
// exit an exception from the cleanup goes to the caller; while another
// exception unwinds the scope, one from the cleanup is dropped so that the
// first reaches the caller.

#include <exception>
#include <utility>

namespace tess {

template <class F>
class [[nodiscard]] TScopeGuard {
public:
    explicit TScopeGuard(F Cleanup) : FCleanup(std::move(Cleanup)), FUnwinding(std::uncaught_exceptions()) {}
    ~TScopeGuard() noexcept(false) {
        if (!FArmed) return;
        if (std::uncaught_exceptions() == FUnwinding) {
            FCleanup();
            return;
        }
        try {
            FCleanup();
        } catch (...) {
        }
    }
    TScopeGuard(const TScopeGuard&) = delete;
    TScopeGuard& operator=(const TScopeGuard&) = delete;
    void Dismiss() { FArmed = false; }

private:
    F FCleanup;
    int FUnwinding;
    bool FArmed = true;
};

} // namespace tess
