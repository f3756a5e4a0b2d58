#include "imaging/core/bitmap.h"
#include "imaging/core/iptc.h"
#include "imaging/core/markers.h"
#include "imaging/formats/exiftransfer.h"
#include "imaging/formats/jpeg.h"
#include "imaging/io/formatregistry.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/classlib/colors.h"
#include "platform/classlib/extctrls.h"
#include "platform/classlib/graphics.h"
#include "platform/sys/stream.h"
#include "tests/support/testimages.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace tess {
namespace {

class FormatsThroughComponent : public ::testing::Test {
protected:
    void SetUp() override { RDInitialize(); }
    void TearDown() override { RDFinalize(); }
    std::wstring Path(const std::string& Name) { return std::filesystem::path(dir / Name).wstring(); }

    // A W x H pattern saved as Name; the pattern back.
    std::unique_ptr<TRDBitmap> SavedPattern(const std::string& Name, int W, int H) {
        auto pattern = test::PatternBitmap(W, H);
        TRododUzIO out(nullptr);
        out.GetRDBitmap()->Assign(pattern.get());
        out.SaveToFile(Path(Name));
        EXPECT_FALSE(out.Aborting);
        return pattern;
    }

    // Mean difference of the samples of two rd24RGB images of one size.
    static double Difference(TRDBitmap& A, TRDBitmap& B) {
        double sum = 0;
        for (int y = 0; y < A.GetHeight(); ++y)
            for (int x = 0; x < A.GetWidth() * 3; ++x)
                sum += std::abs(int(A.GetScanline(y)[x]) - int(B.GetScanline(y)[x]));
        return sum / (double(A.GetHeight()) * A.GetWidth() * 3);
    }

