// The component's per-format entry points by name, its documents and the
// settings nothing reads.
#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/pcx.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/iocomponent/acquisition.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/iocomponent/rododuziosteps.h"
#include "imaging/library/startup.h"
#include "platform/sys/stream.h"
#include "tests/support/rastertools.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace tess {
namespace {

using TCall = std::function<void(TRododUzIO& IO, const std::wstring& File, TStream* Stream)>;

template <auto Method>
TCall ByFile() {
    return [](TRododUzIO& IO, const std::wstring& File, TStream*) { (IO.*Method)(File); };
}
template <auto Method>
TCall ByStream() {
    return [](TRododUzIO& IO, const std::wstring&, TStream* Stream) { (IO.*Method)(Stream); };
}

struct TNamedEntry {
    const char* Name;
    TCall Call;
    int32_t FileType;
    bool Save;
};

using IO = TRododUzIO;
const TNamedEntry kNamed[] = {
    {"LoadFromFileTIFF", ByFile<&IO::LoadFromFileTIFF>(), 1, false},
    {"LoadFromStreamTIFF", ByStream<&IO::LoadFromStreamTIFF>(), 1, false},
    {"SaveToFileTIFF", ByFile<&IO::SaveToFileTIFF>(), 1, true},
    {"SaveToStreamTIFF", ByStream<&IO::SaveToStreamTIFF>(), 1, true},
    {"LoadFromFileGIF", ByFile<&IO::LoadFromFileGIF>(), 2, false},
    {"LoadFromStreamGIF", ByStream<&IO::LoadFromStreamGIF>(), 2, false},
    {"SaveToFileGIF", ByFile<&IO::SaveToFileGIF>(), 2, true},
    {"SaveToStreamGIF", ByStream<&IO::SaveToStreamGIF>(), 2, true},
    {"LoadFromFileJPEG", ByFile<&IO::LoadFromFileJPEG>(), 3, false},
    {"LoadFromStreamJPEG", ByStream<&IO::LoadFromStreamJPEG>(), 3, false},
    {"SaveToFileJPEG", ByFile<&IO::SaveToFileJPEG>(), 3, true},
    {"SaveToStreamJPEG", ByStream<&IO::SaveToStreamJPEG>(), 3, true},
    {"LoadFromFilePCX", ByFile<&IO::LoadFromFilePCX>(), 4, false},
    {"LoadFromStreamPCX", ByStream<&IO::LoadFromStreamPCX>(), 4, false},
    {"SaveToFilePCX", ByFile<&IO::SaveToFilePCX>(), 4, true},
    {"SaveToStreamPCX", ByStream<&IO::SaveToStreamPCX>(), 4, true},
    {"LoadFromFileBMP", ByFile<&IO::LoadFromFileBMP>(), 5, false},
    {"LoadFromStreamBMP", ByStream<&IO::LoadFromStreamBMP>(), 5, false},
    {"SaveToFileBMP", ByFile<&IO::SaveToFileBMP>(), 5, true},
    {"SaveToStreamBMP", ByStream<&IO::SaveToStreamBMP>(), 5, true},
    {"LoadFromFileICO", ByFile<&IO::LoadFromFileICO>(), 6, false},
    {"LoadFromStreamICO", ByStream<&IO::LoadFromStreamICO>(), 6, false},
    {"SaveToFileICO", ByFile<&IO::SaveToFileICO>(), 6, true},
    {"SaveToStreamICO", ByStream<&IO::SaveToStreamICO>(), 6, true},
    {"LoadFromFileCUR", ByFile<&IO::LoadFromFileCUR>(), 7, false},
    {"LoadFromStreamCUR", ByStream<&IO::LoadFromStreamCUR>(), 7, false},
    {"LoadFromFilePNG", ByFile<&IO::LoadFromFilePNG>(), 8, false},
    {"LoadFromStreamPNG", ByStream<&IO::LoadFromStreamPNG>(), 8, false},
    {"SaveToFilePNG", ByFile<&IO::SaveToFilePNG>(), 8, true},
    {"SaveToStreamPNG", ByStream<&IO::SaveToStreamPNG>(), 8, true},
    {"LoadFromFileDICOM", ByFile<&IO::LoadFromFileDICOM>(), 28, false},
    {"LoadFromStreamDICOM", ByStream<&IO::LoadFromStreamDICOM>(), 28, false},
    {"LoadFromFileTGA", ByFile<&IO::LoadFromFileTGA>(), 11, false},
    {"LoadFromStreamTGA", ByStream<&IO::LoadFromStreamTGA>(), 11, false},
    {"SaveToFileTGA", ByFile<&IO::SaveToFileTGA>(), 11, true},
    {"SaveToStreamTGA", ByStream<&IO::SaveToStreamTGA>(), 11, true},
    {"LoadFromFilePXM", ByFile<&IO::LoadFromFilePXM>(), 12, false},
    {"LoadFromStreamPXM", ByStream<&IO::LoadFromStreamPXM>(), 12, false},
    {"SaveToFilePXM", ByFile<&IO::SaveToFilePXM>(), 12, true},
    {"SaveToStreamPXM", ByStream<&IO::SaveToStreamPXM>(), 12, true},
    {"LoadFromFileJP2", ByFile<&IO::LoadFromFileJP2>(), 13, false},
    {"LoadFromStreamJP2", ByStream<&IO::LoadFromStreamJP2>(), 13, false},
    {"SaveToFileJP2", ByFile<&IO::SaveToFileJP2>(), 13, true},
    {"SaveToStreamJP2", ByStream<&IO::SaveToStreamJP2>(), 13, true},
    {"LoadFromFileJ2K", ByFile<&IO::LoadFromFileJ2K>(), 14, false},
    {"LoadFromStreamJ2K", ByStream<&IO::LoadFromStreamJ2K>(), 14, false},
    {"SaveToFileJ2K", ByFile<&IO::SaveToFileJ2K>(), 14, true},
    {"SaveToStreamJ2K", ByStream<&IO::SaveToStreamJ2K>(), 14, true},
    {"LoadFromFileWBMP", ByFile<&IO::LoadFromFileWBMP>(), 16, false},
    {"LoadFromStreamWBMP", ByStream<&IO::LoadFromStreamWBMP>(), 16, false},
    {"SaveToFileWBMP", ByFile<&IO::SaveToFileWBMP>(), 16, true},
    {"SaveToStreamWBMP", ByStream<&IO::SaveToStreamWBMP>(), 16, true},
    {"SaveToFilePS", ByFile<&IO::SaveToFilePS>(), 17, true},
    {"SaveToStreamPS", ByStream<&IO::SaveToStreamPS>(), 17, true},
    {"SaveToFilePDF", ByFile<&IO::SaveToFilePDF>(), 18, true},
    {"SaveToStreamPDF", ByStream<&IO::SaveToStreamPDF>(), 18, true},
    {"LoadFromFileDCX", ByFile<&IO::LoadFromFileDCX>(), 19, false},
    {"LoadFromStreamDCX", ByStream<&IO::LoadFromStreamDCX>(), 19, false},
    {"SaveToFileDCX", ByFile<&IO::SaveToFileDCX>(), 19, true},
    {"SaveToStreamDCX", ByStream<&IO::SaveToStreamDCX>(), 19, true},
    {"LoadFromFileRAW", ByFile<&IO::LoadFromFileRAW>(), 20, false},
    {"LoadFromStreamRAW", ByStream<&IO::LoadFromStreamRAW>(), 20, false},
    {"LoadFromFileBMPRAW", ByFile<&IO::LoadFromFileBMPRAW>(), 21, false},
    {"LoadFromStreamBMPRAW", ByStream<&IO::LoadFromStreamBMPRAW>(), 21, false},
    {"LoadFromFilePSD", ByFile<&IO::LoadFromFilePSD>(), 24, false},
    {"LoadFromStreamPSD", ByStream<&IO::LoadFromStreamPSD>(), 24, false},
    {"SaveToFilePSD", ByFile<&IO::SaveToFilePSD>(), 24, true},
    {"SaveToStreamPSD", ByStream<&IO::SaveToStreamPSD>(), 24, true},
    {"LoadFromFileHDP", ByFile<&IO::LoadFromFileHDP>(), 29, false},
    {"LoadFromStreamHDP", ByStream<&IO::LoadFromStreamHDP>(), 29, false},
    {"SaveToFileHDP", ByFile<&IO::SaveToFileHDP>(), 29, true},
    {"SaveToStreamHDP", ByStream<&IO::SaveToStreamHDP>(), 29, true},
};

class NamedEntries : public ::testing::Test {
protected:
    void SetUp() override {
        RDInitialize();
        io.OnFinishWork = [this](TObject*) { ++finishes; };
    }
    void TearDown() override { RDFinalize(); }
    std::wstring Path(const std::string& Name) { return std::filesystem::path(dir / Name).wstring(); }

