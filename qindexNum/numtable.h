// qindexNum's key table: a table of the open-addressing core
// (table/opentable.h) whose slots hold first positions, over the caller's
// own key words, and the marks of first occurrences, which give every key
// its ordinal. There is no entry array: a slot names a key by its first
// position, the key is read back from the key words, and its ordinal is the
// rank of that position among the first occurrences.
//
//   key words    the caller's keys[n], position i holding keys[i]; a word 0
//                is no key.
//   hash array   as table/probe.h pictures it, of denseSlotCountFor(n)
//                slots; a slot's reference is the key's first position plus
//                1, and the key is read back from the key words
//                (PositionKeys).
//   firsts       uint64_t firsts[(n + 63) / 64]: bit i % 64 of word i / 64 is
//                set when position i holds the first occurrence of a key.
//   ranks        uint32_t ranks[(n + 63) / 64]: the first occurrences before
//                each word of firsts. The ordinal of the key first at
//                position i is ranks[i / 64] plus the set bits of
//                firsts[i / 64] up to bit i % 64.
//
// The one-thread build enters the keys in order, so a key's first entry is
// its first occurrence. The threaded build enters chunks of positions on a
// team of threads at once into the same hash array, by compare-and-swap; a
// thread that meets its key held by a later position puts its own in its
// place, so that the table ends with every key's first position whatever
// the timing, and the marks of the positions put out are cleared by whoever
// put them out. Every chunk then counts its first occurrences, the caller
// sums them into the chunks' ranks, and the chunks write their ranks and the
// duplicate lines of their other positions, in order; the query pass may
// follow on the same team (lookUpThreaded). Both builds give the same marks,
// ranks, answers and lines.
//
// Its memory, one block for the table and, in the threaded build, a small
// one for the chunks and one for the lines, comes from the caller's
// memory.take(bytes), which ends the call when it has no block to give (see
// HostScratch), and goes back through memory.give(block), both on the
// caller's thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/compiler.h"
#include "platform/threads.h"
#include "table/chunklines.h"
#include "table/firstmarks.h"
#include "table/keys.h"
#include "table/opentable.h"
#include "wordtext.h"

namespace numtable {

// Positions of one chunk of the threaded passes, at most: a multiple of 64,
// so that every word of firsts and ranks belongs to one chunk.
constexpr size_t kChunkWords = size_t{1} << 14;
// The fewest key or query words for which qindexNum takes threads (see
// docs/BENCHMARKS.md): below, starting the team costs more than it saves.
constexpr size_t kThreadedWords = size_t{1} << 15;
// The fewest words a thread of the team is given.
constexpr size_t kThreadWords = size_t{1} << 14;
// The fewest keys for which the query pass walks each probe ahead to its
// key, to prefetch it: below, the table and the keys are in the caches, and
// the walk costs more than it saves.
constexpr size_t kWalkAheadKeys = size_t{1} << 19;

// The key view of the caller's key words in place: reference r names
// position r - 1. A found key's ordinal is read from the marks, so a find
// prefetches them with the key.
struct PositionKeys {
    static constexpr bool kBytesElsewhere = false;
    const void* words;
    const uint64_t* firsts;
    const uint32_t* ranks;

    QINDEX_ALWAYS_INLINE uint64_t keyAt(uint32_t ref) const { return wordAt(words, ref - 1); }
    QINDEX_ALWAYS_INLINE bool same(uint32_t ref, const WordProbe& probe) const {
        return keyAt(ref) == probe.key;
    }
    QINDEX_ALWAYS_INLINE void prefetch(uint32_t ref) const {
        QINDEX_PREFETCH(static_cast<const unsigned char*>(words) + (ref - 1) * sizeof(uint64_t));
    }
    QINDEX_ALWAYS_INLINE void prefetchFound(uint32_t ref) const {
        prefetch(ref);
        QINDEX_PREFETCH(&firsts[(ref - 1) >> 6]);
        QINDEX_PREFETCH(&ranks[(ref - 1) >> 6]);
    }
    QINDEX_ALWAYS_INLINE void prefetchBytes(uint32_t) const {}
};

// One call's table: its key view, its hash array and the marks, all in one
// block that memory.take gave.
struct Table {
    static constexpr bool kOneArray = true;
    PositionKeys keys;
    HashArray array;
    size_t count;    // key words
    bool walkAhead;  // the query pass prefetches the keys its probes reach
    FirstMarks marks;
    size_t accepted;  // distinct keys
    void* block;      // what memory.take gave, null for no keys

