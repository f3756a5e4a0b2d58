#include "platform/sys/inifiles.h"

#include "platform/sys/exception.h"
#include "platform/sys/initext.h"
#include "platform/sys/lists.h"
#include "platform/sys/sysutils.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace {

// BeginUpdate now and EndUpdate however the filling ends.
class TUpdateBracket {
public:
    explicit TUpdateBracket(TStrings* Strings) : FStrings(Strings) { FStrings->BeginUpdate(); }
    ~TUpdateBracket() { FStrings->EndUpdate(); }
    TUpdateBracket(const TUpdateBracket&) = delete;
    TUpdateBracket& operator=(const TUpdateBracket&) = delete;

private:
    TStrings* FStrings; // not owned
};

} // namespace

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
    TUpdateBracket bracket(Strings);
    Strings->Clear();
    for (int i = 0; i < keys.GetCount(); ++i) Strings->Add(keys.Get(i) + "=" + ReadString(Section, keys.Get(i), ""));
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

// ---- Reading and writing the file

namespace {

// Reads and parses the file; a missing file is empty. Returns 0, or the errno of
// a file that exists but cannot be read.
int LoadIni(const std::string& name, TIniText& ini) {
    int fd;
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == ENOENT ? 0 : errno;
    struct stat st;
    int err = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (err) {
        ::close(fd);
        return err;
    }
    std::string& bytes = ini.Bytes;
    if (st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    if (err) return err;
    ini.Exists = true;
    ini.Parse();
    return 0;
}

[[noreturn]] void WriteError(const std::string& name, int err) {
    throw EIniFileWriteError("Unable to write to " + name, err);
}

// 0 when the user may change the file, else why not. The folder would let a rename
// replace even a read-only file, so the file's own permission is asked; root passes
// every access test, so for root a file without any write bit counts as read-only.
int WriteRefusal(const std::string& path, const struct stat& st) {
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    if (::geteuid() == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
    return 0;
}

// 0 when all bytes went out, else the errno.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

// A new file beside the target; closed, and removed unless it was renamed, when
// the object goes.
class TSiblingFile {
public:
    explicit TSiblingFile(const std::string& target) {
        static std::atomic<unsigned> counter{0};
        std::string dir = ExtractFilePath(target);
        std::string base = ExtractFileName(target);
        for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
            FName = dir + "." + base + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
            FFd = ::open(FName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (FFd < 0 && errno != EEXIST) break;
        }
        FCreated = FFd >= 0;
    }
    ~TSiblingFile() {
        if (FFd >= 0) ::close(FFd);
        if (FCreated && !FRenamed) ::unlink(FName.c_str());
    }
    TSiblingFile(const TSiblingFile&) = delete;
    TSiblingFile& operator=(const TSiblingFile&) = delete;

    int Fd() const { return FFd; }
    // Closes and renames over the target; 0 or the errno.
    int CloseAndRename(const std::string& target) {
        int fd = FFd;
        FFd = -1;
        if (::close(fd) != 0) return errno;
        if (::rename(FName.c_str(), target.c_str()) != 0) return errno;
        FRenamed = true;
        return 0;
    }

private:
    std::string FName;
    int FFd = -1;
    bool FCreated = false;
    bool FRenamed = false;
};

// Writes the text to a new file beside the target and renames it over the target.
void SaveIni(const std::string& name, const TIniText& ini) {
    std::string target = name;
    // Through a symbolic link, replace the file it names, not the link.
    std::unique_ptr<char, void (*)(void*)> real(::realpath(name.c_str(), nullptr), std::free);
    if (real) target = real.get();
    struct stat old;
    bool hadOld = ::stat(target.c_str(), &old) == 0;
    if (hadOld)
        if (int refusal = WriteRefusal(target, old)) WriteError(name, refusal);
    TSiblingFile tmp(target);
    if (tmp.Fd() < 0) WriteError(name, errno);
    int err = hadOld && ::fchmod(tmp.Fd(), old.st_mode & 07777) != 0 ? errno : 0;
    if (!err) ini.Render([&](std::string_view piece) { return (err = WriteAll(tmp.Fd(), piece)) == 0; });
    if (!err && ::fsync(tmp.Fd()) != 0) err = errno;
    if (!err) err = tmp.CloseAndRename(target);
    if (err) WriteError(name, err);
}

// Loads for a change; a file that exists but cannot be read must not be replaced.
void LoadForWrite(const std::string& name, TIniText& ini) {
    if (int err = LoadIni(name, ini)) WriteError(name, err);
}

bool IsBareName(const std::string& name) { return !name.empty() && name[0] != '/'; }

std::string IniPath(const std::string& name) { return IsBareName(name) ? IniConfigFolder() + "/" + name : name; }

} // namespace

std::string IniConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // XDG base directories ignore a relative XDG_CONFIG_HOME.
    std::string base = xdg && *xdg == '/' ? std::string(xdg) : std::string(home && *home ? home : "") + "/.config";
    return ExcludeTrailingPathDelimiter(base) + "/tessarine";
}

// ---- TIniFile

TIniFile::TIniFile(const std::string& FileName)
    : TCustomIniFile(IniPath(FileName)), FInConfigFolder(IsBareName(FileName)) {}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) {
    TIniText ini;
    if (LoadIni(GetFileName(), ini) != 0) return Default;
    return ini.Read(Section, Ident, Default);
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
    if (FInConfigFolder) ForceDirectories(ExtractFileDir(GetFileName()));
    TIniText ini;
    LoadForWrite(GetFileName(), ini);
    ini.Write(Section, Ident, Value);
    SaveIni(GetFileName(), ini);
}

