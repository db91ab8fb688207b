// Registry files as users and other programs leave them, through the game's
// start, Save and Load: what the game restores, whether Save succeeds, and
// what the folder holds afterwards, read by a reader of the .reg format of
// this test's own (not the registry's code).
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game.h"
#include "scratch.h"

// The password database as the registry sees it: the real one, with the
// home folder replaced while fakeHome is set.
static const char *fakeHome = nullptr;

// Defined in the test program, this comes before the C library's function of the same name. The
// real call fills in the entry, then the home folder alone is swapped. pw_dir then points at
// fakeHome's own text and not into the caller's buffer, so that text must live as long as the
// entry is used.
extern "C" int getpwuid_r(uid_t uid, struct passwd *entry, char *buffer, size_t size, struct passwd **result) {
    using Real = int (*)(uid_t, struct passwd *, char *, size_t, struct passwd **);
    // RTLD_NEXT looks past this definition; an ordinary lookup would find this function again and
    // recurse without end.
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getpwuid_r"));
    int status = real(uid, entry, buffer, size, result);
    // A user id without an entry gives status 0 and a null result, so both are checked before the
    // entry is touched.
    if (status == 0 && *result && fakeHome) (*result)->pw_dir = const_cast<char *>(fakeHome);
    return status;
}

namespace {

namespace fs = std::filesystem;

// The first is the position the test saves, the second the one the prepared files hold. As they
// differ, a value left over from the old file cannot pass for a saved one.
const char setup1Text[] = "0011111112111021302121123122031113213321";
const char setup2Text[] = "0012101120214011021213112321431111213122";
const char v5[] = "Windows Registry Editor Version 5.00";

std::string lower(std::string text) {
    // std::tolower is undefined for negative values, which a plain char from a UTF-8 byte can be;
    // hence the cast.
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// ---- The test's own reader of .reg files -------------------------------------------

std::string fromUtf16(const std::string &bytes, bool little) {
    std::u16string units;
    // Starts behind the two bytes of the mark, which the caller has already recognized. An odd
    // byte at the end is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        unsigned char a = bytes[i], b = bytes[i + 1];
        units += static_cast<char16_t>(little ? a | b << 8 : a << 8 | b);
    }
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        // A surrogate pair is joined into one code point and the second unit consumed by ++i. D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The inverse of fromUtf16, used to build the UTF-16 cases. The text must be well-formed UTF-8,
// since the length of a sequence is taken from its first byte alone.
std::string toUtf16(const std::string &text, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The mask strips the length bits of the first byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. E2 82 AC starts as 2, then grows to 0x82 and to 0x20AC.
        char32_t code = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length; ++k) code = code << 6 | (text[i + k] & 0x3F);
        i += length;
        // Code points above 0xFFFF need two units: 0x1F600 less 0x10000 is 0xF600, whose upper
        // bits give D83D and whose lower ten give DE00.
        std::u16string units;
        if (code >= 0x10000)
            units = {static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)),
                     static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF))};
        else
            units = {static_cast<char16_t>(code)};
        for (char16_t u : units) {
            out += static_cast<char>(little ? u & 0xFF : u >> 8);
            out += static_cast<char>(little ? u >> 8 : u & 0xFF);
        }
    }
    return out;
}

