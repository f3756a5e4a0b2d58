#include "platform/kernel/sharedmemory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sys/exception.h"

namespace tess {
namespace {

std::string UniqueName(const char* What) {
    return std::string("tess-test-") + What + "-" + std::to_string(getpid()) + "-" + std::to_string(rand());
}

bool ShmExists(const std::string& Name) { return access(("/dev/shm" + SharedObjectName(Name)).c_str(), F_OK) == 0; }

// A child process that creates the block, reports whether it existed and stores
// Value, then waits on a pipe until the parent lets it go (or kills it).
struct Holder {
    pid_t Pid = -1;
    int ToChild = -1;
    bool AlreadyExisted = false;

    Holder(const std::string& Name, int32_t Value) {
        int down[2], up[2];
        EXPECT_EQ(pipe(down), 0);
        EXPECT_EQ(pipe(up), 0);
        Pid = fork();
        if (Pid == 0) {
            close(down[1]);
            close(up[0]);
            char answer = 'E';
            try {
                TSharedMemoryBlock block;
                bool existed = false;
                block.Create(Name, 8, existed);
                static_cast<int32_t*>(block.Data())[1] = Value;
                answer = existed ? 'Y' : 'N';
                (void)!write(up[1], &answer, 1);
                char c;
                (void)!read(down[0], &c, 1);
            } catch (...) {
                (void)!write(up[1], &answer, 1);
            }
            _exit(0);
        }
        close(down[0]);
        close(up[1]);
        ToChild = down[1];
        char answer = 0;
        EXPECT_EQ(read(up[0], &answer, 1), 1);
        close(up[0]);
        EXPECT_NE(answer, 'E');
        AlreadyExisted = answer == 'Y';
    }
    void Finish(bool Crash) {
        if (Crash) kill(Pid, SIGKILL);
        close(ToChild);
        int status;
        waitpid(Pid, &status, 0);
    }
};

TEST(KernelSharedMemory, SecondProcessSeesAlreadyExisted) {
    std::string name = UniqueName("two");
    Holder first(name, 1);
    EXPECT_FALSE(first.AlreadyExisted);
    Holder second(name, 2);
    EXPECT_TRUE(second.AlreadyExisted);

    // The same block is shared: this process sees the last value written.
    TSharedMemoryBlock mine;
    ASSERT_TRUE(mine.Open(name, 8));
    EXPECT_EQ(static_cast<int32_t*>(mine.Data())[1], 2);
    mine.Close();

    second.Finish(false);
    first.Finish(false);
    // The last holder removed the name.
    EXPECT_FALSE(ShmExists(name));
}

TEST(KernelSharedMemory, BlockOfKilledProcessDoesNotBlockNewStart) {
    std::string name = UniqueName("crash");
    Holder crashed(name, 42);
    EXPECT_FALSE(crashed.AlreadyExisted);
    crashed.Finish(true);
    EXPECT_TRUE(ShmExists(name)); // left behind by the crash

    TSharedMemoryBlock fresh;
    bool existed = true;
    fresh.Create(name, 8, existed);
    EXPECT_FALSE(existed);
    EXPECT_EQ(static_cast<int32_t*>(fresh.Data())[1], 0); // stale contents are gone
    fresh.Close();
    EXPECT_FALSE(ShmExists(name));
}

TEST(KernelSharedMemory, OpenNeedsALiveHolder) {
    std::string name = UniqueName("open");
    TSharedMemoryBlock probe;
    EXPECT_FALSE(probe.Open(name, 8));

    Holder crashed(name, 5);
    crashed.Finish(true);
    EXPECT_FALSE(probe.Open(name, 8)); // a dead holder's block is not there any more
    EXPECT_FALSE(ShmExists(name));

    TSharedMemoryBlock a, b;
    bool existed = true;
    a.Create(name, 8, existed);
    EXPECT_FALSE(existed);
    static_cast<int32_t*>(a.Data())[0] = 77;
    EXPECT_FALSE(b.Open(name, 64)); // bigger than the block: refused, not mapped past its end
    ASSERT_TRUE(b.Open(name, 8));
    EXPECT_EQ(static_cast<int32_t*>(b.Data())[0], 77);
    a.Close();
    EXPECT_TRUE(ShmExists(name)); // b still holds it
    b.Close();
    EXPECT_FALSE(ShmExists(name));
}

TEST(KernelSharedMemory, NamesWithSlashesOrTooLongAreMapped) {
    EXPECT_EQ(SharedObjectName("C:ToolsAppapp.exe"), "/C:ToolsAppapp.exe");
    std::string path = "/home/user/My Programs/app";
    std::string mapped = SharedObjectName(path);
    EXPECT_EQ(mapped.find('/', 1), std::string::npos);
    EXPECT_NE(mapped, SharedObjectName("/home/user/My Programs/app2"));
    EXPECT_LE(SharedObjectName(std::string(1000, 'x')).size(), 255u);

    TSharedMemoryBlock block;
    bool existed = true;
    block.Create(path + std::to_string(getpid()), 8, existed);
    EXPECT_FALSE(existed);
}

TEST(KernelNamedMutex, ExcludesOtherHoldersAndIsReleasedByDeath) {
    std::string name = UniqueName("mutex");
    TNamedMutex a, b;
    bool existed = true;
    a.Create(name, true, existed);
    EXPECT_FALSE(existed);
    b.Create(name, false, existed);
    EXPECT_TRUE(existed);
    EXPECT_FALSE(b.TryAcquire());
    a.Acquire(); // the owner may enter again
    a.Release();
    EXPECT_FALSE(b.TryAcquire());
    a.Release();
    EXPECT_TRUE(b.TryAcquire());
    b.Release();

    // A child that owns it and is killed leaves it free.
    int up[2];
    ASSERT_EQ(pipe(up), 0);
    pid_t pid = fork();
    if (pid == 0) {
        TNamedMutex m;
        bool e;
        m.Create(name, true, e);
        (void)!write(up[1], "k", 1);
        pause();
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(up[0], &c, 1), 1);
    EXPECT_FALSE(b.TryAcquire());
    kill(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(b.TryAcquire());
    close(up[0]);
    close(up[1]);
}

} // namespace
} // namespace tess
