#pragma once
// The background styles of the image views, drawn into a 24-bit image: solid
// and hatched fills, diagonals, chessboard, gradient, the framed "photo" look.
// Pure pixel code over the rows of the target; areas are clipped to it, so any
// rectangle is safe.

#include "imaging/core/defs.h"

#include <cstdint>

namespace tess {

class TRDBitmap;

enum TRDBackgroundStyle : uint8_t {
    rdbsSolid,
    rdbsHorizontal,
    rdbsVertical,
    rdbsFDiagonal,
    rdbsBDiagonal,
    rdbsCross,
    rdbsDiagCross,
    rdbsChessboard,
    rdbsDiagonals,
    rdbsCropped,
    rdbsCropShadow,
    rdbsGradient,
    rdbsSoftShadow,
    rdbsPhotoLike,
};

// How a wallpaper lies over the background: once at the top-left, stretched
// over the whole area, or repeated.
enum TRDWallPaperStyle : uint8_t { rdwoNormal, rdwoStretch, rdwoTile };

struct TRDBackgroundParams {
    TRDBackgroundStyle Style = rdbsSolid;
    TColor Color = 0; // resolved RGB (no system colour)
    int ChessSize = 16;
    TColor GradientEnd = 0xFF0000;
};

// Fills (X, Y, W, H) of Dest (rd24RGB); ImgRect (left, top, right, bottom) is
// where the image goes, for the framed styles.
void RDDrawBackground(TRDBitmap* Dest, const TRDBackgroundParams& P, int X, int Y, int W, int H, const int ImgRect[4]);
// The direct chessboard: the square at the area's top-left has Color, the
// others alternate with its inverse every Size pixels.
void RDDrawChessboard(TRDBitmap* Dest, int X, int Y, int W, int H, int Size, TColor Color);
// A vertical (or horizontal) ramp from C1 to C2 across the area, end colour
// reached at the last row (column).
void RDGradientFillBitmap(TRDBitmap* Dest, int X, int Y, int W, int H, TColor C1, TColor C2, bool Vertical);

} // namespace tess
