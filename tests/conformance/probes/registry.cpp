// RegSetValueA, RegQueryValueA, RegOpenKeyA and RegCloseKey: result codes and
// the sizes reported, as the game's Save and Load use them.
#include <windows.h>

#include <cstring>

#include "probe.h"

namespace {

// Stores texts as the default value of one key and reads them back through buffers of several
// sizes, first by path from the root and then through an opened handle. The steps build on each
// other: the first set creates the key and its parent, and each later set replaces the text that
// the following queries see.
const char *const key = "RuvoProbe\\Stellung";

// A negative bufferSize asks for the size alone, with a null buffer; otherwise it is the size
// claimed for the 64-byte buffer and must not exceed 64.
void query(HKEY root, const char *subKey, LONG bufferSize, const char *what) {
    char buffer[64];
    std::memset(buffer, '*', sizeof buffer);
    LONG size = bufferSize;
    const LSTATUS status = RegQueryValueA(root, subKey, bufferSize >= 0 ? buffer : nullptr, &size);
    if (bufferSize < 0) size = -size;  // marks the query without a buffer in the output
    // Ends the text for %s even if the call wrote no terminating zero among the asterisks.
    buffer[sizeof buffer - 1] = '\0';
    // The text is printed only after a successful call with a buffer; a failed one shows just its
    // status and size.
    const bool filled = status == ERROR_SUCCESS && bufferSize > 0;
    probePrintf("query %s = %ld size %ld%s%s\n", what, long(status), long(bufferSize < 0 ? -size : size),
                filled ? " text " : "", filled ? buffer : "");
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    probePrintf("set = %ld\n", long(RegSetValueA(HKEY_CLASSES_ROOT, key, REG_SZ, "0011111112", 10)));
    query(HKEY_CLASSES_ROOT, key, -1, "no buffer");
    query(HKEY_CLASSES_ROOT, key, 64, "large buffer");
    // The text has 10 characters, so 11 bytes hold it with its terminating zero and 10 do not.
    query(HKEY_CLASSES_ROOT, key, 11, "exact buffer");
    query(HKEY_CLASSES_ROOT, key, 10, "one byte short");
    query(HKEY_CLASSES_ROOT, key, 1, "one byte");
    query(HKEY_CLASSES_ROOT, "RuvoProbe\\Missing", 64, "missing key");
    // This key exists only as the parent of the one set above.
    query(HKEY_CLASSES_ROOT, "RuvoProbe", 64, "key without default value");

    probePrintf("set again = %ld\n", long(RegSetValueA(HKEY_CLASSES_ROOT, key, REG_SZ, "41", 2)));
    query(HKEY_CLASSES_ROOT, key, 64, "shorter text");
    probePrintf("set empty = %ld\n", long(RegSetValueA(HKEY_CLASSES_ROOT, key, REG_SZ, "", 0)));
    query(HKEY_CLASSES_ROOT, key, 64, "empty text");
    probePrintf("set not a string = %ld\n", long(RegSetValueA(HKEY_CLASSES_ROOT, key, REG_NONE, "x", 1)));

    HKEY opened = nullptr;
    LSTATUS status = RegOpenKeyA(HKEY_CLASSES_ROOT, "RuvoProbe", &opened);
    probePrintf("open = %ld\n", long(status));
    if (status == ERROR_SUCCESS) {
        query(opened, "Stellung", 64, "below an opened key");
        // A null subkey reads the default value of the opened key, the parent, not that of
        // Stellung.
        query(opened, nullptr, 64, "the opened key itself");
        probePrintf("close = %ld\n", long(RegCloseKey(opened)));
    }
    HKEY missing = nullptr;
    probePrintf("open missing = %ld\n", long(RegOpenKeyA(HKEY_CLASSES_ROOT, "RuvoProbe\\Missing", &missing)));
    return 0;
}