    test::TempDir dir;
};

struct RoundTripCase {
    const char* Name;
    int32_t FileType;
    double Tolerance;
};
constexpr RoundTripCase kCases[] = {{"a.png", 8, 0},  {"a.jpg", 3, 8},  {"b.JPEG", 3, 8}, {"c.tif", 1, 0},
                                    {"d.gif", 2, 12}, {"e.bmp", 5, 0},  {"f.tga", 11, 0}, {"g.pcx", 4, 0},
                                    {"h.dcx", 19, 0}, {"i.jp2", 13, 0}, {"j.j2k", 14, 0}, {"k.wdp", 29, 4},
                                    {"m.jxr", 29, 4}, {"l.ppm", 12, 0}};

TEST_F(FormatsThroughComponent, RoundTripByFileNameAndStream) {
    auto pattern = test::PatternBitmap(61, 37);
    for (const RoundTripCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        {
            TRododUzIO out(nullptr);
            out.GetRDBitmap()->Assign(pattern.get());
            out.SaveToFile(Path(c.Name));
            EXPECT_FALSE(out.Aborting);
            EXPECT_EQ(out.Params->FILETYPE, c.FileType);
        }
        TRododUzIO in(nullptr);
        in.LoadFromFile(Path(c.Name));
        ASSERT_FALSE(in.Aborting);
        EXPECT_EQ(in.Params->FILETYPE, c.FileType);
        TRDBitmap* got = in.GetRDBitmap();
        ASSERT_EQ(got->GetWidth(), 61);
        ASSERT_EQ(got->GetHeight(), 37);
        ASSERT_EQ(got->GetPixelFormat(), rd24RGB);
        EXPECT_LE(Difference(*got, *pattern), c.Tolerance);

        // The same bytes from a stream, found by their content.
        TFileStream stream(std::filesystem::path(dir / c.Name).string(), fmOpenRead);
        TRododUzIO fromStream(nullptr);
        fromStream.LoadFromStream(&stream);
        ASSERT_FALSE(fromStream.Aborting);
        EXPECT_EQ(fromStream.Params->FILETYPE, c.FileType);
        EXPECT_EQ(Difference(*fromStream.GetRDBitmap(), *got), 0);
    }
}

// Offsets inside a file count from the file's own start: an image saved after
// other bytes of a stream is the file it would be alone (its creation time aside).
TEST_F(FormatsThroughComponent, AnImageSavedAfterOtherBytesIsTheSameFile) {
    auto pattern = test::PatternBitmap(23, 17);
    const std::string prefix(37, '\x5A');
    auto save = [&](int32_t Type, const std::string& Before) {
        TRododUzIO io(nullptr);
        io.GetRDBitmap()->Assign(pattern.get());
        io.Params->EXIF_ARTIST = "offsets"; // an EXIF block where the format carries one
        TMemoryStream mem;
        mem.WriteBuffer(Before.data(), int64_t(Before.size()));
        io.SaveToStream(&mem, Type);
        EXPECT_FALSE(io.Aborting);
        std::string b(static_cast<const char*>(mem.GetMemory()), size_t(mem.GetSize()));
        return std::regex_replace(b, std::regex("CreationDate[^\n)]*"), "CreationDate");
    };
    std::vector<int32_t> types;
    for (int32_t type = 0; type < 64; ++type) {
        const TRDIOEntry* entry = RDIOFindEntry(type);
        if (!entry || !entry->Write) continue;
        types.push_back(type);
        SCOPED_TRACE(type);
        const std::string alone = save(type, ""), after = save(type, prefix);
        ASSERT_FALSE(alone.empty());
        // A container that takes what the stream holds as its pages empties it first.
        if (entry->EmptyStreamBeforeSave) EXPECT_EQ(after, alone);
        else EXPECT_EQ(after, prefix + alone);
    }
    for (int32_t type : {1, 18, 29}) EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;
}

TEST_F(FormatsThroughComponent, RenamedFilesAreFoundByContent) {
    auto pattern = test::PatternBitmap(20, 10);
    TRododUzIO out(nullptr);
    out.GetRDBitmap()->Assign(pattern.get());
    out.SaveToFile(Path("p.png"));
    out.SaveToFile(Path("j.jpg"));
    std::filesystem::rename(dir / "p.png", dir / "p.jpg");
    std::filesystem::rename(dir / "j.jpg", dir / "j.dat");

    EXPECT_EQ(RDDetectFileFormat(Path("p.jpg"), false), 8);
    EXPECT_EQ(RDDetectFileFormat(Path("j.dat"), false), 3);
    for (const char* name : {"p.jpg", "j.dat"}) {
        SCOPED_TRACE(name);
        TRododUzIO in(nullptr);
        in.LoadFromFileAuto(Path(name));
        ASSERT_FALSE(in.Aborting);
        EXPECT_EQ(in.GetRDBitmap()->GetWidth(), 20);
        EXPECT_EQ(in.GetRDBitmap()->GetHeight(), 10);
    }
    // Garbage behind a JPEG name is not a success.
    test::WriteFile(dir / "bad.jpg", std::string(300, 'x'));
    TRododUzIO bad(nullptr);
    bad.LoadFromFile(Path("bad.jpg"));
    EXPECT_TRUE(bad.Aborting);
}

TEST_F(FormatsThroughComponent, ParametersOnlyReadGivesTheSize) {
    auto pattern = test::PatternBitmap(33, 21);
    TRododUzIO out(nullptr);
    out.GetRDBitmap()->Assign(pattern.get());
    out.SaveToFile(Path("s.png"));
    out.SaveToFile(Path("s.jpg"));
    for (const char* name : {"s.png", "s.jpg"}) {
        SCOPED_TRACE(name);
        TRododUzIO in(nullptr);
        in.ReadParamsFromFile(Path(name));
        EXPECT_EQ(in.Params->WIDTH, 33);
        EXPECT_EQ(in.Params->HEIGHT, 21);
        EXPECT_EQ(in.Params->FILETYPE, std::string(name) == "s.png" ? 8 : 3);
    }
}

TEST_F(FormatsThroughComponent, JpegSaveCarriesIptcXmpAndResolution) {
    auto pattern = test::PatternBitmap(16, 16);
    TRododUzIO out(nullptr);
    out.GetRDBitmap()->Assign(pattern.get());
    // A resolution resource the save is to refresh: "8BIM", 03 ED, an empty name,
    // the size 16 and the block.
    std::vector<uint8_t> resource = {'P', 'h', 'o', 't', 'o', 's',  'h',  'o', 'p', ' ', '3', '.', '0',
                                     0,   '8', 'B', 'I', 'M', 0x03, 0xED, 0,   0,   0,   0,   0,   16};
    resource.resize(resource.size() + 16, 0xAA);
    out.Params->JPEG_MarkerList->AddMarker(0xED, resource.data(), int(resource.size()));
    out.Params->IPTC_List->AddRecord(2, 120, "caption", 7);
    out.Params->XMP_INFO = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF/></x:xmpmeta>";
    out.Params->SetDpiX(200);
    out.Params->SetDpiY(150);
    out.SaveToFile(Path("m.jpg"));
    ASSERT_FALSE(out.Aborting);

    TRododUzIO in(nullptr);
    in.LoadFromFile(Path("m.jpg"));
    ASSERT_FALSE(in.Aborting);
    ASSERT_EQ(in.Params->IPTC_List->Count(), 1);
    const auto& record = in.Params->IPTC_List->GetRecord(0);
    EXPECT_EQ(std::string(record.Data.begin(), record.Data.end()), "caption");
    EXPECT_NE(in.Params->XMP_INFO.find("<rdf:RDF/>"), std::string::npos) << in.Params->XMP_INFO;
    EXPECT_EQ(in.Params->DPIX, 200);
    EXPECT_EQ(in.Params->DPIY, 150);

    // A file that carries the resource, loaded, given a new resolution and saved:
    // the resource follows.
    {
        TIOParamsVals params{nullptr};
        params.JPEG_MarkerList->AddMarker(0xED, resource.data(), int(resource.size()));
        TRDProgressRecord progress;
        TFileStream file(dir / "r.jpg", fmCreate);
        RDWriteJPEGStream(&file, pattern.get(), params, progress);
    }
    TRododUzIO keep(nullptr);
    keep.LoadFromFile(Path("r.jpg"));
    ASSERT_FALSE(keep.Aborting);
    keep.Params->SetDpiX(300);
    keep.Params->SetDpiY(72);
    keep.SaveToFile(Path("r.jpg"));
    TRododUzIO back(nullptr);
    back.LoadFromFile(Path("r.jpg"));
    TRDMarkerList& markers = *back.Params->JPEG_MarkerList;
    int index = markers.IndexOf(0xED);
    ASSERT_GE(index, 0);
    ASSERT_EQ(markers.MarkerLength(index), int(resource.size()));
    const uint8_t* block = markers.MarkerData(index) + 26;
    const uint8_t expected[16] = {0x01, 0x2C, 0, 0, 0, 1, 0, 1, 0, 0x48, 0, 0, 0, 1, 0, 1};
    EXPECT_EQ(std::vector<uint8_t>(block, block + 16), std::vector<uint8_t>(expected, expected + 16));
}

// The EXIF block comes from the TIFF writer's unit through a hook: it replaces the
// old EXIF marker, also on the stream save with its header, and without the hook
// the old marker stays.
TEST_F(FormatsThroughComponent, JpegSaveReplacesTheExifMarkerThroughTheHook) {
    auto pattern = test::PatternBitmap(8, 8);
    const std::vector<uint8_t> oldExif = {'E', 'x', 'i', 'f', 0, 0, 'o', 'l', 'd'};
    auto saveAndCount = [&](bool StreamForm) {
        TRododUzIO out(nullptr);
        out.GetRDBitmap()->Assign(pattern.get());
        out.StreamHeaders = StreamForm;
        out.Params->JPEG_MarkerList->AddMarker(0xE1, oldExif.data(), int(oldExif.size()));
        out.Params->EXIF_HASEXIF = true;
        TMemoryStream stream;
        out.SaveToStream(&stream, 3);
        EXPECT_FALSE(out.Aborting);
        TRDMarkerList& markers = *out.Params->JPEG_MarkerList;
        std::vector<std::string> exif;
        for (int i = 0; i < markers.Count(); ++i)
            if (markers.MarkerType(i) == 0xE1)
                exif.emplace_back(reinterpret_cast<const char*>(markers.MarkerData(i)) + 6,
                                  size_t(markers.MarkerLength(i) - 6));
        return exif;
    };
    auto* saved = RDSaveEXIFToStandardBufferHook;
    RDSaveEXIFToStandardBufferHook = nullptr;
    EXPECT_EQ(saveAndCount(false), std::vector<std::string>{"old"});
    RDSaveEXIFToStandardBufferHook = [](TIOParamsVals&, std::vector<uint8_t>& Buffer, bool WithHeader) {
        Buffer.assign({'E', 'x', 'i', 'f', 0, 0, 'n', 'e', 'w'});
        return WithHeader;
    };
    EXPECT_EQ(saveAndCount(false), std::vector<std::string>{"new"});
    EXPECT_EQ(saveAndCount(true), std::vector<std::string>{"new"});
    RDSaveEXIFToStandardBufferHook = saved;
}

// A JPEG saved with EXIF keeps its thumbnail as the EXIF block's second
// directory, where other readers find it.
TEST_F(FormatsThroughComponent, JpegSaveKeepsTheExifThumbnail) {
    if (!test::HaveProgram("exiftool") || !test::HaveProgram("djpeg"))
        GTEST_SKIP() << "exiftool (libimage-exiftool-perl) or djpeg missing";
    auto pattern = test::PatternBitmap(64, 48);
    auto thumbnail = test::PatternBitmap(40, 30);
    TRododUzIO out(nullptr);
    out.GetRDBitmap()->Assign(pattern.get());
    out.Params->EXIF_HASEXIF = true;
    out.Params->EXIF_MAKE = "Maker";
    out.Params->EXIF_Thumbnail = std::make_unique<TRDBitmap>();
    out.Params->EXIF_Thumbnail->Assign(thumbnail.get());
    out.SaveToFile(Path("t.jpg"));
    ASSERT_FALSE(out.Aborting);

    const auto info = test::RunCommand("exiftool -s -s -s -Make -IFD1:Compression -ThumbnailLength " +
                                       test::ShellQuote(dir / "t.jpg"));
    EXPECT_NE(info.Output.find("Maker"), std::string::npos) << info.Output;
    EXPECT_NE(info.Output.find("JPEG (old-style)"), std::string::npos) << info.Output;
    const auto extracted =
        test::RunCommand("exiftool -b -ThumbnailImage " + test::ShellQuote(dir / "t.jpg") + " > " +
                         test::ShellQuote(dir / "thumb.jpg") + " && djpeg -pnm " + test::ShellQuote(dir / "thumb.jpg"));
    ASSERT_EQ(extracted.ExitCode, 0);
    const test::Pnm decoded = test::ParsePnm(extracted.Output);
    ASSERT_EQ(decoded.Width, 40);
    ASSERT_EQ(decoded.Height, 30);
    double sum = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const TRGB c = thumbnail->GetPixel24(x, y);
            sum += std::abs(c.R - decoded.Sample(x, y, 0)) + std::abs(c.G - decoded.Sample(x, y, 1)) +
                   std::abs(c.B - decoded.Sample(x, y, 2));
        }
    EXPECT_LT(sum / (40 * 30 * 3), 8);

