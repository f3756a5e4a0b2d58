// Camera identification on synthetic files: each gives the camera, geometry and
// settings the camera table names.

#include "imaging/core/streams.h"
#include "imaging/raw/cameras.h"
#include "imaging/raw/containers.h"
#include "imaging/raw/rawreader.h"
#include "imaging/raw/rawstate.h"
#include "tests/support/processfigures.h"
#include "tests/support/rawsynth.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace tess;
using namespace tess::test::rawsynth;

namespace {

struct Identified {
    int result = 1;
    TRawDecoderState S;
};

Identified Identify(const Bytes& File, std::function<void(TRawDecoderState&)> Options = {}) {
    TRDMemStream m(File.data(), int64_t(File.size()));
    Identified r;
    reset_decoder_state(r.S);
    if (Options) Options(r.S);
    attach_stream(r.S, &m);
    r.result = identify_camera(r.S);
    r.S.stream = nullptr;
    return r;
}

// A TIFF with maker, model and any further entries in its first directory,
// padded so the sensor data offsets the rules name lie inside the file.
Bytes CameraTiff(bool Big, const std::string& Make, const std::string& Model, std::vector<Entry> More = {},
                 size_t PadTo = 0) {
    Bytes t = Tiff(Big, [&](Buffer& b) {
        std::vector<Entry> e = {Ascii(271, Make), Ascii(272, Model)};
        e.insert(e.end(), More.begin(), More.end());
        return WriteIFD(b, e);
    });
    if (t.size() < PadTo) t.resize(PadTo);
    return t;
}

struct Expect {
    const char* name;
    std::function<Bytes()> file;
    const char* maker;
    const char* model;
    int height, width;
    int stored_width;
    TRawLoader loader;
    uint32_t cfa;
    int channels;
    std::vector<float> mult; // four values, empty = not checked
    int offset = -1;         // -1 = not checked
};

void Check(const Expect& E) {
    SCOPED_TRACE(E.name);
    Identified r = Identify(E.file());
    ASSERT_EQ(r.result, 0) << r.S.maker << "|" << r.S.model_name << "|" << RDRawLoaderName(r.S.raw_loader) << "|"
                           << r.S.image_width << "x" << r.S.image_height << " @" << r.S.sensor_data_offset;
    EXPECT_STREQ(r.S.maker, E.maker);
    EXPECT_STREQ(r.S.model_name, E.model);
    EXPECT_EQ(r.S.image_height, E.height);
    EXPECT_EQ(r.S.image_width, E.width);
    EXPECT_EQ(r.S.stored_width, E.stored_width);
    EXPECT_STREQ(RDRawLoaderName(r.S.raw_loader), RDRawLoaderName(E.loader));
    EXPECT_EQ(r.S.cfa_pattern, E.cfa) << std::hex << r.S.cfa_pattern;
    EXPECT_EQ(r.S.channel_count, E.channels);
    if (!E.mult.empty()) {
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(r.S.white_multipliers[c], E.mult[size_t(c)]) << "channel " << c;
    }
    if (E.offset >= 0) {
        EXPECT_EQ(r.S.sensor_data_offset, E.offset);
    }
}

} // namespace

