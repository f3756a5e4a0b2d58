// An objects file whose one opaque bitmap object covers its whole picture at
// its own size becomes that picture without being drawn onto a second one;
// every near miss (translucent, framed, moved, stretched, with its own alpha,
// with another object) is drawn. Either way the plain image is what drawing
// the objects gives.
#include "imaging/core/bitmap.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/vector/rododuzvect.h"
#include "platform/sys/stream.h"
#include "tests/imaging/vectviewfixture.h"
#include "tests/support/repeatshapes.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace tess {
namespace {

constexpr int kW = 64, kH = 48;

// A picture of W x H whose every pixel differs from its neighbours.
void Paint(TRDBitmap& B, int W, int H) {
    ASSERT_TRUE(B.Allocate(W, H, rd24RGB));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) B.SetPixel24(x, y, TRGB{uint8_t(x * 4), uint8_t(y * 5), uint8_t((x * y) % 251)});
}

// Where two pictures differ, with their alpha channels; empty when they do not.
std::string Difference(TRDBitmap* A, TRDBitmap* B) {
    if (A->GetWidth() != B->GetWidth() || A->GetHeight() != B->GetHeight()) return "sizes differ";
    if (A->HasAlphaChannel() != B->HasAlphaChannel()) return "one has an alpha channel";
    for (int y = 0; y < A->GetHeight(); ++y)
        for (int x = 0; x < A->GetWidth(); ++x) {
            const TRGB a = A->GetPixel24(x, y), b = B->GetPixel24(x, y);
            if (a.R != b.R || a.G != b.G || a.B != b.B) return "pixel " + std::to_string(x) + "," + std::to_string(y);
            if (A->HasAlphaChannel() && A->GetAlphaChannel()->GetPixel8(x, y) != B->GetAlphaChannel()->GetPixel8(x, y))
                return "alpha " + std::to_string(x) + "," + std::to_string(y);
        }
    return {};
}

class CoveringBitmap : public test::VectViewFixture {
protected:
    test::TempDir Dir;
};

TEST_F(CoveringBitmap, BecomesThePictureAndEveryNearMissIsDrawnAlike) {
    const struct {
        const char* Name;
        bool Covers;
        int PictureW, PictureH;
        std::function<void(TRDVectObject&)> Change;
        bool OwnAlpha = false, Another = false;
    } rows[] = {
        {"covers", true, kW, kH, [](TRDVectObject&) {}},
        {"translucent", false, kW, kH, [](TRDVectObject& O) { O.Transparency = 128; }},
        {"framed", false, kW, kH,
         [](TRDVectObject& O) {
             O.BitmapBorder = 1;
             O.PenWidth = 3;
         }},
        {"moved", false, kW, kH,
         [](TRDVectObject& O) {
             O.X1 += 1, O.X2 += 1;
             O.Y1 += 2, O.Y2 += 2;
         }},
        {"stretched", false, kW / 2, kH / 2, [](TRDVectObject&) {}},
        {"given from its far corner", true, kW, kH,
         [](TRDVectObject& O) {
             std::swap(O.X1, O.X2);
             std::swap(O.Y1, O.Y2);
         }},
        {"with its own alpha", false, kW, kH, [](TRDVectObject&) {}, true},
        {"with another object", false, kW, kH, [](TRDVectObject&) {}, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string file = Dir / (std::string(row.Name) + ".rdv");
        {
            TRododUzVect* v = PlaceVect(kW, kH, double(0xFFFFFF));
            TRDBitmap picture;
            Paint(picture, row.PictureW, row.PictureH);
            if (row.OwnAlpha) {
                TRDBitmap* a = picture.GetAlphaChannel();
                for (int y = 0; y < row.PictureH; ++y)
                    for (int x = 0; x < row.PictureW; ++x) a->SetPixel8(x, y, uint8_t(x % 2 ? 255 : 90));
            }
            TRDVectObject o = test::shapes::BitmapObject(-1, kW);
            o.Y2 = kH - 1;
            row.Change(o);
            v->SetObjBitmap(v->AddObjectRecord(o), &picture);
            if (row.Another) {
                TRDVectObject box = test::shapes::BitmapObject(-1, 8);
                box.Kind = vokBox, box.BrushStyle = bsSolid, box.BrushColor = box.PenColor = 0x0000FF;
                v->AddObjectRecord(box);
            }
            TFileStream out(file, fmCreate);
            v->SaveToStreamRDV(&out);
            delete v;
        }
        // The objects drawn on the white transparent picture a view sizes for them.
        TRododUzVect* drawn = PlaceVect(1, 1);
        drawn->GetIO()->LoadFromFile(test::Wide(file));
        ASSERT_FALSE(drawn->GetIO()->Aborting) << drawn->GetIO()->GetObjectsFailReason();
        TRDBitmap* expected = drawn->GetRDBitmap();
        EXPECT_EQ(drawn->CoveringBitmap(expected->GetWidth(), expected->GetHeight(), true) != nullptr, row.Covers);
        drawn->DrawObjectsToBitmap(expected, true, kVectAll);

        TRododUzIO io(nullptr);
        io.LoadFromFile(test::Wide(file));
        ASSERT_FALSE(io.Aborting) << io.GetObjectsFailReason();
        EXPECT_EQ(Difference(io.GetRDBitmap(), expected), "");
        if (row.Covers) {
            TRDBitmap picture;
            Paint(picture, kW, kH);
            ASSERT_TRUE(io.GetRDBitmap()->HasAlphaChannel());
            picture.GetAlphaChannel()->Fill(255);
            EXPECT_EQ(Difference(io.GetRDBitmap(), &picture), "") << "the bitmap's own pixels, all shown";
        }
    }
}

} // namespace
} // namespace tess
