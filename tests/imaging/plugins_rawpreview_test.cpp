// The RAW preview plug-in (dcrawlib.so) as the program uses it: the built-in
// camera RAW row removed, the plug-in loaded by its path, RAW files loaded by
// name. The previews of synthetic CIFF and TIFF-structured files must decode to
// exactly what djpeg makes of the same JPEG bytes.

#include "imaging/core/bitmap.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/extplugins.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/sysutils.h"
#include "tests/support/rawsynth.h"
#include "tests/support/testimages.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace tess {
namespace {

using namespace test::rawsynth;

constexpr const char* kRawPlugin = TESS_RAW_PLUGIN;

Bytes MakeJpeg(int Width, int Height, int Seed) { return test::MakeJpegWithCjpeg(Width, Height, 85, Seed); }

// djpeg's pixels of Jpeg, as a binary PPM's body; width and height out.
std::string Djpeg(const Bytes& Jpeg, int& Width, int& Height) {
    test::TempDir dir;
    test::WriteFile(dir / "in.jpg", Jpeg);
    auto r = test::RunCommand("djpeg -pnm " + test::ShellQuote(dir / "in.jpg"));
    EXPECT_EQ(r.ExitCode, 0);
    std::istringstream in(r.Output);
    std::string magic;
    int maxval = 0;
    in >> magic >> Width >> Height >> maxval;
    in.get();
    EXPECT_EQ(magic, "P6");
    return r.Output.substr(size_t(in.tellg()));
}

// A CIFF file whose preview record holds Jpeg, behind some sensor bytes.
Bytes CiffWithPreview(const Bytes& Jpeg) {
    Bytes model;
    for (char c : std::string("Canon\0Canon EOS D60", 19)) model.push_back(uint8_t(c));
    model.push_back(0);
    Heap root{{Record{0x2005, SizedFile(4096, false)}, Record{0x2007, Jpeg}, Record{0x080A, model}}};
    return CiffFile(false, root);
}

// A TIFF-structured file: a small JPEG thumbnail in the first directory, the
// large preview as a JPEG-compressed strip of a sub-directory, sensor data in a
// second sub-directory.
Bytes TiffWithPreviews(bool Big, const Bytes& Small, const Bytes& Large) {
    return Tiff(Big, [&](Buffer& b) {
        size_t smallAt = b.Size();
        b.Put(Small);
        b.Align2();
        size_t largeAt = b.Size();
        b.Put(Large);
        b.Align2();
        size_t sensorAt = b.Size();
        b.Put(SizedFile(8192, false));
        size_t sub1 = WriteIFD(b, {Long(256, 160), Long(257, 120), Short(259, 7), Long(273, uint32_t(largeAt)),
                                   Long(279, uint32_t(Large.size()))});
        size_t sub2 =
            WriteIFD(b, {Long(256, 64), Long(257, 64), Short(259, 1), Long(273, uint32_t(sensorAt)), Long(279, 8192)});
        return WriteIFD(b, {Ascii(271, "NIKON CORPORATION"), Ascii(272, "NIKON D1X"), Long(513, uint32_t(smallAt)),
                            Long(514, uint32_t(Small.size())),
                            Entry{330, 4, 2, 0, U32s(Big, {uint32_t(sub1), uint32_t(sub2)})}});
    });
}

class RawPreviewPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveProgram("cjpeg") || !test::HaveProgram("djpeg")) GTEST_SKIP() << "libjpeg tools missing";
        RDInitialize();
        // What the main window does at start.
        RDFormatRegistryRemove(20);
        ASSERT_EQ(RDIOPluginLoad(kRawPlugin), 4096);
    }
    void TearDown() override {
        RDIOPluginsUnload();
        RDFinalize();
    }

    // Loads Name through the plug-in and checks the pixels against djpeg.
    void ExpectPreview(const std::string& Name, const Bytes& File, const Bytes& Jpeg, bool Thumbnail = false) {
        test::WriteFile(Dir / Name, File);
        TRododUzIO io(nullptr);
        io.Params->SetGetThumbnail(Thumbnail);
        io.LoadFromFile(UTF8Decode(Dir / Name));
        ASSERT_FALSE(io.Aborting) << RDIOPluginLastFailure();
        int w = 0, h = 0;
        std::string ref = Djpeg(Jpeg, w, h);
        TRDBitmap* got = io.GetRDBitmap();
        ASSERT_EQ(got->GetPixelFormat(), rd24RGB);
        ASSERT_EQ(got->GetWidth(), w);
        ASSERT_EQ(got->GetHeight(), h);
        EXPECT_EQ(io.Params->WIDTH, w);
        EXPECT_EQ(io.Params->FILETYPE, 4096);
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const char* p = ref.data() + (size_t(y) * w + x) * 3;
                TRGB c = got->GetPixel24(x, y);
                if (c.R != uint8_t(p[0]) || c.G != uint8_t(p[1]) || c.B != uint8_t(p[2])) ++differing;
            }
        EXPECT_EQ(differing, 0);
    }

    test::TempDir Dir;
};

