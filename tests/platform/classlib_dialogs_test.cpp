// The common dialogs, answered through the test hook.
#include "platform/classlib/colordialogs.h"
#include "platform/classlib/dialogcontrols.h"
#include "platform/classlib/dialogs.h"
#include "platform/classlib/filedialogs.h"
#include "platform/classlib/folderdialog.h"
#include "platform/classlib/fontdialogs.h"
#include "platform/classlib/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/shell/browsefolder.h"
#include "platform/sys/sysutils.h"
#include "platform/window/windowtest.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tess;

namespace {

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeForms();
        Application->Title = "Tests";
        FCwd = GetCurrentDir();
    }
    void TearDown() override {
        SetCommonDialogHook(nullptr);
        SetMessageBoxHook(nullptr);
        FinalizeForms();
        SetCurrentDir(FCwd);
    }
    // Runs Answer on the file dialog's view once it is up.
    static void OnFileDialog(std::function<void(TFileDialogView&)> Answer) {
        SetCommonDialogHook([Answer](TCommonDialogView& v) {
            auto* f = dynamic_cast<TFileDialogView*>(&v);
            ASSERT_NE(f, nullptr);
            Answer(*f);
        });
    }
    test::TempDir FDir;
    std::string FCwd;
};

TEST(FileFilter, ParsesPairsAndDropsADanglingDescription) {
    auto f = ParseFileFilter("Pictures (*.tif;*.png)|*.tif; *.png|All Files (*.*)|*.*");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].Description, "Pictures (*.tif;*.png)");
    EXPECT_EQ(f[0].Patterns, (std::vector<std::string>{"*.tif", "*.png"}));
    EXPECT_EQ(f[1].Patterns, (std::vector<std::string>{"*.*"}));
    // A ";" where a "|" belongs makes one entry with odd patterns, and the last
    // description has no pattern.
    f = ParseFileFilter("Converter (*.exe)|*.exe;All Files (*.*)|*.*");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].Patterns, (std::vector<std::string>{"*.exe", "All Files (*.*)"}));
    EXPECT_TRUE(ParseFileFilter("").empty());
}

TEST_F(DialogsTest, OpenDialogListsTheInitialFolderAndReturnsTheChosenFile) {
    test::WriteFile(FDir.Path() + "/b.CR2", "x");
    test::WriteFile(FDir.Path() + "/a.cr2", "x");
    test::WriteFile(FDir.Path() + "/c.txt", "x");
    test::WriteFile(FDir.Path() + "/.hidden.cr2", "x");
    ASSERT_TRUE(CreateDir(FDir.Path() + "/sub"));
    TOpenDialog dlg(nullptr);
    dlg.InitialDir = FDir.Path();
    dlg.Filter = "Raw (*.cr2;*.nef)|*.cr2;*.nef;*.CR2|Text|*.txt";
    dlg.Options |= ofFileMustExist;
    std::string caption;
    std::vector<std::string> items, filters;
    OnFileDialog([&](TFileDialogView& v) {
        caption = v.Caption();
        items = v.Items();
        filters = v.FilterDescriptions();
        EXPECT_EQ(v.Folder(), FDir.Path());
        EXPECT_EQ(v.FilterIndex(), 1);
        EXPECT_FALSE(v.HasReadOnlyBox());
        v.SetFileNameText("b.CR2");
        EXPECT_TRUE(v.Accept());
    });
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(caption, "Open");
    // Folders first; a file matching two patterns once; no hidden files.
    EXPECT_EQ(items, (std::vector<std::string>{"sub/", "a.cr2", "b.CR2"}));
    EXPECT_EQ(filters, (std::vector<std::string>{"Raw (*.cr2;*.nef)", "Text"}));
    EXPECT_EQ(dlg.FileName, FDir.Path() + "/b.CR2");
    EXPECT_EQ(dlg.Files, (std::vector<std::string>{dlg.FileName}));
    EXPECT_EQ(dlg.FilterIndex, 1);
}

