// The solver's key: a position packed into one to five 64-bit words, each
// block's cell relative to the area the blocks can ever occupy. Used only by
// the search in solver.cpp.
#pragma once

#include <cstdint>

#include "model/board.h"

namespace solver {

const int maxWords = 5;

// The cells of the blocks the search moves, by slot.
struct Cells {
    short x[pieceCount];
    short y[pieceCount];
};

// The rectangle of cells every block stays within during a search.
struct Area {
    int left, top, right, bottom;
};

class KeyLayout {
public:
    KeyLayout() = default;
    // slots blocks of the given sizes; group[s] is the first slot of the
    // blocks interchangeable with s (s itself when there are none). Where
    // mirrored, a position and its mirror image (upside down) share a key.
    KeyLayout(int slots, const short *width, const short *height, const int *group, Area area, bool mirrored);

    int words() const { return words_; }

    // A block's cell as the field the key holds for the slot.
    uint32_t field(const Cells &cells, int slot) const {
        return uint32_t(cells.x[slot] - minX_) | (uint32_t(cells.y[slot] - minY_) << bitsX_[slot]);
    }
    void encode(const Cells &cells, uint64_t *key) const;
    // The key of the fields after the chain (bit s: slot s) moved one cell
    // in the direction (left, right, up, down).
    void encodeMove(const uint32_t *fields, unsigned chain, int direction, uint64_t *key) const;
    // The key of the cells as they are, not of whichever of them and their
    // mirror image comes first.
    void encodeUnmirrored(const Cells &cells, uint64_t *key) const;
    void decode(const uint64_t *key, Cells *cells) const;
    // How many real positions the key of the cells stands for: two where a
    // position and its different mirror image share it.
    int positionsOf(const Cells &cells) const;
    // The row of a block of the slot's size in the mirror image.
    int mirrorRow(int slot, int row) const { return minY_ + rows_ - height_[slot] - (row - minY_); }

private:
    void layOutGroups(const int *group);
    void layOutFields(Area area, const short *width, const short *height);
    void layOutMirror(const int *group);
    void pack(uint32_t *field, unsigned groups, uint64_t *key) const;
    void packRaw(uint32_t *field, unsigned groups, uint64_t *key) const;

    int slots_ = 0;
    short height_[pieceCount] = {};
    int groups_ = 0;              // groups of more than one slot
    int memberCount_[pieceCount];
    int groupFirst_[pieceCount];  // members are the slots from here on
    unsigned groupMask_[pieceCount];  // the slots of each group
    bool mirrored_ = false;
    int rows_ = boardRows;  // of the area the blocks can occupy
    int minX_ = 0, minY_ = 0;
    int bitsX_[pieceCount], bitsY_[pieceCount], word_[pieceCount], shift_[pieceCount];
    int words_ = 1;
    uint32_t mirrorBase_[pieceCount];  // a field's mirror: (field & lowMask) + base - (field & ~lowMask)
    uint64_t rowWeight_[pieceCount];   // one weight per size, for pack's choice of image
    uint64_t mirrorSum_ = 0;           // the weighted rows of a position and its mirror image together
    uint32_t step_[pieceCount][4];     // what a move adds to a slot's field
};

}  // namespace solver