// Expects bare LF line breaks; a text that already had CRLF would come out with two carriage
// returns.
std::string withCrlf(const std::string &text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// A file's encoding, line breaks and keys, applied from top to bottom as the
// registry editor imports it. Values are the text right of "=", as written.
struct RegFile {
    std::string encoding;  // "UTF-8", "UTF-8 BOM", "UTF-16LE", "UTF-16BE"
    // Starts true and is cleared by the first line break without a carriage return, so a file with
    // no line break at all keeps true.
    bool crlf = true;      // every line break is CRLF
    std::string header;
    std::vector<std::string> lines;
    std::map<std::string, std::map<std::string, std::string>> keys;  // lower-case path, lower-case name ("@")

    // Path and name are lowered like the stored ones, so the case of letters does not matter. A
    // missing key and a missing name both give nothing, which is what the deleted entries are
    // checked against.
    std::optional<std::string> value(const std::string &path, const std::string &name) const {
        auto key = keys.find(lower(path));
        if (key == keys.end()) return std::nullopt;
        auto found = key->second.find(lower(name));
        if (found == key->second.end()) return std::nullopt;
        return found->second;
    }
};

// Works in two passes: the bytes are decoded by their mark and cut into lines, then the lines are
// applied in order, so that a later section can overwrite or delete what an earlier one set.
RegFile readRegFile(const std::string &bytes) {
    RegFile file;
    std::string text;
    if (bytes.rfind("\xFF\xFE", 0) == 0) {
        file.encoding = "UTF-16LE";
        text = fromUtf16(bytes, true);
    } else if (bytes.rfind("\xFE\xFF", 0) == 0) {
        file.encoding = "UTF-16BE";
        text = fromUtf16(bytes, false);
    } else if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
        file.encoding = "UTF-8 BOM";
        text = bytes.substr(3);
    } else {
        file.encoding = "UTF-8";
        text = bytes;
    }
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        bool cr = !line.empty() && line.back() == '\r';
        if (cr) line.pop_back();
        // The last piece of a file that does not end in a line break reaches the end of the
        // stream. It has no line break to judge, so it leaves crlf alone.
        if (!stream.eof()) file.crlf = file.crlf && cr;
        file.lines.push_back(line);
    }
    // Points into file.keys. Nodes of a std::map stay where they are when others are inserted, so
    // the pointer survives new sections.
    std::map<std::string, std::string> *current = nullptr;
    bool headerSeen = false;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        std::string line = file.lines[i];
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        // Blank lines before the header are skipped, and the first line with text is taken as the
        // header whatever it says. The test judges it later.
        if (!headerSeen) {
            file.header = line;
            headerSeen = !line.empty();
            continue;
        }
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[' && line.back() == ']') {
            std::string path = lower(line.substr(1, line.size() - 2));
            // Cleared before the erasure below, which may remove the very key it points to. Values
            // that follow a deleting section then belong to no key and are skipped.
            current = nullptr;
            if (path[0] == '-') {
                path.erase(0, 1);
                // Deletes the key and all below it. The backslash in the prefix keeps siblings:
                // deleting "a\b" takes "a\b\c" but leaves "a\bc". erase returns the next position,
                // so the loop does not advance a dead iterator.
                for (auto key = file.keys.begin(); key != file.keys.end();)
                    key = key->first == path || key->first.rfind(path + "\\", 0) == 0 ? file.keys.erase(key) : ++key;
            } else {
                // Creates the key even if no value follows, so a section with nothing in it can
                // still be found in keys.
                current = &file.keys[path];
            }
            continue;
        }
        // A value has to start in the first column, so an indented one is passed over here.
        if (!current || (line[0] != '@' && line[0] != '"')) continue;
        // Hex data goes on over indented lines after a backslash.
        while (line.back() == '\\' && i + 1 < file.lines.size() && file.lines[i + 1].rfind("  ", 0) == 0) {
            line.pop_back();
            // Taking the next line through ++i keeps the outer loop from seeing it a second time.
            // "16,\" and "  17,18" join to "16,17,18", the form in which the expected values are
            // written.
            std::string next = file.lines[++i];
            line += next.substr(next.find_first_not_of(' '));
        }
        std::string name = "@";
        size_t equals = 1;
        if (line[0] == '"') {
            name.clear();
            size_t k = 1;
            // A backslash makes the next character part of the name, so an escaped quote does not
            // end it.
            for (; k < line.size() && line[k] != '"'; ++k) name += line[k] == '\\' ? line[++k] : line[k];
            // The position just behind the closing quote: for "Named"= the quote is at 6 and the
            // equals sign has to be at 7. For @ it stays at 1.
            equals = k + 1;
        }
        if (equals >= line.size() || line[equals] != '=') continue;
        // Kept raw, with quotes, escapes and type prefix, so that a change of spelling by Save
        // shows up as a difference too.
        std::string right = line.substr(equals + 1);
        if (right == "-")
            current->erase(lower(name));
        else
            (*current)[lower(name)] = right;
    }
    return file;
}

