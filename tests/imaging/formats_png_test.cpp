#include "imaging/formats/png.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/icc.h"
#include "imaging/core/markers.h"
#include "imaging/core/quantizer.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/exception.h"
#include "tests/support/bytewriter.h"
#include "tests/support/layeredbombs.h"
#include "tests/support/meterjudgement.h"
#include "tests/support/sizebombs.h"
#include "tests/support/testimages.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::BytesOf;
using test::HaveProgram;
using test::MemoryOf;
using test::PatternBitmap;
using test::ReadFile;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;
using test::WriteFile;

struct ReadResult {
    TRDBitmap Bitmap;
    TIOParamsVals Params{nullptr};
    bool Aborting = false;
};

void ReadPng(const std::string& Bytes, ReadResult& R, bool ParamsOnly = false) {
    auto stream = MemoryOf(Bytes);
    TRDProgressRecord progress;
    progress.AbortFlag = &R.Aborting;
    RDReadPNGStream(stream.get(), &R.Bitmap, R.Params, progress, ParamsOnly);
}

std::string WritePng(TRDBitmap& Bitmap, TIOParamsVals& Params, TRDBitmap* Mask = nullptr, bool* Aborting = nullptr) {
    TMemoryStream out;
    bool flag = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &flag;
    RDWritePNGStream(&out, &Bitmap, Params, progress, Mask);
    if (Aborting) *Aborting = flag;
    return BytesOf(out);
}

int ColourTypeOf(const std::string& Png) { return Png.size() > 25 ? uint8_t(Png[25]) : -1; }
int DepthOf(const std::string& Png) { return Png.size() > 24 ? uint8_t(Png[24]) : -1; }

// One pixel of a test image, 16 bits per sample; what we expect back is the high byte.
struct Sample {
    uint16_t R, G, B, A;
};

// Data that the colour type and depth can hold exactly, so that ImageMagick
// writes that type and the expected pixels are known.
std::vector<Sample> SourceImage(int ColourType, int Depth, int W, int H) {
    static const uint8_t colours[16][3] = {{0, 0, 0},     {255, 0, 0},   {0, 0, 255},   {255, 255, 255},
                                           {12, 200, 40}, {90, 90, 250}, {255, 128, 0}, {1, 2, 3},
                                           {200, 10, 99}, {33, 66, 99},  {7, 77, 177},  {250, 250, 5},
                                           {128, 0, 128}, {0, 128, 128}, {64, 64, 0},   {3, 240, 120}};
    std::vector<Sample> image;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Sample s{};
            auto wide = [&](int Seed) { return uint16_t((x * 977 + y * 331 + Seed * 4099) & 0xFFFF); };
            auto narrow = [&](int Seed) { return uint16_t(((x * 13 + y * 7 + Seed * 50) & 255) * 257); };
            auto sample = [&](int Seed) { return Depth == 16 ? wide(Seed) : narrow(Seed); };
            switch (ColourType) {
            case 0:
            case 4: {
                uint16_t v;
                if (Depth == 16) v = wide(0);
                else {
                    int levels = 1 << Depth;
                    v = uint16_t(((x + 2 * y) % levels) * (255 / (levels - 1)) * 257);
                }
                s = {v, v, v, ColourType == 4 ? sample(3) : uint16_t(65535)};
                break;
            }
            case 3: {
                const uint8_t* c = colours[(x * 3 + y) % std::min(1 << Depth, 16)];
                s = {uint16_t(c[0] * 257), uint16_t(c[1] * 257), uint16_t(c[2] * 257), 65535};
                break;
            }
            default: s = {sample(0), sample(1), sample(2), ColourType == 6 ? sample(3) : uint16_t(65535)}; break;
            }
            image.push_back(s);
        }
    return image;
}

std::string RawRgba16(const std::vector<Sample>& Image) {
    std::string raw;
    for (const Sample& s : Image)
        for (uint16_t v : {s.R, s.G, s.B, s.A}) {
            raw += char(v >> 8);
            raw += char(v & 255);
        }
    return raw;
}

