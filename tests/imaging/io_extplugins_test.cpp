// External IO plug-ins, through the test plug-in (tests/plugins/testplugin.c):
// registration, the rows they make, what reads and writes deliver, the checks
// on what a plug-in returns, the callbacks and the locking.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/extplugins.h"
#include "imaging/iocomponent/iostartup.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/kernel/sync.h"
#include "platform/sys/sysutils.h"
#include "tests/support/bytewriter.h"
#include "tests/support/rawsynth.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace tess {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kPlugin = TESS_TEST_PLUGIN;

// Flags of the test plug-in's file header.
enum : int32_t {
    kFullSize = 1,
    kNoData = 2,
    kHostMeta = 4,
    kParams = 8,
    kSlow = 16,
    kShortSize = 32,
    kNoSize = 64,
};

// A file of the plug-in's format 0.
Bytes TpiFile(int32_t Width, int32_t Height, int32_t Format, const Bytes& Payload, int32_t Flags = 0) {
    test::ByteWriter b; // little-endian
    b.Text("TPI1", false);
    for (int32_t v : {Width, Height, Format, Flags, int32_t(Payload.size())}) b.U32(uint32_t(v));
    b.Put(Payload);
    return b.Bytes;
}

std::wstring W(const std::string& S) { return UTF8Decode(S); }

class ExtPlugins : public ::testing::Test {
protected:
    void SetUp() override { RDInitialize(); }
    void TearDown() override {
        RDIOPluginsUnload();
        RDFinalize();
    }

    // Loads the test plug-in; its two formats become 4096 and 4097.
    void Load() { ASSERT_EQ(RDIOPluginLoad(kPlugin), 4097) << RDIOPluginLastFailure(); }

    // Runs the plug-in's read routine on Bytes as the caller's file type.
    bool Read(const Bytes& File, TRDBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly = false, int64_t At = 0) {
        TRDMemStream stream(File.data(), int64_t(File.size()));
        stream.SetPosition(At);
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        if (Params.FILETYPE == 0) Params.FILETYPE = 4096;
        RDIOPluginRead(&stream, &Bitmap, Params, progress, ParamsOnly);
        return !aborting;
    }

    test::TempDir Dir;
};

TEST_F(ExtPlugins, EachFormatBecomesARowFrom4096) {
    Load();
    TRDFileFormatInfo* first = RDFormatRegistryFind(4096);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Description, "Test plug-in image");
    EXPECT_EQ(first->Extensions, "TPI;TPX");
    EXPECT_FALSE(first->BuiltIn);
    EXPECT_TRUE(first->ReadRoutine && first->TryRoutine && first->WriteRoutine);
    // Capabilities 16: a write routine and nothing else.
    TRDFileFormatInfo* second = RDFormatRegistryFind(4097);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Extensions, "TPW");
    EXPECT_FALSE(second->ReadRoutine || second->TryRoutine);
    EXPECT_TRUE(second->WriteRoutine);
    EXPECT_EQ(RDFindTypeOfExt(L".tpx"), 4096);

    TRDIOPlugin* p = RDIOPluginFind(4097);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->FormatIndex, 1);
    EXPECT_EQ(p->FileName, kPlugin);
    EXPECT_TRUE(p->CCall); // it exports RDX_UseCDECL
    EXPECT_NE(p->Lock, nullptr);
    EXPECT_EQ(RDIOPluginFind(4098), nullptr);
}

TEST_F(ExtPlugins, TheSameFileNameLoadsOnceWhateverItsFolder) {
    Load();
    std::string plugin = test::ReadFile(kPlugin);
    test::WriteFile(Dir / "testplugin.so", plugin); // same name, other folder
    test::WriteFile(Dir / "Testplugin.so", plugin); // other capitals: another file
    test::WriteFile(Dir / "broken.so", "not an ELF file");
    EXPECT_EQ(RDIOPluginLoad(kPlugin), 0);
    EXPECT_EQ(RDIOPluginLoad(Dir / "testplugin.so"), 0);
    EXPECT_EQ(RDIOPluginCount(), 2);
    EXPECT_EQ(RDIOPluginLoad(Dir / "Testplugin.so"), 4099);
    EXPECT_NE(RDFormatRegistryFind(4098), nullptr);
    EXPECT_EQ(RDIOPluginLoad(Dir / "broken.so"), 0);
    EXPECT_EQ(RDIOPluginLoad(Dir / "missing.so"), 0);
    EXPECT_EQ(RDIOPluginCount(), 4);
}

