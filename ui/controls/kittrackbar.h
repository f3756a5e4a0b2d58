#pragma once
// The pack's owner-drawn track bar: an integer Position kept inside Min..Max,
// a thumb on a slider with tick marks, optional step buttons and a value label,
// driven by mouse (drag, page clicks that repeat on a timer, step buttons),
// keys and wheel. Every effective change stores Position and then fires
// OnChange once; an unchanged or clamped-equal value fires nothing.
//
// Positions map to thumb pixels over the track length less the thumb width;
// a drag maps the pointer back over the track length less half the thumb, so
// toward the top of the range the value lags the thumb's centre a little
// (hosts rely on the values a drag gives). A range with Max <= Min holds
// Position at Min and the bar is inert: nothing divides by the range, input
// changes nothing, no ticks are drawn.
//
// The layout rectangles are recomputed from the properties on every use, and
// painting and hit-testing share them.

#include "platform/classlib/controls.h"
#include "platform/classlib/imglist.h"
#include "ui/controls/kittrackbarparts.h"
#include "ui/controls/packstyle.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TTimer;
class THintWindow;

namespace kittrackbar {

using TDrawTickEvent =
    std::function<void(TObject* Sender, TCanvas* Canvas, TPoint Location, int Position, TTickMark TickPos, int& Length,
                       TColor& Color, TColor& TextColor, std::string& Text, bool& DefaultDraw)>;
using TGetTrackHintEvent = std::function<void(TObject* Sender, int Position, std::string& HintStr)>;

class TCustomTrackBar : public TCustomControl, public IPackStyle {
public:
    explicit TCustomTrackBar(TComponent* AOwner);
    ~TCustomTrackBar() override;

    int GetPosition() const { return FPosition; }
    // Clamps; fires OnChange once when the stored value changes.
    virtual void SetPosition(int Value);
    // Home and End go to these; a descendant may narrow the keys' range.
    virtual int GetMin() const { return FMin; }
    void SetMin(int Value);
    virtual int GetMax() const { return FMax; }
    void SetMax(int Value);
    TTrackBarOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TTrackBarOrientation Value);
    int PageSize = 1;
    bool ShowFocus = false;
    bool TrackHint = false;

    TColor GetColorTo() const { return FColorTo; }
    void SetColorTo(TColor Value);
    TColor GetBorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    TColor ColorDisabled = clNone, ColorDisabledTo = clNone, BorderColorDisabled = clNone;
    TGradientDirection GetDirection() const { return FDirection; }
    void SetDirection(TGradientDirection Value);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // Drawn at the top-left instead of the colours (stretched over the whole
    // bar with BackGroundStretched); BackGroundDisabled while disabled.
    TGDIPPicture* GetBackGround() const { return FBackGround.get(); }
    TGDIPPicture* GetBackGroundDisabled() const { return FBackGroundDisabled.get(); }
    bool GetBackGroundStretched() const { return FBackGroundStretched; }
    void SetBackGroundStretched(bool Value);

    TTrackBarThumb* GetThumb() const { return FThumb.get(); }
    TTrackBarSlider* GetSlider() const;
    TTrackBarTick* GetTickMark() const { return FTickMark.get(); }
    TTrackBarButtons* GetButtons() const { return FButtons.get(); }
    TTrackBarLabel* GetTrackLabel() const { return FTrackLabel.get(); }
    // Rating mode: with both pictures set, Min+1..Max show as a row of them.
    TGDIPPicture* GetRateActive() const { return FRateActive.get(); }
    TGDIPPicture* GetRateInActive() const { return FRateInActive.get(); }
    bool IsRating() const { return !FRateActive->GetEmpty() && !FRateInActive->GetEmpty(); }
    // The picture of a value in rating mode; (-1, -1, -1, -1) when it has none.
    TRect GetRatingItemRect(int Value);
    // The value whose picture holds (X, Y); -1 when none does.
    int RatingHitTest(int X, int Y);

    // The seam that paints behind a transparent bar; not owned, may be null.

    // Style presets 0..9 (others as 8).
    void ApplyStyle(int Style) override;
    std::string GetVersion() const { return "1.3.0.0"; }

    // Layout (client coordinates); (-1, -1, -1, -1) for a part that is not there.
    TRect GetContentRect();
    TRect GetMinButtonRect();
    TRect GetMaxButtonRect();
    TRect GetTrackRect();
    TRect GetTopTickRect();
    TRect GetSliderRect();
    TRect GetBottomTickRect();
    TRect GetThumbRect();
    TRect GetLabelRect();
    // The label's text: TrackLabel.Format with the position.
    virtual std::string GetLabelText();
    // The value a drag to (X, Y) sets.
    int ValueAt(int X, int Y);
    bool IsInert() const { return FMax <= FMin; }

    bool IsThumbDragging() const { return FThumbDragging; }
    bool IsMinButtonDown() const { return FMinButtonDown; }
    bool IsMaxButtonDown() const { return FMaxButtonDown; }

