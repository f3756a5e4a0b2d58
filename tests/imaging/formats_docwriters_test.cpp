// The PostScript and PDF writers, checked by the programs that read them:
// Ghostscript renders our PostScript, qpdf checks our PDF and pdftoppm renders it.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/pdfwriter.h"
#include "imaging/formats/pnm.h"
#include "imaging/formats/pswriter.h"
#include "imaging/formats/tifflzw.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/iostartup.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/stream.h"
#include "tests/support/rastertools.h"
#include "tests/support/testimages.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::RunCommand;
using test::ShellQuote;

std::string WritePDF(TRDBitmap& B, TIOParamsVals& Params, bool* Aborting = nullptr) {
    return test::WriteBytes([&](TStream* S, TRDProgressRecord& P) { RDWritePDFStream(S, &B, Params, P); }, Aborting);
}

std::string WritePS(TRDBitmap& B, TIOParamsVals& Params, bool* Aborting = nullptr) {
    return test::WriteBytes([&](TStream* S, TRDProgressRecord& P) { RDWritePSStream(S, &B, Params, P); }, Aborting);
}

// The pixels of a rendered PPM file, in the layout of BitmapRGBA.
std::string PPMPixels(const std::string& Path) {
    TRDBitmap b;
    TIOParamsVals params(nullptr);
    auto r = test::ReadBytes(test::ReadFile(Path),
                             [&](TStream* S, TRDProgressRecord& P) { RDReadPXMStream(S, &b, params, P, false); });
    return r.Aborting ? std::string() : test::BitmapRGBA(b);
}

// Largest difference of any sample: JPEG pages are near, not equal.
int MaxDifference(const std::string& A, const std::string& B) {
    if (A.size() != B.size()) return 256;
    int d = 0;
    for (size_t i = 0; i < A.size(); ++i) d = std::max(d, std::abs(int(uint8_t(A[i])) - int(uint8_t(B[i]))));
    return d;
}

// A picture of the case's kind: bilevel, colour, or for JPEG pages a smooth
// one (grey held as colour when Grey), whose JPEG stays near it.
void FillPage(TRDBitmap& B, bool Colour, int JpegColorSpace, int W, int H) {
    test::FillPicture(B, W, H, Colour ? 9 : 2);
    if (!Colour) B.SetPixelFormat(rd1g);
    if (JpegColorSpace < 0) return;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            B.SetPixel24(x, y, TRGB{uint8_t(200 - 2 * x), uint8_t(40 + 5 * y), uint8_t(30 + 3 * x)});
    if (JpegColorSpace == 1) B.SetPixelFormat(rd8g), B.SetPixelFormat(rd24RGB);
}

// pdftoppm smooths images drawn below four times their size, so the page is
// rendered at four times and every fourth pixel's centre taken.
std::string PDFPixels(const test::TempDir& Dir, const std::string& Path) {
    if (RunCommand("/usr/bin/pdftoppm -r 288 -singlefile " + ShellQuote(Path) + " " + ShellQuote(Dir / "page") +
                   " 2>&1")
            .ExitCode != 0)
        return "";
    TRDBitmap big, b;
    TIOParamsVals params(nullptr);
    auto r = test::ReadBytes(test::ReadFile(Dir / "page.ppm"),
                             [&](TStream* S, TRDProgressRecord& P) { RDReadPXMStream(S, &big, params, P, false); });
    if (r.Aborting) return "";
    b.Allocate(big.GetWidth() / 4, big.GetHeight() / 4, rd24RGB);
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x) b.SetPixel24(x, y, big.GetPixelRGB(4 * x + 2, 4 * y + 2));
    return test::BitmapRGBA(b);
}

// The renderers turn CMYK into RGB through their own profiles: near, but not as
// near as RGB. An inverted or misdeclared page is off by far more.
constexpr int kCMYKTolerance = 96;

struct PageCase {
    const char* Name;
    bool Colour;
    int Compression;
    int JpegColorSpace; // -1: not DCT
};

