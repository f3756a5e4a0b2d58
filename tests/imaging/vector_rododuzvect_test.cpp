// The vector view's lists and streams: every field of every kind through an
// RDV stream (also read by an independent parser), shared bitmaps, the
// selection box of objects outside the image, and hostile streams, files and
// clipboard blocks that must fail without touching the objects.
#include "imaging/vector/rododuzvect.h"
#include "tests/imaging/vectviewfixture.h"

#include "imaging/core/flips.h"
#include "imaging/core/streams.h"
#include "imaging/core/zlibstreams.h"
#include "imaging/formats/png.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/library/startup.h"
#include "imaging/vector/systemicon.h"
#include "imaging/vector/vectstream.h"
#include "platform/kernel/memory.h"
#include "platform/sys/stream.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/support/bytewriter.h"
#include "tests/support/lineartime.h"
#include "tests/support/testsupport.h"
#include "tests/support/vectsamples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <tuple>

namespace tess {
namespace {

std::string Bytes(TMemoryStream& S) {
    return std::string(static_cast<const char*>(S.GetMemory()), size_t(S.GetSize()));
}

std::unique_ptr<TRDBitmap> Picture(int W, int H, uint8_t Seed) {
    auto b = std::make_unique<TRDBitmap>(W, H, rd24RGB);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < 3 * W; ++x) b->GetScanline(y)[x] = uint8_t(Seed + 7 * x + 13 * y);
    return b;
}

class VectTest : public test::VectViewFixture {
protected:
    TRododUzVect* NewVect(int IW = 100, int IH = 100) { return PlaceVect(IW, IH); }
    // One object of every kind; the bitmap object and the memo background
    // share one picture, a second bitmap object has its own.
    void Fill(TRododUzVect* V) {
        auto shared = Picture(5, 4, 1), own = Picture(3, 3, 99);
        for (uint8_t k = vokLine; k < kVectKindCount; ++k) {
            TRDVectObject o = Sample(TRDVectKind(k), k);
            o.BitmapIndex = -1;
            const int h = V->AddObjectRecord(o);
            V->GetObjRecord(h)->UserData.Adopt(o.UserData.Owned()); // a copy starts without
            if (RDVectUsesBitmap(o)) V->SetObjBitmap(h, shared.get());
        }
        TRDVectObject b = Sample(vokBitmap, 40);
        b.BitmapIndex = -1;
        V->SetObjBitmap(V->AddObjectRecord(b), own.get());
    }
    static std::string SaveRDV(TRododUzVect* V) {
        TMemoryStream s;
        V->SaveToStreamRDV(&s);
        return Bytes(s);
    }
    static bool LoadRDV(TRododUzVect* V, const std::string& B) {
        TRDMemStream s(B.data(), int64_t(B.size()));
        return V->LoadFromStreamRDV(&s);
    }
};

TEST_F(VectTest, EveryFieldAndTheSharedBitmapsRoundTripThroughAnRDVStream) {
    TRododUzVect* a = NewVect();
    a->SetMeasureScale(2.5);
    Fill(a);
    const std::string bytes = SaveRDV(a);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 4), "RDVQ");
    int32_t length;
    std::memcpy(&length, bytes.data() + 4, 4);
    EXPECT_EQ(length, int32_t(bytes.size()));

    TRododUzVect* b = NewVect();
    b->AddObjectRecord(Sample(vokBox, 77)); // replaced by the load
    ASSERT_TRUE(LoadRDV(b, bytes)) << b->GetLoadFailReason();
    EXPECT_EQ(b->GetMeasureScale(), 2.5);
    ASSERT_EQ(b->GetObjectsCount(), a->GetObjectsCount());
    for (int h = 0; h < a->GetObjectsCount(); ++h) {
        SCOPED_TRACE(h);
        EXPECT_EQ(b->GetDrawOrder()[h], h);
        TRDVectObject x = *a->GetObjRecord(h), y = *b->GetObjRecord(h);
        const int xi = x.BitmapIndex, yi = y.BitmapIndex;
        x.BitmapIndex = y.BitmapIndex = 0; // slots are renumbered; compared by content below
        ExpectSameFields(x, y);
        if (RDVectUsesBitmap(x)) {
            ASSERT_TRUE(b->GetSharedBitmap(yi));
            EXPECT_TRUE(RDBitmapsEqual(a->GetSharedBitmap(xi), b->GetSharedBitmap(yi)));
            EXPECT_EQ(b->GetSharedBitmapCount(yi), a->GetSharedBitmapCount(xi));
        }
    }
    // The bitmap object and the memo background still share one entry.
    EXPECT_EQ(b->GetObjRecord(vokBitmap - 1)->BitmapIndex, b->GetObjRecord(vokMemo - 1)->BitmapIndex);
    EXPECT_EQ(b->GetSharedBitmapCount(b->GetObjRecord(vokMemo - 1)->BitmapIndex), 2);
    // The default object keeps its own bitmap.
    TRDBitmap* def = b->GetSharedBitmap(b->GetObjRecord(kVectDefault)->BitmapIndex);
    ASSERT_TRUE(def);
    EXPECT_EQ(def->GetWidth(), kVectDefaultBitmapSize);

    // Saved again, the stream is the same.
    EXPECT_EQ(SaveRDV(b), bytes);
}

