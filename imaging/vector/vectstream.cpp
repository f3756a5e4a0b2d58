#include "imaging/vector/vectstream.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/zlibstreams.h"
#include "platform/sys/byteorder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tess {

namespace {

// Little-endian writes of the record's fields.
class TWriter {
public:
    explicit TWriter(TStream* S) : FS(S) {}
    TStream* Stream() const { return FS; }
    void Bytes(const void* P, size_t N) { FS->WriteBuffer(P, static_cast<int64_t>(N)); }
    void U8(uint8_t V) { Bytes(&V, 1); }
    void I32(int32_t V) {
        uint8_t b[4];
        StoreLE32(b, static_cast<uint32_t>(V));
        Bytes(b, 4);
    }
    void F64(double V) {
        uint64_t u;
        std::memcpy(&u, &V, 8);
        for (int i = 0; i < 8; ++i) U8(uint8_t(u >> (8 * i)));
    }
    void Str(const std::string& T) {
        I32(static_cast<int32_t>(T.size()));
        Bytes(T.data(), T.size());
    }
    void Font(const std::optional<LOGFONT>& F) {
        U8(F ? 1 : 0);
        if (F) Bytes(&*F, sizeof(LOGFONT));
    }

private:
    TStream* FS;
};

// Reads that fail (false, with the reason) instead of running past the data.
class TReader {
public:
    TReader(TStream* S, std::string& Reason) : FS(S), FReason(Reason) {}
    TStream* Stream() const { return FS; }
    bool Fail(const char* Why) {
        if (FReason.empty()) FReason = Why;
        return false;
    }
    bool Bytes(void* P, int64_t N) {
        const int64_t n = FS->Read(P, N);
        FConsumed += std::max<int64_t>(n, 0);
        return n == N || Fail("record cut short");
    }
    // Bytes read so far.
    int64_t Consumed() const { return FConsumed; }
    bool U8(uint8_t& V) { return Bytes(&V, 1); }
    template <class E>
    bool Enum(E& V) {
        uint8_t b;
        if (!U8(b)) return false;
        V = static_cast<E>(b);
        return true;
    }
    bool I32(int32_t& V) {
        uint8_t b[4];
        if (!Bytes(b, 4)) return false;
        V = static_cast<int32_t>(LoadLE32(b));
        return true;
    }
    bool F64(double& V) {
        uint8_t b[8];
        if (!Bytes(b, 8)) return false;
        uint64_t u = 0;
        for (int i = 7; i >= 0; --i) u = u << 8 | b[i];
        std::memcpy(&V, &u, 8);
        return true;
    }
    // A count of items of Size bytes each; the items are read in pieces so that
    // a count larger than the data never allocates more than is there.
    bool Count(int32_t& N, const char* What) {
        if (!I32(N)) return false;
        if (N < 0) return Fail(What);
        return true;
    }
    template <class T>
    bool Array(std::vector<T>& Out, int32_t N, size_t Size, void (*Decode)(const uint8_t*, T&)) {
        if (int64_t(N) * int64_t(Size) > kVectMaxBlock) return Fail("list larger than any record holds");
        Out.clear();
        uint8_t buf[512];
        for (int32_t i = 0; i < N; ++i) {
            if (!Bytes(buf, static_cast<int64_t>(Size))) return false;
            Out.emplace_back();
            Decode(buf, Out.back());
        }
        return true;
    }
    bool Str(std::string& T) {
        int32_t n;
        if (!Count(n, "negative text length")) return false;
        if (n > kVectMaxBlock) return Fail("text longer than any record holds");
        T.clear();
        char buf[4096];
        while (n > 0) {
            int32_t k = std::min<int32_t>(n, sizeof(buf));
            if (!Bytes(buf, k)) return false;
            T.append(buf, k);
            n -= k;
        }
        // The stored text ends at its first 0 byte, as the writer's buffer did.
        if (size_t z = T.find('\0'); z != std::string::npos) T.resize(z);
        return true;
    }
    bool Font(std::optional<LOGFONT>& F) {
        uint8_t flag;
        if (!U8(flag)) return false;
        if (!flag) return true;
        LOGFONT lf;
        if (!Bytes(&lf, sizeof(LOGFONT))) return false;
        lf.lfFaceName[LF_FACESIZE - 1] = 0;
        F = lf;
        return true;
    }

private:
    TStream* FS;
    std::string& FReason;
    int64_t FConsumed = 0;
};

// Counts what a read adds to the bytes of what is never drawn.
class TUndrawn {
public:
    TUndrawn(TReader& R, TRDVectReadContext& C) : FR(R), FC(C), FStart(R.Consumed()) {}
    ~TUndrawn() { FC.UndrawnBytes += FR.Consumed() - FStart; }
    TUndrawn(const TUndrawn&) = delete;
    TUndrawn& operator=(const TUndrawn&) = delete;

private:
    TReader& FR;
    TRDVectReadContext& FC;
    int64_t FStart;
};

void DecodeCurve(const uint8_t* P, TRDDoublePoint& Q) {
    uint64_t u[2] = {};
    for (int k = 0; k < 2; ++k)
        for (int i = 7; i >= 0; --i) u[k] = u[k] << 8 | P[8 * k + i];
    std::memcpy(&Q.X, &u[0], 8);
    std::memcpy(&Q.Y, &u[1], 8);
}
void DecodePoint(const uint8_t* P, TPoint& Q) {
    Q.x = static_cast<int32_t>(LoadLE32(P));
    Q.y = static_cast<int32_t>(LoadLE32(P + 4));
}
void DecodeIndex(const uint8_t* P, int32_t& Q) { Q = static_cast<int32_t>(LoadLE32(P)); }
void DecodeMemoFormat(const uint8_t* P, TRDMemoFormat& Q) { std::memcpy(&Q, P, kMemoFormatSize); }

bool IsTextKind(uint8_t K) { return K == vokText || K == vokLabelLine || K == vokExtension; }

LOGFONT FallbackFont(const LOGFONT* Default, int Height) {
    LOGFONT lf = Default ? *Default : LOGFONT{};
    lf.lfHeight = Height;
    std::memset(lf.lfFaceName, 0, sizeof(lf.lfFaceName));
    std::memcpy(lf.lfFaceName, "Arial", 5);
    return lf;
}

bool LoadRecord(TReader& R, TRDVectReadContext& C, int Depth) {
    const char v = C.Version;
    ++C.Records;
    RDLoadWork(TRDLoadWork::Record, 1);
    TRDVectObject o;
    int32_t handle;
    if (v >= '<' && !R.I32(handle)) return false;
    if (!R.I32(o.X1) || !R.I32(o.Y1) || !R.I32(o.X2) || !R.I32(o.Y2) || !R.Enum(o.Kind)) return false;
    if (o.Kind >= kVectKindCount) return R.Fail("unknown object kind");
    if (v >= 'M' && !R.U8(o.AspectRatio)) return false;
    o.SoftShadow.ShadowX = o.SoftShadow.ShadowY = 2;
    if (v >= '=') {
        if (!R.U8(o.SoftShadow.Enabled) || !R.F64(o.SoftShadow.Radius) || !R.I32(o.SoftShadow.ShadowX) ||
            !R.I32(o.SoftShadow.ShadowY))
            return false;
    }
    if (v >= 'O') {
        if (!R.I32(o.SoftShadow.Intensity) || !R.U8(o.SoftShadow.Color.B) || !R.U8(o.SoftShadow.Color.G) ||
            !R.U8(o.SoftShadow.Color.R))
            return false;
    }
    {
        TUndrawn name(R, C);
        if (!R.Str(o.Name)) return false;
    }
    if (!R.Bytes(o.Reserved.data(), 4)) return false;
    if (!R.I32(o.PenColor) || !R.U8(o.PenStyle) || !R.I32(o.PenWidth) || !R.I32(o.BrushColor) || !R.U8(o.BrushStyle) ||
        !R.U8(o.Flags))
        return false;
    if (v >= '=' && !R.I32(o.Transparency)) return false;
    if (v >= '@' && !R.U8(o.Highlight)) return false;
    if (v >= 'Q' && !R.Enum(o.FontQuality)) return false;
    if (v >= 'I') {
        TUndrawn user(R, C);
        int32_t n;
        if (!R.Count(n, "negative user data length")) return false;
        std::vector<uint8_t> bytes;
        if (!R.Array<uint8_t>(bytes, n, 1, [](const uint8_t* P, uint8_t& Q) { Q = *P; })) return false;
        o.UserData.Adopt(std::move(bytes));
    }
    if (o.Kind == vokNone) {
        // A group: its members follow, each added on its own.
        int32_t n;
        if (!R.Count(n, "negative group size")) return false;
        if (Depth >= kVectMaxNesting) return R.Fail("groups nested too deep");
        for (int32_t i = 0; i < n; ++i)
            if (!LoadRecord(R, C, Depth + 1)) return false;
        return true;
    }
    const uint8_t k = o.Kind;
    if (k == vokLabelLine) {
        if (!R.I32(o.LabelBrushColor) || !R.U8(o.LabelBrushStyle) || !R.U8(o.LabelPosition)) return false;
        o.LabelShape = vlsNone;
        if (v >= 'P' && !R.Enum(o.LabelShape)) return false;
    }
    if (k == vokLine || k == vokLabelLine) {
        if (!R.Enum(o.StartShape) || !R.Enum(o.EndShape) || !R.I32(o.ShapeWidth) || !R.I32(o.ShapeLength)) return false;
    }
    if (k == vokArc && (!R.F64(o.ArcStart) || !R.F64(o.ArcEnd))) return false;
    if (k == vokBitmap) {
        if (!R.I32(o.BitmapIndex)) return false;
        if (v >= 'B' && !R.U8(o.BitmapBorder)) return false;
        TUndrawn fileName(R, C); // a bitmap's text is its file's name
        if (v >= 'F' && !R.Str(o.Text)) return false;
    }
    if (IsTextKind(k)) {
        if (v >= '4' && !R.Enum(o.TextAlign)) return false;
        if (v >= '9' && !R.U8(o.AutoSize)) return false;
        if (!R.Str(o.Text) || !R.Font(o.LogFont)) return false;
        if (v >= '?') {
            int32_t n;
            if (!R.Count(n, "negative curve point count")) return false;
            if (n > 0 && (!R.Array(o.CurvePoints, n, 16, DecodeCurve) || !R.I32(o.CurveAngle))) return false;
        }
    }
    if (k == vokMemo) {
        if (!R.Str(o.Text) || !R.Font(o.LogFont)) return false;
        uint8_t has = 1;
        if (v >= 'C' && !R.U8(has)) return false;
        if (has) {
            o.MemoCharFormats.emplace();
            if (!R.Array(*o.MemoCharFormats, static_cast<int32_t>(o.Text.size()), 4, DecodeIndex)) return false;
        }
        int32_t n;
        if (!R.Count(n, "negative memo format count")) return false;
        if (!R.Array(o.MemoFormats, n, kMemoFormatSize, DecodeMemoFormat)) return false;
        if (o.MemoCharFormats)
            for (int32_t f : *o.MemoCharFormats)
                if (f < 0 || f >= n) return R.Fail("character format outside the format list");
        if (!R.U8(o.MemoFixedFormat) || !R.U8(o.AutoSize) || !R.I32(o.MemoLineSpacing) || !R.I32(o.MemoBorderColor) ||
            !R.U8(o.MemoBorderStyle) || !R.Enum(o.TextAlign) || !R.I32(o.MemoCharHeight))
            return false;
        if (v >= 'I') {
            if (!R.U8(o.MemoHasBitmap)) return false;
            if (o.MemoHasBitmap) {
                if (!R.I32(o.BitmapIndex)) return false;
                if (v >= 'B' && !R.U8(o.BitmapBorder)) return false;
            }
        }
        if (v >= 'H')
            for (double& m : o.MemoMargins)
                if (!R.F64(m)) return false;
        if (v >= 'L' && !R.U8(o.MemoFillStyle)) return false;
    }
    if (v >= 'J' && !R.U8(o.Editable)) return false;
    if (k == vokRuler) {
        o.RulerUnit = 0;
        o.RulerType = vrtGraduated;
        if (v >= '5' && (!R.U8(o.RulerUnit) || !R.Enum(o.RulerType))) return false;
        if (v >= 'B' && !R.Font(o.LogFont)) return false;
        if (!o.LogFont) o.LogFont = FallbackFont(C.DefaultFont, 12);
    }
    if (k == vokPolyline && v >= '8') {
        int32_t n;
        if (!R.Count(n, "negative point count")) return false;
        if (!R.Array(o.PolyPoints, n, 8, DecodePoint)) return false;
        if (!R.I32(o.PolyFrame.left) || !R.I32(o.PolyFrame.top) || !R.I32(o.PolyFrame.right) ||
            !R.I32(o.PolyFrame.bottom))
            return false;
        if (v >= ';' && !R.U8(o.PolyClosed)) return false;
    }
    if (k == vokAngle) {
        if (v >= ':') {
            for (TPoint& p : o.AnglePoints)
                if (!R.I32(p.x) || !R.I32(p.y)) return false;
        } else {
            o.AnglePoints.fill(TPoint{0, 0});
        }
        if (v >= 'K' && !R.Font(o.LogFont)) return false;
        if (!o.LogFont) o.LogFont = FallbackFont(C.DefaultFont, 10);
    }
    if (k == vokExtension && v >= 'N') {
        uint8_t flag;
        if (!R.U8(flag)) return false;
        if (flag) {
            std::string cls;
            {
                TUndrawn name(R, C);
                if (!R.Str(cls)) return false;
            }
            std::unique_ptr<TRDVectExtension> ext = RDCreateVectExtension(cls);
            if (!ext) return R.Fail("extension class not registered");
            ext->SetOwner(C.Owner);
            ext->Attach();
            if (!ext->LoadFromStream(R.Stream())) return R.Fail("extension data not accepted");
            o.Extension.Reset(std::move(ext));
        }
    }
    const bool usesBitmap = k == vokBitmap || (k == vokMemo && o.MemoHasBitmap);
    if (usesBitmap && o.BitmapIndex >= C.BitmapCount) return R.Fail("bitmap index outside the bitmap list");
    if (C.Add) C.Add(std::move(o));
    return true;
}

} // namespace

