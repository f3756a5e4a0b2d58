// Device bitmaps, DIB sections and the DIB transfer calls.

#include "platform/gdi/gdiprivate.h"

#include <algorithm>
#include <cstring>

namespace tess::gdi {

std::vector<RGBQUAD> DefaultColorTable(int Bpp) {
    std::vector<RGBQUAD> t;
    auto add = [&](int r, int g, int b) { t.push_back(RGBQUAD{BYTE(b), BYTE(g), BYTE(r), 0}); };
    if (Bpp == 1) {
        add(0, 0, 0);
        add(255, 255, 255);
    } else if (Bpp == 4) {
        static constexpr BYTE k16[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                            {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                            {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                            {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        for (auto& c : k16) add(c[0], c[1], c[2]);
    } else if (Bpp == 8) {
        // The twenty static colours' first ten, a 6x6x6 cube, greys, the last ten.
        static constexpr BYTE kLow[10][3] = {{0, 0, 0},       {128, 0, 0},    {0, 128, 0},   {128, 128, 0},
                                             {0, 0, 128},     {128, 0, 128},  {0, 128, 128}, {192, 192, 192},
                                             {192, 220, 192}, {166, 202, 240}};
        static constexpr BYTE kHigh[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                              {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                              {0, 255, 255},   {255, 255, 255}};
        for (auto& c : kLow) add(c[0], c[1], c[2]);
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) add(r * 51, g * 51, b * 51);
        for (int i = 1; t.size() < 246; ++i) add(i * 255 / 21, i * 255 / 21, i * 255 / 21);
        for (auto& c : kHigh) add(c[0], c[1], c[2]);
    }
    return t;
}

bool DibView(const BITMAPINFO* Info, UINT Usage, DC* dc, const void* Bits, int Rows, Surface& Out) {
    if (!Info || !Bits) return false;
    const BITMAPINFOHEADER& h = Info->bmiHeader;
    if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32))) return false;
    Out = Surface();
    Out.bits = static_cast<uint8_t*>(const_cast<void*>(Bits));
    Out.width = h.biWidth;
    Out.height = Rows > 0 ? Rows : std::abs(h.biHeight);
    Out.bpp = bpp;
    Out.stride = BytesPerScanline(h.biWidth, bpp);
    Out.bottomUp = h.biHeight > 0;
    const uint8_t* table = reinterpret_cast<const uint8_t*>(Info) + h.biSize;
    if (h.biCompression == BI_BITFIELDS) {
        // The masks follow a 40-byte header; later headers hold them inside.
        const uint8_t* m = h.biSize >= 52 ? reinterpret_cast<const uint8_t*>(Info) + 40 : table;
        std::memcpy(Out.masks, m, 12);
        if (!Out.masks[0] || !Out.masks[1] || !Out.masks[2]) return false;
    } else if (bpp == 32) {
        Out.masks[0] = 0xFF0000;
        Out.masks[1] = 0xFF00;
        Out.masks[2] = 0xFF;
    }
    if (bpp <= 8) {
        size_t n = h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t(1) << bpp) : size_t(1) << bpp;
        if (Usage == DIB_PAL_COLORS) {
            const WORD* idx = reinterpret_cast<const WORD*>(table);
            for (size_t i = 0; i < n; ++i) {
                uint32_t p = dc ? dc->Resolve(PALETTEINDEX(idx[i])) : 0;
                Out.colors.push_back(RGBQUAD{BYTE(p), BYTE(p >> 8), BYTE(p >> 16), 0});
            }
        } else {
            const RGBQUAD* q = reinterpret_cast<const RGBQUAD*>(table);
            Out.colors.assign(q, q + n);
        }
    }
    return true;
}

namespace {

std::shared_ptr<BitmapObj> Bm(HBITMAP h) { return GetAs<BitmapObj>(h, Kind::Bitmap); }

// Copies rows between two surfaces of equal width: Dst row k gets Src row map(k).
template <class Map>
void CopyRows(const Surface& Src, Surface& Dst, int Rows, Map map) {
    int w = std::min(Src.width, Dst.width);
    std::vector<uint32_t> row(size_t(std::max(w, 1)));
    for (int k = 0; k < Rows; ++k) {
        int y = map(k);
        if (y < 0 || y >= Src.height || k >= Dst.height) continue;
        Src.ReadRow(y, 0, w, row.data());
        Dst.WriteRow(k, 0, w, row.data());
    }
}

} // namespace

} // namespace tess::gdi

