// The saved position: its 40-character text and its place in the registry.
#pragma once

#include <windows.h>

// Four characters per block, in index order: x, y, width, height, each the
// character '0' + value cut to 8 bits.
const int positionTextLength = 40;

// Writes the text of the Board, ended by a zero byte (41 bytes).
void makePositionText(char *text);
// Installs the places and sizes of a 40-character text; kind and moving stay.
void readPositionText(const char *text);

// The Save and Load commands.
void saveCommand(HWND window);
void loadCommand(HWND window);
