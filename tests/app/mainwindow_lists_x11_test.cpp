// The main window's file browser on a real X server: the server shows each
// RAW file's type icon before its name in the file list and a folder icon in
// the folder list, and the drive list names the root as a Linux user knows it.

#include "app/mainwindow.h"
#include "app/processingwindow.h"
#include "imaging/library/startup.h"
#include "platform/classlib/dialogs.h"
#include "platform/shell/sysicons.h"
#include "tests/app/standins.h"
#include "tests/platform/x11_fixture.h"
#include "ui/controls/dirlistex.h"
#include "ui/controls/drivecomboex.h"
#include "ui/controls/filelistex.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace tess {
namespace {

// The colours the server shows in a W x H cell at a screen point, row by row,
// as 0xRRGGBB; empty when they cannot be read.
std::vector<int64_t> ScreenCell(TPoint P, int W, int H) {
    auto r = test::RunCommand("import -window root -crop " + std::to_string(W) + "x" + std::to_string(H) + "+" +
                              std::to_string(P.x) + "+" + std::to_string(P.y) + " -depth 8 txt:-");
    std::vector<int64_t> cell(size_t(W) * H, -1);
    std::istringstream in(r.Output);
    for (std::string line; std::getline(in, line);) {
        int x = 0, y = 0;
        size_t hash = line.find('#');
        if (line[0] == '#' || std::sscanf(line.c_str(), "%d,%d:", &x, &y) != 2 || hash == std::string::npos) continue;
        if (x >= 0 && y >= 0 && x < W && y < H)
            cell[size_t(y) * W + x] = int64_t(std::strtoul(line.substr(hash + 1, 6).c_str(), nullptr, 16));
    }
    return r.ExitCode == 0 ? cell : std::vector<int64_t>{};
}

bool Near(int64_t A, int64_t B, int Tolerance) {
    if (A < 0 || B < 0) return false;
    for (int shift : {0, 8, 16})
        if (std::abs(int((A >> shift) & 0xFF) - int((B >> shift) & 0xFF)) > Tolerance) return false;
    return true;
}

// How many of the icon's fully opaque pixels the screen cell shows in their
// colour, and how many there are.
void CompareIcon(const std::vector<uint32_t>& Icon, const std::vector<int64_t>& Cell, int& Matching, int& Opaque) {
    Matching = Opaque = 0;
    for (size_t i = 0; i < Icon.size() && i < Cell.size(); ++i) {
        if ((Icon[i] >> 24) != 0xFF) continue;
        ++Opaque;
        Matching += Near(Cell[i], Icon[i] & 0xFFFFFF, 12);
    }
}

class MainWindowListsX11 : public test::X11Test {
protected:
    MainWindowListsX11() { NeedsXdotool = false; }
    void SetUp() override {
        X11Test::SetUp();
        if (IsSkipped()) return;
        if (!test::HaveProgram("import") || !test::HaveProgram("xwininfo"))
            GTEST_SKIP() << "ImageMagick or xwininfo missing";
        char* cwd = getcwd(nullptr, 0);
        OldCwd = cwd;
        free(cwd);
        RDInitialize();
        TForm1::ProgramDirOverride = Root / "app";
        for (const std::string& d :
             {Root / "home", Root / "home/.config", Root / "home/.config/tessarine", Root / "app", Raw})
            ASSERT_EQ(mkdir(d.c_str(), 0700), 0) << d;
        test::WriteDNGStandIn(Root / "app/converter");
        test::WriteFile(Root / "home/.config/tessarine/raw.ini", "[Directories]\nRAW=" + Raw +
                                                                     "\nDNGConverter=" + (Root / "app/converter") +
                                                                     "\n[Settings]\nVersionCheck=0\n");
        SetMessageBoxHook([](const TMessageBoxInfo&) { return mrNo; });
    }
    void TearDown() override {
        X11Test::TearDown();
        Form1 = nullptr;
        Form2 = nullptr;
        SetMessageBoxHook(nullptr);
        if (!OldCwd.empty()) {
            RDFinalize();
            TForm1::ProgramDirOverride.clear();
            EXPECT_EQ(chdir(OldCwd.c_str()), 0);
        }
    }
    void Start() {
        Application->Title = "Tessarine";
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Form2->Run = &Form1->Run();
        Form1->Show();
        ASSERT_TRUE(PumpUntil([] {
            return test::RunCommand("xwininfo -name 'Tessarine v0.9.1.4' 2>/dev/null | grep -q IsViewable").ExitCode ==
                   0;
        }));
    }

    // The server shows the opaque pixels of the icon at Indent from the row's top
    // left in their colour (waiting for the paint); the row's height clips it.
    static void ExpectIconOnScreen(TWinControl* List, int Icon, const TRect& Row, int Indent) {
        std::vector<uint32_t> icon;
        int w = 0, h = 0;
        ASSERT_TRUE(ImageList_GetPixels(SmallIconList(), Icon, icon, w, h));
        TPoint at = List->ClientToScreen({Row.left + Indent, Row.top});
        int matching = 0, opaque = 0;
        PumpUntil([&] {
            CompareIcon(icon, ScreenCell(at, w, std::min(h, Row.bottom - Row.top)), matching, opaque);
            return opaque > 0 && matching == opaque;
        });
        EXPECT_GT(opaque, 10);
        EXPECT_EQ(matching, opaque) << "opaque icon pixels shown in their colour";
    }

    test::TempDir Root;
    std::string Raw = Root / "raw files";
    // Only the home: the icon themes stay the system's.
    test::ScopedEnvironment EnvHome{"HOME", Root / "home"};
    test::ScopedEnvironment EnvConfig{"XDG_CONFIG_HOME", Root / "home/.config"};
    std::string OldCwd;
};

TEST_F(MainWindowListsX11, FileListShowsTypeIconsAndTheDriveListNamesTheRoot) {
    for (const char* n : {"leaf back.mos", "shot 2.crw", "shot 10.nef"}) test::WriteFile(Raw + "/" + n, "x");
    Start();
    TFileListBoxEx* list = Form1->FileListBox1;
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetItems()->Get(1), "shot 2.crw");
    EXPECT_EQ(Form1->DriveComboBoxEx1->GetItems()->Get(0), "File System (/)");

    // The icon sits at the row's top left, the name beside it.
    for (int row = 0; row < list->GetCount(); ++row) {
        SCOPED_TRACE(list->GetItems()->Get(row));
        ExpectIconOnScreen(list, list->IconIndex(row), list->ItemRect(row), 0);
    }
    // The folder list's current folder shows a folder, not the page of an unknown file.
    TDirectoryListBoxEx* folders = Form1->dirtree1;
    int current = folders->CurrentIndex();
    SHFILEINFO page;
    SHGetFileInfo("x", FILE_ATTRIBUTE_NORMAL, &page, sizeof page,
                  SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
    EXPECT_NE(folders->IconIndex(current), page.iIcon);
    ExpectIconOnScreen(folders, folders->IconIndex(current), folders->ItemRect(current), folders->Indent(current));
}

} // namespace
} // namespace tess
