#pragma once
// A label whose text is written in the caption tag language: a solid, stepped
// gradient or thin-line background, bevels and a border, vertical alignment,
// sizing to the text, and anchors that react to the mouse (hand cursor, hover
// colours, enter/exit/click events, hints with the link). An anchor holding
// "://" or "mailto:" opens with the user's program (its address passed as one
// argument, never through a shell); any other anchor fires OnAnchorClick.
//
// The label owns its text list, its picture cache and its image-list change
// link; Images and PictureContainer are borrowed and forgotten when freed.
// Painting never raises. The unit's enumerations share names with other
// units', so they live in `tess::htmllabel`.

#include "platform/classlib/extctrls.h"
#include "platform/classlib/imglist.h"
#include "platform/classlib/stdctrls.h"
#include "platform/sys/lists.h"
#include "ui/html/htmlpicture.h"
#include "ui/html/htmlrender.h"

#include <functional>
#include <memory>
#include <string>

namespace tess::htmllabel {

enum class TAutoSizeType { asVertical, asHorizontal, asBoth };
enum class TGradientType { gtFullHorizontal, gtFullVertical, gtBottomLine, gtCenterLine, gtTopLine };
enum class TVAlignment { tvaTop, tvaCenter, tvaBottom };
enum class TBorderStyle { bsNone, bsSingle };
using TBevelCut = TPanelBevel;

using TAnchorClick = std::function<void(TObject* Sender, const std::string& Anchor)>;
using TAnchorHintEvent = std::function<void(TObject* Sender, std::string& Anchor)>;

// Opens a web or mail address; the label's default starts the user's program.
using TURLOpener = std::function<void(const std::string& Address)>;

class THTMLTextLabel : public TCustomLabel {
public:
    explicit THTMLTextLabel(TComponent* AOwner);
    ~THTMLTextLabel() override;
    void WndProc(TMessage& Message) override;

    // The text: lines are joined without separators for drawing; assigning
    // drops every CR and LF. Any change empties the picture cache and repaints.
    TStringList* GetHTMLText() const { return FHTMLText.get(); }
    void SetHTMLText(TStrings* Value);
    void SetHTMLText(const std::string& Value);
    std::string JoinedHTMLText() const;

    bool GetAutoSizing() const { return FAutoSizing; }
    void SetAutoSizing(bool Value);
    TAutoSizeType GetAutoSizeType() const { return FAutoSizeType; }
    void SetAutoSizeType(TAutoSizeType Value);
    TCustomImageList* GetImages() const { return FImages; }
    virtual void SetImages(TCustomImageList* Value);
    html::TPictureContainer* GetPictureContainer() const { return FPictureContainer; }
    void SetPictureContainer(html::TPictureContainer* Value);
    html::THTMLPictureCache* GetPictureCache() const { return FPictureCache.get(); }

