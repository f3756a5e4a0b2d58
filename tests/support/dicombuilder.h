#pragma once
// A DICOM file built element by element (explicit VR little-endian, or one
// fragment of encapsulated data), for the tests and benchmarks of the DICOM
// reader: the fixtures dcmtk's tools then convert.

#include "imaging/formats/dicomvr.h"
#include "platform/sys/byteorder.h"

#include <cstdint>
#include <string>

namespace tess::test {

// A DICOM file in explicit little-endian form, built element by element.
struct DicomImage {
    int Width = 7, Height = 5, Samples = 1, BitsAllocated = 16, BitsStored = 12, Signed = 0, Planar = 0;
    std::string Photometric = "MONOCHROME2";
    std::string Centre, WindowWidth, Intercept, Slope, Frames;
    std::string Pixels; // little-endian samples
    bool Preamble = true;
    std::string Syntax = "1.2.840.10008.1.2.1";
    std::string Fragment; // when set: the one fragment of encapsulated data
};

inline std::string Element(uint16_t Group, uint16_t Elem, const std::string& VR, std::string Value) {
    if (Value.size() % 2) Value += VR == "UI" || VR == "OB" ? '\0' : ' ';
    std::string out(4, '\0');
    StoreLE16(reinterpret_cast<uint8_t*>(&out[0]), Group);
    StoreLE16(reinterpret_cast<uint8_t*>(&out[2]), Elem);
    out += VR;
    uint8_t len[4];
    if (RDDICOMLongLength(VR)) {
        StoreLE32(len, uint32_t(Value.size()));
        out += std::string(2, '\0') + std::string(reinterpret_cast<char*>(len), 4);
    } else {
        StoreLE16(len, uint16_t(Value.size()));
        out += std::string(reinterpret_cast<char*>(len), 2);
    }
    return out + Value;
}

inline std::string US(uint16_t V) { return std::string{char(V & 0xFF), char(V >> 8)}; }

inline std::string BuildDicom(const DicomImage& D) {
    const std::string sop = "1.2.840.10008.5.1.4.1.1.7", instance = "1.2.826.0.1.3680043.2.1143.1";
    std::string meta = Element(2, 1, "OB", std::string("\0\1", 2)) + Element(2, 2, "UI", sop) +
                       Element(2, 3, "UI", instance) + Element(2, 0x10, "UI", D.Syntax) +
                       Element(2, 0x12, "UI", "1.2.826.0.1.3680043.2.1143");
    uint8_t length[4];
    StoreLE32(length, uint32_t(meta.size()));
    meta = Element(2, 0, "UL", std::string(reinterpret_cast<char*>(length), 4)) + meta;
    std::string ds = Element(8, 0x16, "UI", sop) + Element(8, 0x18, "UI", instance) + Element(8, 0x60, "CS", "OT") +
                     Element(0x10, 0x10, "PN", "Test^Image") + Element(0x20, 0x0D, "UI", "1.2.3.7") +
                     Element(0x20, 0x0E, "UI", "1.2.3.8") + Element(0x28, 2, "US", US(uint16_t(D.Samples))) +
                     Element(0x28, 4, "CS", D.Photometric);
    if (D.Samples == 3) ds += Element(0x28, 6, "US", US(uint16_t(D.Planar)));
    if (!D.Frames.empty()) ds += Element(0x28, 8, "IS", D.Frames);
    ds += Element(0x28, 0x10, "US", US(uint16_t(D.Height))) + Element(0x28, 0x11, "US", US(uint16_t(D.Width))) +
          Element(0x28, 0x100, "US", US(uint16_t(D.BitsAllocated))) +
          Element(0x28, 0x101, "US", US(uint16_t(D.BitsStored))) +
          Element(0x28, 0x102, "US", US(uint16_t(D.BitsStored - 1))) +
          Element(0x28, 0x103, "US", US(uint16_t(D.Signed)));
    if (!D.Centre.empty()) ds += Element(0x28, 0x1050, "DS", D.Centre);
    if (!D.WindowWidth.empty()) ds += Element(0x28, 0x1051, "DS", D.WindowWidth);
    if (!D.Intercept.empty()) ds += Element(0x28, 0x1052, "DS", D.Intercept);
    if (!D.Slope.empty()) ds += Element(0x28, 0x1053, "DS", D.Slope);
    if (D.Fragment.empty()) {
        ds += Element(0x7FE0, 0x10, D.BitsAllocated > 8 ? "OW" : "OB", D.Pixels);
    } else {
        std::string f = D.Fragment;
        if (f.size() % 2) f += '\0';
        uint8_t n[4];
        StoreLE32(n, uint32_t(f.size()));
        ds += std::string("\xE0\x7F\x10\0OB\0\0\xFF\xFF\xFF\xFF", 12) + std::string("\xFE\xFF\0\xE0\0\0\0\0", 8) +
              std::string("\xFE\xFF\0\xE0", 4) + std::string(reinterpret_cast<char*>(n), 4) + f +
              std::string("\xFE\xFF\xDD\xE0\0\0\0\0", 8);
    }
    return (D.Preamble ? std::string(128, '\0') + "DICM" + meta : meta) + ds;
}

// D's file with Count tiny private elements of two bytes each before its pixel data.
inline std::string DicomWithTinyElements(const DicomImage& D, size_t Count) {
    const std::string plain = BuildDicom(D);
    std::string tiny;
    tiny.reserve(Count * 10);
    for (size_t i = 0; i < Count; ++i) tiny += Element(0x0009, uint16_t(0x1000 + i % 0xF000), "US", US(uint16_t(i)));
    const size_t pixels = plain.find(std::string("\xE0\x7F\x10\0", 4));
    return plain.substr(0, pixels) + tiny + plain.substr(pixels);
}

} // namespace tess::test