TEST_F(VectTest, AnIndependentParserReadsTheWholeRDVStream) {
    TRododUzVect* a = NewVect();
    a->SetMeasureScale(0.5);
    Fill(a);
    test::TempDir dir;
    test::WriteFile(dir / "objects.rdv", SaveRDV(a));
    auto r = test::RunCommand("python3 " + test::ShellQuote(TESS_TEST_DATA "/../imaging/vect_records.py") + " " +
                              test::ShellQuote(dir / "objects.rdv"));
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    // The default object's bitmap is stored without an image, the shared one
    // with count 2, the second bitmap object's with 1.
    EXPECT_EQ(r.Output.substr(0, r.Output.find('\n')), "rdv version=Q scale=0.5 bitmaps=0,2,1");
    EXPECT_NE(r.Output.find("11 kind=12 "), std::string::npos);
    EXPECT_NE(r.Output.find("12 kind=5 box=50,-20,300,440 name=object 40"), std::string::npos);
}

// The operations that give a caller an object's font, user data and counts,
// and the names of the stored one-byte settings (their stored values).
TEST_F(VectTest, FontUserDataAndCountsByTheirNames) {
    TRododUzVect* v = NewVect();
    const int h = v->AddObjectRecord(Sample(vokPolyline, 1));
    TFont font;
    font.SetName("Serif");
    font.SetHeight(-19);
    font.SetStyle(fsBold | fsUnderline);
    font.SetColor(0x102030);
    v->SetObjFont(h, &font);
    const TRDVectObject* o = v->GetObjRecord(h);
    ASSERT_TRUE(o->LogFont);
    EXPECT_EQ(o->LogFont->lfHeight, -19);
    EXPECT_STREQ(o->LogFont->lfFaceName, "Serif");
    EXPECT_EQ(o->PenColor, 0x102030);
    EXPECT_EQ(v->GetObjFontStyles(h), fsBold | fsUnderline);
    v->GetObjRecord(h)->LogFont.reset();
    EXPECT_EQ(v->GetObjFontStyles(h), 0u);

    EXPECT_EQ(o->PolyPointCount(), 3);
    EXPECT_EQ(v->GetObjRecord(v->AddObjectRecord(Sample(vokText, 2)))->CurvePointCount(), 3);

    // A caller's pointer is kept as given and never stored; with a length the
    // object keeps a copy of that many bytes, which streams carry.
    char block[] = "user data";
    o = v->GetObjRecord(h);
    v->SetObjUserData(h, block);
    EXPECT_EQ(o->UserData.Data(), static_cast<void*>(block));
    EXPECT_EQ(o->UserDataLength(), 0);
    v->SetObjUserDataLength(h, 4);
    EXPECT_NE(o->UserData.Data(), static_cast<void*>(block));
    EXPECT_EQ(o->UserDataLength(), 4);
    block[0] = 'X';
    EXPECT_EQ(std::memcmp(o->UserData.Data(), "user", 4), 0);
    TMemoryStream s;
    v->SaveToStreamRDV(&s);
    s.SetPosition(0);
    TRododUzVect* w = NewVect();
    ASSERT_TRUE(w->LoadFromStreamRDV(&s));
    ASSERT_EQ(w->GetObjRecord(h)->UserDataLength(), 4);
    EXPECT_EQ(std::memcmp(w->GetObjRecord(h)->UserData.Data(), "user", 4), 0);
    v->SetObjUserDataLength(h, 0);
    EXPECT_EQ(o->UserData.Data(), nullptr);

    struct Named {
        int Value, Stored;
    };
    for (const Named& n : {Named{vleNone, 0},   {vleArrow, 1},       {vleInwardArrow, 2},
                           {vaLeft, 0},         {vaRight, 1},        {vaCenter, 2},
                           {vaJustify, 3},      {vlsNone, 0},        {vlsRectangle, 1},
                           {vlsRoundRect, 2},   {vlsEllipse, 3},     {vrtGraduated, 0},
                           {vrtTextAtStart, 1}, {vrtTextCentred, 2}, {vrtTextAtEnd, 3},
                           {vfqAntialiased, 0}, {vfqClearType, 1},   {vfqClearTypeNatural, 2},
                           {vfqDefault, 3},     {vfqDraft, 4},       {vfqNonAntialiased, 5},
                           {vfqProof, 6}})
        EXPECT_EQ(n.Value, n.Stored);
    const TRDVectObject d;
    EXPECT_EQ(std::tie(d.LabelShape, d.RulerType, d.StartShape, d.TextAlign, d.FontQuality),
              std::make_tuple(vlsRectangle, vrtTextCentred, vleNone, vaLeft, vfqAntialiased));
}

