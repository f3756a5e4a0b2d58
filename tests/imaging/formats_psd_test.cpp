#include "imaging/core/bitmap.h"
#include "imaging/core/icc.h"
#include "imaging/core/iptc.h"
#include "imaging/core/streams.h"
#include "imaging/formats/psd.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/iosettings.h"
#include "platform/sys/stream.h"

#include "tests/imaging/proc_imagemagick.h"
#include "tests/platform/colour_testprofiles.h"
#include "tests/support/layeredbombs.h"
#include "tests/support/rastertools.h"
#include "tests/support/sizebombs.h"
#include "tests/support/testimages.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tess {
namespace {

struct PSDRun {
    TIOParamsVals Params{nullptr};
    bool Aborting = false;
    TRDProgressRecord Progress;
    PSDRun() { Progress.AbortFlag = &Aborting; }
};

std::string WritePSD(TRDBitmap* Image, std::vector<TRDPSDLayer>& Layers) {
    PSDRun run;
    TMemoryStream s;
    RDWritePSDStream(&s, run.Params, run.Progress, Image, Layers);
    EXPECT_FALSE(run.Aborting);
    return std::string(static_cast<const char*>(s.GetMemory()), size_t(s.GetSize()));
}

bool ReadPSD(const std::string& Data, TRDBitmap* Image, std::vector<TRDPSDLayer>* Layers, bool LoadLayers,
             bool Native = false) {
    PSDRun run;
    run.Params.ISNATIVEPIXELFORMAT = Native;
    TMemoryStream s;
    s.Write(Data.data(), int64_t(Data.size()));
    s.SetPosition(0);
    RDReadPSDStream(&s, Image, run.Params, run.Progress, LoadLayers, Layers);
    return !run.Aborting;
}

TEST(FormatsPSDTest, PackBitsRuns) {
    std::vector<uint8_t> row(200, 7), out;
    RDPSDPackBits(row.data(), row.size(), out);
    EXPECT_EQ(out, (std::vector<uint8_t>{129, 7, 185, 7}));
    out.clear();
    const uint8_t three[] = {5, 5, 5};
    RDPSDPackBits(three, 3, out);
    EXPECT_EQ(out, (std::vector<uint8_t>{2, 5, 5, 5}));
}

TEST(FormatsPSDTest, HeaderTest) {
    TRDBitmap b;
    test::SmoothPicture(b, 4, 3);
    std::vector<TRDPSDLayer> none;
    std::string good = WritePSD(&b, none);
    struct Case {
        size_t Offset;
        uint16_t Value;
        bool Accepted;
    };
    for (const Case& c : {Case{12, 3, true}, Case{12, 25, false}, Case{22, 32, false}, Case{24, 10, false}}) {
        SCOPED_TRACE(c.Offset);
        std::string d = good;
        d[c.Offset] = char(c.Value >> 8), d[c.Offset + 1] = char(c.Value);
        TMemoryStream s;
        s.Write(d.data(), int64_t(d.size()));
        s.SetPosition(0);
        EXPECT_EQ(RDTryPSDStream(&s), c.Accepted);
        EXPECT_EQ(s.GetPosition(), 0);
    }
}

TEST(FormatsPSDTest, LayersRoundTrip) {
    TRDBitmap image;
    test::SmoothPicture(image, 40, 30);
    std::vector<TRDPSDLayer> layers(3);
    layers[0].Bitmap = std::make_unique<TRDBitmap>();
    test::SmoothPicture(*layers[0].Bitmap, 20, 10);
    layers[0].PosX = 5, layers[0].PosY = 7, layers[0].Name = "Sky", layers[0].Transparency = 200;
    layers[1].Bitmap = std::make_unique<TRDBitmap>(6, 4, rd8g);
    layers[1].Bitmap->Fill(77);
    layers[1].IsMask = true, layers[1].Visible = false, layers[1].PosX = 6, layers[1].PosY = 8;
    layers[2].Bitmap = std::make_unique<TRDBitmap>(3, 3, rd24RGB);
    layers[2].Bitmap->Fill(0x00FF00);
    layers[2].Visible = false, layers[2].Name = "Hidden";
    std::string data = WritePSD(&image, layers);

    TRDBitmap merged;
    std::vector<TRDPSDLayer> back;
    ASSERT_TRUE(ReadPSD(data, &merged, &back, true));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_TRUE(test::SamePixels24(*back[0].Bitmap, *layers[0].Bitmap));
    EXPECT_EQ(back[0].PosX, 5);
    EXPECT_EQ(back[0].Name, "Sky");
    EXPECT_EQ(back[0].Transparency, 200);
    EXPECT_TRUE(back[1].IsMask);
    EXPECT_EQ(back[1].PosX, 6);
    EXPECT_EQ(back[1].Bitmap->GetPixel8(5, 3), 77);
    EXPECT_FALSE(back[2].Visible);
    EXPECT_EQ(back[2].Bitmap->GetPixel24(1, 1), (TRGB{0, 255, 0}));
    // Without layers wanted, the merged image.
    ASSERT_TRUE(ReadPSD(data, &merged, nullptr, false));
    EXPECT_TRUE(test::SamePixels24(merged, image));
}

// An indexed file of W x H whose transparency index is Index: its palette
// grey (entry i is i, i, i), one layer of the pixels given and the same merged
// image, both raw.
std::string IndexedPSD(int W, int H, const std::vector<uint8_t>& Pixels, uint8_t Index) {
    test::ByteWriter f(true);
    f.Put({'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0});
    f.U16(1), f.U32(uint32_t(H)), f.U32(uint32_t(W)), f.U16(8), f.U16(2);
    f.U32(768);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) f.U8(uint8_t(i));
    test::ByteWriter resources(true);
    test::bombs::PsdResource(resources, 1047, {0, Index});
    f.U32(uint32_t(resources.Size())), f.Put(resources.Bytes);
    test::ByteWriter layers(true);
    layers.U16(1);
    for (int v : {0, 0, H, W}) layers.U32(uint32_t(v));
    layers.U16(1), layers.U16(0), layers.U32(uint32_t(2 + Pixels.size()));
    layers.Put({'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, 0, 0});
    layers.U32(12), layers.U32(0), layers.U32(0), layers.Put({0, 0, 0, 0}); // no mask, no ranges, no name
    layers.U16(0), layers.Put(Pixels);
    layers.Align2();
    f.U32(uint32_t(4 + layers.Size())), f.U32(uint32_t(layers.Size())), f.Put(layers.Bytes);
    f.U16(0), f.Put(Pixels);
    return std::string(f.Bytes.begin(), f.Bytes.end());
}

// The transparency index of an indexed file is the alpha of its layers as of
// its merged image, whatever format they end in.
TEST(FormatsPSDTest, TheTransparencyIndexIsTheAlphaOfTheLayersToo) {
    const std::vector<uint8_t> pixels = {5, 1, 5, 2, 3, 5, 4, 250};
    const std::string data = IndexedPSD(4, 2, pixels, 5);
    for (bool native : {false, true}) {
        TRDBitmap merged;
        std::vector<TRDPSDLayer> layers;
        // One layer and layers not wanted: both come.
        ASSERT_TRUE(ReadPSD(data, &merged, &layers, false, native));
        ASSERT_EQ(layers.size(), 1u);
        for (TRDBitmap* b : {&merged, layers[0].Bitmap.get()}) {
            SCOPED_TRACE(std::string(native ? "native, " : "RGB, ") + (b == &merged ? "merged" : "layer"));
            ASSERT_TRUE(b->HasAlphaChannel());
            EXPECT_EQ(b->GetPixelFormat(), native ? rd8p : rd24RGB);
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(b->GetAlphaChannel()->GetPixel8(i % 4, i / 4), pixels[size_t(i)] == 5 ? 0 : 255) << i;
        }
    }
}

TEST(FormatsPSDTest, NativeFormatsRoundTrip) {
    for (TRDPixelFormat f : {rd1g, rd8g, rd16g, rdRGB48, rdCMYK, rd8p}) {
        SCOPED_TRACE(int(f));
        TRDBitmap b(13, 5, f);
        auto bytes = test::PatternBytes(size_t(b.GetRowLen()) * 5, uint32_t(f));
        for (int y = 0; y < 5; ++y)
            std::memcpy(b.GetScanline(y), &bytes[size_t(y) * size_t(b.GetRowLen())], size_t(b.GetRowLen()));
        if (f == rd8p) b.SetPaletteColor(9, TRGB{1, 2, 3});
        std::vector<TRDPSDLayer> none;
        std::string data = WritePSD(&b, none);
        TRDBitmap back;
        ASSERT_TRUE(ReadPSD(data, &back, nullptr, false, true));
        ASSERT_EQ(back.GetPixelFormat(), f);
        size_t used = (size_t(13) * size_t(b.GetBitCount()) + 7) / 8;
        for (int y = 0; y < 5; ++y) {
            if (f == rd1g) { // padding bits past the width are not kept
                EXPECT_EQ(std::memcmp(back.GetScanline(y), b.GetScanline(y), 1), 0);
            } else {
                EXPECT_EQ(std::memcmp(back.GetScanline(y), b.GetScanline(y), used), 0) << y;
            }
        }
        if (f == rd8p) {
            TRGB c;
            back.GetPaletteColor(9, c);
            EXPECT_EQ(c, (TRGB{1, 2, 3}));
        }
    }
}

TEST(FormatsPSDTest, ImageMagickReadsOursAndWeReadItsLayers) {
    if (!test::HaveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    test::TempDir dir;
    TRDBitmap image;
    test::SmoothPicture(image, 31, 17);
    std::vector<TRDPSDLayer> none;
    test::WriteFile(dir / "ours.psd", WritePSD(&image, none));
    ASSERT_EQ(
        test::RunCommand("convert " + test::ShellQuote(dir / "ours.psd") + "[0] " + test::ShellQuote(dir / "ours.ppm"))
            .ExitCode,
        0);
    TRDBitmap theirs;
    ASSERT_TRUE(test::ReadPPM(dir / "ours.ppm", theirs));
    EXPECT_TRUE(test::SamePixels24(theirs, image));

    // ImageMagick's layered file: the merged image first, then the layers.
    TRDBitmap layer;
    test::SmoothPicture(layer, 12, 9);
    test::WritePPM(image, dir / "merged.ppm");
    test::WritePPM(layer, dir / "layer.ppm");
    ASSERT_EQ(test::RunCommand("convert " + test::ShellQuote(dir / "merged.ppm") + " " +
                               test::ShellQuote(dir / "layer.ppm") + " " + test::ShellQuote(dir / "layer.ppm") + " " +
                               test::ShellQuote(dir / "im.psd"))
                  .ExitCode,
              0);
    TRDBitmap merged;
    std::vector<TRDPSDLayer> layers;
    ASSERT_TRUE(ReadPSD(test::ReadFile(dir / "im.psd"), &merged, &layers, true));
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_TRUE(test::SamePixels24(*layers[1].Bitmap, layer));
    ASSERT_TRUE(ReadPSD(test::ReadFile(dir / "im.psd"), &merged, nullptr, false));
    EXPECT_TRUE(test::SamePixels24(merged, image));
}

// A 32-bit image is 8-bit RGB, red first, with its alpha channel (opaque
// without one) as the merged image's fourth channel: its fourth bytes, here
// 0, are no transparency. ImageMagick and our reader see the same pixels.
TEST(FormatsPSDTest, ThirtyTwoBitImageIsWrittenAsRGB) {
    test::TempDir dir;
    for (bool withAlpha : {false, true}) {
        SCOPED_TRACE(withAlpha);
        TRDBitmap expected;
        test::SmoothPicture(expected, 23, 11);
        TRDBitmap image(23, 11, rd32RGB);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 23; ++x) {
                const uint8_t* c = expected.GetScanline(y) + 3 * x;
                uint8_t* d = image.GetScanline(y) + 4 * x;
                d[0] = c[0], d[1] = c[1], d[2] = c[2], d[3] = 0;
            }
        if (withAlpha)
            for (TRDBitmap* b : {&image, &expected})
                for (int y = 0; y < 11; ++y)
                    for (int x = 0; x < 23; ++x) b->GetAlphaChannel()->SetPixel8(x, y, uint8_t(x * 11 + y * 3));
        std::vector<TRDPSDLayer> none;
        const std::string data = WritePSD(&image, none);
        ASSERT_GT(data.size(), 26u);
        EXPECT_EQ(uint8_t(data[13]), 4) << "four channels";
        EXPECT_EQ(uint8_t(data[25]), 3) << "RGB";

        TRDBitmap back;
        ASSERT_TRUE(ReadPSD(data, &back, nullptr, false));
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(back), test::BitmapRGBA(expected)));
        // A 32-bit layer is written as a 24-bit one with its alpha channel.
        std::vector<TRDPSDLayer> layers(1);
        layers[0].Bitmap = std::make_unique<TRDBitmap>();
        layers[0].Bitmap->Assign(&image);
        std::vector<TRDPSDLayer> read;
        ASSERT_TRUE(ReadPSD(WritePSD(&image, layers), &back, &read, true));
        ASSERT_EQ(read.size(), 1u);
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*read[0].Bitmap), test::BitmapRGBA(expected)));

