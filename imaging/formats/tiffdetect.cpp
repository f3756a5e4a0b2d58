#include "imaging/formats/tiffdetect.h"

#include "imaging/core/streams.h"
#include "imaging/core/tiffdirectory.h"
#include "imaging/io/iosettings.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"

#include <cstdint>
#include <initializer_list>

namespace tess {

namespace {

constexpr uint16_t kBigTIFFVersion = 43;
constexpr uint16_t tagImageWidth = 256, tagImageLength = 257, tagPhotometric = 262, tagSubIFDs = 330,
                   tagStandardID = 37398, tagDNGVersion = 50706;
constexpr int32_t kPhotoCFA = 32803, kPhotoLinearRaw = 34892;
constexpr int kSmallPreviewSide = 200;
constexpr int32_t kDetectBufferSize = 1024;

// Puts the position back, also when an exception passes.
class TPositionScope {
public:
    explicit TPositionScope(TStream* S) : FStream(S), FPosition(S->GetPosition()) {}
    ~TPositionScope() { FStream->SetPosition(FPosition); }
    TPositionScope(const TPositionScope&) = delete;
    TPositionScope& operator=(const TPositionScope&) = delete;

private:
    TStream* FStream;
    int64_t FPosition;
};

struct THeader {
    bool Valid = false;
    bool LittleEndian = true;
    int64_t FirstOffset = 0;
    uint8_t NinthByte = 0;
    bool HasNinth = false;
};

THeader ReadHeader(TStream* Stream) {
    THeader h;
    uint8_t b[9];
    const int64_t got = Stream->Read(b, 9);
    if (got < 8) return h;
    if (b[0] == 'I' && b[1] == 'I') h.LittleEndian = true;
    else if (b[0] == 'M' && b[1] == 'M') h.LittleEndian = false;
    else return h;
    const uint16_t version = h.LittleEndian ? LoadLE16(b + 2) : LoadBE16(b + 2);
    if (version == kBigTIFFVersion) return h; // BigTIFF offsets are 64-bit: not ours to misread
    h.FirstOffset = int32_t(h.LittleEndian ? LoadLE32(b + 4) : LoadBE32(b + 4));
    h.HasNinth = got == 9;
    h.NinthByte = b[8];
    h.Valid = true;
    return h;
}

bool LoadFirst(TStream* Stream, const THeader& H, int64_t Start, TTIFFDirectoryReader& Reader) {
    if (H.FirstOffset <= 0) return false;
    Reader.Stream = Stream;
    Reader.LittleEndian = H.LittleEndian;
    Reader.BaseOffset = Start; // offsets count from the header, as the reader takes them
    // Only the first directory counts here: the rest of the chain is not walked.
    return RDTIFFLoadDirectory(0, H.FirstOffset, Reader);
}

bool Has(const TTIFFDirectoryReader& R, uint16_t Tag) { return RDTIFFFindTag(Tag, R) >= 0; }

} // namespace

bool RDTryTIFFStream(TStream* Stream) {
    TPositionScope keep(Stream);
    const int64_t size = Stream->GetSize() - Stream->GetPosition();
    if (size <= 8) return false;
    TRDBufferedReadStream buffered(Stream, RDBufferedReadRelative, kDetectBufferSize);
    const int64_t start = buffered.GetPosition();
    const THeader h = ReadHeader(&buffered);
    if (!h.Valid || h.FirstOffset >= size) return false;
    if (!h.LittleEndian && h.HasNinth && h.NinthByte == 0xBA) return false;
    TTIFFDirectoryReader r;
    return LoadFirst(&buffered, h, start, r) && Has(r, tagImageWidth) && Has(r, tagImageLength);
}

bool RDTryCameraRAWTIFFStream(TStream* Stream) {
    TPositionScope keep(Stream);
    const int64_t start = Stream->GetPosition();
    const THeader h = ReadHeader(Stream);
    TTIFFDirectoryReader r;
    if (!h.Valid || !LoadFirst(Stream, h, start, r)) return false;
    int i = RDTIFFFindTag(tagDNGVersion, r);
    if (i >= 0 && r.Entries[size_t(i)].FieldType == rdtBYTE && r.Entries[size_t(i)].Count == 4) return true;
    i = RDTIFFFindTag(tagPhotometric, r);
    if (i >= 0 && r.Entries[size_t(i)].FieldType == rdtSHORT && r.Entries[size_t(i)].Count == 1) {
        const int32_t p = RDTIFFGetInteger(r, tagPhotometric, 0);
        if (p == kPhotoCFA || p == kPhotoLinearRaw) return true;
    }
    return Has(r, tagSubIFDs) && Has(r, tagStandardID) && RDTIFFGetInteger(r, tagImageWidth, 0) < kSmallPreviewSide &&
           RDTIFFGetInteger(r, tagImageLength, 0) < kSmallPreviewSide;
}

bool RDTryHDPStream(TStream* Stream) {
    TPositionScope keep(Stream);
    const int64_t size = Stream->GetSize() - Stream->GetPosition();
    if (size <= 8) return false;
    TRDBufferedReadStream buffered(Stream, RDBufferedReadRelative, kDetectBufferSize);
    const int64_t start = buffered.GetPosition();
    uint8_t b[8];
    if (buffered.Read(b, 8) != 8 || b[0] != 'I' || b[1] != 'I') return false;
    THeader h;
    h.Valid = true;
    h.FirstOffset = int32_t(LoadLE32(b + 4));
    TTIFFDirectoryReader r;
    if (!LoadFirst(&buffered, h, start, r)) return false;
    for (uint16_t tag : {uint16_t(48256), uint16_t(48257), uint16_t(48129), uint16_t(48320), uint16_t(48321)})
        if (!Has(r, tag)) return false;
    return true;
}

} // namespace tess
