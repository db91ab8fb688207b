// The registry file: round trips of any byte string, the buffer rules of
// RegQueryValueA, keys that do not exist, failed writes that keep the old
// file, damaged files, and two processes writing at once.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <tuple>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"
#include "testing.h"

// Faults put into the calls the registry makes, while they are set: the
// rename of a temporary file onto the registry file fails, or the fsync of
// a folder.
static bool failRenames = false, failFolderSyncs = false;

extern "C" int renameat(int fromFolder, const char *from, int toFolder, const char *to) {
    using Real = int (*)(int, const char *, int, const char *);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "renameat"));
    if (failRenames && std::strstr(from, "-registry-")) {
        errno = EIO;
        return -1;
    }
    return real(fromFolder, from, toFolder, to);
}

// How long this process last held the registry's lock, and the longest, in
// microseconds: from the lock taken to the sync of the folder, the last
// step under it.
static std::atomic<int64_t> lockTakenAt{0}, longestHold{0};

int64_t microsecondsNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

extern "C" int flock(int fd, int operation) {
    using Real = int (*)(int, int);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "flock"));
    int result = real(fd, operation);
    if (result == 0 && (operation & LOCK_EX)) lockTakenAt = microsecondsNow();
    return result;
}

void lockLetGo() {
    if (int64_t taken = lockTakenAt.exchange(0))
        longestHold = std::max<int64_t>(longestHold, microsecondsNow() - taken);
}

extern "C" int fsync(int fd) {
    using Real = int (*)(int);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
    struct stat info;
    const bool folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    if (failFolderSyncs && folder) {
        errno = EIO;
        return -1;
    }
    int result = real(fd);
    if (folder) lockLetGo();
    return result;
}

namespace {

// The default value of HKEY_CLASSES_ROOT\<key>\<sub>, read the way the
// program reads it; the status of the first call that failed otherwise.
struct Read {
    LSTATUS status = ERROR_SUCCESS;
    std::string text;
};

Read readValue(const char *key, const char *sub) {
    HKEY handle = nullptr;
    Read result;
    result.status = RegOpenKeyA(HKEY_CLASSES_ROOT, key, &handle);
    if (result.status != ERROR_SUCCESS) return result;
    LONG size = 0;
    result.status = RegQueryValueA(handle, sub, nullptr, &size);
    if (result.status == ERROR_SUCCESS) {
        std::vector<char> buffer(size + 1, '#');
        LONG room = size;
        result.status = RegQueryValueA(handle, sub, buffer.data(), &room);
        EXPECT_EQ(room, size);
        EXPECT_EQ(buffer[size - 1], '\0');
        result.text.assign(buffer.data(), size - 1);
    }
    EXPECT_EQ(RegCloseKey(handle), ERROR_SUCCESS);
    return result;
}

const char kSetup1[] = "0011111112111021302121123122031113213321";

TEST(Registry, StoredTextReadsBackAndTheFileIsPlainRegText) {
    ScratchConfig config;
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, kSetup1, 0), ERROR_SUCCESS);

    Read read = readValue("Ruvo", "Stellung");
    EXPECT_EQ(read.status, ERROR_SUCCESS);
    EXPECT_EQ(read.text, kSetup1);
    // Key names are not case-sensitive.
    EXPECT_EQ(readValue("RUVO", "stellung").text, kSetup1);

    std::string file = readBytes(config.registryFile());
    EXPECT_EQ(file.rfind("Windows Registry Editor Version 5.00\n", 0), 0u) << file;
    EXPECT_NE(file.find("[HKEY_CLASSES_ROOT\\Ruvo]\n"), std::string::npos) << file;
    EXPECT_NE(file.find("[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n@=\"" + std::string(kSetup1) + "\"\n"),
              std::string::npos)
        << file;

    // A second write replaces the value.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, "other", 0), ERROR_SUCCESS);
    EXPECT_EQ(readValue("Ruvo", "Stellung").text, "other");
}

