// The partitioned key table of texts, built by a team of threads: the
// threaded key pass of the text lookups, beside the one-thread table of
// keytable.h. The partitions, chunks, segments and slot words of
// wordparts.h, over texts: a record holds a key text's hash and its
// position, and the key texts themselves are read where the caller's views
// point. It gives exactly the ordinals, entries and duplicate lines of the
// one-thread table, for every input.
//
// The build: each chunk hashes its texts (into hashes, one a position) and
// counts them per partition; worker 0 places the segments; each chunk
// scatters its texts' hashes and positions into their segments; each
// partition enters its records in order, comparing texts only where the
// hashes agree, and counts its repeats' line bytes per chunk; worker 0 sums
// the accepted keys and line bytes of the chunks; each chunk walks its
// positions in order, filling its accepted keys' entries with their ordinals
// and writing its repeats' duplicate lines into its own part of the lines
// block; each partition turns its slot words into tags and ordinals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/compiler.h"
#include "platform/threads.h"
#include "table/hash.h"
#include "table/keys.h"
#include "table/openengine.h"
#include "table/opentable.h"
#include "table/wordparts.h"

namespace textparts {

// The table the threaded key pass leaves for the queries, a table of the
// open-addressing core (table/opentable.h) over the entry array of the key
// table's entries: each key is in its partition's hash array, whose slots
// hold ordinals.
template <class Entry>
struct TextTable {
    openengine::EntryKeys<Entry> keys;
    const wordparts::Partition* partitions;
    unsigned shift;
    size_t accepted;
    void* block;  // the partitions and slot words, given back on release