// ---- The cases ----------------------------------------------------------------------

// Where the registry file stands.
enum class Place {
    File,             // the file itself
    Sparse,           // a file of 40 GB without a byte on the disk
    OthersFile,       // a file of another user's, saved into by root
    ReadOnly,         // a file its owner made read-only (0444)
    Symlink,          // registry.reg is a link to another folder's file
    DanglingSymlink,  // ... to a file that is not there yet
    Fifo,             // registry.reg is a FIFO
    Device,           // ... a symlink to a device that never ends
    Directory,        // ... a folder
    Locked,           // another writer holds the folder's lock
    NoHome,           // no HOME nor XDG_CONFIG_HOME: the password database's home
    NoFolder,         // ... and that home does not exist
};

struct Entry {
    std::string path, name, value;  // value: the text right of "="; "" for "must not be there"
};

struct Case {
    const char *what;
    // Nothing and an empty string are different cases: the first creates no file, the second a
    // file of zero bytes.
    std::optional<std::string> file;  // registry.reg's bytes; nothing: no file
    // One of setup1Text and setup2Text; the test picks the board to compare with from it.
    const char *restored;             // the position start-up installs
    Place place = Place::File;
    // What the file holds afterwards, beside the saved position.
    const char *encoding = "UTF-8";
    bool crlf = false;
    std::vector<Entry> kept = {};
    // Compared as whole lines, for comments, which never reach the parsed keys.
    std::vector<std::string> linesKept = {};
    bool setAside = false;                             // the old bytes are kept under a dated name
    std::map<std::string, std::string> besides = {};   // other files in the folder, kept as they are
    // "DEAD" in a name is replaced with the id of an ended process before the file is made, so the
    // name has to contain it.
    std::vector<std::string> removed = {};             // files of the folder that Save removes
};

// A file as the registry editor writes it, in UTF-8 with LF line breaks; the
// cases turn it into other encodings.
std::string regFile(const std::string &body, const char *header = v5) { return std::string(header) + "\n\n" + body; }

// The parent's section stands empty before the one with the position, the same pair of sections
// that is expected of a newly made file.
const std::string ourKey = "[HKEY_CLASSES_ROOT\\Ruvo]\n\n[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n@=\"" +
                           std::string(setup2Text) + "\"\n";
// One of each kind that could be damaged in rewriting: a comment, characters of two, three and
// four UTF-8 bytes, escapes, a number, and hex data over two lines. The four-byte character takes
// a surrogate pair in UTF-16.
const std::string theirKeys =
    "; exported for the test\n"
    "[HKEY_CURRENT_USER\\Software\\Else]\n"
    "@=\"theirs \xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\"\n"
    "\"Named\"=\"kept \\\"quoted\\\" \\\\ back\"\n"
    "\"Count\"=dword:0000002a\n"
    "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\n"
    "  17,18,19,1a\n"
    "\n";
// Some cases pick entries by index, 0 for the default value and 2 for "Count", so new ones belong
// at the end.
const std::vector<Entry> theirEntries = {
    {"HKEY_CURRENT_USER\\Software\\Else", "@", "\"theirs \xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\""},
    {"HKEY_CURRENT_USER\\Software\\Else", "Named", "\"kept \\\"quoted\\\" \\\\ back\""},
    {"HKEY_CURRENT_USER\\Software\\Else", "Count", "dword:0000002a"},
    {"HKEY_CURRENT_USER\\Software\\Else", "Blob",
     "hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,18,19,1a"},
};

// A file larger than the old limit of the registry's reader: many keys of
// another program, and ours in the middle.
const int largeKeys = 20000;
// The filler alone makes 20,000 * 800 = 16,000,000 bytes, short of 16 MB (16,777,216). Headers and
// value names add up to 55 bytes per key and bring the file to about 17.1 million, so shortening
// either can defeat the case.
std::string largeFile() {
    std::string body;
    std::string filler(800, 'v');
    for (int k = 0; k < largeKeys; ++k) {
        body += "[HKEY_CURRENT_USER\\Software\\Large\\Key" + std::to_string(k) + "]\n\"Data\"=\"" + filler + "\"\n\n";
        if (k == largeKeys / 2) body += ourKey + "\n";
    }
    return regFile(body);
}

