// The IO component's loads of vector objects (RDV), layers (LYR) and both
// (ALL): into an attached vector view, into a plain image through a temporary
// view, by extension, by type and by content; and damaged or hostile files
// that must fail without touching the image or the view.
#include "imaging/core/loadmeter.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioobjects.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/proc/rododuzproc.h"
#include "imaging/vector/rododuzvect.h"
#include "imaging/vector/vectobjectfiles.h"
#include "platform/sys/stream.h"
#include "tests/imaging/vectviewfixture.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/support/meterjudgement.h"
#include "tests/support/rastertools.h"
#include "tests/support/sizebombs.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <random>
#include <vector>

namespace tess {
namespace {

constexpr TColor kRed = 0x0000FF;

std::string Bytes(TMemoryStream& S) {
    return std::string(static_cast<const char*>(S.GetMemory()), size_t(S.GetSize()));
}

TRDVectObject RedBox(int X1, int Y1, int X2, int Y2) {
    TRDVectObject o;
    o.Kind = vokBox;
    o.X1 = X1, o.Y1 = Y1, o.X2 = X2, o.Y2 = Y2;
    o.PenColor = kRed, o.BrushColor = kRed, o.BrushStyle = bsSolid;
    return o;
}

class IOObjectsTest : public test::VectViewFixture {
protected:
    TRododUzVect* NewVect(int IW = 30, int IH = 20) { return PlaceVect(IW, IH, double(0x00FF00)); }
    // An RDV stream with two red boxes, the furthest corner at (59, 39).
    std::string RDV() {
        TRododUzVect* v = NewVect();
        v->AddObjectRecord(RedBox(10, 10, 19, 19));
        v->AddObjectRecord(RedBox(40, 30, 59, 39));
        TMemoryStream s;
        v->SaveToStreamRDV(&s);
        return Bytes(s);
    }
    // A layers stream of one 50 x 40 blue layer; with Objects, an ALL stream
    // with the two boxes above it.
    std::string Layers(bool Objects) {
        TRododUzVect* v = NewVect(50, 40);
        v->GetRDBitmap()->Fill(double(0xFF0000));
        if (Objects) v->AddObjectRecord(RedBox(10, 10, 19, 19));
        TMemoryStream s;
        if (Objects) v->SaveToStreamAll(&s, -1);
        else v->LayersSaveToStream(&s, -1);
        return Bytes(s);
    }
    test::TempDir Dir;
};

TColor Pixel(TRDBitmap* B, int X, int Y) {
    const TRGB c = B->GetPixel24(X, Y);
    return TColor(c.R | c.G << 8 | c.B << 16);
}

TEST_F(IOObjectsTest, VectorFileLoadsIntoTheAttachedViewOverATransparentImage) {
    const std::string file = Dir / "shapes.rdv";
    test::WriteFile(file, RDV());
    TRododUzVect* v = NewVect();
    TRododUzIO* io = v->GetIO();
    io->LoadFromFile(test::Wide(file));
    EXPECT_FALSE(io->Aborting) << io->GetObjectsFailReason();
    EXPECT_EQ(io->Params->FILETYPE, 25);
    ASSERT_EQ(v->GetObjectsCount(), 2);
    TRDBitmap* image = v->GetRDBitmap();
    EXPECT_EQ(image->GetWidth(), 60);
    EXPECT_EQ(image->GetHeight(), 40);
    EXPECT_EQ(Pixel(image, 30, 5), TColor(0xFFFFFF));
    ASSERT_TRUE(image->HasAlphaChannel());
    EXPECT_EQ(image->GetAlphaChannel()->GetPixel8(30, 5), 0);
}

// A drawing loaded into a view is laid out as a picture load lays out its
// image: as the first picture, and after a larger one, in a plain view (which
// shows the drawing in its image) as in a vector view (which holds the
// objects). Before, a plain view kept the earlier layout: a dot on grey, or
// the drawing in a corner of the earlier picture's area. The layout matches
// what a fresh update makes of it, with the view fitting the picture or not.
TEST_F(IOObjectsTest, VectorFileLoadedIntoAViewIsLaidOutAsAPicture) {
    const std::string file = Dir / "shapes.rdv";
    test::WriteFile(file, RDV());
    struct Case {
        const char* What;
        bool Vector;
        int Before; // the side of the picture shown before; 0 none
        bool Fit;
    };
    const Case cases[] = {
        {"plain, as the first picture", false, 0, false},
        {"plain, after a larger picture", false, 150, false},
        {"plain, fitted", false, 150, true},
        {"vector, as the first picture", true, 0, false},
        {"vector, after a larger picture", true, 150, false},
        {"vector, fitted", true, 150, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TForm* f = ShownForm(240, 200);
        TRododUzView* v = c.Vector ? new TRododUzVect(f) : new TRododUzView(f);
        v->SetBounds(0, 0, 200, 160);
        v->SetParent(f);
        v->AutoFit = c.Fit;
        TRododUzIO* io = v->GetIO();
        if (c.Before) {
            const std::string png = Dir / "before.png";
            TRDBitmap picture(c.Before, c.Before, rd24RGB);
            picture.Fill(0.0);
            io->GetRDBitmap()->Assign(&picture);
            io->SaveToFile(test::Wide(png));
            io->LoadFromFile(test::Wide(png));
            ASSERT_FALSE(io->Aborting);
        }
        io->LoadFromFile(test::Wide(file));
        ASSERT_FALSE(io->Aborting) << io->GetObjectsFailReason();
        ASSERT_EQ(v->GetRDBitmap()->GetWidth(), 60);
        // Where the view shows the picture and at what zoom.
        auto layout = [&] {
            return std::vector<double>{double(v->GetExtentX()), double(v->GetExtentY()), double(v->GetOffsetX()),
                                       double(v->GetOffsetY()), v->GetZoomX()};
        };
        const std::vector<double> loaded = layout();
        if (!c.Fit) {
            EXPECT_EQ(loaded[0], 60);
            EXPECT_EQ(loaded[1], 40);
        }
        v->Update();
        EXPECT_EQ(loaded, layout());
    }
}

// A view's own objects put back after a refused load are read within a load
// of their own: the file's refusal, however late, cannot keep them out; the
// file's load stays refused with its reason when they are back.
TEST_F(IOObjectsTest, ObjectsPutBackAfterARefusedLoadAreReadOutsideItsMeter) {
    const std::string rdv = RDV();
    TRododUzVect* v = NewVect();
    TRDLoadScope load;
    RDLoadRefuse("planted");
    TRDMemStream refused(rdv.data(), int64_t(rdv.size()));
    EXPECT_FALSE(v->LoadFromStreamRDV(&refused));
    {
        TRDLoadAside own;
        EXPECT_FALSE(RDLoadRefused());
        TRDMemStream back(rdv.data(), int64_t(rdv.size()));
        EXPECT_TRUE(v->LoadFromStreamRDV(&back)) << v->GetLoadFailReason();
    }
    EXPECT_EQ(v->GetObjectsCount(), 2);
    EXPECT_STREQ(RDLoadRefusal(), "planted");
}

// Without a vector view the objects are drawn into the image, which shows
// them and is transparent around them.
TEST_F(IOObjectsTest, VectorFileIsDrawnIntoAPlainImage) {
    const std::string file = Dir / "shapes.rdv";
    test::WriteFile(file, RDV());
    TRododUzIO io(nullptr);
    for (const bool byType : {false, true}) {
        SCOPED_TRACE(byType ? "by type" : "by extension");
        if (byType) io.LoadFromFileFormat(test::Wide(file), 25);
        else io.LoadFromFile(test::Wide(file));
        EXPECT_FALSE(io.Aborting) << io.GetObjectsFailReason();
        TRDBitmap* image = io.GetRDBitmap();
        ASSERT_EQ(image->GetWidth(), 60);
        ASSERT_EQ(image->GetHeight(), 40);
        EXPECT_EQ(Pixel(image, 15, 15), kRed);
        EXPECT_EQ(Pixel(image, 50, 35), kRed);
        ASSERT_TRUE(image->HasAlphaChannel());
        EXPECT_EQ(image->GetAlphaChannel()->GetPixel8(15, 15), 255) << "the objects show";
        EXPECT_EQ(image->GetAlphaChannel()->GetPixel8(30, 5), 0);
    }
}

TEST_F(IOObjectsTest, LayersAndAllFilesLoadIntoViewsAndImages) {
    const std::string lyr = Dir / "one.lyr", all = Dir / "both.all";
    test::WriteFile(lyr, Layers(false));
    test::WriteFile(all, Layers(true));
    {
        SCOPED_TRACE("layers into a plain image");
        TRDLoadScope outer; // kept open to read what the load counted
        TRododUzIO io(nullptr);
        io.LoadFromFile(test::Wide(lyr));
        EXPECT_FALSE(io.Aborting);
        EXPECT_EQ(io.Params->FILETYPE, 26);
        ASSERT_EQ(io.GetRDBitmap()->GetWidth(), 50);
        EXPECT_EQ(Pixel(io.GetRDBitmap(), 5, 5), TColor(0xFF0000));
        EXPECT_GE(RDLoadWorkOf(TRDLoadWork::ComposePixel), 50 * 40 * RDLoadPrice(TRDLoadWork::ComposePixel))
            << "the layer's blend onto the merged picture is paid";
    }
    {
        SCOPED_TRACE("both into a plain image");
        TRododUzIO io(nullptr);
        io.LoadFromFile(test::Wide(all));
        EXPECT_FALSE(io.Aborting);
        ASSERT_EQ(io.GetRDBitmap()->GetWidth(), 50);
        EXPECT_EQ(Pixel(io.GetRDBitmap(), 5, 5), TColor(0xFF0000));
        EXPECT_EQ(Pixel(io.GetRDBitmap(), 15, 15), kRed) << "the object is drawn over the layer";
    }
    {
        SCOPED_TRACE("both into a vector view, detected by content");
        TRododUzVect* v = NewVect();
        TMemoryStream s;
        const std::string bytes = Layers(true);
        s.Write(bytes.data(), int64_t(bytes.size()));
        s.SetPosition(0);
        v->GetIO()->LoadFromStream(&s);
        EXPECT_FALSE(v->GetIO()->Aborting) << v->GetIO()->GetObjectsFailReason();
        EXPECT_EQ(v->GetObjectsCount(), 1);
        EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 50);
    }
}

// A layers file loaded into a plain image is merged as a view shows it: a
// red layer under a mask of zeros stays hidden.
TEST_F(IOObjectsTest, LayersFileIntoAPlainImageIsMergedAsTheViewShowsIt) {
    TRododUzVect* v = NewVect(50, 40);
    v->GetRDBitmap()->Fill(double(0xFF0000));
    v->LayersAdd();
    ASSERT_TRUE(v->GetRDBitmap()->Allocate(10, 10, rd24RGB));
    v->GetRDBitmap()->Fill(double(kRed));
    v->CurrentLayer()->PosX = 5, v->CurrentLayer()->PosY = 5;
    v->LayersAdd();
    ASSERT_TRUE(v->GetRDBitmap()->Allocate(10, 10, rd8g));
    v->GetRDBitmap()->Fill(0);
    TRDLayer* mask = v->CurrentLayer();
    mask->PosX = 5, mask->PosY = 5, mask->IsMask = true, mask->Visible = false;
    TMemoryStream s;
    v->LayersSaveToStream(&s, -1);
    const std::string file = Dir / "masked.lyr";
    test::WriteFile(file, Bytes(s));

    TRododUzIO io(nullptr);
    io.LoadFromFile(test::Wide(file));
    ASSERT_FALSE(io.Aborting) << io.GetObjectsFailReason();
    ASSERT_EQ(io.GetRDBitmap()->GetWidth(), 50);
    EXPECT_EQ(Pixel(io.GetRDBitmap(), 10, 10), TColor(0xFF0000)) << "the masked layer is hidden";
}

// Damaged, wrong and hostile input: the load aborts with a reason and leaves
// the image (and the view's objects) as they were.
TEST_F(IOObjectsTest, BadFilesFailCleanly) {
    const std::string good = RDV();
    TRododUzVect* far = NewVect();
    far->AddObjectRecord(RedBox(0, 0, 2000000000, 2000000000));
    far->AddObjectRecord(RedBox(0, 0, INT32_MAX, INT32_MAX)); // one past it does not fit an int
    TMemoryStream farStream;
    far->SaveToStreamRDV(&farStream);
    std::string flipped = good;
    flipped[flipped.size() / 2] ^= 0x5A;
    struct Case {
        const char* What;
        std::string Bytes;
        const char* Ext;
    };
    const std::vector<Case> cases = {
        {"cut short", good.substr(0, good.size() / 2), "rdv"},
        {"header only", good.substr(0, 4), "rdv"},
        {"empty", "", "rdv"},
        {"wrong header", "XYZQ" + good.substr(4), "rdv"},
        {"flipped bits", flipped, "rdv"},
        {"objects too far for an image", Bytes(farStream), "rdv"},
        {"layers cut short", Layers(false).substr(0, 40), "lyr"},
        {"both cut short", Layers(true).substr(0, 60), "all"},
        {"both with an offset past the end", std::string("\xFF\xFF\x00\x00", 4) + Layers(true).substr(4), "all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string file = Dir / (std::string("bad.") + c.Ext);
        test::WriteFile(file, c.Bytes);
        TRododUzVect* v = NewVect();
        v->AddObjectRecord(RedBox(1, 1, 5, 5));
        v->AddObjectRecord(RedBox(2, 2, 7, 7));
        v->GetIO()->LoadFromFile(test::Wide(file));
        EXPECT_TRUE(v->GetIO()->Aborting);
        ASSERT_EQ(v->GetObjectsCount(), 2);
        EXPECT_EQ(v->GetObjRecord(1)->X2, 7);
        EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 30);
        EXPECT_EQ(Pixel(v->GetRDBitmap(), 2, 2), TColor(0x00FF00));

        TRododUzIO io(nullptr);
        io.GetRDBitmap()->Allocate(7, 7, rd24RGB);
        io.LoadFromFile(test::Wide(file));
        EXPECT_TRUE(io.Aborting);
        EXPECT_FALSE(io.GetObjectsFailReason().empty());
        EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 7);
    }
    TRododUzIO io(nullptr);
    io.LoadFromFile(test::Wide(Dir / "missing.rdv"));
    EXPECT_TRUE(io.Aborting);
}

// Pictures made from objects or layers are bounded by what their file holds:
// a lone box far out, one box over 22000 x 22000 in a small file, or two 1 x 1
// layers 22000 apart are refused before the picture is made, the image kept;
// small boxes spread over a picture, with bytes enough for the space between
// them, still load.
TEST_F(IOObjectsTest, PicturesOfFarObjectsAndLayersAreBoundedByTheirFile) {
    namespace bombs = test::bombs;
    auto text = [](const bombs::Bytes& B) { return std::string(B.begin(), B.end()); };
    std::vector<TRDVectObject> spread;
    for (int i = 0; i < 12; ++i) spread.push_back(RedBox(i * 150, i * 100, i * 150 + 40, i * 100 + 20));
    const bombs::Bytes one = bombs::PlainPng(1, 1);
    struct Case {
        const char* What;
        std::string Bytes;
        const char* Ext;
        int Width; // 0: refused
    };
    const Case cases[] = {
        {"a lone box at (21999, 21999)", text(bombs::ObjectsFile({bombs::BoxObject(21999, 21999, 21999, 21999)})),
         "rdv", 0},
        {"one box over 22000 x 22000", text(bombs::ObjectsFile({bombs::BoxObject(0, 0, 21999, 21999)})), "rdv", 0},
        {"two 1 x 1 layers 22000 apart", text(bombs::LayersFile({{}, {21999, 21999, 0, 0}}, {0, 0}, {one})), "lyr", 0},
        {"boxes spread over 1691 x 1121", text(bombs::ObjectsFile(spread)), "rdv", 1691},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string file = Dir / (std::string("far.") + c.Ext);
        test::WriteFile(file, c.Bytes);
        TRododUzIO io(nullptr);
        io.GetRDBitmap()->Allocate(7, 7, rd24RGB);
        io.LoadFromFile(test::Wide(file));
        EXPECT_EQ(io.Aborting, c.Width == 0) << io.GetObjectsFailReason();
        EXPECT_EQ(io.GetRDBitmap()->GetWidth(), c.Width ? c.Width : 7);
        if (c.Width == 0) {
            EXPECT_NE(io.GetObjectsFailReason().find("can fill"), std::string::npos) << io.GetObjectsFailReason();
        }
    }
}

std::string Text(const test::bombs::Bytes& B) { return std::string(B.begin(), B.end()); }

// The load of a file through a component without a view: Width 0 for a
// failure whose reason holds Why (the image then as it was: 7 x 7).
void ExpectLoad(const std::string& File, int Width, const char* Why = "") {
    TRododUzIO io(nullptr);
    io.GetRDBitmap()->Allocate(7, 7, rd24RGB);
    EXPECT_NO_THROW(io.LoadFromFile(test::Wide(File)));
    EXPECT_EQ(io.Aborting, Width == 0) << io.GetObjectsFailReason();
    EXPECT_EQ(io.GetRDBitmap()->GetWidth(), Width ? Width : 7);
    if (Width == 0 && test::MeterRefused(Why)) {
        EXPECT_TRUE(test::MeterRefused(io.GetObjectsFailReason())) << io.GetObjectsFailReason();
    } else if (Width == 0) {
        EXPECT_NE(io.GetObjectsFailReason().find(Why), std::string::npos) << io.GetObjectsFailReason();
    }
}

// Boxes of random places and sizes inside W x H, none alike: records that
// deflate about as little as a drawing's do.
std::vector<TRDVectObject> SpreadBoxes(int Count, int W, int H, uint32_t Seed) {
    std::mt19937 rng(Seed);
    std::vector<TRDVectObject> boxes;
    for (int i = 0; i < Count; ++i) {
        const int x = int(rng() % uint32_t(W - 40)), y = int(rng() % uint32_t(H - 40));
        TRDVectObject o = RedBox(x, y, x + 2 + int(rng() % 37), y + 2 + int(rng() % 37));
        o.PenColor = TColor(rng() & 0xFFFFFF);
        boxes.push_back(o);
    }
    return boxes;
}

// Only the bytes that carry what is drawn pay for a picture: two small boxes
// far apart, with bytes enough for the space between them only in a long
// name, in user data or past the end of the stream, are refused before the
// picture is made; the same boxes among others whose records pay load.
TEST_F(IOObjectsTest, BytesThatDrawNothingPayForNoPicture) {
    test::bombs::DataFloorScope floor(1 << 20); // 2000 x 2000 is then above it
    namespace bombs = test::bombs;
    std::mt19937 rng(5);
    std::string noise(4096, 0);
    for (char& c : noise) c = char(rng() | 1);
    const std::vector<TRDVectObject> far = {bombs::BoxObject(0, 0, 0, 0), bombs::BoxObject(1999, 1999, 1999, 1999)};
    std::vector<TRDVectObject> named = far, userData = far, spread = SpreadBoxes(300, 2000, 2000, 7);
    named[0].Name = noise;
    userData[0].UserData.Adopt(std::vector<uint8_t>(noise.begin(), noise.end()));
    spread.insert(spread.end(), far.begin(), far.end());
    struct Case {
        const char* What;
        std::string Bytes;
        int Width;
    };
    const Case cases[] = {
        {"junk after the stream", Text(bombs::ObjectsFile(far)) + noise, 0},
        {"a long name", Text(bombs::ObjectsFile(named)), 0},
        {"user data", Text(bombs::ObjectsFile(userData)), 0},
        {"boxes whose records fill the space", Text(bombs::ObjectsFile(spread)), 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string file = Dir / "far.rdv";
        test::WriteFile(file, c.Bytes);
        ExpectLoad(file, c.Width, "what the file can fill");
    }
}

// A drawing of a few kilobytes may ask for hours of work: many shapes over the
// whole picture, pens wider than it, wide shadows, a polyline whose every
// segment crosses the picture, memos justified into blank after blank,
// rulers of wide ticks, boxes over a huge picture its records pay for. The
// load's meter refuses each while it draws (the image as it was), unless its
// real cost is within the load's allowance; before, each took seconds to
// minutes (the same shapes at 8000 x 8000 far longer).
TEST_F(IOObjectsTest, DrawingsDearerThanALoadAreRefusedWhileTheyDraw) {
    namespace bombs = test::bombs;
    TRDVectObject ellipse = RedBox(0, 0, 1999, 1999);
    ellipse.Kind = vokEllipse;
    TRDVectObject widePen = RedBox(0, 0, 1999, 1999);
    widePen.BrushStyle = bsClear, widePen.PenWidth = INT32_MAX;
    TRDVectObject shadow = RedBox(0, 0, 1999, 1999);
    shadow.SoftShadow.Enabled = 1, shadow.SoftShadow.Radius = 200, shadow.SoftShadow.ShadowX = 1000;
    TRDVectObject zigzag = RedBox(0, 0, 1999, 1999);
    zigzag.Kind = vokPolyline, zigzag.BrushStyle = bsClear, zigzag.PolyFrame = TRect{0, 0, 1999, 1999};
    for (int k = 0; k < 4000; ++k) zigzag.PolyPoints.push_back(TPoint{(k * 7) % 2000, (k * 997) % 2000});
    TRDVectObject memo = RedBox(0, 0, 1999, 1999);
    memo.Kind = vokMemo, memo.TextAlign = vaJustify;
    for (int k = 0; k < 60; ++k) memo.Text += "a " + std::string(200, 'w') + " ";
    TRDVectObject ruler = RedBox(0, 1000, 1999, 1000);
    ruler.Kind = vokRuler, ruler.RulerType = vrtGraduated, ruler.PenWidth = 4096;
    // Boxes over a picture of 22000 x 22000 that other records pay for.
    std::vector<TRDVectObject> poster = SpreadBoxes(600, 22000, 22000, 9);
    for (int i = 0; i < 40; ++i) poster.push_back(RedBox(i, 0, 21999, 21999));
    struct Case {
        const char* What;
        bombs::Bytes File;
        const char* Why = "the load's work passed what its file and its pictures allow";
    };
    const Case cases[] = {
        {"600 filled ellipses over the picture", bombs::RepeatedObjectsFile(ellipse, 600)},
        {"1000 boxes of the widest pen", bombs::RepeatedObjectsFile(widePen, 1000)},
        {"50 boxes with wide shadows", bombs::RepeatedObjectsFile(shadow, 50)},
        {"a polyline of 4000 points across the picture", bombs::ObjectsFile({zigzag})},
        {"20 justified memos", bombs::RepeatedObjectsFile(memo, 20)},
        {"40 rulers of wide ticks", bombs::RepeatedObjectsFile(ruler, 40)},
        {"40 boxes over a picture of 22000 x 22000", bombs::ObjectsFile(poster),
         "an allocation of the load passed what its file can fill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_LT(c.File.size(), 16000u);
        const std::string file = Dir / "dear.rdv";
        test::WriteFile(file, Text(c.File));
        // Priced past the budget, a drawing whose real cost is within the
        // allowance loads; the meter refuses the rest while they draw.
        const bool priced = test::MeterRefused(c.Why);
        TRododUzIO io(nullptr);
        io.GetRDBitmap()->Allocate(7, 7, rd24RGB);
        EXPECT_NO_THROW(io.LoadFromFile(test::Wide(file)));
        if (!priced) {
            ExpectLoad(file, 0, c.Why);
        } else if (io.Aborting) {
            EXPECT_TRUE(test::MeterRefused(io.GetObjectsFailReason())) << io.GetObjectsFailReason();
            EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 7) << "the image as it was";
        }
        TRododUzVect* v = NewVect();
        v->AddObjectRecord(RedBox(1, 1, 5, 5));
        v->GetIO()->LoadFromFile(test::Wide(file));
        if (priced && !v->GetIO()->Aborting) continue;
        EXPECT_TRUE(v->GetIO()->Aborting);
        EXPECT_EQ(v->GetObjectsCount(), 1) << "the view's objects stay";
        EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 30);
    }
}

// A refusal that comes while the view's image is being sized to the objects
// (the machine's measure may say so at any checkpoint) leaves the image and
// the objects as they were.
TEST_F(IOObjectsTest, ARefusalWhileTheImageIsSizedLeavesItAsItWas) {
    const std::string file = Dir / "boxes.rdv";
    test::WriteFile(file, RDV());
    TRododUzVect* v = NewVect();
    v->AddObjectRecord(RedBox(1, 1, 5, 5));
    const std::string before = test::BitmapRGBA(*v->GetRDBitmap());
    // The image has taken the objects' size: the meter says no there.
    v->GetProc()->OnProgress = [v](TObject*, int) {
        if (v->GetRDBitmap()->GetWidth() != 30) RDLoadRefuse("planted");
    };
    v->GetIO()->LoadFromFile(test::Wide(file));
    v->GetProc()->OnProgress = nullptr;
    EXPECT_TRUE(v->GetIO()->Aborting);
    EXPECT_EQ(v->GetObjectsCount(), 1) << "the view's objects stay";
    ASSERT_EQ(v->GetRDBitmap()->GetWidth(), 30);
    EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*v->GetRDBitmap()), before));
}

