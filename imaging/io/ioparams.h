#pragma once
// The parameters of one image: what a reader found and what a writer is to do,
// plus the metadata the file carried. Plain fields are named by their text key.

#include "imaging/core/defs.h"
#include "platform/sys/object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TRDBitmap;
class TRDDICOMTags;
class TRDICC;
class TRDIPTCInfoList;
class TRDImagingAnnot;
class TRDMarkerList;
class TRDTagsHandler;
class TRDIOView;

// The library-wide default resolution (dots per inch). The image view unit's
// start hook sets both to 300; they live here because the parameters and the
// readers, below the view, fill missing resolutions from them.
extern int32_t RDDefaultDPIX;
extern int32_t RDDefaultDPIY;

class TStream;
// GIF LZW decoder: one image's code-size byte, sub-blocks and terminator from
// Stream into Width x Height indexes. Failure leaves the stream where it stood.
using TRDGIFLZWDecoder = void (*)(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, uint8_t* Pixels);
// GIF LZW encoder: false when a write fell short.
using TRDGIFLZWEncoder = bool (*)(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced,
                                  const uint8_t* Pixels, int32_t BitsPerPixel);

// The state one TIFF LZW codec call keeps between the rows of one strip.
struct TRDLZWState {
    virtual ~TRDLZWState() = default;
    // Starts the next strip at Input over the tables and buffers already made;
    // false when the codec cannot (the caller then frees the state).
    virtual bool Restart(const uint8_t* /*Input*/, int64_t /*InputLength*/) { return false; }
};
// TIFF LZW decoder: the next RowBytes bytes of the strip of InputLength bytes at
// Input, or null for bad data. The first call creates State; a call with no
// Input frees it. Never reads past InputLength.
using TRDTIFFLZWDecoder = const uint8_t* (*)(const uint8_t* Input, int64_t InputLength, int32_t RowBytes,
                                             std::unique_ptr<TRDLZWState>& State, int FillOrder);
// TIFF LZW encoder: codes Count bytes of Data into Stream; a call with no Data
// ends the strip and frees State. A short write sets Aborting.
using TRDTIFFLZWEncoder = void (*)(const uint8_t* Data, int32_t Count, TStream* Stream,
                                   std::unique_ptr<TRDLZWState>& State, bool& Aborting);

