// The game on dense screens: the same position at 2 x is the 1 x drawing in
// 2 x 2 blocks, except the key piece's picture, which is stretched from its
// source at the finer resolution; and dragging leaves nothing behind at any
// density.
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <string>

#include "game.h"
#include "shell/geometry.h"
#include "shell/paint.h"

namespace {

class Density : public Game {
protected:
    // The client image of a freshly opened game at the scale.
    QImage openedAt(double scale) {
        resetProgram();
        winapi::testing::setDeviceScale(scale);
        open();
        EXPECT_EQ(boardGeometry.cellWidth, 48) << "the same geometry at every density";
        EXPECT_EQ(winapi::testing::clientScale(window), scale);
        return winapi::testing::clientImage(window);
    }

    void close() {
        DestroyWindow(window);
        window = nullptr;
    }

    void press(int x, int y) { SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at(x, y)); }
    void move(int x, int y) { SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, at(x, y)); }
    void release(int x, int y) { SendMessageA(window, WM_LBUTTONUP, 0, at(x, y)); }

    // Presses at (x, y) and drags in steps of (stepX, stepY), repainting after each.
    void drag(int x, int y, int stepX, int stepY, int steps) {
        press(x, y);
        for (int i = 1; i <= steps; ++i) move(x + i * stepX, y + i * stepY);
        release(x + steps * stepX, y + steps * stepY);
    }
};

TEST_F(Density, TwiceTheDensityIsTheSameDrawingInBlocksOutsideTheKeyPicture) {
    const QImage single = openedAt(1);
    const std::string grid = gridOf();
    const RECT key = blockRect(Board[6]);
    close();
    const QImage twice = openedAt(2);
    ASSERT_EQ(gridOf(), grid);
    ASSERT_EQ(twice.size(), single.size() * 2);

    int wrong = 0, finer = 0;
    std::string first;
    for (int y = 0; y < single.height(); ++y)
        for (int x = 0; x < single.width(); ++x) {
            const QRgb a = twice.pixel(2 * x, 2 * y), b = twice.pixel(2 * x + 1, 2 * y);
            const QRgb c = twice.pixel(2 * x, 2 * y + 1), d = twice.pixel(2 * x + 1, 2 * y + 1);
            const bool inKey = x >= key.left && x < key.right && y >= key.top && y < key.bottom;
            if (inKey) {
                // Black and white only, in blocks that need not be uniform.
                for (QRgb p : {a, b, c, d}) wrong += p != qRgb(0, 0, 0) && p != qRgb(255, 255, 255);
                finer += !(a == b && b == c && c == d);
            } else if (!(a == single.pixel(x, y) && b == a && c == a && d == a)) {
                if (!wrong) first = std::to_string(x) + "," + std::to_string(y);
                ++wrong;
            }
        }
    EXPECT_EQ(wrong, 0) << "first at logical " << first;
    EXPECT_GT(finer, 200) << "the picture shows more of its drawing at 2 x";
    // The picture's thin border stays black along all four edges.
    int gaps = 0;
    for (int i = 2 * key.left; i < 2 * key.right; ++i)
        gaps += twice.pixel(i, 2 * key.top) != qRgb(0, 0, 0) || twice.pixel(i, 2 * key.bottom - 1) != qRgb(0, 0, 0);
    for (int i = 2 * key.top; i < 2 * key.bottom; ++i)
        gaps += twice.pixel(2 * key.left, i) != qRgb(0, 0, 0) || twice.pixel(2 * key.right - 1, i) != qRgb(0, 0, 0);
    EXPECT_EQ(gaps, 0);
}

TEST_F(Density, DraggingLeavesNothingBehindAtAnyDensity) {
    for (double scale : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        openedAt(scale);
        // In uneven steps: blocks 1 and 2 left into the free cells, the key
        // piece left pushing block 5, then back right a little less than half a cell.
        drag(98, 103, -7, 1, 8);
        drag(98, 151, -5, -1, 11);
        drag(218, 127, -5, 0, 11);
        drag(170, 127, 3, 1, 7);
        const QImage partial = winapi::testing::clientImage(window);
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        const QImage whole = winapi::testing::clientImage(window);
        ASSERT_EQ(partial.size(), whole.size());
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x) differing += partial.pixel(x, y) != whole.pixel(x, y);
        EXPECT_EQ(differing, 0) << "pixels a drag's partial repaints left otherwise than a whole repaint draws";
        EXPECT_EQ(gridOf(), "03344|1566.|2566.|78899") << "the drags moved the blocks";
        close();
    }
}

// The About box shows the game's icon resource at 1 x; on a denser screen it
// is drawn from the desktop icon that stands for it (here a plain red one of
// the finer sizes), not enlarged from its 32 pixels.
TEST_F(Density, AboutIconIsDrawnFromTheDesktopIconAboveOneTimes) {
    QIcon desktop;
    for (int size : {32, 64, 96}) {
        QPixmap red(size, size);
        red.fill(Qt::red);
        desktop.addPixmap(red);
    }
    winapi::testing::setDesktopIcon(desktop);
    struct Forget {
        ~Forget() { winapi::testing::setDesktopIcon(QIcon()); }
    } forget;
    for (double scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        openedAt(scale);
        QImage shown;
        winapi::testing::scriptDialog([&](HWND dialog) {
            for (QLabel *label : QApplication::activeModalWidget()->findChildren<QLabel *>())
                if (!label->pixmap().isNull()) shown = label->pixmap().toImage();
            winapi::testing::pressKey(dialog, VK_RETURN);
        });
        command(IDM_ABOUT);
        ASSERT_FALSE(shown.isNull()) << "the About box shows an icon";
        EXPECT_EQ(shown.size(), QSize(32, 32) * scale);
        EXPECT_EQ(shown.devicePixelRatio(), scale);
        const bool red = shown.pixel(shown.width() / 2, shown.height() / 2) == qRgb(255, 0, 0);
        EXPECT_EQ(red, scale > 1) << (scale > 1 ? "enlarged from the icon resource" : "not the icon resource");
        close();
    }
}

}  // namespace
