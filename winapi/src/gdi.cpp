// Device contexts, pens, brushes, bitmaps, and the drawing calls, with the
// pixel rules of the Windows graphics device interface: rectangles exclude
// their right and bottom edge, thin lines their end point; wide pens end and
// join in discs traced by the midpoint circle; StretchBlt steps with a
// midpoint error term, and a 1-bit picture stretched smaller keeps its black
// lines.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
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

// Where a DC draws: a window's retained image or a memory DC's bitmap. One
// is made per drawing call: it intersects the clip region with the image
// once, and fetches the pixels (detaching a shared image) once, not per pixel.
// Drawing calls work in logical pixels; the surface maps each logical pixel
// to the device pixels it covers: x to round(x * scale), so that fills meet
// without gaps at any scale and an integer scale gives exact blocks. A
// memory DC's bitmap is its own device, at scale 1.
class Surface {
public:
    explicit Surface(HDC handle) {
        dc_ = findDC(handle);
        if (!dc_) return;
        if (dc_->window) {
            if (Window *w = findWindow(dc_->window)) {
                image_ = &clientSurface(*w);
                scale_ = w->scale;
            }
        } else if (GdiObject *object = gdiObject(dc_->bitmap); object && object->type == OBJ_BITMAP) {
            image_ = &static_cast<BitmapObject *>(object)->image;
        }
        if (!image_) return;
        // (A window's image may be Qt's store, premultiplied and opaque.)
        if (image_->format() != QImage::Format_RGB32 && image_->format() != QImage::Format_Mono &&
            image_->format() != QImage::Format_ARGB32 &&
            !(dc_->window && image_->format() == QImage::Format_ARGB32_Premultiplied))
            *image_ = image_->convertToFormat(QImage::Format_RGB32);
        mono_ = image_->format() == QImage::Format_Mono;
        if (mono_) {
            const QVector<QRgb> table = image_->colorTable();
            monoTable_ = table.size() >= 2;
            if (monoTable_) grey0_ = qGray(table[0]), grey1_ = qGray(table[1]);
        }
        // The clip region in device pixels within the image.
        const QRect bounds = image_->rect();
        if (!dc_->clipped) {
            clipRects_.push_back(bounds);
        } else {
            for (const QRect &r : dc_->clip)
                if (QRect part = toDevice(r) & bounds; !part.isEmpty()) clipRects_.push_back(part);
        }
        for (const QRect &r : clipRects_) clipBounds_ |= r;
    }
    bool valid() const { return image_ != nullptr; }
    DeviceContext &dc() { return *dc_; }
    const QImage &image() const { return *image_; }
    bool mono() const { return mono_; }
    qreal scale() const { return scale_; }

    // The device pixels a logical rectangle covers.
    QRect toDevice(const QRect &r) const {
        if (scale_ == 1.0) return r;
        const int left = winapi::toDevice(r.left(), scale_), top = winapi::toDevice(r.top(), scale_);
        return QRect(QPoint(left, top), QPoint(winapi::toDevice(r.right() + 1LL, scale_) - 1,
                                               winapi::toDevice(r.bottom() + 1LL, scale_) - 1));
    }

    // The areas drawing may touch: the clip region within the image, device pixels.
    const std::vector<QRect> &clipRects() const { return clipRects_; }
    const QRect &clipBounds() const { return clipBounds_; }

    // Whether drawing may touch the device pixel.
    bool drawable(int x, int y) const {
        if (!inside(clipBounds_, x, y)) return false;
        if (clipRects_.size() == 1) return true;
        for (const QRect &r : clipRects_)
            if (inside(r, x, y)) return true;
        return false;
    }

    // Fills a logical rectangle.
    void fill(const QRect &area, QRgb color) { fillDevice(toDevice(area), color); }

