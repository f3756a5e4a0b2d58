#include "app/helpmessages.h"

#include "platform/classlib/forms.h"
#include "platform/shell/shellopen.h"
#include "platform/sys/registry.h"
#include "platform/sys/sysutils.h"
#include "platform/window/messages.h"

#include <cstdlib>

namespace tess {

namespace {

// The program of an open command such as "\"/usr/bin/viewer\" \"%1\"": the text
// between its first two double quotes; empty when there are none.
std::string QuotedProgram(const std::string& Command) {
    size_t open = Command.find('"');
    if (open == std::string::npos) return {};
    size_t close = Command.find('"', open + 1);
    if (close == std::string::npos) return {};
    return Command.substr(open + 1, close - open - 1);
}

std::string HtmlOpenCommand() {
    TRegistry reg;
    reg.RootKey = HKEY_CLASSES_ROOT;
    if (!reg.OpenKeyReadOnly("\\htmlfile\\shell\\open\\command")) return {};
    std::string command = reg.ReadString("");
    reg.CloseKey();
    return command;
}

// What xdg-open falls back on when no program is named for HTML files.
bool BrowserKnownToXdgOpen() {
    const char* browser = std::getenv("BROWSER");
    return (browser != nullptr && *browser != '\0') || !FindProgramOnPath("x-www-browser").empty() ||
           !FindProgramOnPath("www-browser").empty();
}

std::string ApplicationTitle() { return Application != nullptr ? Application->Title : std::string(); }

int Box(const std::string& Text, const std::string& Title, UINT Flags) {
    return Application != nullptr ? Application->MessageBox(Text, Title, Flags) : 0;
}

} // namespace

void InstallHtmlProgramLookup() {
    SetRegistryProgramLookup([](const std::string& MimeType) { return GetDefaultProgram(MimeType); });
}

int BrowseURL(const std::string& Address) {
    std::string program = QuotedProgram(HtmlOpenCommand());
    // The address is one argument as it stands: no shell, no quotes of ours.
    if (!program.empty()) return ShellExecuteProgram(program, {Address}) ? 1 : 0;
    // xdg-open without a browser behind it fails where nobody sees it.
    if (!BrowserKnownToXdgOpen()) return 0;
    return ShellOpen(Address) ? 1 : 0;
}

void ShowNoBrowser(const std::string& Address) {
    Box(std::string(kNoBrowserText) + "\r\n\r\n" + Address, ApplicationTitle(), MB_OK | MB_ICONWARNING);
}

void DisplayMessage(const std::string& Text) { Box(Text, ApplicationTitle(), MB_OK | MB_ICONINFORMATION); }

void ShowUpdateError() { Box(kUpdateErrorText, ApplicationTitle() + kUpdateTitleSuffix, MB_OK | MB_ICONERROR); }

void ShowNoUpdateAvailable() {
    Box(kNoUpdateText, ApplicationTitle() + kUpdateTitleSuffix, MB_OK | MB_ICONINFORMATION);
}

} // namespace tess
