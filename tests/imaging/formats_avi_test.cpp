// AVI files built here chunk by chunk (no program on this system writes them
// without a camera RAW decoder in tow), read through the component and alone.

#include "imaging/formats/avi.h"

#include "imaging/core/bitmap.h"
#include "imaging/formats/bmp.h"
#include "imaging/formats/jpeg.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/proc/dibinterchange.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"
#include "tests/support/aviencoders.h"
#include "tests/support/rastertools.h"
#include "tests/support/repeatshapes.h"
#include "tests/support/sizebombs.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tess {
namespace {

std::string LE32(uint32_t V) {
    std::string s(4, '\0');
    StoreLE32(reinterpret_cast<uint8_t*>(&s[0]), V);
    return s;
}
std::string LE16(uint16_t V) { return std::string{char(V & 0xFF), char(V >> 8)}; }

std::string Chunk(const std::string& Id, const std::string& Data) {
    return Id + LE32(uint32_t(Data.size())) + Data + (Data.size() % 2 ? std::string(1, '\0') : "");
}
std::string List(const std::string& Type, const std::string& Data) { return Chunk("LIST", Type + Data); }

std::string StreamHeader(const char* Type, const char* Handler, uint32_t Scale, uint32_t Rate, uint32_t Length) {
    std::string s =
        std::string(Type) + Handler + LE32(0) + LE32(0) + LE32(0) + LE32(Scale) + LE32(Rate) + LE32(0) + LE32(Length);
    return s + std::string(56 - s.size(), '\0');
}

std::string BitmapInfo(int W, int H, int Bits, const std::string& Compression, const std::string& Palette = "") {
    const uint32_t c = Compression.size() == 4 ? LoadLE32(reinterpret_cast<const uint8_t*>(Compression.data()))
                                               : uint32_t(std::stoul(Compression));
    return LE32(40) + LE32(uint32_t(W)) + LE32(uint32_t(H)) + LE16(1) + LE16(uint16_t(Bits)) + LE32(c) + LE32(0) +
           LE32(0) + LE32(0) + LE32(uint32_t(Palette.size() / 4)) + LE32(0) + Palette;
}

// An audio stream first, so that the video frames are "01dc" chunks. Keys, when
// given, fill the index with each frame's key flag.
std::string AVI(const std::string& Format, const std::vector<std::string>& Frames, uint32_t Length = 0,
                const std::vector<bool>& Keys = {}) {
    std::string movi, index;
    for (const std::string& f : Frames) movi += Chunk("00wb", "au") + Chunk("01dc", f);
    for (bool key : Keys)
        index += "00wb" + LE32(0x10) + LE32(0) + LE32(2) + "01dc" + LE32(key ? 0x10 : 0) + LE32(0) + LE32(0);
    const std::string hdrl =
        Chunk("avih", std::string(56, '\0')) +
        List("strl",
             Chunk("strh", StreamHeader("auds", "\0\0\0\0", 1, 8000, 0)) + Chunk("strf", std::string(16, '\0'))) +
        List("strl", Chunk("strh", StreamHeader("vids", "none", 1, 25, Length ? Length : uint32_t(Frames.size()))) +
                         Chunk("strf", Format));
    const std::string body = "AVI " + List("hdrl", hdrl) + List("movi", movi) + Chunk("idx1", index);
    return "RIFF" + LE32(uint32_t(body.size())) + body;
}

// Bottom-up BI_RGB rows of a 24-bit picture, padded to 4 bytes.
std::string Rows24(TRDBitmap& B) {
    std::string s;
    for (int y = B.GetHeight() - 1; y >= 0; --y) {
        std::string row(reinterpret_cast<const char*>(B.GetScanline(y)), size_t(B.GetWidth()) * 3);
        row.resize((row.size() + 3) / 4 * 4, '\0');
        s += row;
    }
    return s;
}

// The file with its video stream header naming Handler as the codec.
std::string WithHandler(std::string File, const char* Handler) {
    const size_t at = File.find("vidsnone");
    if (at != std::string::npos) File.replace(at + 4, 4, Handler);
    return File;
}

// 256 colours, each its own.
std::vector<TRGB> DistinctColours() {
    std::vector<TRGB> c;
    for (int i = 0; i < 256; ++i) c.push_back(TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7 + 3)});
    return c;
}
std::string DistinctPalette() { return test::avi::CinepakColourTable(DistinctColours()); }

// The three kinds of Cinepak stream: 12-bit colour vectors, 8-bit grey ones,
// and 8-bit colour indexes into the stream's colour table.
enum class CinepakKind { Colour, Grey, Paletted };
const char* Name(CinepakKind K) {
    return K == CinepakKind::Colour ? "12-bit colour" : K == CinepakKind::Grey ? "8-bit grey" : "8-bit paletted";
}
std::string CinepakFormat(int W, int H, CinepakKind K) {
    return BitmapInfo(W, H, K == CinepakKind::Colour ? 24 : 8, "cvid",
                      K == CinepakKind::Paletted ? DistinctPalette() : "");
}

// A picture of colour codes (indexes or RGB555) stored as an uncompressed DIB.
std::string CodeRows(const std::vector<uint16_t>& Picture, int W, int H, bool Sixteen) {
    std::string s;
    for (int y = H - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < W; ++x) {
            const uint16_t v = Picture[size_t(y * W + x)];
            row += char(v & 0xFF);
            if (Sixteen) row += char(v >> 8);
        }
        row.resize((row.size() + 3) / 4 * 4, '\0');
        s += row;
    }
    return s;
}

