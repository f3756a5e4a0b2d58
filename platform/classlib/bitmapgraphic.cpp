// TBitmap: one block of bottom-up pixel rows with a canvas on it, and its BMP
// file form.

#include "platform/classlib/graphics.h"
#include "platform/classlib/stdbitmaps.h"

#include "platform/gdi/gdi.h"
#include "platform/sys/loadmeter.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace tess {

// The bitmap's canvas: a memory DC holding the bitmap, made when first drawn on.
class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap* Owner) : FBitmap(Owner) {}
    ~TBitmapCanvas() override { FreeContext(); }

    // Takes the DC apart; the next drawing makes a new one.
    void FreeContext() {
        HDC dc = HandleNoState();
        if (!dc) return;
        SetHandle(nullptr);
        if (FOldBitmap) SelectObject(dc, FOldBitmap);
        FOldBitmap = nullptr;
        DeleteDC(dc);
    }

protected:
    void CreateHandle() override {
        HDC dc = CreateCompatibleDC(nullptr);
        if (!dc) return;
        if (FBitmap->FHandle) FOldBitmap = SelectObject(dc, FBitmap->FHandle);
        SetHandle(dc);
    }

private:
    TBitmap* FBitmap;
    HGDIOBJ FOldBitmap = nullptr;
};

namespace {

int BitsOf(TPixelFormat pf) {
    switch (pf) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    default: return 32;
    }
}