TEST_F(ExtPlugins, UnloadRemovesTheRowsAndTheShutDownDoesItToo) {
    Load();
    int rows = RDFormatRegistryCount();
    RDIOPluginsUnload();
    EXPECT_EQ(RDIOPluginCount(), 0);
    EXPECT_EQ(RDFormatRegistryFind(4096), nullptr);
    EXPECT_EQ(RDFormatRegistryFind(4097), nullptr);
    EXPECT_EQ(RDFormatRegistryCount(), rows - 2);
    EXPECT_EQ(RDFindTypeOfExt(L".tpi"), 0);
    // Loaded again, the numbers start over; the IO unit's end unloads them.
    Load();
    RDIOFinalize();
    EXPECT_EQ(RDIOPluginCount(), 0);
    RDIOInitialize();
}

TEST_F(ExtPlugins, RowBytesBecomePixels) {
    Load();
    struct Case {
        const char* Name;
        int32_t Format;
        bool Native;
        Bytes Payload; // one row of two pixels
        TRDPixelFormat Expected;
        int32_t Bits, Samples;
    };
    const Case cases[] = {
        {"rgb", rd24RGB, false, {10, 20, 30, 40, 50, 60}, rd24RGB, 8, 3},
        {"grey", rd8g, false, {7, 200}, rd24RGB, 8, 1},
        {"grey native", rd8g, true, {7, 200}, rd8g, 8, 1},
        {"bilevel", rd1g, false, {0x80}, rd1g, 1, 1},
        {"rgb48 native", rdRGB48, true, {0x12, 0x34, 0, 1, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0}, rdRGB48, 16, 3},
        {"rgb48", rdRGB48, false, {0x12, 0x34, 0, 1, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0}, rd24RGB, 16, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        params.ISNATIVEPIXELFORMAT = c.Native;
        ASSERT_TRUE(Read(TpiFile(2, 1, c.Format, c.Payload), bitmap, params)) << RDIOPluginLastFailure();
        ASSERT_EQ(bitmap.GetPixelFormat(), c.Expected);
        EXPECT_EQ(bitmap.GetWidth(), 2);
        EXPECT_EQ(params.WIDTH, 2);
        EXPECT_EQ(params.HEIGHT, 1);
        EXPECT_EQ(params.ORIGINALWIDTH, 2); // no full size given
        EXPECT_EQ(params.ORIGINALHEIGHT, 1);
        EXPECT_EQ(params.BITSPERSAMPLE, c.Bits);
        EXPECT_EQ(params.SAMPLESPERPIXEL, c.Samples);
        TRGB first = bitmap.GetPixelRGB(0, 0);
        switch (c.Format) {
        case rd24RGB:
            EXPECT_EQ(first.R, 10);
            EXPECT_EQ(first.G, 20);
            EXPECT_EQ(first.B, 30);
            EXPECT_EQ(bitmap.GetPixelRGB(1, 0).B, 60);
            break;
        case rd8g:
            EXPECT_EQ(first.R, 7);
            EXPECT_EQ(first.B, 7);
            EXPECT_EQ(bitmap.GetPixelRGB(1, 0).G, 200);
            break;
        case rd1g:
            EXPECT_EQ(first.R, 255);
            EXPECT_EQ(bitmap.GetPixelRGB(1, 0).R, 0);
            break;
        case rdRGB48:
            if (c.Native) {
                uint16_t r, g, b;
                bitmap.GetPixel48(0, 0, r, g, b);
                EXPECT_EQ(r, 0x1234);
                EXPECT_EQ(g, 0x0001);
                EXPECT_EQ(b, 0xFFFE);
            } else {
                EXPECT_EQ(first.R, 0x12);
                EXPECT_EQ(first.G, 0x00);
                EXPECT_EQ(first.B, 0xFF);
            }
            break;
        }
    }
}

TEST_F(ExtPlugins, FullSizeComesFromIds7And8) {
    Load();
    TRDBitmap bitmap;
    TIOParamsVals params(nullptr);
    ASSERT_TRUE(Read(TpiFile(2, 1, rd24RGB, Bytes(6, 1), kFullSize), bitmap, params));
    EXPECT_EQ(params.ORIGINALWIDTH, 4);
    EXPECT_EQ(params.ORIGINALHEIGHT, 2);
}

TEST_F(ExtPlugins, WhatThePluginCannotBackUpFailsAndLeavesTheImage) {
    Load();
    struct Case {
        const char* Name;
        Bytes File;
    };
    const Case cases[] = {
        {"no data", TpiFile(2, 1, rd24RGB, Bytes(6, 1), kNoData)},
        {"no data size", TpiFile(2, 1, rd24RGB, Bytes(6, 1), kNoSize)},
        {"rows beyond the size", TpiFile(2, 1, rd24RGB, Bytes(6, 1), kShortSize)},
        {"height beyond the size", TpiFile(2, 1000000, rd24RGB, Bytes(6, 1))},
        {"width beyond the size", TpiFile(0x7FFFFFFF, 1, rd24RGB, Bytes(6, 1))},
        {"negative size", TpiFile(-2, 1, rd24RGB, Bytes(6, 1))},
        {"unknown pixel format", TpiFile(2, 1, 9, Bytes(6, 1))},
        {"rd32RGB, which plug-ins do not know", TpiFile(2, 1, 10, Bytes(8, 1))},
        {"encoded file that is none", TpiFile(2, 1, 0, Bytes(40, 7))},
        {"not this format", Bytes(30, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRDBitmap bitmap(3, 3, rd8g);
        bitmap.SetPixel8(1, 1, 99);
        TIOParamsVals params(nullptr);
        EXPECT_FALSE(Read(c.File, bitmap, params));
        EXPECT_FALSE(RDIOPluginLastFailure().empty());
        EXPECT_EQ(bitmap.GetWidth(), 3);
        EXPECT_EQ(bitmap.GetPixelFormat(), rd8g);
        EXPECT_EQ(bitmap.GetPixel8(1, 1), 99);
    }
    // Parameters only: no data is what is asked for.
    TRDBitmap bitmap;
    TIOParamsVals params(nullptr);
    EXPECT_TRUE(Read(TpiFile(5, 4, rd24RGB, Bytes(60, 1), kNoData), bitmap, params, true));
    EXPECT_EQ(params.WIDTH, 5);
    EXPECT_TRUE(bitmap.IsEmpty());
}

// The component's generic paths: by extension, by detection, parameters only.
TEST_F(ExtPlugins, TheComponentLoadsDetectsAndReadsParameters) {
    Load();
    test::WriteFile(Dir / "a.tpi", TpiFile(2, 2, rd24RGB, Bytes(12, 40)));
    test::WriteFile(Dir / "noext", TpiFile(2, 2, rd24RGB, Bytes(12, 40)));
    TRododUzIO io(nullptr);
    io.LoadFromFile(W(Dir / "a.tpi"));
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 2);
    EXPECT_EQ(io.Params->FILETYPE, 4096);
    EXPECT_EQ(RDDetectFileFormat(W(Dir / "noext"), false), 4096);
    io.LoadFromFileAuto(W(Dir / "noext"));
    EXPECT_FALSE(io.Aborting);
    io.ReadParamsFromFile(W(Dir / "a.tpi"));
    EXPECT_EQ(io.Params->FILETYPE, 4096);
    EXPECT_EQ(io.Params->HEIGHT, 2);
}

TEST_F(ExtPlugins, AnEncodedReplyLoadsThroughTheLibraryAndKeepsTheFileType) {
    Load();
    // A PNG made by the library's own writer.
    TRDBitmap source(3, 2, rd24RGB);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) source.SetPixel24(x, y, TRGB{uint8_t(x * 50), uint8_t(y * 90), 33});
    TMemoryStream png;
    {
        TRododUzIO writer(nullptr);
        writer.SetAttachedRDBitmap(&source);
        writer.SaveToStream(&png, 8);
        ASSERT_FALSE(writer.Aborting);
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(png.GetMemory());
    test::WriteFile(Dir / "p.tpi", TpiFile(3, 2, 0, Bytes(bytes, bytes + png.GetSize())));
    TRododUzIO io(nullptr);
    io.LoadFromFile(W(Dir / "p.tpi"));
    ASSERT_FALSE(io.Aborting);
    TRDBitmap* got = io.GetRDBitmap();
    ASSERT_EQ(got->GetWidth(), 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            TRGB a = got->GetPixelRGB(x, y), b = source.GetPixel24(x, y);
            EXPECT_EQ(a, b) << x << "," << y;
        }
    EXPECT_EQ(io.Params->FILETYPE, 4096);
    EXPECT_EQ(io.Params->FILENAME, W(Dir / "p.tpi"));
}

// The encoded file is itself of the plug-in's format: its detection and read run
// inside the outer read, under the same format's lock, on the same thread.
TEST_F(ExtPlugins, AReentrantDetectionDuringAReadDoesNotDeadlock) {
    Load();
    Bytes inner = TpiFile(1, 1, rd24RGB, {1, 2, 3});
    TRDBitmap bitmap;
    TIOParamsVals params(nullptr);
    ASSERT_TRUE(Read(TpiFile(1, 1, 0, inner), bitmap, params)) << RDIOPluginLastFailure();
    EXPECT_EQ(bitmap.GetPixelRGB(0, 0).B, 3);
    EXPECT_EQ(params.FILETYPE, 4096);
}

TEST_F(ExtPlugins, ParametersAndProgressGoThroughTheCallbacks) {
    Load();
    TRDBitmap bitmap;
    TIOParamsVals params(nullptr);
    params.PDF_TITLE = "a long document title"; // 21 bytes, through an 8-byte buffer
    params.RAW_EXTRAPARAMS = "-w";
    Bytes file = TpiFile(1, 1, rd24RGB, {1, 2, 3}, kParams);
    TRDMemStream in(file.data(), int64_t(file.size()));
    int seen = -1;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    progress.ProgressProc = [&](TObject*, int per) { seen = per; };
    params.FILETYPE = 4096;
    RDIOPluginRead(&in, &bitmap, params, progress, false);
    EXPECT_FALSE(aborting);
    EXPECT_EQ(params.PDF_AUTHOR, "a long ");
    EXPECT_EQ(params.PS_PAPERWIDTH, 21);
    EXPECT_EQ(params.PDF_SUBJECT, "-w");
    EXPECT_EQ(seen, 50);
}

// Three slow reads at once; the plug-in reports the most that overlapped.
void ReadConcurrently(std::string (&Overlap)[3]) {
    Bytes file = TpiFile(1, 1, rd24RGB, {1, 2, 3}, kSlow);
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&, i] {
            TRDMemStream stream(file.data(), int64_t(file.size()));
            TRDBitmap bitmap;
            TIOParamsVals params(nullptr);
            params.FILETYPE = 4096;
            bool aborting = false;
            TRDProgressRecord progress;
            progress.AbortFlag = &aborting;
            RDIOPluginRead(&stream, &bitmap, params, progress, false);
            Overlap[i] = params.PDF_KEYWORDS;
        });
    for (auto& t : threads) t.join();
}

