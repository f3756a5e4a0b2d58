// The RAW reader entry and detector: parameters of recognised files, the
// aborting flag for the rest, stream positions kept.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/iosettings.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/raw/rawreader.h"
#include "imaging/raw/rawstate.h"
#include "platform/sys/exception.h"
#include "tests/support/rawsynth.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tess;
using namespace tess::test::rawsynth;

namespace {

struct Read {
    bool aborting = false;
    std::vector<int> progress;
    TIOParamsVals params{nullptr};
};

void ReadParams(const Bytes& File, Read& R, TRDBitmap& Bitmap, bool ParamsOnly = true) {
    TRDMemStream m(File.data(), int64_t(File.size()));
    TRDProgressRecord p;
    p.AbortFlag = &R.aborting;
    p.ProgressProc = [&](TObject*, int Percent) { R.progress.push_back(Percent); };
    RDReadRAWStream(&m, Bitmap, R.params, ParamsOnly, p);
}

Bytes ProNinety() {
    static Heap image{{Record{0x1031, U16s(false, {0, 1896, 1440, 0})}}};
    Bytes mm;
    for (char c : std::string("Canon\0Canon PowerShot Pro90 IS", 30)) mm.push_back(uint8_t(c));
    mm.push_back(0);
    Heap root{{Record{0x080A, mm}, Record{0x300A, {}, false, &image}}};
    return CiffFile(false, root);
}

Bytes Sigma() {
    Buffer b(false);
    b.Text("FOVb", false);
    b.PadTo(248);
    b.U32(2304);
    b.U32(763);
    b.PadTo(512);
    size_t camf = b.Size();
    b.U32(0), b.U32(0), b.U32(1);
    b.PadTo(camf + 32);
    for (std::string s : {"CAMMANUF", "SIGMA", "CAMMODEL", "SD9"})
        for (char c : s + '\0') b.U16(uint8_t(c));
    size_t dir = b.Size();
    b.U32(0x464D4143);
    b.U32(uint32_t(camf));
    b.U32(uint32_t(dir));
    return b.Bytes;
}

} // namespace

TEST(RawReader, DetectorKeepsThePosition) {
    Bytes dc20 = SizedFile(62464);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.resize(4000);
    for (const Bytes* f : {&dc20, &png}) {
        TRDMemStream m(f->data(), int64_t(f->size()));
        m.SetPosition(5);
        EXPECT_EQ(RDTryRAWStream(&m), f == &dc20);
        EXPECT_EQ(m.GetPosition(), 5);
    }
    TRDMemStream empty(nullptr, 0);
    EXPECT_FALSE(RDTryRAWStream(&empty));
}

TEST(RawReader, ParametersOfARecognisedFile) {
    TRDBitmap bitmap;
    Read r;
    r.params.DPIX = r.params.DPIY = 72;
    r.params.COLORMAPCOUNT = 3;
    r.params.ColorMap.resize(3);
    ReadParams(ProNinety(), r, bitmap);
    EXPECT_FALSE(r.aborting);
    EXPECT_EQ(r.params.RAW_CAMERA, "Canon PowerShot Pro90 IS ");
    // A filter-pattern sensor loses one pixel on each side to the interpolation.
    EXPECT_EQ(r.params.WIDTH, 1894);
    EXPECT_EQ(r.params.HEIGHT, 1438);
    EXPECT_EQ(r.params.ORIGINALWIDTH, 1894);
    EXPECT_EQ(r.params.ORIGINALHEIGHT, 1438);
    EXPECT_EQ(r.params.DPIX, 300);
    EXPECT_EQ(r.params.DPIY, 300);
    EXPECT_EQ(r.params.COLORMAPCOUNT, 0);
    EXPECT_TRUE(r.params.ColorMap.empty());
    EXPECT_EQ(r.params.EXIF_MODEL, "Canon PowerShot Pro90 IS"); // from the CIFF metadata
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_EQ(r.progress, std::vector<int>{100});

    Read half;
    half.params.RAW_HALFSIZE = true;
    ReadParams(ProNinety(), half, bitmap);
    EXPECT_EQ(half.params.WIDTH, 948);
    EXPECT_EQ(half.params.HEIGHT, 720);
}

