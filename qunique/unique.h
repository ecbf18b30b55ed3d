// The distinct values of qunique without the host: n elements are divided
// into groups of equal keys through the one table layer (a hash array whose
// slots refer to groups, probed by table/probe.h's sequence), numbered by
// first appearance; each element's group goes into ic and each group's first
// position into ia. For the sorted order the distinct keys are then sorted
// (radixsort.h for words and rows, byte order for texts) and ic is renumbered
// to it. Nothing is allocated per element: the caller's memory gives a few
// blocks, its storage the two double columns.
//
//   group       the elements of one key, or a single element without a key
//               (a NaN, or a row holding one): each of those is a group of
//               its own, as NaN equals nothing
//   group key   group g's key (g from 0): its word, the text of its first
//               element, or (rows) the row at its first position
//   slot        a hash array word whose reference is a group number, g + 1
//
// The elements come through the value layer's views of the input:
//   words  keyAt(i, key): element i's key word, whose unsigned order is the
//          values' order, false for none (NaN)
//   rows   rows, cols, rowHash(r, hash) (false for a row holding an
//          element without key), sameRow(r, rows, r2), and keys.keyAt for
//          the element of row r in column j, at r + j * rows
//   texts  texts(i): element i's text, data null for an element that is none
//
// Stable order is first appearance, NaNs where they stand. Sorted order is
// the keys' ascending order (texts by their bytes, which for UTF-8 is the
// order of their code points), then every keyless group in order of
// appearance; rows are in the order of their words, the first column first,
// an element without a key above every word (as sortrows places NaN), rows
// that tie in that order by appearance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/compiler.h"
#include "platform/threads.h"
#include "table/hash.h"
#include "table/keys.h"
#include "table/opentable.h"
#include "table/partitions.h"
#include "table/probe.h"
#include "radixsort.h"
#include "values/values.h"

enum class UniqueOrder { Sorted, Stable };

// The fewest elements a call of words takes threads for: below, starting
// and waking the threads of a region costs more than they save.
constexpr size_t kUniqueThreadedValues = size_t{1} << 16;

// One call over plain memory: n elements (below 2^32, which the gateway
// checks) in the given order, on `threads` threads (1 for none) from
// leastThreaded elements on, where its first elements are nearly all
// distinct; the tests set leastThreaded below kUniqueThreadedValues, and
// every call so large then takes the threads. Rows and texts take one
// thread.
struct UniqueCall {
    size_t n;
    UniqueOrder order;
    unsigned threads = 1;
    size_t leastThreaded = kUniqueThreadedValues;
};

// The threads a call of n elements takes of the host's, asked for with
// hostThreads() only when it is large enough to take any.
template <class HostThreads>
unsigned uniqueThreads(size_t n, HostThreads&& hostThreads) {
    return n >= kUniqueThreadedValues ? hostThreads() : 1;
}

// How a call ended: `groups` distinct values (rows, texts), or, for texts,
// the element without text that stopped it, by its position + 1 (0 when
// every element is a text; nothing is then written to ia).
struct UniqueResult {
    size_t groups;
    size_t notText;
};

namespace uniquecore {

// An element's key word as a sweep carries it: held is false for an element
// without key, which is never looked up (the table layer's hooks below are
// found by argument-dependent lookup).
struct MaybeWord {
    uint64_t word;
    bool held;
};

inline uint64_t hashOfKey(const MaybeWord& key) { return hashWord(key.word); }
inline bool probes(const Probe<MaybeWord>& probe) { return probe.key.held; }

// The key view of groups held by key (opentable.h): reference r names group
// r - 1, whose key is keys[r - 1].
template <class Key>
struct GroupKeys {
    static constexpr bool kBytesElsewhere = sizeof(Key) != sizeof(uint64_t);
    Key* keys;
    // Rows: each group's row of `cols` key words at keys[g * cols], and
    // how a probe's row is compared with one (rowWordsSame).
    size_t cols = 1;
    bool (*sameRow)(const void* rows, const uint64_t* words, size_t row) = nullptr;
    const void* rows = nullptr;

