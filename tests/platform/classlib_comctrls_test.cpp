#include "platform/classlib/comctrls.h"

#include "tests/platform/classlib_fixture.h"

#include <vector>

using namespace tess;

namespace {

class TrackBarTest : public test::ControlsTest {
protected:
    TTrackBar* NewBar(TForm* F) {
        auto* tb = new TTrackBar(F);
        tb->SetBounds(10, 10, 200, 45);
        tb->SetParent(F);
        tb->OnChange = [this](TObject*) { ++changes; };
        return tb;
    }
    int changes = 0;
};

TEST_F(TrackBarTest, PositionClampingAndOnChangeCount) {
    TForm* f = ShownForm();
    TTrackBar* tb = NewBar(f);
    tb->SetMin(-5);
    tb->SetMax(20);
    EXPECT_EQ(changes, 0);
    struct Case {
        int set, expect, changes;
    } cases[] = {{3, 3, 1}, {3, 3, 1}, {99, 20, 2}, {-99, -5, 3}, {-5, -5, 3}};
    for (auto c : cases) {
        tb->SetPosition(c.set);
        EXPECT_EQ(tb->GetPosition(), c.expect) << c.set;
        EXPECT_EQ(changes, c.changes) << c.set;
    }
    tb->SetPosition(15);
    tb->SetMax(10); // narrowing the range pulls the position in, and says so
    EXPECT_EQ(tb->GetPosition(), 10);
    EXPECT_EQ(changes, 5);
}

TEST_F(TrackBarTest, KeysMoveByLineAndPage) {
    TForm* f = ShownForm();
    TTrackBar* tb = NewBar(f);
    tb->SetMax(20);
    tb->SetPageSize(5);
    tb->SetFocus();
    struct Case {
        int vk, expect;
    } cases[] = {{VK_RIGHT, 1}, {VK_DOWN, 2}, {VK_NEXT, 7}, {VK_LEFT, 6},  {VK_UP, 5},
                 {VK_PRIOR, 0}, {VK_LEFT, 0}, {VK_END, 20}, {VK_NEXT, 20}, {VK_HOME, 0}};
    for (auto c : cases) {
        Key(c.vk);
        EXPECT_EQ(tb->GetPosition(), c.expect) << c.vk;
    }
    EXPECT_EQ(changes, 8);
}

TEST_F(TrackBarTest, ThumbDragAndClicksBesideIt) {
    TManualClock clock;
    TForm* f = ShownForm();
    TTrackBar* tb = NewBar(f);
    tb->SetMax(10);
    tb->SetPageSize(2);
    // Dragging the thumb to where value 7 sits.
    TRect t = tb->GetThumbRect();
    int y = 10 + (t.top + t.bottom) / 2;
    Drag(f, {10 + (t.left + t.right) / 2, y}, {10 + tb->ValueToCoord(7), y});
    EXPECT_EQ(tb->GetPosition(), 7);
    // A click left of the thumb pages toward it, once per press without the hold.
    HWND top = f->GetHandle();
    InjectMouseButton(top, 10 + tb->ValueToCoord(1), y, 0, true);
    InjectMouseButton(top, 10 + tb->ValueToCoord(1), y, 0, false);
    Application->ProcessMessages();
    EXPECT_EQ(tb->GetPosition(), 5);
    // Held: repeats until the thumb reaches the pointer.
    InjectMouseButton(top, 10 + tb->ValueToCoord(1), y, 0, true);
    Application->ProcessMessages();
    for (int i = 0; i < 10; ++i) {
        clock.Advance(400);
        Application->ProcessMessages();
    }
    InjectMouseButton(top, 10 + tb->ValueToCoord(1), y, 0, false);
    Application->ProcessMessages();
    EXPECT_EQ(tb->GetPosition(), 1);
}

TEST_F(TrackBarTest, TicksAndOrientation) {
    TForm* f = ShownForm();
    TTrackBar* tb = NewBar(f);
    tb->SetMax(10);
    tb->SetFrequency(4);
    EXPECT_EQ(tb->TickValues(), (std::vector<int>{0, 4, 8, 10}));
    tb->SetTickStyle(TTickStyle::tsManual);
    tb->SetTick(3);
    tb->SetTick(3);
    tb->SetTick(11); // outside: ignored
    EXPECT_EQ(tb->TickValues(), (std::vector<int>{0, 3, 10}));
    tb->SetTickStyle(TTickStyle::tsNone);
    EXPECT_TRUE(tb->TickValues().empty());
    tb->SetOrientation(TTrackBarOrientation::trVertical);
    EXPECT_EQ(tb->GetWidth(), 45);
    EXPECT_EQ(tb->GetHeight(), 200);
    EXPECT_LT(tb->ValueToCoord(0), tb->ValueToCoord(10));
    TRect t = tb->GetThumbRect();
    EXPECT_GT(t.bottom - t.top, 0);
    EXPECT_LT(t.bottom - t.top, t.right - t.left) << "a vertical thumb lies across the bar";
}

} // namespace
