// Breadth-first search over positions, each packed into a key (solver_key)
// and kept in the set of positions found (solver_visited). Cells are looked
// up the way pieceAt does, lowest index first, through a grid of the board
// and its rim, and by scanning the blocks further out. Where no blocks
// overlap, blocks of one size are interchangeable, and a position and its
// mirror image (upside down) are taken as one.
#include "model/solver.h"

#include <algorithm>
#include <cstdint>

#include "model/solver_key.h"
#include "model/solver_visited.h"

using solver::Area;
using solver::Cells;
using solver::KeyLayout;
using solver::maxWords;
using solver::Visited;

namespace {

const int stepX[4] = {-1, 1, 0, 0};
const int stepY[4] = {0, 0, -1, 1};

const int maxPositions = 1 << 18;
const long long maxProbes = 50000000;

// The bounds in force: the ones above unless a test has set others.
int positionBound = maxPositions;
long long probeBound = maxProbes;
const int coordinateLimit = 8192;

// What a cell holds besides a block's slot.
const int wallOwner = -1;
const int freeOwner = -2;

// The grid of lookups: the board with a rim of one cell.
const int gridLeft = -1, gridTop = -1;
const int gridColumns = boardColumns + 2, gridRows = boardRows + 2;

class Search {
public:
    explicit Search(const Piece *position);

    bool usable() const { return usable_; }
    const KeyLayout &key() const { return key_; }

    // Lays the blocks' cells out for the lookups of canSlide and chainOf.
    void place(const Cells &cells);
    // The moves worth asking canSlide about, bit 4 * slot + direction.
    uint64_t candidates();
    bool canSlide(int slot, int direction);
    unsigned chainOf(int slot, int direction);
    bool solved(const Cells &cells) const;
    // Whether the cells are solved once the chain moved in the direction.
    bool solvedAfter(const Cells &cells, unsigned chain, int direction) const;
    bool hasKeyPiece() const {
        for (int s = 0; s < slots_; ++s)
            if (width_[s] == 2 && height_[s] == 2) return true;
        return false;
    }
    bool overBudget() const { return probes_ > probeBound; }

    // The key of the placed cells after the chain moved one cell.
    void encodeMove(unsigned chain, int direction, uint64_t *key) const {
        key_.encodeMove(fields_, chain, direction, key);
    }
    void toPieces(const Cells &cells, Piece *pieces) const;
    Cells fromPieces(const Piece *pieces) const;

    int slots() const { return slots_; }
    int indexOf(int slot) const { return index_[slot]; }
    bool merged() const { return merged_; }
    int groupOf(int slot) const { return group_[slot]; }

private:
    Area collectSlots();
    void fillEmptyGrid();
    void mergeSizes();

    int owner(int col, int row) {
        ++probes_;
        const int gc = col - gridLeft, gr = row - gridTop;
        if (gc >= 0 && gc < gridColumns && gr >= 0 && gr < gridRows) return grid_[gr * gridColumns + gc];
        probes_ += slots_;  // a scan of the blocks
        return ownerBeyondRim(col, row);
    }
    int ownerBeyondRim(int col, int row) const;

    Piece start_[pieceCount];
    bool usable_ = true;
    bool merged_ = false;
    int slots_ = 0;
    int index_[pieceCount];
    short width_[pieceCount], height_[pieceCount];
    int group_[pieceCount];  // the first slot of the same size (when merged)
    KeyLayout key_;
    uint32_t fields_[pieceCount];  // of the placed cells

