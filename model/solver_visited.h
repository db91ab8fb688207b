// The positions the solver has found, as keys of a fixed number of words:
// a hash set over them that is also the queue of the breadth-first search
// (positions by index in the order found, each with its parent and the move
// that led to it). Used only by solver.cpp.
#pragma once

#include <cstdint>
#include <vector>

namespace solver {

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

}  // namespace solver