    TColor GetURLColor() const { return FURLColor; }
    void SetURLColor(TColor Value);
    TVAlignment GetVAlignment() const { return FVAlignment; }
    void SetVAlignment(TVAlignment Value);
    bool GetEllipsis() const { return FEllipsis; }
    void SetEllipsis(bool Value);
    // Writers that store and repaint.
    void SetBevelInner(TBevelCut Value) { FBevelInner = Value, Invalidate(); }
    void SetBevelOuter(TBevelCut Value) { FBevelOuter = Value, Invalidate(); }
    void SetBevelWidth(int Value) { FBevelWidth = Value, Invalidate(); }
    void SetBorderWidth(int Value) { FBorderWidth = Value, Invalidate(); }
    void SetBorderStyle(TBorderStyle Value) { FBorderStyle = Value, Invalidate(); }
    void SetBorderColor(TColor Value) { FBorderColor = Value, Invalidate(); }
    void SetShadowOffset(int Value) { FShadowOffset = Value, Invalidate(); }
    void SetShadowColor(TColor Value) { FShadowColor = Value, Invalidate(); }
    void SetHover(bool Value) { FHover = Value, Invalidate(); }
    void SetHoverColor(TColor Value) { FHoverColor = Value, Invalidate(); }
    void SetHoverFontColor(TColor Value) { FHoverFontColor = Value, Invalidate(); }
    void SetColorTo(TColor Value) { FColorTo = Value, Invalidate(); }
    void SetGradientType(TGradientType Value) { FGradientType = Value, Invalidate(); }
    void SetLineWidth(int Value) { FLineWidth = Value, Invalidate(); }
    TBevelCut GetBevelInner() const { return FBevelInner; }
    TBevelCut GetBevelOuter() const { return FBevelOuter; }
    int GetBevelWidth() const { return FBevelWidth; }
    int GetBorderWidth() const { return FBorderWidth; }
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    TColor GetBorderColor() const { return FBorderColor; }
    int GetShadowOffset() const { return FShadowOffset; }
    TColor GetShadowColor() const { return FShadowColor; }
    bool GetHover() const { return FHover; }
    TColor GetHoverColor() const { return FHoverColor; }
    TColor GetHoverFontColor() const { return FHoverFontColor; }
    TColor GetColorTo() const { return FColorTo; }
    TGradientType GetGradientType() const { return FGradientType; }
    int GetLineWidth() const { return FLineWidth; }

    bool AnchorHint = false;
    bool HintShowFull = false;
    bool HTMLHint = false;

    uint32_t GetVersionNumber() const { return 0x01070506; }
    std::string GetVersion() const { return "1.7.5.6"; }
    void SetVersion(const std::string&) {}

    // The anchor at a point of the label and its rectangle ((-1,-1,-1,-1) for none).
    std::string AnchorAt(int X, int Y, TRect& AnchorRect);
    int GetHoveredAnchor() const { return FHoverAnchor; }

    TAnchorClick OnAnchorClick, OnAnchorEnter, OnAnchorExit;
    TAnchorHintEvent OnAnchorHint;
    // How web and mail anchors are opened (the user's program by default).
    TURLOpener URLOpener;

protected:
    void Paint() override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    virtual void HTMLChanged();
    bool RenderHTML(TCanvas* Canvas, TRect R, THTMLRenderOptions Options, THTMLRenderOutput& Output);

private:
    THTMLRenderOptions Options(int MouseX, int MouseY, int HoverIndex, bool HitTest) const;
    void HintShow(THintInfo& Info);
    void MouseLeave();
    void RepaintRect(const TRect& R);
    void TextChanged(TObject* Sender);

    std::string FLastAnchor;
    bool FAutoSizing = false;
    TAutoSizeType FAutoSizeType = TAutoSizeType::asVertical;
    std::unique_ptr<TStringList> FHTMLText;
    TCustomImageList* FImages = nullptr;
    std::unique_ptr<html::THTMLPictureCache> FPictureCache;
    TColor FURLColor = clBlue;
    TBevelCut FBevelInner = TBevelCut::bvNone, FBevelOuter = TBevelCut::bvNone;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    TBorderStyle FBorderStyle = TBorderStyle::bsNone;
    int FShadowOffset = 2;
    TColor FShadowColor = clGray;
    bool FHover = false;
    int FHoverAnchor = -1, FPrevHoverAnchor = -1;
    TColor FHoverColor = clNone, FHoverFontColor = clNone;
    TVAlignment FVAlignment = TVAlignment::tvaTop;
    bool FEllipsis = false;
    TRect FHoverRect{-1, -1, -1, -1};
    html::TPictureContainer* FPictureContainer = nullptr;
    std::unique_ptr<TChangeLink> FImageChangeLink;
    TColor FColorTo = clNone;
    TColor FBorderColor = clBlack;
    int FLineWidth = 0;
    TGradientType FGradientType = TGradientType::gtFullHorizontal;
    TBitmap FMeasureBitmap; // a canvas for the anchor test outside painting
};

} // namespace tess::htmllabel