    // Our reader finds it again.
    TRododUzIO in(nullptr);
    in.LoadFromFile(Path("t.jpg"));
    ASSERT_FALSE(in.Aborting);
    ASSERT_TRUE(in.Params->EXIF_Thumbnail);
    ASSERT_EQ(in.Params->EXIF_Thumbnail->GetWidth(), 40);
    ASSERT_EQ(in.Params->EXIF_Thumbnail->GetHeight(), 30);
    EXPECT_LT(Difference(*in.Params->EXIF_Thumbnail, *thumbnail), 8);
}

// A thumbnail too large for the APP1 marker would cost the whole EXIF block: the
// block goes without it.
TEST_F(FormatsThroughComponent, ExifBlockTooLargeForItsMarkerLeavesTheThumbnailOut) {
    TIOParamsVals params(nullptr);
    params.EXIF_HASEXIF = true;
    params.EXIF_MAKE = "Maker";
    params.EXIF_Thumbnail = std::make_unique<TRDBitmap>(400, 300, rd24RGB);
    const auto noise = test::PatternBytes(400 * 300 * 3, 5);
    for (int y = 0; y < 300; ++y) std::memcpy(params.EXIF_Thumbnail->GetScanline(y), &noise[size_t(y) * 1200], 1200);
    std::vector<uint8_t> block;
    ASSERT_TRUE(RDSaveEXIFToStandardBuffer(params, block, true));
    EXPECT_LE(block.size(), size_t(RDMaxMarkerLength));
    TIOParamsVals back(nullptr);
    ASSERT_TRUE(RDLoadEXIFFromStandardBuffer(block.data(), int64_t(block.size()), back));
    EXPECT_EQ(back.EXIF_MAKE, "Maker");
    EXPECT_TRUE(!back.EXIF_Thumbnail || back.EXIF_Thumbnail->IsEmpty());

    // A small one fits and comes back.
    params.EXIF_Thumbnail = test::PatternBitmap(40, 30);
    ASSERT_TRUE(RDSaveEXIFToStandardBuffer(params, block, true));
    ASSERT_TRUE(RDLoadEXIFFromStandardBuffer(block.data(), int64_t(block.size()), back));
    ASSERT_TRUE(back.EXIF_Thumbnail);
    EXPECT_EQ(back.EXIF_Thumbnail->GetWidth(), 40);
}

