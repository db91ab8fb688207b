// The drag step: the one place where a pull moves blocks. A mouse drag, the
// recorded solutions, the hints and a move by keys all slide blocks through
// it; only undo and redo, the Start commands and Load put blocks in place
// without it. It is also where the model meets the window: it repaints
// through the board's geometry and marks the position modified.
#include "model/board.h"
#include "model/piece.h"
#include "shell/geometry.h"
#include "shell/mainwindow.h"

static int magnitude(int value) { return value < 0 ? -value : value; }

// One cell in the offset's direction once it passes half a cell (strictly),
// else none; a cell size of 0 (a window too small for the board) never
// jumps. Only one cell was checked for room, so an offset of a whole cell or
// more (the cell shrank in the middle of a move) still moves one cell: the
// caller's catch-up brings the chain the rest of the way.
static int cellsPast(int offset, int cell) {
    if (cell <= 0 || magnitude(2 * offset) <= cell) return 0;
    return offset > 0 ? 1 : -1;
}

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
        const int wasMoving = oldMoving[i], isMoving = piece.moving;
        if (wasMoving == 0 && isMoving == 0) continue;
        if (wasMoving == 1 && isMoving == 1 && dragState.offsetX == dx && dragState.offsetY == dy) continue;
        invalidateBlock(window, piece, wasMoving ? dragState.offsetX : 0, wasMoving ? dragState.offsetY : 0);
        invalidateBlock(window, piece, isMoving ? dx : 0, isMoving ? dy : 0);
    }

    int jumped = 0;
    const int cw = boardGeometry.cellWidth, ch = boardGeometry.cellHeight;
    const int cellsX = cellsPast(dx, cw), cellsY = cellsPast(dy, ch);
    if (cellsX || cellsY) {
        setModified(window, 1);
        // The chain moves one cell and keeps the remainder, so it stays drawn
        // where it already is.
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
