#include "imaging/io/paramkeys.h"

#include "imaging/core/constanttext.h"
#include "imaging/core/utils.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/datetime.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>

namespace tess {

namespace {

using F = TIOParamsFields;
using P = TIOParamsVals;

enum class TKind : uint8_t { Int, Byte, Bool, Color, Real, Date, Text, Wide, ISO, FileTypeStr };

// The setters a key may go through. A row names its setter by one of these
// enumerators, an index into the tables below, rather than by member function
// pointer, so the key table holds no address to fix up at load.
enum class SI : uint8_t {
    None,
    SetDpiX,
    SetDpiY,
    SetImageIndex,
    SetImageCount,
    SetTIFF_Orientation,
    SetEXIF_Orientation
};
constexpr void (P::*kIntSetters[])(int32_t) = {
    nullptr,
    &P::SetDpiX,
    &P::SetDpiY,
    &P::SetImageIndex,
    &P::SetImageCount,
    &P::SetTIFF_Orientation,
    &P::SetEXIF_Orientation,
};
enum class SB : uint8_t {
    None,
    SetEnableAdjustOrientation,
    SetJPEG_GetExifThumbnail,
    SetRAW_GetExifThumbnail,
    SetGetThumbnail
};
constexpr void (P::*kBoolSetters[])(bool) = {
    nullptr,
    &P::SetEnableAdjustOrientation,
    &P::SetJPEG_GetExifThumbnail,
    &P::SetRAW_GetExifThumbnail,
    &P::SetGetThumbnail,
};
enum class SR : uint8_t { None, SetEXIF_XResolution, SetEXIF_YResolution };
constexpr void (P::*kRealSetters[])(double) = {nullptr, &P::SetEXIF_XResolution, &P::SetEXIF_YResolution};
static_assert(std::size(kIntSetters) == size_t(SI::SetEXIF_Orientation) + 1 &&
                  std::size(kBoolSetters) == size_t(SB::SetGetThumbnail) + 1 &&
                  std::size(kRealSetters) == size_t(SR::SetEXIF_YResolution) + 1,
              "one setter per enumerator, in its order");

struct TKeyDef {
    TRDFixedText<32> Name;
    TKind Kind;
    bool ReadOnly = false;
    double ParseDefault = 0; // stored when a written text is not a number
    int32_t F::*I = nullptr;
    uint8_t F::*B = nullptr;
    bool F::*Bo = nullptr;
    TRGB F::*C = nullptr;
    double F::*R = nullptr;
    std::string F::*T = nullptr;
    std::wstring F::*W = nullptr;
    int Index = 0; // element of an array field
    // Setters that keep the record's invariants, by their index in the tables
    // above; 0 stores into the field.
    uint8_t SetI = 0;
    uint8_t SetBo = 0;
    uint8_t SetR = 0;
};

consteval TKeyDef Int(const char* n, int32_t F::*m, double def = 0) {
    TKeyDef k{n, TKind::Int};
    k.I = m;
    k.ParseDefault = def;
    return k;
}
consteval TKeyDef IntRO(const char* n, int32_t F::*m) {
    TKeyDef k = Int(n, m);
    k.ReadOnly = true;
    return k;
}
consteval TKeyDef IntSet(const char* n, int32_t F::*m, SI s, double def = 0) {
    TKeyDef k = Int(n, m, def);
    k.SetI = uint8_t(s);
    return k;
}
consteval TKeyDef Byte(const char* n, uint8_t F::*m, double def = 0) {
    TKeyDef k{n, TKind::Byte};
    k.B = m;
    k.ParseDefault = def;
    return k;
}
consteval TKeyDef Bool(const char* n, bool F::*m) {
    TKeyDef k{n, TKind::Bool};
    k.Bo = m;
    return k;
}
consteval TKeyDef BoolRO(const char* n, bool F::*m) {
    TKeyDef k = Bool(n, m);
    k.ReadOnly = true;
    return k;
}
consteval TKeyDef BoolSet(const char* n, bool F::*m, SB s) {
    TKeyDef k = Bool(n, m);
    k.SetBo = uint8_t(s);
    return k;
}
consteval TKeyDef Color(const char* n, TRGB F::*m) {
    TKeyDef k{n, TKind::Color};
    k.C = m;
    return k;
}
consteval TKeyDef Real(const char* n, double F::*m, double def = 0) {
    TKeyDef k{n, TKind::Real};
    k.R = m;
    k.ParseDefault = def;
    return k;
}
consteval TKeyDef RealSet(const char* n, double F::*m, SR s) {
    TKeyDef k = Real(n, m);
    k.SetR = uint8_t(s);
    return k;
}
consteval TKeyDef Text(const char* n, std::string F::*m) {
    TKeyDef k{n, TKind::Text};
    k.T = m;
    return k;
}
consteval TKeyDef Wide(const char* n, std::wstring F::*m, bool ro = false) {
    TKeyDef k{n, TKind::Wide};
    k.W = m;
    k.ReadOnly = ro;
    return k;
}
consteval TKeyDef Date(const char* n, double F::*m) {
    TKeyDef k{n, TKind::Date};
    k.R = m;
    return k;
}
consteval TKeyDef ISO(const char* n, int i) {
    TKeyDef k{n, TKind::ISO};
    k.Index = i;
    return k;
}
consteval TKeyDef FileTypeStr() {
    TKeyDef k{"FILETYPESTR", TKind::FileTypeStr};
    k.ReadOnly = true;
    return k;
}
consteval TKeyDef ColorMapItem() { return {"COLORMAPITEM", TKind::Color}; }

constexpr auto kKeys = std::to_array<TKeyDef>({
    // Wide texts.
    Wide("FILENAME", &F::FILENAME, true),
    Wide("EXIF_XPTITLE", &F::EXIF_XPTITLE),
    Wide("EXIF_XPCOMMENT", &F::EXIF_XPCOMMENT),
    Wide("EXIF_XPAUTHOR", &F::EXIF_XPAUTHOR),
    Wide("EXIF_XPKEYWORDS", &F::EXIF_XPKEYWORDS),
    Wide("EXIF_XPSUBJECT", &F::EXIF_XPSUBJECT),
    // Texts.
    Text("TIFF_DOCUMENTNAME", &F::TIFF_DOCUMENTNAME),
    Text("TIFF_IMAGEDESCRIPTION", &F::TIFF_IMAGEDESCRIPTION),
    Text("TIFF_PAGENAME", &F::TIFF_PAGENAME),
    Text("GIF_VERSION", &F::GIF_VERSION),
    Text("TGA_DESCRIPTOR", &F::TGA_DESCRIPTOR),
    Text("TGA_AUTHOR", &F::TGA_AUTHOR),
    Text("TGA_IMAGENAME", &F::TGA_IMAGENAME),
    Text("PS_TITLE", &F::PS_TITLE),
    Text("PDF_TITLE", &F::PDF_TITLE),
    Text("PDF_AUTHOR", &F::PDF_AUTHOR),
    Text("PDF_SUBJECT", &F::PDF_SUBJECT),
    Text("PDF_KEYWORDS", &F::PDF_KEYWORDS),
    Text("PDF_CREATOR", &F::PDF_CREATOR),
    Text("PDF_PRODUCER", &F::PDF_PRODUCER),
    Text("EXIF_IMAGEDESCRIPTION", &F::EXIF_IMAGEDESCRIPTION),
    Text("EXIF_MAKE", &F::EXIF_MAKE),
    Text("EXIF_MODEL", &F::EXIF_MODEL),
    Text("EXIF_SOFTWARE", &F::EXIF_SOFTWARE),
    Text("EXIF_DATETIME", &F::EXIF_DATETIME),
    Text("EXIF_COPYRIGHT", &F::EXIF_COPYRIGHT),
    Text("EXIF_EXIFVERSION", &F::EXIF_EXIFVERSION),
    Text("EXIF_DATETIMEORIGINAL", &F::EXIF_DATETIMEORIGINAL),
    Text("EXIF_DATETIMEDIGITIZED", &F::EXIF_DATETIMEDIGITIZED),
    Text("EXIF_SUBSECTIME", &F::EXIF_SUBSECTIME),
    Text("EXIF_SUBSECTIMEORIGINAL", &F::EXIF_SUBSECTIMEORIGINAL),
    Text("EXIF_SUBSECTIMEDIGITIZED", &F::EXIF_SUBSECTIMEDIGITIZED),
    Text("EXIF_FLASHPIXVERSION", &F::EXIF_FLASHPIXVERSION),
    Text("EXIF_RELATEDSOUNDFILE", &F::EXIF_RELATEDSOUNDFILE),
    Text("EXIF_USERCOMMENT", &F::EXIF_USERCOMMENT),
    Text("EXIF_USERCOMMENTCODE", &F::EXIF_USERCOMMENTCODE),
    Text("EXIF_IMAGEUNIQUEID", &F::EXIF_IMAGEUNIQUEID),
    Text("EXIF_ARTIST", &F::EXIF_ARTIST),
    Text("EXIF_GPSVERSIONID", &F::EXIF_GPSVERSIONID),
    Text("EXIF_GPSLATITUDEREF", &F::EXIF_GPSLATITUDEREF),
    Text("EXIF_GPSLONGITUDEREF", &F::EXIF_GPSLONGITUDEREF),
    Text("EXIF_GPSALTITUDEREF", &F::EXIF_GPSALTITUDEREF),
    Text("EXIF_GPSSATELLITES", &F::EXIF_GPSSATELLITES),
    Text("EXIF_GPSSTATUS", &F::EXIF_GPSSTATUS),
    Text("EXIF_GPSMEASUREMODE", &F::EXIF_GPSMEASUREMODE),
    Text("EXIF_GPSSPEEDREF", &F::EXIF_GPSSPEEDREF),
    Text("EXIF_GPSTRACKREF", &F::EXIF_GPSTRACKREF),
    Text("EXIF_GPSIMGDIRECTIONREF", &F::EXIF_GPSIMGDIRECTIONREF),
    Text("EXIF_GPSMAPDATUM", &F::EXIF_GPSMAPDATUM),
    Text("EXIF_GPSDESTLATITUDEREF", &F::EXIF_GPSDESTLATITUDEREF),
    Text("EXIF_GPSDESTLONGITUDEREF", &F::EXIF_GPSDESTLONGITUDEREF),
    Text("EXIF_GPSDESTBEARINGREF", &F::EXIF_GPSDESTBEARINGREF),
    Text("EXIF_GPSDESTDISTANCEREF", &F::EXIF_GPSDESTDISTANCEREF),
    Text("EXIF_GPSDATESTAMP", &F::EXIF_GPSDATESTAMP),
    Text("RAW_CAMERA", &F::RAW_CAMERA),
    Text("RAW_EXTRAPARAMS", &F::RAW_EXTRAPARAMS),
    Text("XMP_INFO", &F::XMP_INFO),
    FileTypeStr(),
    // Integers.
    IntRO("FILETYPE", &F::FILETYPE),
    Int("BITSPERSAMPLE", &F::BITSPERSAMPLE, 8),
    Int("SAMPLESPERPIXEL", &F::SAMPLESPERPIXEL, 8),
    Int("WIDTH", &F::WIDTH, 1),
    Int("HEIGHT", &F::HEIGHT, 1),
    IntSet("DPIX", &F::DPIX, SI::SetDpiX, 1),
    IntSet("DPIY", &F::DPIY, SI::SetDpiY, 1),
    IntRO("COLORMAPCOUNT", &F::COLORMAPCOUNT),
    IntSet("TIFF_IMAGEINDEX", &F::TIFF_IMAGEINDEX, SI::SetImageIndex),
    Int("TIFF_SUBINDEX", &F::TIFF_SUBINDEX),
    IntRO("TIFF_IMAGECOUNT", &F::TIFF_IMAGECOUNT),
    Int("TIFF_JPEGQUALITY", &F::TIFF_JPEGQUALITY),
    Int("TIFF_ZIPCOMPRESSION", &F::TIFF_ZIPCOMPRESSION),
    Int("TIFF_PLANARCONF", &F::TIFF_PLANARCONF),
    Int("TIFF_XPOS", &F::TIFF_XPOS),
    Int("TIFF_YPOS", &F::TIFF_YPOS),
    Int("TIFF_GETTILE", &F::TIFF_GETTILE, -1),
    Int("TIFF_PAGENUMBER", &F::TIFF_PAGENUMBER),
    Int("TIFF_PAGECOUNT", &F::TIFF_PAGECOUNT),
    Int("TIFF_FILLORDER", &F::TIFF_FILLORDER, 1),
    IntSet("TIFF_ORIENTATION", &F::TIFF_ORIENTATION, SI::SetTIFF_Orientation, 1),
    IntSet("DCX_IMAGEINDEX", &F::DCX_IMAGEINDEX, SI::SetImageIndex),
    IntSet("GIF_IMAGEINDEX", &F::GIF_IMAGEINDEX, SI::SetImageIndex),
    IntRO("GIF_IMAGECOUNT", &F::GIF_IMAGECOUNT),
    Int("GIF_XPOS", &F::GIF_XPOS),
    Int("GIF_YPOS", &F::GIF_YPOS),
    Int("GIF_DELAYTIME", &F::GIF_DELAYTIME),
    Int("GIF_WINWIDTH", &F::GIF_WINWIDTH),
    Int("GIF_WINHEIGHT", &F::GIF_WINHEIGHT),
    Int("GIF_RATIO", &F::GIF_RATIO),
    Int("JPEG_QUALITY", &F::JPEG_QUALITY),
    Int("JPEG_SMOOTH", &F::JPEG_SMOOTH),
    Int("JPEG_SCALE_USED", &F::JPEG_SCALE_USED),
    Int("JPEG_WARNINGTOT", &F::JPEG_WARNINGTOT),
    Int("JPEG_WARNINGCODE", &F::JPEG_WARNINGCODE),
    Int("JPEG_ORIGINALWIDTH", &F::ORIGINALWIDTH),
    Int("JPEG_ORIGINALHEIGHT", &F::ORIGINALHEIGHT),
    Int("ORIGINALWIDTH", &F::ORIGINALWIDTH),
    Int("ORIGINALHEIGHT", &F::ORIGINALHEIGHT),
    Int("PCX_VERSION", &F::PCX_VERSION),
    Int("BMPRAW_ROWALIGN", &F::BMPRAW_ROWALIGN, 8),
    Int("BMPRAW_HEADERSIZE", &F::BMPRAW_HEADERSIZE),
    IntSet("ICO_IMAGEINDEX", &F::ICO_IMAGEINDEX, SI::SetImageIndex),
    IntSet("CUR_IMAGEINDEX", &F::CUR_IMAGEINDEX, SI::SetImageIndex),
    Int("CUR_XHOTSPOT", &F::CUR_XHOTSPOT),
    Int("CUR_YHOTSPOT", &F::CUR_YHOTSPOT),
    Int("PNG_COMPRESSION", &F::PNG_COMPRESSION, 1),
    Int("TGA_XPOS", &F::TGA_XPOS),
    Int("TGA_YPOS", &F::TGA_YPOS),
    Int("PS_PAPERWIDTH", &F::PS_PAPERWIDTH, 595),
    Int("PS_PAPERHEIGHT", &F::PS_PAPERHEIGHT, 842),
    Int("PDF_PAPERWIDTH", &F::PDF_PAPERWIDTH, 595),
    Int("PDF_PAPERHEIGHT", &F::PDF_PAPERHEIGHT, 842),
    IntSet("EXIF_ORIENTATION", &F::EXIF_ORIENTATION, SI::SetEXIF_Orientation),
    Int("EXIF_RESOLUTIONUNIT", &F::EXIF_RESOLUTIONUNIT),
    Int("EXIF_EXPOSUREPROGRAM", &F::EXIF_EXPOSUREPROGRAM),
    Int("EXIF_METERINGMODE", &F::EXIF_METERINGMODE),
    Int("EXIF_LIGHTSOURCE", &F::EXIF_LIGHTSOURCE),
    Int("EXIF_FLASH", &F::EXIF_FLASH),
    Int("EXIF_COLORSPACE", &F::EXIF_COLORSPACE),
    Int("EXIF_EXIFIMAGEWIDTH", &F::EXIF_EXIFIMAGEWIDTH),
    Int("EXIF_EXIFIMAGEHEIGHT", &F::EXIF_EXIFIMAGEHEIGHT),
    Int("EXIF_FOCALPLANERESOLUTIONUNIT", &F::EXIF_FOCALPLANERESOLUTIONUNIT),
    Int("EXIF_SENSINGMETHOD", &F::EXIF_SENSINGMETHOD),
    Int("EXIF_FILESOURCE", &F::EXIF_FILESOURCE),
    Int("EXIF_SCENETYPE", &F::EXIF_SCENETYPE),
    Int("EXIF_EXPOSUREMODE", &F::EXIF_EXPOSUREMODE),
    Int("EXIF_WHITEBALANCE", &F::EXIF_WHITEBALANCE),
    Int("EXIF_FOCALLENGTHIN35MMFILM", &F::EXIF_FOCALLENGTHIN35MMFILM),
    Int("EXIF_SCENECAPTURETYPE", &F::EXIF_SCENECAPTURETYPE),
    Int("EXIF_GAINCONTROL", &F::EXIF_GAINCONTROL),
    Int("EXIF_CONTRAST", &F::EXIF_CONTRAST),
    Int("EXIF_SATURATION", &F::EXIF_SATURATION),
    Int("EXIF_SHARPNESS", &F::EXIF_SHARPNESS),
    Int("EXIF_SUBJECTDISTANCERANGE", &F::EXIF_SUBJECTDISTANCERANGE),
    ISO("EXIF_ISOSPEEDRATINGS0", 0),
    ISO("EXIF_ISOSPEEDRATINGS1", 1),
    Int("EXIF_XPRATING", &F::EXIF_XPRATING, -1),
    Int("MEDIAFILE_FRAMECOUNT", &F::MEDIAFILE_FRAMECOUNT),
    Int("MEDIAFILE_FRAMEDELAYTIME", &F::MEDIAFILE_FRAMEDELAYTIME),
    IntSet("IMAGEINDEX", &F::IMAGEINDEX, SI::SetImageIndex),
    IntSet("IMAGECOUNT", &F::IMAGECOUNT, SI::SetImageCount),
    // Bytes.
    Byte("TIFF_COMPRESSION", &F::TIFF_COMPRESSION),
    Byte("TIFF_PHOTOMETINTEPRET", &F::TIFF_PHOTOMETINTEPRET),
    Byte("TIFF_JPEGCOLORSPACE", &F::TIFF_JPEGCOLORSPACE),
    Byte("TIFF_BYTEORDER", &F::TIFF_BYTEORDER, 1),
    Byte("JPEG_COLORSPACE", &F::JPEG_COLORSPACE),
    Byte("JPEG_DCTMETHOD", &F::JPEG_DCTMETHOD),
    Byte("JPEG_SCALE", &F::JPEG_SCALE),
    Byte("JPEG_CROMASUBSAMPLING", &F::JPEG_CROMASUBSAMPLING, 1),
    Byte("PCX_COMPRESSION", &F::PCX_COMPRESSION),
    Byte("BMP_VERSION", &F::BMP_VERSION),
    Byte("BMP_COMPRESSION", &F::BMP_COMPRESSION),
    Byte("BMPRAW_CHANNELORDER", &F::BMPRAW_CHANNELORDER),
    Byte("BMPRAW_PLANES", &F::BMPRAW_PLANES),
    Byte("PNG_FILTER", &F::PNG_FILTER),
    Byte("J2000_COLORSPACE", &F::J2000_COLORSPACE),
    Byte("J2000_SCALABLEBY", &F::J2000_SCALABLEBY),
    Byte("PS_COMPRESSION", &F::PS_COMPRESSION),
    Byte("PDF_COMPRESSION", &F::PDF_COMPRESSION),
    // Booleans.
    Bool("ISNATIVEPIXELFORMAT", &F::ISNATIVEPIXELFORMAT),
    BoolSet("ENABLEADJUSTORIENTATION", &F::ENABLEADJUSTORIENTATION, SB::SetEnableAdjustOrientation),
    Bool("TIFF_ENABLEADJUSTORIENTATION", &F::TIFF_ENABLEADJUSTORIENTATION),
    Bool("GIF_TRANSPARENT", &F::GIF_TRANSPARENT),
    Bool("GIF_INTERLACED", &F::GIF_INTERLACED),
    Bool("JPEG_OPTIMALHUFFMAN", &F::JPEG_OPTIMALHUFFMAN),
    Bool("JPEG_PROGRESSIVE", &F::JPEG_PROGRESSIVE),
    Bool("JPEG_ENABLEADJUSTORIENTATION", &F::JPEG_ENABLEADJUSTORIENTATION),
    BoolSet("JPEG_GETEXIFTHUMBNAIL", &F::JPEG_GETEXIFTHUMBNAIL, SB::SetJPEG_GetExifThumbnail),
    Bool("BMP_HANDLETRANSPARENCY", &F::BMP_HANDLETRANSPARENCY),
    Bool("PNG_INTERLACED", &F::PNG_INTERLACED),
    Bool("PSD_LOADLAYERS", &F::PSD_LOADLAYERS),
    Bool("PSD_REPLACELAYERS", &F::PSD_REPLACELAYERS),
    BoolRO("PSD_HASPREMULTIPLIEDALPHA", &F::PSD_HASPREMULTIPLIEDALPHA),
    Bool("HDP_LOSSLESS", &F::HDP_LOSSLESS),
    Bool("TGA_COMPRESSED", &F::TGA_COMPRESSED),
    Bool("TGA_GRAYLEVEL", &F::TGA_GRAYLEVEL),
    Bool("EXIF_HASEXIF", &F::EXIF_HASEXIF),
    Bool("RAW_HALFSIZE", &F::RAW_HALFSIZE),
    Bool("RAW_QUICKINTERPOLATE", &F::RAW_QUICKINTERPOLATE),
    Bool("RAW_USEAUTOWB", &F::RAW_USEAUTOWB),
    Bool("RAW_USECAMERAWB", &F::RAW_USECAMERAWB),
    Bool("RAW_FOURCOLORRGB", &F::RAW_FOURCOLORRGB),
    BoolSet("RAW_GETEXIFTHUMBNAIL", &F::RAW_GETEXIFTHUMBNAIL, SB::SetRAW_GetExifThumbnail),
    Bool("RAW_AUTOADJUSTCOLORS", &F::RAW_AUTOADJUSTCOLORS),
    BoolSet("GETTHUMBNAIL", &F::GETTHUMBNAIL, SB::SetGetThumbnail),
    // Colours.
    ColorMapItem(),
    Color("GIF_TRANSPCOLOR", &F::GIF_TRANSPCOLOR),
    Color("GIF_BACKGROUND", &F::GIF_BACKGROUND),
    Color("ICO_BACKGROUND", &F::ICO_BACKGROUND),
    Color("CUR_BACKGROUND", &F::CUR_BACKGROUND),
    Color("PNG_BACKGROUND", &F::PNG_BACKGROUND),
    Color("TGA_BACKGROUND", &F::TGA_BACKGROUND),
    // Reals.
    Real("HDP_IMAGEQUALITY", &F::HDP_IMAGEQUALITY, 0.9),
    Real("TGA_ASPECTRATIO", &F::TGA_ASPECTRATIO),
    Real("TGA_GAMMA", &F::TGA_GAMMA),
    Real("J2000_RATE", &F::J2000_RATE),
    RealSet("EXIF_XRESOLUTION", &F::EXIF_XRESOLUTION, SR::SetEXIF_XResolution),
    RealSet("EXIF_YRESOLUTION", &F::EXIF_YRESOLUTION, SR::SetEXIF_YResolution),
    Real("EXIF_EXPOSURETIME", &F::EXIF_EXPOSURETIME),
    Real("EXIF_FNUMBER", &F::EXIF_FNUMBER),
    Real("EXIF_COMPRESSEDBITSPERPIXEL", &F::EXIF_COMPRESSEDBITSPERPIXEL),
    Real("EXIF_SHUTTERSPEEDVALUE", &F::EXIF_SHUTTERSPEEDVALUE),
    Real("EXIF_APERTUREVALUE", &F::EXIF_APERTUREVALUE),
    Real("EXIF_BRIGHTNESSVALUE", &F::EXIF_BRIGHTNESSVALUE),
    Real("EXIF_EXPOSUREBIASVALUE", &F::EXIF_EXPOSUREBIASVALUE),
    Real("EXIF_MAXAPERTUREVALUE", &F::EXIF_MAXAPERTUREVALUE),
    Real("EXIF_SUBJECTDISTANCE", &F::EXIF_SUBJECTDISTANCE),
    Real("EXIF_FOCALLENGTH", &F::EXIF_FOCALLENGTH),
    Real("EXIF_FOCALPLANEXRESOLUTION", &F::EXIF_FOCALPLANEXRESOLUTION),
    Real("EXIF_FOCALPLANEYRESOLUTION", &F::EXIF_FOCALPLANEYRESOLUTION),
    Real("EXIF_EXPOSUREINDEX", &F::EXIF_EXPOSUREINDEX),
    Real("EXIF_DIGITALZOOMRATIO", &F::EXIF_DIGITALZOOMRATIO),
    Real("EXIF_GPSLATITUDEDEGREES", &F::EXIF_GPSLATITUDEDEGREES),
    Real("EXIF_GPSLATITUDEMINUTES", &F::EXIF_GPSLATITUDEMINUTES),
    Real("EXIF_GPSLATITUDESECONDS", &F::EXIF_GPSLATITUDESECONDS),
    Real("EXIF_GPSLONGITUDEDEGREES", &F::EXIF_GPSLONGITUDEDEGREES),
    Real("EXIF_GPSLONGITUDEMINUTES", &F::EXIF_GPSLONGITUDEMINUTES),
    Real("EXIF_GPSLONGITUDESECONDS", &F::EXIF_GPSLONGITUDESECONDS),
    Real("EXIF_GPSALTITUDE", &F::EXIF_GPSALTITUDE),
    Real("EXIF_GPSTIMESTAMPHOUR", &F::EXIF_GPSTIMESTAMPHOUR),
    Real("EXIF_GPSTIMESTAMPMINUTE", &F::EXIF_GPSTIMESTAMPMINUTE),
    Real("EXIF_GPSTIMESTAMPSECOND", &F::EXIF_GPSTIMESTAMPSECOND),
    Real("EXIF_GPSDOP", &F::EXIF_GPSDOP),
    Real("EXIF_GPSSPEED", &F::EXIF_GPSSPEED),
    Real("EXIF_GPSTRACK", &F::EXIF_GPSTRACK),
    Real("EXIF_GPSIMGDIRECTION", &F::EXIF_GPSIMGDIRECTION),
    Real("EXIF_GPSDESTLATITUDEDEGREES", &F::EXIF_GPSDESTLATITUDEDEGREES),
    Real("EXIF_GPSDESTLATITUDEMINUTES", &F::EXIF_GPSDESTLATITUDEMINUTES),
    Real("EXIF_GPSDESTLATITUDESECONDS", &F::EXIF_GPSDESTLATITUDESECONDS),
    Real("EXIF_GPSDESTLONGITUDEDEGREES", &F::EXIF_GPSDESTLONGITUDEDEGREES),
    Real("EXIF_GPSDESTLONGITUDEMINUTES", &F::EXIF_GPSDESTLONGITUDEMINUTES),
    Real("EXIF_GPSDESTLONGITUDESECONDS", &F::EXIF_GPSDESTLONGITUDESECONDS),
    Real("EXIF_GPSDESTBEARING", &F::EXIF_GPSDESTBEARING),
    Real("EXIF_GPSDESTDISTANCE", &F::EXIF_GPSDESTDISTANCE),
    Real("RAW_GAMMA", &F::RAW_GAMMA),
    Real("RAW_BRIGHT", &F::RAW_BRIGHT),
    Real("RAW_REDSCALE", &F::RAW_REDSCALE),
    Real("RAW_BLUESCALE", &F::RAW_BLUESCALE),
    // Date.
    Date("TGA_DATE", &F::TGA_DATE),
});
static_assert(kKeys.size() == 238, "the key vocabulary has 238 keys");

constexpr std::string_view kColorMapPrefix = "COLORMAPITEM";

// Characters below 32 and 127 go; the rest is kept as it stands.
std::string StripControls(const std::wstring& Text) { return UTF8Encode(RDRemoveControlChars(Text)); }

// A whole decimal number with an optional sign, after leading spaces.
bool TextToInt(const std::string& Text, int32_t& Value) {
    size_t i = 0;
    while (i < Text.size() && Text[i] == ' ') ++i;
    if (i == Text.size()) return false;
    const char* start = Text.c_str() + i;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(start, &end, 10);
    if (end == start || *end != '\0' || errno == ERANGE || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return false;
    // strtoll takes leading white space of any kind and a "+": only spaces and "-" are ours.
    if (!(std::isdigit(static_cast<unsigned char>(*start)) || *start == '-')) return false;
    Value = static_cast<int32_t>(v);
    return true;
}

int32_t TextToIntDef(const std::string& Text, int32_t Default) {
    int32_t v = Default;
    return TextToInt(Text, v) ? v : Default;
}

std::string ColorToText(TRGB c) { return std::to_string(c.R) + "," + std::to_string(c.G) + "," + std::to_string(c.B); }

TRGB TextToColor(const std::string& Text) {
    uint8_t parts[3] = {0, 0, 0};
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        size_t end = Text.find(',', start);
        std::string piece = Text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        parts[i] = static_cast<uint8_t>(TextToIntDef(Trim(piece), 0) & 0xFF);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    TRGB c;
    c.R = parts[0];
    c.G = parts[1];
    c.B = parts[2];
    return c;
}

// "COLORMAPITEM" and any text after it name one colour-map entry.
const TKeyDef* FindKey(const std::string& Name, int& MapIndex) {
    bool mapKey = Name.compare(0, kColorMapPrefix.size(), kColorMapPrefix) == 0;
    if (mapKey) MapIndex = TextToIntDef(Name.substr(kColorMapPrefix.size()), 0);
    for (const TKeyDef& k : kKeys)
        if (mapKey ? kColorMapPrefix == k.Name.View() : Name == k.Name.View()) return &k;
    return nullptr;
}

bool IsColorMapKey(const TKeyDef* k) { return kColorMapPrefix == k->Name.View(); }

} // namespace

std::vector<std::string> RDIOParamKeyNames() {
    std::vector<std::string> names;
    for (const TKeyDef& k : kKeys) names.emplace_back(k.Name.View());
    return names;
}

bool RDIOParamKeyIsReadOnly(const std::string& Key) {
    int index = 0;
    const TKeyDef* k = FindKey(Key, index);
    return k && k->ReadOnly;
}

std::string RDIODateToText(double Date) { return FormatDateTime("yyyy-mm-dd", std::floor(Date)); }

bool RDIOTextToDate(const std::string& Text, double& Date) {
    int y = 0;
    unsigned m = 0, d = 0;
    char tail = 0;
    if (std::sscanf(Trim(Text).c_str(), "%d-%u-%u%c", &y, &m, &d, &tail) != 3) return false;
    // The class library's dates run from year 1 to 9999.
    if (y < 1 || y > 9999 || m > 12 || d > 31) return false;
    return TryEncodeDate(uint16_t(y), uint16_t(m), uint16_t(d), Date);
}

std::wstring TIOParamsVals::GetProperty(const std::wstring& Key) {
    int mapIndex = 0;
    const TKeyDef* k = FindKey(UpperCase(StripControls(Key)), mapIndex);
    if (!k) return L"INVALID PROPERTY";
    std::string text;
    switch (k->Kind) {
    case TKind::Int: text = std::to_string(this->*(k->I)); break;
    case TKind::Byte: text = std::to_string(this->*(k->B)); break;
    case TKind::Bool: text = (this->*(k->Bo)) ? "1" : "0"; break;
    case TKind::Color:
        if (IsColorMapKey(k)) {
            bool inside = mapIndex >= 0 && mapIndex < COLORMAPCOUNT && mapIndex < int(ColorMap.size());
            text = ColorToText(inside ? ColorMap[size_t(mapIndex)] : TRGB{});
        } else {
            text = ColorToText(this->*(k->C));
        }
        break;
    case TKind::Real: text = RDFloatToStrDot(this->*(k->R)); break;
    case TKind::Date: text = RDIODateToText(this->*(k->R)); break;
    case TKind::Text: text = this->*(k->T); break;
    case TKind::Wide: return this->*(k->W);
    case TKind::ISO: text = std::to_string(EXIF_ISOSpeedRatings[k->Index]); break;
    case TKind::FileTypeStr: return GetFileTypeDescription();
    }
    return UTF8Decode(text);
}

void TIOParamsVals::SetProperty(const std::wstring& Key, const std::wstring& Value) {
    int mapIndex = 0;
    const TKeyDef* k = FindKey(UpperCase(StripControls(Key)), mapIndex);
    if (!k || k->ReadOnly) return;
    std::string text = StripControls(Value);
    auto toInt = [&] { return TextToIntDef(text, static_cast<int32_t>(k->ParseDefault)); };
    switch (k->Kind) {
    case TKind::Int:
        if (k->SetI) (this->*kIntSetters[k->SetI])(toInt());
        else this->*(k->I) = toInt();
        break;
    case TKind::Byte: this->*(k->B) = static_cast<uint8_t>(toInt() & 0xFF); break;
    case TKind::Bool: {
        std::string upper = UpperCase(text);
        bool v = upper == "1" || upper == "TRUE" || upper == "T";
        if (k->SetBo) (this->*kBoolSetters[k->SetBo])(v);
        else this->*(k->Bo) = v;
        break;
    }
    case TKind::Color:
        if (IsColorMapKey(k)) {
            // Entries outside the map are left alone.
            if (mapIndex >= 0 && mapIndex < COLORMAPCOUNT && mapIndex < int(ColorMap.size()))
                ColorMap[size_t(mapIndex)] = TextToColor(text);
        } else {
            this->*(k->C) = TextToColor(text);
        }
        break;
    case TKind::Real: {
        double v = RDStrToFloatDef(text, k->ParseDefault);
        if (k->SetR) (this->*kRealSetters[k->SetR])(v);
        else this->*(k->R) = v;
        break;
    }
    case TKind::Date: {
        double d = 0;
        if (RDIOTextToDate(text, d)) this->*(k->R) = d;
        break;
    }
    case TKind::Text: this->*(k->T) = text; break;
    case TKind::Wide: this->*(k->W) = UTF8Decode(text); break;
    case TKind::ISO: EXIF_ISOSpeedRatings[k->Index] = toInt(); break;
    case TKind::FileTypeStr: break;
    }
}

} // namespace tess
