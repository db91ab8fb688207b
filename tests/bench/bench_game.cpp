// Benchmarks of the game's window, offscreen: a drag step with its repaint
// against a repaint of the whole client area, a playback tick, and start-up to
// the first complete paint; plus the share of the client area a drag step
// repaints, and how long the game takes beside the QPainter scene of the same
// picture (bench_anchor.cpp), as a ratio measured in the same run.
// Run: build/linux/ruvo_bench (not part of the tests).
#include <benchmark/benchmark.h>
#include <windows.h>

#include <stdlib.h>
#include <unistd.h>

#include <QRegion>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "demo/player.h"
#include "model/board.h"
#include "resource.h"
#include "shell/geometry.h"
#include "shell/keyboard.h"
#include "shell/mainwindow.h"
#include "testing.h"

namespace {

// The main window as the game creates it, at the size asked for (in
// logical pixels) on a screen of the device scale asked for, painted.
class GameWindow {
public:
    explicit GameWindow(ClientSize size, double scale = 1) {
        resetProgram();
        winapi::testing::setDeviceScale(scale);
        window = createMainWindow(winapi::testing::instance(), nullptr, SW_SHOWNORMAL);
        winapi::testing::setDeviceScale(scale, window);
        winapi::testing::setDeviceScale(0);
        winapi::testing::setClientSize(window, size.width, size.height);
        UpdateWindow(window);
        winapi::testing::processEvents();
        GetClientRect(window, &client);
        const QImage image = winapi::testing::clientImage(window);
        device = {image.width(), image.height()};
    }
    ~GameWindow() {
        winapi::testing::clearScript();
        DestroyWindow(window);
        winapi::testing::reset();
    }
    GameWindow(const GameWindow &) = delete;
    GameWindow &operator=(const GameWindow &) = delete;

    std::string label() const {
        const std::string logical = sizeLabel(client.right, client.bottom);
        if (device.width == client.right && device.height == client.bottom) return logical;
        return logical + " at " + sizeLabel(device.width, device.height) + " device pixels";
    }

