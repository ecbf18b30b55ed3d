// The distinct values of qunique without the host: n elements are divided
// into groups of equal keys through the one table layer (a hash array whose
// slots refer to groups, probed by table/probe.h's sequence), numbered by
// first appearance; each element's group goes into ic and each group's first
// position into ia. For the sorted order the distinct keys are then sorted
// (radixsort.h for words and rows, and for texts by their first bytes, then
// byte order) and ic is renumbered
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
//   rows   rows, cols, keys.keyAt for the element of row r in column j,
//          at r + j * rows, and rowHeld(r) (false for a row holding an
//          element without key)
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
#include "table/sharedtexts.h"
#include "radixsort.h"
#include "values/values.h"

enum class UniqueOrder { Sorted, Stable };

// The fewest elements a call of words takes threads for: below, starting
// and waking the threads of a region and the blocks' merge cost more than
// they save (docs/BENCHMARKS.md). And the fewest for which it looks at a
// sample of its elements to choose a route: below, one thread's hash array
// stays in the cache.
constexpr size_t kUniqueThreadedValues = size_t{1} << 18;
constexpr size_t kUniqueSampledValues = size_t{1} << 16;

// One call over plain memory: n elements (below 2^32, which the gateway
// checks) in the given order, on `threads` threads (1 for none) from
// leastThreaded elements on, where a sample of its elements shows a route
// that takes them (wordsRouteOf); the tests set leastThreaded below
// kUniqueThreadedValues, and every call so large then looks at a sample and
// takes the threads its route takes. A row of k columns counts as k
// elements.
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

// The group column (ic) of a call of n elements, taken first from the
// host's storage; a call of none takes its empty first column (ia) too.
template <class Storage>
double* takeGroupColumn(Storage& storage, size_t n) {
    double* ic = storage.groupColumn(n);
    if (n == 0) storage.firstColumn(0);
    return ic;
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

    QINDEX_ALWAYS_INLINE bool same(uint32_t ref, const Probe<MaybeWord>& probe) const {
        return keys[ref - 1] == probe.key.word;
    }
    QINDEX_ALWAYS_INLINE bool same(uint32_t ref, const Probe<TextView>& probe) const {
        return sameText(keys[ref - 1], probe.key);
    }
    QINDEX_ALWAYS_INLINE void prefetch(uint32_t ref) const { QINDEX_PREFETCH(&keys[ref - 1]); }
    QINDEX_ALWAYS_INLINE void prefetchFound(uint32_t ref) const { prefetch(ref); }
    QINDEX_ALWAYS_INLINE void prefetchBytes(uint32_t ref) const {
        if constexpr (kBytesElsewhere) QINDEX_PREFETCH(keys[ref - 1].data);
    }
};

// Where a group pass's hash array and the group keys it names stay in the
// nearer caches (kNearSlots), the elements are entered one after the other
// (nearGroupRun), which costs less than a block's prefetches there; a larger
// array is swept a block at a time: the bound of opentable.h's own sweep
// key after key, measured for both.
constexpr size_t kNearSlots = kNearSweepSlots;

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
// memory; homeShift as for hashArrayOver.
template <class Memory>
HashArray takeHashArray(size_t slots, size_t n, Memory& memory, unsigned homeShift = 0) {
    auto* words = static_cast<uint32_t*>(memory.take(slots * sizeof(uint32_t)));
    QINDEX_ZERO(words, slots * sizeof(uint32_t));
    return hashArrayOver(words, slots, n, homeShift);
}

// The most slots inRuns takes for n elements: the fewest, a power of two,
// whose limit holds n groups.
inline size_t mostRunSlots(size_t n) {
    size_t slots = 2;
    while (slotLimit(slots) < n) slots *= 2;
    return slots;
}