TEST_F(DialogsTest, MissingFileIsRefusedAndTheDialogStays) {
    test::WriteFile(FDir.Path() + "/there.exe", "x");
    TOpenDialog dlg(nullptr);
    dlg.InitialDir = FDir.Path();
    dlg.Options = ofPathMustExist | ofFileMustExist | ofNoNetworkButton;
    std::vector<TMessageBoxInfo> boxes;
    SetMessageBoxHook([&](const TMessageBoxInfo& b) {
        boxes.push_back(b);
        return mrOk;
    });
    bool firstRefused = false, pathRefused = false;
    OnFileDialog([&](TFileDialogView& v) {
        EXPECT_TRUE(v.HasReadOnlyBox()); // ofHideReadOnly is not set
        v.SetReadOnlyChecked(true);
        v.SetFileNameText("missing.exe");
        firstRefused = !v.Accept();
        v.SetFileNameText("/no/such/folder/x.exe");
        pathRefused = !v.Accept();
        EXPECT_TRUE(v.Form->GetVisible());
        v.SetFileNameText("there.exe");
        v.Accept();
    });
    ASSERT_TRUE(dlg.Execute());
    EXPECT_TRUE(firstRefused);
    EXPECT_TRUE(pathRefused);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Caption, "Open");
    EXPECT_EQ(boxes[0].Text, FDir.Path() + "/missing.exe\nFile not found.\nCheck the file name and try again.");
    EXPECT_NE(boxes[1].Text.find("Path does not exist."), std::string::npos);
    EXPECT_EQ(dlg.FileName, FDir.Path() + "/there.exe");
    EXPECT_TRUE(dlg.Options & ofReadOnly);
}

TEST_F(DialogsTest, CancelLeavesFileNameAndEscapeCancels) {
    TOpenDialog dlg(nullptr);
    dlg.FileName = FDir.Path() + "/kept.txt";
    dlg.FilterIndex = 2;
    std::string folder, name;
    OnFileDialog([&](TFileDialogView& v) {
        folder = v.Folder();
        name = v.FileNameText();
        v.Cancel();
    });
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(folder, FDir.Path()); // no InitialDir: the folder of FileName
    EXPECT_EQ(name, "kept.txt");
    EXPECT_EQ(dlg.FileName, FDir.Path() + "/kept.txt");
    EXPECT_EQ(dlg.FilterIndex, 2);
    // Escape presses Cancel.
    SetCommonDialogHook([](TCommonDialogView&) {
        InjectKey(VK_ESCAPE, true, U'\x1b');
        InjectKey(VK_ESCAPE, false);
    });
    EXPECT_FALSE(dlg.Execute());
}

TEST_F(DialogsTest, FilterIndexIsReadBackAndDefaultExtensionAdded) {
    test::WriteFile(FDir.Path() + "/old.png", "x");
    TSaveDialog dlg(nullptr);
    dlg.InitialDir = FDir.Path();
    dlg.Filter = "TIFF (*.tif)|*.tif|PNG (*.png)|*.png|All (*.*)|*.*";
    dlg.FilterIndex = 0; // starts on the first
    dlg.DefaultExt = "tif";
    struct Case {
        int Filter;
        std::string Typed, Expected;
        bool Different;
    };
    const Case cases[] = {
        {1, "out", "out.tif", false},    // the filter's own extension
        {2, "out", "out.png", true},     // the chosen filter's extension wins
        {3, "out", "out.tif", false},    // "*.*" names none: DefaultExt
        {2, "out.jpg", "out.jpg", true}, // a typed extension stays
        {1, "sub/../x", "x.tif", false}, // the path is folded
    };
    for (const Case& c : cases) {
        int startIndex = -1;
        OnFileDialog([&](TFileDialogView& v) {
            startIndex = v.FilterIndex();
            v.SelectFilter(c.Filter);
            v.SetFileNameText(c.Typed);
            v.Accept();
        });
        ASSERT_TRUE(dlg.Execute()) << c.Typed;
        if (&c == &cases[0]) {
            EXPECT_EQ(startIndex, 1);
        }
        EXPECT_EQ(dlg.FileName, FDir.Path() + "/" + c.Expected) << c.Typed;
        EXPECT_EQ(dlg.FilterIndex, c.Filter);
        EXPECT_EQ((dlg.Options & ofExtensionDifferent) != 0, c.Different) << c.Typed;
        dlg.FilterIndex = 1;
    }
}

TEST_F(DialogsTest, SaveDialogAsksBeforeReplacing) {
    test::WriteFile(FDir.Path() + "/old.tif", "x");
    TSaveDialog dlg(nullptr);
    dlg.InitialDir = FDir.Path();
    dlg.Options |= ofOverwritePrompt;
    std::vector<std::string> asked;
    TModalResult answer = mrNo;
    SetMessageBoxHook([&](const TMessageBoxInfo& b) {
        asked.push_back(b.Caption + ": " + b.Text);
        return answer;
    });
    bool firstAccepted = true;
    OnFileDialog([&](TFileDialogView& v) {
        v.SetFileNameText("old.tif");
        firstAccepted = v.Accept();
        answer = mrYes;
        v.Accept();
    });
    ASSERT_TRUE(dlg.Execute());
    EXPECT_FALSE(firstAccepted);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "Save As: " + FDir.Path() + "/old.tif already exists.\nDo you want to replace it?");
}

