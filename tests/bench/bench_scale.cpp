// Drawing at screen densities: a repaint of the whole client area and a drag
// step of the key piece (pushing three blocks) at 1.5 x and 2 x, the game's
// first window size in logical pixels, each also as a ratio to the same work
// at 1 x measured side by side in the same run (vs_1x). At 2 x every fill
// covers four times the pixels and the picture is stretched to four times
// the area.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "bench_support.h"
#include "model/board.h"
#include "shell/geometry.h"
#include "shell/mainwindow.h"
#include "testing.h"

namespace {

// Two main windows over the one board: one at the density measured, one at
// 1 x beside it, each painted once. (The key picture the first one loaded
// goes with the process.)
class DenseWindows {
public:
    explicit DenseWindows(double scale) {
        resetProgram();
        single = open(1);
        dense = open(scale);
        const QImage image = winapi::testing::clientImage(dense);
        label = sizeLabel(image.width(), image.height()) + " device pixels";
    }
    ~DenseWindows() {
        DestroyWindow(dense);
        DestroyWindow(single);
        winapi::testing::reset();
    }
    DenseWindows(const DenseWindows &) = delete;
    DenseWindows &operator=(const DenseWindows &) = delete;

    HWND dense, single;
    std::string label;

private:
    static HWND open(double scale) {
        winapi::testing::setDeviceScale(scale);
        HWND window = createMainWindow(winapi::testing::instance(), nullptr, SW_SHOWNORMAL);
        winapi::testing::setDeviceScale(scale, window);
        winapi::testing::setDeviceScale(0);
        UpdateWindow(window);
        winapi::testing::processEvents();
        return window;
    }
};

// The argument is the density in quarters: 6 is 1.5 x, 8 is 2 x.
double scaleOf(const benchmark::State &state) { return double(state.range(0)) / 4; }

void repaint(HWND window) {
    InvalidateRect(window, NULL, TRUE);
    UpdateWindow(window);
}

void BM_RepaintAtDensity(benchmark::State &state) {
    DenseWindows game(scaleOf(state));
    for (auto _ : state) repaint(game.dense);
    state.counters["vs_1x"] = timeRatio([&] { repaint(game.dense); }, [&] { repaint(game.single); });
    state.SetLabel(game.label);
}

// The key piece pulled left by 1 to half a cell and back, never jumping a
// cell, so that every step draws the chain at a new offset.
class KeyDrag {
public:
    void step(HWND window) {
        Board[6].dragBy(window, -(1 + step_++ % std::max(1, boardGeometry.cellWidth / 2)), 0);
        UpdateWindow(window);
    }

private:
    int step_ = 0;
};

void BM_DragStepAtDensity(benchmark::State &state) {
    DenseWindows game(scaleOf(state));
    KeyDrag drag;
    for (auto _ : state) drag.step(game.dense);
    state.counters["vs_1x"] = timeRatio([&] { drag.step(game.dense); }, [&] { drag.step(game.single); });
    state.SetLabel(game.label);
}

}  // namespace

BENCHMARK(BM_RepaintAtDensity)->Arg(6)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStepAtDensity)->Arg(6)->Arg(8)->Unit(benchmark::kMicrosecond);
