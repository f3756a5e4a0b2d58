#include "imaging/core/annotations.h"
#include "imaging/core/bitmap.h"
#include "imaging/core/dicomtags.h"
#include "imaging/library/startup.h"
#include "imaging/view/viewunit.h"
#include "platform/sys/exception.h"
#include "tests/support/testimages.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace tess {
namespace {

std::unique_ptr<TRDImagingObject> Mark(int32_t Type) {
    auto O = std::make_unique<TRDImagingObject>();
    O->Attributes[0] = uint8_t(Type);
    for (size_t I = 4; I < O->Attributes.size(); ++I) O->Attributes[I] = uint8_t(I);
    return O;
}

int32_t IntAt(const std::vector<uint8_t>& B, size_t At) {
    int32_t V;
    std::memcpy(&V, &B[At], 4);
    return V;
}

// Calls Visit(type, name, data offset, data length) for every named block of
// the marks' records, in order.
template <class F>
void ForEachNamedBlock(const std::vector<uint8_t>& B, F Visit) {
    size_t P = 8;
    while (P + 8 <= B.size()) {
        const int32_t T = IntAt(B, P);
        P += 8;
        if (T == 5) {
            P += 164;
            continue;
        }
        const std::string Name(reinterpret_cast<const char*>(&B[P]), strnlen(reinterpret_cast<const char*>(&B[P]), 8));
        const size_t L = size_t(IntAt(B, P + 8));
        Visit(T, Name, P + 12, L);
        P += 12 + L;
    }
}

// The data of the first named block called Name, or empty.
std::vector<uint8_t> NamedData(const std::vector<uint8_t>& B, const std::string& Wanted) {
    std::vector<uint8_t> R;
    bool found = false;
    ForEachNamedBlock(B, [&](int32_t, const std::string& Name, size_t At, size_t L) {
        if (found || Name != Wanted) return;
        found = true;
        R.assign(B.begin() + long(At), B.begin() + long(At + L));
    });
    return R;
}

// The texts of every named block of a record type, in order: "name=text".
std::vector<std::string> NamedTexts(const std::vector<uint8_t>& B, int32_t Type) {
    std::vector<std::string> R;
    ForEachNamedBlock(B, [&](int32_t T, const std::string& Name, size_t At, size_t) {
        if (T == Type && (Name == "OiGroup" || Name == "OiIndex"))
            R.push_back(Name + "=" + reinterpret_cast<const char*>(&B[At]));
    });
    return R;
}

bool SamePixels(TRDBitmap& A, TRDBitmap& B) {
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight()) return false;
    for (int Y = 0; Y < A.GetHeight(); ++Y)
        for (int X = 0; X < A.GetWidth(); ++X)
            if (!(A.GetPixelRGB(X, Y) == B.GetPixelRGB(X, Y))) return false;
    return true;
}

