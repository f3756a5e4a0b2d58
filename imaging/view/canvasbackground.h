#pragma once
// The background styles of the image views drawn through a canvas, for
// targets whose pixels are not reachable (another control's canvas, a frame
// being composed) and for chessboards with a hatched brush. The styles that
// darken pixels next to the image need those pixels and draw only their fill
// here. Drawing is clipped to the canvas by the drawing layer.

#include "imaging/view/viewbackground.h"
#include "platform/classlib/graphics.h"

namespace tess {

// Bands of Size rows from Y, cells of Size columns from X, each cut to the
// area; the top-left cell has the inverse of Color (the opposite of the
// direct chessboard), cells and bands alternate. Brush is the cells' style.
void RDDrawChessboardCanvas(TCanvas* Canvas, int X, int Y, int W, int H, int Size, TColor Color, TBrushStyle Brush);

// P's style over (X, Y, W, H) of Canvas; ImgRect (left, top, right, bottom)
// is where the image goes. The canvas keeps the brush and pen left by the
// last step.
void RDDrawBackgroundCanvas(TCanvas* Canvas, const TRDBackgroundParams& P, TBrushStyle ChessBrush, int X, int Y, int W,
                            int H, const int ImgRect[4]);

} // namespace tess