// Records that deflate to almost nothing may hold far more memory than their
// file: beyond the data floor the block's own bytes pay for what the objects
// read take, and the read stops as soon as they do not. Boxes whose records
// differ, as a drawing's do, load at the same count. Bitmap entries each
// below the floor are paid for together: the load holds them all.
TEST_F(IOObjectsTest, ObjectsHoldNoMoreMemoryThanTheirFilePaysFor) {
    {
        // Twenty bitmaps of 2000 x 2000 whose run-length data is only its end
        // (version "2" keeps bitmap files): 120 bytes each, 320 MB together.
        test::ByteWriter bmp(false);
        bmp.Text("BM", false);
        for (uint32_t v : {120u, 0u, 14u + 40u + 64u, 40u, 2000u, 2000u}) bmp.U32(v);
        bmp.U16(1);
        bmp.U16(4);
        for (uint32_t v : {2u, 2u, 2835u, 2835u, 16u, 0u}) bmp.U32(v);
        for (int i = 0; i < 16; ++i) bmp.U32(uint32_t(i * 0x111111));
        bmp.Put({0, 1});
        test::ByteWriter rdv(false);
        rdv.Text("RDV2", false);
        rdv.U32(0);
        rdv.Put({0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
        rdv.U32(20);
        for (int i = 0; i < 20; ++i) {
            rdv.U32(1);
            rdv.Put(bmp.Bytes);
        }
        TMemoryStream block;
        RDSaveVectObjectBlock(&block, {});
        const auto* p = static_cast<const uint8_t*>(block.GetMemory());
        rdv.Put(std::vector<uint8_t>(p, p + block.GetSize()));
        const std::string file = Dir / "bitmaps.rdv";
        test::WriteFile(file, Text(rdv.Bytes));
        // The bitmap reader refuses the second itself: it sees what the load holds.
        ExpectLoad(file, 0, "larger than its runs can fill");
    }
    test::bombs::DataFloorScope floor(1 << 20);
    const std::string same = Dir / "same.rdv", spread = Dir / "spread.rdv";
    test::WriteFile(same, Text(test::bombs::RepeatedObjectsFile(RedBox(0, 0, 9, 9), 20000)));
    test::WriteFile(spread, Text(test::bombs::ObjectsFile(SpreadBoxes(5000, 1000, 1000, 3))));
    ExpectLoad(same, 0, "objects hold more than the file's data pays for");
    TRododUzVect* v = NewVect();
    v->AddObjectRecord(RedBox(1, 1, 5, 5));
    v->GetIO()->LoadFromFile(test::Wide(same));
    EXPECT_TRUE(v->GetIO()->Aborting);
    EXPECT_EQ(v->GetObjectsCount(), 1);
    v->GetIO()->LoadFromFile(test::Wide(spread));
    EXPECT_FALSE(v->GetIO()->Aborting) << v->GetIO()->GetObjectsFailReason();
    EXPECT_EQ(v->GetObjectsCount(), 5000);
}

// A load holds each bitmap object's picture as it reads it: past the load's
// data floor (shrunk here, as a 16-megapixel picture is to the real one) the
// bitmaps' data pays for all their pixels together at the most deflate gives,
// judged from each PNG entry's header and data before it is decoded. Pictures
// of noise load and draw as they were; blank ones, as the view writes them, load.
TEST_F(IOObjectsTest, BitmapObjectsPastTheFloorArePaidForByTheirData) {
    const int side = 600;
    auto bitmapsFile = [&](bool Blank) {
        TRododUzVect* v = NewVect(side, side);
        v->SetShareBitmaps(false);
        for (int i = 0; i < 3; ++i) {
            TRDBitmap b(side, side, rd24RGB);
            uint32_t r = 777u + uint32_t(i);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    r = r * 1664525u + 1013904223u;
                    b.SetPixel24(x, y, Blank ? TRGB{} : TRGB{uint8_t(r >> 24), uint8_t(r >> 16), uint8_t(i)});
                }
            TRDVectObject o;
            o.Kind = vokBitmap;
            o.X1 = i * 10, o.Y1 = i * 10, o.X2 = o.X1 + side - 1, o.Y2 = o.Y1 + side - 1;
            v->SetObjBitmap(v->AddObjectRecord(o), &b);
        }
        TMemoryStream s;
        v->SaveToStreamRDV(&s);
        return Bytes(s);
    };
    const std::string noise = Dir / "noise.rdv", blank = Dir / "blank.rdv";
    test::WriteFile(noise, bitmapsFile(false));
    test::WriteFile(blank, bitmapsFile(true));
    std::string drawn;
    {
        test::bombs::DataFloorScope lifted(int64_t(1) << 40);
        TRododUzIO io(nullptr);
        io.LoadFromFile(test::Wide(noise));
        ASSERT_FALSE(io.Aborting) << io.GetObjectsFailReason();
        drawn = test::BitmapRGBA(*io.GetRDBitmap());
    }
    test::bombs::DataFloorScope floor(int64_t(side) * side * 4 + 1000);
    TRododUzIO io(nullptr);
    io.LoadFromFile(test::Wide(noise));
    ASSERT_FALSE(io.Aborting) << io.GetObjectsFailReason();
    EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*io.GetRDBitmap()), drawn));
    ExpectLoad(blank, 620);
}

