#pragma once
// The tracked fingers by finger id: a small map kept in one reserved block, so tracking fingers
// during play allocates nothing (a hand has few fingers; more than the reserve still works).
#include <algorithm>
#include <cstddef>
#include <vector>

#include "gameplay/TouchCover.hpp"

class TouchMap {
public:
    static constexpr std::size_t RESERVED = 16;

    TouchMap() { entries_.reserve(RESERVED); }

    TouchCover* find(int fingerId) {
        auto it =
            std::find_if(entries_.begin(), entries_.end(), [&](const TouchCover& t) { return t.fingerId == fingerId; });
        return it == entries_.end() ? nullptr : &*it;
    }
    std::size_t count(int fingerId) const {
        return std::any_of(entries_.begin(), entries_.end(),
                           [&](const TouchCover& t) { return t.fingerId == fingerId; })
                   ? 1
                   : 0;
    }
    // Adds a finger unless it is tracked already.
    TouchCover& emplace(TouchCover t) {
        if (TouchCover* existing = find(t.fingerId)) return *existing;
        entries_.push_back(t);
        return entries_.back();
    }
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    std::vector<TouchCover> entries_;
};