TEST_F(DialogsTest, FoldersOpenWildcardsFilterAndTheCurrentFolderStays) {
    ASSERT_TRUE(CreateDir(FDir.Path() + "/inner"));
    test::WriteFile(FDir.Path() + "/inner/one.nef", "x");
    test::WriteFile(FDir.Path() + "/inner/two.txt", "x");
    ASSERT_TRUE(SetCurrentDir(FDir.Path()));
    TOpenDialog dlg(nullptr); // no InitialDir, no FileName: the current folder
    int folderChanges = 0;
    // Like a file list control would, the handler moves the current folder:
    // the dialog puts it back.
    dlg.OnFolderChange = [&](TObject*) {
        ++folderChanges;
        SetCurrentDir(FDir.Path() + "/inner");
    };
    std::vector<std::string> inner, filtered;
    OnFileDialog([&](TFileDialogView& v) {
        EXPECT_EQ(v.Folder(), FDir.Path());
        v.Activate("inner/");
        inner = v.Items();
        v.SetFileNameText("*.NEF");
        EXPECT_FALSE(v.Accept());
        filtered = v.Items();
        v.Activate("one.nef");
    });
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(inner, (std::vector<std::string>{"one.nef", "two.txt"}));
    EXPECT_EQ(filtered, (std::vector<std::string>{"one.nef"}));
    EXPECT_EQ(dlg.FileName, FDir.Path() + "/inner/one.nef");
    EXPECT_EQ(folderChanges, 1);
    EXPECT_EQ(GetCurrentDir(), FDir.Path());
}

TEST_F(DialogsTest, UnreadableFolderListsNothing) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    std::string locked = FDir.Path() + "/locked";
    ASSERT_TRUE(CreateDir(locked));
    test::WriteFile(locked + "/f.txt", "x");
    ::chmod(locked.c_str(), 0);
    TOpenDialog dlg(nullptr);
    dlg.InitialDir = locked;
    std::vector<std::string> items{"?"};
    OnFileDialog([&](TFileDialogView& v) {
        items = v.Items();
        v.Cancel();
    });
    EXPECT_FALSE(dlg.Execute());
    ::chmod(locked.c_str(), 0700);
    EXPECT_TRUE(items.empty());
}

TEST_F(DialogsTest, ReturnInTheNameFieldAcceptsAndTitlesAreSet) {
    test::WriteFile(FDir.Path() + "/p.bmp", "x");
    TOpenPictureDialog dlg(nullptr);
    dlg.InitialDir = FDir.Path();
    dlg.Title = "Pick";
    std::string caption;
    std::vector<std::string> items;
    SetCommonDialogHook([&](TCommonDialogView& v) {
        caption = v.Caption();
        items = dynamic_cast<TFileDialogView&>(v).Items();
        for (char ch : std::string("p.bmp")) {
            InjectKey(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch, true, char32_t(ch));
            InjectKey(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch, false);
        }
        InjectKey(VK_RETURN, true, U'\r');
        InjectKey(VK_RETURN, false);
    });
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(caption, "Pick");
    EXPECT_EQ(items, (std::vector<std::string>{"p.bmp"}));
    EXPECT_EQ(dlg.FileName, FDir.Path() + "/p.bmp");
    TSavePictureDialog save(nullptr);
    SetCommonDialogHook([&](TCommonDialogView& v) {
        caption = v.Caption();
        v.Cancel();
    });
    save.Execute();
    EXPECT_EQ(caption, "Save As");
}

// What the folder callback saw; handed over through lpData.
struct TBrowseLog {
    std::string Start;
    std::vector<std::string> Events;
    int MoveX = -1, MoveY = -1;
};

int BrowseCallback(HWND Dialog, UINT Msg, LPARAM Param, LPARAM Data) {
    auto* log = reinterpret_cast<TBrowseLog*>(Data);
    if (Msg == BFFM_INITIALIZED) {
        log->Events.push_back("init");
        SendMessage(Dialog, BFFM_SETSELECTIONA, 1, reinterpret_cast<LPARAM>(log->Start.c_str()));
        if (log->MoveX >= 0) SetWindowPos(Dialog, nullptr, log->MoveX, log->MoveY, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    } else if (Msg == BFFM_SELCHANGED) {
        char path[MAX_PATH];
        bool ok = SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(Param), path);
        log->Events.push_back(ok ? std::string("sel ") + path : std::string("sel virtual"));
    }
    return 0;
}