    // Fills device pixels within the clip.
    void fillDevice(const QRect &area, QRgb color) {
        if (area.isEmpty() || !area.intersects(clipBounds_)) return;
        const int index = mono_ ? monoIndex(color) : 0;
        for (const QRect &clip : clipRects_) {
            const QRect part = area & clip;
            if (part.isEmpty()) continue;
            if (mono_) {
                for (int y = part.top(); y <= part.bottom(); ++y) monoSpan(line(y), part.left(), part.right(), index);
                continue;
            }
            // The first row pixel by pixel, the others copied from it in bulk.
            QRgb *first = rgbLine(part.top()) + part.left();
            std::fill(first, first + part.width(), color | 0xff000000u);
            for (int y = part.top() + 1; y <= part.bottom(); ++y)
                std::memcpy(rgbLine(y) + part.left(), first, size_t(part.width()) * sizeof(QRgb));
        }
    }

    // Logical pixels left to right of one row, clipped.
    void fillRow(int y, int left, int right, QRgb color) { fill(QRect(QPoint(left, y), QPoint(right, y)), color); }

    // One logical pixel.
    void plot(int x, int y, QRgb color) {
        if (scale_ != 1.0)
            fill(QRect(x, y, 1, 1), color);
        else if (drawable(x, y))
            set(x, y, color);
    }

    // Raw write of a device pixel, no clipping.
    void set(int x, int y, QRgb color) {
        if (mono_)
            monoSpan(line(y), x, x, monoIndex(color));
        else
            rgbLine(y)[x] = color | 0xff000000u;
    }

    // A row of pixels to write, for formats of 32 bits per pixel.
    QRgb *rgbLine(int y) { return reinterpret_cast<QRgb *>(line(y)); }

private:
    static bool inside(const QRect &r, int x, int y) {
        return x >= r.left() && x <= r.right() && y >= r.top() && y <= r.bottom();
    }

    uchar *line(int y) {
        if (!bits_) {
            bits_ = image_->bits();
            stride_ = image_->bytesPerLine();
        }
        return bits_ + qsizetype(y) * stride_;
    }

    int monoIndex(QRgb color) const {
        // The index of the table entry nearest in brightness.
        if (!monoTable_) return qGray(color) >= 128 ? 1 : 0;
        return std::abs(grey1_ - qGray(color)) < std::abs(grey0_ - qGray(color)) ? 1 : 0;
    }

    // Sets the pixels left to right of a 1-bit row (most significant bit first) to index.
    static void monoSpan(uchar *row, int left, int right, int index) {
        const int first = left >> 3, last = right >> 3;
        const uchar head = uchar(0xffu >> (left & 7)), tail = uchar(0xff00u >> ((right & 7) + 1));
        auto apply = [index](uchar &byte, uchar mask) { byte = index ? uchar(byte | mask) : uchar(byte & ~mask); };
        if (first == last) {
            apply(row[first], uchar(head & tail));
            return;
        }
        apply(row[first], head);
        std::fill(row + first + 1, row + last, index ? uchar(0xff) : uchar(0));
        apply(row[last], tail);
    }

