#pragma once
// Version and visual-style probes. The system answers as version 6.1 (so
// every "XP or later" test holds), with common controls version 6 and no
// active visual style: the theme entry points are bound once per process and
// are all null, which callers read as "no theme".

#include "platform/sys/wintypes.h"

#include <cstdint>
#include <string>

namespace tess {

constexpr DWORD kSystemMajorVersion = 6, kSystemMinorVersion = 1, kSystemBuildNumber = 7601;
constexpr DWORD kCommonControlsMajorVersion = 6;

struct OSVERSIONINFO {
    DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFO);
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    char szCSDVersion[128] = {};
};
static_assert(sizeof(OSVERSIONINFO) == 148);
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// False when the record's size field is not set to its size.
BOOL GetVersionEx(OSVERSIONINFO* Info);
// Major version in the low byte, minor in the next, build in the high word.
DWORD GetVersion();
// The major version of a system module's version resource: the common
// controls ("COMCTL32.DLL", any case) give 6; any other name 0.
int GetModuleMajorVersion(const std::string& ModuleName);

// The visual-style entry points; null members mean the function is missing.
using HTHEME = void*;
struct TThemeBinding {
    BOOL (*IsThemeActive)() = nullptr;
    long (*GetCurrentThemeName)(wchar_t* ThemeFile, int MaxFile, wchar_t* Color, int MaxColor, wchar_t* Size,
                                int MaxSize) = nullptr;
    HTHEME (*OpenThemeData)(HWND Window, const wchar_t* ClassList) = nullptr;
    long (*DrawThemeBackground)(HTHEME Theme, HDC dc, int Part, int State, const RECT* Rect,
                                const RECT* Clip) = nullptr;
    long (*CloseThemeData)(HTHEME Theme) = nullptr;
};
// Bound on first use and kept for the life of the process.
const TThemeBinding& ThemeBinding();
// Puts Binding in place of the empty one until it is called again with null
// (tests stand in a visual-style library this way; Binding is not owned).
void SetThemeBinding(const TThemeBinding* Binding);
// True only when the binding has IsThemeActive and it answers true.
bool ThemeActive();

} // namespace tess
