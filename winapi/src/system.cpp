// The application object, the module handle, the version.
#include <QApplication>

#include <string>

#include "identity.h"
#include "internal.h"

namespace winapi {

namespace {
// Qt sees the program's name only: the command line belongs to the program,
// and Qt's own options (-reverse, -geometry, -style, ...) would change its
// window. Qt keeps pointers to both for the application's whole life.
int qtArgc = 1;
char *qtArgv[] = {nullptr, nullptr};
}  // namespace

void ensureApplication(int *argc, char **argv) {
    if (QCoreApplication::instance()) return;
    // Without a command line (a test's own main) the program's name stands in.
    static std::string name = applicationIdentity().name;
    qtArgv[0] = argc && *argc > 0 && argv && argv[0] ? argv[0] : name.data();
    // Never destroyed: it must outlive every static that holds Qt objects,
    // and the process ends right after WinMain anyway.
    new QApplication(qtArgc, qtArgv);
    // Windows end through DestroyWindow and the program's own message loop.
    QApplication::setQuitOnLastWindowClosed(false);
    installAccessibility();
}

HINSTANCE moduleInstance() {
    // The one module there is; any distinct non-null value serves.
    static int module;
    return reinterpret_cast<HINSTANCE>(&module);
}

}  // namespace winapi

/* Windows 3.1 answers 3 in the low byte; the program's own platform reports
 * 4.0 (Windows 95 / NT 4), which is what we claim. */
DWORD WINAPI GetVersion(void) { return 0x00000004u; }

/* Qt's beep: the desktop's bell sound where there is one. */
BOOL WINAPI MessageBeep(UINT type) {
    (void)type;
    winapi::ensureApplication();
    ++winapi::testingState().beeps;
    QApplication::beep();
    return TRUE;
}
