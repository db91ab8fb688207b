// The registry: one text file in the .reg format,
// ${XDG_CONFIG_HOME:-$HOME/.config}/ruvo/registry.reg. Reads parse the whole
// file; writes take an advisory lock, re-read the file, apply the change and
// replace the file atomically (temporary file in the same folder, fsync,
// rename), so a reader sees either the old or the new file and two programs
// writing at once lose neither's keys. Plain POSIX and std:: only: no Qt.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "internal.h"

namespace winapi {

namespace {

const char kHeader[] = "Windows Registry Editor Version 5.00";
// A file larger than this is not ours to read: it reads as no keys at all.
constexpr std::streamoff kMaxFileSize = 16 * 1024 * 1024;

std::string lowerAscii(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool sameName(const std::string &a, const std::string &b) { return lowerAscii(a) == lowerAscii(b); }

// ---- The registry's content ---------------------------------------------------

struct Value {
    std::string name;  // empty: the key's default value ("@")
    bool isString = true;
    std::string bytes;  // the string's bytes, without a terminating zero
    std::string raw;    // for values of other types: the text right of "=", kept as read
};

struct Key {
    std::string path;  // "HKEY_CLASSES_ROOT\Ruvo\Stellung", with the case it was created with
    std::vector<Value> values;

    Value *find(const std::string &name) {
        for (Value &value : values)
            if (sameName(value.name, name)) return &value;
        return nullptr;
    }
};

struct Hive {
    std::vector<Key> keys;

    Key *find(const std::string &path) {
        for (Key &key : keys)
            if (sameName(key.path, path)) return &key;
        return nullptr;
    }
    // The key, created (with its missing parents) when needed.
    Key &create(const std::string &path) {
        if (Key *key = find(path)) return *key;
        size_t slash = path.rfind('\\');
        if (slash != std::string::npos) create(path.substr(0, slash));
        keys.push_back(Key{path, {}});
        return keys.back();
    }
};

// ---- Reading the .reg format ----------------------------------------------------

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// A quoted string starting at text[pos] == '"', with \\ and \" escapes; pos
// ends after the closing quote. Nothing when it is not closed.
std::optional<std::string> readQuoted(const std::string &text, size_t &pos) {
    if (pos >= text.size() || text[pos] != '"') return std::nullopt;
    std::string out;
    for (size_t i = pos + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            out += text[++i];
        } else if (c == '"') {
            pos = i + 1;
            return out;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

// "hh,hh,..." (the text after "hex(1):"), every byte two hex digits.
std::optional<std::string> readHexBytes(const std::string &text) {
    std::string out;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == text.size()) return out;
    while (true) {
        if (i + 1 >= text.size() || !isHexDigit(text[i]) || !isHexDigit(text[i + 1])) return std::nullopt;
        out += static_cast<char>(hexValue(text[i]) * 16 + hexValue(text[i + 1]));
        i += 2;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i == text.size()) return out;
        if (text[i] != ',') return std::nullopt;
        ++i;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    }
}

std::string trimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.pop_back();
    return text;
}

// One value line ('@=...' or '"name"=...'); nothing when it is malformed.
std::optional<Value> parseValue(const std::string &line) {
    Value value;
    size_t pos = 0;
    if (line[0] == '@') {
        pos = 1;
    } else {
        std::optional<std::string> name = readQuoted(line, pos);
        if (!name || name->empty()) return std::nullopt;
        value.name = *name;
    }
    if (pos >= line.size() || line[pos] != '=') return std::nullopt;
    ++pos;
    if (pos < line.size() && line[pos] == '"') {
        std::optional<std::string> text = readQuoted(line, pos);
        if (!text || pos != line.size()) return std::nullopt;
        value.bytes = *text;
        return value;
    }
    std::string right = line.substr(pos);
    const std::string hexString = "hex(1):";
    if (lowerAscii(right.substr(0, hexString.size())) == hexString) {
        std::optional<std::string> bytes = readHexBytes(right.substr(hexString.size()));
        // hex(1) holds the string's bytes with their terminating zero.
        if (!bytes || bytes->empty() || bytes->back() != '\0') return std::nullopt;
        bytes->pop_back();
        value.bytes = *bytes;
        return value;
    }
    if (right.empty() || right == "-") return std::nullopt;  // deletions are not kept
    value.isString = false;
    value.raw = right;
    return value;
}

bool knownRoot(const std::string &path) {
    std::string root = lowerAscii(path.substr(0, path.find('\\')));
    return root == "hkey_classes_root" || root == "hkey_current_user" || root == "hkey_local_machine";
}

// Parses the text defensively: a missing header gives no keys; a malformed
// line is skipped (a malformed key line also drops the values under it).
Hive parseHive(const std::string &text) {
    Hive hive;
    std::vector<std::string> lines;
    {
        std::string current;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == '\n') {
                std::string line = trimRight(current);
                current.clear();
                // A value continued on the next line ends with a backslash.
                if (!lines.empty() && !lines.back().empty() && lines.back().back() == '\\' &&
                    lines.back()[0] != '[') {
                    size_t start = line.find_first_not_of(" \t");
                    lines.back().pop_back();
                    lines.back() += start == std::string::npos ? std::string() : line.substr(start);
                } else {
                    lines.push_back(line);
                }
            } else {
                current += text[i];
            }
        }
    }
    size_t first = 0;
    while (first < lines.size() && lines[first].empty()) ++first;
    if (first == lines.size()) return hive;
    std::string header = lines[first];
    if (header.rfind("\xEF\xBB\xBF", 0) == 0) header.erase(0, 3);
    if (header != kHeader) return hive;

