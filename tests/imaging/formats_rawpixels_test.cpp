#include "imaging/formats/pnm.h"
#include "imaging/formats/rawpixels.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "tests/support/rastertools.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

// Pixels of a 3 x 2 picture, red first: pixel k is (10k+1, 10k+2, 10k+3).
std::string Interleaved(int RowBytes) {
    std::string s;
    for (int y = 0; y < 2; ++y) {
        std::string row;
        for (int x = 0; x < 3; ++x)
            for (int c = 1; c <= 3; ++c) row += char(10 * (3 * y + x) + c);
        row.resize(size_t(RowBytes), '\x7F');
        s += row;
    }
    return s;
}

std::string Planar() {
    std::string s;
    for (int c = 1; c <= 3; ++c)
        for (int k = 0; k < 6; ++k) s += char(10 * k + c);
    return s;
}

struct Read {
    TRDBitmap Bitmap{3, 2, rd24RGB};
    std::vector<int> Progress;
    int64_t Position = 0;
};

void ReadInto(Read& R, const std::string& Data, TIOParamsVals& Params) {
    TRDMemStream m(Data.data(), int64_t(Data.size()));
    TRDProgressRecord p;
    p.ProgressProc = [&](TObject*, int Per) { R.Progress.push_back(Per); };
    RDReadRawBitmapStream(&m, &R.Bitmap, Params, p);
    R.Position = m.GetPosition();
}

void ExpectPicture(TRDBitmap& B) {
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const TRGB c = B.GetPixelRGB(k % 3, k / 3);
        EXPECT_EQ(c.R, 10 * k + 1);
        EXPECT_EQ(c.G, 10 * k + 2);
        EXPECT_EQ(c.B, 10 * k + 3);
    }
}

