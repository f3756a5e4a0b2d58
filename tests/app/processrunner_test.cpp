#include "app/processrunner.h"

#include "app/commandlines.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace tess {
namespace {

TEST(ProcessRunner, StartsWaitsAndReportsStatus) {
    auto runner = NewPosixProcessRunner();
    TProcessResult r = runner->Run({"/bin/sh", "-c", "exit 7"}, 0, true, nullptr);
    EXPECT_TRUE(r.Started);
    EXPECT_EQ(r.ExitCode, 7);
    r = runner->Run({"/bin/sh", "-c", "kill -9 $$"}, 0, true, nullptr);
    EXPECT_EQ(r.ExitCode, 128 + 9);
    r = runner->Run({"/nonexistent/program"}, 0, true, nullptr);
    EXPECT_FALSE(r.Started);
    EXPECT_FALSE(r.Error.empty());
}

TEST(ProcessRunner, ChildGetsItsOwnGroupAndNoneOfOurDescriptors) {
    test::TempDir dir;
    int keep[2];
    ASSERT_EQ(pipe(keep), 0); // inheritable on purpose
    auto runner = NewPosixProcessRunner();
    std::string script = "link=$(readlink /proc/$$/fd/1); echo \"$link\" > " + test::ShellQuote(dir / "out") +
                         "; cut -d' ' -f1,5 /proc/$$/stat > " + test::ShellQuote(dir / "stat") + "; ls /proc/$$/fd > " +
                         test::ShellQuote(dir / "fds");
    TProcessResult r = runner->Run({"/bin/sh", "-c", script},
                                   NORMAL_PRIORITY_CLASS | CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW, true, nullptr);
    close(keep[0]);
    close(keep[1]);
    ASSERT_EQ(r.ExitCode, 0);
    std::istringstream stat(test::ReadFile(dir / "stat"));
    int pid = 0, group = 0;
    stat >> pid >> group;
    EXPECT_EQ(pid, group);
    EXPECT_EQ(test::ReadFile(dir / "out"), "/dev/null\n");
    // The shell's own three, plus what ls opened for its listing at most.
    std::istringstream fds(test::ReadFile(dir / "fds"));
    int fd, count = 0;
    while (fds >> fd) EXPECT_TRUE(fd <= 2 || ++count <= 1) << fd;
}

} // namespace
} // namespace tess