TEST_F(ExtPlugins, ReadsOfAFormatWithoutThreadSafetyNeverOverlap) {
    Load();
    std::string overlap[3];
    ReadConcurrently(overlap);
    for (const std::string& o : overlap) EXPECT_EQ(o, "1");
}

TEST_F(ExtPlugins, AThreadSafeFormatHasNoLock) {
    test::ScopedEnvironment threadSafe("TESTPLUGIN_THREADSAFE", "1");
    // Another file name: the plug-in's counters start afresh.
    test::WriteFile(Dir / "safeplugin.so", test::ReadFile(kPlugin));
    ASSERT_EQ(RDIOPluginLoad(Dir / "safeplugin.so"), 4097);
    EXPECT_EQ(RDIOPluginFind(4096)->Lock, nullptr);
    EXPECT_NE(RDIOPluginFind(4097)->Lock, nullptr);
    std::string overlap[3];
    ReadConcurrently(overlap);
    EXPECT_NE(std::max({overlap[0], overlap[1], overlap[2]}), "1");
}

// A stream that fails in the middle of the plug-in's reading.
class TFailingStream : public TRDMemStream {
public:
    using TRDMemStream::TRDMemStream;
    int64_t Read(void*, int64_t) override { throw std::runtime_error("disk gone"); }
};

