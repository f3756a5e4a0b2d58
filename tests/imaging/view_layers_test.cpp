#include "imaging/core/loadmeter.h"
#include "imaging/core/streams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/proc/rododuzproc.h"
#include "imaging/view/rododuzview.h"

#include "platform/classlib/forms.h"
#include "platform/sys/exception.h"
#include "platform/sys/stream.h"
#include "platform/sys/sysutils.h"
#include "tests/imaging/viewfixture.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

using namespace tess;

namespace {

class LayersTest : public test::ViewFixture {
protected:
    TRododUzView* NewView(int IW, int IH) {
        TRododUzView* v = PlaceImageView(IW, IH);
        Paint(v->GetRDBitmap(), 1);
        v->Update();
        return v;
    }
    // Each layer gets its own colour, so a test can tell them apart.
    static void Paint(TRDBitmap* B, uint8_t Tag) {
        TRGB c;
        c.R = Tag, c.G = uint8_t(Tag * 3), c.B = uint8_t(Tag * 7);
        for (int y = 0; y < B->GetHeight(); ++y)
            for (int x = 0; x < B->GetWidth(); ++x) B->SetPixel24(x, y, c);
    }
    static uint8_t Tag(TRDBitmap* B) { return B->GetPixel24(0, 0).R; }
};

TEST_F(LayersTest, RotationStoresWholeTurnsAsZero) {
    TRDLayer l(nullptr, false, nullptr);
    struct Case {
        double In, Out;
    } cases[] = {{720, 0}, {-360, 0}, {720.5, 720.5}, {90, 90}, {359.999, 359.999}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.In);
        l.SetRotate(c.In);
        EXPECT_EQ(l.GetRotate(), c.Out);
    }
}

TEST_F(LayersTest, RecordLengthRoundTripAndDamagedRecords) {
    TRDLayer a(nullptr, false, nullptr);
    a.Name = "seven77";
    a.PosX = -20;
    a.Transparency = 100;
    a.SetRotate(33.5);
    int secret = 42;
    a.SetUserData(&secret, 0); // a host reference: never written out
    TMemoryStream s;
    a.SaveToStream(&s, false);
    ASSERT_EQ(s.GetSize(), 123 + 7);
    int32_t len;
    std::memcpy(&len, s.GetMemory(), 4);
    EXPECT_EQ(len, 130);
    EXPECT_EQ(static_cast<const uint8_t*>(s.GetMemory())[122 + 7], 0); // no bitmap
    int32_t slot;
    std::memcpy(&slot, static_cast<const uint8_t*>(s.GetMemory()) + 86, 4);
    EXPECT_EQ(slot, 0);

    TRDBitmap img(6, 4, rd24RGB);
    Paint(&img, 9);
    TRDLayer withPixels(nullptr, true, &img);
    withPixels.OwnsBitmap = false;
    withPixels.Name = "px";
    TMemoryStream full;
    withPixels.SaveToStream(&full, true);
    EXPECT_GT(full.GetSize(), 123 + 2 + 6 * 4 * 3);

    TRDLayer b(nullptr, false, nullptr);
    s.SetPosition(0);
    ASSERT_TRUE(b.LoadFromStream(&s));
    EXPECT_EQ(b.Name, "seven77");
    EXPECT_EQ(b.PosX, -20);
    EXPECT_EQ(b.Transparency, 100);
    EXPECT_EQ(b.GetRotate(), 33.5);
    EXPECT_EQ(b.GUID, a.GUID);
    EXPECT_EQ(s.GetPosition(), s.GetSize());

    // Every cut of the record with pixels fails and leaves the layer as it was.
    const auto* bytes = static_cast<const uint8_t*>(full.GetMemory());
    for (int64_t cut = 0; cut < full.GetSize(); cut += (cut < 140 ? 1 : 7)) {
        SCOPED_TRACE(cut);
        TMemoryStream t;
        t.WriteBuffer(bytes, cut);
        // Keep the stored length: a stream that ends early must not be read past.
        t.SetPosition(0);
        EXPECT_FALSE(b.LoadFromStream(&t));
        EXPECT_EQ(b.Name, "seven77");
    }
    TRDBitmap target(1, 1, rd24RGB);
    TRDLayer c(nullptr, true, &target);
    c.OwnsBitmap = false;
    full.SetPosition(0);
    ASSERT_TRUE(c.LoadFromStream(&full));
    EXPECT_EQ(target.GetWidth(), 6);
    EXPECT_EQ(Tag(&target), 9);
}

