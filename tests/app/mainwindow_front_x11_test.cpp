// The main window on a real X server, driven by xdotool clicks: the folder
// buttons of the two output-folder edits open the folder browser, each chosen
// folder stays in its edit and in the options while the other is chosen, and
// "Show Processing Details" puts the converters' output in a window that is
// still there, readable, after the run; 48 bit greys the Gamma group, and
// TIFF off and on again lets the panel show through it while 48 bit stays.
// Clicks on the options during a run do nothing: every file of the run gets
// the options it started with. After a layers file the screen shows each
// clicked file alone: a picture of another size fitted whole, a refused file
// and a folder without pictures only the background.

#include "app/mainwindow.h"

#include "app/processdetails.h"
#include "app/processingwindow.h"
#include "imaging/library/startup.h"
#include "imaging/view/rododuzview.h"
#include "platform/classlib/dialogs.h"
#include "platform/classlib/edits.h"
#include "platform/classlib/folderdialog.h"
#include "platform/classlib/stdctrls.h"
#include "tests/app/standins.h"
#include "tests/app/viewfiles.h"
#include "tests/platform/x11_fixture.h"
#include "ui/controls/dirlistex.h"
#include "ui/controls/filelistex.h"
#include "ui/controls/kitdirectoryedit.h"
#include "ui/controls/kitglassbutton.h"
#include "ui/controls/kitgroupbox.h"
#include "ui/controls/kitofficecheckbox.h"
#include "ui/controls/kitofficeradiogroup.h"
#include "ui/controls/kitprogressbar.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tess {
namespace {

using test::RunCommand;
using test::ShellQuote;
using test::WriteFile;

class MainWindowFrontX11 : public test::X11Test {
protected:
    test::TempDir Root;
    std::string Home = Root / "home";
    std::string Config = Root / "home/.config";
    std::string App = Root / "app";
    std::string Raw = Root / "raw files";
    std::string Converter = Root / "conv/DNG Converter";
    test::ScopedEnvironment EnvHome{"HOME", Home};
    test::ScopedEnvironment EnvConfig{"XDG_CONFIG_HOME", Config};
    test::ScopedEnvironment EnvData{"XDG_DATA_HOME", Root / "data"};
    std::string OldCwd;
    std::thread Driver;
    std::atomic<bool> Stop{false};

    void SetUp() override {
        test::X11Test::SetUp();
        if (IsSkipped()) return;
        for (const char* tool : {"import", "convert", "xwininfo"})
            if (!test::HaveProgram(tool)) GTEST_SKIP() << tool << " missing";
        for (const std::string& d : {Home, Config, Config + "/tessarine", App, Raw, Root / "conv"})
            ASSERT_EQ(mkdir(d.c_str(), 0700), 0) << d;
        test::WriteDcrawStandIn(App + "/dcraw");
        test::WriteDNGStandIn(Converter);
        WriteFile(Config + "/tessarine/raw.ini", "[Directories]\nRAW=" + Raw + "\nTIFF=" + Home + "\nDNG=" + Home +
                                                     "\nDNGConverter=" + Converter +
                                                     "\n[Settings]\nDetails=0\nVersionCheck=0\n");
        TForm1::ProgramDirOverride = App;
        char* cwd = getcwd(nullptr, 0);
        OldCwd = cwd;
        free(cwd);
        RDInitialize();
        // A box would wait for a hand on the mouse: answered at once.
        SetMessageBoxHook([](const TMessageBoxInfo&) { return mrOk; });
    }
    void TearDown() override {
        Stop = true;
        if (Driver.joinable()) Driver.join();
        SetCommonDialogHook(nullptr);
        SetMessageBoxHook(nullptr);
        test::X11Test::TearDown();
        Form1 = nullptr;
        Form2 = nullptr;
        RDFinalize();
        TForm1::ProgramDirOverride.clear();
        if (!OldCwd.empty()) {
            EXPECT_EQ(chdir(OldCwd.c_str()), 0);
        }
    }