    test::TempDir dir;
    TRododUzIO io{nullptr};
    int finishes = 0;
};

// A save that makes no file says why: a name no writer takes (a layers or
// objects file, which the view writes, not the component; .pnm, which the
// writer names .ppm, .pgm or .pbm), a type nobody writes; and a save that
// works leaves no reason behind.
TEST_F(NamedEntries, ASaveThatMakesNoFileSaysWhy) {
    ASSERT_TRUE(io.GetRDBitmap()->Allocate(4, 4, rd24RGB));
    for (const char* name : {"a.lyr", "a.rdv", "a.all", "a.pnm", "a.xyz"}) {
        SCOPED_TRACE(name);
        io.SaveToFile(Path(name));
        EXPECT_TRUE(io.Aborting);
        EXPECT_EQ(io.GetLoadFailReason(), RDIONoWriterReason);
        EXPECT_FALSE(std::filesystem::exists(dir / name));
    }
    TMemoryStream stream;
    io.SaveToStream(&stream, 63);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(io.GetLoadFailReason(), RDIONoWriterTypeReason);
    io.SaveToFile(Path("a.ppm"));
    EXPECT_FALSE(io.Aborting) << io.GetLoadFailReason();
    EXPECT_EQ(io.GetLoadFailReason(), "");
    EXPECT_TRUE(std::filesystem::exists(dir / "a.ppm"));
}

TEST_F(NamedEntries, EachReachesItsFormatsEntry) {
    ASSERT_EQ(std::size(kNamed), 72u);
    // Every entry replaced by one that records what reached it; the real ones come back after.
    std::map<int32_t, TRDIOEntry> real;
    int32_t reached = 0;
    bool saved = false;
    for (const TNamedEntry& n : kNamed) {
        if (const TRDIOEntry* e = RDIOFindEntry(n.FileType)) real.emplace(n.FileType, *e);
        TRDIOEntry probe;
        probe.Read = [&, type = n.FileType](TStream*, TRDBitmap*, TIOParamsVals&, TRDProgressRecord&, bool) {
            reached = type;
            saved = false;
        };
        probe.Write = [&, type = n.FileType](TStream*, TRDBitmap*, TIOParamsVals&, TRDProgressRecord&) {
            reached = type;
            saved = true;
        };
        RDIORegisterEntry(n.FileType, probe);
    }
    test::WriteFile(dir / "in", "bytes");
    io.GetRDBitmap()->Allocate(2, 2, rd24RGB);
    for (const TNamedEntry& n : kNamed) {
        SCOPED_TRACE(n.Name);
        reached = 0;
        TMemoryStream stream;
        stream.WriteBuffer("bytes", 5);
        stream.SetPosition(0);
        n.Call(io, n.Save ? Path("out") : Path("in"), &stream);
        EXPECT_EQ(reached, n.FileType);
        EXPECT_EQ(saved, n.Save);
    }
    for (auto& [type, entry] : real) RDIORegisterEntry(type, entry);
}

TEST_F(NamedEntries, RoundTripsAndCountsThroughTheRealFormats) {
    TRDBitmap picture;
    test::FillPicture(picture, 9, 5, 6);
    struct TCase {
        const char* Name;
        std::function<void(const std::wstring&)> Save;
        std::function<int32_t(const std::wstring&)> Load;
    };
    const TCase cases[] = {
        {"TGA", [&](const std::wstring& f) { io.SaveToFileTGA(f); },
         [&](const std::wstring& f) { return (io.LoadFromFileTGA(f), 1); }},
        {"TIFF", [&](const std::wstring& f) { io.SaveToFileTIFF(f); },
         [&](const std::wstring& f) { return io.LoadFromFileTIFF(f); }},
        {"GIF", [&](const std::wstring& f) { io.SaveToFileGIF(f); },
         [&](const std::wstring& f) { return io.LoadFromFileGIF(f); }},
        {"PNG", [&](const std::wstring& f) { io.SaveToFilePNG(f); },
         [&](const std::wstring& f) { return (io.LoadFromFilePNG(f), 1); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        io.GetRDBitmap()->Assign(&picture);
        c.Save(Path("p"));
        ASSERT_FALSE(io.Aborting);
        io.GetRDBitmap()->FreeImage(true);
        finishes = 0;
        EXPECT_EQ(c.Load(Path("p")), 1);
        EXPECT_FALSE(io.Aborting);
        EXPECT_EQ(finishes, 1);
        EXPECT_EQ(io.Params->FILENAME, Path("p"));
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*io.GetRDBitmap()), test::BitmapRGBA(picture)));
    }