TEST_F(DialogsTest, FolderBrowserOpensOnTheCallersFolderWhereItIsPutAndReturnsItsPath) {
    ASSERT_TRUE(ForceDirectories(FDir.Path() + "/out/tiff"));
    ASSERT_TRUE(CreateDir(FDir.Path() + "/out/dng"));
    TBrowseLog log;
    log.Start = FDir.Path() + "/out";
    log.MoveX = 30;
    log.MoveY = 40;
    char display[MAX_PATH + 1] = "start";
    BROWSEINFO bi;
    bi.lpszTitle = "Select Directory";
    bi.pszDisplayName = display;
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    bi.lpfn = BrowseCallback;
    bi.lParam = reinterpret_cast<LPARAM>(&log);
    std::string title, caption, selected;
    std::vector<std::string> items;
    TPoint at{};
    bool newFolderButton = false;
    SetCommonDialogHook([&](TCommonDialogView& v) {
        auto& f = dynamic_cast<TFolderDialogView&>(v);
        title = f.Title();
        caption = f.Caption();
        selected = f.SelectedPath();
        items = f.Items();
        at = {f.Form->GetLeft(), f.Form->GetTop()};
        newFolderButton = f.HasNewFolderButton();
        // Return presses OK.
        InjectKey(VK_RETURN, true, U'\r');
        InjectKey(VK_RETURN, false);
    });
    LPITEMIDLIST pidl = SHBrowseForFolder(&bi);
    ASSERT_NE(pidl, nullptr);
    char path[MAX_PATH];
    EXPECT_TRUE(SHGetPathFromIDList(pidl, path));
    EXPECT_EQ(std::string(path), FDir.Path() + "/out");
    EXPECT_STREQ(display, "out");
    IMalloc* m = nullptr;
    ASSERT_EQ(SHGetMalloc(&m), S_OK);
    m->Free(pidl);
    EXPECT_EQ(title, "Select Directory");
    EXPECT_EQ(caption, "Browse For Folder");
    EXPECT_EQ(selected, FDir.Path() + "/out");
    EXPECT_EQ(at.x, 30);
    EXPECT_EQ(at.y, 40);
    EXPECT_TRUE(newFolderButton);
    ASSERT_GE(log.Events.size(), 2u);
    EXPECT_EQ(log.Events[0], "init");
    EXPECT_EQ(log.Events[1], "sel " + FDir.Path() + "/out");
    EXPECT_EQ(log.Events.size(), 2u);
    // The selected folder's subfolders follow it, one step in.
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[0], "Computer");
    EXPECT_EQ(items[1], "  /");
    std::string indent(items[items.size() - 3].find_first_not_of(' '), ' ');
    EXPECT_EQ(items[items.size() - 3], indent + "out");
    EXPECT_EQ(items[items.size() - 2], indent + "  dng");
    EXPECT_EQ(items[items.size() - 1], indent + "  tiff");
}

