// The objects behind one range of 16-bit handles. New handles are taken in turn round
// the range, skipping those in use, so that a handle just freed is not handed out again
// soon: a stale handle is refused instead of reaching its successor. A look-up is two
// array reads (the handle's place in the range gives its entry), not a hash.
//
// Entries are kept when freed and reused, with what they allocated (a DC's clip): a
// paint that takes a DC and gives it back allocates nothing. What find() returns stays
// where it is until that handle is erased.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <w16/windows.h>

namespace w16 {

template <class T>
class HandleTable {
public:
    HandleTable(HANDLE first, HANDLE last) : first_(first), last_(last), cursor_(first) {}

    // Stores value under a free handle of the range; 0 when every handle is taken.
    HANDLE add(T value) {
        for (int tries = 0; tries <= last_ - first_; ++tries) {
            HANDLE h = cursor_;
            cursor_ = cursor_ >= last_ ? first_ : HANDLE(cursor_ + 1);
            if (!find(h)) {
                place(h, std::move(value));
                return h;
            }
        }
        return 0;
    }

    T* find(HANDLE h) {
        Entry* e = entry(h);
        return e ? &e->value : nullptr;
    }
    const T* find(HANDLE h) const {
        const Entry* e = entry(h);
        return e ? &e->value : nullptr;
    }

    bool erase(HANDLE h) {
        Entry* e = entry(h);
        if (!e) return false;
        release(h);
        return true;
    }

    // Erases every entry for which pred(handle, value) is true.
    template <class Pred>
    void erase_if(Pred pred) {
        for (size_t i = 0; i < entries_.size(); ++i) {
            Entry& e = *entries_[i];
            if (e.handle && pred(e.handle, e.value)) release(e.handle);
        }
    }

    // Calls f(handle, value) for every entry in use.
    template <class F>
    void for_each(F f) {
        for (auto& e : entries_)
            if (e->handle) f(e->handle, e->value);
    }
    template <class F>
    void for_each(F f) const {
        for (const auto& e : entries_)
            if (e->handle) f(e->handle, std::as_const(e->value));
    }

    size_t size() const { return entries_.size() - free_.size(); }

private:
    struct Entry {
        HANDLE handle = 0;  // 0 while free
        T value{};
    };

    Entry* entry(HANDLE h) const {
        if (h < first_ || h > last_) return nullptr;
        size_t at = size_t(h - first_);
        if (at >= index_.size() || index_[at] == 0) return nullptr;
        return entries_[index_[at] - 1].get();
    }

    void place(HANDLE h, T value) {
        size_t slot;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else {
            slot = entries_.size();
            entries_.push_back(std::make_unique<Entry>());
        }
        Entry& e = *entries_[slot];
        e.handle = h;
        e.value = std::move(value);
        size_t at = size_t(h - first_);
        // The cursor walks up the range one handle at a time: grow ahead of it.
        if (at >= index_.size())
            index_.resize(std::min(size_t(last_ - first_) + 1, std::max(at + 1, 2 * index_.size() + 64)), 0);
        index_[at] = uint16_t(slot + 1);
    }

    void release(HANDLE h) {
        size_t at = size_t(h - first_);
        size_t slot = index_[at] - 1;
        index_[at] = 0;
        entries_[slot]->handle = 0;
        free_.push_back(uint16_t(slot));
    }

    HANDLE first_, last_, cursor_;
    std::vector<uint16_t> index_;                 // handle - first_ -> entry + 1; 0 for none
    std::vector<std::unique_ptr<Entry>> entries_;  // boxed, so that what find() gave stays put
    std::vector<uint16_t> free_;                   // entries free for reuse
};

}  // namespace w16
