// The process entry: sets up Qt and runs the program's WinMain.
#include <QCoreApplication>
#include <string>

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

}  // namespace

int main(int argc, char **argv) {
    winapi::ensureApplication(&argc, argv);
    winapi::setApplicationIdentity();
    // WinMain gets the whole command line without the program name; Qt took none of it.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += quoted(argv[i]);
    }
    return WinMain(winapi::moduleInstance(), nullptr, commandLine.data(), SW_SHOWNORMAL);
}