namespace tess {

using namespace gdi;

HBITMAP CreateBitmap(int Width, int Height, UINT Planes, UINT BitCount, const void* Bits) {
    if (Width <= 0 || Height <= 0 || Planes != 1) return nullptr;
    int bpp = BitCount == 1 ? 1 : 32;
    auto b = std::make_shared<BitmapObj>();
    if (!b->surf.Allocate(Width, Height, bpp, false)) return nullptr;
    if (bpp == 1) {
        b->surf.monoDDB = true;
        b->surf.colors = DefaultColorTable(1);
    }
    if (Bits) {
        // Device bitmap rows are padded to 16 bits.
        int srcStride = ((Width * int(BitCount) + 15) / 16) * 2;
        const uint8_t* src = static_cast<const uint8_t*>(Bits);
        if (int(BitCount) == bpp) {
            for (int y = 0; y < Height; ++y)
                std::memcpy(b->surf.RowPtr(y), src + size_t(y) * size_t(srcStride),
                            size_t(std::min(srcStride, b->surf.stride)));
        } else if (BitCount == 24 || BitCount == 16 || BitCount == 8) {
            Surface view;
            view.bits = const_cast<uint8_t*>(src);
            view.width = Width;
            view.height = Height;
            view.bpp = int(BitCount);
            view.stride = srcStride;
            if (BitCount == 8) view.colors = DefaultColorTable(8);
            CopyRows(view, b->surf, Height, [](int k) { return k; });
        }
    }
    return AddObj(b);
}

HBITMAP CreateBitmapIndirect(const BITMAP* B) {
    return B ? CreateBitmap(B->bmWidth, B->bmHeight, B->bmPlanes, B->bmBitsPixel, B->bmBits) : nullptr;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int Width, int Height) {
    auto dc = GetDC(hdc);
    if (!dc || Width < 0 || Height < 0) return nullptr;
    Surface* s = dc->Target();
    bool mono = dc->memory && s && s->bpp == 1;
    // A zero size gives the 1x1 monochrome bitmap.
    if (Width == 0 || Height == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
    return CreateBitmap(Width, Height, 1, mono ? 1 : 32, nullptr);
}

namespace {

// A DIB section of its own pixels, or over Over's when given.
HBITMAP MakeDIBSection(HDC hdc, const BITMAPINFO* Info, UINT Usage, void** Bits, void* Over) {
    if (Bits) *Bits = nullptr;
    auto dc = hdc ? GetDC(hdc) : nullptr;
    if (!Info) return nullptr;
    // Over the caller's rows, or a view of one row over nothing to take the
    // layout from before the pixels are allocated.
    static const uint8_t kDummy[4] = {};
    Surface view;
    if (!DibView(Info, Usage, dc.get(), Over ? Over : kDummy, Over ? 0 : 1, view)) return nullptr;
    const BITMAPINFOHEADER& h = Info->bmiHeader;
    auto b = std::make_shared<BitmapObj>();
    if (Over) {
        b->surf = std::move(view);
    } else {
        if (!b->surf.Allocate(h.biWidth, std::abs(h.biHeight), h.biBitCount, h.biHeight > 0)) return nullptr;
        b->surf.colors = view.colors;
        std::memcpy(b->surf.masks, view.masks, sizeof view.masks);
    }
    if (h.biBitCount <= 8 && b->surf.colors.size() < (size_t(1) << h.biBitCount))
        b->surf.colors.resize(size_t(1) << h.biBitCount);
    b->dib = true;
    b->header = h;
    b->header.biSize = 40;
    b->header.biSizeImage = DWORD(size_t(b->surf.stride) * size_t(b->surf.height));
    HBITMAP hb = AddObj(b);
    if (hb && Bits) *Bits = b->surf.bits;
    return hb;
}

} // namespace

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* Info, UINT Usage, void** Bits, HANDLE, DWORD) {
    return MakeDIBSection(hdc, Info, Usage, Bits, nullptr);
}

HBITMAP CreateDIBSectionOver(HDC hdc, const BITMAPINFO* Info, UINT Usage, void* Bits) {
    return Bits ? MakeDIBSection(hdc, Info, Usage, nullptr, Bits) : nullptr;
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* Header, DWORD Init, const void* Bits, const BITMAPINFO* Info,
                       UINT Usage) {
    if (!Header || Header->biWidth <= 0 || Header->biHeight == 0) return nullptr;
    HBITMAP b = CreateBitmap(Header->biWidth, std::abs(Header->biHeight), 1, 32, nullptr);
    if (b && (Init & CBM_INIT) && Bits && Info)
        SetDIBits(hdc, b, 0, UINT(std::abs(Header->biHeight)), Bits, Info, Usage);
    return b;
}

int GetDIBits(HDC hdc, HBITMAP hb, UINT Start, UINT Lines, void* Bits, BITMAPINFO* Info, UINT Usage) {
    auto dc = GetDC(hdc);
    auto b = Bm(hb);
    if (!dc || !b || !Info || Info->bmiHeader.biSize < 40) return 0;
    BITMAPINFOHEADER& h = Info->bmiHeader;
    const Surface& src = b->surf;
    if (!Bits) {
        if (h.biBitCount == 0) {
            h.biWidth = src.width;
            h.biHeight = src.height;
            h.biPlanes = 1;
            h.biBitCount = WORD(src.bpp);
            h.biCompression = BI_RGB;
            h.biClrUsed = 0;
        }
        h.biSizeImage = DWORD(BytesPerScanline(h.biWidth, h.biBitCount) * std::abs(h.biHeight));
        if (h.biBitCount <= 8 && h.biBitCount > 0 && Usage == DIB_RGB_COLORS) {
            auto table = src.bpp == h.biBitCount && !src.colors.empty() ? src.colors : DefaultColorTable(h.biBitCount);
            std::copy(table.begin(), table.end(), Info->bmiColors);
        }
        return 1;
    }
    if (h.biBitCount <= 8 && Usage == DIB_RGB_COLORS) {
        auto table = src.bpp == h.biBitCount && !src.colors.empty() ? src.colors : DefaultColorTable(h.biBitCount);
        table.resize(size_t(1) << h.biBitCount);
        std::copy(table.begin(), table.end(), Info->bmiColors);
        h.biClrUsed = 0;
    }
    if (h.biWidth <= 0 || Start >= UINT(src.height)) return 0;
    int lines = int(std::min<UINT>(Lines, UINT(src.height) - Start));
    Surface dst;
    if (!DibView(Info, Usage, dc.get(), Bits, lines, dst)) return 0;
    dst.bottomUp = false; // memory order
    bool bottomUp = h.biHeight > 0;
    int H = src.height;
    int start = int(Start);
    CopyRows(src, dst, lines, [&](int k) { return bottomUp ? H - 1 - (start + k) : start + k; });
    return lines;
}

int SetDIBits(HDC hdc, HBITMAP hb, UINT Start, UINT Lines, const void* Bits, const BITMAPINFO* Info, UINT Usage) {
    auto dc = hdc ? GetDC(hdc) : nullptr;
    auto b = Bm(hb);
    if (!b || !Info || !Bits) return 0;
    Surface& dst = b->surf;
    if (Start >= UINT(dst.height)) return 0;
    int lines = int(std::min<UINT>(Lines, UINT(dst.height) - Start));
    Surface src;
    if (!DibView(Info, Usage, dc.get(), Bits, lines, src)) return 0;
    src.bottomUp = false;
    bool bottomUp = Info->bmiHeader.biHeight > 0;
    int H = dst.height, start = int(Start);
    std::vector<uint32_t> row(size_t(dst.width));
    int w = std::min(src.width, dst.width);
    for (int k = 0; k < lines; ++k) {
        int y = bottomUp ? H - 1 - (start + k) : start + k;
        src.ReadRow(k, 0, w, row.data());
        dst.WriteRow(y, 0, w, row.data());
    }
    return lines;
}

UINT GetDIBColorTable(HDC hdc, UINT Start, UINT Count, RGBQUAD* Colors) {
    auto dc = GetDC(hdc);
    if (!dc || !Colors) return 0;
    Surface* s = dc->Target();
    if (!s || s->bpp > 8 || !dc->st.bitmap || !dc->st.bitmap->dib) return 0;
    UINT n = 0;
    for (; n < Count && Start + n < s->colors.size(); ++n) Colors[n] = s->colors[Start + n];
    return n;
}

UINT SetDIBColorTable(HDC hdc, UINT Start, UINT Count, const RGBQUAD* Colors) {
    auto dc = GetDC(hdc);
    if (!dc || !Colors) return 0;
    Surface* s = dc->Target();
    if (!s || s->bpp > 8 || !dc->st.bitmap || !dc->st.bitmap->dib) return 0;
    UINT n = 0;
    for (; n < Count && Start + n < s->colors.size(); ++n) s->colors[Start + n] = Colors[n];
    return n;
}

LONG GetBitmapBits(HBITMAP hb, LONG Count, void* Bits) {
    auto b = Bm(hb);
    if (!b || !Bits || Count <= 0) return 0;
    const Surface& s = b->surf;
    int stride = ((s.width * s.bpp + 15) / 16) * 2;
    LONG done = 0;
    uint8_t* out = static_cast<uint8_t*>(Bits);
    for (int y = 0; y < s.height && done < Count; ++y) {
        LONG n = std::min<LONG>(stride, Count - done);
        std::memcpy(out + done, s.RowPtr(y), size_t(n));
        done += n;
    }
    return done;
}

LONG SetBitmapBits(HBITMAP hb, DWORD Count, const void* Bits) {
    auto b = Bm(hb);
    if (!b || !Bits) return 0;
    Surface& s = b->surf;
    int stride = ((s.width * s.bpp + 15) / 16) * 2;
    LONG done = 0;
    const uint8_t* in = static_cast<const uint8_t*>(Bits);
    for (int y = 0; y < s.height && DWORD(done) < Count; ++y) {
        LONG n = std::min<LONG>(stride, LONG(Count) - done);
        std::memcpy(s.RowPtr(y), in + done, size_t(n));
        done += n;
    }
    return done;
}

BOOL GetBitmapDimensionEx(HBITMAP hb, SIZE* Size) {
    if (!Bm(hb) || !Size) return false;
    *Size = {};
    return true;
}

BOOL GdiFlush() { return true; }

BOOL SetBitmapCoverage(HBITMAP hb, BYTE* Plane, int Stride) {
    auto b = Bm(hb);
    if (!b || (Plane && int64_t(Stride) * 8 < b->surf.width)) return false;
    b->surf.cover = Plane;
    b->surf.coverStride = Plane ? Stride : 0;
    return true;
}

UINT GetStandardColorTable(int BitCount, RGBQUAD* Colors) {
    if (!Colors || (BitCount != 1 && BitCount != 4 && BitCount != 8)) return 0;
    auto t = DefaultColorTable(BitCount);
    std::copy(t.begin(), t.end(), Colors);
    return UINT(t.size());
}

} // namespace tess
