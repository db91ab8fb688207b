// IsRectEmpty and EqualRect: which rectangles have no area (zero width or
// height, corners the other way round, the extremes of LONG) and which two
// are equal, field by field; NULL in place of a rectangle.
#include <windows.h>

#include "probe.h"

namespace {

// Prints one line for each answer of IsRectEmpty and EqualRect, under the name of its case. The
// tables hold no expected values, so a changed name or order shows up in a comparison of two
// outputs just as a changed answer does.
struct Shape {
    const char *name;
    RECT rect;
};

// The lowest LONG is written -2147483647 - 1 because 2147483648 does not fit an int. The widest
// rectangle measures 4294967295 across, more than a LONG holds: sides subtracted in 32 bits would
// wrap to -1 and make it look empty.
const Shape shapes[] = {
    {"normal", {10, 20, 30, 40}},
    {"one pixel", {5, 5, 6, 6}},
    {"zero width", {10, 20, 10, 40}},
    {"zero height", {10, 20, 30, 20}},
    {"zero", {0, 0, 0, 0}},
    {"point", {7, 8, 7, 8}},
    {"reversed horizontally", {30, 20, 10, 40}},
    {"reversed vertically", {10, 40, 30, 20}},
    {"reversed", {30, 40, 10, 20}},
    {"negative", {-30, -40, -10, -20}},
    {"across the origin", {-1, -1, 1, 1}},
    {"widest", {-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647}},
    {"inverted extremes", {2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1}},
};

struct Pair {
    const char *name;
    RECT a, b;
};

// Four pairs differ in a single side by 1, so a comparison that skips that side gives itself away.
const Pair pairs[] = {
    {"same", {10, 20, 30, 40}, {10, 20, 30, 40}},
    {"left differs", {10, 20, 30, 40}, {11, 20, 30, 40}},
    {"top differs", {10, 20, 30, 40}, {10, 21, 30, 40}},
    {"right differs", {10, 20, 30, 40}, {10, 20, 31, 40}},
    {"bottom differs", {10, 20, 30, 40}, {10, 20, 30, 39}},
    {"moved", {10, 20, 30, 40}, {20, 30, 40, 50}},
    {"corners swapped", {10, 20, 30, 40}, {30, 40, 10, 20}},
    {"two empty ones at different places", {5, 5, 5, 5}, {6, 6, 6, 6}},
    {"the same empty one", {5, 5, 5, 9}, {5, 5, 5, 9}},
    {"the same reversed one", {30, 40, 10, 20}, {30, 40, 10, 20}},
    {"zero and zero", {0, 0, 0, 0}, {0, 0, 0, 0}},
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    for (const Shape &shape : shapes) probePrintf("IsRectEmpty %s = %d\n", shape.name, IsRectEmpty(&shape.rect));
    for (const Pair &pair : pairs) {
        probePrintf("EqualRect %s = %d\n", pair.name, EqualRect(&pair.a, &pair.b));
        // Asked with the arguments swapped too, since equality must not depend on their order.
        probePrintf("EqualRect %s, the other way = %d\n", pair.name, EqualRect(&pair.b, &pair.a));
    }
    const RECT rect{10, 20, 30, 40};
    // Here both arguments are the same pointer, not two equal copies.
    probePrintf("EqualRect itself = %d\n", EqualRect(&rect, &rect));
    probePrintf("IsRectEmpty NULL = %d\n", IsRectEmpty(nullptr));
    probePrintf("EqualRect NULL, rect = %d\n", EqualRect(nullptr, &rect));
    probePrintf("EqualRect rect, NULL = %d\n", EqualRect(&rect, nullptr));
    probePrintf("EqualRect NULL, NULL = %d\n", EqualRect(nullptr, nullptr));
    return 0;
}