TEST(RawIdentify, FilesKnownBySize) {
    const Expect cases[] = {
        {"DC20 small",
         [] { return SizedFile(62464); },
         "Kodak",
         "DC20",
         242,
         249,
         256,
         TRawLoader::kodak_easy,
         0x8D8D8D8D,
         4,
         {1, 1.179f, 1.209f, 1.036f},
         257},
        {"DC20 large",
         [] { return SizedFile(124928); },
         "Kodak",
         "DC20",
         242,
         501,
         512,
         TRawLoader::kodak_easy,
         0x8D8D8D8D,
         4,
         {1, 1.179f, 1.209f, 1.036f},
         513},
        {"E950",
         [] { return SizedFile(2465792); },
         "NIKON",
         "E950",
         1203,
         1616,
         1616,
         TRawLoader::nikon_interlaced10,
         0x4B4B4B4B,
         4,
         {1.18193f, 1, 1.16452f, 1.1725f},
         0},
        {"PC-CAM 600",
         [] { return SizedFile(787456); },
         "Creative",
         "PC-CAM 600",
         768,
         1024,
         1024,
         TRawLoader::eight_bit,
         0x49494949,
         3,
         {1.14f, 1, 2.73f, 1},
         1024},
        {"QV-3*00EX",
         [] { return SizedFile(3217760); },
         "Casio",
         "QV-3*00EX",
         1546,
         2070,
         2080,
         TRawLoader::eight_bit,
         0x94949494,
         3,
         {1, 1, 1, 1},
         0},
        {"QV-2000UX",
         [] { return SizedFile(1976352); },
         "Casio",
         "QV-2000UX",
         1208,
         1632,
         1632,
         TRawLoader::eight_bit,
         0x94949494,
         3,
         {1, 1, 1, 1},
         3264},
        {"QV-5700",
         [] { return SizedFile(6218368); },
         "Casio",
         "QV-5700",
         1924,
         2576,
         2576,
         TRawLoader::casio_packed10,
         0x94949494,
         3,
         {}},
        {"QV-4000",
         [] { return SizedFile(7684000); },
         "Casio",
         "QV-4000",
         1700,
         2260,
         2260,
         TRawLoader::unpacked_be_high12,
         0x94949494,
         3,
         {}},
        {"EX-P600",
         [] { return SizedFile(9313536); },
         "Casio",
         "EX-P600",
         2142,
         2844,
         4288,
         TRawLoader::packed12,
         0x94949494,
         3,
         {2.356f, 1.069f, 1, 1}},
        {"Optio S",
         [] { return SizedFile(4841984); },
         "Pentax",
         "Optio S",
         1544,
         2068,
         3136,
         TRawLoader::packed12,
         0x94949494,
         3,
         {1.506f, 1, 1.152f, 1}},
        {"Optio S4",
         [] { return SizedFile(6114240); },
         "Pentax",
         "Optio S4",
         1737,
         2324,
         3520,
         TRawLoader::packed12,
         0x94949494,
         3,
         {1.308f, 1, 1.275f, 1}},
        {"E4500",
         [] { return SizedFile(5865472); },
         "NIKON",
         "E4500",
         1708,
         2288,
         2288,
         TRawLoader::nikon_packed12,
         0xB4B4B4B4,
         4,
         {1.3f, 1.3f, 1, 1.148f}},
        // Zero bytes at the test position: the E990 pattern.
        {"E990",
         [] { return SizedFile(4771840); },
         "NIKON",
         "E990",
         1540,
         2064,
         2064,
         TRawLoader::nikon_packed12,
         0xB4B4B4B4,
         4,
         {1.196f, 1.246f, 1.018f, 1}},
        {"E995",
         [] { return SizedFile(4771840, false); },
         "NIKON",
         "E995",
         1540,
         2064,
         2064,
         TRawLoader::nikon_packed12,
         0xE1E1E1E1,
         4,
         {1.253f, 1.178f, 1, 1.035f}},
        // Zero bytes fail the E2100 pattern.
        {"E2500",
         [] { return SizedFile(2940928); },
         "NIKON",
         "E2500",
         1204,
         1616,
         1616,
         TRawLoader::nikon_packed12,
         0x4B4B4B4B,
         4,
         {1.3f, 1.3f, 1, 1.148f}},
        {"E2100",
         [] {
             Bytes b = SizedFile(2940928);
             for (size_t i = 0; i < 12 * 1024; ++i) b[i] = 0xFF;
             return b;
         },
         "NIKON",
         "E2100",
         1206,
         1616,
         1616,
         TRawLoader::nikon_shuffled12,
         0x94949494,
         3,
         {1.945f, 1, 1.04f, 1}},
        {"E4300",
         [] { return SizedFile(5869568); },
         "NIKON",
         "E4300",
         1710,
         2288,
         2288,
         TRawLoader::nikon_packed12,
         0x16161616,
         3,
         {}},
        {"DiMAGE Z2",
         [] {
             Bytes b = SizedFile(5869568);
             b.back() = 1;
             return b;
         },
         "Minolta",
         "DiMAGE Z2",
         1710,
         2288,
         2288,
         TRawLoader::nikon_shuffled12,
         0x16161616,
         3,
         {}},
        {"Sinar",
         [] {
             Bytes b = SizedFile(12582980);
             std::memcpy(b.data(), "8BPS", 4);
             Bytes hw = U32s(true, {2048, 3072});
             std::copy(hw.begin(), hw.end(), b.begin() + 14);
             return b;
         },
         "Sinar",
         "",
         2048,
         3072,
         3072,
         TRawLoader::unpacked_be16,
         0x61616161,
         3,
         {},
         68},
    };
    for (const auto& c : cases) Check(c);
}

TEST(RawIdentify, SizeTableFileWithoutItsHeaderIsRejected) {
    // The Sinar row needs its "8BPS" header; a file of that size without it names
    // a maker but no loader.
    EXPECT_EQ(Identify(SizedFile(12582980)).result, 1);
    // One byte more or less than a listed size is just a file.
    EXPECT_EQ(Identify(SizedFile(62465)).result, 1);
    EXPECT_EQ(Identify(SizedFile(62463)).result, 1);
}

