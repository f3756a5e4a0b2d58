// GDI+ images: decoding (BMP here, the rest through the installed decoder),
// pixel access, image attributes and drawing images.

#include "platform/gdiplus/gdiplusprivate.h"
#include "platform/sys/loadmeter.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

namespace tess {

namespace {

std::atomic<const GdipImageDecoder*> gDecoder{nullptr};

uint32_t Premultiply(ARGB C) {
    uint32_t a = C >> 24;
    if (a == 255) return C;
    auto ch = [&](int s) { return (((C >> s) & 255) * a + 127) / 255; };
    return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

ARGB Unpremultiply(uint32_t P) {
    uint32_t a = P >> 24;
    if (a == 255 || a == 0) return a == 0 ? 0 : P;
    auto ch = [&](int s) { return std::min<uint32_t>(255, (((P >> s) & 255) * 255 + a / 2) / a); };
    return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

} // namespace

namespace gdip {

GpImage* NewImage(int W, int H) {
    // A header's claim beyond a gigabyte of pixels is refused rather than allocated.
    if (W <= 0 || H <= 0 || int64_t(W) * H > (int64_t(1) << 28)) return nullptr;
    // Within a load the picture is its memory and what it delivers.
    if (!RDLoadMemoryAllowed(int64_t(W) * H * 4)) return nullptr;
    RDLoadDeliver(int64_t(W) * H);
    auto* img = new GpImage;
    img->Width = W, img->Height = H;
    img->Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    if (cairo_surface_status(img->Surface) != CAIRO_STATUS_SUCCESS) {
        delete img;
        return nullptr;
    }
    return img;
}

uint32_t* ImageRow(GpImage* I, int Y) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(I->Surface) +
                                       size_t(Y) * size_t(cairo_image_surface_get_stride(I->Surface)));
}

} // namespace gdip

namespace {

using gdip::ImageRow;
using gdip::NewImage;

uint32_t* Row(GpImage* I, int Y) { return ImageRow(I, Y); }

uint32_t Le32(const uint8_t* P) { return P[0] | (P[1] << 8) | (P[2] << 16) | (uint32_t(P[3]) << 24); }
uint16_t Le16(const uint8_t* P) { return uint16_t(P[0] | (P[1] << 8)); }

int MaskShift(uint32_t M) {
    int s = 0;
    while (M && !(M & 1)) M >>= 1, ++s;
    return s;
}
uint32_t MaskChannel(uint32_t V, uint32_t M) {
    if (!M) return 0;
    uint32_t v = (V & M) >> MaskShift(M), max = M >> MaskShift(M);
    return max ? v * 255 / max : 0;
}

} // namespace

// Uncompressed BMP files of 1, 4, 8, 16, 24 and 32 bits.
GpImage* gdip::DecodeBmp(const std::vector<uint8_t>& B, bool Alpha32) {
    if (B.size() < 54 || B[0] != 'B' || B[1] != 'M') return nullptr;
    uint32_t off = Le32(&B[10]), hsz = Le32(&B[14]);
    if (hsz < 40 || 14 + size_t(hsz) > B.size()) return nullptr;
    int32_t w = int32_t(Le32(&B[18])), h = int32_t(Le32(&B[22]));
    int bits = Le16(&B[28]);
    uint32_t comp = Le32(&B[30]), used = Le32(&B[46]);
    bool topDown = h < 0;
    if (h < 0) h = -h;
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535) return nullptr;
    if (comp != 0 && !(comp == 3 && (bits == 16 || bits == 32))) return nullptr;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
    size_t stride = ((size_t(w) * bits + 31) / 32) * 4;
    if (off > B.size() || stride * size_t(h) > B.size() - off) return nullptr;
    uint32_t masks[4] = {0, 0, 0, 0};
    if (comp == 3) {
        size_t m = hsz >= 52 ? 14 + 40 : 14 + hsz;
        if (m + 12 > B.size()) return nullptr;
        for (int i = 0; i < 3; ++i) masks[i] = Le32(&B[m + 4 * size_t(i)]);
        if (hsz >= 56) masks[3] = Le32(&B[14 + 52]);
    } else if (bits == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    }
    std::vector<ARGB> pal;
    if (bits <= 8) {
        size_t n = used ? std::min<uint32_t>(used, 256) : (1u << bits);
        size_t p = 14 + hsz;
        for (size_t i = 0; i < n && p + 4 <= off && p + 4 <= B.size(); ++i, p += 4)
            pal.push_back(0xFF000000u | (uint32_t(B[p + 2]) << 16) | (uint32_t(B[p + 1]) << 8) | B[p]);
        pal.resize(size_t(1) << bits, 0xFF000000u);
    }
    GpImage* img = NewImage(w, h);
    if (!img) return nullptr;
    img->Kind = ImageFormatBMP;
    bool alpha = false;
    for (int y = 0; y < h; ++y) {
        if (!RDLoadWorkAllowed(TRDLoadWork::DecodePixel, w)) {
            delete img;
            return nullptr;
        }
        const uint8_t* src = &B[off + stride * size_t(topDown ? y : h - 1 - y)];
        uint32_t* dst = Row(img, y);
        for (int x = 0; x < w; ++x) {
            ARGB c;
            switch (bits) {
            case 1: c = pal[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: c = pal[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
            case 8: c = pal[src[x]]; break;
            case 16: {
                uint32_t v = Le16(src + 2 * x);
                c = 0xFF000000u | (MaskChannel(v, masks[0]) << 16) | (MaskChannel(v, masks[1]) << 8) |
                    MaskChannel(v, masks[2]);
                break;
            }
            case 24:
                c = 0xFF000000u | (uint32_t(src[3 * x + 2]) << 16) | (uint32_t(src[3 * x + 1]) << 8) | src[3 * x];
                break;
            default: {
                uint32_t v = Le32(src + 4 * x);
                if (comp == 3) {
                    c = (MaskChannel(v, masks[0]) << 16) | (MaskChannel(v, masks[1]) << 8) | MaskChannel(v, masks[2]);
                    c |= masks[3] ? MaskChannel(v, masks[3]) << 24 : 0xFF000000u;
                    alpha = alpha || masks[3];
                } else if (Alpha32) {
                    c = v;
                    alpha = true;
                } else {
                    c = 0xFF000000u | (v & 0xFFFFFF);
                }
            }
            }
            dst[x] = Premultiply(c);
        }
    }
    cairo_surface_mark_dirty(img->Surface);
    img->Format = bits == 1    ? PixelFormat1bppIndexed
                  : bits == 4  ? PixelFormat4bppIndexed
                  : bits == 8  ? PixelFormat8bppIndexed
                  : bits == 32 ? (alpha ? PixelFormat32bppARGB : PixelFormat32bppRGB)
                               : PixelFormat24bppRGB;
    return img;
}

GpImage* gdip::DecodeWithHook(const std::vector<uint8_t>& Bytes) {
    const GdipImageDecoder* dec = gDecoder.load();
    if (!dec || !dec->Decode) return nullptr;
    // The decoder writes into the image itself: the picture is counted, and
    // held, once.
    std::unique_ptr<GpImage> img;
    GdipPixelSink sink;
    sink.Host = &img;
    sink.Begin = [](void* Host, int W, int H) {
        auto& made = *static_cast<std::unique_ptr<GpImage>*>(Host);
        if (made || W <= 0 || H <= 0) return false;
        made.reset(NewImage(W, H));
        return made != nullptr;
    };
    sink.Row = [](void* Host, int Y) { return Row(static_cast<std::unique_ptr<GpImage>*>(Host)->get(), Y); };
    GpPixelFormat fmt = PixelFormat32bppARGB;
    GpImageFormat kind = ImageFormatUndefined;
    if (!dec->Decode(Bytes.data(), Bytes.size(), sink, &fmt, &kind) || !img) return nullptr;
    for (int y = 0; y < img->Height; ++y) {
        if (!RDLoadWorkAllowed(TRDLoadWork::CopyPixel, img->Width)) return nullptr;
        uint32_t* d = Row(img.get(), y);
        for (int x = 0; x < img->Width; ++x) d[x] = Premultiply(d[x]);
    }
    cairo_surface_mark_dirty(img->Surface);
    img->Format = fmt;
    img->Kind = kind;
    return img.release();
}

namespace {

GpStatus Load(TStream* Stream, GpImage** Image) {
    if (!Stream || !Image) return InvalidParameter;
    *Image = nullptr;
    std::vector<uint8_t> bytes;
    try {
        int64_t size = Stream->GetSize();
        if (size <= 0 || size > (int64_t(1) << 31)) return size <= 0 ? UnknownImageFormat : OutOfMemory;
        bytes.resize(size_t(size));
        Stream->SetPosition(0);
        if (Stream->Read(bytes.data(), size) != size) return UnknownImageFormat;
    } catch (const std::exception&) {
        return Win32Error;
    }
    // A decode is a load: its memory and work are bounded by the meter, and a
    // refused one is no picture.
    TRDLoadScope load;
    RDLoadInput(int64_t(bytes.size()));
    GpImage* img = nullptr;
    try {
        img = gdip::DecodeBmp(bytes, false);
        if (!img) img = gdip::DecodeGif(bytes);
        if (!img) img = gdip::DecodeIcon(bytes);
        if (!img) img = gdip::DecodeWithHook(bytes);
    } catch (const std::exception&) {
        img = nullptr;
    }
    if (img && RDLoadRefused()) {
        delete img;
        img = nullptr;
    }
    if (!img) return RDLoadRefused() ? OutOfMemory : UnknownImageFormat;
    *Image = img;
    return Ok;
}

// The part of the image to draw, with the attributes applied, as a new surface.
cairo_surface_t* Prepared(GpImage* I, int SX, int SY, int SW, int SH, GpImageAttributes* A) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, SW, SH);
    auto* d = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    cairo_surface_flush(I->Surface);
    for (int y = 0; y < SH; ++y) {
        auto* dst = reinterpret_cast<uint32_t*>(d + size_t(y) * size_t(stride));
        const uint32_t* src = Row(I, SY + y) + SX;
        for (int x = 0; x < SW; ++x) {
            ARGB c = Unpremultiply(src[x]);
            if (A && A->KeyOn) {
                bool in = true;
                for (int sh = 0; sh < 24; sh += 8) {
                    uint32_t v = (c >> sh) & 255;
                    in = in && v >= ((A->KeyLow >> sh) & 255) && v <= ((A->KeyHigh >> sh) & 255);
                }
                if (in) c = 0;
            }
            if (A && A->MatrixOn && c) {
                double in[5] = {((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0,
                                (c >> 24) / 255.0, 1};
                uint32_t out[4];
                for (int k = 0; k < 4; ++k) {
                    double v = 0;
                    for (int j = 0; j < 5; ++j) v += in[j] * A->Matrix.m[j][k];
                    out[k] = uint32_t(std::clamp(std::lround(v * 255), 0L, 255L));
                }
                c = (out[3] << 24) | (out[0] << 16) | (out[1] << 8) | out[2];
            }
            dst[x] = Premultiply(c);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// The surface pixels a rectangle of the world covers, with a pixel to spare
// on each side; the whole surface when the world is past counting.
RECT DeviceReach(const GpGraphics* G, double X1, double Y1, double X2, double Y2) {
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    const cairo_matrix_t& m = G->World;
    for (auto [u, v] : {std::pair{X1, Y1}, std::pair{X2, Y1}, std::pair{X1, Y2}, std::pair{X2, Y2}}) {
        const double x = m.xx * u + m.xy * v + m.x0, y = m.yx * u + m.yy * v + m.y0;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    constexpr double kFar = 1 << 30;
    if (!(left > -kFar && top > -kFar && right < kFar && bottom < kFar)) return RECT{0, 0, G->Width, G->Height};
    return RECT{LONG(std::floor(left)) + G->Origin.x - 1, LONG(std::floor(top)) + G->Origin.y - 1,
                LONG(std::ceil(right)) + G->Origin.x + 1, LONG(std::ceil(bottom)) + G->Origin.y + 1};
}

} // namespace

GpImage::~GpImage() {
    if (Surface) cairo_surface_destroy(Surface);
}

const GdipImageDecoder* GdipSetImageDecoder(const GdipImageDecoder* Decoder) { return gDecoder.exchange(Decoder); }

GpStatus GdipLoadImageFromStream(TStream* Stream, GpImage** Image) { return Load(Stream, Image); }
GpStatus GdipLoadImageFromStreamICM(TStream* Stream, GpImage** Image) { return Load(Stream, Image); }
GpStatus GdipCreateBitmapFromStream(TStream* Stream, GpBitmap** Bitmap) { return Load(Stream, Bitmap); }
GpStatus GdipCreateBitmapFromStreamICM(TStream* Stream, GpBitmap** Bitmap) { return Load(Stream, Bitmap); }

GpStatus GdipCreateBitmapFromScan0(int Width, int Height, int Stride, GpPixelFormat Format, uint8_t* Scan0,
                                   GpBitmap** Bitmap) {
    if (!Bitmap) return InvalidParameter;
    *Bitmap = nullptr;
    if (Width <= 0 || Height <= 0 || Stride != 0 || Scan0) return InvalidParameter;
    GpImage* img = NewImage(Width, Height);
    if (!img) return OutOfMemory;
    img->Format = Format ? Format : PixelFormat32bppARGB;
    *Bitmap = img;
    return Ok;
}

GpStatus GdipDisposeImage(GpImage* Image) {
    if (!Image) return InvalidParameter;
    delete Image;
    return Ok;
}

GpStatus GdipCloneImage(GpImage* Image, GpImage** Clone) {
    if (!Image || !Clone) return InvalidParameter;
    GpImage* c = NewImage(Image->Width, Image->Height);
    if (!c) return OutOfMemory;
    cairo_surface_flush(Image->Surface);
    for (int y = 0; y < Image->Height; ++y) std::memcpy(Row(c, y), Row(Image, y), size_t(Image->Width) * 4);
    cairo_surface_mark_dirty(c->Surface);
    c->Format = Image->Format, c->Kind = Image->Kind;
    *Clone = c;
    return Ok;
}

GpStatus GdipGetImageWidth(GpImage* Image, UINT* Width) {
    if (!Image || !Width) return InvalidParameter;
    *Width = UINT(Image->Width);
    return Ok;
}
GpStatus GdipGetImageHeight(GpImage* Image, UINT* Height) {
    if (!Image || !Height) return InvalidParameter;
    *Height = UINT(Image->Height);
    return Ok;
}
GpStatus GdipGetImageRawFormat(GpImage* Image, GpImageFormat* Format) {
    if (!Image || !Format) return InvalidParameter;
    *Format = Image->Kind;
    return Ok;
}
GpStatus GdipGetImagePixelFormat(GpImage* Image, GpPixelFormat* Format) {
    if (!Image || !Format) return InvalidParameter;
    *Format = Image->Format;
    return Ok;
}

GpStatus GdipImageRotateFlip(GpImage* Image, int Kind) {
    if (!Image || Kind < 0 || Kind > 7) return InvalidParameter;
    bool swap = Kind & 1;
    int w = Image->Width, h = Image->Height;
    int nw = swap ? h : w, nh = swap ? w : h;
    GpImage* n = NewImage(nw, nh);
    if (!n) return OutOfMemory;
    cairo_surface_flush(Image->Surface);
    // Rotations clockwise by 90 * (Kind & 3), then a horizontal flip when Kind >= 4.
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
            int dx = Kind >= 4 ? nw - 1 - x : x, sx, sy;
            switch (Kind & 3) {
            case 0: sx = dx, sy = y; break;
            case 1: sx = y, sy = h - 1 - dx; break;
            case 2: sx = w - 1 - dx, sy = h - 1 - y; break;
            default: sx = w - 1 - y, sy = dx; break;
            }
            Row(n, y)[x] = Row(Image, sy)[sx];
        }
    cairo_surface_mark_dirty(n->Surface);
    std::swap(Image->Surface, n->Surface);
    Image->Width = nw, Image->Height = nh;
    delete n;
    return Ok;
}

GpStatus GdipBitmapGetPixel(GpBitmap* Bitmap, int X, int Y, ARGB* Color) {
    if (!Bitmap || !Color || X < 0 || Y < 0 || X >= Bitmap->Width || Y >= Bitmap->Height) return InvalidParameter;
    cairo_surface_flush(Bitmap->Surface);
    *Color = Unpremultiply(Row(Bitmap, Y)[X]);
    return Ok;
}

GpStatus GdipBitmapSetPixel(GpBitmap* Bitmap, int X, int Y, ARGB Color) {
    if (!Bitmap || X < 0 || Y < 0 || X >= Bitmap->Width || Y >= Bitmap->Height) return InvalidParameter;
    cairo_surface_flush(Bitmap->Surface);
    Row(Bitmap, Y)[X] = Premultiply(Color);
    cairo_surface_mark_dirty(Bitmap->Surface);
    return Ok;
}

GpStatus GdipCreateImageAttributes(GpImageAttributes** Attributes) {
    if (!Attributes) return InvalidParameter;
    *Attributes = new GpImageAttributes;
    return Ok;
}
GpStatus GdipDisposeImageAttributes(GpImageAttributes* Attributes) {
    if (!Attributes) return InvalidParameter;
    delete Attributes;
    return Ok;
}
GpStatus GdipSetImageAttributesColorKeys(GpImageAttributes* A, int AdjustType, BOOL Enable, ARGB Low, ARGB High) {
    if (!A || AdjustType < 0 || AdjustType > 4) return InvalidParameter;
    A->KeyOn = Enable != 0, A->KeyLow = Low, A->KeyHigh = High;
    return Ok;
}
GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* A, int AdjustType, BOOL Enable, const ColorMatrix* Matrix,
                                           const ColorMatrix*, int) {
    if (!A || AdjustType < 0 || AdjustType > 4 || (Enable && !Matrix)) return InvalidParameter;
    A->MatrixOn = Enable != 0;
    if (Matrix) A->Matrix = *Matrix;
    return Ok;
}

GpStatus GdipDrawImageRectRect(GpGraphics* G, GpImage* Image, REAL DX, REAL DY, REAL DW, REAL DH, REAL SX, REAL SY,
                               REAL SW, REAL SH, int SrcUnit, GpImageAttributes* Attributes, void*, void*) {
    if (!G || !Image || !Image->Surface) return InvalidParameter;
    if (SrcUnit != UnitPixel) return NotImplemented;
    // The source rectangle is cut to the image; what is left maps onto the destination.
    int sx = int(std::floor(SX)), sy = int(std::floor(SY));
    int sw = int(std::ceil(SW)), sh = int(std::ceil(SH));
    int cx = std::max(sx, 0), cy = std::max(sy, 0);
    int cw = std::min(sx + sw, Image->Width) - cx, ch = std::min(sy + sh, Image->Height) - cy;
    if (sw <= 0 || sh <= 0 || DW == 0 || DH == 0 || cw <= 0 || ch <= 0) return Ok;
    double kx = DW / sw, ky = DH / sh;
    const double x0 = DX + (cx - sx) * kx, y0 = DY + (cy - sy) * ky;
    const RECT reach = DeviceReach(G, x0, y0, x0 + cw * kx, y0 + ch * ky);
    cairo_t* cr = gdip::Begin(G, false, &reach);
    cairo_translate(cr, DX + (cx - sx) * kx, DY + (cy - sy) * ky);
    cairo_scale(cr, kx, ky);
    // Each pixel of the destination filtered from the source, which is copied first.
    const bool nearest = G->Interpolation == InterpolationModeNearestNeighbor || (kx == 1 && ky == 1);
    if (!gdip::PayArea(cr, G, 0, 0, cw, ch, gdip::ImagePixelNs(!nearest)) ||
        !RDLoadWorkAllowed(TRDLoadWork::CopyPixel, int64_t(cw) * ch)) {
        gdip::End(G, cr);
        return Aborted;
    }
    cairo_surface_t* src = Prepared(Image, cx, cy, cw, ch, Attributes);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_t* p = cairo_get_source(cr);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(p, nearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, cw, ch);
    cairo_fill(cr);
    gdip::End(G, cr);
    cairo_surface_destroy(src);
    return Ok;
}

GpStatus GdipDrawImageRect(GpGraphics* G, GpImage* Image, REAL X, REAL Y, REAL Width, REAL Height) {
    if (!Image) return InvalidParameter;
    return GdipDrawImageRectRect(G, Image, X, Y, Width, Height, 0, 0, REAL(Image->Width), REAL(Image->Height),
                                 UnitPixel, nullptr, nullptr, nullptr);
}
GpStatus GdipDrawImageRectI(GpGraphics* G, GpImage* Image, int X, int Y, int Width, int Height) {
    return GdipDrawImageRect(G, Image, REAL(X), REAL(Y), REAL(Width), REAL(Height));
}
GpStatus GdipDrawImage(GpGraphics* G, GpImage* Image, REAL X, REAL Y) {
    if (!Image) return InvalidParameter;
    return GdipDrawImageRect(G, Image, X, Y, REAL(Image->Width), REAL(Image->Height));
}

} // namespace tess
