#include "imaging/core/annotations.h"
#include "imaging/core/bitmap.h"
#include "imaging/core/dicomtags.h"
#include "imaging/core/icc.h"
#include "imaging/core/iptc.h"
#include "imaging/core/markers.h"
#include "imaging/core/tiffdirectory.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/core/utils.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/paramkeys.h"
#include "imaging/iocomponent/iostartup.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/datetime.h"

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <regex>
#include <set>

namespace tess {
namespace {

class ParamsTest : public ::testing::Test {
protected:
    void SetUp() override { RDInitialize(); }
    void TearDown() override { RDFinalize(); }
    std::wstring Get(TIOParamsVals& p, const std::wstring& Key) { return p.GetProperty(Key); }
};

TEST_F(ParamsTest, KeyTableHasEveryNameOnceAndUpperCase) {
    auto names = RDIOParamKeyNames();
    EXPECT_EQ(names.size(), 238u);
    std::set<std::string> unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), names.size());
    for (const auto& n : names)
        for (char c : n) EXPECT_FALSE(c >= 'a' && c <= 'z') << n;
    int readOnly = 0;
    for (const auto& n : names) readOnly += RDIOParamKeyIsReadOnly(n);
    EXPECT_EQ(readOnly, 7);
}

TEST_F(ParamsTest, DefaultsReadAsText) {
    TIOParamsVals p(nullptr);
    struct Case {
        const wchar_t* Key;
        const wchar_t* Text;
    };
    const Case cases[] = {
        {L"jpeg_quality", L"80"},
        {L"JPEG_QUALITY\t", L"80"},
        {L"JPEG_QUALITY\r\n", L"80"},
        {L" JPEG_QUALITY", L"INVALID PROPERTY"},
        {L"NO_SUCH_KEY", L"INVALID PROPERTY"},
        {L"EXIF_DIGITALZOOMRATIO", L"-1"},
        {L"TGA_GAMMA", L"2.2"},
        {L"RAW_GAMMA", L"0.6"},
        {L"FILETYPESTR", L""},
        {L"SAMPLESPERPIXEL", L"3"},
        {L"PNG_COMPRESSION", L"5"},
        {L"GIF_VERSION", L"GIF89a"},
        {L"PS_TITLE", L"No Title"},
        {L"TIFF_SUBINDEX", L"-1"},
        {L"RAW_QUICKINTERPOLATE", L"1"},
        {L"PSD_REPLACELAYERS", L"1"},
        {L"ICO_BACKGROUND", L"255,255,255"},
        {L"HDP_IMAGEQUALITY", L"0.9"},
        {L"EXIF_XPRATING", L"-1"},
        {L"WIDTH", L"0"},
        {L"DPIX", L"0"},
        {L"EXIF_XRESOLUTION", L"0"},
        {L"COLORMAPITEM3", L"0,0,0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Get(p, c.Key), c.Text) << std::wstring(c.Key);
}

TEST_F(ParamsTest, WrittenTextsConvertByType) {
    TIOParamsVals p(nullptr);
    struct Case {
        const wchar_t* Key;
        const wchar_t* Write;
        const wchar_t* Read;
    };
    const Case cases[] = {
        {L"GIF_TRANSPCOLOR", L"255, 128", L"255,128,0"},
        {L"GIF_BACKGROUND", L"1,2,3,4", L"1,2,3"},
        {L"PNG_BACKGROUND", L"x,300", L"0,44,0"},
        {L"J2000_RATE", L"0,5", L"0.5"},
        {L"TGA_GAMMA", L"2.5", L"2.5"},
        {L"TGA_ASPECTRATIO", L"abc", L"0"},
        {L"HDP_IMAGEQUALITY", L"abc", L"0.9"},
        {L"EXIF_FNUMBER", L"1e20", L"1E20"},
        {L"GIF_INTERLACED", L"yes", L"0"},
        {L"GIF_INTERLACED", L"true", L"1"},
        {L"GIF_TRANSPARENT", L"t", L"1"},
        {L"TIFF_COMPRESSION", L"261", L"5"},
        {L"WIDTH", L"abc", L"1"},
        {L"JPEG_QUALITY", L"abc", L"0"},
        {L"SAMPLESPERPIXEL", L"", L"8"},
        {L"PNG_COMPRESSION", L"?", L"1"},
        {L"TIFF_GETTILE", L"1.5", L"-1"},
        {L"JPEG_QUALITY", L"-7", L"-7"},
        {L"EXIF_MAKE", L"Ma\tker", L"Maker"},
        {L"EXIF_XPTITLE", L"\u00e9t\u00e9", L"\u00e9t\u00e9"},
        {L"TGA_DATE", L"2024-02-29", L"2024-02-29"},
        {L"TGA_DATE", L"not a date", L"2024-02-29"},
        {L"EXIF_ISOSPEEDRATINGS1", L"400", L"400"},
    };
    for (const auto& c : cases) {
        p.SetProperty(c.Key, c.Write);
        EXPECT_EQ(Get(p, c.Key), c.Read) << std::wstring(c.Key) << L" <- " << c.Write;
    }
    EXPECT_EQ(p.EXIF_ISOSpeedRatings[1], 400);
    EXPECT_EQ(p.PNG_BACKGROUND.G, 44);
}

TEST_F(ParamsTest, ReadOnlyKeysIgnoreWrites) {
    TIOParamsVals p(nullptr);
    p.FILENAME = L"a.tif";
    p.FILETYPE = 1;
    for (const wchar_t* key : {L"FILENAME", L"FILETYPE", L"COLORMAPCOUNT", L"TIFF_IMAGECOUNT", L"GIF_IMAGECOUNT",
                               L"PSD_HASPREMULTIPLIEDALPHA", L"FILETYPESTR"})
        p.SetProperty(key, L"7");
    EXPECT_EQ(p.FILENAME, L"a.tif");
    EXPECT_EQ(p.FILETYPE, 1);
    EXPECT_EQ(p.COLORMAPCOUNT, 0);
    EXPECT_EQ(p.TIFF_IMAGECOUNT, 0);
    EXPECT_FALSE(p.PSD_HASPREMULTIPLIEDALPHA);
    p.SetProperty(L"NO_SUCH_KEY", L"1"); // ignored without a report
}

TEST_F(ParamsTest, KeysKeepTheRecordsInvariants) {
    TIOParamsVals p(nullptr);
    p.SetProperty(L"EXIF_XRESOLUTION", L"72.9");
    EXPECT_EQ(Get(p, L"DPIX"), L"72");
    EXPECT_EQ(Get(p, L"EXIF_XRESOLUTION"), L"72.9");
    p.SetProperty(L"DPIY", L"150");
    EXPECT_EQ(p.EXIF_YRESOLUTION, 150.0);

    p.SetProperty(L"GIF_IMAGEINDEX", L"3");
    for (const wchar_t* key : {L"IMAGEINDEX", L"TIFF_IMAGEINDEX", L"DCX_IMAGEINDEX", L"GIF_IMAGEINDEX",
                               L"ICO_IMAGEINDEX", L"CUR_IMAGEINDEX"})
        EXPECT_EQ(Get(p, key), L"3") << key;

    p.SetProperty(L"TIFF_ORIENTATION", L"6");
    EXPECT_EQ(Get(p, L"EXIF_ORIENTATION"), L"6");
    p.SetProperty(L"IMAGECOUNT", L"4");
    EXPECT_EQ(p.GIF_IMAGECOUNT, 4);
    EXPECT_EQ(p.AVI_FrameCount, 4);
    p.SetProperty(L"MEDIAFILE_FRAMECOUNT", L"9");
    EXPECT_EQ(p.IMAGECOUNT, 4);

    p.SetProperty(L"JPEG_GETEXIFTHUMBNAIL", L"1");
    EXPECT_TRUE(p.GETTHUMBNAIL);
    EXPECT_FALSE(p.RAW_GETEXIFTHUMBNAIL);
    p.SetProperty(L"GETTHUMBNAIL", L"0");
    EXPECT_FALSE(p.JPEG_GETEXIFTHUMBNAIL);
    p.SetProperty(L"ENABLEADJUSTORIENTATION", L"1");
    EXPECT_TRUE(p.TIFF_ENABLEADJUSTORIENTATION && p.JPEG_ENABLEADJUSTORIENTATION);

    p.SetProperty(L"ORIGINALWIDTH", L"1234");
    EXPECT_EQ(Get(p, L"JPEG_ORIGINALWIDTH"), L"1234");
}

TEST_F(ParamsTest, ColorMapKeysStayInsideTheMap) {
    TIOParamsVals p(nullptr);
    p.ColorMap.assign(2, TRGB{});
    p.COLORMAPCOUNT = 2;
    p.SetProperty(L"COLORMAPITEM1", L"10,20,30");
    EXPECT_EQ(Get(p, L"COLORMAPITEM1"), L"10,20,30");
    EXPECT_EQ(p.ColorMap[1].R, 10);
    p.SetProperty(L"COLORMAPITEM2", L"1,1,1");
    p.SetProperty(L"COLORMAPITEM-1", L"1,1,1");
    EXPECT_EQ(Get(p, L"COLORMAPITEM2"), L"0,0,0");
    EXPECT_EQ(p.ColorMap.size(), 2u);
}

TEST_F(ParamsTest, OwnerGivesSizeAndResolution) {
    TRododUzIO io(nullptr);
    io.GetRDBitmap()->Allocate(640, 480, rd24RGB);
    io.Params->ResetToDefaults();
    EXPECT_EQ(io.Params->WIDTH, 640);
    EXPECT_EQ(io.Params->HEIGHT, 480);
    EXPECT_EQ(io.Params->DPIX, 300);
    EXPECT_EQ(io.Params->DPIY, 300);
    EXPECT_EQ(io.Params->EXIF_XRESOLUTION, 0.0);
    TIOParamsVals lone(nullptr);
    EXPECT_EQ(lone.WIDTH, 0);
    EXPECT_EQ(lone.DPIX, 0);
}

// Resolutions from files and key texts can be anything a double holds.
TEST_F(ParamsTest, ResolutionsOutsideTheIntegerRangeGiveBoundedDots) {
    const struct {
        double Value;
        int32_t Dots;
    } rows[] = {{72.9, 72}, {std::nan(""), 0}, {HUGE_VAL, 0}, {1e20, INT32_MAX}, {-1e20, INT32_MIN}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Value);
        TIOParamsVals p(nullptr);
        p.SetEXIF_XResolution(row.Value);
        p.SetEXIF_YResolution(row.Value);
        EXPECT_EQ(p.DPIX, row.Dots);
        EXPECT_EQ(p.DPIY, row.Dots);
    }
}

TEST_F(ParamsTest, AssignCopiesThroughTheSetters) {
    TIOParamsVals src(nullptr), dst(nullptr);
    src.TIFF_IMAGEINDEX = 3; // the indexes disagree; the last (cursor) one wins
    src.CUR_IMAGEINDEX = 0;
    src.SetEXIF_XResolution(72.9);
    src.JPEG_QUALITY = 55;
    src.JPEG_WARNINGTOT = 4;
    src.MEDIAFILE_FRAMECOUNT = 8;
    src.GIF_CommentList = {"a", "b"};
    src.ColorMap = {TRGB{1, 2, 3}};
    src.COLORMAPCOUNT = 1;
    src.TIFF_ORIENTATION = 6;
    src.EXIF_ORIENTATION = 1;
    const uint8_t app0[] = {1, 2};
    src.JPEG_MarkerList->AddMarker(0xE0, app0, 2);
    const uint8_t profile[] = {9};
    src.GetEmbeddedICCProfile()->LoadFromBuffer(profile, 1);

    dst.GetTargetICCProfile();
    dst.GetImagingAnnot();
    dst.EXIF_Thumbnail = std::make_unique<TRDBitmap>(4, 4, rd24RGB);
    dst.JPEG_WARNINGTOT = 1;
    dst.MEDIAFILE_FRAMECOUNT = 2;
    dst.Assign(&src);

    for (int32_t v : {dst.IMAGEINDEX, dst.TIFF_IMAGEINDEX, dst.GIF_IMAGEINDEX, dst.DCX_IMAGEINDEX, dst.ICO_IMAGEINDEX,
                      dst.CUR_IMAGEINDEX})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(dst.DPIX, 72);
    EXPECT_EQ(dst.EXIF_XRESOLUTION, 72.9);
    EXPECT_EQ(dst.JPEG_QUALITY, 55);
    EXPECT_EQ(dst.JPEG_WARNINGTOT, 1); // not copied
    EXPECT_EQ(dst.MEDIAFILE_FRAMECOUNT, 2);
    EXPECT_EQ(dst.GIF_CommentList.size(), 2u);
    ASSERT_EQ(dst.ColorMap.size(), 1u);
    EXPECT_EQ(dst.ColorMap[0].G, 2);
    EXPECT_EQ(dst.EXIF_ORIENTATION, 6);
    EXPECT_EQ(dst.JPEG_MarkerList->Count(), 1);
    ASSERT_TRUE(dst.EmbeddedICC);
    EXPECT_EQ(dst.EmbeddedICC->GetRaw(), std::vector<uint8_t>{9});
    EXPECT_FALSE(dst.TargetICC);          // the source has none
    EXPECT_FALSE(dst.ImagingAnnotations); // likewise
    ASSERT_TRUE(dst.EXIF_Thumbnail);      // a source without one keeps the own
    EXPECT_EQ(dst.EXIF_Thumbnail->GetWidth(), 4);

    TIOParamsVals empty(nullptr);
    dst.Assign(&empty);
    EXPECT_TRUE(dst.ColorMap.empty());
    EXPECT_FALSE(dst.EmbeddedICC);
}

TEST_F(ParamsTest, ClearEXIFDeletesOnlyTheFirstEXIFBlock) {
    TIOParamsVals p(nullptr);
    std::vector<uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0, 1};
    std::vector<uint8_t> xmp = {'h', 't', 't', 'p', ':'};
    p.JPEG_MarkerList->AddMarker(0xE1, xmp.data(), int(xmp.size()));
    p.JPEG_MarkerList->AddMarker(0xE1, exif.data(), int(exif.size()));
    p.JPEG_MarkerList->AddMarker(0xE1, exif.data(), int(exif.size()));
    p.EXIF_MAKE = "x";
    p.EXIF_Thumbnail = std::make_unique<TRDBitmap>(2, 2, rd24RGB);
    p.ClearEXIF();
    ASSERT_EQ(p.JPEG_MarkerList->Count(), 2);
    auto payload = [&](int i) {
        const uint8_t* d = p.JPEG_MarkerList->MarkerData(i);
        return std::vector<uint8_t>(d, d + p.JPEG_MarkerList->MarkerLength(i));
    };
    EXPECT_EQ(payload(0), xmp);
    EXPECT_EQ(payload(1), exif);
    EXPECT_TRUE(p.EXIF_MAKE.empty());
    EXPECT_FALSE(p.EXIF_Thumbnail);
    EXPECT_EQ(p.EXIF_DIGITALZOOMRATIO, -1);
}

