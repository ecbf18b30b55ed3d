// The two passes of a text lookup, over plain sequences of optional texts.
//
// textAt(i) gives the i-th element's text as a TextView, its data null when
// the element has none. console(format, text) prints one console line with the
// text in place of the format's %s. Both passes work for any key table whose
// entries hold texts: keytable.h's, which both key passes fill, the threaded
// one too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/threads.h"
#include "table/chunklines.h"
#include "table/firstmarks.h"
#include "table/hash.h"
#include "table/keytable.h"
#include "table/sharedtexts.h"
#include "platform/atomics.h"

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

// Where threads start to pay for the query pass: a text query costs its
// read, its hash and a compare, so fewer than for words.
constexpr size_t kThreadedTexts = size_t{1} << 16;
// Queries one worker takes at a time.
constexpr size_t kTextChunk = size_t{1} << 13;
// The average text length the room for a chunk's not-found lines is made
// for (see textAnswerQueriesThreaded).
constexpr size_t kLineText = 16;

// The query pass on a team of `threads` threads, with the answers and the
// not-found lines of textAnswerQueries. A reader that reads in place
// (kReadsInPlace) is read by the threads as they answer; any other is read
// first, in order, on the caller's thread, into a block (PackedViews). The
// threads answer a chunk of queries at a time from the table (only read),
// writing each chunk's not-found lines into the chunk's own room in one
// block as they come; a chunk whose lines outgrow its room counts them, and
// a second team writes those chunks' lines into a block of their own. A
// chunk that meets an element the reader leaves to the caller's thread is
// answered again, whole, on the caller's thread (textAnswerQueries), its
// lines printed as it goes. console.write then prints every chunk's lines,
// in query order. For a console that prints nothing no line is counted,
// formatted or given room.
// memory.take(bytes) gives plain call-scoped memory (called only where no
// thread runs), memory.give(block) hands it back.
template <class Table, class TextAt, class Memory, class Console>
void textAnswerQueriesThreaded(const Table& table, size_t queryCount, const TextAt& textAt,
                               double missing, double* answers, unsigned threads, Memory& memory,
                               Console&& console) {
    using Reader = TextAt;
    constexpr bool kInPlace = ReadsInPlace<Reader>::value;
    constexpr bool kLines = !printsNothing(static_cast<decltype(&console)>(nullptr));
    const size_t chunks = (queryCount + kTextChunk - 1) / kTextChunk;
    PackedViews views;
    unsigned char* left = nullptr;
    if constexpr (kInPlace)
        left = static_cast<unsigned char*>(memory.take(chunks + 1));
    else
        views.take(textAt, queryCount, memory);
    auto textOf = [&](size_t r) -> TextView {
        if constexpr (kInPlace) return textAt.readInPlace(r);
        else return views.at(r);
    };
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
            bool leftHere = false;
            keyTableSweep(table, count, [&](size_t k) { return textOf(from + k); },
                          [&](size_t k, TextView text, const auto& probe) {
                              if constexpr (kInPlace) {
                                  if (text.data == Reader::deferred()) {
                                      leftHere = true;
                                      return true;
                                  }
                              }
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
            if constexpr (kInPlace) left[c] = leftHere ? 1 : 0;
            // A chunk answered again on the caller's thread prints its lines then.
            if constexpr (kLines) lineBytes[c] = leftHere ? 0 : bytes;
        });
        if constexpr (kLines) {
            team.alone([&] {
                for (size_t c = 0; c < chunks; ++c) late.count(c, lineBytes[c] > room ? lineBytes[c] : 0);
                late.sum();
            });
        }
    };
    teamRun(threads, answer);
    auto giveAll = [&] {
        late.give(memory);
        if (early) memory.give(early);
        if (lineBytes) memory.give(lineBytes);
        if (left) memory.give(left);
        views.give(memory);
    };
    // A stopped call's chunks may have counted no lines: none is printed.
    if (callStopped()) {
        giveAll();
        return;
    }
    if (kLines && late.total != 0) {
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
                    if (answers[r] == answers[r]) continue;
                    const TextView text = textOf(r);
                    if (!text.data) continue;
                    const TextView shown = shownText(text);
                    out = writeLine(out, line, shown.data, shown.length);
                }
            });
        };
        teamRun(threads, write);
    }
    for (size_t c = 0; c < chunks; ++c) {
        if (left && left[c]) {
            const size_t from = c * kTextChunk;
            const size_t count = queryCount - from < kTextChunk ? queryCount - from : kTextChunk;
            textAnswerQueries(table, count, [&](size_t k) { return textAt(from + k); }, missing, answers + from,
                              console);
        } else if (kLines && lineBytes[c] != 0) {
            console.write(lineBytes[c] <= room ? early + c * room : late.at(c), lineBytes[c]);
        }
    }
    giveAll();
}

