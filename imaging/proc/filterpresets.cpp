#include "imaging/proc/filterpresets.h"

#include "imaging/core/startcode.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace tess {

namespace {

struct TPresetList {
    std::vector<TRDConvolutionKernel> Kernels;
    std::vector<std::string> Names;
};

// Made when first read after the start hook marked the built-in presets due,
// and freed by the end hook, so nothing is left for static destruction,
// whichever runs first when a plug-in's copy unloads. A start that never looks
// at a preset builds none.
std::unique_ptr<TPresetList> PresetList;
std::atomic<bool> BuiltinDue{false};
std::mutex PresetLock;

void StoreBuiltins(TPresetList& List) {
    for (const TRDNamedKernel& k : RDBuiltinFilterPresets) {
        List.Kernels.push_back(k.Kernel);
        List.Names.emplace_back(k.Name.View());
    }
}

// The list as it stands, with the built-in presets put in first when due;
// null when there is none.
TPresetList* Current() {
    if (BuiltinDue.load(std::memory_order_acquire)) {
        std::lock_guard lock(PresetLock);
        if (BuiltinDue.load(std::memory_order_relaxed)) {
            PresetList = std::make_unique<TPresetList>();
            StoreBuiltins(*PresetList);
            BuiltinDue.store(false, std::memory_order_release);
        }
    }
    return PresetList.get();
}

TPresetList& Presets() {
    if (!Current()) PresetList = std::make_unique<TPresetList>();
    return *PresetList;
}

} // namespace

int RDAddFilterPreset(const TRDConvolutionKernel& Kernel, const std::string& Name) {
    TPresetList& p = Presets();
    p.Kernels.push_back(Kernel);
    p.Names.push_back(Name);
    return int(p.Kernels.size()) - 1;
}

RD_START_CODE void RDCreateFilterPresets() {
    std::lock_guard lock(PresetLock);
    PresetList.reset();
    BuiltinDue.store(true, std::memory_order_release);
}

void RDFreeFilterPresets() {
    std::lock_guard lock(PresetLock);
    BuiltinDue.store(false, std::memory_order_release);
    PresetList.reset();
}

int RDFilterPresetCount() {
    const TPresetList* list = Current();
    return list ? int(list->Kernels.size()) : 0;
}

const TRDConvolutionKernel* RDFilterPreset(int Index) {
    const TPresetList* list = Current();
    if (!list || Index < 0 || size_t(Index) >= list->Kernels.size()) return nullptr;
    return &list->Kernels[size_t(Index)];
}

std::string RDFilterPresetName(int Index) {
    const TPresetList* list = Current();
    if (!list || Index < 0 || size_t(Index) >= list->Names.size()) return {};
    return list->Names[size_t(Index)];
}

} // namespace tess
