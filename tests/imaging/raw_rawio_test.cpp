#include "imaging/core/bitmap.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/raw/previews.h"
#include "imaging/raw/rawio.h"
#include "tests/support/rawsynth.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

using namespace tess;
using namespace tess::test;
using namespace tess::test::rawsynth;

namespace {

Bytes CanonCiff(const Bytes* Preview) {
    static Heap image{{Record{0x1031, U16s(false, {0, 1896, 1440, 0})}}};
    Bytes mm;
    for (char c : std::string("Canon\0Canon PowerShot Pro90 IS", 30)) mm.push_back(uint8_t(c));
    mm.push_back(0);
    Heap root{{Record{0x080A, mm}, Record{0x300A, {}, false, &image}}};
    if (Preview) root.records.insert(root.records.begin() + 1, Record{0x2008, *Preview});
    return CiffFile(false, root);
}

class RawIO : public ::testing::Test {
protected:
    void SetUp() override {
        RDInitialize();
        RDRawIOInitialize();
    }
    TempDir Dir;
};

} // namespace

TEST_F(RawIO, ParamsOfACameraFileThroughTheComponent) {
    std::string file = Dir / "shot.crw";
    Bytes ciff = CanonCiff(nullptr);
    WriteFile(file, std::string(ciff.begin(), ciff.end()));
    // The content alone finds the camera reader.
    EXPECT_EQ(RDDetectFileFormat(test::Wide(file), false), 20);
    TRododUzIO io(nullptr);
    io.ReadParamsFromFile(test::Wide(file));
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(io.Params->FILETYPE, 20);
    EXPECT_EQ(io.Params->WIDTH, 1894);
    EXPECT_EQ(io.Params->HEIGHT, 1438);
    EXPECT_EQ(io.Params->RAW_CAMERA, "Canon PowerShot Pro90 IS ");

    // Other files are not taken for camera files.
    std::string text = Dir / "note.dat";
    WriteFile(text, std::string(4000, 'x'));
    io.ReadParamsFromFile(test::Wide(text));
    EXPECT_NE(io.Params->FILETYPE, 20);
}

TEST_F(RawIO, LoadGivesTheEmbeddedPreview) {
    if (!HaveProgram("cjpeg")) GTEST_SKIP() << "cjpeg is not installed";
    std::string ppm = "P6\n40 30\n255\n";
    for (int i = 0; i < 40 * 30; ++i) ppm += std::string{char(i * 7), char(i), char(200)};
    WriteFile(Dir / "in.ppm", ppm);
    auto r = RunCommand("cjpeg -outfile " + ShellQuote(Dir / "p.jpg") + " " + ShellQuote(Dir / "in.ppm"));
    ASSERT_EQ(r.ExitCode, 0);
    std::string jpeg = ReadFile(Dir / "p.jpg");
    Bytes preview(jpeg.begin(), jpeg.end());

    // The installed decoder reads the preview.
    TRDBitmap direct;
    ASSERT_TRUE(RDGetRawJpegDecoder());
    EXPECT_TRUE(RDGetRawJpegDecoder()(preview.data(), preview.size(), direct));
    EXPECT_EQ(direct.GetWidth(), 40);

    std::string file = Dir / "shot.crw";
    Bytes ciff = CanonCiff(&preview);
    WriteFile(file, std::string(ciff.begin(), ciff.end()));
    TRododUzIO io(nullptr);
    io.Params->SetRAW_GetExifThumbnail(true);
    io.LoadFromFile(test::Wide(file));
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 40);
    EXPECT_EQ(io.GetRDBitmap()->GetHeight(), 30);
    EXPECT_EQ(io.Params->DPIX, RDDefaultDPIX);
}

TEST_F(RawIO, ExifOfATiffCameraFile) {
    // A TIFF-structured camera file: the EXIF directory's resolution and names reach
    // the parameters, then identification gives the default resolution.
    Bytes tiff = Tiff(true, [](Buffer& b) {
        return WriteIFD(
            b, {Ascii(270, "A test"), Ascii(271, "Canon"), Ascii(272, "Canon EOS 20D"), Ascii(305, "Firmware 1")});
    });
    tiff.resize(1000);
    std::string file = Dir / "shot.cr2";
    WriteFile(file, std::string(tiff.begin(), tiff.end()));
    TRododUzIO io(nullptr);
    io.ReadParamsFromFile(test::Wide(file));
    EXPECT_EQ(io.Params->FILETYPE, 20);
    EXPECT_EQ(io.Params->EXIF_MAKE, "Canon");
    EXPECT_EQ(io.Params->EXIF_MODEL, "Canon EOS 20D");
    EXPECT_EQ(io.Params->EXIF_SOFTWARE, "Firmware 1");
    EXPECT_EQ(io.Params->EXIF_IMAGEDESCRIPTION, "A test");
    EXPECT_EQ(io.Params->DPIX, RDDefaultDPIX);

    // A truncated header is refused, not read past.
    Bytes cut(tiff.begin(), tiff.begin() + 6);
    WriteFile(file, std::string(cut.begin(), cut.end()));
    io.ReadParamsFromFile(test::Wide(file));
    EXPECT_NE(io.Params->FILETYPE, 20);
}
