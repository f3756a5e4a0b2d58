#include "imaging/core/bitmap.h"
#include "imaging/core/icc.h"
#include "imaging/core/iptc.h"
#include "imaging/formats/psd.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/stream.h"

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

namespace tess {
namespace {

void Noise(TRDBitmap& B, int Wd, int H, TRDPixelFormat F, uint32_t Seed) {
    ASSERT_TRUE(B.Allocate(Wd, H, F));
    std::mt19937 rng(Seed);
    for (int y = 0; y < H; ++y)
        for (int i = 0; i < B.GetRowLen(); ++i) B.GetScanline(y)[i] = uint8_t(rng());
}

bool SamePixels(TRDBitmap& A, TRDBitmap& B) {
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight() || A.GetPixelFormat() != B.GetPixelFormat())
        return false;
    const size_t n = size_t(A.GetWidth()) * size_t(RDFormatBitsPerPixel[A.GetPixelFormat()]) / 8;
    for (int y = 0; y < A.GetHeight(); ++y)
        if (std::memcmp(A.GetScanline(y), B.GetScanline(y), n) != 0) return false;
    return true;
}

class PSDEntryTest : public ::testing::Test {
protected:
    void SetUp() override { RDInitialize(); }
    void TearDown() override { RDFinalize(); }
    std::string Path(const std::string& Name) { return dir / Name; }

