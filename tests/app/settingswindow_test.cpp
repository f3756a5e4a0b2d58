// The settings window driven through its controls: the version check read at
// creation and saved by OK alone, the converter chosen in the open dialog
// (which starts in the stored converter's folder, else at home), a stored
// converter kept while its disk is away, a chosen file that is no program
// refused, and "Check Now" ending, without a network, in the update error box.

#include "app/settingswindow.h"

#include "app/helpmessages.h"
#include "platform/classlib/dialogs.h"
#include "platform/classlib/filedialogs.h"
#include "platform/window/window.h"
#include "platform/window/windowtest.h"
#include "tests/app/testdesktop.h"
#include "tests/support/scriptserver.h"
#include "ui/controls/kitfilenameedit.h"
#include "ui/controls/kitglassbutton.h"
#include "ui/controls/kitofficecheckbox.h"
#include "update/autoupdater.h"
#include "update/windowupdatehost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace tess {
namespace {

namespace fs = std::filesystem;

void Click(TWinControl* C) {
    InjectClick(C->GetHandle(), C->GetWidth() / 2, C->GetHeight() / 2);
    PumpPendingMessages();
}

class SettingsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeForms();
        Application->Title = "Tessarine";
        converter = desktop.Dir / "converter/dng converter";
        fs::create_directories(desktop.Dir / "converter");
        test::WriteFile(converter, "#!/bin/sh\n");
        fs::permissions(converter, fs::perms::owner_all);
        SetMessageBoxHook([this](const TMessageBoxInfo& Box) {
            boxes.push_back(Box);
            return mrOk;
        });
    }
    void TearDown() override {
        SetCommonDialogHook(nullptr);
        SetMessageBoxHook(nullptr);
        FinalizeForms();
    }

    TForm3* NewWindow() {
        auto* f = new TForm3(Application);
        f->AfterConstruction(); // runs FormCreate, as the program's start does
        f->ConverterPath = &path;
        return f;
    }

    // Shows the window modally and runs Script inside its loop; a script that
    // leaves the window up fails and cancels it.
    static TModalResult RunModal(TForm3* F, std::function<void()> Script) {
        PostThreadCall(GetCurrentThreadIdForWindows(), [F, Script] {
            PumpPendingMessages();
            Script();
            PumpPendingMessages();
            if (F->ModalResult == mrNone) {
                ADD_FAILURE() << "the settings window is still up";
                F->ModalResult = mrCancel;
            }
        });
        return F->ShowModal();
    }

    // Answers the next open dialog with Choice ("" cancels), noting where it started.
    void AnswerDialog(const std::string& Choice) {
        SetCommonDialogHook([this, Choice](TCommonDialogView& V) {
            auto& d = dynamic_cast<TFileDialogView&>(V);
            ++dialogs;
            dialogFolder = d.Folder();
            dialogFilters = d.FilterDescriptions();
            if (Choice.empty()) return d.Cancel();
            d.SetFileNameText(Choice);
            EXPECT_TRUE(d.Accept());
        });
    }

    std::string Crudini(const std::string& Section, const std::string& Key) {
        auto r = test::RunCommand("crudini --get " + test::ShellQuote(desktop.RawIni()) + " " + Section + " " + Key);
        return r.ExitCode == 0 ? r.Output : "<missing>";
    }

    test::TTestDesktop desktop;
    std::string converter;
    std::string path;
    std::vector<TMessageBoxInfo> boxes;
    int dialogs = 0;
    std::string dialogFolder;
    std::vector<std::string> dialogFilters;
};

