// The resource loader on hand-made resource records: colour tables, row
// order, icon masks, language fallback and damaged data, which the program's
// own resources do not all show.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "locale.h"
#include "src/internal.h"
#include "testing.h"

namespace {

using Bytes = std::vector<BYTE>;

void put16(Bytes &out, unsigned value) {
    out.push_back(BYTE(value));
    out.push_back(BYTE(value >> 8));
}
void put32(Bytes &out, DWORD value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}
void putText(Bytes &out, const std::u16string &text) {
    for (char16_t c : text) put16(out, c);
    put16(out, 0);
}
void pad4(Bytes &out) {
    while (out.size() % 4) out.push_back(0);
}

// A resource file as the resource compiler writes it, with the empty record first.
class ResFile {
public:
    ResFile() { add(0, WORD(0), 0, Bytes{}); }
    void add(WORD type, WORD name, WORD language, const Bytes &data) { add(type, nullptr, name, language, data); }
    void add(WORD type, const char16_t *name, WORD language, const Bytes &data) { add(type, name, 0, language, data); }
    const Bytes &bytes() const { return bytes_; }
    // The file cut short: the last record claims more data than there is.
    Bytes truncated(size_t drop) const { return Bytes(bytes_.begin(), bytes_.end() - drop); }

private:
    void add(WORD type, const char16_t *textName, WORD name, WORD language, const Bytes &data) {
        Bytes header;
        put16(header, 0xffff);
        put16(header, type);
        if (textName) {
            putText(header, textName);
        } else {
            put16(header, 0xffff);
            put16(header, name);
        }
        pad4(header);
        put32(header, 0);  // data version
        put16(header, 0x1030);
        put16(header, language);
        put32(header, 0);
        put32(header, 0);
        put32(bytes_, data.size());
        put32(bytes_, header.size() + 8);
        bytes_.insert(bytes_.end(), header.begin(), header.end());
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        pad4(bytes_);
    }
    Bytes bytes_;
};

const WORD de = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);
const WORD en = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
const WORD deSwiss = MAKELANGID(LANG_GERMAN, 0x02);

// A BITMAPINFOHEADER with its colour table (0xRRGGBB entries).
Bytes dibHeader(int width, int height, int bitsPerPixel, const std::vector<DWORD> &colours) {
    Bytes out;
    put32(out, 40);
    put32(out, DWORD(width));
    put32(out, DWORD(height));
    put16(out, 1);
    put16(out, bitsPerPixel);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, colours.size());
    put32(out, 0);
    for (DWORD c : colours) put32(out, c);
    return out;
}
Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A string table block of sixteen counted strings.
Bytes stringBlock(const std::vector<std::u16string> &strings) {
    Bytes out;
    for (size_t i = 0; i < 16; ++i) {
        std::u16string s = i < strings.size() ? strings[i] : u"";
        put16(out, s.size());
        for (char16_t c : s) put16(out, c);
    }
    return out;
}

enum : WORD { picWhiteFirst = 9001, picTopDown, picColour, picDamaged, iconMasked = 9101 };

// Registered once for the whole test program, beside the program's own resources.
void registerFixture() {
    static bool done = [] {
        static ResFile file;
        // 8 x 2, one bit, white at index 0, so a set bit is black; bottom-up,
        // so the first row stored is the bottom one.
        file.add(2, picWhiteFirst, 0, dibHeader(8, 2, 1, {0xffffff, 0x000000}) + Bytes{0x0f, 0, 0, 0, 0xf0, 0, 0, 0});
        // The same rows top-down (negative height) with the usual table.
        file.add(2, picTopDown, 0, dibHeader(8, -2, 1, {0x000000, 0xffffff}) + Bytes{0x0f, 0, 0, 0, 0xf0, 0, 0, 0});
        // 2 x 1 in four bits: red and blue.
        file.add(2, picColour, 0, dibHeader(2, 1, 4, {0xff0000, 0x0000ff}) + Bytes{0x01, 0, 0, 0});
        // A header promising 64 x 64 pixels with no rows.
        file.add(2, picDamaged, 0, dibHeader(64, 64, 1, {0, 0xffffff}));

        // Icon images 1 and 2: 2 x 2 in four bits with the top-left pixel
        // masked out, and 4 x 4 in one bit, black above white.
        Bytes small = dibHeader(2, 4, 4, std::vector<DWORD>(16, 0x00ff00));
        small = small + Bytes{0x00, 0, 0, 0, 0x00, 0, 0, 0} + Bytes{0x00, 0, 0, 0, 0x80, 0, 0, 0};
        Bytes large = dibHeader(4, 8, 1, {0x000000, 0xffffff});
        for (int row = 0; row < 8; ++row) large = large + Bytes{BYTE(row < 2 ? 0xf0 : 0), 0, 0, 0};
        file.add(3, 9201, 0, small);
        file.add(3, 9202, 0, large);
        Bytes group;
        put16(group, 0);
        put16(group, 1);
        put16(group, 2);
        for (auto [size, bits, id] : {std::tuple{2, 4, 9201}, std::tuple{4, 1, 9202}}) {
            group.push_back(BYTE(size));
            group.push_back(BYTE(size));
            group.push_back(BYTE(1 << bits));
            group.push_back(0);
            put16(group, 1);
            put16(group, bits);
            put32(group, 0);
            put16(group, id);
        }
        file.add(14, iconMasked, 0, group);

        // String blocks: block 200 (ids 3184-3199) only in English, block 201 only in
        // Swiss German, block 202 in German and English.
        file.add(6, 200, en, stringBlock({u"only English"}));
        file.add(6, 201, deSwiss, stringBlock({u"nur Schweizerdeutsch"}));
        file.add(6, 202, en, stringBlock({u"English"}));
        file.add(6, 202, de, stringBlock({u"Deutsch"}));
        // Block 205 in English and Swiss German: German users get the nearer one.
        file.add(6, 205, en, stringBlock({u"English first"}));
        file.add(6, 205, deSwiss, stringBlock({u"Schweizerdeutsch"}));

        // A named menu that ends too soon: the pop-up's items never carry the end mark.
        Bytes menu;
        put32(menu, 0);
        put16(menu, MF_POPUP | MF_END);
        putText(menu, u"&Broken");
        put16(menu, 0);
        put16(menu, 1);
        putText(menu, u"Item");
        file.add(4, u"BROKEN", 0, menu);

        winapi::registerModuleResources(file.bytes().data(), file.bytes().size());

        // A damaged file: everything before its cut-off record still counts.
        static ResFile damaged;
        damaged.add(6, 203, 0, stringBlock({u"before the damage"}));
        damaged.add(6, 204, 0, stringBlock({u"cut off"}));
        static Bytes cut = damaged.truncated(8);
        winapi::registerModuleResources(cut.data(), cut.size());
        return true;
    }();
    (void)done;
}

