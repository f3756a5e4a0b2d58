// File controls on a real X server (run under Xvfb): the mouse opens folders
// and picks files.
#include "platform/classlib/filectrl.h"
#include "platform/classlib/forms.h"
#include "platform/sys/sysutils.h"
#include "tests/platform/x11_fixture.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace tess;

namespace {

class X11FileControls : public test::X11Test {
protected:
    void SetUp() override {
        X11Test::SetUp();
        if (IsSkipped()) return;
        if (!test::HaveProgram("xwininfo")) GTEST_SKIP() << "xwininfo missing";
        Saved = GetCurrentDir();
    }
    void TearDown() override {
        X11Test::TearDown();
        if (!Saved.empty()) SetCurrentDir(Saved);
    }
    void ClickRow(TCustomListBox* List, int Index, bool Double) {
        TRect r = List->ItemRect(Index);
        ClickOn(List, r.left + 30, (r.top + r.bottom) / 2, Double);
    }
    std::string Saved;
};

TEST_F(X11FileControls, DoubleClickOpensAFolderAndAClickPicksAFile) {
    test::TempDir dir;
    std::string root = NormalizeFolder(dir.Path());
    ::mkdir((dir / "sub").c_str(), 0755);
    test::WriteFile(dir / "sub/one.cr2", "x");
    test::WriteFile(dir / "sub/two.CR2", "x");

    auto* f = new TForm(Application);
    f->SetCaption("Tess file controls");
    f->SetBounds(40, 50, 420, 300);
    auto* dirs = new TDirectoryListBox(f);
    dirs->SetBounds(10, 10, 190, 260);
    dirs->SetParent(f);
    auto* files = new TFileListBox(f);
    files->SetBounds(210, 10, 190, 260);
    files->SetParent(f);
    files->SetMask("*.cr2");
    files->SetShowGlyphs(true);
    dirs->SetFileList(files);
    int clicks = 0;
    files->OnClick = [&](TObject*) { ++clicks; };
    f->Show();
    dirs->SetDirectory(root);
    std::string cmd = "xwininfo -name 'Tess file controls' 2>/dev/null | grep -q IsViewable";
    ASSERT_TRUE(PumpUntil([&] { return test::RunCommand(cmd).ExitCode == 0; }));
    PumpUntil([] { return false; }, 200);

    int sub = dirs->GetItems()->IndexOf("sub");
    ASSERT_GT(sub, dirs->CurrentIndex());
    ClickRow(dirs, sub, true);
    ASSERT_TRUE(PumpUntil([&] { return files->GetDirectory() == root + "/sub"; }));
    EXPECT_EQ(GetCurrentDir(), root + "/sub");
    ASSERT_EQ(files->GetCount(), 2);

    ClickRow(files, 1, false);
    ASSERT_TRUE(PumpUntil([&] { return clicks > 0; }));
    EXPECT_EQ(files->SelectedPath(), root + "/sub/two.CR2");
}

} // namespace
