#include "imaging/view/viewcursors.h"

#include "imaging/view/rododuzview.h"
#include "platform/classlib/forms.h"
#include "platform/window/windowinternal.h"
#include "tests/platform/classlib_fixture.h"

#include <set>

using namespace tess;

namespace {

class ViewCursorsTest : public test::ControlsTest {};

TEST_F(ViewCursorsTest, EveryViewLoadsThirtySevenCursorsWithSharedResources) {
    TForm* f = ShownForm();
    new TRododUzView(f);
    std::set<HCURSOR> distinct;
    for (const auto& e : RDViewCursorTable) {
        SCOPED_TRACE(e.Index);
        HCURSOR c = Screen->GetCursors(e.Index);
        ASSERT_NE(c, nullptr);
        distinct.insert(c);
    }
    EXPECT_EQ(Screen->GetCursors(1796), Screen->GetCursors(1795));
    EXPECT_EQ(Screen->GetCursors(1806), Screen->GetCursors(1805));
    EXPECT_EQ(distinct.size(), 35u);
}

TEST_F(ViewCursorsTest, HotSpotsSitOnTheInk) {
    RDRegisterViewCursorResources();
    struct Case {
        const char* Name;
        int HotX, HotY;
    } cases[] = {{"CROCE", 15, 15}, {"ZOOMPIU", 12, 12}, {"PENNA", 3, 28}, {"MOVE", 15, 15}, {"CROCE1", 15, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        wnd::TCursorInfo i;
        ASSERT_TRUE(wnd::GetCursorInfo(LoadCursor(nullptr, c.Name), i));
        EXPECT_EQ(i.Width, 32);
        EXPECT_EQ(i.HotX, c.HotX);
        EXPECT_EQ(i.HotY, c.HotY);
        EXPECT_EQ(i.Pixels[size_t(i.HotY * i.Width + i.HotX)], 1) << "black under the hot spot";
        // A white ring keeps the black ink visible on a dark image.
        int white = 0;
        for (uint8_t p : i.Pixels) white += p == 2;
        EXPECT_GT(white, 0);
    }
}

TEST_F(ViewCursorsTest, ShiftSwapsTheCrossOnlyForAViewWithAnOwner) {
    TForm* f = ShownForm();
    auto* v = new TRododUzView(f);
    v->SetParent(f);
    EXPECT_EQ(v->GetShownCursor(), crRDCross);
    v->SetTempCursor(crRDCrossAdd);
    EXPECT_EQ(v->GetShownCursor(), crRDCrossAdd);
    EXPECT_EQ(v->GetStoredCursor(), crRDCross);
    v->RestoreCursor();
    EXPECT_EQ(v->GetShownCursor(), crRDCross);
    TRododUzView loose(nullptr);
    loose.SetTempCursor(crRDHand);
    EXPECT_EQ(loose.GetShownCursor(), crRDCross);
    loose.SetCursor(crRDHand);
    EXPECT_EQ(loose.GetShownCursor(), crRDHand);
}

} // namespace
