// The threaded paths of the cores against their one-thread paths: every case
// table and seeded random inputs, over 1 and many threads, with the threaded
// path forced at small sizes; answers, entries, console bytes and columns
// must be exactly those of one thread, and qindexNum's those of the
// reference model (uthashmodel.h) too. Also the team itself, a thread that
// cannot start, and the out-of-memory path of every block a threaded pass
// takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "consolelines.h"
#include "host/calls.h"
#include "groupingcases.h"
#include "grouping.h"
#include "groupingmodel.h"
#include "numcases.h"
#include "numlookup.h"
#include "runs.h"
#include "tablememory.h"
#include "textcases.h"
#include "textlookup.h"
#include "textmodel.h"
#include "platform/threads.h"
#include "entrylookups.h"
#include "outcome.h"
#include "tables.h"

// A failing case is named, not dumped as bytes (numlookup_test.cpp).
void PrintTo(const NumCase& c, std::ostream* os);

namespace {

// What a threaded pass's memory.take throws here when made to fail.
struct ScratchOutOfMemory {};

// Plain blocks for the threaded passes, counted, every one checked to be
// taken and given back on the thread that made the memory (the caller's),
// with the nth take made to fail on request.
struct CountedScratch {
    std::set<void*> live;
    uint64_t taken = 0;
    uint64_t failAt = 0;
    std::thread::id caller = std::this_thread::get_id();
    bool offThread = false;

    void* take(size_t bytes) {
        if (std::this_thread::get_id() != caller) offThread = true;
        if (++taken == failAt) throw ScratchOutOfMemory{};
        void* block = std::malloc(bytes ? bytes : 1);
        live.insert(block);
        return block;
    }
    void give(void* block) {
        if (std::this_thread::get_id() != caller) offThread = true;
        live.erase(block);
        std::free(block);
    }
    void releaseAll() {
        for (void* block : live) std::free(block);
        live.clear();
    }
    ~CountedScratch() { releaseAll(); }
};

// The thread counts every threaded case runs with; 1 is the one-thread path.
const unsigned kThreadCounts[] = {2, 3, 8};

WordFormat formatOf(WordClass keyClass) {
    return keyClass == WordClass::Int64 ? WordFormat::Signed : WordFormat::Unsigned;
}

struct NumOutcome {
    std::vector<double> answers;
    std::vector<double> positions;
    std::string console;
    std::vector<uint32_t> ordinals;  // per key position: its ordinal when first, else 0
};

bool sameAnswers(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t r = 0; r < a.size(); ++r)
        if (std::memcmp(&a[r], &b[r], sizeof(double)) != 0) return false;
    return true;
}

// The answers and positions of qindexNum's run on `threads` threads, the key
// pass taking them from leastKeys keys on and the query pass from any
// count.
NumOutcome runLookup(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& queries,
                     WordFormat format, unsigned threads, size_t leastKeys, CountedScratch& memory) {
    NumOutcome out;
    out.answers.assign(queries.size(), -1.0);
    out.positions.assign(queries.size(), -1.0);
    ConsoleLines console;
    StorageAt storage{out.answers.data(), out.positions.data(), nullptr, nullptr, {}};
    const NumLookupCall call{keys.data(), keys.size(), queries.data(), queries.size(), format,
                             kMiss,       true,        threads,        leastKeys,      0};
    numLookupRun(call, memory, storage, console);
    out.console = console.text;
    return out;
}

// The ordinal of every first occurrence by position, 0 at the others: the
// keys asked as queries, each answered with its first occurrence's ordinal
// and position.
std::vector<uint32_t> ordinalsOf(const std::vector<uint64_t>& keys, WordFormat format, unsigned threads,
                                 size_t leastKeys, CountedScratch& memory) {
    const NumOutcome asked = runLookup(keys, keys, format, threads, leastKeys, memory);
    std::vector<uint32_t> ordinals(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] != 0 && asked.positions[i] == static_cast<double>(i + 1))
            ordinals[i] = static_cast<uint32_t>(asked.answers[i]);
    return ordinals;
}

// The one-thread key pass, as the gateway runs it for small inputs, with
// the query pass on one thread or, for `threads` above 1, on a team.
NumOutcome lookUpAlone(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& queries,
                       WordFormat format, unsigned threads = 1) {
    CountedScratch memory;
    NumOutcome out = runLookup(keys, queries, format, threads, ~size_t{0}, memory);
    out.ordinals = ordinalsOf(keys, format, 1, ~size_t{0}, memory);
    return out;
}

// The lookup with the threaded key pass and the threaded query pass on one
// team of `threads` threads, whatever the sizes, as the gateway runs it.
NumOutcome lookUpThreaded(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& queries,
                          WordFormat format, unsigned threads, CountedScratch& memory) {
    NumOutcome out = runLookup(keys, queries, format, threads, 0, memory);
    out.ordinals = ordinalsOf(keys, format, threads, 0, memory);
    return out;
}

// The lookup over the reference model's entry array (uthashmodel.h), on one
// thread.
NumOutcome lookUpModel(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& queries,
                       WordFormat format) {
    NumOutcome out;
    std::vector<ModelEntry<NumEntry>> entries(keys.size());
    std::vector<double> keyPositions(keys.size());
    out.answers.assign(queries.size(), -1.0);
    out.positions.assign(queries.size(), -1.0);
    ConsoleLines console;
    driveNumEntryLookup(entries.data(), keys.data(), keys.size(), queries.data(), queries.size(), format,
                        kMiss, out.answers.data(), console, keyPositions.data(), out.positions.data());
    out.console = console.text;
    return out;
}

void expectSameLookup(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& queries,
                      WordFormat format) {
    const NumOutcome alone = lookUpAlone(keys, queries, format);
    const NumOutcome model = lookUpModel(keys, queries, format);
    EXPECT_TRUE(sameAnswers(model.answers, alone.answers));
    EXPECT_TRUE(sameAnswers(model.positions, alone.positions));
    EXPECT_EQ(model.console, alone.console);
    for (unsigned threads : kThreadCounts) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        CountedScratch memory;
        const NumOutcome threaded = lookUpThreaded(keys, queries, format, threads, memory);
        EXPECT_TRUE(sameAnswers(threaded.answers, alone.answers));
        EXPECT_TRUE(sameAnswers(threaded.positions, alone.positions));
        EXPECT_EQ(threaded.console, alone.console);
        EXPECT_EQ(threaded.ordinals, alone.ordinals);
        EXPECT_TRUE(memory.live.empty());
        EXPECT_FALSE(memory.offThread);
        const NumOutcome queriesOnly = lookUpAlone(keys, queries, format, threads);
        EXPECT_TRUE(sameAnswers(queriesOnly.answers, alone.answers));
        EXPECT_TRUE(sameAnswers(queriesOnly.positions, alone.positions));
        EXPECT_EQ(queriesOnly.console, alone.console);
    }
    EXPECT_EQ(tablememory::liveBlocks(), 0u);
}

