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
