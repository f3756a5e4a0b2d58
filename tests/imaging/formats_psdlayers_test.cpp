#include "imaging/core/bitmap.h"
#include "imaging/formats/psd.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/view/layer.h"
#include "imaging/view/rododuzview.h"
#include "platform/sys/stream.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/support/layeredbombs.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

TRGB Colour(uint8_t R, uint8_t G, uint8_t B) {
    TRGB c;
    c.R = R, c.G = G, c.B = B;
    return c;
}

void Paint(TRDBitmap* B, int W, int H, TRGB C) {
    ASSERT_TRUE(B->Allocate(W, H, rd24RGB));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) B->SetPixel24(x, y, C);
}

bool Same(TRGB A, TRGB B) { return A.R == B.R && A.G == B.G && A.B == B.B; }

uint32_t BE32(const std::string& D, size_t At) {
    return uint32_t(uint8_t(D[At])) << 24 | uint32_t(uint8_t(D[At + 1])) << 16 | uint32_t(uint8_t(D[At + 2])) << 8 |
           uint8_t(D[At + 3]);
}

// Where the layer section's length field lies: after the header, the colour
// mode data and the resources.
size_t LayerSectionAt(const std::string& D) {
    size_t at = 26;
    at += 4 + BE32(D, at);
    at += 4 + BE32(D, at);
    return at;
}

// Where the layers' channel data begin: past the section's lengths, its
// count and every layer record.
size_t ChannelDataAt(const std::string& D) {
    const size_t section = LayerSectionAt(D);
    const int count = uint8_t(D[section + 8]) << 8 | uint8_t(D[section + 9]);
    size_t at = section + 10;
    for (int i = 0; i < count; ++i) {
        at += 16;
        const size_t channels = size_t(uint8_t(D[at]) << 8 | uint8_t(D[at + 1]));
        at += 2 + 6 * channels + 12;
        at += 4 + BE32(D, at);
    }
    return at;
}

struct TFileLayer {
    int X, Y, W, H;
    TRGB C;
    const char* Name;
    bool Visible;
    uint8_t Transparency;
};

const TRGB kMerged = Colour(10, 20, 30);

// A 40 x 30 file with the given layers over a merged image of kMerged.
std::string LayeredPSD(const std::vector<TFileLayer>& Wanted) {
    TRDBitmap merged;
    Paint(&merged, 40, 30, kMerged);
    std::vector<TRDPSDLayer> layers(Wanted.size());
    for (size_t i = 0; i < Wanted.size(); ++i) {
        layers[i].Bitmap = std::make_unique<TRDBitmap>();
        Paint(layers[i].Bitmap.get(), Wanted[i].W, Wanted[i].H, Wanted[i].C);
        layers[i].PosX = Wanted[i].X, layers[i].PosY = Wanted[i].Y;
        layers[i].Name = Wanted[i].Name;
        layers[i].Visible = Wanted[i].Visible;
        layers[i].Transparency = Wanted[i].Transparency;
    }
    TIOParamsVals p(nullptr);
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    TMemoryStream s;
    RDWritePSDStream(&s, p, progress, &merged, layers);
    EXPECT_FALSE(aborting);
    return std::string(static_cast<const char*>(s.GetMemory()), size_t(s.GetSize()));
}

const std::vector<TFileLayer> kTwoLayers = {
    {5, 4, 20, 10, Colour(200, 0, 0), "one", true, 255},
    {30, 20, 6, 7, Colour(0, 200, 0), "two", false, 128},
};

