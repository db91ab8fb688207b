// Device contexts and the GDI objects (pens, brushes, bitmaps) they select:
// their handles, the stock objects, and what a DC keeps between calls. What
// the drawing calls draw is in raster.cpp and stretch.cpp.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include "gdi.h"

namespace winapi {

namespace {

struct Objects {
    std::map<uintptr_t, std::unique_ptr<GdiObject>> objects;
    std::map<uintptr_t, std::unique_ptr<DeviceContext>> dcs;
    std::map<int, HGDIOBJ> stock;
    HGDIOBJ defaultBitmap = nullptr;  // the 1 x 1 picture a memory DC starts with
    uintptr_t next = 0x20000;
    int created = 0;  // pens, brushes and bitmaps made so far, for tests
};

Objects &objects() {
    static Objects instance;
    return instance;
}

uintptr_t newHandle() {
    Objects &o = objects();
    uintptr_t handle = o.next;
    o.next += 4;
    return handle;
}

bool isStock(HGDIOBJ handle) {
    Objects &o = objects();
    if (handle == o.defaultBitmap) return true;
    for (const auto &entry : o.stock)
        if (entry.second == handle) return true;
    return false;
}

HGDIOBJ stockObject(int which) {
    Objects &o = objects();
    auto it = o.stock.find(which);
    if (it != o.stock.end()) return it->second;
    GdiObject *object = nullptr;
    switch (which) {
    case WHITE_BRUSH:
        object = new BrushObject(RGB(255, 255, 255), false);
        break;
    case BLACK_BRUSH:
        object = new BrushObject(RGB(0, 0, 0), false);
        break;
    case NULL_BRUSH:
        object = new BrushObject(RGB(0, 0, 0), true);
        break;
    case WHITE_PEN:
        object = new PenObject(PS_SOLID, 1, RGB(255, 255, 255));
        break;
    case BLACK_PEN:
        object = new PenObject(PS_SOLID, 1, RGB(0, 0, 0));
        break;
    default:
        return nullptr;
    }
    HGDIOBJ handle = registerGdiObject(object);
    o.stock.emplace(which, handle);
    return handle;
}

HGDIOBJ defaultBitmap() {
    Objects &o = objects();
    if (!o.defaultBitmap) {
        QImage image(1, 1, QImage::Format_Mono);
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        image.setPixel(0, 0, 0);
        o.defaultBitmap = registerGdiObject(new BitmapObject(std::move(image), 1));
    }
    return o.defaultBitmap;
}

HDC newDC(std::unique_ptr<DeviceContext> dc) {
    dc->pen = stockObject(BLACK_PEN);
    dc->brush = stockObject(WHITE_BRUSH);
    uintptr_t handle = newHandle();
    objects().dcs.emplace(handle, std::move(dc));
    return reinterpret_cast<HDC>(handle);
}

}  // namespace

DeviceContext *findDC(HDC dc) {
    auto &dcs = objects().dcs;
    auto it = dcs.find(reinterpret_cast<uintptr_t>(dc));
    return it == dcs.end() ? nullptr : it->second.get();
}

const PenObject *penOf(DeviceContext &dc) {
    GdiObject *object = gdiObject(dc.pen);
    return object && object->type == OBJ_PEN ? static_cast<PenObject *>(object) : nullptr;
}

const BrushObject *brushOf(DeviceContext &dc) {
    GdiObject *object = gdiObject(dc.brush);
    return object && object->type == OBJ_BRUSH ? static_cast<BrushObject *>(object) : nullptr;
}

GdiObject *gdiObject(HGDIOBJ handle) {
    auto &table = objects().objects;
    auto it = table.find(reinterpret_cast<uintptr_t>(handle));
    return it == table.end() ? nullptr : it->second.get();
}

HGDIOBJ registerGdiObject(GdiObject *object) {
    uintptr_t handle = newHandle();
    objects().objects.emplace(handle, std::unique_ptr<GdiObject>(object));
    ++objects().created;
    return reinterpret_cast<HGDIOBJ>(handle);
}

GdiCounts gdiCounts() {
    const Objects &o = objects();
    return {o.created, int(o.objects.size()), int(o.dcs.size())};
}

HDC createWindowDC(HWND window, const QRegion &clip) {
    auto dc = std::make_unique<DeviceContext>();
    dc->window = window;
    dc->clipped = true;
    dc->clip = clip;
    return newDC(std::move(dc));
}

void releaseWindowDC(HDC handle) {
    DeviceContext *dc = findDC(handle);
    if (!dc || !dc->window) return;
    // An erase nothing drew over is made before the paint ends.
    if (Window *w = findWindow(dc->window)) settleErase(*w);
    objects().dcs.erase(reinterpret_cast<uintptr_t>(handle));
}

HWND windowOfDC(HDC handle) {
    DeviceContext *dc = findDC(handle);
    return dc ? dc->window : nullptr;
}

COLORREF systemColor(int index) {
    // The classic scheme: grey faces, a mid-grey application workspace.
    static const COLORREF colors[] = {
        RGB(192, 192, 192),  // COLOR_SCROLLBAR
        RGB(0, 128, 128),    // COLOR_BACKGROUND
        RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
        RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
        RGB(192, 192, 192),  // COLOR_MENU
        RGB(255, 255, 255),  // COLOR_WINDOW
        RGB(0, 0, 0),        // COLOR_WINDOWFRAME
        RGB(0, 0, 0),        // COLOR_MENUTEXT
        RGB(0, 0, 0),        // COLOR_WINDOWTEXT
        RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
        RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
        RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
        RGB(128, 128, 128),  // COLOR_APPWORKSPACE
        RGB(0, 0, 128),      // COLOR_HIGHLIGHT
        RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
        RGB(192, 192, 192),  // COLOR_BTNFACE
        RGB(128, 128, 128),  // COLOR_BTNSHADOW
        RGB(128, 128, 128),  // COLOR_GRAYTEXT
        RGB(0, 0, 0),        // COLOR_BTNTEXT
        RGB(192, 192, 192),  // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    };
    if (index < 0 || index >= int(std::size(colors))) return RGB(192, 192, 192);
    return colors[index];
}

}  // namespace winapi

using namespace winapi;

/* A pen of the style, width (0 draws 1 pixel wide) and colour. Dashed styles
 * are drawn solid; PS_NULL draws nothing. */
HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
    if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL) return nullptr;
    return static_cast<HPEN>(registerGdiObject(new PenObject(style, std::max(width, 0), color)));
}