void RDSaveVectObject(TStream* Stream, const TRDVectObject& O, int32_t Handle) {
    TWriter w(Stream);
    const uint8_t k = O.Kind;
    w.I32(Handle);
    w.I32(O.X1);
    w.I32(O.Y1);
    w.I32(O.X2);
    w.I32(O.Y2);
    w.U8(k);
    w.U8(O.AspectRatio);
    w.U8(O.SoftShadow.Enabled);
    w.F64(O.SoftShadow.Radius);
    w.I32(O.SoftShadow.ShadowX);
    w.I32(O.SoftShadow.ShadowY);
    w.I32(O.SoftShadow.Intensity);
    w.U8(O.SoftShadow.Color.B);
    w.U8(O.SoftShadow.Color.G);
    w.U8(O.SoftShadow.Color.R);
    w.Str(O.Name);
    w.Bytes(O.Reserved.data(), 4);
    w.I32(O.PenColor);
    w.U8(O.PenStyle);
    w.I32(O.PenWidth);
    w.I32(O.BrushColor);
    w.U8(O.BrushStyle);
    w.U8(O.Flags);
    w.I32(O.Transparency);
    w.U8(O.Highlight);
    w.U8(O.FontQuality);
    // A caller's pointer without a length is not the object's to store.
    w.I32(O.UserDataLength());
    w.Bytes(O.UserData.Owned().data(), O.UserData.Owned().size());
    if (k == vokLabelLine) {
        w.I32(O.LabelBrushColor);
        w.U8(O.LabelBrushStyle);
        w.U8(O.LabelPosition);
        w.U8(O.LabelShape);
    }
    if (k == vokLine || k == vokLabelLine) {
        w.U8(O.StartShape);
        w.U8(O.EndShape);
        w.I32(O.ShapeWidth);
        w.I32(O.ShapeLength);
    }
    if (k == vokArc) {
        w.F64(O.ArcStart);
        w.F64(O.ArcEnd);
    }
    if (k == vokBitmap) {
        w.I32(O.BitmapIndex);
        w.U8(O.BitmapBorder);
        w.Str(O.Text);
    }
    if (IsTextKind(k)) {
        w.U8(O.TextAlign);
        w.U8(O.AutoSize);
        w.Str(O.Text);
        w.Font(O.LogFont);
        w.I32(static_cast<int32_t>(O.CurvePoints.size()));
        if (!O.CurvePoints.empty()) {
            for (const TRDDoublePoint& p : O.CurvePoints) {
                w.F64(p.X);
                w.F64(p.Y);
            }
            w.I32(O.CurveAngle);
        }
    }
    if (k == vokMemo) {
        w.Str(O.Text);
        w.Font(O.LogFont);
        w.U8(O.MemoCharFormats ? 1 : 0);
        // One index per character, as many as the text has.
        if (O.MemoCharFormats)
            for (size_t i = 0; i < O.Text.size(); ++i)
                w.I32(i < O.MemoCharFormats->size() ? (*O.MemoCharFormats)[i] : 0);
        w.I32(static_cast<int32_t>(O.MemoFormats.size()));
        for (const TRDMemoFormat& f : O.MemoFormats) w.Bytes(&f, kMemoFormatSize);
        w.U8(O.MemoFixedFormat);
        w.U8(O.AutoSize);
        w.I32(O.MemoLineSpacing);
        w.I32(O.MemoBorderColor);
        w.U8(O.MemoBorderStyle);
        w.U8(O.TextAlign);
        w.I32(O.MemoCharHeight);
        w.U8(O.MemoHasBitmap);
        if (O.MemoHasBitmap) {
            w.I32(O.BitmapIndex);
            w.U8(O.BitmapBorder);
        }
        for (double m : O.MemoMargins) w.F64(m);
        w.U8(O.MemoFillStyle);
    }
    w.U8(O.Editable);
    if (k == vokRuler) {
        w.U8(O.RulerUnit);
        w.U8(O.RulerType);
        w.Font(O.LogFont);
    }
    if (k == vokPolyline) {
        w.I32(static_cast<int32_t>(O.PolyPoints.size()));
        for (const TPoint& p : O.PolyPoints) {
            w.I32(p.x);
            w.I32(p.y);
        }
        w.I32(O.PolyFrame.left);
        w.I32(O.PolyFrame.top);
        w.I32(O.PolyFrame.right);
        w.I32(O.PolyFrame.bottom);
        w.U8(O.PolyClosed);
    }
    if (k == vokAngle) {
        for (const TPoint& p : O.AnglePoints) {
            w.I32(p.x);
            w.I32(p.y);
        }
        w.Font(O.LogFont);
    }
    if (k == vokExtension) {
        // An object whose class is not registered could not be read back: none is stored.
        const TRDVectExtension* ext = O.Extension.Get();
        const std::string name = ext ? RDVectExtensionName(*ext) : std::string();
        w.U8(name.empty() ? 0 : 1);
        if (!name.empty()) {
            w.Str(name);
            const_cast<TRDVectExtension*>(ext)->SaveToStream(w.Stream());
        }
    }
}

