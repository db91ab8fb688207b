// Test hooks for windows, painting and the whole library's state.
#include <QCoreApplication>
#include <QEventLoop>
#include <QMenuBar>
#include <QTimer>

#include "testing.h"
#include "windowing.h"

namespace winapi::testing {

void init(int &argc, char **argv) { ensureApplication(&argc, argv); }

void processEvents(int milliseconds) {
    ensureApplication();
    if (milliseconds <= 0) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

HINSTANCE instance() { return moduleInstance(); }

QImage clientImage(HWND window) {
    Window *w = findWindow(window);
    if (!w) return QImage();
    const QImage &image = clientSurface(*w);
    // A view of Qt's store is copied: Qt may free those pixels later.
    if (!w->store.bound) return image;
    return ownCopy(image);
}

std::vector<HWND> windows() { return liveWindows(); }

qreal clientScale(HWND window) {
    Window *w = findWindow(window);
    return w ? w->scale : 0;
}

void recordInvalidatedRects(bool on) { recordInvalidations(on); }

std::vector<RECT> invalidatedRects(HWND window) {
    Window *w = findWindow(window);
    return w ? w->invalidated : std::vector<RECT>{};
}

GdiUsage gdiUsage() {
    const GdiCounts counts = gdiCounts();
    return {counts.created, counts.live, counts.dcs};
}

void clearInvalidatedRects(HWND window) {
    if (Window *w = findWindow(window)) w->invalidated.clear();
}

void setClientSize(HWND window, int width, int height) {
    Window *w = findWindow(window);
    if (!w || !w->frame) return;
    int bar = 0;
    if (w->menuBar) {
        bar = w->menuBar->heightForWidth(width);
        if (bar <= 0) bar = w->menuBar->sizeHint().height();
    }
    w->frame->resize(width, height + bar);
    if ((w = findWindow(window))) {
        layoutFrame(*w);
        clientGeometryChanged(window);
    }
}

void reset() {
    resetWindows();
    resetKeepingWindows();
}

void resetKeepingWindows() {
    killAllTimers();
    resetModalState();
    resetInput();
    setDeviceScale(0);
}

}  // namespace winapi::testing