TEST(Registry, AnyByteStringSurvivesARoundTrip) {
    std::string everyByte;
    for (int c = 1; c < 256; ++c) everyByte += static_cast<char>(c);
    std::string longText(3000, 'x');
    longText[1500] = '\n';
    const std::vector<std::string> values = {
        "",
        "quotes \" and \\ backslashes \\\\ and a trailing one \\",
        "Stellung \xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80",  // UTF-8
        "line\nbreak\r\nand\ttab",
        "\xFF\xFE not UTF-8 \x80 \xC3",
        "\xC0\xAF overlong, \xED\xA0\x80 surrogate",
        "[HKEY_CLASSES_ROOT\\Evil]\n@=\"injected\"",
        "@=\"x\"",
        "ends with a backslash\\",
        everyByte,
        longText,
    };
    // In a new file (UTF-8), and in one that is UTF-16 with CRLF, as the
    // registry editor writes: the values are written in its encoding.
    const std::string utf16File("\xFF\xFE" "W\0i\0n\0d\0o\0w\0s\0 \0R\0e\0g\0i\0s\0t\0r\0y\0 \0E\0d\0i\0t\0o\0r\0"
                                " \0V\0e\0r\0s\0i\0o\0n\0 \0" "5\0.\0" "0\0" "0\0\r\0\n\0",
                                2 + 2 * 38);
    for (const std::string &before : {std::string(), utf16File}) {
        ScratchConfig config;
        if (!before.empty()) writeBytes(config.registryFile(), before);
        for (const std::string &value : values) {
            ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, value.c_str(), 0), ERROR_SUCCESS);
            Read read = readValue("Ruvo", "Stellung");
            EXPECT_EQ(read.status, ERROR_SUCCESS);
            EXPECT_EQ(read.text, value) << "stored: " << readBytes(config.registryFile());
        }
        EXPECT_EQ(readBytes(config.registryFile()).substr(0, 2), before.empty() ? "Wi" : "\xFF\xFE");
        // Nothing a value held turned into a key of its own.
        EXPECT_EQ(readValue("Evil", nullptr).status, ERROR_FILE_NOT_FOUND);
    }
}

TEST(Registry, QueryReportsTheSizeAndFailsWhenTheBufferIsShort) {
    ScratchConfig config;
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, kSetup1, 0), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "Ruvo", &key), ERROR_SUCCESS);

    char buffer[80];
    LONG size = 40;  // one short: the zero does not fit
    EXPECT_EQ(RegQueryValueA(key, "Stellung", buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 41);

    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueA(key, "Stellung", buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 41);
    EXPECT_STREQ(buffer, kSetup1);

    size = 41;  // exactly enough
    EXPECT_EQ(RegQueryValueA(key, "Stellung", buffer, &size), ERROR_SUCCESS);

    size = 0;
    EXPECT_EQ(RegQueryValueA(key, "Stellung", nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 41);

    // "Ruvo" itself has no default value: it reads as the empty string.
    size = sizeof buffer;
    buffer[0] = '#';
    EXPECT_EQ(RegQueryValueA(key, nullptr, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(buffer[0], '\0');

    EXPECT_EQ(RegQueryValueA(key, "Missing", buffer, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueA(key, "Stellung", buffer, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST(Registry, OpeningAMissingKeyFailsAndCreatesNothing) {
    ScratchConfig config;
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "Ruvo", &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "Ruvo", &key), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(std::filesystem::exists(config.registryFile()));

    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Other\\Key", REG_SZ, "x", 0), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "Ruvo", &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "Other\\Key\\Deeper", &key), ERROR_FILE_NOT_FOUND);
    // The same name under another root is another key.
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Other", &key), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, InvalidCallsAreRefused) {
    ScratchConfig config;
    EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_NONE, "x", 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, nullptr, 0), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(std::filesystem::exists(config.registryFile()));

    int notAKey = 0;
    HKEY bogus = reinterpret_cast<HKEY>(&notAKey);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyA(bogus, "Ruvo", &key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);

    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, "x", 0), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "Ruvo", &key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);  // already closed
}

TEST(Registry, WritingKeepsWhatOthersStored) {
    ScratchConfig config;
    writeBytes(config.registryFile(),
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_CURRENT_USER\\Software\\Else]\n"
              "@=\"theirs\"\n"
              "\"Named\"=\"kept\"\n"
              "\"Count\"=dword:0000002a\n");
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, kSetup1, 0), ERROR_SUCCESS);
    std::string file = readBytes(config.registryFile());
    EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Else]\n@=\"theirs\"\n\"Named\"=\"kept\"\n"
                        "\"Count\"=dword:0000002a\n"),
              std::string::npos)
        << file;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "software\\else", &key), ERROR_SUCCESS);
    char buffer[16];
    LONG size = sizeof buffer;
    EXPECT_EQ(RegQueryValueA(key, nullptr, buffer, &size), ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "theirs");
    RegCloseKey(key);
}

