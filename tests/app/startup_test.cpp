// What the program file asks the dynamic loader for before main: nothing of
// the drawing stack, the window system or the format libraries that a start
// may never use, and no shared C++ run-time. Those open at their first call,
// or are linked into the program file. The real program started headless up
// to its first paint: it starts where /dev/shm cannot be used, and where no
// folder can hold its single-instance block it says why and ends with a
// failure status, never by an uncaught exception.

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tess {
namespace {

TEST(ProgramStartup, LinksNoLibraryItOpensOnFirstUse) {
    test::CommandResult r = test::RunCommand("readelf -d " + test::ShellQuote(TESS_PROGRAM));
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    ASSERT_NE(r.Output.find("(NEEDED)"), std::string::npos) << r.Output;
    for (const char* lib : {"libX11.", "libXext.", "libxcb.", "libcairo.", "libfontconfig.", "libfreetype.",
                            "libpng16.", "libopenjp2.", "liblcms2.", "libcurl.", "libjxrglue.", "libjpegxr."}) {
        SCOPED_TRACE(lib);
        EXPECT_EQ(r.Output.find(std::string("[") + lib), std::string::npos) << r.Output;
    }
#ifndef __SANITIZE_ADDRESS__ // the sanitizers' run-time wants the shared one
    EXPECT_EQ(r.Output.find("[libstdc++."), std::string::npos) << r.Output;
#endif
}

// The codecs a start may call are in the program file itself, where the
// build found their archives, and its relative relocations are a packed
// table, where the linker makes one: less for the loader to map and walk.
TEST(ProgramStartup, CarriesItsCodecsAndPacksItsRelocations) {
    test::CommandResult r = test::RunCommand("readelf -dW " + test::ShellQuote(TESS_PROGRAM));
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    std::istringstream codecs(TESS_STATIC_CODECS);
    for (std::string lib; codecs >> lib;) {
        SCOPED_TRACE(lib);
        EXPECT_EQ(r.Output.find("[" + lib), std::string::npos) << r.Output;
    }
    if (TESS_PACKED_RELOCS) {
        EXPECT_NE(r.Output.find("(RELR)"), std::string::npos) << r.Output;
    }
}

// Mounts a read-only file system over /dev/shm, for this process alone; false
// when the system does not let it.
bool ReadOnlyShm() {
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", "/dev/shm", "tmpfs", MS_RDONLY, nullptr) == 0 && mkdir("/dev/shm/probe", 0700) != 0 &&
           errno == EROFS;
}

bool CanMakeReadOnlyShm() {
    pid_t pid = fork();
    if (pid == 0) _exit(ReadOnlyShm() ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct TStartResult {
    int Status = -1; // the exit status, or 128 + the signal
    std::string Out, Err;
};

class ProgramStart : public ::testing::Test {
protected:
    test::TempDir Root;
    std::string Home = Root / "home";

    void SetUp() override {
        ASSERT_EQ(mkdir(Home.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((Home + "/.config").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((Home + "/.config/tessarine").c_str(), 0700), 0);
        test::WriteFile(Home + "/.config/tessarine/raw.ini", "[Settings]\nVersionCheck=0\n");
        test::WriteFile(Root / "plain file", "x");
    }
    // Starts the program headless until its first paint, in the test's home,
    // with Env set (an empty value unsets), under a read-only /dev/shm when asked.
    TStartResult Start(const std::vector<std::pair<std::string, std::string>>& Env, bool ReadOnly) {
        pid_t pid = fork();
        if (pid == 0) {
            setenv("HOME", Home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (Home + "/.config").c_str(), 1);
            setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
            setenv("TESS_HEADLESS", "1", 1);
            setenv("TESS_FIRST_PAINT_PROBE", "1", 1);
            unsetenv("DISPLAY");
            unsetenv("TESS_SHM_DIR");
            for (const auto& [name, value] : Env) {
                if (value.empty()) unsetenv(name.c_str());
                else setenv(name.c_str(), value.c_str(), 1);
            }
            int out = open((Root / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open((Root / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(err, 2);
            if (ReadOnly && !ReadOnlyShm()) _exit(99);
            execl(TESS_PROGRAM, TESS_PROGRAM, nullptr);
            _exit(127);
        }
        TStartResult r;
        int status = 0;
        waitpid(pid, &status, 0);
        r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.Out = test::ReadFile(Root / "out");
        r.Err = test::ReadFile(Root / "err");
        return r;
    }
};

TEST_F(ProgramStart, StartsWhereTheSharedMemoryFolderCannotBeUsed) {
    ASSERT_EQ(mkdir((Root / "run").c_str(), 0700), 0);
    struct Case {
        const char* What;
        bool ReadOnly;
        std::vector<std::pair<std::string, std::string>> Env;
        std::string Folder; // where the blocks went: the start of its path
    };
    const Case cases[] = {
        {"read-only, with a runtime folder", true, {{"XDG_RUNTIME_DIR", Root / "run"}}, Root / "run/tessarine"},
        {"read-only, without one", true, {{"XDG_RUNTIME_DIR", ""}}, Home + "/.config/tessarine/shared."},
        {"not a folder, with a runtime folder",
         false,
         {{"TESS_SHM_DIR", Root / "plain file"}, {"XDG_RUNTIME_DIR", Root / "run"}},
         Root / "run/tessarine"},
        {"not a folder, without one",
         false,
         {{"TESS_SHM_DIR", Root / "plain file"}, {"XDG_RUNTIME_DIR", ""}},
         Home + "/.config/tessarine/shared."},
    };
    bool readOnly = CanMakeReadOnlyShm();
    if (!readOnly) std::printf("[  NOTE    ] no private mounts here: a read-only /dev/shm is left out\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.ReadOnly && !readOnly) continue;
        TStartResult r = Start(c.Env, c.ReadOnly);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Out, "first paint\n") << r.Err;
        EXPECT_EQ(r.Err.find("tessarine:"), std::string::npos) << r.Err;
        EXPECT_EQ(test::RunCommand("ls -d " + test::ShellQuote(c.Folder) + "*").ExitCode, 0)
            << "the blocks were kept in " << c.Folder;
    }
}

// Each line names the folder at fault: the runtime folder that is missing
// itself, a file at ~/.config rather than the folders that would be under it.
TEST_F(ProgramStart, WithoutAnyFolderForTheInstanceBlockItSaysWhyAndFails) {
    std::filesystem::remove_all(Home + "/.config");
    test::WriteFile(Home + "/.config", "not a folder");
    const std::vector<std::pair<std::string, std::string>> nowhere = {
        {"TESS_SHM_DIR", Root / "plain file"}, {"XDG_RUNTIME_DIR", Root / "gone"}, {"XDG_CONFIG_HOME", ""}};
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only /dev/shm" : "/dev/shm named elsewhere");
        if (readOnly && !CanMakeReadOnlyShm()) continue;
        std::vector<std::pair<std::string, std::string>> env = nowhere;
        if (readOnly) env.erase(env.begin());
        TStartResult r = Start(env, readOnly);
        EXPECT_EQ(r.Status, 1) << r.Err;
        EXPECT_EQ(r.Out, "") << "no window";
        EXPECT_NE(r.Err.find("Tessarine cannot start"), std::string::npos) << r.Err;
        std::string shm =
            readOnly ? "/dev/shm: " + std::string(strerror(EROFS)) : Root / "plain file: " + strerror(ENOTDIR);
        EXPECT_NE(r.Err.find(shm), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("\n" + (Root / "gone: ") + strerror(ENOENT) + "\n"), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("\n" + Home + "/.config: " + strerror(ENOTDIR)), std::string::npos) << r.Err;
        EXPECT_EQ(r.Err.find("/tessarine:"), std::string::npos) << r.Err;
        EXPECT_EQ(r.Err.find("shared."), std::string::npos) << r.Err;
    }
    EXPECT_EQ(test::ReadFile(Home + "/.config"), "not a folder");
}

} // namespace
} // namespace tess
