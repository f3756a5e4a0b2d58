#pragma once
// The pixel container every image unit works on. Callers ask for a row by number
// (0 = top) and get a pointer to its bytes; where the rows live (one aligned heap
// block, heap fragments or a temporary file) is the container's own choice.

#include "imaging/core/defs.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/utils.h"
#include "platform/sys/object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tess {

class TRDFileBuffer;
class TStream;
class TRDMask;
class TRDBitmap;
class TRDDibbitmap;
class TBitmap;
class TCanvas;

// The scaling filter of rendering, stretching and resampling.
enum TResampleFilter : uint8_t {
    rfNone = 0,
    rfTriangle = 1,
    rfHermite = 2,
    rfBell = 3,
    rfBSpline = 4,
    rfLanczos3 = 5,
    rfMitchell = 6,
    rfNearest = 7,
    rfLinear = 8,
    rfFastLinear = 9,
    rfBilinear = 10,
    rfBicubic = 11,
    rfProjectBW = 12,
    rfProjectWB = 13,
};

// What one row renderer needs: the clipped geometry, the maps and the blend.
// Destination rows FirstRow..LastRow, columns FirstCol..LastCol are drawn from
// source row RowMap[i] and column ColumnMap[j] (i, j counted from the first).
struct TRDRenderRows {
    uint8_t** RowTable = nullptr;
    int RowTableFrom = 0; // the destination row RowTable[0] stands for
    TRDBitmap* Dest = nullptr;
    int Opacity = 255;
    bool UseAlphaChannel = false;
    const uint8_t* AlphaRow = nullptr; // Opacity over the source width
    const int32_t* ColumnMap = nullptr;
    const int32_t* RowMap = nullptr;
    int XSrc = 0, YSrc = 0, XDst = 0, YDst = 0;
    int FirstCol = 0, FirstRow = 0, LastCol = -1, LastRow = -1;
    int ScaleX = 16384, ScaleY = 16384; // source pixels per destination pixel x 16384
    bool ReuseRows = false;
    int Operation = 0;
    uint8_t* Row(int Y) const { return RowTable[Y - RowTableFrom]; }
};

// What the row and palette operations of any pixel container offer.
class TRDBaseBitmap : public TObject {
public:
    // Tells file storage whether a row handed out must be read in (rdaRead) and
    // written back when released (rdaWrite).
    TRDAccessMode AccessMode = rdaReadWrite;

    virtual uint8_t* GetScanline(int Row) = 0;
    virtual int GetBitCount() = 0;
    virtual int GetHeight() = 0;
    virtual int GetWidth() = 0;
    virtual TRDPixelFormat GetPixelFormat() = 0;
    virtual int GetRowLen() = 0;
    // Writes Color only for an index inside the palette.
    virtual void GetPaletteColor(int Index, TRGB& Color) = 0;
    virtual void SetPaletteColor(int Index, TRGB Color) = 0;
    virtual int GetPaletteLen() = 0;
    virtual bool Allocate(int Width, int Height, TRDPixelFormat PixelFormat) = 0;
    virtual void Assign(TObject* Source) = 0;
    virtual void CopyPaletteTo(TRDBaseBitmap* Dest) = 0;
};

// Narrows a bitmap's access mode for the span of one operation.
class TRDAccessModeScope {
public:
    TRDAccessModeScope(TRDBaseBitmap* Bitmap, TRDAccessMode Mode) : FBitmap(Bitmap), FMode(Bitmap->AccessMode) {
        Bitmap->AccessMode = Mode;
    }
    ~TRDAccessModeScope() { FBitmap->AccessMode = FMode; }
    TRDAccessModeScope(const TRDAccessModeScope&) = delete;
    TRDAccessModeScope& operator=(const TRDAccessModeScope&) = delete;

private:
    TRDBaseBitmap* FBitmap;
    TRDAccessMode FMode;
};

