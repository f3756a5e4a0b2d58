#include "imaging/view/rododuzview.h"

#include "imaging/library/startup.h"

#include "imaging/core/streams.h"
#include "imaging/io/ioentries.h"
#include "imaging/iocomponent/rododuzio.h"
#include "platform/classlib/forms.h"
#include "platform/sys/stream.h"
#include "tests/imaging/viewfixture.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/support/layerbombs.h"
#include "tests/support/rastertools.h"
#include "tests/support/sizebombs.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace tess;

namespace {

std::string ReadAll(const std::string& Path) {
    std::ifstream f(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string Bytes(TMemoryStream& S) {
    return std::string(static_cast<const char*>(S.GetMemory()), size_t(S.GetSize()));
}

template <typename T>
T At(const std::string& B, size_t Offset) {
    T v;
    std::memcpy(&v, B.data() + Offset, sizeof v);
    return v;
}

class LayersStreamTest : public test::ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        RDInitialize(); // the file formats
    }
    TRododUzView* NewView(int IW, int IH) {
        TRododUzView* v = PlaceImageView(IW, IH);
        Paint(v->GetRDBitmap(), 1);
        v->Update();
        return v;
    }
    static void Paint(TRDBitmap* B, uint8_t Tag) {
        for (int y = 0; y < B->GetHeight(); ++y)
            for (int x = 0; x < B->GetWidth(); ++x) {
                TRGB c;
                c.R = Tag, c.G = uint8_t(x * 5 + y), c.B = uint8_t(y * 3);
                B->SetPixel24(x, y, c);
            }
    }
    static uint8_t Tag(TRDBitmap* B) { return B->GetPixel24(0, 0).R; }
    // Three layers: the base, a named one with user data, and a hidden one.
    TRododUzView* ThreeLayers() {
        TRododUzView* v = NewView(12, 9);
        v->LayersAdd();
        Paint(v->GetRDBitmap(), 2);
        v->CurrentLayer()->Name = "second";
        v->CurrentLayer()->PosX = -7;
        v->CurrentLayer()->SetUserData(const_cast<char*>("user!"), 5);
        v->LayersAdd();
        Paint(v->GetRDBitmap(), 3);
        v->CurrentLayer()->Visible = false;
        v->CurrentLayer()->Transparency = 77;
        v->SetLayersCurrent(1);
        return v;
    }
    static void ExpectThree(TRododUzView* V) {
        ASSERT_EQ(V->LayersCount(), 3);
        EXPECT_EQ(Tag(V->GetLayerBitmap(0)), 1);
        EXPECT_EQ(Tag(V->GetLayerBitmap(1)), 2);
        EXPECT_EQ(Tag(V->GetLayerBitmap(2)), 3);
        EXPECT_EQ(V->Layers(1)->Name, "second");
        EXPECT_EQ(V->Layers(1)->PosX, -7);
        ASSERT_EQ(V->Layers(1)->GetUserDataLen(), 5);
        EXPECT_EQ(std::memcmp(V->Layers(1)->GetUserData(), "user!", 5), 0);
        EXPECT_FALSE(V->Layers(2)->Visible);
        EXPECT_EQ(V->Layers(2)->Transparency, 77);
        EXPECT_EQ(V->GetRDBitmap(), V->CurrentLayer()->Bitmap);
    }
};

TEST_F(LayersStreamTest, PlainLayoutAndRoundTrip) {
    TRododUzView* v = NewView(12, 9);
    v->CurrentLayer()->Name = "bg";
    TMemoryStream s;
    v->LayersSaveToStream(&s, -2);
    const std::string b = Bytes(s);
    ASSERT_GE(b.size(), 25u + 59u + 4u);
    EXPECT_EQ(b.substr(0, 13), "RODODUZLAYERS");
    EXPECT_EQ(At<int32_t>(b, 13), 6);
    EXPECT_EQ(At<int32_t>(b, 17), -2);
    EXPECT_EQ(At<int32_t>(b, 21), 1);
    const size_t rec = 25, recLen = 57 + 2;
    EXPECT_EQ(At<int32_t>(b, rec + 38), 2);
    EXPECT_EQ(b.substr(rec + 42, 2), "bg");
    EXPECT_EQ(At<int64_t>(b, rec + 49 + 2), int64_t(rec + recLen));
    const int32_t len = At<int32_t>(b, rec + recLen);
    EXPECT_EQ(size_t(len), b.size() - (rec + recLen + 4));
    EXPECT_EQ(b.substr(rec + recLen + 4, 12), "TRDBITMAPRAW");

    TRododUzView* three = ThreeLayers();
    for (int enc : {-2, -1}) {
        SCOPED_TRACE(enc);
        TMemoryStream t;
        three->LayersSaveToStream(&t, enc);
        EXPECT_EQ(three->LayersCurrent(), 1); // saving leaves the current layer
        TRododUzView* w = NewView(3, 3);
        t.SetPosition(0);
        ASSERT_TRUE(w->LayersLoadFromStream(&t));
        ExpectThree(w);
        EXPECT_EQ(w->LayersCurrent(), 2);
    }
}

TEST_F(LayersStreamTest, CompressedImagesInflateToThePlainOnes) {
    TRododUzView* v = ThreeLayers();
    TMemoryStream plain, packed;
    v->LayersSaveToStream(&plain, -2);
    v->LayersSaveToStream(&packed, -1);
    const std::string p = Bytes(plain), z = Bytes(packed);
    test::TempDir dir;
    std::vector<std::string> raws;
    for (int i = 0; i < 3; ++i) {
        // Record i's image offset sits in its last 8 bytes; records are 57 + N + U long.
        auto offsetOf = [&](const std::string& B) {
            size_t at = 25;
            for (int k = 0;; ++k) {
                const int32_t n = At<int32_t>(B, at + 38), u = At<int32_t>(B, at + 42 + size_t(n));
                const size_t len = 57 + size_t(n) + size_t(u);
                if (k == i) return size_t(At<int64_t>(B, at + len - 8));
                at += len;
            }
        };
        const size_t po = offsetOf(p), zo = offsetOf(z);
        raws.push_back(p.substr(po + 4, size_t(At<int32_t>(p, po))));
        test::WriteFile(dir / ("in" + std::to_string(i)), z.substr(zo + 4, size_t(At<int32_t>(z, zo))));
    }
    const std::string cmd = "cd " + dir.Path() +
                            " && python3 -c \"import zlib\nfor i in range(3): open('out%d' % i, 'wb').write("
                            "zlib.decompress(open('in%d' % i, 'rb').read()))\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ReadAll(dir / ("out" + std::to_string(i))), raws[size_t(i)]);
    }
}

