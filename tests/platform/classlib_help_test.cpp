// F1 reaches the application's help with the focused control's HelpContext.
#include "platform/classlib/extctrls.h"
#include "platform/classlib/help.h"
#include "platform/classlib/stdctrls.h"
#include "tests/platform/classlib_fixture.h"

#include <vector>

using namespace tess;
using tess::test::ControlsTest;

namespace {

class HelpTest : public ControlsTest {};

TEST_F(HelpTest, F1HandsTheNearestContextToOnHelpAndTheHelpSystem) {
    TForm* f = ShownForm();
    auto* panel = new TPanel(f);
    panel->SetBounds(10, 10, 200, 100);
    panel->SetParent(f);
    auto* inner = new TButton(f);
    inner->SetBounds(10, 10, 80, 25);
    inner->SetParent(panel);
    auto* own = new TButton(f);
    own->SetBounds(10, 150, 80, 25);
    own->SetParent(f);
    std::vector<intptr_t> asked;
    std::vector<std::string> shown;
    bool callHelp = true;
    Application->HelpFile = "guide.html";
    Application->OnHelp = [&](WORD Command, intptr_t Data, bool& CallHelp) {
        EXPECT_EQ(Command, HELP_CONTEXT);
        asked.push_back(Data);
        CallHelp = callHelp;
        return false;
    };
    Application->HelpSystem = [&](const std::string& File, WORD, intptr_t Data) {
        shown.push_back(File + "#" + std::to_string(Data));
        return true;
    };
    struct Case {
        const char* Name;
        int FormContext, PanelContext, OwnContext;
        TWinControl* Focus;
        bool CallHelp;
        std::vector<intptr_t> Asked;
        std::vector<std::string> Shown;
    } cases[] = {
        {"no context anywhere: nothing", 0, 0, 0, inner, true, {}, {}},
        {"the parent panel's context", 0, 40, 0, inner, true, {40}, {"guide.html#40"}},
        {"the control's own context", 7, 40, 12, own, true, {12}, {"guide.html#12"}},
        {"the form's when none below has one", 7, 0, 0, inner, true, {7}, {"guide.html#7"}},
        {"OnHelp keeps the help system out", 0, 40, 0, inner, false, {40}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        asked.clear();
        shown.clear();
        callHelp = c.CallHelp;
        f->HelpContext = c.FormContext;
        panel->HelpContext = c.PanelContext;
        own->HelpContext = c.OwnContext;
        c.Focus->SetFocus();
        Application->ProcessMessages();
        Key(VK_F1);
        EXPECT_EQ(asked, c.Asked);
        EXPECT_EQ(shown, c.Shown);
    }
    // A control that takes F1 for itself keeps it from the help.
    panel->HelpContext = 40;
    inner->OnKeyDown = [](TObject*, WORD& K, TShiftState) {
        if (K == VK_F1) K = 0;
    };
    inner->SetFocus();
    asked.clear();
    Key(VK_F1);
    EXPECT_TRUE(asked.empty());
}

} // namespace
