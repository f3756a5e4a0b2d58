#pragma once
// Integers read from and written to bytes in a given byte order, whatever the
// alignment of the bytes.

#include <cstdint>

namespace tess {

inline uint16_t LoadLE16(const uint8_t* P) { return uint16_t(P[0] | (P[1] << 8)); }
inline uint32_t LoadLE32(const uint8_t* P) {
    return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}
inline uint16_t LoadBE16(const uint8_t* P) { return uint16_t((P[0] << 8) | P[1]); }
inline uint32_t LoadBE32(const uint8_t* P) {
    return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | uint32_t(P[3]);
}
inline uint16_t Load16(const uint8_t* P, bool BigEndian) { return BigEndian ? LoadBE16(P) : LoadLE16(P); }
inline uint32_t Load32(const uint8_t* P, bool BigEndian) { return BigEndian ? LoadBE32(P) : LoadLE32(P); }

inline void StoreLE16(uint8_t* P, uint16_t V) {
    P[0] = uint8_t(V);
    P[1] = uint8_t(V >> 8);
}
inline void StoreLE32(uint8_t* P, uint32_t V) {
    for (int i = 0; i < 4; ++i) P[i] = uint8_t(V >> (8 * i));
}
inline void StoreBE16(uint8_t* P, uint16_t V) {
    P[0] = uint8_t(V >> 8);
    P[1] = uint8_t(V);
}
inline void StoreBE32(uint8_t* P, uint32_t V) {
    for (int i = 0; i < 4; ++i) P[i] = uint8_t(V >> (24 - 8 * i));
}
inline void Store16(uint8_t* P, uint16_t V, bool BigEndian) { BigEndian ? StoreBE16(P, V) : StoreLE16(P, V); }
inline void Store32(uint8_t* P, uint32_t V, bool BigEndian) { BigEndian ? StoreBE32(P, V) : StoreLE32(P, V); }

inline uint16_t Swap16(uint16_t V) { return uint16_t((V >> 8) | (V << 8)); }
inline uint32_t Swap32(uint32_t V) { return (V >> 24) | ((V >> 8) & 0xFF00) | ((V << 8) & 0xFF0000) | (V << 24); }

} // namespace tess