TEST(RawIdentify, TiffCameras) {
    const Expect cases[] = {
        {"Canon TIFF",
         [] { return CameraTiff(false, "Canon", "Canon EOS-1D", {Long(273, 400)}, 300000); },
         "Canon",
         "EOS-1D",
         1662,
         2496,
         2496,
         TRawLoader::ljpeg,
         0x61616161,
         3,
         {1.976f, 1, 1.282f, 1},
         288912},
        {"Canon 20D",
         [] { return CameraTiff(true, "Canon", "Canon EOS 20D", {Long(273, 400)}, 1000); },
         "Canon",
         "EOS 20D",
         2348,
         3522,
         3596,
         TRawLoader::ljpeg,
         0x94949494,
         3,
         {1.95f, 1, 1.36f, 1},
         400},
        {"Olympus E-1",
         [] {
             return CameraTiff(false, "OLYMPUS OPTICAL CO.,LTD", "E-1     ",
                               {Long(256, 2560), Long(257, 1919), Entry{273, 4, 2, 0, U32s(false, {600, 800})}}, 1000);
         },
         "OLYMPUS",
         "E-1",
         1920,
         2560,
         2560,
         TRawLoader::unpacked_le_high12,
         0x61616161,
         3,
         {1.57f, 1, 1.48f, 1},
         600},
        {"Leaf",
         [] {
             return CameraTiff(true, "Leaf", "Valeo 6", {Long(256, 2000), Long(257, 3000), Long(324, 500)}, 1000);
         },
         "Leaf",
         "Valeo 6",
         3000,
         2000,
         2000,
         TRawLoader::unpacked_be16,
         0x16161616,
         3,
         {1.1629f, 1, 1.3556f, 1},
         500},
        {"Panasonic",
         [] { return CameraTiff(false, "Panasonic", "DMC-LC1", {}, 2000); },
         "Panasonic",
         "DMC-LC1",
         1928,
         2568,
         2568,
         TRawLoader::unpacked_le_high12,
         0x94949494,
         3,
         {1.883f, 1, 1.367f, 1},
         1024},
    };
    for (const auto& c : cases) Check(c);
}

namespace {

// A Nikon file: stored size, compression and strip in a sub-directory, the
// white balance in a maker note of its own byte order inside the EXIF directory.
Bytes NikonD100(bool FileBig, bool NoteBig, bool WithStoredWidth) {
    Bytes file = Tiff(FileBig, [&](Buffer& b) {
        std::vector<Entry> sub = {Short(259, 34713), Long(273, 2000)};
        if (WithStoredWidth) sub.insert(sub.begin(), {Long(256, 3034), Long(257, 2024)});
        size_t subifd = WriteIFD(b, sub);
        Bytes balance(72, 0);
        Bytes wb = U16s(NoteBig, {512, 384});
        balance.insert(balance.end(), wb.begin(), wb.end());
        Bytes note = NikonMakerNote(NoteBig, {Undefined(0x97, balance)});
        size_t exif = WriteIFD(b, {Undefined(37500, note)});
        return WriteIFD(b, {Ascii(271, "NIKON CORPORATION"), Ascii(272, "NIKON D100 "), Long(330, uint32_t(subifd)),
                            Long(34665, uint32_t(exif))});
    });
    file.resize(4000);
    return file;
}

} // namespace

TEST(RawIdentify, NikonMakerNoteInItsOwnByteOrder) {
    for (bool file_big : {false, true})
        for (bool note_big : {false, true}) {
            SCOPED_TRACE(std::to_string(file_big) + std::to_string(note_big));
            Identified r = Identify(NikonD100(file_big, note_big, true));
            ASSERT_EQ(r.result, 0);
            EXPECT_STREQ(r.S.maker, "NIKON");
            EXPECT_STREQ(r.S.model_name, "D100");
            // Zero sensor bytes: not compressed, so the D100 width correction applies.
            EXPECT_EQ(r.S.raw_loader, TRawLoader::nikon_packed12);
            EXPECT_EQ(r.S.image_width, 3037);
            EXPECT_EQ(r.S.stored_width, 3040);
            EXPECT_EQ(r.S.image_height, 2024);
            EXPECT_EQ(r.S.sensor_data_offset, 2000);
            EXPECT_EQ(r.S.white_level, 15632);
            EXPECT_FLOAT_EQ(r.S.camera_red_ratio, 2.0f);
            EXPECT_FLOAT_EQ(r.S.camera_blue_ratio, 1.5f);
            // The file's own order is back after the note.
            EXPECT_EQ(r.S.byte_order, file_big ? 0x4D4D : 0x4949);
        }
}

TEST(RawIdentify, NikonWithoutStoredWidthLosesItsMaker) {
    EXPECT_EQ(Identify(NikonD100(false, false, false)).result, 1);
}

TEST(RawIdentify, RejectedTiffs) {
    // An ordinary photo from a camera with no rule and no maker loader.
    EXPECT_EQ(Identify(CameraTiff(false, "Acme", "Photo 1", {Long(256, 100), Long(257, 100)}, 1000)).result, 1);
    // A file written by Adobe software loses its maker.
    EXPECT_EQ(Identify(CameraTiff(false, "Canon", "Canon EOS-1D", {Ascii(305, "Adobe Photoshop")}, 300000)).result, 1);
    // A TIFF without maker.
    EXPECT_EQ(Identify(Tiff(false, [](Buffer& b) { return WriteIFD(b, {Long(256, 10), Long(257, 10)}); })).result, 1);
    // A rule's sensor data beyond the end of the file: a truncated file.
    EXPECT_EQ(Identify(CameraTiff(false, "Canon", "Canon EOS-1D", {}, 1000)).result, 1);
}

