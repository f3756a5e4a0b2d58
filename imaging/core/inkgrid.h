#pragma once
// A CMYK to RGB lookup grid: a colour transform sampled once at 17 levels of
// each ink, then read for every pixel by interpolation, linear over cyan and
// tetrahedral over magenta, yellow and black. A row costs a few table
// reads a pixel instead of the transform's whole pipeline; the result stays
// within a level or two of the transform's own. The grid owns its table
// (about 650 KB); nothing here raises but an allocation.

#include <cstdint>
#include <functional>
#include <vector>

namespace tess {

class TRDInkGrid {
public:
    static constexpr int Levels = 17;
    static constexpr int Nodes = Levels * Levels * Levels * Levels;

    // Sample turns Count ink quadruples (cyan, magenta, yellow, black; 16-bit,
    // 0 = no ink) into Count red, green, blue triples (16-bit), false when it
    // cannot. Build calls it for every node; a failure leaves the grid empty.
    using TSample = std::function<bool(const uint16_t* Inks, uint16_t* RGB, int Count)>;
    bool Build(const TSample& Sample);
    bool IsReady() const { return !FTable.empty(); }
    void Clear() { FTable = {}; }

    // Count pixels of four ink bytes, Stride bytes apart (Inverted: each byte
    // 255 - ink), to 3-byte pixels, red first or, with BlueFirst, blue first.
    void Convert(const uint8_t* Source, int Stride, bool Inverted, uint8_t* Dest, bool BlueFirst, int Count) const;

    // The plain loop even where the processor has wider instructions (the
    // tests hold both to the same bytes).
    bool Portable = false;

private:
    // Four words a node (red, green, blue, unused) as 8-bit levels times 256,
    // black outermost, then cyan, magenta, yellow.
    std::vector<uint16_t> FTable;
};

} // namespace tess
