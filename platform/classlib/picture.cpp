// TGraphic's common part, TIcon with its icon file form, and TPicture.

#include "platform/classlib/graphics.h"

#include "platform/gdi/gdi.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

namespace tess {

// ---- TGraphic ----------------------------------------------------------------

void TGraphic::SetTransparent(bool Value) {
    if (Value == FTransparent) return;
    FTransparent = Value;
    Changed();
}

void TGraphic::SetModified(bool Value) {
    if (Value) Changed();
    else FModified = false;
}

void TGraphic::Changed() {
    FModified = true;
    if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const std::string& FileName) {
    TFileStream s(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&s);
}

void TGraphic::SaveToFile(const std::string& FileName) {
    TFileStream s(FileName, fmCreate);
    SaveToStream(&s);
}

// ---- TIcon -------------------------------------------------------------------

namespace {

[[noreturn]] void InvalidIcon() { throw EInvalidGraphic("Icon image is not valid"); }

uint32_t Le32(const uint8_t* p) {
    return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

struct DibInfo {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
    BITMAPINFO* Get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// A DIB section over a copy of the given bottom-up rows.
HBITMAP Section(DibInfo& info, const uint8_t* bits, size_t bytes) {
    void* p = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, &p, nullptr, 0);
    if (b && p) std::memcpy(p, bits, bytes);
    return b;
}

} // namespace

TIcon::~TIcon() {
    if (FHandle) DestroyIcon(FHandle);
}

void TIcon::Assign(TPersistent* Source) {
    if (!Source) {
        SetHandle(nullptr);
        return;
    }
    if (auto* i = dynamic_cast<TIcon*>(Source)) {
        if (i != this) SetHandle(i->FHandle ? CopyIcon(i->FHandle) : nullptr);
        return;
    }
    TGraphic::Assign(Source);
}

void TIcon::SetHandle(HICON Value) {
    if (FHandle && FHandle != Value) DestroyIcon(FHandle);
    FHandle = Value;
    FWidth = FHeight = 0;
    ICONINFO ii;
    if (Value && GetIconInfo(Value, &ii)) {
        BITMAP bm;
        if (GetObject(ii.hbmColor, sizeof bm, &bm)) {
            FWidth = bm.bmWidth;
            FHeight = bm.bmHeight;
        }
        DeleteObject(ii.hbmColor);
        DeleteObject(ii.hbmMask);
    }
    Changed();
}

HICON TIcon::ReleaseHandle() {
    HICON h = FHandle;
    FHandle = nullptr;
    FWidth = FHeight = 0;
    return h;
}

void TIcon::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }
void TIcon::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }

void TIcon::Draw(TCanvas* ACanvas, const TRect& Rect) {
    if (!ACanvas || !FHandle) return;
    DrawIconEx(ACanvas->GetHandle(), Rect.left, Rect.top, FHandle, Rect.right - Rect.left, Rect.bottom - Rect.top, 0,
               nullptr, DI_NORMAL);
}

void TIcon::FromBitmap(TBitmap* Bitmap, TColor TransparentColor) {
    if (!Bitmap || Bitmap->GetEmpty()) {
        SetHandle(nullptr);
        return;
    }
    int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    bool useAlpha = TransparentColor == clNone && Bitmap->GetPixelFormat() == pf32bit;
    uint32_t key = uint32_t(ColorToRGB(TransparentColor));
    key = ((key & 0xFF) << 16) | (key & 0xFF00) | ((key >> 16) & 0xFF);
    DibInfo info{};
    info.h.biSize = 40;
    info.h.biWidth = w;
    info.h.biHeight = h;
    info.h.biBitCount = 32;
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    HDC dc = CreateCompatibleDC(nullptr);
    GetDIBits(dc, Bitmap->GetHandle(), 0, UINT(h), px.data(), info.Get(), DIB_RGB_COLORS);
    if (useAlpha) {
        // GetDIBits drops the fourth byte: take it from the rows themselves.
        for (int y = 0; y < h; ++y) {
            auto* row = static_cast<const uint32_t*>(Bitmap->GetScanLine(h - 1 - y));
            for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] |= row[x] & 0xFF000000u;
        }
    } else {
        for (auto& p : px) p = (p & 0xFFFFFF) == key && TransparentColor != clNone ? 0 : (p | 0xFF000000u);
    }
    DeleteDC(dc);
    HBITMAP color = Section(info, reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4);
    DibInfo minfo{};
    minfo.h.biSize = 40;
    minfo.h.biWidth = w;
    minfo.h.biHeight = h;
    minfo.h.biBitCount = 1;
    minfo.colors[1] = {255, 255, 255, 0};
    std::vector<uint8_t> mask(size_t(BytesPerScanline(w, 1)) * size_t(h), 0);
    HBITMAP m = Section(minfo, mask.data(), mask.size());
    ICONINFO ii;
    ii.hbmColor = color;
    ii.hbmMask = m;
    HICON icon = CreateIconIndirect(&ii);
    DeleteObject(color);
    DeleteObject(m);
    SetHandle(icon);
}

