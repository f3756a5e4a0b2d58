// Pixel-format conversion of TRDBitmap: one table of source by target format;
// pairs without a rule of their own go through 24-bit colour.
#include "imaging/core/bitmap.h"
#include "imaging/core/colorreduction.h"
#include "imaging/core/pixelcolor.h"
#include "imaging/core/quantizer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tess {

using namespace pixcolor;

namespace {

inline uint16_t Word(const uint8_t* P) {
    uint16_t v;
    std::memcpy(&v, P, 2);
    return v;
}
inline void PutWord(uint8_t* P, uint16_t V) { std::memcpy(P, &V, 2); }
inline float Float(const uint8_t* P) {
    float v;
    std::memcpy(&v, P, 4);
    return v;
}
inline void PutFloat(uint8_t* P, float V) { std::memcpy(P, &V, 4); }
inline void Put48(uint8_t* P, uint16_t R, uint16_t G, uint16_t B) {
    uint16_t w[3] = {R, G, B};
    std::memcpy(P, w, 6);
}
inline void Put24(uint8_t* P, uint8_t V) { P[0] = P[1] = P[2] = V; }
inline void Put32(uint8_t* P, TRGB C) {
    P[0] = C.B;
    P[1] = C.G;
    P[2] = C.R;
    P[3] = 255;
}

void GrayRamp(TRDBitmap* B) {
    TRGB* pal = B->GetPalette();
    if (!pal) return;
    for (int i = 0; i < 256; ++i) pal[i] = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
}

// Calls F(source row, dest row, y) for every row.
template <class F>
void Rows(TRDBitmap* Dst, TRDBitmap* Src, F f) {
    TRDAccessModeScope reading(Src, rdaRead);
    TRDAccessModeScope writing(Dst, rdaWrite);
    int h = std::min(Dst->GetHeight(), Src->GetHeight());
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = Src->GetScanline(y);
        uint8_t* d = Dst->GetScanline(y);
        f(s, d, y);
    }
}

// Ordered dither to bits: white where the matrix threshold is below the level (0..63).
template <class Level>
void Dither(TRDBitmap* Dst, TRDBitmap* Src, Level level) {
    int w = std::min(Dst->GetWidth(), Src->GetWidth());
    Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int y) {
        for (int x = 0; x < w; ++x) SetBit(d, x, RDBayerMatrix8[x & 7][y & 7] < level(s, x));
    });
}

bool ToBW(TRDBitmap* Dst, TRDBitmap* Src) {
    TRDPixelFormat sf = Src->GetPixelFormat();
    if (Dst->MonoMethod == 1) {
        RDThresholdToBW(Src, Dst, RDThresholdMean);
        return true;
    }
    if (Dst->MonoMethod != 0) return true;
    switch (sf) {
    case rd8p: {
        TRGB* pal = Src->GetPalette();
        Dither(Dst, Src, [&](const uint8_t* s, int x) { return Gray8(pal[s[x]].R, pal[s[x]].G, pal[s[x]].B) >> 2; });
        return true;
    }
    case rd8g: Dither(Dst, Src, [](const uint8_t* s, int x) { return s[x] >> 2; }); return true;
    case rd16g: Dither(Dst, Src, [](const uint8_t* s, int x) { return Word(s + 2 * x) >> 10; }); return true;
    case rd24RGB:
        Dither(Dst, Src, [](const uint8_t* s, int x) { return Gray8(s[3 * x + 2], s[3 * x + 1], s[3 * x]) >> 2; });
        return true;
    case rd32f:
        // The float level on the same 0..63 scale as every other source.
        Dither(Dst, Src, [](const uint8_t* s, int x) { return FloatToLevel(Float(s + 4 * x), 255) >> 2; });
        return true;
    case rdRGB48:
        Dither(Dst, Src, [](const uint8_t* s, int x) {
            return Gray8(Word(s + 6 * x) >> 8, Word(s + 6 * x + 2) >> 8, Word(s + 6 * x + 4) >> 8) >> 2;
        });
        return true;
    default: return false;
    }
}