TEST_F(ParamsTest, MetadataObjectsAreCopiedOwnedAndEmptied) {
    TIOParamsVals src(nullptr), dst(nullptr);
    const uint8_t note[] = {1, 0, 0x01, 0x01, 3, 0, 1, 0, 0, 0, 0x80, 0x02, 0, 0}; // one entry: 257 = 640
    src.EXIF_MakerNote->Data.WriteBuffer(note, sizeof note);
    src.EXIF_MakerNote->Update();
    src.IPTC_List->AddRecord(2, 120, "caption", 7);
    src.DICOM_TagList->AddTag(0x0010, 0x0010, "PN", {'A', 'B', 0}, 2);
    src.GetImagingAnnot()->Objects.push_back(std::make_unique<TRDImagingObject>());
    const uint8_t old[] = {1, 0, 0x00, 0x01, 3, 0, 1, 0, 0, 0, 7, 0, 0, 0};
    dst.EXIF_MakerNote->Data.WriteBuffer(old, sizeof old);
    dst.EXIF_MakerNote->Update();

    dst.Assign(&src);
    // The maker note is copied whole and parsed again; nothing of the old one stays.
    ASSERT_EQ(dst.EXIF_MakerNote->Reader.EntryCount, 1);
    EXPECT_EQ(RDTIFFGetInteger(dst.EXIF_MakerNote->Reader, 257, -1), 640);
    EXPECT_EQ(RDTIFFGetInteger(dst.EXIF_MakerNote->Reader, 256, -1), -1);
    ASSERT_EQ(dst.IPTC_List->Count(), 1);
    EXPECT_EQ(dst.IPTC_List->GetRecord(0).DataSet, 120);
    ASSERT_EQ(dst.DICOM_TagList->Count(), 1);
    EXPECT_EQ(dst.DICOM_TagList->GetTag(0).Group, 0x0010);
    ASSERT_TRUE(dst.ImagingAnnotations);
    EXPECT_EQ(dst.ImagingAnnotations->Count(), 1);
    EXPECT_EQ(dst.ImagingAnnotations->Parent, &dst); // a copy belongs to its own record
    EXPECT_EQ(src.GetImagingAnnot()->Parent, &src);

    // Lists stay and are emptied; the maker note goes with the EXIF group.
    dst.ClearEXIF();
    EXPECT_EQ(dst.EXIF_MakerNote->Reader.EntryCount, 0);
    EXPECT_EQ(dst.EXIF_MakerNote->Data.GetSize(), 0);
    EXPECT_EQ(dst.IPTC_List->Count(), 1);
    dst.GetTargetICCProfile();
    dst.GetFallbackICCProfile();
    dst.ResetToDefaults();
    EXPECT_EQ(dst.IPTC_List->Count(), 0);
    EXPECT_EQ(dst.DICOM_TagList->Count(), 0);
    EXPECT_FALSE(dst.ImagingAnnotations);
    EXPECT_FALSE(dst.TargetICC);
    EXPECT_FALSE(dst.FallbackICC);

    // The target profile starts as the system's sRGB where colour management exists.
    EXPECT_EQ(dst.GetTargetICCProfile()->IsValid(), RDICCAvailable());
    EXPECT_EQ(dst.GetTargetICCProfile()->GetRawLength(), 0);
}

