// Playing from the keyboard: the cursor, a block picked up and moved cell by
// cell, the keys of the history and the solver, and the main window's key
// handler.
#pragma once

#include <windows.h>

#include "model/piece.h"

// WM_KEYDOWN: a key during a playback only stops it; otherwise the arrows
// move the cursor or the block picked up, Return and Space pick up and put
// down, Esc puts down, F1 opens the help, and the rest go to the history.
LRESULT onKeyDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// 1 while the player animates a move made by keys.
int movingByKeys();
// A move made by keys has ended (and was recorded): the keys pressed during
// it are carried out now.
void keyMoveEnded(HWND window);

// A mouse press: a block held by keys is put down first, with the win test,
// and the cursor hides until the next arrow.
void keysYieldToMouse(HWND window);
// Before a new position is installed: nothing stays held by keys.
void releaseKeys();
// The cursor hidden at cell (0, 0), nothing held, as at start-up.
void resetKeyboard();

// 1 while the cursor shows, with its cell and the block held by keys (or
// none); 0 while it is hidden.
int keyboardCursor(short *col, short *row, const Piece **held);

// Repaints where the cursor's frames were and where they are now, when the
// block under the cursor or the held block has moved: called after every
// message but WM_PAINT and those a paint sends (WM_ERASEBKGND).
void followCursor(HWND window);
// The same without the repaint, for a caller about to repaint the blocks
// that moved: the frames are painted with them, in one paint instead of
// two. 1 when the frames moved.
int moveCursorFrame(HWND window);
// WM_PAINT: the dotted focus frame around the block or cell under the
// cursor, three lines thick while a block is held.
void drawCursor(HDC dc);