class PSDLayersTest : public test::ControlsTest {
protected:
    void SetUp() override {
        test::ControlsTest::SetUp();
        RDInitialize();
    }
    void TearDown() override {
        RDFinalize();
        test::ControlsTest::TearDown();
    }
    // A view holding two layers: layer 0 of 12 x 9 in colour 1, layer 1 of
    // 5 x 5 in colour 2 with a half-transparent alpha channel, and current.
    TRododUzView* NewView() {
        TForm* f = ShownForm(240, 200);
        auto* v = new TRododUzView(f);
        v->SetBounds(0, 0, 200, 160);
        v->SetParent(f);
        Paint(v->GetRDBitmap(), 12, 9, Colour(1, 1, 1));
        v->LayersAdd();
        Paint(v->GetRDBitmap(), 5, 5, Colour(2, 2, 2));
        v->GetRDBitmap()->GetAlphaChannel()->Fill(128);
        v->Update();
        return v;
    }
    static void Load(TRododUzView* V, const std::string& Data, bool Replace) {
        TMemoryStream s;
        s.Write(Data.data(), int64_t(Data.size()));
        s.SetPosition(0);
        TRododUzIO* io = V->GetIO();
        io->Params->PSD_LOADLAYERS = true;
        io->Params->PSD_REPLACELAYERS = Replace;
        io->LoadFromStreamFormat(&s, 24);
    }
    // The two layers NewView made, unchanged.
    static void ExpectOldLayers(TRododUzView* V) {
        ASSERT_GE(V->LayersCount(), 2);
        TRDBitmap* b0 = V->Layers(0)->Bitmap;
        EXPECT_EQ(b0->GetWidth(), 12);
        EXPECT_TRUE(Same(b0->GetPixel24(3, 3), Colour(1, 1, 1)));
        TRDBitmap* b1 = V->Layers(1)->Bitmap;
        EXPECT_EQ(b1->GetWidth(), 5);
        EXPECT_TRUE(Same(b1->GetPixel24(3, 3), Colour(2, 2, 2)));
        ASSERT_TRUE(b1->HasAlphaChannel()) << "appending keeps the current layer's transparency";
        EXPECT_EQ(b1->GetAlphaChannel()->GetPixel8(3, 3), 128);
    }
    // Layers From.. of the view hold the file's layers, in order.
    static void ExpectFileLayers(TRododUzView* V, int From, const std::vector<TFileLayer>& Wanted) {
        ASSERT_EQ(V->LayersCount(), From + int(Wanted.size()));
        for (size_t i = 0; i < Wanted.size(); ++i) {
            SCOPED_TRACE(Wanted[i].Name);
            TRDLayer* l = V->Layers(From + int(i));
            EXPECT_EQ(l->PosX, Wanted[i].X);
            EXPECT_EQ(l->PosY, Wanted[i].Y);
            EXPECT_EQ(l->Bitmap->GetWidth(), Wanted[i].W);
            EXPECT_EQ(l->Bitmap->GetHeight(), Wanted[i].H);
            EXPECT_TRUE(Same(l->Bitmap->GetPixel24(Wanted[i].W - 1, Wanted[i].H - 1), Wanted[i].C));
            EXPECT_EQ(l->Name, Wanted[i].Name);
            EXPECT_EQ(l->Visible, Wanted[i].Visible);
            EXPECT_EQ(l->Transparency, Wanted[i].Transparency);
            EXPECT_FALSE(l->IsMask);
        }
    }
};

TEST_F(PSDLayersTest, LayersReplaceTheViewsLayers) {
    struct Case {
        int FirstX, FirstY;
        bool Base; // a transparent layer of the image's size goes below
    };
    for (Case c : {Case{0, 0, false}, Case{5, 4, true}}) {
        SCOPED_TRACE(testing::Message() << "first layer at " << c.FirstX << "," << c.FirstY);
        std::vector<TFileLayer> layout = kTwoLayers;
        layout[0].X = c.FirstX, layout[0].Y = c.FirstY;
        TRododUzView* v = NewView();
        Load(v, LayeredPSD(layout), true);
        TRododUzIO* io = v->GetIO();
        ASSERT_FALSE(io->Aborting);
        const int from = c.Base ? 1 : 0;
        ExpectFileLayers(v, from, layout);
        if (c.Base) {
            TRDLayer* base = v->Layers(0);
            EXPECT_EQ(base->PosX, 0);
            EXPECT_EQ(base->PosY, 0);
            EXPECT_TRUE(base->Locked);
            EXPECT_FALSE(base->BoxVisible);
            ASSERT_EQ(base->Bitmap->GetWidth(), 40);
            ASSERT_EQ(base->Bitmap->GetHeight(), 30);
            ASSERT_TRUE(base->Bitmap->HasAlphaChannel());
            for (auto [x, y] : {std::pair{0, 0}, std::pair{39, 29}, std::pair{10, 6}})
                EXPECT_EQ(base->Bitmap->GetAlphaChannel()->GetPixel8(x, y), 0);
        }
        // The component works on the view's current image, not a freed one.
        EXPECT_EQ(io->GetRDBitmap(), v->GetRDBitmap());
        EXPECT_EQ(io->Params->WIDTH, 40);
        EXPECT_EQ(io->Params->FILETYPE, 24);
        io->Params->PSD_LOADLAYERS = false;
        TMemoryStream out;
        io->SaveToStream(&out, 24);
        EXPECT_FALSE(io->Aborting);
    }
}

