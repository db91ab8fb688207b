// Resources: the module's compiled resource file (the resource compiler's
// binary .res format, embedded in the program), lookup by type, name and
// language, and on top of it strings, menu and dialog templates, bitmaps,
// icons and the standard cursor.
#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "internal.h"

namespace winapi {

namespace {

// Resource types, as the resource compiler numbers them.
enum : WORD {
    typeBitmap = 2,
    typeIcon = 3,
    typeMenu = 4,
    typeDialog = 5,
    typeString = 6,
    typeGroupIcon = 14,
};

// Reads little-endian fields out of a byte range; any read past its end
// marks the reader failed and yields zeros, so parsers check once at the end.
class Reader {
public:
    Reader(const BYTE *data, size_t size) : begin_(data), size_(size) {}

    bool ok() const { return ok_; }
    size_t offset() const { return pos_; }
    size_t remaining() const { return ok_ ? size_ - pos_ : 0; }
    const BYTE *here() const { return begin_ + pos_; }

    bool skip(size_t count) {
        if (!ok_ || count > size_ - pos_) return ok_ = false;
        pos_ += count;
        return true;
    }
    void seek(size_t offset) {
        if (offset > size_) ok_ = false;
        else pos_ = offset;
    }
    // Resource records and dialog items start on four-byte boundaries.
    void alignTo4() { skip(std::min((4 - pos_ % 4) % 4, remaining())); }

    BYTE byte() { return skip(1) ? begin_[pos_ - 1] : 0; }
    WORD word() {
        if (!skip(2)) return 0;
        return WORD(begin_[pos_ - 2] | begin_[pos_ - 1] << 8);
    }
    DWORD dword() {
        DWORD low = word();
        return low | DWORD(word()) << 16;
    }
    short signedWord() { return static_cast<short>(word()); }

