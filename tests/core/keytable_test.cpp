// The key table's rules, independent of any plug-in, for the default table
// and its reference model alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "tables.h"
#include "table/keytable.h"
#include "tablememory.h"

namespace {

template <class Tables>
class KeyTableTest : public ::testing::Test {
protected:
    void TearDown() override {
        tablememory::failAllocation(0);
        tablememory::releaseAll();
    }
};

using BothTables = ::testing::Types<DefaultTable, UthashModel>;
TYPED_TEST_SUITE(KeyTableTest, BothTables, TableNames);

TYPED_TEST(KeyTableTest, AcceptedKeysFillSlotsFromTheFront) {
    using NumEntry = typename TypeParam::NumEntry;
    std::vector<NumEntry> slots(5);
    std::memset(static_cast<void*>(slots.data()), 0, slots.size() * sizeof(NumEntry));
    auto table = keyTableSetUp(slots.data(), slots.size());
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
    EXPECT_FALSE(TypeParam::holdsStorage(table));
}

TYPED_TEST(KeyTableTest, NumKeysCompareAllEightBytes) {
    std::vector<typename TypeParam::NumEntry> slots(3);
    auto table = keyTableSetUp(slots.data(), slots.size());
    keyTableAccept(table, uint64_t{1});
    keyTableAccept(table, (uint64_t{1} << 32) + 1);
    keyTableAccept(table, ~uint64_t{0});
    EXPECT_EQ(keyTableOrdinal(keyTableFind(table, uint64_t{1})), 1u);
    EXPECT_EQ(keyTableOrdinal(keyTableFind(table, (uint64_t{1} << 32) + 1)), 2u);
    EXPECT_EQ(keyTableOrdinal(keyTableFind(table, static_cast<uint64_t>(int64_t{-1}))), 3u);
    EXPECT_EQ(keyTableFind(table, uint64_t{1} << 32), nullptr);
    keyTableRelease(table);
}

TYPED_TEST(KeyTableTest, EmptyTableFindsNothingAndTakesNoStorage) {
    auto table = keyTableSetUp(static_cast<typename TypeParam::TextRefEntry*>(nullptr), 0);
    EXPECT_EQ(keyTableFind(table, textView("x")), nullptr);
    keyTableRelease(table);
    EXPECT_FALSE(TypeParam::holdsStorage(table));
    EXPECT_EQ(tablememory::countedAllocations(), 0u);
}

TYPED_TEST(KeyTableTest, ReleaseFreesAllTableStorage) {
    std::vector<typename TypeParam::NumEntry> slots(5000);
    auto table = keyTableSetUp(slots.data(), slots.size());
    for (uint64_t k = 1; k <= slots.size(); ++k) keyTableAccept(table, k * 7919);
    EXPECT_GT(tablememory::liveBlocks(), 0u);
    keyTableRelease(table);
    EXPECT_EQ(tablememory::liveBlocks(), 0u);
}

TYPED_TEST(KeyTableTest, FailedAllocationRaisesOutOfMemoryAtEveryPoint) {
    // Count the allocations of a table of many keys, then fail each one in
    // turn: each must surface as the out-of-memory error. uthash grows its
    // storage several times; the default table takes exactly one block.
    std::vector<typename TypeParam::NumEntry> slots(2000);
    auto build = [&] {
        auto table = keyTableSetUp(slots.data(), slots.size());
        for (uint64_t k = 1; k <= slots.size(); ++k) keyTableAccept(table, k);
        keyTableRelease(table);
    };
    tablememory::failAllocation(0);
    build();
    const uint64_t allocations = tablememory::countedAllocations();
    if (TypeParam::kStorageGrows) {
        ASSERT_GT(allocations, 2u);
    } else {
        ASSERT_EQ(allocations, 1u);
    }
    for (uint64_t n = 1; n <= allocations; ++n) {
        tablememory::failAllocation(n);
        EXPECT_THROW(build(), TableOutOfMemory) << "allocation " << n;
        tablememory::releaseAll();
    }
}

// A table filled to the most keys it was set up for, with keys that share
// their low bits, so that probes run long: every key is found with its
// ordinal, a repeat finds its first entry, and a miss is found to be one.
TYPED_TEST(KeyTableTest, FullTableFindsEveryKeyAndEveryMiss) {
    for (size_t most : {1u, 2u, 3u, 64u, 1000u}) {
        SCOPED_TRACE("most keys " + std::to_string(most));
        std::vector<typename TypeParam::NumEntry> slots(most);
        auto table = keyTableSetUp(slots.data(), most);
        for (uint64_t k = 1; k <= most; ++k) ASSERT_EQ(keyTableAccept(table, k << 40), nullptr);
        EXPECT_EQ(table.accepted, most);
        for (uint64_t k = 1; k <= most; ++k) {
            ASSERT_EQ(keyTableAccept(table, k << 40), &slots[k - 1]);
            EXPECT_EQ(keyTableOrdinal(keyTableFind(table, k << 40)), k);
            EXPECT_EQ(keyTableFind(table, (k << 40) + 1), nullptr);
        }
        EXPECT_EQ(keyTableFind(table, uint64_t{0}), nullptr);
        keyTableRelease(table);
    }
}

// Texts are equal only with equal lengths and bytes: prefixes, differences
// past 8 and 16 bytes, zero bytes anywhere, and the empty text are all told
// apart, in both text entry kinds; a long key of qindexText's is held by its
// first 16 bytes and compared whole.
TYPED_TEST(KeyTableTest, TextKeysCompareLengthAndEveryByte) {
    using namespace std::string_literals;
    // Zero bytes are bytes like any other: in the middle, at the end, alone,
    // and filling a short key's field to 15, 16 and 17 bytes.
    const std::vector<std::string> keys = {
        "",         "a",        "ab",       "abcdefgh",         "abcdefghi",
        "abcdefgx", "0123456789abcde", "0123456789abcdef", "0123456789abcdefX",
        "0123456789abcdefY", "a\0b"s, "a\0"s, "\0"s, "\0\0"s, "0123456789abcd\0"s, "0123456789abcde\0"s,
        "0123456789abcdef\0"s};
    const std::vector<std::string> misses = {"b", "abcdefg", "abcdefghij", "0123456789abcdeg",
                                             "0123456789abcdefZ", "A", "a\0c"s, "\0\0\0"s, "a\0b\0"s,
                                             "0123456789abcd", "0123456789abcd\0\0"s, "\0a"s};
    auto view = [](const std::string& s) { return TextView{s.data(), s.size()}; };
    std::vector<typename TypeParam::TextRefEntry> refSlots(keys.size());
    std::vector<typename TypeParam::TextEntry> fixedSlots(keys.size());
    auto refs = keyTableSetUp(refSlots.data(), keys.size());
    auto fixed = keyTableSetUp(fixedSlots.data(), keys.size());
    for (const std::string& key : keys) {
        EXPECT_EQ(keyTableAccept(refs, view(key)), nullptr);
        EXPECT_EQ(keyTableAccept(fixed, view(key)), nullptr);
    }
    for (size_t k = 0; k < keys.size(); ++k) {
        SCOPED_TRACE("key " + std::to_string(k));
        EXPECT_EQ(keyTableOrdinal(keyTableFind(refs, view(keys[k]))), k + 1);
        EXPECT_EQ(keyTableOrdinal(keyTableFind(fixed, view(keys[k]))), static_cast<int>(k + 1));
        EXPECT_EQ(refSlots[k].key, keys[k].data());
        char field[16] = {};
        std::memcpy(field, keys[k].data(), std::min<size_t>(keys[k].size(), sizeof field));
        EXPECT_EQ(std::memcmp(fixedSlots[k].key, field, sizeof field), 0);
    }
    for (const std::string& miss : misses) {
        SCOPED_TRACE("miss " + miss);
        EXPECT_EQ(keyTableFind(refs, view(miss)), nullptr);
        EXPECT_EQ(keyTableFind(fixed, view(miss)), nullptr);
    }
    keyTableRelease(refs);
    keyTableRelease(fixed);
}

// Two words whose hashes agree on everything a table for two keys looks at
// before it reads an entry (the home slot and the tag beside the ordinal)
// are still told apart by their entries: the second probe passes over the
// first's slot and both keep their own ordinals.
TEST(DefaultKeyTable, KeysWithEqualSlotAndTagAreToldApartByTheirEntries) {
    std::vector<openengine::NumEntry> slots(2);
    auto table = openengine::keyTableSetUp(slots.data(), 2);
    ASSERT_EQ(table.array.refMask, 3u);
    ASSERT_EQ(table.array.slots, 4u);
    std::unordered_map<uint64_t, uint64_t> byLook;
    uint64_t first = 0, second = 0;
    for (uint64_t word = 1; second == 0; ++word) {
        const uint64_t hash = hashWord(word);
        const uint64_t look = uint64_t{tagOf(table.array, hash)} << 32 | homeSlot(table.array, hash);
        const auto placed = byLook.emplace(look, word);
        if (!placed.second) first = placed.first->second, second = word;
    }
    EXPECT_EQ(openengine::keyTableAccept(table, first), nullptr);
    EXPECT_EQ(openengine::keyTableAccept(table, second), nullptr);
    EXPECT_EQ(openengine::keyTableOrdinal(openengine::keyTableFind(table, first)), 1u);
    EXPECT_EQ(openengine::keyTableOrdinal(openengine::keyTableFind(table, second)), 2u);
    keyTableRelease(table);
}

TEST(KeyTableLimits, OrdinalsFitTheIndexField) {
    EXPECT_EQ(keyTableMaxKeys<TextRefEntry>(), 0xFFFFFFFFu);
    EXPECT_EQ(keyTableMaxKeys<TextEntry>(), 0x7FFFFFFFu);
    TextRefEntry last{};
    last.index = static_cast<uint32_t>(keyTableMaxKeys<TextRefEntry>() - 1);
    EXPECT_EQ(keyTableOrdinal(&last), 0xFFFFFFFFu);
}

// The default table's slot numbers are 32 bits wide, so its NumEntry tables
// number at most 2^32 - 1 keys; the model's are bounded by the index field
// alone.
TEST(KeyTableLimits, EachTableBoundsNumKeys) {
    EXPECT_EQ(openengine::keyTableMaxKeys<openengine::NumEntry>(), 0xFFFFFFFFu);
    EXPECT_EQ(openengine::keyTableMaxKeys<openengine::TextEntry>(), 0x7FFFFFFFu);
    EXPECT_EQ(uthashmodel::keyTableMaxKeys<uthashmodel::NumEntry>(), ~uint64_t{0});
    EXPECT_EQ(uthashmodel::keyTableMaxKeys<uthashmodel::TextEntry>(), 0x7FFFFFFFu);
}

}  // namespace
