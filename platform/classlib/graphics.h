#pragma once
// The class library's graphics: colours, fonts, pens and brushes, the canvas
// that draws with them on a device context, and the graphic classes (bitmap,
// icon, picture).

#include "platform/classlib/colors.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/exception.h"
#include "platform/sys/object.h"
#include "platform/sys/wintypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tess {

class TStream;
class TCanvas;
class TBitmap;
class TIcon;
using TNotifyEvent = std::function<void(TObject* Sender)>;

// ---- Fonts, pens and brushes -------------------------------------------------

using TFontStyles = unsigned;
constexpr TFontStyles fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;
enum class TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate };
enum TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
enum TFillStyle { fsSurface, fsBorder };

using TCopyMode = DWORD;
constexpr TCopyMode cmBlackness = 0x00000042, cmDstInvert = 0x00550009, cmMergeCopy = 0x00C000CA,
                    cmMergePaint = 0x00BB0226, cmNotSrcCopy = 0x00330008, cmNotSrcErase = 0x001100A6,
                    cmPatCopy = 0x00F00021, cmPatInvert = 0x005A0049, cmPatPaint = 0x00FB0A09, cmSrcAnd = 0x008800C6,
                    cmSrcCopy = 0x00CC0020, cmSrcErase = 0x00440328, cmSrcInvert = 0x00660046, cmSrcPaint = 0x00EE0086,
                    cmWhiteness = 0x00FF0062;

// A font, pen or brush: a description that makes its GDI handle on demand and
// tells its owner when it changes.
class TGraphicsObject : public TPersistent {
public:
    ~TGraphicsObject() override;
    TNotifyEvent OnChange;

protected:
    void Changed();
    void FreeHandle();
    // The handle drawn with: one the object made, deleted with it or on the next
    // change, or one a caller lent through SetHandle, which the caller keeps.
    HGDIOBJ Handle() const { return FOwned ? FOwned.get() : FBorrowed; }
    void OwnHandle(HGDIOBJ Made);
    void BorrowHandle(HGDIOBJ Lent);

private:
    struct TDeleteObject {
        void operator()(HGDIOBJ Handle) const;
    };
    std::unique_ptr<HGDIOBJ__, TDeleteObject> FOwned;
    HGDIOBJ FBorrowed = nullptr; // not owned
};

class TFont : public TGraphicsObject {
public:
    TFont();
    void Assign(TPersistent* Source) override;

    HFONT GetHandle();
    // Takes the font's description from a handle (which stays the caller's).
    void SetHandle(HFONT Value);

    const std::string& GetName() const { return FName; }
    void SetName(const std::string& Value);
    // Points at 96 pixels per inch; Height is negative for a character height.
    int GetSize() const;
    void SetSize(int Value);
    int GetHeight() const { return FHeight; }
    void SetHeight(int Value);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value);
    TFontStyles GetStyle() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    TFontCharset GetCharset() const { return FCharset; }
    void SetCharset(TFontCharset Value);
    TFontPitch GetPitch() const { return FPitch; }
    void SetPitch(TFontPitch Value);
    // Tenths of a degree, counter-clockwise.
    int GetOrientation() const { return FOrientation; }
    void SetOrientation(int Value);
    int PixelsPerInch = 96;

private:
    std::string FName = "MS Sans Serif";
    int FHeight = -11;
    TColor FColor = clWindowText;
    TFontStyles FStyle = 0;
    TFontCharset FCharset = 1; // default charset
    TFontPitch FPitch = TFontPitch::fpDefault;
    int FOrientation = 0;
};

class TPen : public TGraphicsObject {
public:
    void Assign(TPersistent* Source) override;
    HPEN GetHandle();
    void SetHandle(HPEN Value);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value);
    int GetWidth() const { return FWidth; }
    void SetWidth(int Value);
    TPenStyle GetStyle() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    TPenMode GetMode() const { return FMode; }
    void SetMode(TPenMode Value);

private:
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
    TPenMode FMode = pmCopy;
};

class TBrush : public TGraphicsObject {
public:
    TBrush();
    ~TBrush() override;
    void Assign(TPersistent* Source) override;
    HBRUSH GetHandle();
    void SetHandle(HBRUSH Value);
    // clNone makes the brush clear; a colour on a clear brush makes it solid.
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value);
    TBrushStyle GetStyle() const { return FStyle; }
    void SetStyle(TBrushStyle Value);
    // A pattern bitmap (copied); null for none.
    TBitmap* GetBitmap() const { return FBitmap.get(); }
    void SetBitmap(TBitmap* Value);

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    std::unique_ptr<TBitmap> FBitmap;
};

