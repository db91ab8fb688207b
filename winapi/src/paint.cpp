// The update region, WM_PAINT and the retained client image. Qt's paint
// event of the client widget first lets the program paint what is pending,
// then shows the retained image. Where Qt's backing store of the top-level
// is an image GDI can draw into, the retained image is bound to the
// client's place in it, so that what WM_PAINT draws is on screen with
// nothing left to copy.
#include <QBackingStore>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <cstring>
#include <utility>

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

// The client's place in the store in device pixels: where Qt's painter
// puts the client's origin, rounded as it rounds an image drawn there (at a
// fractional scale the client may begin between device pixels).
QPoint storeOffset(const Window &w, qreal ratio) {
    const QPoint at = w.client->mapTo(w.frame, QPoint(0, 0));
    return QPoint(qRound(at.x() * ratio), qRound(at.y() * ratio));
}

// What became of the store a view was made of: the same store, the same
// one with another buffer behind it (at the same size, ratio and layout only
// the pixels' address differs: Qt's Wayland store hands out another buffer
// while the compositor still holds the last one, and gives it the last one's
// pixels first), or another one. Its logical size and the window's ratio
// count too: at a scale factor Qt's image of the store (a view itself) is
// made anew only at Qt's next paint, while a resize has replaced the pixels
// behind it already. (Asked before every drawing call: each of Qt's answers
// is read once.)
enum class StoreChange { Same, Swapped, Other };

StoreChange storeChange(const Window &w, const Window::StoreView &view) {
    const QImage *image = storeImage(w);  // none without the frame
    if (!image) return StoreChange::Other;
    const QBackingStore *store = w.frame->backingStore();
    if (store != view.store || store->size() != view.storeSize || w.frame->devicePixelRatioF() != view.ratio ||
        image->size() != view.size || image->bytesPerLine() != view.stride || image->format() != view.format ||
        image->devicePixelRatio() != view.ratio)
        return StoreChange::Other;
    return image->constBits() == view.bits ? StoreChange::Same : StoreChange::Swapped;
}

bool sameStore(const Window &w, const Window::StoreView &view) {
    return storeChange(w, view) == StoreChange::Same;
}

uchar *viewPixels(const Window::StoreView &view) {
    return const_cast<uchar *>(view.bits) + qsizetype(view.offset.y()) * view.stride +
           qsizetype(view.offset.x()) * 4;
}

QRgb blankColor(const Window &w) {
    COLORREF color;
    return classBrushColor(w, color) ? qRgb(GetRValue(color), GetGValue(color), GetBValue(color)) : qRgb(255, 255, 255);
}

void fillArea(QImage &image, const QRect &area, QRgb color) {
    if (area.isEmpty()) return;
    fillPixels(image.scanLine(area.top()) + qsizetype(area.left()) * 4, image.bytesPerLine(), area.width(),
               area.height(), color);
}

// Fills what the image has beyond the old size, right of it and below it,
// with the window's blank colour.
void blankBeyond(Window &w, const QSize &old) {
    const QSize size = w.image.size();
    const QRgb color = blankColor(w);
    if (size.width() > old.width())
        fillArea(w.image, QRect(old.width(), 0, size.width() - old.width(), std::min(old.height(), size.height())), color);
    if (size.height() > old.height())
        fillArea(w.image, QRect(0, old.height(), size.width(), size.height() - old.height()), color);
}

void copyRows(uchar *to, qsizetype toStride, const uchar *from, qsizetype fromStride, QSize size) {
    // An empty image has no pixels at all, not even a row to point at.
    if (size.isEmpty()) return;
    const size_t row = size_t(size.width()) * 4;
    for (int y = 0; y < size.height(); ++y) std::memcpy(to + y * toStride, from + y * fromStride, row);
}

// Whether the image is a view of the window's own pixels.
bool viewsOwn(const Window &w) {
    return !w.own.isNull() && !w.image.isNull() && w.image.constBits() == w.own.constBits() &&
           w.image.bytesPerLine() == w.own.bytesPerLine();
}

