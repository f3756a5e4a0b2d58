#pragma once
// The screen's pixels of an image view's client area, for tests on a real X
// server: what the server shows, to compare with the view's back buffer.

#include "imaging/view/rododuzview.h"
#include "tests/platform/x11_fixture.h"
#include "tests/support/screenshot.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tess::test {

class X11ViewTest : public X11Test {
protected:
    // Top-down R, G, B of V's client area; empty when the grab has another size.
    static std::vector<uint8_t> ViewScreenshot(TRododUzView* V) {
        TPoint o = V->ClientToScreen({0, 0});
        return ScreenRGB(o.x, o.y, V->GetViewWidth(), V->GetViewHeight(), RunPumping);
    }
};

} // namespace tess::test
