// Objects drawn on a picture as it is made (the coverage first, then the
// colours on the ground, on one plane that becomes the picture's rows) give
// the bytes that sizing a picture, filling it and drawing on it give; where
// one plane cannot draw them so, nothing is drawn and the caller draws as before.
#include "imaging/core/bitmap.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/vector/rododuzvect.h"
#include "platform/sys/stream.h"
#include "tests/imaging/vectviewfixture.h"
#include "tests/support/drawingsamples.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tess {
namespace {

// Where two pictures differ, their alpha channels and rows' padding with them; empty when they do not.
std::string Difference(TRDBitmap& A, TRDBitmap& B) {
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight()) return "sizes differ";
    if (A.GetPixelFormat() != B.GetPixelFormat() || A.GetRowLen() != B.GetRowLen()) return "layouts differ";
    if (A.HasAlphaChannel() != B.HasAlphaChannel()) return "one has an alpha channel";
    for (int y = 0; y < A.GetHeight(); ++y) {
        if (std::memcmp(A.GetScanline(y), B.GetScanline(y), size_t(A.GetRowLen())) != 0)
            return "row " + std::to_string(y);
        if (A.HasAlphaChannel() && std::memcmp(A.GetAlphaChannel()->GetScanline(y), B.GetAlphaChannel()->GetScanline(y),
                                               size_t(A.GetWidth())) != 0)
            return "alpha row " + std::to_string(y);
    }
    if (A.HasAlphaChannel() && A.GetAlphaChannel()->FullFlag != B.GetAlphaChannel()->FullFlag) return "full flags";
    return {};
}

TRDVectObject Shape(TRDVectKind Kind, int X1, int Y1, int X2, int Y2, TColor Pen) {
    TRDVectObject o;
    o.Kind = Kind;
    o.X1 = X1, o.Y1 = Y1, o.X2 = X2, o.Y2 = Y2;
    o.PenColor = Pen;
    return o;
}

// Strokes of every style, a hatched fill and a label, over W x H.
std::vector<TRDVectObject> Strokes(int W, int H) {
    std::vector<TRDVectObject> v;
    TRDVectObject arc = Shape(vokArc, 3, 4, W / 2, H / 2, 0x2060C0);
    arc.ArcStart = 0.2, arc.ArcEnd = 3.5, arc.PenWidth = 2;
    v.push_back(arc);
    TRDVectObject poly = Shape(vokPolyline, 0, 0, W - 1, H - 1, 0x10A040);
    for (int k = 0; k < 300; ++k) poly.PolyPoints.push_back(TPoint{k, 150 + (k * 37) % 120 - (k % 7) * 9});
    poly.PolyFrame = TRect{0, 0, 299, 299};
    poly.PenStyle = psDash;
    v.push_back(poly);
    TRDVectObject ellipse = Shape(vokEllipse, W / 4, H / 5, W - 2, H - 3, 0x802020);
    ellipse.PenStyle = psDot, ellipse.BrushStyle = bsClear;
    v.push_back(ellipse);
    TRDVectObject box = Shape(vokBox, W / 3, H / 3, 2 * W / 3, 2 * H / 3, 0);
    box.BrushStyle = bsDiagCross, box.BrushColor = 0x3030F0, box.PenWidth = 3;
    v.push_back(box);
    TRDVectObject label = Shape(vokText, 2, H - 24, W - 1, H - 2, 0x202020);
    label.Text = "a label at the bottom", label.LogFont = test::drawings::FontOf(14), label.BrushStyle = bsClear;
    v.push_back(label);
    // Reaching out of the picture on the far side.
    v.push_back(Shape(vokLine, W / 2, H / 2, W + 40, H + 30, 0x00A0A0));
    return v;
}

// Objects drawn through the work planes: a shadow, a highlight, translucent text.
std::vector<TRDVectObject> Layered(int W, int H) {
    std::vector<TRDVectObject> v = Strokes(W, H);
    TRDVectObject shadowed = Shape(vokBox, 10, 12, W / 2, H / 2, 0x204080);
    shadowed.BrushStyle = bsSolid, shadowed.BrushColor = 0x80C0F0;
    shadowed.SoftShadow.Enabled = 1, shadowed.SoftShadow.Radius = 5, shadowed.SoftShadow.ShadowX = 6;
    shadowed.SoftShadow.ShadowY = 4, shadowed.SoftShadow.Intensity = 70;
    v.push_back(shadowed);
    TRDVectObject highlight = Shape(vokBox, W / 4, H / 4, W - 5, H / 2, 0);
    highlight.Highlight = 1, highlight.BrushStyle = bsSolid, highlight.BrushColor = 0x00FFFF;
    v.push_back(highlight);
    TRDVectObject caption = Shape(vokText, 5, H / 3, W - 5, H / 3 + 40, 0xA02020);
    caption.Text = "translucent", caption.LogFont = test::drawings::FontOf(30);
    caption.BrushStyle = bsClear, caption.Transparency = 120;
    v.push_back(caption);
    return v;
}

