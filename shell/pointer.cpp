#include "shell/pointer.h"

#include "demo/player.h"
#include "model/board.h"
#include "resource.h"
#include "shell/geometry.h"
#include "shell/history.h"
#include "shell/keyboard.h"
#include "shell/mainwindow.h"

// Division rounding toward minus infinity, so that a press left of or above
// the board lands in a negative cell.
static int floorDiv(int value, int divisor) {
    int quotient = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) --quotient;
    return quotient;
}

// Keeps a pull under one cell, as the drag step expects; no pull while the
// cells have no size.
static int underCell(int offset, int cell) {
    if (cell <= 0) return 0;
    if (offset >= cell) return cell - 1;
    if (offset <= -cell) return 1 - cell;
    return offset;
}

void pullHeld(HWND window, int left, int top) {
    const BoardGeometry &g = boardGeometry;
    for (;;) {
        Piece &held = *dragState.heldPiece;
        // Signed 16-bit, as the grab point it comes from.
        const int pullX = underCell((short)(left - held.x * g.cellWidth), g.cellWidth);
        const int pullY = underCell((short)(top - held.y * g.cellHeight), g.cellHeight);
        const int jumped = held.dragBy(window, pullX, pullY);
        // A block held by keys slides with its cursor: both in one paint.
        moveCursorFrame(window);
        UpdateWindow(window);
        if (!jumped) return;
    }
}

// 1 from a press that picked a block until its release, even when a key
// (a history key, Return) has ended the drag in between: the release still
// ends the move with the win test.
static int pressed;

void resetPointer() { pressed = 0; }

LRESULT onButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    keysYieldToMouse(window);
    pressed = 0;
    if (solved) return 0;
    stopDemo(window);
    // A playback stopped in the middle of a move settles before anything
    // else is picked.
    settleChain(window);

    const BoardGeometry &g = boardGeometry;
    const int px = (short)LOWORD(lParam), py = (short)HIWORD(lParam);
    if (g.cellWidth <= 0 || g.cellHeight <= 0) {
        dragState.heldPiece = NULL;
        return 0;
    }
    const int col = floorDiv(px - g.originX, g.cellWidth);
    const int row = floorDiv(py - g.originY, g.cellHeight);

    Piece &p = pieceAt((short)col, (short)row);
    if (p.kind != Block) {
        dragState.heldPiece = NULL;
        return 0;
    }
    dragState.heldPiece = &p;
    pressed = 1;
    dragState.grabX = (short)(px - p.x * g.cellWidth - g.originX);
    dragState.grabY = (short)(py - p.y * g.cellHeight - g.originY);
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT onMouseMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (demoState.running || !dragState.heldPiece) return DefWindowProcA(window, message, wParam, lParam);

    // The button went up while the pointer was outside the window.
    if (!(wParam & MK_LBUTTON)) {
        SendMessageA(window, WM_LBUTTONUP, 0, 0);
        return DefWindowProcA(window, message, wParam, lParam);
    }

    const BoardGeometry &g = boardGeometry;
    if (g.cellWidth <= 0 || g.cellHeight <= 0) return 0;
    const int px = (short)LOWORD(lParam), py = (short)HIWORD(lParam);

    // The block's corner goes where the grab point stays under the pointer;
    // a fast pointer is caught up cell by cell within one message.
    pullHeld(window, px - dragState.grabX - g.originX, py - dragState.grabY - g.originY);
    return 0;
}

LRESULT onButtonUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (demoState.running) return 0;
    if (!dragState.heldPiece && !pressed) return 0;
    pressed = 0;

    // The chain has already jumped wherever its offset passed half a cell.
    settleChain(window);
    checkSolved(window);
    return DefWindowProcA(window, message, wParam, lParam);
}

void checkSolved(HWND window) {
    if (!isSolved()) return;
    showMessage(window, IDS_SOLVED, MB_ICONINFORMATION);
    solved = 1;
}
