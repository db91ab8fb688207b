// The solver: its moves are the game's own, its solutions are shortest and
// end solved, and it ends on any position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <unordered_map>

#include "model/board.h"
#include "model/solver.h"

namespace {

struct Position {
    Piece pieces[pieceCount];
};

Position fromSetup(const Piece (&setup)[pieceCount]) {
    Position p;
    std::copy(std::begin(setup), std::end(setup), p.pieces);
    return p;
}

// A position from rows of digits (row 0 first, '|' between rows): each digit
// names a block covering that cell; blocks that do not appear cover no cell.
Position fromGrid(const char *grid) {
    Position p;
    for (int i = 0; i < pieceCount; ++i) p.pieces[i] = {0, 0, 0, 0, Block, 0};
    int left[pieceCount], top[pieceCount], right[pieceCount], bottom[pieceCount];
    std::fill(left, left + pieceCount, 99);
    std::fill(top, top + pieceCount, 99);
    std::fill(right, right + pieceCount, -1);
    std::fill(bottom, bottom + pieceCount, -1);
    int col = 0, row = 0;
    for (const char *c = grid; *c; ++c) {
        if (*c == '|') {
            ++row;
            col = 0;
            continue;
        }
        if (*c >= '0' && *c <= '9') {
            const int i = *c - '0';
            left[i] = std::min(left[i], col);
            top[i] = std::min(top[i], row);
            right[i] = std::max(right[i], col);
            bottom[i] = std::max(bottom[i], row);
        }
        ++col;
    }
    for (int i = 0; i < pieceCount; ++i) {
        if (right[i] < 0) continue;
        p.pieces[i] = {short(left[i]), short(top[i]), short(right[i] - left[i] + 1), short(bottom[i] - top[i] + 1),
                       Block, 0};
    }
    return p;
}

void install(const Position &p) { std::copy(p.pieces, p.pieces + pieceCount, Board); }

bool overlapping(const Piece *pieces) {
    for (int a = 0; a < pieceCount; ++a)
        for (int b = 0; b < pieceCount; ++b) {
            const Piece &p = pieces[a], &q = pieces[b];
            if (a != b && p.width > 0 && p.height > 0 && q.width > 0 && q.height > 0 && p.x < q.x + q.width &&
                q.x < p.x + p.width && p.y < q.y + q.height && q.y < p.y + p.height)
                return true;
        }
    return false;
}

// The places and sizes; without overlaps in any order, as blocks of one size
// are then interchangeable.
std::string keyOf(const Piece *pieces, bool ordered) {
    std::vector<std::string> blocks;
    for (int i = 0; i < pieceCount; ++i) blocks.emplace_back(reinterpret_cast<const char *>(&pieces[i]), 8);
    if (!ordered) std::sort(blocks.begin(), blocks.end());
    std::string key;
    for (const std::string &b : blocks) key += b;
    return key;
}

// One move as the game makes it on the Board: canSlide asks, markChain marks,
// the marked blocks go one cell. 0 if the block cannot slide.
int gameMove(int piece, int dx, int dy) {
    if (!Board[piece].canSlide(dx, dy)) return 0;
    for (Piece &p : Board) p.moving = 0;
    Board[piece].markChain(dx, dy);
    for (Piece &p : Board) {
        if (!p.moving) continue;
        p.x = short(p.x + dx);
        p.y = short(p.y + dy);
        p.moving = 0;
    }
    return 1;
}

const int directions[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

// The shortest solution's length by a plain search on the Board with the
// game's own functions, every block distinct; -1 if there is none.
int referenceLength(const Position &start) {
    const bool ordered = overlapping(start.pieces);
    std::unordered_map<std::string, int> distance;
    std::deque<Position> queue{start};
    distance[keyOf(start.pieces, ordered)] = 0;
    while (!queue.empty()) {
        const Position p = queue.front();
        queue.pop_front();
        install(p);
        const int d = distance[keyOf(p.pieces, ordered)];
        if (isSolved()) return d;
        for (int i = 0; i < pieceCount; ++i) {
            if (p.pieces[i].width <= 0 || p.pieces[i].height <= 0) continue;
            for (const auto &dir : directions) {
                install(p);
                if (!gameMove(i, dir[0], dir[1])) continue;
                Position next;
                std::copy(Board, Board + pieceCount, next.pieces);
                if (distance.emplace(keyOf(next.pieces, ordered), d + 1).second) queue.push_back(next);
            }
        }
    }
    return -1;
}

// Plays the moves on the Board through the game's rules: every one must be
// allowed, and the Board ends solved.
void expectSolvesOnTheBoard(const Position &start, const std::vector<SolverMove> &moves) {
    install(start);
    for (size_t m = 0; m < moves.size(); ++m) {
        const SolverMove &move = moves[m];
        ASSERT_EQ(std::abs(move.dx) + std::abs(move.dy), 1) << "move " << m;
        ASSERT_EQ(gameMove(move.piece, move.dx, move.dy), 1) << "move " << m << " is not allowed";
    }
    EXPECT_EQ(isSolved(), 1);
}

// A position from a setup with some blocks changed.
Position changed(const Position &base, std::initializer_list<std::pair<int, Piece>> changes) {
    Position p = base;
    for (const auto &c : changes) p.pieces[c.first] = c.second;
    return p;
}

Piece block(int x, int y, int width, int height) { return {short(x), short(y), short(width), short(height), Block, 0}; }

struct KnownCase {
    const char *name;
    Position position;
    int length;      // -1: no solution
    bool reference;  // also checked by the plain search (too slow for the largest)
};

const KnownCase knownCases[] = {
    {"setup1", fromSetup(setup1), 76, true},
    {"setup2", fromSetup(setup2), 87, true},
    {"after solution 1", fromGrid("07533|66544|66188|..299"), 0, true},
    {"one step from the exit", fromGrid("..0..|.66..|.66..|....."), 1, true},
    {"blocks in the exit", fromGrid("0....|166..|266..|3...."), 5, true},
    {"no 2 x 2 block", fromGrid("03344|.1555|.2555|78899"), -1, true},
    {"all blocks small", fromGrid("01234|5....|.....|6789."), -1, false},
    // Block 1 lies under block 0: pieceAt finds block 0 there, so the key
    // piece pushes block 0 alone and then stands on block 1.
    {"overlapping blocks", changed(fromGrid("..3..|.066.|..66.|....."), {{1, block(1, 1, 1, 1)}}), 3, true},
    {"key piece half off the board", changed(fromGrid("...0.|.....|.....|....."), {{6, block(-1, 1, 2, 2)}}), 1,
     true},
    {"key piece off the board", changed(fromGrid("0..1.|..2..|.....|3...."), {{6, block(-3, 1, 2, 2)}}), -1, true},
    {"a block reaching far off the board", changed(fromGrid("..0..|..66.|..66.|....."), {{0, block(2, 0, 40, 1)}}),
     2, true},
    {"two 2 x 2 blocks", changed(fromSetup(setup1), {{5, block(-2, 0, 2, 2)}}), 8, true},
    {"a loaded letter: width 17", changed(fromSetup(setup1), {{3, block(1, 0, 17, 1)}}), -1, true},
    {"sizes of 0 and less", changed(fromGrid("..0..|.66..|.66..|....."), {{1, block(0, 1, 0, 2)}, {2, block(1, 1, 2, -1)}}),
     1, true},
};

TEST(Solver, KnownShortestLengthsEndSolvedOnTheBoard) {
    for (const KnownCase &c : knownCases) {
        SCOPED_TRACE(c.name);
        const SolverResult r = solvePosition(c.position.pieces);
        EXPECT_EQ(r.complete, 1);
        EXPECT_EQ(r.found ? int(r.moves.size()) : -1, c.length);
        if (c.reference) {
            EXPECT_EQ(referenceLength(c.position), c.length);
        }
        if (r.found) expectSolvesOnTheBoard(c.position, r.moves);
    }
}

// The recorded solutions are longer than the shortest ones.
TEST(Solver, RecordedSolutionsAreNoShorter) {
    for (const Piece *setup : {setup1, setup2}) {
        const SolverResult r = solvePosition(setup);
        EXPECT_LE(int(r.moves.size()), setup == setup1 ? 84 : 104);
    }
}

// Random positions, odd ones included: the search's moves from each are
// exactly what canSlide and markChain allow on the Board, with the same
// chains pushed.
TEST(Solver, MovesAreTheGamesOwn) {
    std::mt19937 random(18);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    int allowed = 0;
    for (int round = 0; round < 3000; ++round) {
        Position p = fromSetup(round % 2 ? setup1 : setup2);
        const int changes = pick(0, 4);
        for (int k = 0; k < changes; ++k) {
            const int i = pick(0, pieceCount - 1);
            p.pieces[i] = block(pick(-3, 6), pick(-3, 5), pick(-1, 3), pick(-1, 3));
            if (pick(0, 20) == 0) p.pieces[i].width = short(pick(4, 30));
        }
        SolverMove moves[40];
        Piece results[40][pieceCount];
        const int count = solverMoves(p.pieces, moves, results);
        int m = 0;
        for (int i = 0; i < pieceCount; ++i) {
            if (p.pieces[i].width <= 0 || p.pieces[i].height <= 0) continue;
            for (const auto &dir : directions) {
                install(p);
                if (!gameMove(i, dir[0], dir[1])) continue;
                ++allowed;
                ASSERT_LT(m, count) << "round " << round << ": the search misses block " << i;
                EXPECT_EQ(moves[m].piece, i) << "round " << round;
                EXPECT_EQ(moves[m].dx, dir[0]);
                EXPECT_EQ(moves[m].dy, dir[1]);
                EXPECT_EQ(keyOf(results[m], true), keyOf(Board, true)) << "round " << round << ", block " << i;
                ++m;
            }
        }
        EXPECT_EQ(m, count) << "round " << round << ": the search makes moves the game does not";
    }
    EXPECT_GT(allowed, 10000);
}

TEST(Solver, EndsWithinItsBoundsOnAnyPosition) {
    // Six free cells, the key piece out of reach, and two blocks overlapping,
    // so that no two blocks are interchangeable: millions of positions, cut
    // short.
    const Position crowded =
        changed(fromSetup(setup1), {{6, block(-3, 1, 2, 2)}, {7, block(0, 0, 1, 1)}});
    const SolverResult r = solvePosition(crowded.pieces);
    EXPECT_EQ(r.complete, 0);
    EXPECT_EQ(r.found, 0);
    EXPECT_TRUE(r.moves.empty());
    EXPECT_LE(r.positions, 270000);

    // Blocks reaching thousands of cells away are not searched.
    const Position far = changed(fromSetup(setup1), {{0, block(-20000, 0, 1, 1)}});
    EXPECT_EQ(solvePosition(far.pieces).complete, 0);
    // The sizes a loaded text can give are.
    const Position loaded = changed(fromSetup(setup1), {{0, block(-176, -176, 79, 79)}});
    EXPECT_EQ(solvePosition(loaded.pieces).complete, 1);
}

TEST(Solver, LoweredBoundsCutTheSearchShorterAndZeroRestoresThem) {
    const Position crowded =
        changed(fromSetup(setup1), {{6, block(-3, 1, 2, 2)}, {7, block(0, 0, 1, 1)}});
    const long full = solvePosition(crowded.pieces).positions;
    EXPECT_GT(full, 1 << 15);

    setSolverBounds(1 << 15, 50000000 / 8);
    const SolverResult cut = solvePosition(crowded.pieces);
    EXPECT_EQ(cut.complete, 0);
    EXPECT_LE(cut.positions, (1 << 15) + 40);
    // Every start position still has its shortest solution within them.
    const SolverResult start2 = solvePosition(setup2);
    EXPECT_EQ(start2.found, 1);
    EXPECT_EQ(start2.moves.size(), 87u);

    // A bound above the program's own keeps the program's.
    setSolverBounds(1 << 30, 0);
    EXPECT_EQ(solvePosition(crowded.pieces).positions, full);
    setSolverBounds(0, 0);
    EXPECT_EQ(solvePosition(crowded.pieces).positions, full);
}

TEST(Solver, ExplorationCountsAndFindsTheHardestPosition) {
    const SolverReach reach = explorePositions(setup1);
    EXPECT_EQ(reach.complete, 1);
    EXPECT_EQ(reach.positions, 25955);
    EXPECT_GE(reach.hardestLength, 76);
    const SolverResult r = solvePosition(reach.hardest);
    EXPECT_EQ(int(r.moves.size()), reach.hardestLength);

    const SolverReach none = explorePositions(fromGrid("03344|.1555|.2555|78899").pieces);
    EXPECT_EQ(none.hardestLength, -1);
}

}  // namespace
