// The rectangle functions: what has no area, what is equal.
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>

namespace {

// The right and bottom edges lie outside a rectangle, so {-1, -1, 0, 0} is one pixel wide: 0 -
// (-1) = 1. The area is empty as soon as right <= left or bottom <= top, which covers zero and
// inverted sizes alike.
TEST(Rect, EmptyWhereWidthOrHeightIsNotPositive) {
    struct Case {
        const char *name;
        RECT rect;
        BOOL empty;
    };
    const Case cases[] = {
        {"normal", {10, 20, 30, 40}, FALSE},
        {"one pixel", {-1, -1, 0, 0}, FALSE},
        {"zero width", {10, 20, 10, 40}, TRUE},
        {"zero height", {10, 20, 30, 20}, TRUE},
        {"all zero", {0, 0, 0, 0}, TRUE},
        {"inverted horizontally", {30, 20, 10, 40}, TRUE},
        {"inverted vertically", {10, 40, 30, 20}, TRUE},
        // Compared as signed values, with no width computed that could overflow.
        {"widest", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, FALSE},
        {"inverted extremes", {INT_MAX, 0, INT_MIN, 1}, TRUE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsRectEmpty(&c.rect), c.empty);
    }
    // A null pointer counts as an empty rectangle.
    EXPECT_EQ(IsRectEmpty(nullptr), TRUE);
}

TEST(Rect, EqualOnlyWhenEveryFieldIs) {
    const RECT base = {10, 20, 30, 40};
    RECT copy = base;
    EXPECT_EQ(EqualRect(&base, &copy), TRUE);
    EXPECT_EQ(EqualRect(&base, &base), TRUE);
    struct Field {
        const char *name;
        // A pointer to member lets one loop body change any of the four fields.
        LONG RECT::*member;
    };
    const Field fields[] = {{"left", &RECT::left}, {"top", &RECT::top}, {"right", &RECT::right},
                            {"bottom", &RECT::bottom}};
    for (const Field &field : fields)
        for (const int by : {-1, 1}) {
            SCOPED_TRACE(testing::Message() << field.name << " moved by " << by);
            // A fresh copy for each step, so that exactly one field differs from base: left
            // becomes 9, then 11, never both in turn on the same copy.
            RECT other = base;
            other.*field.member += by;
            EXPECT_EQ(EqualRect(&base, &other), FALSE);
            // Asked in both orders, since equality must not depend on which argument comes first.
            EXPECT_EQ(EqualRect(&other, &base), FALSE);
        }
    // Empty is not a value of its own: empty rectangles differ by place.
    const RECT emptyHere = {5, 5, 5, 5}, emptyThere = {6, 6, 6, 6};
    EXPECT_EQ(EqualRect(&emptyHere, &emptyThere), FALSE);
    EXPECT_EQ(EqualRect(&emptyHere, &emptyHere), TRUE);
    EXPECT_EQ(EqualRect(nullptr, &base), FALSE);
    EXPECT_EQ(EqualRect(&base, nullptr), FALSE);
    // Null equals nothing, not even another null.
    EXPECT_EQ(EqualRect(nullptr, nullptr), FALSE);
}

}  // namespace