TEST(PngReader, EveryColourTypeAndDepthFromImageMagick) {
    if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick missing";
    TempDir dir;
    const int W = 37, H = 23;
    struct Case {
        int ColourType, Depth;
    } cases[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16},
                 {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    for (const Case& c : cases)
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE("type " + std::to_string(c.ColourType) + " depth " + std::to_string(c.Depth) +
                         (interlaced ? " interlaced" : ""));
            std::vector<Sample> source = SourceImage(c.ColourType, c.Depth, W, H);
            WriteFile(dir / "in.raw", RawRgba16(source));
            std::string command = "convert -size " + std::to_string(W) + "x" + std::to_string(H) +
                                  " -depth 16 -endian MSB rgba:" + ShellQuote(dir / "in.raw") +
                                  " -define png:color-type=" + std::to_string(c.ColourType) +
                                  " -define png:bit-depth=" + std::to_string(c.Depth) +
                                  (interlaced ? " -interlace PNG " : " ") + ShellQuote(dir / "out.png");
            ASSERT_EQ(RunCommand(command + " 2>/dev/null").ExitCode, 0);
            std::string png = ReadFile(dir / "out.png");
            ASSERT_EQ(ColourTypeOf(png), c.ColourType);
            ASSERT_EQ(DepthOf(png), c.Depth);

            ReadResult r;
            ReadPng(png, r);
            ASSERT_FALSE(r.Aborting);
            EXPECT_EQ(r.Params.BITSPERSAMPLE, c.Depth);
            EXPECT_EQ(r.Params.PNG_INTERLACED, interlaced);
            EXPECT_EQ(r.Params.SAMPLESPERPIXEL, c.ColourType == 2   ? 3
                                                : c.ColourType == 4 ? 2
                                                : c.ColourType == 6 ? 4
                                                                    : 1);
            bool hasAlpha = c.ColourType == 4 || c.ColourType == 6;
            EXPECT_EQ(r.Bitmap.HasAlphaChannel(), hasAlpha);
            int wrong = 0;
            for (int y = 0; y < H; ++y) {
                const uint8_t* row = r.Bitmap.GetScanline(y);
                const uint8_t* alpha = hasAlpha ? r.Bitmap.GetAlphaChannel()->GetScanline(y) : nullptr;
                for (int x = 0; x < W; ++x) {
                    const Sample& s = source[size_t(y * W + x)];
                    if (r.Bitmap.GetPixelFormat() == rd1g) {
                        bool white = row[x >> 3] & (0x80 >> (x & 7));
                        wrong += white != (s.R >= 0x8000);
                        continue;
                    }
                    wrong += row[3 * x + 2] != s.R >> 8 || row[3 * x + 1] != s.G >> 8 || row[3 * x] != s.B >> 8;
                    if (alpha) wrong += alpha[x] != s.A >> 8;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
}

// A PNG made directly with libpng, for the cases the tools will not produce.
std::string MakePng(int W, int H, int ColourType, int Depth, const std::vector<std::string>& Rows,
                    const std::vector<png_color>& Palette = {}, const std::vector<png_byte>& Transparency = {}) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(d), n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(W), png_uint_32(H), Depth, ColourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!Palette.empty()) png_set_PLTE(png, info, Palette.data(), int(Palette.size()));
    if (!Transparency.empty()) png_set_tRNS(png, info, Transparency.data(), int(Transparency.size()), nullptr);
    png_write_info(png, info);
    for (const std::string& row : Rows) png_write_row(png, reinterpret_cast<png_const_bytep>(row.data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(PngReader, PalettesWithOneBitAndTransparency) {
    // Two entries, red and blue, one bit per pixel: 1 0 1 1 0 ...
    std::string oneBit =
        MakePng(5, 1, PNG_COLOR_TYPE_PALETTE, 1, {std::string(1, char(0xB0))}, {{255, 0, 0}, {0, 0, 255}});
    ReadResult r;
    ReadPng(oneBit, r);
    ASSERT_FALSE(r.Aborting);
    ASSERT_EQ(r.Bitmap.GetPixelFormat(), rd24RGB);
    const uint8_t* row = r.Bitmap.GetScanline(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row), 15),
              std::string("\xFF\0\0\0\0\xFF\xFF\0\0\xFF\0\0\0\0\xFF", 15));

    std::string withAlpha = MakePng(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {std::string("\0\1\2", 3)},
                                    {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {0, 128});
    ReadResult rgb, native;
    native.Params.ISNATIVEPIXELFORMAT = true;
    ReadPng(withAlpha, rgb);
    ReadPng(withAlpha, native);
    ASSERT_TRUE(rgb.Bitmap.HasAlphaChannel());
    EXPECT_FALSE(rgb.Bitmap.GetAlphaChannel()->FullFlag);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rgb.Bitmap.GetAlphaChannel()->GetScanline(0)), 3),
              std::string("\0\x80\xFF", 3));
    EXPECT_EQ(rgb.Bitmap.GetScanline(0)[5], 4); // red of entry 1
    EXPECT_EQ(native.Bitmap.GetPixelFormat(), rd8p);
    EXPECT_FALSE(native.Bitmap.HasAlphaChannel());
}

TEST(PngReader, NativeFormatsKeepGreyAndPalette) {
    if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick missing";
    TempDir dir;
    auto make = [&](int Type, int Depth) {
        WriteFile(dir / "in.raw", RawRgba16(SourceImage(Type, Depth, 20, 10)));
        RunCommand("convert -size 20x10 -depth 16 -endian MSB rgba:" + ShellQuote(dir / "in.raw") +
                   " -define png:color-type=" + std::to_string(Type) + " -define png:bit-depth=" +
                   std::to_string(Depth) + " " + ShellQuote(dir / "o.png") + " 2>/dev/null");
        return ReadFile(dir / "o.png");
    };
    std::string grey16 = make(0, 16), palette = make(3, 8), rgb16 = make(2, 16);
    ReadResult plain, native, nativePalette, nativeRgb;
    native.Params.ISNATIVEPIXELFORMAT = nativePalette.Params.ISNATIVEPIXELFORMAT = true;
    nativeRgb.Params.ISNATIVEPIXELFORMAT = true;
    ReadPng(grey16, plain);
    ReadPng(grey16, native);
    ReadPng(palette, nativePalette);
    ReadPng(rgb16, nativeRgb);
    EXPECT_EQ(plain.Bitmap.GetPixelFormat(), rd24RGB);
    ASSERT_EQ(native.Bitmap.GetPixelFormat(), rd16g);
    auto source = SourceImage(0, 16, 20, 10);
    const uint8_t* row = native.Bitmap.GetScanline(3);
    EXPECT_EQ(row[2 * 5] | row[2 * 5 + 1] << 8, source[3 * 20 + 5].R);
    ASSERT_EQ(nativePalette.Bitmap.GetPixelFormat(), rd8p);
    EXPECT_EQ(nativePalette.Params.COLORMAPCOUNT, 16);
    TRGB colour;
    nativePalette.Bitmap.GetPaletteColor(nativePalette.Bitmap.GetScanline(0)[1], colour);
    EXPECT_EQ(colour, (TRGB{255, 255, 255})); // entry 3 of the table
    EXPECT_EQ(nativeRgb.Bitmap.GetPixelFormat(), rd24RGB);
}