    // A zero-terminated UTF-16 string, as UTF-8.
    std::string utf16String() {
        std::u16string text;
        for (WORD c = word(); ok_ && c != 0; c = word()) text.push_back(char16_t(c));
        return QString::fromUtf16(text.data(), qsizetype(text.size())).toStdString();
    }
    // A number (0xFFFF and the number) or a string, as in resource headers
    // and dialog templates. An empty string reads as an empty text.
    ResourceName nameOrNumber() {
        ResourceName name;
        if (remaining() >= 2 && begin_[pos_] == 0xff && begin_[pos_ + 1] == 0xff) {
            word();
            name.number = word();
        } else {
            name.isNumber = false;
            name.text = utf16String();
        }
        return name;
    }

private:
    const BYTE *begin_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

std::string upperCase(const std::string &text) { return QString::fromStdString(text).toUpper().toStdString(); }

bool sameName(const ResourceName &a, const ResourceName &b) {
    if (a.isNumber != b.isNumber) return false;
    return a.isNumber ? a.number == b.number : a.text == b.text;
}

struct Resource {
    ResourceName type;
    ResourceName name;
    ResourceData data;
};

// Every resource of the module, in file order.
std::vector<Resource> &moduleResources() {
    static std::vector<Resource> resources;
    return resources;
}

std::optional<ResourceData> findTyped(WORD type, LPCSTR name) {
    return findResource(ResourceName{true, type, {}}, ResourceName::from(name));
}

// A numbered resource in a given language first (an icon's images follow
// their group), else in the language it has.
std::optional<ResourceData> findNumbered(WORD type, WORD number, WORD language) {
    const Resource *fallback = nullptr;
    for (const Resource &r : moduleResources()) {
        if (!r.type.isNumber || r.type.number != type || !r.name.isNumber || r.name.number != number) continue;
        if (r.data.language == language) return r.data;
        if (!fallback) fallback = &r;
    }
    if (fallback) return fallback->data;
    return std::nullopt;
}

// ---- Strings -----------------------------------------------------------------

// The string with the id as UTF-16, empty when there is none. Strings are
// filed in blocks of sixteen counted strings; block n holds ids 16(n-1) to 16n-1.
std::u16string findString(UINT id) {
    if (id > 0xffff) return {};
    auto block = findResource(ResourceName{true, typeString, {}}, ResourceName{true, WORD(id / 16 + 1), {}});
    if (!block) return {};
    Reader reader(block->data, block->size);
    for (UINT i = 0; i < id % 16; ++i) reader.skip(size_t(reader.word()) * 2);
    std::u16string text;
    for (WORD length = reader.word(); reader.ok() && length > 0; --length) text.push_back(char16_t(reader.word()));
    return reader.ok() ? text : std::u16string{};
}

// ---- Bitmaps -------------------------------------------------------------------

struct Dib {
    int width = 0;
    int height = 0;  // positive: bottom-up rows
    int bitsPerPixel = 0;
    std::vector<QRgb> colours;
    const BYTE *bits = nullptr;
    size_t rowBytes = 0;
};

// Reads a BITMAPINFOHEADER, its colour table and the rows that follow;
// `rows` is the number of pixel rows present (icons store two images' worth).
std::optional<Dib> readDib(const BYTE *data, size_t size, int rows = -1) {
    Reader reader(data, size);
    DWORD headerSize = reader.dword();
    Dib dib;
    dib.width = LONG(reader.dword());
    dib.height = LONG(reader.dword());
    WORD planes = reader.word();
    dib.bitsPerPixel = reader.word();
    DWORD compression = reader.dword();
    reader.skip(12);  // image size, resolution
    DWORD coloursUsed = reader.dword();
    if (!reader.ok() || headerSize < 40 || planes != 1 || compression != 0) return std::nullopt;
    if (dib.width <= 0 || dib.width > 0x4000 || dib.height == 0 || std::abs(dib.height) > 0x8000) return std::nullopt;
    switch (dib.bitsPerPixel) {
    case 1: case 4: case 8: case 24: case 32: break;
    default: return std::nullopt;
    }
    reader.seek(headerSize);
    if (dib.bitsPerPixel <= 8) {
        DWORD count = coloursUsed ? coloursUsed : 1u << dib.bitsPerPixel;
        if (count > 1u << dib.bitsPerPixel) return std::nullopt;
        for (DWORD i = 0; i < count; ++i) {
            BYTE b = reader.byte(), g = reader.byte(), r = reader.byte();
            reader.byte();
            dib.colours.push_back(qRgb(r, g, b));
        }
        dib.colours.resize(size_t(1) << dib.bitsPerPixel, qRgb(0, 0, 0));
    }
    dib.rowBytes = (size_t(dib.width) * dib.bitsPerPixel + 31) / 32 * 4;
    size_t rowCount = rows >= 0 ? size_t(rows) : size_t(std::abs(dib.height));
    if (!reader.ok() || reader.remaining() < dib.rowBytes * rowCount) return std::nullopt;
    dib.bits = reader.here();
    return dib;
}

// Pixel x of row y (row 0 on top) of an image `height` rows high.
unsigned dibIndex(const Dib &dib, const BYTE *bits, int height, int x, int y) {
    const BYTE *row = bits + dib.rowBytes * size_t(dib.height < 0 ? y : height - 1 - y);
    switch (dib.bitsPerPixel) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xf;
    case 8: return row[x];
    default: return 0;
    }
}

QRgb dibColour(const Dib &dib, const BYTE *bits, int height, int x, int y) {
    if (dib.bitsPerPixel <= 8) return dib.colours[dibIndex(dib, bits, height, x, y)];
    const BYTE *row = bits + dib.rowBytes * size_t(dib.height < 0 ? y : height - 1 - y);
    const BYTE *p = row + size_t(x) * (dib.bitsPerPixel / 8);
    return qRgba(p[2], p[1], p[0], dib.bitsPerPixel == 32 ? p[3] : 255);
}

// A bitmap resource as the BitmapObject LoadBitmapA hands out: a black and
// white picture stays one bit deep with index 0 black, anything else becomes RGB32.
std::unique_ptr<BitmapObject> decodeBitmap(const ResourceData &resource) {
    auto dib = readDib(resource.data, resource.size);
    if (!dib) return nullptr;
    const int height = std::abs(dib->height);
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    if (dib->bitsPerPixel == 1) {
        QRgb c0 = dib->colours[0] | 0xff000000u, c1 = dib->colours[1] | 0xff000000u;
        bool blackWhite = (c0 == black && c1 == white) || (c0 == white && c1 == black);
        if (blackWhite) {
            const bool invert = c0 == white;
            QImage image(dib->width, height, QImage::Format_Mono);
            image.setColorTable({black, white});
            for (int y = 0; y < height; ++y) {
                const BYTE *row = dib->bits + dib->rowBytes * size_t(dib->height < 0 ? y : height - 1 - y);
                uchar *line = image.scanLine(y);
                for (int i = 0; i < image.bytesPerLine(); ++i) line[i] = invert ? BYTE(~row[i]) : row[i];
            }
            return std::make_unique<BitmapObject>(std::move(image), 1);
        }
    }
    QImage image(dib->width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < dib->width; ++x)
            image.setPixel(x, y, dibColour(*dib, dib->bits, height, x, y) | 0xff000000u);
    return std::make_unique<BitmapObject>(std::move(image), 32);
}

// ---- Icons -------------------------------------------------------------------------

// One image of an icon: a PNG, or a DIB of twice the height holding the
// colour (XOR) rows followed by the 1-bit transparency (AND) mask.
std::optional<QImage> decodeIconImage(const ResourceData &resource) {
    static const BYTE png[] = {0x89, 'P', 'N', 'G'};
    if (resource.size >= 4 && std::memcmp(resource.data, png, 4) == 0) {
        QImage image = QImage::fromData(resource.data, int(resource.size), "PNG");
        if (image.isNull()) return std::nullopt;
        return image.convertToFormat(QImage::Format_ARGB32);
    }
    auto probe = readDib(resource.data, resource.size, 0);
    if (!probe || probe->height <= 0 || probe->height % 2) return std::nullopt;
    const int height = probe->height / 2;
    const size_t maskRowBytes = (size_t(probe->width) + 31) / 32 * 4;
    auto dib = readDib(resource.data, resource.size, height);
    if (!dib) return std::nullopt;
    const BYTE *mask = dib->bits + dib->rowBytes * height;
    const bool withMask = size_t(resource.data + resource.size - mask) >= maskRowBytes * height;
    // A 32-bit image whose alpha is all zero carries its transparency in the mask only.
    bool alpha = false;
    if (dib->bitsPerPixel == 32) {
        for (int y = 0; y < height && !alpha; ++y)
            for (int x = 0; x < dib->width && !alpha; ++x)
                alpha = qAlpha(dibColour(*dib, dib->bits, height, x, y)) != 0;
    }
    QImage image(dib->width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const BYTE *maskRow = mask + maskRowBytes * size_t(height - 1 - y);
        for (int x = 0; x < dib->width; ++x) {
            QRgb c = dibColour(*dib, dib->bits, height, x, y);
            if (!alpha) c |= 0xff000000u;
            if (withMask && !alpha && ((maskRow[x / 8] >> (7 - x % 8)) & 1)) c = qRgba(0, 0, 0, 0);
            image.setPixel(x, y, c);
        }
    }
    return image;
}

// Icons are shared, as LoadIconA's are: one object per resource, alive for the whole run.
struct IconTable {
    std::map<const BYTE *, std::unique_ptr<IconObject>> byResource;
    IconObject arrow;
};
IconTable &icons() {
    static IconTable *table = [] {
        auto *t = new IconTable;
        t->arrow.isCursor = true;
        return t;
    }();
    return *table;
}

IconObject *loadIconGroup(const ResourceData &group) {
    IconTable &table = icons();
    auto known = table.byResource.find(group.data);
    if (known != table.byResource.end()) return known->second.get();

    Reader reader(group.data, group.size);
    reader.word();
    WORD kind = reader.word();
    WORD count = reader.word();
    if (!reader.ok() || kind != 1) return nullptr;
    struct Entry {
        QImage image;
        int bitsPerPixel;
    };
    std::vector<Entry> entries;
    for (WORD i = 0; i < count; ++i) {
        reader.skip(6);  // width, height, colours, reserved, planes
        WORD bitsPerPixel = reader.word();
        reader.dword();  // bytes in the image
        WORD id = reader.word();
        if (!reader.ok()) return nullptr;
        auto data = findNumbered(typeIcon, id, group.language);
        if (!data) continue;
        if (auto image = decodeIconImage(*data)) entries.push_back({*image, bitsPerPixel});
    }
    if (entries.empty()) return nullptr;
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        qint64 areaA = qint64(a.image.width()) * a.image.height(), areaB = qint64(b.image.width()) * b.image.height();
        return areaA != areaB ? areaA > areaB : a.bitsPerPixel > b.bitsPerPixel;
    });
    auto icon = std::make_unique<IconObject>();
    for (Entry &e : entries) icon->images.push_back(std::move(e.image));
    IconObject *result = icon.get();
    table.byResource.emplace(group.data, std::move(icon));
    return result;
}

