// StretchBlt and the cache of stretched pictures: a picture steps through
// its pixels as Windows' midpoint error term does, and a 1-bit picture
// stretched smaller keeps its black lines.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "gdi.h"

namespace winapi {

namespace {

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
// bitmap drawn into, deleted or replaced is stretched anew. Rectangle and
// size are device pixels: the picture does not depend on either DC's scale.
struct Stretched {
    QImage source;   // a deep copy of the source image (of a kept entry)
    QRect sourceRect;
    QSize size;
    QImage picture;  // size, or for a picture not kept the part drawn; see stretched()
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
// the stretched picture) is what will be drawn, and origin is where the
// returned pixels begin in the stretched picture. A source image or a
// picture larger than the cache keeps is not kept: only part is stretched,
// and the cache stays as it was.
std::shared_ptr<const Stretched> stretched(const QImage &image, const QRect &source, const QSize &size,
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
        if (e.sourceRect == source && e.size == size && samePixels(e.source, image)) {
            std::rotate(cache.begin(), it, it + 1);
            return cache.front();
        }
    }
    auto entry = std::make_shared<Stretched>();
    entry->source = image.copy();
    entry->sourceRect = source;
    entry->size = size;
    entry->picture = stretch(image, source, size, QRect(QPoint(0, 0), size));
    entry->opaque = everyPixelOpaque(entry->picture);
    cache.insert(cache.begin(), entry);
    if (cache.size() > stretchCacheEntries) cache.pop_back();
    return entry;
}

}  // namespace

}  // namespace winapi

using namespace winapi;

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
    // The picture (or the part that shows, of one too large to keep) is
    // stretched or found first, then its clipped part copied: source and
    // destination may be one image.
    QPoint origin;
    const QImage whole = from.split() ? from.whole() : QImage();
    const auto picture =
        stretched(from.split() ? whole : from.image(), sourceArea, target.size(), visible.translated(-target.topLeft()), origin);
    const QImage &pixels = picture->picture;
    const QPoint start = target.topLeft() + origin;  // where pixels begins
    if (picture->opaque && !to.mono()) to.covers(visible);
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