// The picture merged from layers is paid for by the layers' own images: a
// copy of an image, or an image drawn larger than it is, fills no more than
// that image. A hundred copies of one small image spread over a large
// picture, a hundred tiny images each drawn large, and a hundred copies of one
// image drawn large over a picture within the floor (the merge's work) are refused.
TEST_F(IOObjectsTest, MergedLayersArePaidForByTheirOwnImages) {
    test::bombs::DataFloorScope floor(4 << 20); // a million pixels
    namespace bombs = test::bombs;
    std::vector<bombs::LayerRecord> grid, stacked;
    std::vector<size_t> each;
    std::vector<bombs::Bytes> tiny;
    for (int i = 0; i < 100; ++i) {
        grid.push_back({(i % 10) * 320, (i / 10) * 320, 320, 320});
        stacked.push_back({0, 0, 900, 900});
        each.push_back(size_t(i));
        tiny.push_back(bombs::PlainPng(2, 2 + uint32_t(i % 2), true));
    }
    const std::vector<size_t> one(100, 0);
    struct Case {
        const char* What;
        bombs::Bytes File;
        const char* Why;
    };
    const Case cases[] = {
        {"copies of one image over 3200 x 3200", bombs::LayersFile(grid, one, {bombs::PlainPng(5, 5)}),
         "what their images can fill"},
        {"tiny images drawn over 3200 x 3200", bombs::LayersFile(grid, each, tiny), "what their images can fill"},
        {"copies drawn large over 900 x 900", bombs::LayersFile(stacked, one, {bombs::PlainPng(25, 25)}),
         "ask for more drawing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string file = Dir / "many.lyr";
        test::WriteFile(file, Text(c.File));
        ExpectLoad(file, 0, c.Why);
    }
}

// Every entry that reads an objects file, or draws what it says, runs within
// a load: under a small allowance, drawings far past it are refused through
// each, which fails its own way and leaves the image and the view's objects
// as they were (without a view these were drawn unmetered, for a minute).
TEST_F(IOObjectsTest, EveryEntryDrawsWithinALoad) {
    TRDVectObject ellipse = RedBox(0, 0, 1999, 1999);
    ellipse.Kind = vokEllipse, ellipse.PenWidth = 200;
    const std::string rdv = Dir / "dear.rdv", all = Dir / "dear.all";
    test::WriteFile(rdv, Text(test::bombs::RepeatedObjectsFile(ellipse, 300)));
    {
        TRododUzVect* v = NewVect(2000, 2000);
        for (int i = 0; i < 300; ++i) v->AddObjectRecord(ellipse);
        TMemoryStream s;
        v->SaveToStreamAll(&s, -1);
        test::WriteFile(all, Bytes(s));
    }
    const int64_t base = RDGetLoadBaseBudget();
    RDSetLoadBaseBudget(1'000'000); // a millisecond's floor
    auto plain = [](const std::function<void(TRododUzIO&)>& Load) {
        TRododUzIO io(nullptr);
        io.GetRDBitmap()->Allocate(7, 7, rd24RGB);
        EXPECT_NO_THROW(Load(io));
        EXPECT_TRUE(io.Aborting);
        const std::string why = io.GetObjectsFailReason().empty() ? io.GetLoadFailReason() : io.GetObjectsFailReason();
        EXPECT_TRUE(test::MeterRefused(why)) << why;
        EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 7) << "the image as it was";
    };
    auto viewed = [&](const std::function<void(TRododUzIO&)>& Load) {
        TRododUzVect* v = NewVect();
        v->AddObjectRecord(RedBox(1, 1, 5, 5));
        EXPECT_NO_THROW(Load(*v->GetIO()));
        EXPECT_TRUE(v->GetIO()->Aborting);
        EXPECT_TRUE(test::MeterRefused(v->GetIO()->GetObjectsFailReason())) << v->GetIO()->GetObjectsFailReason();
        EXPECT_EQ(v->GetObjectsCount(), 1) << "the view's objects stay";
        EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 30);
    };
    {
        SCOPED_TRACE("objects drawn into a plain image");
        plain([&](TRododUzIO& Io) { Io.LoadObjectsFromFile(test::Wide(rdv), kRDIOObjectsRDV); });
        plain([&](TRododUzIO& Io) { Io.LoadFromFile(test::Wide(rdv)); });
    }
    {
        SCOPED_TRACE("layers and objects drawn into a plain image");
        plain([&](TRododUzIO& Io) { Io.LoadObjectsFromFile(test::Wide(all), kRDIOObjectsAll); });
        plain([&](TRododUzIO& Io) { Io.LoadFromFileFormat(test::Wide(all), kRDIOObjectsAll); });
    }
    {
        SCOPED_TRACE("the loader itself");
        TRDBitmap image(7, 7, rd24RGB);
        bool through = false;
        std::string why;
        EXPECT_FALSE(RDLoadObjectsFromFile(nullptr, &image, rdv, kRDIOObjectsRDV, through, why));
        EXPECT_TRUE(test::MeterRefused(why)) << why;
        EXPECT_EQ(image.GetWidth(), 7);
    }
    {
        SCOPED_TRACE("into a vector view");
        viewed([&](TRododUzIO& Io) { Io.LoadObjectsFromFile(test::Wide(rdv), kRDIOObjectsRDV); });
        viewed([&](TRododUzIO& Io) { Io.LoadObjectsFromFile(test::Wide(all), kRDIOObjectsAll); });
        for (const std::string& file : {rdv, all}) {
            TMemoryStream s;
            s.LoadFromFile(file);
            viewed([&](TRododUzIO& Io) {
                s.SetPosition(0);
                Io.LoadObjectsFromStream(&s, file == rdv ? kRDIOObjectsRDV : kRDIOObjectsAll);
            });
        }
    }
    {
        SCOPED_TRACE("the view's own loads of an ALL file, whose paint draws them");
        for (const bool fromFile : {false, true}) {
            TRododUzVect* v = NewVect(40, 40);
            v->AddObjectRecord(RedBox(1, 1, 5, 5));
            TMemoryStream s;
            s.LoadFromFile(all);
            EXPECT_FALSE(fromFile ? v->LoadFromFileAll(all) : v->LoadFromStreamAll(&s));
            EXPECT_TRUE(test::MeterRefused(v->GetLoadFailReason())) << v->GetLoadFailReason();
            EXPECT_EQ(v->GetObjectsCount(), 1);
            EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 40) << "the layers as they were";
        }
    }
    {
        SCOPED_TRACE("the view's own load, whose paint draws them");
        TRododUzVect* v = NewVect(2000, 2000);
        v->AddObjectRecord(RedBox(1, 1, 5, 5));
        EXPECT_FALSE(v->LoadFromFileRDV(rdv));
        EXPECT_TRUE(test::MeterRefused(v->GetLoadFailReason())) << v->GetLoadFailReason();
        EXPECT_EQ(v->GetObjectsCount(), 1);
    }
    RDSetLoadBaseBudget(base);
}

