#pragma once
// The per-pixel selection: 1 or 8 bits per pixel, bottom-up rows padded to 32
// bits, with the bounding box of its set pixels and a flag for "every pixel set".
// The layout of Bits is stored by the view, so it is fixed.

#include "platform/classlib/colors.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/object.h"

#include <climits>
#include <cstdint>
#include <memory>

namespace tess {

class TRDBitmap;
class TBitmap;
class TCanvas;

// One point of a polygon list; a point whose X is RDPolygonSeparator starts a new polygon.
struct TRDPoint {
    int32_t X = 0;
    int32_t Y = 0;
};
constexpr int32_t RDPolygonSeparator = 0xFFFFF;

class TRDMask : public TObject {
public:
    TRDMask();
    ~TRDMask() override;

    // Zeroed buffer, empty box, not full.
    void AllocateBits(int AWidth, int AHeight, int ABitsPerPixel);
    void FreeBits();
    void Resize(int NewWidth, int NewHeight);
    uint8_t* GetScanline(int Y) const { return Bits.get() + size_t(RowLength) * size_t(Height - Y - 1); }
    // 0 or 1 (1 bit), the byte (8 bits); 0 outside.
    int GetPixel(int X, int Y) const;
    bool IsPointInside(int X, int Y) const { return GetPixel(X, Y) != 0; }
    void SetPixel(int X, int Y, int Value);
    // Pixels XFrom..XTo of row Y; the number written.
    int FillSpan(int Value, int XFrom, int XTo, int Y);
    void Fill(uint8_t Value);
    void Empty();
    bool IsEmpty() const { return X1 == INT_MAX; }
    void SyncRect();
    void SyncFull();
    // Polygons separated by points with X = RDPolygonSeparator.
    void AddPolygons(int Value, const TRDPoint* Points, int Count);
    void FillPolygon(int Value, const TRDPoint* Points, int Count);
    // DX and DY come back as the offsets applied.
    void Translate(int& DX, int& DY, bool CutOutside);

    // Drawing on screen. The shown part of the mask starts at (XSrc, YSrc) and
    // is SrcWidth x SrcHeight mask pixels, stretched to DstWidth x DstHeight at
    // (XDst, YDst). Sizes below one draw nothing.
    // Inverts the canvas under the selected pixels (1-bit masks only).
    void Draw(TCanvas* Canvas, int XDst, int YDst, int DstWidth, int DstHeight, int XSrc, int YSrc, int SrcWidth,
              int SrcHeight);
    // The selection's border in two colours alternating every four pixels of
    // x + y + Phase; DrawnRect, when given, receives the scanned area less one.
    void DrawOutline(TCanvas* Canvas, int XDst, int YDst, int DstWidth, int DstHeight, int XSrc, int YSrc, int SrcWidth,
                     int SrcHeight, int Phase, TColor Color1, TColor Color2, TRect* DrawnRect = nullptr);
    // A grey half-tone over the unselected part of the shown image, written
    // into the rows of a 24-bit bitmap.
    void DrawUnselectedArea(TBitmap* Bitmap, int XDst, int YDst, int DstWidth, int DstHeight, int XSrc, int YSrc,
                            int SrcWidth, int SrcHeight);

    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0;
    int RowLength = 0;
    std::unique_ptr<uint8_t[]> Bits;
    int X1 = INT_MAX, Y1 = INT_MAX, X2 = 0, Y2 = 0;
    bool Full = false;
    // The stretched copy kept by the mask drawing routines.
    std::unique_ptr<uint8_t[]> StretchBits;
    std::unique_ptr<uint8_t*[]> StretchRows;
    int StretchWidth = 0;
    int StretchHeight = 0;
    // The 1-bit header the drawing routines hand to GDI: black 0, white 1;
    // width and height are filled in at each draw.
    struct {
        BITMAPINFOHEADER bmiHeader;
        RGBQUAD bmiColors[2];
    } DrawInfo{};
    // A 1 x 1 24-bit bitmap for painting single border pixels, and its pixel (blue, green, red).
    std::unique_ptr<TBitmap> PixelBitmap;
    uint8_t* PixelPtr = nullptr;

private:
    void EmptyBox() {
        X1 = Y1 = INT_MAX;
        X2 = Y2 = 0;
    }
    void Widen(int X, int Y);
    void FreeStretch();
    // Brings the stretched copy to the destination size and refills it; false
    // when there is nothing to stretch.
    bool UpdateStretch(int DstWidth, int DstHeight, int XSrc, int YSrc, int SrcWidth, int SrcHeight);
    // The polygon fill proper: the number of pixels written.
    int ScanPolygon(int Value, const TRDPoint* Points, int Count);
};

// Nearest-neighbour copy of the part of a mask buffer (SrcBits, bottom-up,
// rows padded to 32 bits) that can hold set pixels (box X1..X2, Y1..Y2) into
// Dest, DstHeight bottom-up rows of the same depth; the rest of Dest is zero.
void RDStretchMaskBits(int BitsPerPixel, uint8_t* Dest, int DstWidth, int DstHeight, int XSrc, int YSrc, int SrcWidth,
                       int SrcHeight, const uint8_t* SrcBits, int MaskWidth, int MaskHeight, int X1, int Y1, int X2,
                       int Y2);

// Copies the selected pixels of Source into Dest. Offsets shift by the box's
// top-left corner on that side (a bitmap that holds just the box).
void RDCopyWithMask(TRDMask* Mask, TRDBitmap* Dest, TRDBitmap* Source, bool DestOffset, bool SourceOffset,
                    bool CopyAlpha);
void RDCopyAlphaWithMask(TRDMask* Mask, TRDBitmap* Dest, TRDBitmap* Source, bool DestOffset, bool SourceOffset);

} // namespace tess
