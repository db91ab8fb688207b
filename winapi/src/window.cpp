// Window classes, the window table, the message queue and the message loop.
// Each window is a Qt top-level (FrameWidget) with a menu bar and a client
// widget; Qt's event handlers call the window procedure directly, posted
// messages wait in the queue until GetMessageA takes them.
#include <QCloseEvent>
#include <QHideEvent>
#include <QMoveEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSessionManager>
#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <memory>

#include "identity.h"
#include "windowing.h"

namespace winapi {

namespace {

struct WindowClass {
    UINT style = 0;
    WNDPROC procedure = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HBRUSH background = nullptr;
    bool hasMenu = false;
    bool menuIsNumber = false;
    WORD menuNumber = 0;
    std::string menuName;
    ATOM atom = 0;
};

std::string classKey(LPCSTR name) {
    std::string key = name;
    for (char &c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

struct Registry {
    std::map<std::string, WindowClass> classes;
    ATOM nextAtom = 0xC000;
    std::map<HWND, std::unique_ptr<Window>> windows;
    uintptr_t nextHandle = 0x10000;
    std::deque<MSG> queue;
    bool quitPending = false;
    int quitCode = 0;
    QEventLoop *waiting = nullptr;  // GetMessageA's sleep, woken by a post
    HWND menuKeyDown = nullptr;     // F10 went down here, no other system key since
    bool sessionHooked = false;
};

Registry &registry() {
    static Registry instance;
    return instance;
}

DWORD messageTime() {
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return DWORD(clock.elapsed());
}

void wakeMessageLoop() {
    if (registry().waiting) registry().waiting->quit();
}

// Every window without WS_POPUP or WS_CHILD has a caption on Windows.
DWORD effectiveStyle(DWORD style) {
    if (!(style & (WS_POPUP | WS_CHILD))) style |= WS_CAPTION;
    return style;
}

// What Windows keeps around the client area of a window of the style: the
// raised edge of a sizing or dialog frame, the sizing border, the thin line
// of WS_BORDER or a dialog frame, the caption and the menu bar, all from the
// system metrics.
QMargins windowsFrame(DWORD style, bool hasMenu) {
    auto edge = [style](int frame, int dialogFrame, int border) {
        int width = 0;
        if (style & (WS_THICKFRAME | WS_DLGFRAME)) width += GetSystemMetrics(dialogFrame) - GetSystemMetrics(border);
        if (style & WS_THICKFRAME) width += GetSystemMetrics(frame) - GetSystemMetrics(dialogFrame);
        if (style & (WS_BORDER | WS_DLGFRAME)) width += GetSystemMetrics(border);
        return width;
    };
    const int x = edge(SM_CXFRAME, SM_CXDLGFRAME, SM_CXBORDER);
    const int y = edge(SM_CYFRAME, SM_CYDLGFRAME, SM_CYBORDER);
    int top = y;
    if ((style & WS_CAPTION) == WS_CAPTION) top += GetSystemMetrics(SM_CYCAPTION);
    if (hasMenu && !(style & WS_CHILD)) top += GetSystemMetrics(SM_CYMENU);
    return QMargins(x, top, x, y);
}

// Sizes the top-level so that its client widget has the client size: the
// menu bar of the platform's style above it, the window system's
// decoration around it.
void fitFrameToClient(Window &window) {
    const QSize client = window.clientSize;
    if (window.menuBar) window.menuBar->ensurePolished();
    const QSize frame(client.width(), client.height() + menuBarHeight(window, client.width()));
    if (window.frame->size() != frame) window.frame->resize(frame);
    layoutFrame(window);
}

void sendSize(HWND handle) {
    Window *w = findWindow(handle);
    if (!w) return;
    w->sizeSent = true;
    w->sizeOwed = false;
    const WPARAM type = w->minimized                             ? SIZE_MINIMIZED
                        : w->frame && w->frame->isMaximized() ? SIZE_MAXIMIZED
                                                              : SIZE_RESTORED;
    callWindowProc(handle, WM_SIZE, type, MAKELPARAM(w->clientSize.width(), w->clientSize.height()));
}

// Erases the update region at once where erasing was asked, as Windows does
// when a window shows; it stays marked for erasing when the procedure
// declines (WM_ERASEBKGND answered 0).
void eraseNow(HWND handle) {
    Window *w = findWindow(handle);
    if (!w || !w->visible || w->minimized || !w->erase || w->update.isEmpty()) return;
    HDC dc = createWindowDC(handle, w->update);
    const LRESULT erased = sendErase(handle, dc, w->update);
    releaseWindowDC(dc);
    if ((w = findWindow(handle)) && erased) w->erase = false;
}

// The end of a show or a restore: the background first, then the size the
// program has not been told yet.
void finishShowing(HWND handle) {
    Window *w = findWindow(handle);
    if (!w || !w->visible || w->minimized) return;
    eraseNow(handle);
    if ((w = findWindow(handle)) && (w->sizeOwed || !w->sizeSent)) sendSize(handle);
}

const WindowClass *findClass(LPCSTR name) {
    Registry &r = registry();
    if (!name) return nullptr;
    if (IS_INTRESOURCE(name)) {
        ATOM atom = LOWORD(reinterpret_cast<ULONG_PTR>(name));
        for (const auto &entry : r.classes)
            if (entry.second.atom == atom) return &entry.second;
        return nullptr;
    }
    auto it = r.classes.find(classKey(name));
    return it == r.classes.end() ? nullptr : &it->second;
}

// Every window is asked before the session ends; the first refusal stops the asking.
bool askEndSession() {
    for (HWND window : liveWindows())
        if (findWindow(window) && callWindowProc(window, WM_QUERYENDSESSION, 0, 0) == 0) return false;
    return true;
}

void hookSessionManagement() {
    Registry &r = registry();
    if (r.sessionHooked) return;
    r.sessionHooked = true;
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app) return;
    QObject::connect(app, &QGuiApplication::commitDataRequest, app, [](QSessionManager &manager) {
        if (!askEndSession() && manager.allowsInteraction()) manager.cancel();
    });
}

}  // namespace

void beforeStoreReplaced(HWND handle) {
    Window *w = findWindow(handle);
    if (!w || !w->kept.waiting) return;
    if (w->erase && (QRegion(0, 0, w->clientSize.width(), w->clientSize.height()) - w->update).isEmpty())
        eraseNow(handle);
    if ((w = findWindow(handle))) settleKept(*w);
}

int menuBarHeight(const Window &window, int width) {
    if (!window.menuBar) return 0;
    const int height = window.menuBar->heightForWidth(width);
    return height > 0 ? height : window.menuBar->sizeHint().height();
}

Window *findWindow(HWND window) {
    auto &windows = registry().windows;
    auto it = windows.find(window);
    return it == windows.end() ? nullptr : it->second.get();
}

std::vector<HWND> liveWindows() {
    std::vector<HWND> result;
    for (const auto &entry : registry().windows) result.push_back(entry.first);
    return result;
}

LRESULT callWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window *w = findWindow(window);
    if (!w || !w->procedure) return 0;
    WNDPROC procedure = w->procedure;  // the record may go away during the call
    return procedure(window, message, wParam, lParam);
}

qreal pixelRatio(const Window &window) {
    if (window.pretendedScale > 0) return window.pretendedScale;
    if (const qreal every = testingState().deviceScale; every > 0) return every;
    return window.frame ? window.frame->devicePixelRatioF() : 1.0;
}

QWidget *topLevelWidget(HWND window) {
    Window *w = findWindow(window);
    return w ? w->frame.data() : nullptr;
}

QWidget *clientWidget(HWND window) {
    Window *w = findWindow(window);
    return w ? w->client : nullptr;
}

qreal windowScale(HWND window) {
    Window *w = findWindow(window);
    return w ? pixelRatio(*w) : 0;
}

bool isClassIcon(HICON icon) {
    if (!icon) return false;
    for (const auto &entry : registry().classes)
        if (entry.second.icon == icon) return true;
    return false;
}

QRect placeOnScreen(QSize size, QWidget *owner, const QPoint *at) {
    // What a title bar and frame usually take around a window's inside.
    const QMargins decoration(4, 30, 4, 4);
    QScreen *screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) return QRect(at ? *at : QPoint(), size);
    const QRect area = screen->availableGeometry();
    size = size.boundedTo(area.marginsRemoved(decoration).size());
    const QSize outer = size.grownBy(decoration);
    QPoint place;
    if (at)
        place = *at;
    else if (owner)
        place = owner->frameGeometry().center() - QPoint(outer.width() / 2, outer.height() / 2);
    else
        place = area.center() - QPoint(outer.width() / 2, outer.height() / 2);
    place.setX(std::clamp(place.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
    place.setY(std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    return QRect(place, size);
}

void layoutFrame(Window &window) {
    if (!window.frame) return;
    const int width = window.frame->width();
    const int barHeight = menuBarHeight(window, width);
    if (window.menuBar) window.menuBar->setGeometry(0, 0, width, barHeight);
    window.client->setGeometry(0, barHeight, width, std::max(0, window.frame->height() - barHeight));
}

void clientGeometryChanged(HWND handle) {
    Window *w = findWindow(handle);
    if (!w || !w->client || w->destroying || w->minimized) return;
    const qreal ratio = pixelRatio(*w);
    const QSize size = w->client->size();
    const QSize old = w->clientSize;
    if (size != old || ratio != w->scale) {
        // A new density (another screen) keeps nothing of the old image.
        const bool rescaled = ratio != w->scale;
        resizeClientImage(*w, toDevice(size, ratio), !rescaled);
        w->scale = ratio;
        w->clientSize = size;
        w->update &= QRegion(0, 0, size.width(), size.height());
        // The class styles ask for the whole area when a dimension changes;
        // otherwise only what the resize uncovered needs painting.
        const bool whole = rescaled || (w->classStyle & CS_HREDRAW && old.width() != size.width()) ||
                           (w->classStyle & CS_VREDRAW && old.height() != size.height());
        QRegion fresh(0, 0, size.width(), size.height());
        if (!whole) fresh -= QRegion(0, 0, old.width(), old.height());
        invalidateRegion(*w, fresh, true);
        if (size != old) w->sizeOwed = true;
    }
    // The first WM_SIZE waits for the window to show; during a show or a
    // restore it follows the erase.
    if ((w->sizeOwed || !w->sizeSent) && (w->sizeSent || w->visible) && !w->showing) sendSize(handle);
}

void windowStateChanged(HWND handle) {
    Window *w = findWindow(handle);
    if (!w || !w->frame || w->destroying) return;
    const bool minimized = w->frame->isMinimized();
    if (minimized == w->minimized) return;
    w->minimized = minimized;
    if (minimized) {
        // Nothing of the client area is left to paint.
        w->clientSize = QSize(0, 0);
        w->store.bound = w->store.pending = w->fillPending = false;
        w->kept = Window::Kept{};
        w->image = w->own = w->tail = QImage();
        w->update = QRegion();
        w->erase = false;
        sendSize(handle);
        return;
    }
    const bool wasShowing = w->showing;
    w->showing = true;
    clientGeometryChanged(handle);
    if ((w = findWindow(handle))) w->showing = wasShowing;
    if (!wasShowing) finishShowing(handle);
}

FrameWidget::FrameWidget(HWND window) : QWidget(nullptr), handle(window) {
    setAttribute(Qt::WA_QuitOnClose, false);
}

void FrameWidget::closeEvent(QCloseEvent *event) {
    // The program decides: DefWindowProcA destroys the window on WM_CLOSE.
    event->ignore();
    if (Window *w = findWindow(handle); w && !w->destroying) SendMessageA(handle, WM_CLOSE, 0, 0);
}

// Qt replaces the backing store's image when the top-level changes size (at
// its next repaint), and may drop it while hidden or on another screen: the
// retained image takes its pixels back first, or, after a resize, just
// before Qt's repaint.
void FrameWidget::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (Window *w = findWindow(handle)) {
        layoutFrame(*w);
        clientGeometryChanged(handle);
        beforeStoreReplaced(handle);
        // (A client of the same size as before is still bound.)
        if ((w = findWindow(handle))) unbindStore(*w);
    }
}

void FrameWidget::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (Window *w = findWindow(handle)) unbindStore(*w);
}

bool FrameWidget::event(QEvent *event) {
    if (event->type() == QEvent::ScreenChangeInternal)
        if (Window *w = findWindow(handle)) unbindStore(*w);
    // (Qt's repaint, which replaces a store of another size.)
    if (event->type() == QEvent::UpdateRequest) beforeStoreReplaced(handle);
    const bool result = QWidget::event(event);
    switch (event->type()) {
    case QEvent::ScreenChangeInternal:
        // A screen of another density needs the image at its resolution
        // (once the window has shown: WM_CREATE comes before any WM_SIZE).
        if (Window *w = findWindow(handle); w && w->sizeSent) clientGeometryChanged(handle);
        break;
    case QEvent::WindowStateChange:
        windowStateChanged(handle);
        break;
    default:
        break;
    }
    return result;
}

ClientWidget::ClientWidget(HWND window, QWidget *parent) : QWidget(parent), handle(window) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void ClientWidget::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    clientGeometryChanged(handle);
    beforeStoreReplaced(handle);
}

