// Windows and messages: creation order, sent and posted messages, closing,
// the message loop's end, the session's end.
#include <QApplication>
#include <QMenuBar>
#include <QTimer>
#include <QWidget>

#include "src/windowing.h"
#include "window_fixture.h"

namespace {

using Window = WindowTest;

TEST_F(Window, TheFirstShowErasesThenSendsTheSizeBeforeAnyPaint) {
    // The program paints from WM_CREATE already; nothing may reach WM_PAINT before WM_SIZE.
    CREATESTRUCTA told{};
    // Runs inside CreateWindowExA. The structure is copied because lParam points to it only while
    // WM_CREATE is handled; the update requested here must not paint, as the window is still
    // hidden.
    handler = [&told](HWND window, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_CREATE) {
            told = *reinterpret_cast<const CREATESTRUCTA *>(lParam);
            InvalidateRect(window, nullptr, TRUE);
            UpdateWindow(window);
        }
        return std::nullopt;
    };
    HWND window = create();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(told.cx, 300);
    EXPECT_EQ(told.cy, 300);
    EXPECT_EQ(told.style, LONG(WS_OVERLAPPEDWINDOW));
    EXPECT_STREQ(told.lpszClass, "TestWindow");
    std::vector<UINT> order;
    for (const Received &r : received) order.push_back(r.message);
    EXPECT_EQ(order, std::vector<UINT>{WM_CREATE}) << "a hidden window is neither sized nor painted";

    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    // Frame and caption take 8 pixels of the width and 27 of the height: 300 - 8 = 292 and 300 -
    // 27 = 273.
    EXPECT_EQ(client.right, 292);
    EXPECT_EQ(client.bottom, 273);

    received.clear();
    // ShowWindow answers whether the window was visible before, not whether it succeeded: FALSE on
    // this first show, TRUE on the second one below.
    EXPECT_FALSE(ShowWindow(window, SW_SHOWNORMAL));
    UpdateWindow(window);
    order.clear();
    for (const Received &r : received) order.push_back(r.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_ERASEBKGND, WM_SIZE, WM_PAINT}));
    // Index 1 is WM_SIZE by the order just checked. Its lParam packs the client width in the low
    // word and the height in the high word.
    EXPECT_EQ(received[1].wParam, WPARAM(SIZE_RESTORED));
    EXPECT_EQ(received[1].lParam, MAKELPARAM(292, 273));

    received.clear();
    EXPECT_TRUE(ShowWindow(window, SW_SHOW));
    EXPECT_EQ(count(WM_SIZE), 0) << "only the first show tells the size";
}

TEST_F(Window, TheOuterSizeLosesTheWindowsFrameCaptionAndMenu) {
    struct Case {
        DWORD style;
        int width, height;
        LONG clientWidth, clientHeight;
    };
    // The sizable frame with caption costs 8 x 27 (437 - 8 = 429, 409 - 27 = 382), the plain
    // caption 6 x 25 (60 - 6 = 54, 40 - 25 = 15), a thin border 2 x 2 and a thick frame without
    // caption 6 x 6. The 20 x 10 window is widened to 116, which leaves 108, and its client height
    // stops at 0 instead of going negative.
    const Case cases[] = {
        {WS_OVERLAPPEDWINDOW, 300, 300, 292, 273},
        {WS_OVERLAPPEDWINDOW, 437, 409, 429, 382},
        {WS_OVERLAPPEDWINDOW, 20, 10, 108, 0},  // at least the minimum tracking size
        {WS_OVERLAPPED, 300, 300, 294, 275},    // an overlapped window always has a caption
        {WS_POPUP | WS_CAPTION, 60, 40, 54, 15},
        {WS_POPUP | WS_BORDER, 300, 300, 298, 298},
        {WS_POPUP | WS_THICKFRAME, 300, 300, 294, 294},
        {WS_POPUP, 300, 300, 300, 300},
    };
    // create() always asks for WS_OVERLAPPEDWINDOW, so this test registers a class of its own to
    // vary the style.
    WNDCLASSA c{};
    c.lpfnWndProc = procedure;
    c.lpszClassName = "Shapes";
    RegisterClassA(&c);
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.style << std::dec << " " << k.width << " x " << k.height);
        HWND window = CreateWindowExA(0, "Shapes", "", k.style, 0, 0, k.width, k.height, nullptr, nullptr, nullptr,
                                      nullptr);
        RECT client;
        ASSERT_TRUE(GetClientRect(window, &client));
        EXPECT_EQ(client.right, k.clientWidth);
        EXPECT_EQ(client.bottom, k.clientHeight);
        DestroyWindow(window);
    }
    // The metrics a program computes with must agree with the client sizes above: twice the frame
    // is 8, and twice the frame plus the caption is 27.
    EXPECT_EQ(GetSystemMetrics(SM_CXFRAME) * 2, 300 - 292);
    EXPECT_EQ(GetSystemMetrics(SM_CYFRAME) * 2 + GetSystemMetrics(SM_CYCAPTION), 300 - 273);
}

