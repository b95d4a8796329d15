#include "kernel/proc_instances.h"

#include <gtest/gtest.h>

namespace w16 {
namespace {

// Returns a different number from second, so calling a resolved pointer shows which function was
// reached.
int first() { return 1; }
int second() { return 2; }

// Callbacks reach the table as FARPROC, whatever their real type.
const FARPROC first_function = reinterpret_cast<FARPROC>(first);
const FARPROC second_function = reinterpret_cast<FARPROC>(second);

// Not zero, because instance_of answers 0 for a freed thunk or a plain pointer.
constexpr HINSTANCE instance_a = 0x100;
constexpr HINSTANCE instance_b = 0x200;

TEST(ProcInstances, ThunkResolvesToItsFunction) {
    ProcInstances procs;
    FARPROC t1 = procs.make(first_function, instance_a);
    FARPROC t2 = procs.make(first_function, instance_a);
    ASSERT_NE(t1, nullptr);
    EXPECT_NE(t1, first_function);
    EXPECT_NE(t1, t2);  // each call makes a new instance
    EXPECT_TRUE(procs.is_thunk(t1));
    EXPECT_EQ(procs.resolve(t1), first_function);
    EXPECT_EQ(reinterpret_cast<int (*)()>(procs.resolve(t1))(), 1);
    EXPECT_EQ(procs.instance_of(t1), instance_a);
    EXPECT_EQ(procs.live_count(), 2u);
}

TEST(ProcInstances, FreedThunkResolvesToNothing) {
    ProcInstances procs;
    FARPROC t = procs.make(first_function, instance_a);
    procs.free(t);
    EXPECT_EQ(procs.resolve(t), nullptr);
    EXPECT_EQ(procs.instance_of(t), 0);
    EXPECT_EQ(procs.live_count(), 0u);
    procs.free(t);  // twice: ignored
    EXPECT_EQ(procs.live_count(), 0u);
    EXPECT_EQ(procs.make(t, instance_a), nullptr);  // an instance of a dead thunk
}

TEST(ProcInstances, PlainPointersPassThrough) {
    ProcInstances procs;
    procs.make(second_function, instance_a);
    EXPECT_FALSE(procs.is_thunk(first_function));
    EXPECT_EQ(procs.resolve(first_function), first_function);
    EXPECT_EQ(procs.resolve(nullptr), nullptr);
    EXPECT_EQ(procs.instance_of(first_function), 0);
    procs.free(first_function);  // not ours: ignored
    EXPECT_EQ(procs.live_count(), 1u);
}

// Making an instance of a thunk must look through to the function at once. Were tt to remember t
// instead, freeing t would break tt, which the second resolve rules out.
TEST(ProcInstances, InstanceOfAThunkReachesTheFunction) {
    ProcInstances procs;
    FARPROC t = procs.make(second_function, instance_a);
    FARPROC tt = procs.make(t, instance_b);
    EXPECT_EQ(procs.resolve(tt), second_function);
    procs.free(t);
    EXPECT_EQ(procs.resolve(tt), second_function);
    EXPECT_EQ(procs.make(nullptr, instance_a), nullptr);
}

TEST(ProcInstances, FreeAllOfInstance) {
    ProcInstances procs;
    FARPROC a1 = procs.make(first_function, instance_a);
    FARPROC a2 = procs.make(second_function, instance_a);
    FARPROC b = procs.make(first_function, instance_b);
    procs.free_all_of(instance_a);
    EXPECT_EQ(procs.resolve(a1), nullptr);
    EXPECT_EQ(procs.resolve(a2), nullptr);
    EXPECT_EQ(procs.resolve(b), first_function);
    EXPECT_EQ(procs.live_count(), 1u);
}

// With 8 slots and two in use there are unused ones to take, so the slot just freed must be left
// alone and a stale pointer keeps resolving to null.
TEST(ProcInstances, FreedSlotIsNotReusedAtOnce) {
    ProcInstances procs(8);
    FARPROC a = procs.make(first_function, instance_a);
    procs.make(first_function, instance_a);
    procs.free(a);
    FARPROC c = procs.make(second_function, instance_a);
    EXPECT_NE(c, a);
    EXPECT_EQ(procs.resolve(a), nullptr);  // calling through a stays a clean failure
}

// With only 2 slots the freed one is the sole place left, so here it must be reused. A full table
// gives null and leaves the caller to check for it.
TEST(ProcInstances, FullTable) {
    ProcInstances procs(2);
    FARPROC a = procs.make(first_function, instance_a);
    procs.make(first_function, instance_a);
    EXPECT_EQ(procs.make(first_function, instance_a), nullptr);
    procs.free(a);
    EXPECT_NE(procs.make(second_function, instance_a), nullptr);
}

}  // namespace
}  // namespace w16
