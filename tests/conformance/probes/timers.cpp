// SetTimer and KillTimer on a window: the identifiers returned, WM_TIMER at
// the window procedure with the timer's id, no callback and a plausible
// interval, and no more ticks once the timer is killed.
#include <windows.h>

#include <chrono>
#include <thread>

#include "probe.h"

namespace {

int ticks = 0;             // WM_TIMER of timer 7 at the window procedure
int ticksFromQueue = 0;    // of those, the ones GetMessageA handed out
LPARAM lastParam = -1;
int stopAfter = 0;         // posts WM_USER at this many ticks

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == 7) {
        lastParam = lParam;
        if (++ticks == stopAfter) PostMessageA(window, WM_USER, 0, 0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Runs the message loop until WM_USER comes.
void pumpUntilUser() {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && message.wParam == 7) ++ticksFromQueue;
        DispatchMessageA(&message);
        if (message.message == WM_USER) break;
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "RuvoTimerProbe";
    if (!RegisterClassA(&windowClass)) return 1;
    HWND window = CreateWindowExA(0, "RuvoTimerProbe", "Timers", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr,
                                  nullptr, instance, nullptr);
    if (!window) return 1;

    stopAfter = 5;
    probePrintf("set timer 7 = %d\n", int(SetTimer(window, 7, 10, nullptr)));
    const auto started = std::chrono::steady_clock::now();
    pumpUntilUser();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    probePrintf("five ticks lParam = %ld\n", long(lastParam));
    probePrintf("five ticks of 10 ms take 40 ms to 2 s = %d\n", elapsed.count() >= 40 && elapsed.count() < 2000);
    probePrintf("ticks handed out by GetMessageA = %d\n", ticksFromQueue == ticks);

    // Setting the same id again restarts that timer and returns its id.
    probePrintf("set timer 7 again = %d\n", int(SetTimer(window, 7, 10, nullptr)));
    probePrintf("kill timer 7 = %d\n", KillTimer(window, 7));
    probePrintf("kill timer 7 again = %d\n", KillTimer(window, 7));
    probePrintf("kill timer never set = %d\n", KillTimer(window, 8));
    const int before = ticks;
    stopAfter = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    PostMessageA(window, WM_USER, 0, 0);
    pumpUntilUser();
    probePrintf("ticks after kill = %d\n", ticks - before);

    DestroyWindow(window);
    return 0;
}
