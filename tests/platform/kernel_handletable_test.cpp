#include "platform/kernel/handletable.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

TEST(HandleTable, StaleAndForeignHandlesNameNothing) {
    THandleTable<int, std::unique_ptr<int>> owned(1);
    THandleTable<int> shared(2);
    uintptr_t a = owned.Add(std::make_unique<int>(7));
    ASSERT_NE(a, 0u);
    ASSERT_NE(owned.Get(a), nullptr);
    EXPECT_EQ(*owned.Get(a), 7);
    // Another table's tag is refused even where the slot and generation match.
    uintptr_t s = shared.Add(std::make_shared<int>(8));
    EXPECT_EQ(owned.Get(s), nullptr);
    EXPECT_EQ(shared.Get(a), nullptr);

    std::unique_ptr<int> back = owned.Remove(a);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*back, 7);
    EXPECT_EQ(owned.Get(a), nullptr);
    EXPECT_EQ(owned.Remove(a), nullptr);
    // The slot is used again under a new generation: the old handle stays stale.
    uintptr_t b = owned.Add(std::make_unique<int>(9));
    EXPECT_NE(b, a);
    EXPECT_EQ(b & 0x0FFFFFFF, a & 0x0FFFFFFF);
    EXPECT_EQ(owned.Get(a), nullptr);
    EXPECT_EQ(*owned.Get(b), 9);
    for (uintptr_t junk : {uintptr_t(0), uintptr_t(1), ~uintptr_t(0), b + 1}) EXPECT_EQ(owned.Get(junk), nullptr);

    // A shared table hands out shares that outlive the removal.
    std::shared_ptr<int> share = shared.Get(s);
    EXPECT_NE(shared.Remove(s), nullptr);
    EXPECT_EQ(shared.Get(s), nullptr);
    EXPECT_EQ(*share, 8);
}

} // namespace
