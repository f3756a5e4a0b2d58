#pragma once
// Standard controls: the push button (default and cancel buttons with modal
// results), the label, the check box, the radio button, the group box and the
// scroll bar. All of them paint themselves in the classic 3-D look.

#include "platform/classlib/forms.h"

#include <algorithm>
#include <functional>

namespace tess {

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TTextLayout { tlTop, tlCenter, tlBottom };
enum class TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };

// Whether Str marks the character of virtual key VK as its accelerator ("&x").
bool IsAccel(WORD VK, const std::string& Str);

class TButton : public TCustomControl {
public:
    explicit TButton(TComponent* AOwner);
    void Click() override;
    TModalResult ModalResult = mrNone;
    bool GetDefault() const { return FDefault; }
    void SetDefault(bool Value);
    bool Cancel = false;
    void WndProc(TMessage& Message) override;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Paint() override;

private:
    bool FDefault = false;
    bool FPressed = false;
};

// Text painted on its parent. With AutoSize the label takes the size of its
// text (the width of the widest line, unless WordWrap keeps the width).
class TCustomLabel : public TGraphicControl {
public:
    explicit TCustomLabel(TComponent* AOwner);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    // Transparent: the parent shows through around the text.
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // "&" marks the next character as an accelerator ("&&" is a plain "&").
    bool GetShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    // Where text that does not fit is cut with "..." (single lines, no AutoSize).
    TEllipsisPosition GetEllipsisPosition() const { return FEllipsisPosition; }
    void SetEllipsisPosition(TEllipsisPosition Value);
    // Vertical place of the text in the label.
    TTextLayout GetLayout() const { return FLayout; }
    void SetLayout(TTextLayout Value);
    // The control the label's accelerator focuses.
    TWinControl* GetFocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* Value);
    void SetText(const std::string& Value) override;
    void WndProc(TMessage& Message) override;

protected:
    void Paint() override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    UINT TextFormat() const;

private:
    void AdjustBounds();
    TAlignment FAlignment = TAlignment::taLeftJustify;
    bool FAutoSize = true;
    bool FWordWrap = false;
    bool FTransparent = false;
    bool FShowAccelChar = true;
    TEllipsisPosition FEllipsisPosition = TEllipsisPosition::epNone;
    TTextLayout FLayout = TTextLayout::tlTop;
    TWinControl* FFocusControl = nullptr;
};

class TLabel : public TCustomLabel {
public:
    using TCustomLabel::TCustomLabel;
};

// A control that is clicked to change a state of its own (check box, radio
// button). A press captures the mouse; the release over the control, Space, or
// the caption's accelerator makes the change.
class TButtonControl : public TCustomControl {
public:
    explicit TButtonControl(TComponent* AOwner);
    void WndProc(TMessage& Message) override;

protected:
    virtual bool GetChecked() const { return false; }
    virtual void SetChecked(bool Value) { (void)Value; }
    // What a user's click does.
    virtual void ButtonClicked() {}
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyUp(WORD& Key, TShiftState Shift) override;
    // Paints the mark (a DFCS_BUTTON* kind) and the caption beside it.
    void PaintButton(UINT MarkKind, UINT MarkState, TAlignment Alignment);
    // While set, a state change runs no OnClick.
    bool ClicksDisabled = false;
    bool FPressed = false;  // the mark shows pushed
    bool FTracking = false; // a mouse press is in progress
};

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// A box with a tick beside a caption. A click steps unchecked -> checked ->
// unchecked, through grayed when AllowGrayed. Every change of State, by the user
// or by the program, runs OnClick.
class TCustomCheckBox : public TButtonControl {
public:
    explicit TCustomCheckBox(TComponent* AOwner);
    TCheckBoxState GetState() const { return FState; }
    void SetState(TCheckBoxState Value);
    bool GetChecked() const override { return FState == TCheckBoxState::cbChecked; }
    void SetChecked(bool Value) override;
    bool GetAllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
    // taRightJustify puts the caption right of the box, taLeftJustify left of it.
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);

protected:
    virtual void Toggle();
    void ButtonClicked() override { Toggle(); }
    void Paint() override;

