#include "imaging/formats/dicom.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/dicomtags.h"
#include "imaging/core/streams.h"
#include "imaging/formats/dicomvr.h"
#include "imaging/formats/losslessjpeg.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"
#include "tests/support/childload.h"
#include "tests/support/dicombuilder.h"
#include "tests/support/rastertools.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::BuildDicom;
using test::DicomImage;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;
using test::US;

std::string Samples16(const std::vector<int>& V) {
    std::string s;
    for (int v : V) s += US(uint16_t(v));
    return s;
}

std::unique_ptr<TRDBitmap> ReadDicom(const std::string& Bytes, TIOParamsVals& Params,
                                     test::ReadResult* Result = nullptr, bool ParamsOnly = false) {
    auto b = std::make_unique<TRDBitmap>();
    auto r = test::ReadBytes(
        Bytes, [&](TStream* S, TRDProgressRecord& P) { RDReadDICOMStream(S, Params, b.get(), P, ParamsOnly); });
    if (Result) *Result = r;
    return b;
}

std::vector<int> Grey16(TRDBitmap& B) {
    std::vector<int> out;
    for (int y = 0; y < B.GetHeight(); ++y)
        for (int x = 0; x < B.GetWidth(); ++x) out.push_back(reinterpret_cast<uint16_t*>(B.GetScanline(y))[x]);
    return out;
}

std::vector<int> Grey8(TRDBitmap& B) {
    std::vector<int> out;
    for (int y = 0; y < B.GetHeight(); ++y)
        for (int x = 0; x < B.GetWidth(); ++x) out.push_back(B.GetScanline(y)[x]);
    return out;
}

