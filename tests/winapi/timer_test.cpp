// Timers: ticks with their id, restarting, killing, and ticks inside a
// modal box's loop.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "window_fixture.h"

namespace {

using Timer = WindowTest;

std::vector<UINT_PTR> callbackTicks;
void CALLBACK onTick(HWND, UINT message, UINT_PTR id, DWORD) {
    if (message == WM_TIMER) callbackTicks.push_back(id);
}

TEST_F(Timer, TicksCarryTheIdUntilKilled) {
    HWND window = create();
    EXPECT_EQ(SetTimer(window, 1, 10, nullptr), UINT_PTR(1));
    EXPECT_EQ(SetTimer(window, 2, 10, nullptr), UINT_PTR(2));
    EXPECT_EQ(SetTimer(window, 2, 20, nullptr), UINT_PTR(2)) << "the same id again restarts it";
    winapi::testing::processEvents(200);
    int ones = 0, twos = 0;
    for (const Received &r : received)
        if (r.message == WM_TIMER) (r.wParam == 1 ? ones : twos)++;
    EXPECT_GE(ones, 3);
    EXPECT_GE(twos, 2);
    EXPECT_EQ(ones + twos, count(WM_TIMER)) << "no other ids";

    EXPECT_TRUE(KillTimer(window, 1));
    EXPECT_FALSE(KillTimer(window, 1));
    EXPECT_TRUE(KillTimer(window, 2));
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
    EXPECT_FALSE(KillTimer(window, 1));
    EXPECT_EQ(SetTimer(window, 1, 10, nullptr), UINT_PTR(0));
}

TEST_F(Timer, ACallbackTakesTheTicksOfAWindowlessTimer) {
    callbackTicks.clear();
    UINT_PTR id = SetTimer(nullptr, 0, 10, onTick);
    ASSERT_NE(id, UINT_PTR(0));
    winapi::testing::processEvents(100);
    EXPECT_GE(callbackTicks.size(), 2u);
    for (UINT_PTR tick : callbackTicks) EXPECT_EQ(tick, id);
    EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(Timer, TicksGoOnWhileAMessageBoxIsOpen) {
    HWND window = shown();
    // A real box this time: nothing scripted, no handler for unexpected boxes.
    winapi::testing::onUnexpectedBox(nullptr);
    SetTimer(window, 1, 10, nullptr);
    int ticksInBox = -1;
    QTimer::singleShot(300, [&ticksInBox] {
        ticksInBox = count(WM_TIMER);
        if (QWidget *box = QApplication::activeModalWidget()) box->close();
    });
    received.clear();
    const int answer = MessageBoxA(window, "Waiting", "Timer", MB_OK);
    winapi::testing::onUnexpectedBox([](const std::string &what) { ADD_FAILURE() << "unexpected box: " << what; });
    EXPECT_EQ(answer, IDOK);
    EXPECT_GE(ticksInBox, 5) << "WM_TIMER arrived while MessageBoxA had not returned";
}

}  // namespace