    QINDEX_ALWAYS_INLINE bool same(uint32_t ref, const Probe<MaybeWord>& probe) const {
        return keys[ref - 1] == probe.key.word;
    }
    QINDEX_ALWAYS_INLINE bool same(uint32_t ref, const Probe<TextView>& probe) const {
        return sameText(keys[ref - 1], probe.key);
    }
    QINDEX_ALWAYS_INLINE bool same(uint32_t ref, const Probe<values::RowKey>& probe) const {
        return sameRow(rows, keys + (ref - 1) * cols, probe.key.row);
    }
    QINDEX_ALWAYS_INLINE void prefetch(uint32_t ref) const { QINDEX_PREFETCH(&keys[(ref - 1) * cols]); }
    QINDEX_ALWAYS_INLINE void prefetchFound(uint32_t ref) const { prefetch(ref); }
    QINDEX_ALWAYS_INLINE void prefetchBytes(uint32_t ref) const {
        if constexpr (kBytesElsewhere) QINDEX_PREFETCH(keys[ref - 1].data);
    }
};

// Whether row `row` of a matrix's rows (values.h's RowKeys) has the key
// words `words`.
template <class Rows>
bool rowWordsSame(const void* rows, const uint64_t* words, size_t row) {
    return static_cast<const Rows*>(rows)->rowIs(row, words);
}

// A table of groups over one hash array: group keys of the kind Stored,
// probed with keys of the kind Key.
template <class Stored, class Key>
struct GroupTable {
    GroupKeys<Stored> keys;
    HashArray array;

    const HashArray& arrayFor(uint64_t) const { return array; }
    QINDEX_ALWAYS_INLINE Probe<Key> probeFor(Key key) const { return probeIn(*this, key); }
};

// The hash array of a group pass starts small and grows, so that few
// distinct values keep it in the cache and an input of many is never
// cleared for more slots than it fills: it holds groups up to four sevenths
// of its slots (its limit), and when a run of new elements could pass that
// it is taken anew, twice the size, and the groups are entered again. Every
// slot refers to groups up to n, so the tag bits stay the same.
constexpr size_t kFirstSlots = size_t{1} << 12;

inline size_t slotLimit(size_t slots) { return slots * 4 / 7; }

// A cleared hash array of `slots` slots for group numbers up to n, from
// memory.
template <class Memory>
HashArray takeHashArray(size_t slots, size_t n, Memory& memory) {
    auto* words = static_cast<uint32_t*>(memory.take(slots * sizeof(uint32_t)));
    QINDEX_ZERO(words, slots * sizeof(uint32_t));
    return hashArrayOver(words, slots, n);
}

// Runs pass(from, count) over the n elements in runs, each of at most as
// many elements as the array has room for new groups below its limit, and
// grows the array before a run would get less than kFirstSlots / 2 (or the
// rest of the elements). groups() tells the groups so far; hashOf(g) the
// hash of group g's key, and keyed(g) whether it has one. The array is
// given back at the end.
template <class Memory, class Groups, class HashOf, class Keyed, class Pass>
void inRuns(HashArray& array, size_t n, Memory& memory, Groups&& groups, HashOf&& hashOf, Keyed&& keyed,
            Pass&& pass) {
    const size_t firstWant = n < kFirstSlots / 2 ? n : kFirstSlots / 2;
    size_t slots = 2;
    while (slotLimit(slots) < firstWant) slots *= 2;
    array = takeHashArray(slots, n, memory);
    for (size_t done = 0; done < n;) {
        const size_t rest = n - done;
        const size_t want = rest < kFirstSlots / 2 ? rest : kFirstSlots / 2;
        if (slotLimit(array.slots) - groups() < want) {
            size_t grown = array.slots * 2;
            while (slotLimit(grown) - groups() < want) grown *= 2;
            memory.give(array.words);
            array = takeHashArray(grown, n, memory);
            for (size_t g = 0, end = groups(); g < end; ++g) {
                if (!keyed(g)) continue;
                ProbeSequence sequence(array, hashOf(g));
                sequence.walk([](uint32_t) { return false; });
                *sequence.slot() = sequence.wordFor(g + 1);
            }
        }
        const size_t room = slotLimit(array.slots) - groups();
        const size_t count = rest < room ? rest : room;
        if (!pass(done, count)) break;
        done += count;
    }
    memory.give(array.words);
}

// The end of every sorted call: order[r] is the group that comes r-th, and
// rank (room for groups) takes each group's place, so that ia gets the
// groups' first positions in that order and ic, which holds every element's
// group number by first appearance, is renumbered to it.
inline void place(const uint32_t* order, const uint32_t* first, size_t groups, uint32_t* rank, double* ia,
                  double* ic, size_t n) {
    for (size_t r = 0; r < groups; ++r) {
        rank[order[r]] = static_cast<uint32_t>(r + 1);
        ia[r] = static_cast<double>(first[order[r]]) + 1;
    }
    for (size_t i = 0; i < n; ++i) ic[i] = rank[static_cast<size_t>(ic[i]) - 1];
}

// The stable end: the groups are in order already.
inline void placeStable(const uint32_t* first, size_t groups, double* ia) {
    for (size_t g = 0; g < groups; ++g) ia[g] = static_cast<double>(first[g]) + 1;
}

// Appends the keyless groups, in order, to order from `at` on.
template <class Keyless>
void appendKeyless(uint32_t* order, size_t at, const uint32_t* first, size_t groups, Keyless&& keyless) {
    for (size_t g = 0; g < groups; ++g)
        if (keyless(first[g])) order[at++] = static_cast<uint32_t>(g);
}

}  // namespace uniquecore