// Runs the write in a child process under a limit on file size, so that
// writing the new file fails part-way.
LSTATUS writeWithFileSizeLimit(rlim_t limit, const std::string &value) {
    pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        _exit(static_cast<int>(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, value.c_str(), 0)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Registry, AFailedWriteReportsAnErrorAndKeepsTheOldFile) {
    ScratchConfig config;
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, kSetup1, 0), ERROR_SUCCESS);
    const std::string before = readBytes(config.registryFile());

    // The disk fills up while the new file is written.
    LSTATUS status = writeWithFileSizeLimit(before.size() + 10, std::string(4000, 'z'));
    EXPECT_NE(status, ERROR_SUCCESS);
    EXPECT_NE(status, -1);
    EXPECT_EQ(readBytes(config.registryFile()), before);
    EXPECT_EQ(readValue("Ruvo", "Stellung").text, kSetup1);
    // No temporary file is left behind; one left by a writer that was killed
    // goes with the next write, a file of the same look that a user made stays.
    auto onlyTheRegistryAnd = [&](const std::string &other) {
        for (const auto &entry : std::filesystem::directory_iterator(config.dir() + "/ruvo"))
            EXPECT_TRUE(entry.path().filename() == "registry.reg" || entry.path().filename() == other)
                << entry.path();
    };
    onlyTheRegistryAnd("");
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string stale = config.dir() + "/ruvo/.ruvo-registry-" + std::to_string(gone) + ".tmp";
    writeBytes(stale, "half a regis");
    writeBytes(config.registryFile() + ".Ab12Cd", "the user's");
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, "after", 0), ERROR_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_EQ(readBytes(config.registryFile() + ".Ab12Cd"), "the user's");
    onlyTheRegistryAnd("registry.reg.Ab12Cd");
}

// Root saving with a user's environment (su without -, sudo -E) into the
// user's file: the file stays the user's. A writer that cannot give the new
// file the old one's owner leaves the old file as it was.
TEST(Registry, AReplacedFileKeepsItsOwnerOrIsNotReplaced) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    const uid_t user = 65534, other = 65533;
    ScratchConfig config;
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, "the user's", 0), ERROR_SUCCESS);
    const std::string file = config.registryFile();
    ASSERT_EQ(chown(file.c_str(), user, user), 0);
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);

    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, kSetup1, 0), ERROR_SUCCESS);
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, user);
    EXPECT_EQ(info.st_gid, user);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(readValue("Ruvo", "Stellung").text, kSetup1);

    // A third user who may write the folder and read the file, but cannot
    // give a file to its owner.
    ASSERT_EQ(chmod(config.dir().c_str(), 0711), 0);
    ASSERT_EQ(chmod((config.dir() + "/ruvo").c_str(), 0777), 0);
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    const std::string before = readBytes(file);
    pid_t child = fork();
    if (child == 0) {
        if (setgid(other) != 0 || setuid(other) != 0) _exit(100);
        _exit(static_cast<int>(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, "the third's", 0)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readBytes(file), before);
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, user);
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(config.dir() + "/ruvo"))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"registry.reg"}) << "no temporary file left";
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string &folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Root saving with a user's environment, where the user's links lead: a
// user's link is followed to the user's own files only; one to a file or a
// folder of root's fails the Save, and nothing there is touched or made.
// Links of root's own are followed as before (the other tests).
TEST(Registry, RootFollowsAUsersLinkOnlyToTheUsersOwnFiles) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can save with another user's links";
    const uid_t user = 65534;
    struct Case {
        const char *what;
        const char *link;    // made in the scratch folder, owned by the user
        const char *target;  // what it leads to, from the scratch folder
        bool saves;
        const char *config = "";  // the configuration folder, below the scratch folder
    };
    const std::vector<Case> cases = {
        {"the file, to a file of root's", "ruvo/registry.reg", "../rootonly/passwd", false},
        {"the file, to a new name in a folder only root may write", "ruvo/registry.reg", "../rootonly/new.reg",
         false},
        {"the registry's folder, to a folder only root may write", "ruvo", "rootonly", false},
        {"a folder above the registry's, to a folder only root may write", "cfg", "rootonly/deeper", false, "/cfg"},
        {"the file, to the user's own file", "ruvo/registry.reg", "../users/theirs.reg", true},
        {"the registry's folder, to the user's own folder", "ruvo", "users", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchConfig config;
        const std::string dir = config.dir();
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        std::filesystem::create_directories(dir + "/rootonly/deeper");
        writeBytes(dir + "/rootonly/passwd", "root:x:0:0:root:/root:/bin/bash\n");
        writeBytes(dir + "/users/theirs.reg", "Windows Registry Editor Version 5.00\n");
        for (const char *mine : {"/users", "/users/theirs.reg"}) ASSERT_EQ(chown((dir + mine).c_str(), user, user), 0);
        if (std::string(c.link) == "ruvo/registry.reg") {
            std::filesystem::create_directories(dir + "/ruvo");
            ASSERT_EQ(chown((dir + "/ruvo").c_str(), user, user), 0);
        }
        setenv("XDG_CONFIG_HOME", (dir + c.config).c_str(), 1);
        const std::string link = dir + "/" + c.link;
        std::filesystem::create_symlink(c.target, link);
        ASSERT_EQ(lchown(link.c_str(), user, user), 0);

        EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, kSetup1, 0),
                  c.saves ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
        EXPECT_EQ(readBytes(dir + "/rootonly/passwd"), "root:x:0:0:root:/root:/bin/bash\n");
        EXPECT_EQ(namesIn(dir + "/rootonly"), (std::vector<std::string>{"deeper", "passwd"}));
        EXPECT_TRUE(namesIn(dir + "/rootonly/deeper").empty());
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        if (c.saves) {
            EXPECT_EQ(readValue("Ruvo", "Stellung").text, kSetup1);
            struct stat info;
            ASSERT_EQ(lstat((dir + "/users/" + (std::string(c.link) == "ruvo" ? "registry.reg" : "theirs.reg")).c_str(),
                            &info),
                      0);
            EXPECT_EQ(info.st_uid, user) << "the user's file stays the user's";
        }
    }
}

