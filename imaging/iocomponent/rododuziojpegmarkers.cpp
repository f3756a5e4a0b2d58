// Bringing the JPEG marker list up to date before a save: resolution, IPTC,
// EXIF and XMP.
#include "imaging/iocomponent/rododuzio.h"

#include "imaging/core/iptc.h"
#include "imaging/core/markers.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/core/xmp.h"
#include "platform/sys/byteorder.h"

#include <algorithm>

namespace tess {

namespace {

constexpr uint8_t kAPP1 = 0xE1, kAPP13 = 0xED;

// Deletes the first APP1 marker whose data passes the test.
template <typename Test>
void DeleteFirstAPP1(TRDMarkerList& Markers, Test Matches) {
    for (int i = 0; i < Markers.Count(); ++i) {
        if (Markers.MarkerType(i) == kAPP1 && Matches(Markers.MarkerData(i), Markers.MarkerLength(i))) {
            Markers.DeleteMarker(i);
            return;
        }
    }
}

} // namespace

// Nothing is written outside the marker's data.
void TRododUzIO::UpdateJPEGResolutionInfo() {
    TRDMarkerList& markers = *Params->JPEG_MarkerList;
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
    StoreBE32(block, uint32_t(Params->DPIX) * 65536u);
    StoreBE32(block + 4, 0x00010001u);
    StoreBE32(block + 8, uint32_t(Params->DPIY) * 65536u);
    StoreBE32(block + 12, 0x00010001u);
}

void TRododUzIO::UpdateJPEGMarkers() {
    TRDMarkerList& markers = *Params->JPEG_MarkerList;
    UpdateJPEGResolutionInfo();
    TRDIPTCInfoList& iptc = *Params->IPTC_List;
    if (iptc.UserChanged || (iptc.Count() > 0 && markers.Count() == 0)) {
        std::vector<uint8_t> block;
        iptc.SaveToStandardBuffer(block, true);
        int index = markers.IndexOf(kAPP13);
        if (!block.empty()) {
            if (index >= 0) markers.SetMarker(index, kAPP13, block.data(), int(block.size()));
            else markers.AddMarker(kAPP13, block.data(), int(block.size()));
        } else if (index >= 0) {
            markers.DeleteMarker(index);
        }
    }
    if (Params->EXIF_HASEXIF && RDSaveEXIFToStandardBufferHook != nullptr) {
        std::vector<uint8_t> block;
        if (RDSaveEXIFToStandardBufferHook(*Params, block, true) && !block.empty()) {
            DeleteFirstAPP1(markers, [](const uint8_t* Data, int Length) { return RDIsEXIFMarker(Data, Length); });
            markers.AddMarker(kAPP1, block.data(), int(block.size()));
        }
    }
    if (!Params->XMP_INFO.empty()) {
        std::vector<uint8_t> payload;
        RDSaveXMPToMarker(Params->XMP_INFO, payload);
        DeleteFirstAPP1(markers,
                        [](const uint8_t* Data, int Length) { return RDFindXMPPacket(Data, Length) != nullptr; });
        markers.AddMarker(kAPP1, payload.data(), int(payload.size()));
    }
}

} // namespace tess