TEST_F(LayersTest, AssignDuplicatesTheUserDataBlock) {
    auto a = std::make_unique<TRDLayer>(nullptr, false, nullptr);
    char block[5] = {'a', 'b', 'c', 'd', 'e'};
    a->SetUserData(block, 5);
    EXPECT_NE(a->GetUserData(), static_cast<void*>(block)); // owned copy
    TRDLayer b(nullptr, false, nullptr);
    b.Assign(a.get());
    ASSERT_EQ(b.GetUserDataLen(), 5);
    EXPECT_NE(b.GetUserData(), a->GetUserData());
    a.reset(); // the copy outlives its source (AddressSanitizer checks the read)
    EXPECT_EQ(std::memcmp(b.GetUserData(), "abcde", 5), 0);
}

TEST_F(LayersTest, CurrentLayerIsTheViewsImage) {
    TRododUzView* v = NewView(30, 20);
    EXPECT_EQ(v->LayersCount(), 1);
    EXPECT_FALSE(v->Layers(0)->BoxVisible);
    EXPECT_TRUE(v->Layers(0)->Locked);
    EXPECT_THROW(v->Layers(1), EListError);
    const int i = v->LayersAdd();
    EXPECT_EQ(i, 1);
    EXPECT_EQ(v->LayersCurrent(), 1);
    EXPECT_EQ(v->GetRDBitmap(), v->Layers(1)->Bitmap);
    EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 30);
    Paint(v->GetRDBitmap(), 2);
    v->SetLayersCurrent(0);
    EXPECT_EQ(Tag(v->GetRDBitmap()), 1);
    EXPECT_EQ(Tag(v->GetLayerBitmap(1)), 2);

    // An unselectable target with skipping on ends on the nearest selectable one below.
    v->LayersAdd();
    Paint(v->GetRDBitmap(), 3);
    v->Layers(2)->Selectable = false;
    v->SetLayersCurrent(0);
    v->SetLayersCurrent(2);
    EXPECT_EQ(v->LayersCurrent(), 1);
    EXPECT_EQ(Tag(v->GetRDBitmap()), 2);

    v->LayersClear();
    EXPECT_EQ(v->LayersCount(), 1);
    EXPECT_EQ(v->LayersCurrent(), 0);
    EXPECT_EQ(v->GetRDBitmap(), v->Layers(0)->Bitmap);
}

TEST_F(LayersTest, RemovingKeepsTheCurrentLayerAndTakesMasksAlong) {
    struct Case {
        const char* What;
        int Current, Remove;
        std::vector<uint8_t> Left;
        uint8_t CurrentTag;
    } cases[] = {
        // Layers tagged 1..5; layer 3 (tag 3) is the mask of layer 2 (tag 2).
        {"a layer and its mask below the current one", 4, 1, {1, 4, 5}, 5},
        {"the current layer", 3, 3, {1, 2, 3, 5}, 5},
        {"a layer above the current one", 1, 4, {1, 2, 3, 4}, 2},
        {"a mask layer that is current", 2, 1, {1, 4, 5}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TRododUzView* v = NewView(8, 8);
        for (uint8_t t = 2; t <= 5; ++t) {
            v->LayersAdd();
            Paint(v->GetRDBitmap(), t);
        }
        v->Layers(2)->IsMask = true;
        v->SetLayersCurrent(c.Current);
        v->LayersRemove(c.Remove);
        std::vector<uint8_t> left;
        for (int i = 0; i < v->LayersCount(); ++i) left.push_back(Tag(v->GetLayerBitmap(i)));
        EXPECT_EQ(left, c.Left);
        EXPECT_EQ(Tag(v->GetRDBitmap()), c.CurrentTag);
        EXPECT_EQ(v->GetRDBitmap(), v->CurrentLayer()->Bitmap);
    }
}

TEST_F(LayersTest, HitTestsAndGrips) {
    TRododUzView* v = NewView(40, 40);
    v->LayersAdd();
    TRDLayer* top = v->CurrentLayer();
    top->ClientRect = TRect{10, 10, 60, 60};
    v->Layers(0)->ClientRect = TRect{0, 0, 100, 100};
    EXPECT_EQ(v->FindLayerAt(15, 15, true), 1);
    EXPECT_EQ(v->FindLayerAt(80, 80, true), 0);
    EXPECT_EQ(v->FindLayerAt(120, 80, true), -1);
    // A transparent pixel lets the click through, unless transparent layers are selectable.
    top->Bitmap->GetAlphaChannel()->Fill(0);
    EXPECT_EQ(v->FindLayerAt(15, 15, true), 0);
    v->SetSelectionOptions(v->GetSelectionOptions() | RDSelOpt(rdsoSelectTranspLayers));
    EXPECT_EQ(v->FindLayerAt(15, 15, true), 1);

    TRect g[9];
    v->GetLayerGrips(1, g);
    EXPECT_EQ(g[2].left, 60 - 5);
    EXPECT_EQ(g[7].top, 60 - 5);
    EXPECT_EQ(g[7].left, 35 - 5);
    EXPECT_EQ(v->FindLayerGrip(60, 60), rdBottomRight);
    EXPECT_EQ(v->FindLayerGrip(35, 12), rdTopSide);
    EXPECT_EQ(v->FindLayerGrip(100, 100), rdNone);
}

} // namespace

