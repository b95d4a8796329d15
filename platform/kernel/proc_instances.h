// Procedure instances: what MakeProcInstance hands out and FreeProcInstance takes
// back.
//
// A thunk is the address of one byte of an array that this table reserves, so it can
// never be the address of a real function, and telling a thunk from a plain function
// pointer is a range test. Thunks are not callable: the platform resolves them before
// it calls anything (EnumWindows, SetTimer, CallWindowProc). A freed thunk resolves to
// nullptr, so calling through it fails cleanly; a freed slot is reused only after every
// other free slot has been, so a stale thunk stays dead for a long while.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <w16/windows.h>

namespace w16 {

class ProcInstances {
public:
    static constexpr size_t default_capacity = 4096;

    explicit ProcInstances(size_t capacity = default_capacity);

    // A new thunk for fn, or nullptr when fn is null, is a freed thunk, or the table is
    // full. A live thunk given as fn is first resolved to its function.
    FARPROC make(FARPROC fn, HINSTANCE instance);
    // Unknown values and thunks already freed are ignored.
    void free(FARPROC thunk);
    // The function of a live thunk; nullptr for a freed thunk; anything that is not a
    // thunk unchanged.
    FARPROC resolve(FARPROC p) const;
    // The instance a live thunk was made for; 0 otherwise.
    HINSTANCE instance_of(FARPROC thunk) const;
    bool is_thunk(FARPROC p) const;
    void free_all_of(HINSTANCE instance);
    size_t live_count() const { return live_; }

private:
    struct Slot {
        FARPROC fn = nullptr;
        HINSTANCE instance = 0;
    };
    // The slot index of a thunk, or SIZE_MAX for a value that is not one.
    size_t slot_of(FARPROC p) const;

    std::unique_ptr<uint8_t[]> addresses_;  // only its addresses are used
    std::vector<Slot> slots_;
    size_t next_ = 0;
    size_t live_ = 0;
};

}  // namespace w16