TEST_F(ExtPlugins, AnExceptionInACallbackComesOutAfterThePluginReturns) {
    Load();
    Bytes file = TpiFile(2, 1, rd24RGB, Bytes(6, 1));
    TFailingStream stream(file.data(), int64_t(file.size()));
    TRDBitmap bitmap;
    TIOParamsVals params(nullptr);
    params.FILETYPE = 4096;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    EXPECT_THROW(RDIOPluginRead(&stream, &bitmap, params, progress, false), std::runtime_error);
    // The lock was left: another thread gets through.
    bool ok = false;
    std::thread other([&] {
        TRDBitmap b;
        TIOParamsVals p(nullptr);
        ok = Read(file, b, p);
    });
    other.join();
    EXPECT_TRUE(ok);
    // Through the component, a failed load.
    test::WriteFile(Dir / "f.tpi", file);
    TRododUzIO io(nullptr);
    TFailingStream again(file.data(), int64_t(file.size()));
    io.LoadFromStreamFormat(&again, 4096);
    EXPECT_TRUE(io.Aborting);
}

TEST_F(ExtPlugins, AThumbnailFallBackRewindsToWhereTheReadBegan) {
    Load();
    Bytes file = {'j', 'u', 'n', 'k', '!'};
    Bytes tpi = TpiFile(1, 1, rd24RGB, {1, 2, 3});
    file.insert(file.end(), tpi.begin(), tpi.end());
    TRDBitmap bitmap;
    TIOParamsVals params(nullptr);
    params.SetGetThumbnail(true);
    ASSERT_TRUE(Read(file, bitmap, params, false, 5)) << RDIOPluginLastFailure();
    EXPECT_EQ(bitmap.GetPixelRGB(0, 0).B, 3);
    EXPECT_TRUE(params.GETTHUMBNAIL);
}

