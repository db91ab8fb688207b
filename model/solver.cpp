// Breadth-first search over positions. A position is packed into one to five
// 64-bit words: each block's cell relative to the area the blocks can ever
// occupy (the board and wherever blocks already lie; a chain only ever moves
// into free cells of the board or cells its own blocks leave). Cells are
// looked up the way pieceAt does, lowest index first, through a grid of the
// board and its rim, and by scanning the blocks further out. Where no blocks
// overlap, blocks of one size are interchangeable, and a position and its
// mirror image (upside down) are taken as one.
#include "model/solver.h"

#include <algorithm>
#include <cstdint>

namespace {

const int stepX[4] = {-1, 1, 0, 0};
const int stepY[4] = {0, 0, -1, 1};

const int maxPositions = 1 << 18;
const long long maxProbes = 50000000;

// The bounds in force: the ones above unless a test has set others.
int positionBound = maxPositions;
long long probeBound = maxProbes;
const int coordinateLimit = 8192;
const int maxWords = 5;

// What a cell holds besides a block's slot.
const int wallOwner = -1;
const int freeOwner = -2;

// The grid of lookups: the board with a rim of one cell.
const int gridLeft = -1, gridTop = -1;
const int gridColumns = boardColumns + 2, gridRows = boardRows + 2;

struct Cells {
    short x[pieceCount];
    short y[pieceCount];
};

class Search {
public:
    explicit Search(const Piece *position);

    bool usable() const { return usable_; }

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

    void encode(const Cells &cells, uint64_t *key) const;
    // The key of the placed cells after the chain moved one cell.
    void encodeMove(unsigned chain, int direction, uint64_t *key) const;
    // The key of the cells as they are, not of whichever of them and their
    // mirror image comes first.
    void encodeUnmirrored(const Cells &cells, uint64_t *key) const;
    // How many real positions the key of the cells stands for: two where a
    // position and its different mirror image share it.
    int positionsOf(const Cells &cells) const;
    // The row of a block of the slot's size in the mirror image.
    int mirrorRow(int slot, int row) const { return minY_ + rows_ - height_[slot] - (row - minY_); }
    void decode(const uint64_t *key, Cells *cells) const;
    void toPieces(const Cells &cells, Piece *pieces) const;
    Cells fromPieces(const Piece *pieces) const;

    int words() const { return words_; }
    int slots() const { return slots_; }
    int indexOf(int slot) const { return index_[slot]; }
    bool merged() const { return merged_; }
    int groupOf(int slot) const { return group_[slot]; }

private:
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
    int groups_ = 0;         // groups of more than one slot, when merged
    int members_[pieceCount][pieceCount];
    int memberCount_[pieceCount];
    int groupFirst_[pieceCount];  // members are the slots from here on
    uint32_t mirrorBase_[pieceCount];  // a field's mirror: (field & lowMask) + base - (field & ~lowMask)
    uint64_t rowWeight_[pieceCount];   // one weight per size, for pack's choice of image
    uint64_t mirrorSum_ = 0;           // the weighted rows of a position and its mirror image together
    unsigned groupMask_[pieceCount];  // the slots of each group
    uint32_t step_[pieceCount][4];    // what a move adds to a slot's field

    void pack(uint32_t *field, unsigned groups, uint64_t *key) const;
    void packRaw(uint32_t *field, unsigned groups, uint64_t *key) const;
    bool mirrored_ = false;  // a position and its mirror image share a key
    int rows_ = boardRows;   // of the area the blocks can occupy
    uint32_t fields_[pieceCount];  // of the placed cells
    int minX_ = 0, minY_ = 0;
    int bitsX_[pieceCount], bitsY_[pieceCount], word_[pieceCount], shift_[pieceCount];
    int words_ = 1;

