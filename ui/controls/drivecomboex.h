#pragma once
// The drive list with the system's icons and volume names: the class library's
// drive list (drives are the root and the mounted volumes of the mount table)
// showing each as a Linux user knows it, by its name and where it is mounted:
// "File System (/)", "CARD (/media/u/CARD)", "nas:/photos (/mnt/nas)",
// "home (/home)". No drive letters: they mean nothing here. A drive that
// cannot be read when chosen empties the attached folder and file lists
// quietly.

#include "platform/classlib/filectrl.h"

#include <string>

namespace tess {

// What a drive is called: for a network drive the remote source; else its
// volume label; "File System" for the root; else the last name of its mount point.
std::string DriveName(const TMountPoint& Drive);
// The entry of a drive: its name and, in brackets, its mount point.
std::string DriveDisplayName(const TMountPoint& Drive);
// The icon of a drive's kind in the system's small icon list; -1 when none.
int DriveIconIndex(const TMountPoint& Drive);

class TDriveComboBoxEx : public TDriveComboBox {
public:
    explicit TDriveComboBoxEx(TComponent* AOwner);
    static constexpr const char* Version = "1.2.1.1";
    // A choice of the user's: the entry at Index becomes the drive.
    void ChooseDrive(int Index);

protected:
    void BuildList() override;
    void Click() override;
    void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;
};

} // namespace tess
