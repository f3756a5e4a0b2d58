#pragma once
// The image parameters and the progress record the RAW reader reads and writes.
//
// STAND-IN: the input/output component's parameter record (TIOParamsVals) and
// progress record (TRDProgressRecord) are not merged yet. These two structs carry
// exactly the fields the RAW reader sets or consults, under the same names, and
// are to be replaced by TIOParamsVals and TRDProgressRecord at merge.

#include "imaging/core/bitmap.h"
#include "imaging/core/tiffhandler.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TObject;

struct TRawParams {
    // Common fields.
    int32_t WIDTH = 0;
    int32_t HEIGHT = 0;
    int32_t ORIGINALWIDTH = 0;
    int32_t ORIGINALHEIGHT = 0;
    int32_t BITSPERSAMPLE = 8;
    int32_t SAMPLESPERPIXEL = 3;
    int32_t DPIX = 300;
    int32_t DPIY = 300;
    int32_t IMAGECOUNT = 0;
    int32_t COLORMAPCOUNT = 0;
    std::vector<TRGB> ColorMap;
    bool ISNATIVEPIXELFORMAT = false;

    // Camera RAW options.
    bool RAW_HALFSIZE = false;
    bool RAW_QUICKINTERPOLATE = true;
    bool RAW_USEAUTOWB = false;
    bool RAW_USECAMERAWB = false;
    bool RAW_FOURCOLORRGB = false;
    bool RAW_GETEXIFTHUMBNAIL = false;
    bool RAW_AUTOADJUSTCOLORS = false;
    double RAW_GAMMA = 0.6;
    double RAW_BRIGHT = 1.0;
    double RAW_REDSCALE = 1.0;
    double RAW_BLUESCALE = 1.0;
    std::string RAW_CAMERA;
    std::string RAW_EXTRAPARAMS;

    // EXIF fields the RAW decoder writes or reads.
    std::string EXIF_IMAGEDESCRIPTION;
    std::string EXIF_MAKE;
    std::string EXIF_MODEL;
    std::string EXIF_SOFTWARE;
    int32_t EXIF_EXIFIMAGEWIDTH = 0;
    int32_t EXIF_EXIFIMAGEHEIGHT = 0;
    double EXIF_XRESOLUTION = 0;
    double EXIF_YRESOLUTION = 0;
    int32_t EXIF_RESOLUTIONUNIT = 0;
    std::unique_ptr<TRDBitmap> EXIF_Thumbnail; // nil until created
    TRDTagsHandler EXIF_MakerNote;

    // The embedded JPEG preview exactly as stored in the file (empty when none).
    // Kept so the bytes are available before the JPEG codec decodes them.
    std::vector<uint8_t> RAW_EMBEDDEDJPEG;

    void SetDpiX(int32_t Value) { DPIX = Value; EXIF_XRESOLUTION = Value; }
    void SetDpiY(int32_t Value) { DPIY = Value; EXIF_YRESOLUTION = Value; }
    void SetImageCount(int32_t Value) { IMAGECOUNT = Value; }
    void SetRAW_GetExifThumbnail(bool Value) { RAW_GETEXIFTHUMBNAIL = Value; }
};

struct TRawProgress {
    std::function<void(TObject* Sender, int Percent)> OnProgress;
    TObject* Sender = nullptr;
    bool* Aborting = nullptr; // the caller's aborting flag
};

} // namespace tess
