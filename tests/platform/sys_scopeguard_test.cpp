#include "platform/sys/scopeguard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace tess;

namespace {

TEST(ScopeGuard, RunsOnEveryWayOutUnlessDismissed) {
    int runs = 0;
    {
        TScopeGuard g([&] { ++runs; });
    }
    EXPECT_EQ(runs, 1);
    EXPECT_THROW(
        {
            TScopeGuard g([&] { ++runs; });
            throw std::runtime_error("first");
        },
        std::runtime_error);
    EXPECT_EQ(runs, 2);
    {
        TScopeGuard g([&] { ++runs; });
        g.Dismiss();
    }
    EXPECT_EQ(runs, 2);
}

TEST(ScopeGuard, TheFirstExceptionWinsOverOneFromTheCleanup) {
    // On a normal exit the cleanup's exception reaches the caller.
    EXPECT_THROW({ TScopeGuard g([] { throw std::runtime_error("cleanup"); }); }, std::runtime_error);
    // While unwinding, it is dropped and the first one arrives.
    try {
        TScopeGuard g([] { throw std::runtime_error("cleanup"); });
        throw std::logic_error("first");
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()), "first");
    } catch (...) {
        ADD_FAILURE() << "the cleanup's exception replaced the first";
    }
}

} // namespace
