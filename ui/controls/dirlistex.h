#pragma once
// The folder list with the system's folder icons: the class library's folder
// list drawing the open-folder icon before the folders of the path and the
// current folder, and the closed-folder icon before its subfolders. With
// DirectOpen a single click on an entry opens it.

#include "platform/classlib/filectrl.h"

namespace tess {

class TDirectoryListBoxEx : public TDirectoryListBox {
public:
    explicit TDirectoryListBoxEx(TComponent* AOwner);
    static constexpr const char* Version = "1.2.1.1";
    bool DirectOpen = false;
    // The indent of an entry's icon from the entry's left edge.
    int Indent(int Index);
    // The system icon index an entry is drawn with: the open folder for the
    // path and the current folder, the closed one for a subfolder; -1 for none.
    int IconIndex(int Index);

protected:
    void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
};

} // namespace tess