TEST(ImagingAnnotations, SaveAndLoadKeepEveryMark) {
    RDConnectUnits(); // the DIB conversions of image marks
    TRDImagingAnnot A;
    auto Line = Mark(3);
    Line->Points = {{1, 2}, {-30, 40}, {500, 6}};
    auto Text = Mark(7);
    Text->Text = "Hello note";
    Text->HasText = true;
    Text->SetFontHeight(-17);
    auto Image = Mark(1);
    Image->Image = test::PatternBitmap(7, 5);
    A.Objects.push_back(std::move(Line));
    A.Objects.push_back(std::move(Text));
    A.Objects.push_back(std::move(Image));
    A.Objects.push_back(Mark(2)); // attributes only

    std::vector<uint8_t> B;
    A.SaveToStandardBuffer(B);
    ASSERT_GT(B.size(), 8u);
    EXPECT_EQ(IntAt(B, 0), 0);
    EXPECT_EQ(IntAt(B, 4), 1);
    EXPECT_EQ(NamedTexts(B, 2), (std::vector<std::string>{"OiGroup=0", "OiIndex=1"}));
    EXPECT_EQ(NamedTexts(B, 6), (std::vector<std::string>{"OiGroup=0", "OiIndex=0", "OiGroup=0", "OiIndex=1",
                                                          "OiGroup=0", "OiIndex=2", "OiGroup=0", "OiIndex=3"}));

    TRDImagingAnnot Back;
    Back.UserChanged = true;
    Back.LoadFromStandardBuffer(B.data(), int(B.size()));
    EXPECT_FALSE(Back.UserChanged);
    ASSERT_EQ(Back.Count(), 4);
    for (int I = 0; I < 4; ++I) EXPECT_EQ(Back.Objects[size_t(I)]->Attributes, A.Objects[size_t(I)]->Attributes) << I;
    ASSERT_EQ(Back.Objects[0]->Points.size(), 3u);
    EXPECT_EQ(Back.Objects[0]->Points[1].x, -30);
    EXPECT_EQ(Back.Objects[0]->Points[1].y, 40);
    EXPECT_EQ(Back.Objects[1]->Text, "Hello note");
    EXPECT_EQ(Back.Objects[1]->FontHeight(), -17); // same screen: same height
    // The image travels as the packed DIB of the whole picture at 200 dpi and comes back as pixels.
    const std::vector<uint8_t> DIB = NamedData(B, "OiDIB");
    ASSERT_GE(DIB.size(), 40u);
    EXPECT_EQ(IntAt(DIB, 4), 7);
    EXPECT_EQ(IntAt(DIB, 8), 5);
    EXPECT_EQ(IntAt(DIB, 24), 7874); // 200 dpi in pixels per metre
    EXPECT_EQ(IntAt(DIB, 28), 7874);
    ASSERT_NE(Back.Objects[2]->Image, nullptr);
    EXPECT_TRUE(SamePixels(*Back.Objects[2]->Image, *A.Objects[2]->Image));
    EXPECT_EQ(Back.Objects[3]->Image, nullptr);

    // Loading adds to what is there; Assign copies deeply.
    Back.LoadFromStandardBuffer(B.data(), int(B.size()));
    EXPECT_EQ(Back.Count(), 8);
    TRDImagingAnnot Copy;
    Copy.Assign(&A);
    A.Clear();
    ASSERT_EQ(Copy.Count(), 4);
    EXPECT_EQ(Copy.Objects[1]->Text, "Hello note");
    ASSERT_NE(Copy.Objects[2]->Image, nullptr);
    EXPECT_TRUE(SamePixels(*Copy.Objects[2]->Image, *Back.Objects[2]->Image));

    // A DIB block that does not decode leaves the mark without an image.
    std::vector<uint8_t> Broken = B;
    const auto At = std::search(Broken.begin(), Broken.end(), DIB.begin(), DIB.begin() + 40);
    ASSERT_NE(At, Broken.end());
    std::fill(At, At + 4, uint8_t(0)); // a header size of 0
    TRDImagingAnnot Bad;
    Bad.LoadFromStandardBuffer(Broken.data(), int(Broken.size()));
    ASSERT_EQ(Bad.Count(), 4);
    EXPECT_EQ(Bad.Objects[2]->Image, nullptr);
}

// Text heights follow the screen the view unit reports: a mark saved at 120 dpi
// reads larger on a 96-dpi screen and the same on its own.
TEST(ImagingAnnotations, TextHeightsScaleByTheScreenResolution) {
    struct TRestore {
        ~TRestore() { RDScreenDPIX = RDScreenDPIY = 96; }
    } restore;
    RDScreenDPIX = RDScreenDPIY = 120;
    TRDImagingAnnot A;
    auto Text = Mark(7);
    Text->Text = "Big";
    Text->HasText = true;
    Text->SetFontHeight(20);
    A.Objects.push_back(std::move(Text));
    A.Objects.push_back(Mark(1));
    std::vector<uint8_t> B;
    A.SaveToStandardBuffer(B);
    // The creation scale (72000 div 120) and the image mark's resolutions.
    std::vector<uint8_t> Scale(4), Dpi(16);
    const int32_t ScaleValue = 600, DpiValues[4] = {120, 120, 120, 120};
    std::memcpy(Scale.data(), &ScaleValue, 4);
    std::memcpy(Dpi.data(), DpiValues, 16);
    EXPECT_NE(std::search(B.begin(), B.end(), Scale.begin(), Scale.end()), B.end());
    EXPECT_NE(std::search(B.begin(), B.end(), Dpi.begin(), Dpi.end()), B.end());

    TRDImagingAnnot Same;
    Same.LoadFromStandardBuffer(B.data(), int(B.size()));
    ASSERT_EQ(Same.Count(), 2);
    EXPECT_EQ(Same.Objects[0]->FontHeight(), 20);
    RDScreenDPIX = RDScreenDPIY = 96;
    TRDImagingAnnot Other;
    Other.LoadFromStandardBuffer(B.data(), int(B.size()));
    ASSERT_EQ(Other.Count(), 2);
    EXPECT_EQ(Other.Objects[0]->FontHeight(), 25); // 72000 / 600 x 20 / 96

    // The view unit's start-up takes them from the screen.
    RDScreenDPIX = RDScreenDPIY = 1;
    RDViewInitialize();
    EXPECT_EQ(RDScreenDPIX, RDViewUnit.LogPixelsX);
    EXPECT_EQ(RDScreenDPIY, RDViewUnit.LogPixelsY);
    EXPECT_GT(RDScreenDPIY, 1);
}

