#pragma once
// The system icon list: file, folder and drive icons by name or file type, in
// a small (16 px) and a large (32 px) image list that share their indices.
//
// A name's type comes from its extension through the shared MIME database
// (globs2, case-folded), a folder is "inode/directory". The type names its
// icons as the icon-theme rules do (the database's own icon, else the type
// with "/" as "-"; then its generic icon, else "<media>-x-generic"); the icon
// is the first of those names found as a PNG of the list's size in the
// Adwaita theme, then in hicolor; a drawn page or folder is the last fall-back.
// PNG files decode through the GDI+ decoder the image library installs.
//
// Indices are made once per process and per extension, so later look-ups of
// the same extension cost one table search. Thread-safe. Nothing raises.

#include "platform/sys/wintypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;

constexpr UINT SHGFI_LARGEICON = 0x0, SHGFI_SMALLICON = 0x1, SHGFI_OPENICON = 0x2, SHGFI_USEFILEATTRIBUTES = 0x10,
               SHGFI_ICON = 0x100, SHGFI_DISPLAYNAME = 0x200, SHGFI_TYPENAME = 0x400, SHGFI_ATTRIBUTES = 0x800,
               SHGFI_SYSICONINDEX = 0x4000;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1, FILE_ATTRIBUTE_DIRECTORY = 0x10, FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr UINT ILD_NORMAL = 0x0, ILD_TRANSPARENT = 0x1;

struct SHFILEINFO {
    HICON hIcon = nullptr;
    int iIcon = 0;
    DWORD dwAttributes = 0;
    char szDisplayName[260] = {};
    char szTypeName[80] = {};
};

// With SHGFI_SYSICONINDEX: fills iIcon and returns the system image list
// (small with SHGFI_SMALLICON) as a number; an empty path gives the list only.
// With SHGFI_USEFILEATTRIBUTES the disk is not read: FileAttributes says
// whether Path is a folder. SHGFI_TYPENAME gives the MIME type's name and
// SHGFI_DISPLAYNAME the name's last part. 0 when nothing was asked or found.
uintptr_t SHGetFileInfo(const char* Path, DWORD FileAttributes, SHFILEINFO* Info, UINT InfoSize, UINT Flags);

BOOL ImageList_GetIconSize(HIMAGELIST List, int* CX, int* CY);
int ImageList_GetImageCount(HIMAGELIST List);
// Blends the icon over the DC (ILD_TRANSPARENT), or over white (ILD_NORMAL).
BOOL ImageList_Draw(HIMAGELIST List, int Index, HDC dc, int X, int Y, UINT Style);
// The icon as straight (not premultiplied) top-down ARGB; false for a bad index.
bool ImageList_GetPixels(HIMAGELIST List, int Index, std::vector<uint32_t>& Pixels, int& Width, int& Height);

// The icon of the first of Names the themes have (drive and place icons:
// "drive-harddisk", "folder-remote"); a drawn folder when none is found.
int SysIconIndexOfNames(const std::vector<std::string>& Names);

// The MIME type of a name by its extension; a folder when IsFolder.
// "application/octet-stream" when the database has no pattern for it.
std::string SysIconMimeType(const std::string& FileName, bool IsFolder);
// The icon names a type is looked up under, best first.
std::vector<std::string> SysIconNames(const std::string& MimeType);
// The icon name an index was made for, and the file it was read from ("" for a drawn icon).
std::string SysIconName(int Index);
std::string SysIconFile(HIMAGELIST List, int Index);

} // namespace tess
