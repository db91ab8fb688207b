// Entry, window class, window procedure and the frame's own commands.
#include "shell/mainwindow.h"

#include "demo/player.h"
#include "model/board.h"
#include "model/solver.h"
#include "resource.h"
#include "shell/geometry.h"
#include "shell/history.h"
#include "shell/keyboard.h"
#include "shell/paint.h"
#include "shell/pointer.h"
#include "store/position.h"

HINSTANCE instance;
// Starts at 1 so that the setModified(window, 0) in onCreate counts as a change and greys Save;
// starting at 0 would leave the menu item untouched.
int modified = 1;
int solved;

static const char className[] = "Ruvo";
static const char caption[] = "Ruvo";
static const char helpFile[] = "Ruvo.hlp";

void resetProgram() {
    resetBoard();
    resetGeometry();
    resetPlayer();
    forgetHistory();
    resetPointer();
    resetKeyboard();
    setSolverBounds(0, 0);
    modified = 1;
    solved = 0;
}

static void registerMainClass(HINSTANCE module) {
    WNDCLASSA wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MainWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = module;
    // Windows 3.0 and older cannot show the icon.
    wc.hIcon = LOWORD(GetVersion()) <= 3 ? NULL : LoadIconA(module, MAKEINTRESOURCE(IDI_RUVO));
    wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszMenuName = MAKEINTRESOURCE(IDR_MENU);
    wc.lpszClassName = className;
    RegisterClassA(&wc);
}

HWND createMainWindow(HINSTANCE module, HINSTANCE previousInstance, int showCommand) {
    // Set before the window exists: CreateWindowExA sends WM_CREATE before it returns, and
    // onCreate already loads texts and the picture through instance.
    instance = module;
    solved = 0;
    // On 32-bit Windows there is never a previous instance.
    if (!previousInstance) registerMainClass(module);
    HWND window = CreateWindowExA(0, className, caption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 300, 300,
                                  NULL, NULL, module, NULL);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    return window;
}

int WINAPI WinMain(HINSTANCE module, HINSTANCE previousInstance, LPSTR commandLine, int showCommand) {
    (void)commandLine;
    createMainWindow(module, previousInstance, showCommand);

    MSG msg;
    // GetMessageA gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return (int)msg.wParam;
}

void setModified(HWND window, int flag) {
    // Any non-zero flag becomes 1, so a call with 2 while modified is 1 is no change and leaves
    // the menu alone.
    flag = flag != 0;
    if (flag != modified) EnableMenuItem(GetMenu(window), IDM_SAVE, MF_BYCOMMAND | (flag ? MF_ENABLED : MF_GRAYED));
    modified = flag;
}

int showMessage(HWND window, UINT textId, UINT type) {
    char text[300];
    LoadStringA(instance, textId, text, sizeof text);
    return MessageBoxA(window, text, caption, type);
}

int askSave(HWND window) {
    if (!modified) return 1;

    switch (showMessage(window, IDS_ASKSAVE, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        // SendMessageA returns only after saveCommand has run, so modified already tells whether
        // the text was stored.
        SendMessageA(window, WM_COMMAND, IDM_SAVE, 0);
        // A save that failed leaves the position modified: keep it.
        return !modified;
    case IDNO:
        // The refused changes count as dropped from here on. A load that falls back to the first
        // start position passes askSave a second time, and this keeps it from asking twice.
        setModified(window, 0);
        return 1;
    default:
        return 0;
    }
}

// The order matters: the player stops first so that no further tick moves the chain, then the
// chain settles in its cells. releaseKeys comes last and only forgets the held block, without the
// win test of putDown, as the position is about to be replaced.
void stopMotion(HWND window) {
    stopDemo(window);
    settleChain(window);
    releaseKeys();
}

int installSetup(HWND window, const Piece *setup) {
    if (!askSave(window)) return 0;
    // Must come before Board is overwritten, or the settling would shift blocks of the new
    // position. A move it records still goes into the old history, which resetHistory then drops.
    stopMotion(window);
    for (int i = 0; i < pieceCount; ++i) Board[i] = setup[i];
    resetHistory();
    InvalidateRect(window, NULL, TRUE);
    UpdateWindow(window);
    // Cleared after stopMotion, so that a chain settled there cannot leave the new position marked
    // as modified.
    setModified(window, 0);
    solved = 0;
    return 1;
}

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        // Leaves it to the dialog manager to set the first focus.
        return 1;
    case WM_COMMAND:
        // Only Ok closes the box: it has no close box, and Esc is not acted on.
        if (LOWORD(wParam) == IDOK) EndDialog(dialog, IDOK);
        return 1;
    default:
        return 0;
    }
}