TEST_F(ParamsTest, ClearMetadataKeepsOptions) {
    TIOParamsVals p(nullptr);
    p.JPEG_QUALITY = 50;
    p.TIFF_COMPRESSION = 5;
    p.SetImageIndex(2);
    p.TIFF_PAGENAME = "page";
    p.XMP_INFO = "<x/>";
    p.GetEmbeddedICCProfile();
    p.ClearMetadata();
    EXPECT_EQ(p.JPEG_QUALITY, 50);
    EXPECT_EQ(p.TIFF_COMPRESSION, 5);
    EXPECT_EQ(p.IMAGEINDEX, 2);
    EXPECT_TRUE(p.TIFF_PAGENAME.empty());
    EXPECT_TRUE(p.XMP_INFO.empty());
    EXPECT_FALSE(p.EmbeddedICC);
}

TEST_F(ParamsTest, FileTypeDescription) {
    TIOParamsVals p(nullptr);
    p.FILETYPE = 3;
    EXPECT_EQ(p.GetProperty(L"FILETYPESTR"), L"JPEG Bitmap (JPG) YCbCr");
    p.FILETYPE = 1;
    p.TIFF_COMPRESSION = 5;
    EXPECT_EQ(p.GetFileTypeDescription(), L"TIFF Bitmap (TIF) LZW");
    p.TIFF_COMPRESSION = 11;
    EXPECT_EQ(p.GetFileTypeDescription(), L"TIFF Bitmap (TIF)");
    p.FILETYPE = 20;
    p.RAW_CAMERA = "Cam";
    EXPECT_EQ(p.GetFileTypeDescription(), L"Camera RAW (CRW) (Cam)");
    p.FILETYPE = 21;
    EXPECT_EQ(p.GetFileTypeDescription(), L"Raw Bitmap ()");
    p.FILETYPE = 9999;
    EXPECT_EQ(p.GetFileTypeDescription(), L"");
}

