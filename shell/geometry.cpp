/*
 * Fits a board of five by four square cells into the client area and turns a piece's cells into
 * pixels. onSize fills boardGeometry, which both rectangle functions read, so it has to run before
 * they give useful results.
 */
#include "shell/geometry.h"

#include "model/board.h"

BoardGeometry boardGeometry;

LRESULT onSize(LPARAM lParam) {
    const short w = (short)LOWORD(lParam);
    const short h = (short)HIWORD(lParam);

    // Six cells across and five down leave at least a cell of margin for the
    // frame and the exit; the board is centred.
    const short byWidth = w / 6, byHeight = h / 5;
    // The smaller size fits both ways: a 300 by 260 client gives min(50, 52) = 50, with the origin
    // at (25, 30).
    const short cell = byWidth < byHeight ? byWidth : byHeight;

    boardGeometry.cellWidth = cell;
    boardGeometry.cellHeight = cell;
    boardGeometry.originX = (short)((w - 5 * cell) / 2);
    boardGeometry.originY = (short)((h - 4 * cell) / 2);
    // Integer division leaves no gap for cells under 40 pixels.
    boardGeometry.gapX = (short)(cell / 40);
    boardGeometry.gapY = (short)(cell / 40);
    return 0;
}

void resetGeometry() { boardGeometry = BoardGeometry{}; }

RECT cellsRect(const Piece &piece, int offsetX, int offsetY) {
    const BoardGeometry &g = boardGeometry;
    RECT r;
    r.left = g.originX + piece.x * g.cellWidth + offsetX;
    r.top = g.originY + piece.y * g.cellHeight + offsetY;
    r.right = g.originX + (piece.x + piece.width) * g.cellWidth + offsetX;
    r.bottom = g.originY + (piece.y + piece.height) * g.cellHeight + offsetY;
    return r;
}

RECT blockRect(const Piece &piece) {
    const BoardGeometry &g = boardGeometry;
    // Only pieces flagged as moving take the shared drag offset.
    const int offsetX = piece.moving ? dragState.offsetX : 0;
    const int offsetY = piece.moving ? dragState.offsetY : 0;
    RECT r;
    // With cell 50, origin 25 and gap 1, a resting one-cell block in column 0 spans 27 to 74.
    r.left = (short)(piece.x * g.cellWidth + g.gapX + g.originX + offsetX + 1);
    r.top = (short)(piece.y * g.cellHeight + g.gapY + g.originY + offsetY + 1);
    r.right = (short)((piece.x + piece.width) * g.cellWidth + g.originX - g.gapX + offsetX);
    r.bottom = (short)((piece.y + piece.height) * g.cellHeight + g.originY - g.gapY + offsetY);
    return r;
}

void invalidateBlock(HWND window, const Piece &piece, int offsetX, int offsetY) {
    // Uses the piece's current place, so a caller changing it invalidates both before and after.
    const RECT r = cellsRect(piece, offsetX, offsetY);
    InvalidateRect(window, &r, TRUE);
}
