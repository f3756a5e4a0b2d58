#include "platform/window/stdclasses/classfont.h"

#include "platform/gdi/gdi.h"

#include <algorithm>

namespace tess {

HFONT ClassFont(HFONT Set) {
    if (Set != nullptr && GetObjectType(Set) == OBJ_FONT) return Set;
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

TFontDC::TFontDC(HFONT Set) : FDC(CreateCompatibleDC(nullptr)) { FOld = SelectObject(FDC, ClassFont(Set)); }

TFontDC::~TFontDC() {
    SelectObject(FDC, FOld);
    DeleteDC(FDC);
}

int ClassFontHeight(HFONT Set) {
    TFontDC dc(Set);
    TEXTMETRIC tm;
    if (!GetTextMetrics(dc.Get(), &tm)) return 1;
    return std::max<int>(1, int(tm.tmHeight));
}

} // namespace tess
