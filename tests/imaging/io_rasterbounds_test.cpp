// Hostile single pictures and metadata through the input/output component,
// from a file: each shape built at a count and at four times it, each load
// ending loaded or refused with its reason, no exception out of it, and the
// load's measured work (the meter's, read from an outer load scope) at most four
// times as much for four times the structures. The time and memory they take
// in a fresh process are measured by hand from the files the disabled test
// writes (bench/tools/loadimage).

#include "imaging/core/bitmap.h"
#include "imaging/core/iptc.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/streams.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "tests/support/meterjudgement.h"
#include "tests/support/rasterbombs.h"
#include "tests/support/rastertools.h"
#include "tests/support/testimages.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace tess {
namespace {

namespace bombs = test::rasterbombs;

struct TShape {
    const char* Name; // also the file's name: its extension picks the reader
    std::function<bombs::Bytes(size_t)> Make;
    size_t Count;
    const char* Refusal; // a part of the failure's reason; null when the picture loads
};

const TShape kShapes[] = {
    {"bmp-tiny-runs.bmp", bombs::BmpTinyRuns, 250000, "runs can fill"},
    {"bmp-padded-runs.bmp", bombs::BmpPaddedRuns, 500000, "runs can fill"},
    {"bmp-row-ends.bmp", bombs::BmpRowEnds, 100000, "runs can fill"},
    {"bmp-declared-huge.bmp", bombs::BmpDeclaredHuge, 500000, "rows can fill"},
    {"bmp-flat-runs.bmp", bombs::BmpFlatRuns, 2000, nullptr},
    {"tga-tiny-packets.tga", bombs::TgaTinyPackets, 250000, "larger than its data"},
    {"tga-zero-padding.tga", bombs::TgaZeroPadding, 500000, "larger than its data"},
    {"tga-declared-huge.tga", bombs::TgaDeclaredHuge, 500000, "larger than its data"},
    {"tga-map-past-the-end.tga", bombs::TgaMapPastTheEnd, 16000, nullptr},
    {"pnm-comments.pgm", bombs::PnmComments, 250000, nullptr},
    {"pnm-declared-huge.ppm", bombs::PnmDeclaredHuge, 4000000, "larger than its data"},
    {"pnm-spaces.ppm", bombs::PnmSpaces, 4000000, "larger than its data"},
    {"wbmp-declared-huge.wbmp", bombs::WbmpDeclaredHuge, 500000, "larger than its data"},
    {"j2k-comments.j2k", bombs::J2kComments, 50000, nullptr},
    {"jp2-boxes.jp2", bombs::Jp2Boxes, 100000, nullptr},
    {"tiff-iptc-datasets.tif", bombs::TiffIptcDatasets, 100000, nullptr},
    {"tiff-maker-note-repeats.tif", bombs::TiffMakerNoteRepeats, 250000, nullptr},
    {"tiff-text-counts.tif", bombs::TiffTextCounts, 8000, nullptr},
};

struct TOutcome {
    bool Loaded = false;
    std::string Reason;
    int64_t Work = 0;
};

TOutcome Load(const std::string& Path, const std::function<void(TIOParamsVals&)>& Look = {}) {
    // An outer scope keeps the load's meter open after the load, to read it.
    TRDLoadScope outer;
    TRododUzIO io(nullptr);
    EXPECT_NO_THROW(io.LoadFromFile(std::filesystem::path(Path).wstring()));
    if (Look) Look(*io.Params);
    return {!io.Aborting && !io.GetRDBitmap()->IsEmpty(), io.GetLoadFailReason(), RDLoadWorkDone()};
}

class RasterBounds : public ::testing::Test {
protected:
    void SetUp() override {
        RDInitialize();
        RDSetDataFloorBytes(test::kDataRuleFloor);
    }
    void TearDown() override { RDFinalize(); }
    test::TempDir FDir;
};

TEST_F(RasterBounds, EachShapeEndsLoadedOrRefusedAndFourTimesAsManyCostAtMostFourTimesAsMuch) {
    for (const TShape& s : kShapes) {
        SCOPED_TRACE(s.Name);
        TOutcome outcome[2];
        for (int k = 0; k < 2; ++k) {
            const bombs::Bytes file = s.Make(s.Count * (k ? 4 : 1));
            ASSERT_FALSE(file.empty());
            test::WriteFile(FDir / s.Name, file);
            outcome[k] = Load(FDir / s.Name);
            EXPECT_EQ(outcome[k].Loaded, s.Refusal == nullptr) << outcome[k].Reason;
            if (s.Refusal) {
                EXPECT_NE(outcome[k].Reason.find(s.Refusal), std::string::npos) << outcome[k].Reason;
            }
        }
        EXPECT_GT(outcome[0].Work, 0);
        EXPECT_LE(outcome[1].Work, 4 * outcome[0].Work);
    }
}

TEST_F(RasterBounds, MetadataKeepsWhatTheFileHolds) {
    // Every dataset of the IPTC block is kept; a maker note whose entries all
    // name one block copies it once; texts declared a megabyte long past the
    // file's end are empty, not a megabyte of zeros each.
    test::WriteFile(FDir / "iptc.tif", bombs::TiffIptcDatasets(1000));
    EXPECT_TRUE(Load(FDir / "iptc.tif", [](TIOParamsVals& P) {
                    ASSERT_TRUE(P.IPTC_List);
                    EXPECT_EQ(P.IPTC_List->Count(), 1000);
                }).Loaded);

    test::WriteFile(FDir / "note.tif", bombs::TiffMakerNoteRepeats(100000));
    EXPECT_TRUE(Load(FDir / "note.tif", [](TIOParamsVals& P) {
                    ASSERT_TRUE(P.EXIF_MakerNote);
                    const int64_t note = P.EXIF_MakerNote->Data.GetSize();
                    EXPECT_GE(note, 100000);
                    EXPECT_LT(note, 2 * 100000);
                }).Loaded);

    test::WriteFile(FDir / "texts.tif", bombs::TiffTextCounts(10));
    EXPECT_TRUE(Load(FDir / "texts.tif", [](TIOParamsVals& P) {
                    EXPECT_LT(P.TIFF_IMAGEDESCRIPTION.capacity(), 1000u);
                    EXPECT_TRUE(P.EXIF_XPTITLE.empty());
                }).Loaded);
}

// A picture in the middle of a stream: each reader reads it in reads of blocks,
// from the stream or through a buffered stream a container reads it with, and
// leaves the stream right after the picture's last byte, where a container's
// next record begins.
TEST_F(RasterBounds, EachReaderLeavesItsSourceRightAfterThePicture) {
    TRDBitmap picture;
    test::FillPicture(picture, 240, 160, 24);
    struct Case {
        const char* Name;
        int32_t FileType;
        std::function<void(TIOParamsVals&)> Set;
        int64_t DataEnd; // where the picture's data end in its file (the TGA writer's ID is its zero byte); 0: the
                         // file's end
    } cases[] = {
        {"BMP", 5, [](TIOParamsVals&) {}, 0},
        {"BMP RLE8", 5,
         [](TIOParamsVals& P) {
             P.BITSPERSAMPLE = 8, P.SAMPLESPERPIXEL = 1;
             P.BMP_COMPRESSION = 1;
         },
         0},
        {"TGA", 11, [](TIOParamsVals& P) { P.TGA_COMPRESSED = false; }, 18 + 1 + 240 * 160 * 3},
        {"PNM", 12, [](TIOParamsVals& P) { P.BITSPERSAMPLE = 8, P.SAMPLESPERPIXEL = 3; }, 0},
        {"WBMP", 16, [](TIOParamsVals&) {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const bombs::Bytes written = bombs::SavedThrough(picture, c.FileType, c.Set);
        ASSERT_FALSE(written.empty());
        const int64_t end = 7 + (c.DataEnd ? c.DataEnd : int64_t(written.size()));
        bombs::Bytes bytes(7, 0x11);
        bytes.insert(bytes.end(), written.begin(), written.end());
        bytes.resize(bytes.size() + 100000, 0x22);
        for (bool contained : {false, true}) {
            SCOPED_TRACE(contained ? "through a container's buffered stream" : "from the stream itself");
            test::CountingStream source(bytes.data(), int64_t(bytes.size()));
            TRDBufferedReadStream container(&source, false, 1 << 16);
            TStream* stream = contained ? static_cast<TStream*>(&container) : &source;
            stream->SetPosition(7);
            TRDBitmap back;
            TIOParamsVals params(nullptr);
            bool aborting = false;
            TRDProgressRecord progress;
            progress.AbortFlag = &aborting;
            RDIOFindEntry(c.FileType)->Read(stream, &back, params, progress, false);
            EXPECT_FALSE(aborting) << (progress.FailReason ? progress.FailReason : "");
            EXPECT_EQ(back.GetWidth(), 240);
            EXPECT_EQ(stream->GetPosition(), end);
            // Blocks, once: a container's buffered stream is read through, not ahead of again.
            EXPECT_LE(source.Reads, 2 + int64_t(bytes.size()) / 4096);
            EXPECT_LE(source.BytesRead, int64_t(bytes.size()) + (1 << 16));
        }
    }
}

// Writes every shape at its count and four times it into $TESS_SHAPES (or
// /tmp/raster-shapes), for timing each in a fresh process:
//   build/default/bench/tess_loadimage --meter FILE
TEST_F(RasterBounds, DISABLED_WriteShapes) {
    const char* env = std::getenv("TESS_SHAPES");
    const std::string dir = env ? env : "/tmp/raster-shapes";
    std::filesystem::create_directories(dir);
    for (const TShape& s : kShapes)
        for (int k : {1, 4})
            test::WriteFile(dir + "/x" + std::to_string(k) + "-" + s.Name, s.Make(s.Count * size_t(k)));
}

} // namespace
} // namespace tess