// Rescale, window and stretch of 16-bit grey samples, one row of seven.
TEST(DicomReader, GreyValuesRescaledWindowedAndStretched) {
    struct Case {
        const char* Name;
        std::vector<int> Stored;
        int Signed;
        const char* Centre;
        const char* Width;
        const char* Intercept;
        const char* Slope;
        const char* Photometric;
        std::vector<int> Expected;
    };
    const Case cases[] = {
        // CT: values -160 and below go to 0, 239 and above to 65535.
        {"CT window",
         {0, 864, 865, 1064, 1262, 1263, 4095},
         0,
         "40",
         "400",
         "-1024",
         "1",
         "MONOCHROME2",
         {0, 0, 164, 32849, 65370, 65535, 65535}},
        // The whole image maps one way: the stretch is over its smallest and largest values.
        {"signed, no window",
         {100, 0xFFCE, 10, 40, 100, 100, 100},
         1,
         "",
         "",
         "",
         "",
         "MONOCHROME2",
         {65535, 0, 26214, 39321, 65535, 65535, 65535}},
        {"unreadable rescale keeps the identity",
         {0, 1000, 2000, 0, 0, 0, 0},
         0,
         "",
         "",
         "abc",
         "x",
         "MONOCHROME2",
         {0, 32767, 65535, 0, 0, 0, 0}},
        {"centre 0 means no window",
         {0, 1000, 2000, 0, 0, 0, 0},
         0,
         "0",
         "100",
         "",
         "",
         "MONOCHROME2",
         {0, 32767, 65535, 0, 0, 0, 0}},
        {"decimal comma, several values",
         {0, 1000, 2000, 0, 0, 0, 0},
         0,
         "",
         "",
         "0,0\\5",
         "2,0",
         "MONOCHROME2",
         {0, 32767, 65535, 0, 0, 0, 0}},
        {"MONOCHROME1 in lower case with blanks",
         {0, 1000, 2000, 0, 0, 0, 0},
         0,
         "",
         "",
         "",
         "",
         "monochrome1 ",
         {65535, 32768, 0, 65535, 65535, 65535, 65535}},
        {"all equal: no division by zero",
         {7, 7, 7, 7, 7, 7, 7},
         0,
         "",
         "",
         "",
         "",
         "MONOCHROME2",
         {7, 7, 7, 7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        DicomImage d;
        d.Width = 7, d.Height = 1, d.Signed = c.Signed, d.BitsStored = c.Signed ? 16 : 12;
        d.Centre = c.Centre, d.WindowWidth = c.Width, d.Intercept = c.Intercept, d.Slope = c.Slope;
        d.Photometric = c.Photometric;
        d.Pixels = Samples16(c.Stored);
        TIOParamsVals p(nullptr);
        test::ReadResult r;
        auto b = ReadDicom(BuildDicom(d), p, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        ASSERT_EQ(b->GetPixelFormat(), rd16g);
        EXPECT_EQ(Grey16(*b), c.Expected);
    }
}

// 8-bit grey is shifted up, never windowed; colour keeps its channels in place
// whether stored by pixel or by plane.
TEST(DicomReader, NativeEightBitLayouts) {
    DicomImage grey;
    grey.Width = 4, grey.Height = 1, grey.BitsAllocated = 8, grey.BitsStored = 6;
    grey.Centre = "10", grey.WindowWidth = "2";
    grey.Pixels = std::string{0, 1, 32, 63};
    TIOParamsVals p(nullptr);
    auto b = ReadDicom(BuildDicom(grey), p);
    ASSERT_EQ(b->GetPixelFormat(), rd8g);
    EXPECT_EQ(Grey8(*b), (std::vector<int>{0, 4, 128, 252}));
    EXPECT_EQ(p.BITSPERSAMPLE, 6);

    for (int planar : {0, 1}) {
        SCOPED_TRACE(planar);
        DicomImage rgb;
        rgb.Width = 2, rgb.Height = 1, rgb.Samples = 3, rgb.BitsAllocated = 8, rgb.BitsStored = 8;
        rgb.Photometric = "RGB", rgb.Planar = planar;
        rgb.Pixels = planar ? std::string{10, 40, 20, 50, 30, 60} : std::string{10, 20, 30, 40, 50, 60};
        TIOParamsVals q(nullptr);
        auto c = ReadDicom(BuildDicom(rgb), q);
        ASSERT_EQ(c->GetPixelFormat(), rd24RGB);
        EXPECT_EQ(c->GetPixelRGB(0, 0), (TRGB{30, 20, 10}));
        EXPECT_EQ(c->GetPixelRGB(1, 0), (TRGB{60, 50, 40}));
        EXPECT_EQ(q.SAMPLESPERPIXEL, 3);
    }
}

// A class-library bitmap holds no 16-bit grey: the image arrives there as the
// colour of what a memory bitmap reads; a failed read leaves it alone and
// reaches the caller's flag with its reason.
TEST(DicomReader, ClassLibraryBitmapTakesTheImageAsColour) {
    DicomImage grey16;
    grey16.Width = 5, grey16.Height = 3, grey16.BitsStored = 12;
    for (int i = 0; i < 15; ++i) grey16.Pixels += US(uint16_t(i * 270));
    DicomImage grey8 = grey16;
    grey8.BitsAllocated = 8, grey8.BitsStored = 8, grey8.Pixels.clear();
    for (int i = 0; i < 15; ++i) grey8.Pixels += char(i * 17);
    DicomImage rgb = grey8;
    rgb.Samples = 3, rgb.Photometric = "RGB", rgb.Pixels.clear();
    for (int i = 0; i < 45; ++i) rgb.Pixels += char(i * 5);
    DicomImage cut = grey16;
    cut.Pixels.resize(10);
    struct Case {
        const char* Name;
        std::string File;
        bool Fails;
    };
    const Case cases[] = {
        {"16-bit grey", BuildDicom(grey16), false},
        {"8-bit grey", BuildDicom(grey8), false},
        {"colour", BuildDicom(rgb), false},
        {"data shorter than the image", BuildDicom(cut), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRDBitmap classBitmap;
        classBitmap.SetLocation(rdTBitmap);
        classBitmap.Allocate(2, 2, rd24RGB);
        reinterpret_cast<TRGB*>(classBitmap.GetScanline(1))[1] = TRGB{1, 2, 3};
        TIOParamsVals p(nullptr), q(nullptr);
        const test::ReadResult r = test::ReadBytes(
            c.File, [&](TStream* S, TRDProgressRecord& P) { RDReadDICOMStream(S, p, &classBitmap, P, false); });
        EXPECT_EQ(classBitmap.GetLocation(), rdTBitmap);
        if (c.Fails) {
            EXPECT_TRUE(r.Aborting);
            EXPECT_NE(r.Reason, nullptr);
            ASSERT_EQ(classBitmap.GetWidth(), 2);
            EXPECT_EQ(classBitmap.GetPixelRGB(1, 1), (TRGB{1, 2, 3}));
            continue;
        }
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        auto memory = ReadDicom(c.File, q);
        memory->SetPixelFormat(rd24RGB);
        EXPECT_EQ(classBitmap.GetPixelFormat(), rd24RGB);
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(classBitmap), test::BitmapRGBA(*memory)));
        EXPECT_EQ(p.BITSPERSAMPLE, q.BITSPERSAMPLE);
        EXPECT_EQ(p.WIDTH, 5);
    }
}

TEST(DicomReader, FileWithoutPreambleReadsTheSame) {
    DicomImage d;
    d.Pixels = Samples16(std::vector<int>(35, 0));
    for (int i = 0; i < 35; ++i) d.Pixels[size_t(2 * i)] = char(i * 7);
    const std::string with = BuildDicom(d);
    d.Preamble = false;
    const std::string without = BuildDicom(d);
    TRDMemStream a(with.data(), int64_t(with.size())), b(without.data(), int64_t(without.size()));
    EXPECT_TRUE(RDTryDICOMStream(&a));
    EXPECT_FALSE(RDTryDICOMStream(&b));
    EXPECT_EQ(a.GetPosition(), 0);
    TIOParamsVals p(nullptr), q(nullptr);
    auto x = ReadDicom(with, p), y = ReadDicom(without, q);
    EXPECT_EQ(Grey16(*x), Grey16(*y));
    EXPECT_EQ(p.DICOM_TagList->Count(), q.DICOM_TagList->Count());
    EXPECT_EQ(p.WIDTH, 7);
    EXPECT_EQ(p.HEIGHT, 5);
}

TEST(DicomReader, BadInputSetsTheFlag) {
    DicomImage d;
    d.Pixels = Samples16(std::vector<int>(35, 9));
    const std::string good = BuildDicom(d);
    std::string huge = good;
    // The patient name's 16-bit length made larger than the file.
    const size_t name = huge.find("Test^Image");
    huge[name - 2] = char(0xFF), huge[name - 1] = char(0x7F);
    DicomImage wide = d;
    wide.Width = 700;
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"no pixel data", good.substr(0, good.find(std::string("\xE0\x7F\x10\0", 4)))},
        {"pixel data cut short", good.substr(0, good.size() - 3)},
        {"value past the end", huge},
        {"more pixels than data", BuildDicom(wide).substr(0, BuildDicom(wide).size() - 1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals p(nullptr);
        test::ReadResult r;
        ReadDicom(c.Bytes, p, &r);
        EXPECT_TRUE(r.Aborting);
        EXPECT_NE(r.Reason, nullptr);
    }
}

// Found by its content, loaded whatever its name, and read through the
// component with the sizes in the parameters.
TEST(DicomReader, ThroughTheComponent) {
    RDInitialize();
    TempDir dir;
    DicomImage d;
    d.Pixels = Samples16(std::vector<int>(35, 300));
    d.Pixels[0] = 0;
    test::WriteFile(dir / "scan.bin", BuildDicom(d));
    const std::wstring path = std::filesystem::path(dir / "scan.bin").wstring();
    EXPECT_EQ(RDDetectFileFormat(path, false), 28);
    {
        TRododUzIO io(nullptr);
        io.LoadFromFileAuto(path);
        EXPECT_FALSE(io.Aborting);
        EXPECT_EQ(io.Params->FILETYPE, 28);
        EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 7);
        EXPECT_EQ(io.GetRDBitmap()->GetHeight(), 5);
        EXPECT_EQ(io.Params->BITSPERSAMPLE, 12);
    }
    RDFinalize();
}

// A picture after Count tiny private elements of two bytes each.
std::string DicomOfTinyElements(int Count) {
    DicomImage d;
    d.Pixels = Samples16(std::vector<int>(35, 300));
    return test::DicomWithTinyElements(d, size_t(Count));
}

// Every element is kept with its value, the values of small ones side by
// side: a file of tiny elements holds a few dozen bytes an element, not a
// buffer each (32 MB of them took 4.4 s and 300 MB).
TEST(DicomReader, TinyElementsAreKeptSideBySide) {
    constexpr int kTiny = 100'000;
    const std::string file = DicomOfTinyElements(kTiny);
    auto heap = [] { return mallinfo2().uordblks + mallinfo2().hblkhd; };
    auto params = std::make_unique<TIOParamsVals>(nullptr);
    const size_t before = heap();
    test::ReadResult r;
    auto b = ReadDicom(file, *params, &r);
    const size_t held = heap() - std::min(before, heap());
    ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
    EXPECT_EQ(b->GetWidth(), 7);
    const TRDDICOMTags& tags = *params->DICOM_TagList;
    ASSERT_GT(tags.Count(), kTiny);
    const int first = tags.Count() - kTiny;
    for (int i : {0, 1, kTiny / 2, kTiny - 1}) {
        SCOPED_TRACE(i);
        const TRDDICOMTag t = tags.GetTag(first + i);
        EXPECT_EQ(t.Group, 0x0009);
        EXPECT_EQ(t.Element, 0x1000 + i % 0xF000);
        EXPECT_EQ(std::string(t.VR, 2), "US");
        EXPECT_EQ(t.Length, 2);
        EXPECT_EQ(t.Data, (std::vector<uint8_t>{uint8_t(i), uint8_t(i >> 8), 0}));
    }
    EXPECT_LT(held / kTiny, 60u);
    // A copy holds the same.
    TRDDICOMTags copy;
    copy.Assign(&tags);
    ASSERT_EQ(copy.Count(), tags.Count());
    EXPECT_EQ(copy.GetTag(first + 7).Data, tags.GetTag(first + 7).Data);
    EXPECT_EQ(copy.GetTag(0).Data, tags.GetTag(0).Data);
}

// A million tiny elements load within the bounds of a load.
TEST(DicomReader, AMillionTinyElementsLoadWithinTheBoundsOfALoad) {
    RDInitialize();
    {
        TempDir dir;
        test::WriteFile(dir / "tiny.dcm", DicomOfTinyElements(1'000'000));
        DicomImage d;
        d.Pixels = Samples16(std::vector<int>(35, 300));
        test::WriteFile(dir / "plain.dcm", BuildDicom(d));
        const test::ChildLoad r = test::LoadInChildBestOf(dir / "tiny.dcm", dir / "plain.dcm");
        EXPECT_TRUE(r.Loaded) << r.Reason;
        EXPECT_EQ(r.Width, 7);
        EXPECT_EQ(test::LoadBoundsFault(r), "") << test::Figures(r);
        std::printf("[ bounds   ] a million tiny elements: %s\n", test::Figures(r).c_str());
    }
    RDFinalize();
}

TEST(DicomVR, DictionaryLookups) {
    EXPECT_EQ(RDDICOMLookupVR(0x0028, 0x0010), "US");
    EXPECT_EQ(RDDICOMLookupVR(0x0028, 0x1050), "DS");
    EXPECT_EQ(RDDICOMLookupVR(0x0010, 0x0010), "PN");
    EXPECT_EQ(RDDICOMLookupVR(0x0028, 0x0106), "xs"); // US or SS
    EXPECT_EQ(RDDICOMLookupVR(0x0009, 0x0010), "xs"); // private: not in the dictionary
    EXPECT_EQ(RDDICOMLookupVR(0xFFFE, 0xE000), "!!");
    EXPECT_EQ(RDDICOMLookupVR(0x7FE0, 0x0010), "OW");
    EXPECT_EQ(RDDICOMValueSize("US"), 2);
    EXPECT_EQ(RDDICOMValueSize("FD"), 8);
    EXPECT_EQ(RDDICOMValueSize("CS"), 1);
}

TEST(PackBits, Packets) {
    struct Case {
        const char* Name;
        std::string In;
        int Count;
        std::string Expected; // '.' for bytes left as they were
    };
    const Case cases[] = {
        {"run", "\xFE\x41", 3, "AAA"},
        {"no-op header", "\x80\xFE\x41", 3, "AAA"},
        {"literal", "\x02xyz", 3, "xyz"},
        {"cut at the count", "\xF0Q", 4, "QQQQ"},
        {"short stream",
         "\x05"
         "ab",
         4, "ab.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRDMemStream m(c.In.data(), int64_t(c.In.size()));
        std::string out(size_t(c.Count) + 2, '.');
        RDUnpackBits(&m, reinterpret_cast<uint8_t*>(&out[0]), c.Count);
        EXPECT_EQ(out, c.Expected + "..");
    }
}

// A lossless JPEG encoder for one grey component, written from T.81: the
// decoder's golden vectors, with a Huffman table whose codes run from 1 to 16
// bits (symbol k has the k+1-bit code, 15 and 16 share 16 bits).
struct LosslessSpec {
    int Width = 0, Height = 0, Precision = 16, Predictor = 1, Restart = 0;
    std::vector<int> Samples;
};

class BitWriter {
public:
    void Put(uint32_t Bits, int Count) {
        for (int i = Count - 1; i >= 0; --i) {
            FByte = uint8_t(FByte << 1 | ((Bits >> i) & 1));
            if (++FCount == 8) Flush();
        }
    }
    void Align() {
        while (FCount) Put(1, 1);
    }
    std::string Bytes;

private:
    void Flush() {
        Bytes += char(FByte);
        if (FByte == 0xFF) Bytes += '\0';
        FByte = 0, FCount = 0;
    }
    uint8_t FByte = 0;
    int FCount = 0;
};

std::string Segment(uint8_t Marker, const std::string& Body) {
    const size_t n = Body.size() + 2;
    return std::string{char(0xFF), char(Marker), char(n >> 8), char(n & 0xFF)} + Body;
}

std::string EncodeLossless(const LosslessSpec& S) {
    const int w = S.Width, h = S.Height, p = S.Precision;
    const std::string counts = std::string(15, '\1') + std::string(1, '\2');
    std::string symbols;
    for (int k = 0; k <= 16; ++k) symbols += char(k);
    uint32_t codes[17];
    int lengths[17];
    uint32_t code = 0;
    for (int k = 0, len = 1; len <= 16; ++len, code <<= 1)
        for (int n = 0; n < counts[size_t(len - 1)]; ++n, ++k) codes[k] = code++, lengths[k] = len;
    std::string out = "\xFF\xD8";
    out += Segment(0xC4, std::string(1, '\0') + counts + symbols);
    out +=
        Segment(0xC3, std::string{char(p), char(h >> 8), char(h & 0xFF), char(w >> 8), char(w & 0xFF), 1, 1, 0x11, 0});
    if (S.Restart) out += Segment(0xDD, std::string{char(S.Restart >> 8), char(S.Restart & 0xFF)});
    out += Segment(0xDA, std::string{1, 1, 0, char(S.Predictor), 0, 0});
    BitWriter bits;
    int restartRow = 0, restartAt = 0, marker = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x;
            if (S.Restart && i > 0 && i % S.Restart == 0) {
                bits.Align();
                bits.Bytes += std::string{char(0xFF), char(0xD0 + marker++ % 8)};
                restartAt = i, restartRow = y;
            }
            auto at = [&](int X, int Y) { return S.Samples[size_t(Y * w + X)]; };
            int pred;
            if (i == restartAt) pred = 1 << (p - 1);
            else if (y == restartRow) pred = at(x - 1, y);
            else if (x == 0) pred = at(x, y - 1);
            else {
                const int ra = at(x - 1, y), rb = at(x, y - 1), rc = at(x - 1, y - 1);
                const int preds[8] = {
                    0, ra, rb, rc, ra + rb - rc, ra + ((rb - rc) >> 1), rb + ((ra - rc) >> 1), (ra + rb) >> 1};
                pred = preds[S.Predictor];
            }
            int diff = (S.Samples[size_t(i)] - pred) & 0xFFFF;
            if (diff >= 32768) diff -= 65536;
            if (diff == -32768) {
                bits.Put(codes[16], lengths[16]);
                continue;
            }
            int ssss = 0;
            while ((std::abs(diff) >> ssss) > 0) ++ssss;
            bits.Put(codes[ssss], lengths[ssss]);
            if (ssss) bits.Put(uint32_t(diff > 0 ? diff : diff + (1 << ssss) - 1), ssss);
        }
    bits.Align();
    return out + bits.Bytes + "\xFF\xD9";
}

std::vector<int> DecodeLossless(const std::string& Jpeg, int Count, bool* Ok = nullptr) {
    std::vector<uint16_t> out(size_t(Count), 0);
    TRDMemStream m(Jpeg.data(), int64_t(Jpeg.size()));
    const bool ok = RDDecodeLosslessJPEG(&m, out.data(), nullptr, int32_t(Jpeg.size()), Count);
    if (Ok) *Ok = ok;
    return std::vector<int>(out.begin(), out.end());
}

std::vector<int> TestSamples(int W, int H, int Precision, uint32_t Seed) {
    auto noise = test::PatternBytes(size_t(W * H) * 2, Seed);
    std::vector<int> s;
    const int max = (1 << Precision) - 1;
    for (int i = 0; i < W * H; ++i) {
        // Smooth parts, jumps of every size, and the extremes.
        int v = (i * 131 + (noise[size_t(2 * i)] << 8 | noise[size_t(2 * i + 1)]) % (1 + (i % 17) * (i % 17) * 200));
        if (i % 23 == 0) v = max;
        if (i % 29 == 0) v = 0;
        s.push_back(v & max);
    }
    return s;
}

TEST(LosslessJPEG, DecodesWhatT81Encodes) {
    struct Case {
        const char* Name;
        int W, H, Precision, Predictor, Restart;
    };
    const Case cases[] = {
        {"16-bit, predictor 1", 13, 9, 16, 1, 0},   {"12-bit, predictor 4", 13, 9, 12, 4, 0},
        {"16-bit, predictor 5", 11, 7, 16, 5, 0},   {"16-bit, predictor 6", 11, 7, 16, 6, 0},
        {"16-bit, predictor 7", 11, 7, 16, 7, 0},   {"restart every row", 10, 8, 16, 7, 10},
        {"restart every 3 rows", 10, 8, 12, 4, 30}, {"one column", 1, 9, 16, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        LosslessSpec s;
        s.Width = c.W, s.Height = c.H, s.Precision = c.Precision, s.Predictor = c.Predictor, s.Restart = c.Restart;
        s.Samples = TestSamples(c.W, c.H, c.Precision, uint32_t(c.Predictor * 7 + c.Restart));
        const std::string jpeg = EncodeLossless(s);
        ASSERT_NE(jpeg.find(std::string("\xFF\0", 2)), std::string::npos); // stuffing present
        bool ok = false;
        EXPECT_EQ(DecodeLossless(jpeg, c.W * c.H, &ok), s.Samples);
        EXPECT_TRUE(ok);
    }
}

// A difference of category 16 (32768) reads no bits: the next code follows at once.
TEST(LosslessJPEG, Category16ReadsNoBits) {
    LosslessSpec s;
    s.Width = 4, s.Height = 1, s.Precision = 16;
    s.Samples = {0, 32768, 32768 + 5, 0};
    // The first sample: prediction 32768, difference -32768 as 16 bits (category 16).
    EXPECT_EQ(DecodeLossless(EncodeLossless(s), 4), s.Samples);
}

TEST(LosslessJPEG, BaselineFrameWritesNothing) {
    LosslessSpec s;
    s.Width = 4, s.Height = 4, s.Samples = std::vector<int>(16, 5);
    std::string jpeg = EncodeLossless(s);
    const size_t sof = jpeg.find("\xFF\xC3");
    jpeg[sof + 1] = char(0xC0);
    std::vector<uint16_t> out(16, 77);
    TRDMemStream m(jpeg.data(), int64_t(jpeg.size()));
    EXPECT_TRUE(RDDecodeLosslessJPEG(&m, out.data(), nullptr, int32_t(jpeg.size()), 16));
    EXPECT_EQ(out, std::vector<uint16_t>(16, 77));
    // Too short, no scan: false.
    TRDMemStream shortStream(jpeg.data(), 20);
    EXPECT_FALSE(RDDecodeLosslessJPEG(&shortStream, out.data(), nullptr, 20, 16));
}

bool HaveDcmtk() {
    return test::HaveProgram("dcmconv") && test::HaveProgram("dcmcjpeg") && test::HaveProgram("dcmdump");
}

class DicomTools : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveDcmtk()) GTEST_SKIP() << "dcmtk is needed";
    }
    bool Run(const std::string& Line) { return RunCommand(Line + " >/dev/null 2>&1").ExitCode == 0; }
    // The file converted by a dcmtk tool.
    std::string Converted(const std::string& Bytes, const std::string& Tool) {
        test::WriteFile(dir / "in.dcm", Bytes);
        std::remove((dir / "out.dcm").c_str());
        if (!Run(Tool + " " + ShellQuote(dir / "in.dcm") + " " + ShellQuote(dir / "out.dcm"))) return {};
        return test::ReadFile(dir / "out.dcm");
    }
    TempDir dir;
};