        if (!test::HaveConvert()) continue;
        const std::string file = dir / "32.psd";
        test::WriteFile(file, data);
        auto id =
            test::RunCommand("/usr/bin/identify -format '%m %w %h %[channels]' " + test::ShellQuote(file + "[0]"));
        ASSERT_EQ(id.ExitCode, 0);
        EXPECT_EQ(id.Output.substr(0, 10), "PSD 23 11 ") << id.Output;
        // Its merged image is opaque to others (the fourth channel is an extra one
        // there); the transparency is the layer's.
        TRDBitmap opaque;
        opaque.Assign(&expected);
        opaque.RemoveAlphaChannel(false, 0);
        EXPECT_TRUE(test::SamePixels(test::ToolRGBA(file, 0), test::BitmapRGBA(opaque)));
        EXPECT_TRUE(test::SamePixels(test::ToolRGBA(file, 1), test::BitmapRGBA(expected)));
    }
}

// A layered save reports rising progress that ends at 100, after the merged image.
TEST(FormatsPSDTest, ProgressRisesToTheEnd) {
    TRDBitmap image;
    test::SmoothPicture(image, 9, 7);
    for (size_t count : {0u, 1u, 2u, 5u}) {
        SCOPED_TRACE(count);
        std::vector<TRDPSDLayer> layers(count);
        for (TRDPSDLayer& l : layers) {
            l.Bitmap = std::make_unique<TRDBitmap>();
            test::SmoothPicture(*l.Bitmap, 5, 4);
        }
        PSDRun run;
        std::vector<int> seen;
        TMemoryStream s;
        run.Progress.ProgressProc = [&](TObject*, int Per) {
            EXPECT_EQ(Per == 100, s.GetSize() > 0) << "100 comes when the file is written";
            seen.push_back(Per);
        };
        RDWritePSDStream(&s, run.Params, run.Progress, &image, layers);
        ASSERT_FALSE(run.Aborting);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), 100);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_GE(seen.size(), std::max<size_t>(count, 1) + 3) << "every layer and every merged channel";
    }
}

