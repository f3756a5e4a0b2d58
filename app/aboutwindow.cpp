#include "app/aboutwindow.h"

#include "app/aboutpicture.h"
#include "app/helpmessages.h"
#include "platform/classlib/extctrls.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/stdctrls.h"
#include "platform/shell/shellopen.h"
#include "ui/controls/htmllabel.h"
#include "ui/controls/kitglassbutton.h"
#include "ui/controls/kitsmoothpanel.h"

#include <algorithm>
#include <string>

namespace tess {

TForm4* Form4 = nullptr;

namespace {

// Spacing in pixels; everything else follows the fonts.
constexpr int kMargin = 12, kInset = 16, kGap = 6;
constexpr int kPanelMinWidth = 425, kPanelMinHeight = 257;
constexpr int kPictureBox = 112;
constexpr int kPanelRounding = 10, kPanelShadow = 10;
constexpr int kMinButtonWidth = 75;
constexpr int kLinkPoints = 10;

// The link's text: the address alone, an anchor drawn in 10-point bold.
std::string LinkText(const std::string& Address) {
    return "<a href=\"" + Address + "\"><font size=\"" + std::to_string(kLinkPoints) + "\"><b>" + Address +
           "</b></font></a>";
}

// The desktop's program for web addresses opens the page, else the one for
// HTML files, as Help's pages open; with neither the user hears so.
void OpenWebPage(const std::string& Address) {
    if (!GetDefaultProgram(MimeTypeOf(Address)).empty() && ShellOpen(Address)) return;
    if (BrowseURL(Address) == 0) ShowNoBrowser(Address);
}

} // namespace

TForm4::TForm4(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    SetName("Form4");
    SetCaption("Tessarine");
    SetBorderStyle(TFormBorderStyle::bsSingle);
    SetBorderIcons(biSystemMenu);
    Position = TPosition::poMainFormCenter;
    KeyPreview = true; // Escape closes it from whichever control has the focus
    OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };

    KitSmoothPanel1 = new TKitSmoothPanel(this);
    KitSmoothPanel1->SetName("KitSmoothPanel1");
    KitSmoothPanel1->ApplyStyle(0);
    KitSmoothPanel1->GetFill()->SetRounding(kPanelRounding);
    KitSmoothPanel1->GetFill()->SetShadowOffset(kPanelShadow);
    KitSmoothPanel1->GetCaptionData()->SetText("Tessarine");
    KitSmoothPanel1->GetCaptionData()->GetFont()->SetStyle(TFontStyles{fsBold});
    KitSmoothPanel1->GetCaptionData()->GetFont()->SetSize(12);
    KitSmoothPanel1->SetParent(this);

    auto label = [this](const char* Name, const std::string& Text) {
        auto* l = new TLabel(this);
        l->SetName(Name);
        l->SetCaption(Text);
        l->SetTransparent(true);
        l->SetParent(KitSmoothPanel1);
        return l;
    };
    Label1 = label("Label1", "Tessarine - RAW to DNG and TIFF Batch Converter");
    Label1->GetFont()->SetStyle(TFontStyles{fsBold});
    Label2 = label("Label2", "This program is open source");
    Label3 = label("Label3", "Written by the Tessarine developers and contributors.");
    Label4 = label("Label4", "Translators are welcome: write to translate@tessarine.example");

    HTMLTextLabel1 = new htmllabel::THTMLTextLabel(this);
    HTMLTextLabel1->SetName("HTMLTextLabel1");
    HTMLTextLabel1->SetTransparent(true);
    HTMLTextLabel1->SetHTMLText(LinkText(kAboutWebPage));
    HTMLTextLabel1->URLOpener = OpenWebPage;
    HTMLTextLabel1->SetParent(KitSmoothPanel1);

    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetCenter(true);
    Image1->SetProportional(true);
    Image1->SetStretch(true);
    Image1->GetPicture()->SetGraphic(NewAboutPicture().get());
    Image1->SetParent(KitSmoothPanel1);

    KitGlassButton1 = new kitglass::TKitGlassButton(this);
    KitGlassButton1->SetName("KitGlassButton1");
    KitGlassButton1->SetCaption("&Close");
    KitGlassButton1->OnClick = [this](TObject* Sender) { ExitBtnClick(Sender); };
    KitGlassButton1->SetParent(KitSmoothPanel1);

    LayOut();
    EndLoading();
}

// The picture on the left, the texts beside it, Close at the bottom right;
// the panel grows to fit the fonts.
void TForm4::LayOut() {
    TMeasureCanvas body(GetFont());
    int lineH = body.Valid() ? body.Canvas().TextHeight("Ag") : 13;
    auto width = [](TLabel* L) {
        TMeasureCanvas m(L->GetFont());
        return m.Valid() ? m.Canvas().TextWidth(L->GetCaption()) : int(L->GetCaption().size()) * 7;
    };
    TMeasureCanvas caption(KitSmoothPanel1->GetCaptionData()->GetFont());
    int captionH = caption.Valid() ? caption.Canvas().TextHeight("Ag") : 20;

    int top = kInset + captionH + kGap * 2;
    int textLeft = kInset + kPictureBox + kInset;
    int textW = 0;
    int y = top;
    for (TLabel* l : {Label1, Label2, Label3, Label4}) {
        int w = width(l);
        l->SetBounds(textLeft, y, w, lineH);
        textW = std::max(textW, w);
        y += lineH + kGap;
    }
    TFont linkFont;
    linkFont.Assign(HTMLTextLabel1->GetFont());
    linkFont.SetSize(kLinkPoints);
    linkFont.SetStyle(TFontStyles{fsBold});
    TMeasureCanvas link(&linkFont);
    const int linkW = link.Valid() ? link.Canvas().TextWidth(kAboutWebPage) : 250;
    const int linkH = link.Valid() ? link.Canvas().TextHeight("Ag") : lineH + 4;
    // Room for the text's shadow offset beside and below it.
    HTMLTextLabel1->SetBounds(textLeft, y, linkW + 4, linkH + 4);
    textW = std::max(textW, linkW + 4);
    y += linkH + 4;

    int buttonH = lineH + 12;
    int buttonW = std::max(kMinButtonWidth, width(Label2) / 3);
    int panelW = std::max(kPanelMinWidth, textLeft + textW + kInset + kPanelShadow);
    int contentBottom = std::max(y, top + kPictureBox);
    int panelH = std::max(kPanelMinHeight, contentBottom + kGap * 2 + buttonH + kInset + kPanelShadow);
    Image1->SetBounds(kInset, top, kPictureBox, kPictureBox);
    KitGlassButton1->SetBounds(panelW - kPanelShadow - kInset - buttonW, panelH - kPanelShadow - kInset - buttonH,
                               buttonW, buttonH);
    KitSmoothPanel1->SetBounds(kMargin, kMargin, panelW, panelH);
    SetClientWidth(panelW + 2 * kMargin);
    SetClientHeight(panelH + 2 * kMargin);
}

void TForm4::ExitBtnClick(TObject*) { Close(); }

void TForm4::FormKeyDown(TObject*, WORD& Key, TShiftState) {
    if (Key != VK_ESCAPE) return;
    Close();
    Key = 0;
}

} // namespace tess
