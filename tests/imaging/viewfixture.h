#pragma once
// Image views on a shown form, for the view's headless tests.

#include "imaging/view/rododuzview.h"
#include "platform/classlib/forms.h"
#include "tests/platform/classlib_fixture.h"

#include <gtest/gtest.h>

namespace tess::test {

class ViewFixture : public ControlsTest {
protected:
    // A W x H view on a shown form with room around it.
    TRododUzView* PlaceView(int W, int H) { return PlaceShown<TRododUzView>(W, H); }
    // A W x H view holding a fresh IW x IH 24-bit image, for the caller to fill.
    TRododUzView* PlaceImageView(int IW, int IH, int W = 200, int H = 160) {
        TRododUzView* v = PlaceView(W, H);
        EXPECT_TRUE(v->GetRDBitmap()->Allocate(IW, IH, rd24RGB));
        return v;
    }
};

} // namespace tess::test
