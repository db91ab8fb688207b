// A resize step of the game's window with the repaint it brings, offscreen,
// beside the same step of the plain Qt window drawing the same picture
// (AnchorWindow) as a ratio measured in the same run: each window is made 16
// logical pixels smaller in both directions and back, step by step, and Qt
// repaints it as after a resize by the user (the backing store resized, the
// paint event of the whole window).
#include <benchmark/benchmark.h>
#include <windows.h>

#include "bench_support.h"
#include "shell/mainwindow.h"
#include "testing.h"

namespace {

// Alternates between the size and the size less 16 pixels.
class Steps {
public:
    explicit Steps(ClientSize size) : size_(size) {}
    ClientSize next() {
        const int less = (step_++ % 2) ? 0 : 16;
        return {size_.width - less, size_.height - less};
    }

private:
    ClientSize size_;
    int step_ = 0;
};

void BM_ResizeStep(benchmark::State &state) {
    const ClientSize size = clientSizes[state.range(0)];
    HWND window = sizedGameWindow(size);
    Steps game(size);
    auto gameStep = [&] {
        const ClientSize s = game.next();
        winapi::testing::setClientSize(window, s.width, s.height);
        winapi::testing::processEvents();
    };
    for (auto _ : state) gameStep();

    AnchorWindow anchor;
    const int bar = showSized(anchor, size);
    Steps plain(size);
    auto anchorStep = [&] {
        const ClientSize s = plain.next();
        anchor.resize(s.width, s.height + bar);
        winapi::testing::processEvents();
    };
    state.counters["vs_qpainter"] = timeRatio(gameStep, anchorStep);
    state.SetLabel(sizeLabel(size.width, size.height) + " and 16 less");
    DestroyWindow(window);
    winapi::testing::reset();
}

}  // namespace

BENCHMARK(BM_ResizeStep)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
