#include "imaging/core/annotations.h"
#include "imaging/core/iptc.h"
#include "imaging/core/tiffdirectory.h"
#include "imaging/core/tiffhandler.h"
#include "tests/support/rastertools.h"
#include "tests/support/tiffbuilder.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

using test::TiffBuilder;

class TIFFDirectoryTest : public ::testing::TestWithParam<bool> {
protected:
    bool Big() const { return GetParam(); }

    // Loads directory Index of a structure held in Stream.
    bool Load(TMemoryStream& Stream, const std::vector<uint8_t>& Bytes, int Index, TTIFFDirectoryReader& R,
              int& Count) {
        Stream.Clear();
        Stream.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
        R = {};
        R.LittleEndian = !Big();
        R.Stream = &Stream;
        return RDTIFFReadDirectory(Index, TiffBuilder::FirstOffset(Bytes, Big()), R, Count);
    }
};

TEST_P(TIFFDirectoryTest, TypedReadsAgreeInBothByteOrders) {
    TiffBuilder B(Big());
    auto& D = B.AddIFD();
    D.Short(256, {640});
    D.Short(297, {3, 10});
    D.Short(258, {8, 8, 8});
    D.Long(273, {100, 200, 300, 400, 500});
    D.Ascii(271, std::string("Camera\0\0", 8));
    D.Ascii(305, std::string("A\0", 2));
    D.Rational(282, 72, 0);
    D.Rational(283, 300, 2);
    D.Byte(40091, {'H', 0, 'i', 0, 0, 0});
    D.Byte(262, {2});
    const auto Bytes = B.Build();

    TMemoryStream S;
    TTIFFDirectoryReader R;
    int Count = 0;
    ASSERT_TRUE(Load(S, Bytes, 0, R, Count));
    EXPECT_EQ(Count, 1);
    EXPECT_EQ(R.EntryCount, 10);
    EXPECT_EQ(RDTIFFGetInteger(R, 256, -1), 640);
    EXPECT_EQ(RDTIFFGetInteger(R, 262, -1), 2);
    EXPECT_EQ(RDTIFFGetInteger(R, 999, -7), -7);
    EXPECT_EQ(RDTIFFGetIntegerAt(R, 297, 0, -1), 3);
    EXPECT_EQ(RDTIFFGetIntegerAt(R, 297, 1, -1), 10);
    EXPECT_EQ(RDTIFFGetIntegerAt(R, 297, 2, -1), -1);
    EXPECT_EQ(RDTIFFGetIntegerAt(R, 258, 2, -1), 8);
    EXPECT_EQ(RDTIFFGetIntegerAt(R, 273, 4, -1), 500);
    EXPECT_EQ(RDTIFFGetIntegerAt(R, 282, 0, -1), -1); // not SHORT or LONG
    std::vector<int32_t> V;
    ASSERT_EQ(RDTIFFGetIntegerArray(R, V, 273), 5);
    EXPECT_EQ(V, (std::vector<int32_t>{100, 200, 300, 400, 500}));
    ASSERT_EQ(RDTIFFGetIntegerArray(R, V, 256), 1);
    EXPECT_EQ(V[0], 640);
    EXPECT_EQ(RDTIFFGetString(R, 271), "Camera");
    EXPECT_EQ(RDTIFFGetString(R, 305), std::string("A\0", 2));
    EXPECT_DOUBLE_EQ(RDTIFFGetRational(R, 282), 72.0);
    EXPECT_DOUBLE_EQ(RDTIFFGetRational(R, 283), 150.0);
    EXPECT_DOUBLE_EQ(RDTIFFGetRationalAt(R, 283, 1), 0.0);
    EXPECT_EQ(RDTIFFGetWideString(R, 40091), L"Hi");
    int32_t Len = -1;
    auto Raw = RDTIFFGetRawData(R, 271, Len);
    EXPECT_EQ(Len, 8);
    EXPECT_EQ(std::string(Raw.begin(), Raw.end()), std::string("Camera\0\0", 8));
}

TEST_P(TIFFDirectoryTest, ChainsAreCountedAndLoopsEnd) {
    TiffBuilder B(Big());
    B.AddIFD().Short(256, {1});
    B.AddIFD().Short(256, {2});
    B.AddIFD().Short(256, {3});
    auto Bytes = B.Build();
    TMemoryStream S;
    TTIFFDirectoryReader R;
    int Count = 0;
    ASSERT_TRUE(Load(S, Bytes, 2, R, Count));
    EXPECT_EQ(Count, 3);
    EXPECT_EQ(RDTIFFGetInteger(R, 256, 0), 3);
    EXPECT_FALSE(Load(S, Bytes, 3, R, Count));
    EXPECT_EQ(Count, 3);

    // The third directory points back at the first: three directories, and an end.
    B.SetNext(Bytes, 2, B.IFDPosition(0));
    ASSERT_TRUE(Load(S, Bytes, 1, R, Count));
    EXPECT_EQ(Count, 3);
    EXPECT_FALSE(Load(S, Bytes, 5, R, Count));

    // A directory pointing at itself counts once.
    B.SetNext(Bytes, 0, B.IFDPosition(0));
    ASSERT_TRUE(Load(S, Bytes, 0, R, Count));
    EXPECT_EQ(Count, 1);
}

