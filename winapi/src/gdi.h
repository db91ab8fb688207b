// What the three GDI files share: the device context record (gdi.cpp, which
// owns DCs and objects), and the surface a drawing call draws on (raster.cpp,
// which holds the pixel rules; stretch.cpp copies pictures onto it).
#pragma once

#include <QRect>
#include <QRegion>
#include <vector>

#include "windowing.h"

namespace winapi {

// ---- gdi.cpp ----------------------------------------------------------------------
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
// The DC behind a handle; null when it is none (or deleted).
DeviceContext *findDC(HDC dc);
// The DC's selected pen and brush; null when the handle selected is gone.
const PenObject *penOf(DeviceContext &dc);
const BrushObject *brushOf(DeviceContext &dc);
inline QRgb rgbOf(COLORREF color) { return qRgb(GetRValue(color), GetGValue(color), GetBValue(color)); }

// ---- raster.cpp ---------------------------------------------------------------------
// Where a DC draws: a window's retained image or a memory DC's bitmap. One
// is made per drawing call: it intersects the clip region with the image
// once, and fetches the pixels (detaching a shared image) once, not per pixel.
// Drawing calls work in logical pixels; the surface maps each logical pixel
// to the device pixels it covers. A memory DC's bitmap is its own device, at
// scale 1.
class Surface {
public:
    explicit Surface(HDC handle);
    bool valid() const { return image_ != nullptr; }
    DeviceContext &dc() { return *dc_; }
    const QImage &image() const {
        settle();
        return *image_;
    }
    // The device pixels drawing may reach: the image and, for a window
    // bound to Qt's store, its rows below the store's end.
    const QRect &area() const { return area_; }
    // Whether rows of the area lie below the image (a window's tail, kept apart).
    bool split() const { return tail_ != nullptr; }
    // A copy of every pixel of the area, for a split surface.
    QImage whole() const;
    bool mono() const { return mono_; }
    bool unscaled() const { return scale_ == 1.0; }  // a logical pixel is a device pixel

    // The device pixels a logical rectangle covers.
    QRect toDevice(const QRect &r) const;
    // The logical pixels that may cover some of the clip (a little more).
    QRect logicalBounds() const;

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

    // Tells that the drawing about to begin sets every pixel of the device
    // rectangle within the clip and touches no other: the erase that waits
    // need not fill them, and waits on for the rest.
    void covers(const QRect &area);
    // Whether the erase of a window waits for this surface's first touch.
    bool erasing() const { return erasing_ != nullptr; }

    // Fills a logical rectangle.
    void fill(const QRect &area, QRgb color) { fillDevice(toDevice(area), color); }
    // Fills device pixels within the clip.
    void fillDevice(const QRect &area, QRgb color);
    // Inverts the colour of one logical pixel, within the clip.
    void invert(int x, int y) { invertDevice(toDevice(QRect(x, y, 1, 1))); }
    void invertDevice(const QRect &area);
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
        settle();
        if (tail_ && y >= image_->height()) return tail_ + qsizetype(y - image_->height()) * tailStride_;
        if (!bits_) {
            bits_ = image_->bits();
            stride_ = image_->bytesPerLine();
        }
        return bits_ + qsizetype(y) * stride_;
    }

    // The window's erase that waits, made before the first touch.
    void settle() const {
        if (erasing_) settleNow();
    }
    void settleNow() const;

    int monoIndex(QRgb color) const;
    static void monoSpan(uchar *row, int left, int right, int index);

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
    QRect area_;
    Window *window_ = nullptr;
    mutable Window *erasing_ = nullptr;  // the window whose erase waits
    QRegion covered_;
    uchar *tail_ = nullptr;  // the first row below the image
    qsizetype tailStride_ = 0;
};

}  // namespace winapi
