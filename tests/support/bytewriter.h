#pragma once
// Bytes for hand-made test files: appended in one byte order (big- or
// little-endian, chosen at construction), with patches at a position for the
// offsets that are known only later. The writer owns its bytes.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tess::test {

class ByteWriter {
public:
    explicit ByteWriter(bool BigEndian = false) : Big(BigEndian) {}

    size_t Size() const { return Bytes.size(); }
    void U8(uint8_t V) { Bytes.push_back(V); }
    void U16(uint16_t V) {
        if (Big) {
            U8(uint8_t(V >> 8));
            U8(uint8_t(V));
        } else {
            U8(uint8_t(V));
            U8(uint8_t(V >> 8));
        }
    }
    void U32(uint32_t V) {
        if (Big) {
            U16(uint16_t(V >> 16));
            U16(uint16_t(V));
        } else {
            U16(uint16_t(V));
            U16(uint16_t(V >> 16));
        }
    }
    void Put(const std::vector<uint8_t>& Data) { Bytes.insert(Bytes.end(), Data.begin(), Data.end()); }
    // The text's bytes, with a closing zero unless Zero is false.
    void Text(const std::string& S, bool Zero = true) {
        Bytes.insert(Bytes.end(), S.begin(), S.end());
        if (Zero) U8(0);
    }
    void PadTo(size_t NewSize, uint8_t Fill = 0) {
        if (Bytes.size() < NewSize) Bytes.resize(NewSize, Fill);
    }
    void Align2() { PadTo(Bytes.size() + (Bytes.size() & 1)); }
    // Overwrites bytes already written.
    void Set16(size_t At, uint16_t V) { Patch(At, V, 2); }
    void Set32(size_t At, uint32_t V) { Patch(At, V, 4); }
    uint32_t Get32(size_t At) const {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(Bytes.at(At + size_t(i))) << (Big ? 8 * (3 - i) : 8 * i);
        return v;
    }

    bool Big;
    std::vector<uint8_t> Bytes;

private:
    void Patch(size_t At, uint32_t V, int Count) {
        for (int i = 0; i < Count; ++i) {
            int shift = Big ? 8 * (Count - 1 - i) : 8 * i;
            Bytes.at(At + size_t(i)) = uint8_t(V >> shift);
        }
    }
};

// 16- and 32-bit values in one byte order, as bytes.
inline std::vector<uint8_t> U16s(bool Big, std::initializer_list<uint16_t> Values) {
    ByteWriter w(Big);
    for (uint16_t v : Values) w.U16(v);
    return w.Bytes;
}
inline std::vector<uint8_t> U32s(bool Big, std::initializer_list<uint32_t> Values) {
    ByteWriter w(Big);
    for (uint32_t v : Values) w.U32(v);
    return w.Bytes;
}

} // namespace tess::test