namespace uniquecore {

// Whether element i has a key.
template <class Elements>
QINDEX_ALWAYS_INLINE bool keyed(const Elements& elements, size_t i) {
    uint64_t key;
    return elements.keyAt(i, key);
}

// The record view of the partitioned build over the elements' keys: a
// keyless element is skipped, a record keeps the key itself.
template <class Elements>
struct KeyRecords {
    const Elements* elements;
    bool skips(size_t i) const { return !keyed(*elements, i); }
    uint64_t firstValue(size_t i) const { return value(i); }
    uint64_t value(size_t i) const {
        uint64_t key = 0;
        elements->keyAt(i, key);
        return key;
    }
    uint64_t hashOf(uint64_t value) const { return hashWord(value); }
    bool same(uint64_t a, uint32_t, uint64_t b, uint32_t) const { return a == b; }
};

// The group pass over words on one thread: a sweep (opentable.h) per run
// of inRuns, so that the hash array's misses of 32 elements overlap.
// Returns the number of groups.
template <class Elements, class Memory>
size_t groupWords(const Elements& elements, size_t n, uint64_t* keys, uint32_t* first, double* ic, Memory& memory) {
    GroupTable<uint64_t, MaybeWord> table{GroupKeys<uint64_t>{keys}, HashArray{}};
    size_t groups = 0;
    inRuns(
        table.array, n, memory, [&] { return groups; }, [&](size_t g) { return hashWord(keys[g]); },
        [&](size_t g) { return keyed(elements, first[g]); },
        [&](size_t from, size_t count) {
            return sweep(table, count,
                         [&](size_t k) {
                             MaybeWord key{0, false};
                             key.held = elements.keyAt(from + k, key.word);
                             return key;
                         },
                         [&](size_t k, MaybeWord key, const Probe<MaybeWord>& probe) {
                             const size_t i = from + k;
                             if (key.held) {
                                 if (const uint32_t held = enterRef(table, probe, groups + 1)) {
                                     ic[i] = held;
                                     return true;
                                 }
                                 keys[groups] = key.word;
                             }
                             first[groups] = static_cast<uint32_t>(i);
                             ic[i] = static_cast<double>(++groups);
                             return true;
                         });
        });
    return groups;
}

// The group pass over words on a team, the partitioned build of
// table/partitions.h, with the groups of one thread: each partition enters
// its records, each chunk counts its keyless elements, and then each chunk
// walks its positions in order, numbering the groups it meets first (a
// first record's key, or a keyless element) from the groups its earlier
// chunks opened; a first record's value makes way for its group number, and
// each partition writes every one of its records' groups into ic. memory as
// for groupingRunThreaded. Returns the number of groups.
template <class Elements, class Memory>
size_t groupWordsThreaded(const Elements& elements, size_t n, uint32_t* first, double* ic, unsigned threads,
                          Memory& memory) {
    using namespace parts;
    const Layout layout = layoutFor(n, threads);
    const Blocks blocks = takeBlocks(layout, memory);
    const Build<KeyRecords<Elements>> build{layout, blocks, KeyRecords<Elements>{&elements}};
    size_t groups = 0;
    // The keyless elements of each chunk, then the groups before it.
    size_t* before = blocks.chunkSums;
    auto all = [&](Team& team) {
        team.forEach(layout.chunks, [&](size_t c) {
            size_t keyless = 0;
            for (size_t i = chunkStart(layout, c), end = chunkEnd(layout, c); i < end; ++i)
                keyless += !keyed(elements, i);
            before[c] = keyless;
        });
        build.enterAll(team, [](size_t) { return size_t{0}; }, [&](size_t) {
            size_t sum = 0;
            for (size_t c = 0; c < layout.chunks; ++c) {
                const size_t keyless = before[c];
                before[c] = sum + blocks.chunkOrdinals[c];
                sum += keyless;
            }
            groups = sum + blocks.chunkOrdinals[layout.chunks];
        });
        team.forEach(layout.chunks, [&](size_t c) {
            size_t group = before[c];
            size_t next = chunkStart(layout, c);
            auto keylessUpTo = [&](size_t end) {
                for (; next < end; ++next) {
                    if (keyed(elements, next)) continue;
                    first[group] = static_cast<uint32_t>(next);
                    ic[next] = static_cast<double>(++group);
                }
            };
            build.walk(c, [&](size_t i, uint64_t, size_t j, size_t p) {
                keylessUpTo(i);
                next = i + 1;
                const size_t record = blocks.partitions[p].firstRecord + j;
                if (blocks.recordMark[record] != j) return;
                first[group] = static_cast<uint32_t>(i);
                blocks.recordValue[record] = ++group;
            });
            keylessUpTo(chunkEnd(layout, c));
        });
        team.forEach(layout.parts, [&](size_t p) {
            const Partition& part = blocks.partitions[p];
            for (size_t j = part.firstRecord, end = j + part.records; j < end; ++j)
                ic[blocks.recordPosition[j]] =
                    static_cast<double>(blocks.recordValue[part.firstRecord + blocks.recordMark[j]]);
        });
    };
    teamRun(threads, all);
    giveBlocks(blocks, memory, false);
    return groups;
}

// The sort of `count` distinct keys with their items on a team: the keys'
// leading bits past those all share pick one of kSortBuckets buckets;
// each chunk counts its keys per bucket, worker 0 turns the counts into
// starts, each chunk scatters its pairs into the spare arrays, and each
// bucket is sorted there by radixSortPairs, its result copied back into the
// spare arrays where it ended in the first ones. The sorted pairs end in
// the spare arrays. counts has kSortBuckets * chunks words.
constexpr unsigned kSortBucketBits = 10;
constexpr size_t kSortBuckets = size_t{1} << kSortBucketBits;

inline void sortKeysThreaded(uint64_t* keys, uint32_t* items, uint64_t* spareKeys, uint32_t* spareItems,
                             size_t count, size_t chunks, uint32_t* counts, unsigned threads) {
    const size_t chunkKeys = (count + chunks - 1) / chunks;
    uint64_t differs = 0;
    for (size_t r = 1; r < count; ++r) differs |= keys[r] ^ keys[0];
    unsigned top = 0;
    while (top < 64 && (differs >> top) != 0) ++top;
    const unsigned shift = top > kSortBucketBits ? top - kSortBucketBits : 0;
    auto bucketOf = [&](uint64_t key) { return static_cast<size_t>((key >> shift) & (kSortBuckets - 1)); };
    auto all = [&](Team& team) {
        team.forEach(chunks, [&](size_t c) {
            uint32_t* row = counts + c * kSortBuckets;
            QINDEX_ZERO(row, kSortBuckets * sizeof(uint32_t));
            const size_t end = (c + 1) * chunkKeys < count ? (c + 1) * chunkKeys : count;
            for (size_t r = c * chunkKeys; r < end; ++r) ++row[bucketOf(keys[r])];
        });
        team.alone([&] {
            uint32_t sum = 0;
            for (size_t b = 0; b < kSortBuckets; ++b)
                for (size_t c = 0; c < chunks; ++c) {
                    const uint32_t here = counts[c * kSortBuckets + b];
                    counts[c * kSortBuckets + b] = sum;
                    sum += here;
                }
        });
        team.forEach(chunks, [&](size_t c) {
            uint32_t* row = counts + c * kSortBuckets;
            const size_t end = (c + 1) * chunkKeys < count ? (c + 1) * chunkKeys : count;
            for (size_t r = c * chunkKeys; r < end; ++r) {
                const uint32_t at = row[bucketOf(keys[r])]++;
                spareKeys[at] = keys[r];
                spareItems[at] = items[r];
            }
        });
        // After the scatter, chunk c's row holds the ends of its segments:
        // the last chunk's end of bucket b is where bucket b ends.
        team.forEach(kSortBuckets, [&](size_t b) {
            const size_t end = counts[(chunks - 1) * kSortBuckets + b];
            const size_t start = b == 0 ? 0 : counts[(chunks - 1) * kSortBuckets + b - 1];
            if (end - start < 2) return;
            const SortedPairs<uint32_t> sorted =
                radixSortPairs(spareKeys + start, spareItems + start, keys + start, items + start, end - start);
            if (sorted.keys == spareKeys + start) return;
            std::memcpy(spareKeys + start, sorted.keys, (end - start) * sizeof(uint64_t));
            std::memcpy(spareItems + start, sorted.items, (end - start) * sizeof(uint32_t));
        });
    };
    teamRun(threads, all);
}

// ic renumbered to the sorted order on a team, as place does.
inline void placeThreaded(const uint32_t* order, const uint32_t* first, size_t groups, uint32_t* rank, double* ia,
                          double* ic, size_t n, unsigned threads) {
    const size_t piece = parts::kChunkWords;
    auto all = [&](Team& team) {
        team.forEach((groups + piece - 1) / piece, [&](size_t c) {
            for (size_t r = c * piece, end = r + piece < groups ? r + piece : groups; r < end; ++r) {
                rank[order[r]] = static_cast<uint32_t>(r + 1);
                ia[r] = static_cast<double>(first[order[r]]) + 1;
            }
        });
        team.forEach((n + piece - 1) / piece, [&](size_t c) {
            for (size_t i = c * piece, end = i + piece < n ? i + piece : n; i < end; ++i)
                ic[i] = rank[static_cast<size_t>(ic[i]) - 1];
        });
    };
    teamRun(threads, all);
}

// The most elements the choice of the threaded path looks at, and how many
// of them must be distinct (out of 8) for it: the partitioned build pays
// where the one thread's hash array would outgrow the caches, and costs more
// than it saves where few values repeat many times, whose table stays in
// the cache (docs/BENCHMARKS.md).
constexpr size_t kSampleElements = size_t{1} << 16;
constexpr size_t kSampleDistinctEighths = 7;

// Whether the first min(n / 8, kSampleElements) elements are nearly all
// distinct (kSampleDistinctEighths of 8): a group pass over them alone, in
// blocks of its own from memory.
template <class Elements, class Memory>
bool mostlyDistinct(const Elements& elements, size_t n, Memory& memory) {
    const size_t m = n / 8 < kSampleElements ? n / 8 : kSampleElements;
    auto* keys = static_cast<uint64_t*>(memory.take(m * sizeof(uint64_t)));
    auto* first = static_cast<uint32_t*>(memory.take(m * sizeof(uint32_t)));
    auto* ic = static_cast<double*>(memory.take(m * sizeof(double)));
    const size_t groups = groupWords(elements, m, keys, first, ic, memory);
    memory.give(ic);
    memory.give(first);
    memory.give(keys);
    return groups * 8 >= m * kSampleDistinctEighths;
}

}  // namespace uniquecore

