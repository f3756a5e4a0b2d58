#pragma once
// The preview window: the main view's image fitted to a larger view, its
// histogram, the file's name and size, and the colour under the mouse; while
// the left button is held the image shows at 100 % and pans.

#include "platform/classlib/forms.h"

#include <functional>
#include <string>

namespace tess {

namespace kitglass {
class TKitGlassButton;
}
class TRododUzView;

class TForm5 : public TForm {
public:
    explicit TForm5(TComponent* AOwner);

    TRododUzView* image1 = nullptr;
    kitglass::TKitGlassButton* CancelBtn = nullptr;

    // What the window previews; the main window sets them before showing it:
    // its view, and the full path of the file selected in its file list.
    TRododUzView* MainView = nullptr;
    std::function<std::string()> SelectedFile;

    void FormCreate(TObject* Sender);
    void FormActivate(TObject* Sender);
};

extern TForm5* Form5;

} // namespace tess
