// The move history and the solver's keys.
#include "shell/history.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "demo/player.h"
#include "model/board.h"
#include "model/solver.h"
#include "shell/geometry.h"
#include "shell/mainwindow.h"

// The places of the ten blocks; their sizes stay until a new history starts.
struct Places {
    short x[pieceCount];
    short y[pieceCount];
};

// The oldest moves are forgotten beyond this many.
static const size_t historyLimit = 10000;

static std::deque<Places> history;  // history[0] is where it started
static size_t current;              // the entry the board shows
static std::vector<MoveCode> shortest;  // what H and L play, ended by an end code
static WPARAM shortestKey;              // the one of them that played it
static bool shortestWhole;              // L: the whole solution, a playback
// The position the search last found no solution from and the bounds it
// searched under, so that asking again there does not search again.
static Piece unsolvable[pieceCount];
static SolverBounds unsolvableBounds;

static Places boardPlaces() {
    Places p;
    for (int i = 0; i < pieceCount; ++i) {
        p.x[i] = Board[i].x;
        p.y[i] = Board[i].y;
    }
    return p;
}

static bool samePlaces(const Places &a, const Places &b) {
    for (int i = 0; i < pieceCount; ++i)
        if (a.x[i] != b.x[i] || a.y[i] != b.y[i]) return false;
    return true;
}

void resetHistory() {
    history.assign(1, boardPlaces());
    current = 0;
}

void forgetHistory() {
    history.clear();
    current = 0;
    shortest.clear();
    shortestKey = 0;
    shortestWhole = false;
    std::fill(unsolvable, unsolvable + pieceCount, Piece{});
    unsolvableBounds = SolverBounds{};
}

void recordMove() {
    if (history.empty()) resetHistory();
    const Places now = boardPlaces();
    if (samePlaces(now, history[current])) return;
    history.resize(current + 1);  // a new move drops what could be redone
    history.push_back(now);
    if (history.size() > historyLimit) history.pop_front();
    current = history.size() - 1;
}

// Puts the blocks at the places of a history entry, repainting the blocks
// that move where they were and where they go.
static void showEntry(HWND window, size_t entry) {
    const Places &to = history[entry];
    for (int i = 0; i < pieceCount; ++i) {
        Piece &piece = Board[i];
        if (piece.x == to.x[i] && piece.y == to.y[i]) continue;
        invalidateBlock(window, piece, 0, 0);
        piece.x = to.x[i];
        piece.y = to.y[i];
        invalidateBlock(window, piece, 0, 0);
    }
    current = entry;
    setModified(window, 1);
    UpdateWindow(window);
}

void settleChain(HWND window) {
    if (dragState.heldPiece && (dragState.offsetX || dragState.offsetY)) {
        dragState.heldPiece->dragBy(window, 0, 0);
        UpdateWindow(window);
    }
    dragState.heldPiece = NULL;
    dragState.offsetX = 0;
    dragState.offsetY = 0;
    recordMove();
}

static void undo(HWND window) {
    if (current > 0) showEntry(window, current - 1);
}

static void redo(HWND window) {
    if (current + 1 < history.size()) showEntry(window, current + 1);
}

// Whether the search has already found no solution from the position on the
// board, under the bounds in force now: bounds that differ may tell.
static bool sameAsUnsolvable() {
    if (!(unsolvableBounds == solverBounds())) return false;
    for (int i = 0; i < pieceCount; ++i) {
        const Piece &a = Board[i], &b = unsolvable[i];
        if (a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height) return false;
    }
    return true;
}

// Plays the first move of a shortest solution from here, or all of them;
// beeps when there is none (or the search gave up).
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

enum Action { None, Undo, Redo, Hint, Whole };

int modifiersNow() {
    return (GetKeyState(VK_CONTROL) < 0 ? controlHeld : 0) | (GetKeyState(VK_SHIFT) < 0 ? shiftHeld : 0);
}

static Action actionOf(WPARAM key, int modifiers) {
    const bool control = (modifiers & controlHeld) != 0;
    const bool shift = (modifiers & shiftHeld) != 0;
    if (key == VK_BACK || (control && !shift && key == 'Z')) return Undo;
    if (control && (key == 'Y' || (shift && key == 'Z'))) return Redo;
    if (!control && key == 'H') return Hint;
    if (!control && key == 'L') return Whole;
    return None;
}

int isHistoryKey(WPARAM key, int modifiers) { return actionOf(key, modifiers) != None; }

int playingHint() { return playingFrom(shortest.data()) && !shortestWhole; }

int repeatsPlayback(WPARAM key) { return playingFrom(shortest.data()) && key == shortestKey; }

void historyKey(HWND window, WPARAM key, int modifiers) {
    const Action action = actionOf(key, modifiers);
    // After a win the board takes nothing until a new start.
    if (action == None || solved) return;

    settleChain(window);
    switch (action) {
    case Undo:
        undo(window);
        break;
    case Redo:
        redo(window);
        break;
    case Hint:
        playShortest(window, false);
        shortestKey = key;
        break;
    default:
        playShortest(window, true);
        shortestKey = key;
        break;
    }
}