private:
    TCheckBoxState FState = TCheckBoxState::cbUnchecked;
    bool FAllowGrayed = false;
    TAlignment FAlignment = TAlignment::taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
public:
    using TCustomCheckBox::TCustomCheckBox;
};

// One of a set of choices: checking it unchecks the radio buttons beside it in
// the same parent. Becoming checked runs OnClick; only the checked one of a set
// is a tab stop, and the arrow keys move the choice within the set.
class TRadioButton : public TButtonControl {
public:
    explicit TRadioButton(TComponent* AOwner);
    bool GetChecked() const override { return FChecked; }
    void SetChecked(bool Value) override;
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    void WndProc(TMessage& Message) override;

protected:
    void ButtonClicked() override { SetChecked(true); }
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void Paint() override;

private:
    void TurnSiblingsOff();
    bool FChecked = false;
    TAlignment FAlignment = TAlignment::taRightJustify;
};

// A frame with a caption on its top edge that holds other controls.
class TCustomGroupBox : public TCustomControl {
public:
    explicit TCustomGroupBox(TComponent* AOwner);
    // Ctl3D draws the sunken 3-D frame; without it a flat one, and children sit one pixel wider.

protected:
    // Children sit below the caption and inside the frame.
    void AdjustClientRect(TRect& Rect) override;
    void Paint() override;
    void WndProc(TMessage& Message) override;
    // The height of a line of the caption font.
    int CaptionHeight();
};

class TGroupBox : public TCustomGroupBox {
public:
    using TCustomGroupBox::TCustomGroupBox;
};

enum class TScrollBarKind { sbHorizontal, sbVertical };
enum class TScrollCode {
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scPosition,
    scTrack,
    scTop,
    scBottom,
    scEndScroll
};
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

// A bar with an arrow at each end and a thumb that shows Position in Min..Max
// (less PageSize - 1 when a page is set). Arrows and page clicks repeat while
// the button is held; the thumb follows a drag. Every move goes through OnScroll,
// which may change the new position; OnChange follows each real change.
class TScrollBar : public TCustomControl {
public:
    explicit TScrollBar(TComponent* AOwner);
    ~TScrollBar() override;
    TScrollBarKind GetKind() const { return FKind; }
    void SetKind(TScrollBarKind Value);
    int GetMin() const { return FMin; }
    void SetMin(int Value) { SetParams(FPosition, Value, std::max(Value, FMax)); }
    int GetMax() const { return FMax; }
    void SetMax(int Value) { SetParams(FPosition, std::min(Value, FMin), Value); }
    int GetPosition() const { return FPosition; }
    void SetPosition(int Value) { SetParams(Value, FMin, FMax); }
    int GetPageSize() const { return FPageSize; }
    void SetPageSize(int Value);
    void SetParams(int APosition, int AMin, int AMax);
    int SmallChange = 1;
    int LargeChange = 1;
    TNotifyEvent OnChange;
    TScrollEvent OnScroll;

    // Geometry, in client coordinates: the two arrow buttons and the thumb.
    TRect GetArrowRect(bool Second);
    TRect GetThumbRect();
    void WndProc(TMessage& Message) override;

protected:
    virtual void Change();
    virtual void Scroll(TScrollCode ScrollCode, int& ScrollPos);
    void DoScroll(TScrollCode Code, int TrackPos = 0);
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;

private:
    enum class THit { None, Arrow1, Arrow2, Page1, Page2, Thumb };
    int MaxPosition() const { return std::max(FMin, FMax - std::max(FPageSize - 1, 0)); }
    int Length() const; // along the bar
    int Breadth() const;
    int ArrowSize() const;
    int ThumbSize() const;
    int ThumbOffset() const;
    int PosFromOffset(int Offset) const;
    THit HitTest(int X, int Y);
    void RepeatAction();
    void StopTracking();
    TScrollBarKind FKind = TScrollBarKind::sbHorizontal;
    int FMin = 0, FMax = 100, FPosition = 0, FPageSize = 0;
    THit FHit = THit::None;  // the part held down
    bool FHitInside = false; // the pointer is still over it
    int FDragOffset = 0;     // pointer offset within the thumb while dragging
    int FTrackPos = 0;       // thumb place while dragging
    TPoint FMouse{};
};

} // namespace tess