TEST(RawReader, SizeFollowsTheOutputForSensorsWithoutPattern) {
    // A layered sensor keeps its edges, and a short wide one repeats every row.
    TRDBitmap bitmap;
    Read r;
    ReadParams(Sigma(), r, bitmap);
    ASSERT_FALSE(r.aborting);
    EXPECT_EQ(r.params.RAW_CAMERA, "SIGMA SD9 ");
    EXPECT_EQ(r.params.WIDTH, 2271);
    EXPECT_EQ(r.params.HEIGHT, 756 * 2);
}

TEST(RawReader, RejectedFileSetsTheAbortingFlag) {
    TRDBitmap bitmap(3, 2, rd24RGB);
    bitmap.GetScanline(0)[0] = 77;
    Read r;
    r.params.WIDTH = 11;
    Bytes other(5000, 0x42);
    ReadParams(other, r, bitmap);
    EXPECT_TRUE(r.aborting);
    EXPECT_EQ(r.params.WIDTH, 11);
    EXPECT_EQ(bitmap.GetWidth(), 3);
    EXPECT_EQ(bitmap.GetScanline(0)[0], 77);
    EXPECT_TRUE(r.progress.empty());
}

TEST(RawReader, FullReadOfARecognisedFileIsNotASuccess) {
    // The file holds no sensor data: the stream ends early, and no empty image
    // is reported as read.
    TRDBitmap bitmap;
    Read r;
    ReadParams(ProNinety(), r, bitmap, false);
    EXPECT_TRUE(r.aborting);
    EXPECT_TRUE(bitmap.IsEmpty());
}

namespace {

// A RATIONAL entry with its value out of line.
Entry Rational(uint16_t Tag, uint32_t Num, uint32_t Den) {
    Entry e{Tag, 5, 1, 0, {}};
    for (uint32_t v : {Num, Den})
        for (int k = 0; k < 4; ++k) e.data.push_back(uint8_t(v >> (8 * k)));
    return e;
}

} // namespace

TEST(RawReader, ExifResolutionComesInDotsPerInch) {
    // Through the library's own EXIF loader, which converts centimetres itself:
    // its resolution counts until identification succeeds, then the default
    // replaces it.
    RDInitialize();
    struct Finalize {
        ~Finalize() { RDFinalize(); }
    } finalize;
    const struct {
        const char* Model;
        uint32_t XRes, YRes;
        uint16_t Unit;
        bool Identified;
        int32_t DpiX, DpiY;
    } cases[] = {
        {"Snap 2", 100, 50, 3, false, 254, 127},
        {"Snap 2", 72, 96, 2, false, 72, 96},
        {"Canon EOS 20D", 100, 100, 3, true, 300, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Model) + " unit " + std::to_string(c.Unit));
        Bytes tiff = Tiff(false, [&](Buffer& b) {
            const std::string maker = c.Identified ? "Canon" : "Acme";
            return WriteIFD(b, {Ascii(271, maker), Ascii(272, c.Model), Rational(282, c.XRes, 1),
                                Rational(283, c.YRes, 1), Short(296, c.Unit)});
        });
        tiff.resize(1000);
        TRDBitmap bitmap;
        Read r;
        ReadParams(tiff, r, bitmap);
        EXPECT_EQ(r.aborting, !c.Identified);
        EXPECT_EQ(r.params.DPIX, c.DpiX);
        EXPECT_EQ(r.params.DPIY, c.DpiY);
    }
}

