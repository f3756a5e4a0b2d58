#pragma once
// The track bar's appearance objects: the thumb, the slider (groove), the tick
// marks, the step buttons and the value label, with their initial colours and
// sizes, the unit's enumerations, and the style presets. A setter stores a
// changed value and fires OnChange (the track bar repaints); the few values
// written without a change (mirror colours of some states, repeat timing,
// gradient steps) are plain fields read at the next paint.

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
    // Written without a change: the hot and down mirror colours.
    TColor ColorMirrorHot = 0x59DAFF, ColorMirrorHotTo = 0xA4E9FF, ColorMirrorDown = 0x0E72F1,
           ColorMirrorDownTo = 0x4C9FFD;
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value) { Store(FColor, Value); }
    TColor GetColorTo() const { return FColorTo; }
    void SetColorTo(TColor Value) { Store(FColorTo, Value); }
    TColor GetBorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value) { Store(FBorderColor, Value); }
    TColor GetColorHotTo() const { return FColorHotTo; }
    void SetColorHotTo(TColor Value) { Store(FColorHotTo, Value); }
    TColor GetColorHot() const { return FColorHot; }
    void SetColorHot(TColor Value) { Store(FColorHot, Value); }
    TColor GetBorderColorHot() const { return FBorderColorHot; }
    void SetBorderColorHot(TColor Value) { Store(FBorderColorHot, Value); }
    TColor GetColorDisabledTo() const { return FColorDisabledTo; }
    void SetColorDisabledTo(TColor Value) { Store(FColorDisabledTo, Value); }
    TColor GetBorderColorDown() const { return FBorderColorDown; }
    void SetBorderColorDown(TColor Value) { Store(FBorderColorDown, Value); }
    TColor GetBorderColorDisabled() const { return FBorderColorDisabled; }
    void SetBorderColorDisabled(TColor Value) { Store(FBorderColorDisabled, Value); }
    TColor GetColorDown() const { return FColorDown; }
    void SetColorDown(TColor Value) { Store(FColorDown, Value); }
    TColor GetColorDownTo() const { return FColorDownTo; }
    void SetColorDownTo(TColor Value) { Store(FColorDownTo, Value); }
    TColor GetColorDisabled() const { return FColorDisabled; }
    void SetColorDisabled(TColor Value) { Store(FColorDisabled, Value); }
    TColor GetColorMirror() const { return FColorMirror; }
    void SetColorMirror(TColor Value) { Store(FColorMirror, Value); }
    TColor GetColorMirrorTo() const { return FColorMirrorTo; }
    void SetColorMirrorTo(TColor Value) { Store(FColorMirrorTo, Value); }
    TColor GetColorMirrorDisabledTo() const { return FColorMirrorDisabledTo; }
    void SetColorMirrorDisabledTo(TColor Value) { Store(FColorMirrorDisabledTo, Value); }
    TColor GetColorMirrorDisabled() const { return FColorMirrorDisabled; }
    void SetColorMirrorDisabled(TColor Value) { Store(FColorMirrorDisabled, Value); }
    TGDIPGradient GetGradient() const { return FGradient; }
    void SetGradient(TGDIPGradient Value) { Store(FGradient, Value); }
    TGDIPGradient GetGradientMirror() const { return FGradientMirror; }
    void SetGradientMirror(TGDIPGradient Value) { Store(FGradientMirror, Value); }
    bool GetShowAtMinMax() const { return FShowAtMinMax; }
    void SetShowAtMinMax(bool Value) { Store(FShowAtMinMax, Value); }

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
    TColor FColor = 0xEEDBC8;
    TColor FColorTo = 0xF6DDC9;
    TColor FBorderColor = 0x9D6F40;
    TColor FColorHotTo = 0xACECFF;
    TColor FColorHot = 0xEBFDFF;
    TColor FBorderColorHot = 0x99CEDB;
    // Disabled: light greys, so that a bar that is off reads as off.
    TColor FColorDisabledTo = 0xDCDCDC;
    TColor FBorderColorDown = 0x45667B;
    TColor FBorderColorDisabled = 0xA0A0A0;
    TColor FColorDown = 0x76AFF1;
    TColor FColorDownTo = 0x4190F3;
    TColor FColorDisabled = 0xE4E4E4;
    TColor FColorMirror = 0xEDD4C0;
    TColor FColorMirrorTo = 0xF7E1D0;
    TColor FColorMirrorDisabledTo = 0xE8E8E8;
    TColor FColorMirrorDisabled = 0xD8D8D8;
    TGDIPGradient FGradient = ggVertical;
    TGDIPGradient FGradientMirror = ggRadial;
    bool FShowAtMinMax = true;
    int FWidth = 10, FSize = 15;
    TThumbShape FShape = tsPointer;
    std::unique_ptr<TGDIPPicture> FPicture, FPictureDisabled, FPictureDown, FPictureHot;
    TCustomTrackBar* FTrackBar = nullptr; // the owner, for its orientation
};

