// The menu, the strings, the About box and the version blocks read back from
// the program's compiled resources, in both languages.
#include <gtest/gtest.h>

#include <QString>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "locale.h"
#include "resource.h"
#include "src/internal.h"
#include "testing.h"

namespace {

// Reads strings, menu, dialog and version data back through the winapi lookups and compares them
// with the texts and numbers expected for German and English. The language comes from the
// environment at the time of each lookup, so a LocaleScope has to be alive around a lookup whose
// result depends on it. Strings are fetched with LoadStringA, menu and dialog arrive as parsed
// templates, and the version resource arrives as raw bytes that parseVersionNode turns into a tree
// of VersionNode. Results that later lines dereference or index are checked with ASSERT first,
// since EXPECT would carry on into them.
HINSTANCE module() { return winapi::testing::instance(); }

// The size passed to LoadStringA includes the terminator, so at most size - 1 bytes of text come
// back. The returned length must equal the number of bytes before the first zero. Do not pass 0:
// the call then writes nothing, not even the terminator that this function needs to find the end.
std::string loadString(UINT id, int size = 256) {
    // Filled with 'x' so that a zero found later was written by the call and was not there before.
    std::vector<char> buffer(size_t(size) + 1, 'x');
    int length = LoadStringA(module(), id, buffer.data(), size);
    std::string text = buffer.data();
    EXPECT_EQ(size_t(length), text.size()) << "id " << id;
    return text;
}

// The order is LC_ALL, LC_MESSAGES, LANG, and the first one that is neither unset nor empty
// decides alone. With LC_MESSAGES "C" and LANG "de_DE.UTF-8" the answer is English, because the
// search stops at "C" and does not go on to the German LANG. Anything not recognised as German
// gives English, and the match is case-sensitive, as "DE_de" shows.
TEST(Locale, ChoosesTheLanguageFromTheFirstVariableSet) {
    struct Case {
        const char *all, *messages, *lang;
        WORD language;
    };
    const WORD de = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), en = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    const Case cases[] = {
        {nullptr, nullptr, nullptr, en},
        {nullptr, nullptr, "de_DE.UTF-8", de},
        {nullptr, nullptr, "de", de},
        {nullptr, nullptr, "de_AT@euro", de},
        {nullptr, nullptr, "fr_FR.UTF-8", en},
        {nullptr, nullptr, "C", en},
        {"en_GB.UTF-8", nullptr, "de_DE.UTF-8", en},
        {"de_CH.UTF-8", "en_US.UTF-8", "en_US.UTF-8", de},
        {nullptr, "de_DE.UTF-8", "en_US.UTF-8", de},
        {nullptr, "C", "de_DE.UTF-8", en},
        {"", "", "de_DE.UTF-8", de},  // empty counts as unset
        {nullptr, nullptr, "DE_de", en},
    };
    for (const Case &c : cases) {
        // Built anew for each case, so the previous case's variables are restored before the next
        // ones are set.
        LocaleScope locale(c.all, c.messages, c.lang);
        EXPECT_EQ(winapi::userLanguage(), c.language)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
    }
}

TEST(Strings, EveryStringInBothLanguages) {
    struct Case {
        UINT id;
        const char *english, *german;
    };
    const Case cases[] = {
        {IDS_ASKSAVE, "Do you want to save the current placement?", "Soll die jetzige Stellung abgespeichert werden?"},
        {IDS_NOMOUSE, "No mouse found. You need a mouse for this game.",
         "Maus nicht gefunden! F\xc3\xbcr diese Programm ist eine Maus unbedingt erforderlich"},
        {IDS_SOLVED, "Congratulations, you did it!!!", "Sie haben die L\xc3\xb6sung gefunden, Gratulation!!!"},
        {IDS_SAVEFAILED, "The position could not be saved.", "Die Stellung konnte nicht gespeichert werden."},
    };
    // Each language gets its own block so that the English scope has ended before the German one
    // begins. The expected texts are UTF-8, with the umlauts written as byte escapes.
    for (const Case &c : cases) {
        {
            LocaleScope locale(english);
            EXPECT_EQ(loadString(c.id), c.english);
        }
        {
            LocaleScope locale(german);
            EXPECT_EQ(loadString(c.id), c.german);
        }
    }
}