// A bitmap object can show a system icon, drawn at the size asked for.
TEST_F(VectTest, ASystemIconBecomesTheObjectsPicture) {
    TRododUzVect* v = NewVect();
    TRDVectObject b = Sample(vokBitmap, 3);
    b.BitmapIndex = -1;
    const int h = v->AddObjectRecord(b);
    for (const char* name : {"32513", "IDI_HAND", "dialog-warning"}) {
        SCOPED_TRACE(name);
        v->SetObjBitmapICO(h, name, 48, 40);
        TRDBitmap* p = v->GetSharedBitmap(v->GetObjRecord(h)->BitmapIndex);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetWidth(), 48);
        EXPECT_EQ(p->GetHeight(), 40);
        EXPECT_EQ(p->GetPixelFormat(), rd24RGB);
        // The icon covers much of the picture; white stays at a corner.
        int drawn = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x) drawn += p->GetPixel24(x, y) != TRGB{255, 255, 255};
        EXPECT_GT(drawn, 48 * 40 / 4);
        EXPECT_EQ(p->GetPixel24(0, 0), (TRGB{255, 255, 255}));
    }
}

// A bitmap object made without a picture shows the system's hand icon.
TEST_F(VectTest, ABitmapObjectWithoutAPictureShowsTheHandIcon) {
    TRododUzVect* v = NewVect();
    TRDVectObject o = *v->GetObjRecord(kVectDefault);
    TRDBitmap* picture = v->GetSharedBitmap(o.BitmapIndex);
    ASSERT_NE(picture, nullptr);
    auto hand = RDDrawSystemIcon("32513", kVectDefaultBitmapSize, kVectDefaultBitmapSize);
    EXPECT_TRUE(RDBitmapsEqual(picture, hand.get()));
    o.Kind = vokBitmap;
    o.X1 = 10, o.Y1 = 10, o.X2 = 10 + kVectDefaultBitmapSize - 1, o.Y2 = 10 + kVectDefaultBitmapSize - 1;
    v->AddObjectRecord(o);
    TRDBitmap image(100, 100, rd24RGB);
    image.Fill(double(0xFFFFFF));
    v->DrawObjectsToBitmap(&image, false, kVectAll);
    // The icon covers much of its box; a blank frame would leave it white.
    int drawn = 0;
    for (int y = 12; y < 72; ++y)
        for (int x = 12; x < 72; ++x) drawn += image.GetPixel24(x, y) != TRGB{255, 255, 255};
    EXPECT_GT(drawn, 60 * 60 / 4);
}

// Assign takes another vector view's objects (as copies) and scale, or
// removes them for null; either way the change is announced.
TEST_F(VectTest, AssignTakesAnotherVectorViewsObjects) {
    TRododUzVect* a = NewVect();
    Fill(a);
    a->SetMeasureScale(2.5);
    TRododUzVect* b = NewVect(40, 30);
    b->AddObjectRecord(Sample(vokBox, 7));
    b->SelectObject(0);
    int changed = 0;
    b->OnVectorialChanged = [&](TObject*) { ++changed; };
    b->Assign(a);
    const int n = a->GetObjectsCount();
    ASSERT_EQ(b->GetObjectsCount(), n);
    for (int h = 0; h < n; ++h) {
        const TRDVectObject *x = a->GetObjRecord(h), *y = b->GetObjRecord(h);
        EXPECT_TRUE(x->Kind == y->Kind && x->X1 == y->X1 && x->Y2 == y->Y2 && x->Text == y->Text) << h;
        if (RDVectUsesBitmap(*x)) {
            EXPECT_TRUE(RDBitmapsEqual(a->GetSharedBitmap(x->BitmapIndex), b->GetSharedBitmap(y->BitmapIndex)));
        }
    }
    EXPECT_DOUBLE_EQ(b->GetMeasureScale(), 2.5);
    EXPECT_EQ(b->GetSelObjectCount(), 0);
    EXPECT_EQ(b->GetRDBitmap()->GetWidth(), 100) << "and the image, as a view's Assign does";
    EXPECT_EQ(changed, 1);
    const int bitmap = vokBitmap - 1;
    EXPECT_NE(b->GetSharedBitmap(b->GetObjRecord(bitmap)->BitmapIndex),
              a->GetSharedBitmap(a->GetObjRecord(bitmap)->BitmapIndex));
    a->RemoveAllObjects();
    EXPECT_EQ(b->GetObjRecord(vokText - 1)->Text, Sample(vokText, vokText).Text);
    // Any other source leaves the objects; null removes them.
    TRDBitmap picture(20, 10, rd24RGB);
    b->Assign(&picture);
    EXPECT_EQ(b->GetObjectsCount(), n);
    EXPECT_EQ(changed, 1);
    b->Assign(nullptr);
    EXPECT_EQ(b->GetObjectsCount(), 0);
    EXPECT_EQ(b->GetSharedBitmapSlots(), 1);
    EXPECT_EQ(changed, 2);
}

