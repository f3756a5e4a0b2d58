#pragma once
// The preview window: the main view's image fitted to a larger view, its
// histogram, the file's name and size, and the colour under the mouse; while
// the left button is held the image shows at 100 % and pans. The window owns
// its controls; the main view it copies from is borrowed.

#include "platform/classlib/forms.h"

#include <functional>
#include <string>

namespace tess {

namespace kitglass {
class TKitGlassButton;
}
namespace kitedit {
class TKitEdit;
}
class TRododUzView;
class TRododUzProc;
class THistogramBox;
class TKitSmoothPanel;
class TLabel;

class TForm5 : public TForm {
public:
    explicit TForm5(TComponent* AOwner);

    TRododUzView* image1 = nullptr;
    kitglass::TKitGlassButton* CancelBtn = nullptr;
    TRododUzProc* RododUzProc1 = nullptr;
    TKitSmoothPanel* KitSmoothPanel9 = nullptr;
    THistogramBox* hist1 = nullptr;
    kitedit::TKitEdit* R_edit = nullptr;
    kitedit::TKitEdit* G_Edit = nullptr;
    kitedit::TKitEdit* B_Edit = nullptr;
    TLabel* Label1 = nullptr; // file name
    TLabel* Label2 = nullptr; // pixel size

    // What the window previews; the main window sets them before showing it:
    // its view, and the full path of the file selected in its file list.
    TRododUzView* MainView = nullptr;
    std::function<std::string()> SelectedFile;

    void FormCreate(TObject* Sender);
    void FormActivate(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void CancelBtnClick(TObject* Sender);
    void image1Click(TObject* Sender);
    void image1KeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void image1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void image1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void image1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    bool IsPanning() const { return FPanning; }

protected:
    void CreateWnd() override;

private:
    void BuildControls();
    void CopyMainPicture();
    void LayOut();
    void ShowColorAt(int X, int Y);

    bool FPanning = false;
    // Scroll range per client pixel: the pointer's travel over the view spans
    // the whole image at 100 %.
    double FRatioX = 0, FRatioY = 0;
};

extern TForm5* Form5;

} // namespace tess
