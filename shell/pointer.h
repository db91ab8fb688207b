// Dragging blocks with the left mouse button.
#pragma once

#include <windows.h>

LRESULT onButtonDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT onMouseMove(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT onButtonUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Nothing pressed, as at start-up.
void resetPointer();

// The win test: congratulates once the key piece stands at the exit and
// locks the board.
void checkSolved(HWND window);

// Pulls the held block toward the place where its top-left corner is to be
// drawn, (left, top) in pixels from the board's origin, as the pointer and
// the player both pull it. Each pull from its cell is kept under one cell;
// after a jump the chain is pulled again from the cell it reached until it
// has caught up, each step painted at once. A block already a cell or more
// away (the cells shrank in the middle of a move) moves no further than
// the drag step allows.
void pullHeld(HWND window, int left, int top);
