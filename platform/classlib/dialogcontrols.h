#pragma once
// Small controls the common dialogs are built from: a list of folders and files
// (indented, with a folder mark) and a check box.

#include "platform/classlib/controls.h"

#include <string>
#include <vector>

namespace tess {

class TDialogList : public TCustomControl {
public:
    struct TItem {
        std::string Text;
        int Indent = 0;
        bool Folder = false;
    };
    explicit TDialogList(TComponent* AOwner);
    const std::vector<TItem>& GetItems() const { return FItems; }
    // Replaces the items; the selection goes to Selected (-1: none).
    void SetItems(std::vector<TItem> Items, int Selected = -1);
    int GetItemIndex() const { return FItemIndex; }
    // Selects a row, scrolls it into view and fires OnChange when it moved.
    void SetItemIndex(int Value);
    int IndexOf(const std::string& Text) const;
    int GetTopIndex() const { return FTopIndex; }
    static constexpr int KRowHeight = 16;

    TNotifyEvent OnChange;
    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void Resize() override;

private:
    int VisibleRows();
    void SetTopIndex(int Value);
    void UpdateScrollBar();
    std::vector<TItem> FItems;
    int FItemIndex = -1;
    int FTopIndex = 0;
};

// A box that a click or the space bar ticks and clears.
class TDialogCheck : public TCustomControl {
public:
    explicit TDialogCheck(TComponent* AOwner);
    bool GetChecked() const { return FChecked; }
    // Ticks or clears without telling OnClick.
    void SetChecked(bool Value);
    void Click() override;
    void WndProc(TMessage& Message) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;

private:
    bool FChecked = false;
};

} // namespace tess
