// The grouping of qgroupNum without the host: N 8-byte words are divided into
// groups of equal words, numbered in order of first appearance, by two linear
// passes over the words and a prefix sum of the group sizes between them.
// Nothing is sorted and nothing is allocated per word: every entry comes from
// the caller's entry array, and the key table takes only its own storage.
//
// The caller owns the words, the entry array (capacity zeroed NumEntry entries),
// the work arrays and the five zero-filled output blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/compiler.h"
#include "table/keytable.h"
#include "platform/threads.h"
#include "table/partitions.h"

// The five output blocks, each zero-filled by its owner before pass 1.
// Positions are 1-based; rows past the number of groups stay 0.
struct GroupingOutputs {
    uint64_t* distinctValues;    // capacity rows: group k's word in row k - 1
    uint64_t* firstPositions;    // capacity rows: where group k first appears
    uint64_t* groupNumbers;      // N rows: the group of every word
    uint64_t* groupCounts;       // capacity rows: the size of group k; pass 2's cursor
    uint64_t* groupedPositions;  // N rows: every position, group after group
};

// A capacity read from the caller's double: the count, or false when the
// double does not stand for one (see groupingCapacityFrom).
struct GroupingCapacity {
    bool valid;
    uint64_t count;
};

// Converts the caller's capacity x to a count. Every x with -1 < x < 2^64
// becomes its integer part, truncated toward zero: 3.9 gives 3 and 0.5 gives 0.
// From 2^63 on, x is reduced by 2^63 before the conversion and 2^63 added
// back, so the whole unsigned range is reached without an out-of-range cast.
// NaN, x <= -1 and x >= 2^64 (infinities included) stand for no count.
inline GroupingCapacity groupingCapacityFrom(double x) {
    const double twoTo63 = 9223372036854775808.0;
    const double twoTo64 = 18446744073709551616.0;
    if (!(x > -1.0 && x < twoTo64)) return GroupingCapacity{false, 0};
    if (x >= twoTo63)
        return GroupingCapacity{true, static_cast<uint64_t>(x - twoTo63) + (uint64_t{1} << 63)};
    // For -1 < x < 0 the integer part is 0, which the cast gives.
    return GroupingCapacity{true, static_cast<uint64_t>(x)};
}

// True when every block a grouping of this capacity takes can be sized in
// size_t: capacity entries, capacity words, and capacity + 1 offsets. A host
// may not check the product of count and size itself, so the caller checks
// here before the first allocation.
inline bool groupingCapacityFits(uint64_t capacity) {
    const uint64_t most = std::numeric_limits<size_t>::max();
    return capacity <= most / sizeof(NumEntry) && capacity <= most / sizeof(uint64_t) &&
           capacity < most;
}

// The most keys the grouping of n words within capacity groups can enter in
// its key table: no more groups than words, nor than capacity. The table is
// set up for this many, and the gateway checks it against keyTableMaxKeys.
inline uint64_t groupingMostKeys(size_t n, uint64_t capacity) {
    return n < capacity ? static_cast<uint64_t>(n) : capacity;
}

// How pass 1 ended: every word grouped, or a word that would need group
// capacity + 1, found before anything was written for it.
// Stopped: the call was stopped (callStopped) before its passes were done; the
// outputs are unfinished, and the caller returns none of them.
enum class GroupingPass { Done, CapacityTooSmall, Stopped };

