#include "imaging/formats/jpeg.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/icc.h"
#include "imaging/core/iptc.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/markers.h"
#include "imaging/formats/jpegglue.h"
#include "imaging/formats/jpegraw.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/iosettings.h"
#include "imaging/library/startup.h"
#include "tests/platform/colour_testprofiles.h"
#include "tests/support/childload.h"
#include "tests/support/sizebombs.h"
#include "tests/support/testimages.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::BytesOf;
using test::HaveProgram;
using test::MaxDifference;
using test::MemoryOf;
using test::ParsePnm;
using test::PatternBitmap;
using test::ReadFile;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;
using test::WriteFile;

void AddMarker(TIOParamsVals& Params, uint8_t Code, const std::vector<uint8_t>& Data) {
    ASSERT_TRUE(Params.JPEG_MarkerList->AddMarker(Code, Data.data(), int(Data.size())));
}

std::vector<uint8_t> IccBytes(TIOParamsVals& Params) {
    return Params.EmbeddedICC ? Params.EmbeddedICC->GetRaw() : std::vector<uint8_t>();
}

struct ReadResult {
    TRDBitmap Bitmap;
    TIOParamsVals Params{nullptr};
    bool Aborting = false;
    int Rows = 0;
    const char* Reason = nullptr;
};

struct ReadOptions {
    bool ParamsOnly = false, RawColor = false, ReadMetadata = true, InvertCMYK = false, ReadICC = false;
    int MaxRows = -1;
    bool DropAppliedProfile = false;
    bool Native = false;
};

void ReadJpeg(const std::string& Bytes, ReadResult& R, const ReadOptions& O = {}, TStream* Tables = nullptr) {
    auto stream = MemoryOf(Bytes);
    TRDProgressRecord progress;
    progress.AbortFlag = &R.Aborting;
    R.Rows = RDReadJPEGStream(stream.get(), Tables, &R.Bitmap, R.Params, progress, O.ParamsOnly, O.RawColor,
                              O.ReadMetadata, O.InvertCMYK, O.DropAppliedProfile, O.ReadICC, O.MaxRows, O.Native);
    R.Reason = progress.FailReason;
}

std::string WriteJpeg(TRDBitmap& Bitmap, TIOParamsVals& Params, bool* AbortingOut = nullptr) {
    TMemoryStream out;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    RDWriteJPEGStream(&out, &Bitmap, Params, progress);
    if (AbortingOut) *AbortingOut = aborting;
    return BytesOf(out);
}

bool HaveTools() { return HaveProgram("cjpeg") && HaveProgram("djpeg"); }

// The segments of a datastream between SOI and SOS: (code, whole segment bytes).
std::vector<std::pair<int, std::string>> Segments(const std::string& Jpeg, size_t& ScanStart) {
    std::vector<std::pair<int, std::string>> segments;
    size_t p = 2;
    while (p + 4 <= Jpeg.size() && uint8_t(Jpeg[p]) == 0xFF) {
        int code = uint8_t(Jpeg[p + 1]);
        size_t length = size_t(uint8_t(Jpeg[p + 2]) << 8 | uint8_t(Jpeg[p + 3]));
        segments.emplace_back(code, Jpeg.substr(p, length + 2));
        p += length + 2;
        if (code == 0xDA) break;
    }
    ScanStart = p;
    return segments;
}

std::string Segment(int Code, const std::string& Body) {
    std::vector<uint8_t> s = test::JpegSegment(uint8_t(Code), {Body.begin(), Body.end()});
    return {s.begin(), s.end()};
}

// A JPEG made by cjpeg from the pattern image.
std::string CJpeg(TempDir& Dir, const std::string& Options, int Width = 96, int Height = 64) {
    WriteFile(Dir / "in.ppm", test::ToPpm(*PatternBitmap(Width, Height)));
    auto r =
        RunCommand("cjpeg " + Options + " -outfile " + ShellQuote(Dir / "out.jpg") + " " + ShellQuote(Dir / "in.ppm"));
    EXPECT_EQ(r.ExitCode, 0) << Options;
    return ReadFile(Dir / "out.jpg");
}

test::Pnm DJpeg(TempDir& Dir, const std::string& Jpeg, const std::string& Options) {
    WriteFile(Dir / "d.jpg", Jpeg);
    auto r = RunCommand("djpeg -pnm " + Options + " " + ShellQuote(Dir / "d.jpg"));
    EXPECT_EQ(r.ExitCode, 0) << Options;
    return ParsePnm(r.Output);
}

// ---- The glue

TEST(JpegGlue, MessageTexts) {
    EXPECT_EQ(RDJpegMessageText(21), "JPEG parameter struct mismatch: library thinks size is ?, caller expects ?");
    EXPECT_EQ(RDJpegMessageText(53), "Not a JPEG file: starts with ?");
    EXPECT_EQ(RDJpegMessageText(73), "");
    EXPECT_EQ(RDJpegMessageText(74), "");
    EXPECT_EQ(RDJpegMessageText(JTRC_DQT), "Define Quantization Table ?  precision ?");
    EXPECT_EQ(RDJpegMessageText(123), "Application transferred too many scanlines");
    EXPECT_EQ(RDJpegMessageText(124), "Corrupted");
    EXPECT_EQ(RDJpegMessageText(-1), "Corrupted");
}

// Runs the RAW services' header read over Bytes and returns the error text, or "".
std::string HeaderError(const std::string& Bytes, bool* Aborting) {
    auto stream = MemoryOf(Bytes);
    TRDJpegDecompressor d = RDJpegNewDecompress();
    TRDJpegErrorManager* errors = RDJpegNewErrorManager(d);
    errors->Aborting = Aborting;
    RDJpegCreateDecompress(d);
    RDJpegInstallStreamSource(d, stream.get(), Aborting);
    std::string text;
    try {
        RDJpegReadHeader(d, true);
    } catch (const ERDJpegException& e) {
        text = e.Message;
    }
    RDJpegDestroyDecompress(d);
    RDJpegFreeStreamSource(d);
    RDJpegDisposeDecompress(d);
    RDJpegDisposeErrorManager(errors);
    return text;
}

TEST(JpegGlue, FailuresBecomeExceptionsAndRaiseTheFlag) {
    bool aborting = false;
    EXPECT_EQ(HeaderError("", &aborting), "Not a JPEG file: starts with ?");
    EXPECT_TRUE(aborting);

    aborting = false;
    EXPECT_EQ(HeaderError("\xFF\xD8", &aborting), "JPEG datastream contains no image");
    EXPECT_TRUE(aborting);
}

TEST(JpegGlue, SkippingPastTheEndStopsAtTheInsertedEndMarker) {
    jpeg_decompress_struct info{};
    TRDJpegErrorManager errors = RDJpegErrorManagerTemplate;
    info.err = &errors.Pub;
    ASSERT_TRUE(RDJpegProtect(reinterpret_cast<j_common_ptr>(&info), [&] { jpeg_create_decompress(&info); }));
    auto stream = MemoryOf(std::string(100, 'x'));
    bool aborting = false;
    RDJpegInstallStreamSource(&info, stream.get(), &aborting);
    jpeg_source_mgr* first = info.src;
    RDJpegInstallStreamSource(&info, stream.get(), &aborting);
    EXPECT_EQ(info.src, first); // one record per decompressor
    info.src->init_source(&info);
    RDJpegSkipInputData(&info, 1000000);
    ASSERT_EQ(info.src->bytes_in_buffer, 2u);
    EXPECT_EQ(info.src->next_input_byte[0], 0xFF);
    EXPECT_EQ(info.src->next_input_byte[1], 0xD9);
    EXPECT_FALSE(aborting);
    jpeg_destroy_decompress(&info);
    RDJpegFreeStreamSource(&info);
}

