#pragma once
// The drive list with the system's icons and volume names: the class library's
// drive list (drives are mount points) showing "c: [label]" for a labelled
// drive, the remote source for a network drive, and the mount point otherwise.
// A drive that cannot be read when chosen empties the attached folder and file
// lists quietly.

#include "platform/classlib/filectrl.h"

#include <string>

namespace tess {

// The name shown after a drive's letter.
std::string DriveDisplayName(const TMountPoint& Drive, bool UpperLetter);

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
