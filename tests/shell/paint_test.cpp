// Board geometry and what the paint leaves in the client image.
#include <QColor>
#include <QImage>

#include "game.h"
#include "shell/geometry.h"
#include "shell/paint.h"

namespace {

struct GeometryCase {
    int w, h;
    short cell, originX, originY, gap;
};

TEST(Geometry, FromTheClientSize) {
    const GeometryCase cases[] = {
        {292, 254, 48, 26, 31, 1},  {600, 600, 100, 50, 100, 2}, {300, 250, 50, 25, 25, 1},
        {5, 100, 0, 2, 50, 0},      {100, 4, 0, 50, 2, 0},       {0, 0, 0, 0, 0, 0},
        {1000, 300, 60, 350, 30, 1}, {2000, 1700, 333, 167, 184, 8},
    };
    for (const GeometryCase &c : cases) {
        EXPECT_EQ(onSize(MAKELPARAM(c.w, c.h)), 0);
        const BoardGeometry &g = boardGeometry;
        EXPECT_EQ(g.cellWidth, c.cell) << c.w << "x" << c.h;
        EXPECT_EQ(g.cellHeight, c.cell) << c.w << "x" << c.h;
        EXPECT_EQ(g.originX, c.originX) << c.w << "x" << c.h;
        EXPECT_EQ(g.originY, c.originY) << c.w << "x" << c.h;
        EXPECT_EQ(g.gapX, c.gap) << c.w << "x" << c.h;
        EXPECT_EQ(g.gapY, c.gap) << c.w << "x" << c.h;
    }
}

bool black(const QImage &image, int x, int y) { return image.pixelColor(x, y) == QColor(Qt::black); }
bool white(const QImage &image, int x, int y) { return image.pixelColor(x, y) == QColor(Qt::white); }
// Neither black nor white: the workspace background.
bool background(const QImage &image, int x, int y) { return !black(image, x, y) && !white(image, x, y); }

class Paint : public Game {};

TEST_F(Paint, BlocksPictureAndFrameAtCells48) {
    open();
    const QImage image = winapi::testing::clientImage(window);
    ASSERT_GE(image.width(), clientWidth);
    ASSERT_GE(image.height(), clientHeight);

    // Block 0 of setup1: Rectangle (28, 33, 73, 78), right and bottom exclusive.
    RECT r = blockRect(Board[0]);
    EXPECT_EQ(r.left, 28);
    EXPECT_EQ(r.top, 33);
    EXPECT_EQ(r.right, 73);
    EXPECT_EQ(r.bottom, 78);
    EXPECT_TRUE(black(image, 28, 33));
    EXPECT_TRUE(black(image, 72, 77));
    EXPECT_TRUE(black(image, 50, 33));
    EXPECT_TRUE(white(image, 50, 50));
    EXPECT_TRUE(background(image, 73, 50)) << "the gap between blocks 0 and 3";
    EXPECT_TRUE(background(image, 50, 78));

    // The key piece: a 93 x 93 picture at (172, 81) whose thin border is black.
    r = blockRect(Board[6]);
    EXPECT_EQ(r.left, 172);
    EXPECT_EQ(r.top, 81);
    for (auto [x, y] : {std::pair{172, 81}, {264, 81}, {172, 173}, {264, 173}, {218, 81}, {172, 127}})
        EXPECT_TRUE(black(image, x, y)) << x << "," << y;
    EXPECT_TRUE(background(image, 265, 127));
    EXPECT_TRUE(background(image, 218, 174));

    // The free cells show the background.
    EXPECT_TRUE(background(image, 50, 100));
    EXPECT_TRUE(background(image, 50, 140));

    // The frame: pen 4, lines 2 pixels outside the board (x = 24, 268; y = 29, 225).
    EXPECT_TRUE(black(image, 24, 50)) << "left side above the exit";
    EXPECT_TRUE(black(image, 24, 200)) << "left side below the exit";
    EXPECT_TRUE(black(image, 150, 29)) << "top";
    EXPECT_TRUE(black(image, 268, 120)) << "right";
    EXPECT_TRUE(black(image, 150, 225)) << "bottom";
    for (int y = 82; y < 175; y += 10) EXPECT_TRUE(background(image, 24, y)) << "the exit at y " << y;
    EXPECT_TRUE(background(image, 10, 120));
}

TEST_F(Paint, MovingBlockIsDrawnAtTheOffset) {
    open();
    Board[0].moving = 1;
    dragState.offsetX = 18;
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    QImage image = winapi::testing::clientImage(window);
    EXPECT_TRUE(black(image, 28 + 18, 50)) << "left edge 18 pixels further right";
    EXPECT_TRUE(background(image, 30, 50)) << "where the block was";

    // Without the moving flag the offset does nothing.
    Board[0].moving = 0;
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    image = winapi::testing::clientImage(window);
    EXPECT_TRUE(black(image, 28, 50));
    EXPECT_TRUE(white(image, 46, 50));
}

TEST_F(Paint, AnyTwoByTwoBlockIsThePictureAndNoneWithoutIt) {
    open();
    // Block 0 made 2 x 2 over the free cells of column 0: drawn as a picture.
    Board[0] = {0, 1, 2, 2, Block, 0};
    Board[1].x = 9;  // out of the way
    Board[2].x = 9;
    Board[5].x = 9;
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    QImage image = winapi::testing::clientImage(window);
    // A picture has black inside its area; a Rectangle would be white there.
    int blackInside = 0;
    for (int y = 82; y < 172; ++y)
        for (int x = 30; x < 118; ++x) blackInside += black(image, x, y);
    EXPECT_GT(blackInside, 200);

    releaseKeyPicture();
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    image = winapi::testing::clientImage(window);
    EXPECT_TRUE(background(image, 60, 120)) << "no picture loaded: the 2 x 2 block is not drawn at all";
    EXPECT_TRUE(background(image, 220, 120));
    EXPECT_EQ(drawKeyPicture(nullptr, 0, 0), 0);
}

// Paints the rectangle and tells how many GDI objects the paint made; every
// one of them must be gone again when the paint returns.
int objectsMadeByPaint(HWND window, const RECT &area) {
    const winapi::testing::GdiUsage before = winapi::testing::gdiUsage();
    InvalidateRect(window, &area, TRUE);
    UpdateWindow(window);
    const winapi::testing::GdiUsage after = winapi::testing::gdiUsage();
    EXPECT_EQ(after.live, before.live) << "a GDI object survived the paint";
    EXPECT_EQ(after.dcs, before.dcs) << "a device context survived the paint";
    return after.created - before.created;
}

TEST_F(Paint, TheFrameOnlyForUpdatesReachingOutsideTheBoard) {
    open();
    // The board spans (26, 31) to (266, 223).
    EXPECT_EQ(objectsMadeByPaint(window, RECT{40, 40, 60, 60}), 0) << "inside the board: no frame pen";
    EXPECT_EQ(objectsMadeByPaint(window, RECT{26, 31, 266, 223}), 0) << "exactly the board: still inside";
    EXPECT_EQ(objectsMadeByPaint(window, RECT{25, 40, 60, 60}), 1) << "one pixel left of the board: the frame's pen";
    EXPECT_EQ(objectsMadeByPaint(window, RECT{100, 100, 120, 224}), 1) << "one pixel below the board";
    EXPECT_EQ(objectsMadeByPaint(window, RECT{0, 0, clientWidth, clientHeight}), 1);
    // The picture's memory DC comes and goes within the paint as well.
    EXPECT_EQ(objectsMadeByPaint(window, RECT{180, 90, 200, 110}), 0);
}

TEST_F(Paint, TinyClientCollapsesWithoutCrashing) {
    open();
    winapi::testing::setClientSize(window, 4, 3);
    UpdateWindow(window);
    EXPECT_EQ(boardGeometry.cellWidth, 0);
    winapi::testing::setClientSize(window, clientWidth, clientHeight);
    UpdateWindow(window);
    EXPECT_TRUE(black(winapi::testing::clientImage(window), 28, 33));
}

}  // namespace
