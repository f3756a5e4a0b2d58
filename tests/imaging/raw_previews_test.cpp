// The embedded JPEG preview of CIFF files comes out exactly as stored, with the
// file's metadata and Canon records; anything else is left alone.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/raw/previews.h"
#include "imaging/raw/rawreader.h"
#include "tests/support/rawsynth.h"
#include "tests/support/testimages.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

using namespace tess;
using namespace tess::test;
using namespace tess::test::rawsynth;

namespace {

Bytes MakeJpeg(int Width, int Height) { return MakeJpegWithCjpeg(Width, Height, 90); }

class RawPreviews : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveProgram("cjpeg")) GTEST_SKIP() << "cjpeg is not installed";
        if (Big.empty()) {
            Big = MakeJpeg(160, 120);
            Small = MakeJpeg(32, 24);
            Flat = MakeJpeg(32, 16);
        }
    }
    static Bytes Big, Small, Flat;
};
Bytes RawPreviews::Big, RawPreviews::Small, RawPreviews::Flat;

Bytes MakeModel() {
    Bytes d;
    for (char c : std::string("Canon\0Canon EOS D60", 19)) d.push_back(uint8_t(c));
    d.push_back(0);
    return d;
}

Bytes Text(const std::string& S) {
    Bytes d(S.begin(), S.end());
    d.push_back(0);
    return d;
}

bool Extract(const Bytes& File, TIOParamsVals& P, Bytes& Jpeg) {
    TRDMemStream m(File.data(), int64_t(File.size()));
    return RDExtractRAWEmbeddedJpeg(&m, P, Jpeg);
}

} // namespace

TEST_F(RawPreviews, SmallestPreviewComesOutByteForByte) {
    for (bool big_endian : {false, true}) {
        SCOPED_TRACE(big_endian);
        Heap thumbs{{Record{0x2008, Small}}};
        Heap root{{Record{0x2007, Big}, Record{0x080A, MakeModel()}, Record{0x080B, Text("Firmware 1.0")},
                   Record{0x4805, Text("Shot 1") /*8 bytes in the record*/, true},
                   Record{0x1810, U32s(big_endian, {3072, 2048, 0})}, Record{0x102A, U16s(big_endian, {1, 2, 3, 4})},
                   Record{0x102D, U16s(big_endian, {7, 8, 9})}, Record{0x300B, {}, false, &thumbs}}};
        TIOParamsVals p{nullptr};
        Bytes jpeg;
        ASSERT_TRUE(Extract(CiffFile(big_endian, root), p, jpeg));
        EXPECT_EQ(jpeg, Small);
        EXPECT_EQ(p.EXIF_MAKE, "Canon");
        EXPECT_EQ(p.EXIF_MODEL, "Canon EOS D60");
        EXPECT_EQ(p.EXIF_SOFTWARE, "Firmware 1.0");
        EXPECT_EQ(p.EXIF_IMAGEDESCRIPTION, "Shot 1");
        EXPECT_EQ(p.EXIF_EXIFIMAGEWIDTH, 3072);
        EXPECT_EQ(p.EXIF_EXIFIMAGEHEIGHT, 2048);

        // The two Canon records as a directory: tag 4 with four values, tag 1 with
        // three; a record's length counts bytes, not values.
        const auto& entries = p.EXIF_MakerNote->Reader.Entries;
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].Tag, 4);
        EXPECT_EQ(entries[0].FieldType, 3);
        EXPECT_EQ(entries[0].Count, 4);
        EXPECT_EQ(entries[1].Tag, 1);
        EXPECT_EQ(entries[1].Count, 3);
        std::vector<int32_t> values;
        EXPECT_EQ(RDTIFFGetIntegerArray(p.EXIF_MakerNote->Reader, values, 4), 4);
        EXPECT_EQ(values, (std::vector<int32_t>{1, 2, 3, 4}));
        EXPECT_EQ(RDTIFFGetIntegerArray(p.EXIF_MakerNote->Reader, values, 1), 3);
        EXPECT_EQ(values, (std::vector<int32_t>{7, 8, 9}));
    }
}

TEST_F(RawPreviews, BothSidesMustBeSmaller) {
    // 32 x 16 comes after 32 x 24: equal widths, so the first stays.
    Heap root{{Record{0x2008, Small}, Record{0x2008, Flat}}};
    TIOParamsVals p{nullptr};
    Bytes jpeg;
    ASSERT_TRUE(Extract(CiffFile(false, root), p, jpeg));
    EXPECT_EQ(jpeg, Small);
}

TEST_F(RawPreviews, OnlyTheFirst256RecordsCount) {
    Heap root;
    root.records.push_back(Record{0x2007, Big});
    for (int i = 0; i < 255; ++i) root.records.push_back(Record{0x0000, Bytes(2, 0)});
    root.records.push_back(Record{0x2008, Small}); // record 257
    TIOParamsVals p{nullptr};
    Bytes jpeg;
    ASSERT_TRUE(Extract(CiffFile(false, root), p, jpeg));
    EXPECT_EQ(jpeg, Big);
}

