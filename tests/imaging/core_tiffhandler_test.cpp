#include "imaging/core/icc.h"
#include "imaging/core/iptc.h"
#include "imaging/core/tiffhandler.h"
#include "platform/sys/exception.h"
#include "tests/platform/colour_testprofiles.h"
#include "tests/support/testsupport.h"
#include "tests/support/tiffbuilder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tess {
namespace {

using test::ShellQuote;

bool HaveTools() {
    for (const char* P : {"convert", "tiffcp", "tiffcmp", "tiffinfo", "tiffdump", "exiftool"})
        if (!test::HaveProgram(P)) return false;
    return true;
}

std::string Q(const std::string& S) { return ShellQuote(S); }

// Runs a command that must succeed.
std::string Sh(const std::string& Cmd) {
    auto R = test::RunCommand(Cmd);
    EXPECT_EQ(R.ExitCode, 0) << Cmd << "\n" << R.Output;
    return R.Output;
}

// The tags exiftool sees, without the offsets that a rewrite moves.
std::string ExifDump(const std::string& File) {
    return Sh("exiftool -validate -Validate -Warning -a -G1 -s -n -IFD0:all -IFD1:all -SubIFD:all "
              "-ExifIFD:all -GPS:all -InteropIFD:all "
              "-x StripOffsets -x TileOffsets " +
              Q(File));
}

class TIFFHandlerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveTools()) GTEST_SKIP() << "convert, libtiff tools or exiftool missing";
        Sh("convert -size 24x16 gradient:red-blue -depth 8 -compress none " + Q(Dir / "a.tif"));
        Sh("convert -size 10x30 gradient:white-black -colorspace gray -depth 8 -compress none " + Q(Dir / "b.tif"));
    }

    // Adds EXIF, GPS and Interoperability directories in the file's own byte order.
    void AddExif(const std::string& File) {
        Sh("exiftool -q -overwrite_original -Make=Tess -Model=M1 -ExposureTime=1/125 -FNumber=2.8 -ISO=200 "
           "-UserComment=hello -InteropIndex=R98 -GPSVersionID=2.2.0.0 -GPSLatitude=48.5 -GPSLatitudeRef=N "
           "-GPSLongitude=2.25 -GPSLongitudeRef=E " +
           Q(File));
    }

    // Reads, rewrites and compares the result with the input by libtiff and exiftool.
    void RoundTrip(const std::string& In, bool ExpectBig) {
        SCOPED_TRACE(In);
        TRDTIFFHandler H;
        ASSERT_TRUE(H.ReadFile(In));
        EXPECT_EQ(H.BigEndian, ExpectBig);
        const std::string Out = In + ".out.tif";
        H.WriteFile(Out, -1);
        // tiffcmp reads strips only: tiles are compared through a strip copy.
        EXPECT_EQ(test::RunCommand("tiffcp -s " + Q(In) + " " + Q(In + ".s.tif") + " && tiffcp -s " + Q(Out) + " " +
                                   Q(Out + ".s.tif") + " && tiffcmp " + Q(In + ".s.tif") + " " + Q(Out + ".s.tif"))
                      .ExitCode,
                  0);
        // libtiff complains of nothing it did not complain of in the input.
        const auto Complaints = [](const std::string& F) {
            return test::RunCommand("tiffinfo " + Q(F) + " 2>&1 | grep -i -e warning -e error").Output;
        };
        EXPECT_EQ(Complaints(Out), Complaints(In));
        const std::string Dump = Sh("tiffdump " + Q(Out));
        EXPECT_NE(Dump.find(ExpectBig ? "0x4d4d <big-endian>" : "0x4949 <little-endian>"), std::string::npos);
        EXPECT_EQ(ExifDump(Out), ExifDump(In));

        // And our own reading of our output holds the same directories.
        TRDTIFFHandler Back;
        ASSERT_TRUE(Back.ReadFile(Out));
        ASSERT_EQ(Back.IFDCount(), H.IFDCount());
        for (int I = 0; I < H.IFDCount(); ++I) EXPECT_EQ(Back.GetIFD(I).Entries.size(), H.GetIFD(I).Entries.size());
    }

    test::TempDir Dir;
};

