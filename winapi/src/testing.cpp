// The test hooks of testing.h, every one of them: scripted modal boxes and
// dialog driving, input and density pretended, windows, painting, menus,
// help, and the reset of the whole library's state.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "identity.h"
#include "testing.h"
#include "windowing.h"

namespace winapi {

// Lets a test play the user and read back what the library did. The hooks share two objects, each
// built on first use and kept for the whole run: the modal script, with queued answers and dialog
// actions, and the testing state, with pretended values and recordings. Input reaches Qt
// synchronously, so its handlers have run when a hook returns, while posted or timed work needs
// processEvents. Handles are looked up on each call, because a handler may have destroyed the
// window since.
TestingState &testingState() {
    static TestingState instance;
    return instance;
}

ModalScript &modalScript() {
    static ModalScript instance;
    return instance;
}

// Without a handler the report is dropped.
void reportUnexpected(const std::string &what) {
    if (modalScript().unexpected) modalScript().unexpected(what);
}

}  // namespace winapi

namespace winapi::testing {

namespace {

// Forgets the script, ends the dialogs and closes the help viewers.
void resetModalState() {
    // The unexpected-box handler is not cleared here, so a test that installs one must replace it
    // itself.
    ModalScript &state = modalScript();
    state.answers.clear();
    state.shown.clear();
    state.dialogActions.clear();
    endRunningDialogs();
    closeHelpViewers();
}

// Returns 0 for a key it does not map, which pressKey takes as nothing to send.
int qtKey(int virtualKey) {
    switch (virtualKey) {
    case VK_RETURN:
        return Qt::Key_Return;
    case VK_ESCAPE:
        return Qt::Key_Escape;
    case VK_SPACE:
        return Qt::Key_Space;
    case VK_TAB:
        return Qt::Key_Tab;
    case VK_BACK:
        return Qt::Key_Backspace;
    case VK_LEFT:
        return Qt::Key_Left;
    case VK_RIGHT:
        return Qt::Key_Right;
    case VK_UP:
        return Qt::Key_Up;
    case VK_DOWN:
        return Qt::Key_Down;
    default:
        // Letters and digits have the same codes in both.
        return (virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z') ? virtualKey : 0;
    }
}

}  // namespace

void init(int &argc, char **argv) { ensureApplication(&argc, argv); }

// Zero or less makes a pass over what is pending and does not wait; a positive time runs a nested
// event loop for that long, even if nothing happens.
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

// The condition is tested before the clock, so one that already holds succeeds without handling
// events, and one that comes true in the last slice still counts. With a deadline of 12, slices
// start near 0, 5 and 10 ms and the check near 15 gives up, so the wait can overrun the deadline.
bool processEventsUntil(const std::function<bool()> &condition, int deadlineMilliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > deadlineMilliseconds) return false;
        processEvents(5);
    }
    return true;
}

HINSTANCE instance() { return moduleInstance(); }

void scriptMessageBox(int answer) { modalScript().answers.push_back(answer); }

// This is the live list, not a copy: clearScript and reset empty it under a caller that kept the
// reference.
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

void pressKey(HWND dialog, int virtualKey) {
    DialogRecord *record = dialogRecord(dialog);
    int key = qtKey(virtualKey);
    if (!record || record->ended || key == 0) return;
    // A guarded pointer, because handling the press can delete the widget that received it.
    QPointer<QWidget> target = record->window->focusWidget();
    if (!target) target = record->window.get();
    // Letters arrive as typed without Shift: 'A' (0x41) gives "a", '7' stays "7". Return and the
    // arrows have Qt codes far above 0x80 and carry no text.
    QString text = key == Qt::Key_Space ? QStringLiteral(" ") : key < 0x80 ? QString(QChar(key)).toLower() : QString();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    if (!target) return;
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void clickButton(HWND dialog, int controlId) {
    DialogRecord *record = dialogRecord(dialog);
    if (!record || record->ended) return;
    for (const auto &control : record->controls)
        if (control->isPushButton && control->id == controlId && control->widget->isEnabled()) {
            // The click runs its handlers at once and they may end the dialog, so the loop must
            // not go on to another control afterwards.
            static_cast<QPushButton *>(control->widget)->click();
            return;
        }
}

void closeWindow(HWND dialog) {
    if (DialogRecord *record = dialogRecord(dialog)) record->window->close();
}

bool isDialogOpen(HWND dialog) {
    DialogRecord *record = dialogRecord(dialog);
    return record && !record->ended;
}

// The index is a position in the dialog's control list, not the control id that clickButton takes.
ControlInfo dialogControl(HWND dialog, int controlIndex) {
    ControlInfo info;
    DialogRecord *record = dialogRecord(dialog);
    if (!record || controlIndex < 0 || controlIndex >= static_cast<int>(record->controls.size())) return info;
    QWidget *widget = record->controls[controlIndex]->widget;
    QRect place = widget->geometry();
    info.exists = true;
    // RECT's right and bottom lie just outside the area, while QRect::right() is the last column
    // inside: left 10 and width 50 give 60 here, not 59.
    info.rect = RECT{place.left(), place.top(), place.left() + place.width(), place.top() + place.height()};
    if (auto *label = qobject_cast<QLabel *>(widget)) info.text = label->text().toStdString();
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) info.text = button->text().toStdString();
    return info;
}

