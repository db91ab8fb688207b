// The retained client image drawn straight into Qt's backing store: what the
// store shows is always the retained image, through resizes, hiding, a copy
// of the image held elsewhere and a store Qt replaced unannounced, and
// nothing ever draws through a view of pixels Qt has freed (the sanitizer
// build sees that).
#include <QBackingStore>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

#include "src/windowing.h"
#include "window_fixture.h"

namespace {

const QRgb kBlack = qRgb(0, 0, 0);

class BackingStore : public WindowTest {
protected:
    // Paints what the brush decides: the whole update region in its colour
    // and a black frame around the client area, so that a wrong place or
    // size in the store shows.
    static inline HBRUSH brush = nullptr;

    void SetUp() override {
        WindowTest::SetUp();
        brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        handler = [](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_PAINT) return std::nullopt;
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            SelectObject(dc, brush);
            Rectangle(dc, -1, -1, 10000, 10000);
            RECT client;
            GetClientRect(window, &client);
            SelectObject(dc, GetStockObject(NULL_BRUSH));
            Rectangle(dc, 0, 0, client.right, client.bottom);
            EndPaint(window, &paint);
            return 0;
        };
    }

    // Runs Qt's loop until its next paint event of the client area is done.
    static void qtRepaints(HWND window) {
        const int before = winapi::testing::clientPaints(window);
        EXPECT_TRUE(winapi::testing::processEventsUntil([window, before] {
            return winapi::testing::clientPaints(window) > before && winapi::testing::painted(window);
        })) << "Qt did not paint the client area";
    }

    static HWND shownAndPainted(const Options &options = Options{}) {
        HWND window = shown(options);
        untilPainted(window);
        return window;
    }

    static winapi::Window &record(HWND window) { return *winapi::findWindow(window); }

    // Whether the retained image is the client's place in the store now.
    static bool bound(HWND window) {
        winapi::clientSurface(record(window));
        return record(window).store.bound;
    }

    // Where the client image lies in the top-level's backing store, as Qt
    // draws it there: at the client's origin rounded to a device pixel
    // (between device pixels at a fractional scale), within the store.
    static QRect placeInStore(HWND window) {
        QWidget *frame = winapi::topLevelWidget(window);
        QWidget *client = winapi::clientWidget(window);
        auto *store = static_cast<QImage *>(frame->backingStore()->paintDevice());
        const QPoint at = client->mapTo(frame, QPoint(0, 0)) * store->devicePixelRatio();
        return QRect(at, winapi::testing::clientImage(window).size()) & store->rect();
    }

    // The client's place in the store, as Qt shows it.
    static QImage shownByStore(HWND window) {
        auto *store = static_cast<QImage *>(winapi::topLevelWidget(window)->backingStore()->paintDevice());
        const QImage pixels(store->constBits(), store->width(), store->height(), store->bytesPerLine(), store->format());
        return pixels.copy(placeInStore(window)).convertToFormat(QImage::Format_RGB32);
    }

    // The bytes of pixels the window holds apart from the store's.
    static qsizetype heldApart(HWND window) { return record(window).own.sizeInBytes() + record(window).tail.sizeInBytes(); }

    // The retained pixel at a logical point.
    static QRgb pixelAt(HWND window, int x, int y) {
        const qreal scale = winapi::testing::clientScale(window);
        return winapi::testing::clientImage(window).pixel(int(x * scale), int(y * scale));
    }

    // The store shows the image, but for what lies outside the store (a
    // device pixel at most, at a fractional scale).
    static void expectStoreShowsImage(HWND window) {
        const QImage image = winapi::testing::clientImage(window);
        ASSERT_FALSE(image.isNull());
        const QSize shown = placeInStore(window).size();
        EXPECT_LE(image.width() - shown.width(), 1);
        EXPECT_LE(image.height() - shown.height(), 1);
        EXPECT_TRUE(shownByStore(window) == image.copy(QRect(QPoint(0, 0), shown)));
    }

    // Hiding takes the pixels back from the store, and showing binds them
    // again, every one kept.
    static void expectHidingAndShowingKeep(HWND window, const QImage &pixels) {
        ShowWindow(window, SW_HIDE);
        EXPECT_FALSE(bound(window));
        EXPECT_TRUE(winapi::testing::clientImage(window) == pixels);
        ShowWindow(window, SW_SHOWNORMAL);
        untilPainted(window);
        EXPECT_TRUE(bound(window));
        EXPECT_TRUE(winapi::testing::clientImage(window) == pixels);
        expectStoreShowsImage(window);
    }
};

