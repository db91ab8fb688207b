// A program on winapi's entry point with the game's menu bar that writes
// every key message and command it gets, one line each, for keys.sh.
#include <windows.h>

#include <cstdio>

namespace {

// Logging only observes: each message, printed or not, still reaches DefWindowProcA, which turns
// Alt and F10 into menu handling and WM_CLOSE into the destruction that ends the program.
LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
        std::printf("keydown 0x%02x\n", unsigned(wParam));
        break;
    case WM_SYSKEYDOWN:
        std::printf("syskeydown 0x%02x\n", unsigned(wParam));
        break;
    case WM_COMMAND:
        // The low word is the command's id; the high word, which tells a menu choice from an
        // accelerator, is dropped.
        std::printf("command %u\n", unsigned(LOWORD(wParam)));
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    default:
        break;
    }
    // Output to a pipe or file is buffered, so without this a reader would not see a line while
    // the program still runs.
    std::fflush(stdout);
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszMenuName = MAKEINTRESOURCEA(100);
    windowClass.lpszClassName = "KeyLog";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "KeyLog", "KeyLog", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 300, 300,
                                  nullptr, nullptr, instance, nullptr);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0)) {
        // This adds character messages and leaves the key messages as they are. The loop consults
        // no accelerator table, so a shortcut key is logged as a key, not as a command.
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return int(message.wParam);
}
