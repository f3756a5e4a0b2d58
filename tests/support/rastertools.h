#pragma once
// Helpers of the raster-format tests: pixels of a file as ImageMagick decodes
// it, pixels of a bitmap in the same layout, and reading or writing a format
// through its stream routines.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/stream.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tess::test {

inline const char* kConvert = "/usr/bin/convert";

inline bool HaveConvert() { return HaveProgram(kConvert); }

// Red, green, blue and alpha bytes of the file's image (or frame), top row first;
// empty when the tool fails.
inline std::string ToolRGBA(const std::string& Path, int Frame = 0, const std::string& Options = "") {
    auto r = RunCommand(std::string(kConvert) + " " + ShellQuote(Path + "[" + std::to_string(Frame) + "]") + " " +
                        Options + " -depth 8 rgba:- 2>/dev/null");
    return r.ExitCode == 0 ? r.Output : std::string();
}

// The same layout from a bitmap and its alpha channel (255 without one).
inline std::string BitmapRGBA(TRDBitmap& B) {
    std::string out;
    TRDBitmap* a = B.HasAlphaChannel() ? B.GetAlphaChannel() : nullptr;
    for (int y = 0; y < B.GetHeight(); ++y)
        for (int x = 0; x < B.GetWidth(); ++x) {
            TRGB c = B.GetPixelRGB(x, y);
            out += char(c.R);
            out += char(c.G);
            out += char(c.B);
            out += char(a ? a->GetPixel8(x, y) : 255);
        }
    return out;
}

// Equal RGBA strings, or the first pixel that differs (a short message, not the bytes).
inline ::testing::AssertionResult SamePixels(const std::string& Got, const std::string& Expected) {
    if (Got == Expected) return ::testing::AssertionSuccess();
    if (Got.size() != Expected.size())
        return ::testing::AssertionFailure() << "sizes " << Got.size() << " and " << Expected.size();
    size_t i = 0;
    while (Got[i] == Expected[i]) ++i;
    auto pixel = [&](const std::string& S) {
        std::string t;
        for (size_t k = i / 4 * 4; k < i / 4 * 4 + 4; ++k) t += std::to_string(uint8_t(S[k])) + " ";
        return t;
    };
    return ::testing::AssertionFailure() << "pixel " << i / 4 << ": " << pixel(Got) << "instead of " << pixel(Expected);
}

// Colour bytes only where the alpha is not 0: transparent pixels may hold any colour.
inline std::string VisibleRGBA(std::string RGBA) {
    for (size_t i = 0; i + 3 < RGBA.size(); i += 4)
        if (RGBA[i + 3] == 0) RGBA[i] = RGBA[i + 1] = RGBA[i + 2] = 0;
    return RGBA;
}

struct ReadResult {
    bool Aborting = false;
    const char* Reason = nullptr;
};

template <typename ReadFn>
ReadResult ReadBytes(const std::string& Bytes, ReadFn&& Fn) {
    TRDMemStream m(Bytes.data(), int64_t(Bytes.size()));
    ReadResult r;
    TRDProgressRecord progress;
    progress.AbortFlag = &r.Aborting;
    Fn(&m, progress);
    r.Reason = progress.FailReason;
    return r;
}

template <typename WriteFn>
std::string WriteBytes(WriteFn&& Fn, bool* Aborting = nullptr) {
    TMemoryStream out;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    Fn(&out, progress);
    if (Aborting) *Aborting = aborting;
    return std::string(static_cast<const char*>(out.GetMemory()), size_t(out.GetSize()));
}

// A stream over memory that counts the bytes read: detectors must not walk a
// large file, and readers that read as they go never ask for much at once.
class CountingStream : public TStream {
public:
    CountingStream(const void* Memory, int64_t Size) : FInner(Memory, Size) {}
    int64_t Read(void* Buffer, int64_t Count) override {
        int64_t n = FInner.Read(Buffer, Count);
        BytesRead += n > 0 ? n : 0;
        LargestRead = std::max(LargestRead, Count);
        ++Reads;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override { return FInner.Seek(Offset, Origin); }
    int64_t GetSize() override { return FInner.GetSize(); }
    int64_t BytesRead = 0;
    int64_t Reads = 0;
    int64_t LargestRead = 0;

private:
    TRDMemStream FInner;
};

// 24 MB files that open like camera RAW files (TIFF both ways, ORF, RAF, CR3)
// and one that opens like a huge icon directory.
inline std::vector<std::string> RawLikeFiles() {
    const std::string body(24u << 20, '\x5A');
    std::vector<std::string> heads = {std::string("II*\0\x08\0\0\0", 8),
                                      std::string("MM\0*\0\0\0\x08", 8),
                                      std::string("IIRO\x08\0\0\0", 8),
                                      "FUJIFILMCCD-RAW 0201FF383501",
                                      std::string("\0\0\0\x18"
                                                  "ftypcrx ",
                                                  12),
                                      std::string("\0\0\1\0\xFF\xFF", 6),
                                      std::string("\xB1\x68\xDE\x3A\x10\0\0\0", 8)};
    std::vector<std::string> files;
    for (const auto& h : heads) files.push_back(h + body.substr(h.size()));
    return files;
}

// A colour test picture of W x H with at most Colors distinct colours.
inline void FillPicture(TRDBitmap& B, int W, int H, int Colors, uint32_t Seed = 1) {
    B.Allocate(W, H, rd24RGB);
    auto noise = PatternBytes(size_t(W) * H, Seed);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int k = (x / 3 + y / 2 + noise[size_t(y) * W + x] % 3) % Colors;
            B.SetPixel24(x, y, TRGB{uint8_t(k * 37), uint8_t(255 - k * 11), uint8_t((k * 97) & 0xFF)});
        }
}

// Truncations and seeded byte changes of Seed, each handed to Read; the reads
// must end without a crash or a hang (the sanitizers watch the memory).
template <typename ReadFn>
void MutateAndRead(const std::string& Seed, uint32_t SeedNo, ReadFn&& Read) {
    for (size_t cut = 0; cut < Seed.size(); cut += 1 + Seed.size() / 61) Read(Seed.substr(0, cut));
    for (uint32_t k = 0; k < 200; ++k) {
        std::string bad = Seed;
        auto r = PatternBytes(8, SeedNo * 1000 + k + 1);
        const size_t at = (size_t(r[0]) << 16 | size_t(r[1]) << 8 | r[2]) % bad.size();
        if (k % 3 == 2) {
            for (size_t i = 0; i < 4 && at + i < bad.size(); ++i) bad[at + i] = char(r[4 + i] | 0x80);
        } else {
            bad[at] = char(bad[at] ^ (1 << (r[3] & 7)));
        }
        Read(bad);
    }
}

} // namespace tess::test
