// The handle table behind GDI objects and DCs: handles taken in turn round the range,
// and refused once freed, out of range or never given.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gdi/handle_table.h"

namespace w16 {
namespace {

TEST(HandleTable, HandlesGoRoundTheRangeAndAFreedOneIsRefused) {
    HandleTable<int> t(0x20, 0x23);
    HANDLE a = t.add(1), b = t.add(2);
    EXPECT_EQ(a, 0x20);
    EXPECT_EQ(b, 0x21);
    ASSERT_TRUE(t.erase(a));
    EXPECT_FALSE(t.erase(a));
    EXPECT_EQ(t.find(a), nullptr) << "stale";
    // The freed handle comes back only after the rest of the range; its entry is reused
    // at once, and the old handle does not reach it.
    EXPECT_EQ(t.add(3), 0x22);
    EXPECT_EQ(t.find(a), nullptr);
    EXPECT_EQ(t.add(4), 0x23);
    EXPECT_EQ(t.add(5), a);
    EXPECT_EQ(t.add(6), 0) << "every handle taken";
    EXPECT_EQ(t.size(), 4u);
    EXPECT_EQ(*t.find(a), 5);
    EXPECT_EQ(*t.find(b), 2);
}

TEST(HandleTable, HandlesOutsideTheRangeOrNeverGivenAreRefused) {
    HandleTable<int> t(0x1000, 0x7FFF);
    HANDLE h = t.add(7);
    for (HANDLE forged : {HANDLE(0), HANDLE(0x0FFF), HANDLE(0x8000), HANDLE(0xFFFF), HANDLE(h + 1),
                          HANDLE(0x7FFF)}) {
        EXPECT_EQ(t.find(forged), nullptr) << forged;
        EXPECT_FALSE(t.erase(forged)) << forged;
    }
    EXPECT_EQ(*t.find(h), 7);
}

TEST(HandleTable, EraseIfAndForEachSeeOnlyLiveEntries) {
    HandleTable<int> t(1, 100);
    std::set<HANDLE> odd;
    for (int i = 0; i < 10; ++i) {
        HANDLE h = t.add(i);
        if (i % 2) odd.insert(h);
    }
    t.erase_if([](HANDLE, int v) { return v % 2 == 0; });
    std::set<HANDLE> seen;
    t.for_each([&](HANDLE h, int v) {
        EXPECT_EQ(v % 2, 1);
        seen.insert(h);
    });
    EXPECT_EQ(seen, odd);
    EXPECT_EQ(t.size(), 5u);
}

TEST(HandleTable, AnEntryStaysPutWhileOthersComeAndGo) {
    HandleTable<std::string> t(1, 1000);
    HANDLE h = t.add("kept");
    const std::string* kept = t.find(h);
    for (int i = 0; i < 200; ++i) t.add(std::to_string(i));
    EXPECT_EQ(t.find(h), kept);
    EXPECT_EQ(*kept, "kept");
}

}  // namespace
}  // namespace w16
