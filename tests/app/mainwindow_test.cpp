// The main window headless, driven by injected clicks: the first start, the
// options' round trip through raw.ini, runs of one and of all files with
// stand-in converters (names with blanks, quotes and "$"), Abort and Exit
// during a run, and the faults around them: the converter question once per
// start, the stored brightness put back at each activation, a vanished RAW
// folder, a working folder that cannot be made, a load that fails, and raw.ini
// that cannot be written at close. After a layers file each file is shown
// alone. The option groups' looks under the bit
// depth and TIFF rules, and the update component's stored values. The
// keyboard: Tab walks the layout and shows each focus without changing an
// option; the arrows and Space do change them.

#include "app/mainwindow.h"

#include "app/batchscript.h"
#include "app/checksum.h"
#include "app/helpmessages.h"
#include "app/infotexts.h"
#include "app/previewwindow.h"
#include "app/processdetails.h"
#include "app/processingwindow.h"
#include "hash/md5.h"
#include "imaging/core/bitmap.h"
#include "imaging/iocomponent/extplugins.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/view/rododuzview.h"
#include "platform/classlib/dialogs.h"
#include "platform/classlib/edits.h"
#include "platform/classlib/filectrl.h"
#include "platform/classlib/folderdialog.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/stdctrls.h"
#include "platform/classlib/timer.h"
#include "platform/sys/lists.h"
#include "platform/sys/loadmeter.h"
#include "platform/sys/scopeguard.h"
#include "platform/window/window.h"
#include "platform/window/windowtest.h"
#include "tests/app/standins.h"
#include "tests/app/testdesktop.h"
#include "tests/app/viewfiles.h"
#include "tests/support/drawingsamples.h"
#include "tests/support/testsupport.h"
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
#include "ui/controls/kittrackbar.h"
#include "ui/controls/lucombo.h"
#include "update/autoupdater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {
namespace {

using test::ReadCalls;
using test::ReadFile;
using test::RunCommand;
using test::ShellQuote;
using test::WriteFile;

constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kLightBlue = 0xFFE4CA;
constexpr TColor kGrey = 0x808080;

bool Exists(const std::string& Path) { return access(Path.c_str(), F_OK) == 0; }

// A 3 x 2 red PNG.
void WritePng(const std::string& Path) {
    const unsigned char png[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49,
                                 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02,
                                 0x00, 0x00, 0x00, 0x12, 0x16, 0xf1, 0x4d, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44,
                                 0x41, 0x54, 0x78, 0xda, 0x63, 0x38, 0x21, 0x27, 0x07, 0x41, 0x0c, 0x70, 0x16,
                                 0x00, 0x41, 0x00, 0x06, 0x19, 0xd4, 0x44, 0xee, 0x19, 0x00, 0x00, 0x00, 0x00,
                                 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    WriteFile(Path, std::vector<uint8_t>(png, png + sizeof png));
}

struct TBox {
    std::string Text;
    TMsgDlgType Type;
    std::vector<std::string> Buttons;
};

class MainWindowTest : public ::testing::Test {
protected:
    test::TempDir Root;
    std::string Home = Root / "home";
    std::string Config = Root / "home/.config";
    std::string Pictures = Root / "home/Pictures";
    std::string Documents = Root / "home/Documents";
    std::string App = Root / "app";
    // The first step's converter has started and the run waits for it: when
    // the user acts in the tests of a run under way.
    bool ConverterRuns() const { return Exists(App + "/pid") && Form1->Run().StepRunning(); }
    std::string Conv = Root / "conv dir";
    std::string Raw = Root / "raw files";
    std::string TiffOut = Root / "tiff out";
    std::string DngOut = Root / "dng out";
    std::string Converter = Conv + "/DNG Converter";
    std::string IniPath = Config + "/tessarine/raw.ini";
    test::ScopedEnvironment EnvHome{"HOME", Home};
    test::ScopedEnvironment EnvConfig{"XDG_CONFIG_HOME", Config};
    test::ScopedEnvironment EnvData{"XDG_DATA_HOME", Root / "data"};
    std::vector<TBox> Boxes;
    // How a box is answered; by default No where there is a No, else OK.
    std::function<TModalResult(const TBox&)> Answer;
    std::string OldCwd;

    void SetUp() override {
        for (const std::string& d : {Home, Config, Pictures, Documents, App, Conv, Raw, TiffOut, DngOut})
            ASSERT_EQ(mkdir(d.c_str(), 0700), 0) << d;
        WriteFile(Config + "/user-dirs.dirs",
                  "XDG_PICTURES_DIR=\"$HOME/Pictures\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
        test::WriteDcrawStandIn(App + "/dcraw");
        test::WriteDNGStandIn(Converter);
        TForm1::ProgramDirOverride = App;
        char* cwd = getcwd(nullptr, 0);
        OldCwd = cwd;
        free(cwd);
        RDInitialize();
        SetMessageBoxHook([this](const TMessageBoxInfo& Info) {
            TBox b{Info.Text, Info.Type, Info.Buttons};
            Boxes.push_back(b);
            if (Answer) return Answer(b);
            for (const std::string& c : b.Buttons)
                if (c.find("No") != std::string::npos) return mrNo;
            return mrOk;
        });
    }
    void TearDown() override {
        if (Application != nullptr) Stop();
        SetMessageBoxHook(nullptr);
        SetCommonDialogHook(nullptr);
        RDFinalize();
        TForm1::ProgramDirOverride.clear();
        EXPECT_EQ(chdir(OldCwd.c_str()), 0);
    }

    static void Pump() {
        for (int i = 0; i < 5 && PumpPendingMessages() > 0; ++i) {
        }
    }
    void Start() {
        InitializeForms();
        Application->Title = "Tessarine";
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Form2->Run = &Form1->Run();
        Form1->Show();
        InjectFocusChange(Form1->GetHandle(), true);
        Pump();
    }
    // Closes the main window as the user would, then ends the program's windows.
    void Stop() {
        if (Form1 != nullptr && Form1->GetVisible()) {
            Form1->Close();
            Pump();
        }
        FinalizeForms();
        Form1 = nullptr;
        Form2 = nullptr;
    }
    void Restart() {
        Stop();
        Start();
    }
    // The window loses the focus and gets it back: an activation.
    void Reactivate() {
        InjectFocusChange(Form1->GetHandle(), false);
        Pump();
        InjectFocusChange(Form1->GetHandle(), true);
        Pump();
    }
    // A modal window opens over the main window and closes again.
    static void OpenAndCloseModal() {
        auto* box = new TForm(Application);
        box->SetCaption("modal");
        PostThreadCall(GetCurrentThreadIdForWindows(), [box] {
            PumpPendingMessages();
            box->ModalResult = mrOk;
        });
        box->ShowModal();
        TComponent::Free(box);
        Pump();
    }
    // Clicks that follow each other land a few pixels apart, so that none is
    // taken for the second half of a double click.
    int Clicks = 0;
    int Shift() { return ++Clicks % 2 == 0 ? 6 : 0; }
    void Click(TWinControl* C) {
        InjectClick(C->GetHandle(), C->GetWidth() / 2 - Shift(), C->GetHeight() / 2);
        Pump();
    }
    // A check box or radio button is clicked on its box and caption.
    void ClickBox(TWinControl* C) {
        InjectClick(C->GetHandle(), 4 + Shift(), C->GetHeight() / 2);
        Pump();
    }
    static void Choose(lucombo::TLUCombo* Combo, int Index) {
        Combo->SetItemIndex(Index);
        if (Combo->OnChange) Combo->OnChange(Combo);
        Pump();
    }
    void SelectFile(const std::string& Name) {
        int i = Form1->FileListBox1->GetItems()->IndexOf(Name);
        ASSERT_GE(i, 0) << Name;
        int h = Form1->FileListBox1->MeasuredItemHeight();
        Form1->FileListBox1->SetTopIndex(0);
        InjectClick(Form1->FileListBox1->GetHandle(), 10 + Shift(), i * h + h / 2);
        Pump();
        ASSERT_EQ(Form1->FileListBox1->GetItemIndex(), i);
    }
    std::string Ini(const std::string& Section, const std::string& Key) {
        test::CommandResult r =
            RunCommand("crudini --get " + ShellQuote(IniPath) + " " + ShellQuote(Section) + " " + ShellQuote(Key));
        if (!r.Output.empty() && r.Output.back() == '\n') r.Output.pop_back();
        return r.Output;
    }
    // The stored "Show Processing Details" turned on.
    void ShowDetails() {
        std::string text = ReadFile(IniPath);
        size_t at = text.find("Details=0");
        ASSERT_NE(at, std::string::npos);
        text[at + 8] = '1';
        WriteFile(IniPath, text);
    }
    // raw.ini of a user who has the converter and wants checksums.
    void WriteSettings(const std::string& Extra = "") {
        ASSERT_EQ(mkdir((Config + "/tessarine").c_str(), 0700), 0);
        WriteFile(IniPath, "[Directories]\nRAW=" + Raw + "\nTIFF=" + TiffOut + "\nDNG=" + DngOut + "\nDNGConverter=" +
                               Converter + "\n[Settings]\nmd5=1\nDetails=0\nVersionCheck=0\n" + Extra);
    }
    int CountBoxes(std::string_view Start) const {
        int n = 0;
        for (const TBox& b : Boxes) n += b.Text.rfind(Start, 0) == 0;
        return n;
    }
    static bool Verifies(const std::string& Folder, const std::string& Md5) {
        return RunCommand("cd " + ShellQuote(Folder) + " && md5sum -c --strict -- " + ShellQuote(Md5) +
                          " >/dev/null 2>&1")
                   .ExitCode == 0;
    }
};

TEST_F(MainWindowTest, FirstStartShowsTheDefaultsAsksOnceAndWritesRawIniAtClose) {
    Start();
    TForm1& f = *Form1;
    EXPECT_EQ(f.GetCaption(), "Tessarine v0.9.1.4");
    EXPECT_EQ(f.FileListBox1->GetDirectory(), Pictures);
    EXPECT_EQ(f.TIFFDir->GetText(), Documents);
    EXPECT_EQ(f.DNGDir->GetText(), Documents);
    EXPECT_TRUE(f.TIFFCheck->GetChecked());
    EXPECT_EQ(f.KitPanel8->GetColor(), kLightBlue);
    EXPECT_TRUE(f.WB_cam->GetChecked());
    EXPECT_TRUE(f.WB_auto->GetChecked());
    EXPECT_EQ(f.BrightnessBar->GetPosition(), 1);
    EXPECT_EQ(f.Label5->GetCaption(), "1.1");
    EXPECT_EQ(f.bit_radio->GetItemIndex(), 0);
    EXPECT_EQ(f.quality_radio->GetItemIndex(), 3);
    EXPECT_EQ(f.colspace_radio->GetItemIndex(), 2);
    EXPECT_EQ(f.gammaCombo->GetItemIndex(), 1);
    EXPECT_EQ(f.HighlCombo->GetItemIndex(), 0);
    EXPECT_FALSE(f.DNGCheck->GetChecked()) << "no converter is stored yet";
    EXPECT_EQ(f.KitPanel9->GetColor(), kSilver);
    EXPECT_FALSE(f.DNGDir->GetEnabled());
    EXPECT_FALSE(f.CamRawLbl->GetEnabled()) << "the combos' labels follow them";
    EXPECT_FALSE(f.BackLbl->GetEnabled());
    EXPECT_GE(f.GetHeight(), kMainWindowMinHeight);
    for (const char* name : {"DG_md51", "DG_md52"})
        EXPECT_NE(dynamic_cast<TDG_md5*>(f.FindComponent(name)), nullptr) << name;

    // Asked once, answered No; later activations do not ask again.
    EXPECT_EQ(CountBoxes("Adobe DNG Converter NOT found"), 1);
    Reactivate();
    Reactivate();
    EXPECT_EQ(CountBoxes("Adobe DNG Converter NOT found"), 1);
    EXPECT_TRUE(f.ConverterQuestionAsked());

    Stop();
    ASSERT_TRUE(Exists(IniPath));
    EXPECT_EQ(Ini("Settings", "Brightness"), "1");
    EXPECT_EQ(Ini("Directories", "RAW"), Pictures);
    EXPECT_EQ(Ini("Directories", "TIFF"), Documents);
    EXPECT_EQ(Ini("Settings", "DNG"), "0");
    EXPECT_EQ(Ini("Settings", "WB_Auto"), "1");
}

// The controls Tab stops at, in the order of the layout: the file browser top to
// bottom, the view, the TIFF panel top to bottom, the DNG panel, the buttons.
std::vector<std::pair<std::string, TWinControl*>> TabStops(TForm1& F) {
    auto checked = [](TKitOfficeRadioGroup* G) -> TWinControl* { return G->GetButton(G->GetItemIndex()); };
    return {
        {"DriveComboBoxEx1", F.DriveComboBoxEx1},
        {"dirtree1", F.dirtree1},
        {"FileListBox1", F.FileListBox1},
        {"FilterComboBox1", F.FilterComboBox1},
        {"img1", F.img1},
        {"TIFFCheck", F.TIFFCheck},
        {"TIFFDir", F.TIFFDir},
        {"BrightnessBar", F.BrightnessBar},
        {"WB_cam", F.WB_cam},
        {"WB_auto", F.WB_auto},
        {"bit_radio", checked(F.bit_radio)},
        {"rotat_radio", checked(F.rotat_radio)},
        {"quality_radio", checked(F.quality_radio)},
        {"colspace_radio", checked(F.colspace_radio)},
        {"gammaCombo", F.gammaCombo},
        {"HighlCombo", F.HighlCombo},
        {"ColMatrixCheck", F.ColMatrixCheck},
        {"DNGCheck", F.DNGCheck},
        {"DNGDir", F.DNGDir},
        {"compression_radio", checked(F.compression_radio)},
        {"conversion_radio", checked(F.conversion_radio)},
        {"JPEG_radio", checked(F.JPEG_radio)},
        {"original_check", F.original_check},
        {"CamRawCombo", F.CamRawCombo},
        {"BackCombo", F.BackCombo},
        {"md5Check", F.md5Check},
        {"detailsCheck", F.detailsCheck},
        {"OneBtn", F.OneBtn},
        {"ProcBtn", F.ProcBtn},
        {"ResetBtn", F.ResetBtn},
        {"SetupBtn", F.SetupBtn},
        {"AboutBtn", F.AboutBtn},
        {"HelpBtn", F.HelpBtn},
        {"ExitBtn", F.ExitBtn},
    };
}

// Every option the window shows, as one line.
std::string OptionValues(TForm1& F) {
    std::string s;
    for (TKitOfficeCheckBox* c :
         {F.TIFFCheck, F.WB_cam, F.WB_auto, F.ColMatrixCheck, F.DNGCheck, F.original_check, F.md5Check, F.detailsCheck})
        s += c->GetName() + "=" + std::to_string(c->GetChecked()) + " ";
    for (TKitOfficeRadioGroup* g : {F.bit_radio, F.rotat_radio, F.quality_radio, F.colspace_radio, F.compression_radio,
                                    F.conversion_radio, F.JPEG_radio})
        s += g->GetName() + "=" + std::to_string(g->GetItemIndex()) + " ";
    for (lucombo::TLUCombo* c : {F.gammaCombo, F.HighlCombo, F.CamRawCombo, F.BackCombo})
        s += c->GetName() + "=" + std::to_string(c->GetItemIndex()) + " ";
    return s + "bar=" + std::to_string(F.BrightnessBar->GetPosition()) + " tiff=" + F.TIFFDir->GetText() +
           " dng=" + F.DNGDir->GetText();
}

// The pixels of a control's client area as they show in its window.
std::vector<uint32_t> Shown(TWinControl* C) {
    TWindowPixels p;
    std::vector<uint32_t> out;
    if (!GetWindowPixels(C->GetHandle(), p)) return out;
    const RECT& r = p.ClientInBuffer;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, p.Height); ++y)
        for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, p.Width); ++x)
            out.push_back(p.Bits[size_t(y) * size_t(p.StrideBytes / 4) + size_t(x)] & 0xFFFFFF);
    return out;
}