TEST(JpegGlue, TooFewRowsIsNoErrorButRaisesTheFlag) {
    jpeg_compress_struct info{};
    TRDJpegErrorManager errors = RDJpegErrorManagerTemplate;
    bool aborting = false;
    errors.Aborting = &aborting;
    info.err = &errors.Pub;
    j_common_ptr common = reinterpret_cast<j_common_ptr>(&info);
    ASSERT_TRUE(RDJpegProtect(common, [&] { jpeg_create_compress(&info); }));
    TMemoryStream out;
    RDJpegSetStreamDest(&info, &out, &aborting);
    info.image_width = 8;
    info.image_height = 10;
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    uint8_t row[24] = {};
    JSAMPROW rows[1] = {row};
    EXPECT_TRUE(RDJpegProtect(common, [&] {
        jpeg_set_defaults(&info);
        jpeg_start_compress(&info, TRUE);
        jpeg_write_scanlines(&info, rows, 1);
        jpeg_finish_compress(&info);
    }));
    EXPECT_TRUE(aborting);
    EXPECT_EQ(errors.Pub.msg_code, JERR_TOO_LITTLE_DATA);
    jpeg_destroy_compress(&info);
    RDJpegFreeStreamDest(&info);
}

TEST(JpegReader, RowsKeptInATemporaryFile) {
    auto image = PatternBitmap(70, 50);
    TIOParamsVals params{nullptr};
    params.JPEG_QUALITY = 95;
    std::string jpeg = WriteJpeg(*image, params);
    ReadResult memory, file;
    file.Bitmap.FileThreshold = 0;
    ReadJpeg(jpeg, memory);
    ReadJpeg(jpeg, file);
    EXPECT_EQ(file.Bitmap.GetLocation(), rdFile);
    EXPECT_EQ(test::MeanDifference(memory.Bitmap, file.Bitmap), 0);
}

// ---- Reading files made by the reference tools

TEST(JpegReader, DecodesLikeDjpeg) {
    if (!HaveTools()) GTEST_SKIP() << "cjpeg/djpeg missing";
    TempDir dir;
    struct Case {
        const char* CJpeg;
        const char* DJpeg;
        uint8_t Method;
        uint8_t Scale;
    } cases[] = {
        {"-quality 90", "", 0, 1},
        {"-quality 75 -progressive", "", 0, 1},
        {"-grayscale", "", 0, 1},
        {"-rgb -quality 95", "", 0, 1},
        {"-sample 1x1", "-dct fast", 1, 1},
        {"-sample 2x2 -restart 1", "-dct float", 2, 1},
        {"-optimize -smooth 20", "", 0, 1},
        {"-quality 85", "-scale 1/2", 0, 2},
        {"-quality 85 -progressive", "-scale 1/4", 0, 3},
        {"-quality 85", "-scale 1/8", 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.CJpeg) + " / " + c.DJpeg);
        std::string jpeg = CJpeg(dir, c.CJpeg, 101, 67);
        ReadResult r;
        r.Params.JPEG_DCTMETHOD = c.Method;
        r.Params.JPEG_SCALE = c.Scale;
        ReadJpeg(jpeg, r);
        EXPECT_FALSE(r.Aborting);
        EXPECT_EQ(r.Params.JPEG_WARNINGTOT, 0);
        EXPECT_EQ(r.Params.ORIGINALWIDTH, 101);
        EXPECT_EQ(r.Params.ORIGINALHEIGHT, 67);
        EXPECT_EQ(r.Rows, r.Bitmap.GetHeight());
        EXPECT_EQ(MaxDifference(r.Bitmap, DJpeg(dir, jpeg, c.DJpeg)), 0);
    }
}

TEST(JpegReader, ColourSpacesAndNativeFormats) {
    if (!HaveTools()) GTEST_SKIP() << "cjpeg/djpeg missing";
    TempDir dir;
    std::string grey = CJpeg(dir, "-grayscale");
    ReadResult plain, native;
    ReadJpeg(grey, plain);
    ReadJpeg(grey, native, ReadOptions{.Native = true});
    EXPECT_EQ(plain.Params.JPEG_COLORSPACE, 1);
    EXPECT_EQ(plain.Params.SAMPLESPERPIXEL, 1);
    EXPECT_EQ(plain.Bitmap.GetPixelFormat(), rd24RGB);
    ASSERT_EQ(native.Bitmap.GetPixelFormat(), rd8g);
    for (int y = 0; y < 64; y += 7) {
        const uint8_t* p = plain.Bitmap.GetScanline(y);
        const uint8_t* n = native.Bitmap.GetScanline(y);
        for (int x = 0; x < 96; ++x) {
            ASSERT_EQ(p[3 * x], n[x]);
            ASSERT_EQ(p[3 * x + 1], n[x]);
            ASSERT_EQ(p[3 * x + 2], n[x]);
        }
    }
    // RGB-coded and YCbCr-coded versions of one image give the same colours.
    ReadResult rgb, ycc;
    ReadJpeg(CJpeg(dir, "-rgb -quality 100"), rgb);
    ReadJpeg(CJpeg(dir, "-quality 100 -sample 1x1"), ycc);
    EXPECT_EQ(rgb.Params.JPEG_COLORSPACE, 0);
    EXPECT_EQ(ycc.Params.JPEG_COLORSPACE, 2);
    EXPECT_LT(test::MeanDifference(rgb.Bitmap, ycc.Bitmap), 1.5);
    // Raw colour hands out YCbCr samples.
    ReadResult raw;
    ReadJpeg(CJpeg(dir, "-quality 100 -sample 1x1"), raw, ReadOptions{.RawColor = true});
    EXPECT_FALSE(raw.Aborting);
    EXPECT_GT(test::MeanDifference(raw.Bitmap, ycc.Bitmap), 20);
}

TEST(JpegReader, CmykFromImageMagick) {
    // djpeg converts CMYK by the plain arithmetic, knowing no press profile.
    test::ScopedValue<bool> arithmetic(RDUseDefaultCMYKProfile, false);
    if (!HaveTools() || !HaveProgram("convert")) GTEST_SKIP() << "tools missing";
    TempDir dir;
    WriteFile(dir / "in.ppm", test::ToPpm(*PatternBitmap(64, 48)));
    ASSERT_EQ(RunCommand("convert " + ShellQuote(dir / "in.ppm") + " -colorspace CMYK -quality 100 " +
                         ShellQuote(dir / "cmyk.jpg"))
                  .ExitCode,
              0);
    std::string jpeg = ReadFile(dir / "cmyk.jpg");
    ReadResult rgb, native;
    ReadJpeg(jpeg, rgb);
    ReadJpeg(jpeg, native, ReadOptions{.Native = true});
    EXPECT_FALSE(rgb.Aborting);
    EXPECT_EQ(rgb.Params.SAMPLESPERPIXEL, 4);
    EXPECT_TRUE(rgb.Params.JPEG_COLORSPACE == 3 || rgb.Params.JPEG_COLORSPACE == 4);
    EXPECT_EQ(native.Bitmap.GetPixelFormat(), rdCMYK);
    EXPECT_LE(MaxDifference(rgb.Bitmap, DJpeg(dir, jpeg, "")), 1);
    // Close to the image that went in.
    auto original = PatternBitmap(64, 48);
    EXPECT_LT(test::MeanDifference(rgb.Bitmap, *original), 4);
    // Ink stored as 0 = none: InvertCMYK turns it the other way before conversion.
    ReadResult inverted;
    ReadJpeg(jpeg, inverted, ReadOptions{.InvertCMYK = true});
    EXPECT_GT(test::MeanDifference(inverted.Bitmap, *original), 40);
}