::testing::AssertionResult SamePicture(TRDBitmap& Got, const std::vector<TRGB>& Expected, int W) {
    const int h = int(Expected.size()) / W;
    if (Got.GetWidth() != W || Got.GetHeight() != h)
        return ::testing::AssertionFailure() << "size " << Got.GetWidth() << " x " << Got.GetHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < W; ++x) {
            const TRGB g = Got.GetPixelRGB(x, y), e = Expected[size_t(y * W + x)];
            if (!(g == e))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << int(g.R) << "," << int(g.G) << "," << int(g.B)
                       << ", not " << int(e.R) << "," << int(e.G) << "," << int(e.B);
        }
    return ::testing::AssertionSuccess();
}

// Orders of reading six frames, the fifth a key frame when the index says so.
struct ReadOrder {
    const char* Name;
    std::vector<bool> Keys;
    std::vector<int> Order;
};
const ReadOrder kReadOrders[] = {
    {"in order, no index", {}, {0, 1, 2, 3, 4, 5}},
    {"seeks, no index", {}, {3, 1, 5, 2, 2, 0, 3}},
    {"seeks, key frames indexed", {true, false, false, false, true, false}, {5, 3, 4, 1, 5, 0}},
};

class AVIThroughComponent : public ::testing::Test {
protected:
    void SetUp() override {
        RDInitialize();
        io = std::make_unique<TRododUzIO>(nullptr);
        io->OnFinishWork = [this](TObject*) { ++finishes; };
    }
    void TearDown() override {
        io.reset();
        RDFinalize();
    }
    std::wstring Write(const std::string& Bytes) {
        test::WriteFile(dir / "a.avi", Bytes);
        return std::filesystem::path(dir / "a.avi").wstring();
    }
    test::TempDir dir;
    std::unique_ptr<TRododUzIO> io;
    int finishes = 0;
};

TEST_F(AVIThroughComponent, FramesOfEveryBuiltCodecLoadByIndex) {
    TRDBitmap pictures[2];
    for (int i = 0; i < 2; ++i) test::FillPicture(pictures[i], 6, 4, 7, uint32_t(i + 3));
    // 8-bit frames: indexes 0..5 through a grey ramp palette.
    std::string palette;
    for (int i = 0; i < 256; ++i) palette += std::string{char(i), char(i), char(i), 0};
    auto indexes = [](int Frame) {
        std::string s;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) s += char(x < 6 ? (x + y + 40 * Frame) : 0);
        return s;
    };
    auto rle = [&](int Frame) {
        std::string s, rows = indexes(Frame);
        for (int y = 0; y < 4; ++y) {
            uint8_t out[64];
            const int n = RDBMPEncodeRLE8(reinterpret_cast<const uint8_t*>(rows.data()) + 8 * y, 6, out);
            s += std::string(reinterpret_cast<const char*>(out), size_t(n));
        }
        return s + std::string("\0\1", 2);
    };
    auto jpeg = [&](int Frame) {
        TIOParamsVals p(nullptr);
        p.JPEG_QUALITY = 100;
        return test::WriteBytes(
            [&](TStream* S, TRDProgressRecord& R) { RDWriteJPEGStream(S, &pictures[Frame], p, R); });
    };
    // A JPEG frame must come out as the JPEG reader reads the same bytes.
    TRDBitmap decoded[2];
    for (int i = 0; i < 2; ++i) {
        TIOParamsVals p(nullptr);
        test::ReadBytes(jpeg(i), [&](TStream* S, TRDProgressRecord& R) {
            RDReadJPEGStream(S, nullptr, &decoded[i], p, R, false, false, false, true, false, false, -1, false);
        });
    }
    struct Case {
        const char* Name;
        std::string Format;
        std::string Frames[2];
        int Bits;
        TRDBitmap* Expected;
    };
    const Case cases[] = {
        {"24-bit", BitmapInfo(6, 4, 24, "0"), {Rows24(pictures[0]), Rows24(pictures[1])}, 24, pictures},
        {"8-bit palette", BitmapInfo(6, 4, 8, "0", palette), {indexes(0), indexes(1)}, 8, nullptr},
        {"RLE8", BitmapInfo(6, 4, 8, "1", palette), {rle(0), rle(1)}, 8, nullptr},
        {"MJPG", BitmapInfo(6, 4, 24, "MJPG"), {jpeg(0), jpeg(1)}, 24, decoded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        finishes = 0;
        ASSERT_EQ(io->OpenAVIFile(Write(AVI(c.Format, {c.Frames[0], c.Frames[1]}))), 2);
        EXPECT_FALSE(io->Aborting);
        for (int i : {1, 0}) {
            io->LoadFromAVI(i);
            ASSERT_FALSE(io->Aborting);
            TRDBitmap* got = io->GetRDBitmap();
            ASSERT_EQ(got->GetWidth(), 6);
            ASSERT_EQ(got->GetHeight(), 4);
            if (c.Bits == 8) {
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 6; ++x) ASSERT_EQ(got->GetPixelRGB(x, y).G, x + (3 - y) + 40 * i);
            } else {
                EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*got), test::BitmapRGBA(c.Expected[i])));
            }
        }
        EXPECT_EQ(io->Params->AVI_FrameCount, 2);
        EXPECT_EQ(io->Params->AVI_FrameDelay, 40);
        EXPECT_EQ(io->Params->BITSPERSAMPLE, 8);
        EXPECT_EQ(io->Params->SAMPLESPERPIXEL, c.Bits == 8 ? 1 : 3);
        EXPECT_EQ(finishes, 2);
    }
}

