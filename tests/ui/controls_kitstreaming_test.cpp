// A window with a panel and a radio group streamed out and back: the panel's
// stored full size, the group's items and index, and no group buttons in the stream.

#include "platform/classlib/streaming.h"
#include "platform/sys/lists.h"
#include "platform/sys/stream.h"
#include "tests/platform/classlib_fixture.h"
#include "ui/controls/kitofficeradiogroup.h"
#include "ui/controls/kitpanel.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

class KitStreaming : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        RegisterComponentClass("TKitPanel", [](TComponent* O) { return new TKitPanel(O); });
        RegisterComponentClass("TKitOfficeRadioGroup", [](TComponent* O) { return new TKitOfficeRadioGroup(O); });
    }
    static void Items(TCustomKitOfficeRadioGroup* G, std::initializer_list<const char*> Lines) {
        TStringList l;
        for (const char* s : Lines) l.Add(s);
        G->SetItems(&l);
    }
};

TEST_F(KitStreaming, PanelAndRadioGroupRoundTrip) {
    TForm* out = ShownForm(400, 300);
    auto* panel = new TKitPanel(out);
    panel->SetName("KitPanel8");
    panel->SetBounds(5, 6, 300, 150);
    panel->SetParent(out);
    panel->FullHeight = 200; // as a collapsed panel stores it
    auto* group = new TKitOfficeRadioGroup(out);
    group->SetName("rotat_radio");
    group->SetBounds(10, 30, 250, 100);
    group->SetParent(panel);
    group->SetCaption("Rotate");
    Items(group, {"0 deg", "90 deg CW", "180 deg", "90 deg CCW"});
    group->SetItemIndex(2);
    group->HelpContext = 17;

    TMemoryStream stream;
    TWriter(&stream).WriteRootComponent(out);
    std::string bytes(static_cast<const char*>(stream.GetMemory()), size_t(stream.GetSize()));
    EXPECT_NE(bytes.find("FullHeight"), std::string::npos);
    EXPECT_EQ(bytes.find("TKitGroupButton"), std::string::npos);

    auto* in = new TForm(Application);
    stream.SetPosition(0);
    TReader(&stream).ReadRootComponent(in);
    auto* p2 = dynamic_cast<TKitPanel*>(in->FindComponent("KitPanel8"));
    auto* g2 = dynamic_cast<TKitOfficeRadioGroup*>(in->FindComponent("rotat_radio"));
    ASSERT_NE(p2, nullptr);
    ASSERT_NE(g2, nullptr);
    EXPECT_EQ(p2->GetParent(), in);
    EXPECT_EQ(p2->GetBoundsRect(), (TRect{5, 6, 305, 156}));
    EXPECT_EQ(p2->FullHeight, 200);
    EXPECT_EQ(g2->GetParent(), p2);
    EXPECT_EQ(g2->GetCaption(), "Rotate");
    EXPECT_EQ(g2->GetItems()->GetCount(), 4);
    EXPECT_EQ(g2->GetItemIndex(), 2);
    EXPECT_EQ(g2->ButtonCount(), 4);
    EXPECT_EQ(g2->HelpContext, 17);
    EXPECT_FALSE(g2->IsReadingState());
    EXPECT_FALSE(g2->HasState(csLoading));
    // Only the two stored components were made; the group's buttons are its own.
    EXPECT_EQ(in->GetComponentCount(), 2);
}

// ReadState alone, outside any loading bracket: the reading flag lets the
// index that precedes the items survive until the items make the buttons.
TEST_F(KitStreaming, ReadStateKeepsTheIndexReadBeforeTheItems) {
    TForm* f = ShownForm();
    auto* src = new TKitOfficeRadioGroup(f);
    Items(src, {"Good", "Medium", "Very Good", "Excellent"});
    src->SetItemIndex(3);
    TMemoryStream stream;
    TWriter w(&stream);
    src->WriteState(&w);

    auto* dst = new TKitOfficeRadioGroup(f);
    dst->SetParent(f);
    stream.SetPosition(0);
    TReader r(&stream);
    dst->ReadState(&r);
    EXPECT_EQ(dst->GetItemIndex(), 3);
    EXPECT_EQ(dst->ButtonCount(), 4);
    EXPECT_FALSE(dst->IsReadingState());
}

} // namespace
} // namespace tess