// A load judges bitmaps drawn at their own size by their price, at no less
// than what drawing them is charged, without a trial picture; a stretched
// bitmap, or any other object, is drawn to be judged.
TEST_F(IOObjectsTest, BitmapsAtTheirOwnSizeAreChargedNotDrawnToBeJudged) {
    TRododUzVect* v = NewVect(600, 400);
    TRDBitmap b(300, 200, rd24RGB);
    b.Fill(double(0x3366CC));
    TRDVectObject o;
    o.Kind = vokBitmap;
    o.X1 = 10, o.Y1 = 20, o.X2 = 309, o.Y2 = 219;
    v->SetObjBitmap(v->AddObjectRecord(o), &b);
    auto workOf = [](const std::function<void()>& Step) {
        TRDLoadScope load;
        Step();
        return RDLoadWorkDone();
    };
    bool charged = false;
    const int64_t price = workOf([&] { charged = v->ObjectsChargedAsPlainBitmaps(600, 400, true); });
    EXPECT_TRUE(charged);
    const int64_t drawing = workOf([&] {
        TRDBitmap trial(600, 400, rd24RGB);
        trial.GetAlphaChannel()->Fill(0);
        v->DrawObjectsToBitmap(&trial, true, kVectAll);
    });
    EXPECT_GE(price, drawing);

    o.X2 = 409; // stretched
    v->SetObjBitmap(v->AddObjectRecord(o), &b);
    EXPECT_EQ(workOf([&] { charged = v->ObjectsChargedAsPlainBitmaps(600, 400, true); }), 0);
    EXPECT_FALSE(charged);
}

