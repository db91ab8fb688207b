/*
 * Works out whether a block can slide and which blocks go with it, recursing through pieceAt from
 * each block to those along its leading edge. markChain doesn't check for room, so canSlide must
 * have allowed the direction first.
 */
#include "model/piece.h"

#include "model/board.h"

int Piece::contains(int col, int row) const {
    return x <= col && col < x + width && y <= row && row < y + height;
}

// Cell coordinates wrap like the signed 16-bit values they are, so a probe
// from a block far off the board still ends at the wall.
static short cell(int value) { return static_cast<short>(value); }

int Piece::canSlide(int dx, int dy) const {
    if (kind == Wall) return 0;
    if (kind == Free) return 1;

    int h = 0;
    if (dx > 0) {
        h = 1;
        // In setup1, block 0 pushed right meets block 3, then block 4, then the wall at column 5,
        // so the answer is 0.
        for (int i = 0; h == 1 && i < height; ++i) h = pieceAt(cell(x + width), cell(y + i)).canSlide(1, 0);
    } else if (dx < 0) {
        h = 1;
        for (int i = 0; h == 1 && i < height; ++i) h = pieceAt(cell(x - 1), cell(y + i)).canSlide(-1, 0);
    }

    int v = 0;
    if (dy > 0) {
        v = 1;
        for (int i = 0; v == 1 && i < width; ++i) v = pieceAt(cell(x + i), cell(y + height)).canSlide(0, 1);
    } else if (dy < 0) {
        v = 1;
        for (int i = 0; v == 1 && i < width; ++i) v = pieceAt(cell(x + i), cell(y - 1)).canSlide(0, -1);
    }

    // With both axes given, one open axis is enough; dragBy therefore asks about each separately.
    return h == 1 || v == 1;
}

void Piece::markChain(int dx, int dy) {
    // Ends the recursion at the sentinels and keeps their shared moving flag clear.
    if (kind != Block) return;
    moving = 1;

    if (dx > 0) {
        for (int i = 0; i < height; ++i) pieceAt(cell(x + width), cell(y + i)).markChain(1, 0);
    } else if (dx < 0) {
        for (int i = 0; i < height; ++i) pieceAt(cell(x - 1), cell(y + i)).markChain(-1, 0);
    }

    if (dy > 0) {
        for (int i = 0; i < width; ++i) pieceAt(cell(x + i), cell(y + height)).markChain(0, 1);
    } else if (dy < 0) {
        for (int i = 0; i < width; ++i) pieceAt(cell(x + i), cell(y - 1)).markChain(0, -1);
    }
}

