#pragma once
// The processing window: a borderless, always-on-top box over the main window
// while a conversion runs, showing only its label and the Abort button.

#include "platform/classlib/forms.h"

namespace tess {

namespace kitglass {
class TKitGlassButton;
}
namespace kitreflection {
class TKitReflectionLabel;
}
class TBatchRun;

class TForm2 : public TForm {
public:
    explicit TForm2(TComponent* AOwner);

    kitreflection::TKitReflectionLabel* Label1 = nullptr;
    kitglass::TKitGlassButton* AbortBtn = nullptr;

    // The run Abort stops; the main window sets it.
    TBatchRun* Run = nullptr;

    void AbortBtnClick(TObject* Sender);
    void AbortBtnMouseEnter(TObject* Sender);
    void AbortBtnMouseLeave(TObject* Sender);
};

extern TForm2* Form2;

} // namespace tess