// Pass 1: the group numbers, first appearances and group sizes. A word met
// for the first time opens the next group: its key takes the next entry of
// the table's entry array, and its word and position go into distinctValues
// and firstPositions. Every word's group goes into groupNumbers, and once
// all are grouped, counts[k - 1] counts the words of group k: counted from
// groupNumbers afterwards rather than as the table answers, so that the
// table's misses and the counters' do not wait on each other.
// table.accepted is the number of groups so far. With capacity groups open,
// a new word stops the pass with CapacityTooSmall before any entry, counter or
// row at index capacity is touched. counts has capacity zeroed counters. The
// table is a KeyTable<NumEntry>, set up for min(n, capacity) keys.
template <class Table>
GroupingPass groupingCountGroups(Table& table, const void* words, size_t n,
                                 uint64_t capacity, uint64_t* counts,
                                 const GroupingOutputs& out) {
    // Words are accepted while the table has room; from the word that finds
    // it full on, a second sweep only finds, so that neither sweep's visit
    // asks at every word which of the two it does.
    size_t full = n;
    keyTableSweep(
        table, n, [words](size_t p) { return wordAt(words, p); },
        [&](size_t p, uint64_t word, const auto& probe) {
            if (table.accepted == capacity) {
                full = p;
                return false;
            }
            if (const auto* held = keyTableAccept(table, probe)) {
                out.groupNumbers[p] = held->index + 1;
                return true;
            }
            const size_t group = table.accepted - 1;
            out.distinctValues[group] = word;
            out.firstPositions[group] = p + 1;
            out.groupNumbers[p] = group + 1;
            return true;
        });
    if (callStopped()) return GroupingPass::Stopped;
    // A full table may only find: a new word would need entry capacity.
    const bool done = keyTableSweep(
        table, n - full, [words, full](size_t k) { return wordAt(words, full + k); },
        [&](size_t k, uint64_t, const auto& probe) {
            const auto* held = keyTableFind(table, probe);
            if (held) out.groupNumbers[full + k] = held->index + 1;
            return held != nullptr;
        });
    if (callStopped()) return GroupingPass::Stopped;
    if (!done) return GroupingPass::CapacityTooSmall;
    for (size_t p = 0; p < n; ++p) ++counts[out.groupNumbers[p] - 1];
    return GroupingPass::Done;
}

// How many distinct values the words hold, when pass 1 stopped at a full
// table: told exactly up to the table's groups plus `room` more, and past
// that as "more than" (exact false, count the groups plus room).
struct GroupingDistinct {
    uint64_t count;
    bool exact;
};

// The most distinct values past a full table that groupingCountDistinct
// tells one by one: its side table's entries and hash array stay below a
// few MB whatever the words.
constexpr size_t kMostDistinctPastCapacity = size_t{1} << 16;

// Counts the distinct values of the n words when the full table (as pass 1
// left it, with its capacity groups) does not hold them all, for the error
// that says so: a second sweep enters every word the table does not hold in
// `side`, a table set up for `room` keys over its own entry array, and stops
// at the first new word past room. Nothing is written outside the side
// table and its entries. Both tables are the caller's to release.
template <class Table>
GroupingDistinct groupingCountDistinct(const Table& table, Table& side, size_t room, const void* words,
                                       size_t n) {
    const bool done = keyTableSweep(
        side, n, [words](size_t p) { return wordAt(words, p); },
        [&](size_t, uint64_t word, const auto& probe) {
            // The sweep's probe is the side table's: the full one probes anew.
            if (keyTableFind(table, word)) return true;
            if (side.accepted < room) {
                keyTableAccept(side, probe);
                return true;
            }
            return keyTableFind(side, probe) != nullptr;
        });
    return GroupingDistinct{static_cast<uint64_t>(table.accepted) + side.accepted, done};
}

// The prefix sum between the passes: offsets[0] = 0 and offsets[k] the number
// of words in groups 1 .. k, for k up to groups; offsets has groups + 1 words.
inline void groupingOffsets(const uint64_t* counts, size_t groups, uint64_t* offsets) {
    offsets[0] = 0;
    for (size_t k = 1; k <= groups; ++k) offsets[k] = offsets[k - 1] + counts[k - 1];
}

// How far ahead pass 2 prefetches the rows it will write.
constexpr size_t kPlaceAhead = 16;

