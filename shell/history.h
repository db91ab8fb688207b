// The moves made since the position was installed: undo and redo, and the
// settle step that ends each move and records it.
#pragma once

#include <windows.h>

// The position now on the board starts a new history (Start, Load, Solution).
void resetHistory();
// No history, as at start-up.
void forgetHistory();

// Records what changed since the last record as one move; nothing when
// nothing changed. Called when a drag ends and when a playback move ends.
void recordMove();

// Lets go of the held block: a chain still drawn away from its cells (a
// drag in progress, a playback stopped in the middle of a move) settles in
// the cells it has reached, and whatever it changed becomes a move of its
// own. A release, a press, a history key and a new position all end a move
// this way.
void settleChain(HWND window);

// Back to the position before the last move, or forward again to the one
// after it, where there is one.
void undoMove(HWND window);
void redoMove(HWND window);