TEST_F(TIFFHandlerFiles, RewritesStructuresInBothByteOrders) {
    const std::string A = Dir / "a.tif", B = Dir / "b.tif";
    Sh("tiffcp -L " + Q(A) + " " + Q(Dir / "ii.tif"));
    Sh("tiffcp -B " + Q(A) + " " + Q(Dir / "mm.tif"));
    Sh("tiffcp -B " + Q(A) + " " + Q(B) + " " + Q(Dir / "multi_mm.tif"));
    Sh("tiffcp -L -c lzw " + Q(A) + " " + Q(B) + " " + Q(A) + " " + Q(Dir / "multi_ii.tif"));
    Sh("tiffcp -B -t -w 16 -l 16 " + Q(A) + " " + Q(Dir / "tiles_mm.tif"));
    Sh("tiffcp -L -r 3 " + Q(A) + " " + Q(Dir / "strips_ii.tif"));
    AddExif(Dir / "ii.tif");
    AddExif(Dir / "mm.tif");
    AddExif(Dir / "multi_mm.tif");

    RoundTrip(Dir / "ii.tif", false);
    RoundTrip(Dir / "mm.tif", true);
    RoundTrip(Dir / "multi_mm.tif", true);
    RoundTrip(Dir / "multi_ii.tif", false);
    RoundTrip(Dir / "tiles_mm.tif", true);
    RoundTrip(Dir / "strips_ii.tif", false);

    const std::string Gps = Sh("exiftool -s -s -s -GPSVersionID -GPSLatitude -n " + Q(Dir / "mm.tif.out.tif"));
    EXPECT_EQ(Gps, "2 2 0 0\n48.5\n");
}

TEST_F(TIFFHandlerFiles, WritesOneDirectoryAlone) {
    const std::string Multi = Dir / "multi.tif";
    Sh("tiffcp " + Q(Dir / "a.tif") + " " + Q(Dir / "b.tif") + " " + Q(Multi));
    Sh("tiffcp " + Q(Multi + ",1") + " " + Q(Dir / "page2.tif"));
    TRDTIFFHandler H;
    ASSERT_TRUE(H.ReadFile(Multi));
    ASSERT_EQ(H.IFDCount(), 2);
    H.WriteFile(Dir / "one.tif", 1);
    EXPECT_EQ(test::RunCommand("tiffcmp " + Q(Dir / "page2.tif") + " " + Q(Dir / "one.tif")).ExitCode, 0);
    EXPECT_EQ(Sh("tiffinfo " + Q(Dir / "one.tif") + " 2>&1 | grep -c 'TIFF Directory'"), "1\n");
}

TEST_F(TIFFHandlerFiles, CopiesTagsBetweenStructuresOfOneByteOrder) {
    const std::string Exif = Dir / "exif.tif", Plain = Dir / "plain.tif", MM = Dir / "mm.tif";
    Sh("cp " + Q(Dir / "a.tif") + " " + Q(Exif));
    Sh("cp " + Q(Dir / "a.tif") + " " + Q(Plain));
    Sh("tiffcp -B " + Q(Dir / "a.tif") + " " + Q(MM));
    AddExif(Exif);
    TRDTIFFHandler Src, Dst, Big;
    ASSERT_TRUE(Src.ReadFile(Exif));
    ASSERT_TRUE(Dst.ReadFile(Plain));
    ASSERT_TRUE(Big.ReadFile(MM));
    for (uint16_t Tag : {uint16_t(271), uint16_t(34665), uint16_t(34853)}) {
        Dst.CopyTag(0, Src.FindTag(0, Tag), Src, 0);
        Big.CopyTag(0, Src.FindTag(0, Tag), Src, 0);
    }
    EXPECT_EQ(Big.FindTag(0, 34665), -1);        // "II" into "MM": nothing
    Dst.CopyTag(0, Src.FindTag(0, 271), Src, 0); // a second copy replaces the first
    Dst.WriteFile(Dir / "out.tif", -1);
    EXPECT_EQ(Sh("exiftool -s -s -s -Make -ExposureTime -GPSLatitude -InteropIndex -n " + Q(Dir / "out.tif")),
              "Tess\n0.008\n48.5\nR98\n");
    EXPECT_EQ(test::RunCommand("tiffcmp " + Q(Plain) + " " + Q(Dir / "out.tif")).ExitCode, 0);
}