// Library-wide storage settings, set by the library start-up.
extern int64_t RDFileThresholdSetting; // -1: computed from the physical memory
extern bool RDFileFallbackSetting;     // rows go to a file when heap and fragments fail
extern bool RDFragmentsSetting;        // rows may be split into heap fragments

class TRDBitmap : public TRDBaseBitmap {
public:
    TRDBitmap();
    TRDBitmap(int Width, int Height, TRDPixelFormat PixelFormat);
    // A fully opaque rd8g alpha channel; class-library storage becomes rdMemory.
    static std::unique_ptr<TRDBitmap> CreateAlpha(int Width, int Height, TRDLocation Location);
    // The same with its values left as its fresh memory holds them, for a
    // caller that writes every one before any is read.
    static std::unique_ptr<TRDBitmap> CreateAlphaUnfilled(int Width, int Height, TRDLocation Location);
    // For tests: every alpha channel made from now on is refused its memory, as
    // a tripped load's meter refuses it.
    static void RefuseAlphaChannels(bool Refuse);
    ~TRDBitmap() override;

    uint8_t* GetScanline(int Row) override;
    int GetBitCount() override;
    int GetHeight() override;
    int GetWidth() override;
    TRDPixelFormat GetPixelFormat() override;
    int GetRowLen() override;
    void GetPaletteColor(int Index, TRGB& Color) override;
    void SetPaletteColor(int Index, TRGB Color) override;
    int GetPaletteLen() override { return PaletteLength; }
    // Keeps the buffer when nothing changed; never raises: false leaves 0 x 0.
    bool Allocate(int Width, int Height, TRDPixelFormat PixelFormat) override;
    void Assign(TObject* Source) override;
    void CopyPaletteTo(TRDBaseBitmap* Dest) override;

    int GetChannelCount();
    void FreeImage(bool FreeAlpha);
    bool IsEmpty() const { return Width == 0 || Height == 0 || RowLength == 0 || BitsPerPixel == 0; }

    TRDLocation GetLocation() const { return Location; }
    void SetLocation(TRDLocation NewLocation);
    int GetBitAlignment() const { return AlignmentBits; }
    void SetBitAlignment(int Bits);
    // Hands the whole image and its storage to Dest, leaving this bitmap empty.
    void TransferImageTo(TRDBitmap* Dest);
    // Takes Block, from RDAllocLarge and at least RowLength x Height + 128
    // bytes, as the rows of a Width x Height image of Format, which it holds
    // already as Allocate lays them out (bottom-up, from its first 64-byte
    // boundary), in place of what this image held. False, with Block left to
    // the caller and the image as it was, where it would keep such rows
    // elsewhere (a file, the class library) or the load's meter refuses them.
    bool TakeBlock(void* Block, int Width, int Height, TRDPixelFormat Format);
    // Where the rows of a block TakeBlock takes start.
    static uint8_t* BlockRows(void* Block);

    // For file storage a row stays valid until the next GetScanline; a locked
    // row until it is unlocked.
    uint8_t* LockScanline(int Row);
    void UnlockScanline(int Row);
    void ReleaseMappedRows();

    void SyncClassPalette();

    // ---- class-library bitmap storage
    // Uses Bitmap as storage without copying; Bitmap stays the caller's.
    void EncapsulateTBitmap(TBitmap* Bitmap, bool FreeFirst);
    // Moves the rows into class-library storage first.
    TBitmap* GetClassBitmap();
    TCanvas* GetCanvas();
    // Re-reads size and format of the class-library bitmap, which may have been
    // changed directly by its owner.
    void SyncWithClassBitmap();
    void BuildClassRowTable();
    void FreeClassRowTable();
    bool GetClassBitmapBorrowed() const { return ClassBitmap && !FOwnClassBitmap; }