void ClientWidget::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    // (Qt tells a move also where a resize left the place as it was.)
    if (event->pos() == event->oldPos()) return;
    if (Window *w = findWindow(handle)) unbindStore(*w);
}

void ClientWidget::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (Window *w = findWindow(handle)) unbindStore(*w);
}

}  // namespace winapi

using namespace winapi;

/* Registers a window class under its name (case does not matter); 0 when the
 * name is taken or the class has no name or procedure. */
ATOM WINAPI RegisterClassA(const WNDCLASSA *windowClass) {
    if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName ||
        IS_INTRESOURCE(windowClass->lpszClassName))
        return 0;
    Registry &r = registry();
    std::string key = classKey(windowClass->lpszClassName);
    if (r.classes.count(key)) return 0;
    WindowClass c;
    c.style = windowClass->style;
    c.procedure = windowClass->lpfnWndProc;
    c.instance = windowClass->hInstance;
    c.icon = windowClass->hIcon;
    c.background = windowClass->hbrBackground;
    if (LPCSTR menu = windowClass->lpszMenuName) {
        c.hasMenu = true;
        c.menuIsNumber = IS_INTRESOURCE(menu);
        if (c.menuIsNumber)
            c.menuNumber = LOWORD(reinterpret_cast<ULONG_PTR>(menu));
        else
            c.menuName = menu;
    }
    c.atom = r.nextAtom++;
    ATOM atom = c.atom;
    r.classes.emplace(key, std::move(c));
    return atom;
}

