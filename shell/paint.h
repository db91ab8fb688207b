// Painting the board: the blocks, the key piece's picture and the frame.
#pragma once

#include <windows.h>

// WM_PAINT: draws what intersects the update rectangle.
LRESULT onPaint(HWND window);
// 1 while WM_PAINT runs, the messages BeginPaint sends included.
int painting();

void loadKeyPicture(HINSTANCE module);
void releaseKeyPicture();
// Stretches the picture over a 2 x 2 block at (left, top); 0 if none is loaded.
int drawKeyPicture(HDC dc, int left, int top);
