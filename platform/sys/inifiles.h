#pragma once
// Ini files as the class library reads and writes them: sections and keys compare
// without regard to case, values are trimmed and lose one pair of surrounding
// quotes, and a missing file or key gives the caller's default. A save goes
// through a temporary file renamed over the old one, so a crash or a full disk
// leaves the old file or the new one, never half of one. A file that exists but
// cannot be read, or that the user may not write, is never replaced: the save
// raises EIniFileWriteError and the file stays as it was. Comments, blank lines,
// unknown keys, their order and CR LF line ends are kept.
//
// TIniFile reads the file at every call and writes it at every change; TMemIniFile
// reads it once and writes it once, in UpdateFile.

#include "platform/sys/datetime.h"
#include "platform/sys/exception.h"
#include "platform/sys/object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tess {

class TStrings;
struct TIniText;

// "Unable to write to <file>"; ErrorCode is the errno value of the step that
// failed (ENOSPC for a full disk, EACCES for a read-only file).
class EIniFileWriteError : public EIniFileException {
public:
    EIniFileWriteError(std::string message, int errorCode)
        : EIniFileException(std::move(message)), ErrorCode(errorCode) {}
    int ErrorCode;
};

class TCustomIniFile : public TObject {
public:
    explicit TCustomIniFile(std::string FileName) : FFileName(std::move(FileName)) {}
    const std::string& GetFileName() const { return FFileName; }

    virtual std::string ReadString(const std::string& Section, const std::string& Ident,
                                   const std::string& Default) = 0;
    // Raises EIniFileWriteError where the class writes at once and the file cannot be written.
    virtual void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) = 0;
    // Decimal or hexadecimal ("0x", "$"); anything else gives Default.
    virtual int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default);
    virtual void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);
    // True only when the stored number is 1; written as 1 or 0.
    virtual bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
    virtual void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
    // With DecimalSeparator; a value that is not a number gives Default.
    virtual double ReadFloat(const std::string& Section, const std::string& Ident, double Default);
    virtual void WriteFloat(const std::string& Section, const std::string& Ident, double Value);
    // With ShortDateFormat / LongTimeFormat; a value that is not a date gives Default.
    virtual TDateTime ReadDate(const std::string& Section, const std::string& Ident, TDateTime Default);
    virtual void WriteDate(const std::string& Section, const std::string& Ident, TDateTime Value);
    virtual TDateTime ReadDateTime(const std::string& Section, const std::string& Ident, TDateTime Default);
    virtual void WriteDateTime(const std::string& Section, const std::string& Ident, TDateTime Value);
    virtual TDateTime ReadTime(const std::string& Section, const std::string& Ident, TDateTime Default);
    virtual void WriteTime(const std::string& Section, const std::string& Ident, TDateTime Value);

    // The key names of the section, in file order.
    virtual void ReadSection(const std::string& Section, TStrings* Strings) = 0;
    virtual void ReadSections(TStrings* Strings) = 0;
    // "key=value" for every key of the section, values read as ReadString reads them.
    virtual void ReadSectionValues(const std::string& Section, TStrings* Strings);
    virtual void EraseSection(const std::string& Section) = 0;
    virtual void DeleteKey(const std::string& Section, const std::string& Ident) = 0;
    // Writes what is held back; raises EIniFileWriteError when the file cannot be written.
    virtual void UpdateFile() = 0;
    // True when the section holds at least one key.
    bool SectionExists(const std::string& Section);
    virtual bool ValueExists(const std::string& Section, const std::string& Ident);

private:
    std::string FFileName;
};

class TIniFile : public TCustomIniFile {
public:
    // A name that is not an absolute path lives in the program's configuration folder
    // ($XDG_CONFIG_HOME or ~/.config, then "tessarine"), never in the current folder,
    // which the file lists move; writes there create that folder.
    explicit TIniFile(const std::string& FileName);

    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) override;
    // Line breaks in a value become blanks: they would split the file's line.
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
    void ReadSection(const std::string& Section, TStrings* Strings) override;
    void ReadSections(TStrings* Strings) override;
    void EraseSection(const std::string& Section) override;
    void DeleteKey(const std::string& Section, const std::string& Ident) override;
    // Writes are on disk already; nothing is held back.
    void UpdateFile() override {}

private:
    bool FInConfigFolder;
};

// The whole file in memory: read once when the object is made (a missing or
// unreadable file reads as empty), changed in memory, and written in one piece by
// UpdateFile, so a save of many keys costs one read and one write and lands whole
// or not at all. Nothing is written without UpdateFile, not even when the object
// goes. File names are placed as TIniFile places them.
class TMemIniFile : public TCustomIniFile {
public:
    explicit TMemIniFile(const std::string& FileName);
    ~TMemIniFile() override;

    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) override;
    // Line breaks in a value become blanks, as in TIniFile.
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
    void ReadSection(const std::string& Section, TStrings* Strings) override;
    void ReadSections(TStrings* Strings) override;
    void EraseSection(const std::string& Section) override;
    void DeleteKey(const std::string& Section, const std::string& Ident) override;
    // Writes the whole text once; the same text TIniFile would have written for the
    // same changes. Refuses a file that could not be read when the object was made.
    void UpdateFile() override;

private:
    bool FInConfigFolder;
    int FLoadError = 0; // errno of the first read; 0 when read or missing
    std::unique_ptr<TIniText> FText;
};

// The class library's ini view of a registry key under the current user. The
// registry here is read-only, so the key is an ini file of its own in the user's
// configuration folder: $XDG_CONFIG_HOME (or ~/.config) + "/tessarine/registry/" +
// the key's parts in lower case as folders + ".ini". Writes create the folders.
class TRegistryIniFile : public TIniFile {
public:
    explicit TRegistryIniFile(const std::string& Key);
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;

    // The file that stands for Key.
    static std::string FileNameForKey(const std::string& Key);
};

// The program's configuration folder for ini files, without a trailing "/".
std::string IniConfigFolder();

} // namespace tess