/* Creates a top-level window of a registered class: WM_CREATE (lParam the
 * CREATESTRUCTA) before it returns. The size includes frame, caption and menu
 * bar by the Windows metrics (an overlapped window has a caption and at least
 * the minimum tracking size); the window system's decoration comes on top.
 * The first WM_SIZE comes when the window first shows. NULL when the class is
 * unknown or WM_CREATE answers -1. */
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    ensureApplication();
    const WindowClass *c = findClass(className);
    if (!c) return nullptr;
    hookSessionManagement();
    Registry &r = registry();
    HWND handle = reinterpret_cast<HWND>(r.nextHandle);
    r.nextHandle += 4;

    auto owned = std::make_unique<Window>();
    Window &w = *owned;
    w.handle = handle;
    w.className = className && !IS_INTRESOURCE(className) ? className : "";
    w.classStyle = c->style;
    w.procedure = c->procedure;
    w.background = c->background;
    w.style = effectiveStyle(style) & ~WS_VISIBLE;
    r.windows.emplace(handle, std::move(owned));

    w.frame = new FrameWidget(handle);
    w.frame->setWindowTitle(QString::fromUtf8(windowName ? windowName : ""));
    // The desktop shows every window of the program with the program's own
    // desktop icon; the class icon stands in where there is none.
    if (!desktopIcon().isNull())
        giveDesktopIcon(w.frame);
    else if (IconObject *icon = iconObject(c->icon))
        w.frame->setWindowIcon(icon->icon());
    if (c->hasMenu) {
        auto *bar = new QMenuBar(w.frame);
        bar->setNativeMenuBar(false);  // part of the window, above the client area
        w.menu = createMenuBar(handle, c->menuIsNumber ? MAKEINTRESOURCEA(c->menuNumber) : c->menuName.c_str(), bar);
        if (w.menu)
            w.menuBar = bar;
        else
            delete bar;
    }
    w.client = new ClientWidget(handle, w.frame);
    w.frame->setFocusProxy(w.client);

    if (width == CW_USEDEFAULT || height == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    if (!(w.style & (WS_POPUP | WS_CHILD))) {
        width = std::max(width, GetSystemMetrics(SM_CXMINTRACK));
        height = std::max(height, GetSystemMetrics(SM_CYMINTRACK));
    }
    const QMargins frame = windowsFrame(w.style, w.menuBar != nullptr);
    w.clientSize = QSize(std::max(0, width - frame.left() - frame.right()),
                         std::max(0, height - frame.top() - frame.bottom()));
    fitFrameToClient(w);
    if (x != CW_USEDEFAULT) w.frame->move(x, y);
    w.clientSize = w.client->size();  // what the widget took of it (Qt bounds a widget's size)
    w.scale = pixelRatio(w);
    resizeClientImage(w, toDevice(w.clientSize, w.scale), false);
    invalidateRegion(w, QRegion(0, 0, w.clientSize.width(), w.clientSize.height()), true);

    CREATESTRUCTA create{param,       instance,   menu,      parent, height, width, y, x, LONG(style),
                         windowName, className, exStyle};
    if (callWindowProc(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (!findWindow(handle)) return nullptr;
    if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
    return findWindow(handle) ? handle : nullptr;
}

/* Shows (normal, minimised, maximised) or hides the window; whether it was
 * visible before. Showing erases what waits for it at once; the first show
 * sends the first WM_SIZE, minimising WM_SIZE with SIZE_MINIMIZED and 0 x 0,
 * restoring the size again. */
BOOL WINAPI ShowWindow(HWND window, int command) {
    Window *w = findWindow(window);
    if (!w || !w->frame) return FALSE;
    const BOOL wasVisible = w->visible;
    if (command == SW_HIDE) {
        w->visible = false;
        w->shownPaints = 0;
        w->style &= ~WS_VISIBLE;
        w->frame->hide();
        return wasVisible;
    }
    // Keep the client size the window was created with, whatever the menu bar's height once polished.
    if (!w->sizeSent && !w->minimized) fitFrameToClient(*w);
    w->showing = true;
    switch (command) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        w->frame->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        w->frame->showMaximized();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        w->frame->showNormal();
        break;
    default:
        w->frame->show();
        break;
    }
    if (!(w = findWindow(window))) return wasVisible;
    w->visible = true;
    w->style |= WS_VISIBLE;
    windowStateChanged(window);  // where Qt told no state change
    clientGeometryChanged(window);
    if (!(w = findWindow(window))) return wasVisible;
    w->showing = false;
    if (w->client && command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && command != SW_SHOWMINNOACTIVE)
        w->client->setFocus();
    finishShowing(window);
    return wasVisible;
}

/* The client area's size in logical pixels, with left and top 0. */
BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
    Window *w = findWindow(window);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->clientSize.width(), w->clientSize.height()};
    return TRUE;
}

