#include "imaging/core/rawbitmapstream.h"

#include "imaging/core/loadmeter.h"
#include "imaging/core/readahead.h"
#include "imaging/core/streams.h"
#include "imaging/core/utils.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/exception.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

namespace tess {

static_assert(std::endian::native == std::endian::little, "the record's doubles are stored as in memory");

namespace {

// Alpha rows are read back into a channel made at the bitmap's size with 32-bit rows.
int64_t AlphaRowLen(int Width) { return RDBitmapRowLen(Width, 8, 32); }

class TRawWriter {
public:
    TRawWriter(void* Memory, TStream* Stream) : FMem(static_cast<uint8_t*>(Memory)), FStream(Stream) {}
    void Put(const void* P, int64_t N) {
        if (N <= 0) return;
        if (FMem) {
            std::memcpy(FMem, P, static_cast<size_t>(N));
            FMem += N;
        } else {
            FStream->WriteBuffer(P, N);
        }
    }
    void Byte(uint8_t V) { Put(&V, 1); }
    void Int(int32_t V) {
        uint8_t b[4];
        StoreLE32(b, static_cast<uint32_t>(V));
        Put(b, 4);
    }
    void Double(double V) { Put(&V, 8); }
    bool ToStream() const { return !FMem; }

private:
    uint8_t* FMem;
    TStream* FStream;
};

class TRawReader {
public:
    TRawReader(const void* Memory, TStream* Stream) : FMem(static_cast<const uint8_t*>(Memory)), FStream(Stream) {}
    bool Get(void* P, int64_t N) {
        if (N <= 0) return true;
        if (FMem) {
            std::memcpy(P, FMem, static_cast<size_t>(N));
            FMem += N;
            return true;
        }
        return FStream->Read(P, N) == N;
    }
    bool Int(int32_t& V) {
        uint8_t b[4];
        if (!Get(b, 4)) return false;
        V = static_cast<int32_t>(LoadLE32(b));
        return true;
    }
    bool Byte(uint8_t& V) { return Get(&V, 1); }
    bool Double(double& V) { return Get(&V, 8); }
    // Bytes left in the source when the stream can tell; -1 when it cannot.
    int64_t Remaining() {
        if (FMem || !Sized(FStream)) return -1;
        return std::max<int64_t>(FStream->GetSize() - FStream->GetPosition(), 0);
    }
    // Streams that know their size (an inflater does not).
    static bool Sized(TStream* S) {
        return dynamic_cast<TMemoryStream*>(S) || dynamic_cast<THandleStream*>(S) || dynamic_cast<TRDMemStream*>(S) ||
               dynamic_cast<TRDBufferedReadStream*>(S);
    }

private:
    const uint8_t* FMem;
    TStream* FStream;
};

struct TRawHeader {
    int32_t Width = 0, Height = 0;
    uint8_t Format = 0, Full = 0;
    int32_t ColorsUsed = 0;
    double Black = 0, White = 0;
    int32_t Offsets[4] = {0, 0, 0, 0};
    uint8_t OffsetsOn = 0;
    int32_t Contrast = 0, Alignment = 0;
};

} // namespace

void TRDBitmap::SaveRawToStream(void* Memory, TStream* Stream) {
    if (!Memory && !Stream) return;
    TRawWriter w(Memory, Stream);
    w.Put(RDRawBitmapSignature, 12);
    w.Int(0);
    w.Int(PaletteLength);
    for (int i = 0; i < PaletteLength; ++i) w.Put(&GetPalette()[i], 3);
    w.Int(Width);
    w.Int(Height);
    w.Byte(PixelFormat);
    w.Byte(FullFlag ? 1 : 0);
    w.Int(ColorsUsed);
    w.Double(BlackLevel);
    w.Double(WhiteLevel);
    for (int32_t v : ChannelOffsets) w.Int(v);
    w.Byte(ChannelOffsetsOn ? 1 : 0);
    w.Int(DisplayContrast);
    w.Int(AlignmentBits);

    int64_t rows = int64_t(Height) * RowLength;
    if (w.ToStream()) {
        try {
            int64_t want = Stream->GetSize() + rows;
            if (uint64_t(want) < uint64_t(RDGetMemory(true))) Stream->SetSize(want);
        } catch (const Exception&) {
            // Sizing ahead only saves reallocations; the writes below grow the stream anyway.
        }
    }
    {
        TRDAccessModeScope reading(this, rdaRead);
        for (int y = 0; y < Height; ++y) w.Put(GetScanline(y), RowLength);
    }

    w.Byte(FAlpha ? 1 : 0);
    if (!FAlpha) return;
    int64_t alphaRow = AlphaRowLen(Width);
    if (w.ToStream()) Stream->SetSize(Stream->GetSize() + int64_t(Height) * alphaRow);
    std::vector<uint8_t> row(static_cast<size_t>(alphaRow), 0);
    TRDAccessModeScope reading(FAlpha.get(), rdaRead);
    auto n = static_cast<size_t>(std::min<int64_t>(alphaRow, FAlpha->RowLength));
    for (int y = 0; y < Height; ++y) {
        if (const uint8_t* a = FAlpha->GetScanline(y)) std::memcpy(row.data(), a, n);
        w.Put(row.data(), alphaRow);
    }
    w.Byte(FAlpha->FullFlag ? 1 : 0);
}

bool TRDBitmap::LoadRawFromStream(const void* Memory, TStream* Stream) {
    if (!Memory && !Stream) return false;
    // A sized stream is read ahead through a buffered one and left right after
    // the record (or where the reading stopped); an inflater is read as it is.
    std::optional<TRDReadAhead> ahead;
    if (!Memory && TRawReader::Sized(Stream)) ahead.emplace(Stream);
    TRawReader r(Memory, ahead ? ahead->Stream() : Stream);
    char signature[12];
    if (!r.Get(signature, 12) || std::memcmp(signature, RDRawBitmapSignature, 12) != 0) return false;
    int32_t version = 0, count = 0;
    if (!r.Int(version) || version < 0) return false;
    // Everything up to the rows is read and checked before the bitmap is touched.
    if (!r.Int(count) || count < 0 || count > 256) return false;
    TRGB palette[256];
    if (!r.Get(palette, int64_t(count) * 3)) return false;
    TRawHeader h;
    bool ok = r.Int(h.Width) && r.Int(h.Height) && r.Byte(h.Format) && r.Byte(h.Full) && r.Int(h.ColorsUsed) &&
              r.Double(h.Black) && r.Double(h.White);
    for (auto& v : h.Offsets) ok = ok && r.Int(v);
    ok = ok && r.Byte(h.OffsetsOn) && r.Int(h.Contrast) && r.Int(h.Alignment);
    if (!ok || h.Width < 0 || h.Height < 0 || !RDIsValidPixelFormat(h.Format)) return false;
    if (h.Alignment <= 0 || h.Alignment % 8 != 0 || h.Alignment > 4096) return false;
    auto format = static_cast<TRDPixelFormat>(h.Format);
    bool empty = h.Width == 0 || h.Height == 0 || format == rdNull;
    int64_t recordRow = empty ? 0 : RDBitmapRowLen(h.Width, RDFormatBitsPerPixel[format], h.Alignment);
    if (recordRow > INT32_MAX) return false;
    int64_t remaining = r.Remaining();
    if (remaining >= 0 && (empty ? 1 : recordRow * h.Height + 1) > remaining) return false;
    // Memory and unsized streams cannot tell how many rows they hold: the pixel limit can.
    if (!empty && !RDImageSizeAllowed(h.Width, h.Height)) return false;

    SetBitAlignment(h.Alignment);
    if (empty) {
        FreeImage(true);
    } else if (!Allocate(h.Width, h.Height, format)) {
        return false;
    }
    if (PixelFormat == rd8p)
        for (int i = 0; i < std::min(count, PaletteLength); ++i) GetPalette()[i] = palette[i];
    FullFlag = h.Full != 0;
    ColorsUsed = h.ColorsUsed;
    BlackLevel = h.Black;
    WhiteLevel = h.White;
    std::copy(std::begin(h.Offsets), std::end(h.Offsets), ChannelOffsets);
    ChannelOffsetsOn = h.OffsetsOn != 0;
    DisplayContrast = h.Contrast;

    auto cutShort = [this] {
        FreeImage(true);
        return false;
    };
    std::vector<uint8_t> row;
    {
        TRDAccessModeScope writing(this, rdaWrite);
        for (int y = 0; y < Height; ++y) {
            uint8_t* dst = GetScanline(y);
            if (recordRow == RowLength) {
                if (!r.Get(dst, recordRow)) return cutShort();
            } else {
                if (row.empty() && !RDLoadMemoryAllowed(recordRow)) return cutShort();
                row.resize(static_cast<size_t>(recordRow));
                if (!r.Get(row.data(), recordRow)) return cutShort();
                std::memcpy(dst, row.data(), static_cast<size_t>(std::min<int64_t>(recordRow, RowLength)));
            }
            RDLoadWork(TRDLoadWork::CopyPixel, Width);
        }
    }
    uint8_t hasAlpha = 0;
    if (!r.Byte(hasAlpha)) return cutShort();
    if (!hasAlpha) {
        RemoveAlphaChannel(false, 0);
        return true;
    }
    int64_t alphaRow = AlphaRowLen(Width);
    if (remaining >= 0 && alphaRow * Height + 1 > remaining - recordRow * Height - 1) return cutShort();
    TRDBitmap* alpha = GetAlphaChannel();
    if (!RDLoadMemoryAllowed(alphaRow)) return cutShort();
    row.resize(static_cast<size_t>(alphaRow));
    for (int y = 0; y < Height; ++y) {
        if (!r.Get(row.data(), alphaRow)) return cutShort();
        if (alpha && !alpha->IsEmpty()) {
            TRDAccessModeScope writing(alpha, rdaWrite);
            std::memcpy(alpha->GetScanline(y), row.data(),
                        static_cast<size_t>(std::min<int64_t>(alphaRow, alpha->RowLength)));
        }
    }
    uint8_t full = 0;
    if (!r.Byte(full)) return cutShort();
    if (alpha) alpha->FullFlag = full != 0;
    return true;
}

} // namespace tess