// The image as a view of the top left of own, which holds the size already.
void viewOwnAsIs(Window &w, const QSize &size) {
    w.image = QImage(w.own.bits(), size.width(), size.height(), w.own.bytesPerLine(), QImage::Format_RGB32);
}

// Makes the image a view of the top left of own at the size, own made
// large enough first: grown to hold it, or made anew when it is more than
// four times the size needed. The pixels of the view before it, up to the
// smaller of both sizes, stay in place.
void viewOwn(Window &w, const QSize &size) {
    const QSize capacity = w.own.size();
    const bool fits = size.width() <= capacity.width() && size.height() <= capacity.height();
    const bool far = qint64(capacity.width()) * capacity.height() > 4 * qint64(size.width()) * size.height();
    if (!fits || far) {
        QImage grown(fits ? size : size.expandedTo(capacity), QImage::Format_RGB32);
        if (viewsOwn(w)) {
            const QSize kept = w.image.size().boundedTo(size);
            copyRows(grown.bits(), grown.bytesPerLine(), w.image.constBits(), w.image.bytesPerLine(), kept);
        }
        w.own = std::move(grown);
    }
    viewOwnAsIs(w, size);
}

// Pixels of the image's own: a view of own holding what the image holds
// (and the tail below it).
void ownPixels(Window &w) {
    settleKept(w);
    const bool bound = w.store.bound, pending = w.store.pending;
    const QSize size = deviceSize(w);
    const QImage tail = std::exchange(w.tail, QImage());
    w.store.bound = w.store.pending = false;
    if (bound && pending) {
        viewOwnAsIs(w, size);  // the pixels never left own
        return;
    }
    if (viewsOwn(w) || w.image.isNull()) return;
    if (!bound && w.image.format() == QImage::Format_RGB32) {
        // An image of its own becomes own as it is.
        const QSize size = w.image.size();
        w.own = std::move(w.image);
        viewOwnAsIs(w, size);
        return;
    }
    const QImage from = w.image.format() == QImage::Format_RGB32 || bound ? w.image : ownCopy(w.image);
    viewOwn(w, size);
    copyRows(w.image.bits(), w.image.bytesPerLine(), from.constBits(), from.bytesPerLine(), from.size());
    if (!tail.isNull())
        copyRows(w.image.scanLine(from.height()), w.image.bytesPerLine(), tail.constBits(), tail.bytesPerLine(),
                 tail.size());
}

// Own is kept while bound only for the window's next resize: a window that
// never changed size gives it back.
void releaseOwn(Window &w) {
    if (w.store.bound && !w.store.pending && !w.keepOwn) w.own = QImage();
}

// The pixels waiting in own go into the store view (or the colour all of
// them are).
void fillView(Window &w) {
    if (!w.store.bound || !w.store.pending) return;
    w.store.pending = false;
    if (w.fillPending) {
        w.fillPending = false;
        fillArea(w.image, w.image.rect(), blankColor(w));
        fillArea(w.tail, w.tail.rect(), blankColor(w));
    } else {
        copyRows(viewPixels(w.store), w.store.stride, w.own.constBits(), w.own.bytesPerLine(), w.image.size());
    }
    releaseOwn(w);
}

