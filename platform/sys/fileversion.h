#pragma once
// File version resources. Linux files carry none, so the only module with
// version information is the common controls library ("COMCTL32.DLL", any
// case, with or without a folder), whose fixed record answers the version the
// system reports (major 6). Every other name has no version information: its
// size is 0 and the reads fail, as for a file without a version resource.

#include "platform/sys/wintypes.h"

#include <string>

namespace tess {

struct VS_FIXEDFILEINFO {
    DWORD dwSignature = 0; // 0xFEEF04BD
    DWORD dwStrucVersion = 0;
    DWORD dwFileVersionMS = 0; // major in the upper 16 bits, minor in the lower
    DWORD dwFileVersionLS = 0;
    DWORD dwProductVersionMS = 0;
    DWORD dwProductVersionLS = 0;
    DWORD dwFileFlagsMask = 0;
    DWORD dwFileFlags = 0;
    DWORD dwFileOS = 0;
    DWORD dwFileType = 0;
    DWORD dwFileSubtype = 0;
    DWORD dwFileDateMS = 0;
    DWORD dwFileDateLS = 0;
};
constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;

// Bytes of the file's version block; 0 when it has none. Handle is set to 0.
DWORD GetFileVersionInfoSizeA(const std::string& FileName, DWORD* Handle);
// Copies the version block into Data (Len bytes); false without one or when Len is short.
BOOL GetFileVersionInfoA(const std::string& FileName, DWORD Handle, DWORD Len, void* Data);
// "\" points Buffer at the block's fixed record; other sub-blocks are absent.
BOOL VerQueryValueA(const void* Block, const std::string& SubBlock, void** Buffer, UINT* Len);

} // namespace tess