    // Creates a fully opaque alpha channel on first use; null for an alpha channel itself.
    // One that cannot be made (a load's meter refused its memory) is not kept: the
    // caller gets a channel of the image's size whose rows all share one row, so
    // its writes land and are lost, and HasAlphaChannel stays false.
    TRDBitmap* GetAlphaChannel();
    bool HasAlphaChannel() const { return FAlpha != nullptr; }
    // Takes Alpha as the alpha channel and hands back the one it replaces.
    std::unique_ptr<TRDBitmap> AttachAlphaChannel(std::unique_ptr<TRDBitmap> Alpha);
    // Merge blends an rd24RGB image onto Background by the alpha; then the alpha goes.
    void RemoveAlphaChannel(bool Merge, TColor Background);
    void SyncFull();

    bool IsAllZero();
    bool IsGrayScale();
    // Size, format, pixels and palette only; the own alpha channel stays as it is.
    void AssignImage(TRDBitmap* Source);

    // The "TRDBITMAPRAW" record: to Memory when not null, else to Stream.
    void SaveRawToStream(void* Memory, TStream* Stream);
    // False for a wrong signature or version, a damaged header, a record cut
    // short or an image that cannot be allocated.
    bool LoadRawFromStream(const void* Memory, TStream* Stream);

    // ---- pixel access (no bounds checks: callers pass points inside)
    uint8_t GetPixel8(int X, int Y) { return GetScanline(Y)[X]; }
    void SetPixel8(int X, int Y, uint8_t Value);
    uint16_t GetPixel16(int X, int Y);
    void SetPixel16(int X, int Y, uint16_t Value);
    float GetPixelFloat(int X, int Y);
    void SetPixelFloat(int X, int Y, float Value);
    uint32_t GetPixel32(int X, int Y);
    void SetPixel32(int X, int Y, uint32_t Value);
    TRGB GetPixel24(int X, int Y) { return GetPixelPtr24(X, Y)[0]; }
    void SetPixel24(int X, int Y, TRGB Value) { GetPixelPtr24(X, Y)[0] = Value; }
    TRGB* GetPixelPtr24(int X, int Y) { return reinterpret_cast<TRGB*>(GetScanline(Y) + 3 * size_t(X)); }
    // Red, green, blue words.
    void GetPixel48(int X, int Y, uint16_t& R, uint16_t& G, uint16_t& B);
    void SetPixel48(int X, int Y, uint16_t R, uint16_t G, uint16_t B);
    uint8_t GetAlpha(int X, int Y);
    void SetAlpha(int X, int Y, uint8_t Value);
    // The colour of any pixel, whatever the format.
    TRGB GetPixelRGB(int X, int Y);

    void CopyFromTRDMask(TRDMask* Mask);
    void CopyToTRDMask(TRDMask* Mask);
    void CopyFromTBitmap(TBitmap* Bitmap);
    void CopyFromTDibBitmap(TRDDibbitmap* Dib);

    // ---- format conversion
    void SetPixelFormat(TRDPixelFormat Format);
    // Source's pixels into this bitmap, already allocated in the target format
    // at Source's size; Source's alpha channel moves here.
    void CopyAndConvertFormat(TRDBitmap* Source);

    // ---- geometry, copies and fills
    void SetWidth(int NewWidth);
    void SetHeight(int NewHeight);
    // Canvas size; alignments 0 left/top, 1 centre, 2 right/bottom.
    void Resize(int NewWidth, int NewHeight, double Background, int Alpha, int HorizAlign, int VertAlign);
    void MoveRect(int X1, int Y1, int X2, int Y2, int DstX, int DstY, double Background);
    void CopyRectTo(TRDBitmap* Dest, int SrcX, int SrcY, int DstX, int DstY, int Width, int Height);
    void MergeAlphaRectTo(TRDBitmap* Dest, int SrcX, int SrcY, int DstX, int DstY, int Width, int Height);
    void StretchRectTo(TRDBitmap* Dest, int DstX, int DstY, int DstWidth, int DstHeight, int SrcX, int SrcY,
                       int SrcWidth, int SrcHeight, TResampleFilter Filter, int Alpha);
    // Grey and palette formats take the value, colour formats a TColor.
    void Fill(double Value);
    void FillRect(int X1, int Y1, int X2, int Y2, double Value);

