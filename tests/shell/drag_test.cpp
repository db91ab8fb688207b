// The drag step: which blocks move, what is repainted, when the chain jumps.
#include <set>

#include "game.h"

namespace {

std::set<int> marked() {
    std::set<int> out;
    for (int i = 0; i < pieceCount; ++i)
        if (Board[i].moving) out.insert(i);
    return out;
}

// The two rectangles the drag step invalidates for a block: where it was
// drawn (offset a, b) and where it will be drawn (offset c, d).
std::vector<RECT> cellsOf(const Piece &p, int a, int b, int c, int d) {
    auto rect = [&](int ox, int oy) {
        return RECT{26 + p.x * 48 + ox, 31 + p.y * 48 + oy, 26 + (p.x + p.width) * 48 + ox,
                    31 + (p.y + p.height) * 48 + oy};
    };
    return {rect(a, b), rect(c, d)};
}

bool sameRects(const std::vector<RECT> &a, const std::vector<RECT> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right ||
            a[i].bottom != b[i].bottom)
            return false;
    return true;
}

std::string describe(const std::vector<RECT> &rects) {
    std::string out;
    for (const RECT &r : rects)
        out += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom) + ") ";
    return out;
}

class Drag : public Game {
protected:
    void SetUp() override {
        Game::SetUp();
        open();
        ASSERT_EQ(boardGeometry.cellWidth, 48);
        ASSERT_TRUE(boardEquals(setup1));
        ASSERT_EQ(modified, 0);
        winapi::testing::clearInvalidatedRects(window);
    }
    std::vector<RECT> invalidated() { return winapi::testing::invalidatedRects(window); }
};

struct DragCase {
    const char *name;
    int piece, dx, dy;
    int result;
    short offsetX, offsetY;
    std::set<int> chain;
    std::string grid;  // after the call
};

TEST_F(Drag, SingleCallsFromSetup1) {
    const DragCase cases[] = {
        {"block 1 past half a cell left", 1, -30, 0, 1, 18, 0, {1}, "03344|1.566|.2566|78899"},
        {"block 1 exactly half a cell", 1, -24, 0, 0, -24, 0, {1}, "03344|.1566|.2566|78899"},
        {"block 1 cannot go right", 1, 20, 0, 0, 0, 0, {1}, "03344|.1566|.2566|78899"},
        {"block 0 right refused, down stays", 0, 40, 10, 0, 0, 10, {0}, "03344|.1566|.2566|78899"},
        {"key piece left, up refused", 6, -30, -5, 1, 18, 0, {6, 5, 1, 2}, "03344|1566.|2566.|78899"},
        {"block 1 up refused, left stays", 1, -20, -20, 0, -20, 0, {1}, "03344|.1566|.2566|78899"},
        {"block 7 up into the free cell", 7, 0, -25, 1, 0, 23, {7}, "03344|.1566|72566|.8899"},
        // A cell that shrank in the middle of a move leaves offsets of a cell
        // or more: the room was checked for one cell, so one cell is all.
        {"block 1 a whole cell left", 1, -48, 0, 1, 0, 0, {1}, "03344|1.566|.2566|78899"},
        {"block 1 two cells left, room for one", 1, -96, 0, 1, -48, 0, {1}, "03344|1.566|.2566|78899"},
        {"key piece two cells left", 6, -100, 0, 1, -52, 0, {6, 5, 1, 2}, "03344|1566.|2566.|78899"},
    };
    for (const DragCase &c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < pieceCount; ++i) Board[i] = setup1[i];
        dragState = DragState{};
        EXPECT_EQ(Board[c.piece].dragBy(window, c.dx, c.dy), c.result);
        EXPECT_EQ(dragState.offsetX, c.offsetX);
        EXPECT_EQ(dragState.offsetY, c.offsetY);
        EXPECT_EQ(marked(), c.chain);
        EXPECT_EQ(gridOf(), c.grid);
    }
}