// ---- The threaded key pass, for many keys ---------------------------------

// Positions of one chunk of the threaded key pass, at most: a multiple of
// 64, so that every word of the marks belongs to one chunk.
constexpr size_t kTextKeyChunk = size_t{1} << 14;

// True when the threaded key pass takes n keys on `threads` threads at the
// threshold `least`: two threads at least, enough keys, and positions plus 1
// that fit a slot's reference beside a tag of one bit at least.
inline bool textKeysTakeThreads(size_t n, unsigned threads, size_t least) {
    return threads > 1 && n >= least && n > 0 && n < (size_t{1} << 31);
}

// Enters the texts of positions [from, to) into the shared hash array, a
// block of kSweepBlock at a time, each block's texts read and hashed and
// its home slots asked for (to be written) before any of its keys is
// entered. Returns how many hold a key and whether any element was left to
// the caller's thread (then not entered).
template <class Texts>
bool enterSharedRange(const HashArray& array, const FirstMarks& marks, const Texts& texts, size_t from,
                      size_t to, size_t& keys) {
    TextView views[kSweepBlock];
    uint64_t hashes[kSweepBlock];
    size_t starts[kSweepBlock];
    bool left = false;
    for (size_t base = from; base < to; base += kSweepBlock) {
        const size_t size = to - base < kSweepBlock ? to - base : kSweepBlock;
        for (size_t j = 0; j < size; ++j) {
            views[j] = texts.entering(base + j);
            if (!views[j].data || texts.leftOut(views[j])) continue;
            hashes[j] = hashText(views[j].data, views[j].length);
            starts[j] = homeSlot(array, hashes[j]);
            QINDEX_PREFETCH_WRITE(&array.words[starts[j]]);
        }
        for (size_t j = 0; j < size; ++j) {
            if (!views[j].data) continue;
            if (texts.leftOut(views[j])) {
                left = true;
                continue;
            }
            ++keys;
            const TextView text = views[j];
            enterSharedFirst(array, marks, base + j, hashes[j], starts[j],
                             [&](uint32_t ref) { return sameText(texts.at(ref - 1), text); });
        }
    }
    return left;
}

