#pragma once
// What the RAW-preview benchmarks share: a private folder removed at exit, the
// program folder beside the benchmark (where dcrawlib.so lands), a
// photograph-like JPEG made by cjpeg, and a TIFF-structured RAW file whose
// sub-directory holds that JPEG as its preview.

#include "platform/sys/sysutils.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tess::bench {

// A private folder for the run, removed at exit.
inline const std::string& Folder() {
    struct TFolder {
        std::string Path;
        TFolder() {
            char pattern[] = "/tmp/tess-bench-XXXXXX";
            if (const char* d = mkdtemp(pattern)) Path = d;
        }
        ~TFolder() {
            if (!Path.empty()) std::filesystem::remove_all(Path);
        }
    };
    static TFolder folder;
    return folder.Path;
}

// The program folder (bin/ beside bench/), ending with "/".
inline std::string ProgramFolder() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string self(exe, n > 0 ? size_t(n) : 0);
    return ExtractFilePath(self) + "../bin/";
}

// Gradients with noise, compressed by cjpeg (it compresses like a photograph);
// written to Folder()/Name. Empty when cjpeg is missing.
inline std::vector<uint8_t> PhotoJpeg(int Width, int Height, const std::string& Name) {
    std::string ppm = Folder() + "/photo.ppm", jpg = Folder() + "/" + Name;
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << Width << " " << Height << "\n255\n";
        uint32_t seed = 7;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                int noise = int(seed >> 27);
                char px[3] = {char(x * 255 / Width + noise), char(y * 255 / Height + noise),
                              char(((x + y) / 8 + noise) & 255)};
                out.write(px, 3);
            }
    }
    if (std::system(("cjpeg -quality 90 -outfile '" + jpg + "' '" + ppm + "'").c_str()) != 0) return {};
    std::ifstream in(jpg, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The sensor of a RAW file: its size, bits per sample and data bytes.
struct TSensor {
    uint32_t Width = 64, Height = 64, Bits = 16;
    std::vector<uint8_t> Data = std::vector<uint8_t>(64 * 64 * 2);
};

// Header, sensor data, the preview, then the first directory with one
// sub-directory describing the preview (Width x Height, JPEG).
inline std::vector<uint8_t> RawWithPreview(const std::vector<uint8_t>& Jpeg, int Width, int Height,
                                           const TSensor& Sensor) {
    auto put16 = [](std::vector<uint8_t>& B, uint16_t V) {
        B.push_back(uint8_t(V));
        B.push_back(uint8_t(V >> 8));
    };
    auto put32 = [&](std::vector<uint8_t>& B, uint32_t V) {
        put16(B, uint16_t(V));
        put16(B, uint16_t(V >> 16));
    };
    auto entry = [&](std::vector<uint8_t>& B, uint16_t Tag, uint16_t Type, uint32_t Value) {
        put16(B, Tag);
        put16(B, Type);
        put32(B, 1);
        put32(B, Value);
    };
    std::vector<uint8_t> b = {'I', 'I', 42, 0, 0, 0, 0, 0};
    uint32_t sensorAt = uint32_t(b.size());
    b.insert(b.end(), Sensor.Data.begin(), Sensor.Data.end());
    uint32_t jpegAt = uint32_t(b.size());
    b.insert(b.end(), Jpeg.begin(), Jpeg.end());
    if (b.size() & 1) b.push_back(0);
    uint32_t sub = uint32_t(b.size());
    put16(b, 5);
    entry(b, 256, 4, uint32_t(Width));
    entry(b, 257, 4, uint32_t(Height));
    entry(b, 259, 3, 7);
    entry(b, 273, 4, jpegAt);
    entry(b, 279, 4, uint32_t(Jpeg.size()));
    put32(b, 0);
    uint32_t ifd0 = uint32_t(b.size());
    put16(b, 5);
    entry(b, 256, 4, Sensor.Width);
    entry(b, 257, 4, Sensor.Height);
    entry(b, 258, 3, Sensor.Bits);
    entry(b, 273, 4, sensorAt);
    entry(b, 330, 4, sub);
    put32(b, 0);
    for (int i = 0; i < 4; ++i) b[size_t(4 + i)] = uint8_t(ifd0 >> (8 * i));
    return b;
}

// A TIFF-structured camera file (little-endian) whose first directory names a
// maker no rule knows and describes a 160 x 120 colour filter array without
// data, followed by directories of one entry each, back to back, Directories in
// all (18 bytes each); Loop points the last one back at the first.
inline std::vector<uint8_t> CameraChain(size_t Directories, bool Loop) {
    std::vector<uint8_t> b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [&](uint16_t V) {
        b.push_back(uint8_t(V));
        b.push_back(uint8_t(V >> 8));
    };
    auto put32 = [&](uint32_t V) {
        put16(uint16_t(V));
        put16(uint16_t(V >> 16));
    };
    auto entry = [&](uint16_t Tag, uint16_t Type, uint32_t Count, uint32_t Value) {
        put16(Tag);
        put16(Type);
        put32(Count);
        put32(Value);
    };
    const uint32_t first = 8, texts = first + 2 + 6 * 12 + 4;
    put16(6);
    entry(256, 3, 1, 160);
    entry(257, 3, 1, 120);
    entry(258, 3, 1, 16);
    entry(262, 3, 1, 32803);
    entry(271, 2, 5, texts);
    entry(272, 2, 8, texts + 6);
    size_t link = b.size(); // the next-directory field to point at the next one
    put32(0);
    for (char c : std::string("Acme\0\0Chain\0\0\0", 14)) b.push_back(uint8_t(c));
    for (size_t d = 1; d < Directories; ++d) {
        const uint32_t at = uint32_t(b.size());
        for (int i = 0; i < 4; ++i) b[link + size_t(i)] = uint8_t(at >> (8 * i));
        put16(1);
        entry(254, 4, 1, 1);
        link = b.size();
        put32(Loop && d + 1 == Directories ? first : 0);
    }
    return b;
}

inline void WriteBytes(const std::string& Path, const std::vector<uint8_t>& Bytes) {
    std::ofstream(Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
}

} // namespace tess::bench