DicomImage Picture(int BitsStored, int Samples = 1) {
    DicomImage d;
    d.Width = 19, d.Height = 11, d.Samples = Samples;
    d.BitsAllocated = BitsStored > 8 ? 16 : 8, d.BitsStored = BitsStored;
    if (Samples == 3) d.Photometric = "RGB";
    auto noise = test::PatternBytes(size_t(d.Width * d.Height * Samples * 2), uint32_t(BitsStored));
    const int max = (1 << BitsStored) - 1;
    for (int i = 0; i < d.Width * d.Height * Samples; ++i) {
        const int v = std::min(max, (i * 37 + noise[size_t(i)] % 9) % (max + 1));
        if (d.BitsAllocated == 16) d.Pixels += US(uint16_t(v));
        else d.Pixels += char(v);
    }
    // Both ends of the range: the stretch then leaves the values' order and spread.
    if (d.BitsAllocated == 8) d.Pixels[0] = 0, d.Pixels[1] = char(max);
    return d;
}

// Other byte orders and the compressions dcmtk writes decode to the image the
// native file gives.
TEST_F(DicomTools, ConvertedFilesReadAsTheOriginal) {
    struct Case {
        const char* Name;
        int Bits, Samples;
        const char* Tool;
    };
    const Case cases[] = {
        {"implicit little-endian", 12, 1, "dcmconv +ti"},
        {"explicit big-endian", 12, 1, "dcmconv +tb"},
        {"big-endian 8-bit", 8, 1, "dcmconv +tb"},
        {"RLE 8-bit", 8, 1, "dcmcrle"},
        {"RLE 16-bit", 16, 1, "dcmcrle"},
        {"RLE colour", 8, 3, "dcmcrle"},
        {"lossless SV1 8-bit", 8, 1, "dcmcjpeg +e1"},
        {"lossless SV1 12-bit", 12, 1, "dcmcjpeg +e1"},
        {"lossless SV1 16-bit", 16, 1, "dcmcjpeg +e1"},
        {"lossless SV1 colour", 8, 3, "dcmcjpeg +e1"},
        {"lossless SV2", 12, 1, "dcmcjpeg +el +sv 2"},
        {"lossless SV3", 12, 1, "dcmcjpeg +el +sv 3"},
        {"lossless SV4", 12, 1, "dcmcjpeg +el +sv 4"},
        {"lossless SV5", 12, 1, "dcmcjpeg +el +sv 5"},
        {"lossless SV6", 16, 1, "dcmcjpeg +el +sv 6"},
        {"lossless SV7", 8, 1, "dcmcjpeg +el +sv 7"},
        {"lossless SV7 colour", 8, 3, "dcmcjpeg +el +sv 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string native = BuildDicom(Picture(c.Bits, c.Samples));
        const std::string converted = Converted(native, c.Tool);
        ASSERT_FALSE(converted.empty());
        TIOParamsVals p(nullptr), q(nullptr);
        test::ReadResult r;
        auto expected = ReadDicom(native, p);
        auto got = ReadDicom(converted, q, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        ASSERT_EQ(got->GetPixelFormat(), expected->GetPixelFormat());
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*got), test::BitmapRGBA(*expected)));
        if (expected->GetPixelFormat() == rd16g) {
            EXPECT_EQ(Grey16(*got), Grey16(*expected));
        }
        EXPECT_EQ(q.BITSPERSAMPLE, c.Bits);
    }
}

