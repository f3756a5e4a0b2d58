// File controls: what a folder lists under a mask, the folder path, mount
// points as drives, and the four linked controls.

#include "platform/classlib/filectrl.h"
#include "platform/classlib/filelisting.h"
#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/stdctrls.h"
#include "platform/sys/sysutils.h"
#include "platform/window/windowtest.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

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

TEST_F(FileListingDir, NameOrderCaseInsensitiveEachFileOnce) {
    struct Case {
        const char* mask;
        TFileType type;
        Strings expected;
    };
    const Case cases[] = {
        // Name order, not grouped by pattern.
        {"*.nef;*.cr2", ftNormal, {"A.CR2", "b.cr2", "c.Nef", "e.cr2.nef"}},
        // A file matching two patterns is listed once.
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

// A camera mask lists as a photographer reads the names: by name across the
// extensions, numbers by their value, case folded (case only breaks ties);
// letters beyond ASCII in the order of their characters.
TEST(FileListing, NaturalNameOrderAcrossPatterns) {
    TempDir dir;
    const Strings expected = {"_DSC0009.NEF", "_dsc0010.nef", "a.CR2",        "a.cr2",         "IMG 2.cr2",
                              "img 10.CR2",   "img 010.mos",  "IMG_0001.crw", "leaf back.mos", "x01.orf",
                              "x1.orf",       "x1b.orf",      "zebra.crw",    "École 3.nef"};
    for (const std::string& n : expected) WriteFile(dir / n, "x");
    WriteFile(dir / "notes.txt", "x");
    EXPECT_EQ(Names(ListFiles(dir.Path(), "*.mos;*.crw;*.cr2;*.nef;*.orf", ftNormal)), expected);
    EXPECT_EQ(Names(ListFiles(dir.Path(), "*.*", ftNormal)).size(), expected.size() + 1);

    struct Case {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"img2", "img10", -1}, {"IMG2", "img10", -1}, {"a", "B", -1},  {"b", "A", 1},
        {"x01", "x1", 0},      {"x1", "x1a", -1},     {"9", "10", -1}, {"a99999999999999999999", "a1", 1},
        {"é", "É", 0},         {"É", "ê", -1},        {"", "a", -1},   {"file", "file", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        int got = NaturalCompareText(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign);
        EXPECT_EQ(NaturalNameLess(c.a, c.b), c.sign < 0 || (c.sign == 0 && std::string(c.a) < c.b));
    }
}

TEST_F(FileListingDir, SymlinksListAsWhatTheyPointTo) {
    ASSERT_EQ(::symlink("sub.cr2", (dir / "link.cr2").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (dir / "broken.cr2").c_str()), 0);
    // A dangling link points at nothing to open: a system entry.
    EXPECT_EQ(Names(ListFiles(dir.Path(), "*.cr2", ftNormal)), (Strings{"A.CR2", "b.cr2"}));
    EXPECT_EQ(Names(ListFiles(dir.Path(), "*.cr2", ftSystem)), (Strings{"broken.cr2"}));
    EXPECT_EQ(Names(ListFiles(dir.Path(), "*.cr2", ftDirectory)), (Strings{"link.cr2", "sub.cr2"}));
}

TEST(FileListing, MissingFolderGivesNothing) {
    TempDir dir;
    EXPECT_TRUE(ListFiles(dir / "none", "*", ftNormal).empty());
    EXPECT_TRUE(ListSubfolders(dir / "none").empty());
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
    const char* table = "sysfs /sys sysfs rw 0 0\n"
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

TEST(MountPoints, LabelsFromLinksToTheDevice) {
    TempDir dir;
    ::mkdir((dir / "by-label").c_str(), 0755);
    ASSERT_EQ(::symlink("/dev/null", (dir / "by-label/MY\\x20CARD").c_str()), 0);
    auto drives = ParseMountTable(
        "/dev/null /m vfat rw 0 0\n/dev/zero /n ext4 rw 0 0\n", [](const std::string&) { return true; },
        dir / "by-label");
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[1].Label, "MY CARD");
    EXPECT_EQ(drives[2].Label, "");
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

// ---- The controls

Strings ItemsOf(TStrings* Items) {
    Strings r;
    for (int i = 0; i < Items->GetCount(); ++i) r.push_back(Items->Get(i));
    return r;
}

class FileControls : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeForms();
        Saved = GetCurrentDir();
        Root = NormalizeFolder(dir.Path());
        for (const char* n : {"b.cr2", "A.CR2", "c.nef", "d.jpg", ".h.cr2"}) WriteFile(dir / n, "x");
        ::mkdir((dir / "sub").c_str(), 0755);
        ::mkdir((dir / "sub/deeper").c_str(), 0755);
        WriteFile(dir / "sub/s.NEF", "x");
        ::mkdir((dir / "other").c_str(), 0755);
        Form = new TForm(Application);
        Form->SetBounds(10, 10, 400, 300);
    }
    void TearDown() override {
        FinalizeForms();
        SetCurrentDir(Saved);
    }
    void ShowForm() {
        Form->Show();
        Application->ProcessMessages();
    }
    template <class T>
    T* Add(int X) {
        auto* c = new T(Form);
        c->SetBounds(X, 10, 120, 200);
        c->SetParent(Form);
        return c;
    }
    TempDir dir;
    std::string Saved, Root;
    TForm* Form = nullptr;
};

TEST_F(FileControls, FileListReadsItsFolderAndMakesItCurrent) {
    auto* files = Add<TFileListBox>(10);
    int changes = 0;
    files->OnChange = [&](TObject*) { ++changes; };
    files->SetMask("*.cr2;*.nef;*.CR2");
    ShowForm();
    files->SetDirectory(dir.Path() + "/");
    EXPECT_EQ(files->GetDirectory(), Root);
    EXPECT_EQ(GetCurrentDir(), Root);
    EXPECT_EQ(ItemsOf(files->GetItems()), (Strings{"A.CR2", "b.cr2", "c.nef"}));
    int after = changes;
    EXPECT_GE(after, 1);

    files->SetFileType(ftNormal | ftDirectory);
    files->SetMask("*");
    EXPECT_EQ(ItemsOf(files->GetItems()), (Strings{"[..]", "A.CR2", "b.cr2", "c.nef", "d.jpg", "[other]", "[sub]"}));
    EXPECT_EQ(changes, after + 2);

    // Nothing selected, no path; a selection joins the folder and the name.
    EXPECT_EQ(files->SelectedPath(), "");
    files->SetItemIndex(2);
    EXPECT_EQ(files->SelectedPath(), Root + "/b.cr2");
    EXPECT_EQ(files->GetFileName(), Root + "/b.cr2");
}

TEST_F(FileControls, ListForADialogLeavesTheCurrentFolderAlone) {
    auto* files = Add<TFileListBox>(10);
    files->ChangesCurrentDir = false;
    ShowForm();
    files->SetDirectory(Root + "/sub");
    EXPECT_EQ(ItemsOf(files->GetItems()), (Strings{"s.NEF"}));
    EXPECT_EQ(GetCurrentDir(), Saved);
    EXPECT_THROW(files->SetDirectory(dir / "missing"), EInOutError);
}

TEST_F(FileControls, FolderThatCannotBeEnteredRaisesAndKeepsTheEntries) {
    auto* files = Add<TFileListBox>(10);
    files->SetMask("*.cr2");
    ShowForm();
    files->SetDirectory(Root);
    int changes = 0;
    files->OnChange = [&](TObject*) { ++changes; };
    EXPECT_THROW(files->SetDirectory(dir / "missing"), EInOutError);
    EXPECT_THROW(files->SetDirectory(dir / "d.jpg"), EInOutError);
    EXPECT_EQ(files->GetDirectory(), Root);
    EXPECT_EQ(ItemsOf(files->GetItems()), (Strings{"A.CR2", "b.cr2"}));
    EXPECT_EQ(changes, 0);
}

TEST_F(FileControls, LinkedListsFollowTheFolderList) {
    auto* drives = Add<TDriveComboBox>(10);
    auto* dirs = Add<TDirectoryListBox>(140);
    auto* files = Add<TFileListBox>(270);
    auto* label = new TLabel(Form);
    label->SetParent(Form);
    files->SetMask("*.cr2;*.nef");
    drives->SetDirList(dirs);
    dirs->SetFileList(files);
    dirs->SetDirLabel(label);
    ShowForm();
    dirs->SetDirectory(Root);
    EXPECT_EQ(files->GetDirectory(), Root);
    EXPECT_EQ(label->GetCaption(), Root);

    // "/", the path's folders, the folder itself, then its subfolders.
    Strings expected = SplitFolderPath(Root);
    int current = int(expected.size()) - 1;
    expected.push_back("other");
    expected.push_back("sub");
    EXPECT_EQ(ItemsOf(dirs->GetItems()), expected);
    EXPECT_EQ(dirs->CurrentIndex(), current);
    EXPECT_EQ(dirs->GetItemIndex(), current);
    EXPECT_EQ(dirs->GetItemPath(0), "/");
    EXPECT_EQ(dirs->GetItemPath(current), Root);
    EXPECT_EQ(dirs->GetItemPath(current - 1), ExtractFileDir(Root));
    EXPECT_EQ(dirs->GetItemPath(current + 2), Root + "/sub");

    // Opening a subfolder moves the file list, and Return opens too.
    dirs->SetItemIndex(current + 2);
    dirs->OpenCurrent();
    EXPECT_EQ(dirs->GetDirectory(), Root + "/sub");
    EXPECT_EQ(files->GetDirectory(), Root + "/sub");
    EXPECT_EQ(GetCurrentDir(), Root + "/sub");
    EXPECT_EQ(ItemsOf(files->GetItems()), (Strings{"s.NEF"}));
    dirs->SetItemIndex(current);
    dirs->SetFocus();
    InjectKey(VK_RETURN, true, U'\r');
    InjectKey(VK_RETURN, false);
    Application->ProcessMessages();
    EXPECT_EQ(files->GetDirectory(), Root);

    // The drive list shows the drive of the folder.
    EXPECT_EQ(drives->GetDrive(), dirs->GetDrive());
}

TEST_F(FileControls, FileNameMovesTheListsSetsTheMaskOrSelects) {
    auto* dirs = Add<TDirectoryListBox>(10);
    auto* files = Add<TFileListBox>(140);
    files->SetMask("*.cr2");
    dirs->SetFileList(files);
    ShowForm();

    files->SetFileName(Root + "/sub");
    EXPECT_EQ(dirs->GetDirectory(), Root + "/sub");
    EXPECT_EQ(files->GetDirectory(), Root + "/sub");
    files->SetFileName(Root + "/*.jpg");
    EXPECT_EQ(dirs->GetDirectory(), Root);
    EXPECT_EQ(files->GetMask(), "*.jpg");
    EXPECT_EQ(ItemsOf(files->GetItems()), (Strings{"d.jpg"}));
    files->SetMask("*.cr2");
    files->ApplyPath("b.cr2");
    EXPECT_EQ(files->SelectedPath(), Root + "/b.cr2");
    files->ApplyPath(Root + "/a.cr2"); // the mask's case rule
    EXPECT_EQ(files->SelectedPath(), Root + "/A.CR2");
    try {
        files->ApplyPath("nothere.cr2");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Invalid file name - nothere.cr2");
    }
    EXPECT_THROW(files->ApplyPath(dir / "gone/x.cr2"), EInOutError);
    EXPECT_EQ(files->GetDirectory(), Root);
}

TEST_F(FileControls, FilterComboSetsTheMaskOfItsFileList) {
    auto* files = Add<TFileListBox>(10);
    auto* filter = Add<TFilterComboBox>(140);
    filter->SetFilter("Camera RAW (*.cr2;*.nef)|*.cr2;*.nef|JPEG|*.jpg|All Files (*.*)|*.*|Odd");
    filter->SetFileList(files);
    ShowForm();
    files->SetDirectory(Root);
    EXPECT_EQ(ItemsOf(filter->GetItems()), (Strings{"Camera RAW (*.cr2;*.nef)", "JPEG", "All Files (*.*)", "Odd"}));
    EXPECT_EQ(filter->GetItemIndex(), 0);
    EXPECT_EQ(filter->GetMask(), "*.cr2;*.nef");
    filter->SetFocus();
    InjectKey(VK_DOWN, true);
    InjectKey(VK_DOWN, false);
    Application->ProcessMessages();
    EXPECT_EQ(filter->GetItemIndex(), 1);
    EXPECT_EQ(files->GetMask(), "*.jpg");
    EXPECT_EQ(ItemsOf(files->GetItems()), (Strings{"d.jpg"}));
    filter->SetItemIndex(3);
    EXPECT_EQ(filter->GetMask(), "Odd");
    filter->SetItemIndex(-1);
    EXPECT_EQ(filter->GetMask(), "*.*");
    // The file list going away unlinks it.
    delete files;
    filter->SetItemIndex(2);
    static_cast<TControl*>(filter)->Click();
}

// The drop-down is as wide as the longest filter, not clipped to the field,
// and still on the screen.
TEST_F(FileControls, FilterDropDownIsAsWideAsItsLongestItem) {
    auto* filter = Add<TFilterComboBox>(140);
    const std::string longest = "Common Graphic Files (*.tif;*.gif;*.jpg;*.pcx;*.bmp;*.png)";
    filter->SetFilter("Camera RAW (*.crw)|*.crw|" + longest + "|*.tif|All Files (*.*)|*.*");
    ShowForm();
    TMeasureCanvas m(filter->GetFont());
    ASSERT_TRUE(m.Valid());
    int textW = m.Canvas().TextWidth(longest);
    ASSERT_GT(textW, filter->GetWidth());
    filter->SetDroppedDown(true);
    Application->ProcessMessages();
    ASSERT_TRUE(filter->GetDroppedDown());
    RECT list{};
    GetWindowRect(filter->GetListHandle(), list);
    EXPECT_GE(list.right - list.left, textW + 4);
    EXPECT_LE(list.right, Screen->GetWidth());
    EXPECT_GE(list.left, 0);
    filter->SetDroppedDown(false);
    // A short list keeps the field's width.
    filter->SetFilter("All|*.*");
    filter->SetDroppedDown(true);
    Application->ProcessMessages();
    GetWindowRect(filter->GetListHandle(), list);
    EXPECT_EQ(list.right - list.left, filter->GetWidth());
    filter->SetDroppedDown(false);
}

TEST_F(FileControls, DriveListFromAMountTable) {
    ::mkdir((dir / "m1").c_str(), 0755);
    ::mkdir((dir / "m2").c_str(), 0755);
    WriteFile(dir / "m2/pic.cr2", "x");
    std::string table = "/dev/root / ext4 rw 0 0\n"
                        "/dev/a " +
                        Root +
                        "/m1 ext4 rw 0 0\n"
                        "/dev/b " +
                        Root +
                        "/m2 vfat rw 0 0\n"
                        "/dev/c " +
                        Root + "/none ext4 rw 0 0\n";
    WriteFile(dir / "mounts", table);
    auto* drives = Add<TDriveComboBox>(10);
    auto* dirs = Add<TDirectoryListBox>(140);
    auto* files = Add<TFileListBox>(270);
    drives->MountTable = dir / "mounts";
    drives->Rescan();
    drives->SetDirList(dirs);
    dirs->SetFileList(files);
    files->SetMask("*.cr2");
    ShowForm();
    EXPECT_EQ(ItemsOf(drives->GetItems()), (Strings{"c: /", "d: " + Root + "/m1", "e: " + Root + "/m2"}));

    drives->SetDrive('E');
    EXPECT_EQ(drives->GetDrive(), 'e');
    EXPECT_EQ(drives->GetItemIndex(), 2);
    EXPECT_EQ(dirs->GetDirectory(), Root + "/m2");
    EXPECT_EQ(files->GetDirectory(), Root + "/m2");
    EXPECT_EQ(ItemsOf(files->GetItems()), (Strings{"pic.cr2"}));

    // A drive chosen from the list by the user moves the folder list.
    drives->SetFocus();
    InjectKey(VK_UP, true);
    InjectKey(VK_UP, false);
    Application->ProcessMessages();
    EXPECT_EQ(drives->GetDrive(), 'd');
    EXPECT_EQ(files->GetDirectory(), Root + "/m1");

    // A folder chosen in the folder list moves the drive list.
    dirs->SetDirectory(Root + "/m2");
    EXPECT_EQ(drives->GetDrive(), 'e');
    dirs->SetDirectory(Root + "/m1");
    EXPECT_EQ(drives->GetDrive(), 'd');
    EXPECT_EQ(drives->GetItemIndex(), 1);

    // A drive whose mount point went away raises; the lists stay.
    ::unlink((dir / "m2/pic.cr2").c_str());
    ::rmdir((dir / "m2").c_str());
    EXPECT_THROW(drives->SetDrive('e'), EInOutError);
    EXPECT_EQ(dirs->GetDirectory(), Root + "/m1");
    EXPECT_THROW(dirs->SetDrive('q'), EInOutError);

    drives->SetTextCase(tcUpperCase);
    EXPECT_EQ(drives->GetItems()->Get(0), "C: /");
}

TEST_F(FileControls, PaintingWithGlyphsDrawsEveryKind) {
    auto* drives = Add<TDriveComboBox>(10);
    auto* dirs = Add<TDirectoryListBox>(140);
    auto* files = Add<TFileListBox>(270);
    files->SetShowGlyphs(true);
    files->SetFileType(ftNormal | ftDirectory);
    drives->SetDirList(dirs);
    dirs->SetFileList(files);
    dirs->SetTextCase(tcUpperCase);
    ShowForm();
    dirs->SetDirectory(Root);
    ASSERT_GT(files->GetCount(), 0);
    EXPECT_NE(files->GetItems()->GetObject(0), nullptr);
    Form->Repaint();
    Application->ProcessMessages();
    EXPECT_EQ(dirs->DisplayCase("Sub"), "SUB");
}

TEST_F(FileControls, FolderEntriesStepInOneLevelEachAndSubfoldersOneBelow) {
    auto* dirs = Add<TDirectoryListBox>(10);
    dirs->SetBounds(10, 10, 250, 250);
    ShowForm();
    dirs->SetDirectory(Root);
    Form->Repaint();
    Application->ProcessMessages();
    int levels = 0;
    for (char ch : Root) levels += ch == '/';
    ASSERT_EQ(dirs->CurrentIndex(), levels);
    HWND h = dirs->GetHandle();
    // Each glyph's outline starts in its fifth row at the entry's indent.
    auto outlineAt = [&](int Index) {
        TRect r = dirs->ItemRect(Index);
        int y = r.top + 1 + 4;
        for (int x = 0; x < 40; ++x)
            if (GetWindowPixel(h, x, y) == 0) return x;
        return -1;
    };
    EXPECT_EQ(outlineAt(0), 2);
    EXPECT_EQ(outlineAt(1), 6);
    EXPECT_EQ(outlineAt(levels), levels * 4 + 2);
    EXPECT_EQ(outlineAt(levels + 1), levels * 4 + 6);
    EXPECT_EQ(outlineAt(levels + 2), levels * 4 + 6);
}

TEST(MinimizeName, DropsLeadingFoldersFirst) {
    TBitmap b;
    b.SetSize(1, 1);
    TCanvas* c = b.GetCanvas();
    std::string path = "/home/user/pictures/raw/img.cr2";
    EXPECT_EQ(MinimizeName(path, c, 10000), path);
    std::string shorter = "/.../pictures/raw/img.cr2";
    EXPECT_EQ(MinimizeName(path, c, c->TextWidth(shorter)), shorter);
    EXPECT_EQ(MinimizeName(path, c, 1), ".../img.cr2");
}

// Runs Body in a child process as an ordinary user, for what root may not be
// refused; true when the child returned true.
bool AsOrdinaryUser(const std::function<bool()>& Body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        ::_exit(Body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileListing, UnreadableFolderGivesNothingEvenToAnOrdinaryUser) {
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    std::string locked = dir / "locked", readable = dir / "open";
    ::mkdir(locked.c_str(), 0755);
    ::mkdir(readable.c_str(), 0755);
    WriteFile(locked + "/a.cr2", "x");
    WriteFile(readable + "/b.cr2", "x");
    ::chmod((readable + "/b.cr2").c_str(), 0644);
    ::chmod(locked.c_str(), 0);
    EXPECT_TRUE(AsOrdinaryUser([&] {
        return ListFiles(locked, "*.cr2", ftNormal).empty() && ListSubfolders(locked).empty() &&
               ListFiles(readable, "*.cr2", ftNormal).size() == 1 &&
               // Read-only from the access rights of the one who asks.
               ListFiles(readable, "*.cr2", ftReadOnly).size() == 1;
    }));
    ::chmod(locked.c_str(), 0755);
}

} // namespace
} // namespace tess
