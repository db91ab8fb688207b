// Timers on Qt's timers. A tick calls the window procedure (or the callback)
// from Qt's event loop, so timers keep running inside every nested loop: a
// message box, a dialog, an open menu.
#include <QObject>
#include <QTimerEvent>
#include <map>
#include <utility>

#include "windowing.h"

namespace winapi {

namespace {

struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    TIMERPROC callback = nullptr;
};

// Windows never ticks faster than this.
constexpr UINT kMinimumInterval = 10;

class TimerHost : public QObject {
public:
    std::map<int, Timer> timers;  // by Qt's timer id
    UINT_PTR nextThreadTimer = 0x7000;

    std::map<int, Timer>::iterator find(HWND window, UINT_PTR id) {
        for (auto it = timers.begin(); it != timers.end(); ++it)
            if (it->second.window == window && it->second.id == id) return it;
        return timers.end();
    }

protected:
    void timerEvent(QTimerEvent *event) override {
        auto it = timers.find(event->timerId());
        if (it == timers.end()) return;
        const Timer timer = it->second;  // the handler may kill or restart it
        if (timer.callback) {
            MSG message{timer.window, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.callback), 0, {0, 0}};
            DispatchMessageA(&message);
        } else if (timer.window) {
            callWindowProc(timer.window, WM_TIMER, timer.id, 0);
        } else {
            PostMessageA(nullptr, WM_TIMER, timer.id, 0);
        }
    }
};

TimerHost &host() {
    ensureApplication();
    static TimerHost *instance = new TimerHost;  // lives as long as the application
    return *instance;
}

}  // namespace

void killWindowTimers(HWND window) {
    TimerHost &h = host();
    for (auto it = h.timers.begin(); it != h.timers.end();) {
        if (it->second.window == window) {
            h.killTimer(it->first);
            it = h.timers.erase(it);
        } else {
            ++it;
        }
    }
}

void killAllTimers() {
    TimerHost &h = host();
    for (const auto &entry : h.timers) h.killTimer(entry.first);
    h.timers.clear();
}

}  // namespace winapi

using namespace winapi;

/* Starts timer id of the window, or restarts it with the new interval: a
 * WM_TIMER (or the callback) every interval ms, 10 ms at the fastest. Returns
 * the id (a fresh one for a window-less timer), 0 for a dead window. */
UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT interval, TIMERPROC callback) {
    if (window && !findWindow(window)) return 0;
    TimerHost &h = host();
    if (!window) id = h.nextThreadTimer++;
    auto existing = h.find(window, id);
    if (existing != h.timers.end()) {
        h.killTimer(existing->first);
        h.timers.erase(existing);
    }
    const int qtId = h.startTimer(int(std::max(interval, kMinimumInterval)), Qt::PreciseTimer);
    if (qtId == 0) return 0;
    h.timers.emplace(qtId, Timer{window, id, callback});
    return window && id == 0 ? 1 : id;
}

/* Stops the timer; FALSE when the window has no timer of that id. */
BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
    TimerHost &h = host();
    auto it = h.find(window, id);
    if (it == h.timers.end()) return FALSE;
    h.killTimer(it->first);
    h.timers.erase(it);
    return TRUE;
}