// Cut and flipped files end with the aborting flag or a picture, never a crash.
// With colour management on, the embedded profile carries the merged image and
// every layer to sRGB, as ImageMagick converts the file; the profile then
// counts as applied. Off, the pixels come as stored.
TEST(FormatsPSDTest, EmbeddedProfileAppliesWithColourManagement) {
    if (!test::HaveProgram("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick missing";
    test::TempDir dir;
    // A linear profile: mid-tones brighten on their way to sRGB.
    cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    const std::vector<uint8_t> linear = test::SaveProfile(cmsCreateRGBProfile(&d65, &primaries, curves));
    cmsFreeToneCurve(gamma);
    test::WriteFile(dir / "srgb.icc", test::SaveProfile(cmsCreate_sRGBProfile()));

    TRDBitmap image;
    test::SmoothPicture(image, 40, 30);
    std::string psd;
    {
        PSDRun run;
        run.Params.GetEmbeddedICCProfile()->LoadFromBuffer(linear.data(), int(linear.size()));
        std::vector<TRDPSDLayer> none;
        TMemoryStream s;
        RDWritePSDStream(&s, run.Params, run.Progress, &image, none);
        ASSERT_FALSE(run.Aborting);
        psd.assign(static_cast<const char*>(s.GetMemory()), size_t(s.GetSize()));
    }
    test::WriteFile(dir / "p.psd", psd);
    auto oracle = test::RunCommand("/usr/bin/convert " + test::ShellQuote(dir / "p.psd") + "[0] -profile " +
                                   test::ShellQuote(dir / "srgb.icc") + " ppm:-");
    ASSERT_EQ(oracle.ExitCode, 0) << oracle.Output;
    const test::Pnm expected = test::ParsePnm(oracle.Output);
    ASSERT_EQ(expected.Width, 40);

    const test::ScopedValue restoreCMS(RDEnableCMS, false);
    for (bool cms : {false, true}) {
        SCOPED_TRACE(cms ? "colour management on" : "off");
        RDEnableCMS = cms;
        PSDRun run;
        TMemoryStream s;
        s.Write(psd.data(), int64_t(psd.size()));
        s.SetPosition(0);
        TRDBitmap merged;
        std::vector<TRDPSDLayer> layers;
        RDReadPSDStream(&s, &merged, run.Params, run.Progress, false, &layers); // one layer: both come
        ASSERT_FALSE(run.Aborting);
        ASSERT_EQ(layers.size(), 1u);
        ASSERT_EQ(merged.GetPixelFormat(), rd24RGB);
        EXPECT_EQ(run.Params.EmbeddedICC->Applied, cms);
        int worst = 0, brighter = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const TRGB c = merged.GetPixel24(x, y), stored = image.GetPixel24(x, y);
                // The layer went the same way as the merged image.
                ASSERT_EQ(layers[0].Bitmap->GetPixel24(x, y), c) << x << "," << y;
                if (!cms) {
                    ASSERT_EQ(c, stored);
                    continue;
                }
                const int got[3] = {c.R, c.G, c.B};
                for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(got[k] - expected.Sample(x, y, k)));
                brighter += c.G > stored.G + 10;
            }
        if (cms) {
            EXPECT_GT(brighter, 40 * 30 / 4);
            EXPECT_LE(worst, 4);
        }
        // Written again, the pixels carry the profile only while it is not applied to them.
        TMemoryStream again;
        RDWritePSDStream(&again, run.Params, run.Progress, &merged, layers);
        PSDRun reread;
        again.SetPosition(0);
        TRDBitmap back;
        RDReadPSDStream(&again, &back, reread.Params, reread.Progress, false, nullptr);
        EXPECT_EQ(reread.Params.GetEmbeddedICCProfile()->GetRawLength() > 0, !cms);
    }
}

