#include "app/settingswindow.h"

#include "app/options.h"
#include "platform/classlib/filedialogs.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/stdctrls.h"
#include "platform/shell/specialfolders.h"
#include "platform/sys/exception.h"
#include "platform/sys/sysutils.h"
#include "platform/window/messages.h"
#include "ui/controls/kitfilenameedit.h"
#include "ui/controls/kitglassbutton.h"
#include "ui/controls/kitofficecheckbox.h"
#include "update/autoupdater.h"

#include <algorithm>

namespace tess {

TForm3* Form3 = nullptr;

namespace {

// Spacing of the window in pixels; the rest follows the font.
constexpr int kMargin = 12, kGap = 8;
constexpr int kMinEditWidth = 360;
constexpr int kMinButtonWidth = 75;

std::string WithoutAccelerator(std::string Text) {
    Text.erase(std::remove(Text.begin(), Text.end(), '&'), Text.end());
    return Text;
}

} // namespace

TForm3::TForm3(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    SetName("Form3");
    SetCaption("Tessarine Setup");
    SetBorderStyle(TFormBorderStyle::bsSingle);
    SetBorderIcons(biSystemMenu);
    Position = TPosition::poScreenCenter;

    Label1 = new TLabel(this);
    Label1->SetName("Label1");
    Label1->SetCaption("Adobe DNG Converter Path:");
    Label1->SetParent(this);

    DNGEdit = new kitedit::TKitFileNameEdit(this);
    DNGEdit->SetName("DNGEdit");
    DNGEdit->SetText("");
    DNGEdit->DialogKind = kitedit::fdOpen;
    DNGEdit->Filter = kConverterFilter;
    DNGEdit->DialogOptions = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofNoNetworkButton | ofEnableSizing;
    DNGEdit->EditorEnabled = false;
    DNGEdit->SetParent(this);

    ver_check = new TKitOfficeCheckBox(this);
    ver_check->SetName("ver_check");
    ver_check->SetCaption("Check For A New Version on Startup");
    ver_check->SetAlignment(kitoffice::TLeftRight::taRightJustify);
    ver_check->SetChecked(true);
    ver_check->SetParent(this);

    auto button = [this](const char* Name, const char* Caption, void (TForm3::*Handler)(TObject*)) {
        auto* b = new kitglass::TKitGlassButton(this);
        b->SetName(Name);
        b->SetCaption(Caption);
        b->OnClick = [this, Handler](TObject* Sender) { (this->*Handler)(Sender); };
        b->SetParent(this);
        return b;
    };
    verBtn = button("verBtn", "Check No&w", &TForm3::verBtnClick);
    okBtn = button("okBtn", "&OK", &TForm3::okBtnClick);
    CancelBtn = button("CancelBtn", "&Cancel", &TForm3::CancelBtnClick);

    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnShow = [this](TObject*) { FFillOnActivate = true; };
    OnActivate = [this](TObject* Sender) { FormActivate(Sender); };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    LayOut();
    EndLoading();
}

// Sizes come from the form's font, so the window fits whatever font the
// system substitutes.
void TForm3::LayOut() {
    TMeasureCanvas measure(GetFont());
    TCanvas& c = measure.Canvas();
    int lineH = measure.Valid() ? c.TextHeight("Ag") : 13;
    auto textW = [&](const std::string& s) { return measure.Valid() ? c.TextWidth(s) : int(s.size()) * 6; };

    int buttonH = lineH + 12;
    auto buttonW = [&](kitglass::TKitGlassButton* b) {
        return std::max(kMinButtonWidth, textW(WithoutAccelerator(b->GetCaption())) + 24);
    };
    int verW = buttonW(verBtn), okW = buttonW(okBtn), cancelW = buttonW(CancelBtn);
    int checkW = textW(ver_check->GetCaption()) + 24;
    int innerW = std::max({kMinEditWidth, textW(Label1->GetCaption()), checkW, verW + okW + cancelW + 4 * kGap});

    int y = kMargin;
    Label1->SetBounds(kMargin, y, textW(Label1->GetCaption()), lineH);
    y += lineH + 4;
    int editH = lineH + 8;
    DNGEdit->SetBounds(kMargin, y, innerW, editH);
    y += editH + kGap;
    ver_check->SetBounds(kMargin, y, checkW, lineH + 4);
    y += lineH + 4 + 2 * kGap;
    verBtn->SetBounds(kMargin, y, verW, buttonH);
    CancelBtn->SetBounds(kMargin + innerW - cancelW, y, cancelW, buttonH);
    okBtn->SetBounds(kMargin + innerW - cancelW - kGap - okW, y, okW, buttonH);
    SetClientWidth(innerW + 2 * kMargin);
    SetClientHeight(y + buttonH + kMargin);
}

void TForm3::FormCreate(TObject*) {
    TIniOptionStore ini{std::string(kOptionsFileName)};
    ver_check->SetChecked(ini.ReadInteger("Settings", "VersionCheck", 1) == 1);
}

void TForm3::FormActivate(TObject*) {
    if (!FFillOnActivate) return;
    FFillOnActivate = false;
    std::string stored = ConverterPath != nullptr ? *ConverterPath : std::string();
    FShownPath = FileExists(stored) ? stored : std::string();
    DNGEdit->SetText(FShownPath);
    std::string folder = stored.empty() ? std::string() : ExtractFileDir(stored);
    DNGEdit->InitialDir = !folder.empty() && DirectoryExists(folder) ? folder : GetHomeDir();
}

// Every close writes the check box's choice, whichever way the window closed;
// the converter's path is the main window's to save.
void TForm3::FormClose(TObject*, TCloseAction&) {
    try {
        TIniOptionStore ini{std::string(kOptionsFileName)};
        ini.WriteInteger("Settings", "VersionCheck", ver_check->GetChecked() ? 1 : 0);
        ini.UpdateFile();
    } catch (const EIniFileException& E) {
        Application->MessageBox(E.Message, "", MB_OK | MB_ICONERROR);
    }
}

void TForm3::okBtnClick(TObject*) {
    std::string chosen = DNGEdit->GetText();
    // An unchanged edit keeps the stored path, even one whose disk is not mounted now.
    if (chosen != FShownPath) {
        if (!IsRunnableProgram(chosen)) {
            Application->MessageBox("The DNG converter must be a program you are allowed to run:\r\n\r\n" + chosen, "",
                                    MB_OK | MB_ICONWARNING);
            return;
        }
        if (ConverterPath != nullptr) *ConverterPath = chosen;
    }
    if (IsModal()) ModalResult = mrOk;
    else Close();
}

void TForm3::CancelBtnClick(TObject*) { Close(); }

void TForm3::verBtnClick(TObject*) {
    if (Updater != nullptr) Updater->CheckNow();
    Close();
}

} // namespace tess
