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

// ---- Pixel dumps --------------------------------------------------------
// A drawing case runs on a canvas: a memory DC with a 32-bit DIB section,
// filled with grey first so that untouched pixels show. report() writes one
// line "NAME = HASH" of the pixels; the case named by the environment variable
// RUVO_PROBE_ROWS (or every case starting with what comes before its final
// '*') also writes its rows, '#' black, ' ' white, '.'
// grey, '?' any other colour, for the comparison to show where it differs.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

class ProbeCanvas {
public:
    static constexpr uint32_t grey = 0x808080;

    ProbeCanvas(int width, int height) : width_(width), height_(height) {
        BITMAPINFO info;
        std::memset(&info, 0, sizeof info);
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void *bits = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<uint32_t *>(bits);
        dc_ = CreateCompatibleDC(nullptr);
        if (!bitmap_ || !bits_ || !dc_) {
            probePrintf("canvas %dx%d could not be made\n", width, height);
            std::exit(1);
        }
        previous_ = SelectObject(dc_, bitmap_);
        for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) bits_[i] = grey;
    }
    ~ProbeCanvas() {
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    ProbeCanvas(const ProbeCanvas &) = delete;
    ProbeCanvas &operator=(const ProbeCanvas &) = delete;

    HDC dc() const { return dc_; }
    uint32_t pixel(int x, int y) const { return bits_[size_t(y) * size_t(width_) + size_t(x)] & 0xffffff; }

    void report(const std::string &name) const {
        GdiFlush();
        uint64_t hash = 14695981039346656037ull;  // FNV-1a over the pixels' bytes
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const uint32_t value = pixel(x, y);
                for (int byte = 0; byte < 3; ++byte) hash = (hash ^ ((value >> (8 * byte)) & 0xff)) * 1099511628211ull;
            }
        probePrintf("%s = %dx%d %016llx\n", name.c_str(), width_, height_, static_cast<unsigned long long>(hash));
        if (!rowsWanted(name)) return;
        for (int y = 0; y < height_; ++y) {
            std::string row;
            for (int x = 0; x < width_; ++x) {
                const uint32_t value = pixel(x, y);
                row += value == 0 ? '#' : value == 0xffffff ? ' ' : value == grey ? '.' : '?';
            }
            probePrintf("%s row %3d |%s|\n", name.c_str(), y, row.c_str());
        }
    }

private:
    // The name itself, or any name starting with what comes before a final '*'.
    static bool rowsWanted(const std::string &name) {
        const char *wanted = std::getenv("RUVO_PROBE_ROWS");
        if (!wanted || !*wanted) return false;
        const std::string pattern = wanted;
        if (pattern.back() == '*') return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
        return name == pattern;
    }

    int width_, height_;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    uint32_t *bits_ = nullptr;
    HDC dc_ = nullptr;
};
