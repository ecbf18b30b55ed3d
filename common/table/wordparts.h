// The partitioned key table of 8-byte words, built by a team of threads: the
// threaded path of qgroupNum's pass 1, beside the one-thread table of
// keytable.h, and the partitions textparts.h's table of texts shares. It
// gives exactly the ordinals and entries of the one-thread table, for every
// input. (qindexNum's threaded key pass shares one hash array instead, see
// qindexNum/numtable.h.)
//
//   chunk       a run of kChunkWords (or fewer) consecutive positions of the
//               words; chunks are what the passes over the input share out.
//   partition   the words whose hash has the same top bits; partition p's
//               records lie together in the record arrays, in input order.
//   records     recordWord[j] and recordMark[j] (and, for the grouping,
//               recordPosition[j]): the words scattered by partition, stably,
//               so that partition p's records are its words in input order,
//               chunk 0's first. The segment of chunk c in partition p starts
//               at segments[c * parts + p].
//   slot words  each partition's own hash array (table/probe.h), all end to
//               end in one block, slotCountFor(k) slots for a partition of k
//               records; its home slots are taken from the hash bits below
//               the partition's. While the table is built a slot's reference
//               is a record's number within its partition plus 1; once
//               built, the key's ordinal, as in the one-thread table.
//
// The build: each chunk counts its words per partition (count), worker 0
// turns the counts into segment starts (layout), each chunk scatters its
// words into their segments (scatter), each partition enters its records in
// order in its own slot words and marks each one accepted or repeated
// (enter), worker 0 sums the accepted keys of the chunks before each chunk
// (number), and each chunk walks its positions in order again, giving its
// accepted keys their ordinals from its chunk's sum and writing their entries
// (and, in the lookup, the duplicate lines of its repeats into its own part of
// the lines block, sized by the same sums). A partition of at most
// kPartitionKeys records keeps its records and slot words in the second-level
// cache while it is entered.
//
// Threads start per region, so they pay only for inputs of thousands of
// words a thread; kThreadedWords is where the benchmark found them paying.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/compiler.h"
#include "platform/threads.h"
#include "table/hash.h"
#include "table/keys.h"
#include "table/probe.h"

