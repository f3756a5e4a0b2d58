#include "app/mainwindow.h"

#include "app/aboutwindow.h"
#include "app/helpmessages.h"
#include "app/infotexts.h"
#include "app/previewwindow.h"
#include "app/processdetails.h"
#include "app/processingwindow.h"
#include "app/processrunner.h"
#include "app/settingswindow.h"
#include "app/shownsize.h"
#include "app/windowpump.h"
#include "imaging/io/formatregistry.h"
#include "imaging/iocomponent/extplugins.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/view/rododuzview.h"
#include "platform/classlib/dialogs.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/stdctrls.h"
#include "platform/kernel/programpath.h"
#include "platform/kernel/sharedmemory.h"
#include "platform/shell/specialfolders.h"
#include "platform/shell/trash.h"
#include "platform/sys/inifiles.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/sysutils.h"
#include "platform/window/messages.h"
#include "ui/controls/dirlistex.h"
#include "ui/controls/drivecomboex.h"
#include "ui/controls/filelistex.h"
#include "ui/controls/kitdirectoryedit.h"
#include "ui/controls/kitglassbutton.h"
#include "ui/controls/kitgroupbox.h"
#include "ui/controls/kitofficecheckbox.h"
#include "ui/controls/kitofficeglyphs.h"
#include "ui/controls/kitofficeradiogroup.h"
#include "ui/controls/kitpanel.h"
#include "ui/controls/kitprogressbar.h"
#include "ui/controls/kittrackbar.h"
#include "ui/controls/lucombo.h"
#include "update/autoupdater.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <utility>

namespace tess {

TForm1* Form1 = nullptr;
std::string TForm1::ProgramDirOverride;

namespace {

// Colours of the option panels' rules.
constexpr TColor kLightBlue = 0xFFE4CA;
constexpr TColor kPaleBlue = 0xFFF4EA;
constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kGrey = 0x808080;
constexpr TColor kBlue = 0xFF8000;
constexpr TColor kYellow = 0x00FFFF;
constexpr TColor kRed = 0x0000FF;

constexpr int kFileTypeCameraRaw = 20;

// What the label under the view says of a file the view could not show. A
// refusal of the image library is told by what it means for the file; the
// library's own words go to the hint.
struct TUnreadable {
    std::string Caption, Hint;
};

TUnreadable UnreadableFile(const std::string& Path, std::string Reason) {
    // No format by its name: what the file itself is says more.
    if (Reason.empty() || Reason == RDIONoFormatReason) {
        struct stat st {};
        if (::stat(Path.c_str(), &st) != 0) Reason = std::strerror(errno);
        else if (st.st_size == 0) Reason = "the file is empty";
        else Reason = "damaged or unknown contents";
    }
    const std::string_view plain = RefusalText(Reason);
    if (!plain.empty()) return {"Cannot read: " + std::string(plain), Reason};
    return {"Cannot read: " + Reason, ""};
}

// The configuration folder's missing parents are made quietly; the working
// folder itself raises the class library's I/O error when it cannot be made.
void MakeWorkingFolder(const std::string& Dir) {
    if (DirectoryExists(Dir)) return;
    ForceDirectories(ExtractFileDir(Dir));
    MkDir(Dir);
}

std::string WithSlash(std::string Dir) {
    if (Dir.empty() || Dir.back() != '/') Dir += '/';
    return Dir;
}

// The view draws no focus mark of its own: black and white dots inside its
// edge, seen on any picture, show that Tab has left the focus there.
void DrawViewFocus(TRododUzView* View) {
    if (!View->Focused()) return;
    HWND h = View->GetHandle();
    HDC dc = GetDC(h);
    if (dc == nullptr) return;
    TCanvas c;
    c.SetHandle(dc);
    TRect r = View->GetClientRect();
    c.GetBrush()->SetColor(clBlack);
    c.FrameRect(r);
    kitoffice::DrawDottedFocusFrame(&c, {r.left, r.top, r.right - 1, r.bottom - 1}, clWhite);
    c.SetHandle(nullptr);
    ReleaseDC(h, dc);
}

// The view holds one file alone: the layers an earlier layers file left go
// first, since a picture loads into the current layer and the others would
// stay drawn around it.
void ShowNothing(TRododUzView* View) {
    View->LayersClear();
    View->Clear();
}

} // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
    // The run exists from the start, whatever the creation handler meets later.
    ExeDir = ProgramDirOverride.empty() ? GetProgramDir() : WithSlash(ProgramDirOverride);
    WorkDir = IniConfigFolder();
    FSystemRunner = NewPosixProcessRunner();
    FDetails = std::make_unique<TProcessDetails>(this, WorkDir + "/" + kDetailsLogName);
    FRunner = std::make_unique<TDetailsRunner>(*FSystemRunner, *FDetails);
    FRun = std::make_unique<TBatchRun>(Options, TConversionPaths{ExeDir, WorkDir}, *FRunner,
                                       [](const std::string& Path) { return MoveToTrash(Path); });
    BeginLoading();
    BuildControls();
    BindEvents();
    EndLoading();
    ArrangeControls();
    LinkFileControls();
}

