#pragma once
// The screen's pixels of an image view's client area, for tests on a real X
// server: what the server shows, to compare with the view's back buffer.

#include "imaging/view/rododuzview.h"
#include "tests/platform/x11_fixture.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tess::test {

class X11ViewTest : public X11Test {
protected:
    // Top-down R, G, B of V's client area, taken through Path (a PPM file); empty
    // when the grab has another size.
    static std::vector<uint8_t> ViewScreenshot(TRododUzView* V, const std::string& Path) {
        TPoint o = V->ClientToScreen({0, 0});
        int w = V->GetViewWidth(), h = V->GetViewHeight();
        RunPumping("import -window root -depth 8 -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                   std::to_string(o.x) + "+" + std::to_string(o.y) + " '" + Path + "' 2>/dev/null");
        std::ifstream in(Path, std::ios::binary);
        std::string magic;
        int sw = 0, sh = 0, max = 0;
        in >> magic >> sw >> sh >> max;
        in.get();
        if (sw != w || sh != h) return {};
        std::vector<uint8_t> d(size_t(w) * h * 3);
        in.read(reinterpret_cast<char*>(d.data()), std::streamsize(d.size()));
        return d;
    }
};

} // namespace tess::test
