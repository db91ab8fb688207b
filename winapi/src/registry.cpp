// The registry: one text file in the .reg format,
// ${XDG_CONFIG_HOME:-$HOME/.config}/NAME/registry.reg (NAME the program's, from
// its identity), with the home folder
// from the password database when HOME is unset. The file is read as the
// registry editor applies one: UTF-8 or UTF-16 with a byte order mark,
// REGEDIT4 or version 5, LF or CRLF, deletions in order, every root. A write
// changes the text only where the value stands (or appends the key's section)
// and writes it back in the encoding it came in, so every line of anyone
// else's keys, comments included, stays as it was. Writers lock the
// registry's folder for a bounded time, re-read the file and replace it
// atomically (temporary file beside it, fsync, rename; through a symlink to
// its target), so a reader sees either the old or the new file and two
// programs writing at once lose neither's keys. A file that is not a .reg
// file at all is moved aside under a dated name, never overwritten. Reads
// parse the file once and keep the result while keys are open and the file
// stays the same.
// Plain POSIX and std:: only: no Qt.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "identity.h"
#include "internal.h"

namespace winapi {

namespace {

const char kHeader[] = "Windows Registry Editor Version 5.00";
const char kOldHeader[] = "REGEDIT4";
constexpr size_t npos = std::string::npos;

// Windows' codes for a write that found no folder to go to, and for one that
// gave up waiting for another writer.
constexpr LSTATUS errorPathNotFound = 3L;
constexpr LSTATUS errorLockViolation = 33L;
// How long a write waits for another writer to finish.
constexpr std::chrono::milliseconds lockPatience{2000};

// ---- The file's text ------------------------------------------------------------

enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };

// The file's content as UTF-8. A UTF-16 file keeps every code unit (an
// unpaired surrogate becomes its three-byte form), so encoding the text again
// gives back the same bytes.
struct Document {
    Encoding encoding = Encoding::Utf8;
    std::string text;
    std::string trailer;  // an odd last byte of a UTF-16 file, written back as it was
};

void appendUtf8(std::string &out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

Document decode(std::string bytes) {
    Document doc;
    auto startsWith = [&](std::string_view mark) { return std::string_view(bytes).substr(0, mark.size()) == mark; };
    if (startsWith("\xEF\xBB\xBF")) {
        doc.encoding = Encoding::Utf8Bom;
        bytes.erase(0, 3);
        doc.text = std::move(bytes);
        return doc;
    }
    bool little = startsWith("\xFF\xFE"), big = startsWith("\xFE\xFF");
    if (!little && !big) {
        doc.text = std::move(bytes);
        return doc;
    }
    doc.encoding = little ? Encoding::Utf16Le : Encoding::Utf16Be;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data()) + 2;
    size_t units = (bytes.size() - 2) / 2;
    auto unit = [&](size_t i) -> unsigned {
        return little ? data[2 * i] | data[2 * i + 1] << 8 : data[2 * i] << 8 | data[2 * i + 1];
    };
    doc.text.reserve(units + units / 2);
    for (size_t i = 0; i < units; ++i) {
        unsigned code = unit(i);
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < units) {
            unsigned low = unit(i + 1);
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        appendUtf8(doc.text, code);
    }
    if ((bytes.size() - 2) % 2) doc.trailer = bytes.substr(bytes.size() - 1);
    return doc;
}

// The file's bytes; takes the text, which may be large.
std::string encode(Document &&doc) {
    const std::string &text = doc.text;
    switch (doc.encoding) {
    case Encoding::Utf8:
        return std::move(doc.text);
    case Encoding::Utf8Bom:
        doc.text.insert(0, "\xEF\xBB\xBF");
        return std::move(doc.text);
    default:
        break;
    }
    bool little = doc.encoding == Encoding::Utf16Le;
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    out.reserve(2 + 2 * text.size() + doc.trailer.size());
    auto put = [&](unsigned unit) {
        char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out += little ? low : high;
        out += little ? high : low;
    };
    for (size_t i = 0; i < text.size();) {
        auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
        unsigned c = byte(i);
        size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        bool whole = length > 0 && i + length <= text.size();
        for (size_t k = 1; whole && k < length; ++k) whole = (byte(i + k) & 0xC0) == 0x80;
        if (!whole) {
            // Not produced by decoding, and never written by us: a replacement.
            put(0xFFFD);
            ++i;
            continue;
        }
        unsigned code = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) code = code << 6 | (byte(i + k) & 0x3F);
        if (code >= 0x10000) {
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            put(code);
        }
        i += length;
    }
    return out + doc.trailer;
}

