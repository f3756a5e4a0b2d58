#include "plugins/rawpreview/previewfinder.h"

#include "imaging/core/tiffdirectory.h"
#include "imaging/io/ioparams.h"
#include "imaging/raw/previews.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <set>
#include <utility>

namespace tess::rawpreview {

namespace {

constexpr uint16_t kTagCompression = 259;
constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagStripByteCounts = 279;
constexpr uint16_t kTagSubIFDs = 330;
constexpr uint16_t kTagJpegOffset = 513;
constexpr uint16_t kTagJpegLength = 514;
constexpr uint16_t kTagExifIFD = 34665;
constexpr int32_t kCompressionOldJpeg = 6;
constexpr int32_t kCompressionJpeg = 7;

struct TCandidate {
    int64_t Offset;
    int64_t Length;
};

struct TWalk {
    TStream* Stream;
    bool LittleEndian;
    int64_t Size;
    std::set<std::pair<int64_t, int>> Visited; // chain start, index
    std::vector<TCandidate> Found;
};

void Consider(TWalk& W, int64_t Offset, int64_t Length) {
    if (Offset > 0 && Length > 4 && Offset < W.Size && Length <= W.Size - Offset) W.Found.push_back({Offset, Length});
}

void WalkChain(TWalk& W, int64_t First, int Depth);

void WalkDirectory(TWalk& W, const TTIFFDirectoryReader& D, int Depth) {
    Consider(W, RDTIFFGetInteger(D, kTagJpegOffset, 0), RDTIFFGetInteger(D, kTagJpegLength, 0));
    int32_t compression = RDTIFFGetInteger(D, kTagCompression, 1);
    if (compression == kCompressionOldJpeg || compression == kCompressionJpeg) {
        std::vector<int32_t> offsets, counts;
        if (RDTIFFGetIntegerArray(D, offsets, kTagStripOffsets) == 1 &&
            RDTIFFGetIntegerArray(D, counts, kTagStripByteCounts) == 1)
            Consider(W, uint32_t(offsets[0]), uint32_t(counts[0]));
    }
    if (Depth >= 4) return;
    std::vector<int32_t> subs;
    RDTIFFGetIntegerArray(D, subs, kTagSubIFDs);
    for (int32_t sub : subs) WalkChain(W, uint32_t(sub), Depth + 1);
    if (int32_t exif = RDTIFFGetInteger(D, kTagExifIFD, 0); exif > 0) WalkChain(W, uint32_t(exif), Depth + 1);
}

void WalkChain(TWalk& W, int64_t First, int Depth) {
    for (int index = 0;; ++index) {
        if (int(W.Visited.size()) >= MaxPreviewDirectories) return;
        TTIFFDirectoryReader d;
        d.Stream = W.Stream;
        d.LittleEndian = W.LittleEndian;
        // The load stops a chain that comes back and never walks past the
        // directory asked for; a directory reached twice through sub-directory
        // tags is skipped here.
        if (!RDTIFFLoadDirectory(index, First, d)) return;
        if (!W.Visited.insert({First, index}).second) return;
        WalkDirectory(W, d, Depth);
    }
}

bool ReadJpeg(TStream* Stream, const TCandidate& C, std::vector<uint8_t>& Jpeg, int& Width, int& Height) {
    Jpeg.resize(size_t(C.Length));
    Stream->SetPosition(C.Offset);
    if (Stream->Read(Jpeg.data(), C.Length) != C.Length || Jpeg[0] != 0xFF || Jpeg[1] != 0xD8 ||
        !RDRawJpegSize(Jpeg.data(), Jpeg.size(), Width, Height)) {
        Jpeg.clear();
        return false;
    }
    return true;
}

bool FindInTiff(TStream* Stream, std::vector<uint8_t>& Jpeg, int& Width, int& Height) {
    uint8_t head[8];
    Stream->SetPosition(0);
    if (Stream->Read(head, 8) != 8) return false;
    bool ii = head[0] == 'I' && head[1] == 'I', mm = head[0] == 'M' && head[1] == 'M';
    if (!(ii || mm) || Load16(head + 2, mm) != 42) return false;
    TWalk walk{Stream, ii, Stream->GetSize(), {}, {}};
    WalkChain(walk, Load32(head + 4, mm), 0);
    std::stable_sort(walk.Found.begin(), walk.Found.end(),
                     [](const TCandidate& a, const TCandidate& b) { return a.Length > b.Length; });
    for (const TCandidate& c : walk.Found)
        if (ReadJpeg(Stream, c, Jpeg, Width, Height)) return true;
    return false;
}

} // namespace

bool FindEmbeddedPreview(TStream* Stream, std::vector<uint8_t>& Jpeg, int& Width, int& Height) {
    Jpeg.clear();
    Stream->SetPosition(0);
    TIOParamsVals scratch(nullptr);
    if (RDExtractRAWEmbeddedJpeg(Stream, scratch, Jpeg)) {
        if (!Jpeg.empty() && RDRawJpegSize(Jpeg.data(), Jpeg.size(), Width, Height)) return true;
        Jpeg.clear();
        return false;
    }
    return FindInTiff(Stream, Jpeg, Width, Height);
}

} // namespace tess::rawpreview