bool RDLoadVectObject(TStream* Stream, TRDVectReadContext& Context) {
    if (Context.Version < kVectVersionFirst || Context.Version > kVectVersionCurrent) {
        Context.Reason = "unknown version";
        return false;
    }
    TReader r(Stream, Context.Reason);
    return LoadRecord(r, Context, 0);
}

void RDSaveVectObjectBlock(TStream* Stream, const std::vector<const TRDVectObject*>& Objects) {
    TZCompressionStream z(Stream, zcDefault);
    TWriter w(&z);
    w.I32(static_cast<int32_t>(Objects.size()));
    int32_t handle = 0;
    for (const TRDVectObject* o : Objects) RDSaveVectObject(&z, *o, handle++);
    z.Finish();
}

namespace {

// What the objects read take in memory: each record, and the bytes inflated
// for their texts and lists twice over (a list grows by doubling, and a
// polyline keeps its points once more as drawn). Above the data floor the
// block's own bytes pay for it at this many bytes each; a block of records
// each unlike the last packs to far fewer.
constexpr int64_t kObjectMemoryPerByte = 64;

// The inflated block as the records read it, refused (a short read) once the
// memory of what they hold is more than the deflated bytes taken so far pay.
// It inflates in blocks: a record's fields are many small reads, and asking
// the source for its position (a system call on a file) for each would cost
// more than the reading.
class TPaidInflate : public TStream {
public:
    TPaidInflate(TStream* Inflated, TStream* Source, const TRDVectReadContext& Context)
        : FInflated(Inflated), FSource(Source), FStart(Source->GetPosition()), FContext(Context) {}
    int64_t Read(void* Buffer, int64_t Count) override {
        if (Count <= 0) return 0;
        if (FAt == FEnd) Refill();
        const int64_t memory = 2 * (FDelivered + Count) + FContext.Records * RDVectObjectMemory();
        if (!RDImageDataAllowed(memory, FTaken, kObjectMemoryPerByte, memory)) {
            Refused = true;
            return 0;
        }
        return Take(static_cast<uint8_t*>(Buffer), Count);
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
        if (Origin == TSeekOrigin::soCurrent && Offset >= 0) return Skip(Offset);
        if (Origin == TSeekOrigin::soBeginning && Offset >= FDelivered) return Skip(Offset - FDelivered);
        // Anything else goes to the inflated stream, past what is kept here.
        FAt = FEnd = 0;
        FDelivered = FInflated->Seek(Offset, Origin);
        FTaken = SourceBytes();
        return FDelivered;
    }
    int64_t Delivered() const { return FDelivered; }
    int64_t SourceBytes() { return FSource->GetPosition() - FStart; }
    bool Refused = false;

private:
    static constexpr int64_t kBlock = 65536;
    int64_t Take(uint8_t* To, int64_t Count) {
        int64_t done = 0;
        while (done < Count) {
            if (FAt == FEnd && !Refill()) break;
            const int64_t n = std::min(Count - done, FEnd - FAt);
            if (To) std::memcpy(To + done, FBlock.data() + FAt, size_t(n));
            FAt += n, done += n;
        }
        FDelivered += done;
        return done;
    }
    int64_t Skip(int64_t Count) {
        Take(nullptr, Count);
        return FDelivered;
    }
    bool Refill() {
        FBlock.resize(kBlock);
        const int64_t n = FInflated->Read(FBlock.data(), kBlock);
        FAt = 0, FEnd = std::max<int64_t>(n, 0);
        FTaken = SourceBytes();
        return FEnd > 0;
    }
    TStream* FInflated;
    TStream* FSource;
    int64_t FStart;
    const TRDVectReadContext& FContext;
    int64_t FDelivered = 0;
    int64_t FTaken = 0; // the source's bytes inflated so far
    std::vector<uint8_t> FBlock;
    int64_t FAt = 0, FEnd = 0;
};

} // namespace