// Reads a whole file within a load of its own: the result, and the work the
// load's meter counted.
struct TMeteredRead {
    bool Ok = false;
    bool Refused = false;
    int64_t Work = 0;
    std::string Reason;
    TRDBitmap Image;
    std::vector<TRDPSDLayer> Layers;
    TIOParamsVals Params{nullptr};
};
std::unique_ptr<TMeteredRead> MeteredRead(const std::vector<uint8_t>& File, bool ParamsOnly, bool LoadLayers = false) {
    auto out = std::make_unique<TMeteredRead>();
    TRDLoadScope load;
    TRDMemStream s(File.data(), int64_t(File.size()));
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    RDReadPSDStream(&s, ParamsOnly ? nullptr : &out->Image, out->Params, progress, LoadLayers,
                    ParamsOnly ? nullptr : &out->Layers);
    out->Ok = !aborting;
    out->Reason = progress.FailReason ? progress.FailReason : "";
    out->Refused = RDLoadRefused();
    out->Work = RDLoadWorkDone();
    return out;
}

// Each IPTC, profile, XMP or thumbnail resource replaces the one before it:
// the last of each kind is what a load and a parameters-only read keep, and
// only that thumbnail is decoded. A hundred thumbnails of 2000 x 2000 cost
// less than two decodes (600 of them took 9 s, read or not).
TEST(FormatsPSDTest, TheLastResourceOfEachKindIsKeptAndOneThumbnailDecoded) {
    namespace bombs = test::bombs;
    auto iptc = [](const std::string& Caption) {
        TRDIPTCInfoList list;
        list.AddRecord(2, 120, Caption.data(), int(Caption.size()));
        std::vector<uint8_t> data;
        list.SaveToStandardBuffer(data, false);
        return data;
    };
    auto text = [](const std::string& S) { return std::vector<uint8_t>(S.begin(), S.end()); };
    auto thumbnail = [](int W, int H) { return bombs::PsdThumbnailData(bombs::TestJpeg(W, H, 5), W, H); };
    const std::vector<uint8_t> file = bombs::PsdOfResources({
        {1036, thumbnail(16, 12)},
        {1028, iptc("first caption")},
        {1060, text("<first/>")},
        {1039, test::SRGBProfileV2("first profile", "")},
        {1036, thumbnail(20, 10)},
        {1028, iptc("last caption")},
        {1039, test::SRGBProfileV2("last profile", "")},
        {1060, text("<last/>")},
        {1036, thumbnail(24, 8)},
    });
    for (bool paramsOnly : {false, true}) {
        SCOPED_TRACE(paramsOnly);
        const auto r = MeteredRead(file, paramsOnly);
        ASSERT_TRUE(r->Ok) << r->Reason;
        std::vector<std::string> captions;
        for (int i = 0; i < r->Params.IPTC_List->Count(); ++i)
            if (const auto& rec = r->Params.IPTC_List->GetRecord(i); rec.DataSet == 120)
                captions.emplace_back(rec.Data.begin(), rec.Data.end());
        EXPECT_EQ(captions, std::vector<std::string>{"last caption"});
        EXPECT_EQ(r->Params.XMP_INFO, "<last/>");
        EXPECT_EQ(r->Params.GetEmbeddedICCProfile()->Description, "last profile");
        ASSERT_TRUE(r->Params.EXIF_Thumbnail);
        EXPECT_EQ(r->Params.EXIF_Thumbnail->GetWidth(), 24);
        EXPECT_EQ(r->Params.EXIF_Thumbnail->GetHeight(), 8);
    }

    const std::vector<uint8_t> flat = bombs::TestJpeg(2000, 2000, 0);
    const auto none = MeteredRead(bombs::PsdOfThumbnails(0, flat, 2000, 2000), true);
    const auto one = MeteredRead(bombs::PsdOfThumbnails(1, flat, 2000, 2000), true);
    const auto hundred = MeteredRead(bombs::PsdOfThumbnails(100, flat, 2000, 2000), true);
    ASSERT_TRUE(one->Ok && hundred->Ok);
    EXPECT_EQ(hundred->Params.EXIF_Thumbnail->GetWidth(), 2000);
    const int64_t decode = one->Work - none->Work;
    EXPECT_LT(hundred->Work - none->Work, 2 * decode);
}

