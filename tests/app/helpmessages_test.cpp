// Help pages open with the user's program for HTML files, found through the
// registry's HTML key that the XDG default applications answer; without one
// the address goes to xdg-open. The message boxes carry their texts and titles.

#include "app/helpmessages.h"

#include "platform/classlib/dialogs.h"
#include "platform/classlib/forms.h"
#include "platform/shell/shellopen.h"
#include "platform/sys/registry.h"
#include "tests/app/testdesktop.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

class HelpMessages : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeForms();
        Application->Title = "Tessarine";
        InstallHtmlProgramLookup();
    }
    void TearDown() override {
        SetRegistryProgramLookup(nullptr);
        SetMessageBoxHook(nullptr);
        FinalizeForms();
    }
    test::TTestDesktop desktop;
};

TEST_F(HelpMessages, BrowseURLStartsTheDefaultHtmlProgramWithTheAddressAsItStands) {
    std::string record = desktop.Dir / "browser.log";
    std::string browser = desktop.InstallBrowser(record);
    if (test::HaveProgram("xdg-mime")) {
        // The same program xdg-mime names.
        EXPECT_EQ(test::RunCommand("xdg-mime query default text/html").Output, "stub-browser.desktop\n");
    }
    EXPECT_EQ(GetDefaultProgram("text/html"), browser);
    const std::string addresses[] = {
        desktop.Dir / "help/help.html",
        desktop.Dir / "my \"help\" $HOME 'page'.html",
        "https://www.tessarine.example/a?b=1&c=2",
    };
    for (const std::string& a : addresses) {
        SCOPED_TRACE(a);
        std::filesystem::remove(record);
        EXPECT_EQ(BrowseURL(a), 1);
        EXPECT_EQ(test::TTestDesktop::WaitForRecord(record), std::vector<std::string>{a});
    }
}

TEST_F(HelpMessages, WithoutAnHtmlProgramTheAddressGoesToXdgOpenOnlyWhenABrowserIsThere) {
    std::string record = desktop.Dir / "xdg-open.log";
    test::ScopedEnvironment path("PATH", desktop.Bin());
    test::ScopedEnvironment browserVariable("BROWSER", "");
    std::string address = desktop.Dir / "help.html";
    // No program for HTML files and no xdg-open: nothing starts.
    EXPECT_EQ(BrowseURL(address), 0);
    // xdg-open with no browser behind it would fail out of sight: 0, so the caller can say so.
    test::TTestDesktop::WriteRecorder(desktop.Bin() + "/xdg-open", record);
    EXPECT_EQ(BrowseURL(address), 0);
    // With the system's browser on the PATH, xdg-open takes the address.
    test::TTestDesktop::WriteRecorder(desktop.Bin() + "/x-www-browser", desktop.Dir / "unused.log");
    EXPECT_EQ(BrowseURL(address), 1);
    EXPECT_EQ(test::TTestDesktop::WaitForRecord(record), std::vector<std::string>{address});
}

TEST_F(HelpMessages, BoxesShowTheirTextsUnderTheirTitles) {
    struct Row {
        const char* Name;
        void (*Show)();
        const char* Caption;
        const char* Text;
        TMsgDlgType Type;
    };
    const Row rows[] = {
        {"info", [] { DisplayMessage("Brightness adjustment of the resulting TIFF."); }, "Tessarine",
         "Brightness adjustment of the resulting TIFF.", TMsgDlgType::mtInformation},
        {"update error", ShowUpdateError, "Tessarine Upgrade Engine",
         "Error Has Occurred. Possible Causes:\r\n\r\nNo Internet Connection\r\nUpdate File Not Found\r\n"
         "Aborted by the User",
         TMsgDlgType::mtError},
        {"no update", ShowNoUpdateAvailable, "Tessarine Upgrade Engine", "No New Upgrade Available",
         TMsgDlgType::mtInformation},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        std::vector<TMessageBoxInfo> boxes;
        SetMessageBoxHook([&](const TMessageBoxInfo& Box) {
            boxes.push_back(Box);
            return mrOk;
        });
        r.Show();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, r.Caption);
        EXPECT_EQ(boxes[0].Text, r.Text);
        EXPECT_EQ(boxes[0].Type, r.Type);
        EXPECT_EQ(boxes[0].Buttons, std::vector<std::string>{"OK"});
    }
}

} // namespace
} // namespace tess
