// The two passes of a text lookup, over plain sequences of optional texts.
//
// textAt(i) gives the i-th element's text as a TextView, its data null when
// the element has none. console(format, text) prints one console line with the
// text in place of the format's %s. Both passes work for any key table whose
// entries hold texts: keytable.h's, and the partitioned one the threaded key
// pass leaves (TextPartsTable).
#pragma once

#include <cstddef>

#include "platform/threads.h"
#include "table/chunklines.h"
#include "table/hash.h"
#include "table/keytable.h"
#include "table/partitions.h"

// The key pass: enters every key element's text in input order. An element
// without text is passed over silently; a repeat prints the duplicate line
// naming it, and the first occurrence keeps its ordinal. When keyPositions
// is not null, keyPositions[k] gets the 1-based position of the key of
// ordinal k + 1 among the key elements; it has room for keyCount.
template <class Table, class TextAt, class Console>
void textIndexKeys(Table& table, size_t keyCount, TextAt&& textAt, Console&& console,
                   double* keyPositions = nullptr) {
    keyTableSweep(table, keyCount, textAt, [&](size_t i, TextView text, const auto& probe) {
        if (!text.data) return true;
        if (keyTableAccept(table, probe))
            console(kDuplicateKeyLine, text);
        else if (keyPositions)
            keyPositions[table.accepted - 1] = static_cast<double>(i + 1);
        return true;
    });
}

// The query pass: writes answers[r] for every query element r, the ordinal of
// the equal key or `missing`. A text that is not a key prints the not-found
// line naming it. An element without text has nothing to name, so it is
// answered with `missing` and prints nothing. When positions is not null,
// positions[r] gets the key's position from keyPositions (as the key pass
// wrote it), or `missing` alike.
template <class Table, class TextAt, class Console>
void textAnswerQueries(const Table& table, size_t queryCount, TextAt&& textAt, double missing,
                       double* answers, Console&& console, const double* keyPositions = nullptr,
                       double* positions = nullptr) {
    keyTableSweep(table, queryCount, textAt, [&](size_t r, TextView text, const auto& probe) {
        const auto* found = text.data ? keyTableFind(table, probe) : nullptr;
        if (found) {
            answers[r] = static_cast<double>(keyTableOrdinal(found));
        } else {
            if (text.data) console(kKeyNotFoundLine, text);
            answers[r] = missing;
        }
        if (positions) positions[r] = found ? keyPositions[keyTableOrdinal(found) - 1] : missing;
        return true;
    });
}

// ---- The threaded query pass, for many queries --------------------------

// A reader of element texts that threads may call at once declares
// kReadsInPlace and readInPlace(i), which may leave an element to the
// caller's thread by giving TextView{deferred(), 0}; any other reader (a
// plain callable, or a host's whose reads are host operations) is called
// on the caller's thread alone.
template <class TextAt, class = void>
struct ReadsInPlace {
    static constexpr bool value = false;
};
template <class TextAt>
struct ReadsInPlace<TextAt, decltype(void(TextAt::kReadsInPlace))> {
    static constexpr bool value = TextAt::kReadsInPlace;
};

// Reads the texts of elements [0, count) into views: on a team of `threads`
// threads a chunk at a time where the reader allows, then the deferred ones
// on the caller's thread; else in order on the caller's.
template <class TextAt>
void readTexts(const TextAt& textAt, TextView* views, size_t count, unsigned threads) {
    using Reader = TextAt;
    if constexpr (ReadsInPlace<Reader>::value) {
        if (threads > 1) {
            constexpr size_t kChunk = size_t{1} << 12;
            auto read = [&](Team& team) {
                team.forEach((count + kChunk - 1) / kChunk, [&](size_t c) {
                    const size_t end = (c + 1) * kChunk < count ? (c + 1) * kChunk : count;
                    for (size_t i = c * kChunk; i < end; ++i) views[i] = textAt.readInPlace(i);
                });
            };
            teamRun(threads, read);
            for (size_t i = 0; i < count; ++i)
                if (views[i].data == Reader::deferred()) views[i] = textAt(i);
            return;
        }
    }
    for (size_t i = 0; i < count; ++i) views[i] = textAt(i);
}