// Checks a bound view against the store Qt has now. A view that drawing
// replaced (a shared copy detached) already has pixels of its own; one whose
// store only swapped its buffer follows it to the new one, which holds the
// same pixels; one whose client moved within the same store takes a copy of
// them; one whose store Qt replaced may point to freed memory and is never
// read: the area is blank and painted again (unless its pixels are still
// waiting in own).
void checkStore(Window &w) {
    if (!w.store.bound) return;
    if (w.image.constBits() != viewPixels(w.store)) {
        if (!w.tail.isNull()) {
            ownPixels(w);  // the rows of the copy, above the tail
            return;
        }
        w.store.bound = w.store.pending = false;
        return;
    }
    const StoreChange change = storeChange(w, w.store);
    if (change == StoreChange::Swapped) {
        w.store.bits = storeImage(w)->constBits();
        w.image = QImage(viewPixels(w.store), w.image.width(), w.image.height(), w.store.stride, w.store.format);
    } else if (change == StoreChange::Other) {
        const bool pending = w.store.pending;
        const QSize size = deviceSize(w);
        w.store.bound = w.store.pending = false;
        w.image = w.tail = QImage();
        viewOwn(w, size);
        if (pending) return;
        fillArea(w.image, w.image.rect(), blankColor(w));
        invalidateRegion(w, QRegion(0, 0, w.clientSize.width(), w.clientSize.height()), true);
        return;
    }
    if (storeOffset(w, w.store.ratio) != w.store.offset) ownPixels(w);
}

// Makes the retained image the client's place in the store, its pixels
// waiting in own until the first drawing; false where the store cannot take
// it (another scale, a client not beginning inside it). Rows of the image
// below the store's end (never on screen) become the tail.
bool bindStore(Window &w, QImage &store) {
    if (w.store.bound) return true;
    // Qt's Wayland store clears the area of each paint event before the
    // widgets paint (its buffers have an alpha channel): what WM_PAINT drew
    // there outside one would be gone. Such a store gets a copy of each
    // painted area. (X11's store keeps its pixels: its image is
    // premultiplied too, but the window's visual has no alpha.)
    if (store.hasAlphaChannel() && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return false;
    settleKept(w);
    if (w.image.isNull() || w.scale != store.devicePixelRatio() || w.scale != w.frame->devicePixelRatioF())
        return false;
    const QPoint offset = storeOffset(w, w.scale);
    const QRect place(offset, w.image.size());
    const QRect fit = place & store.rect();
    if (fit.isEmpty() || fit.topLeft() != offset || fit.width() != place.width()) return false;
    ownPixels(w);
    // The store's own pixels, without detaching Qt's image from them.
    auto *bits = const_cast<uchar *>(store.constBits());
    const qsizetype stride = store.bytesPerLine();
    const QBackingStore *owner = w.frame->backingStore();
    w.store = Window::StoreView{true,         true,           owner,        owner->size(),
                                bits,         store.size(),   stride,       store.format(),
                                store.devicePixelRatio(),     offset};
    w.image = QImage(viewPixels(w.store), fit.width(), fit.height(), stride, store.format());
    // (A copy: own keeps every pixel while they wait there.)
    const int below = place.height() - fit.height();
    if (below > 0) w.tail = w.own.copy(0, fit.height(), fit.width(), below);
    return true;
}

// Puts what the paint event asks for of an image that is not bound into
// the store at the client's place, as Qt's painter would draw it there: at
// the store's scale, unscaled. That is Qt's device region of the paint and
// the device pixels the image gives the same logical area (at a fractional
// scale the two grids may differ by a pixel at an edge).
void copyIntoStore(const Window &w, QImage &store, const QRegion &deviceClip, const QRegion &area) {
    const QPoint offset = storeOffset(w, w.scale);
    const QRect place = QRect(offset, w.image.size()) & store.rect();
    QRegion copied = deviceClip;
    for (const QRect &r : area)
        copied += QRect(QPoint(toDevice(r.left(), w.scale), toDevice(r.top(), w.scale)),
                        QPoint(toDevice(r.right() + 1LL, w.scale) - 1, toDevice(r.bottom() + 1LL, w.scale) - 1))
                      .translated(offset);
    auto *bits = const_cast<uchar *>(store.constBits());
    const qsizetype stride = store.bytesPerLine();
    for (const QRect &r : copied & place) {
        const uchar *from = w.image.constScanLine(r.top() - offset.y()) + qsizetype(r.left() - offset.x()) * 4;
        copyRows(bits + qsizetype(r.top()) * stride + qsizetype(r.left()) * 4, stride, from, w.image.bytesPerLine(),
                 r.size());
    }
}

// The event that sends WM_PAINT for what is still invalid and then puts what
// the paints drew on the screen.
const QEvent::Type flushEvent = QEvent::Type(QEvent::User + 0x5d1);

// On X11 the layer puts a bound store on the screen itself. What WM_PAINT
// drew is in the store already; a repaint of Qt's would paint nothing and
// first wait for the X server to answer (before each paint Qt makes sure
// the server has read the last image it sent), which costs a round trip at
// every move. At a fractional scale the store's device pixels of a logical
// area may round otherwise than the image's: Qt's repaint shows those.
bool flushesDirectly(const Window &w) {
    static const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    return x11 && w.store.bound && !w.store.pending && w.frame && w.frame->windowHandle() &&
           w.scale == std::floor(w.scale);
}

void postFlush(Window &w) {
    if (w.flushPosted) return;
    w.flushPosted = true;
    QCoreApplication::postEvent(w.client, new QEvent(flushEvent), Qt::LowEventPriority);
}

// Adds the part of a rectangle inside the client area to the update region
// and asks Qt to repaint it (or, flushing directly, for the flush event). A
// rectangle goes in as one: a drag adds several at every move, and QRegion
// unites a rectangle far more cheaply than a region of one.
void invalidateClientRect(Window &w, const QRect &rect, bool erase) {
    const QRect added = rect & QRect(0, 0, w.clientSize.width(), w.clientSize.height());
    if (added.isEmpty()) return;
    w.update += added;
    w.erase = w.erase || erase;
    if (!w.client) return;
    if (flushesDirectly(w))
        postFlush(w);
    else
        w.client->update(added);
}

void invalidateRect(Window &w, const RECT *rect, bool erase) {
    const RECT whole{0, 0, w.clientSize.width(), w.clientSize.height()};
    if (recording) w.invalidated.push_back(rect ? *rect : whole);
    invalidateClientRect(w, rectOf(rect ? *rect : whole), erase);
}

}  // namespace

