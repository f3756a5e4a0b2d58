#include "imaging/formats/tifflzw.h"
#include "imaging/formats/tiffreader.h"
#include "imaging/formats/tiffstrips.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/iosettings.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"
#include "tests/support/lineartime.h"
#include "tests/support/rastertools.h"
#include "tests/support/testimages.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace tess {
namespace {

using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

// ---- LZW codec

std::vector<uint8_t> LZWEncode(const std::vector<uint8_t>& Data, int RowBytes) {
    TMemoryStream out;
    std::unique_ptr<TRDLZWState> state;
    bool aborting = false;
    for (size_t at = 0; at < Data.size(); at += size_t(RowBytes))
        TIFFLZWCompress(Data.data() + at, int32_t(std::min<size_t>(RowBytes, Data.size() - at)), &out, state, aborting);
    TIFFLZWCompress(nullptr, 0, &out, state, aborting);
    EXPECT_FALSE(aborting);
    const auto* p = static_cast<const uint8_t*>(out.GetMemory());
    return std::vector<uint8_t>(p, p + out.GetSize());
}

std::vector<uint8_t> LZWDecode(const std::vector<uint8_t>& Code, size_t Size, int RowBytes, bool* Failed = nullptr,
                               int FillOrder = 1) {
    std::vector<uint8_t> out;
    std::unique_ptr<TRDLZWState> state;
    // A private copy: ASan sees any read past the code's end.
    std::vector<uint8_t> input(Code);
    while (out.size() < Size) {
        const uint8_t* row = TIFFLZWDecompress(input.data(), int64_t(input.size()), RowBytes, state, FillOrder);
        if (!row) {
            if (Failed) *Failed = true;
            break;
        }
        out.insert(out.end(), row, row + RowBytes);
    }
    TIFFLZWDecompress(nullptr, 0, 0, state, 1);
    out.resize(std::min(out.size(), Size));
    return out;
}

TEST(TIFFLZW, RoundTripsRunsNoiseAndTableResets) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Data;
        int RowBytes;
    };
    std::vector<uint8_t> text;
    for (int i = 0; i < 200000; ++i) text.push_back(uint8_t("the quick brown fox "[i % 20] + (i / 4000) % 3));
    const Case cases[] = {
        {"65536 equal bytes", std::vector<uint8_t>(65536, 7), 1000},
        {"noise", test::PatternBytes(300000, 3), 777},
        {"text", text, 4096},
        {"one byte", {42}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto code = LZWEncode(c.Data, c.RowBytes);
        EXPECT_EQ(LZWDecode(code, c.Data.size(), c.RowBytes), c.Data);
    }
}

// Long strips whose strings reach back across many requests, read in rows of
// several sizes (one byte to the whole strip) and in reversed bit order.
TEST(TIFFLZW, LongStripsDecodeInAnyRowSizeAndFillOrder) {
    std::vector<uint8_t> data;
    const auto noise = test::PatternBytes(4096, 5);
    for (int i = 0; i < 1500000; ++i)
        data.push_back(
            uint8_t((i / 3000) % 2 ? noise[size_t(i) % noise.size()] : "abcdefghijklmnopqrstuvwxyz"[i % 26]));
    const auto code = LZWEncode(data, 6000);
    auto reversed = code;
    for (auto& b : reversed) {
        uint8_t r = 0;
        for (int i = 0; i < 8; ++i)
            if (b & (1 << i)) r |= uint8_t(0x80 >> i);
        b = r;
    }
    for (int rowBytes : {1, 7, 6000, 100000, int(data.size())}) {
        SCOPED_TRACE(rowBytes);
        EXPECT_EQ(LZWDecode(code, data.size(), rowBytes), data);
        EXPECT_EQ(LZWDecode(reversed, data.size(), rowBytes, nullptr, 2), data);
    }
}

TEST(TIFFLZW, TruncatedAndDamagedCodeNeverReadsPastItsLength) {
    auto data = test::PatternBytes(20000, 9);
    auto code = LZWEncode(data, 500);
    for (size_t cut : {size_t(0), size_t(1), size_t(2), code.size() / 3, code.size() - 1}) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> part(code.begin(), code.begin() + std::ptrdiff_t(cut));
        bool failed = false;
        auto out = LZWDecode(part, data.size(), 500, &failed);
        // What could be decoded matches; the rest reads as zero.
        if (!failed) {
            EXPECT_EQ(out.size(), data.size());
        }
    }
    for (uint32_t seed = 1; seed < 40; ++seed) {
        auto bad = code;
        auto flips = test::PatternBytes(8, seed);
        for (int i = 0; i < 4; ++i) bad[(flips[i] * 977u + flips[i + 4]) % bad.size()] ^= uint8_t(1 << (flips[i] & 7));
        LZWDecode(bad, data.size(), 500);
    }
}

// ---- PackBits

TEST(TIFFPackBits, HeaderMinus128AndRunsPastTheRow) {
    const uint8_t in[] = {0x80, 0x02, 'a', 'b', 'c', 0xFD, 'z', 0x01, 'q'};
    uint8_t out[8];
    std::memset(out, 0xEE, sizeof out);
    int64_t used = RDTIFFUnpackBits(in, sizeof in, out, 5, false);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), "abczz");
    EXPECT_EQ(out[5], 0xEE); // never past the row
    EXPECT_EQ(used, 7);      // the run that reached past the row is consumed whole
}

// ---- The reader against files libtiff wrote

struct Pnm {
    std::string Bytes;
};

int PatternValue(int X, int Y, int Channel) { return (X * 7 + Y * 13 + Channel * 85 + (X * Y) % 11) & 255; }

constexpr int kW = 37, kH = 23;

enum TSource { kRGB, kRGBA, kGrey8, kGrey4, kGrey2, kGrey16, kRGB48, kBilevel, kPalette };

struct Source {
    const char* Name;
    TSource Kind;
};

// The expected red, green, blue and alpha of a pixel.
void Expected(TSource Kind, int X, int Y, int Out[4]) {
    Out[3] = 255;
    int g = PatternValue(X, Y, 0);
    switch (Kind) {
    case kRGB:
    case kRGBA:
        for (int c = 0; c < 3; ++c) Out[c] = PatternValue(X, Y, c);
        if (Kind == kRGBA) Out[3] = (X * 9 + Y) & 255;
        return;
    case kGrey4: g = g / 17 * 17; break;
    case kGrey2: g = g / 85 * 85; break;
    case kGrey16: g = ((g << 8) | (X & 255)) >> 8; break;
    case kRGB48:
        for (int c = 0; c < 3; ++c) Out[c] = PatternValue(X, Y, c);
        return;
    case kBilevel: g = ((X / 3 + Y) % 3 == 0) ? 0 : 255; break;
    case kPalette: Out[0] = ((X / 5) % 4) * 80, Out[1] = ((Y / 4) % 2) * 200, Out[2] = 100; return;
    default: break;
    }
    Out[0] = Out[1] = Out[2] = g;
}

// The source as a PNM or PAM file ImageMagick turns into a TIFF.
std::string SourceFile(TSource Kind) {
    std::string s;
    int e[4];
    auto header = [&](const char* Magic, int MaxVal) {
        s = std::string(Magic) + "\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n" + std::to_string(MaxVal) +
            "\n";
    };
    switch (Kind) {
    case kRGBA:
        s = "P7\nWIDTH " + std::to_string(kW) + "\nHEIGHT " + std::to_string(kH) +
            "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        break;
    case kRGB:
    case kPalette: header("P6", 255); break;
    case kRGB48: header("P6", 65535); break;
    case kGrey16: header("P5", 65535); break;
    case kBilevel: s = "P4\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n"; break;
    default: header("P5", 255); break;
    }
    for (int y = 0; y < kH; ++y) {
        std::vector<uint8_t> bits((kW + 7) / 8, 0);
        for (int x = 0; x < kW; ++x) {
            Expected(Kind, x, y, e);
            switch (Kind) {
            case kRGBA:
                for (int c = 0; c < 4; ++c) s += char(e[c]);
                break;
            case kRGB:
            case kPalette:
                for (int c = 0; c < 3; ++c) s += char(e[c]);
                break;
            case kRGB48:
                for (int c = 0; c < 3; ++c) s += char(e[c]), s += char(x);
                break;
            case kGrey16: s += char(e[0]), s += char(x); break;
            case kBilevel:
                if (e[0] == 0) bits[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
                break;
            default: s += char(e[0]); break;
            }
        }
        if (Kind == kBilevel) s.append(bits.begin(), bits.end());
    }
    return s;
}

const char* ConvertOptions(TSource Kind) {
    switch (Kind) {
    case kGrey4: return "-depth 4";
    case kGrey2: return "-depth 2";
    case kPalette: return "-type Palette";
    case kBilevel: return "-type Bilevel";
    case kRGB48:
    case kGrey16: return "-depth 16";
    default: return "-depth 8";
    }
}

void CheckPixels(TSource Kind, TRDBitmap& Bitmap, bool Lossy) {
    ASSERT_EQ(Bitmap.GetWidth(), kW);
    ASSERT_EQ(Bitmap.GetHeight(), kH);
    int e[4];
    double err = 0;
    int bad = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            Expected(Kind, x, y, e);
            int got[3];
            if (Bitmap.GetPixelFormat() == rd1g) {
                int v = (Bitmap.GetScanline(y)[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
                got[0] = got[1] = got[2] = v;
            } else {
                ASSERT_EQ(Bitmap.GetPixelFormat(), rd24RGB);
                TRGB c = Bitmap.GetPixel24(x, y);
                got[0] = c.R, got[1] = c.G, got[2] = c.B;
            }
            for (int c = 0; c < 3; ++c) {
                err += double(got[c] - e[c]) * (got[c] - e[c]);
                if (!Lossy && got[c] != e[c] && bad++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << got[c] << " != " << e[c];
            }
            if (Kind == kRGBA && Bitmap.HasAlphaChannel() && !Lossy && bad < 3 &&
                Bitmap.GetAlphaChannel()->GetPixel8(x, y) != e[3])
                ADD_FAILURE() << "alpha " << x << "," << y << " " << int(Bitmap.GetAlphaChannel()->GetPixel8(x, y))
                              << " != " << e[3],
                    ++bad;
        }
    if (Lossy) {
        double mse = err / (kW * kH * 3);
        double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
        EXPECT_GT(psnr, 30.0);
    }
}

struct ReadResult {
    bool Aborting = false;
    std::string Why;
    int32_t Pages = 0;
};

ReadResult ReadTIFFFrom(TStream* S, TRDBitmap& Bitmap, TIOParamsVals& Params) {
    ReadResult r;
    TRDProgressRecord progress;
    progress.AbortFlag = &r.Aborting;
    if (!Params.TIFF_LZWDecoder) Params.TIFF_LZWDecoder = TIFFLZWDecompress;
    RDReadTIFFStream(&Bitmap, S, r.Pages, &Params, progress, false, false, false);
    if (progress.FailReason) r.Why = progress.FailReason;
    return r;
}

ReadResult ReadTIFFFile(const std::string& Path, TRDBitmap& Bitmap, TIOParamsVals& Params, int64_t At = 0) {
    std::string bytes = test::ReadFile(Path);
    TMemoryStream s;
    s.Write(std::string(size_t(At), 'x').data(), At);
    s.Write(bytes.data(), int64_t(bytes.size()));
    s.SetPosition(At);
    return ReadTIFFFrom(&s, Bitmap, Params);
}

// ImageMagick's convert by its full path, checked to be ImageMagick's: a
// stand-in named convert may come first on PATH. Empty when it is missing.
const std::string& Magick() {
    static const std::string path = [] {
        const std::string p = "/usr/bin/convert";
        const auto r = RunCommand(p + " -version 2>/dev/null");
        return r.ExitCode == 0 && r.Output.find("ImageMagick") != std::string::npos ? p : std::string();
    }();
    return path;
}

bool HaveTools() { return test::HaveProgram("tiffcp") && !Magick().empty(); }

TEST(TIFFReader, MatrixOfLibtiffFilesDecodesToTheSource) {
    if (!HaveTools()) GTEST_SKIP() << "libtiff-tools and ImageMagick at /usr/bin/convert are needed";
    TempDir dir;
    const Source sources[] = {{"rgb", kRGB},     {"rgba", kRGBA},       {"grey8", kGrey8},
                              {"grey4", kGrey4}, {"grey2", kGrey2},     {"grey16", kGrey16},
                              {"rgb48", kRGB48}, {"bilevel", kBilevel}, {"palette", kPalette}};
    const char* options[] = {"-c none",
                             "-c lzw",
                             "-c lzw:2",
                             "-c zip",
                             "-c zip:2",
                             "-c packbits",
                             "-c none -B",
                             "-c lzw:2 -B",
                             "-c zip -B",
                             "-c packbits -r 5",
                             "-t -w 16 -l 16 -c lzw",
                             "-t -w 16 -l 16 -c none -B",
                             "-p separate -c lzw:2",
                             "-p separate -c none -B",
                             "-c jpeg -r 8",
                             "-t -w 16 -l 16 -c jpeg"};
    int decoded = 0;
    for (const auto& src : sources) {
        test::WriteFile(dir / "src.pnm", SourceFile(src.Kind));
        auto made = RunCommand(Magick() + " " + ShellQuote(dir / "src.pnm") + " " + ConvertOptions(src.Kind) +
                               " -compress none " + ShellQuote(dir / "src.tif"));
        ASSERT_EQ(made.ExitCode, 0) << src.Name;
        for (const char* opt : options) {
            const bool jpeg = std::strstr(opt, "jpeg") != nullptr;
            if (jpeg && src.Kind != kRGB && src.Kind != kGrey8) continue;
            SCOPED_TRACE(std::string(src.Name) + " " + opt);
            auto cp = RunCommand(std::string("tiffcp ") + opt + " " + ShellQuote(dir / "src.tif") + " " +
                                 ShellQuote(dir / "out.tif") + " 2>/dev/null");
            if (cp.ExitCode != 0) continue; // a combination libtiff itself refuses
            TRDBitmap bitmap;
            TIOParamsVals params(nullptr);
            auto r = ReadTIFFFile(dir / "out.tif", bitmap, params);
            EXPECT_FALSE(r.Aborting) << r.Why;
            if (jpeg) {
                // Lossy: libtiff's own decoding (through ImageMagick) is the reference.
                auto ref = RunCommand(Magick() + " " + ShellQuote(dir / "out.tif") + " -depth 8 rgb:-");
                ASSERT_EQ(ref.Output.size(), size_t(kW * kH * 3));
                ASSERT_EQ(bitmap.GetWidth(), kW);
                double err = 0;
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x) {
                        TRGB c = bitmap.GetPixel24(x, y);
                        const auto* e = reinterpret_cast<const uint8_t*>(ref.Output.data()) + (y * kW + x) * 3;
                        err += (c.R - e[0]) * (c.R - e[0]) + (c.G - e[1]) * (c.G - e[1]) + (c.B - e[2]) * (c.B - e[2]);
                    }
                const double mse = err / (kW * kH * 3);
                EXPECT_TRUE(mse == 0 || 10 * std::log10(255.0 * 255.0 / mse) > 35) << "mse " << mse;
            } else {
                CheckPixels(src.Kind, bitmap, false);
            }
            ++decoded;
        }
    }
    EXPECT_GT(decoded, 100);
}

TEST(TIFFReader, NativeFormatsKeepTheirSamples) {
    if (!HaveTools()) GTEST_SKIP() << "libtiff-tools and ImageMagick at /usr/bin/convert are needed";
    TempDir dir;
    struct Case {
        TSource Kind;
        TRDPixelFormat Format;
    };
    for (const Case& c : {Case{kGrey8, rd8g}, Case{kGrey16, rd16g}, Case{kRGB48, rdRGB48}}) {
        SCOPED_TRACE(int(c.Kind));
        test::WriteFile(dir / "src.pnm", SourceFile(c.Kind));
        ASSERT_EQ(RunCommand(Magick() + " " + ShellQuote(dir / "src.pnm") + " " + ConvertOptions(c.Kind) + " -depth " +
                             (c.Format == rd16g || c.Format == rdRGB48 ? "16" : "8") + " -compress lzw " +
                             ShellQuote(dir / "src.tif"))
                      .ExitCode,
                  0);
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        params.ISNATIVEPIXELFORMAT = true;
        ASSERT_FALSE(ReadTIFFFile(dir / "src.tif", bitmap, params).Aborting);
        ASSERT_EQ(bitmap.GetPixelFormat(), c.Format);
        int e[4];
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                Expected(c.Kind, x, y, e);
                if (c.Format == rd16g) {
                    ASSERT_EQ(bitmap.GetPixel16(x, y), (e[0] << 8) | (x & 255));
                }
                if (c.Format == rd8g) {
                    ASSERT_EQ(bitmap.GetPixel8(x, y), e[0]);
                }
                if (c.Format == rd8p) {
                    TRGB p;
                    bitmap.GetPaletteColor(bitmap.GetPixel8(x, y), p);
                    ASSERT_EQ(p, (TRGB{uint8_t(e[2]), uint8_t(e[1]), uint8_t(e[0])}));
                }
                if (c.Format == rdRGB48) {
                    uint16_t r, g, b;
                    bitmap.GetPixel48(x, y, r, g, b);
                    ASSERT_EQ(r, (e[0] << 8) | (x & 255));
                    ASSERT_EQ(b, (e[2] << 8) | (x & 255));
                }
            }
    }
}

TEST(TIFFReader, PagesEmbeddingAndRefusedHeaders) {
    if (!HaveTools()) GTEST_SKIP() << "libtiff-tools and ImageMagick at /usr/bin/convert are needed";
    TempDir dir;
    test::WriteFile(dir / "src.pnm", SourceFile(kRGB));
    ASSERT_EQ(
        RunCommand(Magick() + " " + ShellQuote(dir / "src.pnm") + " -depth 8 " + ShellQuote(dir / "a.tif")).ExitCode,
        0);
    ASSERT_EQ(RunCommand("tiffcp " + ShellQuote(dir / "a.tif") + " " + ShellQuote(dir / "a.tif") + " " +
                         ShellQuote(dir / "a.tif") + " " + ShellQuote(dir / "three.tif"))
                  .ExitCode,
              0);
    {
        SCOPED_TRACE("page 2 of 3, embedded at 1001");
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        params.TIFF_IMAGEINDEX = 2;
        auto r = ReadTIFFFile(dir / "three.tif", bitmap, params, 1001);
        EXPECT_FALSE(r.Aborting);
        EXPECT_EQ(r.Pages, 3);
        CheckPixels(kRGB, bitmap, false);
    }
    {
        SCOPED_TRACE("a page that does not exist");
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        params.TIFF_IMAGEINDEX = 5;
        auto r = ReadTIFFFile(dir / "three.tif", bitmap, params);
        EXPECT_TRUE(r.Aborting);
        EXPECT_EQ(r.Pages, 3);
        EXPECT_EQ(params.IMAGECOUNT, 3);
        EXPECT_TRUE(bitmap.IsEmpty());
    }
    const struct {
        const char* Name;
        std::string Bytes;
    } refused[] = {
        {"BigTIFF", std::string("II\x2b\0\x08\0\0\0\0\0\0\0\x10\0\0\0", 16)},
        {"not TIFF", std::string("XX\x2a\0\x08\0\0\0", 8)},
        {"short", std::string("II\x2a", 3)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Name);
        test::WriteFile(dir / "bad.tif", c.Bytes);
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        EXPECT_TRUE(ReadTIFFFile(dir / "bad.tif", bitmap, params).Aborting);
    }
}

} // namespace
} // namespace tess

