// The main window's controls: made with their names, captions and items inside
// the loading bracket, then placed by sizes measured from the window's font.
// The frame is aligned (file browser left, options right, buttons and batch
// progress at the bottom, the view in the middle); inside the two option panels
// the groups are stacked in rows whose heights count text lines.

#include "app/infotexts.h"
#include "app/mainwindow.h"
#include "app/options.h"
#include "hash/md5.h"
#include "imaging/view/rododuzview.h"
#include "platform/classlib/extctrls.h"
#include "platform/classlib/filectrl.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/stdctrls.h"
#include "platform/sys/lists.h"
#include "platform/sys/scopeguard.h"
#include "ui/controls/dirlistex.h"
#include "ui/controls/drivecomboex.h"
#include "ui/controls/filelistex.h"
#include "ui/controls/kitdirectoryedit.h"
#include "ui/controls/kitglassbutton.h"
#include "ui/controls/kitgroupbox.h"
#include "ui/controls/kitofficecheckbox.h"
#include "ui/controls/kitofficeradiogroup.h"
#include "ui/controls/kitpanel.h"
#include "ui/controls/kitprogressbar.h"
#include "ui/controls/kitsplitter.h"
#include "ui/controls/kittrackbar.h"
#include "ui/controls/lucombo.h"
#include "update/autoupdater.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <vector>