// Baseline JPEG frames go through the JPEG reader: close to the original.
TEST_F(DicomTools, BaselineJPEGFrames) {
    for (int samples : {1, 3}) {
        SCOPED_TRACE(samples);
        // A smooth picture spanning the whole range: what JPEG keeps well.
        DicomImage d = Picture(8, samples);
        d.Pixels.clear();
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x)
                for (int k = 0; k < samples; ++k) d.Pixels += char(std::min(255, x * 255 / 18 + k * 3));
        const std::string native = BuildDicom(d);
        const std::string converted = Converted(native, "dcmcjpeg +eb");
        ASSERT_FALSE(converted.empty());
        TIOParamsVals p(nullptr), q(nullptr);
        test::ReadResult r;
        auto expected = ReadDicom(native, p);
        auto got = ReadDicom(converted, q, &r);
        ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
        ASSERT_EQ(got->GetWidth(), 19);
        ASSERT_EQ(got->GetHeight(), 11);
        const std::string a = test::BitmapRGBA(*got), b = test::BitmapRGBA(*expected);
        ASSERT_EQ(a.size(), b.size());
        double sum = 0;
        for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
        EXPECT_LT(sum / double(a.size()), 4);
    }
}

// The samples dcmtk extracts from the native file are the ones we read.
TEST_F(DicomTools, SamplesAndTagsMatchDcmdump) {
    const std::string file = dir / "n.dcm";
    test::WriteFile(file, BuildDicom(Picture(8, 3)));
    ASSERT_TRUE(Run("dcmdump +W " + ShellQuote(dir.Path()) + " " + ShellQuote(file)));
    // The extract is padded to an even length.
    const std::string raw = test::ReadFile(dir / "n.dcm.0.raw").substr(0, 19 * 11 * 3);
    TIOParamsVals p(nullptr);
    auto b = ReadDicom(test::ReadFile(file), p);
    ASSERT_EQ(raw.size(), size_t(19 * 11 * 3));
    std::string ours;
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 19; ++x) {
            const TRGB c = b->GetPixelRGB(x, y);
            ours += char(c.R), ours += char(c.G), ours += char(c.B);
        }
    EXPECT_EQ(ours, raw);

    // Every element dcmdump lists, in order, with its representation.
    std::istringstream dump(RunCommand("dcmdump -q " + ShellQuote(file)).Output);
    std::vector<std::string> listed, read;
    for (std::string line; std::getline(dump, line);)
        if (line.size() > 15 && line[0] == '(') listed.push_back(line.substr(1, 9) + " " + line.substr(12, 2));
    char tag[16];
    for (int i = 0; i < p.DICOM_TagList->Count(); ++i) {
        const TRDDICOMTag& t = p.DICOM_TagList->GetTag(i);
        std::snprintf(tag, sizeof(tag), "%04x,%04x %c%c", t.Group, t.Element, t.VR[0], t.VR[1]);
        read.push_back(tag);
    }
    read.push_back("7fe0,0010 OB"); // the pixel data end the list we keep
    EXPECT_EQ(read, listed);
}

