#include "app/processrunner.h"

#include "app/commandlines.h"
#include "tests/app/standins.h"
#include "tests/support/testsupport.h"

#include "platform/kernel/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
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

// The loop runs once its next timer is due, not just before: a wait that
// ended short of the time-out would find nothing due and wait again at once.
TEST(ProcessRunner, TheLoopRunsWhenItsTimerIsDue) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point due = Clock::now();
    int rounds = 0, early = 0;
    TMessagePump pump;
    pump.TimeoutMs = [&] {
        auto left = due - Clock::now();
        return left <= left.zero() ? 0 : int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    };
    pump.ProcessMessages = [&] {
        ++rounds;
        if (Clock::now() < due) ++early;
        // A timer a millisecond and a half from now, at every phase of the clock's milliseconds.
        else due = Clock::now() + std::chrono::microseconds(1500);
    };
    auto runner = NewPosixProcessRunner();
    TProcessResult r = runner->Run({"sleep", "0.2"}, 0, true, &pump);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_GT(rounds, 1);
    EXPECT_EQ(early, 0) << "of " << rounds;
}

// A step whose converter stand-in waits on a fifo that nobody ever opens, and
// would then write its whole output: it can only end by being killed. The
// script's shell and the converter write their process ids first.
std::string HangingStep(const test::TempDir& Dir) {
    mkfifo((Dir / "gate").c_str(), 0600);
    const std::string script = Dir / "step.sh";
    test::WriteFile(script, "echo $$ > " + test::ShellQuote(Dir / "shell.pid") + "\n/bin/sh -c 'echo $$ > " +
                                test::ShellQuote(Dir / "converter.pid.part") + " && mv " +
                                test::ShellQuote(Dir / "converter.pid.part") + " " +
                                test::ShellQuote(Dir / "converter.pid") + "; read x < " +
                                test::ShellQuote(Dir / "gate") + "; echo whole > " +
                                test::ShellQuote(Dir / "STEM.tiff") + "'\n");
    return script;
}

int ReadPid(const std::string& Path) { return std::atoi(test::ReadFile(Path).c_str()); }

using test::Ended;
using test::WaitUntil;

TEST(ProcessRunner, AKilledShellTakesItsConverterAlong) {
    test::TempDir dir;
    const std::string script = HangingStep(dir);
    auto runner = NewPosixProcessRunner();
    bool killed = false;
    TMessagePump pump;
    pump.TimeoutMs = [] { return 10; };
    pump.ProcessMessages = [&] {
        if (killed || access((dir / "converter.pid").c_str(), F_OK) != 0) return;
        killed = kill(ReadPid(dir / "shell.pid"), SIGKILL) == 0;
    };
    const TProcessResult r = runner->Run({"/bin/sh", script}, CREATE_NO_WINDOW, true, &pump);
    ASSERT_TRUE(killed);
    EXPECT_EQ(r.ExitCode, 128 + SIGKILL);
    const int converter = ReadPid(dir / "converter.pid");
    EXPECT_TRUE(WaitUntil([&] { return Ended(converter); }));
    if (!Ended(converter)) kill(converter, SIGKILL);
    EXPECT_NE(access((dir / "STEM.tiff").c_str(), F_OK), 0);
}

// The program's part in the next test: runs the step it is given and waits.
TEST(ProcessRunnerChild, RunsTheStepOfTheEnvironment) {
    const char* script = std::getenv("TESS_RUNNER_CHILD_STEP");
    if (!script) GTEST_SKIP() << "started by AKilledProgramTakesItsStepAlong only";
    NewPosixProcessRunner()->Run({"/bin/sh", script}, CREATE_NO_WINDOW, true, nullptr);
}

TEST(ProcessRunner, AKilledProgramTakesItsStepAlong) {
    test::TempDir dir;
    const std::string script = HangingStep(dir);
    std::unique_ptr<TProcess> program =
        test::StartThisTest("ProcessRunnerChild.RunsTheStepOfTheEnvironment", "TESS_RUNNER_CHILD_STEP", script);
    ASSERT_TRUE(program);
    ASSERT_TRUE(WaitUntil([&] { return access((dir / "converter.pid").c_str(), F_OK) == 0; }));
    const int shell = ReadPid(dir / "shell.pid"), converter = ReadPid(dir / "converter.pid");
    program->Kill(SIGKILL);
    program->Wait();
    EXPECT_TRUE(WaitUntil([&] { return Ended(shell) && Ended(converter); }));
    for (int pid : {shell, converter})
        if (!Ended(pid)) kill(pid, SIGKILL);
    EXPECT_NE(access((dir / "STEM.tiff").c_str(), F_OK), 0);
}

} // namespace
} // namespace tess
