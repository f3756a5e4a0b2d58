// The office radio group headless: column layout, ItemIndex clamping with one
// OnClick per change (from code and from clicks), items shrinking, loading
// that only stores, and the keyboard: one Tab stop, the arrows move the choice.

#include "ui/controls/kitofficeradiogroup.h"

#include "platform/classlib/imglist.h"
#include "platform/classlib/stdctrls.h"
#include "platform/sys/lists.h"
#include "platform/window/window.h"
#include "tests/platform/classlib_fixture.h"

#include <gtest/gtest.h>

#include <functional>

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

// Every button release clicks the group: also on the selected button, and
// twice when the release itself checks a focused button.
TEST_F(KitOfficeRadioGroup, ButtonClicksFireOnClickForEveryRelease) {
    Items({"Good", "Medium", "Very Good", "Excellent"});
    G->SetColumns(2);
    G->SetItemIndex(3);
    Application->ProcessMessages();
    auto click = [&](int I) {
        InjectClick(G->GetButton(I)->GetHandle(), 20, 6);
        Application->ProcessMessages();
    };
    struct Case {
        const char* What;
        std::function<void()> Before;
        int Clicks;
    } cases[] = {
        {"an unselected button without the focus", [] {}, 1},
        {"the selected button again", [] {}, 1},
        {"the focused button, unchecked from code", [&] { G->SetItemIndex(0); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        c.Before();
        Clicks = 0;
        click(1);
        EXPECT_EQ(G->GetItemIndex(), 1);
        EXPECT_EQ(Clicks, c.Clicks);
        EXPECT_FALSE(G->GetButton(0)->GetChecked());
    }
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

// The group hands its image list and picture container to the buttons, so
// captions with image tags show their pictures.
TEST_F(KitOfficeRadioGroup, ButtonsShowTheGroupsPictures) {
    auto* images = new TImageList(F);
    images->SetWidth(8);
    images->SetHeight(8);
    TBitmap red;
    red.SetSize(8, 8);
    red.GetCanvas()->GetBrush()->SetColor(clRed);
    red.GetCanvas()->FillRect({0, 0, 8, 8});
    images->Add(&red, nullptr);
    auto* container = new html::TPictureContainer(F);
    Items({"<IMG src=\"IDX:0\">", "plain"});
    G->SetImages(images);
    G->SetPictureContainer(container);
    Application->ProcessMessages();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(G->GetButton(i)->GetImages(), images);
        EXPECT_EQ(G->GetButton(i)->GetPictureContainer(), container);
    }
    EXPECT_EQ(G->GetImages(), images) << "also the group box's own";
    HWND b = G->GetButton(0)->GetHandle();
    int red_pixels = 0;
    for (int y = 0; y < G->GetButton(0)->GetHeight(); ++y)
        for (int x = 18; x < 40; ++x) red_pixels += GetWindowPixel(b, x, y) == 0x0000FF;
    EXPECT_GE(red_pixels, 32) << "the picture beside the radio glyph";
    delete container;
    EXPECT_EQ(G->GetPictureContainer(), nullptr) << "a freed container is forgotten";
    EXPECT_EQ(G->GetButton(0)->GetPictureContainer(), nullptr);
}

TEST_F(KitOfficeRadioGroup, RightToLeftMirrorsTheColumns) {
    Items({"Raw Color", "sRGB", "AdobeRGB 1998", "WideGamut RGB"});
    G->SetColumns(2);
    G->SetBiDiMode(TBiDiMode::bdRightToLeft);
    G->SetColumns(1);
    G->SetColumns(2); // arranges again with the new reading order
    int columnWidth = (250 - 10) / 2, client = G->GetClientWidth();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(G->GetButton(i)->GetLeft(), client - (8 + (i / 2) * columnWidth) - columnWidth);
        EXPECT_EQ(G->GetButton(i)->GetBiDiMode(), TBiDiMode::bdRightToLeft);
    }
}

TEST_F(KitOfficeRadioGroup, AButtonTheCallerDisabledStaysDisabled) {
    Items({"a", "b", "c"});
    G->GetButton(1)->SetEnabled(false);
    G->SetColumns(2);
    G->SetColumns(1);
    EXPECT_FALSE(G->GetButton(1)->GetEnabled()) << "arranging keeps it disabled";
    EXPECT_TRUE(G->GetButton(0)->GetEnabled());
    G->SetEnabled(false);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(G->GetButton(i)->GetEnabled());
    G->SetEnabled(true);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(G->GetButton(i)->GetEnabled()) << "the group's Enabled reaches them all";
}

} // namespace
} // namespace tess
