#pragma once
// Library-wide defaults: grey weights, dialog background and version text.

#include <cstdint>

namespace tess {

// Percentages of red, green and blue in a grey value: every 8-bit colour-to-grey
// conversion computes (R * Red + G * Green + B * Blue) / 100.
struct TRDGrayWeights {
    int32_t Red;
    int32_t Green;
    int32_t Blue;
};
extern TRDGrayWeights RDGrayWeights;

// Background behind the library's dialogs when they are resized.
inline constexpr uint8_t rdbNone = 0;
inline constexpr uint8_t rdbStripes = 1; // striped grey texture
inline constexpr uint8_t rdbNoise = 2;   // noise texture
extern uint8_t RDDialogsBackground;

inline constexpr char RDLibraryVersion[] = "3.0.3";

// Start and end hooks of the library definitions, run by the library start-up.
void RDDefsInitialize();
void RDDefsFinalize();

} // namespace tess