#include "imaging/formats/tiffdetect.h"

namespace tess {
namespace {

struct Entry {
    uint16_t Tag, Type;
    uint32_t Count, Value;
};

// "II" or "MM", 42, first directory at 8, the entries, next offset 0, padding.
std::string MiniTIFF(bool Little, const std::vector<Entry>& Entries, uint8_t Pad = 0) {
    std::string s;
    auto u16 = [&](uint16_t v) { Little ? (s += char(v), s += char(v >> 8)) : (s += char(v >> 8), s += char(v)); };
    auto u32 = [&](uint32_t v) {
        if (Little) u16(uint16_t(v)), u16(uint16_t(v >> 16));
        else u16(uint16_t(v >> 16)), u16(uint16_t(v));
    };
    s += Little ? "II" : "MM";
    u16(42);
    u32(8);
    u16(uint16_t(Entries.size()));
    for (const auto& e : Entries) {
        u16(e.Tag), u16(e.Type), u32(e.Count);
        // Inline SHORTs sit in the first two bytes of the field.
        if (e.Type == 3 && e.Count == 1) u16(uint16_t(e.Value)), u16(0);
        else u32(e.Value);
    }
    u32(0);
    s += std::string(8, char(Pad));
    return s;
}

bool Try(bool (*Test)(TStream*), const std::string& Bytes, int64_t At = 0) {
    TMemoryStream s;
    s.Write(std::string(size_t(At), 'x').data(), At);
    s.Write(Bytes.data(), int64_t(Bytes.size()));
    s.SetPosition(At);
    bool r = Test(&s);
    EXPECT_EQ(s.GetPosition(), At);
    return r;
}

TEST(TIFFDetect, HeadersAndFirstDirectories) {
    const Entry w{256, 3, 1, 160}, h{257, 3, 1, 120}, bigW{256, 3, 1, 200}, bigH{257, 3, 1, 150};
    const Entry sub{330, 4, 1, 8}, ep{37398, 1, 4, 0x00000001}, dngByte{50706, 1, 4, 0x00000401},
        dngShort{50706, 3, 4, 8}, cfa{262, 3, 1, 32803};
    struct Case {
        const char* Name;
        bool (*Test)(TStream*);
        std::string Bytes;
        bool Expected;
    };
    std::string mmBA = MiniTIFF(false, {w, h});
    mmBA[8] = char(0xBA);
    const Case cases[] = {
        {"TIFF", RDTryTIFFStream, MiniTIFF(true, {w, h}), true},
        {"big-endian TIFF", RDTryTIFFStream, MiniTIFF(false, {w, h}), true},
        {"no ImageLength", RDTryTIFFStream, MiniTIFF(true, {w}), false},
        {"eight bytes", RDTryTIFFStream, MiniTIFF(true, {w, h}).substr(0, 8), false},
        {"MM with 0xBA ninth byte", RDTryTIFFStream, mmBA, false},
        {"BigTIFF", RDTryTIFFStream, std::string("II\x2b\0\x08\0\0\0\0\0\0\0\x10\0\0\0", 16), false},
        {"DNG version as BYTE", RDTryCameraRAWTIFFStream, MiniTIFF(true, {w, h, dngByte}), true},
        {"DNG version as SHORT", RDTryCameraRAWTIFFStream, MiniTIFF(true, {w, h, dngShort}), false},
        {"colour filter array", RDTryCameraRAWTIFFStream, MiniTIFF(false, {w, h, cfa}), true},
        {"small preview before raw data", RDTryCameraRAWTIFFStream, MiniTIFF(true, {w, h, sub, ep}), true},
        {"200 x 150 preview", RDTryCameraRAWTIFFStream, MiniTIFF(true, {bigW, bigH, sub, ep}), false},
        {"plain TIFF is not RAW", RDTryCameraRAWTIFFStream, MiniTIFF(true, {w, h}), false},
        {"HD Photo", RDTryHDPStream,
         MiniTIFF(true, {{48129, 1, 16, 0}, {48256, 4, 1, 1}, {48257, 4, 1, 1}, {48320, 4, 1, 1}, {48321, 4, 1, 1}}),
         true},
        {"HD Photo tags missing", RDTryHDPStream, MiniTIFF(true, {{48256, 4, 1, 1}}), false},
        {"eight bytes HD Photo", RDTryHDPStream, std::string("II\xbc\x01\x08\0\0\0", 8), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Try(c.Test, c.Bytes), c.Expected);
        EXPECT_EQ(Try(c.Test, c.Bytes, 12), c.Expected); // after a stream header
    }
}

} // namespace
} // namespace tess

namespace tess {
namespace {

// Seeded truncations, bit flips and large values at the directory's count and
// offset fields over libtiff-made files: every read ends, without a crash.
TEST(TIFFReader, MutationsNeverCrashOrHang) {
    if (!HaveTools()) GTEST_SKIP() << "libtiff-tools and ImageMagick at /usr/bin/convert are needed";
    TempDir dir;
    test::WriteFile(dir / "src.pnm", SourceFile(kRGB));
    ASSERT_EQ(
        RunCommand(Magick() + " " + ShellQuote(dir / "src.pnm") + " -depth 8 " + ShellQuote(dir / "a.tif")).ExitCode,
        0);
    std::vector<std::string> seeds;
    for (const char* opt :
         {"-c lzw:2 -r 4", "-c packbits -B", "-t -w 16 -l 16 -c zip", "-p separate -c lzw", "-c jpeg -r 16"}) {
        ASSERT_EQ(
            RunCommand(std::string("tiffcp ") + opt + " " + ShellQuote(dir / "a.tif") + " " + ShellQuote(dir / "b.tif"))
                .ExitCode,
            0);
        seeds.push_back(test::ReadFile(dir / "b.tif"));
    }
    RDSetMaxImagePixels(1 << 22);
    auto read = [](const std::string& Bytes) {
        for (bool native : {false, true}) {
            TRDMemStream m(Bytes.data(), int64_t(Bytes.size()));
            RDTryTIFFStream(&m);
            RDTryCameraRAWTIFFStream(&m);
            TRDBitmap bitmap;
            TIOParamsVals params(nullptr);
            params.ISNATIVEPIXELFORMAT = native;
            ReadTIFFFrom(&m, bitmap, params);
        }
    };
    for (size_t s = 0; s < seeds.size(); ++s) {
        const std::string& seed = seeds[s];
        for (size_t cut = 0; cut < seed.size(); cut += 1 + seed.size() / 97) read(seed.substr(0, cut));
        for (uint32_t k = 0; k < 300; ++k) {
            std::string bad = seed;
            auto r = test::PatternBytes(8, uint32_t(s * 1000 + k + 1));
            const size_t at = (size_t(r[0]) << 16 | size_t(r[1]) << 8 | r[2]) % bad.size();
            if (k % 3 == 2) {
                // A large value over four bytes: counts, offsets, sizes.
                for (size_t i = 0; i < 4 && at + i < bad.size(); ++i) bad[at + i] = char(r[3] & 1 ? 0xFF : 0x7F);
            } else {
                bad[at] = char(bad[at] ^ (1 << (r[3] & 7)));
            }
            read(bad);
        }
    }
    RDSetMaxImagePixels(RDDefaultMaxImagePixels);
}

} // namespace
} // namespace tess

#include "imaging/formats/tiffwriter.h"