TEST(Strings, SwitchingTheLocaleSwitchesTheLanguageAtOnce) {
    LocaleScope locale(german);
    EXPECT_EQ(loadString(IDS_SOLVED), "Sie haben die L\xc3\xb6sung gefunden, Gratulation!!!");
    // Set directly, without a second scope, to show that no language is remembered between two
    // lookups. The outer LocaleScope recorded all three variables, so it also undoes these changes
    // at the end.
    setenv("LANG", english, 1);
    EXPECT_EQ(loadString(IDS_SOLVED), "Congratulations, you did it!!!");
    // LANG is still English here; LC_MESSAGES comes before it and turns the result back to German.
    setenv("LC_MESSAGES", german, 1);
    EXPECT_EQ(loadString(IDS_SOLVED), "Sie haben die L\xc3\xb6sung gefunden, Gratulation!!!");
}

TEST(Strings, AMissingStringGivesZeroAndAnEmptyBuffer) {
    // 0 and 1 share the block of the strings that exist; 6 and 20 lie
    // beyond them; 40000 names a block that does not exist.
    for (UINT id : {0u, 1u, 6u, 20u, 40000u}) {
        char buffer[16];
        // Without this fill the buffer might hold a zero by chance, and the check for an empty
        // string would prove nothing.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(LoadStringA(module(), id, buffer, sizeof buffer), 0) << id;
        EXPECT_EQ(buffer[0], '\0') << id;
    }
}

TEST(Strings, CutToTheBufferWithoutSplittingACharacter) {
    LocaleScope locale(german);
    // "Sie haben die L" is 15 bytes; the o-umlaut takes the next two.
    struct Case {
        int size;
        const char *text;
    };
    // One byte of each size goes to the terminator. Size 17 leaves room for 16 bytes, but the
    // o-umlaut would need bytes 16 and 17, so the text stops after 15. Size 18 has room for both.
    // The whole text is 46 bytes long, so 47 is the first size that holds it and 46 loses the last
    // exclamation mark.
    const Case cases[] = {
        {1, ""},
        {2, "S"},
        {16, "Sie haben die L"},
        {17, "Sie haben die L"},
        {18, "Sie haben die L\xc3\xb6"},
        {46, "Sie haben die L\xc3\xb6sung gefunden, Gratulation!!"},
        {47, "Sie haben die L\xc3\xb6sung gefunden, Gratulation!!!"},
    };
    for (const Case &c : cases) EXPECT_EQ(loadString(IDS_SOLVED, c.size), c.text) << c.size;

    char untouched[4] = {'x', 'x', 'x', 'x'};
    // With size 0 there is no room even for a terminator, so the buffer must stay as it was.
    EXPECT_EQ(LoadStringA(module(), IDS_SOLVED, untouched, 0), 0);
    EXPECT_EQ(untouched[0], 'x');
}

// The menu as lines: a pop-up by its text, an item by its id and text, a separator as "--".
std::vector<std::string> menuLines(const std::vector<winapi::MenuItem> &items, const std::string &indent = "") {
    std::vector<std::string> lines;
    for (const winapi::MenuItem &item : items) {
        if (item.isPopup()) {
            lines.push_back(indent + "[" + item.text + "]");
            // The recursion adds two spaces per level, so the flat list still shows which pop-up
            // an item belongs to.
            for (const std::string &line : menuLines(item.items, indent + "  ")) lines.push_back(line);
        } else if (item.isSeparator()) {
            EXPECT_TRUE(item.flags & MF_SEPARATOR);
            lines.push_back(indent + "--");
        } else {
            // A normal item must be enabled. MF_END only marks the last item of a level in the
            // template, so it must not be left in the parsed flags.
            EXPECT_EQ(item.flags & (MF_GRAYED | MF_DISABLED | MF_END), 0u) << item.text;
            lines.push_back(indent + std::to_string(item.id) + " " + item.text);
        }
    }
    return lines;
}

