#pragma once
// The catalogue of transition effects: row N (counted from 1) names effect N
// and, from 31 on, holds the painter that draws one frame of it. Rows 1..30 have
// no painter: the engine paints those itself.
//
// A painter draws on Canvas, which holds the previous frame, from ToBitmap; it
// never reads FromBitmap and keeps no state. Rectangles reaching outside the
// frame are clipped, empty or inverted rectangles draw nothing, and a frame
// whose larger side is below 45 pixels divides into one piece, not zero.

#include "imaging/core/constanttext.h"
#include "platform/classlib/graphics.h"
#include "platform/sys/wintypes.h"

#include <cstddef>
#include <cstdint>

namespace tess {

// The painter of an effect, called like a function: the copy or the region
// painter with the effect's number. It holds those two values rather than a
// function's address, so the catalogue carries no pointer to fix up at load.
class TRDTransitionPainter {
public:
    enum class TKind : uint8_t { None, Copy, Region };

    constexpr TRDTransitionPainter() = default;
    constexpr TRDTransitionPainter(std::nullptr_t) {}
    constexpr TRDTransitionPainter(TKind Kind, int Effect) : FKind(Kind), FEffect(uint8_t(Effect)) {}

    void operator()(TCanvas* Canvas, TBitmap* FromBitmap, TBitmap* ToBitmap, const TRect& Rect, int DetailFactor,
                    int Percent) const;
    constexpr explicit operator bool() const { return FKind != TKind::None; }
    friend constexpr bool operator==(const TRDTransitionPainter& P, std::nullptr_t) { return !P; }

private:
    TKind FKind = TKind::None;
    uint8_t FEffect = 0;
};

struct TEffect {
    TRDFixedText<48> Name;
    TRDTransitionPainter Painter; // none in rows 1..30
};

constexpr int RDTransitionCount = 163;
// Entry N - 1 is row N.
extern const TEffect RDTransitionList[RDTransitionCount];
// Row N, or null outside 1..163.
const TEffect* RDTransitionRow(int N);

// The sizes every painter starts from: the frame (W x H), the progress extents
// (Wp x Hp: the larger side in whole percents, the other in proportion) and the
// division count E (about a ninetieth of the larger side, at least 1).
struct TRDTransitionMetrics {
    int W = 0, H = 0, Wp = 0, Hp = 0, E = 1;
};
TRDTransitionMetrics CalcTransitionMetrics(const TRect& Rect, int DetailFactor, int Percent);

// Stretches SrcRect of Bitmap (clipped to it) into DestRect of Canvas, mirrored
// left-right and/or top-bottom, in HALFTONE mode.
void StretchCopyMirrored(TCanvas* Canvas, TRect DestRect, TBitmap* Bitmap, TRect SrcRect, bool MirrorH, bool MirrorV);

// ---- The copy painters (effects 31..76 and 146..153)

enum class TRDCopyKind : uint8_t {
    FromTo,  // Dest <- Source of ToBitmap, stretched when the sizes differ
    Within,  // Dest <- Source of the frame itself
    MirrorH, // StretchCopyMirrored of ToBitmap, mirrored left-right
    MirrorV, // the same, top-bottom
};
struct TRDCopyStep {
    TRDCopyKind Kind = TRDCopyKind::FromTo;
    TRect Dest{}, Source{};
};
struct TRDCopyPlan {
    int Count = 0;
    TRDCopyStep Steps[4];
};
// The copies effect N makes, in order; none for an effect that is not a copy.
TRDCopyPlan RDTransitionCopies(int N, const TRDTransitionMetrics& M);
void RDPaintCopyEffect(int N, TCanvas* Canvas, TBitmap* ToBitmap, const TRect& Rect, int DetailFactor, int Percent);

// ---- The region painters (effects 77..145 and 154..163)

// The region through which effect N shows ToBitmap at Percent; the caller
// deletes it. Null when N is not a region effect, for a sweep at 0 % (which
// draws nothing) and when the shapes added nothing (the painter then draws all).
HRGN RDTransitionRegion(int N, const TRect& Rect, int DetailFactor, int Percent);
void RDPaintRegionEffect(int N, TCanvas* Canvas, TBitmap* ToBitmap, const TRect& Rect, int DetailFactor, int Percent);

template <int N>
inline constexpr TRDTransitionPainter RDCopyPainter{TRDTransitionPainter::TKind::Copy, N};
template <int N>
inline constexpr TRDTransitionPainter RDRegionPainter{TRDTransitionPainter::TKind::Region, N};

} // namespace tess