static LRESULT onCreate(HWND window) {
    if (GetSystemMetrics(SM_MOUSEPRESENT) == 0) {
        showMessage(window, IDS_NOMOUSE, MB_ICONHAND);
        SendMessageA(window, WM_DESTROY, 0, 0);
        return 0;
    }
    // Besides greying Save, this lets the load below pass askSave without a question.
    setModified(window, 0);
    SendMessageA(window, WM_COMMAND, IDM_LOAD, 0);
    // The window is still hidden, so the UpdateWindow calls during the load paint nothing and the
    // picture can come after it.
    loadKeyPicture(instance);
    return 0;
}

static LRESULT onDestroy(HWND window) {
    WinHelpA(window, helpFile, HELP_QUIT, 0);
    releaseKeyPicture();
    // Ends the loop in WinMain, with 0 as the exit code.
    PostQuitMessage(0);
    return 1;
}

static LRESULT onClose(HWND window, WPARAM wParam, LPARAM lParam) {
    // A close request ends any playback, so that whatever the answer, the
    // board takes moves again at once.
    stopDemo(window);
    // DefWindowProcA answers WM_CLOSE by destroying the window; returning 0 without calling it
    // keeps the window open.
    if (askSave(window)) return DefWindowProcA(window, WM_CLOSE, wParam, lParam);
    return 0;
}

static LRESULT onCommand(HWND window, WPARAM wParam) {
    switch (wParam) {
    case IDM_EXIT:
        // As closing the window: a moved position is not thrown away unasked.
        SendMessageA(window, WM_CLOSE, 0, 0);
        break;
    case IDM_START1:
        installSetup(window, setup1);
        break;
    case IDM_START2:
        installSetup(window, setup2);
        break;
    case IDM_SAVE:
        saveCommand(window);
        break;
    case IDM_ABOUT:
        DialogBoxParamA(instance, "ABOUT", window, AboutDlgProc, 0);
        break;
    case IDM_LOAD:
        loadCommand(window);
        // Only a load that took place leaves the position unmodified.
        if (!modified) resetHistory();
        break;
    case IDM_HELP:
        WinHelpA(window, helpFile, HELP_CONTENTS, 0);
        break;
    case IDM_SOLUTION1:
        if (installSetup(window, setup1)) playSolution(window, 1);
        break;
    case IDM_SOLUTION2:
        if (installSetup(window, setup2)) playSolution(window, 2);
        break;
    }
    return 0;
}

// The playback started here (a Solution command), by the history's keys or
// by a move made by keys; each move it ends is a move of the history. A
// hint's move is the player's: the win test follows it as it follows a
// release. The recorded solutions and L are playbacks and leave the
// congratulation to the next release.
static LRESULT onTimer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const int byKeys = movingByKeys();
    const int byHint = playingHint();
    if (playTick(window, boardGeometry.cellWidth, boardGeometry.cellHeight)) {
        recordMove();
        if (byKeys) keyMoveEnded(window);
        if (byHint) checkSolved(window);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

static LRESULT dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return onCreate(window);
    case WM_DESTROY:
        return onDestroy(window);
    case WM_CLOSE:
        return onClose(window, wParam, lParam);
    case WM_QUERYENDSESSION:
        // 1 lets the session end; 0, after Cancel or a failed save, objects to it.
        return askSave(window) ? 1 : 0;
    case WM_COMMAND:
        return onCommand(window, wParam);
    case WM_SIZE:
        return onSize(lParam);
    case WM_PAINT:
        return onPaint(window);
    case WM_LBUTTONDOWN:
        return onButtonDown(window, message, wParam, lParam);
    case WM_MOUSEMOVE:
        return onMouseMove(window, message, wParam, lParam);
    case WM_LBUTTONUP:
        return onButtonUp(window, message, wParam, lParam);
    case WM_TIMER:
        return onTimer(window, message, wParam, lParam);
    case WM_KEYDOWN:
        return onKeyDown(window, message, wParam, lParam);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = dispatch(window, message, wParam, lParam);
    // Whatever moved blocks or the geometry, the cursor's frame goes with
    // them; but never from inside a paint (the WM_ERASEBKGND that BeginPaint
    // sends): a repaint asked for there is painted at once, nested in the
    // running one, which then draws over it.
    if (message != WM_PAINT && !painting()) followCursor(window);
    return result;
}
