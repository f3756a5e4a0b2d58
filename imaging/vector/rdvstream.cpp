// The vector view's RDV and ALL streams and its clipboard block.
#include "imaging/vector/rododuzvect.h"

#include "imaging/core/loadmeter.h"
#include "imaging/core/streams.h"
#include "imaging/core/zlibstreams.h"
#include "imaging/formats/bmp.h"
#include "imaging/formats/png.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/vector/clipboardopen.h"
#include "imaging/vector/vectobjectfiles.h"
#include "imaging/vector/vectpaint.h"
#include "imaging/vector/vectstream.h"
#include "platform/kernel/memory.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/exception.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tess {

namespace {

constexpr char kRDVMagic[3] = {'R', 'D', 'V'};
constexpr int64_t kRDVLengthOffset = 4;
// Versions whose bitmaps are BMP images, and those that follow each image with
// a zlib alpha block.
constexpr char kRDVLastBMPVersion = '2';
constexpr char kRDVFirstAlphaBlock = '7', kRDVLastAlphaBlock = '<';
// The most pixels one byte of an older stream's bitmap gives: its run-length codes.
constexpr int64_t kRDVBMPRunPixelsPerByte = 128;
constexpr int32_t kRDVReadAhead = 1 << 16;

void WriteI32(TStream* S, int32_t V) {
    uint8_t b[4];
    StoreLE32(b, static_cast<uint32_t>(V));
    S->WriteBuffer(b, 4);
}

bool ReadI32(TStream* S, int32_t& V) {
    uint8_t b[4];
    if (S->Read(b, 4) != 4) return false;
    V = static_cast<int32_t>(LoadLE32(b));
    return true;
}

bool ReadF64(TStream* S, double& V) {
    uint8_t b[8];
    if (S->Read(b, 8) != 8) return false;
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = u << 8 | b[i];
    std::memcpy(&V, &u, 8);
    return true;
}

void WriteF64(TStream* S, double V) {
    uint64_t u;
    std::memcpy(&u, &V, 8);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = uint8_t(u >> (8 * i));
    S->WriteBuffer(b, 8);
}

// The alpha block of older streams: L bytes of zlib data that inflate to the
// alpha rows, bottom row first.
bool ReadAlphaBlock(TStream* S, TRDBitmap* Bitmap, std::string& Reason) {
    int32_t n;
    if (!ReadI32(S, n)) return Reason = "alpha block cut short", false;
    if (n < 0 || n > kVectMaxBlock) return Reason = "alpha block length out of range", false;
    // Read in pieces, so that a length beyond the data allocates no more than is there.
    std::vector<uint8_t> packed;
    uint8_t buf[4096];
    for (int32_t left = n; left > 0;) {
        const int32_t k = std::min<int32_t>(left, sizeof(buf));
        if (S->Read(buf, k) != k) return Reason = "alpha block cut short", false;
        packed.insert(packed.end(), buf, buf + k);
        left -= k;
    }
    TRDBitmap* alpha = Bitmap->GetAlphaChannel();
    if (!alpha) return Reason = "alpha block without an image", false;
    try {
        TRDMemStream m(packed.data(), int64_t(packed.size()));
        TZDecompressionStream z(&m);
        const int64_t row = alpha->GetRowLen();
        for (int y = alpha->GetHeight() - 1; y >= 0; --y)
            if (z.Read(alpha->GetScanline(y), row) != row) return Reason = "alpha block shorter than the image", false;
    } catch (const EZDecompressionError& e) {
        return Reason = "alpha block: " + e.Message, false;
    }
    return true;
}

// The size a PNG entry declares, the bytes of its rows as filtered (a filter
// byte a row) and the bytes of its image data, from its chunk headers alone;
// the position is restored; End is where the PNG ends (0 where that cannot be
// told). False where they cannot be told (the PNG reader then gives the reason).
bool PeekPNG(TStream* S, int64_t& Width, int64_t& Height, int64_t& RowBytes, int64_t& DataBytes, int64_t& End) {
    const int64_t start = S->GetPosition(), size = S->GetSize();
    uint8_t head[26];
    bool ok = S->Read(head, 26) == 26 && LoadBE32(head + 8) == 13 && std::memcmp(head + 12, "IHDR", 4) == 0;
    Width = ok ? LoadBE32(head + 16) : 0;
    Height = ok ? LoadBE32(head + 20) : 0;
    const int channels = !ok ? 0 : head[25] == 2 ? 3 : head[25] == 4 ? 2 : head[25] == 6 ? 4 : 1;
    // A PNG's sides are below 2^31 and its depth at most 16; any other IHDR is
    // damaged, and the product saturates rather than wraps.
    ok = ok && Width <= INT32_MAX && Height <= INT32_MAX && head[24] <= 16;
    const int64_t row = 1 + (Width * channels * (ok ? head[24] : 0) + 7) / 8;
    RowBytes = Height > 0 && row > INT64_MAX / Height ? INT64_MAX : row * Height;
    DataBytes = 0;
    End = 0;
    for (int64_t at = start + 33; ok;) {
        uint8_t chunk[8];
        S->SetPosition(at);
        if (S->Read(chunk, 8) != 8) break;
        const int64_t len = LoadBE32(chunk);
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0) DataBytes += std::min(len, size - at - 8);
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) {
            End = at + 12 + len;
            break;
        }
        at += 12 + len;
    }
    S->SetPosition(start);
    return ok;
}

