// A repaint asked for from inside a paint: InvalidateRect and UpdateWindow
// in the WM_ERASEBKGND that BeginPaint sends, and after BeginPaint in the
// WM_PAINT handler itself. The nested WM_PAINT comes at once, inside the
// running one, with its own region; the running paint goes on with its own.
// Also DrawFocusRect's answer where there is no DC.
#include <windows.h>

#include <cstdarg>
#include <cstdio>

#include "probe.h"

namespace {

const char *step = "start";
int stepLines = 0;

void beginStep(const char *name) {
    step = name;
    stepLines = 0;
}

void note(const char *format, ...) {
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    probePrintf("%s %d = %s\n", step, ++stepLines, text);
}

int depth;            // WM_PAINT handlers running
bool logging;         // only the steps' own paints are told
enum { None, OnErase, OnPaint } nestWhere;
const RECT first{10, 20, 60, 50};
const RECT second{100, 60, 130, 90};

void requestNested(HWND window) {
    nestWhere = None;
    note("  InvalidateRect %d", InvalidateRect(window, &second, TRUE));
    note("  UpdateWindow %d", UpdateWindow(window));
}

// Runs the message loop until a posted message comes back, so that anything
// left to paint is painted before the next step.
void settle(HWND window) {
    const UINT wake = WM_USER + 1;
    PostMessageA(window, wake, 0, 0);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.message == wake) break;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        if (logging) note("WM_ERASEBKGND in paint %d", depth);
        if (nestWhere == OnErase) requestNested(window);
        break;
    case WM_PAINT: {
        ++depth;
        if (logging) note("WM_PAINT %d", depth);
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (logging)
            note("  BeginPaint %d: %s, rcPaint %ld %ld %ld %ld", depth, dc ? "DC" : "NULL", long(paint.rcPaint.left),
                 long(paint.rcPaint.top), long(paint.rcPaint.right), long(paint.rcPaint.bottom));
        if (nestWhere == OnPaint) requestNested(window);
        EndPaint(window, &paint);
        if (logging) note("  EndPaint %d", depth);
        --depth;
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    windowClass.lpszClassName = "Probe";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "Probe", "Probe", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 300, 300,
                                  nullptr, nullptr, instance, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    settle(window);
    logging = true;

    const struct {
        const char *name;
        decltype(nestWhere) where;
    } steps[] = {{"in WM_ERASEBKGND", OnErase}, {"in WM_PAINT", OnPaint}};
    for (const auto &s : steps) {
        beginStep(s.name);
        nestWhere = s.where;
        note("InvalidateRect %d", InvalidateRect(window, &first, TRUE));
        note("UpdateWindow %d", UpdateWindow(window));
        settle(window);
    }

    beginStep("no DC");
    const RECT frame{1, 1, 9, 9};
    note("DrawFocusRect %d", DrawFocusRect(nullptr, &frame));

    logging = false;
    DestroyWindow(window);
    settle(window);
    return 0;
}
