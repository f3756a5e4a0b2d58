#include "platform/sys/inifiles.h"

#include "platform/sys/exception.h"
#include "platform/sys/lists.h"
#include "platform/sys/sysutils.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tess {

// ---- TCustomIniFile: typed values over strings

int32_t TCustomIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) {
    std::string s = ReadString(Section, Ident, "");
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = "$" + s.substr(2);
    return StrToIntDef(s, Default);
}

void TCustomIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value) {
    WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
    return ReadInteger(Section, Ident, Default ? 1 : 0) == 1;
}

void TCustomIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
    WriteString(Section, Ident, Value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const std::string& Section, const std::string& Ident, double Default) {
    std::string s = ReadString(Section, Ident, "");
    return s.empty() ? Default : StrToFloatDef(s, Default);
}

void TCustomIniFile::WriteFloat(const std::string& Section, const std::string& Ident, double Value) {
    WriteString(Section, Ident, FloatToStr(Value));
}

TDateTime TCustomIniFile::ReadDate(const std::string& Section, const std::string& Ident, TDateTime Default) {
    TDateTime v;
    return TryStrToDate(ReadString(Section, Ident, ""), v) ? v : Default;
}

void TCustomIniFile::WriteDate(const std::string& Section, const std::string& Ident, TDateTime Value) {
    WriteString(Section, Ident, DateToStr(Value));
}

TDateTime TCustomIniFile::ReadDateTime(const std::string& Section, const std::string& Ident, TDateTime Default) {
    TDateTime v;
    return TryStrToDateTime(ReadString(Section, Ident, ""), v) ? v : Default;
}

void TCustomIniFile::WriteDateTime(const std::string& Section, const std::string& Ident, TDateTime Value) {
    WriteString(Section, Ident, DateTimeToStr(Value));
}

TDateTime TCustomIniFile::ReadTime(const std::string& Section, const std::string& Ident, TDateTime Default) {
    TDateTime v;
    return TryStrToTime(ReadString(Section, Ident, ""), v) ? v : Default;
}

void TCustomIniFile::WriteTime(const std::string& Section, const std::string& Ident, TDateTime Value) {
    WriteString(Section, Ident, TimeToStr(Value));
}

void TCustomIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings) {
    TStringList keys;
    ReadSection(Section, &keys);
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        for (int i = 0; i < keys.GetCount(); ++i) Strings->Add(keys.Get(i) + "=" + ReadString(Section, keys.Get(i), ""));
    } catch (...) {
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

bool TCustomIniFile::SectionExists(const std::string& Section) {
    TStringList keys;
    ReadSection(Section, &keys);
    return keys.GetCount() > 0;
}

bool TCustomIniFile::ValueExists(const std::string& Section, const std::string& Ident) {
    TStringList keys;
    ReadSection(Section, &keys);
    return keys.IndexOf(Ident) >= 0;
}

// ---- TIniFile

namespace {

// The file as lines, with what each line is.
struct IniText {
    enum Kind { Other, Header, Key };
    struct Line {
        std::string Text;
        Kind K = Other;
        std::string Name; // section name or key name, trimmed
        std::string Value; // raw text after "=" for keys
    };
    std::vector<Line> Lines;
    bool Crlf = false;
    bool Exists = false;
};

IniText::Line Classify(std::string text) {
    IniText::Line l;
    l.Text = std::move(text);
    std::string t = Trim(l.Text);
    if (t.empty() || t[0] == ';' || t[0] == '#') return l;
    if (t[0] == '[') {
        size_t close = t.find(']');
        l.K = IniText::Header;
        l.Name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return l;
    }
    size_t eq = t.find('=');
    if (eq == std::string::npos) return l;
    l.K = IniText::Key;
    l.Name = Trim(t.substr(0, eq));
    l.Value = t.substr(eq + 1);
    return l;
}

// Reads the file; a missing file is empty. Unreadable returns false.
bool LoadIni(const std::string& name, IniText& ini) {
    int fd;
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == ENOENT;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string text;
    char buf[8192];
    bool ok = true;
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    if (!ok) return false;
    ini.Exists = true;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    size_t i = 0;
    while (i < text.size()) {
        size_t e = text.find('\n', i);
        std::string line = text.substr(i, e == std::string::npos ? std::string::npos : e - i);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            ini.Crlf = true;
        }
        ini.Lines.push_back(Classify(std::move(line)));
        if (e == std::string::npos) break;
        i = e + 1;
    }
    return true;
}

// Value text as read: trimmed, one pair of matching quotes removed.
std::string Unquote(const std::string& raw) {
    std::string v = Trim(raw);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    return v;
}

// Line range [first, last) of the body of the first section named Section; false when absent.
bool FindSection(const IniText& ini, const std::string& Section, size_t& header, size_t& last) {
    std::string name = Trim(Section);
    for (size_t i = 0; i < ini.Lines.size(); ++i) {
        if (ini.Lines[i].K != IniText::Header || !AnsiSameText(ini.Lines[i].Name, name)) continue;
        header = i;
        last = i + 1;
        while (last < ini.Lines.size() && ini.Lines[last].K != IniText::Header) ++last;
        return true;
    }
    return false;
}

size_t FindKey(const IniText& ini, size_t header, size_t last, const std::string& Ident) {
    std::string name = Trim(Ident);
    for (size_t i = header + 1; i < last; ++i)
        if (ini.Lines[i].K == IniText::Key && AnsiSameText(ini.Lines[i].Name, name)) return i;
    return std::string::npos;
}

std::string OneLine(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c == '\r' || c == '\n') c = ' ';
    return r;
}

