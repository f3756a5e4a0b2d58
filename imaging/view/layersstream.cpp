// The layers stream: a header, one record per layer, then the layer images
// at the absolute positions the records name. The reader checks every
// record, offset and length against the stream and builds new layers aside;
// the view's layers change only when the whole stream has been read.
#include "imaging/view/rododuzview.h"

#include "imaging/core/loadmeter.h"
#include "imaging/core/rawbitmapstream.h"
#include "imaging/core/streams.h"
#include "imaging/core/utils.h"
#include "imaging/core/zlibstreams.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace tess {

namespace {

constexpr char Signature[13] = {'R', 'O', 'D', 'O', 'D', 'U', 'Z', 'L', 'A', 'Y', 'E', 'R', 'S'};
constexpr int32_t WriterVersion = 6;
constexpr int32_t HeaderSize = 25;
constexpr int32_t OldestRecordSize = 43;
// What one pixel of a layer costs at each paint of the view, in the meter's
// units: drawn at its image's size it is blended, drawn at another it is
// resampled; a lens is filled, given its shape and then drawn.
constexpr TRDLoadWork LayerPaintKind = TRDLoadWork::ComposePixel;
constexpr TRDLoadWork ResizedLayerPaintKind = TRDLoadWork::ResamplePixel;
constexpr TRDLoadWork LensPaintKind = TRDLoadWork::DrawPixel;
constexpr int64_t LensPaintUnitsPerPixel = 30;
// The read-ahead of the records, and the most of a raw image's.
constexpr int32_t ReadAhead = 1 << 16;
// What a layer's picture read by a reader of its file type costs beyond the
// pixel price of the load: its reader's own load and fresh picture, handed to
// the layer and held. Measured for GIF and JPEG layers on a busy machine at 8
// to 27 ns a pixel, and 23 to 66 in a process forked from a large one (the
// pages it shares are copied as it writes them); held about three times over
// with the pixel price, so that a machine 2.2 times slower still reads them.
// Only a large layer's: many small ones cost their records, reads and calls,
// priced as they are made, and no more a pixel than the load's price.
constexpr int64_t FileLayerNsPerPixel = 60;
constexpr int64_t FileLayerLargePixels = int64_t(1) << 20;

template <typename T>
void Put(TStream* S, T V) {
    S->WriteBuffer(&V, sizeof V);
}

// Reads from a stream and remembers the first short read.
struct TChecked {
    TStream* S;
    bool Ok = true;
    template <typename T>
    T Get() {
        T v{};
        if (Ok && S->Read(&v, sizeof v) != int64_t(sizeof v)) Ok = false;
        return Ok ? v : T{};
    }
    bool Bytes(void* D, int64_t N) {
        if (Ok && S->Read(D, N) != N) Ok = false;
        return Ok;
    }
};

// L bytes of another stream from a start position: a reader cannot go past them.
class TStreamWindow : public TStream {
public:
    TStreamWindow(TStream* S, int64_t Start, int64_t Len) : FS(S), FStart(Start), FLen(Len) {}
    int64_t Read(void* Buffer, int64_t Count) override {
        Count = std::clamp<int64_t>(Count, 0, FLen - FPos);
        if (Count == 0) return 0;
        FS->SetPosition(FStart + FPos);
        const int64_t n = FS->Read(Buffer, Count);
        FPos += std::max<int64_t>(n, 0);
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
        const int64_t base = Origin == TSeekOrigin::soBeginning ? 0 : Origin == TSeekOrigin::soCurrent ? FPos : FLen;
        FPos = std::clamp<int64_t>(base + Offset, 0, FLen);
        return FPos;
    }
    int64_t GetSize() override { return FLen; }

private:
    TStream* FS;
    int64_t FStart, FLen, FPos = 0;
};

// Reads through another stream and keeps the furthest byte read since Mark:
// what a layer's decoder took of its image's bytes, not the padding after them.
class TReadMark : public TStream {
public:
    explicit TReadMark(TStream* S) : FS(S) {}
    int64_t Read(void* Buffer, int64_t Count) override {
        const int64_t at = FS->GetPosition();
        const int64_t n = FS->Read(Buffer, Count);
        if (n > 0) FFurthest = std::max(FFurthest, at + n);
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override { return FS->Seek(Offset, Origin); }
    int64_t GetSize() override { return FS->GetSize(); }
    void Mark() { FFurthest = 0; }
    int64_t Furthest() const { return FFurthest; }

private:
    TStream* FS;
    int64_t FFurthest = 0;
};

struct TLoadedLayer {
    std::unique_ptr<TRDLayer> Layer;
    std::unique_ptr<TRDBitmap> Image;
    std::vector<uint8_t> UserData;
    int64_t ImageOffset = 0;
    int64_t ImageEnd = 0;         // where the next layer's image starts, or the stream's end
    TLoadedLayer* Same = nullptr; // an earlier layer whose image starts at the same offset
};

// Each layer's image may use only the bytes up to the next image, so that no
// byte counts for two images; layers naming the same image share its bytes.
void SetImageWindows(std::vector<TLoadedLayer>& Loaded, int64_t Size) {
    // The layers by where their images start, in reading order among equals.
    std::vector<TLoadedLayer*> byStart;
    byStart.reserve(Loaded.size());
    for (TLoadedLayer& ld : Loaded) byStart.push_back(&ld);
    std::stable_sort(byStart.begin(), byStart.end(),
                     [](const TLoadedLayer* A, const TLoadedLayer* B) { return A->ImageOffset < B->ImageOffset; });
    for (size_t i = 0; i < byStart.size();) {
        size_t next = i + 1;
        while (next < byStart.size() && byStart[next]->ImageOffset == byStart[i]->ImageOffset) ++next;
        const int64_t end = next < byStart.size() ? byStart[next]->ImageOffset : Size;
        for (size_t k = i; k < next; ++k) {
            byStart[k]->ImageEnd = end;
            if (k > i) byStart[k]->Same = byStart[i];
        }
        i = next;
    }
}

// The size a raw bitmap record declares and the bytes its rows take, from its
// header alone; false where the header is not one (its reader then fails).
bool RawRecordSize(TStream* S, int64_t& Width, int64_t& Height, int64_t& RowBytes) {
    uint8_t head[20]; // signature, version, palette length
    if (S->Read(head, 20) != 20 || std::memcmp(head, RDRawBitmapSignature, 12) != 0) return false;
    const int32_t colours = int32_t(LoadLE32(head + 16));
    uint8_t palette[256 * 3];
    if (colours < 0 || colours > 256 || S->Read(palette, colours * 3) != colours * 3) return false;
    // Width, height and format; then the levels, offsets and contrast before the row alignment.
    uint8_t size[9 + 42 + 4];
    if (S->Read(size, sizeof size) != int64_t(sizeof size)) return false;
    Width = int32_t(LoadLE32(size)), Height = int32_t(LoadLE32(size + 4));
    const int32_t alignment = int32_t(LoadLE32(size + 51));
    if (Width < 0 || Height < 0 || !RDIsValidPixelFormat(size[8]) || alignment <= 0 || alignment % 8 != 0 ||
        alignment > 4096)
        return false;
    RowBytes = RDBitmapRowLen(int32_t(Width), RDFormatBitsPerPixel[size[8]], alignment) * Height;
    return true;
}

// Pixels of a bitmap, counted wide.
int64_t PixelsOf(TRDBitmap* B) { return int64_t(B->GetWidth()) * B->GetHeight(); }

// The sides one layer's image declares, from its header alone, or 0 x 0
// where they cannot be told so cheaply (its reader then judges it): a raw
// record's, deflated or stored, or a PNG file's.
std::pair<int64_t, int64_t> DeclaredSides(TStream* S, const TLoadedLayer& L, int32_t Encoding) {
    TChecked in{S};
    S->SetPosition(L.ImageOffset);
    int64_t w = 0, h = 0, rows = 0;
    if (Encoding == -1 || Encoding == -2) {
        const int32_t len = in.Get<int32_t>();
        if (!in.Ok || len <= 0 || len > L.ImageEnd - S->GetPosition()) return {0, 0};
        TStreamWindow window(S, S->GetPosition(), len);
        try {
            if (Encoding == -2) return RawRecordSize(&window, w, h, rows) ? std::pair{w, h} : std::pair{0L, 0L};
            TZDecompressionStream z(&window);
            return RawRecordSize(&z, w, h, rows) ? std::pair{w, h} : std::pair{0L, 0L};
        } catch (const Exception&) {
            return {0, 0}; // a damaged zlib stream: its read below says so
        }
    }
    uint8_t head[24]; // the signature, then IHDR's length, name, width and height
    static constexpr uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (L.ImageEnd - L.ImageOffset < 24 || !in.Bytes(head, 24) || std::memcmp(head, png, 8) != 0 ||
        std::memcmp(head + 12, "IHDR", 4) != 0)
        return {0, 0};
    return {int64_t(LoadBE32(head + 16) & 0x7FFFFFFF), int64_t(LoadBE32(head + 20) & 0x7FFFFFFF)};
}

// A layer is drawn at Width x Height (its image's size where 0) at every paint
// of the view, and a lens is first filled at that size, in a picture it keeps.
// No clock of the load sees a later paint, so the load pays for one now, and
// holds the lens's picture; false, with the meter's reason, past its allowance.
bool DrawnSizeAllowed(const TRDLayer& L, TRDBitmap* Image, bool Lens) {
    const int64_t w = L.Width != 0 ? std::abs(int64_t(L.Width)) : Image->GetWidth();
    const int64_t h = L.Height != 0 ? std::abs(int64_t(L.Height)) : Image->GetHeight();
    if (!Lens) {
        const bool resized = w != Image->GetWidth() || h != Image->GetHeight();
        return RDLoadPayLater(resized ? ResizedLayerPaintKind : LayerPaintKind, w * h);
    }
    RDLoadHold(RDImageCost(w, h, 32), 0);
    const int64_t allowance = RDLoadMemoryAllowance();
    if (allowance > 0 && RDLoadHeldBytes() > allowance) {
        RDLoadRefuse("the layers' lenses would hold more memory than their file and pictures allow");
        return false;
    }
    return RDLoadPayLater(LensPaintKind, std::min(w * h, INT64_MAX / LensPaintUnitsPerPixel) * LensPaintUnitsPerPixel);
}

} // namespace

bool RDTryLayersStream(TStream* Stream) {
    const int64_t pos = Stream->GetPosition();
    char head[HeaderSize];
    const bool got = Stream->GetSize() - pos >= HeaderSize && Stream->Read(head, HeaderSize) == HeaderSize;
    Stream->SetPosition(pos);
    if (!got || std::memcmp(head, Signature, sizeof Signature) != 0) return false;
    int32_t version;
    std::memcpy(&version, head + 13, 4);
    return version > 0;
}

void TRododUzView::LayersSaveToStream(TStream* Stream, int Compression) {
    if (Compression == 1) Compression = 8;
    Stream->WriteBuffer(Signature, sizeof Signature);
    Put<int32_t>(Stream, WriterVersion);
    Put<int32_t>(Stream, Compression);
    Put<int32_t>(Stream, LayersCount());
    std::vector<int64_t> offsetFields;
    for (auto& lp : FLayers) {
        TRDLayer& l = *lp;
        Put<uint8_t>(Stream, l.Visible);
        Put<uint8_t>(Stream, l.BoxVisible);
        Put<int32_t>(Stream, l.Transparency);
        Put<int32_t>(Stream, l.PosX);
        Put<int32_t>(Stream, l.PosY);
        Put<uint8_t>(Stream, l.Cropped);
        Put<uint8_t>(Stream, l.Locked);
        Put<uint8_t>(Stream, l.Magnify.Enabled);
        Put<double>(Stream, l.Magnify.Rate);
        Put<uint8_t>(Stream, l.Magnify.Style);
        Put<uint8_t>(Stream, l.Magnify.Source);
        Put<uint8_t>(Stream, l.Operation);
        Put<int32_t>(Stream, l.Width);
        Put<int32_t>(Stream, l.Height);
        Put<uint8_t>(Stream, l.ResampleFilter);
        Put<uint8_t>(Stream, l.UseResampleFilter);
        Put<int32_t>(Stream, int32_t(l.Name.size()));
        Stream->WriteBuffer(l.Name.data(), int64_t(l.Name.size()));
        Put<int32_t>(Stream, l.GetUserDataLen());
        if (l.GetUserDataLen() > 0) Stream->WriteBuffer(l.GetUserData(), l.GetUserDataLen());
        Put<uint8_t>(Stream, l.IsMask);
        Put<uint8_t>(Stream, l.Selectable);
        Put<uint8_t>(Stream, l.ShadeOutside);
        offsetFields.push_back(Stream->GetPosition());
        Put<int64_t>(Stream, 0);
    }
    std::optional<TRDIOAside> aside;
    for (size_t i = 0; i < FLayers.size(); ++i) {
        const int64_t p = Stream->GetPosition();
        Stream->SetPosition(offsetFields[i]);
        Put<int32_t>(Stream, int32_t(p & 0xFFFFFFFF));
        Put<int32_t>(Stream, int32_t(p >> 32));
        Stream->SetPosition(p);
        TRDBitmap* b = FLayers[i]->Bitmap;
        if (Compression == -1 || Compression == -2) {
            // Written in place, the length patched in afterwards.
            const int64_t lenAt = Stream->GetPosition();
            Put<int32_t>(Stream, 0);
            if (Compression == -1) {
                TZCompressionStream z(Stream, zcDefault);
                b->SaveRawToStream(nullptr, &z);
            } else {
                b->SaveRawToStream(nullptr, Stream);
            }
            const int64_t end = Stream->GetPosition();
            if (end - lenAt - 4 > INT32_MAX) throw EWriteError("A layer image is too large for the layers stream");
            Stream->SetPosition(lenAt);
            Put<int32_t>(Stream, int32_t(end - lenAt - 4));
            Stream->SetPosition(end);
        } else {
            // The view's own component writes it, with the parameters set there.
            if (!aside) aside.emplace(GetIO());
            const TRDPixelFormat f = b->GetPixelFormat();
            // A writer of 24-bit images converts what it is given: another
            // format goes as a copy, so that saving leaves the layer as it was.
            const TRDIOEntry* entry = RDIOFindEntry(Compression);
            std::optional<TRDBitmap> copy;
            if (f != rd24RGB && f != rd1g && (!entry || !entry->Write || entry->ConvertBeforeSave)) {
                copy.emplace();
                copy->Assign(b);
            }
            aside->Use(copy ? &*copy : b);
            FIO->Params->BITSPERSAMPLE = f == rd1g ? 1 : 8;
            FIO->Params->SAMPLESPERPIXEL = (f == rd1g || f == rd8g) ? 1 : 3;
            // Each image is a file of its own, written apart: a writer that takes
            // what its stream holds as its file (a DCX adds a page to it, and
            // empties the stream first) sees nothing of the layers.
            TMemoryStream image;
            FIO->SaveToStream(&image, Compression);
            if (FIO->Aborting) throw EWriteError("The layer image could not be written");
            Stream->WriteBuffer(image.GetMemory(), image.GetSize());
        }
        Stream->Seek(0, TSeekOrigin::soEnd);
    }
}

// A refusal of the load's meter, raised anywhere in the reading, fails the load with its reason.
bool TRododUzView::LayersLoadFromStream(TStream* Source) try {
    TRDLoadScope whole; // the layers and the merged picture count together
    const int64_t start = Source->GetPosition();
    // Any failure leaves the stream where it was and the layers as they were.
    TScopeGuard rewind([&] { Source->SetPosition(start); });
    // Everything is read through a read-ahead view of the source, from a file
    // as from memory; the view marks how far each layer's image was read.
    TRDBufferedReadStream buffered(Source, false, ReadAhead);
    TReadMark marked(&buffered);
    TStream* Stream = &marked;
    const int64_t size = Stream->GetSize();
    FLayersLoadFailReason.clear();
    // What the meter refused failed whatever stopped the read.
    const auto fail = [&](const char* Why) {
        FLayersLoadFailReason = RDLoadRefused() ? RDLoadRefusal() : Why;
        return false;
    };
    TChecked in{Stream};
    char sig[13];
    if (!in.Bytes(sig, 13) || std::memcmp(sig, Signature, 13) != 0) return fail("not a layers stream");
    const int32_t version = in.Get<int32_t>();
    const int32_t encoding = in.Get<int32_t>();
    const int32_t count = in.Get<int32_t>();
    if (!in.Ok || version <= 0 || count < 1 || int64_t(count) > (size - start - HeaderSize) / OldestRecordSize)
        return fail("layers header damaged");

    if (!RDLoadMemoryAllowed(int64_t(count) * int64_t(sizeof(TLoadedLayer) + sizeof(TRDLayer))))
        return fail(RDLoadRefusal());
    std::vector<TLoadedLayer> loaded(static_cast<size_t>(count));
    for (auto& ld : loaded) {
        RDLoadWork(TRDLoadWork::Record, 1);
        // No image of its own yet: the one read is given to it at the end.
        ld.Layer = std::make_unique<TRDLayer>(this, true, nullptr);
        TRDLayer& l = *ld.Layer;
        l.Visible = in.Get<uint8_t>() != 0;
        l.BoxVisible = in.Get<uint8_t>() != 0;
        l.Transparency = in.Get<int32_t>();
        l.PosX = in.Get<int32_t>();
        l.PosY = in.Get<int32_t>();
        l.Cropped = in.Get<uint8_t>() != 0;
        l.Locked = in.Get<uint8_t>() != 0;
        l.Magnify.Enabled = in.Get<uint8_t>() != 0;
        l.Magnify.Rate = in.Get<double>();
        l.Magnify.Style = in.Get<uint8_t>();
        if (version >= 3) l.Magnify.Source = in.Get<uint8_t>();
        l.Operation = in.Get<uint8_t>();
        l.Width = in.Get<int32_t>();
        l.Height = in.Get<int32_t>();
        if (version >= 3) {
            const uint8_t filter = in.Get<uint8_t>();
            l.ResampleFilter = filter <= rfProjectWB ? TResampleFilter(filter) : rfNone;
            l.UseResampleFilter = in.Get<uint8_t>() != 0;
            const int32_t n = in.Get<int32_t>();
            if (!in.Ok || n < 0 || n > size - Stream->GetPosition()) return fail("layer record damaged");
            l.Name.resize(size_t(n));
            if (!in.Bytes(l.Name.data(), n)) return fail("layer record damaged");
            const int32_t u = in.Get<int32_t>();
            if (!in.Ok || u < 0 || u > size - Stream->GetPosition()) return fail("layer record damaged");
            ld.UserData.resize(size_t(u));
            if (u > 0 && !in.Bytes(ld.UserData.data(), u)) return fail("layer record damaged");
            l.IsMask = in.Get<uint8_t>() != 0;
        }
        if (version >= 4) l.Selectable = in.Get<uint8_t>() != 0;
        if (version >= 6) l.ShadeOutside = in.Get<uint8_t>() != 0;
        const uint32_t lo = in.Get<uint32_t>(), hi = in.Get<uint32_t>();
        ld.ImageOffset = int64_t((uint64_t(hi) << 32) | lo);
        if (!in.Ok || ld.ImageOffset < 0 || ld.ImageOffset >= size) return fail("layer record damaged");
    }

    SetImageWindows(loaded, size);
    // Every picture the file declares, copies included, is told before any is
    // decoded: pictures that together pass the pixel limit are refused at once.
    // Each image's header is read once, in the file's order.
    std::vector<std::pair<int64_t, int64_t>> declared(loaded.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
        const TLoadedLayer& ld = loaded[i];
        declared[i] = ld.Same ? declared[size_t(ld.Same - loaded.data())] : DeclaredSides(Stream, ld, encoding);
        if (!RDLoadDeclare(declared[i].first * declared[i].second)) return fail(RDPixelLimitRefusal());
    }
    // A merge after the load makes one picture of the layers' extent, laid
    // out as the merge lays them (a layer at its drawn size, else its
    // image's): past the limit, alone or beside the layers, it is refused
    // before any image is read.
    if (LayersMergedAfterLoad) {
        int64_t right = 0, bottom = 0, offX = 0, offY = 0;
        for (size_t i = 0; i < loaded.size(); ++i) {
            const TRDLayer& l = *loaded[i].Layer;
            if (i > 0 && l.Cropped) continue;
            right = std::max(right, int64_t(l.PosX) + (l.Width != 0 ? l.Width : declared[i].first));
            bottom = std::max(bottom, int64_t(l.PosY) + (l.Height != 0 ? l.Height : declared[i].second));
            offX = std::max(offX, -int64_t(l.PosX));
            offY = std::max(offY, -int64_t(l.PosY));
        }
        const int64_t w = std::max<int64_t>(right + offX, 1), h = std::max<int64_t>(bottom + offY, 1);
        if (!RDImageSizeAllowedAlone(w, h)) return fail("layers reach beyond the largest image");
        // The merged picture is one more the load holds beside the layers'.
        if (!RDLoadDeclare(w * h)) return fail(RDPixelLimitRefusal());
    }
    // An image named by many layers is read once and its data counted once:
    // the copies for the other layers have no data of their own, so they
    // pass only while the load stays within its data floor. The load holds
    // each image as it is read. Deflated records past the floor are paid by
    // their data all together, for their inflated bytes. A file-type image,
    // which its reader judges by its own codec too, is paid by its own bytes
    // for its pixels at the most any coding gives, past a floor of its own:
    // the layers before it were paid by theirs. A stored record cannot give
    // more than its bytes.
    int64_t copied = 0, data = 0, inflated = 0, deflated = 0;
    std::optional<TRDIOAside> aside; // the view's own component reads file-type images
    for (auto& ld : loaded) {
        marked.Mark();
        // Where a file-type decoder left its window: what it consumed, its own read-ahead aside.
        int64_t leftAt = 0;
        ld.Image = std::make_unique<TRDBitmap>();
        ld.Image->SetLocation(FImage->GetLocation());
        if (ld.Same) {
            copied += PixelsOf(ld.Same->Image.get());
            if (!RDImageDataAllowed(copied, 0, 1, copied * 4))
                return fail("copies of layer images beyond the data floor");
            ld.Image->Assign(ld.Same->Image.get());
        } else if (encoding == -1 || encoding == -2) {
            Stream->SetPosition(ld.ImageOffset);
            const int32_t len = in.Get<int32_t>();
            if (!in.Ok || len <= 0 || len > ld.ImageEnd - Stream->GetPosition()) return fail("layer image damaged");
            TStreamWindow w(Stream, Stream->GetPosition(), len);
            bool ok;
            try {
                if (encoding == -1) {
                    // The record's size is judged by its compressed bytes before it inflates.
                    TZDecompressionStream z(&w);
                    int64_t rw = 0, rh = 0, rows = 0;
                    if (RawRecordSize(&z, rw, rh, rows) &&
                        !RDImageDataAllowed(inflated + rows, deflated + len + 4, RDExpansionDeflate,
                                            RDImageCost(rw, rh, 32)))
                        return fail("layer images larger than the file's data can fill");
                    z.Seek(0, TSeekOrigin::soBeginning);
                    ok = ld.Image->LoadRawFromStream(nullptr, &z);
                    inflated += z.GetPosition();
                    deflated += len + 4;
                } else {
                    // A stream that tells its size: rows beyond it are refused before they are allocated.
                    TRDBufferedReadStream sized(&w, false, std::min(len, ReadAhead));
                    ok = ld.Image->LoadRawFromStream(nullptr, &sized);
                }
            } catch (const Exception&) {
                ok = false; // a damaged zlib stream, or the meter's refusal
            }
            if (!ok) return fail("layer image damaged");
        } else {
            TStreamWindow w(Stream, ld.ImageOffset, ld.ImageEnd - ld.ImageOffset);
            if (!aside) aside.emplace(GetIO());
            aside->Use(ld.Image.get());
            // An 8-bit grey mask stays 8-bit, whatever the component's setting.
            const bool native = FIO->GetNativePixelFormat();
            FIO->SetNativePixelFormat(native || ld.Layer->IsMask);
            FIO->LoadFromStreamFormat(&w, encoding);
            leftAt = w.GetPosition();
            FIO->SetNativePixelFormat(native);
            if (FIO->Aborting || ld.Image->GetWidth() < 1 || ld.Image->GetHeight() < 1)
                return fail("layer image not readable");
            // A large layer's, told once its reader has found its size, for the
            // layers after it and the load's end: its pixels, held within the
            // pixel limit with the others', bound it.
            if (PixelsOf(ld.Image.get()) >= FileLayerLargePixels)
                RDLoadExpect(PixelsOf(ld.Image.get()) * FileLayerNsPerPixel);
        }
        const int64_t cost = RDImageCost(ld.Image->GetWidth(), ld.Image->GetHeight(), 32);
        if (!ld.Same) {
            const int64_t pixels = PixelsOf(ld.Image.get());
            data += pixels;
            // Paid by the bytes its decoder read, not the window's padding after them.
            const int64_t read = leftAt > 0 ? std::min(marked.Furthest(), ld.ImageOffset + leftAt) : marked.Furthest();
            const int64_t own = std::clamp<int64_t>(read - ld.ImageOffset, 0, ld.ImageEnd - ld.ImageOffset);
            const bool paid =
                encoding == -2 || (encoding == -1 ? RDImageDataAllowed(inflated, deflated, RDExpansionDeflate, cost)
                                                  : cost <= RDGetDataFloorBytes() ||
                                                        RDImageDataAllowed(pixels, own, RDLoadMostBytesPerByte, cost));
            if (!paid) return fail("layer images larger than the file's data can fill");
        }
        // Kept until the load ends: the images after it, and the merged picture, see it.
        RDLoadHold(cost, PixelsOf(ld.Image.get()));
    }
    // Every paint of the view draws the layers as they now are: the load pays
    // for one, once every picture it delivers is counted.
    for (size_t i = 0; i < loaded.size(); ++i) {
        const TRDLayer& l = *loaded[i].Layer;
        TRDBitmap* b = loaded[i].Image.get();
        if (!l.Visible || l.IsMask) continue;
        const bool lens = i > 0 && l.Magnify.Enabled && l.Magnify.Rate >= 1;
        if (!DrawnSizeAllowed(l, b, lens)) return fail("drawing the layers costs more than their file allows");
    }

    aside.reset(); // back to the view's image before that changes
    if (RDLoadRefused()) return fail(RDLoadRefusal());

    // Everything was read: the new layers replace the old; layer 0 is reused.
    ParkCurrentImage();
    std::vector<std::unique_ptr<TRDLayer>> layers;
    for (size_t i = 0; i < loaded.size(); ++i) {
        TLoadedLayer& ld = loaded[i];
        if (i == 0) {
            TRDLayer* l0 = FLayers[0].release();
            std::unique_ptr<TRDLayer> keep(l0);
            TRDLayer& s = *ld.Layer;
            l0->Visible = s.Visible, l0->BoxVisible = s.BoxVisible, l0->Transparency = s.Transparency;
            l0->PosX = s.PosX, l0->PosY = s.PosY, l0->Cropped = s.Cropped, l0->Locked = s.Locked;
            l0->Operation = s.Operation, l0->Width = s.Width, l0->Height = s.Height;
            // Fields an older version lacks keep layer 0's values.
            if (version >= 3) {
                l0->Magnify = s.Magnify;
                l0->ResampleFilter = s.ResampleFilter, l0->UseResampleFilter = s.UseResampleFilter;
                l0->Name = s.Name, l0->IsMask = s.IsMask;
            } else {
                l0->Magnify.Enabled = s.Magnify.Enabled, l0->Magnify.Rate = s.Magnify.Rate;
                l0->Magnify.Style = s.Magnify.Style;
            }
            if (version >= 4) l0->Selectable = s.Selectable;
            if (version >= 6) l0->ShadeOutside = s.ShadeOutside;
            ld.Layer = std::move(keep);
            if (version >= 3)
                ld.Layer->SetUserData(ld.UserData.empty() ? nullptr : ld.UserData.data(), int32_t(ld.UserData.size()));
        } else if (!ld.UserData.empty()) {
            ld.Layer->SetUserData(ld.UserData.data(), int32_t(ld.UserData.size()));
        }
        TRDLayer& l = *ld.Layer;
        l.ClientRect = TRect{0, 0, 0, 0};
        l.DropOwn(); // layer 0 may hold an outside image
        l.Own = std::move(ld.Image);
        l.Bitmap = l.Own.get();
        l.OwnsBitmap = true;
        layers.push_back(std::move(ld.Layer));
    }
    FLayers = std::move(layers);
    FLayersDataPixels = data;
    {
        // The last layer read is current, as if each had been made current in turn.
        const bool skip = LayersSkipUnselectable;
        LayersSkipUnselectable = false;
        ActivateLayer(LayersCount() - 1);
        LayersSkipUnselectable = skip;
    }
    FSelectionExists = false;
    FPolygon.Clear();
    EnsureMask()->Empty();
    if (FIO && FIO->Params) {
        TRDBitmap* b = FLayers[0]->Bitmap;
        FIO->Params->WIDTH = FIO->Params->ORIGINALWIDTH = b->GetWidth();
        FIO->Params->HEIGHT = FIO->Params->ORIGINALHEIGHT = b->GetHeight();
    }
    rewind.Dismiss();
    Source->SetPosition(Stream->GetPosition());
    CallBitmapChangeEvents();
    Update();
    return true;
} catch (const ERDLoadRefused& E) {
    FLayersLoadFailReason = E.Message;
    return false;
}

bool TRododUzView::LayersLoadFromFile(const std::string& FileName) {
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    return LayersLoadFromStream(&f);
}

} // namespace tess
