// The partitioned build, by a team of threads, over a record view: the
// threaded paths of qgroupNum (over 8-byte words, WordRecords) and of
// qismember's build (over its values, rows and texts, membership.h's record
// views). It gives exactly the ordinals of the one-thread table, for every
// input.
//
//   chunk       a run of chunkWords (or fewer) consecutive positions of the
//               keys; chunks are what the passes over the input share out.
//   partition   the keys whose hash has the same top bits; partition p's
//               records lie together in the record arrays, in input order.
//   records     recordValue[j], recordMark[j] and recordPosition[j]: the keys
//               scattered by partition, stably, so that partition p's records
//               are its keys in input order, chunk 0's first. A record's
//               value is what its record view keeps of the key (the word
//               itself, or a text's hash). The segment of chunk c in partition p
//               starts at segments[c * parts + p].
//   hash arrays each partition's own hash array (probe.h), all end to end in
//               one block, for the partition's records; its home slots are
//               taken from the hash bits below the partition's. While the
//               table is built a slot's reference is a record's number
//               within its partition plus 1; a table kept for finds then
//               turns it into the key's ordinal (finish).
//
// The build: each chunk counts its keys per partition (count), the caller
// turns the counts into segment starts (place), each chunk scatters its keys
// into their segments (scatter), each partition enters its records in order
// into its hash array and marks each one accepted (its own number) or
// repeated (the number of the record that first held its key) (enter), and
// the caller sums the accepted keys of the chunks before each chunk (number).
// Each chunk can then walk its positions in order again (walk), giving its
// accepted keys their ordinals from its chunk's sum. A partition of at most
// kPartitionKeys records keeps its records and hash array in the
// second-level cache while it is entered.
//
// A record view has skips(i) (position i holds no key), firstValue(i) and
// value(i) (what a record keeps of position i's key: count calls firstValue
// for every position, which may keep a hash it makes there for value to
// read), hashOf(value) and same(value, position, value, position) (whether
// two records hold the same key).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/compiler.h"
#include "platform/threads.h"
#include "table/hash.h"
#include "table/keys.h"
#include "table/opentable.h"
#include "table/probe.h"

