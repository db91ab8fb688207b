// The main window: entry, window procedure and the commands it owns, with
// the program's shared state and the calls that keep a position safe.
#pragma once

#include <windows.h>

#include "model/piece.h"

// The state every part of the program reads.
extern HINSTANCE instance;  // the module, for every resource load
extern int modified;        // 1 when a block moved since the last start, load or save
extern int solved;          // 1 once the key piece reached the exit; the board is locked

// Creating the window: WinMain, and the tests, benchmarks and fuzzer that
// open the game's window themselves.

// Puts every piece of the program's state back as a fresh process has it,
// the solver's bounds included: for tests, benchmarks and the fuzzer, which
// open the main window more than once in one process. The game never calls it.
void resetProgram();

// Registers the class "Ruvo" (unless a previous instance did), creates the
// main window and shows it.
HWND createMainWindow(HINSTANCE module, HINSTANCE previousInstance, int showCommand);

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Telling the user: a message box with the caption "Ruvo" and a text from
// the string table; returns the button chosen.
int showMessage(HWND window, UINT textId, UINT type);

// Keeping a position: the Save command's state, the question before a moved
// position is thrown away, and the new positions of Start, Solution and
// Load.

// The only way modified changes; greys or enables Save to match.
void setModified(HWND window, int flag);

// Asks whether to save a modified position: 1 if the caller may discard it,
// 0 if the user cancelled (or the save they asked for failed).
int askSave(HWND window);

// Puts a new position on the board: a start position's records whole or,
// when setup is NULL, the places and sizes of a position text (kinds and
// flags stay). A playback ends and a held chain settles first; the position
// then starts a new history, painted whole, unmodified and unsolved.
void installPosition(HWND window, const Piece *setup, const char *text);

// Installs a start position after askSave agreed; the result of askSave.
int installSetup(HWND window, const Piece *setup);
