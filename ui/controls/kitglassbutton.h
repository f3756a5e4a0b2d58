#pragma once
// The glass push button: a translucent plate (outer border, half-transparent
// body, glow while pressed or latched, shine over the upper half, optional
// background symbol, inner border) painted over the parent's background, with
// the focus outline and the caption on top. Behaviour: hover (enter/leave
// events, a slow hover timer as the safety net for a missed leave), press
// tracking, button groups with AllowAllUp, check style, space/Enter/
// accelerator clicks. Painting builds and frees its GDI+ objects each time
// and never raises.

#include "platform/classlib/actions.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/timer.h"
#include "ui/controls/gdippicture.h"
#include "ui/controls/gdipwrappers.h"
#include "ui/controls/shortcuthint.h"

#include <memory>
#include <string>

namespace tess::kitglass {

enum class TButtonShape { btsRectangle, btsCurvedRectangle };
enum class TButtonDirection { bdLeft, bdRight };
enum class TButtonLayout {
    blGlyphLeft,
    blGlyphLeftAdjusted,
    blGlyphTop,
    blGlyphTopAdjusted,
    blGlyphRight,
    blGlyphRightAdjusted,
    blGlyphBottom,
    blGlyphBottomAdjusted
};
enum class TAntiAlias { aaNone, aaClearType, aaAntiAlias };
enum class TGlassState { gsUp, gsDisabled, gsPressed, gsDown };
enum class TKitToolButtonStyle { tasButton, tasCheck };
enum class TShortCutHintPos { shpLeft, shpTop, shpRight, shpBottom, shpCenter };
enum class TBackGroundSymbol {
    bsNone,
    bsArrowLeft,
    bsArrowRight,
    bsArrowUp,
    bsArrowDown,
    bsPlay,
    bsPause,
    bsStop,
    bsFastForward,
    bsForward,
    bsBackward,
    bsFastBackward,
    bsSpeaker,
    bsNoSpeaker,
    bsRecord
};

// The hover timer's period: leaving is reported by a message, so the timer
// only catches a missed leave and need not wake the program every millisecond.
constexpr unsigned GlassHoverInterval = 40;

// Shape builders; each returns a new closed path.
std::unique_ptr<TGPGraphicsPath> CreateRoundRectPath(const TRect& R, int Radius);
std::unique_ptr<TGPGraphicsPath> CreateCurvedRectPath(const TRect& R, TButtonDirection Direction);
std::unique_ptr<TGPGraphicsPath> CreateTopRoundRectPath(const TRect& R, int Radius);
std::unique_ptr<TGPGraphicsPath> CreateHalfCurvedRectPath(const TRect& R, TButtonDirection Direction);
// The glow ellipse's bounds for a rectangle read as left, top, right, bottom.
TGPRectF GlowEllipseRect(const TRect& LTRB);
// The caption as drawn: "\n" (either case) becomes a line break.
std::string GlassCaptionText(const std::string& Caption);
// Draws a background symbol in Color over a frame of W x H.
void DrawBackGroundSymbol(TGPGraphics& G, TBackGroundSymbol Symbol, ARGB Color, int W, int H);

// Where the last paint put the caption and the picture.
struct TGlassContentLayout {
    bool ThroughGDIP = false; // the caption went through GDI+, not GDI
    TGPRectF Text{};          // the text rectangle
    TGPRectF Measured{};      // the measured text box
    TPoint Picture{};         // the picture's top-left corner
    TSize PictureSize{};      // with the spacing to the caption
};

class TKitGlassButton;

// Links a glass button to an action: besides caption, enabled, hint and
// visible, the button's Down follows the action's Checked and its GroupIndex
// the action's, each while the two are in step.
class TKitGlassButtonActionLink : public TControlActionLink {
public:
    explicit TKitGlassButtonActionLink(TKitGlassButton* AClient);

protected:
    bool IsCheckedLinked() const override;
    bool IsGroupIndexLinked() const override;
    void SetChecked(bool Value) override;
    void SetGroupIndex(int Value) override;

    TKitGlassButton* FButton;
};

class TKitGlassButton : public TCustomControl {
public:
    explicit TKitGlassButton(TComponent* AOwner);
    ~TKitGlassButton() override;
    void WndProc(TMessage& Message) override;

    // Paints the whole button onto Canvas (its own or a bitmap's).
    virtual void DrawButton(TCanvas* Canvas);