class Loader : public ::testing::Test {
protected:
    void SetUp() override { registerFixture(); }
    HINSTANCE module() { return winapi::testing::instance(); }
    std::string string(UINT id) {
        char buffer[64];
        LoadStringA(module(), id, buffer, sizeof buffer);
        return buffer;
    }
};

TEST_F(Loader, OneBitPicturesKeepBlackAtIndexZeroAndTheirRowOrder) {
    for (WORD name : {picWhiteFirst, picTopDown}) {
        HBITMAP picture = LoadBitmapA(module(), MAKEINTRESOURCE(name));
        auto *bitmap = static_cast<winapi::BitmapObject *>(winapi::gdiObject(picture));
        ASSERT_TRUE(bitmap) << name;
        ASSERT_EQ(bitmap->image.format(), QImage::Format_Mono);
        EXPECT_EQ(bitmap->bitsPerPixel, 1);
        EXPECT_EQ(bitmap->image.color(0), qRgb(0, 0, 0));
        // Both store the same picture: the top row black then white, the
        // bottom row white then black.
        const QImage &image = bitmap->image;
        EXPECT_EQ(image.pixelIndex(0, 0), 0) << name;
        EXPECT_EQ(image.pixelIndex(7, 0), 1) << name;
        EXPECT_EQ(image.pixelIndex(0, 1), 1) << name;
        EXPECT_EQ(image.pixelIndex(7, 1), 0) << name;
        DeleteObject(picture);
    }
}

TEST_F(Loader, ColourPictureBecomesThirtyTwoBits) {
    HBITMAP picture = LoadBitmapA(module(), MAKEINTRESOURCE(picColour));
    auto *bitmap = static_cast<winapi::BitmapObject *>(winapi::gdiObject(picture));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(bitmap->image.pixel(1, 0), qRgb(0, 0, 255));
    BITMAP record;
    ASSERT_EQ(GetObjectA(picture, sizeof record, &record), int(sizeof record));
    EXPECT_EQ(record.bmBitsPixel, 32);
    EXPECT_EQ(record.bmWidthBytes, 8);
    DeleteObject(picture);
}

TEST_F(Loader, DamagedPictureGivesNull) { EXPECT_EQ(LoadBitmapA(module(), MAKEINTRESOURCE(picDamaged)), nullptr); }

TEST_F(Loader, IconMaskMakesPixelsTransparent) {
    winapi::IconObject *icon = winapi::iconObject(LoadIconA(module(), MAKEINTRESOURCE(iconMasked)));
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->images.size(), 2u);
    const QImage &large = icon->images[0], &small = icon->images[1];
    EXPECT_EQ(large.size(), QSize(4, 4));
    EXPECT_EQ(small.size(), QSize(2, 2));
    EXPECT_EQ(qAlpha(small.pixel(0, 0)), 0) << "masked";
    for (QPoint p : {QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) EXPECT_EQ(small.pixel(p), qRgb(0, 255, 0));
    // One bit: the two rows stored first (set, white) are the bottom ones.
    EXPECT_EQ(large.pixel(0, 3), qRgb(255, 255, 255));
    EXPECT_EQ(large.pixel(0, 0), qRgb(0, 0, 0));
}

TEST_F(Loader, FallsBackToTheLanguageTheResourceHas) {
    struct Case {
        const char *locale;
        UINT id;
        const char *text;
    };
    const Case cases[] = {
        {german, 199 * 16, "only English"},
        {english, 200 * 16, "nur Schweizerdeutsch"},
        {german, 200 * 16, "nur Schweizerdeutsch"},
        {german, 201 * 16, "Deutsch"},
        {english, 201 * 16, "English"},
        {"fr_FR", 201 * 16, "English"},
        {german, 204 * 16, "Schweizerdeutsch"},
        {english, 204 * 16, "English first"},
    };
    for (const Case &c : cases) {
        LocaleScope scope(c.locale);
        EXPECT_EQ(string(c.id), c.text) << c.locale << " " << c.id;
    }
}

TEST_F(Loader, DamagedDataIsNotFound) {
    EXPECT_FALSE(winapi::loadMenuTemplate("broken"));
    EXPECT_EQ(string(202 * 16), "before the damage");
    EXPECT_EQ(string(203 * 16), "") << "the record cut short is dropped";
}

}  // namespace
