// Playing by keys: the cursor, picking a block up, moving it by cells and
// putting it down, and the keys that meet a drag or a playback.
#include "game.h"
#include "model/solver.h"

namespace {

using winapi::testing::scriptMessageBox;
using winapi::testing::shownMessageBoxes;

class Keyboard : public Game {
protected:
    void SetUp() override {
        Game::SetUp();
        open();
        ASSERT_EQ(boardGeometry.cellWidth, 48);
        plain = image();
    }
    void openWith(const char *text) {
        Game::openWith(text);
        plain = image();
    }

    QImage image() {
        UpdateWindow(window);
        return winapi::testing::clientImage(window);
    }
    QRgb pixel(const QImage &from, int x, int y) {
        const qreal scale = winapi::testing::clientScale(window);
        return from.pixel(int(x * scale), int(y * scale));
    }
    // Whether the row of pixels from (x, y) on alternates black and white,
    // as a dotted frame's line does on any ground.
    bool dottedRow(const QImage &from, int x, int y) {
        for (int i = 0; i < 6; ++i) {
            const QRgb a = pixel(from, x + i, y) & 0xffffff, b = pixel(from, x + i + 1, y) & 0xffffff;
            if (!((a == 0 && b == 0xffffff) || (a == 0xffffff && b == 0))) return false;
        }
        return true;
    }
    // How many lines thick the cursor's frame is at the top of the block (or
    // free cell) whose top-left cell is (col, row): 2 pixels inside its
    // outline; 0 where there is none.
    int frameLines(int col, int row) {
        const QImage now = image();
        const int x = 26 + 48 * col + 4 + 4, y = 31 + 48 * row + 4;
        int lines = 0;
        while (lines < 6 && dottedRow(now, x, y + lines)) ++lines;
        return lines;
    }
    bool frameAt(int col, int row) { return frameLines(col, row) == 1; }
    bool heldAt(int col, int row) { return frameLines(col, row) == 3; }
    // Arrows from the cursor's first place, (0, 0), to the cell.
    void cursorTo(int col, int row) {
        key(Qt::Key_Right);  // shows the cursor
        for (int c = 0; c < col; ++c) key(Qt::Key_Right);
        for (int r = 0; r < row; ++r) key(Qt::Key_Down);
    }
    // The release of Ctrl (Qt's event tells the modifiers before it).
    void letGoOfControl() {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
        QCoreApplication::sendEvent(winapi::findWindow(window)->client, &release);
    }
    static LPARAM cellCentre(int col, int row) { return at(26 + 48 * col + 24, 31 + 48 * row + 24); }

    QImage plain;  // the window as it is without a cursor
};

TEST_F(Keyboard, TheCursorShowsOnTheFirstArrowWalksTheBoardAndHidesOnAPress) {
    key(Qt::Key_Down);
    EXPECT_TRUE(frameAt(0, 0)) << "the first arrow shows the cursor on cell (0, 0)";
    EXPECT_TRUE(boardEquals(setup1));
    EXPECT_TRUE(saveGrayed());

    struct Step {
        int qtKey, count, col, row;  // the framed block's (or cell's) top-left cell
    } steps[] = {
        {Qt::Key_Right, 1, 1, 0},  // block 3, a 2 x 1 block
        {Qt::Key_Right, 1, 1, 0},  // its second cell: the same frame
        {Qt::Key_Right, 9, 3, 0},  // stops at column 4: block 4
        {Qt::Key_Down, 9, 3, 3},   // and at row 3: block 9
        {Qt::Key_Left, 9, 0, 3},   // block 7
        {Qt::Key_Up, 2, 0, 1},     // a free cell
    };
    for (const Step &s : steps) {
        for (int i = 0; i < s.count; ++i) key(s.qtKey);
        EXPECT_TRUE(frameAt(s.col, s.row)) << s.col << "," << s.row;
    }
    EXPECT_FALSE(frameAt(0, 3));
    EXPECT_TRUE(boardEquals(setup1));

    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, cellCentre(0, 1));  // a free cell
    SendMessageA(window, WM_LBUTTONUP, 0, cellCentre(0, 1));
    EXPECT_TRUE(image() == plain) << "without a cursor every pixel is as before";
    key(Qt::Key_Left);
    EXPECT_TRUE(frameAt(0, 1)) << "shown again where it was, not moved";
}