/* Sleeps in Qt's event loop until a message is posted (for the window, or any
 * with NULL; first and last 0 take every message); 0 once it takes WM_QUIT. */
BOOL WINAPI GetMessageA(LPMSG message, HWND window, UINT first, UINT last) {
    if (!message) return -1;
    if (window && !findWindow(window)) return -1;
    ensureApplication();
    Registry &r = registry();
    auto matches = [&](const MSG &m) {
        if (window && m.hwnd != window) return false;
        if ((first || last) && (m.message < first || m.message > last)) return false;
        return true;
    };
    for (;;) {
        auto it = std::find_if(r.queue.begin(), r.queue.end(), matches);
        if (it != r.queue.end()) {
            *message = *it;
            r.queue.erase(it);
            return TRUE;
        }
        // WM_QUIT comes once everything posted before it has been taken.
        if (r.quitPending) {
            r.quitPending = false;
            *message = MSG{nullptr, WM_QUIT, WPARAM(r.quitCode), 0, messageTime(), {0, 0}};
            return FALSE;
        }
        QEventLoop loop;
        QEventLoop *outer = r.waiting;
        r.waiting = &loop;
        loop.exec(QEventLoop::WaitForMoreEvents);
        r.waiting = outer;
    }
}

/* Key messages need no translation here; returns whether the message is a key message. */
BOOL WINAPI TranslateMessage(const MSG *message) {
    if (!message) return FALSE;
    switch (message->message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return TRUE;
    default:
        return FALSE;
    }
}

