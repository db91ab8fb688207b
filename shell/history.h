// The moves made since the position was installed, undo and redo, and the
// keys that play the shortest solution from the current position.
#pragma once

#include <windows.h>

// The position now on the board starts a new history (Start, Load, Solution).
void resetHistory();
// No history, nothing to play and no search remembered, as at start-up.
void forgetHistory();

// Records what changed since the last record as one move; nothing when
// nothing changed. Called when a drag ends and when a playback move ends.
void recordMove();

// Lets go of the held block: a chain still drawn away from its cells (a
// drag in progress, a playback stopped in the middle of a move) settles in
// the cells it has reached, and whatever it changed becomes a move of its
// own. A release, a press, a history key and a new position all end a move
// this way.
void settleChain(HWND window);

// Ctrl and Shift as a key was typed with them: a key that waits keeps the
// modifiers of its press, whatever is held when it is carried out.
const int controlHeld = 1, shiftHeld = 2;
// The modifiers held now.
int modifiersNow();

// The keys of the history and the solver, for a key that did not stop a
// playback: Ctrl+Z and Backspace undo, Ctrl+Y and Ctrl+Shift+Z redo, H plays
// the next move of a shortest solution, L the whole of it.
void historyKey(HWND window, WPARAM key, int modifiers);
// 1 if the key with those modifiers is one of them.
int isHistoryKey(WPARAM key, int modifiers);
// 1 while the move of a hint (H) plays: the player's own move, which the
// win test follows as it follows a release.
int playingHint();
// 1 while the moves the key started are playing: a repeat of that key (held
// down) lets them play on.
int repeatsPlayback(WPARAM key);