TEST(RawReader, LoaderNames) {
    EXPECT_STREQ(RDRawLoaderName(TRawLoader::none), "");
    EXPECT_STREQ(RDRawLoaderName(TRawLoader::canon_compressed), "canon_compressed_load_raw");
    EXPECT_STREQ(RDRawLoaderName(TRawLoader::kodak_rotated8), "kodak_rotated8_load_raw");
}

TEST(RawReader, AllocationCheck) {
    int x = 0;
    EXPECT_NO_THROW(check_allocation(&x, "write_ppm()"));
    try {
        check_allocation(nullptr, "write_ppm16()");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, ": Out of memory in write_ppm16()");
    }
}

namespace {

// A Nikon file whose compressed sensor data come with a tone curve of no
// entries: identification succeeds, the loader refuses the curve.
Bytes NikonWithoutCurve() {
    Bytes file = Tiff(false, [](Buffer& b) {
        size_t sub = WriteIFD(b, {Long(256, 3008), Long(257, 2000), Short(259, 34713), Long(273, 900)});
        Bytes note = NikonMakerNote(false, {Undefined(0x96, Bytes(64, 0))});
        size_t exif = WriteIFD(b, {Undefined(37500, note)});
        return WriteIFD(b, {Ascii(271, "NIKON CORPORATION"), Ascii(272, "NIKON D70"), Long(330, uint32_t(sub)),
                            Long(34665, uint32_t(exif))});
    });
    file.resize(800000, 0x55);
    return file;
}

} // namespace

TEST(RawReader, DecoderFailuresRaiseToTheCaller) {
    const Bytes file = NikonWithoutCurve();
    TRDBitmap bitmap(3, 2, rd24RGB);
    Read r;
    r.params.RAW_GETEXIFTHUMBNAIL = true; // the preview pass finds none and decodes
    try {
        ReadParams(file, r, bitmap, false);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, ": incorrect tone curve");
    }
    // The caller's preview setting survives the exception; the image stays.
    EXPECT_TRUE(r.params.RAW_GETEXIFTHUMBNAIL);
    EXPECT_EQ(bitmap.GetWidth(), 3);
    // Parameters alone do not run the loader.
    Read p;
    EXPECT_NO_THROW(ReadParams(file, p, bitmap, true));
    EXPECT_FALSE(p.aborting);
    EXPECT_EQ(p.params.RAW_CAMERA, "NIKON D70 ");

    // The input/output component owns their handling: a failed load.
    RDInitialize();
    {
        TRododUzIO io(nullptr);
        int finishes = 0;
        io.OnFinishWork = [&](TObject*) { ++finishes; };
        EXPECT_NO_THROW(io.LoadFromBuffer(file.data(), int32_t(file.size()), 20));
        EXPECT_TRUE(io.Aborting);
        EXPECT_TRUE(io.GetRDBitmap()->IsEmpty());
        EXPECT_EQ(finishes, 1);
    }
    RDFinalize();
}

TEST(RawReader, ReadsRelativeToTheStreamWhenTheLibrarySaysSo) {
    // A camera file 100 bytes into the stream, the stream positioned there.
    Bytes inside(100, 0xEE);
    const Bytes pro = ProNinety();
    inside.insert(inside.end(), pro.begin(), pro.end());
    struct Restore {
        bool Was = RDBufferedReadRelative;
        ~Restore() { RDBufferedReadRelative = Was; }
    } restore;
    for (bool relative : {true, false}) {
        SCOPED_TRACE(relative);
        RDBufferedReadRelative = relative;
        TRDMemStream m(inside.data(), int64_t(inside.size()));
        m.SetPosition(100);
        TRDBitmap bitmap;
        Read r;
        TRDProgressRecord p;
        p.AbortFlag = &r.aborting;
        RDReadRAWStream(&m, bitmap, r.params, true, p);
        EXPECT_EQ(r.aborting, !relative);
        if (relative) {
            EXPECT_EQ(r.params.RAW_CAMERA, "Canon PowerShot Pro90 IS ");
        }
    }
}