bool dialogHasCloseButton(HWND dialog) {
    DialogRecord *record = dialogRecord(dialog);
    return record && record->window->windowFlags().testFlag(Qt::WindowCloseButtonHint);
}

void setMousePresent(bool present) { testingState().mousePresent = present; }

int beeps() { return testingState().beeps; }

// A window's own scale wins over the general one, and 0 withdraws either: general 2 with window
// 1.5 gives 1.5. The image keeps its old density until clientGeometryChanged next compares the
// ratios.
void setDeviceScale(qreal scale, HWND window) {
    if (!window)
        testingState().deviceScale = scale;
    else if (Window *w = findWindow(window))
        w->pretendedScale = scale;
}

// The qualification is needed: the bare name would find this function and recurse.
void setDesktopIcon(const QIcon &icon) { winapi::setDesktopIcon(icon); }

bool windowExists(HWND window) { return topLevelWidget(window) != nullptr; }

QImage clientImage(HWND window) {
    Window *w = findWindow(window);
    if (!w) return QImage();
    // The image is a view (of Qt's store or of pixels the window reuses):
    // the caller gets a copy.
    return clientPixels(*w);
}

std::vector<HWND> windows() { return liveWindows(); }

// The density last applied to the window, which can lag behind setDeviceScale.
qreal clientScale(HWND window) {
    Window *w = findWindow(window);
    return w ? w->scale : 0;
}

// Hiding a window zeroes shownPaints, so a window shown again must paint anew before this holds.
bool painted(HWND window) {
    const Window *w = findWindow(window);
    return w && w->visible && w->shownPaints > 0 && w->update.isEmpty() && w->unflushed.isEmpty() && !w->kept.waiting;
}

int clientPaints(HWND window) {
    const Window *w = findWindow(window);
    return w ? w->shownPaints : 0;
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
    // The frame holds menu bar and client: 300 x 200 under a bar 20 high needs a frame of 300 x
    // 220.
    w->frame->resize(width, height + menuBarHeight(*w, width));
    // The resize can send WM_SIZE, whose handler may destroy the window.
    if ((w = findWindow(window))) {
        // Qt holds back the resize event of a hidden widget, so layout and client size are brought
        // up to date directly.
        layoutFrame(*w);
        clientGeometryChanged(window);
    }
}

MenuItemInfo menuItem(HWND window, UINT id) {
    const MenuCommand item = menuCommand(window, id);
    if (!item.action) return {};
    return MenuItemInfo{true, item.text, !item.action->isEnabled()};
}

void chooseMenuItem(HWND window, UINT id) {
    const MenuCommand item = menuCommand(window, id);
    if (!item.action) return;
    // A greyed pop-up does not open, so nothing inside it can be chosen.
    for (QMenu *popup = item.popup; popup; popup = qobject_cast<QMenu *>(popup->parentWidget()))
        if (!popup->menuAction()->isEnabled()) return;
    item.action->trigger();
}

HelpViewerInfo helpViewer(HWND window) {
    const HelpViewerView viewer = helpViewerOf(window);
    if (!viewer.window) return {};
    return HelpViewerInfo{true, viewer.window->windowTitle().toStdString(), viewer.file.toStdString(),
                          viewer.text.toStdString()};
}

// Switching either way empties the list, so read the events before turning recording off.
void recordWinEvents(bool on) {
    testingState().recordWinEvents = on;
    testingState().winEvents.clear();
}
const std::vector<WinEvent> &winEvents() { return testingState().winEvents; }
void clearWinEvents() { testingState().winEvents.clear(); }

void reset() {
    // Windows go first: their WM_DESTROY handlers can still start timers or open boxes, which the
    // second step then clears.
    resetWindows();
    resetKeepingWindows();
}

void resetKeepingWindows() {
    killAllTimers();
    resetModalState();
    resetInput();
    testingState().mousePresent.reset();
    // Zero means no pretended density; a scale set on a single surviving window is not touched
    // here.
    testingState().deviceScale = 0;
}

}  // namespace winapi::testing