// ---- Canvas ------------------------------------------------------------------

class TGraphic;

class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;

    // Reading the handle makes sure font, pen and brush are selected into it:
    // text colour = font colour, background = brush colour, opaque for a solid
    // brush and transparent otherwise.
    HDC GetHandle();
    void SetHandle(HDC Value);
    bool HandleAllocated() const { return FHandle != nullptr; }

    TFont* GetFont() { return &FFont; }
    void SetFont(TFont* Value) { FFont.Assign(Value); }
    TPen* GetPen() { return &FPen; }
    void SetPen(TPen* Value) { FPen.Assign(Value); }
    TBrush* GetBrush() { return &FBrush; }
    void SetBrush(TBrush* Value) { FBrush.Assign(Value); }
    TPoint GetPenPos();
    void SetPenPos(TPoint Value);
    TRect GetClipRect();
    TCopyMode CopyMode = cmSrcCopy;
    int TextFlags = 0; // ExtTextOut options for TextOut and TextRect

    void Lock();
    void Unlock();
    bool TryLock();
    int GetLockCount() const { return FLockCount; }

    // Pixels: reading outside the surface or clip gives CLR_INVALID; writing there does nothing.
    TColor GetPixels(int X, int Y);
    void SetPixels(int X, int Y, TColor Color);

    void Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
    void Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
    void Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
    void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
    void Draw(int X, int Y, TGraphic* Graphic);
    void StretchDraw(const TRect& Rect, TGraphic* Graphic);
    void DrawFocusRect(const TRect& Rect);
    void Ellipse(int X1, int Y1, int X2, int Y2);
    void Ellipse(const TRect& Rect) { Ellipse(Rect.left, Rect.top, Rect.right, Rect.bottom); }
    void FillRect(const TRect& Rect);
    void FloodFill(int X, int Y, TColor Color, TFillStyle FillStyle);
    void FrameRect(const TRect& Rect);
    void LineTo(int X, int Y);
    void MoveTo(int X, int Y);
    void Polygon(const std::vector<TPoint>& Points);
    void Polyline(const std::vector<TPoint>& Points);
    void PolyBezier(const std::vector<TPoint>& Points);
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void Rectangle(const TRect& Rect) { Rectangle(Rect.left, Rect.top, Rect.right, Rect.bottom); }
    void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
    void Refresh();
    TSize TextExtent(const std::string& Text);
    int TextHeight(const std::string& Text) { return TextExtent(Text).cy; }
    int TextWidth(const std::string& Text) { return TextExtent(Text).cx; }
    void TextOut(int X, int Y, const std::string& Text);
    // Text at (X, Y) clipped to Rect; the rectangle is filled first when the
    // brush is solid.
    void TextRect(const TRect& Rect, int X, int Y, const std::string& Text);

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    virtual void CreateHandle() {}
    virtual void Changed();
    virtual void Changing();
    enum : unsigned { csHandleValid = 1, csFontValid = 2, csPenValid = 4, csBrushValid = 8, csAllValid = 15 };
    void RequiredState(unsigned State);
    // Selects the stock objects back so the canvas's own can change or go.
    void DeselectHandles();
    // The DC as it stands, without selecting anything into it.
    HDC HandleNoState() const { return FHandle; }

private:
    void CreateFont();
    void CreatePen();
    void CreateBrush();

    HDC FHandle = nullptr;
    unsigned FState = 0;
    TFont FFont;
    TPen FPen;
    TBrush FBrush;
    TPoint FPenPos;
    std::recursive_mutex FLock;
    int FLockCount = 0;
};

// Lends a DC to a canvas for a scope: the canvas is locked and draws on DC until
// the scope ends, by return or by exception, and then lets the DC go.
class TCanvasDCScope {
public:
    TCanvasDCScope(TCanvas* Canvas, HDC DC) : FCanvas(Canvas) {
        FCanvas->Lock();
        FCanvas->SetHandle(DC);
    }
    ~TCanvasDCScope() {
        FCanvas->SetHandle(nullptr);
        FCanvas->Unlock();
    }
    TCanvasDCScope(const TCanvasDCScope&) = delete;
    TCanvasDCScope& operator=(const TCanvasDCScope&) = delete;

private:
    TCanvas* FCanvas; // not owned
};

