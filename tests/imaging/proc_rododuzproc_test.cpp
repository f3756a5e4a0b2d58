#include "imaging/core/bitmap.h"
#include "imaging/core/mask.h"
#include "imaging/proc/rododuzproc.h"
#include "platform/classlib/extctrls.h"
#include "platform/classlib/graphics.h"
#include "platform/sys/stream.h"

#include "tests/imaging/proc_imagemagick.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {
namespace {

// A view with an image, optional layers and selection, and one string of
// saved state per non-image kind.
class FakeView : public TRDProcView {
public:
    FakeView() { Image = std::make_unique<TRDBitmap>(8, 6, rd24RGB), Image->Fill(0x202020); }

    TComponent* GetViewComponent() override { return nullptr; }
    TRDBitmap* GetRDBitmap() override { return Image.get(); }
    int32_t AddBitmapChangeEvent(TRDBitmapChangeEvent Callback) override {
        Listener = std::move(Callback);
        return 7;
    }
    void RemoveBitmapChangeEvent(int32_t Handle) override {
        if (Handle == 7) Listener = nullptr;
    }
    void Update() override { ++Updates; }
    void ImageChange() override { ++ImageChanges; }
    TColor GetBackground() override { return Background; }
    void SetBackground(TColor Value) override { Background = Value; }
    bool HasParent() override { return false; }
    bool HandleAllocated() override { return false; }
    HWND GetHandle() override { return HWND{}; }
    int32_t GetDPIX() override { return 300; }
    int32_t GetDPIY() override { return 300; }
    void SetDPI(int32_t, int32_t) override {}
    TRDMask* GetSelectionMask() override { return Mask.get(); }
    bool HasSelection() override { return Selected; }
    const TRDPoint* GetSelectionPoints() override { return nullptr; }
    int GetSelectionPointCount() override { return 0; }
    int GetCurrentLayer() override { return Layers.empty() ? -1 : Current; }
    int GetLayerCount() override { return int(Layers.size()); }
    TRDBitmap* GetLayerBitmap(int Index) override { return Layers[size_t(Index)].get(); }
    bool SaveState(TRDUndoSource Source, TStream* Stream) override {
        if (Source == rduObject) return false; // not a vector view
        Stream->Write(State.data(), int64_t(State.size()));
        return true;
    }
    bool LoadState(TRDUndoSource, TStream* Stream) override {
        State.assign(size_t(Stream->GetSize()), '\0');
        Stream->Read(State.data(), int64_t(State.size()));
        return true;
    }

    std::unique_ptr<TRDBitmap> Image;
    std::vector<std::unique_ptr<TRDBitmap>> Layers;
    int Current = 0;
    std::unique_ptr<TRDMask> Mask;
    bool Selected = false;
    std::string State = "first";
    TColor Background = 0;
    TRDBitmapChangeEvent Listener;
    int Updates = 0, ImageChanges = 0;
};

struct ProcRododUzProcViewTest : ::testing::Test {
    TComponent owner{nullptr};
    TRododUzProc* proc = new TRododUzProc(&owner);
    FakeView view;
    std::vector<TRDUndoSource> saved;
    void SetUp() override {
        proc->SetAttachedRododUz(&view);
        proc->OnSaveUndo = [this](TObject*, TRDUndoSource S) { saved.push_back(S); };
    }
    void TearDown() override { proc->SetAttachedRododUz(nullptr); }
};

TEST(ProcRododUzProcTest, AutoUndoOnlyWithAnOwner) {
    TRododUzProc alone(nullptr);
    EXPECT_FALSE(alone.AutoUndo);
    EXPECT_EQ(alone.GetUndoLimit(), 1);
    TComponent owner(nullptr);
    EXPECT_TRUE((new TRododUzProc(&owner))->AutoUndo);
}

TEST(ProcRododUzProcTest, FormatsConvertByPreference) {
    struct Case {
        TRDPixelFormat From;
        TRDPixelFormats Wanted;
        bool AutoConvert;
        bool Result;
        TRDPixelFormat To;
    };
    const Case cases[] = {
        {rd1g, RDFormatSet({rd24RGB}), true, true, rd24RGB},
        {rd8p, RDFormatSet({rd16g}), true, true, rd16g},          // not in its row: the downward scan
        {rd8g, RDFormatSet({rd24RGB, rd16g}), true, true, rd16g}, // first of the row wins
        {rd8p, RDFormatSet({rd24RGB}), false, false, rd8p},
        {rd8p, 0, false, true, rd8p},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.From) << " -> " << c.Wanted);
        TRDBitmap b(4, 4, c.From);
        b.Fill(0);
        TRododUzProc proc(nullptr);
        proc.SetAttachedRDBitmap(&b);
        proc.AutoConvertFormat = c.AutoConvert;
        EXPECT_EQ(proc.CanProcess(c.Wanted), c.Result);
        EXPECT_EQ(b.GetPixelFormat(), c.To);
    }
}

