#pragma once
// A read-only stand-in for the system registry. It answers the few keys the
// program reads: which program opens ".html" files (under HKEY_CLASSES_ROOT, as
// ".html" -> "htmlfile" -> "htmlfile\shell\open\command"), from a look-up the shell
// layer installs. Every other key does not exist; writes fail.

#include "platform/sys/object.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tess {

class TStrings;

using HKEY = uint32_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;

// Returns the full path of the program that opens documents of a MIME type
// ("text/html"), or "" when none is known.
using TRegistryProgramLookup = std::function<std::string(const std::string& MimeType)>;
// Installs the look-up (thread-safe); an empty function restores the default,
// which answers "xdg-open" from the PATH.
void SetRegistryProgramLookup(TRegistryProgramLookup Lookup);

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class TRegistry : public TObject {
public:
    TRegistry() = default;
    ~TRegistry() override { CloseKey(); }

    HKEY RootKey = HKEY_CURRENT_USER;

    // Key paths use "\"; a leading "\" starts at RootKey, otherwise at the open key.
    // Names compare without regard to case. CanCreate cannot create: the store is read-only.
    bool OpenKey(const std::string& Key, bool CanCreate);
    bool OpenKeyReadOnly(const std::string& Key);
    void CloseKey();
    bool KeyExists(const std::string& Key) const;
    bool HasSubKeys() const;
    void GetKeyNames(TStrings* Strings) const;
    void GetValueNames(TStrings* Strings) const;
    bool ValueExists(const std::string& Name) const;
    TRegDataType GetDataType(const std::string& Name) const;
    // The key's default value has the name "".
    std::string ReadString(const std::string& Name) const; // "" when absent
    // Raise ERegistryException "Failed to get data for '%s'" when absent or of another type.
    int32_t ReadInteger(const std::string& Name) const;
    bool ReadBool(const std::string& Name) const;
    int ReadBinaryData(const std::string& Name, void* Buffer, int BufSize) const;
    // Raise ERegistryException "Failed to set data for '%s'".
    void WriteString(const std::string& Name, const std::string& Value);
    void WriteInteger(const std::string& Name, int32_t Value);
    bool DeleteKey(const std::string& Key);
    bool DeleteValue(const std::string& Name);

    const std::string& GetCurrentPath() const { return FCurrentPath; }
    bool IsOpen() const { return FOpen; }

private:
    std::string Resolve(const std::string& Key) const;
    std::string FCurrentPath;
    bool FOpen = false;
};

} // namespace tess