// EXIF, GPS and "XP" fields; the defaults are what ClearEXIF sets.
struct TIOExifFields {
    bool EXIF_HASEXIF = false;
    std::string EXIF_IMAGEDESCRIPTION, EXIF_MAKE, EXIF_MODEL, EXIF_SOFTWARE, EXIF_ARTIST, EXIF_DATETIME, EXIF_COPYRIGHT,
        EXIF_EXIFVERSION, EXIF_DATETIMEORIGINAL, EXIF_DATETIMEDIGITIZED, EXIF_SUBSECTIME, EXIF_SUBSECTIMEORIGINAL,
        EXIF_SUBSECTIMEDIGITIZED, EXIF_FLASHPIXVERSION, EXIF_RELATEDSOUNDFILE, EXIF_USERCOMMENT, EXIF_USERCOMMENTCODE,
        EXIF_IMAGEUNIQUEID;
    std::wstring EXIF_XPTITLE, EXIF_XPCOMMENT, EXIF_XPAUTHOR, EXIF_XPKEYWORDS, EXIF_XPSUBJECT;
    int32_t EXIF_ORIENTATION = 0, EXIF_RESOLUTIONUNIT = 0, EXIF_EXPOSUREPROGRAM = 0, EXIF_METERINGMODE = 0,
            EXIF_LIGHTSOURCE = 0, EXIF_FLASH = 0, EXIF_COLORSPACE = 0, EXIF_EXIFIMAGEWIDTH = 0,
            EXIF_EXIFIMAGEHEIGHT = 0, EXIF_FOCALPLANERESOLUTIONUNIT = 0, EXIF_SENSINGMETHOD = 0, EXIF_FILESOURCE = 0,
            EXIF_SCENETYPE = 0, EXIF_YCbCrPositioning = 0;
    int32_t EXIF_ISOSpeedRatings[2] = {0, 0};
    // -1: the tag is absent.
    int32_t EXIF_XPRATING = -1, EXIF_EXPOSUREMODE = -1, EXIF_WHITEBALANCE = -1, EXIF_FOCALLENGTHIN35MMFILM = -1,
            EXIF_SCENECAPTURETYPE = -1, EXIF_GAINCONTROL = -1, EXIF_CONTRAST = -1, EXIF_SATURATION = -1,
            EXIF_SHARPNESS = -1, EXIF_SUBJECTDISTANCERANGE = -1;
    double EXIF_XRESOLUTION = 0, EXIF_YRESOLUTION = 0, EXIF_EXPOSURETIME = 0, EXIF_FNUMBER = 0,
           EXIF_COMPRESSEDBITSPERPIXEL = 0, EXIF_SHUTTERSPEEDVALUE = 0, EXIF_APERTUREVALUE = 0,
           EXIF_BRIGHTNESSVALUE = 0, EXIF_EXPOSUREBIASVALUE = 0, EXIF_MAXAPERTUREVALUE = 0, EXIF_SUBJECTDISTANCE = 0,
           EXIF_FOCALLENGTH = 0, EXIF_FOCALPLANEXRESOLUTION = 0, EXIF_FOCALPLANEYRESOLUTION = 0, EXIF_EXPOSUREINDEX = 0;
    double EXIF_DIGITALZOOMRATIO = -1;
    double EXIF_WhitePoint[2] = {};
    double EXIF_PrimaryChromaticities[6] = {};
    double EXIF_YCbCrCoefficients[3] = {};
    double EXIF_ReferenceBlackWhite[6] = {};
    std::string EXIF_GPSVERSIONID, EXIF_GPSLATITUDEREF, EXIF_GPSLONGITUDEREF, EXIF_GPSALTITUDEREF, EXIF_GPSSATELLITES,
        EXIF_GPSSTATUS, EXIF_GPSMEASUREMODE, EXIF_GPSSPEEDREF, EXIF_GPSTRACKREF, EXIF_GPSIMGDIRECTIONREF,
        EXIF_GPSMAPDATUM, EXIF_GPSDESTLATITUDEREF, EXIF_GPSDESTLONGITUDEREF, EXIF_GPSDESTBEARINGREF,
        EXIF_GPSDESTDISTANCEREF, EXIF_GPSDATESTAMP;
    double EXIF_GPSLATITUDEDEGREES = 0, EXIF_GPSLATITUDEMINUTES = 0, EXIF_GPSLATITUDESECONDS = 0,
           EXIF_GPSLONGITUDEDEGREES = 0, EXIF_GPSLONGITUDEMINUTES = 0, EXIF_GPSLONGITUDESECONDS = 0,
           EXIF_GPSALTITUDE = 0, EXIF_GPSTIMESTAMPHOUR = 0, EXIF_GPSTIMESTAMPMINUTE = 0, EXIF_GPSTIMESTAMPSECOND = 0,
           EXIF_GPSDOP = 0, EXIF_GPSSPEED = 0, EXIF_GPSTRACK = 0, EXIF_GPSIMGDIRECTION = 0,
           EXIF_GPSDESTLATITUDEDEGREES = 0, EXIF_GPSDESTLATITUDEMINUTES = 0, EXIF_GPSDESTLATITUDESECONDS = 0,
           EXIF_GPSDESTLONGITUDEDEGREES = 0, EXIF_GPSDESTLONGITUDEMINUTES = 0, EXIF_GPSDESTLONGITUDESECONDS = 0,
           EXIF_GPSDESTBEARING = 0, EXIF_GPSDESTDISTANCE = 0;
};

