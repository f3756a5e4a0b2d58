#pragma once
// A control's canvas outside WM_PAINT: the scope acquires a device context on
// the control (its own window's, or for a control without a window its
// parent's, moved to the control and clipped to it), lends it to the canvas
// and releases it when the scope ends, by return or by exception. Without a
// window to draw on, Valid() is false and the canvas stays unbound: the caller
// draws nothing.

#include "platform/classlib/controls.h"
#include "platform/classlib/graphics.h"

#include <optional>

namespace tess {

class TControlCanvasScope {
public:
    TControlCanvasScope(TControl* Control, TCanvas* Canvas);
    ~TControlCanvasScope();
    TControlCanvasScope(const TControlCanvasScope&) = delete;
    TControlCanvasScope& operator=(const TControlCanvasScope&) = delete;
    bool Valid() const { return FDC != nullptr; }
    HDC GetDC() const { return FDC; }

private:
    HWND FWnd = nullptr; // not owned
    HDC FDC = nullptr;
    int FSaved = 0;
    std::optional<TCanvasDCScope> FLend;
};

} // namespace tess