// The line break the file uses, taken from its first line.
std::string newlineOf(const std::string &text) {
    size_t lf = text.find('\n');
    return lf != npos && lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimRight(std::string_view text) {
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view trim(std::string_view text) {
    text = trimRight(text);
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    return text;
}

bool isBlank(std::string_view text) {
    for (char c : text)
        if (!isSpace(c) && c != '\n') return false;
    return true;
}

// ---- Reading the .reg format ----------------------------------------------------

// A key's path as lookups and the order of keys see it: ASCII letters in lower
// case (key names are not case-sensitive), the separator as '\0', below every
// other byte, so that in a sorted map a key's subkeys follow it.
std::string normalized(std::string_view path) {
    std::string out(path);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == '\\')
            c = '\0';
    }
    return out;
}

struct KeyState {
    std::string text;  // the default value; "" when there is none or it is not a string
    // Where the key's last section stands in the text: just after its last
    // line that is not blank nor a comment, and its last default-value entry
    // (continuation lines included, the line break not). npos when the key has no section of its own (it exists
    // as the parent of one) or that section has no default value.
    size_t sectionEnd = npos;
    size_t defaultBegin = npos;
    size_t defaultEnd = npos;
};

struct Hive {
    std::map<std::string, KeyState> keys;  // by normalized path

