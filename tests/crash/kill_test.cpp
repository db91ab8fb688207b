// The saved position survives a saving process killed at any moment: a saver
// writing positions in a loop is killed with SIGKILL after a random delay,
// again and again, and after every kill the registry must hold either the
// last position whose save completed or the one being saved, never a damaged
// or missing one once a first save has completed.
#include <gtest/gtest.h>
#include <windows.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "positions.h"
#include "scratch.h"

extern char **environ;

namespace {

constexpr int killCount = 200;
constexpr int maxDelayMicroseconds = 20000;
constexpr int killsPerFreshStart = 20;

// The saved text, or nothing when the key or value cannot be read.
std::optional<std::string> readSavedPosition() {
    HKEY key;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, "Ruvo", &key) != ERROR_SUCCESS) return std::nullopt;
    char text[80];
    LONG size = sizeof text;
    LONG result = RegQueryValueA(key, "Stellung", text, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return std::nullopt;
    return std::string(text);
}

// One run of the saver: started, killed the given delay after it is up (so the
// delay falls into the saving, however long the start takes), reaped. Returns
// the number of saves it reported complete, or -1 when it did not start or
// ended by itself.
long runAndKill(unsigned long savesBefore, std::chrono::microseconds delay) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string first = std::to_string(savesBefore);
    char *argv[] = {const_cast<char *>(RUVO_SAVE_LOOP), first.data(), nullptr};
    pid_t pid;
    int spawned = posix_spawn(&pid, RUVO_SAVE_LOOP, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return -1;
    }

    pollfd ready{out[0], POLLIN, 0};
    if (poll(&ready, 1, 30000) == 1) std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);

    // The saver is gone, so the pipe holds everything it wrote.
    long completed = 0;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        completed += n;
    }
    close(out[0]);
    // The first byte said the saver was up; the rest are saves.
    bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return killed && completed > 0 ? completed - 1 : -1;
}

int leftoverTemporaryFiles(const std::string &folder) {
    int count = 0;
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ignored))
        if (entry.path().filename().string().rfind("registry.reg.", 0) == 0 &&
            entry.path().filename() != "registry.reg.lock")
            ++count;
    return count;
}

TEST(SavedPosition, SurvivesKillsOfTheSavingProcess) {
    ScratchConfig config;
    const std::string folder = config.dir() + "/ruvo";
    std::random_device seedSource;
    unsigned seed = seedSource();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delays(0, maxDelayMicroseconds);

    unsigned long saves = 0, allSaves = 0;  // completed since the last fresh start, and in all
    int survived = 0, beforeFirstSave = 0, inFlightVersion = 0, temporaryFiles = 0;
    for (int k = 0; k < killCount; ++k) {
        // Every few kills the registry starts afresh, so that kills also meet
        // the save that creates the file.
        if (k % killsPerFreshStart == 0) {
            temporaryFiles += leftoverTemporaryFiles(folder);
            std::filesystem::remove_all(folder);
            saves = 0;
        }
        std::chrono::microseconds delay(delays(random));
        long completed = runAndKill(saves, delay);
        ASSERT_GE(completed, 0) << "the saver failed or was not killed (seed " << seed << ")";
        saves += static_cast<unsigned long>(completed);
        allSaves += static_cast<unsigned long>(completed);

        std::optional<std::string> read = readSavedPosition();
        bool intact;
        if (saves == 0) {
            // Nothing completed yet: no position, or the first save just landed.
            intact = !read || *read == positionForSave(0);
            beforeFirstSave += 1;
        } else {
            bool old = read && *read == positionForSave(saves - 1);
            bool inFlight = read && *read == positionForSave(saves);
            intact = old || inFlight;
            inFlightVersion += !old && inFlight;
        }
        EXPECT_TRUE(intact) << "kill " << k + 1 << " after " << delay.count() << " us and " << saves
                            << " completed saves left " << (read ? "\"" + *read + "\"" : std::string("no position"))
                            << " (seed " << seed << ")";
        survived += intact;
    }
    temporaryFiles += leftoverTemporaryFiles(folder);

    std::cout << "survived " << survived << " of " << killCount << " kills\n"
              << "  " << allSaves << " saves completed; " << beforeFirstSave << " kills before the first save of "
              << killCount / killsPerFreshStart << " fresh starts completed; " << inFlightVersion
              << " kills left the position being saved; " << temporaryFiles
              << " temporary files left behind; seed " << seed << "\n";
    EXPECT_EQ(survived, killCount);
    // A saver that never saved would make every kill look harmless.
    EXPECT_GT(allSaves, 0u);
}

}  // namespace
