#include "app/recyclebin.h"

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace tess {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(RecycleBin, MovesFilesWithTheirRecords) {
    TempDir dir;
    std::string trash = dir / "data/Trash";
    ASSERT_EQ(mkdir((dir / "work dir").c_str(), 0700), 0);
    std::string file = dir / "work dir/proc.bat";
    WriteFile(file, "one");
    ASSERT_TRUE(MoveToTrash(file, trash));
    EXPECT_EQ(access(file.c_str(), F_OK), -1);
    EXPECT_EQ(ReadFile(trash + "/files/proc.bat"), "one");
    std::string info = ReadFile(trash + "/info/proc.bat.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + dir.Path() + "/work%20dir/proc.bat\nDeletionDate=", 0), 0u) << info;

    // A second file of the same name gets its own entry.
    WriteFile(file, "two");
    ASSERT_TRUE(MoveToTrash(file, trash));
    EXPECT_EQ(ReadFile(trash + "/files/proc.bat.2"), "two");
    EXPECT_FALSE(MoveToTrash(file, trash));

    if (test::HaveProgram("trash-list")) {
        auto listed = test::RunCommand("XDG_DATA_HOME=" + test::ShellQuote(dir / "data") + " trash-list");
        EXPECT_NE(listed.Output.find(file), std::string::npos) << listed.Output;
    }
}

} // namespace
} // namespace tess