// qunique over words. ic = storage.groupColumn(n) is taken first and holds
// the group numbers from the group pass on; ia = storage.firstColumn(groups)
// once the groups are counted. Large calls on several threads whose first
// elements are nearly all distinct (mostlyDistinct) take the threaded group
// pass, sort and renumbering, with the same answers.
template <class Elements, class Memory, class Storage>
UniqueResult uniqueWordsRun(const Elements& elements, const UniqueCall& call, Memory& memory, Storage& storage) {
    using namespace uniquecore;
    const size_t n = call.n;
    double* ic = storage.groupColumn(n);
    if (n == 0) {
        storage.firstColumn(0);
        return UniqueResult{0, 0};
    }
    const bool threaded = parts::takesThreads(n, call.threads, call.leastThreaded) &&
                          (call.leastThreaded < kUniqueThreadedValues || mostlyDistinct(elements, n, memory));
    // Both blocks are filled a group at a time: pages past the last group
    // are never touched (keys, on threads, only once the build is given
    // back).
    auto* keys = static_cast<uint64_t*>(memory.take(n * sizeof(uint64_t)));
    auto* first = static_cast<uint32_t*>(memory.take(n * sizeof(uint32_t)));
    const size_t groups = threaded ? groupWordsThreaded(elements, n, first, ic, call.threads, memory)
                                   : groupWords(elements, n, keys, first, ic, memory);
    double* ia = storage.firstColumn(groups);
    if (call.order == UniqueOrder::Stable) {
        placeStable(first, groups, ia);
    } else {
        auto* items = static_cast<uint32_t*>(memory.take(2 * groups * sizeof(uint32_t)));
        // The sort's spare keys lie in ia, which place fills only once the
        // keys are sorted: a block of 8 bytes a group fewer at the call's
        // peak.
        auto* spareKeys = reinterpret_cast<uint64_t*>(ia);
        // The keyed groups' keys move to the front of keys, in group order.
        size_t withKeys = 0;
        for (size_t g = 0; g < groups; ++g) {
            uint64_t key;
            if (!elements.keyAt(first[g], key)) continue;
            keys[withKeys] = key;
            items[withKeys++] = static_cast<uint32_t>(g);
        }
        uint32_t* spareItems = items + groups;
        const size_t sortChunks = threaded ? 4 * size_t{call.threads} : 0;
        SortedPairs<uint32_t> sorted{spareKeys, spareItems};
        if (threaded && withKeys >= call.leastThreaded) {
            auto* counts = static_cast<uint32_t*>(memory.take(sortChunks * kSortBuckets * sizeof(uint32_t)));
            sortKeysThreaded(keys, items, spareKeys, spareItems, withKeys, sortChunks, counts, call.threads);
            memory.give(counts);
        } else {
            sorted = radixSortPairs(keys, items, spareKeys, spareItems, withKeys);
        }
        appendKeyless(sorted.items, withKeys, first, groups,
                      [&](size_t i) { return !uniquecore::keyed(elements, i); });
        uint32_t* rank = sorted.items == items ? spareItems : items;
        if (threaded)
            placeThreaded(sorted.items, first, groups, rank, ia, ic, n, call.threads);
        else
            place(sorted.items, first, groups, rank, ia, ic, n);
        memory.give(items);
    }
    memory.give(first);
    memory.give(keys);
    return UniqueResult{groups, 0};
}