/* Hands a posted message to its window's procedure (WM_TIMER with a callback
 * in lParam to the callback) and returns the result; 0 for a dead window. */
LRESULT WINAPI DispatchMessageA(const MSG *message) {
    if (!message) return 0;
    if (message->message == WM_TIMER && message->lParam) {
        auto callback = reinterpret_cast<TIMERPROC>(message->lParam);
        callback(message->hwnd, WM_TIMER, message->wParam, messageTime());
        return 0;
    }
    if (!message->hwnd) return 0;
    return callWindowProc(message->hwnd, message->message, message->wParam, message->lParam);
}

/* The default handling: WM_CLOSE destroys the window, WM_ERASEBKGND fills the
 * update region with the class brush, WM_PAINT validates, WM_QUERYENDSESSION
 * agrees, F10 pressed and released alone puts the menu bar in its keyboard
 * mode (as a lone Alt does); the rest does nothing and returns 0. */
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window *w = findWindow(window);
    if (!w) return 0;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_ERASEBKGND: {
        COLORREF color;
        if (!classBrushColor(*w, color)) return 0;
        if (!erasingAll(*w, reinterpret_cast<HDC>(wParam))) fillClip(reinterpret_cast<HDC>(wParam), color);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        if (BeginPaint(window, &paint)) EndPaint(window, &paint);
        return 0;
    }
    case WM_QUERYENDSESSION:
        return 1;
    case WM_SYSKEYDOWN:
        // A repeat of F10 changes nothing; Shift+F10 and Ctrl+F10 mean other
        // things on Windows.
        if (wParam != VK_F10 || !(lParam & (LPARAM(1) << 30)))
            registry().menuKeyDown =
                wParam == VK_F10 && !GetKeyState(VK_SHIFT) && !GetKeyState(VK_CONTROL) ? window : nullptr;
        return 0;
    case WM_SYSKEYUP:
        if (wParam == VK_F10 && registry().menuKeyDown == window) enterMenuKeyboardMode(window);
        registry().menuKeyDown = nullptr;
        return 0;
    default:
        return 0;
    }
}

