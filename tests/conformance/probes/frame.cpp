// The board's frame as the game draws it, at every cell size from 5 to 110:
// a pen of a tenth of the cell, open on the left beside rows 1 and 2.
#include <windows.h>

#include <cstdio>

#include "probe.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    for (int cell = 5; cell <= 110; ++cell) {
        // A client one pixel wider and higher than six by five cells, so the
        // origin is odd for some cells and even for others.
        const int width = 6 * cell + 1, height = 5 * cell + 1;
        const int originX = (width - 5 * cell) / 2, originY = (height - 4 * cell) / 2;
        const int p = cell / 20, q = cell / 20;
        const int left = originX - p, right = originX + 5 * cell + p;
        const int top = originY - q, bottom = originY + 4 * cell + q;
        ProbeCanvas canvas(width, height);
        HDC dc = canvas.dc();
        HPEN pen = CreatePen(PS_SOLID, cell / 10, RGB(0, 0, 0));
        HGDIOBJ previous = SelectObject(dc, pen);
        MoveToEx(dc, left, originY + cell - q, nullptr);
        LineTo(dc, left, top);
        LineTo(dc, right, top);
        LineTo(dc, right, originY + 3 * cell + q);
        MoveToEx(dc, right, originY + 3 * cell + q, nullptr);
        LineTo(dc, right, bottom);
        LineTo(dc, left, bottom);
        LineTo(dc, left, originY + 3 * cell + q);
        SelectObject(dc, previous);
        DeleteObject(pen);
        char name[32];
        std::snprintf(name, sizeof name, "frame %d", cell);
        canvas.report(name);
    }
    return 0;
}