// ---- Templates ---------------------------------------------------------------------

bool readMenuItems(Reader &reader, std::vector<MenuItem> &items, int depth) {
    if (depth > 16) return false;
    for (;;) {
        MenuItem item;
        WORD flags = reader.word();
        if (!(flags & MF_POPUP)) item.id = reader.word();
        item.text = reader.utf16String();
        if (!reader.ok()) return false;
        item.flags = flags & ~MF_END;
        if (item.isPopup()) {
            if (!readMenuItems(reader, item.items, depth + 1)) return false;
        } else if (item.id == 0 && item.text.empty()) {
            item.flags |= MF_SEPARATOR;
        }
        items.push_back(std::move(item));
        if (flags & MF_END) return true;
    }
}

// The predefined control classes named by their number, as the dialog manager knows them.
ResourceName controlClass(ResourceName name) {
    static const char *const classes[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
    if (name.isNumber) return name;
    std::string upper = upperCase(name.text);
    for (WORD i = 0; i < 6; ++i)
        if (upper == classes[i]) return ResourceName{true, WORD(0x80 + i), {}};
    return name;
}

std::optional<DialogTemplate> readDialog(Reader &reader) {
    DialogTemplate dialog;
    const bool extended = reader.remaining() >= 4 && reader.here()[0] == 1 && reader.here()[1] == 0 &&
                          reader.here()[2] == 0xff && reader.here()[3] == 0xff;
    if (extended) {
        reader.skip(8);  // version, signature, help id
        dialog.exStyle = reader.dword();
        dialog.style = reader.dword();
    } else {
        dialog.style = reader.dword();
        dialog.exStyle = reader.dword();
    }
    WORD count = reader.word();
    dialog.x = reader.signedWord();
    dialog.y = reader.signedWord();
    dialog.cx = reader.signedWord();
    dialog.cy = reader.signedWord();
    dialog.menu = reader.nameOrNumber();
    dialog.windowClass = reader.nameOrNumber();
    dialog.caption = reader.utf16String();
    if (dialog.style & DS_SETFONT) {
        dialog.pointSize = reader.word();
        if (extended) reader.skip(4);  // weight, italic, character set
        dialog.font = reader.utf16String();
    }
    for (WORD i = 0; i < count && reader.ok(); ++i) {
        reader.alignTo4();
        DialogControl control;
        if (extended) {
            reader.dword();  // help id
            control.exStyle = reader.dword();
            control.style = reader.dword();
        } else {
            control.style = reader.dword();
            control.exStyle = reader.dword();
        }
        control.x = reader.signedWord();
        control.y = reader.signedWord();
        control.cx = reader.signedWord();
        control.cy = reader.signedWord();
        control.id = extended ? WORD(reader.dword()) : reader.word();
        control.windowClass = controlClass(reader.nameOrNumber());
        control.text = reader.nameOrNumber();
        reader.skip(reader.word());  // creation data
        dialog.controls.push_back(std::move(control));
    }
    if (!reader.ok()) return std::nullopt;
    return dialog;
}

}  // namespace

