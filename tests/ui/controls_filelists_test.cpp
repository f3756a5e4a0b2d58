// The shell-icon file, folder and drive lists headless, on a temporary folder
// and a fake mount table: names in order and each once, hidden entries, the
// current folder, an unreadable folder, drawn icons, folder indents, drive
// names and icons, and a drive that fails.

#include "ui/controls/dirlistex.h"
#include "ui/controls/drivecomboex.h"
#include "ui/controls/filelistex.h"

#include "platform/classlib/graphics.h"
#include "platform/shell/sysicons.h"
#include "platform/sys/exception.h"
#include "platform/sys/sysutils.h"
#include "platform/window/window.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace tess {
namespace {

using Strings = std::vector<std::string>;

void Touch(const std::string& Path) { std::ofstream(Path) << "x"; }

Strings ItemsOf(TStrings* S) {
    Strings v;
    for (int i = 0; i < S->GetCount(); ++i) v.push_back(S->Get(i));
    return v;
}

class FileLists : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        char* cwd = getcwd(nullptr, 0);
        SavedCwd = cwd;
        free(cwd);
        F = ShownForm(600, 300);
        F->SetColor(clWhite);
    }
    void TearDown() override {
        if (chdir(SavedCwd.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << SavedCwd;
        ControlsTest::TearDown();
    }
    template <class T>
    T* Add(int Left) {
        auto* c = new T(F);
        c->SetBounds(Left, 10, 180, 200);
        c->SetParent(F);
        return c;
    }
    std::string Cwd() {
        char* cwd = getcwd(nullptr, 0);
        std::string s = cwd;
        free(cwd);
        return s;
    }
    test::TempDir Dir;
    std::string SavedCwd;
    TForm* F = nullptr;
};

TEST_F(FileLists, NamesInOrderEachOnceAndTheFolderIsCurrent) {
    for (const char* n : {"b.CR2", "a.nef", "c.cr2", ".hidden.cr2", "x.jpg", "both.cr2"}) Touch(Dir / n);
    ::mkdir((Dir / "sub.cr2").c_str(), 0755);
    auto* files = Add<TFileListBoxEx>(10);
    Application->ProcessMessages();
    int changes = 0;
    files->OnChange = [&](TObject*) { ++changes; };
    files->SetMask("*.nef;*.cr2;both.*;*.CR2");
    files->SetDirectory(Dir.Path());
    EXPECT_EQ(ItemsOf(files->GetItems()), (Strings{"a.nef", "b.CR2", "both.cr2", "c.cr2"}))
        << "name order across the patterns; a name matching several comes once; hidden entries and folders stay out";
    EXPECT_EQ(Cwd(), Dir.Path()) << "the list's folder is the process's current folder";
    EXPECT_GT(changes, 0);
}

TEST_F(FileLists, UnreadableFolderRaisesAndKeepsTheEntries) {
    Touch(Dir / "a.cr2");
    ::mkdir((Dir / "locked").c_str(), 0);
    auto* files = Add<TFileListBoxEx>(10);
    files->SetMask("*.cr2");
    files->SetDirectory(Dir.Path());
    ASSERT_EQ(ItemsOf(files->GetItems()), Strings{"a.cr2"});
    int changes = 0;
    files->OnChange = [&](TObject*) { ++changes; };
    if (geteuid() != 0) {
        EXPECT_THROW(files->SetDirectory(Dir / "locked"), EInOutError);
        EXPECT_EQ(ItemsOf(files->GetItems()), Strings{"a.cr2"});
        EXPECT_EQ(files->GetDirectory(), Dir.Path());
    }
    EXPECT_THROW(files->SetDirectory(Dir / "missing"), EInOutError);
    EXPECT_EQ(ItemsOf(files->GetItems()), Strings{"a.cr2"});
    EXPECT_EQ(changes, 0) << "no change notification for a failed read";
    ::chmod((Dir / "locked").c_str(), 0755);
}

TEST_F(FileLists, IconsAreDrawnBeforeTheNames) {
    Touch(Dir / "pic.cr2");
    Touch(Dir / "pic.png");
    auto* files = Add<TFileListBoxEx>(10);
    files->SetColor(clWhite);
    files->SetMask("*.*");
    files->SetDirectory(Dir.Path());
    files->SetShowGlyphs(true);
    files->Invalidate();
    Application->ProcessMessages();
    ASSERT_EQ(files->GetItems()->GetCount(), 2);
    EXPECT_GE(files->IconIndex(0), 0);
    // Non-background pixels in the icon cell of each row.
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        int painted = 0;
        int top = files->ItemRect(row).top;
        for (int y = top; y < top + 16; ++y)
            for (int x = 0; x < 16; ++x) {
                int64_t p = GetWindowPixel(files->GetHandle(), x, y);
                painted += p >= 0 && p != 0xFFFFFF && p != int64_t(ColorToRGB(clHighlight));
            }
        EXPECT_GT(painted, 20);
    }
}