TEST_F(RawPreviews, BrokenCandidatesAreNotTaken) {
    // A candidate that is not a JPEG image, and one whose length runs past the end
    // of the file: the real preview wins, never a cut or empty one.
    Bytes junk(64, 0x55);
    Heap root{{Record{0x2007, Big}, Record{0x2008, junk}, Record{0x2008, Small}}};
    Bytes file = CiffFile(false, root);
    // Record 3's length field: table at the end, 2 bytes of count, 10 per record.
    size_t table = file.size() - 4 - 2 - 3 * 10;
    size_t len_at = table + 2 + 2 * 10 + 2;
    file[len_at + 3] = 0x7F;
    TIOParamsVals p{nullptr};
    Bytes jpeg;
    ASSERT_TRUE(Extract(file, p, jpeg));
    EXPECT_EQ(jpeg, Big);
}

TEST_F(RawPreviews, OtherFilesAreLeftAlone) {
    // A TIFF starts with a byte-order mark too, but it is no CIFF heap.
    Bytes tiff = Tiff(false, [](Buffer& b) { return WriteIFD(b, {Long(256, 1), Long(257, 1)}); });
    tiff.resize(64);
    TIOParamsVals p{nullptr};
    p.EXIF_Thumbnail = std::make_unique<TRDBitmap>(4, 4, rd24RGB);
    p.EXIF_MakerNote->Data.Write("\1\0", 2);
    TRDMemStream m(tiff.data(), int64_t(tiff.size()));
    Bytes kept;
    EXPECT_FALSE(RDReadRAWEmbeddedJpeg(&m, p, &kept));
    EXPECT_EQ(p.EXIF_Thumbnail->GetWidth(), 4);
    EXPECT_EQ(p.EXIF_MakerNote->Data.GetSize(), 2);
    EXPECT_TRUE(kept.empty());
}

namespace {

int DecodeCalls = 0;
Bytes Decoded;
bool FakeDecoder(const uint8_t* Data, size_t Size, TRDBitmap& Bitmap) {
    ++DecodeCalls;
    Decoded.assign(Data, Data + Size);
    int w = 0, h = 0;
    return RDRawJpegSize(Data, Size, w, h) && Bitmap.Allocate(w, h, rd24RGB);
}

struct DecoderScope {
    explicit DecoderScope(TRawJpegDecoder D) { RDSetRawJpegDecoder(D); }
    ~DecoderScope() { RDSetRawJpegDecoder(nullptr); }
};

} // namespace

TEST_F(RawPreviews, ReaderReturnsThePreviewThroughTheDecoder) {
    Heap image{{Record{0x1031, U16s(false, {0, 3152, 2068, 0})}}};
    Heap root{{Record{0x080A, MakeModel()}, Record{0x2008, Small}, Record{0x300A, {}, false, &image}}};
    Bytes file = CiffFile(false, root);
    TRDMemStream m(file.data(), int64_t(file.size()));
    TRDBitmap bitmap;
    TIOParamsVals p{nullptr};
    p.SetRAW_GetExifThumbnail(true);
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;

    {
        DecoderScope scope(FakeDecoder);
        DecodeCalls = 0;
        RDReadRAWStream(&m, bitmap, p, false, progress);
        EXPECT_EQ(DecodeCalls, 1);
        EXPECT_EQ(Decoded, Small);
        EXPECT_FALSE(aborting);
        EXPECT_EQ(bitmap.GetWidth(), 32);
        EXPECT_EQ(bitmap.GetHeight(), 24);
        EXPECT_TRUE(p.RAW_GETEXIFTHUMBNAIL);
        EXPECT_EQ(p.RAW_CAMERA, "Canon EOS D60 ");
    }

    // Without a decoder the bytes are still there, and the full read goes on (and
    // stops: the sensor loaders are not in this decoder).
    TRDBitmap other;
    TIOParamsVals q{nullptr};
    q.SetRAW_GetExifThumbnail(true);
    RDReadRAWStream(&m, other, q, false, progress);
    Bytes kept;
    TIOParamsVals r{nullptr};
    EXPECT_TRUE(RDReadRAWEmbeddedJpeg(&m, r, &kept));
    EXPECT_EQ(kept, Small);
    EXPECT_TRUE(q.EXIF_Thumbnail && q.EXIF_Thumbnail->IsEmpty());
    EXPECT_TRUE(aborting);
    EXPECT_TRUE(other.IsEmpty());
}

TEST(RawJpegSize, FrameHeader) {
    // SOI, an APP0 segment, SOF0 with 24 rows and 32 columns.
    Bytes j = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 1, 2, 0xFF, 0xC0, 0, 11, 8, 0, 24, 0, 32, 1, 1, 0x11, 0};
    int w = 0, h = 0;
    ASSERT_TRUE(RDRawJpegSize(j.data(), j.size(), w, h));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 24);
    // Cut anywhere before the size: no size.
    for (size_t n = 0; n < 17; ++n) EXPECT_FALSE(RDRawJpegSize(j.data(), n, w, h)) << n;
    // A segment length running past the end.
    Bytes bad = {0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF, 0};
    EXPECT_FALSE(RDRawJpegSize(bad.data(), bad.size(), w, h));
}
