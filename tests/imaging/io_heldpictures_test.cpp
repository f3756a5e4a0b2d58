// Every picture a file delivers is paid once: the load's memory allowance
// follows every picture it holds, summed; the library reads back its own
// files of many pictures; pictures that together pass the pixel limit are
// refused before any is decoded, in words that say so; a work buffer of the
// whole picture asks the meter before it is made; and a large picture drawn
// off the view, band by band, is the picture drawn whole.
#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/vector/rododuzvect.h"
#include "platform/sys/stream.h"
#include "tests/imaging/vectviewfixture.h"
#include "tests/support/drawingsamples.h"
#include "tests/support/processfigures.h"
#include "tests/support/repeatshapes.h"
#include "tests/support/sizebombs.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewlayerfiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tess {
namespace {

using Bytes = test::bombs::Bytes;

// Library-wide limits set for a test, put back after it.
struct TPixelLimit {
    explicit TPixelLimit(int64_t Pixels) : FOld(RDGetMaxImagePixels()) { RDSetMaxImagePixels(Pixels); }
    ~TPixelLimit() { RDSetMaxImagePixels(FOld); }
    int64_t FOld;
};
struct TDataFloor {
    explicit TDataFloor(int64_t Bytes) : FOld(RDGetDataFloorBytes()) { RDSetDataFloorBytes(Bytes); }
    ~TDataFloor() { RDSetDataFloorBytes(FOld); }
    int64_t FOld;
};

class HeldPictures : public test::VectViewFixture {
protected:
    Bytes Layers(int Count, int Width, int Height, int Encoding) {
        TRododUzVect* v = PlaceVect(Width, Height);
        test::DrawBoxesOrGradients(v, Count, false);
        Bytes file = test::LayersSaved(v, Encoding);
        delete v;
        return file;
    }
    static void Expect(const std::string& Reason) {
        EXPECT_EQ(Reason, RDPixelLimitRefusal());
        EXPECT_NE(Reason.find("larger than the library opens"), std::string::npos) << Reason;
        EXPECT_NE(Reason.find(std::to_string(RDGetMaxImagePixels())), std::string::npos) << Reason;
    }
};

TEST(HeldPicturesMeter, TheMemoryAllowanceFollowsEveryPictureHeld) {
    TRDLoadScope load;
    RDLoadDeliver(1'000'000);
    const int64_t one = RDLoadMemoryAllowance(), budget = RDLoadWorkBudget();
    const int64_t cost = RDImageCost(1000, 1000, 24);
    for (int i = 0; i < 80; ++i) RDLoadHold(cost, 1'000'000);
    // Eighty pictures held cost eighty pictures, not the largest one's room.
    EXPECT_GE(RDLoadMemoryAllowance() - one, 80 * cost - RDLoadMemoryPerPixel * 1'000'000);
    EXPECT_GE(RDLoadWorkBudget() - budget, 79 * 1'000'000 * RDLoadBudgetPerPixel);
    // A buffer asks before it is made: within the allowance it may be made,
    // past it the load is refused before its memory is touched.
    EXPECT_TRUE(RDLoadBufferAllowed(int64_t(1) << 20));
    EXPECT_FALSE(RDLoadRefused());
    EXPECT_FALSE(RDLoadBufferAllowed(RDLoadMemoryAllowance() + 1));
    EXPECT_STREQ(RDLoadRefusal(), "the load's memory passed what its file and its pictures allow");
}

// Forty layers of 1000 x 800 hold 96 MB, more than a floor lowered to its
// least (64 MB) and the largest layer's room together: the layers file the
// view writes reads back whole, each layer as it was written, its data paying
// for the pictures past the floor.
TEST_F(HeldPictures, ALayersFileOfManyPicturesReadsBackWhole) {
    const Bytes file = Layers(40, 1000, 800, -1);
    TDataFloor floor(int64_t(16) << 20);
    TRododUzVect* v = PlaceVect(8, 8);
    TMemoryStream s;
    s.WriteBuffer(file.data(), int64_t(file.size()));
    s.SetPosition(0);
    ASSERT_TRUE(v->LayersLoadFromStream(&s)) << v->GetLayersLoadFailReason();
    ASSERT_EQ(v->LayersCount(), 40);
    for (int i : {0, 17, 39}) {
        TRDBitmap* b = v->Layers(i)->Bitmap;
        ASSERT_EQ(b->GetWidth(), 1000);
        ASSERT_EQ(b->GetHeight(), 800);
        // Each layer's own box, as DrawBoxesOrGradients drew it.
        const int bx = 40 * (i % 7) + 5, by = 40 * (i % 5) + 5;
        EXPECT_EQ(b->GetPixel24(bx, by).R, 0) << i;
        EXPECT_EQ(b->GetPixel24(bx + 40, by).R, 255) << i;
    }
}

// An objects file of several bitmap objects, drawn into the picture in their
// order: each opaque, the last one's box shows over the others'.
TEST_F(HeldPictures, AnObjectsFileOfManyBitmapsReadsBackWhole) {
    test::TempDir dir;
    const std::string name = dir / "bitmaps.rdv";
    const Bytes file = BitmapObjectsFile(6, 600, 10);
    test::WriteFile(name, std::string(file.begin(), file.end()));
    TRododUzIO io(nullptr);
    io.LoadFromFile(std::wstring(name.begin(), name.end()));
    ASSERT_FALSE(io.Aborting) << io.GetObjectsFailReason();
    TRDBitmap* b = io.GetRDBitmap();
    ASSERT_EQ(b->GetWidth(), 600);
    ASSERT_EQ(b->GetHeight(), 600);
    EXPECT_EQ(b->GetPixel24(15 + 30 * 5, 15 + 20 * 5).R, 0);
    EXPECT_EQ(b->GetPixel24(15, 15).R, 255);
    EXPECT_EQ(b->GetAlphaChannel()->GetScanline(15)[15], 255);
}

// Four layers of 200 x 200, or three bitmap objects, each within a limit the
// four or three together pass: refused from their headers, before any
// picture is decoded, in the words of the pixel limit.
TEST_F(HeldPictures, PicturesPastThePixelLimitTogetherAreRefusedBeforeAnyIsDecoded) {
    const Bytes layers = Layers(4, 200, 200, -1);
    const Bytes pngLayers = Layers(4, 200, 200, 8);
    const Bytes objects = BitmapObjectsFile(3, 200, 10);
    TPixelLimit limit(3 * 40'000 - 1);
    for (const Bytes* f : {&layers, &pngLayers}) {
        TRododUzVect* v = PlaceVect(8, 8);
        TMemoryStream s;
        s.WriteBuffer(f->data(), int64_t(f->size()));
        s.SetPosition(0);
        TRDLoadScope load; // kept open to read what the load held
        EXPECT_FALSE(v->LayersLoadFromStream(&s));
        Expect(v->GetLayersLoadFailReason());
        EXPECT_EQ(RDLoadHeldPixels(), 0);
        EXPECT_EQ(v->LayersCount(), 1);
        EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 8);
    }
    TRododUzVect* v = PlaceVect(8, 8);
    TMemoryStream s;
    s.WriteBuffer(objects.data(), int64_t(objects.size()));
    s.SetPosition(0);
    {
        TRDLoadScope load;
        EXPECT_FALSE(v->LoadFromStreamRDV(&s));
        Expect(v->GetLoadFailReason());
        EXPECT_EQ(RDLoadHeldPixels(), 0);
    }
    // One fewer loads.
    TPixelLimit more(3 * 40'000);
    s.SetPosition(0);
    EXPECT_TRUE(v->LoadFromStreamRDV(&s)) << v->GetLoadFailReason();
}

// One translucent text on a 6000 x 6000 objects picture: the painter's
// surface and its layered work planes once took three times the picture's
// memory again, and the load was refused. They now hold a band of rows and
// what the text reaches in it, and the picture loads.
TEST_F(HeldPictures, ATranslucentTextOverTheWholePictureLoadsInBands) {
    if (test::kSanitized) GTEST_SKIP() << "the sanitizers widen a load's memory allowance";
    constexpr int kSide = 6000;
    TRDVectObject text = test::drawings::Covering(vokText, kSide);
    text.Text = "translucent", text.LogFont = test::drawings::FontOf(200), text.Transparency = 128;
    test::TempDir dir;
    const std::string name = dir / "text.rdv";
    const Bytes file = test::bombs::ObjectsFile({text});
    test::WriteFile(name, std::string(file.begin(), file.end()));
    const int64_t before = test::StatusBytes("VmRSS");
    test::ResetPeak();
    TRododUzIO io(nullptr);
    io.LoadFromFile(std::wstring(name.begin(), name.end()));
    EXPECT_FALSE(io.Aborting) << io.GetObjectsFailReason();
    // The picture with its alpha (4 bytes a pixel) and a band's surface,
    // planes and layer, not the surface and the two planes of 4 bytes each
    // of the whole picture beside it.
    const int64_t picture = int64_t(kSide) * kSide;
    const int64_t peak = test::StatusBytes("VmHWM") - before;
    EXPECT_LT(peak, 10 * picture) << peak / 1'000'000 << " MB";
}

// Objects drawn into a picture larger than a band: band by band, as every
// object there goes straight onto the surface, and the same pixels and alpha
// as drawn whole (a handler of each drawing keeps it whole).
TEST_F(HeldPictures, APictureDrawnBandByBandIsThePictureDrawnWhole) {
    constexpr int kWidth = 4200, kHeight = 4100;
    TRododUzVect* v = PlaceVect(16, 16);
    TRDBitmap drawing(kWidth, kHeight, rd24RGB);
    drawing.Fill(double(0xFFFFFF));
    for (int y = 1900; y < 2200; ++y)
        for (int x = 100; x < 400; ++x) drawing.SetPixel24(x, y, TRGB{0, 0, 200});
    TRDVectObject shown = test::shapes::BitmapObject(-1, kWidth);
    shown.Y2 = kHeight - 1;
    v->SetObjBitmap(v->AddObjectRecord(shown), &drawing);
    TRDVectObject line = test::drawings::Covering(vokLine, kHeight);
    line.PenWidth = 5;
    v->AddObjectRecord(line);
    TRDVectObject box = test::drawings::Covering(vokEllipse, 4000);
    box.X1 = 500, box.Y1 = 1800, box.BrushStyle = bsDiagCross, box.PenWidth = 3;
    v->AddObjectRecord(box);
    TRDVectObject words = test::drawings::Covering(vokText, 2100);
    words.X1 = 1000, words.Y1 = 1950, words.Text = "across the bands", words.LogFont = test::drawings::FontOf(120);
    v->AddObjectRecord(words);
    auto drawn = [&] {
        auto b = std::make_unique<TRDBitmap>(kWidth, kHeight, rd24RGB);
        b->Fill(double(0xFFFFFF));
        b->GetAlphaChannel()->Fill(0);
        v->DrawObjectsToBitmap(b.get(), true, kVectAll);
        return b;
    };
    const auto bands = drawn();
    v->OnBeforeDrawObject = [](TObject*, int, TBitmap*, TRect, bool, bool&) {};
    const auto whole = drawn();
    int rowsDiffering = 0, alphaDiffering = 0;
    for (int y = 0; y < kHeight; ++y) {
        rowsDiffering += std::memcmp(bands->GetScanline(y), whole->GetScanline(y), size_t(3 * kWidth)) != 0;
        alphaDiffering += std::memcmp(bands->GetAlphaChannel()->GetScanline(y),
                                      whole->GetAlphaChannel()->GetScanline(y), size_t(kWidth)) != 0;
    }
    EXPECT_EQ(rowsDiffering, 0);
    EXPECT_EQ(alphaDiffering, 0);
    // The drawing is there: the bitmap's box, opaque, and the line across the bands.
    EXPECT_EQ(bands->GetPixel24(200, 2000).R, 200);
    EXPECT_EQ(bands->GetAlphaChannel()->GetScanline(2000)[200], 255);
    EXPECT_LT(bands->GetPixel24(4050, 4050).G, 128);
}

} // namespace
} // namespace tess
