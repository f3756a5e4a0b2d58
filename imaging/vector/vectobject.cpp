#include "imaging/vector/vectobject.h"

#include <cstring>
#include <utility>

namespace tess {

TRDVectExtensionSlot::TRDVectExtensionSlot(const TRDVectExtensionSlot& Other)
    : FObject(Other.FObject ? Other.FObject->Clone() : nullptr) {}

TRDVectExtensionSlot& TRDVectExtensionSlot::operator=(const TRDVectExtensionSlot& Other) {
    if (this != &Other) FObject = Other.FObject ? Other.FObject->Clone() : nullptr;
    return *this;
}

TRDVectExtensionSlot::TRDVectExtensionSlot(TRDVectExtensionSlot&&) noexcept = default;
TRDVectExtensionSlot& TRDVectExtensionSlot::operator=(TRDVectExtensionSlot&&) noexcept = default;
TRDVectExtensionSlot::~TRDVectExtensionSlot() = default;

void TRDVectExtensionSlot::Reset(std::unique_ptr<TRDVectExtension> Object) { FObject = std::move(Object); }

void TRDUserDataSlot::SetLength(int32_t Length) {
    if (Length <= 0) {
        // An owned block goes with its length; a caller's pointer stays.
        if (!FOwned.empty()) FData = nullptr;
        FOwned.clear();
        return;
    }
    if (!FOwned.empty()) {
        FOwned.resize(size_t(Length));
        return;
    }
    std::vector<uint8_t> copy(static_cast<size_t>(Length));
    if (FData) std::memcpy(copy.data(), FData, copy.size());
    Adopt(std::move(copy));
}

void RDNormalizeVectBox(TRDVectObject& Object) {
    if (RDVectKindKeepsCorners(Object.Kind)) return;
    if (Object.X1 > Object.X2) std::swap(Object.X1, Object.X2);
    if (Object.Y1 > Object.Y2) std::swap(Object.Y1, Object.Y2);
}

} // namespace tess
