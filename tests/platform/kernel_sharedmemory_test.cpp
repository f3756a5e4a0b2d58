// Named blocks and mutexes between processes, both where the system's shared
// memory folder works and where it cannot be used (a read-only /dev/shm, as in
// many containers): then they live in a private folder of the user's, which
// takes no file or folder that someone else could have put there.

#include "platform/kernel/sharedmemory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/kernel/syserror.h"
#include "platform/sys/exception.h"
#include "tests/support/sharedplaces.h"
#include "tests/support/testsupport.h"

namespace tess {
namespace {

using test::WriteFile;

std::string UniqueName(const char* What) {
    return std::string("tess-test-") + What + "-" + std::to_string(getpid()) + "-" + std::to_string(rand());
}

bool IsFile(const std::string& Path) {
    struct stat st {};
    return lstat(Path.c_str(), &st) == 0;
}

// Whether a block of that name has a file in any folder blocks may live in.
bool ShmExists(const std::string& Name) {
    for (const TSharedObjectFolder& f : SharedObjectFolders())
        if (IsFile(f.Path + SharedObjectName(Name))) return true;
    return false;
}

// A child process that creates the block, reports whether it existed and stores
// Value, then waits on a pipe until the parent lets it go (or kills it).
// Prepare runs in the child first.
struct Holder {
    pid_t Pid = -1;
    int ToChild = -1;
    bool AlreadyExisted = false;
    char Answer = 0;

