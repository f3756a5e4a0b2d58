#pragma once
// The main window: the file browser with the image view of the selected file,
// the TIFF and DNG options, the run buttons and the small windows' buttons.
//
// The option controls are a view of one TConversionOptions: a control's event
// copies its value into the record and runs the record's rule, then every
// control is shown from the record again. Runs go through one TBatchRun; the
// window shows its state (processing window, batch progress, cursor) while the
// run waits for a converter. During a run the run buttons, Reset, Setup, the
// folder and file lists and every option control (the output folders too) are
// disabled, and the run converts with a copy of the options taken as it
// started; Abort, Exit and a close request stay live: a close aborts the run
// after its current step and closes the window once the run has ended.
//
// raw.ini is read once at creation and written once at close (Setup writes the
// converter's path as well); a write that fails is reported, never raised out
// of the close.
//
// The controls are built in code inside the loading bracket, placed by sizes
// measured from the window's font (mainwindowlayout.cpp).

#include "app/batchrun.h"
#include "app/options.h"
#include "platform/classlib/forms.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace tess {

namespace kitglass {
class TKitGlassButton;
}
namespace kitedit {
class TKitDirectoryEdit;
}
namespace kittrackbar {
class TKitTrackBar;
}
namespace lucombo {
class TLUCombo;
}
class TAutoUpdater;
class TDG_md5;
class TDirectoryListBoxEx;
class TDriveComboBoxEx;
class TFileListBoxEx;
class TFilterComboBox;
class TKitGroupBox;
class TKitOfficeCheckBox;
class TKitOfficeRadioGroup;
class TKitPanel;
class TKitProgressBar;
class TKitSplitter;
class TLabel;
class TNamedMutex;
class TProcessDetails;
class TProcessRunner;
class TRododUzView;

// The main window's caption and its least height.
inline constexpr const char* kMainWindowCaption = "Tessarine v0.9.1.4";
inline constexpr int kMainWindowMinHeight = 638;

// The RAW masks of the file list and the choices of the filter list.
inline constexpr const char* kRawMask =
    "*.mos;*.crw;*.cr2;*.nef;*.raw;*.pef;*.raf;*.x3f;*.bay;*.orf;*.srf;*.mrw;*.dcr;*.sr2";
inline constexpr const char* kFileFilters =
    "Camera RAW (*.mos;*.crw;*.cr2;*.nef;*.raw;*.pef;*.raf;*.x3f;*.bay;*.orf;*.srf;*.mrw;*.dcr;*.sr2)"
    "|*.mos;*.crw;*.cr2;*.nef;*.raw;*.pef;*.raf;*.x3f;*.bay;*.orf;*.srf;*.mrw;*.dcr;*.sr2"
    "|Common Graphic Files (*.tif;*.gif;*.jpg;*.pcx;*.bmp;*.mos;*.cur;*.png;*.dcm;*.wmf;*.emf;*.tga;*.pxm;*.wbmp;"
    "*.jp2;*.j2k;*.dcx;*.crw;*.psd;*.rdv;*.lyr;*.all;*.wdp)"
    "|*.tif;*.gif;*.jpg;*.pcx;*.bmp;*.mos;*.cur;*.png;*.dcm;*.wmf;*.emf;*.tga;*.pxm;*.wbmp;*.jp2;*.j2k;*.dcx;*.crw;"
    "*.psd;*.rdv;*.lyr;*.all;*.wdp"
    "|All Files (*.*)|*.*";
// The RAW preview plug-in beside the program.
inline constexpr const char* kRawPluginName = "dcrawlib.so";

