// Test hook: whether a window is still alive.
#include "internal.h"
#include "testing.h"

bool winapi::testing::windowExists(HWND window) { return winapi::topLevelWidget(window) != nullptr; }
