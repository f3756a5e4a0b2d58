// Damaged, looping, truncated and absurd camera files: every one ends quickly
// with a clean answer, never a crash, a hang or a garbage success.

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/streams.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/raw/cameras.h"
#include "imaging/raw/containers.h"
#include "imaging/raw/previews.h"
#include "imaging/raw/rawloaders.h"
#include "imaging/raw/rawreader.h"
#include "imaging/raw/rawstate.h"
#include "tests/support/rastertools.h"
#include "tests/support/rawsynth.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <tuple>

using namespace tess;
using namespace tess::test::rawsynth;

namespace {

bool Try(const Bytes& File) {
    TRDMemStream m(File.data(), int64_t(File.size()));
    return RDTryRAWStream(&m);
}

TRawDecoderState IdentifyState(const Bytes& File, int& Result) {
    TRDMemStream m(File.data(), int64_t(File.size()));
    TRawDecoderState s;
    attach_stream(s, &m);
    Result = identify_camera(s);
    s.stream = nullptr;
    return s;
}

// The whole reader on a file within a load, as the component runs it.
struct RawLoad {
    TRDBitmap Bitmap;
    TIOParamsVals Params{nullptr};
    TRDProgressRecord Progress;
    bool Aborting = false;
    void Read(const Bytes& File) {
        TRDMemStream m(File.data(), int64_t(File.size()));
        Progress.AbortFlag = &Aborting;
        TRDLoadScope load;
        RDReadRAWStream(&m, Bitmap, Params, false, Progress);
    }
};

bool Extract(const Bytes& File, Bytes& Jpeg) {
    TRDMemStream m(File.data(), int64_t(File.size()));
    TIOParamsVals p{nullptr};
    return RDExtractRAWEmbeddedJpeg(&m, p, Jpeg);
}

Bytes MakeModel(const std::string& Model) {
    std::string text = std::string("Canon", 6) + Model + '\0';
    return Bytes(text.begin(), text.end());
}

Bytes Canon() {
    static Heap image{{Record{0x1031, U16s(false, {0, 1896, 1440, 0})}}};
    Heap root{{Record{0x080A, MakeModel("Canon PowerShot Pro90 IS")}, Record{0x300A, {}, false, &image}}};
    return CiffFile(false, root);
}

Bytes Nikon() {
    Bytes file = Tiff(true, [](Buffer& b) {
        size_t sub = WriteIFD(b, {Long(256, 3034), Long(257, 2024), Short(259, 34713), Long(273, 1500)});
        Bytes note = NikonMakerNote(false, {Long(0x1017, 512)});
        size_t exif = WriteIFD(b, {Undefined(37500, note)});
        return WriteIFD(b, {Ascii(271, "NIKON CORPORATION"), Ascii(272, "NIKON D70"), Long(330, uint32_t(sub)),
                            Long(34665, uint32_t(exif))});
    });
    file.resize(1600);
    return file;
}

Bytes Rollei() {
    Bytes b;
    for (std::string t : {"DSC-Image", "HDR=600", "X  =1316", "Y  =1032", "EOHD"}) {
        Bytes l(128, 0);
        std::copy(t.begin(), t.end(), l.begin());
        b.insert(b.end(), l.begin(), l.end());
    }
    b.resize(1000);
    return b;
}

} // namespace

TEST(RawBadInput, TiffDirectoryLoops) {
    // A directory whose next offset is itself, and two that point at each other.
    Bytes self = Tiff(false, [](Buffer& b) {
        size_t at = b.Size() + (b.Size() & 1);
        return WriteIFD(b, {Ascii(271, "Acme camera"), Long(256, 10)}, uint32_t(at));
    });
    EXPECT_FALSE(Try(self));
    Bytes pair = Tiff(false, [](Buffer& b) {
        size_t a = WriteIFD(b, {Long(256, 10)}, 0);
        size_t c = WriteIFD(b, {Long(257, 10)}, uint32_t(a));
        b.Set32(a + 2 + 12, uint32_t(c)); // a's next is c
        return a;
    });
    EXPECT_FALSE(Try(pair));
}

