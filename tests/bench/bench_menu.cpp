// Start 1 chosen from the Game menu, offscreen: the menu opened, its item
// triggered and the menu closed, with every repaint that brings, beside the
// same round trip in the plain Qt window (AnchorWindow, whose Start 1
// repaints its whole scene) as a ratio measured in the same run.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "bench_support.h"
#include "shell/mainwindow.h"
#include "testing.h"

namespace {

// The first menu of the window's bar and its first item.
struct FirstItem {
    explicit FirstItem(QWidget *window) {
        if (auto *bar = window ? window->findChild<QMenuBar *>() : nullptr)
            if (!bar->actions().isEmpty()) menu = bar->actions().front()->menu();
        if (menu && !menu->actions().isEmpty()) item = menu->actions().front();
    }
    void roundTrip() {
        menu->popup(menu->parentWidget()->mapToGlobal(QPoint(0, 0)));
        winapi::testing::processEvents();
        item->trigger();
        menu->hide();
        winapi::testing::processEvents();
    }
    QMenu *menu = nullptr;
    QAction *item = nullptr;
};

// The game's window: the one shown with a menu bar (before the plain one is made).
QWidget *gameFrame() {
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->findChild<QMenuBar *>()) return top;
    return nullptr;
}

void BM_MenuStart1(benchmark::State &state) {
    const ClientSize size = clientSizes[state.range(0)];
    HWND window = sizedGameWindow(size);
    FirstItem game(gameFrame());
    if (!game.item || game.item->text() != QStringLiteral("Start &1")) {
        state.SkipWithError("the game's first menu item is not Start 1");
        return;
    }
    for (auto _ : state) game.roundTrip();

    AnchorWindow anchor;
    showSized(anchor, size);
    FirstItem plain(&anchor);
    state.counters["vs_qpainter"] = timeRatio([&] { game.roundTrip(); }, [&] { plain.roundTrip(); });
    state.SetLabel(sizeLabel(size.width, size.height));
    DestroyWindow(window);
    winapi::testing::reset();
}

}  // namespace

BENCHMARK(BM_MenuStart1)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
