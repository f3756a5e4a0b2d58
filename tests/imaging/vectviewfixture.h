#pragma once
// A vector view on a shown form, with the library started around each test.

#include "imaging/library/startup.h"
#include "imaging/vector/rododuzvect.h"
#include "platform/classlib/forms.h"
#include "platform/window/windowtest.h"
#include "tests/platform/classlib_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

// A vector view driven by injected input on the manual clock: image point
// (X, Y) shown at 100 % is form point (X + DX, Y + DY). Tests log events in Log.
class VectInputFixture : public VectViewFixture {
protected:
    void SetUp() override {
        VectViewFixture::SetUp();
        Clock = std::make_unique<TManualClock>();
    }
    void TearDown() override {
        Clock.reset();
        VectViewFixture::TearDown();
    }
    // PlaceVect's view, shown, with DX and DY set for it.
    TRododUzVect* PlaceInputVect(int IW, int IH, double Color = -1) {
        V = PlaceVect(IW, IH, Color);
        Form = static_cast<TForm*>(V->GetParent());
        V->Update();
        Application->ProcessMessages();
        const TPoint a = V->ClientToScreen(TPoint{0, 0}), b = Form->ClientToScreen(TPoint{0, 0});
        DX = a.x - b.x + V->GetOffsetX(), DY = a.y - b.y + V->GetOffsetY();
        return V;
    }

    std::unique_ptr<TManualClock> Clock;
    TForm* Form = nullptr;
    TRododUzVect* V = nullptr;
    int DX = 0, DY = 0;
    std::string Log;
};

} // namespace tess::test
