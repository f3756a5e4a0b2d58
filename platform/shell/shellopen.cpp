#include "platform/shell/shellopen.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/kernel/process.h"
#include "platform/shell/specialfolders.h"

namespace tess {
namespace {

std::string Env(const char* Name) {
    const char* v = std::getenv(Name);
    return v ? v : "";
}

std::vector<std::string> SplitList(const std::string& Text, char Sep) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(Text);
    while (std::getline(in, item, Sep))
        if (!item.empty()) out.push_back(item);
    return out;
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> ConfigDirs() {
    std::vector<std::string> dirs{GetXdgConfigHome()};
    std::string v = Env("XDG_CONFIG_DIRS");
    for (const std::string& d : SplitList(v.empty() ? "/etc/xdg" : v, ':')) dirs.push_back(d);
    return dirs;
}

std::vector<std::string> DataDirs() {
    std::vector<std::string> dirs{GetXdgDataHome()};
    std::string v = Env("XDG_DATA_DIRS");
    for (const std::string& d : SplitList(v.empty() ? "/usr/local/share/:/usr/share/" : v, ':')) dirs.push_back(d);
    return dirs;
}

// Desktop names of the session, lower-cased, for "<desktop>-mimeapps.list".
std::vector<std::string> DesktopPrefixes() {
    std::vector<std::string> out;
    for (const std::string& d : SplitList(Env("XDG_CURRENT_DESKTOP"), ':')) out.push_back(Lower(d) + "-");
    out.push_back("");
    return out;
}

// The value of Key in Group of an ini-like desktop file.
std::string DesktopValue(const std::string& File, const std::string& Group, const std::string& Key) {
    std::ifstream f(File);
    std::string line;
    bool inGroup = false;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inGroup = line == "[" + Group + "]";
            continue;
        }
        if (!inGroup) continue;
        size_t eq = line.find('=');
        if (eq != std::string::npos && Trim(line.substr(0, eq)) == Key) return Trim(line.substr(eq + 1));
    }
    return {};
}

bool IsExecutable(const std::string& Path) { return access(Path.c_str(), X_OK) == 0; }

std::string ResolveProgram(const std::string& Name) {
    if (Name.empty()) return {};
    if (Name.find('/') != std::string::npos) return IsExecutable(Name) ? Name : std::string();
    for (const std::string& d : SplitList(Env("PATH"), ':'))
        if (IsExecutable(d + "/" + Name)) return d + "/" + Name;
    return {};
}

// The program a desktop entry runs, when it is installed.
std::string EntryProgram(const std::string& DesktopId) {
    std::string file = FindDesktopFile(DesktopId);
    if (file.empty()) return {};
    std::vector<std::string> argv = ExpandDesktopExec(DesktopValue(file, "Desktop Entry", "Exec"), {});
    return argv.empty() ? std::string() : ResolveProgram(argv[0]);
}

// The first entry named for the type in the [Default Applications] group.
std::string FromMimeappsList(const std::string& File, const std::string& MimeType) {
    std::string list = DesktopValue(File, "Default Applications", MimeType);
    for (const std::string& id : SplitList(list, ';'))
        if (!EntryProgram(id).empty()) return id;
    return {};
}

std::string FromCacheLists(const std::string& Dir, const std::string& MimeType) {
    for (const char* name : {"defaults.list", "mimeinfo.cache"}) {
        std::ifstream f(Dir + "/applications/" + name);
        std::string line;
        while (std::getline(f, line)) {
            if (line.rfind(MimeType + "=", 0) != 0) continue;
            std::vector<std::string> ids = SplitList(line.substr(MimeType.size() + 1), ';');
            if (!ids.empty()) return Trim(ids[0]);
        }
    }
    return {};
}

} // namespace

std::string MimeTypeOf(const std::string& FileOrUrl) {
    size_t colon = FileOrUrl.find("://");
    if (colon != std::string::npos && colon > 0) {
        std::string scheme = Lower(FileOrUrl.substr(0, colon));
        if (scheme != "file") return "x-scheme-handler/" + scheme;
    }
    std::string name = FileOrUrl.substr(FileOrUrl.find_last_of('/') + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return "application/octet-stream";
    std::string ext = Lower(name.substr(dot + 1));
    std::ifstream f("/etc/mime.types");
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string type, e;
        words >> type;
        while (words >> e)
            if (e == ext) return type;
    }
    // A few types the program itself relies on, for systems without the table.
    static constexpr std::pair<const char*, const char*> kBuiltIn[] = {
        {"html", "text/html"}, {"htm", "text/html"}, {"txt", "text/plain"}, {"pdf", "application/pdf"}};
    for (const auto& [e2, type] : kBuiltIn)
        if (ext == e2) return type;
    return "application/octet-stream";
}

