#pragma once
// The file list with the system's file-type icons: the class library's file
// list, reading its folder the same way (the folder becomes the process's
// current folder; the patterns of the mask in turn, a name matching two of
// them listed once), and drawing each name after the small icon of its type.
// Icons are looked up in the system icon list while drawing, so reading keeps
// no icon state. The row height is the one answered to the window system's
// measure request: the font's "gh" height plus 2.

#include "platform/classlib/filectrl.h"

#include <string>

namespace tess {

struct HIMAGELIST__;
// The system's small icon list, shared by the file, folder and drive lists.
HIMAGELIST__* SmallIconList();

class TFileListBoxEx : public TFileListBox {
public:
    explicit TFileListBoxEx(TComponent* AOwner);
    static constexpr const char* Version = "1.2.1.1";
    // The system icon index an entry is drawn with; -1 when there is none.
    int IconIndex(int Index);
    // The row height the list answers when its window is made.
    int MeasuredItemHeight();
    void WndProc(TMessage& Message) override;

protected:
    void CreateWnd() override;
    // A folder entry carries the folder picture so that drawing can tell it
    // from a file named in brackets; a file carries nothing.
    TObject* EntryObject(bool IsFolder) override;
    void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;
};

} // namespace tess
