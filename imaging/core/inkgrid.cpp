#include "imaging/core/inkgrid.h"

#include <array>
#include <cstddef>

namespace tess {

namespace {

constexpr int Cells = TRDInkGrid::Levels - 1;
constexpr uint32_t One = 1u << 15; // a whole cell in fraction units
// Words between neighbouring nodes along each ink.
constexpr uint32_t YellowStep = 4, MagentaStep = YellowStep * TRDInkGrid::Levels,
                   CyanStep = MagentaStep * TRDInkGrid::Levels, BlackStep = CyanStep * TRDInkGrid::Levels;

// Where an ink byte falls: the cell below it and how far into the cell. The
// byte's 16-bit value (times 257) lies at the same place among nodes spread
// evenly over 0..65535, where the transform itself is sampled.
struct TPlace {
    uint32_t Cell, Fraction;
};
constexpr std::array<TPlace, 256> Places = [] {
    std::array<TPlace, 256> out{};
    for (uint32_t v = 0; v < 256; ++v) {
        const uint32_t at = (v * Cells * One + 127) / 255;
        const uint32_t cell = at / One < uint32_t(Cells) ? at / One : uint32_t(Cells - 1);
        out[v] = {cell, at - cell * One};
    }
    return out;
}();

// 16-bit sample to 8-bit levels times 256, rounded.
uint16_t Fixed(uint16_t V) { return uint16_t((uint32_t(V) * 65280u + 32767u) / 65535u); }

} // namespace

bool TRDInkGrid::Build(const TSample& Sample) {
    FTable.clear();
    std::vector<uint16_t> inks(size_t(Nodes) * 4), rgb(size_t(Nodes) * 3);
    size_t i = 0;
    const auto level = [](int L) { return uint16_t((uint32_t(L) * 65535u + Cells / 2) / Cells); };
    for (int k = 0; k < Levels; ++k)
        for (int c = 0; c < Levels; ++c)
            for (int m = 0; m < Levels; ++m)
                for (int y = 0; y < Levels; ++y, i += 4)
                    inks[i] = level(c), inks[i + 1] = level(m), inks[i + 2] = level(y), inks[i + 3] = level(k);
    if (!Sample(inks.data(), rgb.data(), Nodes)) return false;
    std::vector<uint16_t> table(size_t(Nodes) * 4);
    for (size_t n = 0; n < size_t(Nodes); ++n)
        for (size_t ch = 0; ch < 3; ++ch) table[4 * n + ch] = Fixed(rgb[3 * n + ch]);
    FTable = std::move(table);
    return true;
}

void TRDInkGrid::Convert(const uint8_t* Source, int Stride, bool Inverted, uint8_t* Dest, bool BlueFirst,
                         int Count) const {
    const uint16_t* table = FTable.data();
    const uint8_t flip = Inverted ? 0xFF : 0;
    const int red = BlueFirst ? 2 : 0, blue = 2 - red;
    for (int p = 0; p < Count; ++p, Source += Stride, Dest += 3) {
        // Cyan, the outer ink, goes linearly between two cells of the others.
        const TPlace o = Places[Source[0] ^ flip], a = Places[Source[1] ^ flip], b = Places[Source[2] ^ flip],
                     d = Places[Source[3] ^ flip];
        // The tetrahedron of the cell of the three inner inks that holds the
        // point: walk from the low corner along the inks in order of their
        // fractions, largest first; each corner weighs the gap between them.
        uint32_t f1, f2, f3, s1, s2;
        constexpr uint32_t SA = MagentaStep, SB = YellowStep, SD = BlackStep, SO = CyanStep;
        if (a.Fraction >= b.Fraction) {
            if (b.Fraction >= d.Fraction) f1 = a.Fraction, f2 = b.Fraction, f3 = d.Fraction, s1 = SA, s2 = SB;
            else if (a.Fraction >= d.Fraction) f1 = a.Fraction, f2 = d.Fraction, f3 = b.Fraction, s1 = SA, s2 = SD;
            else f1 = d.Fraction, f2 = a.Fraction, f3 = b.Fraction, s1 = SD, s2 = SA;
        } else {
            if (a.Fraction >= d.Fraction) f1 = b.Fraction, f2 = a.Fraction, f3 = d.Fraction, s1 = SB, s2 = SA;
            else if (b.Fraction >= d.Fraction) f1 = b.Fraction, f2 = d.Fraction, f3 = a.Fraction, s1 = SB, s2 = SD;
            else f1 = d.Fraction, f2 = b.Fraction, f3 = a.Fraction, s1 = SD, s2 = SB;
        }
        const uint32_t w0 = One - f1, w1 = f1 - f2, w2 = f2 - f3, w3 = f3;
        const uint16_t* n0 = table + o.Cell * SO + a.Cell * SA + b.Cell * SB + d.Cell * SD;
        const uint16_t* n1 = n0 + s1;
        const uint16_t* n2 = n1 + s2;
        const uint16_t* n3 = n0 + SA + SB + SD;
        uint32_t out[3];
        for (int ch = 0; ch < 3; ++ch) {
            // Each sum stays below 2^31: levels times 256 under weights adding up to One.
            const uint32_t low = (w0 * n0[ch] + w1 * n1[ch] + w2 * n2[ch] + w3 * n3[ch] + One / 2) >> 15;
            const uint32_t high =
                (w0 * n0[ch + SO] + w1 * n1[ch + SO] + w2 * n2[ch + SO] + w3 * n3[ch + SO] + One / 2) >> 15;
            out[ch] = (low * (One - o.Fraction) + high * o.Fraction + One / 2) >> 15;
        }
        Dest[red] = uint8_t((out[0] + 128) >> 8);
        Dest[1] = uint8_t((out[1] + 128) >> 8);
        Dest[blue] = uint8_t((out[2] + 128) >> 8);
    }
}

} // namespace tess
