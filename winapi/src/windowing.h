// What the window, painting, GDI, timer, input and menu files share: the
// window record, the Qt widgets behind a window, and the calls between them.
#pragma once

#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QRegion>
#include <QSize>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "internal.h"

class QAction;
class QMenu;
class QMenuBar;

namespace winapi {

class FrameWidget;
class ClientWidget;

// One window of the window table. Client coordinates and the update region
// are in logical pixels, the same at every screen density; the retained image
// is at device resolution, scale device pixels per logical pixel.
struct Window {
    HWND handle = nullptr;
    std::string className;
    UINT classStyle = 0;
    WNDPROC procedure = nullptr;
    HBRUSH background = nullptr;
    DWORD style = 0;

    QPointer<FrameWidget> frame;  // the Qt top-level; deleted (later) by DestroyWindow
    ClientWidget *client = nullptr;
    QMenuBar *menuBar = nullptr;
    HMENU menu = nullptr;

    QSize clientSize;          // logical pixels; 0 x 0 while minimised
    bool sizeSent = false;     // the first WM_SIZE, which waits for the first show
    bool sizeOwed = false;     // a changed size waits to be told once the erasing is done
    bool showing = false;      // inside ShowWindow or a restore: WM_SIZE follows the erase
    bool minimized = false;
    bool visible = false;      // shown by ShowWindow and not hidden since
    bool destroying = false;