TEST_F(RawPreviewPlugin, ExportsExactlyTheInterface) {
    if (!test::HaveProgram("nm")) GTEST_SKIP() << "nm missing";
    auto r = test::RunCommand("nm -D --defined-only " + test::ShellQuote(kRawPlugin));
    ASSERT_EQ(r.ExitCode, 0);
    std::set<std::string> names;
    std::istringstream lines(r.Output);
    std::string address, kind, name;
    while (lines >> address >> kind >> name) names.insert(name);
    const std::set<std::string> expected = {"RDX_AddParameter", "RDX_ExecuteRead",  "RDX_ExecuteTry",
                                            "RDX_ExecuteWrite", "RDX_Finalize",     "RDX_GetInfo",
                                            "RDX_Initialize",   "RDX_SetCallBacks", "RDX_SetInfo"};
    EXPECT_EQ(names, expected);
}

TEST_F(RawPreviewPlugin, TakesTheCameraRawRowWithItsOwnLibrary) {
    TRDFileFormatInfo* row = RDFormatRegistryFind(4096);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Description, "Camera RAW");
    EXPECT_EQ(RDFindTypeOfExt(L".CRW"), 4096);
    EXPECT_EQ(RDFindTypeOfExt(L".nef"), 4096);
    EXPECT_FALSE(row->WriteRoutine);
    int rows = RDFormatRegistryCount();
    // A read starts the plug-in's library; the program's registry stays as it was.
    ExpectPreview("a.crw", CiffWithPreview(MakeJpeg(40, 30, 1)), MakeJpeg(40, 30, 1));
    EXPECT_EQ(RDFormatRegistryCount(), rows);
    EXPECT_EQ(RDFormatRegistryFind(20), nullptr);
}

// The main window's Camera RAW mask: a name with any of its extensions must
// reach the plug-in, or the file shows nothing (Leaf's .mos did not).
TEST_F(RawPreviewPlugin, EveryExtensionOfTheCameraMaskReachesThePlugin) {
    for (const wchar_t* ext : {L".mos", L".MOS", L".crw", L".cr2", L".nef", L".raw", L".pef", L".raf", L".x3f", L".bay",
                               L".orf", L".srf", L".mrw", L".dcr", L".sr2"}) {
        SCOPED_TRACE(UTF8Encode(ext));
        EXPECT_EQ(RDFindTypeOfExt(ext), 4096);
    }
    Bytes small = MakeJpeg(32, 24, 10), large = MakeJpeg(96, 64, 11);
    Bytes file = TiffWithPreviews(false, small, large);
    ExpectPreview("leaf back.orf", file, large);
    ExpectPreview("leaf back.mos", file, large);
}

TEST_F(RawPreviewPlugin, CiffPreviewEqualsDjpeg) {
    Bytes jpeg = MakeJpeg(160, 120, 2);
    ExpectPreview("shot.crw", CiffWithPreview(jpeg), jpeg);
    ExpectPreview("thumb.crw", CiffWithPreview(jpeg), jpeg, true); // a thumbnail request
}

TEST_F(RawPreviewPlugin, TiffStructuredFilesGiveTheirLargestJpeg) {
    Bytes small = MakeJpeg(32, 24, 3), large = MakeJpeg(160, 120, 4);
    for (bool big : {false, true}) {
        SCOPED_TRACE(big);
        ExpectPreview("shot.nef", TiffWithPreviews(big, small, large), large);
    }
    // Only the thumbnail: that one.
    Bytes thumbOnly = Tiff(false, [&](Buffer& b) {
        size_t at = b.Size();
        b.Put(small);
        return WriteIFD(b, {Long(513, uint32_t(at)), Long(514, uint32_t(small.size()))});
    });
    ExpectPreview("thumb.pef", thumbOnly, small);
}

TEST_F(RawPreviewPlugin, AFileWithoutAPreviewFailsCleanly) {
    Bytes noJpeg = Tiff(false, [](Buffer& b) { return WriteIFD(b, {Long(256, 10), Long(257, 10)}); });
    // A preview offset pointing past the end, and one pointing at bytes that are no JPEG.
    Bytes pastEnd = Tiff(false, [](Buffer& b) { return WriteIFD(b, {Long(513, 100000), Long(514, 5000)}); });
    Bytes notJpeg = Tiff(false, [](Buffer& b) {
        b.Put(SizedFile(600, false));
        return WriteIFD(b, {Long(513, 8), Long(514, 600)});
    });
    for (const Bytes& file : {noJpeg, pastEnd, notJpeg, SizedFile(3000, false), Bytes{}}) {
        test::WriteFile(Dir / "x.nef", file);
        TRododUzIO io(nullptr);
        io.LoadFromFile(UTF8Decode(Dir / "x.nef"));
        EXPECT_TRUE(io.Aborting);
        EXPECT_TRUE(io.GetRDBitmap()->IsEmpty());
    }
}