    test::TempDir dir;
};

TEST_F(PSDEntryTest, SavesAndLoadsByNameWithItsMetadata) {
    const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>";
    const std::vector<uint8_t> profile = test::PatternBytes(300, 7);
    const std::string caption = "Harbour at dawn";
    TRDBitmap image;
    {
        TRododUzIO io(nullptr);
        Noise(*io.GetRDBitmap(), 37, 21, rd24RGB, 3);
        image.Assign(io.GetRDBitmap());
        io.Params->DPIX = 200, io.Params->DPIY = 150;
        io.Params->XMP_INFO = xmp;
        io.Params->IPTC_List->AddRecord(2, 120, caption.data(), int(caption.size()));
        io.Params->GetEmbeddedICCProfile()->LoadFromBuffer(profile.data(), int(profile.size()));
        io.Params->EXIF_Thumbnail = std::make_unique<TRDBitmap>();
        Noise(*io.Params->EXIF_Thumbnail, 16, 12, rd24RGB, 9);
        io.SaveToFile(test::Wide(Path("a.psd")));
        ASSERT_FALSE(io.Aborting);
    }
    TRododUzIO io(nullptr);
    io.LoadFromFile(test::Wide(Path("a.psd")));
    ASSERT_FALSE(io.Aborting);
    EXPECT_EQ(io.Params->FILETYPE, 24);
    EXPECT_TRUE(SamePixels(*io.GetRDBitmap(), image));
    EXPECT_EQ(io.Params->DPIX, 200);
    EXPECT_EQ(io.Params->DPIY, 150);
    EXPECT_EQ(io.Params->XMP_INFO, xmp);
    std::string captionRead;
    for (int i = 0; i < io.Params->IPTC_List->Count(); ++i) {
        const auto& rec = io.Params->IPTC_List->GetRecord(i);
        if (rec.Record == 2 && rec.DataSet == 120) captionRead.assign(rec.Data.begin(), rec.Data.end());
    }
    EXPECT_EQ(captionRead, caption);
    ASSERT_TRUE(io.Params->EmbeddedICC);
    EXPECT_EQ(io.Params->EmbeddedICC->GetRaw(), profile);
    ASSERT_TRUE(io.Params->EXIF_Thumbnail);
    EXPECT_EQ(io.Params->EXIF_Thumbnail->GetWidth(), 16);
    EXPECT_EQ(io.Params->EXIF_Thumbnail->GetHeight(), 12);

    // A parameter-only read, and the thumbnail in place of the image when asked.
    TRododUzIO params(nullptr);
    params.ReadParamsFromFile(test::Wide(Path("a.psd")));
    EXPECT_EQ(params.Params->WIDTH, 37);
    EXPECT_EQ(params.Params->HEIGHT, 21);
    EXPECT_EQ(params.Params->XMP_INFO, xmp);
    EXPECT_TRUE(params.GetRDBitmap()->IsEmpty());
    TRododUzIO thumb(nullptr);
    thumb.Params->SetGetThumbnail(true);
    thumb.LoadFromFile(test::Wide(Path("a.psd")));
    ASSERT_FALSE(thumb.Aborting);
    EXPECT_EQ(thumb.GetRDBitmap()->GetWidth(), 16);

    if (!test::HaveProgram("exiftool")) GTEST_SKIP() << "exiftool is not installed";
    test::CommandResult r =
        test::RunCommand("exiftool -s -s -s -IPTC:Caption-Abstract -XResolution " + test::ShellQuote(Path("a.psd")));
    EXPECT_EQ(r.Output, caption + "\n200\n");
}

TEST_F(PSDEntryTest, LoadsByStreamWithDetection) {
    TRDBitmap image;
    Noise(image, 9, 7, rd8g, 5);
    TMemoryStream s;
    {
        TRododUzIO io(nullptr);
        io.GetRDBitmap()->Assign(&image);
        io.SaveToStream(&s, 24);
        ASSERT_FALSE(io.Aborting);
    }
    s.SetPosition(0);
    EXPECT_EQ(RDDetectStreamFormat(&s), 24);
    s.SetPosition(0);
    TRododUzIO io(nullptr);
    io.Params->ISNATIVEPIXELFORMAT = true;
    io.LoadFromStream(&s);
    ASSERT_FALSE(io.Aborting);
    EXPECT_TRUE(SamePixels(*io.GetRDBitmap(), image));
}

// The component saves a 32-bit image as it stands, by type, by name and by
// file; it loads back with its colours and transparency.
TEST_F(PSDEntryTest, ThirtyTwoBitImageSavesAndLoadsBack) {
    TRDBitmap image;
    Noise(image, 11, 6, rd32RGB, 8);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 11; ++x) image.GetAlphaChannel()->SetPixel8(x, y, uint8_t(20 * x + y));
    const std::function<void(TRododUzIO&, TMemoryStream&)> saves[] = {
        [](TRododUzIO& IO, TMemoryStream& S) { IO.SaveToStream(&S, 24); },
        [](TRododUzIO& IO, TMemoryStream& S) { IO.SaveToStreamPSD(&S); },
        [this](TRododUzIO& IO, TMemoryStream& S) {
            IO.SaveToFile(test::Wide(Path("32.psd")));
            const std::string data = test::ReadFile(Path("32.psd"));
            S.Write(data.data(), int64_t(data.size()));
        },
    };
    for (size_t i = 0; i < std::size(saves); ++i) {
        SCOPED_TRACE(i);
        TMemoryStream s;
        {
            TRododUzIO io(nullptr);
            io.GetRDBitmap()->Assign(&image);
            saves[i](io, s);
            ASSERT_FALSE(io.Aborting);
            EXPECT_EQ(io.GetRDBitmap()->GetPixelFormat(), rd32RGB) << "saved as it stands";
        }
        ASSERT_GT(s.GetSize(), 26);
        s.SetPosition(0);
        TRododUzIO io(nullptr);
        io.LoadFromStream(&s);
        ASSERT_FALSE(io.Aborting);
        TRDBitmap* back = io.GetRDBitmap();
        ASSERT_EQ(back->GetWidth(), 11);
        ASSERT_TRUE(back->HasAlphaChannel());
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 11; ++x) {
                SCOPED_TRACE(testing::Message() << x << "," << y);
                EXPECT_EQ(back->GetPixelRGB(x, y), image.GetPixelRGB(x, y));
                EXPECT_EQ(back->GetAlphaChannel()->GetPixel8(x, y), image.GetAlphaChannel()->GetPixel8(x, y));
            }
    }
}

TEST_F(PSDEntryTest, LoneLayerGivesTheImageItsTransparency) {
    // A 10 x 8 image with one 4 x 3 layer at (5, 6): half of it hangs off the image.
    TRDBitmap merged;
    Noise(merged, 10, 8, rd24RGB, 1);
    std::vector<TRDPSDLayer> layers(1);
    layers[0].Bitmap = std::make_unique<TRDBitmap>();
    Noise(*layers[0].Bitmap, 4, 3, rd24RGB, 2);
    layers[0].PosX = 5, layers[0].PosY = 6;
    TRDBitmap* a = layers[0].Bitmap->GetAlphaChannel();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) a->SetPixel8(x, y, uint8_t(10 + 10 * y + x));
    TMemoryStream s;
    {
        TIOParamsVals p(nullptr);
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        RDWritePSDStream(&s, p, progress, &merged, layers);
        ASSERT_FALSE(aborting);
    }
    s.SetPosition(0);
    TRododUzIO io(nullptr);
    io.LoadFromStreamFormat(&s, 24);
    ASSERT_FALSE(io.Aborting);
    TRDBitmap* image = io.GetRDBitmap();
    ASSERT_TRUE(image->HasAlphaChannel());
    TRDBitmap* alpha = image->GetAlphaChannel();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            int expected = (x >= 5 && x < 9 && y >= 6) ? 10 + 10 * (y - 6) + (x - 5) : 0;
            EXPECT_EQ(alpha->GetPixel8(x, y), expected);
        }
}

