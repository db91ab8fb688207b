// Painting: the update region and rcPaint, the class brush, UpdateWindow,
// and the repaint after resizing.
#include "src/internal.h"
#include "window_fixture.h"

namespace {

using Paint = WindowTest;

// The colour the first row of the erase test expects from COLOR_APPWORKSPACE. Elsewhere in this
// file a pixel of this grey means that the window's background shows there and no black drawing
// reached it.
const QRgb kWorkspace = qRgb(128, 128, 128);

// RECT is a plain C struct without a comparison of its own. The tests compare inside EXPECT_TRUE,
// so that the expression is evaluated here, where this operator is visible.
bool operator==(const RECT &a, const RECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Paints with a black brush over everything it is allowed to touch and
// remembers each rcPaint.
struct BlackPainter {
    // Gets one entry for each WM_PAINT handled, so its size also tells how many paints took place.
    std::vector<RECT> painted;
    std::vector<BOOL> erased;
    void install() {
        // The lambda keeps a pointer to this painter, so the painter must neither move nor be
        // destroyed while messages can still reach the handler. Messages other than WM_PAINT
        // return nullopt and are left unhandled here.
        WindowTest::handler = [this](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_PAINT) return std::nullopt;
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            painted.push_back(paint.rcPaint);
            erased.push_back(paint.fErase);
            SelectObject(dc, GetStockObject(BLACK_BRUSH));
            // Starts at -10 and ends far outside the windows used here, so that the outline stays
            // out of sight and only the clipping limits what turns black.
            Rectangle(dc, -10, -10, 2000, 2000);
            EndPaint(window, &paint);
            return 0;
        };
    }
};

TEST_F(Paint, UpdateRegionIsTheUnionOfInvalidatedRectanglesAndClipsThePaint) {
    HWND window = shown();
    BlackPainter painter;
    painter.install();
    // Showing the window may have left entries in the record. Without this, the size and the
    // indexes checked below would not belong to the two calls that follow.
    winapi::testing::clearInvalidatedRects(window);
    // Right and bottom are exclusive: the last pixel of a is (19, 19) and that of b is (49, 44).
    // The two do not touch, so the box around them contains pixels that belong to neither.
    const RECT a{10, 10, 20, 20}, b{30, 40, 50, 45};
    InvalidateRect(window, &a, TRUE);
    InvalidateRect(window, &b, FALSE);
    auto recorded = winapi::testing::invalidatedRects(window);
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_TRUE(recorded[0] == a);
    EXPECT_TRUE(recorded[1] == b);

    // UpdateWindow delivers WM_PAINT before it returns, so no event loop is needed, and both
    // invalidations are served by a single paint.
    UpdateWindow(window);
    ASSERT_EQ(painter.painted.size(), 1u);
    // The bounding box takes the smallest left and top (10, 10) and the largest right and bottom
    // (50, 45). The extra parentheses keep the preprocessor from splitting the braces at their
    // commas.
    EXPECT_TRUE((painter.painted[0] == RECT{10, 10, 50, 45}));
    const QImage image = winapi::testing::clientImage(window);
    EXPECT_EQ(image.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(19, 19), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(49, 44), qRgb(0, 0, 0));
    // Inside rcPaint but outside both rectangles, and just outside them.
    EXPECT_EQ(image.pixel(25, 25), kWorkspace);
    // The column x = 20 is the first one right of a, and x = 50 the first one right of b. A clip
    // that is one pixel too wide would turn them black.
    EXPECT_EQ(image.pixel(20, 10), kWorkspace);
    EXPECT_EQ(image.pixel(50, 44), kWorkspace);

    // The region is empty now: UpdateWindow sends nothing.
    UpdateWindow(window);
    EXPECT_EQ(painter.painted.size(), 1u);
}

TEST_F(Paint, WholeClientAreaWhenNoRectangleIsGiven) {
    HWND window = shown();
    BlackPainter painter;
    painter.install();
    winapi::testing::clearInvalidatedRects(window);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    RECT client;
    GetClientRect(window, &client);
    ASSERT_EQ(winapi::testing::invalidatedRects(window).size(), 1u);
    // A null rectangle is recorded as the client rectangle it stands for, not as an empty or
    // missing entry.
    EXPECT_TRUE(winapi::testing::invalidatedRects(window)[0] == client);
    ASSERT_EQ(painter.painted.size(), 1u);
    EXPECT_TRUE(painter.painted[0] == client);
}

// A program keeps no record of its invalidations: only tests switch it on,
// and switching it off forgets what was kept. The update region is the same.
TEST_F(Paint, InvalidationsAreRecordedOnlyWhileSwitchedOn) {
    HWND window = shown();
    BlackPainter painter;
    painter.install();
    const RECT a{10, 10, 20, 20};
    // Made while recording is still on, so that there is an entry for the switch-off to drop.
    InvalidateRect(window, &a, TRUE);
    winapi::testing::recordInvalidatedRects(false);
    EXPECT_TRUE(winapi::testing::invalidatedRects(window).empty());
    for (int i = 0; i < 1000; ++i) InvalidateRect(window, &a, TRUE);
    EXPECT_TRUE(winapi::testing::invalidatedRects(window).empty());
    UpdateWindow(window);
    // The same rectangle over and over leaves the union unchanged: 1001 invalidations end in one
    // paint whose rcPaint is still a.
    ASSERT_EQ(painter.painted.size(), 1u);
    EXPECT_TRUE(painter.painted[0] == a);

    winapi::testing::recordInvalidatedRects(true);
    InvalidateRect(window, &a, TRUE);
    // Exactly one entry: neither the one dropped earlier nor the calls made while recording was
    // off come back.
    ASSERT_EQ(winapi::testing::invalidatedRects(window).size(), 1u);
    EXPECT_TRUE(winapi::testing::invalidatedRects(window)[0] == a);
}

TEST_F(Paint, EraseFillsWithTheClassBrushOnlyWhereAsked) {
    struct Case {
        const char *name;
        // Either a real brush handle or a system colour index plus one cast to a handle. The added
        // one keeps colour index 0 distinct from a null brush.
        HBRUSH background;
        QRgb expected;
    };
    const Case cases[] = {
        {"application workspace", reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1), kWorkspace},
        {"window colour", reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), qRgb(255, 255, 255)},
        {"stock black brush", static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), qRgb(0, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.background = c.background;
        HWND window = shown(options);
        // Something else on the screen first: a red square drawn by the program.
        handler = [](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_PAINT) return std::nullopt;
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
            HGDIOBJ old = SelectObject(dc, red);
            // LineTo leaves out its end point, so each line covers x = 0 to 39. Forty of them make
            // a solid square that contains all three points checked later: (5, 5), (25, 25) and
            // (35, 35).
            for (int y = 0; y < 40; ++y) {
                MoveToEx(dc, 0, y, nullptr);
                LineTo(dc, 40, y);
            }
            // The pen has to be out of the device context before it is deleted, because GDI does
            // not delete an object that is still selected.
            SelectObject(dc, old);
            DeleteObject(red);
            EndPaint(window, &paint);
            return 0;
        };
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        ASSERT_EQ(winapi::testing::clientImage(window).pixel(5, 5), qRgb(255, 0, 0));

