// The drag step: the one place where blocks move.
#include "model/board.h"
#include "model/piece.h"
#include "shell/mainwindow.h"

// Invalidates the cells of the block drawn at offset (a, b), gaps included.
static void invalidateBlock(HWND window, const Piece &piece, int a, int b) {
    const BoardGeometry &g = boardGeometry;
    RECT r;
    r.left = g.originX + piece.x * g.cellWidth + a;
    r.top = g.originY + piece.y * g.cellHeight + b;
    r.right = g.originX + (piece.x + piece.width) * g.cellWidth + a;
    r.bottom = g.originY + (piece.y + piece.height) * g.cellHeight + b;
    InvalidateRect(window, &r, TRUE);
}

static int magnitude(int value) { return value < 0 ? -value : value; }

int Piece::dragBy(HWND window, int dx, int dy) {
    if (dx != 0 && !canSlide(dx, 0)) dx = 0;
    if (dy != 0 && !canSlide(0, dy)) dy = 0;

    int oldMoving[pieceCount];
    for (int i = 0; i < pieceCount; ++i) {
        oldMoving[i] = Board[i].moving;
        Board[i].moving = 0;
    }

    // Only one axis at a time; on a tie the horizontal pull wins.
    if (magnitude(dx) < magnitude(dy))
        dx = 0;
    else
        dy = 0;

    markChain(dx, dy);

    // Repaint only the blocks whose flag or drawn offset changes: where each
    // was drawn and where it will be drawn.
    for (int i = 0; i < pieceCount; ++i) {
        const Piece &piece = Board[i];
        int o = oldMoving[i], n = piece.moving;
        if (o == 0 && n == 0) continue;
        if (o == 1 && n == 1 && dragState.offsetX == dx && dragState.offsetY == dy) continue;
        invalidateBlock(window, piece, o ? dragState.offsetX : 0, o ? dragState.offsetY : 0);
        invalidateBlock(window, piece, n ? dx : 0, n ? dy : 0);
    }

    int jumped = 0;
    const int cw = boardGeometry.cellWidth, ch = boardGeometry.cellHeight;
    // A cell size of 0 (a window too small for the board) never jumps.
    if ((cw > 0 && magnitude(2 * dx) > cw) || (ch > 0 && magnitude(2 * dy) > ch)) {
        setModified(window, 1);
        // Past half a cell: the chain moves one cell and keeps the remainder,
        // so it stays drawn where it already is.
        const int cellsX = cw ? (2 * dx) / cw : 0;
        const int cellsY = ch ? (2 * dy) / ch : 0;
        for (Piece &piece : Board) {
            if (!piece.moving) continue;
            piece.x = static_cast<short>(piece.x + cellsX);
            piece.y = static_cast<short>(piece.y + cellsY);
        }
        dx -= cw * cellsX;
        dy -= ch * cellsY;
        jumped = 1;
    }

    dragState.offsetX = static_cast<short>(dx);
    dragState.offsetY = static_cast<short>(dy);
    return jumped;
}