// The merged image is paid for by the run lengths its rows hold, at the most
// PackBits gives (128 bytes for 2), not by its row table: rows of two bytes
// fill 128 pixels and no more. 20000 x 20000 of them (240 KB) loaded 1.15 GB.
TEST(FormatsPSDTest, TheMergedImageIsPaidByItsRunLengths) {
    namespace bombs = test::bombs;
    {
        // Without the floor under which any picture passes, the rule itself.
        bombs::DataFloorScope noFloor(0);
        const auto fills = MeteredRead(bombs::PsdOfShortRuns(128, 50), false);
        EXPECT_TRUE(fills->Ok) << fills->Reason;
        EXPECT_EQ(fills->Image.GetWidth(), 128);
        EXPECT_EQ(fills->Image.GetPixel24(127, 49).R, 0);
        const auto beyond = MeteredRead(bombs::PsdOfShortRuns(1024, 50), false);
        EXPECT_FALSE(beyond->Ok);
        EXPECT_EQ(beyond->Reason, "PSD image larger than its data can fill");
        EXPECT_TRUE(beyond->Image.IsEmpty());
    }
    const auto bomb = MeteredRead(bombs::PsdOfShortRuns(20000, 20000), false);
    EXPECT_FALSE(bomb->Ok);
    EXPECT_EQ(bomb->Reason, "PSD image larger than its data can fill");
    EXPECT_TRUE(bomb->Image.IsEmpty());
}

