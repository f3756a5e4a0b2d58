#pragma once
// Small drawing routines of the image library: bevel frames, the shadows
// painted beside a displayed image, two grey dialog textures, and scroll-bar
// calls that can go to the flat scroll bars instead. They draw into what they
// are given (a 24-bit class-library bitmap's rows where one is given and the
// pixel lies in it, else the canvas) and keep no state; none reports failure.

#include "imaging/core/defs.h"
#include "platform/sys/wintypes.h"

#include <vector>

namespace tess {

class TCanvas;
class TBitmap;
class TRDBitmap;
class TRDCanvas;
struct SCROLLINFO;

void RDDrawBevel(TCanvas* Canvas, int X1, int Y1, int X2, int Y2, TColor TopLeftColor, TColor BottomRightColor);
void RDDrawBevelRDCanvas(TRDCanvas* Canvas, int X1, int Y1, int X2, int Y2, TColor TopLeftColor,
                         TColor BottomRightColor);

// Darkening strips right of and below an image; Bitmap may be null.
void RDDrawRightShadow(TCanvas* Canvas, TBitmap* Bitmap, int Left, int Top, int Right, int Bottom);
void RDDrawBottomShadow(TCanvas* Canvas, TBitmap* Bitmap, int Left, int Top, int Right, int Bottom);
// The same over the rows of an rd24RGB image (the view's back buffer).
void RDDrawRightShadow(TRDBitmap* Bitmap, int Left, int Top, int Right, int Bottom);
void RDDrawBottomShadow(TRDBitmap* Bitmap, int Left, int Top, int Right, int Bottom);
// A blurred dark border around (X1, Y1)-(X2, Y2); the rectangle itself is kept.
void RDDrawSoftShadow(TBitmap* Bitmap, int X1, int Y1, int X2, int Y2);
void RDDrawSoftShadow(TRDBitmap* Bitmap, int X1, int Y1, int X2, int Y2);

// A bell curve of Count values peaking at High, Low at its far tails.
void RDGaussianProfile(int Count, double Low, double High, double Sigma, std::vector<double>& Values);
void RDMakeStripedBitmap(TBitmap* Bitmap, int Width, int Height);
void RDMakeNoiseBitmap(TBitmap* Bitmap, int Width, int Height);

int RDSetScrollInfo(HWND Wnd, int Bar, const SCROLLINFO& Info, bool Redraw, bool Flat);
int RDSetScrollRange(HWND Wnd, int Bar, int Min, int Max, bool Redraw, bool Flat);
int RDSetScrollPos(HWND Wnd, int Bar, int Pos, bool Redraw, bool Flat);
int RDSetScrollPage(HWND Wnd, int Bar, int Page, bool Redraw, bool Flat);
bool RDEnableScrollBar(HWND Wnd, int Bar, UINT Arrows, bool Flat);
bool RDShowScrollBar(HWND Wnd, int Bar, bool Show, bool Flat);

} // namespace tess
