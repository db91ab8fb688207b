// The recorded solutions and the timer-driven player that animates them.
#pragma once

#include <windows.h>

// One byte per recorded move: bits 0-3 the block (10-15 end the sequence),
// bits 4-5 horizontal direction + 1, bits 6-7 vertical direction + 1.
typedef unsigned char MoveCode;
const MoveCode endCode = 0x0A;

// The code of a move of the block one cell in the direction (dx or dy is -1
// or 1, the other 0).
MoveCode moveCode(int piece, int dx, int dy);

const int solutionTableSize = 190;
extern const MoveCode solutionTable[solutionTableSize];

struct DemoState {
    int running;
    UINT_PTR timerId;  // 0: no timer
    int moveIndex;     // into solutionTable
    int tick;          // 0 to 9 within the current move
    short startX;      // the current block's cell when its move began
    short startY;
};
extern DemoState demoState;

// Starts playing recorded solution 1 or 2, its start position installed.
void playSolution(HWND window, int which);
// Plays the moves from the current position, as the recorded solutions are
// played, until a code of 10 or more; the moves must stay in place meanwhile.
void playMoves(HWND window, const MoveCode *moves, int size);
// 1 while a playback of the moves given to playMoves runs.
int playingFrom(const MoveCode *moves);
// One tick of the timer, with the board's cells of the given size: pulls the
// current block a tenth of a cell further. 1 when a move has ended, which
// whoever started the playback records.
int playTick(HWND window, int cellWidth, int cellHeight);
void stopDemo(HWND window);
// Nothing playing and nothing to play, as at start-up.
void resetPlayer();