    Key *current = nullptr;
    for (size_t i = first + 1; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            current = nullptr;
            if (line.size() < 3 || line.back() != ']' || line[1] == '-') continue;
            std::string path = line.substr(1, line.size() - 2);
            if (!knownRoot(path) || path.find("\\\\") != std::string::npos || path.back() == '\\') continue;
            current = &hive.create(path);
            continue;
        }
        if (!current) continue;
        if (line[0] != '@' && line[0] != '"') continue;
        std::optional<Value> value = parseValue(line);
        if (!value) continue;
        if (Value *old = current->find(value->name))
            *old = *value;
        else
            current->values.push_back(*value);
    }
    return hive;
}

// ---- Writing the .reg format ------------------------------------------------------

// Valid UTF-8 without control characters can stand between quotes.
bool isPlainText(const std::string &bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || c == 0x7F) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (length == 0 || c > 0xF4 || i + length > bytes.size()) return false;
        unsigned code = c & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF) || (code >= 0x80 && code <= 0x9F))
            return false;
        i += length;
    }
    return true;
}

std::string quoted(const std::string &text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + '"';
}

// hex(1): the bytes and their terminating zero, wrapped as the registry editor wraps.
std::string hexString(const std::string &prefix, const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out = prefix + "hex(1):";
    size_t column = out.size();
    std::string all = bytes + '\0';
    for (size_t i = 0; i < all.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(all[i]);
        out += digits[c >> 4];
        out += digits[c & 15];
        column += 2;
        if (i + 1 < all.size()) {
            out += ',';
            ++column;
            if (column > 76) {
                out += "\\\n  ";
                column = 2;
            }
        }
    }
    return out;
}

std::string keyOrder(const Key &key) {
    std::string order = lowerAscii(key.path);
    std::replace(order.begin(), order.end(), '\\', '\x01');  // parents before their children
    return order;
}

std::string formatHive(Hive hive) {
    std::stable_sort(hive.keys.begin(), hive.keys.end(),
                     [](const Key &a, const Key &b) { return keyOrder(a) < keyOrder(b); });
    std::string out = std::string(kHeader) + "\n";
    for (Key &key : hive.keys) {
        out += "\n[" + key.path + "]\n";
        std::stable_partition(key.values.begin(), key.values.end(), [](const Value &v) { return v.name.empty(); });
        for (const Value &value : key.values) {
            std::string prefix = value.name.empty() ? std::string("@=") : quoted(value.name) + "=";
            if (!value.isString)
                out += prefix + value.raw;
            else if (isPlainText(value.bytes))
                out += prefix + quoted(value.bytes);
            else
                out += hexString(prefix, value.bytes);
            out += '\n';
        }
    }
    return out;
}

// ---- The file -------------------------------------------------------------------

std::string configFolder() {
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/ruvo";
    const char *home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + "/.config/ruvo";
}

std::string registryPath(const std::string &folder) { return folder + "/registry.reg"; }

// The file's content; empty when it is missing, unreadable or too large.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxFileSize) return {};
    in.seekg(0);
    std::string text(static_cast<size_t>(size), '\0');
    if (!in.read(text.data(), size)) return {};
    return text;
}

Hive readHive() { return parseHive(readFile(registryPath(configFolder()))); }

LSTATUS errorFor(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOTDIR:
    case EEXIST:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
        return ERROR_OUTOFMEMORY;
    default:
        return ERROR_WRITE_FAULT;
    }
}

