#pragma once
// What the common dialogs (file, folder, colour, font) share: the component base,
// and the hook by which tests see a dialog on screen and answer it.

#include "platform/classlib/forms.h"

#include <functional>
#include <string>

namespace tess {

// A dialog component: set its properties, call Execute, read the result back.
class TCommonDialog : public TComponent {
public:
    explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}
    // Shows the dialog modally; true when the user accepted it.
    virtual bool Execute() = 0;
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;
};

enum class TCommonDialogKind { cdOpen, cdSave, cdFolder, cdColor, cdFont };

// A dialog on screen as a test sees it. Accept presses OK (and returns false when
// the dialog refuses and stays up); Cancel closes it. Each kind has its own view
// (TFileDialogView, TFolderDialogView, ...) with the dialog's parts.
class TCommonDialogView {
public:
    virtual ~TCommonDialogView() = default;
    virtual TCommonDialogKind Kind() const = 0;
    virtual bool Accept() = 0;
    virtual void Cancel() = 0;
    TForm* Form = nullptr;
    std::string Caption() const { return Form != nullptr ? Form->GetCaption() : std::string(); }
};

// Called once each dialog is up, on the window thread, from inside its modal
// loop. A dialog the hook neither accepts nor cancels stays up for input.
using TCommonDialogHook = std::function<void(TCommonDialogView& View)>;
void SetCommonDialogHook(TCommonDialogHook Hook);

// For the dialogs: runs the hook, if any, once Form is showing modally, then
// shows it and returns its modal result.
TModalResult RunCommonDialog(TCommonDialogView& View);

class TLabel;
// A dialog's form, being loaded (the caller ends with EndLoading): the classic
// dialog frame with a system menu, centred on the screen, in the face colour.
TForm* NewDialogForm(const std::string& Caption, int ClientWidth, int ClientHeight, bool Sizeable = false);
// A one-line label on a dialog form.
TLabel* NewDialogLabel(TForm* Form, const std::string& Text, int X, int Y, int Width);

} // namespace tess
