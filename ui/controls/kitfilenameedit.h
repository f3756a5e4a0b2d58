#pragma once
// TKitFileNameEdit: a button edit holding a file name. The button (or F4
// without Ctrl and Alt, once per press, on key-down) opens an open, save,
// open-picture or save-picture dialog set up from the edit's properties; OK
// puts the chosen file in the text, Cancel changes nothing. The text is valid
// when the file exists. The edit stays a plain text edit.

#include "platform/classlib/filedialogs.h"
#include "ui/controls/kiteditbtn.h"

namespace tess::kitedit {

enum class TFileDialogKind { fdOpen, fdSave, fdOpenPicture, fdSavePicture };
using enum TFileDialogKind;
using TDialogExitEvent = std::function<void(TObject* Sender, bool ExitOK)>;

class TKitFileNameEdit : public TKitEditBtn {
public:
    explicit TKitFileNameEdit(TComponent* AOwner);
    void ClickButton() override;
    bool IsURL(const std::string& Value) override;
    std::string GetFileName() { return GetText(); }
    void SetFileName(const std::string& Value) { SetText(Value); }

    std::string DefaultExt;
    std::string Filter;
    int FilterIndex = 0;
    std::string InitialDir;
    TOpenOptions DialogOptions = 0;
    std::string DialogTitle;
    TFileDialogKind DialogKind = fdOpen;
    TDialogExitEvent OnDialogExit;

protected:
    void DoValidate(const std::string& Value, bool& Valid) override;
    void KeyUp(WORD& Key, TShiftState Shift) override;

private:
    using TKitEdit::ExcelStyleDecimalSeparator;
    using TKitEdit::SetAutoThousandSeparator;
    using TKitEdit::SetEditAlign;
    using TKitEdit::SetEditType;
    using TKitEdit::SetPrecision;
    using TKitEdit::Signed;
};

} // namespace tess::kitedit
