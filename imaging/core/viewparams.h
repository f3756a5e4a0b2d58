#pragma once
// The small parameter objects a view hands out for its scroll bars and wheel.
// Plain values owned by the view; no behaviour of their own.

#include <cstdint>

namespace tess {

// One scroll bar: line and page steps in image pixels (-1: one pixel, one page).
struct TRDScrollBarParams {
    int LineStep = -1;
    int PageStep = -1;
    bool Tracking = true; // thumb drags scroll while dragging
};

// What the wheel does: action 0 none, 1 scroll, 2 zoom; variation 0 absolute
// value, 1 percentage of the view (scroll) or of the zoom (zoom).
struct TRDMouseWheelParams {
    bool InvertDirection = false;
    uint8_t Action = 2;
    uint8_t Variation = 1;
    int Amount = 8;
    bool ZoomAtMousePosition = false;
};

} // namespace tess