[[noreturn]] void WriteError(const std::string& name) { throw EIniFileException("Unable to write to " + name); }

// Writes the lines to a new file beside the target and renames it over the target.
void SaveIni(const std::string& name, const IniText& ini) {
    std::string target = name;
    // Through a symbolic link, replace the file it names, not the link.
    std::unique_ptr<char, void (*)(void*)> real(::realpath(name.c_str(), nullptr), std::free);
    if (real) target = real.get();
    struct stat old;
    bool hadOld = ::stat(target.c_str(), &old) == 0;
    std::string dir = ExtractFilePath(target);
    std::string base = ExtractFileName(target);
    static std::atomic<unsigned> counter{0};
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = dir + "." + base + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) WriteError(name);
    const char* eol = ini.Crlf ? "\r\n" : "\n";
    std::string text;
    for (const auto& l : ini.Lines) {
        text += l.Text;
        text += eol;
    }
    bool ok = !hadOld || ::fchmod(fd, old.st_mode & 07777) == 0;
    size_t done = 0;
    while (ok && done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        WriteError(name);
    }
}

// Loads for a change; a file that exists but cannot be read must not be replaced.
IniText LoadForWrite(const std::string& name) {
    IniText ini;
    if (!LoadIni(name, ini)) WriteError(name);
    return ini;
}
} // namespace

std::string IniConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // XDG base directories ignore a relative XDG_CONFIG_HOME.
    std::string base = xdg && *xdg == '/' ? std::string(xdg) : std::string(home && *home ? home : "") + "/.config";
    return ExcludeTrailingPathDelimiter(base) + "/tessarine";
}

namespace {
std::string IniPath(const std::string& name) {
    if (name.empty() || name[0] == '/') return name;
    return IniConfigFolder() + "/" + name;
}
} // namespace