namespace parts {

// Positions of one chunk.
constexpr size_t kChunkWords = size_t{1} << 14;
// The records a partition aims at: its records and hash array, 8 and up to
// 12 bytes a record, stay in the second-level cache.
constexpr size_t kPartitionKeys = size_t{1} << 14;
// The fewest words for which the threaded grouping pays, measured on a
// 15-core machine (see docs/BENCHMARKS.md): below, starting and waking the
// threads of a region costs more than they save.
constexpr size_t kThreadedWords = size_t{1} << 17;

// One partition: where its records start, how many it has, and its hash
// array.
struct Partition {
    size_t firstRecord;
    uint32_t records;
    HashArray array;
};

// How n keys are cut into chunks and partitions, for a team of `workers`.
// Enough chunks and partitions that every thread has several of each to claim,
// and partitions of about kPartitionKeys records.
struct Layout {
    size_t n;
    size_t chunks;
    size_t chunkWords;
    size_t parts;
    unsigned bits;  // a hash's partition: its top bits
};

inline Layout layoutFor(size_t n, unsigned workers) {
    Layout layout{};
    layout.n = n;
    size_t chunks = (n + kChunkWords - 1) / kChunkWords;
    if (chunks < size_t{4} * workers) chunks = size_t{4} * workers;
    if (chunks > n) chunks = n > 0 ? n : 1;
    layout.chunkWords = (n + chunks - 1) / chunks;
    if (layout.chunkWords == 0) layout.chunkWords = 1;
    layout.chunks = (n + layout.chunkWords - 1) / layout.chunkWords;
    if (layout.chunks == 0) layout.chunks = 1;
    unsigned bits = 1;
    while ((size_t{1} << bits) < size_t{8} * workers || (n >> bits) > kPartitionKeys) ++bits;
    layout.parts = size_t{1} << bits;
    layout.bits = bits;
    return layout;
}

// The partition of a hash.
inline size_t partitionOf(const Layout& layout, uint64_t hash) {
    return static_cast<size_t>(hash >> (64 - layout.bits));
}

// The positions of chunk c: [chunkStart, chunkEnd).
inline size_t chunkStart(const Layout& layout, size_t c) {
    return c * layout.chunkWords;
}
inline size_t chunkEnd(const Layout& layout, size_t c) {
    const size_t end = (c + 1) * layout.chunkWords;
    return end < layout.n ? end : layout.n;
}

// The plain memory a build takes from its caller; none need be zeroed.
struct Blocks {
    uint32_t* segments;        // chunks * parts: segment starts
    uint32_t* cursors;         // chunks * parts: each chunk's walk
    uint32_t* accepted;        // chunks * parts: accepted keys per segment
    size_t* segmentBytes;      // chunks * parts: what a caller counts per segment
    size_t* chunkOrdinals;     // chunks + 1: accepted keys before each chunk
    size_t* chunkSums;         // chunks + 1: free for the caller's sums per chunk
    Partition* partitions;     // parts
    uint64_t* recordValue;     // n
    uint32_t* recordMark;      // n
    uint32_t* recordPosition;  // n
    uint32_t* slotWords;       // every partition's hash array
    // What was taken, given back by give: the chunks' and segments' tables,
    // the records, their positions, and the table kept for finds (the
    // partitions and their hash arrays).
    void* small;
    void* records;
    void* positions;
    void* table;
};

// The slots of all partitions' hash arrays together, at most: a partition
// of k records takes slotCountFor(k), at most 4 k or 2.
inline size_t slotsFor(const Layout& layout) {
    return 4 * layout.n + 2 * layout.parts;
}

// Takes the blocks for a build of layout.n keys (below 2^32, which the
// caller checks: positions and records are 32-bit), on the caller's thread.
template <class Memory>
Blocks takeBlocks(const Layout& layout, Memory& memory) {
    const size_t segments = layout.chunks * layout.parts;
    const size_t chunks1 = layout.chunks + 1;
    Blocks blocks{};
    blocks.small = memory.take(segments * (sizeof(size_t) + 3 * sizeof(uint32_t)) + 2 * chunks1 * sizeof(size_t));
    blocks.records = memory.take(layout.n * (sizeof(uint64_t) + sizeof(uint32_t)));
    blocks.positions = memory.take(layout.n * sizeof(uint32_t));
    blocks.table = memory.take(layout.parts * sizeof(Partition) + slotsFor(layout) * sizeof(uint32_t));
    blocks.segmentBytes = static_cast<size_t*>(blocks.small);
    blocks.chunkOrdinals = blocks.segmentBytes + segments;
    blocks.chunkSums = blocks.chunkOrdinals + chunks1;
    blocks.segments = reinterpret_cast<uint32_t*>(blocks.chunkSums + chunks1);
    blocks.cursors = blocks.segments + segments;
    blocks.accepted = blocks.cursors + segments;
    blocks.recordValue = static_cast<uint64_t*>(blocks.records);
    blocks.recordMark = reinterpret_cast<uint32_t*>(blocks.recordValue + layout.n);
    blocks.recordPosition = static_cast<uint32_t*>(blocks.positions);
    blocks.partitions = static_cast<Partition*>(blocks.table);
    blocks.slotWords = reinterpret_cast<uint32_t*>(blocks.partitions + layout.parts);
    return blocks;
}

// Gives back what the build alone uses; keepTable keeps the partitions and
// their hash arrays for finds, to be given back by the caller.
template <class Memory>
void giveBlocks(const Blocks& blocks, Memory& memory, bool keepTable) {
    if (!keepTable) memory.give(blocks.table);
    memory.give(blocks.positions);
    memory.give(blocks.records);
    memory.give(blocks.small);
}

// True when the threaded path takes n keys on `threads` threads at the
// threshold `least`: two threads at least, enough keys, and positions and
// records that fit 32 bits.
inline bool takesThreads(size_t n, unsigned threads, size_t least) {
    return threads > 1 && n >= least && n > 0 && n < (size_t{1} << 31) &&
           n < std::numeric_limits<size_t>::max() / 64;
}

// The record view of 8-byte words: every word is a key (0 too), a record
// keeps the word itself.
struct WordRecords {
    const void* words;
    bool skips(size_t) const { return false; }
    uint64_t firstValue(size_t i) const { return wordAt(words, i); }
    uint64_t value(size_t i) const { return wordAt(words, i); }
    uint64_t hashOf(uint64_t value) const { return hashWord(value); }
    bool same(uint64_t a, uint32_t, uint64_t b, uint32_t) const { return a == b; }
};

// The phases of a build over one region's blocks, over a record view.
template <class Records>
struct Build {
    Layout layout;
    Blocks blocks;
    Records records;

