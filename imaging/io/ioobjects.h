#pragma once
// The three file types that hold a vector view's content rather than an
// image: vector objects (RDV), layers (LYR) and both (ALL). The component
// loads them into a view through the loader the vector unit installs
// (imaging/vector/vectobjectfiles.h, where their content detection is too).

#include <cstdint>

namespace tess {

constexpr int32_t kRDIOObjectsRDV = 25, kRDIOObjectsLayers = 26, kRDIOObjectsAll = 27;
constexpr bool RDIOIsObjectsType(int32_t FileType) {
    return FileType >= kRDIOObjectsRDV && FileType <= kRDIOObjectsAll;
}

} // namespace tess