TEST(Menu, BothLanguagesInOrderWithSeparators) {
    const std::vector<std::string> englishMenu = {
        "[&Game]", "  102 Start &1", "  103 Start &2", "  107 &Load", "  104 &Save", "  101 &Exit",
        "[&?]", "  108 &Help...", "  --", "  109 Solution &1", "  110 Solution &2", "  --", "  106 &About...",
    };
    const std::vector<std::string> germanMenu = {
        "[&Spiel]", "  102 Aufstellung &1", "  103 Aufstellung &2", "  107 &Lesen", "  104 &Abspeichern",
        "  101 &Ende", "[&Hilfe]", "  108 &Hilfe...", "  --", "  109 L\xc3\xb6sung &1", "  110 L\xc3\xb6sung &2",
        "  --", "  106 &About...",
    };
    // Whole lists are compared, so a missing, added or moved line fails as well as a wrong text or
    // id.
    for (auto [locale, expected] : {std::pair{english, englishMenu}, std::pair{german, germanMenu}}) {
        LocaleScope scope(locale);
        auto menu = winapi::loadMenuTemplate(MAKEINTRESOURCE(IDR_MENU));
        ASSERT_TRUE(menu) << locale;
        EXPECT_EQ(menuLines(*menu), expected) << locale;
    }
}

TEST(Menu, MissingMenuIsNotFound) {
    // Tries both ways of naming a menu, by a number that is not in use and by a string.
    EXPECT_FALSE(winapi::loadMenuTemplate(MAKEINTRESOURCE(IDR_MENU + 1)));
    EXPECT_FALSE(winapi::loadMenuTemplate("MENU"));
}

// The expected values stand outside any choice of language: caption, texts and positions have to
// be the same under both locales.
TEST(AboutDialog, OneTemplateServesBothLanguages) {
    for (const char *locale : {english, german}) {
        LocaleScope scope(locale);
        // Names are found whatever their case, as the real lookup does.
        auto dialog = winapi::loadDialogTemplate("About");
        ASSERT_TRUE(dialog) << locale;
        EXPECT_EQ(dialog->style, DWORD(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT));
        EXPECT_EQ(dialog->style & WS_SYSMENU, 0u);
        EXPECT_EQ(dialog->exStyle, 0u);
        EXPECT_EQ(dialog->caption, "About...");
        EXPECT_EQ(dialog->font, "System");
        EXPECT_EQ(dialog->pointSize, 8);
        EXPECT_EQ((std::vector<int>{dialog->x, dialog->y, dialog->cx, dialog->cy}),
                  (std::vector<int>{30, 30, 139, 109}));
        // A template without a menu may be represented as the number 0 or as an empty name, and
        // either is accepted.
        EXPECT_TRUE(dialog->menu.isNumber ? dialog->menu.number == 0 : dialog->menu.text.empty()) << "no menu";

        struct Expected {
            WORD windowClass;
            DWORD style;
            WORD id;
            int x, y, cx, cy;
            const char *text;  // null: the icon
        };
        const DWORD child = WS_CHILD | WS_VISIBLE;
        // Controls are compared by index, so their order in the template matters as well as their
        // content.
        const Expected controls[] = {
            {0x0082, child | SS_CENTER, 0, 0, 2, 139, 9, "Ruvo"},
            {0x0082, child | SS_ICON, 0, 61, 26, 18, 20, nullptr},
            {0x0082, child | SS_CENTER, IDC_MAKER, 0, 46, 139, 27,
             "A sliding-block puzzle\nby the Ruvo developers\n2026"},
            {0x0082, child | SS_CENTER, IDC_VERSION, 0, 13, 139, 12, "1.02"},
            {0x0080, child | WS_TABSTOP | BS_PUSHBUTTON, IDOK, 40, 76, 62, 16, "Ok"},
        };
        // Has to be an ASSERT, because the loop below indexes dialog->controls up to the expected
        // count.
        ASSERT_EQ(dialog->controls.size(), std::size(controls));
        for (size_t i = 0; i < std::size(controls); ++i) {
            const winapi::DialogControl &got = dialog->controls[i];
            const Expected &want = controls[i];
            SCOPED_TRACE("control " + std::to_string(i));
            EXPECT_TRUE(got.windowClass.isNumber);
            EXPECT_EQ(got.windowClass.number, want.windowClass);
            EXPECT_EQ(got.style, want.style);
            EXPECT_EQ(got.exStyle, 0u);
            EXPECT_EQ(got.id, want.id);
            EXPECT_EQ((std::vector<int>{got.x, got.y, got.cx, got.cy}),
                      (std::vector<int>{want.x, want.y, want.cx, want.cy}));
            if (want.text) {
                EXPECT_FALSE(got.text.isNumber);
                EXPECT_EQ(got.text.text, want.text);
            } else {
                // The icon control carries the number of its icon resource in the place where the
                // others have a string.
                EXPECT_TRUE(got.text.isNumber);
                EXPECT_EQ(got.text.number, IDI_RUVO);
            }
        }
    }
}