TEST_F(Window, TheMenuBarComesOutOfTheSizeWhateverItsHeightHere) {
    // A menu bar much higher than Windows' 19 pixels: the client keeps its size.
    const QFont font = QApplication::font("QMenuBar");
    // The font has to be in force before the window is created, so that its menu bar is measured
    // with it.
    QFont large = font;
    large.setPixelSize(30);
    QApplication::setFont(large, "QMenuBar");
    // The font is set for the whole application. A destructor puts it back even when an ASSERT
    // leaves the test early, so later tests do not inherit the large one.
    struct Restore {
        QFont font;
        ~Restore() { QApplication::setFont(font, "QMenuBar"); }
    } restore{font};

    Options options;
    options.menu = MAKEINTRESOURCEA(100);
    HWND window = create(options);
    // Makes sure the bar really is higher than the 19 pixels allowed for it; otherwise the sizes
    // below would prove nothing.
    ASSERT_GT(winapi::findWindow(window)->menuBar->sizeHint().height(), 30);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 292);
    // 273 without a menu, less 19 for the bar, is 254, however high the bar is drawn here.
    EXPECT_EQ(client.bottom, 254);
    ShowWindow(window, SW_SHOWNORMAL);
    EXPECT_TRUE(winapi::testing::processEventsUntil([window] { return winapi::testing::painted(window); }));
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 292);
    EXPECT_EQ(client.bottom, 254);
    // The Qt widget itself must have the size GetClientRect reports, also after the layout has run
    // for the shown window.
    const QWidget *widget = winapi::findWindow(window)->client;
    EXPECT_EQ(widget->size(), QSize(292, 254));
}

TEST_F(Window, MinimisingTellsSizeMinimizedWithNothingLeftAndRestoringTheSizeAgain) {
    HWND window = shown();
    // TRUE because the window was visible before; shown() has already emptied the record, so the
    // one WM_SIZE comes from minimising.
    ASSERT_TRUE(ShowWindow(window, SW_MINIMIZE));
    ASSERT_EQ(count(WM_SIZE), 1);
    EXPECT_EQ(received[size_t(indexOf(WM_SIZE))].wParam, WPARAM(SIZE_MINIMIZED));
    EXPECT_EQ(received[size_t(indexOf(WM_SIZE))].lParam, 0);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 0);
    EXPECT_EQ(client.bottom, 0);
    // With an empty client area there is nothing to paint, so even an explicit invalidate and
    // update send no WM_PAINT.
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    EXPECT_EQ(count(WM_PAINT), 0);

    received.clear();
    ASSERT_TRUE(ShowWindow(window, SW_RESTORE));
    std::vector<UINT> order;
    for (const Received &r : received) order.push_back(r.message);
    // Restoring erases and tells the size at once, but the paint waits for UpdateWindow below.
    EXPECT_EQ(order, (std::vector<UINT>{WM_ERASEBKGND, WM_SIZE}));
    EXPECT_EQ(received.back().wParam, WPARAM(SIZE_RESTORED));
    EXPECT_EQ(received.back().lParam, MAKELPARAM(292, 273));
    UpdateWindow(window);
    EXPECT_EQ(count(WM_PAINT), 1) << "the whole client area is painted again";

    // The window system's own minimise button works the same way.
    received.clear();
    QWidget *frame = winapi::topLevelWidget(window);
    frame->setWindowState(Qt::WindowMinimized);
    frame->setWindowState(Qt::WindowNoState);
    // Keeps only the WM_SIZE messages, in order, so other messages between the two state changes
    // do not matter.
    std::vector<std::pair<WPARAM, LPARAM>> sizes;
    for (const Received &r : received)
        if (r.message == WM_SIZE) sizes.emplace_back(r.wParam, r.lParam);
    EXPECT_EQ(sizes, (std::vector<std::pair<WPARAM, LPARAM>>{{SIZE_MINIMIZED, 0},
                                                             {SIZE_RESTORED, MAKELPARAM(292, 273)}}));
}

