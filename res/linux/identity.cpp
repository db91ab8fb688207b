// The game's name, desktop id, icon, installed help folder, version and
// command-line usage, handed to winapi before main runs; the Linux build links
// it with the resources.
#include <winapi/identity.h>

namespace {

// What `ruvo --help` says below its usage line, in English.
const char usage[] =
    "Ruvo, a sliding-block puzzle: move the blocks until the big square one\n"
    "stands at the opening in the left side of the frame.\n"
    "\n"
    "Mouse: press a block, drag it and let go; blocks in the way are pushed along.\n"
    "Keys (a key during a playback only stops it):\n"
    "  arrow keys            show the cursor, then move it or the block it holds\n"
    "  Return, Space         pick up the block under the cursor, or put it down\n"
    "  Esc                   put the block down\n"
    "  Ctrl+Z, Backspace     take back the last move\n"
    "  Ctrl+Y, Ctrl+Shift+Z  make the move taken back again\n"
    "  H                     play the next move of a shortest solution\n"
    "  L                     play a shortest solution to the exit\n"
    "  F1                    open the help\n"
    "  F10, Alt              go to the menu bar\n";

// The same in German, for a German user.
const char germanUsage[] =
    "Ruvo, ein Schiebepuzzle: Schieben Sie die Klötze, bis der große quadratische\n"
    "an der Öffnung in der linken Seite des Rahmens steht.\n"
    "\n"
    "Maus: Klotz mit der Maustaste fassen, ziehen und loslassen; Klötze im Weg\n"
    "werden mitgeschoben.\n"
    "Tasten (während einer Vorführung hält eine Taste sie nur an):\n"
    "  Pfeiltasten           den Cursor zeigen, dann ihn oder seinen Klotz bewegen\n"
    "  Eingabe, Leertaste    den Klotz unter dem Cursor fassen oder absetzen\n"
    "  Esc                   den Klotz absetzen\n"
    "  Strg+Z, Rücktaste     den letzten Zug zurücknehmen\n"
    "  Strg+Y,\n"
    "  Strg+Umschalt+Z       den zurückgenommenen Zug wiederholen\n"
    "  H                     den nächsten Zug einer kürzesten Lösung spielen\n"
    "  L                     eine kürzeste Lösung bis zum Ausgang spielen\n"
    "  F1                    die Hilfe öffnen\n"
    "  F10, Alt              zur Menüleiste gehen\n";

const bool registered = (winapi::registerApplicationIdentity({"ruvo", "io.github.ruvo.Ruvo", "io.github.ruvo.Ruvo",
                                                              "../share/ruvo/help", RUVO_VERSION, usage,
                                                              germanUsage}),
                         true);

}  // namespace
