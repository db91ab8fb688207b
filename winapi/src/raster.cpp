// The rasterisers: which pixels the drawing calls set. Each rule is stated
// once, at the function that follows it; the calls at the end of the file
// choose among them by pen and brush.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "gdi.h"

// The string store is the processor's own; the address sanitizer does not
// see what it writes, so a sanitized build checks the plain loop instead.
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#if defined(__has_feature)
#if !__has_feature(address_sanitizer)
#define STRING_STORE_FILL
#endif
#else
#define STRING_STORE_FILL
#endif
#endif

namespace winapi {

Surface::Surface(HDC handle) {
    dc_ = findDC(handle);
    if (!dc_) return;
    if (dc_->window) {
        if (Window *w = findWindow(dc_->window)) {
            image_ = &clientSurfaceForDrawing(*w);
            if (!w->eraseArea.isEmpty()) erasing_ = w;
            scale_ = w->scale;
            if (!w->tail.isNull()) {
                window_ = w;
                tailStride_ = w->tail.bytesPerLine();
                tail_ = w->tail.bits();
            }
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
    area_ = tail_ ? QRect(0, 0, image_->width(), image_->height() + window_->tail.height()) : image_->rect();
    const QRect bounds = area_;
    if (!dc_->clipped) {
        clipRects_.push_back(bounds);
    } else {
        for (const QRect &r : dc_->clip)
            if (QRect part = toDevice(r) & bounds; !part.isEmpty()) clipRects_.push_back(part);
    }
    for (const QRect &r : clipRects_) clipBounds_ |= r;
}

// A logical rectangle covers the device pixels between the device positions
// of its edges, so that neighbouring fills meet without gaps at any scale.
QRect Surface::toDevice(const QRect &r) const {
    if (scale_ == 1.0) return r;
    const int left = winapi::toDevice(r.left(), scale_), top = winapi::toDevice(r.top(), scale_);
    return QRect(QPoint(left, top), QPoint(winapi::toDevice(r.right() + 1LL, scale_) - 1,
                                           winapi::toDevice(r.bottom() + 1LL, scale_) - 1));
}

void fillPixels(uchar *first, qsizetype stride, int width, int height, QRgb color) {
    if (width <= 0 || height <= 0) return;
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(first + y * stride);
#if defined(STRING_STORE_FILL)
        // A long row by the string store, which writes whole cache lines
        // without reading them first.
        if (width >= 64) {
            size_t count = size_t(width);
            asm volatile("rep stosl" : "+D"(row), "+c"(count) : "a"(color) : "memory");
            continue;
        }
#endif
        std::fill(row, row + width, color);
    }
}

QImage Surface::whole() const { return window_ ? clientPixels(*window_) : image(); }

void Surface::covers(const QRect &area) {
    if (!erasing_) return;
    for (const QRect &clip : clipRects_) covered_ += area & clip;
}

void Surface::settleNow() const {
    Window *w = std::exchange(erasing_, nullptr);
    // A drawing that covers what it touches leaves the rest of the erase
    // waiting for the next one.
    if (!covered_.isEmpty())
        coverErase(*w, covered_);
    else
        settleErase(*w);
}

QRect Surface::logicalBounds() const {
    if (scale_ == 1.0) return clipBounds_;
    return QRect(QPoint(int(std::floor(clipBounds_.left() / scale_)) - 1, int(std::floor(clipBounds_.top() / scale_)) - 1),
                 QPoint(int(std::ceil(clipBounds_.right() / scale_)) + 1, int(std::ceil(clipBounds_.bottom() / scale_)) + 1));
}

void Surface::fillDevice(const QRect &area, QRgb color) {
    if (area.isEmpty() || !area.intersects(clipBounds_)) return;
    const int index = mono_ ? monoIndex(color) : 0;
    for (const QRect &clip : clipRects_) {
        const QRect part = area & clip;
        if (part.isEmpty()) continue;
        if (mono_) {
            for (int y = part.top(); y <= part.bottom(); ++y) monoSpan(line(y), part.left(), part.right(), index);
            continue;
        }
        // (Rows below the image of a split surface lie elsewhere.)
        const int rows = tail_ ? std::clamp(image_->height() - part.top(), 0, part.height()) : part.height();
        if (rows > 0)
            fillPixels(reinterpret_cast<uchar *>(rgbLine(part.top()) + part.left()), image().bytesPerLine(),
                       part.width(), rows, color | 0xff000000u);
        if (rows < part.height())
            fillPixels(reinterpret_cast<uchar *>(rgbLine(part.top() + rows) + part.left()), tailStride_, part.width(),
                       part.height() - rows, color | 0xff000000u);
    }
}

void Surface::invertDevice(const QRect &area) {
    // (Called for each dot of a focus frame: the clipping is inline.)
    const auto within = [&area](const QRect &r) {
        return area.left() <= r.right() && area.right() >= r.left() && area.top() <= r.bottom() &&
               area.bottom() >= r.top();
    };
    if (area.isEmpty() || !within(clipBounds_)) return;
    for (const QRect &clip : clipRects_) {
        if (!within(clip)) continue;
        const QRect part(QPoint(std::max(area.left(), clip.left()), std::max(area.top(), clip.top())),
                         QPoint(std::min(area.right(), clip.right()), std::min(area.bottom(), clip.bottom())));
        for (int y = part.top(); y <= part.bottom(); ++y) {
            if (mono_) {
                uchar *row = line(y);
                for (int x = part.left(); x <= part.right(); ++x) row[x >> 3] ^= uchar(0x80u >> (x & 7));
                continue;
            }
            QRgb *row = rgbLine(y);
            for (int x = part.left(); x <= part.right(); ++x) row[x] ^= 0x00ffffffu;
        }
    }
}

int Surface::monoIndex(QRgb color) const {
    // The index of the table entry nearest in brightness.
    if (!monoTable_) return qGray(color) >= 128 ? 1 : 0;
    return std::abs(grey1_ - qGray(color)) < std::abs(grey0_ - qGray(color)) ? 1 : 0;
}

// Sets the pixels left to right of a 1-bit row (most significant bit first) to index.
void Surface::monoSpan(uchar *row, int left, int right, int index) {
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

namespace {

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
    const int imageWidth = surface.area().width();
    top = std::max(top, 0LL);
    bottom = std::min(bottom, (long long)surface.area().height());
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

// The focus frame: the pixels of a 1-pixel pen's outline (x from left to
// right - 1, y from top to bottom - 1) whose x + y is even or odd as at its
// top right corner are inverted, as if the outline were walked round from
// that corner inverting every other pixel. On an outline one pixel thin the
// walk passes each pixel twice, both times alike, so only its two ends
// change (a single pixel not at all).
void focusFrame(Surface &surface, const RECT &r) {
    const long long right = r.right - 1LL, bottom = r.bottom - 1LL;
    const long long parity = (right + r.top) & 1;
    auto dot = [&](long long x, long long y) {
        if (((x + y) & 1) == parity) surface.invert(int(x), int(y));
    };
    if (right == r.left || bottom == r.top) {
        if (right != r.left || bottom != r.top) {
            dot(right, r.top);
            dot(r.left, bottom);
        }
        return;
    }
    if (surface.unscaled() && !surface.mono()) {
        // Logical pixels are device pixels: each edge's dots straight on the
        // rows of each clip rectangle.
        auto row = [&](long long y, long long from, long long to) {
            for (const QRect &clip : surface.clipRects()) {
                if (y < clip.top() || y > clip.bottom()) continue;
                long long x = std::max<long long>(from, clip.left());
                const long long last = std::min<long long>(to, clip.right());
                if (((x + y) & 1) != parity) ++x;
                if (x > last) continue;
                QRgb *line = surface.rgbLine(int(y));
                for (; x <= last; x += 2) line[x] ^= 0x00ffffffu;
            }
        };
        auto column = [&](long long x, long long from, long long to) {
            for (const QRect &clip : surface.clipRects()) {
                if (x < clip.left() || x > clip.right()) continue;
                long long y = std::max<long long>(from, clip.top());
                const long long last = std::min<long long>(to, clip.bottom());
                if (((x + y) & 1) != parity) ++y;
                for (; y <= last; y += 2) surface.rgbLine(int(y))[x] ^= 0x00ffffffu;
            }
        };
        row(r.top, r.left, right);
        row(bottom, r.left, right);
        column(r.left, r.top + 1LL, bottom - 1);
        column(right, r.top + 1LL, bottom - 1);
        return;
    }
    // Only the part of the outline that can show.
    const QRect shown = surface.logicalBounds();
    for (long long x = std::max<long long>(r.left, shown.left()); x <= std::min<long long>(right, shown.right()); ++x) {
        dot(x, r.top);
        dot(x, bottom);
    }
    for (long long y = std::max<long long>(r.top + 1LL, shown.top()); y <= std::min<long long>(bottom - 1, shown.bottom());
         ++y) {
        dot(r.left, y);
        dot(right, y);
    }
}

}  // namespace

void fillClip(HDC handle, COLORREF color) {
    Surface surface(handle);
    if (!surface.valid()) return;
    // A window's erase is made at the next drawing, which often covers much
    // of it at once (the blocks a move repaints): those pixels are set once.
    if (Window *w = surface.dc().window ? findWindow(surface.dc().window) : nullptr) {
        QRegion area;
        for (const QRect &clip : surface.clipRects()) area += clip;
        deferErase(*w, area, rgbOf(color));
        return;
    }
    surface.fillDevice(surface.area(), rgbOf(color));
}

}  // namespace winapi

using namespace winapi;

/* Draws from the current position to (x, y) with the pen (thinLine, wideLine)
 * and moves there. */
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
        // The inside, then the outline through the thin one's corners.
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
    // Outline and inside together set every pixel of the outer box.
    if (hasBrush || inner.isEmpty()) surface.covers(surface.toDevice(outer));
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

/* Inverts the dotted focus frame of the rectangle (focusFrame); the pen,
 * brush and current position stay. Where there is no DC to draw on it draws
 * nothing and still succeeds, as Windows does. */
BOOL WINAPI DrawFocusRect(HDC handle, const RECT *rect) {
    if (!rect) return FALSE;
    Surface surface(handle);
    if (!surface.valid()) return TRUE;
    RECT r = *rect;
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    if (r.left < r.right && r.top < r.bottom) focusFrame(surface, r);
    return TRUE;
}