void PressKey(int Key, bool Shifted = false) {
    if (Shifted) InjectKey(VK_SHIFT, true);
    InjectKey(Key, true);
    InjectKey(Key, false);
    if (Shifted) InjectKey(VK_SHIFT, false);
}

// The name of the control that holds the focus.
std::string FocusedName(TForm1& F) {
    for (auto& [name, c] : TabStops(F))
        if (c->Focused()) return name;
    std::vector<TWinControl*> all;
    F.GetTabOrderList(all);
    for (TWinControl* c : all)
        if (c->Focused()) return "another control: " + c->GetName() + " " + c->ClassName();
    return "none";
}

TEST_F(MainWindowTest, TabWalksTheLayoutBothWaysShowsEachFocusAndChangesNoOption) {
    WriteSettings("Rotation=2\nJPEG=2\nColSpace=4\n");
    WriteFile(Raw + "/one.crw", "not a picture");
    TManualClock clock; // no caret blink between two looks at a control
    Start();
    TForm1& f = *Form1;
    const std::string before = OptionValues(f);
    auto stops = TabStops(f);
    stops.front().second->SetFocus();
    Pump();
    std::vector<std::string> expected, forward, backward, unmarked;
    for (const auto& [name, control] : stops) {
        expected.push_back(name);
        forward.push_back(FocusedName(f));
        std::vector<uint32_t> focused = Shown(control);
        PressKey(VK_TAB);
        Pump();
        if (Shown(control) == focused) unmarked.push_back(name);
    }
    EXPECT_EQ(forward, expected);
    EXPECT_EQ(unmarked, std::vector<std::string>{}) << "controls that showed no focus mark";
    EXPECT_EQ(FocusedName(f), stops.front().first) << "Tab goes round";
    for (size_t i = 0; i < stops.size(); ++i) {
        PressKey(VK_TAB, true);
        Pump();
        backward.insert(backward.begin(), FocusedName(f));
    }
    EXPECT_EQ(backward, expected) << "Shift+Tab walks back";
    EXPECT_EQ(OptionValues(f), before);
    Stop();
    EXPECT_EQ(Ini("Settings", "Rotation"), "2");
    EXPECT_EQ(Ini("Settings", "JPEG"), "2");
    EXPECT_EQ(Ini("Settings", "ColSpace"), "4");
}

TEST_F(MainWindowTest, ArrowsMoveTheChoiceOfAGroupAndSpaceTogglesACheckBox) {
    WriteSettings("Rotation=2\n");
    Start();
    TForm1& f = *Form1;
    f.rotat_radio->GetButton(2)->SetFocus();
    Pump();
    struct TStep {
        int Key;
        int Index; // the choice and the focus after the key
    };
    // Four items in two columns: the arrows step through them in item order, round.
    for (TStep s : {TStep{VK_DOWN, 3}, TStep{VK_RIGHT, 0}, TStep{VK_UP, 3}, TStep{VK_LEFT, 2}, TStep{VK_LEFT, 1}}) {
        PressKey(s.Key);
        Pump();
        EXPECT_EQ(f.rotat_radio->GetItemIndex(), s.Index);
        EXPECT_TRUE(f.rotat_radio->GetButton(s.Index)->Focused());
    }
    // The bit depth's own rule runs for a choice made with the keys.
    f.bit_radio->GetButton(0)->SetFocus();
    PressKey(VK_DOWN);
    Pump();
    EXPECT_EQ(f.bit_radio->GetItemIndex(), 1);
    EXPECT_FALSE(f.HighlCombo->GetEnabled());

    // Space toggles a check box, and on a radio button keeps the choice.
    f.md5Check->SetFocus();
    PressKey(VK_SPACE);
    Pump();
    EXPECT_FALSE(f.md5Check->GetChecked());
    f.detailsCheck->SetFocus();
    PressKey(VK_SPACE);
    Pump();
    EXPECT_TRUE(f.detailsCheck->GetChecked());
    f.rotat_radio->GetButton(1)->SetFocus();
    PressKey(VK_SPACE);
    Pump();
    EXPECT_EQ(f.rotat_radio->GetItemIndex(), 1);
    Stop();
    EXPECT_EQ(Ini("Settings", "Rotation"), "1");
    EXPECT_EQ(Ini("Settings", "md5"), "0");
    EXPECT_EQ(Ini("Settings", "Details"), "1");
}

