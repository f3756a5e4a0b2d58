#include "ui/controls/kitfilenameedit.h"

#include "platform/sys/sysutils.h"

#include <memory>

namespace tess::kitedit {

TKitFileNameEdit::TKitFileNameEdit(TComponent* AOwner) : TKitEditBtn(AOwner) {
    auto glyph = NewFolderGlyph();
    SetGlyph(glyph.get());
    SetButtonWidth(18);
}

void TKitFileNameEdit::DoValidate(const std::string& Value, bool& Valid) {
    Valid = FileExists(Value);
    TKitEditBtn::DoValidate(Value, Valid);
}

bool TKitFileNameEdit::IsURL(const std::string& Value) { return ShowURL && FileExists(Value); }

// The dialog opens on key-down only (the button edit's F4); a key-up that
// opened a second one would answer one press with two dialogs.
void TKitFileNameEdit::KeyUp(WORD& Key, TShiftState Shift) {
    TKitEditBtn::KeyUp(Key, Shift);
    if (CanFocus() && !Focused()) SetFocus();
}

void TKitFileNameEdit::ClickButton() {
    std::unique_ptr<TOpenDialog> dialog;
    switch (DialogKind) {
    case fdOpen: dialog = std::make_unique<TOpenDialog>(nullptr); break;
    case fdSave: dialog = std::make_unique<TSaveDialog>(nullptr); break;
    case fdOpenPicture: dialog = std::make_unique<TOpenPictureDialog>(nullptr); break;
    case fdSavePicture: dialog = std::make_unique<TSavePictureDialog>(nullptr); break;
    }
    std::string name = GetText();
    dialog->FileName = name.size() > 1 ? ExcludeTrailingPathDelimiter(name) : name;
    dialog->DefaultExt = DefaultExt;
    dialog->Filter = Filter; // a picture dialog too: the edit's filter replaces the graphic one
    dialog->FilterIndex = FilterIndex;
    dialog->InitialDir = InitialDir;
    dialog->Options = DialogOptions;
    dialog->Title = DialogTitle;
    if (OnClickBtn) OnClickBtn(this);
    if (dialog->Execute()) {
        SetText(dialog->FileName);
        FilterIndex = dialog->FilterIndex;
        if (OnDialogExit) OnDialogExit(this, true);
        SetModifiedState(true);
    } else if (OnDialogExit) {
        OnDialogExit(this, false);
    }
}

} // namespace tess::kitedit