// Runs work(team) on a team of `threads` threads once the texts of elements
// [0, count) are in views, starting as few teams as it can, since starting
// one costs about as much as reading many texts: where the reader allows
// threads, the team that runs the work reads the texts first, a chunk at a
// time; only when some element was left to the caller's thread does the
// team stop before the work, the caller read those elements and a second
// team run the work. Any other reader is called in order on the caller's
// thread first. memory as for textAnswerQueriesThreaded.
template <class TextAt, class Memory, class Work>
void teamRunOnTexts(const TextAt& textAt, TextView* views, size_t count, unsigned threads, Memory& memory,
                    Work& work) {
    using Reader = TextAt;
    if constexpr (ReadsInPlace<Reader>::value) {
        constexpr size_t kChunk = size_t{1} << 12;
        const size_t chunks = (count + kChunk - 1) / kChunk;
        // Whether each chunk left any element to the caller's thread.
        auto* left = static_cast<unsigned char*>(memory.take(chunks + 1));
        bool anyLeft = false;
        auto region = [&](Team& team) {
            team.forEach(chunks, [&](size_t c) {
                const size_t end = (c + 1) * kChunk < count ? (c + 1) * kChunk : count;
                unsigned char leftHere = 0;
                for (size_t i = c * kChunk; i < end; ++i) {
                    views[i] = textAt.readInPlace(i);
                    leftHere |= views[i].data == Reader::deferred() ? 1 : 0;
                }
                left[c] = leftHere;
            });
            team.alone([&] {
                for (size_t c = 0; c < chunks; ++c) anyLeft = anyLeft || left[c] != 0;
            });
            if (!anyLeft) work(team);
        };
        teamRun(threads, region);
        memory.give(left);
        if (!anyLeft || callStopped()) return;
        for (size_t i = 0; i < count; ++i)
            if (views[i].data == Reader::deferred()) views[i] = textAt(i);
        teamRun(threads, work);
        return;
    }
    for (size_t i = 0; i < count; ++i) views[i] = textAt(i);
    teamRun(threads, work);
}

// Where threads start to pay for the query pass: a text query costs its
// read, its hash and a compare, so fewer than for words.
constexpr size_t kThreadedTexts = size_t{1} << 16;
// Queries one worker takes at a time.
constexpr size_t kTextChunk = size_t{1} << 13;
// The average text length the room for a chunk's not-found lines is made
// for (see textAnswerQueriesThreaded).
constexpr size_t kLineText = 16;

