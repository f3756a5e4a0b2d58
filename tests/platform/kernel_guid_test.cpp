#include "platform/kernel/guid.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace tess {
namespace {

TEST(GuidTest, RandomVersionFourAndDistinct) {
    std::set<std::tuple<uint32_t, uint16_t, uint16_t, uint64_t>> seen;
    for (int i = 0; i < 1000; ++i) {
        TGUID g;
        ASSERT_EQ(CoCreateGuid(&g), 0);
        EXPECT_EQ(g.D3 >> 12, 4);
        EXPECT_EQ(g.D4[0] & 0xC0, 0x80);
        uint64_t tail = 0;
        for (uint8_t b : g.D4) tail = tail << 8 | b;
        seen.emplace(g.D1, g.D2, g.D3, tail);
    }
    EXPECT_EQ(seen.size(), 1000u);
    EXPECT_NE(CoCreateGuid(nullptr), 0);
}

} // namespace
} // namespace tess
