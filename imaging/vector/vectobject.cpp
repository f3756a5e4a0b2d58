#include "imaging/vector/vectobject.h"

#include "imaging/vector/rododuzvect.h"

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

// ---- extension objects

TRDVectObject* TRDVectExtension::GetRecord() const {
    return FOwner && FHandle >= 0 ? FOwner->GetObjRecord(FHandle) : nullptr;
}

namespace {

struct TExtensionClass {
    std::string Name;
    std::type_index Class;
    TRDVectExtensionFactory Create;
};

std::vector<TExtensionClass>& Registry() {
    static std::vector<TExtensionClass> classes;
    return classes;
}

} // namespace

void RDRegisterVectExtensionClass(const std::string& Name, std::type_index Class, TRDVectExtensionFactory Create) {
    RDUnregisterVectExtension(Name);
    Registry().push_back({Name, Class, std::move(Create)});
}

void RDUnregisterVectExtension(const std::string& Name) {
    std::erase_if(Registry(), [&](const TExtensionClass& C) { return C.Name == Name; });
}

std::unique_ptr<TRDVectExtension> RDCreateVectExtension(const std::string& Name) {
    for (const TExtensionClass& c : Registry())
        if (c.Name == Name) return c.Create ? c.Create() : nullptr;
    return nullptr;
}

std::string RDVectExtensionName(const TRDVectExtension& Object) {
    for (const TExtensionClass& c : Registry())
        if (c.Class == std::type_index(typeid(Object))) return c.Name;
    return {};
}

void RDClearVectExtensions() { Registry().clear(); }

void RDNormalizeVectBox(TRDVectObject& Object) {
    if (RDVectKindKeepsCorners(Object.Kind)) return;
    if (Object.X1 > Object.X2) std::swap(Object.X1, Object.X2);
    if (Object.Y1 > Object.Y2) std::swap(Object.Y1, Object.Y2);
}

} // namespace tess