// The direct rules; false when the pair has none (the caller goes through 24 bits).
bool ConvertDirect(TRDBitmap* Dst, TRDBitmap* Src) {
    TRDPixelFormat sf = Src->GetPixelFormat(), df = Dst->GetPixelFormat();
    int w = std::min(Dst->GetWidth(), Src->GetWidth());
    if (df == rd1g) return ToBW(Dst, Src);
    switch (sf) {
    case rd1g:
        switch (df) {
        case rd8p: {
            TRGB* pal = Dst->GetPalette();
            pal[0] = TRGB{0, 0, 0};
            pal[1] = TRGB{255, 255, 255};
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) d[x] = GetBit(s, x) ? 1 : 0;
            });
            return true;
        }
        case rd8g:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) d[x] = GetBit(s, x) ? 255 : 0;
            });
            return true;
        case rd16g:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) PutWord(d + 2 * x, GetBit(s, x) ? 65535 : 0);
            });
            return true;
        case rd24RGB:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) Put24(d + 3 * x, GetBit(s, x) ? 255 : 0);
            });
            return true;
        case rd32f:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) PutFloat(d + 4 * x, GetBit(s, x) ? 1.0f : 0.0f);
            });
            return true;
        case rdRGB48:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) {
                    uint16_t v = GetBit(s, x) ? 65535 : 0;
                    Put48(d + 6 * x, v, v, v);
                }
            });
            return true;
        case rd32RGB:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) {
                    uint8_t v = GetBit(s, x) ? 255 : 0;
                    Put32(d + 4 * x, TRGB{v, v, v});
                }
            });
            return true;
        default: return false;
        }
    case rd8p: {
        TRGB pal[256]{};
        if (Src->GetPalette()) std::copy_n(Src->GetPalette(), 256, pal);
        switch (df) {
        case rd8g:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) d[x] = uint8_t(Gray8(pal[s[x]].R, pal[s[x]].G, pal[s[x]].B));
            });
            return true;
        case rd16g:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) {
                    TRGB c = pal[s[x]];
                    PutWord(d + 2 * x, uint16_t(Gray16(c.R * 257, c.G * 257, c.B * 257)));
                }
            });
            return true;
        case rd24RGB:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                auto* o = reinterpret_cast<TRGB*>(d);
                for (int x = 0; x < w; ++x) o[x] = pal[s[x]];
            });
            return true;
        case rd32f:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) PutFloat(d + 4 * x, GrayF8(pal[s[x]].R, pal[s[x]].G, pal[s[x]].B));
            });
            return true;
        case rdRGB48:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) {
                    TRGB c = pal[s[x]];
                    Put48(d + 6 * x, uint16_t(c.R * 257), uint16_t(c.G * 257), uint16_t(c.B * 257));
                }
            });
            return true;
        case rd32RGB:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) Put32(d + 4 * x, pal[s[x]]);
            });
            return true;
        default: return false;
        }
    }
    case rd8g:
        switch (df) {
        case rd8p:
            GrayRamp(Dst);
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) { std::memcpy(d, s, size_t(w)); });
            return true;
        case rd16g:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) PutWord(d + 2 * x, uint16_t(s[x] * 257));
            });
            return true;
        case rd24RGB:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) Put24(d + 3 * x, s[x]);
            });
            return true;
        case rd32f:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) PutFloat(d + 4 * x, float(s[x] / 255.0));
            });
            return true;
        case rdRGB48:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) {
                    auto v = uint16_t(s[x] * 257);
                    Put48(d + 6 * x, v, v, v);
                }
            });
            return true;
        case rd32RGB:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) Put32(d + 4 * x, TRGB{s[x], s[x], s[x]});
            });
            return true;
        default: return false;
        }
    case rd16g:
        switch (df) {
        case rd8p:
            GrayRamp(Dst);
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) d[x] = uint8_t(Word(s + 2 * x) >> 8);
            });
            return true;
        case rd8g:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) d[x] = uint8_t(Word(s + 2 * x) >> 8);
            });
            return true;
        case rd24RGB: {
            double range = Dst->WhiteLevel - Dst->BlackLevel;
            int b = int(Dst->BlackLevel), wl = int(Dst->WhiteLevel);
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) {
                    int v = Word(s + 2 * x);
                    if (range != 0) {
                        v = std::clamp(v, std::min(b, wl), std::max(b, wl));
                        Put24(d + 3 * x, LimitByte(int((v - b) / range * 255)));
                    } else {
                        Put24(d + 3 * x, uint8_t(v >> 8));
                    }
                }
            });
            return true;
        }
        case rd32f:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) PutFloat(d + 4 * x, float(Word(s + 2 * x) / 65535.0));
            });
            return true;
        case rdRGB48:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) {
                    uint16_t v = Word(s + 2 * x);
                    Put48(d + 6 * x, v, v, v);
                }
            });
            return true;
        case rd32RGB:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) {
                    auto v = uint8_t(Word(s + 2 * x) >> 8);
                    Put32(d + 4 * x, TRGB{v, v, v});
                }
            });
            return true;
        default: return false;
        }
    case rd24RGB:
        switch (df) {
        case rd8p: {
            TRGB pal[256]{};
            TRDQuantizer q(Src, pal, std::clamp(Dst->ColorsUsed, 2, 256));
            std::copy_n(pal, 256, Dst->GetPalette());
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                const auto* c = reinterpret_cast<const TRGB*>(s);
                for (int x = 0; x < w; ++x) d[x] = uint8_t(std::max(q.RGBIndex(c[x]), 0));
            });
            return true;
        }
        case rd8g:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) d[x] = uint8_t(Gray8(s[3 * x + 2], s[3 * x + 1], s[3 * x]));
            });
            return true;
        case rd16g:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x)
                    PutWord(d + 2 * x, uint16_t(Gray16(s[3 * x + 2] * 257, s[3 * x + 1] * 257, s[3 * x] * 257)));
            });
            return true;
        case rd32f:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) PutFloat(d + 4 * x, GrayF8(s[3 * x + 2], s[3 * x + 1], s[3 * x]));
            });
            return true;
        case rdCMYK:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                RDCMYKConversion.FromRGB(reinterpret_cast<const TRGB*>(s), d, w);
            });
            return true;
        case rdRGB48:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x)
                    Put48(d + 6 * x, uint16_t(s[3 * x + 2] * 257), uint16_t(s[3 * x + 1] * 257),
                          uint16_t(s[3 * x] * 257));
            });
            return true;
        case rdCIELab:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                const auto* c = reinterpret_cast<const TRGB*>(s);
                for (int x = 0; x < w; ++x) RGBToLab(c[x], d + 3 * x);
            });
            return true;
        case rd32RGB:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                const auto* c = reinterpret_cast<const TRGB*>(s);
                for (int x = 0; x < w; ++x) Put32(d + 4 * x, c[x]);
            });
            return true;
        default: return false;
        }
    case rd32f:
        switch (df) {
        case rd8p: GrayRamp(Dst); [[fallthrough]];
        case rd8g:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) d[x] = uint8_t(FloatToLevel(Float(s + 4 * x), 255));
            });
            return true;
        case rd16g:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) PutWord(d + 2 * x, uint16_t(FloatToLevel(Float(s + 4 * x), 65535)));
            });
            return true;
        case rd24RGB:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) Put24(d + 3 * x, uint8_t(FloatToLevel(Float(s + 4 * x), 255)));
            });
            return true;
        case rdRGB48:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) {
                    auto v = uint16_t(FloatToLevel(Float(s + 4 * x), 65535));
                    Put48(d + 6 * x, v, v, v);
                }
            });
            return true;
        case rd32RGB:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) {
                    auto v = uint8_t(FloatToLevel(Float(s + 4 * x), 255));
                    Put32(d + 4 * x, TRGB{v, v, v});
                }
            });
            return true;
        default: return false;
        }
    case rdCMYK:
    case rdCIELab: {
        if (df != rd24RGB && df != rd32RGB) return false;
        bool lab = sf == rdCIELab;
        // CMYK goes a row at a time: through a profile, one call per row costs far less than one per pixel.
        std::vector<TRGB> colours(size_t(std::max(w, 0)));
        Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
            TRGB* out = df == rd24RGB ? reinterpret_cast<TRGB*>(d) : colours.data();
            if (lab) {
                for (int x = 0; x < w; ++x) out[x] = LabToRGB(s + 3 * x);
            } else {
                RDCMYKConversion.ToRGB(s, out, w);
            }
            if (df == rd32RGB)
                for (int x = 0; x < w; ++x) Put32(d + 4 * x, colours[size_t(x)]);
        });
        return true;
    }
    case rdRGB48:
        switch (df) {
        case rd8g:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x)
                    d[x] = uint8_t(Gray8(Word(s + 6 * x) >> 8, Word(s + 6 * x + 2) >> 8, Word(s + 6 * x + 4) >> 8));
            });
            return true;
        case rd16g:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x)
                    PutWord(d + 2 * x, uint16_t(Gray16(Word(s + 6 * x), Word(s + 6 * x + 2), Word(s + 6 * x + 4))));
            });
            return true;
        case rd24RGB:
        case rd32RGB:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x) {
                    TRGB c{uint8_t(Word(s + 6 * x + 4) >> 8), uint8_t(Word(s + 6 * x + 2) >> 8),
                           uint8_t(Word(s + 6 * x) >> 8)};
                    if (df == rd24RGB) reinterpret_cast<TRGB*>(d)[x] = c;
                    else Put32(d + 4 * x, c);
                }
            });
            return true;
        case rd32f:
            Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
                for (int x = 0; x < w; ++x)
                    PutFloat(d + 4 * x, GrayF16(Word(s + 6 * x), Word(s + 6 * x + 2), Word(s + 6 * x + 4)));
            });
            return true;
        default: return false;
        }
    case rd32RGB:
        if (df != rd24RGB) return false;
        Rows(Dst, Src, [&](const uint8_t* s, uint8_t* d, int) {
            for (int x = 0; x < w; ++x) std::memcpy(d + 3 * x, s + 4 * x, 3);
        });
        return true;
    default: return false;
    }
}

} // namespace