TEST_F(TIFFHandlerFiles, MetadataBlocksWrittenByExiftoolAreRead) {
    const std::string Tif = Dir / "a.tif";
    test::WriteFile(Dir / "p.icc", test::SRGBProfileV2("Tagged sRGB", "Public domain"));
    Sh("exiftool -q -overwrite_original -IPTC:Keywords=first -IPTC:Keywords=second -XMP-dc:Title=Named "
       "'-ICC_Profile<=" +
       Dir / "p.icc" + "' " + Q(Tif));
    TFileStream F(Tif, fmOpenRead);
    TTIFFDirectoryReader R;
    R.LittleEndian = test::ReadFile(Tif).substr(0, 2) == "II";
    R.Stream = &F;
    uint8_t H[8];
    F.ReadBuffer(H, 8);
    const int64_t First = R.LittleEndian ? (H[4] | H[5] << 8 | H[6] << 16 | int64_t(H[7]) << 24)
                                         : (int64_t(H[4]) << 24 | H[5] << 16 | H[6] << 8 | H[7]);
    int Count = 0;
    ASSERT_TRUE(RDTIFFReadDirectory(0, First, R, Count));

    TRDIPTCInfoList IPTC;
    RDTIFFReadIPTC(R, IPTC);
    std::vector<std::string> Keywords;
    for (int I = 0; I < IPTC.Count(); ++I)
        if (IPTC.GetRecord(I).DataSet == 25)
            Keywords.emplace_back(IPTC.GetRecord(I).Data.begin(), IPTC.GetRecord(I).Data.end());
    EXPECT_EQ(Keywords, (std::vector<std::string>{"first", "second"}));
    std::string Xmp = "old";
    RDTIFFReadXMP(R, Xmp);
    EXPECT_NE(Xmp.find("Named"), std::string::npos);
    TRDICC Icc;
    RDTIFFReadICCProfile(R, Icc);
    EXPECT_TRUE(Icc.IsValid());
    EXPECT_EQ(Icc.Description, "Tagged sRGB");
    EXPECT_EQ(Icc.Notice, "Public domain");
}

// ---- hand-built structures: old-style JPEG, loops, truncation, absurd counts ----

enum class Outcome { Read, NotTIFF, Error };

Outcome ReadBytes(const std::vector<uint8_t>& Bytes, TRDTIFFHandler& H) {
    TMemoryStream S;
    test::FillStream(S, Bytes);
    try {
        return H.ReadStream(&S) ? Outcome::Read : Outcome::NotTIFF;
    } catch (const Exception&) {
        EXPECT_EQ(H.IFDCount(), 0);
        return Outcome::Error;
    }
}

class TIFFHandlerBytes : public ::testing::TestWithParam<bool> {};

TEST_P(TIFFHandlerBytes, OldStyleJPEGGetsStripOffsetsAtTheScan) {
    const bool Big = GetParam();
    const std::vector<uint8_t> Jpeg = {0xFF, 0xD8, 0xFF, 0xDB, 0, 4, 1, 2, 0xFF, 0xDA, 0, 2, 9, 9, 0xFF, 0xD9};
    test::TiffBuilder B(Big);
    B.AddIFD().Short(259, {6}).Long(513, {0}).Long(514, {uint32_t(Jpeg.size())}).Long(273, {0}).Long(519, {0});
    auto Bytes = B.Build();
    const uint32_t At = uint32_t(Bytes.size());
    Bytes.insert(Bytes.end(), Jpeg.begin(), Jpeg.end());
    B.SetValue(Bytes, 0, 513, At);
    B.SetValue(Bytes, 0, 273, At);
    B.SetValue(Bytes, 0, 519, At);

    TRDTIFFHandler H;
    ASSERT_EQ(ReadBytes(Bytes, H), Outcome::Read);
    EXPECT_EQ(H.FindTag(0, 273), -1); // dropped with the other JPEG tables
    EXPECT_EQ(H.FindTag(0, 519), -1);
    ASSERT_GE(H.FindTag(0, 513), 0);

    TMemoryStream Out;
    // The structure may start anywhere; its offsets count from its own header.
    const uint8_t Pad[3] = {1, 2, 3};
    Out.WriteBuffer(Pad, 3);
    H.WriteStream(&Out, -1);
    ASSERT_EQ(H.FindTag(0, 273), -1); // added for the output only

    TTIFFDirectoryReader R;
    R.LittleEndian = !Big;
    R.Stream = &Out;
    R.BaseOffset = 3;
    Out.SetPosition(3 + 4);
    uint8_t F[4];
    Out.ReadBuffer(F, 4);
    const int64_t First =
        Big ? (F[0] << 24 | F[1] << 16 | F[2] << 8 | F[3]) : (F[3] << 24 | F[2] << 16 | F[1] << 8 | F[0]);
    int Count = 0;
    ASSERT_TRUE(RDTIFFReadDirectory(0, First, R, Count));
    for (size_t I = 1; I < R.Entries.size(); ++I) EXPECT_LT(R.Entries[I - 1].Tag, R.Entries[I].Tag);
    const int32_t JpegAt = RDTIFFGetInteger(R, 513, -1);
    EXPECT_EQ(RDTIFFGetInteger(R, 273, -1), JpegAt + 8);
    std::vector<uint8_t> Copy(Jpeg.size());
    Out.SetPosition(3 + JpegAt);
    Out.ReadBuffer(Copy.data(), int64_t(Copy.size()));
    EXPECT_EQ(Copy, Jpeg);

    // And it reads back from where it starts.
    TRDTIFFHandler Back;
    Out.SetPosition(3);
    ASSERT_TRUE(Back.ReadStream(&Out));
    EXPECT_EQ(Back.GetTagValue(0, 514, 0), int64_t(Jpeg.size()));
    ASSERT_GE(Back.FindTag(0, 513), 0);
}

