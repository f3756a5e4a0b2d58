#pragma once
// The main window in the test's own process, in a private home: a RAW folder
// with many subfolders (so the folder tree scrolls), stand-in converters, and
// message boxes answered No without showing.

#include "app/mainwindow.h"
#include "app/processingwindow.h"
#include "imaging/library/startup.h"
#include "platform/classlib/dialogs.h"
#include "platform/classlib/forms.h"
#include "tests/app/standins.h"
#include "tests/support/testsupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tess::test {

class TMainWindowHome {
public:
    TMainWindowHome() {
        // The main window moves into the folder it browses; the folder goes with the test.
        if (char* cwd = getcwd(nullptr, 0)) {
            FOldCwd = cwd;
            free(cwd);
        }
        for (const std::string& d : {Home, Config, Config + "/tessarine", App, Raw}) mkdir(d.c_str(), 0700);
        for (int i = 0; i < 40; ++i) mkdir((Raw + "/folder " + std::to_string(100 + i)).c_str(), 0700);
        WriteFile(Config + "/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME\"\n");
        WriteDcrawStandIn(App + "/dcraw");
        WriteDNGStandIn(App + "/converter");
        WriteFile(Config + "/tessarine/raw.ini",
                  "[Directories]\nRAW=" + Raw + "\nDNGConverter=" + App + "/converter\n[Settings]\nVersionCheck=0\n");
        TForm1::ProgramDirOverride = App;
        RDInitialize();
        SetMessageBoxHook([](const TMessageBoxInfo&) { return mrNo; });
    }
    ~TMainWindowHome() {
        SetMessageBoxHook(nullptr);
        RDFinalize();
        TForm1::ProgramDirOverride.clear();
        if (!FOldCwd.empty()) {
            EXPECT_EQ(chdir(FOldCwd.c_str()), 0);
        }
    }
    // The program's windows, once InitializeForms has run.
    static void Start() {
        Application->Title = "Tessarine";
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Form2->Run = &Form1->Run();
        Form1->Show();
    }
    // Closes the main window as the user would, then ends the program's windows.
    static void Stop() {
        if (Form1 != nullptr && Form1->GetVisible()) Form1->Close();
        Application->ProcessMessages();
        FinalizeForms();
        Form1 = nullptr;
        Form2 = nullptr;
    }

    TempDir Root;
    std::string Home = Root / "home";
    std::string Config = Root / "home/.config";
    std::string App = Root / "app";
    std::string Raw = Root / "raw files";

private:
    std::string FOldCwd;
    ScopedEnvironment FHome{"HOME", Home};
    ScopedEnvironment FConfig{"XDG_CONFIG_HOME", Config};
    ScopedEnvironment FData{"XDG_DATA_HOME", Root / "data"};
};

} // namespace tess::test
