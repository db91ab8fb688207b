// A program on winapi's entry point that tells what WinMain was given and
// what became of its window, for the command-line test: Qt must take nothing
// from the command line (no mirrored layout, no geometry, no style).
#include <windows.h>

#include <QApplication>
#include <QStyle>
#include <QWidget>
#include <cstdio>

namespace {

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
    std::printf("command line [%s]\n", commandLine);
    std::printf("layout %s, %lld Qt argument\n", QGuiApplication::isRightToLeft() ? "right to left" : "left to right",
                static_cast<long long>(QCoreApplication::arguments().size()));

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "Probe";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "Probe", "Probe", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 300, 300,
                                  nullptr, nullptr, instance, nullptr);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    QApplication::processEvents();
    RECT client{};
    GetClientRect(window, &client);
    QWidget *top = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible()) top = widget;
    std::printf("client %ld x %ld, top-level %d x %d\n", long(client.right), long(client.bottom),
                top ? top->width() : -1, top ? top->height() : -1);
    DestroyWindow(window);
    return 0;
}