// A BITMAPINFO with room for a full colour table or three masks.
struct InfoBlock {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
    BITMAPINFO* Get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

void MakeInfo(InfoBlock& info, int w, int h, TPixelFormat pf, const std::vector<RGBQUAD>& table) {
    info = InfoBlock{};
    info.h.biSize = 40;
    info.h.biWidth = w;
    info.h.biHeight = h; // bottom-up
    info.h.biBitCount = WORD(BitsOf(pf));
    if (pf == pf16bit) {
        info.h.biCompression = BI_BITFIELDS;
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(info.colors, masks, sizeof masks);
    }
    int bpp = BitsOf(pf);
    if (bpp <= 8) {
        if (table.size() >= (size_t(1) << bpp))
            std::copy(table.begin(), table.begin() + (ptrdiff_t(1) << bpp), info.colors);
        else GetStandardColorTable(bpp, info.colors);
    }
}

std::mutex& ResourceLock() {
    static std::mutex m;
    return m;
}
std::map<std::string, TBitmapPainter>& Resources() {
    static std::map<std::string, TBitmapPainter> r;
    return r;
}

[[noreturn]] void Invalid() { throw EInvalidGraphic("Bitmap image is not valid"); }

uint32_t Le32(const uint8_t* p) {
    return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Expands RLE8 / RLE4 data into bottom-up rows of the given stride. Damaged
// data stops the decoding; what was decoded stays.
void DecodeRle(const std::vector<uint8_t>& in, bool four, int w, int h, int stride, std::vector<uint8_t>& out) {
    out.assign(size_t(stride) * size_t(h), 0);
    int x = 0, y = 0; // y counts rows from the bottom
    auto put = [&](int v) {
        if (x >= w || y >= h || y < 0) {
            ++x;
            return;
        }
        uint8_t* row = out.data() + size_t(y) * size_t(stride);
        if (four)
            row[x >> 1] =
                (x & 1) ? uint8_t((row[x >> 1] & 0xF0) | (v & 0xF)) : uint8_t((row[x >> 1] & 0x0F) | (v << 4));
        else row[x] = uint8_t(v);
        ++x;
    };
    size_t i = 0;
    while (i + 1 < in.size()) {
        int n = in[i], v = in[i + 1];
        i += 2;
        if (n) {
            for (int k = 0; k < n; ++k) put(four ? ((k & 1) ? v & 0xF : v >> 4) : v);
            continue;
        }
        if (v == 0) {
            x = 0;
            ++y;
        } else if (v == 1) {
            return;
        } else if (v == 2) {
            if (i + 1 >= in.size()) return;
            x += in[i];
            y += in[i + 1];
            i += 2;
        } else {
            int bytes = four ? (v + 1) / 2 : v;
            if (i + size_t(bytes) > in.size()) return;
            for (int k = 0; k < v; ++k)
                put(four ? ((k & 1) ? in[i + size_t(k / 2)] & 0xF : in[i + size_t(k / 2)] >> 4) : in[i + size_t(k)]);
            i += size_t(bytes + (bytes & 1));
        }
    }
}

} // namespace

namespace {

// The packed-DIB layout of a bitmap: depth, compression and table entries.
bool DibLayout(HBITMAP Bitmap, BITMAPINFOHEADER& h, DWORD& extra) {
    DIBSECTION ds;
    int n = GetObject(Bitmap, sizeof ds, &ds);
    if (n < int(sizeof(BITMAP))) return false;
    h = BITMAPINFOHEADER{};
    h.biWidth = ds.dsBm.bmWidth;
    h.biHeight = ds.dsBm.bmHeight;
    h.biBitCount = ds.dsBm.bmBitsPixel;
    bool masks565 = n == int(sizeof ds) && h.biBitCount == 16 && ds.dsBitfields[1] == 0x07E0;
    h.biCompression = masks565 ? BI_BITFIELDS : BI_RGB;
    h.biSizeImage = DWORD(BytesPerScanline(h.biWidth, h.biBitCount) * h.biHeight);
    extra = h.biBitCount <= 8 ? (DWORD(1) << h.biBitCount) * 4 : masks565 ? 12 : 0;
    return true;
}

} // namespace

void GetDIBSizes(HBITMAP Bitmap, DWORD& InfoHeaderSize, DWORD& ImageSize) {
    BITMAPINFOHEADER h;
    DWORD extra = 0;
    if (!DibLayout(Bitmap, h, extra)) {
        InfoHeaderSize = ImageSize = 0;
        return;
    }
    InfoHeaderSize = 40 + extra;
    ImageSize = h.biSizeImage;
}

bool GetDIB(HBITMAP Bitmap, HPALETTE, void* BitmapInfo, void* Bits) {
    BITMAPINFOHEADER h;
    DWORD extra = 0;
    if (!BitmapInfo || !Bits || !DibLayout(Bitmap, h, extra)) return false;
    // GetDIBits wants room for a full table; copy the header out afterwards.
    InfoBlock info{};
    info.h = h;
    if (h.biCompression == BI_BITFIELDS) {
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(info.colors, masks, sizeof masks);
    }
    HDC dc = CreateCompatibleDC(nullptr);
    int rows = GetDIBits(dc, Bitmap, 0, UINT(h.biHeight), Bits, info.Get(), DIB_RGB_COLORS);
    DeleteDC(dc);
    if (rows != h.biHeight) return false;
    std::memcpy(BitmapInfo, &info, 40 + extra);
    return true;
}

void RegisterBitmapResource(const std::string& Name, TBitmapPainter Painter) {
    std::lock_guard<std::mutex> g(ResourceLock());
    Resources()[Name] = std::move(Painter);
}

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() {
    FCanvas.reset();
    Clear();
    if (FPalette) DeleteObject(FPalette);
}

void TBitmap::FreeCanvasContext() {
    if (FCanvas) FCanvas->FreeContext();
}

void TBitmap::Clear() {
    FreeCanvasContext();
    if (FHandle) DeleteObject(FHandle);
    FHandle = nullptr;
    FBits = nullptr;
    FStride = 0;
}

void TBitmap::Rebuild(int W, int H, TPixelFormat PF, bool KeepPixels) {
    W = std::max(0, W);
    H = std::max(0, H);
    std::vector<RGBQUAD> table;
    if (FHandle && BitsOf(PF) == BitsOf(FPixelFormat) && BitsOf(PF) <= 8) table = GetColorTable();
    if (PF == pf1bit && table.empty()) table = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    HBITMAP fresh = nullptr;
    void* bits = nullptr;
    if (W > 0 && H > 0) {
        InfoBlock info;
        MakeInfo(info, W, H, PF, table);
        fresh = CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!fresh) throw EOutOfMemory("Out of system resources");
        const int stride = BytesPerScanline(W, BitsOf(PF));
        HDC dst = CreateCompatibleDC(nullptr);
        HGDIOBJ oldDst = SelectObject(dst, fresh);
        // White in the table's nearest colour: the drawing layer finds it a
        // pixel at a time, so it whitens the top row alone, copied to the rest.
        PatBlt(dst, 0, 0, W, 1, WHITENESS);
        GdiFlush();
        auto* rows = static_cast<uint8_t*>(bits);
        const uint8_t* top = rows + size_t(H - 1) * size_t(stride);
        for (int y = 0; y < H - 1; ++y) std::memcpy(rows + size_t(y) * size_t(stride), top, size_t(stride));
        if (KeepPixels && FHandle) {
            FreeCanvasContext();
            const int w = std::min(W, FWidth), h = std::min(H, FHeight);
            if (PF == pf8bit && FPixelFormat == pf8bit && FBits && table.size() >= 256) {
                // The same indices into the same table (carried over whole): rows copied as they stand.
                for (int y = 0; y < h; ++y)
                    std::memcpy(rows + size_t(H - 1 - y) * size_t(stride),
                                static_cast<const uint8_t*>(FBits) + size_t(FHeight - 1 - y) * size_t(FStride),
                                size_t(w));
            } else {
                HDC src = CreateCompatibleDC(nullptr);
                HGDIOBJ oldSrc = SelectObject(src, FHandle);
                BitBlt(dst, 0, 0, w, h, src, 0, 0, SRCCOPY);
                SelectObject(src, oldSrc);
                DeleteDC(src);
            }
        }
        SelectObject(dst, oldDst);
        DeleteDC(dst);
    }
    Clear();
    FHandle = fresh;
    FBits = bits;
    FWidth = W;
    FHeight = H;
    FStride = BytesPerScanline(W, BitsOf(PF));
    FPixelFormat = PF;
    if (FPalette) {
        DeleteObject(FPalette);
        FPalette = nullptr;
    }
}

