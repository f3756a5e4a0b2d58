#pragma once
// The two passes of the separable kernel resampler and the loop that joins
// them: the contributor tables (integer weights in 1/256 units), the horizontal
// pass over one source row, the vertical sum of filtered rows, and the ring of
// filtered rows the vertical pass reads. Bytes and 16-bit samples, one or three
// channels; every pass has a vector form (used when the processor has AVX2 and
// the weights are within the form's limits) and a scalar form, and both give
// the same samples. No allocation beyond the tables and the ring; nothing here
// fails. Within a load the rows written count as the load's work, and a load
// whose meter refuses more ends the resample early.

#include "imaging/core/loadmeter.h"

#include <algorithm>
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
    // exact single-precision quotient, so the byte vector forms may run.
    bool VectorSafe = false;
    // Every weight fits 16 bits and 65535 times the sum of their magnitudes
    // fits 31 bits, so the 16-bit vector forms may run.
    bool VectorSafe16 = false;
    // The same weights as one run of Span source samples per destination index,
    // for the vector forms of the horizontal pass: index i reads from Window[i] with the
    // weights Dense[i * Span ..] (an index met twice at a mirrored edge takes
    // the sum of its weights). Span is a multiple of 8; 0 when a run would pass
    // the row's end or a summed weight would not fit 16 bits.
    int Span = 0;
    std::vector<int32_t> Window;
    std::vector<int16_t> Dense;
};

// The table scaling an axis of n samples to m.
TRDContrib RDContributors(int n, int m, const TRDFilterEntry& F);

// One row of C-channel samples (C is 1 or 3) of H.Start.size() - 1 pixels from
// the H.SourceLength pixels at Src.
void RDFilterRow8(const uint8_t* Src, uint8_t* Out, const TRDContrib& H, int C, bool Vector);
void RDFilterRow16(const uint16_t* Src, uint16_t* Out, const TRDContrib& H, int C, bool Vector);
// Out[i] = the rows' weighted sum at i, settled by Total, for Length samples.
void RDSumRows8(const uint8_t* const* Rows, const int32_t* Weights, int Count, int32_t Total, uint8_t* Out,
                size_t Length, bool Vector);
void RDSumRows16(const uint16_t* const* Rows, const int32_t* Weights, int Count, int32_t Total, uint16_t* Out,
                 size_t Length, bool Vector);
// True when the vector forms run on this processor.
bool RDResampleVectorAvailable();

// The horizontally filtered rows the vertical pass reads: a ring as deep as
// the widest run of source rows one destination row takes, instead of a whole
// intermediate image. Memory stays a few rows and cost grows with the pixels;
// a row falls out only when no pending destination row is still to read it
// (rows mirrored at an edge may be filtered twice).
template <class T>
class TFilteredRows {
public:
    // Depth: the most source rows, first to last, that one destination row reads.
    TFilteredRows(int Depth, size_t RowLength) : FRowLength(RowLength) {
        FHeld.assign(size_t(std::max(Depth, 1)), -1);
        FRows.resize(FHeld.size() * RowLength);
    }
    // Source row R filtered, by Fill(R, row) when the ring does not hold it.
    template <class Fill>
    const T* Get(int R, Fill&& F) {
        size_t slot = size_t(R) % FHeld.size();
        T* row = FRows.data() + slot * FRowLength;
        if (FHeld[slot] != R) {
            F(R, row);
            FHeld[slot] = R;
        }
        return row;
    }

private:
    size_t FRowLength;
    std::vector<int> FHeld; // the source row in each slot, -1 for none
    std::vector<T> FRows;
};

// The ring depth the vertical table V needs.
int RDRingDepth(const TRDContrib& V);

// The separable two-pass filter on samples of type T (bytes or 16-bit words)
// with C channels per pixel. Row(y) yields source row y; Put(y, row) stores a
// destination row; Progress(n) counts filtered source rows plus finished
// destination rows. Each destination row pulls the filtered source rows it
// needs. Vector false keeps every pass scalar. Stops, the rest of the
// destination unwritten, when the load's meter refuses the work.
template <class T, int C, class GetRow, class PutRow, class Report>
void RDTwoPass(int sw, int sh, int dw, int dh, const TRDFilterEntry& F, GetRow Row, PutRow Put, Report Progress,
               bool Vector = true) {
    static_assert(sizeof(T) <= 2 && (C == 1 || C == 3));
    if (sw == 0 || sh == 0 || dw <= 0 || dh <= 0 || (sw < 2 && sh < 2)) return;
    TRDContrib h = RDContributors(sw, dw, F);
    TRDContrib v = RDContributors(sh, dh, F);
    size_t workRow = size_t(dw) * C;
    TFilteredRows<T> ring(RDRingDepth(v), workRow);
    std::vector<T> out(workRow);
    std::vector<const T*> rows, strip(size_t(std::max(RDRingDepth(v), 1)));
    int filtered = 0; // one past the highest source row filtered so far
    int64_t rowsWritten = 0;
    auto fill = [&](int r, T* o) {
        if constexpr (sizeof(T) == 1) RDFilterRow8(Row(r), o, h, C, Vector);
        else RDFilterRow16(Row(r), o, h, C, Vector);
        filtered = std::max(filtered, r + 1);
        ++rowsWritten;
    };
    for (int y = 0; y < dh; ++y) {
        // The filtered rows and this one, counted before the sum.
        if (!RDLoadWorkAllowed(TRDLoadWork::ResamplePixel, (rowsWritten + 1) * dw)) return;
        rowsWritten = 0;
        int first = v.Start[size_t(y)], last = v.Start[size_t(y) + 1];
        rows.clear();
        for (int k = first; k < last; ++k) rows.push_back(ring.Get(v.Index[size_t(k)], fill));
        const int32_t* w = v.Weight.data() + first;
        // Column strips keep the slices of all the rows one sum reads in the
        // first-level cache: on wide images the whole rows do not fit, and the
        // sum would wait on memory for every tap.
        constexpr size_t kStrip = 2048 / sizeof(T);
        const int count = last - first;
        if (strip.size() < size_t(count)) strip.resize(size_t(count));
        for (size_t from = 0; from < workRow; from += kStrip) {
            const size_t n = std::min(kStrip, workRow - from);
            for (int k = 0; k < count; ++k) strip[size_t(k)] = rows[size_t(k)] + from;
            if constexpr (sizeof(T) == 1)
                RDSumRows8(strip.data(), w, count, v.Total[size_t(y)], out.data() + from, n, Vector);
            else RDSumRows16(strip.data(), w, count, v.Total[size_t(y)], out.data() + from, n, Vector);
        }
        Put(y, out.data());
        Progress(filtered + y + 1);
    }
}

} // namespace tess