TForm1::~TForm1() {
    UnhookIdle();
    // The strip is resized while the form's base part frees its controls.
    if (Panels[5] != nullptr) Panels[5]->OnResize = nullptr;
}

void TForm1::UnhookIdle() {
    if (!std::exchange(FIdleHooked, false)) return;
    if (Application != nullptr) Application->OnIdle = nullptr;
}

void TForm1::LoadRawPlugin() {
    UnhookIdle();
    if (!std::exchange(FRawPluginPending, false)) return;
    RDIOPluginLoad(ExeDir + kRawPluginName);
}

std::string TForm1::GetSpecialFolderPath(int Folder) { return ::tess::GetSpecialFolderPath(Folder); }

std::string TForm1::OptionsFile() const { return WorkDir + "/" + std::string(kOptionsFileName); }

bool TForm1::ConverterExists() const { return FileExists(Options.DNGConverterPath); }

void TForm1::ShowError(const std::string& Text) {
    Application->MessageBox(Text, Application->Title, MB_OK | MB_ICONERROR);
}

std::string TForm1::SelectedFile() { return FileListBox1->SelectedPath(); }

void TForm1::BindEvents() {
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnActivate = [this](TObject* s) { FormActivate(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };

    TIFFCheck->OnClick = [this](TObject* s) { TIFFCheckClick(s); };
    DNGCheck->OnClick = [this](TObject* s) { DNGCheckClick(s); };
    bit_radio->OnClick = [this](TObject* s) { bit_radioClick(s); };
    BrightnessBar->OnChange = [this](TObject* s) { BrightnessBarChange(s); };

    // Controls whose only job is to hold a value: store it, then show the record.
    auto check = [this](TKitOfficeCheckBox* Box, bool TConversionOptions::*Field) {
        Box->OnClick = [this, Box, Field](TObject*) {
            if (FShowing) return;
            Options.*Field = Box->GetChecked();
        };
    };
    check(WB_cam, &TConversionOptions::WB_cam);
    check(WB_auto, &TConversionOptions::WB_auto);
    check(ColMatrixCheck, &TConversionOptions::ColMatrixCheck);
    check(original_check, &TConversionOptions::original_check);
    check(md5Check, &TConversionOptions::md5Check);
    check(detailsCheck, &TConversionOptions::detailsCheck);
    auto radio = [this](TKitOfficeRadioGroup* Group, int TConversionOptions::*Field) {
        Group->OnClick = [this, Group, Field](TObject*) {
            if (FShowing) return;
            Options.*Field = Group->GetItemIndex();
        };
    };
    radio(rotat_radio, &TConversionOptions::rotat_radio);
    radio(quality_radio, &TConversionOptions::quality_radio);
    radio(colspace_radio, &TConversionOptions::colspace_radio);
    radio(compression_radio, &TConversionOptions::compression_radio);
    radio(conversion_radio, &TConversionOptions::conversion_radio);
    radio(JPEG_radio, &TConversionOptions::JPEG_radio);
    auto combo = [this](lucombo::TLUCombo* Combo, int TConversionOptions::*Field) {
        Combo->OnChange = [this, Combo, Field](TObject*) {
            if (FShowing) return;
            Options.*Field = Combo->GetItemIndex();
        };
    };
    combo(gammaCombo, &TConversionOptions::gammaCombo);
    combo(HighlCombo, &TConversionOptions::HighlCombo);
    combo(CamRawCombo, &TConversionOptions::CamRawCombo);
    combo(BackCombo, &TConversionOptions::BackCombo);
    // A folder is in the record the moment its edit shows it, so showing the
    // record never puts an older folder back.
    auto folder = [this](kitedit::TKitDirectoryEdit* Edit, std::string TConversionOptions::*Field) {
        Edit->OnChange = [this, Edit, Field](TObject*) {
            if (FShowing) return;
            Options.*Field = Edit->GetText();
        };
    };
    folder(TIFFDir, &TConversionOptions::TIFFDir);
    folder(DNGDir, &TConversionOptions::DNGDir);

    OneBtn->OnClick = [this](TObject* s) { OneBtnClick(s); };
    ProcBtn->OnClick = [this](TObject* s) { ProcBtnClick(s); };
    ResetBtn->OnClick = [this](TObject* s) { ResetBtnClick(s); };
    ExitBtn->OnClick = [this](TObject* s) { ExitBtnClick(s); };
    AboutBtn->OnClick = [this](TObject* s) { AboutBtnClick(s); };
    HelpBtn->OnClick = [this](TObject* s) { HelpBtnClick(s); };
    SetupBtn->OnClick = [this](TObject* s) { SetupBtnClick(s); };
    for (kitglass::TKitGlassButton* b : InfoButtons) b->OnClick = [this](TObject* s) { InfoBtnClick(s); };

    FileListBox1->OnChange = [this](TObject* s) { FileListBox1Change(s); };
    FileListBox1->OnClick = [this](TObject* s) { FileListBox1Click(s); };
    img1->OnProgress = [this](TObject* s, int p) { img1Progress(s, p); };
    img1->OnClick = [this](TObject* s) { img1Click(s); };
    img1->OnPaint = [this](TObject*) { DrawViewFocus(img1); };

    upg1->OnError = [this](TObject* s, const std::string& r) { upg1Error(s, r); };
    upg1->OnNoUpdateAvailable = [this](TObject* s) { upg1NoUpdateAvailable(s); };
}

// ---- creation, activation, close

void TForm1::FormCreate(TObject*) {
    // However the handler ends, the lists then show the folder it left them in.
    TScopeGuard lists([this] { ShowFileControls(); });
    // Nothing waits on the mutex; it marks a running instance for other programs.
    FMutex = std::make_unique<TNamedMutex>();
    try {
        bool existed = false;
        FMutex->Create("RAW_Mutex", false, existed);
    } catch (const std::exception&) {
        FMutex.reset();
    }
    xy_Lbl->SetVisible(false);

    RDFormatRegistryRemove(kFileTypeCameraRaw);
    // The plug-in is loaded once the window has shown, or at the first file
    // before that: nothing before the first paint needs it.
    FRawPluginPending = true;
    if (Application != nullptr && !Application->OnIdle) {
        Application->OnIdle = [this](TObject*) { LoadRawPlugin(); };
        FIdleHooked = true;
    }

    TMessagePump pump = WindowMessagePump();
    auto process = pump.ProcessMessages;
    // The run changes its state between waits; each wait shows it first.
    pump.ProcessMessages = [this, process] {
        ShowRunState();
        if (process) process();
    };
    FRun->Pump = pump;
    // The processing window goes first when the run has ended, so that it never covers the box.
    FRun->OnError = [this](const std::string& Text) {
        ShowRunState();
        ShowError(Text);
    };
    FRun->OnMessage = [](const std::string& Text) { Application->MessageBox(Text, Application->Title, MB_OK); };
    FRun->OnConfirm = [](const std::string& Text) {
        return Application->MessageBox(Text, Application->Title, MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    FRun->OnDNGCheckChanged = [this] { ShowOptions(); };
    if (Form2 != nullptr) Form2->Run = FRun.get();

    // Without the working folder there is no raw.ini to read: the class library
    // reports the I/O error and the window keeps the state it was built with.
    try {
        MakeWorkingFolder(WorkDir);
    } catch (const std::exception&) {
        Application->HandleException(this);
        return;
    }
    // What a conversion step of a killed program left goes, and the older outputs come back.
    // A record that names anything but that step's own files is kept aside untouched, and said so.
    if (std::string told = TStepRecord::Recover(WorkDir); !told.empty()) ShowError(told);
    try {
        TIniOptionStore store(OptionsFile());
        Options.ReadFrom(store, GetSpecialFolderPath(CSIDL_MYPICTURES), GetSpecialFolderPath(CSIDL_PERSONAL));
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
    OpenRawFolder(Options.RawDir);
    // Shown at once, so that a start with TIFF off does not write its bar's
    // blank position over the stored brightness at close.
    Options.BrightnessPosition = Options.SavedBrightness;
    Options.BrightnessBarChange();
    upg1->SetActive(Options.VersionCheck);
    Options.DNGCheckClick(ConverterExists());
    ShowOptions();
}

// A stored folder that has gone falls back to the pictures folder, then home.
void TForm1::OpenRawFolder(const std::string& Folder) {
    for (const std::string& f : {Folder, GetSpecialFolderPath(CSIDL_MYPICTURES), GetHomeDir()}) {
        if (f.empty() || !DirectoryExists(f)) continue;
        try {
            FileListBox1->ApplyFilePath(f);
            return;
        } catch (const std::exception&) {
        }
    }
}

void TForm1::FormActivate(TObject*) {
    // The stored brightness comes back whenever the window is activated again.
    if (Options.TIFFCheck && Options.BrightnessPosition != Options.SavedBrightness) {
        Options.BrightnessPosition = Options.SavedBrightness;
        Options.BrightnessBarChange();
        ShowOptions();
    }
    if (!ConverterExists()) {
        Options.DNGCheck = false;
        Options.DNGCheckClick(false);
        ShowOptions();
        // Asked once per start: the question's own close activates the window
        // again. Not during a run, which leaves Setup alone.
        if (!FConverterAsked && !FRun->IsRunning()) {
            FConverterAsked = true;
            GetDNGDir();
        }
    } else if (Options.DNGCheck) {
        Options.DNGCheckClick(true);
        ShowOptions();
    }
}

void TForm1::GetDNGDir() {
    std::string text(kConverterNotFoundQuestion);
    if (MessageDlg(text, TMsgDlgType::mtInformation, mbYes | mbNo) == mrYes) {
        ShowSettings();
        Options.DNGCheck = ConverterExists();
    } else {
        Options.DNGCheck = false;
    }
    Options.DNGCheckClick(ConverterExists());
    ShowOptions();
}

void TForm1::FormCloseQuery(TObject*, bool& CanClose) {
    if (FRun == nullptr || !FRun->IsRunning()) return;
    // Never torn down under a waiting run: the run stops after its current step
    // and the window closes when it has ended. A converter that goes on after
    // that can be stopped at once, so that the program can always be ended.
    CanClose = false;
    if (!FCloseAfterRun) {
        FCloseAfterRun = true;
        if (FRun->RunEnabled) {
            FRun->AbortBtnClick();
            ShowRunState();
            return;
        }
    }
    FRun->AskStopStep();
    ShowRunState();
}

void TForm1::FormClose(TObject*, TCloseAction&) {
    TakeFolders();
    try {
        TIniOptionStore store(OptionsFile());
        Options.WriteTo(store);
    } catch (const std::exception& e) {
        ShowError(std::string("The options could not be saved: ") + e.what());
    }
}

void TForm1::TakeFolders() {
    if (!FileListBox1->GetDirectory().empty()) Options.RawDir = FileListBox1->GetDirectory();
    Options.TIFFDir = TIFFDir->GetText();
    Options.DNGDir = DNGDir->GetText();
}

void TForm1::FormKeyDown(TObject*, WORD& Key, TShiftState) {
    if (Key != VK_F1) return;
    ShowHelpPage(ExeDir + "help.html");
    Key = 0; // answered: no WM_HELP as well
}

void TForm1::WndProc(TMessage& Message) {
    if (Message.Msg == WM_HELP) {
        ShowHelpPage(ExeDir + "help.html");
        Message.Result = 1;
        return;
    }
    TForm::WndProc(Message);
}

void TForm1::ExitBtnClick(TObject*) { Close(); }

// ---- option rules

void TForm1::TIFFCheckClick(TObject*) {
    if (FShowing) return;
    Options.TIFFCheck = TIFFCheck->GetChecked();
    Options.TIFFCheckClick();
    ShowOptions();
}

void TForm1::DNGCheckClick(TObject*) {
    if (FShowing) return;
    Options.DNGCheck = DNGCheck->GetChecked();
    Options.DNGCheckClick(ConverterExists());
    ShowOptions();
}

void TForm1::bit_radioClick(TObject*) {
    if (FShowing) return;
    Options.SetBitRadio(bit_radio->GetItemIndex());
    ShowOptions();
}

void TForm1::BrightnessBarChange(TObject*) {
    Options.BrightnessPosition = BrightnessBar->GetPosition();
    Options.BrightnessBarChange();
    Label5->SetCaption(BrightnessFactorText(Options.BrightnessPosition));
    // Also when an activation or Reset moves it: the bar then has the focus.
    if (BrightnessBar->CanFocus()) BrightnessBar->SetFocus();
}

void TForm1::ResetBtnClick(TObject*) {
    if (MessageDlg(std::string(kResetQuestion), TMsgDlgType::mtCustom, mbOKCancel) != mrOk) return;
    Options.Reset(ConverterExists());
    ShowOptions();
}

void TForm1::ShowOptions() {
    FShowing = true;
    TScopeGuard done([this] { FShowing = false; });
    const TConversionOptions& o = Options;
    // During a run no option takes input: the run converts with the options it
    // started with, and the controls must not say otherwise.
    auto enable = [this](TControl* C, bool On) { C->SetEnabled(On && !FOptionsLocked); };

    enable(TIFFCheck, true);
    TIFFCheck->SetChecked(o.TIFFCheck);
    KitPanel8->SetColor(o.TIFFCheck ? kLightBlue : kSilver);
    KitPanel8->SetColorTo(o.TIFFCheck ? kPaleBlue : kSilver);
    TIFFCheck->GetFont()->SetColor(o.TIFFCheck ? kYellow : kRed);
    enable(TIFFDir, o.TIFFDirEnabled);
    TIFFLbl->SetEnabled(o.TIFFCheck);
    TIFFLbl->GetFont()->SetColor(o.TIFFCheck ? kBlue : kSilver);
    for (TControl* c :
         std::initializer_list<TControl*>{WB_cam, WB_auto, bit_radio, rotat_radio, quality_radio, colspace_radio})
        enable(c, o.TIFFCheck);
    enable(gammaCombo, o.gammaComboEnabled);
    gammaCombo->SetColor(o.gammaComboEnabled ? clWindow : kSilver);
    enable(BrightnessBar, o.BrightnessBarEnabled);
    enable(HighlCombo, o.HighlComboEnabled);
    enable(ColMatrixCheck, true);
    // The Brightness group only lets the panel through or not; the Gamma and
    // Highlights groups also follow their enabled state and the bit depth's colour.
    BrightBox->SetTransparent(o.GroupsTransparent);
    auto group = [&](TKitGroupBox* Box, bool On) {
        Box->SetEnabled(On);
        Box->SetTransparent(o.GroupsTransparent);
        Box->SetColor(o.GroupsGrey ? kGrey : kLightBlue);
    };
    group(GammaGroup, o.GammaGroupEnabled);
    group(HLightGroup, o.HighlComboEnabled);

    WB_cam->SetChecked(o.WB_cam);
    WB_auto->SetChecked(o.WB_auto);
    rotat_radio->SetItemIndex(o.rotat_radio);
    bit_radio->SetItemIndex(o.bit_radio);
    quality_radio->SetItemIndex(o.quality_radio);
    colspace_radio->SetItemIndex(o.colspace_radio);
    gammaCombo->SetItemIndex(o.gammaCombo);
    HighlCombo->SetItemIndex(o.HighlCombo);
    ColMatrixCheck->SetChecked(o.ColMatrixCheck);
    if (BrightnessBar->GetPosition() != o.BrightnessPosition) BrightnessBar->SetPosition(o.BrightnessPosition);
    Label5->SetCaption(BrightnessFactorText(o.BrightnessPosition));
    if (TIFFDir->GetText() != o.TIFFDir) TIFFDir->SetText(o.TIFFDir);

    bool dng = o.DNGCheck;
    DNGCheck->SetChecked(dng);
    KitPanel9->SetColor(dng ? kLightBlue : kSilver);
    KitPanel9->SetColorTo(dng ? kPaleBlue : kSilver);
    DNGCheck->GetFont()->SetColor(dng ? kYellow : kRed);
    DNGLbl->SetEnabled(dng);
    DNGLbl->GetFont()->SetColor(dng ? kBlue : kSilver);
    // The two combos' captions are their attached labels, which follow them.
    enable(DNGCheck, true);
    for (TControl* c : std::initializer_list<TControl*>{DNGDir, compression_radio, conversion_radio, JPEG_radio,
                                                        original_check, CamRawCombo, BackCombo})
        enable(c, dng);
    CamRawLbl->SetEnabled(dng);
    BackLbl->SetEnabled(dng);
    compression_radio->SetItemIndex(o.compression_radio);
    conversion_radio->SetItemIndex(o.conversion_radio);
    JPEG_radio->SetItemIndex(o.JPEG_radio);
    original_check->SetChecked(o.original_check);
    CamRawCombo->SetItemIndex(o.CamRawCombo);
    BackCombo->SetItemIndex(o.BackCombo);
    if (DNGDir->GetText() != o.DNGDir) DNGDir->SetText(o.DNGDir);

    enable(md5Check, true);
    enable(detailsCheck, true);
    md5Check->SetChecked(o.md5Check);
    detailsCheck->SetChecked(o.detailsCheck);
}

// ---- runs

void TForm1::ShowRunState() {
    if (FRun == nullptr) return;
    const TProgressState& p = FRun->BatchProgress;
    progr1->SetMin(p.Min);
    progr1->SetMax(p.Max);
    progr1->SetPosition(p.Position);
    if (Form2 != nullptr && Form2->GetVisible() != FRun->ProcessingWindow.Visible) {
        if (FRun->ProcessingWindow.Visible) Form2->Show();
        else Form2->Hide();
    }
    if (Screen != nullptr) Screen->SetCursor(FRun->Hourglass ? crHourGlass : crDefault);
    FDetails->Follow();
}

void TForm1::SetRunControlsEnabled(bool Enabled) {
    for (TControl* c : std::initializer_list<TControl*>{OneBtn, ProcBtn, ResetBtn, SetupBtn, DriveComboBoxEx1, dirtree1,
                                                        FileListBox1, FilterComboBox1})
        c->SetEnabled(Enabled);
    // The option controls come back as their rules leave them.
    FOptionsLocked = !Enabled;
    ShowOptions();
}

void TForm1::RunGuarded(const std::function<void()>& Start) {
    if (FRun->IsRunning()) return;
    TakeFolders();
    if (Options.detailsCheck) FDetails->BeginRun();
    SetRunControlsEnabled(false);
    {
        TScopeGuard ended([this] {
            SetRunControlsEnabled(true);
            ShowRunState();
            ShowOptions();
        });
        Start();
    }
    if (FCloseAfterRun) {
        FCloseAfterRun = false;
        Close();
    }
}

void TForm1::OneBtnClick(TObject*) {
    RunGuarded([this] {
        int i = FileListBox1->GetItemIndex();
        std::string item = i >= 0 ? FileListBox1->GetItems()->Get(i) : std::string();
        FRun->OneBtnClick(FileListBox1->GetDirectory(), item);
    });
}

void TForm1::ProcBtnClick(TObject*) {
    RunGuarded([this] {
        std::vector<std::string> items;
        TStrings* list = FileListBox1->GetItems();
        for (int i = 0; i < list->GetCount(); ++i) items.push_back(list->Get(i));
        progr1->SetPosition(0);
        FRun->ProcBtnClick(FileListBox1->GetDirectory(), items);
    });
}

// ---- files and the view

// A folder without the shown file (or without any RAW file) shows nothing of it.
void TForm1::FileListBox1Change(TObject*) {
    progr1->SetPosition(0);
    if (FileListBox1->GetItemIndex() >= 0) return;
    ShowNothing(img1);
    ShowViewLabel("", "");
    xy_Lbl->SetVisible(false);
}

void TForm1::ShowViewLabel(const std::string& Caption, const std::string& Hint) {
    xy_Lbl->SetCaption(Caption);
    xy_Lbl->Hint = Hint;
    xy_Lbl->SetShowHint(!Hint.empty());
    FitViewLabel();
}

void TForm1::FitViewLabel() {
    TKitPanel* strip = Panels[5];
    const int m = FViewLabelMargin;
    const int w = std::max(1, strip->GetClientWidth() - 2 * m);
    RECT r{0, 0, w, 0};
    TMeasureCanvas measure(xy_Lbl->GetFont());
    if (measure.Valid())
        DrawText(measure.Canvas().GetHandle(), xy_Lbl->GetCaption().empty() ? " " : xy_Lbl->GetCaption(), &r,
                 DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    const int h = std::max<int>(r.bottom, 1);
    xy_Lbl->SetBounds(m, m / 2, w, h);
    if (strip->GetHeight() != h + m) strip->SetHeight(h + m);
}

void TForm1::FileListBox1Click(TObject*) {
    LoadRawPlugin();
    // Blanked with the layers of an earlier file gone: the new one loads alone.
    img1->LayersClear();
    progr2->SetPosition(0);
    progr2->SetVisible(true);
    std::string path = SelectedFile();
    TUnreadable failure;
    {
        // A load that raises still gives back the cursor and hides the progress.
        TScopeGuard restore([this, &failure] {
            if (failure.Caption.empty()) ShowViewLabel(PixelSizeCaption(ShownFileSize(img1)), "");
            else ShowViewLabel(failure.Caption, failure.Hint);
            Screen->SetCursor(crDefault);
            progr2->SetVisible(false);
        });
        if (!path.empty()) {
            Screen->SetCursor(crHourGlass);
            xy_Lbl->SetVisible(true);
            TRododUzIO* io = img1->GetIO();
            // The fitted view needs no more than the view's size: a JPEG preview
            // decodes at the largest scale (1/2, 1/4, 1/8) that still covers it,
            // and the preview window loads the whole picture when it opens.
            io->Params->JPEG_SCALE = 0;
            io->Params->JPEG_SCALE_USED = 1;
            io->Params->WIDTH = std::max(1, img1->GetClientWidth());
            io->Params->HEIGHT = std::max(1, img1->GetClientHeight());
            try {
                io->LoadFromFile(UTF8Decode(path));
                if (io->Aborting) failure = UnreadableFile(path, io->GetLoadFailReason());
            } catch (const std::exception& e) {
                failure = UnreadableFile(path, e.what());
            }
            // Nothing of the last picture stays, nor a part of this one.
            if (!failure.Caption.empty()) ShowNothing(img1);
        }
    }
}

void TForm1::img1Progress(TObject*, int Percentage) { progr2->SetPosition(Percentage); }

void TForm1::img1Click(TObject*) {
    LoadRawPlugin();
    std::string path = SelectedFile();
    if (path.empty() || !FileExists(path) || Form5 == nullptr) return;
    Form5->MainView = img1;
    Form5->SelectedFile = [this] { return SelectedFile(); };
    Form5->ShowModal();
}

// ---- small windows, help and messages

void TForm1::ShowSettings() {
    if (Form3 == nullptr) return;
    Form3->ConverterPath = &Options.DNGConverterPath;
    Form3->Updater = upg1;
    Form3->ShowModal();
}

void TForm1::SetupBtnClick(TObject*) {
    ShowSettings();
    try {
        TIniOptionStore store(OptionsFile());
        store.WriteString("Directories", "DNGConverter", Options.DNGConverterPath);
        store.UpdateFile();
    } catch (const std::exception& e) {
        ShowError(std::string("The converter's path could not be saved: ") + e.what());
    }
}

void TForm1::AboutBtnClick(TObject*) {
    if (Form4 != nullptr) Form4->ShowModal();
}

void TForm1::HelpBtnClick(TObject*) { ShowHelpPage(ExeDir + "help/help.html"); }

void TForm1::ShowHelpPage(const std::string& Page) {
    if (BrowseURL(Page) == 0) ShowNoBrowser(Page);
}

void TForm1::InfoBtnClick(TObject* Sender) {
    for (size_t i = 0; i < InfoButtons.size(); ++i)
        if (Sender == InfoButtons[i]) DisplayMessage(std::string(kInfoTexts[i].Text));
}

// The automatic check at start and "Check Now" report a failure alike.
void TForm1::upg1Error(TObject*, const std::string&) { ShowUpdateError(); }

void TForm1::upg1NoUpdateAvailable(TObject*) { ShowNoUpdateAvailable(); }

} // namespace tess
