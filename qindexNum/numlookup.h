// The lookup of qindexNum without the host: keys and queries are runs of
// 8-byte words, compared as bit patterns. A key word 0 is skipped, and a query
// that is not a key is answered silently.
//
// The caller owns both runs of words, the entry array (one zeroed entry per key
// word) and the answer storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "keytable.h"
#include "numbertext.h"
#include "threads.h"
#include "wordparts.h"

// How a duplicate line writes a key's value: as the signed number an int64
// user reads, as the unsigned word of a uint64, or as the double whose
// bytes the word holds (see doubleText).
enum class WordFormat { Signed, Unsigned, Double };

// Room for any 64-bit word written as a number, sign and NUL included.
constexpr size_t kWordTextSize = kDoubleTextSize;
static_assert(kWordTextSize >= 21, "room for every 64-bit integer in decimal");

// Writes a word as a number into text; returns text.
inline const char* numWordText(uint64_t word, WordFormat format, char (&text)[kWordTextSize]) {
    if (format == WordFormat::Double) {
        double value;
        memcpy(&value, &word, sizeof value);
        return doubleText(value, text);
    }
    const bool negative = format == WordFormat::Signed && (word >> 63) != 0;
    // The magnitude of a negative int64 is its two's complement, which fits
    // the unsigned word even for the most negative value.
    uint64_t magnitude = negative ? ~word + 1 : word;
    char* end = text + kWordTextSize - 1;
    char* digits = end;
    *end = '\0';
    do {
        *--digits = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *--digits = '-';
    // Move the number to the front, so the text is text itself.
    memmove(text, digits, static_cast<size_t>(end - digits) + 1);
    return text;
}

// The key pass: enters every nonzero key word in storage order. A zero is
// passed over silently; a repeat prints the duplicate line with its value in
// the given format, and the first occurrence keeps its ordinal.
// console(format, text) prints one console line. When keyPositions is not
// null, keyPositions[k] gets the 1-based position among the key words of
// the key of ordinal k + 1; it has room for keyCount. The table is a
// KeyTable<NumEntry> of either engine.
template <class Table, class Console>
void numIndexKeys(Table& table, const void* words, size_t keyCount, WordFormat format, Console&& console,
                  double* keyPositions = nullptr) {
    keyTableSweep(
        table, keyCount, [words](size_t i) { return wordAt(words, i); },
        [&](size_t i, uint64_t word, const auto& probe) {
            if (word == 0) return true;
            if (keyTableAccept(table, probe)) {
                char text[kWordTextSize];
                console(kDuplicateKeyLine, numWordText(word, format, text));
            } else if (keyPositions) {
                keyPositions[table.accepted - 1] = static_cast<double>(i + 1);
            }
            return true;
        });
}

// The query pass: writes answers[r] for every query word r, the ordinal of
// the equal key or `missing`. Prints nothing; a word 0 is never a key. When
// positions is not null, positions[r] gets the key's position from
// keyPositions (as the key pass wrote it), or `missing` alike.
template <class Table>
void numAnswerQueries(const Table& table, const void* words, size_t queryCount, double missing,
                      double* answers, const double* keyPositions = nullptr, double* positions = nullptr) {
    keyTableSweep(
        table, queryCount, [words](size_t r) { return wordAt(words, r); },
        [&](size_t r, uint64_t, const auto& probe) {
            const auto* found = keyTableFind(table, probe);
            answers[r] = found ? static_cast<double>(keyTableOrdinal(found)) : missing;
            if (positions) positions[r] = found ? keyPositions[keyTableOrdinal(found) - 1] : missing;
            return true;
        });
}

// ---- The threaded paths, for large inputs (see wordparts.h) --------------

// The length of a word written as a number in the given format.
inline size_t numWordLength(uint64_t word, WordFormat format) {
    char text[kWordTextSize];
    return strlen(numWordText(word, format, text));
}

// The key pass on a team of `threads` threads, with the same ordinals,
// entries and duplicate lines as numIndexKeys. memory.take(bytes) gives
// plain call-scoped memory (it may end the call, but is called only where no
// thread runs) and memory.give(block) hands a block back. The lines of the
// repeats are formatted by the threads into one block, each chunk's in its
// own part, then printed at once in input order by console.write(lines,
// bytes). Returns the table for the query pass; its slot words stay taken.
template <class Entry, class Memory, class Console>
wordparts::WordTable<Entry> numIndexKeysThreaded(Entry* entries, const void* words, size_t keyCount,
                                                 WordFormat format, unsigned threads,
                                                 Memory& memory, Console&& console) {
    using namespace wordparts;
    const Layout layout = layoutFor(keyCount, threads);
    const BlockCounts counts = blockCounts(layout);
    // Three blocks: the small tables, the records (given back once the table
    // is built) and the slot words.
    void* small = memory.take(smallBytes(counts));
    void* records = memory.take(counts.records * (sizeof(uint64_t) + sizeof(uint32_t)));
    void* table = memory.take(tableBytes(counts));
    Blocks blocks = blocksIn(counts, small, records, nullptr, table);

    const Build build{layout, blocks, words, true};
    const LineFormat line = lineFormatOf(kDuplicateKeyLine);
    const uint32_t ordinalMask = ordinalMaskFor(keyCount);
    char* lines = nullptr;
    size_t lineTotal = 0;
    size_t accepted = 0;

    // The ordinals and entries of chunk c, and the lines of its repeats.
    auto assign = [&](size_t c) {
        size_t ordinal = blocks.chunkOrdinals[c];
        char* out = lines ? lines + blocks.chunkLines[c] : nullptr;
        build.walk(c, [&](size_t, uint64_t word, size_t j, size_t p) {
            uint32_t& mark = blocks.recordMark[blocks.partitions[p].firstRecord + j];
            if (mark == j) {
                entries[ordinal].key = word;
                entries[ordinal].index = static_cast<decltype(entries[ordinal].index)>(ordinal);
                mark = static_cast<uint32_t>(++ordinal);
            } else {
                char text[kWordTextSize];
                const char* number = numWordText(word, format, text);
                out = writeLine(out, line, number, strlen(number));
            }
        });
    };
    // Partition p's slot words: a record's number becomes its key's tag and
    // ordinal.
    auto finish = [&](size_t p) {
        const Partition& part = blocks.partitions[p];
        uint32_t* slots = blocks.slotWords + part.firstSlot;
        for (uint32_t at = 0; at < part.slots; ++at) {
            if (slots[at] == 0) continue;
            const size_t j = part.firstRecord + slots[at] - 1;
            slots[at] = tagOf(hashOf(blocks.recordWord[j]), ordinalMask) | blocks.recordMark[j];
        }
    };

    auto enterAll = [&](Team& team) {
        team.forEach(layout.chunks, [&](size_t c) { build.count(c); });
        team.alone([&] { build.place(); });
        team.forEach(layout.chunks, [&](size_t c) { build.scatter(c); });
        team.forEach(layout.parts, [&](size_t p) {
            for (size_t c = 0; c < layout.chunks; ++c) blocks.lineBytes[c * layout.parts + p] = 0;
            build.enter(p, [&](size_t c, uint64_t word) {
                blocks.lineBytes[c * layout.parts + p] +=
                    line.prefixLength + numWordLength(word, format) + line.suffixLength;
            });
        });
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
    teamRun(threads, enterAll);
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
    memory.give(records);
    memory.give(small);
    return WordTable<Entry>{entries, blocks.slotWords, blocks.partitions, layout.shift, ordinalMask,
                            accepted, table};
}

// The answers of queries [from, to) from the threaded build's table, taken
// a block at a time like keyTableSweep: each block's slot words are
// prefetched, then the entries they name, before any is read.
template <class Entry>
void numAnswerRange(const wordparts::WordTable<Entry>& table, const void* words, size_t from,
                    size_t to, double missing, double* answers) {
    using namespace wordparts;
    constexpr size_t kBlock = openengine::kSweepBlock;
    uint64_t keys[kBlock];
    uint64_t hashes[kBlock];
    for (size_t base = from; base < to; base += kBlock) {
        const size_t size = to - base < kBlock ? to - base : kBlock;
        for (size_t k = 0; k < size; ++k) {
            keys[k] = wordAt(words, base + k);
            hashes[k] = hashOf(keys[k]);
            const Partition& part = table.partitions[hashes[k] >> table.shift];
            QINDEX_PREFETCH(&table.slotWords[part.firstSlot + startSlot(hashes[k], part.slots)]);
        }
        for (size_t k = 0; k < size; ++k) {
            const Partition& part = table.partitions[hashes[k] >> table.shift];
            const uint32_t held = table.slotWords[part.firstSlot + startSlot(hashes[k], part.slots)];
            if (held != 0 && (held & ~table.ordinalMask) == tagOf(hashes[k], table.ordinalMask))
                QINDEX_PREFETCH(&table.entries[(held & table.ordinalMask) - 1]);
        }
        for (size_t k = 0; k < size; ++k) {
            const uint64_t ordinal = findOrdinal(table, keys[k], hashes[k]);
            answers[base + k] = ordinal ? static_cast<double>(ordinal) : missing;
        }
    }
}

// The answers of queries [from, to) from the one-thread table.
template <class Table>
void numAnswerRange(const Table& table, const void* words, size_t from, size_t to, double missing,
                    double* answers) {
    const unsigned char* first = static_cast<const unsigned char*>(words) + from * sizeof(uint64_t);
    numAnswerQueries(table, first, to - from, missing, answers + from);
}

// The query pass on a team of `threads` threads, a chunk of queries at a
// time, over either table: the same answers as numAnswerQueries.
template <class Table>
void numAnswerQueriesThreaded(const Table& table, const void* words, size_t queryCount,
                              double missing, double* answers, unsigned threads) {
    const size_t chunk = wordparts::kChunkWords;
    const size_t chunks = (queryCount + chunk - 1) / chunk;
    auto answerAll = [&](Team& team) {
        team.forEach(chunks, [&](size_t c) {
            const size_t from = c * chunk;
            const size_t to = from + chunk < queryCount ? from + chunk : queryCount;
            numAnswerRange(table, words, from, to, missing, answers);
        });
    };
    teamRun(threads, answerAll);
}

// Hands the threaded build's table back.
template <class Entry, class Memory>
void numReleaseThreaded(wordparts::WordTable<Entry>& table, Memory& memory) {
    if (table.block) memory.give(table.block);
    table.block = nullptr;
}