TEST_F(Keyboard, TheCursorChangesEveryPixelItCoversPlainlyOnEveryGround) {
    struct Case {
        const char *ground;
        int col, row;
        bool held;
    } cases[] = {
        {"a free cell", 0, 1, false},
        {"a white block", 0, 0, false},
        {"the key piece's picture", 3, 1, false},
        {"a held block", 1, 1, true},
    };
    for (const Case &c : cases) {
        openWith("");
        cursorTo(c.col, c.row);
        if (c.held) key(Qt::Key_Return);
        const QImage now = image();
        ASSERT_EQ(now.size(), plain.size());
        long changed = 0, levels = 0;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x) {
                const int a = qGray(now.pixel(x, y)), b = qGray(plain.pixel(x, y));
                if (a == b) continue;
                ++changed;
                levels += std::abs(a - b);
            }
        ASSERT_GT(changed, 0) << c.ground;
        EXPECT_GE(levels / double(changed), 64.0) << c.ground << ": " << changed << " pixels";
    }
}

TEST_F(Keyboard, ABlockPickedUpMovesWithItsChainOverNineTicksAsOneMove) {
    cursorTo(3, 1);  // the key piece
    key(Qt::Key_Return);
    EXPECT_TRUE(heldAt(3, 1));

    key(Qt::Key_Left);  // pushes 5, 1 and 2 to the wall
    EXPECT_EQ(demoState.running, 1);
    ticks(5);
    EXPECT_EQ(Board[6].x, 3);
    ticks(1);  // the sixth tick jumps
    EXPECT_EQ(Board[6].x, 2);
    ticks(3);
    EXPECT_EQ(demoState.running, 0);
    EXPECT_EQ(dragState.offsetX | dragState.offsetY, 0);
    EXPECT_EQ(gridOf(), "03344|1566.|2566.|78899");
    EXPECT_EQ(modified, 1);
    EXPECT_FALSE(saveGrayed());
    EXPECT_TRUE(heldAt(2, 1)) << "the frames go with the block";

    const int beeps = winapi::testing::beeps();
    key(Qt::Key_Left);  // the chain stands at the wall
    EXPECT_EQ(winapi::testing::beeps(), beeps + 1);
    EXPECT_EQ(demoState.running, 0);

    key(Qt::Key_Space);  // puts it down
    EXPECT_FALSE(heldAt(2, 1));
    EXPECT_TRUE(frameAt(2, 1));
    EXPECT_EQ(solved, 0);

    key(Qt::Key_Backspace);  // one move by keys is one move of the history
    EXPECT_TRUE(boardEquals(setup1));
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(gridOf(), "03344|1566.|2566.|78899");
}

TEST_F(Keyboard, ArrowsDuringAMoveAreCarriedOutNextAndHeldOnesDoNotPileUp) {
    cursorTo(1, 1);  // block 1
    key(Qt::Key_Return);
    key(Qt::Key_Left);
    ticks(3);
    key(Qt::Key_Down);
    ticks(9);
    EXPECT_EQ(Board[1].x, 0);
    EXPECT_EQ(demoState.running, 1) << "the waiting arrow began the next move";
    ticks(9);
    EXPECT_EQ(Board[1].y, 2);
    EXPECT_EQ(demoState.running, 0);
    key(Qt::Key_Backspace);  // puts it down first
    EXPECT_EQ(Board[1].y, 1);
    EXPECT_EQ(Board[1].x, 0);

    // Held down: a move, then one more for the repeats that came during it.
    key(Qt::Key_Up);  // the cursor stayed at (0, 2)
    key(Qt::Key_Return);
    const int beeps = winapi::testing::beeps();
    key(Qt::Key_Right);
    for (int i = 0; i < 5; ++i) {
        tick();
        repeatKey(Qt::Key_Right);
    }
    ticks(30);
    EXPECT_EQ(Board[1].x, 1);
    EXPECT_EQ(winapi::testing::beeps(), beeps + 1) << "the second move is refused by block 5, once";

    // A close request stops the move; what waited behind it is dropped.
    key(Qt::Key_Left);
    key(Qt::Key_Down);
    scriptMessageBox(IDCANCEL);
    SendMessageA(window, WM_CLOSE, 0, 0);
    key(Qt::Key_Left);
    ticks(30);
    EXPECT_EQ(Board[1].x, 0);
    EXPECT_EQ(Board[1].y, 1) << "only the arrow after the close moved the block";
}

