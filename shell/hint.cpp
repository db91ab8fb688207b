// The solver's moves from the position on the board, and the position it
// last found no solution from, so that asking again there does not search
// again.
#include "shell/hint.h"

#include <algorithm>
#include <vector>

#include "demo/player.h"
#include "model/board.h"
#include "model/solver.h"

static std::vector<MoveCode> shortest;  // what H and L play, ended by an end code
static WPARAM shortestKey;              // the one of them that played it
static bool shortestWhole;              // L: the whole solution, a playback
// The position the search last found no solution from and the bounds it
// searched under.
static Piece unsolvable[pieceCount];
static SolverBounds unsolvableBounds;

void forgetHint() {
    shortest.clear();
    shortestKey = 0;
    shortestWhole = false;
    std::fill(unsolvable, unsolvable + pieceCount, Piece{});
    unsolvableBounds = SolverBounds{};
}

// Whether the search has already found no solution from the position on the
// board, under the bounds in force now: bounds that differ may tell.
static bool sameAsUnsolvable() {
    if (!(unsolvableBounds == solverBounds())) return false;
    for (int i = 0; i < pieceCount; ++i) {
        const Piece &now = Board[i], &then = unsolvable[i];
        if (now.x != then.x || now.y != then.y || now.width != then.width || now.height != then.height) return false;
    }
    return true;
}

static void playShortest(HWND window, bool whole) {
    if (sameAsUnsolvable()) {
        MessageBeep(MB_OK);
        return;
    }
    const SolverResult result = solvePosition(Board);
    if (!result.found) {
        std::copy(Board, Board + pieceCount, unsolvable);
        unsolvableBounds = solverBounds();
        MessageBeep(MB_OK);
        return;
    }
    if (result.moves.empty()) return;  // already at the exit

    const size_t count = whole ? result.moves.size() : 1;
    shortest.clear();
    for (size_t m = 0; m < count; ++m) {
        const SolverMove &move = result.moves[m];
        shortest.push_back(moveCode(move.piece, move.dx, move.dy));
    }
    shortest.push_back(endCode);
    shortestWhole = whole;
    playMoves(window, shortest.data(), int(shortest.size()));
}

void playHint(HWND window, WPARAM key, int whole) {
    playShortest(window, whole != 0);
    shortestKey = key;
}

int playingHint() { return playingFrom(shortest.data()) && !shortestWhole; }

int repeatsPlayback(WPARAM key) { return playingFrom(shortest.data()) && key == shortestKey; }
