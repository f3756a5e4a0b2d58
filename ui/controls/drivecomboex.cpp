#include "ui/controls/drivecomboex.h"

#include "platform/classlib/graphics.h"
#include "platform/shell/sysicons.h"
#include "platform/sys/exception.h"
#include "platform/sys/sysutils.h"
#include "platform/window/window.h"
#include "ui/controls/filelistex.h"

namespace tess {

namespace {
constexpr int kTextIndent = 16 + 6;
} // namespace

std::string DriveDisplayName(const TMountPoint& Drive, bool UpperLetter) {
    auto cased = [&](const std::string& S) { return UpperLetter ? AnsiUpperCaseFileName(S) : S; };
    if (Drive.Type == TDriveType::dtNetwork && !Drive.Source.empty()) return cased(Drive.Source);
    // Mount points are case sensitive: only a label takes the letter's case.
    if (!Drive.Label.empty()) return "[" + cased(Drive.Label) + "]";
    return Drive.Root;
}

TDriveComboBoxEx::TDriveComboBoxEx(TComponent* AOwner) : TDriveComboBox(AOwner) { SetItemHeight(16); }

void TDriveComboBoxEx::BuildList() {
    TDriveComboBox::BuildList();
    const std::vector<TMountPoint>& drives = GetDrives();
    TStrings* items = GetItems();
    bool upper = GetTextCase() == tcUpperCase;
    for (int i = 0; i < items->GetCount() && size_t(i) < drives.size(); ++i) {
        std::string text = items->Get(i);
        items->Put(i, text.substr(0, 1) + ": " + DriveDisplayName(drives[size_t(i)], upper));
    }
}

void TDriveComboBoxEx::ChooseDrive(int Index) {
    SetItemIndex(Index);
    Click();
}

void TDriveComboBoxEx::Click() {
    try {
        TDriveComboBox::Click();
    } catch (const Exception&) {
        // A drive without a medium: the lists show nothing rather than a message.
        if (TDirectoryListBox* dirs = GetDirList()) {
            if (TFileListBox* files = dirs->GetFileList()) files->Clear();
            dirs->Clear();
        }
    }
}

void TDriveComboBoxEx::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    (void)State;
    TCanvas* c = GetCanvas();
    c->FillRect(Rect);
    if (Index < 0 || Index >= GetItems()->GetCount()) return;
    const std::vector<TMountPoint>& drives = GetDrives();
    if (size_t(Index) < drives.size()) {
        SHFILEINFO info;
        if (SHGetFileInfo(drives[size_t(Index)].Root.c_str(), FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                          SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES) != 0)
            ImageList_Draw(SmallIconList(), info.iIcon, c->GetHandle(), Rect.left, Rect.top, ILD_TRANSPARENT);
    }
    RECT r{Rect.left + kTextIndent, Rect.top, Rect.right, Rect.bottom};
    std::string text = GetItems()->Get(Index);
    DrawText(c->GetHandle(), text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

} // namespace tess
