#include "imaging/core/bitmap.h"
#include "imaging/core/iptc.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/markers.h"
#include "imaging/core/xmp.h"
#include "platform/sys/exception.h"
#include "tests/support/testimages.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tess {
namespace {

using test::ShellQuote;

std::vector<uint8_t> Bytes(const std::string& S) { return {S.begin(), S.end()}; }

std::vector<uint8_t> Chunk(int Seq) {
    auto D = Bytes(std::string("ICC_PROFILE\0", 12));
    D.push_back(uint8_t(Seq));
    D.push_back(3);
    D.push_back(uint8_t('a' + Seq));
    return D;
}

std::string Payload(const TRDMarkerList& L, int I) {
    return std::string(reinterpret_cast<const char*>(L.MarkerData(I)), size_t(L.MarkerLength(I)));
}

TEST(MarkerList, SortOrdersByCodeStablyWithChunksAndExifFirst) {
    TRDMarkerList L;
    const auto Xmp1 = Bytes(std::string(RDXMPMarkerId) + '\0' + "one");
    const auto Xmp2 = Bytes(std::string(RDXMPMarkerId) + '\0' + "two");
    const auto Exif = Bytes(std::string("Exif\0\0MM", 8));
    L.AddMarker(0xFE, "c1", 2);
    L.AddMarker(0xE1, Xmp1.data(), int(Xmp1.size()));
    for (int Seq : {3, 1}) L.AddMarker(0xE2, Chunk(Seq).data(), int(Chunk(Seq).size()));
    L.AddMarker(0xE2, "MPF\0x", 5);
    L.AddMarker(0xE2, Chunk(2).data(), int(Chunk(2).size()));
    L.AddMarker(0xE1, Xmp2.data(), int(Xmp2.size()));
    L.AddMarker(0xFE, "c2", 2);
    L.AddMarker(0xE1, Exif.data(), int(Exif.size()));
    L.AddMarker(0xE0, "JFIF", 4);
    L.Sort();

    std::vector<uint8_t> Codes;
    for (int I = 0; I < L.Count(); ++I) Codes.push_back(L.MarkerType(I));
    EXPECT_EQ(Codes, (std::vector<uint8_t>{0xE0, 0xE1, 0xE1, 0xE1, 0xE2, 0xE2, 0xE2, 0xE2, 0xFE, 0xFE}));
    EXPECT_EQ(Payload(L, 1).substr(0, 4), "Exif");
    EXPECT_EQ(Payload(L, 2).substr(29), "one");
    EXPECT_EQ(Payload(L, 3).substr(29), "two");
    // The chunks take their sequence order in the places chunks held.
    EXPECT_EQ(L.MarkerData(4)[12], 1);
    EXPECT_EQ(L.MarkerData(5)[12], 2);
    EXPECT_EQ(Payload(L, 6).substr(0, 3), "MPF");
    EXPECT_EQ(L.MarkerData(7)[12], 3);
    EXPECT_EQ(Payload(L, 8), "c1");
    EXPECT_EQ(Payload(L, 9), "c2");
}

TEST(MarkerList, EditingAndSegmentLimits) {
    TRDMarkerList L;
    std::vector<uint8_t> Big(RDMaxMarkerLength + 1, 7);
    EXPECT_FALSE(L.AddMarker(0xE1, Big.data(), int(Big.size()))); // would not fit in a segment
    EXPECT_TRUE(L.AddMarker(0xE1, Big.data(), RDMaxMarkerLength));
    EXPECT_TRUE(L.AddMarker(0xED, "abc", 3));
    EXPECT_EQ(L.IndexOf(0xED), 1);
    EXPECT_EQ(L.IndexOf(0xEE), -1);
    EXPECT_FALSE(L.SetMarker(0, 0xE2, Big.data(), int(Big.size())));
    EXPECT_EQ(L.MarkerLength(0), RDMaxMarkerLength);
    EXPECT_TRUE(L.SetMarker(0, 0xFE, "x", 1));
    EXPECT_EQ(L.MarkerType(0), 0xFE);
    TRDMarkerList C;
    C.AddMarker(0xE0, "old", 3);
    C.Assign(&L);
    C.Assign(nullptr);
    ASSERT_EQ(C.Count(), 2);
    EXPECT_EQ(Payload(C, 1), "abc");
    C.DeleteMarker(0);
    EXPECT_EQ(C.Count(), 1);
    EXPECT_THROW(C.MarkerData(5), EListError);
}

// The payloads share one block: a marker replaced again and again leaves the
// others as they were and asks a load for a few times its size, not once a
// replacement; a load that refuses the list's growth leaves it as it was.
TEST(MarkerList, ReplacedPayloadsGiveTheirRoomBack) {
    TRDLoadScope Load;
    TRDMarkerList L;
    const std::vector<uint8_t> Big(60000, 5);
    L.AddMarker(0xFE, "keep", 4);
    L.AddMarker(0xE1, Big.data(), int(Big.size()));
    L.AddMarker(0xFE, "", 0);
    L.AddMarker(0xE2, "last", 4);
    for (int I = 0; I < 1000; ++I) ASSERT_TRUE(L.SetMarker(1, 0xE1, Big.data(), int(Big.size())));
    L.DeleteMarker(2);
    ASSERT_EQ(L.Count(), 3);
    EXPECT_EQ(Payload(L, 0), "keep");
    EXPECT_EQ(Payload(L, 1), std::string(Big.begin(), Big.end()));
    EXPECT_EQ(Payload(L, 2), "last");
    EXPECT_LT(RDLoadWorkOf(TRDLoadWork::MemoryBlock) * 16, int64_t(10 * Big.size()));

    RDLoadRefuse("refused by the test");
    TRDMarkerList Refused;
    EXPECT_FALSE(Refused.AddMarker(0xFE, "x", 1));
    EXPECT_EQ(Refused.Count(), 0);
}

// A payload taken from the list itself is copied before its block drops what
// was replaced or grows, either of which moves the payloads.
TEST(MarkerList, APayloadOfTheListItselfIsCopiedAsItStood) {
    TRDMarkerList L;
    auto Text = [](char C) { return std::string(5000, C); };
    L.AddMarker(0xE1, Text('x').data(), 5000);
    L.AddMarker(0xE2, Text('y').data(), 5000);
    for (char C : {'w', 'v', 'u'}) ASSERT_TRUE(L.SetMarker(0, 0xE1, Text(C).data(), 5000));
    // Three payloads of four replaced: this one drops them, moving "u" where "y" stood.
    ASSERT_TRUE(L.SetMarker(0, 0xE1, L.MarkerData(1), L.MarkerLength(1)));
    // Each payload 5000 of "y", told in short.
    auto IsY = [&](int I) { return Payload(L, I) == Text('y') ? "yes" : Payload(L, I).substr(0, 8); };
    EXPECT_EQ(IsY(0), "yes");
    EXPECT_EQ(IsY(1), "yes");
    // Added past the block's room: copied from the block it left.
    for (int I = 0; I < 8; ++I) ASSERT_TRUE(L.AddMarker(0xFE, L.MarkerData(I), L.MarkerLength(I)));
    ASSERT_EQ(L.Count(), 10);
    for (int I = 0; I < 10; ++I) EXPECT_EQ(IsY(I), "yes") << I;
}

// ---- IPTC ----

TRDIPTCInfoList SampleIPTC() {
    TRDIPTCInfoList L;
    L.AddRecord(2, 25, "alpha", 5);
    L.AddRecord(2, 25, "beta", 4);
    L.AddRecord(2, 5, "Title here", 10);
    L.AddRecord(2, 120, "", 0); // empty: not written
    return L;
}

TEST(IPTCList, BothFormsReadBack) {
    const TRDIPTCInfoList L = SampleIPTC();
    for (bool Header : {true, false}) {
        std::vector<uint8_t> Buf;
        L.SaveToStandardBuffer(Buf, Header);
        EXPECT_EQ(Buf.size() % 2, 0u);
        TRDIPTCInfoList Back;
        Back.UserChanged = true;
        ASSERT_TRUE(Back.LoadFromStandardBuffer(Buf.data(), int(Buf.size())));
        EXPECT_FALSE(Back.UserChanged);
        const int First = Header ? 0 : 1; // the bare form starts with the record version
        ASSERT_EQ(Back.Count(), 3 + First);
        if (!Header) {
            EXPECT_EQ(Back.GetRecord(0).DataSet, 0);
            EXPECT_EQ(Back.GetRecord(0).Data, (std::vector<uint8_t>{0, 2}));
        }
        EXPECT_EQ(Back.GetRecord(First).Data, Bytes("alpha"));
        EXPECT_EQ(Back.GetRecord(First + 2).DataSet, 5);
    }
}

TEST(IPTCList, LengthFormsAndHeaderSize) {
    for (int Len : {32767, 32768, 70000}) {
        TRDIPTCInfoList L;
        std::vector<uint8_t> D = test::PatternBytes(size_t(Len));
        L.AddRecord(2, 202, D.data(), Len);
        std::vector<uint8_t> Buf;
        L.SaveToStandardBuffer(Buf, false);
        const bool Extended = Len > 32767;
        EXPECT_EQ(Buf[7 + 3], Extended ? 0x80 : 0x7F) << Len;
        TRDIPTCInfoList Back;
        ASSERT_TRUE(Back.LoadFromStandardBuffer(Buf.data(), int(Buf.size())));
        ASSERT_EQ(Back.Count(), 2);
        EXPECT_EQ(Back.GetRecord(1).Data, D);
    }
    TRDIPTCInfoList One;
    One.AddRecord(2, 25, "abcd", 4);
    std::vector<uint8_t> Buf;
    One.SaveToStandardBuffer(Buf, true);
    ASSERT_EQ(Buf.size(), 36u);
    EXPECT_EQ(std::vector<uint8_t>(Buf.begin() + 22, Buf.begin() + 26), (std::vector<uint8_t>{0, 0, 0, 9}));
    TRDIPTCInfoList None;
    None.SaveToStandardBuffer(Buf, true);
    EXPECT_TRUE(Buf.empty());
}

TEST(IPTCList, DamagedBlocksStopWithinTheirBytes) {
    TRDIPTCInfoList L;
    const std::vector<std::vector<uint8_t>> Cases = {
        {0x1C, 2, 25, 0x80, 0x04, 0, 0},                      // extended length cut short
        {0x1C, 2, 25, 0x80, 0x04, 0xFF, 0xFF, 0xFF, 0xF0, 1}, // negative length
        {0x1C, 2, 25, 0x00, 0x09, 'a', 'b'},                  // data cut short
        {0x1C, 2},                                            // header cut short
    };
    for (const auto& C : Cases) {
        // A heap copy of exactly the bytes, so a read past them shows under the sanitizer.
        auto Copy = std::make_unique<uint8_t[]>(C.size());
        std::memcpy(Copy.get(), C.data(), C.size());
        EXPECT_FALSE(L.LoadFromStandardBuffer(Copy.get(), int(C.size())));
        EXPECT_EQ(L.Count(), 0);
    }
    EXPECT_FALSE(L.LoadFromStandardBuffer(nullptr, 0));
}

TEST(IPTCList, NegativeExtendedLengthCountsByItsMagnitude) {
    // -2 as a 4-byte length: two bytes of data, then the next dataset.
    const std::vector<uint8_t> Block = {0x1C, 2,   25,   0x80, 0x04, 0xFF, 0xFF, 0xFF, 0xFE,
                                        'o',  'k', 0x1C, 2,    120,  0x00, 0x01, 'c'};
    auto Copy = std::make_unique<uint8_t[]>(Block.size());
    std::memcpy(Copy.get(), Block.data(), Block.size());
    TRDIPTCInfoList L;
    ASSERT_TRUE(L.LoadFromStandardBuffer(Copy.get(), int(Block.size())));
    ASSERT_EQ(L.Count(), 2);
    EXPECT_EQ(L.GetRecord(0).DataSet, 25);
    EXPECT_EQ(std::string(L.GetRecord(0).Data.begin(), L.GetRecord(0).Data.end()), "ok");
    EXPECT_EQ(L.GetRecord(1).DataSet, 120);
    // The largest magnitude, 2^31, runs past any block: the loop ends within the bytes.
    const std::vector<uint8_t> Huge = {0x1C, 2, 25, 0x80, 0x04, 0x80, 0, 0, 0, 'x'};
    std::memcpy(Copy.get(), Huge.data(), Huge.size());
    EXPECT_FALSE(L.LoadFromStandardBuffer(Copy.get(), int(Huge.size())));
}

TEST(IPTCList, ResourceSizeHoldingTheTagByteIsNotMistakenForData) {
    // 28 (0x1C) bytes of datasets: the size field ends in the tag marker's value.
    TRDIPTCInfoList L;
    L.AddRecord(2, 5, "0123456789012345678901", 23);
    std::vector<uint8_t> Buf;
    L.SaveToStandardBuffer(Buf, true);
    ASSERT_EQ(Buf[25], 0x1C);
    Buf[24] = 0x1C; // a size of 0x1C1C, longer than the data
    TRDIPTCInfoList Back;
    ASSERT_TRUE(Back.LoadFromStandardBuffer(Buf.data(), int(Buf.size())));
    ASSERT_EQ(Back.Count(), 1);
    EXPECT_EQ(Back.GetRecord(0).DataSet, 5);
}

// ---- against exiftool ----

bool HaveTools() { return test::HaveProgram("exiftool") && test::HaveProgram("convert"); }

// A JPEG with the segments put right after its start-of-image marker.
std::string SpliceJPEG(const std::string& Base, const std::vector<std::vector<uint8_t>>& Segments) {
    std::string J = test::ReadFile(Base);
    std::string Out = J.substr(0, 2);
    for (const auto& S : Segments) Out.append(S.begin(), S.end());
    return Out + J.substr(2);
}

// The payloads of the segments before the scan.
std::vector<std::pair<uint8_t, std::vector<uint8_t>>> Segments(const std::string& J) {
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> R;
    size_t P = 2;
    while (P + 4 <= J.size() && uint8_t(J[P]) == 0xFF && uint8_t(J[P + 1]) != 0xDA) {
        const size_t L = (uint8_t(J[P + 2]) << 8) | uint8_t(J[P + 3]);
        R.push_back({uint8_t(J[P + 1]), {J.begin() + long(P + 4), J.begin() + long(P + 2 + L)}});
        P += 2 + L;
    }
    return R;
}

TEST(JPEGMetadataTools, IPTCAndXMPWeWriteAreReadByExiftool) {
    if (!HaveTools()) GTEST_SKIP() << "exiftool or convert missing";
    test::TempDir Dir;
    const std::string Base = Dir / "base.jpg";
    ASSERT_EQ(test::RunCommand("convert -size 16x8 xc:gray " + ShellQuote(Base)).ExitCode, 0);

    std::vector<uint8_t> Iptc, Xmp;
    SampleIPTC().SaveToStandardBuffer(Iptc, true);
    RDSaveXMPToMarker("<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                      "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
                      "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt><rdf:li "
                      "xml:lang='x-default'>Our title</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF>"
                      "</x:xmpmeta>",
                      Xmp);
    const std::string Out = Dir / "out.jpg";
    test::WriteFile(Out, SpliceJPEG(Base, {test::JpegSegment(0xED, Iptc), test::JpegSegment(0xE1, Xmp)}));
    const auto R = test::RunCommand("exiftool -s -s -s -sep , -IPTC:Keywords -IPTC:ObjectName -XMP-dc:Title -Warning " +
                                    ShellQuote(Out));
    EXPECT_EQ(R.Output, "alpha,beta\nTitle here\nOur title\n");

    // The bare form in a TIFF's IPTC tag.
    const std::string Tif = Dir / "a.tif";
    ASSERT_EQ(test::RunCommand("convert -size 4x4 xc:gray -depth 8 " + ShellQuote(Tif)).ExitCode, 0);
    std::vector<uint8_t> Bare;
    SampleIPTC().SaveToStandardBuffer(Bare, false);
    test::WriteFile(Dir / "iptc.bin", Bare);
    ASSERT_EQ(test::RunCommand("exiftool -q -overwrite_original '-IPTC<=" + Dir / "iptc.bin" + "' " + ShellQuote(Tif))
                  .ExitCode,
              0);
    EXPECT_EQ(test::RunCommand("exiftool -s -s -s -sep , -IPTC:Keywords -IPTC:ObjectName " + ShellQuote(Tif)).Output,
              "alpha,beta\nTitle here\n");
}

TEST(JPEGMetadataTools, ExiftoolBlocksAreReadByUs) {
    if (!HaveTools()) GTEST_SKIP() << "exiftool or convert missing";
    test::TempDir Dir;
    const std::string J = Dir / "a.jpg";
    ASSERT_EQ(test::RunCommand("convert -size 16x8 xc:gray " + ShellQuote(J)).ExitCode, 0);
    ASSERT_EQ(test::RunCommand("exiftool -q -overwrite_original -IPTC:Keywords=one -IPTC:Keywords=two "
                               "-IPTC:City=Lyon -XMP-dc:Title=Mine -Make=Cam " +
                               ShellQuote(J))
                  .ExitCode,
              0);
    TRDMarkerList L;
    for (const auto& [Code, Data] : Segments(test::ReadFile(J))) L.AddMarker(Code, Data.data(), int(Data.size()));
    const int App13 = L.IndexOf(0xED);
    ASSERT_GE(App13, 0);
    TRDIPTCInfoList I;
    ASSERT_TRUE(I.LoadFromStandardBuffer(L.MarkerData(App13), L.MarkerLength(App13)));
    std::vector<std::string> Texts;
    for (int K = 0; K < I.Count(); ++K)
        if (I.GetRecord(K).Record == 2 && I.GetRecord(K).DataSet != 0)
            Texts.emplace_back(I.GetRecord(K).Data.begin(), I.GetRecord(K).Data.end());
    EXPECT_EQ(Texts, (std::vector<std::string>{"one", "two", "Lyon"}));

    std::string Packet;
    bool Found = false;
    for (int K = 0; K < L.Count(); ++K)
        if (L.MarkerType(K) == 0xE1 && RDLoadXMPFromMarker(L.MarkerData(K), L.MarkerLength(K), Packet)) Found = true;
    ASSERT_TRUE(Found);
    EXPECT_NE(Packet.find("Mine"), std::string::npos);
    L.Sort();
    EXPECT_EQ(std::memcmp(L.MarkerData(L.IndexOf(0xE1)), "Exif", 4), 0);
}

// ---- XMP ----

TEST(XMPMarker, FindAndBuild) {
    std::vector<uint8_t> Buf;
    RDSaveXMPToMarker("", Buf);
    ASSERT_EQ(Buf.size(), 29u);
    EXPECT_EQ(Buf[28], 0);
    EXPECT_EQ(RDFindXMPPacket(Buf.data(), int(Buf.size())), nullptr); // too short to hold a packet

    RDSaveXMPToMarker("<x/>", Buf);
    ASSERT_EQ(Buf.size(), 33u);
    EXPECT_EQ(RDFindXMPPacket(Buf.data(), int(Buf.size())), Buf.data() + 29);
    std::string Info = "old";
    ASSERT_TRUE(RDLoadXMPFromMarker(Buf.data(), int(Buf.size()), Info));
    EXPECT_EQ(Info, "<x/>");

    auto Exif = Bytes(std::string("Exif\0\0", 6) + std::string(40, 'x'));
    EXPECT_FALSE(RDLoadXMPFromMarker(Exif.data(), int(Exif.size()), Info));
    EXPECT_EQ(Info, "<x/>");
    auto NoZero = Bytes(std::string(RDXMPMarkerId) + "xxxxxx"); // no end to the identifier
    EXPECT_EQ(RDFindXMPPacket(NoZero.data(), int(NoZero.size())), nullptr);
}

} // namespace
} // namespace tess