// A file too large to be read, made in no time and taking no disk space.
const off_t sparseSize = off_t(40) << 30;

// One section header of 60,000 path parts (180 KB) before our key.
std::string deepFile() {
    std::string deep = "[HKEY_CURRENT_USER";
    for (int i = 0; i < 60000; ++i) deep += "\\ab";
    return regFile(theirKeys + deep + "]\n\"Deep\"=\"x\"\n\n" + ourKey);
}

// The rows fill Case in the order of its fields and leave the rest at their defaults. Where the
// file yields no position of ours, because it is missing, deleted or unreadable, start-up is
// expected to install the first one. The literals with zero bytes are given their length, 10 and
// 16, because they would otherwise end at the first zero.
std::vector<Case> cases() {
    const std::string ordinary = regFile(ourKey + "\n" + theirKeys);
    return {
        {"no file yet", std::nullopt, setup1Text},
        {"an empty file", std::string(), setup1Text},
        {"ours and another program's keys", ordinary, setup2Text, Place::File, "UTF-8", false, theirEntries,
         {"; exported for the test"}},
        {"UTF-16 LE with BOM and CRLF, as the registry editor exports", toUtf16(withCrlf(ordinary), true), setup2Text,
         Place::File, "UTF-16LE", true, theirEntries, {"; exported for the test"}},
        {"UTF-16 BE with BOM", toUtf16(ordinary, false), setup2Text, Place::File, "UTF-16BE", false, theirEntries},
        {"UTF-8 with BOM and CRLF", "\xEF\xBB\xBF" + withCrlf(ordinary), setup2Text, Place::File, "UTF-8 BOM", true,
         theirEntries},
        {"REGEDIT4", withCrlf(regFile(ourKey + "\n" + theirKeys, "REGEDIT4")), setup2Text, Place::File, "UTF-8", true,
         theirEntries},
        {"every root",
         regFile("[HKEY_USERS\\.DEFAULT\\Software\\Else]\n\"U\"=\"users\"\n\n"
                 "[HKEY_CURRENT_CONFIG\\System\\Else]\n\"C\"=\"config\"\n\n"
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Else]\n\"M\"=\"machine\"\n\n" +
                 ourKey),
         setup2Text, Place::File, "UTF-8", false,
         {{"HKEY_USERS\\.DEFAULT\\Software\\Else", "U", "\"users\""},
          {"HKEY_CURRENT_CONFIG\\System\\Else", "C", "\"config\""},
          {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Else", "M", "\"machine\""}}},
        {"a comment ending in a backslash before our key",
         regFile("[HKEY_CURRENT_USER\\Software\\Else]\n\"Path\"=\"C:\\\\\"\n; their folder is C:\\Temp\\\n"
                 "[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n@=\"" + std::string(setup2Text) + "\"\n"),
         setup2Text, Place::File, "UTF-8", false, {{"HKEY_CURRENT_USER\\Software\\Else", "Path", "\"C:\\\\\""}},
         {"; their folder is C:\\Temp\\"}},
        {"our value as hex(1) over continuation lines",
         regFile("[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n"
                 "@=hex(1):30,30,31,32,31,30,31,31,32,30,32,31,34,30,31,31,30,32,31,32,31,33,\\\n"
                 "  31,31,32,33,32,31,34,33,31,31,31,31,32,31,33,31,32,32,00\n\n" +
                 theirKeys),
         setup2Text, Place::File, "UTF-8", false, theirEntries},
        {"our key deleted further down, and a value of theirs",
         regFile(ourKey + theirKeys + "[-HKEY_CLASSES_ROOT\\Ruvo]\n\n[HKEY_CURRENT_USER\\Software\\Else]\n\"Named\"=-\n"),
         setup1Text, Place::File, "UTF-8", false,
         {theirEntries[0], theirEntries[2], {"HKEY_CURRENT_USER\\Software\\Else", "Named", ""}}},
        {"our value deleted in a later section",
         regFile(ourKey + "\n" + theirKeys + "[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n@=-\n"), setup1Text, Place::File,
         "UTF-8", false, theirEntries},
        {"our key's header is the last line, without a line break",
         regFile(theirKeys + "[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]"), setup1Text, Place::File, "UTF-8", false,
         theirEntries},
        {"our key with another value but no default value",
         regFile("[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n\"Other\"=\"x\"\n  \"Indented\"=\"y\"\n\n; theirs\n" + theirKeys),
         setup1Text, Place::File, "UTF-8", false,
         {theirEntries[0], {"HKEY_CLASSES_ROOT\\Ruvo\\Stellung", "Other", "\"x\""}}, {"; theirs"}},
        {"binary bytes between keys", regFile(theirKeys + std::string("\x01\xFF\xFE[\x80\n\0\0\\\n", 10) + ourKey),
         setup2Text, Place::File, "UTF-8", false, theirEntries},
        {"larger than 16 MB", largeFile(), setup2Text, Place::File, "UTF-8", false,
         {{"HKEY_CURRENT_USER\\Software\\Large\\Key0", "Data", "\"" + std::string(800, 'v') + "\""},
          {"HKEY_CURRENT_USER\\Software\\Large\\Key" + std::to_string(largeKeys - 1), "Data",
           "\"" + std::string(800, 'v') + "\""}}},
        {"a section 60,000 keys deep", deepFile(), setup2Text, Place::File, "UTF-8", false, theirEntries},
        {"a sparse file of 40 GB, too large to read", std::nullopt, setup1Text, Place::Sparse, "UTF-8", false, {}, {},
         true},
        {"one stray byte before the header", "X" + ordinary, setup2Text, Place::File, "UTF-8", false, theirEntries},
        {"an unknown header", regFile(ourKey, "Windows Registry Editor Version 6.00"), setup1Text, Place::File, "UTF-8",
         false, {}, {}, true},
        {"not a registry file at all", std::string("\x7F" "ELF\x02\x01\x01\0\0\0binary", 16), setup1Text, Place::File,
         "UTF-8", false, {}, {}, true},
        {"users' files and temporary files beside it", ordinary, setup2Text, Place::File, "UTF-8", false, theirEntries,
         {}, false,
         {{"registry.reg.backup", "a user's copy"},
          {"registry.reg.Ab12Cd", "looks temporary"},
          {"registry.reg.123456", "looks temporary too"},
          {".ruvo-registry-1.tmp", "a writer that is alive"}},
         {".ruvo-registry-DEAD.tmp"}},
        {"another user's file, saved into by root", ordinary, setup2Text, Place::OthersFile, "UTF-8", false,
         theirEntries},
        {"a read-only file", ordinary, setup2Text, Place::ReadOnly},
        {"a symlink to another folder's file", ordinary, setup2Text, Place::Symlink, "UTF-8", false, theirEntries},
        {"a dangling symlink", std::nullopt, setup1Text, Place::DanglingSymlink},
        {"a FIFO", std::nullopt, setup1Text, Place::Fifo},
        {"a device", std::nullopt, setup1Text, Place::Device},
        {"a folder", std::nullopt, setup1Text, Place::Directory},
        {"a folder locked by another writer", ordinary, setup2Text, Place::Locked, "UTF-8", false, theirEntries},
        {"no HOME: the password database's home", ordinary, setup2Text, Place::NoHome, "UTF-8", false, theirEntries},
        {"no HOME and no home folder at all", std::nullopt, setup1Text, Place::NoFolder},
    };
}