TEST_F(FileLists, RowHeightIsTheAnswerToTheMeasureRequest) {
    for (int size : {8, 20}) {
        SCOPED_TRACE(size);
        auto* files = new TFileListBoxEx(F);
        files->GetFont()->SetSize(size);
        files->SetBounds(10, 10, 180, 200);
        files->SetParent(F);
        Application->ProcessMessages();
        TBitmap probe;
        probe.SetSize(1, 1);
        probe.GetCanvas()->SetFont(files->GetFont());
        int want = probe.GetCanvas()->TextHeight("gh") + 2;
        EXPECT_EQ(SendMessage(files->GetHandle(), LB_GETITEMHEIGHT, 0, 0), want);
        // A window made again keeps the measured height, not the stored 16.
        files->RecreateWnd();
        Application->ProcessMessages();
        EXPECT_EQ(SendMessage(files->GetHandle(), LB_GETITEMHEIGHT, 0, 0), want);
        delete files;
    }
}

TEST_F(FileLists, FolderEntriesIndentByDepth) {
    ::mkdir((Dir / "a").c_str(), 0755);
    ::mkdir((Dir / "a/b").c_str(), 0755);
    ::mkdir((Dir / "a/b/c").c_str(), 0755);
    auto* dirs = Add<TDirectoryListBoxEx>(10);
    dirs->SetDirectory(Dir / "a/b");
    int current = dirs->CurrentIndex();
    int slashes = 0;
    for (char ch : dirs->GetDirectory()) slashes += ch == '/';
    EXPECT_EQ(dirs->Indent(current), current * 4 + 2);
    EXPECT_EQ(dirs->Indent(current + 1), slashes * 4 + 6) << "subfolders sit below the folder";
    EXPECT_EQ(dirs->Indent(0), 2);
}

// The opaque pixels of an entry's icon, drawn at (X, Y) of List, show in the
// icon's colour: the entry shows that icon.
void ExpectIconAt(TWinControl* List, int Icon, int X, int Y) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(ImageList_GetPixels(SmallIconList(), Icon, px, w, h));
    int opaque = 0, shown = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = px[size_t(y) * w + x];
            if ((c >> 24) != 0xFF) continue;
            ++opaque;
            int64_t bgr = ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16);
            shown += GetWindowPixel(List->GetHandle(), X + x, Y + y) == bgr;
        }
    EXPECT_GT(opaque, 10);
    EXPECT_EQ(shown, opaque);
}

