// Shortest solutions from any position: a breadth-first search under the
// game's own sliding rules, without a window.
#pragma once

#include <vector>

#include "model/board.h"

// One move as the drag step makes it: the block and the chain it pushes, one
// cell in one direction (dx or dy is -1 or 1, the other 0).
struct SolverMove {
    short piece;  // index of the block pulled
    short dx;
    short dy;
};

struct SolverResult {
    int found;      // 1 if moves lead to a position isSolved accepts
    int complete;   // 0 if the search reached its bounds before it could tell
    long positions;  // positions visited; one and its mirror image count once
    std::vector<SolverMove> moves;  // a shortest sequence; empty when already solved
};

// Searches from the position (ten blocks, as the Board holds them). Blocks
// that cover no cell are left where they are: their moves change nothing any
// other block or the win test can see. The search visits at most 262,144
// positions and stops at a fixed amount of work, so it ends within a quarter
// of a second or so on any input; positions with blocks reaching more than
// 8192 cells from the board are not searched.
SolverResult solvePosition(const Piece *position);

// Every position reachable from the start, for studying a start position.
struct SolverReach {
    int complete;        // 0 if the bounds cut the exploration short
    long positions;      // reachable positions, the start included
    int hardestLength;   // the longest of their shortest solutions; -1 if none is solvable
    Piece hardest[pieceCount];  // a position with that length (the start when none)
};
SolverReach explorePositions(const Piece *position);

// Lowers the bounds both searches stop at, for tests that cannot wait for
// the full ones; 0 (or anything not lower) keeps that bound as it is by
// default. The game never calls it; resetProgram puts both back.
void setSolverBounds(int positions, long long probes);

// The bounds in force. A search that reached them tells nothing about a
// search under other bounds, so a result kept for later is kept with them.
struct SolverBounds {
    int positions;
    long long probes;
    bool operator==(const SolverBounds &other) const {
        return positions == other.positions && probes == other.probes;
    }
};
SolverBounds solverBounds();

// The moves the search takes from the position, in the order of the blocks
// and each left, right, up, down,
// with the position each leads to; at most 40.
int solverMoves(const Piece *position, SolverMove *moves, Piece (*results)[pieceCount]);