TEST_F(MainWindowTest, OptionsRoundTripThroughRawIniAndRestoreDefaults) {
    WriteSettings();
    Start();
    {
        TForm1& f = *Form1;
        ASSERT_TRUE(f.DNGCheck->GetChecked());
        EXPECT_TRUE(f.CamRawLbl->GetEnabled());
        EXPECT_TRUE(f.BackLbl->GetEnabled());
        ClickBox(f.rotat_radio->GetButton(1));
        ClickBox(f.quality_radio->GetButton(0));
        ClickBox(f.colspace_radio->GetButton(1));
        ClickBox(f.bit_radio->GetButton(1));
        ClickBox(f.WB_cam);
        ClickBox(f.ColMatrixCheck);
        ClickBox(f.compression_radio->GetButton(1));
        ClickBox(f.conversion_radio->GetButton(1));
        ClickBox(f.JPEG_radio->GetButton(2));
        ClickBox(f.original_check);
        ClickBox(f.md5Check);
        ClickBox(f.detailsCheck);
        Choose(f.gammaCombo, 2);
        Choose(f.HighlCombo, 2);
        Choose(f.CamRawCombo, 0);
        Choose(f.BackCombo, 0);
        EXPECT_FALSE(f.BrightnessBar->GetEnabled()) << "48 bit turns the brightness off";
        EXPECT_FALSE(f.HighlCombo->GetEnabled());
        EXPECT_TRUE(f.gammaCombo->GetEnabled());
        ClickBox(f.bit_radio->GetButton(0));
        f.BrightnessBar->SetPosition(5);
        Pump();
        EXPECT_EQ(f.Label5->GetCaption(), "1.8");
        EXPECT_EQ(f.Options.rotat_radio, 1);
        EXPECT_FALSE(f.Options.WB_cam);
        ClickBox(f.bit_radio->GetButton(1));
    }
    Restart();
    {
        TForm1& f = *Form1;
        EXPECT_EQ(f.rotat_radio->GetItemIndex(), 1);
        EXPECT_EQ(f.quality_radio->GetItemIndex(), 0);
        EXPECT_EQ(f.colspace_radio->GetItemIndex(), 1);
        EXPECT_EQ(f.bit_radio->GetItemIndex(), 0) << "the bit depth is not stored";
        EXPECT_FALSE(f.WB_cam->GetChecked());
        EXPECT_TRUE(f.WB_auto->GetChecked());
        EXPECT_FALSE(f.ColMatrixCheck->GetChecked()) << "ColMatrix was on by the key's default, then clicked off";
        EXPECT_EQ(f.compression_radio->GetItemIndex(), 1);
        EXPECT_EQ(f.conversion_radio->GetItemIndex(), 1);
        EXPECT_EQ(f.JPEG_radio->GetItemIndex(), 2);
        EXPECT_FALSE(f.original_check->GetChecked());
        EXPECT_FALSE(f.md5Check->GetChecked());
        EXPECT_TRUE(f.detailsCheck->GetChecked());
        EXPECT_EQ(f.gammaCombo->GetItemIndex(), 2);
        EXPECT_EQ(f.HighlCombo->GetItemIndex(), 2);
        EXPECT_EQ(f.CamRawCombo->GetItemIndex(), 0);
        EXPECT_EQ(f.BackCombo->GetItemIndex(), 0);
        EXPECT_EQ(f.BrightnessBar->GetPosition(), 5);
        EXPECT_EQ(f.Label5->GetCaption(), "1.8");
        EXPECT_EQ(f.FileListBox1->GetDirectory(), Raw);

        // Cancel changes nothing.
        Answer = [](const TBox& B) { return B.Text == kResetQuestion ? mrCancel : mrOk; };
        Click(f.ResetBtn);
        EXPECT_EQ(CountBoxes(kResetQuestion), 1);
        EXPECT_EQ(f.rotat_radio->GetItemIndex(), 1);
        EXPECT_EQ(f.BrightnessBar->GetPosition(), 5);

        Answer = [](const TBox&) { return mrOk; };
        Click(f.ResetBtn);
        struct Case {
            const char* Name;
            int Got, Want;
        } cases[] = {
            {"rotat", f.rotat_radio->GetItemIndex(), 0},
            {"bit", f.bit_radio->GetItemIndex(), 0},
            {"quality", f.quality_radio->GetItemIndex(), 3},
            {"colspace", f.colspace_radio->GetItemIndex(), 2},
            {"gamma", f.gammaCombo->GetItemIndex(), 1},
            {"highlights", f.HighlCombo->GetItemIndex(), 0},
            {"compression", f.compression_radio->GetItemIndex(), 0},
            {"conversion", f.conversion_radio->GetItemIndex(), 0},
            {"JPEG", f.JPEG_radio->GetItemIndex(), 1},
            {"back", f.BackCombo->GetItemIndex(), 1},
            {"camraw", f.CamRawCombo->GetItemIndex(), 3},
            {"bar", f.BrightnessBar->GetPosition(), 0},
            {"WB_cam", f.WB_cam->GetChecked(), 1},
            {"WB_auto", f.WB_auto->GetChecked(), 0},
            {"ColMatrix", f.ColMatrixCheck->GetChecked(), 0},
            {"original", f.original_check->GetChecked(), 1},
            {"md5", f.md5Check->GetChecked(), 0},
            {"details", f.detailsCheck->GetChecked(), 1},
            {"TIFF", f.TIFFCheck->GetChecked(), 1},
            {"DNG", f.DNGCheck->GetChecked(), 1},
        };
        for (const Case& c : cases) EXPECT_EQ(c.Got, c.Want) << c.Name;
        EXPECT_EQ(f.Label5->GetCaption(), "1.0");
        EXPECT_EQ(f.FileListBox1->GetDirectory(), Raw) << "the folders are not reset";
    }
}

TEST_F(MainWindowTest, ConvertOneAndAllOnAwkwardNamesWithChecksums) {
    WriteSettings();
    const std::vector<std::string> names = {"a.cr2", "b c.NEF", "d$'e.cr2", "f\"g.cr2"};
    for (const std::string& n : names) WriteFile(Raw + "/" + n, "raw data of " + n);
    Start();
    TForm1& f = *Form1;
    ASSERT_EQ(f.FileListBox1->GetItems()->GetCount(), 4);

    SelectFile("d$'e.cr2");
    Click(f.OneBtn);
    EXPECT_FALSE(f.Run().IsRunning());
    auto dcraw = ReadCalls(App + "/calls.log");
    ASSERT_EQ(dcraw.size(), 1u);
    EXPECT_EQ(dcraw[0].back(), "./d$'e.cr2");
    EXPECT_EQ(ReadFile(TiffOut + "/d$'e.TIF"), "TIFF of d$'e.cr2");
    EXPECT_EQ(ReadFile(DngOut + "/d$'e.DNG"), "DNG of d$'e.cr2");
    EXPECT_TRUE(Verifies(TiffOut, "d$'e.TIF.md5"));
    EXPECT_TRUE(Verifies(DngOut, "d$'e.DNG.md5"));
    EXPECT_FALSE(Exists(Config + "/tessarine/" + kScriptName)) << "the script went to the trash";
    EXPECT_FALSE(Form2->GetVisible());
    EXPECT_EQ(Screen->GetCursor(), crDefault);
    EXPECT_TRUE(f.OneBtn->GetEnabled());

    unlink((App + "/calls.log").c_str());
    Click(f.ProcBtn);
    dcraw = ReadCalls(App + "/calls.log");
    ASSERT_EQ(dcraw.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        std::string stem = names[i].substr(0, names[i].rfind('.'));
        EXPECT_EQ(dcraw[i].back(), "./" + f.FileListBox1->GetItems()->Get(int(i)));
        EXPECT_EQ(ReadFile(TiffOut + "/" + stem + ".TIF"), "TIFF of " + names[i]);
        EXPECT_EQ(ReadFile(DngOut + "/" + stem + ".DNG"), "DNG of " + names[i]);
        EXPECT_TRUE(Verifies(TiffOut, stem + ".TIF.md5"));
        EXPECT_TRUE(Verifies(DngOut, stem + ".DNG.md5"));
    }
    EXPECT_EQ(f.progr1->GetPosition(), f.progr1->GetMax());
    EXPECT_EQ(f.progr1->GetMax(), 4);
    EXPECT_EQ(CountBoxes("Conversion failed"), 0);
}

TEST_F(MainWindowTest, NothingToProcessWithBothOutputsOff) {
    WriteSettings();
    WriteFile(Raw + "/a.cr2", "raw");
    Start();
    TForm1& f = *Form1;
    ClickBox(f.TIFFCheck);
    ClickBox(f.DNGCheck);
    ASSERT_FALSE(f.Options.TIFFCheck);
    ASSERT_FALSE(f.Options.DNGCheck);
    EXPECT_EQ(f.KitPanel8->GetColor(), kSilver);
    EXPECT_FALSE(f.BrightnessBar->GetEnabled());
    SelectFile("a.cr2");
    Click(f.OneBtn);
    EXPECT_EQ(CountBoxes("Nothing to process."), 1);
    EXPECT_TRUE(ReadCalls(App + "/calls.log").empty());
}

// Calls the action once, on the window thread, when Ready says so: what the
// user does while a converter waits at its gate.
class WhenReady {
public:
    WhenReady(std::function<bool()> Ready, std::function<void()> Action) : FTimer(new TTimer(Application)) {
        FTimer->SetInterval(10);
        FTimer->SetOnTimer([this, Ready, Action](TObject*) {
            if (!Ready()) return;
            FTimer->SetEnabled(false);
            Action();
        });
        FTimer->SetEnabled(true);
    }

private:
    TTimer* FTimer;
};

TEST_F(MainWindowTest, AbortStopsAfterTheCurrentStepAndTheNextRunIsNormal) {
    WriteSettings();
    for (const char* n : {"a.cr2", "b.cr2", "c.cr2"}) WriteFile(Raw + "/" + n, "raw");
    WriteFile(App + "/sleep", "1");
    Start();
    TForm1& f = *Form1;
    bool disabled = false, shown = false;
    WhenReady abort([&] { return ConverterRuns(); },
                    [&] {
                        disabled = !f.ProcBtn->GetEnabled() && !f.OneBtn->GetEnabled() &&
                                   !f.FileListBox1->GetEnabled() && !f.ResetBtn->GetEnabled();
                        shown = Form2->GetVisible() && Screen->GetCursor() == crHourGlass;
                        Form2->AbortBtnClick(Form2);
                    });
    Click(f.ProcBtn);
    EXPECT_TRUE(disabled) << "run buttons and lists are off during a run";
    EXPECT_TRUE(shown) << "the processing window and the hourglass show during a run";
    EXPECT_EQ(CountBoxes(kAbortMessage), 1);
    EXPECT_EQ(ReadCalls(App + "/calls.log").size(), 1u) << "only the step under way finished";
    EXPECT_TRUE(ReadCalls(Conv + "/calls.log").empty());
    EXPECT_TRUE(Verifies(TiffOut, "a.TIF.md5"));
    EXPECT_FALSE(Exists(DngOut + "/a.DNG.md5"));
    EXPECT_TRUE(f.ProcBtn->GetEnabled());

    unlink((App + "/sleep").c_str());
    SelectFile("c.cr2");
    Click(f.OneBtn);
    EXPECT_EQ(ReadFile(DngOut + "/c.DNG"), "DNG of c.cr2");
}

TEST_F(MainWindowTest, ExitDuringARunAbortsThenClosesAndSaves) {
    WriteSettings("Rotation=3\n");
    for (const char* n : {"a.cr2", "b.cr2"}) WriteFile(Raw + "/" + n, "raw");
    WriteFile(App + "/sleep", "1");
    Start();
    TForm1& f = *Form1;
    bool visibleAfterExit = false;
    WhenReady exit([&] { return ConverterRuns(); },
                   [&] {
                       Click(f.ExitBtn);
                       InjectCloseRequest(f.GetHandle());
                       Pump();
                       visibleAfterExit = f.GetVisible() && f.Run().IsRunning();
                   });
    Click(f.ProcBtn);
    EXPECT_TRUE(visibleAfterExit) << "the window stays while the converter runs";
    EXPECT_EQ(CountBoxes(kAbortMessage), 1) << "the second close request does not abort again";
    EXPECT_EQ(CountBoxes(StopConverterQuestion("a.cr2 to TIFF")), 1) << "it asks whether to stop the converter";
    EXPECT_EQ(ReadCalls(App + "/calls.log").size(), 1u);
    EXPECT_TRUE(Application->GetTerminated()) << "closed once the run ended";
    EXPECT_EQ(Ini("Settings", "Rotation"), "3");
}

TEST_F(MainWindowTest, ClosingWhileAConverterHangsAfterAbortAsksAndStopsIt) {
    WriteSettings();
    for (const char* n : {"a.cr2", "b.cr2"}) WriteFile(Raw + "/" + n, "raw");
    WriteFile(TiffOut + "/a.TIF", "older output");
    WriteFile(App + "/sleep", "1000");
    Start();
    TForm1& f = *Form1;
    Answer = [](const TBox& B) { return B.Buttons.size() > 1 ? mrYes : mrOk; };
    WhenReady exit([&] { return ConverterRuns(); },
                   [&] {
                       Form2->AbortBtnClick(Form2);
                       Click(f.ExitBtn);
                   });
    Click(f.ProcBtn);
    EXPECT_EQ(CountBoxes(kAbortMessage), 1);
    EXPECT_EQ(CountBoxes(StopConverterQuestion("a.cr2 to TIFF")), 1);
    EXPECT_TRUE(test::WaitUntil([&] { return test::Ended(std::atoi(ReadFile(App + "/pid").c_str())); }));
    EXPECT_EQ(ReadCalls(App + "/calls.log").size(), 1u) << "the rest was skipped";
    EXPECT_EQ(ReadFile(TiffOut + "/a.TIF"), "older output");
    EXPECT_FALSE(Exists(Raw + "/a.tiff"));
    EXPECT_TRUE(Application->GetTerminated()) << "the program ends";
}

