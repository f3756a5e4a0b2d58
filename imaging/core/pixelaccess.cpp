// Single-pixel access of TRDBitmap and exchange with selection masks.
#include "imaging/core/bitmap.h"
#include "imaging/core/mask.h"
#include "imaging/core/pixelcolor.h"

#include <algorithm>
#include <cstring>

namespace tess {

using namespace pixcolor;

void TRDBitmap::SetPixel8(int X, int Y, uint8_t Value) {
    GetScanline(Y)[X] = Value;
    if (Value != 255) FullFlag = false;
}

uint16_t TRDBitmap::GetPixel16(int X, int Y) {
    uint16_t v;
    std::memcpy(&v, GetScanline(Y) + 2 * size_t(X), 2);
    return v;
}

void TRDBitmap::SetPixel16(int X, int Y, uint16_t Value) {
    std::memcpy(GetScanline(Y) + 2 * size_t(X), &Value, 2);
    if (Value != 65535) FullFlag = false;
}

float TRDBitmap::GetPixelFloat(int X, int Y) {
    float v;
    std::memcpy(&v, GetScanline(Y) + 4 * size_t(X), 4);
    return v;
}

void TRDBitmap::SetPixelFloat(int X, int Y, float Value) {
    std::memcpy(GetScanline(Y) + 4 * size_t(X), &Value, 4);
    if (!(Value >= 1.0f)) FullFlag = false;
}

uint32_t TRDBitmap::GetPixel32(int X, int Y) {
    uint32_t v;
    std::memcpy(&v, GetScanline(Y) + 4 * size_t(X), 4);
    return v;
}

void TRDBitmap::SetPixel32(int X, int Y, uint32_t Value) { std::memcpy(GetScanline(Y) + 4 * size_t(X), &Value, 4); }

void TRDBitmap::GetPixel48(int X, int Y, uint16_t& R, uint16_t& G, uint16_t& B) {
    uint16_t w[3];
    std::memcpy(w, GetScanline(Y) + 6 * size_t(X), 6);
    R = w[0];
    G = w[1];
    B = w[2];
}

void TRDBitmap::SetPixel48(int X, int Y, uint16_t R, uint16_t G, uint16_t B) {
    uint16_t w[3] = {R, G, B};
    std::memcpy(GetScanline(Y) + 6 * size_t(X), w, 6);
    if (R != 65535 || G != 65535 || B != 65535) FullFlag = false;
}

uint8_t TRDBitmap::GetAlpha(int X, int Y) {
    TRDBitmap* a = IsAlphaChannel ? this : GetAlphaChannel();
    return a ? a->GetPixel8(X, Y) : 255;
}

void TRDBitmap::SetAlpha(int X, int Y, uint8_t Value) {
    TRDBitmap* a = IsAlphaChannel ? this : GetAlphaChannel();
    if (!a) return;
    a->SetPixel8(X, Y, Value);
    if (Value != 255) FullFlag = false;
}

TRGB TRDBitmap::GetPixelRGB(int X, int Y) {
    const uint8_t* row = GetScanline(Y);
    if (!row) return TRGB{};
    switch (PixelFormat) {
    case rd1g: return GetBit(row, X) ? TRGB{255, 255, 255} : TRGB{};
    case rd8p: {
        TRGB c{};
        GetPaletteColor(row[X], c);
        return c;
    }
    case rd8g: return TRGB{row[X], row[X], row[X]};
    case rd16g: {
        uint8_t v = row[2 * X + 1];
        return TRGB{v, v, v};
    }
    case rd24RGB: return reinterpret_cast<const TRGB*>(row)[X];
    case rd32f: {
        float f;
        std::memcpy(&f, row + 4 * size_t(X), 4);
        auto v = uint8_t(FloatToLevel(f, 255));
        return TRGB{v, v, v};
    }
    case rdCMYK: return CMYKToRGB(row + 4 * size_t(X));
    case rdRGB48: {
        const uint8_t* p = row + 6 * size_t(X);
        return TRGB{p[5], p[3], p[1]};
    }
    case rdCIELab: return LabToRGB(row + 3 * size_t(X));
    case rd32RGB: return TRGB{row[4 * X], row[4 * X + 1], row[4 * X + 2]};
    default: return TRGB{};
    }
}

void TRDBitmap::CopyFromTRDMask(TRDMask* Mask) {
    if (!Mask) {
        Fill(255);
        return;
    }
    TRDPixelFormat f = Mask->BitsPerPixel == 1 ? rd1g : Mask->BitsPerPixel == 8 ? rd8g : rdNull;
    if (f == rdNull || !Allocate(Mask->Width, Mask->Height, f)) return;
    TRDAccessModeScope writing(this, rdaWrite);
    auto n = size_t(std::min(RowLength, Mask->RowLength));
    for (int y = 0; y < Height; ++y) std::memcpy(GetScanline(y), Mask->GetScanline(y), n);
    FullFlag = Mask->Full;
}

void TRDBitmap::CopyToTRDMask(TRDMask* Mask) {
    if (!Mask || IsEmpty()) return;
    TRDAccessModeScope reading(this, rdaRead);
    if (PixelFormat == rd1g || PixelFormat == rd8g) {
        Mask->AllocateBits(Width, Height, PixelFormat == rd1g ? 1 : 8);
        auto n = size_t(std::min(RowLength, Mask->RowLength));
        for (int y = 0; y < Height; ++y) std::memcpy(Mask->GetScanline(y), GetScanline(y), n);
        Mask->Full = FullFlag;
    } else if (PixelFormat == rd24RGB) {
        Mask->AllocateBits(Width, Height, 8);
        for (int y = 0; y < Height; ++y) {
            const auto* p = reinterpret_cast<const TRGB*>(GetScanline(y));
            uint8_t* m = Mask->GetScanline(y);
            for (int x = 0; x < Width; ++x) m[x] = uint8_t(Gray8(p[x].R, p[x].G, p[x].B));
        }
    }
}

} // namespace tess