    TNotifyEvent OnChange;
    TGetTrackHintEvent OnGetTrackHint;
    // Each tick before it is drawn: may change its length, colours and text, or skip it.
    TDrawTickEvent OnDrawTick;
    // Pictures drawn instead of the tick lines: image i for value i, image 0
    // past the list's end. Not owned; forgotten when the list is freed.
    TCustomImageList* GetTickImages() const { return FTickImages; }
    void SetTickImages(TCustomImageList* Value);

    void WndProc(TMessage& Message) override;

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Paint() override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DoEnter() override;
    void DoExit() override;
    virtual void DoChange();
    virtual bool CanPageClick() { return true; }
    virtual bool CanDragThumb() { return true; }
    // The slider object; a descendant may make one of its own kind.
    virtual std::unique_ptr<TTrackBarSlider> CreateSlider();
    // Whether a dragged-to value may become the position.
    virtual bool IsValidPosition(int Value);
    virtual void StepDown();
    virtual void StepUp();
    virtual void PageClick();
    virtual void RepeatTimerTick(TObject* Sender);
    // The groove, and the thumb at GetThumbRect in its current state.
    virtual void DrawSlider(TCanvas* C);
    virtual void DrawThumb(TCanvas* C);

private:
    TCustomImageList* FTickImages = nullptr;
    void PartChanged(TObject* Sender);
    void StartRepeatTimer();
    bool KeepsDirection(int Direction);
    void InvalidateRect(const TRect& R);
    void InvalidateLabel();
    void UpdateTickTextHeight();
    bool Horizontal() const { return FOrientation == trHorizontal; }
    // Painting steps.
    void DrawBackground(TCanvas* C);
    void DrawLabel(TCanvas* C);
    void DrawTicks(TCanvas* C);
    void DrawGripLine(TCanvas* C, const TRect& R, int Shorten);
    void DrawRoundedThumb(TCanvas* C, const TRect& R, TColor Border, TColor C1, TColor C2, TColor M1, TColor M2);
    void DrawButtons(TCanvas* C);
    void DrawButton(TCanvas* C, const TRect& R, bool Down, bool Hot, bool Plus);
    void DrawRating(TCanvas* C);
    TSize RatingItemSize();

    std::unique_ptr<TTrackBarThumb> FThumb;
    mutable std::unique_ptr<TTrackBarSlider> FSlider; // see GetSlider
    std::unique_ptr<TTrackBarTick> FTickMark;
    std::unique_ptr<TTrackBarButtons> FButtons;
    std::unique_ptr<TTrackBarLabel> FTrackLabel;
    std::unique_ptr<TGDIPPicture> FRateActive, FRateInActive;
    std::unique_ptr<TGDIPPicture> FBackGround, FBackGroundDisabled;
    bool FBackGroundStretched = false;
    int FMax = 10, FMin = 0, FPosition = 0;
    TTrackBarOrientation FOrientation = trHorizontal;
    bool FThumbDragging = false;
    TColor FColorTo = clNone, FBorderColor = clNone;
    TGradientDirection FDirection = gdHorizontal;
    bool FTransparent = true;
    int FContentMargin = 2, FTickTextMargin = 2, FFrameWidth = 1;
    bool FThumbHot = false, FThumbDown = false;
    bool FMinButtonHot = false, FMinButtonDown = false, FMaxButtonHot = false, FMaxButtonDown = false;
    bool FPageClickPending = false;
    TPoint FClickPoint{};
    int FPageDirection = 0; // of the page moves of the current press
    int FTickTextHeight = 0;
    TTimer* FRepeatTimer = nullptr; // owned as a component
    int FLastHintPosition = -1;
    THintWindow* FHintWindow = nullptr; // owned as a component
    bool FHintShowing = false;
};

class TKitTrackBar : public TCustomTrackBar {
public:
    using TCustomTrackBar::TCustomTrackBar;
};

// Stepped two-colour gradient: Steps bands (0 counts as 1), columns when
// Horizontal, rows otherwise; the last band is one step short of Color2.
void DrawStepGradient(TCanvas* Canvas, TColor Color1, TColor Color2, bool Horizontal, const TRect& R, int Steps);
void DrawGradient(TCanvas* Canvas, TColor Color1, TColor Color2, TGradientDirection Direction, const TRect& R,
                  int Steps);
// The five-point and triangle thumb outlines in Box, pointing by the tick side.
std::vector<TPoint> CornerShapeOutline(TThumbShape Shape, TTickMark Ticks, bool Horizontal, const TRect& Box);
// A groove outline: with Sunken, the dark rectangle inside the left and top
// edges and 2 pixels in from the right and bottom, then the light one 1 pixel
// in from every edge; without, the colours change places.
void Draw3DFrame(TCanvas* Canvas, const TRect& R, bool Sunken, TColor Light, TColor Dark);
// Percent >= 100 gives Color1, <= 0 Color2, else the channel-wise mix.
TColor BlendColor(TColor Color1, TColor Color2, int Percent);

} // namespace kittrackbar
} // namespace tess
