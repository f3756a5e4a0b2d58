// The drawing loop of vector objects: surface, the direct and the layered
// path, every shape kind, bitmaps, end shapes and the selection grips.
#include "imaging/vector/vectpaint.h"

#include "imaging/core/canvas.h"
#include "imaging/core/gaussianblur.h"
#include "imaging/core/geometry.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/resample.h"
#include "imaging/core/utils.h"
#include "imaging/vector/rododuzvect.h"
#include "imaging/vector/vectpaintreach.h"
#include "imaging/vector/vectpaintstate.h"
#include "platform/classlib/colors.h"
#include "platform/gdiplus/gdiplus.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tess {

namespace {

// The most pixels the supersampled planes take (two 32-bit planes).
constexpr int64_t kMaxSupersamplePixels = int64_t(32) << 20;
// A work plane is made again for a smaller object only when it is larger than
// twice the object's and this many pixels more.
constexpr int64_t kKeptPlanePixels = int64_t(1) << 20;
// Bands start on whole steps of this, so that patterns tiled from a
// surface's corner (hatches) run on across them as on one surface.
constexpr int kBandAlign = 64;
// How far past its own part a band's surface reaches: the farthest a blurred
// and offset shadow, with the room drawn around it, lies from its object.
constexpr int kBandOverlap =
    (int(3 * kVectMaxShadowRadius) + kVectMaxShadowOffset + 8 + kBandAlign - 1) / kBandAlign * kBandAlign;
constexpr TRect kEmptyDrawn{2000000000, 2000000000, -2000000000, -2000000000};
constexpr uint8_t kJoinMiter = 0, kJoinRound = 2;

uint32_t Bgrx(TColor C) {
    const TColor c = ColorToRGB(C);
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// A W x H surface of 32 bits a pixel, bottom-up, as the class bitmap and the
// picture keep their rows.
BITMAPINFO Bgrx32Info(int W, int H) {
    BITMAPINFO info{};
    BITMAPINFOHEADER& h = info.bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = W, h.biHeight = H;
    h.biPlanes = 1, h.biBitCount = 32, h.biCompression = BI_RGB;
    return info;
}

// B made W x H, 32 bits a pixel, its pixels left as fresh memory holds them:
// every caller writes what it reads back before it reads it, so the white a
// class bitmap is sized in would be a whole pass of the plane for nothing.
void SizeUnfilled(TBitmap* B, int W, int H) {
    if (B->GetWidth() == W && B->GetHeight() == H) return;
    const BITMAPINFO info = Bgrx32Info(W, H);
    void* bits = nullptr;
    HBITMAP made = W > 0 && H > 0 ? CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!made) {
        B->SetSize(W, H); // its own failure, as before
        return;
    }
    B->SetHandle(made);
}

void FillSurface(TBitmap* B, TColor C) {
    const uint32_t v = Bgrx(C);
    for (int y = 0; y < B->GetHeight(); ++y) std::fill_n(static_cast<uint32_t*>(B->GetScanLine(y)), B->GetWidth(), v);
}

// R, within B, filled with C.
void FillRect(TBitmap* B, const TRect& R, TColor C) {
    const uint32_t v = Bgrx(C);
    for (int y = R.top; y < R.bottom; ++y)
        std::fill_n(static_cast<uint32_t*>(B->GetScanLine(y)) + R.left, R.right - R.left, v);
}

TRect Ordered(TPoint A, TPoint B) {
    return TRect{std::min(A.x, B.x), std::min(A.y, B.y), std::max(A.x, B.x), std::max(A.y, B.y)};
}

TRect Clipped(TRect R, const TRect& To) {
    R.left = std::max(R.left, To.left), R.top = std::max(R.top, To.top);
    R.right = std::min(R.right, To.right), R.bottom = std::min(R.bottom, To.bottom);
    return R;
}

bool IsTextKind(uint8_t K) { return K == vokText || K == vokMemo; }

// Within a load the painter's own passes over its planes are paid before they
// run: false once the meter refuses, and the pass is left out.
bool Paid(TRDLoadWork Kind, int64_t Width, int64_t Height) {
    return RDLoadWorkAllowed(Kind, std::max<int64_t>(Width, 0) * std::max<int64_t>(Height, 0));
}
bool Paid(TRDLoadWork Kind, const TRect& R) { return Paid(Kind, R.right - R.left, R.bottom - R.top); }
// The bytes a plane of the painter's, 32 bits a pixel, takes when it is made
// at Width x Height; nothing when it has that size. Within a load the planes
// ask the meter (RDLoadBufferAllowed) before they are made: a plane of the
// whole picture is refused before its memory is touched, not after.
int64_t PlaneBytes(const TBitmap* Plane, int64_t Width, int64_t Height) {
    if (Plane->GetWidth() == Width && Plane->GetHeight() == Height) return 0;
    return 4 * std::max<int64_t>(Width, 0) * std::max<int64_t>(Height, 0);
}
// Pixels of the painter's own drawing over R, at Ns each (DrawPixel is priced by the nanosecond).
bool PaidDrawing(const TRect& R, double Ns) {
    const double pixels = std::max(0.0, double(R.right) - R.left) * std::max(0.0, double(R.bottom) - R.top);
    return RDLoadNsAllowed(TRDLoadWork::DrawPixel, pixels * Ns);
}
// Whether the load can still pay for a layered object over Ready: its planes
// made ready and read back, its shadow's passes when Radius is not below 0,
// and its blend. When it cannot, that work is charged, which refuses the load
// before any plane or layer is made; when it can, each pass pays as it runs.
bool Affordable(const TRect& Ready, double Radius) {
    const int64_t budget = RDLoadWorkBudget();
    if (budget <= 0) return true; // outside a load
    const int64_t pixels = int64_t(std::max(0, Ready.right - Ready.left)) * std::max(0, Ready.bottom - Ready.top);
    // A pass of the blur sums 2K + 1 taps, K about 4.5 radii (at most 100), in units of 16 of them.
    const int64_t taps = Radius < 0 ? 0 : 2 * std::min<int64_t>(100, int64_t(std::ceil(4.5 * Radius))) + 1;
    const int64_t blur = Radius < 0 ? 0 : pixels * (2 * ((taps + 15) / 16) + 3);
    const double ns =
        double(pixels) * double(3 * RDLoadPrice(TRDLoadWork::CopyPixel) + RDLoadPrice(TRDLoadWork::ComposePixel)) +
        double(blur) * double(RDLoadPrice(TRDLoadWork::BlurPixel));
    // An estimate refuses only what is certain to pass: the clock judges the rest as it runs.
    if (double(RDLoadWorkDone()) + ns <= double(budget) * RDLoadPricedMargin) return true;
    RDLoadWorkAllowed(TRDLoadWork::CopyPixel, 3 * pixels);
    RDLoadWorkAllowed(TRDLoadWork::ComposePixel, pixels);
    RDLoadWorkAllowed(TRDLoadWork::BlurPixel, blur);
    return false;
}

// A picture drawn off the view band by band: past twice this many bytes of
// surface, bands of this many (and no fewer rows than the least).
constexpr int64_t kBandBytes = int64_t(32) << 20;
constexpr int64_t kLeastBandRows = 64;

// A bitmap's pixel looked up and blended; the box's frame or a highlighter's pixel.
constexpr double kBlendBitmapNs = 6;
constexpr double kPlainPixelNs = 1;

// The grey whose three components are the opacity: what the alpha plane gets.
TColor Grey(int T) {
    const uint32_t g = uint32_t(std::clamp(T, 0, 255));
    return TColor(g | g << 8 | g << 16);
}

// An object drawn in the grey of its opacity for as long as this lives (its
// own colours come back after, whatever the drawing did), without a copy of it.
class TGreyed {
public:
    TGreyed(TRDVectObject& O, bool Recolour)
        : FObject(O), FRecolour(Recolour), FPen(O.PenColor), FBrush(O.BrushColor), FLabel(O.LabelBrushColor),
          FBorder(O.MemoBorderColor), FTransparency(O.Transparency) {
        if (!FRecolour) return;
        O.PenColor = O.BrushColor = O.LabelBrushColor = O.MemoBorderColor = Grey(O.Transparency);
        O.Transparency = 255; // the grey is the opacity
    }
    ~TGreyed() {
        if (!FRecolour) return;
        FObject.PenColor = FPen, FObject.BrushColor = FBrush, FObject.LabelBrushColor = FLabel;
        FObject.MemoBorderColor = FBorder, FObject.Transparency = FTransparency;
    }
    TGreyed(const TGreyed&) = delete;
    TGreyed& operator=(const TGreyed&) = delete;

private:
    TRDVectObject& FObject;
    bool FRecolour;
    TColor FPen, FBrush, FLabel, FBorder;
    int32_t FTransparency;
};

} // namespace