// Pass 2: every position's place among the grouped positions, from the group
// numbers pass 1 wrote. offsets[k] starts as the number of words before group
// k + 1 and serves as that group's fill cursor; visiting positions in rising
// order lays each group's positions out ascending. Then groupCounts takes the
// group sizes from counts. The cursor and the row each position goes to lie
// anywhere in memory, so both are prefetched ahead of their turn.
inline void groupingPlace(const uint64_t* counts, size_t groups, size_t n, uint64_t* offsets,
                          const GroupingOutputs& out) {
    const uint64_t* numbers = out.groupNumbers;
    for (size_t i = 0; i < n; ++i) {
        if (i % kStopStride == 0 && callStopped()) return;
        if (i + 2 * kPlaceAhead < n) QINDEX_PREFETCH_WRITE(&offsets[numbers[i + 2 * kPlaceAhead] - 1]);
        if (i + kPlaceAhead < n)
            QINDEX_PREFETCH_WRITE(&out.groupedPositions[offsets[numbers[i + kPlaceAhead] - 1]]);
        out.groupedPositions[offsets[numbers[i] - 1]++] = i + 1;
    }
    if (groups != 0) memcpy(out.groupCounts, counts, groups * sizeof(uint64_t));
}

// The whole grouping: pass 1, the offsets, pass 2. takeOffsets() gives the
// offsets block of at least capacity + 1 words, taken only once pass 1 has
// grouped every word (it need not be zeroed). Returns CapacityTooSmall, with
// nothing placed, when the words hold more than capacity distinct values;
// the caller still releases the table.
template <class Table, class TakeOffsets>
GroupingPass groupingRun(Table& table, const void* words, size_t n, uint64_t capacity,
                         uint64_t* counts, const GroupingOutputs& out, TakeOffsets&& takeOffsets) {
    const GroupingPass counted = groupingCountGroups(table, words, n, capacity, counts, out);
    if (counted != GroupingPass::Done) return counted;
    uint64_t* offsets = takeOffsets();
    groupingOffsets(counts, table.accepted, offsets);
    groupingPlace(counts, table.accepted, n, offsets, out);
    return callStopped() ? GroupingPass::Stopped : GroupingPass::Done;
}

// ---- The threaded path, for large inputs (see table/partitions.h) --------

// The fewest values the gateway groups on threads, and then on the
// few-values path alone (groupingRunFew): below, the one-thread path was as
// fast in the benchmark (docs/BENCHMARKS.md, Threads).
constexpr size_t kGroupingThreadedValues = size_t{1} << 16;
// The fewest values grouped on the partitioned path: below, its count,
// scatter and eight phases cost more than its threads save at every mix of
// many distinct values, even with every processor free, and the values the
// few-values path cannot take are grouped on one thread.
constexpr size_t kGroupingPartitionedValues = size_t{1} << 18;