// Root's first Save for a user who has no registry yet, with the user's
// environment: every folder and file it makes is the user's, who then
// loads and saves as before.
TEST(Registry, WhatRootMakesForAUserIsTheUsers) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can save for another user";
    const uid_t user = 65534;
    const gid_t group = 65533;
    ScratchConfig config;
    const std::string home = config.dir() + "/home";
    std::filesystem::create_directories(home);
    ASSERT_EQ(chmod(config.dir().c_str(), 0755), 0);
    ASSERT_EQ(chown(home.c_str(), user, group), 0);
    unsetenv("XDG_CONFIG_HOME");
    const std::string hadHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, kSetup1, 0), ERROR_SUCCESS);
    for (const char *made : {"/.config", "/.config/ruvo", "/.config/ruvo/registry.reg"}) {
        struct stat info;
        ASSERT_EQ(lstat((home + made).c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_uid, user) << made;
        EXPECT_EQ(info.st_gid, group) << made;
    }
    pid_t child = fork();
    if (child == 0) {
        if (setgid(group) != 0 || setuid(user) != 0) _exit(100);
        if (readValue("Ruvo", "Stellung").text != kSetup1) _exit(101);
        _exit(static_cast<int>(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, "the user's", 0)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the user's Save: " << WEXITSTATUS(status);
    EXPECT_EQ(readValue("Ruvo", "Stellung").text, "the user's");
    if (hadHome.empty())
        unsetenv("HOME");
    else
        setenv("HOME", hadHome.c_str(), 1);
}

// An access ACL in the kernel's form: the owner, one more user, the group,
// the mask and others, each with its permissions (4 read, 2 write).
std::string accessAcl(unsigned owner, uid_t user, unsigned userPerms, unsigned group, unsigned other) {
    std::string acl;
    const auto put = [&acl](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) acl += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    put(2, 4);  // the format's version
    const uint32_t none = 0xFFFFFFFF;
    for (auto [tag, perms, id] : {std::tuple<uint32_t, uint32_t, uint32_t>{0x01, owner, none},
                                  {0x02, userPerms, user},
                                  {0x04, group, none},
                                  {0x10, userPerms | group, none},
                                  {0x20, other, none}}) {
        put(tag, 2);
        put(perms, 2);
        put(id, 4);
    }
    return acl;
}

std::optional<std::string> attribute(const std::string &path, const char *name) {
    std::string value(4096, '\0');
    ssize_t size = getxattr(path.c_str(), name, value.data(), value.size());
    if (size < 0) return std::nullopt;
    value.resize(static_cast<size_t>(size));
    return value;
}

// Whether the user may open the file to read and write it.
bool userMayReadAndWrite(uid_t user, const std::string &path) {
    pid_t child = fork();
    if (child == 0) {
        if (setgid(user) != 0 || setuid(user) != 0) _exit(2);
        _exit(open(path.c_str(), O_RDWR) >= 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file's ACL and other extended attributes survive a Save, and a file
// without an ACL gains none from its folder's default ACL: no one gains or
// loses access.
TEST(Registry, ASavedFileKeepsItsAclAndExtendedAttributes) {
    const uid_t other = 65534;
    ScratchConfig config;
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, "before", 0), ERROR_SUCCESS);
    const std::string file = config.registryFile(), folder = config.dir() + "/ruvo";
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    const std::string acl = accessAcl(6, other, 6, 0, 0);
    if (setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        setxattr(file.c_str(), "user.origin", "exported", 8, 0) != 0)
        GTEST_SKIP() << "the file system keeps no ACL or extended attributes: " << std::strerror(errno);
    ASSERT_EQ(chmod(config.dir().c_str(), 0711), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0711), 0);
    struct stat before;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    const std::optional<std::string> aclBefore = attribute(file, "system.posix_acl_access");
    const bool root = geteuid() == 0;
    if (root) {
        EXPECT_TRUE(userMayReadAndWrite(other, file));
    }

    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, kSetup1, 0), ERROR_SUCCESS);
    struct stat after;
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(attribute(file, "system.posix_acl_access"), aclBefore);
    EXPECT_EQ(attribute(file, "user.origin"), "exported");
    if (root) {
        EXPECT_TRUE(userMayReadAndWrite(other, file)) << "the ACL's user keeps access";
    }

    // A default ACL on the folder, for a file that has no ACL of its own.
    ASSERT_EQ(removexattr(file.c_str(), "system.posix_acl_access"), 0);
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    ASSERT_EQ(setxattr(folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0), 0);
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, "after", 0), ERROR_SUCCESS);
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(attribute(file, "system.posix_acl_access"), std::nullopt);
    EXPECT_EQ(attribute(file, "user.origin"), "exported");
    if (root) {
        EXPECT_FALSE(userMayReadAndWrite(other, file)) << "no one gains access";
    }
    EXPECT_EQ(readValue("Ruvo", "Stellung").text, "after");
}

