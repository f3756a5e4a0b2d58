// The about window on a real X server: a click of the pointer on the link
// answers, with the box that says no web browser was found when there is none.

#include "app/aboutwindow.h"

#include "app/helpmessages.h"
#include "platform/classlib/dialogs.h"
#include "platform/sys/registry.h"
#include "tests/app/testdesktop.h"
#include "tests/platform/x11_fixture.h"
#include "ui/controls/htmllabel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

class AboutWindowX11 : public test::X11Test {
protected:
    void TearDown() override {
        SetMessageBoxHook(nullptr);
        SetRegistryProgramLookup(nullptr);
        X11Test::TearDown();
    }
};

TEST_F(AboutWindowX11, AClickOnTheLinkSaysWhenNoBrowserIsFound) {
    if (!test::HaveProgram("xwininfo")) GTEST_SKIP() << "xwininfo missing";
    test::TTestDesktop desktop;
    Application->Title = "Tessarine";
    InstallHtmlProgramLookup();
    std::vector<TMessageBoxInfo> boxes;
    SetMessageBoxHook([&](const TMessageBoxInfo& Box) {
        boxes.push_back(Box);
        return mrOk;
    });
    auto* f = new TForm4(Application);
    f->AfterConstruction();
    f->Show();
    ASSERT_TRUE(PumpUntil(
        [] { return test::RunCommand("xwininfo -name Tessarine 2>/dev/null | grep -q IsViewable").ExitCode == 0; }));

    auto* link = f->HTMLTextLabel1;
    const int y = link->GetHeight() / 2;
    int x = 0;
    for (TRect anchor{}; x < link->GetWidth() && link->AnchorAt(x, y, anchor).empty(); ++x) {
    }
    ASSERT_LT(x, link->GetWidth()) << "the label shows an anchor";
    ClickOn(link, x + 4, y);
    // The click is served with no browser to be found: none on the way, none named.
    test::ScopedEnvironment path("PATH", desktop.Bin());
    test::ScopedEnvironment browser("BROWSER", "");
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes[0].Text.rfind(kNoBrowserText, 0), 0u) << boxes[0].Text;
    EXPECT_NE(boxes[0].Text.find(kAboutWebPage), std::string::npos) << boxes[0].Text;
}

} // namespace
} // namespace tess
