#include "imaging/formats/exiftransfer.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/markers.h"
#include "imaging/core/streams.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/formats/tifflzw.h"
#include "imaging/formats/tiffreader.h"
#include "imaging/formats/tiffwriter.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/stream.h"

#include <cstring>
#include <string>

namespace tess {

namespace {

constexpr char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

struct TQuietRead {
    bool Aborting = false;
    TRDProgressRecord Progress;
    TQuietRead() { Progress.AbortFlag = &Aborting; }
};

void ReadParamsOnly(TStream* Stream, TIOParamsVals& Temp, bool CountPages) {
    TQuietRead q;
    int32_t pages = 0;
    RDReadTIFFStream(nullptr, Stream, pages, &Temp, q.Progress, true, true, false, CountPages);
}

// Image Index of the structure at Start as a thumbnail; empty when it is not one.
std::unique_ptr<TRDBitmap> ReadThumbnail(TStream* Stream, int64_t Start, int Index) {
    auto thumb = std::make_unique<TRDBitmap>();
    TIOParamsVals temp(nullptr);
    temp.TIFF_IMAGEINDEX = Index;
    temp.TIFF_LZWDecoder = TIFFLZWDecompress;
    TQuietRead q;
    int32_t pages = 0;
    Stream->SetPosition(Start);
    RDReadTIFFStream(thumb.get(), Stream, pages, &temp, q.Progress, false, true, true, false);
    if (q.Aborting) thumb->FreeImage(true);
    return thumb;
}

} // namespace

void RDCopyEXIF(const TIOParamsVals& Source, TIOParamsVals& Dest) {
    const bool hasExif = Dest.EXIF_HASEXIF;
    static_cast<TIOExifFields&>(Dest) = static_cast<const TIOExifFields&>(Source);
    Dest.EXIF_HASEXIF = hasExif;
    Dest.SetEXIF_Orientation(Source.EXIF_ORIENTATION);
    // The resolution setters keep the integer resolutions in step.
    if (Source.EXIF_XRESOLUTION > 0) Dest.SetEXIF_XResolution(Source.EXIF_XRESOLUTION);
    if (Source.EXIF_YRESOLUTION > 0) Dest.SetEXIF_YResolution(Source.EXIF_YRESOLUTION);
    if (Source.EXIF_MakerNote && Dest.EXIF_MakerNote) {
        TMemoryStream& from = Source.EXIF_MakerNote->Data;
        TMemoryStream& to = Dest.EXIF_MakerNote->Data;
        to.Clear();
        to.Write(from.GetMemory(), from.GetSize());
        Dest.EXIF_MakerNote->Update();
    }
}

bool RDSaveEXIFToStandardBuffer(TIOParamsVals& Params, std::vector<uint8_t>& Buffer, bool WithHeader) {
    TMemoryStream s;
    TIOParamsVals temp(nullptr);
    RDCopyEXIF(Params, temp);
    temp.EXIF_HASEXIF = true;
    temp.TIFF_ORIENTATION = Params.TIFF_ORIENTATION;
    temp.DPIX = Params.DPIX;
    temp.DPIY = Params.DPIY;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    if (RDWriteTIFFStream(&s, nullptr, temp, progress) == 0) return false;
    Buffer.clear();
    if (WithHeader) Buffer.assign(kExifHeader, kExifHeader + 6);
    const size_t headerSize = Buffer.size();
    const auto* p = static_cast<const uint8_t*>(s.GetMemory());
    Buffer.insert(Buffer.end(), p, p + s.GetSize());
    if (Params.EXIF_Thumbnail && !Params.EXIF_Thumbnail->IsEmpty()) {
        // The thumbnail becomes the second directory, as old-style JPEG the way EXIF readers expect it.
        TIOParamsVals thumbnail(nullptr);
        thumbnail.SetImageIndex(1);
        thumbnail.TIFF_COMPRESSION = 6;
        s.SetPosition(0);
        // A block too large for its marker would lose the whole EXIF: it goes without the thumbnail.
        if (RDWriteTIFFStream(&s, true, Params.EXIF_Thumbnail.get(), thumbnail, progress) > 0 && !aborting &&
            (!WithHeader || headerSize + size_t(s.GetSize()) <= size_t(RDMaxMarkerLength))) {
            Buffer.resize(headerSize);
            p = static_cast<const uint8_t*>(s.GetMemory());
            Buffer.insert(Buffer.end(), p, p + s.GetSize());
        }
    }
    return true;
}

bool RDLoadEXIFFromStandardBuffer(const uint8_t* Data, int64_t Length, TIOParamsVals& Params, bool WithThumbnail) {
    if (Data == nullptr || Length < 6 + 8 || std::memcmp(Data, "Exif", 4) != 0) return false;
    TRDMemStream s(Data + 6, Length - 6);
    TIOParamsVals temp(nullptr);
    ReadParamsOnly(&s, temp, false);
    RDCopyEXIF(temp, Params);
    Params.EXIF_HASEXIF = true;
    if (WithThumbnail) {
        Params.EXIF_Thumbnail = ReadThumbnail(&s, 0, 1);
        RDApplyEXIFOrientation(Params.EXIF_Thumbnail.get(), Params.TIFF_ORIENTATION);
    }
    return true;
}

bool RDLoadEXIFFromTIFFStream(TStream* Stream, TIOParamsVals& Params) {
    const int64_t start = Stream->GetPosition();
    TIOParamsVals temp(nullptr);
    ReadParamsOnly(Stream, temp, false);
    RDCopyEXIF(temp, Params);
    Params.EXIF_HASEXIF = true;
    auto a = ReadThumbnail(Stream, start, 0);
    auto b = ReadThumbnail(Stream, start, 1);
    Params.EXIF_Thumbnail = std::make_unique<TRDBitmap>();
    auto usable = [](TRDBitmap& X, TRDBitmap& Other) {
        return !X.IsEmpty() && (Other.IsEmpty() || X.GetWidth() < Other.GetWidth()) && !X.IsAllZero();
    };
    if (usable(*a, *b)) Params.EXIF_Thumbnail = std::move(a);
    else if (usable(*b, *a)) Params.EXIF_Thumbnail = std::move(b);
    Stream->SetPosition(start);
    return true;
}

bool RDReadTIFFParams(TStream* Stream, TIOParamsVals& Params) {
    const int64_t start = Stream->GetPosition();
    const int32_t index = Params.TIFF_IMAGEINDEX;
    Params.TIFF_IMAGEINDEX = 0;
    ReadParamsOnly(Stream, Params, true);
    Params.TIFF_IMAGEINDEX = index;
    Stream->SetPosition(start);
    return true;
}

namespace {

// The tags copied, in the order they are copied.
constexpr uint16_t kCopiedTags[] = {271, 272, 306,   274,   282,   283,   296,   305,   315,   318,   531,  319,
                                    529, 532, 33432, 18246, 40091, 40092, 40093, 40094, 40095, 34665, 34853};

} // namespace

bool RDCopyEXIFTagsToTIFF(TStream* SourceStream, TStream* TargetStream, const std::string& SourceFileName,
                          const std::string& TargetFileName, int DirectoryIndex, TIOParamsVals& Params) {
    std::vector<uint8_t> block;
    RDSaveEXIFToStandardBuffer(Params, block, false);
    TMemoryStream blockStream;
    blockStream.Write(block.data(), int64_t(block.size()));
    blockStream.SetPosition(0);
    TRDTIFFHandler exif;
    exif.ReadStream(&blockStream);
    TRDTIFFHandler target;
    const int64_t sourceAt = SourceStream ? SourceStream->GetPosition() : 0;
    if (SourceStream) target.ReadStream(SourceStream);
    else target.ReadFile(SourceFileName);
    if (exif.IFDCount() > 0)
        for (uint16_t tag : kCopiedTags) {
            const int entry = exif.FindTag(0, tag);
            if (entry >= 0) target.CopyTag(0, entry, exif, DirectoryIndex);
        }
    if (TargetStream) {
        if (TargetStream == SourceStream) TargetStream->SetPosition(sourceAt);
        target.WriteStream(TargetStream, -1);
    } else {
        target.WriteFile(TargetFileName, -1);
    }
    return true;
}

} // namespace tess