// The query pass on a team of `threads` threads, with the answers and the
// not-found lines of textAnswerQueries. The texts are read first into a
// block of views (by the same team where the reader allows threads, else in
// order on the caller's thread: see teamRunOnTexts); then the threads answer
// a chunk of queries at a time from the table (only read), writing each
// chunk's not-found lines into the chunk's own room in one block as they
// come; a chunk whose lines outgrow its room counts them, and a second team
// writes those chunks' lines into a block of their own. console.write then
// prints every chunk's lines, in query order. For a console that prints
// nothing no line is counted, formatted or given room.
// memory.take(bytes) gives plain call-scoped memory (called only where no
// thread runs), memory.give(block) hands it back.
template <class Table, class TextAt, class Memory, class Console>
void textAnswerQueriesThreaded(const Table& table, size_t queryCount, TextAt&& textAt,
                               double missing, double* answers, unsigned threads, Memory& memory,
                               Console&& console) {
    constexpr bool kLines = !printsNothing(static_cast<decltype(&console)>(nullptr));
    const size_t chunks = (queryCount + kTextChunk - 1) / kTextChunk;
    auto* views = static_cast<TextView*>(memory.take(queryCount * sizeof(TextView)));
    // Per chunk, the bytes of its lines, then where they start in the block
    // of lines that did not fit the chunk's room.
    auto* lineBytes = kLines ? static_cast<size_t*>(memory.take(2 * (chunks + 1) * sizeof(size_t))) : nullptr;
    ChunkLines late(chunks, kLines ? lineBytes + chunks + 1 : nullptr);

    const LineFormat line = lineFormatOf(kKeyNotFoundLine);
    // Each chunk's room for its lines, written as its queries are answered:
    // enough for a line of every query, of texts of kLineText bytes on
    // average. The block is only written as far as the lines go.
    const size_t room = kLines ? kTextChunk * (line.prefixLength + kLineText + line.suffixLength) : 0;
    char* early = kLines ? static_cast<char*>(memory.take(chunks * room)) : nullptr;
    auto answer = [&](Team& team) {
        team.forEach(chunks, [&](size_t c) {
            const size_t from = c * kTextChunk;
            const size_t count = queryCount - from < kTextChunk ? queryCount - from : kTextChunk;
            char* out = kLines ? early + c * room : nullptr;
            size_t bytes = 0;
            keyTableSweep(table, count, [&](size_t k) { return views[from + k]; },
                          [&](size_t k, TextView text, const auto& probe) {
                              if (!text.data) {
                                  answers[from + k] = missing;
                              } else if (const auto* found = keyTableFind(table, probe)) {
                                  answers[from + k] = static_cast<double>(keyTableOrdinal(found));
                              } else {
                                  answers[from + k] = missing;
                                  if constexpr (kLines) {
                                      const TextView shown = shownText(text);
                                      const size_t length = line.prefixLength + shown.length + line.suffixLength;
                                      if (bytes + length <= room) out = writeLine(out, line, shown.data, shown.length);
                                      bytes += length;
                                  }
                              }
                              return true;
                          });
            if constexpr (kLines) lineBytes[c] = bytes;
        });
        if constexpr (kLines) {
            team.alone([&] {
                for (size_t c = 0; c < chunks; ++c) late.count(c, lineBytes[c] > room ? lineBytes[c] : 0);
                late.sum();
            });
        }
    };
    teamRunOnTexts(textAt, views, queryCount, threads, memory, answer);
    // A stopped call's chunks may have counted no lines: none is printed.
    if (!kLines || callStopped()) {
        if (early) memory.give(early);
        if (lineBytes) memory.give(lineBytes);
        memory.give(views);
        return;
    }
    if (late.total != 0) {
        // The chunks whose lines outgrew their room write them again, whole,
        // into a block of their own. A query with a text is a miss exactly
        // when its answer is NaN: an ordinal never is.
        late.take(memory);
        auto write = [&](Team& team) {
            team.forEach(chunks, [&](size_t c) {
                if (lineBytes[c] <= room) return;
                char* out = late.at(c);
                const size_t end = (c + 1) * kTextChunk < queryCount ? (c + 1) * kTextChunk : queryCount;
                for (size_t r = c * kTextChunk; r < end; ++r) {
                    if (!views[r].data || answers[r] == answers[r]) continue;
                    const TextView shown = shownText(views[r]);
                    out = writeLine(out, line, shown.data, shown.length);
                }
            });
        };
        teamRun(threads, write);
    }
    for (size_t c = 0; c < chunks; ++c)
        if (lineBytes[c] != 0)
            console.write(lineBytes[c] <= room ? early + c * room : late.at(c), lineBytes[c]);
    late.give(memory);
    if (early) memory.give(early);
    memory.give(lineBytes);
    memory.give(views);
}

// ---- The threaded key pass, for many keys ---------------------------------

// The record view of texts for the partitioned build (table/partitions.h):
// an element without text holds no key; a record keeps its text's hash,
// made once, in count, into hashes (one a position), and two records hold
// the same key when their hashes and texts agree.
struct TextRecords {
    const TextView* views;
    uint64_t* hashes;

    bool skips(size_t i) const { return !views[i].data; }
    uint64_t firstValue(size_t i) const { return hashes[i] = hashText(views[i].data, views[i].length); }
    uint64_t value(size_t i) const { return hashes[i]; }
    uint64_t hashOf(uint64_t hash) const { return hash; }
    bool same(uint64_t a, uint32_t at, uint64_t b, uint32_t bt) const {
        return a == b && sameText(views[at], views[bt]);
    }
};

