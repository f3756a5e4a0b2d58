// The single-instance guard between real processes, both where the system's
// shared memory folder works and where it cannot be used (a read-only
// /dev/shm): the guard then keeps its block in a private folder of the user's.

#include "app/instanceguard.h"

#include <gtest/gtest.h>

#include "platform/kernel/sharedmemory.h"
#include "platform/window/window.h"
#include "tests/support/sharedplaces.h"
#include "tests/support/testsupport.h"

#include <csignal>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tess {
namespace {

std::string UniquePath(const char* What) {
    return std::string("/tmp/tess-instance-test/") + What + "-" + std::to_string(getpid()) + "-" +
           std::to_string(rand()) + "/tessarine";
}

// What a start tells the test, one byte each.
constexpr char kRegistered = 'R', kRefused = 'E', kActivated = 'A', kFailed = 'X';

// A start of the program in a child process: it runs the guard for Path and
// reports the outcome. A registered start serves its message loop, reporting
// every request to come to the front, until the test lets it go or kills it.
class TStart {
public:
    // With a Gate the child waits until the gate's write end closes, and the
    // outcome is left for the test to read. Another user gets folders of its
    // own under Home.
    explicit TStart(const std::string& Path, uid_t AsUser = 0, int Gate = -1, const std::string& Home = {}) {
        int down[2], up[2];
        EXPECT_EQ(pipe(down), 0);
        EXPECT_EQ(pipe(up), 0);
        FPid = fork();
        if (FPid == 0) {
            close(down[1]);
            close(up[0]);
            // Ends of other starts' pipes would keep them from seeing the test let go.
            for (int fd : ParentEnds()) close(fd);
            if (!Home.empty()) {
                setenv("XDG_CONFIG_HOME", (Home + "/config").c_str(), 1);
                setenv("XDG_RUNTIME_DIR", (Home + "/run").c_str(), 1);
            }
            if (AsUser != 0 && setuid(AsUser) != 0) Tell(up[1], kFailed);
            char c;
            if (Gate >= 0) (void)!read(Gate, &c, 1);
            Run(Path, down[0], up[1]);
            _exit(0);
        }
        close(down[0]);
        close(up[1]);
        FStop = down[1];
        FEvents = up[0];
        ParentEnds().push_back(FStop);
        ParentEnds().push_back(FEvents);
        if (Gate < 0) Outcome = Next(5000);
    }
    ~TStart() { Finish(false); }
    TStart(const TStart&) = delete;
    TStart& operator=(const TStart&) = delete;

    // The next report, or 0 when none comes within Ms.
    char Next(int Ms) const {
        pollfd p{FEvents, POLLIN, 0};
        char c = 0;
        if (poll(&p, 1, Ms) == 1 && read(FEvents, &c, 1) != 1) c = 0;
        return c;
    }
    // Ends the child: a normal end lets the guard go, a crash does not.
    void Finish(bool Crash) {
        if (FPid <= 0) return;
        if (Crash) kill(FPid, SIGKILL);
        close(FStop);
        int status = 0;
        waitpid(FPid, &status, 0);
        close(FEvents);
        auto& ends = ParentEnds();
        std::erase_if(ends, [this](int fd) { return fd == FStop || fd == FEvents; });
        FPid = -1;
    }
    pid_t Pid() const { return FPid; }
    char Outcome = 0;

    // The test's ends of the pipes to live starts.
    static std::vector<int>& ParentEnds() {
        static std::vector<int> ends;
        return ends;
    }

private:
    static void Tell(int Fd, char C) { (void)!write(Fd, &C, 1); }

