#pragma once
// The track bar's appearance objects: the thumb, the slider (groove), the tick
// marks, the step buttons and the value label, with their initial colours and
// sizes, the unit's enumerations, and the style presets. Setters of sizes,
// shapes and switches store a changed value and fire OnChange (the track bar
// repaints); colours are plain fields read at the next paint.

#include "platform/classlib/graphics.h"
#include "ui/controls/gdippicture.h"

#include <functional>
#include <memory>
#include <string>

namespace tess::kittrackbar {

class TCustomTrackBar;

enum TGradientDirection { gdHorizontal, gdVertical, gdHorizontalInOut, gdVerticalInOut };
enum TThumbShape {
    tsPointer,
    tsRectangle,
    tsRoundRect,
    tsRound,
    tsLine,
    tsPointerLeftUp,
    tsPointerRightUp,
    tsTriangle,
    tsTriangleLeft,
    tsTriangleRight
};
enum TTrackButtonShape { bsRound, bsRectangle };
enum TGDIPGradient { ggRadial, ggVertical, ggDiagonalForward, ggDiagonalBackward };
enum TLabelPosition { lpTopCenter, lpTopLeft, lpTopRight, lpBottomCenter, lpBottomLeft, lpBottomRight };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle { tsNone, tsAuto, tsManual };
enum TTrackBarOrientation { trHorizontal, trVertical };

// A picture owned by a part whose changes the part handles.
std::unique_ptr<TGDIPPicture> PartPicture(std::function<void()> Changed);

// Shared by the parts: a setter that fires only on a change.
class TTrackBarPart : public TPersistent {
public:
    TNotifyEvent OnChange;

protected:
    template <class T>
    void Store(T& Field, T Value) {
        if (Field == Value) return;
        Field = Value;
        Changed();
    }
    void Changed() {
        if (OnChange) OnChange(this);
    }
};

class TTrackBarThumb : public TTrackBarPart {
public:
    TTrackBarThumb();
    int GradientSteps = 64;
    TColor Color = 0xEEDBC8, ColorTo = 0xF6DDC9, BorderColor = 0x9D6F40;
    TColor ColorHotTo = 0xACECFF, ColorHot = 0xEBFDFF, BorderColorHot = 0x99CEDB;
    TColor ColorDisabledTo = 0, BorderColorDown = 0x45667B, BorderColorDisabled = 0, ColorDown = 0x76AFF1,
           ColorDownTo = 0x4190F3, ColorDisabled = 0;
    TColor ColorMirrorHot = 0x59DAFF, ColorMirror = 0xEDD4C0, ColorMirrorTo = 0xF7E1D0, ColorMirrorDisabledTo = 0,
           ColorMirrorDisabled = 0, ColorMirrorHotTo = 0xA4E9FF, ColorMirrorDown = 0x0E72F1,
           ColorMirrorDownTo = 0x4C9FFD;
    TGDIPGradient Gradient = ggVertical, GradientMirror = ggRadial;
    bool ShowAtMinMax = true;

    int GetWidth() const { return FWidth; }
    // Ignored while a picture gives the size.
    void SetWidth(int Value);
    int GetSize() const { return FSize; }
    void SetSize(int Value);
    TThumbShape GetShape() const { return FShape; }
    void SetShape(TThumbShape Value) { Store(FShape, Value); }
    // Replaces the drawn shape; a set Picture gives the thumb its size.
    TGDIPPicture* GetPicture() const { return FPicture.get(); }
    // State pictures, each used instead of Picture when set.
    TGDIPPicture* GetPictureDisabled() const { return FPictureDisabled.get(); }
    TGDIPPicture* GetPictureDown() const { return FPictureDown.get(); }
    TGDIPPicture* GetPictureHot() const { return FPictureHot.get(); }
    void Assign(TPersistent* Source) override;

private:
    friend class TCustomTrackBar;
    void PictureChanged();
    int FWidth = 10, FSize = 15;
    TThumbShape FShape = tsPointer;
    std::unique_ptr<TGDIPPicture> FPicture, FPictureDisabled, FPictureDown, FPictureHot;
    TCustomTrackBar* FTrackBar = nullptr; // the owner, for its orientation
};

class TTrackBarSlider : public TTrackBarPart {
public:
    TTrackBarSlider();
    int GradientSteps = 20;
    TColor Color = 0xFFFFFF, ColorTo = 0;
    TGradientDirection Direction = gdHorizontal;
    TColor BorderColor = 0xC29674;
    TColor ColorDisabledTo = 0, BorderColorDisabled = 0, ColorDisabled = 0;
    TColor ColorCompletedDisabledTo = clNone, ColorCompletedTo = clNone, ColorCompleted = clNone,
           ColorCompletedDisabled = clNone;