// The whole grouping on a team of `threads` threads, with the same five
// columns as groupingRun. The key table is the partitioned build of
// table/partitions.h over the words: each partition enters its records, then each chunk walks its
// positions in order and opens the groups of the values it meets first, from
// the number of groups its earlier chunks opened. Every group's records lie
// in one partition, in rising position, so each partition then numbers and
// places its own groups' positions, ascending, without meeting another
// partition's groups. counts has capacity zeroed counters and offsets
// capacity + 1 words (need not be zeroed).
// memory.take(bytes) and memory.give(block) as for numtable::indexKeysThreaded:
// taken only where no thread runs. Returns CapacityTooSmall, with nothing
// placed or written, when the words hold more than capacity distinct values;
// *grouped gets the number of distinct values the threads found.
template <class Memory>
GroupingPass groupingRunThreaded(const void* words, size_t n, uint64_t capacity,
                                 uint64_t* counts, uint64_t* offsets, const GroupingOutputs& out,
                                 unsigned threads, Memory& memory, size_t* grouped) {
    using namespace parts;
    const Layout layout = layoutFor(n, threads);
    const Blocks blocks = takeBlocks(layout, memory);
    const Build<WordRecords> build{layout, blocks, WordRecords{words}};

    size_t groups = 0;
    // Group sums are taken a chunk of groups at a time, in the chunk sums'
    // room: there are no more chunks of groups than chunks of positions.
    size_t* groupSums = blocks.chunkSums;
    const size_t groupChunk = layout.chunkWords;
    size_t groupChunks = 0;

    auto all = [&](Team& team) {
        // A repeat counts nothing: the grouping prints no lines.
        build.enterAll(team, [](size_t) { return size_t{0}; }, [&](size_t numbered) {
            groups = numbered;
            groupChunks = (groups + groupChunk - 1) / groupChunk;
        });
        if (groups > capacity) return;
        // Each chunk opens the groups it meets first; a record's word makes
        // way for its group number.
        team.forEach(layout.chunks, [&](size_t c) {
            size_t group = blocks.chunkOrdinals[c];
            build.walk(c, [&](size_t i, uint64_t word, size_t j, size_t p) {
                const size_t record = blocks.partitions[p].firstRecord + j;
                if (blocks.recordMark[record] != j) return;
                out.distinctValues[group] = word;
                out.firstPositions[group] = i + 1;
                blocks.recordValue[record] = ++group;
            });
        });
        // Every position's group, and the group sizes.
        team.forEach(layout.parts, [&](size_t p) {
            const Partition& part = blocks.partitions[p];
            for (size_t j = part.firstRecord, end = j + part.records; j < end; ++j) {
                const uint64_t group = blocks.recordValue[part.firstRecord + blocks.recordMark[j]];
                out.groupNumbers[blocks.recordPosition[j]] = group;
                ++counts[group - 1];
            }
        });
        // The offsets: each chunk of groups sums its sizes, the caller sums the
        // sums, each chunk writes its offsets from its sum and groupCounts.
        team.forEach(groupChunks, [&](size_t g) {
            const size_t end = (g + 1) * groupChunk < groups ? (g + 1) * groupChunk : groups;
            size_t sum = 0;
            for (size_t k = g * groupChunk; k < end; ++k) sum += counts[k];
            groupSums[g] = sum;
        });
        team.alone([&] {
            size_t sum = 0;
            for (size_t g = 0; g < groupChunks; ++g) {
                const size_t chunkSum = groupSums[g];
                groupSums[g] = sum;
                sum += chunkSum;
            }
            offsets[groups] = sum;
        });
        team.forEach(groupChunks, [&](size_t g) {
            const size_t end = (g + 1) * groupChunk < groups ? (g + 1) * groupChunk : groups;
            uint64_t offset = groupSums[g];
            for (size_t k = g * groupChunk; k < end; ++k) {
                offsets[k] = offset;
                offset += counts[k];
                out.groupCounts[k] = counts[k];
            }
        });
        // Each partition places its groups' positions, in rising order.
        team.forEach(layout.parts, [&](size_t p) {
            const Partition& part = blocks.partitions[p];
            for (size_t j = part.firstRecord, end = j + part.records; j < end; ++j) {
                const uint64_t group = blocks.recordValue[part.firstRecord + blocks.recordMark[j]];
                out.groupedPositions[offsets[group - 1]++] = blocks.recordPosition[j] + 1;
            }
        });
    };
    teamRun(threads, all);
    giveBlocks(blocks, memory, false);
    *grouped = groups;
    if (callStopped()) return GroupingPass::Stopped;
    return groups > capacity ? GroupingPass::CapacityTooSmall : GroupingPass::Done;
}

// ---- The threaded path for few distinct values ---------------------------

// The most distinct values a chunk of the few-values path holds in its own
// table; a chunk that meets more hands the call to the partitioned path.
constexpr size_t kFewGroups = 512;
// The words whose distinct values the caller counts, on its own thread,
// before it picks the few-values path: at most kFewSampleGroups of them
// there (a quarter of what a chunk holds, so that a chunk of the same mix
// stays below kFewGroups).
constexpr size_t kFewSampleWords = 2048;
constexpr size_t kFewSampleGroups = kFewGroups / 4;

// A chunk's own table of the few-values path, in one block the caller took:
// its entries (local group k in entry k), its hash array, and per local
// group its first position, its global group and its count, which the
// caller turns into the group's first place in groupedPositions.
struct FewChunk {
    NumEntry* entries;
    uint32_t* slots;
    uint32_t* first;
    uint32_t* global;
    uint64_t* count;
};

inline size_t fewChunkBytes() {
    return kFewGroups * (sizeof(NumEntry) + 2 * sizeof(uint32_t) + sizeof(uint64_t)) +
           slotCountFor(kFewGroups) * sizeof(uint32_t);
}