TEST(RawIdentify, KodakSubDirectoriesAndCompression) {
    auto kodak = [](uint32_t Compression, int SubCount) {
        Bytes t = Tiff(false, [&](Buffer& b) {
            size_t a =
                WriteIFD(b, {Long(256, 3000), Long(257, 2000), Short(259, uint16_t(Compression)), Long(273, 1000)});
            size_t c = WriteIFD(b, {Long(256, 9999)});
            size_t offsets = b.Size();
            b.U32(uint32_t(a));
            b.U32(uint32_t(a));
            b.U32(uint32_t(c));
            return WriteIFD(
                b, {Ascii(271, "Kodak"), Ascii(272, "DCS460A"), LongCount(330, uint32_t(SubCount), uint32_t(offsets))});
        });
        t.resize(2000);
        return t;
    };
    Identified r = Identify(kodak(1, 3));
    ASSERT_EQ(r.result, 0);
    // Only the first two sub-directories count for Kodak: the third's width is not taken.
    EXPECT_EQ(r.S.stored_width, 3000);
    EXPECT_EQ(r.S.image_width, 2996);
    EXPECT_EQ(r.S.margin_left, 2);
    EXPECT_EQ(r.S.channel_count, 1);
    EXPECT_EQ(r.S.cfa_pattern, 0u);
    EXPECT_EQ(r.S.raw_loader, TRawLoader::kodak_easy);

    Identified ycc = Identify(kodak(65000, 2));
    ASSERT_EQ(ycc.result, 0);
    EXPECT_EQ(ycc.S.raw_loader, TRawLoader::kodak_ycc_coded);
    // An unknown Kodak compression fails at once.
    EXPECT_EQ(Identify(kodak(5, 2)).result, 1);
}

namespace {

Heap* Keep(Heap H) {
    static std::vector<std::unique_ptr<Heap>> heaps;
    heaps.push_back(std::make_unique<Heap>(std::move(H)));
    return heaps.back().get();
}

Bytes MakeModel(const std::string& Make, const std::string& Model) {
    Bytes d(Make.begin(), Make.end());
    d.push_back(0);
    d.insert(d.end(), Model.begin(), Model.end());
    d.push_back(0);
    d.resize(32);
    return d;
}

Bytes Sizes(bool Big, uint16_t W, uint16_t H) { return U16s(Big, {0, W, H, 0}); }

} // namespace

TEST(RawIdentify, CiffCameras) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big);
        // Pro90 IS: white samples from 0x102C at d + 120, table choice from 0x1835.
        Bytes wb(128, 0);
        Bytes samples = U16s(big, {100, 200, 300, 400});
        std::copy(samples.begin(), samples.end(), wb.begin() + 120);
        Heap* image = Keep(Heap{{Record{0x1031, Sizes(big, 1896, 1440)}, Record{0x1835, U32s(big, {7})}}});
        Heap root{{Record{0x080A, MakeModel("Canon", "Canon PowerShot Pro90 IS")}, Record{0x102C, wb},
                   Record{0x300A, {}, false, image}, Record{0x2005, Bytes(64, 0)}}};
        Identified r = Identify(CiffFile(big, root));
        ASSERT_EQ(r.result, 0);
        EXPECT_STREQ(r.S.maker, "Canon");
        EXPECT_STREQ(r.S.model_name, "PowerShot Pro90 IS");
        EXPECT_EQ(r.S.raw_loader, TRawLoader::canon_compressed);
        EXPECT_EQ(r.S.stored_width, 1896);
        EXPECT_EQ(r.S.image_height, 1440);
        EXPECT_EQ(r.S.image_width, 1896);
        EXPECT_EQ(r.S.channel_count, 4);
        EXPECT_EQ(r.S.cfa_pattern, 0xB4B4B4B4u);
        EXPECT_EQ(r.S.sensor_data_offset, 26);
        EXPECT_EQ(r.S.canon_table, 2); // above 2 becomes 2
        EXPECT_EQ(r.S.white_samples[0][1], 1600);
        EXPECT_EQ(r.S.white_samples[0][0], 3200);
        EXPECT_EQ(r.S.white_samples[1][0], 4800);
        EXPECT_EQ(r.S.white_samples[1][1], 6400);
        // A four-colour camera without a fixed matrix gets the computed one; rows sum to 1.
        ASSERT_TRUE(r.S.has_matrix);
        for (auto& row : r.S.colour_matrix) EXPECT_NEAR(row[0] + row[1] + row[2] + row[3], 1.0, 1e-5);
    }
}