// A grip picture replaces the drawn grips, centred on each, and sets the
// grip radius to half its larger side.
TEST_F(VectTest, AGripPictureIsDrawnCentredOnEachGrip) {
    TRododUzVect* v = PlaceVect(100, 80, 0);
    v->Update();
    TRDVectObject o = Sample(vokBox, 1);
    o.X1 = 20, o.Y1 = 20, o.X2 = 60, o.Y2 = 50;
    v->SelectObject(v->AddObjectRecord(o));
    TBitmap red;
    red.SetSize(10, 6);
    red.GetCanvas()->GetBrush()->SetColor(0x0000FF);
    red.GetCanvas()->FillRect(TRect{0, 0, 10, 6});
    TPicture picture;
    picture.SetGraphic(&red);
    v->SetObjGripImage(&picture);
    EXPECT_EQ(v->GripRadius, 5);
    ASSERT_NE(v->GetObjGripImage()->GetGraphic(), nullptr);
    TRDBitmap dest(v->GetViewWidth(), v->GetViewHeight(), rd24RGB);
    v->PaintTo(&dest, nullptr, true);
    const int cx = v->BitmapToClientX(60), cy = v->BitmapToClientY(50);
    for (TPoint p : {TPoint{cx - 5, cy - 3}, TPoint{cx + 4, cy + 2}})
        EXPECT_EQ(dest.GetPixel24(p.x, p.y), (TRGB{0, 0, 255})) << p.x - cx << "," << p.y - cy;
    EXPECT_EQ(dest.GetPixel24(cx, cy + 4), (TRGB{0, 0, 0})) << "the image: no drawn grip around the picture";
}

TEST_F(VectTest, EqualBitmapsShareOneEntryOnlyWhenSharingIsOn) {
    auto pic = Picture(4, 4, 3);
    for (bool share : {true, false}) {
        SCOPED_TRACE(share);
        TRododUzVect* v = NewVect();
        v->SetShareBitmaps(share);
        TRDVectObject o = Sample(vokBitmap, 1);
        o.BitmapIndex = -1;
        const int h1 = v->AddObjectRecord(o), h2 = v->AddObjectRecord(o);
        v->SetObjBitmap(h1, pic.get());
        v->SetObjBitmap(h2, pic.get());
        const int i1 = v->GetObjRecord(h1)->BitmapIndex, i2 = v->GetObjRecord(h2)->BitmapIndex;
        EXPECT_EQ(i1 == i2, share);
        EXPECT_EQ(v->GetSharedBitmapCount(i1), share ? 2 : 1);
        // Releasing one keeps the other's picture.
        v->SetObjBitmap(h1, nullptr);
        EXPECT_EQ(v->GetObjRecord(h1)->BitmapIndex, -1);
        ASSERT_TRUE(v->GetSharedBitmap(i2));
        EXPECT_TRUE(RDBitmapsEqual(v->GetSharedBitmap(i2), pic.get()));
    }
}

TEST_F(VectTest, CopiedObjectsGetBitmapsOfTheirOwn) {
    TRododUzVect* a = NewVect();
    Fill(a);
    TRododUzVect* b = NewVect();
    a->CopyObjectsTo(b);
    ASSERT_EQ(b->GetObjectsCount(), a->GetObjectsCount());
    const int bitmap = vokBitmap - 1, memo = vokMemo - 1;
    const int i = b->GetObjRecord(bitmap)->BitmapIndex, j = b->GetObjRecord(memo)->BitmapIndex;
    EXPECT_NE(i, j);
    EXPECT_EQ(b->GetSharedBitmapCount(i), 1);
    EXPECT_TRUE(RDBitmapsEqual(b->GetSharedBitmap(i), a->GetSharedBitmap(a->GetObjRecord(bitmap)->BitmapIndex)));
    a->RemoveAllObjects();
    ASSERT_TRUE(b->GetSharedBitmap(j));
    EXPECT_EQ(b->GetObjRecord(memo)->Text, "ab\ncd");
}