TEST_F(Drag, Block1PastHalfACellRepaintsOnlyItsCells) {
    EXPECT_EQ(Board[1].dragBy(window, -30, 0), 1);
    EXPECT_EQ(modified, 1) << "a jump marks the position modified";
    EXPECT_FALSE(saveGrayed());
    // Rectangles use the block's cell before the jump: at rest, and 30 pixels left.
    EXPECT_TRUE(sameRects(invalidated(), cellsOf(setup1[1], 0, 0, -30, 0))) << describe(invalidated());
}

TEST_F(Drag, KeyPieceChainThenSnap) {
    EXPECT_EQ(Board[6].dragBy(window, -30, -5), 1);
    EXPECT_EQ(modified, 1);
    std::vector<RECT> expected;
    for (int i : {1, 2, 5, 6}) {
        auto r = cellsOf(setup1[i], 0, 0, -30, 0);
        expected.insert(expected.end(), r.begin(), r.end());
    }
    EXPECT_TRUE(sameRects(invalidated(), expected)) << describe(invalidated());

    // The snap right after: nothing moves, only block 6 stays marked, and
    // the four blocks are repainted from offset 18 to offset 0.
    winapi::testing::clearInvalidatedRects(window);
    EXPECT_EQ(Board[6].dragBy(window, 0, 0), 0);
    EXPECT_EQ(gridOf(), "03344|1566.|2566.|78899");
    EXPECT_EQ(marked(), std::set<int>{6});
    EXPECT_EQ(dragState.offsetX, 0);
    expected.clear();
    for (int i : {1, 2, 5, 6}) {
        auto r = cellsOf(Board[i], 18, 0, 0, 0);
        expected.insert(expected.end(), r.begin(), r.end());
    }
    EXPECT_TRUE(sameRects(invalidated(), expected)) << describe(invalidated());
}

TEST_F(Drag, UnchangedChainAndOffsetRepaintsNothing) {
    EXPECT_EQ(Board[1].dragBy(window, -10, 0), 0);
    winapi::testing::clearInvalidatedRects(window);
    EXPECT_EQ(Board[1].dragBy(window, -10, 0), 0);
    EXPECT_TRUE(invalidated().empty()) << describe(invalidated());
    EXPECT_EQ(modified, 0) << "no jump, no modification";
}

TEST_F(Drag, EqualOffsetsOnABlockFreeBothWays) {
    // Block 2 alone in the middle of an empty board can slide right and down.
    for (int i = 0; i < pieceCount; ++i) Board[i] = {short(i == 2 ? 1 : 9), 1, 1, 1, Block, 0};
    EXPECT_EQ(Board[2].dragBy(window, 20, 20), 0);
    EXPECT_EQ(dragState.offsetX, 20);
    EXPECT_EQ(dragState.offsetY, 0) << "drawn to the right, not lower";
    EXPECT_EQ(Board[2].x, 1);
}

TEST_F(Drag, NoJumpWithoutACell) {
    boardGeometry.cellWidth = boardGeometry.cellHeight = 0;
    EXPECT_EQ(Board[1].dragBy(window, -1, 0), 0);
    EXPECT_TRUE(boardEquals(setup1));
}

TEST_F(Drag, OnePixelCellsJumpOneCellAtATime) {
    boardGeometry = BoardGeometry{1, 1, 0, 0, 0, 0};
    // Block 1 pulled a whole cell left moves into the free cell beside it,
    // not two cells into the wall.
    EXPECT_EQ(Board[1].dragBy(window, -1, 0), 1);
    EXPECT_EQ(gridOf(), "03344|1.566|.2566|78899");
    EXPECT_EQ(dragState.offsetX, 0);
    // Block 7 pulled a cell up has room for one cell only.
    EXPECT_EQ(Board[7].dragBy(window, 0, -3), 1);
    EXPECT_EQ(gridOf(), "03344|1.566|72566|.8899");
    EXPECT_EQ(dragState.offsetY, -2);
    EXPECT_EQ(Board[7].dragBy(window, 0, -2), 0) << "blocks 1 and 0 stand above it";
}

}  // namespace
