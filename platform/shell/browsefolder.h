#pragma once
// The shell's folder browser: a modal dialog that picks a folder and answers an
// item list, with a callback that is told when the dialog is up and when the
// selection moves, and that may move the selection and the dialog itself.

#include "platform/sys/wintypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tess {

inline constexpr int MAX_PATH = 260;

// An item list: a block from the shell's allocator naming one folder, either a
// file-system path or a virtual folder that has none. Free it with
// CoTaskMemFree (or the shell's IMalloc).
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = LPITEMIDLIST;

// Flags of BROWSEINFO::ulFlags.
enum : UINT {
    BIF_RETURNONLYFSDIRS = 0x0001, // OK only on a folder of the file system
    BIF_DONTGOBELOWDOMAIN = 0x0002,
    BIF_STATUSTEXT = 0x0004,
    BIF_RETURNFSANCESTORS = 0x0008,
    BIF_EDITBOX = 0x0010,
    BIF_VALIDATE = 0x0020,
    BIF_NEWDIALOGSTYLE = 0x0040, // resizable, with a new-folder button
    BIF_USENEWUI = 0x0050,
    BIF_NONEWFOLDERBUTTON = 0x0200,
};

// Messages to the callback (uMsg), and from it to the dialog (SendMessage).
enum : UINT {
    BFFM_INITIALIZED = 1, // the dialog is up; lParam 0
    BFFM_SELCHANGED = 2,  // lParam: the item list of the new selection
    BFFM_VALIDATEFAILED = 3,
    BFFM_SETSTATUSTEXTA = 0x0400 + 100, // lParam: text
    BFFM_ENABLEOK = 0x0400 + 101,       // lParam: non-zero enables OK
    BFFM_SETSELECTIONA = 0x0400 + 102,  // wParam TRUE: lParam a path; FALSE: an item list
    BFFM_SETOKTEXT = 0x0400 + 105,      // lParam: the OK button's caption
};
inline constexpr UINT BFFM_SETSTATUSTEXT = BFFM_SETSTATUSTEXTA;
inline constexpr UINT BFFM_SETSELECTION = BFFM_SETSELECTIONA;

using BFFCALLBACK = int (*)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

struct BROWSEINFOA {
    HWND hwndOwner = nullptr;
    LPCITEMIDLIST pidlRoot = nullptr; // the top folder offered; null: the whole system
    char* pszDisplayName = nullptr;   // MAX_PATH bytes; gets the chosen folder's name
    const char* lpszTitle = nullptr;  // shown above the folders
    UINT ulFlags = 0;
    BFFCALLBACK lpfn = nullptr;
    LPARAM lParam = 0; // handed to the callback as lpData
    int iImage = 0;
};
using BROWSEINFO = BROWSEINFOA;

// Runs the dialog; the chosen folder's item list, or null on Cancel.
LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* lpbi);
inline LPITEMIDLIST SHBrowseForFolder(BROWSEINFOA* lpbi) { return SHBrowseForFolderA(lpbi); }

// Writes the folder's path (MAX_PATH bytes at most) into pszPath; false, with an
// empty string, for a virtual folder or a path too long for the buffer.
bool SHGetPathFromIDListA(LPCITEMIDLIST pidl, char* pszPath);
inline bool SHGetPathFromIDList(LPCITEMIDLIST pidl, char* pszPath) { return SHGetPathFromIDListA(pidl, pszPath); }

// An item list for a path (for a root or a selection); null for an empty path.
LPITEMIDLIST ILCreateFromPath(const std::string& Path);
// The item list of the virtual folder above the file system ("Computer").
LPITEMIDLIST ILCreateComputer();
// True when the item list names a folder of the file system.
bool ILIsFileSystem(LPCITEMIDLIST pidl);
// The folder's path, or "" for a virtual folder.
std::string ILGetPath(LPCITEMIDLIST pidl);
void ILFree(LPITEMIDLIST pidl);
void CoTaskMemFree(void* pv);

// The shell's allocator, as the callers free item lists with it.
class IMalloc {
public:
    virtual void* Alloc(size_t cb) = 0;
    virtual void Free(void* pv) = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IMalloc() = default;
};
HRESULT SHGetMalloc(IMalloc** ppMalloc);

} // namespace tess
