#include "imaging/io/ioparams.h"

#include "imaging/core/annotations.h"
#include "imaging/core/bitmap.h"
#include "imaging/core/dicomtags.h"
#include "imaging/core/icc.h"
#include "imaging/core/iptc.h"
#include "imaging/core/markers.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/iosettings.h"
#include "imaging/io/ioview.h"
#include "platform/sys/datetime.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tess {

int32_t RDDefaultDPIX = 300;
int32_t RDDefaultDPIY = 300;

TIOParamsVals::TIOParamsVals(TRDIOOwner* IO)
    : OwnerIO(IO), IPTC_List(std::make_unique<TRDIPTCInfoList>()), JPEG_MarkerList(std::make_unique<TRDMarkerList>()),
      DICOM_TagList(std::make_unique<TRDDICOMTags>()), EXIF_MakerNote(std::make_unique<TRDTagsHandler>()) {
    ResetToDefaults();
}

TIOParamsVals::~TIOParamsVals() = default;

void TIOParamsVals::ResetToDefaults() {
    // Size and resolution are only touched with an owner; without one they stay.
    int32_t keepW = WIDTH, keepH = HEIGHT, keepX = DPIX, keepY = DPIY;
    static_cast<TIOParamsFields&>(*this) = TIOParamsFields{};
    WIDTH = keepW;
    HEIGHT = keepH;
    DPIX = keepX;
    DPIY = keepY;
    TGA_DATE = Date();
    TIFF_LZWDecoder = RDLZWTIFFDecoder;
    TIFF_LZWEncoder = RDLZWTIFFEncoder;
    GIF_LZWDecoder = RDLZWGIFDecoder;
    GIF_LZWEncoder = RDLZWGIFEncoder;
    if (OwnerIO) {
        TRDBitmap* image = OwnerIO->GetRDBitmap();
        if (image) {
            WIDTH = image->GetWidth();
            HEIGHT = image->GetHeight();
        }
        DPIX = RDDefaultDPIX;
        DPIY = RDDefaultDPIY;
    }
    JPEG_MarkerList->Clear();
    DICOM_TagList->Clear();
    IPTC_List->Clear();
    ClearEXIF();
    ImagingAnnotations.reset();
    EmbeddedICC.reset();
    TargetICC.reset();
    FallbackICC.reset();
}

void TIOParamsVals::ClearMetadata() {
    IPTC_List->Clear();
    ImagingAnnotations.reset();
    JPEG_MarkerList->Clear();
    ClearEXIF();
    GIF_CommentList.clear();
    DICOM_TagList->Clear();
    PNG_TextKeys.clear();
    PNG_TextValues.clear();
    TIFF_DOCUMENTNAME.clear();
    TIFF_IMAGEDESCRIPTION.clear();
    TIFF_PAGENAME.clear();
    TGA_DESCRIPTOR.clear();
    TGA_AUTHOR.clear();
    TGA_IMAGENAME.clear();
    PNM_CommentList.clear();
    XMP_INFO.clear();
    EmbeddedICC.reset();
}

void TIOParamsVals::ClearEXIF() {
    static_cast<TIOExifFields&>(*this) = TIOExifFields{};
    EXIF_Thumbnail.reset();
    EXIF_MakerNote->Clear();
    TRDMarkerList& markers = *JPEG_MarkerList;
    for (int i = 0; i < markers.Count(); ++i) {
        if (markers.MarkerType(i) == 0xE1 && RDIsEXIFMarker(markers.MarkerData(i), markers.MarkerLength(i))) {
            markers.DeleteMarker(i);
            break;
        }
    }
}

