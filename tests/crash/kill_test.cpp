// The saved position survives a saving process killed at any moment: a saver
// writing positions in a loop is killed with SIGKILL after a random delay,
// again and again, and after every kill the registry must hold either the
// last position whose save completed or the one being saved, never a damaged
// or missing one once a first save has completed. Some runs meet the leftover
// temporary files of many writers that are gone, which the save cleans up,
// and some a file that is not a registry file or is too large to be read,
// which the save moves aside: kills fall into both, and neither the users'
// files beside the registry nor a byte of the unreadable file may be lost.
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
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "positions.h"
#include "scratch.h"

extern char **environ;

namespace {

constexpr int killCount = 1000;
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

namespace fs = std::filesystem;

// The name a writer gives its temporary file.
std::string temporaryName(pid_t writer) { return ".ruvo-registry-" + std::to_string(writer) + ".tmp"; }

// The temporary files in the folder, by their writers' process ids.
std::vector<pid_t> temporaryFiles(const std::string &folder) {
    std::vector<pid_t> writers;
    std::error_code ignored;
    for (const auto &entry : fs::directory_iterator(folder, ignored)) {
        std::string name = entry.path().filename();
        if (name.rfind(".ruvo-registry-", 0) == 0) writers.push_back(std::stoi(name.substr(15)));
    }
    return writers;
}

// Files that are not ours: they must come through every kill unchanged.
const std::map<std::string, std::string> usersFiles = {
    {"registry.reg.backup", "Windows Registry Editor Version 5.00\n\n; a user's copy\n"},
    {"registry.reg.Ab12Cd", "a name like a temporary file's"},
};

// A registry file whose header is damaged: not readable, so the save keeps
// it aside. Large enough that reading it takes a while.
std::string unreadableFile() {
    std::string text = std::string("\0\0\xFF\0Windows Registry Editor", 27) + "\n\n";
    for (int k = 0; k < 2000; ++k)
        text += "[HKEY_CURRENT_USER\\Software\\Else\\Key" + std::to_string(k) + "]\n\"Data\"=\"" +
                std::string(400, 'a' + k % 26) + "\"\n\n";
    return text;
}

constexpr int staleWriters = 400;

// Some of the unreadable files are too large to be read at all: sparse, so
// that they take neither time to make nor space on the disk.
constexpr off_t tooLarge = off_t(129) << 20;

TEST(SavedPosition, SurvivesKillsOfTheSavingProcess) {
    ScratchConfig config;
    const std::string folder = config.dir() + "/ruvo";
    std::random_device seedSource;
    unsigned seed = seedSource();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delays(0, maxDelayMicroseconds);
    // The cleanup and the set-aside come first in a run: kills aim there.
    std::uniform_int_distribution<int> earlyDelays(0, maxDelayMicroseconds / 5);
    const std::string unreadable = unreadableFile();

    // Process ids of writers that are gone.
    std::vector<pid_t> gone;
    for (int i = 0; i < staleWriters; ++i) {
        pid_t child = fork();
        if (child == 0) _exit(0);
        waitpid(child, nullptr, 0);
        gone.push_back(child);
    }

    unsigned long saves = 0, allSaves = 0;  // completed since the registry was last replaced, and in all
    int survived = 0, beforeFirstSave = 0, inFlightVersion = 0;
    int duringCleanup = 0, beforeSetAside = 0, duringSetAside = 0, afterSetAside = 0, duplicates = 0;
    bool unreadableInPlace = false, unreadableIsLarge = false;
    int metLarge = 0;
    // Whether the file at path is the unreadable file, as a whole.
    auto isUnreadable = [&](const fs::path &path) {
        return unreadableIsLarge ? fs::file_size(path) == uintmax_t(tooLarge) : readBytes(path) == unreadable;
    };
    for (int k = 0; k < killCount; ++k) {
        // Every few kills the registry starts afresh, so that kills also meet
        // the save that creates the file.
        if (k % killsPerFreshStart == 0) {
            fs::remove_all(folder);
            saves = 0;
            unreadableInPlace = false;
        }
        for (const auto &[name, content] : usersFiles) writeBytes(folder + "/" + name, content);
        bool planted = k % 4 == 1, setAside = k % 4 == 3;
        if (planted)
            for (pid_t writer : gone) writeBytes(folder + "/" + temporaryName(writer), "half a regis");
        if (setAside) {
            unreadableIsLarge = k % 8 == 7;
            writeBytes(folder + "/registry.reg", unreadableIsLarge ? std::string() : unreadable);
            if (unreadableIsLarge) fs::resize_file(folder + "/registry.reg", uintmax_t(tooLarge));
            saves = 0;
            unreadableInPlace = true;
        }
        const bool metUnreadable = unreadableInPlace;
        metLarge += metUnreadable && unreadableIsLarge;

        std::chrono::microseconds delay(planted || setAside ? earlyDelays(random) : delays(random));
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
        for (const auto &[name, content] : usersFiles) {
            EXPECT_EQ(readBytes(folder + "/" + name), content) << name << " after kill " << k + 1;
            intact = intact && readBytes(folder + "/" + name) == content;
        }
        if (planted) {
            size_t left = temporaryFiles(folder).size();
            duringCleanup += left > 1 && left < gone.size();
        }
        // The unreadable file is in its place or, as a whole, aside; nothing
        // else is ever moved aside.
        int asides = 0, copies = 0;
        for (const auto &entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind("registry.reg.unreadable-", 0) == 0) {
                const bool whole = metUnreadable && isUnreadable(entry.path());
                EXPECT_TRUE(whole) << entry.path() << " is not the unreadable file after kill " << k + 1;
                copies += whole;
                ++asides;
                fs::remove(entry.path());
            }
        if (metUnreadable) {
            bool inPlace = fs::exists(folder + "/registry.reg") && isUnreadable(folder + "/registry.reg");
            copies += inPlace;
            EXPECT_GE(copies, 1) << "the unreadable file was lost at kill " << k + 1 << " (seed " << seed << ")";
            intact = intact && copies >= 1;
            duplicates += copies > 1;
            beforeSetAside += inPlace;
            duringSetAside += !inPlace && (completed == 0 || !fs::exists(folder + "/registry.reg"));
            afterSetAside += !inPlace && completed > 0;
            unreadableInPlace = inPlace;
        } else {
            EXPECT_EQ(asides, 0) << "a readable registry was moved aside at kill " << k + 1;
            intact = intact && asides == 0;
        }
        EXPECT_TRUE(intact) << "kill " << k + 1 << " after " << delay.count() << " us and " << saves
                            << " completed saves left " << (read ? "\"" + *read + "\"" : std::string("no position"))
                            << " (seed " << seed << ")";
        survived += intact;
    }
    // One more save cleans up after the killed writers; only the temporary
    // files of writers still running may stay.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, positionForSave(0), 0), ERROR_SUCCESS);
    int leftover = 0;
    for (pid_t writer : temporaryFiles(folder)) {
        EXPECT_EQ(kill(writer, 0), 0) << "the temporary file of writer " << writer << ", which is gone, stayed";
        ++leftover;
    }

    std::cout << "survived " << survived << " of " << killCount << " kills\n"
              << "  " << allSaves << " saves completed; " << beforeFirstSave << " kills before the first save of a "
              << "fresh or unreadable registry completed; " << inFlightVersion
              << " kills left the position being saved\n  " << duringCleanup << " of " << killCount / 4
              << " kills fell into the cleanup of " << gone.size() << " temporary files of writers that are gone\n  "
              << beforeSetAside + duringSetAside + afterSetAside << " kills met an unreadable file: " << beforeSetAside << " before it was moved aside, "
              << duringSetAside << " while it was being moved aside and replaced, " << afterSetAside
              << " after; " << duplicates << " left it twice; " << metLarge << " of them met a file too large to read\n  "
              << leftover
              << " temporary files of running writers left; seed " << seed << "\n";
    EXPECT_EQ(survived, killCount);
    // A saver that never saved would make every kill look harmless.
    EXPECT_GT(allSaves, 0u);
}

}  // namespace
