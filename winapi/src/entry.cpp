// The process entry: sets up Qt and runs the program's WinMain.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "identity.h"
#include "internal.h"

namespace {

// An argument as it stands on a Windows command line: quoted when it is
// empty or holds blanks or quotes, so that the usual parsing gives it back.
std::string quoted(const std::string &argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');  // before the closing quote
    return out + '"';
}

// What keeps Qt from opening a window, in the words of the variables that
// name the display.
std::string displayProblem() {
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    const bool hasX11 = x11 && *x11, hasWayland = wayland && *wayland;
    if (!hasX11 && !hasWayland)
        return "there is no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    const std::string x11Named = hasX11 ? std::string("DISPLAY=") + x11 : "";
    const std::string waylandNamed = hasWayland ? std::string("WAYLAND_DISPLAY=") + wayland : "";
    if (hasX11 && hasWayland) return "neither the display " + waylandNamed + " nor " + x11Named + " can be reached";
    return "the display " + (hasX11 ? x11Named : waylandNamed) + " cannot be reached";
}

// While Qt starts, its messages wait: when no platform can open a window, Qt
// ends the process with abort() after several lines of its own; instead the
// player gets one line naming the problem, and code 1. Once Qt is up, the
// messages held back go out as Qt would have written them.
std::vector<std::pair<QtMsgType, QString>> heldMessages;

// Whether a platform Qt tried failed because its display did not answer (the
// X11 and the Wayland platform say so in these words). When none did, the
// display is not the problem: a platform that is not there or cannot load
// is, and Qt's first word on it is what the player needs.
bool aDisplayFailed() {
    for (const auto &held : heldMessages) {
        const QString &text = held.second;
        if (text.startsWith(QLatin1String("could not connect to display")) ||
            text.startsWith(QLatin1String("Failed to create wl_display")))
            return true;
    }
    return false;
}

void holdStartupMessage(QtMsgType type, const QMessageLogContext &, const QString &text) {
    if (type != QtFatalMsg) {
        heldMessages.emplace_back(type, text);
        return;
    }
    const char *name = winapi::applicationIdentity().name;
    // Qt's first warning (not a note of its debug or info output) says why.
    const QString *why = nullptr;
    for (const auto &[heldType, heldText] : heldMessages)
        if (heldType == QtWarningMsg || heldType == QtCriticalMsg) {
            why = &heldText;
            break;
        }
    if (aDisplayFailed() || !why)
        std::fprintf(stderr, "%s: %s\n", name, displayProblem().c_str());
    else
        std::fprintf(stderr, "%s: no window can be opened: %s\n", name, why->simplified().toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

void startApplication(int *argc, char **argv) {
    const QtMessageHandler previous = qInstallMessageHandler(holdStartupMessage);
    winapi::ensureApplication(argc, argv);
    qInstallMessageHandler(previous);
    for (const auto &[type, text] : heldMessages) previous(type, QMessageLogContext(), text);
    heldMessages.clear();
}

// --version and --help answer without a window, so they work without a
// display; true when the first argument was one of them.
bool answeredOption(int argc, char **argv) {
    if (argc < 2) return false;
    const std::string option = argv[1];
    const winapi::ApplicationIdentity &identity = winapi::applicationIdentity();
    if (option == "--version") {
        std::printf("%s %s\n", identity.name, identity.version);
        return true;
    }
    if (option != "--help") return false;
    // In the user's language, as everything else the program says.
    if ((winapi::userLanguage() & 0x3FF) == LANG_GERMAN) {
        std::printf("Aufruf: %s [--help | --version]\n\n%s", identity.name, identity.germanUsage);
        std::printf("\nOptionen:\n  %-22s%s\n  %-22s%s\n", "--help", "diesen Text ausgeben und enden", "--version",
                    "die Version ausgeben und enden");
    } else {
        std::printf("Usage: %s [--help | --version]\n\n%s", identity.name, identity.usage);
        std::printf("\nOptions:\n  %-22s%s\n  %-22s%s\n", "--help", "print this text and end", "--version",
                    "print the version and end");
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (answeredOption(argc, argv)) return 0;
    startApplication(&argc, argv);
    winapi::setApplicationIdentity();
    // WinMain gets the whole command line without the program name; Qt took none of it.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += quoted(argv[i]);
    }
    return WinMain(winapi::moduleInstance(), nullptr, commandLine.data(), SW_SHOWNORMAL);
}