TEST(AboutDialog, MissingDialogIsNotFound) {
    EXPECT_FALSE(winapi::loadDialogTemplate("ABOUTX"));
    EXPECT_FALSE(winapi::loadDialogTemplate(MAKEINTRESOURCE(1)));
}

// ---- Version blocks ----------------------------------------------------------

// One node of a VERSIONINFO tree: its key, its value (text or bytes) and children.
struct VersionNode {
    std::string key;
    std::vector<BYTE> value;
    bool isText = false;
    std::vector<VersionNode> children;

    // Returns the first direct child with this key, or null. The pointer refers into children, so
    // it is valid only while this node lives and its children are not changed.
    const VersionNode *child(const std::string &name) const {
        for (const VersionNode &c : children)
            if (c.key == name) return &c;
        return nullptr;
    }
    // Joins the bytes to UTF-16 units, low byte first, and converts them to UTF-8. Zero units at
    // the end, such as the terminator, are dropped, and an odd last byte is ignored.
    std::string text() const {
        std::u16string units;
        for (size_t i = 0; i + 1 < value.size(); i += 2) units.push_back(char16_t(value[i] | value[i + 1] << 8));
        while (!units.empty() && units.back() == 0) units.pop_back();
        return QString::fromUtf16(units.data(), units.size()).toStdString();
    }
    // Reads the 32-bit number at position index, counted in DWORDs, low byte first: BD 04 EF FE
    // gives 0xFEEF04BD. Past the end it returns 0, so a test that expects 0 must check the size of
    // the value first.
    DWORD dword(size_t index) const {
        size_t at = index * 4;
        if (at + 4 > value.size()) return 0;
        return DWORD(value[at]) | DWORD(value[at + 1]) << 8 | DWORD(value[at + 2]) << 16 | DWORD(value[at + 3]) << 24;
    }
};

// Low byte first, put together from single bytes so that p need not be aligned. The caller must
// know that two bytes can be read.
WORD wordAt(const BYTE *p) { return WORD(p[0] | p[1] << 8); }
// Rounds up to a multiple of 4: 5 to 8 become 8, and 0 stays 0.
size_t align4(size_t n) { return (n + 3) & ~size_t(3); }

// Parses the node at `offset` (relative to the resource's start) that spans
// at most `end`; false when the tree is damaged.
bool parseVersionNode(const BYTE *base, size_t offset, size_t end, VersionNode &node) {
    // The header is three words: length, value length and type. All six bytes must lie within the
    // range before any is read.
    if (offset + 6 > end) return false;
    const size_t length = wordAt(base + offset), valueLength = wordAt(base + offset + 2);
    node.isText = wordAt(base + offset + 4) == 1;
    // The length counts the header too. Refusing less than 6 also guarantees that the loop over
    // the children below moves forward with each child.
    if (length < 6 || offset + length > end) return false;
    const size_t nodeEnd = offset + length;
    size_t at = offset + 6;
    std::u16string key;
    // The bound is tested before the word is read. A key without a terminator runs up to nodeEnd,
    // and the value check below then rejects the node.
    for (; at + 2 <= nodeEnd && wordAt(base + at) != 0; at += 2) key.push_back(char16_t(wordAt(base + at)));
    node.key = QString::fromUtf16(key.data(), key.size()).toStdString();
    // Skips the terminator and the padding. Offsets are rounded relative to the resource's start,
    // which is why the function takes base and offset and not a single pointer.
    at = align4(at + 2);
    // The value length counts 16-bit units for text but bytes for binary data: 5 units of text
    // take 10 bytes.
    const size_t valueBytes = node.isText ? valueLength * 2 : valueLength;
    if (at + valueBytes > nodeEnd) return false;
    node.value.assign(base + at, base + at + valueBytes);
    at = align4(at + valueBytes);
    while (at < nodeEnd) {
        VersionNode child;
        // The child is bounded by this node's end, not by the whole resource, so it cannot reach
        // into a sibling of its parent.
        if (!parseVersionNode(base, at, nodeEnd, child)) return false;
        // Moves on by the child's own length, which the call above has just checked. Padding after
        // the last child may carry the offset past nodeEnd, which simply ends the loop.
        at = align4(at + wordAt(base + at));
        node.children.push_back(std::move(child));
    }
    return true;
}