    // Pictures are copied in. Picture and PictureDisabled repaint on a change.
    TGDIPPicture* GetPicture() const { return FPicture.get(); }
    void SetPicture(TGDIPPicture* Value) { FPicture->Assign(Value); }
    TGDIPPicture* GetPictureDown() const { return FPictureDown.get(); }
    void SetPictureDown(TGDIPPicture* Value) { FPictureDown->Assign(Value); }
    TGDIPPicture* GetPictureDisabled() const { return FPictureDisabled.get(); }
    void SetPictureDisabled(TGDIPPicture* Value) { FPictureDisabled->Assign(Value); }
    // The picture a paint shows now: disabled, down or the plain one.
    TGDIPPicture* CurrentPicture();
    // The caption goes through GDI+ when smoothed, in a scalable font the
    // screen's font list holds; else through GDI.
    bool CaptionThroughGDIP(TCanvas* Canvas);
    const TGlassContentLayout& GetContentLayout() const { return FContent; }

    TColor BackColor = clBlack;
    TColor GlowColor = 0xFFBD8D;
    TColor ShineColor = clWhite;
    TColor InnerBorderColor = clBlack;
    TColor OuterBorderColor = clWhite;
    TColor BackGroundSymbolColor = clWhite;
    TColor ForeColor = clWhite; // stored; the caption takes Font.Color
    TBackGroundSymbol BackGroundSymbol = TBackGroundSymbol::bsNone;
    TButtonShape ButtonShape = TButtonShape::btsRectangle;
    TButtonDirection ButtonDirection = TButtonDirection::bdRight;
    TButtonLayout Layout = TButtonLayout::blGlyphLeft;
    TAntiAlias AntiAlias = TAntiAlias::aaClearType;
    bool ShowCaption = true;
    bool ShowFocusRect = false;
    bool ForceTransparent = false;
    bool AllowAllUp = false;
    TKitToolButtonStyle Style = TKitToolButtonStyle::tasButton;
    std::string ShortCutHint;
    TShortCutHintPos ShortCutHintPos = TShortCutHintPos::shpTop;
    TNotifyEvent OnMouseEnter, OnMouseLeave;

    int GetCornerRadius() const { return FCornerRadius; }
    void SetCornerRadius(int Value);
    bool GetDown() const { return FDown; }
    void SetDown(bool Value);
    int GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    std::string GetVersion() const { return "1.2.3.0"; }

    // The action the button shows; a click without OnClick runs it.
    TBasicAction* GetAction() const;
    void SetAction(TBasicAction* Value);
    TKitGlassButtonActionLink* GetActionLink() const { return FActionLink.get(); }
    void Click() override;

    TGlassState GetState() const { return FState; }
    bool GetHot() const { return FHot; }
    bool GetMouseDown() const { return FMouseDown; }
    bool IsFocusedFlag() const { return FFocused; }
    // Whether the glow shows in the next paint.
    bool GlowShown() const;
    // The focus outline shows while the button's window holds the focus.
    bool FocusOutlineShown();
    TTimer* GetHoverTimer() const { return FHoverTimer.get(); }
    TKitHintInfo* GetOfficeHint() const { return FOfficeHint.get(); }
    void SetOfficeHint(TKitHintInfo* Value) { FOfficeHint->Assign(Value); }
    // The shortcut hint beside the button (needs a parent); hiding frees it.
    void ShowShortCutHint();
    void HideShortCutHint();
    TShortCutHintWindow* GetShortCutHintWindow() const { return FShortCutHintWindow.get(); }

protected:
    void Paint() override;
    void Loaded() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void KeyPress(char& Key) override;
    void DoExit() override;
    void DoEnter() override;
    void DrawGlass(TGPGraphics& G);
    void DrawButtonContent(TCanvas* Canvas, bool Focus);
    // The other glass buttons of the parent that overlap this one, drawn over it.
    void DrawOverlappingButtons(TCanvas* Canvas);
    void NotifyGroup();
    void UpdateHotState();
    void HoverTimer();
    void LeftButtonUp(int X, int Y);
    bool Inside(int X, int Y) const;
    // The action's properties reach the button: with CheckDefaults (while
    // loading) only where the button still has its default.
    virtual void ActionChange(TObject* Sender, bool CheckDefaults);

private:
    int FCornerRadius = 4;
    bool FDown = false;
    bool FLoadedDown = false;
    int FGroupIndex = 0;
    TGlassState FState = TGlassState::gsUp;
    bool FMouseDown = false;
    bool FHot = false;
    bool FTracking = false;
    bool FFocused = false;
    TGlassContentLayout FContent;
    std::unique_ptr<TGDIPPicture> FPicture, FPictureDown, FPictureDisabled;
    std::unique_ptr<TTimer> FHoverTimer;
    std::unique_ptr<TKitHintInfo> FOfficeHint;
    std::unique_ptr<TShortCutHintWindow> FShortCutHintWindow;
    std::unique_ptr<TKitGlassButtonActionLink> FActionLink;
    // Down changed: a linked custom action's Checked follows.
    void DownChanged();
};

} // namespace tess::kitglass
