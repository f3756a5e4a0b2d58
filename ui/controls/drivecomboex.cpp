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

std::string DriveName(const TMountPoint& Drive) {
    // Names are case sensitive here: shown as they are, whatever TextCase says.
    if (Drive.Type == TDriveType::dtNetwork && !Drive.Source.empty()) return Drive.Source;
    if (!Drive.Label.empty()) return Drive.Label;
    if (Drive.Root == "/") return "File System";
    return ExtractFileName(Drive.Root);
}

std::string DriveDisplayName(const TMountPoint& Drive) { return DriveName(Drive) + " (" + Drive.Root + ")"; }

int DriveIconIndex(const TMountPoint& Drive) {
    switch (Drive.Type) {
    case TDriveType::dtFloppy: return SysIconIndexOfNames({"drive-removable-media", "media-removable"});
    case TDriveType::dtNetwork: return SysIconIndexOfNames({"folder-remote", "network-server"});
    case TDriveType::dtCDROM: return SysIconIndexOfNames({"media-optical", "drive-optical"});
    default: return SysIconIndexOfNames({"drive-harddisk"});
    }
}

TDriveComboBoxEx::TDriveComboBoxEx(TComponent* AOwner) : TDriveComboBox(AOwner) { SetItemHeight(16); }

void TDriveComboBoxEx::BuildList() {
    TDriveComboBox::BuildList();
    const std::vector<TMountPoint>& drives = GetDrives();
    TStrings* items = GetItems();
    for (int i = 0; i < items->GetCount() && size_t(i) < drives.size(); ++i)
        items->Put(i, DriveDisplayName(drives[size_t(i)]));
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
    if (size_t(Index) < drives.size())
        ImageList_Draw(SmallIconList(), DriveIconIndex(drives[size_t(Index)]), c->GetHandle(), Rect.left, Rect.top,
                       ILD_TRANSPARENT);
    RECT r{Rect.left + kTextIndent, Rect.top, Rect.right, Rect.bottom};
    std::string text = GetItems()->Get(Index);
    DrawText(c->GetHandle(), text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

} // namespace tess
