// The solver's moves played from the position on the board: H plays the
// first move of a shortest solution, L all of them.
#pragma once

#include <windows.h>

// Plays the first move of a shortest solution from here, or the whole of it;
// beeps when there is none (or the search gave up). key is the key that
// asked, whose repeats let the moves play on.
void playShortest(HWND window, int whole, WPARAM key);
// 1 while the move of a hint (H) plays: the player's own move, which the
// win test follows as it follows a release.
int playingHint();
// 1 while the moves the key started are playing: a repeat of that key (held
// down) lets them play on.
int repeatsPlayback(WPARAM key);
// Nothing to play and no search remembered, as at start-up.
void forgetHint();