// Every picture the bitmap list declares, told from the PNG headers before
// any is decoded; the position is restored. False, with the meter's words,
// once together they pass the pixel limit. An entry whose end cannot be told
// (an older stream's BMP, a damaged PNG) ends the count: its reader judges it.
bool BitmapsDeclared(TStream* S, char Version, int32_t Count) {
    const int64_t start = S->GetPosition();
    TScopeGuard back([&] { S->SetPosition(start); });
    if (Version <= kRDVLastBMPVersion) return true;
    for (int32_t i = 0; i < Count; ++i) {
        int32_t refs;
        if (!ReadI32(S, refs)) return true;
        if (refs <= 0) continue;
        int64_t w = 0, h = 0, rows = 0, data = 0, end = 0;
        if (!PeekPNG(S, w, h, rows, data, end) || end <= 0) return true;
        if (!RDLoadDeclare(w * h)) return false;
        S->SetPosition(end);
        if (Version >= kRDVFirstAlphaBlock && Version <= kRDVLastAlphaBlock) {
            int32_t n;
            if (!ReadI32(S, n) || n < 0) return true;
            S->Seek(n, TSeekOrigin::soCurrent);
        }
    }
    return true;
}

// The fewest coded bytes that can give an entry's image, at the most its
// coding expands: a PNG's rows (RowBytes, or one bit a pixel where its header
// could not be read) or an older stream's bitmap, and the alpha block after it.
int64_t CodedBytesNeeded(char Version, int64_t Width, int64_t Height, int64_t RowBytes) {
    const int64_t pixels = Width * Height;
    int64_t n = Version <= kRDVLastBMPVersion ? pixels / kRDVBMPRunPixelsPerByte
                                              : std::max(RowBytes, Height * (1 + (Width + 7) / 8)) / RDExpansionDeflate;
    if (Version >= kRDVFirstAlphaBlock && Version <= kRDVLastAlphaBlock) n += pixels / RDExpansionDeflate;
    return n;
}

std::unique_ptr<TRDBitmap> ReadImage(TStream* S, char Version, std::string& Reason) {
    auto b = std::make_unique<TRDBitmap>();
    TIOParamsVals params(nullptr);
    TRDProgressRecord progress;
    bool aborting = false;
    progress.AbortFlag = &aborting;
    try {
        if (Version <= kRDVLastBMPVersion) RDReadBMPStream(S, b.get(), 0, params, progress, false, false, false);
        else RDReadPNGStream(S, b.get(), params, progress, false);
    } catch (const Exception& e) {
        Reason = "bitmap entry: " + e.Message;
        return nullptr;
    }
    if (aborting || b->IsEmpty()) {
        Reason = "bitmap entry is not a readable image";
        if (progress.FailReason) Reason += std::string(": ") + progress.FailReason;
        return nullptr;
    }
    if (Version >= kRDVFirstAlphaBlock && Version <= kRDVLastAlphaBlock && !ReadAlphaBlock(S, b.get(), Reason))
        return nullptr;
    return b;
}

// Runs Read over a read-ahead view of Source, from a file as from memory, and
// leaves Source where the read ended. A refusal of the load's meter, raised
// or not, fails the read with the meter's reason.
template <class TRead>
bool MeteredRead(TStream* Source, std::string& Reason, TRead&& Read) {
    bool ok = false;
    try {
        TRDBufferedReadStream in(Source, false, kRDVReadAhead);
        TScopeGuard leave([&] { Source->SetPosition(in.GetPosition()); });
        ok = Read(static_cast<TStream*>(&in));
    } catch (const ERDLoadRefused&) {
        ok = false;
    }
    if (!RDLoadRefused()) return ok;
    Reason = RDLoadRefusal();
    return false;
}

} // namespace

