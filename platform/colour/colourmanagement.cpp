#include "platform/colour/colourmanagement.h"

#include "platform/colour/lcmslib.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace tess {

struct HPROFILE__ {
    cmsHPROFILE Profile;
};

struct HTRANSFORM__ {
    std::vector<cmsHPROFILE> Profiles; // a transform keeps its profiles open
    cmsUInt32Number Intent;
    std::mutex Lock;
    std::map<std::pair<DWORD, DWORD>, cmsHTRANSFORM> ByTypes;
};

namespace {

std::atomic<bool> SimulatedMissing{false};

// The 8-byte colour record in lcms2 terms: channels, then unused words as extras.
cmsUInt32Number FormatOf(COLORTYPE Type) {
    auto Words = [](int Space, int Channels) {
        return cmsUInt32Number(COLORSPACE_SH(Space) | CHANNELS_SH(Channels) | BYTES_SH(2) | EXTRA_SH(4 - Channels));
    };
    switch (Type) {
    case COLOR_GRAY: return Words(PT_GRAY, 1);
    case COLOR_RGB: return Words(PT_RGB, 3);
    case COLOR_XYZ: return Words(PT_XYZ, 3);
    case COLOR_Yxy: return Words(PT_Yxy, 3);
    case COLOR_Lab: return Words(PT_Lab, 3);
    case COLOR_3_CHANNEL: return Words(PT_ANY, 3);
    case COLOR_CMYK: return Words(PT_CMYK, 4);
    }
    return 0;
}

// The record type that fits a profile's own colour space, for a trial transform.
COLORTYPE NativeType(cmsHPROFILE P, bool Output) {
    const cmsColorSpaceSignature S = Output ? cmsGetPCS(P) : cmsGetColorSpace(P);
    switch (S) {
    case cmsSigGrayData: return COLOR_GRAY;
    case cmsSigRgbData: return COLOR_RGB;
    case cmsSigCmykData: return COLOR_CMYK;
    case cmsSigLabData: return COLOR_Lab;
    case cmsSigXYZData: return COLOR_XYZ;
    default: return COLOR_3_CHANNEL;
    }
}

cmsHTRANSFORM Create(HTRANSFORM__& T, COLORTYPE In, COLORTYPE Out) {
    const cmsUInt32Number N = cmsUInt32Number(T.Profiles.size());
    return cmsCreateMultiprofileTransform(T.Profiles.data(), N, FormatOf(In), FormatOf(Out), T.Intent,
                                          cmsFLAGS_NOCACHE);
}

} // namespace

bool CMSAvailable() { return !SimulatedMissing.load(); }

void CMSSimulateMissing(bool Missing) { SimulatedMissing = Missing; }

HPROFILE OpenColorProfileA(const PROFILE* Profile, DWORD DesiredAccess, DWORD, DWORD) {
    if (!CMSAvailable() || !Profile || !Profile->pProfileData || !(DesiredAccess & PROFILE_READ)) return nullptr;
    cmsHPROFILE P = nullptr;
    if (Profile->dwType == PROFILE_MEMBUFFER) {
        P = cmsOpenProfileFromMem(Profile->pProfileData, Profile->cbDataSize);
    } else if (Profile->dwType == PROFILE_FILENAME) {
        const auto* Name = static_cast<const char*>(Profile->pProfileData);
        P = std::strcmp(Name, CMSSystemSRGBName) == 0 ? cmsCreate_sRGBProfile() : cmsOpenProfileFromFile(Name, "r");
    }
    return P ? new HPROFILE__{P} : nullptr;
}

BOOL CloseColorProfile(HPROFILE Profile) {
    if (!Profile) return false;
    cmsCloseProfile(Profile->Profile);
    delete Profile;
    return true;
}

HTRANSFORM CreateMultiProfileTransform(const HPROFILE* Profiles, DWORD NProfiles, const DWORD* Intents, DWORD NIntents,
                                       DWORD, DWORD) {
    if (!CMSAvailable() || !Profiles || NProfiles < 1 || NProfiles > 255) return nullptr;
    auto T = new HTRANSFORM__;
    T->Intent = (Intents && NIntents > 0) ? Intents[0] : INTENT_PERCEPTUAL;
    for (DWORD I = 0; I < NProfiles; ++I) {
        if (!Profiles[I]) {
            DeleteColorTransform(T);
            return nullptr;
        }
        // The profile may be closed before the transform goes: keep a copy of our own.
        cmsUInt32Number Size = 0;
        cmsSaveProfileToMem(Profiles[I]->Profile, nullptr, &Size);
        std::vector<uint8_t> Bytes(Size);
        cmsHPROFILE Copy = nullptr;
        if (Size && cmsSaveProfileToMem(Profiles[I]->Profile, Bytes.data(), &Size))
            Copy = cmsOpenProfileFromMem(Bytes.data(), Size);
        if (!Copy) {
            DeleteColorTransform(T);
            return nullptr;
        }
        T->Profiles.push_back(Copy);
    }
    // Profiles that cannot be joined fail here, as the system does. A device link
    // or abstract profile at the end gives its output space in the PCS field.
    const cmsHPROFILE Last = T->Profiles.back();
    const cmsProfileClassSignature LastClass = cmsGetDeviceClass(Last);
    const bool OutFromPCS = LastClass == cmsSigLinkClass || LastClass == cmsSigAbstractClass;
    cmsHTRANSFORM Trial = Create(*T, NativeType(T->Profiles.front(), false), NativeType(Last, OutFromPCS));
    if (!Trial) {
        DeleteColorTransform(T);
        return nullptr;
    }
    cmsDeleteTransform(Trial);
    return T;
}

BOOL DeleteColorTransform(HTRANSFORM Transform) {
    if (!Transform) return false;
    for (auto& [Types, X] : Transform->ByTypes)
        if (X) cmsDeleteTransform(X);
    for (cmsHPROFILE P : Transform->Profiles) cmsCloseProfile(P);
    delete Transform;
    return true;
}

BOOL TranslateColors(HTRANSFORM Transform, const COLOR* Input, DWORD Count, COLORTYPE InputType, COLOR* Output,
                     COLORTYPE OutputType) {
    if (!Transform || !Input || !Output || !FormatOf(InputType) || !FormatOf(OutputType)) return false;
    cmsHTRANSFORM X;
    {
        std::lock_guard<std::mutex> G(Transform->Lock);
        auto& Slot = Transform->ByTypes[{DWORD(InputType), DWORD(OutputType)}];
        if (!Slot) Slot = Create(*Transform, InputType, OutputType);
        X = Slot;
    }
    if (!X) return false;
    cmsDoTransform(X, Input, Output, Count);
    return true;
}

} // namespace tess
