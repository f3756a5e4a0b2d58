#pragma once
// The component pack's panel: a class-library panel with a one- or two-colour
// gradient body, a border line with an optional drop shadow, bevels, a
// background picture, body text in the caption tag language with vertical
// alignment, an optional caption bar (top or left, plain or gradient, close
// and minimise/maximise buttons) and an optional status bar and size grip.
// A caption of the stXPCaption type on a themed panel takes its background
// and buttons from the visual style's window parts.
//
// Beyond painting (kitpanelbehaviour.cpp): collapsing to the caption and
// expanding, with an optional animation that ends quietly when the panel is
// freed meanwhile; the caption's close and minimise/maximise buttons; moving
// by the caption and sizing by the edges; storing its place in an ini file;
// sizing to its text; telling a parent panel group to re-arrange.
//
// The panel owns its caption, status bar, background picture, picture cache,
// Position and AutoSize; Images, PictureContainer and Styler are borrowed and
// forgotten when freed. A panel with FreeOnClose frees itself through a
// posted release once its close click has been handled. The colour writers
// repaint only when the value changes. Painting never raises; a background
// picture without width or height is skipped. Storing the place never raises
// out of the window's destruction: a failed write is kept in
// LastPositionError.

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
#include <vector>

namespace tess {

struct THintInfo;

using TPanelPaintEvent = std::function<void(TObject* Sender, TCanvas* Canvas, const TRect& Rect)>;
using TAnchorClick = std::function<void(TObject* Sender, const std::string& Anchor)>;

class TKitPanelStyler;
class TKitPanelSettings;

class TCustomKitPanel : public TCustomPanel {
public:
    explicit TCustomKitPanel(TComponent* AOwner);
    ~TCustomKitPanel() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    // From another kit panel only (EInvalidCast otherwise): its look, caption,
    // status bar, place settings, behaviour switches, text and size.
    void Assign(TPersistent* Source) override;
    // The caption bar's height and font scale with the panel.
    void ChangeScale(int M, int D) override;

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
    void SetText(const std::string& Value) {
        if (FText == Value) return;
        FText = Value;
        Invalidate();
        DoAutoSize();
    }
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
    html::TPictureContainer* GetPictureContainer() const { return FPictureContainer; }
    void SetPictureContainer(html::TPictureContainer* Value);
    bool GetCollaps() const { return FCollaps; }
    // Collapses to the caption (or expands to FullHeight), animated over
    // CollapsSteps; a request while an animation runs only fires its event.
    void SetCollaps(bool Value);
    bool GetCanSize() const { return FCanSize; }
    void SetCanSize(bool Value) { Store(FCanSize, Value); }
    // Paints through an off-screen bitmap first. A window's own drawing
    // already lands in its top-level back buffer, shown only once the paint
    // ends: there the panel draws straight into it, the same picture without
    // a fresh bitmap per panel and per child asking for the background.
    bool Buffered = true;
    // The expanded height (or width, for a caption at the left).
    int FullHeight = 0;
    std::string GetVersion() const { return "1.8.1.0"; }
    // A visual style is active (on a system recent enough to have them).
    bool IsThemed() const;

    TColor CollapsColor = clGray;
    int CollapsDelay = 20, CollapsSteps = 0;
    bool AutoHideChildren = true, FreeOnClose = false, CanMove = false, ShowMoveCursor = false;
    bool FixedTop = false, FixedLeft = false, FixedHeight = false, FixedWidth = false;
    bool AnchorHint = false, Hover = false;
    TColor HoverColor = clNone, HoverFontColor = clNone;
    TPanelPosition* GetPosition() const { return FPosition.get(); }
    void SetPosition(TPanelPosition* Value) { FPosition->Assign(Value); }
    TAutoSize* GetAutoSize() const { return FAutoSize.get(); }
    // Ignores nil and assignments while loading.
    void SetAutoSize(TAutoSize* Value);
    TKitPanelStyler* GetStyler() const { return FStyler; }
    void SetStyler(TKitPanelStyler* Value);
    void ApplySettings(TKitPanelSettings* Settings);

    void SavePosition();
    void LoadPosition();
    void DoAutoSize();
    // False hides every child, remembering those hidden already; true shows
    // the others again.
    void ShowChildren(bool Show);
    void NotifyGroup();
    virtual void StateChanged();
    // The href of the anchor under a client point, or empty.
    std::string GetAnchorAt(int X, int Y, TRect& HotRect);
    std::string LastPositionError;