class DrawOnGround : public test::VectViewFixture {
protected:
    // A view of the load's kind (no class bitmap, no undo) holding Objects.
    std::unique_ptr<TRododUzVect> Holding(const std::vector<TRDVectObject>& Objects) {
        auto v = std::make_unique<TRododUzVect>(nullptr);
        v->SetLegacyBitmap(false);
        for (const TRDVectObject& o : Objects) v->AddObjectRecord(o);
        return v;
    }
    // What a picture of W x H, white and transparent, becomes with Objects drawn on it.
    void Expected(const std::vector<TRDVectObject>& Objects, int W, int H, TRDBitmap& Out) {
        std::unique_ptr<TRododUzVect> v = Holding(Objects);
        ASSERT_TRUE(Out.Allocate(W, H, rd24RGB));
        Out.Fill(double(0xFFFFFF));
        Out.GetAlphaChannel()->Fill(0);
        Out.GetAlphaChannel()->FullFlag = false;
        v->DrawObjectsToBitmap(&Out, true, kVectAll);
    }
};

TEST_F(DrawOnGround, GivesTheBytesOfAPictureFilledAndDrawnOn) {
    const struct {
        const char* Name;
        int W, H;
        std::function<std::vector<TRDVectObject>(int, int)> Objects;
    } rows[] = {
        // Rows with padding, in a block of the heap's.
        {"strokes, small and odd", 97, 61, Strokes},
        {"layered, small and odd", 131, 87, Layered},
        // Blocks of their own mapping.
        {"strokes, large", 1100, 1000, Strokes},
        {"layered, large", 1021, 1203, Layered},
        {"nothing", 300, 200, [](int, int) { return std::vector<TRDVectObject>{}; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TRDBitmap expected;
        Expected(row.Objects(row.W, row.H), row.W, row.H, expected);
        std::unique_ptr<TRododUzVect> v = Holding(row.Objects(row.W, row.H));
        // What the view held before goes.
        ASSERT_TRUE(v->GetRDBitmap()->Allocate(5, 7, rd24RGB));
        ASSERT_TRUE(v->DrawObjectsOnGround(row.W, row.H, clWhite, true));
        EXPECT_EQ(Difference(*v->GetRDBitmap(), expected), "");
    }
}

TEST_F(DrawOnGround, DrawsNothingWhereOnePlaneCannotDrawAsTheViewDraws) {
    constexpr int kW = 120, kH = 90;
    const struct {
        const char* Name;
        std::function<void(TRododUzVect&)> Set;
    } rows[] = {
        {"hidden objects", [](TRododUzVect& V) { V.HideObjects = true; }},
        {"a hook before each object",
         [](TRododUzVect& V) { V.OnBeforeDrawObject = [](TObject*, int, TBitmap*, TRect, bool, bool&) {}; }},
        {"a hook after each object",
         [](TRododUzVect& V) { V.OnAfterDrawObject = [](TObject*, int, TBitmap*, TRect, bool, bool&) {}; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        std::unique_ptr<TRododUzVect> v = Holding(Strokes(kW, kH));
        ASSERT_TRUE(v->GetRDBitmap()->Allocate(5, 7, rd24RGB));
        row.Set(*v);
        EXPECT_FALSE(v->DrawObjectsOnGround(kW, kH, clWhite, true));
        EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 5) << "the picture as it was";
    }
    // A picture too large for one plane, and one of no pixels.
    std::unique_ptr<TRododUzVect> v = Holding(Strokes(kW, kH));
    EXPECT_FALSE(v->DrawObjectsOnGround(5000, 4000, clWhite, true));
    EXPECT_FALSE(v->DrawObjectsOnGround(0, 10, clWhite, true));
}

// An objects file loaded with no view to hold its objects is drawn on its
// picture as it is made: the same bytes as the view's own drawing, and
// without an alpha channel where none can be made.
TEST_F(DrawOnGround, AnObjectsFileLoadsAsTheViewDrawsIt) {
    const std::vector<TRDVectObject> objects = Layered(233, 171);
    // The objects' farthest corner sizes the picture.
    int kW = 0, kH = 0;
    for (const TRDVectObject& o : objects)
        kW = std::max({kW, o.X1 + 1, o.X2 + 1}), kH = std::max({kH, o.Y1 + 1, o.Y2 + 1});
    test::TempDir dir;
    const std::string path = dir / "drawing.rdv";
    {
        std::unique_ptr<TRododUzVect> v = Holding(objects);
        TFileStream out(path, fmCreate);
        v->SaveToStreamRDV(&out);
    }
    for (const bool alpha : {true, false}) {
        SCOPED_TRACE(alpha);
        TRDBitmap::RefuseAlphaChannels(!alpha);
        TRDBitmap expected;
        Expected(objects, kW, kH, expected);
        TRododUzIO io(nullptr);
        io.LoadFromFile(test::Wide(path));
        TRDBitmap::RefuseAlphaChannels(false);
        ASSERT_FALSE(io.Aborting) << io.GetObjectsFailReason();
        EXPECT_EQ(io.GetRDBitmap()->HasAlphaChannel(), alpha);
        EXPECT_EQ(Difference(*io.GetRDBitmap(), expected), "");
    }
}

} // namespace
} // namespace tess