TEST(RawIdentify, CiffD30UsesTheAutomaticBalanceForIndexZero) {
    Bytes shot(32, 0); // 0x102A: white-balance index 0 at d + 14
    Bytes colour(96, 0);
    Bytes wb = U16s(false, {300, 600, 500, 250});
    std::copy(wb.begin(), wb.end(), colour.begin() + 72);
    Heap root{{Record{0x080A, MakeModel("Canon", "Canon EOS D30")}, Record{0x1031, Sizes(false, 2224, 1456)},
               Record{0x102A, shot}, Record{0x0032, colour}}};
    Identified r = Identify(CiffFile(false, root));
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.S.image_height, 1448); // Canon width 2224 rule
    EXPECT_EQ(r.S.margin_left, 48);
    EXPECT_FLOAT_EQ(r.S.camera_red_ratio, -1.0f);
    EXPECT_FLOAT_EQ(r.S.camera_blue_ratio, 2.0f);

    // Index 1 keeps the stored balance: red 600 / 300.
    Bytes shot1 = shot;
    shot1[14] = 1;
    root.records[2].data = shot1;
    Identified r1 = Identify(CiffFile(false, root));
    EXPECT_FLOAT_EQ(r1.S.camera_red_ratio, 2.0f);
}

TEST(RawIdentify, CiffScrambledWhiteSamples) {
    // Twelve-bit samples 0..63 (times 37), packed most significant first into 16-bit
    // words, each word XORed with the alternating masks.
    std::vector<uint16_t> values;
    for (int i = 0; i < 64; ++i) values.push_back(uint16_t((i * 37) & 0xFFF));
    std::vector<uint16_t> words;
    uint64_t acc = 0;
    int bits = 0;
    for (auto v : values) {
        acc = (acc << 12) | v;
        bits += 12;
        while (bits >= 16) {
            words.push_back(uint16_t(acc >> (bits - 16)));
            bits -= 16;
        }
    }
    Buffer data(false);
    data.U16(0);
    data.U32(0x80008);
    data.U32(1);
    data.U16(12);
    for (size_t i = 0; i < words.size(); ++i) data.U16(uint16_t(words[i] ^ (i % 2 ? 0x5A0E : 0x2C71)));
    Bytes shot(32, 0);
    shot[14] = 6;
    Bytes colour(128, 0); // zero at d + 100: index 6 becomes 15
    Heap root{{Record{0x080A, MakeModel("Canon", "Canon EOS 10D")}, Record{0x1031, Sizes(false, 3152, 2068)},
               Record{0x102A, shot}, Record{0x102C, colour}, Record{0x1030, data.Bytes}}};
    Identified r = Identify(CiffFile(false, root));
    ASSERT_EQ(r.result, 0);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(r.S.white_samples[i / 8][i % 8], values[size_t(i)] << 2) << i;
    // First cell by hand: 0 << 2; second: 37 << 2 = 148.
    EXPECT_EQ(r.S.white_samples[0][1], 148);
}

