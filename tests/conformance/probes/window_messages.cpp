// The messages of the game's window in the order it relies on them, from its
// creation through showing, painting, minimising, restoring and hiding to
// closing and the end of the message loop, with the answers of the calls
// that cause them. Messages the program leaves to DefWindowProcA and never
// looks at (activation, the non-client area, moves) are not listed.
#include <windows.h>

#include <cstdarg>
#include <cstdio>

#include "probe.h"

namespace {

// Every line is "STEP N = WHAT": the N-th thing that happened in the step.
const char *step = "start";
// Counts the lines since beginStep. The calls in WinMain and the window procedure share it, so the
// numbers give the order across both.
int stepLines = 0;

// Keeps the pointer and copies nothing, so the name has to outlive the step; string literals do.
void beginStep(const char *name) {
    step = name;
    stepLines = 0;
}

// Arguments are evaluated before this function runs. When one of them is a call that sends
// messages, the window procedure writes its lines first and the call's answer gets the later
// number.
void note(const char *format, ...) {
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    probePrintf("%s %d = %s\n", step, ++stepLines, text);
}

// Set only when CreateWindowExA returns, so the procedure uses its own window argument for
// messages that come during creation.
HWND mainWindow;
// Shared by runTicks, which sets both, and the WM_TIMER case, which counts ticks up to wanted.
int ticks, wanted;
// Has no case in the procedure and so leaves no line in the output.
const UINT kWake = WM_USER + 100;

void printClient(const char *when, HWND window) {
    // Starts at -1 so that a call which leaves the rectangle alone can be told from one that
    // writes zeros.
    RECT r{-1, -1, -1, -1};
    BOOL ok = GetClientRect(window, &r);
    note("%s: GetClientRect %d, %ld %ld %ld %ld", when, ok, long(r.left), long(r.top), long(r.right),
         long(r.bottom));
}

// Runs the message loop until the timer has ticked the given number of
// times: what the window system delivers in between is handled as usual.
// The last tick posts a message, so that GetMessageA returns where the
// timer calls the window procedure without the queue.
void runTicks(HWND window, int count) {
    ticks = 0;
    wanted = count;
    SetTimer(window, 1, 30, nullptr);
    MSG message;
    // The tick count is tested first, so no further message is waited for after the last tick. If
    // the tick came through the queue, the wake message is still there and the next loop takes it
    // silently.
    while (ticks < count && GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    KillTimer(window, 1);
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        note("WM_CREATE lParam %s", lParam ? "points to CREATESTRUCT" : "0");
        printClient("in WM_CREATE", window);
        return 0;
    case WM_SIZE:
        // wParam is the kind of change: 0 restored, 1 minimised, 2 maximised. lParam packs the
        // client width in its low word and the height in its high word.
        note("WM_SIZE %u, %u x %u", unsigned(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ERASEBKGND:
        note("WM_ERASEBKGND");
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        note("WM_PAINT");
        // BeginPaint validates the update region; without it WM_PAINT would keep coming. The
        // rectangle is noted only afterwards, so an erase sent from inside the call is listed
        // before it.
        HDC dc = BeginPaint(window, &paint);
        note("  BeginPaint %s, rcPaint %ld %ld %ld %ld", dc ? "DC" : "NULL", long(paint.rcPaint.left),
             long(paint.rcPaint.top), long(paint.rcPaint.right), long(paint.rcPaint.bottom));
        EndPaint(window, &paint);
        return 0;
    }
    case WM_TIMER:
        // Equality, not "at least", posts the wake message once per run even if more ticks follow.
        if (wParam == 1 && ++ticks == wanted) PostMessageA(window, kWake, 0, 0);
        return 0;
    case WM_COMMAND:
        note("WM_COMMAND %u", unsigned(wParam));
        return 0;
    case WM_USER:
        note("WM_USER %u", unsigned(wParam));
        // Only wParam 1 nests, and it sends 2, so the recursion is one level deep.
        if (wParam == 1) note("  nested SendMessageA %ld", long(SendMessageA(window, WM_USER, 2, 0)));
        return LRESULT(wParam * 10);
    case WM_CLOSE:
        note("WM_CLOSE");
        break;
    case WM_DESTROY:
        note("WM_DESTROY");
        // The 7 comes back as the wParam of WM_QUIT, where the last loop reports it.
        PostQuitMessage(7);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    windowClass.lpszMenuName = MAKEINTRESOURCEA(100);
    windowClass.lpszClassName = "Probe";
    note("RegisterClassA %s", RegisterClassA(&windowClass) ? "atom" : "0");
    note("RegisterClassA again %s", RegisterClassA(&windowClass) ? "atom" : "0");
    HWND unknown = CreateWindowExA(0, "NoSuchClass", "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 300,
                                   300, nullptr, nullptr, instance, nullptr);
    note("CreateWindowExA of an unknown class %s", unknown ? "window" : "NULL");

    beginStep("create");
    // The class supplies the menu, as the menu argument is null; GetMenu below shows whether it
    // arrived.
    mainWindow = CreateWindowExA(0, "Probe", "Probe", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 300, 300,
                                 nullptr, nullptr, instance, nullptr);
    note("CreateWindowExA %s", mainWindow ? "window" : "NULL");
    printClient("created", mainWindow);
    note("GetMenu %s", GetMenu(mainWindow) ? "menu" : "NULL");

    beginStep("show");
    note("ShowWindow %d", ShowWindow(mainWindow, SW_SHOWNORMAL));
    note("UpdateWindow %d", UpdateWindow(mainWindow));
    note("UpdateWindow again %d", UpdateWindow(mainWindow));
    runTicks(mainWindow, 3);

    beginStep("invalidate");
    RECT part{10, 20, 60, 50};
    note("InvalidateRect %d", InvalidateRect(mainWindow, &part, TRUE));
    RECT other{100, 5, 120, 15};
    // The update region gathers both rectangles until the next paint. Their bounds are 10 5 120
    // 50, and the erase asked for by the first is not taken back by the FALSE here.
    note("InvalidateRect %d", InvalidateRect(mainWindow, &other, FALSE));
    UpdateWindow(mainWindow);
    note("InvalidateRect without erasing %d", InvalidateRect(mainWindow, &part, FALSE));
    UpdateWindow(mainWindow);
    note("InvalidateRect beyond the client area %d", InvalidateRect(mainWindow, nullptr, FALSE));
    runTicks(mainWindow, 3);

    beginStep("send and post");
    // Gives four lines: WM_USER 1, WM_USER 2, the nested answer 20, and then this answer 10.
    note("SendMessageA %ld", long(SendMessageA(mainWindow, WM_USER, 1, 0)));
    note("PostMessageA %d", PostMessageA(mainWindow, WM_USER, 3, 0));
    note("PostMessageA %d", PostMessageA(mainWindow, WM_COMMAND, 102, 0));
    // A sent message goes straight to the procedure, so 104 is handled before the posted 3 and
    // 102, which wait for runTicks.
    note("SendMessageA %ld", long(SendMessageA(mainWindow, WM_COMMAND, 104, 0)));
    runTicks(mainWindow, 3);

    beginStep("minimise");
    note("ShowWindow %d", ShowWindow(mainWindow, SW_MINIMIZE));
    printClient("minimised", mainWindow);
    InvalidateRect(mainWindow, nullptr, TRUE);
    UpdateWindow(mainWindow);
    runTicks(mainWindow, 3);
    beginStep("restore");
    note("ShowWindow %d", ShowWindow(mainWindow, SW_RESTORE));
    printClient("restored", mainWindow);
    UpdateWindow(mainWindow);
    runTicks(mainWindow, 3);

    beginStep("hide and show");
    note("ShowWindow %d", ShowWindow(mainWindow, SW_HIDE));
    // ShowWindow answers whether the window was visible before, not whether it succeeded, so
    // hiding twice shows both answers.
    note("ShowWindow %d", ShowWindow(mainWindow, SW_HIDE));
    InvalidateRect(mainWindow, nullptr, TRUE);
    UpdateWindow(mainWindow);
    note("ShowWindow %d", ShowWindow(mainWindow, SW_SHOW));
    UpdateWindow(mainWindow);
    runTicks(mainWindow, 3);

    beginStep("close");
    note("PostMessageA %d", PostMessageA(mainWindow, WM_CLOSE, 0, 0));
    MSG message;
    BOOL got;
    // The answer is kept because the loop ends both on 0 for WM_QUIT and on -1 for an error.
    while ((got = GetMessageA(&message, nullptr, 0, 0)) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    note("GetMessageA %d, message 0x%x, wParam %u", got, message.message, unsigned(message.wParam));
    note("DestroyWindow of the destroyed window %d", DestroyWindow(mainWindow));
    // The handle is stale by now. An answer of 50 would mean that the procedure still ran.
    note("SendMessageA to the destroyed window %ld", long(SendMessageA(mainWindow, WM_USER, 5, 0)));
    note("PostMessageA to the destroyed window %d", PostMessageA(mainWindow, WM_USER, 5, 0));
    return 0;
}
