#pragma once
// The named 3 x 3 convolution presets: nine built in, more added at run time.
// The list lives from the processing unit's start hook to its end hook (an
// addition before the start makes it) and holds its own copies of the
// kernels. Outside that span it is empty; an index outside it gives no kernel.

#include "imaging/core/constanttext.h"

#include <array>
#include <cstdint>
#include <string>

namespace tess {

// Nine weights in row order (upper-left .. lower-right), then the divisor (0 is used as 1).
struct TRDConvolutionKernel {
    int32_t Weights[9];
    int32_t Divisor;
};
static_assert(sizeof(TRDConvolutionKernel) == 40);

struct TRDNamedKernel {
    TRDFixedText<16> Name;
    TRDConvolutionKernel Kernel;
};

// The built-in presets, in list order.
inline constexpr std::array<TRDNamedKernel, 9> RDBuiltinFilterPresets = {{
    {"None", {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 0}},
    {"Blur", {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 9}},
    {"Edges", {{1, 1, 1, 1, -8, 1, 1, 1, 1}, 1}},
    {"Emboss", {{-1, 0, 1, -1, 1, 1, -1, 0, 1}, 1}},
    {"High Pass 1", {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 1}},
    {"High Pass 2", {{-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1}},
    {"High Pass 3", {{1, -2, 1, -2, 5, -2, 1, -2, 1}, 1}},
    {"Low Pass 1", {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 10}},
    {"Low Pass 2", {{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16}},
}};
inline constexpr int RDBlurPresetIndex = 1;

// Appends a copy of Kernel under Name; the new index.
int RDAddFilterPreset(const TRDConvolutionKernel& Kernel, const std::string& Name);
// Empties the list and fills it with the built-in presets (at the first look
// at the list, so that a start that never reads a preset builds none).
void RDCreateFilterPresets();
void RDFreeFilterPresets();

int RDFilterPresetCount();
// Null for an index outside the list.
const TRDConvolutionKernel* RDFilterPreset(int Index);
// Empty for an index outside the list.
std::string RDFilterPresetName(int Index);

} // namespace tess