// Runs pass(from, count) over the n elements in runs, each of at most as
// many elements as the array has room for new groups below its limit, and
// grows the array before a run would get less than kFirstSlots / 2 (or the
// rest of the elements). groups() tells the groups so far; hashOf(g) the
// hash of group g's key, and keyed(g) whether it has one. The array is
// given back at the end; it never has more than mostRunSlots(n) slots, and
// it takes its home slots from the hash bits below the top homeShift.
template <class Memory, class Groups, class HashOf, class Keyed, class Pass>
void inRuns(HashArray& array, size_t n, Memory& memory, Groups&& groups, HashOf&& hashOf, Keyed&& keyed,
            Pass&& pass, unsigned homeShift = 0) {
    const size_t firstWant = n < kFirstSlots / 2 ? n : kFirstSlots / 2;
    size_t slots = 2;
    while (slotLimit(slots) < firstWant) slots *= 2;
    array = takeHashArray(slots, n, memory, homeShift);
    for (size_t done = 0; done < n;) {
        const size_t rest = n - done;
        const size_t want = rest < kFirstSlots / 2 ? rest : kFirstSlots / 2;
        if (slotLimit(array.slots) - groups() < want) {
            size_t grown = array.slots * 2;
            while (slotLimit(grown) - groups() < want) grown *= 2;
            memory.give(array.words);
            array = takeHashArray(grown, n, memory, homeShift);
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

// The elements from..from + count of a group pass over words, one after
// the other, in a hash array that stays in the nearer caches: each keyed
// element's group is found or entered as enterRef does, its number stored
// in ic, a new group's key and first position in keys and first. The loop
// works on local copies of the view, the array and the pointers: a store
// into ic, first or keys might change them, as far as the compiler knows,
// and each element would read them from memory again. groups is the count
// so far, and after. Returns false once the call is stopped
// (callStopped, asked every kStopStride elements), or once more than
// mostRepeats of the elements from 0 on were of groups seen before them.
template <class Elements>
bool nearGroupRun(const Elements& elements, size_t from, size_t count, const HashArray& array, uint64_t* keys,
                  uint32_t* first, double* ic, size_t& groups, size_t mostRepeats) {
    const Elements view = elements;
    const HashArray own = array;
    size_t made = groups;
    bool going = true;
    for (size_t i = from, end = from + count; i < end; ++i) {
        if ((i - from) % kStopStride == 0 && callStopped()) {
            going = false;
            break;
        }
        uint64_t word;
        if (view.keyAt(i, word)) {
            const uint64_t hash = hashWord(word);
            ProbeSequence sequence(own, hash, wholeHomeSlot(own, hash));
            if (const uint32_t held = sequence.walk([&](uint32_t ref) { return keys[ref - 1] == word; })) {
                ic[i] = static_cast<double>(sequence.refOf(held));
                if (i + 1 - made > mostRepeats) {
                    going = false;
                    break;
                }
                continue;
            }
            *sequence.slot() = sequence.wordFor(made + 1);
            keys[made] = word;
        }
        first[made] = static_cast<uint32_t>(i);
        ic[i] = static_cast<double>(++made);
    }
    groups = made;
    return going;
}

// The group pass over words on one thread: per run of inRuns, nearGroupRun
// while the hash array stays in the nearer caches, else a sweep
// (opentable.h), so that the array's misses of 32 elements overlap.
// Returns the number of groups. A sample's pass (sampleOf) may stop early,
// once more than mostRepeats elements were of groups seen before them
// (where the array stays near: a larger one goes through every element);
// it then returns the groups so far, ic filled only up to there.
template <class Elements, class Memory>
size_t groupWords(const Elements& elements, size_t n, uint64_t* keys, uint32_t* first, double* ic, Memory& memory,
                  size_t mostRepeats = ~size_t{0}) {
    GroupTable<uint64_t, MaybeWord> table{GroupKeys<uint64_t>{keys}, HashArray{}};
    size_t groups = 0;
    inRuns(
        table.array, n, memory, [&] { return groups; }, [&](size_t g) { return hashWord(keys[g]); },
        [&](size_t g) { return keyed(elements, first[g]); },
        [&](size_t from, size_t count) {
            if (table.array.slots <= kNearSlots)
                return nearGroupRun(elements, from, count, table.array, keys, first, ic, groups, mostRepeats);
            auto keyAt = [&](size_t k) {
                MaybeWord key{0, false};
                key.held = elements.keyAt(from + k, key.word);
                return key;
            };
            auto visit = [&](size_t k, MaybeWord key, const Probe<MaybeWord>& probe) {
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
            };
            return sweep(table, count, keyAt, visit);
        });
    return groups;
}

// The group pass on a team over a record view (table/partitions.h: the
// elements' keys, or the rows of a matrix), the partitioned build, with the
// groups of one thread: each partition enters its records, each chunk
// counts its keyless elements (those the view skips), and then each chunk
// walks its positions in order, numbering the groups it meets first (a
// first record's key, or a keyless element) from the groups its earlier
// chunks opened; a first record's value makes way for its group number, and
// each partition writes every one of its records' groups into ic. memory as
// for groupingRunThreaded. Returns the number of groups.
template <class Records, class Memory>
size_t groupThreaded(const Records& records, size_t n, uint32_t* first, double* ic, unsigned threads,
                     Memory& memory) {
    using namespace parts;
    const Layout layout = layoutFor(n, threads);
    const Blocks blocks = takeBlocks(layout, memory);
    const Build<Records> build{layout, blocks, records};
    size_t groups = 0;
    // The keyless elements of each chunk, then the groups before it.
    size_t* before = blocks.chunkSums;
    auto all = [&](Team& team) {
        team.forEach(layout.chunks, [&](size_t c) {
            size_t keyless = 0;
            for (size_t i = chunkStart(layout, c), end = chunkEnd(layout, c); i < end; ++i)
                keyless += records.skips(i);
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
                    if (!records.skips(next)) continue;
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

// The sort of `count` distinct keys with their items on a team: the leading
// bits of each key's distance from the smallest pick one of kSortBuckets
// buckets (keys on both sides of the top bit fill many of them);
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
    const radixcore::Span span = radixcore::spanOf(keys, count);
    const unsigned top = radixcore::bitLength(span.most - span.least);
    const unsigned shift = top > kSortBucketBits ? top - kSortBucketBits : 0;
    auto bucketOf = [&](uint64_t key) {
        return static_cast<size_t>(((key - span.least) >> shift) & (kSortBuckets - 1));
    };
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

// each(i) for every i in [0, count) on a team, parts::kChunkWords of them
// a block.
template <class Each>
void forEachPiece(Team& team, size_t count, Each&& each) {
    const size_t piece = parts::kChunkWords;
    team.forEach((count + piece - 1) / piece, [&](size_t c) {
        for (size_t i = c * piece, end = i + piece < count ? i + piece : count; i < end; ++i) each(i);
    });
}

// ic renumbered to the sorted order on a team, as place does.
inline void placeThreaded(const uint32_t* order, const uint32_t* first, size_t groups, uint32_t* rank, double* ia,
                          double* ic, size_t n, unsigned threads) {
    auto all = [&](Team& team) {
        forEachPiece(team, groups, [&](size_t r) {
            rank[order[r]] = static_cast<uint32_t>(r + 1);
            ia[r] = static_cast<double>(first[order[r]]) + 1;
        });
        forEachPiece(team, n, [&](size_t i) { ic[i] = rank[static_cast<size_t>(ic[i]) - 1]; });
    };
    teamRun(threads, all);
}

// The most elements the choice of a route looks at, spread evenly over the
// input, so that an input whose values change along it (sorted, or in
// sections) is seen whole. A sorted call on one thread
// sorts every element where nearly all sampled elements are distinct
// (seven in eight or more, as a quarter of them tells: see Sample): at
// 65,536 sampled elements, from about 240,000 distinct values on, where its
// hash array outgrows the caches. A call on threads goes by the share of
// distinct values in the whole input, as a sample of at most
// kThreadedSampleElements estimates it: a sorted call with many (one in
// kManyDistinctPer or more) sorts every element, which then beats grouping
// first; with few (fewer than one in kFewDistinctPer) the blocks' own
// tables stay in their caches and each block does a share of one thread's
// work; any other takes the partitioned build (docs/BENCHMARKS.md).
constexpr size_t kSampleElements = size_t{1} << 16;
// The most elements the sample of a call of words on threads looks at: its
// estimate tells few (under one in kFewDistinctPer) and many (one in
// kManyDistinctPer or more) from the values between within some percent at
// this size, and the sample, read on the caller's thread alone, took a
// quarter of a call's time at 1e6 at kSampleElements (docs/BENCHMARKS.md).
constexpr size_t kThreadedSampleElements = size_t{1} << 13;
// The most elements the sample of a call of rows or texts on threads looks
// at: it asks only whether the distinct values are few (one in
// kFewDistinctPer), which so many tell where they are far fewer or far
// more, at a small share of a call's time (a row or a text is costlier to
// read than a word).
constexpr size_t kFewSampleElements = size_t{1} << 11;
constexpr size_t kManyDistinctPer = 6;
constexpr size_t kFewDistinctPer = 16;

// Min(n / 8, most) elements of a call, evenly spaced, their
// groups, from a group pass over them alone in blocks of its own from
// memory, and the distinct values of all n elements the groups tell. The
// share of distinct values in a sample falls as the sample grows beside the
// distinct values, so it says little about the whole input where there are
// many more of them than sampled elements (at 1e7 elements of 1e6 values,
// 65,536 sampled elements are nearly all distinct). The estimate adds to
// the sample's groups what its groups of one and of two elements say the
// sample missed, f1 (f1 - 1) / (2 (f2 + 1)) (Chao's estimate of unseen
// classes), at most n in all: every element distinct gives f2 = 0 and so
// n, and values that repeat in the sample add little.
// A call on one thread asks only whether the sample is mostly distinct
// (shareOnly), and makes no estimate (0). It looks at a quarter of the
// sample's elements (kShareSampleParts): every fourth run of
// kShareSampleRun of them, so that the input is still seen along its whole
// length and sorted values repeat in it as often as in the whole sample;
// and it asks whether at most a quarter of the share of them repeat a
// group (1 in 32, not 1 in 8): while few repeat, the repeats of values in
// random order grow as the square of a sample's size, so the two tell
// nearly the same edge, and the smaller one costs a quarter of the reads.
// Its pass stops once more repeat, which settles it.
constexpr size_t kShareSampleParts = 4;
constexpr size_t kShareSampleRun = 64;
struct Sample {
    size_t n;
    size_t elements;
    size_t groups;
    size_t estimate;
    // The elements of which one may repeat a group for the sample to be
    // mostly distinct.
    size_t repeatsPer = 8;
    bool mostlyDistinct() const { return (elements - groups) * repeatsPer <= elements; }
    bool manyDistinct() const { return estimate * kManyDistinctPer >= n; }
    bool fewDistinct() const { return estimate * kFewDistinctPer < n; }
};

// The elements of a sample: element k of the view is element k of every
// parts-th run of kShareSampleRun of the whole sample, whose elements lie
// stride apart in the input (every run, and so every element, for parts 1).
template <class Elements>
struct SampledElements {
    Elements elements;
    size_t stride;
    size_t parts;
    QINDEX_ALWAYS_INLINE bool keyAt(size_t k, uint64_t& key) const {
        const size_t whole = (k / kShareSampleRun * parts) * kShareSampleRun + k % kShareSampleRun;
        return elements.keyAt(whole * stride, key);
    }
};

template <class Elements, class Memory>
Sample sampleOf(const Elements& elements, size_t n, Memory& memory, bool shareOnly = false,
                size_t most = kSampleElements) {
    const size_t whole = n / 8 < most ? n / 8 : most;
    // Whole runs only, so that the last element read lies within the whole
    // sample.
    const size_t runs = shareOnly ? whole / (kShareSampleParts * kShareSampleRun) : 0;
    const size_t repeatsPer = runs ? 8 * kShareSampleParts : 8;
    const size_t m = runs ? runs * kShareSampleRun : whole;
    const size_t mostRepeats = shareOnly ? m / repeatsPer : ~size_t{0};
    auto* keys = static_cast<uint64_t*>(memory.take(m * sizeof(uint64_t)));
    auto* first = static_cast<uint32_t*>(memory.take(m * sizeof(uint32_t)));
    auto* ic = static_cast<double*>(memory.take(m * sizeof(double)));
    const SampledElements<Elements> sampled{elements, n / whole, runs ? kShareSampleParts : 1};
    const size_t groups = groupWords(sampled, m, keys, first, ic, memory, mostRepeats);
    // Each group's elements, counted in first's place; a stopped pass
    // leaves ic unfilled, and its call returns whatever the route.
    double ones = 0;
    double twos = 0;
    if (shareOnly) {
        memory.give(ic);
        memory.give(first);
        memory.give(keys);
        return Sample{n, m, groups, 0, repeatsPer};
    }
    if (!callStopped()) {
        uint32_t* count = first;
        QINDEX_ZERO(count, groups * sizeof(uint32_t));
        for (size_t k = 0; k < m; ++k) ++count[static_cast<size_t>(ic[k]) - 1];
        for (size_t g = 0; g < groups; ++g) {
            ones += count[g] == 1;
            twos += count[g] == 2;
        }
    }
    memory.give(ic);
    memory.give(first);
    memory.give(keys);
    const double estimate = static_cast<double>(groups) + ones * (ones - 1) / (2 * (twos + 1));
    return Sample{n, m, groups, estimate < static_cast<double>(n) ? static_cast<size_t>(estimate) : n};
}

// ---- Few distinct values on a team -----------------------------------------
//
// Where values repeat, each thread's share of the one-thread hash array stays
// in its cache only if the array is its own. So the elements are cut into
// blocks, and
//   1. each block groups its own elements (groupWords over the block, in a
//      hash array of its own that grows as the one-thread one does): its
//      local groups, numbered by first appearance in the block, their keys
//      and first positions, and each element's local group in ic;
//   2. each block counts its keyed local groups per partition (the top
//      kLocalPartBits of their keys' hash), and scatters their indexes into
//      the partitions' lists, a partition's list in block order;
//   3. each partition enters its list in order into a hash array of its
//      own: the first block to hold a key gives the partition's group its
//      first position, so that it is the key's first in the whole input;
//   4. the groups (the partitions' end to end, then every keyless local
//      group) are sorted by first position, which numbers them by first
//      appearance, as one thread does, and each block turns its local
//      groups into those numbers and then its elements' ic.
// A local group's index is block * blockElements + its number in the block;
// per-block and per-partition state is the block's or the partition's, so
// that the answers are the same whatever thread ran them.
constexpr unsigned kLocalPartBits = 6;
constexpr size_t kLocalParts = size_t{1} << kLocalPartBits;
// The fewest elements a block holds: fewer, and the blocks' local groups,
// which step 3 enters again, outnumber the elements.
constexpr size_t kLocalLeastBlock = size_t{1} << 13;

// Memory of one block the caller took: every take is the block's start, as
// inRuns takes its grown hash array only once it gave back the last one and
// enters the groups again from their keys.
struct RegionMemory {
    void* start;
    void* take(size_t) const { return start; }
    void give(void*) const {}
};

// The elements of a block: element i of the view is element from + i of the
// input.
template <class Elements>
struct ShiftedElements {
    Elements elements;
    size_t from;
    QINDEX_ALWAYS_INLINE bool keyAt(size_t i, uint64_t& key) const { return elements.keyAt(from + i, key); }
};

inline size_t localPartOf(uint64_t key) { return static_cast<size_t>(hashWord(key) >> (64 - kLocalPartBits)); }

// The group pass over words on a team through blocks' own tables, as above,
// with the answers of groupWords: first and ic as it fills them. Returns the
// number of groups (0 for a stopped call, which gives back all it took).
template <class Elements, class Memory>
size_t groupWordsLocal(const Elements& elements, size_t n, uint32_t* first, double* ic, unsigned threads,
                       Memory& memory) {
    size_t blocks = 2 * size_t{threads};
    if (blocks > (n + kLocalLeastBlock - 1) / kLocalLeastBlock) blocks = (n + kLocalLeastBlock - 1) / kLocalLeastBlock;
    const size_t blockElements = (n + blocks - 1) / blocks;
    blocks = (n + blockElements - 1) / blockElements;
    auto blockEnd = [&](size_t b) { return (b + 1) * blockElements < n ? (b + 1) * blockElements : n; };
    const size_t blockSlots = mostRunSlots(blockElements);
    // Per local group (by index): key, first position, and its partition
    // group, then its group number; the partitions' lists of indexes; per
    // block: its slots, its local group count and keyless local groups; per
    // block and partition, the count, then where its list segment starts.
    auto* localKeys = static_cast<uint64_t*>(memory.take(blocks * blockElements * sizeof(uint64_t)));
    auto* localFirst = static_cast<uint32_t*>(memory.take(blocks * blockElements * sizeof(uint32_t)));
    auto* localGroup = static_cast<uint32_t*>(memory.take(blocks * blockElements * sizeof(uint32_t)));
    auto* lists = static_cast<uint32_t*>(memory.take(blocks * blockElements * sizeof(uint32_t)));
    auto* slots = static_cast<uint32_t*>(memory.take(blocks * blockSlots * sizeof(uint32_t)));
    auto* counts = static_cast<size_t*>(memory.take((blocks * (kLocalParts + 2) + 3 * kLocalParts + 1) * sizeof(size_t)));
    size_t* localGroups = counts + blocks * kLocalParts;
    size_t* keylessBefore = localGroups + blocks;
    size_t* listStart = keylessBefore + blocks;
    size_t* partGroups = listStart + kLocalParts + 1;
    size_t* partBase = partGroups + kLocalParts;
    auto giveAll = [&] {
        memory.give(counts);
        memory.give(slots);
        memory.give(lists);
        memory.give(localGroup);
        memory.give(localFirst);
        memory.give(localKeys);
    };
    // Steps 1 and 2.
    auto local = [&](Team& team) {
        team.forEach(blocks, [&](size_t b) {
            const size_t from = b * blockElements;
            const ShiftedElements<Elements> shifted{elements, from};
            RegionMemory region{slots + b * blockSlots};
            const size_t groups =
                groupWords(shifted, blockEnd(b) - from, localKeys + from, localFirst + from, ic + from, region);
            size_t* row = counts + b * kLocalParts;
            QINDEX_ZERO(row, kLocalParts * sizeof(size_t));
            size_t keyless = 0;
            for (size_t g = 0; g < groups; ++g) {
                localFirst[from + g] += static_cast<uint32_t>(from);
                if (keyed(elements, localFirst[from + g]))
                    ++row[localPartOf(localKeys[from + g])];
                else
                    ++keyless;
            }
            localGroups[b] = groups;
            keylessBefore[b] = keyless;
        });
        team.alone([&] {
            size_t at = 0;
            for (size_t p = 0; p < kLocalParts; ++p) {
                listStart[p] = at;
                for (size_t b = 0; b < blocks; ++b) {
                    const size_t here = counts[b * kLocalParts + p];
                    counts[b * kLocalParts + p] = at;
                    at += here;
                }
            }
            listStart[kLocalParts] = at;
        });
        team.forEach(blocks, [&](size_t b) {
            const size_t from = b * blockElements;
            size_t* row = counts + b * kLocalParts;
            for (size_t g = 0; g < localGroups[b]; ++g)
                if (keyed(elements, localFirst[from + g])) lists[row[localPartOf(localKeys[from + g])]++] = uint32_t(from + g);
        });
    };
    teamRun(threads, local);
    if (callStopped()) {
        giveAll();
        return 0;
    }
    // Step 3: partition p's group keys and first positions where its list
    // starts, its hash array in a region of its own.
    const size_t listed = listStart[kLocalParts];
    auto* partKeys = static_cast<uint64_t*>(memory.take((listed ? listed : 1) * sizeof(uint64_t)));
    auto* partFirst = static_cast<uint32_t*>(memory.take((listed ? listed : 1) * sizeof(uint32_t)));
    size_t partSlotsAll = 0;
    for (size_t p = 0; p < kLocalParts; ++p) partSlotsAll += mostRunSlots(listStart[p + 1] - listStart[p]);
    auto* partSlots = static_cast<uint32_t*>(memory.take(partSlotsAll * sizeof(uint32_t)));
    auto enter = [&](Team& team) {
        team.forEach(kLocalParts, [&](size_t p) {
            size_t slotsBefore = 0;
            for (size_t q = 0; q < p; ++q) slotsBefore += mostRunSlots(listStart[q + 1] - listStart[q]);
            const size_t start = listStart[p];
            const size_t count = listStart[p + 1] - start;
            uint64_t* keys = partKeys + start;
            GroupTable<uint64_t, MaybeWord> table{GroupKeys<uint64_t>{keys}, HashArray{}};
            RegionMemory region{partSlots + slotsBefore};
            size_t groups = 0;
            if (count == 0) {
                partGroups[p] = 0;
                return;
            }
            inRuns(
                table.array, count, region, [&] { return groups; }, [&](size_t g) { return hashWord(keys[g]); },
                [](size_t) { return true; },
                [&](size_t from, size_t runCount) {
                    const uint32_t* list = lists + start + from;
                    return sweep(table, runCount, [&](size_t k) { return MaybeWord{localKeys[list[k]], true}; },
                                 [&](size_t k, MaybeWord key, const Probe<MaybeWord>& probe) {
                                     const uint32_t index = list[k];
                                     if (const uint32_t held = enterRef(table, probe, groups + 1)) {
                                         localGroup[index] = held - 1;
                                         return true;
                                     }
                                     keys[groups] = key.word;
                                     partFirst[start + groups] = localFirst[index];
                                     localGroup[index] = static_cast<uint32_t>(groups++);
                                     return true;
                                 });
                },
                kLocalPartBits);
            partGroups[p] = groups;
        });
    };
    teamRun(threads, enter);
    auto giveParts = [&] {
        memory.give(partSlots);
        memory.give(partFirst);
        memory.give(partKeys);
    };
    if (callStopped()) {
        giveParts();
        giveAll();
        return 0;
    }
    // Step 4: the groups' numbers before sorting: partition p's from
    // partBase[p], the keyless ones of block b from keyed + keylessBefore[b].
    size_t groups = 0;
    for (size_t p = 0; p < kLocalParts; ++p) {
        partBase[p] = groups;
        groups += partGroups[p];
    }
    for (size_t b = 0; b < blocks; ++b) {
        const size_t keyless = keylessBefore[b];
        keylessBefore[b] = groups;
        groups += keyless;
    }
    auto* sortKeys = static_cast<uint64_t*>(memory.take(2 * groups * sizeof(uint64_t)));
    auto* sortItems = static_cast<uint32_t*>(memory.take(2 * groups * sizeof(uint32_t)));
    auto number = [&](Team& team) {
        team.forEach(kLocalParts, [&](size_t p) {
            for (size_t g = 0; g < partGroups[p]; ++g) {
                sortKeys[partBase[p] + g] = partFirst[listStart[p] + g];
                sortItems[partBase[p] + g] = static_cast<uint32_t>(partBase[p] + g);
            }
        });
        team.forEach(blocks, [&](size_t b) {
            const size_t from = b * blockElements;
            size_t keyless = keylessBefore[b];
            for (size_t g = 0; g < localGroups[b]; ++g) {
                const size_t index = from + g;
                if (keyed(elements, localFirst[index])) {
                    localGroup[index] += static_cast<uint32_t>(partBase[localPartOf(localKeys[index])]);
                } else {
                    sortKeys[keyless] = localFirst[index];
                    sortItems[keyless] = static_cast<uint32_t>(keyless);
                    localGroup[index] = static_cast<uint32_t>(keyless++);
                }
            }
        });
    };
    teamRun(threads, number);
    giveParts();
    if (callStopped()) {
        memory.give(sortItems);
        memory.give(sortKeys);
        giveAll();
        return 0;
    }
    const SortedPairs<uint32_t> sorted =
        radixSortPairs(sortKeys, sortItems, sortKeys + groups, sortItems + groups, groups);
    uint32_t* rank = sorted.items == sortItems ? sortItems + groups : sortItems;
    for (size_t r = 0; r < groups; ++r) {
        first[r] = static_cast<uint32_t>(sorted.keys[r]);
        rank[sorted.items[r]] = static_cast<uint32_t>(r + 1);
    }
    auto renumber = [&](Team& team) {
        team.forEach(blocks, [&](size_t b) {
            const size_t from = b * blockElements;
            uint32_t* group = localGroup + from;
            for (size_t g = 0; g < localGroups[b]; ++g) group[g] = rank[group[g]];
            for (size_t i = from, end = blockEnd(b); i < end; ++i)
                ic[i] = static_cast<double>(group[static_cast<size_t>(ic[i]) - 1]);
        });
    };
    teamRun(threads, renumber);
    memory.give(sortItems);
    memory.give(sortKeys);
    giveAll();
    return callStopped() ? 0 : groups;
}

// ---- Nearly every value distinct, sorted ------------------------------------
//
// Where nearly every value is distinct a hash array holds a group per
// element and outgrows the caches, and its groups must still be sorted. So
// the sorted order skips it: every element's (key, position) pair is sorted
// by key, stably (sortKeysThreaded on a team, radixSortPairs on one thread),
// an element without key sorting as the largest word (rowSortWord's rule),
// and the groups are then the runs of equal keys, each keyless element a run
// of its own: a run's first pair has its first position, and each element's
// place in c is its run's number.

// The fewest pairs that the sort of all elements on one thread sorts in
// buckets first.
constexpr size_t kSortBucketsLeast = size_t{1} << 21;

// Whether sorted pair r starts a run.
template <class Elements>
QINDEX_ALWAYS_INLINE bool startsRun(const Elements& elements, const uint64_t* keys, const uint32_t* items, size_t r) {
    return r == 0 || keys[r] != keys[r - 1] || (keys[r] == ~uint64_t{0} && !keyed(elements, items[r]));
}

// The sorted answers through the sort of all pairs: ic = storage's group
// column (n), which holds spare keys of the sort until the runs are
// numbered; ia = storage.firstColumn(groups) once they are, and the keys
// given back. Returns the groups (0 for a stopped call, which then took
// nothing more and made no ia).
template <class Elements, class Memory, class Storage>
size_t uniqueBySort(const Elements& elements, size_t n, double* ic, unsigned threads, Memory& memory,
                    Storage& storage) {
    const size_t piece = parts::kChunkWords;
    const size_t pieces = (n + piece - 1) / piece;
    auto pieceEnd = [&](size_t c) { return (c + 1) * piece < n ? (c + 1) * piece : n; };
    auto* keys = static_cast<uint64_t*>(memory.take(n * sizeof(uint64_t)));
    auto* items = static_cast<uint32_t*>(memory.take(2 * n * sizeof(uint32_t)));
    auto* runsBefore = static_cast<size_t*>(memory.take(pieces * sizeof(size_t)));
    uint64_t* spareKeys = reinterpret_cast<uint64_t*>(ic);
    uint32_t* spareItems = items + n;
    // Past the caches the bucket pass of sortKeysThreaded, whose buckets
    // each sort in the cache, beats the passes of radixSortPairs over every
    // pair, on one thread too.
    const bool buckets = threads > 1 || n >= kSortBucketsLeast;
    const size_t sortChunks = 4 * size_t{threads};
    uint32_t* counts =
        buckets ? static_cast<uint32_t*>(memory.take(sortChunks * kSortBuckets * sizeof(uint32_t))) : nullptr;
    auto giveAll = [&] {
        if (counts) memory.give(counts);
        memory.give(runsBefore);
        memory.give(items);
        if (keys) memory.give(keys);
    };
    auto fill = [&](Team& team) {
        team.forEach(pieces, [&](size_t c) {
            for (size_t i = c * piece, end = pieceEnd(c); i < end; ++i) {
                uint64_t key;
                keys[i] = elements.keyAt(i, key) ? key : ~uint64_t{0};
                items[i] = static_cast<uint32_t>(i);
            }
        });
    };
    teamRun(threads, fill);
    SortedPairs<uint32_t> sorted{spareKeys, spareItems};
    if (!callStopped()) {
        if (buckets)
            sortKeysThreaded(keys, items, spareKeys, spareItems, n, sortChunks, counts, threads);
        else
            sorted = radixSortPairs(keys, items, spareKeys, spareItems, n);
    }
    // The runs each piece starts, then the runs before it.
    auto count = [&](Team& team) {
        team.forEach(pieces, [&](size_t c) {
            size_t runs = 0;
            for (size_t r = c * piece, end = pieceEnd(c); r < end; ++r)
                runs += startsRun(elements, sorted.keys, sorted.items, r);
            runsBefore[c] = runs;
        });
    };
    if (!callStopped()) teamRun(threads, count);
    if (callStopped()) {
        giveAll();
        return 0;
    }
    size_t groups = 0;
    for (size_t c = 0; c < pieces; ++c) {
        const size_t runs = runsBefore[c];
        runsBefore[c] = groups;
        groups += runs;
    }
    // Each pair's run number goes where the pairs' other items were. From
    // there the runs give ia and ic, so the keys are given back first, and
    // ia takes their place: the call's peak is the sort's. ic may hold the
    // sorted keys until the runs are numbered.
    uint32_t* runOf = sorted.items == items ? spareItems : items;
    auto number = [&](Team& team) {
        team.forEach(pieces, [&](size_t c) {
            size_t run = runsBefore[c];
            for (size_t r = c * piece, end = pieceEnd(c); r < end; ++r) {
                run += startsRun(elements, sorted.keys, sorted.items, r);
                runOf[r] = static_cast<uint32_t>(run);
            }
        });
    };
    teamRun(threads, number);
    memory.give(keys);
    keys = nullptr;
    double* ia = storage.firstColumn(groups);
    auto answer = [&](Team& team) {
        team.forEach(pieces, [&](size_t c) {
            for (size_t r = c * piece, end = pieceEnd(c); r < end; ++r) {
                const uint32_t run = runOf[r];
                if (r == 0 || run != runOf[r - 1]) ia[run - 1] = static_cast<double>(sorted.items[r]) + 1;
                ic[sorted.items[r]] = static_cast<double>(run);
            }
        });
    };
    teamRun(threads, answer);
    giveAll();
    return callStopped() ? 0 : groups;
}

}  // namespace uniquecore

// How a call of words is answered: a group pass on one thread
// (groupWords), on a team through the blocks' own tables where values repeat
// (groupWordsLocal) or through the partitioned build where they do not
// (groupThreaded), or, sorted with many distinct, the sort of all
// elements (uniqueBySort), on a team or on one thread.
enum class WordsRoute { OneThread, Local, Partitioned, Sort };

// The route of a call: a call of fewer than kUniqueSampledValues elements
// (or leastThreaded, for the tests) takes one thread without a look, as
// does a stable one on one thread; any other looks at a sample of its
// elements (Sample).
template <class Elements, class Memory>
WordsRoute wordsRouteOf(const Elements& elements, const UniqueCall& call, Memory& memory) {
    const size_t least = call.leastThreaded < kUniqueThreadedValues ? call.leastThreaded : kUniqueSampledValues;
    if (call.n < least || call.n < 8) return WordsRoute::OneThread;
    const bool threads = parts::takesThreads(call.n, call.threads, call.leastThreaded);
    if (!threads && call.order == UniqueOrder::Stable) return WordsRoute::OneThread;
    using namespace uniquecore;
    const Sample sample = threads ? sampleOf(elements, call.n, memory, false, kThreadedSampleElements)
                                  : sampleOf(elements, call.n, memory, true);
    if (call.order == UniqueOrder::Sorted && (threads ? sample.manyDistinct() : sample.mostlyDistinct()))
        return WordsRoute::Sort;
    if (!threads) return WordsRoute::OneThread;
    return sample.fewDistinct() ? WordsRoute::Local : WordsRoute::Partitioned;
}

// qunique over words. ic = storage.groupColumn(n) is taken first and holds
// the group numbers from the group pass on; ia = storage.firstColumn(groups)
// once the groups are counted. Every route (wordsRouteOf) gives the same
// answers. A stopped call (callStopped) returns once its pass sees the
// stop, with everything it took given back.
template <class Elements, class Memory, class Storage>
UniqueResult uniqueWordsRun(const Elements& elements, const UniqueCall& call, Memory& memory, Storage& storage) {
    using namespace uniquecore;
    const size_t n = call.n;
    double* ic = takeGroupColumn(storage, n);
    if (n == 0) return UniqueResult{0, 0};
    const WordsRoute route = wordsRouteOf(elements, call, memory);
    if (callStopped()) return UniqueResult{0, 0};
    if (route == WordsRoute::Sort) {
        const unsigned threads = parts::takesThreads(n, call.threads, call.leastThreaded) ? call.threads : 1;
        return UniqueResult{uniqueBySort(elements, n, ic, threads, memory, storage), 0};
    }
    const bool threaded = route != WordsRoute::OneThread;
    // Both blocks are filled a group at a time: pages past the last group
    // are never touched (keys, on threads, only once the build is given
    // back).
    auto* keys = static_cast<uint64_t*>(memory.take(n * sizeof(uint64_t)));
    auto* first = static_cast<uint32_t*>(memory.take(n * sizeof(uint32_t)));
    size_t groups = 0;
    if (route == WordsRoute::Partitioned)
        groups = groupThreaded(KeyRecords<Elements>{&elements}, n, first, ic, call.threads, memory);
    else if (route == WordsRoute::Local)
        groups = groupWordsLocal(elements, n, first, ic, call.threads, memory);
    else
        groups = groupWords(elements, n, keys, first, ic, memory);
    if (callStopped()) {
        memory.give(first);
        memory.give(keys);
        return UniqueResult{0, 0};
    }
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

// Whether two rows of cols key words are equal: every word is compared, so
// that the loop's end does not hang on the data.
QINDEX_ALWAYS_INLINE bool sameWords(const uint64_t* a, const uint64_t* b, size_t cols) {
    uint64_t differs = 0;
    for (size_t j = 0; j < cols; ++j) differs |= a[j] ^ b[j];
    return differs == 0;
}

// The rows from..from + count of a group pass over rows, kSweepBlock at a
// time: a block's rows are read out once, column by column, into block (room
// for kSweepBlock rows of cols words), each element as the word it sorts by
// (its key, or the largest word for one without key, which no key of a class
// with keyless elements reaches: the key of +Inf lies below it); then their
// hashes are made and, in an array past the nearer caches (kNearSlots),
// their home slots asked for, then the groups whose rows those slots name
// (for a tag equal to the probe's); and then each row is found or entered
// in order, as enterRef does, and its group stored in ic. A new group's
// row, keyless or not, is copied into words at g * cols, and its first
// position into first; a keyless row is never entered, as it
// equals nothing. The copies of the view and the array are local (see
// nearGroupRun). groups is the count so far, and after. Returns false once
// the call is stopped (callStopped, asked every kStopStride rows). kCols,
// when not 0, is the matrix's columns, known to the compiler, so that each
// row's loops over its columns unroll (uniqueRowsRun takes it for 2).
template <size_t kCols, class Rows>
bool groupRowsRun(const Rows& rows, size_t from, size_t count, const HashArray& array, uint64_t* words,
                  uint32_t* first, double* ic, size_t& groups, uint64_t* block) {
    const Rows view = rows;
    const HashArray own = array;
    const size_t cols = kCols != 0 ? kCols : view.cols;
    size_t made = groups;
    uint64_t hashes[kSweepBlock];
    size_t homes[kSweepBlock];
    uint8_t held[kSweepBlock];
    const bool far = own.slots > kNearSlots;
    for (size_t base = 0; base < count; base += kSweepBlock) {
        if (base % kStopStride == 0 && callStopped()) {
            groups = made;
            return false;
        }
        const size_t size = count - base < kSweepBlock ? count - base : kSweepBlock;
        const size_t at = from + base;
        for (size_t k = 0; k < size; ++k) held[k] = 1;
        for (size_t j = 0, column = at; j < cols; ++j, column += view.rows) {
            for (size_t k = 0; k < size; ++k) {
                uint64_t key = 0;
                const bool keyed = view.keys.keyAt(column + k, key);
                held[k] &= static_cast<uint8_t>(keyed);
                block[k * cols + j] = keyed ? key : ~uint64_t{0};
            }
        }
        for (size_t k = 0; k < size; ++k) {
            hashes[k] = values::rowHashOfWords(block + k * cols, cols);
            homes[k] = wholeHomeSlot(own, hashes[k]);
            if (far && held[k]) prefetchHome(own, homes[k]);
        }
        for (size_t k = 0; k < size && far; ++k) {
            if (!held[k]) continue;
            const ProbeSequence sequence(own, hashes[k], homes[k]);
            const uint32_t word = *sequence.slot();
            if (word != 0 && sequence.tagged(word)) QINDEX_PREFETCH(&words[(sequence.refOf(word) - 1) * cols]);
        }
        for (size_t k = 0; k < size; ++k) {
            const size_t i = at + k;
            const uint64_t* row = block + k * cols;
            if (held[k]) {
                ProbeSequence sequence(own, hashes[k], homes[k]);
                if (const uint32_t found =
                        sequence.walk([&](uint32_t ref) { return sameWords(words + (ref - 1) * cols, row, cols); })) {
                    ic[i] = static_cast<double>(sequence.refOf(found));
                    continue;
                }
                *sequence.slot() = sequence.wordFor(made + 1);
            }
            std::memcpy(words + made * cols, row, cols * sizeof(uint64_t));
            first[made] = static_cast<uint32_t>(i);
            ic[i] = static_cast<double>(++made);
        }
    }
    groups = made;
    return true;
}

// The group pass over the rows of a matrix on one thread, the rows a block
// at a time through groupRowsRun: a group's row of key words is kept in
// words at g * cols, filled a group at a time (the pages past the last
// group are never touched). words has room for n rows. Returns the number
// of groups.
template <class Rows, class Memory>
size_t groupRows(const Rows& rows, size_t n, uint64_t* words, uint32_t* first, double* ic, Memory& memory) {
    const size_t cols = rows.cols;
    const size_t blockRows = n < kSweepBlock ? n : kSweepBlock;
    auto* block = static_cast<uint64_t*>(memory.take((cols ? blockRows * cols : 1) * sizeof(uint64_t)));
    HashArray array{};
    size_t groups = 0;
    inRuns(
        array, n, memory, [&] { return groups; },
        [&](size_t g) { return values::rowHashOfWords(words + g * cols, cols); },
        [&](size_t g) {
            // A keyless row's words hold the largest word, which a key of
            // a class with keyless elements never is: a row without it is
            // keyed, and only one with it is looked at in the matrix.
            const uint64_t* row = words + g * cols;
            uint64_t all = ~uint64_t{0};
            for (size_t j = 0; j < cols; ++j) all &= ~row[j] ? ~uint64_t{0} : 0;
            return all != 0 || rows.rowHeld(first[g]);
        },
        [&](size_t from, size_t count) {
            if (cols == 2) return groupRowsRun<2>(rows, from, count, array, words, first, ic, groups, block);
            return groupRowsRun<0>(rows, from, count, array, words, first, ic, groups, block);
        });
    memory.give(block);
    return groups;
}

// Each group's row of key words, as groupRowsRun keeps them, into words at
// g * cols, read from its first row, on a team.
template <class Rows>
void keepRowWords(const Rows& rows, const uint32_t* first, size_t groups, uint64_t* words, unsigned threads) {
    const size_t cols = rows.cols;
    auto all = [&](Team& team) {
        forEachPiece(team, groups, [&](size_t g) {
            for (size_t j = 0, at = first[g]; j < cols; ++j, at += rows.rows) {
                uint64_t key = 0;
                words[g * cols + j] = rows.keys.keyAt(at, key) ? key : ~uint64_t{0};
            }
        });
    };
    teamRun(threads, all);
}

// Column j of the groups' kept words in the order `order`, into keys, on a
// team.
inline void columnInOrder(const uint64_t* words, size_t cols, size_t j, const uint32_t* order, size_t groups,
                          uint64_t* keys, unsigned threads) {
    auto all = [&](Team& team) { forEachPiece(team, groups, [&](size_t r) { keys[r] = words[order[r] * cols + j]; }); };
    teamRun(threads, all);
}

// The rows of a matrix as elements whose key is the row's hash, none for a
// keyless row: what a sample of the rows groups. And texts alike, none for
// an element without text, read on the caller's thread.
template <class Rows>
struct RowHashes {
    const Rows* rows;
    QINDEX_ALWAYS_INLINE bool keyAt(size_t r, uint64_t& key) const { return rows->rowHash(r, key); }
};

template <class TextAt>
struct TextHashes {
    const TextAt* texts;
    bool keyAt(size_t i, uint64_t& key) const {
        const TextView text = (*texts)(i);
        if (!text.data) return false;
        key = hashText(text.data, text.length);
        return true;
    }
};

}  // namespace uniquecore

// qunique over the rows of a matrix, as uniqueWordsRun over its words: a
// group's key is its first row's key words. A call of leastThreaded
// elements or more (a row of k columns counts k) on threads looks at a
// sample of its rows' hashes (sampleOf): with few distinct rows, which one
// thread's hash array holds in its caches, it takes one thread's pass
// (groupRows), as a smaller call does; otherwise the partitioned build on
// its threads over the rows themselves, each record keeping its row's
// hash. Sorted, the rows are ordered by their words, the first column
// first: a stable radix sort per column, from the last to the first, over
// every group, keyless ones too, by the words the group pass kept (on
// threads, read from each group's first row once the groups are known),
// the sort on the team where there are leastThreaded groups or more.
template <class Rows, class Memory, class Storage>
UniqueResult uniqueRowsRun(const Rows& rows, const UniqueCall& call, Memory& memory, Storage& storage) {
    using namespace uniquecore;
    const size_t n = call.n;
    double* ic = takeGroupColumn(storage, n);
    if (n == 0) return UniqueResult{0, 0};
    // rows.cols is at most the elements over the rows, so the products fit.
    const size_t cols = rows.cols;
    bool threaded = cols > 0 && n >= 8 && parts::takesThreads(n, call.threads, 1) && n * cols >= call.leastThreaded;
    if (threaded) {
        threaded = !sampleOf(RowHashes<Rows>{&rows}, n, memory, false, kFewSampleElements).fewDistinct();
        if (callStopped()) return UniqueResult{0, 0};
    }
    auto* first = static_cast<uint32_t*>(memory.take(n * sizeof(uint32_t)));
    uint64_t* words = nullptr;
    size_t groups = 0;
    if (threaded) {
        groups = groupThreaded(values::RowRecords<Rows>{rows}, n, first, ic, call.threads, memory);
    } else {
        words = static_cast<uint64_t*>(memory.take((cols ? n * cols : 1) * sizeof(uint64_t)));
        groups = groupRows(rows, n, words, first, ic, memory);
    }
    auto giveAll = [&] {
        if (words) memory.give(words);
        memory.give(first);
    };
    if (callStopped()) {
        giveAll();
        return UniqueResult{0, 0};
    }
    double* ia = storage.firstColumn(groups);
    if (call.order == UniqueOrder::Stable) {
        placeStable(first, groups, ia);
        giveAll();
        return UniqueResult{groups, 0};
    }
    if (!words) {
        words = static_cast<uint64_t*>(memory.take(groups * cols * sizeof(uint64_t)));
        keepRowWords(rows, first, groups, words, call.threads);
    }
    auto* items = static_cast<uint32_t*>(memory.take(2 * groups * sizeof(uint32_t)));
    auto* keys = static_cast<uint64_t*>(memory.take(groups * sizeof(uint64_t)));
    const bool sortThreaded = threaded && groups >= call.leastThreaded;
    const size_t sortChunks = 4 * size_t{call.threads};
    auto* counts = sortThreaded
                       ? static_cast<uint32_t*>(memory.take(sortChunks * kSortBuckets * sizeof(uint32_t)))
                       : nullptr;
    // The sort's spare keys lie in ia, as for words.
    auto* spareKeys = reinterpret_cast<uint64_t*>(ia);
    for (size_t g = 0; g < groups; ++g) items[g] = static_cast<uint32_t>(g);
    uint32_t* order = items;
    bool stopped = false;
    for (size_t j = cols; j-- > 0 && !stopped;) {
        uint32_t* spare = order == items ? items + groups : items;
        if (sortThreaded) {
            columnInOrder(words, cols, j, order, groups, keys, call.threads);
            sortKeysThreaded(keys, order, spareKeys, spare, groups, sortChunks, counts, call.threads);
            order = spare;
            // A stopped team leaves the order partly unwritten.
            stopped = callStopped();
        } else {
            for (size_t r = 0; r < groups; ++r) keys[r] = words[order[r] * cols + j];
            order = radixSortPairs(keys, order, spareKeys, spare, groups).items;
        }
    }
    if (!stopped) {
        uint32_t* rank = order == items ? items + groups : items;
        if (threaded)
            placeThreaded(order, first, groups, rank, ia, ic, n, call.threads);
        else
            place(order, first, groups, rank, ia, ic, n);
    }
    if (counts) memory.give(counts);
    memory.give(keys);
    memory.give(items);
    giveAll();
    return UniqueResult{stopped ? 0 : groups, 0};
}

namespace uniquecore {

// The 8 bytes of a text from byte `at` as a word, the first the most
// significant, bytes past the text's end 0.
inline uint64_t textWordAt(TextView text, size_t at) {
    if (at + 8 <= text.length) {
        uint64_t word;
        std::memcpy(&word, text.data + at, sizeof word);
#if !defined(QINDEX_BIG_ENDIAN)
        word = (word & 0x00FF00FF00FF00FFu) << 8 | (word >> 8 & 0x00FF00FF00FF00FFu);
        word = (word & 0x0000FFFF0000FFFFu) << 16 | (word >> 16 & 0x0000FFFF0000FFFFu);
        word = word << 32 | word >> 32;
#endif
        return word;
    }
    uint64_t word = 0;
    for (size_t k = 0; at + k < text.length; ++k)
        word |= uint64_t{static_cast<unsigned char>(text.data[at + k])} << (56 - 8 * k);
    return word;
}

// Whether text a comes before text b: by their bytes as unsigned values, a
// text before every longer one it begins; 8 bytes at a time (textWordAt),
// whose zeros past a text's end never put it after a text it begins.
inline bool textBefore(TextView a, TextView b) {
    const size_t common = a.length < b.length ? a.length : b.length;
    for (size_t at = 0; at < common; at += 8) {
        const uint64_t x = textWordAt(a, at);
        const uint64_t y = textWordAt(b, at);
        if (x != y) return x < y;
    }
    return a.length < b.length;
}

// Sorts count items by before(a, b), stably: a bottom-up merge sort between
// items and spare (room for count each), runs of 16 sorted by insertion
// first. Returns the array that holds the sorted items, items or spare,
// or, once the call is stopped (callStopped, asked every kStopStride
// items), the one it was filling, unsorted.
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
            if (start / kStopStride != end / kStopStride && callStopped()) return from;
        }
        uint32_t* was = from;
        from = to;
        to = was;
    }
    return from;
}

// The word offset from which sortTextRun leaves a run of texts that share
// every word before it to mergeSort: 8 words of the texts' start.
constexpr size_t kTextRunWordsLeast = 64;

// Sorts the run order[0..count) of distinct texts keys[order[k]], which
// share their words before byte `at`, into the order textBefore gives, by
// their words from `at` on: the run's words at `at` go into words (room for
// count), are sorted by radixSortPairs with spareWords (room for count) and
// spare (room for count items) as its spare arrays, and each run of equal
// words among them is sorted on from the next word; a run whose texts all
// end by `at` differs only in length, and one that shares its first
// kTextRunWordsLeast bytes is sorted by mergeSort. The sorted run ends in
// order.
inline void sortTextRun(const TextView* keys, uint32_t* order, uint32_t* spare, uint64_t* words,
                        uint64_t* spareWords, size_t count, size_t at) {
    auto before = [keys](uint32_t a, uint32_t b) { return textBefore(keys[a], keys[b]); };
    bool byMerge = count <= 16 || at >= kTextRunWordsLeast;
    if (!byMerge) {
        size_t longest = 0;
        for (size_t k = 0; k < count; ++k)
            if (keys[order[k]].length > longest) longest = keys[order[k]].length;
        byMerge = longest <= at;
    }
    if (byMerge) {
        // Equal in every word to their ends, such texts come shorter first,
        // as textBefore has them.
        const uint32_t* run = mergeSort(order, spare, count, before);
        if (run != order) std::memcpy(order, run, count * sizeof(uint32_t));
        return;
    }
    for (size_t k = 0; k < count; ++k) words[k] = textWordAt(keys[order[k]], at);
    const SortedPairs<uint32_t> sorted = radixSortPairs(words, order, spareWords, spare, count);
    if (sorted.items != order) std::memcpy(order, sorted.items, count * sizeof(uint32_t));
    // The sorted words stay where they are for the runs' bounds; the other
    // array takes the next words of each run.
    uint64_t* next = sorted.keys == words ? spareWords : words;
    for (size_t r = 0; r < count && !callStopped();) {
        size_t end = r + 1;
        while (end < count && sorted.keys[end] == sorted.keys[r]) ++end;
        if (end - r > 1) {
            // The run's own sorted words are no longer read once its bounds
            // are known: they are the next level's spare words.
            sortTextRun(keys, order + r, spare + r, next + r, sorted.keys + r, end - r, at + 8);
        }
        r = end;
    }
}

// Sorts the groups of distinct texts keys[0..groups) into the order
// textBefore gives: by their words, the first one first (textWordAt,
// sortTextRun), in items (room for 2 * groups) and prefixes (room for
// 2 * groups words). Returns where the sorted groups lie in items, the
// other half free.
inline uint32_t* sortTexts(const TextView* keys, size_t groups, uint32_t* items, uint64_t* prefixes) {
    for (size_t g = 0; g < groups; ++g) items[g] = static_cast<uint32_t>(g);
    sortTextRun(keys, items, items + groups, prefixes, prefixes + groups, groups, 0);
    return items;
}

// sortTexts on a team: every group's first word, then the sort of those
// words on the team (sortKeysThreaded), and then each run of equal first
// words by sortTextRun from the ninth byte on, the runs shared out by the
// piece they start in (the sorted words stay as they are while the runs are
// told apart: each run's own scratch is in words, room for 3 * groups).
// items as for sortTexts; counts as for sortKeysThreaded. Returns where the
// sorted groups lie in items, the other half free (unsorted once the call
// is stopped).
inline uint32_t* sortTextsThreaded(const TextView* keys, size_t groups, uint32_t* items, uint64_t* words,
                                   size_t chunks, uint32_t* counts, unsigned threads) {
    uint64_t* first = words;
    uint64_t* sortedWords = words + groups;
    uint64_t* more = words + 2 * groups;
    uint32_t* order = items + groups;
    auto firstWords = [&](Team& team) {
        forEachPiece(team, groups, [&](size_t g) {
            items[g] = static_cast<uint32_t>(g);
            first[g] = textWordAt(keys[g], 0);
        });
    };
    teamRun(threads, firstWords);
    if (callStopped()) return items;
    sortKeysThreaded(first, items, sortedWords, order, groups, chunks, counts, threads);
    if (callStopped()) return order;
    auto runs = [&](Team& team) {
        forEachPiece(team, groups, [&](size_t r) {
            if (r != 0 && sortedWords[r] == sortedWords[r - 1]) return;
            size_t last = r + 1;
            while (last < groups && sortedWords[last] == sortedWords[r]) ++last;
            if (last - r > 1) sortTextRun(keys, order + r, items + r, first + r, more + r, last - r, 8);
        });
    };
    teamRun(threads, runs);
    return order;
}

// The record view of the partitioned build over texts whose hashes a pass
// before it made: a record keeps its text's hash, and two records with
// equal hashes hold the same key when their texts are equal.
template <class Shared>
struct HashedTexts {
    const Shared* texts;
    const uint64_t* hashes;
    bool skips(size_t) const { return false; }
    uint64_t firstValue(size_t i) const { return hashes[i]; }
    uint64_t value(size_t i) const { return hashes[i]; }
    uint64_t hashOf(uint64_t value) const { return value; }
    bool same(uint64_t a, uint32_t pa, uint64_t b, uint32_t pb) const {
        return a == b && sameText(texts->at(pa), texts->at(pb));
    }
};

// The group pass over texts on a team: the texts are read as SharedTexts
// reads them (by the threads in place, or first by the caller into a
// block), each chunk of positions hashing its own and noting its first
// element without text and whether it left one to the caller; the caller
// reads those, and then the partitioned build groups the texts by their
// hashes (HashedTexts), and each group's key is its first text. Returns the
// number of groups; notText as for uniqueTextsRun, with no group then made.
template <class TextAt, class Memory>
size_t groupTextsThreaded(const TextAt& textAt, size_t n, TextView* keys, uint32_t* first, double* ic,
                          unsigned threads, Memory& memory, size_t& notText) {
    using Shared = SharedTexts<TextAt>;
    const size_t piece = parts::kChunkWords;
    const size_t chunks = (n + piece - 1) / piece;
    PackedViews views;
    Shared texts = sharedTextsOf(textAt, n, views, memory);
    auto* hashes = static_cast<uint64_t*>(memory.take(n * sizeof(uint64_t)));
    // Per chunk: its first element without text (n for none), then
    // whether it left an element to the caller.
    auto* none = static_cast<size_t*>(memory.take(chunks * (sizeof(size_t) + 1)));
    auto* left = reinterpret_cast<unsigned char*>(none + chunks);
    auto hashAll = [&](Team& team) {
        team.forEach(chunks, [&](size_t c) {
            size_t noText = n;
            bool leftHere = false;
            for (size_t i = c * piece, end = i + piece < n ? i + piece : n; i < end; ++i) {
                const TextView text = texts.entering(i);
                if (!text.data) {
                    if (noText == n) noText = i;
                    continue;
                }
                if (texts.leftOut(text)) {
                    leftHere = true;
                    continue;
                }
                hashes[i] = hashText(text.data, text.length);
            }
            none[c] = noText;
            left[c] = leftHere ? 1 : 0;
        });
    };
    if (!callStopped()) teamRun(threads, hashAll);
    size_t* leftPositions = nullptr;
    auto giveAll = [&] {
        if (leftPositions) memory.give(leftPositions);
        memory.give(none);
        memory.give(hashes);
        views.give(memory);
    };
    if (callStopped()) {
        giveAll();
        return 0;
    }
    size_t firstNone = n;
    for (size_t c = 0; c < chunks && firstNone == n; ++c) firstNone = none[c];
    if constexpr (Shared::kInPlace) {
        // The elements left to the caller's thread, read here in rising
        // position, up to the first element without text.
        size_t count = 0;
        for (size_t c = 0; c < chunks; ++c)
            for (size_t i = c * piece, end = i + piece < n ? i + piece : n; left[c] && i < end; ++i)
                count += texts.leftOut(texts.entering(i)) ? 1 : 0;
        if (count != 0) {
            leftPositions = static_cast<size_t*>(memory.take(count * (sizeof(size_t) + sizeof(TextView))));
            auto* leftViews = reinterpret_cast<TextView*>(leftPositions + count);
            size_t k = 0;
            for (size_t c = 0; c < chunks; ++c)
                for (size_t i = c * piece, end = i + piece < n ? i + piece : n; left[c] && i < end; ++i) {
                    if (!texts.leftOut(texts.entering(i))) continue;
                    const TextView text = textAt(i);
                    if (!text.data && i < firstNone) firstNone = i;
                    if (text.data) hashes[i] = hashText(text.data, text.length);
                    leftPositions[k] = i;
                    leftViews[k++] = text;
                }
            texts = Shared{&textAt, leftPositions, leftViews, count};
        }
    }
    if (firstNone != n) {
        notText = firstNone + 1;
        giveAll();
        return 0;
    }
    const size_t groups = groupThreaded(HashedTexts<Shared>{&texts, hashes}, n, first, ic, threads, memory);
    auto keep = [&](Team& team) { forEachPiece(team, groups, [&](size_t g) { keys[g] = texts.at(first[g]); }); };
    if (!callStopped()) teamRun(threads, keep);
    giveAll();
    return groups;
}

}  // namespace uniquecore

// qunique over texts, as uniqueWordsRun over words: a group's key is its
// first element's text, which the view keeps valid for the call; sorted by
// sortTexts. From leastThreaded texts on threads, the group pass and the
// sort run on the team (groupTextsThreaded, sortTextsThreaded). An element
// without text stops the call (notText), with nothing left taken.
template <class Texts, class Memory, class Storage>
UniqueResult uniqueTextsRun(const Texts& texts, const UniqueCall& call, Memory& memory, Storage& storage) {
    using namespace uniquecore;
    const size_t n = call.n;
    double* ic = takeGroupColumn(storage, n);
    if (n == 0) return UniqueResult{0, 0};
    auto* keys = static_cast<TextView*>(memory.take(n * sizeof(TextView)));
    auto* first = static_cast<uint32_t*>(memory.take(n * sizeof(uint32_t)));
    size_t groups = 0;
    size_t notText = 0;
    bool threaded = n >= 8 && parts::takesThreads(n, call.threads, call.leastThreaded);
    if (threaded) {
        threaded = !sampleOf(TextHashes<Texts>{&texts}, n, memory, false, kFewSampleElements).fewDistinct();
        if (callStopped()) {
            memory.give(first);
            memory.give(keys);
            return UniqueResult{0, 0};
        }
    }
    if (threaded) {
        groups = groupTextsThreaded(texts, n, keys, first, ic, call.threads, memory, notText);
    } else {
        GroupTable<TextView, TextView> table{GroupKeys<TextView>{keys}, HashArray{}};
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
    }
    if (notText != 0 || callStopped()) {
        memory.give(first);
        memory.give(keys);
        return UniqueResult{groups, notText};
    }
    double* ia = storage.firstColumn(groups);
    if (call.order == UniqueOrder::Stable) {
        placeStable(first, groups, ia);
    } else {
        auto* items = static_cast<uint32_t*>(memory.take(2 * groups * sizeof(uint32_t)));
        const bool sortThreaded = threaded && groups >= call.leastThreaded;
        auto* prefixes = static_cast<uint64_t*>(memory.take((sortThreaded ? 3 : 2) * groups * sizeof(uint64_t)));
        uint32_t* order = nullptr;
        if (sortThreaded) {
            const size_t sortChunks = 4 * size_t{call.threads};
            auto* counts = static_cast<uint32_t*>(memory.take(sortChunks * kSortBuckets * sizeof(uint32_t)));
            order = sortTextsThreaded(keys, groups, items, prefixes, sortChunks, counts, call.threads);
            memory.give(counts);
        } else {
            order = sortTexts(keys, groups, items, prefixes);
        }
        memory.give(prefixes);
        if (callStopped()) {
            memory.give(items);
            memory.give(first);
            memory.give(keys);
            return UniqueResult{0, 0};
        }
        uint32_t* rank = order == items ? items + groups : items;
        if (threaded)
            placeThreaded(order, first, groups, rank, ia, ic, n, call.threads);
        else
            place(order, first, groups, rank, ia, ic, n);
        memory.give(items);
    }
    memory.give(first);
    memory.give(keys);
    return UniqueResult{groups, 0};
}
