#pragma once
// Parameters and progress of the JPEG and PNG readers and writers.
//
// STAND-IN: TRDFormatParams and TRDFormatProgress carry exactly the fields these
// formats read and write. They are to be replaced by the input/output
// component's TIOParamsVals and TRDProgressRecord (same field names) when that
// component is merged; RDFormatDefaultDPIX/Y then become the library-wide
// RDDefaultDPIX/Y, and EInvalidGraphic the class library's own.

#include "imaging/core/defs.h"
#include "platform/sys/exception.h"
#include "platform/sys/object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TRDBitmap;


// Resolution given to images that state none.
inline int RDFormatDefaultDPIX = 300;
inline int RDFormatDefaultDPIY = 300;

// One stored JPEG marker segment: its code (0xE0 for APP0 ...) and its bytes
// without the marker and length fields.
struct TRDJpegMarker {
    uint8_t Code = 0;
    std::vector<uint8_t> Data;
};

struct TRDFormatParams {
    // Common
    int32_t WIDTH = 0;
    int32_t HEIGHT = 0;
    int32_t ORIGINALWIDTH = 0;
    int32_t ORIGINALHEIGHT = 0;
    int32_t BITSPERSAMPLE = 8;
    int32_t SAMPLESPERPIXEL = 3;
    int32_t IMAGECOUNT = 1;
    int32_t DPIX = 300;
    int32_t DPIY = 300;
    std::vector<TRGB> ColorMap;
    int32_t COLORMAPCOUNT = 0;
    bool ISNATIVEPIXELFORMAT = false;

    // JPEG
    uint8_t JPEG_COLORSPACE = 2; // 0 RGB, 1 grey, 2 YCbCr, 3 CMYK, 4 YCbCrK
    int32_t JPEG_QUALITY = 80;
    uint8_t JPEG_DCTMETHOD = 0;        // 0 accurate integer, 1 fast integer, 2 floating point
    uint8_t JPEG_CROMASUBSAMPLING = 0; // luminance 0: 2x1, 1: 2x2, 2: 1x1
    bool JPEG_OPTIMALHUFFMAN = false;
    int32_t JPEG_SMOOTH = 0;
    bool JPEG_PROGRESSIVE = false;
    uint8_t JPEG_SCALE = 1; // 0 automatic, 1 full, 2 half, 3 quarter, 4 eighth
    int32_t JPEG_SCALE_USED = 1;
    int32_t JPEG_WARNINGTOT = 0;
    int32_t JPEG_WARNINGCODE = 0;
    bool JPEG_ENABLEADJUSTORIENTATION = false;
    bool JPEG_GETEXIFTHUMBNAIL = false;
    bool GETTHUMBNAIL = false;
    std::vector<TRDJpegMarker> JpegMarkers; // file order after a read; written sorted

    // Metadata that travels with the image
    std::vector<uint8_t> EmbeddedICCProfile; // the profile's bytes, empty for none
    double EXIF_XRESOLUTION = 0;
    double EXIF_YRESOLUTION = 0;
    int32_t EXIF_RESOLUTIONUNIT = 2; // 2 inches, 3 centimetres
    int32_t EXIF_ORIENTATION = 1;
    std::unique_ptr<TRDBitmap> EXIFThumbnail; // null until a thumbnail was read
    std::string XMP_INFO;

    // PNG
    bool PNG_INTERLACED = false;
    TRGB PNG_BACKGROUND{};
    uint8_t PNG_FILTER = 255; // 0 none, 1 sub, 2 Paeth; others: the library's choice
    int32_t PNG_COMPRESSION = 5;
    std::vector<std::string> PNG_TextKeys;
    std::vector<std::string> PNG_Texts;

    TRDFormatParams();
    ~TRDFormatParams();
    TRDFormatParams(const TRDFormatParams&) = delete;
    TRDFormatParams& operator=(const TRDFormatParams&) = delete;

    void SetDpiX(int32_t Value) {
        DPIX = Value;
        EXIF_XRESOLUTION = Value;
    }
    void SetDpiY(int32_t Value) {
        DPIY = Value;
        EXIF_YRESOLUTION = Value;
    }
    void SetEXIF_Orientation(int32_t Value) { EXIF_ORIENTATION = Value; }
    void SetJPEG_GetExifThumbnail(bool Value) {
        JPEG_GETEXIFTHUMBNAIL = Value;
        GETTHUMBNAIL = Value;
    }
    void SetImageCount(int32_t Value) { IMAGECOUNT = Value; }
};

using TRDProgressEvent = std::function<void(TObject* Sender, int Percentage)>;

struct TRDFormatProgress {
    TRDProgressEvent OnProgress; // may be empty
    TObject* Sender = nullptr;
    int32_t Val = 0;          // rows done
    double Per1 = 0;          // percentage per row
    bool* Aborting = nullptr; // the caller's flag; readers and writers raise it on failure
};

} // namespace tess