double RDVectSoundRadius(double Radius) {
    return std::isnan(Radius) ? 0 : std::clamp(Radius, 0.0, kVectMaxShadowRadius);
}

double RDVectSoundMargin(double Percent) { return std::isnan(Percent) ? 0 : std::clamp(Percent, 0.0, 100.0); }

double RDVectSoundAngle(double Radians) { return std::isfinite(Radians) ? Radians : 0; }

void RDVectSoundValues(TRDVectObject& O) {
    TRDVSoftShadow& sh = O.SoftShadow;
    sh.Radius = RDVectSoundRadius(sh.Radius);
    sh.ShadowX = std::clamp(sh.ShadowX, -kVectMaxShadowOffset, kVectMaxShadowOffset);
    sh.ShadowY = std::clamp(sh.ShadowY, -kVectMaxShadowOffset, kVectMaxShadowOffset);
    sh.Intensity = std::clamp(sh.Intensity, 0, 100);
    O.Transparency = std::clamp(O.Transparency, 0, 255);
    O.PenWidth = std::clamp(O.PenWidth, 0, kVectPaintMaxPen);
    O.ShapeWidth = std::clamp(O.ShapeWidth, -kVectMaxShapeSize, kVectMaxShapeSize);
    O.ShapeLength = std::clamp(O.ShapeLength, -kVectMaxShapeSize, kVectMaxShapeSize);
    O.ArcStart = RDVectSoundAngle(O.ArcStart);
    O.ArcEnd = RDVectSoundAngle(O.ArcEnd);
    for (double& m : O.MemoMargins) m = RDVectSoundMargin(m);
    for (TRDDoublePoint& p : O.CurvePoints) {
        // Fractions of the box.
        p.X = std::isfinite(p.X) ? std::clamp(p.X, -1e4, 1e4) : 0;
        p.Y = std::isfinite(p.Y) ? std::clamp(p.Y, -1e4, 1e4) : 0;
    }
}

bool RDVectMeetsShownImage(TRododUzVect& View, const TRDVectObject& O) {
    const TRect shown = View.GetVisibleImageRect();
    if (shown.right <= shown.left || shown.bottom <= shown.top) return false;
    int64_t l = INT64_MAX, t = INT64_MAX, r = INT64_MIN, b = INT64_MIN;
    auto take = [&](int64_t X, int64_t Y) {
        l = std::min(l, X), t = std::min(t, Y), r = std::max(r, X), b = std::max(b, Y);
    };
    if (O.Kind == vokAngle) {
        // Its box is empty until its last point is set.
        for (const TPoint& p : O.AnglePoints)
            if (p.x != kVectUnset && p.y != kVectUnset) take(p.x, p.y);
    } else {
        take(O.X1, O.Y1);
        take(O.X2, O.Y2);
    }
    const TRect& label = O.LabelRect;
    if (O.Kind == vokLabelLine && label.right > label.left && label.bottom > label.top) {
        take(label.left, label.top);
        take(label.right, label.bottom);
    }
    if (l > r || t > b) return false;
    int64_t reach = std::clamp(O.PenWidth, 0, kVectPaintMaxPen) / 2;
    if (O.Kind == vokLine || O.Kind == vokLabelLine)
        reach += std::max(std::abs(int64_t(O.ShapeWidth)), std::abs(int64_t(O.ShapeLength)));
    // The shown image pixels, inclusive.
    const int64_t sl = View.ClientToBitmapX(shown.left), st = View.ClientToBitmapY(shown.top);
    const int64_t sr = View.ClientToBitmapX(shown.right - 1), sb = View.ClientToBitmapY(shown.bottom - 1);
    return l - reach <= sr && r + reach >= sl && t - reach <= sb && b + reach >= st;
}

// ---- conversions and pens

int TRDVectDraw::ToX(int32_t X) const {
    X = RDVectClampCoord(X);
    return Scale * (Opt.OnView ? View.BitmapToClientX(X) - Area.left : X - Area.left);
}
int TRDVectDraw::ToY(int32_t Y) const {
    Y = RDVectClampCoord(Y);
    return Scale * (Opt.OnView ? View.BitmapToClientY(Y) - Area.top : Y - Area.top);
}
int TRDVectDraw::FromX(int X) const {
    X /= Scale;
    return Opt.OnView ? View.ClientToBitmapX(X + Area.left) : X + Area.left;
}
int TRDVectDraw::FromY(int Y) const {
    Y /= Scale;
    return Opt.OnView ? View.ClientToBitmapY(Y + Area.top) : Y + Area.top;
}

void RDVectApplyPen(TRDCanvas& Canvas, const TRDVectObject& O, int Width, uint8_t LineJoin) {
    TRDPen* p = Canvas.GetPen();
    p->SetStyle(O.PenStyle <= psInsideFrame ? TPenStyle(O.PenStyle) : psSolid);
    p->SetWidth(float(Width));
    p->SetMode(pmCopy);
    p->SetColor(ColorToRGB(O.PenColor));
    p->SetTransparency(std::clamp(O.Transparency, 0, 255));
    p->SetLineJoin(LineJoin);
}

void RDVectApplyBrush(TRDCanvas& Canvas, TColor Color, uint8_t Style, int Transparency) {
    TRDBrush* b = Canvas.GetBrush();
    b->SetColor(ColorToRGB(Color));
    b->SetStyle(Style <= bsDiagCross ? TBrushStyle(Style) : bsClear);
    b->SetTransparency(std::clamp(Transparency, 0, 255));
}

// ---- the painter

TRDVectPainter::TRDVectPainter()
    : FSurface(std::make_unique<TBitmap>()), FWork(std::make_unique<TBitmap>()),
      FWorkAlpha(std::make_unique<TBitmap>()), FBigWork(std::make_unique<TBitmap>()),
      FBigAlpha(std::make_unique<TBitmap>()) {
    for (TBitmap* b : {FSurface.get(), FWork.get(), FWorkAlpha.get(), FBigWork.get(), FBigAlpha.get()})
        b->SetPixelFormat(pf32bit);
    RDGDIPLoad(); // anti-aliased shapes
}

TRDVectPainter::~TRDVectPainter() { RDGDIPUnload(); }

TRDCanvas& TRDVectPainter::CanvasFor(TBitmap* Surface, bool Antialias, bool UseGDIPlus) {
    if (!FCanvas || FCanvasSurface != Surface || FCanvasAntialias != Antialias || FCanvasPlus != UseGDIPlus) {
        FCanvas.reset();
        FCanvas = std::make_unique<TRDCanvas>(Surface->GetCanvas(), Antialias, UseGDIPlus);
        FCanvasSurface = Surface, FCanvasAntialias = Antialias, FCanvasPlus = UseGDIPlus;
    }
    return *FCanvas;
}

struct TRDVectPainter::TState {
    TRododUzVect& View;
    const TRDVectPaintOptions& Opt;
    TRDBitmap& Target;
    int Drawn = 0;
};

bool TRDVectPainter::Begin(TRDBitmap& Target, const TRect& Area) {
    if (Target.GetPixelFormat() != rd24RGB || Target.IsEmpty()) return false;
    FArea = Clipped(Area, TRect{0, 0, Target.GetWidth(), Target.GetHeight()});
    const int w = FArea.right - FArea.left, h = FArea.bottom - FArea.top;
    if (w <= 0 || h <= 0) return false;
    FKept = FArea;
    // Copied in, and out again at the end.
    if (!Paid(TRDLoadWork::CopyPixel, 2 * int64_t(w), h)) return false;
    // Kept between drawings; a new size only when the area changed. The work
    // planes are sized when a drawing needs them.
    if (!RDLoadBufferAllowed(PlaneBytes(FSurface.get(), w, h))) return false;
    SizeUnfilled(FSurface.get(), w, h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* from = Target.GetScanline(FArea.top + y) + 3 * size_t(FArea.left);
        auto* to = static_cast<uint8_t*>(FSurface->GetScanLine(y));
        for (int x = 0; x < w; ++x, from += 3, to += 4) to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = 0;
    }
    return true;
}

