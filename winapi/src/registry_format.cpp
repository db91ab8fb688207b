// The .reg format: its encodings, the parser that applies a file as the
// registry editor does, and the edit of one value that changes the text only
// where the value stands.
#include "registry_format.h"

#include <cstring>
#include <utility>

namespace winapi::reg {

namespace {

const char kHeader[] = "Windows Registry Editor Version 5.00";
const char kOldHeader[] = "REGEDIT4";

}  // namespace

// ---- The file's text ------------------------------------------------------------

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

// ---- Reading the .reg format ----------------------------------------------------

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

namespace {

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

// The key of a normalized path: itself, or a key that exists as a parent,
// whose subkeys follow it in the map's order.
const KeyState *findKey(const std::map<std::string, KeyState> &keys, const std::string &key) {
    static const KeyState parent;
    auto at = keys.lower_bound(key);
    if (at == keys.end()) return nullptr;
    if (at->first == key) return &at->second;
    const std::string &next = at->first;
    if (next.size() > key.size() && next[key.size()] == '\0' && next.compare(0, key.size(), key) == 0) return &parent;
    return nullptr;
}

// A section header: opens the key (its parents with it) or, as "[-...]",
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
        // The parent stays, though it may have existed through this key only.
        size_t last = key.rfind('\0');
        if (last != npos) {
            std::string parent = key.substr(0, last);
            if (findKey(hive.keys, parent)) hive.keys.try_emplace(std::move(parent));
        }
        hive.keys.erase(key);
        hive.keys.erase(hive.keys.lower_bound(key + '\0'), hive.keys.lower_bound(key + '\1'));
        return nullptr;
    }
    KeyState &state = hive.keys[key];
    state.sectionEnd = sectionEnd;
    state.defaultBegin = state.defaultEnd = npos;
    return &state;
}

}  // namespace

const KeyState *Hive::find(const std::string &path) const { return findKey(keys, normalized(path)); }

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

namespace {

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
    // The registry editor writes a section for every key, parents first. The
    // parents of a key that exists exist too: the missing ones are the first
    // found looking up from the key.
    const size_t root = path.find('\\');
    size_t missing = npos;  // the end of the first parent that is missing
    for (size_t separator = path.rfind('\\'); root != npos && separator != npos && separator > root;
         separator = path.rfind('\\', separator - 1)) {
        if (hive.find(path.substr(0, separator))) break;
        missing = separator;
    }
    for (size_t separator = missing; separator != npos; separator = path.find('\\', separator + 1))
        sections += newline + "[" + path.substr(0, separator) + "]" + newline;
    sections += newline + "[" + path + "]" + newline + entry + newline;
    text += sections;
}

}  // namespace

// ---- The file's bytes, read and edited ---------------------------------------------

std::optional<Hive> readKeys(std::string bytes) { return parseHive(decode(std::move(bytes)).text); }

Edit storeDefaultValue(std::optional<std::string> old, const std::string &path, const std::string &value) {
    Document doc;
    std::optional<Hive> hive;
    if (old) {
        doc = decode(std::move(*old));
        hive = parseHive(doc.text);
    }
    bool setAside = false;
    if (!hive) {
        // Nothing to keep in an empty file; anything else is kept aside.
        setAside = old && !(isBlank(doc.text) && doc.trailer.empty());
        if (setAside) doc.encoding = Encoding::Utf8;
        doc.text = std::string(kHeader) + "\n";
        doc.trailer.clear();
        hive = parseHive(doc.text);
    }
    storeDefault(doc.text, *hive, path, value);
    hive.reset();
    return Edit{encode(std::move(doc)), setAside};
}

}  // namespace winapi::reg