// Creates the folder and its parents.
int makeFolders(const std::string &folder) {
    for (size_t slash = 1; slash != std::string::npos;) {
        slash = folder.find('/', slash + 1);
        std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

bool writeAll(int fd, const std::string &text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Temporary files left by a writer that died before its rename. Only the
// holder of the lock writes temporary files, so under the lock every one
// that exists is stale.
void removeStaleTemporaries(const std::string &folder) {
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return;
    const std::string prefix = "registry.reg.";
    while (dirent *entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            unlink((folder + "/" + name).c_str());
    }
}

// Re-reads the file under the lock, lets change edit it and replaces the file
// atomically; on failure the old file stays as it was.
template <typename Change>
LSTATUS updateHive(Change change) {
    std::string folder = configFolder();
    if (int error = makeFolders(folder)) return errorFor(error);
    FileDescriptor lock(open((folder + "/registry.reg.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0) return errorFor(errno);
    while (flock(lock.get(), LOCK_EX) != 0)
        if (errno != EINTR) return errorFor(errno);
    // The lock is released when the descriptor is closed.
    removeStaleTemporaries(folder);

    std::string path = registryPath(folder);
    Hive hive = parseHive(readFile(path));
    change(hive);
    std::string text = formatHive(std::move(hive));

    std::string temporary = path + ".XXXXXX";
    FileDescriptor out(mkostemp(temporary.data(), O_CLOEXEC));
    if (out.get() < 0) return errorFor(errno);
    int error = 0;
    if (!writeAll(out.get(), text) || fsync(out.get()) != 0) error = errno;
    if (close(out.release()) != 0 && !error) error = errno;
    if (!error && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error) {
        unlink(temporary.c_str());
        return errorFor(error);
    }
    FileDescriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) fsync(dir.get());
    return ERROR_SUCCESS;
}

// ---- Handles ----------------------------------------------------------------------

struct OpenKey {
    std::string path;
};

std::mutex handlesMutex;
std::set<OpenKey *> openKeys;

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

}  // namespace

}  // namespace winapi

using namespace winapi;

/* Opens an existing key (never creates one); a NULL or empty subkey gives the key itself. */
LSTATUS WINAPI RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    std::optional<std::string> base = keyPath(key);
    if (!base) return ERROR_INVALID_HANDLE;
    if (!subKey || !subKey[0]) {
        *result = key;
        return ERROR_SUCCESS;
    }
    std::optional<std::string> path = joinPath(*base, subKey);
    if (!path) return ERROR_FILE_NOT_FOUND;
    Hive hive = readHive();
    Key *found = hive.find(*path);
    if (!found) return ERROR_FILE_NOT_FOUND;
    auto *open = new OpenKey{found->path};
    std::lock_guard<std::mutex> guard(handlesMutex);
    openKeys.insert(open);
    *result = reinterpret_cast<HKEY>(open);
    return ERROR_SUCCESS;
}

/* Copies the subkey's default string and its zero; size gets the bytes needed.
 * ERROR_MORE_DATA when they do not fit, ERROR_FILE_NOT_FOUND without the key;
 * a key without a default value reads as the empty string. */
LSTATUS WINAPI RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, PLONG size) {
    if (data && !size) return ERROR_INVALID_PARAMETER;
    std::optional<std::string> base = keyPath(key);
    if (!base) return ERROR_INVALID_HANDLE;
    std::optional<std::string> path = joinPath(*base, subKey);
    if (!path) return ERROR_FILE_NOT_FOUND;
    Hive hive = readHive();
    Key *found = hive.find(*path);
    if (!found) {
        // A root always exists, even in an empty file.
        if (!rootPath(key) || (subKey && subKey[0])) return ERROR_FILE_NOT_FOUND;
    }
    std::string text;
    if (found)
        if (Value *value = found->find("")) text = value->isString ? value->bytes : std::string();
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

/* Creates the subkey (and missing parents) and stores its default string; only
 * REG_SZ is allowed, the length comes from the string. The file is replaced
 * atomically; on failure an error code is returned and the old file stays. */
LSTATUS WINAPI RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD /*size*/) {
    if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
    std::optional<std::string> base = keyPath(key);
    if (!base) return ERROR_INVALID_HANDLE;
    std::optional<std::string> path = joinPath(*base, subKey);
    if (!path) return ERROR_INVALID_PARAMETER;
    std::string text = data;
    return updateHive([&](Hive &hive) {
        Key &target = hive.create(*path);
        if (Value *value = target.find("")) {
            *value = Value{"", true, text, {}};
        } else {
            target.values.push_back(Value{"", true, text, {}});
        }
    });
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
    return ERROR_SUCCESS;
}
