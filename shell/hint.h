// The solver's moves from the position on the board: H plays the next move
// of a shortest solution, L the whole of it.
#pragma once

#include <windows.h>

// Plays the first move of a shortest solution from here, or all of them
// when whole is 1, and remembers the key that asked; beeps when there is
// none (or the search gave up).
void playHint(HWND window, WPARAM key, int whole);
// 1 while the move of a hint (H) plays: the player's own move, which the
// win test follows as it follows a release.
int playingHint();
// 1 while the moves the key started are playing: a repeat of that key (held
// down) lets them play on.
int repeatsPlayback(WPARAM key);
// Nothing to play and no search remembered, as at start-up.
void forgetHint();