    const Cells *cells_ = nullptr;
    signed char grid_[gridColumns * gridRows];
    signed char emptyGrid_[gridColumns * gridRows];  // the board free, its rim a wall
    signed char memo_[4][pieceCount];
    unsigned chain_[4][pieceCount];  // of the blocks memo_ found able to slide
    long long probes_ = 0;
};

bool overlap(const Piece &a, const Piece &b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

Search::Search(const Piece *position) {
    std::copy(position, position + pieceCount, start_);
    const Area area = collectSlots();
    fillEmptyGrid();
    mergeSizes();
    // The board upside down has its exit in the same rows and the same moves:
    // where no block lies above or below the board and none overlap, a
    // position and its mirror image are one as far as the search goes.
    const bool mirrored = merged_ && area.top == 0 && area.bottom == boardRows;
    key_ = KeyLayout(slots_, width_, height_, group_, area, mirrored);
    if (key_.words() > maxWords) usable_ = false;
}

// The blocks that cover a cell become the slots the search moves; the area
// they can occupy is the board and wherever they already lie (a chain only
// ever moves into free cells of the board or cells its own blocks leave).
Area Search::collectSlots() {
    Area area{0, 0, boardColumns, boardRows};
    for (int i = 0; i < pieceCount; ++i) {
        const Piece &p = start_[i];
        if (p.width <= 0 || p.height <= 0) continue;
        if (p.x < -coordinateLimit || p.y < -coordinateLimit || p.x + p.width > coordinateLimit ||
            p.y + p.height > coordinateLimit)
            usable_ = false;
        index_[slots_] = i;
        width_[slots_] = p.width;
        height_[slots_] = p.height;
        ++slots_;
        area.left = std::min<int>(area.left, p.x);
        area.top = std::min<int>(area.top, p.y);
        area.right = std::max<int>(area.right, p.x + p.width);
        area.bottom = std::max<int>(area.bottom, p.y + p.height);
    }
    return area;
}

void Search::fillEmptyGrid() {
    for (int row = 0; row < gridRows; ++row) {
        for (int col = 0; col < gridColumns; ++col) {
            const bool inside = col >= 1 && col <= boardColumns && row >= 1 && row <= boardRows;
            emptyGrid_[row * gridColumns + col] = inside ? freeOwner : wallOwner;
        }
    }
}

// Where no two blocks overlap they never will, and pieceAt's order of
// blocks makes no difference: blocks of one size are interchangeable, and
// the slots are ordered with blocks of one size side by side.
void Search::mergeSizes() {
    merged_ = true;
    for (int a = 0; a < slots_; ++a)
        for (int b = a + 1; b < slots_; ++b)
            if (overlap(start_[index_[a]], start_[index_[b]])) merged_ = false;
    if (merged_) {
        int order[pieceCount], count = 0;
        bool taken[pieceCount] = {};
        for (int s = 0; s < slots_; ++s) {
            for (int t = s; t < slots_; ++t) {
                if (taken[t] || width_[t] != width_[s] || height_[t] != height_[s]) continue;
                taken[t] = true;
                order[count++] = index_[t];
            }
        }
        for (int s = 0; s < slots_; ++s) {
            index_[s] = order[s];
            width_[s] = start_[order[s]].width;
            height_[s] = start_[order[s]].height;
        }
    }
    for (int s = 0; s < slots_; ++s) {
        group_[s] = s;
        if (!merged_) continue;
        for (int t = 0; t < s; ++t)
            if (width_[t] == width_[s] && height_[t] == height_[s]) {
                group_[s] = group_[t];
                break;
            }
    }
}

void Search::toPieces(const Cells &cells, Piece *pieces) const {
    std::copy(start_, start_ + pieceCount, pieces);
    for (int s = 0; s < slots_; ++s) {
        pieces[index_[s]].x = cells.x[s];
        pieces[index_[s]].y = cells.y[s];
    }
}

Cells Search::fromPieces(const Piece *pieces) const {
    Cells cells{};
    for (int s = 0; s < slots_; ++s) {
        cells.x[s] = pieces[index_[s]].x;
        cells.y[s] = pieces[index_[s]].y;
    }
    return cells;
}

void Search::place(const Cells &cells) {
    cells_ = &cells;
    for (int s = 0; s < slots_; ++s) fields_[s] = key_.field(cells, s);
    std::copy(emptyGrid_, emptyGrid_ + sizeof grid_, grid_);
    // The lowest slot paints last, so it covers what it shares, as in pieceAt.
    for (int s = slots_ - 1; s >= 0; --s) {
        const int left = std::max(cells.x[s] - gridLeft, 0);
        const int right = std::min(cells.x[s] + width_[s] - gridLeft, gridColumns);
        const int top = std::max(cells.y[s] - gridTop, 0);
        const int bottom = std::min(cells.y[s] + height_[s] - gridTop, gridRows);
        for (int row = top; row < bottom; ++row)
            for (int col = left; col < right; ++col) grid_[row * gridColumns + col] = (signed char)s;
    }
    std::fill(&memo_[0][0], &memo_[0][0] + sizeof memo_, -1);
}

// A chain ends at free cells of the board, and where no blocks overlap the
// blocks that could push into a free cell lie in a line behind it, each
// found through the cell beyond the far edge of the one before. Overlapping
// blocks may hide one another in that line: every move is asked about.
uint64_t Search::candidates() {
    if (!merged_) return slots_ == 0 ? 0 : ~0ull >> (64 - 4 * slots_);
    uint64_t found = 0;
    for (int row = 0; row < boardRows; ++row) {
        for (int col = 0; col < boardColumns; ++col) {
            if (grid_[(row - gridTop) * gridColumns + col - gridLeft] != freeOwner) continue;
            for (int d = 0; d < 4; ++d) {
                int c = col - stepX[d], r = row - stepY[d];
                for (int o; (o = owner(c, r)) >= 0;) {
                    found |= 1ull << (4 * o + d);
                    switch (d) {
                    case 0: c = cells_->x[o] + width_[o]; break;
                    case 1: c = cells_->x[o] - 1; break;
                    case 2: r = cells_->y[o] + height_[o]; break;
                    default: r = cells_->y[o] - 1; break;
                    }
                }
            }
        }
    }
    return found;
}

int Search::ownerBeyondRim(int col, int row) const {
    for (int s = 0; s < slots_; ++s) {
        if (cells_->x[s] <= col && col < cells_->x[s] + width_[s] && cells_->y[s] <= row &&
            row < cells_->y[s] + height_[s])
            return s;
    }
    return wallOwner;  // beyond the rim nothing is free
}

// The cells just beyond the block's edge in the direction: the ones canSlide
// and markChain probe.
template <typename Visit>
void forEdge(const Cells &cells, int slot, short width, short height, int direction, Visit visit) {
    const int x = cells.x[slot], y = cells.y[slot];
    switch (direction) {
    case 0:
        for (int i = 0; i < height; ++i)
            if (!visit(x - 1, y + i)) return;
        break;
    case 1:
        for (int i = 0; i < height; ++i)
            if (!visit(x + width, y + i)) return;
        break;
    case 2:
        for (int i = 0; i < width; ++i)
            if (!visit(x + i, y - 1)) return;
        break;
    default:
        for (int i = 0; i < width; ++i)
            if (!visit(x + i, y + height)) return;
        break;
    }
}

// The rule of canSlide, each block asked once per position and direction:
// every probe lies strictly beyond the edge of the block asking, so the
// answers cannot depend on each other in a circle. Where the block can
// slide, it gathers what markChain would mark as well: the block and the
// chains of the blocks at its edge.
bool Search::canSlide(int slot, int direction) {
    signed char &known = memo_[direction][slot];
    if (known >= 0) return known;
    bool result = true;
    unsigned chain = 1u << slot;
    forEdge(*cells_, slot, width_[slot], height_[slot], direction, [&](int col, int row) {
        const int o = owner(col, row);
        if (o == wallOwner || (o >= 0 && !canSlide(o, direction)))
            result = false;
        else if (o >= 0)
            chain |= chain_[direction][o];
        return result;
    });
    known = result ? 1 : 0;
    chain_[direction][slot] = chain;
    return result;
}

unsigned Search::chainOf(int slot, int direction) {
    canSlide(slot, direction);
    return chain_[direction][slot];
}

bool Search::solved(const Cells &cells) const {
    for (int s = 0; s < slots_; ++s)
        if (width_[s] == 2 && height_[s] == 2 && cells.x[s] == 0 && cells.y[s] == 1) return true;
    return false;
}

bool Search::solvedAfter(const Cells &cells, unsigned chain, int direction) const {
    for (int s = 0; s < slots_; ++s) {
        if (width_[s] != 2 || height_[s] != 2) continue;
        const int moves = chain >> s & 1;
        if (cells.x[s] + moves * stepX[direction] == 0 && cells.y[s] + moves * stepY[direction] == 1) return true;
    }
    return false;
}

Cells moved(const Cells &cells, unsigned chain, int direction) {
    Cells next = cells;
    for (int s = 0; chain; ++s, chain >>= 1) {
        if (!(chain & 1)) continue;
        next.x[s] = short(next.x[s] + stepX[direction]);
        next.y[s] = short(next.y[s] + stepY[direction]);
    }
    return next;
}

// Calls found(slot, direction, chain) for every move from the cells;
// found must not place other cells.
template <typename Found>
void expand(Search &search, const Cells &cells, Found found) {
    search.place(cells);
    for (uint64_t moves = search.candidates(); moves; moves &= moves - 1) {
        int bit = 0;
        while (!(moves >> bit & 1)) ++bit;
        const int s = bit >> 2, d = bit & 3;
        if (!search.canSlide(s, d)) continue;
        found(s, d, search.chainOf(s, d));
    }
}

// The moves from the start to the position at index, named by the blocks of
// the real position (merged blocks may have traded places in the keys).
std::vector<SolverMove> pathTo(Search &search, const Visited &visited, int index, const Piece *start) {
    std::vector<int> steps;
    for (int i = index; visited.parent(i) >= 0; i = visited.parent(i)) steps.push_back(i);
    std::reverse(steps.begin(), steps.end());

    const KeyLayout &layout = search.key();
    std::vector<SolverMove> moves;
    Cells real = search.fromPieces(start);
    for (int step : steps) {
        Cells before;
        layout.decode(visited.key(visited.parent(step)), &before);
        const int slot = visited.via(step) >> 2;
        int direction = visited.via(step) & 3;
        int mover = slot;
        if (search.merged()) {
            // The real position may be the mirror image of the one searched.
            uint64_t a[maxWords], b[maxWords];
            layout.encodeUnmirrored(real, a);
            layout.encodeUnmirrored(before, b);
            const bool flipped = !std::equal(a, a + layout.words(), b);
            const int row = flipped ? layout.mirrorRow(slot, before.y[slot]) : before.y[slot];
            if (flipped && direction >= 2) direction ^= 1;
            for (int s = 0; s < search.slots(); ++s)
                if (search.groupOf(s) == search.groupOf(slot) && real.x[s] == before.x[slot] && real.y[s] == row)
                    mover = s;
        }
        moves.push_back({short(search.indexOf(mover)), short(stepX[direction]), short(stepY[direction])});
        search.place(real);
        real = moved(real, search.chainOf(mover, direction), direction);
    }
    return moves;
}

}  // namespace

SolverResult solvePosition(const Piece *position) {
    SolverResult result{0, 0, 0, {}};
    Search search(position);
    if (!search.usable()) return result;
    // Blocks keep their sizes: without a 2 x 2 block nothing can be solved.
    if (!search.hasKeyPiece()) {
        result.complete = 1;
        result.positions = 1;
        return result;
    }

    const int words = search.key().words();
    Visited visited(words);
    uint64_t key[maxWords];
    Cells start = search.fromPieces(position);
    search.key().encode(start, key);
    bool added;
    visited.add(key, -1, 0, &added);
    if (search.solved(start)) {
        result.found = result.complete = 1;
        result.positions = 1;
        return result;
    }

    int goal = -1;
    bool bounded = false;
    for (int head = 0; head < visited.size() && goal < 0; ++head) {
        if (visited.size() >= positionBound || search.overBudget()) {
            bounded = true;
            break;
        }
        Cells cells;
        search.key().decode(visited.key(head), &cells);
        expand(search, cells, [&](int slot, int direction, unsigned chain) {
            if (goal >= 0) return;
            search.encodeMove(chain, direction, key);
            const int index = visited.add(key, head, (unsigned char)(slot << 2 | direction), &added);
            if (added && search.solvedAfter(cells, chain, direction)) goal = index;
        });
    }

    result.positions = visited.size();
    result.complete = !bounded;
    if (goal >= 0) {
        result.found = result.complete = 1;
        result.moves = pathTo(search, visited, goal, position);
    }
    return result;
}

SolverReach explorePositions(const Piece *position) {
    SolverReach reach{};
    std::copy(position, position + pieceCount, reach.hardest);
    reach.hardestLength = -1;
    Search search(position);
    if (!search.usable()) return reach;

    Visited visited(search.key().words());
    uint64_t key[maxWords];
    bool added;
    search.key().encode(search.fromPieces(position), key);
    visited.add(key, -1, 0, &added);

    // Moves push, so not every move is undone by one move back: distances to
    // a solution are counted backwards along the moves found.
    std::vector<std::pair<int32_t, int32_t>> edges;  // (to, from)
    std::vector<int32_t> queue;
    bool bounded = false;
    for (int head = 0; head < visited.size(); ++head) {
        if (visited.size() >= positionBound || search.overBudget()) {
            bounded = true;
            break;
        }
        Cells cells;
        search.key().decode(visited.key(head), &cells);
        reach.positions += search.key().positionsOf(cells);
        if (search.solved(cells)) queue.push_back(head);
        expand(search, cells, [&](int slot, int direction, unsigned chain) {
            search.encodeMove(chain, direction, key);
            edges.push_back({visited.add(key, head, (unsigned char)(slot << 2 | direction), &added), head});
        });
    }
    reach.complete = !bounded;
    if (bounded) return reach;

    std::sort(edges.begin(), edges.end());
    std::vector<int32_t> distance(size_t(visited.size()), -1);
    for (int32_t s : queue) distance[s] = 0;
    int farthest = -1;
    for (size_t q = 0; q < queue.size(); ++q) {
        const int32_t v = queue[q];
        farthest = v;
        auto e = std::lower_bound(edges.begin(), edges.end(), std::pair<int32_t, int32_t>{v, -1});
        for (; e != edges.end() && e->first == v; ++e) {
            if (distance[e->second] >= 0) continue;
            distance[e->second] = distance[v] + 1;
            queue.push_back(e->second);
        }
    }
    if (farthest >= 0) {
        reach.hardestLength = distance[farthest];
        Cells cells;
        search.key().decode(visited.key(farthest), &cells);
        search.toPieces(cells, reach.hardest);
    }
    return reach;
}

int solverMoves(const Piece *position, SolverMove *moves, Piece (*results)[pieceCount]) {
    Search search(position);
    if (!search.usable()) return 0;
    int count = 0;
    const Cells cells = search.fromPieces(position);
    SolverMove found[4 * pieceCount];
    Piece (*into)[pieceCount] = new Piece[4 * pieceCount][pieceCount];
    int rank[4 * pieceCount];
    expand(search, cells, [&](int slot, int direction, unsigned chain) {
        const Cells next = moved(cells, chain, direction);
        found[count] = {short(search.indexOf(slot)), short(stepX[direction]), short(stepY[direction])};
        rank[count] = 4 * search.indexOf(slot) + direction;
        search.toPieces(next, into[count]);
        ++count;
    });
    // In the order of the blocks, each left, right, up, down.
    int order[4 * pieceCount];
    for (int i = 0; i < count; ++i) order[i] = i;
    std::sort(order, order + count, [&](int a, int b) { return rank[a] < rank[b]; });
    for (int i = 0; i < count; ++i) {
        moves[i] = found[order[i]];
        std::copy(into[order[i]], into[order[i]] + pieceCount, results[i]);
    }
    delete[] into;
    return count;
}

void setSolverBounds(int positions, long long probes) {
    positionBound = positions > 0 ? std::min(positions, maxPositions) : maxPositions;
    probeBound = probes > 0 ? std::min(probes, maxProbes) : maxProbes;
}

SolverBounds solverBounds() { return SolverBounds{positionBound, probeBound}; }
