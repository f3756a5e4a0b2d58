#pragma once
// Little CMS, opened at the first colour transform or profile
// (platform/sys/lazylib.h): a load without colour management maps none of it.
// The colour unit includes this header instead of lcms2.h; a macro of each
// function's name calls through a table filled when the library opens. A
// function left out of the list is linked directly and brings the library back
// into every start-up: add it here.
#include <lcms2.h>

#include "platform/sys/lazylib.h"

namespace tess {

#define TESS_LCMS_CALLS(F)                                                                                             \
    F(cmsCloseProfile)                                                                                                 \
    F(cmsCreateMultiprofileTransform)                                                                                  \
    F(cmsCreate_sRGBProfile)                                                                                           \
    F(cmsDeleteTransform)                                                                                              \
    F(cmsDoTransform)                                                                                                  \
    F(cmsGetColorSpace)                                                                                                \
    F(cmsGetDeviceClass)                                                                                               \
    F(cmsGetPCS)                                                                                                       \
    F(cmsOpenProfileFromFile)                                                                                          \
    F(cmsOpenProfileFromMem)                                                                                           \
    F(cmsSaveProfileToMem)

struct TLcmsApi {
    TESS_LCMS_CALLS(TESS_LAZY_MEMBER)
};

const TLcmsApi& LoadLcms();

inline const TLcmsApi& LcmsApi() {
    static const TLcmsApi& api = LoadLcms();
    return api;
}

} // namespace tess

// The loader binds the members by these names, so it goes without the macros.
#ifndef TESS_LCMSLIB_LOADER
#define cmsCloseProfile (::tess::LcmsApi().cmsCloseProfile)
#define cmsCreateMultiprofileTransform (::tess::LcmsApi().cmsCreateMultiprofileTransform)
#define cmsCreate_sRGBProfile (::tess::LcmsApi().cmsCreate_sRGBProfile)
#define cmsDeleteTransform (::tess::LcmsApi().cmsDeleteTransform)
#define cmsDoTransform (::tess::LcmsApi().cmsDoTransform)
#define cmsGetColorSpace (::tess::LcmsApi().cmsGetColorSpace)
#define cmsGetDeviceClass (::tess::LcmsApi().cmsGetDeviceClass)
#define cmsGetPCS (::tess::LcmsApi().cmsGetPCS)
#define cmsOpenProfileFromFile (::tess::LcmsApi().cmsOpenProfileFromFile)
#define cmsOpenProfileFromMem (::tess::LcmsApi().cmsOpenProfileFromMem)
#define cmsSaveProfileToMem (::tess::LcmsApi().cmsSaveProfileToMem)
#endif
