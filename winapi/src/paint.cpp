// The update region, WM_PAINT and the retained client image. Qt's paint
// event of the client widget first lets the program paint what is pending,
// then shows the retained image. Where Qt's backing store of the top-level
// is an image GDI can draw into, the retained image is bound to the
// client's place in it, so that what WM_PAINT draws is on screen with
// nothing left to copy.
#include <QBackingStore>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <cstring>

#include "windowing.h"

namespace winapi {

namespace {

QRect rectOf(const RECT &r) {
    if (r.right <= r.left || r.bottom <= r.top) return QRect();
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

bool recording = false;

// Qt's image behind the top-level, where GDI can draw into it: 32 bits a
// pixel, and the window opaque, so that Qt never clears it before painting.
QImage *storeImage(const Window &w) {
    if (!w.frame || !w.client || w.frame->testAttribute(Qt::WA_TranslucentBackground)) return nullptr;
    QBackingStore *store = w.frame->backingStore();
    // (An empty store may have no image behind it yet.)
    if (!store || store->size().isEmpty()) return nullptr;
    QPaintDevice *device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto *image = static_cast<QImage *>(device);
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    return image;
}

// The client's place in the store in device pixels; false where it does not
// begin on a whole device pixel.
bool storeOffset(const Window &w, qreal ratio, QPoint &offset) {
    const QPoint at = w.client->mapTo(w.frame, QPoint(0, 0));
    const double x = at.x() * ratio, y = at.y() * ratio;
    if (x != std::floor(x) || y != std::floor(y)) return false;
    offset = QPoint(int(x), int(y));
    return true;
}

// Whether the store still is the one the view was made of. Its logical size
// and the window's ratio count too: at a scale factor Qt's image of the store
// (a view itself) is made anew only at Qt's next paint, while a resize has
// replaced the pixels behind it already.
bool sameStore(const Window &w) {
    const Window::StoreView &view = w.store;
    const QImage *image = storeImage(w);  // none without the frame
    if (!image) return false;
    const QBackingStore *store = w.frame->backingStore();
    return store == view.store && store->size() == view.storeSize &&
           w.frame->devicePixelRatioF() == view.ratio && image->constBits() == view.bits &&
           image->size() == view.size && image->bytesPerLine() == view.stride && image->format() == view.format &&
           image->devicePixelRatio() == view.ratio;
}

const uchar *viewPixels(const Window::StoreView &view) {
    return view.bits + qsizetype(view.offset.y()) * view.stride + qsizetype(view.offset.x()) * 4;
}

// Pixels of the image's own, in the format of a retained image.
void ownPixels(Window &w) {
    w.image = ownCopy(w.image);
    w.store.bound = false;
}

// Checks a bound view against the store Qt has now. A view that drawing
// replaced (a shared copy detached) already has pixels of its own; one whose
// client moved within the same store takes a copy of them; one whose store
// Qt replaced may point to freed memory and is never read: the area is
// blank and painted again.
void checkStore(Window &w) {
    if (!w.store.bound) return;
    if (w.image.constBits() != viewPixels(w.store)) {
        w.store.bound = false;
        return;
    }
    if (!sameStore(w)) {
        w.image = blankClientImage(w, w.image.size());
        w.store.bound = false;
        invalidateRegion(w, QRegion(0, 0, w.clientSize.width(), w.clientSize.height()), true);
        return;
    }
    QPoint offset;
    if (!storeOffset(w, w.store.ratio, offset) || offset != w.store.offset) ownPixels(w);
}

// Makes the retained image the client's place in the store, with the
// pixels it holds; false where the store cannot take it (another scale,
// a place between device pixels).
bool bindStore(Window &w, QImage &store) {
    if (w.store.bound) return true;
    if (w.image.isNull() || w.scale != store.devicePixelRatio() || w.scale != w.frame->devicePixelRatioF())
        return false;
    QPoint offset;
    if (!storeOffset(w, w.scale, offset) || !store.rect().contains(QRect(offset, w.image.size()))) return false;
    if (w.image.format() != QImage::Format_RGB32) w.image = w.image.convertToFormat(QImage::Format_RGB32);
    // The store's own pixels, without detaching Qt's image from them.
    auto *bits = const_cast<uchar *>(store.constBits());
    const qsizetype stride = store.bytesPerLine();
    uchar *first = bits + qsizetype(offset.y()) * stride + qsizetype(offset.x()) * 4;
    const size_t row = size_t(w.image.width()) * 4;
    for (int y = 0; y < w.image.height(); ++y) std::memcpy(first + y * stride, w.image.constScanLine(y), row);
    w.image = QImage(first, w.image.width(), w.image.height(), stride, store.format());
    const QBackingStore *owner = w.frame->backingStore();
    w.store = Window::StoreView{true,         owner,          owner->size(), bits, store.size(), stride,
                                store.format(), store.devicePixelRatio(), offset};
    return true;
}

void invalidateRect(Window &w, const RECT *rect, bool erase) {
    const RECT whole{0, 0, w.clientSize.width(), w.clientSize.height()};
    if (recording) w.invalidated.push_back(rect ? *rect : whole);
    invalidateRegion(w, QRegion(rectOf(rect ? *rect : whole)), erase);
}

}  // namespace

void recordInvalidations(bool on) {
    recording = on;
    if (on) return;
    for (HWND each : liveWindows())
        if (Window *w = findWindow(each)) w->invalidated = std::vector<RECT>();
}

void invalidateRegion(Window &w, const QRegion &region, bool erase) {
    const QRegion added = region & QRegion(0, 0, w.clientSize.width(), w.clientSize.height());
    if (added.isEmpty()) return;
    w.update += added;
    w.erase = w.erase || erase;
    if (w.client)
        for (const QRect &r : added) w.client->update(r);
}

void paintPending(HWND window) {
    Window *w = findWindow(window);
    if (!w || !w->visible || w->destroying || w->painting || w->update.isEmpty()) return;
    if (!w->sizeSent) {
        clientGeometryChanged(window);
        if (!(w = findWindow(window))) return;
    }
    w->painting = true;
    w->beganPaint = false;
    callWindowProc(window, WM_PAINT, 0, 0);
    if ((w = findWindow(window))) {
        w->painting = false;
        // A procedure that never called BeginPaint would be asked forever.
        if (!w->beganPaint) {
            w->update = QRegion();
            w->erase = false;
        }
    }
}

bool classBrushColor(const Window &w, COLORREF &color) {
    const auto value = reinterpret_cast<uintptr_t>(w.background);
    if (value == 0) return false;
    // (HBRUSH)(COLOR_xxx + 1) names a system colour.
    if (value <= 31) {
        color = systemColor(int(value) - 1);
        return true;
    }
    GdiObject *object = gdiObject(w.background);
    if (!object || object->type != OBJ_BRUSH) return false;
    auto *brush = static_cast<BrushObject *>(object);
    if (brush->hollow) return false;
    color = brush->color;
    return true;
}

QImage &clientSurface(Window &w) {
    checkStore(w);
    return w.image;
}

void unbindStore(Window &w) {
    checkStore(w);
    if (w.store.bound) ownPixels(w);
}

void ClientWidget::paintEvent(QPaintEvent *event) {
    paintPending(handle);
    QPainter painter(this);
    Window *w = findWindow(handle);
    if (!w) {
        painter.fillRect(event->rect(), Qt::white);
        return;
    }
    // The image at the resolution of the screen the window is on now.
    if (pixelRatio(*w) != w->scale) {
        clientGeometryChanged(handle);
        paintPending(handle);
        if (!(w = findWindow(handle))) return;
    }
    // A store Qt replaced leaves the area to paint again.
    const bool wasBound = w->store.bound;
    checkStore(*w);
    if (wasBound && !w->store.bound && !w->update.isEmpty()) {
        paintPending(handle);
        if (!(w = findWindow(handle))) return;
    }
    // Painting into the store itself (not a grab into another device): a
    // bound image is on screen as it is.
    QImage *store = storeImage(*w);
    if (store && painter.paintEngine() && painter.paintEngine()->paintDevice() == store && bindStore(*w, *store))
        return;
    // Shown through a view of its pixels that carries the device pixel
    // ratio: setting the ratio on a copy of the image would copy every pixel
    // of it at every paint event.
    QImage &image = w->image;
    QImage view(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
    view.setDevicePixelRatio(w->scale);
    painter.drawImage(QPoint(0, 0), view);
}

}  // namespace winapi

using namespace winapi;

/* Adds the rectangle (NULL: the whole client area; NULL window: every window)
 * to the update region, to be erased with the class brush first when erase is
 * set, and asks for a repaint. */
BOOL WINAPI InvalidateRect(HWND window, const RECT *rect, BOOL erase) {
    if (!window) {
        for (HWND each : liveWindows())
            if (Window *w = findWindow(each)) invalidateRect(*w, rect, erase);
        return TRUE;
    }
    Window *w = findWindow(window);
    if (!w) return FALSE;
    invalidateRect(*w, rect, erase);
    return TRUE;
}

/* Sends WM_PAINT at once when the window is visible and its update region is
 * not empty; FALSE for a dead window. */
BOOL WINAPI UpdateWindow(HWND window) {
    if (!findWindow(window)) return FALSE;
    paintPending(window);
    return TRUE;
}

/* Takes the update region (which is then empty), erases it through
 * WM_ERASEBKGND where erasing was asked, and returns a DC clipped to it with
 * the black 1-pixel pen and the white brush; rcPaint is its bounding box. */
HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    Window *w = findWindow(window);
    if (!w || !paint) return nullptr;
    const QRegion region = w->update & QRegion(0, 0, w->clientSize.width(), w->clientSize.height());
    const bool erase = w->erase;
    w->update = QRegion();
    w->erase = false;
    w->beganPaint = true;
    HDC dc = createWindowDC(window, region);
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    const QRect bounds = region.boundingRect();
    if (!bounds.isEmpty()) paint->rcPaint = RECT{bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1};
    if (erase) paint->fErase = callWindowProc(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

/* Releases the paint's DC. */
BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT *paint) {
    if (!paint) return FALSE;
    releaseWindowDC(paint->hdc);
    return TRUE;
}
