#pragma once
// A vector view on a shown form, with the library started around each test.

#include "imaging/core/startup.h"
#include "imaging/vector/rododuzvect.h"
#include "platform/classlib/forms.h"
#include "tests/platform/classlib_fixture.h"

#include <gtest/gtest.h>

namespace tess::test {

class VectViewFixture : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        RDInitialize();
    }
    void TearDown() override {
        RDFinalize();
        ControlsTest::TearDown();
    }
    // A 200 x 160 view holding an IW x IH 24-bit image, filled with Color
    // unless it is negative.
    TRododUzVect* PlaceVect(int IW, int IH, double Color = -1) {
        TForm* f = ShownForm(240, 200);
        auto* v = new TRododUzVect(f);
        v->SetBounds(0, 0, 200, 160);
        v->SetParent(f);
        EXPECT_TRUE(v->GetRDBitmap()->Allocate(IW, IH, rd24RGB));
        if (Color >= 0) v->GetRDBitmap()->Fill(Color);
        return v;
    }
};

} // namespace tess::test