TEST_F(SettingsWindow, VersionCheckIsReadAtCreation) {
    struct Row {
        const char* Name;
        const char* Ini; // nullptr: no raw.ini
        bool Checked;
    };
    const Row rows[] = {
        {"no raw.ini", nullptr, true},
        {"no key", "[Settings]\nmd5=1\n", true},
        {"1", "[Settings]\nVersionCheck=1\n", true},
        {"0", "[Settings]\nVersionCheck=0\n", false},
        {"2", "[Settings]\nVersionCheck=2\n", false},
        {"not a number", "[Settings]\nVersionCheck=yes\n", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        fs::remove(desktop.RawIni());
        if (r.Ini != nullptr) {
            fs::create_directories(fs::path(desktop.RawIni()).parent_path());
            test::WriteFile(desktop.RawIni(), r.Ini);
        }
        TForm3* f = NewWindow();
        EXPECT_EQ(f->ver_check->GetChecked(), r.Checked);
        TComponent::Free(f);
    }
}

TEST_F(SettingsWindow, OkTakesTheChosenProgramAndSavesTheVersionCheck) {
    fs::create_directories(fs::path(desktop.RawIni()).parent_path());
    test::WriteFile(desktop.RawIni(), "; kept\n[Directories]\nRAW=/pictures\n[Settings]\nVersionCheck=1\n");
    TForm3* f = NewWindow();
    AnswerDialog(converter);
    TModalResult r = RunModal(f, [&] {
        EXPECT_EQ(f->DNGEdit->GetText(), "");
        Click(f->DNGEdit->GetButtonHolder());
        EXPECT_EQ(f->DNGEdit->GetText(), converter);
        Click(f->ver_check);
        EXPECT_FALSE(f->ver_check->GetChecked());
        Click(f->okBtn);
    });
    EXPECT_EQ(r, mrOk);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(dialogFolder, desktop.Home()) << "no stored converter: the dialog starts at home";
    EXPECT_EQ(dialogFilters, std::vector<std::string>{"DNG converter (*)"});
    EXPECT_EQ(path, converter);
    EXPECT_EQ(Crudini("Settings", "VersionCheck"), "0\n");
    EXPECT_EQ(Crudini("Directories", "RAW"), "/pictures\n");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsWindow, CancelAndTheSystemMenuKeepThePathButWriteTheVersionCheck) {
    struct Row {
        const char* Name;
        bool HaveIni;
        std::function<void(TForm3*)> Close;
    };
    const Row rows[] = {
        {"Cancel", true, [](TForm3* F) { Click(F->CancelBtn); }},
        {"Cancel, no raw.ini", false, [](TForm3* F) { Click(F->CancelBtn); }},
        {"system menu", true, [](TForm3* F) { InjectCloseRequest(F->GetHandle()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        fs::remove_all(fs::path(desktop.RawIni()).parent_path());
        if (row.HaveIni) {
            fs::create_directories(fs::path(desktop.RawIni()).parent_path());
            test::WriteFile(desktop.RawIni(), "; kept\n[Directories]\nRAW=/pictures\n[Settings]\nVersionCheck=1\n");
        }
        path = "/opt/old/converter";
        TForm3* f = NewWindow();
        AnswerDialog(converter);
        TModalResult r = RunModal(f, [&] {
            Click(f->DNGEdit->GetButtonHolder());
            Click(f->ver_check);
            row.Close(f);
        });
        EXPECT_EQ(r, mrCancel);
        EXPECT_EQ(path, "/opt/old/converter") << "only OK takes the chosen program";
        EXPECT_EQ(Crudini("Settings", "VersionCheck"), "0\n") << "every close writes the check box";
        if (row.HaveIni) {
            EXPECT_EQ(Crudini("Directories", "RAW"), "/pictures\n");
        }
        TComponent::Free(f);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsWindow, AStoredConverterIsShownAndKeptWhileItsDiskIsAway) {
    // Present: shown, and the dialog starts in its folder.
    path = converter;
    TForm3* f = NewWindow();
    AnswerDialog("");
    EXPECT_EQ(RunModal(f,
                       [&] {
                           EXPECT_EQ(f->DNGEdit->GetText(), converter);
                           Click(f->DNGEdit->GetButtonHolder());
                           Click(f->okBtn);
                       }),
              mrOk);
    EXPECT_EQ(dialogFolder, desktop.Dir / "converter");
    EXPECT_EQ(path, converter);

    // Away (an unmounted disk): the edit is empty, and OK keeps the stored path.
    path = "/media/unmounted/dng converter";
    dialogs = 0;
    EXPECT_EQ(RunModal(f,
                       [&] {
                           EXPECT_EQ(f->DNGEdit->GetText(), "");
                           Click(f->DNGEdit->GetButtonHolder());
                           Click(f->okBtn);
                       }),
              mrOk);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(dialogFolder, desktop.Home());
    EXPECT_EQ(path, "/media/unmounted/dng converter");
    EXPECT_EQ(Crudini("Settings", "VersionCheck"), "1\n");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsWindow, AChosenFileThatIsNoProgramIsRefused) {
    std::string document = desktop.Dir / "converter/readme.txt";
    test::WriteFile(document, "not a program\n");
    fs::permissions(document, fs::perms::owner_read | fs::perms::owner_write);
    path = "";
    TManualClock clock;
    TForm3* f = NewWindow();
    AnswerDialog(document);
    TModalResult r = RunModal(f, [&] {
        Click(f->DNGEdit->GetButtonHolder());
        Click(f->okBtn);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, "Tessarine");
        EXPECT_EQ(boxes[0].Type, TMsgDlgType::mtWarning);
        EXPECT_NE(boxes[0].Text.find(document), std::string::npos);
        EXPECT_EQ(f->ModalResult, mrNone) << "the window stays up";
        PumpPendingMessages();
        EXPECT_EQ(f->DNGEdit->GetText(), document) << "the box closing does not reset the choice";
        EXPECT_EQ(path, "");
        EXPECT_FALSE(fs::exists(desktop.RawIni()));
        // Once it may run, OK takes it (pressed later, so not as a double click).
        fs::permissions(document, fs::perms::owner_all);
        clock.Advance(1000);
        Click(f->okBtn);
    });
    EXPECT_EQ(r, mrOk);
    EXPECT_EQ(path, document);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(SettingsWindow, CheckNowWithoutANetworkEndsInTheUpgradeEngineErrorBox) {
    test::ClearProxyEnvironment();
    auto host = InstallWindowUpdateHost();
    TAutoUpdater updater(nullptr);
    updater.SetActive(false);
    updater.InfoFileURL = "http://127.0.0.1:1/tessarine.inf"; // nothing listens there
    updater.OnError = [](TObject*, const std::string&) { ShowUpdateError(); };
    TForm3* f = NewWindow();
    f->Updater = &updater;
    TModalResult r = RunModal(f, [&] {
        Click(f->ver_check);
        Click(f->verBtn);
    });
    EXPECT_NE(r, mrOk);
    EXPECT_FALSE(f->GetVisible());
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (boxes.empty() && std::chrono::steady_clock::now() < end) {
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Tessarine Upgrade Engine");
    EXPECT_EQ(boxes[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(boxes[0].Text, kUpdateErrorText);
    EXPECT_EQ(Crudini("Settings", "VersionCheck"), "0\n") << "every close saves the version check";
    TComponent::Free(f);
}

} // namespace
} // namespace tess