TEST(ParamsText, RealAndDateForms) {
    EXPECT_EQ(RDFloatToStrDot(1.0), "1");
    EXPECT_EQ(RDFloatToStrDot(2.2), "2.2");
    EXPECT_EQ(RDFloatToStrDot(0.000001), "1E-6");
    double v = 0;
    EXPECT_EQ(RDStrToFloatDef("2,5", -1), 2.5);
    EXPECT_EQ(RDStrToFloatDef("0x10", -1), -1);
    EXPECT_EQ(RDStrToFloatDef("nan", -1), -1);
    EXPECT_EQ(RDIODateToText(2), "1900-01-01");
    EXPECT_TRUE(RDIOTextToDate("1900-01-01", v));
    EXPECT_EQ(v, 2);
    EXPECT_FALSE(RDIOTextToDate("2023-02-29", v));
    EXPECT_TRUE(RDIOTextToDate(" 2024-02-29 ", v));
    EXPECT_EQ(RDIODateToText(v), "2024-02-29");
    EXPECT_EQ(RDIODateToText(v + 0.75), "2024-02-29"); // the time of day is not part of it
    EXPECT_FALSE(RDIOTextToDate("0-01-01", v));
    EXPECT_FALSE(RDIOTextToDate("2024-13-01", v));
    EXPECT_FALSE(RDIOTextToDate("2024-01-01x", v));
}

TEST(ParamsText, DebugLogLinesCarryTheirTime) {
    test::TempDir dir;
    const std::string date = ShortDateFormat, time = ShortTimeFormat;
    ShortDateFormat = "dd/mm/yyyy";
    ShortTimeFormat = "hh:nn";
    RDDebugLogFileName = dir / "io.log";
    RDDebugLog("first");
    RDDebugLog("second");
    RDDebugLogFileName.clear();
    RDDebugLog("nowhere");
    ShortDateFormat = date;
    ShortTimeFormat = time;
    const std::string log = test::ReadFile(dir / "io.log");
    const std::regex line(R"(\d\d/\d\d/\d{4} \d\d:\d\d : first\n\d\d/\d\d/\d{4} \d\d:\d\d : second\n)");
    EXPECT_TRUE(std::regex_match(log, line)) << log;
}

} // namespace
} // namespace tess