    static bool Viewable(const std::string& Title) {
        return RunCommand("xwininfo -name " + ShellQuote(Title) + " 2>/dev/null | grep -q IsViewable").ExitCode == 0;
    }
    void Open() {
        Application->Title = "Tessarine";
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Form2->Run = &Form1->Run();
        Form1->Show();
        ASSERT_TRUE(PumpUntil([] { return Viewable(kMainWindowCaption); }, 10000));
        PumpUntil([] { return false; }, 300);
    }
    // A click with xdotool at the middle of a control, the loop served meanwhile.
    static void ClickMiddle(TControl* C) {
        TPoint p = C->ClientToScreen({C->GetWidth() / 2, C->GetHeight() / 2});
        RunPumping("xdotool mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
    }
    // The share of a screen rectangle that is (nearly) pure yellow.
    static double YellowShare(TRect R) {
        auto r =
            RunCommand("import -window root -crop " + std::to_string(R.right - R.left) + "x" +
                       std::to_string(R.bottom - R.top) + "+" + std::to_string(R.left) + "+" + std::to_string(R.top) +
                       " png:- | convert png:- -fuzz 15% -fill white -opaque yellow -fill black +opaque white"
                       " -format '%[fx:mean]' info:");
        return r.ExitCode == 0 ? std::atof(r.Output.c_str()) : -1;
    }
    // The screen's colour at a point of a control, as red, green and blue.
    static std::array<int, 3> Colour(TControl* C, TPoint At) {
        TPoint p = C->ClientToScreen(At);
        auto r = RunCommand("import -window root -crop 1x1+" + std::to_string(p.x) + "+" + std::to_string(p.y) +
                            " -depth 8 rgb:- | od -An -tu1");
        std::array<int, 3> rgb{-1, -1, -1};
        std::istringstream in(r.Output);
        in >> rgb[0] >> rgb[1] >> rgb[2];
        return rgb;
    }
    static bool Grey(const std::array<int, 3>& C) {
        return std::abs(C[0] - 128) < 12 && std::abs(C[1] - 128) < 12 && std::abs(C[2] - 128) < 12;
    }
    // The light blue of the option panels and their groups: blue well above red.
    static bool Bluish(const std::array<int, 3>& C) { return C[2] > 240 && C[0] < C[2] - 8; }
    // A check box or radio button clicked on its box.
    static void ClickBox(TControl* C) {
        TPoint p = C->ClientToScreen({4, C->GetHeight() / 2});
        RunPumping("xdotool mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
        // Moved off at once, so no hover look stays under the probes.
        RunPumping("xdotool mousemove --sync 0 0");
    }
    // The mean brightness (0 .. 1) of a screen rectangle.
    static double Mean(TRect R) {
        auto r = RunCommand("import -window root -crop " + std::to_string(R.right - R.left) + "x" +
                            std::to_string(R.bottom - R.top) + "+" + std::to_string(R.left) + "+" +
                            std::to_string(R.top) + " -colorspace Gray -format '%[fx:mean]' info:");
        return r.ExitCode == 0 ? std::atof(r.Output.c_str()) : -1;
    }
};

TEST_F(MainWindowFrontX11, TheFolderButtonsOpenTheBrowserAndBothChosenFoldersStay) {
    const std::string a = Root / "out tiff", b = Root / "out dng";
    for (const std::string& d : {a, b}) ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
    Open();
    TForm1& f = *Form1;
    ASSERT_TRUE(f.DNGDir->GetEnabled()) << "the converter is there";

    // Each dialog selects the next folder and is closed with a click on its OK button.
    std::string next;
    std::atomic<int> dialogs{0};
    SetCommonDialogHook([&](TCommonDialogView& V) {
        auto& d = dynamic_cast<TFolderDialogView&>(V);
        EXPECT_EQ(d.Title(), "Select Directory");
        EXPECT_TRUE(d.Select(next));
        TPoint ok{};
        for (int i = 0; i < d.Form->GetComponentCount(); ++i)
            if (auto* button = dynamic_cast<TButton*>(d.Form->GetComponent(i)); button && button->GetCaption() == "OK")
                ok = button->ClientToScreen({button->GetWidth() / 2, button->GetHeight() / 2});
        std::string caption = d.Caption();
        if (Driver.joinable()) Driver.join();
        Driver = std::thread([this, ok, caption, &dialogs] {
            for (int i = 0; i < 500 && !Stop && !Viewable(caption); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            RunCommand("xdotool mousemove --sync " + std::to_string(ok.x) + " " + std::to_string(ok.y) + " click 1");
            ++dialogs;
        });
    });

    next = a;
    ClickMiddle(f.TIFFDir->GetButtonHolder());
    ASSERT_TRUE(PumpUntil([&] { return f.TIFFDir->GetText() == a; }, 10000))
        << "a click on the TIFF folder button opens the folder browser; the edit reads " << f.TIFFDir->GetText();
    next = b;
    ClickMiddle(f.DNGDir->GetButtonHolder());
    ASSERT_TRUE(PumpUntil([&] { return f.DNGDir->GetText() == b; }, 10000)) << f.DNGDir->GetText();
    if (Driver.joinable()) Driver.join();
    EXPECT_EQ(dialogs, 2);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(f.TIFFDir->GetText(), a) << "choosing the DNG folder keeps the TIFF folder";
    EXPECT_EQ(f.Options.TIFFDir, a);
    EXPECT_EQ(f.Options.DNGDir, b);

    // The server shows both buttons enabled: their folder glyphs in yellow.
    for (auto* e : {f.TIFFDir, f.DNGDir}) {
        TControl* button = e->GetButtonHolder();
        TPoint p = button->ClientToScreen({0, 0});
        EXPECT_GT(YellowShare({p.x, p.y, p.x + button->GetWidth(), p.y + button->GetHeight()}), 0.05) << e->GetName();
    }
}

TEST_F(MainWindowFrontX11, ProcessingDetailsShowTheOutputInAWindowThatStaysAfterTheRun) {
    WriteFile(Raw + "/shot.cr2", "raw");
    Open();
    TForm1& f = *Form1;
    f.Details().FindTerminal = [] { return std::vector<std::string>(); };
    f.FileListBox1->SetItemIndex(0);
    ASSERT_EQ(f.SelectedFile(), Raw + "/shot.cr2");
    ClickMiddle(f.detailsCheck);
    ASSERT_TRUE(PumpUntil([&] { return f.detailsCheck->GetChecked(); }, 5000)) << "the check box took the click";
    ClickMiddle(f.OneBtn);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return f.Details().Window() != nullptr && !f.Run().IsRunning() &&
                   test::ReadCalls(Root / "conv/calls.log").size() == 1;
        },
        15000));
    ASSERT_TRUE(PumpUntil([] { return Viewable(kDetailsCaption); }, 5000)) << "the details window is on the screen";
    PumpUntil([] { return false; }, 500);
    TDetailsForm* w = f.Details().Window();
    EXPECT_TRUE(w->GetVisible()) << "and stays after the run";
    std::string text = w->Memo->GetText();
    EXPECT_NE(text.find("Converting file shot.cr2 to TIFF. PLEASE WAIT ..."), std::string::npos) << text;
    EXPECT_NE(text.find("Converting file shot.cr2 to DNG. PLEASE WAIT ..."), std::string::npos) << text;

