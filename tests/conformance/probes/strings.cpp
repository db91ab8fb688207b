// LoadStringA: lengths returned, text cut to the buffer, missing strings.
#include <windows.h>

#include <cstring>

#include "probe.h"

namespace {

void load(HINSTANCE instance, UINT id, int size) {
    char buffer[64];
    std::memset(buffer, '*', sizeof buffer);
    const int length = LoadStringA(instance, id, buffer, size);
    // What the buffer holds, up to its terminating zero if there is one
    // within the size given, as hexadecimal bytes.
    char text[3 * sizeof buffer + 1] = "";
    const int shown = size < int(sizeof buffer) ? size : int(sizeof buffer);
    for (int i = 0; i < shown; ++i) {
        std::snprintf(text + 3 * i, 4, "%02x ", static_cast<unsigned char>(buffer[i]));
        if (buffer[i] == '\0') break;
    }
    probePrintf("string %u size %d = %d %s\n", id, size, length, text);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    for (UINT id : {1u, 2u, 3u, 17u, 200u, 4u, 16u, 99u, 1000u})
        for (int size : {1, 2, 4, 5, 6, 7, 20, 64}) load(instance, id, size);
    return 0;
}