TEST_F(VectTest, RemovingAllObjectsKeepsOnlyTheDefaultBitmap) {
    TRododUzVect* v = NewVect();
    Fill(v);
    v->SelectObject(0);
    v->RemoveAllObjects();
    EXPECT_EQ(v->GetObjectsCount(), 0);
    EXPECT_EQ(v->GetSelObjectCount(), 0);
    EXPECT_EQ(v->GetSharedBitmapSlots(), 1);
    EXPECT_EQ(v->GetObjRecord(kVectDefault)->BitmapIndex, 0);
    EXPECT_EQ(v->AddObjectRecord(Sample(vokBox, 1)), 0);
    EXPECT_EQ(v->GetObjRecord(kVectLast), v->GetObjRecord(0));
    EXPECT_EQ(v->GetObjRecord(kVectAll), nullptr);
    EXPECT_EQ(v->GetObjRecord(kVectNone), nullptr);
}

TEST_F(VectTest, SelectionBoxCoversObjectsOutsideTheImage) {
    struct Case {
        const char* Name;
        std::vector<TRect> Boxes;
        TRect Expected;
    } cases[] = {
        {"inside", {{10, 20, 30, 40}, {5, 25, 15, 60}}, {5, 20, 30, 60}},
        {"right of and below the image", {{150, 160, 200, 210}}, {150, 160, 200, 210}},
        {"left of and above the image", {{-50, -40, -10, -5}}, {-50, -40, -10, -5}},
        {"reversed line corners", {{80, 90, 20, 10}}, {20, 10, 80, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRododUzVect* v = NewVect(100, 100);
        for (const TRect& r : c.Boxes) {
            TRDVectObject o = Sample(vokLine, 1);
            o.Flags = rdvfSelectable;
            std::tie(o.X1, o.Y1, o.X2, o.Y2) = std::tie(r.left, r.top, r.right, r.bottom);
            v->SelectObject(v->AddObjectRecord(o));
        }
        const TRect got = v->GetSelectionBox();
        EXPECT_EQ(std::tie(got.left, got.top, got.right, got.bottom),
                  std::tie(c.Expected.left, c.Expected.top, c.Expected.right, c.Expected.bottom));
    }
    // An object that cannot be selected stays out of the selection.
    TRododUzVect* v = NewVect();
    TRDVectObject o = Sample(vokBox, 1);
    o.Flags = rdvfVisible;
    v->SelectObject(v->AddObjectRecord(o));
    EXPECT_EQ(v->GetSelObjectCount(), 0);
}

TEST_F(VectTest, SelectingTwiceListsTheObjectOnce) {
    TRododUzVect* v = NewVect();
    TRDVectObject o = Sample(vokBox, 1);
    o.Flags = rdvfSelectable;
    const int a = v->AddObjectRecord(o), b = v->AddObjectRecord(o);
    v->SelectObject(a);
    v->SelectObject(a);
    v->SelectObject(kVectLast);
    v->SelectObject(b);
    EXPECT_EQ(v->GetSelObjectCount(), 2);
    v->UnSelObject(a);
    EXPECT_FALSE(v->IsSelObject(a));
    EXPECT_EQ(v->GetSelObjectCount(), 1);
    EXPECT_EQ(v->GetSelObject(0), b);
}

TEST_F(VectTest, TheRubberBandSelectsInDrawOrderWithOneEventEach) {
    TRododUzVect* v = NewVect();
    struct Object {
        TRect Box;
        uint8_t Flags;
    } objects[] = {
        {{10, 10, 20, 20}, rdvfSelectable}, // 0: inside
        {{5, 10, 20, 20}, rdvfSelectable},  // 1: past the left edge
        {{20, 20, 10, 10}, rdvfSelectable}, // 2: inside, corners reversed
        {{10, 10, 20, 20}, rdvfVisible},    // 3: cannot be selected
        {{10, 10, 50, 50}, rdvfSelectable}, // 4: on the band's edge
        {{10, 10, 51, 20}, rdvfSelectable}, // 5: past the right edge
        {{30, 30, 40, 40}, rdvfSelectable}, // 6: inside, selected before
        {{12, 12, 14, 14}, rdvfSelectable}, // 7: inside
    };
    for (const Object& o : objects) {
        TRDVectObject r = Sample(vokLine, 1);
        r.Flags = o.Flags;
        std::tie(r.X1, r.Y1, r.X2, r.Y2) = std::tie(o.Box.left, o.Box.top, o.Box.right, o.Box.bottom);
        v->AddObjectRecord(r);
    }
    v->SelectObject(6);
    std::vector<int> seen;
    v->OnSelectObject = [&](TObject*) {
        seen.push_back(v->GetSelObjectCount());
        // A handler's own change is seen by the band: 6 is met again after 2.
        if (v->GetSelObjectCount() == 3 && v->IsSelObject(6)) v->UnSelObject(6);
    };
    v->SelectObjectsInRect(10, 10, 50, 50);
    std::vector<int> selection;
    for (int i = 0; i < v->GetSelObjectCount(); ++i) selection.push_back(v->GetSelObject(i));
    EXPECT_EQ(selection, (std::vector<int>{0, 2, 4, 6, 7}));
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 2, 3, 4, 5}));
}

