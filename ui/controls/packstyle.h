#pragma once
// The component pack's style interface: one operation besides reference
// counting, ApplyStyle with a style number 0 to 9, which each control maps
// onto its own colours. The reference counting is the component's own, so
// nothing is ever freed through the interface; a caller asks a component for
// it with QueryPackStyle (or dynamic_cast) and keeps no ownership.

#include "platform/kernel/guid.h"

namespace tess {

class TObject;

class IPackStyle {
public:
    // {11AC2DDC-C087-4298-AB6E-EA1B5017511B}
    static constexpr TGUID IID{0x11AC2DDC, 0xC087, 0x4298, {0xAB, 0x6E, 0xEA, 0x1B, 0x50, 0x17, 0x51, 0x1B}};
    virtual void ApplyStyle(int Style) = 0;

protected:
    ~IPackStyle() = default;
};

// The style interface of Component, or null when it has none.
IPackStyle* QueryPackStyle(TObject* Component);

} // namespace tess