namespace uniquecore {

// The word row i's element in column j sorts by: its key, or, for an
// element without one, the largest word, which no key of a class with
// keyless elements reaches (the key of +Inf lies below it).
template <class Rows>
uint64_t rowSortWord(const Rows& rows, size_t i, size_t j) {
    uint64_t key;
    return rows.keys.keyAt(i + j * rows.rows, key) ? key : ~uint64_t{0};
}

}  // namespace uniquecore

// qunique over the rows of a matrix, as uniqueWordsRun over its words: a
// group's key is the row at its first position, compared word by word where
// the elements lie. Sorted, the rows are ordered by their words, the first
// column first: a stable radix sort per column, from the last to the first,
// over every group, keyless ones too (rowSortWord).
template <class Rows, class Memory, class Storage>
UniqueResult uniqueRowsRun(const Rows& rows, const UniqueCall& call, Memory& memory, Storage& storage) {
    using namespace uniquecore;
    const size_t n = call.n;
    double* ic = storage.groupColumn(n);
    if (n == 0) {
        storage.firstColumn(0);
        return UniqueResult{0, 0};
    }
    auto* first = static_cast<uint32_t*>(memory.take(n * sizeof(uint32_t)));
    // Group g's row of key words at g * cols, filled a group at a time: the
    // pages past the last group are never touched. rows.cols is at most
    // the elements over the rows, so the product fits.
    const size_t cols = rows.cols;
    auto* words = static_cast<uint64_t*>(memory.take((cols ? n * cols : 1) * sizeof(uint64_t)));
    GroupTable<uint64_t, values::RowKey> table{GroupKeys<uint64_t>{words, cols, &rowWordsSame<Rows>, &rows},
                                               HashArray{}};
    size_t groups = 0;
    inRuns(
        table.array, n, memory, [&] { return groups; },
        [&](size_t g) {
            uint64_t hash = 0;
            rows.rowHash(first[g], hash);
            return hash;
        },
        [&](size_t g) {
            uint64_t hash;
            return rows.rowHash(first[g], hash);
        },
        [&](size_t from, size_t count) {
            return sweep(table, count, [&](size_t k) { return values::rowKeyOf(rows, 0, from + k); },
                         [&](size_t k, const values::RowKey& key, const Probe<values::RowKey>& probe) {
                             const size_t i = from + k;
                             if (key.held) {
                                 if (const uint32_t held = enterRef(table, probe, groups + 1)) {
                                     ic[i] = held;
                                     return true;
                                 }
                                 rows.rowWords(i, words + groups * cols);
                             }
                             first[groups] = static_cast<uint32_t>(i);
                             ic[i] = static_cast<double>(++groups);
                             return true;
                         });
        });
    double* ia = storage.firstColumn(groups);
    if (call.order == UniqueOrder::Stable) {
        placeStable(first, groups, ia);
    } else {
        auto* items = static_cast<uint32_t*>(memory.take(2 * groups * sizeof(uint32_t)));
        auto* keys = static_cast<uint64_t*>(memory.take(groups * sizeof(uint64_t)));
        // The sort's spare keys lie in ia, as for words.
        auto* spareKeys = reinterpret_cast<uint64_t*>(ia);
        for (size_t g = 0; g < groups; ++g) items[g] = static_cast<uint32_t>(g);
        uint32_t* order = items;
        for (size_t j = rows.cols; j-- > 0;) {
            for (size_t r = 0; r < groups; ++r) {
                const size_t g = order[r];
                uint64_t hash;
                keys[r] = rows.rowHash(first[g], hash) ? words[g * cols + j] : rowSortWord(rows, first[g], j);
            }
            uint32_t* spare = order == items ? items + groups : items;
            order = radixSortPairs(keys, order, spareKeys, spare, groups).items;
        }
        place(order, first, groups, order == items ? items + groups : items, ia, ic, n);
        memory.give(keys);
        memory.give(items);
    }
    memory.give(words);
    memory.give(first);
    return UniqueResult{groups, 0};
}

