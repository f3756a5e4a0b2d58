#pragma once
// The processing window: a borderless, always-on-top box over the main window
// while a conversion runs, showing only its label and the Abort button.
//
// The window is alpha-blended and its button-face background is its colour
// key, so only the label's text (with its reflection) and the button show.
// Its size comes from measuring the label's text and the button's caption in
// their fonts. Abort stops the run after the step under way and closes the
// window; over the button the screen cursor is the default one, elsewhere the
// hourglass of the run.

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

protected:
    // A single border and no caption bar.
    void CreateParams(TCreateParams& Params) override;

private:
    // Sizes the label to its text, the button to its caption, and the window
    // around both.
    void Arrange();
};

extern TForm2* Form2;

} // namespace tess