    const KeyState *find(const std::string &path) const {
        auto found = keys.find(normalized(path));
        return found == keys.end() ? nullptr : &found->second;
    }
};

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// A quoted string that is the whole text, with \\ and \" escapes.
std::optional<std::string> readQuoted(std::string_view text) {
    if (text.size() < 2 || text.front() != '"') return std::nullopt;
    std::string out;
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            out += text[++i];
        } else if (c == '"') {
            if (i + 1 != text.size()) return std::nullopt;
            return out;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

// "hh,hh,..." (the text after "hex(1):"), every byte two hex digits.
std::optional<std::string> readHexBytes(std::string_view text) {
    std::string out;
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    skipSpace();
    if (i == text.size()) return out;
    while (true) {
        if (i + 1 >= text.size() || !isHexDigit(text[i]) || !isHexDigit(text[i + 1])) return std::nullopt;
        out += static_cast<char>(hexValue(text[i]) * 16 + hexValue(text[i + 1]));
        i += 2;
        skipSpace();
        if (i == text.size()) return out;
        if (text[i] != ',') return std::nullopt;
        ++i;
        skipSpace();
    }
}

// One default-value entry ("@=...", continuation lines joined). A malformed
// one changes nothing; "@=-" deletes the value; a value of another type than
// a string reads as no string.
void applyDefault(KeyState &key, std::string_view entry) {
    if (entry.size() < 3 || entry[1] != '=') return;
    std::string_view right = entry.substr(2);
    if (right == "-") {
        key.text.clear();
        return;
    }
    if (right[0] == '"') {
        if (std::optional<std::string> text = readQuoted(right)) key.text = std::move(*text);
        return;
    }
    std::string_view hexString = "hex(1):";
    if (right.size() >= hexString.size() && normalized(right.substr(0, hexString.size())) == hexString) {
        std::optional<std::string> bytes = readHexBytes(right.substr(hexString.size()));
        // hex(1) holds the string's bytes with their terminating zero.
        if (!bytes || bytes->empty() || bytes->back() != '\0') return;
        bytes->pop_back();
        key.text = std::move(*bytes);
        return;
    }
    key.text.clear();
}

// A line of the text: [begin, end) without its line break; next is where the
// following line starts.
struct Line {
    size_t begin, end, next;
};

Line lineAt(const std::string &text, size_t pos) {
    const void *lf = std::memchr(text.data() + pos, '\n', text.size() - pos);
    size_t stop = lf ? static_cast<size_t>(static_cast<const char *>(lf) - text.data()) : text.size();
    size_t end = stop > pos && text[stop - 1] == '\r' ? stop - 1 : stop;
    return {pos, end, lf ? stop + 1 : text.size()};
}

// A section header: opens the key (creating its parents) or, as "[-...]",
// deletes it with all its subkeys. Returns the key whose values follow.
KeyState *applyHeader(Hive &hive, std::string_view line, size_t sectionEnd) {
    if (line.size() < 3 || line.back() != ']') return nullptr;
    bool deletion = line[1] == '-';
    std::string_view path = line.substr(deletion ? 2 : 1, line.size() - (deletion ? 3 : 2));
    if (path.empty() || path.front() == '\\' || path.back() == '\\' || path.find("\\\\") != npos ||
        path.find('\0') != npos)
        return nullptr;
    std::string key = normalized(path);
    if (deletion) {
        hive.keys.erase(key);
        hive.keys.erase(hive.keys.lower_bound(key + '\0'), hive.keys.lower_bound(key + '\1'));
        return nullptr;
    }
    for (size_t separator = key.find('\0'); separator != npos; separator = key.find('\0', separator + 1))
        hive.keys.try_emplace(key.substr(0, separator));
    KeyState &state = hive.keys[key];
    state.sectionEnd = sectionEnd;
    state.defaultBegin = state.defaultEnd = npos;
    return &state;
}

// The file's keys, in one pass over the text; nothing when the text does not
// start with a header. Lines that are not understood are passed over.
std::optional<Hive> parseHive(const std::string &text) {
    size_t pos = 0;
    std::string_view header;
    while (pos < text.size() && header.empty()) {
        Line line = lineAt(text, pos);
        pos = line.next;
        header = trim(std::string_view(text).substr(line.begin, line.end - line.begin));
    }
    // A stray byte or two before the header (a damaged byte order mark, say)
    // leave the file readable.
    auto isHeader = [&](std::string_view known) {
        return header.size() >= known.size() && header.size() <= known.size() + 3 &&
               header.substr(header.size() - known.size()) == known;
    };
    if (!isHeader(kHeader) && !isHeader(kOldHeader)) return std::nullopt;

    Hive hive;
    KeyState *current = nullptr;
    while (pos < text.size()) {
        Line line = lineAt(text, pos);
        pos = line.next;
        std::string_view content = trimRight(std::string_view(text).substr(line.begin, line.end - line.begin));
        if (content.empty() || content[0] == ';') continue;
        if (content[0] == '[') {
            current = applyHeader(hive, content, line.next);
            continue;
        }
        if (!current) continue;
        // A new default value goes after everything the section holds.
        current->sectionEnd = line.next;
        if (content[0] != '@') continue;
        // A long hex value goes on over lines that end with a backslash. A
        // blank line, a comment, a header or another value ends it anyway.
        std::string entry(content);
        size_t end = line.end;
        while (!entry.empty() && entry.back() == '\\' && pos < text.size()) {
            Line more = lineAt(text, pos);
            std::string_view rest = trim(std::string_view(text).substr(more.begin, more.end - more.begin));
            if (rest.empty() || std::string_view("[;@\"").find(rest[0]) != npos) break;
            entry.pop_back();
            entry += rest;
            end = more.end;
            pos = more.next;
        }
        current->defaultBegin = line.begin;
        current->defaultEnd = end;
        current->sectionEnd = pos;
        applyDefault(*current, entry);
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
std::string hexString(const std::string &prefix, const std::string &bytes, const std::string &newline) {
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
                out += "\\" + newline + "  ";
                column = 2;
            }
        }
    }
    return out;
}

// Makes value the default value of the key at path (creating the key and its
// parents), changing the text only there: the value's last entry is replaced,
// or one is added at the end of the key's last section, or the key's section
// (with those of missing parents) is appended.
void storeDefault(std::string &text, const Hive &hive, const std::string &path, const std::string &value) {
    const std::string newline = newlineOf(text);
    const std::string entry = isPlainText(value) ? "@=" + quoted(value) : hexString("@=", value, newline);
    const KeyState *key = hive.find(path);
    if (key && key->defaultBegin != npos) {
        text.replace(key->defaultBegin, key->defaultEnd - key->defaultBegin, entry);
        return;
    }
    const bool unterminated = !text.empty() && text.back() != '\n';
    if (key && key->sectionEnd != npos) {
        text.insert(key->sectionEnd, (key->sectionEnd == text.size() && unterminated ? newline : "") + entry + newline);
        return;
    }
    std::string sections = unterminated ? newline : "";
    // The registry editor writes a section for every key, parents first.
    size_t root = path.find('\\');
    for (size_t separator = root == npos ? npos : path.find('\\', root + 1); separator != npos;
         separator = path.find('\\', separator + 1))
        if (!hive.find(path.substr(0, separator))) sections += newline + "[" + path.substr(0, separator) + "]" + newline;
    sections += newline + "[" + path + "]" + newline + entry + newline;
    text += sections;
}