void TIniFile::ReadSection(const std::string& Section, TStrings* Strings) {
    TUpdateBracket bracket(Strings);
    Strings->Clear();
    TIniText ini;
    if (LoadIni(GetFileName(), ini) == 0) ini.KeyNames(Section, Strings);
}

void TIniFile::ReadSections(TStrings* Strings) {
    TUpdateBracket bracket(Strings);
    Strings->Clear();
    TIniText ini;
    if (LoadIni(GetFileName(), ini) == 0) ini.SectionNames(Strings);
}

void TIniFile::EraseSection(const std::string& Section) {
    TIniText ini;
    LoadForWrite(GetFileName(), ini);
    if (ini.Exists && ini.EraseSection(Section)) SaveIni(GetFileName(), ini);
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
    TIniText ini;
    LoadForWrite(GetFileName(), ini);
    if (ini.Exists && ini.DeleteKey(Section, Ident)) SaveIni(GetFileName(), ini);
}

// ---- TMemIniFile

TMemIniFile::TMemIniFile(const std::string& FileName)
    : TCustomIniFile(IniPath(FileName)), FInConfigFolder(IsBareName(FileName)), FText(std::make_unique<TIniText>()) {
    FLoadError = LoadIni(GetFileName(), *FText);
    if (FLoadError) FText = std::make_unique<TIniText>(); // reads give their defaults
}

TMemIniFile::~TMemIniFile() = default;

std::string TMemIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) {
    return FText->Read(Section, Ident, Default);
}

void TMemIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
    FText->Write(Section, Ident, Value);
}

void TMemIniFile::ReadSection(const std::string& Section, TStrings* Strings) {
    TUpdateBracket bracket(Strings);
    Strings->Clear();
    FText->KeyNames(Section, Strings);
}

void TMemIniFile::ReadSections(TStrings* Strings) {
    TUpdateBracket bracket(Strings);
    Strings->Clear();
    FText->SectionNames(Strings);
}

void TMemIniFile::EraseSection(const std::string& Section) { FText->EraseSection(Section); }

void TMemIniFile::DeleteKey(const std::string& Section, const std::string& Ident) { FText->DeleteKey(Section, Ident); }

void TMemIniFile::UpdateFile() {
    if (FLoadError) WriteError(GetFileName(), FLoadError);
    if (FInConfigFolder) ForceDirectories(ExtractFileDir(GetFileName()));
    SaveIni(GetFileName(), *FText);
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
        if (c == '\\' || c == '/') flush();
        else part += c;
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
