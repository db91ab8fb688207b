// The position: ten live blocks, the two sentinels, the two start positions,
// and the drag state the drag step shares with painting, the pointer and the
// player.
#pragma once

#include "model/piece.h"

const int boardColumns = 5;
const int boardRows = 4;
const int pieceCount = 10;

extern Piece Board[pieceCount];
extern Piece freeCell;
extern Piece wallCell;
extern const Piece setup1[pieceCount];
extern const Piece setup2[pieceCount];

// The block covering the cell, lowest index first; else wallCell outside
// the board and freeCell inside it. Never null.
Piece &pieceAt(short col, short row);

// 1 if some block of size 2 x 2 stands at column 0, row 1: the exit.
int isSolved();

// The Board empty and nothing held, as at start-up.
void resetBoard();

// The block being dragged or animated and how far its chain is drawn away
// from its cells.
struct DragState {
    Piece *heldPiece;  // none: nullptr
    short grabX;       // pointer's distance from the held block's top-left corner at the press
    short grabY;
    short offsetX;  // drawing offset of every block with moving = 1
    short offsetY;
};
extern DragState dragState;
