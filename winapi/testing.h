// Test hooks into winapi, for tests only: never included by the program.
// Tests run with QT_QPA_PLATFORM=offscreen; the hooks let them answer modal
// boxes from a script, pretend there is no mouse, and read what was painted.
#pragma once

#include <windows.h>

#include <QIcon>
#include <QImage>
#include <functional>
#include <string>
#include <vector>

namespace winapi::testing {

// Creates the QApplication the library runs on (once; later calls do nothing).
void init(int &argc, char **argv);

// Runs Qt's event loop for about the given time (0: only what is pending),
// so queued repaints, timers and posted messages are handled.
void processEvents(int milliseconds = 0);

// Runs Qt's event loop until the condition holds, for at most the deadline;
// whether it holds. For what Qt does in its own time (a repaint, a timer's
// ticks): a test waits for it, never for a fixed time.
bool processEventsUntil(const std::function<bool()> &condition, int deadlineMilliseconds = 30000);

// The module handle winapi's main gives WinMain.
HINSTANCE instance();

// ---- Modal boxes answered from a script -------------------------------
// Every MessageBoxA takes the next scripted answer without showing a window;
// a box with no scripted answer is reported to the unexpected-box handler
// and answers IDCANCEL (or IDOK where there is no Cancel). With no script and
// no handler (onUnexpectedBox(nullptr)) the box is shown for real.

struct ShownBox {
    std::string text;
    std::string caption;
    unsigned type = 0;
    int answer = 0;
};

void scriptMessageBox(int answer);
// The boxes shown since the last clearScript, with the answers given.
const std::vector<ShownBox> &shownMessageBoxes();
// Answers not yet used.
int pendingMessageBoxAnswers();

// Every DialogBoxParamA runs the next scripted action once the dialog is up
// (after WM_INITDIALOG), inside the dialog's modal loop. The action drives the
// dialog (pressKey, clickButton, closeWindow); if the dialog is still open when
// the action returns, that is reported as unexpected and the dialog ends with -1.
void scriptDialog(std::function<void(HWND dialog)> action);
int pendingDialogScripts();

// Forgets scripted answers and the record of shown boxes.
void clearScript();

// Called with a description of each box or dialog nobody scripted.
void onUnexpectedBox(std::function<void(const std::string &what)> handler);

// Dialog driving, as a user would: a key press (VK_RETURN, VK_ESCAPE, ...),
// a click on the control with the id, the close request of the title bar.
void pressKey(HWND dialog, int virtualKey);
void clickButton(HWND dialog, int controlId);
void closeWindow(HWND dialog);
bool isDialogOpen(HWND dialog);

// What the dialog shows, for layout checks: the control's geometry in pixels
// relative to the dialog's client area, its text, and whether it exists.
struct ControlInfo {
    bool exists = false;
    RECT rect{};
    std::string text;
};
ControlInfo dialogControl(HWND dialog, int controlIndex);  // in template order
bool dialogHasCloseButton(HWND dialog);

// ---- Input -------------------------------------------------------------
// Overrides what GetSystemMetrics(SM_MOUSEPRESENT) answers; reset() restores.
void setMousePresent(bool present);

// How many times MessageBeep sounded since the program started.
int beeps();

// ---- Screen density -----------------------------------------------------
// Pretends every window's screen (or the one window's) has this many device
// pixels per logical pixel (0: what the screen says), so one process can
// paint at 1, 1.5 and 2; windows take it at their next paint or resize.
// reset() restores.
void setDeviceScale(qreal scale, HWND window = nullptr);
// Gives the program this desktop icon (a null one: none), as the icon it
// links would: the windows made from now on take it.
void setDesktopIcon(const QIcon &icon);

// ---- Windows, painting -------------------------------------------------
// Whether the handle names a live window (not yet destroyed).
bool windowExists(HWND window);
// Every live window: for drivers that run a whole program and find its
// windows afterwards.
std::vector<HWND> windows();
// The client image retained from WM_PAINT, at device resolution: its size is
// the logical client size times the device scale (rounded), which
// clientScale tells.
QImage clientImage(HWND window);
qreal clientScale(HWND window);
// Whether the window shows what it painted: it is visible, Qt has shown its
// client area since it was last shown, and nothing waits in its update region. A
// client image read then is the one on screen, unless reading it found that
// Qt replaced its store (which asks for a repaint: painted turns false).
bool painted(HWND window);
// How many times Qt has shown the window's client area (its paint events)
// since the window was last shown.
int clientPaints(HWND window);
// Every rectangle passed to InvalidateRect for the window since the last
// clear (a NULL rectangle is recorded as the whole client area), while the
// record is on: it is off until recordInvalidatedRects(true), which the test
// main does; off again, it forgets what it held.
void recordInvalidatedRects(bool on);
std::vector<RECT> invalidatedRects(HWND window);
void clearInvalidatedRects(HWND window);
// GDI bookkeeping: pens, brushes and bitmaps created since the start, those
// alive now (stock objects included), and live device contexts.
struct GdiUsage {
    int created = 0;
    int live = 0;
    int dcs = 0;
};
GdiUsage gdiUsage();
// Resizes the client area (logical pixels) as the user would, which sends WM_SIZE and
// invalidates the client area for classes with CS_HREDRAW | CS_VREDRAW.
void setClientSize(HWND window, int width, int height);

// Every NotifyWinEvent since the record was switched on (or cleared), whether
// or not a screen reader listens: off until recordWinEvents(true); off
// again, it forgets what it held.
struct WinEvent {
    DWORD event = 0;
    HWND window = nullptr;
    LONG object = 0;
    LONG child = 0;
};
void recordWinEvents(bool on);
const std::vector<WinEvent> &winEvents();
void clearWinEvents();

// ---- Menus ---------------------------------------------------------------
// The state of a menu bar item by command id: whether it exists, its text
// (with its & mnemonic), whether it is greyed.
struct MenuItemInfo {
    bool exists = false;
    std::string text;
    bool grayed = false;
};
MenuItemInfo menuItem(HWND window, UINT id);
// Chooses the item as a user would: nothing happens when it is greyed.
void chooseMenuItem(HWND window, UINT id);

// ---- Help -----------------------------------------------------------------
// The help viewer WinHelpA opened for the window: whether it is open, its
// title, the file it shows (empty when none was found) and its plain text.
struct HelpViewerInfo {
    bool open = false;
    std::string title;
    std::string file;
    std::string text;
};
HelpViewerInfo helpViewer(HWND window);

// ---- Everything ----------------------------------------------------------
// Destroys every window, forgets the window classes, kills all timers, drops
// posted messages and scripts, and restores the mouse; for a clean start
// between tests.
void reset();
// The same but keeps every window and class: for reusing one window across
// runs (timers, scripts, dialogs and the mouse are reset).
void resetKeepingWindows();

}  // namespace winapi::testing