TEST(RawIdentify, OtherHeaders) {
    // Minolta: blocks of the header; a TIFF at 48; the balance after the second block.
    {
        Buffer b(true);
        b.U8(0), b.Text("MRM", false);
        b.U32(0); // patched: sensor data offset - 8
        b.U8(0), b.Text("PRD", false);
        b.U32(24);
        b.PadTo(24);
        b.U16(1544); // height at 24
        b.U16(2056); // width at 26
        b.PadTo(40);
        b.U8(0), b.Text("TTW", false);
        b.U32(0); // patched: TIFF length
        size_t tiff_at = b.Size();
        Bytes tiff = CameraTiff(true, "MINOLTA", "DiMAGE A1");
        b.Put(tiff);
        b.Set32(44, uint32_t(tiff.size()));
        b.U8(0), b.Text("WBG", false);
        b.U32(12);
        b.U32(0);
        b.U16(400), b.U16(200), b.U16(300), b.U16(600);
        b.Set32(4, uint32_t(b.Size()));
        b.PadTo(b.Size() + 64);
        ASSERT_EQ(tiff_at, 48u);
        Identified r = Identify(b.Bytes);
        ASSERT_EQ(r.result, 0);
        EXPECT_STREQ(r.S.maker, "MINOLTA");
        EXPECT_STREQ(r.S.model_name, "DiMAGE A1");
        EXPECT_EQ(r.S.raw_loader, TRawLoader::packed12);
        EXPECT_EQ(r.S.white_level, 15916);
        EXPECT_EQ(r.S.image_height, 1544);
        EXPECT_EQ(r.S.image_width, 2056);
        EXPECT_FLOAT_EQ(r.S.camera_red_ratio, 2.0f);
        EXPECT_FLOAT_EQ(r.S.camera_blue_ratio, 2.0f);
    }
    // Phase One.
    {
        Buffer b(true);
        b.Text("MMMMRawT", false);
        b.U32(16); // skipped: 16 + 136 bytes
        b.PadTo(12 + 16 + 136);
        b.U32(3108); // stored width
        b.PadTo(b.Size() + 12);
        b.U32(2060); // stored height
        b.PadTo(4096);
        Identified r = Identify(b.Bytes);
        ASSERT_EQ(r.result, 0);
        EXPECT_STREQ(r.S.model_name, "LightPhase");
        EXPECT_EQ(r.S.image_height, 2048);
        EXPECT_EQ(r.S.margin_top, 5);
        EXPECT_EQ(r.S.cfa_pattern, 0x94949494u); // odd top margin
        EXPECT_EQ(r.S.raw_loader, TRawLoader::phase_one_masked);
    }
    // Nucore "BR" and "BM" with the 72-dpi resolution pair.
    for (const char* magic : {"BR", "BM"}) {
        Buffer b(false);
        b.Text(magic, false);
        b.PadTo(10);
        b.U32(100);
        b.U32(0);
        b.U32(2597);
        b.U32(1900);
        b.PadTo(38);
        b.U32(2834);
        b.U32(2834);
        b.PadTo(8192);
        Identified r = Identify(b.Bytes);
        ASSERT_EQ(r.result, 0) << magic;
        EXPECT_STREQ(r.S.maker, "Nucore");
        EXPECT_EQ(r.S.raw_loader, TRawLoader::nucore);
        if (std::string(magic) == "BR") {
            EXPECT_STREQ(r.S.model_name, "RAW");
            EXPECT_EQ(r.S.stored_width, 2597);
            EXPECT_EQ(r.S.sensor_data_offset, 100);
        } else {
            EXPECT_STREQ(r.S.model_name, "BMQ");
            EXPECT_EQ(r.S.stored_width, 2598);
            EXPECT_EQ(r.S.sensor_data_offset, 4096 + 100 - 4096);
        }
    }
    // A bitmap at another resolution is just a bitmap.
    {
        Buffer b(false);
        b.Text("BM", false);
        b.PadTo(38);
        b.U32(3780);
        b.U32(3780);
        b.PadTo(8192);
        EXPECT_EQ(Identify(b.Bytes).result, 1);
    }
    // CONTAX.
    {
        Bytes b(8000, 0);
        std::memcpy(b.data() + 25, "ARECOYK", 7);
        Identified r = Identify(b);
        ASSERT_EQ(r.result, 0);
        EXPECT_STREQ(r.S.model_name, "N DIGITAL");
        EXPECT_EQ(r.S.sensor_data_offset, 6656);
    }
    // FUJIFILM: the TIFF's position at 84, the sensor data's at 100.
    {
        Buffer b(true);
        b.Text("FUJIFILMCCD-RAW ", false);
        b.PadTo(84);
        b.U32(200 - 12);
        b.PadTo(100);
        b.U32(3000);
        b.PadTo(200);
        b.Put(CameraTiff(true, "FUJIFILM", "FinePix S5000"));
        b.PadTo(4000);
        Identified r = Identify(b.Bytes);
        ASSERT_EQ(r.result, 0);
        EXPECT_STREQ(r.S.model_name, "FinePix S5000");
        EXPECT_EQ(r.S.raw_loader, TRawLoader::fuji_diagonal1472);
        EXPECT_EQ(r.S.sensor_data_offset, 3000);
    }
}

namespace {

Bytes Rollei(bool Close) {
    Bytes b;
    auto line = [&](const std::string& Text) {
        Bytes l(128, 0);
        std::copy(Text.begin(), Text.end(), l.begin());
        b.insert(b.end(), l.begin(), l.end());
    };
    line("DSC-Image");
    line("HDR=1024");
    line("X  =1316");
    line("Y  =1032");
    line("TX =80");
    line("TY =60");
    line("JUNK");
    if (Close) line("EOHD");
    b.resize(Close ? 20000 : b.size());
    return b;
}

} // namespace

TEST(RawIdentify, RolleiHeader) {
    Identified r = Identify(Rollei(true));
    ASSERT_EQ(r.result, 0);
    EXPECT_STREQ(r.S.maker, "Rollei");
    EXPECT_STREQ(r.S.model_name, "d530flex");
    EXPECT_EQ(r.S.sensor_data_offset, 1024 + 80 * 60 * 2);
    EXPECT_EQ(r.S.image_height, 1030);
    EXPECT_EQ(r.S.image_width, 1300);
    EXPECT_EQ(r.S.margin_left, 6);
    EXPECT_EQ(r.S.raw_loader, TRawLoader::rollei_split10);
    // A header that ends before its closing line names no camera.
    EXPECT_EQ(Identify(Rollei(false)).result, 1);
}

namespace {

std::string Strings(std::initializer_list<std::string> Parts) {
    std::string s;
    for (const std::string& p : Parts) s += p + '\0';
    return s;
}

Bytes Foveon(const std::string& Model, uint32_t StoredWidth, uint32_t StoredHeight) {
    return FoveonOfText(Strings({"CAMMANUF", "SIGMA", "CAMMODEL", Model}), StoredWidth, StoredHeight);
}

} // namespace

