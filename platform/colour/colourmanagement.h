#pragma once
// Colour management: colour profiles opened from memory or by file name, transforms
// across a chain of profiles and translation of 16-bit colour records. Backed by
// lcms2; the system's sRGB profile is lcms2's built-in sRGB.

#include "platform/sys/wintypes.h"

namespace tess {

struct HPROFILE__;
struct HTRANSFORM__;
using HPROFILE = HPROFILE__*;
using HTRANSFORM = HTRANSFORM__*;

// Where a profile comes from.
inline constexpr DWORD PROFILE_FILENAME = 1;
inline constexpr DWORD PROFILE_MEMBUFFER = 2;

struct PROFILE {
    DWORD dwType;
    const void* pProfileData; // the bytes, or a zero-terminated file name
    DWORD cbDataSize;
};

inline constexpr DWORD PROFILE_READ = 1;
inline constexpr DWORD CMS_FILE_SHARE_READ = 1;
inline constexpr DWORD CMS_OPEN_EXISTING = 3;

inline constexpr DWORD INTENT_PERCEPTUAL = 0;
inline constexpr DWORD INTENT_RELATIVE_COLORIMETRIC = 1;
inline constexpr DWORD INTENT_SATURATION = 2;
inline constexpr DWORD INTENT_ABSOLUTE_COLORIMETRIC = 3;

inline constexpr DWORD BEST_MODE = 0x0003;
inline constexpr DWORD USE_RELATIVE_COLORIMETRIC = 0x20000;
inline constexpr DWORD INDEX_DONT_CARE = 0;

// The name by which the system's sRGB profile is opened.
inline constexpr char CMSSystemSRGBName[] = "sRGB Color Space Profile.icm";

enum COLORTYPE : DWORD {
    COLOR_GRAY = 1,
    COLOR_RGB = 2,
    COLOR_XYZ = 3,
    COLOR_Yxy = 4,
    COLOR_Lab = 5,
    COLOR_3_CHANNEL = 6,
    COLOR_CMYK = 7,
};

// One colour: up to four 16-bit channels. Lab uses the ICC 16-bit encoding (L 0..0xFFFF
// for 0..100, a and b 0x8080 for 0).
union COLOR {
    struct {
        WORD gray;
    } gray;
    struct {
        WORD red, green, blue;
    } rgb;
    struct {
        WORD L, a, b;
    } Lab;
    struct {
        WORD ch1, ch2, ch3;
    } gen3ch;
    struct {
        WORD cyan, magenta, yellow, black;
    } cmyk;
    WORD channels[4];
};
static_assert(sizeof(COLOR) == 8);

// False when colour management is not available; every other call then fails.
bool CMSAvailable();
// Test seam: behave as if colour management were missing.
void CMSSimulateMissing(bool Missing);

HPROFILE OpenColorProfileA(const PROFILE* Profile, DWORD DesiredAccess, DWORD ShareMode, DWORD CreationMode);
BOOL CloseColorProfile(HPROFILE Profile);
HTRANSFORM CreateMultiProfileTransform(const HPROFILE* Profiles, DWORD NProfiles, const DWORD* Intents, DWORD NIntents,
                                       DWORD Flags, DWORD IndexPreferredCMM);
BOOL DeleteColorTransform(HTRANSFORM Transform);
BOOL TranslateColors(HTRANSFORM Transform, const COLOR* Input, DWORD Count, COLORTYPE InputType, COLOR* Output,
                     COLORTYPE OutputType);

} // namespace tess
