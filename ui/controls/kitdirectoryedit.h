#pragma once
// TKitDirectoryEdit: a button edit holding a folder path. The button (or F4,
// once per press, with or without Ctrl and Alt) opens the shell's folder
// browser on the edit's folder, placed under the edit and kept inside the work
// area; OK with a different folder sets the text and the modified state,
// Cancel changes nothing. The text is valid when the folder exists. The edit
// stays a plain text edit: its type and number settings cannot be changed.

#include "ui/controls/kiteditbtn.h"

namespace tess::kitedit {

using TDirectoryShowEvent = std::function<void(TObject* Sender, std::string& InitialPath)>;
using TDialogCloseEvent = std::function<void(TObject* Sender, const std::string& NewDirectory, bool OK)>;

class TKitDirectoryEdit : public TKitEditBtn {
public:
    explicit TKitDirectoryEdit(TComponent* AOwner);
    void ClickButton() override;
    virtual void ValidateDirectory(TObject* Sender, const std::string& Value, bool& IsValid);

    std::string BrowseDialogText = "Select Directory";
    bool AllowNewFolder = true;
    TDirectoryShowEvent OnShowDirectoryDialog;
    TDialogCloseEvent OnDialogClose;

protected:
    void KeyDown(WORD& Key, TShiftState Shift) override;

private:
    friend int DirectoryDialogCallback(HWND, UINT, LPARAM, LPARAM);
    // Kept fixed so the edit stays a text edit.
    using TKitEdit::ExcelStyleDecimalSeparator;
    using TKitEdit::OnValueValidate;
    using TKitEdit::SetAutoThousandSeparator;
    using TKitEdit::SetEditAlign;
    using TKitEdit::SetEditType;
    using TKitEdit::SetPrecision;
    using TKitEdit::ShowURL;
    using TKitEdit::Signed;
    using TKitEdit::URLColor;
    using TKitEditBtn::OnClickBtn;
    std::string FDialogStart;
};

} // namespace tess::kitedit
