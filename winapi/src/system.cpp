// The application object, the module handle, the version and system metrics.
#include <QApplication>
#include <QGuiApplication>
#include <QInputDevice>
#include <memory>

#include "internal.h"

namespace winapi {

namespace {
// Qt keeps pointers to argc and argv for the application's whole life.
int fallbackArgc = 1;
char fallbackName[] = "ruvo";
char *fallbackArgv[] = {fallbackName, nullptr};
std::unique_ptr<QApplication> application;
}  // namespace

void ensureApplication(int *argc, char **argv) {
    if (QCoreApplication::instance()) return;
    if (!argc || !argv) {
        argc = &fallbackArgc;
        argv = fallbackArgv;
    }
    application = std::make_unique<QApplication>(*argc, argv);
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
