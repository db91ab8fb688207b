// The system metrics of the frame, caption and menu bar, and the client
// areas they leave of windows of the styles and sizes a program asks for:
// the outer size given to CreateWindowExA includes frame, caption and menu.
#include <windows.h>

#include "probe.h"

namespace {

// Prints the metrics, then creates a window for every pairing of shape and size, reads its client
// area and destroys it. This procedure leaves every message to DefWindowProcA, so the default
// handling alone decides how much the frame, caption and menu take away. No message loop is
// needed, because the client area is worked out while CreateWindowExA runs.
LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

struct Metric {
    int index;
    const char *name;
};

const Metric kMetrics[] = {
    {SM_CYCAPTION, "SM_CYCAPTION"},
    {SM_CXBORDER, "SM_CXBORDER"},     {SM_CYBORDER, "SM_CYBORDER"},     {SM_CXDLGFRAME, "SM_CXDLGFRAME"},
    {SM_CYDLGFRAME, "SM_CYDLGFRAME"}, {SM_CXICON, "SM_CXICON"},         {SM_CYICON, "SM_CYICON"},
    {SM_CXCURSOR, "SM_CXCURSOR"},     {SM_CYCURSOR, "SM_CYCURSOR"},     {SM_CYMENU, "SM_CYMENU"},
    {SM_MOUSEPRESENT, "SM_MOUSEPRESENT"}, {SM_CXFRAME, "SM_CXFRAME"}, {SM_CYFRAME, "SM_CYFRAME"},
    {SM_CXSMICON, "SM_CXSMICON"},     {SM_CYSMICON, "SM_CYSMICON"},     {SM_CXMIN, "SM_CXMIN"},
    {SM_CYMIN, "SM_CYMIN"},           {SM_CXMINTRACK, "SM_CXMINTRACK"}, {SM_CYMINTRACK, "SM_CYMINTRACK"},
};

// The menu flag picks the window class; it is not part of the style.
struct Shape {
    const char *name;
    DWORD style;
    bool menu;
};

// WS_OVERLAPPED is zero, so the case without caption passes no style bits at all.
const Shape kShapes[] = {
    {"overlapped window with menu", WS_OVERLAPPEDWINDOW, true},
    {"overlapped window", WS_OVERLAPPEDWINDOW, false},
    {"caption and thin frame", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, false},
    {"pop-up with caption", WS_POPUP | WS_CAPTION, false},
    {"pop-up with border", WS_POPUP | WS_BORDER, false},
    {"pop-up with dialog frame", WS_POPUP | WS_DLGFRAME, false},
    {"pop-up with sizing frame", WS_POPUP | WS_THICKFRAME, false},
    {"bare pop-up", WS_POPUP, false},
    {"overlapped without caption", WS_OVERLAPPED, false},
    {"overlapped with sizing frame", WS_OVERLAPPED | WS_THICKFRAME, true},
};

struct Size {
    int cx, cy;
};

// The smallest sizes leave little or no room inside a caption and frame, which shows how a client
// area that would fall below zero is reported.
const Size kSizes[] = {{300, 300}, {437, 409}, {640, 480}, {250, 200}, {120, 80}, {60, 40}, {20, 10}};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    for (const Metric &metric : kMetrics) probePrintf("%s = %d\n", metric.name, GetSystemMetrics(metric.index));

    WNDCLASSA plain{};
    plain.lpfnWndProc = procedure;
    plain.hInstance = instance;
    // A system colour stands in for a brush as its index plus one, which keeps index 0 apart from
    // a null brush.
    plain.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    plain.lpszClassName = "Plain";
    RegisterClassA(&plain);
    // Copied from the first class, so that the two differ only in menu and name.
    WNDCLASSA withMenu = plain;
    withMenu.lpszMenuName = MAKEINTRESOURCEA(100);
    withMenu.lpszClassName = "WithMenu";
    RegisterClassA(&withMenu);

    for (const Shape &shape : kShapes)
        for (const Size &size : kSizes) {
            // The null menu handle lets the menu of the class apply. Without WS_VISIBLE the window
            // stays hidden.
            HWND window = CreateWindowExA(0, shape.menu ? "WithMenu" : "Plain", "Probe", shape.style, 20, 20,
                                          size.cx, size.cy, nullptr, nullptr, instance, nullptr);
            // A client area starts at 0,0, so right and bottom are its width and height. The -1
            // values remain if the call fails, which tells a failure from an area of 0 x 0.
            RECT client{-1, -1, -1, -1};
            GetClientRect(window, &client);
            probePrintf("client of %s, %d x %d = %ld x %ld\n", shape.name, size.cx, size.cy, long(client.right),
                        long(client.bottom));
            DestroyWindow(window);
        }
    return 0;
}