namespace {

TEST_F(LayersTest, FlatteningGrowsForLayersOutsideLayerZero) {
    TRododUzView* v = NewView(30, 20);
    v->SetBackground(0x0000FF); // red
    v->LayersAdd();
    Paint(v->GetRDBitmap(), 7);
    v->CurrentLayer()->PosX = -20;
    v->CurrentLayer()->Width = 10;
    v->CurrentLayer()->Height = 5;
    TRDBitmap flat(1, 1, rd24RGB);
    v->LayersDrawTo(&flat);
    ASSERT_EQ(flat.GetWidth(), 50);
    ASSERT_EQ(flat.GetHeight(), 20);
    EXPECT_EQ(Tag(&flat), 7);                 // the layer at the new left edge
    EXPECT_EQ(flat.GetPixel24(25, 10).R, 1);  // layer 0, 20 pixels to the right
    EXPECT_EQ(flat.GetPixel24(5, 10).R, 255); // below the layer: background
    EXPECT_EQ(flat.GetPixel24(5, 10).B, 0);

    v->LayersMergeAll();
    EXPECT_EQ(v->LayersCount(), 1);
    EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 50);
}

TEST_F(LayersTest, PaintingComposesTheLayersOverLayerZero) {
    TRododUzView* v = NewView(40, 30); // 100 %, centred in 200 x 160
    v->LayersAdd();
    Paint(v->GetRDBitmap(), 5);
    v->CurrentLayer()->PosX = 10;
    v->CurrentLayer()->PosY = 5;
    v->CurrentLayer()->Width = 10;
    v->CurrentLayer()->Height = 10;
    v->SetLayersCurrent(0); // the view stays laid out on layer 0 whatever is current
    v->Update();
    Application->ProcessMessages();
    v->PaintTo(v->GetBackBuffer(), nullptr, true);
    const int ox = v->GetOffsetX(), oy = v->GetOffsetY();
    TRDBitmap* buf = v->GetBackBuffer();
    EXPECT_EQ(buf->GetPixel24(ox + 1, oy + 1).R, 1);
    EXPECT_EQ(buf->GetPixel24(ox + 12, oy + 7).R, 5);
    EXPECT_EQ(buf->GetPixel24(ox + 21, oy + 7).R, 1);
    const TRect r = v->Layers(1)->ClientRect;
    EXPECT_EQ(r.left, ox + 10);
    EXPECT_EQ(r.right, ox + 20);
    v->Layers(1)->Visible = false;
    v->PaintTo(v->GetBackBuffer(), nullptr, true);
    EXPECT_EQ(buf->GetPixel24(ox + 12, oy + 7).R, 1);
}

} // namespace

namespace {

// The process's peak resident memory since the last call (0 where the
// kernel does not say).
int64_t PeakResidentSinceLast() {
    int64_t peak = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) peak = std::stoll(line.substr(6)) * 1024;
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
    return peak;
}

int64_t ResidentNow() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return 0;
}

