#pragma once
// What the office check box and radio button share: the caption in the tag
// language (its own picture cache; Images and PictureContainer borrowed),
// drawn over the parent's background beside the glyph; anchors that open
// (web and mail addresses, through URLOpener) or fire events; the hot and
// pressed looks; Enter acting as Tab; the focus flag. The glyph and what a
// click does belong to the two controls. Painting never raises.

#include "platform/classlib/controls.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/imglist.h"
#include "ui/controls/kitofficeglyphs.h"
#include "ui/html/htmlpicture.h"

#include <functional>
#include <memory>
#include <string>

namespace tess::kitoffice {

using TAnchorClick = std::function<void(TObject* Sender, const std::string& Anchor)>;
using TURLOpener = std::function<void(const std::string& Address)>;

class TKitOfficeButton : public TCustomControl {
public:
    TKitOfficeButton(TComponent* AOwner, TGlyphKind Kind);
    ~TKitOfficeButton() override;
    void WndProc(TMessage& Message) override;

    // The caption is the window text and the tag-language source.
    void SetText(const std::string& Value) override;
    TLeftRight GetAlignment() const { return FAlignment; }
    void SetAlignment(TLeftRight Value) { Store(FAlignment, Value); }
    TButtonVertAlign GetButtonVertAlign() const { return FButtonVertAlign; }
    void SetButtonVertAlign(TButtonVertAlign Value) { Store(FButtonVertAlign, Value); }
    bool GetEllipsis() const { return FEllipsis; }
    void SetEllipsis(bool Value) { Store(FEllipsis, Value); }
    TColor GetURLColor() const { return FURLColor; }
    void SetURLColor(TColor Value) { Store(FURLColor, Value); }
    TColor GetShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor Value) { Store(FShadowColor, Value); }
    int GetShadowOffset() const { return FShadowOffset; }
    void SetShadowOffset(int Value) { Store(FShadowOffset, Value); }
    TColor GetDisabledFontColor() const { return FDisabledFontColor; }
    void SetDisabledFontColor(TColor Value) { FDisabledFontColor = Value; }
    // Asks for the visual-style glyph; IsThemedLook says whether the system allows it.
    bool GetThemed() const { return FThemed; }
    void SetThemed(bool Value) { Store(FThemed, Value); }
    // Themed set, the system XP or later with an active visual style, and common
    // controls above version 5.
    bool IsThemedLook() const;
    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    html::TPictureContainer* GetPictureContainer() const { return FPictureContainer; }
    void SetPictureContainer(html::TPictureContainer* Value);
    // The pressed look; no repaint of its own.
    bool GetDown() const { return FDown; }
    void SetDown(bool Value) { FDown = Value; }
    bool GetHot() const { return FHot; }
    bool ReturnIsTab = false;
    // Whether the parent's background is painted under the control.
    bool PaintParent = true;
    std::string GetVersion() const { return "1.2.1.0"; }

    TAnchorClick OnAnchorClick, OnAnchorEnter, OnAnchorExit;
    TURLOpener URLOpener;

    // The anchor under a client point of the caption, or empty.
    std::string AnchorAt(int X, int Y);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Loaded() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void DoEnter() override;
    void DoExit() override;
    // Handles an anchor under a press: true when there was one.
    bool PressAnchor(int X, int Y);
    // Repaints the glyph column of Width pixels on the glyph's side.
    void InvalidateGlyph(int Width);
    virtual TGlyphState GlyphState() const = 0;
    // Caption inset from the glyph side: 16 for the check box, 18 for the radio button.
    virtual int CaptionInset() const = 0;
    // The caption's area and its measured extent.
    TRect CaptionRect();
    THTMLRenderOutput RenderCaption(const TRect& R, bool HitTest, int MouseX, int MouseY, TColor URLColor,
                                    bool MeasureOnly = false);
    void PaintBackgroundAndGlyph();
    // The glyph sits right for taRightJustify and for right-to-left alignment.
    bool RightAligned() const { return FAlignment == TLeftRight::taRightJustify || UseRightToLeftAlignment(); }
    // The glyph through the visual style; false when its theme data cannot be opened.
    bool DrawThemedGlyph(TCanvas* C);
    template <class T>
    void Store(T& Field, T Value) {
        if (Field == Value) return;
        Field = Value;
        Invalidate();
    }

    TGlyphKind FKind;
    bool FDown = false;
    bool FFocused = false;
    bool FHot = false;
    bool FPressed = false;
    bool FClicking = false;
    TLeftRight FAlignment = TLeftRight::taLeftJustify;
    TButtonVertAlign FButtonVertAlign = TButtonVertAlign::tlTop;
    bool FEllipsis = false;
    TColor FURLColor = clBlue;
    TColor FShadowColor = 0x808080;
    int FShadowOffset = 1;
    TColor FDisabledFontColor = 0x808080;
    bool FThemed = false;
    TCustomImageList* FImages = nullptr;                  // borrowed
    html::TPictureContainer* FPictureContainer = nullptr; // borrowed
    std::unique_ptr<html::THTMLPictureCache> FPictureCache;
    std::string FHoverAnchor;
    TCursor FSavedCursor = crDefault;
};

} // namespace tess::kitoffice
