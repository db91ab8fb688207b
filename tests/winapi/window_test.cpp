// Windows and messages: creation order, sent and posted messages, closing,
// the message loop's end, the session's end.
#include <QTimer>
#include <QWidget>

#include "src/windowing.h"
#include "window_fixture.h"

namespace {

using Window = WindowTest;

TEST_F(Window, CreateSendsCreateThenSizeWithTheClientSizeBeforeAnyPaint) {
    // The program paints from WM_CREATE already; nothing may reach WM_PAINT before WM_SIZE.
    handler = [](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CREATE) {
            InvalidateRect(window, nullptr, TRUE);
            UpdateWindow(window);
        }
        return std::nullopt;
    };
    HWND window = create();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(indexOf(WM_CREATE), 0);
    const int size = indexOf(WM_SIZE);
    ASSERT_GT(size, 0);
    EXPECT_EQ(count(WM_PAINT), 0) << "a hidden window is not painted";

    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(LOWORD(received[size_t(size)].lParam), client.right);
    EXPECT_EQ(HIWORD(received[size_t(size)].lParam), client.bottom);
    // The 300 x 300 asked for include frame and caption.
    EXPECT_LT(client.right, 300);
    EXPECT_LT(client.bottom, 300 - 19);
    EXPECT_GT(client.right, 250);

    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    EXPECT_EQ(count(WM_PAINT), 1);
    EXPECT_LT(size, indexOf(WM_PAINT));
}

TEST_F(Window, SendMessageRunsTheHandlerBeforeReturningAlsoWhenNested) {
    std::vector<std::string> trace;
    handler = [&trace](HWND window, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CREATE) {
            trace.push_back("create");
            EXPECT_EQ(SendMessageA(window, WM_COMMAND, 107, 0), 5);
            trace.push_back("create done");
            return 0;
        }
        if (message == WM_COMMAND) {
            trace.push_back("command " + std::to_string(wParam));
            return 5;
        }
        if (message == WM_USER) {
            trace.push_back("outer");
            EXPECT_EQ(SendMessageA(window, WM_USER + 1, 0, 0), 42);
            trace.push_back("outer done");
            return 1;
        }
        if (message == WM_USER + 1) {
            trace.push_back("inner");
            return 42;
        }
        if (message == WM_SIZE) trace.push_back("size");
        return std::nullopt;
    };
    HWND window = create();
    EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 1);
    EXPECT_EQ(trace, (std::vector<std::string>{"create", "command 107", "create done", "size", "outer", "inner",
                                               "outer done"}));
}

TEST_F(Window, CloseDestroysThroughDefWindowProcUnlessTheProgramRefuses) {
    bool refuse = true;
    handler = [&refuse](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CLOSE && refuse) return 0;
        return std::nullopt;
    };
    HWND window = shown();
    QWidget *frame = winapi::topLevelWidget(window);
    ASSERT_NE(frame, nullptr);

    // The title bar's close button only asks.
    frame->close();
    EXPECT_EQ(count(WM_CLOSE), 1);
    EXPECT_TRUE(winapi::testing::windowExists(window));
    EXPECT_TRUE(frame->isVisible());

    refuse = false;
    frame->close();
    EXPECT_EQ(count(WM_CLOSE), 2);
    EXPECT_EQ(count(WM_DESTROY), 1);
    EXPECT_FALSE(winapi::testing::windowExists(window));
    EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(window));
}

TEST_F(Window, GetMessageTakesPostedMessagesInOrderThenQuitWithItsCode) {
    HWND window = create();
    PostMessageA(window, WM_USER, 1, 2);
    PostQuitMessage(7);
    PostMessageA(window, WM_USER + 1, 3, 4);
    MSG message{};
    ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
    EXPECT_EQ(message.message, UINT(WM_USER));
    EXPECT_EQ(message.hwnd, window);
    EXPECT_EQ(DispatchMessageA(&message), 0);
    EXPECT_EQ(received.back().wParam, WPARAM(1));
    ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
    EXPECT_EQ(message.message, UINT(WM_USER + 1));
    EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), FALSE);
    EXPECT_EQ(message.message, UINT(WM_QUIT));
    EXPECT_EQ(message.wParam, WPARAM(7));
}

TEST_F(Window, GetMessageSleepsUntilSomethingIsPosted) {
    HWND window = create();
    // Posted from Qt's event loop while GetMessageA waits in it.
    QTimer::singleShot(30, [window] { PostMessageA(window, WM_USER, 9, 0); });
    QTimer::singleShot(60, [window] { DestroyWindow(window); });
    handler = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_DESTROY) PostQuitMessage(3);
        return std::nullopt;
    };
    MSG message{};
    ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
    EXPECT_EQ(message.wParam, WPARAM(9));
    EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), FALSE);
    EXPECT_EQ(message.wParam, WPARAM(3));
}

TEST_F(Window, SessionEndStopsAtTheFirstWindowThatRefuses) {
    LRESULT answer = 1;
    handler = [&answer](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_QUERYENDSESSION) return answer;
        return std::nullopt;
    };
    create();
    EXPECT_TRUE(winapi::queryEndSession());
    EXPECT_EQ(count(WM_QUERYENDSESSION), 1);
    answer = 0;
    EXPECT_FALSE(winapi::queryEndSession());
}

TEST_F(Window, UnknownClassesAndDuplicateRegistrationsFail) {
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    WNDCLASSA c{};
    c.lpfnWndProc = procedure;
    c.lpszClassName = "Twice";
    EXPECT_NE(RegisterClassA(&c), 0);
    c.lpszClassName = "TWICE";
    EXPECT_EQ(RegisterClassA(&c), 0);
}

TEST_F(Window, CreateAnsweredWithMinusOneCreatesNothing) {
    handler = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CREATE) return -1;
        return std::nullopt;
    };
    EXPECT_EQ(create(), nullptr);
    EXPECT_EQ(count(WM_DESTROY), 1);
}

}  // namespace
