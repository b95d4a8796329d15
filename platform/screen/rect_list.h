// A list of rectangles that holds its first few in place: the clips, update regions and
// temporaries of everyday painting have one to a handful, and copying or building them
// then allocates nothing. Past that it grows on the heap like a vector.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "screen/geometry.h"

namespace w16 {

class RectList {
public:
    using value_type = Rect;
    using iterator = Rect*;
    using const_iterator = const Rect*;
    using size_type = size_t;

    static constexpr size_t inline_capacity = 8;

    RectList() = default;
    RectList(std::initializer_list<Rect> rects) { append(rects.begin(), rects.end()); }
    RectList(const RectList& o) { append(o.begin(), o.end()); }
    RectList(RectList&& o) noexcept { take(o); }
    RectList& operator=(const RectList& o) {
        if (this != &o) {
            size_ = 0;
            append(o.begin(), o.end());
        }
        return *this;
    }
    RectList& operator=(RectList&& o) noexcept {
        if (this != &o) {
            size_ = 0;
            take(o);
        }
        return *this;
    }

    // For code that keeps its own vector of the pieces.
    operator std::vector<Rect>() const { return {begin(), end()}; }

    Rect* data() { return heap_ ? heap_.get() : in_place_.rects; }
    const Rect* data() const { return heap_ ? heap_.get() : in_place_.rects; }
    iterator begin() { return data(); }
    iterator end() { return data() + size_; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Rect& operator[](size_t i) { return data()[i]; }
    const Rect& operator[](size_t i) const { return data()[i]; }

    // Keeps what it has allocated, so that a list cleared and refilled stays cheap.
    void clear() { size_ = 0; }
    void push_back(const Rect& r) {
        const Rect copy = r;  // r may lie in the storage that growing frees
        if (size_ == capacity_) grow(size_ + 1);
        data()[size_++] = copy;
    }
    // first..last must not lie in this list: growing frees its storage.
    void append(const Rect* first, const Rect* last) {
        const size_t n = size_t(last - first);
        if (size_ + n > capacity_) grow(size_ + n);
        std::copy(first, last, data() + size_);
        size_ += n;
    }
    iterator erase(const_iterator first, const_iterator last) {
        Rect* d = data();
        Rect* to = d + (first - d);
        std::copy(last, const_iterator(d + size_), to);
        size_ -= size_t(last - first);
        return to;
    }
    void swap(RectList& o) noexcept {
        RectList t(std::move(o));
        o = std::move(*this);
        *this = std::move(t);
    }

    friend bool operator==(const RectList& a, const RectList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    void grow(size_t need) {
        size_t capacity = std::max(need, capacity_ * 2);
        auto bigger = std::make_unique_for_overwrite<Rect[]>(capacity);
        std::copy(begin(), end(), bigger.get());
        heap_ = std::move(bigger);
        capacity_ = capacity;
    }
    // Moves o's heap block here, or copies its few in-place rectangles; o is left empty.
    void take(RectList& o) noexcept {
        if (o.heap_) {
            heap_ = std::move(o.heap_);
            capacity_ = o.capacity_;
            size_ = o.size_;
            o.capacity_ = inline_capacity;
        } else {
            std::copy(o.begin(), o.end(), data());
            size_ = o.size_;
        }
        o.size_ = 0;
    }

    std::unique_ptr<Rect[]> heap_;
    size_t size_ = 0;
    size_t capacity_ = inline_capacity;
    // Left unset until written: a list is made far more often than it is filled.
    union InPlace {
        InPlace() {}
        Rect rects[inline_capacity];
    } in_place_;
};

}  // namespace w16