// Run-length frames after a key frame are deltas: a jump, an early end of row
// or of bitmap, or an empty chunk leaves the pixels of the frame before.
TEST_F(AVIThroughComponent, RunLengthDeltaFramesKeepThePixelsTheyDoNotDraw) {
    constexpr int W = 6, H = 4;
    using Picture = std::vector<uint8_t>; // indexes, top row first
    auto full = [&](const Picture& P) {
        std::string s;
        for (int y = H - 1; y >= 0; --y) {
            uint8_t out[64];
            const int n = RDBMPEncodeRLE8(&P[size_t(W * y)], W, out);
            s += std::string(reinterpret_cast<const char*>(out), size_t(n));
        }
        return s + std::string("\0\1", 2);
    };
    Picture first(W * H), second(W * H);
    for (int i = 0; i < W * H; ++i) first[size_t(i)] = uint8_t(10 + i), second[size_t(i)] = uint8_t(100 + i);
    // What each frame shows, drawn by hand from its codes.
    std::vector<Picture> shown{first};
    shown.push_back(shown.back()); // jump 2 right and 1 up, two of colour 200, end
    shown.back()[W * 2 + 2] = shown.back()[W * 2 + 3] = 200;
    shown.push_back(shown.back()); // empty chunk
    shown.push_back(shown.back()); // end of the bottom row, three literal colours on the next, end
    shown.back()[W * 2 + 0] = 7, shown.back()[W * 2 + 1] = 8, shown.back()[W * 2 + 2] = 9;
    shown.push_back(second);       // a key frame
    shown.push_back(shown.back()); // one run of colour 50 at the bottom left, end
    shown.back()[W * 3 + 0] = 50;
    const std::vector<std::string> frames{
        full(first),  std::string("\0\2\2\1\2\310\0\1", 8), "", std::string("\0\0\0\3\7\10\11\0\0\1", 10),
        full(second), std::string("\1\62\0\1", 4),
    };
    std::string palette;
    for (int i = 0; i < 256; ++i) palette += std::string{char(i), char(i), char(i), 0};
    const std::string format = BitmapInfo(W, H, 8, "1", palette);
    auto expect = [&](int Frame) {
        SCOPED_TRACE(Frame);
        ASSERT_FALSE(io->Aborting);
        TRDBitmap* got = io->GetRDBitmap();
        ASSERT_EQ(got->GetWidth(), W);
        ASSERT_EQ(got->GetHeight(), H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) ASSERT_EQ(got->GetPixelRGB(x, y).G, shown[size_t(Frame)][size_t(W * y + x)]);
    };
    for (const ReadOrder& c : kReadOrders) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(io->OpenAVIFile(Write(AVI(format, frames, 0, c.Keys))), int(frames.size()));
        for (int i : c.Order) {
            io->LoadFromAVI(i);
            expect(i);
        }
    }
}