// Where Save is expected to succeed. The other places must give the message box and leave what was
// there untouched. A read-only file is refused for root as well, although the mode bits alone
// would not stop root.
bool saves(Place place) {
    return place != Place::Fifo && place != Place::Device && place != Place::Directory && place != Place::Locked &&
           place != Place::NoFolder && place != Place::ReadOnly;
}

// The process id of a process that has ended.
pid_t endedProcess() {
    pid_t child = fork();
    // _exit leaves without running the exit handlers or flushing the buffers the child inherited
    // from the test program.
    if (child == 0) _exit(0);
    // Waiting also reaps the child; until then its id would still belong to a zombie and count as
    // existing.
    waitpid(child, nullptr, 0);
    return child;
}

// A folder that is missing or cannot be read gives an empty set instead of an exception, so an
// empty result alone does not prove that the folder exists.
std::set<std::string> namesIn(const std::string &folder) {
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto &entry : fs::directory_iterator(folder, ignored)) names.insert(entry.path().filename());
    return names;
}

class RegistryFiles : public Game {
protected:
    // endCase calls Game::TearDown itself, so it is not called here a second time.
    void TearDown() override { endCase(); }

    // Closes the game's window and gives back the environment.
    void endCase() {
        Game::TearDown();
        window = nullptr;
        winapi::testing::clearScript();
        // Back to the real password database, before the text it points to is replaced by another
        // case.
        fakeHome = nullptr;
        if (hadHome) setenv("HOME", home.c_str(), 1);
        if (!oldFolder.empty() && chdir(oldFolder.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << oldFolder;
    }

    // Leaves the environment without HOME and XDG_CONFIG_HOME, in an empty
    // working folder; the password database names `passwdHome` as the home.
    void leaveHome(const std::string &passwdHome, const std::string &workingFolder) {
        hadHome = std::getenv("HOME") != nullptr;
        // Copied before unsetenv, after which the pointer from getenv may no longer be valid.
        if (hadHome) home = std::getenv("HOME");
        unsetenv("HOME");
        unsetenv("XDG_CONFIG_HOME");
        // Held in a member because fakeHome points into it and getpwuid_r hands that pointer on,
        // long after this function has returned.
        fakeHomeText = passwdHome;
        fakeHome = fakeHomeText.c_str();
        // Taken before chdir, so that endCase can find the way back.
        oldFolder = fs::current_path();
        fs::create_directories(workingFolder);
        ASSERT_EQ(chdir(workingFolder.c_str()), 0);
    }

    bool hadHome = false;
    std::string home, fakeHomeText, oldFolder;
};

// Each round prepares one place, runs start, Save and Load through the game's commands, then
// checks the folder and after it the file. Places with nothing to read leave the round early by
// continue, which is why cleaning up stands at the top of the loop and not at its end.
TEST_F(RegistryFiles, StartSaveAndLoadKeepEverythingTheFileHolds) {
    const pid_t ended = endedProcess();
    // The vector returned by cases() lives until the loop is over, so the references into it stay
    // valid.
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.what);
        endCase();
        resetProgram();
        ScratchConfig scratch;  // each case in a folder of its own
        std::string folder = scratch.dir() + "/ruvo";
        // The switch below redirects this where registry.reg is a link or the home folder differs,
        // so the later checks look at the real content.
        std::string file = folder + "/registry.reg";  // where the content is
        const std::string elsewhere = scratch.dir() + "/elsewhere";
        fs::create_directories(folder);
        std::optional<int> lock;

        // Only prepares the surroundings; ordinary bytes are written after it, once file is final.
        switch (c.place) {
        case Place::Symlink:
            file = elsewhere + "/theirs.reg";
            fs::create_directories(elsewhere);
            // A relative target counts from the folder of the link, so this leads from ruvo to
            // elsewhere beside it. The dangling link below is absolute, which covers both kinds.
            fs::create_symlink("../elsewhere/theirs.reg", folder + "/registry.reg");
            break;
        case Place::DanglingSymlink:
            file = elsewhere + "/later.reg";
            fs::create_directories(elsewhere);
            fs::create_symlink(file, folder + "/registry.reg");
            break;
        case Place::Fifo:
            ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
            break;
        case Place::Device:
            fs::create_symlink("/dev/zero", file);
            break;
        case Place::Directory:
            fs::create_directories(file);
            break;
        case Place::Locked:
            lock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            // The lock belongs to this opened descriptor, so another open of the same folder is
            // shut out even within this process. It is held until after Load.
            ASSERT_EQ(flock(*lock, LOCK_EX), 0);
            break;
        case Place::NoHome:
            // Without XDG_CONFIG_HOME the settings are expected in .config below the home folder.
            folder = scratch.dir() + "/home/.config/ruvo";
            file = folder + "/registry.reg";
            fs::create_directories(folder);
            leaveHome(scratch.dir() + "/home", scratch.dir() + "/cwd");
            break;
        case Place::NoFolder:
            leaveHome(scratch.dir() + "/nowhere", scratch.dir() + "/cwd");
            break;
        case Place::Sparse: {
            int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0640);
            ASSERT_GE(fd, 0);
            // Extending a file this way leaves a hole instead of writing zeros.
            ASSERT_EQ(ftruncate(fd, sparseSize), 0);
            close(fd);
            break;
        }
        case Place::File:
        case Place::OthersFile:
        case Place::ReadOnly:
            break;
        }
        if (c.file) {
            writeBytes(file, *c.file);
            // A mode of its own, so that the check at the end can tell a kept mode from a default
            // one.
            fs::permissions(file, fs::perms(0640));
        }
        // After the writing, which an ordinary user could not do once the file is read-only.
        if (c.place == Place::ReadOnly) fs::permissions(file, fs::perms(0444));
        if (c.place == Place::OthersFile) {
            if (geteuid() != 0) continue;  // only root can give the file away
            ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        }
        for (const auto &[name, content] : c.besides) writeBytes(folder + "/" + name, content);
        for (const std::string &name : c.removed) {
            std::string real = name;
            // Makes the name of a temporary file whose writer is gone. It is not entered in the
            // expected names, so the comparison of the folder fails if Save leaves it behind.
            real.replace(real.find("DEAD"), 4, std::to_string(ended));
            writeBytes(folder + "/" + real, "half a regis");
        }