void TBitmap::Changed() { TGraphic::Changed(); }

void TBitmap::SetSize(int AWidth, int AHeight) {
    if (AWidth == FWidth && AHeight == FHeight) return;
    Rebuild(AWidth, AHeight, FPixelFormat, true);
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
    if (Value == pfCustom) throw EInvalidGraphicOperation("Invalid pixel format");
    if (Value == FPixelFormat) return;
    Rebuild(FWidth, FHeight, Value, true);
    Changed();
}

void TBitmap::SetMonochrome(bool Value) {
    if (Value != GetMonochrome()) SetPixelFormat(Value ? pf1bit : pfDevice);
}

void* TBitmap::GetScanLine(int Row) {
    if (Row < 0 || Row >= FHeight || !FBits) throw EInvalidGraphicOperation("Scan line index out of range");
    GdiFlush();
    return static_cast<uint8_t*>(FBits) + size_t(FHeight - 1 - Row) * size_t(FStride);
}

TCanvas* TBitmap::GetCanvas() {
    if (!FCanvas) {
        FCanvas = std::make_unique<TBitmapCanvas>(this);
        FCanvas->OnChange = [this](TObject*) { Changed(); };
    }
    return FCanvas.get();
}

HBITMAP TBitmap::GetHandle() { return FHandle; }

