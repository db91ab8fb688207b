// The main of every test program: the QApplication runs offscreen, an
// unscripted message box or dialog fails the running test, and every test
// starts from a clean winapi state.
#include <gtest/gtest.h>

#include <cstdlib>

#include "testing.h"

namespace {

class WinapiReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { winapi::testing::reset(); }
    void OnTestEnd(const ::testing::TestInfo &) override { winapi::testing::reset(); }
};

}  // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Every test starts in English; tests of the German texts switch.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "C.UTF-8", 1);
    ::testing::InitGoogleTest(&argc, argv);
    winapi::testing::init(argc, argv);
    winapi::testing::recordInvalidatedRects(true);
    winapi::testing::onUnexpectedBox([](const std::string &what) { ADD_FAILURE() << "unexpected box: " << what; });
    ::testing::UnitTest::GetInstance()->listeners().Append(new WinapiReset);
    return RUN_ALL_TESTS();
}