// A selection follows a change of layer to a layer far away, as cheaply as
// the masks themselves: it took a mask holding both layers' distance (30 s
// and 617 MB for 100,000 pixels).
TEST_F(LayersTest, TheSelectionFollowsAFarLayerAtTheCostOfTheMasks) {
    TRododUzView* v = NewView(40, 40);
    v->SelectionMaskDepth = 8; // a byte a pixel: the old way would hold 10 GB
    for (const TPoint at : {TPoint{100'000, 100'000}, TPoint{100'010, 99'995}, TPoint{-100'000, -100'000}}) {
        v->LayersAdd();
        v->CurrentLayer()->PosX = at.x, v->CurrentLayer()->PosY = at.y;
    }
    v->SetLayersCurrent(1);
    v->SelectionBase = rdsbBitmap;
    v->Select(15, 15, 25, 25, 0);
    ASSERT_TRUE(v->HasSelection());
    PeakResidentSinceLast();
    const int64_t before = ResidentNow();
    v->SetLayersCurrent(2); // 10 to the right and 5 up: the selection 10 to the left and 5 down
    const int64_t peak = PeakResidentSinceLast();
    TRDMask* m = v->GetSelectionMask();
    ASSERT_TRUE(v->HasSelection());
    EXPECT_EQ(m->Width, 40);
    EXPECT_EQ(m->Height, 40);
    EXPECT_EQ(m->X1, 5);
    EXPECT_EQ(m->Y1, 20);
    EXPECT_EQ(m->X2, 14);
    EXPECT_EQ(m->Y2, 29);
    EXPECT_NE(m->GetPixel(5, 20), 0);
    EXPECT_EQ(m->GetPixel(4, 20), 0);
    if (peak > 0) {
        EXPECT_LT(peak - before, int64_t(32) << 20) << "the change held memory for the distance";
    }
    // Back to layer 0, 100,000 pixels away: nothing of the selection lies on it.
    v->SetLayersCurrent(0);
    EXPECT_FALSE(v->HasSelection());
    // From a layer left of and above the origin, what lay there is cut as before.
    v->SetLayersCurrent(3);
    v->Select(15, 15, 25, 25, 0);
    v->SetLayersCurrent(0);
    EXPECT_FALSE(v->HasSelection());
}

TEST_F(LayersTest, TheSelectionStaysOnTheSameAreaAcrossLayers) {
    TRododUzView* v = NewView(40, 40);
    v->LayersAdd();
    v->CurrentLayer()->PosX = 10;
    v->CurrentLayer()->PosY = 5;
    v->SetLayersCurrent(0);
    v->SelectionBase = rdsbBitmap;
    v->Select(15, 15, 25, 25, 0);
    v->SetLayersCurrent(1);
    TRDMask* m = v->GetSelectionMask();
    ASSERT_TRUE(v->HasSelection());
    EXPECT_EQ(m->X1, 5);
    EXPECT_EQ(m->Y1, 10);
    EXPECT_EQ(m->X2, 14);
    EXPECT_EQ(m->Y2, 19);
    EXPECT_EQ(v->GetSelectionStackCount(), 0);
    v->SetLayersCurrent(0);
    EXPECT_EQ(v->GetSelectionMask()->X1, 15);
}