TEST(JpegReader, ScalingParamsOnlyAndRowLimits) {
    if (!HaveTools()) GTEST_SKIP() << "cjpeg/djpeg missing";
    TempDir dir;
    std::string jpeg = CJpeg(dir, "-quality 80", 1000, 800);
    ReadResult automatic;
    automatic.Params.JPEG_SCALE = 0;
    automatic.Params.WIDTH = 200;
    automatic.Params.HEIGHT = 200;
    ReadJpeg(jpeg, automatic);
    EXPECT_EQ(automatic.Params.JPEG_SCALE_USED, 4);
    EXPECT_EQ(automatic.Bitmap.GetWidth(), 250);
    EXPECT_EQ(automatic.Bitmap.GetHeight(), 200);

    ReadResult full;
    full.Params.JPEG_SCALE = 0;
    ReadJpeg(jpeg, full, ReadOptions{.ParamsOnly = true});
    EXPECT_EQ(full.Params.WIDTH, 1000);
    EXPECT_EQ(full.Params.HEIGHT, 800);
    EXPECT_TRUE(full.Bitmap.IsEmpty());

    ReadResult quarterParams;
    quarterParams.Params.JPEG_SCALE = 3;
    ReadJpeg(jpeg, quarterParams, ReadOptions{.ParamsOnly = true});
    EXPECT_EQ(quarterParams.Params.WIDTH, 1000);

    ReadResult limited;
    ReadJpeg(CJpeg(dir, "-quality 80", 100, 100), limited, ReadOptions{.MaxRows = 16});
    EXPECT_EQ(limited.Rows, 16);
    EXPECT_FALSE(limited.Aborting);
}

TEST(JpegReader, FindsTheStartWithin150Bytes) {
    if (!HaveTools()) GTEST_SKIP() << "cjpeg/djpeg missing";
    TempDir dir;
    std::string jpeg = CJpeg(dir, "");
    ReadResult found, missed;
    ReadJpeg(std::string(149, 'x') + jpeg, found);
    EXPECT_FALSE(found.Aborting);
    EXPECT_EQ(found.Bitmap.GetWidth(), 96);
    ReadJpeg(std::string(150, 'x') + jpeg, missed);
    EXPECT_TRUE(missed.Aborting);
    EXPECT_EQ(missed.Rows, 0);

    auto stream = MemoryOf("ab" + jpeg);
    stream->SetPosition(1);
    EXPECT_EQ(RDJpegFindSOI(stream.get()), 2);
    EXPECT_EQ(stream->GetPosition(), 1);
    auto tiny = MemoryOf("\xFF\xD8");
    EXPECT_EQ(RDJpegFindSOI(tiny.get()), -1);

    auto whole = MemoryOf(jpeg + "trailing");
    EXPECT_EQ(RDJpegStreamLength(whole.get()), int32_t(jpeg.size()));
    EXPECT_EQ(whole->GetPosition(), 0);
    // A segment length below 2 cannot send the walk back over itself for ever.
    auto looping = MemoryOf(std::string("\xFF\xD8\xFF\xE0\x00\x00\xFF\xE1\x00\x01xx\xFF\xD9", 14));
    EXPECT_EQ(RDJpegStreamLength(looping.get()), 14);
}

TEST(JpegReader, ResolutionFromJfifAndExif) {
    if (!HaveTools()) GTEST_SKIP() << "cjpeg/djpeg missing";
    TempDir dir;
    std::string jpeg = CJpeg(dir, "");
    ASSERT_EQ(std::string(jpeg, 6, 4), "JFIF");
    auto withDensity = [&](int Unit, int X, int Y) {
        std::string j = jpeg;
        j[13] = char(Unit);
        j[14] = char(X >> 8), j[15] = char(X & 255);
        j[16] = char(Y >> 8), j[17] = char(Y & 255);
        return j;
    };
    ReadResult inches, centimetres;
    ReadJpeg(withDensity(1, 72, 96), inches);
    EXPECT_EQ(inches.Params.DPIX, 72);
    EXPECT_EQ(inches.Params.DPIY, 96);
    // 118 dots per centimetre is 300 dots per inch, not 46.
    ReadJpeg(withDensity(2, 118, 118), centimetres);
    EXPECT_EQ(centimetres.Params.DPIX, 300);
    EXPECT_EQ(centimetres.Params.DPIY, 300);

    if (!HaveProgram("exiftool")) GTEST_SKIP() << "exiftool missing";
    // No JFIF header, an EXIF resolution of 100 per centimetre.
    WriteFile(dir / "e.jpg", jpeg);
    ASSERT_EQ(RunCommand("exiftool -q -overwrite_original -JFIF:all= -XResolution=100 -YResolution=100 "
                         "-ResolutionUnit=cm -Orientation#=6 " +
                         ShellQuote(dir / "e.jpg"))
                  .ExitCode,
              0);
    ReadResult exif;
    ReadJpeg(ReadFile(dir / "e.jpg"), exif);
    EXPECT_EQ(exif.Params.DPIX, 254);
    EXPECT_EQ(exif.Params.DPIY, 254);
    EXPECT_EQ(exif.Params.EXIF_RESOLUTIONUNIT, 3);
    EXPECT_EQ(exif.Params.EXIF_ORIENTATION, 6);
    ASSERT_GT(exif.Params.JPEG_MarkerList->Count(), 0);
    EXPECT_EQ(exif.Params.JPEG_MarkerList->MarkerType(0), 0xE1);

    ReadResult none;
    std::string noJfif = ReadFile(dir / "e.jpg");
    ReadJpeg(noJfif, none, ReadOptions{.ReadMetadata = false});
    EXPECT_EQ(none.Params.DPIX, 1);
}

TEST(JpegReader, ExifThumbnailInsteadOfTheImage) {
    if (!HaveTools() || !HaveProgram("exiftool")) GTEST_SKIP() << "tools missing";
    TempDir dir;
    WriteFile(dir / "thumb.jpg", CJpeg(dir, "-quality 80", 24, 16));
    WriteFile(dir / "main.jpg", CJpeg(dir, "-quality 80", 200, 120));
    ASSERT_EQ(RunCommand("exiftool -q -overwrite_original -Make=Tess " +
                         ShellQuote("-ThumbnailImage<=" + (dir / "thumb.jpg")) + " " + ShellQuote(dir / "main.jpg"))
                  .ExitCode,
              0);
    std::string jpeg = ReadFile(dir / "main.jpg");
    ReadResult r;
    r.Params.SetJPEG_GetExifThumbnail(true);
    ReadJpeg(jpeg, r);
    EXPECT_EQ(r.Rows, 0);
    EXPECT_EQ(r.Bitmap.GetWidth(), 24);
    EXPECT_EQ(r.Bitmap.GetHeight(), 16);
    EXPECT_TRUE(r.Params.JPEG_GETEXIFTHUMBNAIL);

    // No thumbnail: the image itself, read again from where the caller's data
    // start (200 bytes into the stream), not from the stream's start.
    std::string plain = CJpeg(dir, "-quality 80", 40, 30);
    auto stream = MemoryOf(std::string(200, 'x') + plain);
    stream->SetPosition(200);
    ReadResult p;
    p.Params.SetJPEG_GetExifThumbnail(true);
    TRDProgressRecord progress;
    progress.AbortFlag = &p.Aborting;
    int rows = RDReadJPEGStream(stream.get(), nullptr, &p.Bitmap, p.Params, progress, false, false, true, false, false,
                                false, -1, false);
    EXPECT_FALSE(p.Aborting);
    EXPECT_EQ(rows, 30);
    EXPECT_EQ(p.Bitmap.GetWidth(), 40);
}