// A canvas in a given font on a memory DC of its own, for measuring text outside
// painting. Valid() is false when no DC could be made; the canvas then measures
// nothing.
class TMeasureCanvas {
public:
    explicit TMeasureCanvas(TFont* Font);
    ~TMeasureCanvas();
    TMeasureCanvas(const TMeasureCanvas&) = delete;
    TMeasureCanvas& operator=(const TMeasureCanvas&) = delete;
    bool Valid() const { return FDC != nullptr; }
    TCanvas& Canvas() { return FCanvas; }

private:
    HDC FDC;
    TCanvas FCanvas;
};

// Draws Width rings inside Rect, top and left in TopColor, bottom and right in
// BottomColor (which also takes the top-right and bottom-left corners), and
// insets Rect by Width. Leaves the canvas pen one pixel wide in BottomColor.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width);

// ---- Graphics ----------------------------------------------------------------

class TGraphic : public TPersistent {
public:
    virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;
    virtual bool GetEmpty() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetWidth() const = 0;
    virtual void SetHeight(int Value) = 0;
    virtual void SetWidth(int Value) = 0;
    virtual void LoadFromStream(TStream* Stream) = 0;
    virtual void SaveToStream(TStream* Stream) = 0;
    virtual bool GetTransparent() const { return FTransparent; }
    virtual void SetTransparent(bool Value);
    virtual HPALETTE GetPalette() { return nullptr; }
    virtual void SetPalette(HPALETTE) {}
    // A new empty graphic of the same class.
    virtual std::unique_ptr<TGraphic> NewSameClass() const = 0;
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName);
    bool GetModified() const { return FModified; }
    void SetModified(bool Value);
    TNotifyEvent OnChange;

protected:
    virtual void Changed();
    bool FTransparent = false;
    bool FModified = false;
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TBitmapHandleType { bmDIB, bmDDB };
enum TTransparentMode { tmAuto, tmFixed };

class TBitmapCanvas;

// A bitmap kept as one block of bottom-up rows padded to 32 bits (a DIB
// section), drawn on through its Canvas in place.
class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    void Assign(TPersistent* Source) override;
    std::unique_ptr<TGraphic> NewSameClass() const override { return std::make_unique<TBitmap>(); }

    void Draw(TCanvas* ACanvas, const TRect& Rect) override;
    bool GetEmpty() const override { return FWidth == 0 || FHeight == 0; }
    int GetWidth() const override { return FWidth; }
    int GetHeight() const override { return FHeight; }
    // Size changes keep the top-left pixels; new area is white.
    void SetWidth(int Value) override { SetSize(Value, FHeight); }
    void SetHeight(int Value) override { SetSize(FWidth, Value); }
    void SetSize(int AWidth, int AHeight);

    // Reads a BMP file image (any depth, RLE, top-down or bottom-up); raises
    // EInvalidGraphic on data that is not one.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;

    TCanvas* GetCanvas();
    HBITMAP GetHandle();
    // Takes ownership of a bitmap handle.
    void SetHandle(HBITMAP Value);
    // Gives up the handle to the caller.
    HBITMAP ReleaseHandle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    TBitmapHandleType GetHandleType() const { return FHandleType; }
    void SetHandleType(TBitmapHandleType Value) { FHandleType = Value; }

    TPixelFormat GetPixelFormat() const { return FPixelFormat; }
    // Converts the pixels to the new format.
    void SetPixelFormat(TPixelFormat Value);
    bool GetMonochrome() const { return FPixelFormat == pf1bit; }
    void SetMonochrome(bool Value);
    // Row Row (0 = top) of the pixel block; stays put until size or format change.
    void* GetScanLine(int Row);
    // Bytes from one row to the next in the block.
    int GetRowBytes() const { return FStride; }

    // The colour table as a logical palette (a new handle the bitmap keeps).
    HPALETTE GetPalette() override;
    void SetPalette(HPALETTE Value) override;
    // The DIB colour table of a bitmap of 8 bits or less.
    std::vector<RGBQUAD> GetColorTable() const;
    void SetColorTable(const std::vector<RGBQUAD>& Colors);

    TColor GetTransparentColor();
    void SetTransparentColor(TColor Value);
    TTransparentMode GetTransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode Value);

    // Draws the bitmap of that name: one registered with RegisterBitmapResource,
    // else one of the program's own; raises EResNotFound for others.
    void LoadFromResourceName(HINSTANCE Instance, const std::string& ResName);
    void Dormant() {}
    void FreeImage() {}