void TBitmap::SetHandle(HBITMAP Value) {
    if (Value == FHandle) return;
    Clear();
    FWidth = FHeight = 0;
    if (Value) {
        DIBSECTION ds;
        int n = GetObject(Value, sizeof ds, &ds);
        if (n == int(sizeof ds) && ds.dsBm.bmBits) {
            FHandle = Value;
            FBits = ds.dsBm.bmBits;
            FWidth = ds.dsBm.bmWidth;
            FHeight = ds.dsBm.bmHeight;
            FStride = ds.dsBm.bmWidthBytes;
            int bpp = ds.dsBm.bmBitsPixel;
            FPixelFormat = bpp == 1    ? pf1bit
                           : bpp == 4  ? pf4bit
                           : bpp == 8  ? pf8bit
                           : bpp == 24 ? pf24bit
                           : bpp == 16 ? (ds.dsBitfields[1] == 0x07E0 ? pf16bit : pf15bit)
                                       : pf32bit;
            if (ds.dsBmih.biHeight < 0) {
                // Our rows run bottom-up: copy a top-down section into a fresh one.
                FHandle = nullptr;
                FBits = nullptr;
                int w = FWidth, h = FHeight;
                FWidth = FHeight = 0;
                Rebuild(w, h, FPixelFormat, false);
                HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
                HGDIOBJ oa = SelectObject(a, FHandle), ob = SelectObject(b, Value);
                BitBlt(a, 0, 0, w, h, b, 0, 0, SRCCOPY);
                SelectObject(a, oa);
                SelectObject(b, ob);
                DeleteDC(a);
                DeleteDC(b);
                DeleteObject(Value);
            }
            FHandleType = bmDIB;
        } else if (n > 0) {
            BITMAP bm;
            GetObject(Value, sizeof bm, &bm);
            Rebuild(bm.bmWidth, bm.bmHeight, bm.bmBitsPixel == 1 ? pf1bit : pfDevice, false);
            HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
            HGDIOBJ oa = SelectObject(a, FHandle), ob = SelectObject(b, Value);
            BitBlt(a, 0, 0, bm.bmWidth, bm.bmHeight, b, 0, 0, SRCCOPY);
            SelectObject(a, oa);
            SelectObject(b, ob);
            DeleteDC(a);
            DeleteDC(b);
            DeleteObject(Value);
            FHandleType = bmDDB;
        }
    }
    Changed();
}

HBITMAP TBitmap::ReleaseHandle() {
    FreeCanvasContext();
    HBITMAP h = FHandle;
    FHandle = nullptr;
    FBits = nullptr;
    FWidth = FHeight = FStride = 0;
    return h;
}

std::vector<RGBQUAD> TBitmap::GetColorTable() const {
    std::vector<RGBQUAD> t;
    if (!FHandle || BitsOf(FPixelFormat) > 8) return t;
    t.resize(size_t(1) << BitsOf(FPixelFormat));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FHandle);
    t.resize(GetDIBColorTable(dc, 0, UINT(t.size()), t.data()));
    SelectObject(dc, old);
    DeleteDC(dc);
    return t;
}

void TBitmap::SetColorTable(const std::vector<RGBQUAD>& Colors) {
    if (!FHandle || BitsOf(FPixelFormat) > 8 || Colors.empty()) return;
    FreeCanvasContext();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FHandle);
    SetDIBColorTable(dc, 0, UINT(Colors.size()), Colors.data());
    SelectObject(dc, old);
    DeleteDC(dc);
    if (FPalette) {
        DeleteObject(FPalette);
        FPalette = nullptr;
    }
    Changed();
}

HPALETTE TBitmap::GetPalette() {
    if (!FPalette) {
        auto t = GetColorTable();
        if (t.empty()) return nullptr;
        std::vector<uint8_t> block(sizeof(LOGPALETTE) + t.size() * sizeof(PALETTEENTRY));
        auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = WORD(t.size());
        for (size_t i = 0; i < t.size(); ++i) lp->palPalEntry[i] = {t[i].rgbRed, t[i].rgbGreen, t[i].rgbBlue, 0};
        FPalette = CreatePalette(lp);
    }
    return FPalette;
}