inline FewChunk fewChunkAt(void* block, size_t c) {
    auto* at = static_cast<unsigned char*>(block) + c * fewChunkBytes();
    FewChunk chunk{};
    chunk.entries = reinterpret_cast<NumEntry*>(at);
    chunk.count = reinterpret_cast<uint64_t*>(chunk.entries + kFewGroups);
    chunk.slots = reinterpret_cast<uint32_t*>(chunk.count + kFewGroups);
    chunk.first = chunk.slots + slotCountFor(kFewGroups);
    chunk.global = chunk.first + kFewGroups;
    return chunk;
}

// A key table of at most kFewGroups keys over a chunk's entries and hash
// array, cleared.
inline KeyTable<NumEntry> fewTable(NumEntry* entries, uint32_t* slots) {
    const size_t count = slotCountFor(kFewGroups);
    QINDEX_ZERO(slots, count * sizeof(uint32_t));
    return KeyTable<NumEntry>{{entries}, hashArrayOver(slots, count, kFewGroups), 0};
}

// Whether the first words hold so few distinct values that the few-values
// path suits them, counted in the caller's table over chunk 0's storage.
inline bool fewValues(const void* words, size_t n, void* block) {
    const FewChunk chunk = fewChunkAt(block, 0);
    KeyTable<NumEntry> table = fewTable(chunk.entries, chunk.slots);
    const size_t sample = n < kFewSampleWords ? n : kFewSampleWords;
    keyTableSweep(table, sample, [words](size_t p) { return wordAt(words, p); },
                  [&](size_t, uint64_t, const auto& probe) {
                      if (table.accepted == kFewSampleGroups) return false;
                      keyTableAccept(table, probe);
                      return true;
                  });
    return table.accepted < kFewSampleGroups;
}

// How the few-values path ended: Done, CapacityTooSmall and Stopped as for
// GroupingPass, or Many: a chunk met more than kFewGroups values, or all of
// them more than kFewGroups, and nothing of the outputs but groupNumbers is
// written (the partitioned path writes it all again).
enum class FewPass { Done, CapacityTooSmall, Stopped, Many };

