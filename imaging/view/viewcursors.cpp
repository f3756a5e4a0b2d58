#include "imaging/view/viewcursors.h"

#include "platform/classlib/forms.h"
#include "platform/window/window.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace tess {

constexpr std::array<TRDViewCursorEntry, 37> RDViewCursorTable = {{
    {1778, "ZOOMMENO"}, {1779, "ZOOMPIU"}, {1780, "CROCE"},   {1781, "GOMMA"},  {1782, "MANO"},    {1783, "PENNA"},
    {1784, "CROCE1"},   {1785, "CROCE3"},  {1786, "MOVE2"},   {1787, "MOVEY"},  {1788, "MOVE1"},   {1789, "MOVEX"},
    {1790, "MOVE"},     {1791, "CROCE3+"}, {1792, "CROCE3-"}, {1793, "CROCE2"}, {1794, "CROCE2+"}, {1795, "CROCE2-"},
    {1796, "CROCE2-"},  {1797, "1795"},    {1798, "1796"},    {1799, "1797"},   {1800, "1798"},    {1801, "1799"},
    {1802, "1800"},     {1803, "1801"},    {1804, "1802"},    {1805, "1803"},   {1806, "1803"},    {1807, "1805"},
    {1808, "1806"},     {1809, "1807"},    {1810, "1808"},    {1811, "ROT1"},   {1812, "ROT2"},    {1813, "ROT3"},
    {1814, "ROT4"},
}};

namespace {

constexpr int kSize = 32;

// A picture drawn in black ink; the outline is added when it is registered.
class TPicture32 {
public:
    void Dot(int X, int Y) {
        if (X >= 0 && Y >= 0 && X < kSize && Y < kSize) FPix[size_t(Y * kSize + X)] = 1;
    }
    void Line(int X1, int Y1, int X2, int Y2) {
        int n = std::max(std::abs(X2 - X1), std::abs(Y2 - Y1));
        for (int i = 0; i <= n; ++i) Dot(X1 + (n ? (X2 - X1) * i / n : 0), Y1 + (n ? (Y2 - Y1) * i / n : 0));
    }
    // The arc from angle A1 to A2 (degrees, counter-clockwise from east, y down).
    void Arc(int CX, int CY, int R, int A1, int A2) {
        for (int a = A1 * 4; a <= A2 * 4; ++a) {
            double t = a / 4.0 * 3.14159265358979 / 180;
            Dot(CX + int(std::lround(R * std::cos(t))), CY - int(std::lround(R * std::sin(t))));
        }
    }
    void Rect(int X1, int Y1, int X2, int Y2) {
        Line(X1, Y1, X2, Y1);
        Line(X2, Y1, X2, Y2);
        Line(X2, Y2, X1, Y2);
        Line(X1, Y2, X1, Y1);
    }
    void Arrow(int X1, int Y1, int X2, int Y2) { // a shaft with a head at both ends
        Line(X1, Y1, X2, Y2);
        Head(X1, Y1, X2, Y2);
        Head(X2, Y2, X1, Y1);
    }
    void Head(int X, int Y, int FromX, int FromY) {
        double dx = FromX - X, dy = FromY - Y, l = std::hypot(dx, dy);
        if (l == 0) return;
        dx /= l, dy /= l;
        for (double s : {0.6, -0.6}) {
            double rx = dx * std::cos(s) - dy * std::sin(s), ry = dx * std::sin(s) + dy * std::cos(s);
            Line(X, Y, X + int(std::lround(rx * 5)), Y + int(std::lround(ry * 5)));
        }
    }
    void Cross(bool Gap) {
        Line(15, 3, 15, Gap ? 12 : 27);
        Line(3, 15, Gap ? 12 : 27, 15);
        if (Gap) {
            Line(15, 18, 15, 27);
            Line(18, 15, 27, 15);
        }
    }
    void Badge(bool Plus) {
        Line(21, 25, 29, 25);
        if (Plus) Line(25, 21, 25, 29);
    }
    // The registered form: ink 1 black, a white ring around it, the rest clear.
    std::vector<uint8_t> Outlined() const {
        std::vector<uint8_t> out(FPix.begin(), FPix.end());
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                if (FPix[size_t(y * kSize + x)]) continue;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        int u = x + dx, v = y + dy;
                        near = u >= 0 && v >= 0 && u < kSize && v < kSize && FPix[size_t(v * kSize + u)];
                    }
                if (near) out[size_t(y * kSize + x)] = 2;
            }
        return out;
    }

private:
    std::array<uint8_t, kSize * kSize> FPix{};
};

struct TDrawing {
    const char* Name;
    int HotX, HotY;
    void (*Draw)(TPicture32&);
};

void Magnifier(TPicture32& P) {
    P.Arc(12, 12, 8, 0, 360);
    P.Line(18, 18, 28, 28);
    P.Line(19, 18, 28, 27);
    P.Line(8, 12, 16, 12);
}
void Numbered(TPicture32& P, int K) {
    P.Cross(true);
    for (int i = 0; i < K; ++i) P.Dot(20 + (i % 5) * 2, 22 + (i / 5) * 3);
}
void Rotation(TPicture32& P, int Quadrant) {
    int a = (Quadrant - 1) * 90;
    P.Arc(15, 15, 10, a + 10, a + 80);
    double t = (a + 80) * 3.14159265358979 / 180;
    int x = 15 + int(std::lround(10 * std::cos(t))), y = 15 - int(std::lround(10 * std::sin(t)));
    double tb = (a + 60) * 3.14159265358979 / 180;
    P.Head(x, y, 15 + int(std::lround(10 * std::cos(tb))), 15 - int(std::lround(10 * std::sin(tb))));
    P.Dot(15, 15);
}

