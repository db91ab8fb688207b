// The registry: one text file in the .reg format (registry_format.cpp),
// ${XDG_CONFIG_HOME:-$HOME/.config}/NAME/registry.reg (NAME the program's, from
// its identity), with the home folder from the password database when HOME
// is unset. A write changes the text only where the value stands (or appends
// the key's section) and writes it back in the encoding it came in, so every
// line of anyone else's keys, comments included, stays as it was. Writers
// lock the folder where the file is replaced, in turn and for a bounded
// time, re-read the file and replace it atomically (atomic_file.cpp; through
// a symlink, its target, where the link's owner allows), so a reader sees
// either the old or the new file and two programs writing at once lose
// neither's keys. A file that is not a .reg file at all,
// or is larger than anything read, is moved aside under a dated name, never
// overwritten. Reads parse the file once and keep
// the result while keys are open and the file stays the same.
// Plain POSIX and std:: only: no Qt.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "atomic_file.h"
#include "identity.h"
#include "internal.h"
#include "registry_format.h"

namespace winapi {

namespace {

using reg::Hive;
using reg::KeyState;
using reg::npos;

// Windows' codes for a write that found no folder to go to, and for one that
// gave up waiting for another writer.
constexpr LSTATUS errorPathNotFound = 3L;
constexpr LSTATUS errorLockViolation = 33L;

// The largest registry file read at all. One this large costs a few times its
// size in memory to read; a larger one is treated as a file that is no
// registry file: it holds no keys, and the next write sets it aside.
constexpr size_t readLimit = size_t(128) << 20;

// ---- Where the file lives ---------------------------------------------------------

// The home folder: HOME, or the password database's when HOME is unset or
// not an absolute path.
std::optional<std::string> homeFolder() {
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home);
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 4096);
    passwd entry;
    passwd *found = nullptr;
    int error;
    while ((error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (error != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/') return std::nullopt;
    return std::string(found->pw_dir);
}

// The registry's folder; the first `existing` characters of its path name a
// folder that must be there already (the home folder: it is never made).
struct ConfigFolder {
    std::string path;
    size_t existing;
};

std::optional<ConfigFolder> configFolder() {
    const char *config = std::getenv("XDG_CONFIG_HOME");
    const std::string name = std::string("/") + applicationIdentity().name;
    if (config && config[0] == '/') return ConfigFolder{config + name, 1};
    std::optional<std::string> home = homeFolder();
    if (!home) return std::nullopt;
    return ConfigFolder{*home + "/.config" + name, home->size()};
}

std::string registryPath(const std::string &folder) { return folder + "/registry.reg"; }

LSTATUS errorFor(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOTDIR:
    case EEXIST:
    case EISDIR:
    case ELOOP:
        return ERROR_ACCESS_DENIED;
    case ENOENT:
        return errorPathNotFound;
    case EWOULDBLOCK:
        return errorLockViolation;
    case ENOMEM:
        return ERROR_OUTOFMEMORY;
    default:
        return ERROR_WRITE_FAULT;
    }
}

// ---- Reading, with the last result kept --------------------------------------------

struct Snapshot {
    std::string path;
    struct stat info {};
    std::shared_ptr<const Hive> hive;
};

std::mutex snapshotMutex;
Snapshot snapshot;

bool sameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The registry as the file holds it now; while keys are open the file is
// parsed again only when it is another file or has changed. Anything
// unreadable reads as no keys.
std::shared_ptr<const Hive> readHive() {
    static const auto none = std::make_shared<const Hive>();
    std::optional<ConfigFolder> folder = configFolder();
    if (!folder) return none;
    std::string path = registryPath(folder->path);
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return none;
    {
        std::lock_guard<std::mutex> guard(snapshotMutex);
        if (snapshot.hive && snapshot.path == path && sameFile(snapshot.info, info)) return snapshot.hive;
    }
    FileContent file;
    std::shared_ptr<const Hive> hive = none;
    try {
        file = readFile(path, readLimit);
        if (file.state != FileContent::Read) return none;
        std::optional<Hive> parsed = reg::readKeys(std::move(file.bytes));
        if (parsed) hive = std::make_shared<const Hive>(std::move(*parsed));
    } catch (const std::bad_alloc &) {
        // Memory ran out on the way: the file reads as one that cannot be read.
        return none;
    }
    std::lock_guard<std::mutex> guard(snapshotMutex);
    snapshot = Snapshot{path, file.info, hive};
    return hive;
}

bool keysOpen();

// Lets the kept result go when no key is open, so that a large registry is
// not held for the program's lifetime.
void forgetHiveUnlessKeysOpen() {
    if (keysOpen()) return;
    std::shared_ptr<const Hive> old;
    std::lock_guard<std::mutex> guard(snapshotMutex);
    old = std::move(snapshot.hive);
}

// ---- Writing ------------------------------------------------------------------------

// Stores value as the default value of the key at path: under the lock the
// file is read again, changed where the value stands and replaced.
LSTATUS writeDefaultValue(const std::string &path, const std::string &value) {
    std::optional<ConfigFolder> config = configFolder();
    if (!config) return errorPathNotFound;
    if (int error = makeFolders(config->path, config->existing)) return errorFor(error);
    const AtomicFile file{registryPath(config->path), std::string(".") + applicationIdentity().name + "-registry-",
                          readLimit};
    int error = replaceFile(file, [&](std::optional<std::string> old) {
        reg::Edit edit = reg::storeDefaultValue(std::move(old), path, value);
        return Replacement{std::move(edit.bytes), edit.setAside};
    });
    return error ? errorFor(error) : ERROR_SUCCESS;
}

// ---- Handles ----------------------------------------------------------------------

struct OpenKey {
    std::string path;
};

std::mutex handlesMutex;
std::set<OpenKey *> openKeys;

bool keysOpen() {
    std::lock_guard<std::mutex> guard(handlesMutex);
    return !openKeys.empty();
}

std::optional<std::string> rootPath(HKEY key) {
    if (key == HKEY_CLASSES_ROOT) return std::string("HKEY_CLASSES_ROOT");
    if (key == HKEY_CURRENT_USER) return std::string("HKEY_CURRENT_USER");
    if (key == HKEY_LOCAL_MACHINE) return std::string("HKEY_LOCAL_MACHINE");
    return std::nullopt;
}

// The full path of a handle, nothing when it is not a root or an open key.
std::optional<std::string> keyPath(HKEY key) {
    if (std::optional<std::string> root = rootPath(key)) return root;
    std::lock_guard<std::mutex> guard(handlesMutex);
    auto *open = reinterpret_cast<OpenKey *>(key);
    if (openKeys.count(open) == 0) return std::nullopt;
    return open->path;
}

// path + "\" + subKey; empty parts of subKey are dropped. Nothing when the
// subkey cannot name a key (a leading backslash, a line break).
std::optional<std::string> joinPath(const std::string &path, LPCSTR subKey) {
    if (!subKey) return path;
    std::string sub = subKey;
    if (!sub.empty() && sub[0] == '\\') return std::nullopt;
    if (sub.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    std::string out = path;
    std::stringstream parts(sub);
    std::string part;
    while (std::getline(parts, part, '\\'))
        if (!part.empty()) out += "\\" + part;
    return out;
}


// No allocation failure may end the program: a call that runs out of memory
// fails with ERROR_OUTOFMEMORY and changes nothing.
template <typename Call>
LSTATUS orOutOfMemory(const Call &call) {
    try {
        return call();
    } catch (const std::bad_alloc &) {
        return ERROR_OUTOFMEMORY;
    }
}


LSTATUS openKey(HKEY key, LPCSTR subKey, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    std::optional<std::string> base = keyPath(key);
    if (!base) return ERROR_INVALID_HANDLE;
    if (!subKey || !subKey[0]) {
        *result = key;
        return ERROR_SUCCESS;
    }
    std::optional<std::string> path = joinPath(*base, subKey);
    if (!path) return ERROR_FILE_NOT_FOUND;
    if (!readHive()->find(*path)) {
        forgetHiveUnlessKeysOpen();
        return ERROR_FILE_NOT_FOUND;
    }
    auto open = std::make_unique<OpenKey>(OpenKey{*path});
    std::lock_guard<std::mutex> guard(handlesMutex);
    openKeys.insert(open.get());
    *result = reinterpret_cast<HKEY>(open.release());
    return ERROR_SUCCESS;
}

LSTATUS queryValue(HKEY key, LPCSTR subKey, LPSTR data, PLONG size) {
    if (data && !size) return ERROR_INVALID_PARAMETER;
    std::optional<std::string> base = keyPath(key);
    if (!base) return ERROR_INVALID_HANDLE;
    std::optional<std::string> path = joinPath(*base, subKey);
    if (!path) return ERROR_FILE_NOT_FOUND;
    std::shared_ptr<const Hive> hive = readHive();
    const KeyState *found = hive->find(*path);
    if (!found) {
        // A root always exists, even in an empty file.
        if (!rootPath(key) || (subKey && subKey[0])) return ERROR_FILE_NOT_FOUND;
    }
    const std::string text = found ? found->text : std::string();
    hive.reset();
    forgetHiveUnlessKeysOpen();
    LONG needed = static_cast<LONG>(text.size() + 1);
    if (!size) return ERROR_SUCCESS;
    LONG room = *size;
    *size = needed;
    if (!data) return ERROR_SUCCESS;
    if (room < needed) return ERROR_MORE_DATA;
    std::memcpy(data, text.data(), text.size());
    data[text.size()] = '\0';
    return ERROR_SUCCESS;
}

LSTATUS setValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data) {
    if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
    std::optional<std::string> base = keyPath(key);
    if (!base) return ERROR_INVALID_HANDLE;
    std::optional<std::string> path = joinPath(*base, subKey);
    // A key's name stands in a header line, in the file's own encoding.
    if (!path || !reg::isPlainText(*path)) return ERROR_INVALID_PARAMETER;
    return writeDefaultValue(*path, data);
}

}  // namespace

}  // namespace winapi

