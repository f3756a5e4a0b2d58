#include "platform/shell/browsefolder.h"

#include <cstdlib>
#include <cstring>

namespace tess {

// One entry and the terminator, as the shell lays item lists out: a 16-bit size,
// then a kind byte ('F' a path, 'V' the virtual computer folder) and the text
// with its NUL; a size of 0 ends the list.
struct ITEMIDLIST {
    uint16_t cb;
    unsigned char abID[1];
};

namespace {

LPITEMIDLIST Make(char Kind, const std::string& Text) {
    size_t entry = 2 + 1 + Text.size() + 1;
    if (entry > 0xFFFF) return nullptr;
    auto* block = static_cast<unsigned char*>(std::calloc(1, entry + 2));
    if (block == nullptr) return nullptr;
    uint16_t cb = uint16_t(entry);
    std::memcpy(block, &cb, 2);
    block[2] = static_cast<unsigned char>(Kind);
    std::memcpy(block + 3, Text.data(), Text.size());
    return reinterpret_cast<LPITEMIDLIST>(block);
}

char KindOf(LPCITEMIDLIST pidl) {
    if (pidl == nullptr) return 0;
    auto* b = reinterpret_cast<const unsigned char*>(pidl);
    uint16_t cb;
    std::memcpy(&cb, b, 2);
    return cb > 3 ? char(b[2]) : 0;
}

class TShellMalloc final : public IMalloc {
public:
    void* Alloc(size_t cb) override { return std::malloc(cb); }
    void Free(void* pv) override { std::free(pv); }
    uint32_t Release() override { return 1; }
};

} // namespace

LPITEMIDLIST ILCreateFromPath(const std::string& Path) { return Path.empty() ? nullptr : Make('F', Path); }

LPITEMIDLIST ILCreateComputer() { return Make('V', "Computer"); }

bool ILIsFileSystem(LPCITEMIDLIST pidl) { return KindOf(pidl) == 'F'; }

std::string ILGetPath(LPCITEMIDLIST pidl) {
    if (!ILIsFileSystem(pidl)) return {};
    return reinterpret_cast<const char*>(reinterpret_cast<const unsigned char*>(pidl) + 3);
}

bool SHGetPathFromIDListA(LPCITEMIDLIST pidl, char* pszPath) {
    if (pszPath == nullptr) return false;
    pszPath[0] = 0;
    std::string p = ILGetPath(pidl);
    if (p.empty() || p.size() >= size_t(MAX_PATH)) return false;
    std::memcpy(pszPath, p.c_str(), p.size() + 1);
    return true;
}

void ILFree(LPITEMIDLIST pidl) { std::free(pidl); }

void CoTaskMemFree(void* pv) { std::free(pv); }

HRESULT SHGetMalloc(IMalloc** ppMalloc) {
    static TShellMalloc shellMalloc;
    if (ppMalloc != nullptr) *ppMalloc = &shellMalloc;
    return S_OK;
}

} // namespace tess
