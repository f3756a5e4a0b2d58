#pragma once
// The panel's owned parts: the caption bar's and the status bar's settings.
// Each notifies its panel through OnChange; writers that the panel's stored
// forms set often notify only on a change. The panel owns both.

#include "platform/classlib/edits.h" // TBorderStyle
#include "platform/classlib/graphics.h"
#include "ui/controls/kitcaptiontexture.h"
#include "ui/controls/kitgradients.h"

#include <algorithm>
#include <memory>
#include <string>

namespace tess {

namespace kitpanel {
enum class TCaptionPosition { cpTop, cpLeft };
enum class TCaptionButtonPosition { cbpRight, cbpLeft };
enum class TBackGroundPosition { bpTopLeft, bpTopRight, bpBottomLeft, bpBottomRight, bpTiled, bpStretched, bpCenter };
enum class TTextVAlignment { tvaTop, tvaCenter, tvaBottom };
} // namespace kitpanel

class TPanelCaption : public TPersistent {
public:
    TPanelCaption();
    ~TPanelCaption() override;
    // Copies all but Text, Visible, Position, TopIndent and MinMaxCaption.
    void Assign(TPersistent* Source) override;

    bool GetVisible() const { return FVisible; }
    void SetVisible(bool Value);
    kitpanel::TCaptionPosition GetPosition() const { return FPosition; }
    void SetPosition(kitpanel::TCaptionPosition Value);
    int GetHeight() const { return FHeight; }
    void SetHeight(int Value) { OnChangeOnly(FHeight, Value); }
    const std::string& GetText() const { return FText; }
    void SetText(const std::string& Value) { Always(FText, Value); }
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value) {
        if (FColor == Value) return;
        FColor = Value;
        ShadeChanged();
    }
    TColor GetColorTo() const { return FColorTo; }
    void SetColorTo(TColor Value) { Always(FColorTo, Value); }
    kitpanel::TGradientDirection GetGradientDirection() const { return FGradientDirection; }
    void SetGradientDirection(kitpanel::TGradientDirection Value) { Always(FGradientDirection, Value); }
    TColor GetCloseColor() const { return FCloseColor; }
    void SetCloseColor(TColor Value) { OnChangeOnly(FCloseColor, Value); }
    int GetIndent() const { return FIndent; }
    void SetIndent(int Value) { OnChangeOnly(FIndent, Value); }
    int GetTopIndent() const { return FTopIndent; }
    void SetTopIndent(int Value) { OnChangeOnly(FTopIndent, Value); }
    kitpanel::TCaptionButtonPosition GetButtonPosition() const { return FButtonPosition; }
    void SetButtonPosition(kitpanel::TCaptionButtonPosition Value) { Always(FButtonPosition, Value); }
    bool GetCloseButton() const { return FCloseButton; }
    void SetCloseButton(bool Value) { OnChangeOnly(FCloseButton, Value); }
    bool GetMinMaxButton() const { return FMinMaxButton; }
    void SetMinMaxButton(bool Value) { OnChangeOnly(FMinMaxButton, Value); }
    TColor GetCloseButtonColor() const { return FCloseButtonColor; }
    void SetCloseButtonColor(TColor Value) { OnChangeOnly(FCloseButtonColor, Value); }
    TColor GetMinMaxButtonColor() const { return FMinMaxButtonColor; }
    void SetMinMaxButtonColor(TColor Value) { OnChangeOnly(FMinMaxButtonColor, Value); }
    int GetShadeLight() const { return FShadeLight; }
    // Values below 200 are raised to 200.
    void SetShadeLight(int Value) { Shade(FShadeLight, Value < 200 ? 200 : Value); }
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool Value) { Shade(FFlat, Value); }
    kitpanel::TShadeType GetShadeType() const { return FShadeType; }
    void SetShadeType(kitpanel::TShadeType Value) { Shade(FShadeType, Value); }
    int GetShadeGrain() const { return FShadeGrain; }
    void SetShadeGrain(int Value) { Shade(FShadeGrain, std::clamp(Value, 0, 255)); }
    kitpanel::TCaptionShape GetShape() const { return FShape; }
    void SetShape(kitpanel::TCaptionShape Value) { Shade(FShape, Value); }
    // The picture of the bitmap shade types, owned.
    TBitmap* GetBackground() const { return FBackground.get(); }
    void SetBackground(TBitmap* Value) {
        FBackground->Assign(Value);
        ShadeChanged();
    }
    // Button pictures, owned. The close pair replaces the cross only when
    // both are present; the min/max pair is stored without a repaint.
    TBitmap* GetCloseMinGlyph() const { return FCloseMinGlyph.get(); }
    void SetCloseMinGlyph(TBitmap* Value);
    TBitmap* GetCloseMaxGlyph() const { return FCloseMaxGlyph.get(); }
    void SetCloseMaxGlyph(TBitmap* Value);
    TBitmap* GetMinGlyph() const { return FMinGlyph.get(); }
    void SetMinGlyph(TBitmap* Value) { FMinGlyph->Assign(Value); }
    TBitmap* GetMaxGlyph() const { return FMaxGlyph.get(); }
    void SetMaxGlyph(TBitmap* Value) { FMaxGlyph->Assign(Value); }
    bool MinMaxCaption = false;

    // OnShadeChange: the texture's inputs changed; OnChange follows.
    TNotifyEvent OnChange, OnShadeChange, OnStateChange, OnPositionChange;