    DeviceContext *dc_ = nullptr;
    QImage *image_ = nullptr;
    qreal scale_ = 1.0;
    bool mono_ = false;
    bool monoTable_ = false;
    int grey0_ = 0, grey1_ = 0;
    std::vector<QRect> clipRects_;
    QRect clipBounds_;
    uchar *bits_ = nullptr;
    qsizetype stride_ = 0;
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

// The source rectangle of image stretched to size, for the pixels of part
// (in coordinates of the stretched picture): one pixel of the result per
// pixel of part. A pixel that no source pixel lands on (the source rectangle
// reaching beyond the image) stays transparent; every other one is opaque,
// the AND of the source pixels that land on it (a 1-bit picture gives black
// for 0, white for 1).
QImage stretch(const QImage &image, const QRect &source, const QSize &size, const QRect &part) {
    const auto columns = spans(size.width(), source.width()), rows = spans(size.height(), source.height());
    QImage result(part.size(), QImage::Format_ARGB32);
    result.fill(0);
    const QRect inside = source & image.rect();
    if (inside.isEmpty()) return result;
    // Spans cut to the source pixels inside the image, relative to inside.
    auto cut = [](std::pair<int, int> span, int origin, int first, int count) {
        const int from = std::max(span.first + origin, first) - first;
        const int to = std::min(span.second + origin, first + count) - first;
        return std::pair<int, int>(from, std::max(from, to));
    };
    std::vector<std::pair<int, int>> cutColumns(size_t(part.width()));
    for (int px = part.left(); px <= part.right(); ++px)
        cutColumns[size_t(px - part.left())] = cut(columns[size_t(px)], source.x(), inside.left(), inside.width());
    // A source row inside, as colours; a 1-bit row is decoded once for all
    // the destination rows it lands on.
    const bool mono = image.format() == QImage::Format_Mono;  // most significant bit first
    std::vector<QRgb> decoded(mono ? size_t(inside.width()) : 0);
    int decodedRow = -1;
    auto sourceRow = [&](int y) -> const QRgb * {
        const uchar *line = image.constScanLine(inside.top() + y);
        if (!mono) return reinterpret_cast<const QRgb *>(line) + inside.left();
        if (y != decodedRow) {
            for (int x = 0; x < inside.width(); ++x) {
                const int sx = inside.left() + x;
                decoded[size_t(x)] = (line[sx >> 3] >> (7 - (sx & 7))) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            }
            decodedRow = y;
        }
        return decoded.data();
    };
    std::pair<int, int> previous(0, 0);
    const QRgb *previousLine = nullptr;
    for (int py = part.top(); py <= part.bottom(); ++py) {
        const auto span = cut(rows[size_t(py)], source.y(), inside.top(), inside.height());
        if (span.first == span.second) continue;
        QRgb *line = reinterpret_cast<QRgb *>(result.scanLine(py - part.top()));
        // Enlarging repeats a row: the same source rows give the same pixels.
        if (previousLine && span == previous) {
            std::copy_n(previousLine, part.width(), line);
            continue;
        }
        for (int sy = span.first; sy < span.second; ++sy) {
            const QRgb *row = sourceRow(sy);
            for (int px = 0; px < part.width(); ++px) {
                const auto [first, last] = cutColumns[size_t(px)];
                if (first == last) continue;
                QRgb value = row[first];
                for (int sx = first + 1; sx < last; ++sx) value &= row[sx];
                line[px] = sy == span.first ? value | 0xff000000u : line[px] & (value | 0xff000000u);
            }
        }
        previous = span;
        previousLine = line;
    }
    return result;
}

// Whether two images hold the same pixels: format, size, colour table and
// every bit that belongs to a pixel (not the padding at the end of a row).
bool samePixels(const QImage &a, const QImage &b) {
    if (a.format() != b.format() || a.size() != b.size() || a.colorTable() != b.colorTable()) return false;
    const qsizetype bits = qsizetype(a.width()) * a.depth();
    const qsizetype whole = bits / 8;
    const uchar rest = uchar(0xff00u >> (bits % 8));  // the pixels' bits of a last, partial byte
    for (int y = 0; y < a.height(); ++y) {
        const uchar *p = a.constScanLine(y), *q = b.constScanLine(y);
        if (std::memcmp(p, q, size_t(whole)) != 0) return false;
        if (bits % 8 && ((p[whole] ^ q[whole]) & rest)) return false;
    }
    return true;
}

// A picture stretched to one destination size, kept for the next StretchBlt
// of the same pixels: a picture is drawn again and again at the size of its
// block, and stretching costs far more than copying. An entry is found by
// the source's pixels (a copy of them is kept), never by its handle, so a
// bitmap drawn into, deleted or replaced is stretched anew.
struct Stretched {
    QImage source;   // a deep copy of the source image
    QRect sourceRect;
    QSize size;
    qreal scale = 1;  // device pixels per logical pixel of the destination
    QImage picture;  // size x size, see stretch()
    bool opaque = false;  // every pixel of picture has a source pixel
};

// What is kept: pictures of source images of up to a million pixels,
// stretched to up to 16 million, the two used last.
const qsizetype stretchCacheSourcePixels = 1 << 20;
const qsizetype stretchCacheDestinationPixels = 1 << 24;
const size_t stretchCacheEntries = 2;

std::vector<std::shared_ptr<const Stretched>> &stretchCache() {
    static std::vector<std::shared_ptr<const Stretched>> cache;  // the most recent first
    return cache;
}

bool everyPixelOpaque(const QImage &picture) {
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(line[x]) == 0) return false;
    }
    return true;
}

