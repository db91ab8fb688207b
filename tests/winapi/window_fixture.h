// A test window whose procedure records every message and lets a test
// answer chosen messages; everything else goes to DefWindowProcA.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "testing.h"

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class WindowTest : public ::testing::Test {
public:
    using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

    static inline std::vector<Received> received;
    static inline Handler handler;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        received.push_back(Received{message, wParam, lParam});
        if (handler)
            if (std::optional<LRESULT> answer = handler(window, message, wParam, lParam)) return *answer;
        return DefWindowProcA(window, message, wParam, lParam);
    }

    void SetUp() override {
        received.clear();
        handler = nullptr;
    }
    void TearDown() override {
        winapi::testing::reset();
        handler = nullptr;
        received.clear();
    }

    struct Options {
        UINT style = CS_HREDRAW | CS_VREDRAW;
        HBRUSH background = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
        LPCSTR menu = nullptr;
        int width = 300;
        int height = 300;
    };

    // Registers the class (again: reset forgets classes) and creates a hidden window.
    static HWND create(const Options &options) {
        WNDCLASSA c{};
        c.style = options.style;
        c.lpfnWndProc = procedure;
        c.hInstance = winapi::testing::instance();
        c.hbrBackground = options.background;
        c.lpszMenuName = options.menu;
        c.lpszClassName = "TestWindow";
        RegisterClassA(&c);
        return CreateWindowExA(0, "TestWindow", "Test", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                               options.width, options.height, nullptr, nullptr, winapi::testing::instance(), nullptr);
    }
    static HWND create() { return create(Options{}); }

    // Creates, shows and paints a window, then forgets what it received.
    static HWND shown(const Options &options) {
        HWND window = create(options);
        ShowWindow(window, SW_SHOWNORMAL);
        UpdateWindow(window);
        received.clear();
        return window;
    }
    static HWND shown() { return shown(Options{}); }

    // A shown window whose WM_PAINT ran the drawing on the DC of BeginPaint.
    static HWND shownDrawing(const std::function<void(HDC)> &drawing) {
        handler = [&drawing](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_PAINT) return std::nullopt;
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            drawing(dc);
            EndPaint(window, &paint);
            return 0;
        };
        HWND window = shown();
        handler = nullptr;
        return window;
    }

    // Runs Qt's loop until the window shows all it painted.
    static void untilPainted(HWND window) {
        EXPECT_TRUE(winapi::testing::processEventsUntil([window] { return winapi::testing::painted(window); }))
            << "the window was not painted";
    }

    static int count(UINT message) {
        int n = 0;
        for (const Received &r : received) n += r.message == message;
        return n;
    }
    static int indexOf(UINT message) {
        for (size_t i = 0; i < received.size(); ++i)
            if (received[i].message == message) return int(i);
        return -1;
    }
};