uint32_t BigEndian(const std::string& File, size_t At, int Size) {
    uint32_t v = 0;
    for (int i = 0; i < Size; ++i) v = v << 8 | uint8_t(File[At + size_t(i)]);
    return v;
}

// Where the merged image begins in File: past the header and its three sections.
size_t MergedAt(const std::string& File) {
    size_t at = 26;
    for (int section = 0; section < 3; ++section) at += 4 + BigEndian(File, at, 4);
    return at;
}

// Where each row of the merged image's first Planes channels ends in File,
// Ends[Channel][Row], read from its row table.
std::vector<std::vector<int64_t>> MergedRowEnds(const std::string& File, int Planes) {
    auto u = [&](size_t At, int Size) { return BigEndian(File, At, Size); };
    const int channels = int(u(12, 2)), h = int(u(14, 4)), w = int(u(18, 4)), depth = int(u(22, 2));
    size_t at = MergedAt(File);
    const bool packed = u(at, 2) == 1;
    at += 2;
    const int64_t rowBytes = (int64_t(w) * depth + 7) / 8;
    int64_t end = int64_t(at) + (packed ? 2 * int64_t(channels) * h : 0);
    std::vector<std::vector<int64_t>> ends(static_cast<size_t>(Planes), std::vector<int64_t>(static_cast<size_t>(h)));
    for (int c = 0; c < Planes; ++c)
        for (int y = 0; y < h; ++y)
            ends[size_t(c)][size_t(y)] = end += packed ? int64_t(u(at + 2 * (size_t(c) * h + size_t(y)), 2)) : rowBytes;
    return ends;
}