namespace uniquecore {

// Whether text a comes before text b: by their bytes as unsigned values, a
// text before every longer one it begins.
inline bool textBefore(TextView a, TextView b) {
    const size_t common = a.length < b.length ? a.length : b.length;
    const int order = common ? std::memcmp(a.data, b.data, common) : 0;
    return order != 0 ? order < 0 : a.length < b.length;
}

// Sorts count items by before(a, b), stably: a bottom-up merge sort between
// items and spare (room for count each), runs of 16 sorted by insertion
// first. Returns the array that holds the sorted items, items or spare.
template <class Before>
uint32_t* mergeSort(uint32_t* items, uint32_t* spare, size_t count, Before&& before) {
    constexpr size_t kRun = 16;
    for (size_t start = 0; start < count; start += kRun) {
        const size_t end = start + kRun < count ? start + kRun : count;
        for (size_t r = start + 1; r < end; ++r) {
            const uint32_t item = items[r];
            size_t at = r;
            for (; at > start && before(item, items[at - 1]); --at) items[at] = items[at - 1];
            items[at] = item;
        }
    }
    uint32_t* from = items;
    uint32_t* to = spare;
    for (size_t width = kRun; width < count; width *= 2) {
        for (size_t start = 0; start < count; start += 2 * width) {
            const size_t middle = start + width < count ? start + width : count;
            const size_t end = start + 2 * width < count ? start + 2 * width : count;
            size_t a = start;
            size_t b = middle;
            for (size_t out = start; out < end; ++out)
                to[out] = a < middle && (b == end || !before(from[b], from[a])) ? from[a++] : from[b++];
        }
        uint32_t* was = from;
        from = to;
        to = was;
    }
    return from;
}

}  // namespace uniquecore