namespace wordparts {

// Positions of one chunk.
constexpr size_t kChunkWords = size_t{1} << 14;
// The records a partition aims at: its records and slot words, 8 and up to
// 12 bytes a record, stay in the second-level cache.
constexpr size_t kPartitionKeys = size_t{1} << 14;
// The fewest words for which the threaded path pays, measured on a 15-core
// machine (see docs/BENCHMARKS.md): below, starting and waking the threads
// of a region costs more than they save.
constexpr size_t kThreadedWords = size_t{1} << 17;

// One partition: where its records start, how many it has, and its hash
// array.
struct Partition {
    size_t firstRecord;
    uint32_t records;
    HashArray array;
};

// How n words are cut into chunks and partitions, for a team of `workers`.
// Enough chunks and partitions that every worker has several of each to take,
// and partitions of about kPartitionKeys records.
struct Layout {
    size_t n;
    size_t chunks;
    size_t chunkWords;
    size_t parts;
    unsigned shift;  // a hash's partition: hash >> shift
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
    layout.shift = 64 - bits;
    return layout;
}

// The positions of chunk c: [chunkStart, chunkEnd).
inline size_t chunkStart(const Layout& layout, size_t c) {
    return c * layout.chunkWords;
}
inline size_t chunkEnd(const Layout& layout, size_t c) {
    const size_t end = (c + 1) * layout.chunkWords;
    return end < layout.n ? end : layout.n;
}

// The plain memory a threaded build takes from its caller, every block of
// the element counts below; none need be zeroed.
struct Blocks {
    uint32_t* segments;        // chunks * parts: segment starts
    uint32_t* cursors;         // chunks * parts: each chunk's walk
    uint32_t* accepted;        // chunks * parts: accepted keys per segment
    size_t* lineBytes;         // chunks * parts: duplicate line bytes per segment
    size_t* chunkOrdinals;     // chunks + 1: accepted keys before each chunk
    size_t* chunkLines;        // chunks + 1: line bytes before each chunk
    Partition* partitions;     // parts
    uint64_t* recordWord;      // n
    uint32_t* recordMark;      // n
    uint32_t* recordPosition;  // n, the grouping only; null in the lookup
    uint32_t* slotWords;       // 4 n + 2 parts
};

// What a caller takes for a build of n words: the element count of each
// block, in the order of Blocks. Every count fits in size_t when n does not
// reach 2^32, which the caller checks (positions and records are 32-bit).
struct BlockCounts {
    size_t segments;
    size_t chunks1;
    size_t parts;
    size_t records;
    size_t slots;
};

inline BlockCounts blockCounts(const Layout& layout) {
    // A partition of k records takes slotCountFor(k) slots, at most 4 k or 2.
    return BlockCounts{layout.chunks * layout.parts, layout.chunks + 1, layout.parts, layout.n,
                       4 * layout.n + 2 * layout.parts};
}

// The blocks are taken as three (four in the grouping): the small tables of
// the chunks and segments; the records, given back once the table is built
// (with the positions of the grouping's records apart); and the table kept
// for the queries, the partitions and their slot words.
inline size_t smallBytes(const BlockCounts& counts) {
    return counts.segments * (sizeof(size_t) + 3 * sizeof(uint32_t)) + 2 * counts.chunks1 * sizeof(size_t);
}
inline size_t tableBytes(const BlockCounts& counts) {
    return counts.parts * sizeof(Partition) + counts.slots * sizeof(uint32_t);
}

// The blocks within what the caller took: small of smallBytes, records of
// counts.records words and marks, positions of counts.records positions (or
// null), table of tableBytes.
inline Blocks blocksIn(const BlockCounts& counts, void* small, void* records, void* positions,
                       void* table) {
    Blocks blocks{};
    blocks.lineBytes = static_cast<size_t*>(small);
    blocks.chunkOrdinals = blocks.lineBytes + counts.segments;
    blocks.chunkLines = blocks.chunkOrdinals + counts.chunks1;
    blocks.segments = reinterpret_cast<uint32_t*>(blocks.chunkLines + counts.chunks1);
    blocks.cursors = blocks.segments + counts.segments;
    blocks.accepted = blocks.cursors + counts.segments;
    blocks.recordWord = static_cast<uint64_t*>(records);
    blocks.recordMark = reinterpret_cast<uint32_t*>(blocks.recordWord + counts.records);
    blocks.recordPosition = static_cast<uint32_t*>(positions);
    blocks.partitions = static_cast<Partition*>(table);
    blocks.slotWords = reinterpret_cast<uint32_t*>(blocks.partitions + counts.parts);
    return blocks;
}

// True when the threaded path takes n words on `threads` threads at the
// threshold `least` (kThreadedWords but for tests): two threads at least,
// enough words, and positions and records that fit 32 bits.
inline bool takesThreads(size_t n, unsigned threads, size_t least) {
    return threads > 1 && n >= least && n > 0 && n < (size_t{1} << 31) &&
           n < std::numeric_limits<size_t>::max() / 64;
}

// The phases the lookup and the grouping share, over one region's blocks.
// skipZero: a word 0 is no key (the lookup) or a value like any other (the
// grouping).
struct Build {
    Layout layout;
    Blocks blocks;
    const void* words;
    bool skipZero;

    uint32_t* segmentRow(uint32_t* table, size_t c) const { return table + c * layout.parts; }

    // count: chunk c's words per partition, into its row of segments.
    void count(size_t c) const {
        uint32_t* row = segmentRow(blocks.segments, c);
        QINDEX_ZERO(row, layout.parts * sizeof(uint32_t));
        for (size_t i = chunkStart(layout, c), end = chunkEnd(layout, c); i < end; ++i) {
            const uint64_t word = wordAt(words, i);
            if (skipZero && word == 0) continue;
            ++row[hashWord(word) >> layout.shift];
        }
    }