// An RGB file cut short by 1 % and 10 % loads at its size: the rows whose
// channels the file holds are the whole file's, and the rest is filled (blue,
// the last plane, reads 0 where the file ends before it).
void ExpectCutsLoadWhatTheyHold(const std::string& File) {
    TRDBitmap whole;
    ASSERT_TRUE(ReadPSD(File, &whole, nullptr, false));
    const int w = whole.GetWidth(), h = whole.GetHeight();
    const auto ends = MergedRowEnds(File, 3);
    for (int percent : {1, 10}) {
        SCOPED_TRACE(std::to_string(percent) + " % cut");
        const int64_t cut = int64_t(File.size()) * (100 - percent) / 100;
        int held = 0;
        while (held < h && ends[2][size_t(held)] <= cut) ++held;
        ASSERT_GT(held, 0);
        ASSERT_LT(held, h);
        ASSERT_LE(ends[1][size_t(h - 1)], cut) << "the cut is in the blue plane";
        TRDBitmap b;
        ASSERT_TRUE(ReadPSD(File.substr(0, size_t(cut)), &b, nullptr, false));
        ASSERT_EQ(b.GetWidth(), w);
        ASSERT_EQ(b.GetHeight(), h);
        for (int y = 0; y < held; ++y)
            ASSERT_EQ(std::memcmp(b.GetScanline(y), whole.GetScanline(y), size_t(3 * w)), 0) << "row " << y;
        for (int x = 0; x < w; ++x) {
            const TRGB got = b.GetPixel24(x, h - 1), want = whole.GetPixel24(x, h - 1);
            ASSERT_EQ(got, (TRGB{0, want.G, want.R})) << x;
        }
    }
}

TEST(FormatsPSDTest, AFileCutShortLoadsTheRowsItHolds) {
    TRDBitmap picture;
    test::SmoothPicture(picture, 400, 300);
    std::vector<TRDPSDLayer> none;
    ExpectCutsLoadWhatTheyHold(WritePSD(&picture, none));
}

TEST(FormatsPSDTest, AnImageMagickFileCutShortLoadsTheRowsItHolds) {
    if (!test::HaveConvert()) GTEST_SKIP() << "ImageMagick (/usr/bin/convert) is needed for its files";
    test::TempDir dir;
    TRDBitmap picture;
    test::SmoothPicture(picture, 400, 300);
    test::WritePPM(picture, dir / "picture.ppm");
    for (const char* compression : {"None", "RLE"}) {
        SCOPED_TRACE(compression);
        const std::string psd = dir / (std::string(compression) + ".psd");
        ASSERT_EQ(test::RunCommand(std::string(test::kConvert) + " " + test::ShellQuote(dir / "picture.ppm") +
                                   " -depth 8 -compress " + compression + " " + test::ShellQuote(psd))
                      .ExitCode,
                  0);
        ExpectCutsLoadWhatTheyHold(test::ReadFile(psd));
    }
}