class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* AOwner);
    ~TForm1() override;

    // Where the program's files live (converter, plug-in, help pages), ending
    // with "/"; empty: the running program's folder. Tests point it at a folder
    // of stand-ins before the window is made.
    static std::string ProgramDirOverride;

    // ---- file browsing and the view
    TDriveComboBoxEx* DriveComboBoxEx1 = nullptr;
    TDirectoryListBoxEx* dirtree1 = nullptr;
    TFileListBoxEx* FileListBox1 = nullptr;
    TFilterComboBox* FilterComboBox1 = nullptr;
    TRododUzView* img1 = nullptr;
    TKitProgressBar* progr2 = nullptr; // load progress, inside img1
    TKitProgressBar* progr1 = nullptr; // batch progress
    TLabel* xy_Lbl = nullptr;

    // ---- layout
    std::array<TKitPanel*, 13> Panels{};
    TKitPanel* KitPanel8 = nullptr; // TIFF options
    TKitPanel* KitPanel9 = nullptr; // DNG options
    TKitSplitter* KitSplitter1 = nullptr;
    TKitSplitter* KitSplitter2 = nullptr;

    // ---- TIFF options
    TKitOfficeCheckBox* TIFFCheck = nullptr;
    TLabel* TIFFLbl = nullptr;
    kitedit::TKitDirectoryEdit* TIFFDir = nullptr;
    TKitGroupBox* BrightBox = nullptr;
    kittrackbar::TKitTrackBar* BrightnessBar = nullptr;
    TLabel* Label5 = nullptr; // the factor
    TLabel* Label3 = nullptr; // "Default - 1.0"
    TKitGroupBox* WB_box = nullptr;
    TKitOfficeCheckBox* WB_cam = nullptr;
    TKitOfficeCheckBox* WB_auto = nullptr;
    TKitOfficeRadioGroup* rotat_radio = nullptr;
    TKitOfficeRadioGroup* bit_radio = nullptr;
    TKitOfficeRadioGroup* quality_radio = nullptr;
    TKitOfficeRadioGroup* colspace_radio = nullptr;
    TKitGroupBox* GammaGroup = nullptr;
    lucombo::TLUCombo* gammaCombo = nullptr;
    TKitGroupBox* HLightGroup = nullptr;
    lucombo::TLUCombo* HighlCombo = nullptr;
    TKitGroupBox* ColMatrixBox = nullptr;
    TKitOfficeCheckBox* ColMatrixCheck = nullptr;

    // ---- DNG options
    TKitOfficeCheckBox* DNGCheck = nullptr;
    TLabel* DNGLbl = nullptr;
    kitedit::TKitDirectoryEdit* DNGDir = nullptr;
    TKitOfficeRadioGroup* compression_radio = nullptr;
    TKitOfficeRadioGroup* conversion_radio = nullptr;
    TKitOfficeRadioGroup* JPEG_radio = nullptr;
    TKitGroupBox* embed_box = nullptr;
    TKitOfficeCheckBox* original_check = nullptr;
    TKitGroupBox* CompatBox = nullptr;
    TLabel* CamRawLbl = nullptr;
    lucombo::TLUCombo* CamRawCombo = nullptr;
    TLabel* BackLbl = nullptr;
    lucombo::TLUCombo* BackCombo = nullptr;

    // ---- run options and buttons
    TKitGroupBox* option_box = nullptr;
    TKitOfficeCheckBox* md5Check = nullptr;
    TKitOfficeCheckBox* detailsCheck = nullptr;
    kitglass::TKitGlassButton* OneBtn = nullptr;
    kitglass::TKitGlassButton* ProcBtn = nullptr;
    kitglass::TKitGlassButton* ResetBtn = nullptr;
    kitglass::TKitGlassButton* ExitBtn = nullptr;
    kitglass::TKitGlassButton* AboutBtn = nullptr;
    kitglass::TKitGlassButton* HelpBtn = nullptr;
    kitglass::TKitGlassButton* SetupBtn = nullptr;
    // The "Info" buttons, in the order of kInfoTexts.
    std::array<kitglass::TKitGlassButton*, 14> InfoButtons{};

    TAutoUpdater* upg1 = nullptr;
    TDG_md5* DG_md51 = nullptr; // unused, as the window has always carried them
    TDG_md5* DG_md52 = nullptr;

    // ---- values the window keeps
    std::string ExeDir;  // the program's folder, ending with "/"
    std::string WorkDir; // raw.ini and the converter script live here
    TConversionOptions Options;
    TBatchRun& Run() { return *FRun; }
    // Where "Show Processing Details" shows the converters' output.
    TProcessDetails& Details() { return *FDetails; }
    // The file the list has selected, with its folder; empty when none.
    std::string SelectedFile();

    // ---- handlers
    void FormCreate(TObject* Sender);
    void FormActivate(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void TIFFCheckClick(TObject* Sender);
    void DNGCheckClick(TObject* Sender);
    void bit_radioClick(TObject* Sender);
    void BrightnessBarChange(TObject* Sender);
    void ResetBtnClick(TObject* Sender);
    void ExitBtnClick(TObject* Sender);
    void OneBtnClick(TObject* Sender);
    void ProcBtnClick(TObject* Sender);
    void SetupBtnClick(TObject* Sender);
    void AboutBtnClick(TObject* Sender);
    void HelpBtnClick(TObject* Sender);
    void InfoBtnClick(TObject* Sender);
    void FileListBox1Change(TObject* Sender);
    void FileListBox1Click(TObject* Sender);
    void img1Progress(TObject* Sender, int Percentage);
    void img1Click(TObject* Sender);
    void upg1Error(TObject* Sender, const std::string& Reason);
    void upg1NoUpdateAvailable(TObject* Sender);
    // Asks for the converter when it is missing.
    void GetDNGDir();
    // The user's special folder of that number (5 documents, 26 settings, 39
    // pictures); empty when there is none.
    static std::string GetSpecialFolderPath(int Folder);

    // Loads the RAW preview plug-in the creation handler left for later; once.
    void LoadRawPlugin();

    // Whether the "NOT found" question was asked in this run of the program.
    bool ConverterQuestionAsked() const { return FConverterAsked; }

protected:
    // F1 in any control arrives as WM_HELP: the help F1 gives on the window.
    void WndProc(TMessage& Message) override;

private:
    void BuildControls();    // mainwindowlayout.cpp
    void ArrangeControls();  // mainwindowlayout.cpp
    void LinkFileControls(); // mainwindowlayout.cpp
    void ShowFileControls(); // mainwindowlayout.cpp
    void BindEvents();
    // Every option control shown from Options.
    void ShowOptions();
    // The values of controls that have no event of their own (folders) into Options.
    void TakeFolders();
    void ShowRunState();
    // The label under the view: its text, wrapped to the strip's width, and the
    // library's own words in its hint (empty: none). The strip grows to show
    // every line.
    void ShowViewLabel(const std::string& Caption, const std::string& Hint);
    void FitViewLabel();
    void SetRunControlsEnabled(bool Enabled);
    void RunGuarded(const std::function<void()>& Start);
    void OpenRawFolder(const std::string& Folder);
    bool ConverterExists() const;
    void ShowError(const std::string& Text);
    void ShowSettings();
    // Opens a help page; says so when no browser can show it.
    void ShowHelpPage(const std::string& Page);
    std::string OptionsFile() const;

    std::unique_ptr<TProcessRunner> FSystemRunner;
    std::unique_ptr<TProcessDetails> FDetails;
    std::unique_ptr<TProcessRunner> FRunner; // the system's, through the details
    std::unique_ptr<TBatchRun> FRun;
    std::unique_ptr<TNamedMutex> FMutex;
    bool FShowing = false;          // controls being set from Options: their events only store
    bool FConverterAsked = false;   // the "NOT found" question was asked this start
    bool FCloseAfterRun = false;    // a close came during a run
    bool FOptionsLocked = false;    // a run is under way: no option control takes input
    bool FRawPluginPending = false; // the plug-in waits for the first idle or file
    bool FIdleHooked = false;       // the application's idle event is ours
    int FViewLabelMargin = 4;       // around the label under the view
    void UnhookIdle();
};

extern TForm1* Form1;

} // namespace tess
