#pragma once
// A private desktop for the window tests: HOME and the XDG folders inside a
// temporary folder, so raw.ini, mimeapps.list and desktop entries are the
// test's own, and a browser stand-in that records how it was started.

#include "tests/support/testsupport.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tess::test {

class TTestDesktop {
public:
    TTestDesktop() {
        for (const char* d : {"home", "config", "data/applications", "etc", "share", "bin"})
            std::filesystem::create_directories(Dir / d);
    }

    std::string Home() const { return Dir / "home"; }
    std::string RawIni() const { return Dir / "config/tessarine/raw.ini"; }
    std::string Bin() const { return Dir / "bin"; }

    // Writes an sh script that records its arguments, one a line, into Record
    // (whole or not at all), and makes it executable.
    static void WriteRecorder(const std::string& Script, const std::string& Record) {
        WriteFile(Script, "#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > " +
                              ShellQuote(Record + ".part") + " && /bin/mv " + ShellQuote(Record + ".part") + " " +
                              ShellQuote(Record) + "\n");
        std::filesystem::permissions(Script, std::filesystem::perms::owner_all);
    }

    // Makes a recording browser the default program for HTML files; returns its path.
    std::string InstallBrowser(const std::string& Record) {
        std::string program = Dir / "browser/stub-browser";
        std::filesystem::create_directories(Dir / "browser");
        WriteRecorder(program, Record);
        WriteFile(Dir / "data/applications/stub-browser.desktop",
                  "[Desktop Entry]\nType=Application\nName=Stub browser\nExec=" + program +
                      " %u\nMimeType=text/html;\n");
        WriteFile(Dir / "config/mimeapps.list", "[Default Applications]\ntext/html=stub-browser.desktop\n");
        return program;
    }

    // The lines a recorder wrote, once it has written them (empty after Ms).
    static std::vector<std::string> WaitForRecord(const std::string& Record, int Ms = 5000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
        while (!std::filesystem::exists(Record) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> lines;
        if (!std::filesystem::exists(Record)) return lines;
        std::string text = ReadFile(Record), line;
        for (char c : text) {
            if (c == '\n') lines.push_back(std::exchange(line, {}));
            else line += c;
        }
        return lines;
    }

    TempDir Dir;

private:
    ScopedEnvironment FHome{"HOME", Dir / "home"};
    ScopedEnvironment FConfig{"XDG_CONFIG_HOME", Dir / "config"};
    ScopedEnvironment FData{"XDG_DATA_HOME", Dir / "data"};
    ScopedEnvironment FConfigDirs{"XDG_CONFIG_DIRS", Dir / "etc"};
    ScopedEnvironment FDataDirs{"XDG_DATA_DIRS", Dir / "share"};
    ScopedEnvironment FDesktop{"XDG_CURRENT_DESKTOP", ""};
};

} // namespace tess::test