class DocTools : public ::testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(DocTools, PDFPagesPassQpdfAndRenderAsTheImage) {
    if (!test::HaveProgram("/usr/bin/qpdf") || !test::HaveProgram("/usr/bin/pdftoppm"))
        GTEST_SKIP() << "qpdf and pdftoppm are needed";
    const PageCase cases[] = {
        {"bilevel none", false, 0, -1}, {"bilevel RunLength", false, 1, -1},
        {"bilevel G4", false, 2, -1},   {"bilevel G3", false, 3, -1},
        {"bilevel LZW", false, 5, -1},  {"bilevel unknown", false, 9, -1},
        {"colour none", true, 0, -1},   {"colour LZW", true, 5, -1},
        {"colour DCT", true, 4, 2},     {"grey DCT", true, 4, 1},
        {"CMYK DCT", true, 4, 3},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRDBitmap b;
        FillPage(b, c.Colour, c.JpegColorSpace, 67, 23);
        TIOParamsVals params(nullptr);
        params.PDF_PAPERWIDTH = 67;
        params.PDF_PAPERHEIGHT = 23;
        params.PDF_COMPRESSION = uint8_t(c.Compression);
        params.TIFF_LZWEncoder = TIFFLZWCompress;
        params.JPEG_QUALITY = 100;
        if (c.JpegColorSpace >= 0) params.JPEG_COLORSPACE = uint8_t(c.JpegColorSpace);
        bool aborting = false;
        const std::string path = dir / "page.pdf";
        test::WriteFile(path, WritePDF(b, params, &aborting));
        ASSERT_FALSE(aborting);
        auto check = RunCommand("/usr/bin/qpdf --check " + ShellQuote(path) + " 2>&1");
        EXPECT_EQ(check.ExitCode, 0) << check.Output;
        const std::string got = PDFPixels(dir, path);
        if (c.JpegColorSpace < 0) EXPECT_TRUE(test::SamePixels(got, test::BitmapRGBA(b)));
        else EXPECT_LE(MaxDifference(got, test::BitmapRGBA(b)), c.JpegColorSpace == 3 ? kCMYKTolerance : 40);
    }
}

TEST_F(DocTools, PostScriptPagesRenderInGhostscriptAsTheImage) {
    if (!test::HaveProgram("/usr/bin/gs")) GTEST_SKIP() << "Ghostscript is needed";
    const PageCase cases[] = {
        {"bilevel RunLength", false, 0, -1},
        {"bilevel G4", false, 1, -1},
        {"bilevel G3", false, 2, -1},
        {"bilevel asked for DCT", false, 3, -1},
        {"colour RunLength", true, 0, -1},
        {"colour DCT", true, 3, 2},
        {"grey DCT", true, 3, 1},
        {"CMYK DCT", true, 3, 3},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRDBitmap b;
        FillPage(b, c.Colour, c.JpegColorSpace, 67, 23);
        TIOParamsVals params(nullptr);
        params.PS_PAPERWIDTH = 67;
        params.PS_PAPERHEIGHT = 23;
        params.PS_COMPRESSION = uint8_t(c.Compression);
        params.JPEG_QUALITY = 100;
        if (c.JpegColorSpace >= 0) params.JPEG_COLORSPACE = uint8_t(c.JpegColorSpace);
        bool aborting = false;
        const std::string path = dir / "page.ps";
        test::WriteFile(path, WritePS(b, params, &aborting));
        ASSERT_FALSE(aborting);
        auto r = RunCommand("/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -g67x23 -sOutputFile=" +
                            ShellQuote(dir / "page.ppm") + " " + ShellQuote(path) + " 2>&1");
        ASSERT_EQ(r.ExitCode, 0) << r.Output;
        EXPECT_EQ(r.Output, "");
        const std::string got = PPMPixels(dir / "page.ppm");
        if (c.JpegColorSpace < 0) EXPECT_TRUE(test::SamePixels(got, test::BitmapRGBA(b)));
        else EXPECT_LE(MaxDifference(got, test::BitmapRGBA(b)), c.JpegColorSpace == 3 ? kCMYKTolerance : 40);
    }
}