// Multi-frame compressed files give the frame IMAGEINDEX names, the last one
// for an index past the end; with or without an offset table.
TEST_F(DicomTools, FramesOfEncapsulatedData) {
    DicomImage d = Picture(8);
    d.Frames = "3";
    const std::string one = d.Pixels;
    std::string frames;
    for (int k = 0; k < 3; ++k) {
        std::string f = one;
        f[5] = char(k * 60 + 10);
        frames += f;
    }
    d.Pixels = frames;
    for (const char* tool : {"dcmcjpeg +e1", "dcmcjpeg +e1 -ot", "dcmcrle"}) {
        SCOPED_TRACE(tool);
        const std::string converted = Converted(BuildDicom(d), tool);
        ASSERT_FALSE(converted.empty());
        for (int index : {0, 1, 2, 7}) {
            SCOPED_TRACE(index);
            TIOParamsVals p(nullptr);
            p.IMAGEINDEX = index;
            test::ReadResult r;
            auto b = ReadDicom(converted, p, &r);
            ASSERT_FALSE(r.Aborting) << (r.Reason ? r.Reason : "");
            EXPECT_EQ(p.IMAGECOUNT, 3);
            const int k = std::min(index, 2);
            EXPECT_EQ(p.IMAGEINDEX, k);
            // Sample 5 differs by frame; the stretch spans 0..255 in each.
            EXPECT_EQ(b->GetScanline(0)[5], k * 60 + 10);
        }
    }
}