// Every value field with its default; copying the struct is the heart of Assign
// and value-initialising it the heart of ResetToDefaults, so the two cannot drift.
struct TIOParamsFields : TIOExifFields {
    // Common.
    std::wstring FILENAME;
    int32_t FILETYPE = 0;
    int32_t BITSPERSAMPLE = 8;
    int32_t SAMPLESPERPIXEL = 3;
    int32_t WIDTH = 0, HEIGHT = 0;
    int32_t DPIX = 0, DPIY = 0;
    bool ISNATIVEPIXELFORMAT = false;
    std::vector<TRGB> ColorMap; // empty: absent
    int32_t COLORMAPCOUNT = 0;
    int32_t IMAGEINDEX = 0;
    int32_t IMAGECOUNT = 0;
    bool GETTHUMBNAIL = false;
    bool ENABLEADJUSTORIENTATION = false;
    int32_t ORIGINALWIDTH = 0, ORIGINALHEIGHT = 0;
    std::string XMP_INFO;

    // TIFF.
    uint8_t TIFF_COMPRESSION = 0;
    int32_t TIFF_IMAGEINDEX = 0;
    int32_t TIFF_SUBINDEX = -1;
    uint8_t TIFF_PHOTOMETINTEPRET = 2;
    int32_t TIFF_PLANARCONF = 1;
    int32_t TIFF_XPOS = 0, TIFF_YPOS = 0;
    int32_t TIFF_GETTILE = -1;
    std::string TIFF_DOCUMENTNAME, TIFF_IMAGEDESCRIPTION, TIFF_PAGENAME;
    int32_t TIFF_PAGENUMBER = -1, TIFF_PAGECOUNT = -1;
    int32_t TIFF_ORIENTATION = 1;
    TRDTIFFLZWDecoder TIFF_LZWDecoder = nullptr;
    TRDTIFFLZWEncoder TIFF_LZWEncoder = nullptr;
    bool TIFF_ENABLEADJUSTORIENTATION = false;
    int32_t TIFF_JPEGQUALITY = 80;
    uint8_t TIFF_JPEGCOLORSPACE = 2;
    int32_t TIFF_ZIPCOMPRESSION = 1;
    int32_t TIFF_IMAGECOUNT = 0;
    int32_t TIFF_FILLORDER = 1;
    uint8_t TIFF_BYTEORDER = 1;
    int32_t DCX_IMAGEINDEX = 0;

    // GIF.
    std::string GIF_VERSION = "GIF89a";
    int32_t GIF_IMAGEINDEX = 0, GIF_IMAGECOUNT = 0, GIF_XPOS = 0, GIF_YPOS = 0, GIF_DELAYTIME = 0;
    bool GIF_TRANSPARENT = false;
    TRGB GIF_TRANSPCOLOR{};
    bool GIF_INTERLACED = false;
    int32_t GIF_WINWIDTH = 0, GIF_WINHEIGHT = 0;
    TRGB GIF_BACKGROUND{};
    int32_t GIF_RATIO = 0;
    std::vector<std::string> GIF_CommentList;
    uint8_t GIF_Disposal = 2;
    TRDGIFLZWDecoder GIF_LZWDecoder = nullptr;
    TRDGIFLZWEncoder GIF_LZWEncoder = nullptr;

    // JPEG.
    uint8_t JPEG_COLORSPACE = 2;
    int32_t JPEG_QUALITY = 80;
    uint8_t JPEG_DCTMETHOD = 0;
    uint8_t JPEG_CROMASUBSAMPLING = 1;
    bool JPEG_OPTIMALHUFFMAN = false;
    int32_t JPEG_SMOOTH = 0;
    bool JPEG_PROGRESSIVE = false;
    uint8_t JPEG_SCALE = 1;
    int32_t JPEG_SCALE_USED = 1;
    int32_t JPEG_WARNINGTOT = 0, JPEG_WARNINGCODE = 0;
    bool JPEG_ENABLEADJUSTORIENTATION = false;
    bool JPEG_GETEXIFTHUMBNAIL = false;

