// Device contexts, pens, brushes, bitmaps, and the drawing calls, with the
// pixel rules of the Windows graphics device interface: rectangles exclude
// their right and bottom edge, thin lines their end point; wide pens end and
// join in discs traced by the midpoint circle; StretchBlt steps with a
// midpoint error term, and a 1-bit picture stretched smaller keeps its black
// lines.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "windowing.h"

namespace winapi {

namespace {

struct DeviceContext {
    HWND window = nullptr;  // a paint DC: draws into this window's retained image
    bool memory = false;    // a memory DC: draws into its selected bitmap
    bool clipped = false;
    QRegion clip;
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ bitmap = nullptr;
    POINT position{0, 0};
    int mapMode = MM_TEXT;
};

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

DeviceContext *findDC(HDC dc) {
    auto &dcs = objects().dcs;
    auto it = dcs.find(reinterpret_cast<uintptr_t>(dc));
    return it == dcs.end() ? nullptr : it->second.get();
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

QRgb rgbOf(COLORREF color) { return qRgb(GetRValue(color), GetGValue(color), GetBValue(color)); }

// Where a DC draws: a window's retained image or a memory DC's bitmap.
class Surface {
public:
    explicit Surface(HDC handle) {
        dc_ = findDC(handle);
        if (!dc_) return;
        if (dc_->window) {
            if (Window *w = findWindow(dc_->window)) image_ = &w->image;
        } else if (GdiObject *object = gdiObject(dc_->bitmap); object && object->type == OBJ_BITMAP) {
            image_ = &static_cast<BitmapObject *>(object)->image;
        }
        if (image_ && image_->format() != QImage::Format_RGB32 && image_->format() != QImage::Format_Mono &&
            image_->format() != QImage::Format_ARGB32)
            *image_ = image_->convertToFormat(QImage::Format_RGB32);
    }
    bool valid() const { return image_ != nullptr; }
    DeviceContext &dc() { return *dc_; }
    const QImage &image() const { return *image_; }

    // The areas drawing may touch: the clip region within the image.
    std::vector<QRect> clipRects() const {
        const QRect bounds = image_->rect();
        std::vector<QRect> rects;
        if (!dc_->clipped) {
            rects.push_back(bounds);
            return rects;
        }
        for (const QRect &r : dc_->clip)
            if (QRect part = r & bounds; !part.isEmpty()) rects.push_back(part);
        return rects;
    }

    bool drawable(int x, int y) const {
        if (!image_->rect().contains(x, y)) return false;
        return !dc_->clipped || dc_->clip.contains(QPoint(x, y));
    }

    void fill(const QRect &area, QRgb color) {
        if (area.isEmpty()) return;
        const bool mono = image_->format() == QImage::Format_Mono;
        for (const QRect &clip : clipRects()) {
            const QRect part = area & clip;
            if (part.isEmpty()) continue;
            for (int y = part.top(); y <= part.bottom(); ++y) {
                if (mono) {
                    for (int x = part.left(); x <= part.right(); ++x) set(x, y, color);
                } else {
                    QRgb *line = reinterpret_cast<QRgb *>(image_->scanLine(y));
                    std::fill(line + part.left(), line + part.right() + 1, color | 0xff000000u);
                }
            }
        }
    }

    // Pixels left to right of one row, clipped.
    void fillRow(int y, int left, int right, QRgb color) { fill(QRect(QPoint(left, y), QPoint(right, y)), color); }

    void plot(int x, int y, QRgb color) {
        if (drawable(x, y)) set(x, y, color);
    }

    // Raw write, no clipping.
    void set(int x, int y, QRgb color) {
        if (image_->format() == QImage::Format_Mono) {
            image_->setPixel(x, y, monoIndex(color));
        } else {
            reinterpret_cast<QRgb *>(image_->scanLine(y))[x] = color | 0xff000000u;
        }
    }

private:
    int monoIndex(QRgb color) const {
        // The index of the table entry nearest in brightness.
        const QVector<QRgb> table = image_->colorTable();
        if (table.size() < 2) return qGray(color) >= 128 ? 1 : 0;
        return std::abs(qGray(table[1]) - qGray(color)) < std::abs(qGray(table[0]) - qGray(color)) ? 1 : 0;
    }

    DeviceContext *dc_ = nullptr;
    QImage *image_ = nullptr;
};

const PenObject *penOf(DeviceContext &dc) {
    GdiObject *object = gdiObject(dc.pen);
    return object && object->type == OBJ_PEN ? static_cast<PenObject *>(object) : nullptr;
}

const BrushObject *brushOf(DeviceContext &dc) {
    GdiObject *object = gdiObject(dc.brush);
    return object && object->type == OBJ_BRUSH ? static_cast<BrushObject *>(object) : nullptr;
}

// Integer division rounding up, for either sign.
long long divideUp(long long numerator, long long denominator) {
    const long long quotient = numerator / denominator;
    return quotient * denominator < numerator ? quotient + 1 : quotient;
}

// A line one pixel wide from (x0, y0) to (x1, y1), the end point left out:
// one pixel per step along the longer axis, on the other axis the ideal
// line rounded to the nearest pixel, a tie to the smaller coordinate.
void thinLine(Surface &surface, int x0, int y0, int x1, int y1, QRgb color) {
    const int dx = x1 - x0, dy = y1 - y0;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const long long steps = std::max(std::abs(dx), std::abs(dy));
    const int majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const long long minorDelta = xMajor ? dy : dx;
    for (long long i = 0; i < steps; ++i) {
        // ceil(i * minorDelta / steps - 1/2)
        const int minor = int(divideUp(2 * i * minorDelta - steps, 2 * steps));
        const int major = int(i) * majorStep;
        if (xMajor)
            surface.plot(x0 + major, y0 + minor, color);
        else
            surface.plot(x0 + minor, y0 + major, color);
    }
}

// The round end of a wide pen: a disc in the box of width x width pixels
// from (x - width / 2, y - width / 2), traced with the midpoint circle
// through the pixel centres at (width - 1) / 2 from its middle. In doubled
// coordinates about the middle, where pixel centres are even for an odd
// width and odd for an even one, extents[Y / 2] is the largest |X| of the
// row at |Y|: the pixels of a row are those with |X| <= extents.
std::vector<int> discExtents(int width) {
    const int radius = width - 1;
    std::vector<int> extents(size_t(radius / 2 + 1), -1);
    auto mark = [&extents](int x, int y) {
        int &extent = extents[size_t(y / 2)];
        extent = std::max(extent, x);
    };
    int x = width % 2 ? 0 : 1, y = radius;
    mark(x, y);
    mark(y, x);
    while (x < y) {
        // The midpoint between the rows y and y - 2 decides, on the circle
        // itself going to the inner row.
        const int decision = (x + 2) * (x + 2) + (y - 1) * (y - 1) - radius * radius;
        x += 2;
        if (decision >= 0) y -= 2;
        mark(x, y);
        mark(y, x);
    }
    return extents;
}

void disc(Surface &surface, const std::vector<int> &extents, int x, int y, int width, QRgb color) {
    const int left = x - width / 2, top = y - width / 2;
    for (int row = 0; row < width; ++row) {
        const int extent = extents[size_t(std::abs(width - 1 - 2 * row) / 2)];
        // Columns whose doubled offset |2 column - (width - 1)| <= extent.
        const int first = (width - 1 - extent + 1) / 2, last = (width - 1 + extent) / 2;
        if (first <= last) surface.fillRow(top + row, left + first, left + last, color);
    }
}

// The band of a slanted wide line, filled as a polygon: the parallelogram
// between the segment moved out by half the width to either side, its
// corners on whole coordinates. Towards growing x each coordinate of that
// move is its whole part plus one, away from zero; towards falling x it is
// rounded to the nearest whole value, a half away from zero. A pixel is
// inside when its top-left corner lies within the polygon or on a left or
// top edge of it.
void slantedBand(Surface &surface, int x0, int y0, int x1, int y1, int width, QRgb color) {
    const long long dx = (long long)x1 - x0, dy = (long long)y1 - y0;
    const double scale = width / (2.0 * std::hypot(double(dx), double(dy)));
    // Half the width across the line, towards growing x.
    const double acrossX = double(std::abs(dy)) * scale, acrossY = double(dy > 0 ? -dx : dx) * scale;
    auto outward = [](double v) {
        const long long whole = (long long)std::floor(std::abs(v)) + 1;
        return v < 0 ? -whole : whole;
    };
    auto nearest = [](double v) {
        const long long whole = (long long)std::floor(std::abs(v) + 0.5);
        return v < 0 ? -whole : whole;
    };
    struct Corner {
        long long x, y;
    };
    const long long rightX = outward(acrossX), rightY = outward(acrossY);
    const long long leftX = -nearest(acrossX), leftY = -nearest(acrossY);
    const Corner corners[4] = {
        {x0 + rightX, y0 + rightY}, {x1 + rightX, y1 + rightY}, {x1 + leftX, y1 + leftY}, {x0 + leftX, y0 + leftY}};
    long long top = corners[0].y, bottom = corners[0].y;
    for (const Corner &corner : corners) {
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    // Rows from the top corner to the one above the bottom corner, within the image.
    const int imageWidth = surface.image().width();
    top = std::max(top, 0LL);
    bottom = std::min(bottom, (long long)surface.image().height());
    for (long long y = top; y < bottom; ++y) {
        // The first whole x at or right of each edge crossing the row; an
        // edge holds its upper end and not its lower one.
        long long first = 0, last = 0;
        bool crossed = false;
        for (int i = 0; i < 4; ++i) {
            const Corner &a = corners[i], &b = corners[(i + 1) % 4];
            if (a.y == b.y) continue;
            const Corner &upper = a.y < b.y ? a : b, &lower = a.y < b.y ? b : a;
            if (y < upper.y || y >= lower.y) continue;
            // The product can pass 64 bits only for coordinates near the
            // ends of the int range.
            const __int128 along = (__int128)(y - upper.y) * (lower.x - upper.x), rise = lower.y - upper.y;
            __int128 step = along / rise;
            if (step * rise < along) ++step;
            const long long x = upper.x + (long long)std::clamp<__int128>(step, -(1LL << 40), 1LL << 40);
            first = crossed ? std::min(first, x) : x;
            last = crossed ? std::max(last, x) : x;
            crossed = true;
        }
        first = std::max(first, 0LL);
        last = std::min(last, (long long)imageWidth);
        if (crossed && first < last) surface.fillRow(int(y), int(first), int(last - 1), color);
    }
}

// A line of a wide pen: a disc at both ends, so consecutive lines meet in
// round joins, and between them a band of the pen's width: the rows (or
// columns) of the discs for a horizontal (vertical) line, otherwise the
// polygon of slantedBand.
void wideLine(Surface &surface, int x0, int y0, int x1, int y1, int width, QRgb color) {
    const std::vector<int> extents = discExtents(width);
    disc(surface, extents, x0, y0, width, color);
    disc(surface, extents, x1, y1, width, color);
    if (y0 == y1) {
        const int top = y0 - width / 2;
        surface.fill(QRect(QPoint(std::min(x0, x1), top), QPoint(std::max(x0, x1), top + width - 1)), color);
        return;
    }
    if (x0 == x1) {
        const int left = x0 - width / 2;
        surface.fill(QRect(QPoint(left, std::min(y0, y1)), QPoint(left + width - 1, std::max(y0, y1))), color);
        return;
    }
    slantedBand(surface, x0, y0, x1, y1, width, color);
}

// The colour of a source pixel; a 1-bit picture gives black for 0, white for 1.
QRgb sourcePixel(const QImage &image, int x, int y) {
    const uchar *line = image.constScanLine(y);
    if (image.format() == QImage::Format_Mono)  // most significant bit first
        return (line[x >> 3] >> (7 - (x & 7))) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    return reinterpret_cast<const QRgb *>(line)[x];
}

// The source pixels [first, last) that land on each destination pixel along
// one axis, stepped with a midpoint error term. Enlarging repeats source pixel
// (d * source + (source - 1) / 2) / destination on destination pixel d;
// shrinking gathers source pixel s on destination pixel
// (s * destination + (destination - 1) / 2) / source. A destination one pixel
// wide leaves the last source pixel out, as Windows' stepping does.
std::vector<std::pair<int, int>> spans(int destination, int source) {
    std::vector<std::pair<int, int>> result(static_cast<size_t>(destination), {0, 0});
    if (destination >= source) {
        for (int d = 0; d < destination; ++d) {
            const int s = int((1LL * d * source + (source - 1) / 2) / destination);
            result[size_t(d)] = {s, s + 1};
        }
        return result;
    }
    const long long offset = destination == 1 ? 1 : (destination - 1) / 2;
    for (int s = 0; s < source; ++s) {
        const long long d = (1LL * s * destination + offset) / source;
        if (d >= destination) break;
        auto &span = result[size_t(d)];
        if (span.first == span.second) span.first = s;
        span.second = s + 1;
    }
    return result;
}

}  // namespace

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
    if (dc && dc->window) objects().dcs.erase(reinterpret_cast<uintptr_t>(handle));
}

HWND windowOfDC(HDC handle) {
    DeviceContext *dc = findDC(handle);
    return dc ? dc->window : nullptr;
}

void fillClip(HDC handle, COLORREF color) {
    Surface surface(handle);
    if (surface.valid()) surface.fill(surface.image().rect(), rgbOf(color));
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

/* Draws from the current position to (x, y) and moves there. A thin pen
 * leaves the end point out; a wide pen draws round ends, so consecutive
 * lines meet in round joins. */
BOOL WINAPI LineTo(HDC handle, int x, int y) {
    Surface surface(handle);
    if (!surface.valid()) return FALSE;
    DeviceContext &dc = surface.dc();
    const POINT from = dc.position;
    dc.position = POINT{x, y};
    const PenObject *pen = penOf(dc);
    if (!pen || pen->style == PS_NULL) return TRUE;
    if (pen->width <= 1)
        thinLine(surface, from.x, from.y, x, y, rgbOf(pen->color));
    else
        wideLine(surface, from.x, from.y, x, y, pen->width, rgbOf(pen->color));
    return TRUE;
}

/* Outlines with the pen and fills the inside with the brush. With a 1-pixel
 * pen it covers x from left to right - 1 and y from top to bottom - 1; a wider
 * pen is centred on that outline, with round corners; without a pen the fill
 * is one pixel smaller to the right and bottom. */
BOOL WINAPI Rectangle(HDC handle, int left, int top, int right, int bottom) {
    Surface surface(handle);
    if (!surface.valid()) return FALSE;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (right == left || bottom == top) return TRUE;
    DeviceContext &dc = surface.dc();
    const PenObject *pen = penOf(dc);
    const BrushObject *brush = brushOf(dc);
    const bool hasPen = pen && pen->style != PS_NULL;
    const bool hasBrush = brush && !brush->hollow;
    if (!hasPen) {
        if (hasBrush) surface.fill(QRect(left, top, right - left - 1, bottom - top - 1), rgbOf(brush->color));
        return TRUE;
    }
    const int width = std::max(pen->width, 1);
    const QRgb color = rgbOf(pen->color);
    if (width > 1) {
        // The inside, then the closed outline through the corners of the
        // thin one, drawn as wide lines with their round joins.
        if (hasBrush) surface.fill(QRect(QPoint(left, top), QPoint(right - 2, bottom - 2)), rgbOf(brush->color));
        const POINT corners[] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
        for (int i = 0; i < 4; ++i) {
            const POINT &from = corners[i], &to = corners[(i + 1) % 4];
            wideLine(surface, from.x, from.y, to.x, to.y, width, color);
        }
        return TRUE;
    }
    const int outward = width / 2, inward = (width - 1) / 2;
    // The outline's outer box and the inside it leaves, inclusive pixel bounds.
    const QRect outer(QPoint(left - outward, top - outward), QPoint(right - 1 + outward, bottom - 1 + outward));
    const QRect inner(QPoint(left + inward + 1, top + inward + 1), QPoint(right - 2 - inward, bottom - 2 - inward));
    if (hasBrush) surface.fill(inner, rgbOf(brush->color));
    if (inner.isEmpty()) {
        surface.fill(outer, color);
        return TRUE;
    }
    surface.fill(QRect(QPoint(outer.left(), outer.top()), QPoint(outer.right(), inner.top() - 1)), color);
    surface.fill(QRect(QPoint(outer.left(), inner.bottom() + 1), QPoint(outer.right(), outer.bottom())), color);
    surface.fill(QRect(QPoint(outer.left(), inner.top()), QPoint(inner.left() - 1, inner.bottom())), color);
    surface.fill(QRect(QPoint(inner.right() + 1, inner.top()), QPoint(outer.right(), inner.bottom())), color);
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

/* Copies the source rectangle scaled onto the destination rectangle (SRCCOPY
 * only, no mirroring), stepping through the pixels as Windows does. A 1-bit
 * source comes out black on white; when it shrinks, a destination pixel is
 * black if any source pixel falling on it is, so thin black lines survive. */
BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                       int sourceWidth, int sourceHeight, DWORD rop) {
    if (rop != SRCCOPY || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return FALSE;
    Surface from(source), to(dest);
    if (!from.valid() || !to.valid()) return FALSE;
    // Stretching within one bitmap reads a copy of it (a deep one: the
    // pixels of a DIB section stay where its owner reads them).
    const QImage image = &from.image() == &to.image() ? from.image().copy() : from.image();
    const auto columns = spans(width, sourceWidth), rows = spans(height, sourceHeight);
    const QRect sourceBounds = image.rect();
    const QRect target(x, y, width, height);
    // Row by row within each clip rectangle, so the clip is tested once per
    // rectangle rather than once per pixel.
    for (const QRect &clip : to.clipRects()) {
        const QRect part = target & clip;
        if (part.isEmpty()) continue;
        for (int py = part.top(); py <= part.bottom(); ++py) {
            const auto [firstRow, lastRow] = rows[size_t(py - y)];
            for (int px = part.left(); px <= part.right(); ++px) {
                const auto [firstColumn, lastColumn] = columns[size_t(px - x)];
                QRgb value = 0xffffffffu;
                bool any = false;
                for (int sy = sourceY + firstRow; sy < sourceY + lastRow; ++sy) {
                    if (sy < sourceBounds.top() || sy > sourceBounds.bottom()) continue;
                    for (int sx = sourceX + firstColumn; sx < sourceX + lastColumn; ++sx) {
                        if (sx < sourceBounds.left() || sx > sourceBounds.right()) continue;
                        value &= sourcePixel(image, sx, sy);
                        any = true;
                    }
                }
                if (any) to.set(px, py, value);
            }
        }
    }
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

/* MM_TEXT: one logical unit is one device pixel, y grows downward. */
int WINAPI GetMapMode(HDC dc) { return findDC(dc) ? findDC(dc)->mapMode : 0; }

/* Returns the previous mode; only MM_TEXT is supported (0 for any other). */
int WINAPI SetMapMode(HDC handle, int mode) {
    DeviceContext *dc = findDC(handle);
    if (!dc || mode != MM_TEXT) return 0;
    int previous = dc->mapMode;
    dc->mapMode = mode;
    return previous;
}
