// Image lists.

#include "platform/classlib/imglist.h"

#include "platform/gdi/gdi.h"

#include <algorithm>
#include <cstring>

namespace tess {

namespace {

// The pixels of a bitmap, top-down 0x00RRGGBB.
std::vector<uint32_t> Pixels(TBitmap* b) {
    int w = b->GetWidth(), h = b->GetHeight();
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[256];
    } info{};
    info.h.biSize = 40;
    info.h.biWidth = w;
    info.h.biHeight = -h;
    info.h.biBitCount = 32;
    HDC dc = CreateCompatibleDC(nullptr);
    GetDIBits(dc, b->GetHandle(), 0, UINT(h), px.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    DeleteDC(dc);
    for (auto& p : px) p &= 0xFFFFFF;
    return px;
}

uint32_t Swap(TColor c) {
    uint32_t v = uint32_t(ColorToRGB(c)) & 0xFFFFFF;
    return ((v & 0xFF) << 16) | (v & 0xFF00) | (v >> 16);
}

} // namespace

TChangeLink::~TChangeLink() {
    if (Sender) Sender->UnRegisterChanges(this);
}

void TChangeLink::Change() {
    if (OnChange) OnChange(Sender);
}

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::TCustomImageList(int AWidth, int AHeight) : TComponent(nullptr) {
    FWidth = std::max(1, AWidth);
    FHeight = std::max(1, AHeight);
}

TCustomImageList::~TCustomImageList() {
    for (TChangeLink* l : FLinks) l->Sender = nullptr;
}

void TCustomImageList::Assign(TPersistent* Source) {
    if (auto* s = dynamic_cast<TCustomImageList*>(Source)) {
        FWidth = s->FWidth;
        FHeight = s->FHeight;
        FImages = s->FImages;
        BkColor = s->BkColor;
        BlendColor = s->BlendColor;
        DrawingStyle = s->DrawingStyle;
        ImageType = s->ImageType;
        Masked = s->Masked;
        Change();
        return;
    }
    TComponent::Assign(Source);
}

void TCustomImageList::SetWidth(int Value) {
    if (Value == FWidth || Value <= 0) return;
    FWidth = Value;
    Clear();
}

void TCustomImageList::SetHeight(int Value) {
    if (Value == FHeight || Value <= 0) return;
    FHeight = Value;
    Clear();
}

void TCustomImageList::Change() {
    for (TChangeLink* l : std::vector<TChangeLink*>(FLinks)) l->Change();
    if (OnChange) OnChange(this);
}

TCustomImageList::Image TCustomImageList::Cut(TBitmap* Img, TBitmap* Mask, int Cell, bool ByColor, uint32_t Key) const {
    Image out(size_t(FWidth) * size_t(FHeight), 0);
    int w = Img->GetWidth(), h = Img->GetHeight();
    std::vector<uint32_t> px = Pixels(Img);
    std::vector<uint32_t> mk;
    if (Mask && !Mask->GetEmpty()) mk = Pixels(Mask);
    int mw = Mask ? Mask->GetWidth() : 0, mh = Mask ? Mask->GetHeight() : 0;
    for (int y = 0; y < FHeight && y < h; ++y)
        for (int x = 0; x < FWidth; ++x) {
            int sx = Cell * FWidth + x;
            if (sx >= w) break;
            uint32_t p = px[size_t(y) * size_t(w) + size_t(sx)];
            bool transparent = false;
            if (ByColor) transparent = p == Key;
            else if (!mk.empty() && sx < mw && y < mh) transparent = mk[size_t(y) * size_t(mw) + size_t(sx)] != 0;
            out[size_t(y) * size_t(FWidth) + size_t(x)] = transparent && Masked ? 0 : (p | 0xFF000000u);
        }
    return out;
}

int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
    if (!Image || Image->GetEmpty()) return -1;
    int first = GetCount();
    int cells = std::max(1, Image->GetWidth() / FWidth);
    for (int c = 0; c < cells; ++c) FImages.push_back(Cut(Image, Mask, c, false, 0));
    Change();
    return first;
}

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
    if (!Image || Image->GetEmpty()) return -1;
    TColor key = MaskColor == clDefault ? Image->GetCanvas()->GetPixels(0, Image->GetHeight() - 1) : MaskColor;
    int first = GetCount();
    int cells = std::max(1, Image->GetWidth() / FWidth);
    for (int c = 0; c < cells; ++c) FImages.push_back(Cut(Image, nullptr, c, true, Swap(key)));
    Change();
    return first;
}