    const HashArray& arrayFor(uint64_t) const { return array; }
    QINDEX_ALWAYS_INLINE WordProbe probeFor(uint64_t word) const { return probeIn(*this, word); }
};

// The positions of a chunk of a threaded pass over `count` words on
// `threads` threads: several chunks for every thread, so that a team's
// threads end a phase close together, in whole words of marks, and
// from 64 to kChunkWords.
inline size_t chunkWordsFor(size_t count, unsigned threads) {
    size_t chunkWords = (count + size_t{4} * threads - 1) / (size_t{4} * threads);
    chunkWords = (chunkWords + 63) / 64 * 64;
    return chunkWords < 64 ? 64 : chunkWords < kChunkWords ? chunkWords : kChunkWords;
}

// The threads a call of `words` key or query words takes of the host's
// `threads`: one per kThreadWords words at most, since every thread of a
// team costs its start and its share of every wait between phases.
inline unsigned threadsFor(size_t words, unsigned threads) {
    const size_t most = words / kThreadWords;
    return most < threads ? static_cast<unsigned>(most > 0 ? most : 1) : threads;
}

// The ordinal of the key first at position i.
QINDEX_ALWAYS_INLINE uint32_t ordinalAt(const Table& table, size_t i) { return table.marks.ordinalAt(i); }

inline bool isFirst(const Table& table, size_t i) { return table.marks.isFirst(i); }

// The table for the n key words (n below 2^32, which the caller checks),
// its block taken but not cleared: the builds clear what they need.
template <class Memory>
Table setUp(const void* keys, size_t n, Memory& memory) {
    Table table{{keys, nullptr, nullptr}, emptyHashArray(), n, false, {nullptr, nullptr}, 0, nullptr};
    if (n == 0) return table;
    if (n > std::numeric_limits<size_t>::max() / 16) keyTableOutOfMemory();
    const size_t words = markWords(n);
    const size_t slots = denseSlotCountFor(n);
    table.walkAhead = n >= kWalkAheadKeys;
    const size_t rankBytes = (words * sizeof(uint32_t) + 7) / 8 * 8;
    const size_t bytes = words * sizeof(uint64_t) + rankBytes + slots * sizeof(uint32_t);
    table.block = memory.take(bytes);
    table.marks.firsts = static_cast<uint64_t*>(table.block);
    table.marks.ranks = reinterpret_cast<uint32_t*>(table.marks.firsts + words);
    auto* slotWords = reinterpret_cast<uint32_t*>(reinterpret_cast<unsigned char*>(table.marks.ranks) + rankBytes);
    table.array = hashArrayOver(slotWords, slots, n);
    table.keys.firsts = table.marks.firsts;
    table.keys.ranks = table.marks.ranks;
    return table;
}

// Gives the table's block back; the table then finds nothing.
template <class Memory>
void release(Table& table, Memory& memory) {
    if (table.block) memory.give(table.block);
    table.block = nullptr;
    table.array = emptyHashArray();
    table.count = 0;
}

// The key pass on one thread: enters every nonzero key word in order. A
// zero is passed over silently; a repeat prints the duplicate line with its
// value in the given format (console(format, text)), and the first
// occurrence keeps its ordinal. A console that prints nothing gets no line
// formatted. The visit enters through the sweep's own copy of the table
// (sweep, opentable.h), whose fields its stores cannot change. The sweep
// asks for the keys' home slots alone: keys are meant to be distinct (a
// repeat is a warning), so a home slot of a key's own tag is rare, and
// reading every home slot ahead of the enters to ask for the key it names
// costs the pass more than the misses it spares (docs/BENCHMARKS.md).
template <class Console>
void indexKeys(Table& table, WordFormat format, Console&& console) {
    const size_t n = table.count;
    if (n == 0) return;
    QINDEX_ZERO(table.marks.firsts, markWords(n) * sizeof(uint64_t));
    if (!clearUnlessStopped(table.array.words, table.array.slots * sizeof(uint32_t))) return;
    sweep<SweepAhead::HomeOnly>(table, n, [&](size_t i) { return wordAt(table.keys.words, i); },
          [&](size_t i, uint64_t word, const WordProbe& probe, const Table& own) {
              if (word == 0) return true;
              if (enterRef(own, probe, i + 1) == 0) {
                  own.marks.firsts[i >> 6] |= uint64_t{1} << (i & 63);
              } else if constexpr (!printsNothing(static_cast<decltype(&console)>(nullptr))) {
                  char text[kWordTextSize];
                  console(kDuplicateKeyLine, numWordText(word, format, text));
              }
              return true;
          });
    table.accepted = table.marks.rank(0, markWords(n), 0);
}

// ---- The threaded key pass ------------------------------------------------

// Enters positions [from, to) into the shared hash array, a block of
// kSweepBlock at a time, each block's home slots asked for (to be written)
// before any of its keys is entered; returns how many of them hold a key.
inline size_t enterSharedRange(const Table& table, size_t from, size_t to) {
    uint64_t hashes[kSweepBlock];
    size_t starts[kSweepBlock];
    size_t nonzero = 0;
    for (size_t base = from; base < to; base += kSweepBlock) {
        const size_t size = to - base < kSweepBlock ? to - base : kSweepBlock;
        for (size_t j = 0; j < size; ++j) {
            hashes[j] = hashWord(wordAt(table.keys.words, base + j));
            starts[j] = wholeHomeSlot(table.array, hashes[j]);
            QINDEX_PREFETCH_WRITE(&table.array.words[starts[j]]);
        }
        for (size_t j = 0; j < size; ++j) {
            const uint64_t word = wordAt(table.keys.words, base + j);
            if (word == 0) continue;
            ++nonzero;
            enterSharedFirst(table.array, table.marks, base + j, hashes[j], starts[j],
                             [&](uint32_t ref) { return table.keys.keyAt(ref) == word; });
        }
    }
    return nonzero;
}

// Calls each(word) for every position of [from, to) holding a repeat, once
// the marks are final.
template <class Each>
void eachRepeatIn(const Table& table, size_t from, size_t to, Each&& each) {
    for (size_t i = from; i < to; ++i) {
        const uint64_t word = wordAt(table.keys.words, i);
        if (word != 0 && !isFirst(table, i)) each(word);
    }
}

// The key pass on a team of `threads` threads, with the same marks, ranks
// and duplicate lines as indexKeys. The lines of the repeats are formatted
// by the threads, each chunk's into its own part of one block, then printed
// at once in input order by console.write(lines, bytes); for a console that
// prints nothing no line is counted, formatted or given room. then(team)
// runs as the last phases of the region that finishes the table, so that
// work after the key pass needs no team of its own.
template <class Memory, class Console, class Then>
void indexKeysThreaded(Table& table, WordFormat format, unsigned threads, Memory& memory,
                       Console&& console, Then&& then) {
    const size_t n = table.count;
    if (n == 0) {
        auto thenAlone = [&](Team& team) { then(team); };
        teamRun(threads, thenAlone);
        return;
    }
    const size_t words = markWords(n);
    const size_t chunkWords = chunkWordsFor(n, threads);
    const size_t chunks = (n + chunkWords - 1) / chunkWords;
    // Per chunk: its nonzero words, then its first occurrences and their
    // sum before it, and, with lines, its line bytes and their sum before it.
    constexpr bool kLines = !printsNothing(static_cast<decltype(&console)>(nullptr));
    size_t* small = static_cast<size_t*>(memory.take((kLines ? 3 : 2) * (chunks + 1) * sizeof(size_t)));
    size_t* chunkKeys = small;
    size_t* chunkFirsts = chunkKeys + chunks + 1;
    ChunkLines lines(chunks, kLines ? chunkFirsts + chunks + 1 : nullptr);
    const LineFormat line = lineFormatOf(kDuplicateKeyLine);

    const size_t clearBytes = reinterpret_cast<unsigned char*>(table.array.words + table.array.slots) -
                              static_cast<unsigned char*>(table.block);
    auto chunkStart = [&](size_t c) { return c * chunkWords; };
    auto chunkEnd = [&](size_t c) { return (c + 1) * chunkWords < n ? (c + 1) * chunkWords : n; };
    // Calls each(word) for every position of chunk c holding a repeat.
    auto eachRepeat = [&](size_t c, auto&& each) {
        if (chunkKeys[c] != chunkFirsts[c + 1] - chunkFirsts[c])
            eachRepeatIn(table, chunkStart(c), chunkEnd(c), each);
    };

    auto enterAll = [&](Team& team) {
        clearOnTeam(team, table.block, clearBytes);
        team.forEach(chunks, [&](size_t c) { chunkKeys[c] = enterSharedRange(table, chunkStart(c), chunkEnd(c)); });
        // A chunk's marks are final once every chunk is in: its first
        // occurrences, and the line bytes of its repeats.
        team.forEach(chunks, [&](size_t c) {
            const size_t firsts = table.marks.countIn(chunkStart(c) / 64, markWords(chunkEnd(c)));
            chunkFirsts[c + 1] = firsts;
            if constexpr (kLines) {
                size_t bytes = 0;
                if (chunkKeys[c] != firsts) {
                    eachRepeatIn(table, chunkStart(c), chunkEnd(c), [&](uint64_t word) {
                        bytes += line.prefixLength + numWordLength(word, format) + line.suffixLength;
                    });
                }
                lines.count(c, bytes);
            }
        });
        team.alone([&] {
            chunkFirsts[0] = 0;
            for (size_t c = 0; c < chunks; ++c) chunkFirsts[c + 1] += chunkFirsts[c];
            if constexpr (kLines) lines.sum();
        });
        team.forEach(chunks, [&](size_t c) {
            const size_t end = c + 1 < chunks ? chunkEnd(c) / 64 : words;
            table.marks.rank(chunkStart(c) / 64, end, chunkFirsts[c]);
        });
        // With repeats, the lines block is taken between two regions.
        if (lines.total == 0) then(team);
    };
    teamRun(threads, enterAll);
    table.accepted = chunkFirsts[chunks];
    if (lines.total != 0) {
        lines.take(memory);
        auto writeAll = [&](Team& team) {
            team.forEach(chunks, [&](size_t c) {
                char* out = lines.at(c);
                eachRepeat(c, [&](uint64_t word) {
                    char text[kWordTextSize];
                    const char* number = numWordText(word, format, text);
                    out = writeLine(out, line, number, strlen(number));
                });
            });
            then(team);
        };
        teamRun(threads, writeAll);
        lines.print(console, memory);
    }
    memory.give(small);
}

// ---- The query pass -------------------------------------------------------

// The answers of queries [from, to): answers[r] the ordinal of the equal
// key or `missing`, and, when positions is not null, positions[r] the key's
// first position (1-based) or `missing` alike. In a table of kWalkAheadKeys
// keys or more, each probe of a block walks ahead to its first slot of the
// same tag (or to an empty one) and prefetches the key and the marks it
// names, before any query of the block is answered. A word 0 is never a
// key, and no probe needs to say so. The answers go through the sweep's own
// copy of the table, as the key pass's enters do.
inline void answerRange(const Table& table, const void* queries, size_t from, size_t to, double missing,
                        double* answers, double* positions) {
    auto queryAt = [&](size_t k) { return wordAt(queries, from + k); };
    auto answer = [&](size_t k, uint64_t, const WordProbe& probe, const Table& own) {
        double ordinal = missing;
        double position = missing;
        if (const uint32_t ref = findRef(own, probe)) {
            ordinal = static_cast<double>(ordinalAt(own, ref - 1));
            position = static_cast<double>(ref);
        }
        answers[from + k] = ordinal;
        if (positions) positions[from + k] = position;
        return true;
    };
    if (table.walkAhead)
        sweep<SweepAhead::FirstTagKey>(table, to - from, queryAt, answer);
    else
        sweep<SweepAhead::HomeOnly>(table, to - from, queryAt, answer);
}

// The query pass on one thread.
inline void answerQueries(const Table& table, const void* queries, size_t queryCount, double missing,
                          double* answers, double* positions = nullptr) {
    answerRange(table, queries, 0, queryCount, missing, answers, positions);
}

// The query pass as a phase of a region of a team of `threads`, a chunk of
// queries at a time: the same answers and positions as answerQueries.
inline void answerQueriesOn(Team& team, unsigned threads, const Table& table, const void* queries,
                            size_t queryCount, double missing, double* answers, double* positions) {
    const size_t chunkWords = chunkWordsFor(queryCount, threads);
    const size_t chunks = (queryCount + chunkWords - 1) / chunkWords;
    team.forEach(chunks, [&](size_t c) {
        const size_t from = c * chunkWords;
        const size_t to = from + chunkWords < queryCount ? from + chunkWords : queryCount;
        answerRange(table, queries, from, to, missing, answers, positions);
    });
}

// The query pass on a team of `threads` threads.
inline void answerQueriesThreaded(const Table& table, const void* queries, size_t queryCount,
                                  double missing, double* answers, double* positions, unsigned threads) {
    auto answerAll = [&](Team& team) {
        answerQueriesOn(team, threads, table, queries, queryCount, missing, answers, positions);
    };
    teamRun(threads, answerAll);
}

// The whole lookup on one team of `threads` threads: the threaded key pass,
// then the query pass as its region's last phase (see indexKeysThreaded).
template <class Memory, class Console>
void lookUpThreaded(Table& table, WordFormat format, unsigned threads, Memory& memory, Console&& console,
                    const void* queries, size_t queryCount, double missing, double* answers,
                    double* positions) {
    indexKeysThreaded(table, format, threads, memory, console, [&](Team& team) {
        answerQueriesOn(team, threads, table, queries, queryCount, missing, answers, positions);
    });
}

}  // namespace numtable
