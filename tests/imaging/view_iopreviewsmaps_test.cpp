#include "imaging/view/iopreviewsmaps.h"

#include <gtest/gtest.h>

#include <string>

namespace tess {
namespace {

using L = TIOPreviewColourList;

// Every item maps back to itself, the 32-bit BMP choice included.
TEST(IOPreviewsMapsTest, ColourItemsRoundTrip) {
    for (L list : {L::TIFFFull, L::TIFFSimple, L::GIF, L::BMP, L::PCX, L::PNGTGA}) {
        auto items = RDPreviewColourItems(list);
        ASSERT_FALSE(items.empty());
        for (size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << int(list) << " " << items[i].Text);
            EXPECT_EQ(RDPreviewColourIndex(list, items[i].Samples, items[i].Bits), int(i));
        }
    }
    EXPECT_EQ(std::string(RDPreviewColourItems(L::BMP)[4].Text), "16M (32bit)");
}

TEST(IOPreviewsMapsTest, ColourSelectionFromParameters) {
    struct Case {
        L List;
        int Samples, Bits, Item;
    };
    const Case cases[] = {{L::TIFFFull, 1, 3, 1},     {L::TIFFFull, 1, 6, 2}, {L::TIFFFull, 4, 8, -1},
                          {L::TIFFSimple, 1, 16, -1}, {L::BMP, 3, 5, 3},      {L::BMP, 1, 2, -1},
                          {L::PCX, 3, 1, 3},          {L::PNGTGA, 1, 4, 1},   {L::PNGTGA, 4, 8, 2},
                          {L::GIF, 1, 5, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.List) << " " << c.Samples << "/" << c.Bits);
        EXPECT_EQ(RDPreviewColourIndex(c.List, c.Samples, c.Bits), c.Item);
    }
}

// Values without an item show as uncompressed, never as another compression.
TEST(IOPreviewsMapsTest, TIFFCompressionItems) {
    struct Case {
        int Value;
        bool LZW;
        int Item;
    };
    const Case cases[] = {{0, true, 0},  {4, false, 4}, {5, true, 5}, {7, true, 6},  {9, true, 8},  {7, false, 5},
                          {9, false, 7}, {5, false, 0}, {6, true, 0}, {10, true, 0}, {-3, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Value << (c.LZW ? " with LZW" : ""));
        EXPECT_EQ(CompressionToIndex(c.Value, c.LZW), c.Item);
    }
    for (bool lzw : {true, false})
        for (int i = 0; i < (lzw ? 9 : 8); ++i) EXPECT_EQ(CompressionToIndex(IndexToCompression(i, lzw), lzw), i);
    EXPECT_EQ(IndexToCompression(-1, true), 0);
    EXPECT_EQ(IndexToCompression(20, false), 0);
}

TEST(IOPreviewsMapsTest, PagesOfTheCurrentType) {
    bool shown;
    EXPECT_EQ(RDPreviewResolvePages(ioppCurrentType, 1, shown), ioppCurrentType | ioppTIFF);
    EXPECT_TRUE(shown);
    EXPECT_EQ(RDPreviewResolvePages(ioppCurrentType, 99, shown), ioppCurrentType);
    EXPECT_FALSE(shown);
    EXPECT_EQ(RDPreviewResolvePages(ioppJPEG, 1, shown), ioppJPEG);
    EXPECT_TRUE(shown);
    EXPECT_EQ(RDPreviewPageOfFileType(14), ioppJ2000);
}

TEST(IOPreviewsMapsTest, WordsOfTheCaptions) {
    int found = 0;
    for (const TIOPreviewWord& w : RDPreviewWords()) {
        std::string name = w.Control;
        if (name == "Form") {
            EXPECT_EQ(w.Word, 37);
            ++found;
        } else if (name == "Of") {
            EXPECT_FALSE(w.Colon);
            ++found;
        } else if (name == "Button4") {
            EXPECT_EQ(w.Word, 120);
            ++found;
        }
    }
    EXPECT_EQ(found, 3);
}

} // namespace
} // namespace tess