TEST(JpegReader, TurnsUprightByExifOrientation) {
    if (!HaveTools() || !HaveProgram("exiftool")) GTEST_SKIP() << "tools missing";
    TempDir dir;
    WriteFile(dir / "o.jpg", CJpeg(dir, "-quality 90", 30, 20));
    ReadResult stored;
    ReadJpeg(ReadFile(dir / "o.jpg"), stored);
    ASSERT_EQ(RunCommand("exiftool -q -overwrite_original -Orientation#=1 " + ShellQuote(dir / "o.jpg")).ExitCode, 0);
    std::string tagged = ReadFile(dir / "o.jpg");
    // The orientation entry as exiftool writes it (big-endian): tag 0112, SHORT, count 1, value 1.
    size_t entry = tagged.find(std::string("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x01", 10));
    ASSERT_NE(entry, std::string::npos);
    for (int orientation : {3, 6, 8}) {
        SCOPED_TRACE(orientation);
        tagged[entry + 9] = char(orientation);
        ReadResult r;
        r.Params.JPEG_ENABLEADJUSTORIENTATION = true;
        ReadJpeg(tagged, r);
        EXPECT_EQ(r.Params.EXIF_ORIENTATION, 1);
        ASSERT_EQ(r.Bitmap.GetWidth(), orientation == 3 ? 30 : 20);
        // Where the stored top-left pixel went: 3 bottom-right, 6 top-right, 8 bottom-left.
        int x = orientation == 8 ? 0 : r.Bitmap.GetWidth() - 1;
        int y = orientation == 6 ? 0 : r.Bitmap.GetHeight() - 1;
        EXPECT_EQ(std::memcmp(r.Bitmap.GetScanline(y) + 3 * x, stored.Bitmap.GetScanline(0), 3), 0);
    }
}

TEST(JpegReader, IccProfileChunksJoinInSequenceOrder) {
    if (!HaveTools()) GTEST_SKIP() << "cjpeg/djpeg missing";
    TempDir dir;
    std::vector<uint8_t> profile = test::PatternBytes(150000, 7);
    WriteFile(dir / "p.icc", profile);
    // cjpeg splits a profile over APP2 chunks of at most 65519 bytes: three here.
    std::string jpeg = CJpeg(dir, "-icc " + ShellQuote(dir / "p.icc"));
    ReadResult r;
    ReadJpeg(jpeg, r, ReadOptions{.ReadICC = true});
    EXPECT_FALSE(r.Aborting);
    EXPECT_EQ(IccBytes(r.Params), profile);
    int chunks = 0;
    for (int i = 0; i < r.Params.JPEG_MarkerList->Count(); ++i)
        chunks += r.Params.JPEG_MarkerList->MarkerType(i) == 0xE2;
    EXPECT_EQ(chunks, 3);

    // Stored in the order 2, 1, 3 and with a chunk too short to be one: joined 1, 2, 3.
    size_t scan;
    auto segments = Segments(jpeg, scan);
    std::vector<std::string> icc;
    std::string rest;
    for (auto& [code, bytes] : segments) (code == 0xE2 ? icc.push_back(bytes) : void(rest += bytes));
    ASSERT_EQ(icc.size(), 3u);
    std::string shuffled =
        jpeg.substr(0, 2) + Segment(0xE2, "ICC_PROF") + icc[1] + icc[0] + icc[2] + rest + jpeg.substr(scan);
    auto stream = MemoryOf(shuffled);
    TIOParamsVals params{nullptr};
    RDJpegReadICCProfile(stream.get(), params);
    EXPECT_EQ(IccBytes(params), profile);
    EXPECT_EQ(stream->GetPosition(), 0);
}

TEST(JpegReader, EmbeddedProfileAppliesWithColourManagement) {
    if (!HaveTools() || !HaveProgram("/usr/bin/convert")) GTEST_SKIP() << "cjpeg/djpeg or ImageMagick missing";
    TempDir dir;
    // A linear profile: every mid-tone brightens on its way to sRGB, so the pixels
    // show whether it was applied.
    cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    WriteFile(dir / "p.icc", test::SaveProfile(cmsCreateRGBProfile(&d65, &primaries, curves)));
    cmsFreeToneCurve(gamma);
    WriteFile(dir / "srgb.icc", test::SaveProfile(cmsCreate_sRGBProfile()));
    for (const char* coding : {"", "-rgb"}) {
        SCOPED_TRACE(*coding ? "RGB-coded" : "YCbCr-coded");
        const std::string jpeg = CJpeg(dir, std::string(coding) + " -quality 95 -icc " + ShellQuote(dir / "p.icc"));
        ReadResult plain;
        ReadJpeg(jpeg, plain);
        // The outside renderer converts from the embedded profile to sRGB.
        WriteFile(dir / "e.jpg", jpeg);
        auto oracle = RunCommand("/usr/bin/convert " + ShellQuote(dir / "e.jpg") + " -profile " +
                                 ShellQuote(dir / "srgb.icc") + " ppm:-");
        ASSERT_EQ(oracle.ExitCode, 0);
        const test::Pnm expected = ParsePnm(oracle.Output);
        const test::ScopedValue restoreCMS(RDEnableCMS, false);
        for (bool cms : {false, true})
            for (bool drop : {false, true}) {
                SCOPED_TRACE(std::string(cms ? "colour management on" : "off") + (drop ? ", dropped" : ", kept"));
                RDEnableCMS = cms;
                ReadResult r;
                ReadJpeg(jpeg, r, ReadOptions{.ReadICC = true, .DropAppliedProfile = drop});
                ASSERT_FALSE(r.Aborting);
                ASSERT_TRUE(r.Params.EmbeddedICC && r.Params.EmbeddedICC->IsValid());
                int app2 = 0;
                for (int i = 0; i < r.Params.JPEG_MarkerList->Count(); ++i)
                    app2 += r.Params.JPEG_MarkerList->MarkerType(i) == 0xE2;
                if (!cms) {
                    EXPECT_EQ(MaxDifference(r.Bitmap, ParsePnm(test::ToPpm(plain.Bitmap))), 0);
                    EXPECT_EQ(app2, 1);
                    EXPECT_FALSE(r.Params.EmbeddedICC->Applied);
                    continue;
                }
                int worst = 0, brighter = 0;
                for (int y = 0; y < r.Bitmap.GetHeight(); ++y)
                    for (int x = 0; x < r.Bitmap.GetWidth(); ++x) {
                        const TRGB c = r.Bitmap.GetPixel24(x, y), p = plain.Bitmap.GetPixel24(x, y);
                        const int got[3] = {c.R, c.G, c.B};
                        for (int k = 0; k < 3; ++k)
                            worst = std::max(worst, std::abs(got[k] - expected.Sample(x, y, k)));
                        brighter += c.G > p.G + 10;
                    }
                EXPECT_GT(brighter, r.Bitmap.GetWidth() * r.Bitmap.GetHeight() / 4);
                EXPECT_LE(worst, 4);
                // Dropped: the transform is closed and no APP2 marker would embed the profile again.
                EXPECT_EQ(app2, drop ? 0 : 1);
                EXPECT_EQ(r.Params.EmbeddedICC->Applied, drop);
                EXPECT_EQ(r.Params.EmbeddedICC->IsTransforming(), !drop);
            }
    }
}

TEST(JpegReader, MarkersAreKeptExceptTheFirstApp0) {
    auto image = PatternBitmap(40, 30);
    TIOParamsVals params{nullptr};
    AddMarker(params, 0xE0, {'J', 'F', 'X', 'X', 0, 0x10});
    AddMarker(params, 0xFE, {'h', 'i'});
    std::string jpeg = WriteJpeg(*image, params);
    ReadResult r;
    ReadJpeg(jpeg, r);
    ASSERT_EQ(r.Params.JPEG_MarkerList->Count(), 2);
    EXPECT_EQ(r.Params.JPEG_MarkerList->MarkerType(0), 0xE0);
    EXPECT_EQ(r.Params.JPEG_MarkerList->MarkerLength(0), 6);
    EXPECT_EQ(r.Params.JPEG_MarkerList->MarkerType(1), 0xFE);
}

