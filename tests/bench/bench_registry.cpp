// Benchmarks of the registry file: the game's start-up (which loads the saved
// position) and a Save, with the position among 1,000, 10,000 and 100,000
// keys of another program (about 1 KB each, so the largest file is about
// 100 MB), each against the same with a file holding only the position,
// timed in turn in the same run: the counter vs_empty is the ratio.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "model/board.h"
#include "store/position.h"
#include "shell/mainwindow.h"
#include "testing.h"

namespace {

namespace fs = std::filesystem;

const char savedText[] = "0012101120214011021213112321431111213122";  // the second start position

// A configuration folder whose registry holds the position among `keys`
// keys of another program; made once per run and removed at its end.
class RegistryFolder {
public:
    explicit RegistryFolder(int keys) {
        char pattern[] = "/tmp/ruvo-bench-registry-XXXXXX";
        folder_ = mkdtemp(pattern);
        fs::create_directories(folder_ + "/ruvo");
        std::string text = "Windows Registry Editor Version 5.00\n\n";
        const std::string filler(960, 'v');
        for (int k = 0; k < keys; ++k) {
            text += "[HKEY_CURRENT_USER\\Software\\Bench\\Key" + std::to_string(k) + "]\n\"Data\"=\"" + filler +
                    "\"\n\"Count\"=dword:" + std::to_string(10000000 + k) + "\n\n";
            if (k == keys / 2) text += ourKey();
        }
        if (keys == 0) text += ourKey();
        std::ofstream(file(), std::ios::binary) << text;
        bytes_ = text.size();
    }
    ~RegistryFolder() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    RegistryFolder(const RegistryFolder &) = delete;
    RegistryFolder &operator=(const RegistryFolder &) = delete;

    std::string file() const { return folder_ + "/ruvo/registry.reg"; }
    size_t bytes() const { return bytes_; }
    void use() const { setenv("XDG_CONFIG_HOME", folder_.c_str(), 1); }
    // A new modification time, as a fresh program would find the file: the
    // registry reads it again.
    void touch() const { utimensat(AT_FDCWD, file().c_str(), nullptr, 0); }

private:
    static std::string ourKey() {
        return "[HKEY_CLASSES_ROOT\\Ruvo]\n\n[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n@=\"" + std::string(savedText) +
               "\"\n\n";
    }
    std::string folder_;
    size_t bytes_ = 0;
};

const RegistryFolder &registryWith(int keys) {
    static std::map<int, std::unique_ptr<RegistryFolder>> folders;
    auto &folder = folders[keys];
    if (!folder) folder = std::make_unique<RegistryFolder>(keys);
    return *folder;
}

// The game's start: the window created (it loads the saved position),
// painted, and closed. True when the saved position was restored.
bool startAndClose() {
    resetProgram();
    HWND window = createMainWindow(winapi::testing::instance(), nullptr, SW_SHOWNORMAL);
    UpdateWindow(window);
    char text[41];
    makePositionText(text);
    DestroyWindow(window);
    winapi::testing::processEvents();
    return std::string(text) == savedText;
}

bool save() { return RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, savedText, 0) == ERROR_SUCCESS; }

// One operation with a registry of range(0) keys, timed by the framework,
// and the same with the position alone, timed here in turn with it, so that
// both meet the same load of the machine: vs_empty is the ratio of the two.
template <typename Operation>
void measure(benchmark::State &state, Operation operation) {
    const char *before = std::getenv("XDG_CONFIG_HOME");
    const std::string restore = before ? before : "";
    const int keys = static_cast<int>(state.range(0));
    const RegistryFolder &empty = registryWith(0), &large = registryWith(keys);
    auto timed = [&](const RegistryFolder &registry, double &total) {
        registry.use();
        registry.touch();
        auto start = std::chrono::steady_clock::now();
        bool done = operation();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return done;
    };
    double emptyTime = 0, largeTime = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bool done = timed(empty, emptyTime);
        state.ResumeTiming();
        done = timed(large, largeTime) && done;
        if (!done) {
            state.SkipWithError("the position was not restored or not saved");
            break;
        }
    }
    setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
    if (emptyTime > 0) state.counters["vs_empty"] = largeTime / emptyTime;
    state.counters["file_MB"] = large.bytes() / 1e6;
    state.SetLabel(std::to_string(keys) + " keys");
}

void BM_RegistryStartUp(benchmark::State &state) { measure(state, startAndClose); }

void BM_RegistrySave(benchmark::State &state) { measure(state, save); }

}  // namespace

BENCHMARK(BM_RegistryStartUp)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RegistrySave)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