    // On the server: a white page with dark text on its first lines.
    TPoint top = w->Memo->ClientToScreen({0, 0});
    TRect lines{top.x + 2, top.y + 2, top.x + 300, top.y + 60};
    double mean = Mean(lines);
    EXPECT_GT(mean, 0.6) << "a light page";
    EXPECT_LT(mean, 0.99) << "with text on it";
}

// Inside the lower left corner of a group, clear of its border and its control.
TEST_F(MainWindowFrontX11, TheBitDepthGreysTheGammaGroupAndTIFFOnAgainShowsThePanelThroughIt) {
    Open();
    TForm1& f = *Form1;
    auto inside = [](TKitGroupBox* G) { return TPoint{4, G->GetHeight() - 4}; };
    auto gamma = [&] { return Colour(f.GammaGroup, inside(f.GammaGroup)); };
    auto bright = [&] { return Colour(f.BrightBox, inside(f.BrightBox)); };
    auto trace = [](const std::array<int, 3>& C) {
        return std::to_string(C[0]) + "," + std::to_string(C[1]) + "," + std::to_string(C[2]);
    };
    ASSERT_TRUE(PumpUntil([&] { return Bluish(gamma()); }, 5000)) << trace(gamma());

    ClickBox(f.bit_radio->GetButton(1));
    ASSERT_TRUE(PumpUntil([&] { return f.bit_radio->GetItemIndex() == 1; }, 5000));
    EXPECT_TRUE(PumpUntil([&] { return Grey(gamma()); }, 5000)) << trace(gamma());
    EXPECT_TRUE(Bluish(bright())) << "the Brightness group is only made opaque: " << trace(bright());

    ClickBox(f.TIFFCheck);
    ASSERT_TRUE(PumpUntil([&] { return !f.TIFFCheck->GetChecked(); }, 5000));
    // The panel is silver now; the opaque Brightness group keeps its light blue.
    EXPECT_TRUE(PumpUntil([&] { return Bluish(bright()); }, 5000)) << trace(bright());

    ClickBox(f.TIFFCheck);
    ASSERT_TRUE(PumpUntil([&] { return f.TIFFCheck->GetChecked(); }, 5000));
    EXPECT_EQ(f.bit_radio->GetItemIndex(), 1);
    EXPECT_TRUE(PumpUntil([&] { return Bluish(gamma()); }, 5000))
        << "the panel shows through the Gamma group again: " << trace(gamma());
    EXPECT_TRUE(f.GammaGroup->GetEnabled());
}

TEST_F(MainWindowFrontX11, ClicksOnTheOptionsDuringARunDoNothing) {
    for (const char* n : {"a.cr2", "b.cr2"}) WriteFile(Raw + "/" + n, "raw");
    std::string ini = test::ReadFile(Config + "/tessarine/raw.ini");
    WriteFile(Config + "/tessarine/raw.ini", ini + "Quality=0\n");
    test::WriteGatedDcrawStandIn(App + "/dcraw");
    test::TGate gate(App);
    ASSERT_TRUE(gate.Ready());
    Open();
    TForm1& f = *Form1;
    ASSERT_EQ(f.quality_radio->GetItemIndex(), 0);
    auto at = [](TControl* C) { return C->ClientToScreen({4, C->GetHeight() / 2}); };
    const std::vector<TPoint> clicks = {at(f.quality_radio->GetButton(3)), at(f.TIFFCheck), at(f.md5Check)};
    // A box that an Info button opens tells that the clicks before it were taken.
    std::atomic<int> boxes{0};
    SetMessageBoxHook([&](const TMessageBoxInfo&) {
        ++boxes;
        return mrOk;
    });
    TPoint info =
        f.InfoButtons[0]->ClientToScreen({f.InfoButtons[0]->GetWidth() / 2, f.InfoButtons[0]->GetHeight() / 2});
    std::string calls = App + "/calls.log";
    std::atomic<bool> released{false};
    Driver = std::thread([&] {
        for (int i = 0; i < 2000 && !Stop && test::ReadCalls(calls).size() != 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (TPoint p : clicks)
            RunCommand("xdotool mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
        RunCommand("xdotool mousemove --sync " + std::to_string(info.x) + " " + std::to_string(info.y) + " click 1");
        for (int i = 0; i < 2000 && !Stop && boxes == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        gate.Open(2);
        released = true;
    });
    ClickMiddle(f.ProcBtn);
    ASSERT_TRUE(PumpUntil([&] { return released && !f.Run().IsRunning(); }, 30000));
    Driver.join();
    EXPECT_EQ(boxes, 1) << "the Info button took its click during the run";
    EXPECT_EQ(test::ReadCalls(calls).size(), 2u) << "TIFF stayed on";
    for (const auto& call : test::ReadCalls(calls)) {
        std::string line;
        for (const std::string& a : call) line += " " + a;
        EXPECT_NE(line.find(" -q 0 "), std::string::npos) << line;
    }
    EXPECT_EQ(f.Options.quality_radio, 0);
    EXPECT_TRUE(f.Options.TIFFCheck);
    EXPECT_FALSE(f.Options.md5Check);
    EXPECT_TRUE(f.quality_radio->GetEnabled()) << "the options take clicks again";
}

// The screen's picture of a control's client area, row by row.
class TScreenShot {
public:
    explicit TScreenShot(TControl* C) : FW(C->GetClientWidth()), FH(C->GetClientHeight()) {
        TPoint p = C->ClientToScreen({0, 0});
        auto r = RunCommand("import -window root -crop " + std::to_string(FW) + "x" + std::to_string(FH) + "+" +
                            std::to_string(p.x) + "+" + std::to_string(p.y) + " -depth 8 rgb:-");
        if (r.ExitCode == 0 && r.Output.size() == size_t(FW) * FH * 3) FBytes = r.Output;
    }
    bool Valid() const { return !FBytes.empty(); }
    // The colour at a client point; black outside.
    TRGB At(int X, int Y) const {
        if (!Valid() || X < 0 || Y < 0 || X >= FW || Y >= FH) return TRGB{0, 0, 0};
        const char* p = FBytes.data() + (size_t(Y) * FW + X) * 3;
        return TRGB{uint8_t(p[2]), uint8_t(p[1]), uint8_t(p[0])};
    }

private:
    int FW, FH;
    std::string FBytes;
};

TEST_F(MainWindowFrontX11, AfterALayersFileEachClickedFileIsShownAlone) {
    test::WriteLayersFile(Raw + "/layers.lyr");
    const TRGB blue{220, 60, 30}; // B, G, R
    test::WriteSolidPicture(Raw + "/photo.png", 800, 600, blue);
    WriteFile(Raw + "/damaged.png", std::string("\x89PNG\r\n\x1a\n", 8) + "cut short");
    ASSERT_EQ(mkdir((Raw + "/no pictures").c_str(), 0700), 0);
    Open();
    TForm1& f = *Form1;
    TRododUzView* v = f.img1;
    // "Common Graphic Files" lists the layers file and the pictures.
    f.FilterComboBox1->SetItemIndex(1);
    f.FileListBox1->SetMask(f.FilterComboBox1->GetMask());
    ASSERT_EQ(f.FileListBox1->GetCount(), 3);

    auto click = [&](TCustomListBox* List, const std::string& Name, bool Double) {
        int i = List->GetItems()->IndexOf(Name);
        ASSERT_GE(i, 0) << Name;
        List->SetTopIndex(std::max(0, i - 1));
        TRect r = List->ItemRect(i);
        TPoint p = List->ClientToScreen({r.left + 30, (r.top + r.bottom) / 2});
        RunPumping("xdotool mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) +
                   (Double ? " click --repeat 2 --delay 80 1" : " click 1"));
        // Off the lists again, so that the next event is no hover.
        RunPumping("xdotool mousemove --sync 0 0");
    };
    // The screen point of a point of the shown picture (fractions of its size W x H).
    auto pictureAt = [&](int W, int H, double FX, double FY) {
        return TPoint{v->GetOffsetX() + int(FX * W * v->GetZoomX() / 100),
                      v->GetOffsetY() + int(FY * H * v->GetZoomY() / 100)};
    };
    const TRGB grey{128, 128, 128};
    // Waits until every point shows its colour on the screen; the points that do not, as text.
    auto shows = [&](const std::vector<std::pair<TPoint, TRGB>>& Points, int Tolerance) {
        std::string wrong;
        PumpUntil(
            [&] {
                TScreenShot shot(v);
                wrong.clear();
                for (const auto& [at, colour] : Points)
                    if (!test::NearColour(shot.At(at.x, at.y), colour, Tolerance))
                        wrong += test::ColourText(shot.At(at.x, at.y)) + " at " + std::to_string(at.x) + "," +
                                 std::to_string(at.y) + " for " + test::ColourText(colour) + "; ";
                return shot.Valid() && wrong.empty();
            },
            30000);
        return wrong;
    };
    auto backgroundOnly = [&] {
        std::vector<std::pair<TPoint, TRGB>> points;
        for (double fy : {0.05, 0.3, 0.5, 0.7, 0.95})
            for (double fx : {0.05, 0.3, 0.5, 0.7, 0.95})
                points.push_back({{int(fx * v->GetClientWidth()), int(fy * v->GetClientHeight())}, grey});
        return points;
    };
    auto loaded = [&](const std::string& Name) {
        return PumpUntil(
            [&] {
                int i = f.FileListBox1->GetItemIndex();
                return i >= 0 && f.FileListBox1->GetItems()->Get(i) == Name && !f.progr2->GetVisible() &&
                       !f.xy_Lbl->GetCaption().empty();
            },
            30000);
    };
    auto layersFile = [&] {
        click(f.FileListBox1, "layers.lyr", false);
        ASSERT_TRUE(loaded("layers.lyr"));
        EXPECT_EQ(f.xy_Lbl->GetCaption(), "3000 x 2000 pixels");
        EXPECT_EQ(shows({{pictureAt(3000, 2000, 0.5, 0.25), test::LayersGradientAt(1500, 500)},
                         {pictureAt(3000, 2000, 0.1, 0.9), test::LayersGradientAt(300, 1800)},
                         {pictureAt(3000, 2000, 0.76, 0.7), test::kLayerGreen}},
                        12),
                  "");
    };
    const struct {
        const char* Step;
        std::function<void()> Run;
    } steps[] = {
        {"the layers file", layersFile},
        {"a picture of another size",
         [&] {
             click(f.FileListBox1, "photo.png", false);
             ASSERT_TRUE(loaded("photo.png"));
             EXPECT_EQ(f.xy_Lbl->GetCaption(), "800 x 600 pixels");
             std::vector<std::pair<TPoint, TRGB>> points;
             for (double fx : {0.03, 0.5, 0.97})
                 for (double fy : {0.03, 0.5, 0.97}) points.push_back({pictureAt(800, 600, fx, fy), blue});
             // Beside the fitted picture, where the view is wider or higher, only the background.
             const TPoint end = pictureAt(800, 600, 1, 1);
             if (end.x + 4 < v->GetClientWidth()) points.push_back({{end.x + 3, end.y / 2}, grey});
             if (end.y + 4 < v->GetClientHeight()) points.push_back({{end.x / 2, end.y + 3}, grey});
             EXPECT_EQ(shows(points, 12), "");
         }},
        {"the layers file again", layersFile},
        {"a refused file",
         [&] {
             click(f.FileListBox1, "damaged.png", false);
             ASSERT_TRUE(loaded("damaged.png"));
             EXPECT_EQ(f.xy_Lbl->GetCaption().rfind("Cannot read: ", 0), 0u) << f.xy_Lbl->GetCaption();
             EXPECT_EQ(shows(backgroundOnly(), 12), "");
         }},
        {"the layers file once more", layersFile},
        {"a folder without pictures",
         [&] {
             click(f.dirtree1, "no pictures", true);
             ASSERT_TRUE(PumpUntil([&] { return f.FileListBox1->GetDirectory() == Raw + "/no pictures"; }, 10000));
             EXPECT_EQ(f.FileListBox1->GetCount(), 0);
             EXPECT_FALSE(f.xy_Lbl->GetVisible());
             EXPECT_EQ(shows(backgroundOnly(), 12), "");
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Step);
        step.Run();
        if (HasFatalFailure()) return;
    }
}

} // namespace
} // namespace tess