bool TRDVectPainter::PlaceWork(TBitmap* Work, TBitmap* Alpha, const TRect& R) {
    // From a corner on whole steps of the bands' alignment: patterns tiled
    // from a plane's corner (hatches) fall as on the whole surface.
    const TPoint at{std::max(R.left, 0) / kBandAlign * kBandAlign, std::max(R.top, 0) / kBandAlign * kBandAlign};
    const int64_t w = std::max<int64_t>(int64_t(R.right) - at.x, 1), h = std::max<int64_t>(int64_t(R.bottom) - at.y, 1);
    // A plane is kept while it holds R and is not much larger than it.
    auto kept = [&](const TBitmap* P) {
        return P->GetWidth() >= w && P->GetHeight() >= h &&
               int64_t(P->GetWidth()) * P->GetHeight() <= 2 * w * h + kKeptPlanePixels;
    };
    // Both asked for together: neither is made when the two would pass.
    if (!RDLoadBufferAllowed((kept(Work) ? 0 : 4 * w * h) + (kept(Alpha) ? 0 : 4 * w * h))) return false;
    for (TBitmap* p : {Work, Alpha})
        if (!kept(p)) SizeUnfilled(p, int(w), int(h));
    FPlaneAt = at;
    return true;
}

TRect TRDVectPainter::OnPlane(const TRect& R) const {
    return TRect{R.left - FPlaneAt.x, R.top - FPlaneAt.y, R.right - FPlaneAt.x, R.bottom - FPlaneAt.y};
}

void TRDVectPainter::End(TRDBitmap& Target, bool Blacken) {
    FCanvas.reset();
    const int w = FKept.right - FKept.left;
    // A surface copied back whole is blackened row by row as each is copied,
    // while the row is at hand: not in a second pass over the whole plane.
    const bool rows = Blacken && FKept.left == FArea.left && FKept.top == FArea.top && FKept.right == FArea.right &&
                      FKept.bottom == FArea.bottom;
    for (int y = FKept.top; y < FKept.bottom; ++y) {
        auto* row = static_cast<uint8_t*>(FSurface->GetScanLine(y - FArea.top));
        const uint8_t* from = row + 4 * size_t(FKept.left - FArea.left);
        uint8_t* to = Target.GetScanline(y) + 3 * size_t(FKept.left);
        for (int x = 0; x < w; ++x, from += 4, to += 3) to[0] = from[0], to[1] = from[1], to[2] = from[2];
        if (rows) std::memset(row, 0, 4 * size_t(FSurface->GetWidth()));
    }
    if (Blacken && !rows) FillSurface(FSurface.get(), clBlack);
}

namespace {

// Objects that go straight onto the surface; the others are drawn through the
// work planes (shadows, highlights, translucent text).
bool DrawnDirect(const TRDVectObject& O, const TRDVectPaintOptions& Options) {
    return Options.Fast || (!O.SoftShadow.Enabled && !O.Highlight && (O.Transparency > 254 || !IsTextKind(O.Kind)));
}

// Calls Do for the one object, or for all in their drawing order; a refused load draws no more.
template <typename F>
void EachObject(TRododUzVect& View, int hobj, F&& Do) {
    if (hobj != kVectAll) {
        if (TRDVectObject* o = View.GetObjRecord(hobj)) Do(*o, hobj);
        return;
    }
    for (int h : View.GetDrawOrder()) {
        if (RDLoadRefused()) return;
        if (TRDVectObject* o = View.GetObjRecord(h)) Do(*o, h);
    }
}

} // namespace

bool RDVectChargePlainBitmaps(TRododUzVect& View, int Width, int Height, const TRDVectPaintOptions& Options) {
    if (Width <= 0 || Height <= 0 || View.GetObjectsCount() == 0 || View.OnBeforeDrawObject) return false;
    // Supersampling draws through planes of the picture times its scale.
    if (Options.Supersample && int64_t(Width) * Height <= kMaxSupersamplePixels) return false;
    const TRect canvas{0, 0, Width, Height};
    bool plain = true;
    double pixels = 0;
    EachObject(View, kVectAll, [&](TRDVectObject& O, int) {
        TRDBitmap* b = O.Kind == vokBitmap ? View.GetSharedBitmap(O.BitmapIndex) : nullptr;
        const int64_t w = std::abs(int64_t(O.X2) - O.X1) + 1, h = std::abs(int64_t(O.Y2) - O.Y1) + 1;
        // At its own size a bitmap is copied pixel for pixel: no filter, no stretch.
        plain = plain && b && !b->IsEmpty() && !O.BitmapBorder && DrawnDirect(O, Options) && w == b->GetWidth() &&
                h == b->GetHeight();
        if (!plain || !(O.Flags & rdvfVisible)) return;
        const TRect box = Clipped(
            TRect{std::min(O.X1, O.X2), std::min(O.Y1, O.Y2), std::max(O.X1, O.X2) + 1, std::max(O.Y1, O.Y2) + 1},
            canvas);
        pixels += std::max(0.0, double(box.right) - box.left) * std::max(0.0, double(box.bottom) - box.top);
    });
    if (!plain || RDLoadRefused()) return false;
    // The surface made, copied in and out and cleared for the coverage, which
    // is composed back; each object, and its blend, in the colour pass and the
    // alpha pass.
    const int64_t area = int64_t(Width) * Height;
    RDLoadWorkAllowed(TRDLoadWork::MemoryBlock, area / 4);
    RDLoadWorkAllowed(TRDLoadWork::CopyPixel, 3 * area);
    RDLoadWorkAllowed(TRDLoadWork::ComposePixel, 2 * area);
    RDLoadWorkAllowed(TRDLoadWork::DrawCall, 3 * int64_t(View.GetObjectsCount()));
    RDLoadNsAllowed(TRDLoadWork::DrawPixel, 2 * pixels * kBlendBitmapNs);
    return true;
}

TRDBitmap* RDVectCoveringBitmap(TRododUzVect& View, int Width, int Height, const TRDVectPaintOptions& Options) {
    if (View.GetObjectsCount() != 1 || View.GetDrawOrder().size() != 1 || View.HideObjects || View.OnBeforeDrawObject ||
        Options.Supersample)
        return nullptr;
    const TRDVectObject* o = View.GetObjRecord(View.GetDrawOrder().front());
    if (!o || o->Kind != vokBitmap || !(o->Flags & rdvfVisible) || o->BitmapBorder || !DrawnDirect(*o, Options) ||
        o->Highlight || o->Transparency < 255)
        return nullptr;
    TRDBitmap* b = View.GetSharedBitmap(o->BitmapIndex);
    // Opaque 24-bit pixels at their own size from the corner over the whole
    // picture: drawn, each pixel would be the bitmap's own, fully covered.
    if (!b || b->GetPixelFormat() != rd24RGB || b->HasAlphaChannel() || b->GetWidth() != Width ||
        b->GetHeight() != Height)
        return nullptr;
    const bool covers = std::min(o->X1, o->X2) == 0 && std::min(o->Y1, o->Y2) == 0 &&
                        std::max(o->X1, o->X2) == Width - 1 && std::max(o->Y1, o->Y2) == Height - 1;
    return covers ? b : nullptr;
}