// A file of 100,000 empty comment segments, a few with text among them, keeps
// every one in order, in a list of a few bytes a segment (it held 32 bytes
// each, beside 24 in the reader's own list, and took 2.2 microseconds a
// segment); each segment is a record of the load.
TEST(JpegReader, ManyEmptyCommentsAreKeptInAFewBytesEach) {
    TIOParamsVals none(nullptr);
    const std::string plain = WriteJpeg(*PatternBitmap(16, 16), none);
    auto withSegments = [&](const std::string& Segments) { return plain.substr(0, 2) + Segments + plain.substr(2); };
    auto recordsOf = [](const std::string& Jpeg) {
        auto r = std::make_unique<ReadResult>();
        TRDLoadScope load;
        ReadJpeg(Jpeg, *r);
        return RDLoadWorkOf(TRDLoadWork::Record);
    };
    constexpr size_t kEmpty = 100'000;
    std::string segments = Segment(0xFE, "first") + Segment(0xE1, "app one");
    for (size_t i = 0; i < kEmpty; ++i) segments += Segment(0xFE, "");
    segments += Segment(0xFE, "last");
    const std::string jpeg = withSegments(segments);

    // Heap bytes in use, mapped blocks included.
    auto heap = [] { return mallinfo2().uordblks + mallinfo2().hblkhd; };
    auto r = std::make_unique<ReadResult>();
    const size_t before = heap();
    int64_t records = 0;
    {
        TRDLoadScope load;
        ReadJpeg(jpeg, *r);
        records = RDLoadWorkOf(TRDLoadWork::Record);
    }
    const size_t held = heap() - std::min(before, heap());
    EXPECT_FALSE(r->Aborting);
    const TRDMarkerList& markers = *r->Params.JPEG_MarkerList;
    ASSERT_EQ(markers.Count(), int(kEmpty + 3));
    auto text = [&](int i) {
        return std::string(reinterpret_cast<const char*>(markers.MarkerData(i)), size_t(markers.MarkerLength(i)));
    };
    EXPECT_EQ(text(0), "first");
    EXPECT_EQ(markers.MarkerType(1), 0xE1);
    EXPECT_EQ(text(1), "app one");
    EXPECT_EQ(markers.MarkerLength(50'000), 0);
    EXPECT_EQ(text(int(kEmpty + 2)), "last");
    // The pixels, the parameters and a list of 8 bytes a segment, its room to grow included.
    EXPECT_LT(held, 16 * kEmpty + (1u << 20));
    const int64_t none0 = recordsOf(plain), each = recordsOf(withSegments(Segment(0xFE, ""))) - none0;
    EXPECT_GT(each, 0);
    EXPECT_EQ(records, none0 + int64_t(kEmpty + 3) * each);
}

// 2 MB of empty comment segments, half a million of them, load within the
// bounds of a load (they took 0.6 s and 48 MB, a heap block a segment). Each
// is paid as the record it is; the list that holds them is fresh memory,
// whose first touch on a busy shared machine costs many times what reused
// memory does, so the record's price is judged by the price test's record
// load, and the bounds here.
TEST(JpegReader, TwoMegabytesOfEmptyCommentsLoadWithinTheBoundsOfALoad) {
    RDInitialize();
    {
        TempDir dir;
        TIOParamsVals none(nullptr);
        const std::string plain = WriteJpeg(*PatternBitmap(16, 16), none);
        const std::string empty = Segment(0xFE, "");
        std::string file = plain.substr(0, 2);
        while (file.size() < (size_t(2) << 20)) file += empty;
        WriteFile(dir / "comments.jpg", file + plain.substr(2));
        WriteFile(dir / "plain.jpg", plain);
        const test::ChildLoad r = test::LoadInChildBestOf(dir / "comments.jpg", dir / "plain.jpg");
        EXPECT_TRUE(r.Loaded) << r.Reason;
        EXPECT_EQ(r.Width, 16);
        EXPECT_EQ(test::LoadBoundsFault(r), "") << test::Figures(r);
        std::printf("[ bounds   ] empty comments (%zu KB): %s\n", file.size() >> 10, test::Figures(r).c_str());
    }
    RDFinalize();
}

// Segments whose list the load will not let grow end the read with the
// meter's reason.
TEST(JpegReader, SegmentsTheLoadWillNotHoldEndTheReadWithItsReason) {
    TIOParamsVals none(nullptr);
    const std::string plain = WriteJpeg(*PatternBitmap(16, 16), none);
    std::string segments;
    for (int i = 0; i < 4; ++i) segments += Segment(0xE1, std::string(60000, 'x'));
    const int64_t limit = RDGetMaxImagePixels(), floor = RDGetDataFloorBytes();
    // Past the floor, 120 KB of segments pass a limit of 10,000 pixels (at four bytes a pixel); the picture does not.
    RDSetMaxImagePixels(10000);
    RDSetDataFloorBytes(0);
    auto r = std::make_unique<ReadResult>();
    {
        TRDLoadScope load;
        ReadJpeg(plain.substr(0, 2) + segments + plain.substr(2), *r);
    }
    RDSetMaxImagePixels(limit);
    RDSetDataFloorBytes(floor);
    EXPECT_TRUE(r->Aborting);
    ASSERT_NE(r->Reason, nullptr);
    EXPECT_STREQ(r->Reason, "an allocation of the load passed the pixel limit");
}

TEST(JpegReader, TablesFromASeparateStream) {
    if (!HaveTools()) GTEST_SKIP() << "cjpeg/djpeg missing";
    TempDir dir;
    std::string jpeg = CJpeg(dir, "-quality 70");
    size_t scan;
    std::string tables = jpeg.substr(0, 2), image = jpeg.substr(0, 2);
    for (auto& [code, bytes] : Segments(jpeg, scan)) (code == 0xDB || code == 0xC4 ? tables : image) += bytes;
    tables += "\xFF\xD9";
    image += jpeg.substr(scan);
    ReadResult full, split, alone;
    ReadJpeg(jpeg, full);
    auto tablesStream = MemoryOf(tables);
    ReadJpeg(image, split, {}, tablesStream.get());
    EXPECT_FALSE(split.Aborting);
    EXPECT_EQ(test::MeanDifference(full.Bitmap, split.Bitmap), 0);
    ReadJpeg(image, alone);
    EXPECT_TRUE(alone.Aborting);

    // The RAW services read a tables-only datastream without requiring an image.
    auto stream = MemoryOf(tables);
    TRDJpegDecompressor d = RDJpegNewDecompress();
    TRDJpegErrorManager* errors = RDJpegNewErrorManager(d);
    RDJpegCreateDecompress(d);
    RDJpegSetStreamSource(d, stream.get());
    EXPECT_EQ(RDJpegReadHeader(d, false), JPEG_HEADER_TABLES_ONLY);
    RDJpegDestroyDecompress(d);
    RDJpegFreeStreamSource(d);
    RDJpegDisposeDecompress(d);
    RDJpegDisposeErrorManager(errors);
}

TEST(JpegReader, DamagedFilesFailWithoutCrashing) {
    auto image = PatternBitmap(64, 48);
    TIOParamsVals params{nullptr};
    params.JPEG_PROGRESSIVE = false;
    std::string jpeg = WriteJpeg(*image, params);

    // Cut in the scan: a warning, the rows still come, no flag.
    ReadResult truncated;
    ReadJpeg(jpeg.substr(0, jpeg.size() * 2 / 3), truncated);
    EXPECT_FALSE(truncated.Aborting);
    EXPECT_GT(truncated.Params.JPEG_WARNINGTOT, 0);
    // The warning's own code, not that of a trace message after it.
    EXPECT_EQ(truncated.Params.JPEG_WARNINGCODE, JWRN_HIT_MARKER);
    EXPECT_EQ(truncated.Rows, 48);

    // Cut in the header: the flag.
    ReadResult header;
    ReadJpeg(jpeg.substr(0, 100), header);
    EXPECT_TRUE(header.Aborting);

    params.JPEG_PROGRESSIVE = true;
    std::string progressive = WriteJpeg(*image, params);

    // A progressive header claiming 65000 x 65000 pixels: refused, not tens of gigabytes.
    size_t scan;
    std::string huge = progressive;
    for (auto& [code, bytes] : Segments(progressive, scan)) {
        if (code != 0xC2) continue;
        size_t at = progressive.find(bytes);
        huge[at + 5] = huge[at + 7] = char(0xFD);
        huge[at + 6] = huge[at + 8] = char(0xE8);
    }
    ReadResult claimed;
    ReadJpeg(huge, claimed);
    EXPECT_TRUE(claimed.Aborting);
    EXPECT_TRUE(claimed.Bitmap.IsEmpty());
    for (const std::string* source : {&jpeg, &progressive}) {
        for (size_t cut = 0; cut < source->size(); cut += 37) {
            ReadResult r;
            ReadJpeg(source->substr(0, cut), r);
        }
        for (size_t bit = 0; bit < source->size() * 8; bit += 13) {
            std::string damaged = *source;
            damaged[bit / 8] = char(damaged[bit / 8] ^ (1 << (bit % 8)));
            ReadResult r;
            ReadJpeg(damaged, r);
            if (r.Aborting) continue;
            EXPECT_EQ(r.Bitmap.GetHeight(), r.Params.HEIGHT);
        }
    }
}

TEST(JpegReader, OnlyTheFirstScansOwnBytesPayForItsBlocks) {
    // A progressive 64 x 48 picture said to be 2000 x 2000, with zeros before
    // its end marker: more than enough bytes for the first scan's blocks, but
    // none of them in it (a copy of 22000 x 22000 with 300 KB of zeros cost
    // 2.8 GB). Without the floor, so that a small picture tries the rule.
    test::bombs::DataFloorScope noFloor(0);
    auto image = PatternBitmap(64, 48);
    TIOParamsVals params{nullptr};
    params.JPEG_PROGRESSIVE = true;
    const std::string real = WriteJpeg(*image, params);
    size_t scan = 0;
    std::string patched = real;
    for (auto& [code, bytes] : Segments(real, scan)) {
        if (code != 0xC2) continue;
        const size_t at = real.find(bytes);
        patched[at + 5] = patched[at + 7] = char(2000 >> 8);
        patched[at + 6] = patched[at + 8] = char(2000 & 0xFF);
    }
    patched.insert(patched.size() - 2, std::string(2000 * 2000 * 3 / 64 / 8, '\0'));
    struct Case {
        const char* Name;
        std::string File;
        const char* Reason; // nullptr: loads
    } cases[] = {
        {"the picture as written", real, nullptr},
        {"said to be 2000 x 2000, zeros before the end", patched, "image larger than its data can fill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ReadResult r;
        ReadJpeg(c.File, r);
        EXPECT_EQ(r.Aborting, c.Reason != nullptr);
        EXPECT_STREQ(r.Reason, c.Reason);
        EXPECT_EQ(r.Bitmap.GetWidth(), c.Reason ? 0 : 64);
    }
}

// The scans a legal grey progression of Scans scans gives each coefficient
// (the DC first): each in a band of its own, its bits sent over one scan or
// more (successive approximation: the first at Al = n - 1, then a bit a
// scan), the scans past 64 spread over the coefficients, at most 11 each.
std::vector<int> ScansPerCoefficient(int Scans) {
    std::vector<int> levels(64, 1);
    for (int left = Scans - 64, k = 0; left > 0; k = (k + 1) % 64)
        if (levels[size_t(k)] < 11) ++levels[size_t(k)], --left;
    return levels;
}

// The scan script of those coefficients, as cjpeg reads it.
std::string ScanScript(const std::vector<int>& Coefficients, const std::vector<int>& Levels) {
    std::string script;
    for (int k : Coefficients) {
        const int al = Levels[size_t(k)] - 1;
        script += "0: " + std::to_string(k) + " " + std::to_string(k) + " 0 " + std::to_string(al) + ";\n";
        for (int a = al; a > 0; --a)
            script += "0: " + std::to_string(k) + " " + std::to_string(k) + " " + std::to_string(a) + " " +
                      std::to_string(a - 1) + ";\n";
    }
    return script;
}

// A legal grey progression of Scans scans of the pattern picture, made by
// cjpeg. A script holds at most 100 scans, so a longer one is made in runs,
// each of the DC and a group of AC coefficients, and spliced: the first run
// whole, then the AC scans of the others, each after its own table.
std::string CJpegProgression(TempDir& Dir, int Width, int Height, int Scans) {
    WriteFile(Dir / "in.ppm", test::ToPpm(*PatternBitmap(Width, Height)));
    const std::vector<int> levels = ScansPerCoefficient(Scans);
    std::vector<std::vector<int>> runs{{0}};
    int count = levels[0];
    for (int k = 1; k < 64; ++k) {
        if (count + levels[size_t(k)] > 100) runs.push_back({0}), count = levels[0];
        runs.back().push_back(k);
        count += levels[size_t(k)];
    }
    std::string out;
    for (size_t r = 0; r < runs.size(); ++r) {
        WriteFile(Dir / "scans.txt", ScanScript(runs[r], levels));
        const test::CommandResult made = RunCommand("/usr/bin/cjpeg -grayscale -scans " +
                                                    ShellQuote(Dir / "scans.txt") + " " + ShellQuote(Dir / "in.ppm"));
        EXPECT_EQ(made.ExitCode, 0);
        const std::string& jpeg = made.Output;
        if (r == 0) {
            out = jpeg.substr(0, jpeg.size() - 2); // all but the end of image
            continue;
        }
        std::string tables;
        for (size_t p = 2; p + 4 <= jpeg.size() && uint8_t(jpeg[p]) == 0xFF;) {
            const int code = uint8_t(jpeg[p + 1]);
            if (code == 0xD9) break;
            size_t end = p + 2 + size_t(uint8_t(jpeg[p + 2]) << 8 | uint8_t(jpeg[p + 3]));
            if (code == 0xDA) {
                const bool ac = uint8_t(jpeg[p + 7]) > 0; // Ss of the one component's scan
                while (end + 1 < jpeg.size() &&
                       !(uint8_t(jpeg[end]) == 0xFF && jpeg[end + 1] != 0 && (uint8_t(jpeg[end + 1]) & 0xF8) != 0xD0))
                    ++end;
                if (ac) out += tables + jpeg.substr(p, end - p);
                tables.clear();
            } else if (code == 0xC4) {
                tables += jpeg.substr(p, end - p);
            } else {
                tables.clear();
            }
            p = end;
        }
    }
    return out + "\xFF\xD9";
}

// The scans a grey datastream holds, as djpeg counts them.
int DjpegScans(TempDir& Dir, const std::string& Jpeg) {
    WriteFile(Dir / "count.jpg", Jpeg);
    const std::string trace =
        RunCommand("/usr/bin/djpeg -verbose -outfile /dev/null " + ShellQuote(Dir / "count.jpg") + " 2>&1").Output;
    int scans = 0;
    for (size_t at = trace.find("Start Of Scan"); at != std::string::npos; at = trace.find("Start Of Scan", at + 1))
        ++scans;
    return scans;
}

TEST(JpegReader, LegalProgressionsOfAnyLengthLoadAsDjpegDecodesThem) {
    // Each scan passes over every block of its component: the meter counts
    // those passes, and no count of scans is refused for itself. A grey
    // progression has at most 64 x 11 scans.
    if (!std::filesystem::exists("/usr/bin/cjpeg") || !std::filesystem::exists("/usr/bin/djpeg"))
        GTEST_SKIP() << "/usr/bin/cjpeg or /usr/bin/djpeg missing: the progressions are made and judged by them";
    TempDir dir;
    struct Case {
        int Scans, Width, Height;
    } cases[] = {{65, 96, 64}, {300, 480, 320}, {704, 203, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Scans);
        const std::string jpeg = CJpegProgression(dir, c.Width, c.Height, c.Scans);
        ASSERT_EQ(DjpegScans(dir, jpeg), c.Scans);
        ReadResult r;
        int64_t paid = 0;
        {
            TRDLoadScope load;
            RDLoadInput(int64_t(jpeg.size()));
            ReadJpeg(jpeg, r);
            paid = RDLoadWorkOf(TRDLoadWork::ScanBlock);
        }
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        EXPECT_EQ(MaxDifference(r.Bitmap, DJpeg(dir, jpeg, "")), 0);
        const int64_t blocks = int64_t((c.Width + 7) / 8) * ((c.Height + 7) / 8);
        EXPECT_EQ(paid, c.Scans * blocks * RDLoadPrice(TRDLoadWork::ScanBlock));
    }
}

TEST(JpegReader, LegalScansArePaidByTheMeterAndRepeatedOnesRefusedAtOnce) {
    // A legal progression of any length over a small picture loads: 64 blocks a scan.
    for (int scans : {1, 63, 64, test::bombs::kMostLegalAcScans}) {
        SCOPED_TRACE(scans);
        const test::bombs::Bytes file = test::bombs::JpegOfScans(64, scans);
        ReadResult r;
        {
            TRDLoadScope load;
            RDLoadInput(int64_t(file.size()));
            ReadJpeg(std::string(file.begin(), file.end()), r);
        }
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        ASSERT_EQ(r.Bitmap.GetWidth(), 64);
        EXPECT_EQ(r.Bitmap.GetPixelRGB(63, 63), (TRGB{128, 128, 128}));
    }
    // A scan that codes again what an earlier one coded is refused before any
    // scan is decoded: two of them over a small picture, or forty thousand
    // over 2000 x 2000 in 600 KB, a few bytes each.
    const test::bombs::Bytes twice = test::bombs::JpegOfScans(64, 2, true);
    const test::bombs::Bytes many = test::bombs::JpegOfEmptyScans(2000, 40000);
    EXPECT_LT(many.size(), size_t(700) << 10);
    for (const test::bombs::Bytes* bytes : {&twice, &many}) {
        ReadResult r;
        {
            TRDLoadScope load;
            RDLoadInput(int64_t(bytes->size()));
            ReadJpeg(std::string(bytes->begin(), bytes->end()), r);
            EXPECT_EQ(RDLoadWorkOf(TRDLoadWork::ScanBlock), 0) << "no scan was decoded";
        }
        EXPECT_TRUE(r.Aborting);
        ASSERT_NE(r.Reason, nullptr);
        EXPECT_STREQ(r.Reason, "JPEG scans code again what earlier scans coded");
    }
    // One such scan is a legal file, and decodes as djpeg would: a flat grey.
    const test::bombs::Bytes one = test::bombs::JpegOfEmptyScans(2000, 1);
    ReadResult g;
    ReadJpeg(std::string(one.begin(), one.end()), g);
    ASSERT_FALSE(g.Aborting) << (g.Reason ? g.Reason : "");
    EXPECT_EQ(g.Bitmap.GetPixelRGB(1999, 1999), (TRGB{128, 128, 128}));
}

// ---- Writing

TEST(JpegWriter, RoundTripsAndDjpegAgrees) {
    // djpeg converts CMYK by the plain arithmetic, knowing no press profile.
    test::ScopedValue<bool> arithmetic(RDUseDefaultCMYKProfile, false);
    if (!HaveTools()) GTEST_SKIP() << "cjpeg/djpeg missing";
    TempDir dir;
    auto image = PatternBitmap(120, 90);
    struct Case {
        uint8_t ColourSpace;
        int Quality;
        bool Progressive;
        uint8_t Subsampling;
        double MeanLimit;
    } cases[] = {
        {2, 50, false, 0, 8}, {2, 90, false, 1, 6}, {2, 100, true, 2, 1.5}, {0, 95, false, 0, 2},
        {1, 90, true, 0, 60}, {3, 95, false, 0, 4}, {4, 95, false, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.ColourSpace) * 1000 + c.Quality);
        TIOParamsVals params{nullptr};
        params.JPEG_COLORSPACE = c.ColourSpace;
        params.JPEG_QUALITY = c.Quality;
        params.JPEG_PROGRESSIVE = c.Progressive;
        params.JPEG_CROMASUBSAMPLING = c.Subsampling;
        params.JPEG_OPTIMALHUFFMAN = c.Quality == 90;
        bool aborting = true;
        std::string jpeg = WriteJpeg(*image, params, &aborting);
        EXPECT_FALSE(aborting);
        ReadResult r;
        ReadJpeg(jpeg, r);
        EXPECT_FALSE(r.Aborting);
        EXPECT_EQ(r.Params.JPEG_COLORSPACE, c.ColourSpace);
        EXPECT_EQ(r.Params.JPEG_PROGRESSIVE, c.Progressive);
        EXPECT_LT(test::MeanDifference(r.Bitmap, *image), c.MeanLimit);
        EXPECT_LE(MaxDifference(r.Bitmap, DJpeg(dir, jpeg, "")), c.ColourSpace >= 3 ? 1 : 0);
    }
}

TEST(JpegWriter, OtherPixelFormatsAreWrittenAs24Bit) {
    TRDBitmap grey(33, 21, rd8g);
    for (int y = 0; y < 21; ++y) std::memset(grey.GetScanline(y), y * 12, 33);
    TIOParamsVals params{nullptr};
    params.JPEG_QUALITY = 100;
    std::string jpeg = WriteJpeg(grey, params);
    ReadResult r;
    ReadJpeg(jpeg, r);
    ASSERT_FALSE(r.Aborting);
    EXPECT_NEAR(r.Bitmap.GetScanline(10)[3 * 5], 120, 2);

    TRDBitmap empty;
    bool aborting = false;
    EXPECT_TRUE(WriteJpeg(empty, params, &aborting).empty());
    EXPECT_TRUE(aborting);
}

TEST(JpegWriter, HeaderDensityAndMarkerOrder) {
    auto image = PatternBitmap(16, 16);
    TIOParamsVals params{nullptr};
    params.DPIX = 0;
    params.DPIY = 150;
    AddMarker(params, 0xE1, {'h', 't', 't', 'p', ':', '/', '/'});
    AddMarker(params, 0xEE, {'A', 'd', 'o', 'b', 'e', 0, 0, 0, 0, 0, 0, 0});
    AddMarker(params, 0xE1, {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    std::string jpeg = WriteJpeg(*image, params);
    EXPECT_EQ(uint8_t(jpeg[14]) << 8 | uint8_t(jpeg[15]), 300);
    EXPECT_EQ(uint8_t(jpeg[16]) << 8 | uint8_t(jpeg[17]), 150);
    size_t scan;
    std::vector<int> codes;
    auto segments = Segments(jpeg, scan);
    for (auto& s : segments) codes.push_back(s.first);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0xEE), 0); // not written for YCbCr
    auto firstApp1 = std::find(codes.begin(), codes.end(), 0xE1);
    ASSERT_NE(firstApp1, codes.end());
    EXPECT_EQ(segments[size_t(firstApp1 - codes.begin())].second.substr(4, 4), "Exif");
}

TEST(JpegWriter, ToolsReadOurFiles) {
    // djpeg converts CMYK by the plain arithmetic, knowing no press profile.
    test::ScopedValue<bool> arithmetic(RDUseDefaultCMYKProfile, false);
    if (!HaveTools() || !HaveProgram("exiftool")) GTEST_SKIP() << "tools missing";
    TempDir dir;
    auto image = PatternBitmap(64, 40);
    TIOParamsVals params{nullptr};
    params.DPIX = params.DPIY = 240;
    params.JPEG_COLORSPACE = 3;
    std::string xmp = "http://ns.adobe.com/xap/1.0/";
    xmp += '\0';
    xmp += "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
           "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
           "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>image/jpeg</dc:format>"
           "</rdf:Description></rdf:RDF></x:xmpmeta>";
    AddMarker(params, 0xE1, std::vector<uint8_t>(xmp.begin(), xmp.end()));
    AddMarker(params, 0xFE, {'t', 'e', 's', 's'});
    WriteFile(dir / "ours.jpg", WriteJpeg(*image, params));
    auto info = RunCommand("exiftool -s -JFIF:all -Adobe:all -Comment -XMP:Format -ColorComponents " +
                           ShellQuote(dir / "ours.jpg"));
    EXPECT_NE(info.Output.find("XResolution                     : 240"), std::string::npos) << info.Output;
    EXPECT_NE(info.Output.find("ColorComponents                 : 4"), std::string::npos) << info.Output;
    EXPECT_NE(info.Output.find("ColorTransform"), std::string::npos) << info.Output;
    EXPECT_NE(info.Output.find("Comment                         : tess"), std::string::npos) << info.Output;
    EXPECT_NE(info.Output.find("Format                          : image/jpeg"), std::string::npos) << info.Output;

    ReadResult back;
    ReadJpeg(ReadFile(dir / "ours.jpg"), back);
    EXPECT_NE(back.Params.XMP_INFO.find("<dc:format>image/jpeg"), std::string::npos);
    EXPECT_LE(MaxDifference(back.Bitmap, DJpeg(dir, ReadFile(dir / "ours.jpg"), "")), 1);
}

TEST(JpegWriter, ShortWriteRaisesTheFlag) {
    auto image = PatternBitmap(400, 300);
    TIOParamsVals params{nullptr};
    params.JPEG_QUALITY = 100;
    test::TShortStream out(1000);
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    int reports = 0, last = -1;
    progress.ProgressProc = [&](TObject*, int p) {
        ++reports;
        EXPECT_GT(p, last);
        last = p;
    };
    RDWriteJPEGStream(&out, image.get(), params, progress);
    EXPECT_TRUE(aborting);
    EXPECT_LT(progress.RowCounter, 300);
    EXPECT_GT(reports, 0);
}

// ---- The RAW decoder's services

struct SwappedSource {
    std::string Data;
    size_t Position = 0;
    std::string Chunk;
    bool Throw = false;
};

int SwappingFill(jpeg_decompress_struct* Decompressor) {
    auto* s = static_cast<SwappedSource*>(Decompressor->client_data);
    if (s->Throw) throw std::runtime_error("reader gone");
    s->Chunk = s->Data.substr(s->Position, 4096);
    s->Position += s->Chunk.size();
    if (s->Chunk.empty()) s->Chunk = "\xFF\xD9";
    for (size_t i = 0; i + 1 < s->Chunk.size(); i += 2) std::swap(s->Chunk[i], s->Chunk[i + 1]);
    RDJpegSetSourceBuffer(Decompressor, s->Chunk.data(), s->Chunk.size());
    return 1;
}

TEST(JpegRawServices, DecodeThroughAByteSwappingReader) {
    auto image = PatternBitmap(50, 30);
    TIOParamsVals params{nullptr};
    params.JPEG_QUALITY = 95;
    std::string jpeg = WriteJpeg(*image, params);
    ReadResult reference;
    ReadJpeg(jpeg, reference);

    SwappedSource source;
    source.Data = jpeg;
    if (source.Data.size() % 2) source.Data += '\0';
    for (size_t i = 0; i + 1 < source.Data.size(); i += 2) std::swap(source.Data[i], source.Data[i + 1]);

    TMemoryStream unused;
    TRDJpegDecompressor d = RDJpegNewDecompress();
    TRDJpegErrorManager* errors = RDJpegNewErrorManager(d);
    RDJpegCreateDecompress(d);
    d->client_data = &source;
    RDJpegSetStreamSource(d, &unused);
    RDJpegSetFillInputBuffer(d, SwappingFill);
    RDJpegReadHeader(d, true);
    ASSERT_TRUE(RDJpegStartDecompress(d));
    EXPECT_EQ(RDJpegOutputWidth(d), 50);
    EXPECT_EQ(RDJpegOutputHeight(d), 30);
    EXPECT_EQ(RDJpegOutputComponents(d), 3);
    uint8_t** rows = RDJpegAllocSampleArray(d, JPOOL_IMAGE, 3 * 50, 1);
    int worst = 0;
    while (RDJpegOutputScanline(d) < RDJpegOutputHeight(d)) {
        int y = RDJpegOutputScanline(d);
        ASSERT_EQ(RDJpegReadScanlines(d, rows, 1), 1);
        const uint8_t* expected = reference.Bitmap.GetScanline(y);
        for (int i = 0; i < 3 * 50; ++i) worst = std::max(worst, std::abs(rows[0][i] - expected[i]));
    }
    EXPECT_EQ(worst, 0);
    EXPECT_TRUE(RDJpegFinishDecompress(d));
    RDJpegDestroyDecompress(d);
    RDJpegFreeStreamSource(d);
    RDJpegDisposeDecompress(d);
    RDJpegDisposeErrorManager(errors);

    // An exception of the refill routine comes out as itself.
    source.Throw = true;
    d = RDJpegNewDecompress();
    errors = RDJpegNewErrorManager(d);
    RDJpegCreateDecompress(d);
    d->client_data = &source;
    RDJpegSetStreamSource(d, &unused);
    RDJpegSetFillInputBuffer(d, SwappingFill);
    EXPECT_THROW(RDJpegReadHeader(d, true), std::runtime_error);
    RDJpegDestroyDecompress(d);
    RDJpegFreeStreamSource(d);
    RDJpegDisposeDecompress(d);
    RDJpegDisposeErrorManager(errors);

    // Without an error manager there is nothing to report through.
    d = RDJpegNewDecompress();
    EXPECT_THROW(RDJpegCreateDecompress(d), ERDJpegException);
    RDJpegDisposeDecompress(d);
}

} // namespace
} // namespace tess