class ThreadedNumCases : public ::testing::TestWithParam<NumCase> {};

TEST_P(ThreadedNumCases, AnswersEntriesAndLinesAsOneThread) {
    const NumCase& c = GetParam();
    expectSameLookup(c.keys, c.queries, formatOf(c.keyClass));
}

INSTANTIATE_TEST_SUITE_P(Table, ThreadedNumCases, ::testing::ValuesIn(numLookupCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Random words: zeros, repeats from a small pool, near neighbours, negative
// words, at sizes that give one chunk, a few, and many partitions with
// many chunks each.
std::vector<uint64_t> randomWords(std::mt19937_64& random, size_t count, size_t pool) {
    std::vector<uint64_t> words(count);
    for (uint64_t& word : words) {
        switch (random() % 5) {
            case 0: word = 0; break;
            case 1: word = ~uint64_t{0} - random() % 4; break;
            case 2: word = random() % (pool + 1); break;
            case 3: word = (random() % 4) << 32 | (random() % 4); break;
            default: word = random() % 2 ? random() % (8 * pool + 1) : random(); break;
        }
    }
    return words;
}

// count words drawn at random from `values` distinct words of randomWords'
// kinds (0 among them), so that they hold at most that many values.
std::vector<uint64_t> fewWords(std::mt19937_64& random, size_t count, size_t values) {
    std::vector<uint64_t> pool = randomWords(random, 4 * values + 8, values);
    std::sort(pool.begin(), pool.end());
    pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
    std::shuffle(pool.begin(), pool.end(), random);
    if (pool.size() > values) pool.resize(values);
    std::vector<uint64_t> words(count);
    for (uint64_t& word : words) word = pool[random() % pool.size()];
    return words;
}

TEST(ThreadedNumDifferential, MatchesOneThreadAtEverySize) {
    std::mt19937_64 random(20261218);
    for (size_t n : {size_t{1}, size_t{7}, size_t{300}, size_t{5000}, size_t{70000}}) {
        for (size_t pool : {size_t{3}, n / 2 + 1, 4 * n}) {
            SCOPED_TRACE("n " + std::to_string(n) + " pool " + std::to_string(pool));
            const std::vector<uint64_t> keys = randomWords(random, n, pool);
            const std::vector<uint64_t> queries = randomWords(random, n + random() % 100, pool);
            expectSameLookup(keys, queries, random() % 2 ? WordFormat::Signed : WordFormat::Unsigned);
        }
    }
}

TEST(ThreadedNumDifferential, DistinctKeysAndAllEqualKeys) {
    std::vector<uint64_t> distinct(40000);
    for (size_t i = 0; i < distinct.size(); ++i) distinct[i] = (i + 1) * 0x9E3779B97F4A7C15u;
    const std::vector<uint64_t> equal(40000, 42);
    std::vector<uint64_t> queries(distinct.begin(), distinct.begin() + 20000);
    queries.push_back(42);
    queries.push_back(0);
    expectSameLookup(distinct, queries, WordFormat::Signed);
    expectSameLookup(equal, queries, WordFormat::Unsigned);
}

// A thread the system cannot start: the threads that did start (or the
// caller alone) do the whole work, with the same result.
TEST(ThreadedNum, FailedThreadStartGivesTheSameAnswers) {
    std::mt19937_64 random(7);
    const std::vector<uint64_t> keys = randomWords(random, 20000, 5000);
    const std::vector<uint64_t> queries = randomWords(random, 20000, 5000);
    const NumOutcome alone = lookUpAlone(keys, queries, WordFormat::Signed);
    for (unsigned nth : {1u, 2u, 5u}) {
        SCOPED_TRACE("failed start " + std::to_string(nth));
        teamFailThreadStart(nth);
        CountedScratch memory;
        const NumOutcome threaded = lookUpThreaded(keys, queries, WordFormat::Signed, 8, memory);
        teamFailThreadStart(0);
        EXPECT_TRUE(sameAnswers(threaded.answers, alone.answers));
        EXPECT_EQ(threaded.console, alone.console);
        EXPECT_EQ(threaded.ordinals, alone.ordinals);
    }
}

// Every block the threaded lookup takes, failing in turn: the failure comes
// on the caller's thread, where no thread runs, and what was taken is all
// given back when the caller ends the call, as a host does.
TEST(ThreadedNum, EveryFailedTakeEndsOnTheCallersThread) {
    std::mt19937_64 random(11);
    const std::vector<uint64_t> keys = randomWords(random, 9000, 2000);
    const std::vector<uint64_t> queries = randomWords(random, 9000, 2000);
    CountedScratch counting;
    lookUpThreaded(keys, queries, WordFormat::Signed, 4, counting);
    ASSERT_GE(counting.taken, 3u);  // the table, the chunks' counts and the lines of the repeats
    for (uint64_t nth = 1; nth <= counting.taken; ++nth) {
        SCOPED_TRACE("take " + std::to_string(nth));
        CountedScratch memory;
        memory.failAt = nth;
        EXPECT_THROW(lookUpThreaded(keys, queries, WordFormat::Signed, 4, memory), ScratchOutOfMemory);
        EXPECT_FALSE(memory.offThread);
        EXPECT_EQ(memory.taken, nth);
    }
}

// ---- grouping ----------------------------------------------------------

struct Grouped {
    GroupingPass pass;
    GroupColumns columns;
};

// qgroupNum's run on `threads` threads, the threaded path at every size
// above 1, over memory; the partitioned path from leastPartitioned words
// (below, what the few-values path cannot take runs on one thread). The
// columns that are written whole start as garbage, as the .oct leaves them
// unfilled.
Grouped runGroup(const std::vector<uint64_t>& values, uint64_t capacity, unsigned threads,
                 CountedScratch& memory, size_t leastPartitioned = 0) {
    const size_t n = values.size();
    Grouped run;
    std::vector<uint64_t> counts(capacity);
    GroupColumns& c = run.columns;
    c = GroupColumns{std::vector<uint64_t>(capacity), std::vector<uint64_t>(capacity),
                     std::vector<uint64_t>(n, 0xDEAD), std::vector<uint64_t>(capacity),
                     std::vector<uint64_t>(n, 0xBEEF)};
    const GroupingOutputs out{c.distinctValues.data(), c.firstPositions.data(), c.groupNumbers.data(),
                              c.groupCounts.data(), c.groupedPositions.data()};
    StorageAt storage;
    const GroupingCall call{values.data(), n, capacity, threads, 0, leastPartitioned};
    run.pass = groupingRunCall(call, counts.data(), out, memory, storage).pass;
    return run;
}

Grouped groupAlone(const std::vector<uint64_t>& values, uint64_t capacity) {
    CountedScratch memory;
    return runGroup(values, capacity, 1, memory);
}

Grouped groupThreaded(const std::vector<uint64_t>& values, uint64_t capacity, unsigned threads,
                      CountedScratch& memory, size_t leastPartitioned = 0) {
    return runGroup(values, capacity, threads, memory, leastPartitioned);
}

void expectSameGrouping(const std::vector<uint64_t>& values, uint64_t capacity, size_t leastPartitioned = 0) {
    const Grouped alone = groupAlone(values, capacity);
    for (unsigned threads : kThreadCounts) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        CountedScratch memory;
        const Grouped threaded = groupThreaded(values, capacity, threads, memory, leastPartitioned);
        EXPECT_TRUE(memory.live.empty());
        EXPECT_FALSE(memory.offThread);
        ASSERT_EQ(threaded.pass, alone.pass);
        if (alone.pass != GroupingPass::Done) continue;
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(threaded.columns.column(k), alone.columns.column(k)) << kGroupColumnNames[k];
    }
}

class ThreadedGroupingCases : public ::testing::TestWithParam<GroupCase> {};

TEST_P(ThreadedGroupingCases, ColumnsAsOneThread) {
    const GroupCase& c = GetParam();
    const GroupingCapacity capacity = groupingCapacityFrom(c.capacity);
    ASSERT_TRUE(capacity.valid);
    if (c.values.empty()) GTEST_SKIP() << "no words: the threaded path is never taken";
    expectSameGrouping(c.values, capacity.count);
}

INSTANTIATE_TEST_SUITE_P(Table, ThreadedGroupingCases, ::testing::ValuesIn(groupingCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ThreadedGroupingDifferential, MatchesOneThreadAndTheModel) {
    std::mt19937_64 random(20261218);
    for (size_t n : {size_t{1}, size_t{50}, size_t{3000}, size_t{60000}}) {
        for (size_t pool : {size_t{1}, n / 10 + 1, n + 1, 8 * n}) {
            SCOPED_TRACE("n " + std::to_string(n) + " pool " + std::to_string(pool));
            std::vector<uint64_t> values = randomWords(random, n, pool);
            const size_t d = modelGroupCount(values);
            expectSameGrouping(values, d);
            expectSameGrouping(values, d + 3);
            if (d > 1) expectSameGrouping(values, d - 1);  // too small: no columns
            CountedScratch memory;
            const Grouped threaded = groupThreaded(values, d, 4, memory);
            ASSERT_EQ(threaded.pass, GroupingPass::Done);
            ASSERT_EQ(groupingViolation(values, d, threaded.columns), "");
            // The model scans the words once per group: only for the smaller sizes.
            if (n > 3000) continue;
            const GroupColumns model = modelGrouping(values, d);
            for (int k = 0; k < 5; ++k)
                ASSERT_EQ(threaded.columns.column(k), model.column(k)) << kGroupColumnNames[k];
        }
    }
}

TEST(ThreadedGrouping, FailedThreadStartGivesTheSameColumns) {
    std::mt19937_64 random(5);
    const std::vector<uint64_t> values = randomWords(random, 30000, 3000);
    const size_t d = modelGroupCount(values);
    const Grouped alone = groupAlone(values, d);
    for (unsigned nth : {1u, 3u}) {
        teamFailThreadStart(nth);
        CountedScratch memory;
        const Grouped threaded = groupThreaded(values, d, 6, memory);
        teamFailThreadStart(0);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(threaded.columns.column(k), alone.columns.column(k)) << kGroupColumnNames[k];
    }
}

TEST(ThreadedGroupingDifferential, FewValuesMatchOneThreadAndTheModel) {
    std::mt19937_64 random(20261219);
    for (size_t n : {size_t{1}, size_t{50}, size_t{3000}, size_t{60000}}) {
        for (size_t values : {size_t{1}, size_t{40}, size_t{120}}) {
            SCOPED_TRACE("n " + std::to_string(n) + " values " + std::to_string(values));
            const std::vector<uint64_t> words = fewWords(random, n, values);
            const size_t d = modelGroupCount(words);
            expectSameGrouping(words, d);
            expectSameGrouping(words, d + 3);
            if (d > 1) expectSameGrouping(words, d - 1);  // too small: no columns
            if (n > 3000) continue;
            CountedScratch memory;
            const Grouped threaded = groupThreaded(words, d, 4, memory);
            ASSERT_EQ(threaded.pass, GroupingPass::Done);
            const GroupColumns model = modelGrouping(words, d);
            for (int k = 0; k < 5; ++k)
                ASSERT_EQ(threaded.columns.column(k), model.column(k)) << kGroupColumnNames[k];
        }
    }
}

// Words whose first ones hold few values take the few-values path; where a
// chunk or all of them then meet more than its tables hold, the partitioned
// path groups them, or, with fewer words than the partitioned path takes,
// the one-thread path, over what the few-values path wrote: with the same
// columns, and a capacity too small for them is told as on one thread.
TEST(ThreadedGrouping, FewValuesThatGrowManyGiveTheSameColumns) {
    std::mt19937_64 random(77);
    const size_t n = 40000;
    struct Tail {
        const char* name;
        size_t from;  // where the many values start
        size_t pool;  // drawn from this many values there
    };
    const std::vector<Tail> tails = {
        {"a chunk of many", n - 3000, 2000},
        {"every chunk a few more", 0, 0},
        {"many in all", 5000, 600},
    };
    for (const Tail& tail : tails) {
        SCOPED_TRACE(tail.name);
        std::vector<uint64_t> values = fewWords(random, n, 30);
        if (tail.pool != 0) {
            const std::vector<uint64_t> many = fewWords(random, n - tail.from, tail.pool);
            std::copy(many.begin(), many.end(), values.begin() + static_cast<std::ptrdiff_t>(tail.from));
        } else {
            // Each eighth of the words adds 100 values of its own: 830 in all,
            // at most a few hundred in any chunk.
            for (size_t i = 0; i < n; ++i)
                if (i % 50 == 49) values[i] = 0x5eed000000000000u + i / 5000 * 100 + i % 5000 / 50;
        }
        const size_t d = modelGroupCount(values);
        for (size_t leastPartitioned : {size_t{0}, kGroupingPartitionedValues}) {
            SCOPED_TRACE("partitioned from " + std::to_string(leastPartitioned));
            expectSameGrouping(values, d, leastPartitioned);
            expectSameGrouping(values, d - 1, leastPartitioned);
            expectSameGrouping(values, 20, leastPartitioned);
        }
    }
}

// Many values from the first words on, too few words for the partitioned
// path: the one-thread path groups them, with the same columns.
TEST(ThreadedGrouping, ManyValuesBelowThePartitionedPathGiveTheSameColumns) {
    std::mt19937_64 random(91);
    const std::vector<uint64_t> values = fewWords(random, 30000, 9000);
    const size_t d = modelGroupCount(values);
    expectSameGrouping(values, d, kGroupingPartitionedValues);
    expectSameGrouping(values, d - 1, kGroupingPartitionedValues);
}

TEST(ThreadedGrouping, EveryFailedTakeOfTheFewValuesPathEndsOnTheCallersThread) {
    std::mt19937_64 random(17);
    const std::vector<uint64_t> values = fewWords(random, 8000, 50);
    const size_t d = modelGroupCount(values);
    CountedScratch counting;
    const Grouped threaded = groupThreaded(values, d, 4, counting);
    ASSERT_EQ(threaded.pass, GroupingPass::Done);
    ASSERT_EQ(counting.taken, 2u);  // the offsets, then the chunks' tables
    for (uint64_t nth = 1; nth <= counting.taken; ++nth) {
        CountedScratch memory;
        memory.failAt = nth;
        EXPECT_THROW(groupThreaded(values, d, 4, memory), ScratchOutOfMemory);
        EXPECT_FALSE(memory.offThread);
    }
}

TEST(ThreadedGrouping, EveryFailedTakeEndsOnTheCallersThread) {
    std::mt19937_64 random(13);
    const std::vector<uint64_t> values = randomWords(random, 8000, 800);
    const size_t d = modelGroupCount(values);
    CountedScratch counting;
    groupThreaded(values, d, 4, counting);
    // The offsets, the few-values path's tables (its sample finds too many
    // values), then the partitioned build's four blocks.
    ASSERT_EQ(counting.taken, 6u);
    for (uint64_t nth = 1; nth <= counting.taken; ++nth) {
        CountedScratch memory;
        memory.failAt = nth;
        EXPECT_THROW(groupThreaded(values, d, 4, memory), ScratchOutOfMemory);
        EXPECT_FALSE(memory.offThread);
    }
}

// ---- text lookups --------------------------------------------------------

// The text lookup's run over slots (one zeroed entry per key) on `threads`
// threads, the key pass taking them from leastKeys keys on and the query
// pass from any count. The key texts stay where packedKeys holds them for
// as long as the entries are read.
template <class Entry, class KeyReader, class QueryReader>
Outcome runTextLookUpWith(const KeyReader& keyReader, size_t keyCount, const QueryReader& queryReader,
                          size_t queryCount, unsigned threads, size_t leastKeys, CountedScratch& memory,
                          std::vector<Entry>& slots) {
    slots.assign(keyCount, Entry{});
    Outcome out;
    out.answers.assign(queryCount, -1.0);
    StorageAt storage{out.answers.data(), nullptr, nullptr, nullptr, {}};
    ConsoleLines console;
    const TextLookupCall<Entry> call{slots.data(), keyCount, queryCount, kMiss, false, threads, leastKeys, 0};
    textLookupRun(call, keyReader, queryReader, memory, storage, console);
    out.console = console.text;
    return out;
}

template <class Entry>
Outcome runTextLookUp(const Texts& keys, const Texts& queries, unsigned threads, size_t leastKeys,
                      CountedScratch& memory, std::vector<Entry>& slots, const PackedTexts& packedKeys) {
    const PackedTexts packedQueries(queries);
    return runTextLookUpWith(packedKeys, keys.items.size(), packedQueries, queries.items.size(), threads,
                             leastKeys, memory, slots);
}

// A text lookup over entries of the kind Entry, its key pass on one thread
// and its query pass on one thread (threads 1) or threaded.
template <class Entry>
Outcome textLookUp(const Texts& keys, const Texts& queries, unsigned threads, CountedScratch& memory) {
    const PackedTexts packedKeys(keys);
    std::vector<Entry> slots;
    return runTextLookUp(keys, queries, threads, ~size_t{0}, memory, slots, packedKeys);
}

// The lookup with the threaded key pass and the threaded query pass.
template <class Entry>
Outcome textLookUpThreadedKeys(const Texts& keys, const Texts& queries, unsigned threads,
                               CountedScratch& memory, std::vector<Entry>& slots,
                               const PackedTexts& packedKeys) {
    return runTextLookUp(keys, queries, threads, 0, memory, slots, packedKeys);
}

// The same on one thread.
template <class Entry>
Outcome textLookUpOpen(const Texts& keys, const Texts& queries, std::vector<Entry>& slots,
                       const PackedTexts& packedKeys) {
    CountedScratch memory;
    return runTextLookUp(keys, queries, 1, 0, memory, slots, packedKeys);
}

// What an entry of the default table holds as its key text.
inline const char* textOfSlot(const openengine::TextRefEntry& entry) { return entry.key; }
inline const char* textOfSlot(const openengine::TextEntry& entry) { return entry.text; }
// The key itself: the very text pointer, or the 16-byte field.
inline bool sameKeyField(const openengine::TextRefEntry& a, const openengine::TextRefEntry& b) {
    return a.key == b.key;
}
inline bool sameKeyField(const openengine::TextEntry& a, const openengine::TextEntry& b) {
    return std::memcmp(a.key, b.key, sizeof a.key) == 0;
}

template <class Entry>
bool sameTextSlots(const std::vector<Entry>& a, const std::vector<Entry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        if (a[k].index != b[k].index || a[k].length != b[k].length || a[k].hash != b[k].hash) return false;
        if (a[k].length != 0 && std::memcmp(textOfSlot(a[k]), textOfSlot(b[k]), a[k].length) != 0) return false;
        if (!sameKeyField(a[k], b[k])) return false;
    }
    return true;
}

template <class Entry>
void expectSameThreadedKeys(const Texts& keys, const Texts& queries) {
    if (keys.items.empty()) return;  // the threaded key pass is never taken for no keys
    const PackedTexts packedKeys(keys);
    std::vector<Entry> aloneSlots;
    const Outcome alone = textLookUpOpen(keys, queries, aloneSlots, packedKeys);
    for (unsigned threads : kThreadCounts) {
        SCOPED_TRACE("threaded keys, threads " + std::to_string(threads));
        CountedScratch memory;
        std::vector<Entry> slots;
        const Outcome threaded = textLookUpThreadedKeys(keys, queries, threads, memory, slots, packedKeys);
        EXPECT_TRUE(sameAnswers(threaded.answers, alone.answers));
        EXPECT_EQ(threaded.console, alone.console);
        EXPECT_TRUE(sameTextSlots(slots, aloneSlots));
        EXPECT_TRUE(memory.live.empty());
        EXPECT_FALSE(memory.offThread);
    }
}

template <class Entry>
void expectSameTextLookup(const Texts& keys, const Texts& queries) {
    CountedScratch unused;
    const Outcome alone = textLookUp<Entry>(keys, queries, 1, unused);
    EXPECT_EQ(unused.taken, 0u);
    for (unsigned threads : kThreadCounts) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        CountedScratch memory;
        const Outcome threaded = textLookUp<Entry>(keys, queries, threads, memory);
        EXPECT_TRUE(sameAnswers(threaded.answers, alone.answers));
        EXPECT_EQ(threaded.console, alone.console);
        EXPECT_TRUE(memory.live.empty());
        EXPECT_FALSE(memory.offThread);
    }
    const Outcome model = modelLookUp(keys, queries);
    EXPECT_EQ(alone.console, model.console);
}


class ThreadedTextCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(ThreadedTextCases, AnswersAndLinesAsOneThreadForBothEntryKinds) {
    const TextCase& c = GetParam();
    expectSameTextLookup<TextRefEntry>(textsOf(c.keys), textsOf(c.queries));
    expectSameTextLookup<TextEntry>(textsOf(c.keys), textsOf(c.queries));
    expectSameThreadedKeys<openengine::TextRefEntry>(textsOf(c.keys), textsOf(c.queries));
    expectSameThreadedKeys<openengine::TextEntry>(textsOf(c.keys), textsOf(c.queries));
}

INSTANTIATE_TEST_SUITE_P(Table, ThreadedTextCases, ::testing::ValuesIn(textLookupCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Texts from a small alphabet, so that repeats and misses are common, with
// '%' signs, zero bytes and lengths around the 16-byte field, over many
// chunks.
Texts randomTexts(std::mt19937_64& random, size_t count) {
    static const std::string pieces[] = {"a", "b", "%s", "\xc3\xa9", "0123456789abcde", std::string(1, '\0')};
    Texts texts;
    for (size_t i = 0; i < count; ++i) {
        if (random() % 10 == 0) {
            texts.items.push_back(std::nullopt);
            continue;
        }
        std::string text;
        for (size_t k = random() % 5; k > 0; --k) text += pieces[random() % 6];
        texts.items.push_back(text);
    }
    return texts;
}

TEST(ThreadedTextDifferential, MatchesOneThreadOverManyChunks) {
    std::mt19937_64 random(20261218);
    for (size_t queries : {size_t{1}, size_t{900}, 3 * kTextChunk + 17}) {
        SCOPED_TRACE("queries " + std::to_string(queries));
        const Texts keys = randomTexts(random, 700);
        const Texts asked = randomTexts(random, queries);
        expectSameTextLookup<TextRefEntry>(keys, asked);
        expectSameTextLookup<TextEntry>(keys, asked);
    }
    // Many keys with many repeats, over many chunks and partitions.
    for (size_t count : {size_t{1}, size_t{2000}, size_t{40000}}) {
        SCOPED_TRACE("keys " + std::to_string(count));
        const Texts keys = randomTexts(random, count);
        const Texts asked = randomTexts(random, 5000);
        expectSameThreadedKeys<openengine::TextRefEntry>(keys, asked);
        expectSameThreadedKeys<openengine::TextEntry>(keys, asked);
    }
}

// Not-found lines longer than a chunk's room (texts of more than kLineText
// bytes on average) in some chunks and not others: the long chunks' lines
// are written again in a block of their own and every line still comes in
// query order; a chunk whose lines fill its room exactly keeps them there.
TEST(ThreadedTextDifferential, LinesThatOutgrowTheirChunksRoom) {
    Texts keys;
    for (int k = 0; k < 50; ++k) keys.items.push_back("key" + std::to_string(k));
    const std::string exact(kLineText, 'x');
    Texts queries;
    for (size_t r = 0; r < 4 * kTextChunk; ++r) {
        const size_t chunk = r / kTextChunk;
        if (chunk == 1)
            queries.items.push_back(std::string(3 * kLineText, 'L') + std::to_string(r));  // misses, too long
        else if (chunk == 2)
            queries.items.push_back(exact);  // misses that fill the room exactly
        else if (r % 3 == 0)
            queries.items.push_back("key" + std::to_string(r % 50));  // hits
        else
            queries.items.push_back("q" + std::to_string(r));  // short misses
    }
    expectSameTextLookup<TextRefEntry>(keys, queries);
    expectSameTextLookup<TextEntry>(keys, queries);
}

TEST(ThreadedTextKeys, DistinctLongTextsAsOneThread) {
    Texts keys;
    Texts queries;
    for (size_t i = 0; i < 30000; ++i) {
        keys.items.push_back("key number " + std::to_string(i * 7919) + std::string(i % 23, 'x'));
        if (i % 3 == 0) queries.items.push_back(*keys.items.back());
        if (i % 5 == 0) queries.items.push_back("no key " + std::to_string(i));
    }
    keys.items.push_back(keys.items[17]);  // one repeat, last
    expectSameThreadedKeys<openengine::TextRefEntry>(keys, queries);
    expectSameThreadedKeys<openengine::TextEntry>(keys, queries);
}

TEST(ThreadedTextKeys, EveryFailedTakeEndsOnTheCallersThread) {
    std::mt19937_64 random(17);
    const Texts keys = randomTexts(random, 5000);
    const Texts queries = randomTexts(random, 3000);
    const PackedTexts packedKeys(keys);
    CountedScratch counting;
    std::vector<openengine::TextRefEntry> slots;
    textLookUpThreadedKeys(keys, queries, 4, counting, slots, packedKeys);
    // The key pass's views, hash array, marks and lines of repeats; the
    // query pass's views, sums and lines.
    ASSERT_EQ(counting.taken, 7u);
    for (uint64_t nth = 1; nth <= counting.taken; ++nth) {
        CountedScratch memory;
        memory.failAt = nth;
        EXPECT_THROW(textLookUpThreadedKeys(keys, queries, 4, memory, slots, packedKeys), ScratchOutOfMemory);
        EXPECT_FALSE(memory.offThread);
    }
}

TEST(ThreadedText, EveryFailedTakeEndsOnTheCallersThread) {
    std::mt19937_64 random(3);
    const Texts keys = randomTexts(random, 300);
    const Texts queries = randomTexts(random, 2 * kTextChunk);
    CountedScratch counting;
    textLookUp<TextRefEntry>(keys, queries, 4, counting);
    ASSERT_EQ(counting.taken, 3u);  // views, chunk sums, lines
    for (uint64_t nth = 1; nth <= counting.taken; ++nth) {
        CountedScratch memory;
        memory.failAt = nth;
        EXPECT_THROW(textLookUp<TextRefEntry>(keys, queries, 4, memory), ScratchOutOfMemory);
        EXPECT_FALSE(memory.offThread);
        // The key table's storage, as the host frees it when the call ends.
        tablememory::releaseAll();
    }
}

// A reader that threads may call at once, as the .oct's: every seventh
// element is left to the caller's thread, which must then read it.
struct InPlaceReader {
    static constexpr bool kReadsInPlace = true;
    const PackedTexts* texts;
    std::thread::id caller;
    mutable bool deferredOffThread = false;
    static const char* deferred() {
        static const char mark = 0;
        return &mark;
    }
    TextView readInPlace(size_t i) const { return i % 7 == 3 ? TextView{deferred(), 0} : (*texts)(i); }
    TextView operator()(size_t i) const {
        if (i % 7 == 3 && std::this_thread::get_id() != caller) deferredOffThread = true;
        return (*texts)(i);
    }
};

// Texts of 65535 bytes or more, whose views the threaded passes keep apart
// from the block of 8-byte ones (PackedViews), more than its first room of
// them and repeated among shorter ones: the answers, lines and entries of
// one thread.
TEST(ThreadedTextKeys, LongTextsKeptApartAsOneThread) {
    Texts keys;
    Texts queries;
    for (size_t i = 0; i < 6000; ++i) {
        const size_t k = i % 4000;
        std::string text = std::string(k % 30 == 0 ? 70000 + k % 3 : 5, 'x') + std::to_string(k);
        keys.items.push_back(text);
        if (i % 4 == 0) queries.items.push_back(text);
        if (i % 9 == 0) queries.items.push_back(text + "?");
    }
    expectSameThreadedKeys<openengine::TextRefEntry>(keys, queries);
    expectSameThreadedKeys<openengine::TextEntry>(keys, queries);
    expectSameTextLookup<TextRefEntry>(keys, queries);
}

// The threaded passes over readers that threads may call: the answers,
// lines and entries of one thread, every element a reader leaves to the
// caller's thread read there (some in a chunk of the key pass, some in a
// chunk of the query pass), and no memory left taken.
TEST(ReadTexts, ThreadedPassesOverInPlaceReadersAnswerAsOneThread) {
    struct WholeReader : InPlaceReader {
        TextView readInPlace(size_t i) const { return (*texts)(i); }
    };
    std::mt19937_64 random(37);
    const Texts keys = randomTexts(random, 40000);
    const Texts queries = randomTexts(random, 3 * kTextChunk + 11);
    const PackedTexts packedKeys(keys), packedQueries(queries);
    std::vector<TextRefEntry> aloneSlots;
    const Outcome alone = textLookUpOpen(keys, queries, aloneSlots, packedKeys);
    const InPlaceReader leavingKeys{&packedKeys, std::this_thread::get_id()};
    const InPlaceReader leavingQueries{&packedQueries, std::this_thread::get_id()};
    const WholeReader wholeKeys{{&packedKeys, std::this_thread::get_id()}};
    const WholeReader wholeQueries{{&packedQueries, std::this_thread::get_id()}};
    for (unsigned threads : kThreadCounts) {
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE("threads " + std::to_string(threads) + (kind == 0 ? ", leaving" : ", whole"));
            CountedScratch memory;
            std::vector<TextRefEntry> slots;
            const Outcome threaded =
                kind == 0 ? runTextLookUpWith(leavingKeys, keys.items.size(), leavingQueries, queries.items.size(),
                                              threads, 0, memory, slots)
                          : runTextLookUpWith(wholeKeys, keys.items.size(), wholeQueries, queries.items.size(),
                                              threads, 0, memory, slots);
            EXPECT_TRUE(sameAnswers(threaded.answers, alone.answers));
            EXPECT_EQ(threaded.console, alone.console);
            EXPECT_TRUE(sameTextSlots(slots, aloneSlots));
            EXPECT_TRUE(memory.live.empty());
            EXPECT_FALSE(memory.offThread);
        }
    }
    EXPECT_FALSE(leavingKeys.deferredOffThread);
    EXPECT_FALSE(leavingQueries.deferredOffThread);
}

// ---- quiet calls -----------------------------------------------------------

// A quiet call's threaded passes count, format and take nothing for lines:
// with every key a repeat they take exactly the memory they take with none,
// while a call that prints takes a block for its lines on top.
template <class Run>
size_t peakBytesOf(Run&& run) {
    tablememory::releaseAll();
    tablememory::resetPeakBytes();
    run();
    EXPECT_EQ(tablememory::liveBlocks(), 0u);
    return tablememory::peakBytes();
}

TEST(QuietThreadedCalls, TakeNoMemoryForTheLinesTheyDoNotPrint) {
    constexpr size_t n = size_t{1} << 17;
    std::vector<uint64_t> distinct(n), repeats(n);
    for (size_t i = 0; i < n; ++i) distinct[i] = i + 1, repeats[i] = i % 64 + 1;
    std::vector<double> answers(n);
    auto num = [&](const std::vector<uint64_t>& keys, auto& console) {
        return peakBytesOf([&] {
            runNumLookup(keys.data(), n, keys.data(), n, WordFormat::Signed, kMiss, answers.data(), console,
                         nullptr, 4);
        });
    };
    QuietConsole quiet;
    ConsoleLines loud;
    EXPECT_EQ(num(repeats, quiet), num(distinct, quiet));
    EXPECT_GT(num(repeats, loud), num(repeats, quiet));

    // Texts of about 100 bytes; every query a miss, so that the query pass
    // has a line for each.
    Texts distinctTexts, repeatTexts, misses;
    for (size_t i = 0; i < n; ++i) {
        distinctTexts.items.push_back(std::string(96, 'k') + std::to_string(1000 + i % 9000) + std::to_string(i));
        repeatTexts.items.push_back(std::string(96, 'k') + std::to_string(1000 + i % 64));
        misses.items.push_back(std::string(96, 'q') + std::to_string(i));
    }
    const PackedTexts packedDistinct(distinctTexts), packedRepeats(repeatTexts), packedMisses(misses);
    auto text = [&](const PackedTexts& keys, auto entry, auto& console) {
        using Entry = decltype(entry);
        std::vector<Entry> entries(n);
        return peakBytesOf([&] {
            runTextLookup(entries.data(), n, keys, n, packedMisses, kMiss, answers.data(), console, nullptr, 4);
        });
    };
    EXPECT_EQ(text(packedRepeats, openengine::TextRefEntry{}, quiet),
              text(packedDistinct, openengine::TextRefEntry{}, quiet));
    EXPECT_EQ(text(packedRepeats, openengine::TextEntry{}, quiet), text(packedDistinct, openengine::TextEntry{}, quiet));
    EXPECT_GT(text(packedRepeats, openengine::TextRefEntry{}, loud), text(packedRepeats, openengine::TextRefEntry{}, quiet));
}

// Over a reader that threads may call (the .oct's kind), a quiet threaded
// call takes the hash array of one thread and, beside it, only the marks of
// first occurrences (3 bits a key) and a few bytes a chunk: no block of
// views, records or partitions.
TEST(QuietThreadedCalls, OverInPlaceReadersTakeTheMemoryOfOneThread) {
    constexpr size_t n = size_t{1} << 17;
    Texts distinctTexts, repeatTexts, misses;
    for (size_t i = 0; i < n; ++i) {
        distinctTexts.items.push_back(std::string(96, 'k') + std::to_string(i));
        repeatTexts.items.push_back(std::string(96, 'k') + std::to_string(1000 + i % 64));
        misses.items.push_back(std::string(96, 'q') + std::to_string(i));
    }
    const PackedTexts packedDistinct(distinctTexts), packedRepeats(repeatTexts), packedMisses(misses);
    struct WholeReader : InPlaceReader {
        TextView readInPlace(size_t i) const { return (*texts)(i); }
    };
    const WholeReader queries{{&packedMisses, std::this_thread::get_id()}};
    std::vector<double> answers(n);
    QuietConsole quiet;
    for (const PackedTexts* packed : {&packedDistinct, &packedRepeats}) {
        const WholeReader keys{{packed, std::this_thread::get_id()}};
        std::vector<TextRefEntry> entries(n);
        auto peak = [&](unsigned threads) {
            return peakBytesOf([&] {
                runTextLookup(entries.data(), n, keys, n, queries, kMiss, answers.data(), quiet, nullptr, threads);
            });
        };
        const size_t alone = peak(1);
        EXPECT_GT(alone, n * sizeof(uint32_t));
        EXPECT_LE(peak(4), alone + n / 4 + 4096);
    }
}

// Workers the system leaves unscheduled, as the hold hook makes them: each
// holds the first block it claims in a region for a while, so that its
// block ends last, or it comes to a phase that the others have finished.
// The call still completes, and its answers, entries, columns and lines are
// those of one thread, whichever thread did which block.
TEST(HeldBackWorkers, LeaveTheAnswersAndLinesOfOneThread) {
    struct Hold {
        unsigned workers;
        unsigned microseconds;
    };
    const Hold holds[] = {{1, 3000}, {2, 800}, {kMostThreads, 300}};
    std::mt19937_64 random(23);
    const std::vector<uint64_t> keys = randomWords(random, 60000, 9000);
    const std::vector<uint64_t> queries = randomWords(random, 60000, 9000);
    const NumOutcome numAlone = lookUpAlone(keys, queries, WordFormat::Signed);
    const size_t groups = modelGroupCount(keys);
    const Grouped groupedAlone = groupAlone(keys, groups);
    const Texts textKeys = randomTexts(random, 30000);
    const Texts textQueries = randomTexts(random, 3 * kTextChunk + 5);
    const PackedTexts packedKeys(textKeys);
    std::vector<openengine::TextRefEntry> aloneSlots;
    const Outcome textAlone = textLookUpOpen(textKeys, textQueries, aloneSlots, packedKeys);
    for (const Hold& hold : holds) {
        SCOPED_TRACE("held workers " + std::to_string(hold.workers) + ", " + std::to_string(hold.microseconds) +
                     " us");
        teamHoldWorkers(hold.workers, hold.microseconds);
        CountedScratch memory;
        const NumOutcome num = lookUpThreaded(keys, queries, WordFormat::Signed, 6, memory);
        const Grouped grouped = groupThreaded(keys, groups, 6, memory);
        std::vector<openengine::TextRefEntry> slots;
        const Outcome text = textLookUpThreadedKeys(textKeys, textQueries, 6, memory, slots, packedKeys);
        teamHoldWorkers(0, 0);
        EXPECT_TRUE(sameAnswers(num.answers, numAlone.answers));
        EXPECT_TRUE(sameAnswers(num.positions, numAlone.positions));
        EXPECT_EQ(num.console, numAlone.console);
        EXPECT_EQ(num.ordinals, numAlone.ordinals);
        ASSERT_EQ(grouped.pass, GroupingPass::Done);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(grouped.columns.column(k), groupedAlone.columns.column(k)) << kGroupColumnNames[k];
        EXPECT_TRUE(sameAnswers(text.answers, textAlone.answers));
        EXPECT_EQ(text.console, textAlone.console);
        EXPECT_TRUE(sameTextSlots(slots, aloneSlots));
        EXPECT_TRUE(memory.live.empty());
        EXPECT_FALSE(memory.offThread);
    }
}

// ---- the team ----------------------------------------------------------

// Many phases, each claiming from the one counter the phase before set back:
// every item of every phase runs exactly once, and each phase sees all of
// the one before.
TEST(Team, EveryItemOfEveryPhaseRunsOnceInPhaseOrder) {
    for (unsigned threads : {1u, 2u, 5u, 16u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        constexpr size_t kItems = 1000;
        constexpr int kPhases = 25;
        std::vector<int> done(kItems, 0);
        bool ordered = true;
        int aloneRuns = 0;
        std::thread::id aloneThread;
        auto work = [&](Team& team) {
            for (int phase = 0; phase < kPhases; ++phase) {
                team.forEach(kItems, [&](size_t k) {
                    if (done[k] != phase) ordered = false;  // a write each, by one worker
                    done[k] = phase + 1;
                });
                team.alone([&] {
                    ++aloneRuns;
                    aloneThread = std::this_thread::get_id();
                });
            }
        };
        const unsigned ran = teamRun(threads, work);
        EXPECT_EQ(ran, threads);
        EXPECT_TRUE(ordered);
        for (size_t k = 0; k < kItems; ++k) ASSERT_EQ(done[k], kPhases);
        EXPECT_EQ(aloneRuns, kPhases);
        EXPECT_EQ(aloneThread, std::this_thread::get_id());  // the caller's
    }
}

// Regions of two callers at once (two host threads, or a region inside
// another): one takes the pool, the other runs on its caller alone, and each
// does every item of every phase exactly once.
TEST(Team, RegionsOfTwoCallersAtOnceEachRunWhole) {
    constexpr size_t kItems = 300;
    constexpr int kRegions = 200;
    auto caller = [](std::vector<int>* done, unsigned* most) {
        for (int region = 0; region < kRegions; ++region) {
            auto work = [&](Team& team) {
                team.forEach(kItems, [&](size_t k) { ++(*done)[k]; });
                team.alone([] {});
                team.forEach(kItems, [&](size_t k) { ++(*done)[k]; });
            };
            const unsigned ran = teamRun(6, work);
            if (ran > *most) *most = ran;
        }
    };
    std::vector<int> first(kItems, 0), second(kItems, 0);
    unsigned firstMost = 0, secondMost = 0;
    std::thread other(caller, &second, &secondMost);
    caller(&first, &firstMost);
    other.join();
    for (size_t k = 0; k < kItems; ++k) {
        ASSERT_EQ(first[k], 2 * kRegions) << "item " << k;
        ASSERT_EQ(second[k], 2 * kRegions) << "item " << k;
    }
    EXPECT_EQ(std::max(firstMost, secondMost), 6u);
}

// A held worker's block is still done once, and before its phase ends: the
// phase after it sees its write, in every region, with one worker held or
// all of them (the caller then does every block the held ones did not
// claim).
TEST(Team, HeldBackWorkersDoTheirBlockOnceBeforeThePhaseEnds) {
    for (unsigned held : {1u, 5u}) {
        SCOPED_TRACE("held workers " + std::to_string(held));
        teamHoldWorkers(held, 400);
        constexpr size_t kItems = 64;
        bool ordered = true;
        std::vector<int> done(kItems, 0);
        for (int region = 0; region < 20; ++region) {
            auto work = [&](Team& team) {
                team.forEach(kItems, [&](size_t k) { done[k] += 1; });
                team.forEach(kItems, [&](size_t k) {
                    if (done[k] != 2 * region + 1) ordered = false;  // a write each, by one thread
                    done[k] += 1;
                });
            };
            EXPECT_EQ(teamRun(6, work), 6u);
        }
        teamHoldWorkers(0, 0);
        EXPECT_TRUE(ordered);
        for (size_t k = 0; k < kItems; ++k) ASSERT_EQ(done[k], 40) << k;
    }
}

TEST(Team, RunsWithTheThreadsThatStarted) {
    teamFailThreadStart(3);
    size_t sum = 0;
    std::vector<size_t> items(500, 0);
    auto work = [&](Team& team) {
        team.forEach(items.size(), [&](size_t k) { items[k] = k; });
        team.alone([&] {
            for (size_t k : items) sum += k;
        });
    };
    const unsigned ran = teamRun(8, work);
    teamFailThreadStart(0);
    EXPECT_EQ(ran, 3u);  // the caller and the two threads started before the failure
    EXPECT_EQ(sum, 499u * 500u / 2);
}

// What GNU's nproc prints in this environment (the count Octave's nproc
// gives), or -1 where there is no nproc to ask.
long long nprocSays() {
    FILE* out = popen("nproc 2>/dev/null", "r");
    if (!out) return -1;
    unsigned long long count = 0;
    const int read = std::fscanf(out, "%llu", &count);
    return pclose(out) == 0 && read == 1 ? static_cast<long long>(count > 1000000 ? 1000000 : count) : -1;
}

// OMP_NUM_THREADS (and OMP_THREAD_LIMIT) read as nproc reads them, then no
// more threads than the processors this process may use: a table of
// settings, each against what nproc says with it.
TEST(HostThreadCount, ReadsTheSettingAsNprocDoesOnTheProcessorsThere) {
    const char* names[] = {"OMP_NUM_THREADS", "OMP_THREAD_LIMIT"};
    std::string saved[2];
    bool had[2];
    for (int k = 0; k < 2; ++k) {
        const char* was = std::getenv(names[k]);
        had[k] = was != nullptr;
        if (was) saved[k] = was;
        unsetenv(names[k]);
    }
    const unsigned machine = hostThreadCount();
    EXPECT_GE(machine, 1u);
    EXPECT_LE(machine, kMostThreads);
    if (nprocSays() < 0) GTEST_SKIP() << "no nproc to compare with";
    EXPECT_EQ(nprocSays() >= machine, true);

    struct Setting {
        const char* threads;  // OMP_NUM_THREADS, or null for unset
        const char* limit;    // OMP_THREAD_LIMIT, or null for unset
    };
    const Setting settings[] = {
        {"1", nullptr},      {"3", nullptr},      {"2", nullptr},        {" 4 ", nullptr},
        {"\t2\n", nullptr},  {"5,2", nullptr},    {"3, 1", nullptr},     {"3 ,1", nullptr},
        {"1e3", nullptr},    {"4abc", nullptr},   {"0", nullptr},        {"-3", nullptr},
        {"+2", nullptr},     {"", nullptr},       {" ", nullptr},        {"none", nullptr},
        {"0x10", nullptr},   {"100000", nullptr}, {"99999999999999999999999", nullptr},
        {"6", "2"},          {nullptr, "1"},      {"2", "x"},            {"1", "8"},
    };
    for (const Setting& setting : settings) {
        const char* values[] = {setting.threads, setting.limit};
        for (int k = 0; k < 2; ++k) {
            if (values[k]) setenv(names[k], values[k], 1);
            else unsetenv(names[k]);
        }
        const long long nproc = nprocSays();
        ASSERT_GE(nproc, 1) << (setting.threads ? setting.threads : "(unset)");
        const unsigned expected = nproc < machine ? static_cast<unsigned>(nproc) : machine;
        EXPECT_EQ(hostThreadCount(), expected)
            << "OMP_NUM_THREADS '" << (setting.threads ? setting.threads : "(unset)") << "', OMP_THREAD_LIMIT '"
            << (setting.limit ? setting.limit : "(unset)") << "'";
    }
    for (int k = 0; k < 2; ++k) {
        if (had[k]) setenv(names[k], saved[k].c_str(), 1);
        else unsetenv(names[k]);
    }
}

// The processors other work leaves free bound a call's threads, never to
// none nor past what it asked for; OMP_DYNAMIC "false" (as OpenMP reads it)
// takes the count as it is, and any other setting leaves the bound on.
TEST(ThreadsFree, BoundedByTheAskedCountAndOffWhenDynamicIsFalse) {
    const char* was = std::getenv("OMP_DYNAMIC");
    const std::string saved = was ? was : "";
    struct Setting {
        const char* dynamic;  // OMP_DYNAMIC, or null for unset
        bool off;
    };
    const Setting settings[] = {
        {"false", true}, {"FALSE", true}, {" False\n", true}, {"true", false},   {nullptr, false},
        {"", false},     {"falsey", false}, {"fals", false},   {"no false", false},
    };
    for (const Setting& setting : settings) {
        SCOPED_TRACE(std::string("OMP_DYNAMIC '") + (setting.dynamic ? setting.dynamic : "(unset)") + "'");
        if (setting.dynamic) setenv("OMP_DYNAMIC", setting.dynamic, 1);
        else unsetenv("OMP_DYNAMIC");
        EXPECT_EQ(threadsFree(1), 1u);
        for (unsigned threads : {2u, 5u, kMostThreads}) {
            const unsigned free = threadsFree(threads);
            EXPECT_GE(free, 1u);
            EXPECT_LE(free, threads);
            if (setting.off) {
                EXPECT_EQ(free, threads);
            }
        }
    }
    if (was) setenv("OMP_DYNAMIC", saved.c_str(), 1);
    else unsetenv("OMP_DYNAMIC");
}

// The others' running threads spread over every processor: a process on all
// of them has the processors they leave, one pinned to a few has the few
// less their share (rounded up against it), and none is left with fewer
// than one.
TEST(ThreadsFree, APinnedProcessCountsItsShareOfTheLoad) {
    struct Case {
        unsigned others, online, allowed, free;
    };
    const Case cases[] = {
        {0, 15, 15, 15}, {13, 15, 15, 2},  {20, 15, 15, 1}, {0, 15, 5, 5},  {13, 15, 5, 1},
        {6, 15, 5, 3},   {3, 15, 5, 4},    {2, 15, 5, 4},   {10, 16, 0, 6}, {10, 16, 32, 6},
        {5, 0, 4, 1},    {0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.others << " others, " << c.online << " online, " << c.allowed
                                        << " allowed");
        EXPECT_EQ(processorsFree(c.others, c.online, c.allowed), c.free);
    }
}

TEST(Threshold, ThreadsOnlyForLargeInputsAndManyThreads) {
    const size_t least = parts::kThreadedWords;
    EXPECT_FALSE(parts::takesThreads(least, 1, least));
    EXPECT_FALSE(parts::takesThreads(least - 1, 8, least));
    EXPECT_TRUE(parts::takesThreads(least, 2, least));
    EXPECT_FALSE(parts::takesThreads(0, 8, 0));
    EXPECT_FALSE(parts::takesThreads(size_t{1} << 31, 8, least));
}

}  // namespace
