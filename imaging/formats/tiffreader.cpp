#include "imaging/formats/tiffreader.h"

#include "imaging/core/annotations.h"
#include "imaging/core/bitmap.h"
#include "imaging/core/icc.h"
#include "imaging/core/iptc.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/readahead.h"
#include "imaging/core/streams.h"
#include "imaging/core/tiffdirectory.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/formats/exiffields.h"
#include "imaging/formats/jpeg.h"
#include "imaging/formats/jpegglue.h"
#include "imaging/formats/tiffstrips.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/iosettings.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cmath>

namespace tess {

namespace {

using namespace exiffields;

constexpr uint16_t kTIFFVersion = 42, kBigTIFFVersion = 43;
constexpr uint16_t tagSubIFDs = 330, tagExifIFD = 34665, tagGPSIFD = 34853;

// Texts without the terminating zeros an inline value keeps.
std::string Text(const TTIFFDirectoryReader& R, uint16_t Tag) {
    std::string s = RDTIFFGetString(R, Tag);
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

std::string InlineText(const TTIFFDirectoryReader& R, uint16_t Tag) {
    std::string s = RDTIFFGetInlineString(R, Tag);
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

bool Has(const TTIFFDirectoryReader& R, uint16_t Tag) { return RDTIFFFindTag(Tag, R) >= 0; }

// A one-value integer; BYTE and UNDEFINED values are taken as the byte they are
// in both byte orders.
int32_t Integer(const TTIFFDirectoryReader& R, uint16_t Tag, int32_t Default) {
    int i = RDTIFFFindTag(Tag, R);
    if (i < 0) return Default;
    const TTIFFTagEntry& e = R.Entries[size_t(i)];
    if (e.FieldType == rdtUNDEFINED || e.FieldType == rdtBYTE || e.FieldType == rdtSBYTE)
        return int32_t(R.LittleEndian ? e.Value & 0xFF : e.Value >> 24);
    if (e.FieldType == rdtSSHORT) return int16_t(RDTIFFGetInteger(R, Tag, Default));
    return RDTIFFGetInteger(R, Tag, Default);
}

// EXIF directory fields: an absent tag keeps the field's cleared value, so that
// a save writes only what the source had.
constexpr TField<double> kExifRationals[] = {
    {33434, &TIOExifFields::EXIF_EXPOSURETIME},           {33437, &TIOExifFields::EXIF_FNUMBER},
    {37122, &TIOExifFields::EXIF_COMPRESSEDBITSPERPIXEL}, {37377, &TIOExifFields::EXIF_SHUTTERSPEEDVALUE},
    {37378, &TIOExifFields::EXIF_APERTUREVALUE},          {37379, &TIOExifFields::EXIF_BRIGHTNESSVALUE},
    {37380, &TIOExifFields::EXIF_EXPOSUREBIASVALUE},      {37381, &TIOExifFields::EXIF_MAXAPERTUREVALUE},
    {37382, &TIOExifFields::EXIF_SUBJECTDISTANCE},        {37386, &TIOExifFields::EXIF_FOCALLENGTH},
    {41486, &TIOExifFields::EXIF_FOCALPLANEXRESOLUTION},  {41487, &TIOExifFields::EXIF_FOCALPLANEYRESOLUTION},
    {41493, &TIOExifFields::EXIF_EXPOSUREINDEX},          {41988, &TIOExifFields::EXIF_DIGITALZOOMRATIO},
};
constexpr TField<int32_t> kExifIntegers[] = {
    {34850, &TIOExifFields::EXIF_EXPOSUREPROGRAM},  {37383, &TIOExifFields::EXIF_METERINGMODE},
    {37384, &TIOExifFields::EXIF_LIGHTSOURCE},      {37385, &TIOExifFields::EXIF_FLASH},
    {40961, &TIOExifFields::EXIF_COLORSPACE},       {40962, &TIOExifFields::EXIF_EXIFIMAGEWIDTH},
    {40963, &TIOExifFields::EXIF_EXIFIMAGEHEIGHT},  {41488, &TIOExifFields::EXIF_FOCALPLANERESOLUTIONUNIT},
    {41495, &TIOExifFields::EXIF_SENSINGMETHOD},    {41728, &TIOExifFields::EXIF_FILESOURCE},
    {41729, &TIOExifFields::EXIF_SCENETYPE},        {41986, &TIOExifFields::EXIF_EXPOSUREMODE},
    {41987, &TIOExifFields::EXIF_WHITEBALANCE},     {41989, &TIOExifFields::EXIF_FOCALLENGTHIN35MMFILM},
    {41990, &TIOExifFields::EXIF_SCENECAPTURETYPE}, {41991, &TIOExifFields::EXIF_GAINCONTROL},
    {41992, &TIOExifFields::EXIF_CONTRAST},         {41993, &TIOExifFields::EXIF_SATURATION},
    {41994, &TIOExifFields::EXIF_SHARPNESS},        {41996, &TIOExifFields::EXIF_SUBJECTDISTANCERANGE},
};

// A signed rational (SRATIONAL) read as such; RATIONAL as unsigned.
double Rational(const TTIFFDirectoryReader& R, uint16_t Tag, int Index) {
    int i = RDTIFFFindTag(Tag, R);
    if (i < 0) return 0;
    const TTIFFTagEntry& e = R.Entries[size_t(i)];
    if (e.FieldType == rdtRATIONAL) {
        // Numerators above 2^31 are positive in an unsigned rational.
        double v = RDTIFFGetRationalAt(R, Tag, Index);
        return v;
    }
    if (e.FieldType == rdtSRATIONAL) return RDTIFFGetRationalAt(R, Tag, Index);
    return RDTIFFGetInteger(R, Tag, 0);
}

void ReadExifDirectory(const TTIFFDirectoryReader& E, TIOParamsVals& P) {
    for (const auto& f : kExifRationals)
        if (Has(E, f.Tag)) P.*f.Field = Rational(E, f.Tag, 0);
    for (const auto& f : kExifIntegers)
        if (Has(E, f.Tag)) P.*f.Field = Integer(E, f.Tag, 0);
    for (const auto& f : kExifTexts)
        if (Has(E, f.Tag)) P.*f.Field = Text(E, f.Tag);
    if (Has(E, 34855)) {
        P.EXIF_ISOSpeedRatings[0] = RDTIFFGetIntegerAt(E, 34855, 0, 0);
        P.EXIF_ISOSpeedRatings[1] = RDTIFFGetIntegerAt(E, 34855, 1, 0);
    }
    P.EXIF_EXIFVERSION = InlineText(E, 36864);
    P.EXIF_FLASHPIXVERSION = InlineText(E, 40960);
    int32_t length = 0;
    std::vector<uint8_t> comment = RDTIFFGetRawData(E, 37510, length);
    std::string text(comment.begin(), comment.end());
    if (text.size() >= 8) {
        P.EXIF_USERCOMMENTCODE = text.substr(0, 8);
        P.EXIF_USERCOMMENT = text.substr(8);
        while (!P.EXIF_USERCOMMENT.empty() && P.EXIF_USERCOMMENT.back() == '\0') P.EXIF_USERCOMMENT.pop_back();
    } else {
        P.EXIF_USERCOMMENTCODE.clear();
        P.EXIF_USERCOMMENT.clear();
    }
    if (P.EXIF_MakerNote) RDTIFFLoadMakerNote(E, *P.EXIF_MakerNote);
}

void ReadGPSDirectory(const TTIFFDirectoryReader& G, TIOParamsVals& P) {
    if (Has(G, 0)) {
        int32_t length = 0;
        std::vector<uint8_t> id;
        int i = RDTIFFFindTag(0, G);
        const TTIFFTagEntry& e = G.Entries[size_t(i)];
        for (int b = 0; b < 4 && b < e.Count; ++b)
            id.push_back(uint8_t(G.LittleEndian ? e.Value >> (8 * b) : e.Value >> (24 - 8 * b)));
        (void)length;
        P.EXIF_GPSVERSIONID = RDTIFFVersionIDToText(id);
    }
    for (const auto& f : kGPSInlineTexts)
        if (Has(G, f.Tag)) P.*f.Field = InlineText(G, f.Tag);
    for (const auto& f : kGPSTexts)
        if (Has(G, f.Tag)) P.*f.Field = Text(G, f.Tag);
    for (const auto& f : kGPSRationals)
        if (Has(G, f.Tag)) P.*f.Field = Rational(G, f.Tag, 0);
    for (const auto& t : kGPSTriples)
        if (Has(G, t.Tag))
            for (int k = 0; k < 3; ++k) P.*t.Fields[k] = Rational(G, t.Tag, k);
    if (Has(G, 5)) P.EXIF_GPSALTITUDEREF = std::to_string(Integer(G, 5, 0));
}

uint8_t CompressionCode(int Compression, int T4Options) {
    switch (Compression) {
    case 1: return 0;
    case 2: return 1;
    case 3: return (T4Options & 1) ? 3 : 2;
    case 4: return 4;
    case 5: return 5;
    case 6: return 6;
    case 7: return 7;
    case 8: return 10;
    case 32773: return 8;
    case 32946: return 9;
    default: return 11;
    }
}

int32_t RoundHalfEven(double V) { return int32_t(std::nearbyint(V)); }

void ReadDescription(const TTIFFDirectoryReader& R, TTIFFVars& V, TRDProgressRecord& Progress, bool& Ok) {
    V.TileWidth = RDTIFFGetInteger(R, 322, -1);
    V.TileLength = RDTIFFGetInteger(R, 323, -1);
    if (V.GetTile < 0) {
        V.ImageWidth = RDTIFFGetInteger(R, 256, 0);
        V.ImageLength = RDTIFFGetInteger(R, 257, 0);
    } else {
        V.ImageWidth = V.TileWidth;
        V.ImageLength = V.TileLength;
    }
    V.SamplesPerPixel = RDTIFFGetInteger(R, 277, 1);
    V.BitsPerSample = RDTIFFGetIntegerAt(R, 258, 0, 1);
    const int bitsCount = std::min(RDTIFFGetIntegerAt(R, 258, 0, 1) > 0 ? V.SamplesPerPixel : 1, 64);
    for (int i = 1; i < bitsCount && Has(R, 258); ++i)
        if (RDTIFFGetIntegerAt(R, 258, i, V.BitsPerSample) != V.BitsPerSample) {
            Ok = false;
            return RDReaderFail(Progress, "samples of different depths");
        }
    V.RowsPerStrip = RDTIFFGetInteger(R, 278, V.ImageLength);
    if (V.RowsPerStrip <= 0) V.RowsPerStrip = V.ImageLength;
    V.Photometric = uint16_t(RDTIFFGetInteger(R, 262, 2));
    V.PlanarConfig = uint16_t(RDTIFFGetInteger(R, 284, 1));
    V.Orientation = uint16_t(RDTIFFGetInteger(R, 274, 1));
    V.Compression = uint16_t(RDTIFFGetInteger(R, 259, 1));
    RDTIFFGetIntegerArray(R, V.StripOffsets, 273);
    RDTIFFGetIntegerArray(R, V.StripByteCounts, 279);
    RDTIFFGetIntegerArray(R, V.TileOffsets, 324);
    RDTIFFGetIntegerArray(R, V.TileByteCounts, 325);
    std::vector<int32_t> map;
    if (RDTIFFGetIntegerArray(R, map, 320) > 0 && map.size() % 3 == 0) {
        const size_t n = map.size() / 3;
        V.ColorMap.resize(std::min<size_t>(n, 256));
        // Some writers store 8-bit values: no value above 255 means the map is used as it stands.
        const int shift = *std::max_element(map.begin(), map.end()) < 256 ? 0 : 8;
        for (size_t i = 0; i < V.ColorMap.size(); ++i)
            V.ColorMap[i] =
                TRGB{uint8_t(map[2 * n + i] >> shift), uint8_t(map[n + i] >> shift), uint8_t(map[i] >> shift)};
    }
    V.ResolutionUnit = RDTIFFGetInteger(R, 296, 2);
    V.XResolution = RDTIFFGetRational(R, 282);
    V.YResolution = RDTIFFGetRational(R, 283);
    V.Predictor = RDTIFFGetInteger(R, 317, 1);
    int32_t length = 0;
    V.JPEGTables = RDTIFFGetRawData(R, 347, length);
    V.T4Options = RDTIFFGetInteger(R, 292, 0);
    V.FillOrder = RDTIFFGetInteger(R, 266, 1);
    V.XPosition = RDTIFFGetRational(R, 286);
    V.YPosition = RDTIFFGetRational(R, 287);
    V.DocumentName = Text(R, 269);
    V.ImageDescription = Text(R, 270);
    V.PageName = Text(R, 285);
    V.Software = Text(R, 305);
    V.Artist = Text(R, 315);
    V.PageNumber = RDTIFFGetIntegerAt(R, 297, 0, 0);
    V.PageCount = RDTIFFGetIntegerAt(R, 297, 1, 0);
    // The subsampling tag's default is 2 x 2.
    V.YCbCrSubsampling[0] = RDTIFFGetIntegerAt(R, 530, 0, 2);
    V.YCbCrSubsampling[1] = RDTIFFGetIntegerAt(R, 530, 1, 2);
    V.JPEGProc = RDTIFFGetInteger(R, 512, 0);
    V.JPEGInterchangeFormat = RDTIFFGetInteger(R, 513, 0);
    V.JPEGInterchangeFormatLength = RDTIFFGetInteger(R, 514, 0);
    RDTIFFGetIntegerArray(R, V.ExtraSamples, 338);
    // A bilevel image that claims to be RGB is white-is-zero.
    if (V.SamplesPerPixel == 1 && V.BitsPerSample == 1 && V.Compression >= 1 && V.Compression <= 4 &&
        V.Photometric == kPhotoRGB)
        V.Photometric = kPhotoWhiteIsZero;
}

void WriteParams(const TTIFFDirectoryReader& R, const TTIFFDirectoryReader* Exif, const TTIFFDirectoryReader* GPS,
                 const TTIFFVars& V, int32_t PageCount, TIOParamsVals& P) {
    if (P.IPTC_List) RDTIFFReadIPTC(R, *P.IPTC_List);
    RDTIFFReadXMP(R, P.XMP_INFO);
    if (Has(R, 32932)) RDTIFFReadImagingAnnotations(R, *P.GetImagingAnnot());
    if (Has(R, 34675)) RDTIFFReadICCProfile(R, *P.GetEmbeddedICCProfile());
    P.BITSPERSAMPLE = V.BitsPerSample;
    P.SAMPLESPERPIXEL = V.SamplesPerPixel;
    P.WIDTH = P.ORIGINALWIDTH = V.ImageWidth;
    P.HEIGHT = P.ORIGINALHEIGHT = V.ImageLength;
    P.TIFF_BYTEORDER = V.LittleEndian ? 1 : 0;
    P.SetImageCount(PageCount);
    P.SetTIFF_Orientation(V.Orientation);
    P.TIFF_COMPRESSION = CompressionCode(V.Compression, V.T4Options);
    if (V.Photometric <= 6) P.TIFF_PHOTOMETINTEPRET = uint8_t(V.Photometric);
    else if (V.Photometric == kPhotoCIELab) P.TIFF_PHOTOMETINTEPRET = 7;
    P.TIFF_PLANARCONF = V.PlanarConfig;
    P.TIFF_DOCUMENTNAME = V.DocumentName;
    P.TIFF_IMAGEDESCRIPTION = V.ImageDescription;
    P.TIFF_PAGENAME = V.PageName;
    P.TIFF_PAGENUMBER = V.PageNumber;
    P.TIFF_PAGECOUNT = V.PageCount;
    P.TIFF_FILLORDER = V.FillOrder;
    P.EXIF_IMAGEDESCRIPTION = V.ImageDescription;
    P.EXIF_MAKE = Text(R, 271);
    P.EXIF_MODEL = Text(R, 272);
    P.EXIF_DATETIME = Text(R, 306);
    P.EXIF_RESOLUTIONUNIT = V.ResolutionUnit;
    P.EXIF_SOFTWARE = V.Software;
    P.EXIF_ARTIST = V.Artist;
    P.EXIF_XPRATING = Integer(R, 18246, -1);
    P.EXIF_XPTITLE = RDTIFFGetWideString(R, 40091);
    P.EXIF_XPCOMMENT = RDTIFFGetWideString(R, 40092);
    P.EXIF_XPAUTHOR = RDTIFFGetWideString(R, 40093);
    P.EXIF_XPKEYWORDS = RDTIFFGetWideString(R, 40094);
    P.EXIF_XPSUBJECT = RDTIFFGetWideString(R, 40095);
    for (int i = 0; i < 2; ++i) P.EXIF_WhitePoint[i] = RDTIFFGetRationalAt(R, 318, i);
    for (int i = 0; i < 6; ++i) P.EXIF_PrimaryChromaticities[i] = RDTIFFGetRationalAt(R, 319, i);
    for (int i = 0; i < 3; ++i) P.EXIF_YCbCrCoefficients[i] = RDTIFFGetRationalAt(R, 529, i);
    for (int i = 0; i < 6; ++i) P.EXIF_ReferenceBlackWhite[i] = RDTIFFGetRationalAt(R, 532, i);
    P.EXIF_YCbCrPositioning = RDTIFFGetInteger(R, 531, 0);
    P.EXIF_COPYRIGHT = Text(R, 33432);
    if (Exif) ReadExifDirectory(*Exif, P);
    if (GPS) ReadGPSDirectory(*GPS, P);
    P.ColorMap = V.ColorMap;
    P.COLORMAPCOUNT = int32_t(V.ColorMap.size());
    const double f = V.ResolutionUnit == 3 ? 2.54 : 1.0;
    P.SetDpiX(RoundHalfEven(V.XResolution * f));
    P.SetDpiY(RoundHalfEven(V.YResolution * f));
    if (P.DPIX == 0) P.SetDpiX(RDDefaultDPIX);
    if (P.DPIY == 0) P.SetDpiY(RDDefaultDPIY);
    P.EXIF_XRESOLUTION = V.XResolution * f;
    P.EXIF_YRESOLUTION = V.YResolution * f;
    P.TIFF_XPOS = int32_t(V.XPosition * f);
    P.TIFF_YPOS = int32_t(V.YPosition * f);
}

TRDPixelFormat ChoosePixelFormat(const TTIFFVars& V, bool Native) {
    const int b = V.BitsPerSample, s = V.SamplesPerPixel, p = V.Photometric;
    if (b == 1 && s == 1 && p != kPhotoPalette) return rd1g;
    if (!Native || V.Compression == kTIFFJPEG) return rd24RGB;
    if (b == 8 && s == 1 && p == kPhotoPalette) return rd8p;
    if (b == 8 && s == 1 && (p == 0 || p == 1)) return rd8g;
    if (b == 16 && s == 1 && (p == 0 || p == 1)) return rd16g;
    if (b == 8 && s >= 4 && p == kPhotoCMYK) return rdCMYK;
    if (b == 16 && s == 4 && p == kPhotoCMYK) return rdCMYK;
    if (b == 16 && s == 3 && p == kPhotoRGB) return rdRGB48;
    return rd24RGB;
}

bool LoadSubDirectory(const TTIFFDirectoryReader& Main, uint16_t Tag, TTIFFDirectoryReader& Sub) {
    int32_t offset = RDTIFFGetInteger(Main, Tag, 0);
    if (offset <= 0) return false;
    Sub.Stream = Main.Stream;
    Sub.LittleEndian = Main.LittleEndian;
    Sub.BaseOffset = Main.BaseOffset;
    return RDTIFFLoadDirectory(0, offset, Sub);
}

// Appends at most Count bytes from Offset (past the reader's base) to Out;
// the stream's end cuts the copy. Returns the bytes appended.
int64_t AppendBytes(const TTIFFDirectoryReader& R, int64_t Offset, int64_t Count, std::vector<uint8_t>& Out) {
    TStream* s = R.Stream;
    const int64_t start = R.BaseOffset + Offset;
    if (Offset < 0 || start >= s->GetSize()) return 0;
    Count = std::min(Count, s->GetSize() - start);
    if (Count <= 0) return 0;
    const size_t at = Out.size();
    if (!RDLoadMemoryAllowed(int64_t(at) + Count, Count)) return 0;
    Out.resize(at + size_t(Count));
    s->SetPosition(start);
    const int64_t got = std::max<int64_t>(s->Read(Out.data() + at, Count), 0);
    Out.resize(at + size_t(got));
    return got;
}

// Old-style JPEG in strips: each strip decodes on its own behind the shared
// header (and, from the second strip on, the scan header that opens strip 0).
void ReadOldJPEGStrips(const TTIFFDirectoryReader& R, const TTIFFVars& V, TRDBitmap* Bitmap,
                       TRDProgressRecord& Progress) {
    if (V.ImageWidth <= 0 || V.ImageLength <= 0) return RDReaderFail(Progress, "zero image size");
    if (!RDImageSizeAllowed(V.ImageWidth, V.ImageLength)) return RDReaderFail(Progress, "image too large");
    if (!RDTIFFDataCanFill(R, V, true)) return RDReaderFail(Progress, "image larger than its data can fill");
    if (!Bitmap->Allocate(V.ImageWidth, V.ImageLength, rd24RGB)) return RDReaderFail(Progress, "out of memory");
    const int rowsPerStrip = V.RowsPerStrip > 0 ? std::min(V.RowsPerStrip, V.ImageLength) : V.ImageLength;
    const size_t strips = std::min(V.StripOffsets.size(), V.StripByteCounts.size());
    // The scan header that opens strip 0: its marker and a big-endian length.
    // Strip 0 may as well be a whole datastream, which opens no scan.
    int64_t scanHeader = 0;
    if (strips > 1) {
        uint8_t head[4] = {};
        TStream* s = R.Stream;
        const int64_t at = R.BaseOffset + uint32_t(V.StripOffsets[0]);
        if (at + 4 <= s->GetSize()) {
            s->SetPosition(at);
            if (s->Read(head, 4) == 4 && head[0] == 0xFF && head[1] == 0xDA)
                scanHeader = 2 + (int64_t(head[2]) << 8 | head[3]);
        }
    }
    // What every strip decodes behind: the shared header, and from the second
    // strip on the scan header.
    std::vector<uint8_t> header, scan;
    if (V.JPEGInterchangeFormatLength > 0)
        AppendBytes(R, uint32_t(V.JPEGInterchangeFormat), V.JPEGInterchangeFormatLength, header);
    if (scanHeader > 2) AppendBytes(R, uint32_t(V.StripOffsets[0]), scanHeader, scan);
    bool innerAbort = false;
    TRDProgressRecord quiet;
    quiet.AbortFlag = &innerAbort;
    int lastPercent = -1;
    for (size_t r = 0; r < strips; ++r) {
        const int64_t top = int64_t(rowsPerStrip) * int64_t(r);
        if (top >= V.ImageLength) break;
        std::vector<uint8_t> bytes = header;
        if (r > 0) bytes.insert(bytes.end(), scan.begin(), scan.end());
        // A strip with no bytes in the file would decode as plain grey.
        if (AppendBytes(R, uint32_t(V.StripOffsets[r]), uint32_t(V.StripByteCounts[r]), bytes) == 0)
            return RDReaderFail(Progress, "JPEG strip outside the file");
        // Each strip decodes its header anew: a large one shared by many
        // strips costs each of them.
        RDLoadWork(TRDLoadWork::Record, 1);
        RDLoadWork(TRDLoadWork::ParseByte, int64_t(bytes.size()));
        TRDMemStream data(bytes.data(), int64_t(bytes.size()));
        TIOParamsVals params(nullptr);
        TRDBitmap strip;
        TRDProgressRecord& record = strips < 2 ? Progress : quiet;
        bool* flag = record.AbortFlag ? record.AbortFlag : &innerAbort;
        const bool wasSet = *flag;
        int rows = 0;
        try {
            rows = RDReadJPEGStream(&data, nullptr, &strip, params, record, false, false, false, true, false, false,
                                    rowsPerStrip, false);
        } catch (const ERDJpegException&) {
            *flag = true;
        }
        // A short last strip still counts.
        if (*flag && !wasSet && rows > rowsPerStrip / 2) *flag = false;
        if (*flag) {
            if (record.AbortFlag != Progress.AbortFlag) RDReaderFail(Progress, "bad JPEG strip");
            return;
        }
        if (strip.GetPixelFormat() == rd24RGB) {
            const int h =
                int(std::min<int64_t>({int64_t(strip.GetHeight()), int64_t(rowsPerStrip), V.ImageLength - top}));
            strip.CopyRectTo(Bitmap, 0, 0, 0, int(top), std::min(strip.GetWidth(), V.ImageWidth), h);
        }
        const int percent = int(double(r) / double(strips) * 100);
        if (Progress.ProgressProc && percent != lastPercent) Progress.ProgressProc(Progress.Sender, percent);
        lastPercent = percent;
        if (Progress.AbortFlag && *Progress.AbortFlag) return;
    }
}

// Old-style JPEG (EXIF thumbnails and the like): strips that decode one by one,
// or one whole JPEG datastream at the interchange-format pointer or at the
// first strip.
void ReadOldJPEG(const TTIFFDirectoryReader& R, const TTIFFVars& V, TRDBitmap* Bitmap, TRDProgressRecord& Progress) {
    if (!V.StripByteCounts.empty() && !V.StripOffsets.empty()) return ReadOldJPEGStrips(R, V, Bitmap, Progress);
    int64_t at = V.JPEGInterchangeFormat;
    if (at == 0 && !V.StripOffsets.empty()) at = uint32_t(V.StripOffsets[0]);
    if (at <= 0) return RDReaderFail(Progress, "no JPEG data");
    TStream* s = R.Stream;
    const int64_t start = R.BaseOffset + at;
    if (start >= s->GetSize()) return RDReaderFail(Progress, "JPEG data outside the file");
    s->SetPosition(start);
    int64_t length = V.JPEGInterchangeFormatLength > 0 ? V.JPEGInterchangeFormatLength : RDJpegStreamLength(s);
    length = std::min(length, s->GetSize() - start);
    if (length <= 0) return RDReaderFail(Progress, "no JPEG data");
    std::vector<uint8_t> data(static_cast<size_t>(length));
    s->SetPosition(start);
    data.resize(size_t(std::max<int64_t>(s->Read(data.data(), length), 0)));
    TRDMemStream jpeg(data.data(), int64_t(data.size()));
    TIOParamsVals params(nullptr);
    RDReadJPEGStream(&jpeg, nullptr, Bitmap, params, Progress, false, false, false, false, false, false, -1, false);
}

void ReadTIFF(TRDBitmap* Bitmap, TStream* Stream, int32_t& PageCount, TIOParamsVals* Params,
              TRDProgressRecord& Progress, bool ParamsOnly, bool IgnoreAlpha, bool SmallOnly, bool CountPages) {
    TTIFFDirectoryReader reader;
    reader.Stream = Stream;
    reader.BaseOffset = Stream->GetPosition();
    uint8_t header[8];
    if (Stream->Read(header, 8) != 8) return RDReaderFail(Progress, "no TIFF header");
    if (header[0] == 'I' && header[1] == 'I') reader.LittleEndian = true;
    else if (header[0] == 'M' && header[1] == 'M') reader.LittleEndian = false;
    else return RDReaderFail(Progress, "not a TIFF header");
    const auto u16 = [&](const uint8_t* p) { return reader.LittleEndian ? LoadLE16(p) : LoadBE16(p); };
    const auto u32 = [&](const uint8_t* p) { return reader.LittleEndian ? LoadLE32(p) : LoadBE32(p); };
    if (u16(header + 2) == kBigTIFFVersion) return RDReaderFail(Progress, "BigTIFF is not supported");
    (void)kTIFFVersion;
    const int64_t first = u32(header + 4);
    if (first == 0) return;

    const int index = Params ? Params->TIFF_IMAGEINDEX : 0;
    int count = 0;
    const bool loaded =
        CountPages ? RDTIFFReadDirectory(index, first, reader, count) : RDTIFFLoadDirectory(index, first, reader);
    if (!CountPages) count = loaded ? index + 1 : 0;
    PageCount = count;
    if (!Params) return;
    if (!loaded) {
        Params->SetImageCount(count);
        return RDReaderFail(Progress, "no such page");
    }
    if (Params->TIFF_SUBINDEX >= 0) {
        int32_t sub = RDTIFFGetIntegerAt(reader, tagSubIFDs, Params->TIFF_SUBINDEX, 0);
        if (sub > 0 && !RDTIFFLoadDirectory(0, sub, reader)) reader.Entries.clear();
    }
    TTIFFDirectoryReader exif, gps;
    const bool hasExif = LoadSubDirectory(reader, tagExifIFD, exif);
    if (RDTIFFGetInteger(reader, tagExifIFD, 0) > 0) Params->EXIF_HASEXIF = true;
    const bool hasGPS = LoadSubDirectory(reader, tagGPSIFD, gps);

    TTIFFVars vars;
    vars.LittleEndian = reader.LittleEndian;
    vars.Params = Params;
    vars.IgnoreAlpha = IgnoreAlpha;
    vars.GetTile = Params->TIFF_GETTILE;
    bool ok = true;
    ReadDescription(reader, vars, Progress, ok);
    if (!ok) return;
    WriteParams(reader, hasExif ? &exif : nullptr, hasGPS ? &gps : nullptr, vars, count, *Params);

    if ((Params->WIDTH == 0 || Params->HEIGHT == 0) && !SmallOnly) return RDReaderFail(Progress, "zero image size");
    if (vars.Compression == kTIFFLZW) {
        vars.LZWDecoder = Params->TIFF_LZWDecoder ? Params->TIFF_LZWDecoder : RDLZWTIFFDecoder;
        if (!vars.LZWDecoder) return RDReaderFail(Progress, "no LZW decoder");
    }
    if (ParamsOnly || !Bitmap) return;

    TRDAccessModeScope access(Bitmap, rdaWrite);
    // The rows are in the target space now: a later save must not embed the
    // profile again, nor a later conversion apply it twice.
    struct TReleaseTransform {
        TIOParamsVals& P;
        ~TReleaseTransform() {
            if (P.EmbeddedICC && P.EmbeddedICC->IsTransforming()) P.EmbeddedICC->FreeTransform();
        }
    } releaseTransform{*Params};
    if (SmallOnly && (vars.ImageWidth > kTIFFThumbnailMaxSide || vars.ImageLength > kTIFFThumbnailMaxSide))
        return RDReaderFail(Progress, "image larger than a thumbnail");
    if ((vars.Compression == kTIFFOldJPEG || (vars.JPEGInterchangeFormat != 0 && vars.Compression != kTIFFLZW)) &&
        vars.JPEGProc < 2) {
        ReadOldJPEG(reader, vars, Bitmap, Progress);
        if (SmallOnly && (Bitmap->GetWidth() > kTIFFThumbnailMaxSide || Bitmap->GetHeight() > kTIFFThumbnailMaxSide)) {
            Bitmap->FreeImage(true);
            return RDReaderFail(Progress, "image larger than a thumbnail");
        }
        if (Params->TIFF_ENABLEADJUSTORIENTATION) RDApplyEXIFOrientation(Bitmap, vars.Orientation);
        return;
    }
    if (vars.ImageWidth <= 0 || vars.ImageLength <= 0) return RDReaderFail(Progress, "zero image size");
    if (!RDImageSizeAllowed(vars.ImageWidth, vars.ImageLength))
        return RDReaderFail(Progress, "image larger than the pixel limit");
    const bool tiled = vars.TileWidth > 0 || vars.TileLength > 0;
    if (tiled && (vars.TileWidth <= 0 || vars.TileLength <= 0 || !RDImageSizeAllowed(vars.TileWidth, vars.TileLength) ||
                  int64_t(vars.TileWidth) * vars.TileLength > 64 * int64_t(vars.ImageWidth) * vars.ImageLength + 65536))
        return RDReaderFail(Progress, "bad tile size");
    if (vars.SamplesPerPixel < 1 || vars.SamplesPerPixel > 64 || vars.BitsPerSample < 1 || vars.BitsPerSample > 16)
        return RDReaderFail(Progress, "unsupported sample layout");
    if (vars.Photometric == kPhotoYCbCr && vars.Compression != kTIFFJPEG) {
        const int h = vars.YCbCrSubsampling[0], v = vars.YCbCrSubsampling[1];
        const auto allowed = [](int n) { return n == 0 || n == 1 || n == 2 || n == 4; };
        if (!allowed(h) || !allowed(v)) return RDReaderFail(Progress, "bad YCbCr subsampling");
    }

    if (!RDTIFFDataCanFill(reader, vars)) return RDReaderFail(Progress, "image larger than its data can fill");
    const TRDPixelFormat format = ChoosePixelFormat(vars, Params->ISNATIVEPIXELFORMAT);
    if (!Bitmap->Allocate(vars.ImageWidth, vars.ImageLength, format))
        return RDReaderFail(Progress, "image could not be allocated");
    if (format == rd8p)
        for (size_t i = 0; i < vars.ColorMap.size(); ++i) Bitmap->SetPaletteColor(int(i), vars.ColorMap[i]);
    // What the data do not reach reads as zero: strips clear the rows they miss,
    // tiles and JPEG blocks start from a cleared image.
    if (tiled || vars.Compression == kTIFFJPEG || vars.StripOffsets.empty())
        for (int y = 0; y < Bitmap->GetHeight(); ++y)
            std::fill_n(Bitmap->GetScanline(y), Bitmap->GetRowLen(), uint8_t(0));

    if (tiled) {
        if (vars.TileOffsets.empty()) {
            vars.TileOffsets = vars.StripOffsets;
            vars.TileByteCounts = vars.StripByteCounts;
        }
        RDTIFFReadTiles(reader, vars, Bitmap, Progress);
    } else if (!vars.StripOffsets.empty()) {
        RDTIFFReadStrips(reader, vars, Bitmap, Progress);
    }
    if (Params->TIFF_ENABLEADJUSTORIENTATION) RDApplyEXIFOrientation(Bitmap, vars.Orientation);
}

} // namespace

void RDReadTIFFStream(TRDBitmap* Bitmap, TStream* Stream, int32_t& PageCount, TIOParamsVals* Params,
                      TRDProgressRecord& Progress, bool ParamsOnly, bool IgnoreAlpha, bool SmallOnly, bool CountPages) {
    PageCount = 0;
    try {
        TRDReadAhead input(Stream);
        ReadTIFF(Bitmap, input.Stream(), PageCount, Params, Progress, ParamsOnly, IgnoreAlpha, SmallOnly, CountPages);
    } catch (const ERDLoadRefused&) {
        RDReaderFail(Progress, RDLoadRefusal());
    }
}

} // namespace tess