TEST_F(LayersStreamTest, FileTypeOneWritesPngLayersThatLoad) {
    TRododUzView* v = ThreeLayers();
    TMemoryStream s;
    v->LayersSaveToStream(&s, 1);
    const std::string b = Bytes(s);
    EXPECT_EQ(At<int32_t>(b, 17), 8);
    const size_t rec = 25, off = size_t(At<int64_t>(b, rec + 49));
    const size_t next = size_t(At<int64_t>(b, rec + 57 + 49 + 6 + 5)); // layer 1: name "second", 5 bytes of user data
    test::TempDir dir;
    test::WriteFile(dir / "layer0.png", b.substr(off, next - off));
    const std::string cmd = "pngcheck -q " + (dir / "layer0.png") + " > /dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);

    TRododUzView* w = NewView(2, 2);
    s.SetPosition(0);
    ASSERT_TRUE(w->LayersLoadFromStream(&s));
    ExpectThree(w);
}

// Each layer image is a file of its own inside the stream, and the stream may
// follow other bytes: every type the component both writes and reads loads back.
TEST_F(LayersStreamTest, LayersOfEveryWritableTypeLoadBack) {
    TRododUzView* v = NewView(12, 9);
    v->LayersAdd();
    ASSERT_TRUE(v->GetRDBitmap()->Allocate(4, 4, rd24RGB));
    Paint(v->GetRDBitmap(), 2);
    const std::string prefix(37, '\x5A');
    std::vector<int32_t> types;
    for (int32_t type = 0; type < 64; ++type) {
        const TRDIOEntry* entry = RDIOFindEntry(type);
        if (!entry || !entry->Write || !entry->Read) continue;
        types.push_back(type);
        SCOPED_TRACE(type);
        TMemoryStream s;
        s.WriteBuffer(prefix.data(), int64_t(prefix.size()));
        v->LayersSaveToStream(&s, type);
        TRododUzView* w = NewView(3, 3);
        s.SetPosition(int64_t(prefix.size()));
        ASSERT_TRUE(w->LayersLoadFromStream(&s));
        ASSERT_EQ(w->LayersCount(), 2);
        for (int i = 0; i < 2; ++i) {
            // As the image saved alone in that type loads (icons take sizes of their own).
            TRododUzIO alone(nullptr);
            alone.GetRDBitmap()->Assign(v->GetLayerBitmap(i));
            TMemoryStream file;
            alone.SaveToStream(&file, type);
            file.SetPosition(0);
            alone.LoadFromStreamFormat(&file, type);
            ASSERT_FALSE(alone.Aborting);
            EXPECT_EQ(w->GetLayerBitmap(i)->GetWidth(), alone.GetRDBitmap()->GetWidth()) << i;
            EXPECT_EQ(w->GetLayerBitmap(i)->GetHeight(), alone.GetRDBitmap()->GetHeight()) << i;
        }
    }
    for (int32_t type : {1, 8, 29}) EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;
}

