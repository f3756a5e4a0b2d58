#pragma once
// The list the common dialogs show folders and files in, indented, with a
// folder mark.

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

} // namespace tess