TEST(PngReader, ResolutionBackgroundTextAndParamsOnly) {
    auto image = PatternBitmap(30, 20);
    TIOParamsVals params{nullptr};
    params.DPIX = 300;
    params.DPIY = 72;
    params.PNG_BACKGROUND = TRGB{255, 255, 255};
    params.PNG_TextKeys = {"Title", "Author", "Extra"};
    params.PNG_TextValues = {"A picture", "Zoë"};
    std::string png = WritePng(*image, params);
    ReadResult r;
    ReadPng(png, r, true);
    EXPECT_FALSE(r.Aborting);
    EXPECT_TRUE(r.Bitmap.IsEmpty());
    EXPECT_EQ(r.Params.WIDTH, 30);
    EXPECT_EQ(r.Params.DPIX, 300);
    EXPECT_EQ(r.Params.DPIY, 72);
    EXPECT_EQ(r.Params.PNG_BACKGROUND, (TRGB{255, 255, 255}));
    ASSERT_EQ(r.Params.PNG_TextKeys.size(), 2u);
    EXPECT_EQ(r.Params.PNG_TextKeys[1], "Author");
    EXPECT_EQ(r.Params.PNG_TextValues[1], "Zoë");

    // No pHYs: the default resolution.
    if (!HaveProgram("convert")) return;
    TempDir dir;
    WriteFile(dir / "in.ppm", test::ToPpm(*image));
    RunCommand("convert " + ShellQuote(dir / "in.ppm") + " -strip " + ShellQuote(dir / "o.png"));
    ReadResult plain;
    ReadPng(ReadFile(dir / "o.png"), plain);
    EXPECT_EQ(plain.Params.DPIX, 300);
    EXPECT_EQ(plain.Params.DPIY, 300);
}

// A file stream that counts the reads that reach it.
class CountingFileStream : public TFileStream {
public:
    using TFileStream::TFileStream;
    int64_t Read(void* Buffer, int64_t Count) override {
        ++Reads;
        return TFileStream::Read(Buffer, Count);
    }
    int64_t Reads = 0;
};

// A 1 x 1 picture behind 200,000 text chunks (3.6 MB) is read from its file in
// blocks, not in three reads of a few bytes for every chunk, and the stream is
// left where the picture ends, as from memory.
TEST(PngReader, ManySmallChunksAreReadFromAFileInBlocks) {
    const test::bombs::Bytes png = test::bombs::PlainPng(1, 1, true, 200000);
    TempDir dir;
    WriteFile(dir / "texts.png", std::string(png.begin(), png.end()) + "after");
    CountingFileStream file(dir / "texts.png", fmOpenRead);
    ReadResult r;
    TRDProgressRecord progress;
    progress.AbortFlag = &r.Aborting;
    RDReadPNGStream(&file, &r.Bitmap, r.Params, progress, false);
    EXPECT_FALSE(r.Aborting);
    EXPECT_EQ(r.Bitmap.GetWidth(), 1);
    EXPECT_FALSE(r.Params.PNG_TextKeys.empty());
    EXPECT_LE(file.Reads, int64_t(png.size()) / 16384 + 8);
    EXPECT_EQ(file.GetPosition(), int64_t(png.size()));
}

// Text chunks of every kind are kept as the codec's own reading kept them: in
// file order, Latin-1 made UTF-8, each text up to its first zero byte, a plain
// text's keyword of any length. Dropped as it dropped them: a chunk whose check
// is wrong, and a compressed or international one whose keyword, coding or data
// is wrong. Those after the picture are not kept.
TEST(PngReader, TextChunksAreKeptAsTheCodecKeptThem) {
    namespace bombs = test::bombs;
    using namespace std::string_literals;
    using Bytes = std::vector<uint8_t>;
    auto bytes = [](const std::string& S) { return Bytes(S.begin(), S.end()); };
    auto deflated = [](const std::string& S) { return bombs::Deflated(S); };
    auto join = [](Bytes A, const Bytes& B) {
        A.insert(A.end(), B.begin(), B.end());
        return A;
    };
    test::ByteWriter png(true);
    bombs::PngHead(png, 1, 1, false);
    const std::string k80(80, 'K');
    Bytes cutShort = deflated("cut short here");
    cutShort.resize(cutShort.size() - 6);
    const std::pair<const char*, Bytes> chunks[] = {
        {"tEXt", bytes("Title\0Caf\xE9"s)},
        {"zTXt", join(bytes("Comment\0\0"s), deflated("packed text"))},
        {"iTXt", bytes("Author\0\0\0en\0Autor\0Zo\xC3\xAB"s)},
        {"iTXt", join(bytes("Note\0\1\0\0\0"s), deflated("caf\xC3\xA9 \xE2\x98\x83"))},
        {"iTXt", bytes("Method\0\0\1\0\0read as it stands"s)},
        {"zTXt", join(bytes("Broken\0\0"s), bytes("\x78\x9Cnot zlib"))},
        {"CRC", bytes("BadCheck\0x"s)},
        {"tEXt", bytes(k80 + "\0long keyword"s)},
        {"zTXt", join(bytes(k80 + "\0\0"s), deflated("long keyword"))},
        {"tEXt", bytes("\0empty keyword"s)},
        {"iTXt", bytes("\0\0\0\0\0empty keyword"s)},
        {"zTXt", join(bytes("Coding\0\1"s), deflated("another coding"))},
        {"iTXt", bytes("Flag\0\2\0\0\0flag 2"s)},
        {"zTXt", join(bytes("Cut\0\0"s), cutShort)},
        {"zTXt", join(join(bytes("Trailing\0\0"s), deflated("trailing")), bytes("junk"))},
        {"tEXt", bytes("Zero\0a\0b"s)},
        {"tEXt", bytes("NoText")},
    };
    for (const auto& [type, data] : chunks) {
        if (std::string(type) != "CRC") {
            bombs::PngChunk(png, type, data);
            continue;
        }
        bombs::PngChunk(png, "tEXt", data);
        png.Bytes.back() ^= 1;
    }
    bombs::PngChunk(png, "IDAT", deflated(std::string(2, '\0')));
    bombs::PngChunk(png, "tEXt", bytes("After\0the picture"s));
    bombs::PngChunk(png, "IEND", {});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Title", "Caf\xC3\xA9"},
        {"Comment", "packed text"},
        {"Author", "Zo\xC3\xAB"},
        {"Note", "caf\xC3\xA9 \xE2\x98\x83"},
        {"Method", "read as it stands"},
        {k80, "long keyword"},
        {"", "empty keyword"},
        {"Trailing", "trailing"},
        {"Zero", "a"},
        {"NoText", ""},
    };
    for (bool paramsOnly : {false, true}) {
        SCOPED_TRACE(paramsOnly);
        ReadResult r;
        ReadPng(std::string(png.Bytes.begin(), png.Bytes.end()), r, paramsOnly);
        EXPECT_FALSE(r.Aborting);
        ASSERT_EQ(r.Params.PNG_TextKeys.size(), expected.size());
        ASSERT_EQ(r.Params.PNG_TextValues.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(r.Params.PNG_TextKeys[i], expected[i].first) << i;
            EXPECT_EQ(r.Params.PNG_TextValues[i], expected[i].second) << i;
        }
    }
}

