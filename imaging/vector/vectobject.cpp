#include "imaging/vector/vectobject.h"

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

void RDNormalizeVectBox(TRDVectObject& Object) {
    if (RDVectKindKeepsCorners(Object.Kind)) return;
    if (Object.X1 > Object.X2) std::swap(Object.X1, Object.X2);
    if (Object.Y1 > Object.Y2) std::swap(Object.Y1, Object.Y2);
}

} // namespace tess
