// Undo of a view's layers at the scale a layers file gives a view: many
// thousands of tiny layers.
#include "imaging/core/loadmeter.h"
#include "imaging/library/startup.h"
#include "imaging/proc/rododuzproc.h"
#include "imaging/view/rododuzview.h"
#include "platform/sys/stream.h"
#include "tests/imaging/viewfixture.h"
#include "tests/support/processfigures.h"
#include "tests/support/repeatshapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>

using namespace tess;
namespace shapes = tess::test::shapes;

namespace {

class LayerUndo : public test::ViewFixture {
protected:
    void SetUp() override {
        test::ViewFixture::SetUp();
        RDInitialize(); // the layers' picture readers
    }
    // A view of the N tiny layers of a layers file, as a caller loads one.
    TRododUzView* ViewOfLayers(size_t N) {
        TRododUzView* v = PlaceImageView(40, 30);
        const shapes::Built built = shapes::Build(shapes::Structure::Layers, shapes::Shape::ManyTiny, N);
        TMemoryStream s;
        s.WriteBuffer(built.File.data(), int64_t(built.File.size()));
        s.SetPosition(0);
        // The undo is measured here, not the file's load (the load table holds
        // that): a machine busy with the rest of the suite must not refuse it.
        const int64_t base = RDGetLoadBaseBudget();
        RDSetLoadBaseBudget(4 * base);
        EXPECT_TRUE(v->LayersLoadFromStream(&s)) << v->GetLayersLoadFailReason();
        RDSetLoadBaseBudget(base);
        EXPECT_GE(size_t(v->LayersCount()), N);
        return v;
    }
    // An entry of the layers, a move of one, the undo: the undo's best
    // processor time of three.
    static double UndoSeconds(TRododUzView* V) {
        TRododUzProc* proc = V->GetProc();
        double best = std::numeric_limits<double>::infinity();
        for (int run = 0; run < 3; ++run) {
            TRDLayer* moved = V->Layers(V->LayersCount() / 2 + run);
            const int x = moved->PosX;
            proc->SaveUndo(rduLayer);
            moved->PosX = x + 17;
            const double start = test::ProcessSeconds();
            proc->Undo(false);
            best = std::min(best, test::ProcessSeconds() - start);
            EXPECT_EQ(moved->PosX, x);
        }
        return best;
    }
};

// Each record once looked for its layer over the whole list: 80,000 layers
// took 12.6 s to undo against 0.4 s for 20,000.
TEST_F(LayerUndo, FourTimesTheLayersCostTheUndoAtMostFourAndAHalfTimes) {
    double small = 0, large = 0;
    // A loaded machine may slow one size's runs: the best of three tries.
    for (int attempt = 0; attempt < 3; ++attempt) {
        small = UndoSeconds(ViewOfLayers(20'000));
        large = UndoSeconds(ViewOfLayers(80'000));
        if (large <= 4.5 * small) break;
    }
    RecordProperty("undo_20000_ms", std::to_string(small * 1e3));
    RecordProperty("undo_80000_ms", std::to_string(large * 1e3));
    EXPECT_LE(large, 4.5 * small) << "20,000 layers: " << small << " s, 80,000: " << large << " s";
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(large, 2.0);
#endif
}

// The restore of an entry a file sized is bounded as a load of its bytes:
// read as a machine a million times slower, it is refused before any layer
// changes, and the layers keep what they hold; at the machine's own pace it
// lands whole.
TEST_F(LayerUndo, TheRestoreRunsUnderTheMeter) {
    TRododUzView* v = ViewOfLayers(20'000);
    TRDLayer* moved = v->Layers(100);
    const int x = moved->PosX;
    TMemoryStream entry;
    ASSERT_TRUE(v->SaveState(rduLayer, &entry));
    moved->PosX = x + 17;
    RDSetLoadClockScale(1e6);
    entry.SetPosition(0);
    const bool restored = v->LoadState(rduLayer, &entry);
    RDSetLoadClockScale(1);
    EXPECT_FALSE(restored);
    EXPECT_EQ(moved->PosX, x + 17);
    EXPECT_FALSE(RDLoadRefused()); // the refusal stayed with the restore

    entry.SetPosition(0);
    EXPECT_TRUE(v->LoadState(rduLayer, &entry));
    EXPECT_EQ(moved->PosX, x);
}

} // namespace