TEST(RawIdentify, LayeredSensor) {
    Identified r = Identify(Foveon("SD10", 2304, 1531));
    ASSERT_EQ(r.result, 0);
    EXPECT_STREQ(r.S.maker, "SIGMA");
    EXPECT_STREQ(r.S.model_name, "SD10");
    EXPECT_EQ(r.S.image_height, 1514);
    EXPECT_EQ(r.S.image_width, 2271);
    EXPECT_EQ(r.S.margin_top, 7);
    EXPECT_EQ(r.S.margin_left, 17);
    EXPECT_EQ(r.S.cfa_pattern, 0u);
    EXPECT_EQ(r.S.layered_sensor, 1);
    EXPECT_EQ(r.S.white_level, 5600);
    EXPECT_FLOAT_EQ(r.S.white_multipliers[0], 1.179f * 2.07f);
    EXPECT_FLOAT_EQ(r.S.white_multipliers[2], 0.713f * 2.3f);
    EXPECT_NEAR(r.S.colour_matrix[0][0], 2.0343955 * 1.179f * 2.07f, 1e-5);

    // Twice the height below the width: rows are repeated.
    Identified wide = Identify(Foveon("SD9", 2304, 763));
    ASSERT_EQ(wide.result, 0);
    EXPECT_EQ(wide.S.row_repeat, 2);
}

