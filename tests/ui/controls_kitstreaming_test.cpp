// A window with a panel and a radio group streamed out and back: the panel's
// stored full size, the group's items and index, and no group buttons in the stream.

#include "platform/classlib/streaming.h"
#include "platform/sys/lists.h"
#include "platform/sys/stream.h"
#include "tests/platform/classlib_fixture.h"
#include "ui/controls/kiteditbtn.h"
#include "ui/controls/kitofficeradiogroup.h"
#include "ui/controls/kitpanel.h"
#include "ui/controls/kitsmoothpanel.h"
#include "ui/controls/kittrackbar.h"
#include "ui/controls/packclasses.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tess {
namespace {

class KitStreaming : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        RegisterPackClasses(); // as the program's start-up does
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

// The start-up registers every class of the pack: a window stream naming one
// of them, with no values of its own, reads back as a component of that class.
TEST_F(KitStreaming, EveryRegisteredPackClassMakesItsNamesake) {
    auto name = [](TMemoryStream& S, const std::string& N) {
        uint8_t n[4] = {uint8_t(N.size()), 0, 0, 0};
        S.WriteBuffer(n, 4);
        if (!N.empty()) S.WriteBuffer(N.data(), int64_t(N.size()));
    };
    const std::vector<std::string> names = PackClassNames();
    EXPECT_GE(names.size(), 20u);
    for (const std::string& cls : names) {
        SCOPED_TRACE(cls);
        TMemoryStream stream;
        stream.WriteBuffer("TPF0", 4);
        for (const std::string& n : {std::string("TForm"), std::string("Holder"), std::string(), cls,
                                     std::string("Stored1"), std::string(), std::string(), std::string()})
            name(stream, n);
        stream.SetPosition(0);
        std::unique_ptr<TForm> in(new TForm(nullptr));
        ASSERT_NO_THROW(TReader(&stream).ReadRootComponent(in.get()));
        TComponent* c = in->FindComponent("Stored1");
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->ClassName(), cls);
        EXPECT_FALSE(c->HasState(csLoading));
    }
}

// A window stored with a track bar, a button edit and a smooth panel reads
// back through the start-up's registration alone.
TEST_F(KitStreaming, AWindowNamingPackControlsReadsBack) {
    TForm* out = ShownForm(400, 300);
    auto* bar = new kittrackbar::TKitTrackBar(out);
    bar->SetName("BrightnessBar");
    bar->SetBounds(7, 23, 148, 26);
    bar->SetParent(out);
    auto* edit = new kitedit::TKitEditBtn(out);
    edit->SetName("TIFFDir");
    edit->SetBounds(10, 60, 200, 21);
    edit->SetParent(out);
    auto* smooth = new TKitSmoothPanel(out);
    smooth->SetName("Smooth1");
    smooth->SetBounds(10, 100, 120, 80);
    smooth->SetParent(out);

    TMemoryStream stream;
    TWriter(&stream).WriteRootComponent(out);
    auto* in = new TForm(Application);
    stream.SetPosition(0);
    TReader(&stream).ReadRootComponent(in);
    auto* bar2 = dynamic_cast<kittrackbar::TKitTrackBar*>(in->FindComponent("BrightnessBar"));
    auto* edit2 = dynamic_cast<kitedit::TKitEditBtn*>(in->FindComponent("TIFFDir"));
    auto* smooth2 = dynamic_cast<TKitSmoothPanel*>(in->FindComponent("Smooth1"));
    ASSERT_NE(bar2, nullptr);
    ASSERT_NE(edit2, nullptr);
    ASSERT_NE(smooth2, nullptr);
    EXPECT_EQ(bar2->GetBoundsRect(), (TRect{7, 23, 155, 49}));
    EXPECT_EQ(edit2->GetParent(), in);
    EXPECT_EQ(smooth2->GetBoundsRect(), (TRect{10, 100, 130, 180}));
    // The edit's own button holder is made by the edit, not read as a stored child.
    EXPECT_EQ(in->GetComponentCount(), 3);
    EXPECT_NE(edit2->GetButtonHolder(), nullptr);
}

} // namespace
} // namespace tess
