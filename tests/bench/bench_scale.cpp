// Drawing at screen densities: a repaint of the whole client area and a drag
// step of the key piece (pushing three blocks) at 2 x and 1.5 x beside 1 x,
// the game's first window size in logical pixels. Compare each with its 1 x
// line of the same run: at 2 x every fill covers four times the pixels, and
// the picture is stretched to four times the area.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "../support/fresh_start.h"
#include "model/board.h"
#include "shell/mainwindow.h"
#include "testing.h"

namespace {

// The game's main window at the density, painted once.
class DenseWindow {
public:
    explicit DenseWindow(double scale) {
        resetProgram();
        winapi::testing::setDeviceScale(scale);
        window = createMainWindow(winapi::testing::instance(), nullptr, SW_SHOWNORMAL);
        UpdateWindow(window);
        winapi::testing::processEvents();
    }
    ~DenseWindow() {
        DestroyWindow(window);
        winapi::testing::reset();
    }
    DenseWindow(const DenseWindow &) = delete;
    DenseWindow &operator=(const DenseWindow &) = delete;

    std::string label() const {
        const QImage image = winapi::testing::clientImage(window);
        return std::to_string(image.width()) + "x" + std::to_string(image.height()) + " device pixels";
    }

    HWND window;
};

// The argument is the density in quarters: 4 is 1 x, 8 is 2 x.
double scaleOf(const benchmark::State &state) { return double(state.range(0)) / 4; }

void BM_RepaintAtDensity(benchmark::State &state) {
    DenseWindow game(scaleOf(state));
    for (auto _ : state) {
        InvalidateRect(game.window, NULL, TRUE);
        UpdateWindow(game.window);
    }
    state.SetLabel(game.label());
}

// The key piece pulled left by 1 to half a cell and back, never jumping a
// cell, so that every step draws the chain at a new offset.
void BM_DragStepAtDensity(benchmark::State &state) {
    DenseWindow game(scaleOf(state));
    const int keyPiece = 6, range = std::max(1, boardGeometry.cellWidth / 2);
    int step = 0;
    for (auto _ : state) {
        Board[keyPiece].dragBy(game.window, -(1 + step++ % range), 0);
        UpdateWindow(game.window);
    }
    state.SetLabel(game.label());
}

}  // namespace

BENCHMARK(BM_RepaintAtDensity)->Arg(4)->Arg(6)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStepAtDensity)->Arg(4)->Arg(6)->Arg(8)->Unit(benchmark::kMicrosecond);
