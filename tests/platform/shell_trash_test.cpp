#include "platform/shell/trash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "tests/support/testsupport.h"

namespace tess {
namespace {

class ShellTrash : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1); }
    std::string TrashList() {
        return test::RunCommand("XDG_DATA_HOME=" + test::ShellQuote(dir / "data") + " trash-list 2>/dev/null").Output;
    }
    test::TempDir dir;
};

TEST_F(ShellTrash, TrashedFilesAreListedByTrashListWithTheirPaths) {
    if (!test::HaveProgram("trash-list")) GTEST_SKIP() << "trash-cli missing";
    const std::string plain = dir / "proc.bat";
    const std::string odd = dir / "a b%c#ü.txt";
    test::WriteFile(plain, "first");
    test::WriteFile(odd, "odd");
    std::string error;
    ASSERT_TRUE(MoveToTrash(plain, &error)) << error;
    test::WriteFile(plain, "second"); // the same name again gets its own entry
    ASSERT_TRUE(MoveToTrash(plain, &error)) << error;
    ASSERT_TRUE(MoveToTrash(odd, &error)) << error;
    EXPECT_NE(access(plain.c_str(), F_OK), 0);
    EXPECT_NE(access(odd.c_str(), F_OK), 0);

    std::string list = TrashList();
    size_t first = list.find(" " + plain + "\n");
    ASSERT_NE(first, std::string::npos) << list;
    EXPECT_NE(list.find(" " + plain + "\n", first + 1), std::string::npos) << list;
    EXPECT_NE(list.find(" " + odd + "\n"), std::string::npos) << list;

    // Contents kept, and the information file in the specified form.
    const std::string trash = dir / "data/Trash";
    EXPECT_EQ(test::ReadFile(trash + "/files/proc.bat"), "first");
    EXPECT_EQ(test::ReadFile(trash + "/files/proc.bat.2"), "second");
    std::string info = test::ReadFile(trash + "/info/proc.bat.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + TrashEncodePath(plain) + "\nDeletionDate=", 0), 0u) << info;
}

TEST_F(ShellTrash, FoldersAndFailures) {
    const std::string folder = dir / "sub";
    ASSERT_EQ(system(("mkdir -p " + test::ShellQuote(folder + "/deep")).c_str()), 0);
    test::WriteFile(folder + "/deep/x", "x");
    ASSERT_TRUE(MoveToTrash(folder));
    EXPECT_EQ(test::ReadFile(dir / "data/Trash/files/sub/deep/x"), "x");

    std::string error;
    EXPECT_FALSE(MoveToTrash(dir / "missing", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(MoveToTrash(""));

    // A trash that cannot be created: the file stays where it was.
    test::WriteFile(dir / "blocker", "");
    setenv("XDG_DATA_HOME", (dir / "blocker/data").c_str(), 1);
    test::WriteFile(dir / "keep", "k");
    EXPECT_FALSE(MoveToTrash(dir / "keep", &error));
    EXPECT_EQ(test::ReadFile(dir / "keep"), "k");
}

TEST(ShellTrashPaths, EncodingAndMountPoints) {
    EXPECT_EQ(TrashEncodePath("/home/u/a b%c"), "/home/u/a%20b%25c");
    EXPECT_EQ(TrashEncodePath("/x/ü"), "/x/%C3%BC");
    EXPECT_EQ(TrashEncodePath("/x/A-z_0.~"), "/x/A-z_0.~");
    EXPECT_EQ(MountPointOf("/proc/self"), "/proc");
    EXPECT_EQ(MountPointOf("/"), "/");
    EXPECT_EQ(MountPointOf("/no/such/path"), "");
}

} // namespace
} // namespace tess