// The table the threaded key pass leaves for the queries: each partition's
// hash array, whose slots hold ordinals, over the entry array.
template <class Entry>
using TextPartsTable = parts::PartitionedTable<openengine::EntryKeys<Entry>>;

// The key pass on a team of `threads` threads over the views of the key
// texts (data null for an element without text), read by the caller: the
// same ordinals, entries and duplicate lines as textIndexKeys. The
// partitioned build enters the keys and counts its repeats' line bytes per
// segment; each chunk then walks its positions in order, filling its
// accepted keys' entries with their ordinals and writing its repeats'
// duplicate lines at its own place in the lines block; each partition turns
// its slots' references into ordinals; for a console that prints nothing
// the repeats count no bytes and write no lines. memory and console as for
// numtable::indexKeysThreaded (qindexNum/numtable.h). runFirst(work) runs
// the first of its teams, which may read the views first (see
// teamRunOnTexts).
template <class Entry, class Memory, class Console, class RunFirst>
TextPartsTable<Entry> textIndexKeysThreaded(Entry* entries, const TextView* views, size_t keyCount,
                                            unsigned threads, Memory& memory, Console&& console,
                                            RunFirst&& runFirst) {
    using namespace parts;
    const Layout layout = layoutFor(keyCount, threads);
    const Blocks blocks = takeBlocks(layout, memory);
    auto* hashes = static_cast<uint64_t*>(memory.take(keyCount * sizeof(uint64_t)));
    const Build<TextRecords> build{layout, blocks, TextRecords{views, hashes}};
    const LineFormat line = lineFormatOf(kDuplicateKeyLine);
    ChunkLines lines(layout.chunks, blocks.chunkSums);
    size_t accepted = 0;
    constexpr bool kLines = !printsNothing(static_cast<decltype(&console)>(nullptr));

    auto lineBytes = [&](size_t record) -> size_t {
        if constexpr (!kLines) return 0;
        return line.prefixLength + shownText(views[blocks.recordPosition[record]]).length + line.suffixLength;
    };
    auto numbered = [&](size_t keys) {
        accepted = keys;
        if constexpr (!kLines) return;
        for (size_t c = 0; c < layout.chunks; ++c) {
            size_t bytes = 0;
            for (size_t p = 0; p < layout.parts; ++p) bytes += blocks.segmentBytes[c * layout.parts + p];
            lines.count(c, bytes);
        }
        lines.sum();
    };
    auto assign = [&](size_t c) {
        size_t ordinal = blocks.chunkOrdinals[c];
        char* out = lines.block ? lines.at(c) : nullptr;
        build.walk(c, [&](size_t i, uint64_t hash, size_t j, size_t p) {
            uint32_t& mark = blocks.recordMark[blocks.partitions[p].firstRecord + j];
            if (mark == j) {
                Entry* entry = &entries[ordinal];
                entry->index = static_cast<decltype(entry->index)>(ordinal);
                openengine::keyTableAdd(entry, TextProbe{views[i], hash, 0});
                mark = static_cast<uint32_t>(++ordinal);
            } else if constexpr (kLines) {
                const TextView shown = shownText(views[i]);
                out = writeLine(out, line, shown.data, shown.length);
            }
        });
    };
    auto numberAll = [&](Team& team) {
        team.forEach(layout.chunks, assign);
        team.forEach(layout.parts, [&](size_t p) { build.finish(p); });
    };
    auto enterAll = [&](Team& team) {
        build.enterAll(team, lineBytes, numbered);
        // With repeats, the lines block is taken between two regions.
        if (lines.total == 0) numberAll(team);
    };
    runFirst(enterAll);
    if (lines.total != 0) {
        lines.take(memory);
        teamRun(threads, numberAll);
        lines.print(console, memory);
    }
    memory.give(hashes);
    giveBlocks(blocks, memory, true);
    return TextPartsTable<Entry>{{entries}, blocks.partitions, layout.bits, accepted, blocks.table};
}

// Hands the threaded key pass's table back.
template <class Entry, class Memory>
void textReleaseThreaded(TextPartsTable<Entry>& table, Memory& memory) {
    if (table.block) memory.give(table.block);
    table.block = nullptr;
}