TEST(PDFWriter, DocumentLayoutFollowsThePages) {
    TRDBitmap b;
    test::FillPicture(b, 200, 100, 4);
    TIOParamsVals params(nullptr);
    params.PDF_PAPERWIDTH = 600;
    params.PDF_PAPERHEIGHT = 800;
    params.PDF_COMPRESSION = 0;
    params.PDF_TITLE = "A (title)";
    auto doc = RDOpenPDFStream();
    TRDProgressRecord progress;
    RDAddPageToPDFStream(doc.get(), &b, params, progress);
    TRDBitmap bw(30, 20, rd1g);
    params.PDF_COMPRESSION = 4;
    RDAddPageToPDFStream(doc.get(), &bw, params, progress);
    EXPECT_EQ(params.PDF_COMPRESSION, 3); // a bilevel page asked for DCT takes Group 3
    TMemoryStream m;
    RDClosePDFStream(doc, &m, params);
    EXPECT_EQ(doc, nullptr);
    const std::string pdf = test::BytesOf(m);
    EXPECT_NE(pdf.find("stream\nq\n600 0 0 300 0 500 cm\n/lm1 Do\nQ\nendstream"), std::string::npos);
    EXPECT_NE(pdf.find("/lm2 Do"), std::string::npos);
    EXPECT_NE(pdf.find("9 0 obj\n<< /Type /Pages"), std::string::npos);
    EXPECT_NE(pdf.find("10 0 obj\n<< /Title (A \\(title\\))\n/CreationDate (D:"), std::string::npos);
    EXPECT_EQ(pdf.find("/Author"), std::string::npos);
    EXPECT_NE(pdf.find("/Size 11\n/Root 1 0 R\n/Info 10 0 R"), std::string::npos);
    RDClosePDFStream(doc, &m, params); // a closed handle does nothing
    EXPECT_EQ(test::BytesOf(m), pdf);
}

TEST(PDFWriter, MissingLZWEncoderFallsBackToRunLength) {
    TRDBitmap b;
    test::FillPicture(b, 20, 10, 4);
    TIOParamsVals params(nullptr);
    params.PDF_COMPRESSION = 5;
    params.TIFF_LZWEncoder = nullptr;
    const TRDTIFFLZWEncoder saved = RDLZWTIFFEncoder;
    RDLZWTIFFEncoder = nullptr;
    const std::string pdf = WritePDF(b, params);
    RDLZWTIFFEncoder = saved;
    EXPECT_NE(pdf.find("/Filter [/RunLengthDecode ]"), std::string::npos);
    EXPECT_EQ(pdf.find("LZWDecode"), std::string::npos);
    params.TIFF_LZWEncoder = TIFFLZWCompress;
    EXPECT_NE(WritePDF(b, params).find("/Filter /LZWDecode"), std::string::npos);
}

TEST(DocWriters, ShortWritesAndEmptyImagesRaiseTheAbortingFlag) {
    TRDBitmap b;
    test::FillPicture(b, 40, 30, 4);
    TRDBitmap empty;
    TIOParamsVals params(nullptr);
    using Writer = void (*)(TStream*, TRDBitmap*, TIOParamsVals&, TRDProgressRecord&);
    for (Writer w : {Writer(RDWritePDFStream), Writer(RDWritePSStream)})
        for (int64_t room : {int64_t(0), int64_t(40), int64_t(1000)}) {
            SCOPED_TRACE(room);
            test::TShortStream s(room);
            bool aborting = false;
            TRDProgressRecord p;
            p.AbortFlag = &aborting;
            w(&s, &b, params, p);
            EXPECT_TRUE(aborting);
            TMemoryStream m;
            bool emptyAborting = false;
            p.AbortFlag = &emptyAborting;
            w(&m, &empty, params, p);
            EXPECT_TRUE(emptyAborting);
        }
}

