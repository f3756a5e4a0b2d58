#include "platform/kernel/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "tests/support/testsupport.h"

namespace tess {
namespace {

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

TEST(KernelProcess, WaitingForASleepingChildCostsNoCpu) {
    auto p = TProcess::Start({{"sleep", "0.4"}});
    ASSERT_TRUE(p);
    double before = CpuSeconds();
    EXPECT_EQ(p->Wait(), 0);
    EXPECT_LT(CpuSeconds() - before, 0.05);

    // The same through the descriptor a message loop would poll.
    auto q = TProcess::Start({{"sleep", "0.3"}});
    ASSERT_TRUE(q);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    before = CpuSeconds();
    int fds[] = {pipeFds[0]};
    EXPECT_EQ(WaitForProcessOrDescriptors(*q, fds, -1), TWaitOutcome::ProcessEnded);
    EXPECT_LT(CpuSeconds() - before, 0.05);
    EXPECT_EQ(q->ExitCode(), 0);
    close(pipeFds[0]);
    close(pipeFds[1]);
}

class KernelProcessWatch : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { SetUsePidFds(GetParam()); }
    void TearDown() override { SetUsePidFds(true); }
};

TEST_P(KernelProcessWatch, DescriptorAndTimeoutWakeTheWait) {
    auto p = TProcess::Start({{"sleep", "5"}});
    ASSERT_TRUE(p);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    int fds[] = {-1, pipeFds[0]};
    EXPECT_EQ(WaitForProcessOrDescriptors(*p, fds, 50), TWaitOutcome::Timeout);
    ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
    int index = -7;
    EXPECT_EQ(WaitForProcessOrDescriptors(*p, fds, -1, &index), TWaitOutcome::Descriptor);
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(p->HasEnded());
    EXPECT_TRUE(p->Kill(SIGKILL));
    EXPECT_EQ(p->Wait(), 128 + SIGKILL);
    EXPECT_TRUE(p->HasEnded());
    close(pipeFds[0]);
    close(pipeFds[1]);

    // The wait handle alone also tells of the end, at no CPU cost.
    auto q = TProcess::Start({{"sleep", "0.2"}});
    ASSERT_TRUE(q);
    EXPECT_FALSE(q->WaitFor(10));
    double before = CpuSeconds();
    EXPECT_TRUE(q->WaitFor(5000));
    EXPECT_LT(CpuSeconds() - before, 0.05);
    EXPECT_EQ(q->ExitCode(), 0);
}

// A wait ends on its time-out only once that has passed, however short: a
// loop waiting for its next timer that woke early would find nothing due and
// wait again at once, over and over.
TEST_P(KernelProcessWatch, ATimeOutIsWaitedInFull) {
    auto p = TProcess::Start({{"sleep", "5"}});
    ASSERT_TRUE(p);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    int fds[] = {pipeFds[0]};
    for (int round = 0; round < 10; ++round) {
        for (int ms : {1, 2, 3}) {
            auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(WaitForProcessOrDescriptors(*p, fds, ms), TWaitOutcome::Timeout);
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ms));
        }
    }
    p->Kill(SIGKILL);
    p->Wait();
    close(pipeFds[0]);
    close(pipeFds[1]);
}

// With pidfds, and with the watcher thread used where the kernel has none.
INSTANTIATE_TEST_SUITE_P(PidFdOrWatcher, KernelProcessWatch, ::testing::Bool());

// While it lives, this process opens no more descriptors than it has, and
// poll() takes no more than Count() of them.
class TDescriptorLimit {
public:
    TDescriptorLimit() {
        if (getrlimit(RLIMIT_NOFILE, &FOld) != 0) return;
        int lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowest < 0) return;
        close(lowest);
        rlimit r = FOld;
        r.rlim_cur = rlim_t(lowest);
        if (setrlimit(RLIMIT_NOFILE, &r) == 0) FCount = lowest;
    }
    ~TDescriptorLimit() {
        if (FCount >= 0) setrlimit(RLIMIT_NOFILE, &FOld);
    }
    TDescriptorLimit(const TDescriptorLimit&) = delete;
    TDescriptorLimit& operator=(const TDescriptorLimit&) = delete;
    int Count() const { return FCount; }

private:
    rlimit FOld{};
    int FCount = -1;
};

