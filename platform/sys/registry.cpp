#include "platform/sys/registry.h"

#include "platform/sys/exception.h"
#include "platform/sys/lists.h"
#include "platform/sys/sysutils.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace tess {

namespace {
std::mutex& LookupMutex() {
    static std::mutex m;
    return m;
}

TRegistryProgramLookup& LookupSlot() {
    static TRegistryProgramLookup f;
    return f;
}

std::string HtmlProgram() {
    TRegistryProgramLookup f;
    {
        std::lock_guard<std::mutex> lock(LookupMutex());
        f = LookupSlot();
    }
    return f ? f("text/html") : FindProgramOnPath("xdg-open");
}

struct KeyInfo {
    std::vector<std::string> SubKeys;
    std::vector<std::pair<std::string, std::string>> Values; // string values by name
};

// Splits a key path at "\" into its lower-cased, non-empty parts joined by "\".
std::string Normalise(const std::string& path) {
    std::string out, part;
    auto flush = [&] {
        if (part.empty()) return;
        if (!out.empty()) out += '\\';
        out += AnsiLowerCase(part);
        part.clear();
    };
    for (char c : path) {
        if (c == '\\') flush();
        else part += c;
    }
    flush();
    return out;
}

// The keys the program reads. Anything not listed here does not exist.
bool Lookup(HKEY root, const std::string& path, KeyInfo& info) {
    if (root < HKEY_CLASSES_ROOT || root > HKEY_USERS) return false;
    if (path.empty()) {
        if (root == HKEY_CLASSES_ROOT && !HtmlProgram().empty()) info.SubKeys = {".htm", ".html", "htmlfile"};
        return true;
    }
    if (root != HKEY_CLASSES_ROOT) return false;
    std::string program = HtmlProgram();
    if (program.empty()) return false;
    if (path == ".html" || path == ".htm") {
        info.Values = {{"", "htmlfile"}, {"Content Type", "text/html"}};
        return true;
    }
    if (path == "htmlfile") {
        info.SubKeys = {"shell"};
        info.Values = {{"", "HTML Document"}};
        return true;
    }
    if (path == "htmlfile\\shell") {
        info.SubKeys = {"open"};
        return true;
    }
    if (path == "htmlfile\\shell\\open") {
        info.SubKeys = {"command"};
        return true;
    }
    if (path == "htmlfile\\shell\\open\\command") {
        info.Values = {{"", "\"" + program + "\" \"%1\""}};
        return true;
    }
    return false;
}

const std::string* FindValue(const KeyInfo& info, const std::string& name) {
    for (const auto& v : info.Values)
        if (AnsiSameText(v.first, name)) return &v.second;
    return nullptr;
}

[[noreturn]] void GetDataFailed(const std::string& name) {
    throw ERegistryException("Failed to get data for '" + name + "'");
}
[[noreturn]] void SetDataFailed(const std::string& name) {
    throw ERegistryException("Failed to set data for '" + name + "'");
}
} // namespace

void SetRegistryProgramLookup(TRegistryProgramLookup Lookup) {
    std::lock_guard<std::mutex> lock(LookupMutex());
    LookupSlot() = std::move(Lookup);
}

std::string TRegistry::Resolve(const std::string& Key) const {
    bool relative = Key.empty() || Key[0] != '\\';
    if (relative && FOpen) return Normalise(FCurrentPath + "\\" + Key);
    return Normalise(Key);
}

bool TRegistry::OpenKey(const std::string& Key, bool) {
    std::string path = Resolve(Key);
    KeyInfo info;
    if (!Lookup(RootKey, path, info)) return false;
    CloseKey();
    FCurrentPath = path;
    FOpen = true;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& Key) { return OpenKey(Key, false); }

void TRegistry::CloseKey() {
    FOpen = false;
    FCurrentPath.clear();
}

bool TRegistry::KeyExists(const std::string& Key) const {
    KeyInfo info;
    return Lookup(RootKey, Resolve(Key), info);
}

bool TRegistry::HasSubKeys() const {
    KeyInfo info;
    return FOpen && Lookup(RootKey, FCurrentPath, info) && !info.SubKeys.empty();
}

void TRegistry::GetKeyNames(TStrings* Strings) const {
    Strings->Clear();
    KeyInfo info;
    if (FOpen && Lookup(RootKey, FCurrentPath, info))
        for (const auto& k : info.SubKeys) Strings->Add(k);
}

void TRegistry::GetValueNames(TStrings* Strings) const {
    Strings->Clear();
    KeyInfo info;
    if (FOpen && Lookup(RootKey, FCurrentPath, info))
        for (const auto& v : info.Values) Strings->Add(v.first);
}

bool TRegistry::ValueExists(const std::string& Name) const {
    KeyInfo info;
    return FOpen && Lookup(RootKey, FCurrentPath, info) && FindValue(info, Name) != nullptr;
}

TRegDataType TRegistry::GetDataType(const std::string& Name) const {
    return ValueExists(Name) ? TRegDataType::rdString : TRegDataType::rdUnknown;
}

std::string TRegistry::ReadString(const std::string& Name) const {
    KeyInfo info;
    if (!FOpen || !Lookup(RootKey, FCurrentPath, info)) return {};
    const std::string* v = FindValue(info, Name);
    return v ? *v : std::string();
}

// Only string values exist here, so every integer and binary read fails.
int32_t TRegistry::ReadInteger(const std::string& Name) const { GetDataFailed(Name); }

bool TRegistry::ReadBool(const std::string& Name) const { return ReadInteger(Name) != 0; }

int TRegistry::ReadBinaryData(const std::string& Name, void*, int) const { GetDataFailed(Name); }

void TRegistry::WriteString(const std::string& Name, const std::string&) { SetDataFailed(Name); }

void TRegistry::WriteInteger(const std::string& Name, int32_t) { SetDataFailed(Name); }

bool TRegistry::DeleteKey(const std::string&) { return false; }

bool TRegistry::DeleteValue(const std::string&) { return false; }

} // namespace tess
