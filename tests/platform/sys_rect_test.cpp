#include "platform/sys/rect.h"

#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

// Right and bottom are exclusive: touching rectangles share no pixel.
TEST(Rect, EdgesAreExclusiveAndEmptyRectanglesAddNothing) {
    struct TCase {
        const char* Name;
        RECT A, B;
        RECT Intersection, Union;
    } cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, {0, 0, 20, 20}},
        {"touching", {0, 0, 10, 10}, {10, 0, 20, 10}, {}, {0, 0, 20, 10}},
        {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, {0, 0, 10, 10}},
        {"one empty", {0, 0, 10, 10}, {50, 50, 50, 60}, {}, {0, 0, 10, 10}},
        {"both empty", {5, 5, 5, 9}, {7, 7, 3, 3}, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RectIntersect(c.A, c.B), c.Intersection);
        EXPECT_EQ(RectUnion(c.A, c.B), c.Union);
        // The system calls answer the same and say whether anything is left.
        RECT i{1, 1, 1, 1}, u{1, 1, 1, 1};
        EXPECT_EQ(IntersectRect(&i, &c.A, &c.B) != 0, !RectIsEmpty(c.Intersection));
        EXPECT_EQ(UnionRect(&u, &c.A, &c.B) != 0, !RectIsEmpty(c.Union));
        EXPECT_EQ(i, c.Intersection);
        EXPECT_EQ(u, c.Union);
    }
    RECT r{0, 0, 10, 10};
    EXPECT_TRUE(RectContains(r, {0, 0}));
    EXPECT_TRUE(RectContains(r, {9, 9}));
    EXPECT_FALSE(RectContains(r, {10, 5}));
    EXPECT_FALSE(RectContains(r, {5, 10}));
    EXPECT_EQ(RectInflate(RectOffset(r, 5, -5), -2, 1), (RECT{7, -6, 13, 6}));
    EXPECT_FALSE(IntersectRect(nullptr, &r, &r));
}

} // namespace