// The view shows an outside image on a layer; whatever then happens to the
// layers or the view, the image is never freed by the view (ASan reports a
// double free or a use after free, LeakSanitizer anything the view drops).
TEST_F(LayersTest, AnOutsideImageOutlivesEveryLayerOperation) {
    TMemoryStream saved;
    {
        TRododUzView* v = NewView(12, 8);
        v->LayersAdd();
        v->LayersSaveToStream(&saved, -2);
    }
    struct Case {
        const char* Name;
        int Layer;                             // the layer that shows the outside image
        std::function<void(TRododUzView*)> Op; // then the view is destroyed
    } cases[] = {
        {"destroy the view", 0, [](TRododUzView*) {}},
        {"destroy with it on a parked layer", 1, [](TRododUzView* v) { v->SetLayersCurrent(0); }},
        {"remove its layer while current", 1, [](TRododUzView* v) { v->LayersRemove(1); }},
        {"remove its layer while parked", 1,
         [](TRododUzView* v) {
             v->SetLayersCurrent(0);
             v->LayersRemove(1);
         }},
        {"clear the layers", 1, [](TRododUzView* v) { v->LayersClear(); }},
        {"clear the layers on layer 0", 0, [](TRododUzView* v) { v->LayersClear(); }},
        {"flatten", 0, [](TRododUzView* v) { v->LayersMergeAll(); }},
        {"load a layers stream", 0,
         [&saved](TRododUzView* v) {
             saved.SetPosition(0);
             EXPECT_TRUE(v->LayersLoadFromStream(&saved));
             EXPECT_EQ(v->LayersCount(), 2);
         }},
        {"assign and clear", 0,
         [](TRododUzView* v) {
             TRDBitmap other(5, 5, rd24RGB);
             v->Assign(&other);
             v->Clear();
         }},
        {"replace with another outside image", 0,
         [](TRododUzView* v) {
             TRDBitmap other(3, 3, rd24RGB);
             v->SetExternalBitmap(&other);
             v->SetExternalBitmap(nullptr);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto outside = std::make_unique<TRDBitmap>(20, 10, rd24RGB);
        TRododUzView* v = NewView(12, 8);
        if (c.Layer > 0) v->LayersAdd();
        v->SetLayersCurrent(c.Layer);
        v->SetExternalBitmap(outside.get());
        EXPECT_EQ(v->GetRDBitmap(), outside.get());
        EXPECT_EQ(v->Layers(c.Layer)->Bitmap, outside.get());
        EXPECT_FALSE(v->Layers(c.Layer)->OwnsBitmap);
        c.Op(v);
        delete v;                         // the view goes before the image it may still show
        outside->Allocate(2, 2, rd24RGB); // still alive
        EXPECT_EQ(outside->GetWidth(), 2);
    }
}

// A processor attached to the view works on the current layer's image after
// any layer operation; a freed layer's image left behind is a use after free.
TEST_F(LayersTest, AnAttachedProcessorFollowsTheCurrentLayer) {
    TMemoryStream saved;
    {
        TRododUzView* v = NewView(12, 8);
        v->LayersAdd();
        v->LayersSaveToStream(&saved, -2);
        delete v;
    }
    struct Case {
        const char* Name;
        std::function<void(TRododUzView*)> Op;
    } cases[] = {
        {"clear the layers", [](TRododUzView* v) { v->LayersClear(); }},
        {"remove the current layer", [](TRododUzView* v) { v->LayersRemove(2); }},
        {"remove a layer below", [](TRododUzView* v) { v->LayersRemove(1); }},
        {"change the current layer", [](TRododUzView* v) { v->SetLayersCurrent(0); }},
        {"add a layer", [](TRododUzView* v) { v->LayersAdd(); }},
        {"flatten", [](TRododUzView* v) { v->LayersMergeAll(); }},
        {"load a layers stream",
         [&saved](TRododUzView* v) {
             saved.SetPosition(0);
             EXPECT_TRUE(v->LayersLoadFromStream(&saved));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRododUzView* v = NewView(12, 8);
        v->LayersAdd();
        v->LayersAdd();
        ASSERT_EQ(v->LayersCurrent(), 2);
        TRododUzProc proc(nullptr);
        proc.SetAttachedRododUz(v);
        c.Op(v);
        EXPECT_EQ(proc.GetWorkBitmap(), v->GetRDBitmap());
        proc.ConvertToGray(); // works on live pixels (ASan tells a freed image)
        proc.SetAttachedRododUz(nullptr);
        delete v;
    }
}

TEST_F(LayersTest, LettingGoOfAnOutsideImageGivesTheLayerItsOwn) {
    auto outside = std::make_unique<TRDBitmap>(20, 10, rd24RGB);
    TRododUzView* v = NewView(12, 8);
    v->SetExternalBitmap(outside.get());
    EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 20);

    v->SetExternalBitmap(nullptr);
    EXPECT_NE(v->GetRDBitmap(), outside.get());
    EXPECT_EQ(v->Layers(0)->Bitmap, v->GetRDBitmap());
    EXPECT_TRUE(v->Layers(0)->OwnsBitmap);
    EXPECT_TRUE(v->IsEmpty());
    outside.reset();
    // Nothing in the view still points at the freed image.
    v->SyncLayers();
    v->Update();
    EXPECT_EQ(v->LayersExtentWidth, v->GetRDBitmap()->GetWidth());

    // The view's own image offered as an outside one stays its own: no leak, no double free.
    ASSERT_TRUE(v->GetRDBitmap()->Allocate(4, 4, rd24RGB));
    v->SetExternalBitmap(v->GetRDBitmap());
    EXPECT_TRUE(v->Layers(0)->OwnsBitmap);
    EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 4);

    // Letting go of an image the view owns frees it rather than dropping it.
    v->SetExternalBitmap(nullptr);
    EXPECT_TRUE(v->IsEmpty());
}

TEST_F(LayersTest, BakingSizesResamplesTheNamedLayerEvenWhenUnselectable) {
    TRododUzView* v = NewView(12, 8);
    v->LayersAdd();
    Paint(v->GetRDBitmap(), 2);
    v->LayersAdd();
    Paint(v->GetRDBitmap(), 3);
    TRDLayer* l = v->Layers(1);
    l->Selectable = false; // making it current would land on layer 0
    l->Width = 30, l->Height = 20;
    v->Layers(2)->Width = 6;
    v->LayersApplySizes(1);
    EXPECT_EQ(l->Bitmap->GetWidth(), 30);
    EXPECT_EQ(l->Bitmap->GetHeight(), 20);
    EXPECT_EQ(Tag(l->Bitmap), 2);
    EXPECT_EQ(l->Width, 0);
    EXPECT_EQ(v->Layers(0)->Bitmap->GetWidth(), 12) << "other layers untouched";
    EXPECT_EQ(v->Layers(2)->Width, 6);
    EXPECT_EQ(v->LayersCurrent(), 2);
    v->LayersApplySizes(-1);
    EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 6);
    EXPECT_EQ(v->GetRDBitmap()->GetHeight(), 8);
}

TEST_F(LayersTest, BakingARotationTurnsTheBitmapAndKeepsItWhereItLay) {
    TRododUzView* v = NewView(200, 150);
    v->LayersAdd();
    ASSERT_TRUE(v->GetRDBitmap()->Allocate(100, 50, rd24RGB));
    Paint(v->GetRDBitmap(), 2);
    TRDLayer* l = v->CurrentLayer();
    l->PosX = 40, l->PosY = 60;
    l->SetRotate(90);
    v->SetMouseInteract(RDMi(miRotateLayers));
    EXPECT_EQ(l->GetRotate(), 90) << "still pending while rotation can be edited";
    // Leaving rotation bakes it.
    v->SetMouseInteract(RDMi(miMoveLayers));
    EXPECT_EQ(l->GetRotate(), 0);
    EXPECT_EQ(l->Bitmap->GetWidth(), 50);
    EXPECT_EQ(l->Bitmap->GetHeight(), 100);
    // Turned about its centre (50, 25): the corners now span x 25..75 and y -25..75.
    EXPECT_EQ(l->PosX, 40 + 25);
    EXPECT_EQ(l->PosY, 60 - 25);
    EXPECT_EQ(l->Width, 0);
    EXPECT_EQ(v->Layers(0)->Bitmap->GetWidth(), 200);
}

// A layer entry holds every layer's record and finds each again by its
// identifier, so deleting a layer below the current one loses nothing.
TEST_F(LayersTest, LayerUndoFindsEachLayerByItsIdentifier) {
    for (TRDUndoSource source : {rduLayer, rduFullLayer}) {
        SCOPED_TRACE(int(source));
        TRododUzView* v = NewView(30, 20);
        for (uint8_t t = 2; t <= 4; ++t) {
            v->LayersAdd();
            Paint(v->GetRDBitmap(), t);
            v->CurrentLayer()->PosX = t * 10;
            v->CurrentLayer()->Name = "layer " + std::to_string(t);
        }
        v->SetLayersCurrent(2); // tag 3
        TRododUzProc* proc = v->GetProc();
        proc->SaveUndo(source);
        v->Layers(2)->PosX = 99;
        Paint(v->GetRDBitmap(), 9);
        v->Layers(3)->PosX = 77;
        v->LayersRemove(1); // below the current layer
        ASSERT_EQ(v->LayersCount(), 3);
        ASSERT_EQ(v->LayersCurrent(), 1);
        v->LayersAdd(); // made after the save: no record, kept as it is
        v->CurrentLayer()->PosX = 55;
        v->SetLayersCurrent(1);
        proc->Undo(false);
        ASSERT_EQ(v->LayersCount(), 4); // nothing made again, nothing removed
        EXPECT_EQ(v->Layers(1)->PosX, 30);
        EXPECT_EQ(v->Layers(1)->Name, "layer 3");
        EXPECT_EQ(Tag(v->GetLayerBitmap(1)), source == rduFullLayer ? 3 : 9);
        EXPECT_EQ(v->Layers(2)->PosX, 40);
        EXPECT_EQ(v->Layers(2)->Name, "layer 4");
        EXPECT_EQ(Tag(v->GetLayerBitmap(2)), 4);
        EXPECT_EQ(v->Layers(3)->PosX, 55);

        // Cut anywhere, the records before the cut still land and the walk stops.
        TMemoryStream whole;
        ASSERT_TRUE(v->SaveState(source, &whole));
        for (int64_t cut = 1; cut < whole.GetSize(); cut += 7) {
            TMemoryStream part;
            part.WriteBuffer(whole.GetMemory(), cut);
            part.SetPosition(0);
            (void)v->LoadState(source, &part);
        }
        EXPECT_EQ(v->LayersCount(), 4);
    }
}

// A selection saved on a larger image comes back inside a smaller one.
TEST_F(LayersTest, SelectionUndoMovesTheSelectionInsideASmallerImage) {
    TRododUzView* v = NewView(100, 80);
    v->SelectionBase = rdsbBitmap;
    v->Select(50, 10, 90, 30, 0);
    const int width = v->SelX2() - v->SelX1();
    TRododUzProc* proc = v->GetProc();
    proc->SaveUndo(rduSelection);
    v->GetRDBitmap()->SetWidth(60);
    v->Update();
    proc->Undo(false);
    EXPECT_EQ(v->SelX2(), 59);
    EXPECT_EQ(v->SelX1(), 59 - width);
}

} // namespace

