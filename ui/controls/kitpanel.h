#pragma once
// The component pack's panel: a class-library panel with a one- or two-colour
// gradient body, a border line with an optional drop shadow, bevels, a
// background picture, body text in the caption tag language with vertical
// alignment, an optional caption bar (top or left, plain or gradient, close
// and minimise/maximise buttons) and an optional status bar and size grip.
//
// The panel owns its caption, status bar, background picture and picture
// cache; Images and PictureContainer are borrowed and forgotten when freed.
// The colour writers repaint only when the value changes. Painting never
// raises; a background picture without width or height is skipped.

#include "platform/classlib/extctrls.h"
#include "platform/classlib/imglist.h"
#include "ui/controls/kitgradients.h"
#include "ui/controls/kitimage.h"
#include "ui/controls/kitpanelparts.h"
#include "ui/html/htmlpicture.h"
#include "ui/html/htmlrender.h"

#include <functional>
#include <memory>
#include <string>

namespace tess {

using TPanelPaintEvent = std::function<void(TObject* Sender, TCanvas* Canvas, const TRect& Rect)>;

class TCustomKitPanel : public TCustomPanel {
public:
    explicit TCustomKitPanel(TComponent* AOwner);
    ~TCustomKitPanel() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // Color is the class library's (it repaints only on a change).
    TColor GetColorTo() const { return FColorTo; }
    void SetColorTo(TColor Value) { Store(FColorTo, Value); }
    TColor GetColorMirror() const { return FColorMirror; }
    void SetColorMirror(TColor Value) { Store(FColorMirror, Value); }
    TColor GetColorMirrorTo() const { return FColorMirrorTo; }
    void SetColorMirrorTo(TColor Value) { Store(FColorMirrorTo, Value); }
    kitpanel::TGradientDirection GetGradientDirection() const { return FGradientDirection; }
    void SetGradientDirection(kitpanel::TGradientDirection Value) { Store(FGradientDirection, Value); }
    TColor GetBorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value) { Store(FBorderColor, Value); }
    bool GetBorderShadow() const { return FBorderShadow; }
    void SetBorderShadow(bool Value) { Store(FBorderShadow, Value); }
    // The border line's width: the panel's own, children sit inside it.
    int GetBorderWidth() const { return FBorderLine; }
    void SetBorderWidth(int Value);
    kitpanel::TBackGroundPosition GetBackgroundPosition() const { return FBackgroundPosition; }
    void SetBackgroundPosition(kitpanel::TBackGroundPosition Value) { Store(FBackgroundPosition, Value); }
    TKitImage* GetBackground() const { return FBackground.get(); }
    TPanelCaption* GetCaptionBar() const { return FCaption.get(); }
    TPanelStatusBar* GetStatusBar() const { return FStatusBar.get(); }
    // The caption's shade texture: built for the texture shade types on a
    // change of the shade settings or the caption position, and when the
    // panel or caption size no longer matches it; painting only copies it.
    TBitmap* GetCaptionTexture() const { return FCaptionTexture.get(); }
    virtual void BuildCaptionTexture();
    const std::string& GetText() const { return FText; }
    void SetText(const std::string& Value) { Store(FText, Value); }
    kitpanel::TTextVAlignment GetTextVAlign() const { return FTextVAlign; }
    void SetTextVAlign(kitpanel::TTextVAlignment Value) { Store(FTextVAlign, Value); }
    void SetIndent(int Value) { Store(FIndent, Value); }
    void SetTopIndent(int Value) { Store(FTopIndent, Value); }
    void SetEllipsis(bool Value) { Store(FEllipsis, Value); }
    void SetURLColor(TColor Value) { Store(FURLColor, Value); }
    void SetShadowColor(TColor Value) { Store(FShadowColor, Value); }
    void SetShadowOffset(int Value) { Store(FShadowOffset, Value); }
    void SetLineSpacing(int Value) { Store(FLineSpacing, Value); }
    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    void SetPictureContainer(html::TPictureContainer* Value);
    bool GetCollaps() const { return FCollaps; }
    void SetCollaps(bool Value) { Store(FCollaps, Value); }
    bool GetCanSize() const { return FCanSize; }
    void SetCanSize(bool Value) { Store(FCanSize, Value); }
    bool Buffered = true;
    int FullHeight = 0;
    std::string GetVersion() const { return "1.8.1.0"; }

    TPanelPaintEvent OnPaint;

protected:
    void Paint() override;
    void Resize() override;
    void AdjustClientRect(TRect& Rect) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    template <class T>
    void Store(T& Field, const T& Value) {
        if (Field == Value) return;
        Field = Value;
        Invalidate();
    }

private:
    // The steps of Paint, in order, on the drawing canvas.
    void PaintBody(TCanvas* C, TRect& R);
    TRect BodyArea();
    void PaintBackground(TCanvas* C, const TRect& Body);
    void PaintText(TCanvas* C, const TRect& Body);
    void PaintCaptionBar(TCanvas* C);
    void PaintStatusBar(TCanvas* C);
    void PaintSizeGrip(TCanvas* C);
    THTMLRenderOptions RenderOptions(bool WordWrap);
    int BevelInset() const;
    TSize CaptionTextureSize() const;

    TColor FColorTo = clNone, FColorMirror = clNone, FColorMirrorTo = clNone;
    kitpanel::TGradientDirection FGradientDirection = kitpanel::gdVertical;
    TColor FBorderColor = clBlack;
    bool FBorderShadow = false;
    int FBorderLine = 0;
    kitpanel::TBackGroundPosition FBackgroundPosition = kitpanel::TBackGroundPosition::bpTopLeft;
    std::unique_ptr<TKitImage> FBackground;
    std::unique_ptr<TPanelCaption> FCaption;
    std::unique_ptr<TPanelStatusBar> FStatusBar;
    std::unique_ptr<html::THTMLPictureCache> FPictureCache;
    std::unique_ptr<TBitmap> FCaptionTexture;
    std::string FText;
    kitpanel::TTextVAlignment FTextVAlign = kitpanel::TTextVAlignment::tvaTop;
    int FIndent = 0, FTopIndent = 0, FLineSpacing = 0;
    bool FEllipsis = false;
    TColor FURLColor = clBlue, FShadowColor = clGray;
    int FShadowOffset = 2;
    TCustomImageList* FImages = nullptr;                  // borrowed
    html::TPictureContainer* FPictureContainer = nullptr; // borrowed
    bool FCollaps = false;
    bool FCanSize = false;
};

class TKitPanel : public TCustomKitPanel {
public:
    using TCustomKitPanel::TCustomKitPanel;
};

} // namespace tess
