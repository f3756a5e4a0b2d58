#pragma once
// The font of a standard class's window: the one set with WM_SETFONT while it
// is a live font, else the default GUI font; and a memory DC holding it, for
// measuring outside painting. The DC is the caller's for the scope's life.

#include "platform/sys/wintypes.h"

namespace tess {

HFONT ClassFont(HFONT Set);

class TFontDC {
public:
    explicit TFontDC(HFONT Set);
    ~TFontDC();
    TFontDC(const TFontDC&) = delete;
    TFontDC& operator=(const TFontDC&) = delete;
    HDC Get() const { return FDC; }

private:
    HDC FDC;
    HGDIOBJ FOld;
};

// The height of a line of text in the class font (at least 1 pixel).
int ClassFontHeight(HFONT Set);

} // namespace tess
