#include "imaging/view/layer.h"

#include "imaging/view/rododuzview.h"
#include "platform/sys/stream.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace tess {

namespace {

// An identifier tells a layer from every other of the process (undo finds
// layers by it): one value drawn from the kernel, then a count on it, so that
// a file of many layers makes no system call for each.
TGUID NextLayerGUID() {
    static const TGUID base = [] {
        TGUID g;
        CoCreateGuid(&g);
        return g;
    }();
    static std::atomic<uint64_t> made{0};
    const uint64_t n = made.fetch_add(1, std::memory_order_relaxed);
    TGUID g = base;
    g.D1 += uint32_t(n);
    g.D2 = uint16_t(g.D2 + uint16_t(n >> 32));
    return g;
}

} // namespace

TRDLayer::TRDLayer(TRododUzView* AOwner, bool UseBitmap, TRDBitmap* ABitmap) : Owner(AOwner), GUID(NextLayerGUID()) {
    if (UseBitmap) {
        Bitmap = ABitmap;
    } else {
        Own = std::make_unique<TRDBitmap>();
        if (ABitmap) {
            Own->SetLocation(ABitmap->GetLocation());
            if (ABitmap->GetWidth() > 0 && ABitmap->GetHeight() > 0)
                Own->Allocate(ABitmap->GetWidth(), ABitmap->GetHeight(), ABitmap->GetPixelFormat());
        }
        Bitmap = Own.get();
    }
    OwnsBitmap = true;
    Reset();
}

TRDLayer::~TRDLayer() { DropOwn(); }

void TRDLayer::DropOwn() {
    // A lent bitmap is the lender's to free.
    if (!OwnsBitmap) (void)Own.release();
    Own.reset();
}

void TRDLayer::Reset() {
    Visible = true;
    Transparency = 255;
    PosX = PosY = 0;
    ClientRect = TRect{0, 0, 0, 0};
    Width = Height = 0;
    Cropped = false;
    BoxVisible = true;
    Selectable = true;
    Locked = false;
    Magnify = TRDMagnify{};
    Operation = 0;
    SetUserData(nullptr, 0);
    IsMask = false;
    ShadeOutside = false;
    std::memset(DrawnRect, 0, sizeof DrawnRect);
    for (auto& p : RotatedCorners) p = TPoint{0, 0};
    SetRotate(0);
    RotateCenterX = RotateCenterY = 0.5;
}

void TRDLayer::SetUserData(void* Data, int32_t Length) {
    FUserBlock.reset();
    if (Data && Length > 0) {
        FUserBlock.reset(new uint8_t[size_t(Length)]);
        std::memcpy(FUserBlock.get(), Data, size_t(Length));
        FUserData = FUserBlock.get();
        FUserDataLen = Length;
    } else {
        FUserData = Data;
        FUserDataLen = 0;
    }
}

void TRDLayer::Assign(TRDLayer* Source) {
    if (!Source || Source == this) return;
    Width = Source->Width;
    Height = Source->Height;
    if (Bitmap && Source->Bitmap) Bitmap->Assign(Source->Bitmap);
    Visible = Source->Visible;
    BoxVisible = Source->BoxVisible;
    Selectable = Source->Selectable;
    Transparency = Source->Transparency;
    PosX = Source->PosX;
    PosY = Source->PosY;
    ClientRect = Source->ClientRect;
    Cropped = Source->Cropped;
    Locked = Source->Locked;
    Magnify = Source->Magnify;
    Operation = Source->Operation;
    SetUserData(Source->FUserData, Source->FUserDataLen);
    ResampleFilter = Source->ResampleFilter;
    UseResampleFilter = Source->UseResampleFilter;
    Name = Source->Name;
    IsMask = Source->IsMask;
    ShadeOutside = Source->ShadeOutside;
}

int TRDLayer::GetWidth() const { return Width != 0 ? Width : (Bitmap ? Bitmap->GetWidth() : 0); }
int TRDLayer::GetHeight() const { return Height != 0 ? Height : (Bitmap ? Bitmap->GetHeight() : 0); }

void TRDLayer::SetRotate(double Value) {
    if (Value == std::trunc(Value) && std::fmod(Value, 360.0) == 0) Value = 0;
    FRotate = Value;
}

int TRDLayer::ClientToLayerX(int X) {
    const int w = GetWidth();
    if (w == 0 || !Owner || !Bitmap) return 0;
    const double zx = Owner->GetZoomX() / 100;
    return int(std::trunc(double(Owner->ClientToBitmapX(X - int(std::trunc(PosX * zx)))) / w * Bitmap->GetWidth()));
}

int TRDLayer::ClientToLayerY(int Y) {
    const int h = GetHeight();
    if (h == 0 || !Owner || !Bitmap) return 0;
    const double zy = Owner->GetZoomY() / 100;
    return int(std::trunc(double(Owner->ClientToBitmapY(Y - int(std::trunc(PosY * zy)))) / h * Bitmap->GetHeight()));
}

int TRDLayer::LayerToClientX(int X) {
    if (!Owner || !Bitmap || Bitmap->GetWidth() == 0) return 0;
    const double zx = Owner->GetZoomX() / 100;
    return Owner->BitmapToClientX(int(std::trunc(double(X) / Bitmap->GetWidth() * GetWidth()))) +
           int(std::trunc(PosX * zx));
}

int TRDLayer::LayerToClientY(int Y) {
    if (!Owner || !Bitmap || Bitmap->GetHeight() == 0) return 0;
    const double zy = Owner->GetZoomY() / 100;
    return Owner->BitmapToClientY(int(std::trunc(double(Y) / Bitmap->GetHeight() * GetHeight()))) +
           int(std::trunc(PosY * zy));
}

