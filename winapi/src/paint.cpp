// The update region, WM_PAINT and the retained client image. Qt's paint
// event of the client widget first lets the program paint what is pending,
// then shows the retained image.
#include <QPaintEvent>
#include <QPainter>

#include "windowing.h"

namespace winapi {

namespace {

QRect rectOf(const RECT &r) {
    if (r.right <= r.left || r.bottom <= r.top) return QRect();
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

bool recording = false;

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
    // Shown through a view of its pixels that carries the device pixel
    // ratio: setting the ratio on a copy of the image would copy every pixel
    // of it at every paint event.
    QImage &image = w->image;
    QImage view(image.bits(), image.width(), image.height(), image.bytesPerLine(), image.format());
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