void TIOParamsVals::Assign(TIOParamsVals* Source) {
    if (Source == nullptr || Source == this) return;
    // Fields that describe this record's own last decode, not the image.
    int32_t warnTot = JPEG_WARNINGTOT, warnCode = JPEG_WARNINGCODE;
    int32_t frameCount = MEDIAFILE_FRAMECOUNT, frameDelay = MEDIAFILE_FRAMEDELAYTIME;
    static_cast<TIOParamsFields&>(*this) = static_cast<const TIOParamsFields&>(*Source);
    JPEG_WARNINGTOT = warnTot;
    JPEG_WARNINGCODE = warnCode;
    MEDIAFILE_FRAMECOUNT = frameCount;
    MEDIAFILE_FRAMEDELAYTIME = frameDelay;

    // The setters keep the invariants (and let an attached view follow).
    SetDpiX(Source->DPIX);
    SetDpiY(Source->DPIY);
    EXIF_XRESOLUTION = Source->EXIF_XRESOLUTION;
    EXIF_YRESOLUTION = Source->EXIF_YRESOLUTION;
    SetImageIndex(Source->TIFF_IMAGEINDEX);
    SetImageIndex(Source->GIF_IMAGEINDEX);
    SetImageIndex(Source->DCX_IMAGEINDEX);
    SetImageIndex(Source->ICO_IMAGEINDEX);
    SetImageIndex(Source->CUR_IMAGEINDEX);
    SetTIFF_Orientation(Source->TIFF_ORIENTATION);
    SetJPEG_GetExifThumbnail(Source->JPEG_GETEXIFTHUMBNAIL);

    JPEG_MarkerList->Assign(Source->JPEG_MarkerList.get());
    IPTC_List->Assign(Source->IPTC_List.get());
    DICOM_TagList->Assign(Source->DICOM_TagList.get());
    EXIF_MakerNote->Assign(Source->EXIF_MakerNote.get());

    // The source's absence is copied too: the own object goes.
    if (!Source->ImagingAnnotations) ImagingAnnotations.reset();
    else GetImagingAnnot()->Assign(Source->ImagingAnnotations.get());
    auto copyProfile = [](std::unique_ptr<TRDICC>& own, const std::unique_ptr<TRDICC>& source) {
        if (!source) {
            own.reset();
            return;
        }
        if (!own) own = std::make_unique<TRDICC>();
        own->Assign(source.get());
    };
    copyProfile(EmbeddedICC, Source->EmbeddedICC);
    copyProfile(TargetICC, Source->TargetICC);
    copyProfile(FallbackICC, Source->FallbackICC);

    // A source without a thumbnail leaves the own one as it is.
    if (Source->EXIF_Thumbnail) {
        if (!EXIF_Thumbnail) EXIF_Thumbnail = std::make_unique<TRDBitmap>();
        EXIF_Thumbnail->Assign(Source->EXIF_Thumbnail.get());
    }
}

void TIOParamsVals::SetDpiX(int32_t Value) {
    DPIX = Value;
    EXIF_XRESOLUTION = Value;
    if (OwnerIO && OwnerIO->GetAttachedRododUz()) OwnerIO->GetAttachedRododUz()->SetDPI(DPIX, DPIY);
}

void TIOParamsVals::SetDpiY(int32_t Value) {
    DPIY = Value;
    EXIF_YRESOLUTION = Value;
    if (OwnerIO && OwnerIO->GetAttachedRododUz()) OwnerIO->GetAttachedRododUz()->SetDPI(DPIX, DPIY);
}

namespace {

// A file's or a key text's resolution as whole dots: NaN and values past the
// integer range would make the conversion undefined.
int32_t WholeDots(double Value) {
    if (!std::isfinite(Value)) return 0;
    return static_cast<int32_t>(std::trunc(std::clamp(Value, double(INT32_MIN), double(INT32_MAX))));
}

} // namespace

void TIOParamsVals::SetEXIF_XResolution(double Value) {
    SetDpiX(WholeDots(Value));
    EXIF_XRESOLUTION = Value;
}

void TIOParamsVals::SetEXIF_YResolution(double Value) {
    SetDpiY(WholeDots(Value));
    EXIF_YRESOLUTION = Value;
}

void TIOParamsVals::SetImageIndex(int32_t Value) {
    IMAGEINDEX = TIFF_IMAGEINDEX = DCX_IMAGEINDEX = GIF_IMAGEINDEX = ICO_IMAGEINDEX = CUR_IMAGEINDEX = Value;
}

