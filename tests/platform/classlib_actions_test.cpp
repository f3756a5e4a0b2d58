// Actions and control links: properties follow the action only while the
// control is in step, a disabled action does not run, and freeing either side
// first leaves the other safe.

#include "platform/classlib/actions.h"

#include "platform/classlib/controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tess {
namespace {

TEST(Actions, ControlPropertiesFollowOnlyWhileInStep) {
    struct Case {
        const char* Name;
        void (*Detach)(TControl&); // the control's own change, or none
        void (*Change)(TCustomAction&);
        bool (*Took)(TControl&);
        bool Follows;
    };
    const Case cases[] = {
        {"caption in step", nullptr, [](TCustomAction& a) { a.SetCaption("&Run"); },
         [](TControl& c) { return c.GetCaption() == "&Run"; }, true},
        {"caption set on the control", [](TControl& c) { c.SetCaption("Own"); },
         [](TCustomAction& a) { a.SetCaption("&Run"); }, [](TControl& c) { return c.GetCaption() == "&Run"; }, false},
        {"enabled in step", nullptr, [](TCustomAction& a) { a.SetEnabled(false); },
         [](TControl& c) { return !c.GetEnabled(); }, true},
        {"hint in step", nullptr, [](TCustomAction& a) { a.SetHint("runs"); },
         [](TControl& c) { return c.Hint == "runs"; }, true},
        {"hint set on the control", [](TControl& c) { c.Hint = "own"; }, [](TCustomAction& a) { a.SetHint("runs"); },
         [](TControl& c) { return c.Hint == "runs"; }, false},
        {"visible in step", nullptr, [](TCustomAction& a) { a.SetVisible(false); },
         [](TControl& c) { return !c.GetVisible(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomAction action(nullptr);
        TControl control(nullptr);
        TControlActionLink link(&control);
        link.SetAction(&action);
        if (c.Detach) c.Detach(control);
        c.Change(action);
        EXPECT_EQ(c.Took(control), c.Follows);
    }
}

TEST(Actions, LinksHearOfAChangeBeforeTheActionStoresIt) {
    struct Probe : TBasicActionLink {
        bool OldChecked = true;
        int Changes = 0;
        void SetChecked(bool) override { OldChecked = CustomAction()->GetChecked(); }
        void Change() override { ++Changes; }
    };
    TCustomAction action(nullptr);
    Probe probe;
    probe.SetAction(&action);
    int onChange = 0;
    action.OnChange = [&](TObject*) { ++onChange; };
    action.SetChecked(true);
    EXPECT_FALSE(probe.OldChecked) << "the link sees the old value";
    EXPECT_TRUE(action.GetChecked());
    EXPECT_EQ(probe.Changes, 1);
    EXPECT_EQ(onChange, 1);
    action.SetChecked(true);
    EXPECT_EQ(onChange, 1) << "no change, no notice";
}

TEST(Actions, ExecuteRunsOnlyAnEnabledActionWithAHandler) {
    TCustomAction action(nullptr);
    TControl control(nullptr);
    TControlActionLink link(&control);
    EXPECT_FALSE(link.Execute()) << "no action";
    link.SetAction(&action);
    EXPECT_FALSE(link.Execute()) << "no handler";
    int runs = 0;
    action.OnExecute = [&](TObject* s) {
        EXPECT_EQ(s, &action);
        ++runs;
    };
    EXPECT_TRUE(link.Execute());
    action.SetEnabled(false);
    EXPECT_FALSE(link.Execute());
    EXPECT_EQ(runs, 1);
}

TEST(Actions, FreeingEitherSideFirstIsSafe) {
    TControl control(nullptr);
    auto link = std::make_unique<TControlActionLink>(&control);
    {
        TCustomAction action(nullptr);
        link->SetAction(&action);
        EXPECT_EQ(action.GetClientCount(), 1);
    }
    EXPECT_EQ(link->GetAction(), nullptr) << "the freed action is forgotten";
    EXPECT_FALSE(link->Execute());

    TCustomAction action(nullptr);
    link->SetAction(&action);
    link.reset();
    EXPECT_EQ(action.GetClientCount(), 0);
    action.SetCaption("after"); // reaches no freed link
}

TEST(Actions, CopyToControlKeepsNonDefaultsWhenChecking) {
    TCustomAction action(nullptr);
    action.SetCaption("Act");
    action.SetHint("hint");
    action.SetEnabled(false);
    TControl control(nullptr);
    control.SetCaption("Own");
    CopyActionToControl(&control, &action, true);
    EXPECT_EQ(control.GetCaption(), "Own");
    EXPECT_EQ(control.Hint, "hint");
    EXPECT_FALSE(control.GetEnabled());
    CopyActionToControl(&control, &action, false);
    EXPECT_EQ(control.GetCaption(), "Act");
}

} // namespace
} // namespace tess