    bool GetRounded() const { return FRounded; }
    void SetRounded(bool Value) { Store(FRounded, Value); }
    bool GetBorder3D() const { return FBorder3D; }
    void SetBorder3D(bool Value) { Store(FBorder3D, Value); }
    int GetSize() const { return FSize; }
    void SetSize(int Value) { Store(FSize, Value); }
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool Value) { Store(FVisible, Value); }
    int GetOffset() const { return FOffset; }
    void SetOffset(int Value) { Store(FOffset, Value); }
    // Drawn instead of the fills. A set Picture gives the slider its size
    // and drops the border colour.
    TGDIPPicture* GetPicture() const { return FPicture.get(); }
    TGDIPPicture* GetPictureDisabled() const { return FPictureDisabled.get(); }
    TGDIPPicture* GetPictureCompleted() const { return FPictureCompleted.get(); }
    TGDIPPicture* GetPictureCompletedDisabled() const { return FPictureCompletedDisabled.get(); }
    bool GetPictureStretched() const { return FPictureStretched; }
    void SetPictureStretched(bool Value) { Store(FPictureStretched, Value); }
    void Assign(TPersistent* Source) override;

private:
    friend class TCustomTrackBar;
    void PictureChanged();
    bool FRounded = false, FBorder3D = true, FVisible = true, FPictureStretched = false;
    int FSize = 2, FOffset = 10;
    std::unique_ptr<TGDIPPicture> FPicture, FPictureDisabled, FPictureCompleted, FPictureCompletedDisabled;
    TCustomTrackBar* FTrackBar = nullptr; // the owner, for its orientation
};

class TTrackBarTick : public TTrackBarPart {
public:
    TTrackBarTick();
    TColor Color = 0, ColorDisabled = 0;
    bool ShowImageAtThumbOnly = false;
    int ShowImageAtSteps = 1;
    bool RotateFontVert = true;

    TTickMark GetPosition() const { return FPosition; }
    void SetPosition(TTickMark Value) { Store(FPosition, Value); }
    TTickStyle GetStyle() const { return FStyle; }
    void SetStyle(TTickStyle Value) { Store(FStyle, Value); }
    bool GetShowText() const { return FShowText; }
    void SetShowText(bool Value) { Store(FShowText, Value); }
    bool GetLine3D() const { return FLine3D; }
    void SetLine3D(bool Value) { Store(FLine3D, Value); }
    int GetSpacing() const { return FSpacing; }
    void SetSpacing(int Value) { Store(FSpacing, Value); }
    int GetSize() const { return FSize; }
    void SetSize(int Value) { Store(FSize, Value); }
    TFont* GetFont() const { return FFont.get(); }
    // Kept and copied with the ticks; the lines are drawn, not these.
    TGDIPPicture* GetPicture() const { return FPicture.get(); }
    TGDIPPicture* GetPictureDisabled() const { return FPictureDisabled.get(); }
    void Assign(TPersistent* Source) override;

private:
    std::unique_ptr<TGDIPPicture> FPicture, FPictureDisabled;
    TTickMark FPosition = tmBottomRight;
    TTickStyle FStyle = tsAuto;
    bool FShowText = false, FLine3D = false;
    int FSpacing = 8, FSize = 4;
    std::unique_ptr<TFont> FFont;
};