namespace {

struct TRecordWriter {
    std::vector<uint8_t> B;
    void Put(const void* P, size_t N) {
        auto* c = static_cast<const uint8_t*>(P);
        B.insert(B.end(), c, c + N);
    }
    void I32(int32_t V) { Put(&V, 4); }
    void U8(uint8_t V) { Put(&V, 1); }
    void F64(double V) { Put(&V, 8); }
};

struct TRecordReader {
    const uint8_t* P;
    size_t N, At = 0;
    bool Ok = true;
    bool Get(void* D, size_t K) {
        if (!Ok || K > N - At) return Ok = false;
        std::memcpy(D, P + At, K);
        At += K;
        return true;
    }
    int32_t I32() {
        int32_t v = 0;
        Get(&v, 4);
        return v;
    }
    bool B8() {
        uint8_t v = 0;
        Get(&v, 1);
        return v != 0;
    }
    uint8_t U8() {
        uint8_t v = 0;
        Get(&v, 1);
        return v;
    }
    double F64() {
        double v = 0;
        Get(&v, 8);
        return v;
    }
};

} // namespace

void TRDLayer::SaveToStream(TStream* Stream, bool WithBitmap) {
    TRecordWriter w;
    w.I32(0); // length, patched below
    w.Put(&GUID, 16);
    w.I32(Width);
    w.I32(Height);
    w.U8(Visible);
    w.U8(BoxVisible);
    w.U8(Selectable);
    w.I32(Transparency);
    w.I32(PosX);
    w.I32(PosY);
    w.I32(ClientRect.left);
    w.I32(ClientRect.top);
    w.I32(ClientRect.right);
    w.I32(ClientRect.bottom);
    w.U8(Cropped);
    w.U8(Locked);
    w.Put(&Magnify, sizeof Magnify);
    w.U8(Operation);
    w.I32(0); // the user-data slot: an address means nothing outside this process
    w.U8(ResampleFilter);
    w.U8(UseResampleFilter);
    w.I32(int32_t(Name.size()));
    w.Put(Name.data(), Name.size());
    w.U8(IsMask);
    w.U8(ShadeOutside);
    w.F64(FRotate);
    w.F64(RotateCenterX);
    w.F64(RotateCenterY);
    w.U8(WithBitmap && Bitmap);
    const int64_t start = Stream->GetPosition();
    Stream->WriteBuffer(w.B.data(), int64_t(w.B.size()));
    if (WithBitmap && Bitmap) Bitmap->SaveRawToStream(nullptr, Stream);
    const int64_t end = Stream->GetPosition();
    const int32_t len = int32_t(end - start);
    Stream->SetPosition(start);
    Stream->WriteBuffer(&len, 4);
    Stream->SetPosition(end);
}

bool TRDLayer::LoadFromStream(TStream* Stream) {
    const int64_t start = Stream->GetPosition();
    int32_t len = 0;
    if (Stream->Read(&len, 4) != 4 || len < 123 || len > Stream->GetSize() - start) {
        Stream->SetPosition(start);
        return false;
    }
    std::vector<uint8_t> rec(size_t(len) - 4);
    Stream->ReadBuffer(rec.data(), int64_t(rec.size()));
    TRecordReader r{rec.data(), rec.size()};
    TGUID guid;
    r.Get(&guid, 16);
    const int32_t w = r.I32(), h = r.I32();
    const bool vis = r.B8(), box = r.B8(), sel = r.B8();
    const int32_t tr = r.I32(), px = r.I32(), py = r.I32();
    TRect cr;
    cr.left = r.I32(), cr.top = r.I32(), cr.right = r.I32(), cr.bottom = r.I32();
    const bool crop = r.B8(), lock = r.B8();
    TRDMagnify mag;
    r.Get(&mag, sizeof mag);
    const uint8_t op = r.U8();
    (void)r.I32(); // stored user-data slot: the layer keeps its own
    const uint8_t filt = r.U8();
    const bool useFilt = r.B8();
    const int32_t n = r.I32();
    std::string name;
    if (n < 0 || size_t(n) > r.N - r.At) r.Ok = false;
    if (r.Ok) {
        name.assign(reinterpret_cast<const char*>(rec.data() + r.At), size_t(n));
        r.At += size_t(n);
    }
    const bool mask = r.B8(), shade = r.B8();
    const double rot = r.F64(), rcx = r.F64(), rcy = r.F64();
    const bool hasBitmap = r.B8();
    if (!r.Ok || filt > rfProjectWB || !std::isfinite(rot)) {
        Stream->SetPosition(start);
        return false;
    }
    if (hasBitmap) {
        // Through a sized stream, so a record cut short cannot be read past.
        TMemoryStream m;
        m.WriteBuffer(rec.data() + r.At, int64_t(rec.size() - r.At));
        m.SetPosition(0);
        auto b = std::make_unique<TRDBitmap>();
        if (!b->LoadRawFromStream(nullptr, &m)) {
            Stream->SetPosition(start);
            return false;
        }
        if (Bitmap) Bitmap->Assign(b.get());
    }
    GUID = guid;
    Width = w, Height = h;
    Visible = vis, BoxVisible = box, Selectable = sel;
    Transparency = tr, PosX = px, PosY = py;
    ClientRect = cr;
    Cropped = crop, Locked = lock;
    Magnify = mag;
    Operation = op;
    ResampleFilter = TResampleFilter(filt);
    UseResampleFilter = useFilt;
    Name = std::move(name);
    IsMask = mask, ShadeOutside = shade;
    SetRotate(rot);
    RotateCenterX = rcx, RotateCenterY = rcy;
    Stream->SetPosition(start + len);
    return true;
}

} // namespace tess
