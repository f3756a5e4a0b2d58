// The version answers and the (empty) visual-style binding.

#include "platform/sys/sysversion.h"

#include "platform/sys/sysutils.h"

#include <cstring>

namespace tess {

BOOL GetVersionEx(OSVERSIONINFO* Info) {
    if (!Info || Info->dwOSVersionInfoSize != sizeof(OSVERSIONINFO)) return false;
    Info->dwMajorVersion = kSystemMajorVersion;
    Info->dwMinorVersion = kSystemMinorVersion;
    Info->dwBuildNumber = kSystemBuildNumber;
    Info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(Info->szCSDVersion, 0, sizeof(Info->szCSDVersion));
    return true;
}

DWORD GetVersion() { return kSystemMajorVersion | (kSystemMinorVersion << 8) | (kSystemBuildNumber << 16); }

int GetModuleMajorVersion(const std::string& ModuleName) {
    return UpperCase(ModuleName) == "COMCTL32.DLL" ? int(kCommonControlsMajorVersion) : 0;
}

namespace {
const TThemeBinding* StoodIn = nullptr;
}

const TThemeBinding& ThemeBinding() {
    // There is no visual-style library here; the binding stays empty, and
    // being one object for the process, no caller keeps a pointer into an
    // unloaded library.
    static const TThemeBinding binding;
    return StoodIn != nullptr ? *StoodIn : binding;
}

void SetThemeBinding(const TThemeBinding* Binding) { StoodIn = Binding; }

bool ThemeActive() {
    const auto& b = ThemeBinding();
    return b.IsThemeActive && b.IsThemeActive();
}

} // namespace tess
