// Output of a conformance probe: plain text lines that must come out the same
// on winapi/ and on Windows (or Wine). A probe is an ordinary Win32 program;
// it writes its findings with probePrintf and returns 0 from WinMain.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// The file named by the environment variable RUVO_PROBE_OUT, else stdout.
inline FILE* probeFile() {
  static FILE* out = [] {
    const char* name = std::getenv("RUVO_PROBE_OUT");
    FILE* f = name && *name ? std::fopen(name, "w") : nullptr;
    return f ? f : stdout;
  }();
  return out;
}

inline void probePrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(probeFile(), format, args);
  va_end(args);
  std::fflush(probeFile());
}