// The whole grouping of few distinct values on a team of `threads` threads,
// with the same five columns as groupingRun, in two phases: each chunk
// numbers its words' groups in its own small table by first appearance
// (their local numbers in groupNumbers for now); the caller, in chunk order,
// finds each chunk's groups in one table of all groups, which so numbers
// them by first appearance, then sums the sizes into offsets and gives each
// chunk's group its first place, after the earlier chunks' places of that
// group; each chunk then writes its words' group numbers and places its
// positions. It takes no memory the size of the input: where few values
// repeat, the partitioned build's records, partitions and phases cost more
// than they save. counts and offsets as for groupingRunThreaded.
template <class Memory>
FewPass groupingRunFew(const void* words, size_t n, uint64_t capacity, uint64_t* counts, uint64_t* offsets,
                       const GroupingOutputs& out, unsigned threads, Memory& memory, size_t* grouped) {
    size_t chunks = size_t{2} * threads;
    const size_t leastWords = kFewSampleWords;
    if (chunks > (n + leastWords - 1) / leastWords) chunks = (n + leastWords - 1) / leastWords;
    if (chunks == 0) chunks = 1;
    const size_t chunkWords = (n + chunks - 1) / chunks;
    // The chunks' tables, the table of all groups, and each chunk's count of
    // groups (kFewGroups + 1 for a chunk that met more).
    void* block = memory.take((chunks + 1) * fewChunkBytes() + chunks * sizeof(size_t));
    size_t* chunkGroups = reinterpret_cast<size_t*>(static_cast<unsigned char*>(block) + (chunks + 1) * fewChunkBytes());
    if (!fewValues(words, n, block)) {
        memory.give(block);
        return FewPass::Many;
    }
    const FewChunk all = fewChunkAt(block, chunks);
    const size_t most = capacity < kFewGroups ? static_cast<size_t>(capacity) : kFewGroups;
    FewPass pass = FewPass::Done;
    size_t groups = 0;

    auto run = [&](Team& team) {
        team.forEach(chunks, [&](size_t c) {
            const FewChunk chunk = fewChunkAt(block, c);
            KeyTable<NumEntry> table = fewTable(chunk.entries, chunk.slots);
            const size_t from = c * chunkWords;
            const size_t to = from + chunkWords < n ? from + chunkWords : n;
            const bool held = keyTableSweep(
                table, to - from, [words, from](size_t k) { return wordAt(words, from + k); },
                [&](size_t k, uint64_t, const auto& probe) {
                    if (const auto* entry = keyTableFind(table, probe)) {
                        ++chunk.count[entry->index];
                        out.groupNumbers[from + k] = entry->index + 1;
                        return true;
                    }
                    if (table.accepted == kFewGroups) return false;
                    const size_t local = table.accepted;
                    keyTableAccept(table, probe);
                    chunk.first[local] = static_cast<uint32_t>(from + k);
                    chunk.count[local] = 1;
                    out.groupNumbers[from + k] = local + 1;
                    return true;
                });
            chunkGroups[c] = held ? table.accepted : kFewGroups + 1;
        });
        team.alone([&] {
            KeyTable<NumEntry> table = fewTable(all.entries, all.slots);
            // The global group of every chunk's groups, before anything is
            // written: more than capacity groups write nothing.
            for (size_t c = 0; c < chunks && pass == FewPass::Done; ++c) {
                const FewChunk chunk = fewChunkAt(block, c);
                const size_t local = chunkGroups[c];
                if (local > kFewGroups) {
                    pass = FewPass::Many;
                    break;
                }
                for (size_t g = 0; g < local; ++g) {
                    const uint64_t word = chunk.entries[g].key;
                    if (const auto* entry = keyTableFind(table, word)) {
                        chunk.global[g] = static_cast<uint32_t>(entry->index);
                        continue;
                    }
                    if (table.accepted == most) {
                        pass = most == capacity ? FewPass::CapacityTooSmall : FewPass::Many;
                        break;
                    }
                    chunk.global[g] = static_cast<uint32_t>(table.accepted);
                    out.distinctValues[table.accepted] = word;
                    out.firstPositions[table.accepted] = uint64_t{chunk.first[g]} + 1;
                    keyTableAccept(table, word);
                }
            }
            if (pass != FewPass::Done) return;
            groups = table.accepted;
            for (size_t c = 0; c < chunks; ++c) {
                const FewChunk chunk = fewChunkAt(block, c);
                const size_t local = chunkGroups[c];
                for (size_t g = 0; g < local; ++g) counts[chunk.global[g]] += chunk.count[g];
            }
            groupingOffsets(counts, groups, offsets);
            if (groups != 0) memcpy(out.groupCounts, counts, groups * sizeof(uint64_t));
            // Each chunk's group starts where the earlier chunks' places of
            // it end: its count becomes its cursor.
            for (size_t c = 0; c < chunks; ++c) {
                const FewChunk chunk = fewChunkAt(block, c);
                const size_t local = chunkGroups[c];
                for (size_t g = 0; g < local; ++g) {
                    const uint64_t size = chunk.count[g];
                    chunk.count[g] = offsets[chunk.global[g]];
                    offsets[chunk.global[g]] += size;
                }
            }
        });
        if (pass != FewPass::Done) return;
        team.forEach(chunks, [&](size_t c) {
            const FewChunk chunk = fewChunkAt(block, c);
            const size_t from = c * chunkWords;
            const size_t to = from + chunkWords < n ? from + chunkWords : n;
            for (size_t i = from; i < to; ++i) {
                const size_t local = static_cast<size_t>(out.groupNumbers[i] - 1);
                out.groupNumbers[i] = uint64_t{chunk.global[local]} + 1;
                out.groupedPositions[chunk.count[local]++] = i + 1;
            }
        });
    };
    teamRun(threads, run);
    memory.give(block);
    if (callStopped()) return FewPass::Stopped;
    *grouped = groups;
    return pass;
}

// ---- The call -------------------------------------------------------------

// One call over plain memory: the n words, the capacity, and the threads
// the call may take (1 for none); the threaded paths from leastThreaded
// words on, the partitioned one from leastPartitioned
// (kGroupingThreadedValues and kGroupingPartitionedValues but in the tests,
// which take every path at every size).
struct GroupingCall {
    const void* words;
    size_t n;
    uint64_t capacity;
    unsigned threads;
    size_t leastThreaded = kGroupingThreadedValues;
    size_t leastPartitioned = kGroupingPartitionedValues;
};