TEST_F(ProcRododUzProcViewTest, UndoLimitsBoundTheList) {
    for (int limit : {0, 1, 2}) {
        SCOPED_TRACE(limit);
        proc->ClearAllUndo();
        saved.clear();
        proc->SetUndoLimit(limit);
        for (int i = 0; i < 3; ++i) proc->Rotate(90, true, rqShear, -1);
        EXPECT_EQ(proc->GetUndoCount(), limit);
        EXPECT_EQ(saved.size(), limit == 0 ? 0u : 3u);
    }
    EXPECT_EQ(proc->GetUndoCaption(0), "Rotate 90");
    EXPECT_EQ(proc->GetUndoSource(0), rduImage);
    EXPECT_EQ(proc->GetUndoSource(-1), rduUnknown);
    EXPECT_EQ(proc->GetUndoSource(2), rduUnknown);
    proc->SetUndoLimit(1); // trims only at the next save
    EXPECT_EQ(proc->GetUndoCount(), 2);
    proc->Rotate(30.5, false, rqShear, -1);
    EXPECT_EQ(proc->GetUndoCount(), 1);
    EXPECT_EQ(proc->GetUndoCaption(0), "Rotate 30.5");
}

TEST_F(ProcRododUzProcViewTest, TakingBackASaveRestoresWhatItPushedOut) {
    struct Case {
        const char* Name;
        int Limit;
        std::function<void()> Between;
        bool TakenBack;
        std::vector<std::string> After; // captions, oldest first
    };
    const Case cases[] = {
        {"full list", 2, [] {}, true, {"A", "B"}},
        {"limit lowered since", 1, [] {}, true, {"A", "B"}},
        {"room left", 5, [] {}, true, {"A", "B"}},
        {"pushed since", 2, [&] { proc->SaveUndoCaptioned("C", rduImage); }, false, {"", "C"}},
        {"removed since", 2, [&] { proc->ClearUndoAt(1); }, false, {""}},
        {"cleared since", 2, [&] { proc->ClearAllUndo(); }, false, {}},
        {"kept", 2, [&] { proc->KeepUndoPush(proc->GetUndoPushes()); }, false, {"B", ""}},
        {"another push kept", 2, [&] { proc->KeepUndoPush(proc->GetUndoPushes() - 1); }, true, {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        proc->ClearAllUndo();
        proc->SetUndoLimit(2);
        proc->SaveUndoCaptioned("A", rduImage);
        proc->SaveUndoCaptioned("B", rduImage);
        proc->SetUndoLimit(c.Limit);
        proc->SaveUndoKeepingEvicted(rduImage);
        const uint64_t push = proc->GetUndoPushes();
        c.Between();
        EXPECT_EQ(proc->TakeBackUndo(push), c.TakenBack);
        std::vector<std::string> captions;
        for (int i = proc->GetUndoCount() - 1; i >= 0; --i) captions.push_back(proc->GetUndoCaption(i));
        EXPECT_EQ(captions, c.After);
        EXPECT_FALSE(proc->TakeBackUndo(push)); // once only
    }
    // A plain save frees what it pushes out.
    proc->SetUndoLimit(1);
    proc->SaveUndoCaptioned("E", rduImage);
    proc->SaveUndoCaptioned("D", rduImage);
    EXPECT_TRUE(proc->TakeBackUndo(proc->GetUndoPushes()));
    EXPECT_EQ(proc->GetUndoCount(), 0);
}

TEST_F(ProcRododUzProcViewTest, TinyImagesSaveNoUndo) {
    view.Image->Allocate(1, 5, rd24RGB);
    proc->Rotate(90, true, rqShear, -1);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(view.Image->GetWidth(), 5);
}

TEST_F(ProcRododUzProcViewTest, UndoAndRedoRestoreTheImage) {
    proc->SetUndoLimit(2);
    view.Image->SetPixel24(0, 0, TRGB{1, 2, 3});
    TRDBitmap before;
    before.Assign(view.Image.get());
    proc->Rotate(90, true, rqShear, -1);
    ASSERT_EQ(view.Image->GetWidth(), 6);
    TRDBitmap after;
    after.Assign(view.Image.get());
    proc->Undo(true);
    EXPECT_TRUE(test::SamePixels24(*view.Image, before));
    EXPECT_EQ(proc->GetUndoCount(), 1); // entries stay until cleared
    EXPECT_EQ(proc->GetRedoCount(), 1);
    proc->Redo();
    EXPECT_TRUE(test::SamePixels24(*view.Image, after));
    proc->ClearLastRedo();
    EXPECT_EQ(proc->GetRedoCount(), 0);
    proc->ClearUndoAt(0);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_GT(view.ImageChanges, 0);
}

// Redo brings back every kind of state that undo brings back.
TEST_F(ProcRododUzProcViewTest, RedoRestoresEveryKind) {
    for (TRDUndoSource s : {rduSelection, rduLayer, rduFullLayer, rduObjectsAndLayers}) {
        SCOPED_TRACE(int(s));
        view.State = "saved";
        proc->SaveUndo(s);
        view.State = "changed";
        proc->Undo(true); // the redo entry holds "changed"
        EXPECT_EQ(view.State, "saved");
        proc->Redo();
        EXPECT_EQ(view.State, "changed");
    }
    proc->SaveUndo(rduObject); // not a vector view: nothing saved, the event still fires
    EXPECT_EQ(proc->GetUndoSource(0), rduObjectsAndLayers);
    EXPECT_EQ(saved.back(), rduObject);
}

TEST_F(ProcRododUzProcViewTest, ImageUndoGoesToTheNearestLayer) {
    for (int i = 0; i < 4; ++i) view.Layers.push_back(std::make_unique<TRDBitmap>(4, 4, rd8g));
    view.Current = 3;
    view.Image->SetPixel24(1, 1, TRGB{9, 9, 9});
    proc->SaveUndo(rduImage);
    view.Layers.resize(2);
    proc->Undo(false);
    EXPECT_EQ(view.Layers[1]->GetWidth(), 8);
    EXPECT_EQ(view.Layers[1]->GetPixel24(1, 1), (TRGB{9, 9, 9}));
}

// A refused operation leaves no undo entry; an accepted one saves the image
// as it was, before its format changes.
TEST_F(ProcRododUzProcViewTest, UndoIsSavedAfterTheRefusalAndBeforeConversion) {
    view.Image->Allocate(4, 4, rd8p);
    view.Image->Fill(3);
    proc->AutoConvertFormat = false;
    int x1, y1, x2, y2;
    TRDBitmap* work;
    TRDMask* mask;
    EXPECT_FALSE(proc->BeginOperation(RDFormatSet({rd24RGB}), x1, y1, x2, y2, "Test", work, mask));
    EXPECT_EQ(proc->GetUndoCount(), 0);
    proc->AutoConvertFormat = true;
    ASSERT_TRUE(proc->BeginOperation(RDFormatSet({rd24RGB}), x1, y1, x2, y2, "Test", work, mask));
    proc->EndOperation(work, mask);
    EXPECT_EQ(view.Image->GetPixelFormat(), rd24RGB);
    ASSERT_EQ(proc->GetUndoCount(), 1);
    proc->Undo(false);
    EXPECT_EQ(view.Image->GetPixelFormat(), rd8p);
}

TEST_F(ProcRododUzProcViewTest, SelectionLimitsTheChangeAndUndoHoldsTheWholeImage) {
    view.Mask = std::make_unique<TRDMask>();
    view.Mask->AllocateBits(8, 6, 8);
    view.Mask->SetPixel(2, 2, 255);
    view.Mask->SetPixel(3, 2, 255);
    view.Selected = true;
    int x1, y1, x2, y2;
    TRDBitmap* work;
    TRDMask* mask;
    ASSERT_TRUE(proc->BeginOperation(RDFormatSet({rd24RGB}), x1, y1, x2, y2, "Fill", work, mask));
    EXPECT_NE(work, view.Image.get());
    EXPECT_EQ(x2 - x1, 2);
    EXPECT_EQ(y2 - y1, 1);
    work->Fill(0xFFFFFF);
    proc->EndOperation(work, mask);
    EXPECT_EQ(view.Image->GetPixel24(2, 2), (TRGB{255, 255, 255}));
    EXPECT_EQ(view.Image->GetPixel24(3, 2), (TRGB{255, 255, 255}));
    EXPECT_EQ(view.Image->GetPixel24(4, 2), (TRGB{0x20, 0x20, 0x20}));
    proc->Undo(false);
    EXPECT_EQ(view.Image->GetPixel24(2, 2), (TRGB{0x20, 0x20, 0x20}));
}

TEST_F(ProcRododUzProcViewTest, ADestroyedViewLeavesAnOwnedEmptyBitmap) {
    ASSERT_TRUE(view.Listener);
    view.Listener(nullptr, true);
    EXPECT_EQ(proc->GetAttachedRododUz(), nullptr);
    ASSERT_NE(proc->GetWorkBitmap(), nullptr);
    EXPECT_NE(proc->GetWorkBitmap(), view.Image.get());
    EXPECT_TRUE(proc->GetWorkBitmap()->IsEmpty());
    proc->Rotate(30, true, rqShear, -1); // nothing to turn, nothing touched
    EXPECT_EQ(view.Image->GetWidth(), 8);
}

TEST(ProcRododUzProcTest, AnAttachedTImageIsProcessedInPlaceAndLetGoSafely) {
    auto* image = new TImage(nullptr);
    TBitmap* picture = image->GetPicture()->GetBitmap();
    picture->SetPixelFormat(pf24bit);
    picture->SetSize(4, 3);
    picture->GetCanvas()->GetBrush()->SetColor(clRed);
    picture->GetCanvas()->FillRect({0, 0, 4, 3});
    TRododUzProc proc(nullptr);
    proc.SetAttachedTImage(image);
    ASSERT_EQ(proc.GetWorkBitmap()->GetWidth(), 4);
    picture->SetModified(false);
    proc.ConvertToGray();
    TColor c = picture->GetCanvas()->GetPixels(2, 1);
    EXPECT_EQ(GetRValue(c), GetGValue(c));
    EXPECT_EQ(GetGValue(c), GetBValue(c));
    EXPECT_NE(c, clRed) << "the picture's own pixels changed";
    EXPECT_TRUE(picture->GetModified()) << "the image is told to repaint";

    // Letting go keeps the picture; the component works on its own empty bitmap.
    proc.SetAttachedTImage(nullptr);
    EXPECT_EQ(proc.GetWorkBitmap()->GetWidth(), 0);
    EXPECT_EQ(picture->GetWidth(), 4);

    // An image that goes away never leaves a wrapper of its freed pixels.
    proc.SetAttachedTImage(image);
    TComponent::Free(image);
    EXPECT_EQ(proc.GetAttachedTImage(), nullptr);
    EXPECT_EQ(proc.GetWorkBitmap()->GetWidth(), 0);
}

TEST_F(ProcRododUzProcViewTest, LettingGoOfNoImageKeepsTheView) {
    proc->SetAttachedTImage(nullptr);
    EXPECT_NE(proc->GetAttachedRododUz(), nullptr);
    EXPECT_EQ(proc->GetWorkBitmap(), view.Image.get());
    ASSERT_TRUE(view.Listener);
    view.Listener(nullptr, true); // the view still tells the component it goes
    EXPECT_NE(proc->GetWorkBitmap(), view.Image.get());
}

TEST_F(ProcRododUzProcViewTest, RotateTurnsTheAlphaChannelWithTheImage) {
    view.Background = 0x0000FF;
    view.Image->GetAlphaChannel()->Fill(255);
    std::vector<int> progress;
    proc->OnProgress = [&](TObject*, int P) { progress.push_back(P); };
    for (TRDRotateQuality q : {rqShear, rqBilinear, rqBicubic}) {
        SCOPED_TRACE(int(q));
        view.Image->Allocate(10, 10, rd24RGB);
        view.Image->Fill(0xFFFFFF);
        view.Image->GetAlphaChannel()->Fill(255);
        proc->Rotate(30, true, q, -1);
        TRDBitmap* alpha = view.Image->GetAlphaChannel();
        EXPECT_EQ(alpha->GetWidth(), view.Image->GetWidth());
        EXPECT_EQ(alpha->GetHeight(), view.Image->GetHeight());
        EXPECT_EQ(alpha->GetPixel8(0, 0), 0);
        EXPECT_EQ(alpha->GetPixel8(alpha->GetWidth() / 2, alpha->GetHeight() / 2), 255);
        EXPECT_EQ(view.Image->GetPixel24(0, 0), (TRGB{0, 0, 255})); // the view's background
        EXPECT_EQ(progress.back(), 100);
    }
}

} // namespace
} // namespace tess