    // layout: the counts become segment starts, partition after partition,
    // chunk after chunk within each; each partition gets its records and
    // its hash array. Returns the number of records. The rows of counts
    // are read in order (a partition's counts lie a row apart), once to size
    // the partitions and once to place the segments; the first row of
    // cursors, free until the scatter, carries each partition's next record.
    size_t place() const {
        uint32_t* next = blocks.cursors;
        QINDEX_ZERO(next, layout.parts * sizeof(uint32_t));
        for (size_t c = 0; c < layout.chunks; ++c) {
            const uint32_t* row = segmentRow(blocks.segments, c);
            for (size_t p = 0; p < layout.parts; ++p) next[p] += row[p];
        }
        size_t record = 0;
        size_t slot = 0;
        for (size_t p = 0; p < layout.parts; ++p) {
            const uint32_t records = next[p];
            const size_t slots = slotCountFor(records);
            blocks.partitions[p] =
                Partition{record, records, hashArrayOver(blocks.slotWords + slot, slots, layout.n, 64 - layout.shift)};
            next[p] = static_cast<uint32_t>(record);
            record += records;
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
        return record;
    }

    // The end of chunk c's segment in partition p.
    size_t segmentEnd(size_t c, size_t p) const {
        return c + 1 < layout.chunks
                   ? blocks.segments[(c + 1) * layout.parts + p]
                   : blocks.partitions[p].firstRecord + blocks.partitions[p].records;
    }

    // scatter: chunk c's words into their segments, in order; the grouping
    // keeps each one's position too.
    void scatter(size_t c) const {
        uint32_t* cursor = segmentRow(blocks.cursors, c);
        std::memcpy(cursor, segmentRow(blocks.segments, c), layout.parts * sizeof(uint32_t));
        for (size_t i = chunkStart(layout, c), end = chunkEnd(layout, c); i < end; ++i) {
            const uint64_t word = wordAt(words, i);
            if (skipZero && word == 0) continue;
            const uint32_t j = cursor[hashWord(word) >> layout.shift]++;
            blocks.recordWord[j] = word;
            if (blocks.recordPosition) blocks.recordPosition[j] = static_cast<uint32_t>(i);
        }
    }

    // enter: partition p's records in order into its hash array. A record
    // whose word is new there takes the empty slot (its number plus 1)
    // and is marked with its own number; a repeat is marked with the number
    // of the record that first held its word. repeat(c, word) is told of
    // every repeat in chunk c. Counts each segment's accepted records.
    template <class Repeat>
    void enter(size_t p, Repeat&& repeat) const {
        const Partition& part = blocks.partitions[p];
        QINDEX_ZERO(part.array.words, part.array.slots * sizeof(uint32_t));
        const uint64_t* recordWords = blocks.recordWord + part.firstRecord;
        uint32_t* marks = blocks.recordMark + part.firstRecord;
        for (size_t c = 0; c < layout.chunks; ++c) {
            uint32_t accepted = 0;
            const size_t begin = blocks.segments[c * layout.parts + p] - part.firstRecord;
            const size_t end = segmentEnd(c, p) - part.firstRecord;
            for (size_t j = begin; j < end; ++j) {
                const uint64_t word = recordWords[j];
                ProbeSequence sequence(part.array, hashWord(word));
                const uint32_t held = sequence.walk([&](uint32_t ref) { return recordWords[ref - 1] == word; });
                if (held == 0) {
                    *sequence.slot() = sequence.wordFor(j + 1);
                    marks[j] = static_cast<uint32_t>(j);
                    ++accepted;
                } else {
                    marks[j] = sequence.refOf(held) - 1;
                    repeat(c, word);
                }
            }
            blocks.accepted[c * layout.parts + p] = accepted;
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

    // The walk of chunk c in input order: visit(i, word, j, p) for every
    // position i that holds a key, with j its record's number within
    // partition p.
    template <class Visit>
    void walk(size_t c, Visit&& visit) const {
        uint32_t* cursor = segmentRow(blocks.cursors, c);
        std::memcpy(cursor, segmentRow(blocks.segments, c), layout.parts * sizeof(uint32_t));
        for (size_t i = chunkStart(layout, c), end = chunkEnd(layout, c); i < end; ++i) {
            const uint64_t word = wordAt(words, i);
            if (skipZero && word == 0) continue;
            const size_t p = hashWord(word) >> layout.shift;
            visit(i, word, cursor[p]++ - blocks.partitions[p].firstRecord, p);
        }
    }
};

}  // namespace wordparts