TEST_F(VectTest, TheRubberBandCostsInProportionToTheObjects) {
    // Every other object inside the band, a few selected before. The sizes stay
    // where the records the band reads fit the processor's caches alike.
    std::map<int, TRododUzVect*> views;
    auto view = [&](int Count) {
        TRododUzVect*& v = views[Count];
        if (v) return v;
        v = NewVect();
        for (int i = 0; i < Count; ++i) {
            TRDVectObject o = Sample(vokLine, 1);
            o.Flags = rdvfSelectable;
            std::tie(o.X1, o.Y1, o.X2, o.Y2) = std::make_tuple(i % 90, i % 70, i % 90 + 5 + i % 2 * 100, i % 70 + 5);
            v->AddObjectRecord(o);
        }
        return v;
    };
    test::ExpectLinear(
        [&](int Count, int Runs) {
            TRododUzVect* v = view(Count);
            double spent = 0;
            for (int r = 0; r < Runs; ++r) {
                v->UnSelAllObjects();
                for (int h = 0; h < Count; h += 250) v->SelectObject(h);
                const double start = test::ThreadNanoseconds();
                v->SelectObjectsInRect(0, 0, 100, 100);
                spent += test::ThreadNanoseconds() - start;
                EXPECT_EQ(v->GetSelObjectCount(), Count / 2);
            }
            return spent;
        },
        3000);
}

TEST_F(VectTest, ObjectsExtentsAtTheIntLimitsStayInRange) {
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    struct Case {
        const char* Name;
        TRect Corners;
        int Right, Bottom;
    } cases[] = {
        {"ordinary", {3, 4, 9, 19}, 10, 20},
        {"at the largest int", {0, 0, kMax, kMax}, kMax, kMax},
        {"one below it", {kMax - 1, 5, 2, kMax - 1}, kMax, kMax},
        {"at the smallest int", {kMin, kMin, kMin, kMin}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRododUzVect* v = NewVect();
        TRDVectObject o = Sample(vokLine, 1);
        std::tie(o.X1, o.Y1, o.X2, o.Y2) = std::tie(c.Corners.left, c.Corners.top, c.Corners.right, c.Corners.bottom);
        v->AddObjectRecord(o);
        const TRect r = v->GetObjectsExtents();
        EXPECT_EQ(std::tie(r.left, r.top, r.right, r.bottom), std::make_tuple(0, 0, c.Right, c.Bottom));
    }
}

// The view's state that a failed load must leave alone.
struct Snapshot {
    explicit Snapshot(TRododUzVect* V)
        : Count(V->GetObjectsCount()), Share(V->GetShareBitmaps()), Scale(V->GetMeasureScale()),
          DefaultIndex(V->GetObjRecord(kVectDefault)->BitmapIndex), Stream([&] {
              TMemoryStream s;
              V->SaveToStreamRDV(&s);
              return Bytes(s);
          }()) {}
    int Count;
    bool Share;
    double Scale;
    int DefaultIndex;
    std::string Stream;
    void Expect(TRododUzVect* V) const {
        EXPECT_EQ(V->GetObjectsCount(), Count);
        EXPECT_EQ(V->GetShareBitmaps(), Share);
        EXPECT_EQ(V->GetMeasureScale(), Scale);
        EXPECT_EQ(V->GetObjRecord(kVectDefault)->BitmapIndex, DefaultIndex);
        ASSERT_TRUE(V->GetSharedBitmap(DefaultIndex));
        EXPECT_EQ(Snapshot(V).Stream, Stream);
    }
};

TEST_F(VectTest, AFailedLoadLeavesTheObjectsTheSharingFlagAndTheDefaultBitmap) {
    TRododUzVect* src = NewVect();
    Fill(src);
    const std::string good = SaveRDV(src);

    TRododUzVect* v = NewVect();
    v->SetShareBitmaps(false);
    v->SetMeasureScale(7);
    v->AddObjectRecord(Sample(vokEllipse, 3));
    const Snapshot before(v);

    // Every cut of a good stream fails.
    for (size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        ASSERT_FALSE(LoadRDV(v, good.substr(0, n)));
        EXPECT_FALSE(v->GetLoadFailReason().empty());
    }
    before.Expect(v);

    // Wrong headers and lying counts.
    auto patched = [&](size_t At, std::string With) {
        return good.substr(0, At) + With + good.substr(At + With.size());
    };
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"magic", patched(0, "RDX")},
        {"version 0", patched(3, "0")},
        {"version R", patched(3, "R")},
        {"negative bitmap count", patched(16, std::string("\xff\xff\xff\xff", 4))},
        {"bitmap count beyond the entries", patched(16, std::string("\x00\x00\x01\x00", 4))},
        {"image that is no PNG", patched(28, "XXXX")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(LoadRDV(v, c.Bytes));
        EXPECT_FALSE(v->GetLoadFailReason().empty());
        before.Expect(v);
    }

    // Flipped bits either load or leave everything as it was.
    TRododUzVect* w = NewVect();
    w->AddObjectRecord(Sample(vokEllipse, 3));
    const std::string base = SaveRDV(w);
    const Snapshot keep(w);
    for (size_t i = 0; i < good.size(); i += 7) {
        SCOPED_TRACE(i);
        std::string bad = good;
        bad[i] = char(bad[i] ^ (1 << (i % 8)));
        if (LoadRDV(w, bad)) ASSERT_TRUE(LoadRDV(w, base));
        else keep.Expect(w);
    }

    // The good stream still loads, and sharing is back to what it was.
    ASSERT_TRUE(LoadRDV(v, good)) << v->GetLoadFailReason();
    EXPECT_FALSE(v->GetShareBitmaps());
    EXPECT_EQ(v->GetObjectsCount(), src->GetObjectsCount());
}

