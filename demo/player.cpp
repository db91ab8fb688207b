#include "demo/player.h"

#include "model/board.h"
#include "shell/pointer.h"

DemoState demoState;

// Solution 1 (for setup1) at 0-83, ended at 84; solution 2 (for setup2) at
// 85-188, ended at 189.
const MoveCode solutionTable[solutionTableSize] = {
    0x42, 0x90, 0x43, 0x18, 0x67, 0x92, 0x48, 0x95, 0x95, 0x61, 0x11, 0x60, 0x60, 0x18, 0x17, 0x45,
    0x91, 0x91, 0x63, 0x68, 0x12, 0x12, 0x41, 0x93, 0x44, 0x44, 0x19, 0x61, 0x61, 0x98, 0x49, 0x49,
    0x96, 0x64, 0x64, 0x13, 0x62, 0x97, 0x67, 0x15, 0x15, 0x49, 0x48, 0x92, 0x92, 0x46, 0x10, 0x68,
    0x11, 0x68, 0x97, 0x47, 0x40, 0x94, 0x63, 0x63, 0x16, 0x41, 0x40, 0x12, 0x69, 0x97, 0x40, 0x96,
    0x43, 0x43, 0x18, 0x69, 0x69, 0x96, 0x42, 0x42, 0x94, 0x63, 0x63, 0x11, 0x65, 0x17, 0x17, 0x46,
    0x91, 0x91, 0x67, 0x16, 0x1A, 0x91, 0x60, 0x14, 0x45, 0x15, 0x47, 0x47, 0x93, 0x43, 0x62, 0x11,
    0x43, 0x19, 0x66, 0x66, 0x94, 0x65, 0x94, 0x41, 0x91, 0x42, 0x42, 0x19, 0x68, 0x15, 0x64, 0x90,
    0x90, 0x41, 0x10, 0x14, 0x46, 0x46, 0x95, 0x65, 0x48, 0x17, 0x65, 0x98, 0x47, 0x47, 0x99, 0x62,
    0x62, 0x17, 0x43, 0x17, 0x64, 0x93, 0x61, 0x91, 0x47, 0x14, 0x63, 0x16, 0x48, 0x48, 0x94, 0x63,
    0x67, 0x97, 0x42, 0x42, 0x13, 0x68, 0x66, 0x90, 0x90, 0x49, 0x15, 0x15, 0x66, 0x97, 0x61, 0x10,
    0x48, 0x99, 0x62, 0x43, 0x14, 0x10, 0x68, 0x47, 0x97, 0x91, 0x49, 0x93, 0x45, 0x16, 0x68, 0x68,
    0x99, 0x43, 0x95, 0x60, 0x17, 0x17, 0x49, 0x93, 0x93, 0x46, 0x94, 0x61, 0x19, 0x0A,
};

static int endsSequence(MoveCode code) { return (code & 15) >= 10; }

MoveCode moveCode(int piece, int dx, int dy) { return MoveCode(piece | (dx + 1) << 4 | (dy + 1) << 6); }

void stopDemo(HWND window) {
    demoState.running = 0;
    if (demoState.timerId) KillTimer(window, demoState.timerId);
    demoState.timerId = 0;
}

// What the player plays: the recorded solutions, or moves given to playMoves.
static const MoveCode *sequence = solutionTable;
static int sequenceSize = solutionTableSize;

static void startPlayback(HWND window, const MoveCode *moves, int size, int first) {
    sequence = moves;
    sequenceSize = size;
    demoState.running = 1;
    demoState.timerId = SetTimer(window, 1, 10, NULL);
    demoState.moveIndex = first;
    demoState.tick = 0;
}

void resetPlayer() {
    demoState = DemoState{};
    sequence = solutionTable;
    sequenceSize = solutionTableSize;
}

void playSolution(HWND window, int which) {
    int first = 0;
    if (which == 2) {
        // Solution 2 starts after the end code of solution 1.
        while (!endsSequence(solutionTable[first])) ++first;
        ++first;
    }
    startPlayback(window, solutionTable, solutionTableSize, first);
}

void playMoves(HWND window, const MoveCode *moves, int size) { startPlayback(window, moves, size, 0); }

int playingFrom(const MoveCode *moves) { return demoState.running && sequence == moves; }

// The move's direction on each axis: -1, 0 or 1.
static int directionX(MoveCode code) { return ((code >> 4) & 3) - 1; }
static int directionY(MoveCode code) { return (code >> 6) - 1; }

// Where the current block's corner is pulled to at this tick on one axis, in
// pixels from the board's origin: a tenth of a cell further per tick from
// the cell it started in.
static int pulledTo(int startCell, int direction, int cell) {
    return startCell * cell + (direction * demoState.tick * cell) / 10;
}

int playTick(HWND window, int cellWidth, int cellHeight) {
    // Only a running playback has a place in the table to play from.
    if (!demoState.running || demoState.moveIndex < 0 || demoState.moveIndex >= sequenceSize ||
        endsSequence(sequence[demoState.moveIndex]))
        return 0;

    const MoveCode code = sequence[demoState.moveIndex];
    if (!dragState.heldPiece) demoState.tick = 0;
    if (demoState.tick == 0) {
        dragState.offsetX = 0;
        dragState.offsetY = 0;
        dragState.heldPiece = &Board[code & 15];
        demoState.startX = dragState.heldPiece->x;
        demoState.startY = dragState.heldPiece->y;
    }
    ++demoState.tick;

    pullHeld(window, pulledTo(demoState.startX, directionX(code), cellWidth),
             pulledTo(demoState.startY, directionY(code), cellHeight));

    int ended = 0;
    if (demoState.tick >= 9) {
        dragState.heldPiece->dragBy(window, 0, 0);
        dragState.heldPiece = NULL;
        demoState.tick = 0;
        ++demoState.moveIndex;
        ended = 1;
    }
    if (endsSequence(sequence[demoState.moveIndex])) stopDemo(window);
    return ended;
}