// What escapes while objects are read or drawn, memory that could not be had
// or a reader's exception, is the load's failure: nothing leaves the load,
// the image and the view's objects stay as they were.
class TThrowing : public TRDVectExtension {
public:
    uint8_t Mode = 0; // 1: the load raises; 2: the drawing runs out of memory
    void SaveToStream(TStream* Stream) override { Stream->WriteBuffer(&Mode, 1); }
    bool LoadFromStream(TStream* Stream) override {
        if (Stream->Read(&Mode, 1) != 1) return false;
        if (Mode == 1) throw EOutOfMemory("Out of system resources");
        return true;
    }
    std::unique_ptr<TRDVectExtension> Clone() const override { return std::make_unique<TThrowing>(*this); }
    void Draw(TBitmap*, const TRect&, double, double, bool) override {
        if (Mode == 2) throw std::bad_alloc();
    }
};

TEST_F(IOObjectsTest, ExceptionsWhileLoadingAreTheLoadsFailure) {
    RDRegisterVectExtension<TThrowing>("throwing");
    for (const uint8_t mode : {1, 2}) {
        SCOPED_TRACE(mode == 1 ? "raised while read" : "out of memory while drawn");
        TRododUzVect* source = NewVect();
        source->AddObjectRecord(RedBox(10, 10, 19, 19));
        TRDVectObject e = RedBox(20, 20, 40, 30);
        e.Kind = vokExtension;
        const int h = source->AddObjectRecord(e);
        auto ext = std::make_unique<TThrowing>();
        ext->Mode = mode;
        source->SetObjExtension(h, std::move(ext));
        TMemoryStream s;
        source->SaveToStreamRDV(&s);
        const std::string file = Dir / "throwing.rdv";
        test::WriteFile(file, Bytes(s));

        TRododUzIO io(nullptr);
        io.GetRDBitmap()->Allocate(7, 7, rd24RGB);
        EXPECT_NO_THROW(io.LoadFromFile(test::Wide(file)));
        EXPECT_NO_THROW(io.LoadFromFileAuto(test::Wide(file)));
        EXPECT_TRUE(io.Aborting);
        EXPECT_FALSE(io.GetObjectsFailReason().empty());
        EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 7);
        if (mode == 1) {
            TRododUzVect* v = NewVect();
            v->AddObjectRecord(RedBox(1, 1, 5, 5));
            EXPECT_NO_THROW(v->GetIO()->LoadFromFile(test::Wide(file)));
            EXPECT_TRUE(v->GetIO()->Aborting);
            EXPECT_EQ(v->GetObjectsCount(), 1);
        }
    }
    RDUnregisterVectExtension("throwing");
}

