#include "platform/sys/datetime.h"
#include "platform/sys/exception.h"
#include "platform/sys/sysutils.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tess {
namespace {

using test::TempDir;
using test::WriteFile;

TEST(SysPaths, SplittingTable) {
    struct Row {
        const char* name;
        const char* path;
        const char* dir;
        const char* file;
        const char* ext;
        const char* changed; // ChangeFileExt(name, ".TIF")
    };
    const Row rows[] = {
        {"/a/b/c.txt", "/a/b/", "/a/b", "c.txt", ".txt", "/a/b/c.TIF"},
        {"/a/b.d/c", "/a/b.d/", "/a/b.d", "c", "", "/a/b.d/c.TIF"},
        {"c.tar.gz", "", "", "c.tar.gz", ".gz", "c.tar.TIF"},
        {"/", "/", "/", "", "", "/.TIF"},
        {"/x", "/", "/", "x", "", "/x.TIF"},
        {"name", "", "", "name", "", "name.TIF"},
        {"/a/b/", "/a/b/", "/a/b", "", "", "/a/b/.TIF"},
        {"dir/.hidden", "dir/", "dir", ".hidden", ".hidden", "dir/.TIF"},
        {"", "", "", "", "", ".TIF"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(ExtractFilePath(r.name), r.path) << r.name;
        EXPECT_EQ(ExtractFileDir(r.name), r.dir) << r.name;
        EXPECT_EQ(ExtractFileName(r.name), r.file) << r.name;
        EXPECT_EQ(ExtractFileExt(r.name), r.ext) << r.name;
        EXPECT_EQ(ChangeFileExt(r.name, ".TIF"), r.changed) << r.name;
    }
    EXPECT_EQ(ChangeFileExt("a.raw", ""), "a");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a"), "/a");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
}

TEST(SysPaths, ExpandFileName) {
    EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
    EXPECT_EQ(ExpandFileName("/../x"), "/x");
    EXPECT_EQ(ExpandFileName("//a//b/"), "/a/b/");
    EXPECT_EQ(ExpandFileName("/"), "/");
    std::string cwd = GetCurrentDir();
    EXPECT_EQ(ExpandFileName("x/y"), IncludeTrailingPathDelimiter(cwd) + "x/y");
    EXPECT_EQ(ExpandFileName("."), cwd);
    EXPECT_EQ(ExpandFileName(""), "");
}

TEST(SysFiles, ExistsCreateDeleteRename) {
    TempDir t;
    std::string f = t / "a.txt";
    EXPECT_FALSE(FileExists(f));
    WriteFile(f, "x");
    EXPECT_TRUE(FileExists(f));
    EXPECT_FALSE(DirectoryExists(f));
    EXPECT_TRUE(DirectoryExists(t.Path()));
    EXPECT_FALSE(FileExists(t.Path()));
    EXPECT_FALSE(FileExists(""));

    std::string deep = t / "p/q/r";
    EXPECT_TRUE(ForceDirectories(deep + "/"));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_TRUE(ForceDirectories(deep)); // already there
    EXPECT_FALSE(CreateDir(deep));
    EXPECT_TRUE(CreateDir(t / "s"));
    EXPECT_TRUE(RemoveDir(t / "s"));

    WriteFile(t / "b.txt", "y");
    EXPECT_FALSE(RenameFile(f, t / "b.txt")); // the target exists: nothing moves
    EXPECT_EQ(test::ReadFile(t / "b.txt"), "y");
    EXPECT_TRUE(RenameFile(f, t / "c.txt"));
    EXPECT_FALSE(FileExists(f));
    EXPECT_TRUE(DeleteFile(t / "c.txt"));
    EXPECT_FALSE(DeleteFile(t / "c.txt"));
    EXPECT_FALSE(DeleteFile(deep)); // folders are not files
}

TEST(SysFiles, PathsThatCannotBeCreatedReportTheError) {
    TempDir t;
    WriteFile(t / "file", "x");
    // A folder below a plain file cannot exist, whoever runs the test.
    EXPECT_FALSE(ForceDirectories(t / "file/sub/deeper"));
    EXPECT_FALSE(DirectoryExists(t / "file/sub"));
    try {
        MkDir(t / "missing/child");
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message, "Invalid filename");
        EXPECT_EQ(e.ErrorCode, 3);
    }
    try {
        ForceDirectories("");
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message, "Unable to create directory");
    }
    EXPECT_THROW(ChDir(t / "missing"), EInOutError);
    EXPECT_FALSE(SetCurrentDir(t / "missing"));
}

