#pragma once
// The settings window: the DNG converter's path, the version check at start-up
// and an update check on request.

#include "platform/classlib/forms.h"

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
};

extern TForm3* Form3;

} // namespace tess