// Every control of the window that sets an option of a run, the output folders included.
std::vector<TWinControl*> OptionControls(TForm1& F) {
    return {F.TIFFCheck,   F.TIFFDir,       F.BrightnessBar,     F.WB_cam,           F.WB_auto,    F.rotat_radio,
            F.bit_radio,   F.quality_radio, F.colspace_radio,    F.gammaCombo,       F.HighlCombo, F.ColMatrixCheck,
            F.DNGCheck,    F.DNGDir,        F.compression_radio, F.conversion_radio, F.JPEG_radio, F.original_check,
            F.CamRawCombo, F.BackCombo,     F.md5Check,          F.detailsCheck,     F.SetupBtn,   F.ResetBtn};
}

TEST_F(MainWindowTest, ARunKeepsTheOptionsItStartedWithAndNoOptionTakesInputMeanwhile) {
    WriteSettings("Quality=0\nRotation=0\n");
    const std::vector<std::string> names = {"a.cr2", "b.cr2", "c.cr2"};
    for (const std::string& n : names) WriteFile(Raw + "/" + n, "raw data of " + n);
    test::WriteGatedDcrawStandIn(App + "/dcraw");
    test::TGate gate(App);
    ASSERT_TRUE(gate.Ready());
    Start();
    TForm1& f = *Form1;
    // 48 bit: the brightness bar and the highlights are off by their rule, and stay off.
    ClickBox(f.bit_radio->GetButton(1));
    ASSERT_EQ(f.Options.bit_radio, 1);
    std::vector<bool> before;
    for (TWinControl* c : OptionControls(f)) before.push_back(c->GetEnabled());
    ASSERT_FALSE(f.BrightnessBar->GetEnabled());
    ASSERT_TRUE(f.quality_radio->GetEnabled());
    // A folder browser that opened would pick a folder of its own.
    int browsers = 0;
    SetCommonDialogHook([&](TCommonDialogView& V) {
        ++browsers;
        auto& d = dynamic_cast<TFolderDialogView&>(V);
        EXPECT_TRUE(d.Select(Root / "elsewhere"));
        EXPECT_TRUE(d.Accept());
    });
    ASSERT_EQ(mkdir((Root / "elsewhere").c_str(), 0700), 0);

    auto waiting = [&](size_t Calls) {
        return [this, Calls] { return ReadCalls(App + "/calls.log").size() == Calls; };
    };
    std::vector<std::string> enabledDuring;
    bool shown = false;
    WhenReady meanwhile(waiting(1), [&] {
        shown = Form2->GetVisible();
        for (TWinControl* c : OptionControls(f))
            if (c->GetEnabled()) enabledDuring.push_back(c->GetName());
        // The user clicks options (through the processing window, or beside it)...
        ClickBox(f.quality_radio->GetButton(3));
        ClickBox(f.TIFFCheck);
        ClickBox(f.md5Check);
        ClickBox(f.original_check);
        ClickBox(f.rotat_radio->GetButton(2));
        Click(f.TIFFDir->GetButtonHolder());
        // ...and a change that comes from the program itself reaches the window's
        // options, but not the run.
        f.Options.colspace_radio = 4;
        f.Options.DNGDir = Root / "elsewhere";
        gate.Open(int(names.size()));
    });
    Click(f.ProcBtn);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(enabledDuring.empty()) << "took input during the run: " << ::testing::PrintToString(enabledDuring);

    auto dcraw = ReadCalls(App + "/calls.log");
    ASSERT_EQ(dcraw.size(), names.size()) << "TIFF stayed on for the whole run";
    for (const auto& call : dcraw) {
        SCOPED_TRACE(call.back());
        std::string line;
        for (const std::string& a : call) line += " " + a;
        EXPECT_NE(line.find(" -4 -o 2 "), std::string::npos) << line;
        EXPECT_NE(line.find(" -q 0 "), std::string::npos) << line;
        EXPECT_EQ(line.find(" -t "), std::string::npos) << line;
    }
    auto dng = ReadCalls(Conv + "/calls.log");
    ASSERT_EQ(dng.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_NE(std::find(dng[i].begin(), dng[i].end(), "-e"), dng[i].end());
        EXPECT_NE(std::find(dng[i].begin(), dng[i].end(), DngOut), dng[i].end());
        std::string stem = names[i].substr(0, 1);
        EXPECT_TRUE(Verifies(TiffOut, stem + ".TIF.md5")) << "checksums stayed on";
        EXPECT_TRUE(Verifies(DngOut, stem + ".DNG.md5"));
    }
    EXPECT_EQ(browsers, 0);
    EXPECT_TRUE(std::filesystem::is_empty(Root / "elsewhere")) << "nothing of the run went to the later folder";
    EXPECT_EQ(CountBoxes("Conversion failed"), 0);

    // The clicks did nothing; the controls are back as they were.
    EXPECT_EQ(f.Options.quality_radio, 0);
    EXPECT_EQ(f.quality_radio->GetItemIndex(), 0);
    EXPECT_TRUE(f.Options.TIFFCheck);
    EXPECT_TRUE(f.Options.md5Check);
    EXPECT_TRUE(f.Options.original_check);
    EXPECT_EQ(f.Options.rotat_radio, 0);
    EXPECT_EQ(f.colspace_radio->GetItemIndex(), 4) << "the window shows its own options after the run";
    std::vector<TWinControl*> controls = OptionControls(f);
    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(controls[i]->GetEnabled(), before[i]) << controls[i]->GetName();

    // Abort takes clicks during a run: the run ends after the step under way.
    unlink((App + "/calls.log").c_str());
    unlink((Conv + "/calls.log").c_str());
    WhenReady abort(waiting(1), [&] {
        Click(Form2->AbortBtn);
        gate.Open(int(names.size()));
    });
    Click(f.ProcBtn);
    EXPECT_EQ(CountBoxes(kAbortMessage), 1);
    EXPECT_EQ(ReadCalls(App + "/calls.log").size(), 1u);
    EXPECT_TRUE(ReadCalls(Conv + "/calls.log").empty());
    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(controls[i]->GetEnabled(), before[i]) << controls[i]->GetName();
}

TEST_F(MainWindowTest, TheFailureBoxComesAfterTheProcessingWindowHasGone) {
    WriteSettings();
    WriteFile(Raw + "/a.cr2", "raw");
    WriteFile(App + "/fail", "2");
    Start();
    bool processingShown = true;
    Answer = [&](const TBox& B) {
        if (B.Text.rfind("Conversion failed:", 0) == 0) processingShown = Form2->GetVisible();
        return mrOk;
    };
    Click(Form1->ProcBtn);
    EXPECT_EQ(CountBoxes("Conversion failed:"), 1);
    EXPECT_FALSE(processingShown);
}

TEST_F(MainWindowTest, AVanishedRawFolderFallsBackAndTheRestOfRawIniIsRead) {
    ASSERT_EQ(mkdir((Config + "/tessarine").c_str(), 0700), 0);
    WriteFile(IniPath, "[Directories]\nRAW=" + Root / "gone" + "\nTIFF=" + TiffOut +
                           "\n[Settings]\nRotation=2\nBrightness=7\nTIFF=0\nVersionCheck=0\n");
    Start();
    TForm1& f = *Form1;
    EXPECT_EQ(f.FileListBox1->GetDirectory(), Pictures);
    EXPECT_EQ(f.rotat_radio->GetItemIndex(), 2);
    EXPECT_EQ(f.BrightnessBar->GetPosition(), 7);
    EXPECT_EQ(f.Label5->GetCaption(), "2.5");
    EXPECT_FALSE(f.TIFFCheck->GetChecked());
    EXPECT_EQ(f.TIFFDir->GetText(), TiffOut);
}

// The configuration folder lies under a plain file, so the working folder cannot
// be made: the class library reports the I/O error and the creation stops
// there, leaving the controls as the window was built.
TEST_F(MainWindowTest, AWorkingFolderThatCannotBeMadeEndsTheCreationWithTheIOError) {
    WriteFile(Root / "blocked", "a file, not a folder");
    test::ScopedEnvironment blocked("XDG_CONFIG_HOME", Root / "blocked");
    Start();
    TForm1& f = *Form1;
    ASSERT_FALSE(Boxes.empty());
    EXPECT_EQ(Boxes[0].Text, "Invalid filename.");
    EXPECT_EQ(Boxes[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(CountBoxes("Unable to create"), 0);
    // Nothing of raw.ini's defaults was applied: the window's own start values show.
    EXPECT_EQ(f.BrightnessBar->GetPosition(), 0);
    EXPECT_EQ(f.Label5->GetCaption(), "1.0");
    EXPECT_FALSE(f.WB_auto->GetChecked());
    EXPECT_EQ(f.gammaCombo->GetItemIndex(), -1);
    EXPECT_EQ(f.HighlCombo->GetItemIndex(), -1);
    EXPECT_EQ(f.TIFFDir->GetText(), "");
    struct Start {
        TKitOfficeRadioGroup* Group;
        int Index;
    } starts[] = {{f.rotat_radio, 0},       {f.bit_radio, 0},        {f.quality_radio, 3}, {f.colspace_radio, 2},
                  {f.compression_radio, 0}, {f.conversion_radio, 0}, {f.JPEG_radio, 1}};
    for (const Start& s : starts) EXPECT_EQ(s.Group->GetItemIndex(), s.Index) << s.Group->GetName();
    EXPECT_EQ(f.FileListBox1->GetDirectory().rfind(Home, 0), std::string::npos) << "no RAW folder was opened";
    for (TWinControl* c :
         std::initializer_list<TWinControl*>{f.DriveComboBoxEx1, f.dirtree1, f.FileListBox1, f.FilterComboBox1})
        EXPECT_TRUE(c->HandleAllocated() && c->GetParent() != nullptr) << c->GetName() << " still shows";
    EXPECT_FALSE(f.upg1->GetActive());
    EXPECT_EQ(f.upg1->InfoFileURL, kUpdateInfoURL) << "stored with the window, not read at creation";
    EXPECT_FALSE(Exists(Root / "blocked/tessarine"));
}

// A step record that names a file not its step's own (the RAW file) touches
// nothing; the start says where it is kept, once.
TEST_F(MainWindowTest, AStepRecordThatIsNotTheStepsOwnIsKeptAsideAndSaidAtStart) {
    WriteSettings();
    WriteFile(Raw + "/a.cr2", "raw data");
    std::string record;
    for (const std::string& f : {std::string("tessarine step record 2"), std::string("running"), std::string("raw"),
                                 Raw + "/a.cr2", std::string("tiff"), TiffOut, std::string("made"), Raw + "/a.cr2"})
        record += f + '\0';
    WriteFile(Config + "/tessarine/step.record", record);
    Start();
    EXPECT_EQ(ReadFile(Raw + "/a.cr2"), "raw data");
    ASSERT_EQ(CountBoxes("The record of an unfinished conversion step"), 1);
    std::string kept;
    for (const std::string& n : test::FolderNames(Config + "/tessarine"))
        if (n.rfind("step.record.rejected-", 0) == 0) kept = Config + "/tessarine/" + n;
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(ReadFile(kept), record);
    for (const TBox& b : Boxes)
        if (b.Text.rfind("The record of", 0) == 0) {
            EXPECT_NE(b.Text.find(kept), std::string::npos) << b.Text;
            EXPECT_EQ(b.Type, TMsgDlgType::mtError);
        }
    Restart();
    EXPECT_EQ(CountBoxes("The record of an unfinished conversion step"), 1);
}

// The lists read the stored RAW folder and never the folder the program was
// started in: a start from a big folder costs nothing.
TEST_F(MainWindowTest, TheListsReadTheStoredFolderAndNeverTheStartingFolder) {
    WriteSettings();
    std::string start = Root / "start";
    ASSERT_EQ(mkdir(start.c_str(), 0700), 0);
    WriteFile(start + "/elsewhere.crw", "x");
    WriteFile(Raw + "/shot.crw", "x");
    ASSERT_EQ(chdir(start.c_str()), 0);
    // A listing opens the folder, which inotify reports on the folder itself
    // (folding repeats that follow each other into one).
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    int startWatch = inotify_add_watch(watch, start.c_str(), IN_OPEN);
    int rawWatch = inotify_add_watch(watch, Raw.c_str(), IN_OPEN);
    Start();
    std::map<int, int> opens;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len) {
            auto* e = reinterpret_cast<inotify_event*>(p);
            if (e->len == 0 && (e->mask & IN_ISDIR)) ++opens[e->wd];
        }
    close(watch);
    EXPECT_EQ(opens[startWatch], 0) << "the starting folder was listed";
    EXPECT_GE(opens[rawWatch], 1);
    EXPECT_EQ(Form1->FileListBox1->GetDirectory(), Raw);
    EXPECT_EQ(Form1->FileListBox1->GetItems()->IndexOf("shot.crw"), 0);
    EXPECT_EQ(Form1->dirtree1->GetDirectory(), Raw);
}

// The RAW plug-in is no part of the first paint: it loads at the first idle
// after the window has shown, or at a file clicked before that.
class MainWindowPluginTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        std::string built = TESS_PROGRAM;
        std::string plugin = built.substr(0, built.rfind('/') + 1) + kRawPluginName;
        ASSERT_EQ(RunCommand("cp " + ShellQuote(plugin) + " " + ShellQuote(App)).ExitCode, 0);
        WriteSettings();
        WriteFile(Raw + "/shot.crw", "not a picture");
        Start();
        ASSERT_FALSE(RDIOPluginIsLoaded(kRawPluginName)) << "loaded before the window showed";
        ASSERT_TRUE(Application->OnIdle);
    }
};

