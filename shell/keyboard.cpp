// Every key the board takes, from the cursor's to the history's and the
// solver's, and the frame that shows where the cursor stands.
#include "shell/keyboard.h"

#include "demo/player.h"
#include "model/board.h"
#include "resource.h"
#include "shell/geometry.h"
#include "shell/hint.h"
#include "shell/history.h"
#include "shell/mainwindow.h"
#include "shell/pointer.h"

// Keys pressed while a move by keys is animated wait here, each with the
// modifiers it was typed with; a held key's repeats are kept only while
// nothing else waits, so letting go of an arrow does not leave a backlog of
// moves. A key that finds the queue full is refused with a beep.
static const int queueSize = 8;

struct WaitingKey {
    WPARAM key;
    int modifiers;
};

static int cursorShown;          // from the first arrow until a mouse press
static short cursorCol, cursorRow;
static Piece *keyHeld;           // the block picked up by keys, or none
static short grabCol, grabRow;   // the cursor's cell inside it
static MoveCode keyMove[2];      // what the player animates for one move by keys
static WaitingKey waiting[queueSize];
static int waitingCount;
// The frame as last drawn, so that a change repaints both places.
static RECT shownFrame;
static int shownHeld;

// A focus frame sits this far inside the block's outline; a held block's
// frame is this many lines thick.
static const int frameInset = 2;
static const int heldFrameLines = 3;

static int clampCell(int value, int count) { return value < 0 ? 0 : value >= count ? count - 1 : value; }

static RECT insetRect(RECT r, int by) {
    r.left += by;
    r.top += by;
    r.right -= by;
    r.bottom -= by;
    return r;
}

void resetKeyboard() {
    cursorShown = 0;
    cursorCol = 0;
    cursorRow = 0;
    keyHeld = NULL;
    waitingCount = 0;
    shownFrame = RECT{0, 0, 0, 0};
    shownHeld = 0;
}

int movingByKeys() { return playingFrom(keyMove); }

int keyboardCursor(short *col, short *row, const Piece **held) {
    *col = cursorCol;
    *row = cursorRow;
    *held = keyHeld;
    return cursorShown;
}

// Where the frame goes: around the held block as it is drawn (so it slides
// with it), else around the block under the cursor, else around the cell.
static RECT cursorFrame() {
    RECT none = {0, 0, 0, 0};
    if (!cursorShown) return none;
    if (keyHeld) return insetRect(blockRect(*keyHeld), frameInset);
    const Piece &under = pieceAt(cursorCol, cursorRow);
    if (under.kind == Block) return insetRect(blockRect(under), frameInset);
    const Piece cell = {cursorCol, cursorRow, 1, 1, Free, 0};
    return insetRect(blockRect(cell), frameInset);
}

// Asks to repaint the pixels the frame can cover: the band of its nested
// lines along its edges. Inside the band it shows nothing, and a block that
// moves under it would be repainted whole for nothing.
static void invalidateFrame(HWND window, const RECT &frame) {
    if (IsRectEmpty(&frame)) return;
    const RECT inside = insetRect(frame, heldFrameLines);
    if (IsRectEmpty(&inside)) {
        InvalidateRect(window, &frame, TRUE);
        return;
    }
    const RECT band[4] = {{frame.left, frame.top, frame.right, inside.top},
                          {frame.left, inside.bottom, frame.right, frame.bottom},
                          {frame.left, inside.top, inside.left, inside.bottom},
                          {inside.right, inside.top, frame.right, inside.bottom}};
    for (const RECT &r : band) InvalidateRect(window, &r, TRUE);
}

int moveCursorFrame(HWND window) {
    RECT frame = cursorFrame();
    if (IsRectEmpty(&frame)) frame = RECT{0, 0, 0, 0};
    const int held = keyHeld && cursorShown;
    if (EqualRect(&frame, &shownFrame) && held == shownHeld) return 0;
    invalidateFrame(window, shownFrame);
    shownFrame = frame;
    shownHeld = held;
    invalidateFrame(window, shownFrame);
    return 1;
}

void followCursor(HWND window) {
    if (moveCursorFrame(window)) UpdateWindow(window);
}

// One dotted frame: a black outline with every other pixel of it inverted
// to white. Black and white dots show on every ground the cursor stands
// on: a white block, the picture's black lines, the grey of a free cell.
static void drawDottedFrame(HDC dc, const RECT &r) {
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    DrawFocusRect(dc, &r);
}