    // JPEG 2000, PCX, BMP, raw bitmap.
    uint8_t J2000_COLORSPACE = 1;
    double J2000_RATE = 1.0;
    uint8_t J2000_SCALABLEBY = 0;
    int32_t PCX_VERSION = 5;
    uint8_t PCX_COMPRESSION = 1;
    uint8_t BMP_VERSION = 1;
    uint8_t BMP_COMPRESSION = 0;
    bool BMP_HANDLETRANSPARENCY = false;
    uint8_t BMPRAW_CHANNELORDER = 0, BMPRAW_PLANES = 0;
    int32_t BMPRAW_ROWALIGN = 8, BMPRAW_HEADERSIZE = 0;

    // ICO, CUR, PNG, PNM, PSD, HD Photo.
    int32_t ICO_IMAGEINDEX = 0;
    TRGB ICO_BACKGROUND{255, 255, 255};
    int32_t ICO_SizeList[16][2] = {{64, 64}};
    int32_t ICO_BitCountList[16] = {8};
    int32_t CUR_IMAGEINDEX = 0, CUR_XHOTSPOT = 0, CUR_YHOTSPOT = 0;
    TRGB CUR_BACKGROUND{255, 255, 255};
    bool PNG_INTERLACED = false;
    TRGB PNG_BACKGROUND{};
    uint8_t PNG_FILTER = 0;
    int32_t PNG_COMPRESSION = 5;
    std::vector<std::string> PNG_TextKeys, PNG_TextValues, PNM_CommentList;
    bool PSD_LOADLAYERS = false, PSD_REPLACELAYERS = true, PSD_HASPREMULTIPLIEDALPHA = false;
    double HDP_IMAGEQUALITY = 0.9;
    bool HDP_LOSSLESS = false;

    // TGA, PostScript, PDF.
    int32_t TGA_XPOS = 0, TGA_YPOS = 0;
    bool TGA_COMPRESSED = true;
    std::string TGA_DESCRIPTOR, TGA_AUTHOR;
    double TGA_DATE = 0; // days since 30 December 1899
    std::string TGA_IMAGENAME;
    TRGB TGA_BACKGROUND{};
    double TGA_ASPECTRATIO = 1.0, TGA_GAMMA = 2.2;
    bool TGA_GRAYLEVEL = false;
    int32_t PS_PAPERWIDTH = 595, PS_PAPERHEIGHT = 842;
    uint8_t PS_COMPRESSION = 1;
    std::string PS_TITLE = "No Title";
    int32_t PDF_PAPERWIDTH = 595, PDF_PAPERHEIGHT = 842;
    uint8_t PDF_COMPRESSION = 2;
    std::string PDF_TITLE, PDF_AUTHOR, PDF_SUBJECT, PDF_KEYWORDS, PDF_CREATOR, PDF_PRODUCER;

    // Camera RAW, video, media.
    bool RAW_HALFSIZE = false;
    double RAW_GAMMA = 0.6, RAW_BRIGHT = 1.0, RAW_REDSCALE = 1.0, RAW_BLUESCALE = 1.0;
    bool RAW_QUICKINTERPOLATE = true, RAW_USEAUTOWB = false, RAW_USECAMERAWB = false, RAW_FOURCOLORRGB = false;
    std::string RAW_CAMERA;
    bool RAW_GETEXIFTHUMBNAIL = false, RAW_AUTOADJUSTCOLORS = false;
    std::string RAW_EXTRAPARAMS;
    int32_t AVI_FrameCount = 0, AVI_FrameDelay = 0;
    int32_t MEDIAFILE_FRAMECOUNT = 0, MEDIAFILE_FRAMEDELAYTIME = 0;
};

