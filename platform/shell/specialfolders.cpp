#include "platform/shell/specialfolders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace tess {
namespace {

std::string Env(const char* Name) {
    const char* v = std::getenv(Name);
    return v ? v : "";
}

std::string TrimSlashes(std::string Path) {
    while (Path.size() > 1 && Path.back() == '/') Path.pop_back();
    return Path;
}

// One value of user-dirs.dirs: a double-quoted text that may begin with $HOME
// and may hold backslash escapes. Unquoted values are taken as they stand.
std::string ParseUserDirValue(const std::string& Raw, const std::string& Home) {
    std::string v = Raw;
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
        std::string inner = v.substr(1, v.size() - 2), out;
        for (size_t i = 0; i < inner.size(); ++i) {
            if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
            out += inner[i];
        }
        v = out;
    }
    if (v.rfind("$HOME", 0) == 0 && (v.size() == 5 || v[5] == '/')) v = Home + v.substr(5);
    else if (v.rfind("${HOME}", 0) == 0 && (v.size() == 7 || v[7] == '/')) v = Home + v.substr(7);
    return v;
}

// The last assignment of Key in the file, as a shell reading it would keep.
bool ReadUserDirsFile(const std::string& Key, const std::string& Home, std::string& Value) {
    std::ifstream f(GetXdgConfigHome() + "/user-dirs.dirs");
    if (!f) return false;
    bool found = false;
    std::string line;
    while (std::getline(f, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        size_t eq = line.find('=', start);
        if (eq == std::string::npos || line.compare(start, eq - start, Key) != 0) continue;
        std::string raw = line.substr(eq + 1);
        while (!raw.empty() && (raw.back() == '\r' || raw.back() == ' ' || raw.back() == '\t')) raw.pop_back();
        Value = ParseUserDirValue(raw, Home);
        found = true;
    }
    return found;
}

} // namespace

std::string GetHomeDir() {
    std::string home = Env("HOME");
    if (!home.empty()) return TrimSlashes(home);
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return TrimSlashes(pw->pw_dir);
    return {};
}

std::string GetXdgConfigHome() {
    std::string v = Env("XDG_CONFIG_HOME");
    if (!v.empty() && v[0] == '/') return TrimSlashes(v);
    std::string home = GetHomeDir();
    return home.empty() ? std::string() : home + "/.config";
}

std::string GetXdgDataHome() {
    std::string v = Env("XDG_DATA_HOME");
    if (!v.empty() && v[0] == '/') return TrimSlashes(v);
    std::string home = GetHomeDir();
    return home.empty() ? std::string() : home + "/.local/share";
}

std::string GetXdgUserDir(const std::string& Name) {
    std::string home = GetHomeDir();
    std::string key = "XDG_" + Name + "_DIR";
    std::string value;
    if (!ReadUserDirsFile(key, home, value)) value = Env(key.c_str());
    if (value.empty()) value = Name == "DESKTOP" ? home + "/Desktop" : home;
    return TrimSlashes(value);
}

std::string GetSpecialFolderPath(int Csidl) {
    if (GetHomeDir().empty() && Csidl != CSIDL_PROGRAM_FILES) return {};
    switch (Csidl) {
    case CSIDL_APPDATA: return GetXdgConfigHome();
    case CSIDL_LOCAL_APPDATA: return GetXdgDataHome();
    case CSIDL_PERSONAL: return GetXdgUserDir("DOCUMENTS");
    case CSIDL_MYPICTURES: return GetXdgUserDir("PICTURES");
    case CSIDL_PROGRAM_FILES: return "/usr/bin";
    default: return {};
    }
}

} // namespace tess