// Compressed texts that inflate a thousandfold (40 chunks, 308 KB, each of 7.9
// million letters: 631 MB and 11 s when the codec inflated them) are inflated
// under the load's meter, which refuses the load with its reason after a few.
// Texts of a normal size load, and a file of four times as many chunks costs
// at most four times as much.
TEST(PngReader, CompressedTextsAreInflatedUnderTheLoadsMeter) {
    namespace bombs = test::bombs;
    struct Read {
        ReadResult R;
        int64_t Work = 0;
        bool Refused = false;
    };
    auto read = [](const std::vector<uint8_t>& File) {
        auto out = std::make_unique<Read>();
        TRDLoadScope load;
        ReadPng(std::string(File.begin(), File.end()), out->R);
        out->Work = RDLoadWorkDone();
        out->Refused = RDLoadRefused();
        return out;
    };
    for (bool international : {false, true}) {
        SCOPED_TRACE(international);
        const auto bomb = read(bombs::PngOfCompressedTexts(40, 7'900'000, international));
        EXPECT_TRUE(bomb->R.Aborting);
        EXPECT_TRUE(bomb->Refused);
        EXPECT_LT(bomb->R.Params.PNG_TextValues.size(), 40u);

        const auto normal = read(bombs::PngOfCompressedTexts(25, 2000, international));
        EXPECT_FALSE(normal->R.Aborting);
        ASSERT_EQ(normal->R.Params.PNG_TextValues.size(), 25u);
        EXPECT_EQ(normal->R.Params.PNG_TextValues[24], std::string(2000, 'a'));
        const auto more = read(bombs::PngOfCompressedTexts(100, 2000, international));
        EXPECT_FALSE(more->R.Aborting);
        EXPECT_EQ(more->R.Params.PNG_TextValues.size(), 100u);
        EXPECT_LE(more->Work, 4 * normal->Work);
    }
}

// Bytes zeros deflated from a small buffer of them: no large block is taken
// from the heap and given back, which would set how the allocator serves the
// loads after it.
std::vector<uint8_t> DeflatedZeros(size_t Bytes) {
    const std::vector<uint8_t> zeros(1 << 14, 0);
    std::vector<uint8_t> packed(Bytes / 500 + 1024);
    z_stream z{};
    deflateInit(&z, 9);
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    for (size_t left = Bytes; left > 0;) {
        const size_t n = std::min(left, zeros.size());
        left -= n;
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = uInt(n);
        deflate(&z, left > 0 ? Z_NO_FLUSH : Z_FINISH);
    }
    packed.resize(z.total_out);
    deflateEnd(&z);
    return packed;
}

// A PNG of Count compressed texts of Text written to Path a chunk at a time.
void WritePngOfTexts(const std::string& Path, size_t Count, const std::vector<uint8_t>& Text) {
    test::ByteWriter head(true), text(true), chunk(true), tail(true);
    test::bombs::PngHead(head, 1, 1, false);
    text.Text("Comment");
    text.U8(0);
    text.Put(Text);
    test::bombs::PngChunk(chunk, "zTXt", text.Bytes);
    test::bombs::PngChunk(tail, "IDAT", test::bombs::Deflated(std::string(2, '\0')));
    test::bombs::PngChunk(tail, "IEND", {});
    std::ofstream out(Path, std::ios::binary);
    auto put = [&](const std::vector<uint8_t>& B) {
        out.write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
    };
    put(head.Bytes);
    for (size_t i = 0; i < Count; ++i) put(chunk.Bytes);
    put(tail.Bytes);
}

// Processor time to inflate Bytes bytes of Packed (again and again) through a
// small window: what inflating a load's texts costs at the least.
double InflationSeconds(const std::vector<uint8_t>& Packed, int64_t Bytes) {
    std::vector<uint8_t> window(1 << 15);
    const double start = test::ThreadSeconds();
    for (int64_t done = 0; done < Bytes;) {
        z_stream z{};
        inflateInit(&z);
        z.next_in = const_cast<Bytef*>(Packed.data());
        z.avail_in = uInt(Packed.size());
        int code = Z_OK;
        while (code == Z_OK && done < Bytes) {
            z.next_out = window.data();
            z.avail_out = uInt(window.size());
            code = inflate(&z, Z_NO_FLUSH);
            done += int64_t(window.size() - z.avail_out);
        }
        inflateEnd(&z);
    }
    return test::ThreadSeconds() - start;
}