    const Cells *cells_ = nullptr;
    signed char grid_[gridColumns * gridRows];
    signed char emptyGrid_[gridColumns * gridRows];  // the board free, its rim a wall
    signed char memo_[4][pieceCount];
    unsigned chain_[4][pieceCount];  // of the blocks memo_ found able to slide
    long long probes_ = 0;
};

int bitsFor(int count) {
    int bits = 0;
    while ((1 << bits) < count) ++bits;
    return bits;
}

bool overlap(const Piece &a, const Piece &b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

Search::Search(const Piece *position) {
    std::copy(position, position + pieceCount, start_);
    int left = 0, top = 0, right = boardColumns, bottom = boardRows;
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
        left = std::min<int>(left, p.x);
        top = std::min<int>(top, p.y);
        right = std::max<int>(right, p.x + p.width);
        bottom = std::max<int>(bottom, p.y + p.height);
    }
    minX_ = left;
    minY_ = top;
    rows_ = bottom - top;
    for (int row = 0; row < gridRows; ++row) {
        for (int col = 0; col < gridColumns; ++col) {
            const bool inside = col >= 1 && col <= boardColumns && row >= 1 && row <= boardRows;
            emptyGrid_[row * gridColumns + col] = inside ? freeOwner : wallOwner;
        }
    }

    // Where no two blocks overlap they never will, and pieceAt's order of
    // blocks makes no difference: blocks of one size are interchangeable.
    merged_ = true;
    for (int a = 0; a < slots_; ++a)
        for (int b = a + 1; b < slots_; ++b)
            if (overlap(start_[index_[a]], start_[index_[b]])) merged_ = false;
    if (merged_) {
        // The order of slots is free then: blocks of one size side by side.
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

    for (int s = 0; s < slots_; ++s) {
        if (group_[s] != s) continue;
        int count = 0;
        for (int t = s; t < slots_; ++t)
            if (group_[t] == s) members_[groups_][count++] = t;
        memberCount_[groups_] = count;
        groupFirst_[groups_] = s;
        groupMask_[groups_] = 0;
        for (int i = 0; i < count; ++i) groupMask_[groups_] |= 1u << members_[groups_][i];
        if (count > 1) ++groups_;
    }

    int word = 0, shift = 0;
    for (int s = 0; s < slots_; ++s) {
        bitsX_[s] = bitsFor(right - left - width_[s] + 1);
        bitsY_[s] = bitsFor(bottom - top - height_[s] + 1);
        const int bits = bitsX_[s] + bitsY_[s];
        if (shift + bits > 64) {
            ++word;
            shift = 0;
        }
        word_[s] = word;
        shift_[s] = shift;
        shift += bits;
    }
    words_ = word + 1;
    // The board upside down has its exit in the same rows and the same moves:
    // where no block lies above or below the board and none overlap, a
    // position and its mirror image are one as far as the search goes.
    mirrored_ = merged_ && top == 0 && bottom == boardRows;
    for (int s = 0; s < slots_; ++s) {
        mirrorBase_[s] = uint32_t(rows_ - height_[s]) << bitsX_[s];
        rowWeight_[s] = 1 + 37 * uint64_t(group_[s]);
        mirrorSum_ += rowWeight_[s] * uint64_t(rows_ - height_[s]);
        step_[s][0] = uint32_t(-1);
        step_[s][1] = 1;
        step_[s][2] = uint32_t(-(1 << bitsX_[s]));
        step_[s][3] = 1u << bitsX_[s];
    }
    if (words_ > maxWords) usable_ = false;
}

// Sorts the fields of the groups in the mask (bit g: group g) and packs them,
// into the smaller key of the cells and of their mirror image where those
// are one.
void Search::pack(uint32_t *field, unsigned groups, uint64_t *key) const {
    if (!mirrored_) {
        packRaw(field, groups, key);
        return;
    }
    // A weighted sum of rows, the same for blocks of one size, tells most
    // positions from their mirror images without packing both: the mirror's
    // sum is mirrorSum_ minus this one.
    uint64_t sum = 0;
    for (int s = 0; s < slots_; ++s) sum += rowWeight_[s] * (field[s] >> bitsX_[s]);
    uint32_t mirror[pieceCount];
    if (2 * sum <= mirrorSum_) packRaw(field, groups, key);
    if (2 * sum < mirrorSum_) return;
    for (int s = 0; s < slots_; ++s) {
        const uint32_t low = field[s] & ((1u << bitsX_[s]) - 1);
        mirror[s] = low + mirrorBase_[s] - (field[s] - low);
    }
    if (2 * sum > mirrorSum_) {
        packRaw(mirror, ~0u, key);
        return;
    }
    uint64_t other[maxWords];
    packRaw(mirror, ~0u, other);
    if (std::lexicographical_compare(other, other + words_, key, key + words_)) std::copy(other, other + words_, key);
}

void Search::encodeUnmirrored(const Cells &cells, uint64_t *key) const {
    uint32_t field[pieceCount];
    for (int s = 0; s < slots_; ++s)
        field[s] = uint32_t(cells.x[s] - minX_) | (uint32_t(cells.y[s] - minY_) << bitsX_[s]);
    packRaw(field, ~0u, key);
}

int Search::positionsOf(const Cells &cells) const {
    if (!mirrored_) return 1;
    Cells mirror = cells;
    for (int s = 0; s < slots_; ++s) mirror.y[s] = short(mirrorRow(s, cells.y[s]));
    uint64_t a[maxWords], b[maxWords];
    encodeUnmirrored(cells, a);
    encodeUnmirrored(mirror, b);
    return std::equal(a, a + words_, b) ? 1 : 2;
}

void Search::packRaw(uint32_t *field, unsigned groups, uint64_t *key) const {
    // Blocks of one size keep their places in ascending order of fields.
    for (int g = 0; g < groups_; ++g) {
        if (!(groups >> g & 1)) continue;
        uint32_t *member = field + groupFirst_[g];
        for (int i = 1; i < memberCount_[g]; ++i) {
            const uint32_t f = member[i];
            int j = i;
            for (; j > 0 && member[j - 1] > f; --j) member[j] = member[j - 1];
            member[j] = f;
        }
    }
    std::fill(key, key + words_, 0);
    for (int s = 0; s < slots_; ++s) key[word_[s]] |= uint64_t(field[s]) << shift_[s];
}

void Search::encode(const Cells &cells, uint64_t *key) const {
    uint32_t field[pieceCount];
    for (int s = 0; s < slots_; ++s)
        field[s] = uint32_t(cells.x[s] - minX_) | (uint32_t(cells.y[s] - minY_) << bitsX_[s]);
    pack(field, ~0u, key);
}

void Search::encodeMove(unsigned chain, int direction, uint64_t *key) const {
    uint32_t field[pieceCount];
    std::copy(fields_, fields_ + slots_, field);
    for (unsigned c = chain; c; c &= c - 1) {
        const int s = __builtin_ctz(c);
        field[s] += step_[s][direction];
    }
    unsigned groups = 0;
    for (int g = 0; g < groups_; ++g)
        if (groupMask_[g] & chain) groups |= 1u << g;
    pack(field, groups, key);
}

void Search::decode(const uint64_t *key, Cells *cells) const {
    for (int s = 0; s < slots_; ++s) {
        const uint64_t field = key[word_[s]] >> shift_[s];
        cells->x[s] = short(minX_ + int(field & ((1u << bitsX_[s]) - 1)));
        cells->y[s] = short(minY_ + int((field >> bitsX_[s]) & ((1u << bitsY_[s]) - 1)));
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
    for (int s = 0; s < slots_; ++s)
        fields_[s] = uint32_t(cells.x[s] - minX_) | (uint32_t(cells.y[s] - minY_) << bitsX_[s]);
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

// The positions found so far, in the order found: the queue of the search.
class Visited {
public:
    explicit Visited(int words) : words_(words), table_(1 << 16, Entry{-1, 0}) {
        keys_.reserve(size_t(words) << 15);
        parent_.reserve(1 << 15);
        via_.reserve(1 << 15);
    }

    int size() const { return int(parent_.size()); }
    const uint64_t *key(int index) const { return &keys_[size_t(index) * words_]; }
    int parent(int index) const { return parent_[index]; }
    unsigned char via(int index) const { return via_[index]; }

    // The index of the key, added with its parent and move unless known;
    // *added tells which.
    int add(const uint64_t *key, int parent, unsigned char via, bool *added) {
        if (size_t(size()) * 2 >= table_.size()) grow();
        const uint64_t h = hash(key);
        const size_t i = slotOf(key, h);
        *added = table_[i].index < 0;
        if (!*added) return table_[i].index;
        table_[i] = {size(), uint32_t(h >> 32)};
        keys_.insert(keys_.end(), key, key + words_);
        parent_.push_back(parent);
        via_.push_back(via);
        return size() - 1;
    }

private:
    uint64_t hash(const uint64_t *key) const {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        for (int w = 0; w < words_; ++w) {
            h ^= key[w];
            h *= 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        }
        return h;
    }
    bool sameKey(const uint64_t *a, const uint64_t *b) const {
        for (int w = 0; w < words_; ++w)
            if (a[w] != b[w]) return false;
        return true;
    }
    // The entry holding the key, or the free one where it belongs; the tag
    // (the hash's high half) spares most comparisons of keys.
    size_t slotOf(const uint64_t *key, uint64_t h) const {
        const size_t mask = table_.size() - 1;
        const uint32_t tag = uint32_t(h >> 32);
        for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
            const Entry &e = table_[i];
            if (e.index < 0 || (e.tag == tag && sameKey(key, this->key(e.index)))) return i;
        }
    }
    void grow() {
        std::vector<Entry> old;
        old.swap(table_);
        table_.assign(old.size() * 2, Entry{-1, 0});
        for (const Entry &e : old)
            if (e.index >= 0) table_[slotOf(key(e.index), hash(key(e.index)))] = e;
    }

    struct Entry {
        int32_t index;  // -1: free
        uint32_t tag;
    };
    int words_;
    std::vector<Entry> table_;
    std::vector<uint64_t> keys_;
    std::vector<int32_t> parent_;
    std::vector<unsigned char> via_;
};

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

    std::vector<SolverMove> moves;
    Cells real = search.fromPieces(start);
    for (int step : steps) {
        Cells before;
        search.decode(visited.key(visited.parent(step)), &before);
        const int slot = visited.via(step) >> 2;
        int direction = visited.via(step) & 3;
        int mover = slot;
        if (search.merged()) {
            // The real position may be the mirror image of the one searched.
            uint64_t a[maxWords], b[maxWords];
            search.encodeUnmirrored(real, a);
            search.encodeUnmirrored(before, b);
            const bool flipped = !std::equal(a, a + search.words(), b);
            const int row = flipped ? search.mirrorRow(slot, before.y[slot]) : before.y[slot];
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

    const int words = search.words();
    Visited visited(words);
    uint64_t key[maxWords];
    Cells start = search.fromPieces(position);
    search.encode(start, key);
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
        search.decode(visited.key(head), &cells);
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

    Visited visited(search.words());
    uint64_t key[maxWords];
    bool added;
    search.encode(search.fromPieces(position), key);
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
        search.decode(visited.key(head), &cells);
        reach.positions += search.positionsOf(cells);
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
        search.decode(visited.key(farthest), &cells);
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
