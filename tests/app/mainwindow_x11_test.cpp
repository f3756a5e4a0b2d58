// The real program under the test display: it starts in a fresh home with its
// RAW plug-in beside it, maps its main window, shows a clicked RAW file's
// embedded preview in the view, and writes raw.ini when it is closed; walked
// with Tab and Shift+Tab from xdotool it changes no option, while the arrows
// and Space do. It starts where /dev/shm cannot be written, and where no folder
// can hold its single-instance block a message box says why and the program
// ends with a failure status.

#include "tests/app/bigpicturefile.h"
#include "tests/app/standins.h"
#include "tests/support/rawsynth.h"
#include "tests/support/testsupport.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tess {
namespace {

using namespace test::rawsynth;
using test::RunCommand;
using test::ShellQuote;
using test::WriteFile;

constexpr const char* kProgram = TESS_PROGRAM;

std::string Trimmed(std::string S) {
    while (!S.empty() && (S.back() == '\n' || S.back() == ' ')) S.pop_back();
    return S;
}

// A solid-colour JPEG made by cjpeg.
Bytes SolidJpeg(int Width, int Height, uint8_t R, uint8_t G, uint8_t B) {
    test::TempDir dir;
    std::string ppm = "P6\n" + std::to_string(Width) + " " + std::to_string(Height) + "\n255\n";
    for (int i = 0; i < Width * Height; ++i) ppm += {char(R), char(G), char(B)};
    WriteFile(dir / "in.ppm", ppm);
    auto r = RunCommand("cjpeg -quality 95 " + ShellQuote(dir / "in.ppm"));
    EXPECT_EQ(r.ExitCode, 0);
    return Bytes(r.Output.begin(), r.Output.end());
}

// A CIFF camera file whose preview record holds Jpeg.
Bytes CiffWithPreview(const Bytes& Jpeg) {
    Bytes model;
    for (char c : std::string("Canon\0Canon EOS D60", 19)) model.push_back(uint8_t(c));
    model.push_back(0);
    Heap root{{Record{0x2005, SizedFile(4096, false)}, Record{0x2007, Jpeg}, Record{0x080A, model}}};
    return CiffFile(false, root);
}

class ProgramX11 : public ::testing::Test {
protected:
    test::TempDir Root;
    std::string Home = Root / "home";
    std::string Config = Root / "home/.config";
    std::string App = Root / "program";
    std::string Raw = Root / "raw files";
    std::string IniPath = Config + "/tessarine/raw.ini";
    pid_t Pid = -1;
    std::string Window;
    // Set for the program after the test's home (an empty value unsets).
    std::vector<std::pair<std::string, std::string>> Env;
    // Started under a read-only /dev/shm of its own.
    bool ReadOnlyShm = false;