// The names in the registry's folder.
std::vector<std::string> namesInFolder(const ScratchConfig &config) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(config.dir() + "/ruvo"))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Registry, AFailedRenamePutsAFileSetAsideBack) {
    ScratchConfig config;
    const std::string unreadable = "not a registry file, but someone's bytes\n";
    writeBytes(config.registryFile(), unreadable);
    failRenames = true;
    LSTATUS status = RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, kSetup1, 0);
    failRenames = false;
    EXPECT_EQ(status, ERROR_WRITE_FAULT);
    EXPECT_EQ(readBytes(config.registryFile()), unreadable);
    EXPECT_EQ(namesInFolder(config), std::vector<std::string>{"registry.reg"});
    // The next Save sets it aside and takes its place.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, kSetup1, 0), ERROR_SUCCESS);
    EXPECT_EQ(namesInFolder(config).size(), 2u);
}

// A folder planted under the name this process's temporary file had.
TEST(Registry, NothingPlantedUnderATemporaryNameStopsASave) {
    ScratchConfig config;
    const std::string planted = config.dir() + "/ruvo/.ruvo-registry-" + std::to_string(getpid()) + ".tmp";
    std::filesystem::create_directories(planted + "/inside");
    EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, kSetup1, 0), ERROR_SUCCESS);
    EXPECT_EQ(readValue("Ruvo", "Stellung").text, kSetup1);
    EXPECT_TRUE(std::filesystem::is_directory(planted + "/inside"));
    EXPECT_EQ(namesInFolder(config).size(), 2u) << "no temporary file left";
}

TEST(Registry, AFailedSyncOfTheFolderIsReported) {
    ScratchConfig config;
    failFolderSyncs = true;
    LSTATUS status = RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, kSetup1, 0);
    failFolderSyncs = false;
    EXPECT_EQ(status, ERROR_WRITE_FAULT);
}

TEST(Registry, WritesThatCannotBeDoneReturnAnError) {
    {
        // The registry's folder is a file.
        ScratchConfig config;
        writeBytes(config.dir() + "/ruvo", "not a folder");
        EXPECT_NE(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, kSetup1, 0), ERROR_SUCCESS);
        EXPECT_EQ(readBytes(config.dir() + "/ruvo"), "not a folder");
    }
    {
        // The registry file's name is taken by a folder.
        ScratchConfig config;
        std::filesystem::create_directories(config.registryFile());
        EXPECT_NE(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, kSetup1, 0), ERROR_SUCCESS);
        EXPECT_TRUE(std::filesystem::is_directory(config.registryFile()));
        EXPECT_EQ(readValue("Ruvo", "Stellung").status, ERROR_FILE_NOT_FOUND);
    }
}