TEST_F(MainWindowPluginTest, TheFirstIdleLoadsIt) {
    Application->OnIdle(Application);
    EXPECT_TRUE(RDIOPluginIsLoaded(kRawPluginName));
    EXPECT_FALSE(Application->OnIdle) << "once";
}

TEST_F(MainWindowPluginTest, AFileClickedBeforeTheFirstIdleLoadsItFirst) {
    SelectFile("shot.crw");
    EXPECT_TRUE(RDIOPluginIsLoaded(kRawPluginName));
    EXPECT_FALSE(Application->OnIdle);
    EXPECT_EQ(Form1->xy_Lbl->GetCaption().rfind("Cannot read", 0), 0u) << "the plug-in itself read the file";
}

// The update component carries the window's stored values; only Active comes
// from raw.ini.
TEST_F(MainWindowTest, TheUpdateComponentHoldsTheWindowsStoredValues) {
    WriteSettings();
    Start();
    TAutoUpdater& u = *Form1->upg1;
    EXPECT_EQ(u.InfoFile().DlgCaption, "Tessarine");
    EXPECT_EQ(u.InfoFile().DlgMessage, TAutoUpdaterInfo().DlgMessage);
    EXPECT_EQ(u.InfoFile().SoftwareURL, kSoftwareURL);
    EXPECT_EQ(u.InfoFile().UpgradeMethod, umRedirectToURL);
    EXPECT_EQ(u.InfoFileURL, kUpdateInfoURL);
    EXPECT_EQ(u.VersionControl, byDate);
    EXPECT_EQ(u.VersionDate, "10/22/2012");
    EXPECT_TRUE(u.GetVersionDateAutoSet());
    EXPECT_EQ(u.VersionNumber, "0.9.1.4");
    EXPECT_FALSE(u.GetActive()) << "VersionCheck=0";
    EXPECT_FALSE(u.OnUpgrade);
    EXPECT_TRUE(u.OnError);
    EXPECT_TRUE(u.OnNoUpdateAvailable);
}

// The Brightness, Gamma and Highlights groups as the bit depth and TIFF rules
// leave them: enabled, transparent and colour of each, step by step.
TEST_F(MainWindowTest, TheBitDepthAndTIFFRulesSetTheGroupsAsEachRuleSays) {
    WriteSettings();
    Start();
    TForm1& f = *Form1;
    auto look = [](TKitGroupBox* G) {
        std::string colour = G->GetColor() == kLightBlue ? "blue" : G->GetColor() == kGrey ? "grey" : "other";
        return std::string(G->GetEnabled() ? "on " : "off ") + (G->GetTransparent() ? "clear " : "opaque ") + colour;
    };
    auto controls = [&f] {
        return std::string(f.BrightnessBar->GetEnabled() ? "bar " : "") + (f.HighlCombo->GetEnabled() ? "highl " : "") +
               (f.gammaCombo->GetEnabled() ? "gamma" : "");
    };
    struct Step {
        const char* Name;
        std::function<void()> Do;
        const char *Bright, *Gamma, *HLight, *Controls;
    } steps[] = {
        {"start", [] {}, "on clear blue", "on clear blue", "on clear blue", "bar highl gamma"},
        {"48 bit", [&] { ClickBox(f.bit_radio->GetButton(1)); }, "on opaque blue", "off opaque grey", "off opaque grey",
         "gamma"},
        {"TIFF off", [&] { ClickBox(f.TIFFCheck); }, "on opaque blue", "off opaque grey", "off opaque grey", ""},
        {"TIFF on again", [&] { ClickBox(f.TIFFCheck); }, "on clear blue", "on clear grey", "on clear grey",
         "bar highl gamma"},
        {"24 bit", [&] { ClickBox(f.bit_radio->GetButton(0)); }, "on clear blue", "on clear blue", "on clear blue",
         "bar highl gamma"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Name);
        s.Do();
        EXPECT_EQ(look(f.BrightBox), s.Bright);
        EXPECT_EQ(look(f.GammaGroup), s.Gamma);
        EXPECT_EQ(look(f.HLightGroup), s.HLight);
        EXPECT_EQ(controls(), s.Controls);
        EXPECT_TRUE(f.WB_box->GetEnabled()) << "only the check boxes follow TIFF";
    }
    EXPECT_EQ(f.bit_radio->GetItemIndex(), 0);
}

TEST_F(MainWindowTest, AModalWindowPutsTheBarBackAtTheStoredBrightnessWhileTIFFIsOn) {
    WriteSettings("Brightness=3\n");
    Start();
    TForm1& f = *Form1;
    EXPECT_EQ(f.BrightnessBar->GetPosition(), 3);
    f.BrightnessBar->SetPosition(-2);
    Pump();
    EXPECT_EQ(f.Options.BrightnessPosition, -2);
    f.FileListBox1->SetFocus();
    Pump();
    OpenAndCloseModal();
    EXPECT_EQ(f.BrightnessBar->GetPosition(), 3);
    EXPECT_EQ(f.Label5->GetCaption(), "1.4");
    EXPECT_EQ(f.Options.BrightnessPosition, 3);
    EXPECT_TRUE(f.BrightnessBar->Focused()) << "the bar moved back takes the focus";

    // So does Reset, which moves it to 0.
    f.FileListBox1->SetFocus();
    Pump();
    Answer = [](const TBox&) { return mrOk; };
    Click(f.ResetBtn);
    EXPECT_EQ(f.BrightnessBar->GetPosition(), 0);
    EXPECT_TRUE(f.BrightnessBar->Focused());
    f.BrightnessBar->SetPosition(3);
    Pump();

    // With TIFF off the bar keeps its place, and close writes where it stands.
    f.BrightnessBar->SetPosition(4);
    Pump();
    ClickBox(f.TIFFCheck);
    ASSERT_FALSE(f.TIFFCheck->GetChecked());
    OpenAndCloseModal();
    EXPECT_EQ(f.BrightnessBar->GetPosition(), 4);
    Stop();
    EXPECT_EQ(Ini("Settings", "Brightness"), "4");
}

