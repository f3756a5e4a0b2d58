#include "imaging/proc/filterpresets.h"

#include <vector>

namespace tess {

namespace {

struct TPresetList {
    std::vector<TRDConvolutionKernel> Kernels;
    std::vector<std::string> Names;
};

TPresetList& Presets() {
    static TPresetList list;
    return list;
}

} // namespace

int RDAddFilterPreset(const TRDConvolutionKernel& Kernel, const std::string& Name) {
    TPresetList& p = Presets();
    p.Kernels.push_back(Kernel);
    p.Names.push_back(Name);
    return int(p.Kernels.size()) - 1;
}

void RDCreateFilterPresets() {
    RDFreeFilterPresets();
    for (const TRDNamedKernel& k : RDBuiltinFilterPresets) RDAddFilterPreset(k.Kernel, k.Name);
}

void RDFreeFilterPresets() {
    TPresetList& p = Presets();
    p.Kernels.clear();
    p.Names.clear();
}

int RDFilterPresetCount() { return int(Presets().Kernels.size()); }

const TRDConvolutionKernel* RDFilterPreset(int Index) {
    TPresetList& p = Presets();
    return Index >= 0 && size_t(Index) < p.Kernels.size() ? &p.Kernels[size_t(Index)] : nullptr;
}

std::string RDFilterPresetName(int Index) {
    TPresetList& p = Presets();
    return Index >= 0 && size_t(Index) < p.Names.size() ? p.Names[size_t(Index)] : std::string();
}

} // namespace tess