void TRododUzVect::SaveToStreamRDV(TStream* Stream) {
    CompactSharedBitmaps();
    const int64_t start = Stream->GetPosition();
    Stream->WriteBuffer(kRDVMagic, 3);
    Stream->WriteBuffer(&kVectVersionCurrent, 1);
    WriteI32(Stream, 0); // the length, once known
    WriteF64(Stream, FMeasureScale);
    WriteI32(Stream, GetSharedBitmapSlots());
    for (int i = 0; i < GetSharedBitmapSlots(); ++i) {
        // The default object's hold is not stored: a reader gives it back its own bitmap.
        const int count = FStore.Bitmaps[i].Count - (FDefault.BitmapIndex == i ? 1 : 0);
        WriteI32(Stream, count);
        if (count <= 0) continue;
        TRDBitmap* b = FStore.Bitmaps[i].Bitmap.get();
        TIOParamsVals params(nullptr);
        TRDProgressRecord progress;
        RDWritePNGStream(Stream, b, params, progress, b->HasAlphaChannel() ? b->GetAlphaChannel() : nullptr);
    }
    std::vector<const TRDVectObject*> objects;
    for (int h : FStore.DrawOrder) objects.push_back(&FStore.Objects[h]);
    RDSaveVectObjectBlock(Stream, objects);
    const int64_t end = Stream->GetPosition();
    Stream->SetPosition(start + kRDVLengthOffset);
    WriteI32(Stream, static_cast<int32_t>(end - start));
    Stream->SetPosition(end);
}

bool TRododUzVect::ReadRDV(TStream* Stream, TRDVectStore& Store, double& Scale, int64_t& PictureBytes) {
    auto fail = [&](std::string Why) {
        FLoadFailReason = std::move(Why);
        return false;
    };
    char head[4];
    if (Stream->Read(head, 4) != 4 || std::memcmp(head, kRDVMagic, 3) != 0 || head[3] < kVectVersionFirst ||
        head[3] > kVectVersionCurrent)
        return fail("not a vector object stream");
    const char version = head[3];
    int32_t length, count;
    if (!ReadI32(Stream, length)) return fail("header cut short");
    if (version == kVectVersionFirst) {
        int32_t s;
        if (!ReadI32(Stream, s)) return fail("header cut short");
        Scale = s;
    } else if (!ReadF64(Stream, Scale)) {
        return fail("header cut short");
    }
    // A scale drawing cannot take measures as stored: in image pixels.
    if (!std::isfinite(Scale) || Scale <= 0) Scale = 1;
    if (!ReadI32(Stream, count)) return fail("header cut short");
    if (count < 0) return fail("negative bitmap count");
    // Each entry takes 4 bytes at least: the list is made once, for what the stream can hold.
    if (count > (Stream->GetSize() - Stream->GetPosition()) / 4) return fail("bitmap list cut short");
    if (!RDLoadMemoryAllowed(int64_t(count) * int64_t(sizeof(TRDSharedBitmap)))) return fail(RDLoadRefusal());
    if (!BitmapsDeclared(Stream, version, count)) return fail(RDPixelLimitRefusal());
    Store.Bitmaps.reserve(size_t(count));

    // Bitmaps are shared while loading, as stored. The load holds each as it
    // is read: past its data floor the bitmaps' data pays for all their
    // pictures together, at the most their coding gives, so many images each
    // below the floor do not pass for nothing.
    std::vector<std::pair<int32_t, int64_t>> imageBytes; // the entries that hold an image
    int64_t needed = 0, bytes = 0;
    for (int32_t i = 0; i < count; ++i) {
        RDLoadWork(TRDLoadWork::Record, 1);
        int32_t refs;
        if (!ReadI32(Stream, refs)) return fail("bitmap list cut short");
        Store.Bitmaps.emplace_back();
        if (refs <= 0) continue;
        const int64_t at = Stream->GetPosition();
        // A PNG entry is judged by its header and its data before it is decoded.
        int64_t w = 0, h = 0, rows = 0, data = 0, end = 0;
        const bool peeked = version > kRDVLastBMPVersion && PeekPNG(Stream, w, h, rows, data, end) && w > 0 && h > 0;
        if (peeked) {
            if (!RDImageSizeAllowed(w, h)) return fail(RDPixelLimitRefusal());
            if (!RDImageDataAllowed(needed + CodedBytesNeeded(version, w, h, rows), bytes + data, RDExpansionStored,
                                    RDImageCost(w, h, 32)))
                return fail("bitmaps larger than the file's data can fill");
        }
        auto b = ReadImage(Stream, version, FLoadFailReason);
        if (!b) return false;
        imageBytes.emplace_back(i, Stream->GetPosition() - at);
        const int64_t bw = b->GetWidth(), bh = b->GetHeight();
        const int64_t cost = RDImageCost(bw, bh, 32);
        needed += CodedBytesNeeded(version, bw, bh, peeked && bw == w && bh == h ? rows : 0);
        bytes += imageBytes.back().second;
        if (!RDImageDataAllowed(needed, bytes, RDExpansionStored, cost))
            return fail("bitmaps larger than the file's data can fill");
        // Kept until the load ends: the bitmaps after it, and the picture they are drawn on, see it.
        RDLoadHold(cost, bw * bh);
        Store.Bitmaps.back().Bitmap = std::move(b); // counts are rebuilt as the objects take them
    }
    TRDVectReadContext context;
    context.Version = version;
    context.BitmapCount = count;
    context.DefaultFont = FDefault.LogFont ? &*FDefault.LogFont : nullptr;
    context.Owner = this;
    context.Add = [&](TRDVectObject&& O) {
        RDVectSoundValues(O);
        // Moved in whole: the block and the extension object read go with it.
        const int h = Store.Add(std::move(O), true);
        if (TRDVectExtension* e = Store.Objects[h].Extension.Get()) e->SetHandle(h);
    };
    if (!RDLoadVectObjectBlock(Stream, context)) return fail(context.Reason);
    // Slots no object took are emptied; the images objects show are data.
    PictureBytes = context.PictureBytes;
    for (const auto& [i, n] : imageBytes)
        if (Store.Bitmaps[size_t(i)].Count > 0) PictureBytes += n;
    for (TRDSharedBitmap& e : Store.Bitmaps)
        if (e.Count == 0) e.Bitmap.reset();
    return true;
}

