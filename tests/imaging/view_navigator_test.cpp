#include "imaging/view/rododuzview.h"

#include "platform/classlib/forms.h"
#include "tests/platform/classlib_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>

using namespace tess;

namespace {

class NavigatorTest : public test::ControlsTest {
protected:
    void SetUp() override {
        test::ControlsTest::SetUp();
        form = ShownForm(400, 200);
        main = new TRododUzView(form);
        main->SetBounds(0, 0, 200, 160);
        main->SetParent(form);
        EXPECT_TRUE(main->GetRDBitmap()->Allocate(400, 300, rd24RGB));
        main->Update();
        nav = new TRododUzView(form);
        nav->SetBounds(210, 0, 100, 80);
        nav->SetParent(form);
    }
    // The image area the main view shows: what the frame must cover.
    TRect Shown() {
        return TRect{main->ClientToBitmapX(main->GetOffsetX()), main->ClientToBitmapY(main->GetOffsetY()),
                     main->ClientToBitmapX(main->GetOffsetX() + main->GetExtentX()),
                     main->ClientToBitmapY(main->GetOffsetY() + main->GetExtentY())};
    }
    void ExpectFrameOnShownArea() {
        const TRect r = Shown();
        ASSERT_GT(r.right - r.left, 0);
        ASSERT_GT(r.bottom - r.top, 0);
        const TRDSelectionPolygon& f = nav->GetSelectionPolygon();
        EXPECT_EQ(f.X1, r.left);
        EXPECT_EQ(f.Y1, r.top);
        EXPECT_EQ(f.X2 - f.X1, r.right - r.left);
        EXPECT_EQ(f.Y2 - f.Y1, r.bottom - r.top);
    }

    TForm* form = nullptr;
    TRododUzView* main = nullptr;
    TRododUzView* nav = nullptr;
};

TEST_F(NavigatorTest, ShowsTheSameImageWithAFrameThatFollowsTheView) {
    main->SetZoom(200);
    main->SetNavigator(nav, 0);
    EXPECT_TRUE(nav->IsNavigator);
    EXPECT_TRUE(nav->AutoFit);
    EXPECT_EQ(nav->GetRDBitmap(), main->GetRDBitmap()) << "one image object, no copy";
    ExpectFrameOnShownArea();

    main->SetViewXY(120, 90);
    ExpectFrameOnShownArea();
    main->SetZoom(300);
    ExpectFrameOnShownArea();
}

TEST_F(NavigatorTest, MovingTheFrameScrollsByEachAxisOwnZoom) {
    main->SetNavigator(nav, 0);
    struct Case {
        double ZX, ZY;
    } cases[] = {{200, 200}, {200, 300}, {150, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ZX << "x" << c.ZY);
        main->SetZoomX(c.ZX);
        main->SetZoomY(c.ZY);
        // The frame dragged to image pixel (30, 20).
        nav->Select(30, 20, 60, 40, 0);
        ASSERT_TRUE(nav->OnSelectionChanging);
        nav->OnSelectionChanging(nav);
        EXPECT_EQ(main->GetViewX(), int(std::nearbyint(30 * c.ZX / 100)));
        EXPECT_EQ(main->GetViewY(), int(std::nearbyint(20 * c.ZY / 100)));
        EXPECT_EQ(main->ClientToBitmapY(main->GetOffsetY()), 20) << "the view starts at the frame's top row";
    }
}

TEST_F(NavigatorTest, TheNavigatorNeverKeepsAnImageTheViewLetGo) {
    main->SetNavigator(nav, 0);
    main->LayersAdd();
    EXPECT_EQ(nav->GetRDBitmap(), main->GetRDBitmap()) << "follows the current layer";
    main->LayersRemove(1);
    EXPECT_EQ(nav->GetRDBitmap(), main->GetRDBitmap());
    main->LayersAdd();
    main->LayersClear();
    EXPECT_EQ(nav->GetRDBitmap(), main->GetRDBitmap());
    nav->Update();

    // Unlinked, it keeps an empty image of its own.
    TRDBitmap* shown = main->GetRDBitmap();
    main->SetNavigator(nullptr, 0);
    EXPECT_FALSE(nav->IsNavigator);
    EXPECT_NE(nav->GetRDBitmap(), shown);
    EXPECT_TRUE(nav->IsEmpty());
    EXPECT_FALSE(nav->OnSelectionChanging);
    EXPECT_EQ(shown->GetWidth(), 400);

    // Either view may go first.
    main->SetNavigator(nav, 0);
    delete main;
    EXPECT_FALSE(nav->IsNavigator);
    EXPECT_TRUE(nav->IsEmpty());
    nav->Update();

    main = new TRododUzView(form);
    EXPECT_TRUE(main->GetRDBitmap()->Allocate(50, 40, rd24RGB));
    main->SetNavigator(nav, 0);
    delete nav;
    EXPECT_EQ(main->GetNavigator(), nullptr);
    main->SetZoom(300);
    EXPECT_EQ(main->GetRDBitmap()->GetWidth(), 50);
}

TEST_F(NavigatorTest, WheelZoomsTheMainView) {
    main->SetZoom(100);
    main->SetNavigator(nav, 1);
    nav->MouseWheelParams.Variation = 0;
    nav->MouseWheelParams.Amount = 10;
    nav->MouseWheelParams.InvertDirection = false;
    nav->MouseWheelParams.ZoomAtMousePosition = false;
    bool handled = false;
    ASSERT_TRUE(nav->OnMouseWheel);
    nav->OnMouseWheel(nav, TShiftState(), 120, TPoint{5, 5}, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(main->GetZoomX(), 90);
    nav->OnMouseWheel(nav, TShiftState(), -120, TPoint{5, 5}, handled);
    EXPECT_EQ(main->GetZoomX(), 100);
}

// The navigator refits its own image after a general Update of the main
// view only: a zoom, a scroll or a change of layout leaves its fit alone.
TEST_F(NavigatorTest, TheNavigatorRefitsOnlyAfterAGeneralUpdate) {
    main->SetNavigator(nav, 0);
    int refits = 0;
    nav->OnViewChanging = [&](TObject*, int Change, double) { refits += Change == 2; };
    main->Update();
    EXPECT_GT(refits, 0);
    for (auto change : std::initializer_list<std::function<void()>>{[&] { main->SetCenter(!main->GetCenter()); },
                                                                    [&] { main->SetZoom(300); },
                                                                    [&] { main->SetBackground(clGray); }}) {
        refits = 0;
        change();
        EXPECT_EQ(refits, 0);
    }
}

} // namespace
