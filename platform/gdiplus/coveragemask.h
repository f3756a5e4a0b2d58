#pragma once
// What the strokes drawn outside cairo's stroker share: the path flattened,
// and a coverage mask the pen's colour is composed through once.

#include "platform/gdiplus/gdiplusprivate.h"
#include "platform/sys/loadmeter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace tess::gdip {

// A new context's mitre limit, which the pens keep.
constexpr double kMiterLimit = 10;
// How far past its points' box a stroke of that device width and join can
// reach, in device pixels: a mitre's point and a square cap's corner.
inline double StrokeReach(double DeviceWidth, cairo_line_join_t Join) {
    return DeviceWidth / 2 * (Join == CAIRO_LINE_JOIN_MITER ? kMiterLimit : 1.5) + 2;
}
// The mask cleared, and composed through once, a pixel.
constexpr double kCoverageMaskPixelNs = 0.7;

struct TPt {
    double X, Y;
};

struct TFigure {
    std::vector<TPt> Pts;
    bool Closed = false;
};

// The current path flattened, in user space, figure by figure; lone moves left out.
std::vector<TFigure> FlatFigures(cairo_t* Cr);

// A coverage mask over a device box of G's surface within the context's
// clip, with a context of its own drawing into it as Cr's user space does.
// Composed through once, the context's source is laid down where it covers.
class TCoverageMask {
public:
    // Box: the device box the drawing may reach. Ready() is false when the
    // box is empty (Refused() false: nothing to draw) or the meter refuses
    // the mask.
    // Zeroed: gives zeroed bytes of that stride and height for the mask to
    // live in (kept by the caller), or null for a mask of its own.
    using TZeroed = std::function<uint8_t*(int Stride, int Height)>;
    TCoverageMask(cairo_t* Cr, const GpGraphics* G, double X1, double Y1, double X2, double Y2,
                  const TZeroed& Zeroed = nullptr)
        : FCr(Cr) {
        cairo_get_matrix(Cr, &FMatrix);
        cairo_matrix_t identity;
        cairo_matrix_init_identity(&identity);
        double cx1, cy1, cx2, cy2;
        cairo_set_matrix(Cr, &identity);
        cairo_clip_extents(Cr, &cx1, &cy1, &cx2, &cy2);
        cairo_set_matrix(Cr, &FMatrix);
        const double left = std::max({X1, cx1, 0.0}), top = std::max({Y1, cy1, 0.0});
        const double right = std::min({X2, cx2, double(G->Width)}), bottom = std::min({Y2, cy2, double(G->Height)});
        if (!(right > left && bottom > top)) return;
        FX = int(std::floor(left)), FY = int(std::floor(top));
        FW = int(std::ceil(right)) - FX, FH = int(std::ceil(bottom)) - FY;
        const int64_t bytes = int64_t(cairo_format_stride_for_width(CAIRO_FORMAT_A8, FW)) * FH;
        FRefused = (bytes >= RDLoadSmallBytes && !RDLoadMemoryAllowed(bytes)) ||
                   !RDLoadNsAllowed(TRDLoadWork::DrawPixel, double(FW) * FH * kCoverageMaskPixelNs);
        if (FRefused) return;
        uint8_t* held = Zeroed ? Zeroed(int(bytes / FH), FH) : nullptr;
        FMask = held ? cairo_image_surface_create_for_data(held, CAIRO_FORMAT_A8, FW, FH, int(bytes / FH))
                     : cairo_image_surface_create(CAIRO_FORMAT_A8, FW, FH);
        if (cairo_surface_status(FMask) != CAIRO_STATUS_SUCCESS) {
            FRefused = true;
            return;
        }
        FContext = cairo_create(FMask);
        cairo_matrix_t shifted = FMatrix;
        shifted.x0 -= FX, shifted.y0 -= FY;
        cairo_set_matrix(FContext, &shifted);
        cairo_set_source_rgba(FContext, 0, 0, 0, 1);
    }
    ~TCoverageMask() {
        if (FContext) cairo_destroy(FContext);
        if (FMask) cairo_surface_destroy(FMask);
    }
    TCoverageMask(const TCoverageMask&) = delete;
    TCoverageMask& operator=(const TCoverageMask&) = delete;

    bool Ready() const { return FContext != nullptr; }
    bool Refused() const { return FRefused; }
    cairo_t* Context() const { return FContext; }
    // The mask's rows in device pixels.
    int Top() const { return FY; }
    int Bottom() const { return FY + FH; }
    int Left() const { return FX; }
    int Width() const { return FW; }
    // Its bytes, for coverage written by hand; Written() after.
    uint8_t* Data() {
        cairo_surface_flush(FMask);
        return cairo_image_surface_get_data(FMask);
    }
    int Stride() const { return cairo_image_surface_get_stride(FMask); }
    void Written() { cairo_surface_mark_dirty(FMask); }
    // Lays the source of Cr down through the mask.
    void Compose() {
        cairo_destroy(FContext);
        FContext = nullptr;
        cairo_surface_flush(FMask);
        cairo_matrix_t identity;
        cairo_matrix_init_identity(&identity);
        cairo_set_matrix(FCr, &identity);
        cairo_mask_surface(FCr, FMask, FX, FY);
        cairo_set_matrix(FCr, &FMatrix);
    }

private:
    cairo_t* FCr;
    cairo_matrix_t FMatrix;
    cairo_surface_t* FMask = nullptr;
    cairo_t* FContext = nullptr;
    int FX = 0, FY = 0, FW = 0, FH = 0;
    bool FRefused = false;
};

} // namespace tess::gdip
