// Undo, redo and the solver's keys, through the window as a player uses it.
#include "game.h"
#include "model/solver.h"
#include "shell/history.h"

namespace {

using winapi::testing::scriptMessageBox;

struct Places {
    short x[pieceCount], y[pieceCount];
    bool operator==(const Places &o) const {
        return std::equal(x, x + pieceCount, o.x) && std::equal(y, y + pieceCount, o.y);
    }
};

Places places() {
    Places p;
    for (int i = 0; i < pieceCount; ++i) {
        p.x[i] = Board[i].x;
        p.y[i] = Board[i].y;
    }
    return p;
}

// setup1 with the key piece cut to 1 x 1: nothing can be solved.
const char noKeyPiece[] = "0011111112111021302121123111031113213321";

class History : public Game {
protected:
    void SetUp() override {
        Game::SetUp();
        open();
        ASSERT_EQ(boardGeometry.cellWidth, 48);
    }

    // Drags the block at the cell one cell in the direction and lets go.
    void drag(int col, int row, int dx, int dy) {
        const int x = 26 + 48 * col + 24, y = 31 + 48 * row + 24;
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at(x, y));
        SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, at(x + 48 * dx, y + 48 * dy));
        SendMessageA(window, WM_LBUTTONUP, 0, at(x + 48 * dx, y + 48 * dy));
    }
    void undo() { key(Qt::Key_Backspace); }
    int playToEnd() {
        int ticks = 0;
        while (demoState.running && ticks < 100000) {
            tick();
            ++ticks;
        }
        return ticks;
    }
};

TEST_F(History, UndoAndRedoStepThroughDrags) {
    const Places start = places();
    drag(1, 1, -1, 0);  // block 1 left
    const Places one = places();
    drag(1, 2, -1, 0);  // block 2 left
    const Places two = places();
    ASSERT_EQ(Board[1].x, 0);
    ASSERT_EQ(Board[2].x, 0);
    command(IDM_SAVE);
    ASSERT_EQ(modified, 0);

    struct Step {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        const Places &after;
    };
    const Step steps[] = {
        {Qt::Key_Backspace, Qt::NoModifier, one},
        {Qt::Key_Z, Qt::ControlModifier, start},
        {Qt::Key_Z, Qt::ControlModifier, start},  // nothing left to undo
        {Qt::Key_Y, Qt::NoModifier, start},       // Y and Z alone do nothing
        {Qt::Key_Y, Qt::ControlModifier, one},
        {Qt::Key_Z, Qt::NoModifier, one},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, two},
        {Qt::Key_Y, Qt::ControlModifier, two},  // nothing left to redo
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.qtKey);
        key(s.qtKey, s.modifiers);
        EXPECT_TRUE(places() == s.after);
    }
    EXPECT_EQ(modified, 1);
    EXPECT_FALSE(saveGrayed());
}

TEST_F(History, UndoRepaintsOnlyTheCellsOfTheBlocksThatMove) {
    drag(1, 1, -1, 0);
    UpdateWindow(window);
    winapi::testing::clearInvalidatedRects(window);
    undo();
    const std::vector<RECT> rects = winapi::testing::invalidatedRects(window);
    ASSERT_EQ(rects.size(), 2u);
    // Block 1 from column 0 back to column 1 of row 1.
    EXPECT_EQ(rects[0].left, 26);
    EXPECT_EQ(rects[0].top, 79);
    EXPECT_EQ(rects[0].right, 74);
    EXPECT_EQ(rects[0].bottom, 127);
    EXPECT_EQ(rects[1].left, 74);
    EXPECT_EQ(rects[1].right, 122);
    EXPECT_TRUE(boardEquals(setup1));
}

TEST_F(History, ANewMoveDropsWhatCouldBeRedone) {
    drag(1, 1, -1, 0);
    undo();
    drag(1, 2, -1, 0);
    const Places now = places();
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(places() == now);
    EXPECT_EQ(Board[1].x, 1);
}

TEST_F(History, PlaybackMovesAreMovesAndAKeyFirstOnlyStopsIt) {
    command(IDM_SOLUTION1);
    std::vector<Places> after{places()};
    for (int t = 1; t <= 3 * 9; ++t) {
        tick();
        if (t % 9 == 0) after.push_back(places());
    }
    for (int t = 0; t < 7; ++t) tick();  // past the jump of the fourth move
    ASSERT_EQ(demoState.running, 1);
    const Places midMove = places();
    EXPECT_FALSE(midMove == after[3]);

    undo();  // only stops
    EXPECT_EQ(demoState.running, 0);
    EXPECT_TRUE(places() == midMove);
    for (int back = 3; back >= 0; --back) {
        undo();  // the fourth move, cut short, then the three before it
        EXPECT_TRUE(places() == after[back]) << back;
    }
    EXPECT_TRUE(boardEquals(setup1));
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(places() == after[1]);
}

