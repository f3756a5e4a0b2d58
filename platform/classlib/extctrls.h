#pragma once
// Extended controls: the panel (a raised or lowered area that holds other
// controls and shows a caption in its middle), the radio group, the image, the
// splitter and the bevel.

#include "platform/classlib/stdctrls.h"

#include <memory>
#include <vector>

namespace tess {

using TPanelBevel = TBevelCut;

class TCustomPanel : public TCustomControl {
public:
    explicit TCustomPanel(TComponent* AOwner);
    TPanelBevel GetBevelInner() const { return FBevelInner; }
    void SetBevelInner(TPanelBevel Value);
    TPanelBevel GetBevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel Value);
    int GetBevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    // bsSingle: a line round the panel, the sunken client edge with Ctl3D.
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    // Whether a visual theme's parent background shows instead of Color. No
    // theme is active here, so the panel paints its colour either way; the
    // setting is kept for the forms that state it.
    bool GetParentBackground() const { return FParentBackground; }
    void SetParentBackground(bool Value) { FParentBackground = Value; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    // Aligned children sit inside the bevels.
    void AdjustClientRect(TRect& Rect) override;

private:
    int BevelsWidth() const;
    TPanelBevel FBevelInner = TPanelBevel::bvNone;
    TPanelBevel FBevelOuter = TPanelBevel::bvRaised;
    int FBevelWidth = 1;
    TAlignment FAlignment = TAlignment::taCenter;
    TBorderStyle FBorderStyle = TBorderStyle::bsNone;
    bool FParentBackground = true;
};

class TPanel : public TCustomPanel {
public:
    using TCustomPanel::TCustomPanel;
};

class TStrings;
class TStringList;
class TPicture;
class TCanvas;

// A group box holding one radio button per line of Items, laid out in Columns
// (filled top to bottom). ItemIndex is the checked line (-1: none); setting it,
// or the user picking a button, runs OnClick.
class TCustomRadioGroup : public TCustomGroupBox {
public:
    explicit TCustomRadioGroup(TComponent* AOwner);
    ~TCustomRadioGroup() override;
    TStrings* GetItems() const;
    void SetItems(TStrings* Value);
    int GetItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    int GetColumns() const { return FColumns; }
    void SetColumns(int Value);
    // The button of line Index (for placing and testing).
    TRadioButton* GetButton(int Index) const { return FButtons.at(size_t(Index)); }
    int ButtonCount() const { return int(FButtons.size()); }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
    void Loaded() override;
    void WndProc(TMessage& Message) override;
    void ArrangeButtons();
    void UpdateButtons();

private:
    friend class TGroupButton;
    void ItemsChange(TObject* Sender);
    void ButtonClick(TRadioButton* Button);
    std::unique_ptr<TStringList> FItems;
    std::vector<TRadioButton*> FButtons;
    int FItemIndex = -1;
    int FColumns = 1;
    bool FUpdating = false;
};

class TRadioGroup : public TCustomRadioGroup {
public:
    using TCustomRadioGroup::TCustomRadioGroup;
};

// Shows a picture: at its natural size in the top-left corner, or centred,
// stretched to the control, or shrunk (Proportional) keeping its shape.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    TPicture* GetPicture() const { return FPicture.get(); }
    void SetPicture(TPicture* Value);
    // A canvas on the picture's bitmap; an empty picture becomes a bitmap of the
    // control's size. A picture of another kind cannot be drawn on.
    TCanvas* GetCanvas();
    bool GetCenter() const { return FCenter; }
    void SetCenter(bool Value);
    bool GetProportional() const { return FProportional; }
    void SetProportional(bool Value);
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    // Where the picture lands in the control.
    TRect DestRect();

protected:
    void Paint() override;

private:
    void PictureChanged(TObject* Sender);
    std::unique_ptr<TPicture> FPicture;
    bool FCenter = false, FProportional = false, FStretch = false, FTransparent = false, FAutoSize = false;
    bool FDrawing = false;
};

enum class TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewSize, bool& Accept)>;

// A bar between two aligned controls: dragging it resizes the control on its
// aligned side, keeping that control at least MinSize and the rest of the
// parent at least MinSize too.
class TSplitter : public TGraphicControl {
public:
    explicit TSplitter(TComponent* AOwner);
    ~TSplitter() override;
    int GetMinSize() const { return FMinSize; }
    void SetMinSize(int Value) { FMinSize = std::max(1, Value); }
    TResizeStyle ResizeStyle = TResizeStyle::rsPattern;
    // A neighbour dragged below MinSize snaps to nothing.
    bool AutoSnap = true;
    bool GetBeveled() const { return FBeveled; }
    void SetBeveled(bool Value);
    TCanResizeEvent OnCanResize;
    TNotifyEvent OnMoved;
    TNotifyEvent OnPaint;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
    // Whether the neighbour may take NewSize (which the handler may change).
    virtual bool DoCanResize(int& NewSize);
    // The control the splitter resizes: the first visible, enabled one of the
    // parent just outside its aligned side.
    virtual TControl* FindControl();
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Paint() override;
    void WndProc(TMessage& Message) override;

private:
    bool Vertical() const { return FAlign == TAlign::alLeft || FAlign == TAlign::alRight; }
    void CalcSplitSize(int X, int Y, int& NewSize, int& Split);
    void UpdateControlSize();
    void DrawLine();
    void StopSizing();
    TControl* FControl = nullptr; // the neighbour while dragging
    TPoint FDownPos{};
    int FMinSize = 30;
    int FMaxSize = 0;
    int FNewSize = 0, FOldSize = 0, FSplit = 0;
    bool FBeveled = false;
    bool FLineVisible = false;
    HDC FLineDC = nullptr;
};

enum class TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum class TBevelStyle { bsLowered, bsRaised };

// A 3-D box, frame or line.
class TBevel : public TGraphicControl {
public:
    explicit TBevel(TComponent* AOwner);
    TBevelShape GetShape() const { return FShape; }
    void SetShape(TBevelShape Value);
    TBevelStyle GetStyle() const { return FStyle; }
    void SetStyle(TBevelStyle Value);

protected:
    void Paint() override;

private:
    TBevelShape FShape = TBevelShape::bsBox;
    TBevelStyle FStyle = TBevelStyle::bsLowered;
};

} // namespace tess