TEST_P(TIFFHandlerBytes, LoopingChainsEnd) {
    const bool Big = GetParam();
    test::TiffBuilder B(Big);
    B.AddIFD().Short(256, {1}).Long(34665, {0});
    B.AddIFD().Short(256, {2}).Long(34665, {0});
    auto Bytes = B.Build();
    TRDTIFFHandler H;

    // A chain back to the first directory, with EXIF pointers at themselves and at IFD 0.
    B.SetNext(Bytes, 1, B.IFDPosition(0));
    B.SetValue(Bytes, 0, 34665, uint32_t(B.IFDPosition(0)));
    B.SetValue(Bytes, 1, 34665, uint32_t(B.IFDPosition(1)));
    ASSERT_EQ(ReadBytes(Bytes, H), Outcome::Read);
    EXPECT_EQ(H.IFDCount(), 2);
    EXPECT_EQ(H.FindTag(0, 34665), -1);
    EXPECT_EQ(H.FindTag(1, 34665), -1);

    // Two EXIF directories pointing at each other's Interoperability tag.
    test::TiffBuilder C(Big);
    C.AddIFD().Short(256, {1}).Long(34665, {0});
    C.AddIFD().Long(40965, {0});
    C.AddIFD().Long(40965, {0});
    auto Nested = C.Build();
    C.SetNext(Nested, 0, 0);
    C.SetValue(Nested, 0, 34665, uint32_t(C.IFDPosition(1)));
    C.SetValue(Nested, 1, 40965, uint32_t(C.IFDPosition(2)));
    C.SetValue(Nested, 2, 40965, uint32_t(C.IFDPosition(1)));
    ASSERT_EQ(ReadBytes(Nested, H), Outcome::Read);
    ASSERT_EQ(H.IFDCount(), 1);
    const auto& Exif = H.GetIFD(0).Entries.at(size_t(H.FindTag(0, 34665)));
    ASSERT_TRUE(Exif.SubIFD);
    ASSERT_EQ(Exif.SubIFD->Entries.size(), 1u);
    ASSERT_TRUE(Exif.SubIFD->Entries[0].SubIFD);
    EXPECT_TRUE(Exif.SubIFD->Entries[0].SubIFD->Entries.empty()); // the way back was cut
    TMemoryStream Out;
    H.WriteStream(&Out, -1);
    EXPECT_GT(Out.GetSize(), 8);
}