TEST_F(LayersStreamTest, TheViewsComponentWritesWithItsQualityAndIsLeftAsItWas) {
    TRododUzView* v = ThreeLayers();
    TRododUzIO* io = v->GetIO();
    TIOParamsVals* params = io->Params.get();
    params->FILENAME = L"/pictures/kept.jpg";
    std::string saved[2];
    const int32_t qualities[2] = {10, 95};
    for (int i = 0; i < 2; ++i) {
        params->JPEG_QUALITY = qualities[i];
        TMemoryStream s;
        v->LayersSaveToStream(&s, 3);
        saved[i] = Bytes(s);
        EXPECT_EQ(io->Params.get(), params);
        EXPECT_EQ(params->JPEG_QUALITY, qualities[i]);
        EXPECT_EQ(params->FILENAME, L"/pictures/kept.jpg");
        EXPECT_EQ(io->GetRDBitmap(), v->GetRDBitmap());
    }
    ASSERT_EQ(At<int32_t>(saved[0], 17), 3);
    EXPECT_LT(saved[0].size(), saved[1].size()); // the coarser quality packs smaller

    TRododUzView* w = NewView(2, 2);
    TRododUzIO* wio = w->GetIO();
    wio->Params->FILENAME = L"/pictures/other.lyr";
    wio->Params->FILETYPE = 26;
    wio->Params->JPEG_QUALITY = 33;
    TMemoryStream s;
    s.WriteBuffer(saved[1].data(), int64_t(saved[1].size()));
    s.SetPosition(0);
    ASSERT_TRUE(w->LayersLoadFromStream(&s));
    ASSERT_EQ(w->LayersCount(), 3);
    EXPECT_EQ(w->GetLayerBitmap(2)->GetWidth(), 12);
    EXPECT_EQ(wio->Params->FILENAME, L"/pictures/other.lyr");
    EXPECT_EQ(wio->Params->FILETYPE, 26);
    EXPECT_EQ(wio->Params->JPEG_QUALITY, 33);
    EXPECT_EQ(wio->Params->WIDTH, 12); // layer 0's size, as a load of the view's picture sets it
    EXPECT_EQ(wio->GetAttachedRododUz(), w);
    EXPECT_EQ(wio->GetRDBitmap(), w->GetRDBitmap());
}

TEST_F(LayersStreamTest, GreyLayersStayGreyWhenTheViewsComponentKeepsNativeFormats) {
    TRododUzView* v = NewView(6, 5);
    v->LayersAdd();
    TRDBitmap* grey = v->GetRDBitmap();
    ASSERT_TRUE(grey->Allocate(6, 5, rd8g));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) grey->GetScanline(y)[x] = uint8_t(x * 40 + y * 8);
    for (int encoding : {1, 3}) {
        SCOPED_TRACE(encoding);
        v->GetIO()->Params->JPEG_COLORSPACE = 1; // grey JPEG files
        TMemoryStream s;
        v->LayersSaveToStream(&s, encoding);
        EXPECT_EQ(v->GetLayerBitmap(1)->GetPixelFormat(), rd8g); // saving leaves the view as it was
        EXPECT_EQ(v->GetIO()->Params->SAMPLESPERPIXEL, 3);       // and its component's settings
        for (bool native : {true, false}) {
            SCOPED_TRACE(native);
            TRododUzView* w = NewView(2, 2);
            w->GetIO()->SetNativePixelFormat(native);
            s.SetPosition(0);
            ASSERT_TRUE(w->LayersLoadFromStream(&s));
            TRDBitmap* b = w->GetLayerBitmap(1);
            ASSERT_EQ(b->GetPixelFormat(), native ? rd8g : rd24RGB);
            EXPECT_EQ(w->GetIO()->GetNativePixelFormat(), native);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 6; ++x) {
                    const int got = native ? b->GetPixel8(x, y) : b->GetPixel24(x, y).G;
                    EXPECT_NEAR(got, x * 40 + y * 8, encoding == 3 ? 12 : 0) << x << "," << y;
                }
        }
    }
}