// How a call ended: with every word grouped, in `groups` groups, or with
// more distinct values than capacity, as many as `distinct` tells, or
// stopped, with nothing of it to return.
struct GroupingResult {
    GroupingPass pass;
    size_t groups;
    GroupingDistinct distinct;
};

// The threads a call of n words takes of the host's, asked for with
// hostThreads() only when it is large enough to take any.
template <class HostThreads>
unsigned groupingThreads(size_t n, HostThreads&& hostThreads) {
    return n >= kGroupingThreadedValues ? hostThreads() : 1;
}

// The call, which the gateway runs once it has checked its arguments and
// made counts (capacity zeroed counters) and the five output blocks, and
// which the tests, fuzz targets and benchmarks run too: the threaded path
// for many words (the few-values path where they hold few distinct values,
// else, for enough words, the partitioned one), its offsets from
// memory.take; else, or where the threads found more values than capacity,
// the one-thread path, its entries, its
// offsets and, past capacity, the side table's entries from storage.zeroed.
// The caller has checked that min(n, capacity) is at most keyTableMaxKeys.
template <class Memory, class Storage>
GroupingResult groupingRunCall(const GroupingCall& call, uint64_t* counts, const GroupingOutputs& out,
                               Memory& memory, Storage& storage) {
    const size_t groups = static_cast<size_t>(call.capacity);
    GroupingPass pass = GroupingPass::Done;
    if (parts::takesThreads(call.n, call.threads, call.leastThreaded)) {
        auto* offsets = static_cast<uint64_t*>(memory.take((groups + 1) * sizeof(uint64_t)));
        size_t grouped = 0;
        bool alone = false;
        switch (groupingRunFew(call.words, call.n, call.capacity, counts, offsets, out, call.threads, memory,
                               &grouped)) {
        case FewPass::Done: pass = GroupingPass::Done; break;
        case FewPass::CapacityTooSmall: pass = GroupingPass::CapacityTooSmall; break;
        case FewPass::Stopped: pass = GroupingPass::Stopped; break;
        case FewPass::Many:
            // Too few words for the partitioned path: one thread groups
            // them, from the start.
            if (call.n < call.leastPartitioned) {
                alone = true;
                break;
            }
            pass = groupingRunThreaded(call.words, call.n, call.capacity, counts, offsets, out, call.threads,
                                       memory, &grouped);
            break;
        }
        memory.give(offsets);
        if (pass == GroupingPass::Stopped) return GroupingResult{pass, 0, GroupingDistinct{0, false}};
        if (pass == GroupingPass::Done && !alone)
            return GroupingResult{pass, grouped, GroupingDistinct{grouped, true}};
    }
    NumEntry* entries = storage.template zeroed<NumEntry>(groups);
    KeyTable<NumEntry> table = keyTableSetUp(entries, static_cast<size_t>(groupingMostKeys(call.n, call.capacity)));
    // Where the threads found more values than capacity, pass 1 runs again
    // on one thread, for the table the count of distinct values starts from.
    pass = pass == GroupingPass::CapacityTooSmall
               ? groupingCountGroups(table, call.words, call.n, call.capacity, counts, out)
               : groupingRun(table, call.words, call.n, call.capacity, counts, out,
                             [&] { return storage.template zeroed<uint64_t>(groups + 1); });
    GroupingResult result{pass, table.accepted, GroupingDistinct{table.accepted, true}};
    if (pass == GroupingPass::CapacityTooSmall) {
        // The words past capacity are counted for the message alone, in a
        // side table of bounded size.
        const size_t room = call.n < kMostDistinctPastCapacity ? call.n : kMostDistinctPastCapacity;
        KeyTable<NumEntry> side = keyTableSetUp(storage.template zeroed<NumEntry>(room), room);
        result.distinct = groupingCountDistinct(table, side, room, call.words, call.n);
        keyTableRelease(side);
        if (callStopped()) result.pass = GroupingPass::Stopped;
    }
    keyTableRelease(table);
    return result;
}