// 200,000 directories, counted in one walk whose reads grow with the file, not
// with the directories (a run of them, either way, is one read per block; a
// chain that jumps about is a small read per directory); loading the first one
// reads no further.
TEST_P(TIFFDirectoryTest, LongChainsAreWalkedInReadsOfTheirBytes) {
    using test::ChainLayout;
    struct Case {
        const char* Name;
        ChainLayout Layout;
        bool Loop;
        int64_t Reads; // per 1000 directories
    } cases[] = {
        {"forward", ChainLayout::Forward, false, 40},
        {"looping back to the first", ChainLayout::Forward, true, 40},
        {"backwards", ChainLayout::Backward, false, 40},
        {"scattered", ChainLayout::Scattered, false, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TiffBuilder B(Big());
        B.AddIFD().Short(256, {8}).Short(257, {8});
        const auto Bytes = test::WithLongChain(B, 199999, c.Layout, c.Loop);
        const int64_t First = TiffBuilder::FirstOffset(Bytes, Big());
        test::CountingStream S(Bytes.data(), int64_t(Bytes.size()));
        TTIFFDirectoryReader R;
        R.LittleEndian = !Big();
        R.Stream = &S;
        int Count = 0;
        ASSERT_TRUE(RDTIFFReadDirectory(199999, First, R, Count));
        EXPECT_EQ(Count, 200000);
        EXPECT_EQ(RDTIFFGetInteger(R, 254, 0), 1);
        EXPECT_LE(S.Reads, 200 * c.Reads + 8);
        EXPECT_LE(S.BytesRead, int64_t(Bytes.size()) * (c.Layout == ChainLayout::Scattered ? 64 : 2));

        S.Reads = 0;
        ASSERT_TRUE(RDTIFFLoadDirectory(0, First, R));
        EXPECT_EQ(RDTIFFGetInteger(R, 256, 0), 8);
        EXPECT_LE(S.Reads, 1);
        EXPECT_FALSE(RDTIFFLoadDirectory(200000, First, R));
    }
}

TEST_P(TIFFDirectoryTest, CountsFromTheFileNeverReachPastTheStream) {
    TiffBuilder B(Big());
    auto& D = B.AddIFD();
    D.Raw(273, rdtLONG, 0x10000000, 8);        // 1 GiB of offsets at offset 8
    D.Raw(270, rdtASCII, 0x7FFFFFFF, 8);       // a 2 GiB text
    D.Raw(33723, rdtUNDEFINED, 0x7FFFFFF0, 8); // raw data
    D.Raw(37500, rdtUNDEFINED, 0x7FFFFFF0, 8);
    const auto Bytes = B.Build();
    TMemoryStream S;
    TTIFFDirectoryReader R;
    int Count = 0;
    ASSERT_TRUE(Load(S, Bytes, 0, R, Count));
    std::vector<int32_t> V{42};
    EXPECT_EQ(RDTIFFGetIntegerArray(R, V, 273), 0);
    EXPECT_EQ(V, std::vector<int32_t>{42});
    EXPECT_EQ(RDTIFFGetString(R, 270), "");
    int32_t Len = -1;
    EXPECT_TRUE(RDTIFFGetRawData(R, 33723, Len).empty());
    EXPECT_EQ(Len, 0);
    TRDTagsHandler Note;
    RDTIFFLoadMakerNote(R, Note);
    EXPECT_EQ(Note.Reader.EntryCount, 0);

    // Every truncation of the structure: no directory, or a whole one.
    for (size_t Cut = 0; Cut < Bytes.size(); ++Cut) {
        std::vector<uint8_t> Part(Bytes.begin(), Bytes.begin() + long(Cut));
        const bool Loaded = Load(S, Part, 0, R, Count);
        if (Loaded) {
            EXPECT_EQ(R.EntryCount, 4) << Cut;
        }
    }
}

TEST_P(TIFFDirectoryTest, EmptyTagsReadAsNothing) {
    TiffBuilder B(Big());
    B.AddIFD().Raw(33723, rdtUNDEFINED, 0, 8).Raw(34675, rdtUNDEFINED, 0, 8).Short(256, {1});
    const auto Bytes = B.Build();
    TMemoryStream S;
    TTIFFDirectoryReader R;
    int Count = 0;
    ASSERT_TRUE(Load(S, Bytes, 0, R, Count));
    int32_t Len = -1;
    EXPECT_TRUE(RDTIFFGetRawData(R, 33723, Len).empty());
    EXPECT_EQ(Len, 0);
    TRDIPTCInfoList IPTC;
    RDTIFFReadIPTC(R, IPTC);
    EXPECT_EQ(IPTC.Count(), 0);
}

// A maker note laid out as a directory after the main one.
std::vector<uint8_t> NoteDirectory(bool Big, int N, uint16_t BadType, uint32_t BeyondOffset) {
    test::ByteWriter W(Big);
    W.U16(uint16_t(N));
    for (int I = 0; I < N; ++I) {
        W.U16(uint16_t(1 + I));
        if (I == 1 && BadType) {
            W.U16(BadType);
            W.U32(1);
            W.U32(0);
        } else if (I == 2) {
            W.U16(rdtSHORT); // inline 0: kept whatever its value
            W.U32(1);
            W.U16(0);
            W.U16(0);
        } else if (I == 3) {
            W.U16(rdtLONG); // data past the end of the file: skipped
            W.U32(4);
            W.U32(BeyondOffset);
        } else {
            W.U16(rdtSHORT);
            W.U32(1);
            W.U16(uint16_t(100 + I));
            W.U16(0);
        }
    }
    return W.Bytes;
}

TEST_P(TIFFDirectoryTest, MakerNoteIsCopiedAsALittleEndianDirectory) {
    struct Case {
        int N;
        uint16_t BadType;
        int Expected;
    };
    for (const Case C : {Case{5, 0, 4}, Case{300, 0, 0}, Case{5, 13, 0}}) {
        TiffBuilder B(Big());
        auto& D = B.AddIFD();
        D.Undefined(37500, NoteDirectory(Big(), C.N, C.BadType, 0x7FFFFF00));
        D.Long(700, {0x01020304, 0x05060708}); // the note's out-of-line data lives elsewhere
        const auto Bytes = B.Build();
        TMemoryStream S;
        TTIFFDirectoryReader R;
        int Count = 0;
        ASSERT_TRUE(Load(S, Bytes, 0, R, Count));
        TRDTagsHandler Note;
        RDTIFFLoadMakerNote(R, Note);
        ASSERT_EQ(Note.Reader.EntryCount, C.Expected) << C.N;
        if (C.Expected == 0) {
            EXPECT_EQ(Note.Data.GetSize(), 0);
            continue;
        }
        EXPECT_EQ(RDTIFFGetInteger(Note.Reader, 1, -1), 100);
        EXPECT_EQ(RDTIFFGetInteger(Note.Reader, 2, -1), 101);
        EXPECT_EQ(RDTIFFGetInteger(Note.Reader, 3, -1), 0);
        EXPECT_EQ(RDTIFFFindTag(4, Note.Reader), -1);
        EXPECT_EQ(RDTIFFGetInteger(Note.Reader, 5, -1), 104);
    }
}

TEST_P(TIFFDirectoryTest, MakerNoteValuesAreRelocated) {
    TiffBuilder B(Big());
    auto& D = B.AddIFD();
    test::ByteWriter W(Big());
    W.U16(1);
    W.U16(7);
    W.U16(rdtLONG);
    W.U32(3);
    W.U32(0); // patched below: the values follow the directory in the file
    auto Note = W.Bytes;
    D.Undefined(37500, Note);
    auto Bytes = B.Build();
    // Append three LONGs and point the note's entry at them.
    const uint32_t At = uint32_t(Bytes.size());
    test::ByteWriter V(Big());
    V.U32(11);
    V.U32(22);
    V.U32(33);
    Bytes.insert(Bytes.end(), V.Bytes.begin(), V.Bytes.end());
    const size_t NotePos = B.ValuePosition(0, 37500);
    test::ByteWriter P(Big());
    P.U32(At);
    std::copy(P.Bytes.begin(), P.Bytes.end(), Bytes.begin() + long(NotePos + 2 + 8));

    TMemoryStream S;
    TTIFFDirectoryReader R;
    int Count = 0;
    ASSERT_TRUE(Load(S, Bytes, 0, R, Count));
    TRDTagsHandler H;
    RDTIFFLoadMakerNote(R, H);
    ASSERT_EQ(H.Reader.EntryCount, 1);
    EXPECT_EQ(RDTIFFGetIntegerAt(H.Reader, 7, 0, -1), 11);
    EXPECT_EQ(RDTIFFGetIntegerAt(H.Reader, 7, 2, -1), 33);
    EXPECT_EQ(H.Reader.Entries[0].Value, 2u + 12u); // right after the one entry slot
}

TEST_P(TIFFDirectoryTest, MetadataBlocksOfADirectory) {
    TRDImagingAnnot Marks;
    auto M = std::make_unique<TRDImagingObject>();
    M->Attributes[0] = 2;
    Marks.Objects.push_back(std::move(M));
    std::vector<uint8_t> Block;
    Marks.SaveToStandardBuffer(Block);
    TiffBuilder B(Big());
    B.AddIFD().Undefined(32932, Block).Short(700, {1, 2, 3}).Raw(33723, rdtLONG, 0x30000000, 8);
    const auto Bytes = B.Build();
    TMemoryStream S;
    TTIFFDirectoryReader R;
    int Count = 0;
    ASSERT_TRUE(Load(S, Bytes, 0, R, Count));
    TRDImagingAnnot Read;
    RDTIFFReadImagingAnnotations(R, Read);
    ASSERT_EQ(Read.Count(), 1);
    EXPECT_EQ(Read.Objects[0]->MarkType(), 2);
    std::string Xmp = "old";
    RDTIFFReadXMP(R, Xmp); // SHORT is not an XMP type
    EXPECT_EQ(Xmp, "");
    TRDIPTCInfoList IPTC;
    IPTC.AddRecord(2, 5, "x", 1);
    RDTIFFReadIPTC(R, IPTC); // a block far larger than the file
    EXPECT_EQ(IPTC.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TIFFDirectoryTest, ::testing::Values(false, true),
                         [](const auto& Info) { return Info.param ? "MM" : "II"; });

TEST(TIFFDirectory, GPSVersionText) {
    EXPECT_EQ(RDTIFFVersionIDToText({2, 2, 0, 0}), "2.2.0.0");
    EXPECT_EQ(RDTIFFVersionIDToText({2, 3, 0, 0, 9}), "2.3.0.0");
    EXPECT_EQ(RDTIFFTextToVersionID("2.2.0.0"), (std::vector<uint8_t>{2, 2, 0, 0}));
    EXPECT_EQ(RDTIFFTextToVersionID("2.x.1"), (std::vector<uint8_t>{2, 0, 1}));
}

TEST(TIFFDirectory, TagsHandlerReadsOnlyTheEntriesItsDataHolds) {
    TRDTagsHandler H;
    H.Update();
    EXPECT_EQ(H.Reader.EntryCount, 0);
    const uint8_t Data[] = {5, 0, 0x01, 0x01, 3, 0, 1, 0, 0, 0, 0x80, 0x02, 0, 0}; // claims 5, holds 1
    H.Data.WriteBuffer(Data, sizeof Data);
    H.Update();
    ASSERT_EQ(H.Reader.EntryCount, 1);
    EXPECT_EQ(RDTIFFGetInteger(H.Reader, 257, -1), 640);
    H.Data.Clear();
    H.Update();
    EXPECT_EQ(H.Reader.EntryCount, 0);
}

TEST(TIFFDirectory, TagsHandlerAssignCopiesAndRereadsAndClearEmpties) {
    TRDTagsHandler Source, Copy;
    const uint8_t Data[] = {1, 0, 0x01, 0x01, 3, 0, 1, 0, 0, 0, 0x80, 0x02, 0, 0};
    Source.Data.WriteBuffer(Data, sizeof Data);
    Source.Update();
    const uint8_t Old[] = {1, 0, 0x00, 0x01, 3, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0xEE, 0xEE};
    Copy.Data.WriteBuffer(Old, sizeof Old);
    Copy.Update();

    Copy.Assign(&Source);
    ASSERT_EQ(Copy.Data.GetSize(), int64_t(sizeof Data)); // nothing of the old data is left behind
    ASSERT_EQ(Copy.Reader.EntryCount, 1);
    EXPECT_EQ(RDTIFFGetInteger(Copy.Reader, 257, -1), 640);
    EXPECT_EQ(RDTIFFGetInteger(Copy.Reader, 256, -1), -1);
    Copy.Assign(nullptr);
    EXPECT_EQ(Copy.Reader.EntryCount, 1);

    Copy.Clear();
    EXPECT_EQ(Copy.Data.GetSize(), 0);
    EXPECT_EQ(Copy.Reader.EntryCount, 0);
    TRDTagsHandler Empty;
    Source.Assign(&Empty);
    EXPECT_EQ(Source.Reader.EntryCount, 0);
    EXPECT_EQ(Source.Data.GetSize(), 0);
}

} // namespace
} // namespace tess
