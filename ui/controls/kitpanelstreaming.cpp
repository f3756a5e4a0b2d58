// The panel's stored full size, beside its published values.
#include "platform/classlib/streaming.h"
#include "ui/controls/kitpanel.h"

namespace tess {

void TCustomKitPanel::DefineProperties(TFiler* Filer) {
    TCustomPanel::DefineProperties(Filer);
    DefineInteger(
        Filer, "FullHeight", [this] { return FullHeight; }, [this](int V) { FullHeight = V; });
}

} // namespace tess
