// Cells, sentinels, the setups and the win test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "model/board.h"

namespace {

// The board is one global array that outlives each test, so a test that reads it installs a setup
// first. The reference parameter accepts only arrays of exactly pieceCount pieces.
void install(const Piece (&setup)[pieceCount]) { std::copy(std::begin(setup), std::end(setup), Board); }

// The board as rows of digits and dots, row 0 first.
std::string grid() {
    std::string out;
    for (short row = 0; row < boardRows; ++row) {
        for (short col = 0; col < boardColumns; ++col) {
            const Piece &p = pieceAt(col, row);
            // The kind is tested first because the free and wall sentinels lie outside Board,
            // where subtracting Board would give no valid index. Indexes 0 to 9 each fit one
            // digit.
            out += p.kind == Block ? char('0' + (&p - Board)) : '.';
        }
        out += '\n';
    }
    return out;
}

TEST(Board, PieceRecordHasTheFieldsInOrderAndWidth) {
    static_assert(sizeof(Piece::x) == 2 && sizeof(Piece::height) == 2);
    static_assert(sizeof(Piece::kind) == 4 && sizeof(Piece::moving) == 4);
    // Together with the sizes above, these offsets leave no padding between fields: four 2-byte
    // fields fill bytes 0 to 7, then kind starts at 8 and moving at 12. A changed layout stops the
    // build.
    static_assert(offsetof(Piece, x) == 0 && offsetof(Piece, y) == 2 && offsetof(Piece, width) == 4 &&
                  offsetof(Piece, height) == 6 && offsetof(Piece, kind) == 8 && offsetof(Piece, moving) == 12);
    EXPECT_EQ(Block, 0);
    EXPECT_EQ(Free, 1);
    EXPECT_EQ(Wall, 2);
}

TEST(Board, SetupsCoverTheirGrids) {
    install(setup1);
    // Digits are block indexes: block 6 fills columns 3 and 4 of rows 1 and 2, and the dots are
    // the two free cells.
    EXPECT_EQ(grid(), "03344\n.1566\n.2566\n78899\n");
    install(setup2);
    EXPECT_EQ(grid(), "01223\n08899\n4..99\n45667\n");
    for (const Piece *setup : {setup1, setup2}) {
        int keys = 0;
        for (int i = 0; i < pieceCount; ++i) {
            EXPECT_EQ(setup[i].kind, Block);
            EXPECT_EQ(setup[i].moving, 0);
            // The condition adds 1 for a 2 x 2 block and 0 for any other.
            keys += setup[i].width == 2 && setup[i].height == 2;
        }
        EXPECT_EQ(keys, 1);
    }
    EXPECT_EQ(setup1[6].width * setup1[6].height, 4);
    EXPECT_EQ(setup2[9].width * setup2[9].height, 4);
}

TEST(Board, SentinelsAreZeroBesidesTheirKind) {
    for (const Piece *s : {&freeCell, &wallCell}) {
        // The OR is 0 only when every field is 0.
        EXPECT_EQ(s->x | s->y | s->width | s->height | s->moving, 0);
    }
    EXPECT_EQ(freeCell.kind, Free);
    EXPECT_EQ(wallCell.kind, Wall);
}

TEST(Board, PieceAtInSetup1) {
    install(setup1);
    struct Case {
        short col, row;
        const Piece *expected;
    } cases[] = {
        {0, 1, &freeCell}, {0, 2, &freeCell}, {4, 2, &Board[6]}, {3, 1, &Board[6]}, {0, 0, &Board[0]},
        {2, 3, &Board[8]}, {-1, 1, &wallCell}, {5, 0, &wallCell}, {0, 4, &wallCell}, {2, -1, &wallCell},
        {-32768, -32768, &wallCell}, {32767, 0, &wallCell},
    };
    // Addresses are compared, not contents, so a copy of the right piece would fail.
    for (const Case &c : cases) EXPECT_EQ(&pieceAt(c.col, c.row), c.expected) << c.col << "," << c.row;
}

TEST(Board, ContainsComparesSignedAndEmptyBlocksContainNothing) {
    // Covers columns -2 to 0 and rows -1 to 0; column 1 (-2 + 3) and row 1 (-1 + 2) are the first
    // outside.
    Piece p = {-2, -1, 3, 2, Block, 0};
    EXPECT_TRUE(p.contains(-2, -1));
    EXPECT_TRUE(p.contains(0, 0));
    EXPECT_FALSE(p.contains(1, 0));
    EXPECT_FALSE(p.contains(0, 1));
    EXPECT_FALSE(p.contains(-3, 0));
    for (short w : {0, -1}) {
        Piece empty = {1, 1, w, 1, Block, 0};
        EXPECT_FALSE(empty.contains(1, 1));
        Piece flat = {1, 1, 1, w, Block, 0};
        EXPECT_FALSE(flat.contains(1, 1));
    }
}

// A loaded-looking position: block 0 overlaps block 3, block 1 lies off the
// board, block 2 has no width, block 4 is huge and reaches into the board.
TEST(Board, LoadedPositionWithOverlapsAndOffBoardBlocks) {
    install(setup1);
    Board[0] = {1, 0, 2, 1, Block, 0};    // the same cells as block 3
    Board[1] = {7, -3, 2, 2, Block, 0};   // off the board, to the right and above
    Board[2] = {1, 2, 0, 1, Block, 0};    // width 0: covers nothing
    Board[4] = {-5, -5, 9, 6, Block, 0};  // covers columns -5..3, rows -5..0
    // Blocks 0, 3 and 4 all cover this cell.
    EXPECT_EQ(&pieceAt(1, 0), &Board[0]) << "the lower index wins";
    EXPECT_EQ(&pieceAt(0, 0), &Board[4]) << "block 0 moved away, block 4 covers the cell";
    EXPECT_EQ(&pieceAt(1, 2), &freeCell) << "a block without width is never found";
    EXPECT_EQ(&pieceAt(7, -3), &Board[1]) << "an off-board block is found where it lies";
    EXPECT_EQ(&pieceAt(-1, -1), &Board[4]);
    EXPECT_EQ(&pieceAt(9, 0), &wallCell);
}

TEST(Board, IsSolved) {
    install(setup1);
    EXPECT_EQ(isSolved(), 0);
    install(setup2);
    EXPECT_EQ(isSolved(), 0);
    // Block 9 now overlaps block 0, which still covers column 0, row 1, and the win must count all
    // the same.
    Board[9].x = 0;
    EXPECT_EQ(isSolved(), 1) << "any 2 x 2 block at column 0, row 1";
    Board[9].width = 1;
    EXPECT_EQ(isSolved(), 0) << "a 1 x 2 block there is not the key piece";
    Board[9] = {0, 1, 2, 2, Block, 0};
    Board[0] = Board[9];
    // Block 9 leaves the winning place after being copied, so only block 0 can satisfy the test.
    Board[9].x = 3;
    EXPECT_EQ(isSolved(), 1) << "whatever its index";
}

}  // namespace
