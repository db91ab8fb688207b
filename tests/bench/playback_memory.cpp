// Plays Solution 1 to its end again and again in the game's window
// (offscreen), chosen from the menu with the save question answered No, the
// event loop running between ticks as in the game, and prints the resident
// size after the first playback and after the last:
//   ruvo_playback_memory [PLAYBACKS]
// tests/bench/memory-growth runs it and judges the growth.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "demo/player.h"
#include "resource.h"
#include "shell/mainwindow.h"
#include "testing.h"

namespace {

// VmRSS of this process, in KiB.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// One playback from the menu to its last move; false when it did not start.
bool playSolution(HWND window) {
    winapi::testing::scriptMessageBox(IDNO);  // asked only when the position was modified
    winapi::testing::chooseMenuItem(window, IDM_SOLUTION1);
    if (!demoState.running) return false;
    while (demoState.running) {
        SendMessageA(window, WM_TIMER, 1, 0);
        winapi::testing::processEvents();
    }
    winapi::testing::clearScript();
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    const int playbacks = argc > 1 ? atoi(argv[1]) : 100;
    if (playbacks < 1) {
        fprintf(stderr, "usage: ruvo_playback_memory [PLAYBACKS]\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    winapi::testing::init(argc, argv);
    winapi::testing::onUnexpectedBox([](const std::string &what) {
        fprintf(stderr, "ruvo_playback_memory: unexpected box: %s\n", what.c_str());
        exit(1);
    });
    resetProgram();
    HWND window = createMainWindow(winapi::testing::instance(), nullptr, SW_SHOWNORMAL);
    UpdateWindow(window);
    winapi::testing::processEvents();

    long first = 0;
    for (int i = 1; i <= playbacks; ++i) {
        if (!playSolution(window)) {
            fprintf(stderr, "ruvo_playback_memory: playback %d did not start\n", i);
            return 1;
        }
        if (i == 1) first = residentKiB();
    }
    const long last = residentKiB();
    printf("after playback 1: %ld KiB\nafter playback %d: %ld KiB\n", first, playbacks, last);
    DestroyWindow(window);
    winapi::testing::reset();
    return 0;
}