TEST(Version, TwoBlocksEachWithBothStringTables) {
    const WORD de = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), en = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    for (auto [locale, language] : {std::pair{english, en}, std::pair{german, de}}) {
        LocaleScope scope(locale);
        auto resource = winapi::findResource(winapi::ResourceName{true, 16, {}}, winapi::ResourceName{true, 1, {}});
        ASSERT_TRUE(resource) << locale;
        // Shows that the lookup found the block of the current language and not the other one,
        // which the contents checked below could not tell apart.
        EXPECT_EQ(resource->language, language) << "each language has its own block";

        VersionNode root;
        ASSERT_TRUE(parseVersionNode(resource->data, 0, resource->size, root));
        EXPECT_EQ(root.key, "VS_VERSION_INFO");
        // 52 bytes are 13 DWORDs, so the zeros expected below are really read and are not the 0
        // that dword() returns past the end.
        ASSERT_EQ(root.value.size(), 52u);
        EXPECT_EQ(root.dword(0), 0xFEEF04BDu);
        EXPECT_EQ(root.dword(2), 0x00010000u) << "file version 1.0";
        EXPECT_EQ(root.dword(3), 0x00000000u) << "file version .0.0";
        EXPECT_EQ(root.dword(4), 0x00010000u) << "product version 1.0";
        EXPECT_EQ(root.dword(5), 0x00000000u) << "product version .0.0";

        const VersionNode *strings = root.child("StringFileInfo");
        ASSERT_TRUE(strings);
        ASSERT_EQ(strings->children.size(), 2u);
        struct Table {
            const char *key, *version;
        };
        // The version texts differ between the two tables, and both tables must be present in each
        // block, whatever its own language.
        for (Table table : {Table{"040704b0", "1, 0, 0, 1"}, Table{"040904e4", "1.02"}}) {
            const VersionNode *block = strings->child(table.key);
            ASSERT_TRUE(block) << table.key;
            for (const char *name : {"FileVersion", "ProductVersion"}) {
                const VersionNode *value = block->child(name);
                ASSERT_TRUE(value) << table.key << " " << name;
                EXPECT_TRUE(value->isText);
                EXPECT_EQ(value->text(), table.version) << table.key << " " << name;
            }
            for (const char *name : {"CompanyName", "FileDescription", "InternalName", "LegalCopyright",
                                     "OriginalFilename", "ProductName"}) {
                const VersionNode *value = block->child(name);
                ASSERT_TRUE(value) << table.key << " " << name;
                EXPECT_FALSE(value->text().empty()) << table.key << " " << name;
            }
        }
        const VersionNode *variables = root.child("VarFileInfo");
        ASSERT_TRUE(variables);
        const VersionNode *translation = variables->child("Translation");
        ASSERT_TRUE(translation);
        // The low word is the language and the high word the code page, in the reverse order of
        // the table keys: 0x04b00407 belongs to "040704b0" and 0x04e40409 to "040904e4".
        EXPECT_EQ(translation->dword(0), 0x04b00407u);
        EXPECT_EQ(translation->dword(1), 0x04e40409u);
    }
}

}  // namespace