TEST(Registry, ADamagedFileReadsAsMissingKeys) {
    std::string binary;
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919 + 13) % 256);
    const std::string header = "Windows Registry Editor Version 5.00\n\n";
    const char zeroInValue[] = "[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n@=\"a\0b\n";
    struct Case {
        const char *what;
        std::string content;
        LSTATUS openStatus;  // of RegOpenKeyA(HKEY_CLASSES_ROOT, "Ruvo")
    };
    const std::vector<Case> cases = {
        {"garbage", "this is not a registry file\n[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n@=\"x\"\n",
         ERROR_FILE_NOT_FOUND},
        {"binary", binary, ERROR_FILE_NOT_FOUND},
        {"binary after the header", header + binary, ERROR_FILE_NOT_FOUND},
        {"empty", "", ERROR_FILE_NOT_FOUND},
        {"truncated key line", header + "[HKEY_CLASSES_ROOT\\Ruvo\\Stel", ERROR_FILE_NOT_FOUND},
        {"truncated value", header + "[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n@=\"00111111121110", ERROR_SUCCESS},
        {"truncated hex value", header + "[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n@=hex(1):30,30,\\\n  31", ERROR_SUCCESS},
        {"bad hex digits", header + "[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n@=hex(1):3g,00\n", ERROR_SUCCESS},
        {"unknown root", header + "[HKEY_NOWHERE\\Ruvo\\Stellung]\n@=\"x\"\n", ERROR_FILE_NOT_FOUND},
        {"zero bytes in a line", header + std::string(zeroInValue, sizeof zeroInValue - 1), ERROR_SUCCESS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchConfig config;
        writeBytes(config.registryFile(), c.content);
        Read read = readValue("Ruvo", "Stellung");
        EXPECT_EQ(read.status, c.openStatus);
        // Where the key survived, its damaged value reads as no value.
        if (read.status == ERROR_SUCCESS) {
            EXPECT_EQ(read.text, "");
        }
        // The next write makes a good file again.
        ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, kSetup1, 0), ERROR_SUCCESS);
        EXPECT_EQ(readValue("Ruvo", "Stellung").text, kSetup1);
    }
}

// The process's address space now, in bytes.
size_t addressSpace() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