int64_t RDVectObjectMemory() { return int64_t(sizeof(TRDVectObject)); }

bool RDLoadVectObjectBlock(TStream* Stream, TRDVectReadContext& Context) {
    try {
        TZDecompressionStream z(Stream);
        TPaidInflate paid(&z, Stream, Context);
        const auto refused = [&] {
            if (paid.Refused) Context.Reason = "objects hold more than the file's data pays for";
            return false;
        };
        TReader r(&paid, Context.Reason);
        int32_t n;
        if (!r.Count(n, "negative object count")) return refused();
        for (int32_t i = 0; i < n; ++i)
            if (!RDLoadVectObject(&paid, Context)) return refused();
        // Reach the block's end, so that a cut checksum fails too.
        uint8_t rest;
        z.Read(&rest, 1);
        // The inflated bytes that carry what is drawn, as a share of the deflated ones.
        const int64_t inflated = std::max<int64_t>(paid.Delivered(), 1);
        const int64_t drawn = std::clamp<int64_t>(inflated - Context.UndrawnBytes, 0, inflated);
        Context.BlockBytes = paid.SourceBytes();
        Context.PictureBytes = int64_t(double(Context.BlockBytes) * double(drawn) / double(inflated));
        return true;
    } catch (const EZDecompressionError& e) {
        Context.Reason = std::string("object block: ") + e.Message;
        return false;
    }
}

bool RDTryRDVStream(TStream* Stream) {
    int64_t pos = Stream->GetPosition();
    char b[4];
    bool ok = Stream->Read(b, 4) == 4 && std::memcmp(b, "RDV", 3) == 0 && b[3] >= kVectVersionFirst &&
              b[3] <= kVectVersionCurrent;
    Stream->SetPosition(pos);
    return ok;
}

} // namespace tess