namespace tess {

namespace {

constexpr TColor kLightBlue = 0xFFE4CA;
constexpr TColor kPaleBlue = 0xFFF4EA;
constexpr TColor kViewGrey = 0x808080;
constexpr TColor kInfoRed = 0x0000C0;

template <class T>
T* Make(TComponent* Owner, TWinControl* Parent, const std::string& Name) {
    T* c = new T(Owner);
    c->SetName(Name);
    c->SetParent(Parent);
    return c;
}

template <size_t N>
void SetItems(TKitOfficeRadioGroup* Group, const std::array<std::string_view, N>& Items, int Columns, int Start) {
    TStringList list;
    for (std::string_view s : Items) list.Add(std::string(s));
    Group->SetItems(&list);
    Group->SetColumns(Columns);
    Group->SetItemIndex(Start);
}

template <size_t N>
void SetItems(lucombo::TLUCombo* Combo, const std::array<std::string_view, N>& Items) {
    Combo->SetStyle(csDropDownList);
    for (std::string_view s : Items) Combo->GetItems()->Add(std::string(s));
}

// Text sizes of the window's font.
class TMeasure {
public:
    explicit TMeasure(TFont* Font) { FBitmap.GetCanvas()->SetFont(Font); }
    int Width(std::string_view Text) { return FBitmap.GetCanvas()->TextWidth(std::string(Text)); }
    int Line() { return FBitmap.GetCanvas()->TextHeight("Ag"); }
    template <class List>
    int Widest(const List& Texts) {
        int w = 0;
        for (std::string_view t : Texts) w = std::max(w, Width(t));
        return w;
    }

private:
    TBitmap FBitmap;
};

} // namespace

void TForm1::BuildControls() {
    SetName("Form1");
    SetCaption(kMainWindowCaption);
    Constraints.MinHeight = kMainWindowMinHeight;
    KeyPreview = false;

    for (size_t i = 0; i < Panels.size(); ++i) {
        Panels[i] = new TKitPanel(this);
        Panels[i]->SetName("KitPanel" + std::to_string(i + 1));
        Panels[i]->SetCaption("");
        Panels[i]->SetBevelOuter(TPanelBevel::bvNone);
    }
    TKitPanel* browser = Panels[0];
    TKitPanel* folders = Panels[1];
    TKitPanel* files = Panels[2];
    TKitPanel* filter = Panels[3];
    TKitPanel* centre = Panels[4];
    TKitPanel* sizeStrip = Panels[5];
    TKitPanel* options = Panels[6];
    KitPanel8 = Panels[7];
    KitPanel9 = Panels[8];
    TKitPanel* runOptions = Panels[9];
    TKitPanel* bottom = Panels[10];
    TKitPanel* buttons = Panels[11];
    TKitPanel* progress = Panels[12];

    bottom->SetParent(this);
    progress->SetParent(bottom);
    buttons->SetParent(bottom);
    browser->SetParent(this);
    KitSplitter1 = Make<TKitSplitter>(this, this, "KitSplitter1");
    options->SetParent(this);
    centre->SetParent(this);
    folders->SetParent(browser);
    KitSplitter2 = Make<TKitSplitter>(this, browser, "KitSplitter2");
    filter->SetParent(browser);
    files->SetParent(browser);
    KitPanel8->SetParent(options);
    KitPanel9->SetParent(options);
    runOptions->SetParent(KitPanel9);
    sizeStrip->SetParent(centre);

    // ---- file browsing: placed on their panels once the creation handler has
    // moved them to the stored folder (ShowFileControls), so that they read the
    // disk once, there, and not first wherever the program was started.
    DriveComboBoxEx1 = Make<TDriveComboBoxEx>(this, nullptr, "DriveComboBoxEx1");
    dirtree1 = Make<TDirectoryListBoxEx>(this, nullptr, "dirtree1");
    FileListBox1 = Make<TFileListBoxEx>(this, nullptr, "FileListBox1");
    FileListBox1->SetShowGlyphs(true);
    FilterComboBox1 = Make<TFilterComboBox>(this, nullptr, "FilterComboBox1");

    // ---- the view
    img1 = Make<TRododUzView>(this, centre, "img1");
    img1->SetBackground(kViewGrey);
    img1->AutoFit = true;
    img1->AutoShrink = true;
    img1->EnableAlphaChannel = false;
    // The picture is held in the library's own memory: a loaded picture is
    // then handed to the view, not copied once more into a class bitmap.
    img1->SetLegacyBitmap(false);
    progr2 = Make<TKitProgressBar>(this, img1, "progr2");
    progr2->SetVisible(false);
    xy_Lbl = Make<TLabel>(this, sizeStrip, "xy_Lbl");
    xy_Lbl->SetCaption("0");
    progr1 = Make<TKitProgressBar>(this, progress, "progr1");

    // ---- TIFF panel
    TIFFLbl = Make<TLabel>(this, KitPanel8, "TIFFLbl");
    TIFFLbl->SetCaption("  TIFF Options");
    TIFFCheck = Make<TKitOfficeCheckBox>(this, KitPanel8, "TIFFCheck");
    TIFFCheck->SetCaption("Convert To TIFF");
    TIFFCheck->SetChecked(true);
    TIFFDir = Make<kitedit::TKitDirectoryEdit>(this, KitPanel8, "TIFFDir");
    TIFFDir->BrowseDialogText = "Select Directory";
    // Only the button changes the folder; a read-only edit would disable it.
    TIFFDir->EditorEnabled = false;
    BrightBox = Make<TKitGroupBox>(this, KitPanel8, "BrightBox");
    BrightBox->SetCaption("Brightness");
    BrightBox->SetColor(kLightBlue);
    BrightnessBar = Make<kittrackbar::TKitTrackBar>(this, BrightBox, "BrightnessBar");
    BrightnessBar->SetMin(kBrightnessMin);
    BrightnessBar->SetMax(kBrightnessMax);
    Label5 = Make<TLabel>(this, BrightBox, "Label5");
    Label5->SetCaption("1.0");
    Label3 = Make<TLabel>(this, BrightBox, "Label3");
    Label3->SetCaption("Default - 1.0");
    WB_box = Make<TKitGroupBox>(this, KitPanel8, "WB_box");
    WB_box->SetCaption("White Balance");
    WB_cam = Make<TKitOfficeCheckBox>(this, WB_box, "WB_cam");
    WB_cam->SetCaption("Camera");
    WB_cam->SetChecked(true);
    WB_auto = Make<TKitOfficeCheckBox>(this, WB_box, "WB_auto");
    WB_auto->SetCaption("Auto");
    bit_radio = Make<TKitOfficeRadioGroup>(this, KitPanel8, "bit_radio");
    bit_radio->SetCaption("Bit Depth");
    SetItems(bit_radio, kBitDepthItems, 2, 0);
    rotat_radio = Make<TKitOfficeRadioGroup>(this, KitPanel8, "rotat_radio");
    rotat_radio->SetCaption("Rotate");
    SetItems(rotat_radio, kRotationItems, 2, 0);
    quality_radio = Make<TKitOfficeRadioGroup>(this, KitPanel8, "quality_radio");
    quality_radio->SetCaption("Quality");
    SetItems(quality_radio, kQualityItems, 2, 3);
    colspace_radio = Make<TKitOfficeRadioGroup>(this, KitPanel8, "colspace_radio");
    colspace_radio->SetCaption("Colour Space");
    SetItems(colspace_radio, kColourSpaceItems, 2, 2);
    GammaGroup = Make<TKitGroupBox>(this, KitPanel8, "GammaGroup");
    GammaGroup->SetCaption("Gamma");
    GammaGroup->SetColor(kLightBlue);
    gammaCombo = Make<lucombo::TLUCombo>(this, GammaGroup, "gammaCombo");
    SetItems(gammaCombo, kGammaItems);
    HLightGroup = Make<TKitGroupBox>(this, KitPanel8, "HLightGroup");
    HLightGroup->SetCaption("Highlights Recovery");
    HLightGroup->SetColor(kLightBlue);
    HighlCombo = Make<lucombo::TLUCombo>(this, HLightGroup, "HighlCombo");
    SetItems(HighlCombo, kHighlightItems);
    ColMatrixBox = Make<TKitGroupBox>(this, KitPanel8, "ColMatrixBox");
    ColMatrixBox->SetCaption("");
    ColMatrixCheck = Make<TKitOfficeCheckBox>(this, ColMatrixBox, "ColMatrixCheck");
    ColMatrixCheck->SetCaption("Use Color Matrix");

    // ---- DNG panel
    DNGLbl = Make<TLabel>(this, KitPanel9, "DNGLbl");
    DNGLbl->SetCaption("  DNG Options");
    DNGCheck = Make<TKitOfficeCheckBox>(this, KitPanel9, "DNGCheck");
    DNGCheck->SetCaption("Convert To DNG");
    DNGCheck->SetChecked(true);
    DNGDir = Make<kitedit::TKitDirectoryEdit>(this, KitPanel9, "DNGDir");
    DNGDir->BrowseDialogText = "Select Directory";
    DNGDir->EditorEnabled = false;
    compression_radio = Make<TKitOfficeRadioGroup>(this, KitPanel9, "compression_radio");
    compression_radio->SetCaption("Compression");
    SetItems(compression_radio, kCompressionItems, 2, 0);
    conversion_radio = Make<TKitOfficeRadioGroup>(this, KitPanel9, "conversion_radio");
    conversion_radio->SetCaption("Conversion");
    SetItems(conversion_radio, kConversionItems, 2, 0);
    JPEG_radio = Make<TKitOfficeRadioGroup>(this, KitPanel9, "JPEG_radio");
    JPEG_radio->SetCaption("Embedded JPEG");
    SetItems(JPEG_radio, kJPEGItems, 3, 1);
    embed_box = Make<TKitGroupBox>(this, KitPanel9, "embed_box");
    embed_box->SetCaption("");
    original_check = Make<TKitOfficeCheckBox>(this, embed_box, "original_check");
    original_check->SetCaption("Embed Original RAW File");
    original_check->SetChecked(true);
    CompatBox = Make<TKitGroupBox>(this, KitPanel9, "CompatBox");
    CompatBox->SetCaption("Compatibility");
    CamRawLbl = Make<TLabel>(this, CompatBox, "CamRawLbl");
    CamRawLbl->SetCaption("Camera Raw Compatibility");
    CamRawCombo = Make<lucombo::TLUCombo>(this, CompatBox, "CamRawCombo");
    SetItems(CamRawCombo, kCamRawItems);
    BackLbl = Make<TLabel>(this, CompatBox, "BackLbl");
    BackLbl->SetCaption("DNG Backward Compatibility");
    BackCombo = Make<lucombo::TLUCombo>(this, CompatBox, "BackCombo");
    SetItems(BackCombo, kBackItems);

    option_box = Make<TKitGroupBox>(this, runOptions, "option_box");
    option_box->SetCaption("Options");
    md5Check = Make<TKitOfficeCheckBox>(this, option_box, "md5Check");
    md5Check->SetCaption("Create md5 Checksums");
    detailsCheck = Make<TKitOfficeCheckBox>(this, option_box, "detailsCheck");
    detailsCheck->SetCaption("Show Processing Details");

    // ---- buttons
    auto glass = [&](const char* Name, const char* Caption) {
        auto* b = Make<kitglass::TKitGlassButton>(this, buttons, Name);
        b->SetCaption(Caption);
        return b;
    };
    OneBtn = glass("OneBtn", "Process Selected (&One)");
    ProcBtn = glass("ProcBtn", "Process &All");
    ResetBtn = glass("ResetBtn", "Restore &Defaults");
    SetupBtn = glass("SetupBtn", "&Setup");
    AboutBtn = glass("AboutBtn", "A&bout");
    HelpBtn = glass("HelpBtn", "&Help");
    ExitBtn = glass("ExitBtn", "E&xit");
    for (size_t i = 0; i < InfoButtons.size(); ++i) {
        // Each sits on the panel of the group it explains; placed by ArrangeControls.
        bool dng = i >= 7 && i != 12;
        auto* b = Make<kitglass::TKitGlassButton>(this,
                                                  i == 12 ? runOptions
                                                  : dng   ? KitPanel9
                                                          : KitPanel8,
                                                  std::string(kInfoTexts[i].Button));
        b->SetCaption("Info");
        b->BackColor = kInfoRed;
        InfoButtons[i] = b;
    }

    // ---- keyboard: Tab follows the layout, from the browser through the view
    // and the two option panels (top to bottom) to the buttons.
    browser->SetTabOrder(0);
    centre->SetTabOrder(1);
    options->SetTabOrder(2);
    bottom->SetTabOrder(3);
    files->SetTabOrder(filter->GetTabOrder());
    runOptions->SetTabOrder(std::numeric_limits<int>::max()); // the last: it sits at the panel's foot
    img1->SetTabStop(true);
    BrightnessBar->ShowFocus = true;
    for (kitglass::TKitGlassButton* b : {OneBtn, ProcBtn, ResetBtn, SetupBtn, AboutBtn, HelpBtn, ExitBtn}) {
        b->SetTabStop(true);
        b->ShowFocusRect = true;
    }

    // Two checksum components the window carries without using them.
    DG_md51 = new TDG_md5(this);
    DG_md51->SetName("DG_md51");
    DG_md52 = new TDG_md5(this);
    DG_md52->SetName("DG_md52");

    // The update component's stored values; creation sets Active from raw.ini.
    upg1 = new TAutoUpdater(this);
    upg1->SetName("upg1");
    upg1->InfoFile().DlgCaption = "Tessarine";
    upg1->InfoFile().SoftwareURL = std::string(kSoftwareURL);
    upg1->InfoFile().UpgradeMethod = umRedirectToURL;
    upg1->InfoFileURL = std::string(kUpdateInfoURL);
    upg1->VersionControl = byDate;
    upg1->VersionDate = std::string(kVersionDate);
    upg1->SetVersionDateAutoSet(true);
    upg1->VersionNumber = std::string(kVersionNumber);
    upg1->SetActive(false);
}

void TForm1::ArrangeControls() {
    TMeasure m(GetFont());
    const int line = std::max(m.Line(), 8);
    const int gap = std::max(line / 4, 2);    // between controls
    const int margin = std::max(line / 2, 4); // inside a group or panel
    const int glyph = line + gap;             // a check box's or radio button's box with its space
    const int row = line + gap + 2;           // one row of a group
    const int caption = line + gap;           // a group's caption band
    const int field = line + 2 * gap + 2;     // an edit or a combo
    const int infoW = m.Width("Info") + 2 * margin;
    const int infoH = line + 2;

    // The option panels are as wide as their widest row of items needs.
    auto cells = [&](const auto& Texts, int Columns) {
        return Columns * (glyph + m.Widest(Texts) + 2 * gap) + 2 * margin;
    };
    using TTexts = std::initializer_list<std::string_view>;
    int panelW = std::max({
                     cells(kBitDepthItems, 2),
                     cells(kColourSpaceItems, 2),
                     cells(kRotationItems, 2),
                     cells(kCompressionItems, 2),
                     cells(kConversionItems, 2),
                     cells(kJPEGItems, 3),
                     cells(TTexts{"Create md5 Checksums", "Show Processing Details"}, 1) + infoW,
                     m.Width("  TIFF Options") + glyph + m.Width("Convert To TIFF") + 4 * margin,
                     2 * (m.Width("2.222 (BT.709)") + field + 3 * margin),
                 }) +
                 2 * margin;
    panelW += infoW / 2;

    // One alignment pass at the end instead of one per size set below.
    std::vector<TWinControl*> held = {this,       Panels[0], Panels[4], Panels[6],
                                      Panels[10], Panels[1], Panels[2], Panels[3]};
    for (TWinControl* c : held) c->DisableAlign();
    TScopeGuard align([&] {
        for (auto c = held.rbegin(); c != held.rend(); ++c) (*c)->EnableAlign();
    });

    // ---- frame
    Panels[10]->SetHeight(2 * line + 3 * margin + line);
    Panels[10]->SetAlign(TAlign::alBottom);
    Panels[12]->SetHeight(line + margin);
    Panels[12]->SetAlign(TAlign::alBottom);
    Panels[11]->SetAlign(TAlign::alClient);
    progr1->SetAlign(TAlign::alClient);
    const int browserW = m.Width("0123456789abcdefghijklmnopqrstuvwxyz") + 2 * margin;
    Panels[0]->SetWidth(browserW);
    Panels[0]->SetAlign(TAlign::alLeft);
    // Aligned controls of one side keep the order of their positions.
    KitSplitter1->SetLeft(browserW);
    KitSplitter1->SetWidth(gap + 2);
    KitSplitter1->SetAlign(TAlign::alLeft);
    Panels[6]->SetWidth(2 * panelW);
    Panels[6]->SetAlign(TAlign::alRight);
    Panels[4]->SetAlign(TAlign::alClient);
    Panels[1]->SetHeight(12 * line);
    Panels[1]->SetAlign(TAlign::alTop);
    KitSplitter2->SetTop(Panels[1]->GetHeight());
    KitSplitter2->SetHeight(gap + 2);
    KitSplitter2->SetAlign(TAlign::alTop);
    Panels[3]->SetHeight(field + 2);
    Panels[3]->SetAlign(TAlign::alBottom);
    Panels[2]->SetAlign(TAlign::alClient);
    DriveComboBoxEx1->SetHeight(field);
    DriveComboBoxEx1->SetAlign(TAlign::alTop);
    dirtree1->SetAlign(TAlign::alClient);
    FileListBox1->SetAlign(TAlign::alClient);
    FilterComboBox1->SetAlign(TAlign::alClient);
    Panels[5]->SetHeight(line + margin);
    Panels[5]->SetAlign(TAlign::alBottom);
    // The label wraps a long reason over as many lines as the strip's width needs.
    FViewLabelMargin = margin;
    xy_Lbl->SetAutoSize(false);
    xy_Lbl->SetWordWrap(true);
    xy_Lbl->SetShowAccelChar(false); // a file's name or reason may hold "&"
    Panels[5]->OnResize = [this](TObject*) { FitViewLabel(); };
    FitViewLabel();
    img1->SetAlign(TAlign::alClient);
    KitPanel8->SetWidth(panelW);
    KitPanel8->SetAlign(TAlign::alLeft);
    KitPanel9->SetAlign(TAlign::alClient);
    for (TKitPanel* p : {KitPanel8, KitPanel9}) {
        p->SetColor(kLightBlue);
        p->SetColorTo(kPaleBlue);
    }

    // ---- rows inside an option panel: full width, or two groups side by side
    const int inner = panelW - 2 * margin;
    int y = 0;
    auto info = [&](size_t Index, TControl* Beside) {
        InfoButtons[Index]->SetBounds(Beside->GetLeft() + Beside->GetWidth() - infoW - gap, Beside->GetTop(), infoW,
                                      infoH);
    };
    auto full = [&](TControl* C, int Height) {
        C->SetBounds(margin, y, inner, Height);
        y += Height + gap;
    };
    auto pair = [&](TControl* A, TControl* B, int Height) {
        int half = (inner - gap) / 2;
        A->SetBounds(margin, y, half, Height);
        B->SetBounds(margin + half + gap, y, inner - half - gap, Height);
        y += Height + gap;
    };
    auto header = [&](TLabel* Label, TKitOfficeCheckBox* Check) {
        y = margin;
        Label->GetFont()->SetStyle(fsBold);
        Label->SetBounds(margin, y + gap, m.Width("  TIFF Options") + margin, line);
        int checkW = glyph + m.Width("Convert To TIFF") + margin;
        Check->SetBounds(panelW - margin - checkW, y, checkW, row);
        y += row + gap;
    };

    header(TIFFLbl, TIFFCheck);
    full(TIFFDir, field);
    full(BrightBox, caption + 2 * line + line + margin);
    BrightnessBar->SetBounds(margin, caption, inner - 2 * margin, 2 * line);
    Label3->SetBounds(margin, caption + 2 * line, m.Width("Default - 1.0") + margin, line);
    Label5->SetBounds(inner - 2 * margin - m.Width("00.0"), caption + 2 * line, m.Width("00.0") + margin, line);
    info(0, BrightBox);
    full(WB_box, caption + row + margin);
    WB_cam->SetBounds(margin, caption, inner / 2 - margin, row);
    WB_auto->SetBounds(inner / 2, caption, inner / 2 - margin, row);
    info(1, WB_box);
    full(bit_radio, caption + row + margin);
    info(2, bit_radio);
    full(rotat_radio, caption + 2 * row + margin);
    full(quality_radio, caption + 2 * row + margin);
    full(colspace_radio, caption + 4 * row + margin);
    info(3, colspace_radio);
    pair(GammaGroup, HLightGroup, caption + field + margin);
    for (TWinControl* c : std::initializer_list<TWinControl*>{gammaCombo, HighlCombo})
        c->SetBounds(margin, caption, (inner - gap) / 2 - 2 * margin, field);
    info(4, GammaGroup);
    info(5, HLightGroup);
    full(ColMatrixBox, row + 2 * margin);
    ColMatrixCheck->SetBounds(margin, margin, inner - infoW - 3 * margin, row);
    info(6, ColMatrixBox);
    int tiffBottom = y;

    header(DNGLbl, DNGCheck);
    full(DNGDir, field);
    full(compression_radio, caption + row + margin);
    info(7, compression_radio);
    full(conversion_radio, caption + row + margin);
    info(8, conversion_radio);
    full(JPEG_radio, caption + row + margin);
    info(9, JPEG_radio);
    full(embed_box, row + 2 * margin);
    original_check->SetBounds(margin, margin, inner - infoW - 3 * margin, row);
    info(10, embed_box);
    full(CompatBox, caption + 2 * (line + field) + margin);
    CamRawLbl->SetBounds(margin, caption, inner - 2 * margin, line);
    CamRawCombo->SetBounds(margin, caption + line, inner - 2 * margin, field);
    BackLbl->SetBounds(margin, caption + line + field, inner - 2 * margin, line);
    BackCombo->SetBounds(margin, caption + 2 * line + field, inner - 2 * margin, field);
    info(11, CompatBox);
    Panels[9]->SetBounds(0, y, panelW, caption + 2 * row + 2 * margin);
    Panels[9]->SetColor(kLightBlue);
    Panels[9]->SetColorTo(kPaleBlue);
    option_box->SetBounds(margin, 0, inner, caption + 2 * row + margin);
    md5Check->SetBounds(margin, caption, inner - infoW - 3 * margin, row);
    detailsCheck->SetBounds(margin, caption + row, inner - infoW - 3 * margin, row);
    InfoButtons[12]->SetBounds(margin + inner - infoW - gap, 0, infoW, infoH);
    y += Panels[9]->GetHeight();
    // The DNG panel's own info button sits by its header.
    InfoButtons[13]->SetBounds(DNGCheck->GetLeft() - infoW - gap, margin + gap, infoW, infoH);
    int optionsBottom = std::max(tiffBottom, y) + margin;

    // ---- buttons, measured from their captions
    int x = margin;
    for (kitglass::TKitGlassButton* b : {OneBtn, ProcBtn, ResetBtn, SetupBtn, AboutBtn, HelpBtn, ExitBtn}) {
        int w = m.Width(b->GetCaption()) + 2 * line;
        b->SetBounds(x, margin, w, 2 * line);
        x += w + margin;
    }
    int frameW = std::max(browserW + 2 * panelW + 24 * line, x + margin);
    int frameH = std::max(kMainWindowMinHeight, optionsBottom + Panels[10]->GetHeight());
    SetClientWidth(frameW);
    SetClientHeight(frameH);
    // Narrower than this, the option panels would cover the view or a button
    // would leave the window.
    const int viewLeast = 12 * line;
    const int leastClientW = std::max(browserW + KitSplitter1->GetWidth() + 2 * panelW + viewLeast, x + margin);
    Constraints.MinWidth = leastClientW + (GetWidth() - GetClientWidth());
    // The load progress runs along the bottom of the view.
    progr2->SetAlign(TAlign::alBottom);
    progr2->SetHeight(line);
}

// Linked while the lists have no windows yet: nothing is read here.
void TForm1::LinkFileControls() {
    DriveComboBoxEx1->SetDirList(dirtree1);
    dirtree1->SetFileList(FileListBox1);
    FileListBox1->SetMask(kRawMask);
    FilterComboBox1->SetFilter(kFileFilters);
    FilterComboBox1->SetFileList(FileListBox1);
}

// The lists make their windows on their panels and read their folder, once.
void TForm1::ShowFileControls() {
    if (FileListBox1->GetParent() != nullptr) return;
    DriveComboBoxEx1->SetParent(Panels[1]);
    dirtree1->SetParent(Panels[1]);
    FileListBox1->SetParent(Panels[2]);
    FilterComboBox1->SetParent(Panels[3]);
}

} // namespace tess