// The RAW plug-in's own name, by its file-name part: a thumbnail request asks
// it for the embedded preview with "-e".
TEST_F(ExtPlugins, AThumbnailThroughTheRawPluginNameAsksForThePreview) {
    test::WriteFile(Dir / "dcrawlib.so", test::ReadFile(kPlugin));
    ASSERT_EQ(RDIOPluginLoad(Dir / "dcrawlib.so"), 4097);
    TRDBitmap bitmap;
    TIOParamsVals params(nullptr);
    params.SetGetThumbnail(true);
    params.RAW_EXTRAPARAMS = "-w";
    ASSERT_TRUE(Read(TpiFile(1, 1, rd24RGB, {1, 2, 3}, kParams), bitmap, params));
    EXPECT_EQ(params.PDF_SUBJECT, "-e");
    EXPECT_EQ(params.RAW_EXTRAPARAMS, "-w");
    EXPECT_TRUE(params.GETTHUMBNAIL);
    EXPECT_EQ(bitmap.GetPixelRGB(0, 0).B, 3);
}

TEST_F(ExtPlugins, TheHostReadsTheMetadataWhenAsked) {
    using namespace test::rawsynth;
    Load();
    // Resolution 118.11 per centimetre, orientation 6.
    Bytes tiff = Tiff(false, [](Buffer& b) {
        Entry xres{282, 5, 1, 0, U32s(false, {11811, 100})};
        Entry yres{283, 5, 1, 0, U32s(false, {11811, 100})};
        return WriteIFD(b, {Short(274, 6), xres, yres, Short(296, 3)});
    });
    Bytes file = TpiFile(1, 1, rd24RGB, {1, 2, 3}, kHostMeta);
    file.insert(file.end(), tiff.begin(), tiff.end());
    TRDBitmap bitmap;
    TIOParamsVals params(nullptr);
    ASSERT_TRUE(Read(file, bitmap, params));
    EXPECT_EQ(params.DPIX, 299); // 299.9994 truncated
    EXPECT_EQ(params.DPIY, 299);
    EXPECT_EQ(params.EXIF_ORIENTATION, 6);
}