// The source rectangle stretched to size, from the cache when the same
// pixels were stretched to the same size before; part (in coordinates of
// the stretched picture) is what will be drawn. A picture too large to keep
// is stretched for part alone; origin says where its pixels begin.
std::shared_ptr<const Stretched> stretched(const QImage &image, const QRect &source, const QSize &size, qreal scale,
                                           const QRect &part, QPoint &origin) {
    const bool keep = qsizetype(image.width()) * image.height() <= stretchCacheSourcePixels &&
                      qsizetype(size.width()) * size.height() <= stretchCacheDestinationPixels;
    if (!keep) {
        auto entry = std::make_shared<Stretched>();
        entry->picture = stretch(image, source, size, part);
        entry->opaque = everyPixelOpaque(entry->picture);
        origin = part.topLeft();
        return entry;
    }
    origin = QPoint(0, 0);
    auto &cache = stretchCache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        const Stretched &e = **it;
        if (e.sourceRect == source && e.size == size && e.scale == scale && samePixels(e.source, image)) {
            std::rotate(cache.begin(), it, it + 1);
            return cache.front();
        }
    }
    auto entry = std::make_shared<Stretched>();
    entry->source = image.copy();
    entry->sourceRect = source;
    entry->size = size;
    entry->scale = scale;
    entry->picture = stretch(image, source, size, QRect(QPoint(0, 0), size));
    entry->opaque = everyPixelOpaque(entry->picture);
    cache.insert(cache.begin(), entry);
    if (cache.size() > stretchCacheEntries) cache.pop_back();
    return entry;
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
    if (surface.valid()) surface.fillDevice(surface.image().rect(), rgbOf(color));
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
    // Straight from the source's device pixels to the destination's, so a
    // dense screen shows the picture at its resolution.
    const QRect sourceArea = from.toDevice(QRect(sourceX, sourceY, sourceWidth, sourceHeight));
    const QRect target = to.toDevice(QRect(x, y, width, height));
    const QRect visible = target & to.clipBounds();
    if (sourceArea.isEmpty() || visible.isEmpty()) return TRUE;
    // The whole picture is stretched (or found) first, then its clipped part
    // copied: source and destination may be one image.
    // GDI draws one device pixel per logical pixel: scale 1.
    QPoint origin;
    const auto picture = stretched(from.image(), sourceArea, target.size(), to.scale(),
                                   visible.translated(-target.topLeft()), origin);
    const QImage &pixels = picture->picture;
    const QPoint start = target.topLeft() + origin;  // where pixels begins
    for (const QRect &clip : to.clipRects()) {
        const QRect part = visible & clip;
        if (part.isEmpty()) continue;
        for (int py = part.top(); py <= part.bottom(); ++py) {
            // line[i] is the pixel at x = part.left() + i
            const QRgb *line =
                reinterpret_cast<const QRgb *>(pixels.constScanLine(py - start.y())) + (part.left() - start.x());
            const int count = part.width();
            if (to.mono()) {
                for (int i = 0; i < count; ++i)
                    if (qAlpha(line[i])) to.set(part.left() + i, py, line[i]);
            } else if (picture->opaque) {
                std::copy(line, line + count, to.rgbLine(py) + part.left());
            } else {
                QRgb *row = to.rgbLine(py) + part.left();
                for (int i = 0; i < count; ++i)
                    if (qAlpha(line[i])) row[i] = line[i];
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