// What the parameters and the readers ask of the input/output component that
// owns them. The component stands above the formats, so it comes in as this.
class TRDIOOwner {
public:
    virtual TRDBitmap* GetRDBitmap() const = 0;
    virtual TRDIOView* GetAttachedRododUz() const = 0;
    virtual TColor GetBackground() const = 0;
    virtual void SetBackground(TColor Value) = 0;

protected:
    ~TRDIOOwner() = default;
};

class TIOParamsVals : public TObject, public TIOParamsFields {
public:
    explicit TIOParamsVals(TRDIOOwner* IO);
    ~TIOParamsVals() override;

    TRDIOOwner* OwnerIO;

    // Owned metadata objects; the lists always exist, the rest start absent.
    std::unique_ptr<TRDIPTCInfoList> IPTC_List;
    std::unique_ptr<TRDMarkerList> JPEG_MarkerList;
    std::unique_ptr<TRDDICOMTags> DICOM_TagList;
    std::unique_ptr<TRDTagsHandler> EXIF_MakerNote;
    std::unique_ptr<TRDBitmap> EXIF_Thumbnail;
    std::unique_ptr<TRDImagingAnnot> ImagingAnnotations;
    std::unique_ptr<TRDICC> EmbeddedICC, TargetICC, FallbackICC;

    void ResetToDefaults();
    // Before every load: no metadata of the previous image survives; options,
    // sizes and indexes do.
    void ClearMetadata();
    void ClearEXIF();
    void Assign(TIOParamsVals* Source);

    void SetDpiX(int32_t Value);
    void SetDpiY(int32_t Value);
    void SetEXIF_XResolution(double Value);
    void SetEXIF_YResolution(double Value);
    void SetImageIndex(int32_t Value);
    void SetImageCount(int32_t Value);
    void SetEnableAdjustOrientation(bool Value);
    void SetGetThumbnail(bool Value);
    void SetJPEG_GetExifThumbnail(bool Value);
    void SetRAW_GetExifThumbnail(bool Value);
    void SetTIFF_Orientation(int32_t Value);
    void SetEXIF_Orientation(int32_t Value);

    // Element accessors; the index is the caller's to keep in bounds.
    int32_t GetEXIF_ISOSpeedRatings(int Index) const { return EXIF_ISOSpeedRatings[Index]; }
    void SetEXIF_ISOSpeedRatings(int Index, int32_t Value) { EXIF_ISOSpeedRatings[Index] = Value; }
    double GetEXIF_WhitePoint(int Index) const { return EXIF_WhitePoint[Index]; }
    void SetEXIF_WhitePoint(int Index, double Value) { EXIF_WhitePoint[Index] = Value; }
    double GetEXIF_PrimaryChromaticities(int Index) const { return EXIF_PrimaryChromaticities[Index]; }
    void SetEXIF_PrimaryChromaticities(int Index, double Value) { EXIF_PrimaryChromaticities[Index] = Value; }
    double GetEXIF_YCbCrCoefficients(int Index) const { return EXIF_YCbCrCoefficients[Index]; }
    void SetEXIF_YCbCrCoefficients(int Index, double Value) { EXIF_YCbCrCoefficients[Index] = Value; }
    double GetEXIF_ReferenceBlackWhite(int Index) const { return EXIF_ReferenceBlackWhite[Index]; }
    void SetEXIF_ReferenceBlackWhite(int Index, double Value) { EXIF_ReferenceBlackWhite[Index] = Value; }

    // Created on first use; the target profile starts as the system's sRGB, the
    // annotations with this record as their parent.
    TRDICC* GetEmbeddedICCProfile();
    TRDICC* GetTargetICCProfile();
    TRDICC* GetFallbackICCProfile();
    TRDImagingAnnot* GetImagingAnnot();

    std::wstring GetFileTypeDescription();

    // Keyed text access; "INVALID PROPERTY" for a key that matches nothing.
    std::wstring GetProperty(const std::wstring& Key);
    // Unknown and read-only keys are ignored.
    void SetProperty(const std::wstring& Key, const std::wstring& Value);
};

} // namespace tess