    uint32_t* segmentRow(uint32_t* table, size_t c) const { return table + c * layout.parts; }

    // count: chunk c's keys per partition, into its row of segments.
    void count(size_t c) const {
        uint32_t* row = segmentRow(blocks.segments, c);
        QINDEX_ZERO(row, layout.parts * sizeof(uint32_t));
        for (size_t i = chunkStart(layout, c), end = chunkEnd(layout, c); i < end; ++i) {
            if (records.skips(i)) continue;
            ++row[partitionOf(layout, records.hashOf(records.firstValue(i)))];
        }
    }

    // place: the counts become segment starts, partition after partition,
    // chunk after chunk within each; each partition gets its records and its
    // hash array. The rows of counts are read in order (a partition's counts
    // lie a row apart), once to size the partitions and once to place the
    // segments; the first row of cursors, free until the scatter, carries
    // each partition's next record.
    void place() const {
        uint32_t* next = blocks.cursors;
        QINDEX_ZERO(next, layout.parts * sizeof(uint32_t));
        for (size_t c = 0; c < layout.chunks; ++c) {
            const uint32_t* row = segmentRow(blocks.segments, c);
            for (size_t p = 0; p < layout.parts; ++p) next[p] += row[p];
        }
        size_t record = 0;
        size_t slot = 0;
        for (size_t p = 0; p < layout.parts; ++p) {
            const uint32_t count = next[p];
            const size_t slots = slotCountFor(count);
            blocks.partitions[p] =
                Partition{record, count, hashArrayOver(blocks.slotWords + slot, slots, layout.n, layout.bits)};
            next[p] = static_cast<uint32_t>(record);
            record += count;
            slot += slots;
        }
        for (size_t c = 0; c < layout.chunks; ++c) {
            uint32_t* row = segmentRow(blocks.segments, c);
            for (size_t p = 0; p < layout.parts; ++p) {
                const uint32_t count = row[p];
                row[p] = next[p];
                next[p] += count;
            }
        }
    }

    // The end of chunk c's segment in partition p.
    size_t segmentEnd(size_t c, size_t p) const {
        return c + 1 < layout.chunks
                   ? blocks.segments[(c + 1) * layout.parts + p]
                   : blocks.partitions[p].firstRecord + blocks.partitions[p].records;
    }

    // The walk of chunk c in input order: visit(i, value, j, p) for every
    // position i that holds a key, with j its record's number within
    // partition p.
    template <class Visit>
    void walk(size_t c, Visit&& visit) const {
        uint32_t* cursor = segmentRow(blocks.cursors, c);
        std::memcpy(cursor, segmentRow(blocks.segments, c), layout.parts * sizeof(uint32_t));
        for (size_t i = chunkStart(layout, c), end = chunkEnd(layout, c); i < end; ++i) {
            if (records.skips(i)) continue;
            const uint64_t value = records.value(i);
            const size_t p = partitionOf(layout, records.hashOf(value));
            visit(i, value, cursor[p]++ - blocks.partitions[p].firstRecord, p);
        }
    }

    // scatter: chunk c's keys into their segments, in order, each with its
    // position.
    void scatter(size_t c) const {
        walk(c, [&](size_t i, uint64_t value, size_t j, size_t p) {
            const size_t record = blocks.partitions[p].firstRecord + j;
            blocks.recordValue[record] = value;
            blocks.recordPosition[record] = static_cast<uint32_t>(i);
        });
    }

