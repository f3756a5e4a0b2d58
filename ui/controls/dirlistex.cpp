#include "ui/controls/dirlistex.h"

#include "platform/classlib/graphics.h"
#include "platform/shell/sysicons.h"
#include "platform/window/controlmessages.h"
#include "platform/window/window.h"
#include "ui/controls/filelistex.h"

#include <algorithm>

namespace tess {

namespace {
constexpr UINT kFolderIcon = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES;
constexpr int kIconWidth = 16, kIconGap = 4;
// Only clicks right of this x open a folder.
constexpr int kClickThreshold = 0;

int FolderIcon(bool Open) {
    SHFILEINFO info;
    // Any name stands for "a folder" here; an empty one would ask for the list alone.
    if (SHGetFileInfo("*.*", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, kFolderIcon | (Open ? SHGFI_OPENICON : 0)) ==
        0)
        return -1;
    return info.iIcon;
}
} // namespace

TDirectoryListBoxEx::TDirectoryListBoxEx(TComponent* AOwner) : TDirectoryListBox(AOwner) {}

int TDirectoryListBoxEx::Indent(int Index) {
    if (Index >= 0 && Index < GetItems()->GetCount() && GetItems()->GetObject(Index) == GetClosedBitmap()) {
        const std::string dir = GetDirectory();
        return int(std::count(dir.begin(), dir.end(), '/')) * 4 + 6;
    }
    return Index * 4 + 2;
}

int TDirectoryListBoxEx::IconIndex(int Index) {
    if (Index < 0 || Index >= GetItems()->GetCount() || GetItems()->GetObject(Index) == nullptr) return -1;
    return FolderIcon(GetItems()->GetObject(Index) != GetClosedBitmap());
}

void TDirectoryListBoxEx::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    (void)State;
    TCanvas* c = GetCanvas();
    c->FillRect(Rect);
    if (Index < 0 || Index >= GetItems()->GetCount()) return;
    int indent = Indent(Index);
    int icon = IconIndex(Index);
    if (icon >= 0) ImageList_Draw(SmallIconList(), icon, c->GetHandle(), Rect.left + indent, Rect.top, ILD_TRANSPARENT);
    c->TextOut(Rect.left + kIconWidth + indent + kIconGap, Rect.top, DisplayCase(GetItems()->Get(Index)));
}

void TDirectoryListBoxEx::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TDirectoryListBox::MouseUp(Button, Shift, X, Y);
    if (!DirectOpen || X <= kClickThreshold || !HandleAllocated()) return;
    LRESULT hit = SendMessage(GetHandle(), LB_ITEMFROMPOINT, 0, MAKELPARAM(X, Y));
    // The high word is set when the point lies outside every entry.
    if (HIWORD(hit) == 0 && int(LOWORD(hit)) < GetItems()->GetCount()) DblClick();
}

} // namespace tess