void TIcon::LoadFromStream(TStream* Stream) {
    if (!Stream) InvalidIcon();
    int64_t start = Stream->GetPosition();
    int64_t size = Stream->GetSize() - start;
    uint8_t dir[6];
    if (Stream->Read(dir, 6) != 6 || Le16(dir) != 0 || (Le16(dir + 2) != 1 && Le16(dir + 2) != 2)) InvalidIcon();
    int count = Le16(dir + 4);
    if (count <= 0 || count > 256) InvalidIcon();
    std::vector<uint8_t> entries(size_t(count) * 16);
    if (Stream->Read(entries.data(), int64_t(entries.size())) != int64_t(entries.size())) InvalidIcon();
    // Nearest to 32x32, then the most colours.
    int best = -1;
    int64_t bestScore = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = &entries[size_t(i) * 16];
        int w = e[0] ? e[0] : 256, bits = Le16(e + 6);
        int64_t score = -int64_t(std::abs(w - 32)) * 100 + bits;
        if (best < 0 || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    const uint8_t* e = &entries[size_t(best) * 16];
    uint32_t bytes = Le32(e + 8), offset = Le32(e + 12);
    if (bytes < 40 || int64_t(offset) + bytes > size) InvalidIcon();
    std::vector<uint8_t> img(bytes);
    Stream->SetPosition(start + offset);
    if (Stream->Read(img.data(), bytes) != int64_t(bytes)) InvalidIcon();
    if (img[0] == 0x89 && img[1] == 'P') throw EInvalidGraphic("PNG icon images are not supported");
    uint32_t hsize = Le32(img.data());
    if (hsize < 40 || hsize > bytes) InvalidIcon();
    int w = int32_t(Le32(&img[4])), h2 = int32_t(Le32(&img[8])), bpp = Le16(&img[14]);
    int h = h2 / 2;
    if (w <= 0 || h <= 0 || w > 1024 || h > 1024) InvalidIcon();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) InvalidIcon();
    uint32_t nColors = bpp <= 8 ? (Le32(&img[32]) ? std::min<uint32_t>(Le32(&img[32]), 1u << bpp) : 1u << bpp) : 0;
    size_t xorBytes = size_t(BytesPerScanline(w, bpp)) * size_t(h),
           andBytes = size_t(BytesPerScanline(w, 1)) * size_t(h);
    size_t need = hsize + nColors * 4 + xorBytes;
    if (need > bytes) InvalidIcon();
    DibInfo info{};
    info.h.biSize = 40;
    info.h.biWidth = w;
    info.h.biHeight = h;
    info.h.biBitCount = WORD(bpp);
    info.h.biClrUsed = nColors;
    std::memcpy(info.colors, &img[hsize], nColors * 4);
    HBITMAP color = Section(info, &img[hsize + nColors * 4], xorBytes);
    DibInfo minfo{};
    minfo.h.biSize = 40;
    minfo.h.biWidth = w;
    minfo.h.biHeight = h;
    minfo.h.biBitCount = 1;
    minfo.colors[1] = {255, 255, 255, 0};
    std::vector<uint8_t> mask(andBytes, 0);
    // Some 32-bit icons leave out the mask.
    if (need + andBytes <= bytes) std::memcpy(mask.data(), &img[need], andBytes);
    HBITMAP m = Section(minfo, mask.data(), andBytes);
    ICONINFO ii;
    ii.hbmColor = color;
    ii.hbmMask = m;
    HICON icon = color && m ? CreateIconIndirect(&ii) : nullptr;
    if (color) DeleteObject(color);
    if (m) DeleteObject(m);
    if (!icon) InvalidIcon();
    SetHandle(icon);
}

