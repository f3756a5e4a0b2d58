#pragma once
// Message boxes: our own modal forms with the buttons, icons and results of the
// class library's message dialogs, and a hook by which tests answer them.

#include "platform/classlib/forms.h"

#include <functional>
#include <string>
#include <vector>

namespace tess {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : uint32_t {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};
using TMsgDlgButtons = uint32_t;
inline constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
inline constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
inline constexpr TMsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

// Returns the modal result of the button pressed (mrCancel when closed otherwise).
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx = 0);
// An information-less box with an OK button, titled with the application title.
void ShowMessage(const std::string& Msg);
// The form MessageDlg shows; the caller shows it modally and frees it.
TForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
// The system message box: MB_* flags in, ID* answer out.
int ShowMessageBox(const std::string& Text, const std::string& Caption, UINT Flags);

// What a test sees of a box on screen.
struct TMessageBoxInfo {
    std::string Caption;
    std::string Text;
    TMsgDlgType Type = TMsgDlgType::mtCustom;
    std::vector<std::string> Buttons; // captions, left to right
    TForm* Form = nullptr;
};
// Called once each box is up, on the window thread; its answer closes the box
// as that button would (mrNone leaves it open for the test to click).
using TMessageBoxHook = std::function<TModalResult(const TMessageBoxInfo& Box)>;
void SetMessageBoxHook(TMessageBoxHook Hook);

} // namespace tess