class TTrackBarSlider : public TTrackBarPart {
public:
    TTrackBarSlider();
    int GradientSteps = 20;
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value) { Store(FColor, Value); }
    TColor GetColorTo() const { return FColorTo; }
    void SetColorTo(TColor Value) { Store(FColorTo, Value); }
    TGradientDirection GetDirection() const { return FDirection; }
    void SetDirection(TGradientDirection Value) { Store(FDirection, Value); }
    TColor GetBorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value) { Store(FBorderColor, Value); }
    TColor GetColorDisabledTo() const { return FColorDisabledTo; }
    void SetColorDisabledTo(TColor Value) { Store(FColorDisabledTo, Value); }
    TColor GetBorderColorDisabled() const { return FBorderColorDisabled; }
    void SetBorderColorDisabled(TColor Value) { Store(FBorderColorDisabled, Value); }
    TColor GetColorDisabled() const { return FColorDisabled; }
    void SetColorDisabled(TColor Value) { Store(FColorDisabled, Value); }
    TColor GetColorCompletedDisabledTo() const { return FColorCompletedDisabledTo; }
    void SetColorCompletedDisabledTo(TColor Value) { Store(FColorCompletedDisabledTo, Value); }
    TColor GetColorCompletedTo() const { return FColorCompletedTo; }
    void SetColorCompletedTo(TColor Value) { Store(FColorCompletedTo, Value); }
    TColor GetColorCompleted() const { return FColorCompleted; }
    void SetColorCompleted(TColor Value) { Store(FColorCompleted, Value); }
    TColor GetColorCompletedDisabled() const { return FColorCompletedDisabled; }
    void SetColorCompletedDisabled(TColor Value) { Store(FColorCompletedDisabled, Value); }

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
    TColor FColor = 0xFFFFFF;
    TColor FColorTo = 0;
    TGradientDirection FDirection = gdHorizontal;
    TColor FBorderColor = 0xC29674;
    TColor FColorDisabledTo = 0xE4E4E4; // disabled: light greys
    TColor FBorderColorDisabled = 0xB0B0B0;
    TColor FColorDisabled = 0xE4E4E4;
    TColor FColorCompletedDisabledTo = clNone;
    TColor FColorCompletedTo = clNone;
    TColor FColorCompleted = clNone;
    TColor FColorCompletedDisabled = clNone;
    bool FRounded = false, FBorder3D = true, FVisible = true, FPictureStretched = false;
    int FSize = 2, FOffset = 10;
    std::unique_ptr<TGDIPPicture> FPicture, FPictureDisabled, FPictureCompleted, FPictureCompletedDisabled;
    TCustomTrackBar* FTrackBar = nullptr; // the owner, for its orientation
};

class TTrackBarTick : public TTrackBarPart {
public:
    TTrackBarTick();
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value) { Store(FColor, Value); }
    TColor GetColorDisabled() const { return FColorDisabled; }
    void SetColorDisabled(TColor Value) { Store(FColorDisabled, Value); }
    bool GetShowImageAtThumbOnly() const { return FShowImageAtThumbOnly; }
    void SetShowImageAtThumbOnly(bool Value) { Store(FShowImageAtThumbOnly, Value); }
    int GetShowImageAtSteps() const { return FShowImageAtSteps; }
    void SetShowImageAtSteps(int Value) { Store(FShowImageAtSteps, Value); }
    bool GetRotateFontVert() const { return FRotateFontVert; }
    void SetRotateFontVert(bool Value) { Store(FRotateFontVert, Value); }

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
    TColor FColor = 0;
    TColor FColorDisabled = 0xA0A0A0; // disabled ticks grey
    bool FShowImageAtThumbOnly = false;
    int FShowImageAtSteps = 1;
    bool FRotateFontVert = true;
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
    // Written without a change: the mirror colours and the repeat settings.
    TColor ColorMirror = 0xEDD4C0, ColorMirrorTo = 0xF7E1D0, ColorMirrorHot = 0x59DAFF, ColorMirrorDownTo = 0x4C9FFD,
           ColorMirrorHotTo = 0xA4E9FF, ColorMirrorDown = 0x0E72F1;
    bool RepeatClick = true;
    int InitRepeatPause = 400, RepeatPause = 100, Step = 1;
    TColor GetColorHot() const { return FColorHot; }
    void SetColorHot(TColor Value) { Store(FColorHot, Value); }
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value) { Store(FColor, Value); }
    TColor GetColorTo() const { return FColorTo; }
    void SetColorTo(TColor Value) { Store(FColorTo, Value); }
    TColor GetColorHotTo() const { return FColorHotTo; }
    void SetColorHotTo(TColor Value) { Store(FColorHotTo, Value); }
    TColor GetColorDownTo() const { return FColorDownTo; }
    void SetColorDownTo(TColor Value) { Store(FColorDownTo, Value); }
    TColor GetColorDown() const { return FColorDown; }
    void SetColorDown(TColor Value) { Store(FColorDown, Value); }
    TColor GetBorderColorDown() const { return FBorderColorDown; }
    void SetBorderColorDown(TColor Value) { Store(FBorderColorDown, Value); }
    TColor GetBorderColorHot() const { return FBorderColorHot; }
    void SetBorderColorHot(TColor Value) { Store(FBorderColorHot, Value); }
    TColor GetBorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value) { Store(FBorderColor, Value); }
    TGDIPGradient GetGradientMirror() const { return FGradientMirror; }
    void SetGradientMirror(TGDIPGradient Value) { Store(FGradientMirror, Value); }
    TGDIPGradient GetGradient() const { return FGradient; }
    void SetGradient(TGDIPGradient Value) { Store(FGradient, Value); }
    bool GetRotateText() const { return FRotateText; }
    void SetRotateText(bool Value) { Store(FRotateText, Value); }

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
    TColor FColorHot = 0xEBFDFF;
    TColor FColor = 0xEEDBC8;
    TColor FColorTo = 0xF6DDC9;
    TColor FColorHotTo = 0xACECFF;
    TColor FColorDownTo = 0x4190F3;
    TColor FColorDown = 0x76AFF1;
    TColor FBorderColorDown = 0x45667B;
    TColor FBorderColorHot = 0x99CEDB;
    TColor FBorderColor = 0x8D572F;
    TGDIPGradient FGradientMirror = ggVertical;
    TGDIPGradient FGradient = ggVertical;
    bool FRotateText = true;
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
