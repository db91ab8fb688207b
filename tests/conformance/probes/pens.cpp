// Lines and rectangles drawn with solid black pens of width 0 to 12: single
// segments in every direction, joined lines, and rectangles with the white
// brush and the hollow one.
#include <windows.h>

#include <cstdio>
#include <string>

#include "probe.h"

namespace {

struct Segment {
    const char *name;
    int x0, y0, x1, y1;
};

// From the middle of a 64 x 64 canvas: axis-parallel, diagonal, shallow and
// steep lines in all eight octants, and a line of length 0.
const Segment segments[] = {
    {"east", 32, 32, 52, 32},      {"west", 32, 32, 12, 32},       {"south", 32, 32, 32, 52},
    {"north", 32, 32, 32, 12},     {"southeast", 32, 32, 48, 48},  {"northwest", 32, 32, 16, 16},
    {"northeast", 32, 32, 48, 16}, {"southwest", 32, 32, 16, 48},  {"shallow", 20, 30, 50, 37},
    {"shallow-back", 50, 37, 20, 30}, {"steep", 30, 14, 37, 50},   {"steep-back", 37, 50, 30, 14},
    {"gentle", 10, 20, 54, 23},    {"short", 30, 30, 32, 31},      {"point", 32, 32, 32, 32},
    {"shallow-up", 20, 37, 50, 30}, {"shallow-up-back", 50, 30, 20, 37}, {"steep-up", 30, 50, 37, 14},
    {"steep-up-back", 37, 14, 30, 50}, {"short-up", 30, 31, 32, 30}, {"short-back", 32, 31, 30, 30},
};

HPEN selectPen(HDC dc, int width) {
    HPEN pen = CreatePen(PS_SOLID, width, RGB(0, 0, 0));
    SelectObject(dc, pen);
    return pen;
}

void releasePen(HDC dc, HPEN pen) {
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

std::string caseName(const char *what, int width) {
    char name[128];
    std::snprintf(name, sizeof name, "pen %d %s", width, what);
    return name;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    for (int width = 0; width <= 12; ++width) {
        for (const Segment &segment : segments) {
            ProbeCanvas canvas(64, 64);
            HPEN pen = selectPen(canvas.dc(), width);
            MoveToEx(canvas.dc(), segment.x0, segment.y0, nullptr);
            LineTo(canvas.dc(), segment.x1, segment.y1);
            releasePen(canvas.dc(), pen);
            // Lines neither horizontal nor vertical are named so: with a wide
            // pen their band is a polygon, not rows or columns of the discs.
            const bool slanted = segment.x0 != segment.x1 && segment.y0 != segment.y1;
            canvas.report(caseName((std::string(slanted ? "slanted " : "") + segment.name).c_str(), width));
        }
        {
            // An open outline of three joined lines, as the frame is drawn.
            ProbeCanvas canvas(64, 64);
            HPEN pen = selectPen(canvas.dc(), width);
            MoveToEx(canvas.dc(), 14, 24, nullptr);
            LineTo(canvas.dc(), 14, 14);
            LineTo(canvas.dc(), 50, 14);
            LineTo(canvas.dc(), 50, 45);
            releasePen(canvas.dc(), pen);
            canvas.report(caseName("joined", width));
        }
        const RECT rects[] = {{12, 12, 45, 37}, {30, 30, 33, 32}, {20, 20, 21, 40}};
        for (const RECT &rect : rects) {
            for (int hollow = 0; hollow < 2; ++hollow) {
                ProbeCanvas canvas(64, 64);
                HPEN pen = selectPen(canvas.dc(), width);
                if (hollow) SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
                const BOOL done = Rectangle(canvas.dc(), rect.left, rect.top, rect.right, rect.bottom);
                SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
                releasePen(canvas.dc(), pen);
                char what[96];
                std::snprintf(what, sizeof what, "rectangle %ld,%ld,%ld,%ld%s returns %d", long(rect.left),
                              long(rect.top), long(rect.right), long(rect.bottom), hollow ? " hollow" : "", done);
                canvas.report(caseName(what, width));
            }
        }
    }
    return 0;
}
