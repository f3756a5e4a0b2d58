// Layer and object files that repeat one structure, under the load's meter:
// each ends loaded or refused with its reason, reading its source in large
// pieces, and no refusal leaves a load as an exception.

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/vector/rododuzvect.h"
#include "imaging/view/rododuzview.h"
#include "platform/sys/stream.h"
#include "tests/imaging/vectviewfixture.h"
#include "tests/support/childload.h"
#include "tests/support/layerbombs.h"
#include "tests/support/meterjudgement.h"
#include "tests/support/rastertools.h"
#include "tests/support/repeatshapes.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewlayerfiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace tess;

namespace {

namespace bombs = test::bombs;
using bombs::Bytes;

constexpr const char* kWorkRefused = "the load's work passed what its file and its pictures allow";
constexpr const char* kDataRefused = "layer images larger than the file's data can fill";

class LayersMeterTest : public test::VectViewFixture {
protected:
    // A view of Count layers of Side x Side, each of noise or of zeros.
    TRododUzVect* LayersOf(int Count, int Side, bool Noise) {
        TRododUzVect* v = PlaceVect(Side, Side);
        std::mt19937 rng(7);
        for (int i = 0; i < Count; ++i) {
            if (i > 0) {
                v->LayersAdd();
                v->GetRDBitmap()->Allocate(Side, Side, rd24RGB);
            }
            TRDBitmap* b = v->GetRDBitmap();
            for (int y = 0; y < Side; ++y)
                for (int x = 0; x < Side; ++x)
                    b->SetPixel24(x, y, Noise ? TRGB{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())} : TRGB{});
        }
        return v;
    }
    static Bytes Saved(TRododUzView* V, int Encoding) { return test::LayersSaved(V, Encoding); }
    // A view of one small layer, to load into.
    TRododUzVect* Target() {
        TRododUzVect* v = PlaceVect(3, 2, double(0x123456));
        v->AddObjectRecord(bombs::BoxObject(0, 0, 1, 1));
        return v;
    }
    static void ExpectUntouched(TRododUzVect* V) {
        ASSERT_EQ(V->LayersCount(), 1);
        EXPECT_EQ(V->GetRDBitmap()->GetWidth(), 3);
        ASSERT_EQ(V->GetObjectsCount(), 1);
        EXPECT_EQ(V->GetObjRecord(0)->Kind, vokBox);
    }
};

// A small HD Photo picture, as the library writes it.
Bytes SmallHdPhoto() {
    TRDBitmap picture(8, 8, rd24RGB);
    picture.Fill(0);
    TMemoryStream s;
    TIOParamsVals params(nullptr);
    TRDProgressRecord progress;
    RDIOFindEntry(29)->Write(&s, &picture, params, progress);
    const auto* p = static_cast<const uint8_t*>(s.GetMemory());
    return Bytes(p, p + s.GetSize());
}

// A 1000 x 1000 PNG of zeros padded with zeros to Size bytes.
Bytes PaddedPng(size_t Size) {
    Bytes png = bombs::PlainPng(1000, 1000);
    png.resize(std::max(png.size(), Size), 0);
    return png;
}

// A deflated raw record's header alone, declaring Side x Side.
Bytes DeflatedHeaderOnly(uint32_t Side) {
    const Bytes header = bombs::RawRecordHeader(Side, Side, rd24RGB);
    Bytes packed(compressBound(uLong(header.size())));
    uLongf n = uLongf(packed.size());
    compress2(packed.data(), &n, header.data(), uLong(header.size()), 9);
    packed.resize(n);
    return packed;
}