void TIOParamsVals::SetImageCount(int32_t Value) {
    IMAGECOUNT = TIFF_IMAGECOUNT = AVI_FrameCount = GIF_IMAGECOUNT = MEDIAFILE_FRAMECOUNT = Value;
}

void TIOParamsVals::SetEnableAdjustOrientation(bool Value) {
    ENABLEADJUSTORIENTATION = TIFF_ENABLEADJUSTORIENTATION = JPEG_ENABLEADJUSTORIENTATION = Value;
}

void TIOParamsVals::SetGetThumbnail(bool Value) { GETTHUMBNAIL = JPEG_GETEXIFTHUMBNAIL = RAW_GETEXIFTHUMBNAIL = Value; }

void TIOParamsVals::SetJPEG_GetExifThumbnail(bool Value) { GETTHUMBNAIL = JPEG_GETEXIFTHUMBNAIL = Value; }
void TIOParamsVals::SetRAW_GetExifThumbnail(bool Value) { RAW_GETEXIFTHUMBNAIL = Value; }
void TIOParamsVals::SetTIFF_Orientation(int32_t Value) { TIFF_ORIENTATION = EXIF_ORIENTATION = Value; }
void TIOParamsVals::SetEXIF_Orientation(int32_t Value) { TIFF_ORIENTATION = EXIF_ORIENTATION = Value; }

TRDICC* TIOParamsVals::GetEmbeddedICCProfile() {
    if (!EmbeddedICC) EmbeddedICC = std::make_unique<TRDICC>();
    return EmbeddedICC.get();
}

TRDICC* TIOParamsVals::GetTargetICCProfile() {
    if (!TargetICC) {
        TargetICC = std::make_unique<TRDICC>();
        TargetICC->LoadSystemSRGB();
    }
    return TargetICC.get();
}

TRDICC* TIOParamsVals::GetFallbackICCProfile() {
    if (!FallbackICC) FallbackICC = std::make_unique<TRDICC>();
    return FallbackICC.get();
}

TRDImagingAnnot* TIOParamsVals::GetImagingAnnot() {
    if (!ImagingAnnotations) ImagingAnnotations = std::make_unique<TRDImagingAnnot>(this);
    return ImagingAnnotations.get();
}

namespace {

std::wstring Pick(int Index, std::initializer_list<const wchar_t*> Texts) {
    if (Index < 0 || Index >= int(Texts.size())) return {};
    return *(Texts.begin() + Index);
}

} // namespace

std::wstring TIOParamsVals::GetFileTypeDescription() {
    std::wstring text;
    if (TRDFileFormatInfo* row = RDFormatRegistryFind(FILETYPE)) {
        text = UTF8Decode(row->Description + " (" + UpperCase(RDFormatRegistryExt(FILETYPE, 0)) + ")");
    }
    switch (FILETYPE) {
    case 1:
        text +=
            Pick(TIFF_COMPRESSION, {L" Uncompressed", L" Huffman", L" Group 3 Fax", L" Group 3 Fax 2D", L" Group 4 Fax",
                                    L" LZW", L" Jpeg v.5", L" Jpeg", L" PackBits RLE", L" ZIP", L" Deflate"});
        break;
    case 2:
        if (GIF_INTERLACED) text += L" Interlaced";
        break;
    case 3: text += Pick(JPEG_COLORSPACE, {L"", L" Gray level", L" YCbCr", L" CMYK", L" YCbCrK"}); break;
    case 4:
        if (PCX_COMPRESSION == 0) text += L" Uncompressed";
        break;
    case 5: text += Pick(BMP_VERSION, {L" ver.1", L" ver.3", L" OS/2 v.1", L" OS/2 v.2"}); break;
    case 8:
        if (PNG_INTERLACED) text += L" Interlaced";
        break;
    case 11: text += TGA_COMPRESSED ? L" Compressed" : L" Uncompressed"; break;
    case 13:
    case 14: text += Pick(J2000_COLORSPACE, {L" Gray level", L" RGB", L" YCbCr"}); break;
    case 20: text += L" (" + UTF8Decode(RAW_CAMERA) + L")"; break;
    default: break;
    }
    return text;
}

} // namespace tess