int TCustomImageList::AddIcon(TIcon* Icon) {
    if (!Icon || Icon->GetEmpty()) return -1;
    // Draw the icon on two backgrounds; where they differ it is see-through.
    TBitmap black, white;
    for (TBitmap* b : {&black, &white}) {
        b->SetPixelFormat(pf24bit);
        b->SetSize(FWidth, FHeight);
        b->GetCanvas()->GetBrush()->SetColor(b == &black ? clBlack : clWhite);
        b->GetCanvas()->FillRect(Rect(0, 0, FWidth, FHeight));
        b->GetCanvas()->StretchDraw(Rect(0, 0, FWidth, FHeight), Icon);
    }
    std::vector<uint32_t> k = Pixels(&black), wh = Pixels(&white);
    Image img(k.size());
    for (size_t i = 0; i < k.size(); ++i) {
        // Per channel: on black c*a, on white c*a + 255*(1-a).
        uint32_t a = 255 - std::min<uint32_t>(255, ((wh[i] >> 8) & 0xFF) - ((k[i] >> 8) & 0xFF));
        uint32_t c = 0;
        if (a)
            for (int sh = 0; sh < 24; sh += 8) c |= std::min<uint32_t>(255, ((k[i] >> sh) & 0xFF) * 255 / a) << sh;
        img[i] = (a << 24) | c;
    }
    FImages.push_back(std::move(img));
    Change();
    return GetCount() - 1;
}

void TCustomImageList::Replace(int Index, TBitmap* Image, TBitmap* Mask) {
    if (Index < 0 || Index >= GetCount()) throw EInvalidGraphicOperation("Invalid image list index");
    if (!Image || Image->GetEmpty()) return;
    FImages[size_t(Index)] = Cut(Image, Mask, 0, false, 0);
    Change();
}

void TCustomImageList::Delete(int Index) {
    if (Index < 0 || Index >= GetCount()) throw EInvalidGraphicOperation("Invalid image list index");
    FImages.erase(FImages.begin() + Index);
    Change();
}

void TCustomImageList::Clear() {
    FImages.clear();
    Change();
}

void TCustomImageList::DrawImage(HDC dc, int X, int Y, const Image& Img, bool Enabled) const {
    // A 32-bit section with premultiplied alpha, blended onto the target.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = FWidth;
    bi.bmiHeader.biHeight = -FHeight;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP sec = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!sec) return;
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, sec);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    auto* px = static_cast<uint32_t*>(bits);
    auto put = [&](auto colourOf) {
        for (size_t i = 0; i < Img.size(); ++i) {
            uint32_t a = Img[i] >> 24;
            uint32_t c = colourOf(Img[i]);
            uint32_t pm = 0;
            for (int sh = 0; sh < 24; sh += 8) pm |= (((c >> sh) & 0xFF) * a / 255) << sh;
            px[i] = a ? (a << 24) | pm : 0;
        }
    };
    if (Enabled) {
        put([](uint32_t p) { return p & 0xFFFFFF; });
        AlphaBlend(dc, X, Y, FWidth, FHeight, mem, 0, 0, FWidth, FHeight, bf);
    } else {
        // The dark parts of the image, embossed: highlight below right, shadow on top.
        auto shape = [&](uint32_t colour) {
            for (size_t i = 0; i < Img.size(); ++i) {
                uint32_t p = Img[i];
                uint32_t lum = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
                px[i] = (p >> 24) >= 128 && lum < 192 ? 0xFF000000u | colour : 0;
            }
        };
        shape(Swap(clBtnHighlight));
        AlphaBlend(dc, X + 1, Y + 1, FWidth, FHeight, mem, 0, 0, FWidth, FHeight, bf);
        shape(Swap(clBtnShadow));
        AlphaBlend(dc, X, Y, FWidth, FHeight, mem, 0, 0, FWidth, FHeight, bf);
    }
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(sec);
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
    if (!Canvas || Index < 0 || Index >= GetCount()) return;
    HDC dc = Canvas->GetHandle();
    if (BkColor != clNone) {
        HBRUSH b = CreateSolidBrush(COLORREF(ColorToRGB(BkColor)) & 0xFFFFFF);
        RECT r{X, Y, X + FWidth, Y + FHeight};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    DrawImage(dc, X, Y, FImages[size_t(Index)], Enabled);
}

void TCustomImageList::GetBitmap(int Index, TBitmap* Image) {
    if (!Image || Index < 0 || Index >= GetCount()) return;
    Image->SetPixelFormat(pf24bit);
    Image->SetSize(FWidth, FHeight);
    Image->GetCanvas()->GetBrush()->SetColor(BkColor == clNone ? clWhite : BkColor);
    Image->GetCanvas()->FillRect(Rect(0, 0, FWidth, FHeight));
    DrawImage(Image->GetCanvas()->GetHandle(), 0, 0, FImages[size_t(Index)], true);
}

void TCustomImageList::GetIcon(int Index, TIcon* Image) {
    if (!Image || Index < 0 || Index >= GetCount()) return;
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    b.SetSize(FWidth, FHeight);
    const auto& img = FImages[size_t(Index)];
    for (int y = 0; y < FHeight; ++y)
        std::memcpy(b.GetScanLine(y), img.data() + size_t(y) * size_t(FWidth), size_t(FWidth) * 4);
    Image->FromBitmap(&b, clNone);
}

void TCustomImageList::RegisterChanges(TChangeLink* Value) {
    if (!Value) return;
    Value->Sender = this;
    if (std::find(FLinks.begin(), FLinks.end(), Value) == FLinks.end()) FLinks.push_back(Value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
    auto it = std::find(FLinks.begin(), FLinks.end(), Value);
    if (it == FLinks.end()) return;
    FLinks.erase(it);
    Value->Sender = nullptr;
}

} // namespace tess
