// Look-ups in the generated value-representation table.

#include "imaging/formats/dicomvr.h"

#include "imaging/core/constanttext.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tess {

namespace {

struct TDICOMVREntry {
    uint32_t Tag;
    char VR[2];
};

#include "imaging/formats/dicomvr.inc"

constexpr bool Sorted() {
    for (size_t i = 1; i < std::size(kDICOMVRs); ++i)
        if (kDICOMVRs[i - 1].Tag >= kDICOMVRs[i].Tag) return false;
    return true;
}
static_assert(Sorted(), "the table is searched by halves");

struct TSize {
    TRDFixedText<3> VR;
    int Bytes;
};
constexpr TSize kSizes[] = {{"SS", 2}, {"US", 2}, {"UL", 4}, {"SL", 4}, {"FL", 4}, {"FD", 8}};

// PS3.5's explicit representations with a 32-bit length.
constexpr TRDFixedText<3> kLong[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"};

} // namespace

std::string RDDICOMLookupVR(uint16_t Group, uint16_t Element) {
    const uint32_t tag = uint32_t(Group) << 16 | Element;
    const auto* end = std::end(kDICOMVRs);
    const auto* at =
        std::lower_bound(std::begin(kDICOMVRs), end, tag, [](const TDICOMVREntry& E, uint32_t T) { return E.Tag < T; });
    if (at == end || at->Tag != tag) return "xs";
    return std::string(at->VR, 2);
}

int RDDICOMValueSize(const std::string& VR) {
    for (const TSize& s : kSizes)
        if (s.VR.View() == VR) return s.Bytes;
    return 1;
}

bool RDDICOMLongLength(const std::string& VR) {
    return std::any_of(std::begin(kLong), std::end(kLong), [&](const TRDFixedText<3>& L) { return L.View() == VR; });
}

} // namespace tess
