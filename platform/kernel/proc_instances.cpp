/*
 * Hands out addresses inside a reserved byte array as thunks, and maps each back by its offset to
 * a slot holding the function and instance. A slot with a null fn is free, and live_ counts the
 * others.
 */
#include "kernel/proc_instances.h"

namespace w16 {

ProcInstances::ProcInstances(size_t capacity)
    : addresses_(std::make_unique<uint8_t[]>(capacity)), slots_(capacity) {}

size_t ProcInstances::slot_of(FARPROC p) const {
    auto a = reinterpret_cast<uintptr_t>(p);
    auto first = reinterpret_cast<uintptr_t>(addresses_.get());
    // Testing a < first beforehand keeps the subtraction from wrapping.
    if (a < first || a - first >= slots_.size()) return SIZE_MAX;
    return a - first;
}

bool ProcInstances::is_thunk(FARPROC p) const { return slot_of(p) != SIZE_MAX; }

FARPROC ProcInstances::make(FARPROC fn, HINSTANCE instance) {
    fn = resolve(fn);
    if (!fn || live_ == slots_.size()) return nullptr;
    // The full-table test above guarantees a free slot, so the scan ends. With 4 slots and next_
    // at 3, a taken slot 3 leads on to slot 0.
    size_t i = next_;
    while (slots_[i].fn) i = (i + 1) % slots_.size();
    slots_[i] = {fn, instance};
    next_ = (i + 1) % slots_.size();
    ++live_;
    return reinterpret_cast<FARPROC>(addresses_.get() + i);
}

void ProcInstances::free(FARPROC thunk) {
    size_t i = slot_of(thunk);
    if (i == SIZE_MAX || !slots_[i].fn) return;
    slots_[i] = {};
    --live_;
}

FARPROC ProcInstances::resolve(FARPROC p) const {
    size_t i = slot_of(p);
    return i == SIZE_MAX ? p : slots_[i].fn;
}

HINSTANCE ProcInstances::instance_of(FARPROC thunk) const {
    size_t i = slot_of(thunk);
    return i == SIZE_MAX ? 0 : slots_[i].instance;
}

void ProcInstances::free_all_of(HINSTANCE instance) {
    for (auto& s : slots_)
        if (s.fn && s.instance == instance) {
            s = {};
            --live_;
        }
}

}  // namespace w16