TEST_F(DialogsTest, FolderBrowserCancelVirtualFolderAndNewFolder) {
    TBrowseLog log;
    log.Start = FDir.Path();
    BROWSEINFO bi;
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
    bi.lpfn = BrowseCallback;
    bi.lParam = reinterpret_cast<LPARAM>(&log);
    bool okOnComputer = true, hasButton = true;
    SetCommonDialogHook([&](TCommonDialogView& v) {
        auto& f = dynamic_cast<TFolderDialogView&>(v);
        hasButton = f.HasNewFolderButton();
        f.SelectComputer();
        okOnComputer = f.OkEnabled();
        EXPECT_FALSE(f.Accept());
        f.Cancel();
    });
    EXPECT_EQ(SHBrowseForFolder(&bi), nullptr);
    EXPECT_FALSE(okOnComputer);
    EXPECT_FALSE(hasButton);
    EXPECT_EQ(log.Events.back(), "sel virtual");
    // Without the file-system flag the computer folder is OK but has no path.
    bi.ulFlags = BIF_NEWDIALOGSTYLE;
    SetCommonDialogHook([&](TCommonDialogView& v) {
        auto& f = dynamic_cast<TFolderDialogView&>(v);
        f.SelectComputer();
        f.Accept();
    });
    LPITEMIDLIST pidl = SHBrowseForFolder(&bi);
    ASSERT_NE(pidl, nullptr);
    char path[MAX_PATH] = "x";
    EXPECT_FALSE(SHGetPathFromIDList(pidl, path));
    EXPECT_STREQ(path, "");
    CoTaskMemFree(pidl);
    // The new-folder button makes "New Folder", then "New Folder (2)", and selects it.
    std::string made;
    SetCommonDialogHook([&](TCommonDialogView& v) {
        auto& f = dynamic_cast<TFolderDialogView&>(v);
        EXPECT_TRUE(f.HasNewFolderButton());
        EXPECT_TRUE(f.NewFolder());
        EXPECT_TRUE(f.Select(FDir.Path()));
        EXPECT_TRUE(f.NewFolder());
        made = f.SelectedPath();
        f.Accept();
    });
    pidl = SHBrowseForFolder(&bi);
    ASSERT_NE(pidl, nullptr);
    EXPECT_TRUE(DirectoryExists(FDir.Path() + "/New Folder"));
    EXPECT_EQ(made, FDir.Path() + "/New Folder (2)");
    EXPECT_EQ(ILGetPath(pidl), made);
    ILFree(pidl);
    EXPECT_EQ(GetCurrentDir(), FCwd);
}

TEST_F(DialogsTest, ColorDialogReturnsTheChosenColourAndCustomColours) {
    TColorDialog dlg(nullptr);
    dlg.Color = clRed;
    dlg.CustomColors = {"ColorB=123456", "ColorZ=000000", "ColorC=nonsense"};
    TColor start = -1;
    std::vector<TColor> custom;
    std::string caption;
    SetCommonDialogHook([&](TCommonDialogView& v) {
        auto& c = dynamic_cast<TColorDialogView&>(v);
        caption = c.Caption();
        start = c.Color();
        custom = c.Custom();
        EXPECT_TRUE(c.SelectBasic(47));
        EXPECT_EQ(c.Color(), clWhite);
        c.SetRGB(10, 300, -4); // out of range reads as the nearest bound
        c.AddCustom();
        c.Accept();
    });
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(caption, "Color");
    EXPECT_EQ(start, clRed);
    ASSERT_EQ(custom.size(), 16u);
    EXPECT_EQ(custom[1], 0x123456);
    EXPECT_EQ(custom[2], clWhite);
    EXPECT_EQ(dlg.Color, TColor(RGB(10, 255, 0)));
    ASSERT_EQ(dlg.CustomColors.size(), 16u);
    EXPECT_EQ(dlg.CustomColors[0], "ColorA=00FF0A");
    EXPECT_EQ(dlg.CustomColors[1], "ColorB=123456");
    // Cancel keeps the colour; a system colour starts as its RGB value.
    dlg.Color = clBtnFace;
    SetCommonDialogHook([&](TCommonDialogView& v) {
        start = dynamic_cast<TColorDialogView&>(v).Color();
        dynamic_cast<TColorDialogView&>(v).SelectBasic(0);
        v.Cancel();
    });
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(start, ColorToRGB(clBtnFace));
    EXPECT_EQ(dlg.Color, clBtnFace);
    EXPECT_EQ(BasicColors().size(), 48u);
}

