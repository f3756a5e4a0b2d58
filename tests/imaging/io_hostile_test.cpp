// Hostile files through the input/output component: headers that declare huge
// images, the files fuzzing found, and a seeded mutation sweep over every
// detector and reader. Each load ends in the component's failure flag (or a real
// image): never an exception, a sanitizer report or gigabytes of pixels.

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/markers.h"
#include "imaging/core/streams.h"
#include "imaging/formats/avi.h"
#include "imaging/formats/jpeg.h"
#include "imaging/formats/png.h"
#include "imaging/formats/psd.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/vector/rododuzvect.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/exception.h"
#include "tests/platform/colour_testprofiles.h"
#include "tests/support/bytewriter.h"
#include "tests/support/layeredbombs.h"
#include "tests/support/meterjudgement.h"
#include "tests/support/rasterbombs.h"
#include "tests/support/rastertools.h"
#include "tests/support/rawsynth.h"
#include "tests/support/sizebombs.h"
#include "tests/support/testimages.h"
#include "tests/support/testsupport.h"
#include "tests/support/tiffbuilder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::bombs::CiffCarrying;
using test::rawsynth::Bytes;
namespace synth = test::rawsynth;

constexpr int32_t kJPEG = 3, kPNG = 8, kCameraRAW = 20;

// Length, type, data and the CRC over type and data.
void AppendChunk(test::ByteWriter& Png, const char* Type, const Bytes& Data) {
    Png.U32(uint32_t(Data.size()));
    const size_t typeAt = Png.Size();
    Png.Text(Type, false);
    Png.Put(Data);
    Png.U32(uint32_t(crc32(0, Png.Bytes.data() + typeAt, uInt(4 + Data.size()))));
}

// An 8-bit RGB header declaring Width x Height, then the deflated form of
// DataBytes zero bytes as the only image data.
Bytes PngDeclaring(uint32_t Width, uint32_t Height, size_t DataBytes = 64) {
    test::ByteWriter png(true);
    png.Put({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    test::ByteWriter header(true);
    header.U32(Width);
    header.U32(Height);
    header.Put({8, 2, 0, 0, 0});
    AppendChunk(png, "IHDR", header.Bytes);
    Bytes raw(DataBytes, 0);
    Bytes packed(compressBound(uLong(raw.size())));
    uLongf packedSize = uLongf(packed.size());
    compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9);
    packed.resize(packedSize);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", {});
    return png.Bytes;
}

Bytes BytesOfStream(TMemoryStream& Stream) {
    const auto* p = static_cast<const uint8_t*>(Stream.GetMemory());
    return Bytes(p, p + Stream.GetSize());
}

Bytes WriteJpeg(int Width, int Height, TIOParamsVals& Params) {
    auto image = test::PatternBitmap(Width, Height);
    TMemoryStream out;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    RDWriteJPEGStream(&out, image.get(), Params, progress);
    EXPECT_FALSE(aborting);
    return BytesOfStream(out);
}

Bytes WriteJpeg(int Width, int Height) {
    TIOParamsVals params{nullptr};
    return WriteJpeg(Width, Height, params);
}

Bytes PngOf(int Width, int Height, bool Interlaced) {
    auto image = test::PatternBitmap(Width, Height);
    TRDBitmap* alpha = image->GetAlphaChannel();
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) alpha->GetScanline(y)[x] = uint8_t(x * 20 + y);
    alpha->FullFlag = false;
    TIOParamsVals params{nullptr};
    params.PNG_INTERLACED = Interlaced;
    TMemoryStream out;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    RDWritePNGStream(&out, image.get(), params, progress, alpha);
    return BytesOfStream(out);
}

// A TIFF-structured camera file with an EXIF directory.
Bytes NikonTiff() {
    Bytes file = synth::Tiff(true, [](synth::Buffer& b) {
        size_t sub = synth::WriteIFD(
            b, {synth::Long(256, 3034), synth::Long(257, 2024), synth::Short(259, 34713), synth::Long(273, 1500)});
        size_t exif = synth::WriteIFD(b, {synth::Long(40962, 3008), synth::Long(40963, 2000)});
        return synth::WriteIFD(b, {synth::Ascii(271, "NIKON CORPORATION"), synth::Ascii(272, "NIKON D70"),
                                   synth::Long(330, uint32_t(sub)), synth::Long(34665, uint32_t(exif))});
    });
    file.resize(1600);
    return file;
}

// A JPEG carrying an EXIF block (resolution, orientation, a JPEG thumbnail) and
// an ICC profile in two chunks.
Bytes JpegWithMetadata() {
    Bytes thumb = WriteJpeg(8, 8);
    Bytes tiff = synth::Tiff(false, [&](synth::Buffer& b) {
        b.Align2();
        size_t thumbAt = b.Size();
        b.Put(thumb);
        size_t ifd1 =
            synth::WriteIFD(b, {synth::Long(0x0201, uint32_t(thumbAt)), synth::Long(0x0202, uint32_t(thumb.size()))});
        synth::Entry resolution{0x011A, 5, 1, 0, synth::U32s(false, {72, 1})};
        return synth::WriteIFD(b, {synth::Short(0x0112, 6), resolution}, uint32_t(ifd1));
    });
    Bytes exif = {'E', 'x', 'i', 'f', 0, 0};
    exif.insert(exif.end(), tiff.begin(), tiff.end());
    const auto profile = test::SRGBProfileV2("Hostile test profile", "None");
    TIOParamsVals params{nullptr};
    params.JPEG_MarkerList->AddMarker(0xE1, exif.data(), int(exif.size()));
    const size_t half = profile.size() / 2;
    for (int sequence = 1; sequence <= 2; ++sequence) {
        Bytes chunk = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, uint8_t(sequence), 2};
        auto from = profile.begin() + (sequence == 1 ? 0 : long(half));
        chunk.insert(chunk.end(), from, sequence == 1 ? from + long(half) : profile.end());
        params.JPEG_MarkerList->AddMarker(0xE2, chunk.data(), int(chunk.size()));
    }
    return WriteJpeg(16, 12, params);
}