TEST(ImagingAnnotations, EmptyZeroTypesAndDamagedBlocks) {
    TRDImagingAnnot A;
    std::vector<uint8_t> B{1, 2, 3};
    A.SaveToStandardBuffer(B);
    EXPECT_TRUE(B.empty());
    A.LoadFromStandardBuffer(B.data(), 0);
    EXPECT_EQ(A.Count(), 0);

    A.Objects.push_back(Mark(0)); // no mark type: not a mark
    A.Objects.push_back(Mark(4));
    A.Objects[1]->Points = {{7, 8}};
    A.SaveToStandardBuffer(B);
    TRDImagingAnnot Back;
    Back.LoadFromStandardBuffer(B.data(), int(B.size()));
    ASSERT_EQ(Back.Count(), 1);
    EXPECT_EQ(Back.Objects[0]->MarkType(), 4);

    // An unknown record whose payload looks like a mark record is stepped over whole.
    std::vector<uint8_t> Odd = {0, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 8, 0, 0, 0, 5, 0, 0, 0, 164, 0, 0, 0};
    TRDImagingAnnot C;
    C.LoadFromStandardBuffer(Odd.data(), int(Odd.size()));
    EXPECT_EQ(C.Count(), 0);

    // Every cut of a real block: no crash, no read past its bytes.
    for (size_t Cut = 0; Cut <= B.size(); ++Cut) {
        auto Part = std::make_unique<uint8_t[]>(Cut + 1);
        std::memcpy(Part.get(), B.data(), Cut);
        TRDImagingAnnot D;
        D.LoadFromStandardBuffer(Part.get(), int(Cut));
        EXPECT_LE(D.Count(), 1);
    }
    // Counts in the blocks larger than the blocks.
    auto Big = B;
    for (size_t P = 8; P + 4 <= Big.size(); P += 4)
        if (IntAt(Big, P) == 1) std::memset(&Big[P], 0x7F, 4);
    TRDImagingAnnot E;
    E.LoadFromStandardBuffer(Big.data(), int(Big.size()));
}

TEST(DICOMTags, AddAssignAndRepresentation) {
    TRDDICOMTags T;
    std::vector<uint8_t> V = {'A', 'B', 'C', 0};
    EXPECT_EQ(T.AddTag(0x0010, 0x0010, "PN", V, 3), 0);
    EXPECT_EQ(T.AddTag(0x0028, 0x0010, "U", {1, 2}, 2), 1);
    EXPECT_EQ(T.AddTag(0x7FE0, 0x0010, "OB", {1, 2, 3}, -1), 2);
    EXPECT_EQ(T.AddTag(0x0008, 0x0020, "DA", {'2', '0'}, 2), 3); // no zero byte of the reader
    EXPECT_EQ(std::string(T.GetTag(0).VR, 2), "PN");
    EXPECT_EQ(T.GetTag(1).VR[0], 0);
    EXPECT_EQ(T.GetTag(1).VR[1], 0);
    EXPECT_TRUE(T.GetTag(2).Data.empty());
    EXPECT_EQ(T.GetTag(2).Length, 0);

    TRDDICOMTags C;
    C.AddTag(1, 1, "XX", {}, 0);
    C.Assign(&T);
    ASSERT_EQ(C.Count(), 4);
    EXPECT_EQ(C.GetTag(0).Data, V);
    EXPECT_EQ(C.GetTag(3).Data, (std::vector<uint8_t>{'2', '0', 0}));
    EXPECT_EQ(C.GetTag(3).Group, 0x0008);
    C.Clear();
    EXPECT_EQ(C.Count(), 0);
    EXPECT_THROW(C.GetTag(0), EListError);
}

} // namespace
} // namespace tess