    HWND window;
    RECT client;
    ClientSize device;  // the client image's size
};

// A drag that draws its chain at a new offset at every step, pulling the block
// left by 1 to half a cell and back so that it never jumps a cell. In the
// first start position block 1 goes alone; the key piece pushes three blocks.
class Drag {
public:
    explicit Drag(int block) : block_(block), range_(std::max(1, boardGeometry.cellWidth / 2)) {}
    void step(HWND window) {
        int dx = -(1 + (step_ % range_));
        ++step_;
        Board[block_].dragBy(window, dx, 0);
        UpdateWindow(window);
    }

private:
    int block_;
    int range_;
    int step_ = 0;
};
const int aloneBlock = 1;
const int keyPiece = 6;

// The share of the client area that the rectangles cover (overlaps counted once).
double coveredShare(const std::vector<RECT> &rects, const RECT &client) {
    QRegion covered;
    for (const RECT &r : rects) covered += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    covered &= QRect(0, 0, client.right, client.bottom);
    double area = 0;
    for (const QRect &r : covered) area += double(r.width()) * r.height();
    return area / (double(client.right) * client.bottom);
}

// Arguments of the drag step and the full repaint: the client size (index
// into clientSizes), for the drag step the blocks moving, and last the
// device scale in quarters (5 is 1.25), the QPainter scene drawn at the
// same scale.
void BM_DragStep(benchmark::State &state) {
    const ClientSize size = clientSizes[state.range(0)];
    const double scale = double(state.range(2)) / 4;
    GameWindow game(size, scale);
    const bool alone = state.range(1) == 1;
    Drag drag(alone ? aloneBlock : keyPiece);
    for (auto _ : state) drag.step(game.window);

    // Outside the timing: what one step invalidates, on average.
    const int samples = 200;
    double share = 0;
    for (int i = 0; i < samples; ++i) {
        winapi::testing::clearInvalidatedRects(game.window);
        drag.step(game.window);
        share += coveredShare(winapi::testing::invalidatedRects(game.window), game.client);
    }
    state.counters["repainted_share"] = share / samples;
    if (!alone) {
        AnchorCanvas anchor(size, scale);
        state.counters["vs_qpainter"] = timeRatio([&] { drag.step(game.window); }, [&] { anchor.dragStep(); });
    }
    state.SetLabel(game.label() + (alone ? ", one block" : ", key piece and three blocks"));
}

void BM_FullRepaint(benchmark::State &state) {
    const ClientSize size = clientSizes[state.range(0)];
    const double scale = double(state.range(1)) / 4;
    GameWindow game(size, scale);
    Drag drag(keyPiece);
    drag.step(game.window);  // the chain displaced, as during a drag
    auto repaint = [&] {
        InvalidateRect(game.window, NULL, TRUE);
        UpdateWindow(game.window);
    };
    for (auto _ : state) repaint();
    // per device megapixel: at scale 2 four device pixels to a logical one
    state.counters["per_megapixel"] = timePerMegapixel(state, game.device.width, game.device.height);

    AnchorCanvas anchor(size, scale);
    anchor.scene.pullKeyPiece(-1);
    state.counters["vs_qpainter"] = timeRatio(repaint, [&] { anchor.repaintAll(); });
    state.SetLabel(game.label());
}

void BM_PlaybackTick(benchmark::State &state) {
    GameWindow game(clientSizes[state.range(0)]);
    for (auto _ : state) {
        if (!demoState.running) {
            state.PauseTiming();
            // The playback ended (or has not begun): start solution 1 afresh.
            setModified(game.window, 0);
            SendMessageA(game.window, WM_COMMAND, IDM_SOLUTION1, 0);
            state.ResumeTiming();
            if (!demoState.running) {
                state.SkipWithError("Solution 1 did not start the playback");
                break;
            }
        }
        SendMessageA(game.window, WM_TIMER, 1, 0);
    }
    state.SetLabel(game.label());
}

// A tick of a move by keys: the key piece, picked up by keys, goes a cell
// left and back, each move nine ticks of the animation with its cursor
// sliding along. The key that starts each move is sent between the ticks,
// outside the timing.
void BM_KeyMoveTick(benchmark::State &state) {
    GameWindow game(clientSizes[state.range(0)]);
    auto key = [&](WPARAM virtualKey) {
        SendMessageA(game.window, WM_KEYDOWN, virtualKey, 0);
        SendMessageA(game.window, WM_KEYUP, virtualKey, 0);
    };
    // The cursor appears on the top left cell; the key piece's top right
    // cell is four right and one down.
    for (WPARAM k : {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN}) key(k);
    int moves = 0;
    for (auto _ : state) {
        if (!movingByKeys()) {
            state.PauseTiming();
            key(moves++ % 2 == 0 ? VK_LEFT : VK_RIGHT);
            state.ResumeTiming();
            if (!movingByKeys()) {
                state.SkipWithError("the key piece did not move by keys");
                break;
            }
        }
        SendMessageA(game.window, WM_TIMER, 1, 0);
    }
    state.SetLabel(game.label());
}

// Every start begins as a fresh process would: the program's state and
// winapi's (windows, classes, timers, deferred deletions) reset first, so
// nothing piles up from one repetition to the next.
void BM_StartUp(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        winapi::testing::reset();
        resetProgram();
        state.ResumeTiming();
        HWND window = createMainWindow(winapi::testing::instance(), nullptr, SW_SHOWNORMAL);
        UpdateWindow(window);
        DestroyWindow(window);
        // The window's widgets are deleted later, from the event loop.
        winapi::testing::processEvents();
    }
}

}  // namespace

// Arguments: the client size (index into clientSizes), for the drag step the
// blocks moving (1 or 4), and the device scale in quarters (1, 1.25, 1.5, 2).
BENCHMARK(BM_DragStep)
    ->ArgsProduct({{0, 1, 2}, {1, 4}, {4}})
    ->ArgsProduct({{0, 1, 2}, {4}, {5, 6, 8}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRepaint)->ArgsProduct({{0, 1, 2}, {4, 5, 6, 8}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaybackTick)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyMoveTick)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartUp)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "C.UTF-8", 1);
    // A registry of its own, with no saved position: every start installs
    // the first start position.
    char folder[] = "/tmp/ruvo-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    setenv("XDG_CONFIG_HOME", folder, 1);

    benchmark::Initialize(&argc, argv);
    winapi::testing::init(argc, argv);
    winapi::testing::recordInvalidatedRects(true);  // for the repainted share
    winapi::testing::onUnexpectedBox([](const std::string &what) {
        fprintf(stderr, "ruvo_bench: unexpected box: %s\n", what.c_str());
        abort();
    });
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    winapi::testing::reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
