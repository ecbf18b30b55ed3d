// qgroupNum's grouping without the host, over the default key table and
// over its reference model (uthashmodel.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "entrylookups.h"
#include "runs.h"
#include "groupingcases.h"
#include "groupingmodel.h"
#include "tablememory.h"
#include "tables.h"

namespace {

// Words past the end of every block, which nothing may write or read.
constexpr size_t kGuardWords = 4;
// Differs from the zero fill, so even a stray zero written past the end changes the guard.
constexpr unsigned char kGuardByte = 0xA5;

// A zero-filled block of `count` records followed by a guard.
template <class T>
struct Guarded {
    // The whole block starts as zeros, then the last kGuardWords records are overwritten with the
    // guard. Three uint64_t records take 56 bytes: 24 of zeros, then 32 of guard. With no records
    // the block is all guard, so data() still points at real memory and a write through it is
    // noticed.
    explicit Guarded(size_t records)
        : count(records), bytes((records + kGuardWords) * sizeof(T), 0) {
        std::memset(bytes.data() + records * sizeof(T), kGuardByte, kGuardWords * sizeof(T));
    }
    T* data() { return reinterpret_cast<T*>(bytes.data()); }
    bool guardIntact() const {
        for (size_t b = count * sizeof(T); b < bytes.size(); ++b)
            if (bytes[b] != kGuardByte) return false;
        return true;
    }
    // Copies eight bytes per record, so it is meant for blocks of uint64_t and not for entries. An
    // empty block skips the copy, as the data pointer of an empty vector may be null.
    std::vector<uint64_t> words() const {
        std::vector<uint64_t> out(count);
        if (count) std::memcpy(out.data(), bytes.data(), count * sizeof(uint64_t));
        return out;
    }
    size_t count;
    std::vector<unsigned char> bytes;
};

struct GroupingRun {
    GroupingPass pass;
    // The number of distinct values after Done. When the capacity was too small, the cases below
    // expect it to equal the capacity.
    size_t groups;
    GroupColumns columns;
    bool guardsIntact;
};

// Groups values as the gateway does, every block guarded, over entries of
// the kind Entry (the default table's NumEntry or the model's).
template <class Entry>
GroupingRun runGroupingOver(const std::vector<uint64_t>& values, uint64_t capacity) {
    const size_t n = values.size();
    Guarded<Entry> entries(capacity);
    Guarded<uint64_t> counts(capacity), distinct(capacity), first(capacity), numbers(n),
        sizes(capacity), grouped(n), offsets(capacity + 1);
    const GroupingOutputs out{distinct.data(), first.data(), numbers.data(), sizes.data(),
                              grouped.data()};
    GroupingRun run;
    // The default entries go through runGrouping and the model's through driveEntryGrouping, with
    // the same arguments. Entry is a template parameter, so the branch not taken is not
    // instantiated and need not compile for that entry type.
    if constexpr (kDefaultEntry<Entry>)
        run.pass = runGrouping(entries.data(), values.data(), n, capacity, counts.data(), out, offsets.data(),
                               &run.groups);
    else
        run.pass = driveEntryGrouping(entries.data(), values.data(), n, capacity, counts.data(), out,
                                      offsets.data(), &run.groups);
    // The sizes are complete only after Done. Whole blocks are compared, so the words behind the
    // last group must agree as well.
    if (run.pass == GroupingPass::Done) {
        EXPECT_EQ(counts.words(), sizes.words()) << "pass 2 sizes differ from pass 1 counts";
    }
    run.columns = {distinct.words(), first.words(), numbers.words(), sizes.words(), grouped.words()};
    run.guardsIntact = entries.guardIntact() && counts.guardIntact() && distinct.guardIntact() &&
                       first.guardIntact() && numbers.guardIntact() && sizes.guardIntact() &&
                       grouped.guardIntact() && offsets.guardIntact();
    return run;
}

// Both tables, named for the trace.
using RunGrouping = GroupingRun (*)(const std::vector<uint64_t>&, uint64_t);
const RunGrouping kRuns[] = {runGroupingOver<NumEntry>, runGroupingOver<ModelEntry<NumEntry>>};
const char* const kRunNames[] = {"default table", "uthash model"};

class GroupingCases : public ::testing::TestWithParam<GroupCase> {};

// The parameter hides the function runGrouping, so the call below runs the table the caller
// picked. A failed ASSERT leaves this helper only, and the caller goes on to its next table.
void expectCase(const GroupCase& c, RunGrouping runGrouping) {
    const GroupingCapacity capacity = groupingCapacityFrom(c.capacity);
    ASSERT_TRUE(capacity.valid);
    const GroupingRun run = runGrouping(c.values, capacity.count);
    EXPECT_TRUE(run.guardsIntact);
    EXPECT_EQ(tablememory::liveBlocks(), 0u);
    // The pass stops when a new value meets a full table, hence as many groups as the capacity.
    // The columns are not compared in this case; guards and live blocks were checked above for
    // both outcomes.
    if (c.tooSmall) {
        EXPECT_EQ(run.pass, GroupingPass::CapacityTooSmall);
        EXPECT_EQ(run.groups, capacity.count);
        return;
    }
    ASSERT_EQ(run.pass, GroupingPass::Done);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(run.columns.column(k), c.expected.column(k)) << kGroupColumnNames[k];
    // A second check that does not use the expected columns: the relations between the values and
    // the result must hold by themselves.
    EXPECT_EQ(groupingViolation(c.values, capacity.count, run.columns), "");
}

TEST_P(GroupingCases, FillsTheFiveColumns) {
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(kRunNames[k]);
        expectCase(GetParam(), kRuns[k]);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, GroupingCases, ::testing::ValuesIn(groupingCases()),
                         [](const auto& param) { return std::string(param.param.name); });

struct CapacityCase {
    double x;
    bool valid;
    uint64_t count;
};

// Truncation goes toward zero, so everything above -1 and below 1 gives 0, while -1 itself is
// refused. At the top, neighbouring doubles are 1024 apart just below 2^63 and 2048 apart from
// there to 2^64. The largest accepted input is therefore 2^64 - 2048, written as ~0 - 2047, and
// 2^64 is the first one refused.
TEST(GroupingCapacity, ConvertsByTruncationOverTheWholeUnsignedRange) {
    const double twoTo63 = std::ldexp(1.0, 63);
    const double twoTo64 = std::ldexp(1.0, 64);
    const uint64_t top = uint64_t{1} << 63;
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<CapacityCase> cases = {
        {0.0, true, 0},
        {-0.0, true, 0},
        {0.5, true, 0},
        {3.9, true, 3},
        {6.0, true, 6},
        {-0.5, true, 0},
        {std::nextafter(-1.0, 0.0), true, 0},
        {std::ldexp(1.0, 53) + 2, true, (uint64_t{1} << 53) + 2},
        {std::nextafter(twoTo63, 0.0), true, top - 1024},
        {twoTo63, true, top},
        {twoTo63 + 2048, true, top + 2048},
        {1e19, true, 10000000000000000000u},
        {std::nextafter(twoTo64, 0.0), true, ~uint64_t{0} - 2047},
        {-1.0, false, 0},
        {-1.5, false, 0},
        {-inf, false, 0},
        {inf, false, 0},
        {twoTo64, false, 0},
        {1e20, false, 0},
        {std::nan(""), false, 0},
    };
    for (const CapacityCase& c : cases) {
        SCOPED_TRACE(c.x);
        const GroupingCapacity got = groupingCapacityFrom(c.x);
        EXPECT_EQ(got.valid, c.valid);
        // A refused input has no meaningful count, so the 0 in those rows is only a filler.
        if (c.valid) {
            EXPECT_EQ(got.count, c.count);
        }
    }
}

TEST(GroupingCapacity, FitsOnlyWhenEveryBlockCanBeSized) {
    const uint64_t most = std::numeric_limits<size_t>::max();
    // The largest number of entries whose size in bytes still fits size_t; one more would overflow
    // the multiplication.
    const uint64_t entries = most / sizeof(NumEntry);
    EXPECT_TRUE(groupingCapacityFits(0));
    EXPECT_TRUE(groupingCapacityFits(1000));
    EXPECT_TRUE(groupingCapacityFits(entries));
    EXPECT_FALSE(groupingCapacityFits(entries + 1));
    EXPECT_FALSE(groupingCapacityFits(uint64_t{1} << 63));
    EXPECT_FALSE(groupingCapacityFits(most));
}

// Random words from a small pool, so that repeats are common, with 0, words
// that differ only in their high half, and negative int64 words among them.
TEST(GroupingDifferential, MatchesModelAndKeepsEveryRelation) {
    std::mt19937_64 random(20261218);
    for (int round = 0; round < 40; ++round) {
        std::vector<uint64_t> pool(1 + random() % 400);
        for (size_t k = 0; k < pool.size(); ++k) {
            // The second kind combines a high half of 0 to 3 with a low half of 0 to 3, so
            // 0x100000001 and 0x200000001 can both occur. The third kind wraps around: 3 becomes
            // 2^64 - 3, the word of int64 -3.
            switch (random() % 4) {
                case 0: pool[k] = random() % 16; break;
                case 1: pool[k] = (random() % 4 << 32) | (random() % 4); break;
                case 2: pool[k] = static_cast<uint64_t>(-static_cast<int64_t>(random() % 8)); break;
                default: pool[k] = random(); break;
            }
        }
        std::vector<uint64_t> values(random() % 3000);
        for (uint64_t& v : values) v = pool[random() % pool.size()];
        const size_t d = modelGroupCount(values);

        // Exactly d is the tightest capacity that must still succeed, with the table full at the
        // end. The other one leaves 1 to 50 unused records, whose contents are compared with the
        // model too.
        const size_t capacities[] = {d, d + 1 + random() % 50};
        for (size_t t = 0; t < 2; ++t) {
            for (size_t capacity : capacities) {
                SCOPED_TRACE(std::string(kRunNames[t]) + " round " + std::to_string(round) + " capacity " +
                             std::to_string(capacity));
                const GroupingRun run = kRuns[t](values, capacity);
                ASSERT_EQ(run.pass, GroupingPass::Done);
                ASSERT_TRUE(run.guardsIntact);
                ASSERT_EQ(run.groups, d);
                const GroupColumns model = modelGrouping(values, capacity);
                for (int k = 0; k < 5; ++k)
                    ASSERT_EQ(run.columns.column(k), model.column(k)) << kGroupColumnNames[k];
                ASSERT_EQ(groupingViolation(values, capacity, run.columns), "");
            }
        }
        // One record short must stop the pass. Without values d is 0, and d - 1 would wrap around
        // to a huge capacity, so that round is left out.
        for (size_t t = 0; t < 2 && d > 0; ++t) {
            SCOPED_TRACE(kRunNames[t]);
            const GroupingRun run = kRuns[t](values, d - 1);
            ASSERT_EQ(run.pass, GroupingPass::CapacityTooSmall) << "round " << round;
            ASSERT_TRUE(run.guardsIntact) << "round " << round;
        }
        ASSERT_EQ(tablememory::liveBlocks(), 0u);
    }
}

}  // namespace