        // Start, then Save the first start position and Load it back.
        open();
        // Compared as std::string, since comparing the pointers would say nothing about the text.
        EXPECT_TRUE(boardEquals(std::string(c.restored) == setup2Text ? setup2 : setup1));
        // The saved position has to differ from the second one that most files hold, or a Save
        // that wrote nothing could go unnoticed.
        command(IDM_START1);
        // The answer must be ready beforehand, because the box comes up while the command is still
        // running.
        if (!saves(c.place)) winapi::testing::scriptMessageBox(IDOK);
        command(IDM_SAVE);
        if (saves(c.place)) {
            EXPECT_TRUE(winapi::testing::shownMessageBoxes().empty());
        } else {
            ASSERT_EQ(winapi::testing::shownMessageBoxes().size(), 1u);
            EXPECT_EQ(winapi::testing::shownMessageBoxes()[0].text, "The position could not be saved.");
        }
        // Moves the board away from the saved position, so that Load has something to change.
        command(IDM_START2);
        command(IDM_LOAD);
        // After a failed Save, Load finds the old content: the second position in the locked and
        // the read-only file, and the first where there is no readable file.
        EXPECT_TRUE(boardEquals(saves(c.place) || std::string(c.restored) == setup1Text ? setup1 : setup2));
        if (lock) close(*lock);

