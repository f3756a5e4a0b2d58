#include "imaging/core/constanttext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

using namespace tess;

namespace {

constexpr auto First() { return std::to_array<std::string_view>({"Preview", "", "Größe"}); }
constexpr auto Second() { return std::to_array<std::string_view>({"x", "yy"}); }
constexpr auto kJoined = RDPackTexts([] { return RDJoinTexts(First(), Second()); });

constexpr auto kLong = RDPackTexts([] {
    std::array<std::string_view, 3> texts{};
    texts[0] = std::string_view("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    texts[1] = "";
    texts[2] = "end";
    return texts;
});

struct TRow {
    TRDFixedText<8> Text = {};
    int Key = 0;
};
constexpr TRow kRows[] = {{.Text = "seven77", .Key = 1}, {.Key = 2}};

} // namespace

TEST(ConstantText, PackedListsGiveBackEveryTextWithItsEnd) {
    static_assert(kJoined.size() == 5);
    const std::string_view expected[] = {"Preview", "", "Größe", "x", "yy"};
    for (size_t i = 0; i < kJoined.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kJoined[i], expected[i]);
        // Each text is followed by a NUL, so it also serves as a C string.
        EXPECT_EQ(kJoined[i].data()[kJoined[i].size()], '\0');
    }
    EXPECT_STREQ(kJoined[2].data(), "Größe");
    static_assert(std::is_same_v<decltype(kJoined)::TOffset, uint16_t>);
    static_assert(std::is_same_v<TRDPackedTexts<0x10000, 1>::TOffset, uint32_t>);
}

TEST(ConstantText, PackingIsDoneWhileCompiling) {
    static_assert(kJoined[0] == "Preview" && kJoined[4] == "yy");
    static_assert(kLong[0].size() == 64 && kLong[1].empty() && kLong[2] == "end");
    EXPECT_EQ(kLong[2], "end");
}

TEST(ConstantText, FixedTextsHoldTheirTextInTheRow) {
    static_assert(kRows[0].Text.View() == "seven77" && kRows[1].Text.empty());
    EXPECT_STREQ(kRows[0].Text, "seven77");
    EXPECT_STREQ(kRows[1].Text.c_str(), "");
    // The text lies inside the row itself: nothing points elsewhere.
    const char* row = reinterpret_cast<const char*>(&kRows[0]);
    EXPECT_GE(kRows[0].Text.c_str(), row);
    EXPECT_LT(kRows[0].Text.c_str(), row + sizeof(TRow));
    EXPECT_EQ(std::strlen(kRows[0].Text), 7u);
}