// The text is read as zero-terminated strings, each naming the one after it,
// wherever the strings fall in the block and however long they are.
TEST(RawIdentify, FoveonTextNamesTheStringAfterEachName) {
    const std::string far(40'000, '\0'); // past a block of the reading
    const std::string longModel = "SD" + std::string(100, '9');
    struct Case {
        const char* Name;
        std::string Text;
        const char* Maker;
        const char* Model;
    } cases[] = {
        {"plain", Strings({"CAMMANUF", "SIGMA", "CAMMODEL", "SD9"}), "SIGMA", "SD9"},
        {"empty strings between", far + Strings({"CAMMANUF", "SIGMA", "", "CAMMODEL", "SD10"}), "SIGMA", "SD10"},
        {"a name names a name", Strings({"CAMMODEL", "CAMMANUF", "SIGMA", "CAMMODEL", "SD9"}), "SIGMA", "SD9"},
        {"the last value unterminated", Strings({"CAMMANUF", "SIGMA", "CAMMODEL"}) + "SD9", "SIGMA", "SD9"},
        {"a name at the end names nothing", Strings({"CAMMODEL", "SD9", "CAMMANUF"}), "", "SD9"},
        {"a longer string is no name", Strings({"CAMMANUFX", "OTHER", "CAMMANUF", "SIGMA", "CAMMODEL", "SD9"}), "SIGMA",
         "SD9"},
        {"a long value kept to its field", Strings({"CAMMANUF", "SIGMA", "CAMMODEL", longModel}), "SIGMA",
         "SD9999999999999999999999999999999999999999999999999999999999999"},
        {"across a block's end",
         std::string(32'768 - 4, 'x') + '\0' + Strings({"CAMMANUF", "SIGMA", "CAMMODEL", "SD9"}), "SIGMA", "SD9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRawDecoderState s;
        const Bytes file = FoveonOfText(c.Text, 2304, 1531);
        TRDMemStream stream(file.data(), int64_t(file.size()));
        reset_decoder_state(s);
        attach_stream(s, &stream);
        parse_foveon(s);
        s.stream = nullptr;
        EXPECT_STREQ(s.maker, c.Maker);
        EXPECT_STREQ(s.model_name, c.Model);
        EXPECT_EQ(s.stored_width, 2304);
    }
    // Only the low byte of a character counts: a high byte does not end a string.
    Identified r = Identify(FoveonOfText(Strings({"CAMMANUF", "SIGMA", "CAMMODEL", "SD10"}), 2304, 1531, 0x41));
    ASSERT_EQ(r.result, 0);
    EXPECT_STREQ(r.S.model_name, "SD10");
}

// A text of millions of empty strings is read in a block of its own: it holds
// no memory for each string (8 MB of them took 146 MB), and four times the
// text takes no more.
TEST(RawIdentify, FoveonTextOfEmptyStringsHoldsNothingForEachString) {
    struct Held {
        bool Ran;
        int64_t Bytes;
    };
    auto held = [](size_t Characters) {
        const Bytes file = FoveonOfText(std::string(Characters, '\0'), 2304, 1531);
        return test::RunInChild<Held>([&] {
            malloc_trim(0);
            test::ResetPeak();
            const int64_t before = test::StatusBytes("VmRSS");
            Identified r = Identify(file);
            return Held{r.result == 1, test::StatusBytes("VmHWM") - before};
        });
    };
    const Held small = held(size_t(1) << 20), large = held(size_t(4) << 20);
    ASSERT_TRUE(small.Ran && large.Ran);
    EXPECT_LT(small.Bytes, int64_t(4) << 20);
    EXPECT_LT(large.Bytes, int64_t(4) << 20);
}

TEST(RawIdentify, FourColourOption) {
    Identified r = Identify(CameraTiff(false, "Canon", "Canon EOS 20D", {Long(273, 400)}, 1000),
                            [](TRawDecoderState& S) { S.four_colour_rgb = 1; });
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.S.cfa_pattern, 0xB4B4B4B4u);
    EXPECT_EQ(r.S.channel_count, 4);
    EXPECT_FLOAT_EQ(r.S.white_multipliers[3], r.S.white_multipliers[1]);
}

TEST(RawIdentify, ScalesApplyToTheMatrix) {
    Identified r = Identify(SizedFile(2465792), [](TRawDecoderState& S) {
        S.red_scale = 2;
        S.blue_scale = 0.5f;
    });
    ASSERT_EQ(r.result, 0);
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(r.S.colour_matrix[0][c], RawNikonMatrix[0][c] * 2);
        EXPECT_FLOAT_EQ(r.S.colour_matrix[1][c], RawNikonMatrix[1][c]);
        EXPECT_FLOAT_EQ(r.S.colour_matrix[2][c], RawNikonMatrix[2][c] * 0.5f);
    }
}

TEST(RawIdentify, JpegWithExif) {
    // The EXIF structure is read only when no further marker follows the APP1
    // segment: an ordinary photo, even from a listed camera, is not a camera file.
    auto photo = [](const std::string& Make, const std::string& Model, bool Marker) {
        Buffer b(true);
        b.U8(0xFF), b.U8(0xD8), b.U8(0xFF), b.U8(0xE1);
        b.U16(0); // patched: segment length
        b.Text("Exif", true);
        b.U8(0);
        Bytes tiff = Tiff(true, [&](Buffer& t) { return WriteIFD(t, {Ascii(271, Make), Ascii(272, Model)}); });
        b.Put(tiff);
        b.Set16(4, uint16_t(b.Size() - 4));
        b.U8(Marker ? 0xFF : 0), b.U8(0xD9);
        b.PadTo(4000);
        return b.Bytes;
    };
    Identified listed = Identify(photo("Canon", "Canon PowerShot A5", false));
    ASSERT_EQ(listed.result, 0);
    EXPECT_EQ(listed.S.raw_loader, TRawLoader::canon_packed10);
    EXPECT_EQ(Identify(photo("Canon", "Canon PowerShot A5", true)).result, 1);
    EXPECT_EQ(Identify(photo("Acme", "Snap 2", false)).result, 1);
}

TEST(RawIdentify, OtherFilesAreRejected) {
    const Bytes files[] = {
        {},
        {0x49},
        {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'},
        {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0},
        {'G', 'I', 'F', '8', '9', 'a'},
        SizedFile(5000, false),
    };
    for (const auto& f : files) EXPECT_EQ(Identify(f).result, 1) << f.size();
}

TEST(RawTables, Structure) {
    EXPECT_EQ(RawFileSizeRowCount, 16);
    for (int i = 0; i < RawFileSizeRowCount; ++i)
        for (int j = i + 1; j < RawFileSizeRowCount; ++j) EXPECT_NE(RawFileSizeTable[i].size, RawFileSizeTable[j].size);
    EXPECT_STREQ(RawMakerList[0], "Canon");
    EXPECT_STREQ(RawMakerList[6], "Konica");
    EXPECT_EQ(RawCameraRuleCount, 68);
    EXPECT_EQ(RawCameraRules[RawCameraRuleCount - 1].special, TRawRuleSpecial::Kodak);
    int not_kodak = 0;
    for (int i = 0; i < RawCameraRuleCount; ++i) not_kodak += RawCameraRules[i].not_kodak;
    EXPECT_EQ(not_kodak, 9); // rules 56 to 64
    EXPECT_EQ(RawKodakRuleCount, 25);
    // Colour matrices: every row maps white to white.
    for (int r = 0; r < 3; ++r) {
        double n = 0, s = 0, b = 0, p = 0, f = 0;
        for (int c = 0; c < 4; ++c) {
            n += RawNikonMatrix[r][c];
            s += RawSonyMatrix[r][c];
            b += RawKodakBlend[r][c];
            p += RawKodakPlain[r][c];
        }
        for (int c = 0; c < 3; ++c) f += RawFoveonMatrix[r][c];
        EXPECT_NEAR(n, 1, 1e-5);
        EXPECT_NEAR(s, 1, 1e-5);
        EXPECT_NEAR(b, 1, 1e-6);
        EXPECT_NEAR(p, 1, 1e-6);
        EXPECT_NEAR(f, 1, 3e-4);
    }
}