TEST_F(BackingStore, PaintingDrawsIntoTheStoreAlsoOutsideQtsPaintEvents) {
    HWND window = shownAndPainted();
    ASSERT_TRUE(bound(window));
    expectStoreShowsImage(window);

    // UpdateWindow paints at once, as the drag does on every mouse move:
    // the store has the pixels before Qt's paint event comes.
    brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    const RECT part{20, 30, 60, 50};
    InvalidateRect(window, &part, TRUE);
    UpdateWindow(window);
    EXPECT_TRUE(bound(window));
    EXPECT_EQ(pixelAt(window, 25, 35), qRgb(255, 255, 255));
    expectStoreShowsImage(window);
    winapi::testing::processEvents(20);
    EXPECT_TRUE(bound(window));
    expectStoreShowsImage(window);
}

TEST_F(BackingStore, ResizingKeepsTheOverlapAndBindsTheNewStore) {
    struct Case {
        const char *name;
        QSize size;
        bool paintBeforeQt;  // UpdateWindow between the resize and Qt's repaint
    };
    const Case cases[] = {
        {"grown", QSize(260, 230), false},
        {"grown, painted at once", QSize(260, 230), true},
        {"shrunk", QSize(150, 120), true},
        {"wider only", QSize(280, 100), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.style = 0;  // only what the resize uncovers is painted
        HWND window = shownAndPainted(options);
        winapi::testing::setClientSize(window, 200, 150);
        qtRepaints(window);
        ASSERT_TRUE(bound(window));
        const QImage before = winapi::testing::clientImage(window);

        brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        winapi::testing::setClientSize(window, c.size.width(), c.size.height());
        EXPECT_FALSE(bound(window)) << "the old store may be freed by Qt's next repaint";
        if (c.paintBeforeQt) UpdateWindow(window);
        qtRepaints(window);
        ASSERT_TRUE(bound(window));
        expectStoreShowsImage(window);

        const QImage after = winapi::testing::clientImage(window);
        ASSERT_EQ(after.size(), c.size * winapi::testing::clientScale(window));
        const QRect overlap = before.rect() & after.rect();
        EXPECT_TRUE(after.copy(overlap) == before.copy(overlap)) << "the overlap is kept pixel for pixel";
        if (after.width() > before.width()) {
            EXPECT_EQ(pixelAt(window, c.size.width() - 3, 3), qRgb(255, 255, 255)) << "the uncovered part is painted";
        }
        brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        winapi::testing::reset();
    }
}

// A class that redraws on every size change has the whole area erased right
// after a resize. With the default erase the new store is the brush's colour
// throughout (none of the old pixels copied); where the procedure erases
// nothing (WM_ERASEBKGND answered 1) and paints nothing, the old pixels stay.
TEST_F(BackingStore, AResizeOfAClassThatRedrawsKeepsWhatTheEraseLeaves) {
    for (const bool ownErase : {false, true}) {
        SCOPED_TRACE(ownErase ? "the procedure's erase, which draws nothing" : "the default erase");
        HWND window = shownAndPainted();
        winapi::testing::setClientSize(window, 200, 150);
        qtRepaints(window);
        ASSERT_TRUE(bound(window));
        const QImage before = winapi::testing::clientImage(window);
        handler = [ownErase](HWND w, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_ERASEBKGND && ownErase) return 1;
            if (message != WM_PAINT) return std::nullopt;
            PAINTSTRUCT paint;
            BeginPaint(w, &paint);
            EndPaint(w, &paint);
            return 0;
        };
        winapi::testing::setClientSize(window, 180, 170);
        qtRepaints(window);
        ASSERT_TRUE(bound(window));
        expectStoreShowsImage(window);
        const QImage after = winapi::testing::clientImage(window);
        const QRect overlap = before.rect() & after.rect();
        if (ownErase) {
            EXPECT_TRUE(after.copy(overlap) == before.copy(overlap)) << "the old pixels stay";
        } else {
            QImage grey(after.size(), QImage::Format_RGB32);
            grey.fill(qRgb(128, 128, 128));
            EXPECT_TRUE(after == grey) << "the brush's colour throughout";
        }
        handler = nullptr;
        winapi::testing::reset();
    }
}