// A page past the last one is a failed load: with no flag the caller would take
// the image it already had for the page it asked for.
TEST_F(FormatsThroughComponent, MissingTiffPageFailsTheLoad) {
    SavedPattern("one.tif", 12, 9);
    ASSERT_FALSE(HasFailure());
    TRododUzIO io(nullptr);
    io.Params->TIFF_IMAGEINDEX = 0;
    io.LoadFromFile(Path("one.tif"));
    ASSERT_FALSE(io.Aborting);
    io.Params->TIFF_IMAGEINDEX = 5;
    io.LoadFromFile(Path("one.tif"));
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(io.Params->IMAGECOUNT, 1); // the page count stays known
}

// An image control's bitmap is the storage of the component's own image: a load
// lands in it and marks it modified; freeing the control first leaves the
// component working on an image of its own.
TEST_F(FormatsThroughComponent, LoadsIntoAnAttachedImageControl) {
    auto pattern = SavedPattern("p.png", 12, 9);
    ASSERT_FALSE(HasFailure());
    auto* image = new TImage(nullptr);
    TRododUzIO io(nullptr);
    TRDBitmap outside;
    io.SetAttachedRDBitmap(&outside);
    io.SetAttachedTImage(image);
    EXPECT_TRUE(io.GetOwnsRDBitmap());
    ASSERT_EQ(io.GetAttachedBitmap(), image->GetPicture()->GetBitmap());
    int changes = 0;
    image->GetPicture()->GetBitmap()->OnChange = [&](TObject*) { ++changes; };
    io.LoadFromFile(Path("p.png"));
    ASSERT_FALSE(io.Aborting);
    TBitmap* bitmap = image->GetPicture()->GetBitmap();
    EXPECT_EQ(bitmap->GetWidth(), 12);
    EXPECT_EQ(bitmap->GetHeight(), 9);
    EXPECT_GT(changes, 0);
    EXPECT_EQ(Difference(*io.GetRDBitmap(), *pattern), 0);
    EXPECT_EQ(outside.GetWidth(), 0); // the outside image was left alone

    delete image;
    EXPECT_EQ(io.GetAttachedTImage(), nullptr);
    EXPECT_EQ(io.GetAttachedBitmap(), nullptr);
    io.LoadFromFile(Path("p.png"));
    ASSERT_FALSE(io.Aborting);
    EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 12);

    // Handing over an outside image ends the attachment.
    auto* second = new TImage(nullptr);
    io.SetAttachedTImage(second);
    io.SetAttachedRDBitmap(&outside);
    EXPECT_EQ(io.GetAttachedTImage(), nullptr);
    EXPECT_FALSE(io.GetOwnsRDBitmap());
    delete second;
    io.LoadFromFile(Path("p.png"));
    EXPECT_EQ(outside.GetWidth(), 12);
}