    // ---- rendering into an rd24RGB bitmap
    // ClipRect is inclusive (left, top, right, bottom) or null. Maps and the row
    // table come in (null: built here) and, with FreeMaps false, go back out.
    void RenderToTRDBitmapEx(TRDBitmap* Dest, uint8_t**& RowTable, int32_t*& ColumnMap, int32_t*& RowMap,
                             const int* ClipRect, int XDst, int YDst, int WidthDst, int HeightDst, int XSrc, int YSrc,
                             int WidthSrc, int HeightSrc, bool EnableAlpha, bool ReuseRows, int Opacity,
                             TResampleFilter Filter, bool FreeMaps, int Operation);
    void RenderToTRDBitmap(TRDBitmap* Dest, int XDst, int YDst, int WidthDst, int HeightDst, int XSrc, int YSrc,
                           int WidthSrc, int HeightSrc, int Opacity, TResampleFilter Filter, int Operation);
    void RenderToTBitmapEx(TBitmap* Dest, uint8_t**& RowTable, int32_t*& ColumnMap, int32_t*& RowMap,
                           const int* ClipRect, int XDst, int YDst, int WidthDst, int HeightDst, int XSrc, int YSrc,
                           int WidthSrc, int HeightSrc, bool EnableAlpha, bool ReuseRows, int Opacity,
                           TResampleFilter Filter, bool FreeMaps, int Operation);
    void RenderToTBitmap(TBitmap* Dest, int XDst, int YDst, int WidthDst, int HeightDst, int XSrc, int YSrc,
                         int WidthSrc, int HeightSrc, int Opacity, TResampleFilter Filter, int Operation);
    // Frees what RenderToTRDBitmapEx handed back.
    static void FreeRenderMaps(uint8_t**& RowTable, int32_t*& ColumnMap, int32_t*& RowMap);

    virtual void RenderRows_rd24RGB(const TRDRenderRows& A);
    virtual void RenderRowsAlpha_rd24RGB(const TRDRenderRows& A);
    virtual void RenderRows_rd32RGB(const TRDRenderRows& A);
    virtual void RenderRowsAlpha_rd32RGB(const TRDRenderRows& A);
    virtual void RenderRows_rd1g(const TRDRenderRows& A);
    virtual void RenderRowsAlpha_rd1g(const TRDRenderRows& A);
    virtual void RenderRows_rd8g(const TRDRenderRows& A);
    virtual void RenderRowsAlpha_rd8g(const TRDRenderRows& A);
    virtual void RenderRows_rd8p(const TRDRenderRows& A);
    virtual void RenderRowsAlpha_rd8p(const TRDRenderRows& A);
    virtual void RenderRows_rd16g(const TRDRenderRows& A);
    virtual void RenderRowsAlpha_rd16g(const TRDRenderRows& A);
    virtual void RenderRows_rd32f(const TRDRenderRows& A);
    virtual void RenderRowsAlpha_rd32f(const TRDRenderRows& A);
    virtual void RenderRows_rdCMYK(const TRDRenderRows& A);
    virtual void RenderRowsAlpha_rdCMYK(const TRDRenderRows& A);
    virtual void RenderRows_rdCIELab(const TRDRenderRows& A);
    virtual void RenderRowsAlpha_rdCIELab(const TRDRenderRows& A);
    virtual void RenderRows_rdRGB48(const TRDRenderRows& A);
    virtual void RenderRowsAlpha_rdRGB48(const TRDRenderRows& A);