TEST(RawBadInput, AbsurdCounts) {
    // Entry count 65535 in a short file; a sub-directory list of 2^32 - 1 offsets
    // that point back at the main directory.
    Bytes many = {'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF, 0x0F, 0x01, 2, 0, 4, 0, 0, 0, 20, 0, 0, 0};
    many.resize(100);
    EXPECT_FALSE(Try(many));
    Bytes subs = Tiff(false, [](Buffer& b) {
        size_t at = b.Size() + (b.Size() & 1);
        return WriteIFD(b, {Ascii(271, "Kodak camera"), LongCount(330, 0xFFFFFFFF, uint32_t(at - 4))});
    });
    EXPECT_FALSE(Try(subs));
}

TEST(RawBadInput, CiffHeapLoopsAndNesting) {
    // A sub-heap that is its own parent is not walked again.
    Bytes file = Canon();
    Bytes looped = file;
    // Root heap record 2 (the sub-heap): offset 0 and the root's own length.
    size_t table = looped.size() - 4 - 2 - 2 * 10;
    size_t rec = table + 2 + 10;
    uint32_t root_len = uint32_t(looped.size() - 26);
    for (int i = 0; i < 4; ++i) looped[rec + 2 + size_t(i)] = uint8_t(root_len >> (8 * i));
    for (int i = 0; i < 4; ++i) looped[rec + 6 + size_t(i)] = 0;
    EXPECT_FALSE(Try(looped));
    Bytes jpeg;
    EXPECT_TRUE(Extract(looped, jpeg));

    // The camera's sizes nested deeper than the walk goes are not found.
    auto nested = [](int Depth) {
        std::vector<std::unique_ptr<Heap>> heaps;
        heaps.push_back(std::make_unique<Heap>(Heap{{Record{0x1031, U16s(false, {0, 1896, 1440, 0})}}}));
        for (int i = 0; i < Depth; ++i)
            heaps.push_back(std::make_unique<Heap>(Heap{{Record{0x300A, {}, false, heaps.back().get()}}}));
        Heap root{
            {Record{0x080A, MakeModel("Canon PowerShot Pro90 IS")}, Record{0x300A, {}, false, heaps.back().get()}}};
        return CiffFile(false, root);
    };
    EXPECT_TRUE(Try(nested(3)));
    EXPECT_FALSE(Try(nested(40)));
}

TEST(RawBadInput, CiffFanOutIsBounded) {
    // Ten nested regions of one file, each with 25 records that all name the next
    // region: 25^8 walks without a bound on the records visited.
    const size_t step = 256, levels = 10, n = step * levels, start = 26;
    Buffer b(false);
    b.Text("II", false);
    b.U32(uint32_t(start));
    b.Text("HEAPCCDR", false);
    b.PadTo(start + n);
    for (size_t k = 0; k + 1 < levels; ++k) {
        size_t end = n - step * k, table = n - step * (k + 1);
        b.Set32(start + end - 4, uint32_t(table));
        b.Set16(start + table, 25);
        for (size_t r = 0; r < 25; ++r) {
            size_t at = start + table + 2 + 10 * r;
            b.Set16(at, 0x300A);
            b.Set32(at + 2, uint32_t(table));
            b.Set32(at + 6, 0);
        }
    }
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(Try(b.Bytes));
    Bytes jpeg;
    EXPECT_TRUE(Extract(b.Bytes, jpeg));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

TEST(RawBadInput, TruncatedFilesAreRejected) {
    // Cut before their sensor data (or their record table), these files are no
    // longer camera files.
    struct Case {
        const char* name;
        Bytes file;
        size_t whole_from; // prefixes from here on may still be recognised
    } cases[] = {{"CIFF", Canon(), Canon().size()}, {"Nikon", Nikon(), 1501}, {"Rollei", Rollei(), 640}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Try(c.file));
        for (size_t n = 0; n < c.file.size(); ++n) {
            Bytes cut(c.file.begin(), c.file.begin() + long(n));
            bool found = Try(cut);
            if (n < c.whole_from) {
                EXPECT_FALSE(found) << n;
            }
            Bytes jpeg;
            Extract(cut, jpeg);
        }
    }
}

TEST(RawBadInput, SizesFromTheFileAreChecked) {
    int result = 0;
    // A CIFF camera whose stored size is 65535 x 65535: far more pixels than any sensor.
    Heap image{{Record{0x1031, U16s(false, {0, 65535, 65535, 0})}}};
    Heap root{{Record{0x080A, MakeModel("Canon EOS D60")}, Record{0x300A, {}, false, &image}}};
    IdentifyState(CiffFile(false, root), result);
    EXPECT_EQ(result, 1);
    // Nucore with a negative width, and one whose data offset overflows.
    for (uint32_t width : {0x80000000u, 0u}) {
        Buffer b(false);
        b.Text("BR", false);
        b.PadTo(10);
        b.U32(width ? 100 : 0xFFFFFFF0);
        b.U32(0);
        b.U32(width ? width : 100);
        b.U32(100);
        b.PadTo(4000);
        IdentifyState(b.Bytes, result);
        EXPECT_EQ(result, 1) << width;
    }
    // Sizes at the ends of the integer range, which the Kodak and Nikon rules adjust.
    for (auto [make, model, width, compression] :
         {std::tuple{"Kodak", "DCS460A", 0x80000000u, 1}, std::tuple{"Kodak", "DCS520C", 0x7FFFFFFFu, 65000},
          std::tuple{"NIKON CORPORATION", "NIKON D100 ", 0x7FFFFFFFu, 34713}}) {
        Bytes t = Tiff(false, [&](Buffer& b) {
            size_t sub =
                WriteIFD(b, {Long(256, width), Long(257, width), Short(259, uint16_t(compression)), Long(273, 300)});
            return WriteIFD(b, {Ascii(271, make), Ascii(272, model), Long(330, uint32_t(sub))});
        });
        t.resize(1000);
        IdentifyState(t, result);
        EXPECT_EQ(result, 1) << model;
    }
    // Phase One with a skip past the end of the file.
    Buffer p(true);
    p.Text("MMMMRawT", false);
    p.U32(0xFFFFFFFF);
    p.PadTo(600);
    IdentifyState(p.Bytes, result);
    EXPECT_EQ(result, 1);
    // Rollei whose thumbnail pushes the data offset out of any file.
    Bytes r = Rollei();
    std::string tx = "TX =99999999";
    std::copy(tx.begin(), tx.end(), r.begin() + 4 * 128);
    Bytes end(128, 0);
    std::string eohd = "TY =99999999";
    std::copy(eohd.begin(), eohd.end(), end.begin());
    r.insert(r.begin() + 5 * 128, end.begin(), end.end());
    Bytes close(128, 0);
    close[0] = 'E', close[1] = 'O', close[2] = 'H', close[3] = 'D';
    r.insert(r.begin() + 6 * 128, close.begin(), close.end());
    IdentifyState(r, result);
    EXPECT_EQ(result, 1);
}

TEST(RawBadInput, FoveonTextsWithNoRoomForOne) {
    // The text table ends one byte before the directory: nothing to read, which
    // is no failed allocation; the detector answers and the reader fails cleanly.
    Buffer b(false);
    b.Text("FOVb", false);
    b.PadTo(300);
    b.Text("CAMF", false); // the directory
    b.U32(275);            // the table's record; its length word at 283 is 0
    b.PadTo(400);
    b.U32(300);
    bool found = true;
    EXPECT_NO_THROW(found = Try(b.Bytes));
    EXPECT_FALSE(found);
    RawLoad r;
    EXPECT_NO_THROW(r.Read(b.Bytes));
    EXPECT_TRUE(r.Aborting);
}

TEST(RawBadInput, ZeroDivisorsGiveNoBalance) {
    // Maker-note balance values with zero divisors: no infinity, no NaN.
    Bytes file = Tiff(false, [](Buffer& b) {
        size_t sub = WriteIFD(b, {Long(256, 3008), Long(257, 2000), Long(273, 900)});
        Bytes note = NikonMakerNote(true, {Undefined(0x0C, U32s(true, {5, 0, 7, 0}))});
        size_t exif = WriteIFD(b, {Undefined(37500, note)});
        return WriteIFD(b, {Ascii(271, "NIKON CORPORATION"), Ascii(272, "NIKON D70"), Long(330, uint32_t(sub)),
                            Long(34665, uint32_t(exif))});
    });
    file.resize(1000);
    int result = 1;
    TRawDecoderState s = IdentifyState(file, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(s.camera_red_ratio, 0.0f);
    EXPECT_EQ(s.camera_blue_ratio, 0.0f);
}

TEST(RawBadInput, MutatedFiles) {
    // Seeded byte changes of every kind of synthetic file, through the detector
    // and the preview walk (the sanitizers watch the reads).
    std::mt19937 rng(15);
    for (const Bytes& base : {Canon(), Nikon(), Rollei()}) {
        for (int round = 0; round < 400; ++round) {
            Bytes f = base;
            int changes = 1 + int(rng() % 8);
            for (int i = 0; i < changes; ++i) f[rng() % f.size()] = uint8_t(rng());
            Try(f);
            Bytes jpeg;
            Extract(f, jpeg);
        }
    }
}

// ---- Files that cost more than their bytes suggest, under the load's meter.

namespace {

// The meter's count of the preview walk over File in a load of its own.
int64_t WalkWork(const Bytes& File, Bytes& Jpeg) {
    TRDLoadScope load;
    TRDMemStream m(File.data(), int64_t(File.size()));
    TIOParamsVals p{nullptr};
    EXPECT_TRUE(RDExtractRAWEmbeddedJpeg(&m, p, Jpeg));
    EXPECT_FALSE(RDLoadRefused()) << RDLoadRefusal();
    return RDLoadWorkDone();
}

} // namespace

// Thousands of preview records naming one picture: the picture is measured
// once, so the walk costs what its records do, not what the picture weighs
// for each of them (a 1.2 MB file took 43 s). Four times the records cost at
// most four times as much.
TEST(RawBadInput, PreviewRecordsNamingOnePictureMeasureItOnce) {
    const Bytes small = FillerJpeg(60'000, 640, 480), large = FillerJpeg(240'000, 640, 480);
    Bytes jpeg;
    const int64_t few = WalkWork(CiffOfOnePreview(small, 16, 256), jpeg);
    EXPECT_EQ(jpeg, small);
    const int64_t many = WalkWork(CiffOfOnePreview(small, 64, 256), jpeg);
    EXPECT_LE(many, 4 * few);
    const int64_t heavier = WalkWork(CiffOfOnePreview(large, 16, 256), jpeg);
    EXPECT_EQ(jpeg, large);
    EXPECT_LT(heavier, 2 * few) << "each record paid for the picture again";
    // The whole reader on it: the preview cannot be decoded, nor the sensor
    // data, which are not there.
    RawLoad r;
    r.Params.SetRAW_GetExifThumbnail(true);
    EXPECT_NO_THROW(r.Read(CiffOfOnePreview(small, 254, 256)));
    EXPECT_EQ(r.Params.RAW_CAMERA, "Canon EOS D60 ");
    EXPECT_TRUE(r.Aborting);
    EXPECT_STREQ(r.Progress.FailReason, "sensor data end early");
}

// The parsers hop to a record and back a few bytes at a time: each hop reads
// a little of the stream, not a whole window, and reading on grows the window
// back. Every byte read is the file's.
TEST(RawBadInput, HopsReadALittleAndReadingOnReadsWholeWindows) {
    Bytes file(1 << 20);
    for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i * 131 + (i >> 9));
    test::CountingStream counted(file.data(), int64_t(file.size()));
    TRawDecoderState s;
    attach_stream(s, &counted);
    int64_t at = 0;
    for (int i = 0; i < 1000; ++i) {
        at = (at + 7919 * 10) % (int64_t(file.size()) - 4);
        stream_seek(s, at);
        uint8_t b[4];
        ASSERT_TRUE(read_bytes(s, b, 4));
        ASSERT_EQ(0, std::memcmp(b, file.data() + at, 4)) << at;
    }
    EXPECT_LE(counted.BytesRead, 1000 * 512);
    const int64_t hops = counted.Reads;
    stream_seek(s, 1000);
    Bytes got(200'000);
    for (size_t done = 0; done < got.size(); done += 100) ASSERT_TRUE(read_bytes(s, got.data() + done, 100));
    EXPECT_EQ(0, std::memcmp(got.data(), file.data() + 1000, got.size()));
    EXPECT_LE(counted.Reads - hops, 5 + int64_t(got.size()) / 4096 + 1);
    s.stream = nullptr;
}

// Records whose values are kept in the maker note: what they keep in all
// stays within the file's size, however many name the same bytes.
TEST(RawBadInput, KeptRecordsStayWithinTheFile) {
    Buffer b(false);
    b.Text("II", false);
    b.U32(26);
    b.Text("HEAPCCDR", false);
    b.PadTo(26 + 10'000, 7);
    const uint32_t table = uint32_t(b.Size() - 26);
    b.U16(256);
    for (int i = 0; i < 256; ++i) b.U16(0x102A), b.U32(1000), b.U32(0);
    b.U32(table);
    ASSERT_EQ(b.Size(), 12'592u);
    TRDMemStream m(b.Bytes.data(), int64_t(b.Bytes.size()));
    TIOParamsVals p{nullptr};
    Bytes jpeg;
    ASSERT_TRUE(RDExtractRAWEmbeddedJpeg(&m, p, jpeg));
    ASSERT_EQ(p.EXIF_MakerNote->Reader.Entries.size(), 12u);
    EXPECT_EQ(p.EXIF_MakerNote->Data.GetSize(), 2 + 12 * 12 + 12 * 1000);
}

// The data rule counts the bytes a sample takes in the camera's loader.
TEST(RawBadInput, SensorDataNeedTheBytesTheirLoaderReads) {
    struct Case {
        TRawLoader loader;
        int32_t width, height, stored;
        int64_t need;
    } cases[] = {
        {TRawLoader::unpacked_be16, 1000, 100, 1000, 200'000},
        {TRawLoader::unpacked_le_high12, 1000, 100, 1024, 204'800},
        {TRawLoader::packed12, 1000, 100, 1000, 150'000},
        {TRawLoader::eight_bit, 1000, 100, 1000, 100'000},
        {TRawLoader::ljpeg, 1000, 100, 1000, 12'500},
        {TRawLoader::canon_compressed, 1024, 100, 1024, 2800},
        {TRawLoader::nikon_compressed, 1000, 100, 1000, 62'500},
        {TRawLoader::fuji_diagonal2048, 40'000, 40'000, 0, 3080 * 4096},
        {TRawLoader::none, 1000, 100, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(RDRawLoaderName(c.loader));
        TRawDecoderState s;
        s.raw_loader = c.loader;
        s.image_width = c.width, s.image_height = c.height, s.stored_width = c.stored;
        EXPECT_EQ(raw_data_needed(s), c.need);
    }
}

// A file of the size that names a camera of 16-bit samples, declaring
// 11000 x 11000: its 12.6 MB hold a tenth of those samples at two bytes
// each (951 MB and 7.8 s before failing, when a byte was taken to hold eight).
// Refused before the sensor's buffer exists; a size its data fill loads.
TEST(RawBadInput, ASensorLargerThanItsSamplesIsRefusedBeforeItsBuffer) {
    struct Case {
        uint32_t side;
        bool loads;
    } cases[] = {{11000, false}, {1000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        RawLoad r;
        r.Read(SinarOfSensor(c.side, c.side));
        EXPECT_EQ(r.Params.RAW_CAMERA, "Sinar  ");
        EXPECT_EQ(r.Aborting, !c.loads);
        if (c.loads) EXPECT_EQ(r.Bitmap.GetWidth(), int(c.side) - 2);
        else EXPECT_STREQ(r.Progress.FailReason, "image larger than its data can fill");
    }
}

// Compressed sensors of 11000 x 11000: a Canon block of 64 samples takes 13
// bits at the least, so 0.6 MB fill a tenth of it (the rule took a byte for 256
// samples: 924 MB and 8 to 12 s before the load failed); a Nikon sample takes
// 5 bits, so 10 MB fill a third (the rule took 8 samples a byte). Refused
// before the sensor's buffer exists.
Bytes CanonCompressedOfSensor(uint16_t Side) {
    Heap image{{Record{0x1031, U16s(false, {0, Side, Side, 0})}, Record{0x2005, Bytes(600'000, 0x5A)}}};
    Heap root{{Record{0x080A, MakeModel("Canon EOS D60")}, Record{0x300A, {}, false, &image}}};
    return CiffFile(false, root);
}

Bytes NikonCompressedOfSensor(uint32_t Side) {
    Bytes file = Tiff(false, [Side](Buffer& b) {
        size_t sub = WriteIFD(b, {Long(256, Side), Long(257, Side), Short(259, 34713), Long(273, 1500)});
        return WriteIFD(b, {Ascii(271, "NIKON CORPORATION"), Ascii(272, "NIKON D70"), Long(330, uint32_t(sub))});
    });
    file.resize(10'000'000, 0x5A);
    return file;
}

TEST(RawBadInput, CompressedSensorsLargerThanTheirCodesAreRefusedBeforeTheirBuffer) {
    const std::pair<const char*, Bytes> files[] = {
        {"Canon EOS D60 ", CanonCompressedOfSensor(11000)},
        {"NIKON D70 ", NikonCompressedOfSensor(11000)},
    };
    for (const auto& [camera, file] : files) {
        SCOPED_TRACE(camera);
        // The load's own scope joins this one: its meter is read before it closes.
        TRDLoadScope load;
        RawLoad r;
        r.Read(file);
        EXPECT_EQ(r.Params.RAW_CAMERA, camera);
        EXPECT_TRUE(r.Aborting);
        EXPECT_STREQ(r.Progress.FailReason, "image larger than its data can fill");
        // No sensor buffer asked for, nothing decoded: a few milliseconds' work.
        EXPECT_LT(RDLoadWorkOf(TRDLoadWork::MemoryBlock) * 16, int64_t(1) << 20);
        EXPECT_LT(RDLoadWorkDone(), 10'000'000);
    }
}

// The files above, for measuring a load by hand (tess_loadimage) in a fresh
// process: run this (--gtest_also_run_disabled_tests); they go to the
// temporary folder.
TEST(RawBadInput, DISABLED_WriteCostlyFiles) {
    const std::pair<const char*, Bytes> files[] = {
        {"crw-65024-records-one-preview.crw", CiffOfOnePreview(FillerJpeg(60'000, 640, 480), 254, 256)},
        {"crw-16256-records-one-preview.crw", CiffOfOnePreview(FillerJpeg(60'000, 640, 480), 63, 256)},
        {"crw-65024-records-one-large-preview.crw", CiffOfOnePreview(FillerJpeg(1'200'000, 640, 480), 254, 256)},
        {"crw-16256-records-one-large-preview.crw", CiffOfOnePreview(FillerJpeg(1'200'000, 640, 480), 63, 256)},
        {"sinar-11000-by-11000.raw", SinarOfSensor(11000, 11000)},
        {"crw-compressed-11000-by-11000.crw", CanonCompressedOfSensor(11000)},
        {"nef-compressed-11000-by-11000.nef", NikonCompressedOfSensor(11000)},
    };
    for (const auto& [name, bytes] : files) {
        const std::string path = RDTempFolder() + name;
        test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
        std::printf("%s\n", path.c_str());
    }
}
