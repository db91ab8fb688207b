// The recorded solutions played tick by tick through WM_TIMER.
#include <array>
#include <cstdlib>

#include "game.h"

namespace {

using winapi::testing::scriptMessageBox;

// Each test gets an open game window at its start. Most tests send a menu command that begins a
// playback, then call tick() themselves, so that every step of a move can be checked without
// waiting for the timer; only TheRealTimerPlaysIt lets real time pass.
class Demo : public Game {
protected:
    // The base's set-up has to come first: open() and the tests work on the state it prepares.
    void SetUp() override {
        Game::SetUp();
        open();
    }
    // Returns how many ticks ran. The limit ends the loop if the playback never stops by itself;
    // the callers compare the result with nine ticks a move, at most 104 * 9 = 936, so reaching
    // the limit of 100000 fails the test.
    int playToEnd(int limit) {
        int ticks = 0;
        while (demoState.running && ticks < limit) {
            tick();
            ++ticks;
        }
        return ticks;
    }
};

// The second solution begins at index 85 though the first has 84 moves, 0 to 83: index 84 holds
// the byte that ends the first. In finalGrid the rows are separated by bars, a digit is the block
// covering the cell and a dot is a free cell.
struct SolutionCase {
    UINT command;
    int firstMove, moves;
    const char *finalGrid;
};

TEST_F(Demo, BothSolutionsEndAtTheExit) {
    const SolutionCase cases[] = {
        {IDM_SOLUTION1, 0, 84, "07533|66544|66188|..299"},
        {IDM_SOLUTION2, 85, 104, "71022|99054|99664|..388"},
    };
    for (const SolutionCase &c : cases) {
        SCOPED_TRACE(c.moves);
        // The first pass starts on an unchanged board, where no question comes. The solution it
        // plays leaves the board modified, so the second command asks first and needs its answer
        // ready; No lets the playback start.
        if (modified) scriptMessageBox(IDNO);
        command(c.command);
        EXPECT_EQ(demoState.running, 1);
        EXPECT_NE(demoState.timerId, 0u);
        EXPECT_EQ(demoState.moveIndex, c.firstMove);
        EXPECT_EQ(modified, 0);

        EXPECT_EQ(playToEnd(100000), c.moves * 9);
        EXPECT_EQ(gridOf(), c.finalGrid);
        EXPECT_EQ(isSolved(), 1);
        EXPECT_EQ(modified, 1);
        EXPECT_FALSE(saveGrayed());
        EXPECT_EQ(demoState.running, 0);
        EXPECT_EQ(demoState.timerId, 0u);
        EXPECT_EQ(solved, 0) << "the player runs no win test";
        EXPECT_EQ(dragState.offsetX | dragState.offsetY, 0);
        winapi::testing::clearScript();
    }
}

// Each recorded move, played, slides its block and whatever it pushes one
// cell in one direction; its byte is the code of that move. The first moves
// and the number of pushes are those recorded.
TEST_F(Demo, EveryRecordedMoveSlidesItsBlockOneCell) {
    using Move = std::array<int, 3>;  // block, dx, dy
    // endIndex is the index just after the last move: 0 + 84 = 84 and 85 + 104 = 189. pushes
    // counts the moves in which more than one block changed its cell.
    const struct {
        UINT command;
        int endIndex, endByte, pushes;
        std::vector<Move> firstMoves;
    } cases[] = {
        {IDM_SOLUTION1, 84, 0x1A, 30, {{2, -1, 0}, {0, 0, 1}, {3, -1, 0}, {8, 0, -1}}},
        {IDM_SOLUTION2, 189, 0x0A, 33, {{1, 0, 1}, {0, 1, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.endIndex);
        if (modified) scriptMessageBox(IDNO);
        command(c.command);
        std::vector<Move> seen;
        int pushes = 0;
        while (demoState.running) {
            // Taken before the first tick, because the index has moved on by the ninth and the
            // byte to compare is that of the move just played.
            const int index = demoState.moveIndex;
            Piece before[pieceCount];
            std::copy(Board, Board + pieceCount, before);
            // The move is split into one tick and eight more because the held block can only be
            // read in between: the ninth tick clears heldPiece.
            tick();
            ASSERT_NE(dragState.heldPiece, nullptr);
            const int block = int(dragState.heldPiece - Board);
            ticks(8);
            ASSERT_EQ(demoState.moveIndex, index + 1);

            const int dx = Board[block].x - before[block].x, dy = Board[block].y - before[block].y;
            // A sum of 1 rules out a move that went nowhere, a diagonal one and one of two cells.
            ASSERT_EQ(std::abs(dx) + std::abs(dy), 1) << "move " << index << " of block " << block;
            int moved = 0;
            for (int i = 0; i < pieceCount; ++i) {
                const int mx = Board[i].x - before[i].x, my = Board[i].y - before[i].y;
                if (mx == 0 && my == 0) continue;
                EXPECT_TRUE(mx == dx && my == dy) << "move " << index << ": block " << i << " went elsewhere";
                ++moved;
            }
            pushes += moved > 1;
            EXPECT_EQ(solutionTable[index], moveCode(block, dx, dy)) << "move " << index;
            seen.push_back(Move{block, dx, dy});
        }
        EXPECT_EQ(demoState.moveIndex, c.endIndex);
        EXPECT_EQ(solutionTable[c.endIndex], c.endByte);
        EXPECT_EQ(pushes, c.pushes);
        // Stops the test before the range below could reach past the end of a short list.
        ASSERT_GE(seen.size(), c.firstMoves.size());
        EXPECT_EQ(std::vector<Move>(seen.begin(), seen.begin() + c.firstMoves.size()), c.firstMoves);
        winapi::testing::clearScript();
    }
}

TEST_F(Demo, AMoveTakesNineTicksAndJumpsAtTheSixth) {
    command(IDM_SOLUTION1);  // starts with block 2 left
    for (int t = 1; t <= 9; ++t) {
        tick();
        EXPECT_EQ(Board[2].x, t < 6 ? 1 : 0) << "tick " << t;
        if (t < 9) {
            // Each tick pulls a tenth of a cell further, cut to whole pixels: 4 at tick 1, 24 at
            // tick 5, 28 at tick 6. Tick 6 is the first past half a cell; there the block changes
            // its column and the offset gains 48, giving 20 to the right of the new cell, then 15
            // and 10.
            const int pulled = -(t * 48) / 10;
            EXPECT_EQ(dragState.offsetX, t < 6 ? pulled : pulled + 48) << "tick " << t;
        }
    }
    EXPECT_EQ(dragState.offsetX, 0);
    EXPECT_EQ(dragState.heldPiece, nullptr);
    EXPECT_EQ(demoState.moveIndex, 1);
}

// With cells 2 pixels wide the pull stays at 1 pixel or less up to the eighth tick (16 / 10),
// never more than half a cell. Each move still takes its nine ticks, so the playback ends on time
// with the starting position unchanged.
TEST_F(Demo, TinyCellsUseTheMovesUpWithoutMovingABlock) {
    winapi::testing::setClientSize(window, 12, 10);
    ASSERT_EQ(boardGeometry.cellWidth, 2);
    command(IDM_SOLUTION1);
    EXPECT_EQ(playToEnd(100000), 84 * 9);
    EXPECT_TRUE(boardEquals(setup1));
    EXPECT_EQ(demoState.timerId, 0u);
    EXPECT_EQ(modified, 0);
}

// Every block lies on the board and no two share a cell.
::testing::AssertionResult soundBoard() {
    int covered[boardRows][boardColumns] = {};
    for (int i = 0; i < pieceCount; ++i) {
        const Piece &p = Board[i];
        // This check also keeps the loops below inside the covered array.
        if (p.x < 0 || p.y < 0 || p.x + p.width > boardColumns || p.y + p.height > boardRows)
            return ::testing::AssertionFailure() << "block " << i << " off the board at " << p.x << "," << p.y;
        for (int r = p.y; r < p.y + p.height; ++r)
            for (int c = p.x; c < p.x + p.width; ++c)
                if (covered[r][c]++) return ::testing::AssertionFailure() << "two blocks in cell " << c << "," << r;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(Demo, ACellShrinkingToOnePixelAfterTheJumpEndsTheMove) {
    command(IDM_SOLUTION1);  // starts with block 2 left
    for (int i = 0; i < 7; ++i) tick();
    ASSERT_EQ(Board[2].x, 0) << "jumped at the sixth tick";
    winapi::testing::setClientSize(window, 292, 7);
    ASSERT_EQ(boardGeometry.cellWidth, 1);
    tick();
    tick();
    EXPECT_EQ(demoState.moveIndex, 1) << "the move ended";
    EXPECT_EQ(Board[2].x, 0) << "block 2 stays in the cell it jumped to";
    EXPECT_TRUE(soundBoard());
    // One move is used up, so 83 of the 84 are left, at nine ticks each even with cells of one
    // pixel.
    EXPECT_EQ(playToEnd(100000), 83 * 9);
}

TEST_F(Demo, ResizesBetweenTicksKeepTheBoardSound) {
    // Heights that give cells of 48, 1, 0, 2, 3, 5, 9 and 20 pixels.
    const int heights[] = {254, 7, 4, 10, 15, 25, 45, 100};
    for (UINT id : {IDM_SOLUTION1, IDM_SOLUTION2}) {
        // Strides of 1, 4 and 7 ticks let the resizes fall on different steps of the nine-tick
        // moves. With stride 4, tick 0 sets height 254, tick 4 sets 7, and tick 32 begins the list
        // again.
        for (int stride = 1; stride <= 7; stride += 3) {
            SCOPED_TRACE(testing::Message() << "command " << id << ", resize every " << stride << " ticks");
            if (modified) scriptMessageBox(IDNO);
            command(id);
            int ticks = 0;
            for (; demoState.running && ticks < 104 * 9; ++ticks) {
                if (ticks % stride == 0)
                    winapi::testing::setClientSize(window, 292, heights[(ticks / stride) % std::size(heights)]);
                tick();
                ASSERT_TRUE(soundBoard()) << "tick " << ticks;
            }
            EXPECT_EQ(demoState.running, 0);
            EXPECT_EQ(ticks, (id == IDM_SOLUTION1 ? 84 : 104) * 9);
            winapi::testing::clearScript();
        }
    }
}

TEST_F(Demo, AKeyStopsThePlaybackAndSolutionRestarts) {
    command(IDM_SOLUTION1);
    // Forty ticks are four whole moves and four ticks of the fifth, so the key arrives in the
    // middle of a move.
    for (int i = 0; i < 40; ++i) tick();
    SendMessageA(window, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(demoState.running, 0);
    EXPECT_EQ(demoState.timerId, 0u);
    const std::string stopped = gridOf();
    tick();  // a stray tick after the stop plays nothing
    EXPECT_EQ(gridOf(), stopped);

    scriptMessageBox(IDNO);
    command(IDM_SOLUTION1);
    EXPECT_TRUE(boardEquals(setup1));
    EXPECT_EQ(demoState.moveIndex, 0);
    EXPECT_EQ(playToEnd(100000), 84 * 9);
    EXPECT_EQ(gridOf(), "07533|66544|66188|..299");
}

TEST_F(Demo, CancellingTheQuestionStartsNothing) {
    // The board must differ from the start, or the command would not ask and there would be
    // nothing to cancel.
    Board[1].dragBy(window, -30, 0);
    Board[1].dragBy(window, 0, 0);
    const std::string moved = gridOf();
    scriptMessageBox(IDCANCEL);
    command(IDM_SOLUTION2);
    EXPECT_EQ(demoState.running, 0);
    EXPECT_EQ(demoState.timerId, 0u);
    EXPECT_EQ(gridOf(), moved);
}

TEST_F(Demo, MovesAndReleasesAreIgnoredWhileItRuns) {
    command(IDM_SOLUTION1);
    for (int i = 0; i < 4; ++i) tick();  // block 2 drawn part of the way left
    const short offset = dragState.offsetX;
    SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, at(200, 200));
    SendMessageA(window, WM_LBUTTONUP, 0, at(200, 200));
    // Without a playback, a move with no button pressed settles the chain; here it must leave the
    // offset alone.
    SendMessageA(window, WM_MOUSEMOVE, 0, at(200, 200));
    EXPECT_EQ(dragState.offsetX, offset);
    EXPECT_EQ(demoState.running, 1);
}

TEST_F(Demo, APressStopsItSettlesTheChainAndStartsADrag) {
    command(IDM_SOLUTION1);
    for (int i = 0; i < 4; ++i) tick();  // block 2 at -19 pixels, not yet jumped
    ASSERT_NE(dragState.offsetX, 0);
    // Drops the repaints of the four ticks, so that those found below come from the press.
    winapi::testing::clearInvalidatedRects(window);
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at(80, 90));  // block 1
    EXPECT_EQ(demoState.running, 0);
    EXPECT_EQ(demoState.timerId, 0u);
    EXPECT_EQ(dragState.heldPiece, &Board[1]);
    EXPECT_EQ(dragState.offsetX, 0);
    EXPECT_TRUE(boardEquals(setup1));
    // Block 2 was repainted where it was drawn and at its cell.
    bool repaintedAtOffset = false;
    for (const RECT &r : winapi::testing::invalidatedRects(window))
        repaintedAtOffset |= r.left == 26 + 48 - 19 && r.top == 31 + 2 * 48;
    EXPECT_TRUE(repaintedAtOffset);
    // Block 2 may still carry its moving flag here; no other block may, not even block 1, which is
    // now held.
    for (const Piece &p : Board) EXPECT_TRUE(!p.moving || &p == &Board[2]);
}

TEST_F(Demo, StartsAndLoadStopAPlaybackWhenTheyInstall) {
    for (UINT id : {IDM_START1, IDM_START2, IDM_LOAD}) {
        SCOPED_TRACE(id);
        if (modified) scriptMessageBox(IDNO);
        command(IDM_SOLUTION2);
        // Thirty ticks are three moves and three ticks of the fourth: the board has changed, so
        // the commands below ask, and a block is partly drawn away from its cell.
        for (int i = 0; i < 30; ++i) tick();
        // Cancel leaves everything, playback included.
        scriptMessageBox(IDCANCEL);
        command(id);
        EXPECT_EQ(demoState.running, 1);
        EXPECT_NE(demoState.timerId, 0u);
        // No: the position is installed and the playback ends.
        scriptMessageBox(IDNO);
        command(id);
        EXPECT_EQ(demoState.running, 0);
        EXPECT_EQ(demoState.timerId, 0u);
        EXPECT_EQ(dragState.heldPiece, nullptr);
        EXPECT_EQ(dragState.offsetX | dragState.offsetY, 0);
        EXPECT_TRUE(boardEquals(id == IDM_START2 ? setup2 : setup1));
    }
}

TEST_F(Demo, ACancelledCloseStopsThePlaybackFully) {
    command(IDM_SOLUTION1);
    for (int i = 0; i < 30; ++i) tick();
    scriptMessageBox(IDCANCEL);
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(demoState.running, 0);
    EXPECT_EQ(demoState.timerId, 0u);
    // Moves work again at once: the next move without the button settles the chain.
    SendMessageA(window, WM_MOUSEMOVE, 0, at(100, 100));
    EXPECT_EQ(dragState.heldPiece, nullptr);
    EXPECT_EQ(dragState.offsetX | dragState.offsetY, 0);
}

TEST_F(Demo, TheRealTimerPlaysIt) {
    command(IDM_SOLUTION1);
    // 756 ticks at 10 ms nominally; allow a slow machine plenty of time.
    for (int i = 0; i < 600 && demoState.running; ++i) winapi::testing::processEvents(50);
    EXPECT_EQ(demoState.running, 0);
    EXPECT_EQ(gridOf(), "07533|66544|66188|..299");
}

}  // namespace
