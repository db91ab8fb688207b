// An idle program sleeps: GetMessageA waits in Qt's event loop without
// spinning. Only a generous bound is checked, against busy waiting.
#include <QTimer>
#include <ctime>

#include "window_fixture.h"

namespace {

using Idle = WindowTest;

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

TEST_F(Idle, AWindowLeftAloneForASecondCostsAlmostNoProcessorTime) {
    HWND window = shown();
    // The start-up's painting done first: it is not idling.
    ASSERT_TRUE(winapi::testing::processEventsUntil([window] { return winapi::testing::painted(window); }));
    QTimer::singleShot(1000, [] { PostQuitMessage(0); });
    const double start = processSeconds();
    MSG message;
    int taken = 0;
    while (GetMessageA(&message, nullptr, 0, 0)) {
        ++taken;
        DispatchMessageA(&message);
    }
    const double used = processSeconds() - start;
    std::printf("idle for 1 s of wall time: %.4f s of processor time\n", used);
    EXPECT_EQ(taken, 0);
    EXPECT_LT(used, 0.3);
    EXPECT_TRUE(winapi::testing::windowExists(window));
}

}  // namespace