// The view's component reads a layer image apart from the view: a layer image
// that is itself a layers stream cannot replace the view's layers mid-load.
TEST_F(LayersStreamTest, ALayerImageThatIsALayersStreamIsNotReadIntoTheView) {
    TMemoryStream inner, outer;
    ThreeLayers()->LayersSaveToStream(&inner, -2);
    NewView(4, 4)->LayersSaveToStream(&outer, -2);
    std::string b = Bytes(outer);
    b.resize(size_t(At<int64_t>(b, 25 + 49)));
    const int32_t layersType = 26;
    std::memcpy(&b[17], &layersType, 4);
    b += Bytes(inner);
    TMemoryStream s;
    s.WriteBuffer(b.data(), int64_t(b.size()));
    s.SetPosition(0);
    TRododUzView* w = NewView(5, 5);
    EXPECT_FALSE(w->LayersLoadFromStream(&s));
    EXPECT_EQ(w->LayersCount(), 1);
    EXPECT_EQ(w->GetRDBitmap()->GetWidth(), 5);
}

TEST_F(LayersStreamTest, OlderVersionLoadsWithDefaults) {
    // A hand-made version 2 stream: two layers of 43-byte records, raw images.
    TRododUzView* src = NewView(5, 4);
    TMemoryStream img0, img1;
    src->GetRDBitmap()->SaveRawToStream(nullptr, &img0);
    Paint(src->GetRDBitmap(), 9);
    src->GetRDBitmap()->SaveRawToStream(nullptr, &img1);
    TMemoryStream s;
    const std::string junk = "container bytes first";
    s.WriteBuffer(junk.data(), int64_t(junk.size())); // offsets are absolute
    const int64_t base = s.GetPosition();
    auto put32 = [&](int32_t v) { s.WriteBuffer(&v, 4); };
    auto put8 = [&](uint8_t v) { s.WriteBuffer(&v, 1); };
    s.WriteBuffer("RODODUZLAYERS", 13);
    put32(2);
    put32(-2);
    put32(2);
    std::vector<int64_t> offsetAt;
    for (int i = 0; i < 2; ++i) {
        put8(1);      // Visible
        put8(i == 1); // BoxVisible
        put32(200);   // Transparency
        put32(i * 3); // PosX
        put32(i * 2); // PosY
        put8(0);      // Cropped
        put8(i == 0); // Locked
        put8(1);      // Magnify Enabled
        double rate = 3.0;
        s.WriteBuffer(&rate, 8);
        put8(1);  // Style
        put8(0);  // Operation
        put32(0); // Width
        put32(0); // Height
        offsetAt.push_back(s.GetPosition());
        put32(0);
        put32(0);
    }
    EXPECT_EQ(offsetAt[1] - offsetAt[0], 43);
    for (int i = 0; i < 2; ++i) {
        const int64_t p = s.GetPosition();
        s.SetPosition(offsetAt[size_t(i)]);
        put32(int32_t(p));
        put32(0);
        s.SetPosition(p);
        TMemoryStream& img = i == 0 ? img0 : img1;
        put32(int32_t(img.GetSize()));
        s.WriteBuffer(img.GetMemory(), img.GetSize());
    }
    TRododUzView* v = NewView(2, 2);
    s.SetPosition(base);
    EXPECT_TRUE(RDTryLayersStream(&s));
    EXPECT_EQ(s.GetPosition(), base);
    ASSERT_TRUE(v->LayersLoadFromStream(&s));
    ASSERT_EQ(v->LayersCount(), 2);
    TRDLayer* l = v->Layers(1);
    EXPECT_EQ(l->PosX, 3);
    EXPECT_EQ(l->Transparency, 200);
    EXPECT_EQ(l->Magnify.Rate, 3.0);
    EXPECT_EQ(l->Magnify.Source, 1); // not in version 2: the default
    EXPECT_TRUE(l->Selectable);
    EXPECT_EQ(l->Name, "");
    EXPECT_EQ(Tag(v->GetLayerBitmap(1)), 9);
    EXPECT_EQ(v->GetLayerBitmap(0)->GetWidth(), 5);
}