        // What the folders hold afterwards.
        std::set<std::string> expected;
        for (const auto &besides : c.besides) expected.insert(besides.first);
        std::set<std::string> names = namesIn(folder);
        if (c.place == Place::Symlink || c.place == Place::DanglingSymlink) {
            EXPECT_TRUE(fs::is_symlink(folder + "/registry.reg"));
            // The link stays the sole entry of its folder; the names to compare are then taken
            // from the folder it leads to.
            EXPECT_EQ(namesIn(folder), std::set<std::string>{"registry.reg"});
            names = namesIn(elsewhere);
        }
        if (c.place == Place::NoFolder) {
            EXPECT_FALSE(fs::exists(scratch.dir() + "/nowhere"));
            EXPECT_TRUE(namesIn(scratch.dir() + "/cwd").empty()) << "nothing is written to the working folder";
            continue;
        }
        if (c.place == Place::NoHome) {
            EXPECT_TRUE(namesIn(scratch.dir() + "/cwd").empty());
        }
        expected.insert(fs::path(file).filename());
        if (c.setAside) {
            // The old bytes under a dated name beside the file.
            std::string asidePrefix = fs::path(file).filename().string() + ".unreadable-";
            // The date in the name is not known here, so the names are matched by prefix and
            // counted: exactly one copy must have been made.
            int asides = 0;
            for (const std::string &name : names)
                if (name.rfind(asidePrefix, 0) == 0) {
                    ++asides;
                    expected.insert(name);
                    // Only the size is compared, as reading 40 GB back is out of the question.
                    if (c.place == Place::Sparse)
                        EXPECT_EQ(fs::file_size(fs::path(file).parent_path() / name), uintmax_t(sparseSize));
                    else
                        EXPECT_EQ(readBytes(fs::path(file).parent_path() / name), *c.file);
                }
            EXPECT_EQ(asides, 1);
        }
        // Equality works both ways: a missing file fails here as well as one left over.
        EXPECT_EQ(names, expected) << "no lock file, no temporary file, nobody's file removed";
        for (const auto &[name, content] : c.besides) EXPECT_EQ(readBytes(folder + "/" + name), content) << name;

