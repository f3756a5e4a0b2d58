#pragma once
// A vector view on a shown form, with the library started around each test.

#include "imaging/library/startup.h"
#include "imaging/vector/rododuzvect.h"
#include "platform/classlib/forms.h"
#include "platform/sys/stream.h"
#include "platform/window/windowtest.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/support/repeatshapes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    // A W x H view on a shown form with room around it.
    TRododUzVect* PlaceVectView(int W, int H) { return PlaceShown<TRododUzVect>(W, H); }
    // A 200 x 160 view holding an IW x IH 24-bit image, filled with Color
    // unless it is negative.
    TRododUzVect* PlaceVect(int IW, int IH, double Color = -1) {
        TRododUzVect* v = PlaceVectView(200, 160);
        EXPECT_TRUE(v->GetRDBitmap()->Allocate(IW, IH, rd24RGB));
        if (Color >= 0) v->GetRDBitmap()->Fill(Color);
        return v;
    }
    // An objects file, as the view writes it, of Count bitmap objects of
    // Side x Side pictures: white, each with a black box of its own, the
    // I-th at rows Unit (2 I + 1) to Unit (2 I + 4), columns Unit (3 I + 1)
    // to Unit (3 I + 6).
    std::vector<uint8_t> BitmapObjectsFile(int Count, int Side, int Unit) {
        TRododUzVect* v = PlaceVect(Side, Side, double(0xFFFFFF));
        for (int i = 0; i < Count; ++i) {
            TRDBitmap drawing(Side, Side, rd24RGB);
            drawing.Fill(double(0xFFFFFF));
            for (int y = Unit * (2 * i + 1); y < Unit * (2 * i + 4); ++y)
                for (int x = Unit * (3 * i + 1); x < Unit * (3 * i + 6); ++x) drawing.SetPixel24(x, y, TRGB{});
            v->SetObjBitmap(v->AddObjectRecord(shapes::BitmapObject(-1, Side)), &drawing);
        }
        TMemoryStream s;
        v->SaveToStreamRDV(&s);
        const auto* p = static_cast<const uint8_t*>(s.GetMemory());
        std::vector<uint8_t> file(p, p + s.GetSize());
        delete v;
        return file;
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