void TIcon::SaveToStream(TStream* Stream) {
    if (!Stream || !FHandle) return;
    ICONINFO ii;
    if (!GetIconInfo(FHandle, &ii)) return;
    int w = FWidth, h = FHeight;
    DibInfo info{};
    info.h.biSize = 40;
    info.h.biWidth = w;
    info.h.biHeight = h;
    info.h.biBitCount = 32;
    std::vector<uint32_t> px(size_t(w) * size_t(h)), mk(size_t(w) * size_t(h));
    HDC dc = CreateCompatibleDC(nullptr);
    GetDIBits(dc, ii.hbmColor, 0, UINT(h), px.data(), info.Get(), DIB_RGB_COLORS);
    GetDIBits(dc, ii.hbmMask, 0, UINT(h), mk.data(), info.Get(), DIB_RGB_COLORS);
    // The colour bitmap is a top-down 32-bit section: read its alpha directly.
    DIBSECTION ds;
    if (GetObject(ii.hbmColor, sizeof ds, &ds) == int(sizeof ds) && ds.dsBm.bmBits)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t a =
                    static_cast<const uint32_t*>(ds.dsBm.bmBits)[size_t(h - 1 - y) * size_t(w) + size_t(x)] >> 24;
                uint32_t& p = px[size_t(y) * size_t(w) + size_t(x)];
                bool transparent = (mk[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF) != 0;
                p = (p & 0xFFFFFF) | ((a ? a : transparent ? 0 : 255) << 24);
            }
    DeleteDC(dc);
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
    int andStride = BytesPerScanline(w, 1);
    std::vector<uint8_t> andBits(size_t(andStride) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((px[size_t(y) * size_t(w) + size_t(x)] >> 24) == 0)
                andBits[size_t(y * andStride + x / 8)] |= uint8_t(0x80 >> (x % 8));
    uint32_t imgBytes = uint32_t(40 + px.size() * 4 + andBits.size());
    uint8_t head[22] = {0, 0, 1, 0, 1, 0};
    head[6] = uint8_t(w >= 256 ? 0 : w);
    head[7] = uint8_t(h >= 256 ? 0 : h);
    head[10] = 1;  // planes
    head[12] = 32; // bits
    std::memcpy(head + 14, &imgBytes, 4);
    uint32_t off = 22;
    std::memcpy(head + 18, &off, 4);
    Stream->WriteBuffer(head, 22);
    BITMAPINFOHEADER ih;
    ih.biWidth = w;
    ih.biHeight = h * 2;
    ih.biBitCount = 32;
    ih.biSizeImage = uint32_t(px.size() * 4 + andBits.size());
    Stream->WriteBuffer(&ih, 40);
    Stream->WriteBuffer(px.data(), int64_t(px.size() * 4));
    Stream->WriteBuffer(andBits.data(), int64_t(andBits.size()));
}

// ---- TPicture ----------------------------------------------------------------

namespace {

struct Format {
    std::string description;
    TPicture::TGraphicFactory factory;
};

std::mutex& FormatLock() {
    static std::mutex m;
    return m;
}
std::map<std::string, Format>& Formats() {
    static std::map<std::string, Format> f;
    return f;
}

std::string Extension(const std::string& FileName) {
    size_t dot = FileName.find_last_of('.');
    size_t slash = FileName.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string e = FileName.substr(dot + 1);
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

std::unique_ptr<TGraphic> NewFor(const std::string& ext) {
    {
        std::lock_guard<std::mutex> g(FormatLock());
        auto it = Formats().find(ext);
        if (it != Formats().end()) return it->second.factory();
    }
    if (ext == "bmp" || ext == "dib") return std::make_unique<TBitmap>();
    if (ext == "ico") return std::make_unique<TIcon>();
    return nullptr;
}

} // namespace

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::RegisterFileFormat(const std::string& Extension, const std::string& Description,
                                  TGraphicFactory Factory) {
    std::string e = Extension;
    if (!e.empty() && e[0] == '.') e.erase(0, 1);
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::lock_guard<std::mutex> g(FormatLock());
    Formats()[e] = {Description, std::move(Factory)};
}

void TPicture::Changed(TObject*) {
    if (OnChange) OnChange(this);
}

void TPicture::Take(std::unique_ptr<TGraphic> G) {
    FGraphic = std::move(G);
    if (FGraphic) FGraphic->OnChange = [this](TObject* s) { Changed(s); };
    Changed(this);
}

void TPicture::SetGraphic(TGraphic* Value) {
    if (!Value) {
        Take(nullptr);
        return;
    }
    if (Value == FGraphic.get()) return;
    auto copy = Value->NewSameClass();
    copy->Assign(Value);
    Take(std::move(copy));
}

void TPicture::Assign(TPersistent* Source) {
    if (!Source) {
        SetGraphic(nullptr);
    } else if (auto* p = dynamic_cast<TPicture*>(Source)) {
        SetGraphic(p->GetGraphic());
    } else if (auto* g = dynamic_cast<TGraphic*>(Source)) {
        SetGraphic(g);
    } else {
        TPersistent::Assign(Source);
    }
}

TBitmap* TPicture::GetBitmap() {
    if (!dynamic_cast<TBitmap*>(FGraphic.get())) Take(std::make_unique<TBitmap>());
    return static_cast<TBitmap*>(FGraphic.get());
}

TIcon* TPicture::GetIcon() {
    if (!dynamic_cast<TIcon*>(FGraphic.get())) Take(std::make_unique<TIcon>());
    return static_cast<TIcon*>(FGraphic.get());
}

void TPicture::LoadFromFile(const std::string& FileName) {
    std::string ext = Extension(FileName);
    auto g = NewFor(ext);
    if (!g) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
    g->LoadFromFile(FileName);
    Take(std::move(g));
}

void TPicture::SaveToFile(const std::string& FileName) {
    if (FGraphic) FGraphic->SaveToFile(FileName);
}

} // namespace tess