class TTrackBarButtons : public TTrackBarPart {
public:
    TTrackBarButtons();
    TColor ColorHot = 0xEBFDFF, Color = 0xEEDBC8, ColorTo = 0xF6DDC9, ColorHotTo = 0xACECFF, ColorDownTo = 0x4190F3,
           ColorDown = 0x76AFF1;
    TColor BorderColorDown = 0x45667B, BorderColorHot = 0x99CEDB, BorderColor = 0x8D572F;
    TColor ColorMirror = 0xEDD4C0, ColorMirrorTo = 0xF7E1D0, ColorMirrorHot = 0x59DAFF, ColorMirrorDownTo = 0x4C9FFD,
           ColorMirrorHotTo = 0xA4E9FF, ColorMirrorDown = 0x0E72F1;
    TGDIPGradient GradientMirror = ggVertical, Gradient = ggVertical;
    bool RepeatClick = true;
    int InitRepeatPause = 400, RepeatPause = 100, Step = 1;
    bool RotateText = true;

    bool GetVisible() const { return FVisible; }
    void SetVisible(bool Value) { Store(FVisible, Value); }
    TTrackButtonShape GetShape() const { return FShape; }
    void SetShape(TTrackButtonShape Value) { Store(FShape, Value); }
    int GetSize() const { return FSize; }
    // Ignored while MinPicture or MaxPicture gives the size.
    void SetSize(int Value);
    int GetSpacing() const { return FSpacing; }
    void SetSpacing(int Value) { Store(FSpacing, Value); }
    // Drawn instead of the glossy button and its glyph when set.
    TGDIPPicture* GetMinPicture() const { return FMinPicture.get(); }
    TGDIPPicture* GetMinPictureHot() const { return FMinPictureHot.get(); }
    TGDIPPicture* GetMinPictureDown() const { return FMinPictureDown.get(); }
    TGDIPPicture* GetMaxPicture() const { return FMaxPicture.get(); }
    TGDIPPicture* GetMaxPictureHot() const { return FMaxPictureHot.get(); }
    TGDIPPicture* GetMaxPictureDown() const { return FMaxPictureDown.get(); }
    void Assign(TPersistent* Source) override;

private:
    friend class TCustomTrackBar;
    void PictureChanged();
    bool FVisible = false;
    TTrackButtonShape FShape = bsRound;
    int FSize = 20, FSpacing = 2;
    std::unique_ptr<TGDIPPicture> FMinPicture, FMinPictureHot, FMinPictureDown, FMaxPicture, FMaxPictureHot,
        FMaxPictureDown;
    TCustomTrackBar* FTrackBar = nullptr; // the owner, for its orientation
};

class TTrackBarLabel : public TTrackBarPart {
public:
    TTrackBarLabel();
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool Value) { Store(FVisible, Value); }
    const std::string& GetFormat() const { return FFormat; }
    void SetFormat(const std::string& Value) { Store(FFormat, Value); }
    TLabelPosition GetPosition() const { return FPosition; }
    void SetPosition(TLabelPosition Value) { Store(FPosition, Value); }
    int GetSpacing() const { return FSpacing; }
    void SetSpacing(int Value) { Store(FSpacing, Value); }
    TFont* GetFont() const { return FFont.get(); }
    void Assign(TPersistent* Source) override;

private:
    bool FVisible = false;
    std::string FFormat = "Pos: %d";
    TLabelPosition FPosition = lpTopCenter;
    int FSpacing = 4;
    std::unique_ptr<TFont> FFont;
};

// The label text: Format with the position as its one integer. Only "%d"
// (with flags and width) and "%%" are taken; any other directive leaves the
// format as it stands, so a bad format cannot read a missing argument.
std::string FormatLabel(const std::string& Format, int Position);

} // namespace tess::kittrackbar