        // This handler draws nothing, so any change in the picture comes from the erase. The
        // BeginPaint and EndPaint pair is still needed: it triggers the erase and empties the
        // update region.
        handler = [](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_PAINT) return std::nullopt;
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            return 0;
        };
        const RECT kept{0, 0, 10, 10}, erased{20, 20, 30, 30};
        InvalidateRect(window, &kept, FALSE);
        // Painted separately from the next rectangle on purpose. The erase request holds for the
        // whole update region, so one common paint would erase the kept rectangle as well.
        UpdateWindow(window);
        InvalidateRect(window, &erased, TRUE);
        UpdateWindow(window);
        const QImage image = winapi::testing::clientImage(window);
        EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0)) << "no erase asked";
        EXPECT_EQ(image.pixel(25, 25), c.expected);
        EXPECT_EQ(image.pixel(35, 35), qRgb(255, 0, 0)) << "outside the region";
        // The handler outlives the loop pass. Left in place, it would also answer the first paint
        // of the next case's window.
        handler = nullptr;
        winapi::testing::reset();
    }
}

TEST_F(Paint, PaintDCStartsWithBlackPenAndWhiteBrush) {
    // Installed before the window is shown, so that the very first paint already runs it. It
    // selects no pen or brush, which leaves the initial ones of the device context to be seen.
    handler = [](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT) return std::nullopt;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        Rectangle(dc, 10, 10, 20, 20);
        EndPaint(window, &paint);
        return 0;
    };
    HWND window = shown();
    const QImage image = winapi::testing::clientImage(window);
    EXPECT_EQ(image.pixel(10, 10), qRgb(0, 0, 0));
    // White differs from the grey background, so this pixel shows that the inside was really
    // filled and not merely left alone.
    EXPECT_EQ(image.pixel(15, 15), qRgb(255, 255, 255));
}