TEST_F(History, StartLoadAndSolutionsBeginANewHistory) {
    drag(1, 1, -1, 0);
    scriptMessageBox(IDNO);
    command(IDM_START2);
    undo();
    EXPECT_TRUE(boardEquals(setup2));

    drag(1, 1, 0, 1);  // block 8 down
    ASSERT_FALSE(boardEquals(setup2));
    const Places moved = places();
    scriptMessageBox(IDCANCEL);  // a load that does not take place keeps the history
    command(IDM_LOAD);
    undo();
    EXPECT_FALSE(places() == moved);
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(places() == moved);

    command(IDM_SAVE);
    command(IDM_LOAD);
    undo();
    EXPECT_TRUE(places() == moved);

    command(IDM_SOLUTION1);
    playToEnd();
    for (int m = 0; m < 84; ++m) undo();
    EXPECT_TRUE(boardEquals(setup1));
    undo();
    EXPECT_TRUE(boardEquals(setup1));
}

TEST_F(History, NothingAfterTheWin) {
    openWith(nearlySolved);
    scriptMessageBox(IDOK);
    drag(1, 1, -1, 0);  // the key piece into the exit
    ASSERT_EQ(solved, 1);
    const Places won = places();
    const int beeps = winapi::testing::beeps();
    for (int qtKey : {Qt::Key_Backspace, Qt::Key_H, Qt::Key_L}) key(qtKey);
    EXPECT_TRUE(places() == won);
    EXPECT_EQ(demoState.running, 0);
    EXPECT_EQ(winapi::testing::beeps(), beeps);
}

TEST_F(History, HPlaysOneMoveOfAShortestSolution) {
    openWith(nearlySolved);
    key(Qt::Key_H);
    EXPECT_EQ(demoState.running, 1);
    scriptMessageBox(IDOK);
    for (int t = 0; t < 8; ++t) tick();
    EXPECT_TRUE(winapi::testing::shownMessageBoxes().empty()) << "no congratulation before the move ends";
    EXPECT_EQ(playToEnd(), 1);
    EXPECT_EQ(isSolved(), 1);
    ASSERT_EQ(winapi::testing::shownMessageBoxes().size(), 1u) << "the hint's move is the player's: a win";
    EXPECT_EQ(winapi::testing::shownMessageBoxes()[0].text, "Congratulations, you did it!!!");
    EXPECT_EQ(solved, 1);
    EXPECT_EQ(modified, 1);
    undo();
    EXPECT_EQ(Board[6].x, 0) << "the board is locked";

    // From setup1 the first move is the first of the solver's solution.
    scriptMessageBox(IDNO);
    command(IDM_START1);
    ASSERT_TRUE(boardEquals(setup1));
    const SolverResult shortest = solvePosition(Board);
    ASSERT_TRUE(shortest.found);
    key(Qt::Key_H);
    playToEnd();
    const SolverMove &first = shortest.moves[0];
    EXPECT_EQ(Board[first.piece].x, setup1[first.piece].x + first.dx);
    EXPECT_EQ(Board[first.piece].y, setup1[first.piece].y + first.dy);
}

TEST_F(History, LPlaysTheWholeShortestSolutionAndAKeyStopsIt) {
    key(Qt::Key_L);
    for (int t = 0; t < 40; ++t) tick();
    key(Qt::Key_A);  // any key stops it
    EXPECT_EQ(demoState.running, 0);
    const Places stopped = places();
    for (int t = 0; t < 10; ++t) tick();
    EXPECT_TRUE(places() == stopped);

    key(Qt::Key_L);  // from where it stopped
    const int ticks = playToEnd();
    EXPECT_EQ(isSolved(), 1);
    EXPECT_EQ(ticks, (76 - 4) * 9);  // four moves were made, a fifth begun
    EXPECT_EQ(dragState.offsetX | dragState.offsetY, 0);
    EXPECT_EQ(solved, 0);
}

TEST_F(History, NoSolutionBeepsAndMovesNothing) {
    openWith(noKeyPiece);
    const Places start = places();
    for (int qtKey : {Qt::Key_H, Qt::Key_L}) {
        const int beeps = winapi::testing::beeps();
        key(qtKey);
        EXPECT_EQ(winapi::testing::beeps(), beeps + 1);
        EXPECT_EQ(demoState.running, 0);
        for (int t = 0; t < 20; ++t) tick();
        EXPECT_TRUE(places() == start);
    }
}

// A search cut short by its bounds says nothing about other bounds: once
// they are lifted, H searches again and plays, whether they changed within
// one game or between two games of one process (the fuzzer's inputs).
TEST_F(History, AGiveUpHoldsOnlyForTheBoundsItWasFoundUnder) {
    const int beeps = winapi::testing::beeps();
    setSolverBounds(16, 0);
    key(Qt::Key_H);
    EXPECT_EQ(winapi::testing::beeps(), beeps + 1);
    EXPECT_EQ(demoState.running, 0);

    setSolverBounds(0, 0);
    key(Qt::Key_H);
    EXPECT_EQ(winapi::testing::beeps(), beeps + 1);
    EXPECT_EQ(demoState.running, 1);
}

TEST_F(History, AFreshStartForgetsTheBoundsAndTheGiveUp) {
    setSolverBounds(16, 0);
    key(Qt::Key_H);
    ASSERT_EQ(demoState.running, 0);

    DestroyWindow(window);  // a fresh start of the program
    resetProgram();
    open();
    ASSERT_TRUE(boardEquals(setup1));
    const int beeps = winapi::testing::beeps();
    key(Qt::Key_H);
    EXPECT_EQ(winapi::testing::beeps(), beeps);
    EXPECT_EQ(demoState.running, 1);
}

}  // namespace
