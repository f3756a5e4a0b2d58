#include "imaging/raw/rawio.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/startcode.h"
#include "imaging/core/streams.h"
#include "imaging/core/tiffdirectory.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/formats/exiftransfer.h"
#include "imaging/formats/jpeg.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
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
        rows = RDReadJPEGStream(&stream, nullptr, &Bitmap, params, progress, false, false, false, true, false, false,
                                -1, false);
    } catch (...) {
        return false;
    }
    return rows > 0 && !aborting && !Bitmap.IsEmpty();
}

// The EXIF fields, maker note and thumbnail of the TIFF structure at the
// stream's position, through the library's EXIF routine.
bool LoadExif(TStream* Stream, TIOParamsVals& Params) { return RDLoadEXIFFromTIFFStream(Stream, Params); }

void ReadCameraRAW(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                   bool ParamsOnly) {
    TRDBitmap scratch;
    RDReadRAWStream(Stream, Bitmap ? *Bitmap : scratch, Params, ParamsOnly, Progress);
}

} // namespace

RD_START_CODE void RDRawIOInitialize() {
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