    QImage image;              // what WM_PAINT drew, client size at device resolution
    // Pixels of the window's own, where the image is not bound to the
    // store: the image is then a view of its top left. It is kept from one
    // size to the next (grown, and shrunk only when far too large), so that
    // a resize neither allocates nor copies more than it must.
    QImage own;
    bool keepOwn = false;      // own stays while bound, for the next resize: the window has been resized
    // The client's device rows below the store's end while bound (at a
    // fractional scale the image may be a row taller than its place there,
    // as each size rounds on its own): the view holds the rows that fit,
    // and these rows, never on screen, are kept apart in an image of just
    // them, so that own need not stay for them. Null otherwise.
    QImage tail;
    // While bound, image is a view of the client's place in the pixels of
    // Qt's backing store of the top-level, so that painting has nothing to
    // copy; the store as it was when bound, to see when Qt replaced it.
    struct StoreView {
        bool bound = false;
        // Bound, but the pixels are still in own: they go into the store at
        // the first drawing, unless an erase of the whole area comes first
        // and makes them needless (as after every resize of a window whose
        // class redraws it whole).
        bool pending = false;
        const void *store = nullptr;  // the QBackingStore, and its size in logical pixels
        QSize storeSize;
        const uchar *bits = nullptr;  // the store image's pixels
        QSize size;
        qsizetype stride = 0;
        QImage::Format format = QImage::Format_Invalid;
        qreal ratio = 0;
        QPoint offset;                // the client's place in it, device pixels
    } store;
    // After a resize, until Qt's next repaint replaces the store: the image
    // is a view of own at the new size whose pixels are still in the old
    // store (from, as it was bound), copied only when something needs them
    // before an erase of the whole area makes them needless.
    struct Kept {
        bool waiting = false;
        QImage from;
        QImage tail;  // the rows below from (the window's tail then)
        StoreView view;
    } kept;
    bool fillPending = false;  // the image is the class brush's colour throughout, not yet filled in
    // The default erase's fill of part of the image, not yet made: its
    // device pixels (rows below the image are the tail's) and colour. A
    // drawing that sets every pixel of a rectangle and no other takes that
    // rectangle out of it; any other touch of the pixels makes it first.
    QRegion eraseArea;
    QRgb eraseColor = 0;
    qreal scale = 1.0;         // device pixels per logical pixel of the image
    qreal pretendedScale = 0;  // testing::setDeviceScale for this window; 0: none
    QRegion update;            // the update region
    bool erase = false;        // the update region is to be erased first
    bool beganPaint = false;   // BeginPaint ran during the current WM_PAINT
    HDC erasingWhole = nullptr;  // the DC of a WM_ERASEBKGND running for the whole client area
    bool painting = false;     // WM_PAINT is running
    int shownPaints = 0;       // Qt's paint events of the client area since it was last shown
    // What WM_PAINT drew into a store the layer flushes itself, not yet on
    // the screen, and whether the flush event is on its way.
    QRegion unflushed;
    bool flushPosted = false;
    std::vector<RECT> invalidated;  // every InvalidateRect while tests record them
};

// ---- window.cpp ----------------------------------------------------------------
Window *findWindow(HWND window);
std::vector<HWND> liveWindows();
// The window procedure, called directly; 0 when the window is gone.
LRESULT callWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Device pixels per logical pixel of the window's screen.
qreal pixelRatio(const Window &window);
// Where logical coordinate v lies on the device grid of the scale: neighbours
// meet without gaps, and an integer scale gives exact blocks.
// (Far outside any image the result is held to a range where rectangles
// cannot overflow.)
inline int toDevice(long long v, qreal scale) {
    constexpr double limit = 1 << 29;
    if (scale == 1.0 && v >= -limit && v <= limit) return int(v);
    return int(std::clamp(std::floor(double(v) * scale + 0.5), -limit, limit));
}
inline QSize toDevice(const QSize &size, qreal scale) {
    return QSize(toDevice(size.width(), scale), toDevice(size.height(), scale));
}
// Re-reads the client widget's size: a changed size resizes the retained
// image, invalidates as the class styles ask, and sends WM_SIZE (the first
// one only once the window shows).
void clientGeometryChanged(HWND window);
// After a resize, before Qt's repaint replaces the store (at once on some
// platforms): the erase of the whole area at once where it is due (as
// Windows erases while resizing), so that the old store's pixels need not be
// kept; otherwise they are kept now.
void beforeStoreReplaced(HWND window);
// Follows the top-level's minimised state: WM_SIZE with SIZE_MINIMIZED and a
// 0 x 0 client, and on restoring the erase and the size again.
void windowStateChanged(HWND window);
// The height of the window's menu bar at the width, as Qt lays it out (0
// without one).
int menuBarHeight(const Window &window, int width);
// Puts the menu bar and the client widget in place inside the top-level.
void layoutFrame(Window &window);
// Sends WM_QUERYENDSESSION to every window; false at the first that refuses.
bool queryEndSession();
// Destroys every window and forgets classes and posted messages.
void resetWindows();

// ---- paint.cpp -------------------------------------------------------------------
// Adds to the update region and asks Qt for a repaint (not recorded for tests).
void invalidateRegion(Window &window, const QRegion &region, bool erase);
// Sends WM_PAINT when the window is visible and its update region not empty.
void paintPending(HWND window);
// Whether InvalidateRect keeps its rectangles in Window::invalidated; off
// unless a test switches it on, so a running program keeps no such record.
// Switching it off forgets every window's record.
void recordInvalidations(bool on);
// Erase colour of the class background brush; false when there is none.
bool classBrushColor(const Window &window, COLORREF &color);
// The retained image for GDI to draw into, after checking that a view of
// the backing store still is one: a store Qt replaced meanwhile is never
// touched (the area is blank and invalidated then).
QImage &clientSurface(Window &window);
// The same for a drawing call, which settles the erase waiting itself
// (Surface): the image as it is, the erase not made.
QImage &clientSurfaceForDrawing(Window &window);
// The default erase's fill of the device pixels: made later (eraseArea),
// with what an earlier one still waits for.
void deferErase(Window &window, const QRegion &area, QRgb color);
// Makes the erase that waits, but for the pixels of covered, which the
// drawing about to begin sets every one of.
void settleErase(Window &window, const QRegion &covered = QRegion());
// For a drawing that sets every pixel of covered and touches no other: the
// erase need not fill them, and waits for the rest.
void coverErase(Window &window, const QRegion &covered);
// Gives the retained image pixels of its own (a copy of the view) before Qt
// may replace or drop the backing store: resizes, moves, hiding, another
// screen, destruction. The next paint event binds it again.
void unbindStore(Window &window);
// Gives the retained image the device size: the pixels within the old and
// the new size kept where keep is set, the rest in the class brush's colour
// (white without one), as a window's area looks before anything is painted.
void resizeClientImage(Window &window, const QSize &size, bool keep);
// Sends WM_ERASEBKGND with the DC clipped to the region; its answer.
LRESULT sendErase(HWND window, HDC dc, const QRegion &region);
// Called by the default erase before it fills the DC: pixels waiting are no
// longer needed when the DC covers everything. True when the fill itself is
// left for later (the image is all the brush's colour from now on).
bool erasingAll(Window &window, HDC dc);
// Copies the pixels a resize kept in the old store into the image (where
// that store is still there; otherwise the area is blank and invalidated).
void settleKept(Window &window);
// The device size of the client's pixels: the image and the rows below it.
inline QSize deviceSize(const Window &window) {
    return QSize(window.image.width(), window.image.height() + window.tail.height());
}
// A deep copy of every pixel of the client (the rows below the store's end
// too), in the retained image's format.
QImage clientPixels(Window &window);
// A deep copy of the pixels in the retained image's format (RGB32), never
// sharing memory with the original, a view of Qt's store included.
inline QImage ownCopy(const QImage &image) {
    return image.format() == QImage::Format_RGB32 ? image.copy() : image.convertToFormat(QImage::Format_RGB32);
}

// ---- gdi.cpp ---------------------------------------------------------------------
// A DC drawing into the window's retained image, clipped to the region,
// with the black pen and white brush selected.
HDC createWindowDC(HWND window, const QRegion &clip);
void releaseWindowDC(HDC dc);
// The window whose image the DC draws into; null for other DCs.
HWND windowOfDC(HDC dc);
// The system colour (COLOR_APPWORKSPACE, ...).
COLORREF systemColor(int index);

// ---- raster.cpp ------------------------------------------------------------------
// Fills the DC's clip region with a solid colour.
void fillClip(HDC dc, COLORREF color);
// Sets width x height pixels of 32 bits, rows stride bytes apart from first,
// to the colour.
void fillPixels(uchar *first, qsizetype stride, int width, int height, QRgb color);

// ---- timer.cpp -------------------------------------------------------------------
void killWindowTimers(HWND window);
void killAllTimers();

// ---- menu.cpp ---------------------------------------------------------------------
// Builds the window's menu bar from the menu resource; null when there is none.
HMENU createMenuBar(HWND window, LPCSTR menuName, QMenuBar *bar);
void destroyMenu(HMENU menu);
// Puts the window's menu bar in its keyboard mode, the first menu
// highlighted, as a lone Alt does (or takes it out of it).
void enterMenuKeyboardMode(HWND window);
// The item of the window's menu with the command id: its action (null when
// there is none), its text with its & mnemonic, the pop-up holding it.
struct MenuCommand {
    QAction *action = nullptr;
    std::string text;
    QMenu *popup = nullptr;
};
MenuCommand menuCommand(HWND window, UINT id);

// ---- input.cpp ---------------------------------------------------------------------
void resetInput();

// The top-level Qt window of a window: menu bar above, client widget below.
// The close button asks the program (WM_CLOSE); only DestroyWindow closes it.
class FrameWidget : public QWidget {
public:
    explicit FrameWidget(HWND window);
    HWND handle;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;
};

// The client area: shows the retained image and turns Qt's input into messages.
class ClientWidget : public QWidget {
public:
    ClientWidget(HWND window, QWidget *parent);
    HWND handle;

protected:
    void paintEvent(QPaintEvent *event) override;            // paint.cpp
    void resizeEvent(QResizeEvent *event) override;          // window.cpp
    void moveEvent(QMoveEvent *event) override;              // window.cpp
    void hideEvent(QHideEvent *event) override;              // window.cpp
    void focusInEvent(QFocusEvent *event) override;          // paint.cpp
    void focusOutEvent(QFocusEvent *event) override;         // paint.cpp
    void mousePressEvent(QMouseEvent *event) override;       // input.cpp
    void mouseReleaseEvent(QMouseEvent *event) override;     // input.cpp
    void mouseMoveEvent(QMouseEvent *event) override;        // input.cpp
    void keyPressEvent(QKeyEvent *event) override;           // input.cpp
    void keyReleaseEvent(QKeyEvent *event) override;         // input.cpp
    bool focusNextPrevChild(bool next) override;             // input.cpp
    bool event(QEvent *event) override;                      // paint.cpp
};

}  // namespace winapi