TEST_P(TIFFHandlerBytes, TruncatedAndAbsurdStructuresFailCleanly) {
    const bool Big = GetParam();
    test::TiffBuilder B(Big);
    B.AddIFD()
        .Short(256, {4})
        .Short(257, {2})
        .Long(273, {0})
        .Long(279, {8})
        .Ascii(271, "Maker of things")
        .Long(34665, {0});
    B.AddIFD().Short(256, {1});
    auto Bytes = B.Build();
    const uint32_t Pixels = uint32_t(Bytes.size());
    const auto Data = test::PatternBytes(8);
    Bytes.insert(Bytes.end(), Data.begin(), Data.end());
    B.SetValue(Bytes, 0, 273, Pixels);
    B.SetValue(Bytes, 0, 34665, uint32_t(B.IFDPosition(1)) + 0); // a valid sub-directory
    TRDTIFFHandler H;
    ASSERT_EQ(ReadBytes(Bytes, H), Outcome::Read);
    EXPECT_EQ(H.GetIFD(0).Entries.at(size_t(H.FindTag(0, 273))).Blocks.at(0), Data);

    for (size_t Cut = 0; Cut < Bytes.size(); ++Cut) {
        std::vector<uint8_t> Part(Bytes.begin(), Bytes.begin() + long(Cut));
        const Outcome O = ReadBytes(Part, H);
        if (Cut < 8) {
            EXPECT_EQ(O, Outcome::NotTIFF) << Cut;
        } else if (Cut < Pixels + Data.size()) {
            EXPECT_NE(O, Outcome::Read) << Cut; // the strip is cut
        }
    }

    // Counts and lengths far beyond the stream.
    struct Case {
        uint16_t Tag, Type;
        uint32_t Count, Value;
        Outcome Expected;
    };
    const Case Cases[] = {
        {279, rdtLONG, 1, 0xFFFFFFF0u, Outcome::Error},  // a 4 GiB strip
        {273, rdtLONG, 0x40000000u, 8, Outcome::Read},   // offsets beyond: entry dropped
        {270, rdtASCII, 0xFFFFFFFFu, 8, Outcome::Read},  // size overflows 32 bits: dropped
        {271, rdtDOUBLE, 0x20000001u, 8, Outcome::Read}, // count x 8 wraps in 32 bits
        {34665, rdtLONG, 1, 0xFFFFFFF0u, Outcome::Read}, // EXIF beyond the end: dropped
    };
    for (const Case& C : Cases) {
        test::TiffBuilder D(Big);
        auto& I = D.AddIFD().Short(256, {4});
        if (C.Tag != 273) I.Long(273, {8});
        if (C.Tag != 279) I.Long(279, {8});
        I.Raw(C.Tag, C.Type, C.Count, C.Value);
        EXPECT_EQ(ReadBytes(D.Build(), H), C.Expected) << C.Tag;
    }

    // Many strips that all point at the whole file: refused before memory runs out.
    test::TiffBuilder E(Big);
    std::vector<uint32_t> Offsets(4000, 0), Counts(4000, 0);
    E.AddIFD().Long(273, Offsets).Long(279, Counts);
    auto Many = E.Build();
    for (size_t K = 0; K < 4000; ++K) {
        test::ByteWriter W(Big);
        W.U32(uint32_t(Many.size()) - 8);
        std::copy(W.Bytes.begin(), W.Bytes.end(), Many.begin() + long(E.ValuePosition(0, 279) + 4 * K));
    }
    EXPECT_EQ(ReadBytes(Many, H), Outcome::Error);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TIFFHandlerBytes, ::testing::Values(false, true),
                         [](const auto& Info) { return Info.param ? "MM" : "II"; });

TEST(TIFFHeaderSearch, FindsTheFirstHeaderAndRestoresThePosition) {
    TMemoryStream S;
    const uint8_t Short[] = {'I', 'I', 42, 0, 8, 0, 0};
    S.WriteBuffer(Short, sizeof Short);
    S.SetPosition(0);
    EXPECT_EQ(RDSearchTIFFHeader(&S), -1);

    auto Junk = test::PatternBytes(300);
    for (auto& C : Junk)
        if (C == 'I' || C == 'M') C = 'x';
    const uint8_t MM[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
    const uint8_t Raw[] = {'I', 'I', 0x52, 0x4F, 8, 0, 0, 0}; // a camera variant
    S.Clear();
    S.WriteBuffer(MM, sizeof MM);
    S.SetPosition(0);
    EXPECT_EQ(RDSearchTIFFHeader(&S), 0);

    S.Clear();
    S.WriteBuffer(Junk.data(), 100);
    S.WriteBuffer(Raw, 8);
    S.WriteBuffer(Junk.data(), 200);
    S.SetPosition(10);
    EXPECT_EQ(RDSearchTIFFHeader(&S), 90);
    EXPECT_EQ(S.GetPosition(), 10);

    const uint8_t FarOffset[] = {'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0}; // first IFD past the end
    S.Clear();
    S.WriteBuffer(FarOffset, 8);
    S.SetPosition(0);
    EXPECT_EQ(RDSearchTIFFHeader(&S), -1);
}

TEST(TIFFHeaderSearch, ExifMarkerText) {
    EXPECT_TRUE(RDIsEXIFMarker("Exif\0\0II", 8));
    EXPECT_FALSE(RDIsEXIFMarker("Exifx\0", 6));
    EXPECT_FALSE(RDIsEXIFMarker("Exi", 3));
    EXPECT_TRUE(RDIsEXIFMarker("Exif", 4)); // no zero byte within the data
    EXPECT_FALSE(RDIsEXIFMarker(nullptr, 0));
}

TEST(TIFFHandler, MissingFileAndForeignHeader) {
    test::TempDir Dir;
    auto H = TRDTIFFHandler::CreateFromFile(Dir / "none.tif");
    EXPECT_EQ(H->IFDCount(), 0);
    EXPECT_FALSE(H->ReadFile(Dir / "none.tif"));
    TRDTIFFHandler G;
    EXPECT_EQ(ReadBytes({'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0}, G), Outcome::NotTIFF);
}

} // namespace
} // namespace tess