void drawCursor(HDC dc) {
    if (IsRectEmpty(&shownFrame)) return;
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // A held block's frame is a band of nested frames whose dots make a
    // checkerboard, plainly thicker than the focus frame's single line.
    const int lines = shownHeld ? heldFrameLines : 1;
    for (int i = 0; i < lines; ++i) {
        const RECT r = insetRect(shownFrame, i);
        if (IsRectEmpty(&r)) break;
        drawDottedFrame(dc, r);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

static void pickUp(HWND window) {
    // After a win the board takes nothing until a new start.
    if (!cursorShown || solved) return;
    Piece &under = pieceAt(cursorCol, cursorRow);
    if (under.kind != Block) return;
    // A mouse drag or a stopped playback lets go first, as for a history key.
    settleChain(window);
    keyHeld = &under;
    grabCol = (short)(cursorCol - under.x);
    grabRow = (short)(cursorRow - under.y);
}

static void putDown(HWND window) {
    if (movingByKeys()) stopDemo(window);
    settleChain(window);
    cursorCol = (short)clampCell(keyHeld->x + grabCol, boardColumns);
    cursorRow = (short)clampCell(keyHeld->y + grabRow, boardRows);
    keyHeld = NULL;
    checkSolved(window);
}

// One cell in the direction with the chain it pushes, animated by the player
// as a playback move is; a beep where the block cannot go.
static void moveHeld(HWND window, int dx, int dy) {
    if (!keyHeld->canSlide(dx, dy)) {
        MessageBeep(MB_OK);
        return;
    }
    // A chain a close request left displaced settles first.
    settleChain(window);
    keyMove[0] = moveCode(int(keyHeld - Board), dx, dy);
    keyMove[1] = endCode;
    playMoves(window, keyMove, 2);
}

static void arrow(HWND window, int dx, int dy) {
    // The first arrow only shows the cursor, where it was last.
    if (!cursorShown) {
        cursorShown = 1;
        return;
    }
    if (keyHeld) {
        moveHeld(window, dx, dy);
        return;
    }
    cursorCol = (short)clampCell(cursorCol + dx, boardColumns);
    cursorRow = (short)clampCell(cursorRow + dy, boardRows);
}

// Ctrl and Shift as a key was typed with them: a key that waits keeps the
// modifiers of its press, whatever is held when it is carried out.
static const int controlHeld = 1, shiftHeld = 2;

// The modifiers held now.
static int modifiersNow() {
    return (GetKeyState(VK_CONTROL) < 0 ? controlHeld : 0) | (GetKeyState(VK_SHIFT) < 0 ? shiftHeld : 0);
}

// The keys of the history and the solver: Ctrl+Z and Backspace undo, Ctrl+Y
// and Ctrl+Shift+Z redo, H plays the next move of a shortest solution, L the
// whole of it.
enum Action { None, Undo, Redo, Hint, Whole };

static Action actionOf(WPARAM key, int modifiers) {
    const bool control = (modifiers & controlHeld) != 0;
    const bool shift = (modifiers & shiftHeld) != 0;
    if (key == VK_BACK || (control && !shift && key == 'Z')) return Undo;
    if (control && (key == 'Y' || (shift && key == 'Z'))) return Redo;
    if (!control && key == 'H') return Hint;
    if (!control && key == 'L') return Whole;
    return None;
}

static void historyKey(HWND window, Action action, WPARAM key) {
    // After a win the board takes nothing until a new start.
    if (action == None || solved) return;

    settleChain(window);
    switch (action) {
    case Undo:
        undoMove(window);
        break;
    case Redo:
        redoMove(window);
        break;
    case Hint:
        playHint(window, key, 0);
        break;
    default:
        playHint(window, key, 1);
        break;
    }
}

static void carryOut(HWND window, WPARAM key, int modifiers) {
    switch (key) {
    case VK_LEFT:
        arrow(window, -1, 0);
        return;
    case VK_RIGHT:
        arrow(window, 1, 0);
        return;
    case VK_UP:
        arrow(window, 0, -1);
        return;
    case VK_DOWN:
        arrow(window, 0, 1);
        return;
    case VK_RETURN:
    case VK_SPACE:
        if (keyHeld)
            putDown(window);
        else
            pickUp(window);
        return;
    case VK_ESCAPE:
        if (keyHeld) putDown(window);
        return;
    case VK_F1:
        SendMessageA(window, WM_COMMAND, IDM_HELP, 0);
        return;
    }
    const Action action = actionOf(key, modifiers);
    // A history key ends a move by keys as a release ends a drag.
    if (keyHeld && action != None) putDown(window);
    historyKey(window, action, key);
}

void keyMoveEnded(HWND window) {
    while (waitingCount > 0 && !demoState.running) {
        const WaitingKey next = waiting[0];
        --waitingCount;
        for (int i = 0; i < waitingCount; ++i) waiting[i] = waiting[i + 1];
        carryOut(window, next.key, next.modifiers);
    }
    // What waits behind a key that started a playback would only stop it.
    if (demoState.running && !movingByKeys()) waitingCount = 0;
}

void keysYieldToMouse(HWND window) {
    waitingCount = 0;
    if (keyHeld) putDown(window);
    cursorShown = 0;
}

void releaseKeys() {
    waitingCount = 0;
    keyHeld = NULL;
}

static void queueKey(WPARAM key, int repeat) {
    // Ctrl and Shift do nothing alone: they wait with the key they modify.
    if (key == VK_CONTROL || key == VK_SHIFT) return;
    if (repeat && waitingCount > 0) return;
    if (waitingCount == queueSize) {
        MessageBeep(MB_OK);
        return;
    }
    waiting[waitingCount++] = WaitingKey{key, modifiersNow()};
}

LRESULT onKeyDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const int repeat = (lParam >> 30) & 1;  // the key was already down
    // Keys left waiting by a move that something else cut short (a close
    // request stops the player) wait no longer.
    if (!movingByKeys()) waitingCount = 0;
    if (movingByKeys()) {
        queueKey(wParam, repeat);
    } else if (demoState.running) {
        // A key during a playback only stops it; but held H goes on playing
        // hint moves and held L lets the solution run.
        if (!(repeat && repeatsPlayback(wParam))) stopDemo(window);
    } else {
        carryOut(window, wParam, modifiersNow());
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
