#include "imaging/core/psencoders.h"

#include <initializer_list>

namespace tess {

int RDASCII85Encode(const uint8_t*& Input, int Length, uint8_t*& Output, int& Counter) {
    const uint8_t* Start = Output;
    int Line = 0;
    for (int I = 0; I < Length; I += 4) {
        const int N = Length - I < 4 ? Length - I : 4;
        uint32_t V = 0;
        for (int K = 0; K < 4; ++K) V = (V << 8) | (K < N ? Input[K] : 0);
        Input += N;
        int Written;
        if (N == 4 && V == 0) {
            *Output++ = 'z';
            Written = 1;
        } else {
            char Digits[5];
            for (int K = 4; K >= 0; --K) {
                Digits[K] = char('!' + V % 85);
                V /= 85;
            }
            Written = N + 1;
            for (int K = 0; K < Written; ++K) *Output++ = uint8_t(Digits[K]);
        }
        Counter += Written;
        Line += Written;
        if (Line > 74) {
            *Output++ = '\r';
            *Output++ = '\n';
            Line = 0;
        }
    }
    for (char C : {'~', '>', '\r', '\n'}) *Output++ = uint8_t(C);
    return static_cast<int>(Output - Start);
}

int RDRunLengthEncode(const uint8_t* Input, int Length, uint8_t* Output) {
    int O = 0, J = 0;
    while (J < Length) {
        int Run = 1;
        while (J + Run < Length && Run < 128 && Input[J + Run] == Input[J]) ++Run;
        if (Run >= 2) {
            Output[O++] = uint8_t(257 - Run);
            Output[O++] = Input[J];
            J += Run;
            continue;
        }
        // A literal runs until two equal bytes meet; the first of them stays in it.
        int K = J + 1;
        while (K < Length && K - J < 128 && Input[K] != Input[K - 1]) ++K;
        Output[O++] = uint8_t(K - J - 1);
        for (int I = J; I < K; ++I) Output[O++] = Input[I];
        J = K;
    }
    Output[O++] = 128;
    return O;
}

void RDFitSizeToBox(int Width, int Height, int BoxWidth, int BoxHeight, int& NewWidth, int& NewHeight) {
    if (Width == 0 || Height == 0) return;
    const double FH = double(BoxHeight) / Height, FW = double(BoxWidth) / Width;
    const double F = FH < FW ? FH : FW;
    NewWidth = static_cast<int>(Width * F);
    NewHeight = static_cast<int>(Height * F);
    if (NewWidth == 0) NewWidth = 1;
    if (NewHeight == 0) NewHeight = 1;
}

} // namespace tess