TEST(RawPixels, LayoutsOfAColourPicture) {
    struct Case {
        const char* Name;
        std::string Data;
        int Align, Planes, Header;
        int64_t Consumed;
        std::vector<int> Progress;
    };
    const Case cases[] = {
        {"defaults", Interleaved(9), 8, 0, 0, 18, {0, 50}},
        {"rows of 32 bits", Interleaved(12), 32, 0, 0, 24, {0, 50}},
        {"alignment below 8 means 8", Interleaved(9), 1, 0, 0, 18, {0, 50}},
        {"alignment 0", Interleaved(9), 0, 0, 0, 18, {0, 50}},
        {"planar", Planar(), 8, 1, 0, 18, {0, 33, 66, 100}},
        {"header of 54", std::string(54, 'h') + Interleaved(9), 8, 0, 54, 72, {0, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals params(nullptr);
        params.BMPRAW_ROWALIGN = c.Align;
        params.BMPRAW_PLANES = uint8_t(c.Planes);
        params.BMPRAW_HEADERSIZE = c.Header;
        Read r;
        ReadInto(r, c.Data, params);
        ExpectPicture(r.Bitmap);
        EXPECT_EQ(r.Position, c.Consumed);
        EXPECT_EQ(r.Progress, c.Progress);
    }
}

TEST(RawPixels, BlueFirstDataAndSixteenBitPlanes) {
    TIOParamsVals params(nullptr);
    params.BMPRAW_CHANNELORDER = 1;
    std::string bgr;
    for (int k = 0; k < 6; ++k) bgr += {char(10 * k + 3), char(10 * k + 2), char(10 * k + 1)};
    Read r;
    ReadInto(r, bgr, params);
    ExpectPicture(r.Bitmap);

    // Planes of 16-bit little-endian samples, red first, into rdRGB48, whose
    // own order is red first too.
    TIOParamsVals wide(nullptr);
    wide.BMPRAW_PLANES = 1;
    std::string planes;
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 2; ++k) planes += {char(k), char(0x10 * (c + 1))};
    TRDBitmap b(2, 1, rdRGB48);
    TRDMemStream m(planes.data(), int64_t(planes.size()));
    TRDProgressRecord p;
    RDReadRawBitmapStream(&m, &b, wide, p);
    uint16_t red = 0, green = 0, blue = 0;
    b.GetPixel48(1, 0, red, green, blue);
    EXPECT_EQ(red, 0x1001);
    EXPECT_EQ(green, 0x2001);
    EXPECT_EQ(blue, 0x3001);
}

TEST(RawPixels, ShortDataAndOddBitmapsReadWhatThereIs) {
    TIOParamsVals params(nullptr);
    Read r;
    r.Bitmap.Fill(0);
    ReadInto(r, Interleaved(9).substr(0, 12), params);
    EXPECT_EQ(r.Bitmap.GetPixelRGB(2, 0).R, 21);
    EXPECT_EQ(r.Bitmap.GetPixelRGB(0, 1).R, 31); // what came of the second row
    EXPECT_EQ(r.Bitmap.GetPixelRGB(1, 1).R, 0);

    for (int planes : {0, 1, 2}) {
        SCOPED_TRACE(planes);
        TIOParamsVals p(nullptr);
        p.BMPRAW_PLANES = uint8_t(planes);
        p.BMPRAW_HEADERSIZE = 1 << 30;
        TRDBitmap empty;
        TRDBitmap cmyk(3, 2, rdCMYK);
        const std::string data(7, 'x');
        for (TRDBitmap* b : {&empty, &cmyk}) {
            TRDMemStream m(data.data(), int64_t(data.size()));
            TRDProgressRecord pr;
            RDReadRawBitmapStream(&m, b, p, pr);
        }
        EXPECT_EQ(empty.GetHeight(), 0);
    }
}

TEST(RawPixels, ImageMagickRawFilesReadToThePicture) {
    if (!test::HaveConvert()) GTEST_SKIP() << "ImageMagick is needed";
    test::TempDir dir;
    TRDBitmap picture;
    test::FillPicture(picture, 37, 13, 30);
    TIOParamsVals out(nullptr);
    test::WriteFile(dir / "src.ppm",
                    test::WriteBytes([&](TStream* S, TRDProgressRecord& P) { RDWritePXMStream(S, &picture, out, P); }));
    for (int planes : {0, 1}) {
        SCOPED_TRACE(planes);
        const std::string raw = dir / "pixels.rgb";
        ASSERT_EQ(test::RunCommand(std::string(test::kConvert) + " " + test::ShellQuote(dir / "src.ppm") +
                                   (planes ? " -interlace plane" : "") + " -depth 8 rgb:" + test::ShellQuote(raw))
                      .ExitCode,
                  0);
        TIOParamsVals params(nullptr);
        params.BMPRAW_PLANES = uint8_t(planes);
        TRDBitmap b(37, 13, rd24RGB);
        const std::string data = test::ReadFile(raw);
        TRDMemStream m(data.data(), int64_t(data.size()));
        TRDProgressRecord p;
        RDReadRawBitmapStream(&m, &b, params, p);
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(b), test::BitmapRGBA(picture)));
    }
}

TEST(RawPixels, ComponentLoadKeepsTheSizeItWasGiven) {
    RDInitialize();
    {
        TRododUzIO io(nullptr);
        int finishes = 0;
        io.OnFinishWork = [&](TObject*) { ++finishes; };
        io.GetRDBitmap()->Allocate(3, 2, rd24RGB);
        const std::string data = Interleaved(9);
        TRDMemStream m(data.data(), int64_t(data.size()));
        io.LoadFromStreamFormat(&m, 21);
        EXPECT_FALSE(io.Aborting);
        EXPECT_EQ(finishes, 1);
        EXPECT_EQ(io.Params->FILETYPE, 21);
        ExpectPicture(*io.GetRDBitmap());
    }
    RDFinalize();
}

TEST(RawPixels, MutatedParametersNeverCrash) {
    const std::string data = Interleaved(12) + Planar();
    for (int align : {-8, 0, 7, 12, 32, 1 << 20})
        for (int planes : {0, 1})
            for (int header : {-5, 0, 3, 1000})
                for (TRDPixelFormat f : {rd1g, rd8g, rd16g, rd32f, rd24RGB, rdCMYK, rdRGB48, rd8p}) {
                    TIOParamsVals p(nullptr);
                    p.BMPRAW_ROWALIGN = align;
                    p.BMPRAW_PLANES = uint8_t(planes);
                    p.BMPRAW_HEADERSIZE = header;
                    TRDBitmap b(5, 3, f);
                    TRDMemStream m(data.data(), int64_t(data.size()));
                    TRDProgressRecord pr;
                    RDReadRawBitmapStream(&m, &b, p, pr);
                }
}

} // namespace
} // namespace tess