TEST_F(PSDEntryTest, ClassLibraryStorageGetsTheConvertedImage) {
    TRDBitmap deep;
    Noise(deep, 6, 5, rdRGB48, 4);
    TMemoryStream s;
    {
        TRododUzIO io(nullptr);
        io.GetRDBitmap()->Assign(&deep);
        io.SaveToStream(&s, 24);
        ASSERT_FALSE(io.Aborting);
    }
    for (bool native : {false, true}) {
        SCOPED_TRACE(native);
        TRDBitmap target;
        target.SetLocation(rdTBitmap);
        ASSERT_TRUE(target.Allocate(2, 2, rd24RGB));
        TRododUzIO io(nullptr);
        io.SetAttachedRDBitmap(&target);
        io.Params->ISNATIVEPIXELFORMAT = native;
        s.SetPosition(0);
        io.LoadFromStreamFormat(&s, 24);
        EXPECT_EQ(io.Aborting, native) << "16-bit samples do not fit a class-library bitmap";
        EXPECT_EQ(target.GetLocation(), rdTBitmap);
        EXPECT_EQ(target.GetPixelFormat(), rd24RGB);
        EXPECT_EQ(target.GetWidth(), native ? 2 : 6) << "a refused image leaves the old one";
        if (!native) {
            // High bytes of the 16-bit samples, red first in the file.
            uint16_t r, g, b;
            deep.GetPixel48(3, 2, r, g, b);
            EXPECT_EQ(target.GetPixel24(3, 2).R, uint8_t(r >> 8));
            EXPECT_EQ(target.GetPixel24(3, 2).B, uint8_t(b >> 8));
        }
    }
}

TEST_F(PSDEntryTest, DamagedResourcesFailSafely) {
    TRDBitmap image;
    Noise(image, 8, 6, rd24RGB, 6);
    TIOParamsVals p(nullptr);
    p.XMP_INFO = "<x/>";
    const std::string caption = "c";
    p.IPTC_List->AddRecord(2, 120, caption.data(), 1);
    p.EXIF_Thumbnail = std::make_unique<TRDBitmap>();
    Noise(*p.EXIF_Thumbnail, 5, 4, rd24RGB, 2);
    std::vector<uint8_t> icc = test::PatternBytes(40, 1);
    p.GetEmbeddedICCProfile()->LoadFromBuffer(icc.data(), int(icc.size()));
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    std::vector<TRDPSDLayer> none;
    TMemoryStream out;
    RDWritePSDStream(&out, p, progress, &image, none);
    const std::string data(static_cast<const char*>(out.GetMemory()), size_t(out.GetSize()));
    auto read = [](const std::string& D, bool Thumbnail) {
        TMemoryStream s;
        s.Write(D.data(), int64_t(D.size()));
        s.SetPosition(0);
        TIOParamsVals params(nullptr);
        params.GETTHUMBNAIL = Thumbnail;
        bool failed = false;
        TRDProgressRecord pr;
        pr.AbortFlag = &failed;
        TRDBitmap b;
        std::vector<TRDPSDLayer> l;
        RDReadPSDStream(&s, &b, params, pr, false, &l);
    };
    // The resources start after the header and the empty colour data.
    const size_t resources = 26 + 4;
    const size_t resourcesEnd = resources + 4 +
                                (uint8_t(data[resources]) << 24 | uint8_t(data[resources + 1]) << 16 |
                                 uint8_t(data[resources + 2]) << 8 | uint8_t(data[resources + 3]));
    ASSERT_LT(resourcesEnd, data.size());
    for (size_t cut = resources; cut < resourcesEnd; cut += 5) read(data.substr(0, cut), cut & 1);
    auto noise = test::PatternBytes(3000, 5);
    for (size_t i = 0; i < 1000; ++i) {
        std::string d = data;
        size_t at = resources + noise[3 * i] * 131 % (resourcesEnd - resources);
        d[at] = char(noise[3 * i + 1]);
        if (at + 1 < resourcesEnd) d[at + 1] = char(noise[3 * i + 2]);
        read(d, i & 1);
    }
    // Sizes far beyond the file: the section, and its first resource made an XMP block.
    std::string huge = data;
    huge[resources] = char(0x7F);
    huge[resources + 8] = char(0x04), huge[resources + 9] = char(0x24);
    huge[resources + 12] = char(0x70);
    read(huge, false);
    SUCCEED();
}

} // namespace
} // namespace tess