// qunique over texts, as uniqueWordsRun over words: a group's key is its
// first element's text, which the view keeps valid for the call; sorted by
// a merge sort of the groups. An
// element without text stops the call (notText), with nothing left taken.
template <class Texts, class Memory, class Storage>
UniqueResult uniqueTextsRun(const Texts& texts, const UniqueCall& call, Memory& memory, Storage& storage) {
    using namespace uniquecore;
    const size_t n = call.n;
    double* ic = storage.groupColumn(n);
    if (n == 0) {
        storage.firstColumn(0);
        return UniqueResult{0, 0};
    }
    auto* keys = static_cast<TextView*>(memory.take(n * sizeof(TextView)));
    auto* first = static_cast<uint32_t*>(memory.take(n * sizeof(uint32_t)));
    GroupTable<TextView, TextView> table{GroupKeys<TextView>{keys}, HashArray{}};
    size_t groups = 0;
    size_t notText = 0;
    inRuns(
        table.array, n, memory, [&] { return groups; }, [&](size_t g) { return hashOfKey(keys[g]); },
        [](size_t) { return true; },
        [&](size_t from, size_t count) {
            return sweep(table, count, [&](size_t k) { return texts(from + k); },
                         [&](size_t k, TextView key, const Probe<TextView>& probe) {
                             const size_t i = from + k;
                             if (!key.data) {
                                 notText = i + 1;
                                 return false;
                             }
                             if (const uint32_t held = enterRef(table, probe, groups + 1)) {
                                 ic[i] = held;
                                 return true;
                             }
                             keys[groups] = key;
                             first[groups] = static_cast<uint32_t>(i);
                             ic[i] = static_cast<double>(++groups);
                             return true;
                         });
        });
    if (notText != 0) {
        memory.give(first);
        memory.give(keys);
        return UniqueResult{groups, notText};
    }
    double* ia = storage.firstColumn(groups);
    if (call.order == UniqueOrder::Stable) {
        placeStable(first, groups, ia);
    } else {
        auto* items = static_cast<uint32_t*>(memory.take(2 * groups * sizeof(uint32_t)));
        for (size_t g = 0; g < groups; ++g) items[g] = static_cast<uint32_t>(g);
        uint32_t* order = mergeSort(items, items + groups, groups,
                                    [keys](uint32_t a, uint32_t b) { return textBefore(keys[a], keys[b]); });
        place(order, first, groups, order == items ? items + groups : items, ia, ic, n);
        memory.give(items);
    }
    memory.give(first);
    memory.give(keys);
    return UniqueResult{groups, 0};
}