void TBitmap::SetPalette(HPALETTE Value) {
    UINT n = GetPaletteEntries(Value, 0, 0, nullptr);
    if (!n) return;
    std::vector<PALETTEENTRY> e(n);
    GetPaletteEntries(Value, 0, n, e.data());
    std::vector<RGBQUAD> t;
    for (const PALETTEENTRY& p : e) t.push_back({p.peBlue, p.peGreen, p.peRed, 0});
    SetColorTable(t);
}

TColor TBitmap::GetTransparentColor() {
    if (FTransparentColor == clDefault || FTransparentMode == tmAuto) {
        if (GetEmpty()) return clDefault;
        if (GetMonochrome()) return clWhite;
        return TColor(GetCanvas()->GetPixels(0, FHeight - 1));
    }
    return FTransparentColor;
}

void TBitmap::SetTransparentColor(TColor Value) {
    if (Value == FTransparentColor) return;
    FTransparentColor = Value;
    FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
    if (Value == FTransparentMode) return;
    if (Value == tmAuto) SetTransparentColor(clDefault);
    else SetTransparentColor(GetTransparentColor());
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
    if (!ACanvas || GetEmpty()) return;
    HDC dst = ACanvas->GetHandle();
    HDC src = GetCanvas()->GetHandle();
    if (GetTransparent()) {
        COLORREF key = COLORREF(ColorToRGB(GetTransparentColor())) & 0xFFFFFF;
        TransparentBlt(dst, Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top, src, 0, 0, FWidth,
                       FHeight, key);
    } else {
        StretchBlt(dst, Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top, src, 0, 0, FWidth, FHeight,
                   ACanvas->CopyMode);
    }
}

