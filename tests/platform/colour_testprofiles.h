#pragma once
// Profiles made with lcms2 for the colour tests: a version 2 sRGB with chosen texts,
// and a small CMYK printer profile built from the naive RGB <-> CMYK formulas.

#include <lcms2.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tess::test {

inline std::vector<uint8_t> SaveProfile(cmsHPROFILE P) {
    cmsUInt32Number Size = 0;
    cmsSaveProfileToMem(P, nullptr, &Size);
    std::vector<uint8_t> Bytes(Size);
    cmsSaveProfileToMem(P, Bytes.data(), &Size);
    cmsCloseProfile(P);
    return Bytes;
}

inline void SetText(cmsHPROFILE P, cmsTagSignature Tag, const std::string& Text) {
    cmsMLU* M = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(M, "en", "US", Text.c_str());
    cmsWriteTag(P, Tag, M);
    cmsMLUfree(M);
}

// Version 2 tags keep the texts where a plain reader finds them.
inline std::vector<uint8_t> SRGBProfileV2(const std::string& Description, const std::string& Notice) {
    cmsHPROFILE P = cmsCreate_sRGBProfile();
    cmsSetProfileVersion(P, 2.1);
    SetText(P, cmsSigProfileDescriptionTag, Description);
    SetText(P, cmsSigCopyrightTag, Notice);
    return SaveProfile(P);
}

struct NaiveCMYKCargo {
    cmsHTRANSFORM Transform;
};

inline int LabToCMYK(const cmsUInt16Number In[], cmsUInt16Number Out[], void* Cargo) {
    cmsUInt16Number Rgb[3];
    cmsDoTransform(static_cast<NaiveCMYKCargo*>(Cargo)->Transform, In, Rgb, 1);
    const double R = Rgb[0] / 65535.0, G = Rgb[1] / 65535.0, B = Rgb[2] / 65535.0;
    const double K = 1 - std::max(R, std::max(G, B));
    const double D = K < 1 ? 1 - K : 1;
    const double C[4] = {(1 - R - K) / D, (1 - G - K) / D, (1 - B - K) / D, K};
    for (int I = 0; I < 4; ++I) Out[I] = cmsUInt16Number(std::min(1.0, std::max(0.0, C[I])) * 65535 + 0.5);
    return 1;
}

inline int CMYKToLab(const cmsUInt16Number In[], cmsUInt16Number Out[], void* Cargo) {
    const double K = In[3] / 65535.0;
    cmsUInt16Number Rgb[3];
    for (int I = 0; I < 3; ++I) Rgb[I] = cmsUInt16Number((1 - In[I] / 65535.0) * (1 - K) * 65535 + 0.5);
    cmsDoTransform(static_cast<NaiveCMYKCargo*>(Cargo)->Transform, Rgb, Out, 1);
    return 1;
}

inline std::vector<uint8_t> CMYKProfile() {
    cmsHPROFILE Srgb = cmsCreate_sRGBProfile(), Lab = cmsCreateLab4Profile(nullptr);
    NaiveCMYKCargo ToRgb{
        cmsCreateTransform(Lab, TYPE_Lab_16, Srgb, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE)};
    NaiveCMYKCargo ToLab{
        cmsCreateTransform(Srgb, TYPE_RGB_16, Lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE)};
    cmsHPROFILE P = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(P, 2.1);
    cmsSetDeviceClass(P, cmsSigOutputClass);
    cmsSetColorSpace(P, cmsSigCmykData);
    cmsSetPCS(P, cmsSigLabData);
    cmsWriteTag(P, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    SetText(P, cmsSigProfileDescriptionTag, "Naive CMYK");

    cmsPipeline* AToB = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* Clut4 = cmsStageAllocCLut16bit(nullptr, 17, 4, 3, nullptr);
    cmsStageSampleCLut16bit(Clut4, CMYKToLab, &ToLab, 0);
    cmsPipelineInsertStage(AToB, cmsAT_END, Clut4);
    cmsPipeline* BToA = cmsPipelineAlloc(nullptr, 3, 4);
    cmsStage* Clut3 = cmsStageAllocCLut16bit(nullptr, 33, 3, 4, nullptr);
    cmsStageSampleCLut16bit(Clut3, LabToCMYK, &ToRgb, 0);
    cmsPipelineInsertStage(BToA, cmsAT_END, Clut3);
    cmsWriteTag(P, cmsSigAToB0Tag, AToB);
    cmsWriteTag(P, cmsSigBToA0Tag, BToA);
    cmsPipelineFree(AToB);
    cmsPipelineFree(BToA);
    cmsDeleteTransform(ToRgb.Transform);
    cmsDeleteTransform(ToLab.Transform);
    cmsCloseProfile(Srgb);
    cmsCloseProfile(Lab);
    return SaveProfile(P);
}

} // namespace tess::test