TEST_F(Keyboard, KeysTypedDuringAMoveKeepTheirModifiersAndAFullQueueBeeps) {
    // Each key is typed during the move of block 1 to column 0, and Ctrl and
    // Shift are let go before the move ends.
    struct Case {
        const char *name;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
        int column;  // of block 1 afterwards
    } cases[] = {
        {"Ctrl+Z", {{Qt::Key_Z, Qt::ControlModifier}}, 1},
        {"Ctrl+Z, Ctrl+Y", {{Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_Y, Qt::ControlModifier}}, 0},
        {"Ctrl+Z, Ctrl+Shift+Z",
         {{Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}},
         0},
    };
    for (const Case &c : cases) {
        openWith("");
        cursorTo(1, 1);
        key(Qt::Key_Return);
        key(Qt::Key_Left);
        ASSERT_EQ(demoState.running, 1) << c.name;
        for (const auto &[qtKey, modifiers] : c.keys) key(qtKey, modifiers);
        letGoOfControl();
        ASSERT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
        ticks(9);
        EXPECT_EQ(demoState.running, 0) << c.name;
        EXPECT_EQ(Board[1].x, c.column) << c.name;
    }

    openWith("");
    cursorTo(1, 1);
    key(Qt::Key_Return);
    key(Qt::Key_Left);
    const int beeps = winapi::testing::beeps();
    for (int i = 0; i < 8; ++i) key(Qt::Key_Up);
    EXPECT_EQ(winapi::testing::beeps(), beeps);
    key(Qt::Key_Backspace);
    EXPECT_EQ(winapi::testing::beeps(), beeps + 1) << "the ninth key is refused aloud";
    ticks(9 * 10);
    EXPECT_EQ(Board[1].x, 0) << "the refused Backspace undid nothing";
}

TEST_F(Keyboard, PuttingDownRunsTheWinTestAndAWinLocksPickingUp) {
    openWith(nearlySolved);
    cursorTo(1, 1);
    key(Qt::Key_Enter);
    key(Qt::Key_Left);
    ticks(9);
    EXPECT_EQ(isSolved(), 1);
    EXPECT_EQ(solved, 0) << "a block still held is not yet put down";

    scriptMessageBox(IDOK);
    key(Qt::Key_Escape);
    ASSERT_EQ(shownMessageBoxes().size(), 1u);
    EXPECT_EQ(solved, 1);

    key(Qt::Key_Return);
    EXPECT_FALSE(heldAt(0, 1));
    key(Qt::Key_Right);
    EXPECT_EQ(demoState.running, 0);
    EXPECT_TRUE(frameAt(0, 1)) << "only the cursor moves, and it stays on the key piece";
}

TEST_F(Keyboard, ReturnPicksUpNothingOverAFreeCellOrWithTheCursorHidden) {
    key(Qt::Key_Return);  // no cursor yet
    cursorTo(0, 1);
    key(Qt::Key_Return);
    key(Qt::Key_Right);
    EXPECT_EQ(demoState.running, 0);
    EXPECT_TRUE(frameAt(1, 1)) << "the cursor moved; nothing was held";
    EXPECT_TRUE(boardEquals(setup1));
}

TEST_F(Keyboard, UndoWhileABlockIsHeldLeavesTheCursorOnItsCell) {
    cursorTo(1, 1);  // block 1
    key(Qt::Key_Return);
    key(Qt::Key_Left);
    ticks(9);
    key(Qt::Key_Right);
    ticks(9);
    key(Qt::Key_Backspace);  // puts block 1 down at (1, 1), then takes that move back
    EXPECT_EQ(Board[1].x, 0);
    EXPECT_TRUE(frameAt(1, 1)) << "the focus frame stays on the cell the block left";
    EXPECT_FALSE(heldAt(1, 1));
}

