// The .reg format on its own, without a file: what the parser makes of a
// text, the exact bytes an edit of one value gives, and encodings that give
// back every byte.
#include <gtest/gtest.h>

#include <string>

#include "src/registry_format.h"

namespace {

using winapi::reg::Document;
using winapi::reg::Edit;
using winapi::reg::Encoding;
using winapi::reg::Hive;

// Registry text goes in as a string, and one key's default value or the rewritten bytes come out
// to be compared with expected ones. The helper valueIn parses its text afresh for each lookup, so
// the edit tests also use it to show that the parser reads back what storeDefaultValue wrote. The
// encoding test leaves keys aside and passes bytes through decode and then encode. The tests share
// nothing but this constant header line and the helpers, so they can run in any order.
const std::string v5 = "Windows Registry Editor Version 5.00\n";

std::string utf16le(const std::u16string &text) {
    std::string out;
    for (char16_t unit : text) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

// The default value of the key at path in text, or "<missing>" without the key.
std::string valueIn(const std::string &text, const std::string &path) {
    std::optional<Hive> hive = winapi::reg::readKeys(text);
    // A text refused as a whole gets an answer of its own, so a table row can tell it from a
    // readable text that lacks the key.
    if (!hive) return "<unreadable>";
    const winapi::reg::KeyState *key = hive->find(path);
    return key ? key->text : "<missing>";
}

TEST(RegistryFormat, TheParserAppliesTheFileAsTheRegistryEditorDoes) {
    struct Case {
        const char *what;
        std::string text;
        std::string path;
        // An empty string here means that the key exists but has no default string, which differs
        // from "<missing>".
        std::string value;
    } cases[] = {
        {"a quoted string with escapes", v5 + "[HKEY_CURRENT_USER\\A]\n@=\"x\\\"y\\\\z\"\n", "HKEY_CURRENT_USER\\A",
         "x\"y\\z"},
        {"key names in any case", v5 + "[HKEY_CURRENT_USER\\Abc]\n@=\"v\"\n", "hkey_current_user\\ABC", "v"},
        {"REGEDIT4 and CRLF", "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\A]\r\n@=\"v\"\r\n", "HKEY_CLASSES_ROOT\\A", "v"},
        {"a stray byte before the header", "\xBF" + v5 + "[HKEY_CLASSES_ROOT\\A]\n@=\"v\"\n", "HKEY_CLASSES_ROOT\\A",
         "v"},
        {"parents exist without a value", v5 + "[HKEY_CLASSES_ROOT\\A\\B\\C]\n@=\"v\"\n", "HKEY_CLASSES_ROOT\\A\\B", ""},
        {"the last of two entries", v5 + "[HKEY_CLASSES_ROOT\\A]\n@=\"1\"\n@=\"2\"\n", "HKEY_CLASSES_ROOT\\A", "2"},
        {"a deletion of the value", v5 + "[HKEY_CLASSES_ROOT\\A]\n@=\"1\"\n@=-\n", "HKEY_CLASSES_ROOT\\A", ""},
        {"a deleted key and its subkeys",
         v5 + "[HKEY_CLASSES_ROOT\\A\\B]\n@=\"1\"\n[-HKEY_CLASSES_ROOT\\A]\n", "HKEY_CLASSES_ROOT\\A\\B", "<missing>"},
        {"a deletion leaves the neighbours",
         v5 + "[HKEY_CLASSES_ROOT\\AB]\n@=\"1\"\n[-HKEY_CLASSES_ROOT\\A]\n", "HKEY_CLASSES_ROOT\\AB", "1"},
        {"hex(1) over continuation lines",
         v5 + "[HKEY_CLASSES_ROOT\\A]\n@=hex(1):61,\\\n  62,00\n", "HKEY_CLASSES_ROOT\\A", "ab"},
        {"hex(1) without its zero changes nothing",
         v5 + "[HKEY_CLASSES_ROOT\\A]\n@=\"old\"\n@=hex(1):61\n", "HKEY_CLASSES_ROOT\\A", "old"},
        {"a value of another type is no string", v5 + "[HKEY_CLASSES_ROOT\\A]\n@=\"old\"\n@=dword:00000001\n",
         "HKEY_CLASSES_ROOT\\A", ""},
        {"a malformed header opens no key", v5 + "[HKEY_CLASSES_ROOT\\\\A]\n@=\"v\"\n", "HKEY_CLASSES_ROOT\\A",
         "<missing>"},
        {"no header at all", "[HKEY_CLASSES_ROOT\\A]\n@=\"v\"\n", "HKEY_CLASSES_ROOT\\A", "<unreadable>"},
        {"UTF-16 with its byte order mark", utf16le(u"\uFEFFWindows Registry Editor Version 5.00\n[HKEY_CLASSES_ROOT\\A]\n@=\"\u00E4\"\n"),
         "HKEY_CLASSES_ROOT\\A", "\xC3\xA4"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and c.what names the row that failed.
    for (const Case &c : cases) EXPECT_EQ(valueIn(c.text, c.path), c.value) << c.what;
}

// One header of 60,000 path parts (180 KB): every parent is a key, yet the
// keys kept hold no more bytes than the text, however deep the path.
TEST(RegistryFormat, ADeepSectionCostsNoMoreThanItsOwnBytes) {
    // The root name has 17 characters and each part adds 3, so any cut at 17 + 3 * n falls between
    // two parts. The lengths below rely on this.
    std::string deep = "HKEY_CURRENT_USER";
    for (int i = 0; i < 60000; ++i) deep += "\\ab";
    // Cutting 3 characters leaves 59,999 parts, so the deletion names the direct parent of the
    // deepest key and must take that key with it. The section after it shows that parsing goes on
    // normally.
    const std::string text = v5 + "[" + deep + "]\n@=\"deep\"\n\n[-" + deep.substr(0, deep.size() - 3) +
                             "]\n\n[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n@=\"v\"\n";
    std::optional<Hive> hive = winapi::reg::readKeys(text);
    ASSERT_TRUE(hive);
    size_t held = 0;
    // If every parent were held under its full path, the sum would be about 5.4 GB, so find has to
    // answer for parents that have no entry of their own in keys.
    for (const auto &[path, key] : hive->keys) held += path.size() + key.text.size();
    EXPECT_LE(held, text.size());
    // The deleted key's parent stays, the rest of the path with it.
    const std::string parent = deep.substr(0, deep.size() - 6);
    ASSERT_TRUE(hive->find(parent));
    // An ancestor 3,000 parts deep, which no header names, must still be found as a key.
    EXPECT_TRUE(hive->find(parent.substr(0, 17 + 3 * 3000)));
    EXPECT_FALSE(hive->find(deep));
    EXPECT_EQ(valueIn(text, "HKEY_CLASSES_ROOT\\Ruvo\\Stellung"), "v");

    Edit edit = winapi::reg::storeDefaultValue(text, parent + "\\x", "new");
    EXPECT_FALSE(edit.setAside);
    // The new key has no section yet, so the edit may only append: the whole old text has to come
    // first, unchanged.
    EXPECT_EQ(edit.bytes.substr(0, text.size()), text);
    EXPECT_EQ(valueIn(edit.bytes, parent + "\\x"), "new");
}

TEST(RegistryFormat, AnEditChangesTheTextOnlyWhereTheValueStands) {
    struct Case {
        const char *what;
        // nullopt stands for a file that does not exist, as opposed to one that exists and is
        // empty or blank.
        std::optional<std::string> old;
        std::string value;
        // The complete expected text, line breaks included. A key without a section gets one for
        // itself and for each missing parent below the root. In the row with the old value, the
        // space after it goes but the CRLF stays. In the hex(1) row, 30 tabs and the closing zero
        // make 31 bytes: 23 fit on the first line, which is 79 characters long with its backslash,
        // and 8 go on the next.
        std::string bytes;
        // True only where the old content is neither blank nor registry text; the new bytes then
        // hold nothing of it.
        bool setAside;
    } cases[] = {
        {"no file", std::nullopt, "v",
         v5 + "\n[HKEY_CLASSES_ROOT\\Ruvo]\n\n[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n@=\"v\"\n", false},
        {"an empty file", std::string(" \n"), "v",
         v5 + "\n[HKEY_CLASSES_ROOT\\Ruvo]\n\n[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n@=\"v\"\n", false},
        {"no .reg file: kept aside", std::string("\xFF\xFEnot a registry"), "v",
         v5 + "\n[HKEY_CLASSES_ROOT\\Ruvo]\n\n[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n@=\"v\"\n", true},
        {"the value replaced in place, comments kept",
         "REGEDIT4\r\n; mine\r\n[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\r\n@=\"old\" \r\n\"x\"=\"y\"\r\n", "v",
         "REGEDIT4\r\n; mine\r\n[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\r\n@=\"v\"\r\n\"x\"=\"y\"\r\n", false},
        {"added at the end of the key's section", v5 + "[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n\"x\"=\"y\"\n\n; next\n", "v",
         v5 + "[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n\"x\"=\"y\"\n@=\"v\"\n\n; next\n", false},
        {"a file without its last line break", v5 + "[HKEY_CLASSES_ROOT\\Ruvo]", "v",
         v5 + "[HKEY_CLASSES_ROOT\\Ruvo]\n\n[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n@=\"v\"\n", false},
        {"control characters as hex(1), wrapped", v5 + "[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n@=\"old\"\n",
         std::string(30, '\t'),
         v5 + "[HKEY_CLASSES_ROOT\\Ruvo\\Stellung]\n@=hex(1):09,09,09,09,09,09,09,09,09,09,09,09,09,09,09,09,09,09,09,09,09,09,09,\\\n"
              "  09,09,09,09,09,09,09,00\n",
         false},
    };
    for (const Case &c : cases) {
        Edit edit = winapi::reg::storeDefaultValue(c.old, "HKEY_CLASSES_ROOT\\Ruvo\\Stellung", c.value);
        EXPECT_EQ(edit.bytes, c.bytes) << c.what;
        EXPECT_EQ(edit.setAside, c.setAside) << c.what;
        // Parsing the result catches an escape or a wrapped line that matches the table but would
        // not read back as the same value.
        EXPECT_EQ(valueIn(edit.bytes, "HKEY_CLASSES_ROOT\\Ruvo\\Stellung"), c.value) << c.what;
    }
}

TEST(RegistryFormat, EveryEncodingGivesBackItsBytes) {
    // Entries with zero bytes give their length, because a string built from the bare literal
    // would end at the first zero.
    const std::string cases[] = {
        "plain UTF-8",
        "\xEF\xBB\xBFwith a mark",
        std::string("\xFF\xFEl\0i\0t\0t\0l\0e\0", 14),
        std::string("\xFE\xFF\0b\0i\0g", 8),
        std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6),      // a surrogate pair
        std::string("\xFF\xFE\x00\xD8z\0", 6),           // an unpaired high surrogate
        std::string("\xFE\xFF\xDC\x00\0a\0", 7),         // an unpaired low one, and an odd last byte
        std::string("\xFF\xFE\0\0\r\0\n\0", 8),          // zeros and line breaks
    };
    for (const std::string &bytes : cases) {
        Document doc = winapi::reg::decode(bytes);
        EXPECT_EQ(winapi::reg::encode(std::move(doc)), bytes);
    }
    // A round trip alone would also pass if decode mistook the byte order and encode repeated the
    // mistake, so the detected encoding is checked by itself.
    EXPECT_EQ(winapi::reg::decode(std::string("\xFE\xFF\0a", 4)).encoding, Encoding::Utf16Be);
    // Text that no decoding made (a stray continuation byte) is written as a replacement.
    Document stray{Encoding::Utf16Le, "a\x80", ""};
    // The lone 0x80 becomes U+FFFD, written FD FF in little-endian order. The literal is split
    // before the letter a because a is a hex digit and would otherwise be read as part of \xFE.
    EXPECT_EQ(winapi::reg::encode(std::move(stray)), std::string("\xFF\xFE" "a\0\xFD\xFF", 6));
}

}  // namespace