// The whole EXIF structure: the EXIF directory behind the first one, and the
// thumbnail of the second, which a thumbnail request then delivers.
TEST_F(ExtPlugins, TheHostMetadataReachesTheExifDirectoryAndTheThumbnail) {
    using namespace test::rawsynth;
    Load();
    const Bytes thumbnailPixels(8 * 6 * 3, 0x80);
    Bytes tiff = Tiff(false, [&](Buffer& b) {
        const size_t exif = WriteIFD(b, {{33434, 5, 1, 0, U32s(false, {1, 250})}});
        const size_t pixels = b.Size();
        b.Put(thumbnailPixels);
        b.Align2();
        const size_t ifd1 = WriteIFD(b, {Short(256, 8),
                                         Short(257, 6),
                                         {258, 3, 3, 0, U16s(false, {8, 8, 8})},
                                         Short(259, 1),
                                         Short(262, 2),
                                         Long(273, uint32_t(pixels)),
                                         Short(277, 3),
                                         Long(278, 6),
                                         Long(279, uint32_t(thumbnailPixels.size()))});
        return WriteIFD(b, {Short(274, 3), Long(34665, uint32_t(exif))}, uint32_t(ifd1));
    });
    Bytes file = TpiFile(40, 30, rd24RGB, Bytes(40 * 30 * 3, 9), kHostMeta);
    file.insert(file.end(), tiff.begin(), tiff.end());
    TRDBitmap bitmap;
    TIOParamsVals params(nullptr);
    ASSERT_TRUE(Read(file, bitmap, params)) << RDIOPluginLastFailure();
    EXPECT_DOUBLE_EQ(params.EXIF_EXPOSURETIME, 1.0 / 250);
    EXPECT_EQ(params.EXIF_ORIENTATION, 3);
    ASSERT_TRUE(params.EXIF_Thumbnail && !params.EXIF_Thumbnail->IsEmpty());
    EXPECT_EQ(params.EXIF_Thumbnail->GetWidth(), 8);

    TRDBitmap thumbnail;
    TIOParamsVals asked(nullptr);
    asked.SetGetThumbnail(true);
    ASSERT_TRUE(Read(file, thumbnail, asked)) << RDIOPluginLastFailure();
    EXPECT_EQ(thumbnail.GetWidth(), 8);
    EXPECT_EQ(thumbnail.GetHeight(), 6);
    EXPECT_EQ(thumbnail.GetPixelRGB(2, 2).G, 0x80);
}

TEST_F(ExtPlugins, WritesHandTheRowsOverAndReadBack) {
    Load();
    TRDBitmap source(2, 2, rd24RGB);
    source.SetPixel24(0, 0, TRGB{30, 20, 10}); // blue, green, red
    source.SetPixel24(1, 1, TRGB{3, 2, 1});
    TRododUzIO io(nullptr);
    io.SetAttachedRDBitmap(&source);
    io.SaveToFile(W(Dir / "out.tpi"));
    ASSERT_FALSE(io.Aborting);
    io.SaveToFile(W(Dir / "out.tpw"));
    ASSERT_FALSE(io.Aborting);

    std::string tpw = test::ReadFile(Dir / "out.tpw");
    ASSERT_EQ(tpw.size(), 24u + 12u);
    EXPECT_EQ(tpw.substr(0, 4), "TPW1");
    EXPECT_EQ(tpw[24], 10); // red first
    EXPECT_EQ(tpw[26], 30);

    TRododUzIO reader(nullptr);
    reader.LoadFromFile(W(Dir / "out.tpi"));
    ASSERT_FALSE(reader.Aborting);
    EXPECT_EQ(reader.GetRDBitmap()->GetPixel24(0, 0).R, 10);
    EXPECT_EQ(reader.GetRDBitmap()->GetPixel24(1, 1).B, 3);
    reader.LoadFromFile(W(Dir / "out.tpw")); // write only
    EXPECT_TRUE(reader.Aborting);

    // 48-bit samples survive a write and a native read.
    TRDBitmap deep(1, 1, rdRGB48);
    deep.SetPixel48(0, 0, 0x1234, 0xABCD, 0x0102);
    TMemoryStream out;
    TIOParamsVals params(nullptr);
    params.FILETYPE = 4096;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    RDIOPluginWrite(&out, &deep, params, progress);
    ASSERT_FALSE(aborting);
    const uint8_t* written = static_cast<const uint8_t*>(out.GetMemory());
    EXPECT_EQ(written[24], 0x12); // big-endian on the wire
    TRDBitmap back;
    TIOParamsVals readParams(nullptr);
    readParams.ISNATIVEPIXELFORMAT = true;
    ASSERT_TRUE(Read(Bytes(written, written + out.GetSize()), back, readParams));
    uint16_t r, g, b;
    back.GetPixel48(0, 0, r, g, b);
    EXPECT_EQ(r, 0x1234);
    EXPECT_EQ(g, 0xABCD);
    EXPECT_EQ(b, 0x0102);
}

} // namespace
} // namespace tess
