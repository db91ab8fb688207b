// Dragging with the mouse through the window procedure.
#include "game.h"

namespace {

class Pointer : public Game {
protected:
    void SetUp() override {
        Game::SetUp();
        open();
        ASSERT_EQ(boardGeometry.cellWidth, 48);
        ASSERT_EQ(boardGeometry.originX, 26);
        ASSERT_EQ(boardGeometry.originY, 31);
    }
    void press(int x, int y) { SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at(x, y)); }
    void move(int x, int y, WPARAM buttons = MK_LBUTTON) { SendMessageA(window, WM_MOUSEMOVE, buttons, at(x, y)); }
    void release(int x, int y) { SendMessageA(window, WM_LBUTTONUP, 0, at(x, y)); }
    int held() { return dragState.heldPiece ? int(dragState.heldPiece - Board) : -1; }
};

TEST_F(Pointer, PressPicksTheBlockUnderThePointer) {
    struct Case {
        int x, y, piece, grabX, grabY;
    } cases[] = {
        {60, 90, -1, 0, 0},    // column 0, row 1: a free cell
        {20, 40, -1, 0, 0},    // left of the board
        {25, 30, -1, 0, 0},    // one pixel left of and above the origin: cell (-1, -1)
        {80, 90, 1, 6, 11},    // block 1
        {200, 100, 6, 30, 21}, // the key piece, grabbed in its second column
        {26, 31, 0, 0, 0},     // the board's first pixel
        {265, 222, 9, 95, 47}, // the last pixel of block 9
        {266, 100, -1, 0, 0},  // right of the board
    };
    for (const Case &c : cases) {
        press(c.x, c.y);
        EXPECT_EQ(held(), c.piece) << c.x << "," << c.y;
        if (c.piece >= 0) {
            EXPECT_EQ(dragState.grabX, c.grabX);
            EXPECT_EQ(dragState.grabY, c.grabY);
        }
        release(c.x, c.y);
    }
}

TEST_F(Pointer, Block1FollowsThePointerAndComesBack) {
    press(80, 90);
    move(50, 90);  // u = -30: jumps to column 0, drawn at +18
    EXPECT_EQ(Board[1].x, 0);
    EXPECT_EQ(dragState.offsetX, 18);
    EXPECT_EQ(modified, 1);
    move(80, 90);  // u = 48, clamped to 47: back to column 1, then u = 0
    EXPECT_EQ(Board[1].x, 1);
    EXPECT_EQ(dragState.offsetX, 0);
    EXPECT_EQ(dragState.offsetY, 0);
}

TEST_F(Pointer, ClampedMoveIntoABlockedDirectionDoesNothing) {
    press(80, 90);
    move(200, 90);
    EXPECT_TRUE(boardEquals(setup1));
    EXPECT_EQ(dragState.offsetX, 0);
    EXPECT_EQ(modified, 0);
}

TEST_F(Pointer, FarMoveOfTheKeyPieceRestsOneColumnLeft) {
    press(200, 100);
    move(100, 100);  // u = -100, clamped to -47
    EXPECT_EQ(gridOf(), "03344|1566.|2566.|78899");
    EXPECT_EQ(dragState.offsetX, 0) << "the second call is refused at the wall";
    release(100, 100);
    EXPECT_EQ(gridOf(), "03344|1566.|2566.|78899");
}

TEST_F(Pointer, ShortDragAndReleaseLeavesEverything) {
    press(80, 90);
    move(60, 90);  // 20 pixels: no jump
    EXPECT_EQ(dragState.offsetX, -20);
    release(60, 90);
    EXPECT_TRUE(boardEquals(setup1));
    EXPECT_EQ(dragState.offsetX, 0);
    EXPECT_EQ(held(), -1);
    EXPECT_EQ(modified, 0);
    EXPECT_TRUE(saveGrayed());
}

TEST_F(Pointer, MoveWithoutTheButtonActsAsRelease) {
    press(80, 90);
    move(60, 90);
    move(60, 90, 0);  // the button went up outside the window
    EXPECT_EQ(held(), -1);
    EXPECT_EQ(dragState.offsetX, 0);
    EXPECT_TRUE(boardEquals(setup1));
}

TEST_F(Pointer, WinningShowsTheCongratulationOnceThenLocks) {
    // Key piece two columns from the exit with the way free.
    for (int i = 0; i < pieceCount; ++i) Board[i] = {short(i), 0, 1, 1, Block, 0};
    Board[5] = {3, 3, 1, 1, Block, 0};
    Board[6] = {1, 1, 2, 2, Block, 0};
    InvalidateRect(window, nullptr, TRUE);
    press(26 + 48 + 10, 31 + 48 + 10);
    ASSERT_EQ(held(), 6);
    move(26 + 10, 31 + 48 + 10);  // one cell left: solved
    EXPECT_EQ(Board[6].x, 0);
    winapi::testing::scriptMessageBox(IDOK);
    release(26 + 10, 31 + 48 + 10);
    ASSERT_EQ(winapi::testing::shownMessageBoxes().size(), 1u);
    const auto &box = winapi::testing::shownMessageBoxes()[0];
    EXPECT_EQ(box.caption, "Ruvo");
    EXPECT_EQ(box.type, unsigned(MB_ICONINFORMATION));
    EXPECT_EQ(box.text, "Congratulations, you did it!!!");
    EXPECT_EQ(solved, 1);

    // Locked: presses do nothing, and so no further box appears.
    press(26 + 10, 31 + 48 + 10);
    EXPECT_EQ(held(), -1);
    release(26 + 10, 31 + 48 + 10);
    EXPECT_EQ(winapi::testing::shownMessageBoxes().size(), 1u);

    // A new start unlocks.
    winapi::testing::scriptMessageBox(IDNO);
    command(IDM_START1);
    EXPECT_EQ(solved, 0);
    press(80, 90);
    EXPECT_EQ(held(), 1);
}

TEST_F(Pointer, NothingIsPickedWithoutACell) {
    winapi::testing::setClientSize(window, 5, 4);
    press(1, 1);
    EXPECT_EQ(held(), -1);
    move(3, 3);
    EXPECT_TRUE(boardEquals(setup1));
}

}  // namespace
