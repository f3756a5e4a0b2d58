#pragma once
// The settings window: the DNG converter's path, the version check at start-up
// and an update check on request.
//
// Every close (OK, Cancel, "Check Now", the system menu) writes the version-check
// choice to raw.ini; only OK changes the converter path. OK keeps the
// stored converter when the user did not pick another one, even while its file
// cannot be seen (an unmounted disk); a newly picked converter must be a program
// the user may run, else the window says so and stays open. The form owns its
// controls; ConverterPath and Updater are borrowed from the main window.

#include "platform/classlib/forms.h"

#include <functional>
#include <string>

namespace tess {

namespace kitglass {
class TKitGlassButton;
}
namespace kitedit {
class TKitFileNameEdit;
}
class TKitOfficeCheckBox;
class TLabel;
class TAutoUpdater;

class TForm3 : public TForm {
public:
    explicit TForm3(TComponent* AOwner);

    TLabel* Label1 = nullptr;
    kitedit::TKitFileNameEdit* DNGEdit = nullptr;
    TKitOfficeCheckBox* ver_check = nullptr;
    kitglass::TKitGlassButton* verBtn = nullptr;
    kitglass::TKitGlassButton* okBtn = nullptr;
    kitglass::TKitGlassButton* CancelBtn = nullptr;

    // What the window works on; the main window sets them before showing it.
    std::string* ConverterPath = nullptr; // the main window's DNG converter path
    TAutoUpdater* Updater = nullptr;      // "Check Now" asks it

    void FormCreate(TObject* Sender);
    void FormActivate(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void okBtnClick(TObject* Sender);
    void CancelBtnClick(TObject* Sender);
    void verBtnClick(TObject* Sender);

private:
    void LayOut();
    // The edit's text as FormActivate set it: OK with this text keeps the stored path.
    std::string FShownPath;
    // Set when the window is shown: the next activation fills the edit. Later
    // activations (after a message box over the window) keep the user's choice.
    bool FFillOnActivate = false;
};

extern TForm3* Form3;

// The filter of the converter's open dialog: any file, since programs here
// carry no extension; the choice is checked to be a program on OK.
inline constexpr const char* kConverterFilter = "DNG converter (*)|*";

} // namespace tess
