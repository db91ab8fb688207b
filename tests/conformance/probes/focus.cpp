// DrawFocusRect: the dotted frame it inverts, for rectangles at even and odd
// places, thin, flat, empty and reversed ones, on white, black and grey, and
// drawn twice (which takes it away again).
#include <windows.h>

#include <cstdio>
#include <string>

#include "probe.h"

namespace {

struct Case {
    const char *name;
    RECT rect;
};

const Case cases[] = {
    {"even", {10, 10, 30, 20}},  {"odd", {11, 13, 30, 26}},   {"odd size", {10, 10, 31, 21}},
    {"square", {4, 4, 9, 9}},    {"two", {20, 20, 22, 22}},   {"one", {20, 20, 21, 21}},
    {"column", {5, 5, 6, 30}},   {"row", {5, 5, 40, 6}},      {"two wide", {5, 5, 7, 30}},
    {"empty", {10, 10, 10, 30}}, {"reversed", {30, 20, 10, 5}}, {"outside", {-5, -7, 20, 12}},
    {"large", {1, 2, 63, 61}},
};

// Paints the canvas's left half white and its right half black, the grey
// band between them left as it is.
void paintHalves(HDC dc) {
    SelectObject(dc, GetStockObject(WHITE_PEN));
    Rectangle(dc, 0, 0, 29, 64);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 36, 0, 64, 64);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    for (const Case &c : cases) {
        for (int times = 1; times <= 2; ++times) {
            ProbeCanvas canvas(64, 64);
            paintHalves(canvas.dc());
            BOOL done = TRUE;
            for (int i = 0; i < times; ++i) done = DrawFocusRect(canvas.dc(), &c.rect) && done;
            char name[96];
            std::snprintf(name, sizeof name, "focus %s%s returns %d", c.name, times == 2 ? " twice" : "", done);
            canvas.report(name);
        }
    }
    // The current position, pen and brush stay as they were.
    ProbeCanvas canvas(64, 64);
    MoveToEx(canvas.dc(), 3, 4, nullptr);
    const RECT rect{10, 10, 20, 20};
    DrawFocusRect(canvas.dc(), &rect);
    POINT position{};
    MoveToEx(canvas.dc(), 0, 0, &position);
    probePrintf("position after %ld,%ld\n", long(position.x), long(position.y));
    Rectangle(canvas.dc(), 30, 30, 40, 40);
    canvas.report("focus then rectangle");
    return 0;
}
