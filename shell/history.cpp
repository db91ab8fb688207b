// The moves made since the position was installed: recorded as each move
// settles, undone and redone.
#include "shell/history.h"

#include <deque>

#include "model/board.h"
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

static Places boardPlaces() {
    Places p;
    for (int i = 0; i < pieceCount; ++i) {
        p.x[i] = Board[i].x;
        p.y[i] = Board[i].y;
    }
    return p;
}

static bool samePlaces(const Places &one, const Places &other) {
    for (int i = 0; i < pieceCount; ++i)
        if (one.x[i] != other.x[i] || one.y[i] != other.y[i]) return false;
    return true;
}

void resetHistory() {
    history.assign(1, boardPlaces());
    current = 0;
}

void forgetHistory() {
    history.clear();
    current = 0;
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

void undoMove(HWND window) {
    if (current > 0) showEntry(window, current - 1);
}

void redoMove(HWND window) {
    if (current + 1 < history.size()) showEntry(window, current + 1);
}
