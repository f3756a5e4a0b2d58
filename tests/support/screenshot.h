#pragma once
// A rectangle of the X server's root window read back with ImageMagick's
// import, for tests that probe colours on a real display.
#include "tests/support/testsupport.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tess::test {

// W x H pixels at (X, Y) of the screen as top-down R, G, B bytes; Run runs the
// command (while the caller's loop keeps serving the server). Empty when the
// grab cannot be read or has another size.
inline std::vector<uint8_t> ScreenRGB(int X, int Y, int W, int H, const std::function<void(const std::string&)>& Run) {
    TempDir dir;
    const std::string shot = dir / "s.ppm";
    Run("import -window root -crop " + std::to_string(W) + "x" + std::to_string(H) + "+" + std::to_string(X) + "+" +
        std::to_string(Y) + " -depth 8 " + ShellQuote("ppm:" + shot) + " 2>/dev/null");
    const std::string bytes = ReadFile(shot);
    int w = 0, h = 0, maxval = 0, used = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &maxval, &used) != 3 || w != W || h != H) return {};
    const size_t n = size_t(w) * size_t(h) * 3;
    if (bytes.size() < size_t(used) + 1 + n) return {};
    const auto* p = reinterpret_cast<const uint8_t*>(&bytes[size_t(used) + 1]);
    return std::vector<uint8_t>(p, p + n);
}

class TScreenShot {
public:
    // Grabs W x H pixels at (X, Y) of the screen; Run runs the command (while
    // the caller's loop keeps serving the server). Empty when it cannot read.
    TScreenShot(int X, int Y, int W, int H, const std::function<void(const std::string&)>& Run) : FX(X), FY(Y) {
        const std::vector<uint8_t> p = ScreenRGB(X, Y, W, H, Run);
        if (p.empty()) return;
        FW = W, FH = H;
        FPixels.resize(size_t(W) * size_t(H));
        for (size_t i = 0; i < FPixels.size(); ++i)
            FPixels[i] = long(p[3 * i]) | long(p[3 * i + 1]) << 8 | long(p[3 * i + 2]) << 16;
    }
    // The screen pixel at (X, Y) as $BBGGRR; -1 outside the grab.
    long At(int X, int Y) const {
        int x = X - FX, y = Y - FY;
        if (x < 0 || y < 0 || x >= FW || y >= FH) return -1;
        return FPixels[size_t(y) * size_t(FW) + size_t(x)];
    }
    bool Empty() const { return FPixels.empty(); }

private:
    int FX, FY, FW = 0, FH = 0;
    std::vector<long> FPixels;
};

} // namespace tess::test
