#include "imaging/raw/rawio.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/core/tiffdirectory.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/formats/jpeg.h"
#if __has_include("imaging/formats/formatparams.h")
#include "imaging/formats/formatparams.h"
#endif
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/rododuzio.h"
#include "imaging/raw/previews.h"
#include "imaging/raw/rawreader.h"

#include <memory>
#include <tuple>
#include <type_traits>

namespace tess {

namespace {

constexpr int32_t kCameraRAW = 20;

// The records the JPEG reader takes, whichever they are.
template <class F> struct JpegReaderArgs;
template <class R, class... A> struct JpegReaderArgs<R (*)(A...)> {
    using Params = std::remove_reference_t<std::tuple_element_t<3, std::tuple<A...>>>;
    using Progress = std::remove_reference_t<std::tuple_element_t<4, std::tuple<A...>>>;
};
using JpegArgs = JpegReaderArgs<decltype(&RDReadJPEGStream)>;

template <class P> void SetAbortFlag(P& Progress, bool* Flag) {
    if constexpr (requires { Progress.Aborting; })
        Progress.Aborting = Flag;
    else
        Progress.AbortFlag = Flag;
}

template <class P> std::unique_ptr<P> MakeRecord() {
    if constexpr (std::is_default_constructible_v<P>)
        return std::make_unique<P>();
    else
        return std::make_unique<P>(nullptr);
}

bool DecodePreview(const uint8_t* Data, size_t Size, TRDBitmap& Bitmap) {
    if (!Data || Size == 0) return false;
    TRDMemStream stream(Data, int64_t(Size));
    auto params = MakeRecord<JpegArgs::Params>();
    JpegArgs::Progress progress{};
    bool aborting = false;
    SetAbortFlag(progress, &aborting);
    int rows = 0;
    try {
        rows = RDReadJPEGStream(&stream, nullptr, &Bitmap, *params, progress, false, false, false, true, false,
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
    auto u16 = [&](const uint8_t* p) { return uint16_t(ii ? p[0] | p[1] << 8 : p[0] << 8 | p[1]); };
    auto u32 = [&](const uint8_t* p) {
        return ii ? uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24
                  : uint32_t(p[0]) << 24 | uint32_t(p[1] << 16 | p[2] << 8 | p[3]);
    };
    if (u16(head + 2) != 42) return false;
    int count = 0;
    if (!RDTIFFReadDirectory(0, int64_t(u32(head + 4)), ifd0, count)) return false;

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