// A load refused for its compressed texts costs what inflating them costs,
// right after the last frame of a long GIF, and about the same priced work each time. Each text was inflated into a
// buffer grown by realloc, which the heap such a load leaves behind moved to a fresh mapping a text at a time (20,000
// texts: 2.5 s in a fresh process, 8.6 s after a 5,000-frame GIF).
TEST(PngReader, ARefusedLoadOfTextsCostsTheSameAfterALongGif) {
    RDInitialize();
    {
        // From files, as the main window loads them.
        TempDir dir;
        const std::string gif = dir / "frames.gif", png = dir / "texts.png", one = dir / "one.png";
        const auto frames = test::bombs::GifOfTinyFrames(64, 64, 5000);
        WriteFile(gif, std::string(frames.begin(), frames.end()));
        const std::vector<uint8_t> text = DeflatedZeros(1 << 20);
        WritePngOfTexts(png, 4000, text); // 4 GB of text: past the allowance of its time
        WritePngOfTexts(one, 1, text);
        TRododUzIO io(nullptr);
        struct Cost {
            int64_t Work = 0, Inflated = 0;
            double Seconds = 0;
        };
        auto load = [&](const std::string& Path, int32_t Index) {
            io.Params->SetImageIndex(Index);
            TRDLoadScope load;
            const double start = test::ThreadSeconds();
            io.LoadFromFile(std::wstring(Path.begin(), Path.end()));
            return Cost{RDLoadWorkDone(), RDLoadWorkOf(TRDLoadWork::InflateByte), test::ThreadSeconds() - start};
        };
        // The best of three: the GIF, then the texts.
        Cost first;
        for (int round = 0; round < 3; ++round) {
            load(gif, 4999);
            ASSERT_FALSE(io.Aborting) << io.GetLoadFailReason();
            const Cost texts = load(png, 0);
            EXPECT_TRUE(io.Aborting);
            EXPECT_TRUE(test::MeterRefused(io.GetLoadFailReason())) << io.GetLoadFailReason();
            // Refused by its time, the same file does about the same work each time.
            if (round > 0) {
                EXPECT_LT(texts.Work, 2 * first.Work);
                EXPECT_GT(2 * texts.Work, first.Work);
            }
            if (round == 0 || texts.Seconds < first.Seconds) first = texts;
        }

        // The units a byte inflated costs, from a file of one text; the load's bytes inflated alone.
        const int64_t price = load(one, 0).Inflated >> 20;
        ASSERT_FALSE(io.Aborting) << io.GetLoadFailReason();
        ASSERT_GT(price, 0);
        double alone = InflationSeconds(text, first.Inflated / price);
        for (int i = 0; i < 2; ++i) alone = std::min(alone, InflationSeconds(text, first.Inflated / price));
        EXPECT_LT(first.Seconds, 2 * alone + 0.02) << first.Seconds << " s, inflating alone " << alone << " s";
    }
    RDFinalize();
}

