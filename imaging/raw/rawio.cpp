#include "imaging/raw/rawio.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/core/tiffdirectory.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/formats/jpeg.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/rododuzio.h"
#include "imaging/raw/previews.h"
#include "imaging/raw/rawreader.h"
#include "platform/sys/byteorder.h"

#include <memory>

namespace tess {

namespace {

constexpr int32_t kCameraRAW = 20;

bool DecodePreview(const uint8_t* Data, size_t Size, TRDBitmap& Bitmap) {
    if (!Data || Size == 0) return false;
    TRDMemStream stream(Data, int64_t(Size));
    TIOParamsVals params(nullptr);
    TRDProgressRecord progress;
    bool aborting = false;
    progress.AbortFlag = &aborting;
    int rows = 0;
    try {
        rows = RDReadJPEGStream(&stream, nullptr, &Bitmap, params, progress, false, false, false, true, false,
                                false, -1, false);
    } catch (...) {
        return false;
    }
    return rows > 0 && !aborting && !Bitmap.IsEmpty();
}

// The EXIF fields the camera reader uses, from the TIFF header at the stream's
// position: the first directory and its EXIF directory.
bool LoadExif(TStream* Stream, TIOParamsVals& Params) {
    TTIFFDirectoryReader ifd0;
    ifd0.Stream = Stream;
    ifd0.BaseOffset = Stream->GetPosition();
    uint8_t head[8];
    if (Stream->Read(head, 8) != 8) return false;
    bool ii = head[0] == 'I' && head[1] == 'I', mm = head[0] == 'M' && head[1] == 'M';
    if (!ii && !mm) return false;
    ifd0.LittleEndian = ii;
    if (Load16(head + 2, mm) != 42) return false;
    int count = 0;
    if (!RDTIFFReadDirectory(0, int64_t(Load32(head + 4, mm)), ifd0, count)) return false;

    Params.EXIF_IMAGEDESCRIPTION = RDTIFFGetString(ifd0, 270);
    Params.EXIF_MAKE = RDTIFFGetString(ifd0, 271);
    Params.EXIF_MODEL = RDTIFFGetString(ifd0, 272);
    Params.EXIF_SOFTWARE = RDTIFFGetString(ifd0, 305);
    Params.EXIF_XRESOLUTION = RDTIFFGetRational(ifd0, 282);
    Params.EXIF_YRESOLUTION = RDTIFFGetRational(ifd0, 283);
    Params.EXIF_RESOLUTIONUNIT = RDTIFFGetInteger(ifd0, 296, 2);

    int32_t exifAt = RDTIFFGetInteger(ifd0, 34665, 0);
    if (exifAt > 0) {
        TTIFFDirectoryReader exif;
        exif.Stream = Stream;
        exif.BaseOffset = ifd0.BaseOffset;
        exif.LittleEndian = ii;
        if (RDTIFFReadDirectory(0, exifAt, exif, count)) {
            Params.EXIF_EXIFIMAGEWIDTH = RDTIFFGetInteger(exif, 40962, 0);
            Params.EXIF_EXIFIMAGEHEIGHT = RDTIFFGetInteger(exif, 40963, 0);
            RDTIFFLoadMakerNote(exif, *Params.EXIF_MakerNote);
        }
    }
    return true;
}

void ReadCameraRAW(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                   bool ParamsOnly) {
    TRDBitmap scratch;
    RDReadRAWStream(Stream, Bitmap ? *Bitmap : scratch, Params, ParamsOnly, Progress);
}

} // namespace

void RDRawIOInitialize() {
    RDSetRawJpegDecoder(DecodePreview);
    RDSetRawExifLoader(LoadExif);
    TRDIOEntry entry;
    entry.Read = ReadCameraRAW;
    RDIORegisterEntry(kCameraRAW, std::move(entry));
    RDDetectors.TryRAW = RDTryRAWStream;
}

void RDRawIOFinalize() {
    RDDetectors.TryRAW = nullptr;
    RDIOUnregisterEntry(kCameraRAW);
    RDSetRawJpegDecoder(nullptr);
    RDSetRawExifLoader(nullptr);
}

} // namespace tess