ResourceName ResourceName::from(LPCSTR name) {
    ResourceName result;
    if (IS_INTRESOURCE(name)) {
        result.number = LOWORD(reinterpret_cast<ULONG_PTR>(name));
        return result;
    }
    // "#123" names the resource numbered 123.
    if (name[0] == '#' && name[1] != '\0' && std::strspn(name + 1, "0123456789") == std::strlen(name + 1)) {
        unsigned long number = std::strtoul(name + 1, nullptr, 10);
        if (number <= 0xffff) {
            result.number = WORD(number);
            return result;
        }
    }
    result.isNumber = false;
    result.text = upperCase(name);
    return result;
}

void registerModuleResources(const unsigned char *data, size_t size) {
    std::vector<Resource> &resources = moduleResources();
    Reader reader(data, size);
    while (reader.remaining() >= 32) {
        const size_t start = reader.offset();
        DWORD dataSize = reader.dword();
        DWORD headerSize = reader.dword();
        Resource r;
        r.type = reader.nameOrNumber();
        r.name = reader.nameOrNumber();
        reader.alignTo4();
        reader.dword();  // data version
        reader.word();   // memory flags
        r.data.language = reader.word();
        if (!reader.ok() || headerSize < 32 || headerSize > size - start || dataSize > size - start - headerSize) break;
        if (!r.type.isNumber) r.type.text = upperCase(r.type.text);
        if (!r.name.isNumber) r.name.text = upperCase(r.name.text);
        r.data.data = data + start + headerSize;
        r.data.size = dataSize;
        // The file opens with an empty record that names no resource.
        if (!(r.type.isNumber && r.type.number == 0)) resources.push_back(std::move(r));
        reader.seek(start + headerSize + dataSize);
        reader.alignTo4();
    }
}

WORD userLanguage() {
    // The first of these that is set decides, as for the C library's messages.
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(variable);
        if (!value || !*value) continue;
        if (value[0] == 'd' && value[1] == 'e') return MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);
        break;
    }
    return MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