// A PNG of Width x Height grey zeros of Depth bits written to Path, deflated a row at a time.
void WriteZerosPng(const std::string& Path, uint32_t Width, uint32_t Height, uint8_t Depth = 8) {
    std::vector<uint8_t> packed, out(1 << 16);
    const std::vector<uint8_t> row((uint64_t(Width) * Depth + 7) / 8 + 1, 0);
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 9), Z_OK);
    for (uint32_t y = 0; y <= Height; ++y) {
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = y < Height ? uInt(row.size()) : 0;
        const int flush = y < Height ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            packed.insert(packed.end(), out.data(), out.data() + (out.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    test::ByteWriter png(true), header(true);
    png.Put({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    header.U32(Width);
    header.U32(Height);
    header.Put({Depth, 0, 0, 0, 0});
    test::bombs::PngChunk(png, "IHDR", header.Bytes);
    test::bombs::PngChunk(png, "IDAT", packed);
    test::bombs::PngChunk(png, "IEND", {});
    WriteFile(Path, std::string(png.Bytes.begin(), png.Bytes.end()));
}

// A valid picture of 22000 x 22000 zeros (470 KB, 1.45 GB as the colour image
// a load makes) still loads, at its real cost: the load's budget grows with
// the pixels it delivers. Slow, and the one test of its size here.
TEST(PngReader, APictureOf22000SquareZerosLoadsAtItsRealCost) {
    RDInitialize();
    TempDir dir;
    WriteZerosPng(dir / "zeros.png", 22000, 22000);
    {
        TRododUzIO io(nullptr);
        const std::string path = dir / "zeros.png";
        io.LoadFromFile(std::wstring(path.begin(), path.end()));
        EXPECT_FALSE(io.Aborting) << io.GetLoadFailReason();
        TRDBitmap* b = io.GetRDBitmap();
        EXPECT_EQ(b->GetWidth(), 22000);
        EXPECT_EQ(b->GetHeight(), 22000);
        if (!b->IsEmpty()) {
            EXPECT_EQ(b->GetPixelRGB(0, 0), (TRGB{0, 0, 0}));
            EXPECT_EQ(b->GetPixelRGB(21999, 21999), (TRGB{0, 0, 0}));
        }
    }
    RDFinalize();
}

// The codec's own limit of a million rows is not the library's: a tall valid
// picture within the pixel limit loads, and a side past the limit reads as
// too large, not as damage.
TEST(PngReader, OnlyThePixelLimitRefusesASide) {
    RDInitialize();
    TempDir dir;
    WriteZerosPng(dir / "tall.png", 200, 1'100'000, 1);
    WriteZerosPng(dir / "long.png", 10, 2000, 1);
    WriteZerosPng(dir / "square.png", 40, 40, 1);
    auto load = [&](const std::string& Name, TRododUzIO& Io) {
        const std::string path = dir / Name;
        Io.LoadFromFile(std::wstring(path.begin(), path.end()));
    };
    {
        TRododUzIO io(nullptr);
        load("tall.png", io);
        EXPECT_FALSE(io.Aborting) << io.GetLoadFailReason();
        EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 200);
        EXPECT_EQ(io.GetRDBitmap()->GetHeight(), 1'100'000);
    }
    const int64_t limit = RDGetMaxImagePixels();
    RDSetMaxImagePixels(1000);
    for (const char* name : {"long.png", "square.png"}) {
        SCOPED_TRACE(name);
        TRododUzIO io(nullptr);
        load(name, io);
        EXPECT_TRUE(io.Aborting);
        EXPECT_EQ(io.GetLoadFailReason(), "image larger than the pixel limit");
    }
    RDSetMaxImagePixels(limit);
    RDFinalize();
}

// An interlaced picture is priced by the pixels each pass decodes, not by
// whole rows seven times over: about as much as the same picture plain.
TEST(PngReader, AnInterlacedPictureIsPricedAsItsPassesDecode) {
    auto image = PatternBitmap(600, 400);
    auto mask = TRDBitmap::CreateAlpha(600, 400, rdMemory);
    mask->GetScanline(5)[5] = 7;
    mask->FullFlag = false;
    int64_t work[2] = {};
    for (bool interlaced : {false, true}) {
        TIOParamsVals params{nullptr};
        params.PNG_INTERLACED = interlaced;
        const std::string png = WritePng(*image, params, mask.get());
        ASSERT_EQ(uint8_t(png[28]), interlaced ? 1 : 0);
        ReadResult r;
        {
            TRDLoadScope scope;
            ReadPng(png, r);
            work[interlaced] = RDLoadWorkDone();
        }
        ASSERT_FALSE(r.Aborting);
        EXPECT_EQ(r.Bitmap.GetAlpha(5, 5), 7);
        EXPECT_EQ(r.Bitmap.GetPixelRGB(599, 399), image->GetPixelRGB(599, 399));
    }
    EXPECT_LT(work[1], work[0] * 3 / 2) << work[1] << " interlaced, " << work[0] << " plain";
}

TEST(PngReader, DamagedFilesRaiseTheFlag) {
    auto image = PatternBitmap(40, 30);
    TIOParamsVals params{nullptr};
    params.PNG_INTERLACED = true;
    auto mask = TRDBitmap::CreateAlpha(40, 30, rdMemory);
    mask->GetScanline(5)[5] = 0;
    mask->FullFlag = false;
    std::string png = WritePng(*image, params, mask.get());
    for (size_t cut = 0; cut < png.size(); cut += 29) {
        ReadResult r;
        ReadPng(png.substr(0, cut), r);
        EXPECT_TRUE(r.Aborting) << cut;
    }
    int flagged = 0, tried = 0;
    for (size_t bit = 0; bit < png.size() * 8; bit += 11) {
        std::string damaged = png;
        damaged[bit / 8] = char(damaged[bit / 8] ^ (1 << (bit % 8)));
        ReadResult r;
        ReadPng(damaged, r);
        flagged += r.Aborting;
        ++tried;
    }
    // Every chunk has a CRC: almost any flipped bit is found.
    EXPECT_GT(flagged, tried * 9 / 10);
}

// An icon of one entry whose image is the PNG given, as icons keep large images.
std::string IconOfPng(const std::string& Png, int W, int H) {
    test::ByteWriter w;
    w.U16(0), w.U16(1), w.U16(1); // reserved, an icon, one entry
    w.U8(uint8_t(W)), w.U8(uint8_t(H)), w.U8(0), w.U8(0), w.U16(1), w.U16(32);
    w.U32(uint32_t(Png.size())), w.U32(22);
    return std::string(w.Bytes.begin(), w.Bytes.end()) + Png;
}

// A PNG that fails to load, alone or inside an icon, tells the component why.
TEST(PngReader, AFailedLoadHasItsReason) {
    RDInitialize();
    {
        auto image = PatternBitmap(40, 30);
        TIOParamsVals params{nullptr};
        const std::string png = WritePng(*image, params);
        std::string damaged = png;
        damaged[png.size() / 2] = char(damaged[png.size() / 2] ^ 0x10); // inside the image data
        const std::string cut = png.substr(0, png.size() / 2);
        constexpr int32_t kPNG = 8, kICO = 6;
        struct Case {
            const char* Name;
            std::string File;
            int32_t Type;
            const char* Reason;
        } cases[] = {
            {"cut short", cut, kPNG, "PNG data cut short"},
            {"damaged", damaged, kPNG, "damaged PNG data"},
            {"in an icon, cut short", IconOfPng(cut, 40, 30), kICO, "PNG data cut short"},
            {"in an icon, damaged", IconOfPng(damaged, 40, 30), kICO, "damaged PNG data"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            TRododUzIO io(nullptr);
            io.LoadFromBuffer(c.File.data(), int32_t(c.File.size()), c.Type);
            EXPECT_TRUE(io.Aborting);
            EXPECT_EQ(io.GetLoadFailReason(), c.Reason);
        }
        // The whole file loads, in an icon too.
        for (auto [file, type] : {std::pair{png, kPNG}, std::pair{IconOfPng(png, 40, 30), kICO}}) {
            TRododUzIO io(nullptr);
            io.LoadFromBuffer(file.data(), int32_t(file.size()), type);
            EXPECT_FALSE(io.Aborting) << io.GetLoadFailReason();
            EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 40);
        }
    }
    RDFinalize();
}

TEST(PngDetector, SignatureAndPosition) {
    auto stream = MemoryOf(std::string("xx\x89PNGjunk", 11));
    stream->SetPosition(2);
    EXPECT_TRUE(RDTryPNGStream(stream.get()));
    EXPECT_EQ(stream->GetPosition(), 2);
    auto shortStream = MemoryOf("\x89PN");
    EXPECT_FALSE(RDTryPNGStream(shortStream.get()));
    EXPECT_EQ(shortStream->GetPosition(), 0);
    auto jpeg = MemoryOf("\xFF\xD8\xFF\xE0....");
    EXPECT_FALSE(RDTryPNGStream(jpeg.get()));
}

// ---- Writing

struct WriteCase {
    const char* Name;
    TRDPixelFormat Format;
    int SamplesPerPixel, BitsPerSample;
    bool Mask, Interlaced;
    int ColourType, Depth;
    const char* PngCheck; // what pngcheck -v must report
};

std::unique_ptr<TRDBitmap> SourceFor(TRDPixelFormat Format) {
    auto colour = PatternBitmap(48, 32);
    if (Format == rd24RGB) return colour;
    auto bitmap = std::make_unique<TRDBitmap>(48, 32, Format);
    for (int y = 0; y < 32; ++y) {
        uint8_t* row = bitmap->GetScanline(y);
        for (int x = 0; x < 48; ++x) {
            switch (Format) {
            case rd1g:
                if ((x / 4 + y / 4) % 2) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
                else row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
                break;
            case rd8g: row[x] = uint8_t(x * 5 + y); break;
            case rd16g: row[2 * x] = uint8_t(x * 7), row[2 * x + 1] = uint8_t(y * 8); break;
            case rd8p: row[x] = uint8_t((x + y) % 40); break;
            default: break;
            }
        }
    }
    if (Format == rd8p)
        for (int i = 0; i < 256; ++i)
            bitmap->SetPaletteColor(i, TRGB{uint8_t(i * 6), uint8_t(255 - i), uint8_t(i * 3)});
    return bitmap;
}

// The pixels a bitmap shows, blue-green-red, for comparison.
std::vector<uint8_t> Shown(TRDBitmap& Bitmap) {
    std::vector<uint8_t> out;
    for (int y = 0; y < Bitmap.GetHeight(); ++y) {
        const uint8_t* row = Bitmap.GetScanline(y);
        for (int x = 0; x < Bitmap.GetWidth(); ++x) {
            uint8_t p[3];
            switch (Bitmap.GetPixelFormat()) {
            case rd1g: p[0] = p[1] = p[2] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0; break;
            case rd8g: p[0] = p[1] = p[2] = row[x]; break;
            case rd16g: p[0] = p[1] = p[2] = row[2 * x + 1]; break;
            case rd8p: {
                TRGB c;
                Bitmap.GetPaletteColor(row[x], c);
                p[0] = c.B, p[1] = c.G, p[2] = c.R;
                break;
            }
            default: std::memcpy(p, row + 3 * x, 3); break;
            }
            out.insert(out.end(), p, p + 3);
        }
    }
    return out;
}

TEST(PngReader, InterlacedAlphaIntoATemporaryFile) {
    auto image = PatternBitmap(45, 33);
    auto mask = TRDBitmap::CreateAlpha(45, 33, rdMemory);
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 45; ++x) mask->GetScanline(y)[x] = uint8_t(x * 5 + y);
    mask->FullFlag = false;
    TIOParamsVals plainParams{nullptr}, interlacedParams{nullptr};
    interlacedParams.PNG_INTERLACED = true;
    std::string plain = WritePng(*image, plainParams, mask.get());
    std::string interlaced = WritePng(*image, interlacedParams, mask.get());
    ReadResult a, b;
    b.Bitmap.FileThreshold = 0;
    ReadPng(plain, a);
    ReadPng(interlaced, b);
    ASSERT_FALSE(b.Aborting);
    EXPECT_EQ(b.Bitmap.GetLocation(), rdFile);
    EXPECT_EQ(Shown(a.Bitmap), Shown(*image));
    EXPECT_EQ(Shown(b.Bitmap), Shown(*image));
    for (int y = 0; y < 33; ++y) {
        ASSERT_EQ(std::memcmp(a.Bitmap.GetAlphaChannel()->GetScanline(y), mask->GetScanline(y), 45), 0);
        ASSERT_EQ(std::memcmp(b.Bitmap.GetAlphaChannel()->GetScanline(y), mask->GetScanline(y), 45), 0);
    }
}

TEST(PngWriter, ColourTypesRoundTripAndPassPngcheck) {
    const WriteCase cases[] = {
        {"rgb", rd24RGB, 3, 8, false, false, 2, 8, "RGB"},
        {"rgb interlaced", rd24RGB, 3, 8, false, true, 2, 8, "interlaced"},
        {"rgba", rd24RGB, 3, 8, true, false, 6, 8, "RGB+alpha"},
        {"mono", rd1g, 1, 1, false, false, 0, 1, "grayscale"},
        {"mono from colour", rd24RGB, 1, 1, false, false, 0, 1, "grayscale"},
        {"grey 8", rd8g, 1, 8, false, true, 0, 8, "grayscale"},
        {"grey 16", rd16g, 1, 16, false, false, 0, 16, "16-bit grayscale"},
        {"palette", rd8p, 1, 8, false, false, 3, 8, "palette"},
        {"palette from colour", rd24RGB, 1, 8, false, false, 3, 8, "256 palette entries"},
        {"palette with mask", rd24RGB, 1, 8, true, false, 3, 8, "1 transparency entry"},
        {"rgb from palette", rd8p, 3, 8, false, false, 2, 8, "RGB"},
    };
    TempDir dir;
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto bitmap = SourceFor(c.Format);
        auto mask = TRDBitmap::CreateAlpha(48, 32, rdMemory);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 48; ++x) mask->GetScanline(y)[x] = (x < 8) ? 0 : 255;
        mask->FullFlag = false;
        TIOParamsVals params{nullptr};
        params.SAMPLESPERPIXEL = c.SamplesPerPixel;
        params.BITSPERSAMPLE = c.BitsPerSample;
        params.PNG_INTERLACED = c.Interlaced;
        params.PNG_FILTER = 2;
        params.DPIX = params.DPIY = 300; // what a component's record starts with
        params.PNG_BACKGROUND = TRGB{10, 20, 30};
        bool aborting = true;
        std::string png = WritePng(*bitmap, params, c.Mask ? mask.get() : nullptr, &aborting);
        EXPECT_FALSE(aborting);
        EXPECT_EQ(ColourTypeOf(png), c.ColourType);
        EXPECT_EQ(DepthOf(png), c.Depth);

        if (HaveProgram("pngcheck")) {
            WriteFile(dir / "o.png", png);
            auto check = RunCommand("pngcheck -v " + ShellQuote(dir / "o.png"));
            EXPECT_EQ(check.ExitCode, 0) << check.Output;
            EXPECT_NE(check.Output.find(c.PngCheck), std::string::npos) << check.Output;
            EXPECT_NE(check.Output.find("11811 pixels/meter"), std::string::npos) << check.Output;
        }

        ReadResult r;
        r.Params.ISNATIVEPIXELFORMAT = c.Format == rd16g;
        ReadPng(png, r);
        ASSERT_FALSE(r.Aborting);
        EXPECT_EQ(r.Params.DPIX, 300);
        if (c.Format == rd16g) {
            // Every bit of a 16-bit grey image comes back.
            ASSERT_EQ(r.Bitmap.GetPixelFormat(), rd16g);
            for (int y = 0; y < 32; ++y) ASSERT_EQ(std::memcmp(r.Bitmap.GetScanline(y), bitmap->GetScanline(y), 96), 0);
            continue;
        }
        std::vector<uint8_t> expected = Shown(*bitmap), got = Shown(r.Bitmap);
        if (c.Mask) {
            ASSERT_TRUE(r.Bitmap.HasAlphaChannel());
            TRDBitmap* alpha = r.Bitmap.GetAlphaChannel();
            EXPECT_EQ(alpha->GetScanline(3)[2], 0);
            EXPECT_EQ(alpha->GetScanline(3)[20], 255);
            // Transparent pixels of a palette file show the background.
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 8; ++x)
                    if (c.ColourType == 3) std::memcpy(&expected[size_t(3 * (y * 48 + x))], "\x0a\x14\x1e", 3);
        }
        if (std::string(c.Name) == "mono from colour") continue; // thresholded
        if (std::string(c.Name) == "palette from colour" || std::string(c.Name) == "palette with mask") {
            // More colours than entries: the quantizer's palette, close on average.
            int64_t error = 0;
            for (size_t i = 0; i < got.size(); ++i) error += std::abs(int(got[i]) - int(expected[i]));
            EXPECT_LE(double(error) / double(got.size()), 10.0);
            continue;
        }
        EXPECT_EQ(got, expected);
    }
}