// A save from a layered view writes every layer at the size the view shows it
// and their merged picture; the view's own layers stay as they were, and a
// load into another view gives the layers back.
TEST_F(PSDLayersTest, LayeredViewSavesEveryLayer) {
    TRododUzView* v = NewView();
    v->Layers(0)->Name = "base";
    TRDLayer* top = v->Layers(1);
    top->Name = "top";
    top->PosX = 3, top->PosY = 2;
    top->Width = 10, top->Height = 10; // shown stretched
    top->Transparency = 200;
    TMemoryStream out;
    TRododUzIO* io = v->GetIO();
    io->SaveToStream(&out, 24);
    ASSERT_FALSE(io->Aborting);
    EXPECT_EQ(top->Bitmap->GetWidth(), 5) << "the view's layer is not rescaled by a save";
    EXPECT_EQ(v->Layers(0)->Bitmap->HasAlphaChannel(), false) << "nor given an alpha channel";

    out.SetPosition(0);
    TRDBitmap merged;
    std::vector<TRDPSDLayer> layers;
    TIOParamsVals p(nullptr);
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    RDReadPSDStream(&out, &merged, p, progress, true, &layers);
    ASSERT_FALSE(aborting);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].Name, "base");
    EXPECT_EQ(layers[0].Bitmap->GetWidth(), 12);
    EXPECT_EQ(layers[1].Name, "top");
    EXPECT_EQ(layers[1].PosX, 3);
    EXPECT_EQ(layers[1].PosY, 2);
    EXPECT_EQ(layers[1].Bitmap->GetWidth(), 10);
    EXPECT_EQ(layers[1].Bitmap->GetHeight(), 10);
    EXPECT_EQ(layers[1].Transparency, 200);
    EXPECT_TRUE(Same(layers[1].Bitmap->GetPixel24(9, 9), Colour(2, 2, 2)));
    ASSERT_TRUE(layers[1].Bitmap->HasAlphaChannel());
    EXPECT_EQ(layers[1].Bitmap->GetAlphaChannel()->GetPixel8(9, 9), 128);
    // The file's image is the merged picture over both layers' extent (read on its own: a
    // read of the layers skips it).
    out.SetPosition(0);
    RDReadPSDStream(&out, &merged, p, progress, false, nullptr);
    ASSERT_FALSE(aborting);
    ASSERT_EQ(merged.GetWidth(), 13);
    EXPECT_EQ(merged.GetHeight(), 12);
    EXPECT_TRUE(Same(merged.GetPixel24(0, 0), Colour(1, 1, 1)));

    TRododUzView* other = NewView();
    Load(other, std::string(static_cast<const char*>(out.GetMemory()), size_t(out.GetSize())), true);
    ASSERT_FALSE(other->GetIO()->Aborting);
    ASSERT_EQ(other->LayersCount(), 2);
    EXPECT_EQ(other->Layers(1)->Name, "top");
    EXPECT_EQ(other->Layers(1)->Bitmap->GetWidth(), 10);
    EXPECT_EQ(other->Layers(1)->PosX, 3);
}

TEST_F(PSDLayersTest, LayeredSaveReportsProgressToTheEnd) {
    TRododUzView* v = NewView();
    TRododUzIO* io = v->GetIO();
    std::vector<int> seen;
    io->OnProgress = [&](TObject*, int Per) { seen.push_back(Per); };
    TMemoryStream out;
    io->SaveToStream(&out, 24);
    ASSERT_FALSE(io->Aborting);
    // Two layers and the merged image's three channels, then the finish's 100.
    EXPECT_EQ(seen, (std::vector<int>{20, 40, 60, 80, 100, 100}));
}

TEST_F(PSDLayersTest, LayersAppendedKeepTheViewsLayers) {
    TRododUzView* v = NewView();
    Load(v, LayeredPSD(kTwoLayers), false);
    ASSERT_FALSE(v->GetIO()->Aborting);
    // The first layer lies away from the corner: a new base layer comes first.
    ASSERT_EQ(v->LayersCount(), 5);
    ExpectOldLayers(v);
    EXPECT_EQ(v->Layers(2)->Bitmap->GetWidth(), 40);
    EXPECT_TRUE(v->Layers(2)->Locked);
    ExpectFileLayers(v, 3, kTwoLayers);
    EXPECT_EQ(v->GetIO()->GetRDBitmap(), v->GetRDBitmap());
}

