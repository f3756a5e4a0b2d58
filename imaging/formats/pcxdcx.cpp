// DCX containers: a magic number, a table of page offsets, the PCX pages.

#include "imaging/core/bitmap.h"
#include "imaging/core/dibbitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/readahead.h"
#include "imaging/formats/pcx.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <vector>

namespace tess {

namespace {

constexpr uint32_t kMagic = 987654321;
constexpr size_t kMaxPages = 1024;

} // namespace

std::vector<uint32_t> RDDCXReadTable(TStream* Stream) {
    std::vector<uint32_t> offsets;
    uint8_t b[4];
    while (offsets.size() < kMaxPages && Stream->Read(b, 4) == 4) {
        const uint32_t v = LoadLE32(b);
        if (v == 0) break;
        offsets.push_back(v);
    }
    return offsets;
}

std::vector<int64_t> RDDCXPageSizes(TStream* Stream, const std::vector<uint32_t>& Offsets) {
    const int64_t size = Stream->GetSize();
    std::vector<uint32_t> sorted(Offsets);
    std::sort(sorted.begin(), sorted.end());
    std::vector<int64_t> sizes;
    for (uint32_t o : Offsets) {
        auto next = std::upper_bound(sorted.begin(), sorted.end(), o);
        const int64_t end = next == sorted.end() ? size : int64_t(*next);
        sizes.push_back(std::max<int64_t>(0, end - int64_t(o)));
    }
    return sizes;
}

bool RDTryDCXStream(TStream* Stream) {
    const int64_t start = Stream->GetPosition();
    uint8_t m[4] = {};
    bool ok = Stream->Read(m, 4) == 4 && LoadLE32(m) == kMagic;
    if (ok) {
        const int64_t size = Stream->GetSize();
        for (uint32_t o : RDDCXReadTable(Stream)) ok = ok && int64_t(o) < size;
    }
    Stream->SetPosition(start);
    return ok;
}

namespace {

void ReadDCX(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress, bool ParamsOnly) {
    if (!RDTryDCXStream(Stream)) return RDReaderFail(Progress, "not a DCX file");
    const int64_t start = Stream->GetPosition();
    Stream->Seek(4, TSeekOrigin::soCurrent);
    const std::vector<uint32_t> offsets = RDDCXReadTable(Stream);
    if (offsets.empty()) return RDReaderFail(Progress, "DCX file without pages");
    RDLoadWork(TRDLoadWork::Record, int64_t(offsets.size()));
    const std::vector<int64_t> sizes = RDDCXPageSizes(Stream, offsets);
    const int32_t index = std::clamp<int32_t>(Params.DCX_IMAGEINDEX, 0, int32_t(offsets.size()) - 1);
    Params.SetImageIndex(index);
    Stream->SetPosition(start + offsets[size_t(index)]);
    RDReadPCXStream(Stream, Bitmap, Params, sizes[size_t(index)], Progress, ParamsOnly);
    Params.IMAGECOUNT = int32_t(offsets.size());
}

} // namespace

void RDReadDCXStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                     bool ParamsOnly) {
    try {
        TRDReadAhead input(Stream);
        ReadDCX(input.Stream(), Bitmap, Params, Progress, ParamsOnly);
    } catch (const ERDLoadRefused&) {
        RDReaderFail(Progress, RDLoadRefusal());
    }
}

void RDWriteDCXStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    bool localAbort = false;
    bool& aborting = Progress.AbortFlag ? *Progress.AbortFlag : localAbort;
    Stream->SetPosition(0);
    std::vector<uint32_t> offsets;
    std::vector<int64_t> sizes;
    if (Stream->GetSize() > 0) {
        if (!RDTryDCXStream(Stream)) return RDReaderFail(Progress, "not a DCX file");
        Stream->SetPosition(4);
        offsets = RDDCXReadTable(Stream);
        sizes = RDDCXPageSizes(Stream, offsets);
    }
    // The table holds 1024 pages: one more would not be found again.
    if (offsets.size() >= kMaxPages) return RDReaderFail(Progress, "DCX file holds its most pages");
    const size_t count = offsets.size();
    const size_t insertAt = size_t(std::clamp<int64_t>(Params.DCX_IMAGEINDEX, 0, int64_t(count)));

    TMemoryStream out;
    uint8_t head[4];
    StoreLE32(head, kMagic);
    out.Write(head, 4);
    std::vector<uint8_t> table(4 * (count + 2), 0);
    out.Write(table.data(), int64_t(table.size()));
    std::vector<uint32_t> written;
    std::vector<uint8_t> page;
    for (size_t p = 0; p <= count; ++p) {
        if (p == insertAt) {
            written.push_back(uint32_t(out.GetPosition()));
            RDWritePCXStream(&out, Bitmap, Params, Progress);
            if (aborting) return RDReaderFail(Progress, "DCX page not written; the file is unchanged");
        }
        if (p < count) {
            written.push_back(uint32_t(out.GetPosition()));
            page.resize(size_t(sizes[p]));
            Stream->SetPosition(offsets[p]);
            const int64_t got = std::max<int64_t>(0, Stream->Read(page.data(), sizes[p]));
            out.Write(page.data(), got);
        }
    }
    for (size_t i = 0; i < written.size(); ++i) StoreLE32(table.data() + 4 * i, written[i]);
    out.SetPosition(4);
    out.Write(table.data(), int64_t(table.size()));
    Stream->SetSize(0);
    Stream->SetPosition(0);
    SafeStreamWrite(Stream, aborting, out.GetMemory(), out.GetSize());
}

} // namespace tess
