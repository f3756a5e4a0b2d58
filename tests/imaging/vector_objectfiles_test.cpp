// The IO component's loads of vector objects (RDV), layers (LYR) and both
// (ALL): into an attached vector view, into a plain image through a temporary
// view, by extension, by type and by content; and damaged or hostile files
// that must fail without touching the image or the view.
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioobjects.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/vector/rododuzvect.h"
#include "imaging/vector/vectobjectfiles.h"
#include "platform/sys/stream.h"
#include "tests/imaging/vectviewfixture.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/support/sizebombs.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <climits>

namespace tess {
namespace {

constexpr TColor kRed = 0x0000FF;

std::wstring Wide(const std::string& S) { return std::wstring(S.begin(), S.end()); }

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
    io->LoadFromFile(Wide(file));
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

// Without a vector view the objects are drawn into the image, which shows
// them and is transparent around them.
TEST_F(IOObjectsTest, VectorFileIsDrawnIntoAPlainImage) {
    const std::string file = Dir / "shapes.rdv";
    test::WriteFile(file, RDV());
    TRododUzIO io(nullptr);
    for (const bool byType : {false, true}) {
        SCOPED_TRACE(byType ? "by type" : "by extension");
        if (byType) io.LoadFromFileFormat(Wide(file), 25);
        else io.LoadFromFile(Wide(file));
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
        TRododUzIO io(nullptr);
        io.LoadFromFile(Wide(lyr));
        EXPECT_FALSE(io.Aborting);
        EXPECT_EQ(io.Params->FILETYPE, 26);
        ASSERT_EQ(io.GetRDBitmap()->GetWidth(), 50);
        EXPECT_EQ(Pixel(io.GetRDBitmap(), 5, 5), TColor(0xFF0000));
    }
    {
        SCOPED_TRACE("both into a plain image");
        TRododUzIO io(nullptr);
        io.LoadFromFile(Wide(all));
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
        v->GetIO()->LoadFromFile(Wide(file));
        EXPECT_TRUE(v->GetIO()->Aborting);
        ASSERT_EQ(v->GetObjectsCount(), 2);
        EXPECT_EQ(v->GetObjRecord(1)->X2, 7);
        EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 30);
        EXPECT_EQ(Pixel(v->GetRDBitmap(), 2, 2), TColor(0x00FF00));

        TRododUzIO io(nullptr);
        io.GetRDBitmap()->Allocate(7, 7, rd24RGB);
        io.LoadFromFile(Wide(file));
        EXPECT_TRUE(io.Aborting);
        EXPECT_FALSE(io.GetObjectsFailReason().empty());
        EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 7);
    }
    TRododUzIO io(nullptr);
    io.LoadFromFile(Wide(Dir / "missing.rdv"));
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
        io.LoadFromFile(Wide(file));
        EXPECT_EQ(io.Aborting, c.Width == 0) << io.GetObjectsFailReason();
        EXPECT_EQ(io.GetRDBitmap()->GetWidth(), c.Width ? c.Width : 7);
        if (c.Width == 0) {
            EXPECT_NE(io.GetObjectsFailReason().find("what the file can fill"), std::string::npos);
        }
    }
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