// A frame whose JPEG header claims more samples than the DICOM header's image
// is refused before anything is written (the sanitizers watch the heap).
TEST_F(DicomTools, HostileSizesAreRefused) {
    DicomImage d = Picture(12);
    const std::string lossless = Converted(BuildDicom(d), "dcmcjpeg +e1");
    ASSERT_FALSE(lossless.empty());
    std::string small = lossless;
    const std::string rows = std::string("\x28\0\x10\0US\x02\0", 8);
    const size_t at = small.find(rows);
    ASSERT_NE(at, std::string::npos);
    small[at + 8] = 2; // 2 rows instead of 11
    TIOParamsVals p(nullptr);
    test::ReadResult r;
    ReadDicom(small, p, &r);
    EXPECT_TRUE(r.Aborting);

    // An RLE fragment of a few bytes that claims 20000 x 20000 pixels.
    DicomImage rle;
    rle.Width = 20000, rle.Height = 20000, rle.BitsAllocated = 8, rle.BitsStored = 8;
    rle.Syntax = "1.2.840.10008.1.2.5";
    rle.Fragment = std::string("\1\0\0\0\x40\0\0\0", 8) + std::string(56, '\0') + "\x81\x07";
    TIOParamsVals q(nullptr);
    ReadDicom(BuildDicom(rle), q, &r);
    EXPECT_TRUE(r.Aborting);

    // The decoder itself honours the capacity it is given.
    const size_t soi = lossless.find("\xFF\xD8");
    ASSERT_NE(soi, std::string::npos);
    const std::string jpeg = lossless.substr(soi);
    std::vector<uint16_t> out(19 * 11, 0xABCD);
    TRDMemStream m(jpeg.data(), int64_t(jpeg.size()));
    EXPECT_FALSE(RDDecodeLosslessJPEG(&m, out.data(), nullptr, int32_t(jpeg.size()), 19 * 11 - 1));
    EXPECT_EQ(out[0], 0xABCD);
    TRDMemStream n(jpeg.data(), int64_t(jpeg.size()));
    EXPECT_FALSE(RDDecodeLosslessJPEG(&n, nullptr, nullptr, int32_t(jpeg.size()), 19 * 11));
    TRDMemStream o(jpeg.data(), int64_t(jpeg.size()));
    EXPECT_TRUE(RDDecodeLosslessJPEG(&o, out.data(), nullptr, int32_t(jpeg.size()), 19 * 11));
}