void recordInvalidations(bool on) {
    recording = on;
    if (on) return;
    for (HWND each : liveWindows())
        if (Window *w = findWindow(each)) w->invalidated = std::vector<RECT>();
}

void invalidateRegion(Window &w, const QRegion &region, bool erase) {
    for (const QRect &r : region) invalidateClientRect(w, r, erase);
}

void paintPending(HWND window) {
    Window *w = findWindow(window);
    if (!w || !w->visible || w->destroying || w->update.isEmpty()) return;
    // A request made while a paint runs is painted at once, nested, as
    // Windows does; but not before that paint has taken its region with
    // BeginPaint, when it would only ask for itself again without end.
    if (w->painting && !w->beganPaint) return;
    if (!w->sizeSent) {
        clientGeometryChanged(window);
        if (!(w = findWindow(window))) return;
    }
    const bool outerPainting = w->painting, outerBegan = w->beganPaint;
    w->painting = true;
    w->beganPaint = false;
    callWindowProc(window, WM_PAINT, 0, 0);
    if ((w = findWindow(window))) {
        // A procedure that never called BeginPaint would be asked forever.
        if (!w->beganPaint) {
            w->update = QRegion();
            w->erase = false;
        }
        w->painting = outerPainting;
        w->beganPaint = outerBegan;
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

void deferErase(Window &w, const QRegion &area, QRgb color) {
    if (!w.eraseArea.isEmpty() && w.eraseColor != color) settleErase(w);
    w.eraseArea += area;
    w.eraseColor = color;
}

void settleErase(Window &w, const QRegion &covered) {
    if (w.eraseArea.isEmpty()) return;
    const QRegion area = std::exchange(w.eraseArea, QRegion()) - covered;
    // Rows below the image are the tail's.
    const QRect below(0, w.image.height(), w.tail.width(), w.tail.height());
    for (const QRect &r : area) {
        fillArea(w.image, r & w.image.rect(), w.eraseColor);
        if (!w.tail.isNull()) fillArea(w.tail, (r & below).translated(0, -below.top()), w.eraseColor);
    }
}

void coverErase(Window &w, const QRegion &covered) { w.eraseArea -= covered; }

QImage &clientSurface(Window &w) {
    clientSurfaceForDrawing(w);
    settleErase(w);
    return w.image;
}

QImage &clientSurfaceForDrawing(Window &w) {
    settleKept(w);
    checkStore(w);
    fillView(w);
    if (w.fillPending && !w.store.bound) {
        w.fillPending = false;
        fillArea(w.image, w.image.rect(), blankColor(w));
    }
    return w.image;
}

QImage clientPixels(Window &w) {
    const QImage &image = clientSurface(w);
    if (w.tail.isNull()) return ownCopy(image);
    QImage all(deviceSize(w), QImage::Format_RGB32);
    copyRows(all.bits(), all.bytesPerLine(), image.constBits(), image.bytesPerLine(), image.size());
    copyRows(all.scanLine(image.height()), all.bytesPerLine(), w.tail.constBits(), w.tail.bytesPerLine(),
             w.tail.size());
    return all;
}

void unbindStore(Window &w) {
    settleErase(w);
    checkStore(w);
    if (w.store.bound) ownPixels(w);
}

void settleKept(Window &w) {
    if (!w.kept.waiting) return;
    w.kept.waiting = false;
    const QImage from = std::move(w.kept.from), tail = std::move(w.kept.tail);
    if (!sameStore(w, w.kept.view)) {
        // Qt replaced the store unannounced: its pixels are gone.
        fillArea(w.image, w.image.rect(), blankColor(w));
        invalidateRegion(w, QRegion(0, 0, w.clientSize.width(), w.clientSize.height()), true);
        return;
    }
    const QSize size = w.image.size(), old(from.width(), from.height() + tail.height()), kept = old.boundedTo(size);
    copyRows(w.image.bits(), w.image.bytesPerLine(), from.constBits(), from.bytesPerLine(),
             QSize(kept.width(), std::min(kept.height(), from.height())));
    if (kept.height() > from.height())
        copyRows(w.image.scanLine(from.height()), w.image.bytesPerLine(), tail.constBits(), tail.bytesPerLine(),
                 QSize(kept.width(), kept.height() - from.height()));
    blankBeyond(w, old);
}

void resizeClientImage(Window &w, const QSize &size, bool keep) {
    settleErase(w);
    settleKept(w);
    checkStore(w);
    if (keep && w.store.bound && !w.store.pending && size != deviceSize(w)) {
        // The old pixels stay where they are, in the store Qt replaces only
        // at its next repaint (and the tail with them).
        w.kept = Window::Kept{true, w.image, std::exchange(w.tail, QImage()), w.store};
        w.store.bound = false;
        w.keepOwn = true;
        w.image = QImage();
        viewOwn(w, size);
        return;
    }
    ownPixels(w);
    const QSize old = keep ? w.image.size() : QSize(0, 0);
    if (keep && old != size) w.keepOwn = true;
    viewOwn(w, size);
    blankBeyond(w, old);
}

LRESULT sendErase(HWND window, HDC dc, const QRegion &region) {
    Window *w = findWindow(window);
    if (!w) return 0;
    // (A region covers the client area only where its bounds do; most are
    // far smaller, and need no subtraction to tell.)
    const QRect client(0, 0, w->clientSize.width(), w->clientSize.height());
    const bool whole = client.isEmpty() ||
                       (region.boundingRect().contains(client) && (QRegion(client) - region).isEmpty());
    HDC outer = w->erasingWhole;
    w->erasingWhole = whole ? dc : nullptr;
    const LRESULT result = callWindowProc(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    if ((w = findWindow(window))) w->erasingWhole = outer;
    return result;
}

bool erasingAll(Window &w, HDC dc) {
    if (!dc || dc != w.erasingWhole) return false;
    if (w.kept.waiting) {
        w.kept = Window::Kept{};
        w.fillPending = true;
        return true;
    }
    if (w.store.bound && w.store.pending) {
        w.store.pending = false;
        releaseOwn(w);
    }
    return false;
}

bool ClientWidget::event(QEvent *event) {
    if (event->type() != flushEvent) return QWidget::event(event);
    Window *w = findWindow(handle);
    if (!w) return true;
    w->flushPosted = false;
    if (flushesDirectly(*w)) {
        paintPending(handle);
        if (!(w = findWindow(handle))) return true;
    }
    const QRegion drawn = std::exchange(w->unflushed, QRegion());
    if (!flushesDirectly(*w))
        // Unbound since (hidden, resized, replaced): Qt's repaint paints what
        // is still invalid and shows it all.
        update(drawn + w->update);
    else if (!drawn.isEmpty())
        w->frame->backingStore()->flush(drawn.translated(mapTo(w->frame, QPoint(0, 0))), w->frame->windowHandle());
    return true;
}

void ClientWidget::paintEvent(QPaintEvent *event) {
    Window *w = findWindow(handle);
    if (!w) {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::white);
        return;
    }
    // The image at the resolution of the screen the window is on now.
    if (pixelRatio(*w) != w->scale) {
        clientGeometryChanged(handle);
        if (!(w = findWindow(handle))) return;
    }
    // Painting into the store itself (not a grab into another device): an
    // image bound before WM_PAINT draws on screen with nothing to copy, and
    // the paint event needs no painter at all. Qt sends it with the widget
    // redirected to the device it paints into.
    checkStore(*w);  // a store Qt replaced leaves the area to paint again
    QImage *store = storeImage(*w);
    const bool intoStore = store && redirected(nullptr) == store;
    if (intoStore) bindStore(*w, *store);
    paintPending(handle);
    if (!(w = findWindow(handle))) return;
    // Qt puts this area on the screen now; what the paint drew beyond it waits for the flush event.
    if (intoStore) w->unflushed -= event->region();
    clientSurface(*w);
    ++w->shownPaints;
    if (w->store.bound && intoStore) return;
    QPainter painter(this);
    QPaintEngine *engine = painter.paintEngine();
    // Not bound (at a fractional scale the image may be a device pixel
    // larger than its place in the store): what Qt's painter would draw of
    // it is copied.
    if ((store = storeImage(*w)) && engine && engine->paintDevice() == store &&
        store->devicePixelRatio() == w->scale && w->image.format() == QImage::Format_RGB32) {
        const QRegion clip = engine->systemClip();
        copyIntoStore(*w, *store, clip.isEmpty() ? QRegion(store->rect()) : clip, event->region());
        return;
    }
    // Shown through a view of its pixels that carries the device pixel
    // ratio: setting the ratio on a copy of the image would copy every pixel
    // of it at every paint event.
    QImage &image = w->image;
    QImage view(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
    view.setDevicePixelRatio(w->scale);
    painter.drawImage(QPoint(0, 0), view);
}

// Qt repaints a widget whole when it gains or loses the focus, for a focus
// frame the client area never draws: a menu opening and closing would send
// all of it to the screen again.
void ClientWidget::focusInEvent(QFocusEvent *) {}
void ClientWidget::focusOutEvent(QFocusEvent *) {}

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
    if (flushesDirectly(*w)) {
        w->unflushed += region;
        postFlush(*w);
    }
    HDC dc = createWindowDC(window, region);
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    const QRect bounds = region.boundingRect();
    if (!bounds.isEmpty()) paint->rcPaint = RECT{bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1};
    if (erase) paint->fErase = sendErase(window, dc, region) ? FALSE : TRUE;
    return dc;
}

/* Releases the paint's DC. */
BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT *paint) {
    if (!paint) return FALSE;
    releaseWindowDC(paint->hdc);
    return TRUE;
}