// A header of version V with the scale in its form, the entries, then an
// object block with no objects.
std::string OldStream(char V, const std::string& Entries, int32_t Bitmaps) {
    test::ByteWriter w(false);
    w.Bytes = {'R', 'D', 'V', uint8_t(V)};
    w.U32(0);
    if (V == '1') {
        w.U32(3);
    } else {
        double d = 3;
        uint8_t b[8];
        std::memcpy(b, &d, 8);
        w.Bytes.insert(w.Bytes.end(), b, b + 8);
    }
    w.U32(uint32_t(Bitmaps));
    std::string out(w.Bytes.begin(), w.Bytes.end());
    out += Entries;
    TMemoryStream block;
    {
        TZCompressionStream z(&block, zcDefault);
        const int32_t none = 0;
        z.WriteBuffer(&none, 4);
        z.Finish();
    }
    return out + Bytes(block);
}

std::string PNGOf(TRDBitmap* B) {
    TMemoryStream s;
    TIOParamsVals params(nullptr);
    TRDProgressRecord progress;
    RDWritePNGStream(&s, B, params, progress, nullptr);
    return Bytes(s);
}

std::string Zipped(const std::string& Data) {
    TMemoryStream s;
    TZCompressionStream z(&s, zcDefault);
    z.WriteBuffer(Data.data(), int64_t(Data.size()));
    z.Finish();
    return Bytes(s);
}