namespace {

// The merged picture is the view's own rendering at 100 %: a mask layer limits
// the layer below it, a turned layer lies turned, a cropped layer stops at
// layer 0's edge; flattening and the merge agree, and the view is left as
// it was laid out.
class MergeTest : public LayersTest {
protected:
    // A layer of W x H in Format, painted Tag (a mask: filled with Tag), at (X, Y).
    static TRDLayer* AddLayer(TRododUzView* V, int X, int Y, int W, int H, uint8_t Tag,
                              TRDPixelFormat Format = rd24RGB) {
        V->LayersAdd();
        TRDBitmap* b = V->GetRDBitmap();
        EXPECT_TRUE(b->Allocate(W, H, Format));
        if (Format == rd8g) b->Fill(Tag);
        else Paint(b, Tag);
        TRDLayer* l = V->CurrentLayer();
        l->PosX = X, l->PosY = Y;
        return l;
    }
    static void AddMask(TRododUzView* V, int X, int Y, int W, int H, uint8_t Value) {
        TRDLayer* m = AddLayer(V, X, Y, W, H, Value, rd8g);
        m->IsMask = true;
        m->Visible = false;
    }
};

// A merge whose picture would pass the pixel limit is refused before any row
// is made: no temporary file, the layers as they were, and a save as PSD
// fails with the reason (a 4 x 4 layer at a million pixels wrote a 3 TB
// temporary file until the disk was full; at -2e9 it ran for hours).
TEST_F(MergeTest, AMergePastThePixelLimitIsRefusedAndLeavesTheLayers) {
    RDInitialize(); // the PSD writer's entry
    test::TempDir temp, out;
    const std::string kept = RDTempFolderSetting;
    RDTempFolderSetting = temp.Path();
    for (const int at : {1'000'000, -2'000'000'000, 2'000'000'000}) {
        SCOPED_TRACE(at);
        TRododUzView* v = NewView(40, 30);
        AddLayer(v, at, at, 4, 4, 9);
        TRDBitmap merged(3, 2, rd24RGB);
        v->LayersDrawTo(&merged);
        EXPECT_STREQ(v->GetLayersMergeFailReason(), "layers reach beyond the largest image");
        EXPECT_EQ(merged.GetWidth(), 3);
        EXPECT_EQ(merged.GetHeight(), 2);

        v->LayersMergeAll();
        EXPECT_STREQ(v->GetLayersMergeFailReason(), "layers reach beyond the largest image");
        ASSERT_EQ(v->LayersCount(), 2);
        EXPECT_EQ(v->Layers(1)->PosX, at);
        EXPECT_EQ(Tag(v->Layers(1)->Bitmap), 9);
        EXPECT_EQ(Tag(v->Layers(0)->Bitmap), 1);
        EXPECT_EQ(v->Layers(0)->Bitmap->GetWidth(), 40);
        EXPECT_EQ(v->LayersCurrent(), 1);

        TRododUzIO* io = v->GetIO();
        io->SaveToFile(UTF8Decode(out / "far.psd"));
        EXPECT_TRUE(io->Aborting);
        EXPECT_EQ(io->GetLoadFailReason(), "layers reach beyond the largest image");
        EXPECT_EQ(v->LayersCount(), 2);
    }
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path())) << "no temporary file";
    RDTempFolderSetting = kept;
    // Within the limit the merge is made and says nothing.
    TRododUzView* v = NewView(40, 30);
    AddLayer(v, 100, 50, 4, 4, 9);
    v->LayersMergeAll();
    EXPECT_STREQ(v->GetLayersMergeFailReason(), "");
    EXPECT_EQ(v->LayersCount(), 1);
    EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 104);
}