// A layer stored as a deflated raw record is judged by the record's
// compressed bytes before anything is inflated or allocated, at the most
// deflate gives (the data floor lowered, as a 4000 x 4000 layer stands to the
// real one): a record whose bytes cannot give the rows it declares is refused
// at once; one of zeros, or of noise, of the same size loads.
TEST_F(LayersMeterTest, ADeflatedRawLayerIsJudgedByItsCompressedBytesBeforeItInflates) {
    const int side = 400;
    const Bytes bomb = bombs::LayersOfImages(-1, 1, [&](size_t) { return DeflatedHeaderOnly(side); });
    const Bytes zeros = Saved(LayersOf(1, side, false), -1), noise = Saved(LayersOf(1, side, true), -1);
    bombs::DataFloorScope floor(int64_t(side) * side * 2);
    TRododUzVect* v = Target();
    {
        TRDLoadScope load; // kept open, to read the meter after the layers' load
        TRDMemStream in(bomb.data(), int64_t(bomb.size()));
        EXPECT_FALSE(v->LayersLoadFromStream(&in));
        EXPECT_EQ(v->GetLayersLoadFailReason(), kDataRefused);
        // Inflating the rows alone would cost a million units.
        EXPECT_LT(RDLoadWorkDone(), 100'000);
    }
    ExpectUntouched(v);
    for (const Bytes* file : {&zeros, &noise}) {
        TRDMemStream in(file->data(), int64_t(file->size()));
        ASSERT_TRUE(v->LayersLoadFromStream(&in)) << v->GetLayersLoadFailReason();
        EXPECT_EQ(v->GetRDBitmap()->GetWidth(), side);
    }
}

// The layers a load holds at once count together against the pixel limit,
// lowered to 4096 x 4096 as the fuzz target's sanitized runs lower it: the
// fuzz seed of 13,617 deflated layers of 104 x 104 (147 megapixels, valid
// within the default limit) is refused with the limit's words by the sides
// its records declare, before a row is inflated. Those sanitized runs build
// the same seed smaller (layers of 83 x 83 within 256 KB), within the limit:
// that file loads. JPEG layers, whose sides only their reader tells, load
// while those held stay within it (four of 2000 x 2000) and are refused by
// the layer that passes it (five).
TEST_F(LayersMeterTest, LayersHeldAtOnceCountTogetherAgainstThePixelLimit) {
    const std::string input =
        test::ReadFile(TESS_TEST_DATA "/../fuzz/corpus/shapes/layers-deflated_raw-13617-held-432MB");
    const test::shapes::Built seed =
        test::shapes::FromBytes(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    ASSERT_EQ(seed.Count, 13617u);
    const test::shapes::Built small = test::shapes::FromBytes(reinterpret_cast<const uint8_t*>(input.data()),
                                                              input.size(), test::shapes::kFuzzMostBytes / 8, 1024);
    ASSERT_GT(small.Count, 0u);
    const Bytes four = Saved(LayersOf(4, 2000, false), 2), five = Saved(LayersOf(5, 2000, false), 2);
    RDSetMaxImagePixels(int64_t(4096) * 4096);
    struct Case {
        const char* Name;
        const Bytes& File;
        bool Loads;
    } cases[] = {
        {"the seed", seed.File, false},
        {"the seed as sanitized runs build it", small.File, true},
        {"four JPEG layers", four, true},
        {"five JPEG layers", five, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRododUzVect* v = Target();
        TRDLoadScope load; // kept open, to read the meter after the layers' load
        TRDMemStream in(c.File.data(), int64_t(c.File.size()));
        EXPECT_EQ(v->LayersLoadFromStream(&in), c.Loads) << v->GetLayersLoadFailReason();
        if (c.Loads) {
            EXPECT_EQ(v->LayersCount(), &c.File == &four ? 4 : int(small.Count));
            continue;
        }
        ExpectUntouched(v);
        if (&c.File == &seed.File) {
            EXPECT_EQ(v->GetLayersLoadFailReason(), RDPixelLimitRefusal());
            EXPECT_LT(RDLoadWorkDone(), 100'000'000);
        }
    }
    RDSetMaxImagePixels(RDDefaultMaxImagePixels);
}

// Layers are paid by the bytes their decoders read: zeros padded after each
// layer's picture pay for nothing, so past the (lowered) floor bitmaps of
// runs that cover nothing are refused however much padding follows them,
// while blank pictures the writer made load.
TEST_F(LayersMeterTest, PaddingAfterALayersPicturePaysForNothing) {
    auto layers = [&](const Bytes& Image, int32_t Type, size_t Count, size_t Padding) {
        Bytes padded = Image;
        padded.resize(Image.size() + Padding, 0);
        return bombs::LayersOfImages(Type, Count, [&](size_t) { return padded; });
    };
    const Bytes blank = bombs::PlainPng(300, 300);
    struct Case {
        const char* Name;
        Bytes File;
        bool Loads;
    };
    const Case cases[] = {
        {"three blank layers within the floor", layers(blank, 8, 3, 0), true},
        {"twelve blank layers", layers(blank, 8, 12, 0), true},
        {"twelve bitmaps of no runs padded to 8 KB each", layers(bombs::EmptyRunsBitmap(2000), 5, 12, 8000), false},
    };
    bombs::DataFloorScope floor(1200 * 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRododUzVect* v = Target();
        TRDMemStream in(c.File.data(), int64_t(c.File.size()));
        EXPECT_EQ(v->LayersLoadFromStream(&in), c.Loads);
        if (c.Loads) {
            EXPECT_GE(v->LayersCount(), 3);
        } else {
            EXPECT_FALSE(v->GetLayersLoadFailReason().empty());
            ExpectUntouched(v);
        }
    }
}

// An HD Photo layer is decoded in child processes, each start priced by the
// meter: two layers load; two thousand are refused after a few, with the
// meter's reason and the view untouched.
TEST_F(LayersMeterTest, HdPhotoLayersPayForTheirChildProcesses) {
    if (!RDWICAvailable) GTEST_SKIP() << "no HD Photo codec";
    const Bytes hdp = SmallHdPhoto();
    for (size_t count : {size_t(2), size_t(2000)}) {
        SCOPED_TRACE(count);
        const Bytes file = bombs::LayersOfImages(29, count, [&](size_t) { return hdp; });
        TRododUzVect* v = Target();
        TRDMemStream in(file.data(), int64_t(file.size()));
        bool loaded = false;
        EXPECT_NO_THROW(loaded = v->LayersLoadFromStream(&in));
        EXPECT_EQ(loaded, count == 2);
        if (loaded) {
            EXPECT_EQ(v->LayersCount(), 2);
            EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 8);
        } else {
            EXPECT_TRUE(test::MeterRefused(v->GetLayersLoadFailReason())) << v->GetLayersLoadFailReason();
            ExpectUntouched(v);
        }
    }
}

// Tens of thousands of layers of one pixel load in one pass, their source
// read in large pieces; the layers that name one image share it.
TEST_F(LayersMeterTest, TensOfThousandsOfTinyLayersLoadInLargeReads) {
    const size_t count = 50'000;
    const Bytes record = bombs::RawRecord(1, 1, rd24RGB);
    // Image K's one pixel is K % 251; every odd layer names image 0.
    std::vector<Bytes> images;
    std::vector<size_t> order;
    for (size_t i = 0; i < count; ++i) {
        order.push_back(i % 2 ? 0 : i / 2);
        if (i % 2) continue;
        images.push_back(record);
        images.back()[record.size() - 5] = uint8_t(images.size() % 251);
    }
    const Bytes file = bombs::LayersFileOf(-2, std::vector<bombs::LayerRecord>(count), order, images);
    TRododUzVect* v = Target();
    test::CountingStream in(file.data(), int64_t(file.size()));
    ASSERT_TRUE(v->LayersLoadFromStream(&in)) << v->GetLayersLoadFailReason();
    ASSERT_EQ(v->LayersCount(), int(count));
    EXPECT_LE(in.Reads, int64_t(file.size()) / 32768 + 8);
    for (size_t i : {size_t(0), size_t(1), size_t(2), count - 2, count - 1}) {
        SCOPED_TRACE(i);
        const size_t image = i % 2 ? 0 : i / 2;
        EXPECT_EQ(v->GetLayerBitmap(int(i))->GetPixel24(0, 0).B, uint8_t((image + 1) % 251));
    }
}

// An objects file of a million picture slots that no picture fills loads,
// its source read in large pieces and left at the stream's end; a slot count
// beyond what the stream holds fails before the list is made.
TEST_F(LayersMeterTest, AMillionEmptyPictureSlotsLoadInLargeReads) {
    const Bytes file = bombs::EmptySlotsObjectsFile(1'000'000);
    TRododUzVect* v = Target();
    test::CountingStream in(file.data(), int64_t(file.size()));
    ASSERT_TRUE(v->LoadFromStreamRDV(&in)) << v->GetLoadFailReason();
    EXPECT_EQ(v->GetObjectsCount(), 0);
    EXPECT_LE(in.Reads, int64_t(file.size()) / 32768 + 8);
    EXPECT_EQ(in.GetPosition(), int64_t(file.size()));

    Bytes beyond = bombs::EmptySlotsObjectsFile(10);
    for (int k = 0; k < 4; ++k) beyond[16 + size_t(k)] = 0xFF;
    beyond[19] = 0x7F;
    TRDMemStream m(beyond.data(), int64_t(beyond.size()));
    EXPECT_FALSE(v->LoadFromStreamRDV(&m));
    EXPECT_EQ(v->GetLoadFailReason(), "bitmap list cut short");
}

// An extension object whose load asks for far more work than the file pays
// for, letting the meter's refusal pass (1) or swallowing it (2).
class TDearExtension : public TRDVectExtension {
public:
    uint8_t Mode = 0;
    void SaveToStream(TStream* Stream) override { Stream->WriteBuffer(&Mode, 1); }
    bool LoadFromStream(TStream* Stream) override {
        if (Stream->Read(&Mode, 1) != 1) return false;
        if (Mode == 1) RDLoadWork(TRDLoadWork::ChildProcess, 20000);
        if (Mode == 2) (void)RDLoadWorkAllowed(TRDLoadWork::ChildProcess, 20000);
        return true;
    }
    std::unique_ptr<TRDVectExtension> Clone() const override { return std::make_unique<TDearExtension>(*this); }
    void Draw(TBitmap*, const TRect&, double, double, bool) override {}
};

// A refusal deep inside a load, let through or swallowed by the reader, fails
// the outermost load with the meter's reason: nothing leaves the load, and
// the view keeps its objects and layers.
TEST_F(LayersMeterTest, ARefusalFailsTheOutermostLoadWithTheMetersReason) {
    RDRegisterVectExtension<TDearExtension>("dear");
    for (const uint8_t mode : {1, 2}) {
        SCOPED_TRACE(mode == 1 ? "raised" : "swallowed");
        TRododUzVect* source = PlaceVect(4, 4, 0);
        source->AddObjectRecord(bombs::BoxObject(0, 0, 2, 2));
        TRDVectObject e = bombs::BoxObject(1, 1, 3, 3);
        e.Kind = vokExtension;
        auto ext = std::make_unique<TDearExtension>();
        ext->Mode = mode;
        source->SetObjExtension(source->AddObjectRecord(e), std::move(ext));
        for (const bool all : {false, true}) {
            SCOPED_TRACE(all ? "objects and layers" : "objects");
            TMemoryStream s;
            if (all) source->SaveToStreamAll(&s, -1);
            else source->SaveToStreamRDV(&s);
            s.SetPosition(0);
            TRododUzVect* v = Target();
            bool loaded = true;
            EXPECT_NO_THROW(loaded = all ? v->LoadFromStreamAll(&s) : v->LoadFromStreamRDV(&s));
            EXPECT_FALSE(loaded);
            EXPECT_TRUE(test::MeterRefused(v->GetLoadFailReason())) << v->GetLoadFailReason();
            ExpectUntouched(v);
        }
    }
    RDUnregisterVectExtension("dear");
}

// Objects read whole whose picture the meter then refuses go back out: the
// view keeps the objects and the image it had. A line of 1000 points at
// random over 6000 x 6000 pays for its picture by the objects' own rules,
// while the picture asks for more memory than the file of 5 KB can fill.
TEST_F(LayersMeterTest, ObjectsWhosePictureIsRefusedLeaveTheViewAsItWas) {
    const int side = 9000, n = 1000; // a picture past the memory floor
    TRDVectObject line = bombs::BoxObject(0, 0, side - 1, side - 1);
    line.Kind = vokPolyline;
    line.PolyFrame = TRect{0, 0, side - 1, side - 1};
    std::mt19937 rng(3);
    for (int i = 0; i < n; ++i) line.PolyPoints.push_back(TPoint{int(rng() % side), int(rng() % side)});
    test::TempDir dir;
    test::WriteFile(dir / "line.rdv", bombs::ObjectsFile({line}));
    TRododUzVect* v = Target();
    EXPECT_NO_THROW(v->GetIO()->LoadFromFile(std::filesystem::path(dir / "line.rdv").wstring()));
    EXPECT_TRUE(v->GetIO()->Aborting);
    const std::string reason = v->GetIO()->GetObjectsFailReason();
    EXPECT_EQ(reason, "objects reach beyond what the file can fill");
    ExpectUntouched(v);
}

using test::Lenses;
using test::StretchedTinyLayers;

// The paints a load makes possible are paid for at the load, since no clock
// of the load sees them: thousands of tiny layers each drawn over a whole
// picture, and lenses whose pictures would hold hundreds of megabytes, are
// refused with their reasons and the view untouched; a few of either load.
TEST_F(LayersMeterTest, APaintTheLoadCannotPayForIsRefusedAtTheLoad) {
    const struct {
        const char* Name;
        Bytes File;
        const char* Reason; // null where it loads, empty where any reason does
    } cases[] = {
        {"4000 layers of 2 x 2 drawn at 2000 x 2000", StretchedTinyLayers(4000, 2000),
         "drawing what the load delivers would take longer than its file and its pictures allow"},
        {"20 layers of 2 x 2 drawn at 2000 x 2000", StretchedTinyLayers(20, 2000), nullptr},
        {"8 lenses of 4000 x 3500", Lenses(PlaceVect(64, 64), 8, 4000, 3500), ""},
        {"2 lenses of 1000 x 800", Lenses(PlaceVect(64, 64), 2, 1000, 800), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRododUzVect* v = Target();
        TRDMemStream in(c.File.data(), int64_t(c.File.size()));
        EXPECT_EQ(v->LayersLoadFromStream(&in), c.Reason == nullptr) << v->GetLayersLoadFailReason();
        if (!c.Reason) continue;
        if (*c.Reason) {
            EXPECT_EQ(v->GetLayersLoadFailReason(), c.Reason);
        }
        EXPECT_FALSE(v->GetLayersLoadFailReason().empty());
        ExpectUntouched(v);
    }
}

// The files the view writes, and files of many layers, in a fresh process:
// each ends loaded or refused with its reason within the bounds of a load
// (2 s of processor time and 300 MB, or 1.5 times a second and 40 ns a byte
// and 300 MB and twice the file for a larger file).
TEST_F(LayersMeterTest, LayerFilesEndWithinTheBoundsOfALoad) {
    if (!test::kOptimised) GTEST_SKIP() << "the bounds hold in an optimised build";
    // Count layers of Width x Height, each white with a few black boxes, or a smooth gradient.
    auto written = [&](int Count, int Width, int Height, bool Gradient, int Encoding) {
        TRododUzVect* v = PlaceVect(Width, Height);
        test::DrawBoxesOrGradients(v, Count, Gradient);
        return Saved(v, Encoding);
    };
    const struct {
        const char* Name;
        Bytes File;
        int Layers; // 0 where it may be refused
    } cases[] = {
        {"40 layers of 800 x 600, deflated", written(40, 800, 600, false, -1), 40},
        {"40 layers of 800 x 600, PNG", written(40, 800, 600, false, 8), 40},
        {"20 layers of 1000 x 1000, deflated", written(20, 1000, 1000, false, -1), 20},
        {"6 gradients of 3000 x 2000, deflated", written(6, 3000, 2000, true, -1), 6},
        {"4000 layers of 2 x 2 drawn at 2000 x 2000", StretchedTinyLayers(4000, 2000), 0},
        {"8 lenses of 4000 x 3500", Lenses(PlaceVect(64, 64), 8, 4000, 3500), 0},
        {"200000 layers of 2 x 2",
         bombs::LayersOfImages(-2, 200'000, [](size_t) { return bombs::RawRecord(2, 2, rd24RGB); }), 0},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir / "layers.lyr";
        test::WriteFile(path, std::string(c.File.begin(), c.File.end()));
        const test::ChildLoad r = test::LoadInChildBestOf(path, {}, true);
        SCOPED_TRACE(test::Figures(r));
        ASSERT_TRUE(r.Reported);
        EXPECT_TRUE(r.Loaded || r.Reason[0] != 0);
        if (c.Layers > 0) {
            EXPECT_TRUE(r.Loaded);
            EXPECT_EQ(r.Layers, c.Layers);
        }
        const double bytes = double(c.File.size());
        EXPECT_LE(r.Charge.Judged(r.Seconds), std::max(2.0, 1.5 * (1.0 + 40e-9 * bytes)));
        EXPECT_LE(double(r.PeakBytes), double(int64_t(300) << 20) + 2 * bytes);
    }
}

// The files of each shape at a count and four times it, for measuring in a
// fresh process (bench/tools/loadimage.cpp): run this
// (--gtest_also_run_disabled_tests) with TESS_BOMB_DIR naming a folder.
TEST_F(LayersMeterTest, DISABLED_WriteRepeatedStructureFiles) {
    const char* dir = std::getenv("TESS_BOMB_DIR");
    if (!dir) GTEST_SKIP() << "TESS_BOMB_DIR names no folder";
    const Bytes hdp = SmallHdPhoto();
    const Bytes deflated = bombs::DeflatedRawRecord(12500, 12500, rd24RGB);
    const Bytes tiny = bombs::RawRecord(1, 1, rd24RGB);
    const std::pair<std::string, Bytes> files[] = {
        {"lyr-deflated-raw-470mb.lyr", bombs::LayersOfImages(-1, 1, [&](size_t) { return deflated; })},
        {"lyr-deflated-raw-4x470mb.lyr", bombs::LayersOfImages(-1, 4, [&](size_t) { return deflated; })},
        {"lyr-deflated-raw-1860mb.lyr",
         bombs::LayersOfImages(-1, 1, [&](size_t) { return bombs::DeflatedRawRecord(21500, 21600, rd32RGB); })},
        {"lyr-padded-200.lyr", bombs::LayersOfImages(8, 200, [&](size_t) { return PaddedPng(8000); })},
        {"lyr-padded-800.lyr", bombs::LayersOfImages(8, 800, [&](size_t) { return PaddedPng(8000); })},
        {"lyr-hdphoto-2000.lyr", bombs::LayersOfImages(29, 2000, [&](size_t) { return hdp; })},
        {"lyr-hdphoto-8000.lyr", bombs::LayersOfImages(29, 8000, [&](size_t) { return hdp; })},
        {"lyr-tiny-50000.lyr", bombs::LayersOfImages(-2, 50000, [&](size_t) { return tiny; })},
        {"lyr-tiny-200000.lyr", bombs::LayersOfImages(-2, 200000, [&](size_t) { return tiny; })},
        {"rdv-empty-slots-1m.rdv", bombs::EmptySlotsObjectsFile(1'000'000)},
        {"rdv-empty-slots-4m.rdv", bombs::EmptySlotsObjectsFile(4'000'000)},
        {"rdv-empty-slots-10m.rdv", bombs::EmptySlotsObjectsFile(10'000'000)},
    };
    std::filesystem::create_directories(dir);
    for (const auto& [name, bytes] : files)
        test::WriteFile(std::string(dir) + "/" + name, std::string(bytes.begin(), bytes.end()));
}

} // namespace