// Below a menu bar the client begins at a fractional device pixel at a
// fractional scale; heights one apart make its image fit its place in the
// store or overhang it by a device row. Bound either way (the overhanging
// row kept apart, never on screen, and all the window holds apart from the
// store), the store shows the image at the place Qt would draw it, after a
// full paint, a partial one at once, and a resize; the overhanging row
// holds what was drawn there, also through a drawing that detaches a
// shared copy of the view, hiding and showing, and a resize keeping it.
TEST_F(BackingStore, AClientBelowAMenuBarShowsWhereQtWouldDrawIt) {
    // Every update region white.
    const Handler whiteFill = [](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT) return std::nullopt;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        SelectObject(dc, GetStockObject(WHITE_PEN));
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        Rectangle(dc, -1, -1, 10000, 10000);
        EndPaint(window, &paint);
        return 0;
    };
    // Erases and draws nothing: what the image holds stays.
    const Handler keepsAll = [](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_ERASEBKGND) return 1;
        if (message != WM_PAINT) return std::nullopt;
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    };
    int overhanging = 0;
    for (const int height : {150, 151}) {
        SCOPED_TRACE(height);
        // Made at its size, never resized: the window has no reason to
        // keep pixels of its own for a resize.
        Options options;
        options.menu = MAKEINTRESOURCEA(100);
        HWND probe = create(options);
        RECT client;
        GetClientRect(probe, &client);
        DestroyWindow(probe);
        options.width += 201 - client.right;
        options.height += height - client.bottom;
        HWND window = shownAndPainted(options);
        GetClientRect(window, &client);
        ASSERT_EQ(QSize(client.right, client.bottom), QSize(201, height));
        const QSize size = winapi::testing::clientImage(window).size();
        EXPECT_TRUE(bound(window));
        expectStoreShowsImage(window);
        const int below = size.height() - placeInStore(window).height();
        if (below) ++overhanging;
        const qsizetype apart = qsizetype(below) * size.width() * 4;
        EXPECT_EQ(heldApart(window), apart) << "the rows below the store's end, and no second image";

        // A fill of the whole area reaches the last device row too, in
        // the store or not.
        const auto drawn = handler;
        handler = whiteFill;
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
        EXPECT_TRUE(bound(window));
        QImage white(size, QImage::Format_RGB32);
        white.fill(qRgb(255, 255, 255));
        EXPECT_TRUE(winapi::testing::clientImage(window) == white) << "every row, the one below the store's end too";
        expectStoreShowsImage(window);
        handler = drawn;
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);

        brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        const RECT part{20, 30, 60, 50};
        InvalidateRect(window, &part, TRUE);
        UpdateWindow(window);
        EXPECT_EQ(pixelAt(window, 25, 35), qRgb(255, 255, 255));
        qtRepaints(window);
        expectStoreShowsImage(window);
        EXPECT_EQ(heldApart(window), apart);

        // The last logical row (the frame's black) white, while a copy
        // shares the view's pixels.
        QImage whiteRow(size.width(), 1, QImage::Format_RGB32);
        whiteRow.fill(qRgb(255, 255, 255));
        handler = whiteFill;
        {
            const QImage held = record(window).image;
            const RECT last{0, height - 1, 201, height};
            InvalidateRect(window, &last, FALSE);
            UpdateWindow(window);
        }
        const QImage painted = winapi::testing::clientImage(window);
        EXPECT_TRUE(painted.copy(0, size.height() - 1, size.width(), 1) == whiteRow) << "the last device row";
        EXPECT_EQ(pixelAt(window, 100, height - 3), kBlack) << "the rows above as they were";
        qtRepaints(window);
        EXPECT_TRUE(bound(window));
        EXPECT_TRUE(winapi::testing::clientImage(window) == painted);
        EXPECT_EQ(heldApart(window), apart);
        handler = keepsAll;
        expectHidingAndShowingKeep(window, painted);
        EXPECT_EQ(heldApart(window), apart);
        winapi::testing::setClientSize(window, 220, height + 4);
        qtRepaints(window);
        EXPECT_TRUE(bound(window));
        EXPECT_TRUE(winapi::testing::clientImage(window).copy(painted.rect()) == painted) << "kept through a resize";
        expectStoreShowsImage(window);
        handler = drawn;

        winapi::testing::setClientSize(window, 240, height + 7);
        qtRepaints(window);
        expectStoreShowsImage(window);
        brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        winapi::testing::reset();
    }
    const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
    EXPECT_EQ(overhanging, scale == std::floor(scale) ? 0 : 1);
}

