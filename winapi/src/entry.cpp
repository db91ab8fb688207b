// The process entry: sets up Qt and runs the program's WinMain.
#include <QCoreApplication>
#include <string>

#include "identity.h"
#include "internal.h"

int main(int argc, char **argv) {
    winapi::ensureApplication(&argc, argv);
    winapi::setApplicationIdentity();
    // WinMain gets the command line without the program name.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    return WinMain(winapi::moduleInstance(), nullptr, commandLine.data(), SW_SHOWNORMAL);
}