void TRododUzVect::CommitRDV(TRDVectStore&& Store, double Scale, int64_t PictureBytes) {
    FLoadedPictureBytes = PictureBytes;
    // The default object's bitmap goes back in.
    TRDBitmap* own = FStore.BitmapAt(FDefault.BitmapIndex);
    FDefault.BitmapIndex = -1;
    Store.SetBitmap(FDefault, own, FShareBitmaps);
    CancelVectorAction();
    FPolyline = FAngle = -1;
    FStore = std::move(Store);
    FSelection.clear();
    FMeasureScale = Scale;
    DoVectorialChanged();
    Update();
}

bool TRododUzVect::Accepted(TRDVectStore& Store, double Scale, int64_t PictureBytes, const TRDVectLoadChecks& Checks) {
    if (Checks.Judge) {
        // The default object's bitmap and the selection point into the view's own store.
        std::vector<int> selection = std::move(FSelection);
        FSelection.clear();
        const int defaultBitmap = std::exchange(FDefault.BitmapIndex, -1);
        std::swap(FStore, Store);
        std::swap(FMeasureScale, Scale);
        std::swap(FLoadedPictureBytes, PictureBytes);
        TScopeGuard back([&] {
            std::swap(FLoadedPictureBytes, PictureBytes);
            std::swap(FMeasureScale, Scale);
            std::swap(FStore, Store);
            FDefault.BitmapIndex = defaultBitmap;
            FSelection = std::move(selection);
        });
        if (!Checks.Judge(FLoadFailReason)) return false;
    }
    return !Checks.Prepare || Checks.Prepare(FLoadFailReason);
}

namespace {

// Objects a view keeps are drawn at every paint: a load that names no judge
// of its own has their drawing judged once by its meter, on a picture of the
// view's image, before they are kept.
TRododUzVect::TRDVectLoadChecks DrawingJudged(TRododUzVect* View) {
    TRododUzVect::TRDVectLoadChecks checks;
    checks.Judge = [View](std::string& Why) { return RDVectDrawingAllowed(View, Why); };
    return checks;
}

} // namespace

bool TRododUzVect::LoadFromStreamRDV(TStream* Stream) { return LoadFromStreamRDV(Stream, DrawingJudged(this)); }

