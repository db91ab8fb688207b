// How the solver packs a position into its key: a field of bits per block
// (column, then row, relative to the area), fields side by side in 64-bit
// words, blocks of one size sorted among themselves, and of a position and
// its mirror image the smaller key.
#include "model/solver_key.h"

#include <algorithm>

namespace solver {

namespace {

int bitsFor(int count) {
    int bits = 0;
    while ((1 << bits) < count) ++bits;
    return bits;
}

}  // namespace

KeyLayout::KeyLayout(int slots, const short *width, const short *height, const int *group, Area area, bool mirrored)
    : slots_(slots), mirrored_(mirrored), rows_(area.bottom - area.top), minX_(area.left), minY_(area.top) {
    std::copy(height, height + slots, height_);
    layOutGroups(group);
    layOutFields(area, width, height);
    layOutMirror(group);
}

// Each slot's field holds as many bits as the places a block of its size has
// in the area, column below row; a field does not straddle two words.
void KeyLayout::layOutFields(Area area, const short *width, const short *height) {
    int word = 0, shift = 0;
    for (int s = 0; s < slots_; ++s) {
        bitsX_[s] = bitsFor(area.right - area.left - width[s] + 1);
        bitsY_[s] = bitsFor(area.bottom - area.top - height[s] + 1);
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
    for (int s = 0; s < slots_; ++s) {
        step_[s][0] = uint32_t(-1);
        step_[s][1] = 1;
        step_[s][2] = uint32_t(-(1 << bitsX_[s]));
        step_[s][3] = 1u << bitsX_[s];
    }
}

// The groups of interchangeable slots that pack sorts: only those of more
// than one slot count.
void KeyLayout::layOutGroups(const int *group) {
    for (int s = 0; s < slots_; ++s) {
        if (group[s] != s) continue;
        int count = 0;
        groupMask_[groups_] = 0;
        for (int t = s; t < slots_; ++t) {
            if (group[t] != s) continue;
            ++count;
            groupMask_[groups_] |= 1u << t;
        }
        memberCount_[groups_] = count;
        groupFirst_[groups_] = s;
        if (count > 1) ++groups_;
    }
}

// What pack needs to turn a position into its mirror image and to tell,
// mostly without packing both, which of the two has the smaller key.
void KeyLayout::layOutMirror(const int *group) {
    for (int s = 0; s < slots_; ++s) {
        mirrorBase_[s] = uint32_t(rows_ - height_[s]) << bitsX_[s];
        rowWeight_[s] = 1 + 37 * uint64_t(group[s]);
        mirrorSum_ += rowWeight_[s] * uint64_t(rows_ - height_[s]);
    }
}

// Sorts the fields of the groups in the mask (bit g: group g) and packs them,
// into the smaller key of the cells and of their mirror image where those
// are one.
void KeyLayout::pack(uint32_t *field, unsigned groups, uint64_t *key) const {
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

void KeyLayout::packRaw(uint32_t *field, unsigned groups, uint64_t *key) const {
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

void KeyLayout::encode(const Cells &cells, uint64_t *key) const {
    uint32_t fields[pieceCount];
    for (int s = 0; s < slots_; ++s) fields[s] = field(cells, s);
    pack(fields, ~0u, key);
}

void KeyLayout::encodeUnmirrored(const Cells &cells, uint64_t *key) const {
    uint32_t fields[pieceCount];
    for (int s = 0; s < slots_; ++s) fields[s] = field(cells, s);
    packRaw(fields, ~0u, key);
}

void KeyLayout::encodeMove(const uint32_t *fields, unsigned chain, int direction, uint64_t *key) const {
    uint32_t moved[pieceCount];
    std::copy(fields, fields + slots_, moved);
    for (unsigned c = chain; c; c &= c - 1) {
        const int s = __builtin_ctz(c);
        moved[s] += step_[s][direction];
    }
    unsigned groups = 0;
    for (int g = 0; g < groups_; ++g)
        if (groupMask_[g] & chain) groups |= 1u << g;
    pack(moved, groups, key);
}

void KeyLayout::decode(const uint64_t *key, Cells *cells) const {
    for (int s = 0; s < slots_; ++s) {
        const uint64_t field = key[word_[s]] >> shift_[s];
        cells->x[s] = short(minX_ + int(field & ((1u << bitsX_[s]) - 1)));
        cells->y[s] = short(minY_ + int((field >> bitsX_[s]) & ((1u << bitsY_[s]) - 1)));
    }
}

int KeyLayout::positionsOf(const Cells &cells) const {
    if (!mirrored_) return 1;
    Cells mirror = cells;
    for (int s = 0; s < slots_; ++s) mirror.y[s] = short(mirrorRow(s, cells.y[s]));
    uint64_t a[maxWords], b[maxWords];
    encodeUnmirrored(cells, a);
    encodeUnmirrored(mirror, b);
    return std::equal(a, a + words_, b) ? 1 : 2;
}

}  // namespace solver
