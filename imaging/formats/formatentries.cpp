#include "imaging/formats/formatentries.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/startcode.h"
#include "imaging/formats/bmp.h"
#include "imaging/formats/dicom.h"
#include "imaging/formats/exiftransfer.h"
#include "imaging/formats/gif.h"
#include "imaging/formats/hdphoto.h"
#include "imaging/formats/ico.h"
#include "imaging/formats/jpeg.h"
#include "imaging/formats/jpeg2000.h"
#include "imaging/formats/metafile.h"
#include "imaging/formats/pcx.h"
#include "imaging/formats/pdfwriter.h"
#include "imaging/formats/png.h"
#include "imaging/formats/pnm.h"
#include "imaging/formats/pswriter.h"
#include "imaging/formats/rawpixels.h"
#include "imaging/formats/tga.h"
#include "imaging/formats/tiffdetect.h"
#include "imaging/formats/tifflzw.h"
#include "imaging/formats/tiffreader.h"
#include "imaging/formats/tiffwriter.h"
#include "imaging/formats/wbmp.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/iosettings.h"

#include <algorithm>
#include <vector>

namespace tess {

namespace {

constexpr int32_t kTIFF = 1, kJPEG = 3, kPNG = 8;

TRGB ColorToRGB(TColor Color) {
    return TRGB{uint8_t((Color >> 16) & 0xFF), uint8_t((Color >> 8) & 0xFF), uint8_t(Color & 0xFF)};
}

TColor RGBToColor(const TRGB& Color) { return TColor(Color.R) | TColor(Color.G) << 8 | TColor(Color.B) << 16; }

void ReadTIFF(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress, bool ParamsOnly) {
    int32_t pages = 0;
    RDReadTIFFStream(Bitmap, Stream, pages, &Params, Progress, ParamsOnly, false, false);
}

void WriteTIFF(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    RDWriteTIFFStream(Stream, Bitmap, Params, Progress);
}

void ReadJPEG(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress, bool ParamsOnly) {
    RDReadJPEGStream(Stream, nullptr, Bitmap, Params, Progress, ParamsOnly, false, true, false, true, true, -1,
                     Params.ISNATIVEPIXELFORMAT);
}

void WriteJPEG(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    RDWriteJPEGStream(Stream, Bitmap, Params, Progress);
}

// The component's background goes in and comes back out, so that a file's
// bKGD colour reaches the view.
void ReadPNG(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress, bool ParamsOnly) {
    if (Params.OwnerIO) Params.PNG_BACKGROUND = ColorToRGB(Params.OwnerIO->GetBackground());
    RDReadPNGStream(Stream, Bitmap, Params, Progress, ParamsOnly);
    if (Params.OwnerIO) Params.OwnerIO->SetBackground(RGBToColor(Params.PNG_BACKGROUND));
}

void WritePNG(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    TRDBitmap* mask = Bitmap->HasAlphaChannel() ? Bitmap->GetAlphaChannel() : nullptr;
    RDWritePNGStream(Stream, Bitmap, Params, Progress, mask);
}

} // namespace

RD_START_CODE void RDFormatEntriesInitialize() {
    RDLZWTIFFDecoder = TIFFLZWDecompress;
    RDLZWTIFFEncoder = TIFFLZWCompress;
    RDSaveEXIFToStandardBufferHook = RDSaveEXIFToStandardBuffer;

    TRDIOEntry tiff;
    tiff.Read = ReadTIFF;
    tiff.Write = WriteTIFF;
    tiff.ConvertBeforeSave = false;
    tiff.StreamHeaderTag = "TIFF";
    tiff.AbortBeforeOpen = false;
    RDIORegisterEntry(kTIFF, tiff);

    TRDIOEntry jpeg;
    jpeg.Read = ReadJPEG;
    jpeg.Write = WriteJPEG;
    jpeg.StreamHeaderTag = "JFIF";
    jpeg.UpdateMarkers = true;
    RDIORegisterEntry(kJPEG, jpeg);

    TRDIOEntry png;
    png.Read = ReadPNG;
    png.Write = WritePNG;
    png.ConvertBeforeSave = false; // the writer takes every format it knows
    RDIORegisterEntry(kPNG, png);

    RDDetectors.TryTIFF = RDTryTIFFStream;
    RDDetectors.TryCameraRAWTIFF = RDTryCameraRAWTIFFStream;
    RDDetectors.TryHDP = RDTryHDPStream;
    RDDetectors.JpegFindSOI = RDJpegFindSOI;
    RDDetectors.TryPNG = RDTryPNGStream;

    RDGIFIOInitialize();
    RDBMPIOInitialize();
    RDICOIOInitialize();
    RDTGAIOInitialize();
    RDPCXIOInitialize();
    // Library-backed formats.
    RDJ2000IOInitialize();
    RDDICOMIOInitialize();
    RDHDPIOInitialize();

    // Small and document formats.
    RDPXMIOInitialize();
    RDWBMPIOInitialize();
    RDPSIOInitialize();
    RDPDFIOInitialize();
    RDRawBitmapIOInitialize();
    RDMetafileIOInitialize();
}

} // namespace tess