void TBitmap::Assign(TPersistent* Source) {
    if (!Source) {
        Rebuild(0, 0, FPixelFormat, false);
        Changed();
        return;
    }
    if (auto* b = dynamic_cast<TBitmap*>(Source)) {
        if (b == this) return;
        std::vector<RGBQUAD> table = b->GetColorTable();
        Clear();
        FWidth = FHeight = 0;
        FPixelFormat = b->FPixelFormat;
        Rebuild(b->FWidth, b->FHeight, b->FPixelFormat, false);
        if (!table.empty()) SetColorTable(table);
        if (FBits && b->FBits) std::memcpy(FBits, b->FBits, size_t(FStride) * size_t(FHeight));
        FTransparent = b->FTransparent;
        FTransparentColor = b->FTransparentColor;
        FTransparentMode = b->FTransparentMode;
        FHandleType = b->FHandleType;
        Changed();
        return;
    }
    if (auto* g = dynamic_cast<TGraphic*>(Source)) {
        Rebuild(g->GetWidth(), g->GetHeight(), FPixelFormat == pfDevice ? pf24bit : FPixelFormat, false);
        if (!GetEmpty()) g->Draw(GetCanvas(), Rect(0, 0, FWidth, FHeight));
        FTransparent = g->GetTransparent();
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

void TBitmap::LoadFromResourceName(HINSTANCE, const std::string& ResName) {
    TBitmapPainter painter;
    {
        std::lock_guard<std::mutex> g(ResourceLock());
        auto it = Resources().find(ResName);
        if (it != Resources().end()) painter = it->second;
    }
    Rebuild(0, 0, FPixelFormat, false);
    if (painter) painter(this);
    else if (!PaintStandardBitmap(ResName, this)) throw EResNotFound("Resource " + ResName + " not found");
    Changed();
}

// ---- BMP files -----------------------------------------------------------------

void TBitmap::LoadFromStream(TStream* Stream) {
    if (!Stream) Invalid();
    // A file read here is a load like the library's: its picture is judged by
    // the pixel limit and paid for by the meter.
    TRDLoadScope load;
    int64_t start = Stream->GetPosition();
    RDLoadInput(Stream->GetSize() - start);
    uint8_t fh[14];
    if (Stream->Read(fh, 14) != 14 || fh[0] != 'B' || fh[1] != 'M') Invalid();
    uint32_t offBits = Le32(fh + 10);
    uint8_t hs[4];
    if (Stream->Read(hs, 4) != 4) Invalid();
    uint32_t hsize = Le32(hs);
    if (hsize != 12 && (hsize < 40 || hsize > 124)) Invalid();
    std::vector<uint8_t> hdr(hsize);
    std::memcpy(hdr.data(), hs, 4);
    if (Stream->Read(hdr.data() + 4, hsize - 4) != int64_t(hsize - 4)) Invalid();
    int64_t w, h;
    int bpp;
    uint32_t compression = BI_RGB, clrUsed = 0;
    int entry = 4;
    uint32_t masks[3] = {0, 0, 0};
    if (hsize == 12) {
        w = Le16(hdr.data() + 4);
        h = int16_t(Le16(hdr.data() + 6));
        bpp = Le16(hdr.data() + 10);
        entry = 3;
    } else {
        w = int32_t(Le32(hdr.data() + 4));
        h = int32_t(Le32(hdr.data() + 8));
        bpp = Le16(hdr.data() + 14);
        compression = Le32(hdr.data() + 16);
        clrUsed = Le32(hdr.data() + 32);
        if (compression == BI_BITFIELDS) {
            uint8_t m[12];
            if (hsize >= 52) {
                std::memcpy(m, hdr.data() + 40, 12);
            } else if (Stream->Read(m, 12) != 12) {
                Invalid();
            }
            for (int i = 0; i < 3; ++i) masks[i] = Le32(m + 4 * i);
        }
    }
    bool topDown = h < 0;
    if (topDown) h = -h;
    if (w <= 0 || h <= 0 || w > (1 << 20) || h > (1 << 20)) Invalid();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) Invalid();
    bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    if (compression == BI_RLE8 && bpp != 8) Invalid();
    if (compression == BI_RLE4 && bpp != 4) Invalid();
    if (rle && topDown) Invalid();
    if (compression == BI_BITFIELDS && bpp != 16 && bpp != 32) Invalid();
    if (compression > BI_BITFIELDS) Invalid();
    int stride = BytesPerScanline(int(w), bpp);
    if (int64_t(stride) * h > (int64_t(1) << 31)) Invalid();
    if (!RDImageSizeAllowed(w, h)) throw EInvalidGraphic(RDPixelLimitRefusal());

    std::vector<RGBQUAD> table;
    if (bpp <= 8) {
        uint32_t n = clrUsed ? std::min<uint32_t>(clrUsed, 1u << bpp) : 1u << bpp;
        std::vector<uint8_t> raw(size_t(n) * size_t(entry));
        if (Stream->Read(raw.data(), int64_t(raw.size())) != int64_t(raw.size())) Invalid();
        for (uint32_t i = 0; i < n; ++i) table.push_back({raw[i * entry], raw[i * entry + 1], raw[i * entry + 2], 0});
        table.resize(size_t(1) << bpp);
    }
    int64_t here = Stream->GetPosition();
    if (offBits >= here - start && offBits != 0) Stream->SetPosition(start + offBits);

    std::vector<uint8_t> data;
    // Allocate only for what the stream can hold (RLE expands at most 128 times).
    int64_t avail = Stream->GetSize() - Stream->GetPosition();
    int64_t need = int64_t(stride) * h;
    if (avail <= 0 || (rle ? avail * 128 < need / (bpp == 4 ? 2 : 1) - 4096 : avail < need)) Invalid();
    // The rows read, the picture made of them and its pixels decoded, asked up front.
    RDLoadDeliver(w * h);
    if (!RDLoadMemoryAllowed(2 * need) || !RDLoadWorkAllowed(TRDLoadWork::DecodePixel, w * h))
        throw EInvalidGraphic(RDLoadRefusal());
    if (rle) {
        std::vector<uint8_t> packed(size_t(std::min<int64_t>(avail, int64_t(stride) * h * 2 + 1024)));
        packed.resize(size_t(Stream->Read(packed.data(), int64_t(packed.size()))));
        DecodeRle(packed, bpp == 4, int(w), int(h), stride, data);
    } else {
        data.resize(size_t(stride) * size_t(h));
        if (Stream->Read(data.data(), int64_t(data.size())) != int64_t(data.size())) Invalid();
        if (topDown)
            for (int64_t y = 0; y < h / 2; ++y)
                std::swap_ranges(data.begin() + y * stride, data.begin() + (y + 1) * stride,
                                 data.begin() + (h - 1 - y) * stride);
    }

    // The format to keep: odd masks are converted to 24 or 32 bits.
    TPixelFormat pf = bpp == 1 ? pf1bit : bpp == 4 ? pf4bit : bpp == 8 ? pf8bit : bpp == 24 ? pf24bit : pf32bit;
    bool convert = false;
    if (bpp == 16) {
        if (compression == BI_RGB || (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x1F)) pf = pf15bit;
        else if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x1F) pf = pf16bit;
        else {
            pf = pf24bit;
            convert = true;
        }
    } else if (bpp == 32 && compression == BI_BITFIELDS &&
               !(masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF)) {
        convert = true;
    }
    Clear();
    FWidth = FHeight = 0;
    FPixelFormat = pf;
    Rebuild(int(w), int(h), pf, false);
    if (!table.empty()) SetColorTable(table);
    if (!convert) {
        std::memcpy(FBits, data.data(), std::min(data.size(), size_t(FStride) * size_t(FHeight)));
    } else {
        InfoBlock info{};
        info.h.biSize = 40;
        info.h.biWidth = int(w);
        info.h.biHeight = int(h);
        info.h.biBitCount = WORD(bpp);
        info.h.biCompression = BI_BITFIELDS;
        std::memcpy(info.colors, masks, sizeof masks);
        HDC dc = CreateCompatibleDC(nullptr);
        SetDIBits(dc, FHandle, 0, UINT(h), data.data(), info.Get(), DIB_RGB_COLORS);
        DeleteDC(dc);
    }
    Changed();
}

