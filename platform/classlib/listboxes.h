#pragma once
// The list box control over the standard "LISTBOX" window class. Its Items are
// the window's rows while the window exists (every change goes to it as an LB_*
// message) and are kept by the control while it has none, so they survive the
// window being made again.

#include "platform/classlib/controls.h"
#include "platform/classlib/edits.h" // TBorderStyle
#include "platform/sys/lists.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TCanvas;

enum TOwnerDrawStateFlag : uint32_t {
    odSelected = 1u << 0,
    odGrayed = 1u << 1,
    odDisabled = 1u << 2,
    odChecked = 1u << 3,
    odFocused = 1u << 4,
    odDefault = 1u << 5,
    odComboBoxEdit = 1u << 12,
};
using TOwnerDrawState = uint32_t;
// The ODS_* bits of a DRAWITEMSTRUCT as an owner-draw state.
TOwnerDrawState OwnerDrawStateFromItemState(UINT ItemState);
// Paints one row of an owner-drawn list or combo (CN_DRAWITEM): Canvas is bound to
// the item's context with Font and the background Color, or the highlight colours
// for a selected row; Draw paints the row (an empty area is filled), and the focus
// rectangle follows.
void PaintOwnerDrawItem(TCanvas* Canvas, TFont* Font, TColor Color, const DRAWITEMSTRUCT& Item,
                        const std::function<void(int Index, TRect& Rect, TOwnerDrawState State)>& Draw);

using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, const TRect& Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

// The window messages a list of items talks to its window with.
struct TItemMessages {
    UINT Add, Insert, Delete, Reset, GetText, GetTextLen, GetCount, GetData, SetData, FindExact;
};

// Items of a list box or combo box: strings with an object each, in the window
// while it exists and kept here otherwise.
class TWinItemStrings : public TStrings {
public:
    struct TSavedItem {
        std::string S;
        TObject* Object = nullptr;
    };
    TWinItemStrings(TWinControl* AControl, const TItemMessages& Messages) : FControl(AControl), FMsg(Messages) {}
    int Add(const std::string& S) override;
    int AddObject(const std::string& S, TObject* AObject) override;
    void Clear() override;
    void Delete(int Index) override;
    void Insert(int Index, const std::string& S) override;
    void InsertObject(int Index, const std::string& S, TObject* AObject) override;
    int IndexOf(const std::string& S) const override;
    std::string Get(int Index) const override;
    void Put(int Index, const std::string& S) override;
    int GetCount() const override;
    TObject* GetObject(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;

    // The rows kept while there is no window; Sorted keeps them in the window's order.
    std::vector<TSavedItem> Saved;
    bool Sorted = false;
    // Moves the kept rows into the window just made, or the window's rows out of
    // it before it goes.
    void MoveToWindow();
    void MoveFromWindow();

protected:
    void SetUpdateState(bool Updating) override;

private:
    bool InWindow() const;
    HWND Window() const;
    void CheckIndex(int Index) const;
    TWinControl* FControl;
    TItemMessages FMsg;
};

class TListBoxStrings : public TWinItemStrings {
public:
    explicit TListBoxStrings(TWinControl* AListBox);
};

class TCustomListBox : public TWinControl {
public:
    explicit TCustomListBox(TComponent* AOwner);
    ~TCustomListBox() override;

    TStrings* GetItems() { return FItems.get(); }
    void SetItems(TStrings* Value) { FItems->Assign(Value); }
    int GetCount() { return FItems->GetCount(); }
    void Clear() { FItems->Clear(); }

    // The selected row (-1 none); with MultiSelect the row with the focus.
    // Setting it in code sends no notification.
    int GetItemIndex();
    void SetItemIndex(int Value);
    bool GetSelected(int Index);
    void SetSelected(int Index, bool Value);
    int GetSelCount();
    bool GetMultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool Value);
    // With MultiSelect: Shift and Ctrl extend the selection the usual way.
    bool GetExtendedSelect() const { return FExtendedSelect; }
    void SetExtendedSelect(bool Value);
    bool GetSorted() const { return FSorted; }
    void SetSorted(bool Value);
    TListBoxStyle GetStyle() const { return FStyle; }
    void SetStyle(TListBoxStyle Value);
    // The row height: the font's for lbStandard, the stored one for owner draw.
    int GetItemHeight();
    void SetItemHeight(int Value);
    int GetTopIndex();
    void SetTopIndex(int Value);
    bool GetIntegralHeight() const { return FIntegralHeight; }
    void SetIntegralHeight(bool Value);
    // A single border with Ctl3D is the sunken 2-pixel client edge, else a line.
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);

    // The row at a client point; -1 when none (with Existing) or else the row a
    // point below the last one would be (Count).
    int ItemAtPos(const TPoint& Pos, bool Existing);
    TRect ItemRect(int Index);
    TCanvas* GetCanvas() const { return FCanvas.get(); }

    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    // Draws one row; the canvas brush and font are already those of the row's
    // state. Without OnDrawItem: the row is filled and its text written.
    virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
    // Only for lbOwnerDrawVariable; Height starts at ItemHeight.
    virtual void MeasureItem(int Index, int& Height);

    std::unique_ptr<TCanvas> FCanvas;

private:
    void SendFont();
    void CNDrawItem(TMessage& Message);
    void CNMeasureItem(TMessage& Message);
    std::unique_ptr<TListBoxStrings> FItems;
    int FSavedItemIndex = -1;
    int FSavedTopIndex = 0;
    std::vector<bool> FSavedSelected;
    bool FMultiSelect = false;
    bool FExtendedSelect = true;
    bool FSorted = false;
    bool FIntegralHeight = false;
    TListBoxStyle FStyle = lbStandard;
    int FItemHeight = 16;
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
};

class TListBox : public TCustomListBox {
public:
    using TCustomListBox::TCustomListBox;
};

} // namespace tess
