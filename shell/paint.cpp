/*
 * Answers WM_PAINT by drawing the blocks first, then the frame and the cursor, because later
 * drawing covers earlier. The 2 x 2 block gets a bitmap that has to be loaded beforehand; the
 * other blocks are plain rectangles. Picture and frame take their sizes from the shared
 * boardGeometry, so they follow the cell size at the next paint.
 */
#include "shell/paint.h"

#include "model/board.h"
#include "resource.h"
#include "shell/geometry.h"
#include "shell/keyboard.h"

static HBITMAP keyPicture;
static int paintDepth;  // WM_PAINT handlers running, nested ones counted
static int keyPictureWidth;
static int keyPictureHeight;

// If loading fails the handle stays NULL and drawKeyPicture returns 0 without drawing. The
// bitmap's size is kept as the source size for StretchBlt.
void loadKeyPicture(HINSTANCE module) {
    keyPicture = LoadBitmapA(module, MAKEINTRESOURCE(IDB_KEY));
    BITMAP bitmap;
    if (keyPicture && GetObjectA(keyPicture, sizeof bitmap, &bitmap)) {
        keyPictureWidth = bitmap.bmWidth;
        keyPictureHeight = bitmap.bmHeight;
    }
}

// Clearing the handle makes a second call harmless.
void releaseKeyPicture() {
    if (keyPicture) DeleteObject(keyPicture);
    keyPicture = NULL;
}

int drawKeyPicture(HDC dc, int left, int top) {
    if (!keyPicture) return 0;
    const BoardGeometry &g = boardGeometry;

    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, keyPicture);
    SetMapMode(dc, GetMapMode(dc));
    // Exactly the area Rectangle gives a 2 x 2 block.
    StretchBlt(dc, left, top, (g.cellWidth - g.gapX) * 2 - 1, (g.cellHeight - g.gapY) * 2 - 1, memory, 0, 0,
               keyPictureWidth, keyPictureHeight, SRCCOPY);
    // The bitmap has to leave the memory DC before another DC can select it or DeleteObject can
    // free it.
    SelectObject(memory, previous);
    DeleteDC(memory);
    return 1;
}

// A thick frame around the board, open on the left beside rows 1 and 2: the exit.
static void drawFrame(HDC dc) {
    const BoardGeometry &g = boardGeometry;
    // Half the pen's width, so the stroke ends at the board's edge: with cells 60 wide the pen is
    // 6 and p is 3.
    const int p = g.cellWidth / 20, q = g.cellHeight / 20;
    const int left = g.originX - p, right = g.originX + 5 * g.cellWidth + p;
    const int top = g.originY - q, bottom = g.originY + 4 * g.cellHeight + q;
    const int exitTop = g.originY + g.cellHeight - q;
    const int exitBottom = g.originY + 3 * g.cellHeight + q;

    HPEN pen = CreatePen(PS_SOLID, g.cellWidth / 10, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, left, exitTop, NULL);
    LineTo(dc, left, top);
    LineTo(dc, right, top);
    LineTo(dc, right, exitBottom);
    MoveToEx(dc, right, exitBottom, NULL);
    LineTo(dc, right, bottom);
    LineTo(dc, left, bottom);
    LineTo(dc, left, exitBottom);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

int painting() { return paintDepth > 0; }

// A count, not a flag, keeps painting() true when a nested handler returns before the outer one.
LRESULT onPaint(HWND window) {
    ++paintDepth;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    const RECT &u = ps.rcPaint;
    const BoardGeometry &g = boardGeometry;

    for (const Piece &piece : Board) {
        const RECT r = blockRect(piece);
        // Strict comparisons, as right and bottom are exclusive: an update starting at x = 100
        // skips a block ending at 100.
        if (!(u.left < r.right && u.right > r.left && u.top < r.bottom && u.bottom > r.top)) continue;
        if (piece.width == 2 && piece.height == 2)
            drawKeyPicture(dc, r.left, r.top);
        else
            Rectangle(dc, r.left, r.top, r.right, r.bottom);
    }

    // The frame lies outside the board: only an update reaching out there needs it.
    if (u.left < g.originX || u.top < g.originY || u.right > g.originX + 5 * g.cellWidth ||
        u.bottom > g.originY + 4 * g.cellHeight)
        drawFrame(dc);

    // Last: the cursor's frame lies over whatever is under it.
    drawCursor(dc);

    EndPaint(window, &ps);
    --paintDepth;
    return 0;
}