TEST(Registry, RunningOutOfMemoryFailsTheCallAndEndsNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#else
    // The calls run in a fresh copy of this program, whose memory holds
    // nothing the tests before left free, under a limit on its address space.
    if (getenv("REGISTRY_OUT_OF_MEMORY")) {
        const rlim_t limit = addressSpace() + (rlim_t(150) << 20);
        struct rlimit rl = {limit, limit};
        setrlimit(RLIMIT_AS, &rl);
        HKEY key;
        LSTATUS open = RegOpenKeyA(HKEY_CLASSES_ROOT, "Ruvo", &key);
        LSTATUS set = RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, kSetup1, 0);
        _exit(open == ERROR_SUCCESS ? 1 : set != ERROR_OUTOFMEMORY ? 2 : 0);
    }
    // Keys enough to need far more memory than the limit leaves, in a file
    // well under the size limit.
    ScratchConfig config;
    std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n@=\"kept\"\n";
    for (int k = 0; text.size() < (size_t(60) << 20); ++k)
        text += "[HKEY_CURRENT_USER\\Software\\Many\\K" + std::to_string(k) + "]\n";
    writeBytes(config.registryFile(), text);
    pid_t child = fork();
    if (child == 0) {
        setenv("REGISTRY_OUT_OF_MEMORY", "1", 1);
        const std::string filter = "--gtest_filter=Registry.RunningOutOfMemoryFailsTheCallAndEndsNothing";
        execl("/proc/self/exe", "test_winapi", filter.c_str(), static_cast<char *>(nullptr));
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the calls ended the process (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the key was found, 2: the write did not fail for want of memory";
    EXPECT_EQ(readBytes(config.registryFile()), text);
    EXPECT_EQ(readValue("Ruvo", "Stellung").text, "kept") << "with memory enough the file reads";
#endif
}

// What writers did: Saves that failed, keys lost (beyond those of the Saves
// that failed), the longest Save and the longest that one of them held the
// lock, in microseconds.
struct Writers {
    int failed = 0, lost = 0;
    int64_t longestSave = 0, longestHold = 0;
};

// Writers in child processes at once, the w-th storing keysEach keys of its
// own through the configuration folder configs[w]; then every key is there
// (read through configs[0]). The children run on the CPUs given, if any.
Writers runWriters(const std::vector<std::string> &configs, int keysEach, const cpu_set_t *cpus = nullptr) {
    std::vector<pid_t> children;
    int report[2];
    EXPECT_EQ(pipe(report), 0);
    for (size_t w = 0; w < configs.size(); ++w) {
        pid_t child = fork();
        if (child == 0) {
            close(report[0]);
            if (cpus) sched_setaffinity(0, sizeof *cpus, cpus);
            setenv("XDG_CONFIG_HOME", configs[w].c_str(), 1);
            longestHold = 0;
            Writers mine;
            for (int k = 0; k < keysEach; ++k) {
                std::string path = "Writer" + std::to_string(w) + "\\Key" + std::to_string(k);
                std::string value = "value " + std::to_string(w) + "." + std::to_string(k);
                const int64_t start = microsecondsNow();
                mine.failed += RegSetValueA(HKEY_CLASSES_ROOT, path.c_str(), REG_SZ, value.c_str(), 0) != 0;
                mine.longestSave = std::max(mine.longestSave, microsecondsNow() - start);
            }
            mine.longestHold = longestHold;
            _exit(write(report[1], &mine, sizeof mine) == sizeof mine ? 0 : 1);
        }
        children.push_back(child);
    }
    close(report[1]);
    Writers all;
    for (pid_t child : children) {
        Writers one;
        EXPECT_EQ(read(report[0], &one, sizeof one), static_cast<ssize_t>(sizeof one));
        all.failed += one.failed;
        all.longestSave = std::max(all.longestSave, one.longestSave);
        all.longestHold = std::max(all.longestHold, one.longestHold);
        (void)child;
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer ended early";
    }
    close(report[0]);
    // Read through the first writer's folder (the test's scratch folder
    // gives the environment back).
    setenv("XDG_CONFIG_HOME", configs[0].c_str(), 1);
    for (size_t w = 0; w < configs.size(); ++w)
        for (int k = 0; k < keysEach; ++k) {
            std::string writer = "Writer" + std::to_string(w), key = "Key" + std::to_string(k);
            Read read = readValue(writer.c_str(), key.c_str());
            all.lost += read.status != ERROR_SUCCESS || read.text != "value " + std::to_string(w) + "." + std::to_string(k);
        }
    all.lost -= all.failed;
    return all;
}

void expectWritersLoseNoKeys(const std::vector<std::string> &configs, int keysEach, const cpu_set_t *cpus = nullptr) {
    Writers writers = runWriters(configs, keysEach, cpus);
    EXPECT_EQ(writers.failed, 0) << "Saves failed, of " << configs.size() * keysEach;
    EXPECT_EQ(writers.lost, 0) << "keys lost, of " << configs.size() * keysEach;
}

TEST(Registry, TwoProcessesWritingAtOnceLoseNeitherKeys) {
    ScratchConfig config;
    expectWritersLoseNoKeys(std::vector<std::string>(4, config.dir()), 25);
}

// Whether a process waits for a lock on the file with this inode: the
// kernel lists waiters in /proc/locks, marked "->".
bool someoneWaitsForLock(ino_t inode) {
    std::ifstream locks("/proc/locks");
    const std::string file = ":" + std::to_string(inode) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find("->") != std::string::npos && line.find(file) != std::string::npos) return true;
    return false;
}

// Another program that keeps the folder's lock and lets it go only when a
// writer waits for it, as a fair lock hands it on: a writer that waits in
// the kernel's queue gets its turn, one that only looks now and then never
// finds the lock free.
class ForeignHolder {
public:
    ForeignHolder(const std::string &folder, const cpu_set_t *cpus = nullptr) {
        std::filesystem::create_directories(folder);
        struct stat info;
        EXPECT_EQ(stat(folder.c_str(), &info), 0);
        EXPECT_EQ(pipe(stop_), 0);
        child_ = fork();
        if (child_ != 0) {
            close(stop_[0]);
            return;
        }
        if (cpus) sched_setaffinity(0, sizeof *cpus, cpus);
        close(stop_[1]);
        fcntl(stop_[0], F_SETFL, O_NONBLOCK);
        int lock = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        flock(lock, LOCK_EX);
        char byte;
        while (read(stop_[0], &byte, 1) < 0 && errno == EAGAIN) {
            if (someoneWaitsForLock(info.st_ino)) {
                flock(lock, LOCK_UN);
                usleep(500);
                flock(lock, LOCK_EX);
            } else {
                usleep(200);
            }
        }
        _exit(0);
    }
    ~ForeignHolder() {
        close(stop_[1]);
        waitpid(child_, nullptr, 0);
    }

private:
    int stop_[2];
    pid_t child_;
};

TEST(Registry, NoSaveFailsBecauseOthersAreSaving) {
    ScratchConfig config;
    ForeignHolder other(config.dir() + "/ruvo");
    expectWritersLoseNoKeys(std::vector<std::string>(8, config.dir()), 20);
}

