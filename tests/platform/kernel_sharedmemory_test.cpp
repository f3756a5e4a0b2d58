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
        EXPECT_NE(text.find("\n" + (Root / "missing: ") + SysErrorText(ENOENT)), std::string::npos) << text;
        // The runtime and the configuration folders both stand under the plain file.
        const std::string notAFolder = "\n" + (Root / "plain file: ") + SysErrorText(ENOTDIR);
        EXPECT_NE(text.find(notAFolder), std::string::npos) << text;
        EXPECT_NE(text.rfind(notAFolder), text.find(notAFolder)) << text;
    }
    EXPECT_FALSE(block.IsOpen());
    EXPECT_FALSE(block.Open(name, 8));
    TNamedMutex mutex;
    EXPECT_THROW(mutex.Create(name, false, existed), EOSError);
    EXPECT_FALSE(mutex.IsOpen());
}

// Makes Folder read-only, contents and all, for this process alone.
bool BindReadOnly(const std::string& Folder) {
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(Folder.c_str(), Folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, Folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// What a start says when no folder can hold a block, from a child process
// that Prepare (a private mount, a mode) sets up first.
std::string NoPlaceText(const std::string& Name, const std::function<bool()>& Prepare) {
    int up[2];
    if (pipe(up) != 0) return "no pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(up[0]);
        std::string text = "not prepared";
        if (!Prepare || Prepare()) {
            try {
                TSharedMemoryBlock block;
                bool existed = false;
                block.Create(Name, 8, existed);
                text = "created in " + block.Path();
            } catch (const EOSError& e) {
                text = e.what();
            }
        }
        (void)!write(up[1], text.data(), text.size());
        _exit(0);
    }
    close(up[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(up[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    close(up[0]);
    waitpid(pid, nullptr, 0);
    return text;
}

// Each folder's line names the step that really failed: making the file or
// the folder, not the lookup that came after it.
TEST_F(KernelSharedFolders, WithoutAnyUsableFolderEachLineNamesTheRealCause) {
    std::string name = UniqueName("cause");
    ASSERT_EQ(mkdir((Root / "locked").c_str(), 0700), 0);
    struct Case {
        const char* What;
        std::string Run; // $XDG_RUNTIME_DIR, empty for unset
        std::function<bool()> Prepare;
        int Err; // the cause each folder's line names
    };
    std::vector<Case> cases;
    if (CanMountReadOnly(Root / "locked"))
        cases.push_back({"a read-only file system", Root / "locked/run",
                         [&] {
                             // The runtime folder is there, and the configuration folder's parent.
                             return mkdir((Root / "locked/run").c_str(), 0700) == 0 &&
                                    mkdir((Root / "locked/config").c_str(), 0700) == 0 && BindReadOnly(Root / "locked");
                         },
                         EROFS});
    else std::printf("[  NOTE    ] no private mounts here: the read-only file system is left out\n");
    if (geteuid() != 0)
        cases.push_back({"folders closed to writing", Root / "locked/run",
                         [&] {
                             return mkdir((Root / "locked/run").c_str(), 0700) == 0 &&
                                    mkdir((Root / "locked/config").c_str(), 0700) == 0 &&
                                    chmod((Root / "locked/run").c_str(), 0500) == 0 &&
                                    chmod((Root / "locked/config").c_str(), 0500) == 0 &&
                                    chmod((Root / "locked").c_str(), 0500) == 0;
                         },
                         EACCES});
    else std::printf("[  NOTE    ] run as root, which no mode denies: the closed folders are left out\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        test::ScopedEnvironment shm("TESS_SHM_DIR", Root / "locked");
        test::ScopedEnvironment run("XDG_RUNTIME_DIR", c.Run);
        test::ScopedEnvironment config("XDG_CONFIG_HOME", Root / "locked/config");
        std::string text = NoPlaceText(name, c.Prepare);
        std::string why = SysErrorText(c.Err);
        EXPECT_NE(text.find("\n" + (Root / "locked") + ": " + why), std::string::npos) << text;
        EXPECT_NE(text.find("\n" + c.Run + "/tessarine: " + why), std::string::npos) << text;
        EXPECT_NE(text.find("\n" + (Root / "locked/config/tessarine: ") + why), std::string::npos) << text;
        EXPECT_EQ(text.find(SysErrorText(ENOENT)), std::string::npos) << text;
        chmod((Root / "locked").c_str(), 0700);
        chmod((Root / "locked/run").c_str(), 0700);
        chmod((Root / "locked/config").c_str(), 0700);
        std::filesystem::remove_all(Root / "locked/run");
        std::filesystem::remove_all(Root / "locked/config");
    }

    // No runtime folder named: said so, in its turn between the other two.
    WriteFile(Root / "plain file", "x");
    WriteFile(Root / "config file", "x");
    test::ScopedEnvironment shm("TESS_SHM_DIR", Root / "plain file");
    test::ScopedEnvironment config("XDG_CONFIG_HOME", Root / "config file/config");
    for (const char* run : {"", "relative/run"}) {
        test::ScopedEnvironment unset("XDG_RUNTIME_DIR", run);
        std::string text = NoPlaceText(name, {});
        size_t shmLine = text.find("\n" + (Root / "plain file") + ": "), runLine = text.find("\n$XDG_RUNTIME_DIR: ");
        size_t configLine = text.find("\n" + (Root / "config file") + ": ");
        EXPECT_LT(shmLine, runLine) << text;
        EXPECT_LT(runLine, configLine) << text;
        EXPECT_NE(text.find(*run == '\0' ? "$XDG_RUNTIME_DIR: not set" : "not an absolute path (relative/run)"),
                  std::string::npos)
            << text;
    }
}

// A folder chain that breaks is named where it breaks: the first folder on
// the way that is missing or is not a folder, with its own cause.
TEST_F(KernelSharedFolders, WithoutAnyUsableFolderALineNamesWhereTheChainBreaks) {
    const std::string name = UniqueName("chain");
    const std::string home = Root / "home";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    WriteFile(home + "/.config", "not a folder");
    WriteFile(Root / "plain file", "x");
    test::ScopedEnvironment shm("TESS_SHM_DIR", Root / "plain file/shm");
    test::ScopedEnvironment homeVar("HOME", home);
    test::ScopedEnvironment config("XDG_CONFIG_HOME", "");
    struct Case {
        const char* What;
        std::string Run;    // $XDG_RUNTIME_DIR
        std::string Named;  // the line's folder
        int Err;            // and its cause
        std::string Deeper; // a folder under it that no line names
    };
    const Case cases[] = {
        {"a runtime folder that is missing", Root / "gone", Root / "gone", ENOENT, Root / "gone/tessarine"},
        {"one under a missing folder", Root / "gone/deeper", Root / "gone", ENOENT, Root / "gone/deeper"},
        {"one under a plain file", Root / "plain file/run", Root / "plain file", ENOTDIR, Root / "plain file/run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        test::ScopedEnvironment run("XDG_RUNTIME_DIR", c.Run);
        const std::string text = NoPlaceText(name, {});
        EXPECT_NE(text.find("\n" + (Root / "plain file: ") + SysErrorText(ENOTDIR)), std::string::npos) << text;
        EXPECT_NE(text.find("\n" + c.Named + ": " + SysErrorText(c.Err) + "\n"), std::string::npos) << text;
        EXPECT_EQ(text.find(c.Deeper + ":"), std::string::npos) << text;
        // A file at ~/.config, where its folder should be: that is the line, not the folder under it.
        EXPECT_NE(text.find("\n" + home + "/.config: " + SysErrorText(ENOTDIR)), std::string::npos) << text;
        EXPECT_EQ(text.find("/.config/"), std::string::npos) << text;
    }
    EXPECT_FALSE(IsFile(Root / "gone")) << "the runtime folder is the system's to make";
    EXPECT_EQ(test::ReadFile(home + "/.config"), "not a folder");
}

// A file at a block's name that the program did not make (the user's own,
// of another mode, or a copy of a block) keeps its bytes, its mode and its
// name; the folder is passed by, and the reason said.
TEST_F(KernelSharedFolders, AFileAtTheBlocksNameThatTheProgramDidNotMakeIsLeftAsItIs) {
    std::string name = UniqueName("users");
    std::string mine = Root / "run/tessarine";
    std::string file = mine + SharedObjectName(name);
    test::ScopedEnvironment shm("TESS_SHM_DIR", Root / "missing");
    test::ScopedEnvironment run("XDG_RUNTIME_DIR", Root / "run");
    ASSERT_EQ(mkdir((Root / "run").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
    // A real block, made elsewhere and held meanwhile, to copy.
    TSharedMemoryBlock made;
    {
        test::ScopedEnvironment other("TESS_SHM_DIR", Root / "elsewhere");
        ASSERT_EQ(mkdir((Root / "elsewhere").c_str(), 0700), 0);
        bool existed = true;
        made.Create(name, 8, existed);
    }
    std::string block = test::ReadFile(made.Path());
    ASSERT_EQ(block.size(), kSharedBlockDataOffset + 8);
    struct Case {
        const char* What;
        std::string Bytes;
        mode_t Mode;
    };
    const Case cases[] = {
        {"the user's text, readable by all", "my notes\n", 0644},
        {"the user's text, private", "my notes\n", 0600},
        {"an empty file", "", 0600},
        {"bytes as long as a block", std::string(kSharedBlockDataOffset + 8, '\0'), 0600},
        {"a copy of a block", block, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        WriteFile(file, c.Bytes);
        ASSERT_EQ(chmod(file.c_str(), c.Mode), 0);
        struct stat before {};
        ASSERT_EQ(stat(file.c_str(), &before), 0);
        auto unchanged = [&] {
            struct stat after {};
            ASSERT_EQ(stat(file.c_str(), &after), 0) << "still there";
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode & 07777, c.Mode);
            EXPECT_EQ(test::ReadFile(file), c.Bytes);
        };
        {
            // The configuration folder serves instead; the file stays through the block's life.
            TSharedMemoryBlock a, b;
            bool existed = true;
            a.Create(name, 8, existed);
            EXPECT_FALSE(existed);
            EXPECT_EQ(a.Path(), ConfigPlace() + SharedObjectName(name));
            b.Create(name, 8, existed);
            EXPECT_TRUE(existed) << "every start meets in the same place";
            static_cast<int32_t*>(a.Data())[0] = 0x41414141;
        }
        unchanged();
        // With nowhere else to go, the reason is said and the file still kept.
        {
            test::ScopedEnvironment noConfig("XDG_CONFIG_HOME", file + "/config");
            std::string text = NoPlaceText(name, {});
            EXPECT_NE(text.find(mine + ": " + SharedObjectName(name).substr(1) + " was not made by this program"),
                      std::string::npos)
                << text;
        }
        unchanged();
        TSharedMemoryBlock probe;
        EXPECT_FALSE(probe.Open(name, 8)) << "nothing is joined there";
        unchanged();
    }
}

} // namespace
} // namespace tess
