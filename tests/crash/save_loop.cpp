// Saves positions into the registry in a loop until it is killed, as the Save
// command does. The argument is the number of saves completed by earlier runs,
// so that the sequence of texts continues where the last run stopped. Standard
// output gets one byte once the process is up and one after each save has
// returned: whoever kills this process knows when the saving began and how
// many saves completed.
#include <windows.h>

#include <unistd.h>

#include <cstdlib>

#include "positions.h"

int main(int argc, char **argv) {
    unsigned long n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 0;
    if (write(STDOUT_FILENO, "r", 1) != 1) return 3;
    for (;; ++n) {
        if (RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, positionForSave(n), 0) != ERROR_SUCCESS)
            return 2;
        if (write(STDOUT_FILENO, "s", 1) != 1) return 3;
    }
}