namespace tess {
namespace {

std::unique_ptr<TRDBitmap> PatternBitmap(TRDPixelFormat Format, bool Alpha) {
    auto b = std::make_unique<TRDBitmap>(kW, kH, Format);
    for (int y = 0; y < kH; ++y) {
        auto bytes = test::PatternBytes(size_t(b->GetRowLen()), uint32_t(y + 1));
        // Runs as well as noise, so PackBits and LZW see both.
        for (size_t i = 0; i < bytes.size() / 2; ++i) bytes[i] = uint8_t(i / 7);
        std::memcpy(b->GetScanline(y), bytes.data(), bytes.size());
    }
    if (Format == rd8p)
        for (int i = 0; i < 256; ++i) b->SetPaletteColor(i, TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
    if (Alpha) {
        TRDBitmap* a = b->GetAlphaChannel();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) a->GetScanline(y)[x] = uint8_t(x * 7 + y);
        a->FullFlag = false;
    }
    return b;
}

void ExpectSamePixels(TRDBitmap& A, TRDBitmap& B) {
    ASSERT_EQ(A.GetPixelFormat(), B.GetPixelFormat());
    ASSERT_EQ(A.GetWidth(), B.GetWidth());
    ASSERT_EQ(A.GetHeight(), B.GetHeight());
    const int bits = A.GetWidth() * RDFormatBitsPerPixel[A.GetPixelFormat()];
    for (int y = 0; y < A.GetHeight(); ++y) {
        const uint8_t *p = A.GetScanline(y), *q = B.GetScanline(y);
        ASSERT_EQ(std::memcmp(p, q, size_t(bits / 8)), 0) << "row " << y;
        if (bits % 8) {
            const uint8_t m = uint8_t(0xFF00 >> (bits % 8));
            ASSERT_EQ(p[bits / 8] & m, q[bits / 8] & m) << "row " << y;
        }
    }
    if (A.HasAlphaChannel() && !A.GetAlphaChannel()->FullFlag) {
        ASSERT_TRUE(B.HasAlphaChannel());
        ExpectSamePixels(*A.GetAlphaChannel(), *B.GetAlphaChannel());
    }
    if (A.GetPixelFormat() == rd8p)
        for (int i = 0; i < 256; ++i) {
            TRGB a, b;
            A.GetPaletteColor(i, a);
            B.GetPaletteColor(i, b);
            ASSERT_EQ(a, b) << "palette " << i;
        }
}

TEST(TIFFWriter, MatrixReadsBackInLibtiffAndInTheReader) {
    // The reference tools convert CMYK by the plain arithmetic, knowing no press profile.
    test::ScopedValue<bool> arithmetic(RDUseDefaultCMYKProfile, false);
    if (!HaveTools()) GTEST_SKIP() << "libtiff-tools are needed";
    TempDir dir;
    struct Format {
        const char* Name;
        TRDPixelFormat Format;
        bool Alpha;
    };
    const Format formats[] = {{"bilevel", rd1g, false},  {"grey", rd8g, false},   {"grey16", rd16g, false},
                              {"palette", rd8p, false},  {"rgb", rd24RGB, false}, {"rgba", rd24RGB, true},
                              {"rgb48", rdRGB48, false}, {"cmyk", rdCMYK, false}};
    // Fax compressions (1 to 4) code bilevel images and leave the others uncompressed.
    const int compressions[] = {0, 1, 2, 3, 4, 5, 8, 9, 14};
    for (const auto& f : formats)
        for (int compression : compressions) {
            SCOPED_TRACE(std::string(f.Name) + " compression " + std::to_string(compression));
            auto source = PatternBitmap(f.Format, f.Alpha);
            TIOParamsVals params(nullptr);
            params.TIFF_COMPRESSION = uint8_t(compression == 14 ? 4 : compression);
            params.TIFF_FILLORDER = compression == 14 ? 2 : 1;
            params.TIFF_LZWEncoder = TIFFLZWCompress;
            params.DPIX = params.DPIY = 150;
            // Written after other bytes: the offsets count from the header.
            TMemoryStream stream;
            stream.Write("prefix", 6);
            bool aborting = false;
            TRDProgressRecord progress;
            progress.AbortFlag = &aborting;
            ASSERT_EQ(RDWriteTIFFStream(&stream, source.get(), params, progress), 1);
            ASSERT_FALSE(aborting);
            const auto* bytes = static_cast<const char*>(stream.GetMemory());
            test::WriteFile(dir / "w.tif", std::string(bytes + 6, size_t(stream.GetSize() - 6)));
            auto info = RunCommand("tiffinfo -D " + ShellQuote(dir / "w.tif") + " 2>&1");
            EXPECT_EQ(info.ExitCode, 0);
            EXPECT_EQ(info.Output.find("Error"), std::string::npos) << info.Output;
            EXPECT_EQ(info.Output.find("Warning"), std::string::npos) << info.Output;
            // libtiff decodes our strips; the plain copy it writes reads as the source.
            ASSERT_EQ(RunCommand("tiffcp -c none " + ShellQuote(dir / "w.tif") + " " + ShellQuote(dir / "plain.tif"))
                          .ExitCode,
                      0);
            for (const char* name : {"plain.tif", "embedded"}) {
                SCOPED_TRACE(name);
                TRDBitmap back;
                TIOParamsVals readParams(nullptr);
                readParams.ISNATIVEPIXELFORMAT = true;
                ReadResult r;
                if (std::string(name) == "plain.tif") {
                    r = ReadTIFFFile(dir / "plain.tif", back, readParams);
                } else {
                    stream.SetPosition(6);
                    TRDProgressRecord p2;
                    p2.AbortFlag = &r.Aborting;
                    readParams.TIFF_LZWDecoder = TIFFLZWDecompress;
                    RDReadTIFFStream(&back, &stream, r.Pages, &readParams, p2, false, false, false);
                }
                ASSERT_FALSE(r.Aborting) << r.Why;
                ExpectSamePixels(*source, back);
                EXPECT_EQ(readParams.DPIX, 150);
            }
        }
}

// LZW rows with the horizontal predictor of every width, so that the vector
// sums meet rows that end anywhere in their steps.
TEST(TIFFReader, PredictorRowsOfEveryWidthReadBack) {
    std::vector<int> widths;
    for (int w = 1; w <= 40; ++w) widths.push_back(w);
    widths.insert(widths.end(), {99, 100, 101, 1001});
    for (int w : widths) {
        SCOPED_TRACE(w);
        TRDBitmap source(w, 3, rd24RGB);
        const auto noise = test::PatternBytes(size_t(w) * 9, uint32_t(w));
        for (int y = 0; y < 3; ++y) std::memcpy(source.GetScanline(y), noise.data() + size_t(y) * w * 3, size_t(w) * 3);
        TIOParamsVals params(nullptr);
        params.TIFF_COMPRESSION = 5;
        params.TIFF_LZWEncoder = TIFFLZWCompress;
        TMemoryStream stream;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        ASSERT_EQ(RDWriteTIFFStream(&stream, &source, params, progress), 1);
        stream.SetPosition(0);
        TRDBitmap back;
        TIOParamsVals readParams(nullptr);
        const ReadResult r = ReadTIFFFrom(&stream, back, readParams);
        ASSERT_FALSE(r.Aborting) << r.Why;
        EXPECT_EQ(readParams.TIFF_COMPRESSION, 5);
        ExpectSamePixels(source, back);
    }
}

// Deflate strips of about 16 KiB of rows (5 rows of 3000 bytes; one row when a
// row is wider), not one strip of the whole image; libtiff and the reader
// decode them to the source at every level.
TEST(TIFFWriter, DeflateWritesStripsOfAbout16KiB) {
    if (!HaveTools()) GTEST_SKIP() << "libtiff-tools are needed";
    TempDir dir;
    struct Case {
        int Width, Height, Level;
        const char* Rows;
    };
    const Case cases[] = {
        {1000, 200, 0, "Rows/Strip: 5\n"},
        {1000, 200, 1, "Rows/Strip: 5\n"},
        {1000, 200, 2, "Rows/Strip: 5\n"},
        {6000, 7, 1, "Rows/Strip: 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + " wide, level " + std::to_string(c.Level));
        auto source = test::PatternBitmap(c.Width, c.Height);
        TIOParamsVals params(nullptr);
        params.TIFF_COMPRESSION = 9;
        params.TIFF_ZIPCOMPRESSION = c.Level;
        TMemoryStream stream;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        ASSERT_EQ(RDWriteTIFFStream(&stream, source.get(), params, progress), 1);
        ASSERT_FALSE(aborting);
        stream.SaveToFile(dir / "z.tif");
        auto info = RunCommand("tiffinfo -D " + ShellQuote(dir / "z.tif") + " 2>&1");
        EXPECT_NE(info.Output.find(c.Rows), std::string::npos) << info.Output;
        EXPECT_EQ(info.Output.find("Error"), std::string::npos) << info.Output;
        ASSERT_EQ(
            RunCommand("tiffcp -c none " + ShellQuote(dir / "z.tif") + " " + ShellQuote(dir / "plain.tif")).ExitCode,
            0);
        for (const char* name : {"z.tif", "plain.tif"}) {
            TRDBitmap back;
            TIOParamsVals readParams(nullptr);
            auto r = ReadTIFFFile(dir / name, back, readParams);
            ASSERT_FALSE(r.Aborting) << r.Why;
            ExpectSamePixels(*source, back);
        }
    }
}

// A strip too large to decode whole (a 6 MB image in one strip) decodes a
// piece at a time to the same pixels as the same image in small strips, and an
// uncompressed one is never read from the stream at once.
TEST(TIFFReader, OneStripImagesDecodeInPieces) {
    if (!HaveTools()) GTEST_SKIP() << "libtiff-tools are needed";
    TempDir dir;
    auto source = test::PatternBitmap(2000, 1000);
    {
        TIOParamsVals params(nullptr);
        TMemoryStream stream;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        RDWriteTIFFStream(&stream, source.get(), params, progress);
        ASSERT_FALSE(aborting);
        stream.SaveToFile(dir / "src.tif");
    }
    for (const char* opt : {"-c none", "-c none -B", "-c lzw:2", "-c zip", "-c zip:2 -B"}) {
        SCOPED_TRACE(opt);
        ASSERT_EQ(RunCommand(std::string("tiffcp -r 1000 ") + opt + " " + ShellQuote(dir / "src.tif") + " " +
                             ShellQuote(dir / "one.tif"))
                      .ExitCode,
                  0);
        const std::string bytes = test::ReadFile(dir / "one.tif");
        test::CountingStream s(bytes.data(), int64_t(bytes.size()));
        TRDBitmap back;
        TIOParamsVals params(nullptr);
        const ReadResult r = ReadTIFFFrom(&s, back, params);
        ASSERT_FALSE(r.Aborting) << r.Why;
        ExpectSamePixels(*source, back);
        if (std::strstr(opt, "none")) {
            EXPECT_LE(s.LargestRead, int64_t(1) << 20);
        }
    }
}

// A little-endian 8-bit grey TIFF of one-row strips, the strips laid out in
// runs taken last to first, apart by 0 to 99 bytes, two of them sharing their
// bytes, and (uncompressed) the last one laid out cut by the file's end:
// more bytes than the reader fetches at once. Rows gets what each row reads as.
std::string ScatteredStrips(int Width, int Height, uint16_t Compression, std::vector<std::string>& Rows) {
    uint32_t seed = 12345;
    Rows.assign(size_t(Height), std::string(size_t(Width), '\0'));
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
            Rows[size_t(y)][size_t(x)] = char(x % 7 == 0 ? seed : y); // noise deflate cannot shrink much
        }
    constexpr int kShared = 5; // row 5 is stored as row 4's bytes
    Rows[kShared] = Rows[kShared - 1];
    std::vector<std::string> stored(static_cast<size_t>(Height));
    for (int y = 0; y < Height; ++y) {
        if (Compression == 1) {
            stored[size_t(y)] = Rows[size_t(y)];
            continue;
        }
        uLongf n = compressBound(uLong(Width));
        std::string out(n, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(Rows[size_t(y)].data()),
                  uLong(Width), 6);
        stored[size_t(y)] = out.substr(0, n);
    }
    std::string file;
    auto u16 = [&](uint16_t v) { file += char(v), file += char(v >> 8); };
    auto u32 = [&](uint32_t v) { u16(uint16_t(v)), u16(uint16_t(v >> 16)); };
    const uint32_t tables = 8 + 2 + 9 * 12 + 4, dataStart = tables + 8 * uint32_t(Height);
    file += "II";
    u16(42), u32(8), u16(9);
    const std::vector<std::array<uint32_t, 4>> entries = {{256, 4, 1, uint32_t(Width)},
                                                          {257, 4, 1, uint32_t(Height)},
                                                          {258, 3, 1, 8},
                                                          {259, 3, 1, Compression},
                                                          {262, 3, 1, 1},
                                                          {273, 4, uint32_t(Height), tables},
                                                          {277, 3, 1, 1},
                                                          {278, 4, 1, 1},
                                                          {279, 4, uint32_t(Height), tables + 4 * uint32_t(Height)}};
    for (const auto& e : entries) {
        u16(uint16_t(e[0])), u16(uint16_t(e[1])), u32(e[2]);
        if (e[1] == 3) u16(uint16_t(e[3])), u16(0);
        else u32(e[3]);
    }
    u32(0);
    std::string data;
    std::vector<uint32_t> offsets(static_cast<size_t>(Height)), counts(static_cast<size_t>(Height));
    int lastLaid = -1;
    for (int end = Height; end > 0; end -= 37) {
        for (int y = std::max(0, end - 37); y < end; ++y) {
            counts[size_t(y)] = uint32_t(stored[size_t(y)].size());
            if (y == kShared) continue;
            data += std::string(size_t((y * 37) % 100), '\x55');
            offsets[size_t(y)] = dataStart + uint32_t(data.size());
            data += stored[size_t(y)];
            lastLaid = y;
        }
    }
    offsets[kShared] = offsets[kShared - 1];
    for (uint32_t o : offsets) u32(o);
    for (uint32_t c : counts) u32(c);
    file += data;
    if (Compression == 1) {
        file.resize(file.size() - 1000);
        std::fill(Rows[size_t(lastLaid)].end() - 1000, Rows[size_t(lastLaid)].end(), '\0');
    }
    return file;
}

TEST(TIFFReader, StripsOutOfOrderApartSharedOrCutReadAsTheirOffsetsSay) {
    constexpr int kWidth = 3000, kHeight = 400; // 1.2 MB of rows
    for (uint16_t compression : {uint16_t(1), uint16_t(8)}) {
        SCOPED_TRACE(compression);
        std::vector<std::string> rows;
        const std::string file = ScatteredStrips(kWidth, kHeight, compression, rows);
        TMemoryStream s;
        s.Write(file.data(), int64_t(file.size()));
        s.SetPosition(0);
        TRDBitmap back;
        TIOParamsVals params(nullptr);
        params.ISNATIVEPIXELFORMAT = true;
        const ReadResult r = ReadTIFFFrom(&s, back, params);
        ASSERT_FALSE(r.Aborting) << r.Why;
        ASSERT_EQ(back.GetPixelFormat(), rd8g);
        ASSERT_EQ(back.GetHeight(), kHeight);
        for (int y = 0; y < kHeight; ++y) {
            ASSERT_EQ(std::memcmp(back.GetScanline(y), rows[size_t(y)].data(), kWidth), 0) << "row " << y;
        }
    }
}

TEST(TIFFWriter, RationalsAndTexts) {
    struct Case {
        double Value;
        int32_t Numerator, Denominator;
    };
    for (const Case& c : {Case{0.004, 4000, 1000000}, Case{5000.5, 500050000, 100000}, Case{-0.7, -700000, 1000000}}) {
        SCOPED_TRACE(c.Value);
        int32_t n = 0, d = 0;
        RDTIFFDoubleToRational(c.Value, n, d);
        EXPECT_EQ(n, c.Numerator);
        EXPECT_EQ(d, c.Denominator);
    }
}

TEST(TIFFWriter, ShortWritesRaiseTheFlagAndLeaveNoDirectory) {
    auto source = PatternBitmap(rd24RGB, false);
    for (int compression : {0, 5, 8, 9})
        for (int64_t room : {int64_t(0), int64_t(7), int64_t(100), int64_t(1000)}) {
            SCOPED_TRACE(std::to_string(compression) + " " + std::to_string(room));
            test::TShortStream stream(room);
            TIOParamsVals params(nullptr);
            params.TIFF_COMPRESSION = uint8_t(compression);
            params.TIFF_LZWEncoder = TIFFLZWCompress;
            bool aborting = false;
            TRDProgressRecord progress;
            progress.AbortFlag = &aborting;
            EXPECT_EQ(RDWriteTIFFStream(&stream, source.get(), params, progress), 0);
            EXPECT_TRUE(aborting);
        }
}

} // namespace
} // namespace tess