    static void Run(const std::string& Path, int Stop, int Events) {
        char outcome = kFailed;
        try {
            TInstanceGuard guard(Path);
            if (guard.CheckPreviousInstance(1)) {
                outcome = kRefused;
            } else {
                guard.OnActivateRequest = [Events] { Tell(Events, kActivated); };
                Tell(Events, kRegistered);
                bool done = false;
                int id = AddLoopDescriptor(Stop, [&done] { done = true; });
                while (!done) {
                    MSG m;
                    while (PeekMessage(m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(m);
                    if (!done) WaitMessage();
                }
                RemoveLoopDescriptor(id);
                return;
            }
        } catch (const std::exception&) {
        }
        // Told after the guard is gone, so the test sees what its end left.
        Tell(Events, outcome);
    }

    pid_t FPid = -1;
    int FStop = -1, FEvents = -1;
};

// The block as the program's starts see it; Count -1 when there is none.
TInstanceBlock ReadBlock(const std::string& Path) {
    TSharedMemoryBlock block;
    if (!block.Open(InstanceBlockName(Path), sizeof(TInstanceBlock))) return {0, -1};
    return *static_cast<TInstanceBlock*>(block.Data());
}

using test::TWhere;

class AppInstanceGuard : public test::SharedPlaces {};

INSTANTIATE_TEST_SUITE_P(Where, AppInstanceGuard, ::testing::Values(TWhere::System, TWhere::Fallback), test::WhereName);

TEST_P(AppInstanceGuard, SecondStartIsRefusedAndActivatesTheFirst) {
    std::string path = UniquePath("second");
    TStart first(path);
    ASSERT_EQ(first.Outcome, kRegistered);
    EXPECT_EQ(ReadBlock(path).Count, 1);
    EXPECT_EQ(ReadBlock(path).Pid, first.Pid());

    // Refused starts never lower the count: after two of them the place is
    // still taken and a third is refused as well.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TStart later(path);
        EXPECT_EQ(later.Outcome, kRefused);
        EXPECT_EQ(first.Next(5000), kActivated);
        EXPECT_EQ(ReadBlock(path).Count, 1);
    }

    // The first's end gives the place back: the next start runs.
    first.Finish(false);
    EXPECT_LE(ReadBlock(path).Count, 0);
    TStart next(path);
    EXPECT_EQ(next.Outcome, kRegistered);
    if (GetParam() == TWhere::Fallback) {
        TSharedMemoryBlock block;
        ASSERT_TRUE(block.Open(InstanceBlockName(path), sizeof(TInstanceBlock)));
        EXPECT_EQ(block.Path().rfind(Root / "run/tessarine/", 0), 0u) << block.Path();
    }
}

TEST_P(AppInstanceGuard, DifferentProgramFilesRunSideBySide) {
    TStart a(UniquePath("side"));
    TStart b(UniquePath("side"));
    EXPECT_EQ(a.Outcome, kRegistered);
    EXPECT_EQ(b.Outcome, kRegistered);
    EXPECT_EQ(a.Next(200), 0);
}

TEST_P(AppInstanceGuard, AnotherUsersInstanceIsNoReason) {
    if (getuid() != 0) GTEST_SKIP() << "needs to start a process as another user";
    std::string path = UniquePath("user");
    // The other user's own folders, where a private block of theirs may go.
    std::string home = Root / "other";
    ASSERT_EQ(chmod(Root.Path().c_str(), 0711), 0);
    for (const std::string& d : {home, home + "/config", home + "/run"}) {
        ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
        ASSERT_EQ(chown(d.c_str(), 65534, 65534), 0);
    }
    TStart mine(path);
    TStart theirs(path, 65534, -1, home);
    EXPECT_EQ(mine.Outcome, kRegistered);
    EXPECT_EQ(theirs.Outcome, kRegistered);
    EXPECT_EQ(mine.Next(200), 0);
}

TEST_P(AppInstanceGuard, CrashedInstanceNeverLocksOutTheNextStart) {
    // Alone, the crashed instance's block goes with it; with another holder
    // (here the test) the block stays, with the dead instance still counted.
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "block held by another process" : "block held by nobody else");
        std::string path = UniquePath("crash");
        TStart first(path);
        ASSERT_EQ(first.Outcome, kRegistered);
        TSharedMemoryBlock holder;
        if (held) {
            ASSERT_TRUE(holder.Open(InstanceBlockName(path), sizeof(TInstanceBlock)));
        }
        first.Finish(true);

        TStart next(path);
        EXPECT_EQ(next.Outcome, kRegistered);
        EXPECT_EQ(ReadBlock(path).Count, 1);
        EXPECT_EQ(ReadBlock(path).Pid, next.Pid());
        TStart after(path);
        EXPECT_EQ(after.Outcome, kRefused);
        EXPECT_EQ(next.Next(5000), kActivated);
        next.Finish(false);
        if (held) {
            // The block outlives its last instance: the next start takes the free place.
            EXPECT_EQ(ReadBlock(path).Count, 0);
            TStart again(path);
            EXPECT_EQ(again.Outcome, kRegistered);
            EXPECT_EQ(ReadBlock(path).Count, 1);
        }
    }
}

TEST_P(AppInstanceGuard, SimultaneousStartsRegisterOnce) {
    std::string path = UniquePath("race");
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    TStart::ParentEnds().push_back(gate[1]);
    std::vector<std::unique_ptr<TStart>> starts;
    for (int i = 0; i < 6; ++i) starts.push_back(std::make_unique<TStart>(path, 0, gate[0]));
    std::erase(TStart::ParentEnds(), gate[1]);
    close(gate[1]); // all go at once
    close(gate[0]);
    int registered = 0, refused = 0;
    TStart* winner = nullptr;
    for (auto& s : starts) {
        s->Outcome = s->Next(5000);
        if (s->Outcome == kRegistered) {
            ++registered;
            winner = s.get();
        }
        if (s->Outcome == kRefused) ++refused;
    }
    EXPECT_EQ(registered, 1);
    EXPECT_EQ(refused, 5);
    EXPECT_EQ(ReadBlock(path).Count, 1);
    ASSERT_NE(winner, nullptr);
    // The refused starts asked the one that runs (requests that arrive
    // together may be answered once).
    EXPECT_EQ(winner->Next(5000), kActivated);
}

} // namespace
} // namespace tess
