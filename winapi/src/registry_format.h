// The registry's text format, as the registry editor reads and writes .reg
// files: UTF-8 or UTF-16 with a byte order mark, REGEDIT4 or version 5, LF
// or CRLF, deletions in order, every root. Pure code on bytes in memory: no
// file is opened here.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace winapi::reg {

enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };

// The file's content as UTF-8. A UTF-16 file keeps every code unit (an
// unpaired surrogate becomes its three-byte form), so encoding the text again
// gives back the same bytes.
struct Document {
    Encoding encoding = Encoding::Utf8;
    std::string text;
    std::string trailer;  // an odd last byte of a UTF-16 file, written back as it was
};

Document decode(std::string bytes);
// The file's bytes; takes the text, which may be large.
std::string encode(Document &&doc);

// A key's path as lookups and the order of keys see it: ASCII letters in lower
// case (key names are not case-sensitive), the separator as '\0', below every
// other byte, so that in a sorted map a key's subkeys follow it.
std::string normalized(std::string_view path);

constexpr size_t npos = std::string::npos;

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
    // By normalized path: every key that has a section, and the parent of
    // every key deleted. The other keys exist as parents of these only, and
    // are found through them, so that a path of N parts costs its own bytes
    // and not a copy of every parent's path.
    std::map<std::string, KeyState> keys;

    // The key at path; a key that exists only as the parent of others has no
    // value and no section.
    const KeyState *find(const std::string &path) const;
};
// The keys of a document's text, in one pass; nothing when the text does not
// start with a header. Lines that are not understood are passed over.
std::optional<Hive> parseHive(const std::string &text);

// The keys of a file's bytes; nothing when they are not a .reg file.
std::optional<Hive> readKeys(std::string bytes);

// Valid UTF-8 without control characters can stand between quotes.
bool isPlainText(const std::string &bytes);

// A file's new bytes after one value was stored, and whether its old bytes
// are to be kept aside (they were not a .reg file, and not empty either).
struct Edit {
    std::string bytes;
    bool setAside = false;
};

// Makes value the default value of the key at path (creating the key and its
// parents) in the file whose bytes are old (nothing when there is no file),
// changing the text only where the value stands, in the file's own encoding:
// every other line, comments included, stays as it was. Bytes that are not a
// .reg file give a new UTF-8 file holding the one value.
Edit storeDefaultValue(std::optional<std::string> old, const std::string &path, const std::string &value);

}  // namespace winapi::reg