TIniFile::TIniFile(const std::string& FileName) : TCustomIniFile(IniPath(FileName)), FInConfigFolder(!FileName.empty() && FileName[0] != '/') {}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) {
    IniText ini;
    size_t header, last;
    if (!LoadIni(GetFileName(), ini) || !FindSection(ini, Section, header, last)) return Default;
    size_t k = FindKey(ini, header, last, Ident);
    return k == std::string::npos ? Default : Unquote(ini.Lines[k].Value);
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
    if (FInConfigFolder) ForceDirectories(ExtractFileDir(GetFileName()));
    IniText ini = LoadForWrite(GetFileName());
    std::string sec = Trim(OneLine(Section));
    std::string key = Trim(OneLine(Ident));
    std::string line = key + "=" + OneLine(Value);
    size_t header, last;
    if (FindSection(ini, sec, header, last)) {
        size_t k = FindKey(ini, header, last, key);
        if (k != std::string::npos) {
            ini.Lines[k] = Classify(ini.Lines[k].Name + "=" + OneLine(Value));
        } else {
            // After the section's last non-blank line, so blank separators stay between sections.
            size_t at = last;
            while (at > header + 1 && Trim(ini.Lines[at - 1].Text).empty()) --at;
            ini.Lines.insert(ini.Lines.begin() + static_cast<std::ptrdiff_t>(at), Classify(line));
        }
    } else {
        if (!ini.Lines.empty() && !Trim(ini.Lines.back().Text).empty()) ini.Lines.push_back(Classify(""));
        ini.Lines.push_back(Classify("[" + sec + "]"));
        ini.Lines.push_back(Classify(line));
    }
    SaveIni(GetFileName(), ini);
}

void TIniFile::ReadSection(const std::string& Section, TStrings* Strings) {
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        IniText ini;
        size_t header, last;
        if (LoadIni(GetFileName(), ini) && FindSection(ini, Section, header, last))
            for (size_t i = header + 1; i < last; ++i)
                if (ini.Lines[i].K == IniText::Key) Strings->Add(ini.Lines[i].Name);
    } catch (...) {
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

void TIniFile::ReadSections(TStrings* Strings) {
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        IniText ini;
        if (LoadIni(GetFileName(), ini)) {
            TStringList seen; // case-insensitive, sorted: each name once
            seen.SetSorted(true);
            for (const auto& l : ini.Lines) {
                if (l.K != IniText::Header || seen.IndexOf(l.Name) >= 0) continue;
                seen.Add(l.Name);
                Strings->Add(l.Name);
            }
        }
    } catch (...) {
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

void TIniFile::EraseSection(const std::string& Section) {
    IniText ini = LoadForWrite(GetFileName());
    if (!ini.Exists) return;
    bool changed = false;
    size_t header, last;
    while (FindSection(ini, Section, header, last)) {
        ini.Lines.erase(ini.Lines.begin() + static_cast<std::ptrdiff_t>(header), ini.Lines.begin() + static_cast<std::ptrdiff_t>(last));
        changed = true;
    }
    if (changed) SaveIni(GetFileName(), ini);
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
    IniText ini = LoadForWrite(GetFileName());
    size_t header, last;
    if (!ini.Exists || !FindSection(ini, Section, header, last)) return;
    size_t k = FindKey(ini, header, last, Ident);
    if (k == std::string::npos) return;
    ini.Lines.erase(ini.Lines.begin() + static_cast<std::ptrdiff_t>(k));
    SaveIni(GetFileName(), ini);
}

// ---- TRegistryIniFile

std::string TRegistryIniFile::FileNameForKey(const std::string& Key) {
    std::string path = IniConfigFolder() + "/registry";
    std::string part;
    auto flush = [&] {
        // Parts that would climb out of the folder are dropped.
        // Registry keys ignore case; the folders are lower case so every spelling meets.
        if (!part.empty() && part != "." && part != "..") path += "/" + AnsiLowerCase(part);
        part.clear();
    };
    for (char c : Key) {
        if (c == '\\' || c == '/')
            flush();
        else
            part += c;
    }
    flush();
    return path + ".ini";
}

TRegistryIniFile::TRegistryIniFile(const std::string& Key) : TIniFile(FileNameForKey(Key)) {}

void TRegistryIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
    ForceDirectories(ExtractFileDir(GetFileName()));
    TIniFile::WriteString(Section, Ident, Value);
}

} // namespace tess