// Names, hot spots and pictures; the numbered ones differ by their dots.
const TDrawing kDrawings[] = {
    {"ZOOMMENO", 12, 12, [](TPicture32& P) { Magnifier(P); }},
    {"ZOOMPIU", 12, 12, [](TPicture32& P) { Magnifier(P), P.Line(12, 8, 12, 16); }},
    {"CROCE", 15, 15, [](TPicture32& P) { P.Cross(false); }},
    {"GOMMA", 6, 25,
     [](TPicture32& P) {
         P.Line(6, 25, 20, 11), P.Line(13, 28, 27, 14), P.Line(6, 25, 13, 28), P.Line(20, 11, 27, 14);
         P.Line(10, 20, 17, 23);
     }},
    {"MANO", 15, 15,
     [](TPicture32& P) {
         P.Rect(9, 14, 22, 27);
         for (int x : {9, 13, 17, 21}) P.Line(x, 14, x, 6 + (x == 9 ? 4 : 0));
         P.Line(22, 18, 26, 14);
     }},
    {"PENNA", 3, 28, [](TPicture32& P) { P.Line(3, 28, 25, 6), P.Line(6, 28, 28, 6), P.Line(3, 28, 6, 25); }},
    {"CROCE1", 15, 15, [](TPicture32& P) { P.Cross(false), P.Arc(15, 15, 5, 0, 360); }},
    {"CROCE3", 15, 15, [](TPicture32& P) { P.Cross(true); }},
    {"MOVE2", 15, 15, [](TPicture32& P) { P.Arrow(6, 6, 25, 25); }},
    {"MOVEY", 15, 15, [](TPicture32& P) { P.Arrow(15, 3, 15, 28); }},
    {"MOVE1", 15, 15, [](TPicture32& P) { P.Arrow(25, 6, 6, 25); }},
    {"MOVEX", 15, 15, [](TPicture32& P) { P.Arrow(3, 15, 28, 15); }},
    {"MOVE", 15, 15, [](TPicture32& P) { P.Arrow(15, 3, 15, 28), P.Arrow(3, 15, 28, 15); }},
    {"CROCE3+", 15, 15, [](TPicture32& P) { P.Cross(true), P.Badge(true); }},
    {"CROCE3-", 15, 15, [](TPicture32& P) { P.Cross(true), P.Badge(false); }},
    {"CROCE2", 15, 15, [](TPicture32& P) { P.Cross(true), P.Rect(13, 13, 17, 17); }},
    {"CROCE2+", 15, 15, [](TPicture32& P) { P.Cross(true), P.Rect(13, 13, 17, 17), P.Badge(true); }},
    {"CROCE2-", 15, 15, [](TPicture32& P) { P.Cross(true), P.Rect(13, 13, 17, 17), P.Badge(false); }},
    {"1795", 15, 15, [](TPicture32& P) { Numbered(P, 1); }},
    {"1796", 15, 15, [](TPicture32& P) { Numbered(P, 2); }},
    {"1797", 15, 15, [](TPicture32& P) { Numbered(P, 3); }},
    {"1798", 15, 15, [](TPicture32& P) { Numbered(P, 4); }},
    {"1799", 15, 15, [](TPicture32& P) { Numbered(P, 5); }},
    {"1800", 15, 15, [](TPicture32& P) { Numbered(P, 6); }},
    {"1801", 15, 15, [](TPicture32& P) { Numbered(P, 7); }},
    {"1802", 15, 15, [](TPicture32& P) { Numbered(P, 8); }},
    {"1803", 15, 15, [](TPicture32& P) { Numbered(P, 9); }},
    {"1805", 15, 15, [](TPicture32& P) { Numbered(P, 10); }},
    {"1806", 15, 15, [](TPicture32& P) { Numbered(P, 11); }},
    {"1807", 15, 15, [](TPicture32& P) { Numbered(P, 12); }},
    {"1808", 15, 15, [](TPicture32& P) { Numbered(P, 13); }},
    {"RESIZE", 15, 15, [](TPicture32& P) { P.Arrow(6, 6, 25, 25), P.Arrow(25, 6, 6, 25); }},
    {"ROT1", 15, 15, [](TPicture32& P) { Rotation(P, 1); }},
    {"ROT2", 15, 15, [](TPicture32& P) { Rotation(P, 2); }},
    {"ROT3", 15, 15, [](TPicture32& P) { Rotation(P, 3); }},
    {"ROT4", 15, 15, [](TPicture32& P) { Rotation(P, 4); }},
};

} // namespace

void RDRegisterViewCursorResources() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const auto& d : kDrawings) {
            TPicture32 p;
            d.Draw(p);
            std::vector<uint8_t> px = p.Outlined();
            RegisterCursorResource(d.Name, kSize, kSize, px.data(), d.HotX, d.HotY);
        }
    });
}

void RDLoadViewCursors() {
    RDRegisterViewCursorResources();
    if (!Screen) return;
    for (const auto& e : RDViewCursorTable) Screen->SetCursors(e.Index, LoadCursor(nullptr, e.Resource.c_str()));
}

} // namespace tess