TEST(PSWriter, PagesCountAndPlaceThemselves) {
    TRDBitmap b;
    test::FillPicture(b, 200, 100, 4);
    TIOParamsVals params(nullptr);
    params.PS_PAPERWIDTH = 600;
    params.PS_PAPERHEIGHT = 800;
    params.PS_COMPRESSION = 0;
    params.BITSPERSAMPLE = 16; // not what the page holds
    TMemoryStream m;
    auto doc = RDOpenPSStream(&m, params);
    TRDProgressRecord progress;
    for (int i = 0; i < 3; ++i) RDAddPageToPSStream(doc.get(), &m, &b, progress, params);
    EXPECT_TRUE(RDClosePSStream(doc, &m));
    const std::string ps = test::BytesOf(m);
    EXPECT_NE(ps.find("\r\n%%Pages: 3     \r\n%%BoundingBox: 0 0 599 799\r\n"), std::string::npos);
    for (const char* page : {"%%Page: 1 1\r\n", "%%Page: 2 2\r\n", "%%Page: 3 3\r\n"})
        EXPECT_NE(ps.find(page), std::string::npos) << page;
    EXPECT_NE(ps.find("0 800 translate\r\n600 -300 scale\r\n200 100 8\r\n[ 200 0 0 100 0 0 ]\r\n"), std::string::npos);
    EXPECT_EQ(ps.substr(ps.size() - 18), "%%Trailer\r\n%%EOF\r\n");
    // Each data count is the bytes between its comment line and %%EndData.
    const std::regex begin("%%BeginData: +([0-9]+) ASCII Bytes\r\n");
    int blocks = 0;
    for (auto it = std::sregex_iterator(ps.begin(), ps.end(), begin); it != std::sregex_iterator(); ++it, ++blocks) {
        const size_t from = size_t(it->position() + it->length());
        EXPECT_EQ(ps.find("%%EndData", from) - from, std::stoul((*it)[1]));
    }
    EXPECT_EQ(blocks, 3);
}

TEST(PSWriter, RunLengthPagesReportProgressRowByRow) {
    struct TCase {
        const char* Name;
        TRDPixelFormat Format;
    };
    for (const TCase& c : {TCase{"bilevel", rd1g}, TCase{"colour", rd24RGB}}) {
        SCOPED_TRACE(c.Name);
        TRDBitmap b;
        b.Allocate(9, 4, c.Format);
        TIOParamsVals params(nullptr);
        params.PS_COMPRESSION = 0;
        std::vector<int> steps;
        TRDProgressRecord progress;
        progress.ProgressProc = [&](TObject*, int Per) { steps.push_back(Per); };
        TMemoryStream m;
        RDWritePSStream(&m, &b, params, progress);
        EXPECT_EQ(steps, (std::vector<int>{25, 50, 75, 100}));
    }
}

TEST(PSWriter, GhostscriptRendersEveryPageOfADocument) {
    if (!test::HaveProgram("/usr/bin/gs")) GTEST_SKIP() << "Ghostscript is needed";
    test::TempDir dir;
    TIOParamsVals params(nullptr);
    params.PS_PAPERWIDTH = 20;
    params.PS_PAPERHEIGHT = 10;
    TMemoryStream m;
    auto doc = RDOpenPSStream(&m, params);
    TRDProgressRecord progress;
    TRDBitmap pages[3];
    for (int i = 0; i < 3; ++i) {
        test::FillPicture(pages[i], 20, 10, 5, uint32_t(i + 1));
        RDAddPageToPSStream(doc.get(), &m, &pages[i], progress, params);
    }
    RDClosePSStream(doc, &m);
    test::WriteFile(dir / "doc.ps", test::BytesOf(m));
    auto r = RunCommand("/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -g20x10 -sOutputFile=" +
                        ShellQuote(dir / "p%d.ppm") + " " + ShellQuote(dir / "doc.ps") + " 2>&1");
    ASSERT_EQ(r.ExitCode, 0) << r.Output;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(
            test::SamePixels(PPMPixels(dir / ("p" + std::to_string(i + 1) + ".ppm")), test::BitmapRGBA(pages[i])));
}

TEST(DocWriters, ComponentSavesByNameAlsoInAsynchronousMode) {
    RDInitialize();
    {
        test::TempDir dir;
        auto pattern = test::PatternBitmap(30, 20);
        for (bool async : {false, true})
            for (const char* name : {"a.ps", "b.pdf"}) {
                SCOPED_TRACE(std::string(name) + (async ? " async" : ""));
                const std::string path = dir / name;
                TRododUzIO io(nullptr);
                io.GetRDBitmap()->Assign(pattern.get());
                io.AsyncMode = async;
                io.SaveToFile(std::filesystem::path(path).wstring());
                io.WaitThreads(false);
                EXPECT_FALSE(io.Aborting);
                EXPECT_EQ(io.Params->FILETYPE, name[2] == 'p' && name[3] == 's' ? 17 : 18);
                const std::string bytes = test::ReadFile(path);
                EXPECT_EQ(bytes.substr(0, 4), name[2] == 'p' && name[3] == 's' ? "%!PS" : "%PDF");
            }
    }
    RDFinalize();
}

} // namespace
} // namespace tess