// A menu opening takes the focus from the client area and gives it back on
// closing: neither repaints it (nor sends it to the screen again).
TEST_F(BackingStore, LosingAndRegainingTheFocusRepaintsNothing) {
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    HWND window = shownAndPainted();
    QWidget *client = winapi::clientWidget(window);
    client->installEventFilter(&counter);
    QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason), in(QEvent::FocusIn, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(client, &out);
    QCoreApplication::sendEvent(client, &in);
    winapi::testing::processEvents(20);
    EXPECT_EQ(counter.paints, 0);
    InvalidateRect(window, nullptr, FALSE);
    qtRepaints(window);
    EXPECT_EQ(counter.paints, 1) << "the counter sees the client's paint events";
    client->removeEventFilter(&counter);
}

TEST_F(BackingStore, HidingTakesThePixelsBackAndShowingBindsAgain) {
    HWND window = shownAndPainted();
    ASSERT_TRUE(bound(window));
    expectHidingAndShowingKeep(window, winapi::testing::clientImage(window));
    DestroyWindow(window);
    EXPECT_FALSE(winapi::testing::windowExists(window));
}

TEST_F(BackingStore, ASharedCopyKeepsItsPixelsAndThePaintEventShowsTheNewOnes) {
    HWND window = shownAndPainted();
    ASSERT_TRUE(bound(window));
    const QImage held = record(window).image;  // shares the view's pixels

    brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    const RECT part{20, 30, 60, 50};
    InvalidateRect(window, &part, FALSE);
    UpdateWindow(window);
    EXPECT_FALSE(bound(window)) << "the drawing gave the window pixels of its own";
    EXPECT_EQ(pixelAt(window, 25, 35), qRgb(255, 255, 255));
    const QPoint inside = QPoint(25, 35) * winapi::testing::clientScale(window);
    EXPECT_EQ(held.pixel(inside), kBlack) << "the copy keeps its pixels";
    EXPECT_EQ(shownByStore(window).pixel(inside), kBlack);

    qtRepaints(window);
    EXPECT_TRUE(bound(window));
    expectStoreShowsImage(window);
}

TEST_F(BackingStore, AStoreReplacedUnannouncedIsNeverDrawnIntoAndTheAreaIsPaintedAgain) {
    HWND window = shownAndPainted();
    ASSERT_TRUE(bound(window));
    const QImage before = winapi::testing::clientImage(window);
    QBackingStore *store = winapi::topLevelWidget(window)->backingStore();
    const QSize size = store->size();
    store->resize(size + QSize(40, 40));  // frees the pixels the view points to

    const RECT part{20, 30, 60, 50};
    InvalidateRect(window, &part, FALSE);
    UpdateWindow(window);
    EXPECT_FALSE(bound(window));
    qtRepaints(window);
    EXPECT_EQ(store->size(), size) << "Qt's repaint sizes the store to the window again";
    ASSERT_TRUE(bound(window));
    EXPECT_TRUE(winapi::testing::clientImage(window) == before) << "everything was painted again";
    expectStoreShowsImage(window);
}

TEST_F(BackingStore, ATranslucentWindowKeepsItsOwnImageAndACopyShowsIt) {
    HWND window = create();
    winapi::topLevelWidget(window)->setAttribute(Qt::WA_TranslucentBackground);
    ShowWindow(window, SW_SHOWNORMAL);
    untilPainted(window);
    EXPECT_FALSE(bound(window));
    expectStoreShowsImage(window);
}

TEST_F(BackingStore, AGrabOfTheClientShowsThePicture) {
    HWND window = shownAndPainted();
    ASSERT_TRUE(bound(window));
    const QImage grabbed = winapi::clientWidget(window)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(grabbed == winapi::testing::clientImage(window));
    EXPECT_TRUE(bound(window));
}

}  // namespace