TEST_F(MergeTest, ALayersFileMergedOnLoadIsRefusedFromItsRecords) {
    // Layers a merge would lay past the limit: a caller that merges them once
    // loaded is refused from the records, before any layer's image is read.
    TRododUzView* far = NewView(40, 30);
    AddLayer(far, 1'000'000, 1'000'000, 4, 4, 9);
    TMemoryStream file;
    far->LayersSaveToStream(&file, -1);
    for (const bool merged : {true, false}) {
        SCOPED_TRACE(merged);
        TRododUzView* v = NewView(20, 10);
        v->LayersMergedAfterLoad = merged;
        file.SetPosition(0);
        EXPECT_EQ(v->LayersLoadFromStream(&file), !merged);
        EXPECT_EQ(v->GetLayersLoadFailReason(), merged ? "layers reach beyond the largest image" : "");
        EXPECT_EQ(v->LayersCount(), merged ? 1 : 2);
    }
}

TEST_F(MergeTest, TheMergeIsWhatTheViewShows) {
    struct Point {
        int X, Y;
        uint8_t Tag; // of the layer seen there
    };
    struct Case {
        const char* What;
        std::function<void(TRododUzView*)> Build;
        std::vector<Point> Seen;
    };
    const Case cases[] = {
        {"a layer under a mask of zeros",
         [](TRododUzView* v) {
             AddLayer(v, 5, 5, 10, 10, 9);
             AddMask(v, 5, 5, 10, 10, 0);
         },
         {{10, 10, 1}, {5, 5, 1}, {14, 14, 1}}},
        {"a layer under a mask that covers its left half",
         [](TRododUzView* v) {
             AddLayer(v, 5, 5, 10, 10, 9);
             AddMask(v, 5, 5, 5, 10, 255);
         },
         {{6, 10, 9}, {9, 10, 9}, {11, 10, 1}, {14, 10, 1}}},
        {"a bar turned a quarter",
         [](TRododUzView* v) { AddLayer(v, 10, 13, 20, 4, 9)->SetRotate(90); },
         {{12, 15, 1}, {27, 15, 1}, {20, 7, 9}, {20, 23, 9}}},
        {"a cropped layer past layer 0's right edge",
         [](TRododUzView* v) { AddLayer(v, 30, 5, 20, 10, 9)->Cropped = true; },
         {{35, 8, 9}, {39, 14, 9}, {29, 8, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TRododUzView* v = NewView(40, 30); // 100 %, centred in 200 x 160
        c.Build(v);
        v->SetLayersCurrent(0);
        v->Update();
        Application->ProcessMessages();
        v->PaintTo(v->GetBackBuffer(), nullptr, true, false);
        TRDBitmap* shown = v->GetBackBuffer();
        const int ox = v->GetOffsetX(), oy = v->GetOffsetY();
        const TRect place = v->Layers(1)->ClientRect;
        const int ax = v->ClientToBitmapX(ox + 7), bx = v->BitmapToClientX(7);

        TRDBitmap merged(1, 1, rd24RGB);
        v->LayersDrawTo(&merged);
        ASSERT_EQ(merged.GetWidth(), 40);
        ASSERT_EQ(merged.GetHeight(), 30);
        for (const Point& p : c.Seen) {
            SCOPED_TRACE(testing::Message() << "at " << p.X << "," << p.Y);
            EXPECT_EQ(shown->GetPixel24(ox + p.X, oy + p.Y).R, p.Tag) << "on screen";
            EXPECT_EQ(merged.GetPixel24(p.X, p.Y).R, p.Tag) << "merged";
        }
        int differ = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const TRGB a = merged.GetPixel24(x, y), b = shown->GetPixel24(ox + x, oy + y);
                differ += a.R != b.R || a.G != b.G || a.B != b.B;
            }
        EXPECT_EQ(differ, 0) << "pixels the merge shows otherwise than the view";
        // The view is laid out as before, its layers where they were drawn.
        EXPECT_EQ(v->GetOffsetX(), ox);
        EXPECT_EQ(v->ClientToBitmapX(ox + 7), ax);
        EXPECT_EQ(v->BitmapToClientX(7), bx);
        EXPECT_EQ(v->Layers(1)->ClientRect, place);

        v->LayersMergeAll();
        ASSERT_EQ(v->LayersCount(), 1);
        for (const Point& p : c.Seen) EXPECT_EQ(v->GetRDBitmap()->GetPixel24(p.X, p.Y).R, p.Tag) << "flattened";
    }
}

} // namespace