// Past the data floor, run-length frames pay for their canvas by the pixels
// their runs write: a hundred thousand frames of a pixel each, whose bytes
// could code a picture of 8000 x 8000, are refused before it is allocated;
// frames that draw it whole still load.
TEST_F(AVIThroughComponent, TinyRunLengthFramesDoNotPayForAWholeCanvas) {
    const test::shapes::Built tiny =
        test::shapes::Build(test::shapes::Structure::AviFrames, test::shapes::Shape::ManyTiny, 131'052);
    const int32_t frames = io->OpenAVIFile(Write(std::string(tiny.File.begin(), tiny.File.end())));
    ASSERT_GT(frames, 100'000);
    io->LoadFromAVI(frames - 1);
    EXPECT_TRUE(io->Aborting);
    EXPECT_TRUE(io->GetRDBitmap()->IsEmpty());
}

TEST_F(AVIThroughComponent, YUVFramesDecodeThroughTheDIBRoutines) {
    std::string frame;
    for (int i = 0; i < 2 * 4 * 2; ++i) frame += std::string{char(150), char(90), char(150), char(200)};
    ASSERT_EQ(io->OpenAVIFile(Write(AVI(BitmapInfo(4, 4, 16, "YUY2"), {frame}))), 1);
    io->LoadFromAVI(0);
    ASSERT_FALSE(io->Aborting);
    uint8_t bgr[3];
    RDYUVToRGB(150, 90, 200, bgr);
    const TRGB c = io->GetRDBitmap()->GetPixelRGB(3, 2);
    EXPECT_EQ(c.B, bgr[0]);
    EXPECT_EQ(c.G, bgr[1]);
    EXPECT_EQ(c.R, bgr[2]);
}

// Video 1 frames under every name they come with: each a key frame or one
// that skips what did not change, read as the same pictures stored
// uncompressed read through the DIB routines.
TEST_F(AVIThroughComponent, Video1FramesShowTheirPicturesOverTheFrameBefore) {
    constexpr int W = 32, H = 24;
    struct Case {
        const char* Name;
        bool Sixteen;
        std::string Compression;
        const char* Handler;
    };
    const Case cases[] = {
        {"8-bit CRAM", false, "CRAM", "none"},
        {"8-bit msvc", false, "msvc", "none"},
        {"8-bit, run-length code, CRAM", false, "1", "CRAM"},
        {"16-bit MSVC", true, "MSVC", "none"},
        {"16-bit cram", true, "cram", "none"},
        {"16-bit, run-length code", true, "1", "mrle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        using test::avi::Video1Picture;
        // A key frame, two deltas, an empty chunk, a key frame and a delta.
        std::vector<std::vector<uint16_t>> shown;
        shown.push_back(Video1Picture(W, H, c.Sixteen, 5));
        shown.push_back(Video1Picture(W, H, c.Sixteen, 6, &shown[0], 3));
        shown.push_back(Video1Picture(W, H, c.Sixteen, 7, &shown[1], 4));
        shown.push_back(shown[2]);
        shown.push_back(Video1Picture(W, H, c.Sixteen, 8));
        shown.push_back(Video1Picture(W, H, c.Sixteen, 9, &shown[4], 2));
        std::vector<std::string> frames, rows;
        test::avi::Video1Counts codes;
        for (size_t i = 0; i < shown.size(); ++i) {
            rows.push_back(CodeRows(shown[i], W, H, c.Sixteen));
            const bool key = i == 0 || i == 4;
            test::avi::Video1Counts n;
            frames.push_back(
                i == 3 ? "" : test::avi::Video1Frame(shown[i], key ? nullptr : &shown[i - 1], W, H, c.Sixteen, &n));
            codes += n;
        }
        EXPECT_GT(codes.Skips, 0);
        EXPECT_GT(codes.OneColour, 0);
        EXPECT_GT(codes.TwoColours, 0);
        EXPECT_GT(codes.EightColours, 0);
        if (c.Sixteen) {
            EXPECT_GT(codes.FlatAsTwo, 0);
        }

        const std::string palette = c.Sixteen ? "" : DistinctPalette();
        const int bits = c.Sixteen ? 16 : 8;
        ASSERT_EQ(io->OpenAVIFile(Write(AVI(BitmapInfo(W, H, bits, "0", palette), rows))), 6);
        std::vector<std::string> expected;
        for (int i = 0; i < 6; ++i) {
            io->LoadFromAVI(i);
            ASSERT_FALSE(io->Aborting);
            expected.push_back(test::BitmapRGBA(*io->GetRDBitmap()));
        }
        const std::string format = BitmapInfo(W, H, bits, c.Compression, palette);
        for (const ReadOrder& order : kReadOrders) {
            SCOPED_TRACE(order.Name);
            ASSERT_EQ(io->OpenAVIFile(Write(WithHandler(AVI(format, frames, 0, order.Keys), c.Handler))), 6);
            for (int i : order.Order) {
                SCOPED_TRACE(i);
                io->LoadFromAVI(i);
                ASSERT_FALSE(io->Aborting);
                ASSERT_TRUE(test::SamePixels(test::BitmapRGBA(*io->GetRDBitmap()), expected[size_t(i)]));
                EXPECT_EQ(io->Params->BITSPERSAMPLE, 8);
                EXPECT_EQ(io->Params->SAMPLESPERPIXEL, c.Sixteen ? 3 : 1);
            }
        }
    }
    // Video 1 has no 24-bit frames.
    ASSERT_EQ(io->OpenAVIFile(Write(AVI(BitmapInfo(W, H, 24, "CRAM"), {std::string("\0\x80", 2)}))), 1);
    io->LoadFromAVI(0);
    EXPECT_TRUE(io->Aborting);
}

// Cinepak frames of two strips whose sizes are no multiples of 4 (blocks are
// cut to their strip and to the frame): codebooks
// sent whole or in part, inherited by the strip below (frame flag clear) or
// kept by each strip from the frame before (flag set); intra, inter and
// V1-only blocks; colour (12-bit vectors), grey (8-bit ones) and paletted
// (8-bit indexes drawn in the stream's colour table).
TEST_F(AVIThroughComponent, CinepakFramesDrawFromCodebooksKeptAcrossStripsAndFrames) {
    using namespace test::avi;
    constexpr int W = 22, H = 14, Top = 8, Bottom = 6;
    const std::vector<TRGB> colours = DistinctColours();
    for (CinepakKind kind : {CinepakKind::Colour, CinepakKind::Grey, CinepakKind::Paletted}) {
        SCOPED_TRACE(Name(kind));
        const bool grey = kind != CinepakKind::Colour;
        uint32_t seed = 11 + uint32_t(kind);
        // Every second entry of Book, from Phase on, replaced.
        auto changed = [&](CinepakBook Book, size_t Phase) {
            const CinepakBook other = CinepakRandomBook(seed, grey);
            for (size_t i = Phase; i < 256; i += 2) Book[i] = other[i];
            return Book;
        };
        auto strip = [&](int Height, CinepakBook V1, CinepakBook V4, bool Whole, CinepakImage Image, int V4OneIn,
                         int SkipOneIn) {
            CinepakStrip s;
            s.Height = Height, s.V1 = V1, s.V4 = V4, s.WholeBooks = Whole, s.Image = Image;
            s.Blocks = CinepakRandomBlocks(seed, W, Height, V4OneIn, SkipOneIn);
            return s;
        };
        std::vector<CinepakFrame> plan(6);
        // A key frame: the top strip's codebooks whole, the bottom's inherited with half of them replaced.
        {
            const CinepakBook v1 = CinepakRandomBook(seed, grey), v4 = CinepakRandomBook(seed, grey);
            plan[0].Strips = {strip(Top, v1, v4, true, kCinepakIntra, 2, 0),
                              strip(Bottom, changed(v1, 0), changed(v4, 1), false, kCinepakV1Only, 0, 0)};
        }
        // Strips keep their own codebooks: the top one replaces half, the bottom one none.
        plan[1].OwnBooks = true;
        plan[1].Strips = {
            strip(Top, changed(plan[0].Strips[0].V1, 1), changed(plan[0].Strips[0].V4, 0), false, kCinepakInter, 2, 3),
            strip(Bottom, plan[0].Strips[1].V1, plan[0].Strips[1].V4, false, kCinepakInter, 3, 2)};
        // The bottom strip inherits the top one's codebooks again, unchanged.
        plan[2].Strips = {strip(Top, plan[1].Strips[0].V1, plan[1].Strips[0].V4, false, kCinepakInter, 2, 2),
                          strip(Bottom, plan[1].Strips[0].V1, plan[1].Strips[0].V4, false, kCinepakInter, 2, 3)};
        // Frame 3 is an empty chunk; frame 4 a key frame with new codebooks.
        {
            const CinepakBook v1 = CinepakRandomBook(seed, grey), v4 = CinepakRandomBook(seed, grey);
            plan[4].Strips = {strip(Top, v1, v4, true, kCinepakIntra, 3, 0),
                              strip(Bottom, changed(v1, 1), changed(v4, 0), false, kCinepakIntra, 2, 0)};
        }
        plan[5].OwnBooks = true;
        plan[5].Strips = {
            strip(Top, plan[4].Strips[0].V1, changed(plan[4].Strips[0].V4, 1), false, kCinepakIntra, 4, 0),
            strip(Bottom, plan[4].Strips[1].V1, plan[4].Strips[1].V4, false, kCinepakInter, 2, 2)};
        CinepakEncoder encoder(W, H, grey);
        std::vector<std::string> frames;
        std::vector<std::vector<TRGB>> shown;
        std::vector<TRGB> picture(size_t(W * H));
        for (size_t i = 0; i < plan.size(); ++i) {
            frames.push_back(i == 3 ? "" : encoder.Encode(plan[i]));
            CinepakDraw(picture, W, plan[i], kind == CinepakKind::Paletted ? &colours : nullptr);
            shown.push_back(picture);
        }
        const std::string format = CinepakFormat(W, H, kind);
        for (const ReadOrder& order : kReadOrders) {
            SCOPED_TRACE(order.Name);
            ASSERT_EQ(io->OpenAVIFile(Write(AVI(format, frames, 0, order.Keys))), 6);
            for (int i : order.Order) {
                SCOPED_TRACE(i);
                io->LoadFromAVI(i);
                ASSERT_FALSE(io->Aborting);
                ASSERT_TRUE(SamePicture(*io->GetRDBitmap(), shown[size_t(i)], W));
                EXPECT_EQ(io->Params->BITSPERSAMPLE, 8);
                EXPECT_EQ(io->Params->SAMPLESPERPIXEL, grey ? 1 : 3);
            }
        }
    }
}

TEST_F(AVIThroughComponent, OutOfRangeFramesAndUnknownCodecs) {
    TRDBitmap picture;
    test::FillPicture(picture, 6, 4, 7);
    ASSERT_EQ(io->OpenAVIFile(Write(AVI(BitmapInfo(6, 4, 24, "0"), {Rows24(picture)}, 10))), 10);
    io->LoadFromAVI(0);
    ASSERT_FALSE(io->Aborting);
    finishes = 0;
    io->LoadFromAVI(10); // past the count: nothing changes, the work still finishes
    EXPECT_FALSE(io->Aborting);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(io->GetRDBitmap()->GetWidth(), 6);
    io->LoadFromAVI(5); // counted but not in the file
    EXPECT_TRUE(io->Aborting);

    ASSERT_EQ(io->OpenAVIFile(Write(AVI(BitmapInfo(6, 4, 24, "XVID"), {"codes"}))), 1);
    io->LoadFromAVI(0);
    EXPECT_TRUE(io->Aborting);

    // Lists inside lists, deeper than any AVI nests them.
    std::string nested;
    for (int depth = 0; depth < 12; ++depth) {
        const uint32_t size = uint32_t(nested.size() + 4);
        nested = "LIST" + std::string(reinterpret_cast<const char*>(&size), 4) + "hdrl" + nested;
    }
    const uint32_t riff = uint32_t(nested.size() + 4);
    nested = "RIFF" + std::string(reinterpret_cast<const char*>(&riff), 4) + "AVI " + nested;
    EXPECT_EQ(io->OpenAVIFile(Write(nested)), 0);
    EXPECT_TRUE(io->Aborting);
    EXPECT_EQ(io->GetLoadFailReason(), "lists nested too deep");
    for (const std::string& bad : {std::string("RIFF\4\0\0\0WAVE"), std::string(), std::string("RIFF")}) {
        EXPECT_EQ(io->OpenAVIFile(Write(bad)), 0);
        EXPECT_TRUE(io->Aborting);
        EXPECT_FALSE(io->GetLoadFailReason().empty());
        finishes = 0;
        io->LoadFromAVI(0);
        EXPECT_FALSE(io->Aborting);
        EXPECT_EQ(finishes, 1);
    }
    EXPECT_EQ(io->OpenAVIFile(std::filesystem::path(dir / "missing.avi").wstring()), 0);
    EXPECT_TRUE(io->Aborting);
    EXPECT_FALSE(io->GetLoadFailReason().empty());
}

TEST_F(AVIThroughComponent, LoadByNameGivesTheFrameOfTheImageIndexAndClosesTheFile) {
    TRDBitmap first, second;
    test::FillPicture(first, 6, 4, 7);
    test::FillPicture(second, 6, 4, 7, 2);
    const std::wstring name = Write(AVI(BitmapInfo(6, 4, 24, "0"), {Rows24(first), Rows24(second)}));
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        io->Params->IMAGEINDEX = index;
        finishes = 0;
        io->LoadFromFile(name);
        EXPECT_FALSE(io->Aborting);
        EXPECT_EQ(finishes, 1);
        EXPECT_TRUE(
            test::SamePixels(test::BitmapRGBA(*io->GetRDBitmap()), test::BitmapRGBA(index == 0 ? first : second)));
        EXPECT_EQ(io->Params->FILENAME, name);
        EXPECT_EQ(io->Params->FILETYPE, 15);
        EXPECT_EQ(io->Params->AVI_FrameCount, 2);
    }
    // The file was closed: frames cannot be read after the call.
    io->LoadFromAVI(0);
    EXPECT_EQ(io->Params->FILETYPE, 15);

    // A file that is no AVI fails the load once, leaving the image alone.
    finishes = 0;
    io->LoadFromFile(Write(std::string("RIFF\4\0\0\0WAVE", 12)));
    EXPECT_TRUE(io->Aborting);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(io->GetRDBitmap()->GetWidth(), 6);
}

TEST_F(AVIThroughComponent, FrameDelayOfExtremeScalesAndRates) {
    TRDBitmap picture;
    test::FillPicture(picture, 6, 4, 7);
    struct Case {
        uint32_t Scale, Rate;
        int32_t Delay;
    } cases[] = {{1, 25, 40}, {1001, 30000, 33}, {0xFFFFFFFF, 1, INT32_MAX}, {3000000, 1, INT32_MAX}, {0, 25, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Scale);
        std::string file = AVI(BitmapInfo(6, 4, 24, "0"), {Rows24(picture)});
        const size_t vids = file.find("vidsnone");
        ASSERT_NE(vids, std::string::npos);
        StoreLE32(reinterpret_cast<uint8_t*>(&file[vids + 20]), c.Scale);
        StoreLE32(reinterpret_cast<uint8_t*>(&file[vids + 24]), c.Rate);
        ASSERT_EQ(io->OpenAVIFile(Write(file)), 1);
        io->LoadFromAVI(0);
        ASSERT_FALSE(io->Aborting);
        EXPECT_EQ(io->Params->AVI_FrameDelay, c.Delay);
    }
    // The file the fuzzer's finding was kept as.
    ASSERT_EQ(io->OpenAVIFile(std::filesystem::path(TESS_TEST_DATA "/hostile/avi-huge-frame-delay.avi").wstring()), 1);
    io->LoadFromAVI(0);
    ASSERT_FALSE(io->Aborting);
    EXPECT_EQ(io->Params->AVI_FrameDelay, INT32_MAX);
}

// A run-length movie's canvas is bounded by the runs drawn on it from the key
// frame, as a BMP's runs bound its image: a 22000 x 22000 movie whose only
// frame is an end-of-bitmap code fails before the canvas is allocated, after
// reading its few bytes, alone and through the component (the kept file);
// runs that fill the canvas still load.
TEST_F(AVIThroughComponent, RunLengthCanvasIsBoundedByTheRunsDrawnOnIt) {
    using test::bombs::Bytes;
    constexpr int32_t W = 1020, H = 700;
    Bytes filled;
    for (int y = 0; y < H; ++y) {
        for (int k = 0; k < W / 255; ++k) filled.insert(filled.end(), {255, 1});
        filled.insert(filled.end(), {0, 0});
    }
    filled.insert(filled.end(), {0, 1});
    struct Case {
        const char* Name;
        int32_t Side, Height;
        std::vector<Bytes> Frames;
        bool Loads;
    };
    const Case cases[] = {
        {"22000 x 22000, one end-of-bitmap code", 22000, 22000, {{0, 1}}, false},
        {"8000 x 8000, a thousand end-of-bitmap codes", 8000, 8000, std::vector<Bytes>(1000, Bytes{0, 1}), false},
        {"runs over all of 1020 x 700", W, H, {filled}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes file = test::bombs::AviRle8(c.Side, c.Height, c.Frames);
        auto owned = std::make_unique<test::CountingStream>(file.data(), int64_t(file.size()));
        test::CountingStream* stream = owned.get();
        TRDAVIFile avi;
        std::string error;
        ASSERT_TRUE(avi.Open(std::move(owned), error)) << error;
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        const int last = avi.FrameCount() - 1;
        EXPECT_EQ(avi.ReadFrame(last, &bitmap, params, error), c.Loads ? 8 : 0);
        EXPECT_EQ(bitmap.GetWidth(), c.Loads ? W : 0);
        if (c.Loads) {
            EXPECT_EQ(bitmap.GetPixelRGB(W - 1, 0).G, 255);
        } else {
            EXPECT_EQ(error, "frame larger than its runs can fill");
        }
        EXPECT_LE(stream->BytesRead, 3 * int64_t(file.size()));
    }
    // Above the floor the runs must fill half the canvas: a quarter is too
    // little (a megabyte of runs over a quarter of 22000 x 22000 took 2.8 GB).
    // The canvas and the frame made from it count together against the floor.
    test::bombs::DataFloorScope floor(8 << 20);
    for (const auto& [rows, loads] : {std::pair{350, false}, {700, true}}) {
        SCOPED_TRACE(rows);
        Bytes runs;
        for (int y = 0; y < rows; ++y) runs.insert(runs.end(), {255, 1, 255, 1, 255, 1, 255, 1, 0, 0});
        runs.insert(runs.end(), {0, 1});
        const Bytes file = test::bombs::AviRle8(1020, 1400, {runs});
        TRDAVIFile avi;
        std::string error;
        ASSERT_TRUE(avi.Open(std::make_unique<test::CountingStream>(file.data(), int64_t(file.size())), error));
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        EXPECT_EQ(avi.ReadFrame(0, &bitmap, params, error), loads ? 8 : 0) << error;
        EXPECT_EQ(bitmap.GetWidth(), loads ? 1020 : 0);
    }

    ASSERT_EQ(io->OpenAVIFile(std::filesystem::path(TESS_TEST_DATA "/hostile/avi-rle8-one-code.avi").wstring()), 1);
    io->LoadFromAVI(0);
    EXPECT_TRUE(io->Aborting);
    EXPECT_TRUE(io->GetRDBitmap()->IsEmpty());
}

// A Cinepak key frame of two strips, whole codebooks and then a partial update,
// with the picture it shows.
std::pair<std::string, std::vector<TRGB>> CinepakKeyFrame(int W, int H, CinepakKind Kind, uint32_t Seed) {
    using namespace test::avi;
    const bool grey = Kind != CinepakKind::Colour;
    const std::vector<TRGB> colours = DistinctColours();
    CinepakFrame f;
    f.Strips.resize(2);
    f.Strips[0].Height = H / 2;
    f.Strips[1].Height = H - H / 2;
    f.Strips[0].V1 = CinepakRandomBook(Seed, grey), f.Strips[0].V4 = CinepakRandomBook(Seed, grey);
    f.Strips[0].WholeBooks = true;
    f.Strips[1].V1 = f.Strips[0].V1, f.Strips[1].V4 = CinepakRandomBook(Seed, grey);
    for (size_t s = 0; s < 2; ++s) f.Strips[s].Blocks = CinepakRandomBlocks(Seed, W, f.Strips[s].Height, 2);
    std::vector<TRGB> picture(size_t(W * H));
    CinepakDraw(picture, W, f, Kind == CinepakKind::Paletted ? &colours : nullptr);
    return {CinepakEncoder(W, H, grey).Encode(f), picture};
}

// A key frame cut anywhere still loads: the blocks its bytes hold show, the
// rest keeps the colour of an empty canvas.
TEST(AVIFile, CutBlockCodedFramesShowTheBlocksTheyHold) {
    constexpr int W = 16, H = 12;
    const std::string palette = DistinctPalette();
    struct Case {
        const char* Name;
        std::string Format;
        std::string Frame;
        std::vector<TRGB> Shown;
        TRGB Empty;
    };
    std::vector<Case> cases;
    for (bool sixteen : {false, true}) {
        const std::vector<uint16_t> picture = test::avi::Video1Picture(W, H, sixteen, 21);
        std::vector<TRGB> shown;
        for (uint16_t v : picture)
            shown.push_back(
                sixteen ? TRGB{uint8_t((v & 0x1F) << 3), uint8_t((v >> 5 & 0x1F) << 3), uint8_t((v >> 10 & 0x1F) << 3)}
                        : TRGB{uint8_t(palette[4 * v]), uint8_t(palette[4 * v + 1]), uint8_t(palette[4 * v + 2])});
        cases.push_back({sixteen ? "Video 1, 16-bit" : "Video 1, 8-bit",
                         BitmapInfo(W, H, sixteen ? 16 : 8, "CRAM", sixteen ? "" : palette),
                         test::avi::Video1Frame(picture, nullptr, W, H, sixteen), shown,
                         sixteen ? TRGB{} : TRGB{0, 255, 3}});
    }
    for (CinepakKind kind : {CinepakKind::Colour, CinepakKind::Grey, CinepakKind::Paletted}) {
        auto [frame, shown] = CinepakKeyFrame(W, H, kind, 31);
        // An empty canvas shows colour 0: the table's first entry when there is one.
        cases.push_back({Name(kind), CinepakFormat(W, H, kind), frame, shown,
                         kind == CinepakKind::Paletted ? DistinctColours()[0] : TRGB{}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (size_t cut = 0; cut <= c.Frame.size(); ++cut) {
            SCOPED_TRACE(cut);
            auto m = std::make_unique<TMemoryStream>();
            const std::string file = AVI(c.Format, {c.Frame.substr(0, cut)});
            m->Write(file.data(), int64_t(file.size()));
            TRDAVIFile avi;
            std::string error;
            ASSERT_TRUE(avi.Open(std::move(m), error));
            TRDBitmap b;
            TIOParamsVals params(nullptr);
            ASSERT_NE(avi.ReadFrame(0, &b, params, error), 0) << error;
            ASSERT_EQ(b.GetWidth(), W);
            ASSERT_EQ(b.GetHeight(), H);
            int drawn = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const TRGB g = b.GetPixelRGB(x, y), e = c.Shown[size_t(y * W + x)];
                    ASSERT_TRUE(g == e || g == c.Empty) << x << ", " << y;
                    drawn += g == e;
                }
            if (cut == c.Frame.size()) {
                EXPECT_EQ(drawn, W * H);
            }
        }
    }
}

// A block-coded movie's canvas is bounded by the bytes of the frames drawn on
// it from the key frame: 20000 x 20000 frames of a few bytes fail before the
// canvas is allocated. Sizes inside the frames (Cinepak's frame and strip
// headers) only clip to the movie's.
TEST(AVIFile, BlockCodedCanvasIsBoundedByTheFrameBytes) {
    auto be16 = [](int V) { return std::string{char(V >> 8), char(V)}; };
    // A frame header of 65535 x 65535 and 65535 strips, then strips of the
    // same size, each an inter chunk of set flags and a V1 chunk.
    std::string wide = std::string("\0\0\0\0", 4) + be16(0xFFFF) + be16(0xFFFF) + be16(0xFFFF);
    for (int s = 0; s < 40; ++s) {
        const std::string inter = be16(0x3100) + be16(4 + 400) + std::string(400, char(0xFF));
        const std::string v1 = be16(0x3200) + be16(4 + 400) + std::string(400, char(7));
        wide += be16(0x1000) + be16(int(12 + inter.size() + v1.size())) + be16(0) + be16(0) + be16(0xFFFF) +
                be16(0xFFFF) + inter + v1;
    }
    struct Case {
        const char* Name;
        int Side;
        const char* Codec;
        int Bits;
        std::vector<std::string> Frames;
        int Loads;
    };
    const Case cases[] = {
        {"Video 1, one skip code", 20000, "CRAM", 16, {std::string("\xFF\x87", 2)}, 0},
        {"Video 1, a thousand one-colour codes", 20000, "MSVC", 16, {std::string(2000, char(0x80))}, 0},
        {"Cinepak, a frame header", 20000, "cvid", 24, {be16(0) + be16(10) + be16(20000) + be16(20000) + be16(1)}, 0},
        {"Cinepak, a thousand frame headers", 20000, "cvid", 24, std::vector<std::string>(1000, std::string(10, '\0')),
         0},
        {"Cinepak, huge sizes inside a 16 x 16 movie", 16, "cvid", 24, {wide}, 24},
        // Frames of other codes are refused before their picture is allocated.
        {"a codec not decoded here", 20000, "XVID", 24, {"codes"}, 0},
        {"YUY2, four bytes", 20000, "YUY2", 16, {"abcd"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = AVI(BitmapInfo(c.Side, c.Side, c.Bits, c.Codec), c.Frames);
        auto owned = std::make_unique<test::CountingStream>(file.data(), int64_t(file.size()));
        test::CountingStream* stream = owned.get();
        TRDAVIFile avi;
        std::string error;
        ASSERT_TRUE(avi.Open(std::move(owned), error)) << error;
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        EXPECT_EQ(avi.ReadFrame(avi.FrameCount() - 1, &bitmap, params, error), c.Loads);
        if (c.Loads) {
            EXPECT_EQ(bitmap.GetWidth(), c.Side);
        } else {
            if (std::string(c.Codec) == "CRAM" || std::string(c.Codec) == "MSVC" || std::string(c.Codec) == "cvid")
                EXPECT_EQ(error, "frame larger than its data can fill");
            else EXPECT_NE(error, "");
            EXPECT_TRUE(bitmap.IsEmpty());
        }
        EXPECT_LE(stream->BytesRead, 3 * int64_t(file.size()));
    }
}

TEST(AVIFile, MutationsNeverCrashOrHang) {
    RDSetMaxImagePixels(1 << 20);
    TRDBitmap picture;
    test::FillPicture(picture, 6, 4, 7);
    std::string palette;
    for (int i = 0; i < 16; ++i) palette += std::string{char(i * 16), char(i), char(255 - i), 0};
    auto video1 = [](bool Sixteen) {
        const std::vector<uint16_t> p = test::avi::Video1Picture(8, 8, Sixteen, Sixteen ? 2 : 1);
        // 16 palette entries: indexes past them read as black.
        return test::avi::Video1Frame(p, nullptr, 8, 8, Sixteen);
    };
    const std::string seeds[] = {
        AVI(BitmapInfo(6, 4, 24, "0"), {Rows24(picture), ""}),
        AVI(BitmapInfo(6, 4, 8, "1", palette), {std::string("\3\5\0\0\0\1", 6)}),
        AVI(BitmapInfo(4, 2, 16, "YUY2"), {std::string(16, 'x')}),
        AVI(BitmapInfo(8, 8, 8, "CRAM", palette), {video1(false), video1(false)}),
        AVI(BitmapInfo(8, 8, 16, "MSVC"), {video1(true), video1(true)}),
        AVI(CinepakFormat(12, 8, CinepakKind::Colour), {CinepakKeyFrame(12, 8, CinepakKind::Colour, 3).first}),
        AVI(CinepakFormat(12, 8, CinepakKind::Grey), {CinepakKeyFrame(12, 8, CinepakKind::Grey, 4).first}),
        AVI(CinepakFormat(12, 8, CinepakKind::Paletted), {CinepakKeyFrame(12, 8, CinepakKind::Paletted, 5).first})};
    for (size_t s = 0; s < std::size(seeds); ++s)
        test::MutateAndRead(seeds[s], uint32_t(s + 1), [](const std::string& Bytes) {
            auto m = std::make_unique<TMemoryStream>();
            m->Write(Bytes.data(), int64_t(Bytes.size()));
            TRDAVIFile avi;
            std::string error;
            if (!avi.Open(std::move(m), error)) return;
            for (int i = 0; i < std::min(avi.FrameCount(), 3); ++i) {
                TRDBitmap b;
                TIOParamsVals params(nullptr);
                avi.ReadFrame(i, &b, params, error);
            }
        });
    RDSetMaxImagePixels(RDDefaultMaxImagePixels);
}

} // namespace
} // namespace tess