TEST_F(Window, SendMessageRunsTheHandlerBeforeReturningAlsoWhenNested) {
    std::vector<std::string> trace;
    // Each message gets a different answer (5, 42, 1), so a SendMessageA that returned another
    // call's result would show. The entries before and after each nested call prove that the inner
    // handler ran in between rather than later from a queue.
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
        // Recorded only to be missed: the window is never shown, so a "size" entry would break the
        // expected trace.
        if (message == WM_SIZE) trace.push_back("size");
        return std::nullopt;
    };
    HWND window = create();
    EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 1);
    EXPECT_EQ(trace,
              (std::vector<std::string>{"create", "command 107", "create done", "outer", "inner", "outer done"}));
}

TEST_F(Window, CloseDestroysThroughDefWindowProcUnlessTheProgramRefuses) {
    bool refuse = true;
    // Captures refuse by reference, so the test can change the answer later. Once it is false,
    // WM_CLOSE falls through to DefWindowProcA, which destroys the window.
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
    // The record is not cleared in between, so the count of 2 is the refused close plus this one.
    EXPECT_EQ(count(WM_CLOSE), 2);
    EXPECT_EQ(count(WM_DESTROY), 1);
    EXPECT_FALSE(winapi::testing::windowExists(window));
    // A handle whose window is gone is answered with 0 or FALSE, and no message reaches the
    // procedure.
    EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(window));
}

TEST_F(Window, GetMessageTakesPostedMessagesInOrderThenQuitWithItsCode) {
    HWND window = create();
    PostMessageA(window, WM_USER, 1, 2);
    // Posted between the two messages on purpose: the quit is handed out only once the queue is
    // empty, so WM_USER + 1 still comes before it.
    PostQuitMessage(7);
    PostMessageA(window, WM_USER + 1, 3, 4);
    MSG message{};
    ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
    EXPECT_EQ(message.message, UINT(WM_USER));
    EXPECT_EQ(message.hwnd, window);
    // GetMessageA only fetches; the procedure sees the message here. The 0 is DefWindowProcA's
    // answer, as no handler is set.
    EXPECT_EQ(DispatchMessageA(&message), 0);
    EXPECT_EQ(received.back().wParam, WPARAM(1));
    ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
    EXPECT_EQ(message.message, UINT(WM_USER + 1));
    // FALSE is what ends a program's message loop. The quit code, 7, arrives in wParam.
    EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), FALSE);
    EXPECT_EQ(message.message, UINT(WM_QUIT));
    EXPECT_EQ(message.wParam, WPARAM(7));
}

TEST_F(Window, GetMessageSleepsUntilSomethingIsPosted) {
    HWND window = create();
    // Posted from Qt's event loop while GetMessageA waits in it.
    QTimer::singleShot(30, [window] { PostMessageA(window, WM_USER, 9, 0); });
    QTimer::singleShot(60, [window] { DestroyWindow(window); });
    // Installed after create(). WM_DESTROY is sent straight to the procedure and never returned by
    // GetMessageA, so the waiting call wakes only through the quit posted here.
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
    // The answer is read through a reference at each query: 1 lets the session end, 0 refuses, and
    // the single window decides the result.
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
    // Class names are compared without regard to case, so this counts as the same class and
    // registration answers 0.
    c.lpszClassName = "TWICE";
    EXPECT_EQ(RegisterClassA(&c), 0);
}

TEST_F(Window, CreateAnsweredWithMinusOneCreatesNothing) {
    // An answer of -1 to WM_CREATE cancels the creation: the caller gets a null handle, yet the
    // procedure still receives one WM_DESTROY to release what it had set up.
    handler = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CREATE) return -1;
        return std::nullopt;
    };
    EXPECT_EQ(create(), nullptr);
    EXPECT_EQ(count(WM_DESTROY), 1);
}

}  // namespace
