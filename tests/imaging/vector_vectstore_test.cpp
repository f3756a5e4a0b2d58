// The object list of a vector view's store: records stay where they were made
// as the list grows past its blocks, keep their handles and order, and go with
// the list when it is moved or emptied.
#include "imaging/vector/vectstore.h"

#include <gtest/gtest.h>

#include <vector>

namespace tess {
namespace {

TRDVectObject Box(int I) {
    TRDVectObject o;
    o.Kind = vokBox;
    o.X1 = I, o.Y1 = 2 * I, o.X2 = I + 5, o.Y2 = 2 * I + 5;
    o.Name = "box " + std::to_string(I);
    return o;
}

TEST(VectStore, RecordsStayWhereTheyWereMadeAsTheListGrows) {
    TRDVectStore store;
    // Across many block boundaries (16, 48, 112, ... records).
    constexpr int kCount = 5000;
    std::vector<const TRDVectObject*> made;
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(store.Add(Box(i), true), i);
        made.push_back(&store.Objects[size_t(i)]);
    }
    ASSERT_EQ(store.Objects.size(), size_t(kCount));
    ASSERT_EQ(store.DrawOrder.size(), size_t(kCount));
    int i = 0;
    for (const TRDVectObject& o : store.Objects) {
        SCOPED_TRACE(i);
        ASSERT_EQ(&o, made[size_t(i)]) << "a record moved";
        ASSERT_EQ(o.X1, i);
        ASSERT_EQ(o.Name, "box " + std::to_string(i));
        ASSERT_EQ(store.DrawOrder[size_t(i)], i);
        ++i;
    }
    EXPECT_EQ(i, kCount);
    EXPECT_EQ(&store.Objects.back(), made.back());

    // A moved store keeps its records where they are; the old one is empty.
    TRDVectStore moved = std::move(store);
    EXPECT_TRUE(store.Objects.empty());
    ASSERT_EQ(moved.Objects.size(), size_t(kCount));
    EXPECT_EQ(&moved.Objects[4321], made[4321]);
    EXPECT_EQ(moved.Objects[4321].Y1, 2 * 4321);

    // Emptied, the list starts again from handle 0.
    moved.Objects.clear();
    moved.DrawOrder.clear();
    EXPECT_EQ(moved.Add(Box(7), true), 0);
    EXPECT_EQ(moved.Objects[0].X1, 7);
}

} // namespace
} // namespace tess
