#pragma once
// The folder browser's form as a test sees it (the dialog itself is the shell's
// SHBrowseForFolder in platform/shell/browsefolder.h).

#include "platform/classlib/commondialogs.h"

#include <string>
#include <vector>

namespace tess {

class TFolderDialogView : public TCommonDialogView {
public:
    TCommonDialogKind Kind() const override { return TCommonDialogKind::cdFolder; }
    // The text shown above the folders.
    virtual std::string Title() const = 0;
    // The selected folder's path; "" when the virtual computer folder is selected.
    virtual std::string SelectedPath() const = 0;
    // The rows shown: "Computer", then the selected folder's ancestors from "/",
    // the folder itself and its subfolders, each indented by depth.
    virtual std::vector<std::string> Items() const = 0;
    // As if the user clicked a folder; false when it is not one.
    virtual bool Select(const std::string& Path) = 0;
    virtual void SelectComputer() = 0;
    virtual bool HasNewFolderButton() const = 0;
    // Presses the new-folder button: a new folder in the selected one, selected.
    virtual bool NewFolder() = 0;
    virtual bool OkEnabled() const = 0;
    virtual std::string StatusText() const = 0;
};

} // namespace tess