TEST_F(FileLists, FolderEntriesShowFolderIcons) {
    ::mkdir((Dir / "a").c_str(), 0755);
    ::mkdir((Dir / "a/sub").c_str(), 0755);
    auto* dirs = Add<TDirectoryListBoxEx>(10);
    dirs->SetColor(clWhite);
    dirs->SetDirectory(Dir / "a");
    dirs->SetItemIndex(-1);
    Application->ProcessMessages();
    SHFILEINFO info;
    SHGetFileInfo("x", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                  SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
    const int page = info.iIcon;
    int current = dirs->CurrentIndex();
    for (int row : {0, current, current + 1}) {
        SCOPED_TRACE(row);
        int icon = dirs->IconIndex(row);
        EXPECT_NE(icon, page) << "a folder, not a page";
        ExpectIconAt(dirs, icon, dirs->ItemRect(row).left + dirs->Indent(row), dirs->ItemRect(row).top);
    }
    EXPECT_NE(dirs->IconIndex(current), dirs->IconIndex(current + 1)) << "open and closed folders differ";
}

TEST_F(FileLists, DirectOpenOpensOnASingleClick) {
    ::mkdir((Dir / "a").c_str(), 0755);
    ::mkdir((Dir / "a/sub").c_str(), 0755);
    auto* dirs = Add<TDirectoryListBoxEx>(10);
    dirs->SetDirectory(Dir / "a");
    int sub = dirs->CurrentIndex() + 1;
    int h = dirs->GetItemHeight();
    InjectClick(dirs->GetHandle(), 60, sub * h + h / 2);
    Application->ProcessMessages();
    EXPECT_EQ(dirs->GetDirectory(), Dir / "a") << "without DirectOpen one click only selects";
    dirs->DirectOpen = true;
    InjectClick(dirs->GetHandle(), 60, sub * h + h / 2);
    Application->ProcessMessages();
    EXPECT_EQ(dirs->GetDirectory(), Dir / "a/sub");
}

// The first click on the half-shown last row scrolls it into view; the second
// lands on the row below, but the double click opens the row first chosen.
TEST_F(FileLists, ADoubleClickOnTheHalfShownLastRowOpensThatRow) {
    ::mkdir((Dir / "a").c_str(), 0755);
    for (int i = 0; i < 30; ++i) ::mkdir((Dir / ("a/sub" + std::to_string(10 + i))).c_str(), 0755);
    auto* dirs = Add<TDirectoryListBoxEx>(10);
    dirs->SetDirectory(Dir / "a");
    Application->ProcessMessages();
    int h = dirs->GetItemHeight();
    // Half of the last row shows.
    dirs->SetHeight(dirs->GetHeight() - dirs->GetClientHeight() % h + h / 2);
    Application->ProcessMessages();
    int shown = dirs->GetClientHeight() / h;
    int row = dirs->GetTopIndex() + shown;
    ASSERT_LT(row, dirs->GetItems()->GetCount());
    std::string chosen = dirs->GetItemPath(row);
    InjectClick(dirs->GetHandle(), 60, shown * h + 2);
    InjectClick(dirs->GetHandle(), 60, shown * h + 2);
    Application->ProcessMessages();
    EXPECT_EQ(dirs->GetDirectory(), chosen);
}

TEST_F(FileLists, DrivesFromAFakeMountTableAndAFailingDriveEmptiesTheLists) {
    ::mkdir((Dir / "m1").c_str(), 0755);
    ::mkdir((Dir / "m2").c_str(), 0755);
    Touch(Dir / "m1/pic.cr2");
    std::ofstream(Dir / "mounts") << "/dev/root / ext4 rw 0 0\n"
                                  << "/dev/a " << Dir / "m1"
                                  << " ext4 rw 0 0\n"
                                  << "server:/share " << Dir / "m2"
                                  << " nfs rw 0 0\n";
    auto* drives = Add<TDriveComboBoxEx>(10);
    auto* dirs = Add<TDirectoryListBoxEx>(200);
    auto* files = Add<TFileListBoxEx>(400);
    drives->MountTable = Dir / "mounts";
    drives->Rescan();
    drives->SetDirList(dirs);
    dirs->SetFileList(files);
    files->SetMask("*.cr2");
    Application->ProcessMessages();
    // Named as a Linux user knows them, without drive letters.
    EXPECT_EQ(ItemsOf(drives->GetItems()),
              (Strings{"File System (/)", "m1 (" + Dir / "m1" + ")", "server:/share (" + Dir / "m2" + ")"}));
    drives->ChooseDrive(1);
    EXPECT_EQ(drives->GetItemIndex(), 1);
    EXPECT_EQ(dirs->GetDirectory(), Dir / "m1");
    EXPECT_EQ(ItemsOf(files->GetItems()), Strings{"pic.cr2"});
    ::rmdir((Dir / "m2").c_str());
    drives->ChooseDrive(2);
    EXPECT_EQ(dirs->GetItems()->GetCount(), 0) << "the drive failed quietly";
    EXPECT_EQ(files->GetItems()->GetCount(), 0);
}

TEST(DriveNames, LabelsSourcesAndMountPoints) {
    struct Case {
        TMountPoint Drive;
        std::string Expected;
    } cases[] = {
        {{'d', "/media/u/CARD", "/dev/sdb1", "vfat", TDriveType::dtFloppy, "Cam Card"}, "Cam Card (/media/u/CARD)"},
        {{'e', "/mnt/n", "srv:/x", "nfs", TDriveType::dtNetwork, ""}, "srv:/x (/mnt/n)"},
        {{'c', "/", "/dev/root", "ext4", TDriveType::dtFixed, ""}, "File System (/)"},
        {{'c', "/", "/dev/sda1", "ext4", TDriveType::dtFixed, "debian"}, "debian (/)"},
        {{'f', "/home", "/dev/sda2", "ext4", TDriveType::dtFixed, ""}, "home (/home)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        EXPECT_EQ(DriveDisplayName(c.Drive), c.Expected);
    }
    // Each kind has an icon of its own.
    TMountPoint disk{'c', "/", "", "ext4", TDriveType::dtFixed, ""}, net = disk, cd = disk;
    net.Type = TDriveType::dtNetwork;
    cd.Type = TDriveType::dtCDROM;
    EXPECT_GE(DriveIconIndex(disk), 0);
    EXPECT_NE(DriveIconIndex(disk), DriveIconIndex(net));
    EXPECT_NE(DriveIconIndex(disk), DriveIconIndex(cd));
}

} // namespace
} // namespace tess