    // Streams: a TIFF page count and the stream form of the PNG entry.
    TMemoryStream stream;
    io.GetRDBitmap()->Assign(&picture);
    io.SaveToStreamTIFF(&stream);
    stream.SetPosition(0);
    EXPECT_EQ(io.LoadFromStreamTIFF(&stream), 1);
    EXPECT_TRUE(io.Params->FILENAME.empty());
    EXPECT_EQ(io.Params->FILETYPE, 1);

    // Headerless pixels with no name do nothing at all.
    finishes = 0;
    io.Aborting = false;
    io.LoadFromFileBMPRAW(L"");
    EXPECT_EQ(finishes, 0);
    EXPECT_FALSE(io.Aborting);

    // A URL nobody answers fails once.
    io.LoadFromURL(L"http://127.0.0.1:9/none.png");
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(finishes, 1);
}

// A DCX save into a stream that held something (junk, or a DCX of its own)
// leaves it holding the one-page container a fresh stream gets, and through the
// type-numbered save too.
TEST_F(NamedEntries, DCXStreamSaveHoldsOnlyTheNewPage) {
    TRDBitmap picture;
    test::FillPicture(picture, 9, 5, 6);
    io.GetRDBitmap()->Assign(&picture);
    auto bytes = [](TMemoryStream& S) {
        return std::string(static_cast<const char*>(S.GetMemory()), size_t(S.GetSize()));
    };
    TMemoryStream fresh;
    io.SaveToStreamDCX(&fresh);
    ASSERT_FALSE(io.Aborting);
    const std::string expected = bytes(fresh);
    ASSERT_GT(expected.size(), 12u);

    TMemoryStream twoPages;
    io.SaveToStreamDCX(&twoPages);
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    RDWriteDCXStream(&twoPages, io.GetRDBitmap(), *io.Params, progress);
    ASSERT_FALSE(aborting);
    twoPages.SetPosition(4);
    ASSERT_EQ(RDDCXReadTable(&twoPages).size(), 2u);

    const std::string junk(3000, '\x5A');
    const std::function<void(TStream*)> saves[] = {[&](TStream* S) { io.SaveToStreamDCX(S); },
                                                   [&](TStream* S) { io.SaveToStream(S, 19); }};
    for (const auto& save : saves) {
        for (const std::string& held : {junk, bytes(twoPages)}) {
            SCOPED_TRACE(held.size());
            TMemoryStream reused;
            reused.Write(held.data(), int64_t(held.size()));
            reused.SetPosition(int64_t(held.size()) / 2);
            finishes = 0;
            save(&reused);
            EXPECT_FALSE(io.Aborting);
            EXPECT_EQ(finishes, 1);
            EXPECT_EQ(bytes(reused), expected);
            EXPECT_EQ(reused.GetPosition(), reused.GetSize());
        }
    }
    // What it holds loads back as the one page.
    TMemoryStream again;
    again.Write(expected.data(), int64_t(expected.size()));
    again.SetPosition(0);
    io.LoadFromStreamDCX(&again);
    ASSERT_FALSE(io.Aborting);
    EXPECT_EQ(io.Params->IMAGECOUNT, 1);
    EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*io.GetRDBitmap()), test::BitmapRGBA(picture)));
}