bool TRododUzVect::LoadFromStreamRDV(TStream* Stream, const TRDVectLoadChecks& Checks) {
    FLoadFailReason.clear();
    TRDLoadScope whole; // the objects' pictures count together
    // Everything goes into a new store first; the view changes only once the
    // whole stream has been read and accepted.
    TRDVectStore store;
    double scale = 1;
    int64_t picture = 0;
    if (!MeteredRead(Stream, FLoadFailReason, [&](TStream* In) { return ReadRDV(In, store, scale, picture); }))
        return false;
    if (!Accepted(store, scale, picture, Checks)) return false;
    CommitRDV(std::move(store), scale, picture);
    return true;
}

bool TRododUzVect::LoadFromFileRDV(const std::string& FileName) {
    return LoadFromFileRDV(FileName, DrawingJudged(this));
}

bool TRododUzVect::LoadFromFileRDV(const std::string& FileName, const TRDVectLoadChecks& Checks) {
    FLoadFailReason.clear();
    if (FileName.empty()) return false;
    try {
        TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
        return LoadFromStreamRDV(&f, Checks);
    } catch (const Exception& e) {
        FLoadFailReason = e.Message;
        return false;
    }
}

void TRododUzVect::SaveToStreamAll(TStream* Stream, int Compression) {
    // The offset is counted from position 0, but it goes where this stream
    // starts: a caller's bytes before it are never overwritten.
    const int64_t start = Stream->GetPosition();
    WriteI32(Stream, 0);
    LayersSaveToStream(Stream, Compression);
    const int64_t at = Stream->GetPosition();
    Stream->SetPosition(start);
    WriteI32(Stream, static_cast<int32_t>(at));
    Stream->SetPosition(at);
    SaveToStreamRDV(Stream);
}

bool TRododUzVect::LoadFromStreamAll(TStream* Stream, bool JudgeDrawing) {
    FLoadFailReason.clear();
    TRDLoadScope whole; // layers and objects count together
    if (JudgeDrawing) {
        const int64_t start = Stream->GetPosition();
        const bool allowed = RDVectAllDrawingAllowed(
            this, [&](TRododUzVect* Aside) { return Aside->LoadFromStreamAll(Stream, false); }, FLoadFailReason);
        Stream->SetPosition(start);
        if (!allowed) return false;
    }
    // The objects are read aside first and the layers keep themselves on a
    // failed read, so neither part is replaced unless both load.
    TRDVectStore store;
    double scale = 1;
    int64_t picture = 0, layers = 0, end = 0;
    const bool objects = MeteredRead(Stream, FLoadFailReason, [&](TStream* In) {
        int32_t at;
        if (!ReadI32(In, at)) return FLoadFailReason = "offset cut short", false;
        if (at < 4 || at > In->GetSize()) return FLoadFailReason = "object offset outside the stream", false;
        layers = In->GetPosition();
        In->SetPosition(at);
        if (!ReadRDV(In, store, scale, picture)) return false;
        end = In->GetPosition();
        return true;
    });
    if (!objects) return false;
    Stream->SetPosition(layers);
    if (!LayersLoadFromStream(Stream)) {
        FLoadFailReason =
            RDLoadRefused() ? std::string(RDLoadRefusal()) : "layers not readable: " + GetLayersLoadFailReason();
        return false;
    }
    CommitRDV(std::move(store), scale, picture);
    Stream->SetPosition(end);
    return true;
}

bool TRododUzVect::LoadFromFileAll(const std::string& FileName, bool JudgeDrawing) {
    FLoadFailReason.clear();
    if (FileName.empty()) return false;
    try {
        TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
        return LoadFromStreamAll(&f, JudgeDrawing);
    } catch (const Exception& e) {
        FLoadFailReason = e.Message;
        return false;
    }
}

bool TRododUzVect::LoadFromClipboardRDV() {
    FLoadFailReason.clear();
    if (!RDVectClipboardFormat() || !RDOpenClipboard(HandleAllocated() ? GetHandle() : nullptr)) return false;
    TClipboardCloser closer;
    HGLOBAL h =
        IsClipboardFormatAvailable(RDVectClipboardFormat()) ? GetClipboardData(RDVectClipboardFormat()) : nullptr;
    const void* p = h ? GlobalLock(h) : nullptr;
    if (!p) return false;
    // Another program may have put any block under this name: the reader sees
    // exactly the block's bytes and nothing past them.
    TRDMemStream m(p, int64_t(GlobalSize(h)));
    const bool ok = LoadFromStreamRDV(&m);
    GlobalUnlock(h);
    return ok;
}

} // namespace tess