namespace tess {
namespace {

TEST(JpegReader, IptcAndXmpComeFromTheirMarkers) {
    auto image = PatternBitmap(24, 16);
    TIOParamsVals params{nullptr};
    TRDIPTCInfoList iptc;
    iptc.AddRecord(2, 120, "a caption", 9);
    iptc.AddRecord(2, 25, "tess", 4);
    std::vector<uint8_t> block;
    iptc.SaveToStandardBuffer(block, true);
    AddMarker(params, 0xED, {'n', 'o', 't', ' ', 'i', 'p', 't', 'c'}); // skipped: not a block
    AddMarker(params, 0xED, block);
    std::string xmp = std::string("http://ns.adobe.com/xap/1.0/") + '\0' +
                      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF/></x:xmpmeta>";
    AddMarker(params, 0xE1, std::vector<uint8_t>(xmp.begin(), xmp.end()));
    std::string jpeg = WriteJpeg(*image, params);

    ReadResult r;
    ReadJpeg(jpeg, r);
    EXPECT_FALSE(r.Aborting);
    ASSERT_EQ(r.Params.IPTC_List->Count(), 2);
    const auto& caption = r.Params.IPTC_List->GetRecord(0);
    EXPECT_EQ(caption.DataSet, 120);
    EXPECT_EQ(std::string(caption.Data.begin(), caption.Data.end()), "a caption");
    EXPECT_EQ(r.Params.XMP_INFO.rfind("<x:xmpmeta", 0), 0u) << r.Params.XMP_INFO;
    EXPECT_NE(r.Params.XMP_INFO.find("</x:xmpmeta>"), std::string::npos);

    // Without metadata reading nothing is parsed.
    ReadResult plain;
    ReadJpeg(jpeg, plain, ReadOptions{.ReadMetadata = false});
    EXPECT_EQ(plain.Params.IPTC_List->Count(), 0);
    EXPECT_TRUE(plain.Params.XMP_INFO.empty());
}

} // namespace
} // namespace tess