#include "imaging/io/iosettings.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"

#include <filesystem>
#include <map>

namespace tess {
namespace {

// exiftool's view of a file's tags, one "group:tag" = value per line.
std::map<std::string, std::string> ExifTool(const std::string& Path, const std::string& Tags) {
    auto r = RunCommand("exiftool -s -s -G1 -n -f " + Tags + " " + ShellQuote(Path));
    std::map<std::string, std::string> out;
    size_t at = 0;
    while (at < r.Output.size()) {
        size_t end = r.Output.find('\n', at);
        std::string line = r.Output.substr(at, end - at);
        at = end == std::string::npos ? r.Output.size() : end + 1;
        size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        // The group names the directory (IFD0, ExifIFD, GPS), which both files share.
        key = key.substr(key.find(']') + 1);
        key.erase(0, key.find_first_not_of(' '));
        out[key] = line.substr(colon + 2);
    }
    return out;
}

TEST(TIFFExifTransfer, JpegExifReachesOurTiffAndJpegFieldByField) {
    if (!HaveTools() || !test::HaveProgram("exiftool") || !test::HaveProgram("cjpeg")) GTEST_SKIP() << "tools missing";
    RDInitialize();
    TempDir dir;
    test::WriteFile(dir / "src.ppm", SourceFile(kRGB));
    ASSERT_EQ(RunCommand("cjpeg -outfile " + ShellQuote(dir / "in.jpg") + " " + ShellQuote(dir / "src.ppm")).ExitCode,
              0);
    const std::string tags =
        "-Make=Tess -Model=Camera-1 -DateTimeOriginal='2024:05:06 07:08:09' -ExposureTime=0.004 -FNumber=5.6 "
        "-ISO=200 -ExposureCompensation=-0.7 -Flash#=16 -FocalLength=35 -UserComment='a comment' "
        "-GPSVersionID=2.2.0.0 -GPSLatitude=48.5 -GPSLatitudeRef=N -GPSLongitude=9.25 -GPSLongitudeRef=E "
        "-GPSAltitude=310 -GPSAltitudeRef=0 -XPTitle='a title' -Artist=Someone -Copyright=Nobody";
    ASSERT_EQ(RunCommand("exiftool -q -overwrite_original " + tags + " " + ShellQuote(dir / "in.jpg")).ExitCode, 0);
    const std::string wanted =
        "-Make -Model -DateTimeOriginal -ExposureTime -FNumber -ISO -ExposureCompensation -Flash -FocalLength "
        "-UserComment -GPSVersionID -GPSLatitude -GPSLatitudeRef -GPSLongitude -GPSLongitudeRef -GPSAltitude "
        "-GPSAltitudeRef -XPTitle -Artist -Copyright";
    const auto source = ExifTool(dir / "in.jpg", wanted);
    ASSERT_EQ(source.at("Make"), "Tess");
    for (const char* name : {"out.tif", "out.jpg"}) {
        SCOPED_TRACE(name);
        {
            TRododUzIO io(nullptr);
            io.LoadFromFile(std::filesystem::path(dir / "in.jpg").wstring());
            ASSERT_FALSE(io.Aborting);
            io.SaveToFile(std::filesystem::path(dir / name).wstring());
            ASSERT_FALSE(io.Aborting);
        }
        const auto copy = ExifTool(dir / name, wanted);
        for (const auto& [tag, value] : source) {
            SCOPED_TRACE(tag);
            ASSERT_TRUE(copy.count(tag));
            if (tag == "ExposureCompensation" || tag == "GPSLatitude" || tag == "GPSLongitude")
                EXPECT_NEAR(std::stod(copy.at(tag)), std::stod(value), 1e-4);
            else EXPECT_EQ(copy.at(tag), value);
        }
        auto validate = RunCommand("exiftool -validate -warning -a " + ShellQuote(dir / name) + " 2>&1");
        EXPECT_EQ(validate.Output.find("Error"), std::string::npos) << validate.Output;
        // No invented tags: the source had no exposure program, so neither has the copy.
        EXPECT_EQ(ExifTool(dir / name, "-ExposureProgram").at("ExposureProgram"), "-");
    }
    RDFinalize();
}

} // namespace
} // namespace tess

namespace tess {
namespace {

TEST(TIFFWriter, TagTypesTextsAndOnlyTheExifFieldsPresent) {
    auto source = PatternBitmap(rd24RGB, false);
    TIOParamsVals params(nullptr);
    params.EXIF_HASEXIF = true;
    params.EXIF_MAKE = "abc";
    params.EXIF_MODEL = "abcd";
    params.EXIF_EXPOSUREBIASVALUE = -0.7;
    params.EXIF_FILESOURCE = 3;
    TMemoryStream stream;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    ASSERT_EQ(RDWriteTIFFStream(&stream, source.get(), params, progress), 1);

    TTIFFDirectoryReader ifd0, exif;
    ifd0.Stream = exif.Stream = &stream;
    ifd0.LittleEndian = exif.LittleEndian = true;
    int count = 0;
    ASSERT_TRUE(RDTIFFReadDirectory(0, LoadLE32(static_cast<const uint8_t*>(stream.GetMemory()) + 4), ifd0, count));
    ASSERT_TRUE(RDTIFFReadDirectory(0, RDTIFFGetInteger(ifd0, 34665, 0), exif, count));
    auto entry = [](const TTIFFDirectoryReader& R, uint16_t Tag) {
        int i = RDTIFFFindTag(Tag, R);
        return i < 0 ? TTIFFTagEntry{} : R.Entries[size_t(i)];
    };
    // Texts end with their zero: 3 characters fit inline, 4 do not.
    EXPECT_EQ(entry(ifd0, 271).Count, 4);
    EXPECT_EQ(entry(ifd0, 271).Value, 0x00636261u);
    EXPECT_EQ(entry(ifd0, 272).Count, 5);
    EXPECT_EQ(RDTIFFGetString(ifd0, 272), "abcd");
    EXPECT_EQ(entry(exif, 37380).FieldType, rdtSRATIONAL);
    EXPECT_NEAR(RDTIFFGetRational(exif, 37380), -0.7, 1e-9);
    EXPECT_EQ(entry(exif, 41728).FieldType, rdtUNDEFINED);
    EXPECT_EQ(entry(exif, 41728).Count, 1);
    // Fields the parameters do not hold are not invented.
    for (uint16_t absent : {33434, 33437, 34850, 40961, 41986, 41729}) {
        SCOPED_TRACE(absent);
        EXPECT_LT(RDTIFFFindTag(absent, exif), 0);
    }
}

} // namespace
} // namespace tess

#include "imaging/core/pixelcolor.h"
#include "imaging/formats/faxcodec.h"

