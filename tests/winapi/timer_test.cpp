// Timers: ticks with their id, restarting, killing, and ticks inside a
// modal box's loop.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "window_fixture.h"

namespace {

using Timer = WindowTest;

// A timer callback is a plain function pointer and cannot capture, so the ids go into a variable
// outside the fixture. It outlives a test, so whoever uses it clears it first.
std::vector<UINT_PTR> callbackTicks;
void CALLBACK onTick(HWND, UINT message, UINT_PTR id, DWORD) {
    if (message == WM_TIMER) callbackTicks.push_back(id);
}

TEST_F(Timer, TicksCarryTheIdUntilKilled) {
    HWND window = create();
    EXPECT_EQ(SetTimer(window, 1, 10, nullptr), UINT_PTR(1));
    EXPECT_EQ(SetTimer(window, 2, 10, nullptr), UINT_PTR(2));
    EXPECT_EQ(SetTimer(window, 2, 20, nullptr), UINT_PTR(2)) << "the same id again restarts it";
    int ones = 0, twos = 0;
    // Counts from scratch on each call, since the loop may run it many times while the record
    // grows. wParam of WM_TIMER carries the timer's id.
    const auto ticked = [&] {
        ones = twos = 0;
        for (const Received &r : received)
            if (r.message == WM_TIMER) (r.wParam == 1 ? ones : twos)++;
        return ones >= 3 && twos >= 2;
    };
    EXPECT_TRUE(winapi::testing::processEventsUntil(ticked)) << ones << " ticks of 1, " << twos << " of 2";
    EXPECT_EQ(ones + twos, count(WM_TIMER)) << "no other ids";

    EXPECT_TRUE(KillTimer(window, 1));
    EXPECT_FALSE(KillTimer(window, 1));
    EXPECT_TRUE(KillTimer(window, 2));
    // Drops the ticks from before the kill, so the count covers only the next 60 ms, six periods
    // of the first timer.
    received.clear();
    winapi::testing::processEvents(60);
    EXPECT_EQ(count(WM_TIMER), 0);
}

TEST_F(Timer, DestroyingTheWindowStopsItsTimers) {
    HWND window = create();
    SetTimer(window, 1, 10, nullptr);
    DestroyWindow(window);
    received.clear();
    winapi::testing::processEvents(60);
    EXPECT_EQ(count(WM_TIMER), 0);
    // The handle outlives its window here: killing finds no timer, and setting a new one answers 0
    // instead of an id.
    EXPECT_FALSE(KillTimer(window, 1));
    EXPECT_EQ(SetTimer(window, 1, 10, nullptr), UINT_PTR(0));
}

TEST_F(Timer, ACallbackTakesTheTicksOfAWindowlessTimer) {
    callbackTicks.clear();
    // Without a window the id passed in is not used. The returned one names the timer, both in the
    // callback and for KillTimer.
    UINT_PTR id = SetTimer(nullptr, 0, 10, onTick);
    ASSERT_NE(id, UINT_PTR(0));
    EXPECT_TRUE(winapi::testing::processEventsUntil([] { return callbackTicks.size() >= 2; }));
    for (UINT_PTR tick : callbackTicks) EXPECT_EQ(tick, id);
    EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(Timer, TicksGoOnWhileAMessageBoxIsOpen) {
    HWND window = shown();
    // A real box this time: nothing scripted, no handler for unexpected boxes.
    winapi::testing::onUnexpectedBox(nullptr);
    SetTimer(window, 1, 10, nullptr);
    // The box closes once five ticks have come (or after 30 s, when they
    // do not come).
    int ticksInBox = -1;
    QElapsedTimer clock;
    clock.start();
    QTimer watch;
    // MessageBoxA blocks the test, so this runs from the box's own event loop. Until a box is up
    // and five ticks are recorded it only returns; ticksInBox stays -1 if it never gets further.
    QObject::connect(&watch, &QTimer::timeout, [&ticksInBox, &clock] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || (count(WM_TIMER) < 5 && clock.elapsed() < 30000)) return;
        ticksInBox = count(WM_TIMER);
        box->close();
    });
    watch.start(10);
    received.clear();
    const int answer = MessageBoxA(window, "Waiting", "Timer", MB_OK);
    // Puts a failing handler back in place of the null one set above, so a later stray box is
    // reported.
    winapi::testing::onUnexpectedBox([](const std::string &what) { ADD_FAILURE() << "unexpected box: " << what; });
    EXPECT_EQ(answer, IDOK);
    EXPECT_GE(ticksInBox, 5) << "WM_TIMER arrived while MessageBoxA had not returned";
}

}  // namespace