// Where the kernel cannot wake the wait (no descriptor left for a pidfd or an
// eventfd, poll() refusing the descriptors), it still blocks, looks at the
// process now and then, and ends on no time-out before its time.
TEST(KernelProcess, AWaitTheKernelCannotWakeStillBlocks) {
    auto running = TProcess::Start({{"sleep", "5"}});
    ASSERT_TRUE(running);
    {
        TDescriptorLimit limit;
        ASSERT_GE(limit.Count(), 0);
        auto blind = TProcess::Start({{"/bin/sh", "-c", "exit 0"}});
        ASSERT_TRUE(blind);
        ASSERT_LT(blind->WaitHandle(), 0);
        EXPECT_EQ(WaitForProcessOrDescriptors(*blind, {}, 60000), TWaitOutcome::ProcessEnded);

        const std::vector<int> many(size_t(limit.Count()), -1);
        const double cpu = CpuSeconds();
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i) {
            int index = 7;
            EXPECT_EQ(WaitForProcessOrDescriptors(*running, many, -1, &index), TWaitOutcome::Descriptor);
            EXPECT_EQ(index, -1) << "none is known to have woken it";
        }
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
        EXPECT_LT(CpuSeconds() - cpu, 0.05);
        start = std::chrono::steady_clock::now();
        EXPECT_EQ(WaitForProcessOrDescriptors(*running, many, 3), TWaitOutcome::Timeout);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3));
        running->Kill(SIGKILL);
        TWaitOutcome outcome = TWaitOutcome::Timeout;
        for (int i = 0; i < 3000 && outcome != TWaitOutcome::ProcessEnded; ++i)
            outcome = WaitForProcessOrDescriptors(*running, many, -1);
        EXPECT_EQ(outcome, TWaitOutcome::ProcessEnded);
    }
    EXPECT_EQ(running->ExitCode(), 128 + SIGKILL);
}

TEST(KernelProcess, ExitCodesAndArgumentsPassUnsplit) {
    test::TempDir dir;
    // Names a shell would split or expand arrive as one argument each.
    const std::string tricky = "a b'c\"d$HOME`x`;&|%\n\\e*";
    auto p = TProcess::Start({{"/bin/sh", "-c", "printf '%s' \"$1\" > \"$2\"; exit 7", "sh", tricky, dir / "out"}});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Wait(), 7);
    EXPECT_EQ(test::ReadFile(dir / "out"), tricky);
}

TEST(KernelProcess, NewProcessGroupAndNoConsole) {
    test::TempDir dir;
    TProcessStartInfo info{{"sleep", "5"}, CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW};
    auto p = TProcess::Start(info);
    ASSERT_TRUE(p);
    EXPECT_EQ(getpgid(p->Pid()), p->Pid());
    EXPECT_NE(getpgid(p->Pid()), getpgrp());
    // Standard output leads nowhere.
    char link[256] = {};
    std::string fd1 = "/proc/" + std::to_string(p->Pid()) + "/fd/1";
    for (int i = 0; i < 100 && readlink(fd1.c_str(), link, sizeof link - 1) <= 0; ++i) usleep(1000);
    EXPECT_STREQ(link, "/dev/null");
    p->Kill(SIGTERM);
    EXPECT_EQ(p->Wait(), 128 + SIGTERM);

    // Without the flag the child stays in our group.
    auto q = TProcess::Start({{"true"}});
    ASSERT_TRUE(q);
    q->Wait();
    EXPECT_EQ(q->ExitCode(), 0);
}

TEST(KernelProcess, WorkingFolderAndOutputFile) {
    test::TempDir dir;
    TProcessStartInfo info{{"pwd"}};
    info.WorkingDir = dir.Path();
    info.OutputFile = dir / "log";
    auto p = TProcess::Start(info);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Wait(), 0);
    char real[4096];
    ASSERT_TRUE(realpath(dir.Path().c_str(), real));
    EXPECT_EQ(test::ReadFile(dir / "log"), std::string(real) + "\n");
}

TEST(KernelProcess, MissingProgramOrFolderReportsFailure) {
    test::TempDir dir;
    std::string error;
    EXPECT_FALSE(TProcess::Start({{"tess-no-such-program-xyz"}}, &error));
    EXPECT_NE(error.find("tess-no-such-program-xyz"), std::string::npos);
    EXPECT_FALSE(TProcess::Start({{dir / "missing"}}));
    test::WriteFile(dir / "plain", "not a program");
    EXPECT_FALSE(TProcess::Start({{dir / "plain"}}));
    EXPECT_FALSE(TProcess::Start({{}}));
    TProcessStartInfo info{{"true"}};
    info.WorkingDir = dir / "no-such-folder";
    EXPECT_FALSE(TProcess::Start(info));
}

TEST(KernelProcess, AbandonedChildLeavesNoZombie) {
    int pid;
    {
        auto p = TProcess::Start({{"sleep", "0.1"}});
        ASSERT_TRUE(p);
        pid = p->Pid();
    }
    std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = access(stat.c_str(), F_OK) != 0;
        if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone);
}

} // namespace
} // namespace tess
