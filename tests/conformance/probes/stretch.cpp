// The key picture (150 x 150, one bit deep) stretched with StretchBlt to
// every width from 1 to 400 at its own height, every height at its own width,
// and every square size, onto a grey canvas one pixel larger on each side.
#include <windows.h>

#include <cstdio>

#include "probe.h"

namespace {

void stretchCase(HDC picture, int sourceWidth, int sourceHeight, int width, int height) {
    ProbeCanvas canvas(width + 2, height + 2);
    const BOOL done =
        StretchBlt(canvas.dc(), 1, 1, width, height, picture, 0, 0, sourceWidth, sourceHeight, SRCCOPY);
    char name[64];
    std::snprintf(name, sizeof name, "stretch %dx%d returns %d", width, height, done);
    canvas.report(name);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    HBITMAP bitmap = LoadBitmapA(instance, MAKEINTRESOURCE(300));
    BITMAP record;
    if (!bitmap || GetObjectA(bitmap, sizeof record, &record) != int(sizeof record)) {
        probePrintf("picture 300 did not load\n");
        return 1;
    }
    probePrintf("picture = %ldx%ld, %d bit\n", long(record.bmWidth), long(record.bmHeight), record.bmBitsPixel);
    HDC picture = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(picture, bitmap);
    const int w = record.bmWidth, h = record.bmHeight;
    for (int size = 1; size <= 400; ++size) stretchCase(picture, w, h, size, h);
    for (int size = 1; size <= 400; ++size) stretchCase(picture, w, h, w, size);
    for (int size = 1; size <= 400; ++size) stretchCase(picture, w, h, size, size);
    // The game's key piece at its first size, and a part of the picture.
    stretchCase(picture, w, h, 93, 93);
    {
        ProbeCanvas canvas(60, 40);
        StretchBlt(canvas.dc(), 2, 3, 50, 30, picture, 10, 20, 70, 40, SRCCOPY);
        canvas.report("stretch part 10,20 70x40 to 50x30");
    }
    SelectObject(picture, previous);
    DeleteDC(picture);
    DeleteObject(bitmap);
    return 0;
}