TEST_F(PSDLayersTest, MergedOnlyFileGivesTheImageAndNoLayers) {
    // The writer's layer section cut out, leaving an empty one.
    std::string data = LayeredPSD(kTwoLayers);
    const size_t at = LayerSectionAt(data);
    data.replace(at, 4 + BE32(data, at), std::string(4, '\0'));
    TRododUzView* v = NewView();
    Load(v, data, true);
    ASSERT_FALSE(v->GetIO()->Aborting);
    ASSERT_EQ(v->LayersCount(), 1);
    TRDBitmap* image = v->GetRDBitmap();
    EXPECT_EQ(image, v->Layers(0)->Bitmap);
    EXPECT_EQ(image->GetWidth(), 40);
    EXPECT_TRUE(Same(image->GetPixel24(39, 29), kMerged));
    EXPECT_FALSE(image->HasAlphaChannel());
}

TEST_F(PSDLayersTest, WithoutALayeredViewTheMergedImageLoads) {
    // Asking for layers where nothing can hold them must not cost the image.
    const std::string data = LayeredPSD(kTwoLayers);
    TMemoryStream s;
    s.Write(data.data(), int64_t(data.size()));
    TRododUzIO io(nullptr);
    io.Params->PSD_LOADLAYERS = true;
    s.SetPosition(0);
    io.LoadFromStreamFormat(&s, 24);
    ASSERT_FALSE(io.Aborting);
    ASSERT_EQ(io.GetRDBitmap()->GetWidth(), 40);
    EXPECT_TRUE(Same(io.GetRDBitmap()->GetPixel24(39, 29), kMerged));
}

TEST_F(PSDLayersTest, DamagedFilesLeaveTheViewsLayers) {
    const std::string data = LayeredPSD(kTwoLayers);
    const size_t section = LayerSectionAt(data);
    const size_t sectionEnd = section + 4 + BE32(data, section);
    TRododUzView* v = NewView();
    auto check = [&](const std::string& D, bool Replace) {
        Load(v, D, Replace);
        if (v->GetIO()->Aborting) {
            ASSERT_EQ(v->LayersCount(), 2);
            ExpectOldLayers(v);
        } else {
            // Whatever loaded, start again from the known two layers.
            v->LayersClear();
            Paint(v->GetRDBitmap(), 12, 9, Colour(1, 1, 1));
            v->LayersAdd();
            Paint(v->GetRDBitmap(), 5, 5, Colour(2, 2, 2));
            v->GetRDBitmap()->GetAlphaChannel()->Fill(128);
        }
        EXPECT_EQ(v->GetIO()->GetRDBitmap(), v->GetRDBitmap());
    };
    // A cut in the layer records is a damaged file; one in their channel data
    // loads the layers filled past the file's end. The section ends in the
    // global mask information, which nothing reads.
    const size_t channelData = ChannelDataAt(data);
    ASSERT_LT(channelData, sectionEnd - 8);
    for (size_t cut = 26; cut < sectionEnd - 8; cut += 7) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << sectionEnd);
        check(data.substr(0, cut), cut & 1);
        EXPECT_EQ(v->GetIO()->Aborting, cut < channelData);
    }
    auto noise = test::PatternBytes(600, 11);
    for (size_t i = 0; i < 200; ++i) {
        std::string d = data;
        size_t at = section + noise[3 * i] * 97 % (sectionEnd - section);
        d[at] = char(noise[3 * i + 1]);
        if (at + 1 < sectionEnd) d[at + 1] = char(noise[3 * i + 2]);
        SCOPED_TRACE(testing::Message() << "noise at " << at);
        check(d, i & 1);
    }
}

TEST_F(PSDLayersTest, RectangleBeyondItsChannelDataIsNoLayer) {
    // The first record's right edge (after the section and info lengths and
    // the count: top, left, bottom, right) pushed out to 15 million pixels.
    std::string data = LayeredPSD(kTwoLayers);
    const size_t right = LayerSectionAt(data) + 4 + 4 + 2 + 12;
    for (int i = 0; i < 4; ++i) data[right + size_t(i)] = char(uint32_t(15000000) >> (24 - 8 * i));
    TMemoryStream s;
    s.Write(data.data(), int64_t(data.size()));
    s.SetPosition(0);
    TIOParamsVals p(nullptr);
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    std::vector<TRDPSDLayer> layers;
    RDReadPSDStream(&s, nullptr, p, progress, true, &layers);
    ASSERT_FALSE(aborting);
    ASSERT_EQ(layers.size(), 1u) << "the damaged layer is dropped, the next one kept";
    EXPECT_EQ(layers[0].Name, "two");
    EXPECT_EQ(layers[0].Bitmap->GetWidth(), 6);
}