void TBitmap::SaveToStream(TStream* Stream) {
    if (!Stream || GetEmpty() || !FBits) return;
    int bpp = BitsOf(FPixelFormat);
    std::vector<RGBQUAD> table = GetColorTable();
    uint32_t extra = bpp <= 8 ? uint32_t(table.size()) * 4 : FPixelFormat == pf16bit ? 12 : 0;
    uint32_t image = uint32_t(FStride) * uint32_t(FHeight);
    BITMAPFILEHEADER fh;
    fh.bfOffBits = 14 + 40 + extra;
    fh.bfSize = fh.bfOffBits + image;
    BITMAPINFOHEADER ih;
    ih.biWidth = FWidth;
    ih.biHeight = FHeight;
    ih.biBitCount = WORD(bpp);
    ih.biCompression = FPixelFormat == pf16bit ? BI_BITFIELDS : BI_RGB;
    ih.biSizeImage = image;
    ih.biXPelsPerMeter = ih.biYPelsPerMeter = 3780; // 96 dpi
    ih.biClrUsed = bpp <= 8 ? DWORD(table.size()) : 0;
    Stream->WriteBuffer(&fh, 14);
    Stream->WriteBuffer(&ih, 40);
    if (bpp <= 8) Stream->WriteBuffer(table.data(), int64_t(table.size()) * 4);
    if (FPixelFormat == pf16bit) {
        const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
        Stream->WriteBuffer(masks, 12);
    }
    Stream->WriteBuffer(FBits, image);
}

} // namespace tess