    Holder(const std::string& Name, int32_t Value, const std::function<bool()>& Prepare = {}) {
        int down[2], up[2];
        EXPECT_EQ(pipe(down), 0);
        EXPECT_EQ(pipe(up), 0);
        Pid = fork();
        if (Pid == 0) {
            close(down[1]);
            close(up[0]);
            char answer = 'E';
            try {
                if (Prepare && !Prepare()) throw Exception("not prepared");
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
        EXPECT_EQ(read(up[0], &Answer, 1), 1);
        close(up[0]);
        EXPECT_NE(Answer, 'E');
        AlreadyExisted = Answer == 'Y';
    }
    void Finish(bool Crash) {
        if (Crash) kill(Pid, SIGKILL);
        close(ToChild);
        int status;
        waitpid(Pid, &status, 0);
    }
};

using test::TWhere;
using test::WhereName;
using SharedObjects = test::SharedPlaces;

class KernelSharedMemory : public SharedObjects {};
class KernelNamedMutex : public SharedObjects {};
INSTANTIATE_TEST_SUITE_P(Where, KernelSharedMemory, ::testing::Values(TWhere::System, TWhere::Fallback), WhereName);
INSTANTIATE_TEST_SUITE_P(Where, KernelNamedMutex, ::testing::Values(TWhere::System, TWhere::Fallback), WhereName);

TEST_P(KernelSharedMemory, SecondProcessSeesAlreadyExisted) {
    std::string name = UniqueName("two");
    Holder first(name, 1);
    EXPECT_FALSE(first.AlreadyExisted);
    Holder second(name, 2);
    EXPECT_TRUE(second.AlreadyExisted);

    // The same block is shared: this process sees the last value written.
    TSharedMemoryBlock mine;
    ASSERT_TRUE(mine.Open(name, 8));
    EXPECT_EQ(static_cast<int32_t*>(mine.Data())[1], 2);
    if (GetParam() == TWhere::Fallback) {
        EXPECT_EQ(mine.Path(), Root / "run/tessarine" + SharedObjectName(name));
    }
    mine.Close();

    second.Finish(false);
    first.Finish(false);
    // The last holder removed the name.
    EXPECT_FALSE(ShmExists(name));
}

TEST_P(KernelSharedMemory, BlockOfKilledProcessDoesNotBlockNewStart) {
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

TEST_P(KernelSharedMemory, OpenNeedsALiveHolder) {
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

TEST_P(KernelSharedMemory, NamesWithSlashesOrTooLongAreMapped) {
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

TEST_P(KernelNamedMutex, ExcludesOtherHoldersAndIsReleasedByDeath) {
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
        try {
            m.Create(name, true, e);
        } catch (...) {
            _exit(1);
        }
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

// ---- the folders when the system's cannot be used

// Mounts a read-only file system over Folder, for this process alone; false
// when the system does not let it.
bool MountReadOnly(const std::string& Folder) {
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", Folder.c_str(), "tmpfs", MS_RDONLY, nullptr) == 0;
}

// Whether a child may mount a read-only file system over Folder.
bool CanMountReadOnly(const std::string& Folder) {
    pid_t pid = fork();
    if (pid == 0) _exit(MountReadOnly(Folder) ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class KernelSharedFolders : public ::testing::Test {
protected:
    test::TempDir Root;
    test::ScopedEnvironment Config{"XDG_CONFIG_HOME", Root / "config"};
    std::string ConfigPlace() const {
        std::vector<TSharedObjectFolder> f = SharedObjectFolders();
        return f.back().Path;
    }
    // Creates and shares a block between two processes that see Primary as the
    // system's folder; the folder the block was in, empty when it failed.
    std::string ShareBlock(const std::function<bool()>& Prepare = {}) {
        std::string name = UniqueName("place");
        Holder first(name, 1, Prepare);
        Holder second(name, 2, Prepare);
        EXPECT_EQ(first.Answer, 'N');
        EXPECT_EQ(second.Answer, 'Y');
        std::string where;
        {
            TSharedMemoryBlock mine;
            if (mine.Open(name, 8)) {
                EXPECT_EQ(static_cast<int32_t*>(mine.Data())[1], 2);
                where = mine.Path().substr(0, mine.Path().rfind('/'));
                struct stat st {};
                EXPECT_EQ(lstat(mine.Path().c_str(), &st), 0);
                EXPECT_TRUE(S_ISREG(st.st_mode));
                EXPECT_EQ(st.st_mode & 0777, 0600u) << "private to the user";
                EXPECT_EQ(st.st_uid, geteuid());
            }
        }
        second.Finish(false);
        first.Finish(false);
        EXPECT_FALSE(ShmExists(name)) << "the last holder removes its file";
        return where;
    }
};

TEST_F(KernelSharedFolders, AnUnusableSystemFolderFallsBackToTheRuntimeFolderThenTheConfigurationFolder) {
    WriteFile(Root / "plain file", "x");
    ASSERT_EQ(mkdir((Root / "read-only").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((Root / "run").c_str(), 0700), 0);
    struct Case {
        const char* What;
        std::string Folder;
        bool ReadOnlyMount;
    };
    const Case cases[] = {
        {"missing", Root / "missing", false},
        {"a plain file", Root / "plain file", false},
        {"a read-only file system", Root / "read-only", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.ReadOnlyMount && !CanMountReadOnly(c.Folder)) {
            std::printf("[  NOTE    ] no private mounts here: the read-only file system is left out\n");
            continue;
        }
        test::ScopedEnvironment shm("TESS_SHM_DIR", c.Folder);
        std::function<bool()> prepare;
        if (c.ReadOnlyMount) prepare = [&c] { return MountReadOnly(c.Folder); };
        {
            test::ScopedEnvironment run("XDG_RUNTIME_DIR", Root / "run");
            EXPECT_EQ(ShareBlock(prepare), Root / "run/tessarine");
            struct stat st {};
            ASSERT_EQ(stat((Root / "run/tessarine").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        }
        // No runtime folder, or one that does not exist: the configuration folder.
        for (const std::string& run : {std::string(), Root / "gone"}) {
            test::ScopedEnvironment noRun("XDG_RUNTIME_DIR", run);
            std::string where = ShareBlock(prepare);
            EXPECT_EQ(where, ConfigPlace());
            EXPECT_EQ(where.rfind(Root / "config/tessarine/shared.", 0), 0u) << where;
        }
    }
}

TEST_F(KernelSharedFolders, FilesAndFoldersThatSomeoneElseCouldHavePutThereAreNotTaken) {
    test::ScopedEnvironment shm("TESS_SHM_DIR", Root / "missing");
    test::ScopedEnvironment run("XDG_RUNTIME_DIR", Root / "run");
    std::string mine = Root / "run/tessarine";
    std::string name = UniqueName("planted");
    std::string file = mine + SharedObjectName(name);
    std::string target = Root / "target";
    struct Case {
        const char* What;
        std::function<void()> Plant;
        bool NeedsRoot;
    };
    const Case cases[] = {
        {"a symbolic link in place of the block", [&] { ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0); }, false},
        {"a second link to another file", [&] { ASSERT_EQ(link(target.c_str(), file.c_str()), 0); }, false},
        {"a symbolic link in place of the folder",
         [&] {
             ASSERT_EQ(rmdir(mine.c_str()), 0);
             ASSERT_EQ(mkdir((Root / "elsewhere").c_str(), 0700), 0);
             ASSERT_EQ(symlink((Root / "elsewhere").c_str(), mine.c_str()), 0);
         },
         false},
        {"a block of another user",
         [&] {
             WriteFile(file, "theirs");
             ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
         },
         true},
        {"a folder of another user", [&] { ASSERT_EQ(chown(mine.c_str(), 65534, 65534), 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.NeedsRoot && geteuid() != 0) continue;
        std::filesystem::remove_all(Root / "run");
        std::filesystem::remove_all(Root / "elsewhere");
        ASSERT_EQ(mkdir((Root / "run").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
        WriteFile(target, "keep me");
        c.Plant();

        TSharedMemoryBlock block;
        bool existed = true;
        block.Create(name, 8, existed);
        EXPECT_FALSE(existed);
        EXPECT_EQ(block.Path(), ConfigPlace() + SharedObjectName(name)) << "taken where it was planted";
        static_cast<int32_t*>(block.Data())[0] = 0x41414141;
        block.Close();
        EXPECT_EQ(test::ReadFile(target), "keep me");
        EXPECT_TRUE(!IsFile(Root / "elsewhere") || std::filesystem::is_empty(Root / "elsewhere"));
    }
}

TEST_F(KernelSharedFolders, TheSystemFolderMayBeALinkToWhereTheSystemKeepsIt) {
    ASSERT_EQ(mkdir((Root / "run-shm").c_str(), 01777), 0);
    ASSERT_EQ(symlink((Root / "run-shm").c_str(), (Root / "shm").c_str()), 0);
    test::ScopedEnvironment shm("TESS_SHM_DIR", Root / "shm");
    test::ScopedEnvironment run("XDG_RUNTIME_DIR", "");
    std::string name = UniqueName("linked");
    TSharedMemoryBlock block;
    bool existed = true;
    block.Create(name, 8, existed);
    EXPECT_EQ(block.Path(), Root / "shm" + SharedObjectName(name));
    EXPECT_TRUE(IsFile(Root / "run-shm" + SharedObjectName(name)));
}

TEST_F(KernelSharedFolders, WithoutAnyUsableFolderTheErrorNamesEachFolderAndWhy) {
    WriteFile(Root / "plain file", "x");
    test::ScopedEnvironment shm("TESS_SHM_DIR", Root / "missing");
    test::ScopedEnvironment run("XDG_RUNTIME_DIR", Root / "plain file/run");
    test::ScopedEnvironment config("XDG_CONFIG_HOME", Root / "plain file/config");
    std::string name = UniqueName("nowhere");
    TSharedMemoryBlock block;
    bool existed = false;
    try {
        block.Create(name, 8, existed);
        FAIL() << "created in " << block.Path();
    } catch (const EOSError& e) {
        std::string text = e.what();
        EXPECT_NE(text.find(Root / "missing: " + SysErrorText(ENOENT)), std::string::npos) << text;
        EXPECT_NE(text.find(Root / "plain file/run/tessarine: " + SysErrorText(ENOTDIR)), std::string::npos) << text;
        EXPECT_NE(text.find(Root / "plain file/config/tessarine/shared."), std::string::npos) << text;
    }
    EXPECT_FALSE(block.IsOpen());
    EXPECT_FALSE(block.Open(name, 8));
    TNamedMutex mutex;
    EXPECT_THROW(mutex.Create(name, false, existed), EOSError);
    EXPECT_FALSE(mutex.IsOpen());
}

} // namespace
} // namespace tess
