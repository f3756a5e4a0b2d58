#pragma once
// The three file types that hold a vector view's content rather than an
// image: vector objects (RDV), layers (LYR) and both (ALL). The component
// loads them into a view (rododuzioobjects.cpp); here their content detection.

#include <cstdint>

namespace tess {

class TStream;

constexpr int32_t kRDIOObjectsRDV = 25, kRDIOObjectsLayers = 26, kRDIOObjectsAll = 27;
constexpr bool RDIOIsObjectsType(int32_t FileType) {
    return FileType >= kRDIOObjectsRDV && FileType <= kRDIOObjectsAll;
}

// An Int32 offset within the stream, a layers stream after it and an RDV
// stream at the offset; the position is restored.
bool RDTryAllStream(TStream* Stream);
// Installs the detectors of the three types.
void RDIOObjectsInitialize();

} // namespace tess
