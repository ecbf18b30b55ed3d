// The key table's rules, independent of any plug-in.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "keytable.h"
#include "tablememory.h"

namespace {

class KeyTableTest : public ::testing::Test {
protected:
    void TearDown() override {
        tablememory::failAllocation(0);
        tablememory::releaseAll();
    }
};

TEST_F(KeyTableTest, AcceptedKeysFillSlotsFromTheFront) {
    std::vector<NumEntry> slots(5);
    std::memset(slots.data(), 0, slots.size() * sizeof(NumEntry));
    KeyTable<NumEntry> table = keyTableOn(slots.data());
    EXPECT_EQ(keyTableAccept(table, uint64_t{9}), nullptr);
    EXPECT_EQ(keyTableAccept(table, uint64_t{4}), nullptr);
    NumEntry* held = keyTableAccept(table, uint64_t{9});
    ASSERT_EQ(held, &slots[0]);
    EXPECT_EQ(table.accepted, 2u);
    EXPECT_EQ(slots[1].key, 4u);
    EXPECT_EQ(keyTableOrdinal(&slots[1]), 2u);
    // The slots behind the last accepted key stay zero.
    const std::vector<char> zero(sizeof(NumEntry), 0);
    for (size_t k = 2; k < slots.size(); ++k)
        EXPECT_EQ(std::memcmp(&slots[k], zero.data(), sizeof(NumEntry)), 0) << "slot " << k;
    keyTableRelease(table);
    EXPECT_EQ(table.head, nullptr);
}

TEST_F(KeyTableTest, NumKeysCompareAllEightBytes) {
    std::vector<NumEntry> slots(3);
    KeyTable<NumEntry> table = keyTableOn(slots.data());
    keyTableAccept(table, uint64_t{1});
    keyTableAccept(table, (uint64_t{1} << 32) + 1);
    keyTableAccept(table, ~uint64_t{0});
    EXPECT_EQ(keyTableOrdinal(keyTableFind(table, uint64_t{1})), 1u);
    EXPECT_EQ(keyTableOrdinal(keyTableFind(table, (uint64_t{1} << 32) + 1)), 2u);
    EXPECT_EQ(keyTableOrdinal(keyTableFind(table, static_cast<uint64_t>(int64_t{-1}))), 3u);
    EXPECT_EQ(keyTableFind(table, uint64_t{1} << 32), nullptr);
    keyTableRelease(table);
}

TEST_F(KeyTableTest, EmptyTableFindsNothingAndTakesNoStorage) {
    KeyTable<TextRefEntry> table = keyTableOn<TextRefEntry>(nullptr);
    EXPECT_EQ(keyTableFind(table, textView("x")), nullptr);
    keyTableRelease(table);
    EXPECT_EQ(table.head, nullptr);
    EXPECT_EQ(tablememory::countedAllocations(), 0u);
}

TEST_F(KeyTableTest, ReleaseFreesAllTableStorage) {
    std::vector<NumEntry> slots(5000);
    KeyTable<NumEntry> table = keyTableOn(slots.data());
    for (uint64_t k = 1; k <= slots.size(); ++k) keyTableAccept(table, k * 7919);
    EXPECT_GT(tablememory::liveBlocks(), 0u);
    keyTableRelease(table);
    EXPECT_EQ(tablememory::liveBlocks(), 0u);
}

TEST_F(KeyTableTest, FailedAllocationRaisesOutOfMemoryAtEveryPoint) {
    // Count the allocations of a table that grows several times, then fail
    // each one in turn: each must surface as the out-of-memory error.
    std::vector<NumEntry> slots(2000);
    auto build = [&] {
        KeyTable<NumEntry> table = keyTableOn(slots.data());
        for (uint64_t k = 1; k <= slots.size(); ++k) keyTableAccept(table, k);
        keyTableRelease(table);
    };
    tablememory::failAllocation(0);
    build();
    const uint64_t allocations = tablememory::countedAllocations();
    ASSERT_GT(allocations, 2u);
    for (uint64_t n = 1; n <= allocations; ++n) {
        tablememory::failAllocation(n);
        EXPECT_THROW(build(), TableOutOfMemory) << "allocation " << n;
        tablememory::releaseAll();
    }
}

TEST(KeyTableLimits, OrdinalsFitTheIndexField) {
    EXPECT_EQ(keyTableMaxKeys<TextRefEntry>(), 0xFFFFFFFFu);
    EXPECT_EQ(keyTableMaxKeys<TextEntry>(), 0x7FFFFFFFu);
    TextRefEntry last{};
    last.index = static_cast<uint32_t>(keyTableMaxKeys<TextRefEntry>() - 1);
    EXPECT_EQ(keyTableOrdinal(&last), 0xFFFFFFFFu);
}

}  // namespace