// Every whole chunk's CRC made right again, so that a mutant reaches the PNG
// reader's own checks rather than stopping at the first CRC.
void FixChunkCrcs(Bytes& Png) {
    size_t at = 8;
    while (at + 12 <= Png.size()) {
        const uint32_t length = uint32_t(Png[at]) << 24 | Png[at + 1] << 16 | Png[at + 2] << 8 | Png[at + 3];
        if (length > Png.size() - at - 12) return;
        const uint32_t crc = uint32_t(crc32(0, Png.data() + at + 4, uInt(4 + length)));
        for (int i = 0; i < 4; ++i) Png[at + 8 + length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

// JPEG 2000 bombs of the decoder's records rather than its samples, each a
// few hundred bytes (kept in tests/data/hostile too).
namespace j2kbombs {

namespace bombs = test::bombs;

bombs::J2KShape Flat(uint32_t Side, uint16_t Components, size_t ZeroBytes) {
    bombs::J2KShape s;
    s.Width = s.Height = Side, s.Components = Components, s.TileData = Bytes(ZeroBytes, 0);
    return s;
}

Bytes TinyPrecincts() {
    bombs::J2KShape s = Flat(4000, 1, 64);
    s.PrecinctExponent = 1, s.BlockExponent = 2;
    return bombs::J2KCodestreamOf(s);
}

Bytes ThousandLayers() {
    bombs::J2KShape s = Flat(4000, 1, 64);
    s.PrecinctExponent = 3, s.Layers = 1000;
    return bombs::J2KCodestreamOf(s);
}

Bytes PaletteColumns() { return bombs::J2KInJP2(bombs::J2KCodestreamOf(Flat(4000, 1, 64)), 255); }

// A 2800 x 2800 picture, under the data floor by its samples, whose precincts
// of 2 x 2 stand where only the decoder reads them.
enum class HiddenIn { MainHeader, TilePartHeader, TilePartAfterJunk };
const Bytes kTinyPrecinctStyle = bombs::J2KCodSegment(5, 1, 2);

bombs::J2KShape TwoTilesSecondStyled() {
    bombs::J2KShape s = Flat(2800, 1, 64);
    s.TileHeight = 1400, s.EveryTile = true, s.ExtraTile = 1, s.TileHeaderExtra = kTinyPrecinctStyle;
    return s;
}

Bytes HiddenCodingStyle(HiddenIn Where) {
    bombs::J2KShape s = Flat(2800, 1, 64);
    const Bytes unknown = bombs::J2KSegment(0xFF30, kTinyPrecinctStyle);
    if (Where == HiddenIn::MainHeader) s.MainHeaderExtra = unknown;
    if (Where == HiddenIn::TilePartHeader) s.TileHeaderExtra = unknown;
    if (Where == HiddenIn::TilePartAfterJunk) {
        s = TwoTilesSecondStyled();
        s.BetweenTileParts = {0xFF, 0x30, 0, 4, 1, 2};
    }
    return bombs::J2KCodestreamOf(s);
}

// Five levels in the main header, one with precincts of 2 x 2 in the tile's.
Bytes OneLevelTileStyle() {
    bombs::J2KShape s = Flat(2800, 1, 64);
    s.TileHeaderExtra = bombs::J2KCodSegment(1, 1, 6);
    return bombs::J2KCodestreamOf(s);
}

// A 16 x 12 picture whose only tile-part says it holds 3.3 GB.
Bytes DeclaredTilePart() {
    bombs::J2KShape s = Flat(16, 1, 64);
    s.Height = 12, s.FirstLength = 0xC400003F;
    return bombs::J2KCodestreamOf(s);
}

// The box ends where the second tile-part begins.
Bytes PastTheCodestreamBox() {
    const Bytes code = bombs::J2KCodestreamOf(TwoTilesSecondStyled());
    const auto style = std::search(code.begin(), code.end(), kTinyPrecinctStyle.begin(), kTinyPrecinctStyle.end());
    return bombs::J2KInJP2(code, 0, size_t(style - code.begin()) - 12);
}

} // namespace j2kbombs

class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override {
        RDInitialize();
        RDSetDataFloorBytes(test::kDataRuleFloor);
    }
    void TearDown() override { RDFinalize(); }
};

TEST_F(HostileFiles, SizeBombsFailFastWithoutTheirPixels) {
    // A few hundred bytes each, declaring 60000 x 60000 pixels (10 GB of rows).
    const Bytes bombJpeg = test::bombs::Jpeg(60000, 60000);
    struct Case {
        const char* Name;
        Bytes File;
        int32_t FileType; // 0: found by content
        bool Thumbnail;   // the camera reader's preview pass first
    } cases[] = {
        {"PNG", PngDeclaring(60000, 60000), 0, false},
        {"JPEG", bombJpeg, 0, false},
        {"camera file, preview pass", CiffCarrying(bombJpeg), kCameraRAW, true},
        {"camera file, metadata", CiffCarrying(bombJpeg), kCameraRAW, false},
    };
    EXPECT_LT(bombJpeg.size(), 1000u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRododUzIO io(nullptr);
        io.Params->RAW_GETEXIFTHUMBNAIL = c.Thumbnail;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NO_THROW(io.LoadFromBuffer(c.File.data(), int32_t(c.File.size()), c.FileType));
        EXPECT_TRUE(io.Aborting);
        EXPECT_TRUE(io.GetRDBitmap()->IsEmpty());
        EXPECT_TRUE(!io.Params->EXIF_Thumbnail || io.Params->EXIF_Thumbnail->IsEmpty());
        TRDMemStream stream(c.File.data(), int64_t(c.File.size()));
        EXPECT_NO_THROW(io.ReadParamsFromStreamFormat(&stream, c.FileType));
        EXPECT_TRUE(!io.Params->EXIF_Thumbnail || io.Params->EXIF_Thumbnail->IsEmpty());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}

// An 8 x 8 grey image, or a camera file's first directory (a colour filter
// array of a maker no rule knows, no data), followed by a chain of small
// directories: 200,000 in all (3.6 MB), the same looping back to the first, and
// a million. Opened by type (the camera reader with its preview pass, as a
// camera extension picks it, and the TIFF reader), by content and for its
// parameters, each ends loaded or cleanly failed after reading its bytes a few
// times over in reads of blocks, not a few bytes per directory.
TEST_F(HostileFiles, LongDirectoryChainsOpenInReadsOfTheirBytes) {
    constexpr int32_t kTIFF = 1;
    struct Chain {
        const char* Name;
        size_t Directories;
        bool Loop;
    } chains[] = {{"200,000 directories", 200000, false},
                  {"looping back", 200000, true},
                  {"a million directories", 1000000, false}};
    for (bool camera : {false, true}) {
        for (const Chain& c : chains) {
            SCOPED_TRACE(std::string(camera ? "camera file, " : "image, ") + c.Name);
            test::TiffBuilder b(false);
            auto& first = b.AddIFD();
            first.Short(256, {camera ? uint16_t(160) : uint16_t(8)}).Short(257, {camera ? uint16_t(120) : uint16_t(8)});
            if (camera) {
                first.Ascii(271, "Acme").Ascii(272, "Chain").Short(258, {16}).Short(262, {32803});
            } else {
                first.Short(258, {8}).Short(262, {1}).Long(273, {0}).Long(279, {64}).Undefined(65000, Bytes(64, 0x80));
            }
            Bytes file = test::WithLongChain(b, c.Directories - 1, test::ChainLayout::Forward, c.Loop);
            if (!camera) b.SetValue(file, 0, 273, uint32_t(b.ValuePosition(0, 65000)));
            const int64_t size = int64_t(file.size());

            auto open = [&](const char* How, const std::function<void(TRododUzIO&, TStream*)>& Step) {
                SCOPED_TRACE(How);
                test::CountingStream stream(file.data(), size);
                TRododUzIO io(nullptr);
                io.Params->RAW_GETEXIFTHUMBNAIL = true;
                EXPECT_NO_THROW(Step(io, &stream));
                EXPECT_LE(stream.BytesRead, 4 * size);
                EXPECT_LE(stream.Reads, size / 256);
                return std::make_pair(io.Aborting, io.Params->IMAGECOUNT);
            };
            const auto asTIFF =
                open("TIFF reader", [](TRododUzIO& io, TStream* s) { io.LoadFromStreamFormat(s, kTIFF); });
            if (!camera) {
                EXPECT_FALSE(asTIFF.first);
                EXPECT_EQ(asTIFF.second, int32_t(c.Directories));
            }
            const auto asCamera =
                open("camera reader", [](TRododUzIO& io, TStream* s) { io.LoadFromStreamFormat(s, kCameraRAW); });
            EXPECT_TRUE(asCamera.first);
            const auto byContent = open("by content", [](TRododUzIO& io, TStream* s) { io.LoadFromStream(s); });
            EXPECT_EQ(byContent.first, camera);
            open("parameters", [](TRododUzIO& io, TStream* s) { io.ReadParamsFromStream(s); });
        }
    }
}

TEST_F(HostileFiles, EveryReaderKeepsToThePixelLimit) {
    // The default lets the largest camera images through and stops the bombs.
    EXPECT_TRUE(RDImageSizeAllowed(23296, 17472)); // a 400-megapixel composite
    EXPECT_FALSE(RDImageSizeAllowed(60000, 60000));
    EXPECT_FALSE(RDImageSizeAllowed(0xFFFFFFFFll, 0xFFFFFFFFll));

    // Real 40 x 30 images: refused below 1200 pixels, read at 1200.
    const Bytes jpeg = WriteJpeg(40, 30);
    const Bytes png = PngOf(40, 30, true);
    const Bytes camera = CiffCarrying(jpeg);
    for (int64_t limit : {1199, 1200}) {
        SCOPED_TRACE(limit);
        RDSetMaxImagePixels(limit);
        const bool allowed = limit == 1200;
        for (const Bytes* file : {&jpeg, &png}) {
            TRododUzIO io(nullptr);
            io.LoadFromBuffer(file->data(), int32_t(file->size()), 0);
            EXPECT_EQ(io.Aborting, !allowed);
            EXPECT_EQ(io.GetRDBitmap()->GetWidth(), allowed ? 40 : 0);
        }
        TRododUzIO io(nullptr);
        TRDMemStream stream(camera.data(), int64_t(camera.size()));
        io.ReadParamsFromStreamFormat(&stream, kCameraRAW);
        ASSERT_TRUE(io.Params->EXIF_Thumbnail);
        EXPECT_EQ(io.Params->EXIF_Thumbnail->GetWidth(), allowed ? 40 : 0);
    }
    RDSetMaxImagePixels(0); // no limit at all
    EXPECT_TRUE(RDImageSizeAllowed(60000, 60000));
}

TEST_F(HostileFiles, AFailedAllocationIsAFailedLoad) {
    // No limit, and no storage that can take 10 GB: no temporary folder, no
    // fragments, no fall-back, and no single heap block that large.
    RDSetMaxImagePixels(0);
    RDTempFolderSetting = "/nonexistent/tessarine";
    RDFragmentsSetting = false;
    RDFileFallbackSetting = false;
    const Bytes bomb = test::bombs::Jpeg(60000, 60000);
    TRododUzIO io(nullptr);
    EXPECT_NO_THROW(io.LoadFromBuffer(bomb.data(), int32_t(bomb.size()), 0));
    EXPECT_TRUE(io.Aborting);
    EXPECT_TRUE(io.GetRDBitmap()->IsEmpty());
}

TEST_F(HostileFiles, PngDataMustHoldTheDeclaredRows) {
    // 15000 x 15000 is within the pixel limit, but 60 bytes cannot inflate to
    // 675 MB of rows; 100 x 100 rows of zeros can come from them.
    struct Case {
        uint32_t Side;
        size_t DataBytes;
        const char* Reason;
    } cases[] = {{15000, 64, "too little data for the image size"}, {100, 100 * 301, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Side);
        const Bytes file = PngDeclaring(c.Side, c.Side, c.DataBytes);
        TRDMemStream stream(file.data(), int64_t(file.size()));
        TRDBitmap bitmap;
        TIOParamsVals params{nullptr};
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        RDReadPNGStream(&stream, &bitmap, params, progress, false);
        EXPECT_EQ(aborting, c.Reason != nullptr);
        EXPECT_STREQ(progress.FailReason, c.Reason);
        EXPECT_EQ(bitmap.GetWidth(), c.Reason ? 0 : int(c.Side));
    }
}

TEST_F(HostileFiles, SizeBombsAreRefusedBeforeTheirPixels) {
    // 8000 x 8000 is well within the pixel limit; a few bytes cannot fill it.
    // The reader refuses before it allocates: the bitmap stays empty.
    for (const test::bombs::Bomb& b : test::bombs::AllBombs(8000)) {
        SCOPED_TRACE(b.Name);
        ASSERT_FALSE(b.File.empty());
        EXPECT_LT(b.File.size(), 1500u);
        if (b.FileType == kCameraRAW) {
            TRododUzIO io(nullptr);
            io.Params->RAW_GETEXIFTHUMBNAIL = true;
            io.LoadFromBuffer(b.File.data(), int32_t(b.File.size()), b.FileType);
            EXPECT_TRUE(io.Aborting);
            EXPECT_TRUE(io.GetRDBitmap()->IsEmpty());
            continue;
        }
        const TRDIOEntry* entry = RDIOFindEntry(b.FileType);
        ASSERT_TRUE(entry && entry->Read);
        TRDMemStream stream(b.File.data(), int64_t(b.File.size()));
        TRDBitmap bitmap;
        TIOParamsVals params{nullptr};
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        entry->Read(&stream, &bitmap, params, progress, false);
        EXPECT_TRUE(aborting);
        ASSERT_NE(progress.FailReason, nullptr);
        EXPECT_TRUE(std::string(progress.FailReason).find("fill") != std::string::npos ||
                    std::string(progress.FailReason).find("cut short") != std::string::npos)
            << progress.FailReason;
        EXPECT_TRUE(bitmap.IsEmpty());
    }
}

TEST_F(HostileFiles, DataRuleLetsWhatTheDataCanFillThrough) {
    // A plain 2400 x 1800 picture packs into very few bytes in every coding:
    // the bound must be one that real data never passes, even where the floor
    // under which every picture passes is taken away.
    test::bombs::DataFloorScope noFloor(0);
    TRDBitmap plain(2400, 1800, rd24RGB);
    plain.Fill(0);
    for (int y = 0; y < plain.GetHeight(); ++y) plain.GetScanline(y)[3 * (y % 2400)] = 200;
    struct Case {
        const char* Name;
        int32_t FileType;
        std::function<void(TIOParamsVals&)> Set;
    } cases[] = {
        {"TIFF, LZW", 1, [](TIOParamsVals& P) { P.TIFF_COMPRESSION = 5; }},
        {"TIFF, PackBits", 1, [](TIOParamsVals& P) { P.TIFF_COMPRESSION = 8; }},
        {"TIFF, deflate", 1, [](TIOParamsVals& P) { P.TIFF_COMPRESSION = 9; }},
        {"JPEG", kJPEG, [](TIOParamsVals&) {}},
        {"JPEG, progressive", kJPEG, [](TIOParamsVals& P) { P.JPEG_PROGRESSIVE = true; }},
        {"BMP RLE8", 5,
         [](TIOParamsVals& P) {
             P.BITSPERSAMPLE = 8, P.SAMPLESPERPIXEL = 1;
             P.BMP_COMPRESSION = 1;
         }},
        {"PSD", 24, [](TIOParamsVals&) {}},
        {"JPEG 2000, lossless", 13, [](TIOParamsVals& P) { P.J2000_RATE = 0; }},
        {"JPEG 2000 codestream, rate 1/200", 14, [](TIOParamsVals& P) { P.J2000_RATE = 0.005; }},
        {"HD Photo", 29, [](TIOParamsVals&) {}},
        {"HD Photo, lossless", 29, [](TIOParamsVals& P) { P.HDP_LOSSLESS = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes saved = test::rasterbombs::SavedThrough(plain, c.FileType, c.Set);
        ASSERT_FALSE(saved.empty());
        TRDMemStream file(saved.data(), int64_t(saved.size()));
        TRododUzIO in(nullptr);
        in.LoadFromStreamFormat(&file, c.FileType);
        EXPECT_FALSE(in.Aborting) << saved.size() << " bytes";
        EXPECT_EQ(in.GetRDBitmap()->GetWidth(), 2400);
    }

    // An uncompressed TIFF whose strip holds part of its rows loads, the rest
    // cleared, while its data could fill half of the image; below that it is
    // refused.
    const int64_t rows = 2400 * 3 * 1800;
    for (int64_t kept : {rows, rows / 2, rows / 3, rows / 9}) {
        SCOPED_TRACE(kept);
        const Bytes file = test::bombs::Tiff(2400, 1800, 8, 1, Bytes(size_t(kept), 0x40));
        TRododUzIO in(nullptr);
        in.LoadFromBuffer(file.data(), int32_t(file.size()), 1);
        EXPECT_EQ(in.Aborting, kept < rows / 2);
        if (!in.Aborting) {
            EXPECT_EQ(in.GetRDBitmap()->GetPixelRGB(0, 0).G, 0x40);
            EXPECT_EQ(in.GetRDBitmap()->GetPixelRGB(2399, 1799).G, kept < rows ? 0 : 0x40);
        }
    }
}

TEST_F(HostileFiles, ACodingIsPaidAtTheMostOneOfItsBytesGives) {
    // 2400 x 1800 RGB (12.96 MB of samples) from 2000 bytes, without the floor:
    // more than LZW codes from them (a 12-bit code for 4096 bytes at most), than
    // JPEG blocks of a bit each give (64 samples of each component a block),
    // and anything at all for a coding no decoder here reads. Each is refused
    // before its pixels; the bytes half the picture needs load.
    test::bombs::DataFloorScope noFloor(0);
    struct Case {
        const char* Name;
        uint16_t Compression;
        size_t Bytes;
        bool Loads;
    } cases[] = {
        {"LZW", 5, 2000, false},
        {"JPEG", 7, 2000, false},
        {"a coding no decoder reads", 12345, 2000, false},
        {"uncompressed, half the rows", 1, 2400 * 3 * 900, true},
        {"uncompressed, less", 1, 2400 * 3 * 800, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes file = test::bombs::Tiff(2400, 1800, 8, c.Compression, Bytes(c.Bytes, 0x80));
        TRododUzIO io(nullptr);
        io.LoadFromBuffer(file.data(), int32_t(file.size()), 1);
        EXPECT_EQ(io.Aborting, !c.Loads);
        EXPECT_EQ(io.GetLoadFailReason(), c.Loads ? "" : "image larger than its data can fill");
        EXPECT_EQ(io.GetRDBitmap()->GetWidth(), c.Loads ? 2400 : 0);
    }
}

TEST_F(HostileFiles, APictureThatCostsLittlePassesTheDataRuleWhateverItsData) {
    // Sprites on a wide GIF screen, RLE escapes that skip most of a bitmap, a
    // strip cut short: valid files whose data fills little of a picture that
    // costs little. Only a picture past the floor must be paid for.
    struct Case {
        const char* Name;
        Bytes File;
        int32_t FileType, Width;
        bool Loads;
    } cases[] = {
        {"GIF, 640 x 480 screen, ten 1 x 1 frames", test::bombs::GifOfTinyFrames(640, 480, 10), 2, 640, true},
        {"BMP RLE8, 1000 x 1000, one end-of-bitmap code", test::bombs::BmpRle8(1000, 1000), 5, 1000, true},
        {"TIFF, 2400 x 1800, a ninth of its rows", test::bombs::Tiff(2400, 1800, 8, 1, Bytes(1440000, 0x40)), 1, 2400,
         true},
        {"GIF, 5000 x 5000 screen, ten 1 x 1 frames", test::bombs::GifOfTinyFrames(5000, 5000, 10), 2, 5000, false},
        {"BMP RLE8, 5000 x 5000, one end-of-bitmap code", test::bombs::BmpRle8(5000, 5000), 5, 5000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRododUzIO in(nullptr);
        EXPECT_NO_THROW(in.LoadFromBuffer(c.File.data(), int32_t(c.File.size()), c.FileType));
        EXPECT_EQ(in.Aborting, !c.Loads);
        EXPECT_EQ(in.GetRDBitmap()->GetWidth(), c.Loads ? c.Width : 0);
    }
}

TEST_F(HostileFiles, AJpeg2000FileOfMoreTilesOrSamplesThanItsBytesIsRefusedBeforeTheDecoderWorks) {
    // 97 bytes declaring 65535 tiles of one pixel: the decoder's records of
    // them took 640 MB before the picture loaded. Refused for the parameters
    // alone as well, since reading the header is what costs.
    const Bytes bomb = test::bombs::J2KCodestream(65535, 1, 1, 1, 1, 1);
    ASSERT_LT(bomb.size(), 100u);
    TRododUzIO io(nullptr);
    io.LoadFromBuffer(bomb.data(), int32_t(bomb.size()), 14);
    EXPECT_TRUE(io.Aborting);
    EXPECT_TRUE(io.GetRDBitmap()->IsEmpty());
    const test::ReadResult header =
        test::ReadBytes(std::string(bomb.begin(), bomb.end()), [](TStream* S, TRDProgressRecord& P) {
            TRDBitmap bitmap;
            TIOParamsVals params{nullptr};
            RDIOFindEntry(14)->Read(S, &bitmap, params, P, true);
        });
    EXPECT_TRUE(header.Aborting);
    EXPECT_STREQ(header.Reason, "JPEG 2000 image has more tiles than its codestream can fill");

    // 1000 flat components of 256 x 256 in 3 KB: the decoder held 65 million
    // samples (272 MB, more than a second). Refused before it decodes.
    const Bytes components = test::bombs::J2KCodestream(256, 256, 1000, 16);
    ASSERT_LT(components.size(), 3200u);
    TRododUzIO many(nullptr);
    many.LoadFromBuffer(components.data(), int32_t(components.size()), 14);
    EXPECT_TRUE(many.Aborting);
    EXPECT_EQ(many.GetLoadFailReason(), "JPEG 2000 image larger than its codestream can fill");

    // Every tile present, each with its header and a packet: the picture loads.
    const Bytes tiled = test::bombs::J2KCodestream(1024, 1024, 1, 1, 16, 16, true);
    TRododUzIO whole(nullptr);
    whole.LoadFromBuffer(tiled.data(), int32_t(tiled.size()), 14);
    EXPECT_FALSE(whole.Aborting);
    EXPECT_EQ(whole.GetRDBitmap()->GetWidth(), 1024);
    EXPECT_EQ(whole.GetRDBitmap()->GetPixelRGB(1023, 1023).G, 128);
}

// Bytes that carry no picture data pay for nothing: zero bytes are empty
// packets, junk in one tile pays for no other tile, and what the decoder builds
// for components, precincts, layers and palette columns is paid for as its
// samples are. Each once loaded or allocated before failing (the figures);
// each is now refused before the decoder reads its header or decodes.
TEST_F(HostileFiles, Jpeg2000BytesThatCarryNoPictureDataPayForNothing) {
    namespace bombs = test::bombs;
    using namespace j2kbombs;
    constexpr const char* kTiles = "JPEG 2000 image has more tiles than its codestream can fill";
    constexpr const char* kLarger = "JPEG 2000 image larger than its codestream can fill";
    constexpr const char* kBad = "bad JPEG 2000 header";
    bombs::J2KShape junkTiles;
    junkTiles.Width = 65535, junkTiles.Height = 1, junkTiles.TileWidth = junkTiles.TileHeight = 1;
    junkTiles.FirstTileData = test::PatternBytes(1 << 20, 7);
    struct Case {
        const char* Name;
        Bytes File;
        int32_t FileType;
        const char* Reason;
    } cases[] = {
        // A flat picture of 3.3 GB loaded in 10 s from the larger.
        {"22000 x 22000, 120,000 zero bytes", bombs::J2KCodestreamOf(Flat(22000, 1, 120000)), 14, kLarger},
        {"22000 x 22000, 480,000 zero bytes", bombs::J2KCodestreamOf(Flat(22000, 1, 480000)), 14, kLarger},
        {"the same in a JP2 file", bombs::J2KInJP2(bombs::J2KCodestreamOf(Flat(22000, 1, 480000))), 13, kLarger},
        // 640 MB of tile records, success.
        {"65535 tiles of a pixel, 1 MB of junk in the first", bombs::J2KCodestreamOf(junkTiles), 14, kTiles},
        // 1.1 GB, success.
        {"1024 components of 512 x 512, 73 KB of zero bytes", bombs::J2KCodestreamOf(Flat(512, 1024, 70000)), 14,
         kLarger},
        {"1024 components of 512 x 512, 270 KB of zero bytes", bombs::J2KCodestreamOf(Flat(512, 1024, 270000)), 14,
         kLarger},
        // Under the data floor by its samples: 9 GB of precinct and block
        // records in 24 s, success.
        {"4000 x 4000, precincts of 2 x 2", TinyPrecincts(), 14, kLarger},
        // 1.2 GB and 14 s of walking empty packets.
        {"4000 x 4000, 1000 layers of 8 x 8 precincts", ThousandLayers(), 14, kLarger},
        // 255 planes of 4 MB each for 1000 x 1000 (1 GB), 16 GB here.
        {"JP2, 4000 x 4000, a palette of 255 columns", PaletteColumns(), 13, kLarger},
        // Precincts of 2 x 2 where only the decoder finds them (4.4 GB in 8 s
        // and 2.2 GB in 4 s, success); the decoder refuses the other two
        // itself, but only as it decodes.
        {"a coding style past an unknown marker", HiddenCodingStyle(HiddenIn::MainHeader), 14, kBad},
        {"JP2, the tile-part past the codestream box", PastTheCodestreamBox(), 13, kLarger},
        {"the same in a tile-part header", HiddenCodingStyle(HiddenIn::TilePartHeader), 14, kBad},
        {"a tile-part with the coding style past junk", HiddenCodingStyle(HiddenIn::TilePartAfterJunk), 14, kBad},
        // Partial decoding took a buffer of the length declared (jpeg2000_fuzz).
        {"a tile-part declaring 3 GB", DeclaredTilePart(), 14, kLarger},
        // The first measure set the precincts of a one-level style at the
        // coarsest resolutions of the main header's five levels.
        {"a tile-part style of one level and 2 x 2 precincts", OneLevelTileStyle(), 14, kLarger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRododUzIO io(nullptr);
        EXPECT_NO_THROW(io.LoadFromBuffer(c.File.data(), int32_t(c.File.size()), c.FileType));
        EXPECT_TRUE(io.Aborting);
        EXPECT_TRUE(io.GetRDBitmap()->IsEmpty());
        EXPECT_EQ(io.GetLoadFailReason(), c.Reason);
    }
}

// A reader that raises what the test asks, before it touches the image or
// after it allocated it anew.
struct TRaising {
    std::function<void()> Raise;
    bool AfterAllocating = false;
};
TRaising gRaising;

void RaisingRead(TStream*, TRDBitmap* Bitmap, TIOParamsVals&, TRDProgressRecord&, bool ParamsOnly) {
    if (gRaising.AfterAllocating && !ParamsOnly && Bitmap) Bitmap->Allocate(640, 480, rd8g);
    gRaising.Raise();
}

bool TriesRaising(TStream* Stream, int32_t) {
    char magic[4] = {};
    return Stream->Read(magic, 4) == 4 && std::memcmp(magic, "RAIS", 4) == 0;
}

// A stream whose reads fail part way (a disk or network error): the stream
// raises its read error wherever the component reads, not only in a reader.
class FailingStream : public TStream {
public:
    explicit FailingStream(const Bytes& Data) : FInner(Data.data(), int64_t(Data.size())) {}
    int64_t Read(void* Buffer, int64_t Count) override {
        if (FInner.GetPosition() >= 64) throw EReadError("Stream read error");
        return FInner.Read(Buffer, std::min<int64_t>(Count, 64 - FInner.GetPosition()));
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override { return FInner.Seek(Offset, Origin); }
    int64_t GetSize() override { return FInner.GetSize(); }

private:
    TRDMemStream FInner;
};

TEST_F(HostileFiles, AStreamThatFailsToReadEndsAsAFailedLoad) {
    const Bytes file = test::bombs::Tiff(64, 64, 8, 1, Bytes(64 * 64 * 3, 0x40));
    for (int32_t type : {0, 1}) {
        SCOPED_TRACE(type);
        FailingStream stream(file);
        TRododUzIO io(nullptr);
        io.GetRDBitmap()->Allocate(4, 3, rd24RGB);
        EXPECT_NO_THROW(io.LoadFromStreamFormat(&stream, type));
        EXPECT_TRUE(io.Aborting);
    }
}

TEST_F(HostileFiles, AReaderThatRaisesEndsAsAFailedLoad) {
    // A format of the test's own (a plug-in row) and the BMP entry, both
    // raising: whatever a reader or an allocation raises ends every load as
    // the reader's failure, with its reason, and the image as it was.
    constexpr int32_t kRaising = 4321, kBMP = 5;
    auto row = std::make_unique<TRDFileFormatInfo>();
    row->FileType = kRaising;
    row->Description = "Raising";
    row->Extensions = "RAIS";
    row->ReadRoutine = RaisingRead;
    row->TryRoutine = TriesRaising;
    RDFormatRegistryAdd(std::move(row));
    const TRDIOEntry bmp = *RDIOFindEntry(kBMP);
    TRDIOEntry raising = bmp;
    raising.Read = RaisingRead;
    RDIORegisterEntry(kBMP, raising);
    struct TRestore {
        TRDIOEntry Entry;
        ~TRestore() {
            RDIORegisterEntry(5, Entry);
            gRaising = {};
        }
    } restore{bmp};

    test::TempDir dir;
    const std::string content = "RAIS and then anything", bmpContent = "BM" + std::string(60, '\0');
    test::WriteFile(dir / "a.rais", content);
    test::WriteFile(dir / "a.bmp", bmpContent);
    const std::wstring rais = std::filesystem::path(dir / "a.rais").wstring();
    const std::wstring bmpName = std::filesystem::path(dir / "a.bmp").wstring();
    struct Load {
        const char* Name;
        std::function<void(TRododUzIO&)> Run;
    };
    const Load loads[] = {
        {"a plug-in's file by name", [&](TRododUzIO& Io) { Io.LoadFromFile(rais); }},
        {"a built-in's file by name", [&](TRododUzIO& Io) { Io.LoadFromFile(bmpName); }},
        {"by name and content", [&](TRododUzIO& Io) { Io.LoadFromFileAuto(rais); }},
        {"by name and type", [&](TRododUzIO& Io) { Io.LoadFromFileFormat(bmpName, kBMP); }},
        {"from a buffer by content",
         [&](TRododUzIO& Io) { Io.LoadFromBuffer(content.data(), int32_t(content.size()), 0); }},
        {"from a buffer by type",
         [&](TRododUzIO& Io) { Io.LoadFromBuffer(bmpContent.data(), int32_t(bmpContent.size()), kBMP); }},
        {"from a stream by content",
         [&](TRododUzIO& Io) {
             TRDMemStream s(content.data(), int64_t(content.size()));
             Io.LoadFromStream(&s);
         }},
        {"from a stream by type",
         [&](TRododUzIO& Io) {
             TRDMemStream s(content.data(), int64_t(content.size()));
             Io.LoadFromStreamFormat(&s, kRaising);
         }},
        {"from a BMP stream",
         [&](TRododUzIO& Io) {
             TRDMemStream s(bmpContent.data(), int64_t(bmpContent.size()));
             Io.LoadFromStreamBMP(&s);
         }},
        {"the parameters of a file", [&](TRododUzIO& Io) { Io.ReadParamsFromFile(bmpName); }},
    };
    struct Raise {
        const char* Name;
        std::function<void()> Raise;
        bool AfterAllocating;
        const char* Reason;
    };
    const Raise raises[] = {
        {"std::bad_alloc", [] { throw std::bad_alloc(); }, false, "out of memory"},
        {"EOutOfMemory", [] { throw EOutOfMemory("no room"); }, false, "out of memory"},
        {"std::runtime_error", [] { throw std::runtime_error("broken"); }, false, "the reader raised"},
        {"an int", [] { throw 7; }, false, "the reader raised"},
        {"std::bad_alloc after allocating", [] { throw std::bad_alloc(); }, true, "out of memory"},
    };
    for (const Raise& r : raises) {
        for (const Load& l : loads) {
            SCOPED_TRACE(std::string(r.Name) + ", " + l.Name);
            gRaising = {r.Raise, r.AfterAllocating};
            TRododUzIO io(nullptr);
            io.GetRDBitmap()->Allocate(4, 3, rd24RGB);
            io.GetRDBitmap()->Fill(double(0x123456));
            EXPECT_NO_THROW(l.Run(io));
            EXPECT_TRUE(io.Aborting);
            EXPECT_EQ(io.GetLoadFailReason(), r.Reason);
            TRDBitmap* image = io.GetRDBitmap();
            if (r.AfterAllocating && std::string(l.Name) != "the parameters of a file") {
                // Its first rows made again: nothing half made stays.
                EXPECT_TRUE(image->IsEmpty());
            } else {
                ASSERT_EQ(image->GetWidth(), 4);
                EXPECT_EQ(image->GetPixelRGB(3, 2), (TRGB{0x12, 0x34, 0x56}));
            }
        }
    }
}

// ---- Containers of many pictures, each cheap on its own (a load reads one
// page, entry or frame, or holds its layers together).

constexpr int32_t kPSD = 24;

std::string HostilePath(const char* Name) { return std::string(TESS_TEST_DATA) + "/hostile/" + Name; }

// The containers whose one picture asked loads: the walk to it costs little.
bool LoadsOnePicture(const std::filesystem::path& File) {
    for (const char* name : {"tiff-300-pages-of-4000.tif", "dcx-1023-pages-of-4000.dcx", "ico-4000-png-entries.ico"})
        if (File.filename() == name) return true;
    return false;
}

// Metafiles whose drawing, priced where its pixels and edges are worked out,
// lies within what the load's meter allows their 8000 x 8000 picture.
constexpr const char* kDrawnWithinTheMeter[] = {"emf-15000-spike-polygon.emf", "emf-dashed-lines.emf",
                                                "emf-six-stretched-pixels.emf"};
bool DrawnWithinTheMeter(const std::filesystem::path& File) {
    for (const char* name : kDrawnWithinTheMeter)
        if (File.filename() == name) return true;
    return false;
}

// Written by the library and paid by their data, within the pixel limit:
// they load whole, every picture paid (FilesOfManyCheapPictures...).
bool LoadsWhole(const std::filesystem::path& File) {
    return File.filename() == "rdv-eight-blank-bitmaps.rdv" || File.filename() == "rdv-twenty-blank-bitmaps.rdv";
}

TEST_F(HostileFiles, AContainerLoadsThePictureAskedWithoutTheOthers) {
    struct Case {
        const char* Name;
        int32_t Index;
        int Width;
    } cases[] = {
        {"tiff-300-pages-of-4000.tif", 299, 4000},
        {"dcx-1023-pages-of-4000.dcx", 1022, 4000},
        {"ico-4000-png-entries.ico", 3999, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRododUzIO io(nullptr);
        io.Params->SetImageIndex(c.Index);
        const std::string path = HostilePath(c.Name);
        ASSERT_NO_THROW(io.LoadFromFile(std::wstring(path.begin(), path.end())));
        ASSERT_FALSE(io.Aborting) << io.GetLoadFailReason();
        EXPECT_EQ(io.GetRDBitmap()->GetWidth(), c.Width);
        EXPECT_EQ(io.GetRDBitmap()->GetPixelRGB(c.Width - 1, 0), (TRGB{0, 0, 0}));
        EXPECT_EQ(RDLoadHeldPixels(), 0) << "the load's tally ends with the load";
    }
    // A page past the last is no page.
    TRododUzIO io(nullptr);
    io.Params->SetImageIndex(300);
    const std::string path = HostilePath("tiff-300-pages-of-4000.tif");
    io.LoadFromFile(std::wstring(path.begin(), path.end()));
    EXPECT_TRUE(io.Aborting);
}

// Layers of 2000 x 2000 whose red channel alone seems to hold a layer's data:
// each passed on its own; together the first few pass under the floor and
// the next is refused, since its channels cannot fill it.
TEST_F(HostileFiles, LayersOfOneFileCountTogether) {
    const std::string file = test::ReadFile(HostilePath("psd-layers-one-paid-channel.psd"));
    auto read = [&](std::vector<TRDPSDLayer>& Layers) {
        TRDLoadScope whole;
        TRDMemStream s(file.data(), int64_t(file.size()));
        TIOParamsVals params(nullptr);
        test::ReadResult r;
        TRDProgressRecord progress;
        progress.AbortFlag = &r.Aborting;
        RDReadPSDStream(&s, nullptr, params, progress, true, &Layers);
        r.Reason = progress.FailReason;
        return r;
    };
    std::vector<TRDPSDLayer> layers;
    const test::ReadResult r = read(layers);
    EXPECT_TRUE(r.Aborting);
    EXPECT_STREQ(r.Reason, "PSD layers larger than their data can fill");
    EXPECT_LE(layers.size(), 4u);
    {
        // Under a larger floor the same layers load, until the pixel limit
        // takes them all together.
        test::bombs::DataFloorScope floor(int64_t(1) << 40);
        RDSetMaxImagePixels(5 * 2000 * 2000);
        std::vector<TRDPSDLayer> more;
        const test::ReadResult limited = read(more);
        EXPECT_TRUE(limited.Aborting);
        EXPECT_STREQ(limited.Reason, "PSD layers larger than the pixel limit");
        EXPECT_EQ(more.size(), 5u);
        RDSetMaxImagePixels(RDDefaultMaxImagePixels);
    }
    // Without a layered view only the merged image is read, and it is in a
    // coding the reader does not know.
    TRododUzIO io(nullptr);
    io.LoadFromBuffer(file.data(), int32_t(file.size()), kPSD);
    EXPECT_TRUE(io.Aborting);
}

// Photoshop and PNG files that repeat a structure many times, through the
// component: each ends loaded, or refused with its reason, without an
// exception out of the load, and a parameter-only read ends the same way.
// (Measured before, in an optimised fresh process: 600 thumbnails, 18.5 MB,
// 9 s; runs of two bytes a row, 240 KB, a 20000 x 20000 picture of 1.15 GB;
// 40 compressed texts, 308 KB, 11 s and 631 MB.)
TEST_F(HostileFiles, RepeatedStructuresOfPhotoshopAndPngFilesEndWithinTheirBounds) {
    namespace bombs = test::bombs;
    struct Case {
        const char* Name;
        std::vector<uint8_t> File;
        int32_t FileType;
        const char* Reason; // null: loads
        int Width;
    } cases[] = {
        {"PSD, 600 thumbnails", bombs::PsdOfThumbnails(600, bombs::TestJpeg(64, 64, 7), 64, 64), kPSD, nullptr, 1},
        {"PSD, merged rows of two run-length bytes", bombs::PsdOfShortRuns(20000, 20000), kPSD,
         "PSD image larger than its data can fill", 0},
        {"PSD, 32,767 layers of 1 x 1", bombs::PsdOfLayersAtTheCorner(32767, 1), kPSD, nullptr, 1},
        {"PNG, 40 compressed texts", bombs::PngOfCompressedTexts(40, 7'900'000), kPNG,
         "the load's work passed what its file and its pictures allow", 0},
        {"PNG, 40 international texts", bombs::PngOfCompressedTexts(40, 7'900'000, true), kPNG,
         "the load's work passed what its file and its pictures allow", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRododUzIO io(nullptr);
        ASSERT_NO_THROW(io.LoadFromBuffer(c.File.data(), int32_t(c.File.size()), c.FileType));
        EXPECT_EQ(io.Aborting, c.Reason != nullptr);
        if (c.Reason && test::MeterRefused(c.Reason)) {
            EXPECT_TRUE(test::MeterRefused(io.GetLoadFailReason())) << io.GetLoadFailReason();
        } else if (c.Reason) {
            EXPECT_EQ(io.GetLoadFailReason(), c.Reason);
        } else {
            EXPECT_EQ(io.GetRDBitmap()->GetWidth(), c.Width);
        }
        TRDMemStream stream(c.File.data(), int64_t(c.File.size()));
        TRododUzIO params(nullptr);
        ASSERT_NO_THROW(params.ReadParamsFromStreamFormat(&stream, c.FileType));
        if (c.FileType == kPNG) EXPECT_TRUE(params.Aborting);
        else EXPECT_FALSE(params.Aborting) << params.GetLoadFailReason();
    }
}

// A movie of many run-length frames composed up to the last: drawing them
// costs no more than their runs, which pay for the canvas together.
TEST_F(HostileFiles, RunLengthFramesComposedUpToTheLastAreBoundedByTheirRuns) {
    const std::string path = HostilePath("avi-rle8-frames-composed.avi");
    TRododUzIO io(nullptr);
    ASSERT_EQ(io.OpenAVIFile(std::wstring(path.begin(), path.end())), 40000);
    io.LoadFromAVI(39999);
    ASSERT_FALSE(io.Aborting) << io.GetLoadFailReason();
    EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 4000);
    EXPECT_EQ(io.GetRDBitmap()->GetPixelRGB(3999, 0), (TRGB{0, 0, 0}));
}

// The container bombs kept in tests/data/hostile: run this
// (--gtest_also_run_disabled_tests) to write them again.
TEST_F(HostileFiles, DISABLED_WriteContainerBombs) {
    namespace bombs = test::bombs;
    // A frame of one run of 254 zero pixels and an end of bitmap.
    const std::vector<Bytes> frames(40000, Bytes{254, 0, 0, 1});
    Bytes psd = bombs::PsdOfLayers(2000, 2000, 24, 2000 * 2000 / 64);
    psd[psd.size() - 2 * 3 * 2000 - 1] = 2; // the merged image's coding: one not read
    const std::pair<const char*, Bytes> files[] = {
        {"tiff-300-pages-of-4000.tif", bombs::TiffOfPages(4000, 4000, 300)},
        {"dcx-1023-pages-of-4000.dcx", bombs::DcxOfPages(4000, 4000, 1023, 4000 * 500 / 63 + 1)},
        {"ico-4000-png-entries.ico", bombs::IcoOfPngEntries(4000, bombs::PlainPng(4000, 4000))},
        {"psd-layers-one-paid-channel.psd", psd},
        {"avi-rle8-frames-composed.avi", bombs::AviRle8(4000, 4000, frames)},
    };
    for (const auto& [name, bytes] : files) test::WriteFile(HostilePath(name), std::string(bytes.begin(), bytes.end()));
}

// ---- A GIF animation composed up to the frame asked

// 300 frames of 4000 x 4000, each of 3000 bytes that code what LZW codes most
// (909 KB): frame 299 took 36 s, each frame decoded and drawn over all of the
// screen, though the data code half of what the frames cover. Composing is now
// paid for by the frames' data together, and refused after one walk over the
// file; frame 0 alone is a picture that costs little, and loads. The file is
// made here, not kept: its first frame loads, and every kept file is refused.
TEST_F(HostileFiles, AnAnimationOfScreenSizedFramesIsRefusedBeforeItsFramesAreComposed) {
    namespace bombs = test::bombs;
    const Bytes file = bombs::GifOfFrames(
        4000, 4000, std::vector<bombs::GifFrame>(300, {4000, 4000, bombs::GifLzwOfMostPixels(3000)}));
    ASSERT_EQ(file.size() / 1000, 909u);
    for (int32_t index : {299, 1000, 0}) {
        SCOPED_TRACE(index);
        TRododUzIO io(nullptr);
        io.Params->SetImageIndex(index);
        EXPECT_NO_THROW(io.LoadFromBuffer(file.data(), int32_t(file.size()), 2));
        EXPECT_EQ(io.Aborting, index > 0);
        EXPECT_EQ(io.GetLoadFailReason(), index > 0 ? "GIF frames larger than their data" : "");
        EXPECT_EQ(io.GetRDBitmap()->GetWidth(), index > 0 ? 0 : 4000);
        EXPECT_EQ(io.Params->IMAGECOUNT, 300);
    }
}

// The data-rule bombs kept in tests/data/hostile, each made by its builder,
// and the fuzzers' layers seed: run this (--gtest_also_run_disabled_tests) to
// write them again.
TEST_F(HostileFiles, DISABLED_WriteDataRuleBombs) {
    namespace bombs = test::bombs;
    TRDBitmap picture(37, 23, rd24RGB);
    picture.Fill(0);
    TMemoryStream hdp;
    TIOParamsVals params(nullptr);
    TRDProgressRecord progress;
    RDIOFindEntry(29)->Write(&hdp, &picture, params, progress);
    Bytes hdPhoto = BytesOfStream(hdp);
    ASSERT_TRUE(bombs::SetHdPhotoSize(hdPhoto, 22000, 22000));
    const bombs::Bytes one = bombs::PlainPng(1, 1);
    bombs::Bytes paidByLater = bombs::GifOfTinyFrames(8000, 8000, 2000);
    for (size_t at : {13 + 6 + 5, 13 + 6 + 7}) StoreLE16(&paidByLater[at], 8000); // the first frame's sides
    TRDVectObject ellipse = bombs::BoxObject(0, 0, 7999, 7999);
    ellipse.Kind = vokEllipse, ellipse.BrushStyle = 0;
    TRDVectObject widePen = bombs::BoxObject(0, 0, 3999, 3999);
    widePen.PenWidth = INT32_MAX;
    std::vector<bombs::LayerRecord> grid;
    for (int i = 0; i < 100; ++i) grid.push_back({(i % 10) * 1600, (i / 10) * 1600, 1600, 1600});
    const std::pair<const char*, Bytes> files[] = {
        {"j2k-flat-tile-data.j2k", bombs::J2KCodestream(22000, 22000, 1, 16)},
        {"j2k-flat-three-components.j2k", bombs::J2KCodestream(8000, 8000, 3, 16)},
        {"j2k-one-pixel-tiles.j2k", bombs::J2KCodestream(65535, 1, 1, 1, 1, 1)},
        {"j2k-flat-in-jp2-box.jp2", bombs::J2KInJP2(bombs::J2KCodestream(22000, 22000, 1, 16))},
        {"j2k-tiny-precincts.j2k", j2kbombs::TinyPrecincts()},
        {"j2k-thousand-layers.j2k", j2kbombs::ThousandLayers()},
        {"j2k-palette-columns.jp2", j2kbombs::PaletteColumns()},
        {"j2k-hidden-coding-style.j2k", j2kbombs::HiddenCodingStyle(j2kbombs::HiddenIn::MainHeader)},
        {"j2k-past-codestream-box.jp2", j2kbombs::PastTheCodestreamBox()},
        {"j2k-one-level-tile-style.j2k", j2kbombs::OneLevelTileStyle()},
        {"avi-rle8-one-code.avi", bombs::AviRle8(22000, 22000, {{0, 1}})},
        {"hdp-patched-size.wdp", hdPhoto},
        {"gif-tiny-frames-huge-screen.gif", bombs::GifOfTinyFrames(8000, 8000, 2000)},
        {"gif-frame-paid-by-later-frames.gif", paidByLater},
        {"gif-lzw-frames-huge-screen.gif", bombs::GifOfFrames(15800, 15900,
                                                              {{4096, 4096, bombs::GifLzwOfMostPixels(3)},
                                                               {65535, 65535, bombs::GifLzwOfMostPixels(10000)}})},
        {"lyr-stretched-layer.lyr", bombs::LayersFile({{0, 0, 22000, 22000}}, {0}, {one})},
        {"lyr-hundred-records-one-image.lyr",
         bombs::LayersFile(std::vector<bombs::LayerRecord>(100), std::vector<size_t>(100, 0),
                           {bombs::PlainPng(4000, 4000)})},
        {"rdv-far-object.rdv", bombs::ObjectsFile({bombs::BoxObject(21999, 21999, 21999, 21999)})},
        {"rdv-ellipses-over-the-picture.rdv", bombs::RepeatedObjectsFile(ellipse, 20000)},
        {"rdv-widest-pen-boxes.rdv", bombs::RepeatedObjectsFile(widePen, 20000)},
        {"lyr-magnified-copies.lyr", bombs::LayersFile(grid, std::vector<size_t>(100, 0), {bombs::PlainPng(25, 25)})},
    };
    for (const auto& [name, bytes] : files)
        test::WriteFile(std::string(TESS_TEST_DATA) + "/hostile/" + name, std::string(bytes.begin(), bytes.end()));
    const Bytes seed = bombs::LayersFile({{}, {4, 2, 12, 6}}, {0, 1}, {bombs::PlainPng(8, 8), PngOf(6, 3, false)});
    std::filesystem::create_directories(TESS_TEST_DATA "/../fuzz/corpus/layers");
    test::WriteFile(TESS_TEST_DATA "/../fuzz/corpus/layers/two-layers.lyr", std::string(seed.begin(), seed.end()));
}

TEST_F(HostileFiles, FuzzFindingsLoadAsCleanFailures) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TESS_TEST_DATA "/hostile")) {
        // Movies open through the AVI calls (their own tests), not as pictures.
        if (entry.path().extension() == ".md" || entry.path().extension() == ".avi") continue;
        if (LoadsOnePicture(entry.path()) || DrawnWithinTheMeter(entry.path()) || LoadsWhole(entry.path())) continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        const std::wstring name = entry.path().wstring();
        const std::string content = test::ReadFile(entry.path().string());
        TRododUzIO io(nullptr);
        int finishes = 0;
        io.OnFinishWork = [&](TObject*) { ++finishes; };
        // By name (the extension chooses), by content, and the parameters alone.
        EXPECT_NO_THROW(io.LoadFromFile(name));
        EXPECT_TRUE(io.Aborting);
        EXPECT_NO_THROW(io.LoadFromFileAuto(name));
        EXPECT_TRUE(io.Aborting);
        EXPECT_NO_THROW(io.LoadFromBuffer(content.data(), int32_t(content.size()), 0));
        EXPECT_TRUE(io.Aborting);
        EXPECT_NO_THROW(io.ReadParamsFromFile(name));
        EXPECT_GE(finishes, 3);
    }
    EXPECT_GE(files, 3);
}

TEST_F(HostileFiles, MetafilesWithinTheMeterAreDrawnOrRefusedCleanly) {
    // Once stopped by a budget of the player's own; now the meter's call:
    // the whole picture, or a refusal with the meter's reason.
    for (const char* name : kDrawnWithinTheMeter) {
        SCOPED_TRACE(name);
        const std::string path = HostilePath(name);
        TRododUzIO io(nullptr);
        io.LoadFromFile(std::wstring(path.begin(), path.end()));
        if (io.Aborting) {
            EXPECT_TRUE(test::MeterRefused(io.GetLoadFailReason())) << io.GetLoadFailReason();
            continue;
        }
        EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 8000);
        EXPECT_EQ(io.GetRDBitmap()->GetHeight(), 8000);
    }
}

// Mutants of a seed: cut short, bits flipped, or extreme values written where
// the seed holds something that looks like a size or an offset.
class Mutator {
public:
    Mutator(const Bytes& Seed, uint32_t RngSeed) : FSeed(Seed), FRng(RngSeed) {
        // Positions of 16- and 32-bit values (either byte order) that lie within
        // the file: lengths, counts, offsets and sizes of every format here.
        for (size_t at = 0; at + 4 <= Seed.size(); ++at) {
            const uint32_t le = Seed[at] | Seed[at + 1] << 8 | Seed[at + 2] << 16 | uint32_t(Seed[at + 3]) << 24;
            const uint32_t be = uint32_t(Seed[at]) << 24 | Seed[at + 1] << 16 | Seed[at + 2] << 8 | Seed[at + 3];
            const uint32_t le16 = le & 0xFFFF, be16 = be >> 16;
            for (uint32_t v : {le, be, le16, be16})
                if (v != 0 && v <= Seed.size()) {
                    FFields.push_back(at);
                    break;
                }
        }
    }

    Bytes Next() {
        Bytes m = FSeed;
        switch (FRng() % 3) {
        case 0: m.resize(FRng() % m.size()); break;
        case 1:
            for (int flips = 1 + int(FRng() % 8); flips > 0; --flips) {
                const size_t bit = FRng() % (m.size() * 8);
                m[bit / 8] ^= uint8_t(1 << (bit % 8));
            }
            break;
        default: {
            static constexpr uint32_t kExtremes[] = {0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0x0000FFFF, 0x00008000, 0};
            const size_t at = FFields.empty() ? FRng() % m.size() : FFields[FRng() % FFields.size()];
            const uint32_t v = kExtremes[FRng() % std::size(kExtremes)];
            const int width = FRng() % 2 ? 2 : 4;
            for (int i = 0; i < width && at + size_t(i) < m.size(); ++i) m[at + size_t(i)] = uint8_t(v >> (8 * i));
            break;
        }
        }
        return m;
    }

private:
    Bytes FSeed;
    std::mt19937 FRng;
    std::vector<size_t> FFields;
};

TEST_F(HostileFiles, MutatedFilesThroughTheWholeComponent) {
    // Mutants may declare any size: a low limit keeps the sweep to seconds.
    RDSetMaxImagePixels(1 << 16);
    struct Seed {
        const char* Name;
        Bytes File;
        int32_t FileType;
    } seeds[] = {
        {"PNG", PngOf(12, 9, true), kPNG},
        {"JPEG with EXIF and ICC", JpegWithMetadata(), kJPEG},
        {"CIFF camera file", CiffCarrying(WriteJpeg(16, 8)), kCameraRAW},
        {"TIFF camera file", NikonTiff(), kCameraRAW},
    };
    for (const Seed& s : seeds) {
        SCOPED_TRACE(s.Name);
        {
            // The seed itself is read: the mutants start from a working file.
            TRododUzIO io(nullptr);
            TRDMemStream stream(s.File.data(), int64_t(s.File.size()));
            io.ReadParamsFromStreamFormat(&stream, s.FileType);
            EXPECT_EQ(io.Params->FILETYPE, s.FileType);
            EXPECT_GT(io.Params->WIDTH, 0);
        }
        Mutator mutants(s.File, 20240611u + uint32_t(s.FileType));
        int loaded = 0; // mutants whose parameters were still read
        for (int round = 0; round < 400; ++round) {
            Bytes m = mutants.Next();
            if (s.FileType == kPNG && round % 2 == 0) FixChunkCrcs(m);
            const int32_t size = int32_t(m.size());
            TRododUzIO io(nullptr);
            io.Params->JPEG_GETEXIFTHUMBNAIL = round % 2 == 0;
            io.Params->RAW_GETEXIFTHUMBNAIL = round % 2 == 0;
            // By content through the detectors, then straight to the seed's reader.
            for (int32_t type : {0, s.FileType}) {
                ASSERT_NO_THROW(io.LoadFromBuffer(m.data(), size, type)) << round;
                if (!io.Aborting) {
                    EXPECT_FALSE(io.GetRDBitmap()->IsEmpty()) << round;
                }
            }
            TRDMemStream stream(m.data(), size);
            ASSERT_NO_THROW(io.ReadParamsFromStream(&stream)) << round;
            if (io.Params->FILETYPE == s.FileType) ++loaded;
        }
        EXPECT_GT(loaded, 0); // some damage is survived, so the readers ran deep
    }
}

// ---- files of many cheap pictures: the layers and object bitmaps of one load
// count together, and what a load refuses it refuses early.

// A vector objects file of Count bitmap objects, each its own blank picture of
// Side x Side, as the library writes it.
Bytes BlankBitmapObjects(int Count, int Side) {
    TRododUzVect v(nullptr);
    v.SetLegacyBitmap(false);
    v.SetShareBitmaps(false);
    TRDBitmap blank(Side, Side, rd24RGB);
    blank.Fill(0);
    for (int i = 0; i < Count; ++i) {
        TRDVectObject o;
        o.Kind = vokBitmap;
        o.X1 = i, o.Y1 = i, o.X2 = i + Side - 1, o.Y2 = i + Side - 1;
        v.SetObjBitmap(v.AddObjectRecord(o), &blank);
    }
    TMemoryStream s;
    v.SaveToStreamRDV(&s);
    return BytesOfStream(s);
}

// The files of many cheap pictures kept in tests/data/hostile: run this
// (--gtest_also_run_disabled_tests) to write them again.
TEST_F(HostileFiles, DISABLED_WriteManyPictureBombs) {
    namespace bombs = test::bombs;
    std::vector<size_t> sixty, twentyFive;
    for (size_t i = 0; i < 60; ++i) sixty.push_back(i);
    for (size_t i = 0; i < 25; ++i) twentyFive.push_back(i);
    std::vector<bombs::LayerRecord> grid;
    for (int i = 0; i < 25; ++i) grid.push_back({(i % 5) * 4000, (i / 5) * 4000, 0, 0});
    const bombs::Bytes blank = bombs::PlainPng(4000, 4000);
    const std::pair<const char*, Bytes> files[] = {
        {"lyr-sixty-blank-layers.lyr",
         bombs::LayersFile(std::vector<bombs::LayerRecord>(60), sixty, std::vector<bombs::Bytes>(60, blank))},
        {"lyr-blank-layers-on-a-grid.lyr", bombs::LayersFile(grid, twentyFive, std::vector<bombs::Bytes>(25, blank))},
        {"rdv-eight-blank-bitmaps.rdv", BlankBitmapObjects(8, 4000)},
        {"rdv-twenty-blank-bitmaps.rdv", BlankBitmapObjects(20, 4000)},
        {"rdv-fifty-thousand-boxes.rdv", bombs::RepeatedObjectsFile(bombs::BoxObject(0, 0, 3999, 3999), 50000)},
    };
    for (const auto& [name, bytes] : files)
        test::WriteFile(std::string(TESS_TEST_DATA) + "/hostile/" + name, std::string(bytes.begin(), bytes.end()));
}

// Each ends without an exception out of the load. The sixty layers pass the
// pixel limit together and are refused from their headers, and so are the
// grid's layers with the picture they merge into; the bitmap objects, written by the library and paid by
// their data, are within it and load whole, every picture paid; the boxes
// are refused by the meter.
TEST_F(HostileFiles, FilesOfManyCheapPicturesLoadWholeOrAreRefusedWithTheirReason) {
    const std::pair<const char*, const char*> files[] = {
        {"lyr-sixty-blank-layers.lyr", "larger than the library opens"},
        {"lyr-blank-layers-on-a-grid.lyr", "larger than the library opens"},
        {"rdv-eight-blank-bitmaps.rdv", nullptr},
        {"rdv-twenty-blank-bitmaps.rdv", nullptr},
        {"rdv-fifty-thousand-boxes.rdv", "the load's work passed what its file and its pictures allow"},
    };
    for (const auto& [name, why] : files) {
        SCOPED_TRACE(name);
        TRododUzIO io(nullptr);
        const std::filesystem::path path(TESS_TEST_DATA "/hostile/" + std::string(name));
        EXPECT_NO_THROW(io.LoadFromFile(path.wstring()));
        if (!why) {
            EXPECT_FALSE(io.Aborting) << io.GetObjectsFailReason();
            EXPECT_GE(io.GetRDBitmap()->GetWidth(), 4000); // whole
            continue;
        }
        EXPECT_TRUE(io.Aborting);
        const std::string reason = io.GetObjectsFailReason();
        EXPECT_TRUE(test::MeterRefused(reason) || reason.find(why) != std::string::npos) << reason;
    }
}

// ---- Containers of many tiny structures

constexpr const char* kMeterRefusal = "the load's work passed what its file and its pictures allow";

// One shape at a count: the file, the format and the page, frame or entry asked.
struct TinyShape {
    const char* Name;
    const char* Extension;
    std::function<Bytes(size_t)> Build;
    size_t Count;        // the count the writer below uses (1-2 MB); the test takes a quarter and a sixteenth
    int32_t FileType;    // 0: an AVI, read through its own calls
    bool Last;           // the last page, frame or entry asked
    const char* Refusal; // nullptr: loads
};

std::vector<TinyShape> TinyShapes() {
    namespace bombs = test::bombs;
    constexpr int32_t kTIFF = 1, kICO = 6, kDCX = 19, kDICOM = 28;
    const Bytes jpeg8 = bombs::Jpeg(8, 8);
    Bytes stored = {0x78, 0x01};
    for (int i = 0; i < 100000; ++i) stored.insert(stored.end(), {0, 0, 0, 0xFF, 0xFF});
    Bytes longHeader(jpeg8.begin(), jpeg8.end() - 2);
    longHeader.resize(longHeader.size() + 500000, 0);
    longHeader.insert(longHeader.end(), {0xFF, 0xD9});
    Bytes longTables = {0xFF, 0xD8};
    longTables.resize(500002, 0);
    longTables.insert(longTables.end(), {0xFF, 0xD9});
    const uint32_t tables = uint32_t(longTables.size()), header = uint32_t(longHeader.size());
    return {
        {"TIFF pages of one pixel, the last asked", "tif", [](size_t N) { return bombs::TiffOfPages(1, 1, N); }, 18000,
         kTIFF, true, nullptr},
        {"a TIFF directory of many entries", "tif", [](size_t N) { return bombs::TiffOfEntries(N); }, 65535, kTIFF,
         false, nullptr},
        {"TIFF strips of one row naming one byte", "tif",
         [](size_t N) { return bombs::TiffOfSharedBlocks(1, uint32_t(N), 1, false, 1, {0x80}); }, 250000, kTIFF, false,
         nullptr},
        {"TIFF tiles of one pixel naming one byte", "tif",
         [](size_t N) { return bombs::TiffOfSharedBlocks(uint32_t(N / 500), 500, 1, true, 1, {0x80}); }, 250000, kTIFF,
         false, nullptr},
        {"TIFF JPEG tiles of 8 x 8 naming one datastream", "tif",
         [jpeg8](size_t N) { return bombs::TiffOfSharedBlocks(8, uint32_t(8 * N), 8, true, 7, jpeg8); }, 125000, kTIFF,
         false, nullptr},
        {"TIFF old-style JPEG strips naming one datastream", "tif",
         [jpeg8](size_t N) { return bombs::TiffOfSharedBlocks(8, uint32_t(8 * N), 8, false, 6, jpeg8); }, 125000, kTIFF,
         false, nullptr},
        {"TIFF strips naming the same 500 KB of deflate blocks that inflate to nothing", "tif",
         [stored](size_t N) { return bombs::TiffOfSharedBlocks(8, uint32_t(N), 1, false, 8, stored); }, 64000, kTIFF,
         false, kMeterRefusal},
        {"TIFF old-style JPEG strips behind a shared header of 500 KB", "tif",
         [jpeg8, longHeader, header](size_t N) {
             return bombs::TiffOfSharedBlocks(8, uint32_t(8 * N), 8, false, 6, jpeg8,
                                              {{513, 4, 1, 0}, {514, 4, 1, header}}, longHeader);
         },
         64000, kTIFF, false, kMeterRefusal},
        {"TIFF JPEG strips behind shared tables of 500 KB", "tif",
         [jpeg8, longTables, tables](size_t N) {
             return bombs::TiffOfSharedBlocks(8, uint32_t(8 * N), 8, false, 7, jpeg8, {{347, 7, tables, 0}},
                                              longTables);
         },
         64000, kTIFF, false, kMeterRefusal},
        {"icon entries naming one bitmap, the last asked", "ico", [](size_t N) { return bombs::IcoOfBitmapEntries(N); },
         65535, kICO, true, nullptr},
        {"DCX pages naming one page, the last asked", "dcx", [](size_t N) { return bombs::DcxOfPages(8, 8, N, 1); },
         1023, kDCX, true, nullptr},
        {"AVI frames of one pixel with an index, the last asked", "avi", [](size_t N) { return bombs::AviOfPixels(N); },
         60000, 0, true, nullptr},
        {"JPEG comment segments", "jpg", [jpeg8](size_t N) { return bombs::JpegOfSegments(jpeg8, N, 0xFE); }, 500000,
         kJPEG, false, nullptr},
        {"JPEG APP1 segments", "jpg",
         [jpeg8](size_t N) {
             return bombs::JpegOfSegments(jpeg8, N, 0xE1, {'E', 'x'});
         },
         300000, kJPEG, false, nullptr},
        {"DICOM elements", "dcm", [](size_t N) { return bombs::DicomOfStructures(N); }, 250000, kDICOM, false, nullptr},
        {"DICOM frames of one fragment each, named by the offset table", "dcm",
         [](size_t N) { return bombs::DicomOfStructures(0, N); }, 80000, kDICOM, false, nullptr},
    };
}

struct TinyLoad {
    bool Aborting = false;
    std::string Reason;
    int64_t Work = 0; // the meter's count, read inside the load
    int32_t Width = 0;
};

// The shape at Count loaded as one load, inside a scope of the test's own so
// that the meter's count can be read after it.
TinyLoad LoadTinyShape(const TinyShape& S, size_t Count) {
    const Bytes file = S.Build(Count);
    TinyLoad r;
    TRDLoadScope load;
    if (S.FileType == 0) {
        TRDAVIFile avi;
        std::string error;
        auto stream = std::make_unique<TMemoryStream>();
        stream->WriteBuffer(file.data(), int64_t(file.size()));
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        const bool opened = avi.Open(std::move(stream), error);
        r.Aborting = !opened || avi.ReadFrame(avi.FrameCount() - 1, &bitmap, params, error) == 0;
        r.Reason = r.Aborting ? error : "";
        r.Width = bitmap.GetWidth();
    } else {
        TRododUzIO io(nullptr);
        if (S.Last) io.Params->SetImageIndex(int32_t(Count) - 1);
        EXPECT_NO_THROW(io.LoadFromBuffer(file.data(), int32_t(file.size()), S.FileType));
        r.Aborting = io.Aborting;
        r.Reason = io.GetLoadFailReason();
        r.Width = io.GetRDBitmap()->GetWidth();
    }
    r.Work = RDLoadWorkDone();
    return r;
}

// Each shape of many tiny structures (pages, directory entries, strips and
// tiles, icon entries, frames and index entries, segments, elements and
// fragments) ends loaded or refused with the meter's reason, without an
// exception out of the load; four times the structures cost at most four times
// the work. Once, 125,000 JPEG comments took 44 s (the codec's own list of
// segments, walked for each one it added), 80,000 DICOM fragments 0.8 s (each
// frame's offset looked for by a scan), and strips over a shared header or
// shared empty deflate blocks decoded all of it again for each strip.
TEST_F(HostileFiles, ManyTinyStructuresEndLoadedOrRefusedAndFourTimesCostAtMostFourTimes) {
    for (const TinyShape& s : TinyShapes()) {
        SCOPED_TRACE(s.Name);
        const TinyLoad small = LoadTinyShape(s, s.Count / 16), large = LoadTinyShape(s, s.Count / 4);
        for (const TinyLoad* r : {&small, &large}) {
            // Priced past the budget, a shape is refused by its prices or its time, or
            // loads where its real cost is within the allowance.
            const bool pricedPast = s.Refusal && test::MeterRefused(s.Refusal);
            if (!pricedPast) {
                EXPECT_EQ(r->Aborting, s.Refusal != nullptr) << r->Reason;
            }
            if (pricedPast) {
                if (r->Aborting) {
                    EXPECT_TRUE(test::MeterRefused(r->Reason)) << r->Reason;
                }
            } else if (s.Refusal) {
                EXPECT_EQ(r->Reason, s.Refusal);
            } else {
                EXPECT_GT(r->Width, 0);
            }
        }
        EXPECT_GT(small.Work, 0);
        EXPECT_LE(large.Work, 4 * small.Work + small.Work / 10);
    }
}

// The shapes above at the count each is measured at (1-2 MB), and a quarter
// of it, into the folder TESS_SHAPES_DIR names: run this
// (--gtest_also_run_disabled_tests) and time each file with
// build/default/bench/tess_loadimage (--index for the last page or entry).
TEST_F(HostileFiles, DISABLED_WriteManyTinyStructures) {
    const char* dir = std::getenv("TESS_SHAPES_DIR");
    if (!dir) GTEST_SKIP() << "TESS_SHAPES_DIR names no folder";
    int n = 0;
    for (const TinyShape& s : TinyShapes()) {
        ++n;
        for (size_t count : {s.Count, s.Count / 4}) {
            const Bytes file = s.Build(count);
            test::WriteFile(std::string(dir) + "/shape" + std::to_string(n) + "-" + std::to_string(count) + "." +
                                s.Extension,
                            std::string(file.begin(), file.end()));
        }
    }
}

// ---- Metafiles ----------------------------------------------------------------

TEST_F(HostileFiles, MetafileTextAdvancesCannotOverflow) {
    // A surrogate pair whose two advances passed the range of an int when
    // added for its one character (undefined behaviour under the sanitizer),
    // then a record cut short: the text plays, and the load fails on the
    // damaged record with that reason. Its picture is past the data rules'
    // floor: under the default one it is drawn.
    RDSetDataFloorBytes(RDDefaultDataFloorBytes);
    const std::wstring name =
        std::filesystem::path(TESS_TEST_DATA "/hostile/emf-surrogate-pair-advances.emf").wstring();
    TRododUzIO io(nullptr);
    EXPECT_NO_THROW(io.LoadFromFile(name));
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(io.GetLoadFailReason(), "the metafile's records could not be played");
}

} // namespace
} // namespace tess