// A busy loop on each of the CPUs given and a writer that writes 256 MiB to
// the disk and syncs it, again and again, while it lives.
class Load {
public:
    Load(const cpu_set_t &cpus, const std::string &folder) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &cpus)) start([cpu] {
                    cpu_set_t one;
                    CPU_ZERO(&one);
                    CPU_SET(cpu, &one);
                    sched_setaffinity(0, sizeof one, &one);
                    for (uint64_t spin = 0;; ++spin) asm volatile("" : "+r"(spin));
                });
        std::filesystem::create_directories(folder);
        const std::string file = folder + "/disk-writer";
        start([&cpus, file] {
            sched_setaffinity(0, sizeof cpus, &cpus);
            int out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const std::string block(1 << 20, 'x');
            while (true) {
                for (int i = 0; i < 256; ++i)
                    if (pwrite(out, block.data(), block.size(), off_t(i) << 20) < 0) _exit(1);
                fsync(out);
            }
        });
    }
    ~Load() {
        for (pid_t child : children_) kill(child, SIGKILL);
        for (pid_t child : children_) waitpid(child, nullptr, 0);
    }

private:
    template <typename Run>
    void start(const Run &run) {
        pid_t child = fork();
        if (child == 0) {
            run();
            _exit(0);
        }
        children_.push_back(child);
    }
    std::vector<pid_t> children_;
};

// The first `count` CPUs this process may run on.
cpu_set_t someCpus(int count) {
    cpu_set_t allowed, some;
    CPU_ZERO(&some);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return some;
    for (int cpu = 0; cpu < CPU_SETSIZE && count > 0; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &some);
            --count;
        }
    return some;
}

int fromEnvironment(const char *name, int fallback) {
    const char *value = std::getenv(name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// Writers beside the foreign holder on a few CPUs that a busy loop each
// and a disk writer keep busy: no Save fails and no key is lost. Prints
// what it saw; REGISTRY_WRITERS, REGISTRY_SAVES and REGISTRY_CPUS change
// the run (8 writers of 300 Saves on 6 CPUs unless told).
TEST(RegistryUnderLoad, NoSaveFailsBesideAForeignHolder) {
    const int writers = fromEnvironment("REGISTRY_WRITERS", 8), saves = fromEnvironment("REGISTRY_SAVES", 300);
    const cpu_set_t cpus = someCpus(fromEnvironment("REGISTRY_CPUS", 6));
    ScratchConfig config;
    Load load(cpus, config.dir() + "/load");
    ForeignHolder other(config.dir() + "/ruvo", &cpus);
    const int64_t start = microsecondsNow();
    Writers result = runWriters(std::vector<std::string>(writers, config.dir()), saves, &cpus);
    std::printf("%d writers x %d Saves on %d CPUs under load: %d failed, %d lost; longest Save %.0f ms, longest hold "
                "%.0f ms, %.1f s in all\n",
                writers, saves, CPU_COUNT(&cpus), result.failed, result.lost, result.longestSave / 1e3,
                result.longestHold / 1e3, (microsecondsNow() - start) / 1e6);
    EXPECT_EQ(result.failed, 0) << "Saves failed, of " << writers * saves;
    EXPECT_EQ(result.lost, 0) << "keys lost, of " << writers * saves;
}

// Two configuration folders whose registry.reg links to one file (as a
// dotfiles repository links them): writers through both links wait for
// each other.
TEST(Registry, WritersThroughTwoLinksToOneFileLoseNoKeys) {
    ScratchConfig config;
    const std::string shared = config.dir() + "/dotfiles/registry.reg";
    writeBytes(shared, "Windows Registry Editor Version 5.00\n");
    std::vector<std::string> configs;
    for (const char *name : {"/one", "/two"}) {
        std::filesystem::create_directories(config.dir() + name + "/ruvo");
        std::filesystem::create_symlink("../../dotfiles/registry.reg", config.dir() + name + "/ruvo/registry.reg");
    }
    for (int w = 0; w < 8; ++w) configs.push_back(config.dir() + (w % 2 ? "/one" : "/two"));
    expectWritersLoseNoKeys(configs, 25);
    EXPECT_TRUE(std::filesystem::is_symlink(config.dir() + "/two/ruvo/registry.reg"));
}

TEST(Registry, TheFileFollowsTheConfigurationFolderOfEachCall) {
    ScratchConfig first;
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Ruvo\\Stellung", REG_SZ, "first", 0), ERROR_SUCCESS);
    {
        ScratchConfig second;
        EXPECT_EQ(readValue("Ruvo", "Stellung").status, ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(readValue("Ruvo", "Stellung").text, "first");
}

}  // namespace
