// The board for screen readers: the accessible object the main window
// answers WM_GETOBJECT with for its client area, whose children are the ten
// blocks and the two free cells, and the events that tell the readers what
// moved, where the keyboard cursor is and which block it holds.
#pragma once

#include <windows.h>

// The children's ids: the blocks by their index in the Board plus 1, then
// the two free cells in reading order.
const int firstFreeCellChild = 11;
const int boardChildren = 12;

// WM_GETOBJECT: the board's object for the client area; everything else is
// the default's.
LRESULT onGetObject(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Called after every message but WM_PAINT and WM_GETOBJECT: once a reader has
// asked for the board, tells it what changed since it was last told (names
// and places, the block held by keys, the object under the cursor). Nothing
// while a playback runs: what it changed is told once it has ended.
void announceBoard(HWND window);

// No reader has asked, as at start-up.
void resetAccess();