/* Selects a pen, brush or (into a memory DC, when no other DC holds it) a
 * bitmap and returns the one it replaces; NULL on failure. */
HGDIOBJ WINAPI SelectObject(HDC handle, HGDIOBJ object) {
    DeviceContext *dc = findDC(handle);
    GdiObject *gdi = gdiObject(object);
    if (!dc || !gdi) return nullptr;
    HGDIOBJ previous = nullptr;
    switch (gdi->type) {
    case OBJ_PEN:
        previous = dc->pen;
        dc->pen = object;
        break;
    case OBJ_BRUSH:
        previous = dc->brush;
        dc->brush = object;
        break;
    case OBJ_BITMAP:
        if (!dc->memory) return nullptr;
        if (object != defaultBitmap())
            for (const auto &entry : objects().dcs)
                if (entry.second.get() != dc && entry.second->bitmap == object) return nullptr;
        previous = dc->bitmap;
        dc->bitmap = object;
        break;
    default:
        return nullptr;
    }
    return previous;
}

/* Frees a pen, brush or bitmap; FALSE while a DC has it selected or when it
 * is no object. Stock objects stay. */
BOOL WINAPI DeleteObject(HGDIOBJ object) {
    if (!gdiObject(object)) return FALSE;
    if (isStock(object)) return TRUE;
    for (const auto &entry : objects().dcs) {
        const DeviceContext &dc = *entry.second;
        if (dc.pen == object || dc.brush == object || dc.bitmap == object) return FALSE;
    }
    objects().objects.erase(reinterpret_cast<uintptr_t>(object));
    return TRUE;
}

/* The shared white, black and hollow brushes and the white and black pens. */
HGDIOBJ WINAPI GetStockObject(int which) { return stockObject(which); }

/* Moves the current position; the previous one goes to previous when given. */
BOOL WINAPI MoveToEx(HDC handle, int x, int y, LPPOINT previous) {
    DeviceContext *dc = findDC(handle);
    if (!dc) return FALSE;
    if (previous) *previous = dc->position;
    dc->position = POINT{x, y};
    return TRUE;
}
/* A memory DC holding a 1 x 1 monochrome bitmap until another is selected. */
HDC WINAPI CreateCompatibleDC(HDC) {
    auto dc = std::make_unique<DeviceContext>();
    dc->memory = true;
    dc->bitmap = defaultBitmap();
    return newDC(std::move(dc));
}

/* Frees a memory DC; what it had selected stays. A paint's DC ends with EndPaint. */
BOOL WINAPI DeleteDC(HDC handle) {
    DeviceContext *dc = findDC(handle);
    if (!dc || !dc->memory) return FALSE;
    objects().dcs.erase(reinterpret_cast<uintptr_t>(handle));
    return TRUE;
}

/* A 32-bit top-down DIB section: its pixels live at *bits, 0x00RRGGBB each,
 * shared with the bitmap that drawing changes. */
HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section, DWORD) {
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section) return nullptr;
    const BITMAPINFOHEADER &header = info->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biBitCount != 32 || header.biCompression != BI_RGB ||
        header.biWidth <= 0 || header.biHeight >= 0 || header.biPlanes != 1)
        return nullptr;
    const int width = header.biWidth, height = -header.biHeight;
    const size_t size = size_t(width) * size_t(height) * 4;
    if (size / 4 / size_t(width) != size_t(height)) return nullptr;
    auto *data = static_cast<uchar *>(std::calloc(size, 1));
    if (!data) return nullptr;
    // The image frees the pixels when the last copy of it goes.
    QImage image(data, width, height, qsizetype(width) * 4, QImage::Format_RGB32, std::free, data);
    if (bits) *bits = data;
    return static_cast<HBITMAP>(registerGdiObject(new BitmapObject(std::move(image), 32)));
}

/* Drawing here is never batched. */
BOOL WINAPI GdiFlush() { return TRUE; }

/* MM_TEXT: one logical unit is one pixel (at a screen's density, what GDI
 * scaling makes of it), y grows downward. */
int WINAPI GetMapMode(HDC dc) { return findDC(dc) ? findDC(dc)->mapMode : 0; }

/* Returns the previous mode; only MM_TEXT is supported (0 for any other). */
int WINAPI SetMapMode(HDC handle, int mode) {
    DeviceContext *dc = findDC(handle);
    if (!dc || mode != MM_TEXT) return 0;
    int previous = dc->mapMode;
    dc->mapMode = mode;
    return previous;
}
