// The program's state as a fresh start of the game has it, for tests,
// benchmarks and the fuzzer that open the main window more than once in one
// process.
#pragma once

#include <algorithm>

#include "demo/player.h"
#include "model/board.h"
#include "shell/mainwindow.h"

inline void resetProgram() {
    std::fill(std::begin(Board), std::end(Board), Piece{});
    modified = 1;
    solved = 0;
    demoState = DemoState{};
    dragState = DragState{};
    boardGeometry = BoardGeometry{};
}