// Counts the reads of its data.
class TCounted : public TRDVectExtension {
public:
    static inline int Reads = 0;
    void SaveToStream(TStream* Stream) override { Stream->WriteBuffer("c", 1); }
    bool LoadFromStream(TStream* Stream) override {
        ++Reads;
        char c;
        return Stream->Read(&c, 1) == 1;
    }
    std::unique_ptr<TRDVectExtension> Clone() const override { return std::make_unique<TCounted>(*this); }
    void Draw(TBitmap*, const TRect&, double, double, bool) override {}
};

// A file is read once, into a view as into an image, and the view hears of
// its new objects once; a file refused for the picture it needs is read once
// too and leaves the view as it was (objects, selection, default bitmap),
// telling nobody. Before, a view's load read its file twice.
TEST_F(IOObjectsTest, AFileIsReadOnceAndAViewToldOnce) {
    RDRegisterVectExtension<TCounted>("counted");
    auto file = [&](const char* Name, TRDVectObject Box) {
        TRododUzVect* source = NewVect();
        source->AddObjectRecord(Box);
        TRDVectObject e = RedBox(20, 20, 40, 30);
        e.Kind = vokExtension;
        source->SetObjExtension(source->AddObjectRecord(e), std::make_unique<TCounted>());
        TMemoryStream s;
        source->SaveToStreamRDV(&s);
        const std::string path = Dir / Name;
        test::WriteFile(path, Bytes(s));
        return path;
    };
    const std::string good = file("good.rdv", RedBox(10, 10, 59, 39));
    const std::string far = file("far.rdv", RedBox(0, 0, 21999, 21999));
    struct Case {
        const char* What;
        const std::string& File;
        int Into; // 0 a vector view's file load, 1 its stream load, 2 a plain image
        bool Loads;
    };
    const Case cases[] = {
        {"into a view", good, 0, true},
        {"into a view from a stream", good, 1, true},
        {"into an image", good, 2, true},
        {"refused, into a view", far, 0, false},
        {"refused, into an image", far, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TCounted::Reads = 0;
        if (c.Into == 2) {
            TRododUzIO io(nullptr);
            io.LoadFromFile(test::Wide(c.File));
            EXPECT_EQ(io.Aborting, !c.Loads) << io.GetObjectsFailReason();
            EXPECT_EQ(TCounted::Reads, 1);
            continue;
        }
        TRododUzVect* v = NewVect();
        v->AddObjectRecord(RedBox(1, 1, 5, 5));
        v->AddObjectRecord(RedBox(2, 2, 7, 7));
        v->SelectObject(1);
        int told = 0;
        v->OnVectorialChanged = [&](TObject*) { ++told; };
        if (c.Into == 0) {
            v->GetIO()->LoadFromFile(test::Wide(c.File));
        } else {
            TFileStream s(c.File, fmOpenRead);
            v->GetIO()->LoadFromStream(&s);
        }
        EXPECT_EQ(v->GetIO()->Aborting, !c.Loads) << v->GetIO()->GetObjectsFailReason();
        EXPECT_EQ(TCounted::Reads, 1);
        EXPECT_EQ(told, c.Loads ? 1 : 0);
        EXPECT_NE(v->GetSharedBitmap(v->GetObjRecord(kVectDefault)->BitmapIndex), nullptr);
        if (c.Loads) {
            ASSERT_EQ(v->GetObjectsCount(), 2);
            EXPECT_EQ(v->GetObjRecord(0)->X2, 59);
            ASSERT_NE(v->GetObjRecord(1)->Extension.Get(), nullptr);
            EXPECT_EQ(v->GetObjRecord(1)->Extension.Get()->GetOwner(), v);
        } else {
            ASSERT_EQ(v->GetObjectsCount(), 2);
            EXPECT_EQ(v->GetObjRecord(1)->X2, 7);
            EXPECT_EQ(v->GetSelObjectCount(), 1);
        }
    }
    RDUnregisterVectExtension("counted");
}

// A picture of W x H that looks like a photograph: smooth light, edges and
// grain, which deflates about as badly as a real one.
void Photo(TRDBitmap& B, int W, int H, uint32_t Seed) {
    B.Allocate(W, H, rd24RGB);
    std::mt19937 rng(Seed);
    const double cx = W * (0.3 + 0.4 * (rng() % 100) / 100.0), cy = H * (0.3 + 0.4 * (rng() % 100) / 100.0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double d = std::hypot(x - cx, y - cy) / W;
            const int grain = int(rng() % 13) - 6;
            const int edge = (x * 3 + y * 2) % 400 < 200 ? 40 : 0;
            auto c = [&](double v) { return uint8_t(std::clamp(int(v) + grain, 0, 255)); };
            B.SetPixel24(x, y, TRGB{c(200 - 150 * d + edge), c(120 + 80 * std::sin(x / 90.0)), c(60 + 100 * d)});
        }
}

// A drawing of Count objects of every kind over W x H, as a user makes them:
// shapes of every size, texts, memos, measures, polylines, pictures, a few
// with shadows, translucent or highlighting; one reaches the far corner.
void AddEveryKind(TRododUzVect* V, int Count, int W, int H, uint32_t Seed, int PictureWidth = 160) {
    std::mt19937 rng(Seed);
    auto r = [&](int N) { return int(rng() % uint32_t(N)); };
    TRDBitmap picture;
    Photo(picture, PictureWidth, PictureWidth * 3 / 4, Seed);
    V->SetObjBitmap(kVectDefault, &picture);
    for (int i = 0; i < Count; ++i) {
        TRDVectObject o;
        o.Kind = TRDVectKind(vokLine + i % 11);
        const int x = r(W - 200), y = r(H - 200), w = 20 + r(std::min(900, W - x - 1)),
                  h = 20 + r(std::min(600, H - y - 1));
        o.X1 = x, o.Y1 = y, o.X2 = std::min(W - 1, x + w), o.Y2 = std::min(H - 1, y + h);
        o.PenColor = TColor(rng() & 0xFFFFFF), o.BrushColor = TColor(rng() & 0xFFFFFF);
        o.PenWidth = 1 + r(6);
        o.BrushStyle = r(3) == 0 ? bsClear : bsSolid;
        LOGFONT lf{};
        lf.lfHeight = -(12 + r(30));
        std::memcpy(lf.lfFaceName, "Arial", 6);
        switch (o.Kind) {
        case vokLine: o.EndShape = vleArrow; break;
        case vokLabelLine: o.Text = "label " + std::to_string(i), o.LogFont = lf; break;
        case vokBitmap: o.BitmapIndex = 0; break;
        case vokText: o.Text = "Text number " + std::to_string(i), o.LogFont = lf; break;
        case vokMemo:
            o.Text = "A memo of a few lines, written as a user writes them, number " + std::to_string(i) +
                     ".\nIt goes on for a second line and wraps where it must.";
            o.LogFont = lf;
            o.TextAlign = i % 4 == 0 ? vaJustify : vaLeft;
            break;
        case vokRuler: o.RulerType = TRDVectRulerType(r(4)), o.Y2 = o.Y1 + r(40); break;
        case vokPolyline:
            for (int k = 0; k < 40; ++k) o.PolyPoints.push_back(TPoint{r(1000), r(1000)});
            o.PolyFrame = TRect{0, 0, 999, 999};
            o.PolyClosed = uint8_t(r(2));
            break;
        case vokAngle: o.AnglePoints = {TPoint{x, y}, TPoint{x + w / 2, y + h}, TPoint{x + w, y + h / 3}}; break;
        default: break;
        }
        if (i % 10 == 3) o.SoftShadow.Enabled = 1;
        if (i % 17 == 5 && (o.Kind == vokText || o.Kind == vokMemo)) o.Transparency = 160;
        if (i % 23 == 7 && o.Kind == vokBox) o.Highlight = 1, o.BrushColor = 0x80FFFF;
        V->AddObjectRecord(o);
    }
    V->AddObjectRecord(RedBox(W - 30, H - 20, W - 1, H - 1));
}

// Files a user makes with the program's own save load as they did, and as
// their objects and layers draw: 300 objects of every kind over 4000 x 3000,
// five photographs of 1000 x 800 as layers, and both together.
TEST_F(IOObjectsTest, UsersFilesLoadAsTheirObjectsAndLayersDraw) {
    TRododUzVect* drawing = NewVect(4000, 3000);
    AddEveryKind(drawing, 300, 4000, 3000, 11);
    TMemoryStream rdv;
    drawing->SaveToStreamRDV(&rdv);
    // As read back: rulers and angles without a font of their own get one.
    TRododUzVect* read = NewVect();
    rdv.SetPosition(0);
    ASSERT_TRUE(read->LoadFromStreamRDV(&rdv));
    TRDBitmap expected(4000, 3000, rd24RGB);
    expected.Fill(double(0xFFFFFF));
    expected.GetAlphaChannel()->Fill(0);
    read->DrawObjectsToBitmap(&expected, true, kVectAll);
    const std::string file = Dir / "drawing.rdv";
    test::WriteFile(file, Bytes(rdv));
    {
        TRododUzIO io(nullptr);
        io.LoadFromFile(test::Wide(file));
        ASSERT_FALSE(io.Aborting) << io.GetObjectsFailReason();
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*io.GetRDBitmap()), test::BitmapRGBA(expected)));
    }

    // Five photographs as layers, with the objects over them.
    TRododUzVect* photos = NewVect(1000, 800);
    Photo(*photos->GetRDBitmap(), 1000, 800, 1);
    const TPoint at[5] = {{0, 0}, {900, 100}, {1800, 300}, {300, 900}, {2000, 1200}};
    for (int i = 1; i < 5; ++i) {
        photos->SetLayersCurrent(photos->LayersAdd());
        Photo(*photos->GetRDBitmap(), 1000, 800, uint32_t(i + 1));
        photos->CurrentLayer()->PosX = at[i].x, photos->CurrentLayer()->PosY = at[i].y;
    }
    AddEveryKind(photos, 300, 3000, 2000, 12);
    for (const bool objects : {false, true}) {
        SCOPED_TRACE(objects ? "layers and objects" : "layers");
        TMemoryStream s;
        if (objects) photos->SaveToStreamAll(&s, 1);
        else photos->LayersSaveToStream(&s, 1);
        const std::string name = Dir / (objects ? "photos.all" : "photos.lyr");
        test::WriteFile(name, Bytes(s));
        std::unique_ptr<TRododUzVect> direct = std::make_unique<TRododUzVect>(nullptr);
        direct->SetLegacyBitmap(false);
        s.SetPosition(0);
        ASSERT_TRUE(objects ? direct->LoadFromStreamAll(&s) : direct->LayersLoadFromStream(&s));
        direct->LayersMergeAll();
        if (objects) direct->CopyObjectsToBack(true);
        TRododUzIO io(nullptr);
        io.LoadFromFile(test::Wide(name));
        ASSERT_FALSE(io.Aborting) << io.GetObjectsFailReason();
        EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 3000);
        EXPECT_EQ(io.GetRDBitmap()->GetHeight(), 2000);
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*io.GetRDBitmap()), test::BitmapRGBA(*direct->GetRDBitmap())));
    }
}

