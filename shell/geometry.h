// Where the board lies in the client area, and the pixels a block covers.
#pragma once

#include <windows.h>

#include "model/piece.h"

// In client pixels; zero until the first WM_SIZE.
struct BoardGeometry {
    short cellWidth;
    short cellHeight;
    short originX;
    short originY;
    short gapX;
    short gapY;
};
extern BoardGeometry boardGeometry;

// WM_SIZE: sets boardGeometry from the client size in lParam.
LRESULT onSize(LPARAM lParam);
// No geometry until the next WM_SIZE, as at start-up.
void resetGeometry();

// The whole cells of the block drawn at (offsetX, offsetY) from its cells,
// gaps included.
RECT cellsRect(const Piece &piece, int offsetX, int offsetY);
// The rectangle the block is drawn in, shifted by the drag offset while it
// moves.
RECT blockRect(const Piece &piece);

// Invalidates, with erasing, the cells of the block drawn at (offsetX,
// offsetY) from its cells: the drag step's repaint of a block, also used
// where the move history puts blocks back.
void invalidateBlock(HWND window, const Piece &piece, int offsetX, int offsetY);
