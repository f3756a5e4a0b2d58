#pragma once
// Where a test's named shared objects live: the system's folder as this
// machine has it, or a private folder of the user's, as where the system's
// cannot be used. Each test gets its own configuration folder, never the real
// one of whoever runs the tests.

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/stat.h>

namespace tess::test {

enum class TWhere { System, Fallback };

class SharedPlaces : public ::testing::TestWithParam<TWhere> {
protected:
    TempDir Root;
    ScopedEnvironment Config{"XDG_CONFIG_HOME", Root / "config"};
    std::optional<ScopedEnvironment> Shm, Run;

    void SetUp() override {
        if (GetParam() == TWhere::Fallback) {
            Shm.emplace("TESS_SHM_DIR", Root / "no such folder");
            ASSERT_EQ(mkdir((Root / "run").c_str(), 0700), 0);
            Run.emplace("XDG_RUNTIME_DIR", Root / "run");
        } else {
            Run.emplace("XDG_RUNTIME_DIR", "");
        }
    }
};

inline std::string WhereName(const ::testing::TestParamInfo<TWhere>& Info) {
    return Info.param == TWhere::System ? "SystemFolder" : "PrivateFolder";
}

} // namespace tess::test
