#pragma once
// How a rectangle is filled with GDI+: colours and gradient kind, an optional
// mirrored lower half, hatch, texture, opacities, a picture and a background
// picture, rounded corners, a border and a drop shadow; and the painter that
// draws it. Every Fill builds and frees its GDI+ objects; nothing raises
// (GDI+ failures draw nothing). Property writers fire OnChange only on a change.

#include "platform/classlib/graphics.h"
#include "ui/controls/gdippicture.h"
#include "ui/controls/gdipwrappers.h"
#include "ui/controls/storedproperty.h"

#include <memory>

namespace tess {

enum class TKitGradientType {
    gtSolid,
    gtRadial,
    gtVertical,
    gtHorizontal,
    gtForwardDiagonal,
    gtBackwardDiagonal,
    gtAngle,
    gtHatch,
    gtPath,
    gtTexture,
    gtNone
};
enum class TFillPicturePosition {
    ppTopLeft,
    ppTopCenter,
    ppTopRight,
    ppBottomLeft,
    ppBottomCenter,
    ppBottomRight,
    ppTiled,
    ppStretched,
    ppCenterLeft,
    ppCenterCenter,
    ppCenterRight,
    ppCustom
};
enum class TFillRoundingType { rtNone, rtTop, rtBottom, rtBoth, rtLeft, rtRight };
enum class TFillPictureSize { psOriginal, psCustom };
enum class TFillPictureMode { pmInsideFill, pmOutsideFill };

// The areas a fill paints its body into (before pictures and border).
struct TFillAreas {
    bool Split = false; // a mirrored lower half is drawn
    TGPRectF Upper{};   // the single area when not split
    TGPRectF Lower{};
    TGPRectF Returned{}; // R less the shadow
};

// A picture's top-left corner in IR for Position (ppTiled/ppStretched: IR's corner).
TPoint FillPicturePoint(TFillPicturePosition Position, int PW, int PH, const TRect& IR, int OX, int OY);
// A closed clockwise path of R with the corners Kind rounds (radius Radius).
std::unique_ptr<TGPGraphicsPath> CreateFillPath(const TGPRectF& R, int Radius, TFillRoundingType Kind);
// The clipboard format "GDI+ Fill", registered once; nothing is put on the
// clipboard in it or read from it.
unsigned GDIPFillClipboardFormat();

class TGDIPFill : public TPersistent {
public:
    TGDIPFill();
    ~TGDIPFill() override;
    // Source must be a fill (else EInvalidCast).
    void Assign(TPersistent* Source) override;

    // Paints into R; returns R less the shadow. An opacity argument of 255
    // means the property's own opacity. Graphics may be null: nothing is drawn.
    TGPRectF Fill(TGPGraphics* Graphics, const TGPRectF& R, uint8_t ABorderOpacity = 255, uint8_t AOpacity = 255,
                  uint8_t AOpacityTo = 255, uint8_t AOpacityMirror = 255, uint8_t AOpacityMirrorTo = 255);
    // The body's areas Fill uses for R.
    TFillAreas Areas(const TGPRectF& R) const;

    TNotifyEvent OnChange;

    TESS_STORED_PROPERTY(TColor, Color, clSilver)
    TESS_STORED_PROPERTY(TColor, ColorTo, clGray)
    TESS_STORED_PROPERTY(TColor, ColorMirror, clNone)
    TESS_STORED_PROPERTY(TColor, ColorMirrorTo, clNone)
    TESS_STORED_PROPERTY(TKitGradientType, GradientType, TKitGradientType::gtVertical)
    TESS_STORED_PROPERTY(TKitGradientType, GradientMirrorType, TKitGradientType::gtSolid)
    TESS_STORED_PROPERTY(int, HatchStyle, 0)
    TESS_STORED_PROPERTY(int, HatchStyleMirror, 0)
    TESS_STORED_PROPERTY(TFillPictureMode, BackGroundPictureMode, TFillPictureMode::pmOutsideFill)
    TESS_STORED_PROPERTY(TFillPicturePosition, BackGroundPicturePosition, TFillPicturePosition::ppTopLeft)
    TESS_STORED_PROPERTY(int, BackGroundPictureLeft, 0)
    TESS_STORED_PROPERTY(int, BackGroundPictureTop, 0)
    TESS_STORED_PROPERTY(TFillPicturePosition, PicturePosition, TFillPicturePosition::ppTopLeft)
    TESS_STORED_PROPERTY(int, PictureLeft, 0)
    TESS_STORED_PROPERTY(int, PictureTop, 0)
    TESS_STORED_PROPERTY(TFillPictureSize, PictureSize, TFillPictureSize::psOriginal)
    TESS_STORED_PROPERTY(int, PictureWidth, 50)
    TESS_STORED_PROPERTY(int, PictureHeight, 50)
    TESS_STORED_PROPERTY(uint8_t, Opacity, 255)
    TESS_STORED_PROPERTY(uint8_t, OpacityTo, 255)
    TESS_STORED_PROPERTY(uint8_t, OpacityMirror, 255)
    TESS_STORED_PROPERTY(uint8_t, OpacityMirrorTo, 255)
    TESS_STORED_PROPERTY(TColor, BorderColor, clNone)
    TESS_STORED_PROPERTY(uint8_t, BorderOpacity, 255)
    TESS_STORED_PROPERTY(int, BorderWidth, 1)
    TESS_STORED_PROPERTY(int, Rounding, 0)
    TESS_STORED_PROPERTY(TFillRoundingType, RoundingType, TFillRoundingType::rtBoth)
    TESS_STORED_PROPERTY(TColor, ShadowColor, clGray)
    TESS_STORED_PROPERTY(int, ShadowOffset, 0)
    TESS_STORED_PROPERTY(int, Angle, 0)

public:
    TKitGDIPPicture* GetPicture() const { return FPicture.get(); }
    void SetPicture(TKitGDIPPicture* Value);
    TKitGDIPPicture* GetBackGroundPicture() const { return FBackGroundPicture.get(); }
    void SetBackGroundPicture(TKitGDIPPicture* Value);

private:
    struct TPart;
    void Changed();
    TPart MainPart(uint8_t O1, uint8_t O2) const;
    TPart MirrorPart(uint8_t O1, uint8_t O2) const;
    void FillPart(TGPGraphics& G, const TGPRectF& R, const TPart& P, bool Mirror);
    void FillRadial(TGPGraphics& G, const TGPRectF& R, bool Top, TFillRoundingType Kind, const TPart& P);
    void DrawPictureAt(TGPGraphics& G, TKitGDIPPicture* Picture, TFillPicturePosition Position, int PW, int PH,
                       const TRect& IR, int OX, int OY);
    bool Shadowed() const { return FShadowOffset > 0 && FShadowColor != clNone; }
    bool Bordered() const { return FBorderWidth > 0 && FBorderColor != clNone; }

    std::unique_ptr<TKitGDIPPicture> FPicture;
    std::unique_ptr<TKitGDIPPicture> FBackGroundPicture;
};

} // namespace tess
