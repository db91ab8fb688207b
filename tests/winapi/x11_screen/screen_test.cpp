// The client area on a real X server: what WM_PAINT draws reaches the
// server however the paint comes about (UpdateWindow, or the message loop
// once nothing else is pending, or both at once), also after a resize and
// after hiding and showing. Once the client is drawn straight into Qt's
// store, the layer puts it on the server itself: Qt paints nothing for it.
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <functional>

#include "src/windowing.h"
#include "window_fixture.h"

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);

class Screen : public WindowTest {
protected:
    // Every paint fills its update region with this colour.
    static inline bool black = false;

    void SetUp() override {
        WindowTest::SetUp();
        black = false;
        handler = [](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_PAINT) return std::nullopt;
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            SelectObject(dc, GetStockObject(black ? BLACK_PEN : WHITE_PEN));
            SelectObject(dc, GetStockObject(black ? BLACK_BRUSH : WHITE_BRUSH));
            Rectangle(dc, -1, -1, 10000, 10000);
            EndPaint(window, &paint);
            return 0;
        };
    }

    // The game's menu bar above the client, as in the game.
    static HWND shownBelowMenu() {
        Options options;
        options.menu = MAKEINTRESOURCEA(100);
        options.width = 400;
        options.height = 320;
        HWND window = shown(options);
        untilPainted(window);
        return window;
    }

    // The client area as the X server holds it, in device pixels. (The
    // request follows every image sent before it on the same connection.)
    static QImage onServer(HWND window) {
        winapi::Window *w = winapi::findWindow(window);
        const QPoint at = w->client->mapTo(w->frame, QPoint(0, 0));
        const QSize size = w->client->size();
        const QPixmap shot =
            w->frame->screen()->grabWindow(w->frame->winId(), at.x(), at.y(), size.width(), size.height());
        return shot.toImage().convertToFormat(QImage::Format_RGB32);
    }

    // How many device pixels of the logical rectangle differ from the colour.
    static int differing(const QImage &image, const QRect &logical, QRgb colour) {
        const qreal scale = image.devicePixelRatio();
        const QRect device(QPoint(int(std::lround(logical.left() * scale)), int(std::lround(logical.top() * scale))),
                           QPoint(int(std::lround((logical.right() + 1) * scale)) - 1,
                                  int(std::lround((logical.bottom() + 1) * scale)) - 1));
        int count = 0;
        for (int y = device.top(); y <= device.bottom(); ++y)
            for (int x = device.left(); x <= device.right(); ++x) count += image.pixel(x, y) != colour;
        return count;
    }

    // How many pixels of two images of one size differ (-1: the sizes differ).
    static int differing(const QImage &a, const QImage &b) {
        if (a.size() != b.size()) return -1;
        int count = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
        return count;
    }

    static QRect clientRect(HWND window) {
        RECT r;
        GetClientRect(window, &r);
        return QRect(0, 0, r.right, r.bottom);
    }
};

TEST_F(Screen, EveryWayOfPaintingReachesTheServerWithoutAPaintOfQts) {
    struct Way {
        const char *name;
        std::function<void(HWND)> paint;
        bool paintsSecond;  // the second rectangle is painted too
        bool qtPaints;      // a paint event of Qt's comes in between
    };
    const RECT first{10, 10, 60, 50}, second{120, 30, 200, 90};
    const Way ways[] = {
        {"UpdateWindow",
         [&](HWND window) {
             InvalidateRect(window, &first, TRUE);
             UpdateWindow(window);
         },
         false, false},
        {"the loop's WM_PAINT", [&](HWND window) { InvalidateRect(window, &first, TRUE); }, false, false},
        {"UpdateWindow, then more for the loop",
         [&](HWND window) {
             InvalidateRect(window, &first, TRUE);
             UpdateWindow(window);
             InvalidateRect(window, &second, TRUE);
         },
         true, false},
        {"two rectangles at once",
         [&](HWND window) {
             InvalidateRect(window, &first, TRUE);
             InvalidateRect(window, &second, TRUE);
             UpdateWindow(window);
         },
         true, false},
        // Qt shows only its own area then; the paint it sends draws the
        // first rectangle too, which must still reach the server.
        {"a repaint of Qt's of another area",
         [&](HWND window) {
             InvalidateRect(window, &first, TRUE);
             winapi::findWindow(window)->client->repaint(QRect(300, 150, 40, 40));
         },
         false, true},
    };
    HWND window = shownBelowMenu();
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        // A whole-area paint first, so that each way changes what the server shows.
        black = !black;
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        untilPainted(window);
        const QRgb before = black ? kBlack : kWhite;
        ASSERT_EQ(differing(onServer(window), clientRect(window), before), 0)
            << "the whole area did not reach the server";

        black = !black;
        const QRgb after = black ? kBlack : kWhite;
        const int paints = winapi::testing::clientPaints(window);
        way.paint(window);
        untilPainted(window);
        const QImage server = onServer(window);
        EXPECT_EQ(differing(server, QRect(10, 10, 50, 40), after), 0) << "the first rectangle";
        EXPECT_EQ(differing(server, QRect(120, 30, 80, 60), way.paintsSecond ? after : before), 0)
            << "the second rectangle";
        EXPECT_EQ(differing(server, QRect(300, 150, 40, 40), before), 0) << "what was not invalid";
        EXPECT_EQ(winapi::testing::clientPaints(window) - paints, way.qtPaints ? 1 : 0) << "Qt's paint events";
    }
}

TEST_F(Screen, AfterAResizeAndAfterHidingAndShowingPaintsStillReachTheServer) {
    HWND window = shownBelowMenu();
    const std::function<void()> changes[] = {
        [window] { winapi::testing::setClientSize(window, 300, 210); },
        [window] { winapi::testing::setClientSize(window, 420, 330); },
        [window] {
            ShowWindow(window, SW_HIDE);
            ShowWindow(window, SW_SHOWNORMAL);
        },
    };
    int step = 0;
    for (const auto &change : changes) {
        SCOPED_TRACE(step++);
        black = !black;
        change();
        untilPainted(window);
        // (Shown again, the window shows what it held.)
        const QImage held = winapi::testing::clientImage(window).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(differing(onServer(window), held), 0) << "the area after the change";

        // The next paints are the layer's own again.
        black = !black;
        const int paints = winapi::testing::clientPaints(window);
        const RECT part{20, 20, 140, 100};
        InvalidateRect(window, &part, TRUE);
        UpdateWindow(window);
        untilPainted(window);
        QImage expected = held;
        const qreal scale = winapi::testing::clientScale(window);  // the image is in device pixels
        QPainter(&expected).fillRect(QRectF(20 * scale, 20 * scale, 120 * scale, 80 * scale),
                                     QColor(black ? kBlack : kWhite));
        EXPECT_EQ(differing(onServer(window), expected), 0) << "the part painted, and nothing else";
        EXPECT_EQ(winapi::testing::clientPaints(window), paints) << "Qt painted the client area";
    }
}

}  // namespace
