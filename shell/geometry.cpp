#include "shell/geometry.h"

#include "model/board.h"

LRESULT onSize(LPARAM lParam) {
    const short w = (short)LOWORD(lParam);
    const short h = (short)HIWORD(lParam);

    // Six cells across and five down leave at least a cell of margin for the
    // frame and the exit; the board is centred.
    const short byWidth = w / 6, byHeight = h / 5;
    const short cell = byWidth < byHeight ? byWidth : byHeight;

    boardGeometry.cellWidth = cell;
    boardGeometry.cellHeight = cell;
    boardGeometry.originX = (short)((w - 5 * cell) / 2);
    boardGeometry.originY = (short)((h - 4 * cell) / 2);
    boardGeometry.gapX = (short)(cell / 40);
    boardGeometry.gapY = (short)(cell / 40);
    return 0;
}
