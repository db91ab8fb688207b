/*
 * Keeps the shared position and tells which block covers a cell. Cells without a block resolve to
 * one of two shared sentinels, so code that walks from cell to cell needs no null checks.
 */
#include "model/board.h"

Piece Board[pieceCount];
Piece freeCell = {0, 0, 0, 0, Free, 0};
Piece wallCell = {0, 0, 0, 0, Wall, 0};
DragState dragState;

// Grids, row 0 on top (a digit names the block, a dot is free):
//   setup1   setup2
//   03344    01223
//   .1566    08899
//   .2566    4..99
//   78899    45667
const Piece setup1[pieceCount] = {
    {0, 0, 1, 1, Block, 0}, {1, 1, 1, 1, Block, 0}, {1, 2, 1, 1, Block, 0}, {1, 0, 2, 1, Block, 0},
    {3, 0, 2, 1, Block, 0}, {2, 1, 1, 2, Block, 0}, {3, 1, 2, 2, Block, 0}, {0, 3, 1, 1, Block, 0},
    {1, 3, 2, 1, Block, 0}, {3, 3, 2, 1, Block, 0},
};
const Piece setup2[pieceCount] = {
    {0, 0, 1, 2, Block, 0}, {1, 0, 1, 1, Block, 0}, {2, 0, 2, 1, Block, 0}, {4, 0, 1, 1, Block, 0},
    {0, 2, 1, 2, Block, 0}, {1, 3, 1, 1, Block, 0}, {2, 3, 2, 1, Block, 0}, {4, 3, 1, 1, Block, 0},
    {1, 1, 2, 1, Block, 0}, {3, 1, 2, 2, Block, 0},
};

Piece &pieceAt(short col, short row) {
    for (Piece &piece : Board) {
        if (piece.contains(col, row)) return piece;
    }
    // Reached only after the blocks were searched, so a block lying partly outside the board is
    // still found there instead of the wall.
    if (col < 0 || col >= boardColumns || row < 0 || row >= boardRows) return wallCell;
    return freeCell;
}

void resetBoard() {
    // A zeroed piece has no width or height, so it covers no cell and pieceAt finds the whole
    // board free.
    for (Piece &piece : Board) piece = Piece{};
    dragState = DragState{};
}

int isSolved() {
    for (const Piece &piece : Board) {
        if (piece.x == 0 && piece.y == 1 && piece.width == 2 && piece.height == 2) return 1;
    }
    return 0;
}
