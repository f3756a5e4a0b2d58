#include "imaging/formats/formatentries.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/iptc.h"
#include "imaging/core/markers.h"
#include "imaging/core/xmp.h"
#include "imaging/formats/jpeg.h"
#include "imaging/formats/png.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/rododuzio.h"

#include <algorithm>
#include <vector>

namespace tess {

namespace {

constexpr int32_t kJPEG = 3, kPNG = 8;
constexpr uint8_t kAPP1 = 0xE1, kAPP13 = 0xED;

TRGB ColorToRGB(TColor Color) {
    return TRGB{uint8_t((Color >> 16) & 0xFF), uint8_t((Color >> 8) & 0xFF), uint8_t(Color & 0xFF)};
}

TColor RGBToColor(const TRGB& Color) {
    return TColor(Color.R) | TColor(Color.G) << 8 | TColor(Color.B) << 16;
}

void ReadJPEG(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
              bool ParamsOnly) {
    RDReadJPEGStream(Stream, nullptr, Bitmap, Params, Progress, ParamsOnly, false, true, false, true, true,
                     -1, Params.ISNATIVEPIXELFORMAT);
}

void StoreBE32(uint8_t* At, uint32_t Value) {
    At[0] = uint8_t(Value >> 24), At[1] = uint8_t(Value >> 16), At[2] = uint8_t(Value >> 8),
    At[3] = uint8_t(Value);
}

// The resolution resource of the first APP13 segment gets the parameters'
// resolution; nothing is written outside the segment.
void UpdateJPEGResolutionInfo(TIOParamsVals& Params) {
    TRDMarkerList& markers = *Params.JPEG_MarkerList;
    int index = markers.IndexOf(kAPP13);
    if (index < 0) return;
    uint8_t* data = markers.MarkerData(index);
    const size_t length = size_t(markers.MarkerLength(index));
    static const uint8_t kTag[6] = {'8', 'B', 'I', 'M', 0x03, 0xED};
    const uint8_t* found = std::search(data, data + length, kTag, kTag + 6);
    if (found == data + length) return;
    size_t at = size_t(found - data) + 6;
    if (length - at < 2) return;
    at += 2 + size_t(found[6] << 8 | found[7]);
    if (at > length || length - at < 4) return;
    uint32_t size = uint32_t(data[at] << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3]);
    at += 4;
    if (size < 16 || length - at < 16) return;
    uint8_t* block = data + at;
    StoreBE32(block, uint32_t(Params.DPIX) * 65536u);
    StoreBE32(block + 4, 0x00010001);
    StoreBE32(block + 8, uint32_t(Params.DPIY) * 65536u);
    StoreBE32(block + 12, 0x00010001);
}

// The IPTC list and the XMP text go into the marker list the writer puts out.
void UpdateJPEGMarkers(TIOParamsVals& Params) {
    TRDMarkerList& markers = *Params.JPEG_MarkerList;
    UpdateJPEGResolutionInfo(Params);
    TRDIPTCInfoList& iptc = *Params.IPTC_List;
    if (iptc.UserChanged || (iptc.Count() > 0 && markers.Count() == 0)) {
        std::vector<uint8_t> block;
        iptc.SaveToStandardBuffer(block, true);
        int index = markers.IndexOf(kAPP13);
        if (!block.empty()) {
            if (index >= 0)
                markers.SetMarker(index, kAPP13, block.data(), int(block.size()));
            else
                markers.AddMarker(kAPP13, block.data(), int(block.size()));
        } else if (index >= 0) {
            markers.DeleteMarker(index);
        }
    }
    if (!Params.XMP_INFO.empty()) {
        std::vector<uint8_t> payload;
        RDSaveXMPToMarker(Params.XMP_INFO, payload);
        for (int i = 0; i < markers.Count(); ++i) {
            if (markers.MarkerType(i) == kAPP1 &&
                RDFindXMPPacket(markers.MarkerData(i), markers.MarkerLength(i))) {
                markers.DeleteMarker(i);
                break;
            }
        }
        markers.AddMarker(kAPP1, payload.data(), int(payload.size()));
    }
}

void WriteJPEG(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    UpdateJPEGMarkers(Params);
    RDWriteJPEGStream(Stream, Bitmap, Params, Progress);
}

// The component's background goes in and comes back out, so that a file's
// bKGD colour reaches the view.
void ReadPNG(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
             bool ParamsOnly) {
    if (Params.OwnerIO) Params.PNG_BACKGROUND = ColorToRGB(Params.OwnerIO->GetBackground());
    RDReadPNGStream(Stream, Bitmap, Params, Progress, ParamsOnly);
    if (Params.OwnerIO) Params.OwnerIO->SetBackground(RGBToColor(Params.PNG_BACKGROUND));
}

void WritePNG(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    TRDBitmap* mask = Bitmap->HasAlphaChannel() ? Bitmap->GetAlphaChannel() : nullptr;
    RDWritePNGStream(Stream, Bitmap, Params, Progress, mask);
}

} // namespace

void RDFormatEntriesInitialize() {
    TRDIOEntry jpeg;
    jpeg.Read = ReadJPEG;
    jpeg.Write = WriteJPEG;
    jpeg.StreamHeaderTag = "JFIF";
    RDIORegisterEntry(kJPEG, jpeg);

    TRDIOEntry png;
    png.Read = ReadPNG;
    png.Write = WritePNG;
    png.ConvertBeforeSave = false; // the writer takes every format it knows
    RDIORegisterEntry(kPNG, png);

    RDDetectors.JpegFindSOI = RDJpegFindSOI;
    RDDetectors.TryPNG = RDTryPNGStream;
}

} // namespace tess