std::string FindDesktopFile(const std::string& DesktopId) {
    if (DesktopId.empty() || DesktopId.find('/') != std::string::npos) return {};
    for (const std::string& dir : DataDirs()) {
        std::string apps = dir + "/applications/";
        if (access((apps + DesktopId).c_str(), R_OK) == 0) return apps + DesktopId;
        // "vendor-app.desktop" may live as vendor/app.desktop.
        std::string nested = DesktopId;
        for (size_t i = 0; i < nested.size(); ++i) {
            if (nested[i] != '-') continue;
            nested[i] = '/';
            if (access((apps + nested).c_str(), R_OK) == 0) return apps + nested;
        }
    }
    return {};
}

std::vector<std::string> ExpandDesktopExec(const std::string& Exec, const std::vector<std::string>& Targets) {
    // Split into words: double quotes group, and inside them \" \` \$ \\ escape.
    std::vector<std::pair<std::string, bool>> words; // text, was quoted
    std::string cur;
    bool have = false, quoted = false, inQuote = false;
    for (size_t i = 0; i < Exec.size(); ++i) {
        char c = Exec[i];
        if (inQuote) {
            if (c == '\\' && i + 1 < Exec.size() && std::string("\"`$\\").find(Exec[i + 1]) != std::string::npos) {
                cur += Exec[++i];
            } else if (c == '"') {
                inQuote = false;
            } else {
                cur += c;
            }
        } else if (c == '"') {
            inQuote = quoted = have = true;
        } else if (c == ' ' || c == '\t') {
            if (have) words.emplace_back(cur, quoted);
            cur.clear();
            have = quoted = false;
        } else {
            if (c == '\\' && i + 1 < Exec.size()) c = Exec[++i];
            cur += c;
            have = true;
        }
    }
    if (inQuote) return {};
    if (have) words.emplace_back(cur, quoted);

    std::vector<std::string> argv;
    bool used = false;
    for (const auto& [word, wasQuoted] : words) {
        if (!wasQuoted && (word == "%F" || word == "%U")) {
            argv.insert(argv.end(), Targets.begin(), Targets.end());
            used = true;
            continue;
        }
        std::string out;
        bool hadCode = false;
        for (size_t i = 0; i < word.size(); ++i) {
            if (word[i] != '%' || wasQuoted || i + 1 >= word.size()) {
                out += word[i];
                continue;
            }
            char code = word[++i];
            if (code == '%') {
                out += '%';
                continue;
            }
            hadCode = true;
            if (code == 'f' || code == 'u' || code == 'F' || code == 'U') {
                if (!Targets.empty()) out += Targets[0];
                used = true;
            } // %i %c %k and the deprecated codes expand to nothing
        }
        if (out.empty() && hadCode) continue; // a code with nothing to put in its place
        argv.push_back(out);
    }
    if (!used) argv.insert(argv.end(), Targets.begin(), Targets.end());
    return argv;
}

std::string QueryDefaultApplication(const std::string& MimeType) {
    std::vector<std::string> prefixes = DesktopPrefixes();
    for (const std::string& dir : ConfigDirs())
        for (const std::string& p : prefixes)
            if (std::string id = FromMimeappsList(dir + "/" + p + "mimeapps.list", MimeType); !id.empty()) return id;
    std::vector<std::string> data = DataDirs();
    for (const std::string& dir : data)
        for (const std::string& p : prefixes)
            if (std::string id = FromMimeappsList(dir + "/applications/" + p + "mimeapps.list", MimeType); !id.empty())
                return id;
    for (const std::string& dir : data)
        if (std::string id = FromCacheLists(dir, MimeType); !id.empty()) return id;
    return {};
}

std::string GetDefaultProgram(const std::string& MimeType) {
    std::string id = QueryDefaultApplication(MimeType);
    return id.empty() ? std::string() : EntryProgram(id);
}

bool ShellExecuteProgram(const std::string& Program, const std::vector<std::string>& Arguments, std::string* Error) {
    std::vector<std::string> argv{Program};
    argv.insert(argv.end(), Arguments.begin(), Arguments.end());
    // Runs on by itself; the handle's end reaps it in the background.
    return TProcess::Start(TProcessStartInfo(argv, CREATE_NEW_PROCESS_GROUP), Error) != nullptr;
}

bool ShellOpen(const std::string& Target, std::string* Error) {
    if (Target.empty()) {
        if (Error) *Error = "Nothing to open";
        return false;
    }
    if (!ResolveProgram("xdg-open").empty()) return ShellExecuteProgram("xdg-open", {Target}, Error);
    std::string id = QueryDefaultApplication(MimeTypeOf(Target));
    std::string file = FindDesktopFile(id);
    std::vector<std::string> argv = file.empty()
                                        ? std::vector<std::string>{}
                                        : ExpandDesktopExec(DesktopValue(file, "Desktop Entry", "Exec"), {Target});
    if (argv.empty()) {
        if (Error) *Error = "No program opens " + Target;
        return false;
    }
    return ShellExecuteProgram(argv[0], {argv.begin() + 1, argv.end()}, Error);
}

} // namespace tess