using namespace winapi;

/* Opens an existing key (never creates one); a NULL or empty subkey gives the key itself. */
LSTATUS WINAPI RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    return orOutOfMemory([&] { return openKey(key, subKey, result); });
}

/* Copies the subkey's default string and its zero; size gets the bytes needed.
 * ERROR_MORE_DATA when they do not fit, ERROR_FILE_NOT_FOUND without the key;
 * a key without a default value reads as the empty string. */
LSTATUS WINAPI RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, PLONG size) {
    return orOutOfMemory([&] { return queryValue(key, subKey, data, size); });
}

/* Creates the subkey (and missing parents) and stores its default string; only
 * REG_SZ is allowed, the length comes from the string. The file is replaced
 * atomically, everything else it holds kept, with its owner, group, mode and
 * extended attributes; on failure (no folder, the lock held for two seconds
 * by the writer whose turn it is, a file that is no regular file or is
 * read-only, an owner or attribute the writer cannot give the new file,
 * another account's link) an error code is returned and the old file stays. */
LSTATUS WINAPI RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD /*size*/) {
    return orOutOfMemory([&] { return setValue(key, subKey, type, data); });
}

/* Releases a key opened by RegOpenKeyA; closing a root does nothing. */
LSTATUS WINAPI RegCloseKey(HKEY key) {
    if (rootPath(key)) return ERROR_SUCCESS;
    auto *open = reinterpret_cast<OpenKey *>(key);
    {
        std::lock_guard<std::mutex> guard(handlesMutex);
        if (openKeys.erase(open) == 0) return ERROR_INVALID_HANDLE;
    }
    delete open;
    forgetHiveUnlessKeysOpen();
    return ERROR_SUCCESS;
}
