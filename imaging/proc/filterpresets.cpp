#include "imaging/proc/filterpresets.h"

#include <memory>
#include <vector>

namespace tess {

namespace {

struct TPresetList {
    std::vector<TRDConvolutionKernel> Kernels;
    std::vector<std::string> Names;
};

// Made by the start hook and freed by the end hook, so nothing is left for
// static destruction, whichever runs first when a plug-in's copy unloads.
std::unique_ptr<TPresetList> PresetList;

TPresetList& Presets() {
    if (!PresetList) PresetList = std::make_unique<TPresetList>();
    return *PresetList;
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

void RDFreeFilterPresets() { PresetList.reset(); }

int RDFilterPresetCount() { return PresetList ? int(PresetList->Kernels.size()) : 0; }

const TRDConvolutionKernel* RDFilterPreset(int Index) {
    if (!PresetList || Index < 0 || size_t(Index) >= PresetList->Kernels.size()) return nullptr;
    return &PresetList->Kernels[size_t(Index)];
}

std::string RDFilterPresetName(int Index) {
    if (!PresetList || Index < 0 || size_t(Index) >= PresetList->Names.size()) return {};
    return PresetList->Names[size_t(Index)];
}

} // namespace tess