    // Storage details, for the units that work on the rows directly.
    int GetFragmentCount() const { return static_cast<int>(FFragments.size()); }
    int GetRowsPerFragment() const { return RowsPerFragment; }
    uint8_t* GetRowMemory() const { return RowMemory; }
    TRGB* GetPalette() const { return reinterpret_cast<TRGB*>(Palette.get()); }
    TRDFileBuffer* GetFileStore() const { return FileStore.get(); }
    bool GetReallocatePending() const { return ReallocatePending; }

    int64_t FileThreshold = 0; // bytes above which the rows go to a temporary file
    bool FullFlag = false;     // every value at its maximum (an opaque alpha channel)
    bool IsAlphaChannel = false;
    uint8_t MonoMethod = 1;   // to rd1g: 0 ordered dither, 1 threshold at the mean
    int32_t ColorsUsed = 256; // colours a conversion to rd8p builds
    double BlackLevel = 0;    // grey range shown for rd16g and rd32f; 0, 0 = none
    double WhiteLevel = 0;
    int32_t ChannelOffsets[4] = {0, 0, 0, 0};
    bool ChannelOffsetsOn = false;
    int32_t DisplayContrast = 0;
    uint8_t AllocatorKind = 2; // 0 heap, 1 global memory, 2 mixed
    uint32_t UserTag = 0;

protected:
    bool AllocateStorage();
    // Makes this the stand-in for an alpha channel that could not be made.
    void MakeSink(int Width, int Height);
    bool TakeImageOf(TRDBitmap* Source, bool FreeAlpha);
    bool AllocateBlock(uint64_t Size);
    bool AllocateFragments();
    void FreeBlock();
    void FreeFragments();
    bool AllocateFileStore(uint64_t Size);
    void CopyPixelsFrom(TRDBitmap* Source);
    // Takes back an image moved out by TransferImageTo when its new storage failed.
    void Restore(TRDBitmap* Saved);
    bool AllocateClassStorage();
    void FreeClassBitmap();
    void MakeOwnClassBitmap();
    // Takes size, format, row length and rows from ClassBitmap as it stands.
    void TakeClassBitmapLayout();
    // SetPixelFormat, SetWidth and SetHeight for class-library storage.
    void SetClassPixelFormat(TRDPixelFormat Format);
    void ResizeClassBitmap(int NewWidth, int NewHeight);
    void ChangeSizeKeepingPixels(int NewWidth, int NewHeight, int Other);

    std::unique_ptr<TRDFileBuffer> FileStore;
    uint8_t* MappedRow = nullptr;
    std::unique_ptr<uint8_t[]> Palette; // 1024 bytes, 256 TRGB in the first 768
    int32_t PaletteLength = 0;
    std::unique_ptr<TRDBitmap> FAlpha;
    std::unique_ptr<TRDBitmap> FAlphaSink; // stands in for an alpha that could not be made
    std::unique_ptr<uint8_t[]> SinkRow;    // a sink's one row, every row of it
    uint8_t* RowMemory = nullptr;
    void* MemoryBlock = nullptr;
    uint8_t BlockKind = 0; // the allocator that made MemoryBlock
    std::vector<uint8_t*> LockedRowPointers;
    std::vector<int> LockedRowIndexes;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerPixel = 0;
    int32_t ChannelsPerPixel = 0;
    int32_t RowLength = 0;
    TRDPixelFormat PixelFormat = rdNull;
    TRDLocation Location = rdFile;
    int32_t AlignmentBits = 32;
    bool ReallocatePending = true;
    int32_t RowsPerFragment = 0;
    std::vector<uint8_t*> FFragments;
    std::unique_ptr<TBitmap> FOwnClassBitmap; // null while ClassBitmap is borrowed
    TBitmap* ClassBitmap = nullptr;           // FOwnClassBitmap's, or a borrowed one
    std::vector<uint8_t*> ClassRowTable;      // ClassBitmap's rows, top first
};

} // namespace tess
