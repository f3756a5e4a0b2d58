#pragma once
// A 3 x 3 convolution of 8-bit grey bitmaps, in place. The result of a pixel
// is |weighted sum| divided by the kernel's divisor, limited to 0..255;
// neighbours beyond the bitmap's edge repeat the edge pixel. Other pixel
// formats are left unchanged.

namespace tess {

class TRDBitmap;
struct TRDConvolutionKernel;

// Convolves the rectangle [X1, X2) x [Y1, Y2) of an rd8g bitmap; the
// rectangle is clipped to the bitmap and the pixels outside it stay.
void RDConvolve3x3Gray8(TRDBitmap& Bitmap, const TRDConvolutionKernel& Kernel, int X1, int Y1, int X2, int Y2);

} // namespace tess
