#pragma once
// Images, portable-anymap files and JPEG files made by the libjpeg tools, shared
// by the format, input/output and camera RAW tests.

#include "imaging/core/bitmap.h"
#include "platform/sys/stream.h"
#include "tests/support/bytewriter.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace tess::test {

// Smooth gradients with a little detail: what a camera gives, what JPEG suits.
inline std::unique_ptr<TRDBitmap> PatternBitmap(int Width, int Height) {
    auto bitmap = std::make_unique<TRDBitmap>(Width, Height, rd24RGB);
    for (int y = 0; y < Height; ++y) {
        uint8_t* row = bitmap->GetScanline(y);
        for (int x = 0; x < Width; ++x) {
            row[3 * x + 0] = uint8_t((x * 255) / std::max(1, Width - 1));               // blue
            row[3 * x + 1] = uint8_t((y * 255) / std::max(1, Height - 1));              // green
            row[3 * x + 2] = uint8_t(((x + y) * 4 + ((x / 8 + y / 8) % 2) * 40) & 255); // red
        }
    }
    return bitmap;
}

// A JPEG of Width x Height that cjpeg makes at Quality from a generated picture;
// Seed shifts the green ramp; Options go to cjpeg as they stand. Callers skip
// when cjpeg is missing.
inline std::vector<uint8_t> MakeJpegWithCjpeg(int Width, int Height, int Quality, int Seed = 0,
                                              const std::string& Options = "") {
    TempDir dir;
    std::string ppm = "P6\n" + std::to_string(Width) + " " + std::to_string(Height) + "\n255\n";
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            ppm += char(x * 255 / Width);
            ppm += char((y * 255 / Height + Seed * 40) & 255);
            ppm += char((x ^ y) & 255);
        }
    WriteFile(dir / "in.ppm", ppm);
    auto r = RunCommand("cjpeg -quality " + std::to_string(Quality) + " " + Options + " -outfile " +
                        ShellQuote(dir / "out.jpg") + " " + ShellQuote(dir / "in.ppm"));
    EXPECT_EQ(r.ExitCode, 0);
    std::string j = ReadFile(dir / "out.jpg");
    return std::vector<uint8_t>(j.begin(), j.end());
}

// A JPEG marker segment: 0xFF, Code, the big-endian length (payload and the
// two length bytes), the payload.
inline std::vector<uint8_t> JpegSegment(uint8_t Code, const std::vector<uint8_t>& Payload) {
    ByteWriter s(true);
    s.U8(0xFF);
    s.U8(Code);
    s.U16(uint16_t(Payload.size() + 2));
    s.Put(Payload);
    return s.Bytes;
}

struct Pnm {
    int Width = 0, Height = 0, Channels = 0, MaxVal = 0;
    std::vector<uint8_t> Data; // samples as stored (16-bit: big-endian pairs)
    int Sample(int X, int Y, int C) const {
        size_t i = (size_t(Y) * Width + X) * Channels + C;
        return MaxVal > 255 ? (Data[2 * i] << 8 | Data[2 * i + 1]) : Data[i];
    }
};

inline Pnm ParsePnm(const std::string& Bytes) {
    Pnm pnm;
    size_t pos = 0;
    auto token = [&]() {
        while (pos < Bytes.size() && (isspace(static_cast<unsigned char>(Bytes[pos])) || Bytes[pos] == '#')) {
            if (Bytes[pos] == '#')
                while (pos < Bytes.size() && Bytes[pos] != '\n') ++pos;
            else ++pos;
        }
        size_t start = pos;
        while (pos < Bytes.size() && !isspace(static_cast<unsigned char>(Bytes[pos]))) ++pos;
        return Bytes.substr(start, pos - start);
    };
    std::string magic = token();
    pnm.Channels = magic == "P6" ? 3 : magic == "P5" ? 1 : 0;
    pnm.Width = std::atoi(token().c_str());
    pnm.Height = std::atoi(token().c_str());
    pnm.MaxVal = std::atoi(token().c_str());
    ++pos;
    if (pos <= Bytes.size()) pnm.Data.assign(Bytes.begin() + long(pos), Bytes.end());
    return pnm;
}

inline std::string ToPpm(TRDBitmap& Bitmap) {
    std::string out = "P6\n" + std::to_string(Bitmap.GetWidth()) + " " + std::to_string(Bitmap.GetHeight()) + "\n255\n";
    for (int y = 0; y < Bitmap.GetHeight(); ++y) {
        const uint8_t* row = Bitmap.GetScanline(y);
        for (int x = 0; x < Bitmap.GetWidth(); ++x) {
            out += char(row[3 * x + 2]);
            out += char(row[3 * x + 1]);
            out += char(row[3 * x + 0]);
        }
    }
    return out;
}

// Largest difference between an rd24RGB bitmap and an 8-bit anymap (grey
// anymaps compare with every channel).
inline int MaxDifference(TRDBitmap& Bitmap, const Pnm& Reference) {
    EXPECT_EQ(Bitmap.GetWidth(), Reference.Width);
    EXPECT_EQ(Bitmap.GetHeight(), Reference.Height);
    if (Bitmap.GetWidth() != Reference.Width || Bitmap.GetHeight() != Reference.Height) return 999;
    if (Reference.Data.size() < size_t(Reference.Width) * Reference.Height * Reference.Channels) return 998;
    int worst = 0;
    for (int y = 0; y < Reference.Height; ++y) {
        const uint8_t* row = Bitmap.GetScanline(y);
        for (int x = 0; x < Reference.Width; ++x)
            for (int c = 0; c < 3; ++c) {
                int expected = Reference.Sample(x, y, Reference.Channels == 3 ? c : 0);
                worst = std::max(worst, std::abs(int(row[3 * x + 2 - c]) - expected));
            }
    }
    return worst;
}

inline double MeanDifference(TRDBitmap& A, TRDBitmap& B) {
    double total = 0;
    for (int y = 0; y < A.GetHeight(); ++y) {
        const uint8_t* a = A.GetScanline(y);
        const uint8_t* b = B.GetScanline(y);
        for (int i = 0; i < A.GetWidth() * 3; ++i) total += std::abs(int(a[i]) - int(b[i]));
    }
    return total / (double(A.GetWidth()) * A.GetHeight() * 3);
}

inline std::unique_ptr<TMemoryStream> MemoryOf(const std::string& Bytes) {
    auto stream = std::make_unique<TMemoryStream>();
    stream->Write(Bytes.data(), int64_t(Bytes.size()));
    stream->SetPosition(0);
    return stream;
}

inline std::string BytesOf(TMemoryStream& Stream) {
    return std::string(static_cast<const char*>(Stream.GetMemory()), size_t(Stream.GetSize()));
}

// A stream that takes only Capacity bytes, as a full disk does.
class TShortStream : public TMemoryStream {
public:
    explicit TShortStream(int64_t Capacity) : FCapacity(Capacity) {}
    int64_t Write(const void* Buffer, int64_t Count) override {
        int64_t room = std::max<int64_t>(0, FCapacity - GetSize());
        return TMemoryStream::Write(Buffer, std::min(Count, room));
    }

private:
    int64_t FCapacity;
};

} // namespace tess::test
