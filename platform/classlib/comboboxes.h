#pragma once
// The combo box control over the standard "COMBOBOX" window class: a field with
// a list of items, dropped down as a pop-up (csDropDown, csDropDownList and the
// owner-draw styles) or shown below the field (csSimple).

#include "platform/classlib/listboxes.h"

namespace tess {

struct TComboEditKey;

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TComboBoxStrings : public TWinItemStrings {
public:
    explicit TComboBoxStrings(TWinControl* AComboBox);
};

class TCustomComboBox : public TWinControl {
public:
    explicit TCustomComboBox(TComponent* AOwner);
    ~TCustomComboBox() override;

    TStrings* GetItems() { return FItems.get(); }
    void SetItems(TStrings* Value) { FItems->Assign(Value); }
    void Clear();

    TComboBoxStyle GetStyle() const { return FStyle; }
    void SetStyle(TComboBoxStyle Value);
    // The selected item (-1 none). Setting it in code sets the field's text and
    // sends no notification; -1 or a value out of range clears both.
    int GetItemIndex();
    void SetItemIndex(int Value);
    bool GetDroppedDown();
    void SetDroppedDown(bool Value);
    int GetDropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int Value);
    // Width of the dropped list; 0 = the control's width.
    int GetDroppedWidth();
    void SetDroppedWidth(int Value);
    bool GetSorted() const { return FItems->Sorted; }
    void SetSorted(bool Value);
    // Row height of the list: the font's unless owner drawn.
    int GetItemHeight();
    void SetItemHeight(int Value);
    // Longest text the field takes (0 = no limit).
    int GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value);
    // The field's selection (csDropDown and csSimple).
    int GetSelStart();
    void SetSelStart(int Value);
    int GetSelLength();
    void SetSelLength(int Value);
    std::string GetSelText();
    void SetSelText(const std::string& Value);
    void SelectAll();
    TCanvas* GetCanvas() const { return FCanvas.get(); }
    // The field's edit window (csDropDown, csSimple) and the list's window.
    HWND GetEditHandle();
    HWND GetListHandle();
    // Also while the field's edit has the focus.
    bool Focused() override;

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    // The field's text changed by the user, or the user chose an item.
    virtual void Change();
    // The user chose an item (OnSelect); then Change.
    virtual void Select();
    virtual void DropDown();
    virtual void CloseUp();
    virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
    virtual void MeasureItem(int Index, int& Height);
    // Height of the field for the font (fixed for the drop-down styles).
    void AdjustHeight();

    std::unique_ptr<TCanvas> FCanvas;

private:
    void SendFont();
    bool EditKey(TComboEditKey& Key);
    void CNCommand(TMessage& Message);
    void CNDrawItem(TMessage& Message);
    void CNMeasureItem(TMessage& Message);
    std::unique_ptr<TComboBoxStrings> FItems;
    TComboBoxStyle FStyle = csDropDown;
    int FSavedItemIndex = -1;
    int FDropDownCount = 8;
    int FDroppedWidth = 0;
    int FItemHeight = 16;
    int FMaxLength = 0;
    int FSavedSelStart = 0, FSavedSelLength = 0;
};

class TComboBox : public TCustomComboBox {
public:
    using TCustomComboBox::TCustomComboBox;
};

} // namespace tess