TEST(SysFiles, CurrentFolder) {
    TempDir t;
    std::string before = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(t.Path()));
    char real[4096];
    ASSERT_NE(realpath(t.Path().c_str(), real), nullptr);
    EXPECT_EQ(GetCurrentDir(), real);
    EXPECT_EQ(ExpandFileName("n.ini"), std::string(real) + "/n.ini");
    ChDir(before);
    EXPECT_EQ(GetCurrentDir(), before);
}

TEST(SysFiles, AttributesAndAge) {
    TempDir t;
    WriteFile(t / "f", "abc");
    WriteFile(t / ".h", "");
    ASSERT_TRUE(CreateDir(t / "d"));
    EXPECT_EQ(FileGetAttr(t / "missing"), -1);
    EXPECT_TRUE(FileGetAttr(t / "d") & faDirectory);
    EXPECT_FALSE(FileGetAttr(t / "f") & faDirectory);
    EXPECT_TRUE(FileGetAttr(t / ".h") & faHidden);
    EXPECT_EQ(FileAge(t / "missing"), -1);
    double age = 0;
    ASSERT_TRUE(FileAge(t / "f", age));
    EXPECT_LT(std::fabs(age - Now()), 60.0 / 86400);
    int packed = FileAge(t / "f");
    ASSERT_NE(packed, -1);
    EXPECT_LT(std::fabs(FileDateToDateTime(packed) - age), 3.0 / 86400); // two-second steps
}

std::vector<std::string> FindAll(const std::string& pattern, int attr) {
    std::vector<std::string> names;
    TSearchRec f;
    if (FindFirst(pattern, attr, f) == 0) {
        do names.push_back(f.Name);
        while (FindNext(f) == 0);
        FindClose(f);
    }
    return names;
}

TEST(SysFiles, FindFirstMasksAndAttributes) {
    TempDir t;
    for (const char* n : {"b.TXT", "a.txt", "c.raw", "noext", ".hidden.txt"}) WriteFile(t / n, "12345");
    ASSERT_TRUE(CreateDir(t / "sub.txt"));
    using V = std::vector<std::string>;
    EXPECT_EQ(FindAll(t / "*.txt", faAnyFile & ~faDirectory & ~faHidden), (V{"a.txt", "b.TXT"}));
    EXPECT_EQ(FindAll(t / "*.txt", faDirectory), (V{"a.txt", "b.TXT", "sub.txt"}));
    EXPECT_EQ(FindAll(t / "*.txt", faHidden), (V{".hidden.txt", "a.txt", "b.TXT"}));
    EXPECT_EQ(FindAll(t / "*.*", 0), (V{"a.txt", "b.TXT", "c.raw", "noext"}));
    EXPECT_EQ(FindAll(t / "?.RAW", 0), (V{"c.raw"}));
    EXPECT_EQ(FindAll(t / "*.", 0), (V{"noext"}));
    EXPECT_TRUE(FindAll(t / "*.jpg", faAnyFile).empty());
    WriteFile(t / "p[1].jpg", "");
    WriteFile(t / "p1.jpg", "");
    EXPECT_EQ(FindAll(t / "P[1].*", 0), (V{"p[1].jpg"})); // brackets are plain characters
    EXPECT_TRUE(MatchesMask("a\\b", "a\\?"));
    EXPECT_TRUE(FindAll(t / "missing/*.*", faAnyFile).empty());

    TSearchRec f;
    ASSERT_EQ(FindFirst(t / "c.raw", faAnyFile, f), 0);
    EXPECT_EQ(f.Size, 5);
    EXPECT_FALSE(f.Attr & faDirectory);
    EXPECT_NE(FindNext(f), 0);
    FindClose(f);
    EXPECT_NE(FindFirst(t / "nothing*", faAnyFile, f), 0);
    EXPECT_EQ(f.FindHandle, nullptr);
}

} // namespace
} // namespace tess
