#pragma once
// The about window.

#include "platform/classlib/forms.h"

namespace tess {

namespace kitglass {
class TKitGlassButton;
}
class TKitSmoothPanel;

class TForm4 : public TForm {
public:
    explicit TForm4(TComponent* AOwner);

    TKitSmoothPanel* KitSmoothPanel1 = nullptr;
    kitglass::TKitGlassButton* KitGlassButton1 = nullptr; // "&Close"

    void ExitBtnClick(TObject* Sender);
};

extern TForm4* Form4;

} // namespace tess