// Layers placed into the view one at a time, each add updating every layer,
// took 52 s for 32,767 layers of 1 x 1: the view now updates once, when the
// load is done. Each layer holds its own pixels, the last is current, and the
// component and the view show the same image.
TEST_F(PSDLayersTest, ManyLayersUpdateTheViewOnceWhenPlaced) {
    const std::vector<uint8_t> file = test::bombs::PsdOfLayersAtTheCorner(300, 3);
    TRododUzView* v = NewView();
    v->AutoFit = true;
    int fits = 0;
    v->OnViewChange = [&](TObject*, int Change) { fits += Change == 1; };
    Load(v, std::string(file.begin(), file.end()), true);
    ASSERT_FALSE(v->GetIO()->Aborting) << v->GetIO()->GetLoadFailReason();
    ASSERT_EQ(v->LayersCount(), 300);
    EXPECT_LE(fits, 3);
    for (int i : {0, 1, 150, 299}) {
        SCOPED_TRACE(i);
        TRDBitmap* b = v->Layers(i)->Bitmap;
        ASSERT_EQ(b->GetWidth(), 3);
        EXPECT_TRUE(Same(b->GetPixel24(2, 2), Colour(uint8_t(i % 251), uint8_t(i % 251 + 1), uint8_t(i % 251 + 2))));
    }
    EXPECT_EQ(v->LayersCurrent(), 299);
    EXPECT_EQ(v->GetRDBitmap(), v->Layers(299)->Bitmap);
    EXPECT_EQ(v->GetIO()->GetRDBitmap(), v->GetRDBitmap());
}

// A first layer away from the corner gets a transparent base of the picture's
// size, which the file's data pays for as it would for the merged image: a
// 100 KB file declaring 20000 x 20000 held 2.75 GB. Refused with its reason;
// the view keeps its layers. A picture its data can fill gets its base.
TEST_F(PSDLayersTest, TheBaseLayerIsPaidByTheFilesData) {
    TRododUzView* v = NewView();
    const std::vector<uint8_t> bomb = test::bombs::PsdOfOneLayerAt(20000, 20000, 1, 1, 1, 100000);
    Load(v, std::string(bomb.begin(), bomb.end()), true);
    EXPECT_TRUE(v->GetIO()->Aborting);
    EXPECT_EQ(v->GetIO()->GetLoadFailReason(), "PSD base layer larger than the file's data can fill");
    ExpectOldLayers(v);
    const std::vector<uint8_t> fits = test::bombs::PsdOfOneLayerAt(3000, 2000, 7, 5, 2, 0);
    Load(v, std::string(fits.begin(), fits.end()), true);
    ASSERT_FALSE(v->GetIO()->Aborting) << v->GetIO()->GetLoadFailReason();
    ASSERT_EQ(v->LayersCount(), 2);
    EXPECT_EQ(v->Layers(0)->Bitmap->GetWidth(), 3000);
    EXPECT_EQ(v->Layers(1)->PosX, 7);
    EXPECT_TRUE(Same(v->Layers(1)->Bitmap->GetPixel24(1, 1), Colour(100, 101, 102)));
}

TEST_F(PSDLayersTest, LayersOfAnotherProgramsFile) {
    if (!test::HaveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    test::TempDir dir;
    const std::string path = dir / "layers.psd";
    test::CommandResult r =
        test::RunCommand("convert -depth 8 -size 40x30 xc:red \\( -size 20x10 xc:blue -repage +5+4 \\) "
                         "\\( -size 6x7 xc:lime -repage +30+20 \\) " +
                         test::ShellQuote(path));
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    TRododUzView* v = NewView();
    TRododUzIO* io = v->GetIO();
    io->Params->PSD_LOADLAYERS = true;
    io->LoadFromFile(std::wstring(path.begin(), path.end()));
    ASSERT_FALSE(io->Aborting);
    ASSERT_EQ(v->LayersCount(), 3);
    EXPECT_EQ(v->Layers(0)->Bitmap->GetWidth(), 40);
    struct Expected {
        int X, Y, W, H;
        TRGB C;
    };
    const Expected expected[] = {{5, 4, 20, 10, Colour(0, 0, 255)}, {30, 20, 6, 7, Colour(0, 255, 0)}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        TRDLayer* l = v->Layers(i + 1);
        const Expected& e = expected[i];
        EXPECT_EQ(l->PosX, e.X);
        EXPECT_EQ(l->PosY, e.Y);
        EXPECT_EQ(l->Bitmap->GetWidth(), e.W);
        EXPECT_EQ(l->Bitmap->GetHeight(), e.H);
        EXPECT_TRUE(Same(l->Bitmap->GetPixel24(e.W / 2, e.H / 2), e.C));
    }
}

} // namespace
} // namespace tess