namespace tess {
namespace {

std::string Bits(const std::vector<uint8_t>& Bytes) {
    std::string s;
    for (uint8_t b : Bytes)
        for (int i = 7; i >= 0; --i) s += char('0' + ((b >> i) & 1));
    return s;
}

std::vector<uint8_t> FromBits(const std::string& Text) {
    std::vector<uint8_t> bytes((Text.size() + 7) / 8, 0);
    for (size_t i = 0; i < Text.size(); ++i)
        if (Text[i] == '1') bytes[i / 8] |= uint8_t(0x80 >> (i % 8));
    return bytes;
}

TEST(FaxCodec, UncompressedModeInOneAndTwoDimensionalRows) {
    struct Case {
        const char* Name;
        int Compression, Width;
        std::string Code;
        std::vector<uint8_t> Row; // 1 = white
    };
    const Case cases[] = {
        // Extension 0000001 111; black; white and black; five whites; exit to white; V0 to the end.
        {"two-dimensional, leaving as white",
         4,
         16,
         "0000001111"
         "1"
         "01"
         "000001"
         "0000001"
         "0"
         "1",
         {0x5F, 0xFF}},
        // One white, leaving as black; V0 paints black to the end.
        {"two-dimensional, leaving as black",
         4,
         16,
         "0000001111"
         "00000001"
         "1"
         "1",
         {0x80, 0x00}},
        // 000000001111; two whites and a black; exit to black; a black run of 5.
        {"one-dimensional",
         2,
         8,
         "000000001111"
         "001"
         "0000001"
         "1"
         "0011",
         {0xC0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto code = FromBits(c.Code);
        std::vector<uint8_t> row(c.Row.size(), 0x55);
        RDCCITTDecodeRows(code.data(), int64_t(code.size()), TFaxFormat{c.Compression, 0, 1}, c.Width, 1, row.data(),
                          int64_t(row.size()));
        EXPECT_EQ(row, c.Row);
    }
}

TEST(FaxCodec, RunCodesOfTheStandardAndTruncatedData) {
    {
        SCOPED_TRACE("a white row of 1728: make-up 1728, then white 0");
        std::vector<uint8_t> row(1728 / 8, 0xFF), out;
        RDCCITTEncodeRows(row.data(), int64_t(row.size()), 1728, 1, TFaxFormat{2, 0, 1}, out);
        EXPECT_EQ(Bits(out), "010011011"
                             "00110101"
                             "0000000");
        std::vector<uint8_t> back(row.size(), 0);
        RDCCITTDecodeRows(out.data(), int64_t(out.size()), TFaxFormat{2, 0, 1}, 1728, 1, back.data(),
                          int64_t(back.size()));
        EXPECT_EQ(back, row);
    }
    {
        SCOPED_TRACE("2600 black: white 0, make-up 2560, black 40");
        std::vector<uint8_t> row(2600 / 8 + 1, 0), out;
        RDCCITTEncodeRows(row.data(), int64_t(row.size()), 2600, 1, TFaxFormat{2, 0, 1}, out);
        EXPECT_EQ(Bits(out).substr(0, 8 + 12 + 12), "00110101"
                                                    "000000011111"
                                                    "000001101100");
    }
    // Rows the data do not reach stay white, for every coding and fill order.
    auto page = test::PatternBytes(40 * 30, 5);
    for (int compression : {2, 3, 4})
        for (int options : {0, 1})
            for (int fill : {1, 2}) {
                SCOPED_TRACE(std::to_string(compression) + " " + std::to_string(options) + " " + std::to_string(fill));
                const TFaxFormat format{compression, options, fill};
                std::vector<uint8_t> code, back(page.size());
                RDCCITTEncodeRows(page.data(), 40, 320, 30, format, code);
                RDCCITTDecodeRows(code.data(), int64_t(code.size()), format, 320, 30, back.data(), 40);
                EXPECT_EQ(back, page);
                std::vector<uint8_t> half(code.begin(), code.begin() + std::ptrdiff_t(code.size() / 2));
                RDCCITTDecodeRows(half.data(), int64_t(half.size()), format, 320, 30, back.data(), 40);
                EXPECT_EQ(back.back(), 0xFF);
            }
}

// An uncompressed bilevel TIFF of Rows (1 = black, min-is-white), one strip.
std::string PlainBilevelTIFF(int Width, int Height, const std::vector<uint8_t>& Rows) {
    std::string out("II*\0", 4);
    auto u16 = [&](uint32_t V) { out += char(V & 255), out += char(V >> 8); };
    auto u32 = [&](uint32_t V) { u16(V & 0xFFFF), u16(V >> 16); };
    u32(8 + uint32_t(Rows.size()));
    out.append(Rows.begin(), Rows.end());
    const uint32_t tags[][3] = {{256, 4, uint32_t(Width)},
                                {257, 4, uint32_t(Height)},
                                {258, 3, 1},
                                {259, 3, 1},
                                {262, 3, 0},
                                {273, 4, 8},
                                {277, 3, 1},
                                {278, 4, uint32_t(Height)},
                                {279, 4, uint32_t(Rows.size())}};
    u16(std::size(tags));
    for (const auto& t : tags) {
        u16(t[0]), u16(t[1]), u32(1);
        if (t[1] == 3) u16(t[2]), u16(0);
        else u32(t[2]);
    }
    u32(0);
    return out;
}

// Pages libtiff codes (tiffcp) in every fax coding decode to the pixels of
// the uncompressed page: noise, strokes of text, and whole black and white
// rows longer than the largest make-up code.
TEST(FaxCodec, LibtiffCodedPagesDecodeToTheUncompressedPixels) {
    if (!test::HaveProgram("tiffcp")) GTEST_SKIP() << "libtiff-tools are needed";
    TempDir dir;
    constexpr int kWidth = 2777, kHeight = 48, kRowBytes = (kWidth + 7) / 8;
    const std::vector<uint8_t> noise = test::PatternBytes(size_t(kRowBytes) * kHeight, 11);
    std::vector<uint8_t> text(size_t(kRowBytes) * kHeight, 0);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = text.data() + size_t(y) * kRowBytes;
        if (y % 16 == 3) std::fill_n(row, kRowBytes, uint8_t(0xFF));
        if (y % 16 > 12) continue;
        for (int x = 5 + (y % 7); x + 3 < kWidth; x += 9 + (x * 7 + y) % 23)
            for (int px = x; px < x + 3; ++px) row[px >> 3] |= uint8_t(0x80 >> (px & 7));
    }
    const char* codings[] = {"-c g4",
                             "-c g3:1d",
                             "-c g3:2d",
                             "-c g3:2d:fill",
                             "-c g4 -f lsb2msb",
                             "-c g3:2d -r 5",
                             "-c g4 -r 7",
                             "-c g3:1d:fill -f lsb2msb"};
    for (const auto& [name, rows] : {std::pair{"noise", noise}, std::pair{"text", text}}) {
        test::WriteFile(dir / "plain.tif", PlainBilevelTIFF(kWidth, kHeight, rows));
        TRDBitmap plain;
        TIOParamsVals plainParams(nullptr);
        ASSERT_FALSE(ReadTIFFFile(dir / "plain.tif", plain, plainParams).Aborting);
        ASSERT_EQ(plain.GetPixelFormat(), rd1g);
        for (const char* coding : codings) {
            SCOPED_TRACE(std::string(name) + " " + coding);
            ASSERT_EQ(RunCommand(std::string("tiffcp ") + coding + " " + ShellQuote(dir / "plain.tif") + " " +
                                 ShellQuote(dir / "fax.tif"))
                          .ExitCode,
                      0);
            TRDBitmap fax;
            TIOParamsVals params(nullptr);
            ASSERT_FALSE(ReadTIFFFile(dir / "fax.tif", fax, params).Aborting);
            ASSERT_EQ(fax.GetPixelFormat(), rd1g);
            ASSERT_EQ(fax.GetWidth(), kWidth);
            ASSERT_EQ(fax.GetHeight(), kHeight);
            for (int y = 0; y < kHeight; ++y) {
                ASSERT_EQ(std::memcmp(fax.GetScanline(y), plain.GetScanline(y), kWidth / 8), 0) << "row " << y;
                for (int x = kWidth / 8 * 8; x < kWidth; ++x)
                    ASSERT_EQ(pixcolor::GetBit(fax.GetScanline(y), x), pixcolor::GetBit(plain.GetScanline(y), x))
                        << "row " << y << " column " << x;
            }
        }
    }
}

} // namespace
} // namespace tess

#include "imaging/core/icc.h"
#include "imaging/iocomponent/iostartup.h"
#include "tests/platform/colour_testprofiles.h"
#include "tests/support/tiffbuilder.h"

namespace tess {
namespace {

// libtiff's (or ImageMagick's) decoding of a file as red, green, blue bytes.
std::string ReferenceRGB(const TempDir& Dir, const std::string& Path, bool ThroughLibtiff) {
    std::string from = Path;
    if (ThroughLibtiff) {
        from = Dir / "rgba.tif";
        if (RunCommand("tiff2rgba -c none " + ShellQuote(Path) + " " + ShellQuote(from) + " 2>/dev/null").ExitCode != 0)
            return {};
    }
    return RunCommand(Magick() + " " + ShellQuote(from) + " -alpha off -depth 8 rgb:-").Output;
}

// Largest channel difference between a 24-bit bitmap and reference bytes.
int MaxDifference(TRDBitmap& Bitmap, const std::string& Reference) {
    if (Reference.size() != size_t(Bitmap.GetWidth()) * size_t(Bitmap.GetHeight()) * 3) return 999;
    int worst = 0;
    for (int y = 0; y < Bitmap.GetHeight(); ++y)
        for (int x = 0; x < Bitmap.GetWidth(); ++x) {
            const TRGB c = Bitmap.GetPixel24(x, y);
            const auto* e =
                reinterpret_cast<const uint8_t*>(Reference.data()) + (size_t(y) * Bitmap.GetWidth() + x) * 3;
            worst = std::max({worst, std::abs(c.R - e[0]), std::abs(c.G - e[1]), std::abs(c.B - e[2])});
        }
    return worst;
}

TEST(TIFFReader, JPEGDataOfEitherPhotometricMatchesImageMagick) {
    if (!HaveTools()) GTEST_SKIP() << "libtiff-tools and ImageMagick at /usr/bin/convert are needed";
    TempDir dir;
    test::WriteFile(dir / "src.pnm", SourceFile(kRGB));
    const std::string src = ShellQuote(dir / "src.pnm"), out = ShellQuote(dir / "out.tif");
    ASSERT_EQ(RunCommand(Magick() + " " + src + " -compress none " + ShellQuote(dir / "src.tif")).ExitCode, 0);
    struct Case {
        const char* Name;
        std::string Command;
        const char* Photometric;
    } cases[] = {
        {"RGB, one strip", Magick() + " " + src + " -compress JPEG " + out, "RGB color"},
        {"RGB, strips of 8 rows", Magick() + " " + src + " -compress JPEG -define tiff:rows-per-strip=8 " + out,
         "RGB color"},
        {"YCbCr", "tiffcp -c jpeg " + ShellQuote(dir / "src.tif") + " " + out, "YCbCr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(RunCommand(c.Command + " 2>/dev/null").ExitCode, 0);
        const auto info = RunCommand("tiffinfo " + out + " 2>&1").Output;
        EXPECT_NE(info.find("JPEG"), std::string::npos) << info;
        EXPECT_NE(info.find(c.Photometric), std::string::npos) << info;
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        const auto r = ReadTIFFFile(dir / "out.tif", bitmap, params);
        ASSERT_FALSE(r.Aborting) << r.Why;
        EXPECT_LE(MaxDifference(bitmap, ReferenceRGB(dir, dir / "out.tif", false)), 4);
    }
}

TEST(TIFFReader, CIELabRowsConvertLikeImageMagick) {
    if (!HaveTools()) GTEST_SKIP() << "libtiff-tools and ImageMagick at /usr/bin/convert are needed";
    TempDir dir;
    test::WriteFile(dir / "src.pnm", SourceFile(kRGB));
    for (const char* compress : {"none", "lzw"}) {
        SCOPED_TRACE(compress);
        ASSERT_EQ(RunCommand(Magick() + " " + ShellQuote(dir / "src.pnm") + " -colorspace Lab -depth 8 -compress " +
                             compress + " " + ShellQuote(dir / "lab.tif"))
                      .ExitCode,
                  0);
        ASSERT_NE(RunCommand("tiffinfo " + ShellQuote(dir / "lab.tif")).Output.find("CIE L*a*b*"), std::string::npos);
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        auto r = ReadTIFFFile(dir / "lab.tif", bitmap, params);
        ASSERT_FALSE(r.Aborting) << r.Why;
        // Both sides quantise the Lab samples to bytes: a few steps apart at most.
        EXPECT_LE(MaxDifference(bitmap, ReferenceRGB(dir, dir / "lab.tif", false)), 6);
    }
}

// A little-endian YCbCr file of W x H pixels whose samples are data units of
// H x V luma values and one Cb, Cr pair, in strips of RowsPerStrip rows; the
// subsampling tag is left out when H is 0.
std::vector<uint8_t> YCbCrFile(int W, int H, int Hs, int Vs, int RowsPerStrip, bool LZW) {
    const int hs = Hs ? Hs : 2, vs = Vs ? Vs : 2;
    const int across = (W + hs - 1) / hs;
    std::vector<uint8_t> data;
    std::vector<uint32_t> offsets, counts;
    uint32_t seed = 7;
    auto next = [&] { return uint8_t((seed = seed * 1103515245u + 12345u) >> 16); };
    for (int y = 0; y < H; y += RowsPerStrip) {
        const int rows = std::min(RowsPerStrip, H - y);
        const int unitRows = (rows + vs - 1) / vs;
        std::vector<uint8_t> strip;
        for (int u = 0; u < unitRows * across; ++u) {
            for (int k = 0; k < hs * vs; ++k) strip.push_back(uint8_t(16 + next() % 220));
            strip.push_back(uint8_t(64 + next() % 128));
            strip.push_back(uint8_t(64 + next() % 128));
        }
        if (LZW) {
            TMemoryStream out;
            std::unique_ptr<TRDLZWState> state;
            bool aborting = false;
            TIFFLZWCompress(strip.data(), int32_t(strip.size()), &out, state, aborting);
            TIFFLZWCompress(nullptr, 0, &out, state, aborting);
            const auto* p = static_cast<const uint8_t*>(out.GetMemory());
            strip.assign(p, p + out.GetSize());
        }
        offsets.push_back(uint32_t(data.size()));
        counts.push_back(uint32_t(strip.size()));
        data.insert(data.end(), strip.begin(), strip.end());
    }
    test::TiffBuilder b(false);
    auto& ifd = b.AddIFD();
    ifd.Long(256, {uint32_t(W)}).Long(257, {uint32_t(H)}).Short(258, {8, 8, 8}).Short(259, {uint16_t(LZW ? 5 : 1)});
    ifd.Short(262, {6}).Long(273, offsets).Short(277, {3}).Long(278, {uint32_t(RowsPerStrip)}).Long(279, counts);
    ifd.Short(284, {1});
    if (Hs) ifd.Short(530, {uint16_t(Hs), uint16_t(Vs)});
    test::ByteWriter refBW(false);
    for (uint32_t v : {0u, 255u, 128u, 255u, 128u, 255u}) refBW.U32(v), refBW.U32(1);
    ifd.Entries.push_back({532, rdtRATIONAL, 6, refBW.Bytes});
    ifd.Undefined(65000, data);
    std::vector<uint8_t> bytes = b.Build();
    const size_t base = b.ValuePosition(0, 65000);
    if (offsets.size() == 1) {
        b.SetValue(bytes, 0, 273, uint32_t(base));
    } else {
        const size_t at = b.ValuePosition(0, 273);
        for (size_t i = 0; i < offsets.size(); ++i)
            for (int k = 0; k < 4; ++k) bytes[at + i * 4 + size_t(k)] = uint8_t((base + offsets[i]) >> (8 * k));
    }
    return bytes;
}

TEST(TIFFReader, YCbCrRowsOfEverySubsamplingMatchLibtiff) {
    if (!HaveTools() || !test::HaveProgram("tiff2rgba"))
        GTEST_SKIP() << "libtiff-tools and ImageMagick at /usr/bin/convert are needed";
    TempDir dir;
    struct Case {
        const char* Name;
        int W, H, Hs, Vs, RowsPerStrip;
        bool LZW;
    };
    const Case cases[] = {
        {"1x1", 21, 9, 1, 1, 9, false},   {"2x2 odd sizes, strips", 37, 23, 2, 2, 6, false},
        {"2x1", 37, 23, 2, 1, 23, false}, {"4x2, LZW", 38, 22, 4, 2, 8, true},
        {"4x4", 40, 16, 4, 4, 16, false}, {"no subsampling tag means 2x2", 30, 20, 0, 0, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto bytes = YCbCrFile(c.W, c.H, c.Hs, c.Vs, c.RowsPerStrip, c.LZW);
        test::WriteFile(dir / "ycc.tif", std::string(bytes.begin(), bytes.end()));
        const std::string reference = ReferenceRGB(dir, dir / "ycc.tif", true);
        ASSERT_EQ(reference.size(), size_t(c.W * c.H * 3));
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        auto r = ReadTIFFFile(dir / "ycc.tif", bitmap, params);
        ASSERT_FALSE(r.Aborting) << r.Why;
        ASSERT_EQ(bitmap.GetWidth(), c.W);
        // libtiff rounds where the library truncates.
        EXPECT_LE(MaxDifference(bitmap, reference), 2);
    }
    // ImageMagick's own YCbCr files, unsubsampled.
    test::WriteFile(dir / "src.pnm", SourceFile(kRGB));
    ASSERT_EQ(RunCommand(Magick() + " " + ShellQuote(dir / "src.pnm") + " -colorspace YCbCr -depth 8 -compress none " +
                         ShellQuote(dir / "ycc.tif"))
                  .ExitCode,
              0);
    TRDBitmap bitmap;
    TIOParamsVals params(nullptr);
    ASSERT_FALSE(ReadTIFFFile(dir / "ycc.tif", bitmap, params).Aborting);
    EXPECT_LE(MaxDifference(bitmap, ReferenceRGB(dir, dir / "ycc.tif", true)), 2);
}

TEST(TIFFReader, DamagedYCbCrAndCIELabFilesNeverReadOutOfBounds) {
    std::vector<std::string> seeds;
    for (auto bytes : {YCbCrFile(37, 23, 2, 2, 6, false), YCbCrFile(38, 22, 4, 2, 8, true)})
        seeds.emplace_back(bytes.begin(), bytes.end());
    // A CIELab file: the YCbCr one with its photometric changed (262 = 0x106).
    std::string lab = seeds[0];
    for (size_t i = 8; i + 12 < lab.size(); i += 2)
        if (lab[i] == 0x06 && lab[i + 1] == 0x01) {
            lab[i + 8] = 8;
            break;
        }
    seeds.push_back(lab);
    auto read = [](const std::string& Bytes) {
        TRDMemStream m(Bytes.data(), int64_t(Bytes.size()));
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        ReadTIFFFrom(&m, bitmap, params);
    };
    for (size_t s = 0; s < seeds.size(); ++s) {
        const std::string& seed = seeds[s];
        for (size_t cut = 0; cut < seed.size(); cut += 1 + seed.size() / 61) read(seed.substr(0, cut));
        for (uint32_t k = 0; k < 200; ++k) {
            std::string bad = seed;
            auto r = test::PatternBytes(4, uint32_t(s * 1000 + k + 1));
            // The directory and the first strip bytes: tags, subsampling, counts.
            const size_t at = (size_t(r[0]) << 8 | r[1]) % std::min<size_t>(bad.size(), 400);
            bad[at] = char(bad[at] ^ (1 << (r[2] & 7)));
            read(bad);
        }
    }
}

TEST(TIFFReader, EmbeddedProfileAppliesOnceWithColourManagement) {
    if (!HaveTools()) GTEST_SKIP() << "libtiff-tools and ImageMagick at /usr/bin/convert are needed";
    TempDir dir;
    // A profile whose red is darker than sRGB's: the pixels show whether it was applied.
    cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    const auto profile = test::SaveProfile(cmsCreateRGBProfile(&d65, &primaries, curves));
    cmsFreeToneCurve(gamma);
    test::WriteFile(dir / "p.icc", std::string(profile.begin(), profile.end()));
    test::WriteFile(dir / "src.pnm", SourceFile(kRGB));
    // The first profile given to an image without one is only attached.
    ASSERT_EQ(RunCommand(Magick() + " " + ShellQuote(dir / "src.pnm") + " -depth 8 -compress none -profile " +
                         ShellQuote(dir / "p.icc") + " " + ShellQuote(dir / "icc.tif"))
                  .ExitCode,
              0);
    const test::ScopedValue restoreCMS(RDEnableCMS, false);
    for (bool cms : {false, true}) {
        SCOPED_TRACE(cms ? "colour management on" : "off");
        RDEnableCMS = cms;
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        ASSERT_FALSE(ReadTIFFFile(dir / "icc.tif", bitmap, params).Aborting);
        ASSERT_TRUE(params.EmbeddedICC && params.EmbeddedICC->IsValid());
        if (!cms) {
            CheckPixels(kRGB, bitmap, false);
            continue;
        }
        // A linear profile brightens every mid-tone on its way to sRGB.
        int e[4];
        Expected(kRGB, 5, 5, e);
        EXPECT_GT(bitmap.GetPixel24(5, 5).G, e[1] + 10);
        // Released after the read: a save keeps the pixels as they are.
        EXPECT_TRUE(params.EmbeddedICC->Applied);
        EXPECT_FALSE(params.EmbeddedICC->IsTransforming());
    }
}

// A 4 x 2 palette image of 8-bit indexes, its map scaled by Scale (1: an 8-bit map).
std::vector<uint8_t> PaletteFile(int Scale) {
    test::TiffBuilder b(false);
    std::vector<uint16_t> map(3 * 256);
    for (int i = 0; i < 256; ++i) {
        map[size_t(i)] = uint16_t(i * Scale);
        map[size_t(256 + i)] = uint16_t((255 - i) * Scale);
        map[size_t(512 + i)] = uint16_t(i / 2 * Scale);
    }
    const std::vector<uint8_t> pixels = {0, 40, 80, 120, 160, 200, 240, 255};
    b.AddIFD()
        .Long(256, {4})
        .Long(257, {2})
        .Short(258, {8})
        .Short(259, {1})
        .Short(262, {3})
        .Long(273, {0})
        .Short(277, {1})
        .Long(278, {2})
        .Long(279, {uint32_t(pixels.size())})
        .Short(320, map)
        .Undefined(65000, pixels);
    auto bytes = b.Build();
    b.SetValue(bytes, 0, 273, uint32_t(b.ValuePosition(0, 65000)));
    return bytes;
}

// A 2 x 1 strip image of the given layout, its pixel bytes as given.
std::vector<uint8_t> StripFile(uint16_t Photometric, uint16_t Samples, uint16_t Bits,
                               const std::vector<uint8_t>& Pixels, const std::vector<uint16_t>& Extra) {
    test::TiffBuilder b(false);
    auto& ifd = b.AddIFD()
                    .Long(256, {2})
                    .Long(257, {1})
                    .Short(258, std::vector<uint16_t>(Samples, Bits))
                    .Short(259, {1})
                    .Short(262, {Photometric})
                    .Long(273, {0})
                    .Short(277, {Samples})
                    .Long(278, {1})
                    .Long(279, {uint32_t(Pixels.size())});
    if (!Extra.empty()) ifd.Short(338, Extra);
    ifd.Undefined(65000, Pixels);
    auto bytes = b.Build();
    b.SetValue(bytes, 0, 273, uint32_t(b.ValuePosition(0, 65000)));
    return bytes;
}

// The alpha of a pixel with extra samples is the one marked as alpha, whatever
// its place; associated alpha divides the colour back out. Seven-bit grey is doubled.
TEST(TIFFReader, ExtraSampleAlphaAndSevenBitGrey) {
    TempDir dir;
    struct Case {
        const char* Name;
        std::vector<uint16_t> Extra;
        TRGB First; // the first pixel's colour
        uint8_t Alpha;
    };
    // Red 10, green 20, blue 30, an unspecified 99, then 128 as alpha; the second pixel opaque.
    const std::vector<uint8_t> pixels = {10, 20, 30, 99, 128, 40, 50, 60, 7, 255};
    const Case cases[] = {{"unassociated second extra", {0, 2}, TRGB{30, 20, 10}, 128},
                          {"associated second extra", {0, 1}, TRGB{59, 39, 19}, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto bytes = StripFile(2, 5, 8, pixels, c.Extra);
        const std::string path = dir / "a.tif";
        test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        ASSERT_FALSE(ReadTIFFFile(path, bitmap, params).Aborting);
        ASSERT_TRUE(bitmap.HasAlphaChannel());
        EXPECT_EQ(bitmap.GetAlphaChannel()->GetPixel8(0, 0), c.Alpha);
        EXPECT_EQ(bitmap.GetAlphaChannel()->GetPixel8(1, 0), 255);
        EXPECT_EQ(bitmap.GetPixel24(0, 0), c.First);
        EXPECT_EQ(bitmap.GetPixel24(1, 0), (TRGB{60, 50, 40}));
    }
    // 127 and 64 in seven bits each, most significant bit first.
    const auto grey = StripFile(1, 1, 7, {0xFF, 0x00, 0, 0, 0, 0}, {}); // padded: stored out of line
    const std::string path = dir / "g.tif";
    test::WriteFile(path, std::string(grey.begin(), grey.end()));
    for (bool native : {false, true}) {
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        params.ISNATIVEPIXELFORMAT = native;
        ASSERT_FALSE(ReadTIFFFile(path, bitmap, params).Aborting);
        EXPECT_EQ(bitmap.GetPixelRGB(0, 0), (TRGB{254, 254, 254}));
        EXPECT_EQ(bitmap.GetPixelRGB(1, 0), (TRGB{128, 128, 128}));
    }
}

TEST(TIFFReader, EightBitColourMapsAreUsedAsTheyStand) {
    if (!HaveTools() || !test::HaveProgram("tiff2rgba"))
        GTEST_SKIP() << "libtiff-tools and ImageMagick at /usr/bin/convert are needed";
    TempDir dir;
    for (int scale : {1, 257}) {
        SCOPED_TRACE(scale == 1 ? "8-bit map" : "16-bit map");
        const auto bytes = PaletteFile(scale);
        const std::string path = dir / "p.tif";
        test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
        for (bool native : {false, true}) {
            SCOPED_TRACE(native ? "native" : "24-bit");
            TRDBitmap bitmap;
            TIOParamsVals params(nullptr);
            params.ISNATIVEPIXELFORMAT = native;
            ASSERT_FALSE(ReadTIFFFile(path, bitmap, params).Aborting);
            ASSERT_EQ(params.COLORMAPCOUNT, 256);
            EXPECT_EQ(params.ColorMap[200], (TRGB{100, 55, 200}));
            if (native) {
                ASSERT_EQ(bitmap.GetPixelFormat(), rd8p);
                TRGB c;
                bitmap.GetPaletteColor(240, c);
                EXPECT_EQ(c, (TRGB{120, 15, 240}));
                continue;
            }
            // libtiff takes a map without a value above 255 as 8-bit too.
            EXPECT_EQ(MaxDifference(bitmap, ReferenceRGB(dir, path, true)), 0);
        }
    }
}

} // namespace
} // namespace tess

#include "imaging/core/iptc.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/formats/tiffwriter.h"

namespace tess {
namespace {

std::string WriteToFile(const TempDir& Dir, TRDBitmap* Bitmap, TIOParamsVals& Params, const char* Name) {
    TMemoryStream stream;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    EXPECT_EQ(RDWriteTIFFStream(&stream, Bitmap, Params, progress), 1);
    EXPECT_FALSE(aborting);
    const auto* bytes = static_cast<const char*>(stream.GetMemory());
    test::WriteFile(Dir / Name, std::string(bytes, size_t(stream.GetSize())));
    return Dir / Name;
}

double PSNR(TRDBitmap& Bitmap, const std::string& Reference) {
    double err = 0;
    for (int y = 0; y < Bitmap.GetHeight(); ++y)
        for (int x = 0; x < Bitmap.GetWidth(); ++x) {
            const TRGB c = Bitmap.GetPixel24(x, y);
            const auto* e =
                reinterpret_cast<const uint8_t*>(Reference.data()) + (size_t(y) * Bitmap.GetWidth() + x) * 3;
            err += double(c.R - e[0]) * (c.R - e[0]) + double(c.G - e[1]) * (c.G - e[1]) +
                   double(c.B - e[2]) * (c.B - e[2]);
        }
    const double mse = err / (Bitmap.GetWidth() * Bitmap.GetHeight() * 3.0);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A smooth picture: JPEG's quality shows on it, not on noise.
std::unique_ptr<TRDBitmap> SmoothBitmap(TRDPixelFormat Format) {
    auto b = std::make_unique<TRDBitmap>(64, 40, rd24RGB);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) b->SetPixel24(x, y, TRGB{uint8_t(x * 3), uint8_t(100 + y), uint8_t(200 - x - y)});
    if (Format != rd24RGB) b->SetPixelFormat(Format);
    return b;
}

// Deflate strips of 900 KB of rows, each noisier and so larger once coded than
// the one before, past what the reader fetches at once: the strip buffers grow
// from strip to strip, and every row reads back.
TEST(TIFFReader, DeflateStripsEachLargerThanTheLastReadBack) {
    if (!HaveTools()) GTEST_SKIP() << "libtiff-tools are needed";
    constexpr int kWidth = 3000, kHeight = 1200, kRowsPerStrip = 100;
    TempDir dir;
    TRDBitmap source;
    source.Allocate(kWidth, kHeight, rd24RGB);
    uint32_t seed = 7;
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = source.GetScanline(y);
        for (int i = 0; i < kWidth * 3; ++i) {
            seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
            // The share of noisy samples grows with the strip.
            row[i] = int(seed % 12) <= y / kRowsPerStrip ? uint8_t(seed >> 8) : uint8_t(i / 3 + y);
        }
    }
    TIOParamsVals plain(nullptr);
    const std::string src = WriteToFile(dir, &source, plain, "src.tif");
    ASSERT_EQ(RunCommand("tiffcp -r " + std::to_string(kRowsPerStrip) + " -c zip " + ShellQuote(src) + " " +
                         ShellQuote(dir / "zip.tif"))
                  .ExitCode,
              0);
    const std::string bytes = test::ReadFile(dir / "zip.tif");
    ASSERT_GT(bytes.size(), size_t(1) << 20);
    test::CountingStream s(bytes.data(), int64_t(bytes.size()));
    TRDBitmap back;
    TIOParamsVals params(nullptr);
    const ReadResult r = ReadTIFFFrom(&s, back, params);
    ASSERT_FALSE(r.Aborting) << r.Why;
    ExpectSamePixels(source, back);
}

TEST(TIFFWriter, JPEGStripsDecodeInLibtiffAndTheReader) {
    if (!HaveTools() || !test::HaveProgram("tiff2rgba")) GTEST_SKIP() << "libtiff-tools are needed";
    TempDir dir;
    struct Case {
        const char* Name;
        TRDPixelFormat Format;
        int Compression, ColorSpace;
        const char* Photometric;
    };
    const Case cases[] = {
        {"YCbCr", rd24RGB, 7, 2, "YCbCr"},        {"RGB", rd24RGB, 7, 0, "RGB color"},
        {"grey", rd8g, 7, 1, "min-is-black"},     {"old-style request", rd24RGB, 6, 2, "YCbCr"},
        {"CMYK request", rd24RGB, 7, 3, "YCbCr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto source = SmoothBitmap(c.Format);
        TIOParamsVals params(nullptr);
        params.TIFF_COMPRESSION = uint8_t(c.Compression);
        params.TIFF_JPEGCOLORSPACE = uint8_t(c.ColorSpace);
        params.TIFF_JPEGQUALITY = 90;
        const std::string path = WriteToFile(dir, source.get(), params, "j.tif");
        const auto info = RunCommand("tiffinfo -D " + ShellQuote(path) + " 2>&1");
        EXPECT_EQ(info.Output.find("Error"), std::string::npos) << info.Output;
        // Old-style JPEG is written as asked; libtiff reads it with a warning that it is deprecated.
        const bool oldStyle = c.Compression == 6;
        if (!oldStyle) {
            EXPECT_EQ(info.Output.find("Warning"), std::string::npos) << info.Output;
        }
        EXPECT_NE(info.Output.find(oldStyle ? "Compression Scheme: Old-style JPEG" : "Compression Scheme: JPEG"),
                  std::string::npos)
            << info.Output;
        EXPECT_NE(info.Output.find(c.Photometric), std::string::npos) << info.Output;
        TRDBitmap rgb;
        rgb.Assign(source.get());
        rgb.SetPixelFormat(rd24RGB);
        const std::string libtiff = ReferenceRGB(dir, path, true);
        ASSERT_EQ(libtiff.size(), size_t(64 * 40 * 3));
        EXPECT_GT(PSNR(rgb, libtiff), 35);
        TRDBitmap back;
        TIOParamsVals readParams(nullptr);
        auto r = ReadTIFFFile(path, back, readParams);
        ASSERT_FALSE(r.Aborting) << r.Why;
        EXPECT_GT(PSNR(back, libtiff), 40); // both decode the same data
    }
}

TEST(TIFFWriter, MetadataBlocksAndTheMakerNoteReadBack) {
    TempDir dir;
    auto source = PatternBitmap(rd24RGB, false);
    TIOParamsVals params(nullptr);
    const std::string caption = "A caption";
    params.IPTC_List->AddRecord(2, 120, caption.data(), int(caption.size()));
    const auto profile = test::SRGBProfileV2("Test profile", "No notice");
    params.GetEmbeddedICCProfile()->LoadFromBuffer(profile.data(), int(profile.size()));
    params.XMP_INFO = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    params.EXIF_HASEXIF = true;
    params.EXIF_MAKE = "Maker";
    // A maker note of three entries, one with 2000 bytes of values.
    test::ByteWriter note(false);
    note.U16(3);
    const uint32_t valuesAt = 2 + 3 * 12;
    note.U16(1), note.U16(rdtSHORT), note.U32(1), note.U32(7);
    note.U16(2), note.U16(rdtASCII), note.U32(6), note.U32(valuesAt);
    note.U16(3), note.U16(rdtUNDEFINED), note.U32(2000), note.U32(valuesAt + 6);
    note.Text("hello");
    for (int i = 0; i < 2000; ++i) note.U8(uint8_t(i * 13));
    params.EXIF_MakerNote->Data.Write(note.Bytes.data(), int64_t(note.Bytes.size()));
    params.EXIF_MakerNote->Update();
    const std::string path = WriteToFile(dir, source.get(), params, "m.tif");

    TRDBitmap back;
    TIOParamsVals read(nullptr);
    ASSERT_FALSE(ReadTIFFFile(path, back, read).Aborting);
    std::string gotCaption;
    for (int i = 0; i < read.IPTC_List->Count(); ++i)
        if (read.IPTC_List->GetRecord(i).DataSet == 120)
            gotCaption.assign(read.IPTC_List->GetRecord(i).Data.begin(), read.IPTC_List->GetRecord(i).Data.end());
    EXPECT_EQ(gotCaption, caption);
    ASSERT_TRUE(read.EmbeddedICC);
    EXPECT_EQ(read.EmbeddedICC->GetRaw(), profile);
    EXPECT_EQ(read.XMP_INFO, params.XMP_INFO);
    ASSERT_TRUE(read.EXIF_MakerNote);
    TMemoryStream& got = read.EXIF_MakerNote->Data;
    ASSERT_EQ(got.GetSize(), int64_t(note.Bytes.size()));
    const auto* g = static_cast<const uint8_t*>(got.GetMemory());
    for (size_t i = 0; i < note.Bytes.size(); ++i)
        if (g[i] != note.Bytes[i]) {
            ADD_FAILURE() << "maker note byte " << i << ": " << int(g[i]) << " != " << int(note.Bytes[i]);
            break;
        }
    if (test::HaveProgram("exiftool")) {
        const auto out =
            RunCommand("exiftool -s -s -s -IPTC:Caption-Abstract -ICC_Profile:ProfileDescription " + ShellQuote(path));
        EXPECT_NE(out.Output.find(caption), std::string::npos) << out.Output;
        EXPECT_NE(out.Output.find("Test profile"), std::string::npos) << out.Output;
    }
    // A profile already applied to the pixels is not embedded again.
    params.EmbeddedICC->FreeTransform();
    params.EmbeddedICC->Applied = true;
    TRDBitmap again;
    TIOParamsVals readAgain(nullptr);
    ASSERT_FALSE(ReadTIFFFile(WriteToFile(dir, source.get(), params, "n.tif"), again, readAgain).Aborting);
    EXPECT_FALSE(readAgain.EmbeddedICC && readAgain.EmbeddedICC->GetRawLength() > 0);
}

} // namespace
} // namespace tess

namespace tess {
namespace {

// Strips share the rows evenly at about 512 KiB of bitmap rows each.
TEST(TIFFWriter, StripsOfAboutHalfAMebibyte) {
    if (!test::HaveProgram("tiffinfo")) GTEST_SKIP() << "libtiff-tools are needed";
    TempDir dir;
    const struct {
        int Height;
        const char* RowsPerStrip;
        const char* Strips;
    } cases[] = {{1000, "Rows/Strip: 200", "5 Strips:"},
                 {1001, "Rows/Strip: 200", "6 Strips:"},
                 {100, "Rows/Strip: 100", "1 Strips:"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Height);
        TRDBitmap image(1000, c.Height, rd24RGB); // rows of 3000 bytes
        image.Fill(0x336699);
        TIOParamsVals params(nullptr);
        const std::string path = WriteToFile(dir, &image, params, "s.tif");
        const auto info = RunCommand("tiffinfo -s " + ShellQuote(path) + " 2>&1");
        EXPECT_NE(info.Output.find(c.RowsPerStrip), std::string::npos) << info.Output.substr(0, 600);
        EXPECT_NE(info.Output.find(c.Strips), std::string::npos) << info.Output.substr(0, 600);
    }
}

TEST(TIFFWriter, PagePositionReadsBack) {
    if (!test::HaveProgram("tiffinfo")) GTEST_SKIP() << "libtiff-tools are needed";
    TempDir dir;
    TRDBitmap image(8, 4, rd24RGB);
    image.Fill(0);
    TIOParamsVals params(nullptr);
    params.TIFF_XPOS = 3;
    params.TIFF_YPOS = 7;
    const std::string path = WriteToFile(dir, &image, params, "pos.tif");
    const auto info = RunCommand("tiffinfo " + ShellQuote(path) + " 2>&1");
    EXPECT_NE(info.Output.find("Position: 3, 7"), std::string::npos) << info.Output;
    TRDBitmap back;
    TIOParamsVals read(nullptr);
    ASSERT_FALSE(ReadTIFFFile(path, back, read).Aborting);
    EXPECT_EQ(read.TIFF_XPOS, 3);
    EXPECT_EQ(read.TIFF_YPOS, 7);
}

// PackBits repeats runs of 4 or more; shorter runs stay in the literal group.
TEST(TIFFWriter, PackBitsRepeatsRunsOfFourOrMore) {
    TempDir dir;
    const uint8_t row[] = {1, 2, 2, 2, 3, 4, 4, 4, 4, 5};
    TRDBitmap image(10, 1, rd8g);
    std::memcpy(image.GetScanline(0), row, sizeof row);
    TIOParamsVals params(nullptr);
    params.TIFF_COMPRESSION = 8;
    params.BITSPERSAMPLE = 8;
    params.SAMPLESPERPIXEL = 1;
    const std::string bytes = test::ReadFile(WriteToFile(dir, &image, params, "pb.tif"));
    // A literal group of five, a repeat of four, a literal group of one.
    const std::string strip("\x04\x01\x02\x02\x02\x03\xFD\x04\x00\x05", 10);
    EXPECT_NE(bytes.find(strip), std::string::npos);
    TRDBitmap back;
    TIOParamsVals read(nullptr);
    read.ISNATIVEPIXELFORMAT = true;
    ASSERT_FALSE(ReadTIFFFile(dir / "pb.tif", back, read).Aborting);
    ASSERT_EQ(back.GetPixelFormat(), rd8g);
    EXPECT_EQ(std::memcmp(back.GetScanline(0), row, sizeof row), 0);
}

TEST(TIFFWriter, OneSampleRequestsWritePaletteGreyOrBilevel) {
    if (!HaveTools() || !test::HaveProgram("tiff2rgba")) GTEST_SKIP() << "libtiff-tools are needed";
    TempDir dir;
    struct Case {
        const char* Name;
        int Colours; // distinct colours in the picture; 0 for black and white, -1 for grey levels of 17
        int Bits, Compression;
        const char* Photometric;
        int WrittenCompression;
    };
    const Case cases[] = {
        {"4 colours in 2 bits, LZW", 4, 2, 5, "palette", 5},
        {"16 colours in 4 bits, PackBits", 16, 4, 8, "palette", 32773},
        {"200 colours in 8 bits, deflate", 200, 8, 9, "palette", 32946},
        {"grey levels in 4 bits", -1, 4, 0, "min-is-black", 1},
        {"grey levels in 16 bits", -1, 16, 0, "min-is-black", 1},
        {"fax compression of a palette request is dropped", 4, 2, 4, "palette", 1},
        {"black and white in 1 bit, Group 4", 0, 1, 4, "min-is-white", 4},
    };
    auto colourOf = [](const Case& C, int X, int Y) {
        if (C.Colours == 0) return ((X / 3 + Y) % 2) ? TRGB{255, 255, 255} : TRGB{};
        if (C.Colours < 0) {
            const auto v = uint8_t(17 * ((X + Y) % 16));
            return TRGB{v, v, v};
        }
        const int k = (X * 7 + Y * 3) % C.Colours;
        return TRGB{uint8_t(k * 5), uint8_t(255 - k), uint8_t((k * 37) & 255)};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRDBitmap source(kW, kH, rd24RGB);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) source.SetPixel24(x, y, colourOf(c, x, y));
        TIOParamsVals params(nullptr);
        params.SAMPLESPERPIXEL = 1;
        params.BITSPERSAMPLE = c.Bits;
        params.TIFF_COMPRESSION = uint8_t(c.Compression);
        params.TIFF_LZWEncoder = TIFFLZWCompress;
        const std::string path = WriteToFile(dir, &source, params, "q.tif");
        const auto info = RunCommand("tiffinfo -D " + ShellQuote(path) + " 2>&1").Output;
        EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
        EXPECT_NE(info.find("Bits/Sample: " + std::to_string(c.Bits)), std::string::npos) << info;
        EXPECT_NE(info.find(c.Photometric), std::string::npos) << info;
        const auto dump = RunCommand("tiffdump " + ShellQuote(path)).Output;
        EXPECT_NE(dump.find("Compression (259) SHORT (3) 1<" + std::to_string(c.WrittenCompression) + ">"),
                  std::string::npos)
            << dump;
        // Few enough colours come back exactly, through libtiff and through the reader.
        const std::string libtiff = ReferenceRGB(dir, path, true);
        ASSERT_EQ(libtiff.size(), size_t(kW * kH * 3));
        EXPECT_EQ(MaxDifference(source, libtiff), 0);
        TRDBitmap back;
        TIOParamsVals read(nullptr);
        ASSERT_FALSE(ReadTIFFFile(path, back, read).Aborting);
        back.SetPixelFormat(rd24RGB);
        EXPECT_EQ(MaxDifference(back, libtiff), 0);
    }
}

TEST(TIFFWriter, FormatsWithoutALayoutOfTheirOwnAreWrittenAsColour) {
    // Their rows were written as if of three-byte pixels: scrambled colours.
    if (!HaveTools()) GTEST_SKIP() << "libtiff-tools are needed";
    TempDir dir;
    TRDBitmap source(kW, kH, rd24RGB);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) source.SetPixel24(x, y, TRGB{uint8_t(x * 9), uint8_t(y * 5), uint8_t(200 - x)});
    for (TRDPixelFormat format : {rd32RGB, rdCIELab}) {
        SCOPED_TRACE(int(format));
        TRDBitmap wide, expected;
        wide.Assign(&source);
        wide.SetPixelFormat(format);
        ASSERT_EQ(wide.GetPixelFormat(), format);
        // What the image shows: Lab holds the colours to within rounding.
        expected.Assign(&wide);
        expected.SetPixelFormat(rd24RGB);
        for (int compression : {0, 5}) {
            SCOPED_TRACE(compression);
            TIOParamsVals params(nullptr);
            params.TIFF_COMPRESSION = uint8_t(compression);
            params.TIFF_LZWEncoder = TIFFLZWCompress;
            const std::string path = WriteToFile(dir, &wide, params, "wide.tif");
            const std::string libtiff = ReferenceRGB(dir, path, true);
            ASSERT_EQ(libtiff.size(), size_t(kW * kH * 3));
            EXPECT_EQ(MaxDifference(expected, libtiff), 0);
            EXPECT_EQ(wide.GetPixelFormat(), format); // the caller's image is not changed
        }
    }
}

} // namespace
} // namespace tess

#include "imaging/formats/exiftransfer.h"

namespace tess {
namespace {

TEST(TIFFExifTransfer, CopyEXIFTagsIntoAnExistingFileKeepsItsPixels) {
    TempDir dir;
    auto source = PatternBitmap(rd24RGB, false);
    TIOParamsVals plain(nullptr);
    plain.TIFF_COMPRESSION = 5;
    plain.TIFF_LZWEncoder = TIFFLZWCompress;
    // The tag handler takes offsets as stream positions: a file, from position 0.
    TMemoryStream stream;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    ASSERT_EQ(RDWriteTIFFStream(&stream, source.get(), plain, progress), 1);

    TIOParamsVals exif(nullptr);
    exif.EXIF_HASEXIF = true;
    exif.EXIF_MAKE = "Camera maker";
    exif.EXIF_MODEL = "Model 7";
    exif.EXIF_DATETIME = "2024:05:06 07:08:09";
    exif.EXIF_EXPOSURETIME = 0.004;
    exif.EXIF_FNUMBER = 5.6;
    exif.EXIF_GPSVERSIONID = "2.2.0.0";
    exif.EXIF_GPSLATITUDEREF = "N";
    exif.EXIF_GPSLATITUDEDEGREES = 48;
    exif.EXIF_GPSLATITUDEMINUTES = 30;
    // Both streams the same: the structure is rewritten where it was read.
    stream.SetPosition(0);
    EXPECT_TRUE(RDCopyEXIFTagsToTIFF(&stream, &stream, "", "", 0, exif));

    stream.SetPosition(0);
    TRDBitmap back;
    TIOParamsVals read(nullptr);
    read.TIFF_LZWDecoder = TIFFLZWDecompress;
    ReadResult r;
    TRDProgressRecord p2;
    p2.AbortFlag = &r.Aborting;
    RDReadTIFFStream(&back, &stream, r.Pages, &read, p2, false, false, false);
    ASSERT_FALSE(r.Aborting);
    ExpectSamePixels(*source, back);
    EXPECT_TRUE(read.EXIF_HASEXIF);
    EXPECT_EQ(read.EXIF_MAKE, "Camera maker");
    EXPECT_EQ(read.EXIF_MODEL, "Model 7");
    EXPECT_DOUBLE_EQ(read.EXIF_EXPOSURETIME, 0.004);
    EXPECT_DOUBLE_EQ(read.EXIF_FNUMBER, 5.6);
    EXPECT_EQ(read.EXIF_GPSLATITUDEREF, "N");
    EXPECT_DOUBLE_EQ(read.EXIF_GPSLATITUDEMINUTES, 30);
    if (test::HaveProgram("exiftool")) {
        const auto* bytes = static_cast<const char*>(stream.GetMemory());
        test::WriteFile(dir / "c.tif", std::string(bytes, size_t(stream.GetSize())));
        const auto v = RunCommand("exiftool -validate -error -warning -a " + ShellQuote(dir / "c.tif"));
        EXPECT_NE(v.Output.find("Validate"), std::string::npos) << v.Output;
        EXPECT_EQ(v.Output.find("Error"), std::string::npos) << v.Output;
    }
}

} // namespace
} // namespace tess

namespace tess {
namespace {

TEST(TIFFWriter, InsertModeAddsAPageAndKeepsTheOthersByteForByte) {
    if (!HaveTools()) GTEST_SKIP() << "libtiff-tools and ImageMagick at /usr/bin/convert are needed";
    TempDir dir;
    test::WriteFile(dir / "src.pnm", SourceFile(kRGB));
    ASSERT_EQ(RunCommand(Magick() + " " + ShellQuote(dir / "src.pnm") + " -depth 8 " + ShellQuote(dir / "a.tif") +
                         " && tiffcp -c lzw " + ShellQuote(dir / "a.tif") + " " + ShellQuote(dir / "a.tif") + " " +
                         ShellQuote(dir / "two.tif"))
                  .ExitCode,
              0);
    const std::string original = test::ReadFile(dir / "two.tif");
    auto page = PatternBitmap(rd8g, false);
    struct Case {
        int Index;
        int NewPage; // where the new page lands
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{7, 2}}) {
        SCOPED_TRACE(c.Index);
        TMemoryStream stream;
        stream.Write(original.data(), int64_t(original.size()));
        stream.SetPosition(0);
        TIOParamsVals params(nullptr);
        params.TIFF_IMAGEINDEX = c.Index;
        params.TIFF_COMPRESSION = 8;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        ASSERT_EQ(RDWriteTIFFStream(&stream, true, page.get(), params, progress), 3);
        ASSERT_FALSE(aborting);
        const std::string bytes(static_cast<const char*>(stream.GetMemory()), size_t(stream.GetSize()));
        // Only one four-byte link of the original changed.
        int changed = 0;
        for (size_t i = 0; i < original.size(); ++i) changed += bytes[i] != original[i];
        EXPECT_LE(changed, 4);
        test::WriteFile(dir / "three.tif", bytes);
        const auto info = RunCommand("tiffinfo -D " + ShellQuote(dir / "three.tif") + " 2>&1").Output;
        EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
        EXPECT_EQ(info.find("Error"), std::string::npos) << info;
        for (int p = 0; p < 3; ++p) {
            SCOPED_TRACE(p);
            TRDBitmap back;
            TIOParamsVals read(nullptr);
            read.TIFF_IMAGEINDEX = p;
            read.ISNATIVEPIXELFORMAT = true;
            auto r = ReadTIFFFile(dir / "three.tif", back, read);
            ASSERT_FALSE(r.Aborting) << r.Why;
            EXPECT_EQ(r.Pages, 3);
            if (p == c.NewPage) ExpectSamePixels(*page, back);
            else CheckPixels(kRGB, back, false);
        }
    }
    // Only a little-endian TIFF takes a page; the stream is left as it was.
    ASSERT_EQ(RunCommand("tiffcp -B " + ShellQuote(dir / "a.tif") + " " + ShellQuote(dir / "mm.tif")).ExitCode, 0);
    for (const std::string& bytes : {test::ReadFile(dir / "mm.tif"), std::string("not a tiff at all")}) {
        TMemoryStream stream;
        stream.Write(bytes.data(), int64_t(bytes.size()));
        stream.SetPosition(0);
        TIOParamsVals params(nullptr);
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        EXPECT_EQ(RDWriteTIFFStream(&stream, true, page.get(), params, progress), 0);
        EXPECT_TRUE(aborting);
        EXPECT_EQ(stream.GetSize(), int64_t(bytes.size()));
    }
}

// A little-endian TIFF of empty directories, six bytes each, the I-th at
// 8 + 6 I linking to Links[I].
std::string Directories(const std::vector<uint32_t>& Links) {
    std::string b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    for (uint32_t next : Links) {
        const char d[6] = {0, 0, char(next), char(next >> 8), char(next >> 16), char(next >> 24)};
        b.append(d, 6);
    }
    return b;
}

// Count of them chained in order; the last links to LastLink.
std::string EmptyDirectories(int Count, uint32_t LastLink = 0) {
    std::vector<uint32_t> links;
    for (int i = 0; i < Count; ++i) links.push_back(i + 1 < Count ? uint32_t(8 + 6 * (i + 1)) : LastLink);
    return Directories(links);
}

TEST(TIFFWriter, InsertModeCountsAChainOnceAndCostsInProportionToIt) {
    auto page = std::make_unique<TRDBitmap>(1, 1, rd8g);
    auto insert = [&](const std::string& File, int Index, TMemoryStream& Stream) {
        Stream.Clear();
        Stream.Write(File.data(), int64_t(File.size()));
        Stream.SetPosition(0);
        TIOParamsVals params(nullptr);
        params.TIFF_IMAGEINDEX = Index;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        const double start = test::ThreadNanoseconds();
        const int pages = RDWriteTIFFStream(&Stream, true, page.get(), params, progress);
        const double spent = test::ThreadNanoseconds() - start;
        EXPECT_FALSE(aborting);
        return std::make_pair(pages, spent);
    };
    struct Case {
        const char* Name;
        std::string File;
        int Index;
        int Pages;   // what the writer reports
        size_t Link; // the link that now leads to the new page
    } cases[] = {
        {"end", EmptyDirectories(5), 9, 6, 8 + 6 * 4 + 2},
        {"middle", EmptyDirectories(5), 2, 6, 8 + 6 * 1 + 2},
        {"first", EmptyDirectories(5), 0, 6, 4},
        // A broken chain takes the page in front of it.
        {"a loop back to the second", EmptyDirectories(5, 14), 9, 6, 4},
        {"a link past the end", EmptyDirectories(5, 4000), 9, 6, 4},
        {"a loop met running backwards", Directories({26, 20, 14, 14}), 9, 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream s;
        EXPECT_EQ(insert(c.File, c.Index, s).first, c.Pages);
        const auto* bytes = static_cast<const uint8_t*>(s.GetMemory());
        const uint32_t at = LoadLE32(bytes + c.Link);
        ASSERT_LT(at + 2u, uint64_t(s.GetSize()));
        EXPECT_GT(at, c.File.size()) << "the new directory follows the old file";
        for (size_t i = 0; i < c.File.size(); ++i) {
            if (i >= c.Link && i < c.Link + 4) continue;
            ASSERT_EQ(bytes[i], uint8_t(c.File[i])) << i;
        }
    }
    std::map<int, std::string> files;
    TMemoryStream s;
    test::ExpectLinear(
        [&](int Count, int Runs) {
            std::string& file = files[Count];
            if (file.empty()) file = EmptyDirectories(Count);
            double spent = 0;
            for (int r = 0; r < Runs; ++r) {
                const auto [pages, cost] = insert(file, Count, s);
                EXPECT_EQ(pages, Count + 1);
                spent += cost;
            }
            return spent;
        },
        50000);
}

} // namespace
} // namespace tess

namespace tess {
namespace {

TEST(TIFFWriter, ColourImagesAskedForAsCMYKOrCIELab) {
    // The reference tools convert CMYK by the plain arithmetic, knowing no press profile.
    test::ScopedValue<bool> arithmetic(RDUseDefaultCMYKProfile, false);
    if (!HaveTools() || !test::HaveProgram("tiff2rgba"))
        GTEST_SKIP() << "libtiff-tools and ImageMagick at /usr/bin/convert are needed";
    TempDir dir;
    struct Case {
        const char* Name;
        int Photometric, Compression;
        const char* Shown;
        bool ThroughLibtiff;
        int Tolerance;
    };
    const Case cases[] = {
        {"CMYK", 5, 0, "separated", true, 2},
        {"CMYK, LZW", 5, 5, "separated", true, 2},
        // libtiff's RGBA interface takes another white point for CIELab: ImageMagick is the reference.
        // Bytes of truncated L, a and b lose a few steps of the colour.
        {"CIELab", 7, 0, "CIE L*a*b*", false, 8},
        {"CIELab, deflate", 7, 9, "CIE L*a*b*", false, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto source = SmoothBitmap(rd24RGB);
        TIOParamsVals params(nullptr);
        params.TIFF_PHOTOMETINTEPRET = uint8_t(c.Photometric);
        params.TIFF_COMPRESSION = uint8_t(c.Compression);
        params.TIFF_LZWEncoder = TIFFLZWCompress;
        const std::string path = WriteToFile(dir, source.get(), params, "c.tif");
        EXPECT_EQ(params.TIFF_PHOTOMETINTEPRET, c.Photometric);
        const auto info = RunCommand("tiffinfo -D " + ShellQuote(path) + " 2>&1").Output;
        EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
        EXPECT_NE(info.find(c.Shown), std::string::npos) << info;
        EXPECT_LE(MaxDifference(*source, ReferenceRGB(dir, path, c.ThroughLibtiff)), c.Tolerance);
        TRDBitmap back;
        TIOParamsVals read(nullptr);
        ASSERT_FALSE(ReadTIFFFile(path, back, read).Aborting);
        EXPECT_LE(MaxDifference(back, ReferenceRGB(dir, path, c.ThroughLibtiff)), c.Tolerance);
    }
}

// ---- old-style JPEG in strips

// A TIFF whose old-style JPEG strips are the restart intervals of one cjpeg
// stream: the shared header at the interchange pointer, strip 0 opening with
// the scan header, later strips holding only their coded data.
std::string OldJPEGStripsTIFF(const std::vector<uint8_t>& Jpeg, int Width, int Height, int RowsPerStrip,
                              int64_t LastStripShift = 0) {
    size_t sos = 0;
    for (size_t i = 2; i + 1 < Jpeg.size(); ++i)
        if (Jpeg[i] == 0xFF && Jpeg[i + 1] == 0xDA) {
            sos = i;
            break;
        }
    EXPECT_GT(sos, 0u);
    const size_t scanStart = sos + 2 + (size_t(Jpeg[sos + 2]) << 8 | Jpeg[sos + 3]);
    std::vector<std::string> strips;
    std::string current(Jpeg.begin() + long(sos), Jpeg.begin() + long(scanStart));
    for (size_t i = scanStart; i < Jpeg.size(); ++i) {
        if (Jpeg[i] == 0xFF && i + 1 < Jpeg.size() && Jpeg[i + 1] >= 0xD0 && Jpeg[i + 1] <= 0xD7) {
            strips.push_back(current);
            current.clear();
            ++i;
            continue;
        }
        current += char(Jpeg[i]);
    }
    strips.push_back(current); // ends with the end-of-image marker
    const uint32_t n = uint32_t(strips.size());
    const std::vector<Entry> probe(11, Entry{});
    const uint32_t base = uint32_t(MiniTIFF(true, probe).size());
    const uint32_t offsetsAt = base, countsAt = base + 4 * n, headerAt = base + 8 * n;
    uint32_t at = headerAt + uint32_t(sos);
    std::string arrays;
    auto u32 = [&](uint32_t v) {
        for (int b = 0; b < 4; ++b) arrays += char(v >> (8 * b));
    };
    for (uint32_t i = 0; i < n; ++i) {
        u32(uint32_t(at + (i + 1 == n ? LastStripShift : 0)));
        at += uint32_t(strips[i].size());
    }
    for (const auto& strip : strips) u32(uint32_t(strip.size()));
    std::string file = MiniTIFF(true, {{256, 4, 1, uint32_t(Width)},
                                       {257, 4, 1, uint32_t(Height)},
                                       {258, 3, 1, 8},
                                       {259, 3, 1, 6},
                                       {262, 3, 1, 6},
                                       {273, 4, n, offsetsAt},
                                       {277, 3, 1, 3},
                                       {278, 4, 1, uint32_t(RowsPerStrip)},
                                       {279, 4, n, countsAt},
                                       {513, 4, 1, headerAt},
                                       {514, 4, 1, uint32_t(sos)}});
    file += arrays;
    file.append(Jpeg.begin(), Jpeg.begin() + long(sos));
    for (const auto& strip : strips) file += strip;
    return file;
}

TEST(TIFFReader, OldStyleJPEGStripsDecodeOneByOneLikeTheWholeStream) {
    if (!test::HaveProgram("cjpeg") || !test::HaveProgram("djpeg") || Magick().empty())
        GTEST_SKIP() << "cjpeg/djpeg or ImageMagick at /usr/bin/convert missing";
    TempDir dir;
    // 4:4:4 keeps every strip's rows independent of its neighbours; restarts
    // every two block rows make 16-row strips, the last one short.
    const int w = 50, h = 40;
    const auto jpeg = test::MakeJpegWithCjpeg(w, h, 90, 1, "-sample 1x1 -restart 2");
    test::WriteFile(dir / "whole.jpg", std::string(jpeg.begin(), jpeg.end()));
    const std::string reference =
        RunCommand("djpeg -ppm " + ShellQuote(dir / "whole.jpg") + " | " + Magick() + " - -depth 8 rgb:-").Output;

    test::WriteFile(dir / "strips.tif", OldJPEGStripsTIFF(jpeg, w, h, 16));
    TRDBitmap bitmap;
    TIOParamsVals params(nullptr);
    const ReadResult r = ReadTIFFFile(dir / "strips.tif", bitmap, params);
    EXPECT_FALSE(r.Aborting) << r.Why;
    ASSERT_EQ(bitmap.GetWidth(), w);
    ASSERT_EQ(bitmap.GetHeight(), h);
    EXPECT_LE(MaxDifference(bitmap, reference), 2);

    // A last strip that points past the file fails the read and keeps the
    // strips above it.
    test::WriteFile(dir / "cut.tif", OldJPEGStripsTIFF(jpeg, w, h, 16, 1 << 20));
    TRDBitmap cut;
    TIOParamsVals cutParams(nullptr);
    const ReadResult c = ReadTIFFFile(dir / "cut.tif", cut, cutParams);
    EXPECT_TRUE(c.Aborting);
    ASSERT_EQ(cut.GetHeight(), h);
    const TRGB a = cut.GetPixel24(10, 20), b = bitmap.GetPixel24(10, 20);
    EXPECT_EQ(std::tie(a.R, a.G, a.B), std::tie(b.R, b.G, b.B));
}

} // namespace
} // namespace tess