TEST_F(MainWindowTest, AFileThatCannotBeShownSaysSoAndAFolderWithoutRawFilesShowsNothing) {
    WriteSettings();
    WriteFile(Raw + "/bad.cr2", std::string("\x89PNG\r\n\x1a\n", 8) + "broken");
    WriteFile(Raw + "/empty.cr2", "");
    WriteFile(Raw + "/gone.cr2", "raw");
    WritePng(Raw + "/shown.png");
    ASSERT_EQ(mkdir((Root / "no raw files").c_str(), 0700), 0);
    Start();
    TForm1& f = *Form1;
    const struct {
        const char* Name;
        const char* Reason; // a part of the reason the label gives
    } rows[] = {{"bad.cr2", "damaged or unknown contents"},
                {"empty.cr2", "the file is empty"},
                {"gone.cr2", "No such file or directory"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        // A picture first, so that a stale size would show.
        f.FileListBox1->SetMask("*.png;*.cr2");
        Pump();
        SelectFile("shown.png");
        ASSERT_EQ(f.xy_Lbl->GetCaption(), "3 x 2 pixels");
        // Listed, then removed behind the list's back: opening it raises.
        if (std::string(row.Name) == "gone.cr2") unlink((Raw + "/gone.cr2").c_str());
        SelectFile(row.Name);
        EXPECT_EQ(Screen->GetCursor(), crDefault);
        EXPECT_FALSE(f.progr2->GetVisible());
        EXPECT_TRUE(f.xy_Lbl->GetVisible());
        const std::string label = f.xy_Lbl->GetCaption();
        EXPECT_EQ(label.rfind("Cannot read: ", 0), 0u) << label;
        EXPECT_NE(label.find(row.Reason), std::string::npos) << label;
        EXPECT_EQ(label.find("pixels"), std::string::npos) << "no size of an earlier file: " << label;
        EXPECT_TRUE(f.img1->IsEmpty()) << "nothing of the earlier picture stays";
    }

    // Another folder without RAW files: no picture and no label of this one.
    SelectFile("shown.png");
    ASSERT_FALSE(f.img1->IsEmpty());
    f.FileListBox1->SetDirectory(Root / "no raw files");
    Pump();
    EXPECT_EQ(f.FileListBox1->GetItems()->GetCount(), 0);
    EXPECT_TRUE(f.img1->IsEmpty());
    EXPECT_FALSE(f.xy_Lbl->GetVisible());
    EXPECT_EQ(f.xy_Lbl->GetCaption(), "");
}

// After a layers file of another size, each file is shown alone: a picture
// fills the view fitted, with nothing of the layers around it; a refused file
// and a folder without pictures show the background and nothing else.
TEST_F(MainWindowTest, AfterALayersFileEachFileIsShownAlone) {
    WriteSettings();
    Start();
    TForm1& f = *Form1;
    test::WriteLayersFile(Raw + "/layers.lyr");
    const TRGB blue{220, 60, 30}; // B, G, R
    test::WriteSolidPicture(Raw + "/photo.png", 800, 600, blue);
    WriteFile(Raw + "/damaged.png", std::string("\x89PNG\r\n\x1a\n", 8) + "cut short");
    ASSERT_EQ(mkdir((Root / "no pictures").c_str(), 0700), 0);
    WriteFile(Root / "no pictures/notes.txt", "no picture here");
    f.FileListBox1->SetMask("*.png;*.lyr");
    Pump();

    TRododUzView* v = f.img1;
    const TRGB grey{128, 128, 128};
    // What the view paints at a point of the picture it shows (fractions of its size).
    auto shownAt = [&](double FX, double FY) {
        v->Update();
        v->PaintBuffer(TRect{0, 0, v->GetViewWidth(), v->GetViewHeight()});
        const int w = v->LayersCount() > 1 ? v->Layers(0)->Bitmap->GetWidth() : v->GetRDBitmap()->GetWidth();
        const int h = v->LayersCount() > 1 ? v->Layers(0)->Bitmap->GetHeight() : v->GetRDBitmap()->GetHeight();
        return v->GetBackBuffer()->GetPixel24(v->GetOffsetX() + int(FX * w * v->GetZoomX() / 100),
                                              v->GetOffsetY() + int(FY * h * v->GetZoomY() / 100));
    };
    // Every point of the view's client area shows the background.
    auto allBackground = [&] {
        v->Update();
        v->PaintBuffer(TRect{0, 0, v->GetViewWidth(), v->GetViewHeight()});
        for (double fy : {0.05, 0.3, 0.5, 0.7, 0.95})
            for (double fx : {0.05, 0.3, 0.5, 0.7, 0.95}) {
                TRGB c = v->GetBackBuffer()->GetPixel24(int(fx * v->GetViewWidth()), int(fy * v->GetViewHeight()));
                if (!test::NearColour(c, grey, 0))
                    return test::ColourText(c) + " at " + std::to_string(fx) + "," + std::to_string(fy);
            }
        return std::string();
    };
    auto expectLayers = [&] {
        ASSERT_EQ(f.xy_Lbl->GetCaption(), "3000 x 2000 pixels");
        EXPECT_EQ(v->LayersCount(), 2);
        EXPECT_TRUE(test::NearColour(shownAt(0.5, 0.25), test::LayersGradientAt(1500, 500), 10))
            << test::ColourText(shownAt(0.5, 0.25));
        EXPECT_TRUE(test::NearColour(shownAt(0.76, 0.7), test::kLayerGreen, 6)) << test::ColourText(shownAt(0.76, 0.7));
    };
    const struct {
        const char* Step;
        std::function<void()> Act;
        std::function<void()> Expect;
    } steps[] = {
        {"the layers file", [&] { SelectFile("layers.lyr"); }, expectLayers},
        {"its preview, opened and closed",
         [&] {
             auto* p = new TForm5(Application);
             p->AfterConstruction();
             p->MainView = v;
             p->SelectedFile = [&f] { return f.SelectedFile(); };
             p->Show();
             Pump();
             EXPECT_EQ(p->image1->GetRDBitmap()->GetWidth(), 3000);
             EXPECT_EQ(p->Label2->GetCaption(), "3000 x 2000 pixels");
             p->Close();
             TComponent::Free(p);
             Pump();
         },
         expectLayers},
        {"a picture of another size", [&] { SelectFile("photo.png"); },
         [&] {
             EXPECT_EQ(f.xy_Lbl->GetCaption(), "800 x 600 pixels");
             EXPECT_EQ(v->LayersCount(), 1);
             EXPECT_EQ(v->GetRDBitmap()->GetWidth(), 800);
             // Fitted whole: the view is as wide or as high as the picture shows.
             EXPECT_TRUE(std::abs(int(800 * v->GetZoomX() / 100) - v->GetViewWidth()) <= 1 ||
                         std::abs(int(600 * v->GetZoomY() / 100) - v->GetViewHeight()) <= 1);
             for (double fx : {0.02, 0.5, 0.98})
                 for (double fy : {0.02, 0.5, 0.98})
                     EXPECT_TRUE(test::NearColour(shownAt(fx, fy), blue, 6))
                         << test::ColourText(shownAt(fx, fy)) << " at " << fx << "," << fy;
         }},
        {"the layers file again", [&] { SelectFile("layers.lyr"); }, expectLayers},
        {"a refused file", [&] { SelectFile("damaged.png"); },
         [&] {
             EXPECT_EQ(f.xy_Lbl->GetCaption().rfind("Cannot read: ", 0), 0u) << f.xy_Lbl->GetCaption();
             EXPECT_EQ(v->LayersCount(), 1);
             EXPECT_TRUE(v->IsEmpty());
             EXPECT_EQ(allBackground(), "");
         }},
        {"the layers file once more", [&] { SelectFile("layers.lyr"); }, expectLayers},
        {"a folder without pictures",
         [&] {
             f.FileListBox1->SetDirectory(Root / "no pictures");
             Pump();
         },
         [&] {
             EXPECT_EQ(f.FileListBox1->GetItems()->GetCount(), 0);
             EXPECT_FALSE(f.xy_Lbl->GetVisible());
             EXPECT_EQ(f.xy_Lbl->GetCaption(), "");
             EXPECT_EQ(v->LayersCount(), 1);
             EXPECT_TRUE(v->IsEmpty());
             EXPECT_EQ(allBackground(), "");
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Step);
        step.Act();
        step.Expect();
    }
}

// A file the image library refuses is told by what is wrong with it, whole at
// the window's first size, with the library's own words in the hint.
TEST_F(MainWindowTest, ARefusedFileIsToldWholeInPlainWords) {
    WriteSettings();
    // A few bytes of GIF whose one frame claims 20000 x 20000 pixels.
    const std::vector<uint8_t> gif = {'G',  'I',  'F',  '8',  '9',  'a',  0x20, 0x4E, 0x20, 0x4E,
                                      0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x20, 0x4E,
                                      0x20, 0x4E, 0x00, 0x02, 0x02, 0x4C, 0x01, 0x00, 0x3B};
    WriteFile(Raw + "/huge.gif", gif);
    WritePng(Raw + "/shown.png");
    Start();
    TForm1& f = *Form1;
    f.FileListBox1->SetMask("*.gif;*.png");
    Pump();
    SelectFile("shown.png");
    const int oneLine = f.Panels[5]->GetHeight();
    SelectFile("huge.gif");
    TLabel* label = f.xy_Lbl;
    const std::string caption = label->GetCaption();
    EXPECT_EQ(caption.rfind("Cannot read: ", 0), 0u) << caption;
    EXPECT_EQ(caption, "Cannot read: " + std::string(kClaimsMoreText));
    // The library's reason is kept for whoever wants it.
    EXPECT_TRUE(label->GetShowHint());
    EXPECT_FALSE(label->Hint.empty());
    EXPECT_EQ(caption.find(label->Hint), std::string::npos);

    // Every line of the text shows inside the label, and the label inside its strip.
    TKitPanel* strip = f.Panels[5];
    RECT r{0, 0, label->GetWidth(), 0};
    TMeasureCanvas measure(label->GetFont());
    ASSERT_TRUE(measure.Valid());
    DrawText(measure.Canvas().GetHandle(), caption, &r, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    EXPECT_LE(r.right, label->GetWidth());
    EXPECT_LE(r.bottom, label->GetHeight());
    EXPECT_GE(label->GetLeft(), 0);
    EXPECT_LE(label->GetLeft() + label->GetWidth(), strip->GetClientWidth());
    EXPECT_LE(label->GetTop() + label->GetHeight(), strip->GetClientHeight());
    EXPECT_LE(strip->GetWidth(), f.Panels[4]->GetClientWidth());
    EXPECT_GT(strip->GetHeight(), oneLine) << "the reason takes more than a line at this size";

    // The next picture's size takes one line again, without a hint.
    SelectFile("shown.png");
    EXPECT_EQ(label->GetCaption(), "3 x 2 pixels");
    EXPECT_FALSE(label->GetShowHint());
    EXPECT_EQ(strip->GetHeight(), oneLine);
}

// A file refused for what opening it costs is too large or too complex to
// open here, never damaged; a file cut short, or whose header claims a picture
// its data cannot fill, is still called damaged.
TEST_F(MainWindowTest, AFileRefusedForItsCostIsNotCalledDamaged) {
    WriteSettings();
    // The library's own objects file of one 100,000-point polyline; under a
    // small budget its drawing is refused at once.
    WriteFile(Raw + "/long line.rdv", test::drawings::ObjectsFile({test::drawings::Zigzag(100'000)}));
    test::WriteSolidPicture(Raw + "/whole.png", 400, 300, TRGB{20, 120, 220});
    const std::string whole = ReadFile(Raw + "/whole.png");
    WriteFile(Raw + "/cut.png", whole.substr(0, whole.size() / 2));
    WriteFile(Raw + "/claims more.ppm", "P6\n20000 20000\n255\n" + std::string(300, '\x7f'));
    Start();
    TForm1& f = *Form1;
    f.FileListBox1->SetMask("*.rdv;*.png;*.ppm");
    Pump();
    const int64_t budget = RDGetLoadBaseBudget();
    TScopeGuard restore([budget] { RDSetLoadBaseBudget(budget); });
    const struct {
        const char* Name;
        bool Damaged;
        int64_t Budget;
    } rows[] = {{"long line.rdv", false, 1'000'000}, {"cut.png", true, budget}, {"claims more.ppm", true, budget}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        RDSetLoadBaseBudget(row.Budget);
        SelectFile(row.Name);
        const std::string caption = f.xy_Lbl->GetCaption();
        EXPECT_EQ(caption.rfind("Cannot read: ", 0), 0u) << caption;
        EXPECT_EQ(caption.find("damaged") != std::string::npos, row.Damaged) << caption << " / " << f.xy_Lbl->Hint;
        if (!row.Damaged) {
            EXPECT_EQ(caption, "Cannot read: " + std::string(kTooComplexText)) << f.xy_Lbl->Hint;
        }
    }
}

TEST_F(MainWindowTest, AClickOnAPictureShowsItsSize) {
    WriteSettings();
    // A 3 x 2 PNG under a RAW name would need the plug-in; the common filter shows PNG files.
    WritePng(Raw + "/p.png");
    Start();
    TForm1& f = *Form1;
    f.FileListBox1->SetMask("*.png");
    Pump();
    SelectFile("p.png");
    EXPECT_EQ(f.xy_Lbl->GetCaption(), "3 x 2 pixels");
    EXPECT_FALSE(f.progr2->GetVisible());
}

// The fitted view decodes a JPEG at the largest scale that still covers it;
// the label keeps the picture's own size.
TEST_F(MainWindowTest, AJpegPreviewDecodesAtTheScaleThatCoversTheViewAndNamesTheWholeSize) {
    WriteSettings();
    {
        TRododUzIO io(nullptr);
        TRDBitmap* b = io.GetRDBitmap();
        ASSERT_TRUE(b->Allocate(2400, 1800, rd24RGB));
        for (int y = 0; y < 1800; ++y)
            for (int x = 0; x < 2400; ++x) b->SetPixel24(x, y, TRGB{90, uint8_t(y / 8), uint8_t(x / 10)});
        io.SaveToFile(UTF8Decode(Raw + "/big.jpg"));
        ASSERT_FALSE(io.Aborting);
    }
    Start();
    TForm1& f = *Form1;
    f.FileListBox1->SetMask("*.jpg");
    Pump();
    SelectFile("big.jpg");
    EXPECT_EQ(f.xy_Lbl->GetCaption(), "2400 x 1800 pixels");
    TRDBitmap* shown = f.img1->GetRDBitmap();
    EXPECT_LT(shown->GetWidth(), 2400) << "a reduced decode";
    EXPECT_GE(shown->GetWidth(), f.img1->GetClientWidth());
    EXPECT_GE(shown->GetHeight(), f.img1->GetClientHeight());
    // Colours survive the reduced decode: the middle is the middle of the picture.
    TRGB mid = shown->GetPixel24(shown->GetWidth() / 2, shown->GetHeight() / 2);
    EXPECT_NEAR(mid.R, 120, 4);
    EXPECT_NEAR(mid.G, 112, 4);
}

TEST_F(MainWindowTest, RawIniThatCannotBeWrittenAtCloseIsReported) {
    ASSERT_EQ(mkdir((Config + "/tessarine").c_str(), 0700), 0);
    // A folder where the file should be: neither read nor replaced.
    ASSERT_EQ(mkdir(IniPath.c_str(), 0700), 0);
    Start();
    size_t before = Boxes.size();
    Stop();
    ASSERT_GT(Boxes.size(), before);
    EXPECT_NE(Boxes.back().Text.find("could not be saved"), std::string::npos) << Boxes.back().Text;
    EXPECT_TRUE(Exists(IniPath));
}

TEST_F(MainWindowTest, EveryInfoButtonHasItsText) {
    Start();
    ASSERT_EQ(Form1->InfoButtons.size(), kInfoTexts.size());
    for (size_t i = 0; i < kInfoTexts.size(); ++i) {
        SCOPED_TRACE(kInfoTexts[i].Button);
        EXPECT_EQ(Form1->InfoButtons[i]->GetName(), kInfoTexts[i].Button);
        EXPECT_EQ(Form1->InfoButtons[i]->GetCaption(), "Info");
        EXPECT_EQ(kInfoTexts[i].Text.find("http://"), std::string_view::npos);
        Boxes.clear();
        Click(Form1->InfoButtons[i]);
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, kInfoTexts[i].Text);
        EXPECT_EQ(Boxes[0].Type, TMsgDlgType::mtInformation);
    }
}

// The image library's refusals, whether its meter or a reader says them, are
// told by what is wrong with the file; other failures keep their own words. A
// file that only costs more than the program allows is not called damaged.
TEST(InfoTexts, RefusalsInPlainWords) {
    const struct {
        const char* Reason;
        std::string_view Text;
    } rows[] = {
        {"the load's work passed what its file and its pictures allow", kTooComplexText},
        {"the load's processor time passed what its file and its pictures allow", kTooComplexText},
        {"the load's memory passed what its file and its pictures allow", kTooComplexText},
        {"drawing what the load delivers would take longer than its file and its pictures allow", kTooComplexText},
        {"an allocation of the load passed the pixel limit", kTooLargeText},
        {RDPixelLimitRefusal(), kTooLargeText},
        {"an allocation of the load passed what its file can fill", kClaimsMoreText},
        {"the load was refused", kTooComplexText},
        {"the evened-out resolution asks for a picture larger than the pixel limit", kTooLargeText},
        {"the metafile's records ask for more drawing than its picture allows", kTooComplexText},
        {"PNM comments take more memory than the load allows", kTooComplexText},
        {"layers reach beyond the largest image", kTooLargeText},
        {"GIF frame larger than its data", kClaimsMoreText},
        {"GIF screen larger than its frames can fill", kClaimsMoreText},
        {"PSD layers larger than their data can fill", kClaimsMoreText},
        {"objects hold more than the file's data pays for", kClaimsMoreText},
        {"PNG data cut short", kCutShortText},
        {"DIB header cut short", kCutShortText},
        {"too little data for the image size", kCutShortText},
        {"DICOM value runs past the end of the file", kCutShortText},
        {"HD Photo image too large", kTooLargeText},
        {"image larger than allowed", kTooLargeText},
        {"damaged or unknown contents", ""},
        {"the file is empty", ""},
        {"Network is unreachable", ""},
        {"Sampling factors too large for interleaved scan", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(RefusalText(row.Reason), row.Text) << row.Reason;
    for (const TRefusalText& r : kRefusalTexts)
        for (const char* word : {"load", "meter", "units", "allocation", "budget", "pixel limit", "work"})
            EXPECT_EQ(r.Text.find(word), std::string_view::npos) << word << " in " << r.Text;
}

// The addresses the texts give lead to real public pages: https, a host that is
// no reserved example or test name, and each text names the address it should.
TEST(InfoTexts, TheAddressesShownAreRealPages) {
    auto host = [](std::string_view Url) {
        Url.remove_prefix(std::min(Url.size(), std::string_view("https://").size()));
        return std::string(Url.substr(0, Url.find('/')));
    };
    for (std::string_view url : {kConverterMakerURL, kFileVerificationURL, kChecksumURL}) {
        SCOPED_TRACE(std::string(url));
        EXPECT_EQ(url.rfind("https://", 0), 0u);
        const std::string h = host(url);
        EXPECT_NE(h.find('.'), std::string::npos);
        for (const char* reserved : {"example", ".test", ".invalid", ".localhost", ".local"})
            EXPECT_EQ(h.find(reserved), std::string::npos) << reserved;
        EXPECT_GT(url.size(), std::string_view("https://").size() + h.size() + 1) << "a page, not a bare host";
    }
    auto text = [](std::string_view Button) {
        for (const TInfoText& t : kInfoTexts)
            if (t.Button == Button) return t.Text;
        return std::string_view();
    };
    EXPECT_NE(kConverterNotFoundQuestion.find(kConverterMakerURL), std::string_view::npos);
    EXPECT_NE(text("KitGlassButton13").find(kConverterMakerURL), std::string_view::npos);
    EXPECT_NE(text("KitGlassButton12").find(kFileVerificationURL), std::string_view::npos);
    EXPECT_NE(text("KitGlassButton12").find(kChecksumURL), std::string_view::npos);
    for (const TInfoText& t : kInfoTexts) EXPECT_EQ(t.Text.find("example"), std::string_view::npos) << t.Button;
    EXPECT_EQ(kConverterNotFoundQuestion.find("example"), std::string_view::npos);
}

// The automatic check at start and "Check Now" run the same check; each
// failure shows the error box.
TEST_F(MainWindowTest, EveryFailedUpdateCheckShowsTheErrorBox) {
    WriteSettings();
    Start();
    Boxes.clear();
    Form1->upg1->OnError(Form1->upg1, "no connection"); // the check at start-up
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(Boxes[0].Text.rfind("Error Has Occurred.", 0), 0u) << Boxes[0].Text;
    Form1->upg1->OnError(Form1->upg1, "no connection"); // "Check Now"
    EXPECT_EQ(Boxes.size(), 2u);
    Form1->upg1->OnNoUpdateAvailable(Form1->upg1);
    ASSERT_EQ(Boxes.size(), 3u);
    EXPECT_EQ(Boxes[2].Text, "No New Upgrade Available");
}

TEST_F(MainWindowTest, SetupWritesTheConverterPathAtOnce) {
    WriteSettings();
    Start();
    std::string other = Conv + "/other converter";
    test::WriteDNGStandIn(other);
    // The settings window is not made here; what it would have set stands in.
    Form1->Options.DNGConverterPath = other;
    Click(Form1->SetupBtn);
    EXPECT_EQ(Ini("Directories", "DNGConverter"), other);
    EXPECT_EQ(Ini("Settings", "md5"), "1") << "the rest of raw.ini is kept";
}

TEST_F(MainWindowTest, EveryOptionControlLiesInsideItsPanelAndNoneCoverAnother) {
    Start();
    TForm1& f = *Form1;
    auto isInfo = [&](TControl* C) {
        for (auto* b : f.InfoButtons)
            if (C == b) return true;
        return false;
    };
    auto overlap = [](const TRect& A, const TRect& B) {
        return A.left < B.right && B.left < A.right && A.top < B.bottom && B.top < A.bottom;
    };
    for (TWinControl* panel : std::initializer_list<TWinControl*>{f.KitPanel8, f.KitPanel9, f.Panels[11]}) {
        SCOPED_TRACE(panel->GetName());
        std::vector<TControl*> placed;
        for (int i = 0; i < panel->ControlCount(); ++i) {
            TControl* c = panel->Controls(i);
            SCOPED_TRACE(c->GetName());
            TRect r = c->GetBoundsRect();
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.right, panel->GetWidth());
            EXPECT_LE(r.bottom, panel->GetHeight());
            EXPECT_GT(r.right - r.left, 0);
            if (!isInfo(c)) placed.push_back(c);
        }
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j)
                EXPECT_FALSE(overlap(placed[i]->GetBoundsRect(), placed[j]->GetBoundsRect()))
                    << placed[i]->GetName() << " and " << placed[j]->GetName();
    }
    EXPECT_LE(f.ExitBtn->GetLeft() + f.ExitBtn->GetWidth(), f.GetClientWidth());
}

TEST_F(MainWindowTest, TheFolderButtonsTakeClicksAndEveryChosenFolderStays) {
    WriteSettings();
    const std::string a = Root / "out a", b = Root / "out b";
    for (const std::string& d : {a, b}) ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
    Start();
    TForm1& f = *Form1;
    std::string next; // the folder the next dialog picks
    std::vector<std::string> titles;
    SetCommonDialogHook([&](TCommonDialogView& V) {
        auto& d = dynamic_cast<TFolderDialogView&>(V);
        titles.push_back(d.Title());
        EXPECT_TRUE(d.Select(next));
        EXPECT_TRUE(d.Accept());
    });
    next = a;
    Click(f.TIFFDir->GetButtonHolder());
    ASSERT_EQ(titles.size(), 1u) << "a click on the folder button opens the folder browser";
    EXPECT_EQ(titles[0], "Select Directory");
    next = b;
    Click(f.DNGDir->GetButtonHolder());
    ASSERT_EQ(titles.size(), 2u);

    // The edits and the record agree at once, and keep agreeing when the
    // window shows the record again (a check box's rule, an activation).
    auto agree = [&](const char* When) {
        SCOPED_TRACE(When);
        EXPECT_EQ(f.TIFFDir->GetText(), a);
        EXPECT_EQ(f.DNGDir->GetText(), b);
        EXPECT_EQ(f.Options.TIFFDir, a);
        EXPECT_EQ(f.Options.DNGDir, b);
    };
    agree("chosen");
    ClickBox(f.TIFFCheck);
    ClickBox(f.TIFFCheck);
    agree("TIFF off and on");
    OpenAndCloseModal();
    agree("a modal window closed");
    Stop();
    EXPECT_EQ(Ini("Directories", "TIFF"), a);
    EXPECT_EQ(Ini("Directories", "DNG"), b);
}

TEST_F(MainWindowTest, AMissingTIFFConverterIsNamedBeforeAnythingRuns) {
    WriteSettings();
    WriteFile(Raw + "/a.cr2", "raw");
    Start();
    TForm1& f = *Form1;
    SelectFile("a.cr2");
    const std::string dcraw = App + "/dcraw";
    // Missing and there-but-not-runnable are told apart: the remedies differ.
    const struct {
        const char* Name;
        std::function<void()> Break;
        const char* Says;
        const char* Not;
    } rows[] = {
        {"missing", [&] { unlink(dcraw.c_str()); }, "The TIFF converter is missing", "cannot be run"},
        {"not executable",
         [&] {
             WriteFile(dcraw, "#!/bin/sh\n");
             chmod(dcraw.c_str(), 0644);
         },
         "is there but not executable", "missing"},
        {"a folder",
         [&] {
             unlink(dcraw.c_str());
             mkdir(dcraw.c_str(), 0700);
         },
         "is there but is not a program file", "missing"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        row.Break();
        Boxes.clear();
        Click(f.OneBtn);
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Type, TMsgDlgType::mtError);
        EXPECT_NE(Boxes[0].Text.find("TIFF converter"), std::string::npos) << Boxes[0].Text;
        EXPECT_NE(Boxes[0].Text.find(row.Says), std::string::npos) << Boxes[0].Text;
        EXPECT_EQ(Boxes[0].Text.find(row.Not), std::string::npos) << Boxes[0].Text;
        EXPECT_NE(Boxes[0].Text.find("\"dcraw\""), std::string::npos) << Boxes[0].Text;
        EXPECT_NE(Boxes[0].Text.find(dcraw), std::string::npos) << "where it is expected: " << Boxes[0].Text;
        EXPECT_TRUE(ReadCalls(Conv + "/calls.log").empty()) << "nothing ran, the DNG step neither";
        EXPECT_FALSE(f.Run().IsRunning());
        EXPECT_TRUE(f.OneBtn->GetEnabled());
    }
    // With TIFF off the DNG conversion needs no TIFF converter.
    ClickBox(f.TIFFCheck);
    Boxes.clear();
    Click(f.OneBtn);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(ReadCalls(Conv + "/calls.log").size(), 1u);

    // A DNG converter that is there but cannot be run is named so, before anything runs.
    chmod(Converter.c_str(), 0644);
    Reactivate();
    ASSERT_TRUE(f.DNGCheck->GetChecked()) << "a converter that is there keeps DNG on";
    Boxes.clear();
    Click(f.OneBtn);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Type, TMsgDlgType::mtError);
    EXPECT_NE(Boxes[0].Text.find("The DNG converter cannot be run"), std::string::npos) << Boxes[0].Text;
    EXPECT_NE(Boxes[0].Text.find(Converter + "\nis there but not executable"), std::string::npos) << Boxes[0].Text;
    EXPECT_EQ(Boxes[0].Text.find("missing"), std::string::npos) << Boxes[0].Text;
    EXPECT_EQ(ReadCalls(Conv + "/calls.log").size(), 1u) << "nothing ran";
    EXPECT_FALSE(f.Run().IsRunning());
}

TEST_F(MainWindowTest, ProcessingDetailsShowTheConvertersOutputInTheProgramsOwnWindowAndKeepIt) {
    WriteSettings();
    ShowDetails();
    WriteFile(Raw + "/a b.cr2", "raw");
    WriteFile(Raw + "/c.cr2", "raw");
    // A TIFF converter that fails loudly on c.cr2.
    WriteFile(App + "/dcraw", std::string("#!/bin/sh\n") + R"SH(for raw in "$@"; do :; done
case $raw in *c.cr2) echo "dcraw: cannot decode $raw" >&2; exit 3;; esac
echo "decoding $raw"
printf 'TIFF' > "${raw%.*}.tiff"
)SH");
    chmod((App + "/dcraw").c_str(), 0755);
    Start();
    TForm1& f = *Form1;
    f.Details().FindTerminal = [] { return std::vector<std::string>(); };
    ASSERT_TRUE(f.detailsCheck->GetChecked());
    SelectFile("a b.cr2");
    Click(f.OneBtn);
    TDetailsForm* w = f.Details().Window();
    ASSERT_NE(w, nullptr) << "the details window was made";
    EXPECT_TRUE(w->GetVisible()) << "and stays after the run";
    EXPECT_EQ(w->GetCaption(), kDetailsCaption);
    std::string text = w->Memo->GetText();
    for (const char* line : {"Converting file a b.cr2 to TIFF. PLEASE WAIT ...", "decoding ",
                             "Conversion to TIFF done.", "Converting file a b.cr2 to DNG. PLEASE WAIT ..."})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in:\n" << text;

    // The next run starts the window over and shows the converter's error.
    Click(f.ProcBtn);
    text = w->Memo->GetText();
    EXPECT_EQ(text.find("a b.cr2 to TIFF"), text.rfind("a b.cr2 to TIFF")) << "this run's output only:\n" << text;
    EXPECT_NE(text.find("dcraw: cannot decode ./c.cr2"), std::string::npos) << text;
    EXPECT_TRUE(w->GetVisible());
    EXPECT_EQ(ReadFile(f.Details().LogPath()).find("cannot decode") != std::string::npos, true);

    // Off: the window is left as it is and the converters' output goes nowhere.
    ClickBox(f.detailsCheck);
    ASSERT_FALSE(f.detailsCheck->GetChecked());
    w->Hide();
    Click(f.OneBtn);
    EXPECT_FALSE(w->GetVisible());
}

TEST_F(MainWindowTest, ProcessingDetailsGoToATerminalEmulatorWhenOneIsInstalled) {
    WriteSettings();
    ShowDetails();
    WriteFile(Raw + "/a.cr2", "raw");
    const std::string record = Root / "terminal.args";
    const std::string terminal = Root / "stub terminal";
    test::TTestDesktop::WriteRecorder(terminal, record);
    Start();
    TForm1& f = *Form1;
    f.Details().FindTerminal = [&] { return std::vector<std::string>{terminal, "-T", kDetailsCaption, "-e"}; };
    SelectFile("a.cr2");
    Click(f.OneBtn);
    std::vector<std::string> args = test::TTestDesktop::WaitForRecord(record);
    std::vector<std::string> expected = {"-T", kDetailsCaption,      "-e", "tail", "-n", "+1", "-f",
                                         "--", f.Details().LogPath()};
    EXPECT_EQ(args, expected);
    EXPECT_EQ(f.Details().Window(), nullptr) << "no window of our own beside the terminal";
    std::string log = ReadFile(f.Details().LogPath());
    EXPECT_NE(log.find("Converting file a.cr2 to TIFF"), std::string::npos) << log;
    EXPECT_NE(log.find("Converting file a.cr2 to DNG"), std::string::npos) << log;
}

TEST_F(MainWindowTest, TheWindowKeepsALeastWidthAtWhichTheViewAndEveryControlShow) {
    Start();
    TForm1& f = *Form1;
    ASSERT_GT(f.Constraints.MinWidth, 0);
    f.SetWidth(300);
    Pump();
    EXPECT_GE(f.GetWidth(), f.Constraints.MinWidth);
    TRect view = f.img1->GetBoundsRect();
    EXPECT_GE(view.right - view.left, 100) << "the view keeps room";
    EXPECT_LE(f.Panels[4]->GetLeft() + f.Panels[4]->GetWidth(), f.Panels[6]->GetLeft())
        << "the option panels do not cover the view";
    for (auto* b : {f.OneBtn, f.ProcBtn, f.ResetBtn, f.SetupBtn, f.AboutBtn, f.HelpBtn, f.ExitBtn}) {
        SCOPED_TRACE(b->GetName());
        TPoint right = b->ClientToScreen({b->GetWidth(), 0});
        EXPECT_LE(right.x, f.ClientToScreen({f.GetClientWidth(), 0}).x);
    }
    TPoint panelsRight = f.Panels[6]->ClientToScreen({f.Panels[6]->GetWidth(), 0});
    EXPECT_LE(panelsRight.x, f.ClientToScreen({f.GetClientWidth(), 0}).x);
}

TEST_F(MainWindowTest, HelpWithoutABrowserSaysSo) {
    WriteSettings();
    test::ScopedEnvironment path("PATH", Root / "empty bin");
    test::ScopedEnvironment browser("BROWSER", "");
    Start();
    Boxes.clear();
    Click(Form1->HelpBtn);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text.rfind(kNoBrowserText, 0), 0u) << Boxes[0].Text;
    EXPECT_NE(Boxes[0].Text.find(App + "/help/help.html"), std::string::npos) << Boxes[0].Text;
}

// F1 is help wherever the focus is in the window, and says so without a
// browser as the Help button does; once for each press.
TEST_F(MainWindowTest, F1ShowsHelpFromAnyControlAsTheHelpButtonDoes) {
    WriteSettings();
    test::ScopedEnvironment path("PATH", Root / "empty bin");
    test::ScopedEnvironment browser("BROWSER", "");
    Start();
    struct TCase {
        const char* Where;
        TWinControl* Focus;
    };
    for (const TCase& c : {TCase{"file list", Form1->FileListBox1}, TCase{"check box", Form1->md5Check},
                           TCase{"help button", Form1->HelpBtn}, TCase{"window", Form1}}) {
        SCOPED_TRACE(c.Where);
        if (c.Focus == Form1) SetFocus(Form1->GetHandle());
        else c.Focus->SetFocus();
        Pump();
        Boxes.clear();
        PressKey(VK_F1);
        Pump();
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text.rfind(kNoBrowserText, 0), 0u) << Boxes[0].Text;
        EXPECT_NE(Boxes[0].Text.find(App + "/help.html"), std::string::npos) << Boxes[0].Text;
    }
}

// The help pages call the buttons what the window calls them.
TEST_F(MainWindowTest, TheHelpPagesNameTheButtonsAsTheWindowDoes) {
    Start();
    TForm1& f = *Form1;
    const std::string full = ReadFile(std::string(TESS_APP_PAGES) + "/help/help.html");
    const std::string quick = ReadFile(std::string(TESS_APP_PAGES) + "/help.html");
    auto shown = [](std::string Caption) {
        Caption.erase(std::remove(Caption.begin(), Caption.end(), '&'), Caption.end());
        return Caption;
    };
    for (auto* b : {f.OneBtn, f.ProcBtn, f.ResetBtn, f.SetupBtn, f.AboutBtn, f.HelpBtn, f.ExitBtn})
        EXPECT_NE(full.find("<b>" + shown(b->GetCaption()) + "</b>"), std::string::npos) << b->GetCaption();
    for (const std::string& page : {full, quick}) {
        for (const char* old : {"Convert One", "Convert All"}) EXPECT_EQ(page.find(old), std::string::npos) << old;
        EXPECT_NE(page.find("<b>Process Selected (One)</b>"), std::string::npos);
        EXPECT_NE(page.find("dcraw"), std::string::npos) << "the TIFF converter is named";
    }
    EXPECT_NE(full.find("-T \"&lt;RAW file&gt;\""), std::string::npos) << "with its command line";
}

// The help page names the TIFF copies as the program writes them: on a
// case-sensitive file system ".tif" is another file.
TEST(HelpPages, NameTheTIFFCopiesAsTheProgramWritesThem) {
    const std::string full = ReadFile(std::string(TESS_APP_PAGES) + "/help/help.html");
    const std::string copy = ChecksumOutputName("TIFF", "/raw/IMG_1.CR2");
    const std::string extension = copy.substr(copy.rfind('.'));
    EXPECT_NE(full.find("<code>&lt;RAW file name&gt;" + extension + "</code>"), std::string::npos) << extension;
    EXPECT_NE(full.find("<code>&lt;RAW file name&gt;" + extension + ".md5</code>"), std::string::npos);
    EXPECT_EQ(full.find(".tif<"), std::string::npos) << "no copy in small letters";
}

} // namespace
} // namespace tess