private:
    template <class T>
    void OnChangeOnly(T& Field, const T& Value) {
        if (Field == Value) return;
        Field = Value;
        Notify();
    }
    template <class T>
    void Always(T& Field, const T& Value) {
        Field = Value;
        Notify();
    }
    template <class T>
    void Shade(T& Field, const T& Value) {
        Field = Value;
        ShadeChanged();
    }
    void Notify();
    void ShadeChanged();
    bool FVisible = false;
    kitpanel::TCaptionPosition FPosition = kitpanel::TCaptionPosition::cpTop;
    int FHeight = 20;
    std::string FText;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TBitmap> FCloseMinGlyph, FCloseMaxGlyph, FMinGlyph, FMaxGlyph, FBackground;
    kitpanel::TShadeType FShadeType = kitpanel::TShadeType::stNormal;
    int FShadeGrain = 32;
    kitpanel::TCaptionShape FShape = kitpanel::TCaptionShape::csRectangle;
    TColor FColor = clHighlight, FColorTo = clNone;
    kitpanel::TGradientDirection FGradientDirection = kitpanel::gdHorizontal;
    TColor FCloseColor = clBtnFace;
    int FIndent = 0, FTopIndent = 0;
    kitpanel::TCaptionButtonPosition FButtonPosition = kitpanel::TCaptionButtonPosition::cbpRight;
    bool FCloseButton = false, FMinMaxButton = false;
    TColor FCloseButtonColor = clWhite, FMinMaxButtonColor = clWhite;
    int FShadeLight = 200;
    bool FFlat = false;

public:
    TColor CloseButtonHoverColor = clNone, MinMaxButtonHoverColor = clNone;
};

// Where a panel stores its place: an ini file named Key, or the registry's
// ini view of Key; nothing is stored while Key or Section is empty.
enum class TPanelPositionLocation { clRegistry, clInifile };

class TPanelPosition : public TPersistent {
public:
    void Assign(TPersistent* Source) override;
    bool Save = false;
    std::string Key, Section;
    TPanelPositionLocation Location = TPanelPositionLocation::clRegistry;
};

// Which sides a panel sizes to its text; the panel sizes itself when enabled.
class TAutoSize : public TPersistent {
public:
    void Assign(TPersistent* Source) override;
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Height = true, Width = true;
    TNotifyEvent OnChange; // the panel's DoAutoSize

private:
    bool FEnabled = false;
};

class TPanelStatusBar : public TPersistent {
public:
    TPanelStatusBar();
    ~TPanelStatusBar() override;
    // Copies Color, ColorTo, GradientDirection, BorderStyle, BorderColor and Font.
    void Assign(TPersistent* Source) override;

    bool GetVisible() const { return FVisible; }
    void SetVisible(bool Value) { Store(FVisible, Value); }
    int GetHeight() const { return FHeight; }
    void SetHeight(int Value) { Store(FHeight, Value); }
    const std::string& GetText() const { return FText; }
    void SetText(const std::string& Value) { Store(FText, Value); }
    TFont* GetFont() const { return FFont.get(); }
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value) { Store(FColor, Value); }
    TColor GetColorTo() const { return FColorTo; }
    void SetColorTo(TColor Value) { Store(FColorTo, Value); }
    kitpanel::TGradientDirection GetGradientDirection() const { return FGradientDirection; }
    void SetGradientDirection(kitpanel::TGradientDirection Value) { Store(FGradientDirection, Value); }
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value) { Store(FImageIndex, Value); }
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value) { Store(FBorderStyle, Value); }
    TColor GetBorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value) { Store(FBorderColor, Value); }
    bool GetBevelInner() const { return FBevelInner; }
    void SetBevelInner(bool Value) { Store(FBevelInner, Value); }

    TNotifyEvent OnChange;

private:
    template <class T>
    void Store(T& Field, const T& Value) {
        if (Field == Value) return;
        Field = Value;
        if (TNotifyEvent h = OnChange) h(this);
    }
    bool FVisible = false;
    int FHeight = 18;
    std::string FText;
    std::unique_ptr<TFont> FFont;
    TColor FColor = clBtnFace, FColorTo = clNone;
    kitpanel::TGradientDirection FGradientDirection = kitpanel::gdHorizontal;
    int FImageIndex = -1;
    TBorderStyle FBorderStyle = TBorderStyle::bsNone;
    TColor FBorderColor = clBlack;
    bool FBevelInner = false;
};

} // namespace tess