/* Hides the window, sends WM_DESTROY, kills its timers and menu and removes it;
 * FALSE when it is no window (or is being destroyed already). */
BOOL WINAPI DestroyWindow(HWND window) {
    Window *w = findWindow(window);
    if (!w || w->destroying) return FALSE;
    w->destroying = true;
    w->visible = false;
    unbindStore(*w);
    QPointer<FrameWidget> frame = w->frame;
    if (frame) frame->hide();
    callWindowProc(window, WM_DESTROY, 0, 0);
    killWindowTimers(window);
    if ((w = findWindow(window))) {
        destroyMenu(w->menu);
        w->menu = nullptr;
    }
    registry().windows.erase(window);
    // Qt may be inside one of the window's own handlers (a menu, the close button).
    if (frame) frame->deleteLater();
    return TRUE;
}

/* Posts WM_QUIT with the exit code as its wParam; GetMessageA takes it after
 * the messages posted before. */
void WINAPI PostQuitMessage(int exitCode) {
    Registry &r = registry();
    r.quitPending = true;
    r.quitCode = exitCode;
    wakeMessageLoop();
}

/* Calls the window procedure and returns its result only after it has run
 * (re-entrant: a window may send to itself); 0 for a dead window. */
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return callWindowProc(window, message, wParam, lParam);
}

/* Queues a message for GetMessageA (NULL: a message of the thread) and wakes
 * it; FALSE for a dead window. */
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !findWindow(window)) return FALSE;
    QPoint cursor = QCursor::pos();
    registry().queue.push_back(MSG{window, message, wParam, lParam, messageTime(), {cursor.x(), cursor.y()}});
    wakeMessageLoop();
    return TRUE;
}

namespace winapi {

void focusAfterBox(HWND owner) {
    Window *w = findWindow(owner);
    if (!w || w->destroying || !w->visible || !w->frame || !w->client) return;
    // Without a window manager the X server would hand the focus to the
    // root window, and a compositor may give it back only after the box's
    // closing animation: keys typed meanwhile would be lost.
    w->frame->activateWindow();
    w->client->setFocus(Qt::ActiveWindowFocusReason);
}

// For tests: what a session end would ask, without Qt's session manager.
bool queryEndSession() { return askEndSession(); }

void resetWindows() {
    Registry &r = registry();
    for (HWND window : liveWindows()) DestroyWindow(window);
    r.classes.clear();
    r.queue.clear();
    r.quitPending = false;
    r.quitCode = 0;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace winapi

/* The client widget's own mapping to the desktop, in logical pixels. */
BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) {
    QWidget *client = winapi::clientWidget(window);
    if (!client || !point) return FALSE;
    const QPoint global = client->mapToGlobal(QPoint(point->x, point->y));
    point->x = global.x();
    point->y = global.y();
    return TRUE;
}
