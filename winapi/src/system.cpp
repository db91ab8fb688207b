// The application object, the module handle, the version.
#include <QApplication>

#include "internal.h"
#include "testing.h"

namespace winapi {

namespace {
// Qt keeps pointers to argc and argv for the application's whole life.
int fallbackArgc = 1;
char fallbackName[] = "ruvo";
char *fallbackArgv[] = {fallbackName, nullptr};
}  // namespace

void ensureApplication(int *argc, char **argv) {
    if (QCoreApplication::instance()) return;
    if (!argc || !argv) {
        argc = &fallbackArgc;
        argv = fallbackArgv;
    }
    // Never destroyed: it must outlive every static that holds Qt objects,
    // and the process ends right after WinMain anyway.
    new QApplication(*argc, argv);
    // Windows end through DestroyWindow and the program's own message loop.
    QApplication::setQuitOnLastWindowClosed(false);
}

HINSTANCE moduleInstance() {
    // The one module there is; any distinct non-null value serves.
    static int module;
    return reinterpret_cast<HINSTANCE>(&module);
}

int beepCount = 0;

}  // namespace winapi

int winapi::testing::beeps() { return beepCount; }

/* Windows 3.1 answers 3 in the low byte; the program's own platform reports
 * 4.0 (Windows 95 / NT 4), which is what we claim. */
DWORD WINAPI GetVersion(void) { return 0x00000004u; }

/* Qt's beep: the desktop's bell sound where there is one. */
BOOL WINAPI MessageBeep(UINT type) {
    (void)type;
    winapi::ensureApplication();
    ++winapi::beepCount;
    QApplication::beep();
    return TRUE;
}