// A picture wider than a drawing surface can be (whose side is bounded in the
// tens of thousands) is drawn in bands: one black line across 200001 x 11,
// from a file the library wrote, loads into a plain image and into a vector
// view, and is drawn whole, about one pixel of it in every column, in colour
// and in alpha, where the line runs.
TEST_F(IOObjectsTest, APictureWiderThanADrawingSurfaceIsDrawnWhole) {
    constexpr int W = 200001, H = 11;
    TRododUzVect* source = NewVect();
    TRDVectObject line;
    line.Kind = vokLine;
    line.X1 = 0, line.Y1 = 0, line.X2 = W - 1, line.Y2 = H - 1;
    line.PenColor = 0;
    source->AddObjectRecord(line);
    TMemoryStream rdv;
    source->SaveToStreamRDV(&rdv);
    const std::string file = Dir / "long.rdv";
    test::WriteFile(file, Bytes(rdv));
    auto expectLine = [&](TRDBitmap* Image) {
        ASSERT_EQ(Image->GetWidth(), W);
        ASSERT_EQ(Image->GetHeight(), H);
        ASSERT_TRUE(Image->HasAlphaChannel());
        TRDBitmap* alpha = Image->GetAlphaChannel();
        int wrong = 0, first = -1;
        for (int x = 1; x < W - 1; ++x) {
            int ink = 0, cover = 0, darkest = 256, at = -1;
            for (int y = 0; y < H; ++y) {
                const int v = Image->GetPixel24(x, y).G;
                ink += 255 - v, cover += alpha->GetPixel8(x, y);
                if (v < darkest) darkest = v, at = y;
            }
            const int64_t expectedY = (int64_t(x) * (H - 1) + (W - 1) / 2) / (W - 1);
            if (ink < 128 || ink > 400 || cover < 128 || cover > 400 || std::abs(at - expectedY) > 1) {
                if (first < 0) first = x;
                ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "the first at column " << first;
    };
    {
        SCOPED_TRACE("into a plain image");
        TRododUzIO io(nullptr);
        io.LoadFromFile(test::Wide(file));
        ASSERT_FALSE(io.Aborting) << io.GetObjectsFailReason();
        expectLine(io.GetRDBitmap());
    }
    {
        SCOPED_TRACE("into a vector view, then drawn into its image");
        TRododUzVect* v = NewVect();
        v->GetIO()->LoadFromFile(test::Wide(file));
        ASSERT_FALSE(v->GetIO()->Aborting) << v->GetIO()->GetObjectsFailReason();
        ASSERT_EQ(v->GetObjectsCount(), 1);
        v->CopyObjectsToBack(true);
        expectLine(v->GetRDBitmap());
    }
}

// Drawn in bands, a wide picture comes out as on one surface: objects of many
// kinds, with shadows that reach far, hatches, highlights and translucent
// text, spread along 70000 x 120 so that some cross wherever bands meet, equal
// pixel for pixel the same objects drawn moved onto pictures narrow enough
// for one surface, away from those pictures' own edges.
TEST_F(IOObjectsTest, TheBandsOfAWidePictureMeetWithoutSeams) {
    constexpr int W = 70000, H = 120, Window = 32000, Margin = 2000;
    TRDBitmap photo;
    Photo(photo, 160, 120, 3);
    LOGFONT font{};
    font.lfHeight = -22;
    std::memcpy(font.lfFaceName, "Arial", 6);
    auto addObjects = [&](TRododUzVect* V, int Shift) {
        V->SetObjBitmap(kVectDefault, &photo);
        for (int i = 0; i * 450 < W; ++i) {
            const int x = i * 450 + Shift, y = 5 + (i * 37) % 40;
            TRDVectObject o;
            o.X1 = x, o.Y1 = y, o.X2 = x + 700 + (i % 5) * 40, o.Y2 = y + 40 + (i % 3) * 20;
            o.PenColor = TColor((i * 0x3A5F17) & 0xFFFFFF), o.BrushColor = TColor((i * 0x1F3D7B) & 0xFFFFFF);
            o.PenWidth = 1 + i % 5;
            o.BrushStyle = uint8_t(i % 4 == 1 ? bsCross : i % 4 == 2 ? bsClear : bsSolid);
            switch (i % 8) {
            case 0: o.Kind = vokLine, o.EndShape = vleArrow, o.ShapeWidth = 12, o.ShapeLength = 20; break;
            case 1: o.Kind = vokBox; break;
            case 2: o.Kind = vokEllipse; break;
            case 3: o.Kind = vokText, o.Text = "Text across a seam " + std::to_string(i), o.LogFont = font; break;
            case 4: o.Kind = vokBox, o.Highlight = 1, o.BrushColor = 0x80FFFF; break;
            case 5: o.Kind = vokBitmap, o.BitmapIndex = 0; break;
            case 6:
                o.Kind = vokMemo, o.LogFont = font;
                o.Text =
                    "A memo that runs on past where one band ends and the next begins, number " + std::to_string(i);
                break;
            default:
                o.Kind = vokPolyline;
                for (int k = 0; k < 12; ++k) o.PolyPoints.push_back(TPoint{k * 90, (k * 53) % 100});
                o.PolyFrame = TRect{0, 0, 990, 99};
                break;
            }
            if (i % 3 == 0) {
                o.SoftShadow.Enabled = 1;
                o.SoftShadow.Radius = 20 + (i % 4) * 40;
                o.SoftShadow.ShadowX = (i % 2 ? 1 : -1) * (60 + (i % 7) * 60);
                o.SoftShadow.ShadowY = 4;
            }
            if (i % 5 == 3 && (o.Kind == vokText || o.Kind == vokMemo)) o.Transparency = 150;
            V->AddObjectRecord(o);
        }
    };
    auto blank = [&](int Width) {
        auto b = std::make_unique<TRDBitmap>(Width, H, rd24RGB);
        b->Fill(double(0xFFFFFF));
        b->GetAlphaChannel()->Fill(0);
        return b;
    };
    TRododUzVect* wide = NewVect();
    addObjects(wide, 0);
    std::unique_ptr<TRDBitmap> banded = blank(W);
    wide->DrawObjectsToBitmap(banded.get(), true, kVectAll);
    for (int s = 0; s < W; s += Window - 2 * Margin) {
        SCOPED_TRACE(s);
        const int w = std::min(Window, W - s);
        TRododUzVect* moved = NewVect();
        addObjects(moved, -s);
        std::unique_ptr<TRDBitmap> one = blank(w);
        moved->DrawObjectsToBitmap(one.get(), true, kVectAll);
        const int from = s == 0 ? 0 : Margin, to = s + w == W ? w : w - Margin;
        int differing = 0, first = -1;
        for (int y = 0; y < H; ++y)
            for (int x = from; x < to; ++x) {
                const TRGB a = banded->GetPixel24(s + x, y), b = one->GetPixel24(x, y);
                if (a.R != b.R || a.G != b.G || a.B != b.B ||
                    banded->GetAlphaChannel()->GetPixel8(s + x, y) != one->GetAlphaChannel()->GetPixel8(x, y)) {
                    if (first < 0) first = s + x;
                    ++differing;
                }
            }
        EXPECT_EQ(differing, 0) << "the first at column " << first;
    }
}

// The fuzzers' seeds of objects of every kind, alone and over two layers: run
// this (--gtest_also_run_disabled_tests) to write them again.
// The costly files of the entries without a load of their own, written into
// the folder ENTRY_FILES names, to be timed in a fresh process
// (build/default/bench/tess_loadimage --objects, --view --merge).
TEST_F(IOObjectsTest, DISABLED_WriteEntryFiles) {
    const char* folder = std::getenv("ENTRY_FILES");
    if (!folder) GTEST_SKIP() << "ENTRY_FILES names no folder";
    const std::string dir = folder;
    TRDVectObject polyline = RedBox(0, 0, 2999, 2999);
    polyline.Kind = vokPolyline, polyline.BrushStyle = bsClear, polyline.PenWidth = 500, polyline.PolyClosed = 1;
    polyline.PolyFrame = TRect{0, 0, 2999, 2999};
    for (int k = 0; k < 20000; ++k) polyline.PolyPoints.push_back(TPoint{(k * 7) % 3000, (k * 997) % 3000});
    test::WriteFile(dir + "/polyline.rdv", Text(test::bombs::ObjectsFile({polyline})));
    TRDVectObject ellipse = RedBox(0, 0, 2999, 2999);
    ellipse.Kind = vokEllipse, ellipse.BrushStyle = bsClear, ellipse.PenWidth = 800;
    test::WriteFile(dir + "/ellipses.rdv", Text(test::bombs::RepeatedObjectsFile(ellipse, 800)));
    TRododUzVect* v = NewVect(3000, 3000);
    for (int i = 0; i < 800; ++i) v->AddObjectRecord(ellipse);
    TMemoryStream all;
    v->SaveToStreamAll(&all, -1);
    test::WriteFile(dir + "/ellipses.all", Bytes(all));
    for (const int at : {1'000'000, -2'000'000'000}) {
        const std::vector<test::bombs::LayerRecord> layers = {{0, 0, 40, 30}, {at, at, 4, 4}};
        test::WriteFile(dir + "/far" + std::to_string(at) + ".lyr",
                        Text(test::bombs::LayersFile(layers, {0, 1},
                                                     {test::bombs::PlainPng(40, 30), test::bombs::PlainPng(4, 4)})));
    }
}

TEST_F(IOObjectsTest, DISABLED_WriteFuzzSeeds) {
    TRododUzVect* v = NewVect(64, 48);
    Photo(*v->GetRDBitmap(), 64, 48, 4);
    AddEveryKind(v, 24, 300, 220, 5, 16);
    v->SetLayersCurrent(v->LayersAdd());
    Photo(*v->GetRDBitmap(), 24, 16, 6);
    v->CurrentLayer()->PosX = 120, v->CurrentLayer()->PosY = 90;
    TMemoryStream rdv, all;
    v->SaveToStreamRDV(&rdv);
    v->SaveToStreamAll(&all, 1);
    test::WriteFile(TESS_TEST_DATA "/../fuzz/corpus/vect/every-kind.rdv", Bytes(rdv));
    test::WriteFile(TESS_TEST_DATA "/../fuzz/corpus/layers/layers-and-objects.all", Bytes(all));
}

TEST_F(IOObjectsTest, StreamsReadOnlyIntoAViewThatHoldsThem) {
    const std::string good = RDV();
    TRDMemStream s(good.data(), int64_t(good.size()));
    TRododUzIO io(nullptr);
    io.LoadFromStreamFormat(&s, 25);
    EXPECT_TRUE(io.Aborting) << "nothing read is no success";
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(io.Params->FILETYPE, 25);

    TRododUzVect* v = NewVect();
    TRDMemStream again(good.data(), int64_t(good.size()));
    v->GetIO()->LoadFromStreamFormat(&again, 25);
    EXPECT_FALSE(v->GetIO()->Aborting);
    EXPECT_EQ(v->GetObjectsCount(), 2);
}

TEST_F(IOObjectsTest, ContentDetectionKnowsTheThreeTypes) {
    const std::string rdv = RDV(), lyr = Layers(false), all = Layers(true);
    for (const auto& [bytes, type] : {std::pair{rdv, 25}, {lyr, 26}, {all, 27}}) {
        SCOPED_TRACE(type);
        TRDMemStream s(bytes.data(), int64_t(bytes.size()));
        EXPECT_EQ(RDDetectStreamFormat(&s), type);
        EXPECT_EQ(s.GetPosition(), 0);
    }
    const std::string cut = all.substr(0, 8);
    TRDMemStream s(cut.data(), int64_t(cut.size()));
    EXPECT_FALSE(RDTryAllStream(&s));
}

} // namespace
} // namespace tess
