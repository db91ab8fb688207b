// The sliding and pushing rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "model/board.h"

namespace {

void install(const Piece (&setup)[pieceCount]) { std::copy(std::begin(setup), std::end(setup), Board); }

std::set<int> marked() {
    std::set<int> out;
    for (int i = 0; i < pieceCount; ++i)
        if (Board[i].moving) out.insert(i);
    return out;
}

void clearMarks() {
    for (Piece &p : Board) p.moving = 0;
}

struct SlideCase {
    int piece, dx, dy;
    int canSlide;
    std::set<int> chain;  // what markChain marks, where it is called
};

TEST(Slide, Setup1CanSlideAndChains) {
    const SlideCase cases[] = {
        {6, -1, 0, 1, {6, 5, 1, 2}},  // the key piece pushes 5, which pushes 1 and 2
        {5, -1, 0, 1, {5, 1, 2}},
        {1, -1, 0, 1, {1}},
        {0, 0, 1, 1, {0}},
        {8, 0, -1, 0, {}},  // the chain 2, 1, 3 ends at the top wall
        {4, 0, 1, 0, {}},
        {9, 0, -1, 0, {}},
        {6, 0, -1, 0, {}},
        {6, 0, 1, 0, {}},
        {1, 1, 0, 0, {}},  // 5, then the key piece, then the wall
        {7, 0, -1, 1, {7}},
        {2, 0, -1, 0, {}},
        {0, 1, 0, 0, {}},
        {3, -5, 0, 0, {}},  // only the sign counts
        {7, 0, -9, 1, {7}},
    };
    for (const SlideCase &c : cases) {
        install(setup1);
        EXPECT_EQ(Board[c.piece].canSlide(c.dx, c.dy), c.canSlide) << c.piece << " " << c.dx << "," << c.dy;
        if (c.canSlide) {
            clearMarks();
            Board[c.piece].markChain(c.dx, c.dy);
            EXPECT_EQ(marked(), c.chain) << c.piece << " " << c.dx << "," << c.dy;
        }
    }
}

TEST(Slide, Setup2PushesAcrossTwoCellsTall) {
    install(setup2);
    // Block 8 covers (1,1) and (2,1); below it (1,2) and (2,2) are free.
    EXPECT_EQ(Board[8].canSlide(0, 1), 1);
    // Block 9 left needs (2,1) and (2,2): block 8 refuses (block 0 behind it) even though (2,2) is free.
    EXPECT_EQ(Board[9].canSlide(-1, 0), 0);
    // Block 5 up moves into (1,2), free.
    EXPECT_EQ(Board[5].canSlide(0, -1), 1);
    // Block 6 up needs (2,2) free and (3,2) held by 9, which is blocked above by 2, 3... and the wall.
    EXPECT_EQ(Board[6].canSlide(0, -1), 0);
}

TEST(Slide, SentinelsAndTheNullDirection) {
    install(setup1);
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0, 0}}) {
        EXPECT_EQ(freeCell.canSlide(dx, dy), 1);
        EXPECT_EQ(wallCell.canSlide(dx, dy), 0);
        clearMarks();
        freeCell.markChain(dx, dy);
        wallCell.markChain(dx, dy);
        EXPECT_TRUE(marked().empty());
        EXPECT_EQ(freeCell.moving | wallCell.moving, 0);
    }
    EXPECT_EQ(Board[1].canSlide(0, 0), 0);
    clearMarks();
    Board[6].markChain(0, 0);
    EXPECT_EQ(marked(), std::set<int>{6});
}

TEST(Slide, MarkChainAddsToExistingMarks) {
    install(setup1);
    clearMarks();
    Board[0].moving = 1;
    Board[1].markChain(-1, 0);
    EXPECT_EQ(marked(), (std::set<int>{0, 1}));
}

TEST(Slide, LoadedPositionsEndAtTheWall) {
    install(setup1);
    // All ten blocks off the board in one long row to the right of it, with
    // block 3 moved onto block 2: every probe still ends.
    for (int i = 0; i < pieceCount; ++i) Board[i] = {short(6 + i), 0, 1, 1, Block, 0};
    Board[3] = Board[2];
    EXPECT_EQ(Board[0].canSlide(1, 0), 0);
    EXPECT_EQ(Board[9].canSlide(-1, 0), 0);
    clearMarks();
    Board[0].markChain(1, 0);
    EXPECT_EQ(marked(), (std::set<int>{0, 1, 2})) << "block 3 hides under block 2 and leaves a gap to the wall";
    clearMarks();
    Board[9].markChain(-1, 0);
    EXPECT_EQ(marked(), (std::set<int>{4, 5, 6, 7, 8, 9}));

    // A giant block covering the whole board and beyond: nothing can slide.
    install(setup1);
    Board[0] = {-50, -50, 79, 79, Block, 0};
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) EXPECT_EQ(Board[0].canSlide(dx, dy), 0);
    EXPECT_EQ(Board[5].canSlide(-1, 0), 0);
}

}  // namespace
