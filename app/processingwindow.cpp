#include "app/processingwindow.h"

#include "app/batchrun.h"
#include "ui/controls/kitglassbutton.h"
#include "ui/controls/kitreflectionlabel.h"
#include "ui/html/htmlrender.h"

#include <algorithm>

namespace tess {

TForm2* Form2 = nullptr;

namespace {

// Room around the text and the button, and between them.
constexpr int kMargin = 8;
// The glass button's least size, and the room beside its caption.
constexpr int kButtonMinWidth = 100, kButtonMinHeight = 32, kButtonPadding = 24;

// The extent of HTML text drawn in Font, unwrapped.
TSize MeasureHTML(const std::string& HTML, TFont* Font) {
    TBitmap bitmap;
    bitmap.SetSize(1, 1);
    TCanvas* c = bitmap.GetCanvas();
    c->SetFont(Font);
    THTMLRenderOptions o;
    o.MeasureOnly = true;
    o.WordWrap = false;
    THTMLRenderOutput out;
    HTMLRenderText(c, HTML, TRect{0, 0, 4096, 4096}, o, out);
    return {out.ExtentX, out.ExtentY};
}

TSize MeasureText(const std::string& Text, TFont* Font) {
    TBitmap bitmap;
    bitmap.SetSize(1, 1);
    TCanvas* c = bitmap.GetCanvas();
    c->SetFont(Font);
    return c->TextExtent(Text);
}

// A caption as shown: the accelerator's "&" is not drawn ("&&" shows one).
std::string ShownCaption(const std::string& Caption) {
    std::string s;
    for (size_t i = 0; i < Caption.size(); ++i) {
        if (Caption[i] == '&' && i + 1 < Caption.size()) ++i;
        s += Caption[i];
    }
    return s;
}

} // namespace

TForm2::TForm2(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    SetCaption("");
    SetBorderStyle(TFormBorderStyle::bsSingle);
    SetBorderIcons(0);
    SetFormStyle(TFormStyle::fsStayOnTop);
    Position = TPosition::poMainFormCenter;
    SetColor(clBtnFace);
    SetAlphaBlend(true);
    SetAlphaBlendValue(220);
    SetTransparentColor(true);
    SetTransparentColorValue(clBtnFace);

    Label1 = new kitreflection::TKitReflectionLabel(this);
    Label1->SetName("Label1");
    Label1->SetParent(this);
    Label1->SetHTMLText(TProcessingWindowState::kLabelText);

    AbortBtn = new kitglass::TKitGlassButton(this);
    AbortBtn->SetName("AbortBtn");
    AbortBtn->SetParent(this);
    AbortBtn->SetCaption(TProcessingWindowState::kAbortCaption);
    AbortBtn->BackColor = clRed;
    AbortBtn->OnClick = [this](TObject* Sender) { AbortBtnClick(Sender); };
    AbortBtn->OnMouseEnter = [this](TObject* Sender) { AbortBtnMouseEnter(Sender); };
    AbortBtn->OnMouseLeave = [this](TObject* Sender) { AbortBtnMouseLeave(Sender); };
    EndLoading();
    Arrange();
}

void TForm2::CreateParams(TCreateParams& Params) {
    TForm::CreateParams(Params);
    Params.Style &= ~DWORD(WS_CAPTION);
    Params.Style |= WS_POPUP | WS_BORDER;
}

void TForm2::Arrange() {
    TSize text = MeasureHTML(Label1->JoinedHTMLText(), Label1->GetFont());
    // The reflection hangs below the text.
    int labelW = text.cx + 2 * kMargin;
    int labelH = text.cy + Label1->GetReflectionSize();
    TSize caption = MeasureText(ShownCaption(AbortBtn->GetCaption()), AbortBtn->GetFont());
    int buttonW = std::max(kButtonMinWidth, caption.cx + kButtonPadding);
    int buttonH = std::max(kButtonMinHeight, caption.cy + kButtonPadding / 2);
    int clientW = std::max(labelW, buttonW) + 2 * kMargin;
    Label1->SetBounds((clientW - labelW) / 2, kMargin, labelW, labelH);
    AbortBtn->SetBounds((clientW - buttonW) / 2, kMargin + labelH + kMargin, buttonW, buttonH);
    SetClientWidth(clientW);
    SetClientHeight(AbortBtn->GetTop() + buttonH + kMargin);
}

void TForm2::AbortBtnClick(TObject*) {
    if (Run) Run->AbortBtnClick();
    Close();
}

void TForm2::AbortBtnMouseEnter(TObject*) {
    if (Run) Run->AbortBtnMouseEnter();
    if (Screen) Screen->SetCursor(crDefault);
}

void TForm2::AbortBtnMouseLeave(TObject*) {
    // A leave that comes after the window closed or the run ended must not
    // bring the hourglass back for good.
    if (!GetVisible() || (Run && !Run->IsRunning())) return;
    if (Run) Run->AbortBtnMouseLeave();
    if (Screen) Screen->SetCursor(crHourGlass);
}

} // namespace tess