protected:
    void Changed() override;

private:
    friend class TBitmapCanvas;
    void Rebuild(int W, int H, TPixelFormat PF, bool KeepPixels);
    void Clear();
    void FreeCanvasContext();

    HBITMAP FHandle = nullptr;
    void* FBits = nullptr;
    int FWidth = 0, FHeight = 0, FStride = 0;
    TPixelFormat FPixelFormat = pfDevice;
    TBitmapHandleType FHandleType = bmDIB;
    HPALETTE FPalette = nullptr;
    TTransparentMode FTransparentMode = tmAuto;
    TColor FTransparentColor = clDefault;
    std::unique_ptr<TBitmapCanvas> FCanvas;
};

// A bitmap as a packed DIB in its own depth: the header with its colour table
// (or masks) takes InfoHeaderSize bytes, the bottom-up rows ImageSize.
void GetDIBSizes(HBITMAP Bitmap, DWORD& InfoHeaderSize, DWORD& ImageSize);
// Fills BitmapInfo (InfoHeaderSize bytes) and Bits (ImageSize bytes); false
// when the handle is not a bitmap. The palette is not needed here.
bool GetDIB(HBITMAP Bitmap, HPALETTE Palette, void* BitmapInfo, void* Bits);

// Named bitmaps are drawn by our own code: a painter gets an empty bitmap and
// sets its size, format and pixels.
using TBitmapPainter = std::function<void(TBitmap* Bitmap)>;
void RegisterBitmapResource(const std::string& Name, TBitmapPainter Painter);

class TIcon : public TGraphic {
public:
    TIcon() = default;
    ~TIcon() override;
    void Assign(TPersistent* Source) override;
    std::unique_ptr<TGraphic> NewSameClass() const override { return std::make_unique<TIcon>(); }

    void Draw(TCanvas* ACanvas, const TRect& Rect) override;
    bool GetEmpty() const override { return FHandle == nullptr; }
    int GetWidth() const override { return FWidth; }
    int GetHeight() const override { return FHeight; }
    // An icon's size comes from its image: setting it raises EInvalidGraphicOperation.
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    // Reads the first image of an icon file (.ico); raises EInvalidGraphic.
    void LoadFromStream(TStream* Stream) override;
    // Writes one 32-bit image with its mask.
    void SaveToStream(TStream* Stream) override;

    HICON GetHandle() const { return FHandle; }
    // Takes ownership of an icon handle.
    void SetHandle(HICON Value);
    HICON ReleaseHandle();
    // Makes the icon from a 32-bit bitmap with alpha, or keyed by a colour.
    void FromBitmap(TBitmap* Bitmap, TColor TransparentColor = clNone);

private:
    HICON FHandle = nullptr;
    int FWidth = 0, FHeight = 0;
};

// Holds one graphic of any class.
class TPicture : public TPersistent {
public:
    TPicture();
    ~TPicture() override;
    void Assign(TPersistent* Source) override;

    TGraphic* GetGraphic() const { return FGraphic.get(); }
    // Keeps a copy of Value (null clears).
    void SetGraphic(TGraphic* Value);
    // The graphic as a bitmap or icon, replacing any other kind by an empty one.
    TBitmap* GetBitmap();
    TIcon* GetIcon();
    int GetWidth() const { return FGraphic ? FGraphic->GetWidth() : 0; }
    int GetHeight() const { return FGraphic ? FGraphic->GetHeight() : 0; }
    // By extension: ".bmp" and ".ico" here, more through RegisterFileFormat.
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName);

    using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;
    static void RegisterFileFormat(const std::string& Extension, const std::string& Description,
                                   TGraphicFactory Factory);

    TNotifyEvent OnChange;

private:
    void Changed(TObject* Sender);
    void Take(std::unique_ptr<TGraphic> G);
    std::unique_ptr<TGraphic> FGraphic;
};

} // namespace tess