// The key pass on a team of `threads` threads over the key texts (keyTexts
// as for textLookupRun), into the very table textIndexKeys fills: the same
// entries, ordinals and duplicate lines, and a hash array of the same size
// whose slots hold the same ordinals (a key's slot may differ: the keys come
// in another order). The team clears the hash array and the marks, enters
// every chunk of positions at once (enterSharedFirst), leaving each key
// marked at its first position; every chunk counts its first occurrences
// (and, to be printed, the line bytes of its repeats), the caller sums them
// into ranks, and then every chunk fills its first occurrences' entries
// while the team turns every slot's first position into the key's ordinal.
// A reader that reads in place is read by the threads themselves, so that
// the pass takes no block of views; the elements it leaves to the caller's
// thread are read by the caller and entered after the others. With repeats
// to print, the chunks write their lines in order into one block taken
// between two regions, and console.write prints it; for a console that
// prints nothing no line is counted, formatted or given room. memory as for
// textAnswerQueriesThreaded; the hash array is taken from it and goes back
// with textReleaseThreaded.
template <class Entry, class TextAt, class Memory, class Console>
KeyTable<Entry> textIndexKeysThreaded(Entry* entries, size_t keyCount, const TextAt& keyTexts, unsigned threads,
                                      Memory& memory, Console&& console) {
    using Texts = SharedTexts<TextAt>;
    constexpr bool kLines = !printsNothing(static_cast<decltype(&console)>(nullptr));
    const size_t n = keyCount;
    const size_t slots = slotCountFor(n);
    auto* slotWords = static_cast<uint32_t*>(memory.take(slots * sizeof(uint32_t)));
    KeyTable<Entry> table{{entries}, hashArrayOver(slotWords, slots, n), 0};
    const HashArray& array = table.array;

    // Chunks of whole words of marks, several for every thread.
    size_t chunkWords = (n + size_t{4} * threads - 1) / (size_t{4} * threads);
    chunkWords = (chunkWords + 63) / 64 * 64;
    if (chunkWords > kTextKeyChunk) chunkWords = kTextKeyChunk;
    const size_t chunks = (n + chunkWords - 1) / chunkWords;
    const size_t words = markWords(n);
    auto chunkStart = [&](size_t c) { return c * chunkWords; };
    auto chunkEnd = [&](size_t c) { return (c + 1) * chunkWords < n ? (c + 1) * chunkWords : n; };
    // One block: the marks, then per chunk its keys, its first occurrences
    // and their sum before it, its line bytes and their sum before it, and
    // whether it left an element to the caller.
    const size_t rankBytes = (words * sizeof(uint32_t) + 7) / 8 * 8;
    const size_t smallBytes = (kLines ? 3 : 2) * (chunks + 1) * sizeof(size_t) + chunks + 1;
    void* block = memory.take(words * sizeof(uint64_t) + rankBytes + smallBytes);
    const FirstMarks marks{static_cast<uint64_t*>(block),
                           reinterpret_cast<uint32_t*>(static_cast<uint64_t*>(block) + words)};
    auto* chunkKeys = reinterpret_cast<size_t*>(reinterpret_cast<unsigned char*>(marks.ranks) + rankBytes);
    size_t* chunkFirsts = chunkKeys + chunks + 1;
    ChunkLines lines(chunks, kLines ? chunkFirsts + chunks + 1 : nullptr);
    auto* chunkLeft = reinterpret_cast<unsigned char*>(chunkFirsts + (kLines ? 2 : 1) * (chunks + 1));
    const LineFormat line = lineFormatOf(kDuplicateKeyLine);

    // The texts: read by the threads in place, or first by the caller.
    PackedViews views;
    Texts texts = sharedTextsOf(keyTexts, n, views, memory);

    constexpr size_t kClearPiece = size_t{1} << 18;
    const size_t slotBytes = slots * sizeof(uint32_t);
    const size_t slotPieces = (slotBytes + kClearPiece - 1) / kClearPiece;
    constexpr size_t kSlotPiece = kClearPiece / sizeof(uint32_t);
    // Calls each(i, text) for every position of chunk c holding a repeat;
    // none when all its `firsts` keys are first occurrences.
    auto eachRepeat = [&](size_t c, size_t firsts, auto&& each) {
        if (chunkKeys[c] == firsts) return;
        for (size_t i = chunkStart(c), end = chunkEnd(c); i < end; ++i) {
            if (marks.isFirst(i)) continue;
            const TextView text = texts.at(i);
            if (text.data) each(i, text);
        }
    };
    // Once every key is in: the ranks, each first occurrence's entry, and
    // the slots' ordinals.
    auto number = [&](Team& team) {
        team.forEach(chunks, [&](size_t c) {
            const size_t firsts = marks.countIn(chunkStart(c) / 64, markWords(chunkEnd(c)));
            chunkFirsts[c + 1] = firsts;
            if constexpr (kLines) {
                size_t bytes = 0;
                eachRepeat(c, firsts, [&](size_t, TextView text) {
                    bytes += line.prefixLength + shownText(text).length + line.suffixLength;
                });
                lines.count(c, bytes);
            }
        });
        team.alone([&] {
            chunkFirsts[0] = 0;
            for (size_t c = 0; c < chunks; ++c) chunkFirsts[c + 1] += chunkFirsts[c];
            if constexpr (kLines) lines.sum();
        });
        team.forEach(chunks,
                     [&](size_t c) { marks.rank(chunkStart(c) / 64, markWords(chunkEnd(c)), chunkFirsts[c]); });
        team.forEach(chunks + slotPieces, [&](size_t k) {
            if (k < chunks) {
                size_t index = chunkFirsts[k];
                for (size_t i = chunkStart(k), end = chunkEnd(k); i < end; ++i) {
                    if (!marks.isFirst(i)) continue;
                    const TextView text = texts.at(i);
                    Entry* entry = &entries[index];
                    entry->index = static_cast<decltype(entry->index)>(index);
                    openengine::keyTableAdd(entry, TextProbe{text, hashText(text.data, text.length), 0});
                    ++index;
                }
                return;
            }
            const size_t from = (k - chunks) * kSlotPiece;
            const size_t to = from + kSlotPiece < slots ? from + kSlotPiece : slots;
            const uint32_t mask = array.refMask;
            for (size_t at = from; at < to; ++at) {
                const uint32_t word = array.words[at];
                if (word != 0) array.words[at] = (word & ~mask) | marks.ordinalAt((word & mask) - 1);
            }
        });
    };
    bool anyLeft = false;
    auto enterAll = [&](Team& team) {
        team.forEach(slotPieces + 1, [&](size_t k) {
            if (k == slotPieces) {
                QINDEX_ZERO(marks.firsts, words * sizeof(uint64_t));
                return;
            }
            const size_t from = k * kClearPiece;
            QINDEX_ZERO(reinterpret_cast<unsigned char*>(array.words) + from,
                        slotBytes - from < kClearPiece ? slotBytes - from : kClearPiece);
        });
        team.forEach(chunks, [&](size_t c) {
            size_t keys = 0;
            chunkLeft[c] = enterSharedRange(array, marks, texts, chunkStart(c), chunkEnd(c), keys) ? 1 : 0;
            chunkKeys[c] = keys;
        });
        team.alone([&] {
            for (size_t c = 0; c < chunks; ++c) anyLeft = anyLeft || chunkLeft[c] != 0;
        });
        if (!anyLeft) number(team);
    };
    teamRun(threads, enterAll);

    size_t* leftPositions = nullptr;
    if constexpr (Texts::kInPlace) {
        if (anyLeft && !callStopped()) {
            // The elements left to the caller's thread: read here, then
            // entered after the others, which the swaps allow.
            size_t left = 0;
            for (size_t c = 0; c < chunks; ++c)
                for (size_t i = chunkStart(c), end = chunkEnd(c); chunkLeft[c] && i < end; ++i)
                    left += texts.leftOut(texts.entering(i)) ? 1 : 0;
            leftPositions = static_cast<size_t*>(memory.take(left * (sizeof(size_t) + sizeof(TextView))));
            auto* leftViews = reinterpret_cast<TextView*>(leftPositions + left);
            size_t k = 0;
            for (size_t c = 0; c < chunks; ++c) {
                for (size_t i = chunkStart(c), end = chunkEnd(c); chunkLeft[c] && i < end; ++i) {
                    if (!texts.leftOut(texts.entering(i))) continue;
                    leftPositions[k] = i;
                    leftViews[k] = keyTexts(i);
                    ++k;
                }
            }
            texts = Texts{&keyTexts, leftPositions, leftViews, left};
            for (k = 0; k < left; ++k) {
                const TextView text = leftViews[k];
                if (!text.data) continue;
                ++chunkKeys[leftPositions[k] / chunkWords];
                const uint64_t hash = hashText(text.data, text.length);
                enterSharedFirst(array, marks, leftPositions[k], hash, homeSlot(array, hash),
                                 [&](uint32_t ref) { return sameText(texts.at(ref - 1), text); });
            }
            teamRun(threads, number);
        }
    }
    if (!callStopped()) table.accepted = chunkFirsts[chunks];
    if (kLines && !callStopped() && lines.total != 0) {
        lines.take(memory);
        auto writeAll = [&](Team& team) {
            team.forEach(chunks, [&](size_t c) {
                char* out = lines.at(c);
                eachRepeat(c, chunkFirsts[c + 1] - chunkFirsts[c], [&](size_t, TextView text) {
                    const TextView shown = shownText(text);
                    out = writeLine(out, line, shown.data, shown.length);
                });
            });
        };
        teamRun(threads, writeAll);
        lines.print(console, memory);
    }
    if (leftPositions) memory.give(leftPositions);
    views.give(memory);
    memory.give(block);
    return table;
}

// Hands the threaded key pass's hash array back.
template <class Entry, class Memory>
void textReleaseThreaded(KeyTable<Entry>& table, Memory& memory) {
    if (table.array.words != emptyHashArray().words) memory.give(table.array.words);
    table.array = emptyHashArray();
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
// ReadsInPlace for the readers threads may call); memory.take and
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
    if (textKeysTakeThreads(call.keyCount, threads, call.leastThreadedKeys)) {
        KeyTable<Entry> table =
            textIndexKeysThreaded(call.entries, call.keyCount, keyTexts, threads, memory, console);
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