int TRDVectPainter::Draw(TRododUzVect& View, TRDBitmap& Target, int hobj, const TRDVectPaintOptions& Options) {
    if (View.HideObjects) return 0;
    // The planes and layers are the drawing's, not a file's data; its work is paid as it goes.
    TRDLoadDrawing drawing;
    const bool supersampled = Options.Supersample && Options.Antialias && !Options.Fast;
    const int64_t w = Target.GetWidth(), h = Target.GetHeight();
    // A surface is drawn on up to the canvas's largest side, and a
    // supersampled plane is twice the surface: a larger target is drawn band
    // by band, each surface holding a part of it and the objects moved by its
    // place. Bands overlap by the farthest a shadow reaches, and only each
    // band's own part is kept, so that it comes out as on one surface.
    const int side = GdipMaxSurfaceSide / (supersampled ? 2 : 1);
    int64_t stepX = w, stepY = h, overlap = 0;
    if (w > side || h > side) {
        const int64_t step = (side - 2 * kBandOverlap) / kBandAlign * kBandAlign;
        stepX = w <= side ? w : step, stepY = h <= side ? h : step, overlap = kBandOverlap;
    } else if (!Options.OnView && !Options.Supersample && !View.OnBeforeDrawObject && 4 * w * h > 2 * kBandBytes) {
        // A large picture drawn off the view is drawn in bands of rows: the
        // surface then holds one band, not a second copy of the whole
        // picture. A stretched bitmap would be filtered again for every band.
        // An object drawn through work planes works on its reach; its shadow
        // falls across bands, which overlap by the farthest one falls.
        bool rows = true;
        int64_t fall = 0;
        EachObject(View, hobj, [&](TRDVectObject& O, int) {
            rows = rows && (O.Kind != vokBitmap || Options.BitmapFilter == rfNone);
            if (DrawnDirect(O, Options) || !O.SoftShadow.Enabled) return;
            const TRDVSoftShadow& sh = O.SoftShadow;
            const int64_t offset =
                std::max(std::abs(std::clamp(sh.ShadowX, -kVectMaxShadowOffset, kVectMaxShadowOffset)),
                         std::abs(std::clamp(sh.ShadowY, -kVectMaxShadowOffset, kVectMaxShadowOffset)));
            fall = std::max(fall, int64_t(std::ceil(3 * RDVectSoundRadius(sh.Radius))) + offset + 8);
        });
        // Whole multiples of a brush pattern's rows, so that hatches meet across bands.
        if (rows) {
            stepY = std::max<int64_t>(kLeastBandRows, kBandBytes / (4 * w) / kLeastBandRows * kLeastBandRows);
            overlap = (fall + kBandAlign - 1) / kBandAlign * kBandAlign;
        }
    }
    int drawn = 0;
    for (int64_t top = 0; top < h; top += stepY) {
        for (int64_t left = 0; left < w; left += stepX) {
            // A refused load draws no more.
            if (RDLoadRefused()) return drawn;
            const TRect own{int(left), int(top), int(std::min(w, left + stepX)), int(std::min(h, top + stepY))};
            drawn = std::max(drawn, DrawArea(View, Target, own, int(overlap), hobj, Options));
        }
    }
    return drawn;
}

int TRDVectPainter::DrawArea(TRododUzVect& View, TRDBitmap& Target, const TRect& Own, int Overlap, int hobj,
                             const TRDVectPaintOptions& Options) {
    const int64_t tw = Target.GetWidth(), th = Target.GetHeight();
    const TRect area{int(std::max<int64_t>(Own.left - Overlap, 0)), int(std::max<int64_t>(Own.top - Overlap, 0)),
                     int(std::min<int64_t>(Own.right + Overlap, tw)), int(std::min<int64_t>(Own.bottom + Overlap, th))};
    // Supersampling draws every object through planes of the target's size
    // times the scale; beyond a bound it draws as without it.
    FScale = 1;
    int scale = Options.Supersample ? (Options.Antialias && !Options.Fast ? 2 : 1) : 0;
    const int64_t w = area.right - area.left, h = area.bottom - area.top;
    if (scale && w * scale * h * scale > kMaxSupersamplePixels) scale = 0;
    // The surface asks the meter before it is made; each object's work planes, of its reach, as it is drawn.
    if (!RDLoadBufferAllowed(PlaneBytes(FSurface.get(), w, h))) return 0;
    if (!Begin(Target, area)) return 0;
    FKept = Own;
    TState s{View, Options, Target};
    DrawColours(s, hobj, scale);
    // Drawn into an image with an alpha channel: the objects' own coverage
    // joins it, or a transparent image would hide them. The colours are in
    // the target once End copied them back, so the surface takes the
    // coverage, from black: no second plane of the picture's size.
    const bool coverage = !Options.OnView && Target.HasAlphaChannel() && Paid(TRDLoadWork::ComposePixel, 2 * w, h);
    End(Target, coverage);
    if (coverage) {
        DrawCoverage(View, Target, hobj, Options);
        TRDBitmap* alpha = Target.GetAlphaChannel();
        for (int y = FKept.top; y < FKept.bottom; ++y) {
            const auto* c =
                static_cast<const uint8_t*>(FSurface->GetScanLine(y - FArea.top)) + 4 * size_t(FKept.left - FArea.left);
            uint8_t* row = alpha->GetScanline(y);
            for (int x = FKept.left; x < FKept.right; ++x, c += 4) {
                const int v = std::max({c[0], c[1], c[2]});
                if (v == 255) row[x] = 255; // covered whole: no blend to work out
                else if (v != 0) row[x] = uint8_t(row[x] + (255 - row[x]) * v / 255);
            }
        }
        alpha->FullFlag = false;
    }
    return s.Drawn;
}

void TRDVectPainter::DrawColours(TState& S, int hobj, int Scale) {
    EachObject(S.View, hobj, [&](TRDVectObject& O, int H) {
        if (Scale) {
            DrawLayered(S, O, H, Scale);
        } else if (DrawnDirect(O, S.Opt)) {
            if (DrawOne(S, O, H)) ++S.Drawn;
        } else {
            DrawLayered(S, O, H);
        }
    });
}

void TRDVectPainter::DrawCoverage(TRododUzVect& View, TRDBitmap& Target, int hobj, const TRDVectPaintOptions& Options) {
    TRDVectPaintOptions alphaOpt = Options;
    TState a{View, alphaOpt, Target};
    EachObject(View, hobj, [&](TRDVectObject& O, int H) {
        TGreyed greyed(O, !(O.Kind == vokBitmap && View.GetSharedBitmap(O.BitmapIndex)));
        FAlphaPass = true;
        DrawOne(a, O, H);
        FAlphaPass = false;
    });
    FCanvas.reset();
}

bool TRDVectPainter::DrawOnGround(TRododUzVect& View, TRDBitmap& Target, int Width, int Height, TColor Ground,
                                  const TRDVectPaintOptions& Options) {
    const int64_t w = Width, h = Height;
    // One surface holds the whole picture, as Draw would draw it, and no
    // hook sees the passes in another order than Draw's.
    if (View.HideObjects || View.OnBeforeDrawObject || View.OnAfterDrawObject || Options.OnView ||
        Options.Supersample || w <= 0 || h <= 0 || w > GdipMaxSurfaceSide || h > GdipMaxSurfaceSide ||
        4 * w * h > 2 * kBandBytes)
        return false;
    // The surface asks the meter before it is made.
    if (!RDLoadBufferAllowed(4 * w * h)) return false;
    void* block = RDAllocLarge(4 * w * h + 128);
    if (!block) return false;
    // The picture's rows from the start: the surface lies over them, 32 bits a
    // pixel, until they are packed into its 24 at the end.
    if (!Target.TakeBlock(block, Width, Height, rd24RGB)) {
        RDFreeLarge(block);
        return false;
    }
    uint8_t* rows = TRDBitmap::BlockRows(block);
    // Large blocks come zero-filled, a black surface; a small one is made so.
    if (4 * w * h + 128 < RDLargeBlockThreshold) std::memset(rows, 0, size_t(4 * w * h));
    const BITMAPINFO info = Bgrx32Info(Width, Height);
    auto surface = std::make_unique<TBitmap>();
    if (HBITMAP over = CreateDIBSectionOver(nullptr, &info, DIB_RGB_COLORS, rows)) surface->SetHandle(over);
    // The picture's alpha channel, each value of which the coverage writes.
    std::unique_ptr<TRDBitmap> alpha = TRDBitmap::CreateAlphaUnfilled(Width, Height, Target.GetLocation());
    if (surface->GetWidth() != Width || surface->GetHeight() != Height) {
        Target.FreeImage(true);
        return false;
    }
    {
        TRDLoadDrawing drawing;
        std::swap(FSurface, surface);
        FArea = FKept = TRect{0, 0, Width, Height};
        FScale = 1;
        // The coverage first, on the black the surface starts in, and every
        // alpha value written from it: as the coverage drawn over a picture
        // transparent throughout leaves it.
        const bool paid = Paid(TRDLoadWork::CopyPixel, 2 * w, h);
        if (paid && !alpha->IsEmpty() && Paid(TRDLoadWork::ComposePixel, 2 * w, h)) {
            DrawCoverage(View, Target, kVectAll, Options);
            GdiFlush();
            for (int y = 0; y < Height; ++y) {
                const auto* c = static_cast<const uint8_t*>(FSurface->GetScanLine(y));
                uint8_t* a = alpha->GetScanline(y);
                for (int x = 0; x < Width; ++x, c += 4) a[x] = std::max({c[0], c[1], c[2]});
            }
            alpha->FullFlag = false;
            Target.AttachAlphaChannel(std::move(alpha));
        }
        // Then the ground, and the colours over it.
        if (paid && !RDLoadRefused()) {
            FillSurface(FSurface.get(), Ground);
            TState s{View, Options, Target};
            DrawColours(s, kVectAll, 0);
        }
        FCanvas.reset();
        GdiFlush();
        std::swap(FSurface, surface);
    }
    surface.reset();
    // Each row packed to 24 bits where the picture keeps it: a row never
    // reaches past the next one's start, nor a pixel past the next one's.
    const int64_t rowLength = Target.GetRowLen();
    for (int64_t k = 0; k < h; ++k) {
        const uint8_t* from = rows + 4 * w * k;
        uint8_t* to = rows + rowLength * k;
        for (int64_t x = 0; x < w; ++x, from += 4, to += 3) to[0] = from[0], to[1] = from[1], to[2] = from[2];
        std::memset(to, 0, size_t(rowLength - 3 * w));
    }
    // The quarter of the block past the packed rows goes back to the system
    // while the picture lives; the block stays whole, to be freed as it was had.
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(rows + rowLength * h) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + uintptr_t(4 * w * h + 128)) & ~(page - 1);
    if (page > 0 && end > from) madvise(reinterpret_cast<void*>(from), end - from, MADV_DONTNEED);
    return true;
}