TEST_F(Paint, HiddenWindowsWaitAndQtPaintsWhatIsPending) {
    HWND window = create();
    BlackPainter painter;
    painter.install();
    // The window is not shown yet, so even an explicit update sends nothing. The paint stays due
    // until ShowWindow.
    UpdateWindow(window);
    EXPECT_TRUE(painter.painted.empty());
    ShowWindow(window, SW_SHOWNORMAL);
    winapi::testing::processEventsUntil([&painter] { return !painter.painted.empty(); });
    ASSERT_EQ(painter.painted.size(), 1u) << "the first show paints through Qt";

    const RECT r{5, 5, 8, 8};
    InvalidateRect(window, &r, TRUE);
    // No UpdateWindow here: the paint has to arrive through the event loop. The result of the wait
    // is not looked at, since the size check after it fails if the wait ran out.
    winapi::testing::processEventsUntil([&painter] { return painter.painted.size() >= 2; });
    ASSERT_EQ(painter.painted.size(), 2u) << "InvalidateRect alone leads to WM_PAINT";
    EXPECT_TRUE(painter.painted[1] == r);
}

TEST_F(Paint, ResizingRepaintsAllWithRedrawStylesAndOnlyTheNewPartWithout) {
    struct Case {
        UINT style;
        // Only the width changes, so CS_VREDRAW alone has no effect and gives the same strip as no
        // style: x from 200 to 220 over the full height.
        RECT expected;
    };
    // From 200 x 150 to 220 x 150.
    const Case cases[] = {
        {CS_HREDRAW | CS_VREDRAW, RECT{0, 0, 220, 150}},
        {CS_VREDRAW, RECT{200, 0, 220, 150}},
        {0, RECT{200, 0, 220, 150}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        Options options;
        options.style = c.style;
        HWND window = shown(options);
        winapi::testing::setClientSize(window, 200, 150);
        // Settles whatever the first resize left to paint. Otherwise it would join the region of
        // the second resize and widen the rcPaint under test.
        UpdateWindow(window);
        BlackPainter painter;
        painter.install();
        received.clear();
        winapi::testing::setClientSize(window, 220, 150);
        ASSERT_EQ(count(WM_SIZE), 1);
        // WM_SIZE carries the client width in the low word and the height in the high word.
        EXPECT_EQ(received[size_t(indexOf(WM_SIZE))].lParam, MAKELPARAM(220, 150));
        UpdateWindow(window);
        ASSERT_EQ(painter.painted.size(), 1u);
        EXPECT_TRUE(painter.painted[0] == c.expected);
        RECT client;
        GetClientRect(window, &client);
        EXPECT_TRUE((client == RECT{0, 0, 220, 150}));
        EXPECT_EQ(winapi::testing::clientImage(window).size(), QSize(220, 150));
        // The handler points to this pass's painter, which is destroyed at the closing brace.
        handler = nullptr;
        winapi::testing::reset();
    }
}

// The erase's fill is made at the first drawing after it, less the pixels
// that drawing sets every one of: whatever follows, the window must come out
// as when the erase fills at once. The reference forces the fill at once by
// touching the pixels (a focus frame inverted twice).
TEST_F(Paint, WhatFollowsTheEraseSeesItMadeAtOnce) {
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    const HBITMAP picture = static_cast<HBITMAP>(winapi::registerGdiObject(new winapi::BitmapObject(blue, 32)));
    struct Case {
        const char *name;
        std::function<void(HDC)> drawing;
    };
    // The cases differ in which pixels the drawing sets completely. A hollow rectangle sets only
    // its outline, so the erased colour must show inside it. A focus frame inverts what lies
    // beneath, so its result depends on the fill being there already.
    const Case cases[] = {
        {"nothing", [](HDC) {}},
        {"a rectangle over part of it", [](HDC dc) { Rectangle(dc, 20, 20, 90, 45); }},
        {"a rectangle with the hollow brush",
         [](HDC dc) {
             SelectObject(dc, GetStockObject(NULL_BRUSH));
             Rectangle(dc, 20, 20, 90, 45);
         }},
        {"a rectangle without pen",
         [](HDC dc) {
             HPEN none = CreatePen(PS_NULL, 1, 0);
             HGDIOBJ old = SelectObject(dc, none);
             Rectangle(dc, 20, 20, 90, 45);
             SelectObject(dc, old);
             DeleteObject(none);
         }},
        {"a picture and rectangles over it",
         [picture](HDC dc) {
             HDC memory = CreateCompatibleDC(dc);
             HGDIOBJ previous = SelectObject(memory, picture);
             StretchBlt(dc, 5, 15, 50, 41, memory, 0, 0, 8, 8, SRCCOPY);
             SelectObject(memory, previous);
             DeleteDC(memory);
             Rectangle(dc, 30, 5, 70, 60);
             Rectangle(dc, 100, 40, 130, 100);
         }},
        {"a focus frame over it", [](HDC dc) {
             const RECT r{15, 15, 80, 70};
             DrawFocusRect(dc, &r);
         }},
        {"a rectangle, then a focus frame over it and the rest",
         [](HDC dc) {
             Rectangle(dc, 20, 20, 50, 45);
             const RECT r{15, 15, 110, 85};
             DrawFocusRect(dc, &r);
         }},
    };
    // At 1.5 some edges fall between device pixels, for example 45 * 1.5 = 67.5.
    for (qreal scale : {1.0, 1.5}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale));
            // Indexed by atOnce: 0 holds the normal result, 1 the reference.
            QImage images[2];
            for (bool atOnce : {false, true}) {
                winapi::testing::setDeviceScale(scale);
                HWND window = shown();
                // Black throughout first, then two overlapping areas erased and drawn on.
                handler = [](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                    if (message != WM_PAINT) return std::nullopt;
                    PAINTSTRUCT paint;
                    HDC dc = BeginPaint(window, &paint);
                    SelectObject(dc, GetStockObject(BLACK_BRUSH));
                    // Black differs from the erase colour, so a fill that is missing or reaches
                    // too far shows in the image.
                    Rectangle(dc, -1, -1, 400, 400);
                    EndPaint(window, &paint);
                    return 0;
                };
                InvalidateRect(window, nullptr, FALSE);
                UpdateWindow(window);
                handler = [&c, atOnce](HWND window, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
                    if (message == WM_ERASEBKGND && atOnce) {
                        // The default handling does the erase with the class brush, and wParam is
                        // the device context to fill. Inverting the same frame twice then restores
                        // each pixel, so the reference differs only in when the fill happens.
                        const LRESULT erased = DefWindowProcA(window, message, wParam, 0);
                        const RECT r{12, 12, 100, 80};  // through the erased area
                        DrawFocusRect(reinterpret_cast<HDC>(wParam), &r);
                        DrawFocusRect(reinterpret_cast<HDC>(wParam), &r);
                        return erased;
                    }
                    if (message != WM_PAINT) return std::nullopt;
                    PAINTSTRUCT paint;
                    HDC dc = BeginPaint(window, &paint);
                    c.drawing(dc);
                    EndPaint(window, &paint);
                    return 0;
                };
                // They overlap in x 40 to 60 and y 30 to 50, and the box around them has corners
                // that belong to neither.
                const RECT first{10, 10, 60, 50}, second{40, 30, 120, 91};
                InvalidateRect(window, &first, TRUE);
                InvalidateRect(window, &second, TRUE);
                UpdateWindow(window);
                images[atOnce] = winapi::testing::clientImage(window);
                handler = nullptr;
                winapi::testing::reset();
            }
            ASSERT_FALSE(images[0].isNull());
            // The point (12, 12), or (18, 18) in device pixels at 1.5, lies in the first area and
            // no case draws on it. This check keeps two images that both lack the erase from
            // passing as equal.
            EXPECT_EQ(images[0].pixel(int(12 * scale), int(12 * scale)), kWorkspace) << "erased";
            EXPECT_EQ(images[0], images[1]);
        }
    }
    // Only now, because the picture case holds this handle and runs once for each scale and each
    // value of atOnce.
    DeleteObject(picture);
}

}  // namespace
