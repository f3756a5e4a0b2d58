#include "ui/controls/filelistex.h"

#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"
#include "platform/shell/sysicons.h"
#include "platform/sys/scopeguard.h"

namespace tess {

namespace {
constexpr UINT kSmallIconByType = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES;
constexpr int kTextIndent = 17;
} // namespace

HIMAGELIST SmallIconList() {
    SHFILEINFO info;
    return reinterpret_cast<HIMAGELIST>(SHGetFileInfo("", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
}

TFileListBoxEx::TFileListBoxEx(TComponent* AOwner) : TFileListBox(AOwner) {}

int TFileListBoxEx::MeasuredItemHeight() {
    TBitmap probe;
    probe.SetSize(1, 1);
    probe.GetCanvas()->SetFont(GetFont());
    return probe.GetCanvas()->TextHeight("gh") + 2;
}

void TFileListBoxEx::WndProc(TMessage& Message) {
    if (Message.Msg == CN_MEASUREITEM && Message.LParam != 0) {
        reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam)->itemHeight = UINT(MeasuredItemHeight());
        Message.Result = 1;
        return;
    }
    TFileListBox::WndProc(Message);
}

void TFileListBoxEx::CreateWnd() {
    TFileListBox::CreateWnd();
    // The base sets its stored height after the window is made; the answer to
    // the measure request is the height the rows keep.
    SendMessage(GetHandle(), LB_SETITEMHEIGHT, 0, MeasuredItemHeight());
}

TObject* TFileListBoxEx::EntryObject(bool IsFolder) { return IsFolder ? GetDirectoryBitmap() : nullptr; }

int TFileListBoxEx::IconIndex(int Index) {
    if (Index < 0 || Index >= GetItems()->GetCount()) return -1;
    bool folder = GetItems()->GetObject(Index) != nullptr;
    SHFILEINFO info;
    uintptr_t list =
        SHGetFileInfo(GetItems()->Get(Index).c_str(), folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL, &info,
                      sizeof info, kSmallIconByType);
    return list != 0 ? info.iIcon : -1;
}

void TFileListBoxEx::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    (void)State;
    TCanvas* c = GetCanvas();
    c->FillRect(Rect);
    if (Index < 0 || Index >= GetItems()->GetCount()) return;
    std::string text = GetItems()->Get(Index);
    int x = Rect.left;
    if (GetShowGlyphs()) {
        x += kTextIndent;
        int icon = IconIndex(Index);
        if (icon >= 0) ImageList_Draw(SmallIconList(), icon, c->GetHandle(), Rect.left, Rect.top, ILD_TRANSPARENT);
    }
    c->TextOut(x, Rect.top, text);
}

} // namespace tess