// The entries of the file's PLTE chunk, as colours.
std::vector<TRGB> PaletteOf(const std::string& Png) {
    std::vector<TRGB> entries;
    for (size_t at = 8; at + 12 <= Png.size();) {
        const auto* p = reinterpret_cast<const uint8_t*>(Png.data() + at);
        const size_t length = size_t(p[0]) << 24 | size_t(p[1]) << 16 | size_t(p[2]) << 8 | p[3];
        if (std::memcmp(p + 4, "PLTE", 4) == 0 && at + 12 + length <= Png.size())
            for (size_t i = 0; i + 3 <= length; i += 3) entries.push_back(TRGB{p[8 + i + 2], p[8 + i + 1], p[8 + i]});
        at += 12 + length;
    }
    return entries;
}

// A palette from a colour image is the library quantizer's, with or without a
// mask (then after the background entry), for many colours and for few.
TEST(PngWriter, PaletteFromColourIsTheQuantizers) {
    auto many = PatternBitmap(48, 32); // more colours than entries
    auto few = std::make_unique<TRDBitmap>(16, 4, rd24RGB);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 4; ++y) few->SetPixel24(x, y, TRGB{uint8_t(x * 16), 40, uint8_t(200 - x)});
    auto mask = TRDBitmap::CreateAlpha(48, 32, rdMemory);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) mask->GetScanline(y)[x] = x < 4 ? 0 : 255;
    mask->FullFlag = false;
    for (TRDBitmap* image : {many.get(), few.get()}) {
        for (bool masked : {false, true}) {
            SCOPED_TRACE(testing::Message() << image->GetWidth() << (masked ? " masked" : ""));
            TIOParamsVals params{nullptr};
            params.SAMPLESPERPIXEL = 1;
            params.BITSPERSAMPLE = 8;
            params.PNG_BACKGROUND = TRGB{1, 2, 3};
            const std::string png = WritePng(*image, params, masked ? mask.get() : nullptr);
            const int colours = masked ? 255 : 256;
            TRGB expected[256] = {};
            TRDQuantizer quantizer(image, expected, colours);
            std::vector<TRGB> written = PaletteOf(png);
            ASSERT_EQ(written.size(), 256u);
            if (masked) {
                EXPECT_EQ(written[0], params.PNG_BACKGROUND);
                written.erase(written.begin());
            }
            for (int i = 0; i < colours; ++i) ASSERT_EQ(written[size_t(i)], expected[i]) << i;

            // Every opaque pixel shows its quantizer entry.
            ReadResult r;
            ReadPng(png, r);
            ASSERT_FALSE(r.Aborting);
            for (int y = 0; y < image->GetHeight(); y += 3)
                for (int x = masked ? 4 : 0; x < image->GetWidth(); x += 5) {
                    const int index = quantizer.RGBIndex(image->GetPixelRGB(x, y));
                    ASSERT_EQ(r.Bitmap.GetPixelRGB(x, y), expected[index]) << x << "," << y;
                }
        }
    }
}