std::optional<ResourceData> findResource(const ResourceName &type, const ResourceName &name) {
    const WORD language = userLanguage();
    const Resource *samePrimary = nullptr;
    const Resource *neutral = nullptr;
    const Resource *any = nullptr;
    for (const Resource &r : moduleResources()) {
        if (!sameName(r.type, type) || !sameName(r.name, name)) continue;
        if (r.data.language == language) return r.data;
        if (!samePrimary && (r.data.language & 0x3ff) == (language & 0x3ff)) samePrimary = &r;
        if (!neutral && (r.data.language & 0x3ff) == LANG_NEUTRAL) neutral = &r;
        if (!any) any = &r;
    }
    for (const Resource *r : {samePrimary, neutral, any})
        if (r) return r->data;
    return std::nullopt;
}

std::optional<std::vector<MenuItem>> loadMenuTemplate(LPCSTR name) {
    auto resource = findTyped(typeMenu, name);
    if (!resource) return std::nullopt;
    Reader reader(resource->data, resource->size);
    WORD version = reader.word();
    WORD headerSize = reader.word();
    if (!reader.ok() || version != 0) return std::nullopt;  // only the standard template
    reader.skip(headerSize);
    std::vector<MenuItem> items;
    if (!readMenuItems(reader, items, 0)) return std::nullopt;
    return items;
}

std::optional<DialogTemplate> loadDialogTemplate(LPCSTR name) {
    auto resource = findTyped(typeDialog, name);
    if (!resource) return std::nullopt;
    Reader reader(resource->data, resource->size);
    return readDialog(reader);
}

QIcon IconObject::icon() const {
    QIcon result;
    for (const QImage &image : images) result.addPixmap(QPixmap::fromImage(image));
    return result;
}

IconObject *iconObject(HICON handle) {
    if (!handle) return nullptr;
    IconTable &table = icons();
    auto *object = reinterpret_cast<IconObject *>(handle);
    if (object == &table.arrow) return object;
    for (const auto &entry : table.byResource)
        if (entry.second.get() == object) return object;
    return nullptr;
}

}  // namespace winapi

using namespace winapi;

/* Copies the string in the user's language as UTF-8, cut to size - 1 bytes at
 * a character boundary and zero-terminated; the bytes copied, 0 when missing. */
int WINAPI LoadStringA(HINSTANCE, UINT id, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    std::u16string text = findString(id);
    QByteArray utf8 = QString::fromUtf16(text.data(), qsizetype(text.size())).toUtf8();
    size_t length = std::min(size_t(utf8.size()), size_t(size) - 1);
    // Never end inside a character: step back over continuation bytes.
    if (length < size_t(utf8.size()))
        while (length > 0 && (BYTE(utf8[qsizetype(length)]) & 0xc0) == 0x80) --length;
    std::memcpy(buffer, utf8.constData(), length);
    buffer[length] = '\0';
    return int(length);
}

/* A new bitmap from the bitmap resource (one bit deep for a black and white
 * picture); NULL when there is none. DeleteObject frees it. */
HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    if (!instance || !name) return nullptr;
    auto resource = findTyped(typeBitmap, name);
    if (!resource) return nullptr;
    auto bitmap = decodeBitmap(*resource);
    if (!bitmap) return nullptr;
    return static_cast<HBITMAP>(registerGdiObject(bitmap.release()));
}

/* The icon group's images, shared for the whole run; NULL when there is none
 * (the system's own icons, a NULL instance, are not provided). */
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (!instance || !name) return nullptr;
    auto group = findTyped(typeGroupIcon, name);
    if (!group) return nullptr;
    return reinterpret_cast<HICON>(loadIconGroup(*group));
}

/* The system's arrow for (NULL, IDC_ARROW); NULL for any other cursor. */
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (instance || name != IDC_ARROW) return nullptr;
    return reinterpret_cast<HCURSOR>(&icons().arrow);
}

/* For a bitmap fills a BITMAP record (width, height, row bytes, planes, depth)
 * and returns its size; 0 when the buffer is too small or the object is not a bitmap.
 * With a NULL buffer returns the size the record needs. */
int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer) {
    GdiObject *gdi = gdiObject(object);
    if (!gdi || gdi->type != OBJ_BITMAP) return 0;
    if (!buffer) return int(sizeof(BITMAP));
    if (size < int(sizeof(BITMAP))) return 0;
    const auto *bitmap = static_cast<const BitmapObject *>(gdi);
    BITMAP record{};
    record.bmType = 0;
    record.bmWidth = bitmap->image.width();
    record.bmHeight = bitmap->image.height();
    record.bmWidthBytes = (bitmap->image.width() * bitmap->bitsPerPixel + 15) / 16 * 2;
    record.bmPlanes = 1;
    record.bmBitsPixel = WORD(bitmap->bitsPerPixel);
    record.bmBits = nullptr;
    std::memcpy(buffer, &record, sizeof record);
    return int(sizeof record);
}
