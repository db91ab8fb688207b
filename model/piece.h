// One block of the puzzle, and the rules that move it.
#pragma once

#include <windows.h>

enum PieceKind {
    Block = 0,  // a real block on the board
    Free = 1,   // the sentinel for an empty cell
    Wall = 2,   // the sentinel for everything outside the board
};

struct Piece {
    short x;       // column of the left edge
    short y;       // row of the top edge
    short width;   // in cells
    short height;  // in cells
    int kind;      // a PieceKind
    int moving;    // 1 while the block belongs to the chain being dragged

    // 1 if the cell lies inside the block.
    int contains(int col, int row) const;

    // 1 if the block can slide one cell in the direction of the signs of
    // dx, dy, pushing whatever stands in its way.
    int canSlide(int dx, int dy) const;

    // Sets moving on this block and on every block a slide in (dx, dy)
    // would push; clears nothing.
    void markChain(int dx, int dy);

    // Pulls the block by a pixel offset from its resting cell (callers keep
    // it under one cell on each axis; a larger one still moves the chain one
    // cell at most); returns 1 if the chain jumped one cell.
    int dragBy(HWND window, int dx, int dy);
};
