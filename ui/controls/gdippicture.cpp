// GDI+ pictures: encoded bytes kept as loaded, decoded again at every draw.

#include "ui/controls/gdippicture.h"

#include "platform/sys/sysutils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <typeinfo>
#include <vector>

namespace tess {

namespace {

// ---- Sizes from file headers -------------------------------------------------

// A file read through a buffer of its own: a header of many small segments
// (a JPEG of empty markers) is skipped through memory, not a seek a segment.
class THeaderReader {
public:
    explicit THeaderReader(const std::string& FileName) : F(FileName, std::ios::binary), Buf(kBufferBytes) {}
    bool Ok() { return F.good(); }
    // -1 at the end of the file.
    int Byte() { return At < Have || Fill() ? Buf[At++] : -1; }
    bool Bytes(uint8_t* Out, size_t N) {
        while (N > 0) {
            if (At == Have && !Fill()) return false;
            const size_t n = std::min(N, Have - At);
            std::memcpy(Out, &Buf[At], n);
            Out += n, N -= n, At += n;
        }
        return true;
    }
    void Skip(int64_t N) {
        if (N <= int64_t(Have - At)) {
            At += size_t(N);
            return;
        }
        Seek(BufAt + int64_t(Have) + (N - int64_t(Have - At)));
    }
    bool Seek(int64_t Pos) {
        if (Pos >= BufAt && Pos <= BufAt + int64_t(Have)) {
            At = size_t(Pos - BufAt);
            return true;
        }
        F.clear();
        F.seekg(Pos, std::ios::beg);
        BufAt = Pos, At = Have = 0;
        return F.good();
    }
    int64_t Size() {
        F.clear();
        const auto here = F.tellg();
        F.seekg(0, std::ios::end);
        const int64_t n = F.tellg();
        F.seekg(here);
        return n;
    }
    int Be16() {
        int a = Byte(), b = Byte();
        return a < 0 || b < 0 ? -1 : (a << 8) | b;
    }

private:
    static constexpr size_t kBufferBytes = 64 * 1024;
    bool Fill() {
        BufAt += int64_t(Have);
        At = Have = 0;
        F.clear();
        F.read(reinterpret_cast<char*>(Buf.data()), std::streamsize(Buf.size()));
        Have = size_t(std::max<std::streamsize>(F.gcount(), 0));
        return Have > 0;
    }
    std::ifstream F;
    std::vector<uint8_t> Buf;
    int64_t BufAt = 0; // the file position of Buf[0]
    size_t At = 0, Have = 0;
};

uint16_t Le16(const uint8_t* P) { return uint16_t(P[0] | (P[1] << 8)); }
uint32_t Le32(const uint8_t* P) { return P[0] | (P[1] << 8) | (P[2] << 16) | (uint32_t(P[3]) << 24); }
uint16_t Be16(const uint8_t* P) { return uint16_t((P[0] << 8) | P[1]); }
uint32_t Be32(const uint8_t* P) { return (uint32_t(P[0]) << 24) | (P[1] << 16) | (P[2] << 8) | P[3]; }

void JpegSize(THeaderReader& R, int& W, int& H) {
    if (R.Byte() != 0xFF || R.Byte() != 0xD8) return;
    if (R.Byte() != 0xFF) return;
    int m = R.Byte();
    while (m >= 0) {
        if (m == 0xFF) {
            m = R.Byte();
        } else if (m >= 0xC0 && m <= 0xC2) {
            R.Skip(3);
            int h = R.Be16(), w = R.Be16();
            if (h >= 0 && w >= 0) H = h, W = w;
            return;
        } else if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            m = R.Byte();
        } else {
            int len = R.Be16();
            if (len < 2) return;
            R.Skip(len - 2);
            if (R.Byte() != 0xFF) return;
            m = R.Byte();
        }
    }
}

void PngSize(THeaderReader& R, int& W, int& H) {
    static constexpr uint8_t kSig[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    uint8_t b[24];
    if (!R.Bytes(b, 24) || std::memcmp(b, kSig, 8) != 0) return;
    // The low halves of the header's 32-bit width and height.
    W = Be16(b + 18), H = Be16(b + 22);
}

void BmpSize(THeaderReader& R, int& W, int& H) {
    uint8_t b[26];
    if (!R.Bytes(b, 26) || b[0] != 'B' || b[1] != 'M') return;
    // A negative height marks top-down rows: the size is its magnitude.
    W = int(uint16_t(std::abs(int32_t(Le32(b + 18)))));
    H = int(uint16_t(std::abs(int32_t(Le32(b + 22)))));
}

void TiffSize(THeaderReader& R, int& W, int& H) {
    uint8_t h[8];
    if (!R.Bytes(h, 8)) return;
    // The byte order is the header's own; a big-endian file read as
    // little-endian would find its directory nowhere.
    bool be = h[0] == 'M' && h[1] == 'M';
    auto u16 = [&](const uint8_t* P) { return be ? Be16(P) : Le16(P); };
    auto u32 = [&](const uint8_t* P) { return be ? Be32(P) : Le32(P); };
    int64_t size = R.Size();
    uint32_t dir = u32(h + 4);
    uint8_t c[2];
    if (dir + int64_t(2) > size || !R.Seek(dir) || !R.Bytes(c, 2)) return;
    int64_t count = std::min<int64_t>(u16(c), (size - dir - 2) / 12);
    int w = -1, hh = -1;
    for (int64_t i = 0; i < count && (w < 0 || hh < 0); ++i) {
        uint8_t e[12];
        if (!R.Bytes(e, 12)) break;
        uint16_t tag = u16(e), type = u16(e + 2);
        uint32_t v = type == 3 ? u16(e + 8) : u32(e + 8);
        if (tag == 256) w = int(v & 0x7FFFFFFF);
        if (tag == 257) hh = int(v & 0x7FFFFFFF);
    }
    if (w >= 0 && hh >= 0) W = uint16_t(w), H = uint16_t(hh);
}

void GifSize(THeaderReader& R, int& W, int& H) {
    uint8_t h[13];
    if (!R.Bytes(h, 13) || h[0] != 'G' || h[1] != 'I' || h[2] != 'F') return;
    if (h[10] & 0x80) R.Skip(3 * (int64_t(1) << ((h[10] & 7) + 1)));
    for (int c = R.Byte(); c >= 0; c = R.Byte()) {
        if (c != ',') continue;
        uint8_t d[10];
        if (!R.Bytes(d, 10)) return;
        W = Le16(d + 4), H = Le16(d + 6);
        return;
    }
}

void ClearStream(TMemoryStream& S) { S.SetSize(0); }

} // namespace

void GetImageSizeFromFile(const std::string& FileName, int& Width, int& Height) {
    Width = 0, Height = 0;
    std::string ext = UpperCase(ExtractFileExt(FileName));
    THeaderReader r(FileName);
    if (!r.Ok()) return;
    if (ext == ".JPG" || ext == ".JPEG") JpegSize(r, Width, Height);
    else if (ext == ".PNG") PngSize(r, Width, Height);
    else if (ext == ".BMP") BmpSize(r, Width, Height);
    else if (ext == ".TIFF") TiffSize(r, Width, Height);
    else if (ext == ".GIF") GifSize(r, Width, Height);
}

// ---- Shared picture data -----------------------------------------------------

TGDIPPictureData::TGDIPPictureData() : FData(std::make_unique<TMemoryStream>()) {}
TGDIPPictureData::~TGDIPPictureData() = default;

void TGDIPPictureData::SaveToStream(TStream* Stream) {
    if (!Stream) return;
    FData->SetPosition(0);
    Stream->CopyFrom(FData.get(), FData->GetSize());
}

void TGDIPPictureData::CopyFrom(TStream* Stream) {
    ClearStream(*FData);
    Stream->SetPosition(0);
    FData->CopyFrom(Stream, Stream->GetSize());
}

std::unique_ptr<TGPImage> TGDIPPictureData::Decode() {
    TMemoryStream block;
    try {
        block.SetSize(FData->GetSize());
        block.SetPosition(0);
        FData->SetPosition(0);
        block.CopyFrom(FData.get(), FData->GetSize());
    } catch (const std::bad_alloc&) {
        throw Exception("Could not allocate memory for image");
    }
    return std::unique_ptr<TGPImage>(new TGPImage(&block, false));
}

std::unique_ptr<TGPBitmap> TGDIPPictureData::DecodeBitmap() {
    TMemoryStream block;
    try {
        FData->SetPosition(0);
        block.CopyFrom(FData.get(), FData->GetSize());
    } catch (const std::bad_alloc&) {
        throw Exception("Could not allocate memory for image");
    }
    return std::unique_ptr<TGPBitmap>(new TGPBitmap(&block, false));
}

bool TGDIPPictureData::ReadImageSize() {
    if (!HasBytes()) return false;
    auto img = Decode();
    Width = int(img->GetWidth());
    Height = int(img->GetHeight());
    return true;
}

void TGDIPPictureData::Draw(TCanvas* ACanvas, const TRect& Rect) {
    if (!HasBytes() || !ACanvas) return;
    auto img = Decode();
    std::unique_ptr<TGPGraphics> g(new TGPGraphics(ACanvas->GetHandle()));
    if (img->GetRawFormat() == 2) {
        // Bitmaps keep the class library's transparency by their corner colour.
        TBitmap bmp;
        FData->SetPosition(0);
        bmp.LoadFromStream(FData.get());
        bmp.SetTransparentMode(tmAuto);
        bmp.SetTransparent(true);
        g.reset();
        ACanvas->Draw(Rect.left, Rect.top, &bmp);
        return;
    }
    Width = int(img->GetWidth());
    Height = int(img->GetHeight());
    g->DrawImage(img.get(), Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top);
}

void TGDIPPictureData::AssignFrom(TPersistent* Source, bool Kit) {
    FEmpty = true;
    if (!Source) {
        ClearStream(*FData);
        Changed();
        FireClear();
        return;
    }
    auto copyGraphic = [&](TGraphic* G) {
        TMemoryStream m;
        G->SaveToStream(&m);
        CopyFrom(&m);
        FEmpty = false;
        Changed();
    };
    if (auto* same = dynamic_cast<TGDIPPictureData*>(Source); same && typeid(*same) == typeid(*this)) {
        if (same != this) CopyFrom(same->FData.get());
        bool copied = FData->GetSize() > 0;
        if (!Kit || copied) {
            FEmpty = !copied;
            Changed();
        }
    } else if (auto* bmp = dynamic_cast<TBitmap*>(Source)) {
        copyGraphic(bmp);
    } else if (auto* pic = dynamic_cast<TPicture*>(Source)) {
        if (pic->GetGraphic()) copyGraphic(pic->GetGraphic());
    }
    ReadImageSize();
}

// ---- TGDIPPicture --------------------------------------------------------------

void TGDIPPicture::LoadFromStream(TStream* Stream) {
    if (!Stream) return;
    CopyFrom(Stream);
    FEmpty = false;
    ReadImageSize();
    Changed();
}

void TGDIPPicture::ReadData(TStream* Stream) {
    if (!Stream) return;
    CopyFrom(Stream);
    FEmpty = false;
}

void TGDIPPicture::LoadFromFile(const std::string& FileName) {
    try {
        TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
        CopyFrom(&f);
        FEmpty = false;
        FireClear();
        ReadImageSize();
        Changed();
    } catch (...) {
        FEmpty = true;
    }
}

// ---- TKitGDIPPicture -----------------------------------------------------------

TKitGDIPPicture::TKitGDIPPicture() { FTransparent = false; }

void TKitGDIPPicture::LoadFromStream(TStream* Stream) {
    if (!Stream || Stream->GetSize() == 0) return;
    CopyFrom(Stream);
    FEmpty = false;
    ReadImageSize();
    Changed();
}

void TKitGDIPPicture::ReadData(TStream* Stream) {
    if (!Stream || Stream->GetSize() == 0) return;
    CopyFrom(Stream);
    FEmpty = false;
    ReadImageSize();
}

void TKitGDIPPicture::LoadFromFile(const std::string& FileName) {
    try {
        TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
        CopyFrom(&f);
        FEmpty = false;
        FireClear();
        if (HasBytes()) GetImageSizeFromFile(FileName, Width, Height);
        Changed();
    } catch (...) {
        FEmpty = true;
    }
}

void TKitGDIPPicture::GDIPDraw(TGPGraphics* Graphics, const TRect& Rect) {
    if (!HasBytes() || !Graphics) return;
    auto img = Decode();
    HasAlpha = img->IsAlphaPixelFormat();
    HasPalette = img->IsIndexedPixelFormat();
    PixelDepth = img->GetPixelDepth();
    PixelFormat = img->GetPixelFormat();
    Width = int(img->GetWidth());
    Height = int(img->GetHeight());
    if (img->GetRawFormat() == 2 && GetTransparent()) {
        ARGB key = 0;
        if (TransparentMode != 0) {
            key = AlphaColorToARGB(255, TransparentColor);
        } else {
            auto bmp = DecodeBitmap();
            bmp->GetPixel(0, Height - 1, key);
        }
        std::unique_ptr<TGPImageAttributes> attr(new TGPImageAttributes());
        attr->SetColorKey(key, key, ColorAdjustTypeDefault);
        Graphics->DrawImageRectRect(img.get(), MakeRect(REAL(Rect.left), REAL(Rect.top), REAL(Width), REAL(Height)), 0,
                                    0, REAL(Width), REAL(Height), UnitPixel, attr.get());
        return;
    }
    Graphics->DrawImage(img.get(), Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top);
}

void TKitGDIPPicture::GDIPFillPath(TGPGraphics* Graphics, TGPGraphicsPath* Path) {
    if (!HasBytes() || !Graphics) return;
    auto img = Decode();
    std::unique_ptr<TGPTextureBrush> brush(new TGPTextureBrush(img.get(), WrapModeTile));
    Graphics->FillPath(brush.get(), Path);
}

void TKitGDIPPicture::GDIPFillRect(TGPGraphics* Graphics, const TGPRectF& Rect) {
    if (!HasBytes() || !Graphics) return;
    auto img = Decode();
    std::unique_ptr<TGPTextureBrush> brush(new TGPTextureBrush(img.get(), WrapModeTile));
    Graphics->FillRectangle(brush.get(), Rect);
}

// ---- Container -------------------------------------------------------------------

TPictureItem::TPictureItem(TCollection* Collection)
    : TCollectionItem(Collection), FPicture(std::make_unique<TKitGDIPPicture>()) {}
TPictureItem::~TPictureItem() = default;

void TPictureItem::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TPictureItem*>(Source);
    if (!src) throw EInvalidCast("Invalid class typecast");
    Name = src->Name;
    Tag = src->Tag;
    FPicture->Assign(src->FPicture.get());
}

TPictureCollection::TPictureCollection(TGDIPPictureContainer* Owner)
    : TCollection(TCollection::ItemClass<TPictureItem>()), FOwner(Owner) {}

TPersistent* TPictureCollection::GetOwner() const { return FOwner; }

TGDIPPictureContainer::TGDIPPictureContainer(TComponent* AOwner)
    : TComponent(AOwner), FItems(std::make_unique<TPictureCollection>(this)) {}
TGDIPPictureContainer::~TGDIPPictureContainer() = default;

TKitGDIPPicture* TGDIPPictureContainer::PictureByName(const std::string& Name) {
    std::string want = AnsiUpperCase(Name);
    for (int i = 0; i < FItems->GetCount(); ++i) {
        TPictureItem* item = FItems->GetItem(i);
        if (AnsiUpperCase(item->Name) == want) return item->GetPicture();
    }
    return nullptr;
}

std::string TGDIPPictureContainer::GetVersion() const {
    constexpr uint32_t kVersion = 1u << 24;
    return std::to_string(kVersion >> 24) + "." + std::to_string((kVersion >> 16) & 255) + "." +
           std::to_string((kVersion >> 8) & 255) + "." + std::to_string(kVersion & 255);
}

} // namespace tess
