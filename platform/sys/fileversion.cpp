#include "platform/sys/fileversion.h"

#include "platform/sys/sysutils.h"
#include "platform/sys/sysversion.h"

#include <cstring>

namespace tess {
namespace {

constexpr DWORD kBlockSize = sizeof(VS_FIXEDFILEINFO);

bool IsCommonControls(const std::string& FileName) { return UpperCase(ExtractFileName(FileName)) == "COMCTL32.DLL"; }

} // namespace

DWORD GetFileVersionInfoSizeA(const std::string& FileName, DWORD* Handle) {
    if (Handle != nullptr) *Handle = 0;
    return IsCommonControls(FileName) ? kBlockSize : 0;
}

BOOL GetFileVersionInfoA(const std::string& FileName, DWORD, DWORD Len, void* Data) {
    if (!IsCommonControls(FileName) || Data == nullptr || Len < kBlockSize) return false;
    VS_FIXEDFILEINFO info;
    info.dwSignature = VS_FFI_SIGNATURE;
    info.dwStrucVersion = 0x00010000;
    info.dwFileVersionMS = kCommonControlsMajorVersion << 16 | 10; // 6.10
    info.dwProductVersionMS = info.dwFileVersionMS;
    std::memcpy(Data, &info, kBlockSize);
    return true;
}

BOOL VerQueryValueA(const void* Block, const std::string& SubBlock, void** Buffer, UINT* Len) {
    if (Block == nullptr || Buffer == nullptr || SubBlock != "\\") return false;
    *Buffer = const_cast<void*>(Block);
    if (Len != nullptr) *Len = kBlockSize;
    return true;
}

} // namespace tess