    // enter: partition p's records in order into its hash array. A record
    // whose key is new there takes the next empty slot (its number plus 1)
    // and is marked with its own number; a repeat is marked with the number
    // of the record that first held its key. repeat(record) is told of every
    // repeat, by its record's number, and returns what the caller counts of
    // it (the bytes of its console line, say), summed per segment into
    // segmentBytes. Counts each segment's accepted records.
    template <class Repeat>
    void enter(size_t p, Repeat&& repeat) const {
        const Partition& part = blocks.partitions[p];
        QINDEX_ZERO(part.array.words, part.array.slots * sizeof(uint32_t));
        const uint64_t* values = blocks.recordValue + part.firstRecord;
        const uint32_t* positions = blocks.recordPosition + part.firstRecord;
        uint32_t* marks = blocks.recordMark + part.firstRecord;
        for (size_t c = 0; c < layout.chunks; ++c) {
            uint32_t accepted = 0;
            size_t counted = 0;
            const size_t begin = blocks.segments[c * layout.parts + p] - part.firstRecord;
            const size_t end = segmentEnd(c, p) - part.firstRecord;
            for (size_t j = begin; j < end; ++j) {
                const uint64_t value = values[j];
                ProbeSequence sequence(part.array, records.hashOf(value));
                const uint32_t held = sequence.walk([&](uint32_t ref) {
                    return records.same(values[ref - 1], positions[ref - 1], value, positions[j]);
                });
                if (held == 0) {
                    *sequence.slot() = sequence.wordFor(j + 1);
                    marks[j] = static_cast<uint32_t>(j);
                    ++accepted;
                } else {
                    marks[j] = sequence.refOf(held) - 1;
                    counted += repeat(part.firstRecord + j);
                }
            }
            blocks.accepted[c * layout.parts + p] = accepted;
            blocks.segmentBytes[c * layout.parts + p] = counted;
        }
    }

    // number: the accepted keys before each chunk, into chunkOrdinals;
    // returns them all.
    size_t number() const {
        size_t sum = 0;
        for (size_t c = 0; c < layout.chunks; ++c) {
            blocks.chunkOrdinals[c] = sum;
            const uint32_t* row = segmentRow(blocks.accepted, c);
            for (size_t p = 0; p < layout.parts; ++p) sum += row[p];
        }
        blocks.chunkOrdinals[layout.chunks] = sum;
        return sum;
    }

    // The build's phases on a team, through number: repeat as for enter;
    // numbered(accepted) runs on the caller's thread once the keys are numbered.
    template <class Repeat, class Numbered>
    void enterAll(Team& team, Repeat&& repeat, Numbered&& numbered) const {
        team.forEach(layout.chunks, [&](size_t c) { count(c); });
        team.alone([&] { place(); });
        team.forEach(layout.chunks, [&](size_t c) { scatter(c); });
        team.forEach(layout.parts, [&](size_t p) { enter(p, repeat); });
        team.alone([&] { numbered(number()); });
    }

    // finish: partition p's slots refer to the ordinals of their keys, once
    // every first record's mark holds its ordinal, so that the partitions
    // serve finds.
    void finish(size_t p) const {
        const Partition& part = blocks.partitions[p];
        const uint32_t mask = part.array.refMask;
        for (size_t at = 0; at < part.array.slots; ++at) {
            const uint32_t word = part.array.words[at];
            if (word == 0) continue;
            part.array.words[at] = (word & ~mask) | blocks.recordMark[part.firstRecord + (word & mask) - 1];
        }
    }
};

// The table a build leaves for finds, over a key view (opentable.h): each
// key is in its partition's hash array.
template <class Keys>
struct PartitionedTable {
    Keys keys;
    const Partition* partitions;
    unsigned bits;
    size_t accepted;
    void* block;  // the partitions and their hash arrays, given back on release

    const HashArray& arrayFor(uint64_t hash) const { return partitions[hash >> (64 - bits)].array; }
    template <class Key>
    QINDEX_ALWAYS_INLINE Probe<Key> probeFor(Key key) const {
        return probeIn(*this, key);
    }
};

}  // namespace parts