// The control's owner may draw on its bitmap directly, or give it new pixels
// of the same size: the next operation of the component works on what the
// bitmap holds then, not on rows it kept from before.
TEST_F(FormatsThroughComponent, WhatIsDrawnOnTheAttachedBitmapIsWhatIsSaved) {
    SavedPattern("p.png", 12, 9);
    ASSERT_FALSE(HasFailure());
    auto image = std::make_unique<TImage>(nullptr);
    TRododUzIO io(nullptr);
    io.SetAttachedTImage(image.get());
    io.LoadFromFile(Path("p.png"));
    ASSERT_FALSE(io.Aborting);
    TBitmap* bitmap = image->GetPicture()->GetBitmap();
    struct Case {
        const char* Name;
        int Width, Height;
        TColor Colour;
        bool Assigned; // new pixels from another bitmap, else drawn at a new size
    } cases[] = {{"drawn at a new size", 20, 15, clRed, false}, {"assigned at the same size", 20, 15, clBlue, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap other;
        TBitmap* target = c.Assigned ? &other : bitmap;
        target->SetPixelFormat(pf24bit);
        target->SetSize(c.Width, c.Height);
        target->GetCanvas()->GetBrush()->SetColor(c.Colour);
        target->GetCanvas()->FillRect(TRect(0, 0, c.Width, c.Height));
        if (c.Assigned) bitmap->Assign(&other);
        io.SaveToFile(Path("q.png"));
        ASSERT_FALSE(io.Aborting);
        TRododUzIO back(nullptr);
        back.LoadFromFile(Path("q.png"));
        ASSERT_FALSE(back.Aborting);
        ASSERT_EQ(back.GetRDBitmap()->GetWidth(), c.Width);
        ASSERT_EQ(back.GetRDBitmap()->GetHeight(), c.Height);
        const TRGB corner = back.GetRDBitmap()->GetPixelRGB(c.Width - 1, c.Height - 1);
        const TRGB want = c.Colour == clRed ? TRGB{0, 0, 255} : TRGB{255, 0, 0}; // stored B, G, R
        EXPECT_EQ((std::array{corner.R, corner.G, corner.B}), (std::array{want.R, want.G, want.B}));
    }
    io.SetAttachedTImage(nullptr);
}

// An image control shows no transparency: a load into it keeps none, so a
// later save carries none either; the component hands out the control's bitmap.
TEST_F(FormatsThroughComponent, AnAttachedImageControlKeepsNoTransparency) {
    auto pattern = test::PatternBitmap(8, 6);
    pattern->GetAlphaChannel()->Fill(0);
    pattern->GetAlphaChannel()->FullFlag = false;
    {
        TRododUzIO out(nullptr);
        out.GetRDBitmap()->Assign(pattern.get());
        out.SaveToFile(Path("clear.png"));
        ASSERT_FALSE(out.Aborting);
    }
    TImage image(nullptr);
    TRododUzIO io(nullptr);
    EXPECT_EQ(io.GetBitmap(), nullptr);
    io.SetAttachedTImage(&image);
    EXPECT_EQ(io.GetBitmap(), image.GetPicture()->GetBitmap());
    io.LoadFromFile(Path("clear.png"));
    ASSERT_FALSE(io.Aborting);
    EXPECT_FALSE(io.GetRDBitmap()->HasAlphaChannel());
    io.SaveToFile(Path("again.png"));
    ASSERT_FALSE(io.Aborting);
    TRododUzIO back(nullptr);
    back.LoadFromFile(Path("again.png"));
    ASSERT_FALSE(back.Aborting);
    EXPECT_FALSE(back.GetRDBitmap()->HasAlphaChannel() && !back.GetRDBitmap()->GetAlphaChannel()->FullFlag);
    io.SetAttachedTImage(nullptr);
}

} // namespace
} // namespace tess
