#include "platform/kernel/largeblocks.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace tess {
namespace {

bool AllZero(const void* P, size_t N) {
    const auto* b = static_cast<const uint8_t*>(P);
    for (size_t i = 0; i < N; i += 4093)
        if (b[i]) return false;
    return b[N - 1] == 0;
}

// The smaps record of the mapping holding Address, empty when none does.
std::string MappingRecord(const void* Address) {
    std::ifstream in("/proc/self/smaps");
    auto at = reinterpret_cast<uintptr_t>(Address);
    std::string record;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        uintptr_t lo = 0, hi = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &lo, &hi) == 2 && line.find(':') > line.find(' ')) {
            if (inside) break;
            inside = lo <= at && at < hi;
        }
        if (inside) record += line + "\n";
    }
    return record;
}

class LargeBlocks : public ::testing::Test {
protected:
    void SetUp() override { ReleaseLargeBlocks(); }
    void TearDown() override { ReleaseLargeBlocks(); }
};

TEST_F(LargeBlocks, AlignedZeroFilledAndRoundedToTheAlignment) {
    for (size_t bytes : {LargeBlockMapThreshold, LargeBlockMapThreshold + 1, size_t{25} << 20}) {
        SCOPED_TRACE(bytes);
        size_t length = 0;
        void* p = AllocLargeBlock(bytes, length);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % LargeBlockAlignment, 0u);
        EXPECT_GE(length, bytes);
        EXPECT_LT(length - bytes, LargeBlockAlignment);
        EXPECT_EQ(length % LargeBlockAlignment, 0u);
        EXPECT_TRUE(AllZero(p, length));
        static_cast<uint8_t*>(p)[length - 1] = 1; // the whole length is ours
        FreeLargeBlock(p, length);
    }
}

TEST_F(LargeBlocks, AsksForHugePages) {
    std::ifstream policy("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(policy, modes);
    if (modes.empty() || modes.find("[never]") != std::string::npos) GTEST_SKIP() << "no huge pages here";
    size_t length = 0;
    void* p = AllocLargeBlock(size_t{8} << 20, length);
    ASSERT_NE(p, nullptr);
    std::string record = MappingRecord(p);
    size_t at = record.find("THPeligible:");
    ASSERT_NE(at, std::string::npos) << record;
    EXPECT_EQ(std::atoi(record.c_str() + at + 12), 1) << record;
    FreeLargeBlock(p, length);
}

// Small containers stay on the heap; large ones get an aligned mapping with huge
// pages asked for, outside the image cache; growing and shrinking keeps the data.
TEST_F(LargeBlocks, HugePageAllocatorServesVectorsOfAnySize) {
    std::vector<uint32_t, THugePageAllocator<uint32_t>> v(100, 7u);
    EXPECT_EQ(v[99], 7u);
    v.resize((HugePageAllocatorThreshold / 4) * 3, 9u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()) % LargeBlockAlignment, 0u);
    EXPECT_EQ(v[0], 7u);
    EXPECT_EQ(v.back(), 9u);
    EXPECT_EQ(MappingRecord(v.data()).find("THPeligible:") != std::string::npos, true);
    v.resize(10);
    v.shrink_to_fit();
    EXPECT_EQ(v[9], 7u);
    EXPECT_EQ(CachedLargeBlockCount(), 0u);
}

TEST_F(LargeBlocks, ReusedBlockComesBackZeroFilled) {
    size_t length = 0;
    void* p = AllocLargeBlock(size_t{9} << 20, length);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xA5, length); // a previous image's pixels
    FreeLargeBlock(p, length);
    EXPECT_EQ(CachedLargeBlockCount(), 1u);

    size_t again = 0;
    void* q = AllocLargeBlock(size_t{9} << 20, again);
    EXPECT_EQ(q, p); // the same image size takes the kept block
    EXPECT_EQ(again, length);
    EXPECT_EQ(CachedLargeBlockCount(), 0u);
    EXPECT_TRUE(AllZero(q, again));
    FreeLargeBlock(q, again);
}

TEST_F(LargeBlocks, KeepsOnlyTheNewestBlocks) {
    const size_t sizes[] = {size_t{6} << 20, size_t{8} << 20, size_t{10} << 20};
    std::vector<std::pair<void*, size_t>> blocks;
    for (size_t s : sizes) {
        size_t length = 0;
        void* p = AllocLargeBlock(s, length);
        ASSERT_NE(p, nullptr);
        blocks.emplace_back(p, length);
    }
    for (auto [p, length] : blocks) FreeLargeBlock(p, length);
    EXPECT_EQ(CachedLargeBlockCount(), LargeBlockCacheCount);

    // A size nobody freed gets a new mapping and leaves the kept ones alone.
    size_t length = 0;
    void* other = AllocLargeBlock(size_t{12} << 20, length);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(CachedLargeBlockCount(), LargeBlockCacheCount);
    FreeLargeBlock(other, length);

    ReleaseLargeBlocks();
    EXPECT_EQ(CachedLargeBlockCount(), 0u);
}

} // namespace
} // namespace tess
