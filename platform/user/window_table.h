// The windows by handle. Handles are given in steps from a first value, so a handle
// names a slot of a flat table: a lookup, made several times for every message, costs
// a multiplication and a load. The map beside it owns the windows and keeps them in
// handle order for the walks over all of them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <w16/windows.h>

#include "user/window.h"

namespace w16 {

class WindowTable {
public:
    // Every handle given is kFirstHandle plus a multiple of kHandleStep below 0x10000.
    static constexpr uint16_t kFirstHandle = 0x1000;
    static constexpr uint16_t kHandleStep = 0x0C;
    static constexpr size_t kSlots = (0x10000 - kFirstHandle + kHandleStep - 1) / kHandleStep;

    WindowTable() : by_slot_(kSlots, nullptr) {}

    // Null for a handle that was never given or whose window is gone; a forged value
    // between two handles names no slot.
    Window* find(HWND hwnd) const {
        const size_t slot = slot_of(hwnd);
        return slot < kSlots ? by_slot_[slot] : nullptr;
    }
    bool contains(HWND hwnd) const { return find(hwnd) != nullptr; }
    size_t size() const { return owned_.size(); }

    void insert(std::unique_ptr<Window> w) {
        const HWND hwnd = w->handle;
        by_slot_[slot_of(hwnd)] = w.get();
        owned_[hwnd] = std::move(w);
    }
    void erase(HWND hwnd) {
        if (const size_t slot = slot_of(hwnd); slot < kSlots) by_slot_[slot] = nullptr;
        owned_.erase(hwnd);
    }

    // In handle order, as (handle, window) pairs.
    auto begin() { return owned_.begin(); }
    auto end() { return owned_.end(); }

private:
    // kSlots for a value that is no handle.
    static size_t slot_of(HWND hwnd) {
        if (hwnd < kFirstHandle) return kSlots;
        const unsigned offset = unsigned(hwnd) - kFirstHandle;
        return offset % kHandleStep == 0 ? offset / kHandleStep : kSlots;
    }

    std::map<HWND, std::unique_ptr<Window>> owned_;
    std::vector<Window*> by_slot_;
};

}  // namespace w16
