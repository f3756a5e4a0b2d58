// The clipboard's store inside the process. The display back end takes over the
// system side (ownership of the selection, fetching another program's data).

#include "platform/window/clipboard.h"

#include "platform/window/window.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace tess {

namespace {

struct TClipboardState {
    std::mutex Lock;
    std::map<UINT, HGLOBAL> Data;
    std::vector<std::string> Names; // private formats from 0xC000 upward
    bool Open = false;
    uint64_t OpenThread = 0;
    HWND OpenWindow = nullptr;
    HWND Owner = nullptr;
};

TClipboardState& State() {
    static TClipboardState* s = new TClipboardState; // lives to the end of the process
    return *s;
}

constexpr UINT FirstPrivate = 0xC000;

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool HeldByCaller(TClipboardState& s) { return s.Open && s.OpenThread == GetCurrentThreadIdForWindows(); }

void FreeAll(TClipboardState& s) {
    for (auto& [format, block] : s.Data) GlobalFree(block);
    s.Data.clear();
}

} // namespace

UINT RegisterClipboardFormat(const std::string& Name) {
    if (Name.empty()) return 0;
    TClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    std::string key = Lower(Name);
    for (size_t i = 0; i < s.Names.size(); ++i)
        if (Lower(s.Names[i]) == key) return FirstPrivate + UINT(i);
    s.Names.push_back(Name);
    return FirstPrivate + UINT(s.Names.size() - 1);
}

std::string GetClipboardFormatName(UINT Format) {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    if (Format < FirstPrivate || Format - FirstPrivate >= s.Names.size()) return {};
    return s.Names[Format - FirstPrivate];
}

bool OpenClipboard(HWND Owner) {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    if (s.Open) return false;
    s.Open = true;
    s.OpenThread = GetCurrentThreadIdForWindows();
    s.OpenWindow = Owner;
    return true;
}

bool CloseClipboard() {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    if (!HeldByCaller(s)) return false;
    s.Open = false;
    s.OpenWindow = nullptr;
    return true;
}

bool EmptyClipboard() {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    if (!HeldByCaller(s)) return false;
    FreeAll(s);
    s.Owner = s.OpenWindow;
    return true;
}

HGLOBAL SetClipboardData(UINT Format, HGLOBAL Data) {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    if (!HeldByCaller(s) || Format == 0 || Data == nullptr) return nullptr;
    auto it = s.Data.find(Format);
    if (it != s.Data.end() && it->second != Data) GlobalFree(it->second);
    s.Data[Format] = Data;
    return Data;
}

HGLOBAL GetClipboardData(UINT Format) {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    if (!HeldByCaller(s)) return nullptr;
    auto it = s.Data.find(Format);
    return it == s.Data.end() ? nullptr : it->second;
}

bool IsClipboardFormatAvailable(UINT Format) {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    return s.Data.count(Format) != 0;
}

HWND GetClipboardOwner() {
    TClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    return s.Owner;
}

bool SetClipboardText(const std::string& Text) {
    std::string crlf;
    crlf.reserve(Text.size() + 16);
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\n' && (i == 0 || Text[i - 1] != '\r')) crlf += '\r';
        crlf += Text[i];
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, crlf.size() + 1);
    if (block == nullptr) return false;
    auto* p = static_cast<char*>(GlobalLock(block));
    std::memcpy(p, crlf.c_str(), crlf.size() + 1);
    GlobalUnlock(block);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(block);
        return false;
    }
    bool ok = EmptyClipboard() && SetClipboardData(CF_TEXT, block) != nullptr;
    if (!ok) GlobalFree(block);
    CloseClipboard();
    return ok;
}

bool GetClipboardText(std::string& Text) {
    if (!OpenClipboard(nullptr)) return false;
    HGLOBAL block = GetClipboardData(CF_TEXT);
    bool ok = block != nullptr;
    if (ok) {
        const char* p = static_cast<const char*>(GlobalLock(block));
        size_t n = GlobalSize(block);
        Text.assign(p, strnlen(p, n));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return ok;
}

} // namespace tess
