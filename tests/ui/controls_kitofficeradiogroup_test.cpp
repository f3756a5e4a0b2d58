// The office radio group headless: column layout, ItemIndex clamping with one
// OnClick per change (from code and from clicks), items shrinking, loading
// that only stores, and the keyboard: one Tab stop, the arrows move the choice.

#include "ui/controls/kitofficeradiogroup.h"

#include "platform/classlib/stdctrls.h"
#include "platform/sys/lists.h"
#include "platform/window/window.h"
#include "tests/platform/classlib_fixture.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

class KitOfficeRadioGroup : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        F = ShownForm(400, 300);
        G = new TKitOfficeRadioGroup(F);
        G->SetBounds(10, 10, 250, 110);
        G->SetCaption("Colour Space");
        G->SetParent(F);
        G->OnClick = [this](TObject*) { ++Clicks; };
    }
    void Items(std::initializer_list<const char*> Lines) {
        TStringList l;
        for (const char* s : Lines) l.Add(s);
        G->SetItems(&l);
    }
    TForm* F = nullptr;
    TKitOfficeRadioGroup* G = nullptr;
    int Clicks = 0;
};

TEST_F(KitOfficeRadioGroup, SevenItemsInTwoColumnsMakeFourRows) {
    Items({"Raw Color", "sRGB", "AdobeRGB 1998", "WideGamut RGB", "ProPhoto RGB", "XYZ", "Camera"});
    G->SetColumns(2);
    ASSERT_EQ(G->ButtonCount(), 7);
    int columnWidth = (250 - 10) / 2;
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(G->GetButton(i)->GetLeft(), 8 + (i / 4) * columnWidth);
        EXPECT_EQ(G->GetButton(i)->GetWidth(), columnWidth);
        EXPECT_TRUE(G->GetButton(i)->GetVisible());
    }
    EXPECT_EQ(G->GetButton(6)->GetTop(), G->GetButton(2)->GetTop()) << "the seventh is the third of column two";
    EXPECT_LT(G->GetButton(0)->GetTop(), G->GetButton(1)->GetTop());
    struct Case {
        int Set, Get;
    } cols[] = {{0, 1}, {40, 16}, {3, 3}};
    for (const Case& c : cols) {
        G->SetColumns(c.Set);
        EXPECT_EQ(G->GetColumns(), c.Get);
    }
}

TEST_F(KitOfficeRadioGroup, ItemIndexClampsAndClicksOncePerChange) {
    Items({"a", "b", "c"});
    struct Case {
        int Set, Get, Clicks;
    } cases[] = {{10, 2, 1}, {10, 2, 0}, {2, 2, 0}, {0, 0, 1}, {-5, -1, 0}, {1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << c.Set);
        Clicks = 0;
        G->SetItemIndex(c.Set);
        EXPECT_EQ(G->GetItemIndex(), c.Get);
        EXPECT_EQ(Clicks, c.Clicks);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(G->GetButton(i)->GetChecked(), i == c.Get) << i;
    }
    Items({"a"});
    EXPECT_EQ(G->GetItemIndex(), 0) << "shrinking items move the selection to the last";
    EXPECT_TRUE(G->GetButton(0)->GetChecked());
}

TEST_F(KitOfficeRadioGroup, ClicksOnButtonsFireOnlyOnAChange) {
    Items({"Good", "Medium", "Very Good", "Excellent"});
    G->SetColumns(2);
    G->SetItemIndex(3);
    Application->ProcessMessages();
    auto click = [&](int I) {
        InjectClick(G->GetButton(I)->GetHandle(), 20, 6);
        Application->ProcessMessages();
    };
    Clicks = 0;
    click(1);
    EXPECT_EQ(G->GetItemIndex(), 1);
    EXPECT_EQ(Clicks, 1);
    click(1);
    EXPECT_EQ(Clicks, 1) << "the selected button again changes nothing";
    // The focused button unchecked from code, then clicked: one change, one click.
    G->SetItemIndex(0);
    Clicks = 0;
    click(1);
    EXPECT_EQ(G->GetItemIndex(), 1);
    EXPECT_EQ(Clicks, 1);
    EXPECT_FALSE(G->GetButton(0)->GetChecked());
}

TEST_F(KitOfficeRadioGroup, LoadingOnlyStores) {
    G->BeginLoading();
    Items({"Uncompressed", "Lossless Compression"});
    G->SetItemIndex(1);
    EXPECT_EQ(G->ButtonCount(), 0) << "no buttons while loading";
    G->EndLoading();
    EXPECT_EQ(Clicks, 0);
    ASSERT_EQ(G->ButtonCount(), 2);
    EXPECT_EQ(G->GetItemIndex(), 1);
    EXPECT_TRUE(G->GetButton(1)->GetChecked());
}

TEST_F(KitOfficeRadioGroup, TabEntersAtTheChoiceAndLeavesWhileTheArrowsMoveIt) {
    auto* before = new TButton(F);
    before->SetBounds(270, 10, 80, 24);
    before->SetParent(F);
    before->SetTabOrder(0);
    auto* after = new TButton(F);
    after->SetBounds(270, 50, 80, 24);
    after->SetParent(F);
    Items({"Good", "Medium", "Very Good", "Excellent"});
    G->SetColumns(2);
    G->SetItemIndex(2);
    Clicks = 0;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(G->GetButton(i)->GetTabStop(), i == 2) << "only the choice is a Tab stop";

    auto tab = [](bool Back) {
        if (Back) InjectKey(VK_LSHIFT, true);
        Key(VK_TAB, U'\t');
        if (Back) InjectKey(VK_LSHIFT, false);
    };
    before->SetFocus();
    tab(false);
    EXPECT_TRUE(G->GetButton(2)->Focused()) << "Tab enters at the checked button";
    tab(false);
    EXPECT_TRUE(after->Focused()) << "and the next Tab leaves the group";
    tab(true);
    tab(true);
    EXPECT_TRUE(before->Focused());
    EXPECT_EQ(G->GetItemIndex(), 2);
    EXPECT_EQ(Clicks, 0) << "Tab never changes the choice";

    tab(false);
    Key(VK_DOWN);
    EXPECT_EQ(G->GetItemIndex(), 3);
    EXPECT_TRUE(G->GetButton(3)->Focused());
    EXPECT_EQ(Clicks, 1);
    tab(false);
    EXPECT_TRUE(after->Focused());
    tab(true);
    EXPECT_TRUE(G->GetButton(3)->Focused()) << "the new choice is the group's Tab stop";
    EXPECT_FALSE(G->GetButton(2)->GetTabStop());
}

} // namespace
} // namespace tess
