#pragma once
// The two passes of the separable kernel resampler, one row at a time: the
// contributor tables (integer weights in 1/256 units), the horizontal pass over
// one source row and the vertical sum of filtered rows. The byte passes have a
// vector form (used when the processor has AVX2) and a scalar form; both give
// the same bytes. No allocation beyond the tables; nothing here fails.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tess {

struct TRDFilterEntry;

// Integer-weighted contributions of source samples to each destination index.
struct TRDContrib {
    std::vector<int32_t> Start;  // per destination index, into Index and Weight; one extra at the end
    std::vector<int32_t> Index;  // source index, mirrored and clamped
    std::vector<int32_t> Weight; // 1/256 units
    std::vector<int32_t> Total;  // sum of the weights per destination index
    int SourceLength = 0;
    // Every weight, sum and divisor is small enough for 16-bit products and an
    // exact single-precision quotient, so the vector form may run.
    bool VectorSafe = false;
};

// The table scaling an axis of n samples to m.
TRDContrib RDContributors(int n, int m, const TRDFilterEntry& F);

// One row of C-channel bytes (C is 1 or 3) of H.Start.size() - 1 pixels from
// the H.SourceLength pixels at Src.
void RDFilterRow8(const uint8_t* Src, uint8_t* Out, const TRDContrib& H, int C, bool Vector);
// Out[i] = the rows' weighted sum at i, settled by Total, for Length bytes.
void RDSumRows8(const uint8_t* const* Rows, const int32_t* Weights, int Count, int32_t Total, uint8_t* Out,
                size_t Length, bool Vector);
// True when the vector forms run on this processor.
bool RDResampleVectorAvailable();

} // namespace tess
