// Test hooks for windows, painting, scripted modal boxes and the whole
// library's state.
#include <QCoreApplication>
#include <QEventLoop>
#include <QMenuBar>
#include <QTimer>

#include "testing.h"
#include "windowing.h"

namespace winapi {

ModalScript &modalScript() {
    static ModalScript instance;
    return instance;
}

void reportUnexpected(const std::string &what) {
    if (modalScript().unexpected) modalScript().unexpected(what);
}

}  // namespace winapi

namespace winapi::testing {

namespace {

// Forgets the script, ends the dialogs and closes the help viewers.
void resetModalState() {
    ModalScript &state = modalScript();
    state.answers.clear();
    state.shown.clear();
    state.dialogActions.clear();
    endRunningDialogs();
    closeHelpViewers();
}

}  // namespace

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

void scriptMessageBox(int answer) { modalScript().answers.push_back(answer); }

const std::vector<ShownBox> &shownMessageBoxes() { return modalScript().shown; }

int pendingMessageBoxAnswers() { return static_cast<int>(modalScript().answers.size()); }

void scriptDialog(std::function<void(HWND dialog)> action) {
    modalScript().dialogActions.push_back(std::move(action));
}

int pendingDialogScripts() { return static_cast<int>(modalScript().dialogActions.size()); }

void clearScript() { resetModalState(); }

void onUnexpectedBox(std::function<void(const std::string &what)> handler) {
    modalScript().unexpected = std::move(handler);
}

QImage clientImage(HWND window) {
    Window *w = findWindow(window);
    if (!w) return QImage();
    const QImage &image = clientSurface(*w);
    // A view of Qt's store is copied: Qt may free those pixels later.
    if (!w->store.bound) return image;
    return ownCopy(image);
}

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