TEST_F(RawPreviewPlugin, AFileWithoutAPreviewDecodesItsSensorData) {
    // A camera known by its size: 12-bit packed rows, no preview anywhere.
    Bytes file(4841984, 0);
    for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(0x40 + (i / 3136) % 64);
    test::WriteFile(Dir / "optio.pef", file);
    TRododUzIO params(nullptr);
    params.ReadParamsFromFile(UTF8Decode(Dir / "optio.pef"));
    EXPECT_FALSE(params.Aborting) << RDIOPluginLastFailure();
    EXPECT_EQ(params.Params->WIDTH, 2066);
    TRododUzIO io(nullptr);
    io.LoadFromFile(UTF8Decode(Dir / "optio.pef"));
    ASSERT_FALSE(io.Aborting) << RDIOPluginLastFailure();
    EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 2066);
    EXPECT_EQ(io.GetRDBitmap()->GetHeight(), 1542);
    EXPECT_EQ(io.Params->FILETYPE, 4096);
}

TEST_F(RawPreviewPlugin, FullDecodeOnlyWhenAsked) {
    // A file with a preview and decodable sensor data: the preview unless the
    // host asks for the sensor data.
    Bytes jpeg = MakeJpeg(40, 30, 9);
    Bytes file = TiffWithPreviews(false, MakeJpeg(16, 12, 8), jpeg);
    ExpectPreview("p.nef", file, jpeg);
    test::WriteFile(Dir / "p.nef", file);
    TRododUzIO io(nullptr);
    io.Params->RAW_EXTRAPARAMS = "-full";
    io.LoadFromFile(UTF8Decode(Dir / "p.nef"));
    // The synthetic sensor data are not a camera's: the full decode fails or
    // gives an image other than the preview, never the preview itself.
    if (!io.Aborting) {
        EXPECT_NE(io.GetRDBitmap()->GetWidth(), 40);
    }
}

// Another program's host, in C: it loads the plug-in, reads a file through it
// and returns from main, with the plug-in still loaded, unloaded first, or
// unloaded by an exit handler.
// Either way the process ends cleanly: status 0 for a file that gave its
// image, 4 for one that gave none, never a crash at exit.
TEST_F(RawPreviewPlugin, AHostEndsCleanlyHoweverItLeavesThePlugin) {
    Bytes sensor(4841984, 0); // a camera known by its size, no preview
    for (size_t i = 0; i < sensor.size(); ++i) sensor[i] = uint8_t(0x40 + (i / 3136) % 64);
    const struct {
        const char* Name;
        Bytes File;
        int Status;
    } files[] = {{"shot.crw", CiffWithPreview(MakeJpeg(64, 48, 3)), 0},
                 {"optio.pef", sensor, 0},
                 {"none.nef", SizedFile(3000, false), 4}};
    for (const auto& f : files) {
        test::WriteFile(Dir / f.Name, f.File);
        for (const char* mode : {"keep", "unload", "atexit"}) {
            // Unloaded while the process ends, the library leaves its memory to the
            // end: the leak checker would count it and change the status.
            const std::string env = test::kSanitized && std::string(mode) == "atexit"
                                        ? R"(ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" )"
                                        : "";
            auto r = test::RunCommand(env + test::ShellQuote(TESS_PLUGIN_HOST) + " " + test::ShellQuote(kRawPlugin) +
                                      " " + test::ShellQuote(Dir / f.Name) + " " + mode);
            EXPECT_EQ(r.ExitCode, f.Status) << f.Name << ", " << mode;
        }
    }
}

// Truncations and bit flips of a TIFF-structured file: a preview or a clean
// failure, never a crash (run under the sanitizers).
TEST_F(RawPreviewPlugin, DamagedFilesNeverCrash) {
    Bytes file = TiffWithPreviews(false, MakeJpeg(16, 16, 5), MakeJpeg(48, 32, 6));
    std::vector<Bytes> damaged;
    for (size_t cut : {size_t(0), size_t(7), size_t(9), file.size() / 3, file.size() - 30, file.size() - 1})
        damaged.emplace_back(file.begin(), file.begin() + long(cut));
    auto noise = test::PatternBytes(64, 7);
    for (size_t i = 0; i < 64; ++i) {
        Bytes flipped = file;
        size_t at = file.size() - 1 - (size_t(noise[i]) * 97 + i * 131) % 400; // directories sit at the end
        flipped[at] ^= uint8_t(1u << (i % 8));
        damaged.push_back(std::move(flipped));
    }
    for (const Bytes& d : damaged) {
        test::WriteFile(Dir / "d.nef", d);
        TRododUzIO io(nullptr);
        io.LoadFromFile(UTF8Decode(Dir / "d.nef"));
        if (!io.Aborting) {
            EXPECT_FALSE(io.GetRDBitmap()->IsEmpty());
        }
    }
}

} // namespace
} // namespace tess