TEST_F(NamedEntries, SettingsNothingReadsHaveTheirDefaults) {
    EXPECT_EQ(io.PrintFilter, rfFastLinear);
    EXPECT_TRUE(io.ResetPrinter);
    EXPECT_FALSE(io.ChangeBackground);
    EXPECT_EQ(io.OpenMediaFile, nullptr);
    EXPECT_EQ(io.PSDocument, nullptr);
    EXPECT_EQ(io.PDFDocument, nullptr);
    ASSERT_NE(io.PrintPreviewParams, nullptr);
    const TIOPrintPreviewParams& p = *io.PrintPreviewParams;
    for (double v : {p.MarginLeft, p.MarginTop, p.MarginRight, p.MarginBottom, p.Gamma}) EXPECT_EQ(v, 1.0);
    EXPECT_EQ(p.Position, 4);
    EXPECT_EQ(p.Size, 1);
    EXPECT_EQ(p.Width, -1.0);
    EXPECT_EQ(p.Height, -1.0);
    // Owned: the component frees what it holds.
    io.OpenMediaFile = std::make_unique<TRDDirectShow>();
}

TEST_F(NamedEntries, OpenDocumentsAreFinishedByTheirCloseAndByTheDestructor) {
    if (!test::HaveProgram("/usr/bin/qpdf")) GTEST_SKIP() << "qpdf is needed";
    TRDBitmap picture;
    test::FillPicture(picture, 8, 6, 4);
    auto open = [&](TRododUzIO& IO, int32_t Type, const std::string& Name) {
        auto doc =
            RDIOFindEntry(Type)->OpenDocument(std::make_unique<TRDWideFileStream>(Path(Name), kRDIOCreate), *IO.Params);
        TRDProgressRecord progress;
        progress.AbortFlag = &IO.Aborting;
        doc->AddPage(&picture, *IO.Params, progress);
        doc->AddPage(&picture, *IO.Params, progress);
        return doc;
    };
    auto text = [&](const std::string& Name) { return test::ReadFile(dir / Name); };
    auto pdfPages = [&](const std::string& Name) {
        auto r = test::RunCommand("/usr/bin/qpdf --show-npages " + test::ShellQuote(dir / Name) + " 2>&1");
        return r.Output;
    };

    io.PSDocument = open(io, 17, "a.ps");
    io.PDFDocument = open(io, 18, "a.pdf");
    EXPECT_EQ(text("a.ps").find("%%EOF"), std::string::npos);
    EXPECT_TRUE(text("a.pdf").empty()); // a PDF is written whole at its close
    io.ClosePSFile();
    io.ClosePDFFile();
    EXPECT_EQ(io.PSDocument, nullptr);
    EXPECT_NE(text("a.ps").find("%%Pages: 2"), std::string::npos);
    EXPECT_NE(text("a.ps").find("%%EOF"), std::string::npos);
    EXPECT_EQ(pdfPages("a.pdf"), "2\n");

    {
        TRododUzIO other(nullptr);
        other.PSDocument = open(other, 17, "b.ps");
        other.PDFDocument = open(other, 18, "b.pdf");
    }
    EXPECT_NE(text("b.ps").find("%%EOF"), std::string::npos);
    EXPECT_EQ(pdfPages("b.pdf"), "2\n");
}

} // namespace
} // namespace tess