TEST_F(LayersStreamTest, DamagedStreamsFailWithTheOldLayersIntact) {
    TRododUzView* v = ThreeLayers();
    for (int enc : {-2, -1, 8}) {
        SCOPED_TRACE(enc);
        TMemoryStream s;
        v->LayersSaveToStream(&s, enc);
        const std::string good = Bytes(s);
        std::vector<std::string> bad;
        // Cut at every length up to the images, then coarser.
        for (size_t cut = 0; cut < good.size(); cut += cut < 250 ? 1 : 61) bad.push_back(good.substr(0, cut));
        auto patched = [&](size_t At, int32_t Value) {
            std::string b = good;
            std::memcpy(b.data() + At, &Value, 4);
            return b;
        };
        const size_t rec = 25;
        bad.push_back(patched(21, 0x7FFFFFFF)); // layer count
        bad.push_back(patched(21, -1));
        bad.push_back(patched(rec + 38, 0x7FFFFFF0)); // name length
        bad.push_back(patched(rec + 38, -5));
        bad.push_back(patched(rec + 42 + 2 + 0, 0));                // (inside the name of layer 0: harmless)
        bad.back() = patched(rec + 49, int32_t(good.size() + 100)); // image offset past the end
        bad.push_back(patched(rec + 49, -1));
        bad.push_back(patched(rec + 53, 1)); // offset beyond 4 GiB
        if (enc < 0) {
            const size_t off = size_t(At<int64_t>(good, rec + 49));
            bad.push_back(patched(off, 0x7FFFFFFF)); // image length
            bad.push_back(patched(off, -8));
            std::string garbled = good;
            for (size_t k = off + 4; k < off + 40 && k < garbled.size(); ++k) garbled[k] = char(garbled[k] ^ 0x5A);
            bad.push_back(garbled);
        }
        for (size_t i = 0; i < bad.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "case " << i << " size " << bad[i].size());
            TMemoryStream t;
            t.WriteBuffer(bad[i].data(), int64_t(bad[i].size()));
            t.SetPosition(0);
            EXPECT_FALSE(v->LayersLoadFromStream(&t));
            EXPECT_EQ(t.GetPosition(), 0);
            ExpectThree(v);
            if (HasFailure()) return;
        }
    }
}

// Layer images are bounded by their own data: a layer drawn far larger than
// its image can fill, or many layers naming one large image, fail the load
// after reading the stream's bytes about once (one decode, not one per
// layer), with the old layers intact; drawn sizes and shared images within
// bounds still load.
TEST_F(LayersStreamTest, LayerImagesAreBoundedByTheirOwnData) {
    using test::bombs::LayerRecord;
    using test::bombs::LayersFile;
    const test::bombs::Bytes one = test::bombs::PlainPng(1, 1), small = test::bombs::PlainPng(100, 100),
                             large = test::bombs::PlainPng(4000, 4000);
    struct Case {
        const char* Name;
        test::bombs::Bytes File;
        int Loads; // layers loaded, 0 for a failure
    };
    std::vector<LayerRecord> hundred(100);
    // Twenty bitmaps of 2000 x 2000 whose run-length data is only its end
    // (120 bytes each), held as bitmap files: each one alone costs less than
    // the data floor, all of them 320 MB.
    std::vector<size_t> twentyImages;
    for (size_t i = 0; i < 20; ++i) twentyImages.push_back(i);
    test::bombs::Bytes bitmaps = LayersFile(std::vector<LayerRecord>(20), twentyImages,
                                            std::vector<test::bombs::Bytes>(20, test::bombs::EmptyRunsBitmap(2000)));
    bitmaps[17] = 5; // the images are bitmap files
    const Case cases[] = {
        {"a 1 x 1 image drawn at 22000 x 22000", LayersFile({{0, 0, 22000, 22000}}, {0}, {one}), 0},
        {"a hundred layers naming one 4000 x 4000 image", LayersFile(hundred, std::vector<size_t>(100, 0), {large}), 0},
        {"a 100 x 100 image drawn at 6400 x 3200", LayersFile({{0, 0, 6400, 3200}}, {0}, {small}), 1},
        {"three layers naming one 100 x 100 image", LayersFile({{}, {}, {}}, {0, 0, 0}, {small}), 3},
        {"twenty large images of almost no data", bitmaps, 0},
    };
    TRododUzView* v = ThreeLayers();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::CountingStream stream(c.File.data(), int64_t(c.File.size()));
        EXPECT_EQ(v->LayersLoadFromStream(&stream), c.Loads > 0);
        EXPECT_LE(stream.BytesRead, 3 * int64_t(c.File.size()));
        if (c.Loads == 0) {
            ExpectThree(v);
        } else {
            ASSERT_EQ(v->LayersCount(), c.Loads);
            EXPECT_EQ(v->Layers(c.Loads - 1)->Bitmap->GetWidth(), 100);
            v = ThreeLayers();
        }
    }
}

