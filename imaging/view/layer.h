#pragma once
// One layer of an image view: an image placed over layer 0 at a position,
// optionally stretched, rotated, partly transparent, a mask of the layer
// below or a magnifying lens. The layer owns its bitmap unless told not to,
// and owns a user-data block when it has a length. Its stream record serves
// undo within one process; it never carries a pointer.

#include "imaging/core/bitmap.h"
#include "platform/kernel/guid.h"
#include "platform/sys/object.h"
#include "platform/sys/wintypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tess {

class TRododUzView;
class TStream;

// Laid out as stored: Rate at byte 8, Style at 16, Source at 17.
struct TRDMagnify {
    bool Enabled = false;
    uint8_t Unused1[7] = {};
    double Rate = 2.0;
    uint8_t Style = 0;  // 0 rectangle, 1 ellipse
    uint8_t Source = 1; // 0 layer 0's image, 1 what is drawn below
    uint8_t Unused2[6] = {};
};
static_assert(sizeof(TRDMagnify) == 24 && offsetof(TRDMagnify, Rate) == 8 && offsetof(TRDMagnify, Source) == 17,
              "stored as one 24-byte block");

enum TRDGrip : uint8_t {
    rdNone,
    rdTopLeft,
    rdTopRight,
    rdBottomRight,
    rdBottomLeft,
    rdLeftSide,
    rdRightSide,
    rdTopSide,
    rdBottomSide,
    rdRotationCenter,
};

class TRDLayer : public TObject {
public:
    // With UseBitmap the layer adopts ABitmap; otherwise it makes its own,
    // shaped like ABitmap (storage, size and format, not the pixels) when given.
    TRDLayer(TRododUzView* AOwner, bool UseBitmap, TRDBitmap* ABitmap);
    ~TRDLayer() override;
    TRDLayer(const TRDLayer&) = delete;
    TRDLayer& operator=(const TRDLayer&) = delete;

    // The defaults; keeps the bitmap, name, identifier, filter and alpha cache.
    void Reset();
    // Settings, pixels and user data (a block is duplicated, so each layer
    // frees its own); not the rotation, identifier, owner or ownership.
    void Assign(TRDLayer* Source);
    int GetWidth() const;
    int GetHeight() const;
    double GetRotate() const { return FRotate; }
    // Whole turns are stored as exactly 0.
    void SetRotate(double Value);
    // Host data: with a length the block is copied and owned, without one only the reference is kept.
    void SetUserData(void* Data, int32_t Length);
    void* GetUserData() const { return FUserData; }
    int32_t GetUserDataLen() const { return FUserDataLen; }

    int ClientToLayerX(int X);
    int ClientToLayerY(int Y);
    int LayerToClientX(int X);
    int LayerToClientY(int Y);

    // The record: 123 + name length bytes, then the raw bitmap when WithBitmap.
    void SaveToStream(TStream* Stream, bool WithBitmap);
    // False (layer unchanged) for a record that is cut short or malformed.
    bool LoadFromStream(TStream* Stream);

    // Gives the held bitmap up: freed when the layer owns it, only let go when lent.
    void DropOwn();

    // The bitmap this layer holds while it is not the view's current image.
    std::unique_ptr<TRDBitmap> Own;
    std::unique_ptr<TRDBitmap> AlphaCache;
    TRododUzView* Owner = nullptr;
    TRDBitmap* Bitmap = nullptr;

    int32_t Width = 0, Height = 0;
    bool Visible = true;
    bool BoxVisible = true;
    int32_t Transparency = 255;
    int32_t PosX = 0, PosY = 0;
    TRect ClientRect{0, 0, 0, 0};
    bool Cropped = false;
    bool Locked = false;
    bool Selectable = true;
    TRDMagnify Magnify;
    uint8_t Operation = 0;
    bool OwnsBitmap = true;
    TResampleFilter ResampleFilter = rfNone;
    bool UseResampleFilter = false;
    std::string Name;
    bool IsMask = false;
    // Where the last paint put the layer: destination x, y, w, h, then source x, y, w, h.
    int32_t DrawnRect[8] = {};
    TPoint RotatedCorners[4] = {};
    bool ShadeOutside = false;
    TGUID GUID;
    double RotateCenterX = 0.5, RotateCenterY = 0.5;

private:
    double FRotate = 0;
    void* FUserData = nullptr;
    int32_t FUserDataLen = 0;
    std::unique_ptr<uint8_t[]> FUserBlock;
};

} // namespace tess
