#include "imaging/view/viewbase.h"

#include "platform/sys/exception.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"
#include "tests/platform/classlib_fixture.h"

using namespace tess;

namespace {

class ViewBaseTest : public test::ControlsTest {
protected:
    TRDView* NewView() {
        TForm* f = ShownForm();
        auto* v = new TRDView(f);
        v->SetBounds(0, 0, 104, 104);
        v->SetParent(f);
        Application->ProcessMessages();
        return v;
    }
};

TEST_F(ViewBaseTest, BorderFollowsStyleAndCtl3DAndRecreatesOnlyOnChange) {
    TRDView* v = NewView();
    auto ex = [&] { return GetWindowLongPtr(v->GetHandle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE; };
    auto line = [&] { return GetWindowLongPtr(v->GetHandle(), GWL_STYLE) & WS_BORDER; };
    EXPECT_TRUE(ex());
    EXPECT_EQ(v->GetClientWidth(), 100);
    HWND before = v->GetHandle();
    v->SetBorderStyle(TBorderStyle::bsSingle);
    v->SetCtl3D(true);
    EXPECT_EQ(v->GetHandle(), before) << "unchanged values keep the window";
    v->SetCtl3D(false);
    EXPECT_FALSE(ex());
    EXPECT_TRUE(line());
    EXPECT_EQ(v->GetClientWidth(), 102);
    v->SetBorderStyle(TBorderStyle::bsNone);
    EXPECT_FALSE(ex());
    EXPECT_FALSE(line());
    EXPECT_EQ(v->GetClientWidth(), 104);
}

TEST_F(ViewBaseTest, ResolutionZeroIsIgnoredAndAbstractSlotsRaise) {
    TRDView* v = NewView();
    v->SetDPI(300, 200);
    v->SetDPIX(0);
    EXPECT_EQ(v->GetDPIX(), 300);
    EXPECT_EQ(v->GetDPIY(), 200);
    EXPECT_EQ(v->GetRDBitmap(), nullptr);
    EXPECT_THROW(v->LockPaint(), EAbstractError);
    EXPECT_THROW(v->HasAlphaChannel(), EAbstractError);
}

TEST_F(ViewBaseTest, MouseEnterAndLeaveFire) {
    TRDView* v = NewView();
    int enter = 0, leave = 0;
    v->OnMouseEnter = [&](TObject*) { ++enter; };
    v->OnMouseLeave = [&](TObject*) { ++leave; };
    v->Perform(CM_MOUSEENTER);
    v->Perform(CM_MOUSELEAVE);
    EXPECT_EQ(enter, 1);
    EXPECT_EQ(leave, 1);
}

TEST_F(ViewBaseTest, AListenerAddedDuringTheWalkWaitsForTheNext) {
    TRDView* v = NewView();
    int late = 0, calls = 0;
    v->AddBitmapChangeEvent([&](TObject*, bool) {
        ++calls;
        if (calls == 1) v->AddBitmapChangeEvent([&](TObject*, bool) { ++late; });
    });
    v->CallBitmapChangeEvents();
    EXPECT_EQ(late, 0);
    v->CallBitmapChangeEvents();
    EXPECT_EQ(late, 1);
    // A listener that registers again while the view goes cannot keep it alive.
    int bye = 0;
    v->AddBitmapChangeEvent([&](TObject*, bool D) {
        bye += D;
        if (D) v->AddBitmapChangeEvent([&](TObject*, bool) { ++bye; });
    });
    delete v;
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(bye, 1);
}

} // namespace