TEST_F(Keyboard, AMousePressPutsTheBlockDownFirst) {
    // In the middle of a move: the chain settles where it was, the press
    // then takes the block under the pointer.
    cursorTo(1, 1);
    key(Qt::Key_Return);
    key(Qt::Key_Left);
    ticks(3);
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, cellCentre(0, 0));
    EXPECT_EQ(demoState.running, 0);
    EXPECT_TRUE(boardEquals(setup1));
    EXPECT_EQ(dragState.heldPiece, &Board[0]);
    SendMessageA(window, WM_LBUTTONUP, 0, cellCentre(0, 0));
    EXPECT_TRUE(image() == plain);
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_EQ(demoState.running, 0) << "nothing is held any more";

    // Held at the exit: the press brings the congratulation and the lock.
    openWith(nearlySolved);
    cursorTo(1, 1);
    key(Qt::Key_Return);
    key(Qt::Key_Left);
    ticks(9);
    scriptMessageBox(IDOK);
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, cellCentre(4, 3));
    EXPECT_EQ(shownMessageBoxes().size(), 1u);
    EXPECT_EQ(solved, 1);
    EXPECT_EQ(dragState.heldPiece, nullptr);
}

TEST_F(Keyboard, AHistoryKeyDuringADragLeavesTheWinTestToTheRelease) {
    struct Case {
        const char *name;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"H", Qt::Key_H, Qt::NoModifier},
        {"L", Qt::Key_L, Qt::NoModifier},
        {"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier},
    };
    for (const Case &c : cases) {
        openWith(nearlySolved);
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, cellCentre(1, 1));
        SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, at(26 + 24, 31 + 48 + 24));
        ASSERT_EQ(isSolved(), 1) << c.name;
        key(c.qtKey, c.modifiers);
        EXPECT_EQ(dragState.heldPiece, nullptr) << c.name << " ends the drag";
        scriptMessageBox(IDOK);
        SendMessageA(window, WM_LBUTTONUP, 0, at(26 + 24, 31 + 48 + 24));
        EXPECT_EQ(shownMessageBoxes().size(), 1u) << c.name;
        EXPECT_EQ(solved, 1) << c.name;
        winapi::testing::clearScript();
    }
}

TEST_F(Keyboard, HeldHPlaysHintMovesOnAndHeldLLetsTheSolutionRun) {
    const SolverResult shortest = solvePosition(Board);
    ASSERT_TRUE(shortest.found);
    key(Qt::Key_H);
    for (int i = 0; i < 4; ++i) {
        tick();
        repeatKey(Qt::Key_H);
        EXPECT_EQ(demoState.running, 1) << "a repeat of H does not stop its hint";
    }
    ticks(5);
    EXPECT_EQ(demoState.running, 0);
    repeatKey(Qt::Key_H);  // still held: the next hint
    EXPECT_EQ(demoState.running, 1);
    ticks(9);
    for (int m = 0; m < 2; ++m) {
        const SolverMove &move = shortest.moves[m];
        EXPECT_NE(Board[move.piece].x * 10 + Board[move.piece].y,
                  setup1[move.piece].x * 10 + setup1[move.piece].y)
            << "move " << m;
    }

    key(Qt::Key_L);
    for (int i = 0; i < 40; ++i) {
        ticks(3);
        repeatKey(Qt::Key_L);
    }
    EXPECT_EQ(demoState.running, 1) << "held L lets the solution run";
    repeatKey(Qt::Key_H);  // a repeat of another key stops it
    EXPECT_EQ(demoState.running, 0);

    key(Qt::Key_H);
    repeatKey(Qt::Key_L);
    EXPECT_EQ(demoState.running, 0);
}

TEST_F(Keyboard, F1OpensTheHelpButDuringAPlaybackOnlyStopsIt) {
    command(IDM_SOLUTION1);
    ASSERT_EQ(demoState.running, 1);
    key(Qt::Key_F1);
    EXPECT_EQ(demoState.running, 0);
    EXPECT_FALSE(winapi::testing::helpViewer(window).open);
    key(Qt::Key_F1);
    EXPECT_TRUE(winapi::testing::helpViewer(window).open);
}

}  // namespace