// Shadowed, highlighting and translucent text objects, and every object when
// supersampling: drawn into the work planes, then blended on through the
// alpha plane (reduced by the scale first). The planes cover what the object
// reaches, not the surface.
void TRDVectPainter::DrawLayered(TState& S, TRDVectObject& O, int hobj, int Scale) {
    std::unique_ptr<TBitmap>& workPlane = Scale > 1 ? FBigWork : FWork;
    std::unique_ptr<TBitmap>& alphaPlane = Scale > 1 ? FBigAlpha : FWorkAlpha;
    // The surface times the scale, in whose coordinates the planes are placed.
    const int w = FSurface->GetWidth() * Scale, h = FSurface->GetHeight() * Scale;
    const TRect whole{0, 0, w, h};
    // Room for the shadow around the drawn rectangle.
    const TRDVSoftShadow& sh = O.SoftShadow;
    const bool shadow = sh.Enabled && !S.Opt.Fast;
    const double radius = RDVectSoundRadius(sh.Radius) * Scale;
    const int sx = std::clamp(sh.ShadowX, -kVectMaxShadowOffset, kVectMaxShadowOffset) * Scale;
    const int sy = std::clamp(sh.ShadowY, -kVectMaxShadowOffset, kVectMaxShadowOffset) * Scale;
    const int room = shadow ? int(std::ceil(3 * radius)) + std::max(std::abs(sx), std::abs(sy)) + 4 : 0;
    // Only what is read back is made ready: what the object reaches (all the
    // surface when that is not known before it is drawn), with room for its
    // pen and shadow. Drawing changes a pixel by what that pixel held alone,
    // so the rest of the planes may hold anything.
    TRect ready = whole;
    bool exact = false;
    const TRect reach = RDVectDrawReach(S.View, S.Opt, O, hobj, FArea, Scale, exact);
    if (exact) {
        const int g = room + 2 * Scale + 2;
        ready = Clipped(TRect{reach.left - g, reach.top - g, reach.right + g + 1, reach.bottom + g + 1}, whole);
    }
    // A load must be able to pay for the planes' passes and the shadow's blur
    // over what is made ready before the planes and the layer are made.
    if (!Affordable(ready, shadow ? radius : -1)) return;
    if (!PlaceWork(workPlane.get(), alphaPlane.get(), ready)) return;
    TBitmap* const work = workPlane.get();
    TBitmap* const workAlpha = alphaPlane.get();
    auto prepare = [&](const TRect& R) {
        if (!Paid(TRDLoadWork::CopyPixel, R)) return;
        if (O.Highlight) {
            // A highlighter works on what lies under it.
            for (int y = R.top; y < R.bottom; ++y) {
                const auto* from = static_cast<const uint32_t*>(FSurface->GetScanLine(y / Scale));
                auto* to = static_cast<uint32_t*>(work->GetScanLine(y - FPlaneAt.y));
                for (int x = R.left; x < R.right; ++x) to[x - FPlaneAt.x] = from[x / Scale];
            }
        } else if (Scale == 1 || S.Opt.Antialias) {
            // Reduced edges mix with the pen's colour, not with what was there before.
            FillRect(work, OnPlane(R), O.PenColor);
        }
    };
    prepare(ready);
    // Supersampled objects are drawn opaque with hard edges: the alpha plane
    // carries their opacity, the reduction smooths them.
    TRDVectObject opaque;
    TRDVectObject* colour = &O;
    if (S.Opt.Supersample) {
        opaque = O;
        opaque.Transparency = 255;
        colour = &opaque;
    }
    // Drawn as on the surface times the scale: the plane's corner stands
    // where it lies, and what the drawing records is where it lies on that.
    auto drawOn = [&](std::unique_ptr<TBitmap>& Plane, TRDVectObject& Record) {
        std::swap(FSurface, Plane);
        const TRect area = FArea;
        const int dx = FPlaneAt.x / Scale, dy = FPlaneAt.y / Scale;
        FArea = TRect{area.left + dx, area.top + dy, area.right + dx, area.bottom + dy};
        FScale = Scale;
        const bool drawn = DrawOne(S, Record, hobj);
        FScale = 1;
        FArea = area;
        FCanvas.reset();
        std::swap(FSurface, Plane);
        TRect& r = Record.DrawnRect;
        if (r.left <= r.right && r.top <= r.bottom)
            r = TRect{r.left + FPlaneAt.x, r.top + FPlaneAt.y, r.right + FPlaneAt.x, r.bottom + FPlaneAt.y};
        return drawn;
    };
    bool drawn = drawOn(workPlane, *colour);
    if (colour != &O) O.DrawnRect = colour->DrawnRect, O.DrawnMargin = colour->DrawnMargin;
    if (!drawn) return;
    // What is read back: the drawn rectangle with the pen's margin, and the
    // shadow's room around it in whole cells of the reduction.
    TRect r = O.DrawnRect;
    const int m = O.DrawnMargin;
    r = Clipped(TRect{r.left - m, r.top - m, r.right + m + 1, r.bottom + m + 1}, whole);
    if (Scale > 1) r = TRect{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    TRect outer = Clipped(TRect{r.left - room, r.top - room, r.right + room, r.bottom + room}, whole);
    outer.left -= outer.left % Scale, outer.top -= outer.top % Scale;
    outer.right = std::min(w, int(outer.right + (Scale - outer.right % Scale) % Scale));
    outer.bottom = std::min(h, int(outer.bottom + (Scale - outer.bottom % Scale) % Scale));
    if (outer.right > outer.left && outer.bottom > outer.top &&
        (outer.left < ready.left || outer.top < ready.top || outer.right > ready.right ||
         outer.bottom > ready.bottom)) {
        // It reached further than foreseen: drawn again over all it reached.
        ready = Clipped(TRect{std::min(ready.left, outer.left), std::min(ready.top, outer.top),
                              std::max(ready.right, outer.right), std::max(ready.bottom, outer.bottom)},
                        whole);
        if (!Affordable(ready, shadow ? radius : -1) || !PlaceWork(work, workAlpha, ready)) return;
        prepare(ready);
        drawn = drawOn(workPlane, *colour);
        if (colour != &O) O.DrawnRect = colour->DrawnRect, O.DrawnMargin = colour->DrawnMargin;
    }
    ++S.Drawn;
    if (!Paid(TRDLoadWork::CopyPixel, ready)) return;
    FillRect(workAlpha, OnPlane(ready), clBlack);
    TRDVectObject grey = O;
    if (!(O.Kind == vokBitmap && S.View.GetSharedBitmap(O.BitmapIndex))) {
        grey.PenColor = grey.BrushColor = grey.LabelBrushColor = grey.MemoBorderColor = Grey(O.Transparency);
        grey.Transparency = 255; // the grey is the opacity
    }
    FAlphaPass = true;
    drawOn(alphaPlane, grey);
    FAlphaPass = false;

    if (Scale > 1) {
        const TRect& dr = O.DrawnRect;
        O.DrawnRect = TRect{dr.left / Scale, dr.top / Scale, dr.right / Scale, dr.bottom / Scale};
        O.DrawnMargin = (O.DrawnMargin + Scale - 1) / Scale;
    }
    if (r.right <= r.left || r.bottom <= r.top) return;
    const int ow = outer.right - outer.left, oh = outer.bottom - outer.top;
    if (ow < Scale || oh < Scale || !Paid(TRDLoadWork::CopyPixel, ow, oh)) return;
    TRDBitmap layer(ow, oh, rd24RGB);
    if (layer.IsEmpty()) return;
    TRDBitmap* alpha = layer.GetAlphaChannel();
    const TRect at = OnPlane(outer);
    for (int y = 0; y < oh; ++y) {
        const auto* c = static_cast<const uint8_t*>(work->GetScanLine(at.top + y)) + 4 * size_t(at.left);
        const auto* a = static_cast<const uint8_t*>(workAlpha->GetScanLine(at.top + y)) + 4 * size_t(at.left);
        uint8_t* lc = layer.GetScanline(y);
        uint8_t* la = alpha->GetScanline(y);
        for (int x = 0; x < ow; ++x, c += 4, a += 4) {
            const bool inside = outer.left + x >= r.left && outer.left + x < r.right && outer.top + y >= r.top &&
                                outer.top + y < r.bottom;
            lc[3 * x] = c[0], lc[3 * x + 1] = c[1], lc[3 * x + 2] = c[2];
            la[x] = inside ? std::max({a[0], a[1], a[2]}) : 0;
        }
    }
    alpha->FullFlag = false;
    if (shadow)
        RDApplySoftShadow(layer, sx, sy, radius, std::clamp(sh.Intensity, 0, 100), sh.Color, r.left - outer.left,
                          r.top - outer.top, r.right - outer.left - 1, r.bottom - outer.top - 1);
    TRDBitmap reduced;
    TRDBitmap* blend = &layer;
    if (Scale > 1) {
        // The library's resampler, colour and alpha alike.
        if (!reduced.Allocate(ow / Scale, oh / Scale, rd24RGB)) return;
        RDResampleFiltered(&layer, &reduced, rfTriangle);
        RDResampleGray8(alpha, reduced.GetAlphaChannel(), rfTriangle);
        blend = &reduced;
        outer = TRect{outer.left / Scale, outer.top / Scale, outer.right / Scale, outer.bottom / Scale};
    }
    TRDBitmap* blendAlpha = blend->GetAlphaChannel();
    const int bw = std::min(blend->GetWidth(), FSurface->GetWidth() - int(outer.left));
    const int bh = std::min(blend->GetHeight(), FSurface->GetHeight() - int(outer.top));
    if (!Paid(TRDLoadWork::ComposePixel, bw, bh)) return;
    for (int y = 0; y < bh; ++y) {
        const uint8_t* lc = blend->GetScanline(y);
        const uint8_t* la = blendAlpha->GetScanline(y);
        auto* t = static_cast<uint8_t*>(FSurface->GetScanLine(outer.top + y)) + 4 * size_t(outer.left);
        for (int x = 0; x < bw; ++x, t += 4) {
            const int a = la[x];
            if (a == 0) continue;
            for (int c = 0; c < 3; ++c) t[c] = uint8_t((t[c] * (255 - a) + lc[3 * x + c] * a + 127) / 255);
        }
    }
}

namespace {

// A filled triangle at an end of a line: the apex at E (arrow) or at the base
// point B (inward arrow).
void DrawLineEnd(TRDVectDraw& D, TRDCanvas& C, TRDVectLineEnd Shape, TPoint E, TPoint O, double W, double L) {
    if (Shape != vleArrow && Shape != vleInwardArrow) return;
    const double dx = O.x - E.x, dy = O.y - E.y, len = std::hypot(dx, dy);
    if (len <= 0) return;
    const double ux = dx / len, uy = dy / len;
    const double bx = E.x + ux * L, by = E.y + uy * L;
    const double hx = -uy * W / 2, hy = ux * W / 2;
    std::vector<TPoint> t;
    if (Shape == vleArrow) {
        t = {E, TPoint{int(std::lround(bx + hx)), int(std::lround(by + hy))},
             TPoint{int(std::lround(bx - hx)), int(std::lround(by - hy))}};
    } else {
        t = {TPoint{int(std::lround(bx)), int(std::lround(by))},
             TPoint{int(std::lround(E.x + hx)), int(std::lround(E.y + hy))},
             TPoint{int(std::lround(E.x - hx)), int(std::lround(E.y - hy))}};
    }
    C.Polygon(t);
    for (const TPoint& p : t) D.Widen(p.x, p.y);
}

// Nearest-neighbour blend of a shared bitmap into Box of the surface, through
// its own alpha and the opacity. The alpha pass draws the coverage only.
void BlendBitmap(TRDVectDraw& D, TRDBitmap& B, TRect Box, int Opacity, bool AlphaPass) {
    TBitmap* s = D.Surface;
    const int bw = Box.right - Box.left, bh = Box.bottom - Box.top;
    if (bw <= 0 || bh <= 0 || B.IsEmpty()) return;
    TRDBitmap* src = &B;
    TRDBitmap filtered;
    const TRect vis = Clipped(Box, TRect{0, 0, s->GetWidth(), s->GetHeight()});
    if (vis.right <= vis.left || vis.bottom <= vis.top || !PaidDrawing(vis, kBlendBitmapNs)) return;
    // A filter only for boxes of a sane size; the nearest pixel otherwise.
    if (D.Opt.BitmapFilter != rfNone && !D.Opt.Dragging && !AlphaPass && (bw != B.GetWidth() || bh != B.GetHeight()) &&
        int64_t(bw) * bh <= int64_t(4) * s->GetWidth() * s->GetHeight() &&
        Paid(TRDLoadWork::CopyPixel, 2 * int64_t(B.GetWidth()), B.GetHeight())) {
        TRDBitmap plain;
        plain.Assign(&B);
        plain.RemoveAlphaChannel(false, clWhite);
        plain.SetPixelFormat(rd24RGB);
        if (filtered.Allocate(bw, bh, rd24RGB)) {
            plain.StretchRectTo(&filtered, 0, 0, bw, bh, 0, 0, plain.GetWidth(), plain.GetHeight(), D.Opt.BitmapFilter,
                                255);
            src = &filtered;
        }
    }
    TRDBitmap* alpha = B.HasAlphaChannel() ? B.GetAlphaChannel() : nullptr;
    if (alpha && (alpha->GetWidth() != B.GetWidth() || alpha->GetHeight() != B.GetHeight())) alpha = nullptr;
    const int sw = src->GetWidth(), sh = src->GetHeight();
    // Each column's pixel of the bitmap (its alpha) and of what is drawn from it, worked out once.
    const int vw = vis.right - vis.left;
    std::vector<int> bxs(static_cast<size_t>(vw)), sxs(static_cast<size_t>(vw));
    for (int i = 0; i < vw; ++i) {
        bxs[size_t(i)] = int(int64_t(vis.left + i - Box.left) * B.GetWidth() / bw);
        sxs[size_t(i)] = int(int64_t(vis.left + i - Box.left) * sw / bw);
    }
    const int opacity = std::clamp(Opacity, 0, 255);
    const bool rgb = src->GetPixelFormat() == rd24RGB;
    for (int y = vis.top; y < vis.bottom; ++y) {
        const int by = int(int64_t(y - Box.top) * B.GetHeight() / bh);
        const int fy = int(int64_t(y - Box.top) * sh / bh);
        const uint8_t* alphaRow = alpha ? alpha->GetScanline(by) : nullptr;
        const TRGB* srcRow = rgb && !AlphaPass ? reinterpret_cast<const TRGB*>(src->GetScanline(fy)) : nullptr;
        auto* t = static_cast<uint8_t*>(s->GetScanLine(y)) + 4 * size_t(vis.left);
        if (!alphaRow && opacity == 255) {
            // Opaque: the bitmap's own pixels, or full coverage, with no blend to work out.
            for (int i = 0; i < vw; ++i, t += 4) {
                if (AlphaPass) {
                    t[0] = t[1] = t[2] = 255;
                    continue;
                }
                const TRGB c = srcRow ? srcRow[sxs[size_t(i)]] : src->GetPixelRGB(sxs[size_t(i)], fy);
                t[0] = c.B, t[1] = c.G, t[2] = c.R;
            }
            continue;
        }
        for (int i = 0; i < vw; ++i, t += 4) {
            int a = alphaRow ? alphaRow[bxs[size_t(i)]] : 255;
            a = a * opacity / 255;
            if (AlphaPass) {
                t[0] = t[1] = t[2] = uint8_t(std::max<int>(t[0], a));
                continue;
            }
            if (a == 0) continue;
            const TRGB c = srcRow ? srcRow[sxs[size_t(i)]] : src->GetPixelRGB(sxs[size_t(i)], fy);
            t[0] = uint8_t((t[0] * (255 - a) + c.B * a + 127) / 255);
            t[1] = uint8_t((t[1] * (255 - a) + c.G * a + 127) / 255);
            t[2] = uint8_t((t[2] * (255 - a) + c.R * a + 127) / 255);
        }
    }
}

void DrawBitmapObject(TRDVectDraw& D, TRDCanvas& C, const TRDVectObject& O, TRect Box) {
    TRDBitmap* b = D.View.GetSharedBitmap(O.BitmapIndex);
    if (!b) {
        // Without a picture: the box crossed.
        TCanvas* c = D.Surface->GetCanvas();
        c->GetPen()->SetColor(D.AlphaPass ? Grey(O.Transparency) : ColorToRGB(O.PenColor));
        c->GetPen()->SetWidth(1);
        c->GetPen()->SetStyle(psSolid);
        c->GetBrush()->SetStyle(bsClear);
        c->MoveTo(Box.left, Box.top);
        c->LineTo(Box.right, Box.bottom);
        c->MoveTo(Box.right, Box.top);
        c->LineTo(Box.left, Box.bottom);
        c->Rectangle(Box.left, Box.top, Box.right + 1, Box.bottom + 1);
        return;
    }
    (void)C;
    TRect inner = Box;
    if (O.BitmapBorder) {
        // A frame as deep as the pen, inside the box.
        const uint32_t v = D.AlphaPass ? 0xFFFFFF : Bgrx(O.PenColor);
        const int d = D.PenWidth;
        const TRect vis = Clipped(TRect{Box.left, Box.top, Box.right + 1, Box.bottom + 1},
                                  TRect{0, 0, D.Surface->GetWidth(), D.Surface->GetHeight()});
        if (!PaidDrawing(vis, kPlainPixelNs)) return;
        for (int y = vis.top; y < vis.bottom; ++y) {
            auto* row = static_cast<uint32_t*>(D.Surface->GetScanLine(y));
            for (int x = vis.left; x < vis.right; ++x)
                if (x < Box.left + d || x > Box.right - d || y < Box.top + d || y > Box.bottom - d) row[x] = v;
        }
    }
    BlendBitmap(D, *b, TRect{inner.left, inner.top, inner.right + 1, inner.bottom + 1}, O.Transparency, D.AlphaPass);
}

} // namespace

bool TRDVectPainter::DrawOne(TState& S, TRDVectObject& O, int hobj) {
    TRododUzVect& view = S.View;
    TRDVectDraw d{view, S.Opt, FSurface.get(), FArea, 1, 1, false, true, 1, &O};
    d.AlphaPass = FAlphaPass;
    if (S.Opt.OnView) d.ZX = view.GetZoomX() / 100, d.ZY = view.GetZoomY() / 100;
    d.Scale = FScale;
    d.ZX *= FScale, d.ZY *= FScale;
    // Supersampling smooths by its reduction: the shapes themselves have hard edges.
    d.Antialias = S.Opt.Antialias && !S.Opt.Fast && !S.Opt.Supersample;
    // A highlighter draws with a pen of 1; its record keeps its width.
    const int width = O.Highlight ? 1 : std::clamp(O.PenWidth, 0, kVectPaintMaxPen);
    // Without zoomed widths a pen still keeps its width through the reduction.
    d.PenWidth = S.Opt.ZoomObjectsWidth ? int(std::ceil(std::max(1.0, width * std::min(d.ZX, d.ZY)))) : width * FScale;
    d.PenWidth = std::min(d.PenWidth, kVectPaintMaxPen);
    O.DrawnRect = kEmptyDrawn;
    O.DrawnMargin = d.PenWidth;
    // An object not drawn leaves no points of an earlier drawing to be marked.
    O.PolyViewPoints.clear();
    if (!(O.Flags & rdvfVisible)) return false;

    TPoint a = d.To(O.X1, O.Y1), b = d.To(O.X2, O.Y2);
    TRect box = Ordered(a, b);
    if ((O.Kind == vokBitmap && (d.ZX != 1 || d.ZY != 1)) || (d.Scale > 1 && !RDVectKindKeepsCorners(O.Kind))) {
        // The last image pixel is covered whole (supersampled: every box).
        box.right = d.ToX(RDVectClampCoord(int64_t(std::max(O.X1, O.X2)) + 1)) - 1;
        box.bottom = d.ToY(RDVectClampCoord(int64_t(std::max(O.Y1, O.Y2)) + 1)) - 1;
    }
    if (S.Opt.OnView && !RDVectMeetsShownImage(view, O)) return false;

    // Its canvas, pen and brush made ready; each shape pays for itself.
    if (!RDLoadWorkAllowed(TRDLoadWork::DrawCall, 1)) return false;
    bool handled = false;
    const TRect destRect{a.x, a.y, b.x, b.y};
    if (view.OnBeforeDrawObject) view.OnBeforeDrawObject(&view, hobj, FSurface.get(), destRect, d.AlphaPass, handled);
    if (!handled) {
        TRDCanvas& c = CanvasFor(FSurface.get(), d.Antialias, d.Antialias || O.Transparency < 255);
        RDVectApplyPen(c, O, d.PenWidth, kJoinMiter);
        c.GetBrush()->SetTransparency(std::clamp(O.Transparency, 0, 255));
        auto brush = [&] { RDVectApplyBrush(c, O.BrushColor, O.BrushStyle, O.Transparency); };
        auto widenBox = [&] {
            d.Widen(box.left, box.top);
            d.Widen(box.right, box.bottom);
        };
        switch (O.Kind) {
        case vokLine:
        case vokLabelLine: {
            c.GetPen()->SetLineJoin(kJoinRound);
            if (d.PenWidth > 1 && c.UsesGDIPlus()) {
                // Wide lines end round.
                GdipSetPenStartCap(c.GetPen()->GetGDIPPen(), LineCapRound);
                GdipSetPenEndCap(c.GetPen()->GetGDIPPen(), LineCapRound);
            }
            c.DrawLine(a.x, a.y, b.x, b.y);
            if (c.UsesGDIPlus()) {
                GdipSetPenStartCap(c.GetPen()->GetGDIPPen(), LineCapFlat);
                GdipSetPenEndCap(c.GetPen()->GetGDIPPen(), LineCapFlat);
            }
            d.Widen(a.x, a.y);
            d.Widen(b.x, b.y);
            brush();
            const double sw = std::clamp(O.ShapeWidth, -kVectMaxShapeSize, kVectMaxShapeSize) * d.ZX;
            const double sl = std::clamp(O.ShapeLength, -kVectMaxShapeSize, kVectMaxShapeSize) * d.ZY;
            DrawLineEnd(d, c, O.StartShape, a, b, sw, sl);
            DrawLineEnd(d, c, O.EndShape, b, a, sw, sl);
            if (O.Kind == vokLabelLine) RDVectDrawLabel(d, c, O);
            break;
        }
        case vokBox:
            brush();
            if (O.Highlight && !d.AlphaPass) {
                // Multiplies what lies under the box by the brush colour.
                const uint32_t m = Bgrx(O.BrushColor) | 0xFF000000;
                const TRect vis = Clipped(TRect{box.left, box.top, box.right + 1, box.bottom + 1},
                                          TRect{0, 0, FSurface->GetWidth(), FSurface->GetHeight()});
                if (!PaidDrawing(vis, kPlainPixelNs)) break;
                for (int y = vis.top; y < vis.bottom; ++y) {
                    auto* row = static_cast<uint32_t*>(FSurface->GetScanLine(y));
                    for (int x = vis.left; x < vis.right; ++x) row[x] &= m;
                }
            } else if (O.Highlight) {
                // Its opacity covers the whole box: the highlight shows where it lies.
                c.GetBrush()->SetStyle(bsSolid);
                c.GetPen()->SetStyle(psClear);
                c.Rectangle(box.left, box.top, box.right + 1, box.bottom + 1);
            } else {
                c.Rectangle(box.left, box.top, box.right + 1, box.bottom + 1);
            }
            widenBox();
            break;
        case vokEllipse:
            brush();
            c.Ellipse(box.left, box.top, box.right + 1, box.bottom + 1);
            widenBox();
            break;
        case vokArc: {
            brush();
            const double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
            auto at = [&](double A) {
                const double v = RDVectSoundAngle(A);
                return TPoint{box.left + int(std::lround(rx + std::cos(v) * rx)),
                              box.top + int(std::lround(ry + std::sin(v) * ry))};
            };
            const TPoint p = at(O.ArcStart), q = at(O.ArcEnd);
            c.Arc(box.left, box.top, box.right + 1, box.bottom + 1, p.x, p.y, q.x, q.y);
            widenBox();
            break;
        }
        case vokBitmap:
            brush();
            DrawBitmapObject(d, c, O, box);
            widenBox();
            break;
        case vokText:
        case vokMemo:
            brush();
            if (O.Kind == vokMemo && O.MemoHasBitmap && !d.AlphaPass && hobj != S.Opt.EditingObject)
                if (TRDBitmap* bm = view.GetSharedBitmap(O.BitmapIndex))
                    BlendBitmap(d, *bm, TRect{box.left, box.top, box.right + 1, box.bottom + 1}, O.Transparency, false);
            if (O.Kind == vokText) RDVectDrawText(d, c, O, hobj);
            else RDVectDrawMemo(d, c, O, hobj);
            break;
        case vokRuler:
            brush();
            RDVectDrawRuler(d, c, O, a, b);
            break;
        case vokPolyline: {
            brush();
            c.GetPen()->SetLineJoin(kJoinRound);
            const TRect& f = O.PolyFrame;
            if ((f.left != f.right || f.top != f.bottom) && !O.PolyPoints.empty()) {
                const double fw = double(f.right) - f.left, fh = double(f.bottom) - f.top;
                const double sx = fw != 0 ? (double(O.X2) - O.X1) / fw : 1;
                const double sy = fh != 0 ? (double(O.Y2) - O.Y1) / fh : 1;
                O.PolyViewPoints.resize(O.PolyPoints.size());
                for (size_t i = 0; i < O.PolyPoints.size(); ++i) {
                    const TPoint& p = O.PolyPoints[i];
                    const double ix = (double(p.x) - f.left) * sx + O.X1, iy = (double(p.y) - f.top) * sy + O.Y1;
                    const TPoint v = d.To(RDVectClampCoord(std::llround(std::clamp(ix, -1e9, 1e9))),
                                          RDVectClampCoord(std::llround(std::clamp(iy, -1e9, 1e9))));
                    O.PolyViewPoints[i] = v;
                    d.Widen(v.x, v.y);
                }
                if (O.PolyClosed) c.Polygon(O.PolyViewPoints);
                else c.Polyline(O.PolyViewPoints);
                // Stored in target coordinates of the whole target.
                for (TPoint& v : O.PolyViewPoints) v.x = v.x / d.Scale + FArea.left, v.y = v.y / d.Scale + FArea.top;
            }
            break;
        }
        case vokAngle:
            brush();
            RDVectDrawAngle(d, c, O);
            break;
        case vokExtension:
            brush();
            if (TRDVectExtension* e = O.Extension.Get()) {
                // Its own drawing lands on the surface: the canvas's pending shapes go first.
                FCanvas.reset();
                e->Draw(FSurface.get(), box, d.ZX, d.ZY, d.AlphaPass);
            }
            widenBox();
            break;
        default: break;
        }
    }
    if (view.OnAfterDrawObject) view.OnAfterDrawObject(&view, hobj, FSurface.get(), destRect, d.AlphaPass, handled);
    return O.Kind != vokNone && O.Kind < kVectKindCount;
}

void TRDVectPainter::DrawGrips(TRododUzVect& View, TRDBitmap& Target, const TRDVectGripStyle& Style) {
    if (View.GetSelObjectCount() == 0) return;
    if (!Begin(Target, TRect{0, 0, Target.GetWidth(), Target.GetHeight()})) return;
    TRDVectPaintOptions opt;
    opt.OnView = true;
    TRDVectObject scratch;
    TRDVectDraw d{View, opt, FSurface.get(), FArea, 1, 1, false, true, 1, &scratch};
    // GDI+ knows no raster modes: a grip drawn in another mode than a plain
    // copy goes through the canvas itself, where the mode takes effect.
    TRDCanvas c(FSurface->GetCanvas(), true, Style.OutlineMode == pmCopy);
    TRDPen* p = c.GetPen();
    p->SetColor(ColorToRGB(Style.OutlineColor));
    p->SetWidth(float(std::max(1, Style.OutlineWidth)));
    p->SetStyle(Style.OutlineStyle);
    p->SetMode(Style.OutlineMode);
    p->SetTransparency(180);
    RDVectApplyBrush(c, Style.FillColor, uint8_t(Style.FillStyle), 180);
    const int r = std::clamp(Style.Radius, 0, 256);
    TGraphic* image = Style.Image && !Style.Image->GetEmpty() ? Style.Image : nullptr;
    auto grip = [&](TPoint P) {
        if (image) FSurface->GetCanvas()->Draw(P.x - image->GetWidth() / 2, P.y - image->GetHeight() / 2, image);
        else if (Style.Round) c.Ellipse(P.x - r, P.y - r, P.x + r, P.y + r);
        else c.Rectangle(P.x - r, P.y - r, P.x + r, P.y + r);
    };
    for (int i = 0; i < View.GetSelObjectCount(); ++i) {
        const TRDVectObject* o = View.GetObjRecord(View.GetSelObject(i));
        if (!o || !(o->Flags & rdvfVisible) || !RDVectMeetsShownImage(View, *o)) continue;
        const TPoint a = d.To(o->X1, o->Y1), b = d.To(o->X2, o->Y2);
        const TRect box = Ordered(a, b);
        if (o->Kind == vokAngle) {
            for (const TPoint& q : o->AnglePoints)
                if (q.x != kVectUnset && q.y != kVectUnset) grip(d.To(q.x, q.y));
        } else if (o->Flags & rdvfSelectable) {
            grip(a);
            grip(b);
            if (o->Kind != vokLine && o->Kind != vokRuler && o->Kind != vokLabelLine) {
                const int mx = a.x + (b.x - a.x) / 2, my = a.y + (b.y - a.y) / 2;
                for (TPoint q : {TPoint{b.x, a.y}, TPoint{a.x, b.y}, TPoint{mx, a.y}, TPoint{mx, b.y}, TPoint{a.x, my},
                                 TPoint{b.x, my}})
                    grip(q);
            }
        }
        if (Style.CentreGrip) {
            const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
            p->SetWidth(1);
            c.DrawLine(cx, cy - r, cx + r, cy);
            c.DrawLine(cx + r, cy, cx, cy + r);
            c.DrawLine(cx, cy + r, cx - r, cy);
            c.DrawLine(cx - r, cy, cx, cy - r);
            p->SetWidth(float(std::max(1, Style.OutlineWidth)));
        }
    }
    End(Target);
}

void TRDVectPainter::DrawPolylineMarks(const TRDVectObject& Polyline, TRDBitmap& Target) {
    if (Polyline.Kind != vokPolyline || Polyline.PolyViewPoints.empty()) return;
    if (!Begin(Target, TRect{0, 0, Target.GetWidth(), Target.GetHeight()})) return;
    {
        TRDCanvas c(FSurface->GetCanvas(), true, true);
        c.GetPen()->SetColor(clBlack);
        c.GetPen()->SetWidth(1);
        c.GetPen()->SetStyle(psSolid);
        RDVectApplyBrush(c, 0x0000FF, bsSolid, 255);
        for (const TPoint& p : Polyline.PolyViewPoints) {
            const int x = p.x - FArea.left, y = p.y - FArea.top;
            c.Ellipse(x - 3, y - 3, x + 3, y + 3);
        }
    }
    End(Target);
}

} // namespace tess