// The view reads back every layers file it writes, whatever the compression:
// raw records deflated or stored, and each file type the writer takes. Past
// the load's data floor (lowered here, as 40 layers of 800 x 600 stand to the
// real one) the images' data pays for all their pixels together at the most
// their coding gives: layers of white with a few boxes, smooth gradients and
// blank layers on a grid load and look as saved.
TEST_F(LayersStreamTest, EveryCompressionTheViewWritesReadsBackPastTheDataFloor) {
    const int count = 12, width = 160, height = 120;
    enum TKind { Boxes, Gradients, BlankGrid };
    auto layersOf = [&](TKind Kind) {
        TRododUzView* v = NewView(width, height);
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                v->LayersAdd();
                v->GetRDBitmap()->Allocate(width, height, rd24RGB);
            }
            TRDBitmap* b = v->GetRDBitmap();
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const bool box = (x / 8 + y / 8 + i) % 9 == 0 && x % 32 < 16;
                    const uint8_t g = uint8_t(x * 255 / width), r = uint8_t(y * 255 / height);
                    b->SetPixel24(x, y,
                                  Kind == Gradients ? TRGB{r, g, uint8_t(i * 20)}
                                  : Kind == Boxes   ? (box ? TRGB{} : TRGB{255, 255, 255})
                                                    : TRGB{});
                }
            if (Kind == BlankGrid)
                v->CurrentLayer()->PosX = (i % 4) * width, v->CurrentLayer()->PosY = (i / 4) * height;
        }
        return v;
    };
    std::vector<int32_t> types = {-1, -2};
    for (int32_t type = 0; type < 64; ++type) {
        const TRDIOEntry* entry = RDIOFindEntry(type);
        if (entry && entry->Write && entry->Read) types.push_back(type);
    }
    test::bombs::DataFloorScope floor(int64_t(width) * height * 4 * 2);
    for (const TKind kind : {Boxes, Gradients, BlankGrid}) {
        TRododUzView* v = layersOf(kind);
        for (const int32_t type : types) {
            // The JPEG 2000 readers' own rules refuse a picture of one colour past the floor.
            if (kind == BlankGrid && (type == 13 || type == 14)) continue;
            SCOPED_TRACE(std::string(kind == Boxes       ? "boxes"
                                     : kind == Gradients ? "gradients"
                                                         : "blank on a grid") +
                         ", compression " + std::to_string(type));
            TMemoryStream s;
            v->LayersSaveToStream(&s, type);
            TRododUzView* w = ThreeLayers();
            s.SetPosition(0);
            ASSERT_TRUE(w->LayersLoadFromStream(&s)) << w->GetLayersLoadFailReason();
            ASSERT_EQ(w->LayersCount(), count);
            const bool lossless = type == -1 || type == -2 || type == 8;
            for (int i = 0; lossless && i < count; ++i) {
                EXPECT_TRUE(
                    test::SamePixels(test::BitmapRGBA(*w->GetLayerBitmap(i)), test::BitmapRGBA(*v->GetLayerBitmap(i))))
                    << i;
                EXPECT_EQ(w->Layers(i)->PosY, v->Layers(i)->PosY) << i;
            }
        }
    }
}

TEST_F(LayersStreamTest, FilesLoadAndMissingFilesRaise) {
    TRododUzView* v = ThreeLayers();
    test::TempDir dir;
    {
        TFileStream f(dir / "set.lyr", fmCreate);
        v->LayersSaveToStream(&f, -1);
    }
    TRododUzView* w = NewView(2, 2);
    ASSERT_TRUE(w->LayersLoadFromFile(dir / "set.lyr"));
    ExpectThree(w);
    EXPECT_THROW(w->LayersLoadFromFile(dir / "missing.lyr"), EFOpenError);
    test::WriteFile(dir / "short.lyr", "RODODUZLAY");
    EXPECT_FALSE(w->LayersLoadFromFile(dir / "short.lyr"));
    ExpectThree(w);
}

} // namespace
