// The main window: the entry, the window class and procedure, the frame's
// own commands, and what the rest of the program shares through the window:
// its message boxes, the modified position's question, and installing a
// new position.
#pragma once

#include <windows.h>

#include "model/piece.h"

// The program's flags, read by every part.
extern HINSTANCE instance;  // the module, for every resource load
extern int modified;        // 1 when a block moved since the last start, load or save
extern int solved;          // 1 once the key piece reached the exit; the board is locked

// Opening the window.

// Puts every piece of the program's state back as a fresh process has it,
// the solver's bounds included: for tests, benchmarks and the fuzzer, which
// open the main window more than once in one process. The game never calls it.
void resetProgram();

// Registers the class "Ruvo" (unless a previous instance did), creates the
// main window and shows it.
HWND createMainWindow(HINSTANCE module, HINSTANCE previousInstance, int showCommand);

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Telling the player: a message box with the caption "Ruvo" and a text from
// the string table; returns the button chosen.
int showMessage(HWND window, UINT textId, UINT type);

// Keeping a moved position from being lost.

// The only way modified changes; greys or enables Save to match.
void setModified(HWND window, int flag);

// Asks whether to save a modified position: 1 if the caller may discard it,
// 0 if the user cancelled (or the save they asked for failed).
int askSave(HWND window);

// Putting a new position on the board: Start, Solution and Load.

// Makes the ten blocks the position on the board: any playback or held
// chain ends, a new history starts, the board is repainted, Save is greyed
// and the board takes moves again.
void installPosition(HWND window, const Piece *pieces);

// Installs a start position after askSave agreed; the result of askSave.
int installSetup(HWND window, const Piece *setup);
