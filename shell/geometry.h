// Fits the board into the client area.
#pragma once

#include <windows.h>

// WM_SIZE: sets boardGeometry from the client size in lParam.
LRESULT onSize(LPARAM lParam);
