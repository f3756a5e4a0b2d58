// File controls: what a folder lists under a mask, the folder path, mount
// points as drives, and the four linked controls.

#include "platform/classlib/filelisting.h"
#include "platform/sys/sysutils.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace tess {
namespace {

using test::TempDir;
using test::WriteFile;

std::vector<std::string> Names(const std::vector<TFileEntry>& Entries) {
    std::vector<std::string> r;
    for (const TFileEntry& e : Entries) r.push_back(e.Name);
    return r;
}

using Strings = std::vector<std::string>;

TEST(FileListing, MaskSplitsAtSemicolonsAndDropsBlanks) {
    EXPECT_EQ(SplitMask("*.cr2;*.nef"), (Strings{"*.cr2", "*.nef"}));
    EXPECT_EQ(SplitMask(" *.a ; ;*.b;"), (Strings{"*.a", "*.b"}));
    EXPECT_TRUE(SplitMask("").empty());
    EXPECT_TRUE(HasWildcards("a?.x"));
    EXPECT_FALSE(HasWildcards("plain.cr2"));
}

class FileListingDir : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* n : {"b.cr2", "A.CR2", "c.Nef", "d.jpg", "e.cr2.nef", ".hidden.cr2", "noext"})
            WriteFile(dir / n, "x");
        ASSERT_EQ(::mkdir((dir / "sub.cr2").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((dir / ".hid").c_str(), 0755), 0);
    }
    TempDir dir;
};

TEST_F(FileListingDir, PatternsInOrderCaseInsensitiveEachFileOnce) {
    struct Case {
        const char* mask;
        TFileType type;
        Strings expected;
    };
    const Case cases[] = {
        // Each pattern's matches in name order, patterns in turn.
        {"*.nef;*.cr2", ftNormal, {"c.Nef", "e.cr2.nef", "A.CR2", "b.cr2"}},
        // A file matching two patterns is listed once, at its first pattern.
        {"*.cr2;*.CR2;e.*", ftNormal, {"A.CR2", "b.cr2", "e.cr2.nef"}},
        {"*.*", ftNormal, {"A.CR2", "b.cr2", "c.Nef", "d.jpg", "e.cr2.nef", "noext"}},
        // Folders only with ftDirectory, hidden entries only with ftHidden.
        {"*.cr2", ftNormal | ftDirectory, {"A.CR2", "b.cr2", "sub.cr2"}},
        {"*.cr2", ftNormal | ftHidden, {".hidden.cr2", "A.CR2", "b.cr2"}},
        {"*", ftDirectory, {"..", "sub.cr2"}},
        // An entry is taken when it shares any asked-for attribute.
        {"*", ftDirectory | ftHidden, {"..", ".hid", ".hidden.cr2", "sub.cr2"}},
        {"*.tif", ftNormal, {}},
        {"", ftNormal, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(ListFiles(dir.Path(), c.mask, c.type)), c.expected) << c.mask << " " << c.type;
}

TEST_F(FileListingDir, ReadOnlyFromAccessRights) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write anything";
    ::chmod((dir / "b.cr2").c_str(), 0444);
    EXPECT_EQ(Names(ListFiles(dir.Path(), "*.cr2", ftReadOnly)), (Strings{"b.cr2"}));
    EXPECT_EQ(Names(ListFiles(dir.Path(), "*.cr2", ftNormal)), (Strings{"A.CR2", "b.cr2"}));
}

TEST_F(FileListingDir, SymlinksListAsWhatTheyPointTo) {
    ASSERT_EQ(::symlink("sub.cr2", (dir / "link.cr2").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (dir / "broken.cr2").c_str()), 0);
    // A dangling link points at nothing to open: a system entry.
    EXPECT_EQ(Names(ListFiles(dir.Path(), "*.cr2", ftNormal)), (Strings{"A.CR2", "b.cr2"}));
    EXPECT_EQ(Names(ListFiles(dir.Path(), "*.cr2", ftSystem)), (Strings{"broken.cr2"}));
    EXPECT_EQ(Names(ListFiles(dir.Path(), "*.cr2", ftDirectory)), (Strings{"link.cr2", "sub.cr2"}));
}

