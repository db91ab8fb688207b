// The saved position: its 40-character text and its place in the registry.
#pragma once

#include <windows.h>

#include "model/piece.h"

// Four characters per block, in index order: x, y, width, height, each the
// character '0' + value cut to 8 bits.
const int positionTextLength = 40;

// Writes the text of the Board, ended by a zero byte (41 bytes).
void makePositionText(char *text);
// Reads the places and sizes of a 40-character text into the ten pieces;
// their kind and moving stay.
void readPositionText(const char *text, Piece *pieces);

// The Save and Load commands.
void saveCommand(HWND window);
void loadCommand(HWND window);