TEST(PngWriter, ParameterEffects) {
    auto image = PatternBitmap(20, 10);
    TIOParamsVals params{nullptr};
    params.SAMPLESPERPIXEL = 1;
    params.BITSPERSAMPLE = 4;
    WritePng(*image, params);
    EXPECT_EQ(params.BITSPERSAMPLE, 8);

    // Keywords the standard refuses are skipped, not fatal.
    TIOParamsVals text{nullptr};
    text.PNG_TextKeys = {"", "Good", " bad", "Also good"};
    text.PNG_TextValues = {"x", "y", "z", "w"};
    text.PNG_COMPRESSION = 42;
    ReadResult r;
    ReadPng(WritePng(*image, text), r);
    EXPECT_EQ(r.Params.PNG_TextKeys, (std::vector<std::string>{"Good", "Also good"}));

    // A palette file of depth 16 does not exist.
    TIOParamsVals sixteen{nullptr};
    sixteen.SAMPLESPERPIXEL = 1;
    sixteen.BITSPERSAMPLE = 16;
    try {
        WritePng(*image, sixteen);
        FAIL() << "no exception";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message, "Error on creating PNG");
    }
}

TEST(PngWriter, ShortWriteRaisesTheFlag) {
    auto image = PatternBitmap(300, 200);
    TIOParamsVals params{nullptr};
    params.PNG_COMPRESSION = 0;
    test::TShortStream out(5000);
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    RDWritePNGStream(&out, image.get(), params, progress, nullptr);
    EXPECT_TRUE(aborting);
    EXPECT_LT(progress.RowCounter, 200);
}

} // namespace
} // namespace tess