// ---- The call -------------------------------------------------------------

// One text lookup call over plain memory: the entry array (keyCount zeroed
// entries, as the host hands them out), the key and query counts, the
// answer for a miss, whether positions are asked for, and the threads the
// call may take (1 for none). The key pass takes them for at least
// leastThreadedKeys keys, the query pass for leastThreadedQueries queries
// (kThreadedTexts but in the tests).
template <class Entry>
struct TextLookupCall {
    Entry* entries;
    size_t keyCount;
    size_t queryCount;
    double missing;
    bool withPositions;
    unsigned threads;
    size_t leastThreadedKeys = kThreadedTexts;
    size_t leastThreadedQueries = kThreadedTexts;
};

// The threads a call takes of the host's, asked for with hostThreads() only
// for many keys or queries: none with positions, whose passes run on one
// thread.
template <class HostThreads>
unsigned textLookupThreads(size_t keyCount, size_t queryCount, bool withPositions, HostThreads&& hostThreads) {
    return !withPositions && (keyCount >= kThreadedTexts || queryCount >= kThreadedTexts) ? hostThreads() : 1;
}

// The call, which the gateway runs once it has checked its arguments and
// taken the entry array, and which the tests, fuzz targets and benchmarks
// run too: the key pass (threaded for many keys, into the partitioned table),
// then the answer column (storage.answers, and storage.positions when asked
// for, each of queryCount doubles, with the keys' positions in
// storage.zeroed), the query pass and the release.
// keyTexts(i) and queryTexts(r) read the elements' texts (see
// teamRunOnTexts for the readers threads may call); memory.take and
// memory.give give the passes' plain memory; console prints the lines. The
// table refers to the key texts until the call returns. A stopped call
// (callStopped) returns once its pass sees the stop, everything it took
// released and its answers unfinished.
template <class Entry, class KeyTexts, class QueryTexts, class Memory, class Storage, class Console>
void textLookupRun(const TextLookupCall<Entry>& call, const KeyTexts& keyTexts, const QueryTexts& queryTexts,
                   Memory& memory, Storage& storage, Console&& console) {
    const unsigned threads = call.threads;
    auto answerAll = [&](const auto& table) {
        double* answers = storage.answers(call.queryCount);
        if (threads > 1 && call.queryCount >= call.leastThreadedQueries)
            textAnswerQueriesThreaded(table, call.queryCount, queryTexts, call.missing, answers, threads, memory,
                                      console);
        else
            textAnswerQueries(table, call.queryCount, queryTexts, call.missing, answers, console);
    };
    if (threads > 1 && parts::takesThreads(call.keyCount, threads, call.leastThreadedKeys)) {
        // The key texts are read first, by the key pass's first team where
        // reading an element is no host operation (see teamRunOnTexts).
        auto* views = static_cast<TextView*>(memory.take(call.keyCount * sizeof(TextView)));
        auto table = textIndexKeysThreaded(call.entries, views, call.keyCount, threads, memory, console,
                                           [&](auto& work) {
                                               teamRunOnTexts(keyTexts, views, call.keyCount, threads, memory, work);
                                           });
        memory.give(views);
        if (!callStopped()) answerAll(table);
        textReleaseThreaded(table, memory);
        return;
    }
    KeyTable<Entry> table = keyTableSetUp(call.entries, call.keyCount);
    if (call.withPositions) {
        double* keyPositions = storage.template zeroed<double>(call.keyCount);
        textIndexKeys(table, call.keyCount, keyTexts, console, keyPositions);
        if (callStopped()) {
            keyTableRelease(table);
            return;
        }
        double* answers = storage.answers(call.queryCount);
        double* positions = storage.positions(call.queryCount);
        textAnswerQueries(table, call.queryCount, queryTexts, call.missing, answers, console, keyPositions,
                          positions);
    } else {
        textIndexKeys(table, call.keyCount, keyTexts, console);
        if (!callStopped()) answerAll(table);
    }
    keyTableRelease(table);
}
