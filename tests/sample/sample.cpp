// A small Win32 program on winapi: a window that paints a framed board of
// rectangles and a line drawing, answers a click with a message box (and
// notes the last click in the registry) and closes on Esc.
#include <windows.h>

#include <stdio.h>

static LRESULT CALLBACK SampleWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = SampleWndProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    windowClass.lpszClassName = "Sample";
    RegisterClassA(&windowClass);

    HWND window = CreateWindowExA(0, "Sample", "Sample", WS_OVERLAPPEDWINDOW, 20, 20, 320, 260, NULL, NULL,
                                  instance, NULL);
    ShowWindow(window, showCommand);
    UpdateWindow(window);

    MSG message;
    while (GetMessageA(&message, NULL, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return (int)message.wParam;
}

static void paintSample(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    const int cell = (client.right < client.bottom ? client.right : client.bottom) / 6;

    // A thick frame open on the left, round at its ends and corners.
    HPEN frame = CreatePen(PS_SOLID, cell / 8 > 1 ? cell / 8 : 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, frame);
    MoveToEx(dc, cell / 2, cell, NULL);
    LineTo(dc, cell / 2, cell / 2);
    LineTo(dc, 5 * cell + cell / 2, cell / 2);
    LineTo(dc, 5 * cell + cell / 2, 4 * cell + cell / 2);
    LineTo(dc, cell / 2, 4 * cell + cell / 2);
    LineTo(dc, cell / 2, 3 * cell);
    SelectObject(dc, oldPen);
    DeleteObject(frame);

    // White blocks with the paint's own black outline.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 5; ++column)
            if ((row + column) % 3 != 0)
                Rectangle(dc, cell / 2 + column * cell + 2, cell / 2 + row * cell + 2,
                          cell / 2 + (column + 1) * cell - 1, cell / 2 + (row + 1) * cell - 1);

    // A diagonal cross of thin lines through the first free cell.
    MoveToEx(dc, cell / 2 + 4, cell / 2 + 4, NULL);
    LineTo(dc, cell / 2 + cell - 4, cell / 2 + cell - 4);
    MoveToEx(dc, cell / 2 + cell - 4, cell / 2 + 4, NULL);
    LineTo(dc, cell / 2 + 4, cell / 2 + cell - 4);
    EndPaint(window, &paint);
}

static LRESULT CALLBACK SampleWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        paintSample(window);
        return 0;
    case WM_LBUTTONDOWN: {
        char text[64];
        snprintf(text, sizeof text, "Clicked at %d, %d", (int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam));
        RegSetValueA(HKEY_CURRENT_USER, "Software\\Winapi Sample\\Last click", REG_SZ, text, 0);
        MessageBoxA(window, text, "Clicked", MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) SendMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