// Layers cut short load at their sizes, filled past the file's end; a file
// whose header claims far more than it holds is still refused.
TEST(FormatsPSDTest, LayersCutShortLoadFilledAndHugeHeadersAreRefused) {
    TRDBitmap image;
    test::SmoothPicture(image, 60, 40);
    std::vector<TRDPSDLayer> layers(2);
    for (TRDPSDLayer& l : layers) {
        l.Bitmap = std::make_unique<TRDBitmap>();
        test::SmoothPicture(*l.Bitmap, 50, 30);
    }
    const std::string data = WritePSD(&image, layers);
    std::vector<TRDPSDLayer> whole;
    TRDBitmap merged;
    ASSERT_TRUE(ReadPSD(data, &merged, &whole, true));
    ASSERT_EQ(whole.size(), 2u);
    // Cut inside the second layer's channels: the first is whole, the second
    // keeps its size.
    std::vector<TRDPSDLayer> cut;
    ASSERT_TRUE(ReadPSD(data.substr(0, MergedAt(data) - 4000), &merged, &cut, true));
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_TRUE(test::SamePixels24(*cut[0].Bitmap, *whole[0].Bitmap));
    EXPECT_EQ(cut[1].Bitmap->GetWidth(), 50);
    EXPECT_EQ(cut[1].Bitmap->GetHeight(), 30);
    EXPECT_FALSE(test::SamePixels24(*cut[1].Bitmap, *whole[1].Bitmap));

    namespace bombs = test::bombs;
    for (uint16_t compression : {0, 1}) {
        SCOPED_TRACE(compression);
        const auto r = MeteredRead(bombs::Psd(20000, 20000, 8, compression, 6), false);
        EXPECT_FALSE(r->Ok);
        EXPECT_EQ(r->Reason, "PSD image larger than its data can fill");
        EXPECT_TRUE(r->Image.IsEmpty());
    }
}

// Layers and resources are counted as records: four times as many cost at
// most four times as much.
TEST(FormatsPSDTest, FourTimesTheRecordsCostAtMostFourTimesAsMuch) {
    namespace bombs = test::bombs;
    const auto layers = MeteredRead(bombs::PsdOfLayersAtTheCorner(2000, 2), false, true);
    const auto more = MeteredRead(bombs::PsdOfLayersAtTheCorner(8000, 2), false, true);
    ASSERT_TRUE(layers->Ok && more->Ok);
    ASSERT_EQ(more->Layers.size(), 8000u);
    EXPECT_EQ(more->Layers[7999].Bitmap->GetPixel24(1, 1).R, 7999 % 251);
    EXPECT_LE(more->Work, 4 * layers->Work);
    const std::vector<uint8_t> jpeg = bombs::TestJpeg(32, 32, 3);
    const auto thumbnails = MeteredRead(bombs::PsdOfThumbnails(150, jpeg, 32, 32), false);
    const auto moreThumbnails = MeteredRead(bombs::PsdOfThumbnails(600, jpeg, 32, 32), false);
    ASSERT_TRUE(thumbnails->Ok && moreThumbnails->Ok);
    EXPECT_EQ(moreThumbnails->Params.DPIX, 300);
    EXPECT_LE(moreThumbnails->Work, 4 * thumbnails->Work);
}

TEST(FormatsPSDTest, DamagedFilesFailSafely) {
    TRDBitmap image;
    test::SmoothPicture(image, 9, 7);
    std::vector<TRDPSDLayer> layers(1);
    layers[0].Bitmap = std::make_unique<TRDBitmap>();
    test::SmoothPicture(*layers[0].Bitmap, 5, 4);
    std::string data = WritePSD(&image, layers);
    // A cut in the header, the resources or the layer records fails; one in
    // the merged image loads it at its size.
    const size_t channelData = MergedAt(data);
    for (size_t cut = 0; cut < data.size(); cut += 3) {
        TRDBitmap b;
        std::vector<TRDPSDLayer> l;
        const bool loads = ReadPSD(data.substr(0, cut), &b, &l, false); // the merged image is always read
        if (cut < 26 + 4 + 4) {
            EXPECT_FALSE(loads) << cut;
        } else if (cut >= channelData) {
            EXPECT_TRUE(loads && b.GetWidth() == 9 && b.GetHeight() == 7) << cut;
        }
        ReadPSD(data.substr(0, cut), &b, &l, true);
    }
    auto noise = test::PatternBytes(4000, 3);
    for (size_t i = 0; i < 1000; ++i) {
        std::string d = data;
        size_t at = 26 + noise[4 * i] * 7 % (d.size() - 26);
        std::memcpy(&d[at], &noise[4 * i + 1], std::min<size_t>(3, d.size() - at));
        TRDBitmap b;
        std::vector<TRDPSDLayer> l;
        ReadPSD(d, &b, &l, i & 1);
    }
}

} // namespace
} // namespace tess