TEST_F(VectTest, OlderHeadersAndAlphaBlocksAreReadWithinTheirLengths) {
    auto pic = Picture(4, 2, 5);
    const std::string png = PNGOf(pic.get());
    auto entry = [&](const std::string& Alpha) {
        const int32_t one = 1, n = int32_t(Alpha.size());
        return std::string(reinterpret_cast<const char*>(&one), 4) + png +
               std::string(reinterpret_cast<const char*>(&n), 4) + Alpha;
    };
    // Alpha rows are as long as the alpha channel's rows, padded to 4 bytes.
    const std::string rows(2 * 4, '\x80');
    const struct {
        const char* Name;
        std::string Stream;
        bool Loads;
    } cases[] = {
        {"version 1: scale in 4 bytes", OldStream('1', "", 0), true},
        {"version 7: alpha block", OldStream('7', entry(Zipped(rows)), 1), true},
        {"version 7: alpha block shorter than the image", OldStream('7', entry(Zipped(rows.substr(0, 5))), 1), false},
        {"version 7: alpha length beyond the stream",
         OldStream('7', entry(Zipped(rows)).substr(0, 4 + png.size()) + std::string("\xff\xff\x00\x00", 4), 1), false},
        {"version 7: alpha block not zlib", OldStream('7', entry("garbage!"), 1), false},
        {"version =: no alpha block", OldStream('=', std::string("\x01\0\0\0", 4) + png, 1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRododUzVect* v = NewVect();
        EXPECT_EQ(LoadRDV(v, c.Stream), c.Loads) << v->GetLoadFailReason();
        EXPECT_EQ(v->GetMeasureScale(), c.Loads ? 3.0 : 1.0);
    }
}

TEST_F(VectTest, FilesAndTheAllStream) {
    TRododUzVect* a = NewVect(30, 20);
    Fill(a);
    test::TempDir dir;
    TRododUzVect* b = NewVect();
    b->AddObjectRecord(Sample(vokBox, 2));
    EXPECT_FALSE(b->LoadFromFileRDV(""));
    EXPECT_FALSE(b->LoadFromFileRDV(dir / "missing.rdv"));
    EXPECT_FALSE(b->GetLoadFailReason().empty());
    EXPECT_EQ(b->GetObjectsCount(), 1);

    test::WriteFile(dir / "a.rdv", SaveRDV(a));
    ASSERT_TRUE(b->LoadFromFileRDV(dir / "a.rdv")) << b->GetLoadFailReason();
    EXPECT_EQ(b->GetObjectsCount(), a->GetObjectsCount());

    TMemoryStream all;
    a->SaveToStreamAll(&all, -1);
    TRododUzVect* c = NewVect();
    all.SetPosition(0);
    ASSERT_TRUE(c->LoadFromStreamAll(&all)) << c->GetLoadFailReason();
    EXPECT_EQ(c->GetRDBitmap()->GetWidth(), 30);
    EXPECT_EQ(SaveRDV(c), SaveRDV(a));

    // Written after a caller's own bytes, the ALL stream leaves them alone.
    TMemoryStream after;
    after.WriteBuffer("HEAD", 4);
    a->SaveToStreamAll(&after, -1);
    EXPECT_EQ(Bytes(after).substr(0, 4), "HEAD");
    after.SetPosition(4);
    TRododUzVect* d = NewVect();
    ASSERT_TRUE(d->LoadFromStreamAll(&after)) << d->GetLoadFailReason();
    EXPECT_EQ(SaveRDV(d), SaveRDV(a));

    // An offset beyond the stream fails, keeping the objects.
    std::string bad = Bytes(all);
    const int32_t far = int32_t(bad.size()) + 10;
    std::memcpy(bad.data(), &far, 4);
    TRDMemStream s(bad.data(), int64_t(bad.size()));
    EXPECT_FALSE(c->LoadFromStreamAll(&s));
    EXPECT_EQ(c->GetObjectsCount(), a->GetObjectsCount());
}

TEST_F(VectTest, AnAllStreamWithGoodLayersAndCutObjectsChangesNothing) {
    TRododUzVect* a = NewVect(30, 20);
    Fill(a);
    TMemoryStream all;
    a->SaveToStreamAll(&all, -1);
    const std::string whole = Bytes(all);
    int32_t at;
    std::memcpy(&at, whole.data(), 4);
    auto layersOf = [](TRododUzVect* V) {
        TMemoryStream s;
        V->LayersSaveToStream(&s, -2);
        return Bytes(s);
    };
    for (size_t cut : {size_t(at) + 2, size_t(at) + 20, whole.size() - 1}) {
        SCOPED_TRACE(cut);
        TRododUzVect* v = NewVect(100, 100);
        v->AddObjectRecord(Sample(vokBox, 2));
        const std::string layers = layersOf(v);
        const Snapshot before(v);
        TRDMemStream s(whole.data(), int64_t(cut));
        EXPECT_FALSE(v->LoadFromStreamAll(&s));
        EXPECT_FALSE(v->GetLoadFailReason().empty());
        EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 100);
        EXPECT_EQ(layersOf(v), layers);
        before.Expect(v);
    }
}

void PutBlock(UINT Format, const std::string& Bytes) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, Bytes.size());
    if (!Bytes.empty()) std::memcpy(GlobalLock(h), Bytes.data(), Bytes.size());
    GlobalUnlock(h);
    SetClipboardData(Format, h);
    CloseClipboard();
}

TEST_F(VectTest, AForeignClipboardBlockIsReadWithinItsSize) {
    ASSERT_NE(RDVectClipboardFormat(), 0u);
    TRododUzVect* a = NewVect();
    Fill(a);
    const std::string good = SaveRDV(a);
    TRododUzVect* v = NewVect();
    v->AddObjectRecord(Sample(vokBox, 2));
    for (size_t n : {size_t(0), size_t(3), size_t(20), good.size() / 2, good.size() - 1}) {
        SCOPED_TRACE(n);
        PutBlock(RDVectClipboardFormat(), good.substr(0, n));
        EXPECT_FALSE(v->LoadFromClipboardRDV());
        EXPECT_EQ(v->GetObjectsCount(), 1);
    }
    PutBlock(RDVectClipboardFormat(), good);
    ASSERT_TRUE(v->LoadFromClipboardRDV()) << v->GetLoadFailReason();
    EXPECT_EQ(v->GetObjectsCount(), a->GetObjectsCount());
}

} // namespace
} // namespace tess