// dcmtk's own decoder reads our golden streams, restart intervals included, to
// the samples we encoded: the encoder follows T.81, not our decoder.
TEST_F(DicomTools, GoldenLosslessStreamsDecodeInDcmtk) {
    for (int restart : {0, 10, 30}) {
        SCOPED_TRACE(restart);
        LosslessSpec s;
        s.Width = 10, s.Height = 8, s.Precision = 16, s.Predictor = 7, s.Restart = restart;
        s.Samples = TestSamples(10, 8, 16, uint32_t(restart + 3));
        DicomImage d;
        d.Width = 10, d.Height = 8, d.BitsStored = 16;
        d.Syntax = "1.2.840.10008.1.2.4.57";
        d.Fragment = EncodeLossless(s);
        const std::string native = Converted(BuildDicom(d), "dcmdjpeg");
        ASSERT_FALSE(native.empty());
        test::WriteFile(dir / "g.dcm", native);
        std::remove((dir / "g.dcm.0.raw").c_str());
        ASSERT_TRUE(Run("dcmdump +W " + ShellQuote(dir.Path()) + " " + ShellQuote(dir / "g.dcm")));
        const std::string raw = test::ReadFile(dir / "g.dcm.0.raw");
        ASSERT_EQ(raw.size(), 160u);
        std::vector<int> samples;
        for (size_t i = 0; i < 80; ++i) samples.push_back(LoadLE16(reinterpret_cast<const uint8_t*>(&raw[2 * i])));
        EXPECT_EQ(samples, s.Samples);
    }
}

TEST_F(DicomTools, MutationsEndCleanly) {
    RDSetMaxImagePixels(1 << 20);
    const std::string seeds[] = {
        BuildDicom(Picture(12)),
        Converted(BuildDicom(Picture(12)), "dcmconv +ti"),
        Converted(BuildDicom(Picture(16)), "dcmcjpeg +el +sv 6"),
        Converted(BuildDicom(Picture(8, 3)), "dcmcrle"),
        Converted(BuildDicom(Picture(12)), "dcmcrle"),
    };
    uint32_t seed = 1;
    for (const std::string& s : seeds) {
        ASSERT_FALSE(s.empty());
        test::MutateAndRead(s, seed++, [](const std::string& Bytes) {
            TIOParamsVals p(nullptr);
            ReadDicom(Bytes, p);
        });
    }
    RDSetMaxImagePixels(RDDefaultMaxImagePixels);
}

} // namespace
} // namespace tess
