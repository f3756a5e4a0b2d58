#include "imaging/formats/metafile.h"

#include "imaging/core/startcode.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"

#include <cstdint>

namespace tess {

namespace {

constexpr int kEMFHeaderRead = 100;
constexpr int kEMFSignatureAt = 40;
constexpr uint32_t kEMFHeaderRecord = 1;
constexpr uint32_t kEMFSignature = 0x464D4520; // " EMF"
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr int kPlaceableSize = 22;
constexpr int kWMFHeaderSize = 18;

struct TWMFHeader {
    uint16_t Type;
    uint16_t HeaderSize; // in 16-bit words
    uint16_t Version;
    uint32_t FileSize;
    uint16_t Objects;
    uint32_t LargestRecord;
    uint16_t Parameters;
};

TWMFHeader ParseWMFHeader(const uint8_t* P) {
    return TWMFHeader{LoadLE16(P),      LoadLE16(P + 2),  LoadLE16(P + 4), LoadLE32(P + 6),
                      LoadLE16(P + 10), LoadLE32(P + 12), LoadLE16(P + 16)};
}

} // namespace

bool RDTryEMFStream(TStream* Stream) {
    const int64_t start = Stream->GetPosition();
    uint8_t h[kEMFHeaderRead] = {};
    const int64_t got = Stream->Read(h, kEMFHeaderRead);
    Stream->SetPosition(start);
    return got >= kEMFSignatureAt + 4 && LoadLE32(h) == kEMFHeaderRecord &&
           LoadLE32(h + kEMFSignatureAt) == kEMFSignature;
}

bool RDTryWMFStream(TStream* Stream) {
    const int64_t start = Stream->GetPosition();
    uint8_t key[4] = {};
    const bool placeable = Stream->Read(key, 4) == 4 && LoadLE32(key) == kPlaceableKey;
    Stream->SetPosition(start + (placeable ? kPlaceableSize : 0));
    uint8_t h[kWMFHeaderSize] = {};
    const bool whole = Stream->Read(h, kWMFHeaderSize) == kWMFHeaderSize;
    Stream->SetPosition(start);
    if (!whole) return false;
    const TWMFHeader header = ParseWMFHeader(h);
    return header.Type == 1 && header.HeaderSize == 9 && header.Parameters == 0;
}

namespace {

constexpr int32_t kWMF = 9, kEMF = 10;

// Metafiles are drawn by the component from a file; a stream of one ends in
// the failure flag rather than in a stale success.
void ReadMetafile(TStream*, TRDBitmap*, TIOParamsVals&, TRDProgressRecord& Progress, bool) {
    RDReaderFail(Progress, "metafiles load by file name");
}

} // namespace

RD_START_CODE void RDMetafileIOInitialize() {
    TRDIOEntry metafile;
    metafile.Read = ReadMetafile;
    RDIORegisterEntry(kWMF, metafile);
    RDIORegisterEntry(kEMF, metafile);
    RDDetectors.TryWMF = RDTryWMFStream;
    RDDetectors.TryEMF = RDTryEMFStream;
}

} // namespace tess