void TRDBitmap::CopyAndConvertFormat(TRDBitmap* Source) {
    if (!Source || Source == this || Location == rdTBitmap) return;
    if (Source->GetWidth() != GetWidth() || Source->GetHeight() != GetHeight()) return;
    TRDPixelFormat sf = Source->GetPixelFormat();
    if (sf != rdNull && sf != PixelFormat && !IsEmpty() && !ConvertDirect(this, Source)) {
        // Through 24-bit colour in a private copy: the caller's source keeps its format.
        TRDBitmap rgb;
        rgb.BlackLevel = Source->BlackLevel;
        rgb.WhiteLevel = Source->WhiteLevel;
        if (rgb.Allocate(Width, Height, rd24RGB) && ConvertDirect(&rgb, Source)) ConvertDirect(this, &rgb);
    }
    FAlpha = std::move(Source->FAlpha);
    if (FAlpha) FAlpha->IsAlphaChannel = true;
    SyncClassPalette();
}

void TRDBitmap::SetPixelFormat(TRDPixelFormat Format) {
    SyncWithClassBitmap();
    if (Format == PixelFormat || !RDIsValidPixelFormat(Format)) return;
    if (Location == rdTBitmap) {
        SetClassPixelFormat(Format);
        return;
    }
    if (IsEmpty()) {
        // No pixels yet: the format waits for the size.
        PixelFormat = Format;
        return;
    }
    TRDBitmap old;
    TransferImageTo(&old);
    Width = old.Width;
    Height = old.Height;
    PixelFormat = Format;
    if (!AllocateStorage()) {
        // No room for the new format: keep the image as it was.
        Restore(&old);
        return;
    }
    ReallocatePending = false;
    CopyAndConvertFormat(&old);
}

} // namespace tess