        // Leaves before the content is read: opening a FIFO without a writer would block, and the
        // device in the next check never ends.
        if (c.place == Place::Fifo) {
            EXPECT_EQ(fs::status(file).type(), fs::file_type::fifo);
            continue;
        }
        if (c.place == Place::Device) {
            EXPECT_EQ(fs::read_symlink(file), "/dev/zero");
            continue;
        }
        if (c.place == Place::Directory) {
            EXPECT_TRUE(fs::is_directory(file));
            continue;
        }
        // What remains here are the locked and the read-only file, which must be the same byte for
        // byte.
        if (!saves(c.place)) {
            EXPECT_EQ(readBytes(file), *c.file);
            continue;
        }
        RegFile after = readRegFile(readBytes(file));
        // Searched for within the line, because the case with a stray byte keeps it in front of
        // the header.
        EXPECT_TRUE(after.header.find(v5) != std::string::npos || after.header.find("REGEDIT4") != std::string::npos)
            << after.header;
        EXPECT_EQ(after.encoding, c.encoding);
        EXPECT_EQ(after.crlf, c.crlf);
        EXPECT_EQ(after.value("HKEY_CLASSES_ROOT\\Ruvo\\Stellung", "@"), "\"" + std::string(setup1Text) + "\"");
        if (!c.file || c.setAside) {
            EXPECT_TRUE(after.keys.count("hkey_classes_root\\ruvo")) << "a new file has a section for the parent";
        }
        for (const Entry &entry : c.kept) {
            std::optional<std::string> value = after.value(entry.path, entry.name);
            // An empty expected value means that the entry must be absent; a present but empty
            // string would be written as two quotes and is not confused with it.
            EXPECT_EQ(value, entry.value.empty() ? std::nullopt : std::optional<std::string>(entry.value))
                << entry.path << " " << entry.name;
        }
        for (const std::string &line : c.linesKept)
            EXPECT_NE(std::find(after.lines.begin(), after.lines.end(), line), after.lines.end()) << line;
        if (c.file && !c.setAside) {
            EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640)) << "the file keeps its mode";
            struct stat info;
            ASSERT_EQ(stat(file.c_str(), &info), 0);
            // Root does the saving in the other user's case, so a file newly created in its place
            // would belong to root unless its owner were set again.
            const uid_t owner = c.place == Place::OthersFile ? 65534 : geteuid();
            EXPECT_EQ(info.st_uid, owner) << "the file keeps its owner";
            EXPECT_EQ(info.st_gid, c.place == Place::OthersFile ? 65534 : getegid()) << "and its group";
            // Nothing but our value changed: the old file's lines are all there.
            RegFile before = readRegFile(*c.file);
            int changed = 0;
            std::string first;
            // Goes through the old file's values and looks them up in the new one, leaving out our
            // key, whose value is meant to change. Values that were added are not counted.
            for (const auto &[path, values] : before.keys)
                for (const auto &[name, value] : values)
                    if (path != "hkey_classes_root\\ruvo\\stellung" && after.value(path, name) != value) {
                        // Remembers the first difference and counts the rest, so that a failure in
                        // the file of 20,000 keys gives one message instead of thousands.
                        if (changed++ == 0) first = path + " " + name;
                    }
            EXPECT_EQ(changed, 0) << "values changed or lost, the first: " << first;
        }
    }
}

}  // namespace
