#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/library.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/programpath.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/tempfiles.h"
#include "platform/kernel/tickcount.h"
#include "platform/sys/exception.h"
#include "tests/support/testsupport.h"

namespace tess {
namespace {

uint64_t g_fakeNow = 0;
uint64_t FakeClock() { return g_fakeNow; }

TEST(KernelTickCount, WrapsAt32BitsWithAnInjectedClock) {
    TTickClock old = SetTickClock(&FakeClock);
    g_fakeNow = 0xFFFFFFF0ull;
    DWORD start = GetTickCount();
    EXPECT_EQ(start, 0xFFFFFFF0u);
    g_fakeNow += 0x20;
    EXPECT_EQ(GetTickCount(), 0x10u);
    EXPECT_EQ(TickDiff(start, GetTickCount()), 0x20u);
    EXPECT_EQ(GetTickCount64(), 0x100000010ull);
    SetTickClock(old);

    DWORD a = GetTickCount();
    Sleep(20);
    EXPECT_GE(TickDiff(a, GetTickCount()), 19u);
}

TEST(KernelSync, CriticalSectionIsRecursiveAndExcludesOthers) {
    TCriticalSection cs;
    cs.Enter();
    cs.Enter(); // same thread again: no deadlock
    std::atomic<bool> otherGot{true};
    std::thread t([&] { otherGot = cs.TryEnter(); });
    t.join();
    EXPECT_FALSE(otherGot);
    cs.Leave();
    cs.Leave();
    std::thread u([&] {
        otherGot = cs.TryEnter();
        if (otherGot) cs.Leave();
    });
    u.join();
    EXPECT_TRUE(otherGot);
}

TEST(KernelSync, EventsManualAndAutomatic) {
    TEvent manual(true, false);
    EXPECT_EQ(manual.WaitFor(10), TWaitResult::wrTimeout);
    manual.SetEvent();
    EXPECT_EQ(manual.WaitFor(0), TWaitResult::wrSignaled);
    EXPECT_EQ(manual.WaitFor(0), TWaitResult::wrSignaled); // stays set
    manual.ResetEvent();
    EXPECT_EQ(manual.WaitFor(0), TWaitResult::wrTimeout);

    TEvent automatic(false, true);
    EXPECT_EQ(automatic.WaitFor(0), TWaitResult::wrSignaled);
    EXPECT_EQ(automatic.WaitFor(0), TWaitResult::wrTimeout); // one waiter per signal

    TEvent go(true, false);
    std::atomic<int> ran{0};
    TNativeThread worker([&] {
        go.WaitFor();
        ++ran;
    });
    EXPECT_FALSE(worker.WaitFor(20));
    EXPECT_FALSE(worker.Finished());
    go.SetEvent();
    EXPECT_TRUE(worker.WaitFor());
    EXPECT_TRUE(worker.Finished());
    EXPECT_EQ(ran, 1);
    EXPECT_NE(worker.ThreadId(), GetCurrentThreadId());
    EXPECT_EQ(GetCurrentThreadId(), GetMainThreadId());
}

TEST(KernelLibrary, LoadLookUpAndFree) {
    HMODULE m = LoadLibrary("libm.so.6");
    ASSERT_NE(m, nullptr) << GetLibraryError();
    auto cosine = GetProcAddressAs<double (*)(double)>(m, "cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(GetProcAddress(m, "RDX_NoSuchEntry"), nullptr);
    EXPECT_TRUE(FreeLibrary(m));

    test::TempDir dir;
    test::WriteFile(dir / "fake.so", "not a library");
    EXPECT_EQ(LoadLibrary(dir / "fake.so"), nullptr);
    EXPECT_FALSE(GetLibraryError().empty());
    EXPECT_EQ(LoadLibrary(dir / "missing.so"), nullptr);
}

TEST(KernelMemory, StatusAndBlocksWithInjectedFailure) {
    MEMORYSTATUSEX ms;
    ASSERT_TRUE(GlobalMemoryStatusEx(&ms));
    EXPECT_GT(ms.ullTotalPhys, 16ull << 20);
    EXPECT_LE(ms.ullAvailPhys, ms.ullTotalPhys);
    EXPECT_LE(ms.dwMemoryLoad, 100u);
    EXPECT_FALSE(GlobalMemoryStatusEx(nullptr));

    HGLOBAL h = GlobalAlloc(GPTR, 1000);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 1000u);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(p[i], 0);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);

    auto old = SetGlobalAllocFailure([](size_t n) { return n >= 1024; });
    EXPECT_EQ(GlobalAlloc(GPTR, 1 << 20), nullptr);
    HGLOBAL small = GlobalAlloc(GMEM_FIXED, 10);
    EXPECT_NE(small, nullptr);
    GlobalFree(small);
    SetGlobalAllocFailure(old);
    EXPECT_EQ(GlobalAlloc(GPTR, SIZE_MAX - 4), nullptr); // no wrap-around in the header arithmetic
}

TEST(KernelProgramPath, NamesThisTestProgram) {
    std::string path = GetProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    EXPECT_EQ(access(path.c_str(), X_OK), 0);
    std::string dir = GetProgramDir();
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(path.rfind(dir, 0), 0u);
}

TEST(KernelTempFiles, PrivateFoldersAndExclusiveFiles) {
    test::TempDir base;
    std::string d1 = CreatePrivateTempDir("upg-", base.Path());
    std::string d2 = CreatePrivateTempDir("upg-", base.Path());
    EXPECT_NE(d1, d2);
    struct stat st {};
    ASSERT_EQ(lstat(d1.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());

    mode_t oldMask = umask(0);
    TTempFile f = CreateTempFile(d1, "Upgrader", ".bin", 0700);
    umask(oldMask);
    ASSERT_GE(f.Handle, 0);
    ASSERT_EQ(stat(f.Path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(write(f.Handle, "abc", 3), 3);
    close(f.Handle);

    // A planted symbolic link is never followed: the file gets a name of its own.
    symlink("/etc/passwd", (d1 + "/planted").c_str());
    TTempFile g = CreateTempFile(d1, "x");
    EXPECT_NE(g.Path, d1 + "/planted");
    close(g.Handle);

    int anon = CreateUnnamedTempFile(d2);
    ASSERT_GE(anon, 0);
    EXPECT_EQ(write(anon, "data", 4), 4);
    close(anon);

    EXPECT_THROW(CreatePrivateTempDir("x", base / "missing/deeper"), EOSError);
    EXPECT_THROW(CreateTempFile(base / "missing", "x"), EOSError);

    EXPECT_TRUE(RemoveTempDir(d1));
    EXPECT_EQ(access("/etc/passwd", F_OK), 0);
    EXPECT_NE(access(d1.c_str(), F_OK), 0);

    setenv("TMPDIR", base.Path().c_str(), 1);
    EXPECT_EQ(GetTempPath(), base.Path() + "/");
    setenv("TMPDIR", "relative", 1);
    EXPECT_EQ(GetTempPath(), "/tmp/");
    unsetenv("TMPDIR");
}

} // namespace
} // namespace tess
