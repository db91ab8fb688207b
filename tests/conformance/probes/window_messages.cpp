// The messages of the game's window in the order it relies on them, from its
// creation through showing, painting, minimising, restoring and resizing to
// closing and the end of the message loop, with the answers of the calls
// that cause them. Messages the program leaves to DefWindowProcA and never
// looks at (activation, the non-client area, moves) are not listed.
#include <windows.h>

#include "../probe.h"

namespace {

HWND mainWindow;
int ticks, wanted;
const UINT kWake = WM_USER + 100;

void printClient(const char *when, HWND window) {
    RECT r{-1, -1, -1, -1};
    BOOL ok = GetClientRect(window, &r);
    probePrintf("%s: GetClientRect %d, %ld %ld %ld %ld\n", when, ok, r.left, r.top, r.right, r.bottom);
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
    while (ticks < count && GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    KillTimer(window, 1);
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        probePrintf("WM_CREATE lParam %s\n", lParam ? "points to CREATESTRUCT" : "0");
        printClient("in WM_CREATE", window);
        return 0;
    case WM_SIZE:
        probePrintf("WM_SIZE %u, %u x %u\n", unsigned(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ERASEBKGND:
        probePrintf("WM_ERASEBKGND\n");
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        probePrintf("WM_PAINT\n");
        HDC dc = BeginPaint(window, &paint);
        probePrintf("  BeginPaint %s, rcPaint %ld %ld %ld %ld\n", dc ? "DC" : "NULL", paint.rcPaint.left,
                    paint.rcPaint.top, paint.rcPaint.right, paint.rcPaint.bottom);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_TIMER:
        if (wParam == 1 && ++ticks == wanted) PostMessageA(window, kWake, 0, 0);
        return 0;
    case WM_COMMAND:
        probePrintf("WM_COMMAND %u\n", unsigned(wParam));
        return 0;
    case WM_USER:
        probePrintf("WM_USER %u\n", unsigned(wParam));
        if (wParam == 1) probePrintf("  nested SendMessageA %ld\n", long(SendMessageA(window, WM_USER, 2, 0)));
        return LRESULT(wParam * 10);
    case WM_CLOSE:
        probePrintf("WM_CLOSE\n");
        break;
    case WM_DESTROY:
        probePrintf("WM_DESTROY\n");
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
    probePrintf("RegisterClassA %s\n", RegisterClassA(&windowClass) ? "atom" : "0");
    probePrintf("RegisterClassA again %s\n", RegisterClassA(&windowClass) ? "atom" : "0");
    probePrintf("CreateWindowExA of an unknown class %s\n",
                CreateWindowExA(0, "NoSuchClass", "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 300, 300,
                                nullptr, nullptr, instance, nullptr)
                    ? "window"
                    : "NULL");

    probePrintf("-- create\n");
    mainWindow = CreateWindowExA(0, "Probe", "Probe", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 300, 300,
                                 nullptr, nullptr, instance, nullptr);
    probePrintf("CreateWindowExA %s\n", mainWindow ? "window" : "NULL");
    printClient("created", mainWindow);
    probePrintf("GetMenu %s\n", GetMenu(mainWindow) ? "menu" : "NULL");

    probePrintf("-- show\n");
    probePrintf("ShowWindow %d\n", ShowWindow(mainWindow, SW_SHOWNORMAL));
    probePrintf("UpdateWindow %d\n", UpdateWindow(mainWindow));
    probePrintf("UpdateWindow again %d\n", UpdateWindow(mainWindow));
    runTicks(mainWindow, 3);

    probePrintf("-- invalidate\n");
    RECT part{10, 20, 60, 50};
    probePrintf("InvalidateRect %d\n", InvalidateRect(mainWindow, &part, TRUE));
    RECT other{100, 5, 120, 15};
    probePrintf("InvalidateRect %d\n", InvalidateRect(mainWindow, &other, FALSE));
    UpdateWindow(mainWindow);
    probePrintf("InvalidateRect without erasing %d\n", InvalidateRect(mainWindow, &part, FALSE));
    UpdateWindow(mainWindow);
    probePrintf("InvalidateRect beyond the client area %d\n", InvalidateRect(mainWindow, nullptr, FALSE));
    runTicks(mainWindow, 3);

    probePrintf("-- send and post\n");
    probePrintf("SendMessageA %ld\n", long(SendMessageA(mainWindow, WM_USER, 1, 0)));
    probePrintf("PostMessageA %d\n", PostMessageA(mainWindow, WM_USER, 3, 0));
    probePrintf("PostMessageA %d\n", PostMessageA(mainWindow, WM_COMMAND, 102, 0));
    probePrintf("SendMessageA %ld\n", long(SendMessageA(mainWindow, WM_COMMAND, 104, 0)));
    runTicks(mainWindow, 3);

    probePrintf("-- minimise\n");
    probePrintf("ShowWindow %d\n", ShowWindow(mainWindow, SW_MINIMIZE));
    printClient("minimised", mainWindow);
    InvalidateRect(mainWindow, nullptr, TRUE);
    UpdateWindow(mainWindow);
    runTicks(mainWindow, 3);
    probePrintf("-- restore\n");
    probePrintf("ShowWindow %d\n", ShowWindow(mainWindow, SW_RESTORE));
    printClient("restored", mainWindow);
    UpdateWindow(mainWindow);
    runTicks(mainWindow, 3);

    probePrintf("-- hide and show\n");
    probePrintf("ShowWindow %d\n", ShowWindow(mainWindow, SW_HIDE));
    probePrintf("ShowWindow %d\n", ShowWindow(mainWindow, SW_HIDE));
    InvalidateRect(mainWindow, nullptr, TRUE);
    UpdateWindow(mainWindow);
    probePrintf("ShowWindow %d\n", ShowWindow(mainWindow, SW_SHOW));
    UpdateWindow(mainWindow);
    runTicks(mainWindow, 3);

    probePrintf("-- close\n");
    probePrintf("PostMessageA %d\n", PostMessageA(mainWindow, WM_CLOSE, 0, 0));
    MSG message;
    BOOL got;
    while ((got = GetMessageA(&message, nullptr, 0, 0)) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    probePrintf("GetMessageA %d, message 0x%x, wParam %u\n", got, message.message, unsigned(message.wParam));
    probePrintf("DestroyWindow of the destroyed window %d\n", DestroyWindow(mainWindow));
    probePrintf("SendMessageA to the destroyed window %ld\n", long(SendMessageA(mainWindow, WM_USER, 5, 0)));
    probePrintf("PostMessageA to the destroyed window %d\n", PostMessageA(mainWindow, WM_USER, 5, 0));
    return 0;
}