    TNotifyEvent OnMinimize, OnMaximize, OnEndCollapsExpand, OnClose, OnCaptionClick, OnCaptionDBlClick;
    TNotifyEvent OnMouseEnter, OnMouseLeave, OnEndMoveSize;
    TAnchorClick OnAnchorClick, OnAnchorEnter, OnAnchorExit;
    // May change the anchor text the hint shows.
    std::function<void(TObject* Sender, std::string& Anchor)> OnAnchorHint;
    // Opens an anchor that is an address ("://" or "mailto:"); the user's program by default.
    std::function<void(const std::string& Url)> OpenAnchor;
    TPanelPaintEvent OnPaint;

protected:
    void Paint() override;
    void Resize() override;
    void AdjustClientRect(TRect& Rect) override;
    // Aligned children leave the caption bar and the status bar free.
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void WndProc(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Loaded() override;
    void BeforeDestruction() override;
    // ---- Streaming (kitpanelstreaming.cpp): stores "FullHeight" beside the published values.
    void DefineProperties(TFiler* Filer) override;
    // ---- end of streaming
    // The caption button's side: 12, the width of the pictures that replace
    // it, or 16 for the visual style's buttons.
    int CaptionButtonSize(bool MinGlyphRule) const;
    // The caption's background and buttons come from the visual style.
    bool ThemedCaption() const;
    TRect CaptionButtonRect(const TRect& Client, int Size) const;
    template <class T>
    void Store(T& Field, const T& Value) {
        if (Field == Value) return;
        Field = Value;
        Invalidate();
    }

private:
    void BarsChanged();
    // The steps of Paint, in order, on the drawing canvas.
    void PaintBody(TCanvas* C, TRect& R);
    TRect BodyArea();
    void PaintBackground(TCanvas* C, const TRect& Body);
    void PaintText(TCanvas* C, const TRect& Body);
    void PaintCaptionBar(TCanvas* C);
    void PaintStatusBar(TCanvas* C);
    void PaintSizeGrip(TCanvas* C);
    THTMLRenderOptions RenderOptions(bool WordWrap, int HoverIndex = -1);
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
    bool FThemeSystem = false; // the system's version allows visual styles

    // Behaviour state.
    void AnimateCollaps(bool Value);
    bool CollapsAnimationStep(int Delta, bool Top);
    int WMNCHitTest(TMessage& Message);
    void WMSizing(TMessage& Message);
    void WMMoving(TMessage& Message);
    void WMSetCursor(TMessage& Message);
    void WMLButtonDblClk(TMessage& Message);
    void CaptionButtonHover(int X, int Y);
    void AnchorHover(int X, int Y);
    void EnterAnchor(const std::string& Anchor, const TRect& Hot);
    void ExitAnchor();
    void AnchorsMouseLeave();
    void CMHintShow(THintInfo& Info);
    // Repaints an anchor's place, only when anchors change look under the mouse.
    void InvalidateHot(const TRect& R, int Grow = 0);
    void SavePositionQuietly();
    std::unique_ptr<TPanelPosition> FPosition;
    std::unique_ptr<TAutoSize> FAutoSize;
    TKitPanelStyler* FStyler = nullptr; // borrowed
    bool FCollapsing = false, FMoving = false, FAutoSizing = false;
    bool FCloseHover = false, FMinMaxHover = false;
    // The anchor under the mouse: 1-based numbers from the hit test, -1 for none.
    std::string FLastAnchor;
    int FBodyHot = -1, FPrevBodyHot = -1, FCaptionHot = -1;
    TRect FBodyHotRect{}, FCaptionHotRect{};
    TColor FRestoreColor = clBtnFace;
    TCursor FRestoreCursor = crDefault;
    TPoint FSizeMoveOrigin{};
    TSize FSizeMoveSize{};
    std::vector<TControl*> FHiddenChildren;
    // Cleared by the destructor; the animation holds a copy to learn whether
    // the panel outlived the messages it processed.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class TKitPanel : public TCustomKitPanel {
public:
    using TCustomKitPanel::TCustomKitPanel;
};

} // namespace tess
