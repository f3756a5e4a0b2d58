// Undo entries of the vector view are its own state read back: restored whole,
// whatever a file of the same bytes would be allowed.

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/proc/rododuzproc.h"
#include "imaging/vector/rododuzvect.h"
#include "tests/imaging/vectviewfixture.h"
#include "tests/support/repeatshapes.h"
#include "tests/support/sizebombs.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

// White, with a black box of 40 x 40 at a place of its own for each Tag.
void WhiteWithBox(TRDBitmap* B, int Tag) {
    B->Fill(double(0xFFFFFF));
    const int x0 = (Tag * 37) % (B->GetWidth() - 40), y0 = (Tag * 53) % (B->GetHeight() - 40);
    for (int y = y0; y < y0 + 40; ++y)
        for (int x = x0; x < x0 + 40; ++x) B->SetPixel24(x, y, TRGB{});
}

bool HasBox(TRDBitmap* B, int Tag) {
    const int x0 = (Tag * 37) % (B->GetWidth() - 40), y0 = (Tag * 53) % (B->GetHeight() - 40);
    const TRGB in = B->GetPixel24(x0 + 20, y0 + 20), out = B->GetPixel24(x0 > 0 ? x0 - 1 : x0 + 41, y0);
    return in.R == 0 && in.G == 0 && in.B == 0 && out.R == 255;
}

class VectUndoTest : public test::VectViewFixture {};

// An objects-and-layers entry of 20 layers of 1000 x 1000 comes back whole
// after the layers are cleared, past a data floor (lowered, as a larger set
// stands to the real one) that refuses the same bytes as a file.
TEST_F(VectUndoTest, AnObjectsAndLayersEntryRestoresEveryLayer) {
    const int count = 20, side = 1000;
    TRododUzVect* v = PlaceVect(side, side);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            v->LayersAdd();
            ASSERT_TRUE(v->GetRDBitmap()->Allocate(side, side, rd24RGB));
        }
        WhiteWithBox(v->GetRDBitmap(), i);
    }
    v->SetLayersCurrent(0);
    TRododUzProc* proc = v->GetProc();
    proc->SaveUndo(rduObjectsAndLayers);
    v->LayersClear();
    ASSERT_EQ(v->LayersCount(), 1);

    test::bombs::DataFloorScope floor(int64_t(side) * side * 4);
    proc->Undo(false);
    ASSERT_EQ(v->LayersCount(), count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(v->GetLayerBitmap(i)->GetWidth(), side);
        EXPECT_TRUE(HasBox(v->GetLayerBitmap(i), i));
    }
}

// An objects entry of five bitmap objects of 2000 x 2000 drawings comes back
// whole after every object is removed.
TEST_F(VectUndoTest, AnObjectsEntryRestoresEveryBitmapObject) {
    const int count = 5, side = 2000;
    TRododUzVect* v = PlaceVect(side, side, double(0xFFFFFF));
    for (int i = 0; i < count; ++i) {
        TRDBitmap drawing(side, side, rd24RGB);
        WhiteWithBox(&drawing, i);
        const int h = v->AddObjectRecord(test::shapes::BitmapObject(-1, side));
        v->SetObjBitmap(h, &drawing);
    }
    TRododUzProc* proc = v->GetProc();
    proc->SaveUndo(rduObject);
    v->RemoveAllObjects();
    ASSERT_EQ(v->GetObjectsCount(), 0);

    test::bombs::DataFloorScope floor(int64_t(side) * side * 4);
    proc->Undo(false);
    ASSERT_EQ(v->GetObjectsCount(), count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        TRDBitmap* b = v->GetSharedBitmap(v->GetObjRecord(i)->BitmapIndex);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->GetWidth(), side);
        EXPECT_TRUE(HasBox(b, i));
    }
}

} // namespace
