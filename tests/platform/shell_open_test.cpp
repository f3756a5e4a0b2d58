#include "platform/shell/shellopen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/testsupport.h"

namespace tess {
namespace {

using Argv = std::vector<std::string>;

TEST(ShellOpenExec, ExpandsFieldCodesAndQuoting) {
    struct Case {
        std::string Exec;
        Argv Targets;
        Argv Expected;
    } cases[] = {
        {"viewer %u", {"http://h/a b"}, {"viewer", "http://h/a b"}},
        {"viewer --new %F", {"a", "b"}, {"viewer", "--new", "a", "b"}},
        {"\"/opt/My App/run\" -x %f %i %c", {"f"}, {"/opt/My App/run", "-x", "f"}},
        {"run \"a \\\"q\\\" \\$x \\\\ b\" 100%%", {}, {"run", "a \"q\" $x \\ b", "100%"}},
        {"run", {"t1", "t2"}, {"run", "t1", "t2"}}, // no field code: targets appended
        {"run %U", {}, {"run"}},
        {"run \"unterminated", {"x"}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandDesktopExec(c.Exec, c.Targets), c.Expected) << c.Exec;
}

TEST(ShellOpenExec, TypesFromExtensionsAndSchemes) {
    EXPECT_EQ(MimeTypeOf("/x/help/help.html"), "text/html");
    EXPECT_EQ(MimeTypeOf("/x/PAGE.HTM"), "text/html");
    EXPECT_EQ(MimeTypeOf("HTTP://example.org/x.html"), "x-scheme-handler/http");
    EXPECT_EQ(MimeTypeOf("/x/noext"), "application/octet-stream");
    EXPECT_EQ(MimeTypeOf("/x.d/noext"), "application/octet-stream");
}

// An isolated XDG world with one stub program that records its arguments.
class ShellOpen : public ::testing::Test {
protected:
    // The process's environment is shared with the tests that run after these.
    void SaveEnvironment() {
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS", "PATH",
                              "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                              "BROWSER", "DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* old = getenv(v);
            Saved.push_back({v, old != nullptr, old ? old : ""});
        }
    }
    void TearDown() override {
        for (const auto& s : Saved)
            if (s.Had) setenv(s.Name.c_str(), s.Value.c_str(), 1);
            else unsetenv(s.Name.c_str());
    }
    struct TSaved {
        std::string Name;
        bool Had;
        std::string Value;
    };
    std::vector<TSaved> Saved;

    void SetUp() override {
        SaveEnvironment();
        for (const char* d : {"cfg", "data", "data/applications", "sys", "sys/applications", "bin"})
            mkdir((dir / d).c_str(), 0700);
        setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (dir / "cfgsys").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (dir / "sys").c_str(), 1);
        for (const char* v : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                              "BROWSER", "DISPLAY", "WAYLAND_DISPLAY"})
            unsetenv(v);
        std::string path = dir / "bin";
        path += ":" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
        setenv("PATH", path.c_str(), 1);

        // The stub writes each argument NUL-terminated into args.
        test::WriteFile(dir / "bin/tess-viewer", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > " +
                                                     test::ShellQuote(dir / "args.tmp") + "\nmv " +
                                                     test::ShellQuote(dir / "args.tmp") + " " +
                                                     test::ShellQuote(dir / "args") + "\n");
        chmod((dir / "bin/tess-viewer").c_str(), 0755);
        test::WriteFile(dir / "sys/applications/tess-viewer.desktop",
                        "[Desktop Entry]\nType=Application\nName=Viewer\nExec=tess-viewer --open %u\n"
                        "MimeType=text/html;x-scheme-handler/http;\n");
        test::WriteFile(dir / "cfg/mimeapps.list",
                        "[Added Associations]\ntext/html=other.desktop;\n"
                        "[Default Applications]\ntext/html=not-installed.desktop;tess-viewer.desktop;\n"
                        "x-scheme-handler/http=tess-viewer.desktop\n");
    }

    Argv RecordedArgs() {
        for (int i = 0; i < 500 && access((dir / "args").c_str(), F_OK) != 0; ++i) usleep(10000);
        std::string raw = test::ReadFile(dir / "args");
        Argv out;
        size_t start = 0;
        for (size_t i = 0; i < raw.size(); ++i)
            if (raw[i] == '\0') {
                out.push_back(raw.substr(start, i - start));
                start = i + 1;
            }
        return out;
    }

    test::TempDir dir;
};

TEST_F(ShellOpen, DefaultApplicationAgreesWithXdgMime) {
    EXPECT_EQ(QueryDefaultApplication("text/html"), "tess-viewer.desktop");
    EXPECT_EQ(QueryDefaultApplication("image/x-none"), "");
    EXPECT_EQ(GetDefaultProgram("text/html"), dir / "bin/tess-viewer");
    if (!test::HaveProgram("xdg-mime")) GTEST_SKIP() << "xdg-utils missing";
    for (const char* type : {"text/html", "x-scheme-handler/http"}) {
        std::string out = test::RunCommand(std::string("xdg-mime query default ") + type).Output;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        EXPECT_EQ(QueryDefaultApplication(type), out) << type;
    }
}

TEST_F(ShellOpen, ProgramGetsTheAddressAsOneArgument) {
    const std::string url = "http://example.invalid/a b?x=1&y='$HOME'`id`";
    ASSERT_TRUE(ShellExecuteProgram(GetDefaultProgram("text/html"), {url}));
    EXPECT_EQ(RecordedArgs(), (Argv{url}));
}

TEST_F(ShellOpen, XdgOpenStartsTheDefaultProgram) {
    if (!test::HaveProgram("xdg-open")) GTEST_SKIP() << "xdg-utils missing";
    const std::string url = "http://example.invalid/page?a=1&b=2";
    setenv("WAYLAND_DISPLAY", "tess-test-none", 1); // xdg-open asks the desktop entries only in a session
    std::string error;
    ASSERT_TRUE(tess::ShellOpen(url, &error)) << error;
    EXPECT_EQ(RecordedArgs(), (Argv{"--open", url}));
}

TEST_F(ShellOpen, MissingProgramFails) {
    std::string error;
    EXPECT_FALSE(ShellExecuteProgram(dir / "bin/none", {"x"}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(tess::ShellOpen(""));
}

} // namespace
} // namespace tess