// ---- The file -------------------------------------------------------------------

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

std::string folderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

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

// Creates the folders below the part that must exist.
int makeFolders(const ConfigFolder &folder) {
    struct stat info;
    // Every Save but the first finds them there.
    if (stat(folder.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return 0;
    if (stat(folder.path.substr(0, folder.existing).c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    for (size_t slash = folder.existing; slash != npos;) {
        slash = folder.path.find('/', slash + 1);
        std::string part = folder.path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    if (stat(folder.path.c_str(), &info) != 0) return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

// Where the registry's content lives: the path itself, or the end of the
// chain of symlinks it is (which need not exist yet).
std::optional<std::string> followLinks(std::string path, int &error) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::string target(256, '\0');
        ssize_t length;
        while ((length = readlink(path.c_str(), target.data(), target.size())) == static_cast<ssize_t>(target.size()))
            target.resize(target.size() * 2);
        if (length <= 0) {
            error = length < 0 ? errno : ENOENT;
            return std::nullopt;
        }
        target.resize(static_cast<size_t>(length));
        path = target[0] == '/' ? target : folderOf(path) + "/" + target;
    }
    error = ELOOP;
    return std::nullopt;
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

struct FileContent {
    enum State { Missing, Read, NotRegular, Failed } state = Missing;
    std::string bytes;
    struct stat info {};
    int error = 0;
};

// The file's bytes. Only a regular file is opened, and without waiting, so a
// FIFO or a device in its place never blocks nor notices the reader.
FileContent readFile(const std::string &path) {
    FileContent file;
    // Checked before opening and again on what was opened, which may have
    // been put in the file's place in between.
    const auto unreadable = [&file](bool failed) {
        if (failed) {
            file.error = errno;
            file.state = errno == ENOENT ? FileContent::Missing : FileContent::Failed;
            return true;
        }
        if (!S_ISREG(file.info.st_mode)) {
            file.state = FileContent::NotRegular;
            return true;
        }
        return false;
    };
    if (unreadable(stat(path.c_str(), &file.info) != 0)) return file;
    FileDescriptor in(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (unreadable(in.get() < 0 || fstat(in.get(), &file.info) != 0)) return file;
    file.bytes.resize(static_cast<size_t>(file.info.st_size) + 1);
    size_t done = 0;
    while (true) {
        if (done == file.bytes.size()) file.bytes.resize(file.bytes.size() * 2);
        ssize_t n = read(in.get(), file.bytes.data() + done, file.bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            file.error = errno;
            file.state = FileContent::Failed;
            file.bytes.clear();
            return file;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    file.bytes.resize(done);
    file.state = FileContent::Read;
    return file;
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
    FileContent file = readFile(path);
    if (file.state != FileContent::Read) return none;
    Document doc = decode(std::move(file.bytes));
    std::optional<Hive> parsed = parseHive(doc.text);
    auto hive = parsed ? std::make_shared<const Hive>(std::move(*parsed)) : none;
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

// Waits for other writers, but not for ever. The lock is on the registry's
// folder itself, so no lock file is left behind; it ends with the descriptor.
int lockFolder(int folder) {
    auto giveUp = std::chrono::steady_clock::now() + lockPatience;
    while (flock(folder, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return errno;
        if (std::chrono::steady_clock::now() >= giveUp) return EWOULDBLOCK;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

// Temporary files are named after the program and their writer's process, a
// name no user picks: ".NAME-registry-<pid>.tmp".
const std::string_view temporarySuffix = ".tmp";

const std::string &temporaryPrefix() {
    static const std::string prefix = std::string(".") + applicationIdentity().name + "-registry-";
    return prefix;
}

std::string temporaryName(pid_t writer) {
    return temporaryPrefix() + std::to_string(writer) + std::string(temporarySuffix);
}

// The writer of a temporary file; 0 for any other name.
pid_t temporaryWriter(std::string_view name) {
    const std::string_view prefix = temporaryPrefix();
    if (name.size() <= prefix.size() + temporarySuffix.size() ||
        name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - temporarySuffix.size()) != temporarySuffix)
        return 0;
    std::string_view digits =
        name.substr(prefix.size(), name.size() - prefix.size() - temporarySuffix.size());
    if (digits.size() > 9 || digits[0] == '0') return 0;
    pid_t writer = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        writer = writer * 10 + (c - '0');
    }
    return writer;
}

// Removes the temporary files of writers that died before their rename. The
// caller holds the lock, so a file of its own process is a leftover too.
void removeStaleTemporaries(const std::string &folder) {
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return;
    while (dirent *entry = readdir(dir.get())) {
        pid_t writer = temporaryWriter(entry->d_name);
        if (writer > 0 && (writer == getpid() || (kill(writer, 0) != 0 && errno == ESRCH)))
            unlinkat(dirfd(dir.get()), entry->d_name, 0);
    }
}

// Moves a file that is not a .reg file aside, to a name that says when:
// "registry.reg.unreadable-20260131-235959", never replacing another file.
int moveAside(const std::string &path) {
    time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".unreadable-" + stamp;
    for (int n = 1; n < 1000; ++n) {
        std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return 0;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return errno;
        // A file system that cannot rename without replacing: a second name,
        // and the rename of the new file takes the first.
        if (link(path.c_str(), aside.c_str()) == 0) return 0;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Replaces the file at path by one holding bytes, with the mode of the old
// one (old: its status, or null when there is none); an unreadable old file is
// moved aside first. On failure the old file stays where it was.
int replaceFile(const std::string &path, const std::string &bytes, const struct stat *old, bool setAside) {
    const std::string folder = folderOf(path);
    const std::string temporary = folder + "/" + temporaryName(getpid());
    unlink(temporary.c_str());
    FileDescriptor out(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0) return errno;
    int error = 0;
    if (old && fchmod(out.get(), old->st_mode & 07777) != 0) error = errno;
    if (!error && (!writeAll(out.get(), bytes) || fsync(out.get()) != 0)) error = errno;
    if (close(out.release()) != 0 && !error) error = errno;
    if (!error && setAside) error = moveAside(path);
    if (!error && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error) {
        unlink(temporary.c_str());
        return error;
    }
    FileDescriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) fsync(dir.get());
    return 0;
}

// Stores value as the default value of the key at path: under the lock the
// file is read again, changed where the value stands and replaced.
LSTATUS writeDefaultValue(const std::string &path, const std::string &value) {
    std::optional<ConfigFolder> config = configFolder();
    if (!config) return errorPathNotFound;
    if (int error = makeFolders(*config)) return errorFor(error);
    FileDescriptor folder(open(config->path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return errorFor(errno);
    if (int error = lockFolder(folder.get())) return errorFor(error);

    int error = 0;
    std::optional<std::string> file = followLinks(registryPath(config->path), error);
    if (!file) return errorFor(error);
    removeStaleTemporaries(folderOf(*file));
    FileContent old = readFile(*file);
    if (old.state == FileContent::NotRegular) return ERROR_ACCESS_DENIED;
    if (old.state == FileContent::Failed) return errorFor(old.error);

    Document doc;
    std::optional<Hive> hive;
    if (old.state == FileContent::Read) {
        doc = decode(std::move(old.bytes));
        hive = parseHive(doc.text);
    }
    bool setAside = false;
    if (!hive) {
        // Nothing to keep in an empty file; anything else is kept aside.
        setAside = old.state == FileContent::Read && !(isBlank(doc.text) && doc.trailer.empty());
        if (setAside) doc.encoding = Encoding::Utf8;
        doc.text = std::string(kHeader) + "\n";
        doc.trailer.clear();
        hive = parseHive(doc.text);
    }
    storeDefault(doc.text, *hive, path, value);
    hive.reset();
    std::string bytes = encode(std::move(doc));
    error = replaceFile(*file, bytes, old.state == FileContent::Read ? &old.info : nullptr, setAside);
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
    if (!readHive()->find(*path)) {
        forgetHiveUnlessKeysOpen();
        return ERROR_FILE_NOT_FOUND;
    }
    auto *open = new OpenKey{*path};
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

/* Creates the subkey (and missing parents) and stores its default string; only
 * REG_SZ is allowed, the length comes from the string. The file is replaced
 * atomically, everything else it holds kept; on failure (no folder, another
 * writer busy for two seconds, a file that is no regular file) an error code
 * is returned and the old file stays. */
LSTATUS WINAPI RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD /*size*/) {
    if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
    std::optional<std::string> base = keyPath(key);
    if (!base) return ERROR_INVALID_HANDLE;
    std::optional<std::string> path = joinPath(*base, subKey);
    // A key's name stands in a header line, in the file's own encoding.
    if (!path || !isPlainText(*path)) return ERROR_INVALID_PARAMETER;
    return writeDefaultValue(*path, data);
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
