#pragma once
// The about window: the program's name, its notices and a link to its web
// page, with a picture, on a smooth panel. "&Close" and Escape close it, as the
// system menu does. The form owns its controls.

#include "platform/classlib/forms.h"

namespace tess {

namespace kitglass {
class TKitGlassButton;
}
namespace htmllabel {
class THTMLTextLabel;
}
class TKitSmoothPanel;
class TLabel;
class TImage;

class TForm4 : public TForm {
public:
    explicit TForm4(TComponent* AOwner);

    TKitSmoothPanel* KitSmoothPanel1 = nullptr;
    kitglass::TKitGlassButton* KitGlassButton1 = nullptr; // "&Close"
    TLabel* Label1 = nullptr;                             // the program's name and job
    TLabel* Label2 = nullptr;                             // open source
    TLabel* Label3 = nullptr;                             // the makers' notice
    TLabel* Label4 = nullptr;                             // translators, with a contact address
    htmllabel::THTMLTextLabel* HTMLTextLabel1 = nullptr;  // the link to the web page
    TImage* Image1 = nullptr;

    void ExitBtnClick(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

private:
    void LayOut();
};

extern TForm4* Form4;

// The web page the link opens; a placeholder that names no vendor.
inline constexpr const char* kAboutWebPage = "https://www.tessarine.example/";

} // namespace tess