    void SetUp() override {
        for (const char* tool : {"xdotool", "crudini", "cjpeg", "convert", "import"})
            if (!test::HaveProgram(tool)) GTEST_SKIP() << tool << " missing";
        for (const std::string& d : {Home, Config, Config + "/tessarine", App, Raw, Home + "/Pictures"})
            ASSERT_EQ(mkdir(d.c_str(), 0700), 0) << d;
        WriteFile(Config + "/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
        ASSERT_TRUE(test::InstallProgram(kProgram, App));
        WriteFile(IniPath, "[Directories]\nRAW=" + Raw + "\nDNGConverter=" + App +
                               "/converter\n[Settings]\nVersionCheck=0\nRotation=2\n");
    }
    void TearDown() override {
        if (Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
    }

    // Starts the program file in the test's home; its process id.
    pid_t Spawn() {
        pid_t pid = fork();
        if (pid == 0) {
            setenv("HOME", Home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
            setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
            unsetenv("TESS_HEADLESS");
            for (const auto& [name, value] : Env) {
                if (value.empty()) unsetenv(name.c_str());
                else setenv(name.c_str(), value.c_str(), 1);
            }
            int err = open((Root / "stderr").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            dup2(err, 2);
            std::string program = App + "/tessarine";
            if (ReadOnlyShm)
                execlp("unshare", "unshare", "-m", "sh", "-c", "mount -t tmpfs -o ro tmpfs /dev/shm && exec \"$0\"",
                       program.c_str(), nullptr);
            else execl(program.c_str(), program.c_str(), nullptr);
            _exit(127);
        }
        return pid;
    }
    void Launch() {
        Pid = Spawn();
        ASSERT_GT(Pid, 0);
        auto found = RunCommand("timeout 20 xdotool search --sync --onlyvisible --name '^Tessarine v0\\.9\\.1\\.4$'");
        ASSERT_EQ(found.ExitCode, 0) << "the main window did not map";
        std::istringstream in(found.Output);
        in >> Window;
    }
    // Client size of the main window.
    void Geometry(int& W, int& H) {
        auto r = RunCommand("xdotool getwindowgeometry --shell " + Window);
        W = H = 0;
        std::istringstream in(r.Output);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("WIDTH=", 0) == 0) W = std::stoi(line.substr(6));
            if (line.rfind("HEIGHT=", 0) == 0) H = std::stoi(line.substr(7));
        }
    }
    // The window's pixel at X, Y as "R,G,B".
    std::string Pixel(int X, int Y) {
        std::string shot = Root / "shot.png";
        RunCommand("import -window " + Window + " " + ShellQuote(shot));
        return Trimmed(RunCommand("convert " + ShellQuote(shot) + " -format '%[fx:int(255*p{" + std::to_string(X) +
                                  "," + std::to_string(Y) + "}.r)],%[fx:int(255*p{" + std::to_string(X) + "," +
                                  std::to_string(Y) + "}.g)],%[fx:int(255*p{" + std::to_string(X) + "," +
                                  std::to_string(Y) + "}.b)]' info:")
                           .Output);
    }
    // A digest of the window's whole picture.
    std::string Picture() { return RunCommand("/usr/bin/import -window " + Window + " rgb:- | md5sum").Output; }
    // Waits up to Seconds for a process to end; its exit status, or -1.
    static int WaitExit(pid_t& Process, int Seconds) {
        for (int i = 0; i < Seconds * 10; ++i) {
            int status = 0;
            if (waitpid(Process, &status, WNOHANG) == Process) {
                Process = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(Process, SIGKILL);
        waitpid(Process, nullptr, 0);
        Process = -1;
        return -1;
    }
    int WaitExit(int Seconds) { return WaitExit(Pid, Seconds); }
    // How many main windows are mapped.
    static int MainWindows() {
        auto r = RunCommand("xdotool search --onlyvisible --name '^Tessarine v0\\.9\\.1\\.4$'");
        return int(std::count(r.Output.begin(), r.Output.end(), '\n'));
    }
};

TEST_F(ProgramX11, StartsShowsAClickedRawFileAndSavesRawIniAtClose) {
    // Enough identical files to fill the list, so that a click in it hits one.
    Bytes crw = CiffWithPreview(SolidJpeg(800, 600, 200, 30, 30));
    for (int i = 0; i < 60; ++i) WriteFile(Raw + "/shot " + std::to_string(100 + i) + ".crw", crw);
    Launch();
    int w = 0, h = 0;
    Geometry(w, h);
    ASSERT_GT(w, 0);
    EXPECT_GE(h, 638);

    // The file list fills the lower part of the browser on the left; the view is
    // between the browser and the option panels.
    RunCommand("xdotool mousemove --window " + Window + " 30 " + std::to_string(h * 7 / 10) + " click 1");
    // Wait for the preview itself; the bound only ends a run that hangs.
    std::string colour;
    for (int i = 0; i < 600; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        colour = Pixel(w * 38 / 100, h * 42 / 100);
        int r = 0, g = 0, b = 0;
        if (sscanf(colour.c_str(), "%d,%d,%d", &r, &g, &b) == 3 && r > 170 && g < 70 && b < 70) break;
    }
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(sscanf(colour.c_str(), "%d,%d,%d", &r, &g, &b), 3) << colour;
    EXPECT_NEAR(r, 200, 20);
    EXPECT_NEAR(g, 30, 20);
    EXPECT_NEAR(b, 30, 20);

    // E&xit closes the window; the options are written on the way out.
    RunCommand("xdotool windowfocus --sync " + Window + " key alt+x");
    ASSERT_EQ(WaitExit(10), 0);
    auto get = [&](const char* Section, const char* Key) {
        return Trimmed(RunCommand("crudini --get " + ShellQuote(IniPath) + " " + Section + " " + Key).Output);
    };
    EXPECT_EQ(get("Directories", "RAW"), Raw);
    EXPECT_EQ(get("Settings", "Rotation"), "2");
    EXPECT_EQ(get("Settings", "DNG"), "1");
}

// The library's own objects file of one 8000 x 8000 bitmap object, chosen
// under the common graphic files' filter and clicked: the view shows its
// black box on white.
TEST_F(ProgramX11, ShowsAClickedBitmapObjectAsLargeAsTheLimit) {
    const std::string first = Raw + "/bitmap 100.rdv";
    ASSERT_TRUE(test::WriteBigBitmapObjectFile(first));
    // Enough of them to fill the list, so that a click in it hits one.
    for (int i = 1; i < 40; ++i)
        ASSERT_EQ(link(first.c_str(), (Raw + "/bitmap " + std::to_string(100 + i) + ".rdv").c_str()), 0);
    Launch();
    int w = 0, h = 0;
    Geometry(w, h);
    ASSERT_GT(w, 0);
    // The filter under the file list: its next entry is the common graphic files.
    RunCommand("xdotool mousemove --window " + Window + " 60 " + std::to_string(h - 76) + " click 1");
    RunCommand("xdotool key --window " + Window + " Down Return");
    RunCommand("xdotool mousemove --window " + Window + " 30 " + std::to_string(h * 7 / 10) + " click 1");
    auto near = [](const std::string& Colour, int Grey) {
        int r = 0, g = 0, b = 0;
        return sscanf(Colour.c_str(), "%d,%d,%d", &r, &g, &b) == 3 && std::abs(r - Grey) < 30 &&
               std::abs(g - Grey) < 30 && std::abs(b - Grey) < 30;
    };
    // Wait for the box on its white ground (a view not yet painted may read
    // black all over); the bound only ends a run that hangs.
    std::string box, white;
    for (int i = 0; i < 600 && !(near(box, 0) && near(white, 255)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        box = Pixel(w * 26 / 100, h * 26 / 100);
        white = Pixel(w * 38 / 100, h * 42 / 100);
    }
    EXPECT_TRUE(near(box, 0)) << box;
    EXPECT_TRUE(near(white, 255)) << white;
}

TEST_F(ProgramX11, TabAndShiftTabWalkTheWindowChangingNothingWhileArrowsAndSpaceDo) {
    // A first run closed at once: the options as the window shows them.
    Launch();
    RunCommand("xdotool windowfocus --sync " + Window + " key alt+x");
    ASSERT_EQ(WaitExit(10), 0);
    auto options = [&] { return RunCommand("crudini --get --format=lines " + ShellQuote(IniPath)).Output; };
    const std::string shown = options();

    Launch();
    RunCommand("xdotool windowfocus --sync " + Window);
    // The drive list holds the focus; 34 stops lead round to it again, and
    // each Tab shows its focus mark at once: the window's picture changes.
    constexpr int kStops = 34;
    std::string last = Picture();
    for (int i = 0; i < kStops; ++i) {
        SCOPED_TRACE(i);
        RunCommand("xdotool key Tab");
        std::string now = last;
        for (int k = 0; k < 100 && now == last; ++k) now = Picture();
        EXPECT_NE(now, last) << "no focus mark after a Tab";
        last = now;
    }
    std::string back = "xdotool key --delay 20";
    for (int i = 0; i < 2 * kStops; ++i) back += " shift+Tab";
    RunCommand(back);
    // From the drive list: the rotation group is the 12th stop, the checksum box the 26th.
    std::string keys = "xdotool key --delay 20";
    for (int i = 0; i < 11; ++i) keys += " Tab";
    keys += " Down";
    for (int i = 0; i < 14; ++i) keys += " Tab";
    keys += " space alt+x";
    RunCommand(keys);
    ASSERT_EQ(WaitExit(10), 0);

    std::string saved = options();
    auto expectChanged = [&](const std::string& From, const std::string& To) {
        size_t at = saved.find(To);
        ASSERT_NE(at, std::string::npos) << To;
        ASSERT_NE(shown.find(From), std::string::npos) << From;
        saved.replace(at, To.size(), From);
    };
    expectChanged("[ Settings ] Rotation = 2\n", "[ Settings ] Rotation = 3\n"); // Down moved the choice
    expectChanged("[ Settings ] md5 = 0\n", "[ Settings ] md5 = 1\n");           // Space checked the box
    EXPECT_EQ(saved, shown) << "every other option as the first run left it";
}

TEST_F(ProgramX11, ASecondStartEndsAtOnceAndAKilledFirstNeverLocksOutTheNext) {
    Launch();
    ASSERT_EQ(MainWindows(), 1);
    pid_t second = Spawn();
    EXPECT_EQ(WaitExit(second, 10), 0) << "a second start ends by itself";
    EXPECT_EQ(MainWindows(), 1) << "and shows no window of its own";

    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
    Pid = -1;
    Launch(); // the next start runs and maps its window
    EXPECT_EQ(MainWindows(), 1);
}

// Whether a process may have a read-only /dev/shm of its own here.
bool CanMakeReadOnlyShm() {
    return RunCommand("unshare -m sh -c 'mount -t tmpfs -o ro tmpfs /dev/shm && ! mkdir /dev/shm/probe' 2>/dev/null")
               .ExitCode == 0;
}

TEST_F(ProgramX11, StartsWhereTheSharedMemoryFolderCannotBeWritten) {
    WriteFile(Root / "plain file", "x");
    bool readOnly = CanMakeReadOnlyShm();
    if (!readOnly) std::printf("[  NOTE    ] no private mounts here: a read-only /dev/shm is left out\n");
    for (bool real : {true, false}) {
        SCOPED_TRACE(real ? "a read-only /dev/shm" : "/dev/shm named as a plain file");
        if (real && !readOnly) continue;
        ReadOnlyShm = real;
        Env = {{"XDG_RUNTIME_DIR", ""}};
        if (!real) Env.push_back({"TESS_SHM_DIR", Root / "plain file"});
        Launch();
        EXPECT_EQ(MainWindows(), 1);
        RunCommand("xdotool windowfocus --sync " + Window + " key alt+x");
        EXPECT_EQ(WaitExit(10), 0);
        EXPECT_EQ(RunCommand("ls -d " + ShellQuote(Config + "/tessarine/shared.") + "*").ExitCode, 0)
            << "the block was kept in the configuration folder";
    }
    std::string err = test::ReadFile(Root / "stderr");
    EXPECT_EQ(err.find("tessarine:"), std::string::npos) << err;
}

TEST_F(ProgramX11, WithNowhereForItsInstanceBlockABoxSaysWhyAndItEndsWithAFailure) {
    WriteFile(Root / "plain file", "x");
    Env = {{"TESS_SHM_DIR", Root / "plain file"}, {"XDG_RUNTIME_DIR", ""}, {"XDG_CONFIG_HOME", Root / "plain file"}};
    Pid = Spawn();
    ASSERT_GT(Pid, 0);
    auto found = RunCommand("timeout 20 xdotool search --sync --onlyvisible --name '^Tessarine$'");
    ASSERT_EQ(found.ExitCode, 0) << "no box";
    std::string box;
    std::istringstream(found.Output) >> box;
    EXPECT_EQ(MainWindows(), 0);
    std::string err = test::ReadFile(Root / "stderr");
    EXPECT_NE(err.find("Tessarine cannot start"), std::string::npos) << err;
    EXPECT_NE(err.find(Root / "plain file: "), std::string::npos) << err;
    // OK closes the box, and the program ends.
    RunCommand("xdotool windowfocus --sync " + box + " key Return");
    EXPECT_EQ(WaitExit(10), 1);
    EXPECT_EQ(MainWindows(), 0);
}

} // namespace
} // namespace tess