TEST(FileListing, MissingOrUnreadableFolderGivesNothing) {
    TempDir dir;
    EXPECT_TRUE(ListFiles(dir / "none", "*", ftNormal).empty());
    EXPECT_TRUE(ListSubfolders(dir / "none").empty());
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    std::string locked = dir / "locked";
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    WriteFile(locked + "/a.cr2", "x");
    ::chmod(locked.c_str(), 0);
    EXPECT_TRUE(ListFiles(locked, "*.cr2", ftNormal).empty());
    EXPECT_TRUE(ListSubfolders(locked).empty());
    ::chmod(locked.c_str(), 0755);
}

TEST(FileListing, RootHasNoParentEntry) {
    for (const TFileEntry& e : ListFiles("/", "*", ftDirectory)) EXPECT_NE(e.Name, "..");
}

TEST(FileListing, FolderPathParts) {
    EXPECT_EQ(SplitFolderPath("/"), (Strings{"/"}));
    EXPECT_EQ(SplitFolderPath("/home/u"), (Strings{"/", "home", "u"}));
    Strings parts{"/", "home", "u"};
    EXPECT_EQ(JoinFolderPath(parts, 1), "/");
    EXPECT_EQ(JoinFolderPath(parts, 2), "/home");
    EXPECT_EQ(JoinFolderPath(parts, 3), "/home/u");
    EXPECT_EQ(NormalizeFolder("/a/b/../c/"), "/a/c");
    EXPECT_EQ(NormalizeFolder("/"), "/");
}

TEST(FileListing, SubfoldersSortedWithoutHiddenOnes) {
    TempDir dir;
    for (const char* n : {"b", "A", ".git", "c"}) ::mkdir((dir / n).c_str(), 0755);
    WriteFile(dir / "file", "x");
    EXPECT_EQ(ListSubfolders(dir.Path()), (Strings{"A", "b", "c"}));
}

TEST(MountPoints, RootFirstPseudoFileSystemsLeftOut) {
    const char* table =
        "sysfs /sys sysfs rw 0 0\n"
        "proc /proc proc rw 0 0\n"
        "/dev/sda2 /home ext4 rw 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n"
        "tmpfs /dev/shm tmpfs rw 0 0\n"
        "/dev/sdb1 /run/media/u/USB\\040STICK vfat rw 0 0\n"
        "server:/x /mnt/net nfs4 rw 0 0\n"
        "/dev/sr0 /media/cd iso9660 ro 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n"
        "cgroup2 /mnt/cg cgroup2 rw 0 0\n"
        "/dev/sda1 / ext4 rw 0 0\n"
        "/dev/sda1 /etc/hosts ext4 rw 0 0\n"
        "garbage\n";
    auto drives = ParseMountTable(table, [](const std::string& p) { return p != "/etc/hosts"; });
    Strings roots;
    std::string letters;
    for (const TMountPoint& d : drives) {
        roots.push_back(d.Root);
        letters += d.Letter;
    }
    EXPECT_EQ(roots, (Strings{"/", "/home", "/media/cd", "/mnt/net", "/run/media/u/USB STICK", "/tmp"}));
    EXPECT_EQ(letters, "cdefgh");
    EXPECT_EQ(drives[2].Type, TDriveType::dtCDROM);
    EXPECT_EQ(drives[3].Type, TDriveType::dtNetwork);
    EXPECT_EQ(drives[5].Type, TDriveType::dtRAM);

    EXPECT_EQ(DriveOfPath(drives, "/home/u/pics")->Letter, 'd');
    EXPECT_EQ(DriveOfPath(drives, "/homework")->Letter, 'c');
    EXPECT_EQ(DriveOfPath(drives, "/tmp")->Letter, 'h');
    EXPECT_EQ(DriveOfLetter(drives, 'E')->Root, "/media/cd");
    EXPECT_EQ(DriveOfLetter(drives, 'z'), nullptr);
}

TEST(MountPoints, RootAlwaysThereAndLettersEndAtZ) {
    EXPECT_EQ(ParseMountTable("").at(0).Root, "/");
    std::string table;
    for (int i = 0; i < 40; ++i) table += "/dev/x /m/" + std::to_string(100 + i) + " ext4 rw 0 0\n";
    auto drives = ParseMountTable(table, [](const std::string&) { return true; });
    ASSERT_EQ(drives.size(), 24u);
    EXPECT_EQ(drives.front().Root, "/");
    EXPECT_EQ(drives.back().Letter, 'z');
    EXPECT_FALSE(ReadMountPoints().empty());
    EXPECT_EQ(ReadMountPoints("/nonexistent/mounts").size(), 1u);
}

} // namespace
} // namespace tess