    const HashArray& arrayFor(uint64_t hash) const { return partitions[hash >> shift].array; }
    QINDEX_ALWAYS_INLINE TextProbe probeFor(TextView text) const { return probeIn(*this, text); }
};

// The key pass on a team of `threads` threads over the views of the key
// texts (data null for an element without text), read by the caller: the
// same ordinals, entries and duplicate lines as textIndexKeys. memory and
// console as for numtable::indexKeysThreaded (qindexNum/numtable.h).
// runFirst(work) runs the first of its teams, which may read the views
// first (see teamRunOnTexts); the plain form starts it with teamRun.
template <class Entry, class Memory, class Console, class RunFirst>
TextTable<Entry> textIndexKeysThreaded(Entry* entries, const TextView* views, size_t keyCount,
                                       unsigned threads, Memory& memory, Console&& console,
                                       RunFirst&& runFirst) {
    using namespace wordparts;
    const Layout layout = layoutFor(keyCount, threads);
    const BlockCounts counts = blockCounts(layout);
    void* small = memory.take(smallBytes(counts));
    void* records = memory.take(counts.records * (sizeof(uint64_t) + sizeof(uint32_t)));
    void* positions = memory.take(counts.records * sizeof(uint32_t));
    auto* hashes = static_cast<uint64_t*>(memory.take(keyCount * sizeof(uint64_t)));
    void* table = memory.take(tableBytes(counts));
    const Blocks blocks = blocksIn(counts, small, records, positions, table);
    // The layout's own steps (place, number, segmentEnd) need no words.
    const Build build{layout, blocks, nullptr, true};
    const LineFormat line = lineFormatOf(kDuplicateKeyLine);
    char* lines = nullptr;
    size_t lineTotal = 0;
    size_t accepted = 0;

    auto count = [&](size_t c) {
        uint32_t* row = build.segmentRow(blocks.segments, c);
        QINDEX_ZERO(row, layout.parts * sizeof(uint32_t));
        for (size_t i = chunkStart(layout, c), end = chunkEnd(layout, c); i < end; ++i) {
            if (!views[i].data) continue;
            hashes[i] = hashText(views[i].data, views[i].length);
            ++row[hashes[i] >> layout.shift];
        }
    };
    // The walk of chunk c in input order, as Build::walk, from the hashes.
    auto walk = [&](size_t c, auto&& visit) {
        uint32_t* cursor = build.segmentRow(blocks.cursors, c);
        memcpy(cursor, build.segmentRow(blocks.segments, c), layout.parts * sizeof(uint32_t));
        for (size_t i = chunkStart(layout, c), end = chunkEnd(layout, c); i < end; ++i) {
            if (!views[i].data) continue;
            const size_t p = hashes[i] >> layout.shift;
            visit(i, cursor[p]++, p);
        }
    };
    auto scatter = [&](size_t c) {
        walk(c, [&](size_t i, size_t j, size_t) {
            blocks.recordWord[j] = hashes[i];
            blocks.recordPosition[j] = static_cast<uint32_t>(i);
        });
    };
    auto enter = [&](size_t p) {
        const Partition& part = blocks.partitions[p];
        QINDEX_ZERO(part.array.words, part.array.slots * sizeof(uint32_t));
        const uint64_t* recordHashes = blocks.recordWord + part.firstRecord;
        const uint32_t* recordPositions = blocks.recordPosition + part.firstRecord;
        uint32_t* marks = blocks.recordMark + part.firstRecord;
        for (size_t c = 0; c < layout.chunks; ++c) {
            uint32_t acceptedHere = 0;
            size_t bytes = 0;
            const size_t begin = blocks.segments[c * layout.parts + p] - part.firstRecord;
            const size_t end = build.segmentEnd(c, p) - part.firstRecord;
            for (size_t j = begin; j < end; ++j) {
                const uint64_t hash = recordHashes[j];
                const TextView text = views[recordPositions[j]];
                ProbeSequence sequence(part.array, hash);
                const uint32_t held = sequence.walk([&](uint32_t ref) {
                    return recordHashes[ref - 1] == hash && sameText(views[recordPositions[ref - 1]], text);
                });
                if (held == 0) {
                    *sequence.slot() = sequence.wordFor(j + 1);
                    marks[j] = static_cast<uint32_t>(j);
                    ++acceptedHere;
                } else {
                    marks[j] = sequence.refOf(held) - 1;
                    bytes += line.prefixLength + text.length + line.suffixLength;
                }
            }
            blocks.accepted[c * layout.parts + p] = acceptedHere;
            blocks.lineBytes[c * layout.parts + p] = bytes;
        }
    };
    auto assign = [&](size_t c) {
        size_t ordinal = blocks.chunkOrdinals[c];
        char* out = lines ? lines + blocks.chunkLines[c] : nullptr;
        walk(c, [&](size_t i, size_t j, size_t) {
            uint32_t& mark = blocks.recordMark[j];
            if (mark == j - blocks.partitions[hashes[i] >> layout.shift].firstRecord) {
                Entry* entry = &entries[ordinal];
                entry->index = static_cast<decltype(entry->index)>(ordinal);
                openengine::keyTableAdd(entry, TextProbe{views[i], hashes[i], 0});
                mark = static_cast<uint32_t>(++ordinal);
            } else {
                out = writeLine(out, line, views[i].data, views[i].length);
            }
        });
    };
    // Each partition's slots refer to their keys' ordinals, which the first
    // records' marks hold once the chunks are numbered; the tags stay.
    auto finish = [&](size_t p) {
        const Partition& part = blocks.partitions[p];
        const uint32_t mask = part.array.refMask;
        for (size_t at = 0; at < part.array.slots; ++at) {
            const uint32_t word = part.array.words[at];
            if (word == 0) continue;
            part.array.words[at] = (word & ~mask) | blocks.recordMark[part.firstRecord + (word & mask) - 1];
        }
    };

    auto enterAll = [&](Team& team) {
        team.forEach(layout.chunks, count);
        team.alone([&] { build.place(); });
        team.forEach(layout.chunks, scatter);
        team.forEach(layout.parts, enter);
        team.alone([&] {
            accepted = build.number();
            for (size_t c = 0; c < layout.chunks; ++c) {
                blocks.chunkLines[c] = lineTotal;
                for (size_t p = 0; p < layout.parts; ++p) lineTotal += blocks.lineBytes[c * layout.parts + p];
            }
            blocks.chunkLines[layout.chunks] = lineTotal;
        });
        // With repeats, the lines block is taken between two regions.
        if (lineTotal != 0) return;
        team.forEach(layout.chunks, assign);
        team.forEach(layout.parts, finish);
    };
    runFirst(enterAll);
    if (lineTotal != 0) {
        lines = static_cast<char*>(memory.take(lineTotal));
        auto numberAll = [&](Team& team) {
            team.forEach(layout.chunks, assign);
            team.forEach(layout.parts, finish);
        };
        teamRun(threads, numberAll);
        console.write(lines, lineTotal);
        memory.give(lines);
    }
    memory.give(hashes);
    memory.give(positions);
    memory.give(records);
    memory.give(small);
    return TextTable<Entry>{{entries}, blocks.partitions, layout.shift, accepted, table};
}

template <class Entry, class Memory, class Console>
TextTable<Entry> textIndexKeysThreaded(Entry* entries, const TextView* views, size_t keyCount,
                                       unsigned threads, Memory& memory, Console&& console) {
    return textIndexKeysThreaded(entries, views, keyCount, threads, memory, console,
                                 [threads](auto& work) { teamRun(threads, work); });
}

// Hands the threaded build's table back.
template <class Entry, class Memory>
void textReleaseThreaded(TextTable<Entry>& table, Memory& memory) {
    if (table.block) memory.give(table.block);
    table.block = nullptr;
}

}  // namespace textparts