namespace {

// After pass 1 stops at a full table, the distinct values are counted
// exactly up to room past capacity, and as "more than" beyond; the side
// table's entries are never written past room. Over entries of the kind
// Entry, the default table's or the model's.
template <class Entry>
void expectDistinctCounts() {
    struct Row {
        const char* name;
        std::vector<uint64_t> values;
        uint64_t capacity;
        // How many distinct values beyond the capacity the side table can take.
        size_t room;
        uint64_t count;
        bool exact;
    };
    std::vector<uint64_t> many;
    // Multiplying by an odd constant modulo 2^64 maps different values to different words, and odd
    // times odd stays odd. The products therefore differ from one another and from the even
    // values, which leaves exactly 500 distinct words.
    for (uint64_t v = 0; v < 500; ++v) many.push_back(v % 2 ? v * 0x9E3779B97F4A7C15u : v);
    for (uint64_t v = 0; v < 500; ++v) many.push_back(many[v]);  // every value twice
    // In each row the first table holds capacity values and the rest go to the side table. With
    // capacity 10, a room of 490 takes all the others and 10 + 490 = 500 is exact. A room of 489
    // ends at 499 with one value left over, so the count is reported as not exact.
    const std::vector<Row> rows = {
        {"OnePastCapacity", {4, 5, 6}, 2, 3, 3, true},
        {"RepeatsCountOnce", {7, 7, 8, 7, 9, 9, 8, 10}, 2, 8, 4, true},
        {"ZeroCapacity", {0}, 0, 1, 1, true},
        {"ManyExactly", many, 10, 1000, 500, true},
        {"RoomFilledExactly", many, 10, 490, 500, true},
        {"MoreThanRoom", many, 10, 489, 499, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t n = row.values.size();
        Guarded<Entry> slots(row.capacity), sideSlots(row.room);
        Guarded<uint64_t> counts(row.capacity), distinct(row.capacity), first(row.capacity), numbers(n),
            sizes(row.capacity), grouped(n);
        const GroupingOutputs out{distinct.data(), first.data(), numbers.data(), sizes.data(),
                                  grouped.data()};
        auto table = keyTableSetUp(slots.data(), static_cast<size_t>(groupingMostKeys(n, row.capacity)));
        ASSERT_EQ(groupingCountGroups(table, row.values.data(), n, row.capacity, counts.data(), out),
                  GroupingPass::CapacityTooSmall);
        auto side = keyTableSetUp(sideSlots.data(), row.room);
        // The first table must still be standing here, as its keys tell which values are already
        // counted. Both tables are released before the live blocks are checked.
        const GroupingDistinct got = groupingCountDistinct(table, side, row.room, row.values.data(), n);
        keyTableRelease(side);
        keyTableRelease(table);
        EXPECT_EQ(got.count, row.count);
        EXPECT_EQ(got.exact, row.exact);
        EXPECT_TRUE(slots.guardIntact() && sideSlots.guardIntact());
        EXPECT_EQ(tablememory::liveBlocks(), 0u);
    }
}

TEST(GroupingCountDistinct, CountsExactlyUpToRoomPastCapacity) {
    {
        // The inner braces end this trace before the second run, so a failure there is not
        // labelled with both names.
        SCOPED_TRACE("default table");
        expectDistinctCounts<NumEntry>();
    }
    SCOPED_TRACE("uthash model");
    expectDistinctCounts<ModelEntry<NumEntry>>();
}

}  // namespace