TEST_F(DialogsTest, FontDialogIsPresetAndReturnsNameSizeStyleAndColour) {
    std::vector<std::string> families = GetInstalledFontFamilies();
    if (families.empty()) GTEST_SKIP() << "no fonts installed";
    TFontDialog dlg(nullptr);
    dlg.GetFont()->SetName(families.front());
    dlg.GetFont()->SetHeight(-13);
    dlg.GetFont()->SetStyle(fsBold);
    dlg.GetFont()->SetColor(clRed);
    dlg.Options = fdEffects | fdLimitSize;
    dlg.MinFontSize = 6;
    dlg.MaxFontSize = 30;
    std::string name, caption;
    int size = 0;
    TFontStyles style = 0;
    TColor color = clNone;
    SetCommonDialogHook([&](TCommonDialogView& v) {
        auto& f = dynamic_cast<TFontDialogView&>(v);
        caption = f.Caption();
        name = f.Font().GetName();
        size = f.Font().GetSize();
        style = f.Font().GetStyle();
        color = f.Font().GetColor();
        EXPECT_FALSE(f.SelectFamily("No Such Family Anywhere"));
        EXPECT_TRUE(f.SelectFamily(families.back()));
        EXPECT_FALSE(f.SetSize(48)); // above MaxFontSize
        EXPECT_TRUE(f.SetSize(14));
        f.SetStyle(fsItalic | fsUnderline);
        EXPECT_TRUE(f.SetColor(clBlue));
        EXPECT_TRUE(f.Accept());
    });
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(caption, "Font");
    EXPECT_EQ(name, families.front());
    EXPECT_EQ(size, 10);
    EXPECT_EQ(style, fsBold);
    EXPECT_EQ(color, clRed);
    EXPECT_EQ(dlg.GetFont()->GetName(), families.back());
    EXPECT_EQ(dlg.GetFont()->GetSize(), 14);
    EXPECT_EQ(dlg.GetFont()->GetStyle(), fsItalic | fsUnderline);
    EXPECT_EQ(dlg.GetFont()->GetColor(), clBlue);
    // Cancel changes nothing; a kept size keeps its height form.
    SetCommonDialogHook([](TCommonDialogView& v) {
        dynamic_cast<TFontDialogView&>(v).SetSize(20);
        v.Cancel();
    });
    dlg.GetFont()->SetHeight(-13);
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(dlg.GetFont()->GetHeight(), -13);
    SetCommonDialogHook([](TCommonDialogView& v) { v.Accept(); });
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.GetFont()->GetHeight(), -13);
}

TEST_F(DialogsTest, DoubleClickOpensAFolderAndChoosesAFile) {
    TManualClock clock;
    ASSERT_TRUE(CreateDir(FDir.Path() + "/raw"));
    test::WriteFile(FDir.Path() + "/raw/img.nef", "x");
    TOpenDialog dlg(nullptr);
    dlg.InitialDir = FDir.Path();
    std::string opened;
    SetCommonDialogHook([&](TCommonDialogView& v) {
        TDialogList* list = nullptr;
        for (int i = 0; i < v.Form->GetComponentCount(); ++i)
            if (auto* l = dynamic_cast<TDialogList*>(v.Form->GetComponent(i))) list = l;
        ASSERT_NE(list, nullptr);
        auto doubleClick = [&] {
            InjectClick(list->GetHandle(), 20, 5);
            clock.Advance(100);
            InjectClick(list->GetHandle(), 20, 5);
            PumpPendingMessages();
        };
        doubleClick(); // the first row: the folder
        opened = dynamic_cast<TFileDialogView&>(v).Folder();
        clock.Advance(1000);
        doubleClick(); // the file in it
    });
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(opened, FDir.Path() + "/raw");
    EXPECT_EQ(dlg.FileName, FDir.Path() + "/raw/img.nef");
}

TEST_F(DialogsTest, FolderCallbackSelectsByItemListAndSetsStatusOkTextAndEnabling) {
    struct TData {
        std::string Start;
    } data{FDir.Path()};
    BROWSEINFO bi;
    bi.ulFlags = BIF_STATUSTEXT;
    bi.lParam = reinterpret_cast<LPARAM>(&data);
    bi.lpfn = [](HWND Dialog, UINT Msg, LPARAM, LPARAM Data) {
        if (Msg != BFFM_INITIALIZED) return 0;
        LPITEMIDLIST pidl = ILCreateFromPath(reinterpret_cast<TData*>(Data)->Start + "/");
        SendMessage(Dialog, BFFM_SETSELECTIONA, 0, reinterpret_cast<LPARAM>(pidl));
        ILFree(pidl);
        SendMessage(Dialog, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>("Pick one"));
        SendMessage(Dialog, BFFM_ENABLEOK, 0, 0);
        // A missing folder leaves the selection where it is.
        SendMessage(Dialog, BFFM_SETSELECTIONA, 1, reinterpret_cast<LPARAM>("/no/such/folder"));
        return 0;
    };
    std::string selected, status;
    bool okEnabled = true;
    SetCommonDialogHook([&](TCommonDialogView& v) {
        auto& f = dynamic_cast<TFolderDialogView&>(v);
        selected = f.SelectedPath();
        status = f.StatusText();
        okEnabled = f.OkEnabled();
        EXPECT_FALSE(f.Accept()); // OK is disabled
        EXPECT_FALSE(f.Select(FDir.Path() + "/missing"));
        f.Cancel();
    });
    EXPECT_EQ(SHBrowseForFolder(&bi), nullptr);
    EXPECT_EQ(selected, FDir.Path());
    EXPECT_EQ(status, "Pick one");
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(SHBrowseForFolder(nullptr), nullptr);
}

} // namespace
